// The magic roulette: which bag items it takes and what a spin costs, the
// source greyed in the bag while it is loaded, OK with and without the
// money, Cancel and Escape, the opening at an NPC with the bag beside it,
// the closing request, the item loaded again when the server changed it,
// and an item dropped from the bag through the input queue.
#include "windows/features/magic_roulette_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/slot_object_mgr.h"
#include "tests/support/player_clicks.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/message_box.h"

namespace {

using storagetest::Bytes;

constexpr uint32_t kMagicRouletteNpc = 9;
const Bytes kOpen = {5, 0, 0, 0, uint8_t(kMagicRouletteNpc), 8, 0};
const Bytes kMagicRouletteNpcClose = {5, 0, 0, 0, uint8_t(kMagicRouletteNpc), 129};
Bytes Spin(uint16_t slot) {
    return {5, 0, 0, 0, uint8_t(kMagicRouletteNpc), 8, 1, 1, uint8_t(slot >> 8), uint8_t(slot), 0};
}

// The table's rows: name, colour class (8), value (10), worn place (41),
// column 42, column 65.
struct RouletteItemRow {
    const char* name;
    uint8_t colour;
    uint32_t value;
    uint8_t place;
    uint8_t barred;
    uint8_t percent;
};
enum : int {
    kCharm,
    kAmulet,
    kBlade,
    kBauble,
    kTrinket,
    kMagicRouletteRelic,
    kCursed,
    kBound,
    kMagicRouletteHerb,
    kCrown,
    kRows
};
constexpr RouletteItemRow kRouletteItems[kRows] = {
    {"Charm", 0, 1000, 9, 0, 0},  {"Amulet", 1, 1000, 9, 0, 0},
    {"Blade", 2, 1000, 2, 0, 15}, {"Bauble", 2, 1, 9, 0, 0},
    {"Trinket", 2, 2, 9, 0, 0},   {"Relic", 6, 1000, 9, 0, 0},
    {"Cursed", 4, 1000, 9, 0, 0}, {"Bound", 0, 1000, 9, 1, 0},
    {"Herb", 0, 1000, 0, 0, 0},   {"Crown", 2, 4000000000u, 1, 0, 255},
};
constexpr uint32_t kFirstId = 9000;

class RouletteTest : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        qmtest::TableBuilder t(kRows, ITEM_COL_PERCENT_65 + 1);
        t.Text(ITEM_COL_NAME).U32(ITEM_COL_ITEM_ID).U32(ITEM_COL_LIST_SORT);
        for (int row = 0; row < kRows; ++row) {
            const RouletteItemRow& r = kRouletteItems[row];
            t.Set(ITEM_COL_NAME, row, r.name).Set(ITEM_COL_ITEM_ID, row, kFirstId + uint32_t(row));
            t.Set(ITEM_COL_COLOR_CLASS, row, r.colour).Set(ITEM_COL_LIST_SORT, row, r.value);
            t.Set(ITEM_COL_SORT_1, row, r.place).Set(ITEM_COL_BYTE_42, row, r.barred);
            t.Set(ITEM_COL_PERCENT_65, row, r.percent);
        }
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, t);
        delete g_pItemTableMgr;
        g_pItemTableMgr = nullptr;
        g_pItemTableMgr = new CItemTableMgr;
        m_roulette = m_driver.Add(new CMagicRouletteWin);
        m_roulette->Show();
        m_roulette->OpenAtNpc(kMagicRouletteNpc);
        m_driver.Frame();
        Sent();
    }
    // The row's item in the player's bag slot.
    CItemIcon* Bag(int row, int32_t slot) {
        CSlotObjectMgr* bag = PlayerData()->Container();
        auto* item = dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(kFirstId + uint32_t(row)));
        item->SetSlotIndex(slot);
        item->SetState(ITEM_IN_INVENTORY);
        bag->AddChild(item);
        bag->PutInSlot(item, uint8_t(slot));
        return item;
    }
    bool ShownBox(const std::string& text) {
        for (const std::string& b : Boxes())
            if (b == text) return true;
        return false;
    }

    CMagicRouletteWin* m_roulette = nullptr;
};

