// The cooking windows drawn on the demo data: the recipe window of the Stew
// Recipe, and the cookbook with the stew selected and its count window open,
// for the player Ardent carrying the ingredients.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/char_resource_mgr.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_table_mgr.h"
#include "data/meta_cache.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "tests/support/meta_fixtures.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "windows/features/cooking_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t kStewRecipe = 57001, kCarrot = 57002, kOnion = 57003, kStew = 57004;

// The demo's recipe: the stew from two carrots and an onion, 150 a batch.
std::vector<std::string> StewRow() {
    std::vector<std::string> row(39);
    row[0] = "stew";
    row[2] = std::to_string(kStewRecipe);
    row[3] = "0";
    row[5] = std::to_string(kCarrot);
    row[6] = "2";
    row[7] = std::to_string(kOnion);
    row[8] = "1";
    row[35] = "1";
    row[36] = "150";
    row[37] = "1";
    row[38] = std::to_string(kStew);
    return row;
}

class CookingGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        for (const char* ani : {"1000", "5700", "5701", "5703", "5704"}) {
            const auto run =
                qmtest::RunTool(RunAniTool, {"write", featuregolden::Pack() + "DAC/" + ani + ".z5a.txt",
                                             m_dir.Path() + "/" + ani + ".z5a"});
            ASSERT_EQ(run.status, 0) << ani << ": " << run.err;
        }
        const std::string bmp = m_work.Path() + "/drawn.bmp";
        auto run =
            qmtest::RunTool(RunImageTool, {"draw", bmp, featuregolden::Pack() + "TEX/1570.DTX.ZIP.draw.txt"});
        ASSERT_EQ(run.status, 0) << run.err;
        run = qmtest::RunTool(RunImageTool, {"dtx", m_dir.Path() + "/1570.DTX", bmp,
                                             featuregolden::Pack() + "TEX/1570.DTX.ZIP.units.txt"});
        ASSERT_EQ(run.status, 0) << run.err;

        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, featuregolden::DemoTable("0007.Z5D.txt"));
        WriteTable(SKILL_TABLE_FILE, featuregolden::DemoTable("0006.Z5D.txt"));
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
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        m_cache = std::make_unique<CMetaCache>(m_work.Path() + "/QM_MCache.DAT");
        g_pMetaCache = m_cache.get();
        qmtest::PutMetaTable(*m_cache, COOK_RECIPE_TABLE, qmtest::MetaRowsData({StewRow()}));
        m_recipes = std::make_unique<CCookRecipeMgr>();
        g_pCookRecipeMgr = m_recipes.get();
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
        m_player->GetData()->m_values[VALUE_MONEY] = 12500;
    }
    void TearDown() override {
        if (g_pWindowMgr) g_pWindowMgr->DeleteAllChildren();
        g_pCharMgr = nullptr;
        m_chars.reset();
        SetCharResourceHooks(nullptr);
        g_pCharResourceMgr = nullptr;
        m_resources.reset();
        g_pCookRecipeMgr = nullptr;
        m_recipes.reset();
        g_pMetaCache = nullptr;
        m_cache.reset();
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
        g_pItemTableMgr = nullptr;
        m_items.reset();
        FeatureGoldenFixture::TearDown();
    }
    CItemIcon* Put(uint32_t itemId, int32_t slot, uint32_t count) {
        return dynamic_cast<CItemIcon*>(
            m_player->GetController()->GetOrCreateItem(itemId, count, slot, true));
    }

    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_factoryScope{m_factory};
    std::unique_ptr<CItemTableMgr> m_items;
    std::unique_ptr<CSkillTableMgr> m_skills;
    std::unique_ptr<CMetaCache> m_cache;
    std::unique_ptr<CCookRecipeMgr> m_recipes;
    std::unique_ptr<CCharResourceMgr> m_resources;
    std::unique_ptr<CCharMgr> m_chars;
    CChar* m_player = nullptr;
};

TEST_F(CookingGoldenTest, RecipeWindowOfTheStew) {
    CCookingRecipeWindow window;
    window.CreateForKind(1);
    window.SetRecipeItem(Put(kStewRecipe, 0, 1));
    ASSERT_TRUE(window.IsRecipeShown());
    ASSERT_TRUE(window.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_cooking_recipe.png"));
}

TEST_F(CookingGoldenTest, CookbookWithTheStewAndItsCountWindow) {
    Put(kCarrot, 0, 7);
    Put(kOnion, 1, 5);
    CCookBookWindow book;
    book.CreateForKind(1);
    const uint32_t ids[] = {kStew};
    book.SetRecipeList(1, 1, ids);
    book.SelectRecipe(0);
    CBaseWindow* cook = book.GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON");
    ASSERT_NE(cook, nullptr);
    cook->UpdateRect();
    const WindowRect r = cook->GetRect();
    book.OnControlEvent(0, r.left + 2, r.top + 2, cook);
    ASSERT_TRUE(book.GetCountWindow()->IsDrawOn());
    ASSERT_EQ(book.GetCountWindow()->GetMaximum(), 3u);
    ASSERT_TRUE(book.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_cooking_cookbook.png"));
}

}  // namespace
