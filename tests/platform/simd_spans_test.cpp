#include "platform/raster/simd_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/raster/device3d.h"
#include "platform/raster/span_shading.h"
#include "platform/raster/surface.h"

using namespace plat::raster;

namespace {

// The levels this processor runs besides the scalar reference.
std::vector<SimdLevel> VectorLevels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::kSse2, SimdLevel::kAvx2})
        if (l <= DetectedSimdLevel()) levels.push_back(l);
    return levels;
}

// Draws the run of n texels at offset of texels onto row with the scalar
// form and with each vector form, which must leave the same pixels.
::testing::AssertionResult RunAgreesWithTheScalarForm(const SpriteRunState& st, PixelFormat format,
                                                      const std::vector<uint16_t>& texels,
                                                      const std::vector<uint16_t>& row, int offset, int n) {
    std::vector<uint16_t> expect = row;
    const SpriteRunRef run{expect.data() + offset, texels.data() + offset, n};
    SpriteRunsAt(SimdLevel::kScalar, st, format, &run, 1);
    for (SimdLevel level : VectorLevels()) {
        std::vector<uint16_t> got = row;
        const SpriteRunRef same{got.data() + offset, texels.data() + offset, n};
        SpriteRunsAt(level, st, format, &same, 1);
        if (got != expect) return ::testing::AssertionFailure() << "level " << int(level) << " length " << n;
    }
    return ::testing::AssertionSuccess();
}

// Puts back the level in use when the test ends.
class SimdLevelGuard {
public:
    SimdLevelGuard() : m_saved(ActiveSimdLevel()) {}
    ~SimdLevelGuard() { SetSimdLevel(m_saved); }

private:
    SimdLevel m_saved;
};

TEST(SimdSpans, SpriteRunsAgreeWithTheScalarFormOnRandomSpans) {
    std::mt19937 rng(39);
    for (int round = 0; round < 3000; ++round) {
        SpriteRunState st;
        st.diffuse = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        // The common diffuse colours: white, a shadow's black, opaque.
        if (round % 4 == 0) st.diffuse = {255, 255, 255, 255};
        if (round % 4 == 1) st.diffuse = {uint8_t(rng()), 0, 0, 0};
        if (round % 8 == 2) st.diffuse.a = 255;
        st.blend = round % 3 != 0;
        st.passLow = int(rng() % 300) - 20;
        st.passHigh = st.passLow + int(rng() % 280);
        st.passInverted = round % 7 == 0;
        st.keyOn = round % 2 == 0;
        st.keyLow = uint16_t(rng());
        st.keyHigh = uint16_t(st.keyLow + rng() % 3 * (rng() % 2 ? 1 : 4000));
        const PixelFormat format = round % 5 == 0 ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
        const int n = int(rng() % 70), offset = int(rng() % 9);
        std::vector<uint16_t> texels(size_t(n + offset) + 1), row(size_t(n + offset) + 8);
        for (auto& t : texels) t = uint16_t(rng());
        // Some texels carry the key itself and the edges of its range.
        for (int i = 0; i < n / 8; ++i) texels[rng() % texels.size()] = rng() % 2 ? st.keyLow : st.keyHigh;
        // Stretches of alpha 0, which the vector forms may pass over.
        if (round % 3 != 2)
            for (size_t i = rng() % texels.size(), end = i + rng() % 40; i < end && i < texels.size(); ++i)
                texels[i] &= 0x0FFF;
        // Stretches of opaque texels, whose blend the vector forms leave out
        // under an opaque diffuse colour.
        if (round % 4 != 3)
            for (size_t i = rng() % texels.size(), end = i + rng() % 48; i < end && i < texels.size(); ++i)
                texels[i] |= 0xF000;
        // Hard edges: every texel opaque or clear, mostly under an opaque
        // diffuse colour (the colour a sprite is drawn in), now and then with
        // one texel between opaque and clear among them.
        if (round % 6 == 5) {
            for (auto& t : texels) t = uint16_t((t & 0x0FFF) | (rng() % 2 ? 0xF000 : 0));
            if (round % 18 != 17) st.diffuse.a = 255;
            if (round % 4 == 3 && n > 0)
                texels[size_t(offset) + rng() % size_t(n)] =
                    uint16_t((rng() & 0x0FFF) | (1 + rng() % 14) << 12);
        }
        for (auto& p : row) p = uint16_t(rng());
        ASSERT_TRUE(RunAgreesWithTheScalarForm(st, format, texels, row, offset, n)) << "round " << round;
    }
}

