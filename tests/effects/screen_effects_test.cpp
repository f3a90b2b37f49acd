// The zoom, the ripple, the shatter and the shards over a headless display
// on a fake clock: the zoom's source rectangle and its end, the ripple's
// grid, ring and capture, the shatter's squares and fall, and the shards'
// start and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/screen/screen_drawing.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/screen/screen_particle_effect.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "platform/clock.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

namespace rs = plat::raster;

class ScreenEffectsTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        plat::SetClock(&m_clock);
        std::srand(7);
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        GraphicsFixture::TearDown();
    }
    void Up(int w = 800, int h = 600) { ASSERT_EQ(BringUp(w, h, false), plat::kOk); }
    // Each pixel's value tells its position: x in the low bits, y above.
    void Stripes() {
        rs::Surface& s = Target();
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) s.Row(y)[x] = uint16_t((x & 0x3F) | (y & 0x3F) << 6);
    }
    static uint16_t StripeAt(int x, int y) { return uint16_t((x & 0x3F) | (y & 0x3F) << 6); }

    plat::FakeClock m_clock{10000};
};

TEST_F(ScreenEffectsTest, TheZoomsSourceRectangle) {
    struct Case {
        float p, scale;
        int32_t x, y;
        rs::Rect rect;
    };
    const Case cases[] = {
        {0.5f, 1.5f, 400, 300, {100, 75, 700, 525}},
        {1.0f, 1.5f, 400, 300, {200, 150, 600, 450}},
        {0.0f, 3.0f, 400, 300, {0, 0, 800, 600}},  // no zoom at the start
        {1.0f, 1.0f, 123, 45, {0, 0, 800, 600}},   // scale 1 takes the whole screen
        {1.0f, 2.0f, 0, 0, {0, 0, 1, 1}},          // an empty rectangle grows by one
    };
    for (const Case& c : cases) {
        const rs::Rect r = CScreenSurfaceEffect::SourceRect(c.p, c.scale, c.x, c.y, 800, 600);
        EXPECT_EQ(r.left, c.rect.left) << c.p << " " << c.scale;
        EXPECT_EQ(r.top, c.rect.top) << c.p << " " << c.scale;
        EXPECT_EQ(r.right, c.rect.right) << c.p << " " << c.scale;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.p << " " << c.scale;
    }
}

TEST_F(ScreenEffectsTest, TheZoomStretchesTheBackSurfaceAndReleasesOrHoldsAtTheEnd) {
    Up(1024, 768);
    for (uint8_t release : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(release));
        CScreenSurfaceEffect zoom;
        ASSERT_TRUE(zoom.Create());
        EXPECT_EQ(zoom.Kind(), SCREEN_EFFECT_SURFACE);
        EXPECT_FALSE(zoom.IsActive());
        zoom.Start(release, 1000, 400, 300, 1.5f);  // given for 800 x 600
        EXPECT_EQ(zoom.CentreX(), 512);
        EXPECT_EQ(zoom.CentreY(), 384);
        Stripes();
        m_clock.Advance(500);
        ASSERT_TRUE(zoom.Draw());
        // At the half way k = 1.25 either way: the rectangle from 128, 96
        // stretched by 1 / 0.75.
        EXPECT_EQ(Target().Row(0)[0], StripeAt(128, 96));
        EXPECT_EQ(Target().Row(767)[1023], StripeAt(895, 671));
        m_clock.Advance(501);
        Stripes();
        zoom.Draw();
        EXPECT_TRUE(zoom.IsFinished());
        EXPECT_EQ(zoom.IsActive(), release == 0);
        // Released: nothing drawn; held: the last frame at the full scale.
        EXPECT_EQ(Target().Row(0)[0], release ? StripeAt(0, 0) : StripeAt(256, 192));
    }
}

