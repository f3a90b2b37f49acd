/*
 * Writes small texture files, loads them by number through the image manager and checks the tiles,
 * frames, reference counts and message boxes that result. The later tests make sprites from units
 * of such sheets, place and draw them on a render target and read the pixels back. Sheet pixels
 * are computed from their coordinates, so a pixel found in a tile or on the target shows which
 * part of the sheet it came from. A file has to be written before its number is first asked for,
 * and a sprite placed before it is drawn.
 */
#include "graphics/tex_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/pack_writer.h"
#include "graphics/image_resource.h"
#include "graphics/sprite.h"
#include "picture_fixture.h"
#include "picture_helpers.h"

namespace {

using plat::raster::PixelFormat;
using qmtest::SheetUnit;

// A sheet of columns x rows tiles whose pixel (x, y) is Texel(x, y).
uint16_t Texel(int x, int y) {
    // The top nibble is alpha, so each pixel is opaque in ARGB4444 and only the colour bits vary.
    // Texel(3, 4) is 21 + 12 = 33, giving 0xF021; one step right adds 7 and one step down adds 3,
    // so swapped axes or a shifted origin show up. The mask wraps large sums: (511, 255) gives
    // 4342, which becomes 0xF0F6.
    return uint16_t(0xF000 | ((x * 7 + y * 3) & 0x0FFF));
}

std::vector<uint16_t> Sheet(uint32_t w, uint32_t h) {
    std::vector<uint16_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = Texel(int(x), int(y));
    return px;
}

class TexImageTest : public PictureFixture {
protected:
    // The base fixture is set up first, then the picture objects; SpriteTest relies on both having
    // run before it adds its own manager.
    void SetUp() override {
        PictureFixture::SetUp();
        BringUpPictures();
    }

    // An empty sheet argument stands for the computed pattern; a test that needs particular pixels
    // passes its own w x h pixels in row order. The name is the image number padded to four
    // digits, so "0005" is what CreateNewTexImage(5) loads.
    void WriteSheet(const std::string& name, uint8_t version, const std::vector<DtxUnit>& units, uint32_t w,
                    uint32_t h, std::vector<uint16_t> sheet = {}) {
        if (sheet.empty()) sheet = Sheet(w, h);
        WriteTexture(name, WriteDtxSheet(version, units, w, h, SheetToTiles(sheet.data(), w, h)));
    }