TEST_F(RouletteTest, ItemsAreTakenOrRefusedAndPricedByTheirClass) {
    struct Case {
        int row;
        bool taken;
        uint32_t price;
        const char* box;
    } cases[] = {
        {kCharm, true, 300, nullptr},
        {kAmulet, true, 500, nullptr},
        // 1000 × 1.15 in floating point gives 1149.
        {kBlade, true, 1150, nullptr},
        {kBauble, false, 0, nullptr},  // class 2 of value 1
        {kTrinket, true, 2, nullptr},
        {kMagicRouletteRelic, true, 1000, nullptr},  // class 6: its value
        {kCursed, false, 0, nullptr},
        {kBound, false, 0, "14/569"},
        {kMagicRouletteHerb, false, 0, nullptr},  // not worn
        {kCrown, true, UINT32_MAX, nullptr},
    };
    int32_t slot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(kRouletteItems[c.row].name);
        m_roulette->ClearSlot();
        CItemIcon* item = Bag(c.row, slot++);
        EXPECT_EQ(m_roulette->OnItemDrop(item), c.taken);
        EXPECT_EQ(m_roulette->GetPrice(), c.price);
        EXPECT_EQ(item->IsDisabled(), c.taken);
        EXPECT_EQ(m_roulette->GetLoadedItem() != nullptr, c.taken);
        EXPECT_EQ(m_roulette->GetOkButton()->IsInputOn(), c.taken);
        EXPECT_TRUE(m_roulette->GetOkButton()->IsDrawOn());
        EXPECT_EQ(m_roulette->GetDescriptionBox()->IsDrawOn(), c.taken);
        EXPECT_EQ(ShownBox(c.box ? c.box : ""), c.box != nullptr);
    }
    EXPECT_TRUE(m_roulette->OnItemDrop(nullptr));
}

TEST_F(RouletteTest, ASecondItemUngreysTheFirstAndARefusedOneLeavesTheSlot) {
    CItemIcon* charm = Bag(kCharm, 1);
    CItemIcon* amulet = Bag(kAmulet, 2);
    ASSERT_TRUE(m_roulette->OnItemDrop(charm));
    EXPECT_EQ(m_roulette->GetLoadedItem()->GetState(), uint32_t(ITEM_LIKE_INVENTORY_10));
    EXPECT_FALSE(m_roulette->GetLoadedItem()->IsDisabled());
    ASSERT_TRUE(m_roulette->OnItemDrop(amulet));
    EXPECT_FALSE(charm->IsDisabled());
    EXPECT_TRUE(amulet->IsDisabled());
    EXPECT_EQ(m_roulette->GetSourceId(), kFirstId + kAmulet);
    EXPECT_FALSE(m_roulette->OnItemDrop(Bag(kBound, 3)));
    EXPECT_TRUE(amulet->IsDisabled());
    EXPECT_EQ(m_roulette->GetPrice(), 500u);
    // A source gone from the bag is not looked for.
    PlayerData()->Container()->RemoveItem(amulet);
    m_roulette->ClearSlot();
    EXPECT_EQ(m_roulette->GetSourceId(), 0u);
    EXPECT_EQ(m_roulette->GetPrice(), 0u);
    EXPECT_FALSE(m_roulette->GetCancelButton()->IsInputOn());
}

TEST_F(RouletteTest, OkSpinsWhenTheMoneyCoversThePrice) {
    EXPECT_FALSE(m_roulette->GetOkButton()->IsInputOn());
    m_roulette->StartSpin();  // nothing loaded
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(m_roulette->OnItemDrop(Bag(kMagicRouletteRelic, 7)));
    Values()[VALUE_MONEY] = 999;
    Press(m_roulette->GetOkButton());
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(ShownBox("14/63"));
    EXPECT_FALSE(m_roulette->IsSpinning());
    Values()[VALUE_MONEY] = 1000;
    Press(m_roulette->GetOkButton());
    Press(m_roulette->GetOkButton());  // not locked while spinning
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Spin(7), Spin(7)}));
    // The spin's picture is missing here: it ends at once.
    m_driver.Frame();
    EXPECT_FALSE(m_roulette->IsSpinning());
}

