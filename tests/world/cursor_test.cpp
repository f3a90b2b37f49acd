/*
 * Runs a cursor against a small map, characters, an input manager and a fake keyboard, and checks
 * the shape, labels, text, held object and window it reports. The fixture writes the tables and
 * animation files first, then loads the map, and creates the cursor last. Most shape tests point
 * at something with SetPointed, move the mouse and run updates through MouseOverCell, then read
 * the shape and sprite back. Label tests either point at a live object or write the pointed record
 * directly and read BuildLabel. The options, the map and the cursor are reached through globals,
 * so tests that switch options on put them back at the end.
 */
#include "world/cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/input_mgr.h"
#include "core/key_bindings.h"
#include "data/game_hooks.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "net/handlers/map_records.h"
#include "platform/keyboard.h"
#include "tests/support/data_fixtures.h"
#include "tests/ui/test_windows.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/items/item_icon.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "world/map/map.h"
#include "world/map/map_data.h"
#include "world/map/map_text.h"

using namespace chartest;

namespace {

// These ids name animation files in the test's store. The cursor is asked for names, and the name
// table written in SetUp maps "Cursor" to 700, "Club_Mark#2" to 701 and "PointerOnly" to 702.
constexpr uint32_t kCursorAni = 700;
constexpr uint32_t kClubSheet2 = 701;
constexpr uint32_t kPointerOnly = 702;  // a cursor of the plain pointer and the aiming shape alone

// The user may attack monsters.
struct MonstersAreEnemies : IGameWorldHooks {
    // The attacker is ignored, so the answer depends on the target's kind alone. A null target
    // gives false, which is why the kind is read second.
    bool CanAttack(CChar*, CChar* target) override {
        return target && target->GetKind() == CHAR_KIND_MONSTER;
    }
};

// Records its drag ends; may call back into the cursor from EndDrag.
struct Dragged : CDragObject {
    int ends = 0;
    // When set, EndDrag calls SetPointedObject(nullptr) while the cursor is still inside its own
    // release, which tests re-entry.
    bool callBack = false;
    bool EndDrag() override {
        ++ends;
        if (callBack && g_pCursor) g_pCursor->SetPointedObject(nullptr);
        return true;
    }
};

// Gives each test a cursor on a loaded map, with input, keyboard and attack rules under the test's
// control. SetUp must finish the files and globals before the cursor is created, and TearDown
// deletes the cursor while the map and input globals are still set.
class CursorTest : public CharFixture {
protected:
    // Level colours: a difference of -4 to 4 is green, 5 and more red.
    void WriteTables() override {
        CharFixture::WriteTables();
        qmtest::TableBuilder colours(2, 3);
        // Column 1 holds the range of level differences and column 2 the colour of the same row. A
        // difference below -4 matches neither row, which the monster label test relies on.
        colours.Pair16(1).Set(1, 0, {-4, 4}).Set(1, 1, {5, 100});
        colours.Bytes3(2).Set(2, 0, {0, 255, 0}).Set(2, 1, {255, 0, 0});
        m_db.Write(CCharResourceMgr::LEVEL_COLOR_FILE, colours);
    }
    void SetUp() override {
        CharFixture::SetUp();
        using namespace anitest;
        std::vector<AniFileMotion> shapes;
        // Motions 0 to 14 each get the same four directions. The sprite rests in direction 14 and
        // turns to direction 2 on a press, so both must exist in each motion.
        for (uint32_t m = 0; m <= 14; ++m)
            shapes.push_back(
                Motion(m, {Direction(14, {Layer({Image(0)})}), Direction(2, {Layer({Image(0)})}),
                           Direction(12, {Layer({Image(0)})}), Direction(0, {Layer({Image(0)})})}));
        m_ani.Write(kCursorAni, File(14, shapes));
        std::vector<AniFileMotion> marks;
        for (uint32_t m = 0; m < 5; ++m) {
            std::vector<AniFileDirection> directions;
            // The order of the directions matters: a mark's place within its group of five picks
            // the direction at that place in this list.
            for (uint8_t d : {uint8_t(2), uint8_t(0), uint8_t(14), uint8_t(12), uint8_t(10)})
                directions.push_back(Direction(d, {Layer({Image(0)})}));
            marks.push_back(Motion(m, directions));
        }
        m_ani.Write(kClubSheet2, File(14, marks));
        std::vector<AniFileMotion> few;
        // Motion 0 is the plain pointer and motion 8 the aiming shape. Any other shape finds no
        // frame group in this file, which is what the fallback test needs.
        for (uint32_t m : {0u, 8u})
            few.push_back(Motion(m, {Direction(14, {Layer({Image(0)})}), Direction(2, {Layer({Image(0)})})}));
        m_ani.Write(kPointerOnly, File(14, few));
        qmtest::TableBuilder names(3, 2);
        names.Text(0).U32(1);
        names.Set(0, 0, "Cursor").Set(1, 0, kCursorAni).Set(0, 1, "Club_Mark#2").Set(1, 1, kClubSheet2);
        names.Set(0, 2, "PointerOnly").Set(1, 2, kPointerOnly);
        // The name table has to be written before m_play.Init() below, so that the three names can
        // be resolved when the cursor asks for them.
        m_db.Write(PLAY_NAME_TABLE_FILE, names);
        ASSERT_TRUE(m_play.Init());
        m_input.Init(800, 600);
        g_pInputMgr = &m_input;
        LoadMap();
        g_pMap = &m_map;
        m_cursor = new CCursor;
        m_cursor->Create();
        g_pCursor = m_cursor;
    }
    void TearDown() override {
        // The pointer starts as null, so this does nothing harmful when an assertion ended SetUp
        // before the cursor was made; the test framework calls TearDown in that case too.
        delete m_cursor;
        g_pMap = nullptr;
        m_map.Release();
        g_pInputMgr = nullptr;
        CharFixture::TearDown();
    }

