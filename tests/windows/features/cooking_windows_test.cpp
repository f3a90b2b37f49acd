// The cooking windows: the recipe window a recipe item opens (the learning
// check, the dish and its ingredients, memorize with its question), and the
// cookbook (the server's list in order, the batches the bag allows, cook and
// forget with their questions), each reached through the item's use and the
// input queue, with the requests read byte for byte.
#include "windows/features/cooking_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/error_box.h"
#include "core/main_window.h"
#include "core/message.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_table_mgr.h"
#include "data/meta_cache.h"
#include "data/skill_table_mgr.h"
#include "graphics/display_settings.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/item_records.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "platform/socket.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/meta_fixtures.h"
#include "tests/support/player_clicks.h"
#include "tests/support/request_bytes.h"
#include "tests/support/table_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/player_feature_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "windows/features/features_startup.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace {

using qmreq::Bytes;

// Items: id, name, class, description.
struct CookingItemRow {
    uint32_t id;
    const char* name;
    uint8_t itemClass;
};
constexpr uint32_t kRecipeItem = 5001, kPrepItem = 5002, kStrayRecipe = 5003, kSoupRecipe = 5004,
                   kCookbook = 1003953;
constexpr uint32_t kCookingStew = 6001, kPie = 6002, kBread = 6003, kSoup = 6004, kJam = 6005;
constexpr uint32_t kCookingCarrot = 7001, kCookingOnion = 7002, kSalt = 7003, kWater = 7004, kPepper = 7005;
const CookingItemRow kCookingItems[] = {
    {kRecipeItem, "Stew Recipe", 10},
    {kPrepItem, "Pickle Recipe", 11},
    {kStrayRecipe, "Odd Recipe", 10},
    {kSoupRecipe, "Soup Recipe", 10},
    {kCookbook, "Cookbook", 0},
    {kCookingStew, "Stew", 0},
    {kPie, "A Very Long Pie Name Indeed", 0},
    {kBread, "Bread", 0},
    {kSoup, "Soup", 0},
    {kJam, "Jam", 0},
    {kCookingCarrot, "Carrot", 0},
    {kCookingOnion, "Onion", 0},
    {kSalt, "Salt", 0},
    {kWater, "Water", 0},
    {kPepper, "Pepper", 0},
};
constexpr uint32_t kCookingSkill = 3000005;
constexpr int32_t kCookingSkillRow = 5;

// A recipe row: the recipe item, the skill and level, ingredient pairs, the
// book, the cost, the sort key and the dish.
std::vector<std::string> Recipe(uint32_t item, uint32_t skill, int level,
                                std::vector<std::pair<uint32_t, int>> ingredients, int book, uint32_t cost,
                                int sortKey, uint32_t dish) {
    std::vector<std::string> row(39);
    row[0] = "recipe";
    row[2] = std::to_string(item);
    row[3] = std::to_string(skill);
    row[4] = std::to_string(level);
    for (size_t n = 0; n < ingredients.size(); ++n) {
        row[5 + 2 * n] = std::to_string(ingredients[n].first);
        row[6 + 2 * n] = std::to_string(ingredients[n].second);
    }
    row[35] = std::to_string(book);
    row[36] = std::to_string(cost);
    row[37] = std::to_string(sortKey);
    row[38] = std::to_string(dish);
    return row;
}

std::map<int, std::vector<std::string>> CookingTexts() {
    std::map<int, std::vector<std::string>> tables;
    tables[14].resize(700);
    tables[14][79] = "Cook for %s gold?";
    tables[14][673] = "Learn %s?";
    tables[14][674] = "Forget %s?";
    tables[14][675] = "Cannot learn (%d)";
    tables[14][680] = "Cannot prepare (%d)";
    tables[14][681] = "Prepare %s?";
    return tables;
}

std::string BoxText(CMessageBox* box) {
    std::string out;
    if (box)
        for (const auto& run : box->Text().Row(0)) out += run.text;
    return out;
}

struct RecordingSink : IMessageWinSink {
    std::vector<std::string> lines;
    void Deliver(std::unique_ptr<CChatLineMsg> record) override { lines.push_back(record->m_text); }
};

