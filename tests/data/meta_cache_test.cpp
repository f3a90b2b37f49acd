/*
 * Checks CMetaCache, which holds named tables in memory and keeps the wanted ones in an enciphered
 * file, and the two ways to read a CMetaRecord: quoted tokens with ReadToken and binary rows with
 * ParseMetaRows. CacheFile builds whole, damaged or foreign files byte by byte, apart from the
 * class under test, so reading and writing are held to one layout. A cache reads its file when
 * constructed and writes it when destroyed, so a test that inspects the file first lets the cache
 * go out of scope. The record tests go through Table, which refills one record under one name.
 */
#include "data/meta_cache.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/rc4.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/meta_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using CacheBytes = std::vector<uint8_t>;

CacheBytes B(const std::string& s) {
    return CacheBytes(s.begin(), s.end());
}

struct CacheRecord {
    std::string name;
    CacheBytes data;
    // Replaces only the length word; the name itself is still written in full, so the two can
    // disagree. As 0 selects the real length, a true zero word has to come from raw bytes, as the
    // "first name length 0" case does.
    uint32_t nameLengthField = 0;  // 0: the real length
};

// A cache file written the way the description gives it, with the key words given.
CacheBytes CacheFile(const std::vector<CacheRecord>& records, const uint32_t (&keyWords)[4],
                     bool terminate = true) {
    // Each key word gives four key bytes, low byte first: 0x04030201 would become 1, 2, 3, 4. The
    // shifts keep that order on any machine.
    uint8_t key[16];
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) key[4 * w + b] = uint8_t(keyWords[w] >> (8 * b));
    // One cipher serves the whole file, so each name and data block takes up the key stream where
    // the one before left it. The length words and the closing zero are written in the clear and
    // use none of it.
    CRC4Cipher cipher = RC4SetKey(key, 16, META_CACHE_DROP);
    CacheBytes out;
    auto u32 = [&out](uint32_t v) {
        for (int n = 0; n < 4; ++n) out.push_back(uint8_t(v >> (8 * n)));
    };
    auto enciphered = [&out, &cipher](const CacheBytes& bytes) {
        // The offset is noted before the resize and data() is asked for only after it, since
        // growing the vector may move its storage.
        size_t at = out.size();
        out.resize(at + bytes.size());
        cipher.Crypt(out.data() + at, bytes.data(), bytes.size());
    };
    for (const CacheRecord& r : records) {
        u32(r.nameLengthField ? r.nameLengthField : uint32_t(r.name.size()));
        enciphered(B(r.name));
        u32(uint32_t(r.data.size()));
        enciphered(r.data);
    }
    if (terminate) u32(0);
    return out;
}

// Gives each test its own directory and records message boxes. The caches are locals of the test
// bodies, so they are destroyed, and write their files, before m_dir goes.
class MetaCacheTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.Path() + "/QM_MCache.DAT"; }
    std::vector<std::string> Names(const CMetaCache& cache) const {
        std::vector<std::string> names;
        for (size_t n = 0; n < cache.GetRecordCount(); ++n) names.push_back(cache.GetRecord(n)->GetName());
        return names;
    }

    qmtest::TempDir m_dir;
    plat::ScopedMessageBoxRecorder m_boxes;
};

TEST_F(MetaCacheTest, WantedTablesInTheirOrder) {
    CMetaCache cache(Path());
    EXPECT_EQ(cache.GetWantedNames(),
              (std::vector<std::string>{"Speech_Substitution.meta", "TeamWarp.meta", "Manufactures_Cook.meta",
                                        "EquipmentAbility.meta"}));
    // Wanted names match without regard to case, so a table keeps its place in the file however
    // its name is spelled.
    EXPECT_TRUE(cache.IsWantedTable("teamwarp.META"));
    EXPECT_FALSE(cache.IsWantedTable("Other.meta"));
    EXPECT_EQ(cache.GetRecordCount(), 0u);  // no cache file
    EXPECT_FALSE(cache.IsDirty());
}

