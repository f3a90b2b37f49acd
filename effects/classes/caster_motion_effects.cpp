/*
 * Runs skill effects that are paced by the caster's own motion. Each Process asks for a usable
 * caster, turns it and starts a motion in its first frame, and in later frames acts on hit signals
 * or on the end of that motion. Two families share one Process and differ in a virtual hook: the
 * motion hits in OnHitFrame, the heavy sweeps in OnSignal. Asking for a hit signal uses it up, so
 * the place and order of those calls decide which signals count.
 */
#include "effects/classes/caster_motion_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/error_box.h"
#include "data/skill_table_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t EFFECT_LAYER_FRONT = 6;
constexpr uint32_t EFFECT_LAYER_BACK = 4;
// The fourth kind of player (type index 3) swings where the others raise.
constexpr int32_t ALT_MOTION_TYPE = 3;
constexpr uint8_t ALT_MOTION_DEFAULT = 11;
constexpr uint8_t ALT_MOTION_OF_TYPE = 4;
constexpr uint8_t ZILPUNGSA_MOTION = 25;
constexpr uint8_t SLAM_FIRST_MOTION = 4;
constexpr uint8_t SLAM_SECOND_MOTION = 5;
constexpr uint8_t DELAYED_BLAST_MOTION = 12;
constexpr uint8_t REPEAT_MOTION = 4;

// The sweeps' random direction of a hit animation.
uint8_t RandomSweepDirection() {
    static const uint8_t kDirections[5] = {2, 0, 14, 12, 10};
    return kDirections[std::rand() % 5];
}

}  // namespace

// ---- Ids 3, 47, 49-54 ----

bool CMotionHitEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER);
    if (!caster) return true;
    if (!IsStarted()) {
        if (CChar* first = TargetAt(0)) FaceChar(caster, first);
        PlayCasterMotion(caster, m_motion);
        Start();
        return true;
    }
    // The signal is read before the motion's end is tested, so a hit that falls in the last frame
    // still lands. OnHitFrame is virtual and may end the effect itself, hence the second look at
    // IsFinished.
    if (ConsumeHitFlag(caster)) OnHitFrame(caster);
    if (!IsFinished() && CasterMotionEnded(caster, m_motion)) End();
    return true;
}

// Hits the first target only. If it is gone the signal passes without a hit, and the effect runs
// on to the end of the motion.
bool CMotionHitEffect::OnHitFrame(CChar* caster) {
    if (CChar* first = TargetAt(0)) ApplyHit(caster, first, 0, TargetValueAt(0));
    return true;
}

// Shows a spark on each target and hits it, in list order. A missing target stops the loop, so
// those after it get neither; Process does not read the result.
bool CMotionSweepEffect::OnHitFrame(CChar* caster) {
    for (size_t n = 0; n < TargetCount(); ++n) {
        CChar* target = TargetAt(n);
        if (!target) return false;
        const uint8_t direction = RandomSweepDirection();
        std::unique_ptr<CAniObject> hit = CreateWeaponSpark(caster, target, direction, EFFECT_LAYER_FRONT);
        CAniObject* body = target->GetAniObject();
        // Half the body's height puts the spark at the middle of the target: 60 gives 30, and no
        // body gives ground level. The spark is handed over here and must not be used afterwards.
        PlayAtMapPoint(std::move(hit), target->m_x, target->m_y, body ? body->GetHeight() / 2 : 0);
        ApplyHit(caster, target, 0, TargetValueAt(n));
    }
    return true;
}

// ---- Id 37 ----

void CMotionHitAltEffect::SelectMotion(CChar* character) {
    // The type index is asked for only when the character is a player, so every other kind, and a
    // null character, takes the default motion.
    const bool alt = character && character->GetKind() == CHAR_KIND_PLAYER &&
                     GetCharTypeIndex(character->GetResourceId()) == ALT_MOTION_TYPE;
    m_motion = alt ? ALT_MOTION_OF_TYPE : ALT_MOTION_DEFAULT;
}

bool CMotionHitAltEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER);
    if (!caster) return true;
    if (!IsStarted()) {
        SelectMotion(caster);
        if (CChar* first = TargetAt(0); first && first != caster) FaceChar(caster, first);
        PlayCasterMotion(caster, m_motion);
        Start();
        return true;
    }
    // No hit is applied in this Process; the motion alone decides how long the effect lasts.
    if (CasterMotionEnded(caster, m_motion)) End();
    return true;
}

// ---- Id 15 ----

