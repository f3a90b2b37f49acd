// The skill window: sections in id order with their skills in table order,
// the rows' second lines, the description of a learned and an unlearned
// skill, the requests its buttons, arrows and wheel send through the input
// queue, a learned skill dragged onto a quick slot, and server lists longer
// than the window holds.
#include "windows/play/skill_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/game_hooks.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/keyboard.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/window_messages.h"
#include "windows/play/quick_slot_window.h"

namespace {

using namespace itemwin;

// Skill rows: Bolt (section 7), Guard (section 3), Spark (section 7, needs
// Guard), Far (section 9, which the player lacks), Lost (section 3, a key
// the server does not offer).
enum : int32_t { kBolt, kGuard, kSpark, kFar, kLost, kSkillRows };
constexpr const char* kSkillNames[] = {"Bolt", "Guard", "Spark", "Far", "Lost"};
constexpr uint32_t kSections[] = {7, 3, 7, 9, 3};
constexpr uint32_t kKeys[] = {100, 101, 102, 103, 999};

qmtest::TableBuilder Levels(int rows, int word19, int word20, int byte3, uint32_t dword5, int byte4,
                            uint32_t itemId = 0) {
    qmtest::TableBuilder levels(uint32_t(rows), 26);
    levels.U8(3).U8(4).U32(5).U32(25);
    for (int c = 19; c <= 24; ++c) levels.U16(c);
    for (int r = 0; r < rows; ++r)
        levels.Set(19, r, word19)
            .Set(20, r, word20)
            .Set(3, r, byte3)
            .Set(5, r, dword5)
            .Set(4, r, byte4)
            .Set(25, r, itemId);
    return levels;
}

qmtest::TableBuilder SkillSkillTable(int32_t rows = kSkillRows) {
    qmtest::TableBuilder t(uint32_t(rows), 63);
    t.U32(SKILL_COL_ID)
        .Text(SKILL_COL_NAME)
        .U32(SKILL_COL_VALUE_9)
        .U8(SKILL_COL_MODE_9)
        .U32(SKILL_COL_DWORD_11);
    t.U8(SKILL_COL_BYTE_8).Set(SKILL_COL_BYTE_8, kBolt, 1);
    t.Ref(SKILL_COL_REF_12).Text(SKILL_COL_TEXT_44, 64).Nested(SKILL_COL_LEVELS);
    for (int c = 0; c < 6; c += 2) {
        t.U32(SKILL_COL_REQUIRED + c).U32(SKILL_COL_EXCLUDING + c);
        t.U8(SKILL_COL_REQUIRED + c + 1).U8(SKILL_COL_EXCLUDING + c + 1);
    }
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t k = row < kSkillRows ? row : kBolt;
        t.Set(SKILL_COL_ID, row, SKILL_ID_BASE + uint32_t(row))
            .Set(SKILL_COL_NAME, row, kSkillNames[k])
            .Set(SKILL_COL_VALUE_9, row, kSections[k])
            .Set(SKILL_COL_MODE_9, row, 1)
            .Set(SKILL_COL_DWORD_11, row, kKeys[k])
            .Set(SKILL_COL_REF_12, row, {5, 0, 0})
            .Set(SKILL_COL_TEXT_44, row, std::string(kSkillNames[k]) + " text.");
    }
    // Guard's levels name the Potion; Bolt's an item the item table lacks.
    t.Set(SKILL_COL_LEVELS, kBolt, Levels(3, 0, 0, 1, 50, 2, 4242).Layout());
    t.Set(SKILL_COL_LEVELS, kGuard, Levels(2, 10, 0, 1, 0, 0, kIds[kPotion]).Layout());
    t.Set(SKILL_COL_LEVELS, kSpark, Levels(1, 0, 4, 0, 0, 0).Layout());
    // Spark needs Guard at 1 (the bare base id is no skill) and excludes Far.
    t.Set(SKILL_COL_REQUIRED, kSpark, SKILL_ID_BASE + kGuard).Set(SKILL_COL_REQUIRED + 1, kSpark, 1);
    t.Set(SKILL_COL_REQUIRED + 2, kSpark, SKILL_ID_BASE).Set(SKILL_COL_REQUIRED + 3, kSpark, 2);
    t.Set(SKILL_COL_EXCLUDING, kSpark, SKILL_ID_BASE + kFar);
    return t;
}

