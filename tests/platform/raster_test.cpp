#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/device3d.h"
#include "platform/raster/span_shading.h"
#include "platform/raster/surface.h"
#include "tests/support/pixel_matrix.h"

using namespace plat::raster;

namespace {

// A source whose pixel value is its column number, so copies show which columns landed.
Surface ColumnNumbers(int w, int h, PixelFormat f) {
    Surface s(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.At(x, y) = uint16_t(x + 1);
    return s;
}

// A surface's version changes with every way its pixels can change, and
// only then: a picture drawn from a texture is known to be the same by it.
TEST(RasterSurface, TheVersionChangesWithTheWritableAccessesOnly) {
    struct Case {
        const char* name;
        std::function<void(Surface&)> step;
        bool changes;
    };
    const Case cases[] = {
        {"a row to write", [](Surface& s) { s.Row(2)[1] = 7; }, true},
        {"a pixel to write", [](Surface& s) { s.At(3, 3) = 9; }, true},
        {"the bits to write", [](Surface& s) { s.Bits()[0] = 1; }, true},
        {"a fill put off", [](Surface& s) { s.FillLater(0x1234); }, true},
        {"a new size", [](Surface& s) { s.Reset(8, 8, PixelFormat::kArgb4444); }, true},
        {"a fill", [](Surface& s) { Fill(s, s.Bounds(), 5); }, true},
        {"a copy onto it",
         [](Surface& s) {
             Blit(s, s.Bounds(), Surface(8, 8, PixelFormat::kRgb565), {0, 0, 8, 8}, 0);
         },
         true},
        {"a row read", [](Surface& s) { (void)static_cast<const Surface&>(s).Row(2)[1]; }, false},
        {"a pixel read", [](Surface& s) { (void)static_cast<const Surface&>(s).At(1, 1); }, false},
        {"a copy from it",
         [](Surface& s) {
             Surface d(8, 8, PixelFormat::kRgb565);
             Blit(d, d.Bounds(), s, s.Bounds(), 0);
         },
         false},
        {"a colour key", [](Surface& s) { s.SetColorKey(1, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 8, PixelFormat::kRgb565);
        const uint64_t before = s.Version();
        EXPECT_EQ(s.Version(), before);
        c.step(s);
        EXPECT_EQ(s.Version() != before, c.changes);
    }
    // Two surfaces never share a version for different pixels, even one made
    // where another was.
    auto a = std::make_unique<Surface>(4, 4, PixelFormat::kRgb565);
    const uint64_t first = a->Version();
    a.reset();
    auto b = std::make_unique<Surface>(4, 4, PixelFormat::kRgb565);
    EXPECT_NE(b->Version(), first);
}

TEST(RasterBlit, ClipsBothRectanglesTogether) {
    for (PixelFormat f : {PixelFormat::kRgb555, PixelFormat::kRgb565}) {
        Surface dst(50, 4, f);
        Surface src = ColumnNumbers(100, 4, f);
        ASSERT_TRUE(Blit(dst, Rect{-10, 0, 90, 4}, src, Rect{0, 0, 100, 4}, kBlitNone));
        for (int x = 0; x < 50; ++x) EXPECT_EQ(dst.At(x, 2), x + 11) << x;  // column 10 at x 0
        Surface dst2(50, 4, f);
        EXPECT_FALSE(Blit(dst2, Rect{50, 0, 150, 4}, src, Rect{0, 0, 100, 4}, kBlitNone));
        EXPECT_EQ(dst2.At(49, 0), 0);
    }
}

TEST(RasterBlit, SourceColourKeySkipsKeyedPixels) {
    for (PixelFormat f : {PixelFormat::kRgb555, PixelFormat::kRgb565}) {
        Surface src(21, 3, f), dst(21, 3, f);
        for (int x = 0; x < 21; ++x)
            for (int y = 0; y < 3; ++y) src.At(x, y) = (x % 3 == 0) ? 0xF81F : uint16_t(x);
        Fill(dst, dst.Bounds(), 0x1234);
        src.SetColorKey(0xF81F, 0xF81F);
        Blit(dst, dst.Bounds(), src, src.Bounds(), kBlitSourceKey);
        for (int x = 0; x < 21; ++x) EXPECT_EQ(dst.At(x, 1), (x % 3 == 0) ? 0x1234 : x) << x;
        // Without the flag the key is ignored.
        Blit(dst, dst.Bounds(), src, src.Bounds(), kBlitNone);
        EXPECT_EQ(dst.At(0, 0), 0xF81F);
    }
}

TEST(RasterBlit, StretchSamplesNearestAndKeys) {
    for (PixelFormat f : {PixelFormat::kRgb555, PixelFormat::kRgb565}) {
        Surface src = ColumnNumbers(4, 2, f), dst(8, 4, f);
        Blit(dst, dst.Bounds(), src, src.Bounds(), kBlitNone);
        const int expect[8] = {1, 1, 2, 2, 3, 3, 4, 4};
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.At(x, 3), expect[x]);
        // Shrinking takes the pixel under each destination centre.
        Surface small(2, 1, f);
        Blit(small, small.Bounds(), src, src.Bounds(), kBlitNone);
        EXPECT_EQ(small.At(0, 0), 2);
        EXPECT_EQ(small.At(1, 0), 4);
        src.SetColorKey(2, 2);
        Fill(dst, dst.Bounds(), 0);
        Blit(dst, Rect{-2, 0, 6, 4}, src, src.Bounds(), kBlitSourceKey);  // clipped on the left
        EXPECT_EQ(dst.At(0, 0), 0);                                       // was column 2, keyed
        EXPECT_EQ(dst.At(2, 0), 3);
    }
}

// A blit of a surface onto itself draws what the same blit from a copy of it
// draws: a stretch of the middle over the whole (the rows below the middle
// read rows that rows above have already overwritten), a shrink, and copies
// that overlap, keyed or not, in every direction.
TEST(RasterBlit, OntoItselfDrawsWhatACopyWouldDraw) {
    struct Case {
        const char* name;
        Rect dst, src;
        uint32_t flags;
    };
    const Case cases[] = {
        {"centre stretched over the whole", {0, 0, 64, 48}, {12, 9, 52, 39}, kBlitNone},
        {"centre stretched, keyed", {0, 0, 64, 48}, {12, 9, 52, 39}, kBlitSourceKey},
        {"whole shrunk to the top left", {0, 0, 32, 24}, {0, 0, 64, 48}, kBlitNone},
        {"copy down and right", {5, 7, 45, 37}, {0, 0, 40, 30}, kBlitNone},
        {"copy up and left", {0, 0, 40, 30}, {5, 7, 45, 37}, kBlitNone},
        {"keyed copy right along the rows", {3, 0, 63, 48}, {0, 0, 60, 48}, kBlitSourceKey},
        {"keyed copy down", {0, 4, 64, 48}, {0, 0, 64, 44}, kBlitSourceKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pixel tells its row and column; every seventh is the key.
        Surface self(64, 48, PixelFormat::kRgb565);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) self.At(x, y) = (x + y) % 7 == 0 ? 0xF81F : uint16_t(y * 64 + x + 1);
        self.SetColorKey(0xF81F, 0xF81F);
        Surface expected = self;
        const Surface copy = self;
        ASSERT_TRUE(Blit(expected, c.dst, copy, c.src, c.flags));
        ASSERT_TRUE(Blit(self, c.dst, self, c.src, c.flags));
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) wrong += self.At(x, y) != expected.At(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RasterBlit, ConvertsBetweenLayouts) {
    Surface src(1, 1, PixelFormat::kRgb565), dst(1, 1, PixelFormat::kRgb555);
    src.At(0, 0) = 0xF800;  // red
    Blit(dst, dst.Bounds(), src, src.Bounds(), kBlitNone);
    EXPECT_EQ(dst.At(0, 0), 0x7C00);
    EXPECT_EQ(ToRgb565(PixelFormat::kBgr565, 0x001F), 0xF800);
    EXPECT_EQ(ToRgb565(PixelFormat::kRgb555, 0x7FFF), 0xFFFF);
}

// Device drawing onto a 5-6-5 target with pixel-space screen vertices.
struct DeviceFixture : ::testing::Test {
    Surface target{40, 30, PixelFormat::kRgb565};
    Device3D dev;
    void SetUp() override {
        dev.SetRenderTarget(&target);
        dev.SetViewport({0, 0, 40, 30, 0, 1});
        dev.State().cull = CullMode::kCounterClockwise;
    }
    void Quad(float x1, float y1, float x2, float y2, uint32_t diffuse, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1, uint32_t specular = 0, float z = 0) {
        ScreenVertex v[4] = {{x1, y1, z, 1, diffuse, specular, u0, v0},
                             {x2, y1, z, 1, diffuse, specular, u1, v0},
                             {x2, y2, z, 1, diffuse, specular, u1, v1},
                             {x1, y2, z, 1, diffuse, specular, u0, v1}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        dev.DrawIndexed(v, 4, idx, 6);
    }
    // The darkness's states: the texture (none: white) times the vertices'
    // colours, blended by their alpha over what is there.
    void DarkeningStates() {
        auto& s0 = dev.Stage(0);
        s0.colorOp = s0.alphaOp = TextureOp::kModulate;
        s0.colorArg1 = s0.alphaArg1 = TextureArg::kTexture;
        s0.colorArg2 = s0.alphaArg2 = TextureArg::kDiffuse;
        dev.State().alphaBlend = true;
        dev.State().srcBlend = dev.State().destBlend = BlendFactor::kBothSrcAlpha;
    }
    // The sprites' states: the texture times the diffuse colour, blended by
    // its alpha over what is there.
    void SpriteStates(Surface* tex) {
        auto& s0 = dev.Stage(0);
        s0.texture = tex;
        s0.colorOp = s0.alphaOp = TextureOp::kModulate;
        s0.colorArg1 = s0.alphaArg1 = TextureArg::kTexture;
        s0.colorArg2 = s0.alphaArg2 = TextureArg::kDiffuse;
        dev.State().alphaBlend = true;
        dev.State().srcBlend = BlendFactor::kSrcAlpha;
        dev.State().destBlend = BlendFactor::kInvSrcAlpha;
    }
    // Draws through the fast spans onto a patterned 40 x 30 surface and
    // through the general pipeline onto a copy: the first pixel at which the
    // two differ, as "x,y", or "" when none does.
    template <class Draw>
    std::string FastAgainstGeneral(Draw draw) {
        Surface a(40, 30, PixelFormat::kRgb565), b(40, 30, PixelFormat::kRgb565);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) a.At(x, y) = b.At(x, y) = uint16_t(x * 2047 + y * 7919);
        for (bool fast : {true, false}) {
            dev.SetRenderTarget(fast ? &a : &b);
            dev.SetFastPathsEnabled(fast);
            draw();
        }
        dev.SetRenderTarget(&target);
        dev.SetFastPathsEnabled(true);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (a.At(x, y) != b.At(x, y)) return std::to_string(x) + "," + std::to_string(y);
        return "";
    }
    int Covered(uint16_t background) {
        int n = 0;
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) n += target.At(x, y) != background;
        return n;
    }
};

TEST_F(DeviceFixture, AlignedQuadCoversExactlyTheNamedPixels) {
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    Quad(10, 10, 20, 20, 0xFFFFFFFF);
    EXPECT_EQ(Covered(0), 100);
    EXPECT_EQ(target.At(10, 10), 0xFFFF);
    EXPECT_EQ(target.At(19, 19), 0xFFFF);
    EXPECT_EQ(target.At(20, 15), 0);
    EXPECT_EQ(target.At(15, 20), 0);
    EXPECT_EQ(target.At(9, 15), 0);
    // Half-pixel positions cover the pixels whose centres lie inside.
    Fill(target, target.Bounds(), 0);
    Quad(2.5f, 2.5f, 5.5f, 4.5f, 0xFFFFFFFF);
    EXPECT_EQ(Covered(0), 6);
    EXPECT_EQ(target.At(3, 3), 0xFFFF);
    // Two quads sharing an edge never overlap nor leave a gap.
    Fill(target, target.Bounds(), 0);
    dev.State().alphaBlend = true;
    dev.State().srcBlend = BlendFactor::kOne;
    dev.State().destBlend = BlendFactor::kOne;
    Quad(0.3f, 0.7f, 7.6f, 9.2f, 0xFF000800);
    Quad(7.6f, 0.7f, 13.1f, 9.2f, 0xFF000800);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_TRUE(target.At(x, y) == 0 || target.At(x, y) == 0x0040) << x << "," << y;
}

TEST_F(DeviceFixture, CullingByWinding) {
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    Quad(20, 10, 10, 20, 0xFFFFFFFF);  // x reversed: counter-clockwise, culled
    Quad(10, 20, 20, 10, 0xFFFFFFFF);  // y reversed
    EXPECT_EQ(Covered(0), 0);
    Quad(20, 20, 10, 10, 0xFFFFFFFF);  // both reversed is the same quad turned round
    EXPECT_EQ(Covered(0), 100);
    Fill(target, target.Bounds(), 0);
    dev.State().cull = CullMode::kClockwise;
    Quad(10, 10, 20, 20, 0xFFFFFFFF);
    EXPECT_EQ(Covered(0), 0);
    dev.State().cull = CullMode::kNone;
    Quad(20, 10, 10, 20, 0xFFFFFFFF);
    EXPECT_EQ(Covered(0), 100);
}

TEST_F(DeviceFixture, BlendFactorsOnAKnownDestination) {
    // Destination (128, 64, 32) exactly representable in 5-6-5 after expansion? Use a raw value.
    const uint16_t dstRaw = Pack(PixelFormat::kRgb565, Argb{255, 132, 65, 33});
    const Argb d = Unpack(PixelFormat::kRgb565, dstRaw);
    struct Case {
        BlendFactor src, dst;
        uint32_t colour;
        Argb expect;
    };
    const uint32_t col = 0x80FF8000;  // alpha 128, red 255, green 128
    auto mix = [](uint32_t s, uint32_t sf, uint32_t dd, uint32_t df) {
        return uint8_t(std::min<uint32_t>(255, Mul255(s, sf) + Mul255(dd, df)));
    };
    const Case cases[] = {
        {BlendFactor::kSrcAlpha,
         BlendFactor::kInvSrcAlpha,
         col,
         {255, mix(255, 128, d.r, 127), mix(128, 128, d.g, 127), mix(0, 128, d.b, 127)}},
        {BlendFactor::kSrcAlpha, BlendFactor::kOne, col, {255, 255, mix(128, 128, d.g, 255), d.b}},
        {BlendFactor::kSrcAlpha,
         BlendFactor::kDestColor,
         col,
         {255, mix(255, 128, d.r, d.r), mix(128, 128, d.g, d.g), mix(0, 128, d.b, d.b)}},
        {BlendFactor::kOne, BlendFactor::kOne, col, {255, 255, mix(128, 255, d.g, 255), d.b}},
        {BlendFactor::kBothSrcAlpha,
         BlendFactor::kBothSrcAlpha,
         col,
         {255, mix(255, 128, d.r, 127), mix(128, 128, d.g, 127), mix(0, 128, d.b, 127)}},
        {BlendFactor::kZero,
         BlendFactor::kSrcColor,
         col,
         {255, mix(0, 0, d.r, 255), mix(0, 0, d.g, 128), mix(0, 0, d.b, 0)}},
    };
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    dev.Stage(0).alphaOp = TextureOp::kSelectArg1;
    dev.Stage(0).alphaArg1 = TextureArg::kDiffuse;
    dev.State().alphaBlend = true;
    for (const Case& c : cases) {
        Fill(target, target.Bounds(), dstRaw);
        dev.State().srcBlend = c.src;
        dev.State().destBlend = c.dst;
        Quad(0, 0, 2, 2, c.colour);
        EXPECT_EQ(target.At(1, 1), Pack(PixelFormat::kRgb565, c.expect)) << int(c.src) << "/" << int(c.dst);
    }
    // Hand-checked value for the normal mode: red 255*128/255 + 132*127/255 = 128 + 66 = 194 -> 0xC0.
    Fill(target, target.Bounds(), dstRaw);
    dev.State().srcBlend = BlendFactor::kSrcAlpha;
    dev.State().destBlend = BlendFactor::kInvSrcAlpha;
    Quad(0, 0, 2, 2, col);
    EXPECT_EQ(target.At(0, 0) >> 11, 194 >> 3);
}

TEST_F(DeviceFixture, AlphaTestDropsPixelsBelowTheReference) {
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    dev.Stage(0).alphaOp = TextureOp::kSelectArg1;
    dev.Stage(0).alphaArg1 = TextureArg::kDiffuse;
    dev.State().alphaTest = true;
    dev.State().alphaFunc = CompareFunc::kGreaterEqual;
    dev.State().alphaRef = 8;
    Quad(0, 0, 2, 2, 0x07FFFFFF);
    Quad(4, 0, 6, 2, 0x08FFFFFF);
    EXPECT_EQ(target.At(0, 0), 0);
    EXPECT_EQ(target.At(4, 0), 0xFFFF);
}

Surface Texture4444(int w, int h, uint32_t seed) {
    Surface t(w, h, PixelFormat::kArgb4444);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.At(x, y) = uint16_t(rng());
    return t;
}

TEST_F(DeviceFixture, TexturedQuadMapsTexelsOneToOne) {
    Surface tex = Texture4444(8, 8, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tex.At(x, y) |= 0xF000;  // opaque
    auto& s0 = dev.Stage(0);
    s0.texture = &tex;
    s0.colorOp = TextureOp::kModulate;
    s0.colorArg1 = TextureArg::kTexture;
    s0.colorArg2 = TextureArg::kDiffuse;
    s0.alphaOp = TextureOp::kModulate;
    s0.alphaArg1 = TextureArg::kTexture;
    s0.alphaArg2 = TextureArg::kDiffuse;
    // The sprite convention: corners half a pixel before the first pixel centre.
    Quad(4.5f, 2.5f, 12.5f, 10.5f, 0xFFFFFFFF);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(target.At(5 + x, 3 + y), ToRgb565(PixelFormat::kArgb4444, tex.At(x, y)))
                << x << "," << y;
}

TEST_F(DeviceFixture, TextureColourKeyAndAddressModes) {
    Surface tex(2, 1, PixelFormat::kArgb4444);
    tex.At(0, 0) = 0xFF00;  // red
    tex.At(1, 0) = 0x8000;  // keyed
    tex.SetColorKey(0x8000, 0x8000);
    auto& s0 = dev.Stage(0);
    s0.texture = &tex;
    s0.colorOp = TextureOp::kSelectArg1;
    s0.colorArg1 = TextureArg::kTexture;
    s0.alphaOp = TextureOp::kSelectArg1;
    s0.alphaArg1 = TextureArg::kTexture;
    dev.State().colorKey = true;
    Fill(target, target.Bounds(), 0x001F);
    Quad(0, 0, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(target.At(0, 0), 0xF800);
    EXPECT_EQ(target.At(1, 0), 0x001F);  // dropped
    dev.State().colorKey = false;
    tex.At(1, 0) = 0xF00F;  // blue
    struct Case {
        TextureAddress mode;
        uint16_t expect[4];  // pixels for u from 0 to 2 over 4 pixels
    };
    const Case cases[] = {
        {TextureAddress::kWrap, {0xF800, 0x001F, 0xF800, 0x001F}},
        {TextureAddress::kMirror, {0xF800, 0x001F, 0x001F, 0xF800}},
        {TextureAddress::kClamp, {0xF800, 0x001F, 0x001F, 0x001F}},
        {TextureAddress::kBorder, {0xF800, 0x001F, 0x07E0, 0x07E0}},
    };
    s0.borderColor = 0xFF00FF00;
    for (const Case& c : cases) {
        s0.addressU = c.mode;
        Quad(0, 2, 4, 3, 0xFFFFFFFF, 0, 0, 2, 1);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(target.At(x, 2), c.expect[x]) << int(c.mode) << " " << x;
    }
}

TEST_F(DeviceFixture, BilinearFilterAveragesNeighbours) {
    Surface tex(2, 1, PixelFormat::kArgb4444);
    tex.At(0, 0) = 0xF000;  // black
    tex.At(1, 0) = 0xFFFF;  // white
    auto& s0 = dev.Stage(0);
    s0.texture = &tex;
    s0.colorOp = TextureOp::kSelectArg1;
    s0.colorArg1 = TextureArg::kTexture;
    s0.magFilter = s0.minFilter = TextureFilter::kLinear;
    s0.addressU = TextureAddress::kClamp;
    // Sample exactly halfway between the two texel centres.
    Quad(0, 0, 1, 1, 0xFFFFFFFF, 0.5f, 0, 0.5f, 1);
    Argb c = Unpack(PixelFormat::kRgb565, target.At(0, 0));
    EXPECT_NEAR(c.r, 128, 8);
    EXPECT_NEAR(c.g, 128, 8);
}

TEST_F(DeviceFixture, GreyDotProductStagesGiveEqualChannels) {
    Surface tex = Texture4444(4, 4, 7);
    auto& s0 = dev.Stage(0);
    auto& s1 = dev.Stage(1);
    s0.texture = &tex;
    s0.colorOp = TextureOp::kAddSigned;
    s0.colorArg1 = TextureArg::kTexture;
    s0.colorArg2 = TextureArg::kDiffuse;
    s0.alphaOp = TextureOp::kModulate;
    s0.alphaArg1 = TextureArg::kTexture;
    s0.alphaArg2 = TextureArg::kDiffuse;
    s1.colorOp = TextureOp::kDotProduct3;
    s1.colorArg1 = TextureArg::kCurrent;
    s1.colorArg2 = TextureArg::kTextureFactor;
    s1.alphaOp = TextureOp::kSelectArg1;
    s1.alphaArg1 = TextureArg::kCurrent;
    dev.State().textureFactor = 0xFFA5CA8D;
    Surface target888(4, 4, PixelFormat::kArgb4444);
    dev.SetRenderTarget(&target888);
    Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF808080);
    int distinct = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Argb c = Unpack(PixelFormat::kArgb4444, target888.At(x, y));
            EXPECT_EQ(c.r, c.g);
            EXPECT_EQ(c.g, c.b);
            distinct += c.r != 0;
        }
    EXPECT_GT(distinct, 0);
}

TEST_F(DeviceFixture, SpecularIsAddedWhenEnabled) {
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    dev.State().specular = true;
    Quad(0, 0, 1, 1, 0xFF400000, 0, 0, 1, 1, 0x00400000);
    EXPECT_EQ(target.At(0, 0) >> 11, 0x80 >> 3);
    dev.State().specular = false;
    Quad(0, 0, 1, 1, 0xFF400000, 0, 0, 1, 1, 0x00400000);
    EXPECT_EQ(target.At(0, 0) >> 11, 0x40 >> 3);
}

TEST_F(DeviceFixture, SpriteSpansMatchTheGeneralPipeline) {
    Surface tex = Texture4444(16, 16, 3);
    tex.SetColorKey(tex.At(3, 3), tex.At(3, 3));
    std::mt19937 rng(5);
    // Small quads, and quads taller than one and than two of the batches of
    // rows the sprite path shades at a time.
    struct Case {
        int width, height, rounds, minHeight;
    };
    const Case cases[] = {{40, 30, 40, 0}, {48, 110, 16, 65}, {48, 200, 16, 129}};
    for (const Case& c : cases)
        for (int round = 0; round < c.rounds; ++round) {
            const int w = c.width, h = c.height;
            Surface a(w, h, PixelFormat::kRgb565), b(w, h, PixelFormat::kRgb565);
            dev.SetViewport({0, 0, w, h, 0, 1});
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) a.At(x, y) = b.At(x, y) = uint16_t(rng());
            auto& s0 = dev.Stage(0);
            s0.texture = &tex;
            s0.colorOp = s0.alphaOp = TextureOp::kModulate;
            s0.colorArg1 = s0.alphaArg1 = TextureArg::kTexture;
            s0.colorArg2 = s0.alphaArg2 = TextureArg::kDiffuse;
            s0.addressU = (round & 1) ? TextureAddress::kClamp : TextureAddress::kWrap;
            dev.State().alphaBlend = round % 3 != 0;
            dev.State().srcBlend = BlendFactor::kSrcAlpha;
            dev.State().destBlend = BlendFactor::kInvSrcAlpha;
            dev.State().alphaTest = round % 4 != 0;
            dev.State().alphaFunc = CompareFunc::kGreaterEqual;
            dev.State().alphaRef = 8;
            dev.State().colorKey = round % 5 != 0;
            uint32_t diffuse = uint32_t(rng()) | 0x40000000;
            const uint32_t across = uint32_t(w * 10 - 100), down = uint32_t((h - c.minHeight) * 10 - 100);
            float x1 = float(rng() % across) / 10 - 3, y1 = float(rng() % down) / 10 - 3;
            float x2 = x1 + float(rng() % across) / 10 + 1,
                  y2 = y1 + float(c.minHeight) + float(rng() % down) / 10 + 1;
            // Some rounds stretch one column of texels across the quad (each row
            // one texel, changing from row to row) or one texel over all of it.
            const int stretch = round % 4;
            const float u0 = stretch >= 2 ? 0.37f : -0.3f, u1 = stretch >= 2 ? 0.37f : 1.7f;
            const float v0 = stretch == 3 ? 0.61f : 0.1f, v1 = stretch == 3 ? 0.61f : 1.2f;
            for (bool fast : {true, false}) {
                dev.SetRenderTarget(fast ? &a : &b);
                dev.SetFastPathsEnabled(fast);
                Quad(x1, y1, x2, y2, diffuse, u0, v0, u1, v1);
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(a.At(x, y), b.At(x, y)) << h << " high, " << round << ": " << x << "," << y;
        }
}

TEST_F(DeviceFixture, TrianglesCoverThePixelsTheirEdgesHoldOfAnyHeightAndSlope) {
    // Triangles up to three blocks of rows tall, thin and wide, steep and
    // shallow, some with a vertical or horizontal edge: a pixel (x, y) is
    // covered just when the snapped corners' three edge functions hold it,
    // a pixel on an edge only on a top or left edge.
    constexpr int w = 120, h = 230;
    Surface surface(w, h, PixelFormat::kRgb565);
    dev.SetRenderTarget(&surface);
    dev.SetViewport({0, 0, w, h, 0, 1});
    dev.State().cull = CullMode::kNone;
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    std::mt19937 rng(41);
    auto coordinate = [&](int size) { return float(int(rng() % uint32_t(size * 16 + 160)) - 80) / 16; };
    for (int round = 0; round < 300; ++round) {
        float x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = coordinate(w);
            y[k] = coordinate(h);
        }
        if (round % 5 == 1) x[1] = x[0];          // a vertical edge
        if (round % 5 == 2) y[2] = y[1];          // a horizontal one
        if (round % 7 == 3) y[1] = y[0] + 0.25f;  // a shallow one
        Fill(surface, surface.Bounds(), 0);
        const ScreenVertex v[3] = {{x[0], y[0], 0, 1, 0xFFFFFFFF, 0, 0, 0},
                                   {x[1], y[1], 0, 1, 0xFFFFFFFF, 0, 0, 0},
                                   {x[2], y[2], 0, 1, 0xFFFFFFFF, 0, 0, 0}};
        const uint16_t idx[3] = {0, 1, 2};
        dev.DrawIndexed(v, 3, idx, 3);
        int64_t X[3], Y[3];
        for (int k = 0; k < 3; ++k) {
            X[k] = RoundHalfAway(double(x[k]) * 256);
            Y[k] = RoundHalfAway(double(y[k]) * 256);
        }
        const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        if (area < 0) {
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
        }
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                bool inside = area != 0;
                for (int k = 0; k < 3 && inside; ++k) {
                    const int a = k, b = (k + 1) % 3;
                    const int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
                    const int64_t e =
                        -dy * (int64_t(px) << 8) + dx * (int64_t(py) << 8) + dy * X[a] - dx * Y[a];
                    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
                    inside = e >= (topLeft ? 0 : 1);
                }
                ASSERT_EQ(surface.At(px, py) != 0, inside) << round << ": " << px << "," << py;
            }
    }
}

TEST_F(DeviceFixture, ATriangleTakesTheSpriteSpanOnlyWhenItsCornersColoursAgree) {
    // Each colour channel, diffuse and specular, differing at one corner
    // only, by the least step or a large one: drawn as the general pipeline
    // draws it, under a texture of the sprites' layout.
    Surface tex = Texture4444(16, 16, 13);
    SpriteStates(&tex);
    struct Case {
        const char* what;
        uint32_t diffuse, specular;  // the third corner's; the others 0xC0A06040 and 0
    };
    const Case cases[] = {
        {"all alike", 0xC0A06040, 0},
        {"alpha one less", 0xBFA06040, 0},
        {"red one more", 0xC0A16040, 0},
        {"green far off", 0xC0A0FF40, 0},
        {"blue one less", 0xC0A0603F, 0},
        {"a red specular", 0xC0A06040, 0x00010000},
        {"a green specular", 0xC0A06040, 0x00000100},
        {"a blue specular", 0xC0A06040, 0x00000080},
    };
    for (bool specular : {false, true})
        for (const Case& c : cases) {
            dev.State().specular = specular;
            const ScreenVertex v[3] = {{1, 1, 0, 1, 0xC0A06040, 0, 0, 0},
                                       {39, 3, 0, 1, 0xC0A06040, 0, 1, 0.1f},
                                       {5, 29, 0, 1, c.diffuse, c.specular, 0.2f, 1}};
            const uint16_t idx[3] = {0, 1, 2};
            EXPECT_EQ(FastAgainstGeneral([&] { dev.DrawIndexed(v, 3, idx, 3); }), "")
                << c.what << (specular ? ", specular on" : "");
        }
}

TEST_F(DeviceFixture, SpriteQuadsOnWholeTexelsMatchTheGeneralPipeline) {
    // Quads whose texture coordinates are whole texels of a 256-texel sheet
    // (the sprites' own case, whose row starts are whole numbers): one to
    // one, mirrored, upside down, twice as large, on whole and half pixels,
    // and reaching far beyond the screen on either side.
    Surface tex = Texture4444(256, 256, 21);
    SpriteStates(&tex);
    dev.State().cull = CullMode::kNone;
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        int u1, v1, u2, v2;  // texels
    };
    const Case cases[] = {
        {"one to one", 3, 2, 35, 27, 10, 40, 42, 65},
        {"on half pixels", 3.5f, 2.5f, 35.5f, 27.5f, 10, 40, 42, 65},
        {"mirrored", 3, 2, 35, 27, 42, 40, 10, 65},
        {"upside down", 3, 2, 35, 27, 10, 65, 42, 40},
        {"twice as large", 0, 0, 40, 30, 100, 100, 120, 115},
        {"from far left and above", -20000, -9000, 20, 15, 0, 0, 256, 256},
        {"to far right and below", 20, 15, 30000, 31000, 0, 0, 256, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastAgainstGeneral([&] {
                      Quad(c.x1, c.y1, c.x2, c.y2, 0xF0FFE0C0, float(c.u1) / 256, float(c.v1) / 256,
                           float(c.u2) / 256, float(c.v2) / 256);
                  }),
                  "")
            << c.what;
    }
}

