// Effects that move their own objects on the map in 33 ms steps: a bolt that
// homes on the first target, a swarm of sparks, a storm over the target cell
// with waves of hits, a wave running from the caster, a rising pillar,
// meteors that fall and home, and a cross of bursts around the caster.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/base/effect_player.h"

class CEffectFactory;
class CSkillHitMsg;

// Rows 2, 5, 20, 26, 27, 39, 40, 41 and 43.
void RegisterMovingEffects(CEffectFactory& factory);

inline constexpr uint32_t HOMING_BOLT_ANI = 671;
inline constexpr uint32_t SPARK_SWARM_ANI = 737;
inline constexpr uint32_t CELL_STORM_ANI = 3212;
inline constexpr uint32_t CELL_STORM2_ANI = 3398;
inline constexpr uint32_t WAVE_ANI = 3205;
inline constexpr uint32_t WAVE2_ANI = 3330;
inline constexpr uint32_t PILLAR_ANI = 3206;
inline constexpr uint32_t METEOR_ANI = 3330;
inline constexpr uint32_t TRIPLE_CROSS_ANI = 3335;

// The record's targets as distinct characters in list order, each with its
// values in list order (ten at the most; a wave past a target's values, or
// past ten, takes 0).
struct DistinctHitLists {
    static constexpr int32_t MAX_VALUES = 10;
    void Build(const CSkillHitMsg* record, size_t count);
    int32_t ValueOf(int32_t target, int32_t wave) const;

    int32_t m_count = 0;
    std::array<int32_t, 256> m_hitCounts{};
    std::array<std::array<int32_t, MAX_VALUES>, 256> m_values{};
    std::array<uint32_t, 256> m_ids{};
};

// Id 2: a bolt with a ribbon trail homes on the first target from the
// caster's hit frame, faster every step, and lands the first entry.
class CHomingBoltEffect : public CEffectPlayer {
public:
    ~CHomingBoltEffect() override;
    bool Draw() override;
    bool Process() override;
    CAniObject* Bolt() const { return m_bolt.get(); }
    bool Launched() const { return m_launched != 0; }
    bool Arrived() const { return m_arrived != 0; }

private:
    float m_speed = 7.0f;
    float m_acceleration = 2.0f;
    uint32_t m_stepTime = 0;
    uint8_t m_launched = 0;
    uint8_t m_arrived = 0;
    std::unique_ptr<CAniObject> m_bolt;
};

// Id 5: one spark per entry (at most a hundred), every 330 ms from a line
// across the line of fire, each homing on the first target and landing its
// entry.
class CSparkSwarmEffect : public CEffectPlayer {
public:
    static constexpr int32_t CAPACITY = 100;
    bool Process() override;
    int32_t Spawned() const { return m_spawned; }
    int32_t Pending() const { return m_pending; }
    struct Spark {
        float m_x = 0.0f, m_y = 0.0f;
        uint8_t m_live = 0;
        uint8_t m_arrived = 0;
        float m_speed = 2.0f;
    };
    const Spark& SparkAt(int32_t k) const { return m_sparks[size_t(k)]; }

private:
    // Spawning and moving of one step; false once the effect ended.
    bool Step(CChar* caster);

    uint8_t m_launched = 0;
    int32_t m_spawned = 0;
    int32_t m_pending = 0;
    int32_t m_stepCounter = 0;
    float m_acceleration = 1.0f;
    float m_originX = 0.0f, m_originY = 0.0f;
    std::array<Spark, CAPACITY> m_sparks{};
    uint32_t m_stepTime = 0;
};

// Ids 20 and 39: a storm over the target cell; every 330 ms a wave lands
// each distinct target's next value, as many waves as the skill level's
// column 12 says.
class CCellStormEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    int32_t State() const { return m_state; }
    int32_t WaveIndex() const { return m_waveIndex; }
    int32_t WaveCount() const { return m_waveCount; }
    CAniObject* Main() const { return m_main.get(); }

protected:
    virtual uint32_t Animation() const { return CELL_STORM_ANI; }

