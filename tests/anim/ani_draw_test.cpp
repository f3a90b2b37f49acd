// Animations drawn headless onto the render target: sprites of a texture
// sheet (plain, mirrored, tinted), a frame of an 8-bit picture blitted in
// software, and a child animation; the render command draws the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "anim/ambient_particle.h"
#include "anim/ani_mgr.h"
#include "anim/ani_node.h"
#include "anim/ani_object.h"
#include "anim/ani_object_hooks.h"
#include "anim/obj_ani.h"
#include "data/char_resource_mgr.h"
#include "graphics/device_set.h"
#include "graphics/dib.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/image_mgr.h"
#include "graphics/image_resource.h"
#include "graphics/sprite.h"
#include "graphics/tex_image.h"
#include "graphics/texture_resource.h"
#include "tests/anim/ani_test_util.h"
#include "tests/graphics/picture_fixture.h"
#include "tests/graphics/picture_helpers.h"
#include "tests/support/tool_run.h"
#include "tools/qmani/ani_tool.h"

using namespace anitest;

namespace {

constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF, kCyan = 0x07FF;

AniFileElement At(AniFileElement e, int16_t x, int16_t y) {
    e.flags |= ANI_IMAGE_OFFSET;
    e.x = x;
    e.y = y;
    return e;
}

AniFileElement Coloured(AniFileElement e, uint16_t argb4444) {
    e.flags |= ANI_IMAGE_COLOR;
    e.color = argb4444;
    return e;
}

void WriteAni(qmtest::TempDir& dir, uint32_t number, const AniFile& file) {
    char name[16];
    snprintf(name, sizeof name, "%04u.z5a", number);
    dir.WriteFile(name, WriteAniFile(file));
}

// Texture 1: a sheet with unit 0 (8 x 6, red left half, green right half)
// and unit 1 (8 x 6 white). Texture 2: a 16-bit picture of one 4 x 2 frame.
// Animation 1 shows, in one layer each: unit 0 at (0, 0), unit 0 mirrored at
// (20, 0), unit 1 tinted green at (40, 0), the picture tinted cyan at (60, 0)
// and animation 2 as a child at (0, 20), which shows the picture mirrored.
void WriteFixture(qmtest::TempDir& dir) {
    std::vector<uint16_t> sheet(256 * 256, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            sheet[size_t(y) * 256 + x] = x < 4 ? 0xFF00 : 0xF0F0;
            sheet[size_t(y) * 256 + 16 + x] = 0xFFFF;
        }
    dir.WriteFile("0001.DTX",
                  WriteDtxSheet(4, {qmtest::SheetUnit(0, 0, 8, 6), qmtest::SheetUnit(16, 0, 8, 6)}, 256, 256,
                                SheetToTiles(sheet.data(), 256, 256)));
    FramePicture picture;
    const uint16_t px[8] = {kBlue, kWhite, kRed, kGreen, kBlue, kWhite, kRed, kGreen};
    AddFrame(picture, px, 4, 2, 0xF81F);
    dir.WriteFile("0002.DTX", WriteDtxPicture(4, 1, picture));

    const AniFileElement hold = Hold(60);
    WriteAni(dir, 1,
             File(14, {Motion(0, {Direction(1, {
                                                   Layer({At(Image(0, 1, 0), 0, 0), hold}),
                                                   Layer({At(Image(0, 1, 0, ANI_IMAGE_MIRROR), 20, 0), hold}),
                                                   Layer({Coloured(At(Image(0, 1, 1), 40, 0), 0xF0F0), hold}),
                                                   Layer({Coloured(At(Image(0, 2, 0), 60, 0), 0xF0FF), hold}),
                                                   Layer({[] {
                                                              AniFileElement c = Child(0, 2);
                                                              c.y = 20;
                                                              return c;
                                                          }(),
                                                          Image(61)}),
                                               })})}));
    WriteAni(dir, 2, OneLayer({At(Image(0, 2, 0, ANI_IMAGE_SWITCH6), 0, 0), hold}));
}

class AniDrawTest : public PictureFixture {
protected:
    void SetUp() override {
        PictureFixture::SetUp();
        BringUpPictures();
        g_pObjSpriteMgr = &m_sprites;
        m_oldAniFolder = g_config.m_folders[FOLDER_ANIMATION];
        g_config.m_folders[FOLDER_ANIMATION] = m_dir.Path();
        g_pAniMgr = &m_anis;
        WriteFixture(m_dir);
    }
    void TearDown() override {
        m_anis.ReleaseAll();
        g_pAniMgr = nullptr;
        g_config.m_folders[FOLDER_ANIMATION] = m_oldAniFolder;
        m_sprites.DeleteAllChildren();
        g_pObjSpriteMgr = nullptr;
        PictureFixture::TearDown();
    }

    // Plays motion 0 of the animation at the screen point from its first frame.
    static void Start(CAniObject& object, uint32_t animation, int32_t x, int32_t y) {
        ASSERT_TRUE(object.SetAnimation(animation));
        object.SetMotion(0);
        object.SetScreenPosition(x, y, 0);
        object.Play(false);
        object.Update();
    }

