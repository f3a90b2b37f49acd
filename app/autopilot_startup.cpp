// The autopilot in the running program: the script of QM_INPUT_SCRIPT, read
// when the start objects are made, played by a pump hook of the message queue
// against the main manager's scene, the window manager, the character manager
// and the display.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/autopilot.h"
#include "core/frame_hooks.h"
#include "core/global_objects.h"
#include "core/main_mgr.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/raster/pixel.h"
#include "platform/window.h"
#include "scenes/game_scene.h"
#include "scenes/scene.h"
#include "script/event_mgr.h"
#include "script/script_mgr.h"
#include "script/script_runner.h"
#include "ui/base_window.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/community/char_sign_window.h"
#include "windows/play/item_inventory_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/skill_action.h"
#include "world/map/map.h"
#include "world/map/map_data.h"

namespace {

// The shown message box with the identifier in the window's tree (the last one found).
CMessageBox* ShownBox(CBaseWindow* window, const std::string& name) {
    // Callers pass the result of a dynamic_cast, so a child that is no window arrives here as
    // null.
    if (!window) return nullptr;
    CMessageBox* found = nullptr;
    if (auto* box = dynamic_cast<CMessageBox*>(window);
        box && name == box->GetName() && box->IsVisibleInTree())
        found = box;
    // The search goes on after a match: a box found in a child replaces the window itself, and a
    // later child's replaces an earlier one's.
    if (const CBaseWindow::ChildList* children = window->Children())
        for (CBaseWindow* child : *children)
            if (CMessageBox* inner = ShownBox(child, name)) found = inner;
    return found;
}

// The places of the window and of its shown children, depth first.
void TreePlaces(CBaseWindow* window, std::vector<int32_t>* places) {
    // Two numbers for each window and nothing between them, so two lists compared whole also
    // differ when a child has appeared or gone.
    places->push_back(window->GetX());
    places->push_back(window->GetY());
    if (const CBaseWindow::ChildList* children = window->Children())
        for (CBaseWindow* child : *children)
            if (child && child->IsVisibleInTree()) TreePlaces(child, places);
}

// The window or one of its children, shown, with the identifier.
CBaseWindow* ShownWindow(CBaseWindow* window, const std::string& name) {
    if (!window) return nullptr;
    // The parent is tested before its children and the first match ends the search, where ShownBox
    // keeps the last.
    if (name == window->GetName() && window->IsVisibleInTree()) return window;
    if (const CBaseWindow::ChildList* children = window->Children())
        for (CBaseWindow* child : *children)
            if (CBaseWindow* found = ShownWindow(child, name)) return found;
    return nullptr;
}

// The shown window with the identifier, among the window manager's, or null.
CBaseWindow* ShownWindowNamed(const std::string& name) {
    if (!g_pWindowMgr) return nullptr;
    for (CMsgObject* child : g_pWindowMgr->Children())
        if (CBaseWindow* window = ShownWindow(dynamic_cast<CBaseWindow*>(child), name)) return window;
    return nullptr;
}

// Answers the runner from the program's global managers, looked up afresh at each call. It keeps
// no state of its own, so it holds no pointer to a scene, window or character that may be gone by
// the next frame.
class CProgramAutopilotWorld : public IAutopilotWorld {
public:
    bool CurrentScene(uint32_t* kind) override {
        if (!g_pMainMgr) return false;
        for (CMsgObject* child : g_pMainMgr->Children()) {
            auto* object = dynamic_cast<CBaseObject*>(child);
            // The cursor hangs under the main manager beside the scene; without this test it could
            // be reported as the running scene. The first other object decides.
            if (object && object->GetKindId() != SCENE_CURSOR) {
                *kind = object->GetKindId();
                return true;
            }
        }
        return false;
    }
    bool IsWindowShown(const std::string& name) override { return ShownWindowNamed(name) != nullptr; }
    bool IsScriptRunning(const std::string& name) override {
        if (!g_pScriptMgr) return false;
        // A runner that is still listed but no longer running does not count.
        for (const auto& runner : g_pScriptMgr->Runners())
            if (runner->IsRunning() && runner->GetScript()->GetName() == name) return true;
        return false;
    }
    bool PlayerPosition(int32_t* x, int32_t* y) override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        if (!player) return false;
        *x = player->GetX();
        *y = player->GetY();
        return true;
    }
    // A tile is 24 by 12 units here, and half a tile is added before the division to round to the
    // nearest: m_x 251 gives tile 10, 252 gives 11. CharTile, in contrast, accepts only an exact
    // tile corner.
    bool PlayerTile(int32_t* x, int32_t* y) override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        if (!player) return false;
        *x = (player->m_x + 12) / 24;
        *y = (player->m_y + 6) / 12;
        return true;
    }
    bool TileScreenPoint(int32_t tileX, int32_t tileY, int32_t* x, int32_t* y) override {
        if (!g_pMap) return false;
        const IsoPoint point = g_pMap->TileToScreen(tileX, tileY);
        *x = point.x;
        *y = point.y;
        return true;
    }
    bool IsScreenFading() override {
        // The first scene among the children decides; without a scene nothing is fading.
        if (!g_pMainMgr) return false;
        for (CMsgObject* child : g_pMainMgr->Children())
            if (auto* scene = dynamic_cast<CScene*>(child)) {
                // A map change keeps the screen black between its fade-out and
                // the new map's fade-in: that is part of the fade too.
                auto* game = dynamic_cast<CGameScene*>(scene);
                if (game && game->GetTransitionState() != GAME_PLAYING) return true;
                return !scene->Fade().IsFinished();
            }
        return false;
    }
    bool IsScreenEffectRunning() override {
        // This covers the map change too, since IsScreenFading counts each transition state but
        // GAME_PLAYING. The shatter and the zoom are asked apart because they can run on after the
        // fade has finished, and either may be null.
        if (IsScreenFading()) return true;
        const CFieldScreenEffects& effects = FieldScreenEffects();
        if (effects.Shatter() && !effects.Shatter()->IsFinished()) return true;
        return effects.Zoom() && effects.Zoom()->IsActive();
    }
    bool IsFieldPlaying() override {
        // The map object alone is not enough: its data must be loaded and the own character
        // present, since the lines below and the steps that follow rely on both.
        if (!g_pMainMgr || !g_pMap || !g_pMap->GetMapData() || !g_pCharMgr || !g_pCharMgr->GetPlayer())
            return false;
        // A player placed near the view's last focus is glided to over frames
        // a busy machine draws slowly: a click aimed at the field waits for
        // the view to stand over him.
        if (!g_pMap->GetMapData()->IsFocusSettled()) return false;
        for (CMsgObject* child : g_pMainMgr->Children())
            if (auto* game = dynamic_cast<CGameScene*>(child))
                return game->GetTransitionState() == GAME_PLAYING;
        return false;
    }
    // Not the opposite of IsFieldPlaying: outside a game scene both are false, and so they are
    // while the view still glides to the player on a loaded map.
    bool IsMapChanging() override {
        if (!g_pMainMgr) return false;
        for (CMsgObject* child : g_pMainMgr->Children())
            if (auto* game = dynamic_cast<CGameScene*>(child))
                return game->GetTransitionState() != GAME_PLAYING || !g_pMap || !g_pMap->GetMapData();
        return false;
    }
    bool WindowPlaces(const std::string& name, std::vector<int32_t>* places) override {
        CBaseWindow* window = ShownWindowNamed(name);
        // The places are added to what the vector already holds, so the caller hands in an empty
        // one for a fresh reading.
        if (window) TreePlaces(window, places);
        return window != nullptr;
    }
    bool IsWindowOpening(const std::string& name) override {
        // The cast gives null both for a window that is not shown and for one that is no ring of
        // icons; either counts as not opening.
        auto* ring = dynamic_cast<IFunctionMenu*>(ShownWindowNamed(name));
        return ring && !ring->IsOpen();
    }
    bool IsEventRunning() override {
        return g_pEventMgr && (g_pEventMgr->IsFieldScriptRunning() || g_pEventMgr->IsVisualEventRunning());
    }
    bool IsSendingRequests() override {
        // A connection that cannot queue counts as having nothing to send, so that a wait for the
        // queue to empty does not hang on it.
        return GameSession().CanQueue() && GameSession().QueuedMessages() > 0;
    }
    void ShownWindows(std::vector<AutopilotWindowPlace>* windows) override {
        if (!g_pWindowMgr) return;
        for (CMsgObject* child : g_pWindowMgr->Children()) {
            auto* window = dynamic_cast<CBaseWindow*>(child);
            // The list identifies windows by name, so one with a null or empty name is left out.
            if (!window || !window->IsVisibleInTree() || !window->GetName() || !*window->GetName()) continue;
            // The rectangle is brought up to date before it is read; the size below comes from its
            // edges, so left 100 and right 340 give a width of 240.
            window->UpdateRect();
            const auto& r = window->GetRect();
            windows->push_back({std::string(window->GetName()), r.left, r.top, r.right - r.left,
                                r.bottom - r.top, g_pWindowMgr->IsTopLevel(window)});
        }
        // A character's sign is drawn by its character (its own draw flag
        // stays off), and its board takes the presses on it: a part of the
        // field shown all the same.
        for (CMsgObject* child : g_pWindowMgr->Children()) {
            auto* sign = dynamic_cast<CCharSignWindow*>(child);
            // As its draw flag is off, a sign is judged by whether it updates, not by whether it
            // is visible; one with no text is skipped.
            if (!sign || !sign->GetShortText()[0] || !sign->IsUpdatingInTree() || !sign->Counts()) continue;
            sign->UpdateRect();
            const auto& r = sign->GetRect();
            const CDisplaySettings& screen = GetDisplaySettings();
            // Keeps a sign with a real size that overlaps the screen. One from -50 to 0 is
            // dropped, as 0 is not greater than max(-50, 0); one from -50 to 1 still shows a
            // column and is kept. The place is logged whole, not cut to the screen.
            if (r.right > std::max(r.left, 0) && r.bottom > std::max(r.top, 0) &&
                r.left < screen.screenWidth && r.top < screen.screenHeight)
                windows->push_back(
                    {std::string(sign->GetName()), r.left, r.top, r.right - r.left, r.bottom - r.top, false});
        }
    }
    bool DumpFrame(const std::string& path) override {
        const plat::raster::Surface* frame = plat::GetDisplay().LastFrame();
        return frame && plat::SaveFrameBmp(*frame, path);
    }
    void PictureToWindow(int32_t* x, int32_t* y) override {
        // Without a frame display the point stays as it was given.
        if (IFrameDisplay* display = GetFrameDisplay()) display->PictureToWindow(x, y);
    }
    bool HasBagItem(int32_t slot) override { return BagItem(slot) != nullptr; }
    int32_t GroundItems() override {
        CMapData* map = g_pMap ? g_pMap->GetMapData() : nullptr;
        // -1 keeps a missing map apart from a map with nothing on its ground, which gives 0.
        return map ? map->ObjectLayer().ChildCount() : -1;
    }
    bool TakeBagItem(int32_t slot) override {
        CItemIcon* icon = BagItem(slot);
        // False for an empty slot and also when the icon refuses to begin the drag.
        return icon && icon->BeginDrag(ITEM_DRAG_FROM_INVENTORY);
    }
    bool BagItemPoint(int32_t slot, int32_t* x, int32_t* y) override {
        // The slot number is not the row: the slot gives the icon, and the loop below looks for
        // that same icon among the window's list entries.
        CItemIcon* icon = BagItem(slot);
        auto* bag =
            g_pWindowMgr
                ? dynamic_cast<CItemInventoryWindow*>(g_pWindowMgr->FindWindowByName("ItemInventoryWindow"))
                : nullptr;
        if (!icon || !bag || !bag->IsVisibleInTree()) return false;
        for (int32_t entry = 0; entry < INVENTORY_ENTRIES; ++entry) {
            if (bag->GetItemAt(entry) != icon) continue;
            // The list scrolls, so the row on view is counted from the first one shown. With
            // FirstRow() 3, entry 5 is row 2, and its middle lies 34 + 2 * 25 + 12 = 96 pixels
            // below the window's top.
            const int32_t row = entry - bag->FirstRow();
            if (row < 0 || row >= INVENTORY_ROWS) return false;
            // The middle of the row: the rows lie 25 pixels apart from 34
            // below the window's top, across its list's 324 pixels.
            *x = bag->GetX() + 162;
            *y = bag->GetY() + 34 + row * INVENTORY_ROW_HEIGHT + INVENTORY_ROW_HEIGHT / 2;
            // The point is put back through the list's own row lookup, so true is returned only if
            // a press there would meet this row. On false, x and y may already have been written.
            return ItemListRowAt(bag->GetX(), bag->GetY(), *x, *y) == row;
        }
        return false;
    }
    void LetGo() override {
        // Pointing the cursor at nothing is what makes it let go.
        if (ICursorObject* cursor = WindowCursor()) cursor->SetPointedObject(nullptr);
    }
    uint32_t PlayerHitReactions() override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        // The running count is returned, not a change: the runner notes it at each input and can
        // compare later readings with that. A player without an action reads as 0.
        return player && player->GetAction() ? player->GetAction()->m_hitReactions : 0;
    }
    uint32_t PlayerMissWords() override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        return player && player->GetAction() ? player->GetAction()->m_missWords : 0;
    }
    bool HasChar(uint32_t id) override { return g_pCharMgr && g_pCharMgr->GetChar(id); }
    // Only an exact corner counts: m_x 264 with m_y 72 is tile 11, 6, while m_x 252 leaves a
    // remainder of 12 and returns false.
    bool CharTile(uint32_t id, int32_t* x, int32_t* y) override {
        CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
        // A character that stops is put on its tile's corner; on its way it
        // stands between them.
        if (!c || c->m_x % 24 != 0 || c->m_y % 12 != 0) return false;
        *x = c->m_x / 24;
        *y = c->m_y / 12;
        return true;
    }
    // The point lies half the figure's top extent above its own position: at y 300 with an extent
    // of 80 it is 260. False still leaves x and y written when the point is off the screen.
    bool CharScreenPoint(uint32_t id, int32_t* x, int32_t* y) override {
        CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
        CAniObject* ani = c ? c->GetAniObject() : nullptr;
        if (!ani || ani->m_hidden || !c->IsDrawOn()) return false;
        // Where a press picks him (as the field's own aim puts the pointer).
        *x = ani->GetX();
        *y = ani->GetY() - ani->GetAniTopExtent() / 2;
        // The far edges are outside: on a screen 800 wide, x 799 is accepted and 800 is not.
        const CDisplaySettings& screen = GetDisplaySettings();
        return *x >= 0 && *y >= 0 && *x < screen.screenWidth && *y < screen.screenHeight;
    }
    bool OkButtonPoint(const std::string& name, int32_t* x, int32_t* y) override {
        // Each top child is searched and a later find replaces an earlier one, as within ShownBox.
        CMessageBox* box = nullptr;
        if (g_pWindowMgr)
            for (CMsgObject* child : g_pWindowMgr->Children())
                if (CMessageBox* found = ShownBox(dynamic_cast<CBaseWindow*>(child), name)) box = found;
        // The box of the disconnect notice is reached through the notice, not the window manager's
        // children, so it is asked only when the search above found none.
        if (!box)
            if (auto* notice = dynamic_cast<CDisconnectNotice*>(GetDisconnectNotice()))
                if (CMessageBox* lost = notice->GetBox(); lost && lost->GetName() == name && lost->IsDrawOn())
                    box = lost;
        CBaseWindow* ok = box ? box->GetOkButton() : nullptr;
        if (!ok || !ok->IsDrawOn()) return false;
        // The button's rectangle must be current before its middle is taken, or the click could go
        // to where the box stood earlier.
        ok->UpdateRect();
        *x = (ok->GetRect().left + ok->GetRect().right) / 2;
        *y = (ok->GetRect().top + ok->GetRect().bottom) / 2;
        return true;
    }

    bool UseHits(uint32_t* skill, int32_t* entries, int32_t* landed) override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        CSkillAction* use = player && player->GetAction() ? player->GetAction()->m_pSkillAction : nullptr;
        const CSkillHitMsg* record = use ? use->HitRecord() : nullptr;
        // A skill use without a hit record reads the same as no use at all.
        if (!record) return false;
        *skill = record->m_skillId;
        *entries = record->m_targetCount;
        *landed = 0;
        // The second bound keeps the loop inside the record's array whatever count it carries. The
        // bytes are added up, so three entries with 1, 0 and 1 give 2 landed.
        for (size_t k = 0; k < record->m_targetCount && k < CSkillHitMsg::MAX_TARGETS; ++k)
            *landed += record->m_appliedBytes[k];
        return true;
    }
    int32_t CountFramePixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                             int32_t tolerance) override {
        const plat::raster::Surface* frame = plat::GetDisplay().LastFrame();
        if (!frame || !frame->Valid()) return -1;
        int32_t count = 0;
        // The rectangle is cut to the frame, so one partly or wholly outside is counted only where
        // they overlap: x -5 with w 20 covers columns 0 to 14.
        for (int32_t row = std::max(y, 0); row < std::min(y + h, int32_t(frame->Height())); ++row) {
            const uint16_t* pixels = frame->Row(row);
            for (int32_t col = std::max(x, 0); col < std::min(x + w, int32_t(frame->Width())); ++col) {
                const plat::raster::Argb c = plat::raster::Unpack(frame->Format(), pixels[col]);
                // All three channels must be near enough for the pixel to add one. For 0xFF8000
                // with tolerance 8, red may be 247 to 255, green 120 to 136 and blue 0 to 8. The
                // casts to signed come before the subtraction so that a darker pixel gives a
                // negative difference, not a huge one.
                count += std::abs(int32_t(c.r) - int32_t(colour >> 16 & 0xFF)) <= tolerance &&
                         std::abs(int32_t(c.g) - int32_t(colour >> 8 & 0xFF)) <= tolerance &&
                         std::abs(int32_t(c.b) - int32_t(colour & 0xFF)) <= tolerance;
            }
        }
        return count;
    }

