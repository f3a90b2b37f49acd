/*
 * Plays swing trails from files and shares the loaded ones by reference count. CMtdTrailCache::Get
 * loads a file into its numbered slot or adds a reference to the entry there, and each Get is
 * paired with one Release. For a given time an entry picks the keys inside the trail's length,
 * turns them into pairs of outer and inner points and draws these as a fading strip. BuildPoints
 * leaves its result in m_points, which MakeVertices reads straight afterwards.
 */
#include "effects/trails/mtd_trail.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "anim/model_support.h"
#include "core/config.h"
#include "core/util.h"
#include "data/data_file_read.h"
#include "effects/screen/screen_drawing.h"
#include "effects/trails/trail_strip.h"
#include "graphics/direct3d.h"
#include "platform/message_box.h"

namespace rs = plat::raster;

CMtdTrailCache* g_pMtdTrailCache = nullptr;

namespace {

constexpr float kDegrees = 3.141592f / 180.0f;

std::string TrailPath(uint32_t number) {
    char name[16];
    // The number is padded with spaces to four places and the spaces become zeros, so 7 gives
    // 0007.MTD.
    std::snprintf(name, sizeof name, "%4u", number);
    SpacesToZeros(name);
    return g_config.m_folders[FOLDER_3DOBJECT] + "/" + name + ".MTD";
}

void Refuse(const std::string& text) {
    plat::MessageBox(text.c_str(), "");
}

// Far beyond any screen: hostile files stay within int arithmetic.
constexpr int64_t kFarLimit = 100000000;

int32_t Clamp(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -kFarLimit, kFarLimit));
}

// Truncated toward zero; not a number counts as 0.
int32_t Truncate(double v) {
    if (!(v == v)) return 0;
    // Limited while still a double: converting a value too large for the integer type is
    // undefined.
    return Clamp(int64_t(std::clamp<double>(v, -double(kFarLimit), double(kFarLimit))));
}

}  // namespace

// ---- One trail ----

CMtdTrail::CMtdTrail(CMtdTrailCache* cache, uint16_t number, MtdFile file)
    : m_pCache(cache), m_number(number), m_file(std::move(file)) {
    // The keys ascend by time, so the last one's distance is taken as the whole length, against
    // which BuildPoints scales the others.
    m_totalLength = m_file.keys.empty() ? 0.0f : m_file.keys.back().distance;
    if (m_file.textured && !m_file.textureName.empty() && g_pDirect3D) {
        const std::string path = MtdTexturePath(g_config.m_folders[FOLDER_BITMAP], m_file.textureName);
        if (!path.empty()) m_texture = g_pDirect3D->LoadTexture(path.c_str(), 16, 0, 0, -1, -1, 0);
    }
}

CMtdTrail::~CMtdTrail() {
    DropTexture();
}

void CMtdTrail::DropTexture() {
    if (m_texture && g_pDirect3D) g_pDirect3D->ReleaseTexture(m_texture);
    // With the handle at 0 a second call does nothing, as when the destructor runs after the
    // cache's Clear.
    m_texture = 0;
}

void CMtdTrail::Release() {
    // While the cache holds the entry, the cache must do the counting, because its slot has to be
    // emptied with the last reference. Either way the object may be deleted on return, so the
    // caller must not use it again.
    if (m_pCache) {
        m_pCache->Release(this);
        return;
    }
    if (m_refs > 0 && --m_refs == 0) delete this;
}

uint32_t CMtdTrail::GetDuration() const {
    if (m_file.keys.empty()) return 0;
    // The last key needs the trail's length to fade out: a last key at 500 ms and a length of 200
    // give 700. By then the window has closed on that one key and nothing is drawn.
    return uint32_t(m_file.keys.back().timeMs) + m_file.lengthMs;
}

void CMtdTrail::BuildPoints(uint32_t timeMs) {
    m_points.clear();
    const std::vector<MtdKey>& keys = m_file.keys;
    // Index of the last key at or before t, or -1 if there is none; of keys with the same time the
    // later one wins.
    auto lastAtOrBefore = [&](int64_t t) {
        int64_t found = -1;
        for (size_t i = 0; i < keys.size(); ++i)
            if (int64_t(keys[i].timeMs) <= t) found = int64_t(i);
        return found;
    };
    const int64_t i1 = lastAtOrBefore(int64_t(timeMs));
    if (i1 < 0) return;
    // The window's start, held at 0 early in the motion. With keys at 0, 100, 200 and 300 ms and a
    // length of 150, time 250 takes the keys at 100 and 200.
    const int64_t i0 = lastAtOrBefore(std::max<int64_t>(int64_t(timeMs) - int64_t(m_file.lengthMs), 0));
    // A single key makes no strip, so the points stay empty.
    if (i0 < 0 || i0 >= i1) return;
    for (int64_t k = i0; k <= i1; ++k) {
        const MtdKey& key = keys[size_t(k)];
        const float c = std::cos(key.angle * kDegrees), s = std::sin(key.angle * kDegrees);
        MtdTrailPoint p;
        // The two sides lie in opposite directions from the key's point: at angle 0, with x 100
        // and radii 40 and 10, the outer x is 140 and the inner 90.
        p.outerX = Truncate(double(key.x) + double(c * key.outerRadius));
        p.outerY = Truncate(double(key.y) + double(s * key.outerRadius));
        p.innerX = Truncate(double(key.x) - double(c * key.innerRadius));
        p.innerY = Truncate(double(key.y) - double(s * key.innerRadius));
        p.timeMs = key.timeMs;
        // A trail without length has every point at its start.
        p.distance = m_totalLength != 0.0f ? key.distance / m_totalLength : 0.0f;
        if (!std::isfinite(p.distance)) p.distance = 0.0f;
        m_points.push_back(p);
    }
}

