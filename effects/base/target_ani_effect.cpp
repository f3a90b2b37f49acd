/*
 * Shows one or two animations on the first target or on the skill's target cell. The first call of
 * Process makes them, turns the caster and starts its motion; later calls wait for a hit signal,
 * put the animations down, then move and update them until the first has played. A missing first
 * target ends the effect at any stage, even on a cell, while the caster is needed only until the
 * animations are placed.
 */
#include "effects/base/target_ani_effect.h"

#include "anim/ani_object.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

CTargetAniEffect::~CTargetAniEffect() {
    CTargetAniEffect::ReleaseAnis();
}

void CTargetAniEffect::ReleaseAnis() {
    // The draw list must let go of the pointers before the resets below delete the objects. On a
    // cell nothing was added to a list.
    if (m_placed && !m_onCell) RemoveFromCharDrawList(m_anchorId, m_pAni1.get(), m_pAni2.get());
    m_pAni1.reset();
    m_pAni2.reset();
    RemoveEffectLight(m_light);
}

bool CTargetAniEffect::Draw() {
    if (m_placed && m_onCell && !IsFinished()) {
        QueueForDraw(m_pAni1.get());
        if (m_secondAni) QueueForDraw(m_pAni2.get());
    }
    return true;
}

bool CTargetAniEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = ActionCaster();
    CChar* first = TargetAt(0);
    if (!first) {
        End();
        return true;
    }
    if (!IsStarted()) {
        if (!caster) {
            End();
            return true;
        }
        CreateAnis();
        if (m_usesLight) m_light = AddEffectLight(m_lightRadius);
        if (!m_noTurning) {
            if (m_onCell)
                FaceCell(caster, TargetCellMapX() / 24, TargetCellMapY() / 12);
            else
                FaceChar(caster, first);
        }
        if (!m_noHitFrameWait) PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    CAniObject* anis[2] = {m_pAni1.get(), m_secondAni ? m_pAni2.get() : nullptr};
    CAniObject* body = first->GetAniObject();
    if (!m_placed) {
        if (!caster) {
            End();
            return true;
        }
        // The second counter is asked first; the first only when it said no.
        if (!m_noHitFrameWait && !ConsumeHitFlag2(caster) && !ConsumeHitFlag(caster)) return true;
        for (CAniObject* ani : anis) {
            if (!ani) continue;
            if (m_onCell) {
                ani->SetMapPosition(TargetCellMapX(), TargetCellMapY(), 0);
            } else {
                first->AddDrawObject(ani);
                if (body) ani->SetScreenPosition(body->m_screenX, body->m_screenY, 0);
            }
            ani->Play(false);
        }
        m_anchorId = first->GetCharId();
        m_placed = 1;
        return true;
    }
    // Set in an earlier frame, so the effect ends one frame after the first animation has played.
    if (m_done) {
        End();
        return true;
    }
    for (CAniObject* ani : anis) {
        if (!ani) continue;
        if (m_onCell)
            ani->SetMapPosition(TargetCellMapX(), TargetCellMapY(), 0);
        else if (body)
            ani->SetScreenPosition(body->m_screenX, body->m_screenY, 0);
        ani->Update();
    }
    MoveEffectLight(m_light, anis[0]);
    // Only the first animation decides the end; the second is not waited for.
    if (HasPlayed(anis[0])) m_done = 1;
    return true;
}