TEST_F(MetaCacheTest, StoredTablesAreWrittenAtShutdownAndReadBack) {
    const CacheBytes speech = B("speech rows"), warp = B("\"A\" \"B\" \"\""), warp2 = B("\"C\"");
    {
        // The enclosing block ends this cache's life before the file is read back below; the
        // destructor is what writes it.
        CMetaCache cache(Path());
        qmtest::PutMetaTable(cache, "TeamWarp.meta", warp);
        qmtest::PutMetaTable(cache, "Speech_Substitution.meta", speech);
        qmtest::PutMetaTable(cache, "Unwanted.meta", B("kept in memory only"));
        EXPECT_TRUE(cache.IsDirty());
        // A new copy replaces the data; the record keeps its place.
        qmtest::PutMetaTable(cache, "TEAMWARP.meta", warp2);
        // The replaced record stays first but takes the spelling of the latest store, and that
        // spelling also reaches the file.
        EXPECT_EQ(Names(cache),
                  (std::vector<std::string>{"TEAMWARP.meta", "Speech_Substitution.meta", "Unwanted.meta"}));
        CMetaRecord* record = cache.FindTableByName("teamWarp.Meta");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(CacheBytes(record->GetData(), record->GetData() + record->GetSize()), warp2);
        // The checksum is taken over the table's plain bytes, not over the deflated stream it
        // arrived in.
        EXPECT_EQ(record->GetCrc(), crc32(0, warp2.data(), uInt(warp2.size())));
    }
    // The file holds the wanted tables in the order of the wanted list, with the key.
    std::vector<uint8_t> file;
    ASSERT_TRUE(plat::ReadWholeFile(Path(), file));
    // Compared byte for byte: speech comes first although it was stored second, and Unwanted.meta
    // is left out.
    EXPECT_EQ(file, CacheFile({{"Speech_Substitution.meta", speech}, {"TEAMWARP.meta", warp2}},
                              META_CACHE_KEY_WORDS));
    EXPECT_EQ(m_dir.List(), std::vector<std::string>{"QM_MCache.DAT"});  // no temporary file left

    CMetaCache again(Path());
    EXPECT_EQ(Names(again), (std::vector<std::string>{"Speech_Substitution.meta", "TEAMWARP.meta"}));
    EXPECT_EQ(again.FindTableByName("Speech_Substitution.meta")->GetCrc(),
              crc32(0, speech.data(), uInt(speech.size())));
    EXPECT_FALSE(again.IsDirty());
}

TEST_F(MetaCacheTest, NothingReceivedLeavesTheFileAlone) {
    // The text is no valid cache file, so any rewrite at destruction, even of an empty cache,
    // would show as a changed file.
    m_dir.WriteFile("QM_MCache.DAT", std::string("untouched"));
    { CMetaCache cache(Path()); }
    std::vector<uint8_t> file;
    ASSERT_TRUE(plat::ReadWholeFile(Path(), file));
    EXPECT_EQ(file, B("untouched"));
}

