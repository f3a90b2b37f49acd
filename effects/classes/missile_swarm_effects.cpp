/*
 * Runs effects that own many missiles at once and move them in fixed time steps. Each effect
 * builds its missiles on the first processed frame, starts the caster's motion, and from then on
 * lets TakeOffAtHitFrame drive a shared phase counter: drawing happens in phase 1, and Run sets
 * phase 2 once every missile is marked as arrived. Launching is spread over time, at most one
 * missile per frame, and the arrival flags also cover missiles not yet launched, so the phase
 * cannot end early. The closing step then lands whatever hits are still owed and ends the effect.
 */
#include "effects/classes/missile_swarm_effects.h"

#include <algorithm>
#include <cstdlib>

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "effects/trails/particle_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"

namespace {

constexpr uint32_t MISSILE_LAYER = 5;
constexpr uint32_t IMPACT_LAYER = 6;
constexpr uint8_t SWARM_CASTER_MOTION = 12;
constexpr uint8_t HOMING_SWARM_MOTION = 11;
// Launch gaps are multiplied by the missile's index and compared with the time since m_launchTime,
// so a late frame does not push back the schedule of the missiles after it.
constexpr uint32_t EFFECT100_LAUNCH_MS = 150;
constexpr uint32_t HOMING_SWARM_LAUNCH_MS = 250;
constexpr uint8_t FALLING_LIGHT_RADIUS = 4;
constexpr uint32_t LAUNCH_FLASH_ANI = 7;

// Packs a colour as alpha, red, green, blue from the top byte down, with alpha full. Only the low
// byte of each channel counts: (1, 53, 255) becomes 0xFF0135FF.
uint32_t OpaqueColour(uint32_t red, uint32_t green, uint32_t blue) {
    return 0xFF000000u | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

}  // namespace

void RegisterMissileSwarmEffects(CEffectFactory& factory) {
    factory.Set(87, &CEffectFactory::MakeOf<CEffect87>);
    factory.Set(100, &CEffectFactory::MakeOf<CEffect100>);
    factory.Set(101, &CEffectFactory::MakeOf<CEffect101>);
    factory.Set(115, &CEffectFactory::MakeOf<CEffect115>);
    factory.Set(116, &CEffectFactory::MakeOf<CEffect116>);
    factory.Set(120, &CEffectFactory::MakeOf<CEffect120>);
}

// ---- Ids 100, 101, 116 ----

CEffect100::CEffect100() {
    // The values are positional and follow SwarmLook: animation, then motion and direction for
    // launch, flight and impact, then red, green, blue, then sample time, jitter, lifetime and the
    // two half widths. Here the launch uses direction 14 and the flight direction 2, both with
    // motion 0. Reordering the struct would silently shift all of them.
    m_look = {6, 0, 14, 0, 2, 0, 0, 255, 52, 0, 30, 2, 300, 15, 7};
}

CEffect101::CEffect101() {
    // Replaces the look set by the CEffect100 constructor, which has already run. That is early
    // enough, since the look is first used when Process makes the missiles.
    m_look = {335, 0, 2, 1, 2, 2, 2, 1, 53, 255, 30, 2, 300, 10, 7};
}

CEffect116::CEffect116() {
    m_look = {744, 0, 2, 0, 2, 1, 2, 0, 26, 255, 30, 2, 300, 10, 7};
}

bool CEffect100::Draw() {
    // The missiles exist from the first processed frame, but they are queued only while the phase
    // is 1.
    if (m_phase == 1)
        for (auto& missile : m_missiles) QueueUnlessFinished(missile.get());
    return true;
}

bool CEffect100::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        // 255 missiles at the most; the entries past them land at the end.
        const size_t count = std::min(TargetCount(), CAPACITY);
        // With no targets the loop makes nothing, and Run then finds an empty arrival list, which
        // counts as all arrived, and goes straight to phase 2.
        for (size_t i = 0; i < count; ++i) {
            m_missiles.push_back(CreateAniObject(m_look.m_animation, m_look.m_launchMotion,
                                                 m_look.m_launchDirection, 0, 0, MISSILE_LAYER));
            if (g_pParticleMgr)
                g_pParticleMgr->CreateParticle(
                    m_missiles.back().get(), 0, OpaqueColour(m_look.m_red, m_look.m_green, m_look.m_blue),
                    m_look.m_sampleMs, int32_t(m_look.m_jitter), int32_t(m_look.m_lifetimeMs),
                    float(m_look.m_halfWidth), float(m_look.m_endHalfWidth));
        }
        // These lists run parallel to m_missiles and share its index, which is also the index of
        // the target entry, so all must have the same length.
        m_speeds.assign(count, 0.0f);
        m_homing.assign(count, 0);
        m_arrived.assign(count, 0);
        m_acceleration = 2.0f;
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, SWARM_CASTER_MOTION);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    TakeOffAtHitFrame(
        *this, caster, m_phase, m_launchTime, now, 2u, [&] { Run(caster, now); },
        [&] {
            // Entries below CAPACITY were already dealt with one by one in Run, so only those from
            // 255 on are hit here; starting lower would hit targets twice.
            HitEntriesFrom(*this, caster, CAPACITY, false);
            End();
        });
    return true;
}