    // Texture 3, white units of three sizes: unit 0 8 x 6, unit 1 12 x 10
    // anchored at (-2, -3), unit 2 20 x 4.
    void WriteSizesSheet() {
        const std::vector<uint16_t> sheet(256 * 256, 0xFFFF);
        m_dir.WriteFile("0003.DTX", WriteDtxSheet(4,
                                                  {qmtest::SheetUnit(0, 0, 8, 6),
                                                   qmtest::SheetUnit(16, 0, 12, 10, -2, -3),
                                                   qmtest::SheetUnit(32, 0, 20, 4)},
                                                  256, 256, SheetToTiles(sheet.data(), 256, 256)));
    }

    std::vector<uint16_t> Row(int x, int y, int n) {
        std::vector<uint16_t> row;
        for (int i = 0; i < n; ++i) row.push_back(TargetAt(x + i, y));
        return row;
    }

    plat::FakeClock m_clock{50000};
    plat::ScopedClock m_scopedClock{m_clock};
    CObjSpriteMgr m_sprites;
    CAniMgr m_anis;
    std::string m_oldAniFolder;
};

TEST_F(AniDrawTest, AFrameShowsSpritesPicturesAndChildren) {
    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(1));
    object.SetMotion(0);
    object.SetScreenPosition(100, 100, 0);
    object.Play(false);
    m_clock.Advance(5 * 33);
    object.Update();
    ClearTarget(0);
    object.Draw();

    using V = std::vector<uint16_t>;
    for (int y = 100; y < 106; ++y) {
        SCOPED_TRACE(y);
        // Unit 0 at its anchor.
        EXPECT_EQ(Row(100, y, 8), (V{kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen}));
        // Mirrored: left of the anchor, columns reversed.
        EXPECT_EQ(Row(112, y, 8), (V{kGreen, kGreen, kGreen, kGreen, kRed, kRed, kRed, kRed}));
        // White tinted by the node's colour (red 0, green 255, blue 0).
        EXPECT_EQ(Row(140, y, 8), V(8, kGreen));
    }
    EXPECT_EQ(TargetAt(108, 100), 0);
    EXPECT_EQ(TargetAt(111, 100), 0);
    EXPECT_EQ(TargetAt(100, 106), 0);
    // The picture in software, tinted by (0, 1, 1).
    EXPECT_EQ(Row(160, 100, 5), (V{kBlue, kCyan, 0, kGreen, 0}));
    EXPECT_EQ(Row(160, 101, 4), (V{kBlue, kCyan, 0, kGreen}));
    // The child animation at (0, 20) shows the picture mirrored by flag bit 6.
    EXPECT_EQ(Row(100, 120, 4), (V{kGreen, kRed, kWhite, kBlue}));
    EXPECT_EQ(Row(100, 121, 4), (V{kGreen, kRed, kWhite, kBlue}));
    // Bounds: the images of the layers (the child node counts for none).
    EXPECT_EQ(object.m_bounds, (AniRect{100, 100, 164, 106}));
    EXPECT_EQ(object.m_offScreen, 0);
}

TEST_F(AniDrawTest, AClipCutsASpriteWithItsTexture) {
    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(1));
    object.SetMotion(0);
    object.Play(false);
    m_clock.Advance(5 * 33);
    object.Update();
    using V = std::vector<uint16_t>;
    // Unit 0 (red left, green right) cut to columns 2-5 and rows 1-3.
    object.SetScreenPosition(100, 100, 0);
    object.m_clipOn = 1;
    object.m_clip = AniRect{102, 101, 106, 104};
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(Row(100, 100, 8), V(8, 0));
    for (int y = 101; y < 104; ++y)
        EXPECT_EQ(Row(100, y, 8), (V{0, 0, kRed, kRed, kGreen, kGreen, 0, 0})) << y;
    EXPECT_EQ(Row(100, 104, 8), V(8, 0));
    // The mirrored copy at (112, 100) is outside the clip: nothing of it.
    EXPECT_EQ(Row(112, 102, 8), V(8, 0));
    object.m_clipOn = 0;
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(Row(100, 100, 8), (V{kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen}));
}

TEST_F(AniDrawTest, MirroringByDirectionAndOwnerColours) {
    CAniObject object;
    Start(object, 2, 50, 50);
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(Row(50, 50, 4), (std::vector<uint16_t>{kGreen, kRed, kWhite, kBlue}));
    // Facing direction 4 mirrors as well: with flag bit 6 the two cancel out,
    // and the draw offset of the frame (0 wide of the anchor) is mirrored too.
    object.m_direction = 4;
    object.m_colorSwitch = 1;
    const uint8_t half[4] = {255, 128, 255, 255};
    std::copy(half, half + 4, object.m_drawColor);
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(Row(46, 50, 4), (std::vector<uint16_t>{kBlue, 0xFBFF, kRed, 0x03E0}));
}

