/*
 * Runs two small pop-ups that serve the club window: one takes a nickname, the other an auto-rank
 * setting. Each constructor builds its window through Create, which leaves it hidden at a fixed
 * start position and keeps its buttons and edit box by weak reference. Clicks arrive in
 * OnControlEvent, where OK looks up the club window, hands it the value and closes the dialog. The
 * dialogs send nothing themselves. SetPosition must follow the making of the children, because it
 * is what places them.
 */
#include "windows/community/club_dialogs.h"

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/window_mgr.h"
#include "windows/community/club_base_window.h"
#include "windows/community/community_images.h"

namespace {

constexpr char kNickImage[] = "ClubInter_POPUP";
constexpr char kAutoRankImage[] = "Club_AutoRank";
constexpr int32_t kClubDialogsStartX = 100, kClubDialogsStartY = 100;
// The nickname editor: its frame, field and buttons.
constexpr int32_t kNickWidth = 280, kNickHeight = 80;
// Offsets from the window's corner. With the window at (100, 100) the input area runs from (104,
// 133) to (370, 151).
constexpr WindowRect kNickField{4, 33, 270, 51};
constexpr int32_t kNickOkX = 150, kNickCancelX = 214, kNickButtonY = 56;
// The auto-rank window: its frame, the two options, the check box, buttons.
constexpr int32_t kRankWidth = 180, kRankHeight = 130;
// Only the drawing uses these. The click areas in OnControlEvent carry their own numbers, so an
// option or the check box that moves here must move there too.
constexpr int32_t kOptionX = 14, kOptionY[2] = {49, 73}, kCheckX = 15, kClubDialogsCheckY = 109, kMarkX = 21,
                  kMarkY = 106;
constexpr int32_t kRankOkX = 110, kRankOkY = 104, kRankCloseX = 160, kRankCloseY = 4;
constexpr uint8_t kClubDialogsOkMotion = 0, kClubDialogsCancelMotion = 1, kClubDialogsCloseMotion = 1;

// Inside the bounds, the bounds left out.
bool Within(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Strict on all four sides: between 14 and 30 the values 15 to 29 count, and 14 and 30 do not.
    return x > left && x < right && y > top && y < bottom;
}

}  // namespace

// ---- CClubEditNickWindow ----

CClubEditNickWindow::CClubEditNickWindow() {
    // A virtual call in a constructor stops at this class whatever the full type of the object,
    // and the qualified name makes that plain.
    CClubEditNickWindow::Create();
}

CClubEditNickWindow::~CClubEditNickWindow() {
    CClubEditNickWindow::Release();
}

bool CClubEditNickWindow::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, CLUB_EDIT_NICK_WINDOW_NAME, kNickImage, 4);
    SetKindId(0);
    m_draggable = 1;
    const uint32_t buttons = FindAniByName("ClubInter_BUTTONS");
    m_ok.Assign(MakeChildButton("CLUBEDITNICK_OK_BTN", this, buttons, kClubDialogsOkMotion));
    m_cancel.Assign(MakeChildButton("CLUBEDITNICK_CANCEL_BTN", this, buttons, kClubDialogsCancelMotion));
    // If the box cannot be made, m_edit stays empty, and each user of GetEditBox skips its part.
    if (auto* box = static_cast<CEditBox*>(MakeWindowControl("CLUB_NICK_EDITBOX", CONTROL_EDIT_BOX))) {
        box->SetMaxLength(uint32_t(CLUB_NICK_LIMIT));
        box->SetTextColor(0xFFFFFF);
        AddChild(box);
        // The box starts inactive; Show is what activates it.
        box->SetActive(false, true);
        m_edit.Assign(box);
    }
    CBaseWindow::Hide();
    // Comes last because it moves the buttons and the box along with the frame, and they exist
    // only from here on.
    CClubEditNickWindow::SetPosition(kClubDialogsStartX, kClubDialogsStartY);
    return true;
}

bool CClubEditNickWindow::Release() {
    return CBaseWindow::Release();
}

bool CClubEditNickWindow::Show() {
    CBaseWindow::Show();
    // Needed at each showing, since Close deactivates the box.
    if (CEditBox* box = GetEditBox()) box->SetActive(true, false);
    return true;
}

bool CClubEditNickWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Right and bottom belong to the frame, hence the minus one: at x = 100 a width of 280 ends at
    // 379.
    m_rect = WindowRect{m_x, m_y, m_x + kNickWidth - 1, m_y + kNickHeight - 1};
    return true;
}

bool CClubEditNickWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* ok = GetOkButton()) ok->SetPosition(x + kNickOkX, y + kNickButtonY);
    if (CButton* cancel = GetCancelButton()) cancel->SetPosition(x + kNickCancelX, y + kNickButtonY);
    if (CEditBox* box = GetEditBox()) {
        // The text starts a little inside the input area: for a window at (100, 100) it stands at
        // (108, 135), the area's corner at (104, 133).
        box->SetPosition(x + kNickField.left + 4, y + kNickField.top + 2);
        box->SetInputRect(true, x + kNickField.left, y + kNickField.top, x + kNickField.right,
                          y + kNickField.bottom);
    }
    return true;
}

