// The album's picture store in a temporary folder: signatures against fixed
// values, the two files and the catalogue written and read back, files that
// were changed, moved or recorded with hostile sizes refused, paths that
// leave their folder refused, and the catalogue files' odd lines.
#include "windows/features/album_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "platform/paths.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kOwn = "Tester@World1";

std::vector<uint8_t> CountingBytes(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(first + i);
    return bytes;
}

std::string Signature(const std::string& folder, const std::vector<uint8_t>& data) {
    uint32_t words[ALBUM_SIGNATURE_WORDS];
    ComputeFileSignature(folder, data.data(), data.size(), words);
    return FormatSignature(words);
}

class AlbumStoreTest : public ::testing::Test {
protected:
    std::string Root() const { return m_dir.Path() + "/Album"; }
    void SetUp() override { fs::create_directory(Root()); }

    // Writes both files of an entry through the store, as saving a page does.
    bool Save(CAlbumStore& store, const std::string& folder, const std::string& name,
              const std::vector<uint8_t>& picture, const std::vector<uint8_t>& thumbnail,
              const std::string& desc = "") {
        CAlbumEntry record;
        store.GetEntry(folder, name, record);
        record.m_description = desc;
        record.m_pictureSize = uint32_t(picture.size());
        if (!store.WritePicture(folder, name, record, picture.data(), record.m_pictureSize)) return false;
        store.GetEntry(folder, name, record);
        record.m_thumbnailSize = uint32_t(thumbnail.size());
        return store.WriteThumbnail(folder, name, record, thumbnail.data(), record.m_thumbnailSize);
    }
    // Reads the picture the way the view does: its recorded size, a check,
    // then the read.
    bool Shows(const CAlbumStore& store, const std::string& folder, const std::string& name) {
        CAlbumEntry record;
        if (!store.GetEntry(folder, name, record) || !store.CanRead(folder, name, false)) return false;
        std::vector<uint8_t> buffer(record.m_pictureSize);
        return store.ReadPicture(folder, name, buffer.data(), record.m_pictureSize);
    }
    CAlbumStore Reloaded() {
        CAlbumStore store(Root(), kOwn);
        store.ScanIndexFiles();
        store.LoadSharingList();
        return store;
    }
    std::vector<std::string> Entries(const CAlbumStore& store, const std::string& folder) {
        std::vector<std::string> names;
        store.ListEntries(folder, names);
        return names;
    }

    qmtest::TempDir m_dir;
};

TEST(AlbumSignatureTest, FixedValuesFolderBoundAndNoPadding) {
    const std::vector<uint8_t> data = CountingBytes(100);
    std::vector<uint8_t> padded = data;
    padded.resize(128, 0);
    // The compression function alone over a zero block: the empty folder, no data.
    EXPECT_EQ(Signature("", {}), "da5698be17b9b46962335799779fbeca8ce5d491c0d26243bafef9ea1837a9d8");
    EXPECT_EQ(Signature(kOwn, data), "237933bb6f62b6f8bc2dcf925665662ea7343265b2553246f75317b1e7edb5de");
    // No length block: trailing zeros to the next block sign the same.
    EXPECT_EQ(Signature(kOwn, padded), Signature(kOwn, data));
    EXPECT_EQ(Signature("Other@World1", data),
              "c1f9fd169b2f2d78d2ea6fec161c1ab459b8b2a9e36c1e03776426b7fb278ab1");
    // Only a folder name's first 64 bytes count.
    EXPECT_EQ(Signature(std::string(64, 'F'), CountingBytes(3)),
              Signature(std::string(64, 'F') + "X", CountingBytes(3)));
}

TEST(AlbumSignatureTest, ParsedFromExactlySixtyFourDigits) {
    uint32_t words[ALBUM_SIGNATURE_WORDS];
    const std::string text = "237933BB6f62b6f8bc2dcf925665662ea7343265b2553246f75317b1e7edb5de";
    ParseSignature(text, words);
    EXPECT_EQ(words[0], 0x237933bbu);
    EXPECT_EQ(words[7], 0xe7edb5deu);
    ParseSignature("zz" + text.substr(2), words);  // not a digit: 0
    EXPECT_EQ(words[0], 0x007933bbu);
    for (const std::string& bad : {text.substr(1), text + "0", std::string()}) {
        ParseSignature(bad, words);
        for (uint32_t w : words) EXPECT_EQ(w, 0u) << bad.size();
    }
}

