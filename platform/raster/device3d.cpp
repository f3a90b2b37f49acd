#include "platform/raster/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/raster/span_shading.h"

namespace plat::raster {

// A cell of the grid: whether it is drawn, and for each of its triangles the
// planes of alpha, red, green and blue as whole numbers of 16.16 fixed point:
// value at pixel (x, y) = origin + dx * x + dy * y.
struct Device3D::GridCell {
    // passes: every pixel's alpha passes the alpha test (its values lie
    // between its corners').
    bool drawn = false, coloured = false, passes = false;
    int64_t origin[2][4], dx[2][4], dy[2][4];
};

namespace {

constexpr int kSubBits = 8;
constexpr int64_t kSubOne = int64_t(1) << kSubBits;
// Positions beyond this many pixels from the origin are not rasterised.
constexpr float kGuardBand = 32768.0f;
// Largest texture coordinate or depth the fixed-point span arithmetic takes.
constexpr float kCoordLimit = 32768.0f;

Matrix4 IdentityMatrix() {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += double(a.m[i][k]) * b.m[k][j];
            r.m[i][j] = float(s);
        }
    return r;
}

bool ModulatesTextureAndDiffuse(TextureOp op, TextureArg a1, TextureArg a2) {
    return op == TextureOp::kModulate &&
           ((a1 == TextureArg::kTexture && (a2 == TextureArg::kDiffuse || a2 == TextureArg::kCurrent)) ||
            (a2 == TextureArg::kTexture && (a1 == TextureArg::kDiffuse || a1 == TextureArg::kCurrent)));
}

// Blended source alpha over its inverse.
bool NormalBlend(const RenderState& rs) {
    return (rs.srcBlend == BlendFactor::kSrcAlpha && rs.destBlend == BlendFactor::kInvSrcAlpha) ||
           (rs.srcBlend == BlendFactor::kBothSrcAlpha &&
            (rs.destBlend == BlendFactor::kBothSrcAlpha || rs.destBlend == BlendFactor::kInvSrcAlpha));
}

// A stage whose texture the shaded span samples: point sampled, no border.
bool ShadedSampling(const StageState& s) {
    return s.magFilter == TextureFilter::kPoint && s.minFilter == TextureFilter::kPoint &&
           s.addressU != TextureAddress::kBorder && s.addressV != TextureAddress::kBorder;
}

// Positions beyond the guard band, and depths or texture coordinates that
// are not finite or absurdly large, leave a triangle out.
bool SaneVertex(const Device3D::SetupVertex& p) {
    auto sane = [](float f, float limit) { return std::isfinite(f) && std::fabs(f) <= limit; };
    return sane(p.x, kGuardBand) && sane(p.y, kGuardBand) && sane(p.z, kCoordLimit) &&
           sane(p.u, kCoordLimit) && sane(p.v, kCoordLimit) && sane(p.u2, kCoordLimit) &&
           sane(p.v2, kCoordLimit);
}

constexpr double kColorScale = 65536.0;
constexpr double kCoordScale = 4294967296.0;

// A plane (value at the first corner, steps a pixel) whose value is a whole
// number and whose steps are whole numbers a sub-pixel (a sprite drawn one to
// one, mostly) sums to a whole number below 2^53 at every pixel of the guard
// band: it is worked out exactly and rounds nothing, from the origin (the
// value at sub-pixel 0, 0) and the steps a sub-pixel, given in origin[0..2].
bool WholePlane(double base, double ddx, double ddy, int64_t x0, int64_t y0, int64_t* origin) {
    const double stepX = ddx / double(kSubOne), stepY = ddy / double(kSubOne);
    constexpr double kWholeLimit = 1125899906842624.0, kStepLimit = 16777216.0;  // 2^50, 2^24
    if (!(base == std::floor(base) && stepX == std::floor(stepX) && stepY == std::floor(stepY) &&
          std::fabs(base) <= kWholeLimit && std::fabs(stepX) <= kStepLimit && std::fabs(stepY) <= kStepLimit))
        return false;
    origin[1] = int64_t(stepX);
    origin[2] = int64_t(stepY);
    origin[0] = int64_t(base) - origin[1] * x0 - origin[2] * y0;
    return true;
}

// The smallest whole pixel at or after a position in sub-pixels.
int64_t CeilPixel(int64_t sub) {
    return -((-sub) >> kSubBits);
}

// Whether the indices are those of a mesh of cols x rows vertices (every
// vertex given) drawn as two triangles a cell, (a, a + 1, b) and
// (a + 1, b + 1, b) with b = a + cols, cell after cell along each row.
bool IsGridList(const uint16_t* indices, int indexCount, int vertexCount, int& cols, int& rows) {
    if (indexCount < 6 || indexCount % 6 != 0 || indices[0] != 0 || indices[1] != 1) return false;
    cols = indices[2];
    if (cols < 2 || vertexCount % cols != 0) return false;
    rows = vertexCount / cols;
    if (rows < 2 || int64_t(indexCount) != int64_t(cols - 1) * (rows - 1) * 6) return false;
    const uint16_t* p = indices;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c, p += 6) {
            const int a = r * cols + c, b = a + cols;
            if (p[0] != a || p[1] != a + 1 || p[2] != b || p[3] != a + 1 || p[4] != b + 1 || p[5] != b)
                return false;
        }
    return true;
}

// Whether the states draw a mesh's triangles, flat ones too, through the
// shaded span blended, with one white texel or none and nothing more (not
// the sprite span's state, which takes the flat ones).
bool GridShadable(const RenderState& rs, const StageState* stages, bool depth, PixelFormat format) {
    const StageState& s0 = stages[0];
    if (depth || s0.texCoordIndex != 0 ||
        (format != PixelFormat::kRgb565 && format != PixelFormat::kRgb555) ||
        !ModulatesTextureAndDiffuse(s0.colorOp, s0.colorArg1, s0.colorArg2) ||
        !ModulatesTextureAndDiffuse(s0.alphaOp, s0.alphaArg1, s0.alphaArg2) ||
        stages[1].colorOp != TextureOp::kDisable || !rs.alphaBlend || !NormalBlend(rs) ||
        rs.cull == CullMode::kClockwise)
        return false;
    if (!s0.texture || !s0.texture->Valid()) return true;
    const Surface& t = *s0.texture;
    if (!ShadedSampling(s0) || !t.IsUniform() ||
        (t.Format() == PixelFormat::kArgb4444 && rs.srcBlend == BlendFactor::kSrcAlpha &&
         rs.destBlend == BlendFactor::kInvSrcAlpha))
        return false;
    // A white texel keyed away hides every triangle, which they then show by themselves.
    const uint16_t raw = t.UniformValue();
    if (rs.colorKey && t.HasColorKey() && raw >= t.KeyLow() && raw <= t.KeyHigh()) return false;
    const Argb c = Unpack(t.Format(), raw);
    return c.a == 255 && c.r == 255 && c.g == 255 && c.b == 255;
}

}  // namespace

Device3D::~Device3D() = default;

Device3D::Device3D() {
    static_assert(sizeof(LitVertex) == 32, "lit vertices are 32 bytes");
    for (auto& t : m_transforms) t = IdentityMatrix();
}

void Device3D::SetTransform(TransformKind kind, const Matrix4& m) {
    // The same matrix again (the sprites set the world one before each
    // draw) keeps the product of the three.
    if (std::memcmp(&m_transforms[int(kind)], &m, sizeof m) == 0) return;
    m_transforms[int(kind)] = m;
    m_productValid = false;
}

