/*
 * Map models are written as readable text, turned into model data and then loaded, animated,
 * shaded or drawn, with the results compared against numbers worked out by hand. The manager tests
 * go through binary files in a temporary folder, while the animation tests parse text straight
 * into a mesh and keyframe set and read the animator's private vertex copy. The drawing tests put
 * a textured cube on a headless 800 x 600 display and inspect its pixels and draw events. Several
 * tests change process-wide state: the configuration, the current directory, the clock, the code
 * page and the ripple centre. That state has to be put back before the next test runs.
 */
#include "anim/map_model3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "anim/model_motion.h"
#include "core/config.h"
#include "core/util.h"
#include "model_test_util.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/display.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"

using modeltest::Build;

namespace {

// A parse failure is reported with the parser's error and the whole text, but it does not stop the
// test. The caller still receives the object, filled as far as the parser got, so later failures
// in the same test may stem from the first one.
template <class File>
File Parse(const std::string& text) {
    File file;
    std::string error;
    EXPECT_TRUE(ParseModelText(text, file, &error)) << error << "\n" << text;
    return file;
}

// Keeps the position and drops colours and texture coordinates, so a vertex can be compared with a
// plain vector.
Vec3 At(const ModelVertex& v) {
    return {v.x, v.y, v.z};
}

// Each axis is compared by itself within 0.00001, which leaves room for float rounding in the
// matrix products. The label tells which of several vertices in one test went wrong.
void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// An identity matrix in the readable form, with a translation.
std::string Key(float x, float y, float z) {
    // The sixteen numbers run row by row and the translation fills the fourth row. Key(10, 20, 30)
    // therefore ends in "10 20 30 1".
    return "1 0 0 0  0 1 0 0  0 0 1 0  " + modeltest::Num(x) + " " + modeltest::Num(y) + " " +
           modeltest::Num(z) + " 1";
}

// The model files live in the 3D object folder; the boxes text comes from table 0.
class MapModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration is a global, so the whole object is saved here and put back in
        // TearDown. Both folders point at the same temporary directory, which keeps one test's
        // files from reaching another's.
        m_oldConfig = g_config;
        g_config.m_folders[FOLDER_3DOBJECT] = m_dir.Path();
        g_config.m_folders[FOLDER_BITMAP] = m_dir.Path();
    }
    void TearDown() override { g_config = m_oldConfig; }
    // The kind of file is taken from its name, so the same call writes a mesh for "0001.msh" and
    // keyframes for "0001.kfd". The text is converted to the binary form before it reaches the
    // disk.
    void Write(const std::string& name, const std::string& text) {
        m_dir.WriteFile(name, modeltest::Str(Build(ModelFileKindOf(name), text)));
    }

    // Members are destroyed in reverse order of declaration. The manager, declared last, goes
    // first, while the box recorder, the text tables and the directory still exist. A member the
    // manager depends on belongs above it.
    qmtest::TempDir m_dir;
    CConfig m_oldConfig;
    static std::map<int, std::vector<std::string>> Table0() {
        // Fourteen rows make 13 the last valid index. That row supplies the words in front of the
        // bracketed path in the boxes checked below.
        std::vector<std::string> rows(14);
        rows[13] = "No file";
        return {{0, rows}};
    }
    qmtest::ScopedTextTables m_tables{Table0()};
    plat::ScopedMessageBoxRecorder m_boxes;
    CMapModel3DMgr m_mgr;
};

