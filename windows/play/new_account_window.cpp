/*
 * Checks account names and creates accounts by sending a request and then polling for its answer.
 * CheckAccount and SubmitNewAccount blank the session's notice, send, and stamp m_requestStart,
 * which being non-zero means a wait is on. Update watches the notice until an answer comes, the
 * connection drops or a minute passes, and m_checking tells it which request the answer belongs
 * to. A created account leaves its name in g_config and sets m_completed, which the owner collects
 * through TakeCompletion. The sign-up page question is answered by a message to the window's port,
 * which Update empties first.
 */
#include "windows/play/new_account_window.h"

#include <cstring>
#include <memory>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/main_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/url.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"

namespace {

constexpr int kNewAccountTextTable = 14;
constexpr int kRowChecking = 326, kNewAccountRowTitle = 327, kRowTaken = 328, kNewAccountRowSeeBox = 329,
              kRowFree = 330, kRowMade = 331, kNewAccountRowTimedOut = 332, kNewAccountRowMismatch = 333,
              kNewAccountRowSending = 335, kRowBadName = 440;
// This table and the next are indexed by Box, so their order must follow the enum. The two
// password boxes hold 8 characters and are masked, as is the fifth box.
constexpr uint32_t kNewAccountBoxLimit[CNewAccountWindow::kBoxCount] = {16, 8, 8, 24, 20};
constexpr bool kBoxMasked[CNewAccountWindow::kBoxCount] = {false, true, true, false, true};
struct NewAccountButtonPlan {
    const char* name;
    uint8_t motion;
    int32_t dx, dy;
};
// Indexed by Button, so the rows must keep the enum's order. dx and dy are offsets from the
// window's top-left corner.
constexpr NewAccountButtonPlan kNewAccountButtons[CNewAccountWindow::kButtonCount] = {
    {"NEWACCOUNT_WIN_CHECK", 1, 294, 41},   {"NEWACCOUNT_WIN_CONFIRM", 2, 48, 266},
    {"NEWACCOUNT_WIN_CANCEL", 4, 261, 266}, {"NEWACCOUNT_WIN_RENEW", 3, 156, 266},
    {"NEWACCOUNT_WIN_RENEW", 6, 255, 198},  // the sign-up page (the same identifier)
};
constexpr int kRowAskPage = 453;
constexpr uint32_t kPageBoxKind = 23;
constexpr uint32_t kNewAccountWaitMs = 60000;

// Explicit ranges keep the test independent of the locale, which isalnum would follow.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Stops at the first byte that is not allowed: ab_1 fails at the underscore, and bytes from 0x80
// up fail as well. The length is not tested here; the account box has its own limit of 16.
bool CheckAccountName(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p)
        if (!IsAsciiAlnum(static_cast<unsigned char>(*p))) return false;
    return true;
}

CNewAccountWindow::CNewAccountWindow() {
    CNewAccountWindow::Create();
}

CNewAccountWindow::~CNewAccountWindow() = default;

bool CNewAccountWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreateWithLayoutPicture(this, NEW_ACCOUNT_WINDOW_NAME, NEW_ACCOUNT_WINDOW_IMAGE);
    for (int i = 0; i < kBoxCount; ++i)
        m_boxes[i].Assign(
            MakeLoginEditBox(this, "NEWACCOUNT_WIN_EDIT", kNewAccountBoxLimit[i], kBoxMasked[i]));
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i].Assign(
            MakeChildButton(kNewAccountButtons[i].name, this, image, kNewAccountButtons[i].motion));
    m_options[0] = m_options[1] = 1;
    m_requestStart = 0;
    m_message[0] = '\0';
    m_checking = m_completed = 0;
    // SetPosition can place only children that already exist, so centring comes after the boxes
    // and buttons are made.
    CentreWindow(this);
    return true;
}

// The children are placed from the arguments, not from m_x and m_y, which the base class is asked
// to change only at the end. Children that are gone are skipped.
bool CNewAccountWindow::SetPosition(int32_t x, int32_t y) {
    for (int i = 0; i < kButtonCount; ++i)
        if (CButton* button = GetButton(Button(i)))
            button->SetPosition(x + kNewAccountButtons[i].dx, y + kNewAccountButtons[i].dy);
    for (int k = 0; k < kBoxCount; ++k)
        if (CEditBox* box = GetBox(Box(k))) {
            // The boxes stand 29 pixels apart: box 2 lies at y + 47 + 58, that is y + 105. The
            // input rectangle starts one pixel lower and is 145 wide and 8 high.
            box->SetPosition(x + 129, y + 47 + 29 * k);
            box->SetInputRect(true, x + 129, y + 48 + 29 * k, x + 274, y + 56 + 29 * k);
        }
    return CBaseWindow::SetPosition(x, y);
}