    // Goes through GetTile on each call, so the first use on a new sheet also makes its tiles
    // load. The tile must exist, since the pointer is not checked here.
    uint16_t TileTexel(CTexImage* image, int tile, int x, int y) {
        return image->GetTile(tile)->Surface()->Pixels().At(x, y);
    }
};

TEST_F(TexImageTest, MagentaIsTransparentBeforeVersionFour) {
    std::vector<uint16_t> sheet = Sheet(256, 256);
    sheet[0] = 0xFF0F;  // opaque magenta
    // An ordinary colour beside the magenta one, to show that the neighbouring pixel is left as it
    // was.
    sheet[1] = 0xF123;
    // Both files hold the same pixels and units, so a difference between the two images can come
    // only from the version.
    WriteSheet("0003", 3, {SheetUnit(0, 0, 8, 8)}, 256, 256, sheet);
    WriteSheet("0004", 4, {SheetUnit(0, 0, 8, 8)}, 256, 256, sheet);
    CTexImage* v3 = m_texImages.CreateNewTexImage(3);
    CTexImage* v4 = m_texImages.CreateNewTexImage(4);
    ASSERT_TRUE(v3 && v3->IsSheet() && v4 && v4->IsSheet());
    EXPECT_EQ(v3->m_number, 3);
    EXPECT_EQ(v3->m_version, 3);
    // Only the alpha nibble is cleared, 0xFF0F to 0x0F0F; the colour bits stay magenta.
    EXPECT_EQ(TileTexel(v3, 0, 0, 0), 0x0F0F);
    EXPECT_EQ(TileTexel(v3, 0, 1, 0), 0xF123);
    EXPECT_EQ(TileTexel(v4, 0, 0, 0), 0xFF0F);
    EXPECT_EQ(TileTexel(v4, 0, 5, 9), Texel(5, 9));
    EXPECT_STREQ(v4->m_fileName, "0004");
}

TEST_F(TexImageTest, SheetOf300PixelsIsOneTileAndItsTexturesGoWithIt) {
    // 300 pixels hold one whole tile of 256 in each direction. The remaining 44 columns and rows
    // make no tile, while the image still reports the full width of 300.
    auto bytes = WriteDtxSheet(4, {SheetUnit(10, 10, 100, 100), SheetUnit(0, 0, 5, 5)}, 300, 300,
                               SheetToTiles(Sheet(300, 300).data(), 300, 300));
    bytes.resize(bytes.size() + 3 * DTX_TILE_BYTES, 0x55);  // pixel data beyond the whole tiles
    WriteTexture("1999", bytes);
    CTexImage* image = m_texImages.CreateNewTexImage(1999);
    ASSERT_TRUE(image && image->IsSheet());
    EXPECT_EQ(image->m_tileCount, 1);
    EXPECT_EQ(image->TotalUnits(), 2);
    EXPECT_EQ(image->m_sheetWidth, 300);
    // The last pixel of the tile, 0xF9F6. Reading it also makes the tile load, which the texture
    // count on the next line depends on.
    EXPECT_EQ(TileTexel(image, 0, 255, 255), Texel(255, 255));
    EXPECT_EQ(m_textureCache->ChildCount(), 2);  // the tile and the image manager's work texture
    EXPECT_EQ(image->GetTile(0)->m_tileUses, 1);
    // Creating an image leaves its count at 0, and releasing at 0 keeps the image. With the count
    // set to 1 by hand, one release reaches zero and frees the image with its tile, so the cache
    // falls from 2 textures to 1.
    image->m_refCount = 1;
    EXPECT_TRUE(m_texImages.ReleaseTexImage(1999));
    EXPECT_EQ(m_texImages.GetTexImage(1999), nullptr);
    EXPECT_EQ(m_textureCache->ChildCount(), 1);
}

TEST_F(TexImageTest, SheetTakesNoTexturesUntilATileIsAskedFor) {
    WriteSheet("0005", 3, {SheetUnit(0, 0, 8, 8)}, 512, 256);
    CTexImage* image = m_texImages.CreateNewTexImage(5);
    ASSERT_TRUE(image && image->IsSheet());
    EXPECT_EQ(image->m_tileCount, 2);
    EXPECT_EQ(image->TotalUnits(), 1);
    // Only the work texture: the sheet of a window that stays closed costs nothing.
    EXPECT_EQ(m_textureCache->ChildCount(), 1);
    // Tile 1 starts at sheet column 256, so its pixel (3, 4) is sheet pixel (259, 4), or 0xF721.
    // The count rises by 2 although only one tile was asked for.
    EXPECT_EQ(TileTexel(image, 1, 3, 4), Texel(256 + 3, 4));  // the first ask reads every tile
    EXPECT_EQ(m_textureCache->ChildCount(), 3);
    EXPECT_EQ(TileTexel(image, 0, 3, 4), Texel(3, 4));
    EXPECT_EQ(m_textureCache->ChildCount(), 3);
    // The tiles are numbered 0 and 1, so 2 is the first index past the end and gives null.
    EXPECT_EQ(image->GetTile(2), nullptr);
}

TEST_F(TexImageTest, BadSheetsLoadEmpty) {
    // 4096 / 256 is 16 tiles each way, and the file carries no pixel data for them.
    WriteTexture("0007", WriteDtxSheet(4, {SheetUnit(0, 0, 1, 1)}, 4096, 4096, {}));  // 256 tiles
    auto shortTiles = WriteDtxSheet(4, {SheetUnit(0, 0, 1, 1)}, 512, 256, std::vector<uint16_t>(2 * 65536));
    // Cuts one 16-bit pixel from the second of two tiles; a sheet that is short by even that much
    // is refused as a whole.
    shortTiles.resize(shortTiles.size() - 2);
    WriteTexture("0008", shortTiles);
    for (uint32_t n : {7u, 8u, 9u /* missing */}) {
        CTexImage* image = m_texImages.CreateNewTexImage(n);
        // A failed load still returns an image object, so callers have to look at IsSheet or
        // GetPicture and not just at the pointer.
        ASSERT_TRUE(image) << n;
        EXPECT_FALSE(image->IsSheet()) << n;
        EXPECT_EQ(image->TotalUnits(), 0) << n;
        EXPECT_EQ(image->GetTile(0), nullptr) << n;
    }
    EXPECT_EQ(m_textureCache->ChildCount(), 1);  // only the work texture
}

TEST_F(TexImageTest, PicturesAndTheirFrames) {
    FramePicture pic;
    pic.palette.assign(256, 0);
    pic.palette[3] = 0xF800;
    const std::vector<uint8_t> grid = {3, 3, 0, 3, 3, 3};
    AddIndexedFrame(pic, grid.data(), 3, 2, 0);
    // Two different slots, one of them negative, so that a lost sign or a mixed-up index would be
    // noticed when the values are read back below.
    pic.frames[0].SetHeadValue(0, -4);
    pic.frames[0].SetHeadValue(2, 9);
    WriteTexture("0020", WriteDtxPicture(3, 2, pic));
    FramePicture plain;
    const std::vector<uint16_t> px = {0x1234, 0x4321};
    AddFrame(plain, px.data(), 2, 1, 0xF81F);
    WriteTexture("0021", WriteDtxPicture(2, 1, plain));

    CTexImage* indexed = m_texImages.CreateNewTexImage(20);
    ASSERT_TRUE(indexed && indexed->GetPicture());
    EXPECT_FALSE(indexed->IsSheet());
    // The kind separates the two forms of picture: 2 for this one with a palette, 1 for the one
    // below whose pixels are 16-bit colours.
    EXPECT_EQ(indexed->m_kind, 2);
    EXPECT_TRUE(indexed->GetPicture()->IsPalettised());
    EXPECT_EQ(indexed->TotalUnits(), 1);
    EXPECT_EQ(indexed->GetFrameWidth(0), 3);
    EXPECT_EQ(indexed->GetFrameHeight(0), 2);
    EXPECT_EQ(indexed->GetFrameValue(0, 0), -4);
    EXPECT_EQ(indexed->GetFrameValue(0, 2), 9);
    // Frame 1 is one past the only frame and -1 is one before it; both read as 0 instead of
    // reaching outside the frame list.
    EXPECT_EQ(indexed->GetFrameWidth(1), 0);
    EXPECT_EQ(indexed->GetFrameValue(-1, 0), 0);
    CTexImage* direct = m_texImages.CreateNewTexImage(21);
    ASSERT_TRUE(direct && direct->GetPicture());
    EXPECT_EQ(direct->m_kind, 1);
    EXPECT_FALSE(direct->GetPicture()->IsPalettised());
}

TEST_F(TexImageTest, CompressedFilesAreReadWhenSwitchedOn) {
    const auto plain =
        WriteDtxSheet(4, {SheetUnit(0, 0, 2, 2)}, 256, 256, SheetToTiles(Sheet(256, 256).data(), 256, 256));
    // No plain file is written under this number, so the load can succeed only by way of the
    // compressed one.
    m_dir.WriteFile("0030.DTX.ZIP", BuildCompressedFile(plain));
    g_bUseCompressedFiles = true;
    CTexImage* image = m_texImages.CreateNewTexImage(30);
    ASSERT_TRUE(image && image->IsSheet());
    EXPECT_EQ(TileTexel(image, 0, 3, 4), Texel(3, 4));
}

TEST_F(TexImageTest, NumbersOutsideTheTableAndReleaseCounts) {
    // 2000 is the first number outside the table; 1999 is loaded in an earlier test.
    EXPECT_EQ(m_texImages.CreateNewTexImage(2000), nullptr);
    EXPECT_FALSE(m_texImages.ReleaseTexImage(2000));
    // Stops the test here if a message is absent, since the next lines index the list. The boxes
    // stand in call order, creation first and release second.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "TexImage Index Overflow.");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "CTexImageMgr::CreateNewTexImage() error");
    EXPECT_EQ(m_boxes.Boxes()[1].caption, "CTexImageMgr::ReleaseTexImage() error");

    // Has to come before the image is created, while slot 12 is still empty. An empty slot counts
    // as success, unlike a number outside the table.
    EXPECT_TRUE(m_texImages.ReleaseTexImage(12));  // empty slot
    WriteSheet("0012", 4, {SheetUnit(0, 0, 2, 2)}, 256, 256);
    CTexImage* image = m_texImages.CreateNewTexImage(12);
    ASSERT_TRUE(image);
    // Asking again returns the same object and leaves its count at 0; creating does not take a
    // reference.
    EXPECT_EQ(m_texImages.CreateNewTexImage(12), image);  // one image per number
    EXPECT_EQ(image->m_refCount, 0);
    EXPECT_TRUE(m_texImages.ReleaseTexImage(12));  // nobody holds it: stays, count stays 0
    EXPECT_EQ(m_texImages.GetTexImage(12), image);
    EXPECT_EQ(image->m_refCount, 0);
}

// ---- Sprites ----

class SpriteTest : public TexImageTest {
protected:
    void SetUp() override {
        TexImageTest::SetUp();
        // The global points at a member of this fixture, so it is valid only between SetUp and
        // TearDown.
        g_pObjSpriteMgr = &m_sprites;
    }
    void TearDown() override {
        // Sprites hold references to images, so they are deleted before the base fixture is taken
        // down.
        m_sprites.DeleteAllChildren();
        g_pObjSpriteMgr = nullptr;
        TexImageTest::TearDown();
    }

