/*
 * Reads and writes a texture container whose head says whether a tiled sheet or a multi-frame
 * picture follows. ReadDtxHeader works front to back, holding each count against the bytes left
 * before relying on it, and stops at the first tile or at the picture, so the caller goes on
 * reading from the same source. A refusal passes through Fail, which leaves an empty header
 * behind. The two writers share WriteHead; SheetToTiles and SetUnitTexCoords prepare what
 * WriteDtxSheet is given.
 */
#include "graphics/dtx_format.h"

#include <cstring>

namespace {

// Clears whatever was already parsed, so a refused file cannot leave a half-filled unit table with
// the caller.
bool Fail(DtxHeader& out, std::string* error, const char* why) {
    out = DtxHeader();
    if (error) *error = why;
    return false;
}

// The 16 bits are taken over as a signed value, so 0xFFFF reads as -1. On a short read v keeps its
// old value.
bool ReadI16(CByteSource& src, int16_t& v) {
    uint16_t u;
    if (!src.ReadU16(u)) return false;
    v = int16_t(u);
    return true;
}

// The fields add up to 4 + 16 + 8 + 12 = 40 bytes, which is DTX_UNIT_BYTES. Their order must stay
// the same as in WriteDtxSheet.
bool ReadUnit(CByteSource& src, DtxUnit& u) {
    return src.ReadU32(u.reserved) && src.ReadI32(u.x) && src.ReadI32(u.y) && src.ReadI32(u.width) &&
           src.ReadI32(u.height) && src.ReadF32(u.u) && src.ReadF32(u.v) && ReadI16(src, u.anchorX) &&
           ReadI16(src, u.anchorY) && ReadI16(src, u.shadowAnchorX) && ReadI16(src, u.shadowAnchorY) &&
           ReadI16(src, u.shadowAngle) && ReadI16(src, u.shadowLength);
}

// Below version 3 the head can only say sheet or picture, so a kind of 2 is lost and reads back as
// 1.
void WriteHead(CByteWriter& w, uint8_t version, bool sheet, uint8_t kind) {
    w.U8(version);
    if (version >= 3)
        w.U8(sheet ? 0 : kind);
    else
        w.U32(sheet ? 1 : 0);
}

}  // namespace

bool ReadDtxHeader(CByteSource& src, DtxHeader& out, std::string* error) {
    out = DtxHeader();
    if (!src.ReadU8(out.version)) return Fail(out, error, "short version");
    if (out.version >= 3) {
        if (!src.ReadU8(out.kind)) return Fail(out, error, "short kind");
        out.sheet = out.kind == 0;
    } else {
        uint32_t sheet = 0;
        if (!src.ReadU32(sheet)) return Fail(out, error, "short sheet switch");
        out.sheet = sheet != 0;
        out.kind = out.sheet ? 0 : 1;
    }
    if (!out.sheet) return true;

    uint32_t count = 0;
    if (!src.ReadU32(count)) return Fail(out, error, "short unit count");
    // A stored count of 0x00010002 therefore means 2 units.
    count &= 0xFFFF;
    // Tested before the resize, so a false count in a short file allocates nothing.
    if (uint64_t(count) * DTX_UNIT_BYTES > src.Remaining())
        return Fail(out, error, "unit table exceeds the data");
    out.units.resize(count);
    for (DtxUnit& u : out.units) {
        if (!ReadUnit(src, u)) return Fail(out, error, "short unit record");
        // Texture coordinates inside a tile, 0 to 1: the sprite grid turns
        // them into pixel counts, which a value that is no number, or one
        // far outside, would make meaningless.
        if (!(u.u >= 0.0f && u.u <= 1.0f && u.v >= 0.0f && u.v <= 1.0f))
            return Fail(out, error, "unit texture coordinate outside 0 to 1");
    }
    if (!src.ReadU32(out.width) || !src.ReadU32(out.height)) return Fail(out, error, "short sheet size");
    // Partial tiles are dropped: a width of 700 gives 2 columns.
    out.columns = out.width >> 8;
    out.rows = out.height >> 8;
    // The product is made in 64 bits because TileCount multiplies in 32, where a huge sheet could
    // wrap to a small number and pass.
    if (uint64_t(out.columns) * out.rows > DTX_MAX_TILES) return Fail(out, error, "more than 255 tiles");
    if (uint64_t(out.TileCount()) * DTX_TILE_BYTES > src.Remaining())
        return Fail(out, error, "short tile data");
    return true;
}

// Sizes are not checked here: the reader expects (width >> 8) * (height >> 8) * 65536 pixels and
// keeps only the low 16 bits of the unit count.
std::vector<uint8_t> WriteDtxSheet(uint8_t version, const std::vector<DtxUnit>& units, uint32_t width,
                                   uint32_t height, const std::vector<uint16_t>& tilePixels) {
    CByteWriter w;
    WriteHead(w, version, true, 0);
    w.U32(uint32_t(units.size()));
    for (const DtxUnit& u : units) {
        w.U32(u.reserved);
        w.I32(u.x);
        w.I32(u.y);
        w.I32(u.width);
        w.I32(u.height);
        w.F32(u.u);
        w.F32(u.v);
        w.I16(u.anchorX);
        w.I16(u.anchorY);
        w.I16(u.shadowAnchorX);
        w.I16(u.shadowAnchorY);
        w.I16(u.shadowAngle);
        w.I16(u.shadowLength);
    }
    w.U32(width);
    w.U32(height);
    for (uint16_t p : tilePixels) w.U16(p);
    return w.Take();
}

std::vector<uint8_t> WriteDtxPicture(uint8_t version, uint8_t kind, const FramePicture& picture) {
    CByteWriter w;
    WriteHead(w, version, false, kind);
    std::vector<uint8_t> body = WriteFramePicture(picture);
    w.Bytes(body.data(), body.size());
    return w.Take();
}

std::vector<uint16_t> SheetToTiles(const uint16_t* sheet, uint32_t width, uint32_t height) {
    const uint32_t cols = width >> 8, rows = height >> 8;
    std::vector<uint16_t> tiles;
    tiles.reserve(size_t(cols) * rows * 65536);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            for (uint32_t y = 0; y < 256; ++y) {
                // With width 1024, row 3 of the tile at r = 1, c = 2 starts at pixel 259 * 1024 +
                // 512.
                const uint16_t* row = sheet + size_t(r * 256 + y) * width + c * 256;
                tiles.insert(tiles.end(), row, row + 256);
            }
    return tiles;
}

void SetUnitTexCoords(DtxUnit& unit) {
    // An x of 300 lies 44 pixels into its tile and gives 0.171875. A negative position gives a
    // negative coordinate, which ReadDtxHeader refuses.
    unit.u = float(unit.x % DTX_TILE_SIDE) / 256.0f;
    unit.v = float(unit.y % DTX_TILE_SIDE) / 256.0f;
}
