/*
 * Shows the title window and turns the choice the player makes in it into a scene change. Update
 * polls the window: ActOnChoice records what is to follow in m_action and starts the fade-out, and
 * only when that fade is done does Update carry the action out. In server mode a start first opens
 * the login flow, and m_waiting holds further choices back until the flow closes or reports
 * success. The window belongs to the window manager's tree, so the scene keeps a weak reference
 * and looks it up at each use.
 */
#include "scenes/title_scene.h"

#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "data/text_tables.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/edit_control.h"
#include "platform/paths.h"
#include "ui/base_window.h"
#include "ui/message_box.h"
#include "ui/scene_windows.h"
#include "ui/window_mgr.h"

CTitleScene::CTitleScene() {
    CTitleScene::Create();
}

CTitleScene::~CTitleScene() {
    CTitleScene::Release();
}

bool CTitleScene::Create() {
    CBaseObject::Create();
    SetKindId(SCENE_TITLE);
    PrepareSceneScreen(true);
    m_fade.Reset();
    m_fade.Start(FADE_IN);
    if (CBaseWindow* window = CreateRegisteredWindow(TITLE_SCREEN_WINDOW_NAME)) {
        window->SetActive(true, false);
        // Without a manager nothing would take the window over, so it is deleted here and m_window
        // stays unassigned.
        if (g_pWindowMgr) {
            g_pWindowMgr->AddChild(window);
            m_window.Assign(window);
        } else {
            delete window;
        }
    }
    ShowCursorObject(true);
    if (g_config.m_sound) {
        if (ISceneMusic* music = GetSceneMusic()) music->PlayMusicList(TITLE_MUSIC);
    }
    // Keys go to the title, not to a box of the screen before it.
    if (g_hMainWnd) plat::SetFocus(g_hMainWnd);
    m_waiting = false;
    GameSession().SetInGame(0);
    m_action = ACTION_NONE;
    // A return to the title always drops the server connection.
    if (g_connection) g_connection->Close();
    return true;
}

bool CTitleScene::Release() {
    m_fade.Reset();
    if (CBaseWindow* window = GetTitleWindow(); window && g_pWindowMgr) g_pWindowMgr->CloseWindow(window);
    m_window.Assign(nullptr);
    return CBaseObject::Release();
}

ITitleScreenWindow* CTitleScene::TitleScreen() const {
    // Null both when there is no window and when the window does not implement the interface;
    // Update then skips the choices for that frame.
    return dynamic_cast<ITitleScreenWindow*>(GetTitleWindow());
}

void CTitleScene::StartFadeOut() {
    m_fade.Start(FADE_OUT);
    if (ISceneMusic* music = GetSceneMusic()) music->FadeOutMusic();
}

bool CTitleScene::Update() {
    if (g_pWindowMgr) g_pWindowMgr->Update();
    m_fade.Update();
    if (HasLeft()) return true;
    // Tested before the title window is looked up, so a recorded action is carried out even if the
    // window has gone. Quitting only raises g_quit and leaves to no scene.
    if (m_fade.IsFadeOutDone()) {
        switch (m_action) {
            case ACTION_OFFLINE:
                LeaveTo(SCENE_OFFLINE);
                break;
            case ACTION_CONNECT:
                LeaveTo(SCENE_CONNECT);
                break;
            case ACTION_QUIT:
                ShowCursorObject(false);
                g_quit = true;
                break;
            case ACTION_INTRO:
                LeaveTo(SCENE_INTRO_MOVIE);
                break;
            default:
                break;
        }
        return true;
    }
    ITitleScreenWindow* title = TitleScreen();
    if (!title) return true;
    // A window closed meanwhile (the last scene's, one frame late) leaves no
    // window with the keyboard: the title takes it back.
    if (CBaseWindow* window = GetTitleWindow(); window && g_pWindowMgr && window->IsVisibleInTree()) {
        const std::vector<CBaseWindow*> windows = g_pWindowMgr->TopLevelWindows();
        // True for an empty list as well. If some other top-level window is active, such as a
        // message box, the title leaves it the keyboard.
        if (std::none_of(windows.begin(), windows.end(), [](CBaseWindow* w) { return w->IsActiveFlag(); }))
            window->SetActive(true, false);
    }
    if (!m_waiting) {
        ActOnChoice(title);
        return true;
    }
    // A closed flow puts the scene back to where a new choice can be made. It comes before the
    // result test, so a flow that closes in the same frame as a result of 1 does not start the
    // fade-out.
    if (title->IsLoginFlowClosed()) {
        m_waiting = false;
        title->SetChoice(TITLE_CHOICE_NONE);
        GameSession().m_loginFlow = 0;
        m_action = ACTION_NONE;
    }
    if (m_waiting && title->GetLoginResult() == 1) {
        // The result is used up here, or the next frame would start the fade-out again. m_waiting
        // stays true, so no choice is acted on meanwhile.
        title->SetLoginResult(-1);
        StartFadeOut();
    }
    return true;
}

void CTitleScene::ActOnChoice(ITitleScreenWindow* title) {
    // Only a choice made while the fade is the fade-in counts: one made
    // during the fade-out is ignored.
    const bool fadingIn = m_fade.IsFadeIn();
    // The choice stays set in the window until it is cleared, so this switch meets it again each
    // frame. Once a branch has started the fade-out, fadingIn is false and the same choice does
    // nothing more.
    switch (title->GetChoice()) {
        case TITLE_CHOICE_START:
            if (!fadingIn) {
                title->SetChoice(TITLE_CHOICE_NONE);
                break;
            }
            m_action = ACTION_CONNECT;
            if (g_config.m_useServer) {
                title->OpenLoginFlow();
                // The choice is left as it is: while m_waiting is true Update does not come here,
                // and it clears the choice when the flow closes.
                m_waiting = true;
            } else {
                title->SetChoice(TITLE_CHOICE_NONE);
                StartFadeOut();
            }
            break;
        case TITLE_CHOICE_INTRO:
            // Checked before any fade, so a missing movie keeps the player on the title. Clearing
            // the choice afterwards keeps a new message box from being added every frame.
            if (!plat::FileExists(INTRO_MOVIE_FILE)) {
                if (g_pWindowMgr) {
                    auto* box = new CMessageBox(GetTableText(10, 3), true, false, true, 0);
                    g_pWindowMgr->AddChild(box);
                    box->SetActive(true, false);
                }
                title->SetChoice(TITLE_CHOICE_NONE);
            } else if (fadingIn) {
                m_action = ACTION_INTRO;
                StartFadeOut();
            }
            break;
        case TITLE_CHOICE_OFFLINE:
            if (fadingIn) {
                m_action = ACTION_OFFLINE;
                StartFadeOut();
            }
            break;
        case TITLE_CHOICE_EXIT:
            if (fadingIn) {
                m_action = ACTION_QUIT;
                StartFadeOut();
            }
            break;
        default:
            break;
    }
}

bool CTitleScene::Draw() {
    if (g_pWindowMgr) g_pWindowMgr->Draw();
    return true;
}

// The scene reads no input itself; it learns of a choice from the title window in Update.
bool CTitleScene::ProcessSceneInput() {
    if (g_pWindowMgr) g_pWindowMgr->ProcessInput();
    return true;
}

CBaseWindow* CTitleScene::GetTitleWindow() const {
    return m_window.GetAs<CBaseWindow>();
}
