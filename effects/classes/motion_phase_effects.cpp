/*
 * Runs skill effects that take their timing from the caster's motion. The Process methods share
 * one pattern: leave if finished, ask CasterForFrame for the caster, and on the first usable call
 * create the animation and call Start, usually with a caster motion. Later calls consume the
 * caster's hit flags to place the animation, land hits or move m_phase on. The Draw overrides read
 * the same state and only queue the animation. A phase changes at most once per call, so the next
 * phase begins to act on a later call.
 */
#include "effects/classes/motion_phase_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/field_sound.h"
#include "data/skill_table_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "net/handlers/char_records.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace {

constexpr uint32_t PHASE_LAYER_FRONT = 6;
constexpr uint32_t LAYER_MIDDLE = 5;
constexpr uint8_t SLASH_MOTION = 5;
constexpr uint8_t TRIPLE_ROUND_MOTION = 5;
constexpr uint32_t TRIPLE_ROUND_ANI_MOTION = 12;
constexpr int32_t TRIPLE_ROUND_HITS = 3;
constexpr uint8_t MULTI_HIT_MOTION = 4;
// Ids 155 and 162 read the caster's motion as this plus the target count.
constexpr uint32_t COUNTED_MOTION_BASE = 18;
constexpr uint8_t TWO_STAGE_FIRST_MOTION = 5;
constexpr uint8_t TWO_STAGE_SECOND_MOTION = 6;
constexpr uint8_t FLURRY_FIRST_MOTION = 4;
constexpr int32_t FLURRY_MOTIONS = 4;
constexpr uint8_t FLURRY_PASSES = 4;
constexpr uint8_t CHARGE_MOTION = 5;
constexpr uint8_t RELEASE_MOTION = 6;
constexpr uint8_t CHARGE_KIND3 = 3;

// The five directions a count or a random pick chooses from.
constexpr uint8_t kFiveDirections[5] = {2, 0, 14, 12, 10};

// A missing character or body gives false, so callers that test !MotionIs move on instead of
// waiting for a motion that cannot end.
bool MotionIs(CChar* character, uint32_t motion) {
    CAniObject* ani = character ? character->GetAniObject() : nullptr;
    return ani && ani->GetCurrentMotionId() == int32_t(motion);
}

// The character's animated object has played its motion out (or is none).
bool CharAniFinished(CChar* character) {
    return HasPlayed(character ? character->GetAniObject() : nullptr);
}

void PlaceAtMapPoint(CAniObject* object, CChar* character) {
    if (object && character) object->SetMapPosition(character->m_x, character->m_y, 0);
}

// The position is set before Update, and a missing character skips only the placing: the animation
// still advances and can reach its end, which the phases wait for.
void PlaceAndUpdate(CAniObject* object, CChar* character) {
    if (!object) return;
    PlaceAtMapPoint(object, character);
    object->Update();
}

}  // namespace

// ---- Id 107 ----

bool CHitCountEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_VALID_CASTER | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        const int32_t count = int32_t(TargetCount());
        // Counts 1 to 5 use motion 0 and counts from 6 use motion 1, each stepping through
        // kFiveDirections: 3 hits give motion 0 and direction 14, 7 hits give motion 1 and
        // direction 0. The index needs a count of at least 1.
        m_pAni = CreateAniObject(HIT_COUNT_ANI, count > 5 ? 1 : 0, kFiveDirections[(count - 1) % 5], 0, 0,
                                 PHASE_LAYER_FRONT);
        m_hitCount = count;
        m_pAni->SetOwner(caster);
        FaceChar(caster, first);
        PlayCasterMotion(caster, m_motion);
        Start();
        return true;
    }
    if (!m_placed && ConsumeHitFlag2(caster)) {
        // Position and Play come before the move, because m_pAni is empty once m_shown has taken
        // the object; from then on Ani() answers from m_shown.
        m_pAni->SetMapPosition(first->m_x, first->m_y, 0);
        m_pAni->Play(false);
        m_shown = CAttachedAni(std::move(m_pAni), first);
        m_placed = 1;
    }
    if (m_placed) {
        m_shown->Update();
        // The flag is consumed first, so a hit frame beyond the last value is used up without
        // effect. Entry m_nextHit supplies only the value; the target is the first one each time.
        if (ConsumeHitFlag(caster) && m_nextHit < m_hitCount) {
            ApplyHit(caster, first, 0, TargetValueAt(size_t(m_nextHit)));
            ++m_nextHit;
        }
    }
    if (!CasterMotionEnded(caster, m_motion) || m_nextHit != m_hitCount) return true;
    End();
    return true;
}

