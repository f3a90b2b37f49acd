/*
 * Checks the file object behind the data loaders: opening from memory, a stream, a compressed file
 * or a pack entry, and then reading, seeking, writing, discarding and restoring. Streams are read
 * from disk as asked, while the other kinds hold their data in memory, and GetSize counts that
 * data plus 4 bytes. Most failures are judged by the exact message boxes shown, which a scoped
 * recorder collects in place of the screen. Tests that restore or load through the global pack
 * pointer set it first and put the old one back before their own pack goes away.
 */
#include "data/file_resource.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

#include "data/data_table.h"
#include "data/pack_archive.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/golden_image.h"

namespace {

using qmtest::Bytes;

// The files these tests open carry no maximum of their own.
constexpr uint32_t kAnySize = UINT32_MAX;

// Keeps the texts in the order shown, so comparing the result with a list checks the number of
// boxes as well as their wording.
std::vector<std::string> Texts(const plat::MessageBoxRecorder& boxes) {
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(b.text);
    return texts;
}

// Meant for files that hold their data in memory. The length is passed along, so zero bytes do not
// end the string early.
std::string Data(const CFileResource& f) {
    return std::string(reinterpret_cast<const char*>(f.GetData()), f.GetDataSize());
}

TEST(FileResource, MemoryReadsAndSeeksStayInsideTheData) {
    std::vector<uint8_t> bytes(30);
    // Each byte is its own offset plus one, so a value read tells where it came from: offset 26
    // holds 27.
    for (int i = 0; i < 30; ++i) bytes[size_t(i)] = uint8_t(i + 1);
    CFileResource f;
    ASSERT_TRUE(f.OpenMemory(bytes.data(), 30));
    EXPECT_EQ(f.GetMode(), kFileMemory);
    EXPECT_EQ(f.GetSize(), 34);

    uint8_t buf[40] = {};
    // The return value has two meanings: a read cut short gives the bytes copied, here 30 of 40,
    // while a complete one gives the element size, whatever the count.
    EXPECT_EQ(f.ReadBytes(buf, 4, 10), 30u);  // reaches past the end: the bytes copied
    EXPECT_EQ(buf[29], 30);
    EXPECT_EQ(f.ReadBytes(buf, 4, 1), 0u);

    ASSERT_TRUE(f.Seek(0, 0));
    EXPECT_EQ(f.ReadBytes(buf, 4, 2), 4u);  // a read inside the data: the element size
    EXPECT_EQ(f.GetPosition(), 8u);

    ASSERT_TRUE(f.Seek(-4, 2));
    EXPECT_EQ(f.GetPosition(), 26u);
    EXPECT_EQ(f.ReadBytes(buf, 2, 2), 4u);  // ends exactly at the end
    EXPECT_EQ(buf[0], 27);
    EXPECT_EQ(f.GetRemaining(), 0u);

    // The cases run in order and each starts where the last one left off. A target outside the
    // data fails but still moves the position to the nearer end: -11 from position 10 would be -1,
    // so it stops at 0. Origin 7 is not a valid one and fails too.
    struct SeekCase {
        int32_t offset;
        int origin;
        bool ok;
        uint32_t position;
    } seeks[] = {
        {0, 2, true, 30},   {-1, 0, false, 0},         {31, 0, false, 30},
        {5, 2, false, 30},  {-31, 2, false, 0},        {10, 0, true, 10},
        {-11, 1, false, 0}, {INT32_MAX, 1, false, 30}, {3, 7, false, 30},
    };
    for (const SeekCase& s : seeks) {
        EXPECT_EQ(f.Seek(s.offset, s.origin), s.ok) << s.offset << " from " << s.origin;
        EXPECT_EQ(f.GetPosition(), s.position) << s.offset << " from " << s.origin;
    }
    // Data opened from memory is read-only.
    EXPECT_FALSE(f.Write(buf, 1, 1));

    EXPECT_TRUE(f.CloseFile());
    // Closing drops the 30 bytes of data, and only the fixed 4 remain in the count.
    EXPECT_EQ(f.GetSize(), 4);
    EXPECT_EQ(f.ReadBytes(buf, 1, 1), 0u);
}

TEST(FileResource, StreamShortReadShowsTheBoxAndReturnsTheBytesRead) {
    qmtest::TempDir dir;
    std::string path = dir.WriteFile("ten.bin", "0123456789");
    // The short-read message is row 2 of table 22.
    qmtest::ScopedTextTables tables({{22, {"a", "b", "Read %d of %d elements"}}});
    plat::ScopedMessageBoxRecorder boxes;
    CFileResource f;
    ASSERT_TRUE(f.OpenFile(path.c_str(), kFileStream, "rb", false, nullptr, kAnySize));
    EXPECT_EQ(f.GetMode(), kFileStream);
    EXPECT_EQ(f.GetDataSize(), 10u);
    // The 10 bytes stay on disk, so unlike a memory file a stream adds nothing to its size.
    EXPECT_EQ(f.GetSize(), 4);
    char buf[16] = {};
    EXPECT_EQ(f.ReadBytes(buf, 2, 2), 2u);  // whole: the element size
    EXPECT_TRUE(boxes.Boxes().empty());
    // Four of the ten bytes are already used, so 6 remain. The box is given the 3 elements asked
    // for and then the whole ones read, 6 / 4 = 1.
    EXPECT_EQ(f.ReadBytes(buf, 4, 3), 6u);  // 6 of 12 bytes
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Read 3 of 1 elements"});
    EXPECT_EQ(boxes.Boxes()[0].caption, "Z5MessageBox");
}

TEST(FileResource, CompressedLooseFileRoundTrip) {
    qmtest::TempDir dir;
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 13);
    std::string path = dir.WriteFile("Map/0001.Z5M.ZIP", BuildCompressedFile(data));
    CFileResource f;
    // The path differs from the file written in its separator and in the case of its letters, and
    // must still find it.
    ASSERT_TRUE(f.OpenFile((dir.Path() + "\\MAP\\0001.z5m.zip").c_str(), kFileCompressed, "rb", false,
                           nullptr, kAnySize));
    EXPECT_EQ(f.GetMode(), kFileCompressed);
    EXPECT_EQ(f.GetDataSize(), 5000u);
    EXPECT_EQ(f.GetSize(), 5004);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), f.GetData()));
}

