/*
 * Checks the binary table reader from both sides: tables written from text must come back cell by
 * cell, and damaged or oversized ones must be refused. Valid input goes from text through
 * ParseTableText into a TablePlan, through WriteDataTable into bytes, and through a CFileResource
 * into CDataTable::ReadTableBinary. Malformed input is put together as raw bytes, since it has to
 * get past the writer's own checks. Getters take the column first and the row second. Tests that
 * set the database folder, text tables or code page work on state outside the table, so they put
 * it back or hold it in a scoped object.
 */
#include "data/data_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/data_table_text.h"
#include "data/file_resource.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/golden_image.h"

namespace {

// Every column type, a nested table among them.
const char kAllTypes[] = R"(
table 2
  column int code=4        -5 4000000000
  column text width=8      "sword" "\x82\xa0\x82\xa2"
  column byte              7 255
  column table
    table 1
      column intw width=2  513
    end
    table 2
      column int code=0    1 2
      column table
        table 1 column dword 99 end
        table 0 end
    end
  column intw width=1      200 3
  column dword             123456789 0xffffffff
  column ref flag=0 kind=3 (1 2 3) (65535 0 255)
  column pair code=2       (1 2) (-1 40000)
  column skip width=3      "abc" "de"
  column bytes3            (1 2 3) (4 5 6)
  column triple code=0     (1 2 3) (250 251 252)
  column list k=3          (10 20 30) (40 50 60)
end
)";

