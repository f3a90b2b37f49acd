// The pictures kept of a phase's draws: a draw put back from its picture leaves
// exactly the pixels the device would, and any change to what the device reads
// (vertices, states, transforms, viewport, target, a texture's pixels, the
// pixels under the draw) draws it again.
#include "graphics/draw_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/draw_device.h"
#include "platform/frame_account.h"
#include "tests/graphics/picture_helpers.h"
#include "tests/support/pixel_matrix.h"

namespace rs = plat::raster;

namespace {

// The texture as the program makes one: a surface of the drawing device,
// written through its locks.
struct LockableTexture {
    std::unique_ptr<plat::DrawDevice> device =
        plat::DrawDevice::Create(plat::DrawDevice::EnumerateDrivers()[0].guid);
    plat::SurfacePtr surface;

    LockableTexture() {
        plat::SurfaceDesc desc;
        desc.flags = plat::kDescCaps | plat::kDescWidth | plat::kDescHeight | plat::kDescPixelFormat;
        desc.caps = plat::kCapsTexture;
        desc.width = desc.height = 16;
        desc.pixelFormat = plat::DescribeFormat(rs::PixelFormat::kArgb4444);
        device->CreateSurface(desc, &surface);
    }
};

// A textured, blended quad over a patterned 5-6-5 target, with vertices in pixels.
struct Scene {
    rs::Surface target{64, 48, rs::PixelFormat::kRgb565};
    rs::Surface target2{64, 48, rs::PixelFormat::kRgb565};
    LockableTexture lockable;
    rs::Surface& texture = lockable.surface->Pixels();
    rs::Surface other{16, 16, rs::PixelFormat::kArgb4444};
    rs::Surface depth{64, 48, rs::PixelFormat::kRgb565};
    rs::Device3D dev;
    rs::LitVertex quad[4];
    uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    int indexCount = 6;
    uint16_t shade = 0;    // added to the background's pattern
    bool farNear = false;  // the depth buffer far on even frames, near on odd ones
    int frames = 0;
    bool lowPixel = false;                 // one pixel changed on the last row its picture holds
    CDrawPictures* ownPictures = nullptr;  // what the frames draw through, for a change that draws one

    Scene() {
        dev.SetRenderTarget(&target);
        dev.SetViewport({0, 0, 64, 48, 0, 1});
        dev.SetTransform(rs::TransformKind::kProjection, qmtest::PixelsToUnitSquare(64, 48));
        rs::RenderState& s = dev.State();
        s.cull = rs::CullMode::kNone;
        s.alphaBlend = true;
        s.srcBlend = rs::BlendFactor::kSrcAlpha;
        s.destBlend = rs::BlendFactor::kInvSrcAlpha;
        s.colorKey = true;
        rs::StageState& st = dev.Stage(0);
        st.colorOp = st.alphaOp = rs::TextureOp::kModulate;
        st.colorArg1 = st.alphaArg1 = rs::TextureArg::kTexture;
        st.colorArg2 = st.alphaArg2 = rs::TextureArg::kDiffuse;
        st.texture = &texture;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                texture.At(x, y) = uint16_t((x * 0x1111 + y * 0x0B05) | 0x8000);
                other.At(x, y) = uint16_t(0xF000 | (x * 0x0110 + y));
            }
        const float x1 = 10, y1 = 8, x2 = 26.5f, y2 = 24;
        const float corners[4][4] = {{x1, y1, 0, 0}, {x2, y1, 1, 0}, {x2, y2, 1, 1}, {x1, y2, 0, 1}};
        for (int i = 0; i < 4; ++i)
            quad[i] = rs::LitVertex{corners[i][0], corners[i][1], 0, 0, 0xFFFFFFFF, 0,
                                    corners[i][2], corners[i][3]};
    }

