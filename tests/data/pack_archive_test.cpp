/*
 * Checks CPackFile, which finds, reads and lists files in a single pack file. Most tests plan a
 * tree as a PackDirPlan, turn it into bytes with BuildPack or WritePack, open the result and
 * compare lookups, reads or the listing with the plan. Others damage those bytes or lay out an
 * index by hand, to fix what is still found when the index is broken, too large or too deep.
 * Opening checks only the head of the file; the index is read by lookups and listings, so damage
 * there shows up in those calls and not in OpenPack.
 */
#include "data/pack_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/file_resource.h"
#include "data/pack_format.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/golden_image.h"

namespace {

using qmtest::Bytes;

PackDirPlan SamplePack() {
    PackDirPlan root{"QM", {}, {}};
    root.AddFile("DATABASE/0037.Z5D", "db37");
    root.AddFile("Sub/Deep/Bin.dat", "deep");
    root.AddFile("Sub/file.txt", "sub file");
    root.AddFile("top.txt", "top");
    root.AddFile("caf\xc3\xa9.txt", "utf8 name");
    // The literals are split because a hex escape takes in every hex digit that follows: in one
    // piece, the d of "dir" would become part of \xa0.
    root.AddFile(
        "\x82\xa0"
        "dir/\x82\xa0.txt",
        "sjis name");
    return root;
}

// What the client reads for path through the pack, or "<none>".
std::string Lookup(CPackFile& pack, const std::string& path) {
    // Preset to 7, so that the zeros expected after a miss must have been written by the lookup.
    uint32_t size = 7, stored = 7;
    if (!pack.FindPackEntry(path.c_str(), &size, &stored)) {
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(stored, 0u);
        return "<none>";
    }
    CFileResource file;
    // Asks twice: first the index, then a real open through the pack. "<failed>" marks an entry
    // that the index knows but that cannot be opened, apart from a plain miss.
    if (!file.OpenFile(path.c_str(), kFileStream, "rb", true, &pack, 1u << 20)) return "<failed>";
    EXPECT_TRUE(file.IsFromPack());
    EXPECT_EQ(file.GetDataSize(), size);
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetDataSize());
}

TEST(PackArchive, LookupFindsEntriesLikeTheGame) {
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "QuillMarrow.DAT", SamplePack(), 0x5a).c_str()));
    EXPECT_EQ(pack.GetNameKey(), 0x5a);
    // Folder components that match nothing are skipped, while the last component is looked up only
    // in the folder reached by then. So "Sub/top.txt" fails with no return to the root, and
    // "top.txt/" fails because its last component is empty. In the last case the folder differs in
    // one byte and is skipped, and the root has no file of that name.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"database/0037.z5d", "db37"},
        {"DATABASE\\0037.Z5D", "db37"},
        {"DataBase/0037.z5D", "db37"},
        {"sub\\DEEP/bin.DAT", "deep"},
        {"QM/top.txt", "top"},  // begins with the root's own name
        {"qm\\Sub\\file.txt", "sub file"},
        {".\\DATABASE\\0037.Z5D", "db37"},     // "." is no folder of the pack: skipped
        {"Sub/Missing/file.txt", "sub file"},  // a missing folder is skipped
        {"Sub/Deep/Missing/bin.dat", "deep"},
        {"\\top.txt", "top"},  // empty component: skipped too
        {"Sub//Deep\\\\Bin.dat", "deep"},
        {"Sub/top.txt", "<none>"},  // files are looked up in the deepest folder matched
        {"top.txt/", "<none>"},
        {"nothing.txt", "<none>"},
        {"", "<none>"},
        {"CAF\xc3\xa9.TXT", "utf8 name"},  // ASCII letters fold, other bytes compare exactly
        {"CAF\xc3\x89.TXT", "<none>"},
        {"\x82\xa0"
         "DIR/\x82\xa0.TXT",
         "sjis name"},
        {"\x82\xa1"
         "dir/\x82\xa0.txt",
         "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lookup(pack, c.path), c.expected) << c.path;
}

