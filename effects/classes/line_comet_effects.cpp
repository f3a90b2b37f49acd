/*
 * Runs skill effects as small state machines driven by repeated Process calls: the first call
 * builds the animation objects and starts the caster's motion, later calls wait for the caster's
 * hit frame, move the objects and apply the hits, and End() closes the effect. Travel is counted
 * in clock steps, so a late call makes up several moves at once. Draw only queues what the current
 * phase shows. The chain blasts and the homing comets keep one hit flag per target entry, so no
 * entry is hit twice. The arc missile only sets values and hooks for its base class.
 */
#include "effects/classes/line_comet_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "core/config.h"
#include "core/util.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "effects/trails/particle_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/map/map.h"

namespace {

// Last argument of CreateAniObject: flying projectiles and the comets' trail pieces use 6, comets,
// blasts and the line's trail pieces 5, comet impacts 4.
constexpr uint32_t FRONT_LAYER = 6;
constexpr uint32_t PIECE_LAYER = 5;
constexpr uint32_t BACK_LAYER = 4;
constexpr uint8_t CHAIN_CASTER_MOTION = 6;
constexpr uint8_t CROSS_CASTER_MOTION = 4;
constexpr uint8_t COMET_CASTER_MOTION = 13;
constexpr uint8_t SHOWER_CASTER_MOTION = 6;
// Within 100 pixels of a blast or an impact (squared).
constexpr int32_t BLAST_REACH_SQUARED = 10000;
// Speed at the start of every fall; m_speed grows during a fall, so each launch has to put it back
// to this.
constexpr float COMET_SPEED = 20.0f;
constexpr uint32_t COMET_TRAIL_MS = 150;
// Offset from a comet's goal to its starting point: 900 to the right and, as y grows downward, 225
// above.
constexpr int32_t COMET_START_X = 900;
constexpr int32_t COMET_START_Y = -225;
constexpr uint8_t COMET_LIGHT_RADIUS = 2;
constexpr uint8_t SHOWER_LIGHT_RADIUS = 1;
// Both the number of falls and the stride between the entries one fall hits, so that no entry is
// hit by two passes.
constexpr int32_t SHOWER_PASSES = 4;
constexpr float FULL_TURN = 6.283184f;

// Multiplies in 64 bits and clamps the sum, so a far pair compares as far instead of wrapping
// round: points 50000 apart give 2500000000, which is returned as INT32_MAX.
int32_t SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t dx = x1 - x2, dy = y1 - y2;
    return int32_t(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX));
}

// Empties the ribbon of an object that is about to be used again. Without this the ribbon would
// join the last impact to the new starting point. Resetting the last sample to NO_SAMPLE makes the
// ribbon forget where its owner was. It does nothing when the owner has no ribbon.
void ClearTrailPoints(CAniObject* owner) {
    if (!g_pParticleMgr) return;
    if (CParticleObject* trail = g_pParticleMgr->FindByOwner(owner)) {
        trail->m_points.clear();
        trail->m_lastX = trail->m_lastY = CParticleObject::NO_SAMPLE;
    }
}

// One comet step toward its goal: on arrival it stays where it is, else it
// moves and drops a trail piece once more than count x 150 ms have passed.
bool CometStep(CEffectPlayer& effect, CAniObject* comet, int32_t goalX, int32_t goalY, float& speed,
               float acceleration, int32_t& trailCount, uint32_t trailClock, uint32_t now, uint32_t animation,
               uint8_t trailMotion) {
    const HomingStep next =
        StepPast(float(comet->m_mapX), float(comet->m_mapY), float(goalX), float(goalY), speed);
    // The caller places the impact at the comet's own position, which is not moved onto the goal
    // here.
    if (next.arrived) return true;
    comet->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
    comet->Update();
    speed += acceleration;
    // The clock is not renewed during a fall, so the growing count spaces the pieces about 150 ms
    // apart. The first comes as soon as any time has passed. At 320 ms counts 0, 1 and 2 pass (0,
    // 150, 300) and count 3 (450) does not; one piece at most is dropped a step.
    if (now - trailClock > uint32_t(trailCount) * COMET_TRAIL_MS) {
        PlayAtMapPoint(effect.CreateAniObject(animation, trailMotion, 2, 1, 0, FRONT_LAYER), comet->m_mapX,
                       comet->m_mapY, 0);
        ++trailCount;
    }
    return false;
}

}  // namespace

