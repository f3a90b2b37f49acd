// The private storage, the personal store and the equipment ability windows
// drawn on the demo data (their animations, the bag's sort buttons and the
// items' icons built with our tools from demo/pack, the demo's item table and
// text table 14), compared with the stored pictures; QM_REFRESH_GOLDEN=1
// rewrites them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/item_table_mgr.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "windows/features/deposit_window.h"

namespace {

using featuregolden::Pack;

class StorageGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        for (const char* ani : {"4100", "4106", "5115"}) {
            const auto run = qmtest::RunTool(
                RunAniTool, {"write", Pack() + "DAC/" + ani + ".z5a.txt", m_dir.Path() + "/" + ani + ".z5a"});
            ASSERT_EQ(run.status, 0) << ani << ": " << run.err;
        }
        for (const char* sheet : {"1410", "1413", "1514", "1580"}) {
            const std::string bmp = m_work.Path() + "/drawn.bmp";
            auto run =
                qmtest::RunTool(RunImageTool, {"draw", bmp, Pack() + "TEX/" + sheet + ".DTX.ZIP.draw.txt"});
            ASSERT_EQ(run.status, 0) << sheet << ": " << run.err;
            run = qmtest::RunTool(RunImageTool, {"dtx", m_dir.Path() + "/" + sheet + ".DTX", bmp,
                                                 Pack() + "TEX/" + sheet + ".DTX.ZIP.units.txt"});
            ASSERT_EQ(run.status, 0) << sheet << ": " << run.err;
        }
        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, featuregolden::DemoTable("0007.Z5D.txt"));
        m_previousTables = g_pItemTableMgr;
        g_pItemTableMgr = new CItemTableMgr;
    }
    void TearDown() override {
        delete g_pItemTableMgr;
        g_pItemTableMgr = m_previousTables;
        FeatureGoldenFixture::TearDown();
    }
    std::unique_ptr<CItemIcon> Item(uint32_t itemId) {
        return std::unique_ptr<CItemIcon>(dynamic_cast<CItemIcon*>(g_pItemTableMgr->MakeItem(itemId)));
    }

    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_useFactory{m_factory};
    CItemTableMgr* m_previousTables = nullptr;
};

TEST_F(StorageGoldenTest, TheStorageWithEntriesAndTheFreeSlotLabel) {
    CDepositWindow deposit;
    deposit.SetStoredItem(4, Item(41006), 1, 0, 0);
    deposit.SetStoredItem(1, Item(41002), 2, 0, 0);
    deposit.SetStoredItem(12, Item(3001), 3, 0, 0);
    deposit.SetStoredItem(1, Item(41001), 4, 0, 0);
    ASSERT_EQ(deposit.CountEntries(), 4);
    deposit.Show();
    ASSERT_TRUE(deposit.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_storage.png"));
}

}  // namespace