void CClubEditNickWindow::Close() {
    if (CEditBox* box = GetEditBox()) box->SetActive(false, true);
    Hide();
    SetActive(false, false);
}

bool CClubEditNickWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    return DispatchDialogClick(button, x, y, control,
                               {{GetOkButton(),
                                 [this] {
                                     CEditBox* box = GetEditBox();
                                     CClubBaseWindow* club = FindClubBaseWindow();
                                     // Without a club window the nickname goes nowhere, but the
                                     // dialog still empties its box and closes.
                                     if (box && club) club->SetNickname(box->GetCurrentText());
                                     // The text must be handed over before this line empties the
                                     // box. Cancel does not come through here, so it leaves the
                                     // typed text in place.
                                     if (box) box->SetText("");
                                     Close();
                                 }},
                                {GetCancelButton(), [this] { Close(); }}});
}

// ---- CClubAutoRankWindow ----

CClubAutoRankWindow::CClubAutoRankWindow() {
    CClubAutoRankWindow::Create();
}

CClubAutoRankWindow::~CClubAutoRankWindow() {
    CClubAutoRankWindow::Release();
}

bool CClubAutoRankWindow::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, CLUB_AUTO_RANK_WINDOW_NAME, kAutoRankImage, 0);
    SetKindId(0);
    m_draggable = 1;
    m_ok.Assign(MakeChildButton("CLUBAUTORANK_OK_BUTTON", this, FindAniByName("ClubInter_BUTTONS"),
                                kClubDialogsOkMotion));
    m_close.Assign(MakeChildButton("CLUBAUTORANK_CLOSE_BUTTON", this, FindAniByName("CommonIcons"),
                                   kClubDialogsCloseMotion));
    m_checkBox = MakeCommunityImage(kAutoRankImage, 1, 2);
    m_checkMark = MakeCommunityImage(kAutoRankImage, 1, 0);
    // The first picture is for an option not chosen, the second for the chosen one; Draw picks
    // between them by m_choice.
    m_options[0] = MakeCommunityImage(kAutoRankImage, 2, 2);
    m_options[1] = MakeCommunityImage(kAutoRankImage, 2, 0);
    m_check = 0;
    m_choice = 0;
    CBaseWindow::Hide();
    CClubAutoRankWindow::SetPosition(kClubDialogsStartX, kClubDialogsStartY);
    return true;
}

bool CClubAutoRankWindow::Release() {
    m_checkBox.reset();
    m_checkMark.reset();
    // The pictures belong to this window alone, and reset on an empty pointer does nothing, so a
    // second Release is harmless to them.
    for (auto& option : m_options) option.reset();
    return CBaseWindow::Release();
}

bool CClubAutoRankWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + kRankWidth - 1, m_y + kRankHeight - 1};
    return true;
}

bool CClubAutoRankWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* ok = GetOkButton()) ok->SetPosition(x + kRankOkX, y + kRankOkY);
    if (CButton* close = GetCloseButton()) close->SetPosition(x + kRankCloseX, y + kRankCloseY);
    return true;
}

bool CClubAutoRankWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The base drawing may end with this window destroyed, so the weak reference is tested before
    // a member is read again.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    // With m_choice at 1, the row at y = 49 gets picture 0 and the row at y = 73 gets picture 1.
    for (int i = 0; i < 2; ++i)
        DrawCommunityImage(m_options[i == m_choice ? 1 : 0].get(), m_x + kOptionX, m_y + kOptionY[i]);
    DrawCommunityImage(m_checkBox.get(), m_x + kCheckX, m_y + kClubDialogsCheckY);
    // Drawn after the box so that the mark lies on top of it.
    if (m_check) DrawCommunityImage(m_checkMark.get(), m_x + kMarkX, m_y + kMarkY);
    return true;
}

// The check and the choice are left as they are, so the window opens next time with the last
// settings, confirmed or not.
void CClubAutoRankWindow::Close() {
    Hide();
    SetActive(false, false);
}

bool CClubAutoRankWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click beside the window is left to the windows below it.
        UpdateRect();
        // HitTest needs the current frame, which is why UpdateRect runs first. True passes the
        // click on; the false below keeps it here.
        if (!HitTest(x, y)) return true;
        const int32_t lx = x - m_x, ly = y - m_y;
        // The three areas do not overlap, so one click changes at most one setting. The first
        // covers y from 50 to 64, the second 74 to 88 and the check box 110 to 125, counted from
        // the window's top.
        if (Within(lx, ly, 14, 49, 30, 65)) m_choice = 0;
        if (Within(lx, ly, 14, 73, 30, 89)) m_choice = 1;
        if (Within(lx, ly, 15, 109, 32, 126)) m_check = m_check ? 0 : 1;
        return false;
    }
    return DispatchDialogClick(button, x, y, control,
                               {{GetOkButton(),
                                 [this] {
                                     // Clicks on the options change only this window; the club
                                     // window learns of them here, when OK is pressed.
                                     if (CClubBaseWindow* club = FindClubBaseWindow())
                                         club->SetAutoRank(m_check != 0, m_choice);
                                     Close();
                                 }},
                                {GetCloseButton(), [this] { Close(); }}});
}