TEST_F(MapModelFiles, FilesAreSharedByNameAndFreedWithTheirLastModel) {
    Write("0001.msh", modeltest::MapCubeText(""));
    Write("0001.kfd", "tracks 0 frames 4");
    MapModelEntry* a = m_mgr.AddModel("0001");
    ASSERT_NE(a, nullptr);
    // Adding a model does not count the caller as a user, so the test raises the count itself. Two
    // uses are taken here and two releases follow: the first leaves the entry in place and the
    // second removes it with its mesh and keyframes.
    ++a->useCount;
    EXPECT_EQ(m_mgr.AddModel("0001"), a);
    ++a->useCount;
    EXPECT_EQ(a->scale.x, 1.0f);
    EXPECT_EQ(m_mgr.EntryCount(), 1);
    CModelMesh* mesh = m_mgr.FindMesh("0001.msh");
    ASSERT_NE(mesh, nullptr);
    // The mesh is counted once per entry that holds it, not once per user. The entry has two uses
    // by now, yet the mesh count is still 1.
    EXPECT_EQ(mesh->m_refCount, 1);
    EXPECT_EQ(mesh->m_title, "0001");
    EXPECT_TRUE(m_mgr.LoadMesh("0001.msh"));  // cached: no second record
    EXPECT_EQ(m_mgr.MeshCount(), 1);
    EXPECT_EQ(m_mgr.FindKeyframes("0001.KFD"), nullptr);  // the whole name, case and all
    EXPECT_EQ(a->model->GetFrameCount(), 4);
    m_mgr.ReleaseModel("0001");
    EXPECT_EQ(m_mgr.EntryCount(), 1);
    m_mgr.ReleaseModel("0001");
    EXPECT_EQ(m_mgr.EntryCount(), 0);
    EXPECT_EQ(m_mgr.MeshCount(), 0);
    EXPECT_EQ(m_mgr.KeyframeCount(), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(MapModelFiles, MissingOrBadFilesShowTheBoxAndLeaveAnEmptyModel) {
    MapModelEntry* e = m_mgr.AddModel("0002");
    ASSERT_NE(e, nullptr);
    // The count is asserted before the boxes are indexed, since reading past the end would crash
    // the run. Keyframes are tried before the mesh, so their box comes first.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "No file [" + m_dir.Path() + "\\0002.kfd]");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "");
    EXPECT_EQ(m_boxes.Boxes()[1].text, "No file [" + m_dir.Path() + "\\0002.msh]");
    EXPECT_EQ(e->model->Mesh(), nullptr);
    // Without keyframes a model counts as having a single frame, which makes 0 its highest frame.
    // SetFrame(5) is therefore clamped to 0 instead of being stored.
    EXPECT_EQ(e->model->GetFrameCount(), 1);
    e->model->SetFrame(5);
    EXPECT_EQ(e->model->Frame(), 0.0f);
    EXPECT_FALSE(e->model->Animator().Animate(0));
    EXPECT_TRUE(e->model->GetScreenBounds().Empty());
    e->model->Play(0);
    EXPECT_TRUE(e->model->Update());
    e->Draw(false);  // nothing to draw, nothing drawn

    // A malformed mesh is refused with the same box and nothing is cached.
    m_boxes.Clear();
    std::vector<uint8_t> bad = Build(ModelFileKind::kMapMesh, modeltest::MapCubeText(""));
    // Cutting seven bytes off the end leaves a valid beginning and an incomplete tail, so the
    // loader has to notice that the data runs out.
    bad.resize(bad.size() - 7);
    m_dir.WriteFile("0003.msh", modeltest::Str(bad));
    EXPECT_FALSE(m_mgr.LoadMesh("0003.msh"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "No file [" + m_dir.Path() + "\\0003.msh]");
    EXPECT_EQ(m_mgr.MeshCount(), 0);
}

TEST_F(MapModelFiles, LoopAndStop) {
    Write("0001.msh", modeltest::MapCubeText(""));
    Write("0001.kfd", "tracks 0 frames 3");
    MapModelEntry* e = m_mgr.AddModel("0001");
    // The position matters to the stepping below, because a model outside the screen does not
    // advance. With three frames and a start at 0, the first two updates reach frames 1 and 2, and
    // the third arrives at 3 and stops the model.
    e->SetScreenPosition(400, 300);
    e->active = true;
    CMapModel3D& m = *e->model;
    m.Play(0);
    EXPECT_TRUE(m.Update());
    // The entry's update steps the same model, so this call counts as the second step, from frame
    // 1 to frame 2.
    EXPECT_TRUE(e->Update());
    EXPECT_FALSE(m.Update());  // frame 3 reaches the frame count
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_FALSE(e->active);
    EXPECT_TRUE(m.Update());  // stopped: nothing more to report
    m.SetLoop(true);
    // Starting at frame 1, the first update gives 2 and the second would give 3, the frame count.
    // Looping turns that into 0 and keeps the model playing.
    m.Play(1);
    EXPECT_TRUE(m.Update());
    EXPECT_TRUE(m.Update());
    EXPECT_EQ(m.Frame(), 0.0f);
    EXPECT_TRUE(m.IsPlaying());
    // Off the screen nothing steps.
    e->SetScreenPosition(5000, 300);
    m.Play(1);
    EXPECT_TRUE(m.Update());
    EXPECT_EQ(m.Frame(), 1.0f);
    // A frame past the end is clamped to the last one, here 3 - 1 = 2.
    m.SetFrame(7);
    EXPECT_EQ(m.Frame(), 2.0f);
}

TEST_F(MapModelFiles, ImageListsAreLooseFilesBesideTheProgram) {
    std::string text = modeltest::MapCubeText("cube.bmp");
    // The piece replaced is exactly 16 characters long, the length of "has_image_list 0". A change
    // to that wording in the cube text has to be matched here.
    text.replace(text.find("has_image_list 0"), 16, "has_image_list 1 image_list \"water\"");
    Write("0001.msh", text);
    m_dir.WriteFile("AnimationObject/0001/water.ifl", "2 wave0.bmp wave1.bmp");
    const std::filesystem::path old = std::filesystem::current_path();
    // The list is looked up relative to the current directory, in a folder carrying the mesh's
    // title, so the directory is switched for the load alone. It is put back before the assertion,
    // because a failed assertion leaves the function at once and would strand later tests in a
    // temporary folder.
    std::filesystem::current_path(m_dir.Path());
    const bool loaded = m_mgr.LoadMesh("0001.msh");
    std::filesystem::current_path(old);
    ASSERT_TRUE(loaded);
    // The names are kept without their extension, so "wave0.bmp" in the list becomes "wave0".
    EXPECT_EQ(m_mgr.FindMesh("0001.msh")->m_data.materials[0].imageList,
              (std::vector<std::string>{"wave0", "wave1"}));
    // Without the list file the material simply has none.
    Write("0002.msh", text);
    ASSERT_TRUE(m_mgr.LoadMesh("0002.msh"));
    EXPECT_TRUE(m_mgr.FindMesh("0002.msh")->m_data.materials[0].imageList.empty());
}

// Animation of the private copy, without files.
class ModelAnimation : public ::testing::Test {
protected:
    void Init(const std::string& meshText, const std::string& keyText) {
        m_mesh.m_data = Parse<ModelMeshData>(meshText);
        m_keys.m_data = Parse<KeyframeData>(keyText);
        // The animator receives pointers to the mesh and keyframes held by the fixture, and both
        // are declared before it so that they outlive it. An empty key text passes null, which is
        // how a model without a keyframe file is represented. The key text is parsed in either
        // case.
        m_animator.Init(&m_mesh, keyText.empty() ? nullptr : &m_keys);
    }
    // Nodes are addressed by their position in the mesh, not by their id. Node 0 may well carry id
    // 5.
    Vec3 Vertex(size_t node, size_t v) { return At(m_animator.m_copy[node].vertices[v]); }

    CModelMesh m_mesh;
    CKeyframeSet m_keys;
    CModelAnimator m_animator;
    plat::FakeClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
};

TEST_F(ModelAnimation, TracksMoveNodesWithTheirAxesSwapped) {
    // Tracks find their nodes by id: 5, 6 and 7 are listed in the order of the nodes but would
    // match in another order too. Frame 1 uses the second key of a track, which the track for node
    // 6 does not have.
    Init(R"(nodes 3
node name "Keyed" id 5 geometry 1 0 0 vertices 1 2 3 0 0 0 0 0 end
node name "Short" id 6 geometry 1 0 0 vertices 1 2 3 0 0 0 0 0 end
node name "Matrix" id 7 has_matrix 1 matrix 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1 geometry 1 0 0
  vertices 1 2 3 0 0 0 0 0 end)",
         "tracks 3 frames 2 track node 5 keys 2 has_position_keys 1 position_keys " + Key(0, 0, 0) + " " +
             Key(10, 20, 30) + " end track node 6 keys 1 has_position_keys 1 position_keys " + Key(5, 5, 5) +
             " end track node 7 keys 2 has_position_keys 1 position_keys " + Key(0, 0, 0) + " " +
             Key(1, 1, 1) + " end");
    ASSERT_TRUE(m_animator.Animate(1));
    // (1, 2, 3) travels as (1, 3, 2), moves by (10, 20, 30) and comes back swapped.
    ExpectNear(Vertex(0, 0), {11, 32, 23}, "keyed");
    // A track with fewer keys than the frame leaves its node at rest.
    ExpectNear(Vertex(1, 0), {1, 2, 3}, "short");
    // The node matrix applies first: (2, 6, 4) + (1, 1, 1), swapped back.
    ExpectNear(Vertex(2, 0), {3, 5, 7}, "matrix");
    // Frames outside 0 .. frame count are not animated.
    EXPECT_FALSE(m_animator.Animate(3));
    EXPECT_FALSE(m_animator.Animate(-1));
    // The frame count itself is still accepted, although the last key of a two-frame file has
    // index 1. The upper bound is inclusive: 2 passes and 3 does not.
    EXPECT_TRUE(m_animator.Animate(2));
}

TEST_F(ModelAnimation, RestPoseWithoutKeyframes) {
    Init("nodes 1 node name \"Plate\" id 1 geometry 2 0 0 vertices 1 2 3 0 0 0 0 0  4 5 6 0 0 0 0 0 end", "");
    // The copy is spoiled on purpose. Animate returns false because there are no keyframes, yet it
    // must still rebuild the positions from the mesh, so the 99 has to be gone afterwards.
    m_animator.m_copy[0].vertices[0].x = 99;  // whatever the copy held
    EXPECT_FALSE(m_animator.Animate(0));
    ExpectNear(Vertex(0, 0), {1, 2, 3}, "rest");
    ExpectNear(Vertex(0, 1), {4, 5, 6}, "rest");
}

TEST_F(ModelAnimation, SkinnedVerticesFollowWeightedBones) {
    // Each weight entry starts with the vertex it applies to, followed by the weight. Bone 2 thus
    // holds vertex 0 by 0.5 and vertex 1 by 1, and bone 3 holds vertex 0 by 0.5. For vertex 0 that
    // gives 0.5 x (1, 0, 4) + 0.5 x (1, 0, 0) = (1, 0, 2).
    Init(R"(nodes 3
node type 1 name "Skin" id 1 hidden 1 geometry 3 0 0
  vertices 1 0 0 0 0xFF112233 0 0.5 0.5  0 1 0 0 0 0 0 0  2 2 2 0 0 0 0 0
  bones 2
  bone node 2 weight_count 2 weights 0 0.5 0  1 1 0 end
  bone node 3 weight_count 1 weights 0 0.5 0 end
end
node name "BoneA" id 2 end
node name "BoneB" id 3 end)",
         "tracks 1 frames 1 track node 2 keys 1 has_position_keys 1 position_keys " + Key(0, 4, 0) + " end");
    ASSERT_TRUE(m_animator.Animate(0));
    // Vertex 0: half through bone A's key (moved by (0, 0, 4) after the swap), half unkeyed bone B.
    ExpectNear(Vertex(0, 0), {1, 0, 2}, "blended");
    // Blending replaces the position alone. Colour and texture coordinates must come through from
    // the rest vertex unchanged.
    EXPECT_EQ(m_animator.m_copy[0].vertices[0].diffuse, 0xFF112233u);
    EXPECT_EQ(m_animator.m_copy[0].vertices[0].tu, 0.5f);
    // Vertex 1: wholly bone A (weight exactly 1): (0, 1, 0) + (0, 0, 4).
    ExpectNear(Vertex(0, 1), {0, 1, 4}, "whole");
    // Vertex 2: no bone moves it; it keeps its rest position.
    ExpectNear(Vertex(0, 2), {2, 2, 2}, "unmoved");
}

TEST_F(ModelAnimation, TextureKeysMoveCoordinates) {
    Init("nodes 1 node name \"Water\" id 4 geometry 1 0 0 vertices 0 0 0 0 0 0 0.25 0.75 end",
         "tracks 1 frames 2 track node 4 keys 2 has_texture_keys 1 texture_keys " + Key(0, 0, 0) + " " +
             Key(-0.5f, 0, -0.125f) + " end");
    // Frame 0 is the first key against itself: the coordinates stay.
    ASSERT_TRUE(m_animator.Animate(0));
    EXPECT_NEAR(m_animator.m_copy[0].vertices[0].tu, 0.25f, 1e-6);
    EXPECT_NEAR(m_animator.m_copy[0].vertices[0].tv, 0.75f, 1e-6);
    ASSERT_TRUE(m_animator.Animate(1));
    // The shift is the first key minus the current one, taken from the first and third translation
    // numbers. For tu that is 0.25 + (0 - -0.5) = 0.75, and for tv 0.75 + (0 - -0.125) = 0.875.
    EXPECT_NEAR(m_animator.m_copy[0].vertices[0].tu, 0.75f, 1e-6);
    EXPECT_NEAR(m_animator.m_copy[0].vertices[0].tv, 0.875f, 1e-6);
}

TEST_F(ModelAnimation, SeaNodesRippleRoundTheCentre) {
    // Phase 0: 1440 ms is a whole period.
    m_clock.SetMilliseconds(1440);
    Init(R"(nodes 3
node name "centerobj" id 1 geometry 1 0 0 vertices 1 0 0 0 0 0 0 0 end
node name "maps\SeaObj.001" id 2 geometry 3 1 0 indices 0 1 2
  vertices 1 0 0 0 0 0 0 0  1.09 0 0 0 0 0 0 0  1 0.045 0 0 0 0 0 0
  faces 0 0 0 0 0 end
node name "\"SEAOBJ2" id 3 geometry 2 0 0 vertices 1 0 0 0 0 0 0 0  1.5 0 0 0 0 0 0 0 end)",
         "");
    // The result is not checked, because Animate returns false without keyframes. The ripple is
    // applied all the same, and the first vertex of the centre node becomes the ripple centre.
    m_animator.Animate(0);
    ExpectNear(GetRippleCentre(), {1, 0, 0}, "centre");
    // r = 0 and p = 0: no displacement.
    ExpectNear(Vertex(1, 0), {1, 0, 0}, "at the centre");
    // r = 0.09: sin(90 degrees) = 1, the largest step of 1/14 x (0.5, -0.866).
    ExpectNear(Vertex(1, 1), {1.09f, 0.5f / 14, -0.8660254f / 14}, "crest");
    // The second sea kind stays still at its centre and falls off with the distance.
    ExpectNear(Vertex(2, 0), {1, 0, 0}, "sea 2 centre");
    // With r = 0.5 the angle is -400 x 0.5 = -200 degrees, whose sine is about 0.342. Divided by
    // 20 x 0.5 = 10, that gives s of about 0.034, so the vertex moves by roughly 0.017 in y and
    // -0.030 in z.
    const float r = GetDistance3D(1, 0, 0, 1.5f, 0, 0);
    const float s = std::sin(-400.0f * r * 0.0174532f) / (20.0f * r);
    ExpectNear(Vertex(2, 1), {1.5f, s * 0.5f, -s * 0.8660254f}, "sea 2");
    // The rippled face is re-lit: specular (1 - shade, shade, shade, shade).
    const uint32_t layout = m_animator.m_copy[1].vertices[0].specular;
    const uint32_t g = layout & 0xFF;
    EXPECT_EQ((layout >> 8) & 0xFF, g);
    EXPECT_EQ((layout >> 16) & 0xFF, g);
    // The two shares are cut to whole numbers separately, so their sum may fall one short of 255.
    // A shade of 0.5 gives 127 in both places, together 254.
    EXPECT_GE((layout >> 24) + g, 254u);
    EXPECT_LE((layout >> 24) + g, 255u);

    // A model without a centre node keeps the last centre.
    CModelMesh other;
    other.m_data =
        Parse<ModelMeshData>("nodes 1 node name \"SEAOBJ\" id 1 geometry 1 0 0 vertices 1 0 0 0 0 0 0 0 end");
    CModelAnimator a;
    // The ripple centre is shared by all animators, not held in each one. This second animator has
    // no centre node and so works with the point left by the first, which is where its single
    // vertex lies.
    a.Init(&other, nullptr);
    a.Animate(0);
    ExpectNear(GetRippleCentre(), {1, 0, 0}, "kept centre");
    ExpectNear(At(a.m_copy[0].vertices[0]), {1, 0, 0}, "at the kept centre");
    // The shared centre is set back to the origin so that later tests do not inherit this one.
    SetRippleCentre({0, 0, 0});
}

