/*
 * Tests opening web addresses at two levels: the free functions with a recorder in place of the
 * opener, and the system opener against fake "xdg-open" files in a temporary folder. The latter
 * tests change PATH, which the whole process shares, and put the saved value back afterwards.
 */
#include "platform/url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

TEST(OpenUrl, ReachesTheInstalledOpenerUnlessUnsafe) {
    plat::ScopedUrlRecorder recorder;
    struct Case {
        std::string url;
        bool reaches;
    } cases[] = {
        {"https://example.org/a?b=1", true},
        {"", false},
        {"--help", false},
        {std::string("http://a\0b", 10), false},
    };
    for (const Case& c : cases) {
        recorder.m_urls.clear();
        EXPECT_EQ(plat::OpenUrl(c.url), c.reaches) << c.url;
        // Counting recorded addresses shows that a refused one never got as far as the opener.
        EXPECT_EQ(recorder.m_urls.size(), c.reaches ? 1u : 0u) << c.url;
    }
    // A failure reported by the opener itself must come back to the caller too.
    recorder.m_result = false;
    EXPECT_FALSE(plat::OpenUrl("http://x"));
}

// The system opener runs the first "xdg-open" on the PATH with the address as
// its single argument: shell characters stay inside it.
TEST(OpenUrl, SystemOpenerPassesOneArgumentWithoutAShell) {
    qmtest::TempDir dir;
    const std::string out = dir.Path() + "/args";
    // Writes the argument count and then each argument, all followed by a bar. Renaming the
    // finished file into place keeps the polling loop from reading half of it.
    std::string script = dir.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out +
                                                       ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer from getenv.
    std::string saved = oldPath ? oldPath : "";
    // The temporary folder comes first so its script wins; the system folders stay because the
    // script needs mv.
    setenv("PATH", (dir.Path() + ":/usr/bin:/bin").c_str(), 1);
    const std::string url = "http://x/a b;echo $(id)`id`";
    plat::SystemUrlOpener opener;
    EXPECT_TRUE(opener.Open(url));
    setenv("PATH", saved.c_str(), 1);

    std::string got;
    // The opener's process writes it when a busy machine lets it run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        got = text.str();
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A count of 1 proves the space did not split the address, and the unchanged text that no
    // shell expanded it.
    EXPECT_EQ(got, "1|" + url + "|");
}

// The system opener has a browser only while an executable "xdg-open" file
// lies in a folder of the PATH.
TEST(OpenUrl, SystemOpenerIsThereOnlyWithAnOpenerOnThePath) {
    qmtest::TempDir dir;
    const std::string script = dir.WriteFile("found/xdg-open", "#!/bin/sh\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    dir.WriteFile("plain/xdg-open", "#!/bin/sh\n");  // not executable
    // A folder with mode 0755 also has its execute bits set, so testing those bits alone would
    // take it for an opener.
    ASSERT_EQ(mkdir((dir.Path() + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/folder/xdg-open").c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    struct Case {
        std::string path;
        bool available;
    } cases[] = {
        {dir.Path() + "/empty", false},
        {dir.Path() + "/plain:" + dir.Path() + "/folder", false},
        {dir.Path() + "/plain::" + dir.Path() + "/found", true},
    };
    plat::SystemUrlOpener opener;
    for (const Case& c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(opener.IsAvailable(), c.available) << c.path;
    }
    setenv("PATH", saved.c_str(), 1);
    plat::ScopedUrlRecorder recorder;
    recorder.m_available = false;
    EXPECT_FALSE(plat::CanOpenUrls());
}

}  // namespace
