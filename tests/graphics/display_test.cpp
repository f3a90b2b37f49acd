/*
 * Tests the surface and display layer by driving a simulated machine and reading back what reaches
 * the screen. A typical test sets plat::Machine() or the display settings, calls BringUp, writes
 * known pixels into a surface or the render target, then blits or calls Present and compares
 * pixels. Frames arrive in m_display, whose counters also tell how a frame was handed over, while
 * error boxes collect in m_boxes. Tests that bring up more than once drop the old objects first,
 * m_d3d before m_dd where both are in use.
 */
#include <gtest/gtest.h>

#include <functional>

#include "graphics/draw_pictures.h"
#include "graphics_fixture.h"
#include "tests/graphics/picture_helpers.h"

using plat::raster::Rect;
using plat::raster::Surface;

namespace {

uint16_t Pixel(const Surface& s, int x, int y) {
    return s.At(x, y);
}

// Fills a surface so that each pixel names its position (x + 1 in the low bits, y in the high).
void Number(CSurfaceResource* s) {
    // The column takes the low ten bits, so checks mask with 0x3FF to get x + 1 back. The + 1
    // keeps column 0 of row 0 from being 0, the value that checks take as not written. The cast
    // keeps six bits of y, so the numbers repeat every 64 rows: row 64 looks like row 0.
    Surface& p = s->Surface()->Pixels();
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) p.At(x, y) = uint16_t((x + 1) | (y << 10));
}

class DisplayTest : public GraphicsFixture {};

TEST_F(DisplayTest, ScanCodesMapToVirtualKeys) {
    // The second argument of ScanCodeToVirtualKey is the code to give back for a scan code without
    // a mapping. 0xEE is not among the expected keys, so a mapping that fell through to it would
    // show.
    struct Case {
        uint8_t scan, vk;
    };
    const Case cases[] = {{1, 0x1B},  {2, '1'},   {10, '9'},  {11, '0'},  {14, 0x08}, {15, 0x09},
                          {16, 'Q'},  {25, 'P'},  {28, 0x0D}, {30, 'A'},  {38, 'L'},  {44, 'Z'},
                          {50, 'M'},  {53, 0x6F}, {57, 0x20}, {59, 0x70}, {68, 0x79}, {71, 0x24},
                          {72, 0x26}, {73, 0x21}, {75, 0x25}, {76, 0x0C}, {77, 0x27}, {79, 0x23},
                          {80, 0x28}, {81, 0x22}, {82, 0x2D}, {83, 0x2E}, {87, 0x7A}, {88, 0x7B}};
    for (const Case& c : cases)
        EXPECT_EQ(CDirectDraw::ScanCodeToVirtualKey(c.scan, 0xEE), c.vk) << int(c.scan);
    // These codes have no mapping and must return the fallback unchanged; they include both ends
    // of the byte range, 0 and 255, and 89, just past the last mapped code, 88.
    for (uint8_t fallbackCode : std::initializer_list<uint8_t>{0, 12, 29, 89, 200, 255})
        EXPECT_EQ(CDirectDraw::ScanCodeToVirtualKey(fallbackCode, 0xEE), 0xEE) << int(fallbackCode);
}

TEST_F(DisplayTest, PixelKindFollowsTheRedMask) {
    struct Case {
        plat::raster::PixelFormat format;
        uint32_t redMask;
        int kind;
    };
    const Case cases[] = {{plat::raster::PixelFormat::kRgb555, 0x7C00, kPixel555},
                          {plat::raster::PixelFormat::kRgb565, 0xF800, kPixel565},
                          {plat::raster::PixelFormat::kBgr565, 0x001F, kPixel565RedLow},
                          {plat::raster::PixelFormat::kRgb565, 0x00F0, kPixel565}};  // unknown: kind 2
    // The mask is overwritten after DescribeFormat, so the kind can only follow the mask where the
    // two disagree. The last case does so: a 565 description with red mask 0x00F0 matches none of
    // the other masks and still ends as kPixel565.
    for (const Case& c : cases) {
        plat::Machine().desktopFormat = plat::DescribeFormat(c.format);
        plat::Machine().desktopFormat.redMask = c.redMask;
        ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
        EXPECT_EQ(m_dd->GetPixelKind(), c.kind);
        EXPECT_EQ(m_dd->GetTexturePixelKind(), c.kind);
        // The object is dropped so that the next BringUp reads the changed desktop format afresh.
        m_dd.reset();
    }
}