// Mirrored sprite rows are drawn from their texels turned round, gathered
// for many rows at once: rows wider than the gathered texels leave room
// for, drawn as one rectangle of lit vertices and as two triangles of
// screen vertices, both draw what the general pipeline draws.
TEST_F(DeviceFixture, WideMirroredSpriteRowsMatchTheGeneralPipeline) {
    constexpr int kW = 200, kH = 150;
    Surface tex = Texture4444(256, 256, 29);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x + 3 * y) % 11 == 0 || y % 9 == 4) tex.At(x, y) &= 0x0FFF;
    dev.SetViewport({0, 0, kW, kH, 0, 1});
    dev.SetTransform(TransformKind::kWorld, qmtest::PixelsToUnitSquare(kW, kH));
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    for (int mode = 0; mode < 4; ++mode) {
        SpriteStates(&tex);
        dev.State().cull = CullMode::kNone;
        dev.State().alphaBlend = mode & 1;
        dev.State().alphaTest = mode & 2;
        dev.State().alphaFunc = CompareFunc::kGreaterEqual;
        dev.State().alphaRef = 8;
        // 190 pixels wide from the sheet's right edge, 140 rows.
        const float x1 = 5, y1 = 4, x2 = 195, y2 = 144, u1 = 1, u2 = 66.0f / 256;
        const float v1 = 10.0f / 256, v2 = 150.0f / 256;
        const LitVertex lit[4] = {{x1, y1, 0, 0, 0xFFFFFFFF, 0, u1, v1},
                                  {x2, y1, 0, 0, 0xFFFFFFFF, 0, u2, v1},
                                  {x2, y2, 0, 0, 0xFFFFFFFF, 0, u2, v2},
                                  {x1, y2, 0, 0, 0xFFFFFFFF, 0, u1, v2}};
        const ScreenVertex screen[4] = {{x1, y1, 0, 1, 0xFFFFFFFF, 0, u1, v1},
                                        {x2, y1, 0, 1, 0xFFFFFFFF, 0, u2, v1},
                                        {x2, y2, 0, 1, 0xFFFFFFFF, 0, u2, v2},
                                        {x1, y2, 0, 1, 0xFFFFFFFF, 0, u1, v2}};
        for (bool screenVertices : {false, true}) {
            Surface fast(kW, kH, PixelFormat::kRgb565), general(kW, kH, PixelFormat::kRgb565);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) fast.At(x, y) = general.At(x, y) = uint16_t(x * 2047 + y * 7919);
            for (Surface* s : {&fast, &general}) {
                dev.SetRenderTarget(s);
                dev.SetFastPathsEnabled(s == &fast);
                if (screenVertices)
                    dev.DrawIndexed(screen, 4, idx, 6);
                else
                    dev.DrawIndexed(lit, 4, idx, 6);
            }
            dev.SetRenderTarget(&target);
            dev.SetFastPathsEnabled(true);
            int differing = 0, drawn = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    differing += fast.At(x, y) != general.At(x, y);
                    drawn += fast.At(x, y) != uint16_t(x * 2047 + y * 7919);
                }
            EXPECT_EQ(differing, 0) << "mode " << mode << (screenVertices ? ", screen vertices" : ", lit");
            EXPECT_GT(drawn, 10000) << "mode " << mode;
        }
    }
}

