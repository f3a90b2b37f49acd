// Stage files written by qmmap, read back through the typed queries.
#include "world/map/stage_data.h"

#include <gtest/gtest.h>

#include "tests/world/world_fixture.h"

using namespace worldtest;

namespace {

// The helpers share m_stage, so a test writes stage text, turns it into bytes with Stage, loads
// them with Load and then queries. Tests that need a fresh or a second stage declare their own
// CStageData.
class StageDataTest : public WorldFixture {
protected:
    std::vector<uint8_t> Stage(const std::string& text) { return StageBytes(text); }
    bool Load(const std::vector<uint8_t>& bytes) { return m_stage.Load(bytes.data(), bytes.size(), "S.Z5F"); }
    CStageData m_stage;
};

// One property of each type and width: what each getter answers for it.
TEST_F(StageDataTest, GettersAnswerOnlyForTheirTypesAndWidths) {
    // Each row expects a value from at most one getter. A value read through the getter of another
    // width gives 0, not a converted number: "sized 2 300" answers 300 as a word, but 0 as a byte
    // and as a dword.
    struct Case {
        const char* entry;
        uint32_t byte, word, dword;
    };
    const Case cases[] = {
        {"sized 0 7", 7, 0, 0},          {"sized 1 8", 8, 0, 0},
        {"sized 2 300", 0, 300, 0},      {"sized 3 301", 0, 301, 0},
        {"sized 4 70000", 0, 0, 70000},  {"sized 5 -", 0, 0, 0},
        {"word 302", 0, 302, 0},         {"byte 9", 9, 0, 0},
        {"word6 303", 0, 303, 0},        {"sized7 1 10", 10, 0, 0},
        {"sized7 2 304", 0, 304, 0},     {"sized7 3 -", 0, 0, 0},
        {"sized7 4 70001", 0, 0, 70001}, {"dword 70002", 0, 0, 70002},
        {"word9 305", 0, 0, 0},
    };
    // Entries are written in the order of the cases, so the index of a case is also its entry
    // index in group 0.
    std::string text = "group properties\n";
    for (const Case& c : cases) text += std::string("  ") + c.entry + "\n";
    // These five follow the 15 cases, so with n = 15 the text is entry 15, the point 16, the two
    // anirefs 17 and 18, and the table 19.
    text +=
        "  text \"abc\"\n  point 4 5\n  aniref 1427 3 2\n  aniref2 6 1\n  table [ word byte ] { rows 2 11 1 "
        "12 2 }\nend\n";
    ASSERT_TRUE(Load(Stage(text)));
    EXPECT_TRUE(BoxTexts().empty());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].entry);
        const int32_t e = int32_t(i);
        EXPECT_EQ(m_stage.GetByte(0, e, 0), cases[i].byte);
        EXPECT_EQ(m_stage.GetWord(0, e, 0), cases[i].word);
        EXPECT_EQ(m_stage.GetDword(0, e, 0), cases[i].dword);
        EXPECT_EQ(m_stage.GetText(0, e, 0), nullptr);
        EXPECT_EQ(m_stage.GetTable(0, e, 0), nullptr);
    }
    const int32_t n = int32_t(std::size(cases));
    EXPECT_STREQ(m_stage.GetText(0, n, 0), "abc");
    EXPECT_EQ(m_stage.GetWord(0, n, 0), 0);
    // Starting at -1 shows that GetPoint really writes both values.
    int32_t x = -1, y = -1;
    m_stage.GetPoint(0, n + 1, 0, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 5));
    // x and y still hold 4 and 5 here, so the zeros below prove that an entry of the wrong type
    // overwrites both outputs.
    m_stage.GetPoint(0, n, 0, &x, &y);  // not a point
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    uint16_t first = 0, second = 0;
    uint8_t flag = 0;
    m_stage.GetAniRef(&first, &second, &flag, 0, n + 2, 0);
    EXPECT_EQ(std::make_tuple(first, second, flag), std::make_tuple(uint16_t(1427), uint16_t(3), uint8_t(2)));
    // Type 12 has no first word: it reads 0.
    first = 99;
    m_stage.GetAniRef(&first, &second, &flag, 0, n + 3, 0);
    EXPECT_EQ(std::make_tuple(first, second, flag), std::make_tuple(uint16_t(0), uint16_t(6), uint8_t(1)));
    const CStageTable* table = m_stage.GetTable(0, n + 4, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 2);
    // The arguments are column, then row. The rows are (11, 1) and (12, 2), so column 0 of row 1
    // is 12.
    EXPECT_EQ(table->GetWord(0, 1), 12);
    EXPECT_EQ(table->GetWord(1, 1), 0);  // a byte column answers no word
    // Column 2 and, on the next line, row 2 are each one past the end of a table of two by two.
    EXPECT_EQ(table->GetWord(2, 0), 0);
    EXPECT_EQ(table->GetWord(0, 2), 0);
}

