/*
 * Runs five skill effects as small state machines that show bursts, rings or runners around the
 * caster or the target. The first Process call creates the pieces, starts the caster's motion and
 * returns; later calls wait for the caster's hit frame and then move a phase or flag forward until
 * the effect ends. Draw reads that same state, so pieces are queued only while their part of the
 * effect is showing. Movement is counted in steps from stored clock times, so a late call catches
 * up on several steps at once.
 */
#include "effects/classes/pattern_burst_effects.h"

#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/field_sound.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"

namespace {

constexpr uint8_t FLASH_LIGHT_RADIUS = 2;
constexpr uint8_t RUNNER_LIGHT_RADIUS = 10;
constexpr uint8_t RING_CASTER_MOTION = 11;
constexpr uint8_t RUNNER_CASTER_MOTION = 12;
constexpr uint8_t CROSS_FIRST_MOTION = 4;
constexpr uint8_t CROSS_SECOND_MOTION = 5;
constexpr uint8_t FAN_CASTER_MOTION = 25;
// The ring's angle step takes pi as 3.14.
constexpr double RING_RADIANS_PER_DEGREE = 0.017444444444444446;
// Counted from the launch of the runners, not from the start of the effect.
constexpr uint32_t RUNNER_HIT_DELAY_MS = 100;

// Layers are reset first because the same object is played again for a later wave or round.
// Play(false) goes with pieces whose end is awaited through AllPlayed or HasPlayed.
void StartOnce(CAniObject* ani) {
    ani->ResetLayers();
    ani->Play(false);
}

// Where the character's body stands on the screen.
std::array<int32_t, 2> ScreenPointOf(CChar* character) {
    // A missing character or body gives the screen point 0, 0, so callers need no check of their
    // own.
    CAniObject* body = character ? character->GetAniObject() : nullptr;
    if (!body) return {0, 0};
    return {body->m_screenX, body->m_screenY};
}

// The runners' trail direction: 2, 0, 14, 12 or 14.
uint8_t RunnerTrailDirection() {
    // 14 is listed twice, so it comes up in about two picks of five and each other direction in
    // one.
    static const uint8_t kDirections[5] = {2, 0, 14, 12, 14};
    return kDirections[std::rand() % 5];
}

}  // namespace

void RegisterPatternBurstEffects(CEffectFactory& factory) {
    factory.Set(114, &CEffectFactory::MakeOf<CEffect114>);
    factory.Set(121, &CEffectFactory::MakeOf<CEffect121>);
    factory.Set(122, &CEffectFactory::MakeOf<CEffect122>);
    factory.Set(143, &CEffectFactory::MakeOf<CEffect143>);
    factory.Set(148, &CEffectFactory::MakeOf<CEffect148>);
}

// ---- Id 114 ----

CEffect114::~CEffect114() {
    // Removing the light here covers every way the effect can go away, including being destroyed
    // in the middle of a wave.
    RemoveEffectLight(m_light);
}

bool CEffect114::Draw() {
    if (m_phase == 2)
        for (auto& ani : m_anis) QueueForDraw(ani.get());
    return true;
}