TEST_F(DeviceFixture, SpriteQuadsInOneDrawKeepTheOrderOfTheirTriangles) {
    // Sprites on whole texels of a sheet whose texels are half transparent,
    // blended, so that the order of what overlaps shows: the fast spans draw
    // each list of triangles as the general pipeline does.
    Surface tex = Texture4444(256, 256, 23);
    SpriteStates(&tex);
    dev.State().cull = CullMode::kNone;
    auto at = [](float x, float y, uint32_t colour = 0xFFFFFFFF, float shift = 0) {
        return ScreenVertex{x, y, 0, 1, colour, 0, x / 256 + shift, y / 256};
    };
    // 0-3 a quad, 4-7 a quad over half of it, 8 a corner beyond the first
    // quad's diagonal, 9-10 corners of another colour, 11-14 a quad mapped
    // upside down, 15-17 the first quad's second half 64 texels to the right
    // on the sheet, 18-20 that half in another flat colour.
    const ScreenVertex v[] = {at(2, 2),
                              at(30, 2),
                              at(30, 24),
                              at(2, 24),
                              at(16, 10),
                              at(38, 10),
                              at(38, 28),
                              at(16, 28),
                              at(36, 3),
                              at(12, 6, 0xFFFF8080),
                              at(25, 20, 0x80FFFFFF),
                              {5, 5, 0, 1, 0xFFFFFFFF, 0, 0.2f, 0.3f},
                              {20, 5, 0, 1, 0xFFFFFFFF, 0, 0.25f, 0.3f},
                              {20, 15, 0, 1, 0xFFFFFFFF, 0, 0.25f, 0.2f},
                              {5, 15, 0, 1, 0xFFFFFFFF, 0, 0.2f, 0.2f},
                              at(30, 24, 0xFFFFFFFF, 0.25f),
                              at(2, 24, 0xFFFFFFFF, 0.25f),
                              at(2, 2, 0xFFFFFFFF, 0.25f),
                              at(30, 24, 0xFF80FF80),
                              at(2, 24, 0xFF80FF80),
                              at(2, 2, 0xFF80FF80)};
    struct Case {
        const char* what;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {"one quad", {0, 1, 2, 2, 3, 0}},
        {"a quad over another", {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {"two triangles of one plane overlapping", {0, 1, 2, 0, 8, 3}},
        {"a triangle of other colours over a quad", {0, 1, 2, 2, 3, 0, 9, 10, 6}},
        {"a quad then a triangle of the same plane over it", {0, 1, 2, 2, 3, 0, 4, 6, 7}},
        {"a quad upside down over one", {0, 1, 2, 2, 3, 0, 11, 12, 13, 13, 14, 11}},
        {"a quad's halves from two places of the sheet", {0, 1, 2, 15, 16, 17}},
        {"a quad's halves in two colours", {0, 1, 2, 18, 19, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastAgainstGeneral([&] {
                      dev.DrawIndexed(v, int(std::size(v)), c.indices.data(), int(c.indices.size()));
                  }),
                  "")
            << c.what;
    }
}

TEST_F(DeviceFixture, AQuadsTwoHalvesInOneDrawGiveThePixelsTheyGiveOneAtATime) {
    // Two triangles given in one draw of lit vertices (the sprites' own) that
    // make an upright rectangle are drawn as whole rows: the same pixels as
    // each triangle drawn on its own, whatever corner the indices start at,
    // whichever diagonal they share, on whole and part pixels, clipped by the
    // target or the viewport, keyed, not blended, culled, on 5-6-5 and 5-5-5.
    // Halves that do not make one rectangle (overlapping, other planes) are
    // drawn as triangles all the same.
    Surface tex = Texture4444(64, 64, 31);
    tex.SetColorKey(0x1000, 0x4FFF);
    // A 64 x 32 viewport: world positions are the viewport's pixels exactly.
    dev.SetTransform(TransformKind::kWorld, qmtest::PixelsToUnitSquare(64, 32));
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        std::vector<uint16_t> indices;  // into the corners top left, top right, bottom right, bottom left
        CullMode cull = CullMode::kNone;
        bool blend = true, key = false;
        PixelFormat format = PixelFormat::kRgb565;
        int viewportX = 0, viewportY = 0;
        float uShift = 0;
    };
    const std::vector<uint16_t> fan = {0, 1, 2, 2, 3, 0}, otherDiagonal = {1, 2, 3, 3, 0, 1},
                                strip = {0, 1, 3, 1, 2, 3}, backwards = {3, 2, 1, 1, 0, 3},
                                overlapping = {0, 1, 2, 1, 2, 3};
    const Case cases[] = {
        {"whole pixels", 3, 2, 35, 27, fan},
        {"the other diagonal", 3, 2, 35, 27, otherDiagonal},
        {"halves wound apart", 3, 2, 35, 27, strip},
        {"given backwards", 3, 2, 35, 27, backwards},
        {"part pixels", 3.25f, 2.75f, 35.25f, 26.75f, otherDiagonal},
        {"half pixels", 2.5f, 1.5f, 10.5f, 9.5f, fan},
        {"one pixel", 4, 4, 5, 5, fan},
        {"less than a pixel", 4.25f, 4.25f, 4.75f, 4.75f, fan},
        {"over the target's edges", -7.5f, -3.25f, 45.5f, 32.75f, fan},
        {"beside the target", 41, 3, 60, 20, fan},
        {"over the viewport's edges", -5.5f, -4.5f, 26.5f, 19.5f, otherDiagonal, CullMode::kNone, true, false,
         PixelFormat::kRgb565, 8, 6},
        {"keyed and not blended", 3, 2, 35, 27, fan, CullMode::kNone, false, true},
        {"culled the one way", 3, 2, 35, 27, fan, CullMode::kCounterClockwise},
        {"culled the other way", 3, 2, 35, 27, fan, CullMode::kClockwise},
        {"one half culled", 3, 2, 35, 27, strip, CullMode::kCounterClockwise},
        {"on 5-5-5", 3.5f, 2, 35.5f, 27, fan, CullMode::kNone, true, true, PixelFormat::kRgb555},
        {"overlapping halves", 3, 2, 35, 27, overlapping},
        {"halves from two places of the sheet", 3, 2, 35, 27, fan, CullMode::kNone, true, false,
         PixelFormat::kRgb565, 0, 0, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteStates(&tex);
        dev.State().cull = c.cull;
        dev.State().alphaBlend = c.blend;
        dev.State().colorKey = c.key;
        dev.SetViewport({c.viewportX, c.viewportY, 64, 32, 0, 1});
        // A texel a pixel: whole steps where the sides are whole pixels long.
        const float u1 = (c.x2 - c.x1) / 64, v1 = (c.y2 - c.y1) / 64;
        const LitVertex v[4] = {{c.x1, c.y1, 0, 0, 0xF0FFE0C0, 0, 0, 0},
                                {c.x2, c.y1, 0, 0, 0xF0FFE0C0, 0, u1, 0},
                                {c.x2, c.y2, 0, 0, 0xF0FFE0C0, 0, u1 + c.uShift, v1},
                                {c.x1, c.y2, 0, 0, 0xF0FFE0C0, 0, c.uShift, v1}};
        Surface whole(40, 30, c.format), halves(40, 30, c.format);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) whole.At(x, y) = halves.At(x, y) = uint16_t(x * 2047 + y * 7919);
        dev.SetRenderTarget(&whole);
        EXPECT_EQ(dev.DrawIndexed(v, 4, c.indices.data(), 6), 2);
        dev.SetRenderTarget(&halves);
        dev.DrawIndexed(v, 4, c.indices.data(), 3);
        dev.DrawIndexed(v, 4, c.indices.data() + 3, 3);
        int differing = 0, drawn = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                differing += whole.At(x, y) != halves.At(x, y);
                drawn += halves.At(x, y) != uint16_t(x * 2047 + y * 7919);
            }
        EXPECT_EQ(differing, 0) << drawn << " pixels drawn";
    }
    dev.SetRenderTarget(&target);
}

TEST_F(DeviceFixture, SpriteRectanglesOfLitVerticesMatchTheGeneralPipeline) {
    // An upright quad of lit vertices (a sprite's tile) whose texels land one
    // to one inside the sheet is drawn row after row of the sheet; any other
    // (past the sheet's edges, mirrored, stretched, squeezed, off the pixel
    // grid) takes the rows as the triangles give them. Each draws what the
    // general pipeline draws, on a sheet whose rows have clear margins of any
    // width (some rows wholly clear), in every state that changes a run.
    Surface tex = Texture4444(64, 64, 47);
    std::mt19937 rng(48);
    for (int y = 0; y < 64; ++y) {
        const int from = int(rng() % 40), to = from + int(rng() % 30);
        for (int x = 0; x < 64; ++x)
            if (x < from || x >= to || y % 7 == 3) tex.At(x, y) &= 0x0FFF;
    }
    tex.SetColorKey(tex.At(20, 20), tex.At(20, 20));
    dev.SetViewport({0, 0, 64, 32, 0, 1});
    dev.SetTransform(TransformKind::kWorld, qmtest::PixelsToUnitSquare(64, 32));
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        int u1, v1, u2, v2;  // texels of the 64 x 64 sheet
    };
    const Case cases[] = {
        {"from the sheet's corner", 3, 2, 35, 27, 0, 0, 32, 25},
        {"from the sheet's middle", 3, 2, 35, 27, 10, 30, 42, 55},
        {"clipped above and left", -7, -5, 25, 20, 5, 12, 37, 37},
        {"clipped below and right", 20, 15, 52, 40, 8, 3, 40, 28},
        {"to the sheet's right and bottom edges", 5, 1, 37, 29, 32, 36, 64, 64},
        {"past the sheet's right edge", 3, 2, 35, 27, 40, 0, 72, 25},
        {"past the sheet's bottom edge", 3, 2, 35, 27, 0, 50, 32, 75},
        {"above the sheet's top", 3, 2, 35, 27, 0, -4, 32, 21},
        {"mirrored", 3, 2, 35, 27, 42, 0, 10, 25},
        {"mirrored, clipped left and right", -7, 2, 45, 27, 60, 0, 8, 25},
        {"mirrored to the sheet's left edge", 3, 2, 35, 27, 32, 5, 0, 30},
        {"mirrored from the sheet's right edge", 3, 2, 35, 27, 64, 5, 32, 30},
        {"mirrored past the sheet's left edge", 3, 2, 35, 27, 20, 5, -12, 30},
        {"mirrored on half pixels", 3.5f, 2.5f, 35.5f, 27.5f, 42, 0, 10, 25},
        {"mirrored and upside down", 3, 2, 35, 27, 42, 25, 10, 0},
        {"upside down", 3, 2, 35, 27, 0, 25, 32, 0},
        {"stretched", 0, 0, 40, 30, 10, 10, 30, 25},
        {"squeezed", 4, 2, 20, 27, 0, 0, 32, 25},
        {"on half pixels", 3.5f, 2.5f, 35.5f, 27.5f, 0, 0, 32, 25},
    };
    const uint32_t diffuses[] = {0xFFFFFFFF, 0x80000000, 0xFFC08040, 0xC0FFFFFF};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    int states = 0;
    for (const Case& c : cases)
        for (uint32_t diffuse : diffuses)
            for (int mode = 0; mode < 16; ++mode) {
                SpriteStates(&tex);
                dev.State().cull = CullMode::kNone;
                dev.State().alphaBlend = mode & 1;
                dev.State().colorKey = mode & 2;
                dev.State().alphaTest = mode & 4;
                dev.State().alphaFunc = CompareFunc::kGreaterEqual;
                dev.State().alphaRef = 8;
                dev.Stage(0).addressU = dev.Stage(0).addressV =
                    mode & 8 ? TextureAddress::kWrap : TextureAddress::kClamp;
                ++states;
                const LitVertex v[4] = {{c.x1, c.y1, 0, 0, diffuse, 0, float(c.u1) / 64, float(c.v1) / 64},
                                        {c.x2, c.y1, 0, 0, diffuse, 0, float(c.u2) / 64, float(c.v1) / 64},
                                        {c.x2, c.y2, 0, 0, diffuse, 0, float(c.u2) / 64, float(c.v2) / 64},
                                        {c.x1, c.y2, 0, 0, diffuse, 0, float(c.u1) / 64, float(c.v2) / 64}};
                for (PixelFormat format : {PixelFormat::kRgb565, PixelFormat::kRgb555}) {
                    Surface fast(40, 30, format), general(40, 30, format);
                    for (int y = 0; y < 30; ++y)
                        for (int x = 0; x < 40; ++x)
                            fast.At(x, y) = general.At(x, y) = uint16_t(x * 2047 + y * 7919);
                    for (Surface* s : {&fast, &general}) {
                        dev.SetRenderTarget(s);
                        dev.SetFastPathsEnabled(s == &fast);
                        dev.DrawIndexed(v, 4, idx, 6);
                    }
                    dev.SetRenderTarget(&target);
                    dev.SetFastPathsEnabled(true);
                    int differing = 0;
                    for (int y = 0; y < 30; ++y)
                        for (int x = 0; x < 40; ++x) differing += fast.At(x, y) != general.At(x, y);
                    EXPECT_EQ(differing, 0)
                        << c.what << ", state " << states << ", 5-5-5 " << (format == PixelFormat::kRgb555);
                }
            }
}