TEST_F(RouletteTest, CancelAndEscapeEmptyTheSlotAndEscapeThenCloses) {
    CItemIcon* charm = Bag(kCharm, 1);
    ASSERT_TRUE(m_roulette->OnItemDrop(charm));
    Press(m_roulette->GetCancelButton());
    EXPECT_EQ(m_roulette->GetLoadedItem(), nullptr);
    EXPECT_FALSE(charm->IsDisabled());
    EXPECT_FALSE(m_roulette->GetDescriptionBox()->IsDrawOn());
    ASSERT_TRUE(m_roulette->OnItemDrop(charm));
    m_roulette->SetActive(true, false);
    m_driver.Key(0x01, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_EQ(m_roulette->GetLoadedItem(), nullptr);
    EXPECT_TRUE(m_roulette->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    m_driver.Key(0x01, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_FALSE(m_roulette->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kMagicRouletteNpcClose}));
    // Closed once: the NPC is forgotten.
    m_roulette->Hide();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(RouletteTest, OpeningAtAnNpcEmptiesTheSlotCentresAndOpensTheBagBesideIt) {
    // The bag hidden is docked to its side button on a panel, as in the
    // game: a hover menu while docked.
    auto* panel = m_driver.Add(new uitest::TestWindow("PANEL", 0, 0, 800, 600));
    auto* side = static_cast<CButton*>(m_driver.Mgr().CreateControl("BAG_SIDE_BUTTON", CONTROL_BUTTON, 0));
    panel->AddChild(side);
    side->SetImage(20, 20, "");
    side->SetPosition(760, 500);
    auto* bag = m_driver.Add(new uitest::TestWindow(INVENTORY_WINDOW_NAME, 0, 0, 100, 150));
    bag->Hide();
    bag->SetStateValue(WINDOW_STATE_DOCKED);
    side->SetLinkedWindow(1, bag, BUTTON_LINK_FOLLOW, 0);
    panel->SetActive(true, false);
    CItemIcon* charm = Bag(kCharm, 1);
    ASSERT_TRUE(m_roulette->OnItemDrop(charm));
    m_roulette->OpenAtNpc(kMagicRouletteNpc);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kOpen}));
    EXPECT_FALSE(charm->IsDisabled());
    EXPECT_EQ(m_roulette->GetPrice(), 0u);
    EXPECT_EQ(m_roulette->GetX(), 400 - m_roulette->ImageWidth() / 2);
    EXPECT_TRUE(bag->IsDrawOn());
    EXPECT_EQ(bag->GetX(), m_roulette->GetX() + m_roulette->ImageWidth());
    EXPECT_EQ(bag->GetY(), m_roulette->GetY());
    EXPECT_TRUE(m_roulette->OpenedInventory());
    // It stays beside the roulette, the pointer away from the side button.
    m_driver.MoveTo(10, 10);
    m_driver.Frame();
    EXPECT_TRUE(bag->IsDrawOn());
    EXPECT_EQ(bag->GetX(), m_roulette->GetX() + m_roulette->ImageWidth());
    EXPECT_EQ(bag->GetStateValue(), WINDOW_STATE_FREE);
    m_roulette->Hide();
    EXPECT_FALSE(bag->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kMagicRouletteNpcClose}));
    // A bag the player had open stays open.
    bag->Show();
    m_roulette->Show();
    m_roulette->OpenAtNpc(kMagicRouletteNpc);
    EXPECT_FALSE(m_roulette->OpenedInventory());
    m_roulette->Hide();
    EXPECT_TRUE(bag->IsDrawOn());
}

