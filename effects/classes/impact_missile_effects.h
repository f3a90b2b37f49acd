// Missiles that fly from the caster to the first target or to the skill's
// target cell, speeding up each step, and on arrival show an impact and hit
// every target.
#pragma once
#include <cstdint>

#include "effects/base/missile_effect.h"

class CEffectFactory;

// Rows 98, 99, 141, 142 and 146.
void RegisterImpactMissileEffects(CEffectFactory& factory);

// Animations of the missiles (motion 0 flies, motion 1 is the impact).
inline constexpr uint32_t CELL_BOLT_ANI = 79;
inline constexpr uint32_t CELL_BOLT2_ANI = 334;
inline constexpr uint32_t PLAYED_MISSILE_ANI = 980;
inline constexpr uint32_t CODED_MISSILE_ANI = 1322;
inline constexpr uint32_t LIFTED_MISSILE_ANI = 769;
inline constexpr uint32_t MISSILE_LAUNCH_SOUND = 441;

// The missile's animation object: index, whether it starts at creation and
// loops, and its layer.
struct MissileAniLook {
    uint32_t index;
    uint8_t play;
    uint8_t loop;
    uint32_t layer;
};

// A missile whose class makes its animation object in AttachLight (when it
// is absent) and draws it while it flies.
class CImpactMissileEffect : public CMissileEffect {
public:
    bool Draw() override { return DrawMissile(); }
    bool AttachLight() override;

protected:
    virtual MissileAniLook MissileAni() const = 0;
};

// Id 98: a looping missile to the target cell with a ribbon, launched with a
// sound; the impact stands on the cell.
class CEffect98 : public CImpactMissileEffect {
public:
    CEffect98();
    bool OnArrive() override;

protected:
    MissileAniLook MissileAni() const override { return {CELL_BOLT_ANI, 1, 1, 6}; }
};

// Id 99: id 98 in another animation and ribbon colour.
class CEffect99 : public CEffect98 {
public:
    CEffect99();

protected:
    MissileAniLook MissileAni() const override { return {CELL_BOLT2_ANI, 1, 1, 6}; }
};

// Id 141: a missile that plays once on its way to the first target; the
// hits land when it has arrived and played out.
class CEffect141 : public CImpactMissileEffect {
public:
    CEffect141();

protected:
    MissileAniLook MissileAni() const override { return {PLAYED_MISSILE_ANI, 0, 0, 5}; }
};

// Id 142: as 141, with an impact on the first target facing the way its
// result code tells (codes 1-4; others show none).
class CEffect142 : public CEffect141 {
public:
    bool OnArrive() override;

protected:
    MissileAniLook MissileAni() const override { return {CODED_MISSILE_ANI, 0, 0, 5}; }
};

// Id 146: a slow looping missile with a white ribbon; the impact stands at
// half the first target's height.
class CEffect146 : public CImpactMissileEffect {
public:
    CEffect146();
    bool OnArrive() override;

protected:
    MissileAniLook MissileAni() const override { return {LIFTED_MISSILE_ANI, 1, 1, 6}; }
};