TEST_F(StageDataTest, IndexesOutsideAnswerNothing) {
    // Group 0 has a list of three values and a list of none; group 1 has a single property. The
    // queries take group, entry and record in that order, each counted from 0.
    ASSERT_TRUE(Load(Stage("group lists\n  word : 1 2 3\n  word :\nend\ngroup properties\n  word 5\nend\n")));
    EXPECT_EQ(m_stage.GetRecordCount(0), 3);
    EXPECT_EQ(m_stage.GetRecordCount(1), 1);
    EXPECT_EQ(m_stage.GetRecordCount(2), 0);
    EXPECT_EQ(m_stage.GetWord(0, 0, 2), 3);
    EXPECT_EQ(m_stage.GetWord(0, 0, 3), 0);
    EXPECT_EQ(m_stage.GetWord(0, 1, 0), 0);  // a list of no values
    EXPECT_EQ(m_stage.GetWord(0, 2, 0), 0);
    EXPECT_EQ(m_stage.GetWord(-1, 0, 0), 0);
    EXPECT_EQ(m_stage.GetWord(0, -1, 0), 0);
    // An entry outside sets only the first word, to 10000.
    uint16_t first = 1, second = 2;
    uint8_t flag = 3;
    // Group 1 has only entry 0, so entry 1 is outside. The outputs start at 1, 2 and 3 to show
    // which of them the call leaves alone.
    m_stage.GetAniRef(&first, &second, &flag, 1, 1, 0);
    EXPECT_EQ(std::make_tuple(first, second, flag), std::make_tuple(STAGE_NONE, uint16_t(2), uint8_t(3)));
}

TEST_F(StageDataTest, AreasComeFromTheFirstEntryOfTheLastAreaGroup) {
    // The x1 values tell the sources apart: 9 belongs to the earlier group, while 1, 3 and 7
    // belong to ids 0, 5 and 1 of the entry that is searched.
    ASSERT_TRUE(
        Load(Stage("group areas\n  areas 0 9 9 9 9\nend\n"
                   "group areas\n  areas 0 1 1 2 2  5 3 3 4 4  1 7 7 8 8\n  areas 2 0 0 0 0\nend\n")));
    ASSERT_NE(m_stage.FindArea(0), nullptr);
    EXPECT_EQ(m_stage.FindArea(0)->x1, 1);
    ASSERT_NE(m_stage.FindArea(1), nullptr);
    EXPECT_EQ(m_stage.FindArea(1)->x1, 7);
    // Id 5 exists but is not below the entry's three areas; id 2 is in the second entry.
    EXPECT_EQ(m_stage.FindArea(5), nullptr);
    // Here the id is below three, but no area of the first entry carries it, and the search does
    // not go on to the second entry.
    EXPECT_EQ(m_stage.FindArea(2), nullptr);
    // A stage that never loaded a file has no area group at all, and the lookup answers null.
    CStageData none;
    EXPECT_EQ(none.FindArea(0), nullptr);
}