    // An 8 x 8 map whose cell (5, 2) is blocked.
    void LoadMap() {
        maptext::MapFiles files;
        std::string error;
        const std::string text =
            "map 3\nsize 8 8\n"
            "def 1 kind 0 animation 100 motion 0 facing 0\n"
            "legend . ground 1\nlegend # ground 1 blocked\n"
            "cells\n........\n........\n.....#..\n........\n........\n........\n........\n........\nend\n";
        // The text is built against the folder of the animation store, so the files must have been
        // written there before LoadMap runs.
        ASSERT_TRUE(maptext::BuildMapFiles(text, m_ani.Folder(), files, &error)) << error;
        m_map.Create();
        ASSERT_TRUE(m_map.LoadMapBytes(files.map, "cursor"));
        m_map.LoadWholeMap();
        m_map.PlaceCamera(4 * 96, 4 * 48);
    }
    // Moves the mouse over the first tile of a cell and runs a frame.
    void MouseOverCell(int32_t cellX, int32_t cellY) {
        // A cell is four tiles wide and high, so cell (5, 2) gives tile (21, 9). Negative cells
        // are allowed: (-3, -3) gives tile (-11, -11), which lies off the map.
        const IsoPoint p = m_map.TileToScreen(cellX * 4 + 1, cellY * 4 + 1);
        m_input.SetMousePos(p.x, p.y);
        m_cursor->Update();
        m_cursor->Update();  // the sprite follows the mouse, then the shape follows the sprite
    }

