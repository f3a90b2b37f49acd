// The equipment ability window: the items listed per tab and their order,
// the abilities of the server's table in order, the slot price, the money,
// material and kind checks before a request, the info box of a right click,
// Escape and CANCEL per mode, a change of the items ending the choice, and
// the byte-exact requests (NPC function 11 and the NPC close), driven
// through the window manager's input queue.
#include "windows/features/equip_ability_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/meta_cache.h"
#include "data/row_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "graphics/rich_text.h"
#include "platform/keyboard.h"
#include "tests/support/byte_append.h"
#include "tests/support/meta_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/ability_rows.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/scroll_bar.h"

namespace {

using storagetest::Bytes;

constexpr uint32_t kEquipNpc = 9;
constexpr uint32_t kEquipAbilityHerb = 3001, kEquipAbilitySword = 41001, kEquipAbilityCap = 41002,
                   kArmour = 41003, kRing = 41004;

Bytes Ability(uint8_t action, Bytes rest = {}) {
    Bytes out = {5, 0, 0, 0, uint8_t(kEquipNpc), 11, action};
    qmtest::AppendBytes(out, rest.begin(), rest.end());
    return out;
}
const Bytes kEquipNpcClose = {5, 0, 0, 0, uint8_t(kEquipNpc), 129};

std::map<int, std::vector<std::string>> EquipAbilityTexts() {
    auto tables = storagetest::Texts();
    for (int row = 700; row < 740; ++row) tables[14].push_back("14/" + std::to_string(row));
    for (int row = 0; row < 100; ++row) tables[19].push_back("19/" + std::to_string(row));
    return tables;
}

using abilitytest::AbilityRow;

class EquipAbilityTest : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        // Items: column 41 the place, 6 the second key, 1157 the slots an item can take.
        qmtest::TableBuilder items(5, ITEM_COL_NUMBER_LIMIT + 1);
        items.Text(ITEM_COL_NAME, 48).U32(ITEM_COL_ITEM_ID).U8(ITEM_COL_SORT_1).U8(ITEM_COL_SORT_2);
        items.U8(ITEM_COL_NUMBER_LIMIT).U16(ITEM_COL_STACK_LIMIT);
        struct Item {
            const char* name;
            uint32_t id;
            int place, second, slots;
        } rows[] = {{"Herb", kEquipAbilityHerb, 0, 2, 0},
                    {"Sword", kEquipAbilitySword, 2, 3, 3},
                    {"Cap", kEquipAbilityCap, 1, 4, 1},
                    {"Armour of the long northern winter", kArmour, 4, 1, 2},
                    {"Ring", kRing, 9, 1, 0}};
        for (int r = 0; r < 5; ++r)
            items.Set(ITEM_COL_NAME, r, rows[r].name)
                .Set(ITEM_COL_ITEM_ID, r, rows[r].id)
                .Set(ITEM_COL_SORT_1, r, rows[r].place)
                .Set(ITEM_COL_SORT_2, r, rows[r].second)
                .Set(ITEM_COL_NUMBER_LIMIT, r, rows[r].slots)
                .Set(ITEM_COL_STACK_LIMIT, r, 99);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        delete std::exchange(g_pItemTableMgr, nullptr);
        g_pItemTableMgr = new CItemTableMgr;
        // The abilities: two of kind 0 (Swift before Might by their order keys), one of kind 1.
        m_cache = new CMetaCache(m_dir.Path() + "/QM_MCache.DAT");
        g_pMetaCache = m_cache;
        qmtest::PutMetaTable(
            *m_cache, EQUIPMENT_ABILITY_TABLE,
            qmtest::MetaRowsData({AbilityRow(10, "Might", 0, 2, 500, 0, {int(kEquipAbilityHerb), 2}),
                                  AbilityRow(0, "Nothing", 0, 0), AbilityRow(11, "Guard", 1, 1, 100, 7),
                                  AbilityRow(12, "Swift", 0, 1)}));
        g_pRowTableMgr = new CRowTableMgr;
        m_window = m_driver.Add(new CEquipEquipmentAbilityWin);
        Values()[VALUE_MONEY] = 100000;
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        // The bag's items go while their item tables are there.
        if (CSlotObjectMgr* bag = g_pCharMgr->GetPlayer()->GetData()->Container()) bag->DeleteAllChildren();
        delete g_pRowTableMgr;
        g_pRowTableMgr = nullptr;
        g_pMetaCache = nullptr;
        delete m_cache;
        StorageFixture::TearDown();
    }
    // The item into the player's bag slot, with its flags and ability block.
    CItemIcon* Give(uint32_t id, int slot, uint32_t flags = 0, CItemRecord block = {}, uint32_t count = 1) {
        auto* item = dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(id));
        EXPECT_NE(item, nullptr);
        item->SetCount(count);
        item->Record() = block;
        EXPECT_TRUE(g_pCharMgr->GetPlayer()->GetController()->PlaceItem(item, slot, uint8_t(flags)));
        return item;
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        if (m_window->GetMode() == EQUIP_ABILITY_MODE_CHOOSE)
            for (CRowHandle* a : m_window->Abilities()) out.push_back(a->GetText1());
        else
            for (CItemIcon* item : m_window->Items()) out.push_back(item ? item->GetName() : "(gone)");
        return out;
    }
    void OpenWindow() {
        m_window->Open(kEquipNpc);
        m_window->SetActive(true, false);
        m_driver.Frame();
    }
    // A click on list row k (left button 0, right 1).
    void ClickRow(int k, int button = 0) {
        m_driver.Click(button, m_window->GetX() + 100, m_window->GetY() + 40 + 25 * k);
        m_driver.Frame();
    }
    void ClickSlot(int s, int button) {
        m_driver.Click(button, m_window->GetX() + 40 + 70 * s, m_window->GetY() + 240);
        m_driver.Frame();
    }
    void PressButton(const char* name) { Press(m_window->GetControl(name)); }
    void AnswerOk() {
        CMessageBox* box = m_window->GetConfirmBox();
        ASSERT_TRUE(box && box->IsDrawOn());
        Press(box->GetOkButton());
    }
    std::string InfoText() {
        CMessageBox* box = m_window->GetInfoBox();
        return box && box->IsDrawOn() ? storagetest::BoxText(box) : "";
    }
    std::string ConfirmText() {
        CMessageBox* box = m_window->GetConfirmBox();
        return box && box->IsDrawOn() ? storagetest::BoxText(box) : "";
    }

    qmtest::ScopedTextTables m_abilityTexts{EquipAbilityTexts()};
    qmtest::TempDir m_dir;
    CMetaCache* m_cache = nullptr;
    CEquipEquipmentAbilityWin* m_window = nullptr;
};

