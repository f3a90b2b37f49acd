/*
 * Lays out a column of buttons and turns clicks into a choice number, held in m_choice until it is
 * read or set through the choice interface. Some buttons store their choice at once, while buttons
 * 1, 2 and 3 open a confirmation box whose answer comes back through the window's message port.
 * ProcessMessages stores a confirmed code as the choice and closes the box and the menu. The weak
 * reference m_confirm ties these steps together: clicks, drawing and updating all look at it to
 * learn whether a question is open.
 */
#include "windows/play/system_window.h"

#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"

namespace {

constexpr int kSystemTextTable = 14;
// The confirmation texts of buttons 1, 2 and 3 (their codes are the button numbers).
constexpr int kConfirmRows[4] = {0, 683, 741, 684};
constexpr uint16_t kCancelSound = 76, kConfirmSound = 116;

void PlayEffect(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 1);
}

// Looks the box up by name in the window manager, so a box that m_confirm no longer refers to
// still counts as an open question.
CMessageBox* FindConfirmBox() {
    return g_pWindowMgr ? dynamic_cast<CMessageBox*>(g_pWindowMgr->FindWindowByName(SYSTEM_CONFIRM_BOX_NAME))
                        : nullptr;
}

}  // namespace

CSystemWindow::CSystemWindow() {
    CSystemWindow::Create();
}

CSystemWindow::~CSystemWindow() {
    CSystemWindow::Release();
}

bool CSystemWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, SYSTEM_WINDOW_NAME, SYSTEM_WINDOW_PICTURE);
    for (int i = 0; i < SYSTEM_BUTTON_COUNT; ++i) {
        CButton* button = MakeChildButton("SYSTEM_WIN_FUNCTION_BTN", this, image, uint8_t(i + 1));
        button->SetKindId(uint32_t(i));
        // The buttons' pictures carry their words; the tooltip is on, empty.
        button->SetToolTip(true, "", WINDOW_TOOLTIP_PARAM);
        m_buttons[i].Assign(button);
    }
    ShowControl(GetButton(SYSTEM_HIDDEN_BUTTON), false);
    SetPosition(0, 0);
    m_gameOver = 0;
    ShowControl(GetButton(SYSTEM_GAME_OVER_BUTTON), false);
    SetPosition(0, 0);
    m_choice = -1;
    return true;
}

bool CSystemWindow::Release() {
    // Hiding comes first and the question is closed before the base release, while the window can
    // still reach its box.
    Hide();
    CloseConfirmBox();
    return CBaseWindow::Release();
}

CButton* CSystemWindow::GetButton(int index) const {
    return index >= 0 && index < SYSTEM_BUTTON_COUNT ? m_buttons[index].GetAs<CButton>() : nullptr;
}

CMessageBox* CSystemWindow::GetConfirmBox() const {
    return m_confirm.GetAs<CMessageBox>();
}

void CSystemWindow::SetGameOverMode(bool on) {
    m_gameOver = on ? 1 : 0;
    ShowControl(GetButton(SYSTEM_GAME_OVER_BUTTON), on);
    // The column has one button more in this mode, so it is laid out again at the same place.
    SetPosition(m_x, m_y);
}

bool CSystemWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    const int n = m_gameOver ? 6 : 5, margin = m_gameOver ? 6 : 8;
    // Buttons 6, 1, 2, 5, 3 from the top; the game-over button last.
    static constexpr int kOrder[6] = {6, 1, 2, 5, 3, SYSTEM_GAME_OVER_BUTTON};
    CButton* first = GetButton(1);
    const int32_t buttonWidth = first ? first->GetWidth() : 0, buttonHeight = first ? first->GetHeight() : 0;
    // The first and last buttons keep the margin and the rest are spread evenly. With a picture
    // 200 high, buttons 24 high and five of them, the spacing is (200 - 16 - 24) / 4 = 40, giving
    // tops at 8, 48, 88, 128 and 168. A remainder of the division is left over below the last
    // button.
    const int32_t spacing = (ImageHeight() - 2 * margin - buttonHeight) / (n - 1);
    const int32_t bx = m_x + (ImageWidth() - buttonWidth) / 2;
    int32_t by = m_y + margin;
    for (int i = 0; i < n; ++i, by += spacing)
        if (CButton* button = GetButton(kOrder[i])) button->SetPosition(bx, by);
    return true;
}