void CEffect100::Run(CChar* caster, uint32_t now) {
    const size_t count = m_missiles.size();
    // Missile n leaves once more than n * 150 ms have passed, so missile 3 needs over 450 ms. One
    // leaves per call at the most, and the unsigned subtraction stays right when the clock wraps
    // round.
    if (m_launched < count && now - m_launchTime > m_launched * EFFECT100_LAUNCH_MS) {
        // The start lies 50 to 149 to the side of the caster and 51 to 100 above it, in negative
        // y.
        const int32_t dx = 50 + std::rand() % 100;
        const int32_t dy = -100 + std::rand() % 50;
        CAniObject* missile = m_missiles[m_launched].get();
        missile->SetMapPosition(caster->m_x + dx, caster->m_y + dy, 0);
        missile->Play(false);
        ++m_launched;
    }
    for (size_t i = 0; i < m_launched; ++i) {
        CAniObject* missile = m_missiles[i].get();
        missile->SetMapPosition(missile->m_mapX, missile->m_mapY, 0);
        missile->Update();
        // A missile still playing its launch is left alone, and one already homing must not be
        // switched again, or its flight motion would restart each time it stopped.
        if (m_homing[i] || !missile->m_stopped) continue;
        // Its launch has played: it turns to its flight.
        missile->SetMotion(m_look.m_flightMotion);
        missile->SetDirection(m_look.m_flightDirection);
        missile->Play(true);
        m_homing[i] = 1;
        // The step clock starts with the first missile that homes, so the time spent on launch
        // animations is not turned into movement. Later ones join the same clock.
        if (m_homingCount++ == 0) m_stepTime = now;
    }
    if (m_homingCount > 0)
        for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0; --steps)
            for (size_t i = 0; i < count; ++i) {
                // Several steps can fall into one frame, so a missile may arrive in an earlier
                // step of this same call and must be skipped in the rest.
                if (!m_homing[i] || m_arrived[i]) continue;
                CChar* target = TargetAt(i);
                // A target that has gone counts as an arrival without impact or hit; otherwise its
                // missile would keep the phase at 1 for good.
                if (!target) {
                    m_arrived[i] = 1;
                    continue;
                }
                CAniObject* missile = m_missiles[i].get();
                // The target's position is read anew at each step, which is what makes the missile
                // follow it. Each missile has its own speed, while the acceleration is shared.
                if (!StepPiece(missile, target->m_x, target->m_y, 0, m_speeds[i], m_acceleration)) continue;
                m_arrived[i] = 1;
                missile->Stop();
                PlayAtMapPoint(CreateAniObject(m_look.m_animation, m_look.m_impactMotion,
                                               m_look.m_impactDirection, 1, 0, IMPACT_LAYER),
                               missile->m_mapX, missile->m_mapY, 0);
                // Lands just this missile's entry, with the value stored for it; the closing step
                // in Process relies on this having been done.
                ApplyHit(caster, target, 0, TargetValueAt(i));
            }
    if (std::all_of(m_arrived.begin(), m_arrived.end(), [](uint8_t a) { return a != 0; })) m_phase = 2;
}