// A mistake in the text is reported here but does not stop the test; the empty result then makes
// the read that follows fail as well.
std::vector<uint8_t> Build(const char* text) {
    TablePlan layout;
    std::string error;
    EXPECT_TRUE(ParseTableText(text, layout, &error)) << error;
    std::vector<uint8_t> bytes = WriteDataTable(layout, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// The resource is closed on return, and a caller may pass a temporary vector, so the getters
// called afterwards also require that the table keeps its cells by itself.
bool Read(CDataTable& table, const std::vector<uint8_t>& bytes) {
    CFileResource f;
    f.OpenMemory(bytes.data(), uint32_t(bytes.size()));
    return table.ReadTableBinary(f);
}

// Shared by the tests that read kAllTypes from memory, from a stream and from dumped text. An
// ASSERT here leaves only this helper, not the test that called it.
void ExpectAllTypes(const CDataTable& t) {
    ASSERT_EQ(t.GetColumnCount(), 12);
    ASSERT_EQ(t.GetRowCount(), 2);
    EXPECT_EQ(t.GetCellCount(), 24);
    EXPECT_EQ(t.GetSignedInt(0, 0), -5);
    EXPECT_EQ(t.GetInt(0, 1), 4000000000u);
    EXPECT_STREQ(t.GetCell(1, 0), "sword");
    EXPECT_STREQ(t.GetText(1, 1), "\x82\xa0\x82\xa2");
    EXPECT_EQ(t.GetInt(2, 1), 255u);
    // One stored byte, 0xFF, reads as 255 or as -1 depending on the getter; the signed one extends
    // the sign from the stored width.
    EXPECT_EQ(t.GetSignedInt(2, 1), -1);
    CDataTable* n0 = t.GetNested(3, 0);
    CDataTable* n1 = t.GetNested(3, 1);
    ASSERT_TRUE(n0 && n1);
    EXPECT_EQ(n0->GetInt(0, 0), 513u);
    EXPECT_EQ(n1->GetRowCount(), 2);
    EXPECT_EQ(n1->GetInt(0, 1), 2u);
    ASSERT_TRUE(n1->GetNested(1, 0));
    EXPECT_EQ(n1->GetNested(1, 0)->GetInt(0, 0), 99u);
    EXPECT_EQ(n1->GetNested(1, 1)->GetRowCount(), 0);
    EXPECT_EQ(t.GetInt(4, 0), 200u);
    EXPECT_EQ(t.GetInt(5, 0), 123456789u);
    EXPECT_EQ(t.GetSignedInt(5, 1), -1);
    uint16_t a = 0, b = 0;
    uint8_t c = 0;
    EXPECT_TRUE(t.GetRef(6, 1, &a, &b, &c));
    EXPECT_EQ(a, 65535);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 255);
    EXPECT_EQ(t.GetSignedTupleInt(7, 1, 0), -1);
    // 40000 is 0x9C40, whose top bit is set in 16 bits, so the unsigned getter must not extend the
    // sign, while the -1 beside it must come back negative through the signed one.
    EXPECT_EQ(t.GetTupleInt(7, 1, 1), 40000u);
    EXPECT_EQ(t.GetColumn(8)->m_type, kColSkip);  // its bytes are skipped
    ASSERT_TRUE(t.GetBytes3(9, 1));
    EXPECT_EQ(t.GetBytes3(9, 1)[2], 6);
    EXPECT_EQ(t.GetTupleInt(10, 1, 2), 252u);
    EXPECT_EQ(t.GetTupleInt(11, 1, 0), 40u);
    EXPECT_EQ(t.GetTupleInt(11, 0, 2), 30u);
}

TEST(DataTable, EmptyNestedTablesWithColumnsAreWrittenEmpty) {
    std::vector<uint8_t> bytes = Build(R"(
table 2
  column table
    table 0 column int code=1 end
    table 1 column int code=1 7 end
  column byte 3 4
end
)");
    CDataTable table;
    ASSERT_TRUE(Read(table, bytes));
    EXPECT_EQ(table.GetNested(0, 0)->GetRowCount(), 0);
    EXPECT_EQ(table.GetNested(0, 1)->GetInt(0, 0), 7u);
    // Right only if both nested tables, the one without rows included, were consumed to their
    // exact length; otherwise this column would start at the wrong byte.
    EXPECT_EQ(table.GetInt(1, 1), 4u);
}

TEST(DataTable, EveryColumnTypeRoundTripsThroughTheTextForm) {
    std::vector<uint8_t> bytes = Build(kAllTypes);
    CDataTable table;
    ASSERT_TRUE(Read(table, bytes));
    ExpectAllTypes(table);
    // What qmtable dump prints builds a file the client reads the same way.
    std::string dumped = DumpTableText(table);
    std::vector<uint8_t> again = Build(dumped.c_str());
    CDataTable reread;
    ASSERT_TRUE(Read(reread, again));
    ExpectAllTypes(reread);
    // Dumping the reread table must give the same text again, so a value the dump loses or changes
    // shows up here even if ExpectAllTypes does not look at it.
    EXPECT_EQ(DumpTableText(reread), dumped);
    // Only the skipped bytes of the type-8 column differ: the reader keeps none.
    EXPECT_EQ(again.size(), bytes.size());
}

TEST(DataTable, ReadsFromAStreamLikeFromMemory) {
    qmtest::TempDir dir;
    std::string path = dir.WriteFile("0006.Z5D", Build(kAllTypes));
    CFileResource f;
    // The last argument is the largest file the open accepts, here the limit for data tables.
    ASSERT_TRUE(f.OpenFile(path.c_str(), kFileStream, "rb", false, nullptr, DATA_TABLE_MAX_FILE_BYTES));
    CDataTable table;
    ASSERT_TRUE(table.ReadTableBinary(f));
    ExpectAllTypes(table);
}

TEST(DataTable, SizeCodesWidthsAndReferenceLayouts) {
    CDataTable t;
    ASSERT_TRUE(Read(t, Build(R"(
        table 2
          column int code=1    255 1
          column int code=3    65535 2
          column int code=5
          column intw width=3
          column ref flag=1    7 8
          column ref flag=0 kind=0 (9) (10)
          column ref flag=0 kind=1 (1 2) (3 4)
          column ref flag=0 kind=2 (5 6) (7 8)
          column skip width=0
          column byte 42 43
        end)")));
    EXPECT_EQ(t.GetSignedInt(0, 0), -1);  // code 1 reads as code 0: 8 bits
    EXPECT_EQ(t.GetColumn(0)->IntWidth(), 1);
    EXPECT_EQ(t.GetSignedInt(1, 0), -1);  // code 3 as code 2: 16 bits
    EXPECT_EQ(t.GetColumn(1)->IntWidth(), 2);
    EXPECT_EQ(t.GetInt(2, 0), 0u);  // no data
    EXPECT_EQ(t.GetInt(3, 1), 0u);
    // The outputs start at 1 so that a zero afterwards proves the getter wrote the fields this
    // layout does not store.
    uint16_t a = 1, b = 1;
    uint8_t c = 1;
    EXPECT_TRUE(t.GetRef(4, 1, &a, &b, &c));
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    // Kind 1 stores the first two values of a reference, so row 1 of (1 2) (3 4) gives b = 4.
    t.GetRef(6, 1, &a, &b, &c);
    EXPECT_EQ(b, 4);
    // Kind 2 stores the first and the third value: (5 6) gives a = 5 and c = 6, and b is cleared
    // instead of keeping the 4 from the call before.
    t.GetRef(7, 0, &a, &b, &c);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(t.GetInt(9, 1), 43u);  // everything before was consumed exactly
}

TEST(DataTable, TypedGettersRefuseOtherKindsAndRows) {
    CDataTable t;
    ASSERT_TRUE(Read(t, Build(R"(
        table 2
          column text width=4   "ab" "cd"
          column dword          1 2
          column text width=0   "" ""
          column pair code=4    (1 2) (3 4)
          column list k=0       () ()
        end)")));
    // Each getter runs while the array is being filled, and only whether it gave something other
    // than null, zero or false is kept. Rows run from 0 to 1 and columns from 0 to 4, so row 2 and
    // column 5 are the first ones out of range.
    struct Case {
        const char* what;
        bool nonzero;
    } cases[] = {
        {"text of a text column", t.GetCell(0, 1) != nullptr},
        {"text of a number column", t.GetCell(1, 0) != nullptr},
        {"text of width 0", t.GetCell(2, 0) != nullptr},
        {"text of row -1", t.GetCell(0, -1) != nullptr},
        {"text of the row count", t.GetCell(0, 2) != nullptr},
        {"text of a missing column", t.GetCell(9, 0) != nullptr},
        {"number of a text column", t.GetInt(0, 0) != 0},
        {"number of a pair column", t.GetInt(3, 0) != 0},
        {"pair element 2", t.GetTupleInt(3, 0, 2) != 0},
        {"pair element -1", t.GetTupleInt(3, 0, -1) != 0},
        {"tuple of a number column", t.GetTupleInt(1, 0, 0) != 0},
        {"list element of k 0", t.GetTupleInt(4, 0, 0) != 0},
        {"nested of a number column", t.GetNested(1, 0) != nullptr},
        {"reference of a number column", t.GetRef(1, 0, nullptr, nullptr, nullptr)},
        {"three bytes of a text column", t.GetBytes3(0, 0) != nullptr},
        {"column at the column count", t.GetColumn(5) != nullptr},
    };
    // The first case is the control that must succeed; all the others must come back as null, zero
    // or false.
    for (const Case& c : cases)
        EXPECT_EQ(c.nonzero, std::string(c.what) == "text of a text column") << c.what;
    // A table that has read nothing has no columns, so even cell (0, 0) must be refused.
    CDataTable empty;
    EXPECT_EQ(empty.GetCell(0, 0), nullptr);
    EXPECT_EQ(empty.GetInt(0, 0), 0u);
}

TEST(DataTable, TextCellsEndInsideTheirWidth) {
    std::vector<uint8_t> bytes = Build(R"(
        table 3
          column text width=4 "abc" "ab" "xyz"
        end)");
    // Fill the cells to their full width, the second ending in a lead byte.
    const size_t texts = 4 + 4 + 1 + 2;
    // The writer refuses text that leaves no room for its end, so full cells have to be patched
    // into the bytes. The cells start at byte 11, after the column count, the row count, the type
    // and the width; the reader must give up the 'd' to end the text inside 4 bytes.
    std::memcpy(&bytes[texts], "abcd", 4);
    // The end of the text takes the place of 0xA0, which would leave the lead byte 0x82 without
    // its partner, so the reader has to drop that byte too and give "ab".
    std::memcpy(&bytes[texts + 4], "ab\x82\xa0", 4);
    // Which bytes are lead bytes depends on the active code page, so it has to be set before the
    // table is read.
    plat::ScopedCodePage sjis(plat::CP_SHIFT_JIS);
    CDataTable t;
    ASSERT_TRUE(Read(t, bytes));
    EXPECT_STREQ(t.GetCell(0, 0), "abc");
    EXPECT_STREQ(t.GetCell(0, 1), "ab");  // a double-byte character is not split
    EXPECT_STREQ(t.GetCell(0, 2), "xyz");
}

TEST(DataTable, EveryTruncationFailsCleanly) {
    std::vector<uint8_t> bytes = Build(kAllTypes);
    // Tries each shorter length, from an empty file to one missing its last byte, so a cut falls
    // inside each count, column header, cell and nested table.
    for (size_t len = 0; len < bytes.size(); ++len) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(len));
        CDataTable t;
        EXPECT_FALSE(Read(t, cut)) << len;
        // A failed read must leave an empty table, not the columns it had finished before the data
        // ran out.
        EXPECT_EQ(t.GetColumnCount(), 0) << len;
        EXPECT_EQ(t.GetRowCount(), 0) << len;
        EXPECT_EQ(t.GetColumn(0), nullptr) << len;
    }
    // From a stream each short read shows the short-read box once, a column
    // refused for the bytes it lacks as well as a read that comes up short.
    qmtest::TempDir dir;
    std::vector<std::string> t22 = {"", "", "asked %d got %d"};
    // The short-read message comes from table 22, row 2. A text of the test's own lets the check
    // below recognise that box by its first word.
    qmtest::ScopedTextTables texts({{22, t22}});
    for (size_t len = 0; len < bytes.size(); ++len) {
        std::string path =
            dir.WriteFile("t.Z5D", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(len)));
        // A new recorder for each length keeps the count of boxes to this one read.
        plat::ScopedMessageBoxRecorder boxes;
        CFileResource f;
        ASSERT_TRUE(f.OpenFile(path.c_str(), kFileStream, "rb", false, nullptr, DATA_TABLE_MAX_FILE_BYTES));
        CDataTable t;
        EXPECT_FALSE(t.ReadTableBinary(f)) << len;
        EXPECT_EQ(t.GetRowCount(), 0) << len;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << len;
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the text begins with "asked ".
        EXPECT_EQ(boxes.Boxes()[0].text.rfind("asked ", 0), 0u) << len << ": " << boxes.Boxes()[0].text;
    }
}

// Writes each value lowest byte first, as the file stores its counts: U32s({1, 5}) is the header
// of a table with 1 column and 5 rows.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

TEST(DataTable, HostileCountsAndTypesFailBeforeAllocating) {
    // Appends the column bytes, type first, to a header of counts.
    auto with = [](std::vector<uint8_t> head, std::initializer_list<uint8_t> tail) {
        head.insert(head.end(), tail);
        return head;
    };
    // Each case claims more than its bytes can back. The skipped column, for example, asks for 3
    // rows of 10 bytes with 3 bytes present, and the text column for 65536 rows of 65535 bytes
    // with none.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no columns", U32s({0, 5})},
        {"no rows", U32s({1, 0})},
        {"negative rows", U32s({1, 0x80000000})},
        {"more columns than bytes", with(U32s({0x10000000, 1}), {2, 1})},
        {"rows beyond the data", with(U32s({1, 0x7fffffff}), {5, 0, 0, 0, 0})},
        {"text larger than the data", with(U32s({1, 0x10000}), {1, 0xff, 0xff})},
        {"nested tables beyond the data", with(U32s({1, 0x1000000}), {3})},
        {"skip beyond the data", with(U32s({1, 3}), {8, 10, 0, 1, 2, 3})},
        {"list beyond the data", with(U32s({1, 0x1000000}), {11, 255})},
        {"column type 12", with(U32s({2, 1}), {12, 2, 7})},
        {"column type 255", with(U32s({1, 1}), {255})},
    };
    for (const Case& c : cases) {
        CDataTable t;
        EXPECT_FALSE(Read(t, c.bytes)) << c.what;
        EXPECT_EQ(t.GetColumnCount(), 0) << c.what;
    }
}

TEST(DataTable, RowsAreBoundedByTheBytesLeftEvenWhenColumnsCarryNoData) {
    // Builds a whole file: the column count, the row count, then the column bytes exactly as
    // given.
    auto table = [](uint32_t columns, uint32_t rows, std::initializer_list<uint8_t> tail) {
        std::vector<uint8_t> bytes = U32s({columns, rows});
        bytes.insert(bytes.end(), tail);
        return bytes;
    };
    // Type 0 storing nothing, type 8 of width 0, text of width 0, a list of
    // no values: not one byte a row.
    const std::initializer_list<uint8_t> noData = {0, 5, 8, 0, 0, 1, 0, 0, 11, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int rows;  // 0: refused
    } cases[] = {
        {"2^31 - 1 rows in 13 bytes", table(2, 0x7fffffff, {0, 5, 8, 0, 0}), 0},
        {"2^31 - 1 rows in 10 bytes", table(1, 0x7fffffff, {0, 5}), 0},
        {"a row for each of the file's 18 bytes", table(4, 18, noData), 18},
        {"one row more than the file's bytes", table(4, 19, noData), 0},
        {"a nested table claiming 2^31 - 1 rows", table(1, 1, {3, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 5}),
         0},
        // Two nested tables of 14 rows each: with the outer two rows they
        // claim more rows than the file's 29 bytes.
        {"nested tables claiming more rows together than the file's bytes",
         table(1, 2, {3, 1, 0, 0, 0, 14, 0, 0, 0, 0, 5, 1, 0, 0, 0, 14, 0, 0, 0, 0, 5}), 0},
        {"nested tables whose rows together fit",
         table(1, 2, {3, 1, 0, 0, 0, 6, 0, 0, 0, 0, 5, 1, 0, 0, 0, 6, 0, 0, 0, 0, 5}), 2},
    };
    // The limit is on the rows of the outer and nested tables added up. With 6 rows in each nested
    // table the sum is 2 + 6 + 6 = 14, inside the 29 bytes; with 14 in each it is 30, one too
    // many.
    for (const Case& c : cases) {
        CDataTable t;
        EXPECT_EQ(Read(t, c.bytes), c.rows != 0) << c.what;
        EXPECT_EQ(t.GetRowCount(), c.rows) << c.what;
    }
    // The 10-byte case also serves as a seed of the data_table fuzz target, and this check fails
    // if the two drift apart.
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("data_table", "many_rows_no_data.z5d", cases[1].bytes));
}