std::vector<rs::LitVertex> CMtdTrail::MakeVertices(uint32_t timeMs, int32_t x, int32_t y, bool mirror,
                                                   int32_t mirrorAxisX) {
    BuildPoints(timeMs);
    std::vector<rs::LitVertex> vertices;
    if (m_points.size() < 2) return vertices;
    const float length = float(m_file.lengthMs ? m_file.lengthMs : 1);
    const uint32_t rgb = m_file.coloured
                             ? uint32_t(m_file.red & 0xFF) << 16 | uint32_t(m_file.green & 0xFF) << 8 |
                                   uint32_t(m_file.blue & 0xFF)
                             : 0xFFFFFFu;
    vertices.reserve(m_points.size() * 2);
    for (const MtdTrailPoint& p : m_points) {
        // Opacity falls with age: with a length of 200, a point 50 ms old has 0.75 and an alpha of
        // 191. The first key may be older than the window, hence the lower limit of 0.
        const float f = std::max(1.0f - float(int64_t(timeMs) - int64_t(p.timeMs)) / length, 0.0f);
        const uint32_t colour = uint32_t(f * 255.0f) << 24 | rgb;
        auto place = [&](int32_t outX, int32_t outY, float u) {
            int32_t px = Clamp(int64_t(outX) - m_file.anchorX + x);
            const int32_t py = Clamp(int64_t(outY) - m_file.anchorY + y);
            // Mirrored after the anchor and position are applied, so the axis is a screen
            // position: about 400, a point at 300 goes to 500.
            if (mirror) px = Clamp(2 * int64_t(mirrorAxisX) - px);
            vertices.push_back({screenfx::WorldX(float(px)), screenfx::WorldY(float(py)), 0.0f, 0, colour, 0,
                                u, p.distance});
        };
        place(p.outerX, p.outerY, 0.0f);
        place(p.innerX, p.innerY, 1.0f);
    }
    return vertices;
}

bool CMtdTrail::Draw(uint32_t timeMs, int32_t x, int32_t y, bool mirror, int32_t mirrorAxisX) {
    const std::vector<rs::LitVertex> vertices = MakeVertices(timeMs, x, y, mirror, mirrorAxisX);
    if (!vertices.empty()) trails::DrawStrip(vertices, m_texture);
    return true;
}

// ---- The cache ----

CMtdTrailCache::~CMtdTrailCache() {
    Clear();
}

CMtdTrail* CMtdTrailCache::Get(uint32_t number) {
    if (number >= SLOTS) return nullptr;
    if (CMtdTrail* entry = m_slots[number]) {
        ++entry->m_refs;
        return entry;
    }
    const std::string path = TrailPath(number);
    std::vector<uint8_t> bytes;
    switch (ReadDataFileIfPresent(path, bytes, MTD_FILE_MAX)) {
        case DataFileRead::Missing:
            Refuse("File Not Found [" + path + "]");
            return nullptr;
        case DataFileRead::Refused:
            return nullptr;  // the file layer has said why
        case DataFileRead::Read:
            break;
    }
    MtdFile file;
    std::string error;
    if (!LoadMtdFile(bytes.data(), bytes.size(), file, &error)) {
        Refuse("File Not Good [" + path + "]: " + error);
        return nullptr;
    }
    // A new entry starts with a count of 1, which is the caller's reference, so nothing is added
    // here.
    m_slots[number] = new CMtdTrail(this, uint16_t(number), std::move(file));
    return m_slots[number];
}

void CMtdTrailCache::Release(CMtdTrail* entry) {
    if (!entry) return;
    if (entry->m_refs > 0) --entry->m_refs;
    if (entry->m_refs > 0) return;
    // Emptied before the delete, so that a later Get loads the file again and does not find a
    // freed entry.
    if (entry->m_number < SLOTS && m_slots[entry->m_number] == entry) m_slots[entry->m_number] = nullptr;
    delete entry;
}

void CMtdTrailCache::Clear() {
    for (CMtdTrail*& entry : m_slots) {
        if (!entry) continue;
        // The animations that still hold it drop it later; it frees itself then.
        entry->m_pCache = nullptr;
        // The texture goes now, not with the last reference; a trail still being played goes on
        // with handle 0.
        entry->DropTexture();
        entry = nullptr;
    }
}
