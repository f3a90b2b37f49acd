// The private storage, the personal store and the equipment ability windows
// drawn on the demo data (their animations, the bag's sort buttons and the
// items' icons built with our tools from demo/pack, the demo's item and NPC
// tables and text table 14), compared with the stored pictures; QM_REFRESH_GOLDEN=1
// rewrites them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/char_resource_mgr.h"
#include "data/item_table_mgr.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "windows/features/deposit_window.h"
#include "windows/features/user_store_window.h"

namespace {

using featuregolden::Pack;

// Draws the storage and store windows over demo tables and compares the frame with stored
// pictures. The fixture writes the item and NPC tables first, then puts managers of its own behind
// the two global pointers, and its teardown puts the earlier ones back. Each test fills a window
// with icons made through the item table, checks its state, draws it and matches the picture.
class StorageGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        // 1002: the keeper's look (NPC 2200001), drawn in the store window.
        demoart::LinkDemoArt(m_dir.Path(), {"4100", "4106", "5115", "5801", "5802", "1410", "1413", "1514",
                                            "1580", "1581", "1582", "1002"});
        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, featuregolden::DemoTable("0007.Z5D.txt"));
        WriteTable(CCharResourceMgr::NPC_FILE, featuregolden::DemoTable("0010.Z5D.txt"));
        m_previousTables = g_pItemTableMgr;
        g_pItemTableMgr = new CItemTableMgr;
        m_previousResources = g_pCharResourceMgr;
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
    }
    void TearDown() override {
        // The global goes back before the reset, so it never points at a destroyed manager. The
        // item table has no smart pointer here and is deleted through its global instead.
        g_pCharResourceMgr = m_previousResources;
        m_resources.reset();
        delete g_pItemTableMgr;
        g_pItemTableMgr = m_previousTables;
        FeatureGoldenFixture::TearDown();
    }
    // The caller owns the icon. The result is null when the created object is not a CItemIcon,
    // which is why the icon factory below has to be in force.
    std::unique_ptr<CItemIcon> Item(uint32_t itemId) {
        return std::unique_ptr<CItemIcon>(dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemId)));
    }

    CItemIconFactory m_factory;
    // Declared after m_factory because it refers to it: members are destroyed in reverse order, so
    // the scope ends while the factory still exists.
    ScopedItemObjectFactory m_useFactory{m_factory};
    CItemTableMgr* m_previousTables = nullptr;
    std::unique_ptr<CCharResourceMgr> m_resources;
    CCharResourceMgr* m_previousResources = nullptr;
};

TEST_F(StorageGoldenTest, TheStorageWithEntriesAndTheFreeSlotLabel) {
    CDepositWindow deposit;
    deposit.SetStoredItem(4, Item(41006), 1, 0, 0);
    deposit.SetStoredItem(1, Item(41002), 2, 0, 0);
    deposit.SetStoredItem(12, Item(3001), 3, 0, 0);
    deposit.SetStoredItem(1, Item(41001), 4, 0, 0);
    // The first argument 1 comes twice above, yet all four calls must count as entries of their
    // own.
    ASSERT_EQ(deposit.CountEntries(), 4);
    deposit.Show();
    ASSERT_TRUE(deposit.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_storage.png"));
}

TEST_F(StorageGoldenTest, TheStoreBeingSetUpNormalAndWithTheSignboardAndOpen) {
    const uint32_t looks[1] = {2200001};
    struct Case {
        bool signboard;
        bool open;
        const char* golden;
    } cases[] = {{false, false, "tests/windows/golden/demo_store_setup.png"},
                 {true, false, "tests/windows/golden/demo_store_signboard.png"},
                 {false, true, "tests/windows/golden/demo_store_open.png"},
                 // Open with a signboard: the ones not chosen are greyed.
                 {true, true, "tests/windows/golden/demo_store_signboard_open.png"}};
    for (const Case& c : cases) {
        // All four cases draw on the same frame, so the previous case's picture is painted over
        // first.
        Frame()->FillSurface(featuregolden::kBackground, nullptr);
        CUserStoreWindow store;
        store.BeginSetup(c.signboard, "Your stall by the road", 300, 1, looks);
        if (c.signboard) store.SetSignOption(1);
        auto potions = Item(41006);
        // In setup, 3 of a stack of 5 are added; in the open cases the stack is exactly the 3
        // added.
        potions->SetCount(c.open ? 3 : 5);
        potions->SetSlotIndex(1);
        auto cap = Item(41002);
        cap->SetSlotIndex(2);
        store.AddItem(potions.get(), 3);
        store.AddItem(cap.get(), 1);
        if (c.open) {
            // The first two numbers of each record repeat the slot and count added above: slot 1
            // with 3, slot 2 with 1.
            const UserStoreRecord records[2] = {{1, 3, 50}, {2, 1, 1200}};
            ASSERT_TRUE(store.SetItems(records, 2));
            store.OpenStore();
            ASSERT_TRUE(store.IsOpen());
        }
        ASSERT_TRUE(store.Draw());
        // A mismatch names its picture and lets the remaining cases run, whereas a failed ASSERT
        // above ends the test.
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), c.golden)) << c.golden;
    }
}

}  // namespace