TEST(PackArchive, AtMostAHundredFoldersMatchInOneLookup) {
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", SamplePack()).c_str()));
    std::string hundred, more;
    // Every "QM/" matches the root's own name and counts as a folder matched, though the pack has
    // no nested QM. One hundred of them still lead to top.txt; one more makes the lookup fail.
    for (int i = 0; i < 100; ++i) hundred += "QM/";
    more = hundred + "QM/";
    // Longer than any path a file may be opened with: ask the pack itself.
    uint32_t size = 0, stored = 0;
    EXPECT_NE(pack.FindPackEntry((hundred + "top.txt").c_str(), &size, &stored), nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(pack.FindPackEntry((more + "top.txt").c_str(), &size, &stored), nullptr);
}

// The stream a caller gets from FindPackEntry and the positioned reads that
// files opened from the pack use meet the same bytes, whatever the order;
// a positioned read past the end of the pack fails.
TEST(PackArchive, StreamAndPositionedReadsAgree) {
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", SamplePack()).c_str()));
    uint32_t size = 0, stored = 0;
    uint64_t offset = 0;
    ASSERT_TRUE(pack.LocatePackEntry("Sub/file.txt", &size, &stored, &offset));
    // Leaves the pack's stream at the start of the entry's stored bytes, where ReadStored further
    // down takes it up.
    FILE* stream = pack.FindPackEntry("Sub/file.txt", &size, &stored);
    ASSERT_NE(stream, nullptr);
    const uint8_t* at = pack.ReadStoredAt(offset, stored);
    ASSERT_NE(at, nullptr);
    // Copied at once, so the comparison does not depend on the returned pointer outliving the
    // reads that follow.
    std::vector<uint8_t> positioned(at, at + stored);
    CFileResource between;  // a file opened from the pack in between
    ASSERT_TRUE(between.OpenFile("top.txt", kFileStream, "rb", true, &pack, 1u << 20));
    EXPECT_EQ(between.GetDataSize(), 3u);
    // Neither the positioned read nor the file opened in between may have moved the stream, or
    // other bytes would come back here.
    const uint8_t* read = pack.ReadStored(stored);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(read, read + stored), positioned);

    uint32_t s = 9, st = 9;
    uint64_t o = 9;
    EXPECT_FALSE(pack.LocatePackEntry("Sub/none.txt", &s, &st, &o));
    EXPECT_EQ(s + st + o, 0u);
    EXPECT_EQ(pack.ReadStoredAt(offset, uint32_t(1) << 30), nullptr);
    // The offset is 2^64 - 3, so adding 8 wraps round to 5. A bounds check on the plain sum would
    // take this for a read near the start of the pack.
    EXPECT_EQ(pack.ReadStoredAt(~uint64_t(0) - 2, 8), nullptr);
}

// Entries of every size around the read-ahead window, read in order, backwards
// and interleaved: each comes back whole, whatever the window held before.
TEST(PackArchive, EntriesAroundTheReadAheadWindowComeBackWhole) {
    const uint32_t window = CPackFile::kReadWindow;
    // The third entry starts about 1005 bytes in and is 100 short of a window, so it crosses a
    // window's edge. Two halves fill one window, one entry is larger than any window, and an empty
    // one sits among the last.
    const uint32_t sizes[] = {5,          1000,       window - 100, window + 7, 3,
                              window / 2, window / 2, 2 * window,   0,          17};
    PackDirPlan root{"QM", {}, {}};
    std::vector<std::string> names, contents;
    uint32_t seed = 12345;
    for (uint32_t size : sizes) {
        std::string data(size, '\0');
        // The fixed seed gives the same bytes in every run, and the top byte of the generator is
        // its least regular one. Data that compressed would be stored far smaller and miss the
        // window sizes chosen above.
        for (char& c : data) c = char((seed = seed * 1103515245u + 12345u) >> 24);  // does not compress
        names.push_back("F/" + std::to_string(names.size()) + ".bin");
        contents.push_back(data);
        root.AddFile(names.back(), data);
    }
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", root).c_str()));
    const size_t n = names.size();
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i) order.push_back(i);
    for (size_t i = n; i-- > 0;) order.push_back(i);
    // Takes entries from both ends in turn: with 10 entries the order is 0, 9, 1, 8, 2, 7 and so
    // on. This makes far jumps in both directions after the forward and backward passes.
    for (size_t i = 0; i < n; ++i) order.push_back(i % 2 ? n - 1 - i / 2 : i / 2);
    for (size_t i : order) {
        CFileResource file;
        ASSERT_TRUE(file.OpenFile(names[i].c_str(), kFileStream, "rb", true, &pack, 1u << 20)) << names[i];
        ASSERT_EQ(file.GetDataSize(), contents[i].size()) << names[i];
        EXPECT_EQ(std::memcmp(contents[i].data(), file.GetData(), contents[i].size()), 0) << names[i];
    }
}

