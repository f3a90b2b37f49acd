// The play screen's panel and chat drawn on the demo data's art: the main
// interface (panel 0, minimised, the side bar hidden) with the user's own
// character's values, its experience bar, and the chat window with lines of
// several kinds, the item windows, the shop, the exchange, the healer, the
// function menus and the skill and combo windows.
// Each screen is kept as a golden picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "core/input_mgr.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "data/text_tables.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "net/handlers/record_text.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "tests/windows/play/demo_art_fixture.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/tooltip_window.h"
#include "windows/play/char_info_window.h"
#include "windows/play/chat_text.h"
#include "windows/play/chat_window.h"
#include "windows/play/combo_setup_window.h"
#include "windows/play/combo_window.h"
#include "windows/play/healer_window.h"
#include "windows/play/item_equip_window.h"
#include "windows/play/item_exchange_window.h"
#include "windows/play/item_inventory_window.h"
#include "windows/play/main_interface.h"
#include "windows/play/npc_function_menu.h"
#include "windows/play/pc_function_menu.h"
#include "windows/play/quick_slot_window.h"
#include "windows/play/skill_window.h"
#include "windows/play/trade_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

using demoart::DemoTable;
using demoart::kBackground;

class PlayScreenArtTest : public demoart::DemoArtTest {
protected:
    void SetUp() override {
        DemoArtTest::SetUp();
        InitDefaultOptions();
        g_config.m_useServer = true;
        StartChars();
        uint32_t* v = m_player->GetData()->m_values;
        const uint32_t values[][2] = {{0, 120}, {1, 200}, {2, 30}, {3, 80},   {4, 77},   {5, 45},
                                      {6, 60},  {7, 12},  {8, 50}, {12, 500}, {13, 800}, {14, 1000}};
        for (const auto& [index, value] : values) v[index] = value;
        g_pInputMgr = &m_input;
        Frame()->FillSurface(kBackground, nullptr);
    }
    void TearDown() override {
        g_pInputMgr = nullptr;
        g_config.m_useServer = false;
        DemoArtTest::TearDown();
    }
    // The main interface as the running program has it after a frame.
    std::unique_ptr<CMainInterface> MakeMain() {
        auto main = std::make_unique<CMainInterface>();
        main->Update();
        return main;
    }

    CInputMgr m_input;
};