namespace {

inline void SecondPair(const LitVertex& v, float& u2, float& v2) {
    u2 = v.tu;
    v2 = v.tv;
}
inline void SecondPair(const LitVertex2& v, float& u2, float& v2) {
    u2 = v.tu2;
    v2 = v.tv2;
}

}  // namespace

template <class V>
bool Device3D::TransformVertex(const V& lv, SetupVertex& o) const {
    const Matrix4& wvp = m_product;
    const Viewport& vp = m_viewport;
    double p[4];
    for (int c = 0; c < 4; ++c)
        p[c] = double(lv.x) * wvp.m[0][c] + double(lv.y) * wvp.m[1][c] + double(lv.z) * wvp.m[2][c] +
               wvp.m[3][c];
    // Triangles reaching behind the eye are left out (no clipping).
    if (p[3] <= 1e-6) return false;
    double nx = p[0] / p[3], ny = p[1] / p[3], nz = p[2] / p[3];
    Argb d = FromArgb32(lv.diffuse), s = FromArgb32(lv.specular);
    o.x = float(vp.x + (nx + 1.0) * 0.5 * vp.width);
    o.y = float(vp.y + (1.0 - ny) * 0.5 * vp.height);
    o.z = float(vp.minZ + nz * (vp.maxZ - vp.minZ));
    o.a = d.a;
    o.r = d.r;
    o.g = d.g;
    o.b = d.b;
    o.sr = s.r;
    o.sg = s.g;
    o.sb = s.b;
    o.u = lv.tu;
    o.v = lv.tv;
    SecondPair(lv, o.u2, o.v2);
    return true;
}

template <class V>
int Device3D::DrawTransformed(const V* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
    if (!m_target || !m_target->Valid() || !vertices || !indices) return 0;
    m_target->WillWrite();
    if (!m_productValid) {
        m_product = Multiply(Multiply(m_transforms[0], m_transforms[1]), m_transforms[2]);
        m_productValid = true;
    }
    auto transform = [&](const V& lv, SetupVertex& o) { return TransformVertex(lv, o); };
    // A mesh of cells drawn whole, a row of pixels at a time, when it can be.
    int gridCols = 0, gridRows = 0;
    if (m_fastPaths && IsGridList(indices, indexCount, vertexCount, gridCols, gridRows) &&
        GridShadable(m_state, m_stages, m_state.zEnable && DepthUsable(), m_target->Format())) {
        m_gridVertices.resize(size_t(vertexCount));
        bool inFront = true;
        for (int i = 0; i < vertexCount && inFront; ++i)
            inFront = transform(vertices[i], m_gridVertices[size_t(i)]);
        if (inFront && DrawGrid(m_gridVertices.data(), gridCols, gridRows)) {
            const int drawn = indexCount / 3;
            Log(DeviceEvent::Kind::kDraw, vertexCount, indexCount, drawn, 0);
            return drawn;
        }
    }
    // One quad whose halves make an upright rectangle of the sprite span (a
    // sprite drawn one to one): its rows at once, whole.
    if (m_fastPaths && indexCount == 6) {
        // The quad's corners in the order the indices first give them.
        int corner[4];
        int cornerCount = 0;
        uint8_t triangles[6];
        bool usable = true;
        for (int i = 0; i < 6 && usable; ++i) {
            const int idx = indices[i];
            int k = 0;
            while (k < cornerCount && corner[k] != idx) ++k;
            if (k == cornerCount) {
                usable = cornerCount < 4 && idx < vertexCount;
                if (usable) corner[cornerCount++] = idx;
            }
            triangles[i] = uint8_t(k);
        }
        SetupVertex quad[4];
        usable = usable && cornerCount == 4;
        for (int k = 0; k < 4 && usable; ++k) usable = transform(vertices[corner[k]], quad[k]);
        if (usable && DrawSpriteRect(quad, triangles)) {
            Log(DeviceEvent::Kind::kDraw, vertexCount, indexCount, 2, 0);
            return 2;
        }
    }
    // The first vertices, shared by the triangles of a quad or a strip, are
    // worked out once for the call: 0 not yet, 1 in front of the eye, 2 behind.
    constexpr int kKept = 16;
    SetupVertex kept[kKept];
    uint8_t keptState[kKept] = {};
    int drawn = 0;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        SetupVertex sv[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const int idx = indices[i + k];
            if (idx >= vertexCount) {
                ok = false;
            } else if (idx < kKept) {
                if (!keptState[idx]) keptState[idx] = transform(vertices[idx], kept[idx]) ? 1 : 2;
                ok = keptState[idx] == 1;
                if (ok) sv[k] = kept[idx];
            } else {
                ok = transform(vertices[idx], sv[k]);
            }
        }
        if (!ok) continue;
        DrawTriangle(sv[0], sv[1], sv[2]);
        ++drawn;
    }
    FlushPendingSprite();
    Log(DeviceEvent::Kind::kDraw, vertexCount, indexCount, drawn, 0);
    return drawn;
}

int Device3D::DrawIndexed(const LitVertex* vertices, int vertexCount, const uint16_t* indices,
                          int indexCount) {
    return DrawTransformed(vertices, vertexCount, indices, indexCount);
}

int Device3D::DrawIndexed(const LitVertex2* vertices, int vertexCount, const uint16_t* indices,
                          int indexCount) {
    return DrawTransformed(vertices, vertexCount, indices, indexCount);
}

int Device3D::DrawIndexed(const ScreenVertex* vertices, int vertexCount, const uint16_t* indices,
                          int indexCount) {
    if (!m_target || !m_target->Valid() || !vertices || !indices) return 0;
    m_target->WillWrite();
    int drawn = 0;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        SetupVertex sv[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            int idx = indices[i + k];
            if (idx >= vertexCount) {
                ok = false;
                break;
            }
            const ScreenVertex& v = vertices[idx];
            Argb d = FromArgb32(v.diffuse), s = FromArgb32(v.specular);
            sv[k] = {v.sx,       v.sy,       v.sz,       float(d.a), float(d.r), float(d.g), float(d.b),
                     float(s.r), float(s.g), float(s.b), v.tu,       v.tv,       v.tu,       v.tv};
        }
        if (!ok) continue;
        DrawTriangle(sv[0], sv[1], sv[2]);
        ++drawn;
    }
    FlushPendingSprite();
    Log(DeviceEvent::Kind::kDraw, vertexCount, indexCount, drawn, 0);
    return drawn;
}

bool Device3D::DepthUsable() const {
    return m_depth && m_target && m_depth->Width() == m_target->Width() &&
           m_depth->Height() == m_target->Height();
}

void Device3D::Clear(uint32_t flags, uint32_t colour, float z) {
    const Rect area{m_viewport.x, m_viewport.y, m_viewport.x + m_viewport.width,
                    m_viewport.y + m_viewport.height};
    if ((flags & kClearTarget) && m_target && m_target->Valid()) {
        const Argb c = FromArgb32(colour);
        Fill(*m_target, Intersect(area, m_target->Bounds()), Pack(m_target->Format(), c));
    }
    if ((flags & kClearZBuffer) && m_depth && m_depth->Valid()) {
        const float zc = std::isfinite(z) ? std::clamp(z, 0.0f, 1.0f) : 1.0f;
        Fill(*m_depth, Intersect(area, m_depth->Bounds()), uint16_t(std::lround(double(zc) * 65535.0)));
    }
    Log(DeviceEvent::Kind::kClear, 0, 0, 0, flags);
}

