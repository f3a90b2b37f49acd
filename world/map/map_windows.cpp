/*
 * Forwards the map's requests to windows owned by the window manager. Most calls look the window
 * up by name each time and cast it to the small interface they need, so no pointer to it is kept
 * here. The minimap differs: CreateMinimapWindow stores it in a shared weak reference, which the
 * load, cycle and close calls then use.
 */
#include "world/map/map_windows.h"

#include <memory>

#include "core/message.h"
#include "ui/base_window.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"

namespace mapwin {

namespace {

// The minimap window the map made, while it lives.
CWeakRef& Minimap() {
    static CWeakRef minimap;
    return minimap;
}

CBaseWindow* Find(const char* name) {
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName(name) : nullptr;
}

}  // namespace

void HideAllWindows() {
    if (g_pWindowMgr) g_pWindowMgr->HideAllWindows();
}

void CloseMessageBoxes() {
    if (g_pWindowMgr) g_pWindowMgr->CloseMessageBoxes();
}

void PostToEveryWindow(uint32_t eventId) {
    if (g_pWindowMgr) g_pWindowMgr->PostToAllWindows(eventId);
}

void ResetSystemWindow() {
    CBaseWindow* window = Find(kSystemWindow);
    if (!window) return;
    // The cast may fail, and the window is still hidden then.
    if (auto* system = dynamic_cast<IMapSystemWindow*>(window)) system->SetGameOverMode(false);
    window->Hide();
}

void ShowComboTimer(bool show) {
    if (CBaseWindow* window = Find(kComboTimer)) {
        if (show)
            window->Show();
        else
            window->Hide();
    }
}

void SetWorldMapLocation(int32_t stageNumber) {
    if (!g_pWindowMgr) return;
    if (auto* world = dynamic_cast<IWorldMapWindow*>(Find(kWorldMapWindow))) {
        // Narrowed to 16 bits, so a stage number of -1 arrives as 65535.
        world->SetCurrentLocation(uint16_t(stageNumber));
        return;
    }
    // The window manager keeps it for the world map until that exists.
    PostMessageToPort(0, g_pWindowMgr->GetPort(), 0, kWorldMapLocationEvent,
                      std::make_unique<CWorldLocationMsg>(uint16_t(stageNumber)), nullptr);
}

void RefreshMainInterface() {
    if (auto* main = dynamic_cast<IMapMainInterface*>(Find(kMainInterface))) main->RefreshFieldItems();
}

void CreateMinimapWindow() {
    // While a minimap lives, a second call keeps it.
    if (!g_pWindowMgr || Minimap()) return;
    CBaseWindow* window = CreateRegisteredWindow(kMinimapWindow);
    if (!window) return;
    if (!g_pWindowMgr->AddChild(window)) {
        // The manager did not take the window, so it is still owned here.
        delete window;
        return;
    }
    Minimap().Assign(window);
}

void CloseMinimapWindow() {
    auto* window = Minimap().GetAs<CBaseWindow>();
    if (window && g_pWindowMgr) g_pWindowMgr->RemoveWindow(window);
    // Cleared even without a window manager, so that a later create starts afresh.
    Minimap().Assign(nullptr);
}

void LoadMinimapData(uint16_t number) {
    if (auto* minimap = dynamic_cast<IMinimapWindow*>(Minimap().GetAs<CBaseWindow>()))
        minimap->LoadMinimapData(number);
}

void CycleMinimap() {
    if (auto* minimap = dynamic_cast<IMinimapWindow*>(Minimap().GetAs<CBaseWindow>())) minimap->CycleState();
}

}  // namespace mapwin