    // The sprite's shadow and then the sprite drawn on a grey target, read
    // back around where it stands.
    std::vector<uint16_t> DrawnSprite(CSprite* sprite) {
        ClearTarget(0x8410);
        sprite->DrawShadow();
        sprite->Draw(false);
        // A window 100 wide and 90 high, 9000 pixels in row order. It surrounds the usual drawing
        // point (100, 100) with room for the shadow, so two sprites can be compared by comparing
        // the vectors.
        std::vector<uint16_t> out;
        for (int y = 60; y < 150; ++y)
            for (int x = 60; x < 160; ++x) out.push_back(TargetAt(x, y));
        return out;
    }

    // The colour that sheet pixel (x, y) should have on the target: converted from the sheet's
    // 4444 format to the target's 565 format, because the raw values cannot be compared.
    uint16_t Shown(int x, int y) {
        return plat::raster::Pack(PixelFormat::kRgb565,
                                  plat::raster::Unpack(PixelFormat::kArgb4444, Texel(x, y)));
    }

    CObjSpriteMgr m_sprites;
};

TEST_F(SpriteTest, UnitsBeyondTheImageAndPicturesGiveNoSprite) {
    // Unit 1 covers columns 250 to 259, but a sheet 256 wide has only one tile column, ending at
    // 255. Unit 0 fits.
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 8), SheetUnit(250, 0, 10, 8)}, 256, 256);
    FramePicture pic;
    const std::vector<uint16_t> px = {0x1234};
    AddFrame(pic, px.data(), 1, 1, 0xF81F);
    WriteTexture("0006", WriteDtxPicture(4, 1, pic));
    CObjSprite* set = CreateObjSprite(&m_sprites, "0042");
    ASSERT_TRUE(set);
    EXPECT_STREQ(set->GetName(), "0042");
    // Two units make 0 and 1 the valid indices, so 2 is the first one refused; the message gives
    // the index, the texture and the total.
    EXPECT_EQ(set->AddSprite(5, 2, false), nullptr);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "CObjSprite::AddSprite() Error, iIndex[2]>=Texture[0005].TotalUnit[2]");
    EXPECT_EQ(set->AddSprite(6, 0, false), nullptr);  // an 8-bit picture: no sprite, no message
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(set->AddSprite(5, 1, false), nullptr);  // runs past the sheet's only tile column
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_texImages.GetTexImage(5), nullptr);  // the refused sprite gave its reference back
    EXPECT_NE(set->AddSprite(5, 0, false), nullptr);
    // Only the accepted sprite is counted; the three refused attempts left nothing in the set.
    EXPECT_EQ(set->GetSpriteCount(), 1);
    EXPECT_EQ(m_texImages.GetTexImage(5)->m_refCount, 1);
    EXPECT_TRUE(m_sprites.DeleteChild(set->GetId()));
    EXPECT_EQ(m_texImages.GetTexImage(5), nullptr);  // the last sprite let the image go
    EXPECT_FALSE(m_sprites.DeleteChild(12345));
}