std::map<int, std::vector<std::string>> SkillTexts() {
    std::map<int, std::vector<std::string>> texts = chattest::ChatTexts();
    std::vector<std::string>& t = texts[14];
    t[105] = "Skills";
    t[107] = "next %u %d %d";
    t[111] = "Attributes:";
    for (int n = 0; n < 6; ++n) t[size_t(112 + n)] = "\nW" + std::to_string(n + 1) + " %u";
    t[118] = "\nuses %s";
    t[119] = "\nnone";
    t[120] = "\nneeds level %d";
    t[121] = "Needs";
    t[122] = "Excludes";
    return texts;
}

// The player's values the skill levels ask for: level 5, 100 and 10.
class PlayerWorld : public IGameWorldHooks {
public:
    explicit PlayerWorld(CCharData*& data) : m_data(data) {}
    bool HasSkill(CChar*, int32_t row) override { return m_data && m_data->HasSkill(row); }
    uint32_t GetSkillValue(CChar*, int32_t row) override { return m_data ? m_data->GetSkillValue(row) : 0; }
    uint32_t GetRequirementValue(CChar*, int which) override {
        return which == 0 ? 5 : which == 1 ? 100 : 10;
    }

private:
    CCharData*& m_data;
};

class SkillWindowTest : public ItemsFixture {
protected:
    void SetUp() override {
        m_db.Write(SKILL_TABLE_FILE, SkillSkillTable());
        for (int file : {13, 31}) m_db.Write(file, qmtest::TableBuilder(0, 1));
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        ItemsFixture::SetUp();
        m_data = Data();
        m_window = Hud<CSkillWindow>(HUD_SKILL);
        ASSERT_TRUE(m_window);
        // Guard learned at 2, used at 1.
        Data()->AddOrUpdateSkill(SKILL_ID_BASE + kGuard, 1, 2, 4);
        Data()->m_values[VALUE_REQUIRED_SECOND] = 40;
        ServerSections({7, 3}, {5, 6});
        ServerSkillList({100, 101, 102, 103});
        m_window->Open();
        m_window->SetPosition(300, 50);
        for (int i = 0; i < SKILL_WINDOW_ROWS; ++i) m_window->GetLevelUpButton(i)->SetImage(30, 20, "");
        for (bool side : {false, true}) m_window->GetLevelArrow(side)->SetImage(20, 20, "");
        Sent();
    }
    void TearDown() override {
        ItemsFixture::TearDown();
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
    }
    std::vector<std::string> Names(int32_t section) {
        std::vector<std::string> names;
        for (int32_t e = 0; e < m_window->EntryCount(section); ++e)
            names.push_back(kSkillNames[m_window->EntryRow(section, e) % kSkillRows]);
        return names;
    }
    // The middle of the visible row's text.
    int32_t RowY(int32_t row) const { return 50 + 46 + 29 * row + 14; }
    // The pointer rests on the visible row, presses and moves on: the
    // skill the cursor carries off, or null.
    // The server's section list (record 43: sections with their values) and
    // skill list (record 42), through the character manager to the player,
    // whose controller rebuilds the window when a list changes.
    void ServerSections(const std::vector<uint32_t>& ids, const std::vector<uint16_t>& values) {
        auto record = std::make_unique<CIdValueArrayMsg>();
        record->Set(ids.size(), ids.data(), values.data());
        Deliver(std::move(record));
    }
    void ServerSkillList(const std::vector<uint32_t>& ids) {
        auto record = std::make_unique<CIdArrayMsg>();
        record->Set(ids.size(), ids.data());
        Deliver(std::move(record));
    }
    void Deliver(std::unique_ptr<CMsgPayload> record) {
        m_mgr->PostRecord(std::move(record), 0);
        m_mgr->ProcessQueue();
        m_player->GetController()->ProcessMessages();
    }
    CSkillAction* CarryRow(int32_t row) {
        m_driver.MoveTo(300 + 150, RowY(row));
        m_driver.Frame();
        m_driver.Press(0, 300 + 150, RowY(row));
        m_driver.Frame();
        m_driver.MoveTo(300 + 160, RowY(row) + 5);
        m_driver.Frame();
        return dynamic_cast<CSkillAction*>(m_driver.Cursor().GetHeldObject());
    }
    void ClickControl(CBaseWindow* control) {
        m_driver.Click(0, control->GetX() + 5, control->GetY() + 5);
        m_driver.Frame();
    }