// A sprite's alpha is the product of its object's, its layer's and its
// element's, each a fraction of 255; whole (255) when all three are whole.
// Each below 255 on its own, and all of them, must reach the sprite.
TEST_F(AniDrawTest, ASpriteCarriesEachOfItsThreeAlphas) {
    CAniObject object;
    Start(object, 1, 50, 50);
    auto* node = static_cast<CAniImageNode*>(object.GetAni()->m_pools[ANI_NODE_IMAGE]->At(0));
    ASSERT_TRUE(node && node->m_pSprite);
    AniFrameLayer* record = object.GetLayerRecord(0);
    ASSERT_TRUE(record);
    struct Case {
        uint16_t owner;
        uint32_t layer;
        uint8_t element;
        bool record = true;  // false: the node's layer has no record (past the object's layers); whole
    };
    const Case cases[] = {{255, 255, 255},       {254, 255, 255},       {255, 254, 255},
                          {255, 255, 254},       {100, 255, 255},       {255, 60, 255},
                          {255, 255, 0},         {100, 60, 200},        {300, 400, 255},
                          {255, 60, 255, false}, {100, 60, 255, false}, {255, 0, 254, false},
                          {100, 60, 200, false}, {300, 0, 255, false}};
    const int32_t layers = object.m_layerCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << " " << c.layer << " " << int(c.element)
                                        << (c.record ? "" : ", no record"));
        object.m_alpha = c.owner;
        record->m_alpha = c.layer;
        node->m_color[0] = c.element;
        object.m_layerCount = c.record ? layers : 0;
        node->PrepareSprite(50, 50);
        object.m_layerCount = layers;
        const uint32_t layer = c.record ? std::min<uint32_t>(c.layer, 255) : 255;
        const double product = 255.0 * (double(std::min<uint16_t>(c.owner, 255)) / 255.0) *
                               (double(layer) / 255.0) * (double(c.element) / 255.0);
        EXPECT_EQ(node->m_pSprite->Vertices()[0].diffuse >> 24, uint32_t(product));
    }
}

TEST_F(AniDrawTest, AfterimagesAreFadingSilhouettesOfTheFrame) {
    FakeField field;
    AniServiceSet services;
    services.field = &field;
    ScopedServices scoped(services);
    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(1));
    object.SetMotion(0);
    object.SetScreenPosition(100, 100, 0);
    object.SetOwner(reinterpret_cast<CChar*>(0x5000));
    object.Play(false);
    object.Update();
    object.StartTrail();
    object.UpdateTrail();
    EXPECT_TRUE(object.m_afterimages.empty());  // not before the interval has passed
    // The capture reads the frame's tiles: it must not count as writing them,
    // or every kept picture drawn from them would be drawn again.
    const auto tileVersions = [] {
        std::vector<uint64_t> versions;
        for (uint32_t n = 0; n < 2000; ++n) {
            CTexImage* image = g_pTexImageMgr->GetTexImage(n);
            for (int32_t t = 0; image && t < image->m_tileCount; ++t)
                if (CTextureResource* tile = image->GetTile(t); tile && tile->Surface())
                    versions.push_back(tile->Surface()->Pixels().Version());
        }
        return versions;
    };
    const std::vector<uint64_t> before = tileVersions();
    ASSERT_FALSE(before.empty());
    m_clock.Advance(51);
    object.Update();
    object.UpdateTrail();
    ASSERT_EQ(object.m_afterimages.size(), 1u);
    EXPECT_EQ(tileVersions(), before);
    const AniAfterimage a = object.m_afterimages[0];
    EXPECT_EQ(a.m_left, 100);
    EXPECT_EQ(a.m_width, 64);
    EXPECT_EQ(a.m_height, 6);
    EXPECT_EQ(object.m_screenX, 100);  // the position is back
    EXPECT_EQ(object.m_targetExplicit, 0);
    CTextureResource* texture = g_pDirect3D->GetTexture(a.m_texture);
    ASSERT_NE(texture, nullptr);
    const plat::raster::Surface& px = texture->Surface()->Pixels();
    // Sprites and the software frame leave white silhouettes; the rest stays clear.
    for (int x : {0, 7, 12, 19, 40, 47}) EXPECT_EQ(px.At(x, 3), 0xFFFF) << x;
    for (int x : {8, 11, 20, 39, 48, 59, 60}) EXPECT_EQ(px.At(x, 3), 0) << x;
    for (int x : {60, 63}) EXPECT_EQ(px.At(x, 1), 0xFFFF) << x;  // the 2-row frame

    // Drawn back as a blue quad that fades over 700 ms, following the map's scroll.
    field.view.m_cameraX = 0;
    ClearTarget(0);
    object.DrawTrail();
    const uint16_t ghost = TargetAt(100, 103);
    EXPECT_NE(ghost, 0);
    EXPECT_EQ(TargetAt(108, 103), 0);
    EXPECT_GT(ghost & 0x1F, (ghost >> 11) & 0x1F);  // more blue than red
    // The map scrolled 20 right since the capture: the afterimage stands
    // where it was on the map, 20 left on the screen.
    field.scroll = {20, 0};
    ClearTarget(0);
    object.DrawTrail();
    EXPECT_EQ(TargetAt(80, 103), ghost);
    EXPECT_EQ(TargetAt(88, 103), 0);
    EXPECT_EQ(TargetAt(100, 103), 0) << "a gap of the silhouette where it stood";
    field.scroll = {};
    m_clock.Advance(700);
    object.UpdateTrail();
    EXPECT_EQ(object.m_afterimages.size(), 2u);  // 700 ms old: still there
    m_clock.Advance(1);
    object.StopTrail();
    object.UpdateTrail();
    EXPECT_EQ(object.m_afterimages.size(), 1u);
    object.StartTrail();
    m_clock.Advance(51);
    object.UpdateTrail();
    EXPECT_EQ(object.m_afterimages.size(), 2u);
    EXPECT_NE(object.m_afterimages[0].m_time, a.m_time);  // the first one went
    EXPECT_EQ(g_pDirect3D->GetTexture(a.m_texture), nullptr);
    object.ClearTrail();
    EXPECT_TRUE(object.m_afterimages.empty());

    // Bounds of 255 pixels or more make no afterimage.
    object.m_bounds = AniRect{0, 0, 255, 10};
    EXPECT_FALSE(object.CaptureAfterimage());
    object.m_bounds = AniRect{0, 0, 254, 10};
    EXPECT_TRUE(object.CaptureAfterimage());
}

