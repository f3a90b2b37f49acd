// A picture or model file larger than the largest of its kind is refused
// before it is read: the file layer's read-error box names its size and is
// the only box (the loader does not add its own), and the loading allocates
// nothing near the file's length.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "anim/model_animator.h"
#include "anim/model_support.h"
#include "anim/toon_object.h"
#include "core/config.h"
#include "graphics/dib.h"
#include "model_test_util.h"
#include "platform/message_box.h"
#include "tests/support/alloc_meter.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(OversizedDataFiles, AFileOneByteOverItsKindsLargestIsRefusedUnread) {
    qmtest::TempDir dir;
    const std::string oldObjects = g_config.m_folders[FOLDER_3DOBJECT];
    g_config.m_folders[FOLDER_3DOBJECT] = dir.Path();
    // A toon object's motion and material are sound: only its mesh is too long.
    const std::string anim = dir.WriteFile(
        "0001.ANI",
        modeltest::Str(modeltest::Build(ModelFileKindOf("0001.ANI"), "nodes 1 node name \"Box\" end")));
    const std::string material = dir.WriteFile(
        "0001.MAT",
        modeltest::Str(modeltest::Build(ModelFileKindOf("0001.MAT"), "materials 1 material end")));
    CToonObjMgr toons;
    struct Case {
        const char* file;  // written in the folder, one byte over limit
        size_t limit;
        std::function<bool()> load;
        std::string boxed;  // the path the size box names; empty when the reader shows no box
    };
    const std::string folder = dir.Path();
    const Case cases[] = {
        {"big.bmp", DIB_FILE_MAX, [&] { return CDib().LoadBmpFile((folder + "/big.bmp").c_str()); },
         folder + "/big.bmp"},
        {"big.tga", DIB_FILE_MAX, [&] { return CDib().LoadTgaFile((folder + "/big.tga").c_str()); },
         folder + "/big.tga"},
        {"raw.bmp2", DIB_FILE_MAX, [&] { return CDib().Load((folder + "/raw.bmp").c_str(), false); },
         folder + "/raw.bmp2"},
        {"0002.OBJ", MODEL_FILE_MAX, [] { return CModelMesh().Load("0002.OBJ"); }, folder + "\\0002.OBJ"},
        {"0003.KEY", MODEL_FILE_MAX, [] { return CKeyframeSet().Load("0003.KEY"); }, folder + "\\0003.KEY"},
        {"0004.OBJ", MODEL_FILE_MAX,
         [&] {
             return toons.GetObject((folder + "/0004.OBJ").c_str(), anim.c_str(), material.c_str()) !=
                    nullptr;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Sparse: the file claims its length without filling the disk.
        const std::string path = dir.WriteFile(c.file, std::string("BM"));
        std::filesystem::resize_file(path, c.limit + 1);
        plat::ScopedMessageBoxRecorder boxes;
        bool loaded = true;
        size_t peak = 0;
        {
            qmtest::AllocMeter meter;
            loaded = c.load();
            peak = meter.Peak();
        }
        EXPECT_FALSE(loaded);
        EXPECT_LE(peak, size_t(1) << 20) << "the file was read";
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
        const std::vector<std::string> expected =
            c.boxed.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{"Cannot Read File [" + c.boxed + "] / size"};
        EXPECT_EQ(texts, expected);
    }
    g_config.m_folders[FOLDER_3DOBJECT] = oldObjects;
}

}  // namespace
