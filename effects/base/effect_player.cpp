/*
 * Gives skill effects their common tools: finding the caster and targets, building animations,
 * waiting for hit signals and applying hits. The data comes from the hit record reached through
 * m_pSkillAction, and Record, TargetCount and TargetAt turn a missing action, record or character
 * into null or 0. A frame typically gets its caster from CasterForFrame, waits on ConsumeHitFlag
 * and then calls ApplyHit, directly or through HitAllTargets. ApplyHit marks entries of the shared
 * record as applied, so repeated calls work through it instead of repeating a hit. The free
 * functions below the class place, play and light animations and accept null for most of what they
 * are given.
 */
#include "effects/base/effect_player.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "anim/render_queue.h"
#include "core/message.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

// Skill kinds (skill-table column 15) with their own hit display.
constexpr int8_t SKILL_KIND_PLAIN_NUMBER = 3;  // no spark, sound, push or reaction
constexpr int8_t SKILL_KIND_MARKED = 6;        // a miss mark; numbers only where the level asks
// Column 16 of the skill that forces the hit sound.
constexpr uint8_t FORCED_HIT_SOUND = 3;
constexpr uint32_t SPARK_LAYER = 7;
constexpr int32_t SPARK_LIGHT_RADIUS = 2;

// Gives null both for an unknown id and when there is no character manager.
CChar* FindChar(uint32_t id) {
    return g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
}

}  // namespace

bool CEffectPlayer::Start() {
    m_startTime = plat::timeGetTime();
    m_started = 1;
    return true;
}

bool CEffectPlayer::End() {
    m_finished = 1;
    // A caster left down by the effect gets its motion started again.
    if (CChar* caster = CasterById())
        if (CCharData* data = caster->GetData();
            data && (data->m_motion == MOTION_DEAD || data->m_motion == MOTION_HELD_DOWN ||
                     data->m_motion == MOTION_LYING)) {
            // Kept in a local because the next call replaces the data's motion; going through
            // MOTION_TIMED and back leaves the character down as before.
            const uint32_t down = data->m_motion;
            data->SetMotion(MOTION_TIMED);
            data->SetMotion(down);
        }
    return true;
}

std::unique_ptr<CAniObject> CEffectPlayer::CreateAniObject(uint32_t index, uint32_t motion, int32_t direction,
                                                           uint8_t play, uint8_t loop, uint32_t layer) {
    auto object = std::make_unique<CAniObject>();
    object->SetAnimation(index);
    object->SetMotion(uint8_t(motion));
    object->SetDirection(uint8_t(direction));
    object->m_layer = int32_t(layer);
    object->SetHideable(1);
    // Parked far off the screen so that it does not show at a wrong spot before the caller places
    // it.
    object->SetScreenPosition(-1000, -1000, 0);
    if (play) object->Play(loop != 0);
    return object;
}

std::unique_ptr<CAniObject> CEffectPlayer::CreateWeaponSpark(CChar* attacker, CChar* target,
                                                             int32_t direction, uint32_t layer) {
    std::unique_ptr<CAniObject> spark = CreateEquipEffectAni(attacker, target);
    // The attacker's equipment decides first; the plain spark is only the fallback and is played
    // once.
    if (!spark) spark = CreateAniObject(PLAIN_SPARK_ANI, 0, direction, 1, 0, layer);
    // Set for both cases, since an equipment spark is made without knowing the layer asked for.
    spark->m_layer = int32_t(layer);
    return spark;
}

std::vector<std::unique_ptr<CAniObject>> CEffectPlayer::CreateAniObjects(int32_t count, uint32_t index,
                                                                         uint32_t motion, int32_t direction,
                                                                         uint8_t play, uint8_t loop,
                                                                         uint32_t layer) {
    std::vector<std::unique_ptr<CAniObject>> objects;
    for (int32_t i = 0; i < count; ++i)
        objects.push_back(CreateAniObject(index, motion, direction, play, loop, layer));
    return objects;
}

