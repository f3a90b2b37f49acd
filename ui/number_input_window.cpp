/*
 * Builds and runs a small dialog in which a number is typed or stepped with arrows, then taken or
 * cancelled. Key, click and held-arrow handlers all work on the text of one edit box: TakeValue
 * and Step parse it, hold it to the range and write it back through ShowValue. Only Accept and
 * Cancel send the outcome, each after storing the result and hiding the window. Child controls are
 * held by weak references, so each use looks them up again and tests for null. The owner sets
 * range, number and notification after Create, which resets the range and the notification.
 */
#include "ui/number_input_window.h"

#include <algorithm>
#include <memory>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/edit_mgr.h"
#include "ui/screen_fit.h"
#include "ui/window_mgr.h"

namespace {

constexpr const char* kName = "NUMBER_EDIT_CONTROL";
constexpr const char* kOkName = "NUMBER_EDIT_CONTROL_OK_BTN";
constexpr const char* kLeftName = "CHAR_INFO_WND_LEFT_ARROW_BUTTON";
constexpr const char* kRightName = "CHAR_INFO_WND_RIGHT_ARROW_BUTTON";
constexpr const char* kEditName = "NUMBER_EDIT_CONTROL_EDIT";
// The texts of the arrows' tooltips: text table 14.
constexpr int kArrowTipTable = 14, kLeftTipRow = 131, kRightTipRow = 132;

}  // namespace

// Works in whole seconds, with the square taken in 64 bits so that a very long hold cannot
// overflow. At 3 seconds k is 9 / 2 + 1 = 5, giving (8 - 5) * 100 = 300; at 4 seconds k is 9,
// which would give -100, so the floor of 10 applies.
int32_t CNumberInputWindow::RepeatInterval(uint32_t held) {
    const uint64_t seconds = held / 1000;
    const int64_t k = int64_t(std::min<uint64_t>(seconds * seconds / 2 + 1, 10));
    return int32_t(std::max<int64_t>((8 - k) * 100, 10));
}

CNumberInputWindow::CNumberInputWindow() {
    CNumberInputWindow::Create();
}

CNumberInputWindow::~CNumberInputWindow() {
    CNumberInputWindow::Release();
}

bool CNumberInputWindow::Create() {
    CBaseWindow::Create();
    m_draggable = 1;
    m_hideOnClick = 1;
    m_pickable = 1;
    m_fixedOrder = 1;
    const uint32_t image = FindAniByName("Number_Input_Window");
    CreateNamedWithAni(WINDOW_DRAG_TYPE, kName, image, image == 0);
    // The box is the picture's first motion: an image given no motion draws nothing.
    if (m_pAniObject) {
        m_pAniObject->SetMotion(0);
        m_pAniObject->SetDirection(2);
    }
    m_kindId = 0;

    const uint32_t icons = FindAniByName("CommonIcons");
    // One row per button: the weak reference to fill, the picture and motion to load, and the
    // tooltip row, where -1 means no tooltip. OK draws from the window's own picture, the arrows
    // from the shared icons.
    struct Part {
        const char* name;
        CWeakRef* ref;
        uint32_t animation;
        uint8_t motion;
        int tipRow;
    } parts[] = {{kOkName, &m_ok, image, 1, -1},
                 {kLeftName, &m_left, icons, 6, kLeftTipRow},
                 {kRightName, &m_right, icons, 5, kRightTipRow}};
    for (const Part& p : parts) {
        auto* button = static_cast<CButton*>(MakeWindowControl(p.name, CONTROL_BUTTON));
        p.ref->Assign(button);
        // The reference has already been assigned null here, so the getters report the missing
        // button and the other methods pass over it.
        if (!button) continue;
        button->m_forwardToParent = 1;
        AddChild(button);
        if (p.animation) button->LoadImage(p.animation, p.motion);
        if (p.tipRow >= 0)
            button->SetToolTip(true, GetTableText(kArrowTipTable, p.tipRow), WINDOW_TOOLTIP_PARAM);
    }

    // Create can run again on the same object; the earlier inner image is owned here and would
    // leak if it were simply replaced.
    delete m_pInnerImage;
    m_pInnerImage = nullptr;
    if (image) {
        m_pInnerImage = new CAniObject;
        if (m_pInnerImage->SetAnimation(image)) {
            m_pInnerImage->SetMotion(2);
            m_pInnerImage->SetDirection(2);
            m_pInnerImage->SetUnderlay(false);
        } else {
            // An image without its animation is dropped at once, so Draw and SetPosition need to
            // test only the pointer.
            delete m_pInnerImage;
            m_pInnerImage = nullptr;
        }
    }
    m_blinkTime = plat::timeGetTime();
    m_blink = 0;
    m_result = 0;
    m_value = 0;
    m_maximum = 255;
    m_minimum = 0;
    m_repeatStart = 0;
    m_repeatDirection = 0;
    m_lastStep = 0;
    m_notifyOn = 0;
    m_notify.Set(nullptr);
    m_notifyParameter = 0;

    auto* box = static_cast<CEditBox*>(MakeWindowControl(kEditName, CONTROL_EDIT_BOX));
    m_editBox.Assign(box);
    if (box) {
        box->m_forwardToParent = 1;
        box->SetNumeric(true);
        box->SetMaxLength(NUMBER_INPUT_MAX_DIGITS);
        AddChild(box);
        box->Show();
        box->SetActive(true, false);
    }
    // Comes last because it places the inner image and the controls, which must exist by now.
    CNumberInputWindow::SetPosition(0, 0);
    return true;
}

