// The personal store: the set-up from the server, items offered (the list's
// limits, partial stacks), prices and the name typed through the input
// queue, the opening with its stack splits and byte-exact requests, the
// server's list (refused whole when it names an entry twice or more than
// ten), the total's limit, and the close question.
#include "windows/features/user_store_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "data/slot_object_mgr.h"
#include "tests/support/player_clicks.h"
#include "tests/support/scoped_screen.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/edit_box.h"
#include "ui/edit_mgr.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"

namespace {

using qmreq::operator+;
using qmreq::Text;
using qmreq::U16;
using qmreq::U32;
using storagetest::Bytes;
using storagetest::Row;

class UserStoreTest : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        UseTextInput();
        m_store = m_driver.Add(new CUserStoreWindow);
        const uint32_t looks[2] = {2200001, 2200002};
        m_store->BeginSetup(false, "Heading", 300, 2, looks);
        m_driver.Frame();
    }
    // An item of the row in the player's bag slot.
    CItemIcon* Bag(int32_t slot, Row row, uint32_t count) {
        CSlotObjectMgr* bag = g_pCharMgr->GetPlayer()->GetData()->Container();
        auto* item = dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemtest::kIds[row]));
        item->SetCount(count);
        item->SetSlotIndex(slot);
        bag->AddChild(item);
        bag->PutInSlot(item, uint8_t(slot));
        return item;
    }
    void ClickAt(int32_t x, int32_t y) {
        m_driver.MoveTo(x, y);
        m_driver.Click(0, x, y);
        m_driver.Frame();
    }
    // A price typed into the input a click on the row's price opens.
    void Price(int32_t row, uint32_t price) {
        ClickAt(m_store->GetX() + 200, m_store->GetY() + 71 + 25 * row + 8);
        CNumberInputWindow* input = m_store->GetPriceInput();
        ASSERT_NE(input, nullptr);
        input->SetNumber(price, true);
        m_driver.Key(0x1C, plat::VK_RETURN);
        m_driver.Frame();
        m_driver.Frame();
    }
    // The close question while it shows, or null.
    CMessageBox* CloseQuestion() {
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* b = dynamic_cast<CMessageBox*>(w);
                b && b->IsDrawOn() && b->GetKindId() == USER_STORE_CLOSE_BOX)
                return b;
        return nullptr;
    }
    // The store set up again, a potion priced on its first row, and opened
    // by its OK (pressed as a player's hand does, or straight).
    void SetUpAndOpen(bool asPlayer) {
        const uint32_t looks[1] = {2200001};
        m_store->BeginSetup(false, "Heading", 300, 1, looks);
        m_driver.Frame();
        m_store->AddItem(Bag(3, itemtest::kPotion, 5), 5);
        Price(0, 25);
        if (asPlayer)
            PlayerPress(m_store->GetControl("MYSTOREWIN_OK_BTN"));
        else
            Press(m_store->GetControl("MYSTOREWIN_OK_BTN"));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < m_store->CountEntries(); ++i)
            out.push_back(std::string(m_store->Entry(i).item->GetName()) + "x" +
                          std::to_string(m_store->Entry(i).item->GetCount()) + "@" +
                          std::to_string(m_store->Entry(i).item->GetSlotIndex()));
        return out;
    }

    CUserStoreWindow* m_store = nullptr;
};

TEST_F(UserStoreTest, TheSetUpShowsTheFirstLookAndProposesAName) {
    EXPECT_TRUE(m_store->IsDrawOn());
    EXPECT_EQ(m_store->GetX(), 100);
    EXPECT_EQ(m_store->GetHeading(), "Heading");
    EXPECT_EQ(m_store->GetTaxRate(), 300);
    EXPECT_EQ(m_store->GetLookValue(), 2200001u);
    EXPECT_STREQ(m_store->GetNameBox()->GetCurrentText(), "Me14/390");
    // Twelve looks given: ten kept. None: row 402 and the window stays hidden.
    std::vector<uint32_t> many(12, 2200001);
    m_store->BeginSetup(true, "", 0, 12, many.data());
    EXPECT_EQ(m_store->GetLookCount(), USER_STORE_LOOKS_SENT);
    EXPECT_TRUE(m_store->IsSignboard());
    m_store->BeginSetup(false, "", 0, 0, many.data());
    EXPECT_FALSE(m_store->IsDrawOn());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/402"}));
}

