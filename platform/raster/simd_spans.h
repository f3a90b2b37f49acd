// The renderer's inner loops over runs of pixels, in one place: each has a
// scalar form, kept as the reference, and forms for SSE2 (every x86-64
// processor) and AVX2, chosen once at run time. Every form gives exactly
// what the scalar one gives.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/raster/pixel.h"

namespace plat::raster {

enum class SimdLevel : uint8_t { kScalar, kSse2, kAvx2 };

// The best level this processor runs (what the spans use unless told otherwise).
SimdLevel DetectedSimdLevel();
// The level the spans use now; tests set a lower one to compare the forms.
SimdLevel ActiveSimdLevel();
void SetSimdLevel(SimdLevel level);

// What a run of sprite texels needs, fixed for a triangle: A4R4G4B4 texels
// modulated by a constant diffuse colour, tested by alpha and colour key,
// then alpha-blended (or copied) onto a 5-6-5 or 5-5-5 target.
struct SpriteRunState {
    Argb diffuse;
    bool blend = false;
    // The alpha test as a range of passing values, or of failing ones when inverted.
    int passLow = 0, passHigh = 255;
    bool passInverted = false;
    bool keyOn = false;
    uint16_t keyLow = 0, keyHigh = 0;
};

// One run: texel i of texels shades pixel i of row, for n pixels.
struct SpriteRunRef {
    uint16_t* row;
    const uint16_t* texels;
    int n;
};

// Draws the runs, which must not overlap one another. kRgb565 or kRgb555 only.
void SpriteRuns(const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs, int count);
void SpriteRunsAt(SimdLevel level, const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs,
                  int count);

// A row of pixels shaded by colours of their own, one for each pixel (8-bit
// channels, each in a 16-bit value): tested by alpha, then blended source
// alpha over its inverse (or copied) onto a 5-6-5 or 5-5-5 target, as the
// shaded span does under a constant white texel.
struct ShadeRowState {
    bool blend = true;
    // The alpha test as a range of passing values, or of failing ones when inverted.
    int passLow = 0, passHigh = 255;
    bool passInverted = false;
};

// Shades n pixels of row from the channels a, r, g and b (pixel i from
// entry i of each); r, g and b null: black. kRgb565 or kRgb555 only.
void ShadeRow(const ShadeRowState& st, PixelFormat target, uint16_t* row, const uint16_t* a,
              const uint16_t* r, const uint16_t* g, const uint16_t* b, int n);
void ShadeRowAt(SimdLevel level, const ShadeRowState& st, PixelFormat target, uint16_t* row,
                const uint16_t* a, const uint16_t* r, const uint16_t* g, const uint16_t* b, int n);

// Split bytes: the bytes of two 16.16 planes along a row of n pixels into
// out, FixedToByte of each value: the first plane's before pixel split, the
// second's from there on, v1 and v2 their values at pixel 0 and d1 and d2
// their steps a pixel. Each plane's values over pixels 0 to n + 15, plus a
// half, must lie within 32 bits (SplitBytesFit); up to 15 entries after the
// n may be written.
using SplitBytesForm = void (*)(uint16_t* out, int n, int split, int32_t v1, int32_t d1, int32_t v2,
                                int32_t d2);
// The form of the level in use, taken once by a caller of many short rows,
// or of the level given.
SplitBytesForm SplitBytesFormNow();
SplitBytesForm SplitBytesFormAt(SimdLevel level);
// Whether a plane from v by d a pixel stays within what split bytes take over n pixels.
inline bool SplitBytesFit(int64_t v, int64_t d, int n) {
    constexpr int64_t kLimit = int64_t(1) << 30;
    const int64_t end = v + d * (int64_t(n) + 16);
    return v > -kLimit && v < kLimit && end > -kLimit && end < kLimit && d > -kLimit / 32 && d < kLimit / 32;
}

// Split shading: cells of rows of pixels, each row darkened by black of
// the alpha bytes that split bytes give from the cell's two planes (as
// there: the first plane's before the row's split, the second's from it),
// tested and blended as ShadeRow does with r, g and b null, in one pass that
// never stores the bytes. In colour, the red, green and blue bytes come from
// planes of their own split the same way, blended as ShadeRow blends its
// colours. Each plane's values over every row, and those stepped on to 16
// pixels past the row's end, must fit as for split bytes (SplitBytesFit);
// only the cell's pixels are written.
struct SplitPlanes {
    // Each plane at the first row's pixel left, its step a pixel right and a row down.
    int64_t v1 = 0, d1 = 0, dy1 = 0, v2 = 0, d2 = 0, dy2 = 0;
};
struct SplitShadeCell {
    int left = 0, n = 0;  // the pixels [left, left + n) of each row
    // Alpha, then red, green and blue (read in colour only).
    SplitPlanes planes[4];
    // splits[k]: the split on row k, from the cell's left.
    const int* splits = nullptr;
    // What the forms may take as given: every alpha byte of the cell passes
    // the alpha test (passes), and the value each pixel takes from the plane
    // on its side of the split, plus a half, lies in [0, 256) (16.16): no
    // byte is clamped (bounded). In colour, bounded holds for every channel.
    bool passes = false, bounded = false;
};
// Cells side by side (none overlapping another), each shaded over rows
// rows: row k starts at firstRow + k * pitch bytes.
using SplitShadeForm = void (*)(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                                const SplitShadeCell* cells, int count);
// The form of the level in use for the target (kRgb565 or kRgb555), black or
// in colour, taken once by a caller of many cells, or of the level given.
SplitShadeForm SplitShadeFormNow(PixelFormat target, bool coloured = false);
SplitShadeForm SplitShadeFormAt(SimdLevel level, PixelFormat target, bool coloured = false);

// Copies n pixels, leaving those whose source value lies in [low, high].
void KeyedRunAt(SimdLevel level, uint16_t* dst, const uint16_t* src, int n, uint16_t low, uint16_t high);
// The same for rows rows of n pixels, each row's start dstStride (srcStride)
// pixels after the one before: a keyed rectangle, the level chosen once for
// all its rows. The two rectangles must not overlap.
void KeyedRows(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n, int rows,
               uint16_t low, uint16_t high);
void KeyedRowsAt(SimdLevel level, uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src,
                 ptrdiff_t srcStride, int n, int rows, uint16_t low, uint16_t high);

}  // namespace plat::raster
