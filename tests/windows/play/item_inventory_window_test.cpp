// The bag window: its list and sorts, the row under the mouse, the value
// colours, merging and splitting stacks dropped on one another, the
// deposit's guard, and its clicks through the input queue.
#include "windows/play/item_inventory_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/premium_item_mgr.h"
#include "data/slot_object_mgr.h"
#include "tests/support/scoped_screen.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"
#include "world/chars/char_services.h"

namespace {

using Bytes = chattest::Bytes;
using namespace itemwin;

class InventoryTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        m_bag = Hud<CItemInventoryWindow>(HUD_INVENTORY);
        ASSERT_TRUE(m_bag);
        m_bag->Open();
        for (int mode = 0; mode < 4; ++mode) m_bag->GetSortButton(mode)->SetImage(40, 14, "");
        m_bag->SetPosition(100, 100);
    }
    // The names of the listed items, in list order ("-" for an empty entry up to the last item).
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < INVENTORY_ENTRIES; ++i)
            if (CItemIcon* item = m_bag->GetItemAt(i)) names.push_back(item->GetName());
        return names;
    }
    // The screen point of a row's middle.
    int32_t RowY(int32_t row) const { return 100 + 35 + 25 * row + 12; }

    CItemInventoryWindow* m_bag = nullptr;
};

TEST_F(InventoryTest, SortsFourWaysWithEmptyEntriesLast) {
    // Placed last first: the container lists its newest child first.
    Put(kGem, 5);
    Put(kShield, 4);
    Put(kHerb, 3);
    Put(kPotion, 2, 5);
    Put(kSword, 1);
    const std::vector<std::string> bagOrder = Listed();
    ASSERT_EQ(bagOrder.size(), 5u);
    struct Case {
        uint8_t mode;
        std::vector<std::string> order;
    } cases[] = {
        // Worn kinds first, by position; the rest by the second key.
        {SORT_WORN_FIRST, {"Sword", "Shield", "Herb", "Potion", "Gem"}},
        {SORT_WORN_LAST, {"Herb", "Potion", "Gem", "Sword", "Shield"}},
        {SORT_BAG_ORDER, bagOrder},
        // Colour class 4 first, then the table's row.
        {SORT_CLASS_4_FIRST, {"Gem", "Sword", "Shield", "Potion", "Herb"}},
    };
    for (const Case& c : cases) {
        m_bag->SetSortMode(c.mode);
        m_bag->SortItems();
        EXPECT_EQ(Listed(), c.order) << "mode " << int(c.mode);
        for (int32_t i = 5; i < INVENTORY_ENTRIES; ++i) EXPECT_EQ(m_bag->GetEntry(i), 0u);
    }
    // A refresh in a sorting mode sorts again: a new item takes its place.
    m_bag->SetSortMode(SORT_WORN_FIRST);
    Put(kHat, 6);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Hat", "Sword", "Shield", "Herb", "Potion", "Gem"}));
    // Worn and unlisted items stay out of the list.
    Data()->Container()->GetSlot(6)->SetState(ITEM_NOT_LISTED);
    m_bag->RefreshItems();
    EXPECT_EQ(Listed().size(), 5u);
}

TEST_F(InventoryTest, EqualKeysAreATotalOrderAndTheListStopsAt65) {
    // Seventy herbs: one key for all, so only the handles tell them apart.
    for (int32_t n = 0; n < 70; ++n) {
        CItemObject* herb = m_items->CreateItem(kIds[kHerb]);
        ASSERT_TRUE(Controller()->PlaceItem(herb, -1, 0));
    }
    m_bag->RefreshItems();
    EXPECT_EQ(Listed().size(), size_t(INVENTORY_ENTRIES));
    for (uint8_t mode : {SORT_WORN_FIRST, SORT_WORN_LAST, SORT_CLASS_4_FIRST}) {
        m_bag->SetSortMode(mode);
        m_bag->SortItems();
        for (int32_t i = 1; i < INVENTORY_ENTRIES; ++i)
            ASSERT_LT(m_bag->GetEntry(i - 1), m_bag->GetEntry(i)) << "mode " << int(mode);
    }
    CSlotObjectMgr* bag = Data()->Container();
    const uint32_t a = m_bag->GetEntry(0);
    EXPECT_FALSE(InventoryEntryBefore(bag, SORT_WORN_FIRST, a, a));
    EXPECT_TRUE(InventoryEntryBefore(bag, SORT_WORN_FIRST, a, 0));
    EXPECT_FALSE(InventoryEntryBefore(bag, SORT_WORN_FIRST, 0, a));
    EXPECT_FALSE(InventoryEntryBefore(bag, SORT_WORN_FIRST, 0, 0));
}

