#include "anim/darkness_overlay.h"

#include <algorithm>
#include <mutex>

#include "anim/ani_services.h"
#include "core/util.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "graphics/math3d.h"

CDarknessOverlay* g_pDarknessOverlay = nullptr;

namespace {

bool PlayerStatus9() {
    IAniCharacters* chars = GetAniCharacters();
    return chars && chars->IsPlayerStatus9Set();
}

int32_t ClampLevel(int32_t level) {
    return std::clamp(level, 0, DARK_MAX_LEVEL);
}

// Grid size along one side: a vertex every cell, one more for the far edge
// and one more again when the side does not end on a cell boundary.
int32_t GridSize(int32_t pixels, int32_t cell) {
    pixels = std::max(pixels, 0);
    return pixels / cell + 1 + (pixels % cell != 0 ? 1 : 0);
}

// Mask width in cells for radius index k (5, 10, ..., 80); the height is half.
int32_t MaskWidth(int32_t k) {
    return int32_t((10 + 10 * k) * 0.5);
}

// A colour value as a byte: the light colour factors are meant to lie in
// 0..1; values outside (or not a number) are held to 0..255.
uint8_t ColourByte(float value) {
    return value > 0.0f ? uint8_t(std::min(value, 255.0f)) : 0;
}

// The mask of radius index k (see DarknessMask).
DarknessMask MakeMask(int32_t k) {
    constexpr int32_t S = DARK_SUBDIVISION;
    DarknessMask mask;
    const int32_t w = MaskWidth(k), h = w / 2;
    mask.m_width = w;
    mask.m_height = h;
    mask.m_bytes.assign(size_t(w * h * S * S), 0);
    const float cx0 = float(S * (w / 2)), cy0 = float(S * (h / 2));
    const float reference = GetWeightedDistance(0.0f, 0.0f, cx0 + 3.0f, cy0 + 3.0f, 2.0f);
    const float inverse = 1.0f / reference;
    for (int32_t cy = 0; cy < h; ++cy)
        for (int32_t cx = 0; cx < w; ++cx)
            for (int32_t sy = 0; sy < S; ++sy)
                for (int32_t sx = 0; sx < S; ++sx) {
                    const float d = GetWeightedDistance(float(S * cx), float(S * cy), cx0 + float(sx),
                                                        cy0 + float(sy), 2.0f);
                    const float value = std::min(255.0f, 2.0f * d * inverse * 255.0f);
                    mask.m_bytes[size_t(((sy * S + sx) * h + cy) * w + cx)] = uint8_t(value);
                }
    mask.m_litFirst.assign(size_t(h * S * S), int16_t(w));
    mask.m_litEnd.assign(size_t(h * S * S), 0);
    for (int32_t cy = 0; cy < h; ++cy)
        for (int32_t sy = 0; sy < S; ++sy)
            for (int32_t sx = 0; sx < S; ++sx) {
                const size_t at = size_t((cy * S + sy) * S + sx);
                for (int32_t cx = 0; cx < w; ++cx)
                    if (mask.At(cx, cy, sx, sy) != 255) {
                        mask.m_litFirst[at] = std::min(mask.m_litFirst[at], int16_t(cx));
                        mask.m_litEnd[at] = int16_t(cx + 1);
                    }
            }
    return mask;
}

bool Has3D() {
    return g_pDirect3D && g_pDirect3D->Device();
}

}  // namespace

CDarknessOverlay::CDarknessOverlay() = default;

CDarknessOverlay::~CDarknessOverlay() {
    Release();
    if (g_pDarknessOverlay == this) g_pDarknessOverlay = nullptr;
}

bool CDarknessOverlay::Init() {
    const CDisplaySettings& settings = GetDisplaySettings();
    return Init(settings.screenWidth, settings.screenHeight);
}

bool CDarknessOverlay::Init(int32_t screenWidth, int32_t screenHeight) {
    Release();
    BuildGrid(screenWidth, screenHeight);
    return true;
}

bool CDarknessOverlay::Release() {
    m_lights.clear();
    m_lightIndex.clear();
    m_freeIds.clear();
    m_nextLightId = 0;
    m_vertices.clear();
    m_indices.clear();
    m_colorBuffer.clear();
    m_steadyLights.clear();
    m_frameLights.clear();
    m_steadyStale = true;
    m_cols = m_rows = 0;
    m_verticesPlaced = false;
    return true;
}