// Switches boxes and buttons together. A name check switches off the buttons alone, so EndWait can
// use this for both kinds of request.
void CNewAccountWindow::EnableAll(bool on) {
    SetButtonsTakeInput(
        {GetButton(kCheck), GetButton(kConfirm), GetButton(kCancel), GetButton(kRenew), GetButton(kWebPage)},
        on);
    for (int i = 0; i < kBoxCount; ++i)
        if (CEditBox* box = GetBox(Box(i))) box->SetInputOn(on);
}

void CNewAccountWindow::Focus(Box which) {
    if (CEditBox* box = GetBox(which)) box->SetActive(true, false);
}

// Besides emptying the boxes it drops any wait, status line and completion flag left from the last
// use, so an old result cannot be taken for a new one.
void CNewAccountWindow::ResetAndShow() {
    Show();
    EnableAll(true);
    for (int i = 0; i < kBoxCount; ++i)
        if (CEditBox* box = GetBox(Box(i))) box->SetText("");
    m_requestStart = 0;
    m_message[0] = '\0';
    m_completed = 0;
    m_options[0] = m_options[1] = 1;
    m_checking = 0;
    SetActive(true, false);
    Focus(kAccount);
}

// Does nothing during a wait, so just one request is out at a time. The boxes keep taking input
// while the answer is awaited, unlike in SubmitNewAccount.
void CNewAccountWindow::CheckAccount() {
    CEditBox* account = GetBox(kAccount);
    if (IsWaiting() || !account || !*account->GetCurrentText()) return;
    CGameSession& session = GameSession();
    // The notice is blanked before the request goes out, because Update reads the answer from the
    // same place and would otherwise meet an earlier one.
    session.PostSessionNotice(0, 0, nullptr);
    session.SendAccountCheck(account->GetCurrentText());
    m_checking = 1;
    m_requestStart = StartTime();
    SetButtonsTakeInput(
        {GetButton(kCheck), GetButton(kConfirm), GetButton(kCancel), GetButton(kRenew), GetButton(kWebPage)},
        false);
    CopyRecordText(m_message, GetTableText(kNewAccountTextTable, kRowChecking));
}

void CNewAccountWindow::SubmitNewAccount() {
    if (IsWaiting()) return;
    CEditBox* boxes[kBoxCount] = {GetBox(kAccount), GetBox(kPassword), GetBox(kRepeat), GetBox(kMailName),
                                  GetBox(kFifth)};
    for (CEditBox* box : boxes)
        if (!box) return;
    // The passwords are compared before the name is looked at, so when both are wrong the mismatch
    // is the one reported. Either failure moves the focus to the box concerned and sends nothing.
    if (std::strcmp(boxes[kPassword]->GetCurrentText(), boxes[kRepeat]->GetCurrentText()) != 0) {
        Focus(kPassword);
        CopyRecordText(m_message, GetTableText(kNewAccountTextTable, kNewAccountRowMismatch));
        return;
    }
    if (!CheckAccountName(boxes[kAccount]->GetCurrentText())) {
        Focus(kAccount);
        CopyRecordText(m_message, GetTableText(kNewAccountTextTable, kRowBadName));
        return;
    }
    // The box holds the beginning of the mail address. The configured domain is appended as it
    // stands, with no separator added.
    const std::string mail = std::string(boxes[kMailName]->GetCurrentText()) + g_config.m_mailDomain;
    CGameSession& session = GameSession();
    session.PostSessionNotice(0, 0, nullptr);
    // The second option is passed as it is and the first one inverted: with both at their initial
    // 1, the request carries 1 and 0.
    session.SendNewAccount(boxes[kAccount]->GetCurrentText(), boxes[kPassword]->GetCurrentText(),
                           mail.c_str(), boxes[kFifth]->GetCurrentText(), m_options[1], "",
                           m_options[0] ? 0 : 1);
    // The boxes are switched off too, because Update reads the account name from its box again
    // once the answer arrives, and it must still be the name that was sent.
    EnableAll(false);
    // Marks the coming answer as belonging to a creation, not a name check.
    m_checking = 0;
    m_requestStart = StartTime();
    CopyRecordText(m_message, GetTableText(kNewAccountTextTable, kNewAccountRowSending));
}