class CookingTest : public featuretest::PlayerFeatureFixture {
protected:
    CookingTest() : PlayerFeatureFixture(CookingTexts()) {}
    void SetUp() override {
        qmtest::TableBuilder items(int(std::size(kCookingItems)), ITEM_COL_CLASS + 1);
        items.Text(ITEM_COL_NAME).U32(ITEM_COL_ITEM_ID).U8(ITEM_COL_CLASS).Text(ITEM_COL_TEXT_37, 64);
        for (int r = 0; r < int(std::size(kCookingItems)); ++r)
            items.Set(ITEM_COL_NAME, r, kCookingItems[r].name)
                .Set(ITEM_COL_ITEM_ID, r, kCookingItems[r].id)
                .Set(ITEM_COL_CLASS, r, kCookingItems[r].itemClass)
                .Set(ITEM_COL_TEXT_37, r, std::string("About ") + kCookingItems[r].name);
        ASSERT_NO_FATAL_FAILURE(SetUpWithItems(items));
    }
    void MoreTables() override {
        m_db.Write(SKILL_TABLE_FILE, qmtest::TableBuilder(8, 63));
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();

        m_cache = std::make_unique<CMetaCache>(m_dir.Path() + "/QM_MCache.DAT");
        g_pMetaCache = m_cache.get();
        qmtest::PutMetaTable(
            *m_cache, COOK_RECIPE_TABLE,
            qmtest::MetaRowsData({
                Recipe(kRecipeItem, kCookingSkill, 3,
                       {{kCookingCarrot, 2}, {kCookingOnion, 1}, {kSalt, 1}, {kWater, 3}, {kPepper, 1}}, 1,
                       1000, 5, kCookingStew),
                Recipe(kPrepItem, 0, 0, {{kSalt, 1}}, 2, 10, 1, kJam),
                Recipe(kStrayRecipe, 0, 0, {{kSalt, 1}}, 1, 10, 1, 9999),  // a dish the items lack
                Recipe(kSoupRecipe, 0, 0, {{kWater, 1}}, 1, 10, 1, kSoup),
                Recipe(9001, 0, 0, {{kCookingCarrot, 2}, {kCookingOnion, 0}}, 1, 1150, 5, kPie),
                Recipe(9002, 0, 0, {{kSalt, 1}}, 1, 20, 2, kBread),
                Recipe(9003, 0, 0, {{kWater, 1}}, 1, 300000000, 5, kSoup),
            }));
        m_recipes = std::make_unique<CCookRecipeMgr>();
        g_pCookRecipeMgr = m_recipes.get();
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        SetItemClassUseRule(nullptr);
        m_mgr->RemoveAllChars(false);
        g_pCookRecipeMgr = nullptr;
        m_recipes.reset();
        g_pMetaCache = nullptr;
        m_cache.reset();
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
        PlayerFeatureFixture::TearDown();
    }

    void Learn(int32_t row, uint32_t level) {
        CCharData* data = m_player->GetData();
        data->m_skillRows[data->m_skillCount] = uint32_t(row);
        data->m_skillLevels[data->m_skillCount] = level;
        ++data->m_skillCount;
    }
    template <class W>
    W* Find(const char* name) {
        return dynamic_cast<W*>(m_driver.Mgr().FindWindowByName(name));
    }
    // The open question's text, and a click on its OK or Cancel.
    CMessageBox* Question() {
        for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
            if (auto* box = dynamic_cast<CMessageBox*>(w);
                box && box->IsDrawOn() && box->GetCancelButton() && box->GetCancelButton()->IsDrawOn())
                return box;
        return nullptr;
    }
    void Answer(bool ok) {
        CMessageBox* box = Question();
        ASSERT_NE(box, nullptr);
        ClickControl(ok ? box->GetOkButton() : box->GetCancelButton());
        m_driver.Frame();
    }

    qmtest::TempDir m_dir;
    std::unique_ptr<CSkillTableMgr> m_skills;
    std::unique_ptr<CMetaCache> m_cache;
    std::unique_ptr<CCookRecipeMgr> m_recipes;
};

// ---- The recipe data ----

TEST_F(CookingTest, ARecipeNamesItsItemsCostKeyAndIngredientsUpToTheFirstEmptyId) {
    CCookRecipe* stew = m_recipes->FindRecipeByItemId(kRecipeItem);
    ASSERT_NE(stew, nullptr);
    EXPECT_EQ(stew, m_recipes->FindRecipeByResultId(kCookingStew));
    EXPECT_STREQ(stew->GetItem()->GetName(), "Stew Recipe");
    EXPECT_STREQ(stew->GetResultItem()->GetName(), "Stew");
    EXPECT_EQ(stew->GetCost(), 1000u);
    EXPECT_EQ(stew->GetSortKey(), 5);
    std::vector<uint32_t> ids;
    std::vector<uint16_t> amounts;
    stew->GetIngredients(ids, amounts);
    EXPECT_EQ(ids, (std::vector<uint32_t>{kCookingCarrot, kCookingOnion, kSalt, kWater, kPepper}));
    EXPECT_EQ(amounts, (std::vector<uint16_t>{2, 1, 1, 3, 1}));
    EXPECT_EQ(m_recipes->FindRecipeByItemId(kStrayRecipe)->GetResultItem(), nullptr);
    EXPECT_EQ(m_recipes->FindRecipeByItemId(kCookingStew), nullptr);
}