private:
    void StormStep(CChar* caster);

    std::unique_ptr<CAniObject> m_main;
    DistinctHitLists m_lists;
    int32_t m_waveIndex = 0;
    int32_t m_waveCount = 0;
    uint32_t m_stepTime = 0;
    uint32_t m_tick = 0;
    uint8_t m_shown = 0;
    int32_t m_state = 0;
};
class CCellStorm2Effect : public CCellStormEffect {
protected:
    uint32_t Animation() const override { return CELL_STORM2_ANI; }
};

// Ids 26 and 41: a wave head runs from the caster toward the target cell,
// faster every step, dropping side pieces and trails; every target is hit
// at its tenth step and the wave ends after its eightieth.
class CWaveEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    CAniObject* Head() const { return m_head.get(); }
    int32_t StepCounter() const { return m_stepCounter; }

protected:
    virtual uint8_t CasterMotion() const { return 7; }
    virtual uint32_t Animation() const { return WAVE_ANI; }
    // Motions of the head, the side pieces and the trail.
    virtual std::array<uint8_t, 3> PieceMotions() const { return {0, 1, 2}; }

private:
    void WaveStep(CChar* caster);
    // The head's point moved by the distance along the angle (degrees off
    // the wave's own).
    std::array<int32_t, 2> Along(int32_t x, int32_t y, float distance, float turn) const;

    uint32_t m_stepTime = 0;
    int32_t m_stepCounter = 0;
    uint8_t m_launched = 0;
    float m_angle = 0.0f;
    std::unique_ptr<CAniObject> m_head;
};
class CWave2Effect : public CWaveEffect {
protected:
    uint8_t CasterMotion() const override { return 5; }
    uint32_t Animation() const override { return WAVE2_ANI; }
    std::array<uint8_t, 3> PieceMotions() const override { return {11, 12, 13}; }
};

// Id 27: a pillar on the target cell hits every target at the caster's hit
// frame and rises until it is 700 high.
class CRisingPillarEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    CAniObject* Pillar() const { return m_pillar.get(); }

private:
    std::unique_ptr<CAniObject> m_pillar;
    uint32_t m_stepTime = 0;
    uint8_t m_shown = 0;
};

// Id 40: one meteor per entry (at most a hundred) appears above the caster,
// falls, then homes on its entry's target and lands its hit.
class CHomingMeteorEffect : public CEffectPlayer {
public:
    static constexpr int32_t CAPACITY = 100;
    enum : uint8_t { METEOR_NEW = 0, METEOR_LANDING = 1, METEOR_HOMING = 2, METEOR_DONE = 3 };
    bool Draw() override;
    bool Process() override;
    int32_t MeteorCount() const { return m_meteorCount; }
    uint8_t StateOf(int32_t i) const { return m_meteors[size_t(i)].m_state; }
    CAniObject* MeteorAt(int32_t i) const { return m_meteors[size_t(i)].m_object.get(); }

private:
    // One step of every meteor; false once the effect ended.
    bool MeteorStep(CChar* caster);

    struct Meteor {
        uint8_t m_state = METEOR_NEW;
        std::unique_ptr<CAniObject> m_object;
        float m_speed = 0.0f;
        float m_acceleration = 0.0f;
    };
    std::array<Meteor, CAPACITY> m_meteors;
    uint32_t m_stepTime = 0;
    uint8_t m_launched = 0;
    int32_t m_meteorCount = 0;
};

// Id 43: a cross of bursts around the caster, two on each side, played
// three times before every target is hit.
class CTripleCrossBurstEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    int32_t Replays() const { return m_replays; }
    CAniObject* Burst(int32_t k) const {
        return size_t(k) < m_objects.size() ? m_objects[size_t(k)].get() : nullptr;
    }
    std::array<int32_t, 2> Place(int32_t k) const { return m_places[size_t(k)]; }

private:
    int32_t m_replays = 0;
    uint8_t m_shown = 0;
    int32_t m_objectCount = 8;
    std::vector<std::unique_ptr<CAniObject>> m_objects;
    std::array<std::array<int32_t, 2>, 8> m_places{};
};
