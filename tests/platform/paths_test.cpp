#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/codepage.h"
#include "tests/support/alloc_meter.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PathsTest, MixedCaseAndSeparatorsFindOneFile) {
    qmtest::TempDir dir;
    dir.WriteFile("Data/Maps/0001.Z5M", "map");
    const std::string base = dir.Path();
    for (const char* rel :
         {"Data/Maps/0001.Z5M", "data\\maps\\0001.z5m", "DATA\\\\Maps/0001.z5M", "./data/MAPS/0001.Z5m"}) {
        SCOPED_TRACE(rel);
        std::string mapped = plat::MapPath(base + "/" + rel);
        EXPECT_TRUE(plat::FileExists(mapped)) << mapped;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::ReadWholeFile(base + "\\" + rel, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "map");
    }
}

// A file opens by any case of its path; a folder, by any case, does not.
TEST(PathsTest, OpeningRefusesAFolderAndFindsAFileInAnyCase) {
    qmtest::TempDir dir;
    dir.WriteFile("Data/Table.dat", "rows");
    struct Case {
        const char* rel;
        const char* contents;  // null: no file opens
    };
    const Case cases[] = {{"Data/Table.dat", "rows"},
                          {"data\\TABLE.DAT", "rows"},
                          {"Data", nullptr},
                          {"DATA/", nullptr},
                          {"data/none.dat", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        FILE* f = plat::OpenFileNotDirectory(dir.Path() + "/" + c.rel, "rb");
        ASSERT_EQ(f != nullptr, c.contents != nullptr);
        if (!f) continue;
        char text[8] = {};
        const size_t read = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        EXPECT_EQ(std::string(text, read), c.contents);
    }
}

TEST(PathsTest, ExactNameWinsOverOtherCase) {
    qmtest::TempDir dir;
    dir.WriteFile("abc.txt", "lower");
    dir.WriteFile("ABC.txt", "upper");
    EXPECT_EQ(plat::MapPath(dir.Path() + "/ABC.txt"), dir.Path() + "/ABC.txt");
    EXPECT_EQ(plat::MapPath(dir.Path() + "/abc.txt"), dir.Path() + "/abc.txt");
}

TEST(PathsTest, NewFileKeepsItsCaseAndReusesAnExistingOne) {
    qmtest::TempDir dir;
    dir.WriteFile("Options/Existing.DAT", "x");
    EXPECT_EQ(plat::MapPathForCreate(dir.Path() + "/options\\NewFile.Dat"),
              dir.Path() + "/Options/NewFile.Dat");
    EXPECT_EQ(plat::MapPathForCreate(dir.Path() + "/OPTIONS/existing.dat"),
              dir.Path() + "/Options/Existing.DAT");
}

TEST(PathsTest, NamesAreReadACharacterAtATime) {
    // 0x95 0x5C is one Shift-JIS character: its trail byte is no separator.
    struct Case {
        unsigned codePage;
        const char* name;
        bool plain;
    } cases[] = {
        {932, "\x95\x5C", true},   {932, "Mi\x95\x5Cra", true}, {932, "\x81:", false},
        {932, "a\x95", false},     {932, "\x95\x5C\\x", false}, {932, "\x81\x1F", false},
        {932, "\x95\x5C.", false}, {949, "\x95\x5C", false},    {949, "\xB0\xA1", true},
        {949, "\xB0:", false},     {949, "a\xB0", false},
    };
    for (const Case& c : cases) {
        plat::ScopedCodePage cp(c.codePage);
        EXPECT_EQ(plat::IsPlainFileName(c.name), c.plain) << c.codePage << " " << c.name;
    }
    // The file of such a name is found and made where it is named.
    qmtest::TempDir dir;
    const std::string name = "\x95\x5C";
    ASSERT_TRUE(plat::CreateDirectories(dir.Path() + "/Log"));
    FILE* file = plat::OpenFile(dir.Path() + "/Log/" + name + ".html", "wb");
    ASSERT_TRUE(file);
    std::fclose(file);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Log"});
    EXPECT_TRUE(plat::FileExists(dir.Path() + "\\Log\\" + name + ".html"));
}

TEST(PathsTest, OnlyPlainNamesNameFilesOfTheirOwn) {
    for (const char* bad : {"", ".", "..", "x..", "a.", "../x", "a/b", "a\\b", "C:x", "tab\there", "del\x7F"})
        EXPECT_FALSE(plat::IsPlainFileName(bad)) << bad;
    for (const char* good : {"Mira", "...x", "a.b", "Quill Marrow", "\x82\xA0name"})
        EXPECT_TRUE(plat::IsPlainFileName(good)) << good;
}

// Names that differ only in a trail byte that looks like a letter are two
// names: a case-folding compare reads a character at a time.
TEST(PathsTest, OnlySingleByteLettersFoldTheirCase) {
    struct Case {
        unsigned codePage;
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {932, "Mira.CMD", "mIRA.cmd", true},
        {932, "\x83\x41", "\x83\x61", false},  // two katakana whose trail bytes are 'A' and 'a'
        {932, "\x83\x41x", "\x83\x41X", true},
        {932, "x\x83\x5A", "X\x83\x7A", false},
        {949, "\x81\x41", "\x81\x61", false},  // extended Hangul pairs up the same way
        {949,
         "\xB0\xA1"
         "a",
         "\xB0\xA1"
         "A",
         true},
        {932, "a\x83", "A\x83", true},  // a stray lead byte at the end is a byte of its own
    };
    for (const Case& c : cases) {
        plat::ScopedCodePage cp(c.codePage);
        EXPECT_EQ(plat::EqualsNoCase(c.a, c.b), c.equal) << c.codePage << " " << c.a;
        EXPECT_EQ(plat::EqualsNoCase(c.b, c.a), c.equal) << c.codePage << " " << c.a;
        EXPECT_EQ(plat::FoldNameCase(c.a) == plat::FoldNameCase(c.b), c.equal) << c.codePage << " " << c.a;
    }
    // A file of one such name is not found under the other.
    plat::ScopedCodePage cp(932);
    qmtest::TempDir dir;
    dir.WriteFile("\x83\x61.CMD", "m");
    EXPECT_FALSE(plat::FileExists(dir.Path() + "/\x83\x41.CMD"));
    EXPECT_TRUE(plat::FileExists(dir.Path() + "/\x83\x61.cmd"));
}

// The one containment check reads a path as MapPath does: both separators,
// a character at a time. What it lets through maps below the folder.
TEST(PathsTest, APathFromElsewhereStaysInsideItsFolder) {
    struct Case {
        unsigned codePage;
        const char* relative;
        bool inside;
    } cases[] = {
        {932, "x.bmp", true},
        {932, "sub/x.bmp", true},
        {932, "sub\\x.bmp", true},
        {932, "./x/./y", true},
        {932, "...", true},
        {932, "a..b\\c..", true},
        {932, "\x95\x5C..\\x", true},  // 0x95 0x5C is one character: that component is no ".."
        {932, "../x", false},
        {932, "..\\x", false},
        {932, "..\\..\\victim.txt", false},
        {932, "sub\\..\\..\\x", false},
        {932, "sub/..\\../x", false},
        {932, "sub\\..", false},
        {932, "", false},
        {932, ".", false},
        {932, ".\\/.", false},
        {932, "/etc/passwd", false},
        {932, "\\x", false},
        {932, "C:x", false},
        {932, "C:\\x", false},
        {932, "a\tb", false},
        {932, "\x81/../x", false},  // a lead byte before '/' has no trail: the '/' separates
        {932, "x\x81", false},
        {949, "\x95\x5C..\\x", false},  // in 949 0x5C is no trail byte
        {949, "\xB0\xA1/x", true},
    };
    qmtest::TempDir dir;
    const std::string folder = dir.Path() + "/in";
    ASSERT_TRUE(plat::CreateDirectories(folder));
    for (const Case& c : cases) {
        plat::ScopedCodePage cp(c.codePage);
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.relative);
        EXPECT_EQ(plat::StaysInside(c.relative), c.inside);
        const std::string path = plat::PathInside(folder, c.relative);
        EXPECT_EQ(path.empty(), !c.inside);
        if (!c.inside) continue;
        EXPECT_EQ(path, folder + "/" + c.relative);
        EXPECT_EQ(plat::MapPath(path).rfind(folder + "/", 0), 0u) << plat::MapPath(path);
    }
    EXPECT_EQ(plat::PathInside("", "x.CMD"), "x.CMD");
    // One file of the folder: a plain name only.
    EXPECT_EQ(plat::FileInside("Log", "Mira.html"), "Log/Mira.html");
    for (const char* name : {"a/b", "a\\b", "..", "x."}) EXPECT_EQ(plat::FileInside("Log", name), "") << name;
    EXPECT_EQ(plat::LastPathComponent("a\\b/c.bmp"), "c.bmp");
    EXPECT_EQ(plat::LastPathComponent("a/\x95\x5C"), "\x95\x5C");
    EXPECT_EQ(plat::LastPathComponent("a/"), "");
}