void Device3D::Log(DeviceEvent::Kind kind, int vertexCount, int indexCount, int drawn, uint32_t clearFlags) {
    if (!m_log) return;
    DeviceEvent e;
    e.kind = kind;
    e.vertexCount = vertexCount;
    e.indexCount = indexCount;
    e.drawn = drawn;
    e.state = m_state;
    for (int i = 0; i < kMaxStages; ++i) {
        e.textures[i] = m_stages[i].texture;
        e.stageOps[i] = m_stages[i].colorOp;
    }
    e.world = m_transforms[int(TransformKind::kWorld)];
    e.clearFlags = clearFlags;
    m_log->push_back(e);
}

void Device3D::FlushPendingSprite() {
    if (!m_pendingRows.empty()) {
        // Each triangle's rows go down the screen: merged in one order, a row
        // of the first meets the same row of the second where the diagonal
        // cuts it, and the two join. Where the triangles overlap, each pixel
        // takes the same shading twice, which no order changes: one plane,
        // one state.
        const SpriteRow* rows = m_pendingRows.data();
        const size_t second = m_pendingSecond, end = m_pendingRows.size();
        m_joinedRows.resize(end);
        SpriteRow* joined = m_joinedRows.data();
        size_t n = 0;
        auto take = [&](const SpriteRow& r) {
            if (n > 0 && joined[n - 1].y == r.y && joined[n - 1].x1 == r.x0)
                joined[n - 1].x1 = r.x1;
            else
                joined[n++] = r;
        };
        size_t a = 0, b = second;
        while (a < second && b < end) {
            const bool fromSecond = rows[b].y != rows[a].y ? rows[b].y < rows[a].y : rows[b].x0 < rows[a].x0;
            take(fromSecond ? rows[b++] : rows[a++]);
        }
        while (a < second) take(rows[a++]);
        while (b < end) take(rows[b++]);
        ShadeWholeSpriteRows(joined, int(n), m_pending.plane);
        m_pendingRows.clear();
    }
    m_pendingSecond = 0;
}

void Device3D::ShadeWholeSpriteRows(const SpriteRow* rows, int count, const int64_t* plane) {
    const int64_t du = plane[1] << kSubBits, dv = plane[4] << kSubBits;
    SpriteRunBatch runs;
    if (m_target->Format() == PixelFormat::kRgb565)
        ShadeSpriteRows<PixelFormat::kRgb565>(*m_sprite, *m_target, rows, count, du, dv, runs);
    else
        ShadeSpriteRows<PixelFormat::kRgb555>(*m_sprite, *m_target, rows, count, du, dv, runs);
    FlushSpriteRuns(*m_sprite, m_target->Format(), runs);
}

bool Device3D::SpriteStates() const {
    const StageState& s0 = m_stages[0];
    const RenderState& rs = m_state;
    return m_fastPaths && s0.texCoordIndex == 0 && s0.texture && s0.texture->Valid() &&
           s0.texture->Format() == PixelFormat::kArgb4444 &&
           (m_target->Format() == PixelFormat::kRgb565 || m_target->Format() == PixelFormat::kRgb555) &&
           ModulatesTextureAndDiffuse(s0.colorOp, s0.colorArg1, s0.colorArg2) &&
           ModulatesTextureAndDiffuse(s0.alphaOp, s0.alphaArg1, s0.alphaArg2) &&
           m_stages[1].colorOp == TextureOp::kDisable && s0.magFilter == TextureFilter::kPoint &&
           s0.minFilter == TextureFilter::kPoint && s0.addressU != TextureAddress::kBorder &&
           s0.addressV != TextureAddress::kBorder &&
           (!rs.alphaBlend ||
            (rs.srcBlend == BlendFactor::kSrcAlpha && rs.destBlend == BlendFactor::kInvSrcAlpha));
}

namespace {

uint32_t SpriteStateKey(const RenderState& rs, PixelFormat target) {
    return uint32_t(rs.alphaTest) | uint32_t(rs.alphaFunc) << 1 | uint32_t(rs.alphaRef) << 8 |
           uint32_t(target) << 16;
}

}  // namespace

bool Device3D::SpriteTablesStale(const Argb& diffuse) const {
    return !m_spriteValid || ToArgb32(diffuse) != m_spriteDiffuse ||
           SpriteStateKey(m_state, m_target->Format()) != m_spriteState;
}

void Device3D::SetUpSpriteSpan(const Argb& diffuse, bool newTables) {
    const StageState& s0 = m_stages[0];
    const RenderState& rs = m_state;
    if (!m_sprite) m_sprite = std::make_unique<SpriteSpan>();
    SpriteSpan& sp = *m_sprite;
    if (newTables) {
        BuildSpriteTables(sp, diffuse, rs, m_target->Format());
        m_spriteDiffuse = ToArgb32(diffuse);
        m_spriteState = SpriteStateKey(rs, m_target->Format());
        m_spriteValid = true;
    }
    sp.tex = s0.texture;
    sp.addrU = s0.addressU;
    sp.addrV = s0.addressV;
    sp.blend = rs.alphaBlend;
    sp.colorKey = rs.colorKey;
    sp.run.blend = rs.alphaBlend;
    sp.run.keyOn = rs.colorKey && s0.texture->HasColorKey();
    sp.run.keyLow = s0.texture->KeyLow();
    sp.run.keyHigh = s0.texture->KeyHigh();
}

