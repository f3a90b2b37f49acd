// Gambambo: the start button following both sides' stakes, the server's
// sides, slots and results held to their ranges, the round from the ready
// flags through the intro, the choice and the result to the play-again
// question, the drop and take-back zones, the bet box, and the byte-exact
// requests, with the controls and the choices clicked through the input
// queue.
#include "windows/features/gambambo_win.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/message.h"
#include "net/handlers/item_records.h"
#include "net/handlers/window_records.h"
#include "tests/support/byte_append.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"

namespace {

using storagetest::Bytes;
using storagetest::Row;

constexpr uint32_t kRival = 77;
Bytes GambamboRequest(Bytes rest) {
    Bytes out = {78, 1};
    qmtest::AppendBytes(out, rest.begin(), rest.end());
    return out;
}

class GambamboTest : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        MakeOtherPlayer(kRival, "Rival", 12, 10);
        m_game = m_driver.Add(new CGambamboWin);
        m_game->Hide();
        m_x = m_game->GetX();
        m_y = m_game->GetY();
    }
    void Stake(uint8_t side, uint8_t slot, Row row, uint16_t count = 1) {
        CExchangeItemMsg record;
        record.m_id = MSG_GAMBAMBO_ITEM;
        record.m_b1 = side;
        record.m_b2 = slot;
        record.m_v1 = itemtest::kIds[row];
        record.m_word = count;
        m_game->SetSlotItem(side, slot, record);
    }
    // A server record through the window's queue, handled in the next frame.
    void Post(uint32_t id, std::unique_ptr<CMsgPayload> payload) {
        PostMessageTo(0, m_game, 0, id, std::move(payload), nullptr);
        m_driver.Frame();
    }
    void Step(uint8_t sub, uint8_t a = 0, uint8_t b = 0, uint32_t value = 0) {
        auto step = std::make_unique<CGambamboStepMsg>(MSG_GAMBAMBO_STEP);
        step->m_subCode = sub;
        step->m_a = a;
        step->m_b = b;
        step->m_value = value;
        Post(MSG_GAMBAMBO_STEP, std::move(step));
    }
    bool StartShown() { return m_game->GetStartButton()->IsInputOn(); }
    // Both sides staked and ready, the intro over: choosing.
    void ToChoosing() {
        m_game->StartGame(kRival);
        Stake(0, 0, itemtest::kPotion, 3);
        m_game->SetBet(1, 50);
        Press(m_game->GetStartButton());
        Step(5, 1);
        m_driver.Frame();
        ASSERT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_CHOOSING));
        Sent();
    }
    // A round played to a win or a loss (result 0 or 2) and its result shown
    // its two seconds: the window asks to play again.
    void ToAsking(int choice, uint8_t result) {
        ToChoosing();
        ClickChoice(choice);
        Step(6, result);
        m_driver.Clock().Advance(GAMBAMBO_RESULT_MS + 1);
        m_driver.Frame();
        ASSERT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_ASKING));
    }
    void ClickAt(int32_t x, int32_t y, int button = 0) {
        m_driver.MoveTo(x, y);
        m_driver.Click(button, x, y);
        m_driver.Frame();
    }
    // The middle of choice k.
    void ClickChoice(int k) { ClickAt(m_x + 21 + 45 * k + 20, m_y + 300); }

    CGambamboWin* m_game = nullptr;
    int32_t m_x = 0, m_y = 0;
};