constexpr char kTab0[] = "CEquipEquipmentAbilityWin_TAB0_BUTTON";
constexpr char kTab1[] = "CEquipEquipmentAbilityWin_TAB1_BUTTON";
constexpr char kMakeSlot[] = "CEquipEquipmentAbilityWin_MAKESLOT_BUTTON";
constexpr char kCancel[] = "CEquipEquipmentAbilityWin_CANCEL_BUTTON";
constexpr char kEquip[] = "CEquipEquipmentAbilityWin_EQUIP_BUTTON";

TEST_F(EquipAbilityTest, OpeningListsTheItemsEachTabTakesInOrderAndASecondNpcIsIgnored) {
    Give(kEquipAbilityHerb, 0);
    Give(kEquipAbilitySword, 1);
    Give(kArmour, 2);
    Give(kEquipAbilityCap, 3);
    Give(kRing, 4);                                               // takes no slots
    Give(kEquipAbilitySword, 5, 1, CItemRecord{3, 1, 12, 0, 0});  // slots, one filled
    Give(kEquipAbilityCap, 6, 1, CItemRecord{1, 1, 11, 0, 0});    // slots, all filled
    OpenWindow();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Ability(0)}));
    EXPECT_TRUE(m_window->IsDrawOn());
    EXPECT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_SLOTS);
    // Equipment by place (cap 1, sword 2, armour 4); the abilities by kind, order key, name.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Cap", "Sword", "Armour of the long northern winter"}));
    EXPECT_EQ(m_window->GetScrollBar()->GetMaximum(), 0);  // six or fewer do not scroll
    std::vector<std::string> abilities;
    for (CRowHandle* a : m_window->Abilities()) abilities.push_back(a->GetText1());
    EXPECT_EQ(abilities, (std::vector<std::string>{"Swift", "Might", "Guard"}));
    m_window->Open(kEquipNpc + 1);
    EXPECT_EQ(m_window->GetNpc(), kEquipNpc);
    EXPECT_TRUE(Sent().empty());
    // The second tab: items with slots and room in them.
    PressButton(kTab1);
    EXPECT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_ITEMS);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Sword"}));
    PressButton(kTab0);
    EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(EquipAbilityTest, MakingSlotsCostsTheItemsUnitsTimesFortyThousandAndAsksFirst) {
    CItemIcon* sword = Give(kEquipAbilitySword, 7);
    Give(kEquipAbilityCap, 8);
    OpenWindow();
    Sent();
    // MAKESLOT takes no click before an item is chosen.
    EXPECT_FALSE(m_window->GetControl(kMakeSlot)->IsInputOn());
    ClickRow(1);
    ASSERT_EQ(m_window->GetSelectedItem(), 1);
    EXPECT_EQ(m_window->GetSlotPrice(), 120000u);  // column 1157 holds 3
    EXPECT_TRUE(m_window->GetControl(kMakeSlot)->IsInputOn());
    Values()[VALUE_MONEY] = 119999;
    PressButton(kMakeSlot);
    EXPECT_EQ(InfoText(), "14/733");
    EXPECT_EQ(ConfirmText(), "");
    Values()[VALUE_MONEY] = 120000;
    PressButton(kMakeSlot);
    EXPECT_EQ(ConfirmText(), "14/734");
    // The question holds the window: a click on the cap under it picks
    // nothing, and OK makes the slots of the sword it asked about.
    ClickRow(0);
    EXPECT_EQ(m_window->GetSelectedItem(), 1);
    EXPECT_EQ(ConfirmText(), "14/734");
    AnswerOk();
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Ability(1, {uint8_t(sword->GetSlotIndex())})}));
    EXPECT_EQ(m_window->GetSelectedItem(), -1);
    // The server's answer: the sword has its slots now and leaves the first tab.
    sword->SetFlags(1);
    sword->Record() = CItemRecord{3, 0, 0, 0, 0};
    m_window->RefreshItems();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Cap"}));
}

