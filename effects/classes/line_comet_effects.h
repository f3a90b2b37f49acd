// A travelling object or a chain of blasts: a piercing line shot toward the
// target cell until it leaves the screen, blasts near each target in turn,
// projectiles crossing the first target on the screen, comets falling on
// each target in turn or in passes near the caster, and a missile that arcs
// to the target cell slowing down.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/base/missile_effect.h"

class CEffectFactory;

// Rows 22, 29, 85, 89, 90, 96, 140 and 178.
void RegisterLineCometEffects(CEffectFactory& factory);

inline constexpr uint32_t PIERCING_LINE_ANI = 3202;
inline constexpr uint32_t PIERCING_LINE_B_ANI = 775;
inline constexpr uint32_t CHAIN_BLAST_ANI = 3207;
inline constexpr uint32_t SCREEN_CROSS_ANI = 548;
inline constexpr uint32_t COMET_ANI = 232;
inline constexpr uint32_t COMET_B_ANI = 336;
inline constexpr uint32_t ARC_MISSILE_ANI = 4587;

// Ids 22 and 140: a projectile shot toward the target cell until it leaves
// the screen, dropping fanned trails; every target is hit at the end. On
// the caster's own cell it flies the way the caster faces.
class CPiercingLineEffect : public CEffectPlayer {
public:
    CPiercingLineEffect();
    bool Draw() override;
    bool Process() override;
    uint8_t Phase() const { return m_phase; }
    CAniObject* Projectile() const { return m_projectile.get(); }
    std::array<float, 2> Direction() const { return {m_unitX, m_unitY}; }

protected:
    struct Look {
        float m_speed, m_acceleration;
        int32_t m_spread;
        uint8_t m_aimAtCell, m_extraTrail, m_casterMotion;
        uint16_t m_animation;
        uint8_t m_trailMotion, m_extraTrailMotion;
    };
    void SetLook(const Look& look);

private:
    void Fly(uint32_t now);

    uint8_t m_phase = 0;
    uint32_t m_clock = 0, m_trailClock = 0, m_extraTrailClock = 0;
    float m_unitX = 0.0f, m_unitY = 0.0f;
    float m_sideX = 0.0f, m_sideY = 0.0f;
    std::unique_ptr<CAniObject> m_projectile;
    float m_speed = 5.0f;
    float m_acceleration = 2.0f;
    int32_t m_spread = 5;
    uint8_t m_aimAtCell = 1;
    uint8_t m_extraTrail = 1;
    uint8_t m_casterMotion = 4;
    uint16_t m_animation = PIERCING_LINE_ANI;
    uint8_t m_trailMotion = 1;
    uint8_t m_extraTrailMotion = 2;
};
class CPiercingLineEffectB : public CPiercingLineEffect {
public:
    CPiercingLineEffectB();
};

// Id 29: a blast near each target not yet hit, in turn; each blast hits
// every remaining target within 100 pixels.
class CChainBlastEffect : public CEffectPlayer {
public:
    bool Draw() override;
    bool Process() override;
    uint8_t Phase() const { return m_phase; }
    std::array<int32_t, 2> BlastPoint() const { return {m_blastX, m_blastY}; }
    CAniObject* Blast() const { return m_blast.get(); }

private:
    // The first entry not yet hit; false when every one is.
    bool NextEntry();

    uint8_t m_phase = 0;
    std::vector<uint8_t> m_hit;
    size_t m_current = 0;
    int32_t m_blastX = 0, m_blastY = 0;
    std::unique_ptr<CAniObject> m_blast;
};

