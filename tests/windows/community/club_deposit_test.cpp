// The club storage: who may manage and take each item, the five orders,
// the drop-down's requests and the grade prompt through the input queue,
// money in and out, the log and its scroll bar, the server's records in
// its port, playing offline, and closing at the NPC.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/item_table_mgr.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "tests/support/player_clicks.h"
#include "tests/ui/items/item_fixture.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"
#include "windows/community/club_deposit_win.h"
#include "windows/community/club_grade_input.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

using namespace clubtest;
using itemtest::Row;

// A storage request at NPC 9: function 7 with kind 1, or 10 for the own club.
Bytes Storage(uint8_t action, const Bytes& rest = {}, bool own = false) {
    Bytes out = {5, 0, 0, 0, 9};
    if (own)
        out.push_back(10);
    else
        out.insert(out.end(), {7, 1});
    out.push_back(action);
    return out + rest;
}

using qmreq::U32;

TEST(ClubDepositRules, PermissionsByStandingDepositorAndLimit) {
    struct Case {
        const char* what;
        bool master;
        uint32_t grade, key;
        const char* depositor;
        int32_t limit;
        uint8_t own, takeable;
    } cases[] = {{"the master manages all", true, 1, 0, "Ann", 0, 1, 1},
                 {"the depositor manages his", false, 3, 0, "Me", 0, 1, 1},
                 {"every member", false, 3, 0, "Ann", -2, 0, 1},
                 {"master and grade 2: grade 2", false, 2, 0, "Ann", -1, 0, 1},
                 {"master and grade 2: grade 3", false, 3, 1, "Ann", -1, 0, 0},
                 {"master only: grade 2", false, 2, 1, "Ann", 0, 0, 0},
                 {"a key within the limit", false, 3, 3, "Ann", 3, 0, 1},
                 {"a key above the limit", false, 3, 4, "Ann", 3, 0, 0},
                 {"no key", false, 3, 0, "Ann", 3, 0, 0},
                 {"grade 2 under any limit", false, 2, 0, "Ann", 3, 0, 1}};
    for (const Case& c : cases) {
        ClubDepositViewer viewer;
        viewer.master = c.master;
        viewer.grade = c.grade;
        viewer.orderKey = c.key;
        viewer.name = "Me";
        uint8_t own = 9, takeable = 9;
        ClubDepositPermissions(viewer, c.depositor, c.limit, &own, &takeable);
        EXPECT_EQ(own, c.own) << c.what;
        EXPECT_EQ(takeable, c.takeable) << c.what;
    }
}

