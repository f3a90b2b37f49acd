/*
 * Checks the Direct3D layer and its textures by drawing on a fake device and reading the resulting
 * pixels back. A test describes the machine first, then calls BringUp, which creates the display
 * (m_dd) and the 3D layer on top of it (m_d3d), and then draws and looks at Target(). Tests that
 * need a second device drop m_d3d before m_dd and bring both up again, since the machine's
 * abilities are set before a start. The first half covers coordinates, drawing, blending, resets
 * and render targets; the second loads textures from files, streams, surfaces and pictures, and
 * checks sharing, discarding and address modes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/data_table.h"
#include "data/data_table_writer.h"
#include "data/file_resource.h"
#include "graphics/dib.h"
#include "graphics_fixture.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

using plat::raster::Argb;
using plat::raster::PixelFormat;
using plat::raster::Rect;

namespace {

class Direct3DTest : public GraphicsFixture {};

// Works out the expected pixel apart from the device: source times alpha plus destination times
// 255 minus alpha, for each channel. The alpha comes from the colour alone, as a 5-6-5 pixel has
// none to offer.
uint16_t Blend565(uint16_t dst, uint32_t argb) {
    // Alpha blending of a colour over a 5-6-5 pixel, channel by channel, rounded.
    const Argb d = plat::raster::Unpack(PixelFormat::kRgb565, dst), s = plat::raster::FromArgb32(argb);
    auto mix = [&](uint32_t sc, uint32_t dc) {
        return uint8_t(
            std::min<uint32_t>(255, plat::raster::Mul255(sc, s.a) + plat::raster::Mul255(dc, 255 - s.a)));
    };
    return plat::raster::Pack(PixelFormat::kRgb565, Argb{255, mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)});
}

// Draws the whole stage-0 texture, white-lit, onto the screen square (0, 0)-(size, size).
int DrawTexturedSquare(CDirect3D& d3d, int size) {
    // The corners are converted through the layer's current view, so the same call works at
    // different screen sizes. With a texture as wide as the square, one texel lands on one pixel.
    const float x0 = float(d3d.ScreenToWorldX(0)), y0 = float(d3d.ScreenToWorldY(0));
    const float x1 = float(d3d.ScreenToWorldX(size)), y1 = float(d3d.ScreenToWorldY(size));
    const plat::raster::LitVertex v[4] = {{x0, y0, 0, 0, 0xFFFFFFFF, 0, 0, 0},
                                          {x1, y0, 0, 0, 0xFFFFFFFF, 0, 1, 0},
                                          {x1, y1, 0, 0, 0xFFFFFFFF, 0, 1, 1},
                                          {x0, y1, 0, 0, 0xFFFFFFFF, 0, 0, 1}};
    // Two triangles share the diagonal from the top left to the bottom right corner and run the
    // same way round. The result is the number of triangles drawn, 2 when both are accepted.
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    return d3d.DrawIndexed(v, 4, idx, 6);
}

TEST_F(Direct3DTest, ScreenWorldConversions) {
    struct Case {
        int w, h;
        float vw, vh;
    };
    // Both modes keep 80 pixels to a world unit: 800 / 10.0 and 600 / 7.5, then 1024 / 12.8 and
    // 768 / 9.6. A larger screen therefore shows more of the world instead of enlarging it.
    for (const Case& c : {Case{800, 600, 10.0f, 7.5f}, Case{1024, 768, 12.8f, 9.6f}}) {
        ASSERT_EQ(BringUp(c.w, c.h, false), plat::kOk);
        EXPECT_FLOAT_EQ(m_d3d->GetViewWidth(), c.vw);
        EXPECT_FLOAT_EQ(m_d3d->GetViewHeight(), c.vh);
        // Going to world space and back must give the same pixel, even after the world value has
        // been narrowed to float, as it is for vertices.
        for (int x : {0, 1, 400, c.w / 2, c.w - 1})
            EXPECT_EQ(m_d3d->WorldToScreenX(float(m_d3d->ScreenToWorldX(x))), x);
        for (int y : {0, 1, 300, c.h - 1})
            EXPECT_EQ(m_d3d->WorldToScreenY(float(m_d3d->ScreenToWorldY(y))), y);
        // World y grows upwards, so row 0 lies at half the view height plus half a pixel. For 600
        // rows that is 3.75 + 0.5 / 80 = 3.75625.
        EXPECT_NEAR(m_d3d->ScreenToWorldY(0), c.vh * 0.5 + 0.5 / (float(c.h) / c.vh), 1e-6);
        // The 3D layer goes before the display it was made on, and both are gone before the next
        // mode is brought up.
        m_d3d.reset();
        m_dd.reset();
    }
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // The middle column does not map to 0 but to half a pixel left of it: -0.5 / 80 = -0.00625.
    EXPECT_NEAR(m_d3d->ScreenToWorldX(400), -0.00625, 1e-12);
    EXPECT_EQ(m_d3d->WorldToScreenX(-0.00625f), 400);
}

TEST_F(Direct3DTest, FillRectCoversExactlyItsPixels) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // A grey that is neither black nor white, so a blended pixel differs from both an untouched
    // pixel and a cleared one.
    const uint16_t background = 0x39E7;
    plat::raster::Fill(Target(), Target().Bounds(), background);
    const uint32_t colour = 0x80FF4020;
    m_d3d->FillRect(10, 10, 20, 20, colour);
    const uint16_t blended = Blend565(background, colour);
    // If the blend happened to equal the background, the loop below would pass without anything
    // having been drawn.
    ASSERT_NE(blended, background);
    int covered = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The right and bottom edges are not part of the rectangle: columns 10 to 19 and rows
            // 10 to 19 make the 100 pixels counted below.
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            ASSERT_EQ(Target().At(x, y), inside ? blended : background) << x << "," << y;
            covered += inside;
        }
    EXPECT_EQ(covered, 100);
    // One pair of corners reversed winds the quad the other way: culled.
    plat::raster::Fill(Target(), Target().Bounds(), background);
    m_d3d->FillRect(20, 10, 10, 20, colour);
    m_d3d->FillRect(10, 20, 20, 10, colour);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Target().At(x, y), background);
    // The same at 1024 x 768.
    m_d3d.reset();
    m_dd.reset();
    ASSERT_EQ(BringUp(1024, 768, true), plat::kOk);
    // The rectangle ends at the screen's own size, so its last pixel is (1023, 767). The target is
    // not filled first; the outside pixels are expected to read 0 on a fresh device.
    m_d3d->FillRect(1000, 700, 1024, 768, 0xFFFFFFFF);
    EXPECT_EQ(Target().At(1000, 700), 0xFFFF);
    EXPECT_EQ(Target().At(1023, 767), 0xFFFF);
    EXPECT_EQ(Target().At(999, 700), 0);
    EXPECT_EQ(Target().At(1000, 699), 0);
}

TEST_F(Direct3DTest, AnIndexListPastItsVerticesIsRefusedWhole) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    m_d3d->SetTexture(0, m_d3d->GetWhiteTexture());
    const float x0 = float(m_d3d->ScreenToWorldX(0)), y0 = float(m_d3d->ScreenToWorldY(0));
    const float x1 = float(m_d3d->ScreenToWorldX(8)), y1 = float(m_d3d->ScreenToWorldY(8));
    const plat::raster::LitVertex v[4] = {{x0, y0, 0, 0, 0xFFFF0000, 0, 0, 0},
                                          {x1, y0, 0, 0, 0xFFFF0000, 0, 1, 0},
                                          {x1, y1, 0, 0, 0xFFFF0000, 0, 1, 1},
                                          {x0, y1, 0, 0, 0xFFFF0000, 0, 0, 1}};
    // Four vertices allow the indices 0 to 3, so the 4 in the second list is the smallest index
    // out of range. All three lists begin with the same valid triangle 0, 1, 2.
    const uint16_t good[6] = {0, 1, 2, 2, 3, 0}, past[6] = {0, 1, 2, 2, 4, 0},
                   far[6] = {0, 1, 2, 2, 3, 60000};
    struct Case {
        const char* what;
        const plat::raster::LitVertex* vertices;
        // The count given here decides the range, not the real length of the array: with 3, the
        // index 3 of the good list is already too high.
        int count;
        const uint16_t* indices;
        plat::HResult result;
    } cases[] = {
        {"one index past the last vertex", v, 4, past, plat::kErrInvalidArg},
        {"an index far beyond", v, 4, far, plat::kErrInvalidArg},
        {"fewer vertices than the list uses", v, 3, good, plat::kErrInvalidArg},
        {"no vertices", nullptr, 4, good, plat::kErrInvalidArg},
        {"no indices", v, 4, nullptr, plat::kErrInvalidArg},
        {"a good list", v, 4, good, plat::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::raster::Fill(Target(), Target().Bounds(), 0);
        // Pixel (6, 1) lies in the upper right half of the 8 by 8 square, which triangle 0, 1, 2
        // covers. It would be coloured if the indices were checked triangle by triangle while
        // drawing.
        EXPECT_EQ(m_d3d->DrawIndexedPrimitive(c.vertices, c.count, c.indices, 6), c.result);
        // A refused list draws not even its good triangle.
        EXPECT_EQ(Target().At(6, 1) != 0, c.result == plat::kOk);
    }
}

// Follows a device context through its life: taken once, refused to a second taker, written to by
// the font layer, given back once, and refused when the target is lost.
TEST_F(Direct3DTest, TheFontLayerDrawsIntoTheRenderTargetThroughItsDC) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    plat::FakeFontBackend fonts;
    plat::ScopedFontBackend useFonts(fonts);
    plat::HFONT font = plat::CreateFontA(12, 400, false);
    ASSERT_NE(font, nullptr);
    plat::raster::Fill(Target(), Target().Bounds(), 0);

    CRenderTargetDC dc;
    ASSERT_EQ(m_d3d->GetRenderTargetDC(&dc), plat::kOk);
    EXPECT_EQ(dc.pixels.width, 800);
    EXPECT_EQ(dc.pixels.height, 600);
    EXPECT_EQ(dc.format, Target().Format());
    CRenderTargetDC second;
    EXPECT_EQ(m_d3d->GetRenderTargetDC(&second), plat::dderr::kSurfaceBusy) << "one context at a time";
    EXPECT_EQ(second.pixels.pixels, nullptr);
    // The font layer writes raw pixels, so the colour has to be packed in the format that the
    // context reports.
    const uint16_t white = plat::raster::Pack(dc.format, Argb{255, 255, 255, 255});
    plat::TextOutA(font, dc.pixels, 100, 50, "ab", 2, white);
    // The second context was never granted, so giving it back must fail and must leave the first
    // one in force, which the next line then releases.
    EXPECT_EQ(m_d3d->ReleaseRenderTargetDC(second), plat::kErrInvalidArg);
    EXPECT_EQ(m_d3d->ReleaseRenderTargetDC(dc), plat::kOk);
    EXPECT_EQ(m_d3d->ReleaseRenderTargetDC(dc), plat::kErrInvalidArg) << "given back already";

    // The blocks of the fake font, on the frame at the text's position.
    EXPECT_EQ(Target().At(100, 51), white);
    EXPECT_EQ(Target().At(99, 51), 0);
    EXPECT_EQ(Target().At(100, 49), 0);
    // The target is free again for the frame's other drawing.
    plat::LockInfo lock;
    EXPECT_TRUE(m_d3d->GetRenderTarget()->Lock(&lock));
    m_d3d->GetRenderTarget()->Unlock();

    // A lost target gives no context.
    g_pDirectDraw->Device()->MarkLost(m_d3d->GetRenderTarget()->Surface());
    EXPECT_EQ(m_d3d->GetRenderTargetDC(&dc), plat::dderr::kSurfaceLost);
    plat::DeleteObject(font);
}

TEST_F(Direct3DTest, FillRectAlphaTestDropsNearlyTransparentColours) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // Alpha 7 is dropped and alpha 8 is drawn, so the limit lies between them. White at alpha 8
    // over black is just enough to give a non-zero 5-6-5 pixel.
    m_d3d->FillRect(0, 0, 4, 4, 0x07FFFFFF);
    EXPECT_EQ(Target().At(1, 1), 0);
    m_d3d->FillRect(0, 0, 4, 4, 0x08FFFFFF);
    EXPECT_NE(Target().At(1, 1), 0);
}

TEST_F(Direct3DTest, BlendModesOnAKnownDestination) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    const uint16_t dst = plat::raster::Pack(PixelFormat::kRgb565, Argb{255, 100, 100, 100});
    // The destination is read back after packing because 5-6-5 cannot hold 100 exactly. The
    // expected sums must start from the value the device really finds there.
    const Argb d = plat::raster::Unpack(PixelFormat::kRgb565, dst);
    const uint32_t colour = 0x80C04000;  // alpha 128
    auto m = [](uint32_t a, uint32_t b) { return plat::raster::Mul255(a, b); };
    auto sat = [](uint32_t v) { return uint8_t(std::min<uint32_t>(v, 255)); };
    struct Case {
        uint8_t mode;
        Argb expect;
    };
    // Mode 0 fades the destination by the inverse alpha, 1 adds to it in full, 2 multiplies it by
    // itself, 3 adds the source without its alpha, and 4 gives the same as 0. For red, the source
    // part is 192 * 128 / 255, about 96, except in mode 3, where it is the full 192.
    const Case cases[] = {
        {0, {255, sat(m(0xC0, 128) + m(d.r, 127)), sat(m(0x40, 128) + m(d.g, 127)), sat(m(d.b, 127))}},
        {1, {255, sat(m(0xC0, 128) + d.r), sat(m(0x40, 128) + d.g), d.b}},
        {2, {255, sat(m(0xC0, 128) + m(d.r, d.r)), sat(m(0x40, 128) + m(d.g, d.g)), sat(m(d.b, d.b))}},
        {3, {255, sat(0xC0 + d.r), sat(0x40 + d.g), d.b}},
        {4, {255, sat(m(0xC0, 128) + m(d.r, 127)), sat(m(0x40, 128) + m(d.g, 127)), sat(m(d.b, 127))}},
    };
    const plat::raster::LitVertex quad[4] = {};
    (void)quad;
    for (const Case& c : cases) {
        plat::raster::Fill(Target(), Target().Bounds(), dst);
        m_d3d->SetBlendMode(c.mode);
        EXPECT_EQ(m_d3d->GetBlendMode(), c.mode);
        // The quad of FillRect, drawn with the mode in force.
        const float x0 = float(m_d3d->ScreenToWorldX(0) + 0.5 / 80),
                    y0 = float(m_d3d->ScreenToWorldY(0) - 0.5 / 80);
        const float x1 = x0 + 4 / 80.0f, y1 = y0 - 4 / 80.0f;
        const plat::raster::LitVertex v[4] = {{x0, y0, 0, 0, colour, 0, 0, 0},
                                              {x1, y0, 0, 0, colour, 0, 0, 0},
                                              {x1, y1, 0, 0, colour, 0, 0, 0},
                                              {x0, y1, 0, 0, colour, 0, 0, 0}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        // White leaves the vertex colour unchanged when multiplied with it, so the result depends
        // on the blend mode alone.
        m_d3d->SetTexture(0, m_d3d->GetWhiteTexture());
        ASSERT_EQ(m_d3d->DrawIndexed(v, 4, idx, 6), 2);
        EXPECT_EQ(Target().At(1, 1), plat::raster::Pack(PixelFormat::kRgb565, c.expect)) << int(c.mode);
    }
}

TEST_F(Direct3DTest, BlendModeCacheSkipsRepeatsAndKeepsStatesForUnknownModes) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    auto& st = m_d3d->Device()->State();
    m_d3d->SetBlendMode(2);
    EXPECT_EQ(st.destBlend, plat::raster::BlendFactor::kDestColor);
    m_d3d->SetBlendMode(7);
    // An unknown mode is remembered as the current one, although the device keeps the blend
    // factors of the mode before it.
    EXPECT_EQ(m_d3d->GetBlendMode(), 7);
    EXPECT_EQ(st.destBlend, plat::raster::BlendFactor::kDestColor);
    st.destBlend = plat::raster::BlendFactor::kZero;  // changed behind the cache's back
    m_d3d->SetBlendMode(7);
    EXPECT_EQ(st.destBlend, plat::raster::BlendFactor::kZero);
    // The remembered mode is 7, so 2 counts as a change and its factors are written again, which
    // repairs the state altered above.
    m_d3d->SetBlendMode(2);
    EXPECT_EQ(st.destBlend, plat::raster::BlendFactor::kDestColor);
    // InitRenderStates must bring the remembered mode and the device's factors back together.
    // Resetting one without the other would make later calls skip a change that is needed.
    m_d3d->InitRenderStates();
    EXPECT_EQ(m_d3d->GetBlendMode(), 0);
    EXPECT_EQ(st.destBlend, plat::raster::BlendFactor::kInvSrcAlpha);
    EXPECT_FLOAT_EQ(m_d3d->m_texelOffsetX, 0.5f);
}

TEST_F(Direct3DTest, GreyStagesNeedTheDotProductCap) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    const uint32_t id = m_d3d->CreateTexture(0, 4, 4, kTexA4R4G4B4);
    CTextureResource* tex = m_d3d->GetTexture(id);
    auto& px = tex->Surface()->Pixels();
    // Opaque red, green, blue and a mixed colour. The pure colours matter because a conversion
    // that dropped a channel would turn one of them black, which the check for non-zero red
    // catches.
    const uint16_t colours[4] = {0xFF00, 0xF0F0, 0xF00F, 0xF963};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px.At(x, y) = colours[(x + y) % 4];
    m_d3d->SetGrayscaleStages();
    m_d3d->SetTexture(0, tex);
    DrawTexturedSquare(*m_d3d, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Argb c = plat::raster::Unpack(PixelFormat::kRgb565, Target().At(x, y));
            EXPECT_EQ(c.r >> 3, c.g >> 3) << x << "," << y;  // green keeps one more bit
            EXPECT_EQ(c.r, c.b);
            EXPECT_NE(c.r, 0);
        }
    m_d3d->SetStageModulate(0);
    m_d3d->DisableStage(1);
    m_d3d.reset();
    m_dd.reset();
    // The abilities are cleared before the new start. Without the dot product the grey stages fall
    // back to plain modulation with stage 1 off, so textures keep their colours instead of failing
    // to draw.
    plat::Machine().caps3D.textureOpCaps = 0;
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    m_d3d->SetGrayscaleStages();
    EXPECT_EQ(m_d3d->Device()->Stage(0).colorOp, plat::raster::TextureOp::kModulate);
    EXPECT_EQ(m_d3d->Device()->Stage(1).colorOp, plat::raster::TextureOp::kDisable);
}

TEST_F(Direct3DTest, DeviceBringUpFailures) {
    // 5-6-5 alone is not enough for the layer to start, whereas TextureCreationFailures below
    // starts it with A4R4G4B4 alone.
    plat::Machine().textureFormats = {plat::DescribeFormat(PixelFormat::kRgb565)};
    EXPECT_EQ(BringUp(800, 600, false), plat::kErrFail);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    m_d3d.reset();
    m_dd.reset();
    plat::ResetMachine();
    plat::Machine().zBufferFormat = false;
    EXPECT_EQ(BringUp(800, 600, false), plat::kErrFail);
    m_d3d.reset();
    m_dd.reset();
    plat::ResetMachine();
    // The machine reports 8 bits while the settings ask for 16. Resetting the machine first keeps
    // the missing depth format of the case before from being the cause.
    plat::Machine().reportedBits = 8;
    GetDisplaySettings().colorDepth = 16;
    ASSERT_NE(BringUp(800, 600, false), plat::kOk);  // the display's own test fails first
}

TEST_F(Direct3DTest, ResetDeviceChecksItsResult) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    EXPECT_TRUE(m_d3d->ResetDevice());
    EXPECT_NE(m_d3d->GetRenderTarget(), nullptr);
    EXPECT_NE(m_d3d->GetWhiteTexture(), nullptr);
    // Both the hardware and the software device refuse: nothing released stays in use.
    m_dd->Device()->InjectFault(plat::FaultPoint::kCreateDevice3D, plat::kErrFail, 2);
    EXPECT_FALSE(m_d3d->ResetDevice());
    EXPECT_EQ(m_d3d->GetRenderTarget(), nullptr);
    EXPECT_EQ(m_d3d->Device(), nullptr);
    m_d3d->FillRect(0, 0, 10, 10, 0xFFFFFFFF);  // draws nothing, and does not crash
    EXPECT_EQ(m_dd->GetRenderSurface(), nullptr);
    // Both faults have been used up, so this shows that a layer left without a device can still be
    // brought back by a later reset.
    EXPECT_TRUE(m_d3d->ResetDevice());
}

TEST_F(Direct3DTest, RenderTargetOutlivesAnOverBudgetSurfaceCache) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // Nobody but the Direct3D layer holds its surfaces: the cache must not drop them.
    m_surfaceCache->SetBudget(0);
    ASSERT_NE(m_d3d->GetRenderTarget()->Surface(), nullptr);
    m_d3d->FillRect(0, 0, 10, 10, 0xFFFFFFFF);
    ASSERT_EQ(m_dd->Present(false), plat::kOk);
    EXPECT_EQ(m_display->LastFrame()->At(5, 5), 0xFFFF);
    EXPECT_TRUE(m_d3d->ResetDevice());  // releases what it made and makes it again
    m_d3d.reset();
    // Counting after the layer is gone also shows that the reset above left no surfaces behind:
    // those of the first device would raise the number above 2.
    EXPECT_EQ(m_surfaceCache->ChildCount(), 2);  // the display's primary and margin surfaces
}

TEST_F(Direct3DTest, ABoundTextureStaysValidAfterItsRelease) {
    // Textures set in turn on stage 0 ('a' green, 'b' red, '-' none: the white of the vertices), all of
    // them released before the draw: the device still draws with the last
    // one it was given, as the hardware would, however often it was set.
    struct Case {
        const char* sets;
        uint16_t pixel;  // at (1, 1) after the draw
    };
    for (const Case& c :
         {Case{"a", 0x07E0}, Case{"aa", 0x07E0}, Case{"ba", 0x07E0}, Case{"ab", 0xF800}, Case{"aab", 0xF800},
          Case{"bab", 0xF800}, Case{"a-", 0xFFFF}, Case{"a-a", 0x07E0}}) {
        SCOPED_TRACE(c.sets);
        ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
        const uint32_t a = m_d3d->CreateTexture(0, 4, 4, kTexA4R4G4B4);
        const uint32_t b = m_d3d->CreateTexture(0, 4, 4, kTexA4R4G4B4);
        // In A4R4G4B4 these are opaque green and opaque red, which reach the 5-6-5 target as
        // 0x07E0 and 0xF800.
        m_d3d->GetTexture(a)->Fill(0xF0F0);
        m_d3d->GetTexture(b)->Fill(0xFF00);
        // The string is played one letter at a time. For "a-a" the texture is bound, taken off and
        // bound again, so the hold on it has to survive the step in between.
        for (const char* k = c.sets; *k; ++k)
            m_d3d->SetTexture(0, *k == '-' ? nullptr : m_d3d->GetTexture(*k == 'a' ? a : b));
        // A single release is enough, since a texture made by CreateTexture has not been counted
        // as used. From here on the binding is what keeps its pixels available.
        ASSERT_TRUE(m_d3d->ReleaseTexture(a));
        ASSERT_TRUE(m_d3d->ReleaseTexture(b));
        ASSERT_EQ(DrawTexturedSquare(*m_d3d, 4), 2);
        EXPECT_EQ(Target().At(1, 1), c.pixel);
        // Each string gets a new device, so a texture left bound by one case cannot colour the
        // next.
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(Direct3DTest, TextureSizesFollowTheDeviceCaps) {
    struct Case {
        uint32_t caps;
        int w, h;
    };
    // The same request of 300 by 20 is kept as it is, rounded up to 512 by 32, or widened to 512
    // by 512, depending on the caps. Code that computes texture coordinates must therefore use the
    // real size, not the requested one.
    for (const Case& c : {Case{0, 300, 20}, Case{plat::kTextureCapsPow2, 512, 32},
                          Case{plat::kTextureCapsPow2 | plat::kTextureCapsSquareOnly, 512, 512}}) {
        plat::Machine().caps3D.textureCaps = c.caps;
        ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
        CTextureResource* t = m_d3d->GetTexture(m_d3d->CreateTexture(0, 300, 20, kTexA4R4G4B4));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetWidth(), c.w);
        EXPECT_EQ(t->GetHeight(), c.h);
        // Two bytes for each texel of the real size: 300 * 20 * 2 = 12000 bytes without caps, but
        // 524288 for the square texture. This size covers the padding too.
        EXPECT_EQ(t->GetSize(), 2 * c.w * c.h);
        m_d3d.reset();
        m_dd.reset();
    }
}

TEST_F(Direct3DTest, TextureCreationFailures) {
    plat::Machine().textureFormats = {plat::DescribeFormat(PixelFormat::kArgb4444)};
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    EXPECT_EQ(m_d3d->CreateTexture(0, 8, 8, kTexR5G6B5), 0u);  // format missing: error box
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    // Video memory refuses: once more in system memory.
    m_dd->Device()->InjectFault(plat::FaultPoint::kCreateSurface, plat::dderr::kOutOfVideoMemory, 1);
    const uint32_t id = m_d3d->CreateTexture(0, 8, 8, kTexA4R4G4B4);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(m_d3d->GetTexture(id)->Surface()->Caps() & plat::kCapsSystemMemory);
    // Failing twice: no texture, no endless retry.
    m_dd->Device()->InjectFault(plat::FaultPoint::kCreateSurface, plat::dderr::kOutOfVideoMemory, 100);
    EXPECT_EQ(m_d3d->CreateTexture(0, 8, 8, kTexA4R4G4B4), 0u);
}

TEST_F(Direct3DTest, DrawingCanGoIntoATexture) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // Neither red, green nor black, so a draw that reached the screen by mistake, or a clear,
    // would show in the scan further down.
    plat::raster::Fill(Target(), Target().Bounds(), 0x0841);
    CSurfaceResource* screen = m_d3d->GetRenderTarget();
    CTextureResource* texture = m_d3d->GetTexture(m_d3d->CreateTexture(0, 254, 254, kTexR5G6B5));
    ASSERT_NE(texture, nullptr);
    const plat::raster::Surface& pixels = texture->Surface()->Pixels();
    ASSERT_EQ(pixels.Width(), 254);

    // From here until EndRenderToTexture, pixel coordinates count from the texture's top left
    // corner and the texture's edges clip.
    ASSERT_TRUE(m_d3d->BeginRenderToTexture(texture));
    EXPECT_TRUE(m_d3d->IsRenderingToTexture());
    EXPECT_FALSE(m_d3d->BeginRenderToTexture(texture));  // one at a time
    // Both the Direct3D draws and the display's render surface lead to the texture.
    EXPECT_EQ(&g_pDirectDraw->GetRenderSurface()->Surface()->Pixels(), &pixels);
    m_d3d->FillRect(10, 20, 30, 25, 0xFFFF0000);
    // Columns and rows 240 to 253 exist in a texture of 254, so 14 * 14 = 196 of the pixels asked
    // for are drawn.
    m_d3d->FillRect(240, 240, 300, 300, 0xFF00FF00);  // the part beyond the texture is clipped
    m_d3d->EndRenderToTexture();
    EXPECT_FALSE(m_d3d->IsRenderingToTexture());
    EXPECT_EQ(m_d3d->GetRenderTarget(), screen);

    int red = 0, green = 0;
    for (int y = 0; y < 254; ++y)
        for (int x = 0; x < 254; ++x) {
            red += pixels.At(x, y) == 0xF800;
            green += pixels.At(x, y) == 0x07E0;
        }
    EXPECT_EQ(red, 20 * 5);
    EXPECT_EQ(pixels.At(10, 20), 0xF800);
    EXPECT_EQ(green, 14 * 14);
    // Looks at one pixel in nine, which is enough to find a rectangle as large as those drawn
    // above while keeping the loop short.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3) ASSERT_EQ(Target().At(x, y), 0x0841);
    // Back on the screen.
    m_d3d->FillRect(10, 20, 30, 25, 0xFFFF0000);
    EXPECT_EQ(Target().At(10, 20), 0xF800);
    EXPECT_FALSE(m_d3d->BeginRenderToTexture(nullptr));
}

class TextureFileTest : public GraphicsFixture {
protected:
    // Writes a picture of a single colour, so tests need not care about the order of its rows.
    // Width and height are each cut to one byte here, which limits a picture to 255 in either
    // direction.
    std::string WriteTga(const std::string& name, int w, int h, uint32_t argb) {
        std::vector<unsigned char> b = {0, 0, 2, 0,          0, 0,          0, 0,  0,
                                        0, 0, 0, uint8_t(w), 0, uint8_t(h), 0, 32, 0};
        // The colour is written lowest byte first: for 0x80FF0000 that is blue 0, green 0, red
        // 0xFF, alpha 0x80.
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < 4; ++k) b.push_back(uint8_t(argb >> (8 * k)));
        return m_dir.WriteFile(name, b);
    }
    qmtest::TempDir m_dir;
};

TEST_F(TextureFileTest, LoadTextureSharesByNameAndCountsUses) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    const std::string path = WriteTga("fire.TGA", 4, 2, 0x80FF0000);
    const uint32_t a = m_d3d->LoadTexture(path.c_str(), 0, 0, 0, -1, -1);
    ASSERT_NE(a, 0u);
    // The second load finds the texture by its name and returns the same id, adding a use instead
    // of another copy.
    EXPECT_EQ(m_d3d->LoadTexture(path.c_str(), 0, 0, 0, -1, -1), a);
    CTextureResource* t = m_d3d->GetTexture(a);
    EXPECT_EQ(t->GetUseCount(), 2);
    EXPECT_TRUE(t->HasAlpha());
    // The top four bits of each channel are kept: alpha 0x80 becomes 8 and red 0xFF becomes F,
    // which gives 0x8F00.
    EXPECT_EQ(t->Surface()->Pixels().At(3, 1), 0x8F00);
    EXPECT_EQ(t->m_firstRow, 0);
    EXPECT_EQ(t->m_lastRow, 1);
    // Two loads need two releases. The first leaves the texture in place for the other user, the
    // second removes it, and a third finds nothing and reports false.
    EXPECT_TRUE(m_d3d->ReleaseTexture(a));
    EXPECT_NE(m_d3d->GetTexture(a), nullptr);
    EXPECT_TRUE(m_d3d->ReleaseTexture(a));
    EXPECT_EQ(m_d3d->GetTexture(a), nullptr);
    EXPECT_FALSE(m_d3d->ReleaseTexture(a));
    // A missing file gives no texture (and the picture box).
    EXPECT_EQ(m_d3d->LoadTexture((m_dir.Path() + "/none.TGA").c_str(), 0, 0, 0, -1, -1), 0u);
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_NE(m_boxes.Boxes().back().text.find("none.TGA]"), std::string::npos);
}

TEST_F(TextureFileTest, AnEmptyNameSharesNoTexture) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // This texture has an empty name, so a plain name comparison would match it. Its use count
    // staying 0 shows that the load did not take it.
    const uint32_t blank = m_d3d->CreateTexture(0, 4, 4, kTexA4R4G4B4);  // no file name
    EXPECT_EQ(m_d3d->LoadTexture("", 0, 0, 0, -1, -1), 0u);
    EXPECT_EQ(m_d3d->FindTextureByName(""), nullptr);
    EXPECT_EQ(m_d3d->GetTexture(blank)->GetUseCount(), 0);
}

TEST_F(TextureFileTest, RowBandsAndClipping) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    const std::string path = WriteTga("band.TGA", 4, 8, 0xFF00FF00);
    CTextureResource t;
    // Rows 2..5 into a 4 x 4 texture; a band reaching past the picture is cut.
    ASSERT_NE(t.LoadFromImageFile(path.c_str(), 0, 4, 4, 2, 5), 0u);
    EXPECT_EQ(t.Surface()->Pixels().At(0, 3), 0xF0F0);
    CTextureResource small;
    // The band is cut twice: from 0..100 to the picture's 8 rows, and then to the 2 by 2 pixels
    // the texture has room for.
    ASSERT_NE(small.LoadFromImageFile(path.c_str(), 0, 2, 2, 0, 100),
              0u);  // texture smaller than the picture
    EXPECT_EQ(small.Surface()->Pixels().At(1, 1), 0xF0F0);
}

TEST_F(TextureFileTest, StreamTexturesAreCheckedAndNeverDiscarded) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    std::vector<uint16_t> pixels(4 * 4);
    // Each pixel holds its own index, so a wrong row length shows: column 3 of row 2 must be
    // number 2 * 4 + 3 = 11.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(0xF000 + i);
    CFileResource stream;
    ASSERT_TRUE(stream.OpenMemory(pixels.data(), uint32_t(pixels.size() * 2)));
    const uint32_t id = m_d3d->CreateTextureFromData(&stream, 0, 4, 4, Rect{0, 0, 4, 4});
    ASSERT_NE(id, 0u);
    CTextureResource* t = m_d3d->GetTexture(id);
    EXPECT_EQ(t->Surface()->Pixels().At(3, 2), 0xF000 + 11);
    // Over budget with nobody using it: kept, as it cannot be made again.
    m_textureCache->SetBudget(0);
    EXPECT_FALSE(t->IsDiscarded());
    EXPECT_NE(m_d3d->GetTexture(id)->Surface(), nullptr);
    // A short stream gives no texture.
    CFileResource shortStream;
    // The rectangle needs 4 * 4 * 2 = 32 bytes and the stream offers 10.
    ASSERT_TRUE(shortStream.OpenMemory(pixels.data(), 10));
    EXPECT_EQ(m_d3d->CreateTextureFromData(&shortStream, 0, 4, 4, Rect{0, 0, 4, 4}), 0u);
    // A rectangle wider than the texture is read past, not written past.
    CFileResource wide;
    ASSERT_TRUE(wide.OpenMemory(pixels.data(), uint32_t(pixels.size() * 2)));
    // Rows are 8 pixels wide in the stream but 2 in the texture. The other 6 of each row must
    // still be consumed, or the second row would start in the wrong place.
    EXPECT_NE(m_d3d->CreateTextureFromData(&wide, 0, 2, 2, Rect{0, 0, 8, 2}), 0u);
}

TEST_F(TextureFileTest, FileTexturesAreDiscardedAndRestoredAsTheyWere) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // Half-transparent black: 0x8000 in the texture's A4R4G4B4.
    const std::string path = WriteTga("re.TGA", 2, 2, 0x88000000);
    const uint32_t id = m_d3d->LoadTexture(path.c_str(), 0, 0, 0, -1, -1);
    // Draws over white and returns a pixel from the middle of the square. It fetches the texture
    // by id each time, as a normal user would, so a discarded one is restored on the way.
    auto drawn = [&] {
        plat::raster::Fill(Target(), Target().Bounds(), 0xFFFF);
        m_d3d->SetTexture(0, m_d3d->GetTexture(id));
        DrawTexturedSquare(*m_d3d, 8);
        return Target().At(4, 4);
    };
    ASSERT_EQ(m_d3d->GetTexture(id)->Surface()->Pixels().At(1, 1), 0x8000);
    const uint16_t before = drawn();
    EXPECT_NE(before, 0xFFFF);
    // Giving up the last use comes first, then the budget of 0 makes the cache discard the pixels.
    // The entry itself stays, and the file must still exist for the restore.
    m_textureCache->ReleaseEntry(id);
    m_textureCache->SetBudget(0);
    // The cache is asked directly because the lookup and binding in drawn() restore the texture,
    // which would hide the discard.
    CTextureResource* t = static_cast<CTextureResource*>(m_textureCache->FindChild(id));
    EXPECT_TRUE(t->IsDiscarded());
    EXPECT_EQ(drawn(), before) << "restored by its next use, the 0x8000 pixels still drawn";
    ASSERT_NE(t->Surface(), nullptr);
    EXPECT_FALSE(t->Surface()->Pixels().HasColorKey());

    // A colour key the texture had goes with it through a discard.
    t->Surface()->Pixels().SetColorKey(0x8000, 0x8000);
    EXPECT_TRUE(t->Discard());
    EXPECT_TRUE(t->Restore());
    ASSERT_TRUE(t->Surface()->Pixels().HasColorKey());
    EXPECT_EQ(t->Surface()->Pixels().KeyLow(), 0x8000);
    EXPECT_EQ(drawn(), 0xFFFF);
}

TEST_F(TextureFileTest, CopiesFromSurfacesAndPicturesAreClipped) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    CSurfaceResource* s = m_dd->GetSurface(m_dd->CreateSurface(4, 4, 0));
    s->FillSurface(0x1234, nullptr);
    CTextureResource t;
    // A band hanging off the surface's corner copies what exists.
    ASSERT_NE(t.CreateFromSurface(s, 2, 2, 0, 4, 4), 0u);
    EXPECT_EQ(t.Surface()->Pixels().At(0, 0), 0x1234);
    EXPECT_EQ(t.Surface()->Pixels().At(1, 1), 0x1234);
    EXPECT_EQ(t.Surface()->Pixels().At(2, 2), 0);
    CDib pic;
    const std::vector<unsigned char> raw = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    ASSERT_TRUE(pic.LoadFromMemory(raw.data(), raw.size(), false, true));
    CTextureResource fromDib;
    ASSERT_NE(fromDib.CreateFromDib(&pic, 0, 2, 2, Rect{0, 0, 10, 10}, 1),
              0u);                                       // rectangle cut to the picture
    EXPECT_EQ(fromDib.Surface()->Pixels().At(0, 1), 1);  // bottom-up
    EXPECT_EQ(fromDib.Surface()->Pixels().At(1, 0), 4);
}

TEST_F(TextureFileTest, ColorKeyToAlphaClearsMagenta) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    CTextureResource* t = m_d3d->GetTexture(m_d3d->CreateTexture(0, 2, 1, kTexA4R4G4B4));
    t->Surface()->Pixels().At(0, 0) = 0xFF0F;
    t->Surface()->Pixels().At(1, 0) = 0xFF00;
    // Pixels matching the key lose their alpha but keep their colour: 0xFF0F becomes 0x0F0F. The
    // red pixel differs in blue alone and is left as it was.
    CTextureResource::ColorKeyToAlpha(t->Surface(), 255, 0, 255, 0);
    EXPECT_EQ(t->Surface()->Pixels().At(0, 0), 0x0F0F);
    EXPECT_EQ(t->Surface()->Pixels().At(1, 0), 0xFF00);
}

TEST_F(TextureFileTest, AddressModesComeFromTable127) {
    TablePlan layout;
    // Names are folded a character at a time: 0x83 0x41 is not 0x83 0x61, and
    // 0x95 0x5C is one character, not a separator.
    plat::ScopedCodePage cp(plat::CP_SHIFT_JIS);
    layout.rows = 6;
    ColumnPlan name;
    name.type = kColText;
    name.width = 32;
    // Row 3 repeats the name of row 0 in other letter case, and the later row wins. Row 1 is
    // empty, and an empty name looked up below must get the default, not this row's values.
    name.texts = {"Water.TGA", "", "sky.bmp", "WATER.tga", "\x83\x41.tga", "\x95\x5C.tga"};
    ColumnPlan u, v;
    u.type = v.type = kColByte;
    // The table counts modes from 0 and the device from 1, so a stored 2 is returned as 3. Row 3
    // with 3 and 1 therefore gives the 4 and 2 expected for water.tga.
    u.values = {{1}, {2}, {2}, {3}, {2}, {0}};
    v.values = {{2}, {2}, {0}, {1}, {3}, {2}};
    layout.columns = {name, u, v};
    std::string error;
    const std::vector<uint8_t> bytes = WriteDataTable(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    // The file name carries the table's number, which is how LoadDataTable(127) below finds it.
    // The folder is set before the device starts, so the table is there for the first lookup.
    m_dir.WriteFile("0127.Z5D", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    SetDatabaseFolder(m_dir.Path());
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    struct Case {
        const char* name;
        uint32_t u, v;
    };
    // Rows: Water.TGA (mirror, clamp), replaced by WATER.tga (border, mirror); sky.bmp (clamp, wrap).
    const Case cases[] = {
        {"Effect\\water.tga", 4, 2}, {"a/b/SKY.BMP", 3, 1},  {"nothing.bmp", 1, 1},    {"", 1, 1},
        {"\x83\x41.TGA", 3, 4},      {"\x83\x61.tga", 1, 1}, {"x\\\x95\x5C.tga", 1, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_d3d->GetAddressMode(c.name, 0), c.u) << c.name;
        EXPECT_EQ(m_d3d->GetAddressMode(c.name, 1), c.v) << c.name;
    }
    CDataTable table;
    ASSERT_TRUE(table.LoadDataTable(127));
    // The arguments are table, column and row: row 3 of the first mode column holds 3. With six
    // rows, 6 is the first row out of range; it gives 0, as do a negative row and a null table.
    EXPECT_EQ(GetTableEntryByte(&table, 1, 3), 3);
    EXPECT_EQ(GetTableEntryByte(&table, 1, 6), 0);
    EXPECT_EQ(GetTableEntryByte(&table, 1, -1), 0);
    EXPECT_EQ(GetTableEntryByte(nullptr, 1, 0), 0);
    // The folder setting outlives the fixture, whereas the temporary directory does not, so it is
    // not left pointing there for later tests.
    SetDatabaseFolder("");
}

}  // namespace
