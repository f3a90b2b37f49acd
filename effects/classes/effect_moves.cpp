/*
 * Gives the effect classes their shared steps for flight, hits and caster checks, and keeps no
 * state of its own: step clocks, speeds and phases stay with the calling effect. In a flight the
 * caller takes the due steps with TakeStepsNow and moves each piece by StepPiece, which gets its
 * next point from StepPast.
 */
#include "effects/classes/effect_moves.h"

#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "core/util.h"
#include "effects/base/effect_player.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

// Player kinds (type index) that strike with their weapon raised.
constexpr int32_t WEAPON_STRIKE_TYPE_A = 3;
constexpr int32_t WEAPON_STRIKE_TYPE_B = 7;
constexpr uint8_t WEAPON_STRIKE_MOTION = 4;
constexpr uint8_t HAND_STRIKE_MOTION = 11;

}  // namespace

void QueueUnlessFinished(CAniObject* object) {
    if (object && !object->m_stopped) QueueForDraw(object);
}

// The || asks the second counter first; when that one answers, the first counter is not asked in
// this call.
bool CasterHitFrame(CEffectPlayer& effect, CChar* caster) {
    return effect.ConsumeHitFlag2(caster) || effect.ConsumeHitFlag(caster);
}

uint8_t RandomDirectionOf3() {
    static const uint8_t kDirections[3] = {2, 0, 14};
    return kDirections[std::rand() % 3];
}

uint8_t RandomDirectionOf5() {
    static const uint8_t kDirections[5] = {2, 0, 14, 12, 10};
    return kDirections[std::rand() % 5];
}

void PlayWeaponStrikeMotion(CChar* caster) {
    if (!caster) return;
    const int32_t type = GetCharTypeIndex(caster->GetResourceId());
    const bool weapon = type == WEAPON_STRIKE_TYPE_A || type == WEAPON_STRIKE_TYPE_B;
    if (weapon)
        if (CCharData* data = caster->GetData()) data->NotifyEquippedItem(1);
    PlayCasterMotion(caster, weapon ? WEAPON_STRIKE_MOTION : HAND_STRIKE_MOTION);
}

// Told to a caster of either kind, with no type test as at the start of the strike.
void EndWeaponStrike(CChar* caster) {
    if (CCharData* data = caster ? caster->GetData() : nullptr) data->NotifyEquippedItem(0);
}

// Arrival means the step was longer than the way left. With speed 20 and a goal 30 ahead, the
// first step stops at 20; the next ends at 40, and as 20 > 10 it has arrived. Landing exactly on
// the goal does not count yet.
HomingStep StepPast(float x, float y, float goalX, float goalY, float speed) {
    const double angle = double(GetAngle(x, y, goalX, goalY)) * EFFECT_DEGREES_TO_RADIANS;
    HomingStep step;
    step.x = x + speed * float(std::cos(angle));
    step.y = y + speed * float(std::sin(angle));
    step.arrived = GetDistance(x, y, step.x, step.y) > GetDistance(x, y, goalX, goalY);
    return step;
}

uint32_t TakeStepsNow(uint32_t& stepClock) {
    return TakeEffectSteps(stepClock, plat::timeGetTime());
}

bool StepPiece(CAniObject* piece, int32_t goalX, int32_t goalY, int32_t height, float& speed, float growth) {
    // The speed grows only after the step, so a piece with speed 25 and growth 1 moves 25, then
    // 26. Map positions are whole numbers, so each step drops its fraction.
    const HomingStep next =
        StepPast(float(piece->m_mapX), float(piece->m_mapY), float(goalX), float(goalY), speed);
    piece->SetMapPosition(int32_t(next.x), int32_t(next.y), height);
    piece->Update();
    speed += growth;
    return next.arrived;
}

CChar* CasterOrEnd(CEffectPlayer& effect, bool ofAUse) {
    CChar* caster = !ofAUse || effect.SkillAction() ? effect.CasterById() : nullptr;
    if (!caster) effect.End();
    return caster;
}

CChar* CasterWithFirstTarget(CEffectPlayer& effect) {
    CChar* caster = effect.CasterById();
    if (caster && effect.TargetAt(0)) return caster;
    effect.End();
    return nullptr;
}

IsoPoint TileScreenPointOf(int32_t mapX, int32_t mapY) {
    // Whole division finds the tile: map point (50, 30) lies on tile (2, 2).
    return g_pMap ? g_pMap->TileToScreen(mapX / 24, mapY / 12) : IsoPoint{};
}

void MarkTiles(CAniObject* object, int32_t goalX, int32_t goalY) {
    if (object)
        object->SetTileRange(TileScreenPointOf(goalX, goalY),
                             TileScreenPointOf(object->m_mapX, object->m_mapY));
}

void HitEntriesFrom(CEffectPlayer& effect, CChar* caster, size_t from, bool onFirstTarget) {
    // Each hit takes the value of its own entry n, even when all land on the first target. Entries
    // whose target is gone are skipped, and nothing happens when there are no more than `from`
    // entries.
    for (size_t n = from; n < effect.TargetCount(); ++n)
        if (CChar* target = onFirstTarget ? effect.TargetAt(0) : effect.TargetAt(n))
            effect.ApplyHit(caster, target, 0, effect.TargetValueAt(n));
}