bool CNumberInputWindow::Release() {
    delete m_pInnerImage;
    m_pInnerImage = nullptr;
    return CBaseWindow::Release();
}

CEditBox* CNumberInputWindow::GetEditBox() const {
    return m_editBox.GetAs<CEditBox>();
}

CButton* CNumberInputWindow::GetOkButton() const {
    return m_ok.GetAs<CButton>();
}

CButton* CNumberInputWindow::GetLeftArrow() const {
    return m_left.GetAs<CButton>();
}

CButton* CNumberInputWindow::GetRightArrow() const {
    return m_right.GetAs<CButton>();
}

// Changes neither the text nor the stored value; the new limits take effect at the next TakeValue
// or Step.
void CNumberInputWindow::SetRange(uint32_t maximum, int32_t minimum) {
    m_maximum = maximum;
    m_minimum = minimum;
}

// Writes the text only, without holding it to the range, and GetValue keeps its old answer until
// the text is taken or stepped. The selection belongs to the edit manager's shared editor, so it
// is touched only while this box has the focus.
void CNumberInputWindow::SetNumber(uint32_t value, bool selectAll) {
    CEditBox* box = GetEditBox();
    if (!box) return;
    box->SetText(std::to_string(value).c_str());
    if (selectAll && box->IsFocused() && g_pEditMgr->GetImeEdit())
        g_pEditMgr->GetImeEdit()->SetSelection(0, -1);
}

// The settings outlast an outcome: each later Accept or Cancel uses them again until they are
// replaced or Create clears them.
void CNumberInputWindow::SetNotify(uint8_t on, CMsgPort* port, uint32_t parameter) {
    m_notifyOn = on;
    m_notify.Set(port);
    m_notifyParameter = parameter;
}

bool CNumberInputWindow::Show() {
    if (IsDrawOn()) return true;
    if (CEditBox* box = GetEditBox()) {
        box->Show();
        box->SetActive(true, false);
    }
    return CBaseWindow::Show();
}

// Sends no outcome itself; a caller that wants the port told goes through Accept or Cancel.
bool CNumberInputWindow::Hide() {
    if (!IsDrawOn()) return true;
    if (CEditBox* box = GetEditBox()) {
        box->SetActive(false, false);
        box->Hide();
    }
    return CBaseWindow::Hide();
}

bool CNumberInputWindow::SetActive(bool active, bool keepOrder) {
    if (active && g_pWindowMgr) {
        // Another window's box gives the typing up; the window's own box
        // (a manager child too, made as a control) keeps it, or typed digits
        // would reach no box at all.
        CBaseWindow* focused = g_pWindowMgr->GetFocusedEditBox();
        if (focused && focused != GetEditBox() && g_pWindowMgr->HasWindow(focused))
            focused->SetActive(false, false);
    }
    return CBaseWindow::SetActive(active, keepOrder);
}

