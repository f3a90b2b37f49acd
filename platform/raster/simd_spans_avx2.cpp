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
// (SplitBytesAvx2's arithmetic). In general the low register holds pixels
// 0-3 and 8-11 of a block, the high one 4-7 and 12-15, so that the pack,
// which takes the halves of each 128 bits in turn, leaves them in order.
// When every value of a cell lies within the bytes (bounded: nothing to
// clamp) the low register holds the even pixels and the high one the odd
// ones, and the bytes are the high halves of each, interleaved. The offsets
// of the lanes by each plane's step are the cell's.
struct SplitOffsets {
    __m256i index, indexHi, offA, offB, hiA, hiB;
    int32_t sixteenA, sixteenB;
    SplitOffsets() = default;
    SplitOffsets(int32_t d1, int32_t d2, bool bounded)
        : index(bounded ? _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14)
                        : _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11)),
          sixteenA(16 * d1),
          sixteenB(16 * d2) {
        const __m256i dA = _mm256_set1_epi32(d1), dB = _mm256_set1_epi32(d2);
        offA = _mm256_mullo_epi32(index, dA);
        offB = _mm256_mullo_epi32(index, dB);
        // The high register's pixels: one (bounded) or four after the low one's.
        const int hiPixels = bounded ? 1 : 4;
        indexHi = _mm256_add_epi32(index, _mm256_set1_epi32(hiPixels));
        hiA = _mm256_mullo_epi32(_mm256_set1_epi32(hiPixels), dA);
        hiB = _mm256_mullo_epi32(_mm256_set1_epi32(hiPixels), dB);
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
    // The block's bytes, and on to the next block; kBounded as the offsets were made.
    template <bool kBounded>
    __m256i Next() {
        __m256i lo, hi;
        if (m_split >= m_x + 16) {
            lo = _mm256_add_epi32(_mm256_set1_epi32(m_a), m_o->offA);
            hi = _mm256_add_epi32(lo, m_o->hiA);
        } else if (m_split <= m_x) {
            lo = _mm256_add_epi32(_mm256_set1_epi32(m_b), m_o->offB);
            hi = _mm256_add_epi32(lo, m_o->hiB);
        } else {
            const __m256i aLo = _mm256_add_epi32(_mm256_set1_epi32(m_a), m_o->offA);
            const __m256i bLo = _mm256_add_epi32(_mm256_set1_epi32(m_b), m_o->offB);
            const __m256i splitAt = _mm256_set1_epi32(m_split - m_x);
            lo = _mm256_blendv_epi8(bLo, aLo, _mm256_cmpgt_epi32(splitAt, m_o->index));
            hi = _mm256_blendv_epi8(_mm256_add_epi32(bLo, m_o->hiB), _mm256_add_epi32(aLo, m_o->hiA),
                                    _mm256_cmpgt_epi32(splitAt, m_o->indexHi));
        }
        m_a += m_o->sixteenA;
        m_b += m_o->sixteenB;
        m_x += 16;
        if constexpr (kBounded) return _mm256_blend_epi16(_mm256_srli_epi32(lo, 16), hi, 0xAA);
        // Packed with unsigned saturation: below 0 becomes 0, and the rest
        // is held to 255 after.
        const __m256i packed = _mm256_packus_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
        return _mm256_min_epu16(packed, _mm256_set1_epi16(255));
    }

private:
    // Left unset until the lanes are given (a row's lanes are made for the
    // channels that work out their own bytes only).
    const SplitOffsets* m_o;
    int m_split, m_x;
    int32_t m_a, m_b;
};

// Where a cell's channel takes its bytes from: its own planes, one value
// over the whole cell, or an earlier channel whose bytes are the same (the
// darkness in colour often has a channel that is its alpha's, or one held
// at the colour's ceiling all over a cell).
enum class ByteSource : uint8_t { kOwn, kConstant, kAlpha, kRed, kGreen };

