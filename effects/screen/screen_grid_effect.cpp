/*
 * Ripples the picture: a snapshot of the screen is cut into block textures and drawn back over a
 * grid of cells that waves displace and light. Create lays out the grid and Start sets the
 * parameters and textures, but the clock starts at the first Draw, which takes the snapshot. Draw
 * then derives a radius and a phase, lets Shape rebuild the working vertices from the untouched
 * copy, and passes the blocks to DrawBlock. Vertices lie block by block, then cell by cell, six to
 * a cell, and the later steps find a cell by that order alone.
 */
#include "effects/screen/screen_grid_effect.h"

#include <algorithm>
#include <cmath>

#include "effects/screen/screen_drawing.h"
#include "graphics/direct3d.h"
#include "graphics/surface_resource.h"
#include "graphics/texture_resource.h"
#include "platform/clock.h"

namespace rs = plat::raster;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

}  // namespace

CScreenGridEffect::CScreenGridEffect() = default;

CScreenGridEffect::~CScreenGridEffect() {
    CScreenGridEffect::Release();
}

bool CScreenGridEffect::Create() {
    m_kind = SCREEN_EFFECT_GRID;
    // BLOCK must be a whole multiple of the cell size, or the divisions in BuildGrid would leave a
    // strip of each block uncovered. The size has to be set before BuildGrid runs.
    m_cellWidth = m_cellHeight = 16;
    m_shrink = 1;
    m_amplitude = 6.0f;
    m_period = 1.0f;
    BuildGrid();
    return true;
}

void CScreenGridEffect::BuildGrid() {
    const int32_t w = screenfx::ScreenWidth(), h = screenfx::ScreenHeight();
    // Rounded up so that the blocks cover the whole screen: 800 x 600 takes 4 x 3 blocks, a grid
    // of 1024 x 768 that runs past the right and bottom edges.
    m_blocksAcross = (std::max(w, 0) + BLOCK - 1) / BLOCK;
    m_blocksDown = (std::max(h, 0) + BLOCK - 1) / BLOCK;
    const int32_t across = BLOCK / m_cellWidth, down = BLOCK / m_cellHeight;
    m_vertices.clear();
    m_vertices.reserve(size_t(across) * down * m_blocksAcross * m_blocksDown * 6);
    // u (or v) of a pixel on a block's edge: 0 on its first cell, 1 on the far side.
    auto coord = [](int32_t p, bool firstCell) {
        // Pixel 256 is both the far side of block 0 (u = 1) and the start of block 1 (u = 0),
        // which the remainder alone cannot tell apart. Pixel 272 gives 16 / 256 = 0.0625.
        const int32_t m = p % BLOCK;
        if (m == 0) return firstCell ? 0.0f : 1.0f;
        return float(m) / float(BLOCK);
    };
    for (int32_t by = 0; by < m_blocksDown; ++by)
        for (int32_t bx = 0; bx < m_blocksAcross; ++bx)
            for (int32_t cy = 0; cy < down; ++cy)
                for (int32_t cx = 0; cx < across; ++cx) {
                    const int32_t left = bx * BLOCK + cx * m_cellWidth, top = by * BLOCK + cy * m_cellHeight;
                    const int32_t right = left + m_cellWidth, bottom = top + m_cellHeight;
                    const int32_t corners[6][2] = {{left, top},     {right, top},   {right, bottom},
                                                   {right, bottom}, {left, bottom}, {left, top}};
                    for (const auto& c : corners) {
                        rs::LitVertex v{};
                        v.x = screenfx::WorldX(float(c[0]));
                        v.y = screenfx::WorldY(float(c[1]));
                        v.diffuse = kOpaqueWhite;
                        v.tu = coord(c[0], c[0] == left && cx == 0);
                        v.tv = coord(c[1], c[1] == top && cy == 0);
                        m_vertices.push_back(v);
                    }
                }
    m_pristine = m_vertices;
    const size_t perBlock = size_t(across) * down * 6;
    m_indices.resize(perBlock);
    // Indices count from the block's first vertex, so one list serves every block and fits 16
    // bits: cells of 16 pixels need 16 x 16 x 6 = 1536, while cells of 2 pixels would need 98304.
    for (size_t i = 0; i < perBlock; ++i) m_indices[i] = uint16_t(i);
}