// A proposed name longer than the field is cut between characters: a long
// player name ending in a double-byte character loses it whole.
TEST_F(UserStoreTest, AProposedNameTooLongIsCutBetweenCharacters) {
    const std::string ni = "\x93\xFA";  // one double-byte character
    const struct {
        std::string player, proposed;
    } cases[] = {{std::string(36, 'A') + ni, std::string(36, 'A') + ni},
                 {std::string(37, 'A') + ni, std::string(37, 'A')}};
    const uint32_t looks[1] = {2200001};
    for (const auto& c : cases) {
        std::snprintf(g_pCharMgr->GetPlayer()->m_info, CHAR_TEXT_SIZE, "%s", c.player.c_str());
        m_store->BeginSetup(false, "Heading", 300, 1, looks);
        EXPECT_EQ(std::string(m_store->GetNameBox()->GetCurrentText()), c.proposed) << c.player;
    }
}

TEST_F(UserStoreTest, OfferedItemsKeepToTheListsLimits) {
    CItemIcon* stack = Bag(3, itemtest::kPotion, 5);
    m_store->AddItem(stack, 3);
    EXPECT_EQ(m_store->Entry(0).split, 1);
    EXPECT_EQ(m_store->GetSplitCount(), 1);
    m_store->AddItem(stack, 5);  // the same bag slot again
    for (int32_t slot = 10; slot < 19; ++slot) m_store->AddItem(Bag(slot, itemtest::kScroll, 1), 1);
    EXPECT_EQ(m_store->CountEntries(), USER_STORE_ENTRIES);
    m_store->AddItem(Bag(30, itemtest::kBomb, 1), 1);  // the eleventh
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/400", "14/399"}));
    // A right click on a row offers to take it back; the split count follows.
    m_store->RunPopupAction(0, 0);
    EXPECT_EQ(m_store->CountEntries(), USER_STORE_ENTRIES - 1);
    EXPECT_EQ(m_store->GetSplitCount(), 0);
    // Part of a stack needs a free bag slot: 64 slots used leave none.
    m_store->RunPopupAction(1, 0);
    EXPECT_EQ(m_store->CountEntries(), 0);
    CSlotObjectMgr* bag = g_pCharMgr->GetPlayer()->GetData()->Container();
    for (int32_t slot = 0; slot < 64; ++slot)
        if (!bag->GetSlot(slot)) Bag(slot, itemtest::kScroll, 1);
    CItemIcon* big = Bag(64, itemtest::kPotion, 9);
    m_driver.Mgr().CloseMessageBoxes();
    m_store->AddItem(big, 2);
    EXPECT_EQ(m_store->CountEntries(), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/401"}));
    m_store->AddItem(big, 9);  // the whole stack always goes
    EXPECT_EQ(m_store->CountEntries(), 1);
}

TEST_F(UserStoreTest, OkSplitsThePartialStackFirstThenOpensTheStore) {
    Bag(0, itemtest::kScroll, 1);
    Bag(1, itemtest::kSword, 1);
    CItemIcon* potions = Bag(3, itemtest::kPotion, 5);
    m_store->AddItem(potions, 3);
    m_store->AddItem(Bag(4, itemtest::kBomb, 2), 2);
    Price(0, 25);
    Price(1, 1000);
    EXPECT_EQ(m_store->Entry(0).price, 25u);
    // The name field opens its box, which takes what is typed.
    ClickAt(m_store->GetX() + 100, m_store->GetY() + 48);
    CEditBox* box = m_store->GetNameBox();
    ASSERT_TRUE(box->IsDrawOn());
    box->SetText("");
    m_driver.Type("Ann");
    m_driver.Frame();
    EXPECT_STREQ(box->GetCurrentText(), "Ann");
    Sent();
    Press(m_store->GetControl("MYSTOREWIN_OK_BTN"));
    // Slot 2 is the lowest free one; the signboard option 0 sends sign 0.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{48, 8} + U16(3) + U16(2) + U16(3),
                                          Bytes{52, 0} + Text("Ann") + U32(2200001) + Bytes{0, 2} + U16(2) +
                                              U16(3) + U32(25) + U16(4) + U16(2) + U32(1000)}));
    EXPECT_TRUE(m_store->IsOpen());
    EXPECT_EQ(m_store->GetStoreName(), "Ann");
    // Open: drops and price clicks do nothing.
    m_store->AddItem(Bag(5, itemtest::kFragile, 1), 1);
    EXPECT_EQ(m_store->CountEntries(), 2);
    ClickAt(m_store->GetX() + 200, m_store->GetY() + 71 + 8);
    EXPECT_EQ(m_store->GetPriceInput(), nullptr);
}

