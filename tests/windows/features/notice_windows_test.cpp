// The server's notice windows without pictures: the timer's countdown and
// its endings, the reply window's three ways of answering, the ticker's queue
// and its names, driven frame by frame with the driver's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "core/error_box.h"
#include "net/handlers/window_records.h"
#include "tests/windows/features/feature_fixture.h"
#include "ui/edit_mgr.h"
#include "ui/message_box.h"
#include "windows/features/reply_window.h"
#include "windows/features/ticker_window.h"
#include "windows/features/timer_window.h"

namespace {

using featuretest::Bytes;
using qmreq::Request;
using qmreq::Text;
using qmreq::U32;
using qmreq::operator+;

struct Sounds : IUiSound {
    std::vector<uint16_t> played;
    uint16_t FindEffectIdByName(const char*) override { return 0; }
    void PlaySoundEffect(uint16_t effectId, int32_t, int32_t, uint32_t) override {
        played.push_back(effectId);
    }
    void ReapplyVolumes(bool, bool) override {}
};

class NoticeWindowsTest : public featuretest::FeatureFixture {
protected:
    NoticeWindowsTest()
        : FeatureFixture({{14, [] {
                               std::vector<std::string> rows(REPLY_TOO_LONG_ROW + 1);
                               rows[REPLY_TOO_LONG_ROW] = "Too long";
                               rows[723] = "Items arrived.";
                               rows[724] = "The shop has news.";
                               rows[730] = "Ticker";
                               return rows;
                           }()}}) {}
    void Post(CBaseWindow* window, std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        PostMessageToPort(0, window->GetPort(), 0, id, std::move(record), nullptr);
        m_driver.Frame();
    }
    // Frames of the given length until ms have passed (a plain frame is 100 ms).
    void Run(uint32_t ms, uint32_t step = 50) {
        m_driver.SetFrameTime(step);
        m_driver.Frame(int(ms / step));
        m_driver.SetFrameTime(100);
    }