    qmtest::ScopedTextTables m_skillTexts{SkillTexts()};
    CCharData* m_data = nullptr;
    PlayerWorld m_world{m_data};
    ScopedGameWorldHooks m_worldScope{m_world};
    std::unique_ptr<CSkillTableMgr> m_skills;
    CSkillWindow* m_window = nullptr;
};

TEST_F(SkillWindowTest, SectionsInIdOrderAndTheirSkillsInTableOrder) {
    ASSERT_EQ(m_window->SectionCount(), 2);
    EXPECT_EQ(m_window->SectionId(0), 3u);
    EXPECT_EQ(m_window->SectionId(1), 7u);
    // Lost's key is not offered; Far's section is not the player's.
    EXPECT_EQ(Names(0), (std::vector<std::string>{"Guard"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Bolt", "Spark"}));
    EXPECT_EQ(m_window->EntryLevel(0, 0), 1);
    EXPECT_EQ(m_window->EntryLearned(0, 0), 2);
    // No section table: the untitled title.
    EXPECT_EQ(m_window->Title(), "Skills");
    // The levels the character data reports reach the entry.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kBolt, 1, 1, 5);
    EXPECT_EQ(m_window->EntryLearned(1, 0), 1);
    // Second lines: the next level's needs, or "Mastered" at the last level.
    EXPECT_EQ(m_window->RowSecondLine(0, 0), "Mastered");
    EXPECT_EQ(m_window->RowSecondLine(1, 0), "next 50 1 2");
    // A new learnable list from the server builds the list anew: Spark is no longer offered.
    auto keys = std::make_unique<CIdArrayMsg>();
    const std::vector<uint32_t> offered{100, 101};
    keys->Set(offered.size(), offered.data());
    keys->m_count = 2;
    const uint32_t id = keys->m_id;
    PostMessageTo(0, m_player, 0, id, MsgDataPtr(keys.release()), nullptr);
    Controller()->m_ready = 1;
    Controller()->ProcessMessages();
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Bolt"}));
}

TEST_F(SkillWindowTest, DescriptionsOfALearnedAndAnUnlearnedSkill) {
    EXPECT_EQ(m_window->Description(),
              "\\aC\\c200200255Guard\\n\\c255000255Attributes:\nW1 10\nuses Potion\nneeds level 1"
              "\\n\\n\\c255255255Guard text.");
    // A click on the second section (it has no icon, yet is selectable), then on Spark.
    m_driver.Click(0, 300 + 20, 50 + 48 + 29 + 10);
    m_driver.Frame();
    ASSERT_EQ(m_window->CurrentSection(), 1);
    EXPECT_EQ(m_window->SelectedEntry(), 0);
    // Bolt: no attribute, and its item is not in the item table.
    EXPECT_EQ(m_window->Description(),
              "\\aC\\c200200255Bolt\\n\\c255000255Attributes:\nnone"
              "\\n\\n\\c200200255Needs\\n\\n\\c200200255Excludes\\n\\n\\c255255255Bolt text.");
    // Learned now: the description follows, without the lists of an unlearned skill.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kBolt, 1, 1, 5);
    EXPECT_EQ(m_window->Description(),
              "\\aC\\c200200255Bolt\\n\\c255000255Attributes:\nnone\nneeds level 1"
              "\\n\\n\\c255255255Bolt text.");
    m_driver.Click(0, 300 + 150, RowY(1));
    m_driver.Frame();
    EXPECT_EQ(m_window->SelectedEntry(), 1);
    EXPECT_EQ(m_window->Description(),
              "\\aC\\c200200255Spark\\n\\c255000255Attributes:\nW2 4"
              "\\n\\n\\c200200255Needs\\n\\c255255000Guard(1)"
              "\\n\\n\\c200200255Excludes\\n\\c255255000Far(0)"
              "\\n\\n\\c255255255Spark text.");
}

TEST_F(SkillWindowTest, ButtonsArrowsAndTheWheelAskTheServer) {
    // Guard: used at 1 of 2. The left arrow does nothing at 1; the right one asks for 2.
    m_window->Draw();
    ClickControl(m_window->GetLevelArrow(false));
    EXPECT_TRUE(Sent().empty());
    ClickControl(m_window->GetLevelArrow(true));
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({18, 0, 4, 2, 0})}));
    // Three notches over the level panel ask once.
    m_driver.Wheel(300 + 50, 50 + 250, 3);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({18, 0, 4, 2, 0})}));
    // Used at 2 now: Ctrl with the left arrow asks for the lowest.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kGuard, 2, 2, 4);
    m_driver.Keys().SetKeyDown(plat::VK_CONTROL, true);
    ClickControl(m_window->GetLevelArrow(false));
    m_driver.Keys().SetKeyDown(plat::VK_CONTROL, false);
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({18, 0, 4, 1, 0})}));
    // Mastered: its level-up button takes no input.
    ClickControl(m_window->GetLevelUpButton(0));
    EXPECT_TRUE(Sent().empty());
    // Bolt, not learned: its button learns it (request 23 with its id).
    m_window->SelectSection(1, -1);
    m_window->Draw();
    ClickControl(m_window->GetLevelUpButton(0));
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({23, 0, 0x2D, 0xC6, 0xC0})}));
    // Learned at 1 of 3: the same button asks for the next level.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kBolt, 1, 1, 5);
    m_window->Draw();
    ClickControl(m_window->GetLevelUpButton(0));
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({18, 0, 5, 2, 1})}));
}

