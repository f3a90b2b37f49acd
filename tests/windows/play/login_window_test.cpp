// The log-in window: the remembered account id, the wait for the answer and
// where the focus goes after a refusal.
#include "windows/play/login_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/config.h"
#include "data/text_tables.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "tests/windows/play/play_fixture.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"

using playtest::PlayWindowTest;

namespace {

// Builds a saved-id file image: the count as four bytes, lowest first, then the id bytes as given.
// A count of 17 becomes 11 00 00 00 in hex. The count is not checked against the bytes, so a case
// can pass a count that lies about its id.
std::string SavedIdBytes(uint32_t count, const std::string& bytes) {
    std::string file(4, '\0');
    for (int i = 0; i < 4; ++i) file[size_t(i)] = char((count >> (8 * i)) & 0xFF);
    return file + bytes;
}

// Runs the log-in window on a connected session. Tests play the server by posting a notice to the
// session and then running a frame, in which the window handles it.
class LoginWindowTest : public PlayWindowTest {
protected:
    LoginWindowTest() {
        Connect();
        m_login = m_driver.Add(new CInsertAccountWindow);
        m_login->SetSize(280, 190);
        m_login->SetActive(true, false);
    }
    // Logs in as "alice" and leaves the wait running.
    void Submit() {
        m_login->GetAccountBox()->SetText("alice");
        m_login->GetPasswordBox()->SetText("secret");
        m_login->SubmitLogin();
        // A fatal assertion in a helper leaves just the helper, so a calling test runs on after a
        // failure here.
        ASSERT_TRUE(m_login->IsWaiting());
    }
    // Counts the message boxes now open. Boxes stay open between steps of a test, so callers take
    // the count beforehand and compare the difference.
    int32_t MessageBoxes() {
        std::vector<CBaseWindow*> boxes;
        return m_driver.Mgr().FindAllWindowsByName(MESSAGE_BOX_NAME, &boxes);
    }