TEST_F(CookingTest, LearningNeedsTheRecipesSkillAtItsLevel) {
    CItemIcon* recipe = Put(kRecipeItem, 0);
    CItemIcon* free = Put(kPrepItem, 1);
    uint8_t reason = 9;
    CCharController* controller = m_player->GetController();
    EXPECT_FALSE(controller->CanLearnCookingRecipe(recipe, reason));
    EXPECT_EQ(reason, 1);
    Learn(kCookingSkillRow, 2);
    EXPECT_FALSE(controller->CanLearnCookingRecipe(recipe, reason));
    EXPECT_EQ(reason, 2);
    // The item request's forwarder asks the same.
    reason = 9;
    EXPECT_FALSE(controller->ForwardItemRequest(recipe, reason));
    EXPECT_EQ(reason, 2);
    m_player->GetData()->m_skillLevels[0] = 3;
    EXPECT_TRUE(controller->CanLearnCookingRecipe(recipe, reason));
    EXPECT_TRUE(controller->ForwardItemRequest(recipe, reason));
    EXPECT_TRUE(controller->CanLearnPreparationRecipe(free, reason));
    // The bag's use rule asks the same.
    uint32_t value = 0;
    m_player->GetData()->m_skillLevels[0] = 1;
    EXPECT_FALSE(CookingUseRule().CanUseItemClass(10, recipe, value));
    EXPECT_EQ(value, 2u);
}

// ---- The recipe window ----

TEST_F(CookingTest, UsingARecipeItemShowsItsDishAndMemorizeSendsAfterOk) {
    Learn(kCookingSkillRow, 3);
    CItemIcon* recipe = Put(kRecipeItem, 4);
    ASSERT_TRUE(recipe->UseItem());
    m_driver.Frame();
    auto* window = Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsDrawOn());
    EXPECT_EQ(window->GetBookKind(), 1);
    ASSERT_NE(window->GetDish(), nullptr);
    EXPECT_STREQ(window->GetDish()->GetName(), "Stew");
    EXPECT_EQ(window->GetIngredients().items.size(), 5u);
    // Another recipe used while it is open is handed to it, and the first
    // one back again: one window, showing the dish of the last.
    ASSERT_TRUE(Put(kSoupRecipe, 6)->UseItem());
    m_driver.Frame();
    EXPECT_EQ(Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID), window);
    ASSERT_NE(window->GetDish(), nullptr);
    EXPECT_STREQ(window->GetDish()->GetName(), "Soup");
    ASSERT_TRUE(recipe->UseItem());
    m_driver.Frame();
    EXPECT_EQ(Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID), window);
    EXPECT_STREQ(window->GetDish()->GetName(), "Stew");
    int windows = 0;
    for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
        if (dynamic_cast<CCookingRecipeWindow*>(w)) ++windows;
    EXPECT_EQ(windows, 1);
    // Shown, it holds the bag's, quick slots' and equipment's item locks.
    const uint8_t* locks = m_player->GetController()->m_itemWindowLocks;
    EXPECT_EQ(std::vector<uint8_t>(locks, locks + 3), (std::vector<uint8_t>{1, 1, 1}));

    // Memorize twice: the question holds the window, so one question stays, the first.
    ClickControl(window->GetControl("COOKING_RECIPE_WINDOW_MEMORIZE_BUTTON"));
    CMessageBox* first = window->GetConfirmBox();
    ClickControl(window->GetControl("COOKING_RECIPE_WINDOW_MEMORIZE_BUTTON"));
    m_driver.Frame();
    EXPECT_EQ(window->GetConfirmBox(), first);
    int questions = 0;
    for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
        if (dynamic_cast<CMessageBox*>(w) && w->IsDrawOn()) ++questions;
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(BoxText(Question()), "Learn Stew?");
    Sent();

    // Cancel sends nothing and leaves the window.
    Answer(false);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(window->IsDrawOn());

    ClickControl(window->GetControl("COOKING_RECIPE_WINDOW_MEMORIZE_BUTTON"));
    Answer(true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 3, 0, 1, 4}, {78, 3, 2, 1}}));
    m_driver.Frame();
    EXPECT_EQ(Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(locks, locks + 3), (std::vector<uint8_t>{0, 0, 0}));
}

// The bag changes while the question is open: the server takes the recipe
// item out of its slot (used, moved) and fills that slot or another. The
// answer learns from the recipe item where it lies now, never from whatever
// took its old slot.
TEST_F(CookingTest, MemorizeLearnsFromTheRecipeItemWhereItLiesNow) {
    Learn(kCookingSkillRow, 3);
    CCharController* controller = m_player->GetController();
    auto takeOut = [&](uint8_t slot) {
        auto msg = std::make_unique<CItemValueMsg>(MSG_ITEM_VALUE_48);
        msg->Set(slot);
        PostMessageTo(0, m_player, 0, MSG_ITEM_VALUE_48, MsgDataPtr(msg.release()), nullptr);
        controller->UpdateController(0);
    };
    struct Case {
        const char* what;
        uint32_t item;  // what the server puts in the bag after taking slot 4
        int32_t slot;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {"the recipe moved to slot 9", kRecipeItem, 9, {{78, 3, 0, 1, 9}, {78, 3, 2, 1}}},
        {"salt took its slot", kSalt, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Put(kRecipeItem, 4)->UseItem());
        m_driver.Frame();
        auto* window = Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID);
        ASSERT_NE(window, nullptr);
        ClickControl(window->GetControl("COOKING_RECIPE_WINDOW_MEMORIZE_BUTTON"));
        Sent();
        takeOut(4);
        ASSERT_NE(Put(c.item, c.slot), nullptr);
        Answer(true);
        EXPECT_EQ(Sent(), c.sent);
        m_driver.Frame();
        EXPECT_EQ(Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID), nullptr);
        takeOut(uint8_t(c.slot));
    }
}