TEST(FileResource, CompressedLooseFileFailures) {
    std::vector<uint8_t> data(3000, 'q');
    std::vector<uint8_t> good = BuildCompressedFile(data);
    // Changes only the size stated in the first 4 bytes, lowest byte first, and leaves the
    // compressed stream as it was.
    auto withHeader = [&](uint32_t size) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(size >> (8 * i));
        return b;
    };
    // The ending of the message tells which stage failed: a file too short to hold its 4-byte size
    // fails as a read, anything later fails as an inflate. The garbage case states 0x0BB8, or
    // 3000, so that its stream is at fault and not its size.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string box;  // after "Cannot ... File [path]"
    } cases[] = {
        {"empty", {}, " / header"},
        {"shorter than its header", {1, 2, 3}, " / header"},
        {"header alone", std::vector<uint8_t>(good.begin(), good.begin() + 4),
         " (corrupted/incomplete data)"},
        {"truncated stream", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
         " (corrupted/incomplete data)"},
        {"stream without its check value", std::vector<uint8_t>(good.begin(), good.end() - 3),
         " (buffer error - expected: 3000)"},
        {"garbage stream", {0xb8, 0x0b, 0, 0, 1, 2, 3, 4, 5, 6}, " (corrupted/incomplete data)"},
        {"stated size too small", withHeader(100), " (buffer error - expected: 100)"},
        {"stated size beyond any inflation", withHeader(0xffffffff), " (corrupted/incomplete data)"},
    };
    for (const Case& c : cases) {
        qmtest::TempDir dir;
        std::string path = dir.WriteFile("f.zip", c.bytes);
        plat::ScopedMessageBoxRecorder boxes;
        CFileResource f;
        EXPECT_FALSE(f.OpenFile(path.c_str(), kFileCompressed, "rb", false, nullptr, kAnySize)) << c.what;
        // A failed open must leave the object closed, not holding a partly inflated buffer.
        EXPECT_FALSE(f.IsOpen()) << c.what;
        bool read = c.box.rfind(" / ", 0) == 0;
        std::string expected =
            std::string(read ? "Cannot Read File [" : "Cannot Uncompress File [") + path + "]" + c.box;
        EXPECT_EQ(Texts(boxes), std::vector<std::string>{expected}) << c.what;
    }
}