TEST_F(EquipAbilityTest, AnAbilityGoesInOnlyWithTheMoneyTheMaterialsAndNoneOfItsKindThere) {
    CItemIcon* sword =
        Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 1, 11, 0, 0});  // Guard (kind 1) in slot 0
    CItemIcon* herbs = Give(kEquipAbilityHerb, 4, 0, {}, 1);
    OpenWindow();
    PressButton(kTab1);
    ClickRow(0);
    ASSERT_EQ(m_window->GetSelectedItem(), 0);
    PressButton(kEquip);
    ASSERT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_CHOOSE);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Swift", "Might", "Guard"}));
    EXPECT_FALSE(m_window->GetControl(kEquip)->IsInputOn());  // no ability chosen yet
    Sent();
    struct Case {
        const char* what;
        int row;
        uint32_t money, second, herbs;
        const char* box;  // the notice (info box) or the question (confirmation box)
    } cases[] = {
        {"Might needs two herbs", 1, 1000, 0, 1, "14/735"},
        {"Might, too little money", 1, 499, 0, 2, "14/735"},
        {"Guard: its kind is there already", 2, 1000, 10, 2, "14/735"},
        {"Might with two herbs and the money", 1, 500, 0, 2, "14/736"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values()[VALUE_MONEY] = c.money;
        Values()[VALUE_SECOND_BALANCE] = c.second;
        herbs->SetCount(c.herbs);
        ClickRow(c.row);
        ASSERT_EQ(m_window->GetSelectedAbility(), c.row);
        PressButton(kEquip);
        EXPECT_EQ(InfoText() + ConfirmText(), c.box);
        EXPECT_TRUE(Sent().empty());
    }
    AnswerOk();
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Ability(2, {uint8_t(sword->GetSlotIndex()), 2, '1', '0'})}));
    EXPECT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_ITEMS);
    EXPECT_EQ(m_window->GetSelectedItem(), -1);
    EXPECT_EQ(m_window->GetSelectedAbility(), -1);
}

