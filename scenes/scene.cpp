/*
 * Makes scenes by kind and holds what they share: the hand-over, the fade, and the preparation of
 * screen, cursor and field. MakeScene looks a kind up in one table of makers, which
 * ScopedSceneFactory can change for a time. LeaveTo makes the next scene through it and leaves the
 * swap to the main manager, while CScene's input handling depends on the state of its fade.
 */
#include "scenes/scene.h"

#include <map>

#include "core/frame_hooks.h"
#include "core/input_mgr.h"
#include "core/main_mgr.h"
#include "graphics/device_set.h"
#include "graphics/direct_draw.h"
#include "graphics/surface_resource.h"
#include "scenes/char_create_scene.h"
#include "scenes/connect_scene.h"
#include "scenes/game_scene.h"
#include "scenes/intro_movie_scene.h"
#include "scenes/offline_scene.h"
#include "scenes/title_scene.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/cursor.h"
#include "world/map/map.h"

namespace {

template <class T>
CBaseObject* Make() {
    return new T;
}

// The scenes by kind.
std::map<uint32_t, std::function<CBaseObject*()>>& SceneFactories() {
    // Built on first use, so the table is ready even for a caller that runs during static
    // initialization.
    static std::map<uint32_t, std::function<CBaseObject*()>> factories = {
        {SCENE_GAME, Make<CGameScene>},
        {SCENE_CHAR_CREATE, Make<CCharCreateScene>},
        {SCENE_CONNECT, Make<CConnectScene>},
        {SCENE_TITLE, Make<CTitleScene>},
        {SCENE_INTRO_MOVIE, Make<CIntroMovieScene>},
        {SCENE_OFFLINE, Make<COfflineScene>},
    };
    return factories;
}

}  // namespace

CBaseObject* MakeScene(uint32_t kind) {
    auto found = SceneFactories().find(kind);
    // The maker is tested as well as the entry, because calling an empty std::function throws.
    return found != SceneFactories().end() && found->second ? found->second() : nullptr;
}

// Keeps the maker it replaces, so two objects for the same kind must end in reverse order of their
// making. If the first ended before the second, the second would then put the first one's maker
// back for good.
ScopedSceneFactory::ScopedSceneFactory(uint32_t kind, std::function<CBaseObject*()> make) : m_kind(kind) {
    auto& factories = SceneFactories();
    if (auto found = factories.find(kind); found != factories.end()) m_previous = found->second;
    factories[kind] = std::move(make);
}

ScopedSceneFactory::~ScopedSceneFactory() {
    if (m_previous)
        SceneFactories()[m_kind] = std::move(m_previous);
    else
        SceneFactories().erase(m_kind);
}

// IsFadingOut stays true after the fade-out has finished, until another Start or a Reset, so input
// is also discarded in the frames between the end of the fade and the scene's removal.
bool CScene::ProcessInput() {
    if (!IsFadingOut()) return ProcessSceneInput();
    if (CInputMgr* input = g_pInputMgr)
        for (CInputEvent* event = input->GetFirstEvent(); event;) event = input->RemoveEvent(event);
    return true;
}

void CSceneFade::Start(int32_t direction, uint32_t durationMs, uint32_t colour) {
    if (!m_pFade) {
        if (IScreenFadeMaker* maker = GetScreenFadeMaker()) m_pFade = maker->MakeScreenFade();
    }
    // Recorded even when no fade object could be made: a fade-out started without a maker then
    // reports IsFadeOutDone at once, and a scene waiting for it does not hang.
    m_direction = direction;
    m_started = true;
    if (m_pFade) m_pFade->Start(direction, colour, durationMs);
}

void CSceneFade::Update() {
    if (m_pFade) m_pFade->Update();
}

void CSceneFade::Reset() {
    m_pFade.reset();
    m_direction = FADE_IN;
    m_started = false;
}

bool CSceneFade::IsFinished() const {
    return !m_pFade || m_pFade->IsFinished();
}

int32_t CSceneFade::GetDirection() const {
    return m_pFade ? m_pFade->GetDirection() : m_direction;
}

bool CScene::LeaveTo(uint32_t nextKind, bool hideCursor) {
    if (m_left || !g_pMainMgr) return false;
    if (!g_pMainMgr->ScheduleRemoveChild(this)) return false;
    m_left = true;
    if (hideCursor) ShowCursorObject(false);
    // The next scene's constructor runs its Create right here, before this scene is released. The
    // cursor is therefore hidden first, so that a scene which shows it in Create is not overruled.
    CBaseObject* next = MakeScene(nextKind);
    if (next && !g_pMainMgr->ScheduleAddChild(next)) delete next;
    return true;
}

void PrepareSceneScreen(bool redraw) {
    if (g_pDirectX) g_pDirectX->ClearScreens();
    if (g_pDirectDraw) {
        if (CSurfaceResource* primary = g_pDirectDraw->GetPrimarySurface()) primary->SetBrightness(100.0f);
    }
    SetSceneRedraw(redraw);
}

void SetSceneRedraw(bool redraw) {
    if (!g_pDirectDraw || g_pDirectDraw->m_window800x600 == redraw) return;
    // The pointer's last point was taken on the picture shown so far, which
    // may have been stretched over the window; the hand has not moved, so
    // the point moves onto the new picture where the hand still is.
    IFrameDisplay* display = GetFrameDisplay();
    int32_t x = g_pInputMgr ? g_pInputMgr->m_mouseX : 0, y = g_pInputMgr ? g_pInputMgr->m_mouseY : 0;
    // Window coordinates are taken while the old flag is still set and turned back after it
    // changes; done on the same side of the change, the two conversions would cancel out.
    if (display) display->PictureToWindow(&x, &y);
    g_pDirectDraw->m_window800x600 = redraw;
    if (!display || !g_pInputMgr) return;
    display->WindowToPicture(&x, &y);
    g_pInputMgr->m_mouseX = x;
    g_pInputMgr->m_mouseY = y;
}

void ShowCursorObject(bool show) {
    if (!g_pMainMgr) return;
    CBaseObject* cursor = g_pMainMgr->FindChildByKind(SCENE_CURSOR);
    if (!cursor) return;
    if (show)
        cursor->Show();
    else
        cursor->Hide();
}

void ClearCursorPointedObject() {
    if (ICursorObject* cursor = WindowCursor()) cursor->SetPointedObject(nullptr);
    // The name label of what the pointer rested on goes too: the next screen
    // (or map) has no such character, and the label would stand over it.
    if (g_pCursor) g_pCursor->SetPointed(0, 0);
}

// Both managers are emptied and reused, not replaced, so the global pointers keep their values.
void ResetFieldManagers() {
    if (g_pCharMgr) {
        g_pCharMgr->Release();
        g_pCharMgr->Create();
    }
    if (g_pMap) {
        g_pMap->Release();
        g_pMap->Create();
    }
}

void StepFieldCharacters(uint32_t elapsedMs) {
    if (g_pCharMgr) g_pCharMgr->ForEachChar([elapsedMs](CChar* c) { c->UpdateFrame(elapsedMs, false); });
    if (g_pMap) g_pMap->Update();
    // Kept apart from the first pass because it must follow the map's update; merged into it,
    // characters would be placed against the previous frame's map.
    if (g_pCharMgr) g_pCharMgr->ForEachChar([](CChar* c) { c->SetPosition(c->m_x, c->m_y, c->m_z); });
}