TEST_F(AniDrawTest, UnderlayShadowsAndHiddenObjects) {
    // Animation 3: the picture casting a shadow (flag bit 4). Animation 5, named
    // "Circle_Shadow": the shared circle shadow, motion 1 (size 1), direction 2.
    WriteAni(m_dir, 3, OneLayer({At(Image(0, 2, 0, ANI_IMAGE_SHADOW), 0, 0), Hold(60)}));
    WriteAni(m_dir, 5, OneLayer({At(Image(0, 2, 0), 10, 10), Hold(60)}, 14, 1, 2));
    AniServiceSet services;
    struct Names : IAniNameLookup {
        uint32_t FindAniByName(const char* name) override {
            return std::string(name) == "Circle_Shadow" ? 5u : 0u;
        }
    } names;
    services.names = &names;
    ScopedServices scoped(services);
    ScopedShadowSpriteFactory shadows(AniShadowSprites());
    CCharResourceMgr resources;
    g_pCharResourceMgr = &resources;
    const uint8_t oldCircle = g_options.GetByte(ANI_OPT_CIRCLE_SHADOW);
    const uint8_t oldHide = g_options.GetByte(ANI_OPT_HIDE_HIDEABLE);
    g_options.SetByte(ANI_OPT_CIRCLE_SHADOW, 0);
    g_options.SetByte(31, 0);  // hard shadows

    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(3));
    object.SetMotion(0);
    object.SetScreenPosition(50, 50, 0);
    object.SetUnderlay(true);
    object.Play(false);
    object.Update();
    ClearTarget(0xAAAA);
    object.Draw();
    // The frame's own shadow falls on its bottom row and is then drawn over;
    // nothing above it changes.
    EXPECT_EQ(Row(50, 49, 4), std::vector<uint16_t>(4, 0xAAAA));
    EXPECT_EQ(Row(50, 50, 4), (std::vector<uint16_t>{kBlue, kWhite, kRed, kGreen}));
    EXPECT_EQ(TargetAt(60, 60), 0xAAAA);
    // The circle shadow instead, when the option asks for it.
    g_options.SetByte(ANI_OPT_CIRCLE_SHADOW, 1);
    object.Draw();
    EXPECT_EQ(Row(60, 60, 4), (std::vector<uint16_t>{kBlue, kWhite, kRed, kGreen}));
    // Without the underlay there is no shadow pass.
    ClearTarget(0);
    object.SetUnderlay(false);
    object.Draw();
    EXPECT_EQ(TargetAt(60, 60), 0);
    // Hideable objects are not drawn while the option hides them.
    object.SetHideable(1);
    g_options.SetByte(ANI_OPT_HIDE_HIDEABLE, 1);
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(TargetAt(50, 50), 0);
    g_options.SetByte(ANI_OPT_CIRCLE_SHADOW, oldCircle);
    g_options.SetByte(ANI_OPT_HIDE_HIDEABLE, oldHide);
    g_pCharResourceMgr = nullptr;
}

TEST_F(AniDrawTest, PictureObjectsDrawOnlyTheChildrenBeforeThemselves) {
    const uint16_t grid[6] = {kRed, kGreen, kBlue, kRed, kGreen, kBlue};
    const std::string path =
        m_dir.WriteFile("pic.bin", WriteSpanPicture(MakeSpanPicture(grid, 3, 2, 0xF81F), false));
    CImageFileResource picture(path.c_str(), 2);
    CAniObject object, under, over;
    object.SetSpriteRef(&picture);
    object.SetScreenPosition(10, 10, 0);
    object.m_imageOffsetX = 5;
    ASSERT_TRUE(under.SetAnimation(2));
    ASSERT_TRUE(over.SetAnimation(2));
    under.AttachToParent(&object, -1);
    over.AttachToParent(&object, 1);
    under.SetMotion(0);
    over.SetMotion(0);
    over.m_drawOffsetY = 5;  // would show below the picture
    object.Play(false);
    object.Update();
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(Row(15, 10, 3), (std::vector<uint16_t>{kRed, kGreen, kBlue}));
    // Children take the parent's position: the one before the picture is drawn
    // (under it), the one after is not.
    EXPECT_EQ(Row(10, 10, 4), (std::vector<uint16_t>{kGreen, kRed, kWhite, kBlue}));
    EXPECT_EQ(Row(10, 15, 4), std::vector<uint16_t>(4, 0));
    over.DetachFromParent(&object);
    under.DetachFromParent(&object);
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(TargetAt(10, 10), 0);
    object.m_imageMode = 1;
    ClearTarget(0);
    object.Draw();
    EXPECT_EQ(Row(15, 10, 3), (std::vector<uint16_t>{kBlue, kGreen, kRed}));
    object.Release();
    EXPECT_EQ(object.m_pImage, nullptr);
}