TEST_F(DisplayTest, FullScreenBringUpRetriesTheDefaultRefreshRate) {
    // With 75 Hz asked for and no refresh rate supported, the first try at the mode cannot
    // succeed. Bring-up must still end with kOk and without a message box.
    plat::Machine().refreshRatesSupported = false;
    GetDisplaySettings().refreshRate = 75;
    ASSERT_EQ(BringUp(1024, 768, true), plat::kOk);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_NE(m_dd->GetBackSurface(), nullptr);
    ASSERT_NE(m_dd->GetMarginSurface(), nullptr);
    // The margin surface is 100 pixels wider than the screen: 1024 + 100 = 1124.
    EXPECT_EQ(m_dd->GetMarginSurface()->GetWidth(), 1124);
    EXPECT_TRUE(m_display->FullScreen());
}

TEST_F(DisplayTest, BringUpFailuresShowTheirBoxes) {
    // A display that reports 32 bits makes full-screen bring-up fail, and the one box shown must
    // name the 16.
    plat::Machine().reportedBits = 32;
    EXPECT_EQ(BringUp(800, 600, true), plat::kErrFail);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("[16]"), std::string::npos);
    m_dd.reset();
    m_boxes.Clear();
    // The reset takes back the 32 reported bits, so the second failure comes from the empty driver
    // list alone. The boxes were cleared too, so the 2 counted below belong to this bring-up.
    plat::ResetMachine();
    plat::Machine().drivers.clear();
    EXPECT_EQ(BringUp(800, 600, false), plat::kErrFail);
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
}

TEST_F(DisplayTest, CreateSurfaceGivesNoIdForASurfaceThatWasNotMade) {
    ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
    m_dd->Device()->InjectFault(plat::FaultPoint::kCreateSurface, plat::dderr::kOutOfVideoMemory);
    // Counted after bring-up, as that may have put entries of its own in the cache. A failed
    // creation must return id 0 and leave no entry behind.
    const int32_t entries = m_surfaceCache->ChildCount();
    EXPECT_EQ(m_dd->CreateSurface(64, 64, 0), 0u);
    EXPECT_EQ(m_surfaceCache->ChildCount(), entries);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("[DDERR_OUTOFVIDEOMEMORY]"), std::string::npos);
    // An unsupported mode in video memory falls back to system memory.
    m_dd->Device()->InjectFault(plat::FaultPoint::kCreateSurface, plat::dderr::kUnsupportedMode);
    // The injected error meets the try in video memory, and the retry must succeed. The caps then
    // tell where the surface ended up, not what the caller asked for.
    const uint32_t id = m_dd->CreateSurface(64, 64, plat::kCapsVideoMemory);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(m_dd->GetSurface(id)->GetCaps() & plat::kCapsSystemMemory);
    // A known error gives the caller's text followed by the error's name in brackets; the general
    // failure code gives an empty string, without even the caller's text.
    EXPECT_EQ(SurfaceErrorText(plat::kErrInvalidArg, "x"), "x [DDERR_INVALIDPARAMS]");
    EXPECT_EQ(SurfaceErrorText(plat::kErrFail, "x"), "");
}

TEST_F(DisplayTest, ReleaseAndDestroySurfaces) {
    ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
    const uint32_t id = m_dd->CreateSurface(10, 10, 0);
    ASSERT_NE(id, 0u);
    // The size is in bytes: 10 x 10 pixels of 2 bytes each make 200.
    EXPECT_EQ(m_dd->GetSurface(id)->GetSize(), 200);
    // Uses are counted. With two taken, the first release returns false and keeps the surface, the
    // second returns true and removes it, and a third finds no such id and returns false again.
    m_surfaceCache->AcquireEntry(id);
    m_surfaceCache->AcquireEntry(id);
    EXPECT_FALSE(m_dd->ReleaseSurface(id));  // used twice: one use left
    EXPECT_NE(m_dd->GetSurface(id), nullptr);
    EXPECT_TRUE(m_dd->ReleaseSurface(id));
    EXPECT_EQ(m_dd->GetSurface(id), nullptr);
    EXPECT_FALSE(m_dd->ReleaseSurface(id));
    const uint32_t other = m_dd->CreateSurface(10, 10, 0);
    m_surfaceCache->AcquireEntry(other);
    // DestroySurface does not wait for a release: the use taken above is still held when the
    // surface goes. The second call returns false because the id is no longer known.
    EXPECT_TRUE(m_dd->DestroySurface(other));
    EXPECT_FALSE(m_dd->DestroySurface(other));
}

