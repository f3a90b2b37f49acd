/*
 * Runs four skill effects whose objects are moved here toward a target, in fixed time steps and
 * not by a distance per frame. On its first call each Process creates its objects, starts the
 * caster's motion and returns. Later calls wait for a hit frame or for the end of that motion,
 * then fly the objects and land hits as they arrive. A stored step time carries the progress from
 * call to call, so it has to be set when flight begins. Draw changes nothing and only queues what
 * the phase or the done flags allow.
 */
#include "effects/classes/homing_volley_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "core/util.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "effects/trails/particle_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t VOLLEY_FRONT_LAYER = 6;
constexpr uint32_t ORB_LAYER = 5;
constexpr uint8_t BOLT_CASTER_MOTION = 4;
constexpr uint8_t SWARM_CASTER_MOTION = 6;
constexpr uint8_t BOOMERANG_THROW_MOTION = 7;
constexpr uint8_t BOOMERANG_WAIT_MOTION = 8;
constexpr uint8_t BOOMERANG_CATCH_MOTION = 10;
constexpr uint8_t ORB_LIGHT_RADIUS = 2;
// Spaces both the gathering and the launching of the orbs: orb n is due once more than n * 250 ms
// have passed, so orb 3 waits for over 750 ms.
constexpr uint32_t ORB_INTERVAL_MS = 250;
// The orbs' trail: red 255, green 52, blue 0, fully opaque.
constexpr uint32_t ORB_TRAIL_COLOUR = 0xFFFF3400u;
// Also the stride through the entries: entry i flies with wave i % 4.
constexpr int32_t SWARM_WAVES = 4;
constexpr float SWARM_START_SPEED = 50.0f;
constexpr float BOOMERANG_SPEED = 10.0f;
constexpr float BOOMERANG_SHORT = 25.0f;

}  // namespace

void RegisterHomingVolleyEffects(CEffectFactory& factory) {
    factory.Set(4, &CEffectFactory::MakeOf<CAfterimageBoltEffect>);
    factory.Set(88, &CEffectFactory::MakeOf<CHoverVolleyEffect>);
    factory.Set(94, &CEffectFactory::MakeOf<CWaveSwarmEffect>);
    factory.Set(97, &CEffectFactory::MakeOf<CBoomerangEffect>);
}

// ---- Id 4 ----

bool CAfterimageBoltEffect::Draw() {
    if (IsFinished()) return true;
    if (m_phase == 1) QueueForDraw(m_bolt.get());
    if (m_phase == 1 || m_phase == 2)
        for (auto& image : m_afterimages) QueueForDraw(image.get());
    return true;
}

// Phase 0 waits for the caster's hit flag, phase 1 flies the bolt and phase 2 lands the hits while
// the afterimages play on.
bool CAfterimageBoltEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        m_bolt = CreateAniObject(AFTERIMAGE_BOLT_ANI, 0, 2, 0, 0, VOLLEY_FRONT_LAYER);
        for (auto& image : m_afterimages) {
            image = CreateAniObject(AFTERIMAGE_BOLT_ANI, 3, 2, 0, 0, VOLLEY_FRONT_LAYER);
            // Fly takes an image with m_stopped set as free, so the images start out stopped and
            // can be dropped from the first chance on.
            image->Stop();
        }
        // Read once at the start, so the bolt keeps to this point even if the targets walk on.
        m_targetX = TargetCellMapX();
        m_targetY = TargetCellMapY();
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, BOLT_CASTER_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            if (ConsumeHitFlag(caster)) {
                m_phase = 1;
                m_bolt->SetMapPosition(caster->m_x, caster->m_y, 0);
                m_bolt->Update();
                // Both clocks start at the launch; otherwise the first Fly would count the wait
                // for the hit flag as flight time.
                m_stepTime = m_afterimageTime = plat::timeGetTime();
            }
            break;
        case 1:
            Fly();
            break;
        default:
            for (auto& image : m_afterimages) image->Update();
            HitAllTargets(true);
            break;
    }
    return true;
}

