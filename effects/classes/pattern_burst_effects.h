// Pieces laid out in a fixed figure around the caster or the first target:
// three flashes replayed once per hit, a ring that plays twice, four runners
// racing out along the map's axes leaving trails, a cross growing in two
// waves, and three objects fanning out past the target cell.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "effects/base/effect_player.h"

class CEffectFactory;

// Rows 114, 121, 122, 143 and 148.
void RegisterPatternBurstEffects(CEffectFactory& factory);

inline constexpr uint32_t FLASH_114_ANI = 742;
inline constexpr uint32_t RING_CENTRE_ANI = 589;
inline constexpr uint32_t RING_ANI = 239;
inline constexpr uint32_t RUNNER_ANI = 667;
inline constexpr uint32_t CROSS_WAVE_ANI = 779;
inline constexpr uint32_t FAN_ANI = 771;
// The sound the cross stops at its second wave, and the fan's sound.
inline constexpr uint32_t CROSS_WAVE_SOUND = 176;
inline constexpr uint32_t FAN_SOUND = 508;

// Id 114: three random flashes on the first target, one wave per entry,
// each landing that entry's value on the first target.
class CEffect114 : public CEffectPlayer {
public:
    ~CEffect114() override;
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    CAniObject* Ani(int n) const { return m_anis[size_t(n)].get(); }

private:
    uint32_t m_phase = 0;
    uint32_t m_hitIndex = 0;
    std::array<std::unique_ptr<CAniObject>, 3> m_anis;
    int32_t m_light = -1;
};

// Id 121: a ring of 18 points around the first target (each point twice,
// behind and in front) that plays twice; no hit.
class CEffect121 : public CEffectPlayer {
public:
    static constexpr int RING = 36;
    bool Draw() override;
    bool Process() override;
    bool Shown() const { return m_shown != 0; }
    bool RingDone() const { return m_ringDone != 0; }
    CAniObject* Centre() const { return m_centre.get(); }
    CAniObject* RingAni(int k) const { return m_ring[size_t(k)].get(); }

private:
    uint8_t m_shown = 0;
    uint8_t m_ringDone = 0;
    uint32_t m_replays = 0;
    std::unique_ptr<CAniObject> m_centre;
    std::array<std::unique_ptr<CAniObject>, RING> m_ring;
};

// Id 122: four runners from the caster along the map's axes, trails behind
// them, one hit per target shortly after the hit frame.
class CEffect122 : public CEffectPlayer {
public:
    ~CEffect122() override;
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    bool Arrived(int n) const { return m_arrived[size_t(n)] != 0; }
    CAniObject* Runner(int n) const { return m_runners[size_t(n)].get(); }

private:
    uint32_t m_phase = 0;
    std::array<float, 4> m_speeds{20.0f, 10.0f, 20.0f, 10.0f};
    float m_speedGrowth = 0.1f;
    uint32_t m_hitTimer = 0;
    uint32_t m_stepTime = 0;
    std::array<uint32_t, 4> m_lastTrail{};
    std::array<uint32_t, 4> m_trailInterval{};
    std::array<std::array<int32_t, 3>, 4> m_goals{};
    std::array<uint8_t, 4> m_arrived{};
    uint8_t m_hitsDone = 0;
    std::unique_ptr<CAniObject> m_centre;
    std::array<std::unique_ptr<CAniObject>, 4> m_runners;
    int32_t m_light = -1;
};

// Id 143: a cross around the caster in two waves, its size by skill level;
// every target is hit once all of it has played.
class CEffect143 : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    uint32_t RingScale() const { return m_ringScale; }
    std::array<int32_t, 2> Point(int k) const { return m_points[size_t(k)]; }
    CAniObject* Back(int k) const { return m_back[size_t(k)].get(); }
    CAniObject* Front(int k) const { return m_front[size_t(k)].get(); }

private:
    // Puts the pairs of one wave (first 0 or 1, every other point) down.
    void PlaceWave(int first);
    // Keeps the pairs of the waves shown (step 2: one wave) at their points.
    void UpdatePairs(int step);

    uint32_t m_phase = 0;
    uint32_t m_ringScale = 0;
    std::array<std::array<int32_t, 2>, 8> m_points{};
    std::array<std::unique_ptr<CAniObject>, 8> m_back;
    std::array<std::unique_ptr<CAniObject>, 8> m_front;
};

// Id 148: three objects fan out past the target cell, leaving trails; every
// target is hit once all three have arrived.
class CEffect148 : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    uint8_t Phase() const { return m_phase; }
    CAniObject* Ani(int n) const { return m_anis[size_t(n)].get(); }
    std::array<int32_t, 3> Goal(int n) const { return m_goals[size_t(n)]; }

private:
    uint8_t m_phase = 0;
    uint32_t m_stepTime = 0;
    uint32_t m_trailTime = 0;
    std::array<uint8_t, 3> m_arrived{};
    std::array<std::unique_ptr<CAniObject>, 3> m_anis;
    std::array<std::array<int32_t, 3>, 3> m_goals{};
    std::array<float, 3> m_speeds{7.0f, 7.0f, 7.0f};
    float m_acceleration = 2.0f;
};