TEST_F(PlayScreenArtTest, TheMainInterfaceInItsThreeLooks) {
    struct Case {
        const char* golden;
        void (*prepare)(CMainInterface&);
    };
    const Case cases[] = {
        {"demo_main_interface", [](CMainInterface&) {}},
        {"demo_main_interface_minimized", [](CMainInterface& main) { main.Minimize(); }},
        {"demo_main_interface_side_hidden",
         [](CMainInterface& main) {
             main.OnControlEvent(0, main.HideButton()->GetX() + 5, main.HideButton()->GetY() + 5,
                                 main.HideButton());
             for (int i = 0; i < 20; ++i) main.Update();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Frame()->FillSurface(kBackground, nullptr);
        std::unique_ptr<CMainInterface> main = MakeMain();
        c.prepare(*main);
        ASSERT_TRUE(main->Draw());
        EXPECT_TRUE(
            qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + c.golden + ".png"));
    }
}

// The panel's numbers are laid out once and drawn from that layout while
// they stay the same: each frame shows the values as they are then, as an
// interface that lays them out anew draws them.
TEST_F(PlayScreenArtTest, ThePanelNumbersShowTheValuesOfEachFrame) {
    std::unique_ptr<CMainInterface> kept = MakeMain();
    uint32_t* v = m_player->GetData()->m_values;
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"none", [] {}},
        {"a pair's first value", [&] { v[0] = 121; }},
        {"a pair's second value, wider", [&] { v[1] = 2000; }},
        {"the single value, narrower", [&] { v[4] = 7; }},
        {"a value back as it was", [&] { v[0] = 120; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(kept->Draw());
        const qmtest::RgbImage fromLayout = Picture();
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(MakeMain()->Draw());
        EXPECT_TRUE(fromLayout == Picture());
    }
}

TEST_F(PlayScreenArtTest, TheExperienceBarFillsToItsShareAndShowsItsValuesAtTheEdge) {
    std::unique_ptr<CMainInterface> main = MakeMain();
    struct Case {
        int32_t x, y;
        bool tip;
    };
    const Case cases[] = {{3, 456, true}, {0, 50, true}, {4, 200, false}, {3, 457, false}, {3, 49, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m_input.SetMousePos(c.x, c.y);
        main->Draw();
        // 500 of 1,000 on a fill 400 high: down to 250; the next step at 800: 370.
        EXPECT_EQ(main->ExpFillBottom(), 250);
        EXPECT_EQ(main->ExpMarkerY(), 370 - 1);
        EXPECT_EQ(main->ToolTip()->IsDrawOn(), c.tip);
    }
    // Past the limit the bar stops at its end; a limit of 0 shows it empty.
    m_player->GetData()->m_values[12] = 5000;
    main->Draw();
    EXPECT_EQ(main->ExpFillBottom(), 450);
    m_player->GetData()->m_values[14] = 0;
    main->Draw();
    EXPECT_EQ(main->ExpFillBottom(), 50);
    EXPECT_EQ(main->ExpMarkerY(), 50 - 1);
}

TEST_F(PlayScreenArtTest, TheChatWindowWithLinesOfSeveralKinds) {
    CChar* mira = MakeChar(100, "Mira", false);
    ASSERT_TRUE(mira);
    CChatWindow chat;
    chat.SetVisibleLines(8);
    chat.AddMessage(3, "Welcome to the sample world.", false, 0);
    chat.AddMessage(100, "Hello <b>you</b> & all", false, 0);
    chat.AddMessage(1, "Ardent says hi back", true, 0);
    chat.AddMessage(11, "The keeper's shop is open.", false, 0);
    chat.AddMessage(3, "A red notice", false, 1);
    chat.AddMessage(23, "Channel line", false, 0);
    chat.AddMessage(0, std::string(95, 'w').c_str(), false, 0);
    ASSERT_TRUE(chat.Draw());
    EXPECT_GT(chat.ImageWidth(), 500);
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_chat_window.png"));
}

// A chat window drawn every frame keeps the layout of each line it drew; as
// the kept 300 wrap round and a slot drawn before takes a new line (as long
// as the one it had, or the same text in another colour) it shows exactly
// what a window given the same lines and drawn once shows.
TEST_F(PlayScreenArtTest, AChatWindowDrawnEveryFrameShowsWhatANewOneShows) {
    using Lines = std::vector<std::pair<std::string, uint32_t>>;
    // 297 lines, then three for the slots the first three lines had.
    const auto round = [](Lines last) {
        Lines lines;
        for (int i = 0; i < 297; ++i) lines.emplace_back("line " + std::to_string(i), 0xFFFFFF);
        lines.insert(lines.end(), last.begin(), last.end());
        return lines;
    };
    const struct {
        const char* what;
        Lines lines;
    } steps[] = {
        {"the first lines", {{"alpha", 0xFFFFFF}, {"bravo", 0x00FF00}, {"gamma", 0xFFFFFF}}},
        {"lines as long as the ones drawn in their slots",
         round({{"delta", 0xFFFFFF}, {"omega", 0x00FF00}, {"sigma", 0xFFFFFF}})},
        {"the same lines in other colours",
         round({{"delta", 0x00FF00}, {"omega", 0xFFFFFF}, {"sigma", 0xFF}})},
        {"one more line", {{"tau", 0xFFFFFF}}},
    };
    CChatWindow kept;
    kept.SetVisibleLines(4);
    Lines all;
    for (const auto& step : steps) {
        for (const auto& [text, colour] : step.lines) {
            kept.AddLine(text.c_str(), colour);
            all.emplace_back(text, colour);
        }
        kept.Update();
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(kept.Draw());
        const qmtest::RgbImage drawnEveryFrame = Picture();

        CChatWindow fresh;
        fresh.SetVisibleLines(4);
        for (const auto& [text, colour] : all) fresh.AddLine(text.c_str(), colour);
        fresh.Update();
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(fresh.Draw());
        EXPECT_TRUE(drawnEveryFrame == Picture()) << step.what;
    }
}

// The bag, the equipment (both views), the quick slots and the character
// info on the demo data's art, with the sample world's items.
TEST_F(PlayScreenArtTest, TheItemAndCharacterWindows) {
    WriteTable(CItemTableMgr::ITEM_TABLE_FILE, DemoTable("0007.Z5D.txt"));
    WriteTable(CHAR_INFO_COST_TABLE, DemoTable("0055.Z5D.txt"));
    CItemIconFactory factory;
    ScopedItemObjectFactory factoryScope(factory);
    CItemTableMgr items;
    g_pItemTableMgr = &items;
    CCharController* controller = m_player->GetController();
    CCharData* data = m_player->GetData();
    const uint32_t bag[][3] = {{1, 41006, 5}, {2, 41003, 1},   {3, 41004, 1},
                               {4, 41005, 1}, {5, 1002901, 1}, {6, 41006, 3}};
    for (const auto& [slot, id, count] : bag)
        ASSERT_TRUE(controller->GetOrCreateItem(id, count, int32_t(slot), true));
    for (uint32_t id : {41001u, 41002u, 41004u})
        ASSERT_TRUE(controller->Equip(std::unique_ptr<CItemObject>(items.CreateItem(id))));
    uint32_t* v = data->m_values;
    const uint32_t values[][2] = {
        {VALUE_LEVEL, 3},         {VALUE_STAT_POINTS, 6},      {VALUE_MONEY, 1234567},
        {VALUE_BASE_MAXIMA, 190}, {VALUE_BASE_MAXIMA + 1, 70}, {VALUE_BASE_MAXIMA + 2, 55}};
    for (const auto& [index, value] : values) v[index] = value;
    const uint32_t stats[7] = {26, 18, 9, 11, 30, 14, 5}, bases[7] = {24, 18, 9, 11, 30, 12, 5};
    for (int k = 0; k < 7; ++k) v[VALUE_ATTRIBUTES + k] = stats[k], v[VALUE_BASE_STATS + k] = bases[k];
    auto draw = [&](CBaseWindow& window, const char* golden) {
        SCOPED_TRACE(golden);
        Frame()->FillSurface(kBackground, nullptr);
        window.Show();
        window.SetPosition(20, 20);
        window.Update();
        ASSERT_TRUE(window.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + golden + ".png"));
    };
    {
        CItemInventoryWindow window;
        window.SetItemContainer(data);
        window.SetSortMode(SORT_WORN_FIRST);
        window.SortItems();
        draw(window, "demo_inventory");
    }
    {
        CItemEquipWindow equip;
        equip.SetItemContainer(data);
        draw(equip, "demo_equipment");
        equip.SetExpanded(true);
        draw(equip, "demo_equipment_expanded");
    }
    {
        CQuickSlotWindow slots;
        slots.SetItemContainer(data);
        const uint8_t indexes[] = {0, 1};
        const uint32_t ids[] = {41006, 1002901};
        slots.ApplyRecord(2, indexes, ids);
        draw(slots, "demo_quick_slots");
    }
    {
        CCharInfoWindow info;
        info.AddTickerLine("Haste");
        draw(info, "demo_char_info");
    }
    // The shop in buy and in sell mode, each with a choice made.
    auto drawShop = [&](CBaseWindow& window, const char* golden) {
        SCOPED_TRACE(golden);
        Frame()->FillSurface(kBackground, nullptr);
        window.Update();
        ASSERT_TRUE(window.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + golden + ".png"));
    };
    {
        CTradeWindow shop;
        v[VALUE_LOAD] = 12;
        v[VALUE_LOAD_MAX] = 50;
        shop.Show();
        shop.SetPosition(200, 100);
        shop.SetAvailableModes(true, true, true, false);
        ASSERT_EQ(shop.AddBuyEntry(0, 41006, "Red Potion", 1, 50, 0, 2), 0);
        ASSERT_EQ(shop.AddBuyEntry(1, 41002, "Leather Cap", 1, 300, 0, 5), 1);
        ASSERT_EQ(shop.AddBuyEntry(2, 41001, "Oak Sword", 0, 1500, 0, 9), 2);
        ASSERT_TRUE(shop.MoveEntry(shop.GetEntry(TRADE_OFFERS, 0), 3));
        drawShop(shop, "demo_trade_buy");
        ASSERT_TRUE(shop.SelectSellTab());
        ASSERT_EQ(shop.AddSellEntry(1, 41006, 1, "Red Potion", 1, 0, 5, 2, 25), 0);
        ASSERT_EQ(shop.AddSellEntry(3, 41004, 3, "Copper Ring", 1, 0, 1, 1, 10), 1);
        ASSERT_EQ(shop.AddSellEntry(5, 1002901, 5, "World Map", 0, 0, 1, 1, 10), 2);
        ASSERT_TRUE(shop.MoveEntry(shop.GetEntry(TRADE_OFFERS, 0), 2));
        drawShop(shop, "demo_trade_sell");
    }
    // The exchange with Mira: offers on both sides, her money in its band.
    {
        ASSERT_TRUE(MakeChar(100, "Mira", false));
        CItemExchangeWindow exchange;
        exchange.StartWith(m_player->GetCharId(), 100);  // no server: nothing goes out
        const auto post = [&exchange](std::unique_ptr<CMsgPayload> record) {
            const uint32_t id = record->m_id;
            PostMessageTo(0, &exchange, 0, id, std::move(record), nullptr);
        };
        auto begin = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_PAIR);
        begin->m_values[0] = m_player->GetCharId();
        begin->m_values[1] = 100;
        post(std::move(begin));
        const struct {
            uint8_t side, index;
            uint32_t id;
            uint16_t count;
        } offers[] = {
            {0, 0, 41004, 1}, {0, 1, 41006, 2}, {1, 0, 41006, 3}, {1, 1, 41002, 1}, {1, 2, 41005, 1}};
        for (const auto& o : offers) {
            auto item = std::make_unique<CExchangeItemMsg>();
            item->m_b1 = o.side;
            item->m_b2 = o.index;
            item->m_v1 = o.id;
            item->m_word = o.count;
            post(std::move(item));
        }
        const uint32_t money[2] = {500, 125000};
        for (uint8_t side = 0; side < 2; ++side) {
            auto amount = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_VALUE);
            amount->m_byte = side;
            amount->m_values[0] = money[side];
            post(std::move(amount));
        }
        exchange.ProcessMessages();
        ASSERT_TRUE(exchange.IsOpen());
        ASSERT_EQ(exchange.GetCount(1), 3);
        exchange.SetPosition(20, 20);
        drawShop(exchange, "demo_exchange");
    }
    // The healer: life, spirit and everything short, the cure offered.
    {
        CHealerInterface healer;
        const bool available[HEALER_OPTIONS] = {true, true, true, true, true};
        const uint32_t prices[HEALER_OPTIONS] = {20, 30, 40, 80, 1500};
        healer.SetOptions(available, prices);
        v[VALUE_SECOND_GAUGE] = v[VALUE_SECOND_GAUGE_MAX];
        healer.Show();
        healer.SetPosition(20, 20);
        drawShop(healer, "demo_healer");
    }
    g_pItemTableMgr = nullptr;
}

