// The title screen: its buttons and keys, and the way to the log-in window.
#include "windows/play/title_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "net/handlers/login_records.h"
#include "platform/keyboard.h"
#include "tests/support/alloc_meter.h"
#include "tests/windows/play/play_fixture.h"
#include "windows/play/login_window.h"
#include "windows/play/server_select_window.h"
#include "windows/play/terms_window.h"

using playtest::PlayWindowTest;

namespace {

// Drives the title screen as a player would, with clicks and keys sent through the fixture's
// driver, and plays the server's part by posting records to it. A posted record takes effect in
// the next frame, so the tests run a frame between a post and its checks. The world list and the
// terms text are read from the shared game session, which the tests fill beforehand; the records
// only announce them. The longest test follows the whole chain: world list, terms, log-in window,
// and back to the list on cancel.
class TitleScreenTest : public PlayWindowTest {
protected:
    TitleScreenTest() {
        m_title = m_driver.Add(new CTitleScreen);
        m_title->SetSize(800, 600);
        for (int i = 0; i < 4; ++i) Face(m_title->GetButton(i));
        m_title->SetActive(true, false);
    }
    CTitleScreen* m_title = nullptr;
};

TEST_F(TitleScreenTest, EachButtonStandsAtItsPointAndMakesItsChoice) {
    // The rows run from top to bottom of the screen, which is not the order of the button indexes:
    // button 3 stands highest, button 1 lowest.
    const struct {
        int button;
        int32_t y;
        int32_t choice;
    } cases[] = {{3, 393, TITLE_CHOICE_START},
                 {2, 416, TITLE_CHOICE_INTRO},
                 {0, 440, TITLE_CHOICE_OFFLINE},
                 {1, 463, TITLE_CHOICE_EXIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_title->SetPosition(50, 70);  // the buttons keep their screen points
        EXPECT_EQ(m_title->GetButton(c.button)->GetX(), 345);
        EXPECT_EQ(m_title->GetButton(c.button)->GetY(), c.y);
        // Clears the last round's choice, so that a click that does nothing cannot pass on an old
        // value.
        m_title->SetChoice(TITLE_CHOICE_NONE);
        // Five pixels inside the button's corner: for the start button at (345, 393) the click
        // lands on (350, 398).
        m_driver.Click(0, 350, c.y + 5);
        m_driver.Frame(2);
        EXPECT_EQ(m_title->GetChoice(), c.choice);
        // Expected false for the start row and true from the intro row on. Buttons 0 and 1 come
        // after it, so the flag must still be set although the choice was reset; reordering the
        // rows would break this check.
        EXPECT_EQ(m_title->IntroChosen(), c.choice == TITLE_CHOICE_INTRO || c.button < 2);
    }
}

TEST_F(TitleScreenTest, EnterStartsAndEscapeExits) {
    Key(playtest::kScanEscape, plat::VK_ESCAPE);
    EXPECT_EQ(m_title->GetChoice(), TITLE_CHOICE_EXIT);
    Key(playtest::kScanEnter, plat::VK_RETURN);
    EXPECT_EQ(m_title->GetChoice(), TITLE_CHOICE_START);
    m_title->SetActive(false, false);
    // Enter left the start choice behind; without this reset the check below could not tell an
    // ignored key from an accepted one.
    m_title->SetChoice(TITLE_CHOICE_NONE);
    Key(playtest::kScanEnter, plat::VK_RETURN);
    EXPECT_EQ(m_title->GetChoice(), TITLE_CHOICE_NONE);
}

// A record of another type under the list's or the terms' id changes
// nothing and is reported unread.
TEST_F(TitleScreenTest, ARecordOfAnotherTypeIsReportedUnread) {
    m_title->Open(true, false);
    CMultiServerWindow* list = m_title->GetServerSelect();
    ASSERT_NE(list, nullptr);
    ScopedUnreadRecordsExpected expected;
    // Bare base payloads carry the right ids but not the derived types the handlers need, so
    // matching on the id alone is not enough.
    for (uint32_t id : {MSG_SERVER_LIST, MSG_SHOW_TERMS})
        PostMessageTo(0, m_title, 0, id, std::make_unique<CMsgPayload>(id), nullptr);
    m_driver.Frame();
    EXPECT_TRUE(list->IsWaitingForList());
    EXPECT_EQ(m_title->GetTermsWindow(), nullptr);
    EXPECT_EQ(expected.Reports(),
              (std::vector<std::string>{"title screen " + std::to_string(MSG_SERVER_LIST),
                                        "title screen " + std::to_string(MSG_SHOW_TERMS)}));
}

TEST_F(TitleScreenTest, TheWayInFromTheWorldListToTheLogInWindow) {
    m_title->Open(true, false);
    CMultiServerWindow* list = m_title->GetServerSelect();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsDrawOn());
    EXPECT_TRUE(IsServerConnected());
    EXPECT_TRUE(list->IsWaitingForList());

    CServerListEntry world;
    world.worldId = 7;
    std::snprintf(world.name, sizeof(world.name), "Lindow");
    // Must be in the session before the record is handled, since the record itself is posted
    // without any entries.
    GameSession().m_serverList = {world};
    PostMessageTo(0, m_title, 0, MSG_SERVER_LIST, std::make_unique<CServerListMsg>(), nullptr);
    m_driver.Frame();
    EXPECT_FALSE(list->IsWaitingForList());
    EXPECT_EQ(list->GetServerCount(), 1);

    // The world entry goes out; the server's terms come next.
    list->SelectServer();
    EXPECT_TRUE(list->IsWaiting());
    PostMessageTo(0, m_title, 0, MSG_SHOW_TERMS, std::make_unique<CShowTermsMsg>(), nullptr);
    m_driver.Frame();
    CStipulationWindow* terms = m_title->GetTermsWindow();
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(terms->IsDrawOn());
    EXPECT_FALSE(list->IsDrawOn());
    EXPECT_FALSE(terms->GetAgreeButton()->IsInputOn());  // no text yet
    // Enter must not agree to terms that have not been shown yet, just as the button refuses
    // input.
    Key(playtest::kScanEnter, plat::VK_RETURN);
    EXPECT_EQ(terms->GetResult(), TERMS_RESULT_NONE);
    GameSession().m_termsText = "Play fair.";
    GameSession().m_termsReady = 1;
    m_driver.Frame();
    EXPECT_TRUE(terms->GetAgreeButton()->IsInputOn());
    terms->SetActive(true, false);
    Key(playtest::kScanEnter, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_FALSE(terms->IsDrawOn());

    CInsertAccountWindow* login = m_title->GetLoginWindow();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(list->IsDrawOn());
    EXPECT_TRUE(login->IsDrawOn());
    EXPECT_STREQ(login->GetServerName(), "Lindow");
    // The chosen world's name is also kept in the options block, as a null-terminated string in
    // raw bytes, hence the cast.
    EXPECT_STREQ(reinterpret_cast<const char*>(g_options.m_block + OPT_TEXT_1), "Lindow");

    // Cancelling goes back to the list on a new connection.
    login->CancelLogin();
    m_driver.Frame();
    EXPECT_FALSE(login->IsDrawOn());
    EXPECT_TRUE(list->IsDrawOn());
    EXPECT_TRUE(IsServerConnected());
}

// The terms are laid out once when they arrive: the frames after ask for no
// memory in proportion to the text (a long text laid out anew each frame did).
TEST_F(TitleScreenTest, TheTermsAreLaidOutOnceWhenTheyArrive) {
    m_title->Open(true, false);
    PostMessageTo(0, m_title, 0, MSG_SHOW_TERMS, std::make_unique<CShowTermsMsg>(), nullptr);
    m_driver.Frame();
    CStipulationWindow* terms = m_title->GetTermsWindow();
    ASSERT_NE(terms, nullptr);
    std::string text;
    for (int line = 0; line < 120; ++line)
        text += "Every player keeps to the rules of the sample world, line " + std::to_string(line) + ".\n";
    GameSession().m_termsText = text;
    GameSession().m_termsReady = 1;
    m_driver.Frame();
    // Each of the 120 lines ends in a newline, so an empty row follows the last one: 121 rows,
    // less those visible at once.
    EXPECT_EQ(terms->GetScrollBar()->GetMaximum(), 121 - TERMS_LINES);
    size_t peak = 0;
    {
        // Metering starts after the frame that laid the text out, so only the repeated updates and
        // draws count.
        qmtest::AllocMeter meter;
        for (int frame = 0; frame < 3; ++frame) {
            terms->Update();
            terms->Draw();
        }
        peak = meter.Peak();
    }
    // The text has 7,450 characters, so the limit is 1,862: a single copy of it in any of the
    // three frames would exceed that.
    EXPECT_LT(peak, text.size() / 4);
}

}  // namespace
