// The equipment ability window drawn on the demo data in its three modes:
// making slots on the Oak Sword (its price), the sword with one ability in
// its three slots, and the choice of the next ability, for the player Ardent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/char_resource_mgr.h"
#include "data/item_table_mgr.h"
#include "data/meta_cache.h"
#include "data/row_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "tests/support/meta_fixtures.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "windows/features/equip_ability_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t kSword = 41001, kCap = 41002, kVest = 41003, kPotion = 41006;

// The sample world's abilities (demo/world.txt's "ability" lines).
std::vector<std::string> AbilityRow(int id, const char* name, int kind, int order, int money,
                                    uint32_t material = 0, int count = 0) {
    std::vector<std::string> row(CRowTableMgr::COLUMN_COUNT, "0");
    row[0] = std::to_string(id);
    row[1] = name;
    row[2] = "";
    row[3] = std::to_string(kind);
    row[4] = std::to_string(order);
    row[5] = std::to_string(material);
    row[6] = std::to_string(count);
    row[11] = std::to_string(money);
    return row;
}

class AbilityGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        for (const char* ani : {"1000", "4106", "5803"}) {
            const auto run =
                qmtest::RunTool(RunAniTool, {"write", featuregolden::Pack() + "DAC/" + ani + ".z5a.txt",
                                             m_dir.Path() + "/" + ani + ".z5a"});
            ASSERT_EQ(run.status, 0) << ani << ": " << run.err;
        }
        for (const char* sheet : {"1413", "1583"}) {
            const std::string bmp = m_work.Path() + "/drawn.bmp";
            auto run = qmtest::RunTool(
                RunImageTool, {"draw", bmp, featuregolden::Pack() + "TEX/" + sheet + ".DTX.ZIP.draw.txt"});
            ASSERT_EQ(run.status, 0) << sheet << ": " << run.err;
            run = qmtest::RunTool(RunImageTool, {"dtx", m_dir.Path() + "/" + sheet + ".DTX", bmp,
                                                 featuregolden::Pack() + "TEX/" + sheet + ".DTX.ZIP.units.txt"});
            ASSERT_EQ(run.status, 0) << sheet << ": " << run.err;
        }
        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, featuregolden::DemoTable("0007.Z5D.txt"));
        for (const auto& [file, name] : {std::pair{int(CCharResourceMgr::PLAYER_FILE), "0011.Z5D.txt"},
                                         {CCharResourceMgr::MONSTER_FILE, "0009.Z5D.txt"},
                                         {CCharResourceMgr::NPC_FILE, "0010.Z5D.txt"},
                                         {CCharResourceMgr::CLASS_ANI_FILE, "0068.Z5D.txt"},
                                         {CCharResourceMgr::ID_ANI_FILE, "0113.Z5D.txt"},
                                         {CCharResourceMgr::LEVEL_COLOR_FILE, "0119.Z5D.txt"},
                                         {CCharResourceMgr::GROUP_FILE, "0138.Z5D.txt"},
                                         {EMOTICON_TABLE_FILE, "0015.Z5D.txt"},
                                         {CHAR_SOUND_TABLE_FILE, "0059.Z5D.txt"}})
            WriteTable(file, featuregolden::DemoTable(name));
        WriteTable(SKILL_TABLE_FILE, featuregolden::DemoTable("0006.Z5D.txt"));
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        m_cache = std::make_unique<CMetaCache>(m_work.Path() + "/QM_MCache.DAT");
        g_pMetaCache = m_cache.get();
        qmtest::PutMetaTable(*m_cache, EQUIPMENT_ABILITY_TABLE,
                             qmtest::MetaRowsData({AbilityRow(5801, "Keen Edge", 0, 1, 2000, kPotion, 1),
                                                   AbilityRow(5802, "Iron Skin", 1, 1, 3000),
                                                   AbilityRow(5803, "Swift Step", 0, 2, 1500)}));
        m_rows = std::make_unique<CRowTableMgr>();
        g_pRowTableMgr = m_rows.get();
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
        SetCharResourceHooks(m_resources.get());
        m_chars = std::make_unique<CCharMgr>();
        g_pCharMgr = m_chars.get();
        CCharCreateFields f;
        f.m_charId = 1;
        f.m_ownFlag = 1;
        f.m_resourceId = CHAR_PLAYER_BASE;
        CopyRecordText(f.m_name, "Ardent");
        CCharCreateMsg msg;
        msg.Set(f);
        m_player = m_chars->AddOrUpdateChar(msg);
        ASSERT_TRUE(m_player);
        m_player->GetData()->m_values[VALUE_MONEY] = 250000;
    }
    void TearDown() override {
        if (g_pWindowMgr) g_pWindowMgr->DeleteAllChildren();
        g_pCharMgr = nullptr;
        m_chars.reset();
        SetCharResourceHooks(nullptr);
        g_pCharResourceMgr = nullptr;
        m_resources.reset();
        g_pRowTableMgr = nullptr;
        m_rows.reset();
        g_pMetaCache = nullptr;
        m_cache.reset();
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
        g_pItemTableMgr = nullptr;
        m_items.reset();
        FeatureGoldenFixture::TearDown();
    }
    CItemIcon* Put(uint32_t itemId, int32_t slot, uint32_t flags = 0, CItemRecord block = {}) {
        auto* item =
            dynamic_cast<CItemIcon*>(m_player->GetController()->GetOrCreateItem(itemId, 1, slot, true));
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

    plat::FakeClock m_clock{5000};
    plat::ScopedClock m_clockScope{m_clock};
    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_factoryScope{m_factory};
    std::unique_ptr<CItemTableMgr> m_items;
    std::unique_ptr<CSkillTableMgr> m_skills;
    std::unique_ptr<CMetaCache> m_cache;
    std::unique_ptr<CRowTableMgr> m_rows;
    std::unique_ptr<CCharResourceMgr> m_resources;
    std::unique_ptr<CCharMgr> m_chars;
    CChar* m_player = nullptr;
};

TEST_F(AbilityGoldenTest, TheThreeModes) {
    Put(kSword, 0);
    Put(kCap, 1);
    Put(kVest, 2, 1, CItemRecord{2, 1, 5802, 0, 0});
    Put(kPotion, 3);
    CEquipEquipmentAbilityWin ability;
    CEquipEquipmentAbilityWin* window = &ability;
    window->Open(7);
    // Mode 0: the cap and the sword take slots; the sword chosen costs 3 x 40,000.
    Click(*window, 100, 40 + 25);
    ASSERT_EQ(window->GetSlotPrice(), 120000u);
    window->Update();
    ASSERT_TRUE(window->Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ability_slots.png"));
    // Mode 1: the vest with Iron Skin in the first of its two slots.
    window->SetMode(EQUIP_ABILITY_MODE_ITEMS);
    Click(*window, 100, 40);
    ASSERT_EQ(window->GetSelectedItem(), 0);
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    window->Update();
    ASSERT_TRUE(window->Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ability_items.png"));
    // Mode 2: Keen Edge chosen for the second slot.
    window->AskEquip();
    ASSERT_EQ(window->GetMode(), EQUIP_ABILITY_MODE_CHOOSE);
    Click(*window, 100, 40);
    ASSERT_EQ(window->GetSelectedAbility(), 0);
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    window->Update();
    ASSERT_TRUE(window->Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ability_choice.png"));
}

}  // namespace