// A compressed loose file whose stream zlib writes at the level and with the
// strategy given, flushed whole after each of the pieces (each flush ends a
// block); the header states the size given, or the real one.
std::vector<uint8_t> CompressedFile(const std::vector<std::string>& pieces, int level, int strategy,
                                    int64_t statedSize = -1) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return {};
    // Leaves room for the stated size, which is filled in at the end, once the lengths of the
    // pieces have been added up.
    std::vector<uint8_t> out(4);
    uint32_t size = 0;
    uint8_t buffer[4096];
    for (size_t i = 0; i < pieces.size(); ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
        z.avail_in = uInt(pieces[i].size());
        size += uint32_t(pieces[i].size());
        // Only the last piece may finish the stream. A full flush also makes zlib forget its
        // history, so no later block refers back to an earlier piece.
        const int flush = i + 1 == pieces.size() ? Z_FINISH : Z_FULL_FLUSH;
        // A completely filled buffer means that zlib may have more output waiting, so it is called
        // again until some of the buffer stays free.
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // A negative argument asks for the real size. The parameter is 64 bits wide so that any 32-bit
    // size, 0 included, can still be stated.
    const uint32_t stated = statedSize < 0 ? size : uint32_t(statedSize);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(stated >> (8 * i));
    return out;
}

// Seeds of the compressed-file fuzz target: a stream of each kind of block
// (stored, fixed and dynamic codes), several blocks, nothing, and headers
// that state too little or too much. With QM_REFRESH_GOLDEN=1 this rewrites
// them.
TEST(FileResource, CompressedFileFuzzSeedsHoldEveryKindOfBlock) {
    std::string text;
    // The varying numbers, 0, 919, 838 and so on, keep the lines from being identical, while the
    // words around them repeat and leave something to compress.
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the map\n";
    // The stated size is an upper bound for a loose file: 10 for a longer text fails, while 100
    // for the 5 bytes of "short" opens.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    } seeds[] = {
        {"stored", CompressedFile({"stored bytes, no codes"}, 0, Z_DEFAULT_STRATEGY), true},
        {"fixed", CompressedFile({text}, 6, Z_FIXED), true},
        {"dynamic", CompressedFile({text}, 9, Z_DEFAULT_STRATEGY), true},
        {"huffman_only", CompressedFile({text}, 6, Z_HUFFMAN_ONLY), true},
        {"blocks", CompressedFile({"first ", std::string(300, 'r'), text}, 6, Z_DEFAULT_STRATEGY), true},
        {"empty", CompressedFile({""}, 6, Z_DEFAULT_STRATEGY), true},
        {"stated_short", CompressedFile({text}, 6, Z_DEFAULT_STRATEGY, 10), false},
        {"stated_long", CompressedFile({"short"}, 6, Z_DEFAULT_STRATEGY, 100), true},  // reads the 5 bytes
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        // More than the 4 header bytes means that the compressor produced a stream.
        ASSERT_GT(seed.bytes.size(), 4u);
        qmtest::TempDir dir;
        const std::string path = dir.WriteFile("f.zip", seed.bytes);
        plat::ScopedMessageBoxRecorder boxes;
        CFileResource f;
        EXPECT_EQ(f.OpenFile(path.c_str(), kFileCompressed, "rb", false, nullptr, kAnySize), seed.opens);
        EXPECT_TRUE(qmtest::MatchesFuzzSeed("compressed_file", seed.name, seed.bytes));
    }
}

