/*
 * Steps skill effects whose hits wait on the caster's motion. Each Process is written to be called
 * again and again: the first call that finds a caster sets up the motion and calls Start, and
 * later calls poll the caster's hit flag or the state of an animation and move a small phase
 * counter on. Hits go out through ApplyHit or HitAllTargets, with values taken from the use's
 * record. Effects that put an animation in a character's draw list also keep that character's id,
 * so that the destructor can take the animation out again. The table at the end ties each class to
 * its effect id.
 */
#include "effects/classes/caster_timed_effects.h"

#include <algorithm>
#include <iterator>

#include "anim/ani_object.h"
#include "core/util.h"
#include "data/skill_table_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "net/handlers/char_records.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t LAYER_FRONT = 6;
constexpr uint32_t FLASH_ANI = 3203;
constexpr uint32_t FLASH_MOTION = 5;
constexpr uint32_t WAVE_IMPACT_ANI = 3209;
constexpr uint32_t WAVE_MOTION_BASE = 18;
constexpr uint32_t STRIKE_ANI = 3210;
constexpr int32_t NO_SPARK = 999;
constexpr uint32_t POSE_MOTION = 13;
constexpr uint32_t SLAM_ANI = 130;
constexpr uint32_t SLAM_MOTION = 7;
constexpr uint32_t ALL_TARGETS_ANI = 333;
constexpr int32_t TRIPLE_WAVES = 3;

}  // namespace

// ---- Id 24 ----

bool CCasterFlashEffect::Draw() {
    // The animation exists from the start, but it is queued only in phase 1, so nothing shows
    // before the hit frame or after it has played.
    if (IsStarted() && !IsFinished() && m_phase == 1) QueueAni();
    return true;
}

bool CCasterFlashEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    if (!IsStarted()) {
        m_pAni = CreateAniObject(FLASH_ANI, 0, 2, 0, 0, LAYER_FRONT);
        PlayCasterMotion(caster, FLASH_MOTION);
        Start();
        return true;
    }
    // Phase 0 runs on into phase 1 within the same call, so the animation is already placed on the
    // caster when Draw first queues it.
    if (m_phase == 0) {
        if (!ConsumeHitFlag(caster)) return true;
        m_pAni->Play(false);
        m_phase = 1;
    }
    if (m_phase == 1) {
        PlaceOnChar(m_pAni.get(), caster);
        if (HasPlayed(m_pAni.get())) m_phase = 2;
        return true;
    }
    // Reached in phase 2 only. The phase 1 branch returns even when it has just moved on, so the
    // hits land one call after the animation is found to have played.
    HitAllTargets(true);
    return true;
}

// ---- Id 31 ----

bool CWaveBlastEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    if (!IsStarted()) {
        const CSkillHitMsg* record = Record();
        // The count is taken once, so the batches below divide the same total at every hit frame.
        m_targetCount = int32_t(TargetCount());
        m_waveCount = g_pSkillTableMgr
                          ? g_pSkillTableMgr->GetLevelByte12(SkillIdToRow(record->m_skillId), record->m_level)
                          : 0;
        m_pointX = TargetCellMapX();
        m_pointY = TargetCellMapY();
        FaceCell(caster, int32_t(record->m_x), int32_t(record->m_y));
        // The wave count picks the motion: 3 waves play motion 18 + 3 = 21.
        PlayCasterMotion(caster, uint8_t(WAVE_MOTION_BASE + uint32_t(m_waveCount)));
        Start();
        return true;
    }
    if (m_phase == 0) {
        if (!ConsumeHitFlag(caster)) return true;
        m_phase = 1;
    }
    PlayAtMapPoint(CreateAniObject(WAVE_IMPACT_ANI, 0, 2, 1, 0, LAYER_FRONT), m_pointX, m_pointY, 0);
    // A wave count of 0 counts as one wave; the last wave takes the rest, so
    // the waves never pass the count and always reach it.
    const int32_t waves = std::max(m_waveCount, 1);
    // Seven targets in 3 waves give batches of 7 / 3 = 2: entries 0-1, then 2-3, then 4-6 in the
    // last wave. With 2 targets in 3 waves the quotient is 0, and the lower bound of 1 makes each
    // wave still move forward.
    const int32_t batch = std::max(m_targetCount / waves, 1);
    ++m_wavesDone;
    const int32_t last = m_wavesDone >= waves ? m_targetCount : std::min(m_targetCount, m_nextTarget + batch);
    for (int32_t n = m_nextTarget; n < last; ++n)
        if (CChar* target = TargetAt(size_t(n))) ApplyHit(caster, target, 0, TargetValueAt(size_t(n)));
    m_nextTarget = last;
    // The end depends on the entries used up, not on the waves: 2 targets in 3 waves finish after
    // the second wave. Otherwise phase 0 waits for the next hit frame.
    if (m_nextTarget >= m_targetCount)
        End();
    else
        m_phase = 0;
    return true;
}

