// The server's notice windows on the demo data (animations 1245 and
// 5400-5403 over texture 1540, built with our tools): the timer sliding in
// and counting, the reply window with its caption, the ticker with a notice,
// the premium item notice's icon and full face, and the self-hiding notice,
// and the clock, each compared with its stored picture (QM_REFRESH_GOLDEN=1 rewrites them);
// and the clicks that need the windows' pictures, through the input queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "core/main_mgr.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/feature_fixture.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "windows/features/clock_window.h"
#include "windows/features/premium_notice_window.h"
#include "windows/features/reply_window.h"
#include "windows/features/ticker_window.h"
#include "windows/features/timer_window.h"
#include "world/map/game_time.h"

namespace {

using qmreq::Bytes;

class NoticeGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BuildArt({"1245", "3889", "5400", "5401", "5402", "5403"}, {"1540", "1541"}));
        ASSERT_TRUE(m_session.Open());
    }
    void TearDown() override {
        m_session.Close();
        FeatureGoldenFixture::TearDown();
    }
    bool Golden(const char* name) {
        return qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/notice_") + name + ".png");
    }
    void Clear() { Frame()->FillSurface(featuregolden::kBackground, nullptr); }
    std::vector<Bytes> Sent() { return m_session.Sent(); }
    void Click(qmtest::WindowDriver& driver, CBaseWindow* control) {
        ASSERT_NE(control, nullptr);
        control->UpdateRect();
        const WindowRect r = control->GetRect();
        driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        driver.Frame();
    }

    featuretest::SessionBed m_session;
};

TEST_F(NoticeGoldenTest, TheNoticeWindowsAsDrawn) {
    // The timer slides down 8 pixels a frame and shows the time left.
    {
        qmtest::WindowDriver driver;
        auto* timer = driver.Add(new CTimerWindow);
        const int32_t height = timer->GetFinalY();
        ASSERT_EQ(height, 24);
        timer->StartTimer("Harvest", 5430);  // 1:31
        EXPECT_EQ(timer->GetPanelY(), -24);
        timer->Draw();
        EXPECT_EQ(timer->GetPanelY(), -16);  // 8 pixels a frame
        for (int i = 0; i < 5; ++i) timer->Draw();
        EXPECT_EQ(timer->GetPanelY(), 24);
        EXPECT_EQ(timer->GetState(), CTimerWindow::kShown);
        driver.Frame(6);  // the colon shows
        Clear();
        timer->Draw();
        EXPECT_TRUE(Golden("timer"));
    }
    // A value past the positive range is drawn as 0:00 until the count turns
    // it to 1.
    {
        qmtest::WindowDriver driver;
        auto* timer = driver.Add(new CTimerWindow);
        timer->StartTimer("Wrap", 0xFFFFF000u);
        for (int i = 0; i < 6; ++i) timer->Draw();
        EXPECT_EQ(timer->GetValue(), -4096);
        EXPECT_EQ(timer->GetState(), CTimerWindow::kShown);
    }
    // The reply window with its caption and an answer typed.
    {
        qmtest::WindowDriver driver;
        auto* reply = driver.Add(new CReplyWindow);
        ASSERT_TRUE(reply->Open(4, "q4", "What do you call your pet?"));
        reply->GetEditBox()->SetText("Pip");
        driver.Frame();
        Clear();
        reply->Draw();
        EXPECT_TRUE(Golden("reply"));
    }
    // The ticker holding a notice in its strip.
    {
        qmtest::WindowDriver driver;
        driver.UseCursor();
        auto* ticker = driver.Add(new CTickerWin);
        ASSERT_EQ(ticker->GetStripWidth(), 384);
        ticker->SetPosition(200, 500);
        ticker->Show();
        ticker->AddNotice(6, "[Mira] opens her stall by the well");
        driver.SetFrameTime(500);
        driver.Frame(8);
        ASSERT_EQ(ticker->GetState(), CTickerWin::kHolding);
        Clear();
        ticker->Draw();
        EXPECT_TRUE(Golden("ticker"));
    }
    // The self-hiding notice with a line break.
    {
        CAutoHideMessageBox box("The harvest festival starts at the well.</r>Bring a basket!");
        EXPECT_EQ(box.GetX(), 400 - 170);
        EXPECT_EQ(box.GetY(), 200);
        box.Show();
        Clear();
        box.Draw();
        EXPECT_TRUE(Golden("autohide"));
    }
    // The clock made for its item shows the game time (9:05); another item
    // makes no clock.
    {
        CClockWindow refused;
        EXPECT_FALSE(refused.CreateFor(41006));
        qmtest::WindowDriver driver;
        auto* clock = new CClockWindow;
        ASSERT_TRUE(clock->CreateFor(CLOCK_ITEM_ID));
        driver.Add(clock);
        EXPECT_EQ(clock->GetKindId(), CLOCK_ITEM_ID);
        EXPECT_EQ(clock->GetX(), (800 - 84) / 2);
        clock->Show();
        SetGameTime(9, 5);
        Clear();
        clock->Draw();
        EXPECT_TRUE(Golden("clock"));
        // Without a player (the field left) its next update closes it.
        driver.Frame();
        EXPECT_EQ(driver.Mgr().FindWindowByName(CLOCK_WINDOW_NAME, CLOCK_ITEM_ID, true), nullptr);
        SetGameTime(0, 0);
        GameTimeStamp = 0;
    }
}