    Sounds m_sounds;
    ScopedUiSound m_soundScope{m_sounds};
};

// ---- Timer ----

// A value past the positive range (negative) reads 0:00.
TEST_F(NoticeWindowsTest, TheTimerShowsHoursAndMinutesRoundedUp) {
    struct Case {
        int32_t value;
        int32_t hours, minutes;
    } cases[] = {{3599, 1, 0}, {61, 0, 2},     {60, 0, 1},   {1, 0, 1},     {0, 0, 0},
                 {90, 0, 2},   {36000, 10, 0}, {3660, 1, 1}, {-3601, 0, 0}, {INT32_MIN, 0, 0}};
    for (const Case& c : cases) {
        int32_t h = -1, m = -1;
        CTimerWindow::ShownTime(c.value, false, &h, &m);
        EXPECT_EQ(h, c.hours) << c.value;
        EXPECT_EQ(m, c.minutes) << c.value;
    }
    int32_t h = 0, m = 0;
    CTimerWindow::ShownTime(150, true, &h, &m);  // ending: the minutes read 0
    EXPECT_EQ(m, 0);
}

TEST_F(NoticeWindowsTest, TheTimerStartsOnceCountsDownAndEndsOnlyForItsName) {
    auto* timer = m_driver.Add(new CTimerWindow);
    EXPECT_FALSE(timer->IsDrawOn());
    timer->StartTimer(nullptr, 5);
    EXPECT_EQ(timer->GetState(), CTimerWindow::kIdle);

    timer->StartTimer("Harvest", 400);
    EXPECT_TRUE(timer->IsDrawOn());
    EXPECT_EQ(m_sounds.played, (std::vector<uint16_t>{TIMER_START_SOUND}));
    EXPECT_EQ(timer->GetState(), CTimerWindow::kSlidingIn);
    timer->Draw();  // no panel height: in place at the first step
    EXPECT_EQ(timer->GetState(), CTimerWindow::kShown);
    // The same name: the value only; no sound, no new slide.
    timer->StartTimer("Harvest", 90);
    EXPECT_EQ(timer->GetValue(), 90);
    EXPECT_EQ(m_sounds.played.size(), 1u);
    m_driver.Frame();
    EXPECT_EQ(timer->GetState(), CTimerWindow::kUnderFiveMinutes);
    timer->Draw();  // drawn as shown
    EXPECT_EQ(timer->GetState(), CTimerWindow::kShown);
    // Another name while it runs: the value, under the running name.
    timer->StartTimer("Other", 70);
    EXPECT_STREQ(timer->GetTimerName(), "Harvest");
    EXPECT_EQ(timer->GetValue(), 70);

    // A second goes every other colon flip (more than 500 ms each).
    Run(2000);
    EXPECT_EQ(timer->GetValue(), 68);
    timer->StartTimer("Harvest", 61);
    Run(1200, 100);
    EXPECT_EQ(timer->GetValue(), 60);
    EXPECT_EQ(timer->GetState(), CTimerWindow::kLastMinute);
    // Every image tinted; the two low tint bytes halve each frame to 0.
    m_driver.Frame(8);
    for (int d = 0; d < 10; ++d) {
        if (!timer->GetDigit(d)) continue;
        EXPECT_EQ(timer->GetDigit(d)->m_colorSwitch, 1);
        EXPECT_EQ(timer->GetDigit(d)->m_drawColor[1], 0);
    }

    timer->EndTimer("Other", 0);  // not the running name
    EXPECT_EQ(timer->GetState(), CTimerWindow::kLastMinute);
    timer->EndTimer("Harvest", 0);
    EXPECT_EQ(timer->GetState(), CTimerWindow::kEnding);
    EXPECT_EQ(timer->GetValue(), 0);
    for (int i = 0; i < 3 && timer->IsDrawOn(); ++i) timer->Draw();
    EXPECT_FALSE(timer->IsDrawOn());
    EXPECT_EQ(timer->GetTimerName(), nullptr);
    EXPECT_EQ(timer->GetState(), CTimerWindow::kIdle);
}

// The longest countdown the server can send stays a plain shown timer: the
// minutes left, rounded up, never wrap into the last minute's pulse.
TEST_F(NoticeWindowsTest, TheLongestCountdownIsNotTakenForTheLastMinute) {
    auto* timer = m_driver.Add(new CTimerWindow);
    timer->StartTimer("Long", uint32_t(INT32_MAX));
    timer->Draw();
    ASSERT_EQ(timer->GetState(), CTimerWindow::kShown);
    m_driver.Frame();
    EXPECT_EQ(timer->GetState(), CTimerWindow::kShown);
}

TEST_F(NoticeWindowsTest, EachEndKindEndsItsOwnWay) {
    struct Case {
        uint32_t kind;
        uint32_t endKind;
        std::vector<uint16_t> sounds;
    } cases[] = {{0, 3, {}},
                 {1, 2, {TIMER_END_SOUND}},
                 {2, 2, {TIMER_END_SOUND}},
                 {3, 1, {TIMER_END_CLEAR_SOUND}},
                 {7, 0, {}}};
    for (const Case& c : cases) {
        CTimerWindow timer;
        timer.StartTimer("Race", 30);
        m_sounds.played.clear();
        timer.EndTimer("Race", c.kind);
        EXPECT_EQ(timer.GetEndKind(), c.endKind) << c.kind;
        timer.Draw();
        EXPECT_EQ(m_sounds.played, c.sounds) << c.kind;
        EXPECT_EQ(timer.GetEndKind(), c.endKind == 3 ? 3u : 0u) << c.kind;
    }
}

// A value past the positive range reads as 1 and counts once toward the
// finish; the count down to 0 then rests there until the server ends it. The
// server sending such values again and again finishes the timer on the 31st:
// the window resets and hides by itself.
TEST_F(NoticeWindowsTest, ANegativeValueBecomesOneAndTheThirtyFirstFinishesTheTimer) {
    auto* timer = m_driver.Add(new CTimerWindow);
    timer->StartTimer("Wrap", 0x80000000u);
    timer->Draw();
    m_driver.Frame();
    EXPECT_EQ(timer->GetValue(), 1);
    EXPECT_TRUE(timer->IsDrawOn());
    // The last second goes, then the countdown rests at 0 until the server ends it.
    Run(1000);
    EXPECT_EQ(timer->GetValue(), 0);
    Run(2000);
    EXPECT_EQ(timer->GetValue(), 0);
    EXPECT_TRUE(timer->IsDrawOn());
    // Twenty-nine more values past the range: each reads 1 (counted down in
    // time) and the timer goes on.
    for (int n = 2; n <= 30; ++n) {
        timer->StartTimer("Wrap", 0x80000000u + uint32_t(n));
        m_driver.Frame();
        ASSERT_LE(timer->GetValue(), 1) << n;
        ASSERT_TRUE(timer->IsDrawOn()) << n;
        ASSERT_STREQ(timer->GetTimerName(), "Wrap") << n;
    }
    timer->StartTimer("Wrap", 0xFFFFFFFFu);
    m_driver.Frame();
    for (int i = 0; i < 3 && timer->IsDrawOn(); ++i) timer->Draw();
    EXPECT_FALSE(timer->IsDrawOn()) << "the 31st finishes it";
    EXPECT_EQ(timer->GetTimerName(), nullptr);
    EXPECT_EQ(timer->GetState(), CTimerWindow::kIdle);
    EXPECT_EQ(timer->GetValue(), 0);
}

// ---- Reply ----

class ReplyWindowTest : public NoticeWindowsTest {
protected:
    void SetUp() override {
        NoticeWindowsTest::SetUp();
        ASSERT_TRUE(m_edit.Init(plat::GetMainWindow(), EditSubclassProc));
        g_pEditMgr = &m_edit;
        g_pEditControl = m_edit.GetImeEdit();
        m_reply = m_driver.Add(new CReplyWindow);
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        g_pEditControl = nullptr;
        g_pEditMgr = m_oldEditMgr;
        NoticeWindowsTest::TearDown();
    }
    void Ask(uint32_t id, const char* caption, const char* echo) {
        auto request = std::make_unique<CReplyRequestMsg>();
        request->m_requestId = id;
        std::snprintf(request->m_first, sizeof request->m_first, "%s", caption);
        std::snprintf(request->m_second, sizeof request->m_second, "%s", echo);
        Post(m_reply, std::move(request));
        m_driver.Frame();
    }
    Bytes Answer(uint32_t id, const std::string& echo, const std::string& text) {
        return Request(25, 22, U32(id) + Text(echo) + Text(text));
    }
    CEditMgr* m_oldEditMgr = g_pEditMgr;
    CEditMgr m_edit;
    CReplyWindow* m_reply = nullptr;
};

TEST_F(ReplyWindowTest, EnterOkAndEscapeEachSendOneAnswer) {
    EXPECT_FALSE(m_reply->Open(1, nullptr, "caption"));
    EXPECT_FALSE(m_reply->IsDrawOn());
    Sent();

    Ask(7, "Your name?", "q7");
    ASSERT_TRUE(m_reply->IsDrawOn());
    EXPECT_STREQ(m_reply->GetCaption(), "Your name?");
    ASSERT_TRUE(m_reply->GetEditBox()->IsFocused());
    m_driver.Type("Mira");
    m_driver.Frame();
    m_driver.Key(0, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(7, "q7", "Mira")}));
    EXPECT_FALSE(m_reply->IsDrawOn());
    EXPECT_STREQ(m_reply->GetEditBox()->GetCurrentText(), "");

    // OK: taken only while the box holds text (drawn all the same).
    Ask(8, "Colour?", "q8");
    CButton* ok = m_reply->GetOkButton();
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->IsDrawOn());
    ClickControl(ok);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_reply->IsDrawOn());
    m_driver.Click(0, m_reply->GetX() + 50, m_reply->GetY() + 25);  // back into the box
    m_driver.Frame();
    m_driver.Type("blue");
    m_driver.Frame();
    ClickControl(ok);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(8, "q8", "blue")}));
    EXPECT_FALSE(m_reply->IsDrawOn());

    // Enter with an empty box sends an empty answer.
    Ask(9, "Anything?", "q9");
    m_driver.Key(0, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(9, "q9", "")}));

    // Escape in the box leaves the box; Escape again answers with nothing.
    Ask(10, "Sure?", "q10");
    m_driver.Type("half");
    m_driver.Frame();
    m_driver.Key(0, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_TRUE(m_reply->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    m_reply->SetActive(true, false);
    m_driver.Key(0, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(10, "q10", "")}));
    EXPECT_FALSE(m_reply->IsDrawOn());
}