TEST_F(ModelAnimation, ASeaFaceTurnedToTheLightIsLitByTheFifthPowerOfItsTurn) {
    // Two sea faces far from the centre, one wound toward the light from
    // (1, 1, -2) (unrippled its normal is (0, 0, -1): d = 2 / sqrt(6)),
    // one wound away from it (d < 0: unlit).
    m_clock.SetMilliseconds(1440);
    Init(R"(nodes 3
node name "centerobj" id 1 geometry 1 0 0 vertices 50 50 50 0 0 0 0 0 end
node name "SeaObj" id 2 geometry 3 1 0 indices 0 1 2
  vertices 0 0 0 0 0 0 0 0  1 0 0 0 0 0 0 0  1 -1 0 0 0 0 0 0
  faces 0 0 0 0 0 end
node name "SeaObj" id 3 geometry 3 1 0 indices 0 1 2
  vertices 0 0 0 0 0 0 0 0  1 0 0 0 0 0 0 0  1 1 0 0 0 0 0 0
  faces 0 0 0 0 0 end)",
         "");
    m_animator.Animate(0);
    // The turn as the rippled corners stand now.
    auto turn = [&](size_t node) {
        const Vec3 p0 = At(m_animator.m_copy[node].vertices[0]), p1 = At(m_animator.m_copy[node].vertices[1]),
                   p2 = At(m_animator.m_copy[node].vertices[2]);
        const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        const double bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
        const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const double n = std::sqrt(nx * nx + ny * ny + nz * nz), l = std::sqrt(6.0);
        return (nx + ny - 2 * nz) / (n * l);
    };
    const double d = turn(1);
    // Guards the strength of the comparison: were the face turned far from the light, the fifth
    // power would be close to 0 and a wrong exponent could go unnoticed. Unrippled, d is about
    // 0.816, giving a shade of about 0.363, so 92 in the low bytes and 162 in the top one.
    ASSERT_GT(d, 0.5);
    const double shade = std::pow(d, 5);
    const uint32_t g = uint32_t(shade * 255), a = uint32_t((1 - shade) * 255);
    for (size_t k = 0; k < 3; ++k) {
        const uint32_t lit = m_animator.m_copy[1].vertices[k].specular;
        // A difference of one is allowed, since the test computes in double precision and cutting
        // to a whole number can land on either side.
        EXPECT_NEAR(double(lit & 0xFF), double(g), 1.0) << k;
        EXPECT_NEAR(double(lit >> 24), double(a), 1.0) << k;
    }
    ASSERT_LT(turn(2), 0.0);
    // A shade of 0 leaves the low three bytes empty and puts the full 255 in the top byte.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(m_animator.m_copy[2].vertices[k].specular, 0xFF000000u) << k;
    SetRippleCentre({0, 0, 0});
}