TEST_F(NoticeGoldenTest, ClicksOnTheTickerAndThePremiumNotice) {
    // A click on a clickable notice opens the chat with its name.
    {
        struct Chat : IOneToOneChat {
            std::vector<std::string> opened;
            bool OnCommand(int32_t code, const char* name) override {
                if (code == 6) opened.emplace_back(name ? name : "");
                return true;
            }
            bool OnServerChat(const char*, uint8_t, const char*) override { return false; }
        };
        struct Scene : CBaseObject, IOneToOneChatHost {
            Chat chat;
            IOneToOneChat* GetOneToOneChat() override { return &chat; }
        } scene;
        scene.SetKindId(0);
        CMainMgr main;
        main.AddChild(&scene);
        g_pMainMgr = &main;
        struct Case {
            uint8_t kind;
            const char* text;
            std::vector<std::string> opened;
        } cases[] = {{0, "[Mira] sells apples", {"Mira"}},
                     {0, "no brackets here", {}},
                     {1, "[Mira] cannot be clicked", {}},
                     {50, "[Mira] an unknown kind", {}},
                     {102, "a [b] and [Odo]", {"Odo"}},
                     {0, "wrong] way [round", {}},
                     {0, "[] empty", {}},
                     {0, "[ABCDEFGHIJKLMNOPQ] too long", {}}};
        for (const Case& c : cases) {
            qmtest::WindowDriver driver;
            driver.UseCursor();
            auto* ticker = driver.Add(new CTickerWin);
            ticker->SetPosition(200, 300);
            ticker->Show();
            ticker->AddNotice(c.kind, c.text);
            driver.SetFrameTime(500);
            driver.Frame(8);
            driver.SetFrameTime(100);
            driver.MoveTo(400, 318);
            driver.Frame();
            EXPECT_EQ(ticker->GetHovered(), c.opened.empty() && (c.kind % 2 || c.kind == 50) ? -1 : 0)
                << c.text;
            driver.Click(0, 400, 318);
            driver.Frame();
            EXPECT_EQ(scene.chat.opened, c.opened) << c.text;
            scene.chat.opened.clear();
        }
        // Sliding in, the notice has only partly come into the strip: the
        // part still beyond the window's edge takes no click there.
        {
            qmtest::WindowDriver driver;
            driver.UseCursor();
            auto* field = new uitest::FieldStandIn;
            driver.Mgr().AddChild(field);
            field->Show();
            auto* ticker = driver.Add(new CTickerWin);
            ticker->SetPosition(200, 300);
            ticker->Show();
            ticker->AddNotice(0, "[Mira] sells apples");
            driver.MoveTo(700, 318);
            for (int i = 0;
                 i < 20 && !(ticker->GetState() == CTickerWin::kSlidingIn && ticker->GetOffset() < 370); ++i)
                driver.Frame();
            ASSERT_EQ(ticker->GetState(), CTickerWin::kSlidingIn);
            ASSERT_GT(ticker->GetOffset(), 300);  // the strip's right end lies beyond the window's
            EXPECT_EQ(ticker->GetHovered(), -1);
            driver.Click(0, 700, 318);
            driver.Frame();
            EXPECT_EQ(scene.chat.opened, std::vector<std::string>{});
            EXPECT_EQ(field->m_clicks, 1);
            // Within the strip the part come in takes the click.
            driver.MoveTo(585, 318);
            driver.Frame();
            EXPECT_EQ(ticker->GetHovered(), 0);
            driver.Click(0, 585, 318);
            driver.Frame();
            EXPECT_EQ(scene.chat.opened, std::vector<std::string>{"Mira"});
            EXPECT_EQ(field->m_clicks, 1);
            scene.chat.opened.clear();
        }
        main.DetachChild(&scene);
        g_pMainMgr = nullptr;
    }
    // The premium notice from its icon to the shop.
    {
        qmtest::WindowDriver driver;
        driver.UseCursor();
        auto* notice = driver.Add(new CPremiumItemNotificationWin);
        notice->AddNotice(true, false, false);
        ASSERT_TRUE(notice->IsMinimized());
        EXPECT_EQ(notice->GetX(), 800 - 32 - 18);
        EXPECT_EQ(notice->GetY(), 0);
        Clear();
        notice->Draw();
        EXPECT_TRUE(Golden("premium_icon"));
        // The icon blinks: every 301 ms or more it changes picture.
        driver.SetFrameTime(150);
        const uint8_t before = notice->GetAniObject()->m_direction;
        driver.Frame(2);
        EXPECT_EQ(notice->GetAniObject()->m_direction, before);
        driver.Frame();
        EXPECT_NE(notice->GetAniObject()->m_direction, before);
        driver.SetFrameTime(100);
        // The shop's news comes while it shows: text only, no move.
        notice->AddNotice(false, true, true);
        EXPECT_EQ(notice->GetX(), 800 - 32 - 18);

        // A click on the icon opens the full notice and stops the blinking.
        driver.Click(0, 800 - 18 - 16, 16);
        driver.Frame();
        ASSERT_FALSE(notice->IsMinimized());
        EXPECT_FALSE(notice->IsBlinking());
        EXPECT_EQ(notice->GetX(), (800 - 300) / 2);
        EXPECT_EQ(notice->GetY(), (600 - 110) / 2 - 80);
        Clear();
        notice->Draw();
        EXPECT_TRUE(Golden("premium_full"));

        // CONTINUE with the shop's news asks for the shop; the lists' notice
        // comes back as the icon.
        Sent();
        Click(driver, notice->GetContinueButton());
        EXPECT_EQ(Sent(), (std::vector<Bytes>{qmreq::Request(82, 2)}));
        EXPECT_FALSE(notice->GetFlag(2));
        ASSERT_TRUE(notice->IsDrawOn());
        EXPECT_TRUE(notice->IsMinimized());

        // CONTINUE for the lists opens the bag's premium panel; all is clear then.
        struct Bag : CBaseWindow, IPremiumPanelHost {
            int shown = 0;
            Bag() {
                CBaseWindow::Create();
                SetName("ItemInventoryWindow");
            }
            void ShowPremiumPanel() override { ++shown; }
        };
        auto* bag = driver.Add(new Bag);
        driver.Click(0, 800 - 18 - 16, 16);
        driver.Frame();
        Click(driver, notice->GetContinueButton());
        EXPECT_EQ(bag->shown, 1);
        EXPECT_TRUE(Sent().empty());
        EXPECT_FALSE(notice->IsDrawOn());
        EXPECT_FALSE(notice->GetFlag(0));
        EXPECT_FALSE(notice->GetFlag(1));

        // The first list's flag does not outlive a hidden window; the second's does.
        notice->AddNotice(true, false, false);
        notice->Hide();
        notice->AddNotice(false, true, false);
        EXPECT_FALSE(notice->GetFlag(0));
        EXPECT_TRUE(notice->GetFlag(1));
        // OK on the full notice hides it; a double click on it minimizes it.
        driver.Click(0, 800 - 18 - 16, 16);
        driver.Frame();
        ASSERT_FALSE(notice->IsMinimized());
        driver.DoubleClick(0, notice->GetX() + 20, notice->GetY() + 20);
        driver.Frame();
        EXPECT_TRUE(notice->IsMinimized());
        driver.Click(0, 800 - 18 - 16, 16);
        driver.Frame();
        Click(driver, notice->GetOkButton());
        EXPECT_FALSE(notice->IsDrawOn());
    }
}

