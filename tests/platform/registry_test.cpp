/*
 * Checks a store of 32-bit settings held as text, where a key is a bracketed section and a value
 * is a name=number line. The FileRegistry tests write real files in a temporary folder and compare
 * the whole text after a write, so a change of layout or line order fails them. The Registry tests
 * cover the free functions, which reach whichever store is installed, and the choice of the
 * default path from the environment.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char KEY[] = "Software\\Vemra\\Quillmarrow";

TEST(FileRegistry, MissingFileHoldsNothingAndFirstWriteCreatesIt) {
    qmtest::TempDir folder;
    // Neither folder in this path is made by the test, so the first write has to create them as
    // well as the file.
    const std::string path = folder.Path() + "/config/quillmarrow/settings.ini";
    plat::FileRegistry registry(path);
    uint32_t value = 77;
    EXPECT_FALSE(registry.QueryValue(KEY, "ISP_Code", &value));
    EXPECT_EQ(value, 77u) << "left alone";

    ASSERT_TRUE(registry.SetValue(KEY, "ISP_Code", 12));
    EXPECT_EQ(qmtest::ReadTextFile(path), "[Software\\Vemra\\Quillmarrow]\nISP_Code=12\n");
    EXPECT_TRUE(registry.QueryValue("software\\VEMRA\\quillmarrow", "isp_code", &value)) << "any case";
    EXPECT_EQ(value, 12u);
}

TEST(FileRegistry, WritesKeepEverythingElse) {
    qmtest::TempDir folder;
    const std::string path = folder.WriteFile("settings.ini",
                                              "; the user's notes\r\n"
                                              "[Other]\n"
                                              "ISP_Code=5\n"
                                              "[Software\\Vemra\\Quillmarrow]\n"
                                              "Volume = 3\n"
                                              "odd line\n"
                                              "[Last]\n"
                                              "x=1\n");
    plat::FileRegistry registry(path);
    uint32_t value = 0;
    EXPECT_FALSE(registry.QueryValue(KEY, "ISP_Code", &value)) << "another section's value does not count";
    EXPECT_TRUE(registry.QueryValue(KEY, "Volume", &value));
    EXPECT_EQ(value, 3u);

    // This section has no ISP_Code, so the write adds a line straight after Volume, ahead of the
    // odd line. The number is the largest a uint32_t holds.
    ASSERT_TRUE(registry.SetValue(KEY, "ISP_Code", 4294967295u));
    // Volume exists, so its line is replaced where it stands and loses the spaces around the
    // equals sign.
    ASSERT_TRUE(registry.SetValue(KEY, "Volume", 0));
    // The comment's CRLF comes back as a plain newline: a write keeps the text of other lines, not
    // their line endings.
    EXPECT_EQ(qmtest::ReadTextFile(path),
              "; the user's notes\n"
              "[Other]\n"
              "ISP_Code=5\n"
              "[Software\\Vemra\\Quillmarrow]\n"
              "Volume=0\n"
              "ISP_Code=4294967295\n"
              "odd line\n"
              "[Last]\n"
              "x=1\n");
    EXPECT_TRUE(registry.QueryValue(KEY, "ISP_Code", &value));
    EXPECT_EQ(value, 4294967295u);
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"settings.ini"})) << "no temporary file left";
}

// A settings file longer than the program ever writes is neither read nor
// replaced.
TEST(FileRegistry, AnOverlongFileIsNeitherReadNorReplaced) {
    qmtest::TempDir folder;
    // The setting stands whole at the top and the semicolons alone fill the limit, so reading just
    // the first part of the file would wrongly find 7.
    const std::string text =
        "[Software\\Vemra\\Quillmarrow]\nISP_Code=7\n" + std::string(plat::REGISTRY_FILE_MAX, ';');
    const std::string path = folder.WriteFile("settings.ini", text);
    plat::FileRegistry registry(path);
    uint32_t value = 9;
    EXPECT_FALSE(registry.QueryValue(KEY, "ISP_Code", &value));
    EXPECT_EQ(value, 9u);
    EXPECT_FALSE(registry.SetValue(KEY, "ISP_Code", 8));
    EXPECT_EQ(qmtest::ReadTextFile(path), text);
}

TEST(FileRegistry, ValuesThatAreNotNumbersAreAbsent) {
    qmtest::TempDir folder;
    // In turn: a sign, one more than a uint32_t holds, trailing text, nothing at all, and a
    // hexadecimal prefix.
    plat::FileRegistry registry(folder.WriteFile("settings.ini",
                                                 "[Software\\Vemra\\Quillmarrow]\n"
                                                 "a=-1\nb=4294967296\nc=12x\nd=\ne=0x10\n"));
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        uint32_t value = 9;
        EXPECT_FALSE(registry.QueryValue(KEY, name, &value)) << name;
    }
    // An equals sign in a name, or brackets in a key, would clash with the file's own punctuation,
    // so both writes are refused.
    EXPECT_FALSE(registry.SetValue(KEY, "bad=name", 1));
    EXPECT_FALSE(registry.SetValue("[bad]", "name", 1));
}

TEST(Registry, GameCallsGoThroughTheInstalledStore) {
    plat::MemoryRegistry memory;
    // Declared after the store, so it is destroyed first and never outlasts the store it refers
    // to.
    plat::ScopedRegistry scope(memory);
    uint32_t value = 0;
    EXPECT_FALSE(plat::RegQueryDword(KEY, "ISP_Code", &value));
    EXPECT_TRUE(plat::RegSetDword(KEY, "ISP_Code", 3));
    EXPECT_TRUE(plat::RegQueryDword(KEY, "isp_code", &value));
    EXPECT_EQ(value, 3u);
    // The log holds queries only, the failed one included, in the caller's spelling; the write
    // leaves no entry.
    EXPECT_EQ(memory.Queries(), (std::vector<std::string>{"Software\\Vemra\\Quillmarrow\\ISP_Code",
                                                          "Software\\Vemra\\Quillmarrow\\isp_code"}));
}

// Restores an environment variable at the end of a test.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (old) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    // Tells a variable that was unset from one set to an empty string, which m_old alone cannot.
    bool m_had = false;
};

TEST(Registry, SettingsFileIsInTheUsersConfigurationFolder) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(plat::DefaultRegistryPath(), "/cfg/quillmarrow/settings.ini");
    }
    // Stays in force to the end of the test, so both HOME cases below run without XDG_CONFIG_HOME.
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    {
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(plat::DefaultRegistryPath(), "/home/player/.config/quillmarrow/settings.ini");
    }
    ScopedEnv home("HOME", nullptr);
    // With neither variable set, the path falls back to a bare name, relative to the working
    // directory.
    EXPECT_EQ(plat::DefaultRegistryPath(), "settings.ini");
}

}  // namespace