// A name that is no plain file name is made one: the bytes that keep it
// from being one, and any '%', are written as "%XX" and a '.' ends it; a plain
// name stays as it is, '%' and all, so its file keeps its name and no two
// partners share a log.
TEST(PathsTest, ANameIsMadePlain) {
    plat::ScopedCodePage cp(932);
    struct Case {
        const char* name;
        const char* plain;
    } cases[] = {
        {"Mira", "Mira.html"},           {"\x95\x5C", "\x95\x5C.html"},
        {"\x81<i>M8", "%81<i>M8..html"},  // a lead byte without its trail byte
        {"%81<i>M8", "%81<i>M8.html"},    // plain: not the stray byte's file
        {"\x81%", "%81%25..html"},       {"a\x81", "a%81..html"},
        {"../x", "..%2Fx..html"},        {"..", ".%2E..html"},
        {"a\\b:c", "a%5Cb%3Ac..html"},   {"tab\t", "tab%09..html"},
        {"100%", "100%.html"},           {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::MakePlainFileName(c.name, ".html"), c.plain) << c.name;
        if (*c.name) {
            EXPECT_TRUE(plat::IsPlainFileName(plat::MakePlainFileName(c.name, ".html"))) << c.name;
        }
    }
}

TEST(PathsTest, AtomicWriteReplacesWholeFileAndFailsCleanly) {
    qmtest::TempDir dir;
    dir.WriteFile("opt.dat", "old contents");
    const std::string target = dir.Path() + "/OPT.DAT";
    ASSERT_TRUE(plat::WriteFileAtomic(target, "new", 3));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(dir.Path() + "/opt.dat", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"opt.dat"});  // no temporary left

    // A folder that does not exist: nothing is written, false is returned.
    EXPECT_FALSE(plat::WriteFileAtomic(dir.Path() + "/missing/opt.dat", "x", 1));
}

