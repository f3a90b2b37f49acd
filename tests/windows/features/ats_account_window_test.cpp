// The account transfer window: opened centred by the NPC services' path, the
// bag's copies on the left, pieces moved by drops (a drag through the input
// queue too), the move-all buttons and what they leave, the 255-piece entry,
// the orders, the transfer's conditions, its question and request 70 byte
// for byte.
#include "windows/features/ats_account_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "data/item_table_mgr.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "platform/keyboard.h"
#include "tests/support/box_typing.h"
#include "tests/support/player_clicks.h"
#include "tests/support/table_builder.h"
#include "tests/windows/features/player_feature_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/edit_mgr.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/features/deposit_window.h"
#include "windows/features/features_startup.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/hud_windows.h"

namespace {

using qmreq::Bytes;

struct AtsAccountItemRow {
    uint32_t id;
    const char* name;
    uint8_t colourClass, sort6, sort41;
    const char* cash;
};
constexpr uint32_t kAtsPotion = 9001, kAtsAccountHerb = 9002, kAtsSword = 9003, kAtsAccountRelic = 9004,
                   kPouch = 9005, kOre = 9006;
const AtsAccountItemRow kAtsAccountItems[] = {
    {kAtsPotion, "Potion", 0, 2, 0, ""},        {kAtsAccountHerb, "Herb", 1, 1, 0, ""},
    {kAtsSword, "Sword", 2, 0, 3, ""},          {kAtsAccountRelic, "Relic", 5, 0, 0, ""},
    {kPouch, "Pouch", 0, 0, 0, "qCanDropCash"}, {kOre, "Iron Ore From The Deep", 0, 3, 0, ""},
};

std::map<int, std::vector<std::string>> AtsTexts() {
    std::map<int, std::vector<std::string>> tables;
    tables[14].resize(5800);
    tables[14][579] = "Send to %s?";
    tables[14][580] = "Cannot be sent";
    tables[14][742] = "Cash cannot be sent";
    tables[14][5750] = "Too many items for one transfer";
    return tables;
}

class AtsTest : public featuretest::PlayerFeatureFixture {
protected:
    AtsTest() : PlayerFeatureFixture(AtsTexts()) {}
    void SetUp() override {
        qmtest::TableBuilder items(int(std::size(kAtsAccountItems)), ITEM_COL_SORT_1 + 1);
        items.Text(ITEM_COL_NAME)
            .U8(ITEM_COL_SORT_2)
            .U8(ITEM_COL_COLOR_CLASS)
            .U32(ITEM_COL_ITEM_ID)
            .Text(ITEM_COL_DROP_CASH)
            .U8(ITEM_COL_SORT_1);
        for (int r = 0; r < int(std::size(kAtsAccountItems)); ++r)
            items.Set(ITEM_COL_NAME, r, kAtsAccountItems[r].name)
                .Set(ITEM_COL_SORT_2, r, kAtsAccountItems[r].sort6)
                .Set(ITEM_COL_COLOR_CLASS, r, kAtsAccountItems[r].colourClass)
                .Set(ITEM_COL_ITEM_ID, r, kAtsAccountItems[r].id)
                .Set(ITEM_COL_DROP_CASH, r, kAtsAccountItems[r].cash)
                .Set(ITEM_COL_SORT_1, r, kAtsAccountItems[r].sort41);
        ASSERT_NO_FATAL_FAILURE(SetUpWithItems(items));
        m_player->GetData()->m_values[VALUE_MONEY] = 5000;
    }
    // Opened as the NPC menu and the field open it.
    CATSAccountWin* Open() {
        auto* window = dynamic_cast<CATSAccountWin*>(OpenCentredWindow(ACCOUNT_WINDOW_NAME));
        EXPECT_NE(window, nullptr);
        m_driver.Frame();
        return window;
    }
    CItemIcon* Find(CATSAccountWin* w, int pane, uint32_t itemId) {
        for (int32_t i = 0; i < w->Count(pane); ++i)
            if (w->ItemAt(pane, i)->GetItemId() == itemId) return w->ItemAt(pane, i);
        return nullptr;
    }
    // A point of each pane's zone; rows are drawn 25 pixels apart.
    int32_t PaneX(CATSAccountWin* w, int pane) { return w->GetX() + (pane == ATS_LEFT ? 60 : 360); }
    int32_t RowY(CATSAccountWin* w, int row) { return w->GetY() + 130 + 25 * row; }
    // Pressed at the pane's point of height y after the pointer rested there,
    // then moved by (dx, dy): the row's item drags and no other of its pane.
    void DragOnlyRow(CATSAccountWin* w, int pane, int row, int32_t y, int32_t dx, int32_t dy) {
        const int32_t x = PaneX(w, pane);
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        m_driver.Press(0, x, y);
        m_driver.Frame();
        m_driver.MoveTo(x + dx, y + dy);
        m_driver.Frame();
        CItemIcon* pressed = w->ItemAt(pane, row);
        ASSERT_NE(pressed, nullptr);
        EXPECT_TRUE(pressed->IsDragging());
        for (int other = 0; other < w->Count(pane); ++other)
            if (other != row) {
                EXPECT_FALSE(w->ItemAt(pane, other)->IsDragging()) << other;
            }
        pressed->EndDrag();
        m_driver.Release(0, x + dx, y + dy);
        m_driver.Frame();
    }
    void Type(CEditBox* box, const std::string& text) {
        box->SetText(text.c_str());
        m_driver.Frame();
    }
    // The transfer question on the screen, or null.
    CMessageBox* Question() {
        for (CBaseWindow* window : m_driver.Mgr().TopLevelWindows())
            if (auto* box = dynamic_cast<CMessageBox*>(window);
                box && box->IsDrawOn() && box->GetKindId() == ATS_TRANSFER_BOX)
                return box;
        return nullptr;
    }
};

TEST_F(AtsTest, OpeningListsTheBagsCopiesCentredAndHoldsTheItemLocksWhileShown) {
    Put(kAtsPotion, 2, 5);
    Put(kAtsSword, 4, 1);
    Put(kAtsAccountHerb, 7, 3);
    CATSAccountWin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsDrawOn());
    EXPECT_EQ(w->Count(ATS_LEFT), 3);
    EXPECT_EQ(w->Count(ATS_RIGHT), 0);
    // Copies: the bag keeps its own; each copy is in the window's state.
    EXPECT_NE(Find(w, ATS_LEFT, kAtsPotion), m_player->GetData()->Container()->GetSlot(2));
    EXPECT_EQ(Find(w, ATS_LEFT, kAtsPotion)->GetState(), uint32_t(ITEM_IN_ACCOUNT));
    // Order 0: items without column 41 first, by column 6: herb, potion, then the sword.
    EXPECT_EQ(w->ItemAt(ATS_LEFT, 0)->GetItemId(), kAtsAccountHerb);
    EXPECT_EQ(w->ItemAt(ATS_LEFT, 1)->GetItemId(), kAtsPotion);
    EXPECT_EQ(w->ItemAt(ATS_LEFT, 2)->GetItemId(), kAtsSword);
    ClickControl(w->GetSortButton(0));
    EXPECT_EQ(w->ItemAt(ATS_LEFT, 0)->GetItemId(), kAtsSword);
    const uint8_t* locks = m_player->GetController()->m_itemWindowLocks;
    EXPECT_EQ((std::vector<uint8_t>{locks[0], locks[1], locks[2]}), (std::vector<uint8_t>{1, 1, 1}));
    ClickControl(w->GetCloseButton());
    EXPECT_FALSE(w->IsDrawOn());
    EXPECT_EQ((std::vector<uint8_t>{locks[0], locks[1], locks[2]}), (std::vector<uint8_t>{0, 0, 0}));
    // Opened again it is the same window, filled afresh.
    EXPECT_EQ(Open(), w);
    EXPECT_EQ(w->Count(ATS_LEFT), 3);
}