// Id 85: projectiles on an ellipse around the first target on the screen
// cross it to the opposite point (ten at the most; the entries past them
// land when all have arrived). Each lands its entry once, on the first step
// that passes the target (or on arriving, had it passed none).
class CScreenCrossEffect : public CEffectPlayer {
public:
    static constexpr size_t CAPACITY = 10;
    bool Draw() override;
    bool Process() override;
    bool Flying() const { return m_flying != 0; }
    bool AllArrived() const { return m_allArrived != 0; }
    size_t ProjectileCount() const { return m_count; }
    CAniObject* Projectile(size_t i) const { return m_projectiles[i].get(); }
    std::array<int32_t, 2> StartPoint(size_t i) const { return m_starts[i]; }
    std::array<int32_t, 2> Destination(size_t i) const { return m_destinations[i]; }

private:
    bool CreateProjectiles();
    void Fly(CChar* caster, CChar* first);

    uint8_t m_flying = 0;
    uint8_t m_allArrived = 0;
    float m_speed = 20.0f;
    uint32_t m_clock = 0;
    size_t m_count = 0;
    std::array<std::unique_ptr<CAniObject>, CAPACITY> m_projectiles;
    std::array<std::array<int32_t, 2>, CAPACITY> m_starts{};
    std::array<std::array<int32_t, 2>, CAPACITY> m_destinations{};
    std::array<uint8_t, CAPACITY> m_arrived{};
    std::array<uint8_t, CAPACITY> m_landed{};
};

// What a falling comet does: start above and right of its goal, home on it
// with a ribbon and a light, drop trail pieces ever less often.
struct CometLook {
    uint32_t m_animation;
    uint8_t m_trailMotion, m_impactMotion;
    uint32_t m_colour;
};

// Ids 89 and 90: one comet falls on each target not yet hit in turn; each
// impact hits every remaining target within 100 pixels.
class CCometEffect : public CEffectPlayer {
public:
    ~CCometEffect() override;
    bool Draw() override;
    bool Process() override;
    int32_t Phase() const { return m_phase; }
    int32_t Current() const { return m_current; }
    CAniObject* Comet() const { return m_comet.get(); }

protected:
    virtual const CometLook& LookOf() const;

private:
    void Fall(CChar* caster);

    int32_t m_phase = 0;
    int32_t m_trailCount = 0;
    float m_speed = 20.0f;
    float m_acceleration = 2.0f;
    uint32_t m_clock = 0, m_trailClock = 0;
    std::unique_ptr<CAniObject> m_comet;
    int32_t m_light = -1;
    int32_t m_current = -1;
    std::vector<uint8_t> m_hit;
};
class CCometEffectB : public CCometEffect {
protected:
    const CometLook& LookOf() const override;
};

// Id 96: two comets fall in four passes on random points near the caster;
// each impact hits a quarter of the entries (those past four times the
// quarter stay unhit).
class CCometShowerEffect : public CEffectPlayer {
public:
    ~CCometShowerEffect() override;
    bool Draw() override;
    bool Process() override;
    int32_t Phase() const { return m_phase; }
    int32_t Pass() const { return m_pass; }
    std::array<int32_t, 2> ImpactPoint() const { return {m_impactX, m_impactY}; }

private:
    void Launch(CChar* caster, CAniObject* comet);
    void Fall(CChar* caster, CAniObject* comet, const CometLook& look);

    int32_t m_phase = 0;
    int32_t m_impactX = 0, m_impactY = 0;
    int32_t m_pass = 0;
    int32_t m_trailCount = 0;
    float m_speed = 20.0f;
    float m_acceleration = 2.5f;
    uint32_t m_clock = 0, m_trailClock = 0;
    std::unique_ptr<CAniObject> m_cometA, m_cometB;
    int32_t m_light = -1;
};

// Id 178: a missile to the target cell that starts fast and slows down
// (never below 1 a step, so a far cell is still reached); either hit
// counter of the caster launches it.
class CArcMissileEffect : public CMissileEffect {
public:
    static constexpr float LEAST_SPEED = 1.0f;
    CArcMissileEffect();
    bool Draw() override { return DrawMissile(); }
    bool AttachLight() override;
    bool ConsumeHitFlag(CChar* character) override;
    float Speed() const { return m_speed; }
};