TEST_F(CookingTest, ARefusedOrStrayRecipeItemMakesNoWindow) {
    RecordingSink sink;
    ScopedMessageWinSink scopedSink(sink);
    struct Case {
        const char* name;
        uint32_t item;
        int learnedLevel;  // -1: the skill not learned
        const char* notice;
    } cases[] = {
        {"skill missing", kRecipeItem, -1, "Cannot learn (1)"},
        {"level too low", kRecipeItem, 1, "Cannot learn (2)"},
        {"no such dish", kStrayRecipe, 3, nullptr},
    };
    for (const Case& c : cases) {
        CCharData* data = m_player->GetData();
        data->m_skillCount = 0;
        if (c.learnedLevel >= 0) Learn(kCookingSkillRow, uint32_t(c.learnedLevel));
        sink.lines.clear();
        CItemIcon* item = Put(c.item, 2);
        item->UseItem();
        m_driver.Frame();
        m_driver.Frame();
        EXPECT_EQ(Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID), nullptr) << c.name;
        EXPECT_EQ(sink.lines, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(CookingTest, BothCookingWindowsOpenInTheMiddleOfTheRunningScreen) {
    Learn(kCookingSkillRow, 3);
    const CDisplaySettings saved = GetDisplaySettings();
    struct Restore {
        CDisplaySettings settings;
        ~Restore() { GetDisplaySettings() = settings; }
    } restore{saved};
    struct Case {
        uint32_t item;
        const char* window;
        const char* close;
    } const cases[] = {{kRecipeItem, RECIPE_WINDOW_ID, "COOKING_RECIPE_WINDOW_CANCEL_BUTTON"},
                       {kCookbook, COOKBOOK_WINDOW_ID, "COOKING_COOKBOOK_WINDOW_CLOSE_BUTTON"}};
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
        GetDisplaySettings().screenWidth = width;
        GetDisplaySettings().screenHeight = height;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + " at " + std::to_string(width));
            ASSERT_TRUE(Put(c.item, 4)->UseItem());
            m_driver.Frame();
            CBaseWindow* window = m_driver.Mgr().FindWindowByName(c.window);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->IsDrawOn());
            EXPECT_EQ(window->GetX(), (width - window->ImageWidth()) / 2);
            EXPECT_EQ(window->GetY(), (height - window->ImageHeight()) / 2);
            if (auto* book = dynamic_cast<CCookBookWindow*>(window))
                ClickControl(book->GetControl(c.close));
            else if (auto* recipe = dynamic_cast<CCookingRecipeWindow*>(window))
                ClickControl(recipe->GetControl(c.close));
            m_driver.Frame();
            EXPECT_EQ(m_driver.Mgr().FindWindowByName(c.window), nullptr);
        }
    }
}

TEST_F(CookingTest, TheRecipeWindowFindsTheDishAndTheScrolledIngredientUnderTheMouse) {
    Learn(kCookingSkillRow, 3);
    Put(kRecipeItem, 0)->UseItem();
    auto* window = Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID);
    ASSERT_NE(window, nullptr);
    const auto& ingredients = window->GetIngredients().items;
    struct Case {
        int32_t x, y;
        int expected;  // -2 none, -1 the dish, else the ingredient
    } cases[] = {
        {10, 26, -1}, {180, 48, -1}, {9, 30, -2},  {181, 30, -2}, {50, 123, -2},
        {50, 124, 0}, {50, 172, 0},  {50, 173, 1}, {50, 247, 3},  {50, 248, -2},
    };
    for (const Case& c : cases) {
        CItemIcon* expected = c.expected == -2   ? nullptr
                              : c.expected == -1 ? window->GetDish()
                                                 : ingredients[size_t(c.expected)].get();
        EXPECT_EQ(window->ItemAt(c.x, c.y), expected) << c.x << "," << c.y;
    }
    // Five ingredients: the fifth only after scrolling by one.
    CScrollBar* bar =
        dynamic_cast<CScrollBar*>(window->GetControl("COOKING_RECIPE_WINDOW_INGREDIENT_SCROLLBAR"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMaximum(), 1);
    bar->SetScrollPos(1);
    EXPECT_EQ(window->ItemAt(50, 240), ingredients[4].get());
    // Escape closes it.
    m_driver.Key(1, plat::VK_ESCAPE);
    m_driver.Frame();
    m_driver.Frame();
    EXPECT_EQ(Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID), nullptr);
}