TEST(AlbumSignatureTest, KeysAndFolderNames) {
    EXPECT_EQ(GetEntryKeyFolder("a@b/sub/x.bmp"), "a@b");
    EXPECT_EQ(GetEntryKeyName("a@b/sub/x.bmp"), "sub/x.bmp");
    EXPECT_EQ(GetEntryKeyFolder("noslash"), "");
    EXPECT_EQ(GetEntryKeyName("noslash"), "");
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"Tester@World1", true},
                 {"", false},
                 {"a/b", false},
                 {"a\\b", false},
                 {"..", false},
                 {"a..b", false},
                 {".", false},
                 {"tab\there", false},
                 {"Tester@", true},
                 {"x\x7F", false},
                 {"\x95\x5C@World1", true},
                 {"World1\x95", false}};
    for (const Case& c : cases) EXPECT_EQ(IsAlbumFolderName(c.name), c.ok) << c.name;
}

TEST(AlbumSignatureTest, TheRootStaysInsideTheWorkingFolder) {
    for (const char* good : {"Album", "Pictures/Album", "Pictures\\Album", "...", "Album..", "a..b/c"})
        EXPECT_TRUE(IsAlbumRootPath(good)) << good;
    for (const char* bad : {"", "..", "../Album", "Album/..", "Pictures/../../Album", "Pictures\\..\\..\\x",
                            "..\\Album", "/tmp/Album", "\\Album", "C:Album", "C:\\Album", "Al\nbum"})
        EXPECT_FALSE(IsAlbumRootPath(bad)) << bad;
}

TEST(AlbumSignatureTest, OwnerFolderFromTheCharacterAndTheLoginText) {
    std::strcpy(g_currentCharName, "Tester");
    std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
    std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "World 1");
    EXPECT_EQ(GetOwnerFolderName(), "Tester@World1");
    // A name that would shape the path gives the player no album of his own.
    std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "../x");
    EXPECT_EQ(GetOwnerFolderName(), "");
    // A text filling its whole field stays within it.
    std::memset(g_options.m_block + OPT_TEXT_2, 'w', OPT_TEXT_3 - OPT_TEXT_2);
    EXPECT_EQ(GetOwnerFolderName(), "Tester@" + std::string(OPT_TEXT_3 - OPT_TEXT_2, 'w'));
    std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
    g_currentCharName[0] = 0;
}