// The player menu's six icons (the player is in a club) and the NPC menu's
// talk, store and heal, each ring fully open around its character.
TEST_F(PlayScreenArtTest, TheFunctionMenusRingsAroundTheirCharacters) {
    plat::FakeClock clock(5000);
    plat::ScopedClock clockScope(clock);
    CChar* mira = MakeChar(100, "Mira", false);
    CChar* elder = MakeChar(101, "Elder", false);
    ASSERT_TRUE(mira && elder);
    CopyRecordText(mira->m_clubName, "Lantern");
    const auto place = [](CChar* c, int32_t x, int32_t y) {
        if (CAniObject* ani = c->GetAniObject()) ani->SetScreenPosition(x, y, 0);
    };
    place(mira, 250, 300);
    place(elder, 550, 300);
    CPCFunctionSelectWin players;
    ASSERT_TRUE(players.SetTargetChar(100));
    players.Show();
    CNPCFunctionSelectWin npcs;
    npcs.SetTarget(101, nullptr);
    npcs.SetFunctions(NpcMenuMaskFor((1u << 0) | (1u << 7), false));
    npcs.Show();
    players.Update();
    npcs.Update();
    clock.Advance(400);
    players.Update();
    npcs.Update();
    ASSERT_TRUE(players.Draw());
    ASSERT_TRUE(npcs.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_function_menus.png"));
}

// What the skill table's requirements are checked against: the player's
// learned skills and values, as the running program answers.
class PlayerSkillsWorld : public IGameWorldHooks {
public:
    explicit PlayerSkillsWorld(CCharData* data) : m_data(data) {}
    bool HasSkill(CChar*, int32_t row) override { return m_data->HasSkill(row); }
    uint32_t GetSkillValue(CChar*, int32_t row) override { return m_data->GetSkillValue(row); }
    uint32_t GetRequirementValue(CChar*, int which) override {
        return which == 0   ? m_data->m_values[VALUE_LEVEL]
               : which == 1 ? m_data->m_values[VALUE_REQUIRED_SECOND]
                            : 0;
    }

private:
    CCharData* m_data;
};

// The skill window (a learned and an unlearned skill selected), the combo
// window and the combo set-up window on the demo's skills and art.
TEST_F(PlayScreenArtTest, TheSkillAndComboWindows) {
    WriteTable(SKILL_TABLE_FILE, DemoTable("0006.Z5D.txt"));
    WriteTable(13, DemoTable("0013.Z5D.txt"));
    WriteTable(31, DemoTable("0031.Z5D.txt"));
    CSkillTableMgr skills;
    g_pSkillTableMgr = &skills;
    CCharData* data = m_player->GetData();
    PlayerSkillsWorld world(data);
    ScopedGameWorldHooks worldScope(world);
    data->m_values[VALUE_LEVEL] = 3;
    data->m_values[VALUE_REQUIRED_SECOND] = 40;
    data->m_listB = {4210, 4220};
    data->m_listBValues = {5, 3};
    data->m_listA = {4200, 4201, 4202, 4503, 4551, 4528, 4512, 4510};
    // As the local server teaches them: Slash learned to 2, Mend and the other attacks to 1.
    const uint32_t learned[][3] = {{4503, 1, 2}, {4551, 1, 1}, {4528, 1, 1},
                                   {4512, 1, 1}, {4510, 1, 1}, {4200, 1, 1}};
    uint8_t flag = 1;
    for (const auto& [row, level, value] : learned)
        ASSERT_TRUE(data->AddOrUpdateSkill(SKILL_ID_BASE + row, level, value, flag++));
    auto draw = [&](CBaseWindow& window, const char* golden) {
        SCOPED_TRACE(golden);
        Frame()->FillSurface(kBackground, nullptr);
        window.Update();
        ASSERT_TRUE(window.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + golden + ".png"));
    };
    {
        CSkillWindow window;
        window.Show();
        window.Rebuild();
        window.SetPosition(20, 20);
        // Section 4210: Mend, Guard, Slash, Blast, Sweep.
        ASSERT_EQ(window.EntryCount(0), 5);
        window.SelectSection(0, 2);
        draw(window, "demo_skills_learned");
        window.SelectSection(0, 1);
        draw(window, "demo_skills_unlearned");
    }
    const uint32_t combo[5] = {4503, 4551, 4528, 4512, 0};
    data->SetComboEntry(1, 12, combo);
    data->SetComboValue(1, 2);
    {
        CComboWindow window;
        window.Show();
        window.SetPosition(20, 20);
        draw(window, "demo_combos");
    }
    {
        CComboSetupWindow window;
        window.SetCombo(1);
        window.Show();
        window.SetPosition(20, 20);
        const uint8_t finishes[4] = {1, 1, 0, 0};
        window.SetFinishFlags(finishes);
        window.SetSelectedSlot(1);
        draw(window, "demo_combo_setup");
    }
    g_pSkillTableMgr = nullptr;
}

// What the chat log and the chat ban's message put after each number, and
// the whisper command words, stand in the demo's text table 0.
TEST_F(PlayScreenArtTest, TheChatLogsUnitsAndTheWhisperWordsAreOnTheDemoTexts) {
    for (int row = 0; row <= 5; ++row)
        EXPECT_STRNE(GetTableText(CHAT_LOG_UNIT_TABLE, row), "") << "row " << row;
    for (const char* line : {"/tell Mira hi", "/wisp Mira hi", "/pm Mira hi"}) {
        EXPECT_TRUE(IsWhisperCommand(line)) << line;
        EXPECT_EQ(ClassifyWhisperCommand(line), 0) << line;
    }
}

}  // namespace