TEST_F(InventoryTest, TheRowUnderThePoint) {
    struct Case {
        int32_t mx, my, row;
    } cases[] = {
        {101, 135, 0},                                   // the first row's top
        {101, 159, 0},                                   // 25 below the list's top still counts as row 0
        {101, 160, 1},  {423, 282, 5},  {101, 134, -1},  // the border
        {100, 140, -1}, {424, 140, -1}, {101, 283, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemListRowAt(100, 100, c.mx, c.my), c.row) << c.mx << "," << c.my;
    // Hovering goes by the row and the item in it.
    Put(kSword, 1);
    Put(kPotion, 2, 5);
    MouseAt(150, 159);
    EXPECT_EQ(m_bag->GetHovered(), 0);
    MouseAt(150, RowY(1));
    EXPECT_EQ(m_bag->GetHovered(), 1);
    MouseAt(150, RowY(3));
    EXPECT_EQ(m_bag->GetHovered(), -1);
}

// A value turns red once it falls below a tenth of its maximum, but the two
// windows reach their tenth differently: the bag multiplies the maximum by
// the single-precision 0.1 (0.100000001490116, a hair above a tenth), so a
// value of exactly a tenth (10 of 100, 5 of 50) is already red there; the
// equipment window multiplies by the exact tenth, so the same value stays
// white. The row 10 of 100 holds the two rules apart: a bag that drew it
// white would have taken the equipment window's rule.
TEST(ItemValueColour, ATenthIsRedInTheBagAndWhiteWorn) {
    struct Case {
        uint32_t current, maximum, bag, worn;
    } cases[] = {
        {4, 50, ITEM_TEXT_RED, ITEM_TEXT_RED},     {5, 50, ITEM_TEXT_RED, ITEM_TEXT_WHITE},
        {6, 50, ITEM_TEXT_WHITE, ITEM_TEXT_WHITE}, {1, 5, ITEM_TEXT_RED, ITEM_TEXT_RED},
        {1, 1, ITEM_TEXT_RED, ITEM_TEXT_RED},      {9, 100, ITEM_TEXT_RED, ITEM_TEXT_RED},
        {10, 100, ITEM_TEXT_RED, ITEM_TEXT_WHITE}, {0, 0, ITEM_TEXT_RED, ITEM_TEXT_RED},
        {2, 0, ITEM_TEXT_WHITE, ITEM_TEXT_WHITE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BagValueColour(c.current, c.maximum), c.bag) << c.current << "/" << c.maximum;
        EXPECT_EQ(WornValueColour(c.current, c.maximum), c.worn) << c.current << "/" << c.maximum;
    }
}

TEST_F(InventoryTest, StacksDroppedOnOneAnotherMergeOrSplit) {
    CItemIcon* potions = Put(kPotion, 2, 5);
    CItemIcon* more = Put(kPotion, 3, 2);
    CItemIcon* sword = Put(kSword, 1);
    Put(kHerb, 4);
    // Bag order: herb, sword, 2 potions, 5 potions.
    auto dropOnRow = [&](CItemIcon* item, int32_t row) {
        m_driver.MoveTo(150, RowY(row));
        m_driver.Frame();
        return m_bag->OnItemDropped(item);
    };
    // Onto the other stack of potions: one merge request.
    EXPECT_TRUE(dropOnRow(potions, 2));
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({48, 8, 0, 2, 0, 3, 0, 5})}));
    // Onto itself, a single sword onto the herb, off the list: nothing.
    EXPECT_TRUE(dropOnRow(more, 2));
    EXPECT_TRUE(dropOnRow(sword, 0));
    EXPECT_FALSE(dropOnRow(potions, 5));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_bag->GetSplitInput(), nullptr);
    // Five potions onto the sword: the amount asked, 0 to 5, 1 chosen.
    EXPECT_TRUE(dropOnRow(potions, 1));
    CNumberInputWindow* input = m_bag->GetSplitInput();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->GetMaximum(), 5u);
    EXPECT_EQ(input->GetMinimum(), 0);
    EXPECT_STREQ(input->GetEditBox()->GetText(), "1");
    // A second split while one is asked: refused, the open one comes back.
    EXPECT_FALSE(dropOnRow(more, 1));
    EXPECT_EQ(m_bag->GetSplitInput(), input);
    // OK with 0: nothing is sent and the question goes.
    input->SetNumber(0, false);
    input->OnKeyDown(plat::VK_RETURN, nullptr);
    m_driver.Frame();
    EXPECT_EQ(m_bag->GetSplitInput(), nullptr);
    EXPECT_TRUE(Sent().empty());
    // OK with 3: the split of the stack's own slot.
    EXPECT_TRUE(dropOnRow(potions, 1));
    input = m_bag->GetSplitInput();
    ASSERT_TRUE(input);
    input->SetNumber(3, false);
    input->OnKeyDown(plat::VK_RETURN, nullptr);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({48, 8, 0, 2, 0, 2, 0, 3})}));
}