TEST(ModelNames, NamedNodesMatchByTheirUpperCaseTitle) {
    // The code page decides whether 0x95 opens a double-byte character. Under this one the 0x5C
    // after it belongs to that character, so the last case has no path separator and its title is
    // not CENTEROBJ.
    plat::ScopedCodePage cp(plat::CP_SHIFT_JIS);
    struct Case {
        const char* name;
        NamedNode kind;
    };
    // Path, extension and one leading quote are dropped before the comparison, which must then
    // match the whole title: "SEA" and "SEAOBJ3" are both other nodes, and a second quote spoils
    // the match. The last name is split into two literals because a hex escape takes in every hex
    // digit that follows, and the C and E of CENTEROBJ are such digits.
    for (const Case& c : {Case{"CENTEROBJ", NamedNode::kCentre}, Case{"\"centerobj", NamedNode::kCentre},
                          Case{"a/b\\SeaObj.max", NamedNode::kSea}, Case{"seaobj2", NamedNode::kSea2},
                          Case{"SEAOBJ3", NamedNode::kOther}, Case{"SEA", NamedNode::kOther},
                          Case{"\"\"SEAOBJ", NamedNode::kOther},
                          // A double-byte character ending in 0x5C is no separator.
                          Case{"\x95\x5C"
                               "CENTEROBJ",
                               NamedNode::kOther}})
        EXPECT_EQ(ClassifyNodeName(c.name), c.kind) << c.name;
}

