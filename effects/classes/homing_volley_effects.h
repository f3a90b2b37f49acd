// Volleys of objects the effects fly themselves toward the skill's targets:
// a bolt to the target cell dropping afterimages, lit orbs that gather
// beside the caster and fly at the first target one by one, a swarm
// launched in four waves each homing on its own target, and a boomerang.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/base/effect_player.h"

class CEffectFactory;

// Rows 4, 88, 94 and 97.
void RegisterHomingVolleyEffects(CEffectFactory& factory);

inline constexpr uint32_t AFTERIMAGE_BOLT_ANI = 3197;
inline constexpr uint32_t HOVER_ORB_ANI = 5;
inline constexpr uint32_t WAVE_SWARM_ANI = 3789;
inline constexpr uint32_t BOOMERANG_ANI = 3790;
inline constexpr uint32_t BOOMERANG_IMPACT_ANI = 232;

// Id 4: a bolt from the caster to the target cell, dropping up to three
// afterimages; every target is hit the frame after it arrives.
class CAfterimageBoltEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    uint8_t Phase() const { return m_phase; }
    CAniObject* Bolt() const { return m_bolt.get(); }
    CAniObject* Afterimage(int n) const { return m_afterimages[size_t(n)].get(); }

private:
    void Fly();

    uint8_t m_phase = 0;
    uint32_t m_stepTime = 0;
    uint32_t m_afterimageTime = 0;
    float m_speed = 12.0f;
    float m_acceleration = 1.0f;
    int32_t m_targetX = 0, m_targetY = 0;
    std::unique_ptr<CAniObject> m_bolt;
    std::array<std::unique_ptr<CAniObject>, 3> m_afterimages;
};

// Id 88: one lit orb per entry (twenty at the most) gathers beside the
// caster 250 ms apart, then the orbs fly at the first target one by one,
// each landing its own entry; the entries past twenty land with the last.
class CHoverVolleyEffect : public CEffectPlayer {
public:
    static constexpr int32_t CAPACITY = 20;
    ~CHoverVolleyEffect() override;
    bool Draw() override;
    bool Process() override;
    int32_t Phase() const { return m_phase; }
    int32_t Gathered() const { return m_gathered; }
    int32_t LaunchedCount() const { return m_launched; }
    int32_t OrbCount() const { return m_orbCount; }
    CAniObject* Orb(int32_t i) const { return m_orbs[size_t(i)].get(); }
    bool Done(int32_t i) const { return m_done[size_t(i)] != 0; }

private:
    void Gather(CChar* caster, CChar* first, uint32_t now);
    void Volley(CChar* caster, CChar* first, uint32_t now);
    void PlaceAtOffset(int32_t i, CChar* caster);

    int32_t m_phase = 0;
    int32_t m_gathered = 0;
    int32_t m_launched = 0;
    int32_t m_orbCount = 0;
    std::array<float, CAPACITY> m_speeds{};
    float m_acceleration = 1.3f;
    std::array<std::array<int32_t, 2>, CAPACITY> m_offsets{};
    uint32_t m_gatherTime = 0;
    uint32_t m_stepTime = 0;
    std::array<std::unique_ptr<CAniObject>, CAPACITY> m_orbs;
    std::array<int32_t, CAPACITY> m_lights{};
    std::array<uint8_t, CAPACITY> m_done{};
};

// Id 94: one object per target launched from the caster in four waves at
// the caster's hit frames; each homes on its own target and lands its hit.
class CWaveSwarmEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    int32_t LaunchedWaves() const { return m_launchedWaves; }
    CAniObject* Object(size_t i) const { return i < m_objects.size() ? m_objects[i].get() : nullptr; }
    bool Done(size_t i) const { return i < m_done.size() && m_done[i] != 0; }

private:
    int32_t m_launchedWaves = 0;
    std::vector<float> m_speeds;
    float m_acceleration = 2.0f;
    uint32_t m_stepTime = 0;
    std::vector<std::unique_ptr<CAniObject>> m_objects;
    std::vector<uint8_t> m_done;
};

// Id 97: an object flies from the caster to just short of the first target,
// lands every hit there and flies back to be caught.
class CBoomerangEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    int32_t Phase() const { return m_phase; }
    CAniObject* Object() const { return m_object.get(); }
    std::array<int32_t, 2> Destination() const { return {m_destX, m_destY}; }

private:
    int32_t m_phase = 0;
    float m_speed = 10.0f;
    uint32_t m_stepTime = 0;
    int32_t m_destX = 0, m_destY = 0;
    std::unique_ptr<CAniObject> m_object;
};