// The bag closed while it asks how many to split: the question goes with it,
// and the bag opened again asks anew for the next split.
TEST_F(InventoryTest, ClosingTheBagDropsTheSplitItAsked) {
    CItemIcon* potions = Put(kPotion, 2, 5);
    Put(kSword, 1);
    auto dropOnTheSword = [&] {
        m_driver.MoveTo(150, RowY(0));
        m_driver.Frame();
        EXPECT_TRUE(potions->BeginDrag(ITEM_DRAG_FROM_INVENTORY));
        potions->EndDrag();
        m_driver.Frame();
        return m_bag->GetSplitInput();
    };
    CNumberInputWindow* input = dropOnTheSword();
    ASSERT_TRUE(input);
    ASSERT_TRUE(input->IsDrawOn());
    CWeakRef asked(input);
    CButton* close = m_bag->TitleButtons().close;
    close->SetImage(12, 12, "");
    ASSERT_TRUE(close->IsDrawOn());
    m_driver.Click(0, close->GetX() + 5, close->GetY() + 5);
    m_driver.Frame();
    ASSERT_FALSE(m_bag->IsDrawOn());
    EXPECT_EQ(m_bag->GetSplitInput(), nullptr);
    EXPECT_TRUE(!asked || !asked.GetAs<CNumberInputWindow>()->IsDrawOn());
    m_bag->Open();
    m_driver.Frame();
    CNumberInputWindow* again = dropOnTheSword();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsDrawOn());
    int refusals = 0;
    for (CMsgObject* w : m_driver.Mgr().Children())
        if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) ++refusals;
    EXPECT_EQ(refusals, 0);
    EXPECT_TRUE(Sent().empty());
}