// Sprites are mostly blocks of opaque texels and hard edges (opaque beside
// clear), which the vector forms draw without the blend, and the opaque ones
// without reading the pixels, where every opaque texel passes and takes its
// own colour. Every state that decides it: the diffuse colours the field
// draws in (white, a colour, black, each opaque or not), alpha tests that pass
// or fail alpha 255, a key, copy or blend, either target layout; over runs
// of every opaque colour and of stretches of opaque, clear, hard-edged and
// mixed texels, at any alignment to the blocks.
TEST(SimdSpans, OpaqueAndHardEdgedSpriteBlocksAgreeWithTheScalarForm) {
    const Argb diffuses[] = {{255, 255, 255, 255}, {255, 0, 0, 0}, {255, 200, 90, 17},
                             {200, 255, 255, 255}, {128, 0, 0, 0}, {254, 255, 255, 255}};
    struct AlphaTest {
        int low, high;
        bool inverted;
    };
    // None; alpha 8 and up; below 128 (255 fails); not 255; not 0.
    const AlphaTest tests[] = {
        {0, 255, false}, {8, 255, false}, {0, 127, false}, {255, 255, true}, {0, 0, true}};
    std::mt19937 rng(43);
    // Stretches of one kind of texel, each of 1 to 40.
    auto stretches = [&](std::vector<uint16_t>& texels) {
        for (size_t i = 0; i < texels.size();) {
            const int kind = int(rng() % 4);
            for (size_t end = std::min(texels.size(), i + 1 + rng() % 40); i < end; ++i) {
                const uint16_t colour = uint16_t(rng() & 0x0FFF);
                const uint16_t alpha = kind == 0   ? 0xF000
                                       : kind == 1 ? 0
                                       : kind == 2 ? (rng() % 2 ? 0xF000 : 0)
                                                   : uint16_t(rng() & 0xF000);
                texels[i] = uint16_t(alpha | colour);
            }
        }
    };
    int states = 0;
    for (const Argb& diffuse : diffuses)
        for (const AlphaTest& test : tests)
            for (int mode = 0; mode < 8; ++mode) {
                SpriteRunState st;
                st.diffuse = diffuse;
                st.passLow = test.low;
                st.passHigh = test.high;
                st.passInverted = test.inverted;
                st.blend = mode & 1;
                st.keyOn = mode & 2;
                st.keyLow = st.keyHigh = 0xF123;
                const PixelFormat format = mode & 4 ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
                ++states;
                for (int round = 0; round < 40; ++round) {
                    // Round 0: every opaque colour, the key's among them.
                    const int n = round == 0 ? 4096 : 1 + int(rng() % 70), offset = int(rng() % 16);
                    std::vector<uint16_t> texels(size_t(n + offset)), row(size_t(n + offset));
                    stretches(texels);
                    if (round == 0)
                        for (int i = 0; i < n; ++i) texels[size_t(offset + i)] = uint16_t(0xF000 | i);
                    for (auto& p : row) p = uint16_t(rng());
                    ASSERT_TRUE(RunAgreesWithTheScalarForm(st, format, texels, row, offset, n))
                        << "state " << states << " round " << round;
                }
            }
}

TEST(SimdSpans, KeyedRunsAgreeWithTheScalarFormOnRandomSpans) {
    std::mt19937 rng(40);
    for (int round = 0; round < 2000; ++round) {
        const uint16_t low = uint16_t(rng()), high = uint16_t(low + (round % 3 == 0 ? 0 : rng() % 5000));
        const int n = int(rng() % 90), offset = int(rng() % 9);
        std::vector<uint16_t> src(size_t(n + offset)), dst(size_t(n + offset) + 4);
        // Whole blocks keyed, none keyed and mixed.
        const int keyedShare = round % 4;
        for (auto& s : src)
            s = int(rng() % 4) < keyedShare ? uint16_t(low + rng() % (high - low + 1u)) : uint16_t(rng());
        for (auto& d : dst) d = uint16_t(rng());
        std::vector<uint16_t> expect = dst;
        KeyedRunAt(SimdLevel::kScalar, expect.data() + offset, src.data() + offset, n, low, high);
        for (SimdLevel level : VectorLevels()) {
            std::vector<uint16_t> got = dst;
            KeyedRunAt(level, got.data() + offset, src.data() + offset, n, low, high);
            ASSERT_EQ(got, expect) << "round " << round << " level " << int(level);
        }
    }
}