struct ChannelSources {
    ByteSource source[4];
    int value[4];  // a constant channel's byte

    // The byte of a 16.16 value, as split bytes give it.
    static int Byte(int64_t v) {
        const int64_t byte = (v + 0x8000) >> 16;
        return int(byte < 0 ? 0 : byte > 255 ? 255 : byte);
    }
    static bool Flat(const SplitPlanes& p) { return p.d1 == 0 && p.d2 == 0 && p.dy1 == 0 && p.dy2 == 0; }
    static bool Same(const SplitPlanes& a, const SplitPlanes& b) {
        return a.v1 == b.v1 && a.d1 == b.d1 && a.dy1 == b.dy1 && a.v2 == b.v2 && a.d2 == b.d2 &&
               a.dy2 == b.dy2;
    }
    ChannelSources(const SplitShadeCell& cell, int channels) {
        for (int ch = 0; ch < channels; ++ch) {
            const SplitPlanes& p = cell.planes[ch];
            // Flat planes whose values give one byte: that byte on either side of the split.
            const bool constant = Flat(p) && Byte(p.v1) == Byte(p.v2);
            source[ch] = constant ? ByteSource::kConstant : ByteSource::kOwn;
            value[ch] = constant ? Byte(p.v1) : 0;
            for (int j = 0; j < ch; ++j) {
                if (source[j] != ByteSource::kOwn && source[j] != ByteSource::kConstant) continue;
                const bool same = constant ? source[j] == ByteSource::kConstant && value[j] == value[ch]
                                           : source[j] == ByteSource::kOwn && Same(p, cell.planes[j]);
                if (same) {
                    source[ch] = ByteSource(int(ByteSource::kAlpha) + j);
                    break;
                }
            }
        }
    }
    bool Own(int ch) const { return source[ch] == ByteSource::kOwn; }
    // The colours' sources as a number, red + 3 green + 9 blue, each its
    // own, constant or the alpha's (0, 1, 2), when the alpha is its own;
    // -1 otherwise.
    int Pattern() const {
        int pattern = 0;
        for (int ch = 3; ch >= 1; --ch) {
            if (source[ch] != ByteSource::kOwn && source[ch] != ByteSource::kConstant &&
                source[ch] != ByteSource::kAlpha)
                return -1;
            pattern = pattern * 3 + int(source[ch]);
        }
        return source[0] == ByteSource::kOwn ? pattern : -1;
    }
    // The bytes of channel ch from those of the channels before it, or its own.
    static __m256i Take(ByteSource s, __m256i own, __m256i a, __m256i r, __m256i g) {
        return s == ByteSource::kAlpha ? a : s == ByteSource::kRed ? r : s == ByteSource::kGreen ? g : own;
    }
};

// A cell's sources as the block loop reads them: those the cell gives
// (kPattern -1), or fixed when the loop is made for one pattern, so that
// it asks nothing of them block by block.
template <int kPattern>
struct SourcesOf {
    const ChannelSources& cell;
    ByteSource operator[](int ch) const {
        if constexpr (kPattern < 0) {
            return cell.source[ch];
        } else {
            const int colours[3] = {kPattern % 3, kPattern / 3 % 3, kPattern / 9};
            return ch == 0 ? ByteSource::kOwn : ByteSource(colours[ch - 1]);
        }
    }
    bool Own(int ch) const { return (*this)[ch] == ByteSource::kOwn; }
};

// A block of alpha bytes (and in colour their red, green and blue) over the
// pixels p; false when no lane passes the alpha test. kTested: some alpha can
// fail the test; kLowOnly: the test passes every byte from its low end up
// (the bytes are never above 255).
template <bool k565, bool kBlend, bool kTested, bool kLowOnly, bool kColour>
struct SplitBlock {
    using V = Avx2Lanes;
    const ShadeRowLanes<V, k565, kBlend, kColour> lanes;
    const __m256i low;
    explicit SplitBlock(const ShadeRowState& st) : lanes(st), low(V::Set1(int16_t(st.passLow - 1))) {}