// A skill carried off its row and let go with the button: on a quick slot
// the slot takes it, anywhere else (the field, another window) the icon goes
// with the skill manager's next update.
TEST_F(SkillWindowTest, ASkillLetGoOnAQuickSlotTakesItAndElsewhereGoes) {
    auto* slots = dynamic_cast<CQuickSlotWindow*>(
        m_driver.Mgr().FindWindowByName(QUICK_SLOT_WINDOW_NAME, m_player->GetCharId()));
    ASSERT_TRUE(slots);
    slots->Show();
    slots->SetPosition(100, 400);
    struct Case {
        const char* where;
        int32_t x, y;
        bool slotted;
    };
    const Case cases[] = {
        {"the field", 700, 560, false},
        {"the skill window", 300 + 20, 50 + 20, false},
        {"the first quick slot", 100 + 20, 400 + 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CSkillAction* held = CarryRow(0);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->SkillRow(), kGuard);
        EXPECT_EQ(held->SkillLevel(), 1) << "the level in use";
        m_driver.MoveTo(c.x, c.y);
        m_driver.Frame();
        m_driver.Release(0, c.x, c.y);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), nullptr);
        g_pSkillTableMgr->UpdateSkillUses();
        EXPECT_TRUE(g_pSkillTableMgr->Children().IsEmpty());
        EXPECT_EQ(slots->GetSlot(0).skill != nullptr, c.slotted);
        if (c.slotted) {
            EXPECT_EQ(slots->GetSlot(0).skill->SkillRow(), kGuard);
            EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({6, 1, 0, 0, 0x2D, 0xC6, 0xC1})}));
        } else {
            EXPECT_TRUE(Sent().empty());
        }
    }
}

