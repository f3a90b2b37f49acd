/*
 * Runs nine effect ids through one class driven by a table. The constructor finds the id's row and
 * turns its option set into the base's settings; AttachLight later makes the row's one or two
 * animations and then lets the base attach the light.
 */
#include "effects/classes/target_hit_table_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"

namespace {

using T = TargetHitSet;
constexpr uint8_t R = RANDOM_FIVE_DIRECTION;

// Each row holds the id, the first animation, the second and the option set. An empty second entry
// has index 0, which AttachLight reads as none; only id 125 has two.
constexpr TargetHitSetRow kRows[] = {
    {119, {820, 0, 2, 1, 6}, {}, T::T1}, {125, {620, 0, 2, 1, 4}, {621, 0, 2, 1, 6}, T::T2},
    {131, {948, 0, 2, 0, 6}, {}, T::T3}, {139, {261, 0, R, 0, 6}, {}, T::T4},
    {144, {781, 0, 2, 0, 6}, {}, T::T5}, {149, {790, 0, 2, 0, 6}, {}, T::T6},
    {152, {777, 0, 2, 0, 6}, {}, T::T7}, {154, {788, 1, 2, 0, 6}, {}, T::T6},
    {166, {788, 1, 2, 0, 6}, {}, T::T4},
};

// The random pick of a direction: rand() mod 5 chooses.
constexpr uint8_t kRandomDirections[5] = {2, 0, 14, 12, 10};

}  // namespace

const TargetHitSetRow* FindTargetHitRow(uint32_t id) {
    return FindEffectRow(kRows, id);
}

CTargetHitTableEffect::CTargetHitTableEffect(uint32_t id) : m_pRow(FindTargetHitRow(id)) {
    // An id without a row keeps the base's settings, and AttachLight then makes no animation.
    if (!m_pRow) return;
    // The option sets T1 to T7: the casting motion, when the targets are
    // hit, lifted, the light's radius (none at 0), the second animation on
    // the caster.
    struct Options {
        uint8_t motion;
        int32_t hitMode;
        uint8_t lifted, lightRadius, secondOnCaster;
    };
    // Indexed by the value of TargetHitSet, so the order must match the enum. Id 154 uses T6,
    // index 5: motion 5, hit when placed, lifted.
    static constexpr Options kSets[] = {
        {11, TARGET_HIT_WHEN_PLAYED, 0, 3, 0}, {11, TARGET_HIT_WHEN_PLAYED, 0, 0, 1},
        {4, TARGET_HIT_WHEN_PLACED, 0, 0, 0},  {25, TARGET_HIT_WHEN_PLACED, 1, 0, 0},
        {4, TARGET_HIT_WHEN_PLACED, 1, 0, 0},  {5, TARGET_HIT_WHEN_PLACED, 1, 0, 0},
        {6, TARGET_HIT_WHEN_PLACED, 0, 0, 0},
    };
    const Options& o = kSets[size_t(m_pRow->set)];
    m_castingMotion = o.motion;
    m_hitMode = o.hitMode;
    m_lifted = o.lifted;
    m_usesLight = o.lightRadius != 0;
    m_lightRadius = o.lightRadius;
    m_secondAni = m_onCaster = o.secondOnCaster;
}

bool CTargetHitTableEffect::AttachLight() {
    if (m_pRow) {
        auto make = [this](const TargetHitAni& a) {
            // The marker 0xFF must be replaced before the animation is made. A rand() of 13 gives
            // index 3, direction 12.
            const uint8_t direction =
                a.direction == RANDOM_FIVE_DIRECTION ? kRandomDirections[std::rand() % 5] : a.direction;
            return CreateAniObject(a.index, a.motion, direction, a.play, 0, a.layer);
        };
        m_pAni1 = make(m_pRow->first);
        if (m_pRow->second.index) m_pAni2 = make(m_pRow->second);
    }
    return CTargetHitEffect::AttachLight();
}

void RegisterTargetHitTableEffects(CEffectFactory& factory) {
    RegisterEffectRows<CTargetHitTableEffect, kRows>(factory);
}
