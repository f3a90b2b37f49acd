// The specialised spans of the cases the game draws most: sprites (a
// constant diffuse colour over an A4R4G4B4 texture) and shaded triangles
// (vertex colours over a point-sampled texture or none), onto 5-6-5 and
// 5-5-5 targets.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/raster/span_shading.h"

#if defined(__SSE2__)
#include "platform/raster/simd_kernels.h"
#endif

namespace plat::raster {

void BuildSpriteTables(SpriteSpan& sp, Argb diffuse, const RenderState& rs, PixelFormat target) {
    uint8_t alpha[16];
    for (int n = 0; n < 16; ++n) {
        alpha[n] = uint8_t(Mul255(n * 17u, diffuse.a));
        sp.alphaPass[n] = !rs.alphaTest || Compare<uint8_t>(rs.alphaFunc, alpha[n], rs.alphaRef);
        sp.r[n] = uint8_t(Mul255(n * 17u, diffuse.r));
        sp.g[n] = uint8_t(Mul255(n * 17u, diffuse.g));
        sp.b[n] = uint8_t(Mul255(n * 17u, diffuse.b));
    }
    sp.run.diffuse = diffuse;
    AlphaTestRange(rs, sp.run.passLow, sp.run.passHigh, sp.run.passInverted);
    const bool sixGreen = target == PixelFormat::kRgb565;
    for (int an = 0; an < 16; ++an) {
        const uint32_t a = alpha[an], ia = 255 - a;
        for (int n = 0; n < 16; ++n) {
            sp.srcR[an][n] = uint8_t(Mul255(sp.r[n], a));
            sp.srcG[an][n] = uint8_t(Mul255(sp.g[n], a));
            sp.srcB[an][n] = uint8_t(Mul255(sp.b[n], a));
        }
        for (int v = 0; v < 32; ++v) {
            sp.dstR[an][v] = uint8_t(Mul255(Expand5(v), ia));
            sp.dstB[an][v] = uint8_t(Mul255(Expand5(v), ia));
        }
        for (int v = 0; v < 64; ++v)
            sp.dstG[an][v] = uint8_t(Mul255(sixGreen ? Expand6(v) : Expand5(v & 31), ia));
    }
}

namespace {

inline int AddressFast(int t, int size, bool pow2, TextureAddress mode) {
    if (mode == TextureAddress::kClamp) return t < 0 ? 0 : (t >= size ? size - 1 : t);
    if (mode == TextureAddress::kWrap && pow2) return t & (size - 1);
    Address(t, size, mode);
    return t;
}

}  // namespace

void FlushSpriteRuns(const SpriteSpan& sp, PixelFormat target, SpriteRunBatch& batch) {
    if (batch.count > 0) SpriteRuns(sp.run, target, batch.runs, batch.count);
    batch.count = 0;
    batch.turnedCount = 0;
}

namespace {

// out[i] = last[-i] for n entries.
void TurnRound(uint16_t* out, const uint16_t* last, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - i - 7));
        v = _mm_shufflelo_epi16(v, 0x1B);
        v = _mm_shufflehi_epi16(v, 0x1B);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi32(v, 0x4E));
    }
#endif
    for (; i < n; ++i) out[i] = last[-i];
}

// Queues the run of n pixels from row whose pixel i shows texel last[-i] (a
// mirrored row): its texels turned round into the batch, in pieces where
// they do not fit.
void QueueTurnedRun(const SpriteSpan& sp, PixelFormat target, SpriteRunBatch& batch, uint16_t* row,
                    const uint16_t* last, int n) {
    while (n > 0) {
        if (batch.turnedCount == SpriteRunBatch::kTurnedWidth) FlushSpriteRuns(sp, target, batch);
        const int take = std::min(n, SpriteRunBatch::kTurnedWidth - batch.turnedCount);
        uint16_t* texels = batch.turned + batch.turnedCount;
        TurnRound(texels, last, take);
        batch.turnedCount += take;
        batch.runs[batch.count++] = {row, texels, take};
        if (batch.count == SpriteRunBatch::kCapacity) FlushSpriteRuns(sp, target, batch);
        row += take;
        last -= take;
        n -= take;
    }
}

}  // namespace

