#include "platform/frame_account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/byte_source.h"
#include "graphics/draw_pictures.h"
#include "graphics/frame_display.h"
#include "graphics/image_resource.h"
#include "graphics/math3d.h"
#include "graphics/span_image_format.h"
#include "graphics_fixture.h"
#include "tests/graphics/picture_helpers.h"

using plat::raster::Rect;
using plat::raster::Surface;

namespace {

// Frames drawn through the frame's begin and end as the main loop draws them:
// each case draws the same frames twice, with the account of the frame's
// writes off and on, and every frame must reach the screen the same. The
// writes of a frame depend on its number: frames 1 and 2 are the same as
// frame 0 but for what the case changes in frame 2 (after the writes it shares
// with frame 1, which are noted and not carried out), frame 3 is the same as
// frame 2 and frame 4 the same as frame 0.
class FrameAccountTest : public GraphicsFixture {
protected:
    struct Scene {
        plat::SurfacePtr ground, sprite;
        uint32_t texture = 0;
        std::unique_ptr<CImageFileResource> image;
    };

    // A picture of 6 x 4 pixels with a transparent corner, its colours from seed.
    static bool LoadPicture(CImageFileResource& image, uint16_t seed) {
        std::vector<uint16_t> grid(24);
        for (size_t i = 0; i < grid.size(); ++i) grid[i] = uint16_t(seed + i * 0x0841);
        grid[0] = 0xF81F;
        const std::vector<uint8_t> bytes =
            WriteSpanPicture(MakeSpanPicture(grid.data(), 6, 4, 0xF81F), false);
        CMemorySource source(bytes.data(), bytes.size());
        return image.LoadImage(source, 2, 128);
    }