// Sparse files: a few bytes written, 2 GiB long. Their length holds any
// count, so what a count makes is bounded by the bytes read instead: rows,
// column records and nested tables are refused before they are allocated.
TEST(DataTable, ASparseFileMakesNoMoreThanTheBytesReadFromIt) {
    // The counts are stored lowest byte first, so 0x40, 0x42, 0x0F, 0 is 0x000F4240, or 1,000,000
    // columns.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"2^31 - 1 rows of a column of no data", {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 5}},
        // The skipped bytes of its hole are not read, and pay for nothing.
        {"2^31 - 2^16 rows of a skipped column", {1, 0, 0, 0, 0, 0, 0xff, 0x7f, 8, 1, 0}},
        {"a million column records", {0x40, 0x42, 0x0f, 0, 1, 0, 0, 0, 2, 0}},
        {"a hundred million nested tables", {1, 0, 0, 0, 0, 0xe1, 0xf5, 0x05, 3}},
    };
    qmtest::TempDir dir;
    plat::ScopedMessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.WriteFile("sparse.z5d", c.bytes);
        // Growing the file adds zeros after the written bytes. At 2^31 bytes even the skipped
        // column's 2^31 - 2^16 bytes fit inside it, so a check against the file's length alone
        // would let that case through.
        std::filesystem::resize_file(path, 2ull << 30);
        CFileResource file;
        ASSERT_TRUE(
            file.OpenFile(path.c_str(), kFileStream, "rb", false, nullptr, DATA_TABLE_MAX_FILE_BYTES));
        CDataTable t;
        EXPECT_FALSE(t.ReadTableBinary(file));
        EXPECT_EQ(t.GetRowCount(), 0);
        EXPECT_EQ(t.GetMemoryLeft(), 0u);
    }
}