// A skill carried off by its row becomes the selected one: the panel below
// describes it, not the skill selected before the press.
TEST_F(SkillWindowTest, ASkillCarriedOffIsTheOneDescribed) {
    m_driver.Click(0, 300 + 20, 50 + 48 + 29 + 10);
    m_driver.Frame();
    ASSERT_EQ(m_window->CurrentSection(), 1);
    ASSERT_EQ(m_window->SelectedEntry(), 0);
    CSkillAction* held = CarryRow(1);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->SkillRow(), kSpark);
    EXPECT_EQ(m_window->SelectedEntry(), 1);
    EXPECT_EQ(m_window->Description().rfind("\\aC\\c200200255Spark\\n", 0), 0u) << m_window->Description();
    held->EndDrag();
}

// A quick second tap on a skill's row: its release comes within the first
// one's moment and the window never sees it. The button is up: the pointer
// going on over the window carries no skill off.
TEST_F(SkillWindowTest, ASkillIsNotCarriedOffOnceTheButtonIsUp) {
    const int32_t x = 300 + 150, y = RowY(0);
    m_driver.Press(0, x, y);
    m_driver.Frame();
    m_driver.Release(0, x, y);
    m_driver.Press(0, x, y);
    m_driver.Release(0, x, y);
    m_driver.Frame();
    ASSERT_FALSE(m_driver.Input().IsButtonDown(0));
    m_driver.MoveTo(x + 10, y + 5);
    m_driver.Frame();
    EXPECT_EQ(dynamic_cast<CSkillAction*>(m_driver.Cursor().GetHeldObject()), nullptr);
}

// A prerequisite or excluding id of exactly the base id names no skill: Spark,
// whose second prerequisite is that id, can be learned with Guard alone.
TEST_F(SkillWindowTest, TheBareBaseIdIsNoPrerequisite) {
    EXPECT_TRUE(g_pSkillTableMgr->CanLearnNextLevel(m_player, kSpark, 0));
    m_window->SelectSection(1, -1);
    m_window->Draw();
    ClickControl(m_window->GetLevelUpButton(1));
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({23, 0, 0x2D, 0xC6, 0xC2})}));
}

// The main interface as the skill window sees it: the skill made current.
class StubMainInterface : public CBaseWindow, public IMainInterfaceWindow {
public:
    void StartBlink() override {}
    void StopBlink() override {}
    void ShakeItemButton() override {}
    bool GetInventoryButtonPosition(int32_t*, int32_t*) override { return false; }
    void SetSkillIcon(int32_t skillRow) override { m_rows.push_back(skillRow); }
    void SetStyle(uint8_t) override {}
    uint8_t GetStyle() override { return 4; }
    void Minimize() override {}
    void Restore() override {}
    std::vector<int32_t> m_rows;
};

// A double click on a learned skill makes it current on the main interface and
// in the character data; on an unlearned one it only selects the row.
TEST_F(SkillWindowTest, ADoubleClickOnALearnedSkillMakesItCurrent) {
    auto* main = m_driver.Add(new StubMainInterface);
    main->CreateNamed(WINDOW_DRAG_TYPE, HUD_MAIN_WINDOW_NAME);
    main->SetName(HUD_MAIN_WINDOW_NAME);
    m_driver.DoubleClick(0, 300 + 150, RowY(0));
    m_driver.Frame();
    EXPECT_EQ(main->m_rows, (std::vector<int32_t>{kGuard}));
    EXPECT_EQ(Data()->GetSelectedSkillId(), SKILL_ID_BASE + kGuard);
    m_window->SelectSection(1, -1);
    m_driver.DoubleClick(0, 300 + 150, RowY(1));
    m_driver.Frame();
    EXPECT_EQ(m_window->SelectedEntry(), 1);
    EXPECT_EQ(main->m_rows, (std::vector<int32_t>{kGuard}));
    EXPECT_EQ(Data()->GetSelectedSkillId(), SKILL_ID_BASE + kGuard);
}