TEST(ClubDepositRules, LimitTextsAndTheLog) {
    EXPECT_EQ(ClubDepositLimitRow(-2), 444);
    EXPECT_EQ(ClubDepositLimitRow(-1), 570);
    EXPECT_EQ(ClubDepositLimitRow(0), 442);
    EXPECT_EQ(ClubDepositLimitRow(7), 445);
    std::vector<CDatedLine> lines(2);
    std::strcpy(lines[0].m_text, "Ann put in a Sword");
    std::strcpy(lines[1].m_text, "Bo took out 20 gold");
    const std::string log = FormatDepositLog(lines);
    // Each line dated, ended by the rich text's line break.
    EXPECT_EQ(std::count(log.begin(), log.end(), '['), 2);
    EXPECT_NE(log.find("]Ann put in a Sword\\n["), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\\n");
    EXPECT_EQ(FormatDepositLog({}), "");
}

class ClubDepositTest : public ClubFixture {
protected:
    void SetUp() override {
        ClubFixture::SetUp();
        qmtest::TableBuilder items = itemtest::ItemTable();
        items.U8(ITEM_COL_SORT_2).U32(ITEM_COL_LIST_SORT);
        // Second keys and list keys: Potion 2/30, Scroll 1/10, Bomb 3/20, Fragile 2/40.
        const int rows[4] = {itemtest::kPotion, itemtest::kScroll, itemtest::kBomb, itemtest::kFragile};
        const int second[4] = {2, 1, 3, 2}, list[4] = {30, 10, 20, 40};
        for (int i = 0; i < 4; ++i)
            items.Set(ITEM_COL_SORT_2, rows[i], second[i]).Set(ITEM_COL_LIST_SORT, rows[i], list[i]);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        m_previousTables = g_pItemTableMgr;
        g_pItemTableMgr = new CItemTableMgr;
        m_driver.DrawFrames(true);
        m_deposit = m_driver.Add(new CClubDepositWin);
        m_deposit->SetPosition(200, 100);
        m_deposit->Show();
        m_deposit->SetNpcId(9);
        Sent();
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        delete g_pItemTableMgr;
        g_pItemTableMgr = m_previousTables;
        ClubFixture::TearDown();
    }
    // The player's club and grade; what joining asked for is dropped.
    // A stack of the fragile item (one the storage takes) in the bag's slot,
    // carried over the storage and let go there.
    void DropBagItemOnTheStorage(uint32_t count, uint8_t slot) {
        auto* item =
            dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemtest::kIds[itemtest::kFragile]));
        ASSERT_NE(item, nullptr);
        item->SetCount(count);
        item->SetSlotIndex(slot);
        item->SetState(ITEM_IN_INVENTORY);
        CSlotObjectMgr* bag = PlayerData()->Container();
        bag->AddChild(item);
        bag->PutInSlot(item, slot);
        m_deposit->UpdateRect();
        const WindowRect r = m_deposit->GetRect();
        m_driver.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_driver.Frame();
        ASSERT_TRUE(item->BeginDrag(ITEM_DRAG_FROM_INVENTORY));
        item->EndDrag();
        m_driver.Frame();
    }
    void JoinAs(uint8_t grade) {
        Join(grade);
        Sent();
    }
    void Item(uint8_t slot, Row row, const char* depositor, int32_t limit = -2, uint32_t b = 0) {
        m_deposit->AddItem(slot, itemtest::kIds[row], 3, nullptr, nullptr, CItemRecord(), depositor, limit, 0,
                           b);
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (const auto& e : m_deposit->Entries()) out.push_back(e->icon->GetName());
        return out;
    }
    void ClickAt(int32_t x, int32_t y, uint32_t button = 0) {
        m_driver.Click(button, x, y);
        m_driver.Frame();
    }
    void Press(CButton* button) {
        ASSERT_NE(button, nullptr);
        if (!button->GetImage()) button->SetImage(20, 14, "");
        button->UpdateRect();
        const WindowRect r = button->GetRect();
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_useFactory{m_factory};
    CItemTableMgr* m_previousTables = nullptr;
    CClubDepositWin* m_deposit = nullptr;
};

TEST_F(ClubDepositTest, AMemberManagesHisOwnItemsAndTakesWhatTheLimitAllows) {
    JoinAs(3);
    Members({Entry("Elder", 1), Entry("Me", 3, 4)});
    Item(1, itemtest::kPotion, "Elder", 0);  // master only
    Item(2, itemtest::kScroll, "Me", 0);     // his own
    Item(3, itemtest::kBomb, "Elder", 5);    // key 4 within 5
    ASSERT_EQ(m_deposit->Entries().size(), 3u);
    for (const auto& e : m_deposit->Entries()) {
        const std::string name = e->icon->GetName();
        EXPECT_EQ(e->own, name == "Scroll" ? 1 : 0) << name;
        EXPECT_EQ(e->takeable, name == "Potion" ? 0 : 1) << name;
        EXPECT_EQ(e->icon->IsDisabled(), name == "Potion") << name;
    }
    // Only the row of his own item offers the drop-down.
    m_driver.Frame();
    for (int32_t row = 0; row < 3; ++row) {
        const bool own = m_deposit->Entries()[size_t(row)]->own != 0;
        EXPECT_EQ(m_deposit->GetDropDownButton(row)->IsDrawOn(), own) << row;
    }
    EXPECT_FALSE(m_deposit->GetDropDownButton(3)->IsDrawOn());
}