TEST_F(AlbumStoreTest, SavedEntriesComeBackWithTheirCatalogue) {
    CAlbumStore store(Root(), kOwn);
    ASSERT_TRUE(Save(store, kOwn, "b.bmp", CountingBytes(100), CountingBytes(70, 9), "second"));
    ASSERT_TRUE(Save(store, kOwn, "a.bmp", CountingBytes(130, 5), CountingBytes(64, 1), "first"));
    ASSERT_TRUE(Save(store, "Other@World1", "c.bmp", CountingBytes(10), CountingBytes(10)));
    EXPECT_TRUE(store.SaveIndexFile());
    EXPECT_EQ(qmtest::ReadTextFile(Root() + "/" + kOwn + "/index.dat"),
              "+++\nName: a.bmp\nDesc: first\nSig0: " + Signature(kOwn, CountingBytes(130, 5)) +
                  "\nSize0: 130\nSig1: " + Signature(kOwn, CountingBytes(64, 1)) + "\nSize1: 64\n---\n" +
                  "+++\nName: b.bmp\nDesc: second\nSig0: " + Signature(kOwn, CountingBytes(100)) +
                  "\nSize0: 100\nSig1: " + Signature(kOwn, CountingBytes(70, 9)) + "\nSize1: 70\n---\n");
    // Shared flags come only from the sharing list.
    m_dir.WriteFile("Album/" + kOwn + "/sharing.dat", "+++\nName: b.bmp\n---\n+++\nName: gone.bmp\n---\n");

    CAlbumStore again = Reloaded();
    std::vector<std::string> folders;
    EXPECT_EQ(again.ListFolders(folders), 2);
    EXPECT_EQ(folders, (std::vector<std::string>{"Other@World1", kOwn}));
    EXPECT_EQ(Entries(again, kOwn), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    CAlbumEntry b;
    ASSERT_TRUE(again.GetEntry(kOwn, "b.bmp", b));
    EXPECT_EQ(b.m_description, "second");
    EXPECT_EQ(b.m_shared, 1u);
    EXPECT_TRUE(Shows(again, kOwn, "a.bmp"));
    std::vector<uint8_t> thumb(70);
    EXPECT_TRUE(again.ReadThumbnail(kOwn, "b.bmp", thumb.data(), 70));
    EXPECT_EQ(thumb, CountingBytes(70, 9));
    // A name the sharing list gave that is not in the folder is dropped.
    EXPECT_TRUE(again.SaveSharingList());
    EXPECT_EQ(qmtest::ReadTextFile(Root() + "/" + kOwn + "/sharing.dat"), "+++\nName: b.bmp\n---\n");
}

TEST_F(AlbumStoreTest, ChangedMovedOrMisSizedFilesDoNotRead) {
    CAlbumStore store(Root(), kOwn);
    ASSERT_TRUE(Save(store, kOwn, "p.bmp", CountingBytes(100), CountingBytes(20)));
    std::vector<uint8_t> buffer(128);
    // Zeros to the block's end sign the same, the recorded size tells them apart.
    EXPECT_FALSE(store.ReadPicture(kOwn, "p.bmp", buffer.data(), 128));
    EXPECT_TRUE(store.ReadPicture(kOwn, "p.bmp", buffer.data(), 100));
    // Changed outside the program.
    std::vector<uint8_t> changed = CountingBytes(100);
    changed[50] ^= 1;
    m_dir.WriteFile("Album/" + kOwn + "/p.bmp", changed);
    EXPECT_FALSE(store.ReadPicture(kOwn, "p.bmp", buffer.data(), 100));
    // The same bytes copied by hand with their record into another folder.
    ASSERT_TRUE(Save(store, kOwn, "q.bmp", CountingBytes(100), CountingBytes(20)));
    store.SaveIndexFile();
    m_dir.WriteFile("Album/Copy@World1/q.bmp", CountingBytes(100));
    m_dir.WriteFile("Album/Copy@World1/index.dat", qmtest::ReadTextFile(Root() + "/" + kOwn + "/index.dat"));
    CAlbumStore again = Reloaded();
    EXPECT_TRUE(Shows(again, kOwn, "q.bmp"));
    EXPECT_FALSE(Shows(again, "Copy@World1", "q.bmp"));
}

TEST_F(AlbumStoreTest, RecordedSizesAreCheckedBeforeAnythingIsAllocated) {
    const std::string sig = std::string(64, '0');
    struct Case {
        const char* size;
        size_t fileBytes;
        bool readable;
    } cases[] = {{"100", 100, true},        {"4294967295", 100, false},
                 {"802087", 802087, false}, {"101", 100, false},
                 {"0", 0, false},           {"-5", 100, false}};
    for (const Case& c : cases) {
        m_dir.WriteFile("Album/" + kOwn + "/x.bmp", CountingBytes(c.fileBytes));
        m_dir.WriteFile("Album/" + kOwn + "/index.dat",
                        "+++\nName: x.bmp\nSig0: " + sig + "\nSize0: " + c.size + "\n---\n");
        CAlbumStore store = Reloaded();
        EXPECT_EQ(store.CanRead(kOwn, "x.bmp", false), c.readable) << c.size;
        // A copy of an entry that cannot be read makes nothing.
        store.CopyEntry(kOwn, "x.bmp", kOwn, "y.bmp");
        CAlbumEntry none;
        EXPECT_FALSE(store.GetEntry(kOwn, "y.bmp", none)) << c.size;
    }
    // The thumbnail's own ceiling.
    m_dir.WriteFile("Album/" + kOwn + "/x.bmp.thumb.bmp", CountingBytes(ALBUM_MAX_THUMBNAIL_SIZE + 1));
    m_dir.WriteFile("Album/" + kOwn + "/index.dat", "+++\nName: x.bmp\nSize1: 51131\n---\n");
    EXPECT_FALSE(Reloaded().CanRead(kOwn, "x.bmp", true));
}

TEST_F(AlbumStoreTest, PathsStayInsideTheirFolder) {
    CAlbumStore store(Root(), kOwn);
    fs::create_directories(Root() + "/" + kOwn + "/sub");
    EXPECT_EQ(store.GetEntryPath(kOwn, "sub/x.bmp"), Root() + "/" + kOwn + "/sub/x.bmp");
    EXPECT_EQ(store.GetEntryPath(kOwn, "x.bmp"), Root() + "/" + kOwn + "/x.bmp");
    // Every file operation reads '\\' as a separator too.
    EXPECT_EQ(store.GetEntryPath(kOwn, "sub\\x.bmp"), Root() + "/" + kOwn + "/sub\\x.bmp");
    for (const std::string& name :
         {std::string("../x.bmp"), "../" + kOwn + "x/y.bmp", std::string("sub/../../x.bmp"), std::string(""),
          std::string("."), std::string("sub/.."), std::string("..\\x.bmp"),
          std::string("..\\..\\victim.txt"), "..\\" + kOwn + "x\\y.bmp", std::string("sub\\..\\..\\x.bmp"),
          std::string("sub\\.."), std::string("sub/..\\../x.bmp"), std::string("\\x.bmp"),
          std::string("C:\\x.bmp")})
        EXPECT_EQ(store.GetEntryPath(kOwn, name), "") << name;
    // The folder's name is compared with its case and up to a separator.
    EXPECT_EQ(store.GetEntryPath(kOwn, "../" + std::string("tester@World1") + "/x.bmp"), "");
    EXPECT_EQ(store.GetEntryPath("..", "x.bmp"), "");
    // Every file operation refuses such a name.
    const std::vector<uint8_t> data = CountingBytes(10);
    CAlbumEntry record;
    record.m_pictureSize = 10;
    for (const char* escape : {"../escape.bmp", "..\\escape.bmp"}) {
        EXPECT_FALSE(store.WritePicture(kOwn, escape, record, data.data(), 10)) << escape;
        EXPECT_FALSE(fs::exists(Root() + "/escape.bmp")) << escape;
    }
    EXPECT_TRUE(store.WritePicture(kOwn, "sub/in.bmp", record, data.data(), 10));
    EXPECT_TRUE(Shows(store, kOwn, "sub/in.bmp"));
    // A damaged index naming files outside the folder cannot make deleting
    // its entries remove them, with either separator.
    for (const char* outside :
         {"../victim.txt", "..\\victim.txt", "sub\\..\\..\\victim.txt", "sub/..\\../victim.txt"}) {
        SCOPED_TRACE(outside);
        m_dir.WriteFile("Album/victim.txt", "kept");
        m_dir.WriteFile(std::string("Album/victim.txt") + ALBUM_THUMBNAIL_SUFFIX, "kept");
        const std::string index = std::string("+++\nName: ") + outside + "\nSize0: 4\n---\n";
        store.ReadIndexFile(kOwn, std::vector<uint8_t>(index.begin(), index.end()));
        ASSERT_TRUE(store.GetEntry(kOwn, outside, record));
        store.DeleteEntry(kOwn, outside);
        EXPECT_FALSE(store.GetEntry(kOwn, outside, record));
        EXPECT_TRUE(fs::exists(Root() + "/victim.txt"));
        EXPECT_TRUE(fs::exists(Root() + "/victim.txt" + ALBUM_THUMBNAIL_SUFFIX));
    }
    record = CAlbumEntry();
    record.m_pictureSize = 10;
    // Without a root (its text missing) the paths would start at the file
    // system's root: nothing is written.
    CAlbumStore rootless("", kOwn);
    EXPECT_EQ(rootless.GetEntryPath(kOwn, "x.bmp"), "");
    EXPECT_FALSE(rootless.WritePicture(kOwn, "x.bmp", record, data.data(), 10));
    EXPECT_FALSE(rootless.SaveSharingList());
    EXPECT_FALSE(fs::exists("/" + kOwn));
}

TEST_F(AlbumStoreTest, DeletingAndCopyingEntries) {
    CAlbumStore store(Root(), kOwn);
    ASSERT_TRUE(Save(store, kOwn, "a.bmp", CountingBytes(100), CountingBytes(20), "kept words"));
    store.CopyEntry(kOwn, "a.bmp", kOwn, "b.bmp");
    CAlbumEntry copy;
    ASSERT_TRUE(store.GetEntry(kOwn, "b.bmp", copy));
    EXPECT_EQ(copy.m_description, "kept words");
    EXPECT_TRUE(Shows(store, kOwn, "b.bmp"));
    // Into another folder the copy is signed for that folder and reads there.
    store.CopyEntry(kOwn, "a.bmp", "Other@World1", "a.bmp");
    EXPECT_TRUE(Shows(store, "Other@World1", "a.bmp"));
    std::vector<uint8_t> thumb(20);
    EXPECT_TRUE(store.ReadThumbnail("Other@World1", "a.bmp", thumb.data(), 20));

    // A copy whose thumbnail cannot be written (a folder in its place) is not kept.
    fs::create_directory(Root() + "/" + kOwn + "/c.bmp.thumb.bmp");
    store.CopyEntry(kOwn, "a.bmp", kOwn, "c.bmp");
    EXPECT_FALSE(store.GetEntry(kOwn, "c.bmp", copy));
    EXPECT_FALSE(fs::exists(Root() + "/" + kOwn + "/c.bmp"));
    fs::remove(Root() + "/" + kOwn + "/c.bmp.thumb.bmp");

    store.DeleteEntry(kOwn, "a.bmp");
    store.DeleteEntry(kOwn, "b.bmp");
    store.DeleteEntry(kOwn, "never.bmp");
    EXPECT_FALSE(fs::exists(Root() + "/" + kOwn + "/a.bmp"));
    EXPECT_FALSE(fs::exists(Root() + "/" + kOwn + "/a.bmp.thumb.bmp"));
    // The emptied folder stays, with an empty index, and is found again.
    EXPECT_TRUE(store.HasFolder(kOwn));
    EXPECT_TRUE(store.SaveIndexFile());
    EXPECT_EQ(qmtest::ReadTextFile(Root() + "/" + kOwn + "/index.dat"), "");
    CAlbumStore again = Reloaded();
    EXPECT_TRUE(again.HasFolder(kOwn));
    EXPECT_TRUE(Entries(again, kOwn).empty());
}

TEST_F(AlbumStoreTest, AFailedWriteLeavesTheOldFileAndTheRecords) {
    CAlbumStore store(Root(), kOwn);
    ASSERT_TRUE(Save(store, kOwn, "a.bmp", CountingBytes(100), CountingBytes(20)));
    // A folder where the new file's temporary would go cannot take it.
    fs::create_directory(Root() + "/" + kOwn + "/a.bmp.dir");
    CAlbumEntry record;
    record.m_pictureSize = 50;
    const std::vector<uint8_t> other = CountingBytes(50, 7);
    EXPECT_FALSE(store.WritePicture(kOwn, "a.bmp.dir", record, other.data(), 50));
    CAlbumEntry none;
    EXPECT_FALSE(store.GetEntry(kOwn, "a.bmp.dir", none));
    // A record whose size is not the data's is refused before any byte moves.
    record.m_pictureSize = 5000;
    EXPECT_FALSE(store.WritePicture(kOwn, "a.bmp", record, other.data(), 50));
    EXPECT_TRUE(Shows(store, kOwn, "a.bmp"));
    // No own folder: nothing is shared, nothing written.
    CAlbumStore nobody(Root(), "../x");
    EXPECT_EQ(nobody.OwnFolder(), "");
    EXPECT_FALSE(nobody.SaveSharingList());
}

TEST_F(AlbumStoreTest, OddCatalogueLines) {
    const std::string sig0 = Signature(kOwn, CountingBytes(10));
    struct Case {
        const char* what;
        std::string index;
        std::vector<std::string> names;
        const char* desc;  // of the first name, when there is one
    } cases[] = {
        {"carriage returns", "+++\r\nName: a.bmp\r\n---\r\n", {}, ""},
        {"first line empty", "\n+++\nName: a.bmp\n---\n", {}, ""},
        {"last block wins",
         "+++\nName: a.bmp\nDesc: one\n---\n+++\nName: a.bmp\nDesc: two\n---\n",
         {"a.bmp"},
         "two"},
        {"later line wins", "+++\nName: x\nDesc: d\nName: a.bmp\n---\n", {"a.bmp"}, "d"},
        {"no name", "+++\nDesc: nameless\n---\n", {""}, "nameless"},
        {"junk outside blocks", "junk\n+++\nName: a.bmp\nfoo: bar\n---\nmore\n", {"a.bmp"}, ""},
        {"unended block", "+++\nName: a.bmp\nDesc: open", {"a.bmp"}, "open"},
    };
    for (const Case& c : cases) {
        m_dir.WriteFile("Album/" + kOwn + "/index.dat", c.index);
        CAlbumStore store = Reloaded();
        EXPECT_TRUE(store.HasFolder(kOwn)) << c.what;
        EXPECT_EQ(Entries(store, kOwn), c.names) << c.what;
        CAlbumEntry entry;
        if (!c.names.empty() && store.GetEntry(kOwn, c.names[0], entry)) {
            EXPECT_EQ(entry.m_description, c.desc) << c.what;
        }
    }
    // A signature one digit short reads as zeros: the picture no longer shows.
    m_dir.WriteFile("Album/" + kOwn + "/a.bmp", CountingBytes(10));
    m_dir.WriteFile("Album/" + kOwn + "/index.dat", "+++\nName: a.bmp\nSig0: " + sig0 + "\nSize0: 10\n---\n");
    EXPECT_TRUE(Shows(Reloaded(), kOwn, "a.bmp"));
    m_dir.WriteFile("Album/" + kOwn + "/index.dat",
                    "+++\nName: a.bmp\nSig0: " + sig0.substr(1) + "\nSize0: 10\n---\n");
    EXPECT_FALSE(Shows(Reloaded(), kOwn, "a.bmp"));
}

TEST_F(AlbumStoreTest, OnlyFoldersAreScanned) {
    // A plain file in the root, even one with an index beside it, is no folder;
    // an empty or missing root gives an empty album.
    m_dir.WriteFile("Album/plain", "not a folder");
    m_dir.WriteFile("index.dat", "+++\nName: outside.bmp\n---\n");
    m_dir.WriteFile("Album/Real@W/index.dat", "");
    CAlbumStore store = Reloaded();
    std::vector<std::string> folders;
    store.ListFolders(folders);
    EXPECT_EQ(folders, std::vector<std::string>{"Real@W"});
    EXPECT_TRUE(store.SaveIndexFile());
    EXPECT_EQ(qmtest::ReadTextFile(m_dir.Path() + "/index.dat"), "+++\nName: outside.bmp\n---\n");
    CAlbumStore none(m_dir.Path() + "/missing", kOwn);
    none.ScanIndexFiles();
    folders.clear();
    EXPECT_EQ(none.ListFolders(folders), 0);
}

// A catalogue file longer than any the album makes is not read, and is never
// replaced by one written without what it held.
TEST_F(AlbumStoreTest, OverlongCatalogueFilesAreNotReadNorReplaced) {
    // A block, then blank-free filler lines up to the size.
    auto catalogue = [](size_t size) {
        std::string text = "+++\nName: a.bmp\n---\n";
        while (text.size() < size)
            text += std::string(std::min<size_t>(4095, size - text.size() - 1), 'j') + "\n";
        return text;
    };
    const std::string index = Root() + "/" + kOwn + "/index.dat";
    const std::string sharing = Root() + "/" + kOwn + "/sharing.dat";
    for (const size_t size : {ALBUM_MAX_CATALOGUE_SIZE, ALBUM_MAX_CATALOGUE_SIZE + 1}) {
        const bool readable = size <= ALBUM_MAX_CATALOGUE_SIZE;
        const std::string text = catalogue(size);
        m_dir.WriteFile("Album/" + kOwn + "/a.bmp", CountingBytes(10));
        m_dir.WriteFile("Album/" + kOwn + "/index.dat", text);
        m_dir.WriteFile("Album/" + kOwn + "/sharing.dat", text);
        CAlbumStore store = Reloaded();
        EXPECT_EQ(store.HasFolder(kOwn), readable) << size;
        EXPECT_EQ(store.IsFolderUnreadable(kOwn), !readable) << size;
        EXPECT_EQ(Entries(store, kOwn).size(), readable ? 1u : 0u) << size;
        CAlbumEntry entry;
        if (readable) {
            ASSERT_TRUE(store.GetEntry(kOwn, "a.bmp", entry));
            EXPECT_EQ(entry.m_shared, 1u);
            continue;
        }
        // Nothing goes into the folder whose index could not be read, and
        // neither catalogue file is touched; other folders save as before.
        EXPECT_FALSE(Save(store, kOwn, "b.bmp", CountingBytes(20), CountingBytes(20)));
        EXPECT_FALSE(fs::exists(Root() + "/" + kOwn + "/b.bmp"));
        EXPECT_FALSE(store.GetEntry(kOwn, "b.bmp", entry));
        store.CopyEntry("Other@World1", "c.bmp", kOwn, "c.bmp");
        EXPECT_TRUE(Save(store, "Other@World1", "c.bmp", CountingBytes(20), CountingBytes(20)));
        EXPECT_TRUE(store.SaveIndexFile());
        EXPECT_FALSE(store.SaveSharingList());
        for (const std::string& path : {index, sharing}) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
            EXPECT_TRUE(bytes.size() == text.size() &&
                        std::memcmp(bytes.data(), text.data(), text.size()) == 0)
                << path;
        }
        EXPECT_TRUE(Shows(Reloaded(), "Other@World1", "c.bmp"));
    }
    // A sharing list that reads, beside an index that does not: its names are
    // of entries the store does not know, and saving would drop every one.
    const std::string shared = "+++\nName: a.bmp\n---\n";
    m_dir.WriteFile("Album/" + kOwn + "/sharing.dat", shared);
    CAlbumStore store = Reloaded();
    ASSERT_TRUE(store.IsFolderUnreadable(kOwn));
    store.DeleteEntry("Other@World1", "c.bmp");
    EXPECT_TRUE(store.SaveIndexFile());
    EXPECT_FALSE(store.SaveSharingList());
    EXPECT_EQ(qmtest::ReadTextFile(sharing), shared);
}

// The fuzz seeds of the catalogue readers are files the store writes.
TEST_F(AlbumStoreTest, TheFuzzSeedsAreTheStoresFiles) {
    CAlbumStore store(Root(), kOwn);
    ASSERT_TRUE(Save(store, kOwn, "QM_Album_2026-12-11_21-30-00.bmp", CountingBytes(100), CountingBytes(20),
                     "by the sea"));
    ASSERT_TRUE(Save(store, kOwn, "QM_Album_2026-12-11_21-30-01.bmp", CountingBytes(78), CountingBytes(40)));
    const std::string index = "I" + store.IndexFileText(kOwn);
    const std::string sharing = "S+++\nName: a.bmp\n---\n+++\nName: other.bmp\n---\n";
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("album_index", "index", index));
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("album_index", "sharing", sharing));
}

}  // namespace