// The server takes Guard away (message 33: attack flag, flag byte): its row
// shows it unlearned, with the learn button and the unlearned description.
TEST_F(SkillWindowTest, ASkillTheServerTakesAwayShowsUnlearned) {
    ASSERT_EQ(m_window->EntryLearned(0, 0), 2);
    auto remove = std::make_unique<CSkillRemoveMsg>();
    remove->Set(0, 4);
    ASSERT_TRUE(g_pCharMgr->PostRecord(std::move(remove), 0));
    g_pCharMgr->ProcessQueue();
    ASSERT_FALSE(Data()->HasSkill(kGuard));
    EXPECT_EQ(m_window->EntryLevel(0, 0), 0);
    EXPECT_EQ(m_window->EntryLearned(0, 0), 0);
    EXPECT_EQ(m_window->RowSecondLine(0, 0), "next 0 1 0");
    EXPECT_EQ(m_window->Description(),
              "\\aC\\c200200255Guard\\n\\c255000255Attributes:\nW1 10\nuses Potion"
              "\\n\\n\\c200200255Needs\\n\\n\\c200200255Excludes\\n\\n\\c255255255Guard text.");
    // Its button learns it again (request 23 with its id).
    m_window->Draw();
    ClickControl(m_window->GetLevelUpButton(0));
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({23, 0, 0x2D, 0xC6, 0xC1})}));
}

// Clicks on the section column: the current section keeps its selection and
// the list's scroll; another section selects its first entry with the list
// at its top.
TEST_F(SkillWindowTest, AClickOnTheCurrentSectionChangesNothing) {
    // Section 7 holds Bolt, Spark and seven more rows: the list scrolls.
    m_db.Write(SKILL_TABLE_FILE, SkillSkillTable(12));
    m_skills = std::make_unique<CSkillTableMgr>();
    g_pSkillTableMgr = m_skills.get();
    m_window->Rebuild();
    CScrollBar* list = m_window->GetListScrollBar();
    auto clickSection = [&](int32_t i) {
        m_driver.Click(0, 300 + 20, 50 + 48 + 29 * i + 10);
        m_driver.Frame();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t section, selected, scroll;
    } steps[] = {
        {"the second section", [&] { clickSection(1); }, 1, 0, 0},
        {"Spark, the list scrolled",
         [&] {
             m_driver.Click(0, 300 + 150, RowY(1));
             m_driver.Frame();
             list->SetScrollPos(3);
         },
         1, 1, 3},
        {"the current section again", [&] { clickSection(1); }, 1, 1, 3},
        {"the first section", [&] { clickSection(0); }, 0, 0, 0},
        {"back to the second", [&] { clickSection(1); }, 1, 0, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(m_window->CurrentSection(), step.section) << step.what;
        EXPECT_EQ(m_window->SelectedEntry(), step.selected) << step.what;
        EXPECT_EQ(int32_t(list->GetScrollPos()), step.scroll) << step.what;
    }
}

// A section without skills shows no selected skill: the level arrows of the
// skill shown before go with it (a click on them would do nothing), and come
// back with a section that has skills.
TEST_F(SkillWindowTest, AnEmptySectionHidesTheLevelArrows) {
    ServerSections({3, 7, 8}, {5, 6, 7});  // no skill of the table is of section 8
    m_driver.DrawFrames(true);             // the selected skill's panel is the drawing's
    auto clickSection = [&](int32_t i) {
        m_driver.Click(0, 300 + 20, 50 + 48 + 29 * i + 10);
        m_driver.Frame();
    };
    for (auto [section, shown] : {std::pair{1, true}, {2, false}, {0, true}}) {
        clickSection(section);
        ASSERT_EQ(m_window->CurrentSection(), section);
        EXPECT_EQ(m_window->EntryCount(section) > 0, shown);
        for (bool right : {false, true})
            EXPECT_EQ(m_window->GetLevelArrow(right)->IsDrawOn(), shown) << section << " " << right;
    }
}

// The right level arrow asks for one level more, or with Ctrl for the learned level.
TEST_F(SkillWindowTest, CtrlWithTheRightArrowAsksForTheLearnedLevel) {
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kGuard, 1, 3, 4);
    m_window->Draw();
    for (const auto& [ctrl, level] : {std::pair{false, 2}, std::pair{true, 3}}) {
        m_driver.Keys().SetKeyDown(plat::VK_CONTROL, ctrl);
        ClickControl(m_window->GetLevelArrow(true));
        EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({18, 0, 4, uint8_t(level), 0})})) << ctrl;
    }
    m_driver.Keys().SetKeyDown(plat::VK_CONTROL, false);
}

