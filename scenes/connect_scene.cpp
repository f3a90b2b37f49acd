/*
 * Takes the player from a server connection to a chosen character. The first Update starts the
 * session, and m_state then moves from waiting for the list, to selecting, to entering the world.
 * ProcessSceneInput turns the select window's action into a fade-out or an entry wait, and Update
 * handles replies, failures and the timeout. When the fade-out is done, LeaveForChoice reads the
 * action again to pick the next scene.
 */
#include "scenes/connect_scene.h"

#include "core/app_state.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "data/text_tables.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/login_records.h"
#include "platform/clock.h"
#include "ui/base_window.h"
#include "ui/scene_windows.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

constexpr uint32_t kStatusColour = 0xFFFFFF;
constexpr int kMessageTable = 10;
constexpr int kRowConnecting = 0, kRowChoose = 1, kRowEntering = 2;
// The text of an entry the world did not answer in time.
constexpr int kTimeoutTable = 14, kTimeoutRow = 278;

}  // namespace

CConnectScene::CConnectScene() {
    CConnectScene::Create();
}

CConnectScene::~CConnectScene() {
    CConnectScene::Release();
}

bool CConnectScene::Create() {
    CBaseObject::Create();
    SetKindId(SCENE_CONNECT);
    MakeSelectWindow();
    PrepareSceneScreen(true);
    ShowCursorObject(true);
    ClearCursorPointedObject();
    m_pStatus = std::make_unique<CToolTipWindow>();
    m_pStatus->SetPosition(g_config.m_screenWidth / 2, g_config.m_screenHeight / 2);
    m_pStatus->Show();
    m_fade.Reset();
    if (ISceneEvents* events = GetSceneEvents()) events->EndCurrentEvent();
    m_started = false;
    m_connectFailed = false;
    m_enterTime = 0;
    m_state = STATE_WAITING;
    // The buttons stay hidden until Update sees the list arrive or the connection fail.
    if (ICharSelectWindow* select = SelectWindow()) select->ShowButtons(false);
    CGameSession& session = GameSession();
    session.SetInGame(0);
    session.m_loginFlow = 1;
    return true;
}

bool CConnectScene::Release() {
    if (CBaseWindow* select = GetSelectWindow(); select && g_pWindowMgr) g_pWindowMgr->CloseWindow(select);
    m_select.Assign(nullptr);
    m_fade.Reset();
    // The cursor's pointed object is cleared before the status window is destroyed, so it cannot
    // go on referring to that window.
    if (m_pStatus) ClearCursorPointedObject();
    m_pStatus.reset();
    return CBaseObject::Release();
}

// A window counts only while the window manager still has it. One that was closed but not yet
// destroyed gives null here, which is what makes Update build a new one.
CBaseWindow* CConnectScene::GetSelectWindow() const {
    auto* window = m_select.GetAs<CBaseWindow>();
    return window && g_pWindowMgr && g_pWindowMgr->HasWindow(window) ? window : nullptr;
}

ICharSelectWindow* CConnectScene::SelectWindow() const {
    return dynamic_cast<ICharSelectWindow*>(GetSelectWindow());
}

void CConnectScene::MakeSelectWindow() {
    m_select.Assign(nullptr);
    if (!g_pWindowMgr) return;
    CBaseWindow* window = CreateRegisteredWindow(CHAR_SELECT_WINDOW_NAME);
    if (!window) return;
    g_pWindowMgr->AddChild(window);
    window->SetPosition(0, 0);
    m_select.Assign(window);
}