// ---- Id 115 ----

CEffect115::~CEffect115() {
    // The missiles free themselves through their unique_ptr, but the lights are plain integer
    // handles and have to be given back by hand.
    for (int32_t& light : m_lights) RemoveEffectLight(light);
}

bool CEffect115::Draw() {
    if (m_phase != 1) return true;
    DrawOwn();
    for (auto& missile : m_missiles) QueueUnlessFinished(missile.get());
    return true;
}

void CEffect115::SetUpMissiles() {
    // Eight at the least, 255 at the most (the record holds no more entries
    // than that beyond which a hit would be lost).
    m_missileCount = uint32_t(std::min(std::max<size_t>(TargetCount(), LEAST_MISSILES), CAPACITY));
    for (uint32_t i = 0; i < m_missileCount; ++i) {
        m_missiles.push_back(CreateAniObject(FALLING_MISSILE_ANI, 0, 2, 0, 0, MISSILE_LAYER));
        // Each wait is 50 to 449 ms and counts from the launch before it, not from the start, so
        // the waits add up.
        m_launchDelays.push_back(uint32_t(std::rand() % 400 + 50));
        m_lights.push_back(AddEffectLight(FALLING_LIGHT_RADIUS));
    }
    m_speeds.assign(m_missileCount, 0.0f);
    // The goals are only placeholders until launch, when Run fills each one in.
    m_goals.assign(m_missileCount, {0, 0, 0});
    m_arrived.assign(m_missileCount, 0);
    m_acceleration = 7.0f;
}

bool CEffect115::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        // Prepare must stay ahead of SetUpMissiles, as derived classes are promised their own step
        // before the missiles exist.
        Prepare();
        SetUpMissiles();
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, CasterMotion());
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    if (TakeOffAtHitFrame(
            *this, caster, m_phase, m_lastLaunchTime, now, 2u, [&] { Run(caster, now); },
            [&] {
                // The missiles of this effect do no damage on landing; the hits for all targets
                // come together here, after the last one is down.
                HitAllTargets(true);
                End();
            }))
        OnLaunch();
    return true;
}