TEST_F(SpriteTest, DrawnSpriteShowsItsUnitAtTheAnchor) {
    // Unit 1 is 20 x 10 at sheet position (16, 32) with anchor (-10, -6). Placed at (100, 100), it
    // covers columns 90 to 109 and rows 94 to 103.
    WriteSheet("0005", 4, {SheetUnit(0, 0, 4, 4), SheetUnit(16, 32, 20, 10, -10, -6)}, 256, 256);
    CObjSprite* set = CreateObjSprite(&m_sprites, "a");
    CSprite* sprite = set->AddSprite(5, 1, false);
    ASSERT_TRUE(sprite && sprite->IsTexImageReady());
    EXPECT_EQ(sprite->GetWidth(), 20);
    EXPECT_EQ(sprite->GetOffsetX(), -10);
    ClearTarget(0);
    sprite->SetPosition(100, 100, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);
    EXPECT_FALSE(sprite->IsHidden());
    sprite->Draw(false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(TargetAt(90 + x, 94 + y), Shown(16 + x, 32 + y)) << x << "," << y;
    // The pixels just left of, right of and below the rectangle still have the cleared colour, so
    // the sprite is not a column or row too large.
    EXPECT_EQ(TargetAt(89, 94), 0);
    EXPECT_EQ(TargetAt(110, 94), 0);
    EXPECT_EQ(TargetAt(90, 104), 0);

    // Mirrored: columns reversed, offset -(width + anchor x).
    CSprite* mirrored = set->AddSprite(5, 1, true);
    ASSERT_TRUE(mirrored);
    // The anchor lies in the middle of the width, so the mirrored offset is again -10 and the same
    // columns are covered. Column 90 now shows sheet column 35 and column 109 shows 16.
    EXPECT_EQ(mirrored->GetOffsetX(), -(20 - 10));
    ClearTarget(0);
    mirrored->SetPosition(100, 100, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);
    mirrored->Draw(false);
    for (int x = 0; x < 20; ++x) ASSERT_EQ(TargetAt(90 + x, 94), Shown(16 + 19 - x, 32)) << x;
}

TEST_F(SpriteTest, HiddenSpritesKeepTheirVerticesAndOffsetShadows) {
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 6)}, 256, 256);
    CSprite* sprite = CreateObjSprite(&m_sprites, "a")->AddSprite(5, 0, false);
    ASSERT_TRUE(sprite);
    sprite->SetPosition(50, 60, 0, nullptr, 0xFFFFFFFFu, SPRITE_SHADOW_OFFSET, 0, 0);
    // A copy, because the sprite's own vertices might be rewritten by the next placing and the
    // comparison would then prove nothing.
    const auto before = sprite->Vertices();
    sprite->SetPosition(801, 60, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);  // right of the screen
    EXPECT_TRUE(sprite->IsHidden());
    EXPECT_EQ(sprite->Vertices()[0].x, before[0].x);
    sprite->SetPosition(-17, 60, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);  // x + 2 x width < 0
    EXPECT_TRUE(sprite->IsHidden());
    // The unit is 8 wide, so -16 + 16 is 0 and still counts as visible, while -17 gives -1 and is
    // hidden. The limit is loose: at -16 the unit already lies wholly left of the screen.
    sprite->SetPosition(-16, 60, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);
    EXPECT_FALSE(sprite->IsHidden());

    // Mode 1: the silhouette 10 right and 5 down in half-transparent black.
    ClearTarget(0xFFFF);
    // The 8 x 6 unit at (50, 60) throws its shadow on columns 60 to 67 and rows 65 to 70. The
    // checks below read both corners and then the pixels just right, below and left of it.
    sprite->SetPosition(50, 60, 0, nullptr, 0xFFFFFFFFu, SPRITE_SHADOW_OFFSET, 0, 0);
    sprite->DrawShadow();
    const uint16_t half = TargetAt(60, 65);
    EXPECT_NE(half, 0xFFFF);
    // The top five bits of a 565 pixel are red: white has 31, and half-transparent black leaves
    // about 15. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(half >> 11, 15, 1);
    EXPECT_EQ(TargetAt(67, 70), half);
    EXPECT_EQ(TargetAt(68, 65), 0xFFFF);
    EXPECT_EQ(TargetAt(60, 71), 0xFFFF);
    EXPECT_EQ(TargetAt(59, 65), 0xFFFF);
    sprite->Draw(true);  // grey stages on and back off
    EXPECT_NE(TargetAt(50, 60), 0xFFFF);
}