// Phase 0 waits for the hit frame, 1 starts a wave, 2 plays it and lands one entry, 3 closes the
// caster's strike. Every hit goes to the first target; the later entries only supply the values of
// the later waves.
bool CEffect114::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        for (auto& ani : m_anis) ani = CreateAniObject(FLASH_114_ANI, 0, 2, 0, 0, 5);
        m_light = AddEffectLight(FLASH_LIGHT_RADIUS);
        FaceChar(caster, first);
        PlayWeaponStrikeMotion(caster);
        Start();
        return true;
    }
    // The test of phase 1 below is a separate if, so the first wave starts in the same call that
    // sees the hit frame.
    if (m_phase == 0 && CasterHitFrame(*this, caster)) m_phase = 1;
    if (m_phase == 1) {
        // A wave of three flashes in random motions.
        for (auto& ani : m_anis) {
            ani->SetMotion(uint8_t(std::rand() % 6));
            ani->SetMapPosition(first->m_x, first->m_y, 0);
            StartOnce(ani.get());
        }
        m_phase = 2;
    } else if (m_phase == 2) {
        for (auto& ani : m_anis) {
            // Set again on every call so that the flashes stay on a target that walks.
            ani->SetMapPosition(first->m_x, first->m_y, 0);
            ani->Update();
        }
        MoveEffectLight(m_light, first->GetAniObject());
        // One entry lands per finished wave. With two entries, the first wave lands value 0 and
        // the index becomes 1, so phase 1 starts another; the second lands value 1, the index
        // reaches 2 and phase 3 follows.
        if (AllPlayed(m_anis)) {
            ApplyHit(caster, first, 0, TargetValueAt(m_hitIndex));
            ++m_hitIndex;
            m_phase = m_hitIndex >= TargetCount() ? 3 : 1;
        }
    } else if (m_phase == 3) {
        EndWeaponStrike(caster);
        End();
    }
    return true;
}

// ---- Id 121 ----

bool CEffect121::Draw() {
    if (IsFinished() || !m_shown) return true;
    QueueForDraw(m_centre.get());
    for (auto& ani : m_ring) QueueForDraw(ani.get());
    return true;
}

bool CEffect121::Process() {
    if (IsFinished()) return true;
    CChar* first = TargetAt(0);
    CChar* caster = ActionCaster();
    if (!first || !caster) {
        End();
        return true;
    }
    if (!IsStarted()) {
        m_centre = CreateAniObject(RING_CENTRE_ANI, 0, 2, 0, 0, 6);
        // The two halves of the ring differ only in the last argument, 4 or 6, which sets one half
        // behind the target and the other in front.
        for (int k = 0; k < RING; ++k)
            m_ring[size_t(k)] = CreateAniObject(RING_ANI, 0, 2, 0, 0, k < RING / 2 ? 4 : 6);
        FaceChar(caster, first);
        PlayCasterMotion(caster, RING_CASTER_MOTION);
        Start();
        return true;
    }
    if (!m_shown && CasterHitFrame(*this, caster)) {
        m_centre->Play(false);
        for (auto& ani : m_ring) StartOnce(ani.get());
        m_shown = 1;
    }
    if (!m_shown) return true;
    // Read afresh on each call, so ring and centre follow the target's body on the screen.
    const std::array<int32_t, 2> at = ScreenPointOf(first);
    for (int k = 0; k < RING; ++k) {
        // Points k and k + 18 fall together: one behind the target, one in
        // front.
        const double a = 20.0 * k * RING_RADIANS_PER_DEGREE;
        // Mixing c and s turns the start point by 45 degrees on an ellipse about 85 wide and 42
        // high from its middle. Point 0 lies at +60, +30. Point 18 stops just short of a full turn
        // because of the shortened pi, so the pair can differ by a pixel after truncation.
        const double c = std::cos(a), s = std::sin(a);
        CAniObject* ani = m_ring[size_t(k)].get();
        ani->SetScreenPosition(int32_t(at[0] + 60.0 * (c - s)), int32_t(at[1] + 30.0 * (c + s)), 0);
        ani->Update();
    }
    m_centre->SetScreenPosition(at[0], at[1], 0);
    m_centre->Update();
    // The ring plays twice: the first finish restarts it and sets m_replays to 1, the second sets
    // m_ringDone.
    if (!m_ringDone && AllPlayed(m_ring)) {
        if (m_replays == 0) {
            for (auto& ani : m_ring) StartOnce(ani.get());
            m_replays = 1;
        } else {
            m_ringDone = 1;
        }
    }
    // The centre plays only once, so the effect ends when the slower of the centre and the two
    // ring rounds is over.
    if (m_ringDone && HasPlayed(m_centre.get())) End();
    return true;
}