// The game's Escape, once a click on the field took the focus from the
// question, declines it as the window's own Escape does: hidden without an
// answer, the server waited for one for good.
TEST_F(ReplyWindowTest, TheGamesEscapeDeclinesAsTheWindowsOwnEscapeDoes) {
    Ask(11, "Sure?", "q11");
    m_driver.Type("half");
    m_driver.Frame();
    m_driver.Click(0, 790, 590);  // the field
    m_driver.Frame();
    Sent();
    ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(11, "q11", "")}));
    EXPECT_FALSE(m_reply->IsDrawOn());
}

TEST_F(ReplyWindowTest, TheAnswerHoldsAtMostFiftyTwoCharactersAndASecondRequestReplacesTheFirst) {
    Ask(1, "First", "a");
    Ask(2, "Second", "b");
    EXPECT_EQ(m_reply->GetReplyId(), 2u);
    m_driver.Type(std::string(60, 'z'));
    m_driver.Frame();
    EXPECT_EQ(std::string(m_reply->GetEditBox()->GetCurrentText()), std::string(52, 'z'));
    Sent();
    m_driver.Key(0, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(2, "b", std::string(52, 'z'))}));
}

// The request carries the echo and the answer, at most 255 bytes: beside a
// long echo the box takes only what still fits, and an answer that cannot go
// at all keeps the window open with our notice.
TEST_F(ReplyWindowTest, BesideALongEchoTheAnswerTakesWhatStillFits) {
    struct Case {
        size_t echo;
        size_t typed;
        bool sent;
    } cases[] = {{40, 52, true}, {200, 47, true}, {246, 1, true}, {250, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        const std::string echo(c.echo, 'e');
        Ask(3, "Long", echo.c_str());
        m_driver.Type(std::string(60, 'z'));
        m_driver.Frame();
        EXPECT_EQ(std::string(m_reply->GetEditBox()->GetCurrentText()), std::string(c.typed, 'z'));
        Sent();
        m_driver.Key(0, plat::VK_RETURN);
        m_driver.Frame();
        CMessageBox* notice = nullptr;
        for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) notice = box;
        if (c.sent) {
            EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(3, echo, std::string(c.typed, 'z'))}));
            EXPECT_FALSE(m_reply->IsDrawOn());
            EXPECT_EQ(notice, nullptr);
        } else {
            EXPECT_TRUE(Sent().empty());
            EXPECT_TRUE(m_reply->IsDrawOn());
            EXPECT_STREQ(m_reply->GetEditBox()->GetCurrentText(), "z");
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(std::string(notice->Text().Row(0).front().text), "Too long");
        }
    }
}