// Ids 22 and 140, and 89 and 90, are pairs that share their behaviour and differ only in their
// look values.
void RegisterLineCometEffects(CEffectFactory& factory) {
    factory.Set(22, &CEffectFactory::MakeOf<CPiercingLineEffect>);
    factory.Set(140, &CEffectFactory::MakeOf<CPiercingLineEffectB>);
    factory.Set(29, &CEffectFactory::MakeOf<CChainBlastEffect>);
    factory.Set(85, &CEffectFactory::MakeOf<CScreenCrossEffect>);
    factory.Set(89, &CEffectFactory::MakeOf<CCometEffect>);
    factory.Set(90, &CEffectFactory::MakeOf<CCometEffectB>);
    factory.Set(96, &CEffectFactory::MakeOf<CCometShowerEffect>);
    factory.Set(178, &CEffectFactory::MakeOf<CArcMissileEffect>);
}

// ---- Ids 22, 140 ----

CPiercingLineEffect::CPiercingLineEffect() {
    SetLook({5.0f, 2.0f, 5, 1, 1, 4, PIERCING_LINE_ANI, 1, 2});
}

// The base constructor has already run with the values of id 22, so this call has to replace them
// all. The extra trail is off here, which leaves its motion, the last value, unused.
CPiercingLineEffectB::CPiercingLineEffectB() {
    SetLook({10.0f, 1.0f, 8, 1, 0, 25, PIERCING_LINE_B_ANI, 0, 2});
}

void CPiercingLineEffect::SetLook(const Look& look) {
    m_speed = look.m_speed;
    m_acceleration = look.m_acceleration;
    m_spread = look.m_spread;
    m_aimAtCell = look.m_aimAtCell;
    m_extraTrail = look.m_extraTrail;
    m_casterMotion = look.m_casterMotion;
    m_animation = look.m_animation;
    m_trailMotion = look.m_trailMotion;
    m_extraTrailMotion = look.m_extraTrailMotion;
}

bool CPiercingLineEffect::Draw() {
    if (!IsFinished() && m_phase == 1) QueueForDraw(m_projectile.get());
    return true;
}

// Phase 0 waits for the caster's hit flag, phase 1 flies, phase 2 hits every target and ends. The
// course is worked out once at the start, so a caster or target that moves later does not bend it.
bool CPiercingLineEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this, true);
    if (!caster) return true;
    if (!IsStarted()) {
        const int32_t gx = TargetCellMapX(), gy = TargetCellMapY();
        // Map x is halved because the map's x scale is twice its y scale: a cell 200 to the right
        // and 100 down counts as 100 and 100, a true diagonal.
        const uint8_t direction =
            m_aimAtCell
                ? uint8_t(GetDirection(float(caster->m_x / 2), float(caster->m_y), float(gx / 2), float(gy)))
                : 2;
        m_projectile = CreateAniObject(m_animation, 0, direction, 0, 0, FRONT_LAYER);
        float vx = float(gx - caster->m_x), vy = float(gy - caster->m_y);
        // A zero vector has no length to divide by, so another course must be found before the
        // division below.
        if (vx == 0.0f && vy == 0.0f) {
            // The cell under the caster: the line leaves the way the caster
            // faces (a facing of 16 steps, 0 up the screen, on the map's
            // half-width x).
            CAniObject* body = caster->GetAniObject();
            // Facing 4 gives 90 degrees and the vector (2, 0), to the right. Without a body, 8
            // gives 180 degrees and (0, 1), down the screen.
            const double a = double(body ? body->m_direction : 8) * 22.5 * 3.141592 / 180.0;
            vx = float(2.0 * std::sin(a));
            vy = float(-std::cos(a));
        }
        const float length = std::sqrt(vx * vx + vy * vy);
        m_unitX = vx / length;
        m_unitY = vy / length;
        // The direction square to the course on the ground, allowing for the doubled x: halve x,
        // turn by 90 degrees, double x again. A course to the right (1, 0) gives (0, 0.5); a
        // course down (0, 1) gives (-2, 0).
        m_sideX = -2.0f * m_unitY;
        m_sideY = 0.5f * m_unitX;
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, m_casterMotion);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    switch (m_phase) {
        case 0:
            // Only now is the projectile placed, at the spot where the caster stands at this
            // moment. The three clocks start here too, so the time spent casting does not count as
            // flight steps.
            if (ConsumeHitFlag(caster)) {
                m_phase = 1;
                m_projectile->SetMapPosition(caster->m_x, caster->m_y, 0);
                m_projectile->StartTrail();
                m_projectile->Update();
                m_clock = m_trailClock = m_extraTrailClock = now;
            }
            break;
        case 1:
            Fly(now);
            break;
        default:
            // Reached on the call after the projectile left the screen. Entries whose target is
            // gone are passed over.
            for (size_t n = 0; n < TargetCount(); ++n)
                if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
            End();
            break;
    }
    return true;
}