// The stack a split asks about goes before the answer (the server takes it
// away or puts another item in its slot, or the bag empties): the question
// goes with it, nothing is sent, and the next split asks anew.
TEST_F(InventoryTest, TheSplitAskedGoesWithItsStack) {
    struct Case {
        const char* what;
        bool replaced;    // another item comes into the stack's slot
        bool emptiesBag;  // the sword goes too
    } const cases[] = {
        {"taken away", false, false},
        {"another item in its slot", true, false},
        {"the bag emptied", false, true},
    };
    // A stack let go on the sword's row: the bag asks how many to split.
    auto dropOnTheSword = [&](CItemIcon* stack) {
        int32_t row = 0;
        while (row < INVENTORY_ENTRIES &&
               !(m_bag->GetItemAt(row) && m_bag->GetItemAt(row)->GetItemId() == kIds[kSword]))
            ++row;
        m_driver.MoveTo(150, RowY(row));
        m_driver.Frame();
        EXPECT_TRUE(stack->BeginDrag(ITEM_DRAG_FROM_INVENTORY));
        stack->EndDrag();
        m_driver.Frame();
        return m_bag->GetSplitInput();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(kSword, 1);
        CWeakRef asked(dropOnTheSword(Put(kPotion, 2, 5)));
        ASSERT_TRUE(asked);
        ASSERT_TRUE(asked.GetAs<CNumberInputWindow>()->IsDrawOn());
        if (c.replaced)
            Put(kHerb, 2);
        else
            Controller()->RemoveItem(kIds[kPotion]);
        if (c.emptiesBag) Controller()->RemoveItem(kIds[kSword]);
        m_driver.Frame();
        EXPECT_EQ(m_bag->GetSplitInput(), nullptr);
        EXPECT_TRUE(!asked || !asked.GetAs<CNumberInputWindow>()->IsDrawOn()) << "the question still asks";
        m_driver.Key(0x1C, plat::VK_RETURN);
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty());
        // The next split asks, with no word that one is open.
        Put(kSword, 1);
        CNumberInputWindow* next = dropOnTheSword(Put(kPotion, 3, 4));
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->IsDrawOn());
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w)) {
                EXPECT_FALSE(box->IsDrawOn()) << "a refusal";
            }
        next->Hide();
        m_driver.Frame();
        for (Row row : {kPotion, kSword, kHerb})
            while (Controller()->RemoveItem(kIds[row])) {
            }
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty());
    }
}

// A right click describes the item left of the window, or right of it when
// there is no room on the left; where neither side has room the box overlaps
// the window rather than leave the screen.
TEST_F(InventoryTest, TheDescriptionStaysOnTheScreen) {
    Put(kPotion, 2, 5);
    ASSERT_NE(m_bag->GetInfoBox(), nullptr);
    m_bag->GetInfoBox()->SetSize(240, 30);  // the size of the game's picture
    qmtest::ScopedScreen screen;
    struct Case {
        int32_t width, height, bagX, boxX;
    } const cases[] = {
        {800, 600, 400, 400 - 240},               // left of the window
        {800, 600, 100, 100 + INVENTORY_WIDTH},   // right of it
        {800, 600, 230, 800 - 240},               // neither: at the screen's edge
        {1024, 768, 230, 230 + INVENTORY_WIDTH},  // room on the right at this size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.bagX));
        screen.Set(c.width, c.height);
        m_bag->SetPosition(c.bagX, 100);
        m_driver.Frame();
        m_driver.MoveTo(c.bagX + 50, RowY(0));
        m_driver.Frame();
        m_driver.Click(1, c.bagX + 50, RowY(0));
        m_driver.Frame();
        CMessageBox* box = m_bag->GetInfoBox();
        ASSERT_TRUE(box->IsDrawOn());
        EXPECT_EQ(box->GetX(), c.boxX);
        box->UpdateRect();
        EXPECT_LE(box->GetRect().right, c.width);
        box->Hide();
    }
}

TEST_F(InventoryTest, ClicksThroughTheInputQueue) {
    Put(kHerb, 3);
    Put(kSword, 1);
    CItemIcon* potion = Put(kPotion, 2, 5);
    const uint32_t unused = potion->GetLastUseTime();
    // The first sort button: worn kinds first.
    CButton* sort = m_bag->GetSortButton(0);
    m_driver.Click(0, sort->GetX() + 5, sort->GetY() + 5);
    m_driver.Frame();
    EXPECT_EQ(m_bag->GetSortMode(), SORT_WORN_FIRST);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Sword", "Herb", "Potion"}));
    // A right click on a row describes its item beside the window; a left click elsewhere hides it.
    m_driver.Click(1, 150, RowY(2));
    m_driver.Frame();
    ASSERT_TRUE(m_bag->GetInfoBox());
    EXPECT_TRUE(m_bag->GetInfoBox()->IsDrawOn());
    m_driver.Click(0, 150, RowY(5));
    m_driver.Frame();
    EXPECT_FALSE(m_bag->GetInfoBox()->IsDrawOn());
    // A double click uses the potion (its use is the item's own).
    m_driver.DoubleClick(0, 150, RowY(2));
    m_driver.Frame();
    EXPECT_NE(potion->GetLastUseTime(), unused);
}