TEST_F(UserStoreTest, OkWithAnEntryWithoutAPriceEmptiesTheList) {
    m_store->AddItem(Bag(3, itemtest::kPotion, 5), 5);
    m_store->AddItem(Bag(4, itemtest::kBomb, 2), 2);
    Price(0, 25);
    Press(m_store->GetControl("MYSTOREWIN_OK_BTN"));
    EXPECT_FALSE(m_store->IsOpen());
    EXPECT_EQ(m_store->CountEntries(), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/398"}));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(UserStoreTest, NoFreeBagSlotForASplitSendsNothingAndLeavesTheStoreClosed) {
    CItemIcon* potions = Bag(3, itemtest::kPotion, 5);
    m_store->AddItem(potions, 2);
    for (int32_t slot = 1; slot <= 64; ++slot)
        if (slot != 3) Bag(slot, itemtest::kScroll, 1);
    Price(0, 10);
    Sent();
    m_store->OpenStore();
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(m_store->IsOpen());
    EXPECT_EQ(m_store->CountEntries(), 1);  // the list kept
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/407"}));
}

TEST_F(UserStoreTest, TheServersListIsTakenOrRefusedWhole) {
    m_store->AddItem(Bag(3, itemtest::kPotion, 5), 5);
    m_store->AddItem(Bag(4, itemtest::kBomb, 2), 2);
    m_store->AddItem(Bag(6, itemtest::kScroll, 1), 1);
    const std::vector<std::string> before = Names();
    struct Case {
        const char* what;
        std::vector<UserStoreRecord> records;
    } refused[] = {
        {"a slot no entry has", {{3, 5, 10}, {9, 1, 10}}},
        {"an entry named twice", {{3, 5, 10}, {3, 4, 10}}},
        {"more than ten", std::vector<UserStoreRecord>(11, UserStoreRecord{3, 5, 10})},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(m_store->SetItems(c.records.data(), c.records.size())) << c.what;
        EXPECT_EQ(Names(), before) << c.what;
    }
    EXPECT_FALSE(m_store->SetItems(nullptr, 0));
    // Two named, in the server's order; the third goes.
    const UserStoreRecord records[2] = {{6, 1, 70}, {3, 4, 20}};
    EXPECT_TRUE(m_store->SetItems(records, 2));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Scrollx1@6", "Potionx4@3"}));
    EXPECT_EQ(m_store->Entry(1).price, 20u);
}

TEST_F(UserStoreTest, AnOfferedBagItemIsGreyedUntilItLeavesTheList) {
    // Two stacks of one item: each entry un-greys its own.
    CItemIcon* first = Bag(3, itemtest::kPotion, 5);
    CItemIcon* second = Bag(4, itemtest::kPotion, 2);
    CItemIcon* bomb = Bag(6, itemtest::kBomb, 1);
    m_store->AddItem(first, 5);
    m_store->AddItem(second, 1);
    m_store->AddItem(bomb, 1);
    EXPECT_TRUE(first->IsDisabled() && second->IsDisabled() && bomb->IsDisabled());
    EXPECT_FALSE(m_store->Entry(0).item->IsDisabled());  // the list's copy is drawn plainly
    m_store->RunPopupAction(0, 1);
    EXPECT_TRUE(first->IsDisabled());
    EXPECT_FALSE(second->IsDisabled());
    // The server's list leaves the bomb out: it is offered no more.
    const UserStoreRecord records[1] = {{3, 5, 10}};
    ASSERT_TRUE(m_store->SetItems(records, 1));
    EXPECT_FALSE(bomb->IsDisabled());
    EXPECT_TRUE(first->IsDisabled());
    m_store->RunPopupAction(1, 0);
    EXPECT_FALSE(first->IsDisabled());
    // Closing the store (its reset) un-greys what it listed.
    m_store->AddItem(second, 2);
    m_store->Reset();
    EXPECT_FALSE(second->IsDisabled());
}

TEST_F(UserStoreTest, TheRemoveMenuKeepsTheEntryThePlayerPicked) {
    // Nine entries: the list scrolls by five.
    for (int32_t slot = 10; slot < 19; ++slot) m_store->AddItem(Bag(slot, itemtest::kScroll, 1), 1);
    auto* bar = dynamic_cast<CScrollBar*>(m_store->GetControl("MYSTORE_WIN_SCROLLBAR"));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMaximum(), 5);
    auto slots = [&] {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_store->CountEntries(); ++i) out.push_back(m_store->Entry(i).sourceSlot);
        return out;
    };
    // The menu opened on a row, the remove option pressed: that row's entry
    // goes, though the list scrolled, or another item came, while the menu
    // stood open.
    struct Case {
        const char* what;
        int32_t row;  // the visible row right-clicked
        bool scroll, add;
    } const cases[] = {
        {"nothing moved", 1, false, false},
        {"scrolled down a row", 0, true, false},
        {"an item added", 2, false, true},
        {"scrolled and an item added", 1, true, true},
    };
    int32_t extraSlot = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->SetScrollPos(0.0f);
        m_driver.Frame();
        const int32_t picked = m_store->Entry(c.row).sourceSlot;
        const int32_t x = m_store->GetX() + 60, y = m_store->GetY() + 71 + 25 * c.row + 8;
        m_driver.MoveTo(x, y);
        m_driver.Click(1, x, y);
        m_driver.Frame();
        ASSERT_TRUE(m_store->IsPopupShown());
        if (c.scroll) {
            Press(bar->GetSecondArrow());
            ASSERT_EQ(bar->GetScrollPos(), 1.0f);
        }
        if (c.add) m_store->AddItem(Bag(extraSlot++, itemtest::kBomb, 1), 1);
        ASSERT_TRUE(m_store->IsPopupShown());
        std::vector<int32_t> expected = slots();
        expected.erase(std::find(expected.begin(), expected.end(), picked));
        // The pointer rests on the remove option, then presses.
        m_driver.MoveTo(x + 30, y + 36);
        m_driver.Frame();
        m_driver.Click(0, x + 30, y + 36);
        m_driver.Frame();
        EXPECT_FALSE(m_store->IsPopupShown());
        EXPECT_EQ(slots(), expected);
    }
}