TEST(FileResource, PackEntryThatDoesNotInflateToItsSizeFailsTheOpen) {
    // A pack entry must inflate to exactly its stated size, which is stricter than for a loose
    // file. The 12-byte text fails both when 13 is stated and when 11 is, the first as incomplete
    // data and the second as a full buffer.
    PackDirPlan root{"R", {}, {}};
    root.AddFile("good.txt", "good data");
    root.AddFile("garbage.txt", "x").storedOverride = Bytes("not a zlib stream");
    root.AddFile("longer.txt", "twelve bytes").sizeOverride = 13;
    root.AddFile("shorter.txt", "twelve bytes").sizeOverride = 11;
    root.AddFile("huge.txt", "tiny").sizeOverride = 0x7fffffff;
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", root).c_str()));
    // The same names on disk must not be read instead.
    for (const char* name : {"garbage.txt", "longer.txt", "shorter.txt"}) dir.WriteFile(name, "loose");
    struct Case {
        const char* path;
        const char* box;
    } cases[] = {
        {"garbage.txt", "Cannot Uncompress File [garbage.txt] (corrupted/incomplete data)"},
        {"longer.txt", "Cannot Uncompress File [longer.txt] (corrupted/incomplete data)"},
        {"shorter.txt", "Cannot Uncompress File [shorter.txt] (buffer error - expected: 11)"},
        {"huge.txt", "Cannot Uncompress File [huge.txt] (corrupted/incomplete data)"},
    };
    for (const Case& c : cases) {
        plat::ScopedMessageBoxRecorder boxes;
        CFileResource f;
        // The open must fail on the damaged entry itself, with its one inflate box, and not go on
        // to look for a loose file.
        EXPECT_FALSE(f.OpenFile(c.path, kFileStream, "rb", true, &pack, kAnySize)) << c.path;
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(Texts(boxes), std::vector<std::string>{c.box});
    }
    CFileResource f;
    ASSERT_TRUE(f.OpenFile("GOOD.TXT", kFileStream, "rb", true, &pack, kAnySize));
    EXPECT_EQ(Data(f), "good data");
    // A stream was asked for, but a pack entry is inflated into memory and so reports the memory
    // mode.
    EXPECT_EQ(f.GetMode(), kFileMemory);
}

TEST(FileResource, MissingFileAsksRetryOrCancel) {
    qmtest::TempDir dir;
    // Rows 11 and 12 of table 0 supply the text and the caption of the box, so the table needs at
    // least 13 rows.
    std::vector<std::string> rows(13, "");
    rows[11] = "File not found.";
    rows[12] = "Data Error";
    qmtest::ScopedTextTables texts({{0, rows}});
    plat::ScopedMessageBoxRecorder boxes;
    // The queued Retry makes the open look a second time. Nothing is queued for the second box,
    // and its default answer ends the attempt.
    boxes.QueueAnswer(plat::IDRETRY);
    std::string path = dir.Path() + "/nothing.dat";
    CFileResource f;
    EXPECT_FALSE(f.OpenFile(path.c_str(), kFileStream, "rb", false, nullptr, kAnySize));
    ASSERT_EQ(boxes.Boxes().size(), 2u);  // Retry, then the default answer Cancel
    // Drops the two boxes already counted, so the next count belongs to the folder alone.
    boxes.Clear();
    EXPECT_FALSE(f.OpenFile(dir.Path().c_str(), kFileCompressed, "rb", false, nullptr,
                            kAnySize));  // a folder is no file
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    path = dir.Path();
    for (const auto& b : boxes.Boxes()) {
        EXPECT_EQ(b.text, "File not found. [" + path + "]");
        EXPECT_EQ(b.caption, "Data Error");
        EXPECT_EQ(b.type, plat::MB_RETRYCANCEL);
    }
}

TEST(FileResource, PathLongerThanItsFieldFailsTheOpen) {
    qmtest::TempDir dir;
    // Sizes the name so that folder, separator and name come to 127 characters wherever the
    // temporary folder lies, as long as its own path has at most 125. That is the longest path
    // accepted; the "b" added below makes 128.
    std::string name(127 - dir.Path().size() - 1, 'a');
    std::string fits = dir.WriteFile(name, "fits");
    std::string tooLong = dir.WriteFile(name + "b", "does not");
    ASSERT_EQ(fits.size(), 127u);
    CFileResource f;
    EXPECT_TRUE(f.OpenFile(fits.c_str(), kFileStream, "rb", false, nullptr, kAnySize));
    plat::ScopedMessageBoxRecorder boxes;
    EXPECT_FALSE(f.OpenFile(tooLong.c_str(), kFileStream, "rb", false, nullptr, kAnySize));
    EXPECT_FALSE(f.IsOpen());
    // The length is refused with a box of its own, and the prompt for a missing file does not
    // follow.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("path too long"), std::string::npos);
}