TEST(ModelShading, FacesAreShadedByMode) {
    // One triangle turned to the light (0, 0, -1) with full strength, one edge-on.
    ModelMeshData data = Parse<ModelMeshData>(R"(nodes 1 node name "N" geometry 6 2 0 indices 0 2 1  3 4 5
  vertices 0 0 0 0 0x80FFFFFF 0x11111111 0 0  1 0 0 0 0x80FFFFFF 0x11111111 0 0  0 1 0 0 0x80FFFFFF 0x11111111 0 0
           0 0 0 0 0x80FFFFFF 0x11111111 0 0  1 0 0 0 0x80FFFFFF 0x11111111 0 0  0 0 1 0 0x80FFFFFF 0x11111111 0 0
  faces 0 0 0 0 0  1 0 0 0 0 end)");
    const ModelNode& node = data.nodes[0];
    struct Case {
        uint8_t mode;
        uint32_t lit[2], edge[2];  // diffuse and specular of the lit and the edge-on face
    };
    // The result keeps the diffuse alpha of 0x80 and scales the three colour bytes. The floor of
    // 0.1 gives 0.1 x 255 = 25.5, cut to 25, or 0x19. Modes 2 and 3 overwrite the specular colour
    // with shaded diffuse, so the old 0x11111111 disappears.
    const uint32_t d = 0x80FFFFFF, s = 0x11111111;
    const Case cases[] = {
        {0, {d, s}, {d, s}},
        {1, {0x80FFFFFF, s}, {0x80191919, s}},  // (1 - 0.2) x 1.25 = 1; 0 clamps to 0.1
        {2, {d, 0x80FFFFFF}, {d, 0x80191919}},  // (1 - 0.5) x 2 = 1
        {3, {0x80FFFFFF, 0x80FFFFFF}, {0x80191919, 0x80191919}},
    };
    for (const Case& c : cases) {
        // Shading writes into the vertices, so each mode starts from a fresh copy. Otherwise mode
        // 3 would darken what modes 1 and 2 had left.
        std::vector<ModelVertex> v = node.vertices;
        ShadeFaces(node, v, node.indices, c.mode);
        EXPECT_EQ(v[0].diffuse, c.lit[0]) << int(c.mode);
        EXPECT_EQ(v[0].specular, c.lit[1]) << int(c.mode);
        EXPECT_EQ(v[3].diffuse, c.edge[0]) << int(c.mode);
        EXPECT_EQ(v[3].specular, c.edge[1]) << int(c.mode);
    }
}

