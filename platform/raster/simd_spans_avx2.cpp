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
    static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    static Reg Mullo(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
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