TEST(FileResource, WritingReplacesTheFileWhenClosed) {
    qmtest::TempDir dir;
    std::string path = dir.WriteFile("QM_Window.INF", "old contents");
    CFileResource f;
    ASSERT_TRUE(f.OpenFile(path.c_str(), kFileStream, "wb", false, nullptr, kAnySize));
    EXPECT_TRUE(f.Write("new", 1, 3));
    std::vector<uint8_t> now;
    // Reads the path while the file is still open for writing: the new bytes must not be visible
    // there before CloseFile.
    ASSERT_TRUE(plat::ReadWholeFile(path, now));
    EXPECT_EQ(now, Bytes("old contents"));  // a crash here would leave the old file
    EXPECT_TRUE(f.CloseFile());
    ASSERT_TRUE(plat::ReadWholeFile(path, now));
    EXPECT_EQ(now, Bytes("new"));
    // The folder must hold only the finished file, with nothing left over from the writing.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"QM_Window.INF"});
}

TEST(FileResource, DiscardedFileIsRestoredFromWhereItCameFrom) {
    PackDirPlan root{"R", {}, {}};
    root.AddFile("DATABASE/0006.Z5D", "from the pack");
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", root).c_str()));
    CPackFile* previous = g_pPackFile;
    // Restore is given no pack, so the global pointer is set to the same archive before the file
    // is opened.
    g_pPackFile = &pack;
    CFileResource f;
    // The name carries a leading ".\" and backslashes, while the pack was built with forward
    // slashes; both must lead to the same entry.
    ASSERT_TRUE(f.OpenFile(".\\DATABASE\\0006.Z5D", kFileStream, "rb", true, &pack, kAnySize));
    EXPECT_TRUE(f.Discard());
    EXPECT_TRUE(f.IsDiscarded());
    EXPECT_FALSE(f.IsOpen());
    // Discarding frees the data but keeps what is needed to find it again, so only the fixed 4
    // bytes are still counted.
    EXPECT_EQ(f.GetSize(), 4);
    EXPECT_TRUE(f.Restore());
    EXPECT_FALSE(f.IsDiscarded());
    EXPECT_EQ(Data(f), "from the pack");
    g_pPackFile = previous;

    CFileResource never;
    // A file that was never opened has nothing to come back from, so Discard reports failure, yet
    // the object is marked as discarded.
    EXPECT_FALSE(never.Discard());
    EXPECT_TRUE(never.IsDiscarded());
}

TEST(FileResource, CachedFileIsDiscardedOverBudgetAndRestoredAtItsNextUse) {
    PackDirPlan root{"R", {}, {}};
    root.AddFile("a.dat", std::string(100, 'a'));
    root.AddFile("b.dat", std::string(200, 'b'));
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", root).c_str()));
    CPackFile* previous = g_pPackFile;
    g_pPackFile = &pack;
    {
        // Makes the cache create CFileResource objects for kind 0, which the casts below rely on.
        // The inner block ends the cache and this factory before the global pack pointer is put
        // back.
        ScopedResourceEntryFactory files(FileResourceFactory());
        CResourceCache cache;
        cache.SetBudget(1000);
        auto* a = static_cast<CFileResource*>(cache.CreateObject(0));
        auto* b = static_cast<CFileResource*>(cache.CreateObject(0));
        ASSERT_TRUE(a->OpenFile("a.dat", kFileStream, "rb", true, &pack, kAnySize));
        ASSERT_TRUE(b->OpenFile("b.dat", kFileStream, "rb", true, &pack, kAnySize));
        cache.AddEntry(a);
        cache.AddEntry(b);
        // Each entry counts its data plus 4 bytes, 308 in all, well within the budget of 1000.
        EXPECT_EQ(cache.GetBytesHeld(), 104u + 204u);
        // An acquired entry may not be discarded. With b held, the cache can get down to 204 bytes
        // at best, which is still over the 150 set next.
        cache.AcquireEntry(b->GetId());
        EXPECT_FALSE(cache.SetBudget(150));  // only a may go; b in use keeps the cache over budget
        EXPECT_TRUE(a->IsDiscarded());
        EXPECT_EQ(cache.GetBytesHeld(), 204u);
        // Must come before a is fetched: bringing a back makes 308 bytes again, and only a
        // released b can be dropped to get under 150.
        cache.ReleaseEntry(b->GetId());
        EXPECT_EQ(cache.GetEntry(a->GetId()), a);  // a comes back, b goes for it
        EXPECT_EQ(Data(*a), std::string(100, 'a'));
        EXPECT_TRUE(b->IsDiscarded());
        EXPECT_EQ(cache.GetBytesHeld(), 104u);
    }
    g_pPackFile = previous;
}