TEST_F(MetaCacheTest, ForeignOrDamagedFilesGiveNoTables) {
    // Lengths are not enciphered, so a file under another key can still be walked record by
    // record; its names just decipher to nothing on the wanted list.
    const uint32_t otherKey[4] = {1, 2, 3, 4};
    const CacheRecord good{"TeamWarp.meta", B("\"x\"")};
    struct Case {
        const char* what;
        CacheBytes file;
        std::vector<std::string> names;
    };
    CacheBytes cutData = CacheFile({good, {"EquipmentAbility.meta", B("0123456789")}}, META_CACHE_KEY_WORDS);
    // Takes the 4 bytes of the terminator and 4 of the data, leaving 6 of the 10 data bytes that
    // the length word promises.
    cutData.resize(cutData.size() - 8);
    CacheBytes cutName = CacheFile({good, {"EquipmentAbility.meta", B("")}}, META_CACHE_KEY_WORDS, false);
    // With no terminator, the last 10 bytes are the data length word (4) and the end of the name
    // (6), so 15 of its 21 characters remain.
    cutName.resize(cutName.size() - 10);
    // A good record followed by more than the longest file the cache writes holds.
    CacheBytes overlong = CacheFile({good}, META_CACHE_KEY_WORDS, false);
    // The padding is zeros, which after the good record would read as a plain terminator. Only the
    // file's total length can make the cache refuse it, and it then gives up the good record too.
    overlong.resize(META_CACHE_FILE_MAX + 1);
    // Damage in a later record costs that record but none read before it. The pair around
    // META_MAX_CACHED_SIZE fixes the limit as inclusive: exactly that size is read, one byte more
    // is not. A file that simply ends after a record counts as complete.
    const Case cases[] = {
        {"another key", CacheFile({good}, otherKey), {}},
        {"name length 0", CacheFile({{"TeamWarp.meta", B("x"), 0xFFFFFFFF}}, META_CACHE_KEY_WORDS), {}},
        {"name length 256", CacheFile({{"TeamWarp.meta", B("x"), 256}}, META_CACHE_KEY_WORDS), {}},
        {"first name length 0", CacheBytes{0, 0, 0, 0, 5, 0, 0, 0}, {}},
        {"data cut short", cutData, {"TeamWarp.meta"}},
        {"name cut short", cutName, {"TeamWarp.meta"}},
        {"data length above 0x20000",
         CacheFile({good, {"EquipmentAbility.meta", CacheBytes(META_MAX_CACHED_SIZE + 1)}},
                   META_CACHE_KEY_WORDS),
         {"TeamWarp.meta"}},
        {"data length 0x20000",
         CacheFile({good, {"EquipmentAbility.meta", CacheBytes(META_MAX_CACHED_SIZE)}}, META_CACHE_KEY_WORDS),
         {"TeamWarp.meta", "EquipmentAbility.meta"}},
        {"empty file", CacheBytes{}, {}},
        {"no terminator", CacheFile({good}, META_CACHE_KEY_WORDS, false), {"TeamWarp.meta"}},
        {"longer than any cache file", overlong, {}},
    };
    for (const Case& c : cases) {
        m_dir.WriteFile("QM_MCache.DAT", c.file);
        CMetaCache cache(Path());
        EXPECT_EQ(Names(cache), c.names) << c.what;
    }
    // A foreign record of an unwanted name is passed over and the stream goes on.
    m_dir.WriteFile("QM_MCache.DAT", CacheFile({{"Old.meta", B("abc")}, good}, META_CACHE_KEY_WORDS));
    CMetaCache cache(Path());
    // The 11 enciphered bytes of Old.meta, 8 of name and 3 of data, must still pass through the
    // cipher; otherwise the key stream would be out of step and TeamWarp.meta would not decipher.
    EXPECT_EQ(Names(cache), std::vector<std::string>{"TeamWarp.meta"});
    EXPECT_EQ(cache.FindTableByName("TeamWarp.meta")->GetSize(), 3u);
}