// The row menu's option is the one the click lands on, though the pointer
// rested on the other one and came in the click's own frame: "remove" after
// a rest on "remove all" takes the row's entry alone, and the other way round.
TEST_F(UserStoreTest, TheRowMenusOptionIsTheOneTheClickLandsOn) {
    for (const int32_t option : {0, 1}) {
        SCOPED_TRACE(option);
        for (int32_t slot = 10; slot < 13; ++slot) m_store->AddItem(Bag(slot, itemtest::kScroll, 1), 1);
        ASSERT_EQ(m_store->CountEntries(), 3);
        const int32_t x = m_store->GetX() + 60, y = m_store->GetY() + 71 + 25 * 1 + 8;
        m_driver.Click(1, x, y);
        m_driver.Frame();
        ASSERT_TRUE(m_store->IsPopupShown());
        const int32_t restY = y + (option == 0 ? 54 : 36), pressY = y + (option == 0 ? 36 : 54);
        ASSERT_EQ(m_store->PopupOptionAt(x + 30, restY), 1 - option);
        ASSERT_EQ(m_store->PopupOptionAt(x + 30, pressY), option);
        m_driver.MoveTo(x + 30, restY);
        m_driver.Frame();
        m_driver.Flick(0, x + 30, pressY);
        m_driver.Frame();
        EXPECT_FALSE(m_store->IsPopupShown());
        EXPECT_EQ(m_store->CountEntries(), option == 0 ? 2 : 0);
        m_store->RunPopupAction(1, 0);  // the rest taken off for the next
    }
}

