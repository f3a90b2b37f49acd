// Scripted sprays of animated objects: groups of entries, each throwing its
// particles from a tile at angles and speeds within its ranges, looping
// until its duration (mode 0) or once each (mode 1). Script natives make the
// groups and entries; the game scene steps and draws them each frame.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "anim/ambient_particle.h"

class CAniObject;

enum : uint8_t {
    AMBIENT_ENTRY_NEW = 0,
    AMBIENT_ENTRY_RUNNING = 1,
    AMBIENT_ENTRY_ENDED = 2,
};

class CAmbientEntry {
public:
    CAmbientEntry(uint8_t mode, int32_t count, int32_t angleA, int32_t angleB, int32_t speedA, int32_t speedB,
                  int32_t tileX, int32_t tileY, float z, uint32_t durationMs);
    ~CAmbientEntry();
    CAmbientEntry(const CAmbientEntry&) = delete;
    CAmbientEntry& operator=(const CAmbientEntry&) = delete;

    // False when the object is in the list already (not owned).
    bool AddSource(CAniObject* source);
    // One step of the entry's state: spawn, move, end.
    void Step();
    void Draw();

    uint8_t State() const { return m_state; }
    const std::vector<std::unique_ptr<AmbientParticle>>& Particles() const { return m_particles; }

private:
    void Spawn();
    void Move();

    uint8_t m_state = AMBIENT_ENTRY_NEW;
    uint8_t m_mode;
    int32_t m_angle[2], m_speed[2];
    std::vector<CAniObject*> m_sources;
    int32_t m_tileX, m_tileY;
    float m_z;
    uint32_t m_spawnTime = 0, m_duration;
    std::vector<std::unique_ptr<AmbientParticle>> m_particles;
};

class CAmbientGroup {
public:
    CAmbientEntry* CreateEntry(uint8_t mode, int32_t count, int32_t angleA, int32_t angleB, int32_t speedA,
                               int32_t speedB, int32_t tileX, int32_t tileY, float z, uint32_t durationMs);
    // Drops the ended entries and steps the rest; true once none is left.
    bool Step();
    void Draw();
    bool Holds(const CAmbientEntry* entry) const;
    size_t EntryCount() const { return m_entries.size(); }

private:
    std::list<std::unique_ptr<CAmbientEntry>> m_entries;
};

class CAmbientEffectMgr {
public:
    CAmbientGroup* CreateGroup();
    // The entry when one of the groups holds it, else null.
    CAmbientEntry* FindEntry(CAmbientEntry* handle) const;
    void UpdateAll();
    void DrawAll();
    void Destroy();
    size_t GroupCount() const { return m_groups.size(); }

private:
    std::list<std::unique_ptr<CAmbientGroup>> m_groups;
};

extern CAmbientEffectMgr* g_pAmbientEffectMgr;
