// Every edit box of the way in is chosen by a press on it and takes what is
// typed next, whichever box had the keys before: the log-in window's account
// and password, the new account's five boxes, the password change's four,
// the e-mail confirmation's one.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/box_typing.h"
#include "tests/windows/play/play_fixture.h"
#include "windows/play/change_password_window.h"
#include "windows/play/email_edit_window.h"
#include "windows/play/login_window.h"
#include "windows/play/new_account_window.h"

namespace {

class WayInBoxPressTest : public playtest::PlayWindowTest {
protected:
    WayInBoxPressTest() { Connect(); }
};

TEST_F(WayInBoxPressTest, EachBoxOfTheWayInTakesAPressAndTheTyping) {
    auto* login = m_driver.Add(new CInsertAccountWindow);
    struct Case {
        const char* window;
        std::function<CBaseWindow*()> open;  // shows the window as its button or screen does
        size_t boxes;
    } cases[] = {
        {"log-in",
         [&]() -> CBaseWindow* {
             login->LoadSavedID();
             return login;
         },
         2},
        {"new account",
         [&]() -> CBaseWindow* {
             login->OpenNewAccount();
             return login->GetNewAccount();
         },
         5},
        {"password change",
         [&]() -> CBaseWindow* {
             login->OpenChangePassword();
             return login->GetChangePassword();
         },
         4},
        {"e-mail",
         [&]() -> CBaseWindow* {
             auto* mail = m_driver.Add(new CEMailEditWindow);
             mail->ResetAndShow();
             return mail;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        CBaseWindow* window = c.open();
        ASSERT_NE(window, nullptr);
        m_driver.Frame();
        const std::vector<CEditBox*> boxes = qmtest::ShownEditBoxes(window);
        ASSERT_EQ(boxes.size(), c.boxes);
        // The boxes from the last one back, so that each press moves the
        // keys away from the box that has them.
        qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {boxes.rbegin(), boxes.rend()});
        // The new account and the password change stand over the log-in
        // window, which stays, as in the program.
        if (window != login) window->Hide();
    }
}

}  // namespace