// A right click on the last row's foot with the window in the screen's
// bottom right corner: the menu stands on the screen, at either screen
// size, and its last option ("remove all") can be pressed.
TEST_F(UserStoreTest, TheRowMenuNearTheScreensCornerStaysOnIt) {
    qmtest::ScopedScreen screen;
    for (const auto& [w, h] : qmtest::kScreenSizes) {
        SCOPED_TRACE(w);
        screen.Set(w, h);
        m_driver.Input().Init(w, h);  // the pointer reaches the whole screen
        for (int32_t slot = 10; slot < 14; ++slot) m_store->AddItem(Bag(slot, itemtest::kScroll, 1), 1);
        ASSERT_EQ(m_store->CountEntries(), 4);
        m_store->SetPosition(w - 300, h - 210);
        m_driver.Frame();
        const int32_t x = m_store->GetX() + 248, y = m_store->GetY() + 71 + 25 * 3 + 17;
        ASSERT_LT(x, w);
        ASSERT_LT(y, h);
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        m_driver.Click(1, x, y);
        m_driver.Frame();
        ASSERT_TRUE(m_store->IsPopupShown());
        int32_t px = -1, py = -1;
        for (int32_t sy = h - 1; sy >= 0 && py < 0; --sy)
            for (int32_t sx = w - 1; sx >= 0 && py < 0; --sx)
                if (m_store->PopupOptionAt(sx, sy) == 1) px = sx, py = sy;
        ASSERT_GE(py, 0) << "the last option lies off the screen";
        m_driver.MoveTo(px, py);
        m_driver.Frame();
        m_driver.Click(0, px, py);
        m_driver.Frame();
        EXPECT_FALSE(m_store->IsPopupShown());
        EXPECT_EQ(m_store->CountEntries(), 0);
    }
    m_driver.Input().Init(800, 600);
}

TEST_F(UserStoreTest, TheTotalIsSummedWideAndShownUpToItsLimit) {
    EXPECT_EQ(UserStoreTotal({200000000, 1}, {2, 0}), 400000001u);
    EXPECT_EQ(UserStoreTotal({200000000, 200000000, 200000000}, {65535, 65535, 1}), 26214200000000ull);
    CItemIcon* potions = Bag(3, itemtest::kPotion, 2);
    m_store->AddItem(potions, 2);
    Price(0, 200000000);
    EXPECT_EQ(m_store->TotalText(), "400,000,000");
    m_store->AddItem(Bag(4, itemtest::kBomb, 1), 1);
    Price(1, 1);
    EXPECT_EQ(m_store->TotalText(), "14/392");
}

// A close question still open when the server says the store did not open
// goes with the set-up it asked about: left, its OK did nothing.
TEST_F(UserStoreTest, TheCloseQuestionGoesWhenTheStoreFailsToOpen) {
    m_store->AddItem(Bag(3, itemtest::kPotion, 5), 5);
    Price(0, 25);
    PlayerPress(m_store->GetControl("MYSTOREWIN_OK_BTN"));
    ASSERT_TRUE(m_store->IsOpen());
    PlayerPress(m_store->GetControl("MYSTOREWIN_CLOSE_BTN"));
    auto shownQuestions = [this] {
        int n = 0;
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* b = dynamic_cast<CMessageBox*>(w);
                b && b->IsDrawOn() && b->GetKindId() == USER_STORE_CLOSE_BOX)
                ++n;
        return n;
    };
    ASSERT_EQ(shownQuestions(), 1);
    m_store->OnOpenResult(false, "");  // as the game scene passes the server's answer on
    m_driver.Frame();
    EXPECT_EQ(shownQuestions(), 0);
}