// Tells a waiting effect whether to go on with its hit. It answers true without touching the
// counter when waiting makes no sense: no character, the use is ending, or the caster is no longer
// valid. Otherwise it is true once per batch: with m_firstHits at 3 the first call returns true
// and clears it, and the next returns false.
bool CEffectPlayer::ConsumeHitFlag(CChar* character) {
    if (!character || m_useEnding || (m_pSkillAction && !m_pSkillAction->IsCasterValid())) return true;
    CCharController* controller = character->GetController();
    if (!controller || controller->m_firstHits < 1) return false;
    controller->m_firstHits = 0;
    return true;
}

// The same rule on the separate m_secondHits counter, so the two signals do not use each other up.
bool CEffectPlayer::ConsumeHitFlag2(CChar* character) {
    if (!character || m_useEnding || (m_pSkillAction && !m_pSkillAction->IsCasterValid())) return true;
    CCharController* controller = character->GetController();
    if (!controller || controller->m_secondHits < 1) return false;
    controller->m_secondHits = 0;
    return true;
}

// Counts the entries ApplyHit has handled, misses included: applied bytes 1, 0, 1 give 2.
size_t CEffectPlayer::LandedCount() const {
    const CSkillHitMsg* record = Record();
    size_t landed = 0;
    for (size_t n = 0; record && n < TargetCount(); ++n) landed += record->m_appliedBytes[n] != 0;
    return landed;
}

// An id that finds no character returns true, so an effect does not wait on someone who has gone.
bool CEffectPlayer::ConsumeHitFlagById(uint32_t charId) {
    return ConsumeHitFlag(FindChar(charId));
}

bool CEffectPlayer::ConsumeHitFlag2ById(uint32_t charId) {
    return ConsumeHitFlag2(FindChar(charId));
}

CSkillHitMsg* CEffectPlayer::Record() const {
    return m_pSkillAction ? m_pSkillAction->HitRecord() : nullptr;
}

CChar* CEffectPlayer::ActionCaster() const {
    return m_pSkillAction ? m_pSkillAction->Caster() : nullptr;
}

CChar* CEffectPlayer::CasterById() const {
    return FindChar(m_casterId);
}

size_t CEffectPlayer::TargetCount() const {
    const CSkillHitMsg* record = Record();
    // The count is held to the size of the record's arrays, which makes an index below
    // TargetCount() valid in each of them.
    return record ? std::min<size_t>(record->m_targetCount, CSkillHitMsg::MAX_TARGETS) : 0;
}

CChar* CEffectPlayer::TargetAt(size_t n) const {
    // Null either past the end of the list or when the listed character is no longer there, so
    // callers must test it inside the loop too.
    return n < TargetCount() ? FindChar(Record()->m_targetIds[n]) : nullptr;
}

uint32_t CEffectPlayer::TargetValueAt(size_t n) const {
    return n < TargetCount() ? Record()->m_targetValues[n] : 0;
}

int32_t CEffectPlayer::TargetCellMapX() const {
    const CSkillHitMsg* record = Record();
    // A cell is 24 map units wide and 12 high: cell (10, 10) gives (240, 120), with no half cell
    // added.
    return record ? int32_t(record->m_x * 24) : 0;
}

int32_t CEffectPlayer::TargetCellMapY() const {
    const CSkillHitMsg* record = Record();
    return record ? int32_t(record->m_y * 12) : 0;
}