bool CSE_ZILPUNGSA::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        FaceChar(caster, first);
        PlayCasterMotion(caster, ZILPUNGSA_MOTION);
        m_nextTarget = 0;
        m_shown = 0;
        Start();
        return true;
    }
    // Until the signal comes, nothing below this block runs, and the frame that shows the
    // animation lands no hit. With three targets the hits fall in the three frames after it.
    if (!m_shown) {
        if (!ConsumeHitFlag(caster)) return true;
        const CSkillHitMsg* record = Record();
        const int32_t motion =
            int32_t(g_pSkillTableMgr
                        ? g_pSkillTableMgr->GetLevelByte12(SkillIdToRow(record->m_skillId), record->m_level)
                        : 0) -
            1;
        // The table counts motions from 1: a byte of 3 gives motion 2. A byte of 0, or no table at
        // all, gives -1, and the effect ends before any hit is applied.
        if (motion < 0) {
            ReportError("CSE_ZILPUNGSA Error : Motion ID : %d", motion);
            End();
            return true;
        }
        CAniObject* body = caster->GetAniObject();
        // The animation takes the direction of the caster's body, not the target's, and falls back
        // to 2 when the caster has no body.
        PlayOnCharacter(CreateAniObject(ZILPUNGSA_ANI, uint32_t(motion), body ? body->m_direction : 2, 1, 0,
                                        EFFECT_LAYER_FRONT),
                        first);
        m_shown = 1;
        return true;
    }
    if (size_t(m_nextTarget) < TargetCount()) {
        ApplyHit(caster, TargetAt(size_t(m_nextTarget)), 0, TargetValueAt(size_t(m_nextTarget)));
        ++m_nextTarget;
        return true;
    }
    // Reached only when every target has had its turn, so a motion that ends early cannot cut off
    // the remaining hits.
    if (CasterMotionEnded(caster, ZILPUNGSA_MOTION)) End();
    return true;
}

// ---- Id 16 ----

bool CGroundSlamEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER);
    if (!caster) return true;
    const CSkillHitMsg* record = Record();
    if (!IsStarted()) {
        FaceCell(caster, int32_t(record->m_x), int32_t(record->m_y));
        PlayCasterMotion(caster, SLAM_FIRST_MOTION);
        m_stage = 0;
        Start();
        return true;
    }
    // Stage 0 waits for the end of the first motion, stage 1 for a signal of the second, and the
    // default case, stage 2, for the end of the second. At most one stage is passed in a frame.
    switch (m_stage) {
        case 0:
            if (CasterMotionEnded(caster, SLAM_FIRST_MOTION)) {
                m_stage = 1;
                FaceCell(caster, int32_t(record->m_x), int32_t(record->m_y));
                ConsumeHitFlag(caster);  // a signal of the first motion does not count
                PlayCasterMotion(caster, SLAM_SECOND_MOTION);
            }
            break;
        case 1:
            if (ConsumeHitFlag(caster)) {
                for (size_t n = 0; n < TargetCount(); ++n) ApplyHit(caster, TargetAt(n), 0, TargetValueAt(n));
                // The slam appears on the skill's target cell, not on a target, so it shows even
                // when the target list is empty.
                PlayAtMapPoint(CreateAniObject(GROUND_SLAM_ANI, 0, 2, 1, 0, EFFECT_LAYER_FRONT),
                               TargetCellMapX(), TargetCellMapY(), 0, 0);
                m_stage = 2;
            }
            break;
        default:
            if (CasterMotionEnded(caster, SLAM_SECOND_MOTION)) End();
            break;
    }
    return true;
}

// ---- Id 21 ----

bool CRepeatStrikeEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        FaceChar(caster, first);
        PlayCasterMotion(caster, REPEAT_MOTION);
        m_nextTarget = 0;
        Start();
        return true;
    }
    // One signal serves one target, and each strike but the last starts the motion again. With
    // three targets, signals one and two restart it and signal three ends the effect.
    if (!ConsumeHitFlag(caster) || size_t(m_nextTarget) >= TargetCount()) return true;
    CChar* target = TargetAt(size_t(m_nextTarget));
    if (target) ApplyHit(caster, target, 0, TargetValueAt(size_t(m_nextTarget)));
    // Counted even when the target is gone; otherwise the effect would wait on that entry and the
    // last one would not be reached.
    ++m_nextTarget;
    if (size_t(m_nextTarget) == TargetCount()) {
        End();
        return true;
    }
    if (target) FaceChar(caster, target);
    PlayCasterMotion(caster, REPEAT_MOTION);
    return true;
}

// ---- Id 28 ----

bool CDelayedBlastEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_TARGETS);
    if (!caster) return true;
    if (!IsStarted()) {
        m_shown = 0;
        FaceCell(caster, int32_t(Record()->m_x), int32_t(Record()->m_y));
        PlayCasterMotion(caster, DELAYED_BLAST_MOTION);
        Start();
        return true;
    }
    if (!m_shown) {
        if (!ConsumeHitFlag2(caster)) return true;
        m_shown = 1;
        // Two animations at the same point, one on the front layer and one on the back. The
        // targets get such a pair too, with motions 2 and 3.
        PlayAtMapPoint(CreateAniObject(DELAYED_BLAST_ANI, 0, 2, 1, 0, EFFECT_LAYER_FRONT), caster->m_x,
                       caster->m_y, 0);
        PlayAtMapPoint(CreateAniObject(DELAYED_BLAST_ANI, 1, 2, 1, 0, EFFECT_LAYER_BACK), caster->m_x,
                       caster->m_y, 0);
        m_shownTime = plat::timeGetTime();
        return true;
    }
    // The wait runs from the moment the caster's pair was shown, not from the start of the effect,
    // and must be exceeded, not just reached.
    if (plat::timeGetTime() - m_shownTime <= DELAYED_BLAST_MS) return true;
    for (size_t n = 0; n < TargetCount(); ++n) {
        CChar* target = TargetAt(n);
        // A target that left during the wait is passed over; the others still get their blast and
        // hit.
        if (!target) continue;
        PlayAtMapPoint(CreateAniObject(DELAYED_BLAST_ANI, 2, 2, 1, 0, EFFECT_LAYER_BACK), target->m_x,
                       target->m_y, 0);
        PlayAtMapPoint(CreateAniObject(DELAYED_BLAST_ANI, 3, 2, 1, 0, EFFECT_LAYER_FRONT), target->m_x,
                       target->m_y, 0);
        ApplyHit(caster, target, NO_DEFAULT_SPARK, TargetValueAt(n));
    }
    // All hits land in this one frame and the effect ends with them, without waiting for the
    // caster's motion.
    End();
    return true;
}