private:
    static CItemIcon* BagItem(int32_t slot) {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        CCharData* data = player ? player->GetData() : nullptr;
        CSlotObjectMgr* bag = data ? data->Container() : nullptr;
        // Null for an empty slot, and also for a slot object that is no item icon.
        return bag ? dynamic_cast<CItemIcon*>(bag->GetSlot(slot)) : nullptr;
    }
};

// The autopilot keeps a reference to this object, so it is declared before g_autopilot and, as
// statics end in reverse order, outlives it.
CProgramAutopilotWorld g_autopilotWorld;
std::unique_ptr<CAutopilot> g_autopilot;
// -1 while no hook is installed.
int g_autopilotHook = -1;
// Kept apart from the autopilot, which StopAutopilot deletes, so that the exit status can still be
// asked for after shutdown.
bool g_autopilotFailed = false;

bool ReadScriptFile(const char* path, std::string* text) {
    plat::FileHandle file = plat::CreateFile(path, plat::FileAccess::kRead);
    if (file == plat::kInvalidFileHandle) return false;
    char buffer[4096];
    int64_t got = 0;
    // A script is a few lines; a huge file is not one.
    while ((got = plat::ReadFile(file, buffer, sizeof buffer)) > 0 && text->size() < (1u << 20))
        text->append(buffer, size_t(got));
    plat::CloseHandle(file);
    // Only a read that reached the end of the file leaves 0 here. A failed read, or a file with
    // more to give after 1 MiB, leaves another value and the script is refused.
    return got == 0;
}

