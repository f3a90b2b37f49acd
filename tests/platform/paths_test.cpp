#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/codepage.h"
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

}  // namespace