// Moves the projectile by the steps due and drops its trails. The trails are placed once a call,
// after all moves, at the projectile's latest position.
void CPiercingLineEffect::Fly(uint32_t now) {
    CAniObject* p = m_projectile.get();
    for (uint32_t steps = TakeEffectSteps(m_clock, now); steps > 0; --steps) {
        // Tests the screen position left by the previous step, while the move itself is in map
        // coordinates. The edges count as inside. The loop is not broken off, so other steps due
        // in this call are still made.
        if (p->m_screenX < 0 || p->m_screenX > g_config.m_screenWidth || p->m_screenY < 0 ||
            p->m_screenY > g_config.m_screenHeight)
            m_phase = 2;  // off the screen; this step still moves it
        p->SetMapPosition(int32_t(float(p->m_mapX) + m_unitX * m_speed),
                          int32_t(float(p->m_mapY) + m_unitY * m_speed), p->m_mapZ);
        p->Update();
        m_speed += m_acceleration;
    }
    // Three trail pieces fanning out wider each time, every third step.
    if (EffectStepsSince(m_trailClock, now) > 2) {
        // The outer pieces lie s times the side vector away. On a course to the right from (100,
        // 200) with s = 5 they land at y 202 and 197, as 202.5 and 197.5 are cut to whole numbers.
        // The next fans use 25, 45 and so on.
        const float s = float(m_spread);
        const int32_t points[3][2] = {
            {p->m_mapX, p->m_mapY},
            {int32_t(float(p->m_mapX) + s * m_sideX), int32_t(float(p->m_mapY) + s * m_sideY)},
            {int32_t(float(p->m_mapX) - s * m_sideX), int32_t(float(p->m_mapY) - s * m_sideY)}};
        for (const auto& at : points)
            PlayAtMapPoint(CreateAniObject(m_animation, m_trailMotion, 2, 1, 0, PIECE_LAYER), at[0], at[1],
                           0);
        m_spread += 20;
        // Called only to move the clock on; the count it returns is not needed. However late the
        // call, one fan is dropped, not one for every three steps missed.
        TakeEffectSteps(m_trailClock, now);
    }
    // The extra piece comes after at least 11 steps and has its own clock, so it does not disturb
    // the rhythm of the fans.
    if (m_extraTrail && EffectStepsSince(m_extraTrailClock, now) > 10) {
        PlayAtMapPoint(CreateAniObject(m_animation, m_extraTrailMotion, 2, 1, 0, PIECE_LAYER), p->m_mapX,
                       p->m_mapY, 0);
        TakeEffectSteps(m_extraTrailClock, now);
    }
}

// ---- Id 29 ----

bool CChainBlastEffect::Draw() {
    if (IsStarted() && !IsFinished() && (m_phase == 1 || m_phase == 2)) QueueForDraw(m_blast.get());
    return true;
}

// Picks the lowest open index and puts it in m_current, which stays as it was when the result is
// false.
bool CChainBlastEffect::NextEntry() {
    for (size_t n = 0; n < m_hit.size(); ++n)
        if (!m_hit[n]) {
            m_current = n;
            return true;
        }
    return false;
}