// A click acts on the row where it lands, though the pointer moves on in the
// same frame (off the bag, or onto another row).
TEST_F(InventoryTest, AClickActsOnTheRowWhereItLandsThoughThePointerMovedOn) {
    Put(kHerb, 3);
    Put(kSword, 1);
    CItemIcon* potion = Put(kPotion, 2, 5);
    CButton* sort = m_bag->GetSortButton(0);  // worn kinds first
    m_driver.Click(0, sort->GetX() + 5, sort->GetY() + 5);
    m_driver.Frame();
    ASSERT_EQ(Listed(), (std::vector<std::string>{"Sword", "Herb", "Potion"}));
    for (const int32_t awayY : {500, RowY(5)}) {
        SCOPED_TRACE(awayY);
        const uint32_t unused = potion->GetLastUseTime();
        m_driver.DoubleClick(0, 150, RowY(2));
        m_driver.MoveTo(150, awayY);
        m_driver.Frame();
        EXPECT_NE(potion->GetLastUseTime(), unused) << "the potion double-clicked was not used";
        m_driver.Click(1, 150, RowY(2));
        m_driver.MoveTo(150, awayY);
        m_driver.Frame();
        ASSERT_TRUE(m_bag->GetInfoBox());
        EXPECT_TRUE(m_bag->GetInfoBox()->IsDrawOn()) << "the right click described nothing";
        m_bag->GetInfoBox()->Hide();
    }
}

// The item shop button opens the premium panel and stops the premium notice's
// blinking; the notice's CONTINUE opens the bag and its panel.
TEST_F(InventoryTest, TheItemShopPanelStopsThePremiumNoticeBlinking) {
    struct Notice : CBaseWindow, IPremiumNoticeWindow {
        int stops = 0;
        Notice() {
            CBaseWindow::Create();
            SetName(PREMIUM_NOTICE_WINDOW_NAME);
        }
        void AddNotice(bool, bool, bool) override {}
        void StopBlink() override { ++stops; }
    };
    auto* notice = m_driver.Add(new Notice);
    CButton* shop = m_bag->GetItemShopButton();
    ASSERT_NE(shop, nullptr);
    if (!shop->GetImage()) shop->SetImage(40, 14, "");
    m_driver.Click(0, shop->GetX() + 5, shop->GetY() + 5);
    m_driver.Frame();
    ASSERT_TRUE(m_bag->GetItemShopPanel()->IsDrawOn());
    EXPECT_EQ(notice->stops, 1);
    m_driver.Click(0, shop->GetX() + 5, shop->GetY() + 5);  // closing it stops nothing
    m_driver.Frame();
    EXPECT_FALSE(m_bag->GetItemShopPanel()->IsDrawOn());
    EXPECT_EQ(notice->stops, 1);
    m_bag->Hide();
    m_bag->ShowPremiumPanel();
    EXPECT_TRUE(m_bag->IsDrawOn());
    EXPECT_TRUE(m_bag->GetItemShopPanel()->IsDrawOn());
}

// A bag longer than the list: pressing an item and carrying it off keeps the
// list where it was and drags the pressed item, from any row.
TEST_F(InventoryTest, ABagLongerThanTheListDragsThePressedItem) {
    for (int32_t row = 0; row < 8; ++row) Put(Row(row), row + 1);
    ASSERT_EQ(m_bag->GetScrollBar()->GetMaximum(), 2);
    for (int32_t row = 0; row < INVENTORY_ROWS; ++row) {
        CItemIcon* pressed = m_bag->GetItemAt(row);
        ASSERT_TRUE(pressed);
        m_driver.MoveTo(150, RowY(row));
        m_driver.Press(0, 150, RowY(row));
        m_driver.MoveTo(154, RowY(row) + 4);
        m_driver.Frame();
        EXPECT_EQ(m_bag->FirstRow(), 0) << row;
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), pressed) << row;
        // Carried off the window and let go over nothing.
        m_driver.MoveTo(20, 580);
        m_driver.Frame();
        m_driver.Release(0, 20, 580);
        m_driver.Frame();
        EXPECT_EQ(m_bag->FirstRow(), 0) << row;
        pressed->CancelDrag();
        m_driver.Cursor().m_held.Assign(nullptr);
    }
}