// A click beside a shown cooking window is left to the windows below it; one
// on the window is still the window's.
TEST_F(CookingTest, AClickBesideACookingWindowIsLeftToTheWindowsBelow) {
    uitest::Log log;
    m_driver.Mgr().AddChild(new uitest::TestWindow("BELOW", 0, 0, 800, 600, &log));
    auto clickedBelow = [&] {
        for (const std::string& line : log)
            if (line.rfind("BELOW:click", 0) == 0) return true;
        return false;
    };
    Learn(kCookingSkillRow, 3);
    struct Case {
        uint32_t item;
        const char* id;
        int32_t button, x, y;  // a click on the window, from its corner
        std::function<void(CCookingWindowBase*)> prepare;
        std::function<bool(CCookingWindowBase*)> took;
    } cases[] = {
        {kRecipeItem, RECIPE_WINDOW_ID, 1, 10, 26, [](CCookingWindowBase*) {},  // the dish: its info
         [](CCookingWindowBase* w) { return w->GetInfoBox() && w->GetInfoBox()->IsDrawOn(); }},
        {kCookbook, COOKBOOK_WINDOW_ID, 0, 60, 26 + 25 + 10,  // the second recipe: chosen
         [&](CCookingWindowBase* w) {
             auto record = std::make_unique<CWindowListMsg>(MSG_COOKBOOK_LIST);
             record->m_kind = 1;
             record->m_values = {kCookingStew, kBread};
             PostMessageTo(0, w, 0, MSG_COOKBOOK_LIST, std::move(record), nullptr);
             m_driver.Frame();
         },
         [](CCookingWindowBase* w) { return dynamic_cast<CCookBookWindow*>(w)->GetSelected() == 1; }},
    };
    int32_t slot = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(Put(c.item, slot++)->UseItem()) << c.id;
        auto* window = Find<CCookingWindowBase>(c.id);
        ASSERT_NE(window, nullptr) << c.id;
        c.prepare(window);
        window->UpdateRect();
        ASSERT_FALSE(window->GetRect().Contains(790, 590)) << c.id;
        log.clear();
        m_driver.Click(0, 790, 590);
        m_driver.Frame();
        EXPECT_TRUE(clickedBelow()) << c.id << " " << testing::PrintToString(log);
        window->SetActive(true, false);  // a click on the window below raises that one
        log.clear();
        m_driver.MoveTo(window->GetX() + c.x, window->GetY() + c.y);
        m_driver.Click(c.button, window->GetX() + c.x, window->GetY() + c.y);
        m_driver.Frame();
        EXPECT_FALSE(clickedBelow()) << c.id << " " << testing::PrintToString(log);
        EXPECT_TRUE(c.took(window)) << c.id;
        window->Hide();
        m_driver.Frame();
    }
}

// The item information shown beside a cooking window scrolls under the wheel
// turned over its text, level with the window's own lists, which keep still.
TEST_F(CookingTest, TheWheelOverTheItemInformationScrollsItAndNotTheWindowsLists) {
    Learn(kCookingSkillRow, 3);
    struct Case {
        uint32_t item;
        const char* id;
        int32_t x, y;  // a right click on an item, from the window's corner
        bool listed;   // the cookbook's list arrives first
    } const cases[] = {
        {kRecipeItem, RECIPE_WINDOW_ID, 50, 150, false},              // the first ingredient
        {kCookbook, COOKBOOK_WINDOW_ID, 60, 26 + 25 * 3 + 10, true},  // the fourth recipe
    };
    int32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Put(c.item, slot++)->UseItem());
        auto* window = Find<CCookingWindowBase>(c.id);
        ASSERT_NE(window, nullptr);
        uitest::GiveFaces(window->GetInfoBox());
        if (c.listed) {
            auto record = std::make_unique<CWindowListMsg>(MSG_COOKBOOK_LIST);
            record->m_kind = 1;
            record->m_values = {kCookingStew, kPie, kBread, kSoup};
            PostMessageTo(0, window, 0, MSG_COOKBOOK_LIST, std::move(record), nullptr);
            m_driver.Frame();
        }
        const int32_t x = window->GetX() + c.x, y = window->GetY() + c.y;
        qmtest::PlayerClick(m_driver, 1, x, y);
        CMessageBox* box = window->GetInfoBox();
        ASSERT_TRUE(box && box->IsDrawOn());
        // A long description: more rows than the box shows.
        while (box->GetTextRows() < 3 * box->GetVisibleRows())
            box->AddText("More about it", kRichWhite, nullptr, box->GetTextRows());
        m_driver.Frame();
        // The middle of the box's text, level with one of the window's bars.
        CScrollBar* boxBar = box->GetScrollBar();
        ASSERT_GT(boxBar->GetMaximum(), 0);
        const int32_t px = box->GetX() + 30,
                      py = (boxBar->GetFirstArrow()->GetY() + boxBar->GetSecondArrow()->GetY()) / 2;
        std::vector<CScrollBar*> bars;
        for (CBaseWindow* child : *window->Children())
            if (auto* bar = dynamic_cast<CScrollBar*>(child)) bars.push_back(bar);
        ASSERT_EQ(bars.size(), 2u);
        bool level = false;
        for (CScrollBar* bar : bars)
            level = level || (py >= bar->GetFirstArrow()->GetY() && py <= bar->GetSecondArrow()->GetY());
        ASSERT_TRUE(level) << py;
        qmtest::PlayerWheel(m_driver, px, py, -1);
        EXPECT_EQ(boxBar->GetScrollPos(), 1.0f);
        EXPECT_EQ(box->GetFirstRow(), 1);
        for (CScrollBar* bar : bars) EXPECT_EQ(bar->GetScrollPos(), 0.0f) << bar->GetName();
        window->Hide();
        m_driver.Frame();
    }
}

