#include "effects/classes/target_hit_table_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"

namespace {

using T = TargetHitSet;
constexpr uint8_t R = RANDOM_FIVE_DIRECTION;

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
    for (const TargetHitSetRow& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

CTargetHitTableEffect::CTargetHitTableEffect(uint32_t id) : m_pRow(FindTargetHitRow(id)) {
    if (!m_pRow) return;
    switch (m_pRow->set) {
        case T::T1:
            m_castingMotion = 11;
            m_hitMode = TARGET_HIT_WHEN_PLAYED;
            m_usesLight = 1;
            m_lightRadius = 3;
            break;
        case T::T2:
            m_castingMotion = 11;
            m_hitMode = TARGET_HIT_WHEN_PLAYED;
            m_secondAni = 1;
            m_onCaster = 1;
            break;
        case T::T3:
            m_castingMotion = 4;
            m_hitMode = TARGET_HIT_WHEN_PLACED;
            break;
        case T::T4:
            m_castingMotion = 25;
            m_hitMode = TARGET_HIT_WHEN_PLACED;
            m_lifted = 1;
            break;
        case T::T5:
            m_castingMotion = 4;
            m_hitMode = TARGET_HIT_WHEN_PLACED;
            m_lifted = 1;
            break;
        case T::T6:
            m_castingMotion = 5;
            m_hitMode = TARGET_HIT_WHEN_PLACED;
            m_lifted = 1;
            break;
        case T::T7:
            m_castingMotion = 6;
            m_hitMode = TARGET_HIT_WHEN_PLACED;
            break;
    }
}

bool CTargetHitTableEffect::AttachLight() {
    if (m_pRow) {
        auto make = [this](const TargetHitAni& a) {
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
    factory.Set(119, CEffectFactory::MakeOf<CEffect119>);
    factory.Set(125, CEffectFactory::MakeOf<CEffect125>);
    factory.Set(131, CEffectFactory::MakeOf<CEffect131>);
    factory.Set(139, CEffectFactory::MakeOf<CEffect139>);
    factory.Set(144, CEffectFactory::MakeOf<CEffect144>);
    factory.Set(149, CEffectFactory::MakeOf<CEffect149>);
    factory.Set(152, CEffectFactory::MakeOf<CEffect152>);
    factory.Set(154, CEffectFactory::MakeOf<CEffect154>);
    factory.Set(166, CEffectFactory::MakeOf<CEffect166>);
}