TEST_F(GambamboTest, TheStartButtonFollowsBothSidesStakes) {
    m_game->StartGame(kRival);
    EXPECT_TRUE(m_game->IsDrawOn());
    EXPECT_STREQ(m_game->GetOpponentName(), "Rival");
    EXPECT_TRUE(m_game->GetStartButton()->IsDrawOn());
    EXPECT_FALSE(StartShown());
    Stake(1, 2, itemtest::kSword);
    m_game->SetBet(1, 100);
    EXPECT_FALSE(StartShown());  // only the opponent staked
    m_game->SetBet(0, 40);
    EXPECT_TRUE(StartShown());
    EXPECT_STREQ(m_game->GetBetBox()->GetCurrentText(), "40");
    m_game->SetBet(0, 0);
    EXPECT_FALSE(StartShown());
    Stake(0, 4, itemtest::kPotion, 7);
    EXPECT_TRUE(StartShown());
    EXPECT_EQ(m_game->GetSlot(0, 4)->GetCount(), 7u);
    EXPECT_EQ(m_game->GetSlot(0, 4)->GetState(), uint32_t(ITEM_LIKE_INVENTORY_20));
    m_game->ClearSlotItem(0, 4);
    EXPECT_FALSE(StartShown());
    // A character out of view.
    m_game->StartGame(12345);
    EXPECT_STREQ(m_game->GetOpponentName(), GAMBAMBO_UNKNOWN_PLAYER);
    EXPECT_EQ(m_game->GetSlot(1, 2), nullptr);
    EXPECT_EQ(m_game->GetBet(1), 0u);
}

TEST_F(GambamboTest, SidesSlotsAndResultsOutOfRangeAreIgnored) {
    m_game->StartGame(kRival);
    Stake(2, 0, itemtest::kPotion);
    Stake(0, 5, itemtest::kPotion);
    Stake(255, 255, itemtest::kPotion);
    for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < GAMBAMBO_SLOTS; ++slot) EXPECT_EQ(m_game->GetSlot(side, slot), nullptr);
    Stake(1, 4, itemtest::kSword);
    Step(3, 1, 5);
    Step(3, 2, 4);
    EXPECT_NE(m_game->GetSlot(1, 4), nullptr);
    Step(4, 2, 0, 500);
    Step(5, 2);
    Step(8, 7);
    EXPECT_EQ(m_game->GetBet(0) + m_game->GetBet(1), 0u);
    EXPECT_FALSE(m_game->IsReady(0) || m_game->IsReady(1));
    ToChoosing();
    ClickChoice(1);
    Step(6, 3);
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_CHOSEN));
    Step(6, 1);
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_RESULT));
}

TEST_F(GambamboTest, TheServerDrivesTheWindowThroughItsQueue) {
    auto start = std::make_unique<CGambamboStepMsg>(MSG_GAMBAMBO_START);
    start->m_value = kRival;
    Post(MSG_GAMBAMBO_START, std::move(start));
    EXPECT_TRUE(m_game->IsDrawOn());
    auto item = std::make_unique<CExchangeItemMsg>();
    item->m_id = MSG_GAMBAMBO_ITEM;
    item->m_b1 = 1;
    item->m_b2 = 3;
    item->m_v1 = itemtest::kIds[itemtest::kScroll];
    std::snprintf(item->m_name, sizeof item->m_name, "%s", "Old Scroll");
    Post(MSG_GAMBAMBO_ITEM, std::move(item));
    ASSERT_NE(m_game->GetSlot(1, 3), nullptr);
    EXPECT_STREQ(m_game->GetSlot(1, 3)->GetName(), "Old Scroll");
    EXPECT_EQ(m_game->GetSlot(1, 3)->GetCount(), 1u);
    Step(4, 1, 0, 250);
    EXPECT_EQ(m_game->GetBet(1), 250u);
    Step(3, 1, 3);
    EXPECT_EQ(m_game->GetSlot(1, 3), nullptr);
    // The server's close sends no leave.
    Step(7);
    EXPECT_FALSE(m_game->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
}

// A record of another type under a game id is let go unread, and reported.
TEST_F(GambamboTest, ARecordOfAnotherTypeIsReportedUnread) {
    ScopedUnreadRecordsExpected expected;
    const size_t before = UnreadRecordReports().size();
    Post(MSG_GAMBAMBO_START, std::make_unique<CExchangeItemMsg>());
    EXPECT_FALSE(m_game->IsDrawOn());
    ASSERT_EQ(UnreadRecordReports().size(), before + 1);
    EXPECT_EQ(UnreadRecordReports().back().rfind("GAMBAMBO_WIN ", 0), 0u);
}

TEST_F(GambamboTest, BothReadyPlaysTheIntroThenTheChoosing) {
    m_game->StartGame(kRival);
    Stake(0, 0, itemtest::kPotion, 3);
    m_game->SetBet(1, 50);
    Step(5, 1);
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_STAKING));
    Press(m_game->GetStartButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({5})}));
    EXPECT_TRUE(m_game->IsReady(0));
    EXPECT_FALSE(StartShown());
    // The server takes the player's ready back: staking again.
    Step(8, 0);
    EXPECT_FALSE(m_game->IsReady(0));
    EXPECT_TRUE(StartShown());
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_STAKING));
    Press(m_game->GetStartButton());
    m_game->SetConfirmed(0);
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_INTRO));
    // The intro's picture is missing here: it ends at once.
    m_driver.Frame();
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_CHOOSING));
}