// A shaded row's state for the round: blended or copied, a random alpha
// test range, now and then inverted.
ShadeRowState RandomShadeState(std::mt19937& rng, int round) {
    ShadeRowState st;
    st.blend = round % 4 != 0;
    st.passLow = int(rng() % 300) - 20;
    st.passHigh = st.passLow + int(rng() % 280);
    st.passInverted = round % 7 == 0;
    return st;
}

TEST(SimdSpans, ShadedRowsAgreeWithTheScalarFormOnRandomRows) {
    std::mt19937 rng(41);
    for (int round = 0; round < 3000; ++round) {
        const ShadeRowState st = RandomShadeState(rng, round);
        const PixelFormat format = round % 5 == 0 ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
        const bool coloured = round % 3 != 0;
        const int n = int(rng() % 70), offset = int(rng() % 9);
        const size_t size = size_t(n + offset) + 8;
        std::vector<uint16_t> a(size), r(size), g(size), b(size), row(size);
        for (size_t i = 0; i < size; ++i) {
            a[i] = uint16_t(rng() % 256);
            r[i] = uint16_t(rng() % 256);
            g[i] = uint16_t(rng() % 256);
            b[i] = uint16_t(rng() % 256);
            row[i] = uint16_t(rng());
        }
        // Stretches whose alpha the test leaves out, and opaque ones.
        for (size_t i = rng() % size, end = i + rng() % 40; i < end && i < size; ++i)
            a[i] = uint16_t(round % 2 ? 255 : std::clamp(st.passLow - 1, 0, 255));
        std::vector<uint16_t> expect = row;
        auto shade = [&](SimdLevel level, std::vector<uint16_t>& pixels) {
            const size_t o = size_t(offset);
            ShadeRowAt(level, st, format, pixels.data() + o, a.data() + o, coloured ? r.data() + o : nullptr,
                       coloured ? g.data() + o : nullptr, coloured ? b.data() + o : nullptr, n);
        };
        shade(SimdLevel::kScalar, expect);
        for (SimdLevel level : VectorLevels()) {
            std::vector<uint16_t> got = row;
            shade(level, got);
            ASSERT_EQ(got, expect) << "round " << round << " level " << int(level) << " length " << n;
        }
    }
}

TEST(SimdSpans, EveryPixelOfEitherLayoutBlendsAsTheScalarFormBlendsIt) {
    // Each of the 65,536 values of a pixel, widened to its channels and
    // blended under black and under a colour at every alpha in turn.
    std::vector<uint16_t> row(65536), a(row.size()), r(row.size(), 0x35), g(row.size(), 0xC8),
        b(row.size(), 0xFF);
    for (size_t i = 0; i < row.size(); ++i) {
        row[i] = uint16_t(i);
        a[i] = uint16_t((i * 7 + i / 256) % 256);
    }
    const ShadeRowState st;
    for (const PixelFormat format : {PixelFormat::kRgb565, PixelFormat::kRgb555})
        for (const bool coloured : {false, true}) {
            auto shade = [&](SimdLevel level, std::vector<uint16_t>& pixels) {
                ShadeRowAt(level, st, format, pixels.data(), a.data(), coloured ? r.data() : nullptr,
                           coloured ? g.data() : nullptr, coloured ? b.data() : nullptr, int(pixels.size()));
            };
            std::vector<uint16_t> expect = row;
            shade(SimdLevel::kScalar, expect);
            for (SimdLevel level : VectorLevels()) {
                std::vector<uint16_t> got = row;
                shade(level, got);
                ASSERT_EQ(got, expect) << "level " << int(level) << (coloured ? " coloured" : " black");
            }
        }
}

// A 16.16 colour plane along a span: mostly crossing 0 to 255 within a few
// pixels or over the whole span, now and then too far out for 32 bits.
void RandomPlane(std::mt19937& rng, int round, int64_t& value, int64_t& step) {
    value = (int64_t(rng() % 700) - 200) * 65536 + int64_t(rng() % 65536);
    step = int64_t(rng() % (round % 3 == 0 ? 200000 : 4000000)) - (round % 3 == 0 ? 100000 : 2000000);
    if (round % 4 == 1) step = 0;
    if (round % 97 == 5) value = int64_t(3) << 31;
}