    void MakeScene(Scene& s) {
        plat::DrawDevice* dev = m_dd->Device();
        plat::SurfaceDesc desc;
        desc.flags = plat::kDescCaps | plat::kDescWidth | plat::kDescHeight;
        desc.caps = plat::kCapsOffscreenPlain;
        desc.width = 800;
        desc.height = 600;
        ASSERT_EQ(dev->CreateSurface(desc, &s.ground), plat::kOk);
        desc.width = desc.height = 8;
        ASSERT_EQ(dev->CreateSurface(desc, &s.sprite), plat::kOk);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) s.ground->Pixels().At(x, y) = uint16_t((x * 7) ^ (y * 13));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) s.sprite->Pixels().At(x, y) = uint16_t(x == y ? 0xFFFF : 0xF81F + x);
        const uint32_t key[2] = {0xFFFF, 0xFFFF};
        dev->SetColorKey(s.sprite.get(), plat::kColorKeySrcBlt, key);
        s.texture = m_d3d->CreateTexture(0, 16, 16, kTexA4R4G4B4);
        CTextureResource* t = m_d3d->GetTexture(s.texture);
        ASSERT_NE(t, nullptr);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                t->Surface()->Pixels().At(x, y) = uint16_t(0xF000 | (x * 16 + y) * 13);
        s.image = std::make_unique<CImageFileResource>();
        ASSERT_TRUE(LoadPicture(*s.image, 0x1000));
    }

    // A quad of the scene's texture (or the white one) over (x, y)-(x + 30, y + 20).
    void Quad(CTextureResource* texture, int x, int y, uint32_t colour = 0xFF2040C0) {
        m_d3d->SetTexture(0, texture ? texture : m_d3d->GetWhiteTexture());
        const float x0 = float(m_d3d->ScreenToWorldX(x)), y0 = float(m_d3d->ScreenToWorldY(y));
        const float x1 = float(m_d3d->ScreenToWorldX(x + 30)), y1 = float(m_d3d->ScreenToWorldY(y + 20));
        const plat::raster::LitVertex v[4] = {{x0, y0, 0, 0, colour, 0, 0, 0},
                                              {x1, y0, 0, 0, colour, 0, 1, 0},
                                              {x1, y1, 0, 0, colour, 0, 1, 1},
                                              {x0, y1, 0, 0, colour, 0, 0, 1}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        m_d3d->DrawIndexed(v, 4, idx, 6);
    }

    // Draws with the world shrunk to half about its origin.
    void UnderHalfScale(const std::function<void()>& draw) {
        Matrix m;
        MatrixScaling(&m, 0.5f, 0.5f, 1.0f);
        m_d3d->SetWorldTransform(m);
        draw();
        SetIdentityMatrix(&m);
        m_d3d->SetWorldTransform(m);
    }

    void Keyed(Scene& s, int x, int y) {
        const Rect to{x, y, x + 8, y + 8};
        m_dd->Device()->Blt(m_d3d->GetRenderTarget()->Surface(), &to, s.sprite.get(), nullptr,
                            plat::kBltKeySrc);
    }

    // The writes every frame shares: the ground, a keyed blit, a textured and
    // a plain quad, a filled rectangle, the windows' quads with kept pictures.
    void Common(Scene& s) {
        plat::DrawDevice* dev = m_dd->Device();
        ASSERT_EQ(
            dev->Blt(m_d3d->GetRenderTarget()->Surface(), nullptr, s.ground.get(), nullptr, plat::kBltWait),
            plat::kOk);
        Keyed(s, 40, 50);
        Quad(m_d3d->GetTexture(s.texture), 100, 100);
        Quad(nullptr, 300, 200, 0x80FF0000);
        m_d3d->FillRect(500, 97, 530, 103, 0xFF00FF00);
        s.image->Draw(m_d3d->GetRenderTarget(), 150, 150, nullptr, 255);
        CPicturePhase phase;
        Quad(nullptr, 250, 570);
        Quad(m_d3d->GetTexture(s.texture), 260, 560, 0xC0FFFFFF);
    }

    // The sprite's pixel (4, 7) changed in frame 2 for a keyed blit of the
    // part `from`, and put back after it (the next frame's first blit of the
    // sprite reads it whole).
    void RedrawnSprite(Scene& s, int f, const Rect& from) {
        uint16_t& pixel = s.sprite->Pixels().At(4, 7);
        const uint16_t was = pixel;
        if (f == 2) pixel = 0x7BEF;
        const Rect to{700, 500, 700 + from.Width(), 500 + from.Height()};
        m_dd->Device()->Blt(m_d3d->GetRenderTarget()->Surface(), &to, s.sprite.get(), &from,
                            plat::kBltKeySrc);
        s.sprite->Pixels().At(4, 7) = was;
    }

    using Change = std::function<void(Scene&, int frame)>;

    // The pictures shown by frames 0-4 of a case, and how many frames the account left out.
    // between: run after each frame's present, before the next frame begins.
    std::vector<Surface> Run(const Change& change, bool accounted, uint64_t* skipped,
                             const Change& between = nullptr) {
        Scene s;
        MakeScene(s);
        plat::FrameAccount& account = m_dd->Device()->Frames();
        account.SetEnabled(accounted);
        const uint64_t skippedBefore = account.GetCounts().framesSkipped;
        CFrameDisplay display;
        std::vector<Surface> shown;
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_TRUE(display.BeginScene());
            {
                // One phase of kept pictures a frame, as the window manager's:
                // the phases opened within it go on with its numbering.
                CPicturePhase phase;
                Common(s);
                change(s, frame == 2 || frame == 3 ? 2 : 0);
            }
            display.EndScene(0);
            shown.push_back(*m_display->LastFrame());
            if (between) between(s, frame == 2 || frame == 3 ? 2 : 0);
        }
        if (skipped) *skipped = account.GetCounts().framesSkipped - skippedBefore;
        m_d3d->ReleaseTexture(s.texture);
        m_d3d->SetTexture(0, nullptr);
        return shown;
    }
};