// Phase 1 places a blast, the default phase plays it out and deals the hits, and the two alternate
// until every entry is flagged.
bool CChainBlastEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this, true);
    if (!caster) return true;
    if (!IsStarted()) {
        m_blast = CreateAniObject(CHAIN_BLAST_ANI, 0, 2, 0, 0, PIECE_LAYER);
        // One flag for each entry, in the order of the targets; the size stays fixed for the life
        // of the effect.
        m_hit.assign(TargetCount(), 0);
        PlayCasterMotion(caster, CHAIN_CASTER_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            if (CasterHitFrame(*this, caster)) m_phase = 1;
            break;
        case 1: {
            // m_current starts at 0, so this catches an empty target list, which ends without a
            // blast.
            if (m_current >= m_hit.size()) {
                End();
                break;
            }
            CChar* target = TargetAt(m_current);
            if (!target) {
                // A target that is gone is flagged as hit; otherwise NextEntry would choose it
                // again on every call and the chain would never end.
                m_hit[m_current] = 1;
                if (!NextEntry()) End();
                break;
            }
            // Each offset runs from -25 to 24. The blast point is kept, and the blast does not
            // follow a target that walks on.
            const int32_t dx = std::rand() % 50 - 25;
            const int32_t dy = std::rand() % 50 - 25;
            m_blastX = target->m_x + dx;
            m_blastY = target->m_y + dy;
            m_blast->SetMapPosition(m_blastX, m_blastY, 0);
            m_blast->Play(false);
            m_phase = 2;
            break;
        }
        default:
            m_blast->Update();
            // Hits wait until the blast animation has played out.
            if (!m_blast->m_stopped) break;
            for (size_t n = 0; n < m_hit.size(); ++n) {
                CChar* target = TargetAt(n);
                if (m_hit[n] || !target) continue;
                // The entry the blast was meant for is hit however far it has moved, so the chain
                // always gets on. For the others a distance of exactly 100 still counts as inside.
                if (n != m_current &&
                    SquaredDistance(m_blastX, m_blastY, target->m_x, target->m_y) > BLAST_REACH_SQUARED)
                    continue;
                PlayAtMapPoint(CreateAniObject(CHAIN_BLAST_ANI, 1, 2, 1, 0, PIECE_LAYER), m_blastX, m_blastY,
                               0);
                ApplyHit(caster, target, 0, TargetValueAt(n));
                m_hit[n] = 1;
            }
            m_phase = 1;
            // If the current target vanished during the blast its flag is still 0; phase 1 will
            // then meet it again and flag it.
            if (!NextEntry()) End();
            break;
    }
    return true;
}

// ---- Id 85 ----

bool CScreenCrossEffect::Draw() {
    if (m_flying)
        for (size_t i = 0; i < m_count; ++i) QueueUnlessFinished(m_projectiles[i].get());
    return true;
}

// Places the starting points evenly round the first target's body and their goals opposite.
// Without a body there is no centre, so the effect ends and Process must not start it.
bool CScreenCrossEffect::CreateProjectiles() {
    CChar* first = TargetAt(0);
    CAniObject* body = first ? first->GetAniObject() : nullptr;
    if (!body) {
        End();
        return false;
    }
    m_count = std::min(TargetCount(), CAPACITY);
    const int32_t r = std::rand() % 100;
    // Chosen so that r and b squared add up to 10000: r = 60 gives b = 80. The random r, 0 to 99,
    // turns the ring and changes its size.
    const int32_t b = int32_t(std::sqrt(double(10000 - r * r)));
    const float tsx = float(body->m_screenX), tsy = float(body->m_screenY);
    for (size_t i = 0; i < m_count; ++i) {
        const float theta = float(i) / float(m_count) * FULL_TURN;
        // An ellipse twice as wide as it is high. With r = 60, b = 80 and four projectiles, the
        // first starts at (60, 80) from the target and the second at about (-160, 30).
        const int32_t sx = int32_t(tsx + float(r) * std::cos(theta) - 2.0f * float(b) * std::sin(theta));
        const int32_t sy = int32_t(tsy + float(b) * std::cos(theta) + 0.5f * float(r) * std::sin(theta));
        m_starts[i] = {sx, sy};
        // The start mirrored through the body: with the body at x 400, a start at 460 gives a goal
        // at 340.
        m_destinations[i] = {2 * body->m_screenX - sx, 2 * body->m_screenY - sy};
        m_projectiles[i] = CreateAniObject(
            SCREEN_CROSS_ANI, 4, uint8_t(GetDirection(float(sx), float(sy), tsx, tsy)), 1, 1, FRONT_LAYER);
        m_arrived[i] = 0;
        m_landed[i] = 0;
    }
    return true;
}