// ---- Id 122 ----

CEffect122::~CEffect122() {
    RemoveEffectLight(m_light);
}

bool CEffect122::Draw() {
    if (m_phase != 1) return true;
    QueueForDraw(m_centre.get());
    for (auto& runner : m_runners) QueueForDraw(runner.get());
    return true;
}

bool CEffect122::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        m_centre = CreateAniObject(RUNNER_ANI, 3, 2, 0, 0, 5);
        m_light = AddEffectLight(RUNNER_LIGHT_RADIUS);
        for (int n = 0; n < 4; ++n)
            m_runners[size_t(n)] = CreateAniObject(RUNNER_ANI, 0, n % 2 ? 14 : 6, 1, 1, 6);
        PlayCasterMotion(caster, RUNNER_CASTER_MOTION);
        Start();
        return true;
    }
    // One reading serves the whole call, so the hit timer and the four trail timers compare
    // against the same moment.
    const uint32_t now = plat::timeGetTime();
    if (m_phase == 0) {
        if (!CasterHitFrame(*this, caster)) return true;
        m_phase = 1;
        const int32_t cx = caster->m_x, cy = caster->m_y;
        m_centre->SetMapPosition(cx, cy, 0);
        m_centre->Play(false);
        for (size_t n = 0; n < 4; ++n) {
            m_runners[n]->SetMapPosition(cx, cy, 0);
            m_runners[n]->Play(true);
            m_lastTrail[n] = now;
            // Gives 0, 100, 200, 300 or 400 ms. With 0 the runner drops its first trail in this
            // very call, as phase 1 is entered right below.
            m_trailInterval[n] = 100 * uint32_t(std::rand() % 5);
        }
        // The goals are fixed at launch, 750 away sideways and 375 up or down, the same two to one
        // ratio as the ring and the cross.
        m_goals = {{{cx + 750, cy, 0}, {cx, cy - 375, 0}, {cx - 750, cy, 0}, {cx, cy + 375, 0}}};
        // Both clocks start only now; started earlier, the wait for the hit frame would count as
        // steps and the runners would jump ahead.
        m_stepTime = m_hitTimer = now;
    }
    if (m_phase == 1) {
        // The centre stays with the caster even if he moves, while the runners keep to their fixed
        // goals.
        m_centre->SetMapPosition(caster->m_x, caster->m_y, 0);
        m_centre->Update();
        MoveEffectLight(m_light, m_centre.get());
        // The unsigned difference stays right when the millisecond clock wraps to zero. m_hitsDone
        // keeps the hits to a single pass.
        if (!m_hitsDone && now - m_hitTimer > RUNNER_HIT_DELAY_MS) {
            for (size_t k = 0; k < TargetCount(); ++k) {
                CChar* target = TargetAt(k);
                // A missing target is skipped but k still advances, so each value stays with its
                // own entry.
                if (!target) continue;
                PlayAtMapPoint(CreateAniObject(RUNNER_ANI, 2, 0, 1, 0, 6), target->m_x, target->m_y, 0);
                ApplyHit(caster, target, 0, TargetValueAt(k));
            }
            m_hitsDone = 1;
        }
        for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0; --steps)
            for (size_t n = 0; n < 4; ++n) {
                // An arrived runner takes no more steps; the others go on, each with its own speed
                // but a shared growth.
                if (m_arrived[n]) continue;
                CAniObject* runner = m_runners[n].get();
                if (StepPiece(runner, m_goals[n][0], m_goals[n][1], 0, m_speeds[n], m_speedGrowth)) {
                    runner->Stop();
                    m_arrived[n] = 1;
                }
            }
        // Trails behind every runner, arrived or not, until the last arrives.
        for (size_t n = 0; n < 4; ++n) {
            if (now - m_lastTrail[n] < m_trailInterval[n]) continue;
            CAniObject* runner = m_runners[n].get();
            PlayAtMapPoint(CreateAniObject(RUNNER_ANI, 1, RunnerTrailDirection(), 1, 0, 6), runner->m_mapX,
                           runner->m_mapY, 0);
            m_trailInterval[n] = 100 * uint32_t(std::rand() % 5);
            m_lastTrail[n] = now;
        }
        if (m_arrived[0] && m_arrived[1] && m_arrived[2] && m_arrived[3]) m_phase = 2;
    } else if (m_phase == 2) {
        m_centre->Update();
        if (HasPlayed(m_centre.get())) End();
    }
    return true;
}

