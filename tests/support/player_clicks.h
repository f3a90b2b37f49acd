// Clicks as a player makes them: the pointer arrives, rests a frame, then
// the button is pressed and released.
#pragma once
#include <cstdlib>

#include "core/input_mgr.h"
#include "platform/keyboard.h"
#include "tests/support/window_driver.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/number_input_window.h"

namespace qmtest {

inline void PlayerClick(WindowDriver& driver, int button, int32_t x, int32_t y) {
    driver.MoveTo(x, y);
    driver.Frame();
    driver.Click(button, x, y);
    driver.Frame();
}

// A wheel turn as a player makes it: the pointer arrives, rests a frame, the
// wheel turns (negative notches towards the player), a frame takes it.
inline void PlayerWheel(WindowDriver& driver, int32_t x, int32_t y, int notches) {
    driver.MoveTo(x, y);
    driver.Frame();
    driver.Wheel(x, y, notches);
    driver.Frame();
}

// A left click near the top left corner of a button (given a picture's size
// when it has none).
inline void PlayerClickButton(WindowDriver& driver, CButton* button) {
    if (!button->GetImage()) button->SetImage(40, 14, "");
    button->UpdateRect();
    const WindowRect r = button->GetRect();
    PlayerClick(driver, 0, r.left + 3, r.top + 3);
}

// Escape as the field takes it: the key goes through the input queue to the
// windows, topmost first, and one they leave puts the top window away
// (CWindowMgr::HideTopWindow), as the game scene does with it; the key goes
// up a frame later. True when a window took the key itself.
inline bool PlayerEscape(WindowDriver& driver) {
    driver.Key(0x01, plat::VK_ESCAPE);
    driver.Deliver();
    driver.Input().Update();
    driver.Mgr().ProcessInput();
    bool left = false;
    CInputMgr& input = driver.Input();
    int32_t n = input.GetEventCount();
    for (CInputEvent* e = input.GetFirstEvent(); e && n-- > 0; e = input.GetNextEvent(e))
        left |= e->m_kind == INPUT_KEY && e->m_code == plat::VK_ESCAPE;
    if (left) driver.Mgr().HideTopWindow();
    driver.Mgr().Update();
    driver.KeyUp(0x01, plat::VK_ESCAPE);
    driver.Frame();
    return !left;
}

// An amount prompt (a window that hides on a press elsewhere) clicked on its
// right arrow as a hand clicks: the pointer comes and rests once, then clicks
// there twice more without moving. Each click steps the amount by one and
// the prompt stays up; it is hidden after. Arrows without a picture are given
// plain faces.
inline void ExpectClicksInPlaceStepTheAmount(WindowDriver& driver, CNumberInputWindow* input) {
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->IsDrawOn());
    for (CButton* button : {input->GetLeftArrow(), input->GetRightArrow(), input->GetOkButton()})
        if (!button->GetImage()) button->SetImage(12, 12, "");
    input->SetPosition(input->GetX(), input->GetY());
    CButton* arrow = input->GetRightArrow();
    arrow->UpdateRect();
    const WindowRect r = arrow->GetRect();
    const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const long before = std::atol(input->GetEditBox()->GetCurrentText());
    const CWeakRef ref(input);  // a prompt put away may be deleted
    for (long step = 1; step <= 3; ++step) {
        driver.Click(0, x, y);
        driver.Frame();
        ASSERT_TRUE(ref && input->IsDrawOn()) << "click " << step << " put the prompt away";
        EXPECT_EQ(std::atol(input->GetEditBox()->GetCurrentText()), before + step) << "click " << step;
    }
    input->Hide();
}

}  // namespace qmtest