// Textured shaded spans drawn eight pixels at a time against the scalar
// span, pixel for pixel: textures of each layout and of any size, point
// sampled by each address mode at any scale and direction, along a row or
// across rows; no texture (a constant texel); colour keys and alpha tests;
// copied, blended by the inverse alpha or added; with and without a
// specular colour; on both targets, spans of 1 to 40 pixels, some at the
// row's ends and on the target's last row.
TEST(SimdSpans, ShadedSpansAgreeWithTheScalarFormOnRandomSpans) {
    SimdLevelGuard guard;
    std::mt19937 rng(43);
    struct TextureCase {
        PixelFormat format;
        int width, height;
    };
    const TextureCase textures[] = {{PixelFormat::kArgb4444, 16, 8}, {PixelFormat::kRgb565, 64, 64},
                                    {PixelFormat::kRgb555, 7, 5},    {PixelFormat::kBgr565, 3, 12},
                                    {PixelFormat::kArgb4444, 5, 1},  {PixelFormat::kRgb565, 1, 1},
                                    {PixelFormat::kRgb565, 33, 17}};
    std::vector<Surface> pictures;
    for (const TextureCase& c : textures) {
        Surface& t = pictures.emplace_back(c.width, c.height, c.format);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) t.At(x, y) = uint16_t(rng());
        // A key on a texel the texture holds, or a range of values.
        const uint16_t k = t.At(c.width / 2, c.height / 2);
        if (c.width % 2)
            t.SetColorKey(k, k);
        else
            t.SetColorKey(uint16_t(k & 0xF000), uint16_t(k | 0x0FFF));
    }
    const TextureAddress modes[] = {TextureAddress::kWrap, TextureAddress::kClamp, TextureAddress::kMirror};
    const CompareFunc funcs[] = {CompareFunc::kAlways,    CompareFunc::kGreaterEqual, CompareFunc::kLess,
                                 CompareFunc::kNotEqual,  CompareFunc::kEqual,        CompareFunc::kGreater,
                                 CompareFunc::kLessEqual, CompareFunc::kNever};
    constexpr int kWidth = 40, kHeight = 3;
    for (int round = 0; round < 6000; ++round) {
        ShadedSpan sp{};
        const size_t texture = rng() % (std::size(textures) + 1);
        sp.tex = texture < std::size(textures) ? &pictures[texture] : nullptr;
        sp.constant = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        if (round % 3 == 0) sp.constant = {255, 255, 255, 255};
        const Argb& c = sp.constant;
        sp.constantWhite = c.a == 255 && c.r == 255 && c.g == 255 && c.b == 255;
        sp.addrU = modes[rng() % 3];
        sp.addrV = modes[rng() % 3];
        sp.colorKey = round % 3 != 1;
        RenderState rs;
        rs.alphaTest = round % 4 != 0;
        rs.alphaFunc = funcs[rng() % std::size(funcs)];
        rs.alphaRef = uint8_t(rng() % 3 == 0 ? 255 : rng());
        AlphaTestRange(rs, sp.passLow, sp.passHigh, sp.passInverted);
        sp.additive = round % 5 == 2;
        sp.specular = round % 2 == 1;
        // A 5-6-5 picture under opaque white, shown as it is, now and then.
        const bool white = round % 11 == 3;
        SpanValues s{}, d{};
        RandomPlane(rng, round, s.a, d.a);
        RandomPlane(rng, round, s.r, d.r);
        RandomPlane(rng, round, s.g, d.g);
        RandomPlane(rng, round, s.b, d.b);
        RandomPlane(rng, round, s.sr, d.sr);
        RandomPlane(rng, round, s.sg, d.sg);
        RandomPlane(rng, round, s.sb, d.sb);
        if (white) {
            s.a = s.r = s.g = s.b = 255 << 16;
            d.a = d.r = d.g = d.b = 0;
        }
        // Texture coordinates, 32 fractional bits, from a few textures away
        // on either side, stepping by up to the whole texture a pixel either way;
        // now and then along one texel row.
        s.u = int64_t(rng() % 0x800000000ull) - 0x400000000ll;
        s.v = int64_t(rng() % 0x800000000ull) - 0x400000000ll;
        d.u = int64_t(rng() % 0x100000000ull) / (1 + rng() % 64) * (rng() % 2 ? 1 : -1);
        d.v = round % 3 == 2 ? 0 : int64_t(rng() % 0x100000000ull) / (1 + rng() % 64) * (rng() % 2 ? 1 : -1);
        const int n = 1 + int(rng() % kWidth);
        const int x0 = round % 4 == 0   ? 0
                       : round % 4 == 1 ? kWidth - n
                                        : int(rng() % unsigned(kWidth - n + 1));
        const int y = int(rng() % kHeight);
        const PixelFormat format = round % 2 ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
        const bool blend = round % 7 != 0;
        Surface before(kWidth, kHeight, format);
        for (int yy = 0; yy < kHeight; ++yy)
            for (int x = 0; x < kWidth; ++x) before.At(x, yy) = uint16_t(rng());
        auto draw = [&](SimdLevel level, Surface& target) {
            SetSimdLevel(level);
            const bool is565 = format == PixelFormat::kRgb565;
            if (blend && is565)
                ShadeSpanShadedBy<PixelFormat::kRgb565, true>(sp, target, y, x0, x0 + n, s, d);
            else if (blend)
                ShadeSpanShadedBy<PixelFormat::kRgb555, true>(sp, target, y, x0, x0 + n, s, d);
            else if (is565)
                ShadeSpanShadedBy<PixelFormat::kRgb565, false>(sp, target, y, x0, x0 + n, s, d);
            else
                ShadeSpanShadedBy<PixelFormat::kRgb555, false>(sp, target, y, x0, x0 + n, s, d);
        };
        Surface expect = before;
        draw(SimdLevel::kScalar, expect);
        for (SimdLevel level : VectorLevels()) {
            Surface got = before;
            draw(level, got);
            for (int yy = 0; yy < kHeight; ++yy)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(got.At(x, yy), expect.At(x, yy))
                        << "round " << round << " level " << int(level) << " pixel " << x << "," << yy
                        << " span " << x0 << "+" << n;
        }
    }
}