// ---- Id 143 ----

bool CEffect143::Draw() {
    // Phase 0 has no wave started yet, and in phase 5 both waves have played out.
    if (m_phase < 1 || m_phase > 4) return true;
    for (int k = 0; k < 8; ++k) {
        QueueForDraw(m_back[size_t(k)].get());
        QueueForDraw(m_front[size_t(k)].get());
    }
    return true;
}

// Even points are those left and right of the caster, odd ones those above and below, each at a
// near and a far distance. Starting at 0 or 1 therefore plays one whole bar of the cross.
void CEffect143::PlaceWave(int first) {
    for (int k = first; k < 8; k += 2)
        for (CAniObject* ani : {m_back[size_t(k)].get(), m_front[size_t(k)].get()}) {
            ani->SetMapPosition(m_points[size_t(k)][0], m_points[size_t(k)][1], 0);
            ani->Play(false);
        }
}

// A step of 2 advances only the sideways bar, for the time before the other has been started; a
// step of 1 advances all eight pairs.
void CEffect143::UpdatePairs(int step) {
    for (int k = 0; k < 8; k += step)
        for (CAniObject* ani : {m_back[size_t(k)].get(), m_front[size_t(k)].get()}) {
            ani->SetMapPosition(m_points[size_t(k)][0], m_points[size_t(k)][1], 0);
            ani->Update();
        }
}

bool CEffect143::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        for (size_t k = 0; k < 8; ++k) {
            m_back[k] = CreateAniObject(CROSS_WAVE_ANI, 0, 2, 0, 0, 4);
            m_front[k] = CreateAniObject(CROSS_WAVE_ANI, 1, 2, 0, 0, 6);
        }
        // The cross grows with the skill level: 2 up to level 10, 3 up to 20, ...
        const CSkillHitMsg* record = Record();
        // Level 11 gives 10 / 10 + 2 = 3. Without a record the level counts as 0, and -1 / 10
        // truncates to 0, so the scale is still 2.
        const int32_t n = (int32_t(record ? record->m_level : 0) - 1) / 10 + 2;
        m_ringScale = uint32_t(n);
        // The points are taken once from the caster's place here and do not follow him later. At
        // scale 2 they lie 60 and 120 sideways, 30 and 60 up and down.
        const int32_t cx = caster->m_x, cy = caster->m_y;
        m_points = {{{cx + 30 * n, cy},
                     {cx, cy - 15 * n},
                     {cx - 30 * n, cy},
                     {cx, cy + 15 * n},
                     {cx + 60 * n, cy},
                     {cx, cy - 30 * n},
                     {cx - 60 * n, cy},
                     {cx, cy + 30 * n}}};
        PlayCasterMotion(caster, CROSS_FIRST_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            if (CasterHitFrame(*this, caster)) {
                PlaceWave(0);
                m_phase = 1;
            }
            break;
        case 1:
            UpdatePairs(2);
            // The second motion must wait for the end of the first, since its own hit frame is
            // what releases the second bar in phase 3.
            if (HasPlayed(caster->GetAniObject())) m_phase = 2;
            break;
        case 2:
            PlayCasterMotion(caster, CROSS_SECOND_MOTION);
            UpdatePairs(2);
            m_phase = 3;
            break;
        case 3:
            UpdatePairs(2);
            if (CasterHitFrame(*this, caster)) {
                m_phase = 4;
                // Sound still running from the first bar is cut before the second bar starts.
                if (IFieldSound* sound = GetFieldSound()) sound->StopEffectInstances(CROSS_WAVE_SOUND);
                PlaceWave(1);
            }
            break;
        case 4:
            UpdatePairs(1);
            // Both bars are checked, so the hits are held back until the last pair has played.
            if (AllPlayed(m_back) && AllPlayed(m_front)) m_phase = 5;
            break;
        default:
            HitAllTargets(true);
            break;
    }
    return true;
}