int32_t CScreenGridEffect::TextureFormat() const {
    CSurfaceResource* back = screenfx::BackSurface();
    const uint32_t flags = g_pDirect3D ? g_pDirect3D->GetFormatFlags() : 0;
    rs::PixelFormat layout = rs::PixelFormat::kArgb4444;
    if (!back || !back->Surface() || !plat::LayoutOf(back->GetPixelFormat(), &layout)) return kTexA4R4G4B4;
    // Matching the screen's layout spares the capture a conversion and lets DrawBlock copy level
    // cells, but it needs the device to offer that format.
    if (layout == rs::PixelFormat::kRgb565 && (flags & kHasR5G6B5)) return kTexR5G6B5;
    if (layout == rs::PixelFormat::kRgb555 && (flags & kHasX1R5G5B5)) return kTexX1R5G5B5;
    return kTexA4R4G4B4;
}

bool CScreenGridEffect::Start(uint8_t shrink, uint32_t durationMs, float amplitude, float period,
                              float reach) {
    // Numbers no ring can be drawn with start nothing: no reach, or no number.
    if (!(reach > 0.0f) || !std::isfinite(reach) || !std::isfinite(amplitude) || !std::isfinite(period))
        return false;
    m_shrink = shrink;
    m_duration = durationMs;
    m_amplitude = amplitude;
    m_period = period;
    m_reach = reach;
    if (m_textures.empty()) {
        const int32_t format = TextureFormat();
        for (int32_t i = 0; i < m_blocksAcross * m_blocksDown; ++i)
            m_textures.push_back(screenfx::MakeTexture(BLOCK, BLOCK, format));
    }
    // Not yet running: the first Draw captures and sets the clock. Clearing the captured flag
    // makes a repeated Start take a new picture into the textures it already has.
    m_running = 0;
    m_finished = 0;
    m_captured = 0;
    return true;
}

void CScreenGridEffect::FreeTextures() {
    for (uint32_t& id : m_textures) screenfx::ReleaseTexture(id);
    m_textures.clear();
}

bool CScreenGridEffect::Release() {
    m_vertices.clear();
    m_pristine.clear();
    FreeTextures();
    return true;
}

void CScreenGridEffect::Capture() {
    for (int32_t by = 0; by < m_blocksDown; ++by)
        for (int32_t bx = 0; bx < m_blocksAcross; ++bx)
            screenfx::CaptureToTexture(Texture(by * m_blocksAcross + bx), bx * BLOCK, by * BLOCK, BLOCK,
                                       BLOCK);
}

// With reach 1, t = 0.25 gives 0.25 x 20 = 5 and t = 0.5 gives 10. At t = 0.75 the radius is still
// 10 without shrink, and with it 0.5 - 0.25 = 0.25 gives 5 again.
int32_t CScreenGridEffect::Radius(float t, uint8_t shrink, float reach) {
    // The ring grows to the half; with shrink it goes back to nothing by the end.
    t = std::min(t, 0.5f) - (shrink ? std::max(t - 0.5f, 0.0f) : 0.0f);
    // A ring wider than any screen is held at the widest an integer holds.
    const double radius = double(t * 20.0f * reach);
    // Written as a negated test so that a result that is no number gives 0 too, and never reaches
    // the integer conversion.
    if (!(radius > 0.0)) return 0;
    return radius < double(INT32_MAX) ? int32_t(radius) : INT32_MAX;
}

