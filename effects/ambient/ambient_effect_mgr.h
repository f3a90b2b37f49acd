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

    // Takes the object over; false (the object left to the caller) when it
    // is in the list already.
    bool AddSource(CAniObject* source);
    // One step of the entry's state: spawn, move, end.
    void Step();
    void Draw();

    uint8_t State() const { return m_state; }
    const std::vector<std::unique_ptr<AmbientParticle>>& Particles() const { return m_particles; }
    size_t SourceCount() const { return m_sources.size(); }
    // The script's handle, unique among the manager's entries (0: none).
    uint32_t Key() const { return m_key; }
    void SetKey(uint32_t key) { m_key = key; }
    // Who made it (a script runner's serial; 0: nobody in particular).
    uint32_t Owner() const { return m_owner; }
    void SetOwner(uint32_t owner) { m_owner = owner; }

private:
    void Spawn();
    void Move();

    uint8_t m_state = AMBIENT_ENTRY_NEW;
    uint8_t m_mode;
    int32_t m_angle[2], m_speed[2];
    std::vector<std::unique_ptr<CAniObject>> m_sources;
    uint32_t m_key = 0, m_owner = 0;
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
    CAmbientEntry* FindEntryByKey(uint32_t key) const;
    // Unlinks and frees the entry; false when the group does not hold it.
    bool RemoveEntry(const CAmbientEntry* entry);
    uint32_t Key() const { return m_key; }
    void SetKey(uint32_t key) { m_key = key; }
    uint32_t Owner() const { return m_owner; }
    void SetOwner(uint32_t owner) { m_owner = owner; }
    // Entries of the group that the owner made.
    size_t EntryCountOf(uint32_t owner) const;

private:
    std::list<std::unique_ptr<CAmbientEntry>> m_entries;
    uint32_t m_key = 0, m_owner = 0;
};

class CAmbientEffectMgr {
public:
    CAmbientGroup* CreateGroup();
    // The entry when one of the groups holds it, else null.
    CAmbientEntry* FindEntry(CAmbientEntry* handle) const;
    // Script handles: every group and entry made through these gets a key of
    // its own that is never given again, so a stale key finds nothing.
    uint32_t NewKey() { return ++m_lastKey; }
    CAmbientGroup* FindGroup(uint32_t key) const;
    void UpdateAll();
    void DrawAll();
    void Destroy();
    size_t GroupCount() const { return m_groups.size(); }
    // Groups, and entries in any group, that the owner made.
    size_t GroupCountOf(uint32_t owner) const;
    size_t EntryCountOf(uint32_t owner) const;

private:
    std::list<std::unique_ptr<CAmbientGroup>> m_groups;
    uint32_t m_lastKey = 0;
};

extern CAmbientEffectMgr* g_pAmbientEffectMgr;
