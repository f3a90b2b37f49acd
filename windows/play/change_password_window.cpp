/*
 * Changes an account's password: four edit boxes are read, one request is sent, and the frame
 * update polls the session until an answer, a lost connection or a timeout ends the wait.
 * m_requestStart is both the start time and the waiting flag, so 0 means idle. Submit starts a
 * wait and switches both buttons off; EndWait undoes that on each of the three outcomes. The
 * confirm button and Enter both lead to Submit.
 */
#include "windows/play/change_password_window.h"

#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"

namespace {

constexpr int kChangePasswordTextTable = 14;
constexpr int kChangePasswordRowTitle = 336, kRowRefused = 337, kRowChanged = 338,
              kChangePasswordRowTimedOut = 339, kChangePasswordRowMismatch = 340,
              kChangePasswordRowSending = 341;
// Offsets from the window's top, indexed by Box like the limits below, so a change to the enum's
// order has to be made in both tables.
constexpr int32_t kBoxY[CChangePasswordWindow::kBoxCount] = {40, 59, 82, 101};
constexpr uint32_t kChangePasswordBoxLimit[CChangePasswordWindow::kBoxCount] = {16, 8, 8, 8};
constexpr uint32_t kChangePasswordWaitMs = 60000;

}  // namespace

CChangePasswordWindow::CChangePasswordWindow() {
    CChangePasswordWindow::Create();
}

CChangePasswordWindow::~CChangePasswordWindow() = default;

bool CChangePasswordWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image =
        CreateWithLayoutPicture(this, CHANGE_PASSWORD_WINDOW_NAME, CHANGE_PASSWORD_WINDOW_IMAGE);
    m_confirm.Assign(MakeChildButton("CHANGEPASS_WIN_CONFIRM", this, image, 1));
    m_cancel.Assign(MakeChildButton("CHANGEPASS_WIN_CANCEL", this, image, 2));
    // The loop index doubles as the Box value: it picks the limit, 16 for the account and 8 for
    // the three passwords, and turns the last flag off for the account alone.
    for (int i = 0; i < kBoxCount; ++i)
        m_boxes[i].Assign(
            MakeLoginEditBox(this, "CHANGEPASS_WIN_EDIT", kChangePasswordBoxLimit[i], i != kAccount));
    m_requestStart = 0;
    m_message[0] = '\0';
    CentreWindow(this);
    return true;
}

// Controls are placed in screen coordinates, so they have to move along with the window. With the
// window at (100, 100) the repeat box goes to (260, 201) and its input rectangle ends at (369,
// 213).
bool CChangePasswordWindow::SetPosition(int32_t x, int32_t y) {
    if (CButton* confirm = GetConfirmButton()) confirm->SetPosition(x + 8, y + 142);
    if (CButton* cancel = GetCancelButton()) cancel->SetPosition(x + 180, y + 142);
    for (int i = 0; i < kBoxCount; ++i)
        if (CEditBox* box = GetBox(Box(i))) {
            box->SetPosition(x + 160, y + kBoxY[i]);
            box->SetInputRect(true, x + 160, y + kBoxY[i], x + 160 + 109, y + kBoxY[i] + 12);
        }
    return CBaseWindow::SetPosition(x, y);
}

// Drops what an earlier use left behind. Escape hides the window without ending a wait, so the
// start time is cleared here too; otherwise Submit would return at once.
void CChangePasswordWindow::ResetAndShow() {
    SetButtonsTakeInput({GetConfirmButton(), GetCancelButton()}, true);
    for (int i = 0; i < kBoxCount; ++i)
        if (CEditBox* box = GetBox(Box(i))) box->SetText("");
    m_requestStart = 0;
    m_message[0] = '\0';
    Show();
    SetActive(true, false);
    if (CEditBox* first = GetBox(kAccount)) first->SetActive(true, false);
}