// ---- Shared by the phase effects ----

bool CPhaseAniEffect::AniFinished() const {
    return HasPlayed(m_pAni.get());
}

// ---- Id 18 ----

bool CLevelSlashEffect::Draw() {
    if (IsStarted() && !IsFinished() && m_phase < 3) QueueAni();
    return true;
}

bool CLevelSlashEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_FIRST_TARGET);
    if (!caster) return true;
    if (!IsStarted()) {
        m_pAni = CreateAniObject(LEVEL_SLASH_ANI, 0, 2, 0, 0, PHASE_LAYER_FRONT);
        const CSkillHitMsg* record = Record();
        const uint8_t level = g_pSkillTableMgr ? g_pSkillTableMgr->GetLevelByte12(
                                                     SkillIdToRow(record->m_skillId), record->m_level)
                                               : 0;
        uint8_t motion = SLASH_MOTION;
        // Direction and caster motion change as a pair, so 3 gives direction 14 with motion 21; a
        // value outside 2 to 4 keeps direction 2 with motion 5.
        switch (level) {
            case 2:
                m_pAni->SetDirection(0), motion = 20;
                break;
            case 3:
                m_pAni->SetDirection(14), motion = 21;
                break;
            case 4:
                m_pAni->SetDirection(12), motion = 22;
                break;
            default:
                break;
        }
        PlayCasterMotion(caster, motion);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            if (ConsumeHitFlag(caster)) {
                m_pAni->Play(false);
                m_phase = 1;
            }
            break;
        case 1:
            // The screen position is copied anew in each call of this phase, so the slash stays
            // with a caster that moves. Without a body it keeps its last place and still plays on.
            if (CAniObject* body = caster->GetAniObject())
                m_pAni->SetScreenPosition(body->m_screenX, body->m_screenY, 0);
            m_pAni->Update();
            if (AniFinished()) m_phase = 2;
            break;
        default:
            // n indexes both the target and its value, so a missing target is skipped without
            // shifting the values of those after it.
            for (size_t n = 0; n < TargetCount(); ++n) {
                CChar* target = TargetAt(n);
                if (!target) continue;
                ApplyHit(caster, target, NO_DEFAULT_SPARK, TargetValueAt(n));
                // The play manager alone carries the slash: it follows the target, outside its draw list.
                PlayFollowingChar(CreateAniObject(LEVEL_SLASH_ANI, 1, 2, 1, 0, PHASE_LAYER_FRONT), target);
            }
            End();
            break;
    }
    return true;
}

// ---- Id 93 ----

bool CTripleRoundEffect::Draw() {
    if (!IsFinished() && m_phase != 0) QueueAni();
    return true;
}