    // The frame's first pixels, as the scene behind the windows would be.
    void Background() {
        for (rs::Surface* s : {&target, &target2})
            for (int y = 0; y < s->Height(); ++y)
                for (int x = 0; x < s->Width(); ++x) s->At(x, y) = uint16_t(x * 0x0841 + y * 0x1003 + shade);
        if (lowPixel) target.At(12, 27) ^= 0x0FF0;
        if (farNear) rs::Fill(depth, depth.Bounds(), frames % 2 ? 0 : 0xFFFF);
        ++frames;
    }

    // One frame: the background, then the draw (through the pictures when given).
    int Frame(CDrawPictures* pictures) {
        Background();
        if (!pictures) return dev.DrawIndexed(quad, 4, indices, indexCount);
        pictures->BeginPhase();
        const int drawn = pictures->Draw(dev, quad, 4, indices, indexCount);
        pictures->EndPhase();
        return drawn;
    }
};

TEST(DrawPictures, ADrawPutBackLeavesThePixelsAndEachChangeToWhatItReadsDrawsItAgain) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        int pastedAfter = 1;  // of the two frames after the change, the second is put back
    };
    const Case cases[] = {
        {"nothing", [](Scene&) {}, 2},
        {"a vertex a pixel to the right", [](Scene& s) { s.quad[1].x += 1, s.quad[2].x += 1; }},
        {"a texture coordinate", [](Scene& s) { s.quad[2].tv = 0.5f; }},
        {"the diffuse colour",
         [](Scene& s) {
             for (auto& v : s.quad) v.diffuse = 0x80FF8040;
         }},
        {"a texel written", [](Scene& s) { s.texture.At(3, 3) = 0x0F00; }},
        {"a texel written under a lock the texture's version was read in",
         [](Scene& s) {
             plat::LockInfo lock;
             ASSERT_EQ(s.lockable.device->Lock(s.lockable.surface.get(), &lock), plat::kOk);
             s.Frame(s.ownPictures);  // a frame drawn while the lock is held
             reinterpret_cast<uint16_t*>(lock.bits + 3 * lock.pitch)[3] = 0x0F00;
             s.lockable.device->Unlock(s.lockable.surface.get());
         }},
        {"another texture", [](Scene& s) { s.dev.Stage(0).texture = &s.other; }},
        {"the texture's colour key",
         [](Scene& s) { s.texture.SetColorKey(s.texture.At(5, 5), s.texture.At(5, 5)); }},
        {"blending off", [](Scene& s) { s.dev.State().alphaBlend = false; }},
        {"the alpha test",
         [](Scene& s) {
             s.dev.State().alphaTest = true;
             s.dev.State().alphaFunc = rs::CompareFunc::kGreater;
             s.dev.State().alphaRef = 0x80;
         }},
        {"the stage's colour operation", [](Scene& s) { s.dev.Stage(0).colorOp = rs::TextureOp::kAdd; }},
        {"the second stage",
         [](Scene& s) {
             s.dev.Stage(1).colorOp = rs::TextureOp::kModulate;
             s.dev.Stage(1).texture = &s.other;
         }},
        {"the world transform",
         [](Scene& s) {
             rs::Matrix4 m{};
             for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
             m.m[3][0] = 3;
             s.dev.SetTransform(rs::TransformKind::kWorld, m);
         }},
        {"the viewport",
         [](Scene& s) {
             s.dev.SetViewport({2, 1, 64, 48, 0, 1});
         }},
        {"the pixels under the draw", [](Scene& s) { s.shade = 0x0021; }},
        {"one pixel on the last row of the draw's picture", [](Scene& s) { s.lowPixel = true; }},
        {"one triangle of the two", [](Scene& s) { s.indexCount = 3; }},
        {"another target", [](Scene& s) { s.dev.SetRenderTarget(&s.target2); }},
        // The depth buffer is not part of what a picture is known by: a
        // depth-tested draw is always drawn.
        {"the depth buffer, far and near by turns",
         [](Scene& s) {
             s.dev.SetDepthBuffer(&s.depth);
             s.dev.State().zEnable = true;
             s.dev.State().zFunc = rs::CompareFunc::kLess;
             s.farNear = true;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene cached, plain;
        CDrawPictures pictures;
        pictures.SetChecking(false);
        cached.ownPictures = &pictures;
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(cached.Frame(&pictures), plain.Frame(nullptr));
            EXPECT_EQ(qmtest::DifferentPixels(cached.target, plain.target), 0);
        }
        ASSERT_EQ(pictures.GetCounts().pasted, 1u);  // the second frame's draw was put back
        c.change(cached);
        c.change(plain);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(cached.Frame(&pictures), plain.Frame(nullptr));
            EXPECT_EQ(qmtest::DifferentPixels(cached.target, plain.target), 0);
            EXPECT_EQ(qmtest::DifferentPixels(cached.target2, plain.target2), 0);
        }
        // Changed, it is drawn once and its new picture kept.
        EXPECT_EQ(pictures.GetCounts().pasted, 1u + c.pastedAfter);
    }
}