TEST_F(SpriteTest, AMissingTileIsReportedOnceAndSkipped) {
    // Unit 1 starts at column 260, inside the second tile, so the sprite depends on that tile
    // alone.
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 8), SheetUnit(260, 0, 10, 8)}, 512, 256);
    CSprite* sprite = CreateObjSprite(&m_sprites, "a")->AddSprite(5, 1, false);
    ASSERT_TRUE(sprite);
    // The image is read again from a sheet one tile wide: the sprite's tile column is gone.
    WriteSheet("narrow", 4, {SheetUnit(0, 0, 8, 8), SheetUnit(0, 0, 10, 8)}, 256, 256);
    CTexImage* image = m_texImages.GetTexImage(5);
    // Loading into the same object keeps the sprite's pointer valid while the tiles behind it
    // change.
    ASSERT_TRUE(image->LoadDtxTexture("narrow"));
    // The number and count are put back by hand after the direct load, so the sprite again counts
    // as the one holder of image 5.
    image->m_number = 5;
    image->m_refCount = 1;
    ClearTarget(0);
    sprite->SetPosition(100, 100, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);
    // Draw returns true even though its tile is skipped; the message box is the only sign of the
    // failure.
    EXPECT_TRUE(sprite->Draw(false));
    EXPECT_TRUE(sprite->Draw(false));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << "once per sprite, not every frame";
    EXPECT_EQ(m_boxes.Boxes()[0].text, "SetTexture Failed");
}