// Escape beside an echo too long for any answer still tells the server: the
// cancel goes with the echo cut to what fits; without the text table's row
// the notice of a refused answer has a text of its own.
TEST_F(ReplyWindowTest, EscapeBesideALongEchoStillCancelsAndTheNoticeHasAText) {
    std::string kanji = "ee";  // double-byte characters are cut between characters
    for (int i = 0; i < 124; ++i) kanji += "\x93\xFA";
    const struct Case {
        std::string echo;
        size_t sent;  // the bytes of the echo that go with the cancel
    } cases[] = {{std::string(240, 'e'), 240},
                 {std::string(248, 'e'), 247},
                 {std::string(255, 'e'), 247},
                 {kanji, 246}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo.size());
        Ask(4, "Long", c.echo.c_str());
        Sent();
        m_reply->GetEditBox()->SetActive(false, false);
        m_reply->SetActive(true, false);
        m_driver.Key(0, plat::VK_ESCAPE);
        m_driver.Frame();
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Answer(4, c.echo.substr(0, c.sent), "")}));
        EXPECT_FALSE(m_reply->IsDrawOn());
    }
    qmtest::ScopedTextTables bare({{14, {"14/0"}}});
    Ask(5, "Long", std::string(250, 'e').c_str());
    m_driver.Type("z");
    m_driver.Frame();
    m_driver.Key(0, plat::VK_RETURN);
    m_driver.Frame();
    CMessageBox* notice = nullptr;
    for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
        if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) notice = box;
    ASSERT_NE(notice, nullptr);
    ASSERT_FALSE(notice->Text().Row(0).empty());
    EXPECT_EQ(std::string(notice->Text().Row(0).front().text), "Your answer is too long to send:");
}