TEST(RasterRounding, PairsRoundHalfAwayFromZeroAsOneAtATime) {
    // Ties both ways and on both sides of zero, the doubles beside them,
    // the sizes where the fast forms hand over to the library, and random
    // values of every size the planes take.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  0.5000000000000001,
                                  -0.5000000000000001,
                                  4294967296.5,
                                  -4294967296.5,
                                  562949953421312.5,
                                  -562949953421312.5,
                                  1125899906842623.5,
                                  -1125899906842623.5,
                                  1125899906842624.0,
                                  -1125899906842625.0,
                                  2251799813685247.5,
                                  -2251799813685247.5,
                                  4503599627370497.0,
                                  -9007199254740993.0};
    std::mt19937_64 rng(71);
    for (int i = 0; i < 20000; ++i) {
        const double size = std::ldexp(1.0, int(rng() % 52));
        const double v = (double(rng() >> 11) / 9007199254740992.0 - 0.5) * 2 * size;
        values.push_back(v);
        values.push_back(std::floor(v) + 0.5);  // a tie
    }
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const double a = values[i], b = values[i + 1];
        EXPECT_EQ(RoundHalfAway(a), std::llround(a)) << a;
        int64_t lo = 0, hi = 0;
        RoundHalfAwayPair(_mm_set_pd(b, a), lo, hi);
        ASSERT_EQ(lo, std::llround(a)) << a;
        ASSERT_EQ(hi, std::llround(b)) << b;
    }
}

