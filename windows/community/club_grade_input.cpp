/*
 * Asks for a positive number of up to three digits in a small pop-up window. Show and Hide switch
 * the edit box together with the window, so that it has the keyboard just while the window is
 * open. The OK button and Enter both lead to Confirm, the cancel button and Escape to Cancel. The
 * outcome stays in two members: m_value holds the number read last, and m_result is 1 after a
 * confirmed entry and 0 after a cancelled one.
 */
#include "windows/community/club_grade_input.h"

#include <cstdlib>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/community/community_images.h"

namespace {

constexpr char kClubGradeInputImage[] = "Club_Grade_Input_Win";
constexpr int kClubGradeInputTexts = 14, kTitleRow = 448;
constexpr int32_t kClubGradeInputWidth = 274, kClubGradeInputHeight = 80;
constexpr WindowRect kField{5, 34, 269, 51};
constexpr int32_t kClubGradeInputTextX = 5, kClubGradeInputTextY = 37, kBackdropX = 4, kBackdropY = 34;
constexpr int32_t kOkX = 176, kClubGradeInputCancelX = 221, kButtonY = 56, kTitleCentre = 128, kTitleY = 8;
constexpr uint8_t kOkFrame = 8, kCancelFrame = 9;
// Keeps the entry at 999 or below, so the conversion to int32_t in Confirm cannot overflow.
constexpr uint32_t kMaxDigits = 3;

}  // namespace

CClubGradeInputWin::CClubGradeInputWin() {
    CClubGradeInputWin::Create();
}

CClubGradeInputWin::~CClubGradeInputWin() {
    CClubGradeInputWin::Release();
}

bool CClubGradeInputWin::Create() {
    CBaseWindow::Create();
    // Marks that nothing has been read yet; Confirm itself stores 0 or more for digits.
    m_value = -1;
    m_result = 0;
    MakeCommunityWindowPicture(this, CLUB_GRADE_INPUT_WINDOW_NAME, kClubGradeInputImage, 0);
    SetKindId(0);
    m_draggable = 1;
    m_backdrop = MakeCommunityImage(kClubGradeInputImage, 1, 2);
    if (auto* box = static_cast<CEditBox*>(MakeWindowControl("", CONTROL_EDIT_BOX))) {
        box->SetNumeric(true);
        box->SetMaxLength(kMaxDigits);
        box->SetTextColor(kWhite);
        box->m_forwardToParent = 1;
        AddChild(box);
        box->SetActive(false, true);
        // Hidden by hand, because the base Hide called below does not go through this class's own
        // Hide, which would do it.
        box->Hide();
        m_edit.Assign(box);
    }
    const uint32_t icons = FindAniByName("CommonIcons");
    m_ok.Assign(MakeChildButton("CLUB_GRADE_INPUT_WIN_OK_BTN", this, icons, kOkFrame));
    m_cancel.Assign(MakeChildButton("CLUB_GRADE_INPUT_WIN_CANCEL_BTN", this, icons, kCancelFrame));
    CBaseWindow::Hide();
    CClubGradeInputWin::SetPosition(0, 0);
    return true;
}

bool CClubGradeInputWin::Release() {
    m_backdrop.reset();
    return CBaseWindow::Release();
}

CEditBox* CClubGradeInputWin::GetEditBox() const {
    return m_edit.GetAs<CEditBox>();
}

bool CClubGradeInputWin::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + kClubGradeInputWidth - 1, m_y + kClubGradeInputHeight - 1};
    return true;
}

bool CClubGradeInputWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CEditBox* box = GetEditBox()) {
        box->SetPosition(x + kClubGradeInputTextX, y + kClubGradeInputTextY);
        box->SetInputRect(true, x + kField.left, y + kField.top, x + kField.right, y + kField.bottom);
    }
    if (CButton* ok = GetOkButton()) ok->SetPosition(x + kOkX, y + kButtonY);
    if (CButton* cancel = GetCancelButton()) cancel->SetPosition(x + kClubGradeInputCancelX, y + kButtonY);
    return true;
}

bool CClubGradeInputWin::Show() {
    // A window already open is left alone, so a second call does not activate the box again.
    if (IsDrawOn()) return true;
    CBaseWindow::Show();
    if (CEditBox* box = GetEditBox()) {
        box->Show();
        box->SetActive(true, false);
    }
    return true;
}

bool CClubGradeInputWin::Hide() {
    if (!IsDrawOn()) return true;
    CBaseWindow::Hide();
    if (CEditBox* box = GetEditBox()) {
        // Undoes what Show did, in reverse: the box is deactivated first and then hidden.
        box->SetActive(false, true);
        box->Hide();
    }
    return true;
}

void CClubGradeInputWin::Confirm() {
    CEditBox* box = GetEditBox();
    const char* text = box ? box->GetCurrentText() : nullptr;
    // An empty box gives 0, as does a missing one, and "007" gives 7.
    m_value = text ? int32_t(std::strtol(text, nullptr, 10)) : 0;
    // A zero is refused by leaving the window open. The refused number is already in m_value by
    // then, so m_result is what tells a confirmed entry.
    if (m_value < 1) return;
    m_result = 1;
    Hide();
}

void CClubGradeInputWin::Cancel() {
    Hide();
    // The number in m_value is not cleared; only the result says that it does not count.
    m_result = 0;
}

bool CClubGradeInputWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // The control is not null at this point, so a missing edit box cannot match by accident.
    if (control == GetEditBox()) {
        if (button == 0) {
            control->Show();
            control->SetActive(true, false);
        }
        return false;
    }
    return DispatchDialogClick(
        button, x, y, control,
        {{GetOkButton(), [this] { Confirm(); }}, {GetCancelButton(), [this] { Cancel(); }}});
}

bool CClubGradeInputWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Keys count only while the window is shown; otherwise, and for other keys, the base class
    // decides.
    if (IsDrawOn() && key == plat::VK_RETURN) {
        Confirm();
        return false;
    }
    if (IsDrawOn() && key == plat::VK_ESCAPE) {
        Cancel();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

bool CClubGradeInputWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CEditBox* box = GetEditBox();
    const bool boxShown = box && box->IsDrawOn();
    // Keeps the box out of the base drawing, so that it can be drawn last, over the backdrop. Its
    // former state is put back afterwards, or it would stay undrawn in later frames.
    if (box) box->SetDrawOn(false);
    CBaseWindow::Draw();
    // Comes before the box is touched again, because a destroyed window may have taken its child
    // with it.
    if (!self) return true;
    if (box) box->SetDrawOn(boxShown);
    const char* title = GetTableText(kClubGradeInputTexts, kTitleRow);
    // Centres the title by taking off half its width, at 3 pixels a character: 10 characters start
    // at 128 - 30 = 98 from the window's left edge.
    DrawCommunityText(m_x + kTitleCentre - 3 * int32_t(std::strlen(title)), m_y + kTitleY, title, kWhite);
    // The backdrop shows only while the box has the focus, and it goes down before the text does.
    if (box && box->IsFocused()) DrawCommunityImage(m_backdrop.get(), m_x + kBackdropX, m_y + kBackdropY);
    if (box && boxShown) box->Draw();
    return true;
}
