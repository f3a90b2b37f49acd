// The games of luck drawn on the demo data: the magic roulette with the
// Plain Ring loaded (its description beside it and the price of a spin),
// and gambambo showing a drawn round's result (both stake rows with their
// counts, the bets, both players' choices and Start greyed once pressed).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/item_table_mgr.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "windows/features/gambambo_win.h"
#include "windows/features/magic_roulette_win.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t kPlainRing = 57801, kRedPotion = 41006, kCopperRing = 41004;

class LuckGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BuildArt({"2124", "3320", "3554", "4106", "5780"}, {"1413", "1578", "1924"}));
        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, featuregolden::DemoTable("0007.Z5D.txt"));
        m_previousTables = g_pItemTableMgr;
        g_pItemTableMgr = new CItemTableMgr;
    }
    void TearDown() override {
        if (g_pWindowMgr) g_pWindowMgr->DeleteAllChildren();
        delete g_pItemTableMgr;
        g_pItemTableMgr = m_previousTables;
        FeatureGoldenFixture::TearDown();
    }
    std::unique_ptr<CItemIcon> Item(uint32_t itemId) {
        return std::unique_ptr<CItemIcon>(dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemId)));
    }
    CExchangeItemMsg Stake(uint8_t side, uint8_t slot, uint32_t itemId, uint16_t count) {
        CExchangeItemMsg record;
        record.m_b1 = side;
        record.m_b2 = slot;
        record.m_v1 = itemId;
        record.m_word = count;
        return record;
    }

    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_useFactory{m_factory};
    CItemTableMgr* m_previousTables = nullptr;
};

TEST_F(LuckGoldenTest, TheRouletteWithAnItem) {
    CMagicRouletteWin roulette;
    roulette.Show();
    roulette.SetPosition(420, 200);
    auto ring = Item(kPlainRing);
    ring->SetSlotIndex(7);
    ASSERT_TRUE(roulette.OnItemDrop(ring.get()));
    ASSERT_EQ(roulette.GetPrice(), 500u);
    ASSERT_TRUE(roulette.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_roulette.png"));
}

TEST_F(LuckGoldenTest, GambamboWithAResult) {
    CGambamboWin game;
    game.StartGame(700000);
    game.SetSlotItem(0, 0, Stake(0, 0, kCopperRing, 1));
    game.SetSlotItem(0, 2, Stake(0, 2, kRedPotion, 3));
    game.SetSlotItem(1, 0, Stake(1, 0, kRedPotion, 2));
    game.SetBet(0, 1500);
    game.SetBet(1, 100);
    // Start pressed: drawn greyed from then on (its own look, not the
    // animation's first mark).
    game.Confirm();
    game.SetConfirmed(0);
    game.SetConfirmed(1);
    // The intro's banner plays once.
    for (int frame = 0; frame < 100 && game.GetState() == GAMBAMBO_INTRO; ++frame) {
        m_clock.Advance(50);
        game.Update();
    }
    ASSERT_EQ(game.GetState(), uint32_t(GAMBAMBO_CHOOSING));
    game.Choose(game.GetX() + 21 + 45 + 10, game.GetY() + 290);
    ASSERT_EQ(game.GetState(), uint32_t(GAMBAMBO_CHOSEN));
    // A draw keeps the stakes in the picture.
    game.SetResult(1);
    ASSERT_TRUE(game.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_gambambo.png"));
}

}  // namespace
