// The event talk window driven through the input queue: Enter shows a page
// still typing whole and, on a complete page, reads on; the pages of a long
// line; a page left alone reads on by itself; boxes at one anchor stand side
// by side.
#include "script/event_talk_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/message.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "tests/support/window_driver.h"

namespace {

constexpr uint8_t kEnterScan = 0x1C;

// A text of n laid-out lines in the columns.
std::string Lines(int n, int columns) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::string(size_t(columns - 2), 'a' + char(i)) + " ";
    return text;
}

class TalkWindowTest : public ::testing::Test {
protected:
    void Enter() {
        m_driver.Key(kEnterScan, plat::VK_RETURN);
        m_driver.Frame();
    }
    qmtest::WindowDriver m_driver;
    CEventTalkWindow* m_talk = m_driver.Add(new CEventTalkWindow);
};

TEST_F(TalkWindowTest, PagesAdvanceWithEnter) {
    struct Case {
        uint32_t mode;
        int lines;
        int advances;  // complete pages read on before the line is done
    };
    for (const Case c : {Case{0, 4, 1}, Case{2, 7, 3}}) {
        ASSERT_TRUE(m_talk->AddLine(0, c.mode, nullptr, "Elder",
                                    Lines(c.lines, c.mode == 0 ? 90 : 38).c_str(), 0, 0));
        m_driver.Frame();
        EXPECT_TRUE(m_talk->IsDrawOn());
        for (int page = 0; page < c.advances; ++page) {
            Enter();  // the typing page whole
            EXPECT_FALSE(m_talk->IsLineDone(0, 0)) << c.mode << " page " << page;
            Enter();  // reads on
            const bool done = m_talk->IsLineDone(0, 0);
            EXPECT_EQ(done, page == c.advances - 1) << c.mode << " page " << page;
        }
        m_talk->ClearLines();
        m_driver.Frame();
        EXPECT_FALSE(m_talk->IsDrawOn());
    }
}

// A click anywhere on the screen reads on as Enter does: the first shows the
// page whole, the second finishes the line.
TEST_F(TalkWindowTest, AClickReadsOnAsEnterDoes) {
    ASSERT_TRUE(m_talk->AddLine(0, 0, nullptr, "", "A short line.", 0, 0));
    m_driver.Frame();
    m_driver.Click(0, 400, 300);
    m_driver.Frame();
    EXPECT_TRUE(m_talk->Line(0).typed);
    EXPECT_FALSE(m_talk->IsLineDone(0, 0));
    m_driver.Click(0, 400, 300);
    m_driver.Frame();
    EXPECT_TRUE(m_talk->IsLineDone(0, 0));
}

TEST_F(TalkWindowTest, ACompletePageLeftAloneReadsOn) {
    ASSERT_TRUE(m_talk->AddLine(0, 0, nullptr, "", "A short line.", 0, 0));
    Enter();
    EXPECT_FALSE(m_talk->IsLineDone(0, 0));
    m_driver.SetFrameTime(5000);
    m_driver.Frame(2);
    EXPECT_FALSE(m_talk->IsLineDone(0, 0));
    m_driver.Frame(1);
    EXPECT_TRUE(m_talk->IsLineDone(0, 0));
}

TEST_F(TalkWindowTest, TheSeventeenthLineAndEmptyTextsAreRefused) {
    EXPECT_FALSE(m_talk->AddLine(0, 0, nullptr, "", "", 0, 0));
    for (int i = 0; i < EVENT_TALK_LINES; ++i) EXPECT_TRUE(m_talk->AddLine(0, 3, nullptr, "", "x", 0, 0));
    EXPECT_FALSE(m_talk->AddLine(0, 3, nullptr, "", "x", 0, 0));
}

TEST_F(TalkWindowTest, BoxesAtOneAnchorStandSideBySide) {
    ASSERT_TRUE(m_talk->AddLine(0, 3, nullptr, "", "first", 0, 0));
    ASSERT_TRUE(m_talk->AddLine(0, 3, nullptr, "", "second", 0, 0));
    EXPECT_EQ(m_talk->Line(0).y, m_talk->Line(1).y);
    EXPECT_EQ(std::abs(m_talk->Line(1).x - m_talk->Line(0).x), 159 + 10);
}