// ---- Id 32 ----

bool CCasterStrikeEffect::ShowOnTarget(CChar* target) {
    PlayFollowingChar(CreateAniObject(STRIKE_ANI, 0, 2, 1, 0, LAYER_FRONT), target);
    return true;
}

bool CCasterStrikeEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER);
    if (!caster) return true;
    if (!IsStarted()) {
        const CSkillHitMsg* record = Record();
        FaceRecordCell(caster, record);
        PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    // No phase guards this step, so each hit flag consumed goes through the whole target list
    // again, animation and hit together.
    if (ConsumeHitFlag(caster))
        for (size_t n = 0; n < TargetCount(); ++n)
            if (CChar* target = TargetAt(n)) {
                ShowOnTarget(target);
                ApplyHit(caster, target, NO_SPARK, TargetValueAt(n));
            }
    // Tested after the hit flag, so a hit frame seen in the same call as the motion's end still
    // lands.
    if (CasterMotionEnded(caster, m_castingMotion)) End();
    return true;
}

// ---- Id 34 ----

bool CCasterPoseEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID);
    if (!caster) return true;
    if (!IsStarted()) {
        PlayCasterMotion(caster, POSE_MOTION);
        Start();
    }
    return true;
}

// ---- Id 59 ----

CTargetSlamEffect::~CTargetSlamEffect() {
    // Virtual calls in a destructor never reach a derived class; the qualified name makes that
    // plain.
    CTargetSlamEffect::ReleaseSlamAni();
}

void CTargetSlamEffect::ReleaseSlamAni() {
    // The draw list was given a raw pointer, so the animation has to leave it before the reset
    // frees the object. After the reset the test fails, which makes a second call do nothing.
    if (m_pAni) RemoveFromCharDrawList(m_carrierId, m_pAni.get());
    m_pAni.reset();
}

bool CTargetSlamEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    // Used without a null test below, which relies on NEED_FIRST_TARGET in the call above.
    CChar* first = TargetAt(0);
    CCharData* data = caster->GetData();
    if (!IsStarted()) {
        const int direction =
            GetDirection(float(caster->m_x), float(caster->m_y), float(first->m_x), float(first->m_y));
        m_pAni = CreateAniObject(SLAM_ANI, SLAM_MOTION, direction, 1, 0, LAYER_FRONT);
        first->AddDrawObject(m_pAni.get());
        m_pAni->SetMapPosition(first->m_x, first->m_y, 0);
        m_pAni->Play(false);
        m_carrierId = first->GetCharId();
        if (data) data->m_hideByte2 = 1;
        m_phase = 1;
        Start();
        return true;
    }
    if (m_phase == 1) {
        m_pAni->Update();
        if (!HasPlayed(m_pAni.get())) return true;
        m_phase = 2;
        // The object stays in the target's draw list until it is released, so it is hidden as soon
        // as it has played.
        m_pAni->m_hidden = 1;
        if (data) data->m_hideByte2 = 0;
    }
    // Reached in the same call in which the animation is found to have played, so the hit follows
    // without an extra frame.
    ApplyHit(caster, first, 0, TargetValueAt(0));
    End();
    return true;
}

// ---- Id 60 ----

CAllTargetsAniEffect::CAllTargetsAniEffect() = default;

CAllTargetsAniEffect::~CAllTargetsAniEffect() {
    CAllTargetsAniEffect::ReleaseTargetAnis();
}

