/*
 * Tests CCharResourceMgr against small tables that the fixture writes into a scoped database
 * before it creates the manager. The cell values are chosen so that a result shows which row and
 * column it came from. The tests then look up ids, names, colours, animation sets and groups, with
 * many inputs just past a table or range. Shadow sprites come from a recording factory that has to
 * be in place before the manager is made, and the last test reaches the manager through draw
 * objects and scoped hooks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/char_resource_mgr.h"
#include "platform/message_box.h"
#include "tests/support/table_builder.h"

namespace {

// The cells stay unset because the row count is what identifies a set: a lookup that reports 28
// rows can only have found the cell filled with Levels(28).
qmtest::TableBuilder Levels(int rows) {
    qmtest::TableBuilder t(uint32_t(rows), 1);
    return t;
}

// Turns each call into a line of text in a log it does not own, so a test can compare the calls
// and their order in one step.
struct RecordingShadow : IShadowSprite {
    explicit RecordingShadow(std::vector<std::string>* log) : m_log(log) {}
    void SetScreenPosition(int32_t x, int32_t y, int32_t z) override {
        m_log->push_back("at " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
    }
    void SetDirection(int32_t d) override { m_log->push_back("direction " + std::to_string(d)); }
    void SetMotion(int32_t m) override { m_log->push_back("motion " + std::to_string(m)); }
    void Draw() override { m_log->push_back("draw"); }
    std::vector<std::string>* m_log;
};

class CharResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The knight has portrait 2125; the mage's portrait cell is empty.
        qmtest::TableBuilder players(2, 7);
        // Set takes the column first, then the row. The first number of the triple in column 5 is
        // the resource number the lookups return, 100 for the knight.
        players.Text(2)
            .Set(2, 0, "Knight")
            .Set(2, 1, "Mage")
            .Ref(5)
            .Set(5, 0, {100, 1, 2})
            .Set(5, 1, {101, 0, 0})
            .U16(6)
            .Set(6, 0, 2125);
        m_db.Write(CCharResourceMgr::PLAYER_FILE, players);

        qmtest::TableBuilder monsters(2, 86);
        monsters.Text(2)
            .Set(2, 0, "Slime")
            .Set(2, 1, "Bat")
            .Ref(3)
            .Set(3, 0, {300, 0, 0})
            .Set(3, 1, {301, 0, 0});
        // Only row 1, the bat, gets these values. The slime's cells stay unset and must read as 0,
        // which separates an empty cell from a missing row.
        monsters.Set(14, 1, 14).Set(15, 1, 3).Ref(85).Set(85, 1, {850, 0, 0});
        monsters.U16(16).Set(16, 1, 1500).U16(17).Set(17, 1, 300).U16(18).Set(18, 1, 60).Set(19, 1, 9);
        m_db.Write(CCharResourceMgr::MONSTER_FILE, monsters);

        qmtest::TableBuilder npcs(1, 6);
        // The two names differ only in case, so a lookup reveals whether it searched column 0 or
        // column 2.
        npcs.Text(0).Set(0, 0, "guard").Text(2).Set(2, 0, "Guard").Ref(5).Set(5, 0, {500, 0, 0});
        m_db.Write(CCharResourceMgr::NPC_FILE, npcs);

        // Two groups of five rows; parts 0 and 1 in columns 1 and 2.
        qmtest::TableBuilder classes(10, 3);
        // The row is group * 5 + index and the column is part + 1. Group 1, index 3, part 1 leads
        // to row 8, column 2, whose set has 20 + 8 = 28 rows.
        classes.Nested(1).Nested(2);
        for (int row = 0; row < 10; ++row)
            classes.Set(1, row, Levels(row).Layout()).Set(2, row, Levels(20 + row).Layout());
        m_db.Write(CCharResourceMgr::CLASS_ANI_FILE, classes);

        // Two groups of eight rows: ids 700-703 and 800-803; sets in column 13.
        qmtest::TableBuilder ids(16, 14);
        // The four ids stand only in the first row of their group, while column 13 is filled in
        // all sixteen rows. A lookup finds the group by id, then adds the index: 803 with index 7
        // gives row 8 + 7 = 15.
        for (int c = 9; c <= 12; ++c) ids.U32(c).Set(c, 0, 700 + c - 9).Set(c, 8, 800 + c - 9);
        ids.Nested(13);
        for (int row = 0; row < 16; ++row) ids.Set(13, row, Levels(row).Layout());
        m_db.Write(CCharResourceMgr::ID_ANI_FILE, ids);

        qmtest::TableBuilder colors(3, 3);
        // The three ranges adjoin without a gap, so each end belongs to exactly one row. The
        // colour bytes are stored with the highest first: 0x12, 0x34, 0x56 reads as 0x123456.
        colors.Pair16(1).Set(1, 0, {-100, -5}).Set(1, 1, {-4, 4}).Set(1, 2, {5, 100});
        colors.Bytes3(2).Set(2, 0, {0, 0, 255}).Set(2, 1, {0x12, 0x34, 0x56}).Set(2, 2, {255, 0, 0});
        m_db.Write(CCharResourceMgr::LEVEL_COLOR_FILE, colors);

        qmtest::TableBuilder groups(2, 4);
        // Id 10 is in both rows, flagged in row 0 and unflagged in row 1, to show that the first
        // match wins.
        groups.Set(2, 0, 1).Set(2, 1, 0).List(3, 2).Set(3, 0, {10, 11}).Set(3, 1, {12, 10});
        m_db.Write(CCharResourceMgr::GROUP_FILE, groups);

        // Created last, when the tables are written and the shadow factory is already installed by
        // the member initializers.
        m_mgr = std::make_unique<CCharResourceMgr>();
    }

    // Makes recording shadows.
    struct Shadows : IShadowSpriteFactory {
        explicit Shadows(std::vector<std::string>* log) : m_log(log) {}
        std::unique_ptr<IShadowSprite> MakeShadowSprite(const char* name) override {
            m_log->push_back(std::string("make ") + name);
            return std::make_unique<RecordingShadow>(m_log);
        }
        std::vector<std::string>* m_log;
    };

    // The order of these members matters. The factory takes the address of the log, and
    // destruction runs backwards, so the manager and its shadow sprite go before the factory, the
    // log and the database.
    qmtest::ScopedDatabase m_db;
    std::vector<std::string> m_log;
    Shadows m_shadows{&m_log};
    std::unique_ptr<ScopedShadowSpriteFactory> m_scopedShadows =
        std::make_unique<ScopedShadowSpriteFactory>(m_shadows);
    std::unique_ptr<CCharResourceMgr> m_mgr;
};

TEST_F(CharResourceTest, IdsByRangeAndKind) {
    CCharResourceMgr& m = *m_mgr;
    // The row is the id minus the base of its kind: 2000000 for kind 0, 2200000 for kind 1 and
    // 2100000 for kinds 2 and 3. An unknown kind yields row 0 here, so this result alone does not
    // prove that a row exists.
    EXPECT_EQ(CCharResourceMgr::IdToRow(2000001, 0), 1);
    EXPECT_EQ(CCharResourceMgr::IdToRow(2200000, 1), 0);
    EXPECT_EQ(CCharResourceMgr::IdToRow(2100001, 3), 1);
    EXPECT_EQ(CCharResourceMgr::IdToRow(2100001, 4), 0);
    EXPECT_EQ(m.GetResourceNumber(2000000, 0), 100);
    EXPECT_EQ(m.GetResourceNumber(2200000, 1), 500);
    EXPECT_EQ(m.GetResourceNumber(2100001, 2), 301);
    EXPECT_EQ(m.GetResourceNumber(2100001, 3), 301);
    EXPECT_STREQ(m.GetName(2000001, 0), "Mage");
    EXPECT_STREQ(m.GetName(2200000, 1), "Guard");
    EXPECT_STREQ(m.GetMonsterName(2100000), "Slime");
    EXPECT_EQ(m.GetMonsterRef85(2100001), 850);
    EXPECT_EQ(m.GetMonsterByte14(1), 14);
    EXPECT_EQ(m.GetKindByte(1, 0), 1);
    EXPECT_EQ(m.GetKindByte(1, 2), 3);
    EXPECT_EQ(m.GetKindByte(1, 3), -1);
    // Row 9 is past the table and gives 0, whereas kind 3 above gives -1.
    EXPECT_EQ(m.GetKindByte(9, 2), 0);

    // Just below the monster range with the player kind: far past the player table.
    EXPECT_EQ(m.GetResourceNumber(2099999, 0), 0);
    EXPECT_EQ(m.GetName(2099999, 0), nullptr);
    EXPECT_EQ(m.FindRow(2099999, 0), -1);
    EXPECT_EQ(m.GetName(1999999, 0), nullptr);  // below the range
    EXPECT_EQ(m.GetResourceNumber(2000000, 4), 0);
    EXPECT_EQ(m.GetName(2000000, 4), nullptr);
    EXPECT_EQ(m.GetMonsterName(2000000), nullptr);
    EXPECT_EQ(m.FindRow(2100001, 2), 1);
}

TEST_F(CharResourceTest, PortraitsOfThePlayableTypesComeFromTheirOwnRows) {
    struct Case {
        int32_t type;
        uint32_t animation;
    };
    // Type 2 has no row in the two-row table; -1 and 14 are no type.
    const Case cases[] = {{0, 2125}, {1, 0}, {2, 0}, {13, 0}, {14, 0}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(m_mgr->GetPortraitAni(c.type), c.animation) << c.type;
}

TEST_F(CharResourceTest, MovementValuesOfMonsterAndPetDefinitions) {
    const CCharResourceMgr& m = *m_mgr;
    struct Case {
        uint32_t id;
        uint16_t kind;
        uint32_t factor, run, walk, light;
    };
    // The four values come from columns 16 to 19 of the monster table, which kinds 2 and 3 share.
    // The remaining cases must give 0 from all four getters.
    const Case cases[] = {
        {2100001, 2, 1500, 300, 60, 9}, {2100001, 3, 1500, 300, 60, 9},
        {2100000, 2, 0, 0, 0, 0},  // a row without values
        {2100002, 2, 0, 0, 0, 0},  // past the table
        {2099999, 3, 0, 0, 0, 0},  // below the range
        {2200000, 1, 0, 0, 0, 0},  // the NPC table has no such columns
        {2100001, 0, 0, 0, 0, 0},  // players have none
        {2100001, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(m.GetSpeedFactorValue(c.id, c.kind), c.factor);
        EXPECT_EQ(m.GetRunSpeedValue(c.id, c.kind), c.run);
        EXPECT_EQ(m.GetWalkSpeedValue(c.id, c.kind), c.walk);
        EXPECT_EQ(m.GetLightRadius(c.id, c.kind), c.light);
    }
}

TEST_F(CharResourceTest, NameLookups) {
    CCharResourceMgr& m = *m_mgr;
    EXPECT_EQ(m.FindRowByName("Mage", 0), 1);
    EXPECT_EQ(m.FindRowByName("mage", 0), -1);  // exact
    EXPECT_EQ(m.FindRowByName("Bat", 2), 1);
    EXPECT_EQ(m.FindRowByName("guard", 1), 0);  // NPCs by column 0
    EXPECT_EQ(m.FindRowByName("Guard", 1), -1);
    EXPECT_EQ(m.FindRowByName("Mage", 7), -1);
    EXPECT_EQ(m.FindResourceNumberByName("Bat", 3), 301);
    EXPECT_EQ(m.FindResourceNumberByName("Guard", 1), 500);  // by column 2
    EXPECT_EQ(m.FindResourceNumberByName("Nobody", 0), 0);

    // Empty tables.
    plat::ScopedMessageBoxRecorder boxes;
    // Declared before the manager below, so that this one finds no tables. The lookups must then
    // report a plain miss instead of reading a row.
    qmtest::ScopedDatabase empty;
    CCharResourceMgr none;
    EXPECT_EQ(none.FindRowByName("Mage", 0), -1);
    EXPECT_EQ(none.FindResourceNumberByName("Mage", 0), 0);
    EXPECT_EQ(none.GetLevelColor(1, 1), CCharResourceMgr::NO_LEVEL_COLOR);
    EXPECT_EQ(none.GetClassAniSet(0, 0, 0), nullptr);
    EXPECT_FALSE(none.IsIdInFlaggedGroup(10));
}

TEST_F(CharResourceTest, LevelColoursIncludeBothEnds) {
    struct Case {
        int32_t a, b;
        uint32_t color;
    };
    // The colour is chosen by a - b, with the sign kept: 1 - 5 = -4 falls in row 1, while 0 - 5 =
    // -5 still belongs to row 0.
    const Case cases[] = {
        {1, 5, 0x123456},    // -4: the lower end of row 1
        {10, 6, 0x123456},   // 4: the upper end
        {10, 5, 0xFF0000},   // 5
        {0, 5, 0x0000FF},    // -5: the maximum of row 0
        {0, 101, 0xFFFFFF},  // outside every row
        {200, 0, 0xFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(m_mgr->GetLevelColor(c.a, c.b), c.color) << c.a << " - " << c.b;
}

TEST_F(CharResourceTest, AnimationSets) {
    CCharResourceMgr& m = *m_mgr;
    EXPECT_EQ(m.GetClassAniSetCount(0, 0, 0), 0);
    EXPECT_EQ(m.GetClassAniSetCount(1, 3, 0), 8);
    EXPECT_EQ(m.GetClassAniSetCount(1, 3, 1), 28);
    EXPECT_EQ(m.GetClassAniSet(2, 0, 0), nullptr);   // past the last group
    // Without a check of the index, group 0 with index 5 would reach row 5, the first row of group
    // 1.
    EXPECT_EQ(m.GetClassAniSet(0, 5, 0), nullptr);   // index 5 would be the next group's
    EXPECT_EQ(m.GetClassAniSet(-1, 4, 0), nullptr);  // would be row -1 + ... of another group
    EXPECT_EQ(m.GetClassAniSet(0, 0, 2), nullptr);   // no column 3
    EXPECT_EQ(m.GetClassAniSet(0, 0, -1), nullptr);

    EXPECT_EQ(m.GetIdAniSetCount(702, 3, 13), 3);
    EXPECT_EQ(m.GetIdAniSetCount(803, 7, 13), 15);
    EXPECT_EQ(m.GetIdAniSet(900, 0, 13), nullptr);
    // Group 800 starts at row 8, so index 8 would be row 16, one past the table.
    EXPECT_EQ(m.GetIdAniSet(800, 8, 13), nullptr);
    EXPECT_EQ(m.GetIdAniSet(800, 0, 12), nullptr);  // not a nested column
}

TEST_F(CharResourceTest, GroupsAndIdFlags) {
    CCharResourceMgr& m = *m_mgr;
    EXPECT_TRUE(m.IsIdInFlaggedGroup(10));  // the first row holding 10 decides
    EXPECT_TRUE(m.IsIdInFlaggedGroup(11));
    EXPECT_FALSE(m.IsIdInFlaggedGroup(12));
    EXPECT_FALSE(m.IsIdInFlaggedGroup(13));

    m.SetIdFlag(5, 1);
    m.SetIdFlag(6, 2);
    // Setting an id again replaces its flag, so three calls leave two entries.
    m.SetIdFlag(5, 3);
    EXPECT_EQ(m.GetIdFlagCount(), 2u);
    ASSERT_NE(m.FindIdFlag(5), nullptr);
    EXPECT_EQ(m.FindIdFlag(5)->m_flag, 3);
    m.RemoveIdFlag(5);
    // Removing an id that has no entry changes nothing; the count below falls by one for id 5
    // alone.
    m.RemoveIdFlag(99);
    EXPECT_EQ(m.FindIdFlag(5), nullptr);
    EXPECT_EQ(m.GetIdFlagCount(), 1u);
}

TEST_F(CharResourceTest, ShadowSizeIsClamped) {
    // The sprite is made once, along with the manager, before any drawing.
    EXPECT_EQ(m_log, std::vector<std::string>{"make Circle_Shadow"});
    m_log.clear();
    EXPECT_TRUE(m_mgr->DrawShadow(10, 20, 7));
    EXPECT_TRUE(m_mgr->DrawShadow(1, 2, -3));
    // The size selects the motion and is held to 0 to 4: 7 becomes 4 and -3 becomes 0. Direction 2
    // and z 0 stay the same.
    EXPECT_EQ(m_log, (std::vector<std::string>{"at 10,20,0", "direction 2", "motion 4", "draw", "at 1,2,0",
                                               "direction 2", "motion 0", "draw"}));
    // With the factory withdrawn, a new manager has no sprite to draw with, and DrawShadow reports
    // false.
    m_scopedShadows.reset();
    CCharResourceMgr plain;
    EXPECT_FALSE(plain.DrawShadow(0, 0, 1));
}

TEST_F(CharResourceTest, DrawObjectsFindTheirDefinitions) {
    // The hooks connect draw objects to this manager, and have to be in place before the object
    // looks up its name and row.
    ScopedCharResourceHooks hooks(*m_mgr);
    CDrawObject object;
    EXPECT_TRUE(object.CreateWithAni(2, 2100001, 0, true));
    EXPECT_STREQ(object.GetName(), "Bat");
    EXPECT_EQ(object.GetResourceRow(), 1);
    EXPECT_TRUE(object.CreateNamed(0, "Knight"));
    EXPECT_EQ(object.GetResourceRow(), 0);
    // Row 5 does not exist in the player table, yet creation succeeds. The object then gives an
    // empty name, where the manager itself gives null, and row -1 replaces the row left from the
    // knight.
    EXPECT_TRUE(object.CreateWithAni(0, 2000005, 0, true));
    EXPECT_STREQ(object.GetName(), "");
    EXPECT_EQ(object.GetResourceRow(), -1);
}

}  // namespace
