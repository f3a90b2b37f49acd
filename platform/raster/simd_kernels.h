// The forms of the spans in simd_spans.h, written once over a set of 16-bit
// lane operations and made for SSE2 (simd_spans.cpp) and AVX2
// (simd_spans_avx2.cpp, built for that instruction set). Everything here has
// internal linkage, so that code built for AVX2 is never shared with callers
// built without it; for the same reason it uses no library templates.
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "platform/raster/simd_spans.h"

namespace plat::raster {

// The AVX2 forms (simd_spans_avx2.cpp).
void SpriteRunsAvx2(const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs, int count);
void KeyedRowsAvx2(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n,
                   int rows, uint16_t low, uint16_t high);
void SplitBytesAvx2(uint16_t* out, int n, int split, int32_t v1, int32_t d1, int32_t v2, int32_t d2);
void ShadeRowAvx2(const ShadeRowState& st, PixelFormat target, uint16_t* row, const uint16_t* a,
                  const uint16_t* r, const uint16_t* g, const uint16_t* b, int n);
// The split shading form for a 5-6-5 or 5-5-5 target, black or in colour.
SplitShadeForm SplitShadeFormAvx2(bool is565, bool coloured);

namespace {

// Eight 16-bit lanes.
struct Sse2Lanes {
    using Reg = __m128i;
    static constexpr int kLanes = 8;
    static constexpr int kAllLanes = 0xFFFF;
    static Reg Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint16_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // Four lanes from a, four from b.
    static Reg LoadHalves(const uint16_t* a, const uint16_t* b) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    }
    static void StoreHalves(uint16_t* a, uint16_t* b, Reg v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(a), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_unpackhi_epi64(v, v));
    }
    static Reg Set1(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static Reg Zero() { return _mm_setzero_si128(); }
    // v, kept in a register (or read from memory) where a loop uses it,
    // rather than made anew at each use from an immediate.
    static Reg Held(Reg v) {
        asm("" : "+x"(v));
        return v;
    }
    static Reg Add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg Sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    static Reg Mullo(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg MulhiU(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    static Reg Min(Reg a, Reg b) { return _mm_min_epi16(a, b); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static Reg CmpEq(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
    static Reg CmpGt(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }
    static Reg CmpLt(Reg a, Reg b) { return _mm_cmplt_epi16(a, b); }
    static int MoveMask(Reg v) { return _mm_movemask_epi8(v); }
    template <int kBits>
    static Reg Srli(Reg v) {
        return _mm_srli_epi16(v, kBits);
    }
    template <int kBits>
    static Reg Slli(Reg v) {
        return _mm_slli_epi16(v, kBits);
    }
};

// a * b / 255 rounded, as Mul255, on lanes of 8-bit values: with t = a * b
// + 128 (below 2^16), (t + (t >> 8)) >> 8 is (t * 257) >> 16, the high half
// of one unsigned product.
template <class V>
inline typename V::Reg Mul255Lanes(typename V::Reg a, typename V::Reg b) {
    return V::MulhiU(V::Add(V::Mullo(a, b), V::Set1(128)), V::Set1(257));
}

// All ones in the lanes whose value, read unsigned, lies in [low, high]
// (both given with the top bit flipped).
template <class V>
inline typename V::Reg InRangeLanes(typename V::Reg v, typename V::Reg flippedLow,
                                    typename V::Reg flippedHigh) {
    const typename V::Reg s = V::Xor(v, V::Set1(int16_t(-32768)));
    return V::AndNot(V::Or(V::CmpLt(s, flippedLow), V::CmpGt(s, flippedHigh)), V::Set1(-1));
}

// Texels of alpha 0 change nothing: failing the alpha test, or blended away
// (on 5-5-5 a blend still clears the unused top bit).
inline bool ZeroAlphaHidden(const SpriteRunState& st, bool is565) {
    return (st.blend && is565) || (0 >= st.passLow && 0 <= st.passHigh) == st.passInverted;
}

// The reference of one pixel: the colour (8-bit channels, alpha passed)
// blended source alpha over its inverse onto p, or copied, and packed.
template <bool k565>
inline uint16_t ShadePixelScalar(uint16_t p, uint32_t a, uint32_t r, uint32_t g, uint32_t b, bool blend) {
    if (blend) {
        const uint32_t ia = 255 - a;
        const uint32_t pr = k565 ? Expand5(p >> 11) : Expand5((p >> 10) & 31);
        const uint32_t pg = k565 ? Expand6((p >> 5) & 63) : Expand5((p >> 5) & 31);
        const uint32_t pb = Expand5(p & 31);
        r = Mul255(r, a) + Mul255(pr, ia);
        g = Mul255(g, a) + Mul255(pg, ia);
        b = Mul255(b, a) + Mul255(pb, ia);
        r = r > 255 ? 255 : r;
        g = g > 255 ? 255 : g;
        b = b > 255 ? 255 : b;
    }
    return k565 ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The reference: one pixel at a time.
template <bool k565>
void SpriteRunScalar(const SpriteRunState& st, uint16_t* row, const uint16_t* texels, int n) {
    const Argb& d = st.diffuse;
    for (int x = 0; x < n; ++x) {
        const uint16_t raw = texels[x];
        if (st.keyOn && raw >= st.keyLow && raw <= st.keyHigh) continue;
        const uint32_t a = Mul255(Expand4(raw >> 12), d.a);
        if ((int(a) >= st.passLow && int(a) <= st.passHigh) == st.passInverted) continue;
        row[x] = ShadePixelScalar<k565>(row[x], a, Mul255(Expand4((raw >> 8) & 15), d.r),
                                        Mul255(Expand4((raw >> 4) & 15), d.g), Mul255(Expand4(raw & 15), d.b),
                                        st.blend);
    }
}

// The target's pixels in lanes: to 8-bit channels and back (truncated).
template <class V, bool k565>
struct PixelLanes {
    using R = typename V::Reg;
    // A channel of n bits widened to 8 is (v << (8 - n)) | (v >> (2n - 8)),
    // which is v times 2^(8 - n) (1 + 2^-n) with the fraction dropped: the
    // high half of one product of the channel, left where it lies, and a
    // constant (the blue channel is first moved to the top).
    static void Unpack(R p, R& pr, R& pg, R& pb) {
        // Channel at bit s, n bits: (v 2^s k) >> 16 = v 2^(8 - n) (1 + 2^-n)
        // for k = 2^(24 - n - s) (1 + 2^-n).
        if constexpr (k565) {
            pr = V::MulhiU(V::And(p, V::Set1(int16_t(0xF800))), V::Set1(264));  // n 5, s 11
            pg = V::MulhiU(V::And(p, V::Set1(0x07E0)), V::Set1(8320));          // n 6, s 5
        } else {
            pr = V::MulhiU(V::And(p, V::Set1(0x7C00)), V::Set1(528));    // n 5, s 10
            pg = V::MulhiU(V::And(p, V::Set1(0x03E0)), V::Set1(16896));  // n 5, s 5
        }
        pb = V::MulhiU(V::template Slli<11>(p), V::Set1(264));  // n 5, s 11
    }
    static R Pack(R r, R g, R b) {
        return k565 ? V::Or(V::Or(V::template Slli<11>(V::template Srli<3>(r)),
                                  V::template Slli<5>(V::template Srli<2>(g))),
                            V::template Srli<3>(b))
                    : V::Or(V::Or(V::template Slli<10>(V::template Srli<3>(r)),
                                  V::template Slli<5>(V::template Srli<3>(g))),
                            V::template Srli<3>(b));
    }
};

// The constants of a sprite run, in lanes, and the shading of one block.
template <class V, bool k565, bool kBlend>
struct SpriteLanes {
    using R = typename V::Reg;
    R c255 = V::Set1(255), c15 = V::Held(V::Set1(15));
    R da, dr, dg, db, passLow, passHigh, invert, keyLow, keyHigh;
    // The masks that widen white opaque texels (Opaque): red's four bits
    // and its top one, green's four and its top two (one on 5-5-5), blue's top one.
    R redBits = V::Held(V::Set1(0x0F00)), redTop = V::Held(V::Set1(0x0800)),
      greenBits = V::Held(V::Set1(0x00F0)), greenTop = V::Held(V::Set1(k565 ? 0x00C0 : 0x0080)),
      blueTop = V::Held(V::Set1(8));
    bool keyOn, zeroHidden;
    // The diffuse colour's common cases: alpha 255 (the texel's alpha as it
    // is), white (the texel's colour as it is) and black (no colour).
    bool opaqueDiffuse, whiteDiffuse, blackDiffuse;
    // Opaque texels always pass and take their own colour: alpha 255 passes
    // the test, the diffuse alpha keeps it 255 and no key drops any texel.
    bool opaqueShown;
    explicit SpriteLanes(const SpriteRunState& st)
        : da(V::Set1(st.diffuse.a)),
          dr(V::Set1(st.diffuse.r)),
          dg(V::Set1(st.diffuse.g)),
          db(V::Set1(st.diffuse.b)),
          passLow(V::Set1(int16_t(st.passLow - 1))),
          passHigh(V::Set1(int16_t(st.passHigh + 1))),
          invert(st.passInverted ? V::Set1(-1) : V::Zero()),
          keyLow(V::Set1(int16_t(st.keyLow ^ 0x8000))),
          keyHigh(V::Set1(int16_t(st.keyHigh ^ 0x8000))),
          keyOn(st.keyOn),
          zeroHidden(ZeroAlphaHidden(st, k565)),
          opaqueDiffuse(st.diffuse.a == 255),
          whiteDiffuse(st.diffuse.r == 255 && st.diffuse.g == 255 && st.diffuse.b == 255),
          blackDiffuse(st.diffuse.r == 0 && st.diffuse.g == 0 && st.diffuse.b == 0),
          opaqueShown(opaqueDiffuse && !keyOn &&
                      (255 >= st.passLow && 255 <= st.passHigh) != st.passInverted) {}

    // Mul255 of a 4-bit channel widened to 8 bits and the diffuse channel.
    static R Channel(R nibble, R diffuse, bool diffuseFull) {
        const R wide = V::Or(V::template Slli<4>(nibble), nibble);
        return diffuseFull ? wide : Mul255Lanes<V>(wide, diffuse);
    }

    // What the pixels p become under the texels raw.
    R Shade(R raw, R p) const {
        const R a = Channel(V::template Srli<12>(raw), da, opaqueDiffuse);
        R pass = V::Xor(V::And(V::CmpGt(a, passLow), V::CmpLt(a, passHigh)), invert);
        if (keyOn) pass = V::AndNot(InRangeLanes<V>(raw, keyLow, keyHigh), pass);
        R r = V::Zero(), g = V::Zero(), b = V::Zero();
        if (!blackDiffuse) {
            r = Channel(V::And(V::template Srli<8>(raw), c15), dr, whiteDiffuse);
            g = Channel(V::And(V::template Srli<4>(raw), c15), dg, whiteDiffuse);
            b = Channel(V::And(raw, c15), db, whiteDiffuse);
        }
        // A block of opaque texels under an opaque diffuse colour blends to
        // its own colour (the pixel's share is 0): the blend is left out.
        if constexpr (kBlend) {
            if (opaqueDiffuse) {
                const R opaque = V::CmpEq(V::template Srli<12>(raw), c15);
                const int opaqueLanes = V::MoveMask(opaque);
                if (opaqueLanes == V::kAllLanes)
                    return V::Or(V::And(pass, Pack(r, g, b)), V::AndNot(pass, p));
                // On 5-6-5, whose pixels have no unused bit, a texel of alpha 0
                // blends to the pixel as it was: a block of opaque and clear
                // texels only (a sprite's hard edge) takes the opaque ones'
                // colour and leaves the rest.
                if (k565 && opaqueLanes != 0 &&
                    V::MoveMask(V::Or(opaque, V::CmpEq(V::template Srli<12>(raw), V::Zero()))) ==
                        V::kAllLanes) {
                    const R take = V::And(pass, opaque);
                    return V::Or(V::And(take, Pack(r, g, b)), V::AndNot(take, p));
                }
            }
            const R ia = V::Sub(c255, a);
            R pr, pg, pb;
            PixelLanes<V, k565>::Unpack(p, pr, pg, pb);
            if (blackDiffuse) {
                r = Mul255Lanes<V>(pr, ia);
                g = Mul255Lanes<V>(pg, ia);
                b = Mul255Lanes<V>(pb, ia);
            } else {
                r = V::Min(V::Add(Mul255Lanes<V>(r, a), Mul255Lanes<V>(pr, ia)), c255);
                g = V::Min(V::Add(Mul255Lanes<V>(g, a), Mul255Lanes<V>(pg, ia)), c255);
                b = V::Min(V::Add(Mul255Lanes<V>(b, a), Mul255Lanes<V>(pb, ia)), c255);
            }
        }
        return V::Or(V::And(pass, Pack(r, g, b)), V::AndNot(pass, p));
    }

    // 8-bit channels packed into the target's pixels.
    static R Pack(R r, R g, R b) { return PixelLanes<V, k565>::Pack(r, g, b); }

    // The pixels opaque texels give when opaqueShown: their colour under the
    // diffuse one, whatever the pixels were. White leaves each 4-bit channel
    // n as n * 17, whose top bits the target keeps: (n << 1) | (n >> 3) for
    // five bits, (n << 2) | (n >> 2) for six, put straight into place.
    // kWhite: the diffuse colour is known to be white.
    template <bool kWhite>
    R Opaque(R raw) const {
        if (!kWhite && blackDiffuse) return V::Zero();
        if (!kWhite && !whiteDiffuse)
            return Pack(Channel(V::And(V::template Srli<8>(raw), c15), dr, false),
                        Channel(V::And(V::template Srli<4>(raw), c15), dg, false),
                        Channel(V::And(raw, c15), db, false));
        const R blue =
            V::Or(V::template Slli<1>(V::And(raw, c15)), V::template Srli<3>(V::And(raw, blueTop)));
        if constexpr (k565) {
            const R red = V::Or(V::template Slli<4>(V::And(raw, redBits)), V::And(raw, redTop));
            const R green = V::Or(V::template Slli<3>(V::And(raw, greenBits)),
                                  V::template Srli<1>(V::And(raw, greenTop)));
            return V::Or(V::Or(red, green), blue);
        } else {
            const R red =
                V::Or(V::template Slli<3>(V::And(raw, redBits)), V::template Srli<1>(V::And(raw, redTop)));
            const R green = V::Or(V::template Slli<2>(V::And(raw, greenBits)),
                                  V::template Srli<2>(V::And(raw, greenTop)));
            return V::Or(V::Or(red, green), blue);
        }
    }

    // What the block of texels raw does to the pixels that pixels() loads:
    // false when it leaves them as they are. A block of opaque texels needs
    // no pixel; one of opaque and clear texels (a hard edge) on 5-6-5, where
    // alpha 0 blends a pixel to itself, only chooses between the two.
    // kWhiteShown: opaqueShown under white, known for the whole run.
    template <bool kWhiteShown, class Pixels>
    bool Block(R raw, Pixels pixels, R& out) const {
        const R alpha = V::template Srli<12>(raw);
        if (kWhiteShown || opaqueShown) {
            const R opaque = V::CmpEq(alpha, c15);
            const int opaqueLanes = V::MoveMask(opaque);
            if (opaqueLanes == V::kAllLanes) {
                out = Opaque<kWhiteShown>(raw);
                return true;
            }
            if (kBlend && k565 && opaqueLanes != 0 &&
                V::MoveMask(V::Or(opaque, V::CmpEq(alpha, V::Zero()))) == V::kAllLanes) {
                out = V::Or(V::And(opaque, Opaque<kWhiteShown>(raw)), V::AndNot(opaque, pixels()));
                return true;
            }
        }
        if (zeroHidden && V::MoveMask(V::CmpEq(alpha, V::Zero())) == V::kAllLanes) return false;
        out = Shade(raw, pixels());
        return true;
    }

    // A run of at least one block. The last block overlaps the one before;
    // it is shaded from the pixels as they were, so the pixels both cover
    // come out the same from either.
    template <bool kWhiteShown = false>
    void Run(uint16_t* row, const uint16_t* texels, int n) const {
        const int last = n - V::kLanes;
        R lastOut;
        const auto lastPixels = [&] { return V::Load(row + last); };
        const bool lastDrawn = Block<kWhiteShown>(V::Load(texels + last), lastPixels, lastOut);
        for (int x = 0; x < last; x += V::kLanes) {
            const auto pixels = [&] { return V::Load(row + x); };
            R out;
            if (Block<kWhiteShown>(V::Load(texels + x), pixels, out)) V::Store(row + x, out);
        }
        if (lastDrawn) V::Store(row + last, lastOut);
    }
};

// The runs, each through the widest lanes it fills: V's, then eight lanes,
// then two overlapping halves of four, then one pixel at a time.
template <class V, bool k565, bool kBlend>
void SpriteRunsLanes(const SpriteRunState& st, const SpriteRunRef* runs, int count) {
    const SpriteLanes<V, k565, kBlend> wide(st);
    const SpriteLanes<Sse2Lanes, k565, kBlend> narrow(st);
    // A sprite in its own colours, the most common case, has its own loop.
    const bool whiteShown = wide.opaqueShown && wide.whiteDiffuse;
    for (int i = 0; i < count; ++i) {
        uint16_t* row = runs[i].row;
        const uint16_t* texels = runs[i].texels;
        const int n = runs[i].n;
        if (n >= V::kLanes) {
            if (whiteShown)
                wide.template Run<true>(row, texels, n);
            else
                wide.Run(row, texels, n);
        } else if (n >= Sse2Lanes::kLanes) {
            narrow.Run(row, texels, n);
        } else if (n >= 4) {
            const auto pixels = [&] { return Sse2Lanes::LoadHalves(row, row + n - 4); };
            __m128i out;
            if (narrow.template Block<false>(Sse2Lanes::LoadHalves(texels, texels + n - 4), pixels, out))
                Sse2Lanes::StoreHalves(row, row + n - 4, out);
        } else if (n > 0) {
            // The tip of a triangle: its one to three pixels padded to four
            // lanes with copies of the last, shaded, and only they written.
            alignas(16) uint16_t pixels[4], raw[4];
            for (int k = 0; k < 4; ++k) {
                pixels[k] = row[k < n ? k : n - 1];
                raw[k] = texels[k < n ? k : n - 1];
            }
            const auto padded = [&] { return Sse2Lanes::LoadHalves(pixels, pixels); };
            __m128i out;
            if (!narrow.template Block<false>(Sse2Lanes::LoadHalves(raw, raw), padded, out)) continue;
            Sse2Lanes::StoreHalves(pixels, pixels, out);
            for (int k = 0; k < n; ++k) row[k] = pixels[k];
        }
    }
}

template <class V>
void SpriteRunsBy(const SpriteRunState& st, PixelFormat target, const SpriteRunRef* runs, int count) {
    const bool is565 = target == PixelFormat::kRgb565;
    if (st.blend) {
        if (is565)
            SpriteRunsLanes<V, true, true>(st, runs, count);
        else
            SpriteRunsLanes<V, false, true>(st, runs, count);
    } else {
        if (is565)
            SpriteRunsLanes<V, true, false>(st, runs, count);
        else
            SpriteRunsLanes<V, false, false>(st, runs, count);
    }
}

// A split shaded cell's row k: its pixels.
inline uint16_t* SplitShadeRow(uint8_t* firstRow, ptrdiff_t pitch, int k, const SplitShadeCell& cell) {
    return reinterpret_cast<uint16_t*>(firstRow + pitch * k) + cell.left;
}

// Two split planes' values at the first pixel of row k.
inline void SplitValuesAt(const SplitPlanes& p, int k, int32_t& v1, int32_t& v2) {
    v1 = int32_t(p.v1 + p.dy1 * k);
    v2 = int32_t(p.v2 + p.dy2 * k);
}

// The reference of two planes' bytes along a row: one pixel at a time.
inline void SplitBytesScalar(uint16_t* out, int n, int split, int32_t v1, int32_t d1, int32_t v2,
                             int32_t d2) {
    for (int x = 0; x < n; ++x) {
        const int64_t v = x < split ? int64_t(v1) + int64_t(d1) * x : int64_t(v2) + int64_t(d2) * x;
        const int64_t byte = (v + 0x8000) >> 16;
        out[x] = uint16_t(byte < 0 ? 0 : byte > 255 ? 255 : byte);
    }
}

// The same, eight pixels at a time.
inline void SplitBytesSse2(uint16_t* out, int n, int split, int32_t v1, int32_t d1, int32_t v2, int32_t d2) {
    const __m128i lanesLo = _mm_setr_epi32(0, 1, 2, 3), lanesHi = _mm_setr_epi32(4, 5, 6, 7);
    // Each value plus a half, for the rounding.
    auto start = [](int32_t v, int32_t d, int first) {
        v += 0x8000 + first * d;
        return _mm_setr_epi32(v, v + d, v + 2 * d, v + 3 * d);
    };
    __m128i aLo = start(v1, d1, 0), aHi = start(v1, d1, 4);
    __m128i bLo = start(v2, d2, 0), bHi = start(v2, d2, 4);
    const __m128i stepA = _mm_set1_epi32(8 * d1), stepB = _mm_set1_epi32(8 * d2), eight = _mm_set1_epi32(8);
    const __m128i splitAt = _mm_set1_epi32(split), c255 = _mm_set1_epi16(255);
    __m128i xLo = lanesLo, xHi = lanesHi;
    for (int x = 0; x < n; x += 8) {
        const __m128i firstLo = _mm_cmplt_epi32(xLo, splitAt), firstHi = _mm_cmplt_epi32(xHi, splitAt);
        const __m128i lo = _mm_or_si128(_mm_and_si128(firstLo, aLo), _mm_andnot_si128(firstLo, bLo));
        const __m128i hi = _mm_or_si128(_mm_and_si128(firstHi, aHi), _mm_andnot_si128(firstHi, bHi));
        const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_min_epi16(_mm_max_epi16(packed, _mm_setzero_si128()), c255));
        aLo = _mm_add_epi32(aLo, stepA);
        aHi = _mm_add_epi32(aHi, stepA);
        bLo = _mm_add_epi32(bLo, stepB);
        bHi = _mm_add_epi32(bHi, stepB);
        xLo = _mm_add_epi32(xLo, eight);
        xHi = _mm_add_epi32(xHi, eight);
    }
}

// The reference of a shaded row: one pixel at a time.
template <bool k565>
void ShadeRowScalar(const ShadeRowState& st, uint16_t* row, const uint16_t* a, const uint16_t* r,
                    const uint16_t* g, const uint16_t* b, int n) {
    for (int x = 0; x < n; ++x) {
        const int alpha = a[x];
        if ((alpha >= st.passLow && alpha <= st.passHigh) == st.passInverted) continue;
        row[x] = ShadePixelScalar<k565>(row[x], uint32_t(alpha), r ? r[x] : 0, r ? g[x] : 0, r ? b[x] : 0,
                                        st.blend);
    }
}

// A shaded row a block of lanes at a time; without kColour its colour is black.
template <class V, bool k565, bool kBlend, bool kColour>
struct ShadeRowLanes {
    using R = typename V::Reg;
    R c255 = V::Set1(255), passLow, passHigh, invert;
    explicit ShadeRowLanes(const ShadeRowState& st)
        : passLow(V::Set1(int16_t(st.passLow - 1))),
          passHigh(V::Set1(int16_t(st.passHigh + 1))),
          invert(st.passInverted ? V::Set1(-1) : V::Zero()) {}

    // The lanes whose alpha passes the test.
    R Passing(R alpha) const {
        return V::Xor(V::And(V::CmpGt(alpha, passLow), V::CmpLt(alpha, passHigh)), invert);
    }

    // What the block of pixels at x becomes; false when none of them passes.
    bool Shade(const uint16_t* row, const uint16_t* a, const uint16_t* r, const uint16_t* g,
               const uint16_t* b, int x, R& out) const {
        const R alpha = V::Load(a + x);
        const R pass = Passing(alpha);
        if (V::MoveMask(pass) == 0) return false;
        R cr = V::Zero(), cg = V::Zero(), cb = V::Zero();
        if constexpr (kColour) {
            cr = V::Load(r + x);
            cg = V::Load(g + x);
            cb = V::Load(b + x);
        }
        out = Shaded(V::Load(row + x), alpha, pass, cr, cg, cb);
        return true;
    }

    // The pixels p under the colours of alpha, where pass (black without kColour).
    R Shaded(R p, R alpha, R pass, R cr, R cg, R cb) const {
        const R shaded = kBlend ? Blended(p, alpha, cr, cg, cb) : PixelLanes<V, k565>::Pack(cr, cg, cb);
        return V::Or(V::And(pass, shaded), V::AndNot(pass, p));
    }

    // The colours (black without kColour) blended by alpha over the pixels
    // p, every lane: black keeps each channel's own share of the pixel,
    // never above 255.
    R Blended(R p, R alpha, R cr, R cg, R cb) const {
        const R ia = V::Sub(c255, alpha);
        R pr, pg, pb;
        PixelLanes<V, k565>::Unpack(p, pr, pg, pb);
        if constexpr (kColour) {
            cr = V::Min(V::Add(Mul255Lanes<V>(cr, alpha), Mul255Lanes<V>(pr, ia)), c255);
            cg = V::Min(V::Add(Mul255Lanes<V>(cg, alpha), Mul255Lanes<V>(pg, ia)), c255);
            cb = V::Min(V::Add(Mul255Lanes<V>(cb, alpha), Mul255Lanes<V>(pb, ia)), c255);
        } else {
            cr = Mul255Lanes<V>(pr, ia);
            cg = Mul255Lanes<V>(pg, ia);
            cb = Mul255Lanes<V>(pb, ia);
        }
        return PixelLanes<V, k565>::Pack(cr, cg, cb);
    }

    // A row of at least one block. The last block overlaps the one before;
    // it is shaded from the pixels as they were, so the pixels both cover
    // come out the same from either.
    void Run(uint16_t* row, const uint16_t* a, const uint16_t* r, const uint16_t* g, const uint16_t* b,
             int n) const {
        const int last = n - V::kLanes;
        R lastOut;
        const bool lastShaded = Shade(row, a, r, g, b, last, lastOut);
        for (int x = 0; x < last; x += V::kLanes) {
            R out;
            if (Shade(row, a, r, g, b, x, out)) V::Store(row + x, out);
        }
        if (lastShaded) V::Store(row + last, lastOut);
    }
};

// A shaded row through V's lanes, eight lanes when it is shorter, then one
// pixel at a time.
template <class V, bool k565, bool kBlend, bool kColour>
void ShadeRowBlocks(const ShadeRowState& st, uint16_t* row, const uint16_t* a, const uint16_t* r,
                    const uint16_t* g, const uint16_t* b, int n) {
    if (n >= V::kLanes)
        ShadeRowLanes<V, k565, kBlend, kColour>(st).Run(row, a, r, g, b, n);
    else if (n >= Sse2Lanes::kLanes)
        ShadeRowLanes<Sse2Lanes, k565, kBlend, kColour>(st).Run(row, a, r, g, b, n);
    else
        ShadeRowScalar<k565>(st, row, a, r, g, b, n);
}

template <class V, bool k565>
void ShadeRowIn(const ShadeRowState& st, uint16_t* row, const uint16_t* a, const uint16_t* r,
                const uint16_t* g, const uint16_t* b, int n) {
    if (st.blend) {
        if (r)
            ShadeRowBlocks<V, k565, true, true>(st, row, a, r, g, b, n);
        else
            ShadeRowBlocks<V, k565, true, false>(st, row, a, r, g, b, n);
    } else {
        if (r)
            ShadeRowBlocks<V, k565, false, true>(st, row, a, r, g, b, n);
        else
            ShadeRowBlocks<V, k565, false, false>(st, row, a, r, g, b, n);
    }
}

template <class V>
void ShadeRowBy(const ShadeRowState& st, PixelFormat target, uint16_t* row, const uint16_t* a,
                const uint16_t* r, const uint16_t* g, const uint16_t* b, int n) {
    if (target == PixelFormat::kRgb565)
        ShadeRowIn<V, true>(st, row, a, r, g, b, n);
    else
        ShadeRowIn<V, false>(st, row, a, r, g, b, n);
}

// The key's range in lanes: one value (a font's key, most surfaces') is
// compared as it is; a range is compared with the top bit flipped, as
// InRangeLanes reads it.
template <class V>
struct KeyLanes {
    typename V::Reg low, high;
    uint16_t first, last;  // the range as it is given
    bool single;
    KeyLanes(uint16_t keyLow, uint16_t keyHigh)
        : low(V::Set1(int16_t(keyLow == keyHigh ? keyLow : keyLow ^ 0x8000))),
          high(V::Set1(int16_t(keyHigh ^ 0x8000))),
          first(keyLow),
          last(keyHigh),
          single(keyLow == keyHigh) {}
    // All ones in the lanes of s that hold the key.
    template <bool kSingle>
    typename V::Reg Keyed(typename V::Reg s) const {
        return kSingle ? V::CmpEq(s, low) : InRangeLanes<V>(s, low, high);
    }
};

// One block of a keyed copy: the source lanes outside the key's range.
template <class V, bool kSingle>
inline void KeyedBlock(uint16_t* dst, const uint16_t* src, const KeyLanes<V>& key) {
    const typename V::Reg s = V::Load(src);
    const typename V::Reg keyed = key.template Keyed<kSingle>(s);
    const int mask = V::MoveMask(keyed);
    if (mask == V::kAllLanes) return;
    V::Store(dst, mask == 0 ? s : V::Or(V::And(keyed, V::Load(dst)), V::AndNot(keyed, s)));
}

// A keyed copy gives the same pixels when a part of it is done twice, so a
// run that does not fill its last block ends with a block overlapping the
// one before; runs shorter than V's block take eight lanes the same way,
// then halves of four, then one pixel at a time.
template <class V, bool kSingle>
void KeyedRunLanes(uint16_t* dst, const uint16_t* src, int n, const KeyLanes<V>& wide,
                   const KeyLanes<Sse2Lanes>& narrow) {
    using N = Sse2Lanes;
    if (n >= V::kLanes) {
        for (int x = 0; x + V::kLanes <= n; x += V::kLanes) KeyedBlock<V, kSingle>(dst + x, src + x, wide);
        if (n % V::kLanes) KeyedBlock<V, kSingle>(dst + n - V::kLanes, src + n - V::kLanes, wide);
    } else if (n >= N::kLanes) {
        KeyedBlock<N, kSingle>(dst, src, narrow);
        KeyedBlock<N, kSingle>(dst + n - N::kLanes, src + n - N::kLanes, narrow);
    } else if (n >= 4) {
        const __m128i s = N::LoadHalves(src, src + n - 4);
        const __m128i keyed = narrow.template Keyed<kSingle>(s);
        N::StoreHalves(dst, dst + n - 4,
                       N::Or(N::And(keyed, N::LoadHalves(dst, dst + n - 4)), N::AndNot(keyed, s)));
    } else {
        for (int x = 0; x < n; ++x)
            if (src[x] < narrow.first || src[x] > narrow.last) dst[x] = src[x];
    }
}

template <class V, bool kSingle>
void KeyedRowsOf(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n,
                 int rows, const KeyLanes<V>& wide, const KeyLanes<Sse2Lanes>& narrow) {
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
        KeyedRunLanes<V, kSingle>(dst, src, n, wide, narrow);
}

template <class V>
void KeyedRowsLanes(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int n,
                    int rows, uint16_t low, uint16_t high) {
    const KeyLanes<V> wide(low, high);
    const KeyLanes<Sse2Lanes> narrow(low, high);
    if (wide.single)
        KeyedRowsOf<V, true>(dst, dstStride, src, srcStride, n, rows, wide, narrow);
    else
        KeyedRowsOf<V, false>(dst, dstStride, src, srcStride, n, rows, wide, narrow);
}

}  // namespace
}  // namespace plat::raster