template <PixelFormat kTarget>
void ShadeSpriteRows(const SpriteSpan& sp, Surface& target, const SpriteRow* rows, int count, int64_t du,
                     int64_t dv, SpriteRunBatch& batch) {
    // What holds for every row of the triangle.
    const Surface& t = *sp.tex;
    const int tw = t.Width(), th = t.Height();
    const bool pow2u = (tw & (tw - 1)) == 0, pow2v = (th & (th - 1)) == 0;
    const bool keyOn = sp.colorKey && t.HasColorKey();
    const uint16_t klo = t.KeyLow(), khi = t.KeyHigh();
    constexpr bool k565 = kTarget == PixelFormat::kRgb565;
    constexpr int64_t kOne = int64_t(1) << 32;
    // Texel position times 2^32, stepped exactly as the general pipeline steps it.
    const int64_t dU = du * tw, dV = dv * th, drift = dU - kOne, backDrift = dU + kOne;
    const bool nearOne = drift > -kOne / 2 && drift < kOne / 2;
    const bool nearBackOne = backDrift > -kOne / 2 && backDrift < kOne / 2;
    // Texels of alpha 0 change nothing when they fail the alpha test or are
    // blended away (on 5-5-5 a blend still clears the unused top bit): a run
    // narrows to the row's other texels.
    const bool narrowToVisible = !sp.alphaPass[0] || (sp.blend && k565);
    // A texture drawn onto itself sees each run before the next is read.
    const bool ontoItself = &t == &target;
    // The rows of both surfaces reached from their first pixels, asked for
    // once for the batch (for the target, that is when it carries out a fill
    // put off and forgets what it knew of its pixels); drawn onto itself, a
    // texture is asked for each row, as a run may change what the next reads.
    uint16_t* const targetBits =
        count > 0 && !ontoItself ? reinterpret_cast<uint16_t*>(target.Bits()) : nullptr;
    const uint16_t* const texBits = targetBits ? reinterpret_cast<const uint16_t*>(t.Bits()) : nullptr;
    const ptrdiff_t targetPitch = target.Pitch() / 2, texPitch = t.Pitch() / 2;
    // Pixels [xs, xe) of a row one at a time, the texel of pixel xs at (U, V).
    auto pixelByPixel = [&](uint16_t* row, const uint16_t* texRow, int xs, int xe, int64_t U, int64_t V) {
        for (int x = xs; x < xe; ++x, U += dU, V += dV) {
            const uint16_t* tr = texRow ? texRow : t.Row(AddressFast(int(V >> 32), th, pow2v, sp.addrV));
            const uint16_t raw = tr[AddressFast(int(U >> 32), tw, pow2u, sp.addrU)];
            if (keyOn && raw >= klo && raw <= khi) continue;
            const int an = raw >> 12;
            if (!sp.alphaPass[an]) continue;
            const int rn = (raw >> 8) & 15, gn = (raw >> 4) & 15, bn = raw & 15;
            uint32_t red, green, blue;
            if (sp.blend) {
                const uint16_t d = row[x];
                if (k565) {
                    red = sp.srcR[an][rn] + sp.dstR[an][d >> 11];
                    green = sp.srcG[an][gn] + sp.dstG[an][(d >> 5) & 63];
                } else {
                    red = sp.srcR[an][rn] + sp.dstR[an][(d >> 10) & 31];
                    green = sp.srcG[an][gn] + sp.dstG[an][(d >> 5) & 31];
                }
                blue = sp.srcB[an][bn] + sp.dstB[an][d & 31];
                red = red > 255 ? 255 : red;
                green = green > 255 ? 255 : green;
                blue = blue > 255 ? 255 : blue;
            } else {
                red = sp.r[rn];
                green = sp.g[gn];
                blue = sp.b[bn];
            }
            if (k565)
                row[x] = uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
            else
                row[x] = uint16_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
        }
    };
    for (const SpriteRow* r = rows; r != rows + count; ++r) {
        const int x0 = r->x0, x1 = r->x1;
        uint16_t* row = targetBits ? targetBits + r->y * targetPitch : target.Row(r->y);
        int64_t U = r->u * tw, V = r->v * th;
        const int texY = dV == 0 ? AddressFast(int(V >> 32), th, pow2v, sp.addrV) : 0;
        const uint16_t* texRow = dV != 0 ? nullptr : texBits ? texBits + texY * texPitch : t.Row(texY);
        if (texRow && x1 > x0 && nearOne) {
            // Texel by texel: the step is one texel give or take less than a
            // texel over the whole span, and the texels lie inside the row.
            const int64_t n = x1 - x0, first = U >> 32;
            const int64_t endFraction = (U & (kOne - 1)) + drift * (n - 1);
            if (first >= 0 && first + n <= tw && endFraction >= 0 && endFraction < kOne) {
                int64_t from = first, to = first + n;
                if (narrowToVisible) {
                    int visibleFirst = 0, visibleEnd = 0;
                    t.AlphaExtent(texY, visibleFirst, visibleEnd);
                    from = std::max<int64_t>(from, visibleFirst);
                    to = std::min<int64_t>(to, visibleEnd);
                }
                if (to > from) {
                    batch.runs[batch.count++] = {row + x0 + (from - first), texRow + from, int(to - from)};
                    if (batch.count == SpriteRunBatch::kCapacity || ontoItself)
                        FlushSpriteRuns(sp, kTarget, batch);
                }
                continue;
            }
        }
        if (texRow && x1 > x0 && nearBackOne && !ontoItself) {
            // Mirrored, texel by texel: pixel i shows texel first - i. A
            // mirrored sprite's row starts at its right edge, which may be
            // the texture's: the pixels whose texels lie past it are
            // addressed one at a time, the rest drawn as a run. A texture
            // drawn onto itself goes pixel by pixel, as each pixel may change
            // what the next one reads.
            const int64_t n = x1 - x0, first = U >> 32, past = first + 1 - tw;
            const int64_t endFraction = (U & (kOne - 1)) + backDrift * (n - 1);
            if (first - (n - 1) >= 0 && past < n && endFraction >= 0 && endFraction < kOne) {
                if (past > 0) pixelByPixel(row, texRow, x0, x0 + int(past), U, V);
                int64_t from = first - (n - 1), to = std::min<int64_t>(first + 1, tw);
                if (narrowToVisible) {
                    int visibleFirst = 0, visibleEnd = 0;
                    t.AlphaExtent(texY, visibleFirst, visibleEnd);
                    from = std::max<int64_t>(from, visibleFirst);
                    to = std::min<int64_t>(to, visibleEnd);
                }
                if (to > from)
                    QueueTurnedRun(sp, kTarget, batch, row + x0 + (first - (to - 1)), texRow + (to - 1),
                                   int(to - from));
                continue;
            }
        }
        if (texRow && dU == 0 && !ontoItself) {
            // One texel for the whole row (a texel stretched over a quad, as the
            // darkness grid's cells are): the row is that texel repeated, drawn
            // with the triangle's other runs.
            const uint16_t raw = texRow[AddressFast(int(U >> 32), tw, pow2u, sp.addrU)];
            if (batch.repeatedCount > 0 && batch.repeatedTexel != raw) {
                FlushSpriteRuns(sp, kTarget, batch);
                batch.repeatedCount = 0;
            }
            batch.repeatedTexel = raw;
            for (int x = x0; x < x1; x += SpriteRunBatch::kRepeatWidth) {
                const int n = std::min(SpriteRunBatch::kRepeatWidth, x1 - x);
                if (batch.repeatedCount < n) {
                    std::fill(batch.repeated + batch.repeatedCount, batch.repeated + n, raw);
                    batch.repeatedCount = n;
                }
                batch.runs[batch.count++] = {row + x, batch.repeated, n};
                if (batch.count == SpriteRunBatch::kCapacity) FlushSpriteRuns(sp, kTarget, batch);
            }
            continue;
        }
        pixelByPixel(row, texRow, x0, x1, U, V);
    }
}