void CAfterimageBoltEffect::Fly() {
    const uint32_t now = plat::timeGetTime();
    // m_afterimageTime moves on only when an image is dropped, so this count grows from call to
    // call until then.
    const uint32_t imageSteps = EffectStepsSince(m_afterimageTime, now);
    // Arrival leaves phase 1 and so ends the loop; the steps left over are discarded.
    for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0 && m_phase == 1; --steps) {
        const HomingStep next = StepToward(float(m_bolt->m_mapX), float(m_bolt->m_mapY), float(m_targetX),
                                           float(m_targetY), m_speed);
        // Added after the step is worked out: the first step is flown at 12, the second at 13, the
        // third at 14.
        m_speed += m_acceleration;
        if (next.arrived) m_phase = 2;
        MarkTiles(m_bolt.get(), m_targetX, m_targetY);
        m_bolt->SetMotion(uint8_t(std::rand() % 3));
        m_bolt->SetMapPosition(int32_t(next.x), int32_t(next.y), m_bolt->m_mapZ);
        m_bolt->Update();
    }
    // An afterimage once more than three steps have passed since the last:
    // the first that has played out is dropped where the bolt is.
    if (imageSteps <= 3) return;
    // Images still playing ahead of the free one are advanced on the way to it. If none is free,
    // m_afterimageTime stays as it is and the next call tries again.
    for (auto& image : m_afterimages) {
        if (image->m_stopped) {
            image->SetMapPosition(m_bolt->m_mapX, m_bolt->m_mapY, m_bolt->m_mapZ);
            image->Play(false);
            // Keeps the unused part of a step so that the drops don't drift: with steps of 33 ms
            // and 150 ms gone, four whole steps are used up and the time becomes now - 18.
            m_afterimageTime = now - (now - m_afterimageTime) % EFFECT_STEP_MS;
            return;
        }
        image->Update();
    }
}

// ---- Id 88 ----

CHoverVolleyEffect::~CHoverVolleyEffect() {
    // Only the first m_orbCount slots were given a light in Process; the rest still hold their
    // initial 0 and must not be removed.
    for (int32_t i = 0; i < m_orbCount; ++i) RemoveEffectLight(m_lights[size_t(i)]);
}

bool CHoverVolleyEffect::Draw() {
    if (m_phase == 1 || m_phase == 2)
        for (int32_t i = 0; i < m_orbCount; ++i) QueueUnlessFinished(m_orbs[size_t(i)].get());
    return true;
}

// The offset is relative to the caster, so repeating this on later calls makes a waiting orb
// follow a caster that moves.
void CHoverVolleyEffect::PlaceAtOffset(int32_t i, CChar* caster) {
    m_orbs[size_t(i)]->SetMapPosition(caster->m_x + m_offsets[size_t(i)][0],
                                      caster->m_y + m_offsets[size_t(i)][1], 0);
}

bool CHoverVolleyEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        // Twenty orbs at the most; the entries past them land with the last.
        m_orbCount = int32_t(std::min<size_t>(TargetCount(), CAPACITY));
        for (int32_t i = 0; i < m_orbCount; ++i) {
            m_orbs[size_t(i)] = CreateAniObject(HOVER_ORB_ANI, 0, 2, 1, 1, ORB_LAYER);
            m_lights[size_t(i)] = AddEffectLight(ORB_LIGHT_RADIUS);
        }
        // The speeds start at zero, so an orb's first step is flown at 0, the next at 1.3 and the
        // third at 2.6.
        m_acceleration = 1.3f;
        FaceChar(caster, first);
        PlayWeaponStrikeMotion(caster);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    // One callback serves both middle phases, gathering in phase 1 and flying after it. The other
    // closes the caster's strike motion before the effect ends.
    TakeOffAtHitFrame(
        *this, caster, m_phase, m_gatherTime, now, 3,
        [&] { m_phase == 1 ? Gather(caster, first, now) : Volley(caster, first, now); },
        [&] {
            EndWeaponStrike(caster);
            End();
        });
    return true;
}

void CHoverVolleyEffect::Gather(CChar* caster, CChar* first, uint32_t now) {
    for (int32_t i = 0; i < m_gathered; ++i) PlaceAtOffset(i, caster);
    // At most one orb joins per call, so after a long frame the overdue ones follow on the next
    // calls.
    if (m_gathered < m_orbCount && now - m_gatherTime > uint32_t(m_gathered) * ORB_INTERVAL_MS) {
        const int32_t i = m_gathered;
        // Gives dx from 80 to 159 and dy from -80 to -41, which scatters the orbs but keeps them
        // on one side of the caster.
        const int32_t dx = std::rand() % 80 + 80;
        const int32_t dy = std::rand() % 40 - 80;
        m_offsets[size_t(i)] = {dx, dy};
        PlayAtMapPoint(CreateAniObject(HOVER_ORB_ANI, 1, 2, 1, 0, ORB_LAYER), caster->m_x + dx,
                       caster->m_y + dy, 0);
        PlaceAtOffset(i, caster);
        MarkTiles(m_orbs[size_t(i)].get(), first->m_x, first->m_y);
        m_orbs[size_t(i)]->Play(true);
        ++m_gathered;
    }
    if (m_gathered == m_orbCount) {
        // m_gatherTime now serves as the start of the launches, so the 250 ms spacing begins again
        // at orb 0. Setting m_stepTime too keeps the gathering time from being flown.
        m_gatherTime = m_stepTime = now;
        m_phase = 2;
    }
}