bool Device3D::DrawSpriteRect(const SetupVertex* v, const uint8_t* triangles) {
    if (m_state.zEnable && DepthUsable()) return false;
    if (!SpriteStates() || m_stages[0].texture == m_target) return false;
    int64_t X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
        if (!SaneVertex(v[k])) return false;
        X[k] = RoundHalfAway(double(v[k].x) * kSubOne);
        Y[k] = RoundHalfAway(double(v[k].y) * kSubOne);
    }
    // One diffuse colour on every corner, and no specular colour the states add.
    const SetupVertex& c = v[0];
    for (int k = 1; k < 4; ++k)
        if (v[k].a != c.a || v[k].r != c.r || v[k].g != c.g || v[k].b != c.b) return false;
    if (m_state.specular)
        for (int k = 0; k < 4; ++k)
            if (v[k].sr != 0 || v[k].sg != 0 || v[k].sb != 0) return false;
    // The corners of an upright rectangle, each once.
    const int64_t left = std::min({X[0], X[1], X[2], X[3]}), right = std::max({X[0], X[1], X[2], X[3]});
    const int64_t top = std::min({Y[0], Y[1], Y[2], Y[3]}), bottom = std::max({Y[0], Y[1], Y[2], Y[3]});
    if (left == right || top == bottom) return false;
    int corners = 0;
    for (int k = 0; k < 4; ++k) {
        if ((X[k] != left && X[k] != right) || (Y[k] != top && Y[k] != bottom)) return false;
        corners |= 1 << ((X[k] == right ? 1 : 0) + (Y[k] == bottom ? 2 : 0));
    }
    if (corners != 15) return false;
    // Each triangle three of the corners; the two leave out opposite ones, so
    // that they meet on a diagonal and cover the rectangle once. Each passes
    // the cull and takes one plane of whole texture coordinates, the same.
    int64_t planes[2][6];
    int leftOut[2];
    for (int t = 0; t < 2; ++t) {
        const uint8_t* tri = triangles + 3 * t;
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) return false;
        leftOut[t] = 6 - tri[0] - tri[1] - tri[2];
        int i[3] = {tri[0], tri[1], tri[2]};
        int64_t area = (X[i[1]] - X[i[0]]) * (Y[i[2]] - Y[i[0]]) - (X[i[2]] - X[i[0]]) * (Y[i[1]] - Y[i[0]]);
        if (m_state.cull == CullMode::kCounterClockwise && area < 0) return false;
        if (m_state.cull == CullMode::kClockwise && area > 0) return false;
        if (area < 0) std::swap(i[1], i[2]);
        const int64_t tx[3] = {X[i[0]], X[i[1]], X[i[2]]}, ty[3] = {Y[i[0]], Y[i[1]], Y[i[2]]};
        const TrianglePlanes p(tx, ty, double(kSubOne));
        double base, ddx, ddy;
        p.Plane(v[i[0]].u, v[i[1]].u, v[i[2]].u, kCoordScale, base, ddx, ddy);
        if (!WholePlane(base, ddx, ddy, tx[0], ty[0], planes[t])) return false;
        p.Plane(v[i[0]].v, v[i[1]].v, v[i[2]].v, kCoordScale, base, ddx, ddy);
        if (!WholePlane(base, ddx, ddy, tx[0], ty[0], planes[t] + 3)) return false;
    }
    if (X[leftOut[0]] == X[leftOut[1]] || Y[leftOut[0]] == Y[leftOut[1]]) return false;
    if (!std::equal(planes[0], planes[0] + 6, planes[1])) return false;

    // The pixels whose points lie inside: the left and top edges take theirs,
    // the right and bottom ones leave theirs out.
    const Rect clip = Intersect(
        m_target->Bounds(),
        Rect{m_viewport.x, m_viewport.y, m_viewport.x + m_viewport.width, m_viewport.y + m_viewport.height});
    const int64_t x0 = std::max<int64_t>(clip.left, CeilPixel(left));
    const int64_t x1 = std::min<int64_t>(clip.right, CeilPixel(right));
    const int64_t y0 = std::max<int64_t>(clip.top, CeilPixel(top));
    const int64_t y1 = std::min<int64_t>(clip.bottom, CeilPixel(bottom));
    FlushPendingSprite();
    if (clip.Empty() || x0 >= x1 || y0 >= y1) return true;
    const Argb diffuse{
        FixedToByte(int64_t(double(c.a) * kColorScale)), FixedToByte(int64_t(double(c.r) * kColorScale)),
        FixedToByte(int64_t(double(c.g) * kColorScale)), FixedToByte(int64_t(double(c.b) * kColorScale))};
    SetUpSpriteSpan(diffuse, SpriteTablesStale(diffuse));
    const int64_t* plane = planes[0];
    if (DrawSpriteRectOneToOne(plane, int(x0), int(x1), int(y0), int(y1))) return true;
    m_joinedRows.resize(size_t(y1 - y0));
    SpriteRow* rows = m_joinedRows.data();
    for (int64_t py = y0; py < y1; ++py) {
        SpriteRow& r = rows[py - y0];
        r.y = int(py);
        r.x0 = int(x0);
        r.x1 = int(x1);
        r.u = plane[0] + plane[1] * (x0 << kSubBits) + plane[2] * (py << kSubBits);
        r.v = plane[3] + plane[4] * (x0 << kSubBits) + plane[5] * (py << kSubBits);
    }
    ShadeWholeSpriteRows(rows, int(y1 - y0), plane);
    return true;
}

bool Device3D::DrawSpriteRectOneToOne(const int64_t* plane, int x0, int x1, int y0, int y1) {
    // Texel positions times 2^32, as the sprite rows step them: one texel a
    // pixel across (or back, mirrored) and one a row down, the same column
    // on every row, and every texel inside the texture.
    constexpr int64_t kOne = int64_t(1) << 32;
    const int tw = m_sprite->tex->Width(), th = m_sprite->tex->Height();
    const int64_t across = (plane[1] << kSubBits) * tw;
    const bool mirrored = across == -kOne;
    if (plane[2] != 0 || plane[4] != 0 || (across != kOne && !mirrored) ||
        (plane[5] << kSubBits) * th != kOne)
        return false;
    const int64_t u = (plane[0] + plane[1] * (int64_t(x0) << kSubBits)) * tw >> 32;
    const int64_t v = (plane[3] + plane[5] * (int64_t(y0) << kSubBits)) * th >> 32;
    const int64_t lowest = mirrored ? u - (x1 - x0 - 1) : u;
    if (lowest < 0 || lowest + (x1 - x0) > tw || v < 0 || v + (y1 - y0) > th) return false;
    SpriteRunBatch runs;
    if (m_target->Format() == PixelFormat::kRgb565)
        ShadeSpriteRect<PixelFormat::kRgb565>(*m_sprite, *m_target, y0, y1 - y0, x0, x1, int(u), int(v),
                                              mirrored, runs);
    else
        ShadeSpriteRect<PixelFormat::kRgb555>(*m_sprite, *m_target, y0, y1 - y0, x0, x1, int(u), int(v),
                                              mirrored, runs);
    FlushSpriteRuns(*m_sprite, m_target->Format(), runs);
    return true;
}