TEST_F(AtsTest, DroppedPiecesMergeByBagSlotAndAZeroCountMovesNothing) {
    Put(kAtsPotion, 2, 5);
    CATSAccountWin* w = Open();
    CItemIcon* potion = Find(w, ATS_LEFT, kAtsPotion);
    const int32_t rightX = PaneX(w, ATS_RIGHT), leftX = PaneX(w, ATS_LEFT), y = RowY(w, 0);
    EXPECT_TRUE(w->IsDropToOtherPane(potion, rightX, y));
    EXPECT_FALSE(w->IsDropToOtherPane(potion, leftX, y));
    // A typed 0 makes no empty entry; a drop in its own pane changes nothing.
    EXPECT_TRUE(w->DropItem(rightX, y, potion, 0));
    EXPECT_TRUE(w->DropItem(leftX, y, potion, 3));
    EXPECT_EQ(w->Count(ATS_RIGHT), 0);
    EXPECT_TRUE(w->DropItem(rightX, y, potion, 3));
    ASSERT_EQ(w->Count(ATS_RIGHT), 1);
    EXPECT_EQ(w->ItemAt(ATS_RIGHT, 0)->GetCount(), 3u);
    EXPECT_EQ(potion->GetCount(), 2u);
    // Two more: one entry of five, the left one gone.
    EXPECT_TRUE(w->DropItem(rightX, y, potion, 2));
    ASSERT_EQ(w->Count(ATS_RIGHT), 1);
    EXPECT_EQ(w->ItemAt(ATS_RIGHT, 0)->GetCount(), 5u);
    EXPECT_EQ(w->Count(ATS_LEFT), 0);
    // An item of neither pane is refused.
    CItemIcon stranger;
    EXPECT_FALSE(w->DropItem(rightX, y, &stranger, 1));
    EXPECT_FALSE(w->IsDropToOtherPane(&stranger, rightX, y));
    // Back left: merged into one left entry again.
    CItemIcon* sent = w->ItemAt(ATS_RIGHT, 0);
    EXPECT_TRUE(w->DropItem(leftX, y, sent, 1));
    EXPECT_TRUE(w->DropItem(leftX, y, w->ItemAt(ATS_RIGHT, 0), 1));
    EXPECT_EQ(w->Count(ATS_LEFT), 1);
    EXPECT_EQ(w->ItemAt(ATS_LEFT, 0)->GetCount(), 2u);
}

