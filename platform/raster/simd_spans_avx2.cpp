// The AVX2 forms of the spans, built with AVX2 enabled for this file alone
// and called only where the processor has it.
#include <immintrin.h>

#include "platform/raster/simd_kernels.h"

namespace plat::raster {

namespace {

struct Avx2Lanes {
    using Reg = __m256i;
    static constexpr int kLanes = 16;
    static constexpr int kAllLanes = -1;  // every bit of the byte mask
    static Reg Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint16_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg Set1(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Held(Reg v) {
        asm("" : "+x"(v));
        return v;
    }
    static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    static Reg Mullo(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static Reg MulhiU(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
    static Reg Min(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static Reg CmpEq(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
    static Reg CmpGt(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }
    static Reg CmpLt(Reg a, Reg b) { return _mm256_cmpgt_epi16(b, a); }
    static int MoveMask(Reg v) { return _mm256_movemask_epi8(v); }
    template <int kBits>
    static Reg Srli(Reg v) {
        return _mm256_srli_epi16(v, kBits);
    }
    template <int kBits>
    static Reg Slli(Reg v) {
        return _mm256_slli_epi16(v, kBits);
    }
};

}  // namespace

void SpriteRunsAvx2(const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs, int count) {
    SpriteRunsBy<Avx2Lanes>(st, target, runs, count);
}

void KeyedRowsAvx2(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n,
                   int rows, uint16_t low, uint16_t high) {
    KeyedRowsLanes<Avx2Lanes>(dst, dstStride, src, srcStride, n, rows, low, high);
}

void SplitBytesAvx2(uint16_t* out, int n, int split, int32_t v1, int32_t d1, int32_t v2, int32_t d2) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i aLo =
        _mm256_add_epi32(_mm256_set1_epi32(v1 + 0x8000), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(d1)));
    __m256i bLo =
        _mm256_add_epi32(_mm256_set1_epi32(v2 + 0x8000), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(d2)));
    const __m256i stepA = _mm256_set1_epi32(8 * d1), stepB = _mm256_set1_epi32(8 * d2);
    const __m256i sixteen = _mm256_set1_epi32(16), splitAt = _mm256_set1_epi32(split);
    const __m256i c255 = _mm256_set1_epi16(255);
    __m256i aHi = _mm256_add_epi32(aLo, stepA), bHi = _mm256_add_epi32(bLo, stepB);
    const __m256i stepA2 = _mm256_add_epi32(stepA, stepA), stepB2 = _mm256_add_epi32(stepB, stepB);
    __m256i xLo = lanes, xHi = _mm256_add_epi32(lanes, _mm256_set1_epi32(8));
    for (int x = 0; x < n; x += 16) {
        // Lanes before the split take the first plane.
        const __m256i lo = _mm256_blendv_epi8(bLo, aLo, _mm256_cmpgt_epi32(splitAt, xLo));
        const __m256i hi = _mm256_blendv_epi8(bHi, aHi, _mm256_cmpgt_epi32(splitAt, xHi));
        // The pack takes the halves of each 128 bits in turn: put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_min_epi16(_mm256_max_epi16(packed, _mm256_setzero_si256()), c255));
        aLo = _mm256_add_epi32(aLo, stepA2);
        aHi = _mm256_add_epi32(aHi, stepA2);
        bLo = _mm256_add_epi32(bLo, stepB2);
        bHi = _mm256_add_epi32(bHi, stepB2);
        xLo = _mm256_add_epi32(xLo, sixteen);
        xHi = _mm256_add_epi32(xHi, sixteen);
    }
}

void ShadeRowAvx2(const ShadeRowState& st, PixelFormat target, uint16_t* row, const uint16_t* a,
                  const uint16_t* r, const uint16_t* g, const uint16_t* b, int n) {
    ShadeRowBy<Avx2Lanes>(st, target, row, a, r, g, b, n);
}

}  // namespace plat::raster

namespace plat::raster {

namespace {

// The split bytes of a row's pixels from x, 16 at a time, as 16-bit lanes
// (SplitBytesAvx2's arithmetic). The low register holds pixels 0-3 and
// 8-11 of a block, the high one 4-7 and 12-15, so that the pack, which
// takes the halves of each 128 bits in turn, leaves them in order. The
// offsets of the lanes by each plane's step are the cell's.
struct SplitOffsets {
    __m256i index, offA, offB, fourA, fourB;
    int32_t sixteenA, sixteenB;
    SplitOffsets() = default;
    SplitOffsets(int32_t d1, int32_t d2)
        : index(_mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11)), sixteenA(16 * d1), sixteenB(16 * d2) {
        const __m256i dA = _mm256_set1_epi32(d1), dB = _mm256_set1_epi32(d2);
        offA = _mm256_mullo_epi32(index, dA);
        offB = _mm256_mullo_epi32(index, dB);
        fourA = _mm256_slli_epi32(dA, 2);
        fourB = _mm256_slli_epi32(dB, 2);
    }
};

// The planes' values are kept as two numbers and spread over the lanes
// block by block, so that a block on one side of the split works out that
// side's plane alone and a cell's channels hold few registers between blocks.
class SplitLanes {
public:
    SplitLanes() = default;
    // v1 and v2: the planes' values at x.
    SplitLanes(const SplitOffsets& o, int split, int x, int32_t v1, int32_t v2)
        : m_o(&o), m_split(split), m_x(x), m_a(v1 + 0x8000), m_b(v2 + 0x8000) {}
    // The block's bytes, and on to the next block.
    __m256i Next() {
        __m256i lo, hi;
        if (m_split >= m_x + 16) {
            lo = _mm256_add_epi32(_mm256_set1_epi32(m_a), m_o->offA);
            hi = _mm256_add_epi32(lo, m_o->fourA);
        } else if (m_split <= m_x) {
            lo = _mm256_add_epi32(_mm256_set1_epi32(m_b), m_o->offB);
            hi = _mm256_add_epi32(lo, m_o->fourB);
        } else {
            const __m256i aLo = _mm256_add_epi32(_mm256_set1_epi32(m_a), m_o->offA);
            const __m256i bLo = _mm256_add_epi32(_mm256_set1_epi32(m_b), m_o->offB);
            const __m256i splitAt = _mm256_set1_epi32(m_split - m_x);
            const __m256i xHi = _mm256_add_epi32(m_o->index, _mm256_set1_epi32(4));
            lo = _mm256_blendv_epi8(bLo, aLo, _mm256_cmpgt_epi32(splitAt, m_o->index));
            hi = _mm256_blendv_epi8(_mm256_add_epi32(bLo, m_o->fourB), _mm256_add_epi32(aLo, m_o->fourA),
                                    _mm256_cmpgt_epi32(splitAt, xHi));
        }
        const __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
        m_a += m_o->sixteenA;
        m_b += m_o->sixteenB;
        m_x += 16;
        return _mm256_min_epi16(_mm256_max_epi16(packed, _mm256_setzero_si256()), _mm256_set1_epi16(255));
    }

private:
    const SplitOffsets* m_o = nullptr;
    int m_split = 0, m_x = 0;
    int32_t m_a = 0, m_b = 0;
};

// A block of alpha bytes (and in colour their red, green and blue) over the
// pixels p; false when no lane passes the alpha test. kLowOnly: the test
// passes every byte from its low end up (the bytes are never above 255).
template <bool k565, bool kBlend, bool kLowOnly, bool kColour>
struct SplitBlock {
    using V = Avx2Lanes;
    const ShadeRowLanes<V, k565, kBlend, kColour> lanes;
    const __m256i low;
    explicit SplitBlock(const ShadeRowState& st) : lanes(st), low(V::Set1(int16_t(st.passLow - 1))) {}

