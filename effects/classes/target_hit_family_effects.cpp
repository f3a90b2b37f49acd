/*
 * Builds ten skill effects from constant rows that give the casting motion, the animation and the
 * moment the hits land. Each constructor hands its row to CTargetHitRowEffect, which sets the
 * base's options from it and later makes the animation. Four of the classes keep the inherited hit
 * handling. The other six override HitAllTargets and count their calls in m_nextTarget, so asking
 * again either moves on to the next target or does nothing more.
 */
#include "effects/classes/target_hit_family_effects.h"

#include "effects/base/effect_player_mgr.h"
#include "world/chars/char.h"

namespace {

constexpr TargetHitRow ROW_156{
    .castingMotion = 4, .hitMode = TARGET_HIT_WHEN_PLACED, .lifted = 1, .ani = 793, .motion = 0, .play = 0};
constexpr TargetHitRow ROW_157{.castingMotion = 7,
                               .hitMode = TARGET_HIT_WHEN_PLACED,
                               .onCaster = 1,
                               .ani = 1133,
                               .motion = 0,
                               .layer = 4};
constexpr TargetHitRow ROW_159{
    .castingMotion = 25, .hitMode = TARGET_HIT_WHEN_PLACED, .lifted = 1, .ani = 1223, .motion = 0, .play = 0};
constexpr TargetHitRow ROW_169{
    .castingMotion = 4, .hitMode = TARGET_HIT_WHEN_PLACED, .ani = 1060, .motion = 0, .play = 0};
constexpr TargetHitRow ROW_171{
    .castingMotion = 6, .hitMode = TARGET_HIT_AT_HIT_FRAME, .ani = 3973, .motion = 0};
constexpr TargetHitRow ROW_172{
    .castingMotion = 5, .hitMode = TARGET_HIT_AT_HIT_FRAME, .ani = 4052, .motion = 11};
// The random direction is resolved by RowDirection when the animation is made, so each making of
// it may face another of the eight even directions 0 to 14.
constexpr TargetHitRow ROW_173{.castingMotion = 5,
                               .hitMode = TARGET_HIT_AT_HIT_FRAME,
                               .ani = 4088,
                               .motion = 12,
                               .direction = ROW_DIRECTION_RANDOM_8};
constexpr TargetHitRow ROW_174{
    .castingMotion = 11, .hitMode = TARGET_HIT_AT_HIT_FRAME, .ani = 4186, .motion = 12};
constexpr TargetHitRow ROW_176{
    .castingMotion = 4, .hitMode = TARGET_HIT_AT_HIT_FRAME, .ani = 4340, .motion = 11};
constexpr TargetHitRow ROW_177{
    .castingMotion = 11, .hitMode = TARGET_HIT_WHEN_PLACED, .ani = 4412, .motion = 17};

}  // namespace

CStepwiseHitEffect::CStepwiseHitEffect(const TargetHitRow& row, int32_t limit)
    : CTargetHitRowEffect(row), m_limit(limit) {}

// With a limit of 4 and two targets, calls one and two hit entries 0 and 1, calls three and four
// hit nothing but still advance the count, and later calls return at once. The answer is true on
// every path, so it does not tell whether a hit landed.
bool CStepwiseHitEffect::HitAllTargets(bool endAfterwards) {
    CChar* caster = CasterById();
    // The caster is looked up by id on each call and may be gone by then; the effect ends, because
    // ApplyHit needs a caster.
    if (!caster) {
        End();
        return true;
    }
    if (m_nextTarget >= m_limit || !Record()) return true;
    // TargetAt answers null at or past the target count: nothing is read there.
    if (CChar* target = TargetAt(size_t(m_nextTarget)))
        ApplyHit(caster, target, 0, TargetValueAt(size_t(m_nextTarget)));
    ++m_nextTarget;
    if (endAfterwards) End();
    return true;
}

CSweepStrikeEffect::CSweepStrikeEffect() : CTargetHitRowEffect(ROW_177) {}

bool CSweepStrikeEffect::HitAllTargets(bool endAfterwards) {
    CChar* caster = CasterById();
    if (!caster) {
        End();
        return true;
    }
    // m_nextTarget serves as a done flag here: it goes from 0 to 1 after the one sweep, so a
    // repeated call cannot hit the targets twice.
    if (m_nextTarget >= 1 || !Record()) return true;
    for (size_t n = 0; n < TargetCount(); ++n)
        if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
    ++m_nextTarget;
    if (endAfterwards) End();
    return true;
}

CTargetFlashEffect::CTargetFlashEffect() : CTargetHitRowEffect(ROW_156) {}
CCasterGlowEffect::CCasterGlowEffect() : CTargetHitRowEffect(ROW_157) {}
CTargetRiseEffect::CTargetRiseEffect() : CTargetHitRowEffect(ROW_159) {}
CTargetImpactEffect::CTargetImpactEffect() : CTargetHitRowEffect(ROW_169) {}
// The second argument is the number of calls that count, not the number of targets present.
CChainStrikeEffect::CChainStrikeEffect() : CStepwiseHitEffect(ROW_171, 4) {}
CFiveStrikeEffect::CFiveStrikeEffect() : CStepwiseHitEffect(ROW_172, 5) {}
CRandomSlashEffect::CRandomSlashEffect() : CStepwiseHitEffect(ROW_173, 3) {}
CTripleStrikeEffect::CTripleStrikeEffect() : CStepwiseHitEffect(ROW_174, 3) {}
CSingleStrikeEffect::CSingleStrikeEffect() : CStepwiseHitEffect(ROW_176, 1) {}

void RegisterTargetHitFamilyEffects(CEffectFactory& factory) {
    factory.Set(156, CEffectFactory::MakeOf<CTargetFlashEffect>);
    factory.Set(157, CEffectFactory::MakeOf<CCasterGlowEffect>);
    factory.Set(159, CEffectFactory::MakeOf<CTargetRiseEffect>);
    factory.Set(169, CEffectFactory::MakeOf<CTargetImpactEffect>);
    factory.Set(171, CEffectFactory::MakeOf<CChainStrikeEffect>);
    factory.Set(172, CEffectFactory::MakeOf<CFiveStrikeEffect>);
    factory.Set(173, CEffectFactory::MakeOf<CRandomSlashEffect>);
    factory.Set(174, CEffectFactory::MakeOf<CTripleStrikeEffect>);
    factory.Set(176, CEffectFactory::MakeOf<CSingleStrikeEffect>);
    factory.Set(177, CEffectFactory::MakeOf<CSweepStrikeEffect>);
}
