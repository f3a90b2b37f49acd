/*
 * Runs the character creation screen from fade-in to fade-out. Create puts the registered window
 * into the window manager and keeps a weak reference to it; ProcessSceneInput watches that
 * window's result and starts the fade-out, and Update leaves for the connect scene once the fade
 * is done.
 */
#include "scenes/char_create_scene.h"

#include "net/game_session.h"
#include "ui/base_window.h"
#include "ui/scene_windows.h"
#include "ui/window_mgr.h"

CCharCreateScene::CCharCreateScene() {
    // The qualified name makes it plain that this class's own Create runs: a virtual call in a
    // constructor cannot reach an override further down.
    CCharCreateScene::Create();
}

CCharCreateScene::~CCharCreateScene() {
    CCharCreateScene::Release();
}

bool CCharCreateScene::Create() {
    CBaseObject::Create();
    SetKindId(SCENE_CHAR_CREATE);
    m_window.Assign(nullptr);
    if (g_pWindowMgr) {
        if (CBaseWindow* window = CreateRegisteredWindow(CHAR_CREATE_WINDOW_NAME)) {
            g_pWindowMgr->AddChild(window);
            m_window.Assign(window);
        }
    }
    PrepareSceneScreen(true);
    m_fade.Reset();
    m_fade.Start(FADE_IN);
    ShowCursorObject(true);
    GameSession().SetInGame(0);
    return true;
}

bool CCharCreateScene::Release() {
    if (CBaseWindow* window = GetCreateWindow(); window && g_pWindowMgr) g_pWindowMgr->CloseWindow(window);
    m_window.Assign(nullptr);
    m_fade.Reset();
    return CBaseObject::Release();
}

bool CCharCreateScene::ProcessSceneInput() {
    if (g_pWindowMgr) g_pWindowMgr->ProcessInput();
    auto* window = dynamic_cast<ICharCreateWindow*>(GetCreateWindow());
    // Results other than 0 and 1 keep the window open. Requiring the fade-in keeps a finished
    // window from starting the fade-out again on later frames.
    if (window && !HasLeft() && m_fade.IsFadeIn()) {
        const int32_t result = window->GetResult();
        if (result == 0 || result == 1) m_fade.Start(FADE_OUT);
    }
    return true;
}

bool CCharCreateScene::Update() {
    if (g_pWindowMgr) g_pWindowMgr->Update();
    m_fade.Update();
    // The fade has covered the screen: the cursor goes with the scene.
    if (m_fade.IsFadeOutDone()) {
        ShowCursorObject(false);
        LeaveTo(SCENE_CONNECT);
    }
    return true;
}

bool CCharCreateScene::Draw() {
    if (g_pWindowMgr) g_pWindowMgr->Draw();
    return true;
}

CBaseWindow* CCharCreateScene::GetCreateWindow() const {
    return m_window.GetAs<CBaseWindow>();
}