TEST_F(DisplayTest, BltToClipsToTheScreen) {
    for (auto format : {plat::raster::PixelFormat::kRgb555, plat::raster::PixelFormat::kRgb565}) {
        plat::Machine().desktopFormat = plat::DescribeFormat(format);
        ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
        CSurfaceResource* src = m_dd->GetSurface(m_dd->CreateSurface(100, 20, 0));
        CSurfaceResource* dst = m_dd->GetSurface(m_dd->CreateSurface(800, 600, 0));
        Number(src);
        // The last two arguments are the width and height to copy, and 0 for both means the whole
        // source. Placed at x = -10, the source loses its first ten columns, so screen column 0
        // shows source column 10, numbered 11, and 90 columns are left.
        EXPECT_EQ(src->BltTo(dst, -10, 5, 0, 0), plat::kOk);
        const Surface& d = dst->Surface()->Pixels();
        for (int x = 0; x < 90; ++x) ASSERT_EQ(Pixel(d, x, 5) & 0x3FF, x + 11) << x;  // columns 10-99
        EXPECT_EQ(Pixel(d, 90, 5), 0);
        EXPECT_EQ(Pixel(d, 0, 4), 0);
        // Wholly off the screen: nothing, result 0.
        dst->FillSurface(0, nullptr);
        // Both positions just miss the screen: 800 is the first column past the right edge, and at
        // -100 the 100-pixel source ends right before column 0. An error in the clipping by one
        // pixel would write column 799 or column 0.
        EXPECT_EQ(src->BltTo(dst, 800, 0, 0, 0), plat::kOk);
        EXPECT_EQ(src->BltTo(dst, -100, 0, 0, 0), plat::kOk);
        EXPECT_EQ(Pixel(d, 0, 0), 0);
        EXPECT_EQ(Pixel(d, 799, 0), 0);
        // Cut at the right and bottom edges.
        src->BltTo(dst, 790, 590, 0, 0);
        // Only 10 x 10 pixels of the source fit here. Screen column 799 is source column 799 - 790
        // = 9, which Number marked as 10.
        EXPECT_EQ(Pixel(d, 799, 599) & 0x3FF, 10);
        // A part of the source only.
        dst->FillSurface(0, nullptr);
        src->BltTo(dst, 0, 0, 5, 2);
        // Five columns and two rows were copied, so (4, 1) is the last pixel written, and its
        // neighbours to the right and below stay 0.
        EXPECT_EQ(Pixel(d, 4, 1) & 0x3FF, 5);
        EXPECT_EQ(Pixel(d, 5, 1), 0);
        EXPECT_EQ(Pixel(d, 0, 2), 0);
        m_dd.reset();
    }
}

TEST_F(DisplayTest, KeyedAndClippedBlits) {
    for (auto format : {plat::raster::PixelFormat::kRgb555, plat::raster::PixelFormat::kRgb565}) {
        plat::Machine().desktopFormat = plat::DescribeFormat(format);
        ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
        CSurfaceResource* src = m_dd->GetSurface(m_dd->CreateSurface(4, 1, 0));
        CSurfaceResource* dst = m_dd->GetSurface(m_dd->CreateSurface(16, 16, 0));
        Surface& s = src->Surface()->Pixels();
        s.At(0, 0) = 0x001F;
        s.At(1, 0) = 0x1234;
        s.At(2, 0) = 0x001F;
        s.At(3, 0) = 0x0042;
        // The key is made of three bytes, lowest first: 0x00001F.
        src->SetColorKey(0x1F, 0, 0, plat::kColorKeySrcBlt);
        // The filling differs from the source's pixels, so a pixel skipped by the key can be told
        // from one copied. Source columns 0 and 2 hold the key and must leave 0x7777 standing.
        dst->FillSurface(0x7777, nullptr);
        src->BltKeyedTo(dst, 2, 3, 0, 0);
        const Surface& d = dst->Surface()->Pixels();
        EXPECT_EQ(Pixel(d, 2, 3), 0x7777);
        EXPECT_EQ(Pixel(d, 3, 3), 0x1234);
        EXPECT_EQ(Pixel(d, 5, 3), 0x0042);
        // Without a key the same call copies every pixel, so the 0x001F skipped before now
        // arrives.
        src->ClearColorKey();
        src->BltKeyedTo(dst, 2, 4, 0, 0);
        EXPECT_EQ(Pixel(d, 2, 4), 0x001F);
        // Clipped to a rectangle; the offset point moves the part read.
        dst->FillSurface(0, nullptr);
        // The right edge is exclusive, so only columns 3 and 4 may be written. The source starts
        // at column 2, which makes them source columns 1 and 2; columns 2 and 5 would also be
        // written if the clip were ignored.
        const Rect clip{3, 0, 5, 16};
        src->BltToClipped(dst, 2, 0, &clip, SurfacePoint{});
        EXPECT_EQ(Pixel(d, 2, 0), 0);
        EXPECT_EQ(Pixel(d, 3, 0), 0x1234);
        EXPECT_EQ(Pixel(d, 4, 0), 0x001F);
        EXPECT_EQ(Pixel(d, 5, 0), 0);
        // The offset is subtracted when the source column is found: screen column 3 reads 3 - 2 +
        // 1 = 2 and column 4 reads 3. The clip itself stays where it was.
        src->BltToClipped(dst, 2, 1, &clip, SurfacePoint{-1, 0});
        EXPECT_EQ(Pixel(d, 3, 1), 0x001F);
        EXPECT_EQ(Pixel(d, 4, 1), 0x0042);
        m_dd.reset();
    }
}