TEST(DataTable, NestingDepthIsBounded) {
    // Starts from a table of one byte and wraps it in a one-row table depth times, so a depth of 0
    // is the plain table. It fills the plans directly, without going through the text parser.
    auto nested = [](int depth) {
        TablePlan layout{1, {}};
        ColumnPlan leaf;
        leaf.type = kColByte;
        leaf.values = {{1}};
        layout.columns.push_back(leaf);
        for (int i = 0; i < depth; ++i) {
            TablePlan outer{1, {}};
            ColumnPlan c;
            c.type = kColTable;
            c.tables.push_back(std::move(layout));
            outer.columns.push_back(std::move(c));
            // The old plan was moved into the new outer table above, so layout has to be given the
            // outer table before the next pass uses it.
            layout = std::move(outer);
        }
        return WriteDataTable(layout);
    };
    CDataTable t;
    // The deepest nesting allowed must still read and one level more must fail, which pins the
    // limit exactly.
    EXPECT_TRUE(Read(t, nested(CDataTable::kMaxDepth)));
    EXPECT_FALSE(Read(t, nested(CDataTable::kMaxDepth + 1)));
}

TEST(DataTable, LoadDataTableReadsThroughThePackAndReportsMissingFiles) {
    qmtest::TempDir dir;
    std::string previous = GetDatabaseFolder();
    // The folder is set with a backslash and in upper case, while the file is written under
    // "/database", so the load also depends on the path lookup accepting either separator and
    // either case.
    SetDatabaseFolder(dir.Path() + "\\DATABASE");
    EXPECT_EQ(DataFilePath(6), dir.Path() + "\\DATABASE\\0006.Z5D");
    qmtest::WriteDataFile(dir.Path() + "/database", 6, qmtest::TextTablePlan({"loose"}));
    // Row 1 of table 15 is the message for a table that cannot be opened; the path takes the place
    // of %s.
    std::vector<std::string> t15 = {"out of memory", "Cannot open %s"};
    qmtest::ScopedTextTables texts({{15, t15}});
    CDataTable t;
    EXPECT_TRUE(t.LoadDataTable(6));
    EXPECT_STREQ(t.GetCell(0, 0), "loose");

    plat::ScopedMessageBoxRecorder boxes;
    EXPECT_FALSE(t.LoadDataTable(7));
    ASSERT_EQ(boxes.Boxes().size(), 2u);  // the file's Retry/Cancel box, then the table's
    EXPECT_EQ(boxes.Boxes()[0].type, plat::MB_RETRYCANCEL);
    EXPECT_EQ(boxes.Boxes()[1].text, "Cannot open " + DataFilePath(7));
    // The folder is shared by all tables, so the earlier value goes back for the tests that
    // follow.
    SetDatabaseFolder(previous);
}