// ---- The cookbook ----

class CookBookTest : public CookingTest {
protected:
    void SetUp() override {
        CookingTest::SetUp();
        ASSERT_TRUE(Put(kCookbook, 10)->UseItem());
        m_book = Find<CCookBookWindow>(COOKBOOK_WINDOW_ID);
        ASSERT_NE(m_book, nullptr);
    }
    void List(std::vector<uint32_t> ids, uint8_t kind = 1) {
        auto record = std::make_unique<CWindowListMsg>(MSG_COOKBOOK_LIST);
        record->m_kind = kind;
        record->m_values = ids;
        PostMessageTo(0, m_book, 0, MSG_COOKBOOK_LIST, std::move(record), nullptr);
        m_driver.Frame();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < m_book->GetRecipeCount(); ++i) out.push_back(m_book->GetDishAt(i)->GetName());
        return out;
    }
    // Clicks list row r.
    void ClickRow(int32_t r) {
        const int32_t x = m_book->GetX() + 60, y = m_book->GetY() + 26 + 25 * r + 10;
        m_driver.MoveTo(x, y);
        m_driver.Click(0, x, y);
        m_driver.Frame();
    }
    CCookBookWindow* m_book = nullptr;
};

TEST_F(CookBookTest, OpeningAsksForTheListWhichArrivesOrderedByKeyThenName) {
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 3, 2, 1}}));
    EXPECT_TRUE(m_book->IsDrawOn());
    // Unknown ids and dishes of the other book are left out; equal keys go by name.
    List({kSoup, 4242, kCookingStew, kJam, kBread, kPie});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bread", "A Very Long Pie Name Indeed", "Soup", "Stew"}));
    EXPECT_EQ(m_book->GetListBar()->GetMaximum(), 0);
    // A list of the other book is ignored.
    List({kBread}, 2);
    EXPECT_EQ(m_book->GetRecipeCount(), 4);
    // Nine ids of which two are unknown still scroll by two.
    List({kSoup, kCookingStew, kBread, kPie, kSoup, kCookingStew, kBread, 4242, 4343});
    EXPECT_EQ(m_book->GetRecipeCount(), 7);
    EXPECT_EQ(m_book->GetListBar()->GetMaximum(), 2);
}

// A list of another type than its id carries is let go unread, and reported.
TEST_F(CookBookTest, AListOfAnotherTypeIsReportedUnread) {
    ScopedUnreadRecordsExpected expected;
    const size_t before = UnreadRecordReports().size();
    PostMessageTo(0, m_book, 0, MSG_COOKBOOK_LIST, std::make_unique<CMsgPayload>(MSG_COOKBOOK_LIST), nullptr);
    m_driver.Frame();
    ASSERT_EQ(UnreadRecordReports().size(), before + 1);
    EXPECT_EQ(UnreadRecordReports().back(),
              std::string(COOKBOOK_WINDOW_ID) + " " + std::to_string(MSG_COOKBOOK_LIST));
}

TEST_F(CookBookTest, OnlyListedRowsAreHit) {
    List({kCookingStew, kBread});
    EXPECT_EQ(m_book->RowAt(50, 30), (std::pair<int, int32_t>{0, 0}));
    EXPECT_EQ(m_book->RowAt(50, 2), (std::pair<int, int32_t>{0, 0}));  // row 0 reaches up to 2
    EXPECT_EQ(m_book->RowAt(50, 55), (std::pair<int, int32_t>{0, 1}));
    EXPECT_EQ(m_book->RowAt(50, 80), (std::pair<int, int32_t>{0, -1}));  // row 2: no recipe there
    ClickRow(4);
    EXPECT_EQ(m_book->GetSelected(), -1);
    ClickRow(1);
    EXPECT_EQ(m_book->GetSelected(), 1);
    ClickRow(0);
    EXPECT_EQ(m_book->RowAt(50, 210), (std::pair<int, int32_t>{1, 0}));
    EXPECT_EQ(m_book->RowAt(50, 260), (std::pair<int, int32_t>{1, -1}));  // Bread has one ingredient
}

// The ingredient rows are drawn 25 pixels apart: each is found from the
// first line of its band to the last, the fourth as much as the first.
TEST_F(CookBookTest, AnIngredientIsFoundWhereItIsDrawn) {
    List({kCookingStew});
    ClickRow(0);
    ASSERT_EQ(m_book->GetSelected(), 0);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t y : {233 + 25 * r, 257 + 25 * r})
            EXPECT_EQ(m_book->RowAt(50, y), (std::pair<int, int32_t>{1, r})) << "y " << y;
}