TEST(ModelMath, AffineInverseUndoesAnAffineMatrix) {
    // Scales of 2, 4 and 1 with a move of (3, 5, 7) need an inverse with scales 0.5, 0.25 and 1
    // and a move of (-1.5, -1.25, -7). In the x column of the last row that gives 3 x 0.5 - 1.5 =
    // 0.
    Matrix m{{{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 1, 0}, {3, 5, 7, 1}}};
    Matrix inv = AffineInverse(m), product;
    MatrixMultiply(&product, m, inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6) << r << c;
    // A matrix of zeros has determinant 0 and no inverse. The answer must still be usable numbers,
    // 1 on the diagonal and no translation in the elements checked.
    Matrix singular{};
    inv = AffineInverse(singular);
    EXPECT_EQ(inv.m[0][0], 1.0f);
    EXPECT_EQ(inv.m[3][0], 0.0f);
}

// Drawing on the headless display.
class MapModelRender : public GraphicsFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, then the folders, then the display. A failed assertion in
        // SetUp keeps the test body from running, so the tests can count on a working device.
        GraphicsFixture::SetUp();
        m_oldConfig = g_config;
        g_config.m_folders[FOLDER_3DOBJECT] = m_dir.Path();
        g_config.m_folders[FOLDER_BITMAP] = m_dir.Path();
        ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
        // A 2 x 2 texture: red, green / blue, yellow.
        plat::raster::Surface tex(2, 2, plat::raster::PixelFormat::kRgb565);
        tex.At(0, 0) = 0xF800;
        tex.At(1, 0) = 0x07E0;
        tex.At(0, 1) = 0x001F;
        tex.At(1, 1) = 0xFFE0;
        ASSERT_TRUE(plat::SaveFrameBmp(tex, m_dir.Path() + "/CUBE.BMP"));
    }
    void TearDown() override {
        // The models go before the base fixture takes the display down, so whatever they hold from
        // the device is released while it still exists. The manager sits in a unique_ptr to make
        // this early release possible.
        m_mgr.reset();
        g_config = m_oldConfig;
        GraphicsFixture::TearDown();
    }
    // Writes both files of a model so that loading raises no box, then places it at the middle of
    // the screen. The tilt of 0.5 and the turn of 0.6 bring three faces into view.
    MapModelEntry* Cube(const char* name, int twoSided) {
        m_dir.WriteFile(
            std::string(name) + ".msh",
            modeltest::Str(Build(ModelFileKind::kMapMesh, modeltest::MapCubeText("cube.bmp", twoSided))));
        m_dir.WriteFile(std::string(name) + ".kfd",
                        modeltest::Str(Build(ModelFileKind::kKeyframes, "frames 1")));
        MapModelEntry* e = m_mgr->AddModel(name);
        e->SetScreenPosition(400, 300);
        e->SetRotation(0.5f, 0.6f, 0.0f);
        return e;
    }
    // Scans the whole target and counts pixels that differ from the background. A drawn pixel in
    // the background colour would be missed, so the background must not be a colour the model
    // uses.
    int Covered(uint16_t background, std::set<uint16_t>* colours = nullptr) {
        int n = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (Target().At(x, y) != background) {
                    ++n;
                    if (colours) colours->insert(Target().At(x, y));
                }
        return n;
    }

    qmtest::TempDir m_dir;
    CConfig m_oldConfig;
    std::unique_ptr<CMapModel3DMgr> m_mgr = std::make_unique<CMapModel3DMgr>();
};