TEST_F(FrameAccountTest, AFrameLeftOutShowsWhatDrawingItShows) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    struct Case {
        const char* name;
        Change change;             // frame 1 is as frame 0; frame 2 changes
        uint64_t skipped;          // frames left out: 1, and 3 when it is the same as 2
        Change between = nullptr;  // after frames 2 and 3 with 2, after the others with 0
    };
    const Case cases[] = {
        {"a keyed blit moves", [this](Scene& s, int f) { Keyed(s, 60 + f, 70); }, 2},
        {"a fill of a rectangle",
         [this](Scene&, int f) {
             const Rect r{10, 500 + f, 40, 520};
             m_d3d->GetRenderTarget()->FillSurface(0x1234u + f, &r);
         },
         2},
        {"a quad's colour",
         [this](Scene&, int f) { Quad(nullptr, 400, 400, 0xFF102030 + uint32_t(f) * 0x40); }, 2},
        {"a quad's blend mode",
         [this](Scene& s, int f) {
             m_d3d->SetBlendMode(uint8_t(f == 2 ? 1 : 0));
             Quad(m_d3d->GetTexture(s.texture), 410, 300, 0x80FFFFFF);
             m_d3d->SetBlendMode(0);
         },
         2},
        // Keys whose ends are compared where the caller holds them: the
        // pixels of a small source (a text drawn anew into a scratch surface
        // each frame), rows of a part of it apart by the surface's pitch, and
        // the vertices and indices of a draw.
        {"a pixel in the last row of a small source's part, redrawn in place",
         [this](Scene& s, int f) {
             RedrawnSprite(s, f, Rect{2, 1, 6, 8});
         },
         2},
        {"a pixel in the last row of a small source, redrawn in place",
         [this](Scene& s, int f) {
             RedrawnSprite(s, f, Rect{0, 0, 8, 8});
         },
         2},
        {"the indices of a draw, its vertices the same",
         [this](Scene&, int f) {
             m_d3d->SetTexture(0, m_d3d->GetWhiteTexture());
             const float x0 = float(m_d3d->ScreenToWorldX(600)), y0 = float(m_d3d->ScreenToWorldY(400));
             const float x1 = float(m_d3d->ScreenToWorldX(640)), y1 = float(m_d3d->ScreenToWorldY(440));
             const uint32_t c = 0xFF30C060;
             const plat::raster::LitVertex v[4] = {{x0, y0, 0, 0, c, 0, 0, 0},
                                                   {x1, y0, 0, 0, c, 0, 1, 0},
                                                   {x1, y1, 0, 0, c, 0, 1, 1},
                                                   {x0, y1, 0, 0, c, 0, 0, 1}};
             const uint16_t quad[6] = {0, 1, 2, 2, 3, 0}, twice[6] = {0, 1, 2, 0, 1, 2};
             m_d3d->DrawIndexed(v, 4, f == 2 ? twice : quad, 6);
         },
         2},
        {"a picture moves",
         [this](Scene& s, int f) {
             s.image->DrawMirrored(m_d3d->GetRenderTarget(), 170 + f, 150, nullptr, 255);
         },
         2},
        {"a picture brightened for one draw",
         [this](Scene& s, int f) {
             s.image->m_highlight = f == 2;
             s.image->Draw(m_d3d->GetRenderTarget(), 180, 150, nullptr, 255);
             s.image->m_highlight = false;
         },
         2},
        {"a picture loaded anew after its draw",
         [this](Scene& s, int f) {
             if (f != 2) return;
             ASSERT_TRUE(LoadPicture(*s.image, 0x2000));
             s.image->Draw(m_d3d->GetRenderTarget(), 190, 150, nullptr, 255);
         },
         1},
        {"the texels a quad samples, between frames",
         [this](Scene& s, int f) {
             CTextureResource* tex = m_d3d->GetTexture(s.texture);
             // Written after the frame's last draw from it: seen from the next frame on.
             Quad(tex, 500, 300);
             if (f == 2) tex->Surface()->Pixels().At(3, 3) ^= 0x0FFF;
         },
         1},
        {"the texels a quad samples, between two draws of it",
         [this](Scene& s, int f) {
             if (f != 2) return;
             CTextureResource* tex = m_d3d->GetTexture(s.texture);
             tex->Surface()->Pixels().At(5, 5) ^= 0x0F0F;
             Quad(tex, 600, 100);
         },
         1},
        {"the colour key of a blitted sprite",
         [this](Scene& s, int f) {
             if (f != 2) return;
             const uint32_t key[2] = {0xF81F, 0xF81F};
             m_dd->Device()->SetColorKey(s.sprite.get(), plat::kColorKeySrcBlt, key);
             Keyed(s, 700, 10);
         },
         1},
        {"a texture let go after its draw",
         [this](Scene& s, int f) {
             if (f != 2) return;
             m_d3d->SetTexture(0, nullptr);
             m_d3d->ReleaseTexture(s.texture);
             s.texture = m_d3d->CreateTexture(0, 16, 16, kTexA4R4G4B4);
             Quad(m_d3d->GetTexture(s.texture), 100, 130);
         },
         1},
        {"a pixel written straight into the target's row",
         [this](Scene&, int f) {
             if (f == 2) Target().Row(300)[790] = 0x1234;
         },
         1},
        {"a pixel under a lock",
         [this](Scene&, int f) {
             if (f != 2) return;
             plat::DrawSurface* target = m_d3d->GetRenderTarget()->Surface();
             plat::LockInfo lock;
             ASSERT_EQ(m_dd->Device()->Lock(target, &lock), plat::kOk);
             reinterpret_cast<uint16_t*>(lock.bits + 200 * lock.pitch)[17] = 0x1234;
             m_dd->Device()->Unlock(target);
         },
         1},
        // Draws the account does not note: what is noted must be carried out
        // before such a draw works out its own transform, not inside it.
        {"a draw of the second vertex kind under a transform of its own",
         [this](Scene&, int f) {
             if (f != 2) return;
             UnderHalfScale([this] {
                 m_d3d->SetTexture(0, m_d3d->GetWhiteTexture());
                 const float x0 = float(m_d3d->ScreenToWorldX(100)), y0 = float(m_d3d->ScreenToWorldY(300));
                 const float x1 = float(m_d3d->ScreenToWorldX(200)), y1 = float(m_d3d->ScreenToWorldY(380));
                 const uint32_t c = 0xFF00C000;
                 const plat::raster::LitVertex2 v[4] = {{x0, y0, 0, c, 0, 0, 0, 0, 0},
                                                        {x1, y0, 0, c, 0, 1, 0, 1, 0},
                                                        {x1, y1, 0, c, 0, 1, 1, 1, 1},
                                                        {x0, y1, 0, c, 0, 0, 1, 0, 1}};
                 const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
                 m_d3d->DrawIndexed(v, 4, idx, 6);
             });
         },
         1},
        {"a depth-tested draw under a transform of its own",
         [this](Scene&, int f) {
             if (f != 2) return;
             m_d3d->ClearDepth();
             m_d3d->Device()->State().zEnable = true;
             UnderHalfScale([this] { Quad(nullptr, 100, 300, 0xFF00C000); });
             m_d3d->Device()->State().zEnable = false;
         },
         1},
        // The ground is one big surface, known to the account by its version:
        // written while no frame is open, it is seen only by that.
        {"the ground's pixels, written between frames", [](Scene&, int) {}, 2,
         [](Scene& s, int f) {
             if (f == 2) s.ground->Pixels().At(400, 300) ^= 0x0FFF;
         }},
        {"the ground's pixels, written under a lock between frames", [](Scene&, int) {}, 2,
         [this](Scene& s, int f) {
             if (f != 2) return;
             plat::LockInfo lock;
             ASSERT_EQ(m_dd->Device()->Lock(s.ground.get(), &lock), plat::kOk);
             reinterpret_cast<uint16_t*>(lock.bits + 310 * lock.pitch)[410] ^= 0xF00F;
             m_dd->Device()->Unlock(s.ground.get());
         }},
        // Draws through the kept pictures, noted and then carried out in the
        // middle of the phase when a later draw of it differs: the pictures
        // are compared and put back by the number each draw took.
        {"a quad among the kept pictures",
         [this](Scene& s, int f) {
             CPicturePhase phase;
             Quad(m_d3d->GetTexture(s.texture), 20, 300);
             Quad(nullptr, 30, 310, 0xFF203040 + uint32_t(f) * 0x40);
             Quad(m_d3d->GetTexture(s.texture), 40, 320, 0xC0FFFFFF);
         },
         2},
        {"a read of the target, copied onto it",
         [this](Scene&, int f) {
             // Read between two quads, over the first and under the second:
             // what the frame has drawn so far, not what the last frame ended with.
             Quad(nullptr, 400, 450, 0xFF3060F0);
             if (f == 2) {
                 const Surface& target = Target();
                 const uint16_t seen = target.At(420, 465);
                 Target().At(0, 599) = seen;
             }
             Quad(nullptr, 410, 460, 0xFFF0A020);
         },
         1},
    };
    plat::FrameAccount& account = m_dd->Device()->Frames();
    const auto setChecking = [&](bool on) {
        account.SetChecking(on);
        m_d3d->Pictures().SetChecking(on);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setChecking(true);
        const std::vector<Surface> drawn = Run(c.change, false, nullptr, c.between);
        // Checking, a frame left out and a picture put back are drawn anyway
        // and compared; not checking, as the program runs, they show what the
        // target and the pictures kept.
        for (bool checking : {true, false}) {
            SCOPED_TRACE(checking ? "checking" : "not checking");
            setChecking(checking);
            uint64_t skipped = 0;
            const std::vector<Surface> shown = Run(c.change, true, &skipped, c.between);
            ASSERT_EQ(drawn.size(), shown.size());
            for (size_t i = 0; i < drawn.size(); ++i)
                EXPECT_EQ(qmtest::DifferentPixels(drawn[i], shown[i]), 0) << "frame " << i;
            EXPECT_EQ(skipped, c.skipped);
        }
        // The change shows in frame 2, or in frame 3 for one made after the frame's last use.
        EXPECT_NE(qmtest::DifferentPixels(drawn[1], drawn[2]) + qmtest::DifferentPixels(drawn[1], drawn[3]),
                  0);
    }
    setChecking(true);
}

