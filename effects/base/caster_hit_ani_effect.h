// One animation played on the caster at its first hit frame (once, however
// many hit frames its motion has), handed to the play manager; no hits.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/effect_player.h"

class CAniObject;

class CCasterHitAniEffect : public CEffectPlayer {
public:
    bool Process() override;

protected:
    // A class's values: its casting motion and the animation it shows.
    void SetValues(uint8_t castingMotion, uint16_t aniIndex, uint8_t motion, uint8_t direction,
                   uint8_t layer) {
        m_castingMotion = castingMotion;
        m_aniIndex = aniIndex;
        m_motion = motion;
        m_direction = direction;
        m_layer = layer;
    }

    uint8_t m_done = 0;
    uint8_t m_castingMotion = 0;
    uint16_t m_aniIndex = 0;
    uint8_t m_motion = 0;
    uint8_t m_direction = 0;
    uint8_t m_layer = 0;
};

// The base of effects that keep one animation of their own: it is deleted
// by ReleaseEffectAni, which the destructor calls.
class CSingleAniEffect : public CEffectPlayer {
public:
    CSingleAniEffect();
    ~CSingleAniEffect() override;
    // Deletes the animation and clears the pointer.
    virtual void ReleaseEffectAni();
    CAniObject* Ani() const { return m_pAni.get(); }

protected:
    // Hands the animation to the render queue (when there is one).
    bool QueueAni();
    std::unique_ptr<CAniObject> m_pAni;
};

// The caster plays one motion; each of its hit frames hits the next target.
class CCasterMotionEffect : public CEffectPlayer {
public:
    bool Process() override;
    // ApplyHit on the target at the next hit index (when it is there), then
    // the index moves on.
    void HitNextTarget(CChar* caster);
    void SetCasterMotion(uint8_t motion) { m_casterMotion = motion; }
    uint8_t CasterMotion() const { return m_casterMotion; }
    int32_t NextHit() const { return m_nextHit; }

protected:
    int32_t m_hitCount = 0;
    int32_t m_nextHit = 0;
    uint8_t m_casterMotion = 4;
};
