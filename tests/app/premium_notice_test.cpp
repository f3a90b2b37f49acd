// The premium item manager's notice as the program gives it: the notice
// window found by its identifier, and the events leaving the player idle.
#include "app/premium_notice.h"

#include <gtest/gtest.h>

#include "anim/ani_services.h"
#include "tests/support/window_driver.h"
#include "ui/base_window.h"
#include "ui/ui_services.h"
#include "ui/window_messages.h"

namespace {

// Checks the premium notice adapter from both sides: whether it reports the player idle, and
// whether a notice reaches a window. One object stands in for two event services, so a single
// `running` flag answers both the visual event and the UI event query, and a test changes the
// adapter's answer just by setting fields.
struct Events : IAniEvents, IUiEventState {
    bool running = false, locked = false;
    bool IsVisualEventRunning() override { return running; }
    bool IsFieldScriptRunning() override { return false; }
    bool IsInputLocked() override { return locked; }
    bool IsEventRunning() override { return running; }
    bool IsHideFlagSet() override { return false; }
    void SetControlLock(bool on) override { locked = on; }
};

TEST(PremiumNoticeAdapter, IdleUnlessAnEventRunsOrTheControlsAreLocked) {
    CPremiumNoticeAdapter notice;
    // Has to come before the scopes below, while no event service of this test is in place.
    EXPECT_TRUE(notice.IsEventIdle());  // no event manager
    Events events;
    ScopedAniEvents aniScope(events);
    ScopedUiEventState uiScope(events);
    struct Case {
        bool running, locked, idle;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Case& c : cases) {
        events.running = c.running;
        events.locked = c.locked;
        // The two flags name the failing row, as all four share this line.
        EXPECT_EQ(notice.IsEventIdle(), c.idle) << c.running << c.locked;
    }
}

TEST(PremiumNoticeAdapter, NoticesGoToTheWindowWhenThereIsOne) {
    struct Window : CBaseWindow, IPremiumNoticeWindow {
        int first = 0, second = 0, shop = 0;
        Window() {
            CBaseWindow::Create();
            // The adapter looks the window up by this name; without it the second AddNotice would
            // find nothing.
            SetName(PREMIUM_NOTICE_WINDOW);
        }
        void AddNotice(bool a, bool b, bool c) override {
            // A bool adds 0 or 1, so each counter holds how many calls had its flag set.
            first += a;
            second += b;
            shop += c;
        }
        void StopBlink() override {}
    };
    qmtest::WindowDriver driver;
    CPremiumNoticeAdapter notice;
    EXPECT_FALSE(notice.AddNotice(true, false, false));
    auto* window = driver.Add(new Window);
    EXPECT_TRUE(notice.AddNotice(true, false, true));
    // 1 and not 2: the notice refused before the window existed was not kept and delivered later.
    EXPECT_EQ(window->first, 1);
    EXPECT_EQ(window->second, 0);
    EXPECT_EQ(window->shop, 1);
}

}  // namespace