bool CScreenCrossEffect::Process() {
    if (IsFinished()) return true;
    // Fly uses the first target without a null check, so it relies on this call returning null
    // when that target is missing.
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        if (!CreateProjectiles()) return true;
        PlayCasterMotion(caster, CROSS_CASTER_MOTION);
        Start();
        return true;
    }
    if (!m_flying) {
        if (!CasterHitFrame(*this, caster)) return true;
        // Starts and goals are screen points fixed at creation; they are not worked out again if
        // the view or the target moves before the launch.
        for (size_t i = 0; i < m_count; ++i) {
            m_projectiles[i]->SetScreenPosition(m_starts[i][0], m_starts[i][1], 0);
            m_projectiles[i]->Play(false);
        }
        m_flying = 1;
        m_clock = plat::timeGetTime();
        return true;
    }
    if (!m_allArrived) Fly(caster, first);
    // When all have landed, the effect still stays until the caster's motion is over.
    if (m_allArrived && CasterMotionEnded(caster, CROSS_CASTER_MOTION)) End();
    return true;
}

void CScreenCrossEffect::Fly(CChar* caster, CChar* first) {
    CAniObject* body = first->GetAniObject();
    const float tsx = float(body ? body->m_screenX : 0), tsy = float(body ? body->m_screenY : 0);
    for (uint32_t steps = TakeStepsNow(m_clock); steps > 0; --steps)
        for (size_t i = 0; i < m_count; ++i) {
            if (m_arrived[i]) continue;
            CAniObject* projectile = m_projectiles[i].get();
            const float x = float(projectile->m_screenX), y = float(projectile->m_screenY);
            const HomingStep next =
                StepPast(x, y, float(m_destinations[i][0]), float(m_destinations[i][1]), m_speed);
            // Passing the target lands the entry, once: the projectile is
            // often still beside it the step after, which would land
            // nothing but a miss word over a hit target.
            const bool passes = GetDistance(x, y, tsx, tsy) < GetDistance(x, y, next.x, next.y);
            if (!m_landed[i] && (passes || next.arrived)) {
                m_landed[i] = 1;
                // Every projectile hits the first target, each with the value of its own entry.
                ApplyHit(caster, first, 0, TargetValueAt(i));
            }
            if (next.arrived) {
                m_arrived[i] = 1;
                projectile->Stop();
                continue;
            }
            projectile->SetScreenPosition(int32_t(next.x), int32_t(next.y), 0);
            projectile->Update();
        }
    for (size_t i = 0; i < m_count; ++i)
        if (!m_arrived[i]) return;
    // Reached once, when none is still flying, since m_allArrived stops further calls to Fly. With
    // 12 entries, 10 have landed by projectile and entries 10 and 11 are left for this call.
    HitEntriesFrom(*this, caster, CAPACITY, true);
    m_allArrived = 1;
}

// ---- Ids 89, 90 ----

const CometLook& CCometEffect::LookOf() const {
    // Shared by all effects of this class. LookOf is virtual, so id 90 changes the look while
    // Process and Fall stay the same.
    static const CometLook look{COMET_ANI, 2, 1, 0xFFFF3400u};
    return look;
}

const CometLook& CCometEffectB::LookOf() const {
    static const CometLook look{COMET_B_ANI, 1, 2, 0xFF0135FFu};
    return look;
}

CCometEffect::~CCometEffect() {
    // Done on destruction, so the light goes away whichever way the effect ended. The handle is
    // still -1 if the effect never started.
    RemoveEffectLight(m_light);
}

bool CCometEffect::Draw() {
    if (m_phase == 2) QueueForDraw(m_comet.get());
    return true;
}

// Phase 1 picks a target and launches, phase 2 falls, phase 3 ends. One comet object with its
// ribbon and light serves all the falls.
bool CCometEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    const CometLook& look = LookOf();
    if (!IsStarted()) {
        m_comet = CreateAniObject(look.m_animation, 0, 2, 1, 1, PIECE_LAYER);
        if (g_pParticleMgr)
            g_pParticleMgr->CreateParticle(m_comet.get(), 0, look.m_colour, 30, 2, 400, 12.0f, 1.0f);
        m_light = AddEffectLight(COMET_LIGHT_RADIUS);
        m_hit.assign(TargetCount(), 0);
        PlayCasterMotion(caster, COMET_CASTER_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            if (CasterHitFrame(*this, caster)) m_phase = 1;
            break;
        case 1: {
            m_current = -1;
            // Takes the first open entry whose target is present. Entries without a target are
            // skipped, so if only those are left the effect ends.
            for (size_t n = 0; n < m_hit.size() && m_current < 0; ++n)
                if (!m_hit[n] && TargetAt(n)) m_current = int32_t(n);
            if (m_current < 0) {
                End();
                break;
            }
            CChar* target = TargetAt(size_t(m_current));
            m_speed = COMET_SPEED;
            m_comet->SetDirection(RandomDirectionOf5());
            // Placed before the ribbon is cleared, so that the jump from the last impact leaves no
            // points behind.
            m_comet->SetMapPosition(target->m_x + COMET_START_X, target->m_y + COMET_START_Y, 0);
            m_comet->Play(true);
            ClearTrailPoints(m_comet.get());
            m_trailCount = 0;
            m_trailClock = m_clock = plat::timeGetTime();
            m_phase = 2;
            break;
        }
        case 2:
            Fall(caster);
            break;
        default:
            End();
            break;
    }
    return true;
}