// A sprite whose last tile lost a vertex: its draw hands the device an index
// list that points past the tile's vertices.
class ShortSprite : public CSprite {
public:
    using CSprite::CSprite;
    // The base class fills the vertices first, and removing one from the end spoils only the last
    // tile. A failed build returns before pop_back, which is undefined on an empty vector.
    bool Build(CTexImage* image) override {
        if (!CSprite::Build(image)) return false;
        m_vertices.pop_back();
        return true;
    }
};

TEST_F(SpriteTest, ADrawTheDeviceRefusesIsReportedOnceAndTheOtherTilesDrawn) {
    WriteSheet("0005", 4, {SheetUnit(250, 0, 10, 8)}, 512, 256);
    CObjSprite* set = CreateObjSprite(&m_sprites, "a");
    ShortSprite sprite(set);
    ASSERT_TRUE(sprite.Create(5, 0, false));
    // Columns 250 to 259 cross the tile border at 256: six columns fall in the first tile and four
    // in the second, which is the spoiled one.
    ASSERT_EQ(sprite.Grid().TileCount(), 2);
    ClearTarget(0);
    sprite.SetPosition(100, 100, 0, nullptr, 0xFFFFFFFFu, 0, 0, 0);
    EXPECT_TRUE(sprite.Draw(false));
    EXPECT_TRUE(sprite.Draw(false));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << "once per sprite, not every frame";
    EXPECT_EQ(m_boxes.Boxes()[0].text, "DrawIndexedPrimitive Failed [Error : DDERR_INVALIDPARAMS]");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Z5MessageBox");
    // The first tile covers screen columns 100 to 105 and the second 106 to 109, so 100 and 108
    // test one tile each.
    EXPECT_EQ(TargetAt(100, 100), Shown(250, 0)) << "the first tile is drawn";
    EXPECT_EQ(TargetAt(108, 100), 0) << "the refused one is not";
    sprite.DrawShadow();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "the shadow reports nothing";
}

// Where and how a sprite is placed: SetPosition's arguments.
struct SpritePlace {
    int32_t x = 100, y = 100, z = 0;
    // Added to the unit's own width and height, so zeros leave the unit at its natural size.
    int32_t size[2] = {0, 0};
    uint32_t colour = 0xFFFFFFFFu;
    // The projected shadow is the default, so a change of place has to carry through to the
    // shadow's layout as well as the body's.
    uint8_t mode = SPRITE_SHADOW_PROJECTED;
    uint32_t additive = 0;