TEST_F(StageDataTest, ValuesThatReadNothingKeepTheFileInStep) {
    // Width 5 and width 3 of type 7 read nothing; the entries after them read right.
    ASSERT_TRUE(
        Load(Stage("group properties\n  sized 5 -\n  word 7\n  sized7 3 -\n  byte 8\nend\n"
                   "group lists\n  sized 5 : - - -\n  byte : 4\nend\n")));
    // The skipped values still take up their entry index, so the word is entry 1 and the byte
    // entry 3.
    EXPECT_EQ(m_stage.GetWord(0, 1, 0), 7);
    EXPECT_EQ(m_stage.GetByte(0, 3, 0), 8);
    EXPECT_EQ(m_stage.GetRecordCount(1), 3);
    EXPECT_EQ(m_stage.GetByte(1, 1, 0), 4);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(StageDataTest, LongTextsKeep255BytesAndSkipTheRest) {
    const std::string longText(300, 'x');
    ASSERT_TRUE(Load(Stage("group properties\n  text \"" + longText + "\"\n  word 9\nend\n")));
    EXPECT_EQ(std::string(m_stage.GetText(0, 0, 0)), std::string(255, 'x'));
    // The word reads right only if the 45 bytes beyond the kept 255 were passed over.
    EXPECT_EQ(m_stage.GetWord(0, 1, 0), 9);
}

TEST_F(StageDataTest, AnUnknownTypeIsReportedOnceAndReadingGoesOn) {
    // Three unknown types in two groups still give a single box, and Load succeeds. Their values
    // are written as "-", so the known entries behind them stay readable.
    ASSERT_TRUE(
        Load(Stage("group properties\n  type 10 -\n  type 13 -\n  word 4\nend\n"
                   "group lists\n  type 200 : - - - -\n  byte : 5\nend\n")));
    EXPECT_EQ(m_stage.GetWord(0, 2, 0), 4);
    EXPECT_EQ(m_stage.GetByte(1, 1, 0), 5);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

// Damaged files: one read-error box each, what was read before the fault stays.
TEST_F(StageDataTest, DamagedFilesShowOneBoxAndKeepWhatWasRead) {
    // The bytes start with a four-byte group count, the group's kind at offset 4 and a four-byte
    // entry count at offset 5; the entries begin at offset 9. The cases below cut or patch at
    // these places.
    const std::vector<uint8_t> good = Stage("group properties\n  word 1\n  word 2\n  text \"abcd\"\nend\n");
    const auto u32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    std::vector<uint8_t> huge = good;
    // Setting the low byte turns 3 entries into 255. No word is kept although both are intact, so
    // the count is refused before any entry is read.
    huge[5] = 0xFF;  // the group's entry count: far more than the bytes left
    std::vector<uint8_t> bigGroups = u32(0x7FFFFFFF);
    std::vector<uint8_t> nested = u32(1);
    // One group of kind 0 with one entry, a table. Each level added below is a column count of 1
    // and a column type that is again a table.
    nested.insert(nested.end(), {0, 1, 0, 0, 0, STAGE_TYPE_TABLE});
    for (int i = 0; i < 17; ++i) {  // seventeen levels of one nested table column
        const std::vector<uint8_t> one = u32(1);
        nested.insert(nested.end(), one.begin(), one.end());
        nested.push_back(STAGE_TYPE_TABLE);
    }
    std::vector<uint8_t> bigRows = Stage("group properties\n  word 1\n  table [ word ] { rows 1 5 }\nend\n");
    // The file ends with the four-byte row count and one two-byte word, so the count starts six
    // bytes from the end. It becomes 255 with data for one row, and the word entry before the
    // table survives.
    bigRows[bigRows.size() - 6] = 0xFF;  // the row count
    // Items that read no bytes: a thousand list entries of width 5 (nothing
    // read), each with as many values as there are bytes left. Each count
    // fits the bytes left; together they would be millions of items.
    const auto withCounts = [&](std::vector<uint8_t> out, int items, const std::vector<uint8_t>& item,
                                size_t countAt) {
        // The final size is fixed first, because each count is worked out from the bytes that will
        // follow its item.
        const size_t total = out.size() + size_t(items) * item.size();
        for (int i = 0; i < items; ++i) {
            std::vector<uint8_t> one = item;
            // With 1,000 items of 6 bytes after a 9-byte head, the total is 6,009. The first count
            // is 5,994, the next 5,988 and the last 0, about three million values together.
            const std::vector<uint8_t> left = u32(uint32_t(total - out.size() - item.size()));
            std::copy(left.begin(), left.end(), one.begin() + std::ptrdiff_t(countAt));
            out.insert(out.end(), one.begin(), one.end());
        }
        return out;
    };
    std::vector<uint8_t> emptyValues = u32(1);
    emptyValues.insert(emptyValues.end(), {STAGE_GROUP_LISTS, 0xE8, 0x03, 0, 0});  // 1,000 entries
    // An item is the type, a four-byte count at offset 1 and the width 5. The zeros are
    // placeholders that withCounts fills in.
    emptyValues = withCounts(emptyValues, 1000, {STAGE_TYPE_SIZED, 0, 0, 0, 0, 5}, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t wordsKept;
    };
    // The last number says how many of the leading entries, words 1 and 2, must still be readable
    // after the failed load.
    const Case cases[] = {
        {"empty", {}, 0},
        {"cut in the group count", {1, 0}, 0},
        {"cut after the first entry", std::vector<uint8_t>(good.begin(), good.begin() + 14), 1},
        {"cut in the text", std::vector<uint8_t>(good.begin(), good.end() - 2), 2},
        {"entry count beyond the data", huge, 0},
        {"group count beyond the data", bigGroups, 0},
        {"columns nested too deep", nested, 0},
        {"row count beyond the data", bigRows, 1},
        {"values that read nothing, by the million", emptyValues, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStageData stage;
        // Boxes pile up over the whole loop, so each case is measured against the number before
        // its own load.
        const size_t before = m_boxes.Boxes().size();
        EXPECT_FALSE(stage.Load(c.bytes.data(), c.bytes.size(), "0001.Z5F"));
        ASSERT_EQ(m_boxes.Boxes().size(), before + 1);
        EXPECT_EQ(m_boxes.Boxes().back().text.rfind("Cannot Read File [0001.Z5F] / ", 0), 0u)
            << m_boxes.Boxes().back().text;
        // An entry that was kept holds its index plus one, and a lost one reads 0: with one word
        // kept, the answers are 1 and 0.
        for (int32_t e = 0; e < 2; ++e) EXPECT_EQ(stage.GetWord(0, e, 0), e < c.wordsKept ? e + 1 : 0);
    }
}

TEST_F(StageDataTest, StageFilesAreFoundByNumberAndFlag) {
    WriteStage(12, "group properties\n  word 5\nend\n");
    // Both files have number 12 and differ in extension and value, so the 5 or 6 read back shows
    // which one the flag selected.
    WriteStage(12, "group properties\n  word 6\nend\n", ".VSE");
    CStageData field, event, missing;
    ASSERT_TRUE(LoadStageFile(field, 12, false));
    ASSERT_TRUE(LoadStageFile(event, 12, true));
    EXPECT_EQ(field.GetWord(0, 0, 0), 5);
    EXPECT_EQ(event.GetWord(0, 0, 0), 6);
    EXPECT_TRUE(BoxTexts().empty());
    // A file that does not exist fails with one box and leaves the stage without groups.
    EXPECT_FALSE(LoadStageFile(missing, 13, false));
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(missing.GetGroupCount(), 0);
}

}  // namespace