TEST(DataTable, ParserReportsMistakes) {
    const char* bad[] = {
        "",
        "table 1 column int code=4 1",
        "table 2 column int code=4 1 end",
        "table 1 column int code=0 300 end",
        "table 1 column text width=3 \"abc\" end",
        "table 1 column wobble end",
        "table 1 column pair code=2 (1) end",
        "table 1 column int code=5 3 end",
        "table 1 end end",
    };
    for (const char* text : bad) {
        TablePlan layout;
        std::string error;
        // A mistake may be caught by either step. The parser stops at bad syntax, while a value
        // that does not fit its column may be left for the writer, which runs only if the parse
        // succeeded.
        bool ok = ParseTableText(text, layout, &error) && !WriteDataTable(layout, &error).empty();
        EXPECT_FALSE(ok) << text;
        // Whichever step refuses the text must also say why.
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Rows given one a line, in the table's own text and in further parts: every
// column of the row gets its cell, rows nothing gives are empty, and an
// "auto" table counts up to the last row given.
TEST(DataTable, RowLinesFillEveryColumnAndLeaveTheRestEmpty) {
    const char* text = R"(table auto
  column text width=8
  column dword
  column pair code=2
  column table
  row 1 "one" 11 (1 2) table 1 column byte 7 end
end
)";
    // The parts come with the higher row first, so the result must not depend on their order. The
    // highest row given is 4, which makes the auto table 5 rows long, with rows 2 and 3 given by
    // nothing.
    const std::vector<TableRowsText> parts = {{"b.rows", "row 4 \"four\" 44 (3 4) table 0 end\n"},
                                              {"a.rows", "# a comment\nrow 0 \"zero\" 0 (0 0) table 0 end"}};
    TablePlan layout;
    std::string error;
    ASSERT_TRUE(ParseTableText(text, parts, layout, &error)) << error;
    std::vector<uint8_t> bytes = WriteDataTable(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    CDataTable t;
    ASSERT_TRUE(Read(t, bytes));
    ASSERT_EQ(t.GetRowCount(), 5);
    EXPECT_STREQ(t.GetCell(0, 0), "zero");
    EXPECT_STREQ(t.GetCell(0, 1), "one");
    EXPECT_STREQ(t.GetCell(0, 2), "");
    EXPECT_STREQ(t.GetCell(0, 4), "four");
    EXPECT_EQ(t.GetInt(1, 1), 11);
    EXPECT_EQ(t.GetInt(1, 3), 0);
    EXPECT_EQ(t.GetTupleInt(2, 4, 1), 4u);
    EXPECT_EQ(t.GetNested(3, 1)->GetRowCount(), 1);
    // A row nobody gave still has a nested table object, with no rows in it, so a caller gets no
    // null pointer here.
    EXPECT_EQ(t.GetNested(3, 2)->GetRowCount(), 0);

    // Row lines after column lists, in a table of fixed size.
    ASSERT_TRUE(ParseTableText("table 4 column text width=4 \"a\" \"b\" row 3 \"d\" end", layout, &error))
        << error;
    // The plan from the first half is used again, so parsing must replace its contents instead of
    // adding to them.
    ASSERT_TRUE(Read(t, WriteDataTable(layout, &error)));
    EXPECT_STREQ(t.GetCell(0, 1), "b");
    // The column list fills rows 0 and 1 and the row line fills row 3, which leaves row 2 as the
    // gap.
    EXPECT_STREQ(t.GetCell(0, 2), "");
    EXPECT_STREQ(t.GetCell(0, 3), "d");
}

TEST(DataTable, RowLinesThatClashAreRefusedWithTheirFile) {
    struct Case {
        const char* text;
        std::vector<TableRowsText> parts;
        const char* error;  // part of the message
    };
    // A row clashes whether its first value came from a column list, a row line or another part.
    // Mistakes in a part carry its name and a line number counted within that part.
    const Case cases[] = {
        {"table 2 column text width=4 \"a\" row 0 \"b\" end", {}, "row 0 given twice"},
        {"table 2 column text width=4 row 2 \"b\" end", {}, "past the row count"},
        {"table auto column text width=4 row 1 \"b\" end",
         {{"x.rows", "row 1 \"c\""}},
         "x.rows: line 1: row 1 given twice"},
        {"table auto column text width=4 column dword end",
         {{"y.rows", "row 0 \"c\""}},
         "y.rows: line 1: expected a number"},
        {"table auto column text width=4 end",
         {{"z.rows", "row 0 \"c\" end"}},
         "z.rows: line 1: expected 'row'"},
        {"table auto column pair code=2 row 0 5 end", {}, "expected '('"},
    };
    for (const Case& c : cases) {
        TablePlan layout;
        std::string error;
        EXPECT_FALSE(ParseTableText(c.text, c.parts, layout, &error)) << c.text;
        // Only a piece of the message is compared, so its wording around that piece is free to
        // change.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace
