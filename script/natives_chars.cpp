// Natives on characters: their motion, facing, weapon, hits and readings of
// their data.
// Those that act on a character do nothing (failure result) once the
// runner's skill action has lost its caster.
#include "anim/ani_object.h"
#include "core/util.h"
#include "data/skill_table_mgr.h"
#include "net/game_session.h"
#include "script/native_call.h"
#include "script/script_runner.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

// The character argument and its animated object, unless the owner has
// lost its caster.
struct Target {
    CChar* character = nullptr;
    CAniObject* object = nullptr;
};

Target ActingOn(const NativeCall& c, uint32_t arg) {
    if (OwnerLost(c)) return {};
    Target t;
    t.character = CharArg(c, arg);
    t.object = t.character ? t.character->GetAniObject() : nullptr;
    return t;
}

void NativePlayMotion(NativeCall& c) {  // 29
    const Target t = ActingOn(c, 0);
    const int32_t motion = c.Int(1);
    if (!c.first) {
        if (t.object && !t.object->IsFinished() && t.object->GetCurrentMotionId() == motion) c.Wait();
        return;
    }
    CCharAction* action = t.character ? t.character->GetAction() : nullptr;
    if (!t.object || !action) return c.Set(0.0);
    // A one-shot motion of the character's own: once played, it is back at rest.
    action->PlayMotion107(uint8_t(motion));
    c.Set(1.0);
    // A motion the character lacks has played out already.
    if (c.Arg(2) != 0.0 && !t.object->IsFinished()) c.Wait();
}

void NativeRestMotion(NativeCall& c) {  // 30
    const Target t = ActingOn(c, 0);
    CCharData* data = t.character ? t.character->GetData() : nullptr;
    if (!data) return c.Set(0.0);
    data->SetMotion(data->m_restMotion);
    if (t.object) t.object->Play(true);
    c.Set(1.0);
}

void NativePlayedOut(NativeCall& c) {  // 31
    const Target t = ActingOn(c, 0);
    c.Set(!t.object || t.object->IsFinished() ? 1.0 : 0.0);
}

// Turns the character; the user's own tells the server its new facing.
void Turn(CChar* character, int direction) {
    character->SetDirection(uint8_t(direction & 15));
    if (g_pCharMgr && g_pCharMgr->GetPlayer() == character)
        GameSession().SendDirection(character->m_direction);
}

void NativeTurn(NativeCall& c) {  // 32
    const Target t = ActingOn(c, 0);
    if (!t.character) return c.Set(0.0);
    Turn(t.character, c.Int(1));
    c.Set(1.0);
}

void NativeTurnToPoint(NativeCall& c) {  // 33
    const Target t = ActingOn(c, 0);
    if (!t.character) return c.Set(0.0);
    const float tileX = float(c.Int(1) / 24), tileY = float(c.Int(2) / 12);
    Turn(t.character, GetDirection(float(t.character->m_cellX), float(t.character->m_cellY), tileX, tileY));
    c.Set(1.0);
}

void NativeTurnToChar(NativeCall& c) {  // 34
    const Target t = ActingOn(c, 0);
    CChar* other = t.character ? CharArg(c, 1) : nullptr;
    if (!other) return c.Set(0.0);
    Turn(t.character, GetDirection(float(t.character->m_cellX), float(t.character->m_cellY),
                                   float(other->m_cellX), float(other->m_cellY)));
    c.Set(1.0);
}

void NativeStrike(NativeCall& c) {  // 36
    const Target t = ActingOn(c, 0);
    CCharData* data = t.character ? t.character->GetData() : nullptr;
    if (!data) return c.Set(0.0);
    data->NotifyEquippedItem(c.Arg(1) == 0.0 ? 1 : 0);
    c.Set(1.0);
}

void NativeHeight(NativeCall& c) {  // 37
    CChar* character = CharArg(c, 0);
    CAniObject* object = character ? character->GetAniObject() : nullptr;
    c.Set(object ? object->GetHeight() : 0);
}

// Natives 39 and 40: waits until the counter shows a hit (or the
// character's motion has played out), then counts it off. A motion played
// out before the wait starts (one the character lacks, or one a wait of
// native 29 saw to its end) ends it at once: by the next frame the
// character stands in its rest again, whose loop never plays out.
void WaitForHit(NativeCall& c, int32_t CCharController::*counter) {
    const Target t = ActingOn(c, 0);
    CCharController* controller = t.character ? t.character->GetController() : nullptr;
    if (!controller) {
        if (c.first) c.Set(0.0);
        return;
    }
    if (c.first) c.Set(1.0);
    const bool hit = !c.first && controller->*counter >= 1;
    if (hit || !t.object || t.object->IsFinished()) {
        controller->*counter = 0;
        return;
    }
    c.Wait();
}

void NativeFirstHit(NativeCall& c) {  // 39
    WaitForHit(c, &CCharController::m_firstHits);
}

void NativeSecondHit(NativeCall& c) {  // 40
    WaitForHit(c, &CCharController::m_secondHits);
}

void NativeWhileMotion(NativeCall& c) {  // 41
    const Target t = ActingOn(c, 0);
    if (c.first) {
        if (!t.object) return c.Set(0.0);
        c.Set(1.0);
        return c.Wait();
    }
    if (t.object && !t.object->IsFinished() && t.object->GetCurrentMotionId() == c.Int(1)) c.Wait();
}

void NativeLookUp(NativeCall& c) {  // 66: the result register stays as it is
    (void)CharArg(c, 0);
}

void NativeTypeIndex(NativeCall& c) {  // 67
    CChar* character = CharArg(c, 0);
    c.Set(character ? GetCharTypeIndex(character->GetResourceId()) : 0);
}

void NativeTileX(NativeCall& c) {  // 68
    CChar* character = CharArg(c, 0);
    c.Set(character ? character->m_cellX * 24.0 : 0.0);
}

void NativeTileY(NativeCall& c) {  // 69
    CChar* character = CharArg(c, 0);
    c.Set(character ? character->m_cellY * 12.0 : 0.0);
}

void NoSuchFlag(NativeCall& c) {  // 35, 42, 43: no character flag is named for them
    c.Set(0.0);
}

// ---- Readings of a character's data (54-62, 64) ----

CCharData* DataOf(CChar* character) {
    return character ? character->GetData() : nullptr;
}

// The data a reading with a selector reads: the runner's owner character's
// when the selector is not 0, else the character argument's.
CCharData* SelectedData(const NativeCall& c) {
    if (c.Arg(0) != 0.0) return DataOf(c.runner ? c.runner->GetOwnerChar() : nullptr);
    return DataOf(CharArg(c, 1));
}

double Value(const CCharData* data, int32_t index) {
    return data && index >= 0 && index < VALUE_COUNT ? double(data->m_values[index]) : 0.0;
}

void NativeLife(NativeCall& c) {  // 54
    c.Set(Value(SelectedData(c), VALUE_ENERGY));
}

void NativeValue(NativeCall& c) {  // 55: the value block's value a2
    c.Set(Value(SelectedData(c), c.Int(2)));
}

// Natives 56 and 57: the learned skill at place a2 of the list.
void LearnedSkill(NativeCall& c, const uint32_t (CCharData::*values)[CCharData::MAX_SKILLS]) {
    const CCharData* data = SelectedData(c);
    const int32_t place = c.Int(2);
    c.Set(data && place >= 0 && place < data->m_skillCount && place < CCharData::MAX_SKILLS
              ? double((data->*values)[place])
              : 0.0);
}

void NativeLearnedLevel(NativeCall& c) {  // 56
    LearnedSkill(c, &CCharData::m_skillLevels);
}

void NativeLearnedValue(NativeCall& c) {  // 57
    LearnedSkill(c, &CCharData::m_skillValues);
}

void NativeOwnerId(NativeCall& c) {  // 58
    CChar* owner = c.runner ? c.runner->GetOwnerChar() : nullptr;
    c.Set(owner ? double(owner->GetCharId()) : 0.0);
}

void NativeLevel(NativeCall& c) {  // 59
    c.Set(Value(SelectedData(c), VALUE_LEVEL));
}

void NativeQuarterMana(NativeCall& c) {  // 60
    c.Set(Value(SelectedData(c), VALUE_SECOND_GAUGE) / 4);
}

void NativeQuarterSpirit(NativeCall& c) {  // 61
    c.Set(Value(SelectedData(c), VALUE_FOURTH_GAUGE) / 4);
}

void NativeSkillLevel(NativeCall& c) {  // 62: the character's level of the skill
    const CCharData* data = DataOf(CharArg(c, 1));
    c.Set(data ? double(data->GetSkillLevel(SkillIdToRow(c.Id(0)))) : 0.0);
}

void NativeOwnerStamina(NativeCall& c) {  // 64
    c.Set(Value(DataOf(c.runner ? c.runner->GetOwnerChar() : nullptr), VALUE_STAMINA));
}

void NativePlayerId(NativeCall& c) {  // 65
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    c.Set(player ? double(player->GetCharId()) : 0.0);
}

}  // namespace

void RegisterCharNatives(CScript* script) {
    static const NativeEntry kNatives[] = {
        {29, NativePlayMotion},   {30, NativeRestMotion},    {31, NativePlayedOut},  {32, NativeTurn},
        {33, NativeTurnToPoint},  {34, NativeTurnToChar},    {35, NoSuchFlag},       {36, NativeStrike},
        {37, NativeHeight},       {39, NativeFirstHit},      {40, NativeSecondHit},  {41, NativeWhileMotion},
        {42, NoSuchFlag},         {43, NoSuchFlag},          {66, NativeLookUp},     {67, NativeTypeIndex},
        {68, NativeTileX},        {69, NativeTileY},         {54, NativeLife},       {55, NativeValue},
        {56, NativeLearnedLevel}, {57, NativeLearnedValue},  {58, NativeOwnerId},    {59, NativeLevel},
        {60, NativeQuarterMana},  {61, NativeQuarterSpirit}, {62, NativeSkillLevel}, {64, NativeOwnerStamina},
        {65, NativePlayerId},
    };
    RegisterNativeTable(script, kNatives);
}