TEST_F(AtsTest, ARowDraggedWithCtrlOntoTheOtherPaneMovesItsWholeStack) {
    Put(kAtsPotion, 2, 5);
    CATSAccountWin* w = Open();
    const int32_t x = PaneX(w, ATS_LEFT), y = RowY(w, 0);
    m_driver.MoveTo(x, y);
    m_driver.Press(0, x, y);
    m_driver.Frame();
    // Farther than the few pixels a pressed button ignores.
    m_driver.MoveTo(x + 8, y + 1);
    m_driver.Frame();
    CItemIcon* potion = Find(w, ATS_LEFT, kAtsPotion);
    ASSERT_TRUE(potion->IsDragging());
    EXPECT_EQ(potion->GetDragMode(), 8u);
    m_driver.Keys().SetKeyDown(plat::VK_CONTROL, true);
    m_driver.MoveTo(PaneX(w, ATS_RIGHT), y);
    m_driver.Frame();
    potion->EndDrag();
    m_driver.Keys().SetKeyDown(plat::VK_CONTROL, false);
    m_driver.Release(0, PaneX(w, ATS_RIGHT), y);
    m_driver.Frame();
    EXPECT_EQ(w->Count(ATS_LEFT), 0);
    ASSERT_EQ(w->Count(ATS_RIGHT), 1);
    EXPECT_EQ(w->ItemAt(ATS_RIGHT, 0)->GetCount(), 5u);
}

// A row is pressed anywhere on its drawn band, from the line of its count
// (25 pixels below the row above's) to the next row's: a press there drags
// that row's item, in either pane.
TEST_F(AtsTest, ARowIsPressedWhereItIsDrawn) {
    // Two of each: one stays on the left, one goes right.
    Put(kAtsPotion, 2, 2);
    Put(kAtsAccountHerb, 3, 2);
    Put(kOre, 4, 2);
    Put(kAtsSword, 5, 2);
    CATSAccountWin* w = Open();
    ASSERT_EQ(w->Count(ATS_LEFT), 4);
    for (uint32_t id : {kAtsPotion, kAtsAccountHerb, kOre, kAtsSword})
        ASSERT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), Find(w, ATS_LEFT, id), 1));
    ASSERT_EQ(w->Count(ATS_LEFT), 4);
    ASSERT_EQ(w->Count(ATS_RIGHT), 4);
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        for (int row = 0; row < ATS_VISIBLE_ROWS; ++row)
            // The band's first line (the count's) and its last (the zone's end cuts the fourth).
            for (int32_t dy : {1, row == 3 ? 14 : 24}) {
                SCOPED_TRACE("pane " + std::to_string(pane) + " row " + std::to_string(row) + " +" +
                             std::to_string(dy));
                DragOnlyRow(w, pane, row, w->GetY() + 125 + 25 * row + dy, 8, 0);
            }
}