template void ShadeSpriteRows<PixelFormat::kRgb565>(const SpriteSpan&, Surface&, const SpriteRow*, int,
                                                    int64_t, int64_t, SpriteRunBatch&);
template void ShadeSpriteRows<PixelFormat::kRgb555>(const SpriteSpan&, Surface&, const SpriteRow*, int,
                                                    int64_t, int64_t, SpriteRunBatch&);

template <PixelFormat kTarget>
void ShadeSpriteRect(const SpriteSpan& sp, Surface& target, int y0, int rows, int x0, int x1, int u, int v,
                     bool mirrored, SpriteRunBatch& batch) {
    if (rows <= 0 || x1 <= x0) return;
    const Surface& t = *sp.tex;
    const bool narrowToVisible = !sp.alphaPass[0] || (sp.blend && kTarget == PixelFormat::kRgb565);
    const ptrdiff_t targetPitch = target.Pitch() / 2, texPitch = t.Pitch() / 2;
    uint16_t* row = reinterpret_cast<uint16_t*>(target.Bits()) + y0 * targetPitch + x0;
    const uint16_t* texRow = reinterpret_cast<const uint16_t*>(t.Bits()) + v * texPitch;
    // The texel columns [low, end) each row shows; column c lands on pixel
    // c - u from the left, or u - c mirrored.
    const int low = mirrored ? u - (x1 - x0 - 1) : u, end = low + (x1 - x0);
    // The visible texels of each row, looked up once for the rectangle (the
    // texture is not the target, so drawing does not change them).
    const int32_t* extents = narrowToVisible ? t.AlphaExtents() + 2 * ptrdiff_t(v) : nullptr;
    int count = batch.count;
    for (int k = 0; k < rows; ++k, row += targetPitch, texRow += texPitch) {
        int from = low, to = end;
        if (extents) {
            from = std::max(from, int(extents[2 * k]));
            to = std::min(to, int(extents[2 * k + 1]));
        }
        if (to <= from) continue;
        if (mirrored) {
            batch.count = count;
            QueueTurnedRun(sp, kTarget, batch, row + (u - (to - 1)), texRow + (to - 1), to - from);
            count = batch.count;
            continue;
        }
        batch.runs[count++] = {row + (from - u), texRow + from, to - from};
        if (count == SpriteRunBatch::kCapacity) {
            batch.count = count;
            FlushSpriteRuns(sp, kTarget, batch);
            count = 0;
        }
    }
    batch.count = count;
}

