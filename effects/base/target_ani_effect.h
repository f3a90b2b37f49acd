// One or two animations that follow the first target (or stand on the
// skill's target cell) from the caster's hit frame until the first has
// played; no hits. A class sets its values in its constructor and makes its
// animations in CreateAnis.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/effect_player.h"

class CAniObject;

class CTargetAniEffect : public CEffectPlayer {
public:
    CTargetAniEffect() = default;
    ~CTargetAniEffect() override;

    // On a cell the animations go through the render queue; on a target
    // they draw with the target.
    bool Draw() override;
    bool Process() override;
    // Takes the animations out of the anchor's draw list (not on a cell),
    // deletes them and the light.
    virtual void ReleaseAnis();
    // Makes animation 1 (and 2); every class has its own.
    virtual bool CreateAnis() = 0;

    CAniObject* Ani1() const { return m_pAni1.get(); }
    CAniObject* Ani2() const { return m_pAni2.get(); }
    bool IsPlaced() const { return m_placed != 0; }
    int32_t LightId() const { return m_light; }

protected:
    uint8_t m_placed = 0;
    uint8_t m_done = 0;
    uint32_t m_anchorId = 0;
    int32_t m_light = -1;
    uint8_t m_onCell = 0;
    uint8_t m_usesLight = 0;
    uint8_t m_secondAni = 0;
    uint8_t m_noHitFrameWait = 0;
    uint8_t m_noTurning = 0;
    uint8_t m_lightRadius = 0;
    std::unique_ptr<CAniObject> m_pAni1;
    std::unique_ptr<CAniObject> m_pAni2;
    uint8_t m_castingMotion = 0;
};