// A mesh of cells, two triangles each, is drawn a row of pixels at a time;
// where its cells' triangles meet on each row is kept from one draw to the
// next. Onto targets of other sizes in turn under one viewport (the same
// positions, other edges), black and tinted, each draw is the picture its
// triangles give one by one.
TEST_F(DeviceFixture, AMeshOfCellsIsItsTrianglesPictureOnTargetsOfEverySize) {
    constexpr int kCols = 14, kRows = 11, kCell = 16, kW = 200, kH = 150;
    DarkeningStates();
    dev.State().alphaTest = true;
    dev.State().alphaFunc = CompareFunc::kGreaterEqual;
    dev.State().alphaRef = 8;
    dev.State().cull = CullMode::kNone;
    dev.SetViewport({0, 0, kW, kH, 0, 1});
    std::vector<uint16_t> indices;
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kCols; ++c) {
            const uint16_t a = uint16_t(r * kCols + c), b = uint16_t(a + kCols);
            indices.insert(indices.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
    std::mt19937 rng(5);
    const struct { int w, h; } targets[] = {{kW, kH}, {120, 90}, {kW, kH}, {90, kH}, {kW, 61}};
    for (PixelFormat format : {PixelFormat::kRgb565, PixelFormat::kRgb555})
        for (bool tinted : {false, true})
            for (const auto& size : targets) {
                // Cells half off the left and the top, and past the viewport's far edges.
                std::vector<LitVertex> mesh;
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c) {
                        const float px = float(c * kCell - 5) + 0.5f, py = float(r * kCell - 7) + 0.5f;
                        uint32_t colour = (rng() % 4 == 0 ? 0u : rng() % 256u) << 24;
                        if (tinted) colour |= uint32_t(rng() & 0xFFFFFFu);
                        mesh.push_back({px / kW * 2 - 1, 1 - py / kH * 2, 0, 0, colour, 0, 0, 0});
                    }
                Surface fast(size.w, size.h, format), slow(size.w, size.h, format);
                for (int y = 0; y < size.h; ++y)
                    for (int x = 0; x < size.w; ++x) fast.At(x, y) = slow.At(x, y) = uint16_t(rng());
                for (Surface* s : {&fast, &slow}) {
                    dev.SetRenderTarget(s);
                    dev.SetFastPathsEnabled(s == &fast);
                    dev.DrawIndexed(mesh.data(), int(mesh.size()), indices.data(), int(indices.size()));
                }
                int differ = 0;
                for (int y = 0; y < size.h; ++y)
                    for (int x = 0; x < size.w; ++x) differ += fast.At(x, y) != slow.At(x, y);
                EXPECT_EQ(differ, 0) << size.w << " x " << size.h << " format " << int(format)
                                     << (tinted ? " tinted" : " black");
            }
    dev.SetFastPathsEnabled(true);
    dev.SetRenderTarget(&target);
}