    // The block's bytes a (alpha), r, g and b (black without kColour).
    template <class S>
    bool Shade(__m256i p, __m256i a, __m256i r, __m256i g, __m256i b, const S& sources, __m256i& out) const {
        __m256i pass = V::Set1(-1);
        int mask = V::kAllLanes;
        if constexpr (kTested) {
            pass = kLowOnly ? V::CmpGt(a, low) : lanes.Passing(a);
            mask = V::MoveMask(pass);
            if (mask == 0) return false;
        }
        if constexpr (kColour && kBlend) {
            // On 5-6-5 an alpha of 0 blends every pixel to itself: the lanes
            // that fail take it, and nothing is left to choose.
            if (k565 || mask == V::kAllLanes)
                out = Blended(p, kTested && k565 ? V::And(a, pass) : a, r, g, b, sources);
            else
                out = V::Or(V::And(pass, Blended(p, a, r, g, b, sources)), V::AndNot(pass, p));
        } else if constexpr (k565 && kBlend) {
            out = lanes.Blended(p, kTested ? V::And(a, pass) : a, r, g, b);
        } else if (kBlend && mask == V::kAllLanes) {
            out = lanes.Blended(p, a, r, g, b);
        } else {
            out = lanes.Shaded(p, a, pass, r, g, b);
        }
        return true;
    }

    // ShadeRowLanes' blend in colour, a colour's share under alpha worked out
    // once for the channels whose bytes are the same. Alpha where the test
    // failed is 0 on either side, so a colour whose bytes are the alpha's
    // takes alpha's share of itself.
    template <class S>
    __m256i Blended(__m256i p, __m256i alpha, __m256i r, __m256i g, __m256i b, const S& s) const {
        const __m256i c255 = lanes.c255, ia = V::Sub(c255, alpha);
        __m256i pr, pg, pb;
        PixelLanes<V, k565>::Unpack(p, pr, pg, pb);
        const bool squared =
            s[1] == ByteSource::kAlpha || s[2] == ByteSource::kAlpha || s[3] == ByteSource::kAlpha;
        const __m256i sa = squared ? Mul255Lanes<V>(alpha, alpha) : V::Zero();
        const __m256i sr = s[1] == ByteSource::kAlpha ? sa : Mul255Lanes<V>(r, alpha);
        const __m256i sg = s[2] == ByteSource::kAlpha ? sa
                           : s[2] == ByteSource::kRed ? sr
                                                      : Mul255Lanes<V>(g, alpha);
        const __m256i sb = s[3] == ByteSource::kAlpha   ? sa
                           : s[3] == ByteSource::kRed   ? sr
                           : s[3] == ByteSource::kGreen ? sg
                                                        : Mul255Lanes<V>(b, alpha);
        // A colour's share and the pixel's never pass 255: Mul255 rounds
        // c a / 255 and p (255 - a) / 255 to the nearest, so they are at most
        // a and 255 - a. No lane is held to 255.
        return PixelLanes<V, k565>::Pack(V::Add(sr, Mul255Lanes<V>(pr, ia)),
                                         V::Add(sg, Mul255Lanes<V>(pg, ia)),
                                         V::Add(sb, Mul255Lanes<V>(pb, ia)));
    }
};

