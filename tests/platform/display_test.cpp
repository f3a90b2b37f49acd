#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/raster/simd_spans.h"

namespace {

// A display on a simulated clock: each frame takes its work time, the
// present waits for the next vertical blank when the sync works, and the
// times the frames were shown are kept.
struct SimulatedDisplay {
    uint64_t now = 0;
    uint64_t slept = 0;
    std::vector<uint64_t> shown;
    plat::PresentPacer pacer{[this] { return now; },
                             [this](uint64_t micros) {
                                 now += micros;
                                 slept += micros;
                             }};

    void Run(int frames, uint64_t work, bool syncWaits, uint64_t blank) {
        for (int i = 0; i < frames; ++i) {
            now += work;
            pacer.BeforePresent();
            if (syncWaits) now = (now / blank + 1) * blank;
            shown.push_back(now);
            pacer.AfterPresent();
        }
    }
    // The shortest gap between two frames shown, from frame `from` on.
    uint64_t ShortestGap(size_t from) const {
        uint64_t gap = UINT64_MAX;
        for (size_t i = std::max<size_t>(from, 1); i < shown.size(); ++i)
            gap = std::min(gap, shown[i] - shown[i - 1]);
        return gap;
    }
};

TEST(PresentPacer, AWindowNeverShowsMoreFramesThanTheDisplay) {
    constexpr uint64_t k60 = 1000000 / 60, k75 = 1000000 / 75;
    constexpr int kProbe = plat::PresentPacer::kProbeFrames;
    struct Case {
        const char* what;
        int refresh;
        bool vsync, syncWaits;
        uint64_t work;
        bool pacing;   // at the end
        bool sleeps;   // the pacer ever waited
        uint64_t gap;  // the shortest gap between frames once settled
    } cases[] = {
        {"no vertical sync, idle frames", 60, false, false, 100, true, true, k60},
        {"refresh rate unknown: 60 Hz", 0, false, false, 100, true, true, k60},
        {"no vertical sync at 75 Hz", 75, false, false, 100, true, true, k75},
        {"no vertical sync, frames slower than the display", 60, false, false, 2 * k60, true, false, 2 * k60},
        {"a sync that waits", 60, true, true, 100, false, false, k60},
        {"a sync that waits, slow frames", 60, true, true, 3 * k60 / 2, false, false, 2 * k60},
        {"a sync that does not wait", 60, true, false, 100, true, true, k60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDisplay display;
        display.pacer.Reset(c.refresh, c.vsync);
        display.Run(4 * kProbe, c.work, c.syncWaits, display.pacer.Period());
        EXPECT_EQ(display.pacer.Pacing(), c.pacing);
        EXPECT_EQ(display.slept > 0, c.sleeps);
        EXPECT_GE(display.ShortestGap(2 * kProbe), c.gap - 1);
        // Over the settled frames the rate is the display's (or the frames' own, when slower).
        const uint64_t span = display.shown.back() - display.shown[2 * kProbe];
        EXPECT_LE(span, (2 * kProbe - 1) * c.gap + c.gap / 2);
    }
}

TEST(PresentPacer, ALateFrameStartsTheCountAfresh) {
    constexpr uint64_t period = 1000000 / 60;
    SimulatedDisplay display;
    display.pacer.Reset(60, false);
    display.Run(3, 0, false, period);
    display.now += 5 * period;  // a long frame
    display.Run(3, 0, false, period);
    // No burst of frames to make up for it: the next ones come a period apart.
    EXPECT_GE(display.shown[4] - display.shown[3], period);
    EXPECT_GE(display.shown[5] - display.shown[4], period);
}

TEST(PresentPacer, AFrameNotShownTakesAPeriodAsWell) {
    constexpr uint64_t period = 1000000 / 60;
    // A sync that waits does the waiting of the frames it shows; the frames
    // left out must not run the loop flat out.
    for (const bool vsync : {true, false}) {
        SCOPED_TRACE(vsync);
        SimulatedDisplay display;
        display.pacer.Reset(60, vsync);
        display.Run(1, 100, vsync, period);
        const uint64_t start = display.now;
        for (int i = 0; i < 30; ++i) {
            display.now += 100;
            display.pacer.SkipFrame();
        }
        EXPECT_GE(display.now - start, 30 * period - period / 2);
        EXPECT_LE(display.now - start, 30 * period + period / 2);
    }
}

TEST(ShownFrame, OnlyAChangedOrLostPictureIsShownAgain) {
    using plat::raster::PixelFormat;
    plat::raster::Surface picture;
    picture.Reset(4, 3, PixelFormat::kRgb565);
    plat::raster::Surface changed = picture, wider, other;
    changed.At(3, 2) = 0x0001;
    wider.Reset(5, 3, PixelFormat::kRgb565);
    other.Reset(4, 3, PixelFormat::kRgb555);
    other.At(1, 1) = 0x7C00;  // red in 5-5-5
    struct Case {
        const char* what;
        const plat::raster::Surface& frame;
        uint32_t now;
        bool show;
        std::pair<int, int> rows;  // the rows that differ from the picture shown
    } cases[] = {
        {"the same picture", picture, 200, false, {0, 0}},
        {"the same picture just under a second later",
         picture,
         100 + plat::ShownFrame::kRefreshMs - 1,
         false,
         {0, 0}},
        {"the same picture a second later", picture, 100 + plat::ShownFrame::kRefreshMs, true, {0, 0}},
        {"one pixel changed", changed, 200, true, {2, 3}},
        {"another size", wider, 200, true, {0, 3}},
        {"another pixel layout", other, 200, true, {1, 2}},
    };
    for (const Case& c : cases) {
        // Each case after the picture was shown at 100.
        plat::ShownFrame shown;
        shown.Take(picture);
        EXPECT_TRUE(shown.NeedsShowing(0)) << "nothing shown yet";
        shown.Shown(100);
        shown.Take(c.frame);
        EXPECT_EQ(shown.NeedsShowing(c.now), c.show) << c.what;
        EXPECT_EQ(shown.ChangedRows(), c.rows) << c.what;
        // The last frame is the one taken, in 5-6-5.
        plat::raster::Surface expected;
        plat::ConvertToRgb565(c.frame, expected);
        ASSERT_EQ(shown.Frame().Width(), expected.Width()) << c.what;
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x)
                EXPECT_EQ(shown.Frame().At(x, y), expected.At(x, y)) << c.what << " at " << x << "," << y;
    }
    plat::ShownFrame shown;
    shown.Take(picture);
    shown.Shown(100);
    shown.Take(changed);
    EXPECT_TRUE(shown.NeedsShowing(200)) << "a change not shown yet";
    shown.Take(changed);  // the frame that changed was not shown (the window failed to take it)
    EXPECT_TRUE(shown.NeedsShowing(200))
        << "a change not shown is shown even when the next frame is the same";
    shown.Shown(200);
    EXPECT_EQ(shown.ChangedRows(), std::make_pair(0, 0));
    // Changes not shown yet add up: rows 0 and 2 changed, so rows 0 to 2 are shown.
    plat::raster::Surface top = changed;
    top.At(0, 0) = 0x0002;
    shown.Take(top);
    shown.Take(picture);
    EXPECT_EQ(shown.ChangedRows(), std::make_pair(0, 3));
    shown.Shown(250);
    shown.Invalidate();
    EXPECT_TRUE(shown.NeedsShowing(300)) << "the window's contents were lost";
    EXPECT_EQ(shown.ChangedRows(), std::make_pair(0, 3)) << "every row, on a window that lost them";
}

TEST(ShownFrame, RowsAreWidenedAsThePixelLayoutWidensThem) {
    // Every 16-bit value in one row, then rows of each width up to a few
    // steps of eight (what is left over after the last step included),
    // starting anywhere in the values, each with a guard after its end.
    std::vector<uint16_t> values(65536);
    for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t(i);
    auto expected = [](uint16_t p) {
        const plat::raster::Argb c = plat::raster::Unpack(plat::raster::PixelFormat::kRgb565, p);
        return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    };
    struct Case {
        size_t first;
        int width;
    };
    std::vector<Case> cases = {{0, 65536}};
    for (int width = 0; width <= 35; ++width) cases.push_back({size_t(width) * 1811 % 65000, width});
    for (const Case& c : cases) {
        std::vector<uint32_t> out(size_t(c.width) + 1, 0x12345678u);
        plat::ConvertRowToXrgb8888(values.data() + c.first, c.width, out.data());
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(out[size_t(x)], expected(values[c.first + size_t(x)]))
                << "width " << c.width << " pixel " << x << " value " << values[c.first + size_t(x)];
        EXPECT_EQ(out.back(), 0x12345678u) << "width " << c.width << ": written past the row's end";
    }
    // Named pixels: white, and a grey whose six green bits widen otherwise than red's and blue's five.
    const uint16_t named[] = {0xFFFF, 0x8410};
    uint32_t out[2];
    plat::ConvertRowToXrgb8888(named, 2, out);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0xFF848284u);
}