TEST_F(DeviceFixture, VertexColoursAreInterpolatedAcrossTheTriangle) {
    // Black alpha rising from 0 at the left edge to 255 at the right darkens a
    // white target in a ramp; the colour follows the plane through the vertices.
    DarkeningStates();
    for (bool fast : {true, false}) {
        dev.SetFastPathsEnabled(fast);
        Fill(target, target.Bounds(), 0xFFFF);
        ScreenVertex v[4] = {{0, 0, 0, 1, 0x00000000, 0, 0, 0},
                             {32, 0, 0, 1, 0xFF000000, 0, 0, 0},
                             {32, 4, 0, 1, 0xFF000000, 0, 0, 0},
                             {0, 4, 0, 1, 0x00000000, 0, 0, 0}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        dev.DrawIndexed(v, 4, idx, 6);
        for (int x = 0; x < 32; ++x) {
            // Pixel centre x has alpha 255 * x / 32; the white shows through (255 - alpha).
            const uint32_t alpha = (255u * uint32_t(x) * 65536u / 32u + 0x8000u) >> 16;
            const uint32_t red = Mul255(255, 255 - alpha);
            EXPECT_EQ(target.At(x, 2) >> 11, red >> 3) << fast << " " << x;
        }
        EXPECT_EQ(target.At(32, 2), 0xFFFF);
    }
}

// A fill of the whole surface is written only when the pixels are first used,
// and not at all under a copy over the whole surface: whatever comes next
// sees the same pixels as after an immediate fill.
TEST(RasterSurface, AWholeFillShowsUnderWhateverComesNext) {
    constexpr uint16_t kFill = 0x1111;
    struct Case {
        const char* what;
        std::function<void(Surface&)> next;
        std::function<uint16_t(int x, int y)> expected;
    } cases[] = {
        {"nothing", [](Surface&) {}, [](int, int) { return kFill; }},
        {"a copy over the whole surface",
         [](Surface& s) {
             Blit(s, s.Bounds(), ColumnNumbers(6, 4, PixelFormat::kRgb565), Rect{0, 0, 6, 4}, 0);
         },
         [](int x, int) { return uint16_t(x + 1); }},
        {"a copy over all but the last column",
         [](Surface& s) {
             Blit(s, Rect{0, 0, 5, 4}, ColumnNumbers(6, 4, PixelFormat::kRgb565), Rect{0, 0, 5, 4}, 0);
         },
         [](int x, int) { return x < 5 ? uint16_t(x + 1) : kFill; }},
        {"a keyed copy over the whole surface",
         [](Surface& s) {
             Surface source = ColumnNumbers(6, 4, PixelFormat::kRgb565);
             source.SetColorKey(2, 3);
             Blit(s, s.Bounds(), source, source.Bounds(), kBlitSourceKey);
         },
         [](int x, int) { return x == 1 || x == 2 ? kFill : uint16_t(x + 1); }},
        {"a fill of a corner",
         [](Surface& s) {
             Fill(s, Rect{0, 0, 2, 2}, 0x2222);
         },
         [](int x, int y) { return x < 2 && y < 2 ? uint16_t(0x2222) : kFill; }},
        {"a copy of itself shifted right",
         [](Surface& s) {
             Blit(s, Rect{1, 0, 6, 4}, s, Rect{0, 0, 5, 4}, 0);
         },
         [](int, int) { return kFill; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface s = ColumnNumbers(6, 4, PixelFormat::kRgb565);
        s.SetColorKey(0xFFFF, 0xFFFF);
        Fill(s, s.Bounds(), kFill);
        c.next(s);
        const Surface copy = s;  // read through the copy, as a blit's source reads
        Surface onto(6, 4, PixelFormat::kRgb565);
        Blit(onto, onto.Bounds(), copy, copy.Bounds(), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                EXPECT_EQ(copy.At(x, y), c.expected(x, y)) << x << "," << y;
                EXPECT_EQ(onto.At(x, y), c.expected(x, y)) << x << "," << y;
            }
    }
}

TEST(RasterSurface, UniformWhileWhollyFilled) {
    Surface s(8, 4, PixelFormat::kArgb4444);
    EXPECT_TRUE(s.IsUniform());
    EXPECT_EQ(s.UniformValue(), 0);
    Fill(s, s.Bounds(), 0xFFFF);
    EXPECT_TRUE(s.IsUniform());
    EXPECT_EQ(s.UniformValue(), 0xFFFF);
    Fill(s, Rect{0, 0, 2, 2}, 0x1234);  // partly
    EXPECT_FALSE(s.IsUniform());
    Fill(s, Rect{-5, -5, 50, 50}, 0x0F0F);  // more than the whole
    EXPECT_TRUE(s.IsUniform());
    s.At(3, 3) = 0x0F0F;  // any writable access, even of the same value
    EXPECT_FALSE(s.IsUniform());
    Fill(s, s.Bounds(), 0);
    s.Bits();
    EXPECT_FALSE(s.IsUniform());
}

TEST_F(DeviceFixture, ShadedSpansMatchTheGeneralPipeline) {
    // Vertex colours varying across triangles of every size, modulated by no
    // texture, a uniform one, an A4R4G4B4 one or a 5-6-5 one, copied or blended
    // under each alpha test onto both 16-bit target layouts; and a 5-6-5
    // texture under opaque white on a 5-6-5 target (its texels shown as they
    // are), some of it along rows of one texel row; blended by the inverse
    // alpha or added; with and without a specular colour added.
    Surface tex4444 = Texture4444(16, 8, 9);
    tex4444.SetColorKey(tex4444.At(2, 2), tex4444.At(2, 2));
    Surface tex565(8, 8, PixelFormat::kRgb565);
    std::mt19937 rng(11);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tex565.At(x, y) = uint16_t(rng());
    Surface white(64, 64, PixelFormat::kArgb4444), tinted(4, 4, PixelFormat::kArgb4444);
    Fill(white, white.Bounds(), 0xFFFF);
    Fill(tinted, tinted.Bounds(), 0x8C4F);
    Surface keyed(4, 4, PixelFormat::kArgb4444);
    Fill(keyed, keyed.Bounds(), 0x1234);
    keyed.SetColorKey(0x1234, 0x1234);
    const Surface* textures[] = {nullptr, &white, &tinted, &keyed, &tex4444, &tex565};
    const CompareFunc funcs[] = {CompareFunc::kGreaterEqual, CompareFunc::kLess,    CompareFunc::kNotEqual,
                                 CompareFunc::kAlways,       CompareFunc::kGreater, CompareFunc::kEqual,
                                 CompareFunc::kLessEqual,    CompareFunc::kNever};
    for (int round = 0; round < 192; ++round) {
        const PixelFormat format = (round & 1) ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
        Surface a(40, 30, format), b(40, 30, format);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) a.At(x, y) = b.At(x, y) = uint16_t(rng());
        auto& s0 = dev.Stage(0);
        s0.texture = textures[round % 6];
        const bool plain565 = round % 12 == 4;
        if (plain565) s0.texture = &tex565;
        s0.colorOp = s0.alphaOp = TextureOp::kModulate;
        s0.colorArg1 = s0.alphaArg1 = TextureArg::kTexture;
        s0.colorArg2 = s0.alphaArg2 = TextureArg::kDiffuse;
        s0.addressU = (round & 2) ? TextureAddress::kClamp : TextureAddress::kWrap;
        s0.addressV = (round & 4) ? TextureAddress::kMirror : TextureAddress::kWrap;
        dev.State().alphaBlend = round % 3 != 0;
        const bool both = (round & 8) != 0;
        dev.State().srcBlend = both ? BlendFactor::kBothSrcAlpha : BlendFactor::kSrcAlpha;
        dev.State().destBlend = both ? BlendFactor::kBothSrcAlpha : BlendFactor::kInvSrcAlpha;
        if (round % 5 == 2) {
            dev.State().srcBlend = BlendFactor::kSrcAlpha;
            dev.State().destBlend = BlendFactor::kOne;
        }
        dev.State().alphaTest = round % 5 != 0;
        dev.State().alphaFunc = funcs[(round / 5) % 8];
        dev.State().alphaRef = uint8_t(rng());
        dev.State().colorKey = round % 7 != 0;
        dev.State().specular = (round & 16) != 0;
        ScreenVertex v[3];
        for (auto& vert : v) {
            vert = {float(rng() % 500) / 10 - 5, float(rng() % 380) / 10 - 4, 0, 1, uint32_t(rng()), 0,
                    float(rng() % 40) / 10 - 1,  float(rng() % 40) / 10 - 1};
            if (plain565) vert.diffuse = 0xFFFFFFFF;
            if (plain565 && round % 24 == 4) vert.tv = 0.4f;
            // Some rounds add a specular colour varying over the triangle.
            if (round & 32) vert.specular = uint32_t(rng());
        }
        const uint16_t idx[6] = {0, 1, 2, 0, 2, 1};  // both windings: one is culled
        for (bool fast : {true, false}) {
            dev.SetRenderTarget(fast ? &a : &b);
            dev.SetFastPathsEnabled(fast);
            dev.DrawIndexed(v, 3, idx, 6);
        }
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << round << ": " << x << "," << y;
    }
}

TEST_F(DeviceFixture, TransformedVerticesGoThroughTheViewport) {
    // Identity transforms: clip space (-1..1) maps onto the 40 x 30 viewport.
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    LitVertex v[4] = {{-1, 1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                      {0, 1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                      {0, 0, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                      {-1, 0, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    EXPECT_EQ(dev.DrawIndexed(v, 4, idx, 6), 2);
    EXPECT_EQ(Covered(0), 20 * 15);
    EXPECT_EQ(target.At(19, 14), 0xFFFF);
    const uint16_t bad[3] = {0, 1, 9};
    EXPECT_EQ(dev.DrawIndexed(v, 4, bad, 3), 0);
}

TEST_F(DeviceFixture, EachTransformSetBetweenDrawsMovesTheNextDraw) {
    // The top-left quarter of clip space, drawn after each change of one
    // transform (and after setting one to what it already is): its corner
    // lands where the three transforms of the moment take it.
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    const LitVertex v[4] = {{-1, 1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                            {0, 1, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                            {0, 0, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0},
                            {-1, 0, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    auto moved = [](float dx, float dy) {
        Matrix4 m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
        m.m[3][0] = dx;
        m.m[3][1] = dy;
        return m;
    };
    struct Step {
        TransformKind kind;
        float dx, dy;   // clip-space move the transform makes
        int left, top;  // the quad's top-left pixel after it
    };
    const Step steps[] = {
        {TransformKind::kWorld, 0.5f, 0, 10, 0}, {TransformKind::kView, 0, -0.5f, 10, 8},
        {TransformKind::kView, 0, -0.5f, 10, 8}, {TransformKind::kProjection, 0.5f, 0, 20, 8},
        {TransformKind::kWorld, 0, 0, 10, 8},    {TransformKind::kProjection, 0, 0, 0, 8},
    };
    for (const Step& s : steps) {
        dev.SetTransform(s.kind, moved(s.dx, s.dy));
        Fill(target, target.Bounds(), 0);
        dev.DrawIndexed(v, 4, idx, 6);
        EXPECT_EQ(target.At(s.left, s.top), 0xFFFF) << s.left << "," << s.top;
        EXPECT_EQ(Covered(0), 20 * 15) << s.left << "," << s.top;
        if (s.left > 0) {
            EXPECT_EQ(target.At(s.left - 1, s.top), 0) << s.left << "," << s.top;
        }
        if (s.top > 0) {
            EXPECT_EQ(target.At(s.left, s.top - 1), 0) << s.left << "," << s.top;
        }
    }
}

TEST_F(DeviceFixture, TrianglesSharingAVertexBehindTheEyeAreLeftOutTogether) {
    // w = z: a vertex at z <= 0 lies behind the eye. Quads of vertices among
    // the first sixteen and beyond them, one quad with a corner behind the
    // eye that only one of its triangles uses, and the same quad again.
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    dev.State().cull = CullMode::kNone;
    Matrix4 projection{};
    projection.m[0][0] = projection.m[1][1] = projection.m[2][2] = 1;
    projection.m[2][3] = 1;
    dev.SetTransform(TransformKind::kProjection, projection);
    std::vector<LitVertex> v(24, LitVertex{0, 0, 1, 0, 0xFFFFFFFF, 0, 0, 0});
    for (int base : {0, 4, 20}) {
        v[size_t(base)] = {-1, 1, 1, 0, 0xFFFFFFFF, 0, 0, 0};
        v[size_t(base) + 1] = {0, 1, 1, 0, 0xFFFFFFFF, 0, 0, 0};
        v[size_t(base) + 2] = {0, 0, 1, 0, 0xFFFFFFFF, 0, 0, 0};
        v[size_t(base) + 3] = {-1, 0, 1, 0, 0xFFFFFFFF, 0, 0, 0};
    }
    v[5].z = -1;  // the second quad's top-right corner, in its first triangle only
    struct Case {
        const char* what;
        std::vector<uint16_t> indices;
        int drawn, covered;
    };
    const Case cases[] = {
        {"a quad of the first vertices", {0, 1, 2, 2, 3, 0}, 2, 300},
        {"a quad of later vertices", {20, 21, 22, 22, 23, 20}, 2, 300},
        {"a corner behind the eye", {4, 5, 6, 6, 7, 4}, 1, 0},
        {"the same quad twice", {4, 5, 6, 6, 7, 4, 4, 5, 6, 6, 7, 4}, 2, 0},
    };
    for (const Case& c : cases) {
        Fill(target, target.Bounds(), 0);
        EXPECT_EQ(dev.DrawIndexed(v.data(), int(v.size()), c.indices.data(), int(c.indices.size())), c.drawn)
            << c.what;
        if (c.covered) {
            EXPECT_EQ(Covered(0), c.covered) << c.what;
        }
    }
}

// A solid quad at depth z.
struct DepthFixture : DeviceFixture {
    Surface depth{40, 30, PixelFormat::kRgb565};
    void SetUp() override {
        DeviceFixture::SetUp();
        dev.SetDepthBuffer(&depth);
        dev.Stage(0).colorOp = TextureOp::kSelectArg1;
        dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
        dev.Stage(0).alphaOp = TextureOp::kSelectArg1;
        dev.Stage(0).alphaArg1 = TextureArg::kDiffuse;
        dev.Clear(kClearZBuffer, 0, 1.0f);
    }
    void Solid(float x1, float x2, float z, uint32_t colour) {
        Quad(x1, 0, x2, 10, colour, 0, 0, 1, 1, 0, z);
    }
};

TEST_F(DepthFixture, TheNearerSurfaceWinsInEitherOrder) {
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    struct Case {
        bool zEnable, zWrite, nearFirst;
        uint16_t expect;  // the overlapped pixel
    };
    const Case cases[] = {
        {true, true, true, 0xF800},   // far quad fails the test
        {true, true, false, 0xF800},  // near quad overwrites
        {false, true, true, 0x001F},  // no test: the last one drawn
        {true, false, true, 0x001F},  // nothing written: the far quad passes against the cleared depth
    };
    for (const Case& c : cases) {
        Fill(target, target.Bounds(), 0);
        dev.Clear(kClearZBuffer, 0, 1.0f);
        dev.State().zEnable = c.zEnable;
        dev.State().zWrite = c.zWrite;
        if (c.nearFirst) {
            Solid(0, 10, 0.25f, red);
            Solid(5, 15, 0.75f, blue);
        } else {
            Solid(5, 15, 0.75f, blue);
            Solid(0, 10, 0.25f, red);
        }
        EXPECT_EQ(target.At(7, 5), c.expect) << c.zEnable << c.zWrite << c.nearFirst;
        EXPECT_EQ(target.At(12, 5), 0x001F);  // blue alone
        EXPECT_EQ(target.At(2, 5), 0xF800);   // red alone
    }
    // A depth buffer cleared to the near plane lets only depth 0 through (less or equal).
    dev.State().zEnable = dev.State().zWrite = true;
    Fill(target, target.Bounds(), 0);
    dev.Clear(kClearZBuffer, 0, 0.0f);
    Solid(0, 10, 0.5f, red);
    EXPECT_EQ(Covered(0), 0);
    Solid(0, 10, 0.0f, red);
    EXPECT_EQ(Covered(0), 100);
    // A depth buffer of another size is not used.
    Surface small(4, 4, PixelFormat::kRgb565);
    Fill(small, small.Bounds(), 0);
    dev.SetDepthBuffer(&small);
    Fill(target, target.Bounds(), 0);
    Solid(0, 10, 0.5f, red);
    EXPECT_EQ(Covered(0), 100);
}

TEST_F(DepthFixture, DepthIsInterpolatedAcrossATriangle) {
    dev.State().zEnable = true;
    // A quad whose depth runs from 0 on the left to 1 on the right, crossed by a flat one at 0.5.
    ScreenVertex v[4] = {{0, 0, 0, 1, 0xFFFF0000, 0, 0, 0},
                         {20, 0, 1, 1, 0xFFFF0000, 0, 0, 0},
                         {20, 10, 1, 1, 0xFFFF0000, 0, 0, 0},
                         {0, 10, 0, 1, 0xFFFF0000, 0, 0, 0}};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    dev.DrawIndexed(v, 4, idx, 6);
    Solid(0, 20, 0.5f, 0xFF0000FF);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(target.At(x, 5), x < 10 ? 0xF800 : 0x001F) << x;
}

TEST_F(DepthFixture, DroppedPixelsWriteNoDepth) {
    dev.State().zEnable = true;
    dev.State().alphaTest = true;
    dev.State().alphaFunc = CompareFunc::kGreaterEqual;
    dev.State().alphaRef = 8;
    Solid(0, 10, 0.1f, 0x04FF0000);  // fails the alpha test
    Solid(0, 10, 0.9f, 0xFF0000FF);
    EXPECT_EQ(target.At(5, 5), 0x001F);
}

TEST_F(DepthFixture, SpriteQuadsHonourTheDepthTest) {
    // A quad the sprite span would take draws nothing behind a nearer depth.
    Surface tex = Texture4444(8, 8, 2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tex.At(x, y) |= 0xF000;
    SpriteStates(&tex);
    dev.State().zEnable = true;
    dev.Clear(kClearZBuffer, 0, 0.2f);
    Quad(0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0, 0.5f);
    EXPECT_EQ(Covered(0), 0);
    dev.State().zEnable = false;
    Quad(0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0, 0.5f);
    EXPECT_EQ(Covered(0), 64);
    // The same with colours across the quad (the shaded span's case).
    Fill(target, target.Bounds(), 0);
    dev.State().zEnable = true;
    ScreenVertex v[4] = {{10, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                         {18, 0, 0.5f, 1, 0xFF00FF00, 0, 1, 0},
                         {18, 8, 0.5f, 1, 0xFF0000FF, 0, 1, 1},
                         {10, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    dev.DrawIndexed(v, 4, idx, 6);
    EXPECT_EQ(Covered(0), 0);
    dev.State().zEnable = false;
    dev.DrawIndexed(v, 4, idx, 6);
    EXPECT_EQ(Covered(0), 64);
}

TEST_F(DeviceFixture, SecondStageSamplesItsOwnCoordinates) {
    // Stage 0: a white texture; stage 1: a 1 x 4 ramp, clamped in v, sampled by
    // the second coordinate pair and modulating stage 0.
    Surface white(2, 2, PixelFormat::kArgb4444);
    Fill(white, white.Bounds(), 0xFFFF);
    Surface ramp(1, 4, PixelFormat::kArgb4444);
    const uint16_t shades[4] = {0xFFFF, 0xFAAA, 0xF555, 0xF000};
    for (int y = 0; y < 4; ++y) ramp.At(0, y) = shades[y];
    auto& s0 = dev.Stage(0);
    auto& s1 = dev.Stage(1);
    s0.texture = &white;
    s0.colorOp = s0.alphaOp = TextureOp::kModulate;
    s0.colorArg1 = s0.alphaArg1 = TextureArg::kTexture;
    s0.colorArg2 = s0.alphaArg2 = TextureArg::kDiffuse;
    s1.texture = &ramp;
    s1.texCoordIndex = 1;
    s1.addressV = TextureAddress::kClamp;
    s1.colorOp = s1.alphaOp = TextureOp::kModulate;
    s1.colorArg1 = s1.alphaArg1 = TextureArg::kTexture;
    s1.colorArg2 = s1.alphaArg2 = TextureArg::kCurrent;
    dev.State().cull = CullMode::kNone;
    // Clip space over the whole 40 x 30 viewport; the first pair is constant,
    // the second runs v from -0.5 to 1.5 down the quad.
    LitVertex2 v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0.1f, 0.1f, 0.5f, -0.5f},
                       {1, 1, 0.5f, 0xFFFFFFFF, 0, 0.1f, 0.1f, 0.5f, -0.5f},
                       {1, -1, 0.5f, 0xFFFFFFFF, 0, 0.1f, 0.1f, 0.5f, 1.5f},
                       {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0.1f, 0.1f, 0.5f, 1.5f}};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    EXPECT_EQ(dev.DrawIndexed(v, 4, idx, 6), 2);
    EXPECT_EQ(target.At(20, 1), 0xFFFF);  // v below 0: clamped to the first texel
    EXPECT_EQ(target.At(20, 28), 0);      // v above 1: clamped to the last (black)
    // v = 0.375 at row 11.25 .. rows 12-13 sample texel 1 (0xAA)
    EXPECT_EQ(target.At(20, 13), Pack(PixelFormat::kRgb565, Argb{255, 0xAA, 0xAA, 0xAA}));
    // The same quad with one pair: both stages sample it (v = 0.1: first texel).
    LitVertex one[4];
    for (int i = 0; i < 4; ++i) one[i] = {v[i].x, v[i].y, v[i].z, 0, v[i].diffuse, 0, v[i].tu, v[i].tv};
    dev.DrawIndexed(one, 4, idx, 6);
    EXPECT_EQ(target.At(20, 28), 0xFFFF);
}

TEST_F(DeviceFixture, TrianglesWithUnusableAttributesAreLeftOut) {
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float z, u, v;
    };
    for (const Case& c : {Case{nan, 0, 0}, Case{0, inf, 0}, Case{0, 0, 1e30f}, Case{-inf, 0, 0}}) {
        Quad(0, 0, 10, 10, 0xFFFFFFFF, c.u, c.v, 1, 1, 0, c.z);
        EXPECT_EQ(Covered(0), 0) << c.z << " " << c.u << " " << c.v;
    }
    Quad(0, 0, 10, 10, 0xFFFFFFFF, -1000, 0, 1000, 1, 0, 0.5f);  // large but usable
    EXPECT_EQ(Covered(0), 100);
}

TEST_F(DeviceFixture, EventLogRecordsDrawsAndClears) {
    std::vector<DeviceEvent> log;
    dev.SetEventLog(&log);
    dev.State().cull = CullMode::kClockwise;
    dev.Stage(0).colorOp = TextureOp::kSelectArg1;
    dev.Stage(0).colorArg1 = TextureArg::kDiffuse;
    Quad(0, 0, 4, 4, 0xFFFFFFFF);
    dev.Clear(kClearTarget | kClearZBuffer, 0, 1.0f);
    dev.SetEventLog(nullptr);
    Quad(0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, DeviceEvent::Kind::kDraw);
    EXPECT_EQ(log[0].indexCount, 6);
    EXPECT_EQ(log[0].drawn, 2);
    EXPECT_EQ(log[0].state.cull, CullMode::kClockwise);
    EXPECT_EQ(log[1].kind, DeviceEvent::Kind::kClear);
    EXPECT_EQ(log[1].clearFlags, kClearTarget | kClearZBuffer);
}

// The triangle's edges step their bound from row to row; it must be the
// floor that dividing afresh on each row gives, either sign, any step.
TEST(RasterEdges, FloorWalkMatchesDividingEachRow) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const int64_t d = 1 + int64_t(rng() % (round % 2 ? 300 : (1u << 24)));
        const int64_t n0 = int64_t(rng() % (1ull << 40)) - (int64_t(1) << 39);
        const int64_t step = int64_t(rng() % (1ull << 26)) - (int64_t(1) << 25);
        FloorWalk walk(n0, step, d);
        for (int64_t k = 0; k < 300; ++k, walk.Next()) {
            const int64_t n = n0 + k * step;
            const int64_t expect = n >= 0 ? n / d : -((-n + d - 1) / d);
            ASSERT_EQ(walk.Value(), expect) << n0 << " + " << k << " * " << step << " over " << d;
        }
    }
}

}  // namespace