TEST(PackArchive, ListsTheTree) {
    qmtest::TempDir dir;
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", SamplePack(), 7).c_str()));
    std::vector<std::string> seen;
    EXPECT_TRUE(pack.ForEachEntry([&](const CPackFile::EntryInfo& e) {
        seen.push_back(e.path + (e.isDirectory ? "" : " " + std::to_string(e.size)));
    }));
    // In each folder the subfolders come before the files, each followed directly by its own
    // contents, and both kinds keep the order in which they were added. Paths leave out the root's
    // name, and a folder's path ends in a slash.
    std::vector<std::string> expected = {"DATABASE/",
                                         "DATABASE/0037.Z5D 4",
                                         "Sub/",
                                         "Sub/Deep/",
                                         "Sub/Deep/Bin.dat 4",
                                         "Sub/file.txt 8",
                                         "\x82\xa0"
                                         "dir/",
                                         "\x82\xa0"
                                         "dir/\x82\xa0.txt 9",
                                         "top.txt 3",
                                         "caf\xc3\xa9.txt 9"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(pack.GetRootName(), "QM");
}

TEST(PackArchive, WriterRefusesNamesTheReaderWouldRefuse) {
    PackDirPlan root{"R", {}, {}};
    root.AddFile(std::string(255, 'n'), "fits");
    EXPECT_FALSE(BuildPack(root, 0).empty());
    root.AddFile(std::string(256, 'n'), "does not");
    std::string error;
    // One name that is too long refuses the whole pack: the result is empty even though the other
    // file would fit.
    EXPECT_TRUE(BuildPack(root, 0, &error).empty());
    EXPECT_NE(error.find("longer than 255"), std::string::npos);
}

TEST(PackArchive, PackWithoutStreamFindsNothing) {
    // Never opened, so lookup and listing have to fail by themselves, and the lookup must still
    // clear its sizes.
    CPackFile pack;
    uint32_t size = 1, stored = 1;
    EXPECT_EQ(pack.FindPackEntry("top.txt", &size, &stored), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(pack.ForEachEntry([](const CPackFile::EntryInfo&) {}));
}

// Offset of the first record (key 0) of name: its u32 length.
size_t NameLengthAt(const std::vector<uint8_t>& bytes, const std::string& name) {
    // Searches for the length word and the name together, since the bare name could also turn up
    // in file contents. Only the low byte of the length is set, so the name must be shorter than
    // 256 bytes, and the pack must have key 0 for its names to be readable.
    std::vector<uint8_t> record = {uint8_t(name.size()), 0, 0, 0};
    record.insert(record.end(), name.begin(), name.end());
    auto it = std::search(bytes.begin(), bytes.end(), record.begin(), record.end());
    EXPECT_NE(it, bytes.end()) << name;
    return size_t(it - bytes.begin());
}

// Overwrites four bytes, low byte first. It never grows the vector, so all four must already
// exist.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

// One way to spoil a good pack: apply edits a fresh copy of the bytes, and the lookups then run in
// the order given.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    std::vector<std::pair<const char*, const char*>> lookups;  // path, expected
};

TEST(PackArchive, DamagedIndexFailsTheLookupsThatReachIt) {
    PackDirPlan root{"R", {}, {}};
    root.AddFile("a/one.txt", "one");
    root.AddFile("b/two.txt", "two");
    root.AddFile("first.txt", "first");
    root.AddFile("last.txt", "last");
    std::vector<uint8_t> good = BuildPack(root, 0);
    // A folder holds its name, the folder count, the file count, the folder records and then the
    // file records. Damage therefore hides what comes after it: a bad name on folder b leaves
    // a/one.txt within reach but loses first.txt. A bad stored size inside folder a does not hide
    // b, because a's own size still tells where b begins.
    std::vector<Damage> cases = {
        {"root name longer than 255 bytes",
         [](auto& b) { PutU32(b, pack::kRootOffset, 256); },
         {{"first.txt", "<none>"}, {"a/one.txt", "<none>"}}},
        {"a folder name longer than 255 bytes",
         [](auto& b) { PutU32(b, NameLengthAt(b, "b"), 300); },
         {{"a/one.txt", "one"}, {"b/two.txt", "<none>"}, {"first.txt", "<none>"}}},
        {"file count running past the end",
         [](auto& b) { PutU32(b, pack::kRootOffset + 4 + 1 + 4, 100000); },
         {{"first.txt", "first"}, {"last.txt", "last"}, {"missing.txt", "<none>"}}},
        {"folder count running past the end",
         [](auto& b) { PutU32(b, pack::kRootOffset + 4 + 1, 0xffffffff); },
         {{"a/one.txt", "one"}, {"b/two.txt", "two"}, {"first.txt", "<none>"}}},
        {"folder size running past the end",
         [](auto& b) { PutU32(b, NameLengthAt(b, "a") + 4 + 1, 0x7fffffff); },
         {{"a/one.txt", "<none>"}, {"b/two.txt", "<none>"}, {"first.txt", "<none>"}}},
        {"stored size running past the end",
         [](auto& b) { PutU32(b, NameLengthAt(b, "last.txt") + 4 + 8 + 4, 1000000); },
         {{"first.txt", "first"}, {"last.txt", "<none>"}}},
        {"stored size running past its folder",
         [](auto& b) { PutU32(b, NameLengthAt(b, "one.txt") + 4 + 7 + 4, 40); },
         {{"a/one.txt", "<none>"}, {"b/two.txt", "two"}}},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        qmtest::TempDir dir;
        CPackFile pack;
        // The head of the file is intact in every case, so the open succeeds and the damage is met
        // only later.
        ASSERT_TRUE(pack.OpenPack(dir.WriteFile("p.dat", bytes).c_str())) << d.what;
        // All lookups of a case use the same CPackFile, so a later one also has to cope with what
        // an earlier one left behind at the damage.
        for (auto& [path, expected] : d.lookups)
            EXPECT_EQ(Lookup(pack, path), expected) << d.what << ": " << path;
        // The listing visits the entire index, so it meets the damage wherever it lies and must
        // report it.
        EXPECT_FALSE(pack.ForEachEntry([](const CPackFile::EntryInfo&) {})) << d.what;
    }
}

// Crafted indexes of nothing but records: what the nodes keep stays within
// the budget of the index bytes read, and a node that would pass it keeps
// the records read before, as at damage.
TEST(PackArchive, IndexMemoryIsBoundedByTheIndexBytesRead) {
    auto pack = [](uint32_t dirs, uint32_t files, const std::vector<uint8_t>& records) {
        // The pack in front of :: is still the namespace, as name lookup there passes over
        // variables such as this lambda. The bytes between the magic and the root are left zero,
        // so the key is 0 and names stand as written.
        std::vector<uint8_t> b(pack::kMagic, pack::kMagic + pack::kMagicSize);
        b.resize(pack::kRootOffset, 0);
        b.insert(b.end(), {1, 0, 0, 0, 'R'});  // the root's name
        for (uint32_t count : {dirs, files}) {
            b.resize(b.size() + 4);
            PutU32(b, b.size() - 4, count);
        }
        b.insert(b.end(), records.begin(), records.end());
        return b;
    };
    constexpr uint32_t kCount = 500000;
    // Files of empty names (16 bytes each), then one that is looked up.
    std::vector<uint8_t> files(size_t(kCount) * 16, 0);
    // The name's length and letters, then a size of 1 and a stored size of 0, so no data has to
    // follow the record.
    const uint8_t last[] = {8, 0, 0, 0, 'l', 'a', 's', 't', '.', 't', 'x', 't',
                            1, 0, 0, 0, 0,   0,   0,   0,   0,   0,   0,   0};
    files.insert(files.end(), std::begin(last), std::end(last));
    // Folders of empty names, each holding an empty node (20 bytes each).
    std::vector<uint8_t> dirs;
    // Each 20 bytes are an empty name, a node size of 12, and a node made of an empty name and two
    // zero counts.
    for (uint32_t i = 0; i < kCount; ++i)
        dirs.insert(dirs.end(), {0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    qmtest::TempDir dir;
    {
        CPackFile p;
        ASSERT_TRUE(p.OpenPack(dir.WriteFile("files.dat", pack(0, kCount + 1, files)).c_str()));
        uint32_t size = 0, stored = 0;
        uint64_t offset = 0;
        EXPECT_TRUE(p.LocatePackEntry("LAST.TXT", &size, &stored, &offset));  // every record is kept
        EXPECT_EQ(size, 1u);
        // Besides the records, the root's head takes 13 bytes: 4 for the name length, 1 for the
        // name and 4 for each count. The 32 leaves room for that.
        EXPECT_LE(p.GetIndexBytesRead(), files.size() + 32);
        EXPECT_LE(p.GetIndexMemory(),
                  PACK_INDEX_MEMORY_BASE + PACK_INDEX_MEMORY_PER_BYTE * p.GetIndexBytesRead());
    }
    {
        CPackFile p;
        ASSERT_TRUE(p.OpenPack(dir.WriteFile("dirs.dat", pack(kCount, 0, dirs)).c_str()));
        size_t listed = 0;
        // Eight bytes a folder record pay for less than the record and its
        // node: the budget runs out, and the listing stops there.
        EXPECT_FALSE(p.ForEachEntry([&](const CPackFile::EntryInfo&) { ++listed; }));
        // The listing has to get well under way before the budget stops it, so an early failure
        // for some other reason does not pass.
        EXPECT_GT(listed, 1000u);
        EXPECT_LT(listed, kCount);
        // The bound must hold after the stop too: a record that would exceed the budget is not
        // kept.
        EXPECT_LE(p.GetIndexMemory(),
                  PACK_INDEX_MEMORY_BASE + PACK_INDEX_MEMORY_PER_BYTE * p.GetIndexBytesRead());
    }
}

// A chain of nested folders as deep as its bytes allow: the listing goes
// as deep as a lookup does and no further, so the paths it keeps stay short.
TEST(PackArchive, AListingGoesNoDeeperThanALookup) {
    constexpr int kDepth = 5000;
    // Built from the inside out. Every level puts 20 bytes in front: its own empty name, the
    // counts 1 and 0, and a nameless record whose size word, at byte 16, covers the node built so
    // far. The sizes run 12, 32, 52 and so on, up to 99,992 bytes for the whole chain.
    std::vector<uint8_t> node(12, 0);  // the innermost: no name, no records
    for (int level = 1; level < kDepth; ++level) {
        std::vector<uint8_t> outer = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        PutU32(outer, 16, uint32_t(node.size()));
        outer.insert(outer.end(), node.begin(), node.end());
        node = std::move(outer);
    }
    std::vector<uint8_t> bytes(pack::kMagic, pack::kMagic + pack::kMagicSize);
    bytes.resize(pack::kRootOffset, 0);
    bytes.insert(bytes.end(), node.begin(), node.end());
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("pack_index", "nested_folders", bytes));
    qmtest::TempDir dir;
    CPackFile p;
    ASSERT_TRUE(p.OpenPack(dir.WriteFile("deep.dat", bytes).c_str()));
    size_t listed = 0, longest = 0;
    // Returns false because folders remain below the depth where it stops; the calls made up to
    // there still count.
    EXPECT_FALSE(p.ForEachEntry([&](const CPackFile::EntryInfo& e) {
        ++listed;
        longest = std::max(longest, e.path.size());
    }));
    EXPECT_EQ(listed, size_t(pack::kMaxDirectoryMatches));  // each path one '/' longer
    // The folders have no names, so each level adds just its slash and the longest path equals the
    // number of levels listed.
    EXPECT_EQ(longest, size_t(pack::kMaxDirectoryMatches));
}

TEST(PackArchive, BadMagicOrShortFileIsRefusedWithBothBoxes) {
    // The first box carries Korean text in the code page set here, which is why the check below
    // converts it with ToUtf8 before comparing.
    plat::ScopedCodePage korean(plat::CP_KOREAN);
    std::vector<uint8_t> good = BuildPack(SamplePack(), 0);
    std::vector<uint8_t> badMagic = good;
    badMagic[9] = 'f';
    // A valid magic is not enough: the head up to the root must be there in full, so 14 bytes fail
    // like an empty file.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"bad magic", badMagic},
        {"shorter than the magic", std::vector<uint8_t>(good.begin(), good.begin() + 9)},
        {"magic without key", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        qmtest::TempDir dir;
        // A new recorder for each case, so the count of two belongs to this open alone.
        plat::ScopedMessageBoxRecorder boxes;
        CPackFile pack;
        EXPECT_FALSE(pack.OpenPack(dir.WriteFile("p.dat", c.bytes).c_str())) << c.what;
        EXPECT_FALSE(pack.IsOpen());
        // The order counts as well: first the message about the file's format, then the general
        // one about the failed open.
        ASSERT_EQ(boxes.Boxes().size(), 2u) << c.what;
        EXPECT_EQ(plat::ToUtf8(boxes.Boxes()[0].text), "올바른 Pack 파일이 아닙니다.");
        EXPECT_EQ(boxes.Boxes()[1].text, "OpenPack Faild.");
        for (const auto& b : boxes.Boxes()) EXPECT_EQ(b.caption, "Z5MessageBox");
    }
    plat::ScopedMessageBoxRecorder boxes;
    CPackFile pack;
    EXPECT_FALSE(pack.OpenPack("/nonexistent/QuillMarrow.DAT"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);  // nothing to check: only the open failed
    EXPECT_EQ(boxes.Boxes()[0].text, "OpenPack Faild.");
}

TEST(PackArchive, EveryTruncationIsReadSafely) {
    // Catches the boxes raised by every length too short to open; their content is checked in the
    // test before this one.
    plat::ScopedMessageBoxRecorder boxes;
    PackDirPlan root{"R", {}, {}};
    root.AddFile("a/one.txt", "one");
    root.AddFile("first.txt", "first");
    std::vector<uint8_t> good = BuildPack(root, 0x33);
    qmtest::TempDir dir;
    // Includes the full length, the only one at which both files must be found.
    for (size_t len = 0; len <= good.size(); ++len) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(len));
        CPackFile pack;
        bool open = pack.OpenPack(dir.WriteFile("p.dat", bytes).c_str());
        // Whether the open succeeds depends on the head alone. From kRootOffset on, even a pack
        // without a single index byte opens, and its lookups then find nothing.
        EXPECT_EQ(open, len >= pack::kRootOffset) << len;
        for (const char* path : {"a/one.txt", "first.txt"}) {
            std::string got = Lookup(pack, path);
            bool whole = len == good.size();
            if (whole) {
                EXPECT_NE(got, "<none>") << path;
            }
            if (got != "<none>") {
                // A file that is found must come back whole. A partly read one, or "<failed>" for
                // an entry whose data is cut off, breaks this check.
                EXPECT_TRUE(got == "one" || got == "first") << len << " " << path << " " << got;
            }
        }
    }
}

}  // namespace