// A followed script: the lines added to its file since it was last read,
// each played once whole (a line still being written waits).
std::string g_scriptPath;
// The byte offset and the count of line ends move on together, and in FollowScript only once the
// added lines were accepted.
uint64_t g_scriptRead = 0;
int g_scriptLines = 0;
// The difference of the unsigned times stays right when the clock wraps: from 0xFFFFFFF8 to
// 0x0000000C is 20 ms.
uint32_t g_scriptCheckedMs = 0;

void FollowScript() {
    // New lines are looked for only after a follow step ran and the steps already read are done.
    // g_autopilot needs no null test, as this is called only from the hook, which exists only
    // while the autopilot does.
    if (!g_autopilot->IsFollowing() || !g_autopilot->IsDone()) return;
    // Looked at every 20 ms or so, not at every frame.
    if (plat::timeGetTime() - g_scriptCheckedMs < 20) return;
    g_scriptCheckedMs = plat::timeGetTime();
    plat::FileHandle file = plat::CreateFile(g_scriptPath, plat::FileAccess::kRead);
    // A file that cannot be opened at this moment is no failure; the next look tries again.
    if (file == plat::kInvalidFileHandle) return;
    std::string text;
    char buffer[4096];
    int64_t got = 0;
    // If the offset cannot be reached the text stays empty, holds no line end, and the function
    // leaves below without a change.
    if (plat::SetFilePointer(file, g_scriptRead))
        while ((got = plat::ReadFile(file, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
    plat::CloseHandle(file);
    // Text after the last line end is left for a later look. Of "sleep 5\nclic" the first 8 bytes
    // are taken, and the next read starts at "clic" again, by then perhaps with its rest.
    const size_t end = text.rfind('\n');
    if (end == std::string::npos) return;
    text.resize(end + 1);
    std::vector<AutopilotStep> steps;
    std::string error;
    // The line number goes in so that an error names the line of the file, not of the added part:
    // after 10 lines read, the first new one is 11.
    if (!ReadAutopilotScript(text, &steps, &error, g_scriptLines + 1)) {
        std::fprintf(stderr, "autopilot script %s refused (%s)\n", g_scriptPath.c_str(), error.c_str());
        g_autopilotFailed = true;
        plat::PostQuitMessage(kAutopilotFailedStatus);
        return;
    }
    // The text was cut to whole lines above, so its size is just what was consumed.
    g_scriptRead += text.size();
    g_scriptLines += int(std::count(text.begin(), text.end(), '\n'));
    g_autopilot->AddSteps(std::move(steps));
}

// Returns true on each path: a refused script does not make the start fail but ends the program
// through the posted quit and the failed flag. Without a script no hook is installed.
bool StartAutopilot() {
    g_autopilotFailed = false;
    const char* path = std::getenv("QM_INPUT_SCRIPT");
    if (!path || !*path) return true;
    std::string text, error;
    std::vector<AutopilotStep> steps;
    if (!ReadScriptFile(path, &text)) {
        error = "cannot read it";
    } else if (!ReadAutopilotScript(text, &steps, &error)) {
        // error names the line
    } else {
        g_scriptPath = path;
        g_scriptRead = text.size();
        g_scriptLines = int(std::count(text.begin(), text.end(), '\n'));
        g_autopilot = std::make_unique<CAutopilot>(std::move(steps), g_autopilotWorld, stdout, stderr);
        // The added lines are read before the tick, so their first step can run in the same frame.
        // The failure is copied out at each call because the autopilot may be gone when the exit
        // status is asked for.
        g_autopilotHook = plat::AddPumpHook([] {
            FollowScript();
            g_autopilot->Tick();
            if (g_autopilot->HasFailed()) g_autopilotFailed = true;
        });
        return true;
    }
    std::fprintf(stderr, "autopilot script %s refused (%s)\n", path, error.c_str());
    g_autopilotFailed = true;
    plat::PostQuitMessage(kAutopilotFailedStatus);
    return true;
}

// The hook goes first, since it uses g_autopilot without a test. With no hook installed, or on a
// second call, this does nothing.
void StopAutopilot() {
    if (g_autopilotHook >= 0) plat::RemovePumpHook(g_autopilotHook);
    g_autopilotHook = -1;
    g_autopilot.reset();
}

}  // namespace

void InstallAutopilot() {
    // This slot gets only a start function and the one below only an end function.
    AddGlobalFactory(GlobalSlot::StartObjects, StartAutopilot, {});
    // The start objects are not deleted by shutdown; the hook goes with the
    // connection, whose end shutdown always runs.
    AddGlobalFactory(GlobalSlot::Connection, {}, StopAutopilot);
}

// A failed script overrides the run's own status, even one of success.
int AutopilotExitStatus(int runStatus) {
    return g_autopilotFailed ? kAutopilotFailedStatus : runStatus;
}

CAutopilot* GetRunningAutopilot() {
    // Null also after a refused script and once StopAutopilot has run, so the pointer is not to be
    // kept across shutdown.
    return g_autopilot.get();
}