TEST(SimdSpans, SplitBytesAgreeWithTheScalarFormOnRandomPlanes) {
    std::mt19937 rng(42);
    for (int round = 0; round < 3000; ++round) {
        const int n = int(rng() % 80), split = int(rng() % 100) - 10;
        // Steps from flat to steep, values from well below 0 to well above 255.
        const int32_t d1 = int32_t(rng() % 400000) - 200000,
                      d2 = round % 5 == 0 ? 0 : int32_t(rng() % 40000) - 20000;
        const int32_t v1 = int32_t(rng() % (400 << 16)) - (72 << 16),
                      v2 = int32_t(rng() % (400 << 16)) - (72 << 16);
        if (!SplitBytesFit(v1, d1, n) || !SplitBytesFit(v2, d2, n)) continue;
        std::vector<uint16_t> expect(size_t(n) + 16, 0xABCD);
        SplitBytesFormAt(SimdLevel::kScalar)(expect.data(), n, split, v1, d1, v2, d2);
        for (SimdLevel level : VectorLevels()) {
            std::vector<uint16_t> got(size_t(n) + 16, 0xABCD);
            SplitBytesFormAt(level)(got.data(), n, split, v1, d1, v2, d2);
            got.resize(size_t(n));
            ASSERT_EQ(got, std::vector<uint16_t>(expect.begin(), expect.begin() + n))
                << "round " << round << " level " << int(level);
        }
    }
}