void CAllTargetsAniEffect::ReleaseTargetAnis() {
    for (int32_t n = 0; n < m_objectCount; ++n) {
        // A slot is empty when its target could not be found at the hit frame.
        if (!m_anis[n]) continue;
        RemoveFromCharDrawList(m_aniTargetIds[n], m_anis[n].get());
        m_anis[n].reset();
    }
}

void CAllTargetsAniEffect::CountObjects() {
    // Capped at the 255 slots of m_anis: with 300 targets, entries 255 to 299 get neither an
    // animation nor a hit.
    m_objectCount = int32_t(std::min(TargetCount(), std::size(m_anis)));
}

bool CAllTargetsAniEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER);
    if (!caster) return true;
    if (!IsStarted()) {
        CountObjects();
        PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    if (m_phase == 0) {
        if (ConsumeHitFlag(caster)) {
            for (int32_t n = 0; n < m_objectCount; ++n)
                if (CChar* target = TargetAt(size_t(n))) {
                    m_anis[n] = CreateAniObject(ALL_TARGETS_ANI, 0, 2, 1, 0, LAYER_FRONT);
                    m_aniTargetIds[n] = target->GetCharId();
                    target->AddDrawObject(m_anis[n].get());
                    m_anis[n]->SetMapPosition(target->m_x, target->m_y, 0);
                    m_anis[n]->Play(false);
                }
            m_phase = 1;
        }
    } else {
        // Starts as true and skips empty slots, so missing targets cannot hold back the hits of
        // the others.
        bool allPlayed = true;
        for (int32_t n = 0; n < m_objectCount; ++n)
            if (m_anis[n]) {
                m_anis[n]->Update();
                allPlayed = allPlayed && HasPlayed(m_anis[n].get());
            }
        // m_hitsDone keeps the hits to one round, since this branch goes on running while the
        // casting motion finishes.
        if (allPlayed && !m_hitsDone) {
            for (int32_t n = 0; n < m_objectCount; ++n)
                if (CChar* target = TargetAt(size_t(n)))
                    ApplyHit(caster, target, 0, TargetValueAt(size_t(n)));
            m_hitsDone = 1;
        }
    }
    // Both conditions are needed: animations that outlast the motion keep the effect alive until
    // their hits have landed.
    if (m_hitsDone && CasterMotionEnded(caster, m_castingMotion)) End();
    return true;
}

// ---- Id 95 ----

bool CTripleWaveHitEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID);
    if (!caster) return true;
    if (!IsStarted()) {
        if (const CSkillHitMsg* record = Record())
            FaceCell(caster, int32_t(record->m_x), int32_t(record->m_y));
        PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    if (ConsumeHitFlag(caster)) {
        // Waves past the third would read the entries of the first ones
        // again and, for the last group, entries past the count: they hit
        // nothing.
        const size_t count = TargetCount();
        // With 7 targets there are 7 / 3 = 2 groups: wave 0 hits entries 0 and 3, wave 1 hits 1
        // and 4, wave 2 hits 2 and 5.
        if (m_nextWave < m_waveCount)
            for (size_t j = 0; j < count / TRIPLE_WAVES; ++j) {
                const size_t n = TRIPLE_WAVES * j + size_t(m_nextWave);
                if (n >= count) break;
                if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
            }
        ++m_nextWave;
    }
    if (CasterMotionEnded(caster, m_castingMotion)) End();
    return true;
}

void RegisterCasterTimedEffects(CEffectFactory& factory) {
    factory.Set(24, CEffectFactory::MakeOf<CCasterFlashEffect>);
    factory.Set(31, CEffectFactory::MakeOf<CWaveBlastEffect>);
    factory.Set(32, CEffectFactory::MakeOf<CCasterStrikeEffect>);
    factory.Set(34, CEffectFactory::MakeOf<CCasterPoseEffect>);
    factory.Set(59, CEffectFactory::MakeOf<CTargetSlamEffect>);
    factory.Set(60, CEffectFactory::MakeOf<CAllTargetsAniEffect>);
    factory.Set(95, CEffectFactory::MakeOf<CTripleWaveHitEffect>);
}