// Applies one entry of the record to one target and shows the result. The last argument is
// ignored; the value comes from the record. The steps share found, value, missed and killed, so
// the lookup in step 2 must come before the rest.
bool CEffectPlayer::ApplyHit(CChar* attacker, CChar* target, int32_t sparkOption, uint32_t) {
    CSkillHitMsg* record = Record();
    if (!record || !attacker || !target) return true;
    CCharAction* attackerAction = attacker->GetAction();
    CCharAction* targetAction = target->GetAction();
    const int32_t row = SkillIdToRow(record->m_skillId);
    const int8_t kind = g_pSkillTableMgr ? g_pSkillTableMgr->GetByte15(row) : 0;

    // 1. The spark.
    if (kind != SKILL_KIND_PLAIN_NUMBER) ShowHitSpark(attacker, target, sparkOption);

    // 2. The record's first entry for the target not yet applied.
    const uint32_t targetId = target->GetCharId();
    bool found = false, missed = false, marked = false, killed = false;
    uint32_t value = 0;
    size_t entry = 0;
    for (size_t n = 0; n < TargetCount(); ++n) {
        // Applied entries are skipped, so a target listed twice with 30 and 20 shows 30 on the
        // first call and 20 on the second. A third finds nothing and counts as a miss.
        if (record->m_targetIds[n] != targetId || record->m_appliedBytes[n]) continue;
        found = true;
        entry = n;
        value = record->m_targetValues[n];
        // Bit 0 is the miss and bit 1 the flash mark. With both set, the miss branch below wins
        // and no flash is shown.
        missed = (record->m_targetBytes1[n] & 1) != 0;
        marked = (record->m_targetBytes1[n] & 2) != 0;
        // The action's own target list runs parallel to the record but may be shorter, hence the
        // size test.
        killed = n < m_pSkillAction->m_targets.size() && m_pSkillAction->m_targets[n].m_hit;
        record->m_appliedBytes[n] = 1;
        break;
    }

    // 3. Words and numbers.
    if ((!found || value == 0) && kind != SKILL_KIND_MARKED) {
        if (attackerAction) attackerAction->ShowMissWord();
    } else if (missed) {
        if (attackerAction) {
            if (kind == SKILL_KIND_MARKED)
                attackerAction->ShowMiss();
            else
                attackerAction->ShowMissWord();
        }
    } else {
        bool shown = true;
        if (kind == SKILL_KIND_MARKED) {
            CCharController* controller = attacker->GetController();
            const bool teammate = controller && controller->IsTeamMember(target->GetName());
            const bool levelAsks =
                g_pSkillTableMgr && (g_pSkillTableMgr->GetLevelByte14(row, record->m_level) != 0 ||
                                     g_pSkillTableMgr->GetLevelDword15(row, record->m_level) != 0);
            // For the marked kind a number is held back on the caster itself, on teammates and on
            // a value of 0.
            shown = target != attacker && !teammate && value != 0 && levelAsks;
        }
        if (shown) {
            if (record->m_comboCount > 1 && attackerAction)
                attackerAction->ShowWordNumber(uint32_t(record->m_comboCount));
            if (marked && targetAction) targetAction->ShowFlashMark();
            if (targetAction) {
                if (kind == SKILL_KIND_PLAIN_NUMBER)
                    targetAction->ShowDamageNumber(value, true, nullptr);
                else
                    targetAction->ShowDamageNumber(value, false, attacker);
            }
            if (kind != SKILL_KIND_PLAIN_NUMBER)
                if (IFieldSound* sound = GetFieldSound())
                    sound->PlayHitSound(
                        attacker, target,
                        g_pSkillTableMgr && g_pSkillTableMgr->GetByte16(row) == FORCED_HIT_SOUND);
        }
    }

    // 4. A killed target: its drops go to the map, it goes; the mark is spent
    //    so that the end of the use does not remove it again.
    if (killed) {
        HandPendingDropsToMap(*record);
        // The target is still used in the steps below, so its removal has to be the deferred one.
        // Its pending drops are handed over first.
        if (g_pCharMgr) g_pCharMgr->RemoveCharLater(targetId);
        m_pSkillAction->m_targets[entry].m_hit = false;
    }

    // 5. Number marks of the target.
    if (record->m_numberMarks) {
        CSkillHitMsg::NumberMarks& marks = *record->m_numberMarks;
        bool left = false;
        for (size_t n = 0; n < marks.m_count && n < CSkillHitMsg::MAX_TARGETS; ++n) {
            // Id 0 stands for a mark already shown. Once no mark for another target is left, the
            // whole set is dropped from the record.
            if (marks.m_ids[n] == 0) continue;
            if (marks.m_ids[n] == targetId) {
                if (targetAction) targetAction->ShowNumberMark(marks.m_values[n]);
                marks.m_ids[n] = 0;
            } else {
                left = true;
            }
        }
        if (!left) record->m_numberMarks.reset();
    }

    // 6. Plain numbers stop here.
    if (kind == SKILL_KIND_PLAIN_NUMBER) return true;

    // 7. A warp order moves the target, else a hit pushes it away.
    if (record->m_warpOrder) {
        if (targetAction) targetAction->WarpToCell(record->m_warpOrder->m_x, record->m_warpOrder->m_y);
        // The order is used up by the first target that gets here, even one without an action to
        // carry it out. A warped target is not pushed as well.
        record->m_warpOrder.reset();
    } else if (int32_t(value) > 0 && !missed && attackerAction) {
        attackerAction->KnockBackTarget(target);
    }

    // 8. The hit reaction.
    CCharController* targetController = target->GetController();
    if (targetController && targetController->IsFreeToAct() && value != 0 && !missed && targetAction) {
        auto* monster = dynamic_cast<CMonsterChar*>(target);
        // A monster that does not react to hits keeps its facing but still goes through TakeHit.
        if (!monster || monster->ReactsToHit()) targetAction->FaceToChar(attacker);
        targetAction->TakeHit();
    }
    return true;
}

bool CEffectPlayer::ApplyHitById(uint32_t attackerId, uint32_t targetId, int32_t sparkOption,
                                 uint32_t hitValue) {
    return ApplyHit(FindChar(attackerId), FindChar(targetId), sparkOption, hitValue);
}

bool CEffectPlayer::HitAllTargets(bool endAfterwards) {
    CChar* caster = CasterById();
    if (!caster) {
        // Without a caster the effect ends even if endAfterwards is false, as no later frame could
        // hit either.
        End();
        return true;
    }
    for (size_t n = 0; n < TargetCount(); ++n)
        if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
    if (endAfterwards) End();
    return true;
}

// Checks what a frame needs before it runs. When anything is missing it ends the effect and
// returns null, so the caller must leave the frame at once and not call End itself.
CChar* CEffectPlayer::CasterForFrame(uint32_t needs) {
    CChar* caster = (needs & CASTER_BY_ID) ? CasterById() : ActionCaster();
    const bool ready =
        m_pSkillAction && caster && (!(needs & NEED_VALID_CASTER) || m_pSkillAction->IsCasterValid()) &&
        (!(needs & NEED_FIRST_TARGET) || TargetAt(0)) && (!(needs & NEED_TARGETS) || TargetCount() > 0);
    if (ready) return caster;
    End();
    return nullptr;
}

void PlayCasterMotion(CChar* character, uint32_t motion) {
    CAniObject* ani = character ? character->GetAniObject() : nullptr;
    if (!ani) return;
    ani->SetMotion(uint8_t(motion));
    ani->Play(false);
}

bool CasterMotionEnded(CChar* character, uint32_t motion) {
    CAniObject* ani = character ? character->GetAniObject() : nullptr;
    // A missing image or a change to another motion counts as ended, so an effect waiting for the
    // motion cannot hang when something interrupts it.
    return !ani || ani->GetCurrentMotionId() != int32_t(motion) || ani->m_stopped != 0;
}

void PlaceOnChar(CAniObject* object, CChar* character) {
    CAniObject* body = character ? character->GetAniObject() : nullptr;
    if (!object || !body) return;
    // Copies the body's current screen position, so it has to be called again each frame for the
    // object to keep up with a moving character.
    object->SetScreenPosition(body->m_screenX, body->m_screenY, 0);
    object->Update();
}