TEST_F(ClubDepositTest, TheFiveOrdersAndTheListScrollBar) {
    JoinAs(1);
    EXPECT_EQ(m_deposit->GetItemScrollBar()->GetMaximum(), 0);
    Item(1, itemtest::kPotion, "Me", -2, 5);
    Item(2, itemtest::kSword, "Me", -2, 5);
    Item(3, itemtest::kScroll, "Me", -2, 1);
    Item(4, itemtest::kBomb, "Me", -2, 9);
    Item(5, itemtest::kFragile, "Me", -2, 5);
    // Sort mode 2 (the first): the second value, equal ones in their order of arrival.
    EXPECT_EQ(m_deposit->GetSortMode(), CLUB_DEPOSIT_DEFAULT_SORT);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Scroll", "Potion", "Sword", "Fragile", "Bomb"}));
    struct Case {
        uint8_t mode;
        std::vector<std::string> order;
    } cases[] = {
        // Worn items first, then the second key down.
        {0, {"Sword", "Bomb", "Potion", "Fragile", "Scroll"}},
        // Worn items last, the second key up.
        {1, {"Scroll", "Potion", "Fragile", "Bomb", "Sword"}},
        // The list key up and down (the sword has none).
        {3, {"Sword", "Scroll", "Bomb", "Potion", "Fragile"}},
        {4, {"Fragile", "Potion", "Bomb", "Scroll", "Sword"}},
    };
    for (const Case& c : cases) {
        Press(m_deposit->GetSortButton(c.mode));
        EXPECT_EQ(Order(), c.order) << int(c.mode);
    }
    // Buttons 3 and 4 take turns in their place.
    EXPECT_TRUE(m_deposit->GetSortButton(3)->IsDrawOn());
    EXPECT_FALSE(m_deposit->GetSortButton(4)->IsDrawOn());
    // Two more make eight: two rows to scroll; a removal and a clear bring it back.
    Item(6, itemtest::kMap, "Me");
    Item(7, itemtest::kGuarded, "Me");
    Item(8, itemtest::kCursed, "Me");
    EXPECT_EQ(m_deposit->GetItemScrollBar()->GetMaximum(), 2);
    m_deposit->RemoveItem(8, -1);
    m_deposit->RemoveItem(7, 2);  // 3 less 2 leaves one
    EXPECT_EQ(m_deposit->GetItemScrollBar()->GetMaximum(), 1);
    m_deposit->RemoveItem(7, 1);
    m_deposit->RemoveItem(42, -1);  // no such slot
    EXPECT_EQ(m_deposit->Entries().size(), 6u);
    m_deposit->ClearItems();
    EXPECT_EQ(m_deposit->GetItemScrollBar()->GetMaximum(), 0);
}

TEST_F(ClubDepositTest, TheDropDownSetsWhoMayTakeTheItemOut) {
    JoinAs(1);
    Item(4, itemtest::kPotion, "Ann", 0);
    m_driver.Frame();
    CButton* drop = m_deposit->GetDropDownButton(0);
    ASSERT_TRUE(drop->IsDrawOn());
    // Entry k of the menu under row 0 lies at (266, 68 + 16k) of the window.
    auto choose = [&](int32_t k) {
        Press(drop);
        EXPECT_TRUE(m_deposit->IsMenuOpen());
        m_driver.MoveTo(200 + 280, 100 + 70 + 16 * k);
        m_driver.Frame();
        EXPECT_EQ(m_deposit->GetMenuChoice(), k);
        ClickAt(200 + 280, 100 + 70 + 16 * k);
        EXPECT_FALSE(m_deposit->IsMenuOpen());
    };
    choose(0);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(8, {4, 0, 0, 0})}));
    choose(1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(8, {4, 0, 0xFF, 0xFF})}));
    choose(3);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(8, {4, 1, 0, 0})}));
    // A click away from the entries closes the menu and sends nothing.
    Press(drop);
    ClickAt(200 + 40, 100 + 300);
    EXPECT_FALSE(m_deposit->IsMenuOpen());
    EXPECT_TRUE(Sent().empty());

    // The grade prompt: 255 and more send nothing, 1-254 set the limit, Cancel nothing.
    CClubGradeInputWin* grade = m_deposit->GetGradeInput();
    struct Case {
        const char* typed;
        bool ok;
        std::vector<Bytes> sent;
    } cases[] = {{"255", true, {}}, {"254", true, {Storage(8, {4, 0, 0, 254})}}, {"7", false, {}}};
    for (const Case& c : cases) {
        choose(2);
        ASSERT_TRUE(grade->IsDrawOn()) << c.typed;
        EXPECT_TRUE(m_deposit->IsWaitingForGrade());
        grade->GetEditBox()->SetText(c.typed);
        m_driver.Key(0, c.ok ? plat::VK_RETURN : plat::VK_ESCAPE);
        m_driver.Frame();
        EXPECT_FALSE(grade->IsDrawOn()) << c.typed;
        EXPECT_FALSE(m_deposit->IsWaitingForGrade());
        EXPECT_EQ(Sent(), c.sent) << c.typed;
    }
}