// Checking, a frame left out is drawn again from its ops onto a copy of the
// target and compared with the target: a target that no longer holds the
// last frame's picture, though nothing the account sees wrote it, is reported.
TEST_F(FrameAccountTest, TheCheckFindsAKeptPictureWrittenBehindTheAccount) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    Scene s;
    MakeScene(s);
    plat::FrameAccount& account = m_dd->Device()->Frames();
    account.SetEnabled(true);
    account.SetChecking(true);
    CFrameDisplay display;
    const auto frame = [&] {
        EXPECT_TRUE(display.BeginScene());
        Common(s);
        display.EndScene(0);
    };
    // A row taken before the frames: a write through it later is not seen.
    uint16_t* row = Target().Row(300);
    const char* const report =
        "frame account: a frame left out .* differs from its ops drawn again, first at \\(790,300\\)";
    const uint64_t checked = account.GetCounts().framesChecked;
    frame();
    frame();
    EXPECT_EQ(account.GetCounts().framesChecked, checked + 1);
    EXPECT_DEATH(
        {
            row[790] ^= 0x1234;
            frame();
        },
        report);
    // Of a long still stretch, the first frames left out are checked, then one
    // in sixteen: a write late in it is still found within sixteen frames.
    for (int i = 0; i < 39; ++i) frame();
    EXPECT_EQ(account.GetCounts().framesChecked, checked + 6) << "the 1st, 2nd, 4th, 8th, 16th and 32nd";
    EXPECT_DEATH(
        {
            row[790] ^= 0x1234;
            for (int i = 0; i < 16; ++i) frame();
        },
        report);
    m_d3d->ReleaseTexture(s.texture);
    m_d3d->SetTexture(0, nullptr);
}

