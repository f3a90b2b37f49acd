/*
 * Flies one animated object from the caster toward a goal, then lands the skill use's hits.
 * Process moves through phases over successive frames: a start frame that turns and animates the
 * caster, a wait for the caster's hit frame, Fly until the goal is reached, and OnArrive in a
 * later frame. The goal is worked out anew each frame, so one set between caster and target moves
 * with them. The step clock and the missile's own map position carry the flight between frames.
 */
#include "effects/base/missile_effect.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "anim/field_sound.h"
#include "effects/base/effect_step.h"
#include "effects/trails/particle_mgr.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/map/map.h"

namespace {

constexpr uint32_t MISSILE_BACK_LAYER = 4;
constexpr uint32_t TRAIL_FRONT_LAYER = 6;
constexpr uint32_t IMPACT_LAYER = 6;

void NotifyWeapon(CChar* caster, uint32_t value) {
    if (CCharData* data = caster ? caster->GetData() : nullptr) data->NotifyEquippedItem(value);
}

// The screen point of the map tile under a map point.
IsoPoint TileScreenPoint(int32_t mapX, int32_t mapY) {
    // The divisions turn map units into tile indices: map point (240, 120) lies on tile (10, 10).
    return g_pMap ? g_pMap->TileToScreen(mapX / 24, mapY / 12) : IsoPoint{};
}

}  // namespace

CMissileEffect::~CMissileEffect() {
    m_pMissile.reset();
    RemoveEffectLight(m_light);
}

bool CMissileEffect::DrawMissile() {
    if (m_launched && !IsFinished()) QueueForDraw(m_pMissile.get());
    return true;
}

bool CMissileEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* target = TargetAt(0);
    if (!IsStarted()) {
        AttachLight();
        if (IsFinished()) return true;
        if (m_pMissile && target->m_x - target->m_y < caster->m_x - caster->m_y)
            m_pMissile->m_layer = int32_t(MISSILE_BACK_LAYER);
        FaceChar(caster, target);
        if (m_showsWeapon) NotifyWeapon(caster, 1);
        PlayCasterMotion(caster, m_castingMotion);
        if (m_pMissile) {
            m_pMissile->SetMapPosition(target->m_x, target->m_y, 0);
            if (m_playsAndWaits) m_pMissile->Play(false);
        }
        CAniObject* body = caster->GetAniObject();
        m_height = body ? body->GetHeight() / 2 : 0;
        Start();
        return true;
    }
    // This test comes before Fly, so an arrival is handled on the next frame at the earliest. With
    // m_playsAndWaits the hits also wait until the missile's animation has played out.
    if (m_arrived && (!m_playsAndWaits || HasPlayed(m_pMissile.get()))) {
        if (m_showsWeapon) NotifyWeapon(caster, 0);
        OnArrive();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    // Reading the hit counter clears it, so it is asked only until the launch.
    if (!m_launched && ConsumeHitFlag(caster)) {
        m_launched = 1;
        // The start frame placed the missile on the target; Fly steps from the missile's current
        // position, so it must first go back to the caster.
        if (m_pMissile) m_pMissile->SetMapPosition(caster->m_x, caster->m_y, 0);
        // Starting the clock here keeps the wait for the hit frame from turning into a burst of
        // flight steps.
        m_stepTime = now;
        if (m_trailAndImpact) m_lastTrailTime = now;
        if (m_playsSound)
            if (IFieldSound* sound = GetFieldSound()) sound->PlaySoundEffect(m_soundId, -1, -1, 1);
    }
    if (m_launched) Fly(caster);
    return true;
}

void CMissileEffect::Fly(CChar* caster) {
    if (!m_pMissile) return;
    m_pMissile->Update();
    const uint32_t now = plat::timeGetTime();
    const uint32_t steps = TakeEffectSteps(m_stepTime, now);
    const EffectMapPoint goal = GetTargetPoint();
    // GetTargetPoint may have ended the effect and returned an empty point, which must not be
    // flown to.
    if (IsFinished()) return;
    CChar* target = TargetAt(0);
    for (uint32_t n = 0; n < steps && !m_arrived; ++n) {
        const HomingStep step = StepToward(float(m_pMissile->m_mapX), float(m_pMissile->m_mapY),
                                           float(goal.x), float(goal.y), m_speed);
        // The speed changes after the step, so the first step uses the initial value: speed 10,
        // acceleration -3 and least speed 5 give steps of 10, 7, 5, 5.
        m_speed = std::max(m_speed + m_acceleration, m_leastSpeed);
        if (step.arrived) m_arrived = 1;
        if (m_marksTiles) {
            const bool fromCaster = m_tilesFromCaster != 0;
            m_pMissile->SetTileRange(TileScreenPoint(goal.x, goal.y),
                                     fromCaster ? TileScreenPoint(caster->m_x, caster->m_y)
                                                : TileScreenPoint(m_pMissile->m_mapX, m_pMissile->m_mapY));
        }
        MoveEffectLight(m_light, m_pMissile.get());
        m_pMissile->SetMapPosition(int32_t(step.x), int32_t(step.y), m_height);
        // All steps of a frame share the same now, so a slow frame that runs several steps leaves
        // at most one trail animation.
        if (m_trailAndImpact && now - m_lastTrailTime > m_trailInterval) {
            const bool behind = target && caster->m_x - caster->m_y < target->m_x - target->m_y;
            PlayAtMapPoint(CreateAniObject(m_trailAni, m_trailMotion, m_trailDirection, 1, 0,
                                           behind ? MISSILE_BACK_LAYER : TRAIL_FRONT_LAYER),
                           m_pMissile->m_mapX, m_pMissile->m_mapY, 0);
            m_lastTrailTime = now;
        }
    }
}

EffectMapPoint CMissileEffect::GetTargetPoint() {
    if (m_toTargetCell) return {TargetCellMapX(), TargetCellMapY(), 0};
    CChar* caster = CasterById();
    CChar* target = TargetAt(0);
    if (!caster || !target) {
        End();
        return {};
    }
    // With the caster at x 100, the target at 300 and a fraction of 0.5 the goal is x 200; a
    // fraction of 1 is the target itself.
    return {int32_t(float(caster->m_x) + float(target->m_x - caster->m_x) * m_fraction),
            int32_t(float(caster->m_y) + float(target->m_y - caster->m_y) * m_fraction), 0};
}

bool CMissileEffect::OnArrive() {
    if (m_trailAndImpact) {
        CChar* target = TargetAt(0);
        if (!target) {
            End();
            return true;
        }
        PlayAtMapPoint(CreateAniObject(m_trailAni, m_trailMotion, m_trailDirection, 1, 0, IMPACT_LAYER),
                       target->m_x, target->m_y, 0);
    }
    // Ending the effect here keeps Process from arriving, and landing the hits, a second time.
    return HitAllTargets(true);
}

bool CMissileEffect::AttachLight() {
    if (m_usesLight) m_light = AddEffectLight(m_lightRadius);
    if (m_particleTrail && m_pMissile && g_pParticleMgr) {
        // Opaque colour with one byte per channel: red 255, green 128, blue 0 give 0xFFFF8000.
        const uint32_t colour = 0xFF000000u | (m_particleRed & 0xFF) << 16 | (m_particleGreen & 0xFF) << 8 |
                                (m_particleBlue & 0xFF);
        g_pParticleMgr->CreateParticle(m_pMissile.get(), 0, colour, m_particleSampleInterval,
                                       int32_t(m_particleJitter), int32_t(m_particleLifetime),
                                       float(m_particleHalfWidth), float(m_particleEndHalfWidth));
    }
    return true;
}