// Split shading is split bytes, then a shaded row of them (black, or in the
// colours of their own split planes), row after row across cells side by
// side in one pass: every level gives the scalar pair's pixels, cells wider
// than its chunks, narrower than a block and with an overlapping last block
// too, and writes nothing but the cells' pixels. Planes wild and tame
// (within the bytes), colours with the alpha's planes, another colour's or
// one value all over, and cells that say every byte passes the test or
// needs no clamp (only where it is so) each take their own ways through
// the vector forms.
TEST(SimdSpans, SplitShadingIsSplitBytesThenAShadedRow) {
    std::mt19937 rng(43);
    for (int round = 0; round < 3000; ++round) {
        const ShadeRowState st = RandomShadeState(rng, round);
        const PixelFormat format = round % 5 == 0 ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
        const bool coloured = round % 3 == 1;
        const int rows = 1 + int(rng() % 6);
        std::vector<SplitShadeCell> cells;
        std::vector<std::vector<int>> splitsOf;
        int left = int(rng() % 20);
        for (int count = 1 + int(rng() % (round % 50 == 0 ? 80 : 4)); count > 0; --count) {
            SplitShadeCell cell;
            cell.left = left;
            cell.n = round % 10 == 0 ? int(rng() % 700) : int(rng() % 80);
            bool fit = true;
            for (int ch = 0; ch < 4; ++ch) {
                SplitPlanes& p = cell.planes[ch];
                const uint32_t kind = rng() % 4;
                if (kind == 0) {  // wild: bytes clamped at either end
                    p.d1 = int32_t(rng() % 40000) - 20000;
                    p.d2 = round % 5 == 0 ? 0 : int32_t(rng() % 40000) - 20000;
                    p.dy1 = int32_t(rng() % 400000) - 200000;
                    p.dy2 = int32_t(rng() % 400000) - 200000;
                    p.v1 = int32_t(rng() % (400 << 16)) - (72 << 16);
                    p.v2 = int32_t(rng() % (400 << 16)) - (72 << 16);
                } else if (kind == 1 || ch == 0) {  // tame: mostly within the bytes
                    p.d1 = int32_t(rng() % 3000) - 1500;
                    p.d2 = int32_t(rng() % 3000) - 1500;
                    p.dy1 = int32_t(rng() % 30000) - 15000;
                    p.dy2 = int32_t(rng() % 30000) - 15000;
                    p.v1 = int32_t(rng() % (256 << 16)) - 0x8000;
                    p.v2 = int32_t(rng() % (256 << 16)) - 0x8000;
                } else if (kind == 2) {  // an earlier channel's planes, or all but one number of them
                    p = cell.planes[rng() % uint32_t(ch)];
                    int64_t* numbers[6] = {&p.v1, &p.d1, &p.dy1, &p.v2, &p.d2, &p.dy2};
                    if (rng() % 2 == 0) *numbers[rng() % 6] += int64_t(rng() % 2 == 0 ? 1 : 0x10000);
                } else {  // flat: one byte all over, or one on either side
                    p = SplitPlanes{};
                    p.v1 = int32_t(rng() % (300 << 16)) - (20 << 16);
                    p.v2 =
                        rng() % 3 == 0 ? int32_t(rng() % (256 << 16)) : p.v1 + int32_t(rng() % 0x100) - 0x80;
                }
                for (int k = 0; k < rows; ++k)
                    fit = fit && SplitBytesFit(p.v1 + p.dy1 * k, p.d1, cell.n) &&
                          SplitBytesFit(p.v2 + p.dy2 * k, p.d2, cell.n);
            }
            std::vector<int> splits;
            for (int k = 0; k < rows; ++k) splits.push_back(int(rng() % uint32_t(cell.n + 20)) - 10);
            if (!fit) continue;
            // What the cell says of itself, where it holds (and not always then).
            bool bounded = true, passes = true;
            for (int k = 0; k < rows; ++k)
                for (int x = 0; x < cell.n; ++x)
                    for (int ch = 0; ch < (coloured ? 4 : 1); ++ch) {
                        const SplitPlanes& p = cell.planes[ch];
                        const int64_t v =
                            x < splits[size_t(k)] ? p.v1 + p.dy1 * k + p.d1 * x : p.v2 + p.dy2 * k + p.d2 * x;
                        bounded = bounded && v + 0x8000 >= 0 && v + 0x8000 < (int64_t(256) << 16);
                        const int64_t byte = std::clamp<int64_t>((v + 0x8000) >> 16, 0, 255);
                        if (ch == 0)
                            passes = passes && (byte >= st.passLow && byte <= st.passHigh) != st.passInverted;
                    }
            cell.bounded = bounded && rng() % 4 != 0;
            cell.passes = passes && rng() % 4 != 0;
            cells.push_back(cell);
            splitsOf.push_back(splits);
            left += cell.n + int(rng() % 3);
        }
        const int count = int(cells.size());
        for (int c = 0; c < count; ++c) cells[size_t(c)].splits = splitsOf[size_t(c)].data();
        const ptrdiff_t width = left + 24;
        std::vector<uint16_t> pixels(size_t(width * rows));
        for (uint16_t& p : pixels) p = uint16_t(rng());
        std::vector<uint16_t> expect = pixels;
        for (int k = 0; k < rows; ++k)
            for (const SplitShadeCell& cell : cells) {
                std::vector<uint16_t> bytes[4];
                for (int ch = 0; ch < 4; ++ch) {
                    const SplitPlanes& p = cell.planes[ch];
                    bytes[ch].resize(size_t(cell.n) + 16);
                    SplitBytesFormAt(SimdLevel::kScalar)(bytes[ch].data(), cell.n, cell.splits[k],
                                                         int32_t(p.v1 + p.dy1 * k), int32_t(p.d1),
                                                         int32_t(p.v2 + p.dy2 * k), int32_t(p.d2));
                }
                ShadeRowAt(SimdLevel::kScalar, st, format, expect.data() + k * width + cell.left,
                           bytes[0].data(), coloured ? bytes[1].data() : nullptr,
                           coloured ? bytes[2].data() : nullptr, coloured ? bytes[3].data() : nullptr,
                           cell.n);
            }
        for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
            if (level > DetectedSimdLevel()) continue;
            std::vector<uint16_t> got = pixels;
            SplitShadeFormAt(level, format, coloured)(st, reinterpret_cast<uint8_t*>(got.data()),
                                                      width * ptrdiff_t(sizeof(uint16_t)), rows, cells.data(),
                                                      count);
            ASSERT_EQ(got, expect) << "round " << round << " level " << int(level) << " cells " << count
                                   << (coloured ? " in colour" : " black");
        }
    }
}