// A press near a row's edge that moves on across it before it drags carries
// the row pressed, not the one the pointer reached, in either pane.
TEST_F(AtsTest, ADragTakesTheRowPressedNotTheRowThePointerReached) {
    Put(kAtsPotion, 2, 2);
    Put(kAtsAccountHerb, 3, 2);
    Put(kOre, 4, 2);
    CATSAccountWin* w = Open();
    for (uint32_t id : {kAtsPotion, kAtsAccountHerb, kOre})
        ASSERT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), Find(w, ATS_LEFT, id), 1));
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        for (int32_t dy : {8, -8}) {
            const int32_t row = dy > 0 ? 0 : 1;
            // The pressed row's last line (down) or its first (up).
            const int32_t y = w->GetY() + 125 + 25 * row + (dy > 0 ? 22 : 3);
            SCOPED_TRACE("pane " + std::to_string(pane) + " row " + std::to_string(row) + " moved " +
                         std::to_string(dy));
            DragOnlyRow(w, pane, row, y, 0, dy);
        }
}

// Both bars stand level with each other: the wheel turned over a pane scrolls
// that pane's rows and leaves the other's, whichever pane it turned over
// before, from the first turn after opening on.
TEST_F(AtsTest, TheWheelScrollsOnlyThePaneUnderThePointer) {
    // Six rows in each pane, two more than either shows.
    for (int32_t slot = 0; slot < 12; ++slot) Put(kAtsPotion, slot, 1);
    CATSAccountWin* w = Open();
    for (int n = 0; n < 6; ++n)
        ASSERT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), w->ItemAt(ATS_LEFT, 0), 1));
    ASSERT_EQ(w->Count(ATS_LEFT), 6);
    ASSERT_EQ(w->Count(ATS_RIGHT), 6);
    // The top row each pane shows.
    auto topRow = [&](int pane) { return w->GetItemAtPointer(PaneX(w, pane), RowY(w, 0)); };
    struct Turn {
        int pane;
        int row;  // the row the pointer rests on
        int notches;
        int32_t leftTop, rightTop;
    };
    const Turn turns[] = {
        {ATS_RIGHT, 1, -1, 0, 1}, {ATS_RIGHT, 3, -1, 0, 2}, {ATS_LEFT, 2, -2, 2, 2},
        {ATS_LEFT, 0, 1, 1, 2},   {ATS_RIGHT, 0, 2, 1, 0},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE("pane " + std::to_string(turn.pane) + " row " + std::to_string(turn.row) + " turned " +
                     std::to_string(turn.notches));
        qmtest::PlayerWheel(m_driver, PaneX(w, turn.pane), RowY(w, turn.row), turn.notches);
        EXPECT_EQ(topRow(ATS_LEFT), w->ItemAt(ATS_LEFT, turn.leftTop));
        EXPECT_EQ(topRow(ATS_RIGHT), w->ItemAt(ATS_RIGHT, turn.rightTop));
    }
}