template void ShadeSpriteRect<PixelFormat::kRgb565>(const SpriteSpan&, Surface&, int, int, int, int, int, int,
                                                    bool, SpriteRunBatch&);
template void ShadeSpriteRect<PixelFormat::kRgb555>(const SpriteSpan&, Surface&, int, int, int, int, int, int,
                                                    bool, SpriteRunBatch&);

// The alpha test's passing values as a range (not equal: the failing one).
void AlphaTestRange(const RenderState& rs, int& low, int& high, bool& inverted) {
    const int ref = rs.alphaRef;
    inverted = false;
    low = 0;
    high = 255;
    if (!rs.alphaTest) return;
    switch (rs.alphaFunc) {
        case CompareFunc::kNever:
            low = 1, high = 0;
            break;
        case CompareFunc::kLess:
            high = ref - 1;
            break;
        case CompareFunc::kEqual:
            low = high = ref;
            break;
        case CompareFunc::kLessEqual:
            high = ref;
            break;
        case CompareFunc::kGreater:
            low = ref + 1;
            break;
        case CompareFunc::kNotEqual:
            low = high = ref;
            inverted = true;
            break;
        case CompareFunc::kGreaterEqual:
            low = ref;
            break;
        case CompareFunc::kAlways:
            break;
    }
}

namespace {

#if defined(__SSE2__)
// A 16.16 plane along a span, eight pixels at a time, as FixedToByte reads it.
struct ChannelX8 {
    __m128i lo, hi, step;
    ChannelX8(int32_t v, int32_t d) {
        const __m128i half = _mm_set1_epi32(0x8000);
        lo = _mm_add_epi32(_mm_setr_epi32(v, v + d, v + 2 * d, v + 3 * d), half);
        hi = _mm_add_epi32(_mm_setr_epi32(v + 4 * d, v + 5 * d, v + 6 * d, v + 7 * d), half);
        step = _mm_set1_epi32(8 * d);
    }
    // The eight bytes, then on to the next eight pixels.
    __m128i Next() {
        const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
        lo = _mm_add_epi32(lo, step);
        hi = _mm_add_epi32(hi, step);
        return _mm_min_epi16(_mm_max_epi16(packed, _mm_setzero_si128()), _mm_set1_epi16(255));
    }
};

// Whether a plane from v by d a pixel stays within 32 bits over n pixels.
inline bool FitsX8(int64_t v, int64_t d, int64_t n) {
    constexpr int64_t kLimit = int64_t(1) << 30;
    return v > -kLimit && v < kLimit && v + d * n > -kLimit && v + d * n < kLimit && d > -kLimit / 8 &&
           d < kLimit / 8;
}

// Where a texel coordinate lands in the texture, by the address mode.
struct AxisX8 {
    int size;
    bool pow2;
    TextureAddress mode;
    AxisX8(int n, TextureAddress m) : size(n), pow2((n & (n - 1)) == 0), mode(m) {}
    int operator()(int64_t t) const { return AddressFast(int(t >> 32), size, pow2, mode); }
};

// The texel channels of eight texels (8-bit values in 16-bit lanes): the
// alpha of an A4R4G4B4 texture; the others are opaque.
template <ShadedTexture kTex>
inline void TexelChannelsX8(PixelFormat format, __m128i raw, __m128i& a, __m128i& r, __m128i& g, __m128i& b) {
    using V = Sse2Lanes;
    const __m128i c15 = V::Set1(15), c31 = V::Set1(31), c63 = V::Set1(63);
    auto four = [](__m128i n) { return V::Or(V::Slli<4>(n), n); };
    auto five = [](__m128i n) { return V::Or(V::Slli<3>(n), V::Srli<2>(n)); };
    if constexpr (kTex == ShadedTexture::k4444) {
        (void)format;
        a = four(V::Srli<12>(raw));
        r = four(V::And(V::Srli<8>(raw), c15));
        g = four(V::And(V::Srli<4>(raw), c15));
        b = four(V::And(raw, c15));
    } else if (format == PixelFormat::kRgb555) {
        a = V::Set1(255);
        r = five(V::And(V::Srli<10>(raw), c31));
        g = five(V::And(V::Srli<5>(raw), c31));
        b = five(V::And(raw, c31));
    } else {
        const __m128i g6 = V::And(V::Srli<5>(raw), c63);
        a = V::Set1(255);
        r = five(V::Srli<11>(raw));
        g = V::Or(V::Slli<2>(g6), V::Srli<4>(g6));
        b = five(V::And(raw, c31));
        if (format == PixelFormat::kBgr565) std::swap(r, b);
    }
}

// The texels of a textured span, eight pixels at a time, each fetched as
// the scalar span fetches it, and the texture's colour key.
struct TexelsX8 {
    AxisX8 axisU, axisV;
    const uint16_t* texels;  // the rows from the first, each pitch texels on
    ptrdiff_t pitch;
    bool wrapMasks;  // wrapped on both axes, each a power of two
    int64_t u, v, du, dv;
    const uint16_t* flatRow;  // the one texel row of a span along a row
    PixelFormat format;
    bool keyOn;
    __m128i keyLow, keyHigh;
    alignas(16) uint16_t raw[8] = {};