    bool Shade(__m256i p, const __m256i* bytes, __m256i& out) const {
        const __m256i alpha = bytes[0];
        const __m256i pass = kLowOnly ? V::CmpGt(alpha, low) : lanes.Passing(alpha);
        const int mask = V::MoveMask(pass);
        if (mask == 0) return false;
        const __m256i zero = V::Zero();
        __m256i cr = zero, cg = zero, cb = zero;
        if constexpr (kColour) {
            cr = bytes[1];
            cg = bytes[2];
            cb = bytes[3];
        }
        if constexpr (k565 && kBlend) {
            // On 5-6-5 an alpha of 0 blends every pixel to itself: the lanes
            // that fail take it, and nothing is left to choose.
            out = lanes.Blended(p, V::And(alpha, pass), cr, cg, cb);
        } else if (kBlend && mask == V::kAllLanes) {
            out = lanes.Blended(p, alpha, cr, cg, cb);
        } else {
            out = lanes.Shaded(p, alpha, pass, cr, cg, cb);
        }
        return true;
    }
};

template <bool k565, bool kBlend, bool kLowOnly, bool kColour>
void SplitShadeRows(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                    const SplitShadeCell* cells, int count) {
    using V = Avx2Lanes;
    constexpr int kChannels = kColour ? 4 : 1;
    const SplitBlock<k565, kBlend, kLowOnly, kColour> block(st);
    // Each cell's lane offsets, worked out once for all the rows.
    constexpr int kBatch = kColour ? 16 : 64;
    alignas(32) SplitOffsets offsets[kBatch][kChannels];
    for (int from = 0; from < count; from += kBatch) {
        const int batch = count - from < kBatch ? count - from : kBatch;
        for (int c = 0; c < batch; ++c)
            for (int ch = 0; ch < kChannels; ++ch)
                offsets[c][ch] = SplitOffsets(int32_t(cells[from + c].planes[ch].d1),
                                              int32_t(cells[from + c].planes[ch].d2));
        for (int k = 0; k < rows; ++k)
            for (int c = 0; c < batch; ++c) {
                const SplitShadeCell& cell = cells[from + c];
                const int n = cell.n, split = cell.splits[k];
                int32_t v1[kChannels], v2[kChannels];
                for (int ch = 0; ch < kChannels; ++ch) SplitValuesAt(cell.planes[ch], k, v1[ch], v2[ch]);
                uint16_t* const pixels = SplitShadeRow(firstRow, pitch, k, cell);
                if (n < V::kLanes) {
                    if (n <= 0) continue;
                    uint16_t bytes[4][2 * V::kLanes];
                    for (int ch = 0; ch < kChannels; ++ch)
                        SplitBytesAvx2(bytes[ch], n, split, v1[ch], int32_t(cell.planes[ch].d1), v2[ch],
                                       int32_t(cell.planes[ch].d2));
                    ShadeRowAvx2(st, k565 ? PixelFormat::kRgb565 : PixelFormat::kRgb555, pixels, bytes[0],
                                 kColour ? bytes[1] : nullptr, kColour ? bytes[2] : nullptr,
                                 kColour ? bytes[3] : nullptr, n);
                    continue;
                }
                // A last block that does not end a whole block overlaps the
                // one before: shaded from the pixels as they were.
                const int last = n - V::kLanes, whole = n - n % V::kLanes;
                __m256i lastOut = V::Zero(), bytes[kChannels];
                bool lastShaded = false;
                if (whole != n) {
                    for (int ch = 0; ch < kChannels; ++ch) {
                        const SplitPlanes& p = cell.planes[ch];
                        bytes[ch] = SplitLanes(offsets[c][ch], split, last, v1[ch] + int32_t(p.d1) * last,
                                               v2[ch] + int32_t(p.d2) * last)
                                        .Next();
                    }
                    lastShaded = block.Shade(V::Load(pixels + last), bytes, lastOut);
                }
                SplitLanes lanes[kChannels];
                for (int ch = 0; ch < kChannels; ++ch)
                    lanes[ch] = SplitLanes(offsets[c][ch], split, 0, v1[ch], v2[ch]);
                for (int x = 0; x < whole; x += V::kLanes) {
                    for (int ch = 0; ch < kChannels; ++ch) bytes[ch] = lanes[ch].Next();
                    __m256i out;
                    if (block.Shade(V::Load(pixels + x), bytes, out)) V::Store(pixels + x, out);
                }
                if (lastShaded) V::Store(pixels + last, lastOut);
            }
    }
}

template <bool k565, bool kBlend, bool kColour>
void SplitShadeTested(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                      const SplitShadeCell* cells, int count) {
    if (st.passHigh >= 255 && !st.passInverted)
        SplitShadeRows<k565, kBlend, true, kColour>(st, firstRow, pitch, rows, cells, count);
    else
        SplitShadeRows<k565, kBlend, false, kColour>(st, firstRow, pitch, rows, cells, count);
}

template <bool k565, bool kColour>
void SplitShadeAvx2In(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                      const SplitShadeCell* cells, int count) {
    if (st.blend)
        SplitShadeTested<k565, true, kColour>(st, firstRow, pitch, rows, cells, count);
    else
        SplitShadeTested<k565, false, kColour>(st, firstRow, pitch, rows, cells, count);
}

}  // namespace

SplitShadeForm SplitShadeFormAvx2(bool is565, bool coloured) {
    if (coloured) return is565 ? &SplitShadeAvx2In<true, true> : &SplitShadeAvx2In<false, true>;
    return is565 ? &SplitShadeAvx2In<true, false> : &SplitShadeAvx2In<false, false>;
}

}  // namespace plat::raster