void CHoverVolleyEffect::Volley(CChar* caster, CChar* first, uint32_t now) {
    if (m_launched < m_orbCount && now - m_gatherTime > uint32_t(m_launched) * ORB_INTERVAL_MS) {
        if (g_pParticleMgr)
            g_pParticleMgr->CreateParticle(m_orbs[size_t(m_launched)].get(), 0, ORB_TRAIL_COLOUR, 30, 2, 400,
                                           4.0f, 2.0f);
        ++m_launched;
    }
    // The launched orbs share one step clock, so an orb launched in this call also flies the steps
    // taken in it.
    for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0; --steps)
        for (int32_t i = 0; i < m_launched; ++i) {
            CAniObject* orb = m_orbs[size_t(i)].get();
            // A landed orb no longer moves; it only plays out motion 2.
            if (m_done[size_t(i)]) {
                orb->Update();
                continue;
            }
            // The target's position is read anew at each step, so the orb follows it as it moves.
            const HomingStep next = StepPast(float(orb->m_mapX), float(orb->m_mapY), float(first->m_x),
                                             float(first->m_y), m_speeds[size_t(i)]);
            if (next.arrived) {
                m_done[size_t(i)] = 1;
                orb->SetMotion(2);
                orb->Play(false);
                // All orbs strike the first target, but orb i brings the value of entry i.
                ApplyHit(caster, first, 0, TargetValueAt(size_t(i)));
            }
            MarkTiles(orb, first->m_x, first->m_y);
            orb->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
            orb->Update();
            MoveEffectLight(m_lights[size_t(i)], orb);
            m_speeds[size_t(i)] += m_acceleration;
        }
    for (int32_t i = m_launched; i < m_orbCount; ++i) PlaceAtOffset(i, caster);
    for (int32_t i = 0; i < m_orbCount; ++i)
        if (!m_done[size_t(i)]) return;
    // Reached only when all orbs have landed. With 23 entries, numbers 20 to 22 have no orb and
    // land here together.
    HitEntriesFrom(*this, caster, CAPACITY, true);
    m_phase = 3;
}

// ---- Id 94 ----

bool CWaveSwarmEffect::Draw() {
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (!m_done[i]) QueueForDraw(m_objects[i].get());
    return true;
}

bool CWaveSwarmEffect::Process() {
    if (IsFinished()) return true;
    // Only the caster is required here; each object looks up its own target below and copes with
    // one that is gone.
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    const size_t count = TargetCount();
    if (!IsStarted()) {
        for (size_t i = 0; i < count; ++i)
            m_objects.push_back(
                CreateAniObject(WAVE_SWARM_ANI, 11, RandomDirectionOf5(), 1, 1, VOLLEY_FRONT_LAYER));
        m_speeds.assign(count, SWARM_START_SPEED);
        m_done.assign(count, 0);
        m_acceleration = 2.0f;
        PlayCasterMotion(caster, SWARM_CASTER_MOTION);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    if (m_launchedWaves < SWARM_WAVES && ConsumeHitFlag2(caster)) {
        const size_t w = size_t(m_launchedWaves);
        // With ten entries wave 0 launches 0, 4 and 8, wave 1 launches 1, 5 and 9, wave 2 launches
        // 2 and 6, and wave 3 launches 3 and 7.
        for (size_t i = w; i < m_objects.size(); i += SWARM_WAVES) {
            m_objects[i]->SetMapPosition(caster->m_x, caster->m_y, 0);
            m_objects[i]->Update();
            m_objects[i]->Play(true);
        }
        // Only the first wave starts the clock; a later reset would take flight time from objects
        // already on their way.
        if (w == 0) m_stepTime = now;
        ++m_launchedWaves;
    }
    // m_stepTime is still 0 before the first wave, so taking steps then would count from time
    // zero.
    const uint32_t steps = m_launchedWaves > 0 ? TakeEffectSteps(m_stepTime, now) : 0;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        CChar* target = TargetAt(i);
        // An object whose target has left stays where it is and is not marked done; the end check
        // below leaves it out.
        if (!target || m_done[i] || int32_t(i % SWARM_WAVES) >= m_launchedWaves) continue;
        CAniObject* object = m_objects[i].get();
        for (uint32_t s = 0; s < steps && !m_done[i]; ++s) {
            const HomingStep next = StepPast(float(object->m_mapX), float(object->m_mapY), float(target->m_x),
                                             float(target->m_y), m_speeds[i]);
            if (next.arrived) {
                m_done[i] = 1;
                object->Stop();
                ApplyHit(caster, target, 0, TargetValueAt(i));
            }
            object->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
            object->Update();
            m_speeds[i] += m_acceleration;
        }
    }
    // Ends once every target still there has been reached.
    bool left = false;
    // An entry not yet launched still counts while its target is there, so the effect waits for
    // its wave. With a single entry it ends after wave 0 lands.
    for (size_t i = 0; i < m_objects.size(); ++i) left = left || (!m_done[i] && TargetAt(i));
    if (!left) End();
    return true;
}

