/*
 * Lets the server-message handlers work with windows by name and put up message boxes, and passes
 * the windows' own requests to the game session. Each window request starts with a fresh lookup,
 * and a name that is not found gives null or false. Each message box is newly made, given to the
 * window manager with AddChild and then activated; without a window manager the request is
 * dropped.
 */
#include "app/server_windows.h"

#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "ui/base_window.h"
#include "ui/message_box.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"

CMsgObject* CWindowMgrForHandlers::FindWindowByName(const char* name) {
    return m_manager.FindWindowByName(name, 0, true);
}

CMsgPort* CWindowMgrForHandlers::GetManagerPort() {
    return m_manager.GetPort();
}

void CWindowMgrForHandlers::PostToAllWindows(uint32_t eventId) {
    m_manager.PostToAllWindows(eventId);
}

CMsgObject* CWindowMgrForHandlers::FindAnyWindowByName(const char* name) {
    // The last argument is the only difference from FindWindowByName, which passes true.
    return m_manager.FindWindowByName(name, 0, false);
}

bool CWindowMgrForHandlers::IsWindowVisible(const char* name) {
    CBaseWindow* window = m_manager.FindWindowByName(name, 0, true);
    return window && window->IsVisibleInTree();
}

bool CWindowMgrForHandlers::ShowWindow(const char* name) {
    CBaseWindow* window = m_manager.FindWindowByName(name, 0, true);
    // False can mean either that no window has the name or that Show itself returned false;
    // HideWindow answers in the same way.
    return window && window->Show();
}

bool CWindowMgrForHandlers::HideWindow(const char* name) {
    CBaseWindow* window = m_manager.FindWindowByName(name, 0, true);
    return window && window->Hide();
}

// True means that the window was found; unlike ShowWindow, the answer does not depend on what Show
// returns.
bool CWindowMgrForHandlers::OpenWindow(const char* name) {
    CBaseWindow* window = m_manager.FindWindowByName(name, 0, true);
    if (!window) return false;
    // Opened as a panel's own button opens it: free of the side bar, so a
    // panel the server opens stays up wherever the pointer goes, rather than
    // acting as its side button's hover menu.
    window->Show();
    window->Open();
    return true;
}

bool CWindowMgrForHandlers::CenterWindow(const char* name) {
    CBaseWindow* window = m_manager.FindWindowByName(name, 0, true);
    if (!window) return false;
    const CDisplaySettings& screen = GetDisplaySettings();
    // Half of the space left over goes on each side: on a screen 1024 wide, a window 300 wide is
    // placed at x = (1024 - 300) / 2 = 362.
    return window->SetPosition((screen.screenWidth - window->GetWidth()) / 2,
                               (screen.screenHeight - window->GetHeight()) / 2);
}

bool CWindowMgrForHandlers::CreateWindow(const char* name, bool hidden) {
    CBaseWindow* window = CreateRegisteredWindow(name);
    if (!window) return false;
    // Hidden before it joins the manager, so it is not a visible child even for a moment.
    if (hidden) window->Hide();
    // A window the manager refuses still belongs to this function and must be deleted here, or it
    // would leak; once accepted it must not be deleted here.
    if (!m_manager.AddChild(window)) {
        delete window;
        return false;
    }
    return true;
}

void CServerMessageBoxes::ShowNotice(const char* text) {
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(text, true, false, true, 0);
    g_pWindowMgr->AddChild(box);
    box->SetActive(true, false);
}

void CServerMessageBoxes::AskToOpenPage(const char* text, const char* address) {
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(text, false, false, false, 0);
    box->SetButtons(true, true, 0);
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centred across, but with its top edge 100 above the middle of the screen: at 1024 by 768, a
    // box 300 wide goes to x = 512 - 150 = 362 and y = 384 - 100 = 284.
    box->SetPosition(screen.screenWidth / 2 - box->BackgroundWidth() / 2, screen.screenHeight / 2 - 100);
    // Either answer hands the window manager its own copy of the address.
    box->SetNotifyText(address);
    box->SetOkNotify(true, g_pWindowMgr->GetPort(), 0);
    box->SetCancelNotify(true, g_pWindowMgr->GetPort(), 0);
    g_pWindowMgr->AddChild(box);
    box->SetKept(true);
    box->Show();
    box->SetActive(true, false);
    // Both buttons notify the same port with the same arguments, so the kind id marks which
    // question the answer belongs to.
    box->SetKindId(OPEN_URL_SENDER);
}

void CServerMessageBoxes::ShowKeptNotice(const char* text) {
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(text, true, false, true, 0);
    // This flag is what sets the box apart from the one ShowNotice makes.
    box->SetKept(true);
    g_pWindowMgr->AddChild(box);
    box->SetActive(true, false);
}

void CServerMessageBoxes::ShowAutoHideNotice(const char* text) {
    if (!g_pWindowMgr) return;
    auto* box = new CAutoHideMessageBox(text);
    g_pWindowMgr->AddChild(box);
    box->Show();
    box->SetActive(true, false);
}

void CServerMessageBoxes::AskServer(uint32_t serverBoxId, const char* text, const char* okReply,
                                    const char* cancelReply) {
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(text, true, true, true, 0);
    // The box carries the server's id and one reply text per button, the same two things that
    // SendMessageBoxReply takes: a box id and an answer.
    box->SetReplyId(serverBoxId);
    box->SetTexts(okReply, cancelReply);
    g_pWindowMgr->AddChild(box);
    box->SetActive(true, false);
}

void CServerMessageBoxes::ShowNamedNotice(const char* name, const char* text) {
    if (!g_pWindowMgr) return;
    // One open box of the name at a time. An answered box only hid itself
    // (the window manager closes hidden boxes by the name "MESSAGE_BOX"
    // alone): it goes now, and the new notice shows.
    if (CBaseWindow* open = g_pWindowMgr->FindWindowByName(name, 0, true)) {
        // While the earlier box is still drawn, the new text is dropped, not queued.
        if (open->IsDrawOn()) return;
        g_pWindowMgr->RemoveWindow(open);
    }
    auto* box = new CMessageBox(text, true, false, true, 0);
    // The lookup above finds the box by this name next time, so without it repeated notices would
    // pile up.
    box->SetName(name);
    g_pWindowMgr->AddChild(box);
    box->SetActive(true, false);
}

void CSessionUiRequests::SendMessageBoxReply(uint32_t boxId, const char* answer) {
    GameSession().SendMessageBoxReply(boxId, answer);
}

void CSessionUiRequests::SendItemDrop(uint8_t slot, uint16_t count, uint32_t value) {
    GameSession().SendItemDrop(slot, count, value);
}
