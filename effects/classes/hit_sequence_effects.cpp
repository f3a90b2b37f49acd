/*
 * Runs skills whose hits wait for hit frames of the caster's motion. Each Process first gets the
 * caster for the frame; its first unfinished call faces the first target, starts the motion and
 * returns, and later calls consume hit frames, land hits and look for the end. Effect 145 moves
 * through phases, 150 counts timed bursts, and 151 and 153 share one loop over the entries and
 * differ in their motion and in what they show. Effect 147 only supplies a motion and an animation
 * to its base class.
 */
#include "effects/classes/hit_sequence_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"
#include "platform/clock.h"
#include "world/chars/char.h"

namespace {

constexpr uint32_t SEQUENCE_LAYER_FRONT = 6;
constexpr uint32_t SEQUENCE_ANI = 776;
constexpr uint32_t STRIKE_ANI_147 = 773;
constexpr uint32_t BURST_ANI = 792;
constexpr uint32_t NUMBERED_IMPACT_ANI = 782;
constexpr uint32_t BURST_MOTION = 5;
constexpr uint32_t BURST_GAP_MS = 100;
constexpr uint8_t BURSTS_AFTER_FIRST = 4;
constexpr uint8_t BURST_THAT_HITS = 2;
constexpr uint32_t SEQUENCE_MOTION_BASE = 18;

// Used as the height of an impact at the middle of the body; without a character or body it is 0,
// at the feet.
int32_t HalfHeight(CChar* character) {
    CAniObject* body = character ? character->GetAniObject() : nullptr;
    return body ? body->GetHeight() / 2 : 0;
}

}  // namespace

// ---- Id 145 ----

bool CEffect145::CreateAnis() {
    m_pAni = CreateAniObject(SEQUENCE_ANI, 0, 2, 1, 1, SEQUENCE_LAYER_FRONT);
    return true;
}

bool CEffect145::Draw() {
    // The animation exists from the start but has no place on the map before the second hit, so it
    // is queued only in phase 2.
    if (m_phase == 2 && !IsFinished()) QueueAni();
    return true;
}

bool CEffect145::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    // Used below without a null test, which relies on NEED_FIRST_TARGET in the call above.
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        CreateAnis();
        FaceChar(caster, first);
        PlayCasterMotion(caster, 4);
        Start();
        return true;
    }
    // Phase 0 waits for the first hit frame, phase 1 for the second, and phase 2 plays the
    // animation out. The else keeps one call from passing through two phases.
    if (m_phase == 0) {
        if (ConsumeHitFlag2(caster) || ConsumeHitFlag(caster)) {
            ApplyHit(caster, first, 0, TargetValueAt(0));
            PlayCasterMotion(caster, 5);
            m_phase = 1;
        }
    } else if (m_phase == 1) {
        if (ConsumeHitFlag2(caster) || ConsumeHitFlag(caster)) {
            // The second hit goes to the same target but takes the value of entry 1.
            ApplyHit(caster, first, 0, TargetValueAt(1));
            m_pAni->SetMapPosition(first->m_x, first->m_y, 0);
            m_pAni->Play(false);
            m_phase = 2;
        }
    } else {
        // Placed anew each frame so that the animation follows a moving target.
        m_pAni->SetMapPosition(first->m_x, first->m_y, 0);
        m_pAni->Update();
        if (HasPlayed(m_pAni.get())) End();
    }
    return true;
}

// ---- Id 147 ----

CEffect147::CEffect147() {
    m_castingMotion = 5;
}

bool CEffect147::ShowOnTarget(CChar* target) {
    // A missing target shows nothing, yet the answer is still true.
    if (target)
        PlayAtMapPoint(CreateAniObject(STRIKE_ANI_147, 0, 2, 1, 0, SEQUENCE_LAYER_FRONT), target->m_x,
                       target->m_y, HalfHeight(target));
    return true;
}

// ---- Id 150 ----