// A record of another type under the request's id opens nothing and is
// reported unread.
TEST_F(ReplyWindowTest, ARecordOfAnotherTypeIsReportedUnread) {
    ScopedUnreadRecordsExpected expected;
    Post(m_reply, std::make_unique<CMsgPayload>(MSG_REPLY_REQUEST));
    EXPECT_FALSE(m_reply->IsDrawOn());
    EXPECT_EQ(expected.Reports(),
              std::vector<std::string>{"reply window " + std::to_string(MSG_REPLY_REQUEST)});
}

TEST_F(ReplyWindowTest, TheCaptionBoxGrowsSixPixelsAByte) {
    // c = x + width / 2 - 5, t = y - height / 2.
    const WindowRect box = CReplyWindow::CaptionBox(100, 200, 320, 56, 10);
    EXPECT_EQ(box.left, 100 + 160 - 5 - 32);
    EXPECT_EQ(box.right, 100 + 160 - 5 + 41);
    EXPECT_EQ(box.right - box.left, 73);
    EXPECT_EQ(box.top, 200 - 28 - 23);
    EXPECT_EQ(box.bottom, 200 - 28 + 9);
}

// ---- Ticker ----

struct ChatSink : IMessageWinSink {
    std::vector<std::string> lines;
    void Deliver(std::unique_ptr<CChatLineMsg> record) override {
        lines.push_back(std::to_string(record->m_kind) + " " + record->m_text);
    }
};

class TickerTest : public NoticeWindowsTest {
protected:
    void SetUp() override {
        NoticeWindowsTest::SetUp();
        m_ticker = m_driver.Add(new CTickerWin);
        m_ticker->SetSize(400, 36);
        m_ticker->SetPosition(100, 400);
        m_ticker->Show();
    }
    ChatSink m_sink;
    ScopedMessageWinSink m_sinkScope{m_sink};
    CTickerWin* m_ticker = nullptr;
};

TEST_F(TickerTest, NoticesAreCutAndTakeTheirKindsLook) {
    m_ticker->AddNotice(0, std::string(100, 'a').c_str());
    m_ticker->AddNotice(3, (std::string(79, 'b') + "\x82\xA0").c_str());  // a double-byte character across 80
    m_ticker->AddNotice(50, "plain");
    m_ticker->AddNotice(100, "shimmer");
    const auto& q = m_ticker->Queue();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].text, std::string(80, 'a'));
    EXPECT_EQ(q[1].text, std::string(79, 'b'));
    struct Look {
        uint32_t colour;
        bool clickable, shimmer;
    } looks[] = {
        {0xFFFFFF, true, false}, {0xFADC00, false, false}, {0xFFFFFF, false, false}, {0xFFFFFF, true, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].colour, looks[i].colour) << i;
        EXPECT_EQ(q[i].clickable != 0, looks[i].clickable) << i;
        EXPECT_EQ(q[i].shimmer != 0, looks[i].shimmer) << i;
    }
    // A flood keeps the newest hundred.
    for (int i = 0; i < 150; ++i) m_ticker->AddNotice(1, std::to_string(i).c_str());
    ASSERT_EQ(q.size(), TICKER_QUEUE_MAX);
    EXPECT_EQ(q.back().text, "149");
    EXPECT_EQ(q.front().text, "50");
}