void CChangePasswordWindow::Submit() {
    if (IsWaiting()) return;
    CEditBox* boxes[kBoxCount] = {GetBox(kAccount), GetBox(kPassword), GetBox(kNewPassword), GetBox(kRepeat)};
    for (CEditBox* box : boxes)
        if (!box) return;
    // A byte comparison, so upper and lower case differ. On a mismatch nothing is sent and the
    // typed texts stay in the boxes.
    if (std::strcmp(boxes[kNewPassword]->GetCurrentText(), boxes[kRepeat]->GetCurrentText()) != 0) {
        ShowOkBox(this, GetTableText(kChangePasswordTextTable, kChangePasswordRowMismatch));
        return;
    }
    CGameSession& session = GameSession();
    // Update takes a pending notice as the answer, so this blank one has to go in before the
    // request is sent, not after it.
    session.PostSessionNotice(0, 0, nullptr);
    session.SendChangePassword(boxes[kAccount]->GetCurrentText(), boxes[kPassword]->GetCurrentText(),
                               boxes[kNewPassword]->GetCurrentText());
    SetButtonsTakeInput({GetConfirmButton(), GetCancelButton()}, false);
    CopyRecordText(m_message, GetTableText(kChangePasswordTextTable, kChangePasswordRowSending));
    // A nonzero value here is what starts the wait, as IsWaiting tests for 0.
    m_requestStart = StartTime();
}

// Leaves the status line alone, so a refusal text set just before the call stays readable.
void CChangePasswordWindow::EndWait() {
    m_requestStart = 0;
    SetButtonsTakeInput({GetConfirmButton(), GetCancelButton()}, true);
}

bool CChangePasswordWindow::Update() {
    if (IsWaiting()) {
        const CGameSession& session = GameSession();
        // An answer wins over a lost connection or an expired wait seen in the same frame. Its
        // value decides: nonzero means changed, 0 refused.
        const bool answered = session.IsNoticePending() != 0;
        if (!answered &&
            (!IsServerConnected() || plat::timeGetTime() - m_requestStart > kChangePasswordWaitMs)) {
            // A lost connection ends the wait as the time running out does.
            ShowOkBox(this, GetTableText(kChangePasswordTextTable, kChangePasswordRowTimedOut));
            EndWait();
        } else if (answered && session.m_noticeValue != 0) {
            ShowOkBox(nullptr, GetTableText(kChangePasswordTextTable, kRowChanged));  // outlives the window
            // Opened again, the window must not take this answer for its own.
            EndWait();
            Hide();
            return true;
        } else if (answered) {
            // A refusal leaves the window open with its texts, so the player can correct them and
            // submit again.
            CopyRecordText(m_message, GetTableText(kChangePasswordTextTable, kRowRefused));
            EndWait();
        }
    }
    return CBaseWindow::Update();
}

bool CChangePasswordWindow::Draw() {
    // The base call may end this window's life, so the reference is tested before a member is read
    // again.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !g_pDirectDraw || !g_pTextRenderer) return true;
    CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
    g_pTextRenderer->DrawString(surface, m_x + 18, m_y + 13,
                                GetTableText(kChangePasswordTextTable, kChangePasswordRowTitle), 0, 0xFFFFFF,
                                1, true);
    g_pTextRenderer->DrawString(surface, m_x + 12, m_y + 125, m_message, 1, 0xFFFFFF, 1, true);
    return true;
}

bool CChangePasswordWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (button == 0 && IsClickOn(control, x, y)) {
        if (control == GetConfirmButton()) {
            Submit();
            return false;
        }
        if (control == GetCancelButton()) {
            Hide();
            return false;
        }
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CChangePasswordWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (IsActive()) {
        if (key == plat::VK_TAB) {
            int next = kAccount;
            // The last box is left out of the search on purpose: with kNewPassword (2) focused
            // next becomes 3, while with kRepeat or no box focused it stays at kAccount, which
            // closes the circle.
            for (int i = 0; i < kRepeat; ++i)
                if (GetBox(Box(i)) && GetBox(Box(i))->IsFocused()) next = i + 1;
            if (CEditBox* box = GetBox(Box(next))) box->SetActive(true, false);
            return false;
        }
        if (key == plat::VK_ESCAPE) {
            if (CButton* cancel = GetCancelButton()) cancel->Press();
            Hide();
            return false;
        }
        if (key == plat::VK_RETURN) {
            CButton* confirm = GetConfirmButton();
            // Submit switches the button's input off during a wait, so Enter is swallowed then
            // without a second request.
            if (confirm && confirm->IsInputOn()) {
                confirm->Press();
                Submit();
            }
            return false;
        }
    }
    return CBaseWindow::OnKeyDown(key, control);
}