// The item shop's panel under the bag: the pointer rests on a bought item,
// the button goes down and the hand reaches the next row before the first
// move is seen: the pressed item is the one carried.
TEST_F(InventoryTest, TheItemShopPanelDragsThePressedItem) {
    CPremiumItemNotifyMgr premium;
    g_pPremiumItemNotifyMgr = &premium;
    std::vector<CPremiumAnnouncement> bought(3);
    for (size_t n = 0; n < bought.size(); ++n) {
        bought[n].m_itemId = kIds[n];
        bought[n].m_count = uint16_t(n + 1);
    }
    premium.SetEntries(bought);
    m_bag->ShowPremiumPanel();
    CPremiumItemInventoryWindow* panel = m_bag->GetItemShopPanel();
    ASSERT_TRUE(panel && panel->IsDrawOn());
    const int32_t top = panel->GetY();
    struct Case {
        int32_t row, dy;
    };
    for (const Case& c : {Case{0, 4}, Case{0, 30}, Case{2, -28}}) {
        CItemObject* pressed = premium.GetEntry(0, c.row)->m_item.get();
        const int32_t y = top + 35 + 25 * c.row + 12;
        m_driver.MoveTo(150, y);
        m_driver.Frame(2);
        m_driver.Press(0, 150, y);
        m_driver.Frame();
        m_driver.MoveTo(154, y + c.dy);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), pressed) << c.row << " " << c.dy;
        if (auto* icon = dynamic_cast<CItemIcon*>(pressed)) icon->CancelDrag();
        m_driver.Cursor().m_held.Assign(nullptr);
        m_driver.Release(0, 154, y + c.dy);
        m_driver.Frame();
    }
    panel->Hide();
    premium.Clear();
    g_pPremiumItemNotifyMgr = nullptr;
}

// Cooking's rule, refusing with a value.
class RefusingUseRule : public IItemClassUseRule {
public:
    bool CanUseItemClass(int itemClass, CItemObject*, uint32_t& value) override {
        m_classes.push_back(itemClass);
        value = m_value;
        return m_allow;
    }
    bool m_allow = false;
    uint32_t m_value = 7;
    std::vector<int> m_classes;
};

// Equipment the player cannot wear under the mouse: the refusal with its
// reason in brackets, or alone when there is no reason to give.
TEST_F(InventoryTest, EquipmentThePlayerCannotWearHintsTheReason) {
    Put(kSword, 1);
    struct Case {
        const char* reason;
        const char* hint;
    } cases[] = {{"not for your kind", "Cannot wear(not for your kind)"}, {"", "Cannot wear"}};
    for (const Case& c : cases) {
        std::map<int, std::vector<std::string>> texts = chattest::ChatTexts();
        texts[14].resize(std::max<size_t>(texts[14].size(), 24));
        texts[14][23] = "Cannot wear";
        texts[1].resize(16);
        texts[1][15] = c.reason;  // the kind's refusal
        qmtest::ScopedTextTables scopedTexts(texts);
        m_driver.Cursor().m_text.clear();
        MouseAt(150, RowY(0));
        EXPECT_EQ(m_driver.Cursor().m_text, c.hint) << c.reason;
        MouseAt(150, RowY(5));
    }
}

