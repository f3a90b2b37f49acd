/*
 * Writes sheets and pictures into byte buffers with the writer helpers, reads them back through
 * ReadDtxHeader, and compares the fields or expects a refusal. A single CMemorySource carries the
 * read position, so the header has to be read first; what follows it is then tile data for a sheet
 * or frames for ReadFramePicture. The refusal cases change one property of a small sheet at a time
 * and also check that no units are left in the header.
 */
#include "graphics/dtx_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "picture_helpers.h"
#include "tests/support/golden_image.h"

namespace {

// A unit with an anchor and a shadow angle to see them read back.
DtxUnit Unit(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The last argument comes back as anchorX; being negative, it also shows that the sign
    // survives the round trip.
    DtxUnit u = qmtest::SheetUnit(x, y, w, h, -3);
    u.shadowAngle = 45;
    return u;
}

TEST(DtxFormatTest, SheetHeaderOfVersionsTwoToFour) {
    const std::vector<DtxUnit> units = {Unit(0, 0, 10, 20), Unit(200, 10, 100, 40)};
    const std::vector<uint16_t> tiles(2 * 65536, 0xF0F0);
    for (uint8_t version : std::initializer_list<uint8_t>{2, 3, 4}) {
        auto bytes = WriteDtxSheet(version, units, 512, 300, tiles);
        CMemorySource src(bytes);
        DtxHeader h;
        ASSERT_TRUE(ReadDtxHeader(src, h)) << int(version);
        EXPECT_EQ(h.version, version);
        EXPECT_TRUE(h.sheet);
        EXPECT_EQ(h.kind, 0);
        ASSERT_EQ(h.units.size(), 2u);
        EXPECT_EQ(h.units[1].x, 200);
        // Texture coordinates are the unit's corner divided by the 256-pixel tile side: 200 / 256
        // = 0.78125. The unit is 100 wide and so runs past x = 256, which does not stop the sheet
        // from being read.
        EXPECT_FLOAT_EQ(h.units[1].u, 0.78125f);
        EXPECT_FLOAT_EQ(h.units[1].v, 10.0f / 256);
        EXPECT_EQ(h.units[1].anchorX, -3);
        EXPECT_EQ(h.units[1].shadowAngle, 45);
        EXPECT_EQ(h.columns, 2u);
        // Only whole tiles count: 300 / 256 rounds down to one row, while 512 / 256 gives the two
        // columns.
        EXPECT_EQ(h.rows, 1u);
        // The header read stops at the first tile byte, leaving both tiles for the caller to take
        // from the same source.
        EXPECT_EQ(src.Remaining(), 2u * DTX_TILE_BYTES);
    }
}

TEST(DtxFormatTest, PictureKindsAndTheOldSwitch) {
    FramePicture pic;
    std::vector<uint16_t> px = {1, 2};
    AddFrame(pic, px.data(), 2, 1, 0xF81F);
    struct Case {
        // The same kind byte 2 reads back as 2 in version 3 but as 1 in version 2.
        uint8_t version, kind, wantKind;
    } cases[] = {{3, 1, 1}, {3, 2, 2}, {2, 2, 1}};
    for (const Case& c : cases) {
        auto bytes = WriteDtxPicture(c.version, c.kind, pic);
        CMemorySource src(bytes);
        DtxHeader h;
        ASSERT_TRUE(ReadDtxHeader(src, h));
        EXPECT_FALSE(h.sheet);
        EXPECT_EQ(h.kind, c.wantKind);
        FramePicture back;
        // Continues on the source where the header read stopped, so this also fails if the header
        // takes too many or too few bytes.
        EXPECT_TRUE(ReadFramePicture(src, 2, false, 2, back));
        EXPECT_EQ(back.frames.size(), 1u);
    }
}

TEST(DtxFormatTest, SheetOf300PixelsHasOneTile) {
    auto bytes =
        WriteDtxSheet(4, {}, 300, 300, std::vector<uint16_t>(4 * 65536, 0));  // more data than one tile
    CMemorySource src(bytes);
    DtxHeader h;
    ASSERT_TRUE(ReadDtxHeader(src, h));
    EXPECT_EQ(h.TileCount(), 1u);
}

TEST(DtxFormatTest, BadSheetsAreRefused) {
    struct Case {
        const char* what;
        uint32_t width, height;
        size_t tiles;
        size_t cut;  // bytes dropped from the end
    } cases[] = {
        {"256 tiles", 4096, 4096, 0, 0},
        {"a grid whose 8-bit product would wrap", 256 * 16, 256 * 17, 0, 0},
        {"huge sizes", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
        {"short tile data", 512, 256, 2, 1},
        {"missing second tile", 512, 256, 1, 0},
    };
    for (const Case& c : cases) {
        auto bytes =
            WriteDtxSheet(4, {Unit(0, 0, 1, 1)}, c.width, c.height, std::vector<uint16_t>(c.tiles * 65536));
        bytes.resize(bytes.size() - c.cut);
        CMemorySource src(bytes);
        DtxHeader h;
        std::string error;
        EXPECT_FALSE(ReadDtxHeader(src, h, &error)) << c.what;
        // One good unit was written each time, so an empty list shows that a refusal leaves no
        // partial result behind.
        EXPECT_TRUE(h.units.empty()) << c.what;
    }
    // A unit whose texture coordinates are no number, or outside its tile.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float u, v;
        bool read;
    } coordinates[] = {{0.0f, 1.0f, true},    {0.5f, 0.25f, true},  {nan, 0.0f, false},
                       {0.0f, nan, false},    {inf, 0.0f, false},   {0.0f, -inf, false},
                       {-0.01f, 0.0f, false}, {0.0f, 1.01f, false}, {3e38f, 0.0f, false}};
    // Both ends of 0 to 1 are accepted. The bad unit comes second and the tile data is complete,
    // so only the coordinates decide, and the good first unit must go too.
    for (const auto& c : coordinates) {
        DtxUnit unit = Unit(0, 0, 1, 1);
        unit.u = c.u;
        unit.v = c.v;
        auto sheet = WriteDtxSheet(4, {Unit(0, 0, 1, 1), unit}, 256, 256, std::vector<uint16_t>(65536));
        CMemorySource src(sheet);
        DtxHeader h;
        EXPECT_EQ(ReadDtxHeader(src, h), c.read) << c.u << " " << c.v;
        EXPECT_EQ(h.units.size(), c.read ? 2u : 0u) << c.u << " " << c.v;
    }
    // The picture reader's fuzz target starts from such a unit (4 picks the texture header).
    DtxUnit nanUnit = Unit(0, 0, 1, 1);
    nanUnit.u = nan;
    std::vector<uint8_t> seed = {4};
    const std::vector<uint8_t> sheet = WriteDtxSheet(4, {nanUnit}, 0, 0, {});
    seed.insert(seed.end(), sheet.begin(), sheet.end());
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("picture_files", "dtx_nan_unit", seed));
    // A unit table cut short.
    auto bytes = WriteDtxSheet(4, {Unit(0, 0, 1, 1), Unit(0, 0, 1, 1)}, 0, 0, {});
    // With no tile data, every byte belongs to the header or the unit table, so each shorter
    // length, from 0 up to one byte missing, must be refused.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CMemorySource src(bytes.data(), n);
        DtxHeader h;
        EXPECT_FALSE(ReadDtxHeader(src, h)) << n;
    }
}

}  // namespace