// Called once after each Create, from the first Update. An existing connection is kept with its
// session untouched, as on the way back from character creation; only the music is started then.
void CConnectScene::StartSession() {
    if (g_config.m_sound) {
        if (ISceneMusic* music = GetSceneMusic()) music->PlayMusicList(CONNECT_MUSIC);
    }
    if (IsServerConnected()) return;
    CGameSession& session = GameSession();
    // Reset comes before the account is filled in, or it could wipe it. The lines below read
    // m_savedAccount and m_savedPassword afterwards, so Reset has to leave those two alone.
    session.Reset();
    // Back from the field the connection is new: it logs in again with the
    // account and password the last log-in sent; before any, with the command
    // line's /ID and /PASS.
    const bool loggedIn = session.m_savedAccount[0] != 0;
    CopyRecordText(session.m_account, loggedIn ? session.m_savedAccount : g_config.m_accountId.c_str());
    CopyRecordText(session.m_loginKey, loggedIn ? session.m_savedPassword : g_config.m_password.c_str());
    session.m_launcherLogin = 1;
    session.SetEstablished(0);
    // The connection object is made once and used again for later connects. Update follows the
    // outcome through IsServerConnected and IsServerConnecting.
    if (!g_connection) g_connection = new CConnection(g_hMainWnd, WM_SOCKET_NOTIFY);
    g_connection->Connect(g_config.m_serverAddress, g_config.m_serverPort);
    if (ICharSelectWindow* select = SelectWindow())
        select->SetMessageText(GetTableText(kMessageTable, kRowConnecting));
}

void CConnectScene::EmptyStatus() {
    // Both copies are emptied: the shared text, which Update would otherwise show again, and the
    // window's own, which Update does not refresh during normal selecting.
    SetConnectStatusText("");
    if (m_pStatus) m_pStatus->SetText("", kStatusColour);
}

void CConnectScene::BackToSelecting() {
    m_state = STATE_SELECTING;
    if (ICharSelectWindow* select = SelectWindow()) {
        // The old action must go: if it were still CHAR_SELECT_ENTER, the next ProcessSceneInput
        // would send the scene straight back to entering.
        select->SetAction(CHAR_SELECT_NONE);
        select->ShowButtons(true);
    }
    EmptyStatus();
}

// A current scene event is enough by itself; otherwise the player, the characters and the map must
// all be ready.
bool CConnectScene::IsWorldReady() const {
    if (ISceneEvents* events = GetSceneEvents(); events && events->HasCurrentEvent()) return true;
    return g_pCharMgr && g_pCharMgr->GetPlayer() && g_pCharMgr->AreCharsReady() && g_pMap &&
           g_pMap->IsLoaded();
}

bool CConnectScene::Update() {
    if (g_pWindowMgr) g_pWindowMgr->Update();
    if (HasLeft()) return true;
    // A select window the window manager let go (closed by a message) is made anew.
    if (!GetSelectWindow()) {
        MakeSelectWindow();
        if (ICharSelectWindow* select = SelectWindow()) {
            if (m_connectFailed)
                select->ShowBackButtonOnly();
            else
                select->ShowButtons(m_state == STATE_SELECTING);
        }
    }
    if (!m_started) {
        m_started = true;
        StartSession();
    }
    // A connect that was refused, or a connection lost at any time before the
    // scene fades out (waiting for the list, choosing, or waiting for the
    // world), leaves the status line as the connection set it and the way
    // back only; a connect still under way (a server change too) is waited for.
    if (!m_connectFailed && m_fade.IsFadeIn() && !IsServerConnected() && !IsServerConnecting()) {
        // This flag makes the block run once. The state becomes selecting so that
        // ProcessSceneInput accepts the way back, while the same flag makes it ignore an entry.
        m_connectFailed = true;
        m_state = STATE_SELECTING;
        if (ICharSelectWindow* select = SelectWindow()) {
            select->SetAction(CHAR_SELECT_NONE);
            select->ShowBackButtonOnly();
        }
    }
    // While the player chooses normally the status line stays empty; after a failure it keeps
    // showing the connection's text.
    if ((m_state != STATE_SELECTING || m_connectFailed) && m_pStatus) {
        m_pStatus->SetText(ConnectStatusText, kStatusColour);
        m_pStatus->Update();
    }
    // Fetched only now, because the window may have been made anew above.
    ICharSelectWindow* select = SelectWindow();
    CGameSession& session = GameSession();
    if (m_state == STATE_WAITING && select && select->IsListReady()) {
        m_state = STATE_SELECTING;
        select->ShowButtons(true);
        select->SetMessageText(GetTableText(kMessageTable, kRowChoose));
        EmptyStatus();
    } else if (m_state == STATE_ENTERING) {
        // A notice with the value 0 ends the wait and returns the player to the list without
        // waiting for the timeout.
        if (session.m_noticeFlag && session.m_noticeValue == 0) {
            BackToSelecting();
        } else if (plat::timeGetTime() - m_enterTime >= WORLD_WAIT_MS) {
            // The world never answered: choose again.
            BackToSelecting();
            // The text goes to the select window, since BackToSelecting has just emptied the
            // status line.
            if (select) select->SetMessageText(GetTableText(kTimeoutTable, kTimeoutRow));
        } else {
            // Queued messages are worked off while waiting, ahead of the test whether the world is
            // ready.
            if (ISceneEvents* events = GetSceneEvents()) events->ProcessQueuedMessages();
            if (m_fade.IsFadeIn() && m_fade.IsFinished() && IsWorldReady()) m_fade.Start(FADE_OUT);
        }
    }
    m_fade.Update();
    if (m_fade.IsFadeOutDone()) LeaveForChoice();
    return true;
}