// A cell of at least one block, a row at a time: what its rows share worked
// out once, its planes stepped from row to row.
template <bool kBounded, int kPattern, bool k565, bool kBlend, bool kTested, bool kLowOnly, bool kColour>
void SplitShadeCellRows(const SplitBlock<k565, kBlend, kTested, kLowOnly, kColour>& block, uint8_t* firstRow,
                        ptrdiff_t pitch, int rows, const SplitShadeCell& cell,
                        const ChannelSources& cellSources) {
    const SourcesOf<kPattern> sources{cellSources};
    using V = Avx2Lanes;
    constexpr int kChannels = kColour ? 4 : 1;
    const int n = cell.n;
    SplitOffsets offsets[kChannels];
    __m256i constant[4];
    // Each plane's value at the row's first pixel, stepped a row at a time
    // in 32 bits (the values fit, and the low 32 bits of a sum are the sum
    // of the low 32 bits).
    uint32_t v1[kChannels], v2[kChannels], dy1[kChannels], dy2[kChannels];
    int32_t d1[kChannels], d2[kChannels];
    for (int ch = 0; ch < 4; ++ch) constant[ch] = V::Zero();
    for (int ch = 0; ch < kChannels; ++ch) {
        const SplitPlanes& p = cell.planes[ch];
        d1[ch] = int32_t(p.d1);
        d2[ch] = int32_t(p.d2);
        v1[ch] = uint32_t(p.v1);
        v2[ch] = uint32_t(p.v2);
        dy1[ch] = uint32_t(p.dy1);
        dy2[ch] = uint32_t(p.dy2);
        constant[ch] = V::Set1(cellSources.value[ch]);
        if (sources.Own(ch)) offsets[ch] = SplitOffsets(d1[ch], d2[ch], kBounded);
    }
    const SourcesOf<kPattern>& s = sources;
    // The block's bytes of each channel, the lanes of those with their own
    // stepped on to the next block.
    const auto next = [&](SplitLanes* lanes, __m256i& a, __m256i& r, __m256i& g, __m256i& b) {
        a = s[0] == ByteSource::kOwn ? lanes[0].Next<kBounded>() : constant[0];
        if constexpr (kColour) {
            r = s[1] == ByteSource::kOwn        ? lanes[1].Next<kBounded>()
                : s[1] == ByteSource::kConstant ? constant[1]
                                                : a;
            g = s[2] == ByteSource::kOwn        ? lanes[2].Next<kBounded>()
                : s[2] == ByteSource::kConstant ? constant[2]
                                                : ChannelSources::Take(s[2], a, a, r, r);
            b = s[3] == ByteSource::kOwn        ? lanes[3].Next<kBounded>()
                : s[3] == ByteSource::kConstant ? constant[3]
                                                : ChannelSources::Take(s[3], a, a, r, g);
        }
    };
    // A last block that does not end a whole block overlaps the one before:
    // shaded from the pixels as they were.
    const int last = n - V::kLanes, whole = n - n % V::kLanes;
    uint8_t* row = firstRow + 2 * ptrdiff_t(cell.left);
    for (int k = 0; k < rows; ++k, row += pitch) {
        uint16_t* const pixels = reinterpret_cast<uint16_t*>(row);
        const int split = cell.splits[k];
        SplitLanes lanes[kChannels];
        const __m256i zero = V::Zero();
        __m256i a = zero, r = zero, g = zero, b = zero, lastOut = zero;
        bool lastShaded = false;
        if (whole != n) {
            for (int ch = 0; ch < kChannels; ++ch)
                if (sources.Own(ch))
                    lanes[ch] = SplitLanes(offsets[ch], split, last, int32_t(v1[ch]) + d1[ch] * last,
                                           int32_t(v2[ch]) + d2[ch] * last);
            next(lanes, a, r, g, b);
            lastShaded = block.Shade(V::Load(pixels + last), a, r, g, b, sources, lastOut);
        }
        for (int ch = 0; ch < kChannels; ++ch)
            if (sources.Own(ch))
                lanes[ch] = SplitLanes(offsets[ch], split, 0, int32_t(v1[ch]), int32_t(v2[ch]));
        for (int x = 0; x < whole; x += V::kLanes) {
            next(lanes, a, r, g, b);
            __m256i out;
            if (block.Shade(V::Load(pixels + x), a, r, g, b, sources, out)) V::Store(pixels + x, out);
        }
        if (lastShaded) V::Store(pixels + last, lastOut);
        for (int ch = 0; ch < kChannels; ++ch) {
            v1[ch] += dy1[ch];
            v2[ch] += dy2[ch];
        }
    }
}