// While the premium icon shows, a click away from it is not the notice's:
// the window below it takes it (as the field would).
TEST_F(NoticeGoldenTest, AClickAwayFromThePremiumIconReachesTheWindowBelow) {
    struct Below : CBaseWindow {
        int clicks = 0;
        Below() { CBaseWindow::Create(); }
        bool OnControlEvent(int32_t, int32_t x, int32_t y, CBaseWindow* control) override {
            if (control || x < 100 || x >= 200 || y < 100 || y >= 200) return true;
            ++clicks;
            return false;
        }
    };
    qmtest::WindowDriver driver;
    driver.UseCursor();
    auto* below = driver.Add(new Below);
    below->Show();
    auto* notice = driver.Add(new CPremiumItemNotificationWin);
    notice->AddNotice(true, false, false);
    ASSERT_TRUE(notice->IsMinimized());
    driver.Click(0, 150, 150);
    driver.Frame();
    EXPECT_EQ(below->clicks, 1);
    EXPECT_TRUE(notice->IsMinimized());
    // On the icon the click opens the notice and goes no further.
    driver.Click(0, 800 - 18 - 16, 16);
    driver.Frame();
    EXPECT_FALSE(notice->IsMinimized());
    EXPECT_EQ(below->clicks, 1);
}

}  // namespace