    void Apply(CSprite* sprite) const { sprite->SetPosition(x, y, z, size, colour, mode, 0, additive); }
};

TEST_F(SpriteTest, ASpriteIsLaidOutAgainForEveryChangeOfItsPlaceAndOnlyThen) {
    // A unit across two tiles of the sheet.
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 8), SheetUnit(250, 0, 10, 8, -4, -6)}, 512, 256);
    struct Case {
        const char* name;
        void (*change)(SpritePlace&);
    };
    const Case cases[] = {
        {"nothing", [](SpritePlace&) {}},
        {"x", [](SpritePlace& p) { p.x += 3; }},
        {"y", [](SpritePlace& p) { p.y -= 5; }},
        {"height", [](SpritePlace& p) { p.z = 4; }},
        {"size", [](SpritePlace& p) { p.size[0] = 6, p.size[1] = 4; }},
        {"colour", [](SpritePlace& p) { p.colour = 0x80FF8040u; }},
        {"additive", [](SpritePlace& p) { p.additive = 0x00303030u; }},
        {"shadow mode", [](SpritePlace& p) { p.mode = SPRITE_SHADOW_OFFSET; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpritePlace place;
        CSprite* sprite = CreateObjSprite(&m_sprites, "shared")->AddSprite(5, 1, false);
        ASSERT_TRUE(sprite);
        place.Apply(sprite);
        DrawnSprite(sprite);
        // Taken after a first draw, so the layout for the starting place is already counted and
        // only those caused by the change are measured.
        const uint32_t layouts = sprite->LayoutCount();
        c.change(place);
        // Placed three times for one draw, as a frame's update, shadow and body passes do.
        for (int i = 0; i < 3; ++i) place.Apply(sprite);
        const std::vector<uint16_t> drawn = DrawnSprite(sprite);
        // Three placings, a shadow and a body share one layout, and an unchanged place needs none.
        EXPECT_EQ(sprite->LayoutCount(), layouts + (std::string(c.name) == "nothing" ? 0 : 1));
        // The same place on a sprite that was never drawn elsewhere.
        CSprite* fresh = CreateObjSprite(&m_sprites, "fresh")->AddSprite(5, 1, false);
        ASSERT_TRUE(fresh);
        place.Apply(fresh);
        // The count alone would also accept a layout made from old values; equal pixels show that
        // the new one took in the change.
        EXPECT_EQ(drawn, DrawnSprite(fresh));
        // Each case starts with an empty manager, so no sprite of an earlier case is left over.
        m_sprites.DeleteAllChildren();
    }
}

// Placing a sprite again with the same arguments is not always placing it
// where it stands: the anchor of a mirrored unit follows the size added by the
// placing before, and the screen's size decides whether it is hidden. Each
// step gives the screen place and hidden state after it (a unit 10 wide,
// anchored 4 left of the drawing point, mirrored: 6 + the size added left of it).
TEST_F(SpriteTest, PlacingAgainWithTheSameArgumentsFollowsWhatChangedSince) {
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 8), SheetUnit(250, 0, 10, 8, -4, -6)}, 512, 256);
    struct Step {
        const char* what;
        SpritePlace place;
        int32_t screenWidth;
        int32_t x;
        bool hidden;
    };
    auto sized = [](int32_t w) {
        SpritePlace p;
        p.size[0] = w;
        return p;
    };
    auto at = [](int32_t x) {
        SpritePlace p;
        p.x = x;
        return p;
    };
    // The mirrored offset is -(width + anchor x), here -(10 - 4) = -6, so x 100 gives 94. With 6
    // added it is -(16 - 4) = -12, giving 88, but only from the second placing on, because each
    // placing uses the offset left by the one before. Taking the size away lags by one placing in
    // the same way.
    const Step steps[] = {
        {"placed", SpritePlace(), 800, 94, false},
        {"again", SpritePlace(), 800, 94, false},
        {"a size added", sized(6), 800, 94, false},
        {"again, the anchor following the size", sized(6), 800, 88, false},
        {"again", sized(6), 800, 88, false},
        {"the size taken away", SpritePlace(), 800, 88, false},
        {"again", SpritePlace(), 800, 94, false},
        {"near the right edge", at(795), 800, 789, false},
        {"again on a narrower screen", at(795), 780, 789, true},
        {"again", at(795), 780, 789, true},
        {"again on the wider screen", at(795), 800, 789, false},
    };
    CSprite* sprite = CreateObjSprite(&m_sprites, "a")->AddSprite(5, 1, true);
    ASSERT_TRUE(sprite);
    // The display settings are shared beyond this test. The checks in the loop are EXPECTs, which
    // carry on after a failure, so the width is put back even then.
    const int32_t savedWidth = GetDisplaySettings().screenWidth;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The width must change before the sprite is placed, because it is the placing that
        // decides whether the sprite is hidden.
        GetDisplaySettings().screenWidth = step.screenWidth;
        step.place.Apply(sprite);
        EXPECT_EQ(sprite->GetScreenX(), step.x);
        EXPECT_EQ(sprite->IsHidden(), step.hidden);
    }
    GetDisplaySettings().screenWidth = savedWidth;
}