bool CNumberInputWindow::SetPosition(int32_t x, int32_t y) {
    // Every offset below is taken from the fitted corner, so the controls stay in place on the
    // picture even when the requested position was moved.
    const ScreenPoint fit = FitOnScreen(x, y, ImageWidth(), ImageHeight());
    x = fit.x;
    y = fit.y;
    CBaseWindow::SetPosition(x, y);
    if (m_pInnerImage) m_pInnerImage->SetScreenPosition(x + 19, y + 10, 0);
    if (CButton* ok = GetOkButton()) ok->SetPosition(x + 127, y + 11);
    if (CButton* left = GetLeftArrow()) left->SetPosition(x + 3, y + 11);
    if (CButton* right = GetRightArrow()) right->SetPosition(x + 110, y + 11);
    if (CEditBox* box = GetEditBox()) {
        box->SetPosition(x + 25, y + 13);
        // The input area is wider than the text: it starts 8 pixels left of and 5 above the box's
        // position, and ends at x + 108, just short of the right arrow at x + 110.
        box->SetInputRect(true, x + 17, y + 8, x + 108, y + 27);
    }
    return true;
}

bool CNumberInputWindow::Draw() {
    if (m_pInnerImage) {
        m_pInnerImage->SetDirection(IsActive() ? 0 : 2);
        m_pInnerImage->Draw();
    }
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond counter wraps past zero.
    if (now - m_blinkTime >= NUMBER_INPUT_BLINK_MS) {
        m_blink = !m_blink;
        m_blinkTime = now;
    }
    return CBaseWindow::Draw();
}

