// Skills that show one animation on the first target while the caster plays
// its casting motion: twelve land the skill's hits by their hit mode, two
// only show. Each class is its row of values.
#pragma once
#include <cstdint>

#include "effects/base/target_ani_effect.h"
#include "effects/base/target_hit_effect.h"

class CEffectFactory;

// Rows 25, 30, 58, 63, 64, 73, 74, 77-81, 83 and 86.
void RegisterTargetRowEffects(CEffectFactory& factory);

// How a row's animation picks its direction.
enum : int8_t {
    ROW_DIRECTION_RANDOM_3 = -1,  // rand() mod 3: 2, 0 or 14
    ROW_DIRECTION_RANDOM_8 = -2,  // rand() mod 8: twice that
};

// The values of a target hit class.
struct TargetHitRow {
    uint8_t castingMotion = 4;
    int32_t hitMode = TARGET_HIT_WHEN_PLAYED;
    uint8_t lightRadius = 0;  // 0: no light
    uint8_t lifted = 0;
    uint8_t onCaster = 0;
    uint16_t ani = 0;
    uint8_t motion = 0;
    int8_t direction = 2;  // or a ROW_DIRECTION_RANDOM_...
    uint8_t play = 1;      // made playing
    uint8_t layer = 6;
};

// A target hit effect made from its row.
class CTargetHitRowEffect : public CTargetHitEffect {
public:
    explicit CTargetHitRowEffect(const TargetHitRow& row);
    // Makes the animation of the row (again each time), then the light.
    bool AttachLight() override;

private:
    const TargetHitRow& m_row;
};

// A target animation effect made from its animation and casting motion.
class CTargetAniRowEffect : public CTargetAniEffect {
public:
    CTargetAniRowEffect(uint8_t castingMotion, uint16_t ani);
    bool CreateAnis() override;

private:
    uint16_t m_ani;
};

#define QM_TARGET_ROW_CLASS(Name, Base) \
    class Name : public Base {          \
    public:                             \
        Name();                         \
    };
QM_TARGET_ROW_CLASS(CEffect25, CTargetAniRowEffect)
QM_TARGET_ROW_CLASS(CEffect30, CTargetAniRowEffect)
QM_TARGET_ROW_CLASS(CEffect58, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect63, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect64, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect73, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect74, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect77, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect78, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect79, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect80, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect81, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect83, CTargetHitRowEffect)
QM_TARGET_ROW_CLASS(CEffect86, CTargetHitRowEffect)
#undef QM_TARGET_ROW_CLASS