// A present while a frame is open copies what the frame has drawn so far,
// though the frame's draws so far are the last frame's and are only noted
// (frames 0 and 1 are presented at their end only, frames 2 and 3 in the
// middle as well).
TEST_F(FrameAccountTest, APresentInTheMiddleOfAFrameShowsWhatTheFrameHasDrawnSoFar) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    const auto run = [this](bool accounted) {
        Scene s;
        MakeScene(s);
        m_dd->Device()->Frames().SetEnabled(accounted);
        CFrameDisplay display;
        std::vector<Surface> shown;
        for (int frame = 0; frame < 4; ++frame) {
            EXPECT_TRUE(display.BeginScene());
            Common(s);
            if (frame >= 2) {
                m_dd->Present(false);
                shown.push_back(*m_display->LastFrame());
            }
            Quad(nullptr, 400, 400, 0xFFFF0000);
            display.EndScene(0);
            shown.push_back(*m_display->LastFrame());
        }
        m_d3d->ReleaseTexture(s.texture);
        m_d3d->SetTexture(0, nullptr);
        return shown;
    };
    const std::vector<Surface> drawn = run(false);
    const std::vector<Surface> shown = run(true);
    ASSERT_EQ(drawn.size(), shown.size());
    EXPECT_NE(qmtest::DifferentPixels(drawn[1], drawn[2]), 0);
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(qmtest::DifferentPixels(drawn[i], shown[i]), 0) << "present " << i;
}