// Each row is drawn beside its own drop-down button and hover band: the "v"
// at the height of an item's drawn icon changes that item's slot, and the
// pointer resting on the icon names that item's depositor.
TEST_F(ClubDepositTest, TheButtonAndTheHoverBesideADrawnItemAreThatItems) {
    std::map<int, std::vector<std::string>> texts = ClubTexts();
    texts[14][447] = "Left by %s";
    qmtest::ScopedTextTables depositorText(texts);
    JoinAs(1);
    Item(4, itemtest::kPotion, "Ann", 0, 1);
    Item(5, itemtest::kScroll, "Bob", 0, 2);
    Item(6, itemtest::kBomb, "Cid", 0, 3);
    m_driver.Frame();
    const std::vector<std::string> depositors = {"Ann", "Bob", "Cid"};
    ASSERT_EQ(m_deposit->Entries().size(), 3u);
    for (size_t i = 0; i < m_deposit->Entries().size(); ++i) {
        const ClubDepositEntry& entry = *m_deposit->Entries()[i];
        SCOPED_TRACE(entry.icon->GetName());
        // Where the icon was drawn (its top left corner and a little inside).
        const int32_t x = entry.icon->GetPositionX() + 4, y = entry.icon->GetPositionY() + 4;
        qmtest::PlayerClick(m_driver, 0, 200 + 150, 100 + 300);  // the info box away
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        EXPECT_NE(m_driver.Cursor().m_text.find(depositors[i]), std::string::npos)
            << m_driver.Cursor().m_text;
        // The "v" at the icon's height.
        CButton* beside = nullptr;
        for (int32_t row = 0; row < CLUB_DEPOSIT_ROWS; ++row) {
            CButton* drop = m_deposit->GetDropDownButton(row);
            if (!drop->GetImage()) drop->SetImage(16, 16, "");
            drop->UpdateRect();
            if (drop->IsDrawOn() && drop->GetRect().top <= y && y <= drop->GetRect().bottom) beside = drop;
        }
        ASSERT_NE(beside, nullptr);
        Sent();
        qmtest::PlayerClickButton(m_driver, beside);
        ASSERT_TRUE(m_deposit->IsMenuOpen());
        // "Every member", the menu's fourth entry under the button's row.
        qmtest::PlayerClick(m_driver, 0, 200 + 280, beside->GetY() - 52 + 70 + 16 * 3);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(8, {uint8_t(entry.icon->GetSlotIndex()), 1, 0, 0})}));
    }
}