TEST(DrawPictures, TheBoundsHoldEveryPixelADrawChanges) {
    struct View {
        const char* name;
        rs::Viewport viewport;
        float scale, turn;  // of the world transform
    };
    const View views[] = {{"pixels", {0, 0, 64, 48, 0, 1}, 1.0f, 0.0f},
                          {"a viewport off the corner", {5, 7, 40, 30, 0, 1}, 1.0f, 0.0f},
                          {"scaled and turned", {0, 0, 64, 48, 0, 1}, 1.7f, 0.6f}};
    std::mt19937 random(73);
    std::uniform_real_distribution<float> position(-20.0f, 84.0f);
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        Scene s;
        s.dev.SetViewport(view.viewport);
        rs::Matrix4 world{};
        world.m[0][0] = view.scale * std::cos(view.turn);
        world.m[0][1] = view.scale * std::sin(view.turn);
        world.m[1][0] = -view.scale * std::sin(view.turn);
        world.m[1][1] = view.scale * std::cos(view.turn);
        world.m[2][2] = world.m[3][3] = 1;
        s.dev.SetTransform(rs::TransformKind::kWorld, world);
        s.dev.State().alphaBlend = false;
        for (int n = 0; n < 150; ++n) {
            for (auto& v : s.quad) v.x = position(random), v.y = position(random);
            rs::Fill(s.target, s.target.Bounds(), 0);
            rs::Rect area;
            ASSERT_TRUE(CDrawPictures::DrawBounds(s.dev, s.quad, 4, s.indices, 6, &area));
            s.dev.DrawIndexed(s.quad, 4, s.indices, 6);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    if (s.target.At(x, y) != 0) {
                        ASSERT_TRUE(x >= area.left && x < area.right && y >= area.top && y < area.bottom)
                            << "pixel " << x << "," << y << " of triangle " << n;
                    }
        }
    }
    // A vertex behind the eye cannot be bounded: such a draw keeps no picture.
    Scene s;
    s.dev.Stage(0).texture = nullptr;
    rs::Matrix4 behind{};
    behind.m[0][0] = behind.m[1][1] = behind.m[2][2] = 1;
    behind.m[2][3] = 1;  // w = z
    s.dev.SetTransform(rs::TransformKind::kProjection, behind);
    for (auto& v : s.quad) v.z = 1;
    s.quad[2].z = -1;
    rs::Rect area;
    EXPECT_FALSE(CDrawPictures::DrawBounds(s.dev, s.quad, 4, s.indices, 6, &area));
}