bool CTripleRoundEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(0);
    if (!caster) return true;
    // The division drops an incomplete group: 7 entries make 2 groups, and entry 6 is not read.
    const size_t groups = TargetCount() / TRIPLE_ROUND_HITS;
    if (!IsStarted()) {
        m_pAni = CreateAniObject(TRIPLE_ROUND_ANI, TRIPLE_ROUND_ANI_MOTION, 2, 1, 0, LAYER_MIDDLE);
        m_pAni->SetOwner(caster);
        FaceCell(caster, int32_t(Record()->m_x), int32_t(Record()->m_y));
        PlayCasterMotion(caster, TRIPLE_ROUND_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0: {
            if (!ConsumeHitFlag2(caster)) break;
            // Looks for the first group whose leading entry still has a character. m_pAni goes
            // there because the last phase waits for it to finish; if no group has one, the effect
            // ends without a hit.
            size_t k = 0;
            while (k < groups && !TargetAt(k * TRIPLE_ROUND_HITS)) ++k;
            if (k == groups) {
                End();
                break;
            }
            PlaceAndUpdate(m_pAni.get(), TargetAt(k * TRIPLE_ROUND_HITS));
            m_pAni->Play(false);
            // The other groups get animations that are handed to PlayAtMapPoint and not tracked
            // here, so they do not delay the end.
            for (++k; k < groups; ++k)
                if (CChar* other = TargetAt(k * TRIPLE_ROUND_HITS))
                    PlayAtMapPoint(CreateAniObject(TRIPLE_ROUND_ANI, TRIPLE_ROUND_ANI_MOTION, 2, 1, 0,
                                                   PHASE_LAYER_FRONT),
                                   other->m_x, other->m_y, 0);
            m_phase = 1;
            break;
        }
        case 1:
            m_pAni->Update();
            if (!ConsumeHitFlag(caster)) break;
            for (size_t k = 0; k < groups; ++k) {
                // Group k starts at entry 3 * k and the pass picks one entry inside it: group 1 in
                // pass 2 reads entry 1 * 3 + 2 = 5, for the target as well as the value.
                const size_t entry = k * TRIPLE_ROUND_HITS + size_t(m_hitPass);
                if (CChar* target = TargetAt(entry)) ApplyHit(caster, target, 0, TargetValueAt(entry));
            }
            if (++m_hitPass == TRIPLE_ROUND_HITS) m_phase = 2;
            break;
        default:
            m_pAni->Update();
            if (AniFinished()) End();
            break;
    }
    return true;
}

// ---- Id 155 ----

bool CMultiHitEffect::Draw() {
    if (m_placed) QueueAni();
    return true;
}

bool CMultiHitEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        m_pAni = CreateAniObject(MULTI_HIT_ANI, 0, 2, 0, 0, PHASE_LAYER_FRONT);
        m_pAni->SetOwner(caster);
        FaceChar(caster, first);
        PlayCasterMotion(caster, MULTI_HIT_MOTION);
        Start();
        return true;
    }
    // The flag is read once, ahead of the branch: the hit frame that places the mark is spent on
    // it and lands no value. Three values therefore take four hit frames.
    const bool hit = ConsumeHitFlag(caster);
    if (!m_placed) {
        if (hit) {
            PlaceAtMapPoint(m_pAni.get(), first);
            m_pAni->Play(false);
            m_placed = 1;
        }
    } else {
        PlaceAndUpdate(m_pAni.get(), first);
        if (hit && m_nextHit < TargetCount()) {
            ApplyHit(caster, first, 0, TargetValueAt(m_nextHit));
            ++m_nextHit;
        }
    }
    const size_t count = TargetCount();
    if (MotionIs(caster, COUNTED_MOTION_BASE + uint32_t(count)) && !CharAniFinished(caster)) return true;
    if (m_nextHit != count || !AniFinished()) return true;
    End();
    return true;
}

// ---- Id 158 ----

bool CTwoStageHitEffect::Draw() {
    if (m_phase >= 1 && m_phase <= 4) QueueAni();
    return true;
}

// The || stops at the first success, so when flag 2 answers, the other flag is left unconsumed by
// this call.
bool CTwoStageHitEffect::HitSignal(CChar* caster) {
    return ConsumeHitFlag2(caster) || ConsumeHitFlag(caster);
}

bool CTwoStageHitEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        m_pAni = CreateAniObject(TWO_STAGE_ANI, 0, 2, 1, 1, PHASE_LAYER_FRONT);
        FaceChar(caster, first);
        PlayCasterMotion(caster, TWO_STAGE_FIRST_MOTION);
        Start();
        return true;
    }
    // Returns before the shared update below, as the mark has no place and is not playing until
    // the first strike.
    if (m_phase == 0) {
        if (HitSignal(caster)) {
            ApplyHit(caster, first, 0, TargetValueAt(0));
            PlaceAtMapPoint(m_pAni.get(), first);
            m_pAni->Play(false);
            m_phase = 1;
        }
        return true;
    }
    PlaceAndUpdate(m_pAni.get(), first);
    switch (m_phase) {
        case 1:
            if (CharAniFinished(caster)) {
                PlayCasterMotion(caster, TWO_STAGE_SECOND_MOTION);
                m_phase = 2;
            }
            break;
        case 2:
            if (HitSignal(caster)) {
                ApplyHit(caster, first, 0, TargetValueAt(1));
                m_pAni->SetMotion(1);
                PlaceAtMapPoint(m_pAni.get(), first);
                m_pAni->Play(false);
                m_phase = 3;
            }
            break;
        case 3:
            // Phases 3 and 4 wait in turn for the caster's second motion and for the mark, so the
            // effect ends after the longer of the two.
            if (CharAniFinished(caster)) m_phase = 4;
            break;
        default:
            if (AniFinished()) End();
            break;
    }
    return true;
}

// ---- Id 160 ----

bool CRandomFlurryEffect::Draw() {
    if (IsStarted() && m_phase >= 0 && m_phase <= 2 && !AniFinished()) QueueAni();
    return true;
}

bool CRandomFlurryEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_FIRST_TARGET);
    if (!caster) return true;
    if (!IsStarted()) {
        m_pAni = CreateAniObject(RANDOM_FLURRY_ANI, 0, 2, 1, 1, PHASE_LAYER_FRONT);
        PlaceAtMapPoint(m_pAni.get(), caster);
        m_pAni->Play(false);
        Start();
        return true;
    }
    PlaceAndUpdate(m_pAni.get(), caster);
    switch (m_phase) {
        case 0:
            // Gives 4 to 7: a rand() of 10 leaves 10 % 4 = 2 and picks motion 6. Successive passes
            // may pick the same one.
            m_chosenMotion = uint8_t(FLURRY_FIRST_MOTION + std::rand() % FLURRY_MOTIONS);
            PlayCasterMotion(caster, m_chosenMotion);
            m_phase = 1;
            break;
        case 1:
            // A pass is over when the motion has played, when something else replaced it, or at
            // its hit frame, so an interrupted motion cannot stall the effect. Passes 1 to 3
            // return to phase 0 for a new pick; the fourth goes to phase 2.
            if (CharAniFinished(caster) || !MotionIs(caster, m_chosenMotion) || ConsumeHitFlag(caster))
                m_phase = ++m_pass < FLURRY_PASSES ? 0 : 2;
            break;
        default:
            // The argument is true here, where no phase follows, and false in
            // CChargeReleaseEffect, which still has one to run.
            if (AniFinished()) HitAllTargets(true);
            break;
    }
    return true;
}

// ---- Id 161 ----

bool CChargeReleaseEffect::Draw() {
    if (IsStarted() && m_phase >= 0 && m_phase <= 2) QueueAni();
    return true;
}

bool CChargeReleaseEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        m_pAni = CreateAniObject(CHARGE_RELEASE_ANI, 0, 2, 1, 1, PHASE_LAYER_FRONT);
        if (CCharData* data = caster->GetData()) data->NotifyEquippedItem(1);
        FaceChar(caster, first);
        PlayCasterMotion(caster, CHARGE_MOTION);
        Start();
        return true;
    }
    if (m_phase >= 1) PlaceAndUpdate(m_pAni.get(), first);
    switch (m_phase) {
        case 0:
            if (ConsumeHitFlag(caster)) {
                if (CCharData* data = caster->GetData()) data->NotifyEquippedItem(1);
                PlaceAtMapPoint(m_pAni.get(), first);
                m_pAni->Play(false);
                m_phase = 1;
            }
            break;
        case 1:
            if (AniFinished()) {
                // The hit kind selects the motion one above it: kind 3 plays motion 4 with
                // CHARGE_SOUND_KIND3, while kind 0 plays motion 1 with CHARGE_SOUND.
                const uint8_t kind = Record()->m_f;
                m_pAni->SetMotion(uint8_t(kind + 1));
                m_pAni->Play(true);
                if (IFieldSound* sound = GetFieldSound())
                    sound->PlaySoundEffect(kind == CHARGE_KIND3 ? CHARGE_SOUND_KIND3 : CHARGE_SOUND,
                                           m_pAni->m_screenX, m_pAni->m_screenY, 1);
                PlayCasterMotion(caster, RELEASE_MOTION);
                m_phase = 2;
            }
            break;
        case 2:
            if (ConsumeHitFlag(caster)) {
                HitAllTargets(false);
                m_phase = 3;
            }
            break;
        default:
            if (!CasterMotionEnded(caster, RELEASE_MOTION)) break;
            End();
            break;
    }
    return true;
}