// The costs are u32 amounts: one of 2^31 or more is counted whole (and shown
// so), one that reads negative or beyond 2^32 - 1 is covered by no money.
TEST_F(EquipAbilityTest, CostsFromTwoToTheThirtyFirstUpAreCountedWholeAndNoU32CostIsEverPaid) {
    qmtest::PutMetaTable(
        *m_cache, EQUIPMENT_ABILITY_TABLE,
        qmtest::MetaRowsData({AbilityRow(10, "Dear", 0, 1, 3000000000LL),
                              AbilityRow(11, "Guard", 1, 1, 100, 7), AbilityRow(12, "Odd", 0, 2, 0, -5),
                              AbilityRow(13, "Beyond", 0, 3, 5000000000LL),
                              AbilityRow(14, "Far", 0, 4, 0, 4294967296LL)}));
    delete g_pRowTableMgr;
    g_pRowTableMgr = new CRowTableMgr;
    Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 1, 11, 0, 0});
    OpenWindow();
    PressButton(kTab1);
    ClickRow(0);
    PressButton(kEquip);
    ASSERT_EQ(Listed(), (std::vector<std::string>{"Dear", "Odd", "Beyond", "Far", "Guard"}));
    ClickRow(0, 1);
    CMessageBox* info = m_window->GetInfoBox();
    ASSERT_TRUE(info->IsDrawOn());
    EXPECT_EQ(storagetest::BoxText(info), "19/95 : 0");
    EXPECT_EQ(std::string(info->Text().Row(2).front().text), "19/92 : 3000000000");
    ClickRow(0);  // a left click hides the box
    Sent();
    struct Case {
        const char* what;
        int row;
        uint32_t money, second;
        const char* box;
    } cases[] = {
        {"one short of three thousand million", 0, 2999999999u, 0, "14/735"},
        {"a second cost of -5 with any balance", 1, 1000, 4000000000u, "14/735"},
        {"three thousand million", 0, 3000000000u, 0, "14/736"},
        {"a cost of five thousand million with all the money there is", 2, UINT32_MAX, 0, "14/735"},
        {"a second cost of 2^32 with every balance", 3, 1000, UINT32_MAX, "14/735"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values()[VALUE_MONEY] = c.money;
        Values()[VALUE_SECOND_BALANCE] = c.second;
        ClickRow(c.row);
        PressButton(kEquip);
        EXPECT_EQ(InfoText() + ConfirmText(), c.box);
        EXPECT_TRUE(Sent().empty());
        // The question holds the window: it is answered before the next choice.
        if (!ConfirmText().empty()) Press(m_window->GetConfirmBox()->GetCancelButton());
    }
}

TEST_F(EquipAbilityTest, AFilledSlotWhoseAbilityIsUnknownRefusesEveryAbility) {
    Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 1, 99, 0, 0});
    OpenWindow();
    PressButton(kTab1);
    ClickRow(0);
    PressButton(kEquip);
    ClickRow(0);  // Swift: free, no materials
    PressButton(kEquip);
    EXPECT_EQ(InfoText(), "14/735");
}

// A click beside the window is left to the windows below it; one on a row
// is still the window's.
TEST_F(EquipAbilityTest, AClickBesideTheWindowIsLeftToTheWindowsBelow) {
    uitest::Log log;
    m_driver.Mgr().AddChildBack(new uitest::TestWindow("BELOW", 0, 0, 800, 600, &log));
    auto clickedBelow = [&] {
        for (const std::string& line : log)
            if (line.rfind("BELOW:click", 0) == 0) return true;
        return false;
    };
    Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 1, 10, 0, 0});
    OpenWindow();
    PressButton(kTab1);
    m_window->UpdateRect();
    ASSERT_FALSE(m_window->GetRect().Contains(790, 590));
    for (int button : {0, 1}) {
        m_window->SetActive(true, false);  // a click on the window below raises that one
        log.clear();
        m_driver.Click(button, 790, 590);
        m_driver.Frame();
        EXPECT_TRUE(clickedBelow()) << button << " " << testing::PrintToString(log);
    }
    m_window->SetActive(true, false);
    log.clear();
    ClickRow(0);
    EXPECT_FALSE(clickedBelow()) << testing::PrintToString(log);
    EXPECT_EQ(m_window->GetSelectedItem(), 0);
}