void Device3D::DrawTriangle(const SetupVertex& v0in, const SetupVertex& v1in, const SetupVertex& v2in) {
    const SetupVertex* v[3] = {&v0in, &v1in, &v2in};
    for (auto* p : v)
        if (!SaneVertex(*p)) return;
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = RoundHalfAway(double(v[k]->x) * kSubOne);
        Y[k] = RoundHalfAway(double(v[k]->y) * kSubOne);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    // area > 0: clockwise on the screen (y grows downwards).
    if (m_state.cull == CullMode::kCounterClockwise && area < 0) return;
    if (m_state.cull == CullMode::kClockwise && area > 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    // Edge k runs from vertex k to vertex k+1; inside is E >= bias.
    struct Edge {
        int64_t A, B, C, bias;
    } e[3];
    for (int k = 0; k < 3; ++k) {
        int a = k, b = (k + 1) % 3;
        int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
        e[k].A = -dy;
        e[k].B = dx;
        e[k].C = dy * X[a] - dx * Y[a];
        bool top = dy == 0 && dx > 0;
        bool left = dy < 0;
        e[k].bias = (top || left) ? 0 : 1;
    }

    const Rect clip = Intersect(
        m_target->Bounds(),
        Rect{m_viewport.x, m_viewport.y, m_viewport.x + m_viewport.width, m_viewport.y + m_viewport.height});
    if (clip.Empty()) return;
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int y0 = int(std::max<int64_t>(clip.top, (minY + kSubOne - 1) >> kSubBits));
    int y1 = int(std::min<int64_t>(clip.bottom - 1, maxY >> kSubBits));
    if (y0 > y1) return;
    // Likewise the columns: a triangle wholly left or right of the clip (a
    // character beside the view) draws nothing, and its set-up is skipped.
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    if (std::max<int64_t>(clip.left, (minX + kSubOne - 1) >> kSubBits) >
        std::min<int64_t>(clip.right - 1, maxX >> kSubBits))
        return;

    // Attribute planes: value = base + dx * (x - x0) + dy * (y - y0), in pixels.
    const TrianglePlanes planes(X, Y, double(kSubOne));
    const double fx0 = planes.fx0, fy0 = planes.fy0;
    auto plane = [&](float a0, float a1, float a2, double scale, double& base, double& ddx, double& ddy) {
        planes.Plane(a0, a1, a2, scale, base, ddx, ddy);
    };
    constexpr double kDepthScale = 65535.0 * 65536.0;
    double base[kSpanValueCount] = {}, ddx[kSpanValueCount] = {}, ddy[kSpanValueCount] = {};
    plane(v[0]->u, v[1]->u, v[2]->u, kCoordScale, base[7], ddx[7], ddy[7]);
    plane(v[0]->v, v[1]->v, v[2]->v, kCoordScale, base[8], ddx[8], ddy[8]);
    // A colour's plane is flat (both steps exactly 0) just when its three
    // corners are equal: the differences and the products of the plane are
    // exact, and a triangle of some area maps no other differences to 0.
    auto same = [&](float SetupVertex::*c) { return v[0]->*c == v[1]->*c && v[0]->*c == v[2]->*c; };
    const bool flatDiffuse =
        same(&SetupVertex::a) && same(&SetupVertex::r) && same(&SetupVertex::g) && same(&SetupVertex::b);
    const bool noSpecular = v[0]->sr == 0 && v[0]->sg == 0 && v[0]->sb == 0 && same(&SetupVertex::sr) &&
                            same(&SetupVertex::sg) && same(&SetupVertex::sb);
    auto at = [&](int i, double px, double py) {
        return RoundHalfAway(base[i] + ddx[i] * (px - fx0) + ddy[i] * (py - fy0));
    };
    Surface* depth = m_state.zEnable && DepthUsable() ? m_depth : nullptr;

    // Choose the span shader once for the triangle.
    const StageState& s0 = m_stages[0];
    const RenderState& rs = m_state;
    bool sprite = !depth && SpriteStates() && flatDiffuse && (!rs.specular || noSpecular);
    // The sprite span takes one diffuse colour; the others the colours' planes.
    if (sprite) {
        base[0] = double(v[0]->a) * kColorScale;
        base[1] = double(v[0]->r) * kColorScale;
        base[2] = double(v[0]->g) * kColorScale;
        base[3] = double(v[0]->b) * kColorScale;
    } else {
        plane(v[0]->a, v[1]->a, v[2]->a, kColorScale, base[0], ddx[0], ddy[0]);
        plane(v[0]->r, v[1]->r, v[2]->r, kColorScale, base[1], ddx[1], ddy[1]);
        plane(v[0]->g, v[1]->g, v[2]->g, kColorScale, base[2], ddx[2], ddy[2]);
        plane(v[0]->b, v[1]->b, v[2]->b, kColorScale, base[3], ddx[3], ddy[3]);
        plane(v[0]->sr, v[1]->sr, v[2]->sr, kColorScale, base[4], ddx[4], ddy[4]);
        plane(v[0]->sg, v[1]->sg, v[2]->sg, kColorScale, base[5], ddx[5], ddy[5]);
        plane(v[0]->sb, v[1]->sb, v[2]->sb, kColorScale, base[6], ddx[6], ddy[6]);
    }
    // A whole plane (WholePlane) at() would work out exactly: so do whole numbers.
    auto wholePlane = [&](int i, int64_t* origin) {
        return WholePlane(base[i], ddx[i], ddy[i], X[0], Y[0], origin);
    };
    int64_t wholePlanes[6] = {};
    const bool whole = sprite && wholePlane(7, wholePlanes) && wholePlane(8, wholePlanes + 3);
    // Anything else drawn comes after the sprite rows put off.
    if (!sprite) FlushPendingSprite();
    bool deferred = false;
    if (sprite) {
        const Argb diffuse{FixedToByte(int64_t(base[0])), FixedToByte(int64_t(base[1])),
                           FixedToByte(int64_t(base[2])), FixedToByte(int64_t(base[3]))};
        const bool newTables = SpriteTablesStale(diffuse);
        PendingSprite pending{s0.texture, s0.addressU, s0.addressV, rs.alphaBlend, rs.colorKey, {}};
        std::copy(wholePlanes, wholePlanes + 6, pending.plane);
        deferred = whole && s0.texture != m_target;
        if (!m_pendingRows.empty() &&
            (!deferred || newTables || m_pendingSecond != 0 || !(pending == m_pending)))
            FlushPendingSprite();
        if (deferred) {
            m_pendingSecond = m_pendingRows.size();
            m_pending = pending;
        }
        SetUpSpriteSpan(diffuse, newTables);
    }
    // Depth and the second coordinates only matter to the other spans, and
    // the sprite span steps only its texture coordinates.
    SpanValues step{};
    if (sprite) {
        step.u = RoundHalfAway(ddx[7]);
        step.v = RoundHalfAway(ddx[8]);
    } else {
        plane(v[0]->z, v[1]->z, v[2]->z, kDepthScale, base[9], ddx[9], ddy[9]);
        plane(v[0]->u2, v[1]->u2, v[2]->u2, kCoordScale, base[10], ddx[10], ddy[10]);
        plane(v[0]->v2, v[1]->v2, v[2]->v2, kCoordScale, base[11], ddx[11], ddy[11]);
        for (int i = 0; i < kSpanValueCount; ++i) *SpanValuePointers(step, i) = RoundHalfAway(ddx[i]);
    }
    // Shaded: the same stage set-up with any colours across the triangle.
    const bool texturedOk = !s0.texture || !s0.texture->Valid() || ShadedSampling(s0);
    const bool normalBlend = NormalBlend(rs);
    const bool additiveBlend = rs.srcBlend == BlendFactor::kSrcAlpha && rs.destBlend == BlendFactor::kOne;
    const bool shaded =
        !sprite && m_fastPaths && !depth && s0.texCoordIndex == 0 &&
        (m_target->Format() == PixelFormat::kRgb565 || m_target->Format() == PixelFormat::kRgb555) &&
        ModulatesTextureAndDiffuse(s0.colorOp, s0.colorArg1, s0.colorArg2) &&
        ModulatesTextureAndDiffuse(s0.alphaOp, s0.alphaArg1, s0.alphaArg2) &&
        m_stages[1].colorOp == TextureOp::kDisable && texturedOk &&
        (!rs.alphaBlend || normalBlend || additiveBlend);
    // Specular that adds nothing anywhere on the triangle is left out.
    const bool specularAdds =
        rs.specular && !(v[0]->sr == 0 && v[0]->sg == 0 && v[0]->sb == 0 && ddx[4] == 0 && ddy[4] == 0 &&
                         ddx[5] == 0 && ddy[5] == 0 && ddx[6] == 0 && ddy[6] == 0);
    ShadedSpan shadedSpan{};
    if (shaded) {
        const Surface* tex = s0.texture && s0.texture->Valid() ? s0.texture : nullptr;
        shadedSpan.tex = tex;
        shadedSpan.constant = {255, 255, 255, 255};
        if (tex && tex->IsUniform()) {
            const uint16_t raw = tex->UniformValue();
            // A uniform texture whose one value is keyed hides the whole triangle.
            if (rs.colorKey && tex->HasColorKey() && raw >= tex->KeyLow() && raw <= tex->KeyHigh()) return;
            shadedSpan.constant = Unpack(tex->Format(), raw);
            shadedSpan.tex = nullptr;
        }
        const Argb& c = shadedSpan.constant;
        shadedSpan.constantWhite = c.a == 255 && c.r == 255 && c.g == 255 && c.b == 255;
        shadedSpan.addrU = s0.addressU;
        shadedSpan.addrV = s0.addressV;
        shadedSpan.additive = additiveBlend;
        shadedSpan.specular = specularAdds;
        shadedSpan.colorKey = rs.colorKey;
        AlphaTestRange(rs, shadedSpan.passLow, shadedSpan.passHigh, shadedSpan.passInverted);
    }
    const TriangleContext ctx{m_target, depth, &m_state, m_stages};
    // The values the span reads: the sprite span only the texture
    // coordinates, the shaded one the colours as well, the general one all.
    static constexpr int kShadedValues[] = {0, 1, 2, 3, 7, 8};
    static constexpr int kShadedSpecularValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr int kAllValues[kSpanValueCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int* used = !shaded ? kAllValues : specularAdds ? kShadedSpecularValues : kShadedValues;
    const int usedCount = sprite ? 0 : !shaded ? kSpanValueCount : specularAdds ? 9 : 6;
    SpanValues s{};  // the values no span reads stay 0
    // A value flat over the triangle is the same on every row: set once, and
    // only the others worked out row by row.
    int varying[kSpanValueCount];
    int varyingCount = 0;
    for (int k = 0; k < usedCount; ++k) {
        const int i = used[k];
        if (ddx[i] == 0 && ddy[i] == 0)
            *SpanValuePointers(s, i) = RoundHalfAway(base[i]);
        else
            varying[varyingCount++] = i;
    }
    SpriteRunBatch runs;
    // A sprite's rows are gathered and shaded a batch at a time.
    SpriteRow spriteRows[64];
    int spriteRowCount = 0;
    // The sprite's texture coordinates at the start of each gathered row:
    // the sums at() works out, two rows at a time.
    auto rowStarts = [&](int i, int64_t SpriteRow::*value) {
        if (whole) {
            const int64_t* p = wholePlanes + (i == 7 ? 0 : 3);
            for (int k = 0; k < spriteRowCount; ++k)
                spriteRows[k].*value = p[0] + p[1] * (int64_t(spriteRows[k].x0) << kSubBits) +
                                       p[2] * (int64_t(spriteRows[k].y) << kSubBits);
            return;
        }
        int k = 0;
#if defined(__SSE2__)
        const __m128d b = _mm_set1_pd(base[i]), dx = _mm_set1_pd(ddx[i]), dy = _mm_set1_pd(ddy[i]);
        const __m128d ox = _mm_set1_pd(fx0), oy = _mm_set1_pd(fy0);
        for (; k + 1 < spriteRowCount; k += 2) {
            SpriteRow& r0 = spriteRows[k];
            SpriteRow& r1 = spriteRows[k + 1];
            const __m128d px = _mm_set_pd(double(r1.x0), double(r0.x0));
            const __m128d py = _mm_set_pd(double(r1.y), double(r0.y));
            const __m128d sum = _mm_add_pd(_mm_add_pd(b, _mm_mul_pd(dx, _mm_sub_pd(px, ox))),
                                           _mm_mul_pd(dy, _mm_sub_pd(py, oy)));
            RoundHalfAwayPair(sum, r0.*value, r1.*value);
        }
#endif
        for (; k < spriteRowCount; ++k) spriteRows[k].*value = at(i, spriteRows[k].x0, spriteRows[k].y);
    };
    auto shadeSpriteRows = [&] {
        rowStarts(7, &SpriteRow::u);
        rowStarts(8, &SpriteRow::v);
        if (deferred) {
            m_pendingRows.insert(m_pendingRows.end(), spriteRows, spriteRows + spriteRowCount);
            spriteRowCount = 0;
            return;
        }
        if (m_target->Format() == PixelFormat::kRgb565)
            ShadeSpriteRows<PixelFormat::kRgb565>(*m_sprite, *m_target, spriteRows, spriteRowCount, step.u,
                                                  step.v, runs);
        else
            ShadeSpriteRows<PixelFormat::kRgb555>(*m_sprite, *m_target, spriteRows, spriteRowCount, step.u,
                                                  step.v, runs);
        spriteRowCount = 0;
    };

    // Narrows [xmin, xmax] to the columns of row Py inside the edge.
    auto bound = [](const Edge& ed, int64_t Py, int64_t& xmin, int64_t& xmax) {
        const int64_t K = ed.B * Py + ed.C;
        const int64_t need = ed.bias - K;  // A * X >= need, X = px << kSubBits
        const int64_t a = ed.A << kSubBits;
        if (a > 0) {
            // px >= ceil(need / a)
            int64_t q = need >= 0 ? (need + a - 1) / a : -((-need) / a);
            xmin = std::max(xmin, q);
        } else if (a < 0) {
            // px <= floor(need / a) = floor(-need / -a)
            int64_t n = -need, d = -a;
            int64_t q = n >= 0 ? n / d : -((-n + d - 1) / d);
            xmax = std::min(xmax, q);
        } else if (need > 0) {
            xmax = xmin - 1;
        }
    };
    // A vertical edge bounds every row alike; a horizontal one takes a row
    // whole or not at all; a sloping one moves its bound from row to row by
    // a step worked out once: px >= ceil(need / a) = -floor(-need / a) for
    // a > 0, px <= floor(-need / -a) for a < 0, -need growing by B per row.
    int64_t rowMin = clip.left, rowMax = clip.right - 1;
    Edge flat[3];
    int flatCount = 0;
    FloorWalk walks[3];
    bool walkBoundsLeft[3];
    int walkCount = 0;
    for (const Edge& ed : e) {
        if (ed.B == 0) {
            bound(ed, 0, rowMin, rowMax);
        } else if (ed.A == 0) {
            flat[flatCount++] = ed;
        } else {
            const int64_t a = ed.A << kSubBits;
            walkBoundsLeft[walkCount] = a > 0;
            walks[walkCount++] = FloorWalk(ed.B * (int64_t(y0) << kSubBits) + ed.C - ed.bias,
                                           ed.B << kSubBits, a > 0 ? a : -a);
        }
    }
    if (rowMin > rowMax) return;

    // The rows' bounds a block at a time, each edge walked through the block
    // on its own: its walk stays in registers instead of going through
    // memory from row to row.
    constexpr int kBlockRows = 64;
    int64_t blockMin[kBlockRows], blockMax[kBlockRows];
    int blockFirst = y0, blockCount = 0;
    for (int py = y0; py <= y1; ++py) {
        if (py == blockFirst + blockCount) {
            blockFirst = py;
            blockCount = std::min(kBlockRows, y1 - py + 1);
            std::fill_n(blockMin, blockCount, rowMin);
            std::fill_n(blockMax, blockCount, rowMax);
            for (int k = 0; k < flatCount; ++k)
                for (int i = 0; i < blockCount; ++i)
                    bound(flat[k], int64_t(blockFirst + i) << kSubBits, blockMin[i], blockMax[i]);
            for (int k = 0; k < walkCount; ++k) {
                FloorWalk walk = walks[k];
                if (walkBoundsLeft[k])
                    for (int i = 0; i < blockCount; ++i, walk.Next())
                        blockMin[i] = std::max(blockMin[i], -walk.Value());
                else
                    for (int i = 0; i < blockCount; ++i, walk.Next())
                        blockMax[i] = std::min(blockMax[i], walk.Value());
                walks[k] = walk;
            }
        }
        const int64_t xmin = blockMin[py - blockFirst], xmax = blockMax[py - blockFirst];
        if (xmin > xmax) continue;
        const int x0 = int(xmin), x1 = int(xmax) + 1;
        if (!sprite)
            for (int k = 0; k < varyingCount; ++k) *SpanValuePointers(s, varying[k]) = at(varying[k], x0, py);
        if (sprite) {
            spriteRows[spriteRowCount++] = {py, x0, x1, 0, 0};
            if (spriteRowCount == int(std::size(spriteRows))) shadeSpriteRows();
        } else if (shaded) {
            const bool is565 = m_target->Format() == PixelFormat::kRgb565;
            if (rs.alphaBlend) {
                if (is565)
                    ShadeSpanShadedBy<PixelFormat::kRgb565, true>(shadedSpan, *m_target, py, x0, x1, s, step);
                else
                    ShadeSpanShadedBy<PixelFormat::kRgb555, true>(shadedSpan, *m_target, py, x0, x1, s, step);
            } else {
                if (is565)
                    ShadeSpanShadedBy<PixelFormat::kRgb565, false>(shadedSpan, *m_target, py, x0, x1, s,
                                                                   step);
                else
                    ShadeSpanShadedBy<PixelFormat::kRgb555, false>(shadedSpan, *m_target, py, x0, x1, s,
                                                                   step);
            }
        } else {
            ShadeSpanGeneral(ctx, py, x0, x1, s, step);
        }
    }
    if (sprite) {
        if (spriteRowCount > 0) shadeSpriteRows();
        FlushSpriteRuns(*m_sprite, m_target->Format(), runs);
    }
}

namespace {

// Bytes of a 16.16 value stepped along n pixels from v by d (FixedToByte of
// each), into out.
void StepBytes(uint16_t* out, int n, int64_t v, int64_t d) {
    for (int k = 0; k < n; ++k, v += d) out[k] = FixedToByte(v);
}

// The pixels [p0, p1) of [lo, hi) whose centres lie from one position in
// sub-pixels up to (not at) another.
void PixelsBetween(int64_t from, int64_t to, int lo, int hi, int& p0, int& p1) {
    auto firstPixel = [](int64_t at) { return (at + kSubOne - 1) >> kSubBits; };
    p0 = int(std::max<int64_t>(lo, firstPixel(from)));
    p1 = int(std::min<int64_t>(hi, firstPixel(to)));
}

}  // namespace

void Device3D::PlaceGridSplits(const Rect& clip, int cols, int rows) {
    m_gridSplitX = m_gridX;
    m_gridSplitY = m_gridY;
    m_gridSplitClip = clip;
    // Only the cells that hold a pixel of the clip get theirs, so that they
    // never take more than the clip's pixels.
    m_gridSplitAt.assign(size_t(rows - 1) * size_t(cols - 1), 0);
    m_gridSplits.clear();
    for (int r = 0; r + 1 < rows; ++r) {
        const int64_t top = m_gridY[size_t(r)], bottom = m_gridY[size_t(r) + 1], h = bottom - top;
        int y0, y1;
        PixelsBetween(top, bottom, clip.top, clip.bottom, y0, y1);
        if (y0 >= y1) continue;
        for (int c = 0; c + 1 < cols; ++c) {
            const int64_t left = m_gridX[size_t(c)], right = m_gridX[size_t(c) + 1], w = right - left;
            int x0, x1;
            PixelsBetween(left, right, clip.left, clip.right, x0, x1);
            if (x0 >= x1) continue;
            m_gridSplitAt[size_t(r) * size_t(cols - 1) + size_t(c)] = m_gridSplits.size();
            // The second triangle takes the pixels with h * X + w * Y at or
            // past h * left + w * bottom (X and Y in sub-pixels): its first
            // column is ceil((h * left + w * bottom - w * Y) / (h * 256)).
            FloorWalk split((w * (int64_t(y0) << kSubBits)) - (h * left + w * bottom), w << kSubBits,
                            h << kSubBits);
            for (int py = y0; py < y1; ++py, split.Next())
                m_gridSplits.push_back(int(std::clamp<int64_t>(-split.Value(), x0, x1)) - x0);
        }
    }
}

bool Device3D::DrawGrid(const SetupVertex* sv, int cols, int rows) {
    const RenderState& rs = m_state;
    const PixelFormat format = m_target->Format();
    const size_t count = size_t(cols) * size_t(rows);
    // The pixel positions: every column of vertices at one x, every row at one
    // y, each further right (further down) than the one before, so that every
    // cell's triangles face the same way and split it on its diagonal.
    m_gridX.assign(size_t(cols), 0);
    m_gridY.assign(size_t(rows), 0);
    for (size_t i = 0; i < count; ++i) {
        const SetupVertex& p = sv[i];
        if (!SaneVertex(p) || (rs.specular && (p.sr != 0 || p.sg != 0 || p.sb != 0))) return false;
        const int64_t X = RoundHalfAway(double(p.x) * kSubOne), Y = RoundHalfAway(double(p.y) * kSubOne);
        const size_t c = i % size_t(cols), r = i / size_t(cols);
        if (r == 0) m_gridX[c] = X;
        if (c == 0) m_gridY[r] = Y;
        if (X != m_gridX[c] || Y != m_gridY[r]) return false;
    }
    for (int c = 0; c + 1 < cols; ++c)
        if (m_gridX[size_t(c) + 1] <= m_gridX[size_t(c)]) return false;
    for (int r = 0; r + 1 < rows; ++r)
        if (m_gridY[size_t(r) + 1] <= m_gridY[size_t(r)]) return false;

    ShadeRowState st;
    AlphaTestRange(rs, st.passLow, st.passHigh, st.passInverted);
    // The planes of the cells any pixel of which can pass the alpha test (its
    // values lie between its corners'). A triangle's span values are its
    // plane at the pixel, worked out and rounded in doubles, and stepped by
    // the rounded step: only planes those give exactly, whole numbers at
    // every pixel, are drawn here.
    m_gridCells.resize(size_t(cols - 1) * size_t(rows - 1));
    auto wholePlane = [](const TrianglePlanes& planes, const int64_t* X, const int64_t* Y, float a0, float a1,
                         float a2, int64_t& origin, int64_t& dx, int64_t& dy) {
        double base, ddx, ddy;
        planes.Plane(a0, a1, a2, 65536.0, base, ddx, ddy);
        constexpr double kBaseLimit = 1099511627776.0, kStepLimit = 2147483648.0;  // 2^40, 2^31
        // Within those, a value is whole when it comes back from an integer.
        if (!(std::fabs(base) <= kBaseLimit && std::fabs(ddx) <= kStepLimit && std::fabs(ddy) <= kStepLimit))
            return false;
        dx = int64_t(ddx);
        dy = int64_t(ddy);
        if (base != double(int64_t(base)) || ddx != double(dx) || ddy != double(dy)) return false;
        if ((dx * X[0]) % kSubOne != 0 || (dy * Y[0]) % kSubOne != 0) return false;
        origin = int64_t(base) - dx * X[0] / kSubOne - dy * Y[0] / kSubOne;
        return true;
    };
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const size_t a = size_t(r) * size_t(cols) + size_t(c), b = a + size_t(cols);
            const SetupVertex* corner[4] = {&sv[a], &sv[a + 1], &sv[b], &sv[b + 1]};
            float low = 255, high = 0;
            bool coloured = false;
            for (const SetupVertex* v : corner) {
                low = std::min(low, v->a);
                high = std::max(high, v->a);
                coloured = coloured || v->r != 0 || v->g != 0 || v->b != 0;
            }
            const bool noneInRange = high < float(st.passLow) || low > float(st.passHigh);
            const bool allInRange = low >= float(st.passLow) && high <= float(st.passHigh);
            GridCell& cell = m_gridCells[size_t(r) * size_t(cols - 1) + size_t(c)];
            cell.drawn = !(st.passInverted ? allInRange : noneInRange);
            cell.passes = st.passInverted ? noneInRange : allInRange;
            if (!cell.drawn) continue;
            cell.coloured = coloured;
            // (a, a + 1, b) and (a + 1, b + 1, b).
            const int triangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
            for (int t = 0; t < 2; ++t) {
                const SetupVertex* v[3] = {corner[triangles[t][0]], corner[triangles[t][1]],
                                           corner[triangles[t][2]]};
                int64_t X[3], Y[3];
                for (int k = 0; k < 3; ++k) {
                    X[k] = m_gridX[size_t(c) + (triangles[t][k] & 1)];
                    Y[k] = m_gridY[size_t(r) + (triangles[t][k] >> 1)];
                }
                const TrianglePlanes planes(X, Y, double(kSubOne));
                float SetupVertex::*const channels[4] = {&SetupVertex::a, &SetupVertex::r, &SetupVertex::g,
                                                         &SetupVertex::b};
                // Black corners give the colours' planes 0.
                for (int k = 0; k < 4; ++k) {
                    cell.origin[t][k] = cell.dx[t][k] = cell.dy[t][k] = 0;
                    if ((k == 0 || coloured) &&
                        !wholePlane(planes, X, Y, v[0]->*channels[k], v[1]->*channels[k], v[2]->*channels[k],
                                    cell.origin[t][k], cell.dx[t][k], cell.dy[t][k]))
                        return false;
                }
            }
        }

    const Rect clip = Intersect(
        m_target->Bounds(),
        Rect{m_viewport.x, m_viewport.y, m_viewport.x + m_viewport.width, m_viewport.y + m_viewport.height});
    if (clip.Empty()) return true;
    FlushPendingSprite();
    if (m_gridSplitX != m_gridX || m_gridSplitY != m_gridY || m_gridSplitClip.left != clip.left ||
        m_gridSplitClip.top != clip.top || m_gridSplitClip.right != clip.right ||
        m_gridSplitClip.bottom != clip.bottom)
        PlaceGridSplits(clip, cols, rows);
    // Each channel's bytes along a row of a cell whose values do not fit.
    const size_t width = size_t(clip.right - clip.left), stride = width + 16;
    m_gridChannels.resize(stride * 4);
    uint16_t* const channel[4] = {m_gridChannels.data(), m_gridChannels.data() + stride,
                                  m_gridChannels.data() + 2 * stride, m_gridChannels.data() + 3 * stride};
    const SplitShadeForm splitShade = SplitShadeFormNow(format), splitTint = SplitShadeFormNow(format, true);
    // Taken at the first row drawn: a draw whose every cell is skipped leaves
    // the target as it was, as its triangles would.
    uint8_t* bits = nullptr;
    const ptrdiff_t pitch = m_target->Pitch();
    for (int r = 0; r + 1 < rows; ++r) {
        int y0, y1;
        PixelsBetween(m_gridY[size_t(r)], m_gridY[size_t(r) + 1], clip.top, clip.bottom, y0, y1);
        if (y0 >= y1) continue;
        // Each cell's bytes shade its pixels as they are worked out, the
        // cells' rows in one call for the black cells and one for those in
        // colour; the few whose values do not fit are stepped a row at a time.
        size_t shades = 0, tints = 0;
        m_gridShades.resize(size_t(cols - 1));
        m_gridTints.resize(size_t(cols - 1));
        for (int c = 0; c + 1 < cols; ++c) {
            const GridCell& cell = m_gridCells[size_t(r) * size_t(cols - 1) + size_t(c)];
            if (!cell.drawn) continue;
            int x0, x1;
            PixelsBetween(m_gridX[size_t(c)], m_gridX[size_t(c) + 1], clip.left, clip.right, x0, x1);
            if (x0 >= x1) continue;
            if (!bits) bits = m_target->Bits();
            // Black cells' colour planes are 0.
            const int n = x1 - x0, channels = cell.coloured ? 4 : 1;
            const int* const splits =
                m_gridSplits.data() + m_gridSplitAt[size_t(r) * size_t(cols - 1) + size_t(c)];
            // Both triangles' planes at the cell's first column on the first row.
            int64_t start[2][4];
            bool fits = true;
            for (int t = 0; t < 2; ++t)
                for (int k = 0; k < channels; ++k) {
                    start[t][k] = cell.origin[t][k] + cell.dx[t][k] * x0 + cell.dy[t][k] * y0;
                    fits = fits && SplitBytesFit(start[t][k], cell.dx[t][k], n) &&
                           SplitBytesFit(start[t][k] + cell.dy[t][k] * (y1 - 1 - y0), cell.dx[t][k], n);
                }
            if (fits) {
                SplitShadeCell& shade = cell.coloured ? m_gridTints[tints++] : m_gridShades[shades++];
                shade.left = x0;
                shade.n = n;
                shade.splits = splits;
                shade.passes = cell.passes;
                // A pixel's values lie between its triangle's corners', all bytes.
                shade.bounded = true;
                for (int k = 0; k < channels; ++k)
                    shade.planes[k] = SplitPlanes{start[0][k], cell.dx[0][k], cell.dy[0][k],
                                                  start[1][k], cell.dx[1][k], cell.dy[1][k]};
                continue;
            }
            for (int py = y0; py < y1; ++py) {
                const int first = splits[py - y0];
                for (int k = 0; k < channels; ++k) {
                    const int64_t v1 = start[0][k], v2 = start[1][k];
                    start[0][k] += cell.dy[0][k];
                    start[1][k] += cell.dy[1][k];
                    StepBytes(channel[k], first, v1, cell.dx[0][k]);
                    StepBytes(channel[k] + first, n - first, v2 + cell.dx[1][k] * first, cell.dx[1][k]);
                }
                ShadeRow(st, format, reinterpret_cast<uint16_t*>(bits + ptrdiff_t(py) * pitch) + x0,
                         channel[0], cell.coloured ? channel[1] : nullptr,
                         cell.coloured ? channel[2] : nullptr, cell.coloured ? channel[3] : nullptr, n);
            }
        }
        if (shades == 0 && tints == 0) continue;
        uint8_t* const firstRow = bits + ptrdiff_t(y0) * pitch;
        if (shades != 0) splitShade(st, firstRow, pitch, y1 - y0, m_gridShades.data(), int(shades));
        if (tints != 0) splitTint(st, firstRow, pitch, y1 - y0, m_gridTints.data(), int(tints));
    }
    return true;
}

}  // namespace plat::raster