TEST_F(ScreenEffectsTest, AZoomOfDurationZeroEndsOnItsSecondMillisecond) {
    Up();
    CScreenSurfaceEffect zoom;
    zoom.Create();
    zoom.Start(1, 0, 400, 300, 1.5f);
    Stripes();
    zoom.Draw();  // p = 0, released: the full zoom
    EXPECT_FALSE(zoom.IsFinished());
    EXPECT_EQ(Target().Row(0)[0], StripeAt(200, 150));
    m_clock.Advance(2);
    zoom.Draw();
    EXPECT_TRUE(zoom.IsFinished());
    EXPECT_FALSE(zoom.IsActive());
}

TEST_F(ScreenEffectsTest, TheRippleGridCoversTheScreenInBlocksOf256) {
    struct Case {
        int w, h, across, down;
    };
    for (const Case& c : {Case{800, 600, 4, 3}, Case{1024, 768, 4, 3}, Case{640, 480, 3, 2}}) {
        SCOPED_TRACE(c.w);
        Up(c.w, c.h);
        CScreenGridEffect grid;
        ASSERT_TRUE(grid.Create());
        EXPECT_EQ(grid.BlocksAcross(), c.across);
        EXPECT_EQ(grid.BlocksDown(), c.down);
        // 16 x 16 cells a block, six vertices a cell.
        EXPECT_EQ(grid.Vertices().size(), size_t(c.across * c.down) * 256 * 6);
        EXPECT_EQ(grid.Pristine().size(), grid.Vertices().size());
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(ScreenEffectsTest, TheRippleTexturesMeetAtTheBlockEdges) {
    Up();
    CScreenGridEffect grid;
    grid.Create();
    const auto& v = grid.Vertices();
    const size_t cell = 6, row = 16 * cell, block = 16 * row;
    // Block 0's last cell of its first row: its right side (x = 256) takes u 1.
    EXPECT_FLOAT_EQ(v[15 * cell + 1].tu, 1.0f);
    EXPECT_FLOAT_EQ(v[15 * cell + 0].tu, 240.0f / 256.0f);
    // Block 1's first cell starts at the same x with u 0.
    EXPECT_FLOAT_EQ(v[block + 0].tu, 0.0f);
    EXPECT_FLOAT_EQ(v[block + 0].x, v[15 * cell + 1].x);
    // Block 0's last row of cells: its bottom (y = 256) takes v 1, the first row's top v 0.
    EXPECT_FLOAT_EQ(v[15 * row + 2].tv, 1.0f);
    EXPECT_FLOAT_EQ(v[0].tv, 0.0f);
    // World units: the screen's top left is (-5, 3.75) of the 10 x 7.5 view.
    EXPECT_NEAR(v[0].x, -m_d3d->GetViewWidth() / 2, 1e-5);
    EXPECT_NEAR(v[0].y, m_d3d->GetViewHeight() / 2, 1e-5);
}

TEST_F(ScreenEffectsTest, TheRippleRingPeaksAtHalfItsTimeAndARippleWithoutReachIsRefused) {
    struct Case {
        float t;
        uint8_t shrink;
        int32_t radius;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{0.25f, 1, 10}, Case{0.5f, 1, 20}, Case{0.75f, 1, 10},
                          Case{1, 1, 0}, Case{0.75f, 0, 20}, Case{1, 0, 20}})
        EXPECT_EQ(CScreenGridEffect::Radius(c.t, c.shrink, 2.0f), c.radius) << c.t << " " << int(c.shrink);

    Up();
    CScreenGridEffect grid;
    grid.Create();
    EXPECT_FALSE(grid.Start(1, 1000, 6, 1, 0.0f));
    EXPECT_FALSE(grid.Start(1, 1000, 6, 1, -1.0f));
    EXPECT_EQ(grid.Texture(0), 0u);
    EXPECT_TRUE(grid.IsFinished());
}

TEST_F(ScreenEffectsTest, TheRippleCapturesOnItsFirstDrawLiftsTheRingAndEndsFlat) {
    Up();
    CScreenGridEffect grid;
    grid.Create();
    ASSERT_TRUE(grid.Start(1, 1000, 6, 1, 0.5f));
    EXPECT_EQ(grid.TextureFormat(), kTexR5G6B5);
    ASSERT_NE(grid.Texture(11), 0u);
    EXPECT_FALSE(grid.IsRunning());
    Stripes();
    m_clock.Advance(100);  // the wait before the first draw does not count
    grid.Draw();
    EXPECT_TRUE(grid.IsCaptured());
    EXPECT_TRUE(grid.IsRunning());
    // The bottom right block holds the screen's part 768..799 x 512..599.
    rs::Surface& last = m_d3d->GetTexture(grid.Texture(11))->Surface()->Pixels();
    EXPECT_EQ(last.Row(87)[31], StripeAt(799, 599));
    m_clock.Advance(750);
    grid.Draw();
    // Shrinking back, radius trunc(0.25 x 20 x 0.5) = 2: the vertices near
    // the centre are lifted, the far ones are not.
    int lifted = 0, far = 0;
    for (size_t i = 0; i < grid.Vertices().size(); ++i) {
        const rs::LitVertex& a = grid.Vertices()[i];
        const rs::LitVertex& b = grid.Pristine()[i];
        const float d = std::sqrt(b.x * b.x + b.y * b.y) * 0.5f;
        if (a.z != b.z) ++lifted;
        if (d >= 2.0f && (a.z != b.z || a.y != b.y)) ++far;
    }
    EXPECT_GT(lifted, 0);
    EXPECT_EQ(far, 0);
    m_clock.Advance(250);
    grid.Draw();
    EXPECT_TRUE(grid.IsFinished());
    EXPECT_FALSE(grid.IsRunning());
}

TEST_F(ScreenEffectsTest, AFourBitTextureTakesEachChannelCutAndFullAlpha) {
    Up();
    const uint32_t id = screenfx::MakeTexture(16, 16, kTexA4R4G4B4);
    ASSERT_NE(id, 0u);
    // Red 0x1F, green 0x20 of 63, blue 0x08 of 31 in 565.
    Target().Row(3)[5] = uint16_t(0x1F << 11 | 0x20 << 5 | 0x08);
    ASSERT_TRUE(screenfx::CaptureToTexture(id, 0, 0, 16, 16));
    const uint16_t p = m_d3d->GetTexture(id)->Surface()->Pixels().Row(3)[5];
    EXPECT_EQ(p >> 12, 15);
    EXPECT_EQ((p >> 8) & 15, 15);  // 255 -> 15
    EXPECT_EQ((p >> 4) & 15, 8);   // 130 -> 8
    EXPECT_EQ(p & 15, 4);          // 66 -> 4
    screenfx::ReleaseTexture(const_cast<uint32_t&>(id));
}

TEST_F(ScreenEffectsTest, TheShatterCutsThirteenByTenSquaresThatFallFrameByFrame) {
    Up();
    Stripes();
    CScreenTextureEffect shatter;
    ASSERT_TRUE(shatter.Create());
    EXPECT_EQ(shatter.Kind(), SCREEN_EFFECT_TEXTURE);
    shatter.Restart();
    EXPECT_TRUE(shatter.IsRunning());
    EXPECT_EQ(shatter.SquaresAcross(), 13);
    EXPECT_EQ(shatter.SquaresDown(), 10);
    ASSERT_EQ(shatter.Squares().size(), 130u);
    // Each square holds its part of the picture.
    const auto& s = shatter.Squares()[14];  // column 1, row 1
    EXPECT_EQ(m_d3d->GetTexture(s.texture)->Surface()->Pixels().Row(0)[0], StripeAt(64, 64));
    // Ten frames: the front face's middle has moved by 10 v and fallen by 100 x 0.005.
    auto middle = [](const CScreenTextureEffect::Square& q, bool start) {
        const rs::LitVertex* f = (start ? q.start : q.working) + 20;
        return std::make_pair((f[0].x + f[2].x) / 2, (f[0].y + f[2].y) / 2);
    };
    m_clock.Advance(20);
    shatter.Update();
    EXPECT_EQ(shatter.FrameCount(), 0u);
    m_clock.Advance(320);  // 340 ms: ten frames, 10 ms carried
    shatter.Update();
    EXPECT_EQ(shatter.FrameCount(), 10u);
    const auto [sx, sy] = middle(s, true);
    const auto [wx, wy] = middle(s, false);
    EXPECT_NEAR(wx, sx + 10 * s.velocity[0], 1e-4);
    EXPECT_NEAR(wy, sy + 10 * s.velocity[1] - 0.5f, 1e-4);
    m_clock.Advance(23);  // with the 10 carried: one more frame
    shatter.Update();
    EXPECT_EQ(shatter.FrameCount(), 11u);
    // Long after, every square is below the screen and the shatter is over.
    for (int i = 0; i < 200 && !shatter.IsFinished(); ++i) {
        m_clock.Advance(33);
        shatter.Update();
    }
    EXPECT_TRUE(shatter.IsFinished());
    for (const auto& q : shatter.Squares()) EXPECT_TRUE(q.gone);
}

TEST_F(ScreenEffectsTest, TheRipplesLevelCellsAreCopiedAsTheTrianglesWouldDrawThem) {
    Up();
    CScreenGridEffect grid;
    grid.Create();
    ASSERT_TRUE(grid.Start(0, 1000, 6, 1, 0.5f));
    Stripes();
    grid.Draw();           // captures
    m_clock.Advance(400);  // the ring reaches 4 units: lifted cells in the middle, level ones around
    auto frame = [&](bool copy) {
        rs::Surface& s = Target();
        for (int y = 0; y < s.Height(); ++y) std::fill_n(s.Row(y), s.Width(), uint16_t(0));
        grid.SetLevelCellCopy(copy);
        grid.Draw();
        std::vector<uint16_t> pixels;
        for (int y = 0; y < s.Height(); ++y) pixels.insert(pixels.end(), s.Row(y), s.Row(y) + s.Width());
        return pixels;
    };
    const std::vector<uint16_t> copied = frame(true), drawn = frame(false);
    size_t level = 0;
    for (size_t i = 0; i < grid.Vertices().size(); i += 6) {
        bool same = true;
        for (size_t k = i; k < i + 6; ++k)
            same = same && grid.Vertices()[k].specular == 0 && grid.Vertices()[k].z == grid.Pristine()[k].z &&
                   grid.Vertices()[k].y == grid.Pristine()[k].y;
        level += same;
    }
    EXPECT_GT(level, 0u);
    EXPECT_LT(level, grid.Vertices().size() / 6);
    size_t differ = 0;
    for (size_t i = 0; i < copied.size(); ++i) differ += copied[i] != drawn[i];
    EXPECT_EQ(differ, 0u);
}

TEST_F(ScreenEffectsTest, ShardsBreakThePictureAndAGridWithoutCellsFinishesAtOnce) {
    Up();
    CScreenParticleEffect shards;
    ASSERT_TRUE(shards.Create());
    EXPECT_EQ(shards.Kind(), SCREEN_EFFECT_PARTICLE_FIELD);
    // Without cells, or finer than a pixel a cell (hostile event data).
    for (auto p : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}, std::pair{801, 6}, std::pair{8, 601},
                   std::pair{100000, 100000}}) {
        shards.Start(p.first, p.second, 100, 200);
        EXPECT_TRUE(shards.IsFinished());
        EXPECT_FALSE(shards.IsRunning());
        EXPECT_TRUE(shards.Shards().empty());
        EXPECT_TRUE(shards.Draw());
    }
    shards.Start(8, 6, 100, 3000);
    EXPECT_TRUE(shards.IsRunning());
    ASSERT_EQ(shards.Shards().size(), 96u);
    for (const auto& s : shards.Shards()) EXPECT_NE(s.texture, 0u);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    const float before = shards.Shards()[0].centreX;
    m_clock.Advance(1500);
    shards.Update();  // the spread has reached the corner shard: it moves out
    EXPECT_LT(shards.Shards()[0].centreX, before);
    EXPECT_FALSE(shards.IsFinished());
    m_clock.Advance(1501);
    shards.Update();
    EXPECT_TRUE(shards.IsFinished());
}

}  // namespace