// ---- Id 148 ----

bool CEffect148::Draw() {
    if (IsFinished() || m_phase != 1) return true;
    for (auto& ani : m_anis) QueueForDraw(ani.get());
    return true;
}

bool CEffect148::Process() {
    if (IsFinished()) return true;
    // Only the caster is required: the objects fly by the target cell, so an empty target list
    // does not stop them.
    CChar* caster = m_pSkillAction ? CasterById() : nullptr;
    if (!caster) {
        End();
        return true;
    }
    if (!IsStarted()) {
        for (auto& ani : m_anis) ani = CreateAniObject(FAN_ANI, 0, 2, 0, 1, 6);
        // Past the cell by as far again, and to either side of that point.
        const int32_t gx = TargetCellMapX(), gy = TargetCellMapY();
        // With the caster at 1000, 1000 and the cell at 1400, 1200, dx is 400 and dy 200. The
        // middle goal is 1800, 1400 and the side goals are 2000, 1300 and 1600, 1500. Dividing dx
        // by 4 keeps the sideways offset square to the flight on a map drawn at half height.
        const int32_t dx = gx - caster->m_x, dy = gy - caster->m_y;
        const int32_t x0 = gx + dx, y0 = gy + dy;
        m_goals = {{{x0, y0, 0}, {x0 + dy, y0 - dx / 4, 0}, {x0 - dy, y0 + dx / 4, 0}}};
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, FAN_CASTER_MOTION);
        Start();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    switch (m_phase) {
        case 0:
            if (!ConsumeHitFlag(caster)) break;
            m_phase = 1;
            for (auto& ani : m_anis) {
                ani->SetMapPosition(caster->m_x, caster->m_y, 0);
                ani->Play(true);
            }
            // Played after the objects are placed, because the sound takes its position from the
            // first of them.
            if (IFieldSound* sound = GetFieldSound())
                sound->PlaySoundEffect(FAN_SOUND, m_anis[0]->m_screenX, m_anis[0]->m_screenY, 1);
            m_stepTime = m_trailTime = now;
            break;
        case 1: {
            for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0; --steps)
                for (size_t n = 0; n < 3; ++n) {
                    if (m_arrived[n]) continue;
                    CAniObject* ani = m_anis[n].get();
                    // The goal height is the object's own, so it flies level.
                    if (StepPiece(ani, m_goals[n][0], m_goals[n][1], ani->m_mapZ, m_speeds[n],
                                  m_acceleration))
                        m_arrived[n] = 1;
                }
            // A trail piece behind each object every fourth step.
            uint32_t trailTime = m_trailTime;
            // TakeStepsNow moves the time it is given, so it works on a copy. At three steps the
            // copy is dropped and the time goes on adding up; at four it is stored and a trail
            // piece is laid.
            if (TakeStepsNow(trailTime) > 3) {
                m_trailTime = trailTime;
                for (auto& ani : m_anis)
                    PlayAtMapPoint(CreateAniObject(FAN_ANI, 2, 2, 1, 0, 5), ani->m_mapX, ani->m_mapY, 0);
            }
            if (m_arrived[0] && m_arrived[1] && m_arrived[2]) m_phase = 2;
            break;
        }
        default:
            // Reached on the call after the last object arrives, so the hits land when the flight
            // is over.
            HitAllTargets(true);
            break;
    }
    return true;
}