TEST_F(AtsTest, MoveAllTakesOnlyTransferableItemsAndAnEntryHoldsAt255Pieces) {
    Put(kAtsPotion, 2, 5);
    Put(kAtsAccountRelic, 3, 1);
    Put(kPouch, 4, 1);
    Put(kOre, 5, 300);
    CATSAccountWin* w = Open();
    ClickControl(w->GetFunctionButton(2));
    EXPECT_EQ(w->Count(ATS_RIGHT), 2);
    EXPECT_EQ(Find(w, ATS_RIGHT, kOre)->GetCount(), 255u);
    // What stays: the relic (class 5), the pouch (cash) and the ore's 45.
    EXPECT_EQ(w->Count(ATS_LEFT), 3);
    EXPECT_EQ(Find(w, ATS_LEFT, kOre)->GetCount(), 45u);
    CItemIcon* ore = Find(w, ATS_LEFT, kOre);
    EXPECT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), ore, 45));
    EXPECT_EQ(Find(w, ATS_RIGHT, kOre)->GetCount(), 255u);
    EXPECT_EQ(Find(w, ATS_LEFT, kOre)->GetCount(), 45u);
    // A single untransferable item dragged by hand goes all the same.
    EXPECT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), Find(w, ATS_LEFT, kAtsAccountRelic), 1));
    EXPECT_NE(Find(w, ATS_RIGHT, kAtsAccountRelic), nullptr);

    // The pointer on an untransferable row says why.
    struct Case {
        uint32_t item;
        const char* hint;
    };
    for (const Case c : {Case{kPouch, "Cash cannot be sent"}, Case{kOre, ""}}) {
        int32_t row = 0;
        while (w->ItemAt(ATS_LEFT, row)->GetItemId() != c.item) ++row;
        m_driver.MoveTo(PaneX(w, ATS_LEFT), RowY(w, row));
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().m_text, c.hint) << c.item;
    }
    // All back: the amount is 0 and the right pane empty, the ore whole again.
    ClickControl(w->GetFunctionButton(1));
    EXPECT_EQ(w->Count(ATS_RIGHT), 0);
    EXPECT_EQ(Find(w, ATS_LEFT, kOre)->GetCount(), 300u);
    EXPECT_EQ(w->GetAmountBox()->GetNumber(), 0);
}

TEST_F(AtsTest, TheOrdersAreStrictAndEqualKeysCompareEqual) {
    Put(kAtsPotion, 2, 1);
    Put(kAtsSword, 3, 1);
    CATSAccountWin* w = Open();
    CItemIcon* potion = Find(w, ATS_LEFT, kAtsPotion);
    CItemIcon* sword = Find(w, ATS_LEFT, kAtsSword);
    std::unique_ptr<CItemIcon> twin(potion->Clone());
    struct Case {
        const CItemIcon *a, *b;
        uint32_t mode;
        int expected;
    };
    for (const Case c : {Case{potion, twin.get(), 0, 0}, Case{twin.get(), potion, 1, 0},
                         Case{sword, potion, 1, -1}, Case{sword, potion, 0, 1}, Case{nullptr, potion, 0, 1},
                         Case{potion, nullptr, 1, -1}, Case{nullptr, nullptr, 0, 0}})
        EXPECT_EQ(CompareAtsItems(c.a, c.b, c.mode), c.expected) << c.mode;
}

TEST_F(AtsTest, TheTransferNeedsAnotherNameAndMoneyOrAnItem) {
    Put(kAtsPotion, 2, 5);
    CATSAccountWin* w = Open();
    struct Case {
        const char* name;
        const char* amount;
        bool item;
        bool can;
    };
    for (const Case c :
         {Case{"", "100", true, false}, Case{"Me", "100", true, false}, Case{"Bob", "0", false, false},
          Case{"Bob", "0", true, true}, Case{"Bob", "1", false, true}}) {
        if (c.item != (w->Count(ATS_RIGHT) > 0)) ClickControl(w->GetFunctionButton(c.item ? 2 : 3));
        Type(w->GetNameBox(), c.name);
        Type(w->GetAmountBox(), c.amount);
        EXPECT_EQ(w->CanTransfer(), c.can) << c.name << " " << c.amount;
        EXPECT_EQ(w->GetTransferButton()->IsInputOn(), c.can) << c.name << " " << c.amount;
        EXPECT_TRUE(w->GetTransferButton()->IsDrawOn());
    }
}