// The goal is the target's position at this call, so the comet follows a moving target.
void CCometEffect::Fall(CChar* caster) {
    CChar* target = TargetAt(size_t(m_current));
    if (!target) {
        // Its target left: marked hit without a hit; the comet goes on.
        m_hit[size_t(m_current)] = 1;
        m_current = -1;
        m_phase = 1;
        return;
    }
    const CometLook& look = LookOf();
    const uint32_t now = plat::timeGetTime();
    for (uint32_t steps = TakeEffectSteps(m_clock, now); steps > 0; --steps) {
        const bool arrived =
            CometStep(*this, m_comet.get(), target->m_x, target->m_y, m_speed, m_acceleration, m_trailCount,
                      m_trailClock, now, look.m_animation, look.m_trailMotion);
        MoveEffectLight(m_light, m_comet.get());
        if (!arrived) continue;
        // The distances below are measured from where the comet stopped, not from the target.
        const int32_t cx = m_comet->m_mapX, cy = m_comet->m_mapY;
        PlayAtMapPoint(CreateAniObject(look.m_animation, look.m_impactMotion, 2, 1, 0, BACK_LAYER), cx, cy,
                       0);
        for (size_t n = 0; n < m_hit.size(); ++n) {
            if (m_hit[n]) continue;
            CChar* other = TargetAt(n);
            if (!other) {
                m_hit[n] = 1;
                continue;
            }
            // The comet's own target is hit at any distance. For the others exactly 100 pixels is
            // already outside, unlike in the chain blasts.
            if (int32_t(n) != m_current &&
                SquaredDistance(other->m_x, other->m_y, cx, cy) >= BLAST_REACH_SQUARED)
                continue;
            m_hit[n] = 1;
            ApplyHit(caster, other, 0, TargetValueAt(n));
        }
        m_current = -1;
        m_phase = std::all_of(m_hit.begin(), m_hit.end(), [](uint8_t h) { return h != 0; }) ? 3 : 1;
        return;
    }
}

// ---- Id 96 ----

namespace {

// The same values as the looks of ids 89 and 90 but held separately, so a change there does not
// reach this effect.
const CometLook& ShowerLook(bool second) {
    static const CometLook a{COMET_ANI, 2, 1, 0xFFFF3400u};
    static const CometLook b{COMET_B_ANI, 1, 2, 0xFF0135FFu};
    return second ? b : a;
}

}  // namespace

CCometShowerEffect::~CCometShowerEffect() {
    RemoveEffectLight(m_light);
}

bool CCometShowerEffect::Draw() {
    if (m_phase == 2) QueueForDraw(m_cometA.get());
    if (m_phase == 4) QueueForDraw(m_cometB.get());
    return true;
}

// Picks a point from 500 before to 499 past the caster on each axis and starts the comet above it.
// The goal is then fixed: neither the caster's nor a target's movement shifts it.
void CCometShowerEffect::Launch(CChar* caster, CAniObject* comet) {
    m_speed = COMET_SPEED;
    comet->SetDirection(RandomDirectionOf5());
    const int32_t dx = std::rand() % 1000 - 500;
    const int32_t dy = std::rand() % 1000 - 500;
    m_impactX = caster->m_x + dx;
    m_impactY = caster->m_y + dy;
    comet->SetMapPosition(m_impactX + COMET_START_X, m_impactY + COMET_START_Y, 0);
    comet->Play(true);
    ClearTrailPoints(comet);
    m_trailCount = 0;
    m_clock = m_trailClock = plat::timeGetTime();
}