// A bag too wide to stand right of the centred roulette on an 800-pixel
// screen: the pair moves left so that both fit, the bag clear of the
// roulette's close button and OK.
TEST_F(RouletteTest, AWideBagAndTheRouletteBothFitOnTheScreen) {
    auto* bag = m_driver.Add(new uitest::TestWindow(INVENTORY_WINDOW_NAME, 0, 0, 360, 300));
    bag->Hide();
    m_roulette->Show();
    m_roulette->OpenAtNpc(kMagicRouletteNpc);
    ASSERT_TRUE(bag->IsDrawOn());
    m_driver.Frame();
    bag->UpdateRect();
    EXPECT_GE(m_roulette->GetX(), 0);
    EXPECT_GE(bag->GetX(), m_roulette->GetX() + m_roulette->ImageWidth());
    EXPECT_LE(bag->GetRect().right, 800);
    for (CButton* button : {m_roulette->GetCloseButton(), m_roulette->GetOkButton()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_LT(button->GetX(), bag->GetX());
    }
}

// Two charms in the bag: the one loaded from slot 13 is the one spun, greyed
// and loaded again when the server changes that slot (item messages through
// the player's own queue); a change of slot 7's charm leaves the roulette as
// it is.
TEST_F(RouletteTest, TheSourceIsKeptByItsBagSlot) {
    CItemIcon* first = Bag(kCharm, 7);
    CItemIcon* second = Bag(kCharm, 13);
    ASSERT_TRUE(m_roulette->OnItemDrop(second));
    CChar* player = g_pCharMgr->GetPlayer();
    CSlotObjectMgr* bag = PlayerData()->Container();
    auto serverChanges = [player](uint8_t slot, int row, const char* name) {
        auto record = std::make_unique<CInvenItemMsg>();
        const uint8_t options[CInvenItemMsg::OPTIONS] = {};
        record->Set(slot, 0, 0, kFirstId + uint32_t(row), 0, 1, name, nullptr, CItemRecord{}, options);
        PostMessageTo(0, player, 0, MSG_INVEN_ITEM, MsgDataPtr(record.release()), nullptr);
        player->GetController()->UpdateController(0);
    };
    auto spin = [this] { qmtest::PlayerClickButton(m_driver, m_roulette->GetOkButton()); };
    const CItemIcon* loaded = m_roulette->GetLoadedItem();
    serverChanges(7, kCharm, "Charm of Seven");
    EXPECT_EQ(m_roulette->GetLoadedItem(), loaded);
    EXPECT_FALSE(first->IsDisabled());
    EXPECT_TRUE(second->IsDisabled());
    spin();
    // The spin turned the charm into an amulet.
    serverChanges(13, kAmulet, "Lucky Amulet");
    ASSERT_NE(m_roulette->GetLoadedItem(), nullptr);
    EXPECT_STREQ(m_roulette->GetLoadedItem()->GetName(), "Lucky Amulet");
    EXPECT_EQ(m_roulette->GetPrice(), 500u);
    EXPECT_TRUE(bag->GetSlot(13)->IsDisabled());
    EXPECT_FALSE(bag->GetSlot(7)->IsDisabled());
    spin();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Spin(13), Spin(13)}));
    m_roulette->ClearSlot();
    EXPECT_FALSE(bag->GetSlot(13)->IsDisabled());
    EXPECT_FALSE(bag->GetSlot(7)->IsDisabled());
    // Nothing loaded: nothing to refresh.
    serverChanges(13, kCharm, "Charm");
    EXPECT_EQ(m_roulette->GetLoadedItem(), nullptr);
}

TEST_F(RouletteTest, AnItemDraggedFromTheBagOntoTheWindowIsLoaded) {
    CItemIcon* blade = Bag(kBlade, 4);
    m_roulette->UpdateRect();
    const WindowRect r = m_roulette->GetRect();
    m_driver.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    m_driver.Frame();
    ASSERT_TRUE(blade->BeginDrag(ITEM_DRAG_FROM_INVENTORY));
    blade->EndDrag();
    ASSERT_NE(m_roulette->GetLoadedItem(), nullptr);
    EXPECT_EQ(m_roulette->GetPrice(), 1150u);
    Values()[VALUE_MONEY] = 1150;
    Press(m_roulette->GetOkButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Spin(4)}));
}

}  // namespace