void CEffect115::Run(CChar*, uint32_t now) {
    const uint32_t i = m_launched;
    if (i < m_missileCount && now - m_lastLaunchTime > m_launchDelays[i]) {
        // Missiles beyond the target list have no target by design and get a random goal; a
        // missing target inside the list is a different case, handled next.
        CChar* target = i < TargetCount() ? TargetAt(i) : nullptr;
        if (i < TargetCount() && !target) {
            m_arrived[i] = 1;  // never shown
        } else {
            if (target) {
                // The position is taken once, at launch. Unlike the homing swarms, the missile
                // comes down there even if the target walks away.
                m_goals[i] = {target->m_x, target->m_y, 0};
            } else {
                const CSkillHitMsg* record = Record();
                const int32_t cellX = record ? int32_t(record->m_x) : 0,
                              cellY = record ? int32_t(record->m_y) : 0;
                // A cell is 24 by 12 map units, so the goals spread over 16 by 16 cells starting 8
                // cells before the target cell. For cell (100, 200), x runs from 2208 to 2591 and
                // y from 2304 to 2495.
                const int32_t x = (cellX - 8) * 24 + std::rand() % 384;
                const int32_t y = (cellY - 8) * 12 + std::rand() % 192;
                m_goals[i] = {x, y, 0};
            }
            // Every missile starts at the same offset from its own goal, so they all fall along
            // parallel lines.
            m_missiles[i]->SetMapPosition(m_goals[i][0] + 500, m_goals[i][1] - 150, 0);
            m_missiles[i]->Play(true);
        }
        // The time is renewed even when the missile was skipped for a missing target, so the next
        // one still waits its own delay.
        m_lastLaunchTime = now;
        if (i == 0) m_stepTime = now;
        ++m_launched;
    }
    EachFrame();
    if (m_launched > 0)
        for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0; --steps)
            for (uint32_t k = 0; k < m_launched; ++k) {
                if (m_arrived[k]) continue;
                CAniObject* missile = m_missiles[k].get();
                if (StepPiece(missile, m_goals[k][0], m_goals[k][1], 0, m_speeds[k], m_acceleration)) {
                    m_arrived[k] = 1;
                    missile->Stop();
                    PlayAtMapPoint(CreateAniObject(FALLING_MISSILE_ANI, 1, 2, 1, 0, IMPACT_LAYER),
                                   missile->m_mapX, missile->m_mapY, 0);
                }
                // This also runs on the step of landing, which leaves the light at the impact
                // point; it stays there until the destructor removes it.
                MoveEffectLight(m_lights[k], missile);
            }
    if (std::all_of(m_arrived.begin(), m_arrived.end(), [](uint8_t a) { return a != 0; })) m_phase = 2;
}

// ---- Ids 87, 120 ----

CHomingSwarmEffect::~CHomingSwarmEffect() {
    // Only the first m_count slots were given a light; the rest still hold their initial 0, which
    // is not a handle from AddEffectLight.
    for (size_t i = 0; i < m_count; ++i) RemoveEffectLight(m_lights[i]);
}

bool CHomingSwarmEffect::Draw() {
    if (m_phase == 1)
        for (size_t i = 0; i < m_count; ++i) QueueUnlessFinished(m_missiles[i].get());
    return true;
}

void CHomingSwarmEffect::CreateMissiles() {
    // KindOf is pure virtual in this class, so its values are fetched on the first frame and not
    // in a constructor, where the derived version could not be reached.
    const Kind& kind = KindOf();
    // The arrays are fixed at 20 slots, and this limit keeps every later index inside them.
    m_count = std::min(TargetCount(), CAPACITY);
    for (size_t i = 0; i < m_count; ++i) {
        m_missiles[i] = CreateAniObject(kind.m_animation, 0, 2, 1, 1, MISSILE_LAYER);
        if (g_pParticleMgr)
            g_pParticleMgr->CreateParticle(m_missiles[i].get(), 0, kind.m_colour, kind.m_sampleMs,
                                           kind.m_jitter, kind.m_lifetimeMs, kind.m_halfWidth,
                                           kind.m_endHalfWidth);
        m_lights[i] = AddEffectLight(kind.m_lightRadius);
    }
    m_growth = kind.m_growth;
}

bool CHomingSwarmEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    // Used below without a check: a caster returned by CasterWithFirstTarget is taken to mean that
    // the first target is there too. Both are looked up again on each frame.
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        CreateMissiles();
        FaceChar(caster, first);
        PlayCastingMotion(caster);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    TakeOffAtHitFrame(
        *this, caster, m_phase, m_launchTime, now, 2u, [&] { Run(caster, first, now); },
        [&] {
            // Run lands entries 0 to 19 at most, so the remainder starts at 20. OnEnd comes before
            // End so that a derived class can still finish its caster's motion.
            HitEntriesFrom(*this, caster, CAPACITY, true);
            OnEnd(caster);
            End();
        });
    return true;
}

