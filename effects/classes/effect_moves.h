// Small steps the effect families share: turning the caster, handing
// short-lived animations to the play manager, queueing an object for the
// frame's drawing, lights that follow an object, and the random directions
// the effects pick for their pieces.
#pragma once
#include <cstdint>
#include <memory>

class CAniObject;
class CChar;
class CEffectPlayer;

// The caster turns toward a character or a cell (no turn without either).
void FaceCharTo(CChar* caster, CChar* target);
void FaceCellOf(CChar* caster, int32_t cellX, int32_t cellY);

// Hands an animation to the play manager at a map point; played once and
// deleted by it.
void PlayAtMapPoint(std::unique_ptr<CAniObject> object, int32_t x, int32_t y, int32_t height);
// Hands an animation to the play manager on a character, in its draw list.
void PlayOnCharacter(std::unique_ptr<CAniObject> object, CChar* character);

// Queues the object for this frame's drawing.
void QueueForDrawing(CAniObject* object);
// Draws the object at once unless it has finished.
void DrawUnlessFinished(CAniObject* object);

// A light kept off screen until moved; its id or -1.
int32_t AddEffectLight(int32_t radius);
// Moves the light to the object's screen point.
void MoveLightTo(int32_t light, const CAniObject* object);
// Removes the light and sets the id to -1.
void RemoveEffectLight(int32_t& light);

// The caster's hit frame as most effects take it: the second counter, or
// the first when the second says nothing.
bool CasterHitFrame(CEffectPlayer& effect, CChar* caster);

// A random facing of three (2, 0 or 14) or five (2, 0, 14, 12 or 10).
uint8_t RandomDirectionOf3();
uint8_t RandomDirectionOf5();

// The caster plays the strike motion: the fourth and eighth kinds of player
// raise their weapon (motion 4, the weapon told), the others motion 11.
void PlayWeaponStrikeMotion(CChar* caster);
// The caster's weapon is told the strike ended.
void EndWeaponStrike(CChar* caster);

// Whole 33 ms steps since the step time; the step time moves on by them and
// keeps the rest.
uint32_t TakeSteps(uint32_t& stepTime);
// One step of speed from p toward g: the next point, and whether g lies
// nearer than it (arrived).
struct StepResult {
    float x = 0.0f, y = 0.0f;
    bool arrived = false;
};
StepResult StepToward(float px, float py, float gx, float gy, float speed);