TEST(PathsTest, ACappedReadRefusesALongerFile) {
    qmtest::TempDir dir;
    // Sizes round the limit and round the reader's 64 KiB blocks.
    struct Case {
        size_t fileSize, limit;
        bool read;
    } cases[] = {{0, 0, true},          {10, 10, true},         {11, 10, false},        {65536, 65536, true},
                 {65537, 65536, false}, {200000, 65535, false}, {200000, 200000, true}, {200000, 1, false}};
    for (const Case& c : cases) {
        dir.WriteFile("f.dat", std::string(c.fileSize, 'x'));
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(plat::ReadWholeFile(dir.Path() + "/f.dat", bytes, c.limit), c.read)
            << c.fileSize << " " << c.limit;
        EXPECT_EQ(bytes.size(), c.read ? c.fileSize : 0u) << c.fileSize << " " << c.limit;
    }
}

// A picture file one byte longer than any read is refused by its size, with
// the reason, before a byte of it is read.
TEST(PathsTest, AnOverlongPictureIsRefusedUnread) {
    qmtest::TempDir dir;
    plat::RgbPicture picture;
    picture.width = picture.height = 2;
    picture.pixels.assign(4, 0x123456);
    const std::vector<uint8_t> good = plat::EncodeBmp(picture);
    const std::string path = dir.WriteFile("big.bmp", std::string(good.begin(), good.end()));
    std::filesystem::resize_file(path, plat::BMP_FILE_MAX + 1);  // sparse
    plat::RgbPicture read;
    std::string error;
    size_t peak = 0;
    {
        qmtest::AllocMeter meter;
        EXPECT_FALSE(plat::ReadBmp(path, read, error));
        peak = meter.Peak();
    }
    EXPECT_EQ(error, path + ": larger than any picture read");
    EXPECT_LE(peak, size_t(1) << 20) << "the file was read";
    EXPECT_EQ(read.width, 0);
}

}  // namespace