TEST_F(MetaCacheTest, TableThatDoesNotInflateKeepsTheOldCopy) {
    CMetaCache cache(Path());
    qmtest::PutMetaTable(cache, "TeamWarp.meta", B("old"));
    // Each bad stream goes to a cache that already has the table and to one that has none: the
    // first must keep its old copy, the second must not gain an empty record.
    CMetaCache fresh(m_dir.Path() + "/other.DAT");

    CacheBytes stream = qmtest::Deflate(B("new data"));
    // A zlib stream ends in a four-byte checksum, so this cut leaves the compressed data whole and
    // only the checksum incomplete. The store must fail all the same.
    CacheBytes cut(stream.begin(), stream.end() - 3);
    CacheBytes garbage = B("not a zlib stream");
    // One byte over the limit once inflated. A run of a single letter compresses well, which
    // matters because the deflated size is passed as a uint16_t.
    CacheBytes huge = qmtest::Deflate(CacheBytes(META_MAX_TABLE_SIZE + 1, 'x'));
    for (const CacheBytes* bad : {&cut, &garbage, &huge}) {
        EXPECT_FALSE(cache.StoreTable("TeamWarp.meta", uint16_t(bad->size()), bad->data()));
        EXPECT_FALSE(fresh.StoreTable("TeamWarp.meta", uint16_t(bad->size()), bad->data()));
    }
    const CMetaRecord* record = cache.FindTableByName("TeamWarp.meta");
    EXPECT_EQ(CacheBytes(record->GetData(), record->GetData() + record->GetSize()), B("old"));
    EXPECT_EQ(fresh.GetRecordCount(), 0u);
    EXPECT_FALSE(fresh.IsDirty());
    // The stream is good here, so the empty name alone is the reason for the refusal.
    EXPECT_FALSE(cache.StoreTable("", uint16_t(stream.size()), stream.data()));

    // The largest table the server may send still fits.
    CacheBytes largest(META_MAX_TABLE_SIZE, 'y');
    qmtest::PutMetaTable(fresh, "Speech_Substitution.meta", largest);
    EXPECT_EQ(fresh.FindTableByName("Speech_Substitution.meta")->GetSize(), META_MAX_TABLE_SIZE);
}

// Storing under the same name refills the existing record, so a pointer from an earlier call stays
// usable and its read position carries over.
CMetaRecord* Table(CMetaCache& cache, const CacheBytes& data) {
    qmtest::PutMetaTable(cache, "TeamWarp.meta", data);
    return cache.FindTableByName("TeamWarp.meta");
}

TEST_F(MetaCacheTest, TokensUpToTheEmptyOne) {
    CMetaCache cache(Path());
    // Whatever lies between quotes is a token; the comma, line end and spaces outside them are
    // passed over.
    CMetaRecord* record = Table(cache, B("\"A\",\r\n  \"Bb\" \"\" \"C\"\n"));
    char text[64];
    uint16_t length = 99;
    std::vector<std::string> tokens;
    while (record->ReadToken(text, &length) && length > 0) tokens.emplace_back(text, length);
    EXPECT_EQ(tokens, (std::vector<std::string>{"A", "Bb"}));
    EXPECT_EQ(length, 0);  // the empty token ended the list
    // An empty token and the end of the data both give length 0. The return value tells them
    // apart: true for the token, false at the end.
    EXPECT_TRUE(record->ReadToken(text, &length));
    EXPECT_STREQ(text, "C");
    EXPECT_FALSE(record->ReadToken(text, &length));  // only a line end is left
    EXPECT_FALSE(record->ReadToken(text, &length));
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // A later store does not move the read position back.
    uint32_t position = record->GetReadPosition();
    // The spaces put "D" right at the kept position. A read from 0 would skip them and find "D" as
    // well, so the position check below is the one that proves nothing was moved back.
    Table(cache, B(std::string(position, ' ') + "\"D\""));
    EXPECT_EQ(record->GetReadPosition(), position);
    EXPECT_TRUE(record->ReadToken(text, &length));
    EXPECT_STREQ(text, "D");
}

TEST_F(MetaCacheTest, UnterminatedTokenRunsToTheEndAndIsReported) {
    CMetaCache cache(Path());
    char text[64];
    uint16_t length = 0;
    struct Case {
        const char* data;
        const char* token;
    };
    const Case cases[] = {
        {"\"abcdef\n", "abcdef"},  // up to the byte before the last one
        {"x \"", ""},              // the opening quote is the last byte: nothing, never a negative length
        {"\"", ""},
    };
    for (const Case& c : cases) {
        CMetaRecord* record = Table(cache, B(c.data));
        // The cases share one record, and its position still stands at the end of the previous
        // case's data.
        record->SetReadPosition(0);
        m_boxes.Clear();
        // A missing closing quote is reported by a box, not by the return value. In the first case
        // the 8 bytes give bytes 1 to 6 as the token, leaving off the quote and the last byte.
        EXPECT_TRUE(record->ReadToken(text, &length)) << c.data;
        EXPECT_STREQ(text, c.token);
        EXPECT_EQ(length, std::strlen(c.token));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, "Meta File [TeamWarp.meta] Syntax Error");
        EXPECT_FALSE(record->ReadToken(text, &length));
    }
}