// ---- Id 162 ----

bool CCellBarrageEffect::Draw() {
    if (IsStarted() && (m_phase == 0 || m_phase == 1) && !AniFinished()) QueueAni();
    return true;
}

bool CCellBarrageEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(0);
    if (!caster) return true;
    const size_t count = TargetCount();
    if (!IsStarted()) {
        m_pAni = CreateAniObject(CELL_BARRAGE_ANI, 0, 2, 1, 1, PHASE_LAYER_FRONT);
        FaceCell(caster, int32_t(Record()->m_x), int32_t(Record()->m_y));
        // Three targets give motion 18 + 3 = 21. The number is kept so the end test can tell
        // whether the caster is still in it.
        m_startMotion = uint8_t(COUNTED_MOTION_BASE + count);
        PlayCasterMotion(caster, m_startMotion);
        m_pAni->SetMapPosition(TargetCellMapX(), TargetCellMapY(), 0);
        m_pAni->Play(true);
        Start();
        return true;
    }
    m_pAni->SetMapPosition(TargetCellMapX(), TargetCellMapY(), 0);
    m_pAni->Update();
    if (m_phase == 0) {
        if (m_nextTarget < count && ConsumeHitFlag(caster)) {
            if (CChar* target = TargetAt(m_nextTarget)) {
                CAniObject* body = target->GetAniObject();
                // The burst sits at half the target's height, 45 for a height of 90, or at 0
                // without a body.
                PlayAtMapPoint(CreateAniObject(CELL_BARRAGE_ANI, 1, 2, 1, 0, PHASE_LAYER_FRONT), target->m_x,
                               target->m_y, body ? body->GetHeight() / 2 : 0);
                ApplyHit(caster, target, 0, TargetValueAt(m_nextTarget));
            }
            // Counts up even when the target is missing: that entry uses its hit frame and the
            // barrage goes on.
            ++m_nextTarget;
        }
        // A use without targets has nothing to wait for.
        if (m_nextTarget >= count) m_phase = 1;
        return true;
    }
    // Reached from the call after the last entry was handled. A caster that switched to another
    // motion ends the effect just as a finished one does.
    if (CharAniFinished(caster) || !MotionIs(caster, m_startMotion)) End();
    return true;
}

// Binds each effect id to the function that makes its player. Ids 55 to 57, 91 and 92 have no
// Process here: they rely on CCasterMotionEffect, and their constructors only choose the motion
// number.
void RegisterMotionPhaseEffects(CEffectFactory& factory) {
    factory.Set(18, CEffectFactory::MakeOf<CLevelSlashEffect>);
    factory.Set(55, CEffectFactory::MakeOf<CCasterMotionEffect4>);
    factory.Set(56, CEffectFactory::MakeOf<CCasterMotionEffect5>);
    factory.Set(57, CEffectFactory::MakeOf<CCasterMotionEffect6>);
    factory.Set(91, CEffectFactory::MakeOf<CCasterMotionEffect5B>);
    factory.Set(92, CEffectFactory::MakeOf<CCasterMotionEffect6B>);
    factory.Set(93, CEffectFactory::MakeOf<CTripleRoundEffect>);
    factory.Set(107, CEffectFactory::MakeOf<CHitCountEffect>);
    factory.Set(155, CEffectFactory::MakeOf<CMultiHitEffect>);
    factory.Set(158, CEffectFactory::MakeOf<CTwoStageHitEffect>);
    factory.Set(160, CEffectFactory::MakeOf<CRandomFlurryEffect>);
    factory.Set(161, CEffectFactory::MakeOf<CChargeReleaseEffect>);
    factory.Set(162, CEffectFactory::MakeOf<CCellBarrageEffect>);
}
