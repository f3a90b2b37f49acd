// Reading whole data files for the loaders: a file that is not there is told
// apart from one that is there but refused, so that the loader adds its own
// box for the first alone and every refused file shows exactly one box.
#include "data/data_file_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/pack_archive.h"
#include "platform/message_box.h"
#include "tests/support/data_fixtures.h"

namespace {

TEST(DataFileRead, AMissingFileIsToldApartFromARefusedOneAndEachRefusalShowsOneBox) {
    qmtest::TempDir dir;
    PackDirPlan root{"R", {}, {}};
    root.AddFile("packed.txt", "from the pack");
    root.AddFile("garbage.txt", "x").storedOverride = qmtest::Bytes("not a zlib stream");
    CPackFile pack;
    ASSERT_TRUE(pack.OpenPack(qmtest::WritePack(dir, "p.dat", root).c_str()));
    CPackFile* const oldPack = g_pPackFile;
    const bool oldUsePack = g_bUsePackFile;
    g_pPackFile = &pack;
    g_bUsePackFile = true;
    const std::string loose = dir.WriteFile("loose.txt", "0123456789");
    const std::string overlong = dir.WriteFile("overlong.txt", "0123456789ABCD");

    struct Case {
        std::string path;
        DataFileRead read;
        std::string bytes;
        bool fromPack;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {dir.Path() + "/none.txt", DataFileRead::Missing, "", false, {}},
        {loose, DataFileRead::Read, "0123456789", false, {}},
        {"packed.txt", DataFileRead::Read, "from the pack", true, {}},
        {overlong, DataFileRead::Refused, "", false, {"Cannot Read File [" + overlong + "] / size"}},
        // In the pack but damaged: it is there, so it is refused, not missing.
        {"garbage.txt",
         DataFileRead::Refused,
         "",
         true,
         {"Cannot Uncompress File [garbage.txt] (corrupted/incomplete data)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        plat::ScopedMessageBoxRecorder boxes;
        std::vector<uint8_t> out{1, 2, 3};
        bool fromPack = false;
        EXPECT_EQ(ReadDataFileIfPresent(c.path, out, 13, &fromPack), c.read);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
        if (c.read == DataFileRead::Read) {
            EXPECT_EQ(fromPack, c.fromPack);
        }
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
    }
    g_pPackFile = oldPack;
    g_bUsePackFile = oldUsePack;
}

}  // namespace