TEST_F(DisplayTest, SetBrightnessGivesTheTintAlpha) {
    ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
    CSurfaceResource* primary = m_dd->GetPrimarySurface();
    // The expected alphas follow 254 * (100 - level) / 100 with the fraction dropped: level 75
    // gives 63.5, so 63, and level 0 gives 254, not 255.
    struct Case {
        float level;
        uint8_t alpha;
    };
    // Levels outside 0..100 are clamped.
    const Case cases[] = {{100, 0}, {50, 127}, {0, 254}, {-10, 254}, {150, 0}, {75, 63}};
    for (const Case& c : cases) {
        // The tint starts at 9 in each channel, so that an alpha or red left untouched by
        // SetBrightness would fail the checks.
        primary->SetScreenTint(9, 9, 9, 9);
        EXPECT_TRUE(primary->SetBrightness(c.level));
        EXPECT_EQ(primary->TintAlpha(), c.alpha) << c.level;
        EXPECT_EQ(primary->TintRed(), 0);
    }
}

TEST_F(DisplayTest, WindowedPresentShowsTheRenderTarget) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    Number(m_d3d->GetRenderTarget());
    EXPECT_EQ(m_dd->Present(false), plat::kOk);
    ASSERT_NE(m_display->LastFrame(), nullptr);
    const Surface& shown = *m_display->LastFrame();
    EXPECT_EQ(shown.Width(), 800);
    EXPECT_EQ(Pixel(shown, 123, 45), Pixel(Target(), 123, 45));
}

// A frame that matches the one on the screen is presented as the same picture
// again; a changed frame, one drawn over on the primary itself, and the first
// on another display are presented afresh.
TEST_F(DisplayTest, OnlyAnUnchangedFrameIsPresentedAsTheSameAgain) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    Number(m_d3d->GetRenderTarget());
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    EXPECT_EQ(m_display->RepeatCount(), 0);
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    EXPECT_EQ(m_display->RepeatCount(), 1);

    Target().At(5, 7) = 0x1234;
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    // The count stays at 1: this frame was presented, but as a new one. The last frame is checked
    // as well, since a missing present would leave the count alone too.
    EXPECT_EQ(m_display->RepeatCount(), 1);
    EXPECT_EQ(Pixel(*m_display->LastFrame(), 5, 7), 0x1234);

    // The primary is written through a lock with what the next frame holds:
    // the copy finds nothing to change, yet the screen does not show it.
    plat::DrawDevice* dev = m_dd->Device();
    plat::DrawSurface* primary = m_dd->GetPrimarySurface()->Surface();
    plat::LockInfo lock;
    ASSERT_EQ(dev->Lock(primary, &lock), plat::kOk);
    primary->Pixels().At(6, 7) = 0x4321;
    dev->Unlock(primary);
    Target().At(6, 7) = 0x4321;
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    EXPECT_EQ(m_display->RepeatCount(), 1);
    EXPECT_EQ(Pixel(*m_display->LastFrame(), 6, 7), 0x4321);

    auto other = std::make_unique<plat::RecordingDisplay>();
    plat::RecordingDisplay* second = other.get();
    // SetDisplay takes over the new display and hands back the one it replaces. Holding that in
    // first keeps it alive until it is put back at the end of the test.
    std::unique_ptr<plat::Display> first = plat::SetDisplay(std::move(other));
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    // The frame equals the one presented before, but this display has not shown it yet, so it
    // cannot count as a repeat.
    EXPECT_EQ(second->RepeatCount(), 0);
    EXPECT_EQ(Pixel(*second->LastFrame(), 6, 7), 0x4321);
    // The second display comes back as the return value and is destroyed at once, so the pointer
    // second must not be used after this.
    plat::SetDisplay(std::move(first));
}

