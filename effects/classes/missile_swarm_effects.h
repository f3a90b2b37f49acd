// Swarms of missiles launched at once, each flying by itself in 33 ms steps
// from a speed of 0: one homing missile per entry hitting its own target,
// missiles falling from the upper right onto the targets and around the
// target cell with one hit for all at the end, and missiles gathering beside
// the caster that all home on the first target.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/base/effect_player.h"

class CEffectFactory;

// Rows 87, 100, 101, 115, 116 and 120.
void RegisterMissileSwarmEffects(CEffectFactory& factory);

inline constexpr uint32_t FALLING_MISSILE_ANI = 1227;

// How a missile of a swarm looks and trails.
struct SwarmLook {
    uint16_t m_animation = 0;
    uint8_t m_launchMotion = 0, m_launchDirection = 0;
    uint8_t m_flightMotion = 0, m_flightDirection = 0;
    uint8_t m_impactMotion = 0, m_impactDirection = 0;
    uint32_t m_red = 0, m_green = 0, m_blue = 0;
    uint32_t m_sampleMs = 0, m_jitter = 0, m_lifetimeMs = 0;
    uint32_t m_halfWidth = 0, m_endHalfWidth = 0;
};

// Ids 100, 101 and 116: one missile per entry (255 at the most), launched
// 150 ms apart beside the caster; after its launch animation each homes on
// its own target and lands that entry.
class CEffect100 : public CEffectPlayer {
public:
    static constexpr size_t CAPACITY = 255;
    CEffect100();
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    uint32_t LaunchedCount() const { return m_launched; }
    CAniObject* Missile(size_t i) const { return i < m_missiles.size() ? m_missiles[i].get() : nullptr; }
    bool Homing(size_t i) const { return i < m_homing.size() && m_homing[i] != 0; }
    bool Arrived(size_t i) const { return i < m_arrived.size() && m_arrived[i] != 0; }
    const SwarmLook& Look() const { return m_look; }

protected:
    SwarmLook m_look;

private:
    void Run(CChar* caster, uint32_t now);

    uint32_t m_phase = 0;
    uint32_t m_launched = 0;
    uint32_t m_homingCount = 0;
    std::vector<float> m_speeds;
    float m_acceleration = 2.0f;
    uint32_t m_launchTime = 0;
    uint32_t m_stepTime = 0;
    std::vector<std::unique_ptr<CAniObject>> m_missiles;
    std::vector<uint8_t> m_homing;
    std::vector<uint8_t> m_arrived;
};
class CEffect101 : public CEffect100 {
public:
    CEffect101();
};
class CEffect116 : public CEffect100 {
public:
    CEffect116();
};

// Id 115: missiles fall from the upper right, one onto each target and the
// rest (eight at the least) onto random points around the target cell;
// every target is hit once all have landed.
class CEffect115 : public CEffectPlayer {
public:
    static constexpr size_t CAPACITY = 255;
    static constexpr uint32_t LEAST_MISSILES = 8;
    ~CEffect115() override;
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    uint32_t MissileCount() const { return m_missileCount; }
    uint32_t LaunchedCount() const { return m_launched; }
    std::array<int32_t, 2> Goal(size_t i) const { return {m_goals[i][0], m_goals[i][1]}; }
    bool Arrived(size_t i) const { return i < m_arrived.size() && m_arrived[i] != 0; }
    CAniObject* Missile(size_t i) const { return i < m_missiles.size() ? m_missiles[i].get() : nullptr; }

protected:
    virtual uint8_t CasterMotion() const { return 12; }
    // The first frame's own step before the missiles are made.
    virtual void Prepare() {}
    // At the hit frame.
    virtual void OnLaunch() {}
    // Every running frame before the missiles move.
    virtual void EachFrame() {}
    virtual void DrawOwn() {}

private:
    void SetUpMissiles();
    void Run(CChar* caster, uint32_t now);

    uint32_t m_phase = 0;
    uint32_t m_launched = 0;
    uint32_t m_missileCount = 0;
    std::vector<float> m_speeds;
    float m_acceleration = 7.0f;
    std::vector<uint32_t> m_launchDelays;
    std::vector<std::array<int32_t, 3>> m_goals;
    uint32_t m_lastLaunchTime = 0;
    uint32_t m_stepTime = 0;
    std::vector<int32_t> m_lights;
    std::vector<std::unique_ptr<CAniObject>> m_missiles;
    std::vector<uint8_t> m_arrived;
};

// Ids 87 and 120: one missile per entry (twenty at the most) launched
// 250 ms apart beside the caster, all homing on the first target, each
// landing its entry on arrival; the entries past twenty land with the last.
class CHomingSwarmEffect : public CEffectPlayer {
public:
    static constexpr size_t CAPACITY = 20;
    ~CHomingSwarmEffect() override;
    bool Draw() override;
    bool Process() override;
    uint32_t Phase() const { return m_phase; }
    uint32_t LaunchedCount() const { return m_launched; }
    size_t MissileCount() const { return m_count; }
    CAniObject* Missile(size_t i) const { return m_missiles[i].get(); }
    float Speed(size_t i) const { return m_speeds[i]; }

protected:
    struct Kind {
        uint32_t m_animation;
        uint32_t m_colour;
        uint32_t m_sampleMs;
        int32_t m_jitter;
        int32_t m_lifetimeMs;
        float m_halfWidth, m_endHalfWidth;
        uint8_t m_lightRadius;
        float m_growth;
    };
    virtual const Kind& KindOf() const = 0;
    virtual void PlayCastingMotion(CChar* caster) = 0;
    // Where the next missile starts beside the caster (and what shows there).
    virtual std::array<int32_t, 2> LaunchOffset() = 0;
    virtual void OnLaunchAt(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnArrive(CAniObject* missile) = 0;
    virtual void OnEnd(CChar* caster) { (void)caster; }

private:
    void CreateMissiles();
    void Run(CChar* caster, CChar* first, uint32_t now);

    uint32_t m_phase = 0;
    uint32_t m_launched = 0;
    size_t m_count = 0;
    std::array<float, CAPACITY> m_speeds{};
    float m_growth = 0.0f;
    uint32_t m_launchTime = 0;
    uint32_t m_stepTime = 0;
    std::array<std::unique_ptr<CAniObject>, CAPACITY> m_missiles;
    std::array<int32_t, CAPACITY> m_lights{};
    std::array<uint8_t, CAPACITY> m_arrived{};
};
class CEffect87 : public CHomingSwarmEffect {
protected:
    const Kind& KindOf() const override;
    void PlayCastingMotion(CChar* caster) override;
    std::array<int32_t, 2> LaunchOffset() override;
    void OnLaunchAt(int32_t x, int32_t y) override;
    void OnArrive(CAniObject* missile) override;
    void OnEnd(CChar* caster) override;
};
class CEffect120 : public CHomingSwarmEffect {
protected:
    const Kind& KindOf() const override;
    void PlayCastingMotion(CChar* caster) override;
    std::array<int32_t, 2> LaunchOffset() override;
    void OnArrive(CAniObject* missile) override;
};