TEST_F(MapModelRender, TexturedCubeCoversItsFacesInTextureColours) {
    MapModelEntry* e = Cube("0001", 0);
    const uint16_t background = 0x0000;
    plat::raster::Fill(Target(), Target().Bounds(), background);
    m_d3d->InitRenderStates();
    e->Draw(false);
    std::set<uint16_t> colours;
    const int covered = Covered(background, &colours);
    // Three faces of an 80-pixel cube: more than one face, less than three whole ones.
    EXPECT_GT(covered, 80 * 80);
    EXPECT_LT(covered, 3 * 80 * 80);
    // The set must match exactly. Smoothing between texels would produce mixed colours and fail
    // here, so this also shows that the nearest texel is used.
    EXPECT_EQ(colours, (std::set<uint16_t>{0xF800, 0x07E0, 0x001F, 0xFFE0}));
    // The cube turns about its centre, placed at the screen point.
    int left = 800, right = -1, top = 600, bottom = -1;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (Target().At(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR((left + right) / 2.0, 400.0, 1.0);
    EXPECT_NEAR((top + bottom) / 2.0, 300.0, 1.0);
    // The rectangle the model reports is its unturned bounds at that point.
    const ModelRect r = e->model->GetScreenBounds();
    // The cube is 80 pixels wide and centred on (400, 300), which gives 400 - 40 = 360 to 440
    // across and 260 to 340 down. The turn given to the model does not widen the rectangle.
    EXPECT_EQ(r.left, 360);
    EXPECT_EQ(r.right, 440);
    EXPECT_EQ(r.top, 260);
    EXPECT_EQ(r.bottom, 340);
    // Filtering and addressing are put back.
    EXPECT_EQ(m_d3d->Device()->Stage(0).magFilter, plat::raster::TextureFilter::kPoint);
    EXPECT_EQ(m_d3d->Device()->Stage(0).addressU, plat::raster::TextureAddress::kWrap);
}

TEST_F(MapModelRender, MirroredDrawingTurnsTheModelAndSwapsTheCullModes) {
    MapModelEntry* one = Cube("0001", 0);
    MapModelEntry* two = Cube("0002", 1);
    std::vector<plat::raster::DeviceEvent> log;
    m_d3d->InitRenderStates();
    // The device records an event for each draw into this local vector. The pointer is taken away
    // again further down, before the vector goes out of scope.
    m_d3d->Device()->SetEventLog(&log);
    using plat::raster::CullMode;
    struct Case {
        MapModelEntry* entry;
        bool mirrored;
        std::vector<CullMode> draws;
    };
    const Case cases[] = {
        {one, false, {CullMode::kCounterClockwise}},
        {two, false, {CullMode::kCounterClockwise, CullMode::kClockwise}},
        {one, true, {CullMode::kClockwise}},
        {two, true, {CullMode::kClockwise, CullMode::kCounterClockwise}},
    };
    for (const Case& c : cases) {
        log.clear();
        c.entry->Draw(c.mirrored);
        ASSERT_EQ(log.size(), c.draws.size()) << c.mirrored;
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].state.cull, c.draws[i]) << c.mirrored << " " << i;
            // A cube has 12 triangles of three corners, and each pass draws the whole of it. A
            // two-sided material takes two passes with opposite cull modes.
            EXPECT_EQ(log[i].indexCount, 36);
            // Turned by pi about y when mirrored.
            EXPECT_NEAR(log[i].world.m[0][0], c.mirrored ? -std::cos(0.6f) : std::cos(0.6f), 1e-4);
        }
        // Neither the cull mode nor the half turn may outlast the call. If they did, the next case
        // in the table would start from the wrong state.
        EXPECT_EQ(m_d3d->Device()->State().cull, CullMode::kCounterClockwise);
        EXPECT_FLOAT_EQ(c.entry->rotation.y, 0.6f);
    }
    m_d3d->Device()->SetEventLog(nullptr);

    // Without a tilt the mirrored picture is the plain one reflected about the model's centre column.
    one->SetRotation(0.0f, 0.6f, 0.0f);
    plat::raster::Fill(Target(), Target().Bounds(), 0);
    one->Draw(false);
    // Keeps the first picture, since the target is cleared and drawn over for the mirrored one.
    plat::raster::Surface plain = Target();
    plat::raster::Fill(Target(), Target().Bounds(), 0);
    one->Draw(true);
    int covered = 0, matching = 0;
    for (int y = 0; y < 600; ++y)
        for (int d = -200; d < 200; ++d) {
            // Column 400 + d of the plain picture is matched with column 400 - d of the mirrored
            // one, from 200 to 600. Background pixels are skipped, as they would match in bulk and
            // hide a wrong model. The remaining 5 percent allows for borders that round to
            // different pixels when reflected.
            if (plain.At(400 + d, y) == 0) continue;
            ++covered;
            matching += Target().At(400 - d, y) == plain.At(400 + d, y);
        }
    EXPECT_GT(covered, 80 * 80);
    EXPECT_GT(matching, covered * 95 / 100);
}

