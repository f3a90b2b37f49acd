/*
 * Picks, at run time, which scalar, SSE2 or AVX2 kernel draws sprite runs, shades rows, expands
 * split bytes or copies keyed pixels. Processor detection runs once, and its result both seeds a
 * shared active level and caps any level a caller asks for. Functions ending in At take the level
 * as an argument, while their plain or Now counterparts read the shared one. Some entry points run
 * the kernel directly; others return a function pointer, which stays bound to the level chosen
 * when it was fetched.
 */
#include "platform/raster/simd_spans.h"

#include "platform/raster/simd_kernels.h"

namespace plat::raster {

namespace {

SimdLevel Detect() {
#if defined(__GNUC__)
    // Fills in the processor data that the next test reads; the call is required if this runs
    // before static constructors and harmless otherwise.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
#endif
    // SSE2 is the floor and is not tested for, so kScalar is reached only by asking for it.
    return SimdLevel::kSse2;
}

// Returns a reference so that SetSimdLevel writes the same variable the drawing calls read. It is
// a plain variable after its first initialisation, so a level change must not overlap with drawing
// on other threads.
SimdLevel& Active() {
    static SimdLevel level = DetectedSimdLevel();
    return level;
}

// Relies on the enumerators being ordered from least to most capable: a request for kAvx2 on an
// SSE2 machine becomes kSse2, while kScalar passes unchanged.
SimdLevel Usable(SimdLevel level) {
    return level <= DetectedSimdLevel() ? level : DetectedSimdLevel();
}

// The key range is inclusive: with low 5 and high 7, source values 5, 6 and 7 leave dst untouched,
// while 4 and 8 are copied. If low exceeds high, every pixel is copied. Strides count uint16_t
// elements, not bytes.
void KeyedRowsScalar(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n,
                     int rows, uint16_t low, uint16_t high) {
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
        for (int x = 0; x < n; ++x)
            if (src[x] < low || src[x] > high) dst[x] = src[x];
}

}  // namespace

SimdLevel DetectedSimdLevel() {
    static const SimdLevel level = Detect();
    return level;
}

SimdLevel ActiveSimdLevel() {
    return Active();
}

// The level is clamped before it is stored. Function pointers fetched earlier keep their old
// level.
void SetSimdLevel(SimdLevel level) {
    Active() = Usable(level);
}

void SpriteRunsAt(SimdLevel level, const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs,
                  int count) {
    switch (Usable(level)) {
        case SimdLevel::kAvx2:
            SpriteRunsAvx2(st, target, runs, count);
            return;
        case SimdLevel::kSse2:
            SpriteRunsBy<Sse2Lanes>(st, target, runs, count);
            return;
        case SimdLevel::kScalar:
            break;
    }
    // The format is a template argument, so the per-pixel code need not test it; anything other
    // than kRgb565 takes the false variant.
    for (int i = 0; i < count; ++i) {
        if (target == PixelFormat::kRgb565)
            SpriteRunScalar<true>(st, runs[i].row, runs[i].texels, runs[i].n);
        else
            SpriteRunScalar<false>(st, runs[i].row, runs[i].texels, runs[i].n);
    }
}

void SpriteRuns(const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs, int count) {
    SpriteRunsAt(Active(), st, target, runs, count);
}

void ShadeRowAt(SimdLevel level, const ShadeRowState& st, PixelFormat target, uint16_t* row,
                const uint16_t* a, const uint16_t* r, const uint16_t* g, const uint16_t* b, int n) {
    switch (Usable(level)) {
        case SimdLevel::kAvx2:
            ShadeRowAvx2(st, target, row, a, r, g, b, n);
            return;
        case SimdLevel::kSse2:
            ShadeRowBy<Sse2Lanes>(st, target, row, a, r, g, b, n);
            return;
        case SimdLevel::kScalar:
            break;
    }
    if (target == PixelFormat::kRgb565)
        ShadeRowScalar<true>(st, row, a, r, g, b, n);
    else
        ShadeRowScalar<false>(st, row, a, r, g, b, n);
}

void ShadeRow(const ShadeRowState& st, PixelFormat target, uint16_t* row, const uint16_t* a,
              const uint16_t* r, const uint16_t* g, const uint16_t* b, int n) {
    ShadeRowAt(Active(), st, target, row, a, r, g, b, n);
}

SplitBytesForm SplitBytesFormAt(SimdLevel level) {
    switch (Usable(level)) {
        case SimdLevel::kAvx2:
            return &SplitBytesAvx2;
        case SimdLevel::kSse2:
            return &SplitBytesSse2;
        case SimdLevel::kScalar:
            break;
    }
    return &SplitBytesScalar;
}

SplitBytesForm SplitBytesFormNow() {
    return SplitBytesFormAt(Active());
}

namespace {

// Split shading through a few hundred split bytes of each channel at a time.
template <SimdLevel kLevel, bool k565, bool kColour>
void SplitShadeChunked(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                       const SplitShadeCell* cells, int count) {
    // Without colour only plane 0 is expanded, and it is passed on as a, with null for r, g and b.
    constexpr int kChunk = 256, kChannels = kColour ? 4 : 1;
    uint16_t bytes[4][kChunk + 16];
    const SplitBytesForm splitBytes = SplitBytesFormAt(kLevel);
    for (int k = 0; k < rows; ++k)
        for (int c = 0; c < count; ++c) {
            const SplitShadeCell& cell = cells[c];
            // Splits are indexed by row, so each cell needs at least rows entries.
            const int split = cell.splits[k];
            uint16_t* const row = SplitShadeRow(firstRow, pitch, k, cell);
            for (int x = 0; x < cell.n; x += kChunk) {
                const int m = cell.n - x < kChunk ? cell.n - x : kChunk;
                for (int ch = 0; ch < kChannels; ++ch) {
                    const SplitPlanes& p = cell.planes[ch];
                    const int32_t d1 = int32_t(p.d1), d2 = int32_t(p.d2);
                    int32_t v1, v2;
                    SplitValuesAt(p, k, v1, v2);
                    // Rebases the row's split and start values to the chunk. For a cell 600 wide
                    // with split 300, chunks start at 0, 256 and 512 with lengths 256, 256 and 88,
                    // and receive splits 300, 44 and -212, so a split may lie outside its chunk.
                    // The 64-bit product avoids signed overflow before the result is narrowed to
                    // 32 bits.
                    splitBytes(bytes[ch], m, split - x, int32_t(v1 + int64_t(d1) * x), d1,
                               int32_t(v2 + int64_t(d2) * x), d2);
                }
                ShadeRowAt(kLevel, st, k565 ? PixelFormat::kRgb565 : PixelFormat::kRgb555, row + x, bytes[0],
                           kColour ? bytes[1] : nullptr, kColour ? bytes[2] : nullptr,
                           kColour ? bytes[3] : nullptr, m);
            }
        }
}

// Turns the two run-time flags into one of four instantiations, so the choice is made once per
// fetch rather than per row.
template <SimdLevel kLevel>
SplitShadeForm ChunkedForm(bool is565, bool coloured) {
    if (coloured)
        return is565 ? &SplitShadeChunked<kLevel, true, true> : &SplitShadeChunked<kLevel, false, true>;
    return is565 ? &SplitShadeChunked<kLevel, true, false> : &SplitShadeChunked<kLevel, false, false>;
}

}  // namespace

SplitShadeForm SplitShadeFormAt(SimdLevel level, PixelFormat target, bool coloured) {
    const bool is565 = target == PixelFormat::kRgb565;
    switch (Usable(level)) {
        // AVX2 supplies its own forms; the other levels share the chunked loop.
        case SimdLevel::kAvx2:
            return SplitShadeFormAvx2(is565, coloured);
        case SimdLevel::kSse2:
            return ChunkedForm<SimdLevel::kSse2>(is565, coloured);
        case SimdLevel::kScalar:
            break;
    }
    return ChunkedForm<SimdLevel::kScalar>(is565, coloured);
}

SplitShadeForm SplitShadeFormNow(PixelFormat target, bool coloured) {
    return SplitShadeFormAt(Active(), target, coloured);
}

void KeyedRowsAt(SimdLevel level, uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src,
                 ptrdiff_t srcStride, int n, int rows, uint16_t low, uint16_t high) {
    switch (Usable(level)) {
        case SimdLevel::kAvx2:
            KeyedRowsAvx2(dst, dstStride, src, srcStride, n, rows, low, high);
            return;
        case SimdLevel::kSse2:
            KeyedRowsLanes<Sse2Lanes>(dst, dstStride, src, srcStride, n, rows, low, high);
            return;
        case SimdLevel::kScalar:
            break;
    }
    KeyedRowsScalar(dst, dstStride, src, srcStride, n, rows, low, high);
}

void KeyedRows(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n, int rows,
               uint16_t low, uint16_t high) {
    KeyedRowsAt(Active(), dst, dstStride, src, srcStride, n, rows, low, high);
}

// A single row never needs a step to the next, so zero strides are enough.
void KeyedRunAt(SimdLevel level, uint16_t* dst, const uint16_t* src, int n, uint16_t low, uint16_t high) {
    KeyedRowsAt(level, dst, 0, src, 0, n, 1, low, high);
}

}  // namespace plat::raster
