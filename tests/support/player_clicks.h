// Clicks as a player makes them: the pointer arrives, rests a frame, then
// the button is pressed and released.
#pragma once
#include "core/input_mgr.h"
#include "platform/keyboard.h"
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

}  // namespace qmtest