TEST(CopyChangedPixels, ARowComesOutAsItsSourceAndSaysWhetherItChanged) {
    // Rows of each width up to two of the widest steps and more (what is
    // left after the last step included), the same as the source or with one
    // pixel changed anywhere in them, each with a guard after its end; in
    // each vector form the processor runs, and the scalar one.
    constexpr uint16_t kGuard = 0xBEEF;
    using plat::raster::SimdLevel;
    const SimdLevel detected = plat::raster::DetectedSimdLevel();
    struct Restore {
        SimdLevel level;
        ~Restore() { plat::raster::SetSimdLevel(level); }
    } restore{plat::raster::ActiveSimdLevel()};
    for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
        if (level > detected) continue;
        plat::raster::SetSimdLevel(level);
        SCOPED_TRACE("level " + std::to_string(int(level)));
        for (size_t width = 0; width <= 150; ++width) {
            std::vector<uint16_t> from(width);
            for (size_t x = 0; x < width; ++x) from[x] = uint16_t(x * 2654435761u >> 7);
            for (size_t changed = 0; changed <= width; ++changed) {
                const bool same = changed == width;
                std::vector<uint16_t> to = from;
                if (!same) to[changed] ^= 0x0100;
                to.push_back(kGuard);
                ASSERT_EQ(plat::CopyChangedPixels(to.data(), from.data(), width), !same)
                    << "width " << width << ", pixel " << changed << " changed";
                ASSERT_TRUE(std::equal(from.begin(), from.end(), to.begin()))
                    << "width " << width << ", pixel " << changed << " changed";
                ASSERT_EQ(to.back(), kGuard) << "width " << width << ": written past the row's end";
            }
        }
    }
}