// A refused recipe or cookbook under the mouse: the hint is the label as it
// is and the value in its own text, so a '%' in the label stays a '%'.
TEST_F(InventoryTest, ARefusedRecipeOrCookbookHintsItsValueWithTheLabelLeftAsItIs) {
    qmtest::TableBuilder table = ItemTable();
    table.Set(ITEM_COL_CLASS, kHerb, 10).Set(ITEM_COL_CLASS, kGem, 11);
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, table);
    m_items = std::make_unique<CItemTableMgr>();
    g_pItemTableMgr = m_items.get();
    std::map<int, std::vector<std::string>> texts = chattest::ChatTexts();
    texts[14][49] = "No %s%n%d use";
    texts[14][675] = "cook level %d%%";
    texts[14][680] = "book %u";
    qmtest::ScopedTextTables scopedTexts(texts);
    RefusingUseRule rule;
    ScopedItemClassUseRule scopedRule(rule);
    Put(kHerb, 1);
    Put(kGem, 2);
    const std::vector<std::string> listed = Listed();
    struct Case {
        const char* name;
        bool allow;
        const char* hint;
    } cases[] = {
        {"Herb", false, "No %s%n%d use(cook level 7%)"},
        {"Gem", false, "No %s%n%d use(book 7)"},
        {"Herb", true, ""},
    };
    for (const Case& c : cases) {
        const auto row = int32_t(std::find(listed.begin(), listed.end(), c.name) - listed.begin());
        rule.m_allow = c.allow;
        m_driver.Cursor().m_text.clear();
        MouseAt(150, RowY(row));
        EXPECT_EQ(m_driver.Cursor().m_text, c.hint) << c.name;
    }
    EXPECT_EQ(rule.m_classes.front(), 10);
    EXPECT_NE(std::find(rule.m_classes.begin(), rule.m_classes.end(), 11), rule.m_classes.end());
}

TEST_F(InventoryTest, NothingIsUsedWhileTheDepositIsOpen) {
    CItemIcon* potion = Put(kPotion, 2, 5);
    const uint32_t unused = potion->GetLastUseTime();
    auto* deposit = m_driver.Add(new CBaseWindow);
    deposit->CreateNamed(WINDOW_DRAG_TYPE, DEPOSIT_WINDOW_NAME);
    deposit->SetName(DEPOSIT_WINDOW_NAME);
    deposit->Show();
    m_driver.DoubleClick(0, 150, RowY(0));
    m_driver.Frame();
    EXPECT_EQ(potion->GetLastUseTime(), unused);
    EXPECT_TRUE(m_driver.Mgr().FindWindowByName("MESSAGE_BOX"));
}

// While the magic roulette is shown, a double click on a worn kind that is
// not greyed loads it there instead of using it; a greyed one (already
// loaded) and other items are used as ever.
TEST_F(InventoryTest, WhileTheRouletteIsShownADoubleClickLoadsGearIntoIt) {
    struct Roulette : CBaseWindow, IItemIconTarget {
        std::vector<CItemIcon*> loaded;
        Roulette() {
            CBaseWindow::Create();
            CreateNamed(WINDOW_DRAG_TYPE, ROULETTE_WINDOW_NAME);
            SetName(ROULETTE_WINDOW_NAME);
        }
        void DropIcon(CItemIcon* icon, int32_t, int32_t) override { loaded.push_back(icon); }
    };
    CItemIcon* sword = Put(kSword, 1);
    CItemIcon* potion = Put(kPotion, 2, 5);
    const uint32_t unused = potion->GetLastUseTime();
    auto* roulette = m_driver.Add(new Roulette);
    roulette->Show();
    const std::vector<std::string> listed = Listed();
    auto rowOf = [&](const char* name) {
        return int32_t(std::find(listed.begin(), listed.end(), name) - listed.begin());
    };
    m_driver.DoubleClick(0, 150, RowY(rowOf("Sword")));
    m_driver.Frame();
    EXPECT_EQ(roulette->loaded, (std::vector<CItemIcon*>{sword}));
    m_driver.DoubleClick(0, 150, RowY(rowOf("Potion")));
    m_driver.Frame();
    EXPECT_EQ(roulette->loaded.size(), 1u);
    EXPECT_NE(potion->GetLastUseTime(), unused);
    sword->SetDisabled(true);
    m_driver.DoubleClick(0, 150, RowY(rowOf("Sword")));
    m_driver.Frame();
    EXPECT_EQ(roulette->loaded.size(), 1u);
    // Hidden, it takes nothing.
    sword->SetDisabled(false);
    roulette->Hide();
    m_driver.DoubleClick(0, 150, RowY(rowOf("Sword")));
    m_driver.Frame();
    EXPECT_EQ(roulette->loaded.size(), 1u);
}