TEST_F(GambamboTest, AChoiceAndTheResultShowTheOpponentsChoice) {
    struct Case {
        int choice;
        uint8_t result;
        uint32_t opponent;
        bool stakesKept;
    } cases[] = {
        {1, 0, 0, false}, {1, 2, 2, false}, {1, 1, 1, true}, {0, 0, 2, false}, {2, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice) + " result " + std::to_string(c.result));
        ToChoosing();
        ClickAt(m_x + 20, m_y + 300);  // left of the choices
        EXPECT_TRUE(Sent().empty());
        ClickChoice(c.choice);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({6, uint8_t(c.choice)})}));
        EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_CHOSEN));
        ClickChoice(c.choice);  // chosen already
        EXPECT_TRUE(Sent().empty());
        Step(6, c.result);
        EXPECT_EQ(m_game->GetOpponentChoice(), c.opponent);
        EXPECT_TRUE(m_game->IsOpponentChoiceShown());
        EXPECT_EQ(m_game->GetSlot(0, 0) != nullptr, c.stakesKept);
        EXPECT_EQ(m_game->GetBet(1) != 0, c.stakesKept);
        m_game->Hide();
        Sent();
    }
}

TEST_F(GambamboTest, ADrawKeepsTheStakesAndPlaysAgainAfterTwoSeconds) {
    ToChoosing();
    ClickChoice(2);
    Step(6, 1);
    m_driver.Clock().Advance(GAMBAMBO_RESULT_MS - 200);
    m_driver.Frame();
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_RESULT));
    m_driver.Clock().Advance(200);
    m_driver.Frame();
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_INTRO));
    EXPECT_FALSE(m_game->IsOpponentChoiceShown());
    EXPECT_NE(m_game->GetSlot(0, 0), nullptr);
    EXPECT_EQ(m_game->GetBet(1), 50u);
    m_driver.Frame();
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_CHOOSING));
}

TEST_F(GambamboTest, AWinOrALossAsksToPlayAgain) {
    for (bool again : {true, false}) {
        SCOPED_TRACE(again ? "OK" : "Cancel");
        ToAsking(0, again ? 0 : 2);
        CMessageBox* box = m_game->GetReplayBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/631"}));
        Sent();
        Press(again ? static_cast<CBaseWindow*>(box->GetOkButton()) : box->GetCancelButton());
        m_driver.Frame();
        // Answered, the question is gone from the screen.
        EXPECT_TRUE(Boxes().empty());
        if (again) {
            EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_STAKING));
            EXPECT_STREQ(m_game->GetOpponentName(), "Rival");
            EXPECT_TRUE(Sent().empty());
            m_game->Hide();
            EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({7})}));
        } else {
            EXPECT_FALSE(m_game->IsDrawOn());
            EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({7})}));
        }
        // Closed once: the leave is not sent again, and the question went with the window.
        m_game->Hide();
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(m_game->GetReplayBox(), nullptr);
    }
}

// The play-again question is open when the server moves the game on
// without its answer (a new game accepted, a side ready or no longer ready):
// the question goes, rather than stay on the screen with buttons that do
// nothing.
TEST_F(GambamboTest, ThePlayAgainQuestionGoesWhenTheServerMovesOn) {
    struct Case {
        const char* what;
        std::function<void()> server;
        bool staking;  // back to staking (else on to the intro and the choosing)
    } const cases[] = {
        {"a new game accepted",
         [this] {
             auto start = std::make_unique<CGambamboStepMsg>(MSG_GAMBAMBO_START);
             start->m_value = kRival;
             Post(MSG_GAMBAMBO_START, std::move(start));
         },
         true},
        {"the own side no longer ready", [this] { Step(8, 0); }, true},
        {"both sides ready again",
         [this] {
             Step(5, 0);
             Step(5, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToAsking(0, 0);
        ASSERT_EQ(Boxes(), (std::vector<std::string>{"14/631"}));
        c.server();
        m_driver.Frame();
        if (c.staking)
            EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_STAKING));
        else
            EXPECT_NE(m_game->GetState(), uint32_t(GAMBAMBO_ASKING));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(m_game->GetReplayBox(), nullptr);
        m_game->Hide();
        m_driver.Frame();
        Sent();
    }
}

// Another window's box with the play-again question's id is that window's:
// the round's end asks in a box of its own, and neither the answer nor
// closing the game takes the other box away.
TEST_F(GambamboTest, ThePlayAgainQuestionLeavesAnotherWindowsBox) {
    auto* foreign = new CMessageBox("elsewhere", true, true, false, 0);
    foreign->SetKindId(GAMBAMBO_REPLAY_BOX);
    m_driver.Mgr().AddChild(foreign);
    foreign->Hide();
    const CWeakRef other(foreign);
    ToAsking(1, 2);
    CMessageBox* replay = m_game->GetReplayBox();
    ASSERT_TRUE(replay && replay != foreign);
    EXPECT_TRUE(replay->IsVisibleInTree());
    EXPECT_FALSE(foreign->IsVisibleInTree());

    Press(replay->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(m_game->GetState(), uint32_t(GAMBAMBO_STAKING));
    EXPECT_EQ(m_game->GetReplayBox(), nullptr);
    Press(m_game->GetCloseButton());
    m_driver.Frame(2);
    EXPECT_FALSE(m_game->IsDrawOn());
    ASSERT_TRUE(other);
    EXPECT_TRUE(m_driver.Mgr().HasWindow(foreign));
}

TEST_F(GambamboTest, ItemsAreDroppedAndTakenBackInTheOwnRowOnly) {
    m_game->StartGame(kRival);
    auto potion = Make(itemtest::kPotion);
    potion->SetSlotIndex(12);
    auto cursed = Make(itemtest::kCursed);
    struct Case {
        const char* what;
        int32_t dx, dy;
        bool accepted;
        std::vector<Bytes> sent;
    } cases[] = {
        {"the row's left edge is slot 0", 14, 100, true, {GambamboRequest({2, 12, 0, 0, 9})}},
        {"slot 2", 90, 68, true, {GambamboRequest({2, 12, 2, 0, 9})}},
        {"the row's right edge is past slot 4", 180, 143, true, {}},
        {"below the row", 90, 144, false, {}},
        {"the opponent's row", 300, 100, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_game->CanDropItem(potion.get(), m_x + c.dx, m_y + c.dy), c.accepted);
        m_game->OnItemDrop(m_x + c.dx, m_y + c.dy, potion.get(), 9);
        EXPECT_EQ(Sent(), c.sent);
    }
    EXPECT_FALSE(m_game->CanDropItem(cursed.get(), m_x + 40, m_y + 100));
    // Taking back: a right click on a slot that holds an item.
    Stake(0, 1, itemtest::kPotion);
    ClickAt(m_x + 25, m_y + 100, 1);  // slot 0: empty
    ClickAt(m_x + 60, m_y + 100, 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({3, 1})}));
    EXPECT_NE(m_game->GetSlot(0, 1), nullptr);  // until the server clears it
    // Ready: neither drops nor take-backs.
    m_game->SetBet(1, 5);
    Press(m_game->GetStartButton());
    Sent();
    EXPECT_FALSE(m_game->CanDropItem(potion.get(), m_x + 40, m_y + 100));
    m_game->OnItemDrop(m_x + 40, m_y + 100, potion.get(), 1);
    ClickAt(m_x + 60, m_y + 100, 1);
    EXPECT_TRUE(Sent().empty());
}

// A stack let go over the own row asks how many; a count of 0 typed there
// stakes nothing.
TEST_F(GambamboTest, ACountOfZeroTypedForAStackStakesNothing) {
    m_game->StartGame(kRival);
    EXPECT_TRUE(DropStackAndTypeZero(m_x + 14, m_y + 100));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GambamboTest, TheBetBoxSendsAChangedBetOnEnter) {
    m_game->StartGame(kRival);
    m_game->SetActive(true, false);
    CEditBox* box = m_game->GetBetBox();
    EXPECT_EQ(box->GetMaximum(), 1000);  // the player's money
    box->UpdateRect();
    const WindowRect r = box->GetRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(box->IsActiveFlag());
    box->SetText("250");
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_FALSE(box->IsActiveFlag());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({4, 0, 0, 0, 250})}));
    EXPECT_EQ(m_game->GetBet(0), 250u);
    // The same number again sends nothing.
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_TRUE(Sent().empty());
}

// The game closed (by its close button or by the server) while the bet box
// has the keyboard: the box gives it up with the window.
TEST_F(GambamboTest, ClosingTheGameTakesTheKeyboardFromTheBetBox) {
    for (bool byServer : {false, true}) {
        SCOPED_TRACE(byServer ? "the server's close" : "the close button");
        m_game->StartGame(kRival);
        m_game->SetActive(true, false);
        CEditBox* box = m_game->GetBetBox();
        box->UpdateRect();
        const WindowRect r = box->GetRect();
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_TRUE(box->IsActiveFlag());
        if (byServer)
            Step(7);
        else
            Press(m_game->GetCloseButton());
        m_driver.Frame();
        EXPECT_FALSE(m_game->IsDrawOn());
        EXPECT_FALSE(box->IsActiveFlag());
        Sent();
    }
}

// The bet may reach all the player's money, 2^31 and more too.
TEST_F(GambamboTest, ABetOfTwoToTheThirtyFirstOrMoreGoesWhole) {
    Values()[VALUE_MONEY] = 3000000000u;
    m_game->StartGame(kRival);
    m_game->SetActive(true, false);
    CEditBox* box = m_game->GetBetBox();
    EXPECT_EQ(box->GetMaximum(), 3000000000);
    box->UpdateRect();
    const WindowRect r = box->GetRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(box->IsActiveFlag());
    box->SetText("3000000000");
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({4, 0xB2, 0xD0, 0x5E, 0x00})}));
    EXPECT_EQ(m_game->GetBet(0), 3000000000u);
}

// The play-again question holds the game, its close button aside: the game
// is not dragged away from the question over it, and closed under the
// question it leaves once and the question goes with it.
TEST_F(GambamboTest, TheCloseButtonLeavesUnderThePlayAgainQuestion) {
    ToAsking(0, 2);
    ASSERT_NE(m_game->GetReplayBox(), nullptr);
    Sent();
    // A fast hand: the press and its moves within one frame.
    m_driver.MoveTo(m_x + 60, m_y + 8);
    m_driver.Frame();
    m_driver.Press(0, m_x + 60, m_y + 8);
    m_driver.MoveTo(m_x + 110, m_y + 38);
    m_driver.MoveTo(m_x + 160, m_y + 68);
    m_driver.Frame();
    m_driver.Release(0, m_x + 160, m_y + 68);
    m_driver.Frame();
    EXPECT_EQ(m_game->GetX(), m_x);
    EXPECT_EQ(m_game->GetY(), m_y);
    Press(m_game->GetCloseButton());
    m_driver.Frame();
    EXPECT_FALSE(m_game->IsDrawOn());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({7})}));
}

TEST_F(GambamboTest, ClosingARunningGameLeavesOnce) {
    m_game->StartGame(kRival);
    Press(m_game->GetCloseButton());
    EXPECT_FALSE(m_game->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{GambamboRequest({7})}));
    m_game->Hide();
    EXPECT_TRUE(Sent().empty());
    // The other requests' bytes.
    GameSession().SendGambamboInvite(0x01020304);
    GameSession().SendGambamboInviteAnswer(0x01020304, 1);
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{GambamboRequest({0, 1, 2, 3, 4}), GambamboRequest({1, 1, 2, 3, 4, 1})}));
}

}  // namespace
