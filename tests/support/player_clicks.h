// Clicks as a player makes them: the pointer arrives, rests a frame, then
// the button is pressed and released.
#pragma once
#include "tests/support/window_driver.h"
#include "ui/button.h"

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

}  // namespace qmtest
