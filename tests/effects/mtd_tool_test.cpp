// qmmodel's swing-trail kind: a trail built from its readable form, dumped
// back, refused when cut; and the fuzz target's seeds as it builds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effects/trails/mtd_file.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tools/qmmodel/model_tool.h"
#include "tools/qmmodel/trails/mtd_kind.h"

namespace {

// The count after "keys" agrees with the number of key lines. Line breaks are only for reading:
// the one_key seed below puts a whole trail on one line.
constexpr const char* kSwing =
    "textured 1\n"
    "texture \"SWING.BMP\"\n"
    "coloured 1 red 255 green 200 blue 80\n"
    "length 200\n"
    "anchorx 40 anchory 60\n"
    "keys 3\n"
    "key x 40 y 60 outer 50 inner 10 angle 200 distance 0 time 0 end\n"
    "key x 40 y 60 outer 55 inner 10 angle 270 distance 40 time 100 end\n"
    "key x 40 y 60 outer 50 inner 10 angle 340 distance 80 time 200 end\n";

TEST(MtdToolTest, ATrailIsBuiltFromItsTextDumpedBackAndACutOneRefused) {
    // Makes the trail kind known to the model tool before it runs. Both tests do this so that each
    // can run alone, which means a repeated call in one process has to work.
    AddMtdModelKind();
    qmtest::TempDir dir;
    const std::string out = dir.Path() + "/0012.MTD";
    qmtest::ToolRun r = qmtest::RunTool(RunModelTool, {"build", dir.WriteFile("swing.txt", kSwing), out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(out, bytes));
    // Reads the built file with the game's loader rather than with the tool's dump, so a mistake
    // shared by build and dump would still show.
    MtdFile file;
    std::string error;
    ASSERT_TRUE(LoadMtdFile(bytes.data(), bytes.size(), file, &error)) << error;
    EXPECT_EQ(file.textureName, "SWING.BMP");
    EXPECT_EQ(file.lengthMs, 200u);
    ASSERT_EQ(file.keys.size(), 3u);
    EXPECT_FLOAT_EQ(file.keys[1].angle, 270);
    EXPECT_EQ(file.keys[2].timeMs, 200);
    r = qmtest::RunTool(RunModelTool, {"dump", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the third key has time 200, so finding it shows that the dump reached the last key.
    EXPECT_NE(r.out.find("time 200"), std::string::npos) << r.out;
    // Three bytes less leaves the stored count at 3 while the last key is incomplete.
    bytes.resize(bytes.size() - 3);
    const std::string cut = dir.Path() + "/cut.bin";
    ASSERT_TRUE(plat::WriteFileAtomic(cut, bytes.data(), bytes.size()));
    // The name cut.bin does not tell the kind, so it is given as an argument.
    r = qmtest::RunTool(RunModelTool, {"dump", cut, "mtd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("shorter than its 3 keys"), std::string::npos) << r.err;
}

// The fuzz target's seeds: the swing above, one key, and no keys.
TEST(MtdToolTest, TheFuzzSeedsAreTrailsItBuilds) {
    AddMtdModelKind();
    const struct {
        const char* name;
        std::string text;
    } seeds[] = {
        {"swing", kSwing},
        {"one_key", "length 0 keys 1 key x 1 y 2 outer 3 inner 4 angle 5 distance 0 time 7 end\n"},
        {"no_keys", "textured 0 keys 0\n"},
    };
    qmtest::TempDir dir;
    const std::string corpus = qmtest::SourceDir() + "/fuzz/corpus/mtd_trail/";
    const char* refresh = std::getenv("QM_REFRESH_GOLDEN");
    for (const auto& s : seeds) {
        SCOPED_TRACE(s.name);
        const std::string out = dir.Path() + "/" + s.name + ".mtd";
        ASSERT_EQ(qmtest::RunTool(RunModelTool, {"build", dir.WriteFile("t.txt", s.text), out}).status, 0);
        std::vector<uint8_t> seed;
        ASSERT_TRUE(plat::ReadWholeFile(out, seed));
        // With QM_REFRESH_GOLDEN set to 1 the stored seeds are rewritten in the source tree before
        // the comparison, so such a run compares the new bytes with themselves. Any other value
        // leaves them alone.
        if (refresh && std::string(refresh) == "1") {
            plat::CreateDirectories(corpus);
            ASSERT_TRUE(plat::WriteFileAtomic(corpus + s.name, seed.data(), seed.size()));
        }
        std::vector<uint8_t> stored;
        // The match is byte for byte, so a change in what the tool writes fails here until the
        // seeds are refreshed. A seed that cannot be read ends the test at once.
        ASSERT_TRUE(plat::ReadWholeFile(corpus + s.name, stored));
        EXPECT_EQ(stored, seed);
    }
}

}  // namespace