    // Handed to the driver on creation; the fixture never deletes it.
    CInsertAccountWindow* m_login = nullptr;
};

TEST_F(LoginWindowTest, SavedIdFileRoundTripAndDamagedFiles) {
    ASSERT_TRUE(WriteSavedAccountId("alice"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(SAVED_ID_FILE, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), SavedIdBytes(5, "alice"));
    EXPECT_EQ(ReadSavedAccountId(), "alice");
    // The id is 17 bytes, one over the limit of 16. The refused write must also leave the earlier
    // file intact, which the next read checks.
    EXPECT_FALSE(WriteSavedAccountId("seventeen-letters"));
    EXPECT_EQ(ReadSavedAccountId(), "alice");

    const struct {
        const char* what;
        std::string file;
        // No value means the file must be rejected; an empty string is a valid saved id of length
        // zero. The last case has a fitting count of 5 but is 4 + 5 + 12 = 21 bytes long, one more
        // than the longest valid file of 4 + 16.
        std::optional<std::string> id;
    } cases[] = {
        {"sixteen bytes", SavedIdBytes(16, "0123456789abcdef"), "0123456789abcdef"},
        {"count above sixteen", SavedIdBytes(17, "0123456789abcdefg"), std::nullopt},
        {"huge count", SavedIdBytes(0xFFFFFFFF, "alice"), std::nullopt},
        {"count past the file", SavedIdBytes(6, "alice"), std::nullopt},
        {"short", std::string("\x05\0", 2), std::nullopt},
        {"empty id", SavedIdBytes(0, ""), ""},
        {"longer than any saved id", SavedIdBytes(5, "alice") + std::string(12, '\0'), std::nullopt},
    };
    // LoadSavedID uses the file only while this option is on, so without it no case would reach
    // the box.
    g_options.SetByte(OPT_REMEMBER_ID, 1);
    g_config.m_accountName = "carol";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.WriteFile(SAVED_ID_FILE, c.file);
        EXPECT_EQ(ReadSavedAccountId(), c.id);
        // A damaged file is as good as none: the start-up account stays in
        // its box, which takes the focus.
        m_login->LoadSavedID();
        // The test is on presence, not emptiness: the empty id must clear the box rather than
        // leave "carol". Since the window is shared by the cases, a damaged file after a good one
        // also shows that the previous id does not linger.
        EXPECT_STREQ(m_login->GetAccountBox()->GetCurrentText(), c.id ? c.id->c_str() : "carol");
        EXPECT_EQ(m_login->GetAccountBox()->IsFocused(), !c.id);
    }
}

// The option is off for the first half, so neither loading nor submitting may touch the file; the
// second half repeats both with it on.
TEST_F(LoginWindowTest, TheFileIsUsedOnlyWhileTheIdIsRemembered) {
    m_dir.WriteFile(SAVED_ID_FILE, SavedIdBytes(3, "bob"));
    m_login->LoadSavedID();
    EXPECT_STREQ(m_login->GetAccountBox()->GetCurrentText(), "");
    EXPECT_TRUE(m_login->GetAccountBox()->IsFocused());
    Submit();
    EXPECT_EQ(ReadSavedAccountId(), "bob");  // untouched

    g_options.SetByte(OPT_REMEMBER_ID, 1);
    // The refusal ends the first log-in's wait, so the second Submit starts from an idle window.
    GameSession().PostSessionNotice(1, 0, "no");
    m_driver.Frame();
    m_login->LoadSavedID();
    EXPECT_STREQ(m_login->GetAccountBox()->GetCurrentText(), "bob");
    EXPECT_TRUE(m_login->GetPasswordBox()->IsFocused());
    Submit();
    // The id is written on submitting, before any answer from the server.
    EXPECT_EQ(ReadSavedAccountId(), "alice");
}

TEST_F(LoginWindowTest, ClickingTheRememberBoxSwitchesItAndSavesTheOptions) {
    const int32_t x = m_login->GetX() + 260, y = m_login->GetY() + 70;
    m_driver.Click(0, x, y);
    m_driver.Frame(2);
    EXPECT_EQ(g_options.GetByte(OPT_REMEMBER_ID), 1);
    // Wiping the options in memory and loading them again proves that the click wrote them to
    // disk. The copy then puts the full set back.
    COptions saved = g_options;
    g_options = COptions{};
    LoadOptions();
    EXPECT_EQ(g_options.GetByte(OPT_REMEMBER_ID), 1);
    g_options = saved;
    m_driver.Clock().Advance(1000);  // not a double click
    // Without a picture the window has no rectangle, so the manager took the
    // click as one outside every window and deactivated it.
    m_login->SetActive(true, false);
    m_driver.Click(0, x, y);
    m_driver.Frame(2);
    EXPECT_EQ(g_options.GetByte(OPT_REMEMBER_ID), 0);
}

TEST_F(LoginWindowTest, TheLogInGoesOutAndEnterWhileWaitingDoesNothing) {
    Submit();
    EXPECT_STREQ(GameSession().m_account, "alice");
    // Taken after the log-in is queued, so the later comparison holds however many messages one
    // log-in needs.
    const size_t queued = GameSession().QueuedMessages();
    EXPECT_GE(queued, 1u);
    EXPECT_FALSE(m_login->GetButton(CInsertAccountWindow::kConnect)->IsInputOn());
    EXPECT_TRUE(m_login->GetButton(CInsertAccountWindow::kConnect)->IsDrawOn());
    Key(playtest::kScanEnter, plat::VK_RETURN);
    EXPECT_EQ(GameSession().QueuedMessages(), queued);
    Key(playtest::kScanEscape, plat::VK_ESCAPE);
    EXPECT_EQ(m_login->GetResult(), LOGIN_RESULT_NONE);
}

TEST_F(LoginWindowTest, RefusalTextsUpTo44BytesShowInTheStatusLine) {
    // 44 bytes is the longest text the status line takes. From 45 on, a message box opens and the
    // line shows a fixed table text instead.
    for (size_t length : {size_t(44), size_t(45), size_t(300)}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        Submit();
        GameSession().PostSessionNotice(1, 0, text.c_str());
        // Counted before the frame, because the notice is handled, and the box opened, inside it.
        const int32_t boxes = MessageBoxes();
        m_driver.Frame();
        EXPECT_FALSE(m_login->IsWaiting());
        EXPECT_TRUE(m_login->GetButton(CInsertAccountWindow::kConnect)->IsInputOn());
        if (length == 44) {
            EXPECT_EQ(m_login->GetMessageLine(), text);
            EXPECT_EQ(MessageBoxes(), boxes);
        } else {
            EXPECT_STREQ(m_login->GetMessageLine(), GetTableText(14, 325));
            EXPECT_EQ(MessageBoxes(), boxes + 1);
        }
    }
}

TEST_F(LoginWindowTest, TheLoginStateNamesTheBoxToFocus) {
    const struct {
        int32_t state;
        // Both false means that neither box may have the focus. State 4 follows a case that
        // focused the password box, so that focus must be gone too.
        bool account, password;
    } cases[] = {{3, true, false}, {21, true, false}, {5, false, true}, {22, false, true}, {4, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Submit();
        GameSession().PostSessionNotice(1, 0, "refused");
        // Set before the frame, since the window looks at the state when it handles the refusal
        // there.
        GameSession().m_loginResult = c.state;
        m_driver.Frame();
        EXPECT_EQ(m_login->GetAccountBox()->IsFocused(), c.account);
        EXPECT_EQ(m_login->GetPasswordBox()->IsFocused(), c.password);
    }
}

TEST_F(LoginWindowTest, TheWaitEndsByAnswerTimeOrLostConnection) {
    Submit();
    GameSession().PostSessionNotice(1, 1, "");
    m_driver.Frame();
    EXPECT_EQ(m_login->GetResult(), LOGIN_RESULT_LOGGED_IN);
    EXPECT_FALSE(m_login->IsWaiting());

    m_login->SetResult(LOGIN_RESULT_NONE);
    // Frames no longer move the clock, so the wait can be measured to the millisecond.
    m_driver.SetFrameTime(0);
    Submit();
    const int32_t boxes = MessageBoxes();
    // The limit itself still counts as waiting; the wait ends one millisecond later.
    m_driver.Clock().Advance(LOGIN_WAIT_MS);
    m_driver.Frame();
    EXPECT_TRUE(m_login->IsWaiting());
    m_driver.Clock().Advance(1);
    m_driver.Frame();
    EXPECT_FALSE(m_login->IsWaiting());
    EXPECT_EQ(MessageBoxes(), boxes + 1);
    EXPECT_EQ(m_login->GetResult(), LOGIN_RESULT_NONE);

    Submit();
    g_connection->Close();
    m_driver.Frame();
    EXPECT_FALSE(m_login->IsWaiting());
    // The one extra box is still the time-out's: a lost connection ends the wait without opening
    // another.
    EXPECT_EQ(MessageBoxes(), boxes + 1);
    EXPECT_TRUE(m_login->GetButton(CInsertAccountWindow::kCancel)->IsInputOn());
}

// Some refusals end the link: the server's answer and its close come in the
// same frame, and the answer is what the player must read.
TEST_F(LoginWindowTest, ARefusalThatEndsTheLinkStillShowsItsText) {
    // Both events are pending when the frame runs. Handling the lost link first would end the wait
    // quietly and drop the text; state 3 then sends the focus to the account box.
    Submit();
    GameSession().PostSessionNotice(1, 0, "This account is closed.");
    GameSession().m_loginResult = 3;
    g_connection->Close();
    m_driver.Frame();
    EXPECT_FALSE(m_login->IsWaiting());
    EXPECT_STREQ(m_login->GetMessageLine(), "This account is closed.");
    EXPECT_TRUE(m_login->GetAccountBox()->IsFocused());
    EXPECT_TRUE(m_login->GetButton(CInsertAccountWindow::kConnect)->IsInputOn());
}

TEST_F(LoginWindowTest, TheWaitGoesOnWhileMovingToTheNextServer) {
    // Accepted log-ins may move the client to another server: that connect
    // is pending when the notice comes.
    Submit();
    GameSession().SetEstablished(1);
    // Must come before Connect, so that the new connection stays pending during the frame. A link
    // that is still connecting must not be taken for a lost one.
    m_sockets.HoldNextConnects(1);
    g_connection->Connect(plat::MakeIPv4(127, 0, 0, 1), 40001);
    m_driver.Frame();
    EXPECT_TRUE(m_login->IsWaiting());
    GameSession().PostSessionNotice(1, 1, "");
    m_driver.Frame();
    EXPECT_EQ(m_login->GetResult(), LOGIN_RESULT_LOGGED_IN);
}

TEST_F(LoginWindowTest, TabMovesBetweenTheBoxes) {
    m_login->LoadSavedID();
    ASSERT_TRUE(m_login->GetAccountBox()->IsFocused());
    Key(playtest::kScanTab, plat::VK_TAB);
    EXPECT_TRUE(m_login->GetPasswordBox()->IsFocused());
    Key(playtest::kScanTab, plat::VK_TAB);
    EXPECT_TRUE(m_login->GetAccountBox()->IsFocused());
}

// The way in by the mouse: a click on the account box, the name typed over
// what it holds; a click on the password box, the password typed; Enter.
// The click on the password box left the keys in the account box, which
// took the password, and the log-in went out for "demosecret".
TEST_F(LoginWindowTest, ClicksChooseTheBoxesTypedInto) {
    // Leaves the focus in the account box, so the password box can gain it only through the click.
    // The frames between the steps let each input take effect before the next.
    m_login->LoadSavedID();
    const int32_t x = m_login->GetX() + 140, account = m_login->GetY() + 71, password = m_login->GetY() + 96;
    m_driver.Click(0, x, account);
    m_driver.Frame();
    m_driver.Type("demo");
    m_driver.Frame();
    m_driver.Click(0, x, password);
    m_driver.Frame();
    ASSERT_TRUE(m_login->GetPasswordBox()->IsFocused());
    m_driver.Type("secret");
    m_driver.Frame();
    Key(playtest::kScanEnter, plat::VK_RETURN);
    EXPECT_STREQ(GameSession().m_account, "demo");
    EXPECT_STREQ(GameSession().m_loginKey, "secret");
}

TEST_F(LoginWindowTest, CancelReconnectsWithoutTheClockMoving) {
    // Declared before the scope that refers to it, so it is destroyed after that scope ends.
    playtest::SessionPoster poster;
    plat::ScopedSocketNotifyPoster posterScope(poster);
    // Drops the fixture's own socket calls, leaving the record to the cancel.
    m_sockets.ClearCalls();
    m_sockets.HoldNextConnects(1);
    // Equal times before and after show that cancelling does not wait for the reconnect, which is
    // still held.
    const uint32_t before = plat::timeGetTime();
    m_login->CancelLogin();
    EXPECT_EQ(plat::timeGetTime(), before);
    EXPECT_EQ(m_login->GetResult(), LOGIN_RESULT_BACK);
    ASSERT_GE(m_sockets.Calls().size(), 4u);
    EXPECT_EQ(m_sockets.Calls()[1], "close");
    EXPECT_EQ(m_sockets.Calls()[4], "connect 127.0.0.1:40000 timeout 10000 held");
    EXPECT_TRUE(g_connection->IsConnecting());

    // A log-in meanwhile sends nothing and ends its wait quietly.
    m_login->SetResult(LOGIN_RESULT_NONE);
    const int32_t boxes = MessageBoxes();
    // Submit sees the wait begin; the next frame ends it because the connection is still pending.
    Submit();
    m_driver.Frame();
    EXPECT_FALSE(m_login->IsWaiting());
    EXPECT_EQ(GameSession().QueuedMessages(), 0u);
    EXPECT_EQ(MessageBoxes(), boxes);

    // Completing the held connect is not enough: its notification must be pumped before the
    // session counts as connected.
    m_sockets.CompleteConnect(g_connection->Socket());
    plat::PumpSocketNotifications();
    EXPECT_TRUE(IsServerConnected());
}

}  // namespace