    TexelsX8(const ShadedSpan& sp, const SpanValues& s, const SpanValues& d)
        : axisU(sp.tex->Width(), sp.addrU),
          axisV(sp.tex->Height(), sp.addrV),
          texels(sp.tex->Row(0)),
          pitch(sp.tex->Pitch() / 2),
          wrapMasks(axisU.pow2 && axisV.pow2 && sp.addrU == TextureAddress::kWrap &&
                    sp.addrV == TextureAddress::kWrap),
          u(s.u * axisU.size),
          v(s.v * axisV.size),
          du(d.u * axisU.size),
          dv(d.v * axisV.size),
          flatRow(dv == 0 ? texels + axisV(v) * pitch : nullptr),
          format(sp.tex->Format()),
          keyOn(sp.colorKey && sp.tex->HasColorKey()),
          keyLow(Sse2Lanes::Set1(int16_t(sp.tex->KeyLow() ^ 0x8000))),
          keyHigh(Sse2Lanes::Set1(int16_t(sp.tex->KeyHigh() ^ 0x8000))) {}

    // The next count texels (up to eight) in lanes, the rest as they were.
    __m128i Next(int count) {
        if (wrapMasks) {
            // The low bits of the texel positions.
            const int64_t uMask = axisU.size - 1, vMask = axisV.size - 1;
            for (int i = 0; i < count; ++i, u += du, v += dv)
                raw[i] = texels[((v >> 32) & vMask) * pitch + ((u >> 32) & uMask)];
        } else if (flatRow) {
            for (int i = 0; i < count; ++i, u += du) raw[i] = flatRow[axisU(u)];
        } else {
            for (int i = 0; i < count; ++i, u += du, v += dv) raw[i] = texels[axisV(v) * pitch + axisU(u)];
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(raw));
    }