TEST_F(EquipAbilityTest, ARightClickDescribesTheRowOrTheSlotUnderIt) {
    Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 1, 10, 0, 0});  // Might in slot 0
    OpenWindow();
    PressButton(kTab1);
    ClickRow(0);
    // Slot 0 holds Might: its description, materials last.
    ClickSlot(0, 1);
    CMessageBox* info = m_window->GetInfoBox();
    ASSERT_TRUE(info->IsDrawOn());
    std::vector<std::string> lines;
    for (int r = 0; r < 6; ++r)
        lines.push_back(info->Text().Row(r).empty() ? "" : std::string(info->Text().Row(r).front().text));
    EXPECT_EQ(lines, (std::vector<std::string>{"19/95 : 0", "19/91 : 2", "19/92 : 500", "19/93 : 0",
                                               "19/94 :", "  Herb x 2"}));
    // The slot after the filled one shows nothing while no ability is chosen.
    ClickRow(0);  // a left click hides the box
    ClickSlot(1, 1);
    EXPECT_EQ(InfoText(), "");
    // In the choice, the next slot shows nothing until an ability is chosen;
    // a row describes its ability, and the next slot then the chosen one.
    PressButton(kEquip);
    ASSERT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_CHOOSE);
    ClickSlot(1, 1);
    EXPECT_EQ(InfoText(), "");
    ClickRow(2, 1);
    EXPECT_EQ(InfoText(), "19/95 : 1");
    ClickRow(2);
    ClickSlot(1, 1);
    EXPECT_EQ(InfoText(), "19/95 : 1");
    // Beyond the next slot nothing is pointed at.
    EXPECT_EQ(m_window->HoverAt(m_window->GetX() + 40 + 140, m_window->GetY() + 240),
              EQUIP_ABILITY_HOVER_NONE);
}

TEST_F(EquipAbilityTest, EscapeAndCancelLeaveTheChoiceFirstThenCloseTheNpc) {
    Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 0, 0, 0, 0});
    OpenWindow();
    PressButton(kTab1);
    ClickRow(0);
    PressButton(kEquip);
    ClickRow(1);
    ASSERT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_CHOOSE);
    Sent();
    m_driver.Key(1, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_ITEMS);
    EXPECT_EQ(m_window->GetSelectedAbility(), -1);
    ClickRow(0);
    PressButton(kEquip);
    PressButton(kCancel);
    EXPECT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_ITEMS);
    EXPECT_TRUE(m_window->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    m_driver.Key(1, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_FALSE(m_window->IsDrawOn());
    EXPECT_EQ(m_window->GetNpc(), 0u);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kEquipNpcClose}));
    // Closed, it may be opened again for another NPC.
    m_window->Open(kEquipNpc);
    PressButton(kCancel);
    EXPECT_FALSE(m_window->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Ability(0), kEquipNpcClose}));
}

TEST_F(EquipAbilityTest, AChangeOfThePlayersItemsEndsTheChoice) {
    Give(kEquipAbilitySword, 3, 1, CItemRecord{3, 0, 0, 0, 0});
    OpenWindow();
    PressButton(kTab1);
    ClickRow(0);
    PressButton(kEquip);
    ClickRow(0);
    ASSERT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_CHOOSE);
    Give(kEquipAbilityHerb, 9);  // the character tells the window
    EXPECT_EQ(m_window->GetMode(), EQUIP_ABILITY_MODE_ITEMS);
    EXPECT_EQ(m_window->GetSelectedAbility(), -1);
    EXPECT_EQ(m_window->GetSelectedItem(), -1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Sword"}));
}

}  // namespace