TEST_F(MetaCacheTest, TokenIsCutToTheBuffer) {
    CMetaCache cache(Path());
    CMetaRecord* record = Table(cache, B("\"0123456789\" \"ok\""));
    // ReadToken is given no size, so the limit comes from the array type: 5 bytes hold 4
    // characters and the terminating zero. The length returned is that of the cut text, 4, not 10.
    char small[5];
    uint16_t length = 0;
    EXPECT_TRUE(record->ReadToken(small, &length));
    EXPECT_STREQ(small, "0123");
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(record->ReadToken(small, &length));  // the whole long token was consumed
    EXPECT_STREQ(small, "ok");
}

TEST_F(MetaCacheTest, BinaryRowsDropEachRowsLastCell) {
    CMetaCache cache(Path());
    std::vector<MetaRow> rows;
    // A row with N = 3 cells: the first cell and cells 1 and 2.
    CMetaRecord* record = Table(cache, qmtest::MetaRowsData({{"first", "one", "two"}, {"only"}}));
    EXPECT_TRUE(ParseMetaRows(*record, rows));
    EXPECT_EQ(rows, (std::vector<MetaRow>{{"first", "one", "two"}, {"only"}}));

    // Rows are appended to what the vector holds.
    EXPECT_TRUE(ParseMetaRows(*Table(cache, {0, 0}), rows));
    EXPECT_EQ(rows.size(), 2u);
    // The same record is parsed again with other content, so each parse has to begin at the first
    // byte, wherever the last one ended.
    EXPECT_TRUE(ParseMetaRows(*Table(cache, qmtest::MetaRowsData({{"x"}})), rows));
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(MetaCacheTest, BinaryRowsCutShortKeepWhatWasRead) {
    CMetaCache cache(Path());
    const CacheBytes whole = qmtest::MetaRowsData({{"ab", "cd"}, {"ef", "gh", "ij"}});
    // Every cut of the data fails, and keeps the rows and cells read before the cut.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<MetaRow> rows;
        EXPECT_FALSE(ParseMetaRows(*Table(cache, CacheBytes(whole.begin(), whole.begin() + cut)), rows))
            << cut;
        // Five bytes cover the two-byte row count, one byte ahead of the first cell and the
        // letters "ab"; from there on that cell must survive the cut.
        if (cut >= 2 + 1 + 2) {
            EXPECT_EQ(rows.at(0).at(0), "ab") << cut;
        }
    }
    std::vector<MetaRow> rows;
    // The missing five bytes lie behind "ij": every cell is still delivered, but the row is not
    // complete without them and the parse fails.
    CacheBytes cutInSecondRow(whole.begin(), whole.end() - 5);
    EXPECT_FALSE(ParseMetaRows(*Table(cache, cutInSecondRow), rows));
    EXPECT_EQ(rows, (std::vector<MetaRow>{{"ab", "cd"}, {"ef", "gh", "ij"}}));
    // A row count larger than the rows there are.
    rows.clear();
    CacheBytes moreRows = whole;
    // The row count is stored high byte first, so byte 1 is its low byte and the count goes from 2
    // to 3.
    moreRows[1] = 3;
    EXPECT_FALSE(ParseMetaRows(*Table(cache, moreRows), rows));
    EXPECT_EQ(rows.size(), 3u);
    // A row is added before its cells are read, so the row that was promised but is not there
    // remains as an empty one.
    EXPECT_TRUE(rows.back().empty());
}

}  // namespace