TEST_F(UserStoreTest, TheCloseQuestionCancelsBeforeOpeningAndClosesAfter) {
    Press(m_store->GetControl("MYSTOREWIN_CLOSE_BTN"));
    Press(m_store->GetControl("MYSTOREWIN_CLOSE_BTN"));  // asked once
    CMessageBox* box = nullptr;
    for (CMsgObject* w : m_driver.Mgr().Children())
        if (auto* b = dynamic_cast<CMessageBox*>(w); b && b->IsDrawOn()) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/405"}));
    Press(box->GetOkButton());
    m_driver.Frame();
    EXPECT_TRUE(Boxes().empty());  // the answered question goes
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{52, 1}}));
    EXPECT_FALSE(m_store->IsDrawOn());
    // Set up again and opened: the same question closes the store.
    SetUpAndOpen(false);
    ASSERT_TRUE(m_store->IsOpen());
    Sent();
    Press(m_store->GetControl("MYSTOREWIN_CLOSE_BTN"));
    box = nullptr;
    for (CMsgObject* w : m_driver.Mgr().Children())
        if (auto* b = dynamic_cast<CMessageBox*>(w); b && b->IsDrawOn()) box = b;
    ASSERT_NE(box, nullptr);
    Press(box->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{52, 2}}));
    EXPECT_FALSE(m_store->IsOpen());
    EXPECT_FALSE(m_store->IsDrawOn());
}

// The game's Escape on the store being set up and on the open store asks
// the close question as CLOSE does, whose yes tells the server (52/1 calls
// the set-up off, 52/2 closes the open store). Hidden alone, the store stayed
// open on the server with no window left to close it by.
TEST_F(UserStoreTest, TheGamesEscapeAsksToCloseAsCloseDoes) {
    auto escapeAndYes = [&]() {
        qmtest::PlayerClick(m_driver, 0, 700, 560);  // the field
        Sent();
        ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty());  // asked first
        EXPECT_TRUE(m_store->IsDrawOn());
        CMessageBox* box = CloseQuestion();
        ASSERT_NE(box, nullptr);
        PlayerPress(box->GetOkButton());
        m_driver.Frame();
    };
    escapeAndYes();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{52, 1}}));
    EXPECT_FALSE(m_store->IsDrawOn());

    SetUpAndOpen(true);
    ASSERT_TRUE(m_store->IsOpen());
    escapeAndYes();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{52, 2}}));
    EXPECT_FALSE(m_store->IsOpen());
}

// The close question put away by the game's Escape after a click on the
// field (the box no longer focused, the top window) is answered no: the
// store stays open and its close button asks again. Hidden unanswered, the
// store waited for an answer for good and its close button did nothing.
TEST_F(UserStoreTest, TheCloseQuestionPutAwayByEscapeAsksAgain) {
    m_store->AddItem(Bag(3, itemtest::kPotion, 5), 5);
    Price(0, 25);
    PlayerPress(m_store->GetControl("MYSTOREWIN_OK_BTN"));
    ASSERT_TRUE(m_store->IsOpen());
    Sent();
    PlayerPress(m_store->GetControl("MYSTOREWIN_CLOSE_BTN"));
    ASSERT_NE(CloseQuestion(), nullptr);
    qmtest::PlayerClick(m_driver, 0, 700, 560);  // the field
    m_driver.Frame();
    ASSERT_TRUE(m_driver.Mgr().HideTopWindow());  // the game's Escape
    m_driver.Frame();
    EXPECT_EQ(CloseQuestion(), nullptr);
    EXPECT_TRUE(m_store->IsOpen());
    EXPECT_TRUE(Sent().empty());
    PlayerPress(m_store->GetControl("MYSTOREWIN_CLOSE_BTN"));
    CMessageBox* again = CloseQuestion();
    ASSERT_NE(again, nullptr) << "the close button asks again";
    PlayerPress(again->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{52, 2}}));
    EXPECT_FALSE(m_store->IsOpen());
}

}  // namespace