    CMap m_map;
    CInputMgr m_input;
    CCursor* m_cursor = nullptr;
    MonstersAreEnemies m_hooks;
    // The two scoped members take references to the members declared just before them. Keep this
    // order: members are built in order of declaration and destroyed in reverse, so each hook is
    // removed before the object it refers to.
    ScopedGameWorldHooks m_scopedHooks{m_hooks};
    plat::FakeKeyState m_keys;
    plat::ScopedKeyState m_scopedKeys{m_keys};
};

TEST_F(CursorTest, ShapesFollowWhatLiesUnderTheMouse) {
    // Pointing and shapes are tried before any player exists; without a user character the plain
    // pointer is expected, so the tests below make one before they look for another shape.
    MouseOverCell(1, 1);
    EXPECT_EQ(m_cursor->GetShape(), CURSOR_NORMAL) << "no user character";
    CChar* me = MakePlayer(1);
    ASSERT_TRUE(me);
    CChar* monster = Make(CHAR_KIND_MONSTER, 50);
    CChar* guard = Make(CHAR_KIND_NPC, 60);
    ASSERT_TRUE(monster && guard);
    struct Case {
        const char* what;
        int32_t cellX, cellY;
        uint32_t pointedId;
        uint8_t kind;
        bool alt;
        int32_t shape;
    };
    // The cases show which rule wins. Id 1 is the user's own character, which does not hide the
    // blocked ground beneath it. Id 77 was not created, so a stale id falls back to what the
    // ground gives. Alt changes the shape over a monster but not over empty ground.
    const Case cases[] = {
        {"open ground", 1, 1, 0, 0, false, CURSOR_NORMAL},
        {"blocked ground", 5, 2, 0, 0, false, CURSOR_BLOCKED},
        {"off the map", -3, -3, 0, 0, false, CURSOR_BLOCKED},
        {"Alt over empty ground", 1, 1, 0, 0, true, CURSOR_NORMAL},
        {"a monster", 1, 1, 50, POINTED_KIND_MONSTER, false, CURSOR_ATTACK},
        {"Alt over a monster", 1, 1, 50, POINTED_KIND_MONSTER, true, CURSOR_ALT},
        {"an NPC", 1, 1, 60, POINTED_KIND_NPC, false, CURSOR_TALK},
        {"the user's own character on blocked ground", 5, 2, 1, POINTED_KIND_PLAYER, false, CURSOR_BLOCKED},
        {"a character that is gone", 1, 1, 77, POINTED_KIND_MONSTER, false, CURSOR_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is set in each round, also to released, so that an Alt case does not leak into
        // the next one.
        m_keys.SetKeyDown(ALT_KEY, c.alt);
        m_cursor->SetPointed(c.pointedId, c.kind);
        MouseOverCell(c.cellX, c.cellY);
        EXPECT_EQ(m_cursor->GetShape(), c.shape);
        ASSERT_TRUE(m_cursor->GetSprite());
        // For these shapes the shape number is also the motion number of the sprite. The plain
        // pointer is left out here; the next test checks that it plays motion 0.
        if (c.shape != CURSOR_NORMAL) {
            EXPECT_EQ(m_cursor->GetSprite()->m_currentMotion, uint32_t(c.shape));
        }
    }
    m_keys.SetKeyDown(ALT_KEY, false);
    // A user who may not act now (status 7) sees so, unless a skill is in use.
    m_cursor->SetPointed(0, 0);
    // Status numbers start at 1 and are kept as bits, so status 7 is bit 6 of the first word: 1 <<
    // (7 - 1) = 64.
    me->GetData()->m_status[0] = 1u << 6;
    MouseOverCell(1, 1);
    EXPECT_EQ(m_cursor->GetShape(), CURSOR_CANNOT_ACT);
    me->GetData()->m_motion = MOTION_SKILL;
    MouseOverCell(1, 1);
    EXPECT_EQ(m_cursor->GetShape(), CURSOR_NORMAL);
    // Both values go back to rest, so that the checks below depend on the pointed monster, the
    // window's request and the mode alone.
    me->GetData()->m_status[0] = 0;
    me->GetData()->m_motion = MOTION_STAND;
    // A window asks for its own shape; the mode of animation 1 or 2 overrides it.
    m_cursor->SetPointed(50, POINTED_KIND_MONSTER);
    // The monster is still pointed and would give the attack shape, so seeing the plain pointer
    // proves that the window's request was taken.
    m_cursor->SetShapeIndex(CURSOR_NORMAL);
    MouseOverCell(1, 1);
    EXPECT_EQ(m_cursor->GetShape(), CURSOR_NORMAL);
    // Clears the window's request before the mode is tried. The monster stays pointed, so the
    // result also shows that the mode wins over the attack shape.
    m_cursor->ResetWindowState(0, 0);
    m_cursor->LoadCursorAnimation(CURSOR_ANIMATION_NAME, 1);
    MouseOverCell(1, 1);
    EXPECT_EQ(m_cursor->GetShape(), CURSOR_MODE);
}

// A cursor animation without a shape's frame group keeps showing the plain
// pointer for that shape (the player never loses the cursor), while the
// shapes it has are shown; the shape is still recorded, so the next change
// of what lies under the mouse is seen.
TEST_F(CursorTest, AShapeTheAnimationLacksShowsThePlainPointer) {
    m_cursor->LoadCursorAnimation("PointerOnly", 0);
    ASSERT_TRUE(m_cursor->GetSprite());
    MakePlayer(1);
    ASSERT_TRUE(Make(CHAR_KIND_MONSTER, 50));
    struct Case {
        const char* what;
        int32_t cellX, cellY;
        uint32_t pointedId;
        uint32_t mode;
        int32_t shape;
        int32_t motion;
    };
    // Here the recorded shape and the drawn motion are separate columns. A monster records
    // CURSOR_ATTACK but draws motion 0, because the file has motions 0 and 8 alone; aiming finds
    // its own motion 8. The last case returns from aiming to open ground and must drop back to
    // motion 0.
    const Case cases[] = {
        {"a monster", 1, 1, 50, 0, CURSOR_ATTACK, 0},
        {"blocked ground", 5, 2, 0, 0, CURSOR_BLOCKED, 0},
        {"aiming", 1, 1, 0, 1, CURSOR_MODE, 8},
        {"open ground", 1, 1, 0, 0, CURSOR_NORMAL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_cursor->SetMode(c.mode);
        // The kind is the same in each case; with id 0 nothing is pointed, whatever kind is
        // passed.
        m_cursor->SetPointed(c.pointedId, POINTED_KIND_MONSTER);
        MouseOverCell(c.cellX, c.cellY);
        EXPECT_EQ(m_cursor->GetShape(), c.shape);
        EXPECT_TRUE(m_cursor->GetSprite()->HasMotion()) << "the cursor is drawn";
        EXPECT_EQ(m_cursor->GetSprite()->GetCurrentMotionId(), c.motion);
        EXPECT_EQ(m_cursor->GetSprite()->m_direction, 14);
    }
}

// A placed object of the map (kind 10) is pointed with its name and
// picture: the walk-onto kind is talked to, the rod's kind takes a rod
// skill; another kind is not pointed.
TEST_F(CursorTest, PlacedObjectsArePointedByTheirKind) {
    CChar* me = MakePlayer(1);
    ASSERT_TRUE(me);
    CCharData* data = me->GetData();
    // Skill rows count from SKILL_ID_BASE, so the base is taken off the skill id. The row goes
    // into slot 0 of the character's skills.
    data->m_skillRows[0] = ROD_PLACED_SKILL_FIRST - SKILL_ID_BASE;
    data->m_skillCount = 1;
    struct Case {
        const char* what;
        uint8_t placedKind;
        int32_t selectedSkill;
        uint8_t present;
        int32_t shape;
    };
    // The selected skill is an index into the character's skill slots: 0 is the rod skill put
    // there above, -1 means none. Without it the rod's object is still pointed and labelled, but
    // the shape stays plain.
    const Case cases[] = {
        {"the walk-onto kind", PLACED_OBJECT_WALK_ONTO, -1, 1, CURSOR_TALK},
        {"the rod's kind with a rod skill", PLACED_OBJECT_ROD, 0, 1, CURSOR_PICK_UP},
        {"the rod's kind without", PLACED_OBJECT_ROD, -1, 1, CURSOR_NORMAL},
        {"another kind", 3, -1, 0, CURSOR_NORMAL},
    };
    // The key grows with each case, giving the ids 940 to 943, so a new object is not confused
    // with those left on the map by earlier cases.
    uint16_t key = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFieldObjectMsg object;
        object.Set(900 + key, 0, 0, 6, 6, 6, 6, key, 0, uint16_t(kCharAni), 0, 0, 0, 0, c.placedKind,
                   "Old well");
        m_map.HandleMessage(object);
        // The selection is set before the update that works out the shape, since the same kind of
        // object gives a different shape with and without the rod skill.
        data->m_selectedSkill = c.selectedSkill;
        m_cursor->SetPointed(900 + key, POINTED_KIND_EVENT_OBJECT);
        EXPECT_EQ(m_cursor->Pointed().m_present, c.present);
        MouseOverCell(1, 1);
        EXPECT_EQ(m_cursor->GetShape(), c.shape);
        if (c.present) {
            EXPECT_EQ(m_cursor->BuildLabel().m_text, "Old well");
            CAniObject* picture = m_map.GetMapData()->FindObjectById(900 + key)->m_pAniObject.get();
            // The pointed position is compared with the picture's own, because the label has to
            // stand where the object is drawn and not where the mouse is.
            EXPECT_EQ((std::pair{m_cursor->Pointed().m_x, m_cursor->Pointed().m_y}),
                      (std::pair{picture->GetX(), picture->GetY()}));
        }
        ++key;
    }
}

TEST_F(CursorTest, TheSpriteIsDrawnAtTheMouseAndPressesPlayOnce) {
    m_input.SetMousePos(123, 45);
    m_cursor->Update();
    ASSERT_TRUE(m_cursor->GetSprite());
    EXPECT_EQ(m_cursor->GetSprite()->m_screenX, 123);
    EXPECT_EQ(m_cursor->GetSprite()->m_screenY, 45);
    EXPECT_EQ(m_cursor->GetSprite()->m_direction, 14);
    EXPECT_TRUE(m_cursor->GetSprite()->m_loop);
    // A press turns the sprite to direction 2 and switches looping off, so the press animation
    // runs through once instead of repeating like the resting pointer.
    m_input.MouseDown(0, 123, 45);
    m_cursor->Update();
    EXPECT_EQ(m_cursor->GetSprite()->m_direction, 2);
    EXPECT_FALSE(m_cursor->GetSprite()->m_loop);
    // A name the animation table does not know leaves no sprite; the cursor goes on.
    m_cursor->LoadCursorAnimation("NoSuchCursor", 0);
    EXPECT_FALSE(m_cursor->GetSprite());
    // Nothing is asserted about these two calls; they pass by returning, since both have to cope
    // with a cursor that has no sprite.
    m_cursor->Update();
    m_cursor->Draw();
}

TEST_F(CursorTest, ClubMarksBySheetGroupAndDirection) {
    struct Case {
        uint32_t id;
        uint32_t sheet;
        uint32_t group;
        uint8_t direction;
    };
    // Ids count from 1, with 25 marks to a sheet, in five groups of five. Id 32 is index 31: sheet
    // 31 / 25 + 1 = 2, with 6 left over, so group 1 and place 1, which is direction 0. Id 50 is
    // index 49: sheet 2, with 24 left over, so group 4 and place 4, which is direction 10.
    for (const Case& c : {Case{26, 2, 0, 2}, Case{27, 2, 0, 0}, Case{32, 2, 1, 0}, Case{50, 2, 4, 10}}) {
        SCOPED_TRACE(c.id);
        m_cursor->SetClubMark(c.id);
        EXPECT_EQ(m_cursor->GetClubMarkSheet(), c.sheet);
        CAniObject* mark = m_cursor->GetClubMarkSprite();
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->m_currentMotion, c.group);
        EXPECT_EQ(mark->m_direction, c.direction);
    }
    // Id 50 is on show after the loop. Comparing the pointers shows that neither call built a new
    // sprite.
    CAniObject* before = m_cursor->GetClubMarkSprite();
    m_cursor->SetClubMark(0);
    m_cursor->SetClubMark(50);
    EXPECT_EQ(m_cursor->GetClubMarkSprite(), before) << "id 0 and the shown mark change nothing";
    // A sheet the animation table does not name leaves an empty mark.
    m_cursor->SetClubMark(1);
    EXPECT_EQ(m_cursor->GetClubMarkSheet(), 1u);
    ASSERT_TRUE(m_cursor->GetClubMarkSprite());
    EXPECT_FALSE(m_cursor->GetClubMarkSprite()->HasMotion());
}

TEST_F(CursorTest, LabelsByKind) {
    // Row 0 formats a stack, row 1 a shop title and row 2 a pet with its owner. The expected texts
    // below are built from these three formats.
    qmtest::ScopedTextTables texts({{CURSOR_TEXT_TABLE, {"%s (%u)", "Shop: %s", "%s's %s"}}});
    // Fills a pointed record by hand, so the label rules can be tried without an object on the map
    // and without going through SetPointed.
    auto field = [](const char* name, uint32_t count, uint8_t flag) {
        CursorPointed p;
        p.m_present = 1;
        p.m_kind = POINTED_KIND_FIELD_OBJECT;
        CopyRecordText(p.m_name, name);
        p.m_fieldCount = count;
        p.m_fieldFlag = flag;
        return p;
    };
    auto person = [](uint8_t kind, const char* text1, const char* text2, const char* club,
                     const char* clubText) {
        CursorPointed p;
        p.m_present = 1;
        p.m_kind = kind;
        // The name and the first text get the same string, so the expected labels hold whichever
        // of the two is read. For a pet the second text is the owner, which the format puts first:
        // "Aya's Rex".
        CopyRecordText(p.m_name, text1);
        CopyRecordText(p.m_text1, text1);
        CopyRecordText(p.m_text2, text2);
        CopyRecordText(p.m_clubName, club);
        CopyRecordText(p.m_clubText, clubText);
        return p;
    };
    // This record has a name as well as a shop title. With shop names off the label must be empty
    // and not fall back to "Shopkeeper".
    CursorPointed merchant = person(POINTED_KIND_NPC, "Shopkeeper", "", "", "");
    merchant.m_merchant = 1;
    CopyRecordText(merchant.m_shopTitle, "Cheap Pots");
    struct Case {
        const char* what;
        CursorPointed pointed;
        uint8_t shopNames;
        std::string text, title;
    };
    // The object named "SEED" shows its count in front even at 1, while other objects show a count
    // from 2 up and use the format of row 0. The flag suppresses the count: three flagged stones
    // read just "Stone".
    const Case cases[] = {
        {"a seed counts even one", field("SEED", 1, 0), 0, "1 SEED", ""},
        {"a seed stack", field("SEED", 12, 0), 0, "12 SEED", ""},
        {"one stone: the name alone", field("Stone", 1, 0), 0, "Stone", ""},
        {"a stack: table 8 row 0", field("Stone", 3, 0), 0, "Stone (3)", ""},
        {"a flagged object: the name", field("Stone", 3, 1), 0, "Stone", ""},
        {"a player without club", person(POINTED_KIND_PLAYER, "Aya", "", "", ""), 0, "Aya", ""},
        {"a player's club", person(POINTED_KIND_PLAYER, "Aya", "", "Owls", ""), 0, "Aya", "Owls"},
        {"a club's second text", person(POINTED_KIND_PLAYER, "Aya", "", "Owls", "Night"), 0, "Aya",
         "Owls(Night)"},
        {"a pet: table 8 row 2", person(POINTED_KIND_PET, "Rex", "Aya", "", ""), 0, "Aya's Rex", ""},
        {"a monster", person(POINTED_KIND_MONSTER, "Slime", "", "", ""), 0, "Slime", ""},
        {"a merchant without shop names", merchant, 0, "", ""},
        {"a merchant with shop names", merchant, 1, "Shop: Cheap Pots", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_options.SetByte(OPT_SHOP_NAMES, c.shopNames);
        m_cursor->MutablePointed() = c.pointed;
        const CursorLabel label = m_cursor->BuildLabel();
        EXPECT_EQ(label.m_text, c.text);
        EXPECT_EQ(label.m_title, c.title);
    }
    g_options.SetByte(OPT_SHOP_NAMES, 0);
    // A hostile format reads no argument that is not there.
    qmtest::ScopedTextTables hostile({{CURSOR_TEXT_TABLE, {"%n%s%s%s%d", "", ""}}});
    m_cursor->MutablePointed() = field("Stone", 3, 0);
    EXPECT_EQ(m_cursor->BuildLabel().m_text, "%nStone3%s%d");
}

TEST_F(CursorTest, AMonstersLabelTakesItsLevelColourAndItsGauge) {
    CChar* me = MakePlayer(1);
    CChar* monster = Make(CHAR_KIND_MONSTER, 50);
    ASSERT_TRUE(me && monster);
    me->GetData()->m_values[VALUE_LEVEL] = 10;
    monster->GetData()->m_values[VALUE_ENERGY] = 30;
    monster->GetData()->m_values[VALUE_ENERGY_MAX] = 60;
    m_map.m_serverAttrFlag = 1;
    m_map.m_attrByte = 1;  // battle allowed
    struct Case {
        uint32_t level;
        uint32_t colour;
    };
    // The difference is the monster's level minus the user's 10. Level 12 gives 2, inside -4 to 4,
    // so green; 15 gives 5, so red; 2 gives -8, which no row covers, so the label stays white.
    for (const Case& c : {Case{12, 0x00FF00}, Case{15, 0xFF0000}, Case{2, 0xFFFFFF}}) {
        SCOPED_TRACE(c.level);
        monster->GetData()->m_values[VALUE_LEVEL] = c.level;
        m_cursor->SetPointed(50, POINTED_KIND_MONSTER);
        EXPECT_EQ(m_cursor->BuildLabel().m_colour, c.colour);
    }
    // Its energy bar is drawn with the label, which sits lower, while the
    // monster bars are on.
    m_cursor->DrawPointedLabel();
    // -1 means that no gauge has been drawn yet, so drawing the label with the bars off must leave
    // it untouched.
    EXPECT_EQ(monster->GaugeLength(0), -1.0f);
    g_options.SetByte(OPT_MONSTER_BARS, 1);
    EXPECT_EQ(m_cursor->BuildLabel().m_below, 30);
    m_cursor->DrawPointedLabel();
    // Energy 30 of 60 is half, and half a gauge is 25 long. The length is set by drawing, so the
    // label has to be drawn again after the option changes.
    EXPECT_FLOAT_EQ(monster->GaugeLength(0), 25.0f);
    g_options.SetByte(OPT_MONSTER_BARS, 0);
    m_map.m_serverAttrFlag = 0;
}

TEST_F(CursorTest, TheLabelSwitchesAreNotTheHotKeysNames) {
    // The options window keeps a name in every entry of the hot-key table.
    COptions saved = g_options;
    // Fills each key name with 'K' up to its last byte, leaving that one for the terminator. If a
    // label switch were read from inside this table it would find a non-zero byte and count as on,
    // and the checks below would fail.
    for (int32_t k = 0; k < KEY_BINDING_COUNT; ++k)
        std::memset(g_options.m_block + OPT_KEY_BINDINGS + size_t(k) * KEY_BINDING_SIZE, 'K',
                    KEY_BINDING_NAME_SIZE - 1);
    MakePlayer(1);
    CChar* shop = Make(CHAR_KIND_NPC, 60, kNpcRes + 1);
    CChar* monster = Make(CHAR_KIND_MONSTER, 50);
    CChar* pet = m_mgr->CreateChar(CHAR_MONSTER_BASE + 653, 70, CHAR_KIND_PET, -1, int32_t(kCharAni));
    ASSERT_TRUE(shop && monster && pet);
    shop->SetSignText("Cheap Pots");
    m_map.m_serverAttrFlag = 1;
    m_map.m_attrByte = 1;
    m_cursor->SetPointed(60, POINTED_KIND_NPC);
    // Must hold first: an empty label proves that shop names are off only if the character really
    // is pointed as a merchant.
    ASSERT_EQ(m_cursor->Pointed().m_merchant, 1);
    EXPECT_EQ(m_cursor->BuildLabel().m_text, "") << "shop names are off";
    m_cursor->SetPointed(50, POINTED_KIND_MONSTER);
    EXPECT_EQ(m_cursor->BuildLabel().m_below, 20) << "monster bars are off";
    m_cursor->SetPointed(70, POINTED_KIND_PET);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0) << "pet names are off";
    m_map.m_serverAttrFlag = 0;
    g_options = saved;
}

TEST_F(CursorTest, PointedCharactersAreCopiedBounded) {
    MakePlayer(1);
    CChar* monster = Make(CHAR_KIND_MONSTER, 50);
    ASSERT_TRUE(monster);
    // The longest name that fits with its terminator. It has to arrive in the pointed record
    // complete, neither cut nor run over.
    std::string club(CHAR_TEXT_SIZE - 1, 'c');
    CChar::CopyText(monster->m_clubName, club.c_str());
    monster->m_clubValue = 26;
    m_cursor->SetPointed(50, POINTED_KIND_MONSTER);
    const CursorPointed& p = m_cursor->Pointed();
    EXPECT_EQ(p.m_present, 1);
    EXPECT_EQ(p.m_id, 50u);
    EXPECT_EQ(p.m_attackable, 1);
    EXPECT_EQ(p.m_own, 0);
    EXPECT_EQ(std::string(p.m_clubName), club);
    EXPECT_EQ(p.m_clubMark, 26u);
    // Id 0, an absent character, and a hidden cursor (no update phase) point at nothing.
    m_cursor->SetPointed(0, POINTED_KIND_MONSTER);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    m_cursor->SetPointed(999, POINTED_KIND_MONSTER);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    // Monster 50 is still there and could be pointed a moment ago, so the hidden state alone
    // accounts for the empty result.
    m_cursor->Hide();
    m_cursor->SetPointed(50, POINTED_KIND_MONSTER);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    m_cursor->Show();
    // Pets only while their names are on.
    CChar* pet = m_mgr->CreateChar(CHAR_MONSTER_BASE + 653, 70, CHAR_KIND_PET, -1, int32_t(kCharAni));
    ASSERT_TRUE(pet);
    m_cursor->SetPointed(70, POINTED_KIND_PET);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    g_options.SetByte(OPT_PET_NAMES, 1);
    // Switching the option on does not change what is already pointed; the pet is pointed again so
    // that the option is looked at. It is not attackable, because the test's rules allow monsters
    // alone.
    m_cursor->SetPointed(70, POINTED_KIND_PET);
    EXPECT_EQ(m_cursor->Pointed().m_present, 1);
    EXPECT_EQ(m_cursor->Pointed().m_attackable, 0);
    g_options.SetByte(OPT_PET_NAMES, 0);
}

TEST_F(CursorTest, ItemsOnTheGroundAreFoundByTheServersObjectId) {
    CItemIconFactory icons;
    ScopedItemObjectFactory useIcons{icons};
    // 4242 is the object id given by the server and 5001 the item id. They differ so that the
    // lookups below can tell which one is used.
    DropOnGround(4242, 5001, "SEED", 9, 5);
    m_cursor->SetPointed(4242, POINTED_KIND_FIELD_OBJECT);
    ASSERT_EQ(m_cursor->Pointed().m_present, 1);
    EXPECT_EQ(m_cursor->BuildLabel().m_text, "1 SEED");
    // The label stands by the item's picture on the field.
    const IsoPoint at = m_map.TileToScreen(9, 5);
    EXPECT_EQ((std::pair{m_cursor->Pointed().m_x, m_cursor->Pointed().m_y}), (std::pair{at.x, at.y}));
    // Not by its item id, nor by an id that lies nowhere.
    m_cursor->SetPointed(5001, POINTED_KIND_FIELD_OBJECT);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    m_cursor->SetPointed(4243, POINTED_KIND_FIELD_OBJECT);
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    // Finding and labelling the item worked without a user character, but the shape needs one, so
    // the player is made just before the shape is checked.
    MakePlayer(1);
    m_cursor->SetPointed(4242, POINTED_KIND_FIELD_OBJECT);
    MouseOverCell(1, 1);
    EXPECT_EQ(m_cursor->GetShape(), CURSOR_PICK_UP);
}

TEST_F(CursorTest, MessagesPointAndChangeTheAnimation) {
    MakePlayer(1);
    Make(CHAR_KIND_MONSTER, 50);
    CMsgPort* port = m_cursor->GetPort();
    ASSERT_TRUE(port);
    port->PostToPort(0, port, 0, MSG_CURSOR_POINT,
                     std::make_unique<CCursorPointMsg>(50, POINTED_KIND_MONSTER), nullptr);
    // Id 99 is not one the cursor acts on. It must still leave the queue, and must not disturb the
    // monster pointed by the message before it.
    port->PostToPort(0, port, 0, 99, std::make_unique<CMsgWord>(5), nullptr);
    m_cursor->ProcessMessages();
    EXPECT_EQ(m_cursor->Pointed().m_id, 50u);
    EXPECT_EQ(port->Count(), 0) << "every message is taken";
    port->PostToPort(0, port, 0, MSG_CURSOR_ANIMATION, std::make_unique<CCursorAniMsg>("NoSuchCursor"),
                     nullptr);
    m_cursor->ProcessMessages();
    EXPECT_FALSE(m_cursor->GetSprite());
    port->PostToPort(0, port, 0, MSG_CURSOR_ANIMATION, std::make_unique<CCursorAniMsg>("Cursor"), nullptr);
    // Both messages wait for one ProcessMessages call, which has to handle them all: the sprite
    // returns and the monster is no longer pointed.
    port->PostToPort(0, port, 0, MSG_CURSOR_POINT, std::make_unique<CCursorPointMsg>(0, 0), nullptr);
    m_cursor->ProcessMessages();
    EXPECT_TRUE(m_cursor->GetSprite());
    EXPECT_EQ(m_cursor->Pointed().m_present, 0);
    // A record of another type under a cursor id goes unread, and is reported.
    ScopedUnreadRecordsExpected expected;
    // The id is right but the record is the plain base type. The cursor has to check the type
    // before reading the fields, and reports the record by its name and message id.
    port->PostToPort(0, port, 0, MSG_CURSOR_POINT, std::make_unique<CMsgPayload>(MSG_CURSOR_POINT), nullptr);
    m_cursor->ProcessMessages();
    EXPECT_EQ(expected.Reports(), std::vector<std::string>{"cursor " + std::to_string(MSG_CURSOR_POINT)});
}

TEST_F(CursorTest, TheTextKeeps255Bytes) {
    const std::string longText(400, 'a');
    m_cursor->SetText(longText.c_str(), 0x0000FF);
    EXPECT_EQ(std::string(m_cursor->GetText()), std::string(CURSOR_TEXT_MAX, 'a'));
    // A null text is accepted and clears what was set before.
    m_cursor->SetText(nullptr, 0);
    EXPECT_STREQ(m_cursor->GetText(), "");
    // Without a pointed object the label shows the text above the sprite.
    m_cursor->SetText("Drop here", 0x00FF00);
    m_input.SetMousePos(200, 300);
    // Update places the sprite at the mouse before Draw sets the label, since the label is
    // positioned from the sprite.
    m_cursor->Update();
    m_cursor->Draw();
    ASSERT_TRUE(m_cursor->GetLabel());
    EXPECT_STREQ(m_cursor->GetLabel()->GetFirstLine(), "Drop here");
    EXPECT_EQ(m_cursor->GetLabel()->GetTextColor(), 0x00FF00u);
}

// The game screen draws the pointed object's label with the field, under
// the windows; the cursor's own Draw, over everything, then shows only the
// text a window gave it, and only in a frame with no pointed label. A hidden
// cursor labels nothing.
TEST_F(CursorTest, ThePointedLabelIsDrawnApartFromThePointersText) {
    CChar* me = MakePlayer(1);
    CChar* monster = Make(CHAR_KIND_MONSTER, 50);
    ASSERT_TRUE(me && monster);
    CChar::CopyText(monster->m_info, "Slime");
    m_cursor->SetText("Drop here", 0x00FF00);
    m_cursor->SetPointed(50, POINTED_KIND_MONSTER);
    ASSERT_TRUE(m_cursor->GetLabel());
    // The monster is pointed, but DrawPointedLabel has not run in this frame, so Draw still shows
    // the window's text.
    m_cursor->Draw();
    EXPECT_STREQ(m_cursor->GetLabel()->GetFirstLine(), "Drop here") << "Draw alone shows no pointed name";
    EXPECT_TRUE(m_cursor->DrawPointedLabel());
    // The label object is shared by both uses. Its line still reads "Slime" because Draw leaves it
    // alone once the pointed label has been drawn.
    m_cursor->Draw();
    EXPECT_STREQ(m_cursor->GetLabel()->GetFirstLine(), "Slime") << "the text line is left out";
    // Hidden (while a picture is framed), the cursor labels nothing.
    m_cursor->Hide();
    EXPECT_FALSE(m_cursor->DrawPointedLabel());
    m_cursor->Show();
    m_cursor->SetPointed(0, 0);
    // With nothing pointed the call returns false, and the Draw that follows is free to show the
    // window's text again.
    EXPECT_FALSE(m_cursor->DrawPointedLabel());
    m_cursor->Draw();
    EXPECT_STREQ(m_cursor->GetLabel()->GetFirstLine(), "Drop here");
}

TEST_F(CursorTest, TheWindowUnderTheCursorIsForgottenWhenItGoes) {
    CWindowMgr windows;
    windows.Create();
    g_pWindowMgr = &windows;
    // The window covers 100 to 150 both ways, so (120, 120) is inside it and (10, 10) outside. It
    // is handed to the window manager with AddChild and is not deleted by the test.
    auto* window = new uitest::TestWindow("UNDER", 100, 100, 50, 50);
    window->m_pickable = 1;
    ASSERT_TRUE(windows.AddChild(window));
    m_cursor->UpdateWindowUnderCursor(120, 120);
    EXPECT_EQ(m_cursor->GetWindowUnderCursor(), window);
    m_cursor->UpdateWindowUnderCursor(10, 10);
    EXPECT_EQ(m_cursor->GetWindowUnderCursor(), nullptr);
    m_cursor->UpdateWindowUnderCursor(120, 120);
    // The window is closed while the cursor still remembers it. After the messages have been
    // processed the pointer may no longer be read, so the test asks the cursor alone.
    windows.CloseWindow(window);
    windows.ProcessMessages();
    EXPECT_EQ(m_cursor->GetWindowUnderCursor(), nullptr) << "a closed window is not read";
    // Without a sprite there is no window under the cursor.
    auto* again = new uitest::TestWindow("UNDER", 100, 100, 50, 50);
    again->m_pickable = 1;
    ASSERT_TRUE(windows.AddChild(again));
    // The new window lies under the same point and can be picked, so the missing sprite is the one
    // reason for the null result.
    m_cursor->LoadCursorAnimation("NoSuchCursor", 0);
    m_cursor->UpdateWindowUnderCursor(120, 120);
    EXPECT_EQ(m_cursor->GetWindowUnderCursor(), nullptr);
    // The manager is a local of this test, while the cursor lives until TearDown. The global is
    // cleared so that it does not point at a destroyed manager.
    g_pWindowMgr = nullptr;
    windows.Release();
}

TEST_F(CursorTest, HeldObjectsEndTheirDragOnceAndGoneOnesAreForgotten) {
    m_cursor->SetPointedObject(nullptr);  // nothing held: nothing happens
    Dragged first, second;
    m_cursor->SetPointedObject(&first);
    // While `first` is held, a second object is refused rather than swapped in. Neither drag ends
    // here, which the counts below confirm.
    m_cursor->SetPointedObject(&second);
    EXPECT_EQ(m_cursor->GetHeldObject(), &first) << "one held at a time";
    first.callBack = true;  // an EndDrag that drops itself again
    // EndDrag raises the count to 1 and then calls SetPointedObject(nullptr) again. The count
    // stays at 1 only if that nested call no longer finds `first` held.
    m_cursor->SetPointedObject(nullptr);
    EXPECT_EQ(first.ends, 1);
    EXPECT_EQ(m_cursor->GetHeldObject(), nullptr);
    EXPECT_EQ(second.ends, 0);
    // An object deleted while held is forgotten without being read.
    auto* gone = new Dragged;
    m_cursor->SetPointedObject(gone);
    delete gone;
    EXPECT_EQ(m_cursor->GetHeldObject(), nullptr);
    m_cursor->Update();
    m_cursor->Draw();
    m_cursor->SetPointedObject(nullptr);
    m_cursor->SetPointedObject(&second);
    EXPECT_EQ(m_cursor->GetHeldObject(), &second);
    // A drawable object going away drops itself through the hook.
    CDrawObject drawn;
    // Lets go of `second` first, since a new object is refused while another is held. This is the
    // one release that ends its drag, hence the count of 1 at the end.
    m_cursor->SetPointedObject(nullptr);
    m_cursor->SetPointedObject(&drawn);
    m_cursor->DropIfHeld(&drawn);
    EXPECT_EQ(m_cursor->GetHeldObject(), nullptr);
    EXPECT_EQ(second.ends, 1);
}

}  // namespace