void CSystemWindow::OpenConfirmBox(int textRow, uint32_t code, bool overMenu) {
    auto* box = new CMessageBox(GetTableText(kSystemTextTable, textRow), true, true, false, 0);
    box->SetName(SYSTEM_CONFIRM_BOX_NAME);
    box->SetKindId(0);
    // Both answers carry the same code to this window's port; ProcessMessages tells them apart by
    // the message's m_extra, which is 0 for a cancel.
    box->SetOkNotify(true, GetPort(), code);
    box->SetCancelNotify(true, GetPort(), code);
    const CDisplaySettings& screen = GetDisplaySettings();
    box->SetPosition(screen.screenWidth / 2 - box->BackgroundWidth() / 2,
                     screen.screenHeight / 2 - box->BackgroundHeight() / 2 - 150);
    // A question the menu stays up behind is the menu's; the others outlive it.
    m_confirm.Assign(RaiseMessageBox(overMenu ? this : nullptr, box));
}

void CSystemWindow::CloseConfirmBox() {
    CMessageBox* box = GetConfirmBox();
    // The reference is cleared first, so the box no longer counts as open while it is being
    // closed. A box the manager holds is closed through it; otherwise it is deleted here.
    m_confirm.Assign(nullptr);
    if (!box) return;
    box->Hide();
    if (g_pWindowMgr && g_pWindowMgr->HasWindow(box))
        g_pWindowMgr->CloseWindow(box);
    else
        delete box;
}

bool CSystemWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    int index = -1;
    for (int i = 0; i < SYSTEM_BUTTON_COUNT; ++i)
        if (control && control == GetButton(i)) index = i;
    if (index < 0 || !IsClickOn(control, x, y)) return CBaseWindow::OnControlEvent(button, x, y, control);
    // One question at a time.
    if (GetConfirmBox() || FindConfirmBox()) return true;
    switch (index) {
        case SYSTEM_GAME_OVER_BUTTON:
            m_choice = 0;
            break;
        case 1:
        case 3:
            // These two keep the menu up behind their question.
            OpenConfirmBox(kConfirmRows[index], uint32_t(index), true);
            return false;
        case 2:
            OpenConfirmBox(kConfirmRows[index], uint32_t(index), false);
            break;
        case SYSTEM_HIDDEN_BUTTON:
            m_choice = 4;
            break;
        case SYSTEM_SHOP_BUTTON:
            GameSession().SendPremiumShopOpen();
            break;
        default:
            break;
    }
    // Reached by the buttons that break out of the switch: the menu closes at once. For button 2
    // the question stays open and its answer still arrives at the port.
    SetActive(false, false);
    Hide();
    return false;
}

bool CSystemWindow::ProcessMessages() {
    CMsgPort* port = GetPort();
    bool any = false;
    // Popped messages belong to this loop, which deletes each one. An answer without a number
    // counts as code 0 and is therefore treated as a cancel.
    while (CMsg* msg = port ? port->Pop() : nullptr) {
        any = true;
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            const uint32_t code = word ? word->m_value : 0;
            if (msg->m_extra == 0 || code < 1 || code > 3) {
                PlayEffect(kCancelSound);
            } else {
                m_choice = int32_t(code);
                PlayEffect(kConfirmSound);
            }
            CloseConfirmBox();
            if (word) word->m_value = 0;
        }
        delete msg;
    }
    // An answer of either kind closes the menu too, not just the question.
    if (any) {
        SetActive(false, false);
        Hide();
    }
    return true;
}

bool CSystemWindow::Update() {
    if (CMessageBox* box = GetConfirmBox(); box && !box->IsDrawOn()) {
        // Closed some other way: taken as a cancel.
        PlayEffect(kCancelSound);
        CloseConfirmBox();
        Hide();
    }
    return CBaseWindow::Update();
}

bool CSystemWindow::Draw() {
    // While its question is open the menu isn't drawn, even where it has not been hidden.
    if (GetConfirmBox()) return true;
    return CBaseWindow::Draw();
}