TEST_F(FrameAccountTest, AfterARunOfChangingFramesStandingFramesAreLeftOutAgain) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    // 60 frames with a sprite moving and then standing from frame 24 on: the
    // moving run goes past the frames after which only a few are accounted
    // for, and the standing frames must be left out again, every frame
    // showing what drawing it shows.
    const auto run = [this](bool accounted, uint64_t* skippedAfter, uint64_t* accountedMoving) {
        Scene s;
        MakeScene(s);
        plat::FrameAccount& account = m_dd->Device()->Frames();
        account.SetEnabled(accounted);
        CFrameDisplay display;
        std::vector<Surface> shown;
        uint64_t skipped = 0;
        const uint64_t drawnBefore = account.GetCounts().framesDrawn;
        for (int frame = 0; frame < 60; ++frame) {
            if (frame == 24) {
                skipped = account.GetCounts().framesSkipped;
                *accountedMoving = account.GetCounts().framesDrawn - drawnBefore;
            }
            EXPECT_TRUE(display.BeginScene());
            Common(s);
            Keyed(s, 600 + std::min(frame, 24) * 3, 400);
            display.EndScene(0);
            shown.push_back(*m_display->LastFrame());
        }
        *skippedAfter = account.GetCounts().framesSkipped - skipped;
        m_d3d->ReleaseTexture(s.texture);
        m_d3d->SetTexture(0, nullptr);
        return shown;
    };
    uint64_t unused = 0, skipped = 0, accountedMoving = 0;
    const std::vector<Surface> drawn = run(false, &unused, &unused);
    const std::vector<Surface> shown = run(true, &skipped, &accountedMoving);
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(qmtest::DifferentPixels(drawn[i], shown[i]), 0) << i;
    // While moving, most frames went unaccounted for; frame 24 is the first
    // standing one, and at most a round of the sparse accounting passes
    // before the next frame like it is left out.
    EXPECT_LT(accountedMoving, 16u);
    EXPECT_GE(skipped, 59 - 24 - plat::FrameAccount::kProbeFrames - 1);
}

}  // namespace