void CEffect150::Burst(CChar* first) {
    PlayAtMapPoint(CreateAniObject(BURST_ANI, uint32_t(std::rand() % 2), 2, 1, 0, SEQUENCE_LAYER_FRONT),
                   first->m_x, first->m_y, 0);
}

bool CEffect150::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        FaceChar(caster, first);
        PlayCasterMotion(caster, BURST_MOTION);
        Start();
        return true;
    }
    // Both counters are asked every frame, outside the || below, so an answer from the second does
    // not leave the first one unasked.
    const bool second = ConsumeHitFlag2(caster);
    const bool hitFrame = ConsumeHitFlag(caster);
    const uint32_t now = plat::timeGetTime();
    // The first burst does not raise m_burstCount, so four counted ones make five in all, and the
    // hit at count 2 comes with the third burst.
    if (!m_shown) {
        if (second || hitFrame) {
            Burst(first);
            m_lastBurstTime = now;
            m_shown = 1;
        }
    } else if (m_burstCount < BURSTS_AFTER_FIRST && now - m_lastBurstTime > BURST_GAP_MS) {
        ++m_burstCount;
        Burst(first);
        if (m_burstCount == BURST_THAT_HITS) ApplyHit(caster, first, 0, TargetValueAt(0));
        // The gap runs from the burst just shown, and a call shows one burst at most: after a slow
        // frame the late bursts are not made up at once.
        m_lastBurstTime = now;
    }
    // Both are needed: the last burst must have been shown and the motion must be over.
    if (m_burstCount == BURSTS_AFTER_FIRST && CasterMotionEnded(caster, BURST_MOTION)) End();
    return true;
}

// ---- Ids 151 and 153 ----

bool CHitSequenceEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        FaceChar(caster, first);
        PlayCasterMotion(caster, SequenceMotion());
        Start();
        return true;
    }
    // At most one entry is hit per call. Once all entries are hit, the index test stops the
    // counter from being asked.
    if (m_hitIndex < TargetCount() && ConsumeHitFlag(caster)) {
        // Shown before the index moves on, because effect 153 picks its impact by m_hitIndex.
        ShowHit(caster, first);
        ApplyHit(caster, first, 0, TargetValueAt(m_hitIndex));
        ++m_hitIndex;
    }
    // A motion with fewer hit frames than entries would leave the effect
    // waiting for ever: its end ends the effect, whatever hits are left.
    if (CasterMotionEnded(caster, SequenceMotion())) End();
    return true;
}

uint32_t CEffect151::SequenceMotion() const {
    // One entry gives motion 19, three give 21. Process asks again for its end test, so the entry
    // count must stay the same while the motion plays, or the running motion would no longer
    // match.
    return uint8_t(SEQUENCE_MOTION_BASE + TargetCount());
}

void CEffect151::ShowHit(CChar* caster, CChar* first) {
    static const int32_t kDirections[5] = {2, 0, 14, 12, 10};
    const int32_t direction = kDirections[std::rand() % 5];
    std::unique_ptr<CAniObject> spark = CreateWeaponSpark(caster, first, direction, SEQUENCE_LAYER_FRONT);
    PlayAtMapPoint(std::move(spark), first->m_x, first->m_y, HalfHeight(first));
}

void CEffect153::ShowHit(CChar*, CChar* first) {
    PlayAtMapPoint(CreateAniObject(NUMBERED_IMPACT_ANI, m_hitIndex, 2, 1, 0, SEQUENCE_LAYER_FRONT),
                   first->m_x, first->m_y, HalfHeight(first));
}

void RegisterHitSequenceEffects(CEffectFactory& factory) {
    factory.Set(145, CEffectFactory::MakeOf<CEffect145>);
    factory.Set(147, CEffectFactory::MakeOf<CEffect147>);
    factory.Set(150, CEffectFactory::MakeOf<CEffect150>);
    factory.Set(151, CEffectFactory::MakeOf<CEffect151>);
    factory.Set(153, CEffectFactory::MakeOf<CEffect153>);
}