void CScreenGridEffect::Shape(int32_t radius, int32_t phase) {
    // Starting from the level grid each time keeps the displacements from adding up from frame to
    // frame.
    m_vertices = m_pristine;
    const float r = float(radius);
    for (rs::LitVertex& v : m_vertices) {
        const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * m_reach;
        // A vertex that passes this test has r above 0, so the division by r below is sound.
        if (!(d < r)) continue;
        const float a = d == 0.0f ? m_amplitude : (1.0f - d / r) * m_amplitude;
        // The angle is in degrees until the last factor: one wave spans 360 / 400 = 0.9 of the
        // scaled distance. It depends on position and phase alone, so vertices that meet at a
        // corner move alike and the cells stay joined. As the phase grows, the crests run toward
        // the centre.
        const float s = std::sin((d * 400.0f + float(phase)) * 0.0174532f);
        // The two factors are the sine and cosine of 30 degrees, so the vertex moves by s x a
        // along one slanted direction.
        v.y -= s * a * 0.5f;
        v.z += s * a * 0.8660254f;
    }
    // Light of each triangle against a fixed direction; a cell's two
    // triangles give each corner their average.
    const float lx = 0.57735026f, ly = 0.57735026f, lz = -0.57735026f;
    // A level triangle has the normal (0, 0, -1), whose product with the light direction is 0.577.
    // Less 0.7 that is negative, so it gets 0 and the picture keeps its brightness. A triangle
    // facing the light squarely gets (1 - 0.7) x 3.333 = 1.
    auto light = [&](const rs::LitVertex* t) {
        const float ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, az = t[1].z - t[0].z;
        const float bx = t[2].x - t[0].x, by = t[2].y - t[0].y, bz = t[2].z - t[0].z;
        float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0.0f) nx /= len, ny /= len, nz /= len;
        // Slopes too steep for a number to hold give no light.
        const float l = ((nx * lx + ny * ly + nz * lz) - 0.7f) * 3.3333333f;
        return l > 0.0f ? std::min(l, 1.0f) : 0.0f;
    };
    // Corners are shared by up to four cells (across the blocks too).
    const int32_t across = BLOCK / m_cellWidth, down = BLOCK / m_cellHeight;
    // One more corner than cells in each direction: 4 x 3 blocks of 16 x 16 cells have 65 x 49
    // corners.
    const int32_t cornersAcross = m_blocksAcross * across + 1;
    const size_t corners = size_t(cornersAcross) * size_t(m_blocksDown * down + 1);
    m_light.assign(corners, 0.0f);
    m_lightCount.assign(corners, 0);
    const size_t perBlock = size_t(across) * down;
    // Turns the block by block cell number into a place on the whole grid. With 16 x 16 cells a
    // block, cell 256 opens block 1 at column 16, so its top left corner is the top right corner
    // of cell 15 and both add to the same sum.
    auto cornerOf = [&](size_t cell, int corner) {
        const size_t block = cell / perBlock, inBlock = cell % perBlock;
        const int32_t gx =
            int32_t(block % size_t(m_blocksAcross)) * across + int32_t(inBlock % size_t(across));
        const int32_t gy = int32_t(block / size_t(m_blocksAcross)) * down + int32_t(inBlock / size_t(across));
        // Corner order of a cell's vertices: top left, top right, bottom right, bottom left.
        static constexpr int32_t kDx[4] = {0, 1, 1, 0}, kDy[4] = {0, 0, 1, 1};
        return size_t(gy + kDy[corner]) * size_t(cornersAcross) + size_t(gx + kDx[corner]);
    };
    // The corner each of a cell's six vertices sits on.
    static constexpr int kVertexCorner[6] = {0, 1, 2, 2, 3, 0};
    const size_t cells = m_vertices.size() / 6;
    for (size_t cell = 0; cell < cells; ++cell) {
        const rs::LitVertex* c = &m_vertices[cell * 6];
        const float l = (light(c) + light(c + 3)) * 0.5f;
        for (int k = 0; k < 4; ++k) {
            m_light[cornerOf(cell, k)] += l;
            ++m_lightCount[cornerOf(cell, k)];
        }
    }
    for (size_t cell = 0; cell < cells; ++cell)
        for (int i = 0; i < 6; ++i) {
            const size_t k = cornerOf(cell, kVertexCorner[i]);
            // The count is 4 inside the grid, 2 along its edges and 1 at its outer corners.
            // Averaging also carries light into level neighbours, which then no longer pass
            // IsLevelCell.
            const float l = m_lightCount[k] ? m_light[k] / float(m_lightCount[k]) : 0.0f;
            const uint32_t grey = uint32_t(l * 255.0f);
            m_vertices[cell * 6 + size_t(i)].specular = grey << 16 | grey << 8 | grey;
        }
}

