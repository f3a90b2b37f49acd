/*
 * Checks a darkening layer made of a grid of vertices 32 pixels apart, into which lights stamp
 * precomputed masks. The fixture opens a display and installs fake character and event services; a
 * test then sets levels and lights, calls Update to turn them into light bytes and vertex colours,
 * and reads those back or calls Draw and looks at the pixels. Expected values come from worked
 * numbers, from a second overlay set up another way, or from a plain reference loop. Light bytes
 * and vertex colours follow a change of lights, level or colour only at the next Update, so that
 * call sits between a change and its check.
 */
#include "anim/darkness_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/math3d.h"
#include "tests/anim/ani_test_util.h"
#include "tests/graphics/graphics_fixture.h"

using plat::raster::Argb;
using plat::raster::PixelFormat;
using plat::raster::Surface;

namespace {

// Only the visual-event answer can be switched, since it decides whether the brightness setting
// scales the fade target. The other two answers stay false so that they cannot sway a result.
struct FakeEvents : IAniEvents {
    bool IsVisualEventRunning() override { return m_visualEvent; }
    bool IsFieldScriptRunning() override { return false; }
    bool IsInputLocked() override { return false; }
    bool m_visualEvent = false;
};

class DarknessTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        anitest::AniServiceSet services;
        // The services hold the addresses of fixture members, so a test can flip status9 or
        // m_visualEvent in the middle of its run and the overlay sees the new answer at its next
        // query.
        services.characters = &m_chars;
        services.events = &m_events;
        anitest::InstallAniServices(services);
    }
    void TearDown() override {
        // An empty set replaces the pointers while the fakes are still alive. They die with the
        // fixture, and the installed services would otherwise point at destroyed objects when the
        // next test begins.
        anitest::InstallAniServices({});
        GraphicsFixture::TearDown();
    }
    // The order matters: the overlay comes last because Init without sizes lays its grid out from
    // the display that BringUp opened. Calling Start again after releasing the display objects
    // rebuilds the same overlay for another size.
    void Start(int w = 800, int h = 600) {
        ASSERT_EQ(BringUp(w, h, false), plat::kOk);
        m_d3d->InitRenderStates();
        ASSERT_TRUE(m_overlay.Init());
    }
    // Light bytes of the whole grid.
    std::vector<uint8_t> LightBytes() const {
        // Cells go out row by row, so cell (c, r) lands at r * cols + c, the same order as the
        // vertices, and two grids of one size can be compared by plain index. Byte 3 of a cell is
        // the light itself; the bytes before it are that light times the colour factors.
        std::vector<uint8_t> out;
        for (int32_t r = 0; r < m_overlay.GetRows(); ++r)
            for (int32_t c = 0; c < m_overlay.GetCols(); ++c) out.push_back(m_overlay.GetColorBytes(c, r)[3]);
        return out;
    }
    // A picture of coloured bands to darken.
    void PaintFixture() {
        // On a 600-line target red runs through 160, 190, 220 and 250 in bands 40 pixels wide,
        // green falls from 200 to 51 and blue stays within 90 to 210. No channel gets near 0, so
        // darkening shows at every pixel.
        Surface& t = Target();
        for (int y = 0; y < t.Height(); ++y)
            for (int x = 0; x < t.Width(); ++x)
                t.At(x, y) = plat::raster::Pack(
                    PixelFormat::kRgb565, Argb{255, uint8_t(160 + (x / 40) % 4 * 30), uint8_t(200 - y / 4),
                                               uint8_t(90 + (x + y) % 7 * 20)});
    }

    anitest::FakeCharacters m_chars;
    FakeEvents m_events;
    CDarknessOverlay m_overlay;
};