// Sets the same flag as a finished creation but with the stored name emptied, so whoever takes the
// completion finds no account name.
void CNewAccountWindow::Cancel() {
    m_completed = 1;
    g_config.m_accountName.clear();
    Hide();
}

void CNewAccountWindow::Renew() {
    for (int i = 0; i < kBoxCount; ++i)
        if (CEditBox* box = GetBox(Box(i))) box->SetText("");
    Focus(kAccount);
    m_options[0] = m_options[1] = 1;
}

// The request for the address goes out before the question is shown. The address is read when the
// player answers, so the reply has until then to arrive. Without a window manager there is no
// question.
void CNewAccountWindow::OpenSignupPage() {
    GameSession().RequestSignupPage();
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(GetTableText(kNewAccountTextTable, kRowAskPage), true, true, false, 0);
    // ProcessMessages knows the answer by this kind number, and both buttons report to this
    // window's port.
    box->SetKindId(kPageBoxKind);
    box->SetOkNotify(true, GetPort(), 0);
    box->SetCancelNotify(true, GetPort(), 0);
    const FrameSize frame = GetFrameSize();
    // Centred across the frame, with the top 100 pixels above its middle: in a 1024 by 768 frame a
    // box 300 wide goes to (362, 284).
    box->SetPosition(frame.width / 2 - box->BackgroundWidth() / 2, frame.height / 2 - 100);
    m_pageQuestion.Keep(RaiseMessageBox(this, box));
}

bool CNewAccountWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MESSAGE_BOX_ANSWER || msg->m_senderId != kPageBoxKind) continue;
        // Answered, the question goes (it does not close itself).
        m_pageQuestion.CloseAnswered();
        // Zero is the refusal; the question has been closed by then, and nothing more happens.
        if (msg->m_extra == 0) continue;
        // Only a web address the server gave is opened.
        const char* page = GameSession().m_newAccountPage;
        if (!plat::IsWebAddress(page)) continue;
        plat::OpenUrl(page);
        // With the page handed over to the system, the scene is hidden and the program asked to
        // end. The loop still empties the rest of the port.
        if (g_pMainMgr)
            if (CBaseObject* scene = g_pMainMgr->FindChildByKind(1)) scene->Hide();
        g_quit = true;
    }
    return true;
}

// Clearing on reading makes one completion count once, however often the owner polls.
bool CNewAccountWindow::TakeCompletion() {
    const bool completed = m_completed != 0;
    m_completed = 0;
    return completed;
}

// Zero in m_requestStart is what ends the wait. The status line and m_checking are left to the
// callers, which treat them differently for each outcome.
void CNewAccountWindow::EndWait() {
    m_requestStart = 0;
    EnableAll(true);
}