TEST_F(CookBookTest, TheBatchesCountPooledStacksAndTheCountWindowOffersOneToSixteen) {
    List({kCookingStew, kPie, kBread});  // Bread (2), Pie (5), Stew (5)
    struct Case {
        const char* name;
        int32_t row;
        std::vector<std::pair<uint32_t, uint32_t>> bag;  // item, count
        uint32_t batches, offered;
    } cases[] = {
        {"nothing carried", 0, {}, 0, 1},
        {"two stacks of 3, 2 a batch", 1, {{kCookingCarrot, 3}, {kCookingCarrot, 3}}, 3, 3},
        {"an amount of 0 takes no part", 1, {{kCookingCarrot, 4}, {kCookingOnion, 5}}, 2, 2},
        {"forty batches", 0, {{kSalt, 40}}, 40, 16},
        {"the scarcest ingredient counts",
         2,
         {{kCookingCarrot, 8}, {kCookingOnion, 1}, {kSalt, 5}, {kWater, 9}, {kPepper, 2}},
         1,
         1},
    };
    for (const Case& c : cases) {
        m_player->GetData()->Container()->DeleteAllChildren();
        for (size_t n = 0; n < c.bag.size(); ++n) Put(c.bag[n].first, int32_t(n), c.bag[n].second);
        ClickRow(c.row);
        EXPECT_EQ(m_book->GetMaxCookCount(), c.batches) << c.name;
        ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON"));
        CCookingCountWindow* count = m_book->GetCountWindow();
        ASSERT_NE(count, nullptr);
        EXPECT_TRUE(count->IsDrawOn()) << c.name;
        EXPECT_EQ(count->GetMaximum(), c.offered) << c.name;
        EXPECT_EQ(count->GetMinimum(), 1) << c.name;
        ClickControl(count->GetCancelButton());
        EXPECT_FALSE(count->IsDrawOn()) << c.name;
        EXPECT_EQ(Question(), nullptr) << c.name;
    }
}

TEST_F(CookBookTest, CookingAsksThePriceThenSendsBeginCookAndEnd) {
    List({kCookingStew, kPie});
    ClickRow(0);  // the pie
    for (int n = 0; n < 10; ++n) Put(kCookingCarrot, n, 2);
    Sent();
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON"));
    CCookingCountWindow* count = m_book->GetCountWindow();
    ClickControl(count->GetMaximizeButton());
    EXPECT_STREQ(count->GetEditBox()->GetCurrentText(), "10");
    count->SetNumber(3, true);
    ClickControl(count->GetOkButton());
    m_driver.Frame();
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(BoxText(Question()), "Cook for 3450 gold?");
    EXPECT_TRUE(Sent().empty());
    Answer(true);
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{{78, 3, 3, 1}, {78, 3, 4, 1, 5, '6', '0', '0', '2', 0, 3}, {78, 3, 5, 1}}));
    EXPECT_TRUE(m_book->IsDrawOn());
}

// The price asked is the cost times the batches counted whole: 16 batches
// at 300,000,000 are 4,800,000,000, not what is left of it in 32 bits.
TEST_F(CookBookTest, ThePriceAskedIsCountedInSixtyFourBits) {
    List({kSoup});
    ClickRow(0);
    Put(kWater, 0, 16);
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON"));
    CCookingCountWindow* count = m_book->GetCountWindow();
    ClickControl(count->GetMaximizeButton());
    EXPECT_STREQ(count->GetEditBox()->GetCurrentText(), "16");
    ClickControl(count->GetOkButton());
    m_driver.Frame();
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(BoxText(Question()), "Cook for 4800000000 gold?");
}

// Entering a field the recipes are read anew from the table the server sent
// last; a book left open shows and asks the price of the new copy's recipe.
TEST_F(CookBookTest, ABookLeftOpenReadsTheRecipesReadAnew) {
    List({kCookingStew, kPie});
    ClickRow(1);  // the stew
    ASSERT_EQ(m_book->GetSelected(), 1);
    qmtest::PutMetaTable(
        *m_cache, COOK_RECIPE_TABLE,
        qmtest::MetaRowsData({
            Recipe(9001, 0, 0, {{kCookingCarrot, 2}}, 1, 1150, 5, kPie),
            Recipe(9002, 0, 0, {{kSalt, 1}}, 1, 20, 2, kBread),
            Recipe(kRecipeItem, kCookingSkill, 3, {{kCookingCarrot, 2}}, 1, 2000, 5, kCookingStew),
        }));
    m_recipes->Release();
    m_driver.Frame();
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON"));
    CCookingCountWindow* count = m_book->GetCountWindow();
    ASSERT_NE(count, nullptr);
    ClickControl(count->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(BoxText(Question()), "Cook for 2000 gold?");
    Sent();
    Answer(true);
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{{78, 3, 3, 1}, {78, 3, 4, 1, 5, '6', '0', '0', '1', 0, 1}, {78, 3, 5, 1}}));
}

// A question holds its window, the window's close button aside: closed
// under the question, the window goes and the question with it, and nothing
// is sent. Held with the rest, the close button did nothing.
TEST_F(CookBookTest, TheCloseButtonClosesUnderTheQuestion) {
    const auto closeUnderQuestion = [&](CBaseWindow* shown,
                                        const std::function<CBaseWindow*(const char*)>& control,
                                        const char* ask, const char* close) {
        SCOPED_TRACE(ask);
        CWeakRef window(shown);
        ClickControl(control(ask));
        ASSERT_NE(Question(), nullptr);
        Sent();
        ClickControl(control(close));
        m_driver.Frame();
        EXPECT_TRUE(!window || !shown->IsDrawOn());
        EXPECT_EQ(Question(), nullptr);
        EXPECT_TRUE(Sent().empty());
    };
    List({kCookingStew, kPie});
    ClickRow(0);
    closeUnderQuestion(
        m_book, [&](const char* name) { return m_book->GetControl(name); },
        "COOKING_COOKBOOK_WINDOW_FORGET_BUTTON", "COOKING_COOKBOOK_WINDOW_CLOSE_BUTTON");
    Learn(kCookingSkillRow, 3);
    ASSERT_TRUE(Put(kRecipeItem, 4)->UseItem());
    m_driver.Frame();
    auto* recipe = Find<CCookingRecipeWindow>(RECIPE_WINDOW_ID);
    ASSERT_NE(recipe, nullptr);
    closeUnderQuestion(
        recipe, [&](const char* name) { return recipe->GetControl(name); },
        "COOKING_RECIPE_WINDOW_MEMORIZE_BUTTON", "COOKING_RECIPE_WINDOW_CANCEL_BUTTON");
}

// A question asks about the recipe selected when it was asked: the player
// cannot choose another under it (the question holds the window), and a new
// list clearing the choice puts it away, so that no OK forgets or cooks a
// recipe it did not name, or does nothing.
TEST_F(CookBookTest, AnotherChoicePutsTheQuestionAway) {
    List({kCookingStew, kPie});
    for (bool newList : {false, true}) {
        ClickRow(0);  // the pie
        Sent();
        ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_FORGET_BUTTON"));
        CMessageBox* question = Question();
        ASSERT_NE(question, nullptr) << newList;
        const std::string asked = BoxText(question);
        if (newList) {
            List({kCookingStew, kPie});
            EXPECT_EQ(Question(), nullptr) << newList;
        } else {
            ClickRow(1);  // the stew: not chosen
            ASSERT_EQ(Question(), question);
            EXPECT_EQ(BoxText(question), asked);
            ClickControl(question->GetCancelButton());
        }
        EXPECT_TRUE(Sent().empty()) << newList;
    }
    // The count window goes the same way.
    ClickRow(0);
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_COOK_BUTTON"));
    ASSERT_TRUE(m_book->GetCountWindow()->IsDrawOn());
    ClickRow(1);
    EXPECT_FALSE(m_book->GetCountWindow()->IsDrawOn());
    // The same recipe chosen again keeps its question.
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_FORGET_BUTTON"));
    ClickRow(1);
    ASSERT_NE(Question(), nullptr);
    Answer(true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 3, 1, 1, 5, '6', '0', '0', '1', 0}, {78, 3, 2, 1}}));
}

TEST_F(CookBookTest, ForgettingAsksThenForgetsAndAsksForTheList) {
    List({kCookingStew});
    ClickRow(0);
    Sent();
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_FORGET_BUTTON"));
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(BoxText(Question()), "Forget Stew Recipe?");
    Answer(false);
    EXPECT_TRUE(Sent().empty());
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_FORGET_BUTTON"));
    Answer(true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 3, 1, 1, 5, '6', '0', '0', '1', 0}, {78, 3, 2, 1}}));
    // Without a selection the buttons do nothing.
    List({kCookingStew});
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_FORGET_BUTTON"));
    EXPECT_EQ(Question(), nullptr);
    ClickControl(m_book->GetControl("COOKING_COOKBOOK_WINDOW_CLOSE_BUTTON"));
    m_driver.Frame();
    EXPECT_EQ(Find<CCookBookWindow>(COOKBOOK_WINDOW_ID), nullptr);
}

// The item lines of the cooking windows (22 bytes, less the amount's
// suffix) and of the account transfer's panes (15 bytes): a longer name is
// cut with "...", and shown whole only while the pointer is on its line.
TEST(ItemNameLineTest, ALongNameIsCutToItsRoomAndWholeOnlyWhileHovered) {
    struct Case {
        const char* name;
        int room;
        const char* suffix;
        bool hovered;
        const char* text;
        bool whole;
    } cases[] = {
        {"Carrot Stew", 22, "", false, "Carrot Stew", false},
        {"Twenty-two bytes name!", 22, "", true, "Twenty-two bytes name!", false},
        {"Twenty-three bytes name", 22, "", false, "Twenty-three bytes ...", false},
        {"Twenty-three bytes name", 22, "", true, "Twenty-three bytes name", true},
        // " x 12" takes five bytes of the dish line's room.
        {"Seventeen bytes!!", 17, " x 12", false, "Seventeen bytes!! x 12", false},
        {"Eighteen bytes !!!", 17, " x 12", false, "Eighteen bytes... x 12", false},
        {"Eighteen bytes !!!", 17, " x 12", true, "Eighteen bytes !!! x 12", true},
        {"Iron Ore From The Deep", 15, "", false, "Iron Ore Fro...", false},
        {"Iron Ore From The Deep", 15, "", true, "Iron Ore From The Deep", true},
        {nullptr, 15, "", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ItemNameLine line = MakeItemNameLine(c.name, c.room, c.suffix, c.hovered);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.whole, c.whole);
    }
}

}  // namespace
