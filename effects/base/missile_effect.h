// A missile that leaves the caster at its hit frame and homes in 33 ms steps
// on the first target (or a point between caster and target, or the skill's
// target cell), with an optional light, particle ribbon, trail pieces, tile
// marking and launch sound; at the goal it shows an impact and hits every
// target. A class sets its values in its constructor and makes its missile
// in AttachLight before calling this one.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/effect_player.h"

class CAniObject;

// A point of the map in map pixels, with a height above the ground.
struct EffectMapPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
};

class CMissileEffect : public CEffectPlayer {
public:
    CMissileEffect() = default;
    ~CMissileEffect() override;

    // Draws nothing; classes whose missile shows use DrawMissile.
    bool Draw() override { return true; }
    bool Process() override;
    // Where the missile flies: the target cell, or the point at the fraction
    // of the way from the caster to the first target (height 0). A missing
    // caster or target ends the effect and gives (0, 0, 0).
    virtual EffectMapPoint GetTargetPoint();
    // The impact (trail and impact on) on the first target, then every hit.
    virtual bool OnArrive();
    // The light and the particle ribbon; classes make the missile first.
    virtual bool AttachLight();

    CAniObject* Missile() const { return m_pMissile.get(); }
    bool IsLaunched() const { return m_launched != 0; }
    bool HasArrived() const { return m_arrived != 0; }
    int32_t LightId() const { return m_light; }

protected:
    // The queueing draw: the missile goes to the render queue while launched
    // and not finished.
    bool DrawMissile();
    // One launched frame: the steps due, the moves, tiles, light and trail.
    void Fly(CChar* caster);

    uint32_t m_stepTime = 0;
    int32_t m_light = -1;
    int32_t m_height = 0;
    uint8_t m_usesLight = 0;
    uint8_t m_marksTiles = 0;
    uint8_t m_tilesFromCaster = 0;
    uint8_t m_particleTrail = 0;
    uint8_t m_trailAndImpact = 0;
    uint8_t m_toTargetCell = 0;
    uint8_t m_playsSound = 0;
    uint8_t m_showsWeapon = 0;
    uint8_t m_playsAndWaits = 0;
    uint8_t m_launched = 0;
    uint8_t m_arrived = 0;
    float m_fraction = 1.0f;
    float m_speed = 0.0f;
    float m_acceleration = 0.0f;
    // The speed never drops below this (a slowing missile still arrives).
    float m_leastSpeed = -1.0e30f;
    uint8_t m_castingMotion = 0;
    uint8_t m_lightRadius = 0;
    uint16_t m_trailAni = 0;
    uint8_t m_trailMotion = 0;
    uint8_t m_trailDirection = 0;
    uint16_t m_trailInterval = 0;
    uint32_t m_lastTrailTime = 0;
    uint16_t m_soundId = 0;
    uint32_t m_particleRed = 0;
    uint32_t m_particleGreen = 0;
    uint32_t m_particleBlue = 0;
    uint32_t m_particleSampleInterval = 0;
    uint32_t m_particleJitter = 0;
    uint32_t m_particleLifetime = 0;
    int32_t m_particleHalfWidth = 0;
    int32_t m_particleEndHalfWidth = 0;
    std::unique_ptr<CAniObject> m_pMissile;
};