    // The lanes of pass whose texels the key leaves.
    __m128i Unkeyed(__m128i texel, __m128i pass) const {
        return keyOn ? Sse2Lanes::AndNot(InRangeLanes<Sse2Lanes>(texel, keyLow, keyHigh), pass) : pass;
    }
};

// The specular colour's planes, added to the colour eight pixels at a time
// (each channel held at 255).
struct SpecularX8 {
    ChannelX8 r, g, b;
    SpecularX8(const SpanValues& s, const SpanValues& d)
        : r(int32_t(s.sr), int32_t(d.sr)), g(int32_t(s.sg), int32_t(d.sg)), b(int32_t(s.sb), int32_t(d.sb)) {}
    void AddTo(__m128i& cr, __m128i& cg, __m128i& cb) {
        const __m128i c255 = Sse2Lanes::Set1(255);
        cr = Sse2Lanes::Min(Sse2Lanes::Add(cr, r.Next()), c255);
        cg = Sse2Lanes::Min(Sse2Lanes::Add(cg, g.Next()), c255);
        cb = Sse2Lanes::Min(Sse2Lanes::Add(cb, b.Next()), c255);
    }
};

// In place of the texels of a span of one constant texel, or of the
// specular colour of a span without it: nothing.
struct AbsentX8 {
    template <class... Args>
    explicit AbsentX8(const Args&...) {}
};

// The shaded span eight pixels at a time (the last block through a copy of
// its pixels), the texels fetched one by one as the scalar span fetches
// them. False, with nothing drawn, when the colours could leave 32 bits or a
// texture is drawn onto itself (each pixel must see the ones before it).
template <PixelFormat kTarget, bool kBlend, ShadedTexture kTex, bool kSpecular>
bool ShadeSpanX8(const ShadedSpan& sp, Surface& target, int y, int x0, int x1, const SpanValues& s,
                 const SpanValues& d) {
    using V = Sse2Lanes;
    constexpr bool k565 = kTarget == PixelFormat::kRgb565;
    constexpr bool kTextured = kTex != ShadedTexture::kConstant;
    const int64_t n = int64_t(x1) - x0 + 8;
    if (!FitsX8(s.a, d.a, n) || !FitsX8(s.r, d.r, n) || !FitsX8(s.g, d.g, n) || !FitsX8(s.b, d.b, n))
        return false;
    if (kSpecular && !(FitsX8(s.sr, d.sr, n) && FitsX8(s.sg, d.sg, n) && FitsX8(s.sb, d.sb, n))) return false;
    if (kTextured && sp.tex == &target) return false;
    uint16_t* row = target.Row(y);
    const __m128i c255 = V::Set1(255);
    const __m128i passLow = V::Set1(int16_t(sp.passLow - 1)), passHigh = V::Set1(int16_t(sp.passHigh + 1));
    const __m128i invert = sp.passInverted ? V::Set1(-1) : V::Zero();
    const __m128i ca = V::Set1(sp.constant.a), cr = V::Set1(sp.constant.r);
    const __m128i cg = V::Set1(sp.constant.g), cb = V::Set1(sp.constant.b);
    ChannelX8 ca8(int32_t(s.a), int32_t(d.a)), cr8(int32_t(s.r), int32_t(d.r));
    ChannelX8 cg8(int32_t(s.g), int32_t(d.g)), cb8(int32_t(s.b), int32_t(d.b));
    std::conditional_t<kTextured, TexelsX8, AbsentX8> texels(sp, s, d);
    // The specular planes are read only when added (unchecked otherwise).
    std::conditional_t<kSpecular, SpecularX8, AbsentX8> specular(s, d);
    alignas(16) uint16_t tail[8];
    for (int x = x0; x < x1; x += 8) {
        const int count = std::min(8, x1 - x);
        __m128i a = ca8.Next(), r = cr8.Next(), g = cg8.Next(), b = cb8.Next();
        __m128i texel = V::Zero();
        if constexpr (kTextured) {
            texel = texels.Next(count);
            __m128i ta, tr, tg, tb;
            TexelChannelsX8<kTex>(texels.format, texel, ta, tr, tg, tb);
            // An opaque texel leaves the alpha as it is.
            if (kTex == ShadedTexture::k4444) a = Mul255Lanes<V>(ta, a);
            r = Mul255Lanes<V>(tr, r);
            g = Mul255Lanes<V>(tg, g);
            b = Mul255Lanes<V>(tb, b);
        } else if (!sp.constantWhite) {
            a = Mul255Lanes<V>(ca, a);
            r = Mul255Lanes<V>(cr, r);
            g = Mul255Lanes<V>(cg, g);
            b = Mul255Lanes<V>(cb, b);
        }
        if constexpr (kSpecular) specular.AddTo(r, g, b);
        __m128i pass = V::Xor(V::And(V::CmpGt(a, passLow), V::CmpLt(a, passHigh)), invert);
        if constexpr (kTextured) pass = texels.Unkeyed(texel, pass);
        uint16_t* at = row + x;
        if (count < 8) {
            std::memcpy(tail, at, size_t(count) * 2);
            at = tail;
        }
        const __m128i p = V::Load(at);
        if constexpr (kBlend) {
            // Blended by the inverse alpha an opaque pixel is its own colour,
            // as the products give it.
            const __m128i ia = sp.additive ? c255 : V::Sub(c255, a);
            __m128i pr, pg, pb;
            PixelLanes<V, k565>::Unpack(p, pr, pg, pb);
            r = V::Min(V::Add(Mul255Lanes<V>(r, a), Mul255Lanes<V>(pr, ia)), c255);
            g = V::Min(V::Add(Mul255Lanes<V>(g, a), Mul255Lanes<V>(pg, ia)), c255);
            b = V::Min(V::Add(Mul255Lanes<V>(b, a), Mul255Lanes<V>(pb, ia)), c255);
        }
        V::Store(at, V::Or(V::And(pass, PixelLanes<V, k565>::Pack(r, g, b)), V::AndNot(pass, p)));
        if (count < 8) std::memcpy(row + x, tail, size_t(count) * 2);
    }
    return true;
}
#endif

template <PixelFormat kTarget, bool kBlend, ShadedTexture kTex, bool kSpecular>
void ShadeSpanShaded(const ShadedSpan& sp, Surface& target, int y, int x0, int x1, SpanValues s,
                     const SpanValues& d, bool vector) {
    const Surface* t = sp.tex;
    const int tw = kTex == ShadedTexture::kConstant ? 1 : t->Width();
    const int th = kTex == ShadedTexture::kConstant ? 1 : t->Height();
    const bool pow2u = (tw & (tw - 1)) == 0, pow2v = (th & (th - 1)) == 0;
    const bool keyOn = kTex != ShadedTexture::kConstant && sp.colorKey && t->HasColorKey();
    const uint16_t klo = keyOn ? t->KeyLow() : 0, khi = keyOn ? t->KeyHigh() : 0;
    int64_t U = s.u * tw, dU = d.u * tw, V = s.v * th, dV = d.v * th;
    constexpr bool k565 = kTarget == PixelFormat::kRgb565;
    if constexpr (kTex == ShadedTexture::kOther && k565 && !kSpecular) {
        // A 5-6-5 texture on a 5-6-5 target under opaque white that every
        // pixel passes (the full screen's captured pictures): each pixel is
        // its texel, as unpacking, the products with 255, an opaque blend and
        // packing again give it back.
        if (t->Format() == PixelFormat::kRgb565 && !keyOn && !(kBlend && sp.additive) && d.a == 0 &&
            d.r == 0 && d.g == 0 && d.b == 0 && FixedToByte(s.a) == 255 && FixedToByte(s.r) == 255 &&
            FixedToByte(s.g) == 255 && FixedToByte(s.b) == 255 &&
            (255 >= sp.passLow && 255 <= sp.passHigh) != sp.passInverted) {
            uint16_t* row = target.Row(y);
            if (dV == 0) {
                const uint16_t* texels = t->Row(AddressFast(int(V >> 32), th, pow2v, sp.addrV));
                for (int x = x0; x < x1; ++x, U += dU)
                    row[x] = texels[AddressFast(int(U >> 32), tw, pow2u, sp.addrU)];
            } else {
                for (int x = x0; x < x1; ++x, U += dU, V += dV)
                    row[x] = t->Row(AddressFast(int(V >> 32), th, pow2v,
                                                sp.addrV))[AddressFast(int(U >> 32), tw, pow2u, sp.addrU)];
            }
            return;
        }
    }
#if defined(__SSE2__)
    if (vector && ShadeSpanX8<kTarget, kBlend, kTex, kSpecular>(sp, target, y, x0, x1, s, d)) return;
#else
    (void)vector;
#endif
    uint16_t* row = target.Row(y);
    for (int x = x0; x < x1; ++x, s.a += d.a, s.r += d.r, s.g += d.g, s.b += d.b, s.sr += d.sr, s.sg += d.sg,
             s.sb += d.sb, U += dU, V += dV) {
        uint32_t a = FixedToByte(s.a), r = FixedToByte(s.r), g = FixedToByte(s.g), b = FixedToByte(s.b);
        if constexpr (kTex == ShadedTexture::kConstant) {
            if (!sp.constantWhite) {
                a = Mul255(sp.constant.a, a);
                r = Mul255(sp.constant.r, r);
                g = Mul255(sp.constant.g, g);
                b = Mul255(sp.constant.b, b);
            }
        } else {
            const uint16_t raw = t->Row(AddressFast(
                int(V >> 32), th, pow2v, sp.addrV))[AddressFast(int(U >> 32), tw, pow2u, sp.addrU)];
            if (keyOn && raw >= klo && raw <= khi) continue;
            const Argb c = kTex == ShadedTexture::k4444 ? Argb{Expand4(raw >> 12), Expand4((raw >> 8) & 15),
                                                               Expand4((raw >> 4) & 15), Expand4(raw & 15)}
                                                        : Unpack(t->Format(), raw);
            a = Mul255(c.a, a);
            r = Mul255(c.r, r);
            g = Mul255(c.g, g);
            b = Mul255(c.b, b);
        }
        if constexpr (kSpecular) {
            r = std::min<uint32_t>(255, r + FixedToByte(s.sr));
            g = std::min<uint32_t>(255, g + FixedToByte(s.sg));
            b = std::min<uint32_t>(255, b + FixedToByte(s.sb));
        }
        if ((int(a) >= sp.passLow && int(a) <= sp.passHigh) == sp.passInverted) continue;
        // An opaque pixel blended by the inverse alpha is its own colour.
        if (kBlend && (a != 255 || sp.additive)) {
            const uint16_t p = row[x];
            const uint32_t ia = sp.additive ? 255 : 255 - a;
            uint32_t dr, dg;
            if (k565) {
                dr = Expand5(p >> 11);
                dg = Expand6((p >> 5) & 63);
            } else {
                dr = Expand5((p >> 10) & 31);
                dg = Expand5((p >> 5) & 31);
            }
            const uint32_t db = Expand5(p & 31);
            r = std::min<uint32_t>(255, Mul255(r, a) + Mul255(dr, ia));
            g = std::min<uint32_t>(255, Mul255(g, a) + Mul255(dg, ia));
            b = std::min<uint32_t>(255, Mul255(b, a) + Mul255(db, ia));
        }
        if (k565)
            row[x] = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        else
            row[x] = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
}

}  // namespace

namespace {

// One span of the kind given: eight pixels at a time where the level and
// the values allow, else pixel by pixel. Where a 5-6-5 picture may be
// copied as it is, the pixel by pixel span looks for that first.
template <PixelFormat kTarget, bool kBlend, ShadedTexture kTex, bool kSpecular>
inline void ShadeSpanOf(const ShadedSpan& sp, Surface& target, int y, int x0, int x1, const SpanValues& s,
                        const SpanValues& d, bool vector) {
    constexpr bool kMayCopy = kTex == ShadedTexture::kOther && kTarget == PixelFormat::kRgb565 && !kSpecular;
#if defined(__SSE2__)
    if (!kMayCopy && vector && ShadeSpanX8<kTarget, kBlend, kTex, kSpecular>(sp, target, y, x0, x1, s, d))
        return;
#endif
    ShadeSpanShaded<kTarget, kBlend, kTex, kSpecular>(sp, target, y, x0, x1, s, d, kMayCopy && vector);
}

}  // namespace

template <PixelFormat kTarget, bool kBlend>
void ShadeSpanShadedBy(const ShadedSpan& sp, Surface& target, int y, int x0, int x1, const SpanValues& s,
                       const SpanValues& d) {
    // The scalar level keeps the spans pixel by pixel, to compare against.
    const bool vector = ActiveSimdLevel() != SimdLevel::kScalar;
    const ShadedTexture kind = !sp.tex                                      ? ShadedTexture::kConstant
                               : sp.tex->Format() == PixelFormat::kArgb4444 ? ShadedTexture::k4444
                                                                            : ShadedTexture::kOther;
    if (sp.specular) {
        if (kind == ShadedTexture::kConstant)
            ShadeSpanOf<kTarget, kBlend, ShadedTexture::kConstant, true>(sp, target, y, x0, x1, s, d, vector);
        else if (kind == ShadedTexture::k4444)
            ShadeSpanOf<kTarget, kBlend, ShadedTexture::k4444, true>(sp, target, y, x0, x1, s, d, vector);
        else
            ShadeSpanOf<kTarget, kBlend, ShadedTexture::kOther, true>(sp, target, y, x0, x1, s, d, vector);
    } else {
        if (kind == ShadedTexture::kConstant)
            ShadeSpanOf<kTarget, kBlend, ShadedTexture::kConstant, false>(sp, target, y, x0, x1, s, d,
                                                                          vector);
        else if (kind == ShadedTexture::k4444)
            ShadeSpanOf<kTarget, kBlend, ShadedTexture::k4444, false>(sp, target, y, x0, x1, s, d, vector);
        else
            ShadeSpanOf<kTarget, kBlend, ShadedTexture::kOther, false>(sp, target, y, x0, x1, s, d, vector);
    }
}

template void ShadeSpanShadedBy<PixelFormat::kRgb565, true>(const ShadedSpan&, Surface&, int, int, int,
                                                            const SpanValues&, const SpanValues&);
template void ShadeSpanShadedBy<PixelFormat::kRgb555, true>(const ShadedSpan&, Surface&, int, int, int,
                                                            const SpanValues&, const SpanValues&);
template void ShadeSpanShadedBy<PixelFormat::kRgb565, false>(const ShadedSpan&, Surface&, int, int, int,
                                                             const SpanValues&, const SpanValues&);
template void ShadeSpanShadedBy<PixelFormat::kRgb555, false>(const ShadedSpan&, Surface&, int, int, int,
                                                             const SpanValues&, const SpanValues&);

}  // namespace plat::raster