// Six sections: the column shows five, the arrows and the wheel scroll it by
// one, and the arrow at an end is hidden.
TEST_F(SkillWindowTest, SixSectionsScrollByTheArrowsAndTheWheel) {
    ServerSections({1, 2, 3, 4, 5, 7}, std::vector<uint16_t>(6, 1));
    ASSERT_EQ(m_window->SectionCount(), 6);
    for (bool up : {false, true}) m_window->GetSectionArrow(up)->SetImage(20, 10, "");
    auto wheel = [&](int notches) {
        m_driver.MoveTo(300 + 20, 50 + 100);
        m_driver.Frame();
        m_driver.Wheel(300 + 20, 50 + 100, notches);
        m_driver.Frame();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t first;
        bool upShown, downShown;
    } steps[] = {
        {"at first", [] {}, 0, false, true},
        {"the down arrow", [&] { ClickControl(m_window->GetSectionArrow(false)); }, 1, true, false},
        {"the hidden down arrow", [&] { ClickControl(m_window->GetSectionArrow(false)); }, 1, true, false},
        {"a notch up", [&] { wheel(1); }, 0, false, true},
        {"three notches down", [&] { wheel(-3); }, 1, true, false},
        {"the up arrow", [&] { ClickControl(m_window->GetSectionArrow(true)); }, 0, false, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(m_window->FirstVisibleSection(), step.first) << step.what;
        EXPECT_EQ(m_window->GetSectionArrow(true)->IsDrawOn(), step.upShown) << step.what;
        EXPECT_EQ(m_window->GetSectionArrow(false)->IsDrawOn(), step.downShown) << step.what;
    }
}

// The column scrolled down, the server's section list grows shorter: the
// column comes back to show its sections, from the first.
TEST_F(SkillWindowTest, AShorterSectionListBringsTheColumnBack) {
    ServerSections({1, 2, 3, 4, 5, 6, 7}, std::vector<uint16_t>(7, 1));
    for (bool up : {false, true}) m_window->GetSectionArrow(up)->SetImage(20, 10, "");
    for (int n = 0; n < 2; ++n) ClickControl(m_window->GetSectionArrow(false));
    ASSERT_EQ(m_window->FirstVisibleSection(), 2);
    ServerSections({3, 7}, {5, 6});
    EXPECT_EQ(m_window->FirstVisibleSection(), 0);
    EXPECT_FALSE(m_window->GetSectionArrow(true)->IsDrawOn());
    // The second section's icon stands in the column's second row.
    m_driver.Click(0, 300 + 20, 50 + 48 + 29 + 10);
    m_driver.Frame();
    EXPECT_EQ(m_window->CurrentSection(), 1);
}

// The server's lists may be longer than the window holds: twelve sections,
// two hundred skills in one; the rest is left out.
TEST_F(SkillWindowTest, ListsPastTheLimitsAreCut) {
    m_db.Write(SKILL_TABLE_FILE, SkillSkillTable(230));
    CSkillTableMgr big;
    g_pSkillTableMgr = &big;
    std::vector<uint32_t> sections;
    for (uint32_t id = 100; id < 114; ++id) sections.push_back(id);
    sections.push_back(7);
    ServerSections(sections, std::vector<uint16_t>(sections.size(), 1));
    EXPECT_EQ(m_window->SectionCount(), SKILL_WINDOW_SECTIONS);
    ServerSections({7}, {1});
    EXPECT_EQ(m_window->EntryCount(0), SKILL_WINDOW_SKILLS);
    g_pSkillTableMgr = m_skills.get();
}

}  // namespace