// ---- Ids 42, 45, 46 ----

bool CHeavySweepEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_TARGETS);
    if (!caster) return true;
    if (!IsStarted()) {
        PlayCasterMotion(caster, SweepMotion());
        FaceCell(caster, int32_t(Record()->m_x), int32_t(Record()->m_y));
        m_done = 0;
        Start();
        return true;
    }
    // m_done is tested first, so OnSignal runs once and later signals are left unread.
    if (!m_done && ConsumeHitFlag2(caster)) {
        m_done = 1;
        OnSignal(caster);
    }
    // A class whose EndsBeforeSignal is true may finish when the motion ends without a signal; the
    // others need the signal first. When the signal and the end fall in one frame, the hits still
    // go out before End.
    if ((m_done || EndsBeforeSignal()) && CasterMotionEnded(caster, SweepMotion())) End();
    return true;
}

void CHeavySweepEffect::OnSignal(CChar* caster) {
    for (size_t n = 0; n < TargetCount(); ++n) ApplyHit(caster, TargetAt(n), 0, TargetValueAt(n));
}

// Replaces the plain sweep, so it has to apply the hits itself; the burst is added only on targets
// that are still there.
void CTargetBurstEffect::OnSignal(CChar* caster) {
    for (size_t n = 0; n < TargetCount(); ++n) {
        CChar* target = TargetAt(n);
        ApplyHit(caster, target, 0, TargetValueAt(n));
        if (target)
            PlayOnCharacter(CreateAniObject(TARGET_BURST_ANI, 13, 2, 1, 0, EFFECT_LAYER_FRONT), target);
    }
}

void CScreenFlashSkillEffect::OnSignal(CChar*) {
    // Checked before the flash is made, because without the play manager nothing would take it
    // over.
    if (TargetCount() == 0 || !g_pAniPlayMgr) return;
    std::unique_ptr<CAniObject> flash = CreateAniObject(TARGET_BURST_ANI, 8, 2, 1, 0, EFFECT_LAYER_FRONT);
    // The flash is placed in screen coordinates, so it does not follow the map: a screen of 800 by
    // 600 gives (400, 300).
    flash->SetScreenPosition(g_config.m_screenWidth / 2, g_config.m_screenHeight / 2, 0);
    // release gives up ownership, so from here on this effect no longer deletes the flash.
    g_pAniPlayMgr->Add(flash.release(), 1, 1);
}

// Ties effect ids to classes. The ids do not follow the numbers in the class names:
// CMotionHit5Effect and CMotionHit6Effect have 49 and 50, but CMotionHit7Effect has 47.
void RegisterCasterMotionEffects(CEffectFactory& factory) {
    factory.Set(3, CEffectFactory::MakeOf<CMotionHitEffect>);
    factory.Set(15, CEffectFactory::MakeOf<CSE_ZILPUNGSA>);
    factory.Set(16, CEffectFactory::MakeOf<CGroundSlamEffect>);
    factory.Set(21, CEffectFactory::MakeOf<CRepeatStrikeEffect>);
    factory.Set(28, CEffectFactory::MakeOf<CDelayedBlastEffect>);
    factory.Set(37, CEffectFactory::MakeOf<CMotionHitAltEffect>);
    factory.Set(42, CEffectFactory::MakeOf<CHeavySweepEffect>);
    factory.Set(45, CEffectFactory::MakeOf<CTargetBurstEffect>);
    factory.Set(46, CEffectFactory::MakeOf<CScreenFlashSkillEffect>);
    factory.Set(47, CEffectFactory::MakeOf<CMotionHit7Effect>);
    factory.Set(49, CEffectFactory::MakeOf<CMotionHit5Effect>);
    factory.Set(50, CEffectFactory::MakeOf<CMotionHit6Effect>);
    factory.Set(51, CEffectFactory::MakeOf<CMotionSweepEffect>);
    factory.Set(52, CEffectFactory::MakeOf<CMotionSweep5Effect>);
    factory.Set(53, CEffectFactory::MakeOf<CMotionSweep6Effect>);
    factory.Set(54, CEffectFactory::MakeOf<CMotionSweep7Effect>);
}