TEST(AniRenderTest, RenderCommandWritesTheSameFrame) {
    plat::ScopedMessageBoxRecorder boxes;
    qmtest::TempDir dir, out;
    WriteFixture(dir);
    const std::string bmp = out.Path() + "/frame.bmp";
    const qmtest::ToolRun r = qmtest::RunTool(RunAniTool, {"render", dir.Path(), "1", "5", bmp, "--at", "100",
                                                           "100", "--width", "320", "--height", "200"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "bounds 100 100 164 106\n");
    CDib dib;
    ASSERT_TRUE(dib.LoadBmpFile(bmp.c_str()));
    ASSERT_TRUE(dib.ConvertTo16(2));
    EXPECT_EQ(dib.GetWidth(), 320);
    auto at = [&](int x, int y) { return dib.GetVisualRow(y)[x]; };
    EXPECT_EQ(at(100, 100), kRed);
    EXPECT_EQ(at(104, 100), kGreen);
    EXPECT_EQ(at(112, 100), kGreen);
    EXPECT_EQ(at(140, 103), kGreen);
    EXPECT_EQ(at(161, 101), kCyan);
    EXPECT_EQ(at(100, 120), kGreen);
    EXPECT_EQ(at(103, 121), kBlue);
    EXPECT_EQ(at(99, 100), 0);
    // The stage takes down every cache the device set made.
    EXPECT_EQ(g_pSurfaceCache, nullptr);
    EXPECT_EQ(g_pTextureCache, nullptr);
    EXPECT_EQ(g_pImageCache, nullptr);
    EXPECT_EQ(g_pSoundCache, nullptr);

    const qmtest::ToolRun missing = qmtest::RunTool(RunAniTool, {"render", dir.Path(), "9", "0", bmp});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("animation 9 cannot be loaded"), std::string::npos);
}

// A highlighted part (a child of a character's sprite) draws its frames
// brightened by 10 per channel; the shared picture is plain again for the
// next object, and the parent and the picture object of kind 1 likewise.
TEST_F(AniDrawTest, AHighlightedPartDrawsBrighterForItsOwnDrawOnly) {
    constexpr uint16_t kBrightGreen = 0x57EA, kBrightRed = 0xF94A, kBrightBlue = 0x515F;
    using V = std::vector<uint16_t>;
    const V plain{kGreen, kRed, kWhite, kBlue}, bright{kBrightGreen, kBrightRed, kWhite, kBrightBlue};
    CAniObject body, part, other;
    for (CAniObject* o : {&body, &part, &other}) ASSERT_TRUE(o->SetAnimation(2));
    part.AttachToParent(&body, 1);
    part.m_drawOffsetY = 4;  // below the body's frame
    part.m_highlight = 1;
    for (CAniObject* o : {&body, &part, &other}) o->SetMotion(0);
    body.SetScreenPosition(50, 50, 0);
    other.SetScreenPosition(50, 60, 0);
    body.Play(false);
    other.Play(false);
    body.Update();
    other.Update();
    ClearTarget(0);
    body.Draw();
    other.Draw();
    EXPECT_EQ(Row(50, 50, 4), plain) << "the body keeps its colours";
    EXPECT_EQ(Row(50, 54, 4), bright) << "the highlighted part";
    EXPECT_EQ(Row(50, 60, 4), plain) << "the picture is plain again for the next object";
    part.m_highlight = 0;
    ClearTarget(0);
    body.Draw();
    EXPECT_EQ(Row(50, 54, 4), plain);
    part.DetachFromParent(&body);

    const uint16_t grid[3] = {kRed, kGreen, kBlue};
    const std::string path =
        m_dir.WriteFile("lit.bin", WriteSpanPicture(MakeSpanPicture(grid, 3, 1, 0xF81F), false));
    CImageFileResource picture(path.c_str(), 2);
    CAniObject shown;
    shown.SetSpriteRef(&picture);
    shown.SetScreenPosition(10, 10, 0);
    shown.m_highlight = 1;
    ClearTarget(0);
    shown.Draw();
    EXPECT_EQ(Row(10, 10, 3), (V{kBrightRed, kBrightGreen, kBrightBlue}));
    EXPECT_FALSE(picture.m_highlight) << "the picture's own switch is back";
    shown.m_highlight = 0;
    ClearTarget(0);
    shown.Draw();
    EXPECT_EQ(Row(10, 10, 3), (V{kRed, kGreen, kBlue}));
    shown.Release();
}

