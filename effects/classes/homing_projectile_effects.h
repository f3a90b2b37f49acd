// Projectiles thrown by the caster that home in 33 ms steps: a circle of
// projectiles passing through the first target, volleys launched one per
// hit frame while the caster repeats its motion, a spread shot at every
// target, a scatter shot launched five at a time, and a rain of meteors.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/classes/missile_swarm_effects.h"

class CEffectFactory;

// Rows 163, 164, 165, 167, 168 and 175.
void RegisterHomingProjectileEffects(CEffectFactory& factory);

inline constexpr uint32_t CIRCLE_PROJECTILE_ANI = 167;
inline constexpr uint32_t CIRCLE_IMPACT_ANI = 1293;
inline constexpr uint32_t VOLLEY_ANI = 949;
inline constexpr uint32_t RED_VOLLEY_ANI = 1135;
inline constexpr uint32_t SPREAD_SHOT_ANI = 950;
inline constexpr uint32_t SCATTER_SHOT_ANI = 1225;
inline constexpr uint32_t METEOR_RAIN_ANI = 4290;
inline constexpr uint32_t CIRCLE_SOUND = 509;

// The facing of a projectile by the record's skill level: a band of five
// levels each; levels of 25 and more keep the last.
uint8_t DirectionByLevel(uint32_t level);

// Id 163: projectiles on a circle around the first target fly through it to
// the opposite point, each landing its entry on arrival (ten at the most).
class CCircleThroughEffect : public CEffectPlayer {
public:
    static constexpr size_t CAPACITY = 10;
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    size_t ProjectileCount() const { return m_count; }
    CAniObject* Projectile(size_t i) const { return m_projectiles[i].get(); }
    std::array<int32_t, 2> Destination(size_t i) const { return m_destinations[i]; }

private:
    void Launch(CChar* first);

    uint32_t m_phase = 0;
    std::array<float, CAPACITY> m_speeds{40.0f, 40.0f, 40.0f, 40.0f, 40.0f,
                                         40.0f, 40.0f, 40.0f, 40.0f, 40.0f};
    float m_acceleration = -1.0f;
    uint32_t m_clock = 0;
    std::array<std::array<int32_t, 2>, CAPACITY> m_destinations{};
    size_t m_count = 0;
    std::array<uint8_t, CAPACITY> m_arrived{};
    uint8_t m_impactShown = 0;
    std::array<std::unique_ptr<CAniObject>, CAPACITY> m_projectiles;
};

// What the volleys launched while the caster repeats its motion share: a
// projectile or more per hit frame at height 40, homing in steps, each
// landing its entry; the motion comes again after an interval set by the
// record's combo count.
class CMotionVolleyEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    size_t LaunchedCount() const { return m_launched; }
    size_t ProjectileCount() const { return m_projectiles.size(); }
    CAniObject* Projectile(size_t i) const { return m_projectiles[i].get(); }
    float Speed(size_t i) const { return m_speeds[i]; }
    uint32_t MotionInterval() const { return m_motionInterval; }

protected:
    struct Kind {
        size_t m_capacity;
        uint32_t m_animation;
        bool m_directionByLevel;
        uint32_t m_colour, m_sampleMs;
        int32_t m_jitter, m_lifetimeMs;
        float m_halfWidth, m_endHalfWidth;
        float m_speed, m_acceleration;
        uint32_t m_longInterval, m_shortInterval;
        uint8_t m_notify;
        uint8_t m_casterMotion;
        bool m_faceCell;     // faces the cell, else the first target
        size_t m_perSignal;  // projectiles launched a hit frame
        bool m_ownTargets;   // each flies at its own entry's target
    };
    virtual const Kind& KindOf() const = 0;

private:
    void Launch(CChar* caster, size_t count);
    void Fly(CChar* caster, uint32_t now);

    uint32_t m_phase = 0;
    size_t m_launched = 0;
    uint32_t m_lastMotionTime = 0;
    uint32_t m_clock = 0;
    std::vector<uint8_t> m_arrived;
    uint8_t m_motionPlaying = 0;
    std::vector<std::unique_ptr<CAniObject>> m_projectiles;
    std::vector<float> m_speeds;
    float m_acceleration = 1.0f;
    uint32_t m_motionInterval = 0;
};

// Id 164: twenty at the most, all at the first target.
class CVolleyEffect : public CMotionVolleyEffect {
protected:
    const Kind& KindOf() const override;
};
// Id 167: the volley in red, faster growing, its caster's weapon left alone.
class CRedVolleyEffect : public CVolleyEffect {
protected:
    const Kind& KindOf() const override;
};
// Id 168: five a hit frame from around the caster, each at its own target
// (ten at the most).
class CScatterShotEffect : public CMotionVolleyEffect {
protected:
    const Kind& KindOf() const override;
};

// Id 165: one projectile per entry from the caster at once, each at its own
// target; one whose target has left counts as arrived.
class CSpreadShotEffect : public CEffectPlayer {
public:
    static constexpr size_t CAPACITY = 255;
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    CAniObject* Projectile(size_t i) const { return m_projectiles[i].get(); }
    bool Arrived(size_t i) const { return m_arrived[i] != 0; }

private:
    uint32_t m_phase = 0;
    std::vector<float> m_speeds;
    float m_acceleration = 1.0f;
    uint32_t m_clock = 0;
    std::vector<std::unique_ptr<CAniObject>> m_projectiles;
    std::vector<uint8_t> m_arrived;
};

// Id 175: the falling missiles with a main animation on the first target.
class CMeteorRainEffect : public CEffect115 {
public:
    CAniObject* Main() const { return m_main.get(); }

protected:
    uint8_t CasterMotion() const override { return 11; }
    void Prepare() override;
    void OnLaunch() override;
    void EachFrame() override;
    void DrawOwn() override;

private:
    std::unique_ptr<CAniObject> m_main;
};