// A grid needs one more vertex than cells in each direction, and a partly covered cell counts as
// whole: 800 / 32 gives 25 cells and 26 columns, while 600 / 32 is 18.75, so 19 cells and 20 rows.
TEST_F(DarknessTest, GridCoversTheScreenInCellsOf32) {
    struct Case {
        int w, h, cols, rows;
    };
    for (const Case& c : {Case{800, 600, 26, 20}, Case{1024, 768, 33, 25}}) {
        Start(c.w, c.h);
        EXPECT_EQ(m_overlay.GetCols(), c.cols) << c.w;
        EXPECT_EQ(m_overlay.GetRows(), c.rows) << c.h;
        const auto& v = m_overlay.GetVertices();
        ASSERT_EQ(v.size(), size_t(c.cols * c.rows));
        ASSERT_EQ(m_overlay.GetIndices().size(), size_t((c.cols - 1) * (c.rows - 1) * 6));
        const std::vector<uint16_t> first(m_overlay.GetIndices().begin(), m_overlay.GetIndices().begin() + 6);
        const uint16_t n = uint16_t(c.cols);
        // Two triangles per cell share the diagonal from vertex 1 to vertex n, where n is the
        // vertex directly below vertex 0. An 800 x 600 grid has 25 * 19 cells and so 2850 indices.
        EXPECT_EQ(first, (std::vector<uint16_t>{0, 1, n, 1, uint16_t(n + 1), n}));
        // Vertex (col, row) stands at the world point of screen point (col * 32, row * 32).
        const auto& last = v.back();
        // At 800 x 600 the last vertex stands at (800, 608), below the bottom line, so the lowest
        // strip of the screen is covered too. At 1024 x 768 it falls exactly on the corner.
        EXPECT_EQ(m_d3d->WorldToScreenX(last.x), (c.cols - 1) * 32);
        EXPECT_EQ(m_d3d->WorldToScreenY(last.y), (c.rows - 1) * 32);
        EXPECT_EQ(m_d3d->WorldToScreenX(v[1].x), 32);
        // Both display objects are released so that the next pass can bring up a display of
        // another size.
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(DarknessTest, MasksAreDarkestAtTheRimAndLitAtTheCentre) {
    Start();
    for (int32_t k = 0; k < DARK_RADIUS_COUNT; ++k) {
        const DarknessMask& m = m_overlay.GetMask(k);
        // Widths run in steps of 5 cells, from 5 for radius 0 to 80 for radius 15, and the height
        // is half of that rounded down. The factor 64 in the byte count is 8 x 8 positions of the
        // light inside a cell, 4 pixels apart.
        const int32_t w = 5 + 5 * k;
        ASSERT_EQ(m.m_width, w);
        ASSERT_EQ(m.m_height, w / 2);
        ASSERT_EQ(m.m_bytes.size(), size_t(w * (w / 2) * 64));
        // A mask byte is darkness, not light: 0 leaves the full level of light and 255 leaves
        // none. Only sub-position (0, 0) puts the light exactly on the middle vertex, so exact
        // zero is expected there alone.
        EXPECT_EQ(m.At(w / 2, w / 4, 0, 0), 0) << k;
        for (int32_t s = 0; s < DARK_SUBDIVISION; ++s) {
            EXPECT_EQ(m.At(0, 0, s, s), 255) << k;
            EXPECT_EQ(m.At(w - 1, w / 2 - 1, s, s), 255) << k;
        }
        // Away from the centre along the row the light only falls off.
        for (int32_t cx = w / 2; cx + 1 < w; ++cx)
            EXPECT_LE(m.At(cx, w / 4, 0, 0), m.At(cx + 1, w / 4, 0, 0));
    }
    // The ellipse is half as tall as wide: a step down weighs the square root of 2 steps across.
    const DarknessMask& m = m_overlay.GetMask(15);
    // The expected byte is twice the weighted distance in eighths of a cell, divided by this
    // reference and scaled to 255. The reference is about 396.8, so one cell down gives 2 * 8 *
    // 1.414 / 396.8 * 255, about 14.5, and two cells across give about 20.6. The tolerance of 1
    // leaves room for either rounding.
    const double reference = std::sqrt(323.0 * 323.0 + 2.0 * 163.0 * 163.0);
    EXPECT_NEAR(m.At(40, 21, 0, 0), 2.0 * 8.0 * std::sqrt(2.0) / reference * 255.0, 1.0);
    EXPECT_NEAR(m.At(42, 20, 0, 0), 2.0 * 16.0 / reference * 255.0, 1.0);
}

TEST_F(DarknessTest, LightIdsAreReusedAndBounded) {
    Start();
    EXPECT_EQ(m_overlay.AddLight(10, 10, 3, 0), 0);
    EXPECT_EQ(m_overlay.AddLight(20, 20, -4, 0), 1);
    EXPECT_EQ(m_overlay.AddLight(30, 30, 99, 1), 2);
    // Radii outside the table are clamped when the light is added, because they index the masks:
    // -4 becomes 0 and 99 becomes 15.
    EXPECT_EQ(m_overlay.FindLight(1)->m_radius, 0);
    EXPECT_EQ(m_overlay.FindLight(2)->m_radius, 15);
    int32_t id = 1;
    // The removal through a pointer also overwrites the caller's variable with DARK_NO_LIGHT, so a
    // holder cannot go on using an id that may soon belong to another light. RemoveLightId takes a
    // plain value and leaves the caller's copy as it was.
    m_overlay.RemoveLight(&id);
    EXPECT_EQ(id, DARK_NO_LIGHT);
    EXPECT_EQ(m_overlay.FindLight(1), nullptr);
    // Ids nobody holds, and an id removed twice, are not handed out again.
    m_overlay.RemoveLightId(1);
    m_overlay.RemoveLightId(77);
    m_overlay.RemoveLightId(DARK_NO_LIGHT);
    // The freed id 1 comes back first and the next light gets the unused 3. Had the second removal
    // of id 1 put it on a free list again, two live lights would now share it.
    EXPECT_EQ(m_overlay.AddLight(0, 5, 0, 0), 1);
    EXPECT_EQ(m_overlay.AddLight(0, 5, 0, 0), 3);
    EXPECT_EQ(m_overlay.GetLightCount(), 4u);

    EXPECT_FALSE(m_overlay.SetLightPosition(DARK_NO_LIGHT, 1, 1));
    EXPECT_FALSE(m_overlay.SetLightPosition(50, 1, 1));
    EXPECT_TRUE(m_overlay.SetLightPosition(2, 300, 200));
    EXPECT_EQ(m_overlay.FindLight(2)->m_x, 300);
    EXPECT_EQ(m_overlay.FindLight(2)->m_y, 200);
    // The lights after a removed one are still found and moved by their ids.
    int32_t first = 0;
    // Removing the first light may shift where the others are stored, so the checks below look
    // each one up by id and not by position.
    m_overlay.RemoveLight(&first);
    EXPECT_EQ(m_overlay.FindLight(0), nullptr);
    EXPECT_EQ(m_overlay.FindLight(2)->m_x, 300);
    EXPECT_TRUE(m_overlay.SetLightPosition(3, 40, 50));
    EXPECT_EQ(m_overlay.FindLight(3)->m_x, 40);
    EXPECT_EQ(m_overlay.FindLight(1)->m_y, 5);
    EXPECT_EQ(m_overlay.GetLightCount(), 3u);

    while (m_overlay.GetLightCount() < size_t(DARK_MAX_LIGHTS)) ASSERT_NE(m_overlay.AddLight(1, 1, 0, 0), -1);
    // With every place taken the call reports DARK_NO_LIGHT and leaves the count alone, so callers
    // have to be ready for an id that names no light.
    EXPECT_EQ(m_overlay.AddLight(1, 1, 0, 0), DARK_NO_LIGHT);
    EXPECT_EQ(m_overlay.GetLightCount(), size_t(DARK_MAX_LIGHTS));
}

TEST_F(DarknessTest, LevelsAreClampedAndFadeOneStepPerFrame) {
    Start();
    m_overlay.SetLevel(300);
    EXPECT_EQ(m_overlay.GetLevel(), 255);
    m_overlay.SetLevel(-20);
    EXPECT_EQ(m_overlay.GetLevel(), 0);

    // A second overlay starts with its level unset, which m_overlay no longer has after the two
    // SetLevel calls. Only from unset does FadeToLevel jump; once a level exists it just records a
    // target for Update to approach.
    CDarknessOverlay fresh;
    fresh.Init();
    fresh.FadeToLevel(120);  // from unset: at once
    EXPECT_EQ(fresh.GetLevel(), 120);
    fresh.FadeToLevel(123);
    EXPECT_EQ(fresh.GetLevel(), 120);
    // The repeated 123 checks that the fade stops on its target and does not run past it.
    for (int32_t expect : {121, 122, 123, 123}) {
        fresh.Update();
        EXPECT_EQ(fresh.GetLevel(), expect);
    }
    fresh.FadeToLevel(121);
    fresh.Update();
    EXPECT_EQ(fresh.GetLevel(), 122);
    fresh.FadeToLevel(999);
    EXPECT_EQ(fresh.GetTargetLevel(), 255);

    // A level set without a target fades out, one step a frame, and then
    // stays unset; a fade from there starts at once again.
    CDarknessOverlay alone;
    alone.Init();
    alone.SetLevel(2);
    // The level passes through 0 for one frame before it becomes unset, and the second unset entry
    // shows that further updates do not count below it.
    for (int32_t expect : {1, 0, DARK_LEVEL_UNSET, DARK_LEVEL_UNSET}) {
        alone.Update();
        EXPECT_EQ(alone.GetLevel(), expect);
    }
    // An unset level counts as 0 here, so the marker value never enters the sum with the base
    // level.
    EXPECT_EQ(alone.GetEffectiveLevel(), 0);
    alone.FadeToLevel(40);
    EXPECT_EQ(alone.GetLevel(), 40);

    // Brightness scales the target, except during a visual event.
    fresh.SetLevel(100);
    fresh.FadeToLevel(100);
    fresh.m_brightness = 50;
    fresh.Update();
    // At brightness 50 the scaled target lies below 100, so one frame steps down to 99. During the
    // visual event the target counts unscaled again and the level climbs back to 100.
    EXPECT_EQ(fresh.GetLevel(), 99);
    m_events.m_visualEvent = true;
    fresh.Update();
    EXPECT_EQ(fresh.GetLevel(), 100);

    // Base plus current is held to 0..255; status 9 fixes it at 220.
    fresh.m_baseLevel = 200;
    // 200 + 100 is held to 255, and below -300 + 100 is held to 0. Status 9 wins over both, with
    // the base level still at -300.
    EXPECT_EQ(fresh.GetEffectiveLevel(), 255);
    fresh.m_baseLevel = -300;
    EXPECT_EQ(fresh.GetEffectiveLevel(), 0);
    m_chars.status9 = true;
    EXPECT_EQ(fresh.GetEffectiveLevel(), DARK_STATUS9_LEVEL);
}

TEST_F(DarknessTest, OverlappingLightsKeepTheBrighterAtEachVertex) {
    Start();
    m_overlay.FadeToLevel(200);
    // Gives the light bytes of an overlay that holds just one light. Its level and grid match
    // those of m_overlay, so the bytes can be set side by side with the combined result.
    auto single = [&](int32_t x, int32_t y, int32_t radius) {
        CDarknessOverlay one;
        one.Init();
        one.FadeToLevel(200);
        one.AddLight(x, y, radius, 0);
        one.Update();
        std::vector<uint8_t> out;
        for (int32_t r = 0; r < one.GetRows(); ++r)
            for (int32_t c = 0; c < one.GetCols(); ++c) out.push_back(one.GetColorBytes(c, r)[3]);
        return out;
    };
    const std::vector<uint8_t> a = single(300, 250, 4), b = single(390, 270, 7);
    m_overlay.AddLight(300, 250, 4, 0);
    m_overlay.AddLight(390, 270, 7, 0);
    m_overlay.Update();
    const std::vector<uint8_t> both = LightBytes();
    int overlap = 0;
    for (size_t i = 0; i < both.size(); ++i) {
        // Lights combine by maximum and not by sum; adding them would make a bright seam wherever
        // two reaches cross.
        ASSERT_EQ(both[i], std::max(a[i], b[i])) << i;
        overlap += a[i] > 0 && b[i] > 0;
    }
    // Without enough vertices lit by both lights the comparison above would hold even if the
    // combining rule were wrong.
    EXPECT_GT(overlap, 4);
    // The brightest vertex sits under the light centre with the full level.
    EXPECT_GT(m_overlay.GetColorBytes(300 / 32, 250 / 32)[3], 150);
    // Vertex colours: alpha is the darkness left; with no light colour the rest is black.
    const auto& v = m_overlay.GetVertices();
    // 0xC8 is 200, the full level, because no light reaches the top left vertex.
    EXPECT_EQ(v[0].diffuse, 0xC8000000u);
    const uint8_t lit = m_overlay.GetColorBytes(12, 8)[3];
    EXPECT_EQ(v[size_t(8 * m_overlay.GetCols() + 12)].diffuse >> 24, uint32_t(200 - lit));

    // Lights off to the left or at (0, 0) are skipped; status 9 keeps only the player's.
    CDarknessOverlay skip;
    skip.Init();
    skip.FadeToLevel(200);
    // A light more than 100 pixels off the left is dropped even at the widest radius, whose mask
    // of 80 cells would otherwise reach the screen. The next one is dropped because its position
    // is exactly (0, 0).
    skip.AddLight(-101, 100, 15, 0);
    skip.AddLight(0, 0, 15, 0);
    const int32_t player = skip.AddLight(400, 300, 2, 0);
    skip.AddLight(100, 100, 2, 0);
    m_chars.status9 = true;
    skip.m_playerLightId = player;
    skip.Update();
    // Both remaining lights have the same radius and lie well inside the grid, so only the player
    // id can explain why one lights its vertex and the other does not.
    EXPECT_GT(skip.GetColorBytes(400 / 32, 300 / 32)[3], 0);
    EXPECT_EQ(skip.GetColorBytes(100 / 32, 100 / 32)[3], 0);
    EXPECT_EQ(skip.GetColorBytes(0, 0)[3], 0);
    EXPECT_EQ(skip.GetVertices()[0].diffuse >> 24, uint32_t(DARK_STATUS9_LEVEL));
}

TEST_F(DarknessTest, FlickerTakesAtMost14AndColourFactorsTint) {
    Start();
    CDarknessOverlay steady;
    steady.Init();
    steady.FadeToLevel(180);
    steady.AddLight(320, 320, 6, 0);
    steady.Update();
    m_overlay.FadeToLevel(180);
    m_overlay.AddLight(320, 320, 6, 1);
    // A fixed seed makes the flicker sequence the same on every run, so the check that some vertex
    // dims within 20 frames cannot fail by chance.
    m_overlay.SeedFlicker(7);
    bool lower = false;
    for (int frame = 0; frame < 20; ++frame) {
        m_overlay.Update();
        for (int32_t r = 0; r < m_overlay.GetRows(); ++r)
            for (int32_t c = 0; c < m_overlay.GetCols(); ++c) {
                const int s = steady.GetColorBytes(c, r)[3], f = m_overlay.GetColorBytes(c, r)[3];
                ASSERT_LE(f, s);
                // Flicker only takes light away, by up to 14 levels, and dim vertices stop at 0
                // instead of wrapping round as a byte would.
                ASSERT_GE(f, std::max(s - 14, 0));
                lower |= f < s;
            }
    }
    EXPECT_TRUE(lower);

    // A reddish light: red bytes follow the light; vertex red is capped by the factor.
    steady.m_colorFactors[0] = 0.5f;
    steady.Update();
    const uint8_t* centre = steady.GetColorBytes(10, 10);
    EXPECT_EQ(centre[0], uint8_t(centre[3] * 0.5f));
    const uint32_t diffuse = steady.GetVertices()[size_t(10 * steady.GetCols() + 10)].diffuse;
    // The light stands on vertex (10, 10), so its byte is the full 180 and the red byte 90. Red
    // darkness left is 180 - 90 = 90, under the cap of 0.5 * 255 = 127.5. Green and blue have
    // factor 0, so their cap makes them 0 whatever the light.
    EXPECT_EQ((diffuse >> 16) & 255, uint32_t(std::min<float>(float(std::max(180 - centre[0], 0)), 127.5f)));
    EXPECT_EQ(diffuse & 0xFFFF, 0u);

    // Factors outside 0..1 are held to the byte range.
    steady.m_colorFactors[0] = 2.0f;
    steady.m_colorFactors[1] = -1.0f;
    steady.Update();
    // Above 128 a factor of 2 is sure to pass 255, so the next line really tests the clamp. The
    // pointer taken earlier still reads the current bytes, since Update writes into the same grid
    // storage.
    ASSERT_GT(centre[3], 128);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    const uint32_t held = steady.GetVertices()[size_t(10 * steady.GetCols() + 10)].diffuse;
    EXPECT_EQ((held >> 16) & 255, 0u);  // 180 - 255, not below 0
    EXPECT_EQ((held >> 8) & 255, 0u);
}

TEST_F(DarknessTest, LightsOverTheGridsEdgeLightTheCellsOnItAsOnAWiderGrid) {
    Start();
    // The same lights, some flickering, over the edges of an 800 x 600 grid
    // and wholly off it, and on a grid twice as wide and high: the cells the
    // grids share come out alike, flicker included (every flickering light
    // takes its turn of the sequence, on the grid or off it).
    struct Light {
        int32_t x, y, flicker;
    };
    // The light at x = 2000 is in column 62 and reaches 17 columns either way, so it touches the
    // 51 columns of the wide grid but none of the 26 of the narrow one. Skipping its flicker draw
    // there would shift the values of the flickering lights that follow.
    const Light lights[] = {{790, 300, 1}, {400, 595, 0}, {805, 610, 1}, {2000, 300, 1},
                            {-60, -40, 0}, {400, 300, 1}, {30, 580, 1}};
    auto stamp = [&](CDarknessOverlay& overlay, int32_t w, int32_t h) {
        ASSERT_TRUE(overlay.Init(w, h));
        overlay.FadeToLevel(200);
        // Three different factors make a mix-up between the colour bytes visible in the
        // comparison.
        overlay.m_colorFactors[0] = 0.5f;
        overlay.m_colorFactors[1] = 0.25f;
        overlay.m_colorFactors[2] = 1.0f;
        overlay.SeedFlicker(3);
        for (const Light& l : lights) overlay.AddLight(l.x, l.y, 6, l.flicker);
        for (int frame = 0; frame < 3; ++frame) overlay.Update();
    };
    CDarknessOverlay wide;
    stamp(m_overlay, 800, 600);
    stamp(wide, 1600, 1200);
    int lit = 0;
    for (int32_t r = 0; r < m_overlay.GetRows(); ++r)
        for (int32_t c = 0; c < m_overlay.GetCols(); ++c) {
            const uint8_t* a = m_overlay.GetColorBytes(c, r);
            const uint8_t* b = wide.GetColorBytes(c, r);
            for (int k = 0; k < 4; ++k) ASSERT_EQ(a[k], b[k]) << c << "," << r << " byte " << k;
            lit += a[3] > 0;
        }
    EXPECT_GT(lit, 100);
    EXPECT_GT(m_overlay.GetColorBytes(0, 0)[3], 0);  // the light above and left of the screen
    EXPECT_GT(m_overlay.GetColorBytes(m_overlay.GetCols() - 1, m_overlay.GetRows() - 1)[3], 0);
}

TEST_F(DarknessTest, EachLightReachesEveryVertexItsWholeMaskLights) {
    Start();
    // Every radius, at sub-cell offsets and over each edge of the grid, one
    // light at a time and then all together: the light byte of each vertex
    // is the brightest any light's mask gives it, reading every cell of
    // every mask.
    struct Light {
        int32_t x, y, radius;
    };
    std::vector<Light> lights;
    for (int32_t k = 0; k < DARK_RADIUS_COUNT; ++k)
        lights.push_back({(k * 131 + 57) % 900 - 50, (k * 89 + 53) % 700 - 50, k});
    // Just inside the cut-off at the left, so the light still counts although it stands three
    // cells off the grid, and its wide mask covers much of the screen.
    lights.push_back({-99, -37, 15});
    lights.push_back({799, 599, 15});
    lights.push_back({13, 590, 9});
    const int32_t level = 210;
    m_overlay.FadeToLevel(level);
    const int32_t cols = m_overlay.GetCols(), rows = m_overlay.GetRows();
    auto reference = [&](const Light& l, std::vector<int32_t>& out) {
        const DarknessMask& mask = m_overlay.GetMask(l.radius);
        // Negative coordinates need care because C++ division rounds towards zero. For x = -99, 99
        // % 32 / 4 is 0, which mirrors to sub-position 7, and -99 / 32 is -3, which the extra 1
        // turns into column -4. With 40 columns to the left of the centre the mask starts at
        // column -44.
        const int32_t ox = std::abs(l.x) % 32 / 4, oy = std::abs(l.y) % 32 / 4;
        const int32_t sx = l.x < 0 ? 7 - ox : ox, sy = l.y < 0 ? 7 - oy : oy;
        const int32_t col0 = l.x / 32 - mask.m_width / 2 - (l.x < 0 ? 1 : 0);
        const int32_t row0 = l.y / 32 - mask.m_height / 2 - (l.y < 0 ? 1 : 0);
        for (int32_t cy = 0; cy < mask.m_height; ++cy)
            for (int32_t cx = 0; cx < mask.m_width; ++cx) {
                const int32_t c = col0 + cx, r = row0 + cy;
                if (c < 0 || r < 0 || c >= cols || r >= rows) continue;
                // The mask's darkness is scaled to the level in whole numbers: a byte of 128 at
                // level 210 gives 128 * 210 / 255 = 105, leaving 210 - 105 = 105 of light. The
                // order of multiplying and dividing has to match the overlay's to the last unit.
                const int32_t v = level - mask.At(cx, cy, sx, sy) * level / 255;
                int32_t& e = out[size_t(r * cols + c)];
                e = std::max(e, std::clamp(v, 0, level));
            }
    };
    auto check = [&](const std::vector<int32_t>& expected, const char* what) {
        m_overlay.Update();
        int lit = 0;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; ++c) {
                EXPECT_EQ(m_overlay.GetColorBytes(c, r)[3], expected[size_t(r * cols + c)])
                    << what << " at " << c << "," << r;
                lit += expected[size_t(r * cols + c)] > 0;
            }
        EXPECT_GT(lit, 0) << what;
    };
    std::vector<int32_t> all(size_t(cols * rows), 0);
    for (const Light& l : lights) {
        const int32_t id = m_overlay.AddLight(l.x, l.y, l.radius, 0);
        std::vector<int32_t> one(size_t(cols * rows), 0);
        reference(l, one);
        reference(l, all);
        check(one, ("radius " + std::to_string(l.radius)).c_str());
        // The light goes again before the next one is added, so each single check also shows that
        // nothing of the previous stamp stays in the grid.
        m_overlay.RemoveLightId(id);
    }
    for (const Light& l : lights) m_overlay.AddLight(l.x, l.y, l.radius, 0);
    check(all, "all");
}

TEST_F(DarknessTest, EveryChangeToTheLightingIsStampedAtTheNextFrame) {
    // The lights that do not flicker are stamped again only when something
    // they depend on changed. After each change below, one frame of the
    // overlay gives what a new overlay made with the same lights, level and
    // colour gives at its first frame (one made once, its lights all
    // removed and added again).
    Start();
    CDarknessOverlay fresh;
    ASSERT_TRUE(fresh.Init());
    std::vector<int32_t> freshIds;
    struct Light {
        int32_t id, x, y, radius, flicker;
    };
    std::vector<Light> lights;
    // The local list mirrors what the overlay should hold. Each case below that alters a light
    // updates both sides, or the new overlay would be built from stale data.
    auto add = [&](int32_t x, int32_t y, int32_t radius, int32_t flicker) {
        lights.push_back({m_overlay.AddLight(x, y, radius, flicker), x, y, radius, flicker});
    };
    auto at = [&](size_t i) { return m_overlay.FindLight(lights[i].id); };
    m_overlay.FadeToLevel(200);
    add(300, 250, 6, 0);
    add(420, 260, 9, 0);
    add(200, 400, 5, 1);
    add(610, 120, 12, 0);
    uint32_t seed = 11;
    const struct {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"nothing", [] {}},
        {"a light moved",
         [&] { m_overlay.SetLightPosition(lights[0].id, lights[0].x = 340, lights[0].y = 230); }},
        {"a light set where it stands", [&] { m_overlay.SetLightPosition(lights[1].id, 420, 260); }},
        {"the flickering light moved",
         [&] { m_overlay.SetLightPosition(lights[2].id, lights[2].x = 260, 400); }},
        {"a light added", [&] { add(100, 500, 7, 0); }},
        {"a light removed",
         [&] {
             m_overlay.RemoveLightId(lights[1].id);
             lights.erase(lights.begin() + 1);
         }},
        {"a radius changed in place", [&] { at(0)->m_radius = lights[0].radius = 11; }},
        {"a light that flickers from now on", [&] { at(2)->m_flicker = lights[2].flicker = 0; }},
        {"a light off the left", [&] { m_overlay.SetLightPosition(lights[0].id, lights[0].x = -101, 230); }},
        {"the target level", [&] { m_overlay.FadeToLevel(150); }},
        {"the light colour", [&] { m_overlay.m_colorFactors[1] = 0.5f; }},
        {"the brightness", [&] { m_overlay.m_brightness = 60; }},
        {"status 9", [&] { m_chars.status9 = true, m_overlay.m_playerLightId = lights[1].id; }},
        {"the player's light", [&] { m_overlay.m_playerLightId = lights[2].id; }},
        {"status 9 over", [&] { m_chars.status9 = false; }},
        {"a light at the corner",
         [&] { m_overlay.SetLightPosition(lights[2].id, lights[2].x = 0, lights[2].y = 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        // Taking the lights out and adding them again forces a full stamp in the second overlay,
        // while m_overlay may reuse what it stamped in an earlier frame.
        for (int32_t id : freshIds) fresh.RemoveLightId(id);
        freshIds.clear();
        fresh.m_playerLightId = DARK_NO_LIGHT;
        // The level is set before the target so that both overlays take the same step. After the
        // target changes to 150 each goes from 200 to 199 in this frame.
        fresh.SetLevel(m_overlay.GetLevel());
        fresh.FadeToLevel(m_overlay.GetTargetLevel());
        std::copy(std::begin(m_overlay.m_colorFactors), std::end(m_overlay.m_colorFactors),
                  fresh.m_colorFactors);
        fresh.m_brightness = m_overlay.m_brightness;
        for (const Light& l : lights) {
            const int32_t id = fresh.AddLight(l.x, l.y, l.radius, l.flicker);
            freshIds.push_back(id);
            // Ids differ between the two overlays once lights have been removed and added, so the
            // player's light is carried over by its place in the list.
            if (l.id == m_overlay.m_playerLightId) fresh.m_playerLightId = id;
        }
        // Both generators restart from one seed before the frame, because the overlays may have
        // drawn a different number of values until now. A new seed per case keeps the flicker from
        // repeating.
        m_overlay.SeedFlicker(++seed);
        fresh.SeedFlicker(seed);
        m_overlay.Update();
        fresh.Update();
        int lit = 0;
        for (int32_t r = 0; r < fresh.GetRows(); ++r)
            for (int32_t col = 0; col < fresh.GetCols(); ++col) {
                const uint8_t* a = m_overlay.GetColorBytes(col, r);
                const uint8_t* b = fresh.GetColorBytes(col, r);
                for (int k = 0; k < 4; ++k) ASSERT_EQ(a[k], b[k]) << col << "," << r << " byte " << k;
                ASSERT_EQ(m_overlay.GetVertices()[size_t(r * fresh.GetCols() + col)].diffuse,
                          fresh.GetVertices()[size_t(r * fresh.GetCols() + col)].diffuse);
                lit += b[3] > 0;
            }
        EXPECT_GT(lit, 0);
    }
}

TEST_F(DarknessTest, NothingIsDrawnAtLevelZeroOrWithTheSwitchOff) {
    Start();
    PaintFixture();
    // A copy taken before any drawing, against which the later states of the target are sampled.
    const Surface before = Target();
    auto unchanged = [&] {
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 5)
                if (Target().At(x, y) != before.At(x, y)) return false;
        return true;
    };
    // Drawing needs the switch and a level above 0 together, so each half of the test turns on one
    // and holds back the other.
    m_overlay.m_drawSwitch = 1;
    m_overlay.SetLevel(0);
    m_overlay.Update();
    m_overlay.Draw();
    EXPECT_TRUE(unchanged());
    m_overlay.SetLevel(150);
    m_overlay.m_drawSwitch = 0;
    m_overlay.Update();
    m_overlay.Draw();
    EXPECT_TRUE(unchanged());
    // Status 9 draws even at level 0.
    m_overlay.SetLevel(0);
    m_overlay.m_drawSwitch = 1;
    m_chars.status9 = true;
    m_overlay.Update();
    m_overlay.Draw();
    EXPECT_FALSE(unchanged());
    // Draw has to put the blend mode back to 0, or whatever is drawn next would be blended like
    // the darkness.
    EXPECT_EQ(m_d3d->GetBlendMode(), 0);
}

TEST_F(DarknessTest, OneLightCutsALitHoleIntoADarkenedFrame) {
    Start();
    PaintFixture();
    const Surface picture = Target();
    m_overlay.m_drawSwitch = 1;
    m_overlay.FadeToLevel(200);
    // A light on a grid vertex, radius 5 (30 cells wide, 15 tall).
    m_overlay.AddLight(384, 288, 5, 0);
    m_overlay.Update();
    m_overlay.Draw();
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    ASSERT_NE(m_display->LastFrame(), nullptr);
    const Surface& shown = *m_display->LastFrame();

    auto darkened = [&](int x, int y) {
        // Black at alpha 200 over the picture.
        const Argb p = plat::raster::Unpack(PixelFormat::kRgb565, picture.At(x, y));
        // Alpha 200 leaves 255 - 200 = 55 parts of 255 of each channel, a little over a fifth.
        auto ch = [](uint8_t c) { return uint8_t(plat::raster::Mul255(c, 55)); };
        return plat::raster::Pack(PixelFormat::kRgb565, Argb{255, ch(p.r), ch(p.g), ch(p.b)});
    };
    // The hole: the picture itself around the centre.
    for (int y = 286; y <= 290; ++y)
        for (int x = 382; x <= 386; ++x) EXPECT_EQ(shown.At(x, y), picture.At(x, y)) << x << "," << y;
    // Outside the light's reach: fully darkened.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{790, 590}, std::pair{384, 20}, std::pair{50, 288}})
        EXPECT_EQ(shown.At(x, y), darkened(x, y)) << x << "," << y;
    // In between the darkness grows outwards: the red channel never rises against the picture's.
    auto luminance = [&](const Surface& s, int x, int y) {
        const Argb c = plat::raster::Unpack(PixelFormat::kRgb565, s.At(x, y));
        return int(c.r) + c.g + c.b;
    };
    // Starts far above any real ratio so that the first sample passes. Ratios are in thousandths,
    // and the slack of 40 absorbs the coarse steps of 5 and 6 bit channels over the changing
    // bands.
    int lastRatio = 1 << 20;
    for (int x = 384; x < 800; x += 8) {
        const int ratio = luminance(shown, x, 288) * 1000 / std::max(1, luminance(picture, x, 288));
        EXPECT_LE(ratio, lastRatio + 40) << x;
        lastRatio = std::min(lastRatio, ratio);
    }
    // Full darkness would be 55 / 255, about 216 thousandths; the limit of 260 allows for channel
    // rounding.
    EXPECT_LT(lastRatio, 260);
}

// Draws the overlay's grid onto target the way the triangle rasteriser takes
// any mesh: a draw for each cell's two triangles, under the states the
// overlay draws with.
void DrawCellByCell(CDirect3D& d3d, const CDarknessOverlay& overlay, Surface& target) {
    plat::raster::Device3D& device = *d3d.Device();
    d3d.SetBlendMode(DARK_BLEND_MODE);
    // The vertices are already in world space, and the white texture leaves the vertex colour as
    // the only source of colour, so an identity transform and that texture add nothing of their
    // own.
    Matrix identity;
    SetIdentityMatrix(&identity);
    d3d.SetWorldTransform(identity);
    d3d.SetTexture(0, d3d.GetWhiteTexture());
    // The device's own target is remembered and put back afterwards, since the next Draw of the
    // overlay must land on the display's surface again.
    Surface* const shown = device.RenderTarget();
    device.SetRenderTarget(&target);
    const auto& v = overlay.GetVertices();
    const auto& indices = overlay.GetIndices();
    for (size_t i = 0; i + 6 <= indices.size(); i += 6)
        device.DrawIndexed(v.data(), int(v.size()), indices.data() + i, 6);
    device.SetRenderTarget(shown);
    d3d.SetBlendMode(0);
}

TEST_F(DarknessTest, TheDarknessIsTheSamePictureAsItsTrianglesCellByCell) {
    struct Light {
        int32_t x, y, radius, flicker;
    };
    // The benchmarks' night: a dozen of the widest lights, every other one flickering.
    std::vector<Light> night;
    for (int32_t i = 0; i < 12; ++i) night.push_back({100 + (i % 4) * 200, 100 + (i / 4) * 200, 15, i % 2});
    // Many small and large lights overlapping, on and off the screen's edges.
    std::vector<Light> crowd;
    // The generator's raw output is used with a remainder because its sequence is fixed by the C++
    // standard, while that of the standard distributions is not. The crowd is therefore the same
    // on every platform.
    std::mt19937 pick(11);
    for (int i = 0; i < 60; ++i)
        crowd.push_back({int32_t(pick() % 1200) - 150, int32_t(pick() % 900) - 120, int32_t(pick() % 16),
                         int32_t(pick() % 2)});
    const std::vector<Light> edge = {{0, 300, 4, 0}, {-90, 20, 9, 1}, {799, 599, 3, 0}};
    struct Scene {
        const char* name;
        int w, h;
        float texelOffset;
        bool narrowViewport;  // a viewport inset into the target: cells of no whole width
        int32_t level;
        float colour[3];
        const std::vector<Light>* lights;
        bool status9;
    };
    const std::vector<Light> none;
    const Scene scenes[] = {
        {"night", 800, 600, 0.5f, false, 160, {0, 0, 0}, &night, false},
        {"night tinted", 800, 600, 0.5f, false, 160, {0.25f, 0.5f, 1.0f}, &night, false},
        {"no lights", 800, 600, 0.5f, false, 200, {0, 0, 0}, &none, false},
        {"a light at the edges", 800, 600, 0.5f, false, 255, {0.9f, 0.1f, 0.4f}, &edge, false},
        {"crowd", 1024, 768, 0.5f, false, 230, {0.6f, 0.6f, 0.2f}, &crowd, false},
        {"crowd, faint", 800, 600, 0.5f, false, 12, {1.0f, 0.3f, 0.0f}, &crowd, false},
        {"no texel offset", 1024, 768, 0.0f, false, 180, {0.5f, 0.0f, 0.7f}, &night, false},
        {"odd texel offset", 800, 600, 0.3f, false, 180, {0.5f, 0.2f, 0.7f}, &crowd, false},
        {"inset viewport", 800, 600, 0.5f, true, 190, {0.3f, 0.8f, 0.1f}, &night, false},
        {"status 9", 1024, 768, 0.5f, false, 0, {0.1f, 0.2f, 0.3f}, &crowd, true},
    };
    for (const Scene& scene : scenes) {
        // Each scene opens its own display, so no render state, viewport or texel offset carries
        // over from the one before.
        m_d3d.reset();
        m_dd.reset();
        ASSERT_EQ(BringUp(scene.w, scene.h, false), plat::kOk);
        m_d3d->InitRenderStates();
        m_d3d->m_texelOffsetX = m_d3d->m_texelOffsetY = scene.texelOffset;
        if (scene.narrowViewport)
            m_d3d->Device()->SetViewport({5, 9, scene.w - 40, scene.h - 30, 0.0f, 1.0f});
        m_chars.status9 = scene.status9;
        CDarknessOverlay overlay;
        ASSERT_TRUE(overlay.Init());
        overlay.m_drawSwitch = 1;
        // SetLevel alone would let the level fade by one each frame; the matching target holds it
        // still for both frames.
        overlay.SetLevel(scene.level);
        overlay.FadeToLevel(scene.level);
        std::copy(scene.colour, scene.colour + 3, overlay.m_colorFactors);
        overlay.SeedFlicker(5);
        for (const Light& l : *scene.lights) {
            const int32_t id = overlay.AddLight(l.x, l.y, l.radius, l.flicker);
            // The first light right of x = 200 becomes the player's. Without one the status 9
            // scene would have no light to keep.
            if (scene.status9 && overlay.m_playerLightId == DARK_NO_LIGHT && l.x > 200)
                overlay.m_playerLightId = id;
        }
        uint32_t noise = 3;
        for (int frame = 0; frame < 2; ++frame) {
            // Every pixel value under the darkness, and the flicker's next colours over it.
            Surface& shown = Target();
            auto* bits = reinterpret_cast<uint16_t*>(shown.Bits());
            // Fills whole rows including any padding, with the pitch in bytes halved to count
            // 16-bit pixels. The high half of the generator's state is taken because its low bits
            // repeat after short periods.
            for (size_t i = 0; i < size_t(shown.Pitch() / 2 * shown.Height()); ++i)
                bits[i] = uint16_t((noise = noise * 1664525u + 1013904223u) >> 16);
            // Copied after the fill and before the overlay draws, so both pictures start from the
            // same noise. Update runs once per frame and both drawings read the vertices it left,
            // which keeps the flicker equal.
            Surface expected = shown;
            overlay.Update();
            overlay.Draw();
            DrawCellByCell(*m_d3d, overlay, expected);
            int differ = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < shown.Height(); ++y) {
                const uint16_t *got = std::as_const(shown).Row(y), *want = std::as_const(expected).Row(y);
                // Equal rows are passed over quickly. Only a differing row is walked by pixel, to
                // count the differences and keep the place of the first one for the message.
                if (std::equal(got, got + shown.Width(), want)) continue;
                for (int x = 0; x < shown.Width(); ++x)
                    if (got[x] != want[x] && differ++ == 0) firstX = x, firstY = y;
            }
            EXPECT_EQ(differ, 0) << scene.name << ", frame " << frame << ": first at " << firstX << ","
                                 << firstY;
        }
    }
    m_chars.status9 = false;
}

}  // namespace