// Characters of one kind share their animation and so its sprites. Each row
// changes a character between two frames (each frame updates the characters,
// then draws them), alone and beside another of its kind; what the second
// frame shows must be what the same characters show in a first frame of
// their own, drawn with sprites made anew.
TEST_F(AniDrawTest, ASpriteSharedOrNotShowsEveryChangeOfItsCharacter) {
    // Animation 7: unit 0, from frame 3 the same unit mirrored, both casting
    // their own shadow (not the circle) under an underlay; the projected one
    // falls under the unit itself, the offset one beside it. Direction 2:
    // unit 1 two pixels across; motion 1: unit 0 mirrored two pixels down.
    WriteAni(
        m_dir, 7,
        File(ANI_LATEST_VERSION,
             {Motion(0, {Direction(1, {Layer({At(Image(0, 1, 0, ANI_IMAGE_SHADOW), 0, 0),
                                              At(Image(3, 1, 0, ANI_IMAGE_MIRROR | ANI_IMAGE_SHADOW), 0, 0),
                                              Hold(60)})}),
                         Direction(2, {Layer({At(Image(0, 1, 1, ANI_IMAGE_SHADOW), 2, 0), Hold(60)})})}),
              Motion(1, {Direction(1, {Layer({At(Image(0, 1, 0, ANI_IMAGE_MIRROR | ANI_IMAGE_SHADOW), 0, 2),
                                              Hold(60)})})})}));
    const uint8_t oldCircle = g_options.GetByte(ANI_OPT_CIRCLE_SHADOW);
    g_options.SetByte(ANI_OPT_CIRCLE_SHADOW, 0);
    using Set = void (*)(CAniObject&);
    const Set projected = [](CAniObject& o) { o.SetUnderlay(true); };
    const Set offset = [](CAniObject& o) {
        o.SetUnderlay(true);
        o.m_underlayMode = 1;
    };
    struct Case {
        const char* name;
        uint32_t later;  // ms from the first frame to the second
        Set change;
        Set before = nullptr;  // the character's state from the start
    };
    const Case cases[] = {
        {"nothing", 33, [](CAniObject&) {}},
        {"next element, mirrored", 4 * 33, [](CAniObject&) {}},
        {"across", 33, [](CAniObject& o) { o.SetScreenPosition(131, 100, 0); }},
        {"down", 33, [](CAniObject& o) { o.SetScreenPosition(100, 97, 0); }},
        {"height", 33, [](CAniObject& o) { o.SetScreenPosition(100, 100, 6); }},
        {"draw offset", 33, [](CAniObject& o) { o.m_drawOffsetX = 5; }},
        {"colour", 33,
         [](CAniObject& o) {
             o.m_colorSwitch = 1;
             o.m_drawColor[1] = 64;
         }},
        {"dimmed", 33, [](CAniObject& o) { o.m_flag126 = 1; }},
        {"alpha", 33, [](CAniObject& o) { o.m_alpha = 100; }},
        {"offset shadow", 33,
         [](CAniObject& o) {
             o.m_underlayOn = 1;
             o.m_underlayMode = 1;
         }},
        // Turned or moved another way while the underlay stays on.
        {"another direction under the projected shadow", 33, [](CAniObject& o) { o.SetDirection(2); },
         projected},
        {"another direction under the offset shadow", 33, [](CAniObject& o) { o.SetDirection(2); }, offset},
        {"another motion under the projected shadow", 33, [](CAniObject& o) { o.SetMotion(1); }, projected},
        {"another motion under the offset shadow", 33, [](CAniObject& o) { o.SetMotion(1); }, offset},
        {"back from another direction under the offset shadow", 33, [](CAniObject& o) { o.SetDirection(1); },
         [](CAniObject& o) {
             o.SetDirection(2);
             o.SetUnderlay(true);
             o.m_underlayMode = 1;
         }},
    };
    auto run = [&](const Case& c, bool beside, bool seenBefore) {
        m_anis.ReleaseAll();  // the sprites are made anew
        CAniObject moving, standing;
        std::vector<CAniObject*> shown = {&moving};
        if (beside) shown.push_back(&standing);
        for (CAniObject* o : shown) {
            EXPECT_TRUE(o->SetAnimation(7));
            o->SetMotion(0);
            o->Play(false);
        }
        if (c.before) c.before(moving);
        moving.SetScreenPosition(100, 100, 0);
        standing.SetScreenPosition(60, 140, 0);
        auto frame = [&] {
            for (CAniObject* o : shown) o->Update();
            ClearTarget(0x8410);
            for (CAniObject* o : shown) o->Draw();
        };
        m_clock.Advance(33);
        if (seenBefore) frame();
        c.change(moving);
        m_clock.Advance(c.later);
        frame();
        std::vector<uint16_t> pixels;
        for (int y = 80; y < 160; ++y) {
            const std::vector<uint16_t> row = Row(40, y, 120);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
        return pixels;
    };
    for (bool beside : {false, true}) {
        const std::vector<uint16_t> unchanged = run(cases[0], beside, false);
        EXPECT_NE(std::count(unchanged.begin(), unchanged.end(), uint16_t(0x8410)),
                  ptrdiff_t(unchanged.size()));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (beside ? ", beside another" : ", alone"));
            const std::vector<uint16_t> anew = run(c, beside, false);
            if (&c != &cases[0]) {
                EXPECT_NE(anew, unchanged) << "the change shows";
            }
            if (c.before) {
                const Case still{c.name, c.later, [](CAniObject&) {}, c.before};
                EXPECT_NE(anew, run(still, beside, false)) << "the change shows from the state it starts in";
            }
            EXPECT_EQ(run(c, beside, true), anew);
        }
    }
    g_options.SetByte(ANI_OPT_CIRCLE_SHADOW, oldCircle);
}

