// Swing trails read from MTD files: each file is loaded once into a cache of
// 1,000 numbered entries shared by reference count; an animation node plays
// its entry in step with the animation's time.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "anim/ani_services.h"
#include "effects/trails/mtd_file.h"
#include "platform/raster/device3d.h"

class CMtdTrailCache;

// One point of a trail: its outer and inner side, time and share of the
// trail's length.
struct MtdTrailPoint {
    int32_t outerX = 0, outerY = 0, innerX = 0, innerY = 0;
    int32_t timeMs = 0;
    float distance = 0.0f;
};

class CMtdTrail : public IAniParticleTemplate {
public:
    CMtdTrail(CMtdTrailCache* cache, uint16_t number, MtdFile file);
    ~CMtdTrail() override;

    // The last key's time plus the trail's length; 0 without keys.
    uint32_t GetDuration() const;
    // Builds the points for time t: the keys from the last at or before
    // t - length (or 0) to the last at or before t.
    void BuildPoints(uint32_t timeMs);
    // Draws the trail at t placed at (x, y) against the file's anchor; with
    // mirror set, reflected about mirrorAxisX. Always true.
    bool Draw(uint32_t timeMs, int32_t x, int32_t y, bool mirror, int32_t mirrorAxisX);
    // The vertices Draw would hand to Direct3D (two a point: outer, inner).
    std::vector<plat::raster::LitVertex> MakeVertices(uint32_t timeMs, int32_t x, int32_t y, bool mirror,
                                                      int32_t mirrorAxisX);

    // The animation's template of the trail.
    uint32_t GetLengthMs() override { return GetDuration(); }
    void Draw(uint32_t timeMs, int32_t x, int32_t y, bool mirrored, int32_t anchorX, int32_t) override {
        Draw(timeMs, x, y, mirrored, anchorX);
    }
    void Release() override;

    uint16_t Number() const { return m_number; }
    uint32_t RefCount() const { return m_refs; }
    uint32_t Texture() const { return m_texture; }
    float TotalLength() const { return m_totalLength; }
    const MtdFile& File() const { return m_file; }
    const std::vector<MtdTrailPoint>& Points() const { return m_points; }

private:
    friend class CMtdTrailCache;
    void DropTexture();

    CMtdTrailCache* m_pCache;  // null once the cache has let it go
    uint16_t m_number;
    MtdFile m_file;
    float m_totalLength = 0.0f;
    uint32_t m_refs = 1;
    std::vector<MtdTrailPoint> m_points;
    uint32_t m_texture = 0;
};

class CMtdTrailCache {
public:
    static constexpr uint32_t SLOTS = 1000;

    CMtdTrailCache() = default;
    ~CMtdTrailCache();
    CMtdTrailCache(const CMtdTrailCache&) = delete;
    CMtdTrailCache& operator=(const CMtdTrailCache&) = delete;

    // The entry of the file number with one more reference, loading the file
    // on a miss; null for a number of 1,000 or more and for a file that is
    // missing or refused (the slot stays empty, a later call tries again).
    CMtdTrail* Get(uint32_t number);
    // One reference less; at none the entry is freed and its slot cleared.
    void Release(CMtdTrail* entry);
    // Lets every entry go. An entry an animation still holds lives on, without
    // its texture, until its last reference is dropped.
    void Clear();

    CMtdTrail* Slot(uint32_t number) const { return number < SLOTS ? m_slots[number] : nullptr; }

private:
    std::array<CMtdTrail*, SLOTS> m_slots{};
};

// The program's cache (slot EffectObjMgr, made after the particle manager and
// deleted before it).
extern CMtdTrailCache* g_pMtdTrailCache;