// A bounded cell by the loop made for its pattern (ChannelSources::Pattern).
template <int kPattern, class Block>
void SplitShadePattern(int pattern, const Block& block, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                       const SplitShadeCell& cell, const ChannelSources& sources) {
    if constexpr (kPattern < 27) {
        if (pattern == kPattern)
            SplitShadeCellRows<true, kPattern>(block, firstRow, pitch, rows, cell, sources);
        else
            SplitShadePattern<kPattern + 1>(pattern, block, firstRow, pitch, rows, cell, sources);
    }
}

template <bool k565, bool kBlend, bool kTested, bool kLowOnly, bool kColour>
void SplitShadeRows(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                    const SplitShadeCell* cells, int count) {
    using V = Avx2Lanes;
    constexpr int kChannels = kColour ? 4 : 1;
    const SplitBlock<k565, kBlend, kTested, kLowOnly, kColour> block(st);
    // A cell whose every byte passes the test needs none. Untested, the
    // test's form does not matter: one block (and one set of loops) serves
    // both forms, rather than two that compile to the same code.
    const SplitBlock<k565, kBlend, false, false, kColour> untested(st);
    for (int c = 0; c < count; ++c) {
        const SplitShadeCell& cell = cells[c];
        const int n = cell.n;
        if (n <= 0) continue;
        if (n < V::kLanes) {
            for (int k = 0; k < rows; ++k) {
                uint16_t bytes[4][2 * V::kLanes];
                for (int ch = 0; ch < kChannels; ++ch) {
                    int32_t v1, v2;
                    SplitValuesAt(cell.planes[ch], k, v1, v2);
                    SplitBytesAvx2(bytes[ch], n, cell.splits[k], v1, int32_t(cell.planes[ch].d1), v2,
                                   int32_t(cell.planes[ch].d2));
                }
                ShadeRowAvx2(st, k565 ? PixelFormat::kRgb565 : PixelFormat::kRgb555,
                             SplitShadeRow(firstRow, pitch, k, cell), bytes[0], kColour ? bytes[1] : nullptr,
                             kColour ? bytes[2] : nullptr, kColour ? bytes[3] : nullptr, n);
            }
            continue;
        }
        const ChannelSources sources(cell, kChannels);
        // The darkness's cells, bounded, in colour by a loop of their own pattern.
        const int pattern = kColour && kBlend && cell.bounded ? sources.Pattern() : -1;
        if (kTested && cell.passes) {
            if (pattern >= 0)
                SplitShadePattern<0>(pattern, untested, firstRow, pitch, rows, cell, sources);
            else if (cell.bounded)
                SplitShadeCellRows<true, -1>(untested, firstRow, pitch, rows, cell, sources);
            else
                SplitShadeCellRows<false, -1>(untested, firstRow, pitch, rows, cell, sources);
        } else if (pattern >= 0) {
            SplitShadePattern<0>(pattern, block, firstRow, pitch, rows, cell, sources);
        } else if (cell.bounded) {
            SplitShadeCellRows<true, -1>(block, firstRow, pitch, rows, cell, sources);
        } else {
            SplitShadeCellRows<false, -1>(block, firstRow, pitch, rows, cell, sources);
        }
    }
}

template <bool k565, bool kBlend, bool kColour>
void SplitShadeTested(const ShadeRowState& st, uint8_t* firstRow, ptrdiff_t pitch, int rows,
                      const SplitShadeCell* cells, int count) {
    if (st.passHigh >= 255 && !st.passInverted)
        SplitShadeRows<k565, kBlend, true, true, kColour>(st, firstRow, pitch, rows, cells, count);
    else
        SplitShadeRows<k565, kBlend, true, false, kColour>(st, firstRow, pitch, rows, cells, count);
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