bool CScreenGridEffect::Draw() {
    if (m_finished || m_vertices.empty()) return true;
    const uint32_t now = plat::timeGetTime();
    // The capture has to come before any block is drawn, or the ripple would be part of its own
    // picture.
    if (!m_captured) {
        Capture();
        m_startTime = now;
        m_captured = 1;
        m_running = 1;
    }
    const uint32_t elapsed = now - m_startTime;
    // This also ends a ripple of duration 0 before the division below.
    if (elapsed >= m_duration) {
        m_running = 0;
        m_finished = 1;
        return true;
    }
    const float t = float(elapsed) / float(m_duration);
    // The period is the milliseconds per degree of phase: at a clock of 1000 and a period of 2,
    // 500 mod 360 gives 140 degrees. A period of 0 or less counts as 1.
    const double period = m_period > 0.0f ? double(m_period) : 1.0;
    // However short the period, the phase is the whole periods' count mod 360.
    Shape(Radius(t, m_shrink, m_reach), int32_t(std::fmod(std::floor(double(now) / period), 360.0)));
    for (int32_t b = 0; b < m_blocksAcross * m_blocksDown; ++b) DrawBlock(b);
    return true;
}

bool CScreenGridEffect::IsLevelCell(size_t cell) const {
    for (size_t i = cell * 6; i < cell * 6 + 6; ++i) {
        const rs::LitVertex &v = m_vertices[i], &p = m_pristine[i];
        // Exact comparison works because Shape copies the level vertices and changes only those
        // inside the ring.
        if (v.specular != 0 || v.x != p.x || v.y != p.y || v.z != p.z) return false;
    }
    return true;
}

void CScreenGridEffect::DrawBlock(int32_t block) {
    const size_t perBlock = m_indices.size();
    const rs::LitVertex* vertices = &m_vertices[size_t(block) * perBlock];
    CTextureResource* texture =
        g_pDirect3D && Texture(block) ? g_pDirect3D->GetTexture(Texture(block)) : nullptr;
    CSurfaceResource* target = g_pDirect3D ? g_pDirect3D->GetRenderTarget() : nullptr;
    // Copying needs equal formats, so that the pixels arrive unconverted. Otherwise the whole
    // block goes out as triangles.
    const bool copy = m_copyLevelCells && texture && texture->Surface() && target && target->Surface() &&
                      texture->Surface()->Pixels().Format() == target->Surface()->Pixels().Format();
    if (!copy) {
        screenfx::DrawTriangles(vertices, int(perBlock), m_indices.data(), int(perBlock), Texture(block), 0,
                                screenfx::Cull::kNone);
        return;
    }
    const rs::Surface& src = texture->Surface()->Pixels();
    rs::Surface& dst = target->Surface()->Pixels();
    const rs::Viewport& vp = g_pDirect3D->Device()->GetViewport();
    // The copy writes to the surface without passing through the device, so the viewport has to be
    // applied here by hand.
    const rs::Rect bounds =
        rs::Intersect(dst.Bounds(), rs::Rect{vp.x, vp.y, vp.x + vp.width, vp.y + vp.height});
    const int32_t across = BLOCK / m_cellWidth;
    const int32_t blockLeft = (block % m_blocksAcross) * BLOCK, blockTop = (block / m_blocksAcross) * BLOCK;
    m_drawnIndices.clear();
    const size_t cells = perBlock / 6;
    for (size_t c = 0; c < cells; ++c) {
        if (!IsLevelCell(size_t(block) * cells + c)) {
            for (size_t i = c * 6; i < c * 6 + 6; ++i) m_drawnIndices.push_back(uint16_t(i));
            continue;
        }
        const int32_t left = int32_t(c % size_t(across)) * m_cellWidth,
                      top = int32_t(c / size_t(across)) * m_cellHeight;
        const rs::Rect cell{blockLeft + left, blockTop + top, blockLeft + left + m_cellWidth,
                            blockTop + top + m_cellHeight};
        const rs::Rect to = rs::Intersect(cell, bounds);
        if (to.Empty()) continue;
        // The source shrinks with the target: on a 600 row screen the cell at rows 592 to 608 is
        // cut to 592 to 600, which in the block starting at 512 are rows 80 to 88.
        const rs::Rect from{to.left - blockLeft, to.top - blockTop, to.right - blockLeft,
                            to.bottom - blockTop};
        rs::Blit(dst, to, src, from, 0);
    }
    // Drawn after the block's copies, so that a displaced cell reaching over a level neighbour is
    // not overwritten by it.
    if (!m_drawnIndices.empty())
        screenfx::DrawTriangles(vertices, int(perBlock), m_drawnIndices.data(), int(m_drawnIndices.size()),
                                Texture(block), 0, screenfx::Cull::kNone);
}