// A name typed through the input queue stays when Enter ends the typing
// (the box's own Enter would have emptied it).
TEST_F(AtsTest, EnterEndsTheNameTypedAndKeepsIt) {
    // The text input as start-up makes it.
    CEditMgr edit;
    ASSERT_TRUE(edit.Init(plat::GetMainWindow(), EditSubclassProc));
    CEditMgr* const previous = g_pEditMgr;
    g_pEditMgr = &edit;
    g_pEditControl = edit.GetImeEdit();
    struct Restore {
        CEditMgr* previous;
        ~Restore() {
            g_pEditControl = nullptr;
            g_pEditMgr = previous;
            g_textFocus = false;
        }
    } restore{previous};
    CATSAccountWin* w = Open();
    CEditBox* name = w->GetNameBox();
    name->UpdateRect();
    const WindowRect r = name->GetRect();
    m_driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    m_driver.Frame();
    ASSERT_TRUE(name->IsActiveFlag());
    m_driver.Type("Mira");
    m_driver.Frame();
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_FALSE(name->IsActiveFlag());
    EXPECT_STREQ(name->GetText(), "Mira");
    // A press on the amount and one back on the name: each takes the typing.
    qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {w->GetAmountBox(), name});
}

// The window closed while the name or the amount box has the keyboard: the
// box gives it up with the window.
TEST_F(AtsTest, ClosingTheWindowTakesTheKeyboardFromItsBoxes) {
    CATSAccountWin* w = Open();
    for (CEditBox* box : {w->GetNameBox(), w->GetAmountBox()}) {
        box->UpdateRect();
        const WindowRect r = box->GetRect();
        qmtest::PlayerClick(m_driver, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_TRUE(box->IsActiveFlag());
        ClickControl(w->GetCloseButton());
        EXPECT_FALSE(w->IsDrawOn());
        EXPECT_FALSE(box->IsActiveFlag());
        w = Open();
    }
}

TEST_F(AtsTest, CancelSendsNothingAndOkSendsTheRightPaneThenHides) {
    Put(kAtsPotion, 2, 5);
    Put(kAtsAccountHerb, 7, 3);
    CATSAccountWin* w = Open();
    EXPECT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), Find(w, ATS_LEFT, kAtsPotion), 4));
    EXPECT_TRUE(w->DropItem(PaneX(w, ATS_RIGHT), RowY(w, 0), Find(w, ATS_LEFT, kAtsAccountHerb), 3));
    Type(w->GetNameBox(), "Bob");
    Type(w->GetAmountBox(), "1234");
    m_session.Sent();
    ClickControl(w->GetTransferButton());
    ASSERT_NE(Question(), nullptr);
    std::string text;
    for (const auto& run : Question()->Text().Row(0)) text += run.text;
    EXPECT_EQ(text, "Send to Bob?");
    EXPECT_TRUE(w->IsBusy());
    // Asking: drops are refused, and the question holds the window: "take
    // all back" pressed under it leaves the right pane as it was asked about.
    EXPECT_FALSE(w->DropItem(PaneX(w, ATS_LEFT), RowY(w, 0), w->ItemAt(ATS_RIGHT, 0), 1));
    ClickControl(w->GetFunctionButton(1));
    EXPECT_EQ(w->Count(ATS_RIGHT), 2);
    ClickControl(Question()->GetCancelButton());
    m_driver.Frame();
    EXPECT_TRUE(m_session.Sent().empty());
    EXPECT_FALSE(w->IsBusy());
    EXPECT_TRUE(w->IsDrawOn());
    EXPECT_EQ(w->Count(ATS_RIGHT), 2);
    EXPECT_EQ(w->Count(ATS_LEFT), 1);

    ClickControl(w->GetTransferButton());
    ASSERT_NE(Question(), nullptr);
    ClickControl(Question()->GetOkButton());
    m_driver.Frame();
    // Name, amount, then each entry's slot and count in display order (herb, potion).
    EXPECT_EQ(m_session.Sent(),
              (std::vector<Bytes>{{70, 3, 'B', 'o', 'b', 0, 0, 0x04, 0xD2, 2, 7, 3, 2, 4}}));
    EXPECT_FALSE(w->IsDrawOn());
}