bool CNumberInputWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Read before the edit box's own Enter empties it.
    if (key == plat::VK_RETURN && IsDrawOn() && IsActive()) {
        TakeValue();
        return false;
    }
    // Unlike Enter, Escape does not need the window to be active, only shown and taking updates
    // and input.
    if (key == plat::VK_ESCAPE && IsDrawOn() && IsUpdateOn() && IsInputOn()) {
        Cancel();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// Takes a signed value so that a negative minimum is shown as such. The caret is moved only while
// this box has the focus, as the editor is shared.
void CNumberInputWindow::ShowValue(int64_t value) {
    CEditBox* box = GetEditBox();
    if (!box) return;
    box->SetText(std::to_string(value).c_str());
    if (box->IsFocused() && g_pEditMgr->GetImeEdit()) g_pEditMgr->GetImeEdit()->MoveCaret(false);
}

// In 64 bits, so that an unsigned maximum and a signed minimum compare as numbers.
void CNumberInputWindow::TakeValue() {
    CEditBox* box = GetEditBox();
    int64_t value = box ? ParseInt64(box->GetCurrentText()) : 0;
    // A value out of range is corrected and shown, but the window stays open for the player to
    // confirm. With a range of 1 to 50, typing 80 and pressing Enter shows 50; a second Enter
    // takes it.
    if (value > int64_t(m_maximum)) {
        if (box) box->SetActive(true, false);
        value = m_maximum;
    } else if (value >= m_minimum) {
        m_value = uint32_t(value);
        Accept();
        return;
    } else {
        value = m_minimum;
    }
    m_value = uint32_t(std::max<int64_t>(value, 0));
    ShowValue(value);
}

void CNumberInputWindow::Step(int64_t delta) {
    CEditBox* box = GetEditBox();
    if (!box) return;
    // std::clamp needs its lower bound not to exceed the upper one, so the upper is raised to the
    // minimum if the range is reversed: maximum 5 and minimum 10 give 10.
    const int64_t value = std::clamp(ParseInt64(box->GetCurrentText()) + delta, int64_t(m_minimum),
                                     std::max(int64_t(m_maximum), int64_t(m_minimum)));
    // Stepping already updates what GetValue returns, before anything is accepted. The stored
    // value is unsigned, so a negative number in the box is kept as 0.
    m_value = uint32_t(std::max<int64_t>(value, 0));
    ShowValue(value);
}

// Expects m_value to be set already. The result must be stored before PostOutcome, which sends it,
// and the window is hidden before the message goes out.
void CNumberInputWindow::Accept() {
    m_result = 1;
    Hide();
    SetActive(false, false);
    PostOutcome();
}

// Leaves m_value as the last step or correction set it, so the owner must look at the result
// before using the amount.
void CNumberInputWindow::Cancel() {
    m_result = 0;
    Hide();
    SetActive(false, false);
    PostOutcome();
}

// A port whose owner has gone makes Post return false; that is ignored, and the outcome is simply
// not delivered.
void CNumberInputWindow::PostOutcome() {
    if (m_notifyOn)
        m_notify.Post(m_kindId, NUMBER_INPUT_OUTCOME, std::make_unique<CMsgWord>(m_notifyParameter),
                      m_result);
}

bool CNumberInputWindow::IsHit(CBaseWindow* control, int32_t x, int32_t y) {
    // Refreshes the control's rectangle before the test, so the hit is judged by its current
    // place. The control must not be null.
    control->UpdateRect();
    return control->HitTest(x, y);
}

// For the window's own controls, false means the click was used and true that it missed or the
// button was not active.
bool CNumberInputWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    CEditBox* box = GetEditBox();
    if (control == box) {
        if (!IsHit(box, x, y)) return true;
        if (!box->IsActiveFlag()) {
            box->Show();
            box->SetActive(true, false);
        }
        return false;
    }
    const bool live = control->IsActive() && IsHit(control, x, y);
    if (control == GetOkButton()) {
        if (!live) return true;
        TakeValue();
        return false;
    }
    if (control == GetLeftArrow() || control == GetRightArrow()) {
        if (!live) return true;
        // The box is made active before the step, so that typing can go on from the new number.
        if (box) box->SetActive(true, false);
        Step(control == GetRightArrow() ? 1 : -1);
        return false;
    }
    // Passed on with a null control, so that the control treats the event as its own.
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CNumberInputWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // A press on the prompt beside its box (its frame, which drags it) is
    // no press elsewhere to the box: the prompt has one box, and what is
    // typed while it is up goes there. The frame takes the press itself.
    if (CEditBox* box = GetEditBox(); box && control == box && !IsHit(box, x, y)) {
        UpdateRect();
        if (HitTest(x, y)) {
            if (!box->IsActiveFlag()) box->SetActive(true, false);
            return true;
        }
    }
    // The press only notes direction and time. As the last step is set to the same moment, the
    // first repeat waits a full interval, just over 700 ms.
    if (control && (control == GetLeftArrow() || control == GetRightArrow())) {
        m_repeatDirection = control == GetRightArrow() ? 1 : 0;
        m_repeatStart = std::max(plat::timeGetTime(), 1u);  // 0 means no repetition
        m_lastStep = m_repeatStart;
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CNumberInputWindow::OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Any release ends the repetition, wherever the pointer is by then.
    m_repeatStart = 0;
    return CBaseWindow::OnMouseUp(button, x, y, control);
}

bool CNumberInputWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    const bool arrow = control && (control == GetLeftArrow() || control == GetRightArrow());
    if (!arrow) return CBaseWindow::OnMouseMove(button, x, y, control);
    // Repetition pauses while the pointer is off the arrow, but its start time is kept, so coming
    // back with the button still held resumes at the faster pace.
    if (!m_repeatStart || !control->IsActiveFlag() || control->GetPressedButton() < 0 ||
        !IsHit(control, x, y))
        return true;
    const uint32_t now = plat::timeGetTime();
    // One call makes at most one step, however much time has passed. After 2500 ms of holding the
    // interval is 500, so a last step 500 ms ago still waits and one 501 ms ago steps.
    if (int64_t(now - m_lastStep) <= RepeatInterval(now - m_repeatStart)) return true;
    if (CEditBox* box = GetEditBox()) box->SetActive(true, false);
    m_lastStep = now;
    Step(m_repeatDirection ? 1 : -1);
    return false;
}