TEST_F(SpriteTest, APlaceNotYetDrawnLeavesTheShadowAndTextureItWouldHaveLeft) {
    // Placing a sprite by position only keeps the shadow and texture coordinates of
    // the last full placing, drawn or not. Each sequence is placed on one sprite
    // that is drawn only at the end, and on one that is laid out after each step.
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 8), SheetUnit(250, 0, 10, 8, -4, -6)}, 512, 256);
    constexpr uint8_t kOnly = SPRITE_POSITION_ONLY, kNoShadow = 5;
    struct Step {
        int32_t x;
        uint8_t mode;
    };
    // The step to 900 lies right of an 800 pixel wide screen, so that sequence has a hidden
    // placing between two visible ones.
    const std::vector<std::vector<Step>> sequences = {
        {{100, SPRITE_SHADOW_PROJECTED}, {110, kOnly}},
        {{100, SPRITE_SHADOW_OFFSET}, {110, kNoShadow}},
        {{100, SPRITE_SHADOW_OFFSET}, {900, SPRITE_SHADOW_PROJECTED}, {110, kOnly}},
        {{100, SPRITE_SHADOW_PROJECTED}, {104, kOnly}, {110, SPRITE_SHADOW_OFFSET}},
        {{100, kNoShadow}, {104, SPRITE_SHADOW_PROJECTED}, {110, kOnly}},
    };
    for (size_t n = 0; n < sequences.size(); ++n) {
        SCOPED_TRACE(n);
        CSprite* late = CreateObjSprite(&m_sprites, "late")->AddSprite(5, 1, true);
        CSprite* each = CreateObjSprite(&m_sprites, "each")->AddSprite(5, 1, true);
        ASSERT_TRUE(late && each);
        for (const Step& step : sequences[n]) {
            SpritePlace place;
            place.x = step.x;
            place.mode = step.mode;
            place.Apply(late);
            place.Apply(each);
            // Called for its effect: asking for the shadow's vertices makes this sprite lay itself
            // out now, while the other one leaves its placings pending until the final draw.
            each->ShadowVertices();
        }
        // DrawnSprite clears the target first, so the second sprite is not drawn over the first.
        EXPECT_EQ(DrawnSprite(late), DrawnSprite(each));
        m_sprites.DeleteAllChildren();
    }
}

TEST_F(SpriteTest, OnePixelTallUnit) {
    WriteSheet("0005", 4, {SheetUnit(0, 0, 8, 1)}, 256, 256);
    CSprite* sprite = CreateObjSprite(&m_sprites, "a")->AddSprite(5, 0, false);
    ASSERT_TRUE(sprite);
    // One row is the smallest height a unit can have, and the shadow's length factor must stay a
    // finite number there too.
    EXPECT_TRUE(std::isfinite(sprite->Shadow().lengthFactor));
    sprite->SetPosition(10, 10, 0, nullptr, 0xFFFFFFFFu, SPRITE_SHADOW_PROJECTED, 0, 0);
    // The projected mode set above matters here: without it these vertices would not depend on the
    // projection that a one-row unit puts to the test.
    for (const auto& v : sprite->ShadowVertices()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

}  // namespace