void CConnectScene::LeaveForChoice() {
    ICharSelectWindow* select = SelectWindow();
    if (!select) return;
    select->SetListReady(false);
    CGameSession& session = GameSession();
    switch (select->GetAction()) {
        case CHAR_SELECT_ENTER:
            // If the scene change is refused, nothing has been taken from the select window yet,
            // so the list is still there.
            if (!LeaveTo(SCENE_GAME)) return;
            m_fade.Reset();
            SetDrawOn(false);
            // The returned list is not kept, so it is freed here; the session's copy goes as well.
            select->TakeCarriedList();
            session.m_charList.reset();
            break;
        case CHAR_SELECT_CREATE: {
            if (!LeaveTo(SCENE_CHAR_CREATE)) return;
            // The character list goes on to the new select window.
            std::unique_ptr<CMsgPayload> list = select->TakeCarriedList();
            // The id is checked before the cast because the payload is held by its base type.
            // release passes ownership to the session; a payload with another id is freed at the
            // end of this case.
            if (list && list->m_id == MSG_CHAR_LIST)
                session.m_charList.reset(static_cast<CCharListMsg*>(list.release()));
            break;
        }
        case CHAR_SELECT_BACK:
            LeaveTo(SCENE_TITLE);
            break;
        default:
            break;
    }
}

bool CConnectScene::ProcessSceneInput() {
    if (g_pWindowMgr) g_pWindowMgr->ProcessInput();
    ICharSelectWindow* select = SelectWindow();
    if (m_state != STATE_SELECTING || !select || HasLeft()) return true;
    // Choices count once Draw has started the fade-in, and no longer after a fade-out has begun.
    if (!m_fade.IsStarted() || !m_fade.IsFadeIn()) return true;
    switch (select->GetAction()) {
        case CHAR_SELECT_CREATE:
        case CHAR_SELECT_BACK:
            // Creating and going back need no answer from the world, so they fade at once; an
            // entry fades from Update when the world is ready.
            m_fade.Start(FADE_OUT);
            break;
        case CHAR_SELECT_ENTER:
            if (m_connectFailed) break;
            select->ShowButtons(false);
            m_state = STATE_ENTERING;
            // The wait is measured by unsigned subtraction, which survives a wrap of the clock:
            // entered 4096 ms before the wrap, with the clock now at 55904, the difference is
            // 60000 and the wait is over.
            m_enterTime = plat::timeGetTime();
            select->SetMessageText(GetTableText(kMessageTable, kRowEntering));
            break;
        default:
            break;
    }
    return true;
}

bool CConnectScene::Draw() {
    // The fade-in begins with the first drawn frame, not in Create, so loading time is not taken
    // from it.
    if (!m_fade.IsStarted()) m_fade.Start(FADE_IN);
    if (g_pWindowMgr) g_pWindowMgr->Draw();
    if (m_pStatus && m_pStatus->IsDrawOn()) m_pStatus->Draw();
    return true;
}