// A keyed blit takes its rows from the first one's place and each surface's
// own row length: between surfaces whose rows differ in length, clipped at
// every edge, each level leaves exactly the source's unkeyed pixels in the
// rectangle and nothing outside it.
TEST(SimdSpans, KeyedBlitsBetweenSurfacesOfOtherRowLengthsCopyEachRowInPlace) {
    SimdLevelGuard guard;
    std::vector<SimdLevel> levels = VectorLevels();
    levels.push_back(SimdLevel::kScalar);
    struct Case {
        const char* name;
        int srcWidth, dstWidth;
        Rect dst, src;
    };
    const Case cases[] = {
        {"text strip onto a wider target", 61, 200, {30, 5, 91, 21}, {0, 0, 61, 16}},
        {"atlas row onto a narrower target", 256, 37, {2, 3, 35, 17}, {100, 40, 133, 54}},
        {"cut at the left and top", 45, 80, {-7, -3, 38, 13}, {0, 0, 45, 16}},
        {"cut at the right and bottom", 45, 80, {60, 10, 105, 26}, {0, 0, 45, 16}},
        {"one row, three pixels", 3, 9, {5, 19, 8, 20}, {0, 7, 3, 8}},
        {"odd widths, one column", 13, 33, {31, 0, 32, 16}, {12, 0, 13, 16}},
    };
    std::mt19937 rng(42);
    constexpr uint16_t kKey = 0xF81F;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface src(c.srcWidth, 60, PixelFormat::kRgb565);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) src.At(x, y) = rng() % 3 == 0 ? kKey : uint16_t(rng() | 1);
        src.SetColorKey(kKey, kKey);
        Surface before(c.dstWidth, 24, PixelFormat::kRgb565);
        for (int y = 0; y < before.Height(); ++y)
            for (int x = 0; x < before.Width(); ++x) before.At(x, y) = uint16_t(rng() & 0xFFFE);
        // Pixel by pixel: the source's pixel where it lands and is not the key.
        Surface expect = before;
        for (int y = c.dst.top; y < c.dst.bottom; ++y)
            for (int x = c.dst.left; x < c.dst.right; ++x) {
                if (x < 0 || y < 0 || x >= expect.Width() || y >= expect.Height()) continue;
                const uint16_t p = src.At(c.src.left + x - c.dst.left, c.src.top + y - c.dst.top);
                if (p != kKey) expect.At(x, y) = p;
            }
        for (SimdLevel level : levels) {
            SetSimdLevel(level);
            Surface got = before;
            ASSERT_TRUE(Blit(got, c.dst, src, c.src, kBlitSourceKey));
            int wrong = 0;
            for (int y = 0; y < got.Height(); ++y)
                for (int x = 0; x < got.Width(); ++x) wrong += got.At(x, y) != expect.At(x, y);
            EXPECT_EQ(wrong, 0) << "level " << int(level);
        }
    }
}