// Once its banner is opaque the notice's text slides in by the time gone,
// a pixel a millisecond, to 14: quicker frames do not hurry it.
TEST_F(TalkWindowTest, TheNoticeSlidesInByTimeNotByFrames) {
    for (uint32_t frameMs : {2u, 16u}) {
        m_driver.SetFrameTime(frameMs);
        m_talk->SetNotice("Hear ye", 0, 7, 0);
        ASSERT_EQ(m_talk->NoticeX(), -70);
        for (int i = 0; i < 400 && m_talk->BannerAlpha() < 255; ++i) {
            m_driver.Frame();
            m_talk->Draw();
        }
        ASSERT_EQ(m_talk->BannerAlpha(), 255) << frameMs;
        const int32_t opaqueAt = m_talk->NoticeX();
        for (int i = 0; i < 3; ++i) {
            m_driver.Frame();
            m_talk->Draw();
        }
        EXPECT_EQ(m_talk->NoticeX(), std::min(14, opaqueAt + 3 * int32_t(frameMs))) << frameMs;
        for (int i = 0; i < 100 && m_talk->NoticeX() < 14; ++i) {
            m_driver.Frame();
            m_talk->Draw();
        }
        EXPECT_EQ(m_talk->NoticeX(), 14) << frameMs;
        m_talk->SetNotice(nullptr, 0, 7, 0);
        for (int i = 0; i < 100 && m_talk->NoticeState() != 0; ++i) {
            m_driver.Frame();
            m_talk->Draw();
        }
    }
}

// Closing the window (as an event's end does) takes its banner with it: the
// next line does not bring the old notice back.
TEST_F(TalkWindowTest, AClosedWindowsNextLineComesWithoutTheOldNotice) {
    m_talk->SetNotice("Hear ye", 0, 7, 1);
    m_driver.Frame();
    ASSERT_EQ(m_talk->NoticeState(), 1);
    m_talk->Close();
    m_driver.Frame();
    ASSERT_TRUE(m_talk->AddLine(0, 0, nullptr, "", "A short line.", 0, 0));
    m_driver.Frame();
    m_talk->Draw();
    EXPECT_EQ(m_talk->NoticeState(), 0);
    EXPECT_EQ(m_talk->NoticeText(), "");
}

TEST_F(TalkWindowTest, ANoticeClosesOnlyForItsOwner) {
    m_talk->SetNotice("Hear ye", 0, 7, 0);
    m_talk->SetNotice(nullptr, 0, 8, 0);
    EXPECT_EQ(m_talk->NoticeState(), 1);
    m_talk->SetNotice(nullptr, 0, 7, 0);
    EXPECT_EQ(m_talk->NoticeState(), 2);
}

// The server's notice reaches the window through its queue (the chat
// handler posts it there): it shows as a banner that fades after five
// seconds. The banner takes no click: the pointer over the field is over
// no window, as it is over a line's box.
TEST_F(TalkWindowTest, TheServersNoticeShowsItsBannerAndLetsTheFieldBeClicked) {
    auto notice = std::make_unique<CWindowTextMsg>(MSG_EVENT_TALK_TEXT);
    std::snprintf(notice->m_text, sizeof notice->m_text, "%s", "The gates open at dusk");
    ASSERT_TRUE(PostMessageTo(0, m_talk, 0, MSG_EVENT_TALK_TEXT, std::move(notice), nullptr));
    m_driver.MoveTo(400, 300);
    m_driver.Frame();
    m_driver.Frame();
    EXPECT_TRUE(m_talk->IsDrawOn());
    EXPECT_EQ(m_talk->NoticeState(), 1);
    EXPECT_EQ(m_talk->NoticeText(), "The gates open at dusk");
    EXPECT_FALSE(m_driver.Mgr().IsMouseOverWindow());
    // A line takes the whole screen: a click reads on.
    ASSERT_TRUE(m_talk->AddLine(0, 0, nullptr, "", "A short line.", 0, 0));
    m_driver.Frame();
    EXPECT_TRUE(m_driver.Mgr().IsMouseOverWindow());
    m_talk->ClearLines();
    // Timed: five seconds on it fades.
    m_driver.SetFrameTime(EVENT_NOTICE_MS);
    m_driver.Frame();
    m_driver.Frame();
    EXPECT_EQ(m_talk->NoticeState(), 2);
}

}  // namespace
