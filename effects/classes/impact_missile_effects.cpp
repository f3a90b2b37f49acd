/*
 * Sets up missiles that play a separate impact animation when they arrive and then land the hits.
 * The constructors only fill in settings such as speed, trail and sound, while the flight itself
 * is left to the base class. AttachLight creates the missile's object from the look that
 * MissileAni returns, and OnArrive takes over at the end of the flight. Each OnArrive first checks
 * that the characters it needs still exist and ends the effect without hits if they don't.
 */
#include "effects/classes/impact_missile_effects.h"

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"
#include "net/handlers/char_records.h"
#include "world/chars/char.h"

namespace {

constexpr uint32_t IMPACT_LAYER = 6;
constexpr uint32_t IMPACT_MOTION = 1;

// The impact's direction by the first target's result code.
bool CodeDirection(uint8_t code, uint8_t* direction) {
    static constexpr uint8_t kDirections[4] = {2, 0, 14, 12};
    // Keeps the index within the table: code 1 gives 2 and code 4 gives 12. For other codes the
    // caller's value is left untouched.
    if (code < 1 || code > 4) return false;
    *direction = kDirections[code - 1];
    return true;
}

}  // namespace

bool CImpactMissileEffect::AttachLight() {
    // An existing missile means the work is done, so a repeated call neither replaces the object
    // nor runs the base version again.
    if (m_pMissile) return true;
    const MissileAniLook look = MissileAni();
    m_pMissile = CreateAniObject(look.index, 0, 2, look.play, look.loop, look.layer);
    return CMissileEffect::AttachLight();
}

// ---- Ids 98, 99 ----

CEffect98::CEffect98() {
    m_castingMotion = 12;
    m_speed = 10.0f;
    m_acceleration = 5.0f;
    m_toTargetCell = 1;
    m_marksTiles = 1;
    m_particleTrail = 1;
    // The same red, green and blue as the hover orbs' trail.
    m_particleRed = 255;
    m_particleGreen = 52;
    m_particleBlue = 0;
    m_particleSampleInterval = 30;
    m_particleJitter = 3;
    m_particleLifetime = 400;
    m_particleHalfWidth = 20;
    m_particleEndHalfWidth = 7;
    m_playsSound = 1;
    m_soundId = MISSILE_LAUNCH_SOUND;
}

bool CEffect98::OnArrive() {
    if (!CasterById()) {
        End();
        return true;
    }
    const EffectMapPoint point = GetTargetPoint();
    // The impact is motion 1 of the missile's own animation, so a class that returns another look
    // also changes its impact.
    PlayAtMapPoint(CreateAniObject(MissileAni().index, IMPACT_MOTION, 2, 1, 0, IMPACT_LAYER), point.x,
                   point.y, 0);
    return HitAllTargets(true);
}

CEffect99::CEffect99() {
    // Only the trail colour is set here; the other settings stay as the base constructor left
    // them.
    m_particleRed = 1;
    m_particleGreen = 53;
    m_particleBlue = 255;
}

// ---- Ids 141, 142 ----

CEffect141::CEffect141() {
    m_castingMotion = 6;
    m_speed = 30.0f;
    m_acceleration = 5.0f;
    m_marksTiles = 1;
    m_tilesFromCaster = 1;
    m_playsAndWaits = 1;
}

bool CEffect142::OnArrive() {
    CChar* first = TargetAt(0);
    if (!first) {
        End();
        return true;
    }
    uint8_t direction = 2;
    // Only the first target's code picks the direction. A code outside 1 to 4, such as 0, plays no
    // impact, but the hits below still land.
    if (CodeDirection(Record()->m_targetBytes2[0], &direction))
        PlayAtMapPoint(CreateAniObject(CODED_MISSILE_ANI, IMPACT_MOTION, direction, 1, 0, IMPACT_LAYER),
                       first->m_x, first->m_y, 0);
    return HitAllTargets(true);
}

// ---- Id 146 ----

CEffect146::CEffect146() {
    m_castingMotion = 4;
    m_speed = 8.0f;
    m_acceleration = 2.0f;
    m_particleTrail = 1;
    m_particleRed = 255;
    m_particleGreen = 255;
    m_particleBlue = 255;
    m_particleSampleInterval = 10;
    m_particleJitter = 0;
    m_particleLifetime = 100;
    m_particleHalfWidth = 5;
    m_particleEndHalfWidth = 3;
    m_playsSound = 1;
    m_soundId = MISSILE_LAUNCH_SOUND;
}

bool CEffect146::OnArrive() {
    CChar* first = TargetAt(0);
    // The first target is needed as well as the caster, because its body sets the height of the
    // impact.
    if (!CasterById() || !first) {
        End();
        return true;
    }
    const EffectMapPoint point = GetTargetPoint();
    CAniObject* body = first->GetAniObject();
    // Raised to half the body's height, so a body 90 high gives 45; without a body the impact
    // plays at ground level.
    PlayAtMapPoint(CreateAniObject(LIFTED_MISSILE_ANI, IMPACT_MOTION, 2, 1, 0, IMPACT_LAYER), point.x,
                   point.y, body ? body->GetHeight() / 2 : 0);
    return HitAllTargets(true);
}

void RegisterImpactMissileEffects(CEffectFactory& factory) {
    factory.Set(98, CEffectFactory::MakeOf<CEffect98>);
    factory.Set(99, CEffectFactory::MakeOf<CEffect99>);
    factory.Set(141, CEffectFactory::MakeOf<CEffect141>);
    factory.Set(142, CEffectFactory::MakeOf<CEffect142>);
    factory.Set(146, CEffectFactory::MakeOf<CEffect146>);
}
