/*
 * Implements fourteen effects that differ only in their values. Twelve take a TargetHitRow: the
 * constructor copies the timing, light and placement options into the base, and AttachLight makes
 * the animation from the rest of the row. The other two give only a casting motion and an
 * animation number, and make their animation in CreateAnis. The row class also serves effects
 * defined outside this set, which pass in rows of their own.
 */
#include "effects/classes/target_row_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"

namespace {

constexpr uint32_t TARGET_ANI_LAYER = 6;

// A field left out takes the default of TargetHitRow: this row hits when its animation has played,
// has no light, faces direction 2, starts playing and lies on layer 6. Changing a default there
// changes each row that omits the field.
constexpr TargetHitRow ROW_58{.castingMotion = 4, .ani = 2732, .motion = 11};
constexpr TargetHitRow ROW_63{.castingMotion = 5, .ani = 968, .motion = 1};
constexpr TargetHitRow ROW_64{.castingMotion = 4, .ani = 511, .motion = 5};
constexpr TargetHitRow ROW_73{.castingMotion = 5, .lightRadius = 3, .ani = 1244, .motion = 9};
constexpr TargetHitRow ROW_74{.castingMotion = 11,
                              .hitMode = TARGET_HIT_WHEN_PLACED,
                              .lightRadius = 3,
                              .ani = 590,
                              .motion = 0,
                              .layer = 4};
constexpr TargetHitRow ROW_77{.castingMotion = 5, .lightRadius = 1, .ani = 1689, .motion = 6};
constexpr TargetHitRow ROW_78{.castingMotion = 4, .lifted = 1, .ani = 1693, .motion = 6};
constexpr TargetHitRow ROW_79{.castingMotion = 5, .ani = 1693, .motion = 7};
constexpr TargetHitRow ROW_80{
    .castingMotion = 4, .ani = 1859, .motion = 8, .direction = ROW_DIRECTION_RANDOM_3};
constexpr TargetHitRow ROW_81{.castingMotion = 4, .ani = 1872, .motion = 11};
constexpr TargetHitRow ROW_83{
    .castingMotion = 4, .hitMode = TARGET_HIT_AT_HIT_FRAME, .ani = 2487, .motion = 11};
constexpr TargetHitRow ROW_86{.castingMotion = 4, .ani = 517, .motion = 0};

// Turns a row's direction into the one handed to CreateAniObject. The negative values are markers
// and must not get through; other values pass unchanged. With a rand() of 10, the choice of three
// gives index 1, direction 0, and the choice of eight gives 2 * 2 = 4.
int32_t RowDirection(int8_t direction) {
    static const int32_t kOfThree[3] = {2, 0, 14};
    if (direction == ROW_DIRECTION_RANDOM_3) return kOfThree[std::rand() % 3];
    if (direction == ROW_DIRECTION_RANDOM_8) return 2 * (std::rand() % 8);
    return direction;
}

}  // namespace

// The row is kept by reference and read again in AttachLight, so it must outlive the effect. Pass
// a constant with static storage, not a temporary.
CTargetHitRowEffect::CTargetHitRowEffect(const TargetHitRow& row) : m_row(row) {
    m_castingMotion = row.castingMotion;
    m_hitMode = row.hitMode;
    m_usesLight = row.lightRadius != 0;
    m_lightRadius = row.lightRadius;
    m_lifted = row.lifted;
    m_onCaster = row.onCaster;
}

// The direction is drawn anew on each call, so a row with a random direction can face another way
// when its animation is made again.
bool CTargetHitRowEffect::AttachLight() {
    m_pAni1 =
        CreateAniObject(m_row.ani, m_row.motion, RowDirection(m_row.direction), m_row.play, 0, m_row.layer);
    return CTargetHitEffect::AttachLight();
}

CTargetAniRowEffect::CTargetAniRowEffect(uint8_t castingMotion, uint16_t ani) : m_ani(ani) {
    m_castingMotion = castingMotion;
}

bool CTargetAniRowEffect::CreateAnis() {
    // The check keeps an animation that already exists, so a repeated call does not replace it. It
    // is made with motion 0, direction 2 and not playing.
    if (!m_pAni1) m_pAni1 = CreateAniObject(m_ani, 0, 2, 0, 0, TARGET_ANI_LAYER);
    return true;
}

CEffect25::CEffect25() : CTargetAniRowEffect(11, 3227) {}
CEffect30::CEffect30() : CTargetAniRowEffect(6, 3208) {}
CEffect58::CEffect58() : CTargetHitRowEffect(ROW_58) {}
CEffect63::CEffect63() : CTargetHitRowEffect(ROW_63) {}
CEffect64::CEffect64() : CTargetHitRowEffect(ROW_64) {}
CEffect73::CEffect73() : CTargetHitRowEffect(ROW_73) {}
CEffect74::CEffect74() : CTargetHitRowEffect(ROW_74) {}
CEffect77::CEffect77() : CTargetHitRowEffect(ROW_77) {}
CEffect78::CEffect78() : CTargetHitRowEffect(ROW_78) {}
CEffect79::CEffect79() : CTargetHitRowEffect(ROW_79) {}
CEffect80::CEffect80() : CTargetHitRowEffect(ROW_80) {}
CEffect81::CEffect81() : CTargetHitRowEffect(ROW_81) {}
CEffect83::CEffect83() : CTargetHitRowEffect(ROW_83) {}
CEffect86::CEffect86() : CTargetHitRowEffect(ROW_86) {}

void RegisterTargetRowEffects(CEffectFactory& factory) {
    factory.Set(25, CEffectFactory::MakeOf<CEffect25>);
    factory.Set(30, CEffectFactory::MakeOf<CEffect30>);
    factory.Set(58, CEffectFactory::MakeOf<CEffect58>);
    factory.Set(63, CEffectFactory::MakeOf<CEffect63>);
    factory.Set(64, CEffectFactory::MakeOf<CEffect64>);
    factory.Set(73, CEffectFactory::MakeOf<CEffect73>);
    factory.Set(74, CEffectFactory::MakeOf<CEffect74>);
    factory.Set(77, CEffectFactory::MakeOf<CEffect77>);
    factory.Set(78, CEffectFactory::MakeOf<CEffect78>);
    factory.Set(79, CEffectFactory::MakeOf<CEffect79>);
    factory.Set(80, CEffectFactory::MakeOf<CEffect80>);
    factory.Set(81, CEffectFactory::MakeOf<CEffect81>);
    factory.Set(83, CEffectFactory::MakeOf<CEffect83>);
    factory.Set(86, CEffectFactory::MakeOf<CEffect86>);
}