TEST_F(InventoryTest, TheTitleButtonsFollowTheDockMode) {
    const CTitleButtons& title = m_bag->TitleButtons();
    struct Case {
        int32_t mode;
        bool detach, detached, close, keep;
    } cases[] = {
        {WINDOW_STATE_DOCKED, true, false, false, false},
        {WINDOW_STATE_DETACHED, false, true, false, true},
        {WINDOW_STATE_FREE, false, false, true, true},
    };
    for (const Case& c : cases) {
        m_bag->SetStateValue(c.mode);
        EXPECT_EQ(title.detach->IsDrawOn(), c.detach) << c.mode;
        EXPECT_EQ(title.detached->IsDrawOn(), c.detached) << c.mode;
        EXPECT_EQ(title.close->IsDrawOn(), c.close) << c.mode;
        EXPECT_EQ(m_bag->m_keepOnScreen != 0, c.keep) << c.mode;
    }
    // Another value changes no button but is kept.
    m_bag->SetStateValue(3);
    EXPECT_TRUE(title.close->IsDrawOn());
    EXPECT_EQ(m_bag->GetStateValue(), 3);
    // Hiding docks it; Open shows it free again.
    m_bag->Hide();
    EXPECT_EQ(m_bag->GetStateValue(), WINDOW_STATE_DOCKED);
    m_bag->Open();
    EXPECT_TRUE(m_bag->IsDrawOn());
    EXPECT_EQ(m_bag->GetStateValue(), WINDOW_STATE_FREE);
}

}  // namespace

namespace {

// A clock window as the registered class makes it: a small drag window of
// its own, shown away from the bag.
struct TestClock : CBaseWindow, IClockWindow {
    bool CreateFor(uint32_t itemId) override {
        CBaseWindow::Create();
        CreateNamed(WINDOW_DRAG_TYPE, CLOCK_WINDOW_NAME);
        SetName(CLOCK_WINDOW_NAME);
        SetKindId(itemId);
        SetSize(84, 30);
        SetPosition(500, 400);
        return true;
    }
};

// The clock item double-clicked in the bag opens its clock; double-clicked
// again, it closes the clock open and opens a new one.
TEST_F(InventoryTest, TheClockItemDoubleClickedTwiceOpensANewClockInPlaceOfTheFirst) {
    qmtest::TableBuilder table = ItemTable();
    table.Set(ITEM_COL_ITEM_ID, kHat, CLOCK_ITEM_ID);
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, table);
    m_items = std::make_unique<CItemTableMgr>();
    g_pItemTableMgr = m_items.get();
    RegisterWindowClass(CLOCK_WINDOW_NAME, [] { return static_cast<CBaseWindow*>(new TestClock); });
    ASSERT_TRUE(Controller()->GetOrCreateItem(CLOCK_ITEM_ID, 1, 0, true));
    m_driver.DoubleClick(0, 150, RowY(0));
    m_driver.Frame();
    CBaseWindow* clock = m_driver.Mgr().FindWindowByName(CLOCK_WINDOW_NAME, CLOCK_ITEM_ID, true);
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->IsDrawOn());
    CWeakRef first(clock);
    m_driver.Frame(3);
    m_driver.DoubleClick(0, 150, RowY(0));
    m_driver.Frame(2);
    EXPECT_EQ(first.GetAs<CBaseWindow>(), nullptr);
    CBaseWindow* again = m_driver.Mgr().FindWindowByName(CLOCK_WINDOW_NAME, CLOCK_ITEM_ID, true);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsDrawOn());
    ClearWindowClasses();
}

}  // namespace