TEST_F(TickerTest, ALoneNoticeSlidesInHoldsAndLeavesTheTickerIdle) {
    m_ticker->AddNotice(1, "Market opens");
    m_driver.Frame();
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kSlidingIn);
    EXPECT_EQ(m_ticker->GetOffset(), m_ticker->GetStripWidth());
    EXPECT_EQ(m_sink.lines, (std::vector<std::string>{"24 Ticker : Market opens"}));
    Run(3000, 100);
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kHolding);
    EXPECT_EQ(m_ticker->GetOffset(), 0);
    Run(12700, 100);
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kHolding);
    Run(100, 100);
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kSlidingOut);
    m_ticker->Draw();  // alone in the slide-out: marked the last
    m_ticker->AddNotice(1, "Late");
    Run(1500, 100);
    // The late notice did not follow behind: a fresh slide-in.
    EXPECT_EQ(m_ticker->Queue().size(), 1u);
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kSlidingIn);
    EXPECT_EQ(m_sink.lines.size(), 2u);
}

TEST_F(TickerTest, QueuedNoticesFollowWithoutAGapAndHoldShorter) {
    for (const char* text : {"one", "two", "three"}) m_ticker->AddNotice(1, text);
    EXPECT_EQ(CTickerWin::HoldTime(1), 12750u);
    EXPECT_EQ(CTickerWin::HoldTime(2), 8500u);
    EXPECT_EQ(CTickerWin::HoldTime(3), 6800u);
    EXPECT_EQ(CTickerWin::HoldTime(7), 4250u);
    m_driver.Frame();
    Run(3000 + 6800, 100);
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kSlidingOut);
    // The one behind is copied to the chat as it comes into the strip.
    EXPECT_EQ(m_sink.lines.size(), 2u);
    Run(1500, 100);
    EXPECT_EQ(m_ticker->Queue().front().text, "two");
    EXPECT_EQ(m_ticker->GetState(), CTickerWin::kHolding);  // in place at once
    EXPECT_EQ(m_ticker->GetOffset(), 0);
}

TEST_F(TickerTest, TheNameRuleAndTheShimmerSteps) {
    EXPECT_EQ(TickerNoticeName("[Mira] hi"), "Mira");
    EXPECT_EQ(TickerNoticeName("x] y ["), "");
    EXPECT_EQ(TickerNoticeName(std::string("[") + std::string(16, 'n') + "]"), std::string(16, 'n'));
    EXPECT_EQ(BlendColor(0x0000FF, 0xFF0000, 0.0), 0x0000FFu);
    EXPECT_EQ(BlendColor(0x0000FF, 0xFF0000, 1.0), 0xFF0000u);
    EXPECT_EQ(BlendColor(0x000064, 0x0000C8, 0.25), 0x00007Du);
    // Every shimmer colour lies on a step of 0.05 between the two.
    CTickerWin::Notice n;
    n.shimmerA = 0x000000;
    n.shimmerB = 0x0000C8;  // 200: a step is 10
    for (uint32_t t = 0; t < 5000; t += 77) {
        const uint32_t c = CTickerWin::ShimmerColor(n, t, int32_t(t % 300), 384);
        EXPECT_EQ(c % 10, 0u) << t;
        EXPECT_LE(c, 200u) << t;
    }
}

TEST_F(TickerTest, ShowingAgainDropsNoticesAMinuteOld) {
    m_ticker->AddNotice(1, "old");
    m_driver.Clock().Advance(30000);
    m_ticker->AddNotice(1, "newer");
    m_driver.Clock().Advance(30000);
    m_ticker->Show();
    ASSERT_EQ(m_ticker->Queue().size(), 1u);
    EXPECT_EQ(m_ticker->Queue().front().text, "newer");
}

}  // namespace
