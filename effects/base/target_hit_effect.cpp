/*
 * Puts one or two animations on a character at the caster's hit signal and lands the hits at the
 * moment m_hitMode selects. Process starts the caster's motion in its first frame, places the
 * animations at a signal, then follows the anchor character until they have played. The effect
 * ends once both the animations and the caster's motion are over.
 */
#include "effects/base/target_hit_effect.h"

#include "anim/ani_object.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

void NotifyHitWeapon(CChar* caster, uint32_t value) {
    if (CCharData* data = caster ? caster->GetData() : nullptr) data->NotifyEquippedItem(value);
}

}  // namespace

CTargetHitEffect::~CTargetHitEffect() {
    CTargetHitEffect::ReleaseAnis();
}

void CTargetHitEffect::ReleaseAnis() {
    if (m_placed) RemoveFromCharDrawList(m_anchorId, m_pAni1.get(), m_pAni2.get());
    m_pAni1.reset();
    m_pAni2.reset();
    RemoveEffectLight(m_light);
}

bool CTargetHitEffect::AttachLight() {
    if (m_usesLight) m_light = AddEffectLight(m_lightRadius);
    return true;
}

bool CTargetHitEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    CAniObject* anis[2] = {m_pAni1.get(), m_secondAni ? m_pAni2.get() : nullptr};
    if (!IsStarted()) {
        AttachLight();
        // The array was filled before AttachLight, and classes make their animations in there, so
        // the pointers must be read again.
        anis[0] = m_pAni1.get();
        anis[1] = m_secondAni ? m_pAni2.get() : nullptr;
        for (CAniObject* ani : anis)
            if (ani) ani->SetOwner(caster);
        if (first != caster) FaceChar(caster, first);
        if (m_showsWeapon) NotifyHitWeapon(caster, 1);
        PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    // Both counters are read every frame, so that neither is left standing.
    const bool second = ConsumeHitFlag2(caster);
    const bool hitFrame = ConsumeHitFlag(caster);
    if (!m_placed) {
        if (second || hitFrame) {
            // Half the body's height lifts the animations to its middle: a body 80 high gives 40.
            // Without a body m_height keeps its value.
            if (m_lifted)
                if (CAniObject* body = first->GetAniObject()) m_height = body->GetHeight() / 2;
            CChar* anchor = m_onCaster ? caster : first;
            for (CAniObject* ani : anis)
                if (ani) {
                    anchor->AddDrawObject(ani);
                    ani->SetMapPosition(anchor->m_x, anchor->m_y, m_height);
                    ani->Play(false);
                }
            m_anchorId = anchor->GetCharId();
            m_placed = 1;
            if (m_hitMode == TARGET_HIT_WHEN_PLACED) HitAllTargets(false);
        }
    } else {
        // The anchor is looked up by id in each frame. When it is not found, the animations stay
        // at their last position but still update, so they can play out.
        if (CChar* anchor = g_pCharMgr ? g_pCharMgr->GetChar(m_anchorId) : nullptr)
            for (CAniObject* ani : anis)
                if (ani) ani->SetMapPosition(anchor->m_x, anchor->m_y, m_height);
        for (CAniObject* ani : anis)
            if (ani) ani->Update();
        if (m_hitMode == TARGET_HIT_AT_HIT_FRAME && hitFrame) HitAllTargets(false);
        MoveEffectLight(m_light, anis[0]);
    }
    // m_animsDone lets this block run once, so hits that wait for the played animations land a
    // single time.
    if (m_placed && !m_animsDone && HasPlayed(anis[0]) && HasPlayed(anis[1])) {
        if (m_hitMode == TARGET_HIT_WHEN_PLAYED) HitAllTargets(false);
        m_animsDone = 1;
    }
    if (m_animsDone && CasterMotionEnded(caster, m_castingMotion)) {
        if (m_showsWeapon) NotifyHitWeapon(caster, 0);
        End();
    }
    return true;
}