// ---- Id 97 ----

bool CBoomerangEffect::Draw() {
    if (m_phase == 1 || m_phase == 2) QueueForDraw(m_object.get());
    return true;
}

// Phase 0 waits out the throw, phase 1 flies to the target, phase 2 flies back and phase 3 waits
// out the catch.
bool CBoomerangEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        m_object = CreateAniObject(BOOMERANG_ANI, 9, 2, 1, 1, ORB_LAYER);
        FaceChar(caster, first);
        PlayCasterMotion(caster, BOOMERANG_THROW_MOTION);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    if (m_phase == 0) {
        if (!CasterMotionEnded(caster, BOOMERANG_THROW_MOTION)) return true;
        PlayCasterMotion(caster, BOOMERANG_WAIT_MOTION);
        // From just before the caster to just short of the target, on the
        // line between them.
        const double a =
            double(GetAngle(float(first->m_x), float(first->m_y), float(caster->m_x), float(caster->m_y))) *
            EFFECT_DEGREES_TO_RADIANS;
        // The offset points from the target toward the caster. With the caster at x 100 and the
        // target at x 300 on a level line, c is -25, so the flight runs from 125 to 275.
        const float c = float(std::cos(a)) * BOOMERANG_SHORT, s = float(std::sin(a)) * BOOMERANG_SHORT;
        m_object->SetMapPosition(int32_t(float(caster->m_x) - c), int32_t(float(caster->m_y) - s), 0);
        m_object->Update();
        // Fixed at the throw: the way out does not follow a target that moves, while the way back
        // does follow the caster.
        m_destX = int32_t(float(first->m_x) + c);
        m_destY = int32_t(float(first->m_y) + s);
        MarkTiles(m_object.get(), first->m_x, first->m_y);
        m_object->Play(true);
        m_speed = BOOMERANG_SPEED;
        m_phase = 1;
        m_stepTime = now;
        return true;
    }
    if (m_phase == 3) {
        if (CasterMotionEnded(caster, BOOMERANG_CATCH_MOTION)) End();
        return true;
    }
    for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0 && m_phase < 3; --steps) {
        if (m_phase == 1) {
            const HomingStep next = StepPast(float(m_object->m_mapX), float(m_object->m_mapY), float(m_destX),
                                             float(m_destY), m_speed);
            if (next.arrived) {
                PlayAtMapPoint(CreateAniObject(BOOMERANG_IMPACT_ANI, 1, 2, 1, 0, VOLLEY_FRONT_LAYER),
                               m_object->m_mapX, m_object->m_mapY, 0);
                // All entries land on the first target, each with its own value.
                for (size_t n = 0; n < TargetCount(); ++n) ApplyHit(caster, first, 0, TargetValueAt(n));
                m_speed = BOOMERANG_SPEED;
                m_phase = 2;
                // The remaining steps are dropped, so the way back starts on a later call, from
                // where the object was before the arriving step.
                m_stepTime = now;
                break;
            }
            MarkTiles(m_object.get(), first->m_x, first->m_y);
            m_object->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
            m_object->Update();
        } else {
            // Back to where the caster stands now; caught on its spot.
            const HomingStep next = StepToward(float(m_object->m_mapX), float(m_object->m_mapY),
                                               float(caster->m_x), float(caster->m_y), m_speed);
            if (next.arrived) {
                m_object->Stop();
                PlayCasterMotion(caster, BOOMERANG_CATCH_MOTION);
                m_phase = 3;
            }
            MarkTiles(m_object.get(), first->m_x, first->m_y);
            m_object->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
            m_object->Update();
        }
    }
    return true;
}
