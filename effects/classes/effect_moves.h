// Small steps the effect families of bursts, patterns and moving objects
// share beyond the base's: drawing a piece until it finishes, the caster's
// hit frame as most of them take it, the random facings of their pieces,
// the strike motion of the weapon-raising kinds, and a step that may pass
// its goal.
#pragma once
#include <cstddef>
#include <cstdint>

#include "anim/iso_view.h"
#include "effects/base/effect_step.h"

class CAniObject;
class CChar;
class CEffectPlayer;

// Puts the object on the field's draw list unless it has finished. The
// effects are drawn while the list is being filled, before the list itself:
// an object drawn at once would lie under the ground and every other object
// of the field.
void QueueUnlessFinished(CAniObject* object);

// The caster's hit frame: the second counter, or the first when the second
// says nothing.
bool CasterHitFrame(CEffectPlayer& effect, CChar* caster);

// A random facing of three (2, 0 or 14) or five (2, 0, 14, 12 or 10).
uint8_t RandomDirectionOf3();
uint8_t RandomDirectionOf5();

// The caster plays the strike motion: the fourth and eighth kinds of player
// raise their weapon (motion 4, the weapon told), the others motion 11.
void PlayWeaponStrikeMotion(CChar* caster);
// The caster's weapon is told the strike ended.
void EndWeaponStrike(CChar* caster);

// One step toward the goal that, unlike StepToward, ends on the point it
// reaches even when that lies past the goal (arrived is then set).
HomingStep StepPast(float x, float y, float goalX, float goalY, float speed);
// One step of a piece on the map: StepPast toward the goal, the piece put
// there at the height and updated, its speed grown. True when it arrived.
bool StepPiece(CAniObject* piece, int32_t goalX, int32_t goalY, int32_t height, float& speed, float growth);
// The caster by the effect's caster id (of a skill use, when the use is
// needed); without it the effect ends and the answer is null.
CChar* CasterOrEnd(CEffectPlayer& effect, bool ofAUse = false);
// The caster by the effect's caster id when it and the record's first
// target are there; otherwise the effect ends and the answer is null.
CChar* CasterWithFirstTarget(CEffectPlayer& effect);
// The screen point of the map tile under a map point (the origin without a
// map).
IsoPoint TileScreenPointOf(int32_t mapX, int32_t mapY);
// Orients a flying object: its tile range runs from the goal's tile to its
// own.
void MarkTiles(CAniObject* object, int32_t goalX, int32_t goalY);
// Lands the entries from the first one past an effect's objects: on the
// first target (a volley at one target) or on each entry's own target.
void HitEntriesFrom(CEffectPlayer& effect, CChar* caster, size_t from, bool onFirstTarget);
// The whole steps since the step clock, now read from the clock.
uint32_t TakeStepsNow(uint32_t& stepClock);

// The frames after the start of the kinds that take off at their caster's
// hit frame: phase 0 waits for it (then the phase becomes 1 and the time of
// it is noted; true on that frame), the phases below `landing` fly, and
// the phase at `landing` or past it lands.
template <class Phase, class Fly, class Land>
bool TakeOffAtHitFrame(CEffectPlayer& effect, CChar* caster, Phase& phase, uint32_t& since, uint32_t now,
                       Phase landing, Fly fly, Land land) {
    if (phase == 0) {
        if (!CasterHitFrame(effect, caster)) return false;
        phase = 1;
        since = now;
        return true;
    }
    if (phase < landing)
        fly();
    else
        land();
    return false;
}
