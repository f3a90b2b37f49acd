// One or two animations put on the first target (or the caster) at the
// caster's hit frame, following it; the hits land when they are put down,
// when they have played, or at a later hit frame of the caster. A class sets
// its values in its constructor and makes its animations in AttachLight
// before calling this one.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/effect_player.h"

class CAniObject;

// When a target hit effect lands its hits.
enum : int32_t {
    TARGET_HIT_WHEN_PLAYED = 0,   // every target when the animations have played
    TARGET_HIT_WHEN_PLACED = 1,   // every target when the animations are put down
    TARGET_HIT_AT_HIT_FRAME = 2,  // every target at each later first-counter hit frame
};

class CTargetHitEffect : public CEffectPlayer {
public:
    CTargetHitEffect() = default;
    ~CTargetHitEffect() override;

    bool Process() override;
    // Takes the animations out of the anchor's draw list, deletes them and
    // the light.
    virtual void ReleaseAnis();
    // The light; classes make their animations first.
    virtual bool AttachLight();

    CAniObject* Ani1() const { return m_pAni1.get(); }
    CAniObject* Ani2() const { return m_pAni2.get(); }
    bool IsPlaced() const { return m_placed != 0; }
    int32_t LightId() const { return m_light; }

protected:
    uint8_t m_placed = 0;
    uint8_t m_animsDone = 0;
    int32_t m_light = -1;
    int32_t m_height = 0;
    uint8_t m_usesLight = 0;
    uint8_t m_secondAni = 0;
    uint8_t m_showsWeapon = 0;
    uint8_t m_onCaster = 0;
    int32_t m_hitMode = TARGET_HIT_WHEN_PLAYED;
    uint8_t m_lifted = 0;
    uint8_t m_lightRadius = 0;
    uint32_t m_anchorId = 0;
    std::unique_ptr<CAniObject> m_pAni1;
    std::unique_ptr<CAniObject> m_pAni2;
    uint8_t m_castingMotion = 0;
};