void CHomingSwarmEffect::Run(CChar* caster, CChar* first, uint32_t now) {
    // The same schedule as in CEffect100::Run with a gap of 250 ms: missile 3 leaves after more
    // than 750 ms.
    if (m_launched < m_count && now - m_launchTime > m_launched * HOMING_SWARM_LAUNCH_MS) {
        const std::array<int32_t, 2> offset = LaunchOffset();
        const int32_t x = caster->m_x + offset[0], y = caster->m_y + offset[1];
        CAniObject* missile = m_missiles[m_launched].get();
        missile->SetMapPosition(x, y, 0);
        missile->Play(false);
        OnLaunchAt(x, y);
        // Set before the steps are taken below, so the first missile does not get movement for the
        // time before its launch.
        if (m_launched == 0) m_stepTime = now;
        ++m_launched;
    }
    for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0; --steps)
        for (size_t i = 0; i < m_launched; ++i) {
            if (m_arrived[i]) continue;
            CAniObject* missile = m_missiles[i].get();
            if (StepPiece(missile, first->m_x, first->m_y, 0, m_speeds[i], m_growth)) {
                m_arrived[i] = 1;
                OnArrive(missile);
                // All missiles strike the first target, yet each brings the value of its own
                // entry, so one character receives several separate hits.
                ApplyHit(caster, first, 0, TargetValueAt(i));
            }
            MarkTiles(missile, first->m_x, first->m_y);
            MoveEffectLight(m_lights[i], missile);
        }
    bool all = true;
    // Looks at all m_count flags, not just the launched ones, so missiles still waiting keep the
    // phase at 1.
    for (size_t i = 0; i < m_count; ++i) all = all && m_arrived[i];
    if (all) m_phase = 2;
}

const CHomingSwarmEffect::Kind& CEffect87::KindOf() const {
    // Built on the first call and shared by all effects of this class, so the returned reference
    // stays valid after the call.
    static const Kind kind{7, OpaqueColour(1, 53, 255), 30, 2, 400, 4.0f, 2.0f, 2, 1.3f};
    return kind;
}

void CEffect87::PlayCastingMotion(CChar* caster) {
    PlayWeaponStrikeMotion(caster);
}

std::array<int32_t, 2> CEffect87::LaunchOffset() {
    // Gives 80 to 159 to the side and 41 to 80 above the caster.
    const int32_t dx = 80 + std::rand() % 80;
    const int32_t dy = -80 + std::rand() % 40;
    return {dx, dy};
}

void CEffect87::OnLaunchAt(int32_t x, int32_t y) {
    PlayAtMapPoint(CreateAniObject(LAUNCH_FLASH_ANI, 2, 2, 1, 0, MISSILE_LAYER), x, y, 0);
}

void CEffect87::OnArrive(CAniObject* missile) {
    // The missile shows its impact in place.
    missile->SetMotion(1);
    // The same object turns from missile to impact, so no separate piece is created; it keeps its
    // place because Run no longer steps an arrived missile.
    missile->Play(false);
}

void CEffect87::OnEnd(CChar* caster) {
    // Counterpart of PlayWeaponStrikeMotion at the start; a casting motion changed there needs a
    // matching change here.
    EndWeaponStrike(caster);
}

const CHomingSwarmEffect::Kind& CEffect120::KindOf() const {
    static const Kind kind{747, 0xFFFFFFFFu, 40, 0, 500, 7.0f, 5.0f, 3, 0.9f};
    return kind;
}

void CEffect120::PlayCastingMotion(CChar* caster) {
    PlayCasterMotion(caster, HOMING_SWARM_MOTION);
}

std::array<int32_t, 2> CEffect120::LaunchOffset() {
    // Gives 0 to 149 to the side and 0 to 74 above, so a missile can start right at the caster's
    // position.
    const int32_t dx = std::rand() % 150;
    const int32_t dy = -(std::rand() % 75);
    return {dx, dy};
}

void CEffect120::OnArrive(CAniObject* missile) {
    // No impact is shown for this kind: the missile just stops, and the hit follows from Run.
    missile->Stop();
}