// A stored item is taken out as a player takes it: the list wheeled down to
// rows past the sixth, a press on the item's row, a move, and the item let
// go on the bag asks for that item's slot; an item the player may not take
// stays where it is.
TEST_F(ClubDepositTest, AnItemDraggedFromAScrolledRowToTheBagIsTakenOut) {
    JoinAs(3);
    Members({Entry("Elder", 1), Entry("Me", 3, 4)});
    // Eight single items in the order of their second value: slot s in row s - 1;
    // slot 1 is for the master only.
    const Row rows[8] = {itemtest::kPotion,  itemtest::kSword, itemtest::kScroll,  itemtest::kBomb,
                         itemtest::kFragile, itemtest::kMap,   itemtest::kGuarded, itemtest::kCursed};
    for (uint8_t slot = 1; slot <= 8; ++slot)
        m_deposit->AddItem(slot, itemtest::kIds[rows[slot - 1]], 1, nullptr, nullptr, CItemRecord(), "Elder",
                           slot == 1 ? 0 : -2, 0, slot);
    // The bag, which takes dropped items.
    auto* bag = m_driver.Add(new uitest::TestWindow(INVENTORY_WINDOW_NAME, 0, 0, 150, 300));
    bag->m_pickable = 1;
    bag->Show();
    m_driver.Frame();
    // A row's middle, 25 pixels a row from y 49 of the storage at (200, 100).
    auto rowY = [](int32_t row) { return 100 + 49 + 25 * row + 10; };
    const int32_t x = 200 + 100;
    auto pressAndMove = [&](int32_t row) {
        m_driver.MoveTo(x, rowY(row));
        m_driver.Frame();
        m_driver.Press(0, x, rowY(row));
        m_driver.Frame();
        m_driver.MoveTo(x + 8, rowY(row) + 1);
        m_driver.Frame();
    };
    auto slotIcon = [this](int32_t slot) -> CItemIcon* {
        for (const auto& e : m_deposit->Entries())
            if (e->icon->GetSlotIndex() == slot) return e->icon.get();
        return nullptr;
    };
    // The master's item refuses to go.
    pressAndMove(0);
    EXPECT_FALSE(slotIcon(1)->IsDragging());
    m_driver.Release(0, x + 8, rowY(0) + 1);
    m_driver.Frame();
    EXPECT_EQ(m_deposit->GetX(), 200) << "the press on an item's row does not move the storage";
    // A press at the foot of the third row that crosses into the fourth
    // before it drags takes the third row's item, not its neighbour's.
    m_driver.MoveTo(x, rowY(2) + 13);
    m_driver.Frame();
    m_driver.Press(0, x, rowY(2) + 13);
    m_driver.Frame();
    m_driver.MoveTo(x, rowY(2) + 20);
    m_driver.Frame();
    EXPECT_TRUE(slotIcon(3)->IsDragging());
    EXPECT_FALSE(slotIcon(4)->IsDragging());
    slotIcon(3)->CancelDrag();
    m_driver.Release(0, x, rowY(2) + 20);
    m_driver.Frame();
    // Two notches of the wheel over the list: the eighth item in the sixth row.
    m_driver.MoveTo(x, rowY(2));
    m_driver.Frame();
    for (int notch = 0; notch < 2; ++notch) {
        m_driver.Wheel(x, rowY(2), -1);
        m_driver.Frame();
    }
    ASSERT_FLOAT_EQ(m_deposit->GetItemScrollBar()->GetScrollPos(), 2.0f);
    Sent();
    pressAndMove(5);
    CItemIcon* eighth = slotIcon(8);
    ASSERT_TRUE(eighth->IsDragging());
    EXPECT_EQ(eighth->GetDragMode(), uint32_t(ITEM_DRAG_FROM_CLUB_DEPOSIT));
    // Let go over the bag.
    m_driver.MoveTo(60, 150);
    m_driver.Frame();
    eighth->EndDrag();
    m_driver.Release(0, 60, 150);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(5, {8, 0, 1})}));
}