// A frame copied over the last is handed to the display by the rows the copy
// changed, the display keeping the rest; only while the primary still holds
// what the display was last given. Each case changes one row of the frame
// (and the primary as it says) between two presents; the screen must show
// the primary whole.
TEST_F(DisplayTest, AFrameChangedInSomeRowsShowsThePrimaryWhole) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    plat::DrawDevice* dev = m_dd->Device();
    plat::DrawSurface* primary = m_dd->GetPrimarySurface()->Surface();
    // At 800 x 600 the hole spans (95, 43) to (705, 463), and all the writes made under it lie
    // inside. The copy of the frame goes around the hole, so it does not overwrite them, and the
    // primary then holds pixels that the changed rows alone would not bring to the display.
    struct Case {
        const char* name;
        bool hole;                    // presented around the child window's hole
        std::function<void()> write;  // onto the primary, before the present
        bool byRows;                  // the display is handed the changed rows only
    };
    const Case cases[] = {
        {"nothing else", false, [] {}, true},
        {"a pixel of the primary's own, under the hole", true,
         [&] { primary->Pixels().At(400, 300) = 0x1234; }, false},
        {"a pixel under a lock, under the hole", true,
         [&] {
             plat::LockInfo lock;
             ASSERT_EQ(dev->Lock(primary, &lock), plat::kOk);
             // The pitch counts bytes, so the row is found on the byte pointer before the cast to
             // 16-bit pixels.
             reinterpret_cast<uint16_t*>(lock.bits + 301 * lock.pitch)[401] = 0x4321;
             dev->Unlock(primary);
         },
         false},
        // Presented by the fill itself: what the display holds again.
        {"a fill onto the primary, under the hole", true,
         [&] {
             const Rect r{300, 200, 310, 210};
             dev->Blt(primary, &r, nullptr, nullptr, plat::kBltColorFill, 0x0F0F);
         },
         true},
    };
    // These rows lie above the hole, which starts at row 43, so the change to the frame reaches
    // the primary in each case.
    int row = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dd->SetChildWindow(c.hole ? reinterpret_cast<void*>(1) : nullptr, 0);
        Number(m_d3d->GetRenderTarget());
        // This present brings the display level with the primary, so the next one is judged only
        // by the changes made in between.
        ASSERT_EQ(m_dd->Present(false), plat::kOk);
        const int byRowsBefore = m_display->RowPresentCount();
        // An exclusive or with a value other than 0 is sure to change the pixel, whatever Number
        // wrote there.
        Target().At(20, row) ^= 0x0F0F;
        Target().At(30, ++row) ^= 0x0F0F;
        c.write();
        ASSERT_EQ(m_dd->Present(false), plat::kOk);
        // The comparison is with the primary, not the render target, because the two differ under
        // the hole.
        EXPECT_EQ(qmtest::DifferentPixels(*m_display->LastFrame(), primary->Pixels()), 0);
        EXPECT_EQ(m_display->RowPresentCount() > byRowsBefore, c.byRows);
    }
    m_dd->SetChildWindow(nullptr, 0);
}