TEST(DrawPictures, AMeshIsBoundedAsItsTrianglesAreOneByOne) {
    // A grid of 26 x 20 points shared by its triangles (each placed once for
    // the draw), under the scene's flat transform and under one with depth,
    // against each triangle bounded alone.
    constexpr int kColumns = 26, kRows = 20;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    std::vector<rs::LitVertex> mesh(kColumns * kRows);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            rs::LitVertex& v = mesh[size_t(y * kColumns + x)];
            v.x = 2.0f + float(x) * 2.4f + jitter(random);
            v.y = 2.0f + float(y) * 2.3f + jitter(random);
            v.z = 0.5f + 0.02f * float(x + y);
        }
    std::vector<uint16_t> indices;
    for (int y = 0; y + 1 < kRows; ++y)
        for (int x = 0; x + 1 < kColumns; ++x) {
            const auto at = [](int cx, int cy) { return uint16_t(cy * kColumns + cx); };
            for (uint16_t i :
                 {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)})
                indices.push_back(i);
        }
    const int count = int(mesh.size()), indexCount = int(indices.size());
    for (const bool depth : {false, true}) {
        SCOPED_TRACE(depth ? "with depth" : "flat");
        Scene s;
        if (depth) {
            rs::Matrix4 world{};
            world.m[0][0] = world.m[1][1] = world.m[2][2] = world.m[3][3] = 1;
            world.m[2][3] = 0.25f;  // w = 1 + z / 4
            s.dev.SetTransform(rs::TransformKind::kWorld, world);
        }
        rs::Rect whole;
        ASSERT_TRUE(CDrawPictures::DrawBounds(s.dev, mesh.data(), count, indices.data(), indexCount, &whole));
        rs::Rect each{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        for (int i = 0; i < indexCount; i += 3) {
            rs::Rect one;
            ASSERT_TRUE(CDrawPictures::DrawBounds(s.dev, mesh.data(), count, indices.data() + i, 3, &one));
            each = {std::min(each.left, one.left), std::min(each.top, one.top),
                    std::max(each.right, one.right), std::max(each.bottom, one.bottom)};
        }
        EXPECT_EQ(whole.left, each.left);
        EXPECT_EQ(whole.top, each.top);
        EXPECT_EQ(whole.right, each.right);
        EXPECT_EQ(whole.bottom, each.bottom);
        // A point that cannot be placed spoils the draw only when a triangle uses it.
        std::vector<rs::LitVertex> spoiled = mesh;
        spoiled.push_back(mesh[0]);
        spoiled.back().x = std::numeric_limits<float>::infinity();
        rs::Rect area;
        ASSERT_TRUE(
            CDrawPictures::DrawBounds(s.dev, spoiled.data(), count + 1, indices.data(), indexCount, &area));
        EXPECT_EQ(area.left, whole.left);
        EXPECT_EQ(area.bottom, whole.bottom);
        std::vector<uint16_t> usingIt = indices;
        usingIt[usingIt.size() - 1] = uint16_t(count);
        EXPECT_FALSE(
            CDrawPictures::DrawBounds(s.dev, spoiled.data(), count + 1, usingIt.data(), indexCount, &area));
    }
}

TEST(DrawPictures, ADrawTooBigForTheBudgetOrChangingEveryFrameStillDrawsRight) {
    // Bigger than the budget: drawn every time, nothing kept.
    {
        Scene cached, plain;
        for (Scene* s : {&cached, &plain}) {
            // The quad over the whole of a 1,280 x 1,280 viewport: two copies of it are 6.25 MB.
            s->target.Reset(1280, 1280, rs::PixelFormat::kRgb565);
            s->dev.SetViewport({0, 0, 1280, 1280, 0, 1});
            s->quad[0].x = s->quad[3].x = 0, s->quad[0].y = s->quad[1].y = 0;
            s->quad[1].x = s->quad[2].x = 64, s->quad[2].y = s->quad[3].y = 48;
        }
        CDrawPictures pictures;
        for (int frame = 0; frame < 3; ++frame) {
            cached.Frame(&pictures);
            plain.Frame(nullptr);
        }
        EXPECT_EQ(qmtest::DifferentPixels(cached.target, plain.target), 0);
        EXPECT_EQ(pictures.GetCounts().pasted + pictures.GetCounts().checked, 0u);
        EXPECT_EQ(pictures.Bytes(), 0u);
    }
    // A quad moving every frame, then standing: each frame is the device's own.
    Scene cached, plain;
    CDrawPictures pictures;
    pictures.SetChecking(false);
    for (int frame = 0; frame < 60; ++frame) {
        const float dx = frame < 40 ? 0.25f : 0.0f;
        for (Scene* s : {&cached, &plain})
            for (auto& v : s->quad) v.x += dx;
        cached.Frame(&pictures);
        plain.Frame(nullptr);
        ASSERT_EQ(qmtest::DifferentPixels(cached.target, plain.target), 0) << "frame " << frame;
    }
    EXPECT_GT(pictures.GetCounts().pasted, 0u);
    EXPECT_GT(pictures.Bytes(), 0u);
    // A phase without the draw lets its picture go.
    pictures.BeginPhase();
    pictures.EndPhase();
    EXPECT_EQ(pictures.Bytes(), 0u);
}