bool CNewAccountWindow::Update() {
    // A child window: nobody else reads its port.
    ProcessMessages();
    if (IsWaiting()) {
        const CGameSession& session = GameSession();
        // Read once, so that the branches below agree. An answer that is already there wins over
        // both a lost connection and the time limit.
        const bool answered = session.IsNoticePending() != 0;
        // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
        // 0x100 it gives 512.
        if (!answered && (!IsServerConnected() || plat::timeGetTime() - m_requestStart > kNewAccountWaitMs)) {
            // A lost connection ends the wait as the time running out does.
            ShowOkBox(this, GetTableText(kNewAccountTextTable, kNewAccountRowTimedOut));
            m_message[0] = '\0';
            EndWait();
        } else if (answered && session.m_noticeValue != 0) {
            // The wait ends before the outcome is handled, so the answer is handled once although
            // the notice itself is not cleared here.
            EndWait();
            if (m_checking) {
                m_checking = 0;
                ShowOkBox(this, GetTableText(kNewAccountTextTable, kRowFree));
                m_message[0] = '\0';
            } else {
                // The name is stored before m_completed is set, so it is ready when the owner
                // takes the completion.
                g_config.m_accountName = GetBox(kAccount) ? GetBox(kAccount)->GetCurrentText() : "";
                ShowOkBox(nullptr, GetTableText(kNewAccountTextTable, kRowMade));  // outlives the window
                m_completed = 1;
                Hide();
                return true;
            }
        } else if (answered) {
            EndWait();
            // A refused check means the name is taken: the status line says so and the focus
            // returns to the account box for another try.
            if (m_checking) {
                m_checking = 0;
                CopyRecordText(m_message, GetTableText(kNewAccountTextTable, kRowTaken));
                Focus(kAccount);
            } else {
                const char* text = session.m_noticeText;
                // A text of exactly 60 characters still goes on the status line; from 61 on it
                // gets a message box and the line refers to that.
                if (std::strlen(text) > NEW_ACCOUNT_STATUS_FIT) {
                    CopyRecordText(m_message, GetTableText(kNewAccountTextTable, kNewAccountRowSeeBox));
                    ShowOkBox(this, text);
                } else {
                    CopyRecordText(m_message, text);
                }
                // The result code picks the box to correct. Code 42 empties all boxes and starts
                // again from the account, leaving the options as they are, unlike Renew. Codes not
                // listed leave the focus alone.
                switch (session.m_loginResult) {
                    case 3:
                    case 4:
                        Focus(kAccount);
                        break;
                    case 5:
                    case 7:
                        Focus(kPassword);
                        break;
                    case 38:
                    case 40:
                    case 41:
                        Focus(kMailName);
                        break;
                    case 39:
                        Focus(kFifth);
                        break;
                    case 42:
                        for (int i = 0; i < kBoxCount; ++i)
                            if (CEditBox* box = GetBox(Box(i))) box->SetText("");
                        Focus(kAccount);
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return CBaseWindow::Update();
}

bool CNewAccountWindow::Draw() {
    // The weak reference tells whether the window survived the base class's Draw; its members are
    // not touched after that if it did not.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !g_pDirectDraw || !g_pTextRenderer) return true;
    CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
    g_pTextRenderer->DrawString(surface, m_x + 20, m_y + 13,
                                GetTableText(kNewAccountTextTable, kNewAccountRowTitle), 0, 0xFFFFFF, 1,
                                true);
    g_pTextRenderer->DrawString(surface, m_x + 12, m_y + 243, m_message, 1, 0xFFFFFF, 1, true);
    return true;
}

// Clicks with button 0 on the five buttons are handled here and return false. Other events go on
// to the control itself. CheckAccount and SubmitNewAccount test for a running wait themselves,
// Cancel and Renew do not.
bool CNewAccountWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (button == 0 && IsClickOn(control, x, y)) {
        if (control == GetButton(kCheck)) {
            CheckAccount();
            return false;
        }
        if (control == GetButton(kConfirm)) {
            SubmitNewAccount();
            return false;
        }
        if (control == GetButton(kCancel)) {
            Cancel();
            return false;
        }
        if (control == GetButton(kRenew)) {
            Renew();
            return false;
        }
        if (control == GetButton(kWebPage)) {
            OpenSignupPage();
            return false;
        }
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CNewAccountWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // During a wait these three keys have no special meaning here and pass to the base class, so
    // Enter cannot send twice and Escape cannot cancel.
    if (IsActive() && !IsWaiting()) {
        if (key == plat::VK_TAB) {
            int next = kAccount;
            // Finds the focused box and takes the one after it: from kMailName (3) it goes to
            // kFifth (4). The fifth box is not searched, so from there, or with no box focused,
            // next stays at kAccount and the round begins again.
            for (int i = 0; i <= kMailName; ++i)
                if (GetBox(Box(i)) && GetBox(Box(i))->IsFocused()) next = i + 1;
            Focus(Box(next));
            return false;
        }
        if (key == plat::VK_ESCAPE) {
            // The action is called directly after the button's Press, so the key works even if the
            // button is gone. Enter below does the same.
            if (CButton* cancel = GetButton(kCancel)) cancel->Press();
            Cancel();
            return false;
        }
        if (key == plat::VK_RETURN) {
            if (CButton* confirm = GetButton(kConfirm)) confirm->Press();
            SubmitNewAccount();
            return false;
        }
    }
    return CBaseWindow::OnKeyDown(key, control);
}
