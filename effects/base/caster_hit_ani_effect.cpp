/*
 * Drives effects from the hit flags of their caster's motion. The first Process call that finds a
 * caster starts the motion and returns; later calls consume hit flags, either to show one
 * animation on the caster or to hit the targets in turn.
 */
#include "effects/base/caster_hit_ani_effect.h"

#include "anim/ani_object.h"
#include "world/chars/char.h"

bool CCasterHitAniEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER | NEED_FIRST_TARGET);
    if (!caster) return true;
    if (!IsStarted()) {
        PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    // Once m_done is set, the test stops before the consuming calls, so later hit flags are left
    // alone.
    if (!m_done && (ConsumeHitFlag2(caster) || ConsumeHitFlag(caster))) {
        PlayFollowingChar(CreateAniObject(m_aniIndex, m_motion, m_direction, 1, 0, m_layer), caster);
        m_done = 1;
    }
    return true;
}

CSingleAniEffect::CSingleAniEffect() = default;

CSingleAniEffect::~CSingleAniEffect() {
    CSingleAniEffect::ReleaseEffectAni();
}

void CSingleAniEffect::ReleaseEffectAni() {
    m_pAni.reset();
}

bool CSingleAniEffect::QueueAni() {
    QueueForDraw(m_pAni.get());
    return true;
}

bool CCasterMotionEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER);
    if (!caster) return true;
    if (!IsStarted()) {
        if (CChar* first = TargetAt(0)) FaceChar(caster, first);
        m_hitCount = int32_t(TargetCount());
        m_nextHit = 0;
        PlayCasterMotion(caster, m_casterMotion);
        Start();
        return true;
    }
    if (ConsumeHitFlag(caster)) HitNextTarget(caster);
    if (!CasterMotionEnded(caster, m_casterMotion)) return true;
    // The effect ends after the motion has ended and the index has reached the target count taken
    // at the start.
    if (m_nextHit != m_hitCount) return true;
    End();
    return true;
}

void CCasterMotionEffect::HitNextTarget(CChar* caster) {
    if (CChar* target = TargetAt(size_t(m_nextHit)))
        ApplyHit(caster, target, 0, TargetValueAt(size_t(m_nextHit)));
    // The index moves on even when the target is gone, or the count would never be reached.
    ++m_nextHit;
}