void CCometShowerEffect::Fall(CChar* caster, CAniObject* comet, const CometLook& look) {
    const uint32_t now = plat::timeGetTime();
    for (uint32_t steps = TakeEffectSteps(m_clock, now); steps > 0; --steps) {
        const bool arrived = CometStep(*this, comet, m_impactX, m_impactY, m_speed, m_acceleration,
                                       m_trailCount, m_trailClock, now, look.m_animation, look.m_trailMotion);
        MoveEffectLight(m_light, comet);
        if (!arrived) continue;
        if (g_pMap) g_pMap->TriggerEffectSlot(0, 10, true);
        PlayAtMapPoint(CreateAniObject(look.m_animation, look.m_impactMotion, 2, 1, 0, BACK_LAYER),
                       comet->m_mapX, comet->m_mapY, 0);
        // A quarter of the entries a pass: pass, pass + 4, ...
        const size_t quarter = TargetCount() / SHOWER_PASSES;
        // With 10 entries the quarter is 2: pass 0 hits entries 0 and 4, pass 1 hits 1 and 5, pass
        // 2 hits 2 and 6, pass 3 hits 3 and 7.
        for (size_t k = 0; k < quarter; ++k) {
            const size_t n = size_t(m_pass) + SHOWER_PASSES * k;
            if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
        }
        ++m_pass;
        // Phase 3 launches the second comet, so the first one falls once and the second takes the
        // other three passes. m_pass is already raised here and reaches 4 after the last of them.
        if (m_phase == 2 || m_pass < SHOWER_PASSES)
            m_phase = 3;
        else
            End();
        return;
    }
}

bool CCometShowerEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        m_cometA = CreateAniObject(COMET_ANI, 0, 2, 1, 1, PIECE_LAYER);
        m_cometB = CreateAniObject(COMET_B_ANI, 0, 2, 1, 1, PIECE_LAYER);
        if (g_pParticleMgr) {
            g_pParticleMgr->CreateParticle(m_cometA.get(), 0, ShowerLook(false).m_colour, 10, 1, 500, 10.0f,
                                           10.0f);
            g_pParticleMgr->CreateParticle(m_cometB.get(), 0, ShowerLook(true).m_colour, 10, 1, 500, 10.0f,
                                           10.0f);
        }
        m_light = AddEffectLight(SHOWER_LIGHT_RADIUS);
        PlayCasterMotion(caster, SHOWER_CASTER_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            // Waits on the second hit counter, not on the one the piercing line uses.
            if (ConsumeHitFlag2(caster)) m_phase = 1;
            break;
        case 1:
            Launch(caster, m_cometA.get());
            m_phase = 2;
            break;
        case 2:
            Fall(caster, m_cometA.get(), ShowerLook(false));
            break;
        case 3:
            Launch(caster, m_cometB.get());
            m_phase = 4;
            break;
        default:
            Fall(caster, m_cometB.get(), ShowerLook(true));
            break;
    }
    return true;
}

// ---- Id 178 ----

CArcMissileEffect::CArcMissileEffect() {
    m_castingMotion = 4;
    m_toTargetCell = 1;
    m_speed = 30.0f;
    // The speed comes down to the floor of 1 after 145 steps: 30 - 145 x 0.2 = 1.
    m_acceleration = -0.2f;
    // Slowing by 0.2 a step, the speed would turn negative after 150 steps
    // and a far cell would never be reached.
    m_leastSpeed = LEAST_SPEED;
}

// Makes the missile before handing over to the base class, and only once. A missing caster or
// first target ends the effect with no missile made, although the flight goes to the cell.
bool CArcMissileEffect::AttachLight() {
    if (m_pMissile) return true;
    if (!CasterById() || !TargetAt(0)) {
        End();
        return true;
    }
    m_pMissile = CreateAniObject(ARC_MISSILE_ANI, 17, 2, 1, 1, PIECE_LAYER);
    return CMissileEffect::AttachLight();
}

bool CArcMissileEffect::ConsumeHitFlag(CChar* character) {
    // Either counter launches it (both are read, so both are cleared).
    const bool first = CEffectPlayer::ConsumeHitFlag(character);
    // Read into its own variable because || would skip this call when the first is true, and the
    // second counter would stay set.
    const bool second = ConsumeHitFlag2(character);
    return first || second;
}