void CDarknessOverlay::BuildGrid(int32_t screenWidth, int32_t screenHeight) {
    m_cols = GridSize(screenWidth, m_cellWidth);
    m_rows = GridSize(screenHeight, m_cellHeight);
    // Indices are 16 bits: a grid beyond that is cut (no screen comes near it).
    while (m_cols * m_rows > 65535) {
        if (m_cols > m_rows)
            --m_cols;
        else
            --m_rows;
    }
    m_vertices.assign(size_t(m_cols * m_rows), plat::raster::LitVertex{0, 0, 0, 0, 0xFF000000u, 0, 0, 0});
    m_colorBuffer.assign(size_t(m_cols * m_rows) * 4, 0);
    m_steadyLights.assign(size_t(m_cols * m_rows), 0);
    m_frameLights.assign(size_t(m_cols * m_rows), 0);
    m_steadyStale = true;
    m_indices.clear();
    m_indices.reserve(size_t(std::max(m_cols - 1, 0) * std::max(m_rows - 1, 0) * 6));
    for (int32_t row = 0; row + 1 < m_rows; ++row)
        for (int32_t col = 0; col + 1 < m_cols; ++col) {
            const uint16_t a = uint16_t(row * m_cols + col), b = uint16_t(a + m_cols);
            m_indices.insert(m_indices.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
    PlaceVertices();
}

// Vertices stand at the world points of their screen points, which only the
// Direct3D layer knows; without it they are placed at its first draw.
void CDarknessOverlay::PlaceVertices() {
    if (!g_pDirect3D) return;
    for (int32_t row = 0; row < m_rows; ++row)
        for (int32_t col = 0; col < m_cols; ++col) {
            plat::raster::LitVertex& v = m_vertices[size_t(row * m_cols + col)];
            v.x = float(g_pDirect3D->ScreenToWorldX(col * m_cellWidth));
            v.y = float(g_pDirect3D->ScreenToWorldY(row * m_cellHeight));
            v.z = 0.0f;
        }
    m_verticesPlaced = true;
}

const DarknessMask& CDarknessOverlay::GetMask(int32_t radius) {
    // A mask takes a few hundred thousand distances to make and few screens
    // light anything: each is made when first asked for, once a program.
    static std::array<DarknessMask, DARK_RADIUS_COUNT> masks;
    static std::array<std::once_flag, DARK_RADIUS_COUNT> made;
    const size_t k = size_t(std::clamp(radius, 0, DARK_RADIUS_COUNT - 1));
    std::call_once(made[k], [k] { masks[k] = MakeMask(int32_t(k)); });
    return masks[k];
}

void CDarknessOverlay::SetLevel(int32_t level) {
    m_currentLevel = ClampLevel(level);
}

void CDarknessOverlay::FadeToLevel(int32_t level) {
    m_targetLevel = ClampLevel(level);
    if (m_currentLevel == DARK_LEVEL_UNSET) m_currentLevel = m_targetLevel;
}

int32_t CDarknessOverlay::GetEffectiveLevel() const {
    if (PlayerStatus9()) return DARK_STATUS9_LEVEL;
    const int32_t current = m_currentLevel == DARK_LEVEL_UNSET ? 0 : m_currentLevel;
    return ClampLevel(m_baseLevel + current);
}

int32_t CDarknessOverlay::AddLight(int32_t x, int32_t y, int32_t radius, int32_t flicker) {
    if (m_lights.size() >= size_t(DARK_MAX_LIGHTS)) return DARK_NO_LIGHT;
    DarknessLight light;
    if (!m_freeIds.empty()) {
        light.m_id = m_freeIds.front();
        m_freeIds.pop_front();
    } else {
        light.m_id = m_nextLightId++;
    }
    light.m_x = x;
    light.m_y = y;
    light.m_radius = std::clamp(radius, 0, DARK_RADIUS_COUNT - 1);
    light.m_flicker = flicker;
    m_lights.push_back(light);
    if (m_lightIndex.size() <= size_t(light.m_id)) m_lightIndex.resize(size_t(light.m_id) + 1, -1);
    m_lightIndex[size_t(light.m_id)] = int32_t(m_lights.size() - 1);
    m_steadyStale = m_steadyStale || light.m_flicker != 1;
    return light.m_id;
}

void CDarknessOverlay::RemoveLight(int32_t* id) {
    if (!id) return;
    RemoveLightId(*id);
    *id = DARK_NO_LIGHT;
}

void CDarknessOverlay::RemoveLightId(int32_t id) {
    if (id == DARK_NO_LIGHT) return;
    // Only an id that was in use goes back to the free ids, so no two lights share one.
    DarknessLight* light = LightAt(id);
    if (!light) return;
    m_steadyStale = m_steadyStale || light->m_flicker != 1;
    auto it = m_lights.erase(m_lights.begin() + (light - m_lights.data()));
    m_lightIndex[size_t(id)] = -1;
    for (; it != m_lights.end(); ++it) --m_lightIndex[size_t(it->m_id)];
    m_freeIds.push_back(id);
}

bool CDarknessOverlay::SetLightPosition(int32_t id, int32_t x, int32_t y) {
    DarknessLight* light = LightAt(id);
    if (!light) return false;
    if (light->m_x != x || light->m_y != y) m_steadyStale = m_steadyStale || light->m_flicker != 1;
    light->m_x = x;
    light->m_y = y;
    return true;
}

DarknessLight* CDarknessOverlay::FindLight(int32_t id) {
    DarknessLight* light = LightAt(id);
    // It may be changed in any way, its flicker too.
    if (light) m_steadyStale = true;
    return light;
}

DarknessLight* CDarknessOverlay::LightAt(int32_t id) {
    // By the index of its place: every character's light is moved every frame.
    if (id < 0 || size_t(id) >= m_lightIndex.size() || m_lightIndex[size_t(id)] < 0) return nullptr;
    return &m_lights[size_t(m_lightIndex[size_t(id)])];
}

bool CDarknessOverlay::Update() {
    if (!Has3D() || m_cols <= 0 || m_rows <= 0) return true;
    // The level follows its target by one step a frame, also while no target
    // is set: a level set on its own then fades out.
    int32_t target = m_targetLevel;
    // A share of the darkness taken off: the game screen clears it as it
    // opens and no option of the game offers it, so the program always
    // shows the darkness whole.
    if (m_brightness != 0 && !IsVisualEventRunning())
        target = int32_t((100 - std::min<int32_t>(m_brightness, 100)) * target * 0.01);
    if (m_currentLevel < target)
        ++m_currentLevel;
    else if (m_currentLevel > target)
        --m_currentLevel;
    const bool status9 = PlayerStatus9();
    const int32_t level = GetEffectiveLevel();
    if (!status9 && level < 1) return true;

    StampSteadyLights(level, status9);
    m_frameLights = m_steadyLights;
    for (const DarknessLight& light : m_lights) {
        if (light.m_flicker != 1 || (status9 && light.m_id != m_playerLightId)) continue;
        if (light.m_x < -100 || (light.m_x == 0 && light.m_y == 0)) continue;
        // Drawn for every flickering light, on the grid or not, so that the
        // sequence the others take stays the same.
        const int32_t flicker = int32_t(m_random() % uint32_t(DARK_FLICKER_RANGE));
        StampLight(light, flicker, m_frameLights);
    }

    for (size_t i = 0; i < m_vertices.size(); ++i) {
        // A vertex takes the colour of the brightest light that reaches it.
        uint8_t* c = &m_colorBuffer[i * 4];
        const uint8_t light = m_frameLights[i];
        c[3] = light;
        for (size_t k = 0; k < 3; ++k) c[k] = light > 0 ? m_lightColour[light][k] : 0;
        auto channel = [&](uint8_t value, float factor) {
            const int32_t darkness = std::max(level - int32_t(value), 0);
            return uint32_t(std::min<int32_t>(darkness, ColourByte(factor * 255.0f)));
        };
        const uint32_t alpha = uint32_t(std::max(level - int32_t(c[3]), 0));
        const uint32_t red = channel(c[0], m_colorFactors[0]);
        const uint32_t green = channel(c[1], m_colorFactors[1]);
        const uint32_t blue = channel(c[2], m_colorFactors[2]);
        m_vertices[i].diffuse = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
    return true;
}

void CDarknessOverlay::PrepareStampTables(int32_t level) {
    for (int32_t m = 0; m < 256; ++m) m_maskLight[size_t(m)] = uint8_t(level - m * level / 255);
    for (int32_t v = 0; v < 256; ++v)
        for (int k = 0; k < 3; ++k)
            m_lightColour[size_t(v)][size_t(k)] = ColourByte(float(v) * m_colorFactors[k]);
}

void CDarknessOverlay::StampSteadyLights(int32_t level, bool status9) {
    SteadyStamp stamp{level,
                      {m_colorFactors[0], m_colorFactors[1], m_colorFactors[2]},
                      status9,
                      status9 ? m_playerLightId : DARK_NO_LIGHT};
    if (!m_steadyStale && stamp == m_steadyStamp) return;
    PrepareStampTables(level);
    // The light a mask byte gives falls as the byte rises, so the brightest
    // light at a vertex is the one its lowest byte gives: the lights keep the
    // lowest byte at each vertex (255, none, where no light reaches), a plain
    // minimum of byte runs, and the bytes become light once at the end.
    m_steadyBytes.assign(m_steadyLights.size(), uint8_t(255));
    for (const DarknessLight& light : m_lights) {
        if (light.m_flicker == 1 || (status9 && light.m_id != m_playerLightId)) continue;
        if (light.m_x < -100 || (light.m_x == 0 && light.m_y == 0)) continue;
        ForEachLitRow(light, [&](const uint8_t* bytes, size_t at, int32_t n) {
            uint8_t* vertex = &m_steadyBytes[at];
            for (int32_t i = 0; i < n; ++i) vertex[i] = std::min(vertex[i], bytes[i]);
        });
    }
    for (size_t i = 0; i < m_steadyLights.size(); ++i) m_steadyLights[i] = m_maskLight[m_steadyBytes[i]];
    m_steadyStamp = stamp;
    m_steadyStale = false;
}

template <class Row>
void CDarknessOverlay::ForEachLitRow(const DarknessLight& light, Row row) const {
    constexpr int32_t S = DARK_SUBDIVISION;
    const DarknessMask& mask = GetMask(light.m_radius);
    const int64_t x = light.m_x, y = light.m_y;
    // Sub-sample of the light centre inside its cell (mirrored left of and above the origin).
    int32_t ox = int32_t((x < 0 ? -x : x) % m_cellWidth / (m_cellWidth / S));
    int32_t oy = int32_t((y < 0 ? -y : y) % m_cellHeight / (m_cellHeight / S));
    if (x < 0) ox = S - 1 - ox;
    if (y < 0) oy = S - 1 - oy;
    const int64_t firstCol = x / m_cellWidth - mask.m_width / 2 - (x < 0 ? 1 : 0);
    const int64_t firstRow = y / m_cellHeight - mask.m_height / 2 - (y < 0 ? 1 : 0);
    // Only the mask's cells that fall on the grid.
    const int32_t cy0 = int32_t(std::clamp<int64_t>(-firstRow, 0, mask.m_height));
    const int32_t cy1 = int32_t(std::clamp<int64_t>(m_rows - firstRow, 0, mask.m_height));
    const int32_t cx0 = int32_t(std::clamp<int64_t>(-firstCol, 0, mask.m_width));
    const int32_t cx1 = int32_t(std::clamp<int64_t>(m_cols - firstCol, 0, mask.m_width));
    if (cx0 >= cx1) return;
    // A byte of 255 gives no light, which never beats what a vertex holds:
    // only the row's lit cells are handed on.
    for (int32_t cy = cy0; cy < cy1; ++cy) {
        const size_t lit = size_t((cy * S + oy) * S + ox);
        const int32_t from = std::max<int32_t>(cx0, mask.m_litFirst[lit]);
        const int32_t to = std::min<int32_t>(cx1, mask.m_litEnd[lit]);
        if (from >= to) continue;
        row(mask.SampleRow(cy, ox, oy) + from, size_t((firstRow + cy) * m_cols + firstCol + from), to - from);
    }
}

void CDarknessOverlay::StampLight(const DarknessLight& light, int32_t flicker,
                                  std::vector<uint8_t>& lights) const {
    // The light a mask byte gives, less the flicker (never below none).
    std::array<uint8_t, 256> lowered;
    const uint8_t* given = m_maskLight.data();
    if (flicker > 0) {
        for (size_t m = 0; m < lowered.size(); ++m)
            lowered[m] = uint8_t(std::max(int32_t(given[m]) - flicker, 0));
        given = lowered.data();
    }
    ForEachLitRow(light, [&](const uint8_t* bytes, size_t at, int32_t n) {
        uint8_t* vertex = &lights[at];
        for (int32_t i = 0; i < n; ++i) vertex[i] = std::max(vertex[i], given[bytes[i]]);
    });
}

bool CDarknessOverlay::Draw() {
    if (!m_drawSwitch || !Has3D() || m_indices.empty()) return true;
    if (!PlayerStatus9() && GetEffectiveLevel() < 1) return true;
    if (!m_verticesPlaced) PlaceVertices();
    g_pDirect3D->SetBlendMode(DARK_BLEND_MODE);
    Matrix identity;
    SetIdentityMatrix(&identity);
    g_pDirect3D->SetWorldTransform(identity);
    g_pDirect3D->SetTexture(0, g_pDirect3D->GetWhiteTexture());
    g_pDirect3D->DrawIndexed(m_vertices.data(), int(m_vertices.size()), m_indices.data(),
                             int(m_indices.size()));
    g_pDirect3D->SetBlendMode(0);
    return true;
}