// The bounds an object gives follow every change of its frames and of its
// place, however often they are asked for between changes, with the underlay
// and without it in turn (as a character's are each frame).
TEST_F(AniDrawTest, TheBoundsFollowEachChangeOfTheFramesAndThePlace) {
    WriteSizesSheet();
    // Animation 3, motion 0 direction 1: unit 0 then, from frame 5, unit 1 at
    // (2, 1) over unit 2 at (30, 0); direction 2: unit 1; motion 1: unit 2.
    // Animation 4: unit 0 in motions 0 and 1.
    const AniFileElement hold = Hold(60);
    WriteAni(m_dir, 3,
             File(14, {Motion(0, {Direction(1, {Layer({Image(0, 3, 0), At(Image(5, 3, 1), 2, 1), hold}),
                                                Layer({At(Image(0, 3, 2), 30, 0), hold})}),
                                  Direction(2, {Layer({Image(0, 3, 1), hold})})}),
                       Motion(1, {Direction(1, {Layer({Image(0, 3, 2), hold})})})}));
    WriteAni(m_dir, 4,
             File(14, {Motion(0, {Direction(1, {Layer({Image(0, 3, 0), hold})})}),
                       Motion(1, {Direction(1, {Layer({Image(0, 3, 0), hold})})})}));

    CAniObject object;
    Start(object, 3, 100, 100);
    struct Case {
        const char* change;
        std::function<void()> apply;
        AniRect bounds;
        AniRect plain = EmptyAniRect();  // without the underlay, where it differs
    };
    const Case cases[] = {
        {"none", [] {}, {100, 100, 150, 106}},
        {"the place", [&] { object.SetScreenPosition(140, 90, 0); }, {140, 90, 190, 96}},
        {"the draw offset",
         [&] {
             object.m_drawOffsetX = 5;
             object.m_drawOffsetY = -2;
         },
         {145, 88, 195, 94}},
        {"the next frame of a layer",
         [&] {
             m_clock.Advance(6 * 33);
             object.Update();
         },
         {145, 86, 195, 96}},
        {"the underlay, which doubles the widths",
         [&] { object.SetUnderlay(true); },
         {145, 86, 215, 96},
         {145, 86, 195, 96}},

        {"the underlay off", [&] { object.SetUnderlay(false); }, {145, 86, 195, 96}},
        {"another direction", [&] { object.SetDirection(2); }, {143, 85, 155, 95}},
        {"another motion", [&] { object.SetMotion(1); }, {145, 88, 165, 92}},
        {"another animation", [&] { ASSERT_TRUE(object.SetAnimation(4)); }, {145, 88, 153, 94}},
        {"the underlay again", [&] { object.SetUnderlay(true); }, {145, 88, 161, 94}, {145, 88, 153, 94}},
        {"the place under the underlay",
         [&] { object.SetScreenPosition(150, 90, 0); },
         {155, 88, 171, 94},
         {155, 88, 163, 94}},
        {"another animation under the underlay",
         [&] { ASSERT_TRUE(object.SetAnimation(3)); },
         {155, 88, 195, 92},
         {155, 88, 175, 92}},
        // Motion 1 played in direction 1, the one it has; motion 0 has direction 2.
        {"another motion under the underlay",
         [&] { object.SetMotion(0); },
         {153, 85, 177, 95},
         {153, 85, 165, 95}},
        {"another direction under the underlay",
         [&] { object.SetDirection(1); },
         {155, 88, 225, 94},
         {155, 88, 205, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        const AniRect plain = IsEmptyAniRect(c.plain) ? c.bounds : c.plain;
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(object.GetBounds(true, false), c.bounds) << "ask " << ask;
            EXPECT_EQ(object.GetWidth(), c.bounds.right - c.bounds.left);
            EXPECT_EQ(object.GetHeight(), c.bounds.bottom - c.bounds.top);
            EXPECT_EQ(object.GetBounds(false, false), plain) << "ask " << ask << ", without the underlay";
        }
    }
}

// An object that plays its frames again (a walker's steps come round every
// few frames) gives, at each frame of each pass, the bounds an object set up
// afresh for that frame alone gives, whatever changed between the passes;
// with the underlay and without it.
TEST_F(AniDrawTest, FramesSeenBeforeGiveTheBoundsOfAnObjectMadeAfresh) {
    WriteSizesSheet();
    // Animation 5: two layers stepping at other frames, so that one layer's
    // element stays while the other's changes. Direction 2 and motion 1 step
    // through other units; animation 6 holds the same frames in another order.
    const AniFileElement hold = Hold(60);
    auto walk = [&](uint16_t a, uint16_t b, uint16_t c) {
        return std::vector<AniFileLayer>{
            Layer({Image(0, 3, a), Image(2, 3, b), Image(4, 3, c), At(Image(6, 3, b), 3, 2), hold}),
            Layer({At(Image(0, 3, 2), 30, 0), At(Image(3, 3, 0), 30, 1), hold})};
    };
    WriteAni(m_dir, 5,
             File(14, {Motion(0, {Direction(1, walk(0, 1, 2)), Direction(2, walk(1, 2, 0))}),
                       Motion(1, {Direction(1, walk(2, 0, 1)), Direction(2, walk(0, 2, 1))})}));
    WriteAni(m_dir, 6,
             File(14, {Motion(0, {Direction(1, walk(2, 1, 0)), Direction(2, walk(1, 0, 2))}),
                       Motion(1, {Direction(1, walk(1, 2, 0)), Direction(2, walk(2, 1, 1))})}));

    struct Setting {
        uint32_t animation = 5;
        uint8_t motion = 0, direction = 1;
        bool underlay = false;
        int32_t x = 100, y = 100, offsetX = 0, offsetY = 0;
    };
    // Brings the object from one setting to the next as the game would, one
    // setter for each thing that changed.
    auto apply = [](CAniObject& o, const Setting& from, const Setting& to) {
        if (to.animation != from.animation) {
            ASSERT_TRUE(o.SetAnimation(to.animation));
        }
        if (to.animation != from.animation || to.motion != from.motion) o.SetMotion(to.motion);
        if (to.direction != from.direction) o.SetDirection(to.direction);
        if (to.underlay != from.underlay) o.SetUnderlay(to.underlay);
        if (to.x != from.x || to.y != from.y) o.SetScreenPosition(to.x, to.y, 0);
        o.m_drawOffsetX = to.offsetX;
        o.m_drawOffsetY = to.offsetY;
    };
    struct Case {
        const char* name;
        void (*change)(Setting&);
    };
    const Case cases[] = {
        {"none", [](Setting&) {}},
        {"none again", [](Setting&) {}},
        {"the place", [](Setting& s) { s.x = 140, s.y = 90; }},
        {"the draw offset", [](Setting& s) { s.offsetX = 5, s.offsetY = -2; }},
        {"the underlay", [](Setting& s) { s.underlay = true; }},
        {"another direction", [](Setting& s) { s.direction = 2; }},
        {"the underlay off", [](Setting& s) { s.underlay = false; }},
        {"another motion", [](Setting& s) { s.motion = 1; }},
        {"the first direction", [](Setting& s) { s.direction = 1; }},
        {"another animation", [](Setting& s) { s.animation = 6; }},
        {"the first motion and animation", [](Setting& s) { s.motion = 0, s.animation = 5; }},
    };
    CAniObject object;
    Setting setting;
    ASSERT_TRUE(object.SetAnimation(setting.animation));
    object.SetMotion(setting.motion);
    object.SetScreenPosition(setting.x, setting.y, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting next = setting;
        c.change(next);
        apply(object, setting, next);
        setting = next;
        object.Play(false);
        std::vector<AniRect> seen;
        for (int frame = 0; frame < 10; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            object.Update();
            // Made for this frame alone, so that it has seen no other.
            CAniObject fresh;
            ASSERT_TRUE(fresh.SetAnimation(setting.animation));
            fresh.SetMotion(setting.motion);
            fresh.SetDirection(setting.direction);
            fresh.SetUnderlay(setting.underlay);
            fresh.SetScreenPosition(setting.x, setting.y, 0);
            fresh.m_drawOffsetX = setting.offsetX;
            fresh.m_drawOffsetY = setting.offsetY;
            fresh.Play(false);
            fresh.m_startTime = object.m_startTime;
            fresh.Update();
            ASSERT_EQ(object.GetLayerRecord(0)->m_stepCurrent, fresh.GetLayerRecord(0)->m_stepCurrent);
            ASSERT_EQ(object.GetLayerRecord(1)->m_stepCurrent, fresh.GetLayerRecord(1)->m_stepCurrent);
            const AniRect bounds = fresh.GetBounds(true, false), plain = fresh.GetBounds(false, false);
            for (int ask = 0; ask < 2; ++ask) {
                EXPECT_EQ(object.GetBounds(true, false), bounds) << "ask " << ask;
                EXPECT_EQ(object.GetBounds(false, false), plain) << "ask " << ask << ", without the underlay";
            }
            if (std::find(seen.begin(), seen.end(), bounds) == seen.end()) seen.push_back(bounds);
            m_clock.Advance(33);
        }
        EXPECT_GE(seen.size(), 4u) << "the frames step";
    }
}

TEST_F(AniDrawTest, ASprayParticleIsDrawnWhereItsThrowHasTakenIt) {
    WriteSizesSheet();
    WriteAni(m_dir, 7, OneLayer({Image(0, 3, 0), Hold(60)}));  // an 8 x 6 white block
    CAniObject source;
    ASSERT_TRUE(source.SetAnimation(7));
    source.SetMotion(0);
    // The top left of the white block on the target, or (-1, -1).
    auto drawnAt = [&](AmbientParticle& p) {
        ClearTarget(0);
        p.m_pObject->Draw();
        for (int y = 0; y < Target().Height(); ++y)
            for (int x = 0; x < Target().Width(); ++x)
                if (TargetAt(x, y) == kWhite) return std::pair{x, y};
        return std::pair{-1, -1};
    };
    AmbientParticle p;
    // Thrown flat from map (48, 120), 20 high: tile (2, 10), on screen (144, 48).
    ASSERT_TRUE(p.Launch(source, 48.0f, 120.0f, 20.0f, 0.0f, 3.0f, false));
    p.Step(0);
    EXPECT_EQ(drawnAt(p), (std::pair{144, 28}));
    // t = 2: x 48 + 2 x 3 = 54, height 20 - 5 x 2 x 2 = 0; map (54, 120) is
    // (147, 46) on screen and the block stands on the ground there.
    m_clock.Advance(200);
    p.Step(200);
    EXPECT_EQ(drawnAt(p), (std::pair{147, 46}));
    EXPECT_EQ(p.m_pObject->m_mapX, 54);
    EXPECT_EQ(p.m_pObject->m_mapZ, 0);
}

}  // namespace