TEST(FileResource, CacheEntryOfTheDefaultKindIsAFile) {
    ScopedResourceEntryFactory files(FileResourceFactory());
    CResourceCache cache;
    // This object is never added to the cache, so the test owns it and has to delete it.
    std::unique_ptr<CMsgObject> entry(cache.CreateObject(0));
    EXPECT_NE(dynamic_cast<CFileResource*>(entry.get()), nullptr);
}

}  // namespace

namespace {

// A pack entry of a few kilobytes that inflates one byte past the largest
// file its reader takes is refused before the memory is taken: the reader
// fails with the inflate box, whatever the entry would have held (here a
// table of one skipped column, which the reader would take whole).
TEST(FileResource, AnEntryPastItsReadersMaximumIsRefusedBeforeItInflates) {
    // Describes one reader: the entry it opens, the largest file it takes, and a call that returns
    // true only if the load succeeded.
    struct Case {
        const char* what;
        const char* entry;
        uint32_t maximum;
        std::function<bool()> load;
    };
    const Case cases[] = {
        {"an item table", "DATABASE/0007.Z5D", DATA_TABLE_MAX_FILE_BYTES,
         [] {
             CDataTable table;
             return table.LoadDataTable(7) && table.GetRowCount() > 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A table of one skipped column: 4 + 4 + 1 + 2 bytes, then its rows.
        const uint32_t rows = (c.maximum - 11) / 65535 + 1;
        // The row count is rounded so that the size passes the maximum by at least 1 and at most
        // 65535 bytes. Apart from the head the contents are zeros, which is why the stored entry
        // comes out so small.
        std::vector<uint8_t> bytes(11 + size_t(rows) * 65535, 0);
        ASSERT_GT(bytes.size(), c.maximum);
        // The row count is written in two bytes, which is enough for a maximum of up to 65535 *
        // 65535 + 10 bytes. The width 0xFFFF matches the 65535 bytes laid out for each row.
        const uint8_t head[] = {1, 0, 0, 0, uint8_t(rows), uint8_t(rows >> 8), 0, 0, kColSkip, 0xFF, 0xFF};
        std::memcpy(bytes.data(), head, sizeof head);
        PackDirPlan root{"R", {}, {}};
        root.AddFile(c.entry, std::move(bytes));
        qmtest::TempDir dir;
        CPackFile pack;
        ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", root).c_str()));
        uint32_t size = 0, stored = 0;
        ASSERT_TRUE(pack.FindPackEntry(c.entry, &size, &stored));
        // Shows that the entry as stored is far below the maximum, so a refusal has to come from
        // the size it would inflate to.
        EXPECT_LT(stored, c.maximum / 256) << "a small entry";
        CPackFile* previousPack = g_pPackFile;
        const bool previousUse = g_bUsePackFile;
        const std::string previousFolder = GetDatabaseFolder();
        g_pPackFile = &pack;
        g_bUsePackFile = true;
        // The loader builds its path from this folder, and ".\DATABASE" leads it to the entry of
        // the same name in the pack.
        SetDatabaseFolder(".\\DATABASE");
        plat::ScopedMessageBoxRecorder boxes;
        EXPECT_FALSE(c.load());
        const std::vector<std::string> texts = Texts(boxes);
        // Only the first box is checked, since the loader may add one of its own after the file's.
        EXPECT_TRUE(!texts.empty() && texts[0].starts_with("Cannot Uncompress File"))
            << (texts.empty() ? "no box" : texts[0]);
        SetDatabaseFolder(previousFolder);
        g_bUsePackFile = previousUse;
        // The pack lives only for this pass of the loop, so the global must stop pointing at it
        // before the pass ends.
        g_pPackFile = previousPack;
    }
}

}  // namespace