// A right click on an item opens its description with the box's right
// edge at the cursor but for the text's margin, or right of the cursor
// where there is no room to its left.
TEST_F(ClubDepositTest, TheDescriptionOpensBesideTheCursor) {
    JoinAs(1);
    Item(4, itemtest::kPotion, "Ann");
    // The bed has no picture for the box: it gets a picture's size.
    ASSERT_NE(m_deposit->GetInfoBox(), nullptr);
    m_deposit->GetInfoBox()->SetSize(240, 30);
    for (const int32_t windowX : {500, 0}) {
        SCOPED_TRACE(windowX);
        m_deposit->SetPosition(windowX, 100);
        m_driver.Frame();
        const ClubDepositEntry& entry = *m_deposit->Entries()[0];
        const int32_t x = entry.icon->GetPositionX() + 4, y = entry.icon->GetPositionY() + 4;
        qmtest::PlayerClick(m_driver, 1, x, y);
        CMessageBox* info = m_deposit->GetInfoBox();
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->IsDrawOn());
        info->UpdateRect();
        const int32_t width = info->GetRect().right - info->GetRect().left;
        ASSERT_EQ(width, 240);
        EXPECT_EQ(info->GetX(), windowX ? x - width + MESSAGE_BOX_TEXT_LEFT : x);
        EXPECT_EQ(info->GetY(), y);
        qmtest::PlayerClick(m_driver, 1, windowX + 150, 100 + 300);
        EXPECT_FALSE(info->IsDrawOn());
    }
}

// The money prompt hides on a press elsewhere; clicks in place on its arrow
// (no move between them) step the amount and keep it up.
TEST_F(ClubDepositTest, ClicksInPlaceStepTheMoneyAndKeepThePromptUp) {
    JoinAs(1);
    m_deposit->SetClubMoney(1500);
    Press(m_deposit->GetMoneyButton(true));
    qmtest::ExpectClicksInPlaceStepTheAmount(m_driver, m_deposit->GetMoneyInput());
}

TEST_F(ClubDepositTest, MoneyGoesInAndOutOnlyWhenThereIsSome) {
    JoinAs(1);
    CNumberInputWindow* input = m_deposit->GetMoneyInput();
    // Nothing carried and nothing stored: neither button opens the input.
    Press(m_deposit->GetMoneyButton(false));
    Press(m_deposit->GetMoneyButton(true));
    EXPECT_FALSE(input->IsDrawOn());
    m_deposit->SetClubMoney(1500);
    Press(m_deposit->GetMoneyButton(true));
    ASSERT_TRUE(input->IsDrawOn());
    EXPECT_EQ(input->GetMaximum(), 1500u);
    EXPECT_EQ(input->GetMinimum(), 1);
    EXPECT_STREQ(input->GetEditBox()->GetCurrentText(), "1");
    input->GetEditBox()->SetText("20");
    m_driver.Key(0, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(7, U32(20))}));
    EXPECT_FALSE(input->IsDrawOn());
    // The carried money is the limit of what goes in.
    g_pCharMgr->GetPlayer()->GetData()->m_values[VALUE_MONEY] = 70;
    Press(m_deposit->GetMoneyButton(false));
    ASSERT_TRUE(input->IsDrawOn());
    EXPECT_EQ(input->GetMaximum(), 70u);
    m_driver.Key(0, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(6, U32(1))}));
}