// A draw whose picture grows and shrinks keeps one slot's storage for each new
// picture: what is put back is the new picture alone, never rows of a larger
// one kept before it.
TEST(DrawPictures, APictureThatGrowsAndShrinksIsPutBackAsDrawn) {
    Scene cached, plain;
    CDrawPictures pictures;
    pictures.SetChecking(false);
    // The quad's right and bottom edges, each held for three frames (drawn,
    // then put back twice): large, small, a wide strip, a tall strip, large.
    const float edges[][2] = {{40, 40}, {14, 12}, {60, 11}, {12, 46}, {40, 40}, {11, 9}};
    int frame = 0;
    for (const auto& edge : edges)
        for (int repeat = 0; repeat < 3; ++repeat, ++frame) {
            for (Scene* s : {&cached, &plain}) {
                s->quad[1].x = s->quad[2].x = edge[0];
                s->quad[2].y = s->quad[3].y = edge[1];
            }
            cached.Frame(&pictures);
            plain.Frame(nullptr);
            ASSERT_EQ(qmtest::DifferentPixels(cached.target, plain.target), 0) << "frame " << frame;
        }
    EXPECT_EQ(pictures.GetCounts().pasted, 2 * std::size(edges));
    EXPECT_GT(pictures.Bytes(), 0u);
    pictures.BeginPhase();
    pictures.EndPhase();
    EXPECT_EQ(pictures.Bytes(), 0u);
}

// A test build checks the frames the frame account leaves out and the
// pictures put back, whatever its optimisation: an optimised build of the tests
// (NDEBUG) once ran them all unchecked.
TEST(DrawPictures, TheTestBuildChecksThePicturesAndTheFramesLeftOut) {
    EXPECT_TRUE(CDrawPictures().IsChecking());
    EXPECT_TRUE(plat::FrameAccount().IsChecking());
}

TEST(DrawPicturesDeathTest, CheckingStopsOnAPictureThatNoLongerMatches) {
    // A texture written through a row taken before the picture was kept: the
    // version does not see it, and the check does.
    Scene s;
    uint16_t* row = s.texture.Row(4);
    CDrawPictures pictures;
    pictures.SetChecking(true);
    s.Frame(&pictures);
    s.Frame(&pictures);
    EXPECT_EQ(pictures.GetCounts().checked, 1u);
    row[7] = 0xF00F;
    EXPECT_DEATH(s.Frame(&pictures), "left other pixels");
}

// After the first few, one picture put back in sixteen is checked: a picture
// gone wrong late in a long still stretch is still found within sixteen draws.
TEST(DrawPicturesDeathTest, CheckingFindsAPictureGoneWrongLateInAStillStretch) {
    Scene s;
    uint16_t* row = s.texture.Row(4);
    CDrawPictures pictures;
    pictures.SetChecking(true);
    for (int i = 0; i < 41; ++i) s.Frame(&pictures);
    // Put back forty times, checked at the 1st, 2nd, 4th, 8th, 16th and 32nd.
    EXPECT_EQ(pictures.GetCounts().checked, 6u);
    EXPECT_EQ(pictures.GetCounts().pasted, 34u);
    row[7] = 0xF00F;
    EXPECT_DEATH(
        {
            for (int i = 0; i < 16; ++i) s.Frame(&pictures);
        },
        "left other pixels");
}

}  // namespace