TEST_F(MapModelRender, AMissingTextureLeavesTheModelInItsVertexColours) {
    m_dir.WriteFile("0003.msh",
                    modeltest::Str(Build(ModelFileKind::kMapMesh, modeltest::MapCubeText("nothing.bmp"))));
    MapModelEntry* e = m_mgr->AddModel("0003");  // no keyframes: one box for them
    e->SetScreenPosition(400, 300);
    e->SetRotation(0.5f, 0.6f, 0.0f);
    // Clears the box about the keyframes, so the check at the end speaks for the drawing alone: a
    // missing texture is not reported to the user.
    m_boxes.Clear();
    plat::raster::Fill(Target(), Target().Bounds(), 0);
    m_d3d->InitRenderStates();
    // A texture left on the stage by someone else is not used.
    m_d3d->SetTexture(0, m_d3d->GetWhiteTexture());
    e->Draw(false);
    std::set<uint16_t> colours;
    EXPECT_GT(Covered(0, &colours), 80 * 80);
    EXPECT_EQ(colours, std::set<uint16_t>{0xFFFF});
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // The colours cannot settle this by themselves, because white vertices times the white texture
    // would give 0xFFFF as well. The empty stage is what proves that the leftover texture was
    // removed.
    EXPECT_EQ(m_d3d->Device()->Stage(0).texture, nullptr);
}

}  // namespace