TEST_F(ClubDepositTest, TheServersRecordsAndTheOwnClubsFunction) {
    JoinAs(1);
    auto post = [&](std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        PostMessageToPort(0, m_deposit->GetPort(), 0, id, std::move(record), nullptr);
        m_driver.Frame();
    };
    auto item = std::make_unique<CClubDepositItemMsg>(MSG_CLUB_DEPOSIT_ITEM);
    item->m_slot = 3;
    item->m_itemId = itemtest::kIds[itemtest::kPotion];
    item->m_count = 12;
    std::strcpy(item->m_depositor, "Ann");
    item->m_gradeLimit = 2;
    post(std::move(item));
    ASSERT_EQ(m_deposit->Entries().size(), 1u);
    EXPECT_EQ(m_deposit->Entries()[0]->icon->GetCount(), 12u);
    EXPECT_EQ(m_deposit->Entries()[0]->depositor, "Ann");
    auto mode = std::make_unique<CWindowValueMsg>(MSG_CLUB_DEPOSIT_MODE);
    mode->m_value = 1;
    post(std::move(mode));
    auto money = std::make_unique<CWindowValueMsg>(MSG_CLUB_DEPOSIT_VALUE);
    money->m_value = 1234567;
    post(std::move(money));
    EXPECT_EQ(m_deposit->GetClubMoney(), 1234567u);
    // Kind 1 asks with the own club's function, without a kind byte.
    m_deposit->WithdrawItem(3, 2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(5, {3, 0, 2}, true)}));
    auto removed = std::make_unique<CClubDepositRemoveMsg>();
    removed->m_slot = 3;
    post(std::move(removed));
    EXPECT_TRUE(m_deposit->Entries().empty());
    auto log = std::make_unique<CDatedLinesMsg>(MSG_CLUB_DEPOSIT_LOG);
    log->m_lines.resize(9);
    for (CDatedLine& line : log->m_lines) std::strcpy(line.m_text, "Ann put in a Potion");
    post(std::move(log));
    // Nine lines and the empty one after the last break, five shown.
    EXPECT_EQ(m_deposit->GetLogScrollBar()->GetMaximum(), 5);
    // A log of no records clears the text.
    post(std::make_unique<CDatedLinesMsg>(MSG_CLUB_DEPOSIT_LOG));
    EXPECT_EQ(m_deposit->GetLogText(), "");
    EXPECT_EQ(m_deposit->GetLogScrollBar()->GetMaximum(), 0);
}

// A bag item dropped on the storage goes in; it never falls to the field.
TEST_F(ClubDepositTest, ABagItemDroppedOnTheStorageGoesIn) {
    JoinAs(3);
    DropBagItemOnTheStorage(1, 4);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Storage(4, Bytes{4, 0, 1})});
}

// A stack let go over the storage asks how many; a count of 0 typed there
// sends nothing, and neither does a withdrawal of 0.
TEST_F(ClubDepositTest, ACountOfZeroMovesNothingInOrOut) {
    JoinAs(3);
    DropBagItemOnTheStorage(5, 6);
    CNumberInputWindow* input = nullptr;
    for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
        if (auto* found = dynamic_cast<CNumberInputWindow*>(w); found && found->IsDrawOn()) input = found;
    ASSERT_NE(input, nullptr);
    input->SetNumber(0, true);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_TRUE(Sent().empty());
    m_deposit->WithdrawItem(3, 0);
    EXPECT_TRUE(Sent().empty());
}

// Put away by the game's Escape (through the input queue) or hidden by the
// program, the storage tells the server once.
TEST_F(ClubDepositTest, EscapeOrHidingClosesTheStorageAtItsNpcOnce) {
    const struct {
        const char* what;
        bool escape;
    } cases[] = {{"the game's Escape", true}, {"hidden", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_deposit->Show();
        m_deposit->SetNpcId(9);
        m_driver.Frame();
        Sent();
        if (c.escape)
            qmtest::PlayerEscape(m_driver);
        else
            m_deposit->Hide();
        EXPECT_FALSE(m_deposit->IsDrawOn());
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(1), Bytes{5, 0, 0, 0, 9, 129}}));
        EXPECT_EQ(m_deposit->GetNpcId(), 0u);
        m_deposit->Show();
        m_deposit->Hide();
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(ClubDepositTest, OfflineTheStorageKeepsItsOwnCopies) {
    g_config.m_useServer = false;
    CItemIcon potion;
    potion.Init(itemtest::kPotion, itemtest::kIds[itemtest::kPotion]);
    potion.SetCount(5);
    potion.SetSlotIndex(11);
    m_deposit->DepositItem(&potion, 3);
    m_deposit->DepositItem(&potion, 2);
    ASSERT_EQ(m_deposit->Entries().size(), 2u);
    const int32_t slot = m_deposit->Entries()[0]->icon->GetSlotIndex();
    EXPECT_EQ(m_deposit->Entries()[0]->own, 1) << "offline the player is the master";
    m_deposit->WithdrawItem(slot, 1);
    m_deposit->WithdrawItem(slot, 2);
    EXPECT_EQ(m_deposit->Entries().size(), 1u);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