TEST_F(DisplayTest, The800x600SwitchPresentsOnlyThatPartStretched) {
    for (bool fullScreen : {false, true}) {
        ASSERT_EQ(BringUp(1024, 768, fullScreen), plat::kOk);
        Number(m_d3d->GetRenderTarget());
        // The 800 x 600 corner is stretched by 1024 / 800 = 1.28 both ways. Destination column
        // 1023 falls at 1023 / 1.28 = 799.2, so source column 799, and row 767 likewise at row
        // 599.
        m_dd->m_window800x600 = true;
        ASSERT_EQ(m_dd->Present(true), plat::kOk);
        const Surface& shown = *m_display->LastFrame();
        ASSERT_EQ(shown.Width(), 1024);
        // The destination's last pixel shows the source's (799, 599); nothing beyond 800 is shown.
        EXPECT_EQ(Pixel(shown, 1023, 767), Pixel(Target(), 799, 599)) << fullScreen;
        EXPECT_EQ(Pixel(shown, 0, 0), Pixel(Target(), 0, 0));
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(DisplayTest, ChildWindowLeavesItsHole) {
    struct Case {
        int width, height;
        uint8_t option;
        Rect hole;
    };
    // Option 0 gives a hole of 610 x 420 at either screen size, option 1 one of 800 x 600. Right
    // and bottom are exclusive.
    const Case cases[] = {{800, 600, 0, {95, 43, 705, 463}},
                          {1024, 768, 0, {205, 120, 815, 540}},
                          {1024, 768, 1, {100, 45, 900, 645}}};
    for (const Case& c : cases) {
        GetDisplaySettings().screenWidth = c.width;
        ASSERT_EQ(BringUp(c.width, c.height, false), plat::kOk);
        // This value marks what the present left alone. The render target holds other values at
        // the corners tested: at (95, 43) it has 96 + 43 * 1024 = 44128.
        m_dd->GetPrimarySurface()->FillSurface(0x0001, nullptr);
        Number(m_d3d->GetRenderTarget());
        m_dd->SetChildWindow(reinterpret_cast<void*>(1), c.option);
        ASSERT_EQ(m_dd->Present(false), plat::kOk);
        const Surface& shown = *m_display->LastFrame();
        const Rect& h = c.hole;
        // Two opposite corners inside the hole must keep the mark, and the pixels one step outside
        // on all four sides must show the frame, which pins each edge to the pixel.
        EXPECT_EQ(Pixel(shown, h.left, h.top), 0x0001);
        EXPECT_EQ(Pixel(shown, h.right - 1, h.bottom - 1), 0x0001);
        EXPECT_EQ(Pixel(shown, h.left - 1, h.top), Pixel(Target(), h.left - 1, h.top));
        EXPECT_EQ(Pixel(shown, h.right, h.bottom - 1), Pixel(Target(), h.right, h.bottom - 1));
        EXPECT_EQ(Pixel(shown, h.left, h.top - 1), Pixel(Target(), h.left, h.top - 1));
        EXPECT_EQ(Pixel(shown, h.left, h.bottom), Pixel(Target(), h.left, h.bottom));
        // With the frame-stretch option or the 800 x 600 switch nothing is presented.
        const int before = m_display->PresentCount();
        // The option is switched off again before the 800 x 600 switch goes on, so each is shown
        // to stop the present by itself. Present still returns kOk, so only the display's count
        // tells that nothing was shown.
        GetDisplaySettings().frameStretch = true;
        EXPECT_EQ(m_dd->Present(false), plat::kOk);
        GetDisplaySettings().frameStretch = false;
        m_dd->m_window800x600 = true;
        EXPECT_EQ(m_dd->Present(false), plat::kOk);
        EXPECT_EQ(m_display->PresentCount(), before);
        m_dd->SetChildWindow(nullptr, 0);
        EXPECT_FALSE(m_dd->m_childWindowShown);
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(DisplayTest, LostPrimaryIsRestoredOnceAndTheNextFramePresents) {
    for (bool fullScreen : {false, true}) {
        ASSERT_EQ(BringUp(800, 600, fullScreen), plat::kOk);
        plat::DrawDevice* dev = m_dd->Device();
        dev->MarkLost(m_dd->GetPrimarySurface()->Surface());
        EXPECT_TRUE(m_dd->IsSurfaceLost());
        const int shown = m_display->PresentCount();
        // The present that meets the lost surface restores it but gives up its own frame: it
        // returns the error and the display's count stays put. The caller has only to present
        // again.
        EXPECT_EQ(m_dd->Present(true), plat::dderr::kSurfaceLost);
        EXPECT_EQ(dev->RestoreCount(), 1);
        EXPECT_FALSE(m_dd->IsSurfaceLost());
        EXPECT_EQ(m_display->PresentCount(), shown);
        EXPECT_EQ(m_dd->Present(true), plat::kOk);
        EXPECT_EQ(m_display->PresentCount(), shown + 1);
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(DisplayTest, APersistentlyFailingPresentSkipsTheFrame) {
    for (bool fullScreen : {false, true}) {
        ASSERT_EQ(BringUp(800, 600, fullScreen), plat::kOk);
        plat::DrawDevice* dev = m_dd->Device();
        // Still drawing a few times: presented in the end.
        dev->InjectFault(plat::FaultPoint::kBltToPrimary, plat::dderr::kWasStillDrawing, 2);
        EXPECT_EQ(m_dd->Present(!fullScreen), plat::kOk);
        // Failing for good: a bounded number of tries, then the frame is skipped.
        dev->InjectFault(plat::FaultPoint::kBltToPrimary, plat::dderr::kWasStillDrawing, 1000);
        EXPECT_EQ(m_dd->Present(!fullScreen), plat::dderr::kWasStillDrawing);
        // The second present fails as well, so the first gave up before using up the 1000 errors.
        // Without a limit on the tries it would have gone on until they ran out and returned kOk.
        EXPECT_EQ(m_dd->Present(false), plat::dderr::kWasStillDrawing);
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(DisplayTest, FrameStretchGoesThroughTheMarginSurface) {
    ASSERT_EQ(BringUp(800, 600, true), plat::kOk);
    GetDisplaySettings().frameStretch = true;
    // The middle of the screen maps to the middle of the margin surface, (450, 350), and back to
    // (400, 300), so the pixel keeps its place through both stretches.
    Target().At(400, 300) = 0xFFFF;
    ASSERT_EQ(m_dd->Present(true), plat::kOk);
    const Surface& margin = m_dd->GetMarginSurface()->Surface()->Pixels();
    EXPECT_EQ(margin.Width(), 900);
    // Out to 900 x 700 and back: the middle pixel is still there.
    EXPECT_EQ(Pixel(*m_display->LastFrame(), 400, 300), 0xFFFF);
    // A lost margin surface is restored and the frame ends.
    m_dd->Device()->MarkLost(m_dd->GetMarginSurface()->Surface());
    const int shown = m_display->PresentCount();
    // The result is not checked; what counts is that no frame is shown and that the margin surface
    // is usable again.
    m_dd->Present(true);
    EXPECT_EQ(m_display->PresentCount(), shown);
    EXPECT_FALSE(m_dd->GetMarginSurface()->Surface()->Lost());
}

TEST_F(DisplayTest, ClearRenderSurfaceFillsTheFrame) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    EXPECT_EQ(m_dd->GetRenderSurface(), m_d3d->GetRenderTarget());
    m_dd->ClearRenderSurface(0x1234);
    // The last pixel is read, as a fill that stopped short of the right or bottom edge would miss
    // it.
    EXPECT_EQ(Pixel(Target(), 799, 599), 0x1234);
}

// A frame begins as the ground's picture copied over the cleared target, and
// only the rows that differ from the frame on the screen are copied on its
// way there (a frame the same as the last is shown again as it is): each kind
// of write onto the frame reaches the screen, and so does its going when a
// frame no longer writes it.
TEST_F(DisplayTest, EachWriteOntoTheFrameAndItsGoingReachTheScreen) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    plat::DrawDevice* dev = m_dd->Device();
    plat::DrawSurface* target = m_d3d->GetRenderTarget()->Surface();
    plat::SurfaceDesc desc;
    desc.flags = plat::kDescCaps | plat::kDescWidth | plat::kDescHeight;
    desc.caps = plat::kCapsOffscreenPlain;
    desc.width = 800;
    desc.height = 600;
    plat::SurfacePtr ground, sprite;
    ASSERT_EQ(dev->CreateSurface(desc, &ground), plat::kOk);
    // The description is reused with only the size changed; its flags and caps serve for the
    // sprite too.
    desc.width = desc.height = 8;
    ASSERT_EQ(dev->CreateSurface(desc, &sprite), plat::kOk);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) ground->Pixels().At(x, y) = uint16_t((x * 7) ^ (y * 13));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sprite->Pixels().At(x, y) = uint16_t(x == y ? 0xFFFF : 0xF81F);
    // The key covers the single value 0xFFFF, which the sprite has on its diagonal. A keyed blit
    // thus leaves the ground showing there and writes the other 56 of the 64 pixels.
    const uint32_t key[2] = {0xFFFF, 0xFFFF};
    dev->SetColorKey(sprite.get(), plat::kColorKeySrcBlt, key);
    // A white quad over the screen rectangle (x, y)-(x + 30, y + 20).
    auto quad = [this](int x, int y) {
        m_d3d->SetTexture(0, m_d3d->GetWhiteTexture());
        // DrawIndexed is given world coordinates, so the screen corners are converted first. The
        // indices below split the four corners into two triangles that share the side from corner
        // 0 to corner 2.
        const float x0 = float(m_d3d->ScreenToWorldX(x)), y0 = float(m_d3d->ScreenToWorldY(y));
        const float x1 = float(m_d3d->ScreenToWorldX(x + 30)), y1 = float(m_d3d->ScreenToWorldY(y + 20));
        const plat::raster::LitVertex v[4] = {{x0, y0, 0, 0, 0xFF2040C0, 0, 0, 0},
                                              {x1, y0, 0, 0, 0xFF2040C0, 0, 1, 0},
                                              {x1, y1, 0, 0, 0xFF2040C0, 0, 1, 1},
                                              {x0, y1, 0, 0, 0xFF2040C0, 0, 0, 1}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        m_d3d->DrawIndexed(v, 4, idx, 6);
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        bool ground = false;  // writes the ground, before it is copied
    };
    // The writes go by different routes and mostly to different rows, so a route whose changes
    // went unnoticed would leave old pixels on the screen. The one through Bits() finds its pixel
    // as row * 800 + column, which needs rows that follow each other without a gap.
    const Case cases[] = {
        {"a pixel of a row", [&] { target->Pixels().Row(300)[790] = 0x1234; }},
        {"a pixel through the whole of the pixels",
         [&] { reinterpret_cast<uint16_t*>(target->Pixels().Bits())[599 * 800 + 3] = 0x1234; }},
        {"a pixel under a lock",
         [&] {
             plat::LockInfo lock;
             ASSERT_EQ(dev->Lock(target, &lock), plat::kOk);
             reinterpret_cast<uint16_t*>(lock.bits + 200 * lock.pitch)[17] = 0x1234;
             dev->Unlock(target);
         }},
        {"a filled rectangle", [&] { m_d3d->FillRect(500, 97, 530, 103, 0xFF00FF00); }},
        {"a keyed blit",
         [&] {
             const Rect to{33, 451, 41, 459};
             dev->Blt(target, &to, sprite.get(), nullptr, plat::kBltKeySrc);
         }},
        {"a triangle", [&] { quad(611, 333); }},
        {"a picture put back",
         [&] {
             CDrawPictures& pictures = m_d3d->Pictures();
             pictures.SetChecking(false);
             {
                 // The phase lasts as long as this object, so the inner block ends it before
                 // checking is switched on again.
                 CPicturePhase phase;
                 quad(250, 570);
             }
             pictures.SetChecking(true);
         }},
        {"the ground's own pixels", [&] { ground->Pixels().At(123, 456) ^= 0xFFFF; }, true},
    };
    const uint64_t pastedBefore = m_d3d->Pictures().GetCounts().pasted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in the second and third frames, not in the fourth, again in the fifth.
        for (int frame = 1; frame <= 5; ++frame) {
            SCOPED_TRACE(frame);
            // The five frames cover each kind of step: the write appears in frame 2, is repeated
            // in 3, is gone in 4 and returns in 5.
            const bool written = frame != 1 && frame != 4;
            // The ground must be changed before it is copied, the frame after, or the copy would
            // wipe the write out. The ground's pixel is flipped each time: changed in frame 2,
            // back in frame 3, and changed again in frame 5.
            if (written && c.ground) c.write();
            m_dd->ClearRenderSurface(0);
            ASSERT_EQ(dev->Blt(target, nullptr, ground.get(), nullptr, plat::kBltWait), plat::kOk);
            if (written && !c.ground) c.write();
            ASSERT_EQ(m_dd->Present(false), plat::kOk);
            EXPECT_EQ(qmtest::DifferentPixels(*m_display->LastFrame(), Target()), 0);
            // This makes sure that the write took effect, as a write that did nothing would pass
            // the check above. For the ground's own pixels the difference is 0, because the frame
            // is a copy of the changed ground.
            const int fromGround = qmtest::DifferentPixels(Target(), ground->Pixels());
            if (written && !c.ground)
                EXPECT_GT(fromGround, 0);
            else
                EXPECT_EQ(fromGround, 0);
        }
    }
    // The picture case proves something only if a stored picture was really pasted at least once,
    // instead of the quad being drawn anew each time.
    EXPECT_GT(m_d3d->Pictures().GetCounts().pasted, pastedBefore);
}

}  // namespace
