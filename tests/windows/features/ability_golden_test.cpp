// The equipment ability window drawn on the demo data in its three modes:
// making slots on the Oak Sword (its price), the vest with one ability in
// its two slots, and the choice of the next ability, for the player Ardent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/meta_cache.h"
#include "data/row_table_mgr.h"
#include "platform/clock.h"
#include "tests/support/meta_fixtures.h"
#include "tests/windows/features/ability_rows.h"
#include "tests/windows/features/item_golden.h"
#include "windows/features/equip_ability_window.h"

namespace {

using abilitytest::AbilityRow;

constexpr uint32_t kAbilityGoldenSword = 41001, kAbilityGoldenCap = 41002, kVest = 41003, kPotion = 41006;

class AbilityGoldenTest : public featuregolden::ItemGoldenFixture {
protected:
    void SetUp() override {
        ItemGoldenFixture::SetUp();
        WriteAnimations({"4106", "5803"});
        WriteSheet("1413");
        WriteSheet("1583");
        // The sample world's abilities (demo/world.txt's "equip-ability" lines).
        m_cache = std::make_unique<CMetaCache>(m_work.Path() + "/QM_MCache.DAT");
        g_pMetaCache = m_cache.get();
        qmtest::PutMetaTable(
            *m_cache, EQUIPMENT_ABILITY_TABLE,
            qmtest::MetaRowsData({AbilityRow(5801, "Keen Edge", 0, 1, 2000, 0, {int(kPotion), 1}),
                                  AbilityRow(5802, "Iron Skin", 1, 1, 3000),
                                  AbilityRow(5803, "Swift Step", 0, 2, 1500)}));
        m_rows = std::make_unique<CRowTableMgr>();
        g_pRowTableMgr = m_rows.get();
        m_player->GetData()->m_values[VALUE_MONEY] = 250000;
    }
    void TearDown() override {
        g_pRowTableMgr = nullptr;
        m_rows.reset();
        g_pMetaCache = nullptr;
        m_cache.reset();
        ItemGoldenFixture::TearDown();
    }
    CItemIcon* Give(uint32_t itemId, int32_t slot, uint32_t flags = 0, CItemRecord block = {}) {
        CItemIcon* item = Put(itemId, slot, 1);
        if (item) {
            item->SetFlags(flags);
            item->Record() = block;
        }
        return item;
    }
    // A left click at the point of the window (it is active, as when the player uses it).
    void Click(CEquipEquipmentAbilityWin& window, int32_t dx, int32_t dy) {
        window.SetActive(true, false);
        window.OnControlEvent(0, window.GetX() + dx, window.GetY() + dy, nullptr);
    }
    void Expect(CEquipEquipmentAbilityWin& window, const char* golden) {
        Frame()->FillSurface(featuregolden::kBackground, nullptr);
        window.Update();
        ASSERT_TRUE(window.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), golden));
    }

    plat::FakeClock m_clock{5000};
    plat::ScopedClock m_clockScope{m_clock};
    std::unique_ptr<CMetaCache> m_cache;
    std::unique_ptr<CRowTableMgr> m_rows;
};

TEST_F(AbilityGoldenTest, TheThreeModes) {
    Give(kAbilityGoldenSword, 0);
    Give(kAbilityGoldenCap, 1);
    Give(kVest, 2, 1, CItemRecord{2, 1, 5802, 0, 0});
    Give(kPotion, 3);
    CEquipEquipmentAbilityWin window;
    window.Open(7);
    // Mode 0: the cap and the sword take slots; the sword chosen costs 3 x 40,000.
    Click(window, 100, 40 + 25);
    ASSERT_EQ(window.GetSlotPrice(), 120000u);
    Expect(window, "tests/windows/golden/demo_ability_slots.png");
    // Mode 1: the vest with Iron Skin in the first of its two slots.
    window.SetMode(EQUIP_ABILITY_MODE_ITEMS);
    Click(window, 100, 40);
    ASSERT_EQ(window.GetSelectedItem(), 0);
    Expect(window, "tests/windows/golden/demo_ability_items.png");
    // Mode 2: Keen Edge chosen for the second slot.
    window.AskEquip();
    ASSERT_EQ(window.GetMode(), EQUIP_ABILITY_MODE_CHOOSE);
    Click(window, 100, 40);
    ASSERT_EQ(window.GetSelectedAbility(), 0);
    Expect(window, "tests/windows/golden/demo_ability_choice.png");
}

}  // namespace