// The transfer question belongs to the visit: the window opened again, hidden,
// or the question closed with the other message boxes on a map change, the
// window no longer asks, takes input again, and no late answer sends.
TEST_F(AtsTest, TheTransferQuestionGoesWithTheVisit) {
    Put(kAtsPotion, 2, 5);
    struct Case {
        const char* what;
        std::function<void(CATSAccountWin*)> end;
        bool shown;
    } cases[] = {
        {"opened again by the NPC", [&](CATSAccountWin*) { Open(); }, true},
        {"hidden", [](CATSAccountWin* w) { w->Hide(); }, false},
        {"a map change", [&](CATSAccountWin*) { m_driver.Mgr().CloseMessageBoxes(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CATSAccountWin* w = Open();
        Type(w->GetNameBox(), "Bob");
        Type(w->GetAmountBox(), "10");
        ClickControl(w->GetTransferButton());
        ASSERT_NE(Question(), nullptr);
        ASSERT_TRUE(w->IsBusy());
        c.end(w);
        m_driver.Frame(2);
        EXPECT_EQ(Question(), nullptr);
        EXPECT_FALSE(w->IsBusy());
        EXPECT_TRUE(Sent().empty());
        if (c.shown) {
            ClickControl(w->GetCloseButton());
            EXPECT_FALSE(w->IsDrawOn());
        }
    }
}

// The storage's fee question gives way to the account window: answered no,
// as its Cancel button would (the visit closes), and gone with the storage,
// which the window closes. Another window's
// box with the fee question's id stays.
TEST_F(AtsTest, OpeningRefusesTheStoragesFeeQuestionAndLeavesOtherBoxes) {
    constexpr uint32_t kStorageNpc = 9;
    auto* foreign = new CMessageBox("elsewhere", true, true, false, 0);
    foreign->SetKindId(DEPOSIT_FEE_BOX);
    m_driver.Mgr().AddChild(foreign);
    auto* deposit = m_driver.Add(new CDepositWindow);
    deposit->Hide();
    deposit->SetNpc(kStorageNpc);
    deposit->AskFee(100);
    m_driver.Frame();
    ASSERT_TRUE(deposit->IsAskingFee());
    std::vector<CBaseWindow*> boxes;
    ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName(MESSAGE_BOX_NAME, &boxes), 2);
    Sent();

    const CWeakRef storage(deposit);
    Open();
    m_driver.Frame();
    EXPECT_FALSE(storage);
    EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName(MESSAGE_BOX_NAME, &boxes), 1);
    EXPECT_TRUE(foreign->IsDrawOn());
    const std::vector<Bytes> sent = Sent();
    GameSession().SendDepositFeeAnswer(kStorageNpc, 0);
    GameSession().SendDepositClose(kStorageNpc);
    GameSession().SendNpcClose(kStorageNpc);
    EXPECT_EQ(sent, Sent());
}

// With more than 2^31 - 1, "all money" and a typed amount reach what the
// player holds, and the request carries it whole.
TEST_F(AtsTest, AmountsFromTwoToTheThirtyFirstUpArePutInWhole) {
    m_player->GetData()->m_values[VALUE_MONEY] = 3000000000u;
    CATSAccountWin* w = Open();
    ClickControl(w->GetFunctionButton(0));
    EXPECT_STREQ(w->GetAmountBox()->GetCurrentText(), "3000000000");
    Type(w->GetAmountBox(), "2999999999");
    EXPECT_STREQ(w->GetAmountBox()->GetCurrentText(), "2999999999");
    Type(w->GetAmountBox(), "4000000000");  // more than held: what is held
    EXPECT_STREQ(w->GetAmountBox()->GetCurrentText(), "3000000000");
    Type(w->GetNameBox(), "Bob");
    m_session.Sent();
    ClickControl(w->GetTransferButton());
    CMessageBox* question = nullptr;
    for (CBaseWindow* window : m_driver.Mgr().TopLevelWindows())
        if (auto* box = dynamic_cast<CMessageBox*>(window);
            box && box->IsDrawOn() && box->GetKindId() == ATS_TRANSFER_BOX)
            question = box;
    ASSERT_NE(question, nullptr);
    ClickControl(question->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(m_session.Sent(), (std::vector<Bytes>{{70, 3, 'B', 'o', 'b', 0xB2, 0xD0, 0x5E, 0x00, 0}}));
}

TEST(AtsRequest, ARequestOfMoreThan255BytesIsNotAskedFor) {
    EXPECT_TRUE(FitsAtsRequest(16, 116));
    EXPECT_FALSE(FitsAtsRequest(16, 117));
    EXPECT_TRUE(FitsAtsRequest(0, 124));
    EXPECT_FALSE(FitsAtsRequest(0, 125));
}

}  // namespace