void ShowHitSpark(CChar* attacker, CChar* target, int32_t sparkOption) {
    if (!target || !g_pAniPlayMgr) return;
    std::unique_ptr<CAniObject> spark = CreateEquipEffectAni(attacker, target);
    if (!spark) {
        // NO_DEFAULT_SPARK holds back only the default spark; one from the attacker's equipment is
        // shown regardless.
        if (sparkOption == NO_DEFAULT_SPARK) return;
        const uint32_t index = FindAniByName(HIT_SPARK_ANI_NAME);
        if (index == 0) return;
        spark = std::make_unique<CAniObject>();
        if (!spark->SetAnimation(index)) return;
        spark->SetMotion(0);
        spark->SetDirection(2);
        spark->SetHideable(1);
        spark->SetAniFlag(1);
    }
    spark->ResetLayers();
    spark->Play(false);
    spark->m_layer = SPARK_LAYER;
    CAniObject* body = target->GetAniObject();
    const int32_t height = body ? body->GetHeight() : 0;
    // Raised by half the body's height: 90 gives an offset of -45. release() gives the spark to
    // the play manager, and the light is attached only if an entry came back.
    if (CAniPlayEntry* entry =
            g_pAniPlayMgr->AddOnCharAtScreenOffset(spark.release(), target, 0, -(height / 2), 1, 1, 1, 0))
        entry->AttachLight(SPARK_LIGHT_RADIUS);
}

void FaceChar(CChar* caster, CChar* target) {
    if (CCharAction* action = caster ? caster->GetAction() : nullptr) action->FaceToChar(target);
}

void FaceCell(CChar* caster, int32_t cellX, int32_t cellY) {
    if (CCharAction* action = caster ? caster->GetAction() : nullptr) action->FaceTo(cellX, cellY);
}

void FaceRecordCell(CChar* caster, const CSkillHitMsg* record) {
    if (record) FaceCell(caster, int32_t(record->m_x), int32_t(record->m_y));
}

void PlayAtMapPoint(std::unique_ptr<CAniObject> object, int32_t x, int32_t y, int32_t height,
                    int32_t repeat) {
    // Without a manager release() is not reached, and the unique_ptr frees the object on return.
    if (object && g_pAniPlayMgr)
        g_pAniPlayMgr->AddAtMapPosition(object.release(), x, y, height, repeat, 1, 1, 0);
}

void PlayOnCharacter(std::unique_ptr<CAniObject> object, CChar* character) {
    if (!object || !character || !g_pAniPlayMgr) return;
    // Unlike PlayFollowingChar, this also ties the play entry to the character.
    AttachPlayEntryToChar(character, g_pAniPlayMgr->AddOnChar(object.release(), character, 0, 0, 1, 1, 1, 0));
}

void PlayFollowingChar(std::unique_ptr<CAniObject> object, CChar* character) {
    if (object && character && g_pAniPlayMgr)
        g_pAniPlayMgr->AddOnChar(object.release(), character, 0, 0, 1, 1, 1, 0);
}

// The queue gets a bare pointer and the caller keeps ownership, so the object must stay alive
// until the queue has been drawn.
void QueueForDraw(CAniObject* object) {
    if (object && g_pRenderQueue) g_pRenderQueue->AddObject(object);
}

int32_t AddEffectLight(uint8_t radius) {
    // The light starts off the screen until MoveEffectLight places it. The handle -1 stands for no
    // light, and the two functions below skip it.
    return g_pDarknessOverlay ? g_pDarknessOverlay->AddLight(-999, -999, radius, 0) : -1;
}

void MoveEffectLight(int32_t light, const CAniObject* object) {
    if (g_pDarknessOverlay && object && light != -1)
        g_pDarknessOverlay->SetLightPosition(light, object->m_screenX, object->m_screenY);
}

void RemoveEffectLight(int32_t& light) {
    if (g_pDarknessOverlay && light != -1) g_pDarknessOverlay->RemoveLight(&light);
    // Cleared even when there is no darkness overlay, so a second call with the same handle does
    // nothing.
    light = -1;
}

void RemoveFromCharDrawList(uint32_t charId, CAniObject* first, CAniObject* second) {
    // Looked up by id rather than held as a pointer, so a character that has left in the meantime
    // is simply skipped.
    CChar* character = FindChar(charId);
    if (!character) return;
    if (first) character->RemoveDrawObject(first);
    if (second) character->RemoveDrawObject(second);
}

bool HasPlayed(const CAniObject* object) {
    // Null counts as played, which lets callers test an optional animation without a check of
    // their own.
    return !object || object->IsFinished();
}
