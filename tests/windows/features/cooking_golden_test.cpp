// The cooking windows drawn on the demo data: the recipe window of the Stew
// Recipe, and the cookbook with the stew selected and its count window open,
// for the player Ardent carrying the ingredients.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/cooking_recipe_mgr.h"
#include "data/meta_cache.h"
#include "tests/support/meta_fixtures.h"
#include "tests/windows/features/item_golden.h"
#include "windows/features/cooking_windows.h"

namespace {

constexpr uint32_t kStewRecipe = 57001, kCookingGoldenCarrot = 57002, kCookingGoldenOnion = 57003,
                   kStew = 57004;

// The demo's recipe: the stew from two carrots and an onion, 150 a batch.
std::vector<std::string> StewRow() {
    // Columns run up to index 38, the dish. The ingredients are pairs of item id and amount from
    // column 5 on, and the empty id in column 9 ends them after the onion.
    std::vector<std::string> row(39);
    row[0] = "stew";
    row[2] = std::to_string(kStewRecipe);
    row[3] = "0";
    row[5] = std::to_string(kCookingGoldenCarrot);
    row[6] = "2";
    row[7] = std::to_string(kCookingGoldenOnion);
    row[8] = "1";
    // The book this recipe belongs to. It matches the kind 1 both tests open their windows with; a
    // cookbook leaves out dishes of another book.
    row[35] = "1";
    row[36] = "150";
    row[37] = "1";
    row[38] = std::to_string(kStew);
    return row;
}

class CookingGoldenTest : public featuregolden::ItemGoldenFixture {
protected:
    void SetUp() override {
        ItemGoldenFixture::SetUp();
        WriteAnimations({"5700", "5701", "5703", "5704"});
        WriteSheet("1570");
        m_cache = std::make_unique<CMetaCache>(m_work.Path() + "/QM_MCache.DAT");
        g_pMetaCache = m_cache.get();
        // The recipe manager takes its rows from this cached table, so the cache and the table are
        // in place before it is made.
        qmtest::PutMetaTable(*m_cache, COOK_RECIPE_TABLE, qmtest::MetaRowsData({StewRow()}));
        m_recipes = std::make_unique<CCookRecipeMgr>();
        g_pCookRecipeMgr = m_recipes.get();
    }
    void TearDown() override {
        // Windows go first, while the recipes they may show still exist. Then each global is
        // cleared before its object is freed, the recipes ahead of the cache they were read from.
        if (g_pWindowMgr) g_pWindowMgr->DeleteAllChildren();
        g_pCookRecipeMgr = nullptr;
        m_recipes.reset();
        g_pMetaCache = nullptr;
        m_cache.reset();
        ItemGoldenFixture::TearDown();
    }

    std::unique_ptr<CMetaCache> m_cache;
    std::unique_ptr<CCookRecipeMgr> m_recipes;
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
    Put(kCookingGoldenCarrot, 0, 7);
    Put(kCookingGoldenOnion, 1, 5);
    CCookBookWindow book;
    book.CreateForKind(1);
    const uint32_t ids[] = {kStew};
    // The list names the dish, not the recipe item that teaches it.
    book.SetRecipeList(1, 1, ids);
    book.SelectRecipe(0);
    CBaseWindow* cook = book.GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON");
    ASSERT_NE(cook, nullptr);
    // No frame has run, so the button's rectangle is brought up to date before a point 2 pixels
    // inside it is used as the click.
    cook->UpdateRect();
    const WindowRect r = cook->GetRect();
    book.OnControlEvent(0, r.left + 2, r.top + 2, cook);
    ASSERT_TRUE(book.GetCountWindow()->IsDrawOn());
    // Seven carrots at two a batch give 3, five onions at one give 5; the scarcer ingredient
    // decides, so 3.
    ASSERT_EQ(book.GetCountWindow()->GetMaximum(), 3u);
    ASSERT_TRUE(book.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_cooking_cookbook.png"));
}

}  // namespace