// The window shows each frame whole, though only the rows that changed are
// handed to it: a frame with one row changed leaves the rest as they were,
// whether the display finds the row or is told it.
TEST(SdlDisplay, AFrameWithOneRowChangedShowsTheWholeFrame) {
    std::unique_ptr<plat::Display> display = plat::CreateSdlDisplay();
    ASSERT_TRUE(display->Open(8, 6, false)) << SDL_GetError();
    plat::raster::Surface frame;
    frame.Reset(8, 6, plat::raster::PixelFormat::kRgb565);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) frame.At(x, y) = uint16_t(0x0841 * (x + y));
    ASSERT_TRUE(display->Present(frame));
    for (bool told : {false, true}) {
        SCOPED_TRACE(told ? "told the row" : "finding the row");
        const int row = told ? 2 : 4;
        frame.At(3, row) = told ? 0x07E0 : 0xF800;
        ASSERT_TRUE(told ? display->PresentRows(frame, row, row + 1) : display->Present(frame));
        SDL_Window* window = SDL_GetWindowFromID(1);
        SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        ASSERT_EQ(screen->w, 8);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t shown =
                    static_cast<const uint32_t*>(screen->pixels)[y * screen->pitch / 4 + x];
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(shown, screen->format, &r, &g, &b);
                const plat::raster::Argb c =
                    plat::raster::Unpack(plat::raster::PixelFormat::kRgb565, frame.At(x, y));
                EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b}))
                    << x << "," << y;
                EXPECT_EQ(display->LastFrame()->At(x, y), frame.At(x, y)) << x << "," << y;
            }
    }
    display->Close();
}

// Without a screen (the suite runs with SDL's dummy video driver) nobody sees
// the frames: they come at the program's own rate, 30 a second, not at a
// display's 60, and each that changed is still shown whole.
TEST(SdlDisplay, AWindowNobodySeesShowsThirtyFramesASecond) {
    std::unique_ptr<plat::Display> display = plat::CreateSdlDisplay();
    ASSERT_TRUE(display->Open(8, 6, false)) << SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    // The suite runs with SDL_VIDEODRIVER=dummy (scripts/run_tests).
    ASSERT_TRUE(driver && std::string_view(driver) == "dummy")
        << "video driver " << (driver ? driver : "none");
    plat::raster::Surface frame;
    frame.Reset(8, 6, plat::raster::PixelFormat::kRgb565);
    constexpr int kFrames = 11;
    uint32_t first = 0;
    for (int i = 0; i < kFrames; ++i) {
        frame.At(i % 8, 0) = uint16_t(0x0841 * (i + 1));
        ASSERT_TRUE(display->Present(frame));
        if (i == 0) first = SDL_GetTicks();
    }
    // Ten periods of a thirtieth after the first (nine, for the clock's
    // rounding; at 60 a second all ten take 167 ms): a slower machine only
    // takes longer.
    EXPECT_GE(SDL_GetTicks() - first, (kFrames - 2) * 1000u / plat::PresentPacer::kUnseenRate);
    EXPECT_EQ(display->LastFrame()->At(2, 0), frame.At(2, 0));
    display->Close();
}

}  // namespace