// Sprite quads whose texels land one to one on the pixels take the run path;
// at every level they draw what the general pipeline draws, clipped at the
// target's edges, on either target layout, at whole and half pixel positions.
TEST(SimdSpans, OneToOneSpriteQuadsMatchTheGeneralPipeline) {
    SimdLevelGuard guard;
    Surface tex(32, 16, PixelFormat::kArgb4444);
    std::mt19937 rng(41);
    // A figure: clear (alpha 0) margins of any width around its texels, some
    // rows wholly clear; drawn anew now and then, after it has been drawn.
    auto paint = [&] {
        for (int y = 0; y < tex.Height(); ++y) {
            const int from = int(rng() % 20), to = from + int(rng() % 20);
            for (int x = 0; x < tex.Width(); ++x)
                tex.At(x, y) = uint16_t(rng() & (x >= from && x < to && y % 5 != 2 ? 0xFFFF : 0x0FFF));
        }
        tex.SetColorKey(tex.At(5, 5), tex.At(5, 5));
    };
    std::vector<SimdLevel> levels = VectorLevels();
    levels.push_back(SimdLevel::kScalar);
    for (int round = 0; round < 160; ++round) {
        if (round % 40 == 0) paint();
        const PixelFormat format = round % 4 == 3 ? PixelFormat::kRgb555 : PixelFormat::kRgb565;
        Surface reference(40, 30, format);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) reference.At(x, y) = uint16_t(rng());
        const float x1 = float(int(rng() % 60) - 20) + (round % 2 ? 0.5f : 0.0f);
        const float y1 = float(int(rng() % 40) - 10) + (round % 3 ? 0.0f : 0.5f);
        // The whole texture, or a part of it, or (wrapping) past its right edge.
        const int tw = 1 + int(rng() % 32), th = 1 + int(rng() % 16), tu = int(rng() % (33 - tw));
        const float u0 = float(round % 5 == 4 ? tu + 20 : tu) / 32, v0 = 0;
        const float u1 = u0 + float(tw) / 32, v1 = float(th) / 16;
        const uint32_t diffuse = round % 2 ? 0xFFFFFFFF : uint32_t(rng()) | 0x40000000;
        const ScreenVertex v[4] = {{x1, y1, 0, 1, diffuse, 0, u0, v0},
                                   {x1 + float(tw), y1, 0, 1, diffuse, 0, u1, v0},
                                   {x1 + float(tw), y1 + float(th), 0, 1, diffuse, 0, u1, v1},
                                   {x1, y1 + float(th), 0, 1, diffuse, 0, u0, v1}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        Surface expect = reference;
        for (int pass = 0; pass <= int(levels.size()); ++pass) {
            const bool general = pass == 0;
            if (!general) SetSimdLevel(levels[size_t(pass - 1)]);
            Surface got = reference;
            Device3D dev;
            dev.SetRenderTarget(general ? &expect : &got);
            dev.SetViewport({0, 0, 40, 30, 0, 1});
            dev.SetFastPathsEnabled(!general);
            RenderState& rs = dev.State();
            rs.alphaBlend = round % 3 != 1;
            rs.srcBlend = BlendFactor::kSrcAlpha;
            rs.destBlend = BlendFactor::kInvSrcAlpha;
            rs.alphaTest = round % 4 != 0;
            rs.alphaFunc = round % 8 == 5 ? CompareFunc::kNotEqual : CompareFunc::kGreaterEqual;
            rs.alphaRef = 8;
            rs.colorKey = round % 5 != 0;
            StageState& s0 = dev.Stage(0);
            s0.texture = &tex;
            s0.colorOp = s0.alphaOp = TextureOp::kModulate;
            s0.colorArg1 = s0.alphaArg1 = TextureArg::kTexture;
            s0.colorArg2 = s0.alphaArg2 = TextureArg::kDiffuse;
            s0.addressU = round % 5 == 4 ? TextureAddress::kWrap : TextureAddress::kClamp;
            dev.DrawIndexed(v, 4, idx, 6);
            if (general) continue;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(got.At(x, y), expect.At(x, y))
                        << "round " << round << " level " << int(levels[size_t(pass - 1)]) << " at " << x
                        << "," << y;
        }
    }
}

}  // namespace
