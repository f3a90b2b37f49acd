/*
 * Plays skill effects that cover ground on the map: a homing bolt, sparks and meteors that chase
 * targets, a storm on a cell, a wave, a rising pillar and bursts around the caster. Process starts
 * the caster's motion on its first call and then waits for a hit flag before anything shows. The
 * moving ones keep m_stepTime, from which TakeStepsNow gives the steps due, so speed follows the
 * clock and not the frame rate. The skill's hit record gives targets and values, and ApplyHit
 * lands them. An effect that loses its caster or targets ends early.
 */
#include "effects/classes/moving_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "core/util.h"
#include "data/skill_table_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "effects/trails/particle_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

constexpr uint32_t MOVING_FRONT_LAYER = 6;
constexpr uint32_t MOVING_PIECE_LAYER = 5;
constexpr uint32_t MOVING_BACK_LAYER = 4;
constexpr uint8_t BOLT_CASTER_MOTION = 4;
constexpr uint8_t MOVING_SWARM_CASTER_MOTION = 11;
constexpr uint8_t STORM_CASTER_MOTION = 11;
constexpr uint8_t PILLAR_CASTER_MOTION = 7;
constexpr uint8_t METEOR_CASTER_MOTION = 4;
constexpr uint8_t MOVING_CROSS_CASTER_MOTION = 4;
// The bolt's ribbon: white, a sample every 10 ms living 100 ms, 5 wide
// narrowing to 1.
constexpr uint32_t BOLT_RIBBON_COLOUR = 0xFFFFFFFFu;
// A spark every ten steps; a trail piece every other step.
constexpr int32_t SPARK_SPAWN_STEPS = 10;
constexpr int32_t STORM_WAVE_TICKS = 10;
constexpr int32_t WAVE_HEAD_START = 100;
constexpr int32_t WAVE_HIT_STEP = 10;
constexpr int32_t WAVE_LAST_STEP = 80;
constexpr int32_t PILLAR_RISE = 10;
constexpr int32_t PILLAR_TOP = 700;
constexpr int32_t CROSS_REPLAYS = 3;

CChar* CharById(uint32_t id) {
    return g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
}

// What every effect of these but the bolt needs before a frame: a skill use
// with targets and the caster; otherwise it ends.
CChar* CasterWithTargets(CEffectPlayer& effect) {
    CChar* caster = effect.SkillAction() ? effect.CasterById() : nullptr;
    if (caster && effect.TargetCount() > 0) return caster;
    effect.End();
    return nullptr;
}

}  // namespace

void RegisterMovingEffects(CEffectFactory& factory) {
    factory.Set(2, &CEffectFactory::MakeOf<CHomingBoltEffect>);
    factory.Set(5, &CEffectFactory::MakeOf<CSparkSwarmEffect>);
    factory.Set(20, &CEffectFactory::MakeOf<CCellStormEffect>);
    factory.Set(39, &CEffectFactory::MakeOf<CCellStorm2Effect>);
    factory.Set(26, &CEffectFactory::MakeOf<CWaveEffect>);
    factory.Set(41, &CEffectFactory::MakeOf<CWave2Effect>);
    factory.Set(27, &CEffectFactory::MakeOf<CRisingPillarEffect>);
    factory.Set(40, &CEffectFactory::MakeOf<CHomingMeteorEffect>);
    factory.Set(43, &CEffectFactory::MakeOf<CTripleCrossBurstEffect>);
}

// Groups the record's entries by target id, in the order of first appearance. Ids 7, 9, 7 with
// values 5, 6, 8 give m_ids 7 and 9, hit counts 2 and 1, and the value rows {5, 8} and {6}. A null
// record leaves the lists empty, and entries past the size of m_ids are dropped.
void DistinctHitLists::Build(const CSkillHitMsg* record, size_t count) {
    m_count = 0;
    m_hitCounts.fill(0);
    if (!record) return;
    for (size_t n = 0; n < count && n < m_ids.size(); ++n) {
        const uint32_t id = record->m_targetIds[n];
        int32_t i = 0;
        while (i < m_count && m_ids[size_t(i)] != id) ++i;
        if (i == m_count) m_ids[size_t(m_count++)] = id;
        if (m_hitCounts[size_t(i)] < MAX_VALUES)
            m_values[size_t(i)][size_t(m_hitCounts[size_t(i)])] = int32_t(record->m_targetValues[n]);
        // The count goes on past MAX_VALUES although further values are not stored, which is why
        // ValueOf checks a wave against both limits.
        ++m_hitCounts[size_t(i)];
    }
}

int32_t DistinctHitLists::ValueOf(int32_t target, int32_t wave) const {
    // A wave past the target's values, or past the ten a target holds, never
    // reads the next target's.
    if (target < 0 || target >= m_count || wave < 0 || wave >= MAX_VALUES ||
        wave >= m_hitCounts[size_t(target)])
        return 0;
    return m_values[size_t(target)][size_t(wave)];
}

// ---- Id 2 ----

CHomingBoltEffect::~CHomingBoltEffect() {
    // The ribbon was created with the bolt's address as its owner, so it has to be released before
    // the bolt is destroyed. This covers an effect that goes away in mid flight.
    if (g_pParticleMgr && m_bolt) g_pParticleMgr->RemoveByOwner(m_bolt.get());
}

bool CHomingBoltEffect::Draw() {
    if (!IsFinished() && m_launched) QueueForDraw(m_bolt.get());
    return true;
}

// Runs through start, launch, flight and hit, told apart by IsStarted, m_launched and m_arrived.
// The arrival is tested before any movement, so a bolt that arrives in one call lands its hit in
// the next.
bool CHomingBoltEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        if (!m_bolt) m_bolt = CreateAniObject(HOMING_BOLT_ANI, 0, 2, 1, 1, MOVING_FRONT_LAYER);
        if (CChar* first = TargetAt(0)) FaceChar(caster, first);
        PlayCasterMotion(caster, BOLT_CASTER_MOTION);
        Start();
        return true;
    }
    CChar* first = TargetAt(0);
    if (!first) {
        End();
        return true;
    }
    if (m_arrived) {
        ApplyHit(caster, first, 0, TargetValueAt(0));
        // The ribbon lets the bolt go and fades by itself.
        if (g_pParticleMgr) g_pParticleMgr->RemoveByOwner(m_bolt.get());
        End();
        return true;
    }
    if (!m_launched) {
        if (!ConsumeHitFlag(caster)) return true;
        m_launched = 1;
        CAniObject* body = caster->GetAniObject();
        // The bolt starts at half the caster's height, 45 for a height of 90, and keeps that
        // height in flight because each step passes m_mapZ back.
        m_bolt->SetMapPosition(caster->m_x, caster->m_y, int32_t(float(body ? body->GetHeight() : 0) * 0.5f));
        // Starting the clock here keeps the wait for the hit frame from being turned into steps,
        // which would throw the bolt forward at once.
        m_stepTime = plat::timeGetTime();
        if (g_pParticleMgr)
            g_pParticleMgr->CreateParticle(m_bolt.get(), 0, BOLT_RIBBON_COLOUR, 10, 0, 100, 5.0f, 1.0f);
        return true;
    }
    for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0 && !m_arrived; --steps) {
        const HomingStep next = StepToward(float(m_bolt->m_mapX), float(m_bolt->m_mapY), float(first->m_x),
                                           float(first->m_y), m_speed);
        m_speed += m_acceleration;
        m_arrived = next.arrived ? 1 : 0;
        // The whole-number position stored here is where the next step starts, so fractions are
        // dropped at each step.
        m_bolt->SetMapPosition(int32_t(next.x), int32_t(next.y), m_bolt->m_mapZ);
    }
    m_bolt->Update();
    return true;
}

// ---- Id 5 ----

bool CSparkSwarmEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterOrEnd(*this, true);
    if (!caster) return true;
    if (!IsStarted()) {
        if (CChar* first = TargetAt(0)) FaceChar(caster, first);
        PlayCasterMotion(caster, MOVING_SWARM_CASTER_MOTION);
        m_spawned = m_stepCounter = 0;
        // A hundred sparks at the most; the entries past them land with the
        // last spark.
        m_pending = int32_t(std::min<size_t>(TargetCount(), CAPACITY));
        // The start point is fixed now; sparks that appear later are still placed around it if the
        // caster has moved.
        m_originX = float(caster->m_x);
        m_originY = float(caster->m_y);
        m_launched = 0;
        Start();
        return true;
    }
    if (!m_launched) {
        if (!ConsumeHitFlag2(caster)) return true;
        m_launched = 1;
        m_stepTime = plat::timeGetTime();
    }
    for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0; --steps) {
        if (!Step(caster)) break;
        ++m_stepCounter;
    }
    return true;
}

bool CSparkSwarmEffect::Step(CChar* caster) {
    CChar* first = TargetAt(0);
    const int32_t count = int32_t(std::min<size_t>(TargetCount(), CAPACITY));
    // Spark n appears at step 10 * n, the first at step 0 and the third at step 20, until each
    // entry up to CAPACITY has one.
    if (m_spawned < count && m_stepCounter % SPARK_SPAWN_STEPS == 0 && first) {
        // On a line through the caster's start point across the line of
        // fire, up to 79 pixels to either side.
        const double a =
            double(GetAngle(float(caster->m_x), float(caster->m_y), float(first->m_x), float(first->m_y)) +
                   90.0f) *
            EFFECT_DEGREES_TO_RADIANS;
        const int32_t sign = RandomSign();
        const float r = float(sign * (std::rand() % 80));
        Spark& spark = m_sparks[size_t(m_spawned)];
        spark.m_x = m_originX + float(std::cos(a)) * r;
        spark.m_y = m_originY + float(std::sin(a)) * r;
        spark.m_live = 1;
        ++m_spawned;
    }
    if (!first) {
        End();
        return false;
    }
    const int32_t targetScreenX = first->GetAniObject() ? first->GetAniObject()->m_screenX : 0;
    for (int32_t k = 0; k < m_spawned; ++k) {
        Spark& spark = m_sparks[size_t(k)];
        // Sparks that have arrived stay in the array, because their index k is also the entry
        // whose value they carry.
        if (!spark.m_live || spark.m_arrived) continue;
        // A trail piece is left at the spot the spark is about to leave. Its motion depends on
        // where that spot lies on the screen: 2 when it is left of the target, 1 otherwise.
        if (m_stepCounter % 2 == 0) {
            const uint8_t direction = RandomDirectionOf3();
            const uint8_t motion =
                TileScreenPointOf(int32_t(spark.m_x), int32_t(spark.m_y)).x < targetScreenX ? 2 : 1;
            PlayAtMapPoint(CreateAniObject(SPARK_SWARM_ANI, motion, direction, 1, 0, MOVING_PIECE_LAYER),
                           int32_t(spark.m_x), int32_t(spark.m_y), 0);
        }
        const HomingStep next =
            StepPast(spark.m_x, spark.m_y, float(first->m_x), float(first->m_y), spark.m_speed);
        spark.m_speed += m_acceleration;
        if (next.arrived) {
            // The caster is looked up again for each arrival. When it is gone the hit is skipped
            // but the spark still counts as arrived, so m_pending can reach 0.
            if (CChar* present = CasterById()) {
                ApplyHit(present, first, 0, TargetValueAt(size_t(k)));
                PlayAtMapPoint(CreateAniObject(SPARK_SWARM_ANI, 0, 2, 1, 0, MOVING_PIECE_LAYER), first->m_x,
                               first->m_y, 0);
            }
            spark.m_arrived = 1;
            // With 130 entries, 100 sparks fly and the last arrival lands entries 100 to 129
            // before the effect ends.
            if (--m_pending == 0) {
                HitEntriesFrom(*this, caster, CAPACITY, true);
                End();
            }
        }
        spark.m_x = next.x;
        spark.m_y = next.y;
        if (IsFinished()) return false;
    }
    return true;
}

// ---- Ids 20, 39 ----

bool CCellStormEffect::Draw() {
    if (!IsFinished() && m_state >= 1) QueueForDraw(m_main.get());
    return true;
}

// m_state goes from 0 (waiting for the hit flag) to 1 (opening motion), 2 (waves of hits) and 3
// (closing motion, then the end).
bool CCellStormEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithTargets(*this);
    if (!caster) return true;
    const CSkillHitMsg* record = Record();
    if (!IsStarted()) {
        // The number of waves comes from the skill table for this level. With 0 waves, as without
        // a table, the first step of state 2 goes straight to the closing motion.
        m_waveCount =
            g_pSkillTableMgr
                ? int32_t(g_pSkillTableMgr->GetLevelByte12(SkillIdToRow(record->m_skillId), record->m_level))
                : 0;
        m_waveIndex = 0;
        FaceRecordCell(caster, record);
        PlayCasterMotion(caster, STORM_CASTER_MOTION);
        m_main = CreateAniObject(Animation(), 0, 2, 1, 0, MOVING_FRONT_LAYER);
        m_lists.Build(record, TargetCount());
        Start();
        return true;
    }
    switch (m_state) {
        case 0:
            if (!m_shown && ConsumeHitFlag2(caster)) {
                m_shown = 1;
                m_main->SetMotion(0);
                m_main->SetDirection(2);
                m_main->Play(false);
                m_state = 1;
            }
            break;
        case 1:
            if (HasPlayed(m_main.get())) {
                m_main->SetMotion(1);
                m_main->SetDirection(2);
                m_main->Play(true);
                m_stepTime = plat::timeGetTime();
                m_tick = 0;
                m_state = 2;
            }
            break;
        case 2:
            StormStep(caster);
            break;
        default:
            if (HasPlayed(m_main.get())) End();
            break;
    }
    if (IsFinished()) return true;
    m_main->SetMapPosition(TargetCellMapX(), TargetCellMapY(), 0);
    m_main->Update();
    return true;
}

void CCellStormEffect::StormStep(CChar* caster) {
    for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0 && m_state == 2; --steps) {
        ++m_tick;
        // Waves fall on ticks 10, 20, 30 and so on: with three waves, wave index 2 lands at tick
        // 30 and the closing motion starts in the same step.
        if (m_tick % STORM_WAVE_TICKS == 0 && m_waveIndex < m_waveCount) {
            for (int32_t i = 0; i < m_lists.m_count; ++i) {
                // Looked up by id at each wave, so a target that has left in the meantime is
                // passed over.
                CChar* target = CharById(m_lists.m_ids[size_t(i)]);
                if (!target) continue;
                PlayOnCharacter(
                    CreateAniObject(CELL_STORM_ANI, 3, RandomDirectionOf3(), 1, 0, MOVING_FRONT_LAYER),
                    target);
                // A target with fewer values than there are waves is still hit in the later ones,
                // with ValueOf giving 0.
                ApplyHit(caster, target, 0, uint32_t(m_lists.ValueOf(i, m_waveIndex)));
            }
            ++m_waveIndex;
        }
        if (m_waveIndex >= m_waveCount) {
            if (!SkillAction() || TargetCount() == 0) {
                End();
                return;
            }
            m_main->SetMotion(2);
            m_main->SetDirection(2);
            m_main->Play(false);
            m_state = 3;
        }
    }
}

// ---- Ids 26, 41 ----

std::array<int32_t, 2> CWaveEffect::Along(int32_t x, int32_t y, float distance, float turn) const {
    // Gives the point at a distance from x, y along the wave's heading turned by some degrees.
    // With m_angle 0 and no turn, (100, 50) and distance 100 lead to (200, 50), and a turn of 180
    // goes the other way. Fractions are cut off.
    const double a = double(m_angle + turn) * EFFECT_DEGREES_TO_RADIANS;
    return {int32_t(float(x) + float(std::cos(a)) * distance),
            int32_t(float(y) + float(std::sin(a)) * distance)};
}

bool CWaveEffect::Draw() {
    if (IsStarted() && !IsFinished()) QueueForDraw(m_head.get());
    return true;
}

bool CWaveEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithTargets(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, CasterMotion());
        m_head = CreateAniObject(Animation(), PieceMotions()[0], 2, 1, 1, MOVING_FRONT_LAYER);
        // Hidden until the hit frame, since Draw queues the head as soon as the effect has
        // started.
        m_head->m_hidden = 1;
        m_stepCounter = 0;
        const int32_t gx = TargetCellMapX(), gy = TargetCellMapY();
        m_angle = GetAngle(float(caster->m_x), float(caster->m_y), float(gx), float(gy));
        const std::array<int32_t, 2> at = Along(caster->m_x, caster->m_y, float(WAVE_HEAD_START), 0.0f);
        m_head->SetMapPosition(at[0], at[1], 0);
        // The facing on a map squeezed to half its width.
        const int32_t direction =
            caster->m_x / 2 == gx / 2 && caster->m_y == gy
                ? 4
                : GetDirection(float(caster->m_x / 2), float(caster->m_y), float(gx / 2), float(gy));
        // Direction 4 is used when caster and cell coincide after halving, as x 100 and 101 do on
        // the same y, because two equal points have no direction between them.
        m_head->SetDirection(uint8_t(direction));
        Start();
        return true;
    }
    if (!m_launched && ConsumeHitFlag(caster)) {
        m_launched = 1;
        m_head->m_hidden = 0;
        m_stepTime = plat::timeGetTime();
    }
    if (m_launched)
        for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0 && !IsFinished(); --steps) WaveStep(caster);
    m_head->SetMapPosition(m_head->m_mapX, m_head->m_mapY, 0);
    return true;
}

void CWaveEffect::WaveStep(CChar* caster) {
    const int32_t s = m_stepCounter++;
    // The stride grows by 1 each step: 10 at step 0, 11 at step 1. By the hit step the head has
    // gone 10 + 11 + ... + 20 = 165 beyond its start 100 ahead of the caster, apart from rounding.
    const std::array<int32_t, 2> head = Along(m_head->m_mapX, m_head->m_mapY, float(s + 10), 0.0f);
    m_head->SetMapPosition(head[0], head[1], 0);
    m_head->Update();
    if (s == WAVE_HIT_STEP)
        for (size_t n = 0; n < TargetCount(); ++n)
            if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
    // The rest of the step still runs after End, but step 81 is a multiple of neither 4 nor 10, so
    // no piece is created.
    if (s > WAVE_LAST_STEP) End();
    // Every fourth step leaves three pieces: one 200 behind the head and two beside that one, 50
    // to either side.
    if (s != 0 && s % 4 == 0) {
        const std::array<int32_t, 2> back = Along(head[0], head[1], 200.0f, 180.0f);
        const std::array<int32_t, 2> sides[3] = {back, Along(back[0], back[1], 50.0f, 90.0f),
                                                 Along(back[0], back[1], 50.0f, -90.0f)};
        for (const std::array<int32_t, 2>& at : sides)
            PlayAtMapPoint(CreateAniObject(Animation(), PieceMotions()[1], 2, 1, 0, MOVING_PIECE_LAYER),
                           at[0], at[1], 0);
    }
    if (s != 0 && s % 10 == 0) {
        const std::array<int32_t, 2> at = Along(head[0], head[1], 1200.0f, 180.0f);
        PlayAtMapPoint(CreateAniObject(Animation(), PieceMotions()[2], 2, 1, 0, MOVING_PIECE_LAYER), at[0],
                       at[1], 0);
    }
}

// ---- Id 27 ----

bool CRisingPillarEffect::Draw() {
    if (IsStarted() && !IsFinished()) QueueForDraw(m_pillar.get());
    return true;
}

bool CRisingPillarEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithTargets(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, PILLAR_CASTER_MOTION);
        m_pillar = CreateAniObject(PILLAR_ANI, 0, 2, 1, 1, MOVING_PIECE_LAYER);
        m_pillar->m_hidden = 1;
        m_pillar->SetMapPosition(TargetCellMapX(), TargetCellMapY(), 0);
        // Steps are taken from this clock in each later call, shown or not, so the time spent
        // hidden is used up and the pillar does not jump when it appears.
        m_stepTime = plat::timeGetTime();
        Start();
        return true;
    }
    if (!m_shown && ConsumeHitFlag(caster)) {
        m_shown = 1;
        m_pillar->m_hidden = 0;
        for (size_t n = 0; n < TargetCount(); ++n)
            if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
        PlayAtMapPoint(CreateAniObject(PILLAR_ANI, 1, 2, 1, 0, MOVING_PIECE_LAYER), TargetCellMapX(),
                       TargetCellMapY(), 0);
    }
    // The clock runs from the start; the pillar rises only once shown, from
    // the ground.
    for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0 && m_shown; --steps) {
        m_pillar->m_mapZ += PILLAR_RISE;
        // Seventy steps bring the height from 0 to 700, which is still allowed; the next one gives
        // 710 and ends the effect.
        if (m_pillar->m_mapZ > PILLAR_TOP) {
            End();
            return true;
        }
    }
    m_pillar->SetMapPosition(m_pillar->m_mapX, m_pillar->m_mapY, m_pillar->m_mapZ);
    m_pillar->Update();
    return true;
}

// ---- Id 40 ----

bool CHomingMeteorEffect::Draw() {
    if (!IsStarted() || IsFinished()) return true;
    for (int32_t i = 0; i < m_meteorCount; ++i) {
        // A new meteor has no position yet and a finished one has nothing left to show, so only
        // the two states between them are drawn.
        const Meteor& meteor = m_meteors[size_t(i)];
        if (meteor.m_state == METEOR_LANDING || meteor.m_state == METEOR_HOMING)
            QueueForDraw(meteor.m_object.get());
    }
    return true;
}

bool CHomingMeteorEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithTargets(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, METEOR_CASTER_MOTION);
        // A hundred meteors at the most; the entries past them land with the
        // last meteor.
        m_meteorCount = int32_t(std::min<size_t>(TargetCount(), CAPACITY));
        for (int32_t i = 0; i < m_meteorCount; ++i) {
            Meteor& meteor = m_meteors[size_t(i)];
            meteor.m_object = CreateAniObject(METEOR_ANI, 8, 2, 1, 0, MOVING_FRONT_LAYER);
            // Speeds of 1 to 5 and accelerations of 5 to 14 spread out the arrivals.
            meteor.m_speed = float(std::rand() % 5 + 1);
            meteor.m_acceleration = float(std::rand() % 10 + 5);
            meteor.m_state = METEOR_NEW;
        }
        m_launched = 0;
        Start();
        return true;
    }
    if (!m_launched && ConsumeHitFlag2(caster)) {
        m_launched = 1;
        m_stepTime = plat::timeGetTime();
    }
    if (m_launched)
        for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0; --steps)
            if (!MeteorStep(caster)) return true;
    for (int32_t i = 0; i < m_meteorCount; ++i) {
        CAniObject* object = m_meteors[size_t(i)].m_object.get();
        const uint8_t state = m_meteors[size_t(i)].m_state;
        if (state == METEOR_LANDING || state == METEOR_HOMING)
            object->SetMapPosition(object->m_mapX, object->m_mapY, 0);
    }
    return true;
}

// Moves each meteor on by one state or one stride. active records whether one of them still has a
// target to reach; a step that finds none ends the effect and returns false, so the caller must
// stop stepping.
bool CHomingMeteorEffect::MeteorStep(CChar* caster) {
    bool active = false;
    CAniObject* body = caster->GetAniObject();
    for (int32_t i = 0; i < m_meteorCount; ++i) {
        Meteor& meteor = m_meteors[size_t(i)];
        CAniObject* object = meteor.m_object.get();
        object->Update();
        CChar* target = TargetAt(size_t(i));
        switch (meteor.m_state) {
            case METEOR_NEW: {
                // Somewhere above the caster on the screen, on a cell.
                const int32_t y = (body ? body->m_screenY : 0) - std::rand() % 200 - 100;
                // x falls between 150 left and 149 right of the caster, and y between 100 and 299
                // above.
                const int32_t x = (body ? body->m_screenX : 0) + std::rand() % 300 - 150;
                const IsoPoint tile = g_pMap ? g_pMap->ScreenToTile(x, y) : IsoPoint{};
                object->SetMapPosition(tile.x * 24, tile.y * 12, 0);
                meteor.m_state = METEOR_LANDING;
                // A meteor without a target goes on through its states but does not keep the
                // effect alive.
                active = active || target;
                break;
            }
            case METEOR_LANDING:
                if (object->m_stopped) {
                    object->SetMotion(9);
                    object->Play(true);
                    meteor.m_state = METEOR_HOMING;
                }
                active = active || target;
                break;
            case METEOR_HOMING: {
                if (!target) {
                    meteor.m_state = METEOR_DONE;
                    break;
                }
                // Set even on the step that arrives, so the effect ends at the next step at the
                // earliest.
                active = true;
                const HomingStep next = StepToward(float(object->m_mapX), float(object->m_mapY),
                                                   float(target->m_x), float(target->m_y), meteor.m_speed);
                meteor.m_speed += meteor.m_acceleration;
                object->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
                if (next.arrived) {
                    PlayOnCharacter(CreateAniObject(METEOR_ANI, 10, 2, 1, 0, MOVING_FRONT_LAYER), target);
                    ApplyHit(caster, target, 0, TargetValueAt(size_t(i)));
                    meteor.m_state = METEOR_DONE;
                }
                break;
            }
            default:
                break;
        }
    }
    if (active) return true;
    HitEntriesFrom(*this, caster, CAPACITY, false);
    End();
    return false;
}

// ---- Id 43 ----

bool CTripleCrossBurstEffect::Draw() {
    if (!IsStarted() || IsFinished()) return true;
    for (auto& object : m_objects) QueueForDraw(object.get());
    return true;
}

bool CTripleCrossBurstEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithTargets(*this);
    if (!caster) return true;
    if (!IsStarted()) {
        FaceRecordCell(caster, Record());
        PlayCasterMotion(caster, MOVING_CROSS_CASTER_MOTION);
        m_shown = 0;
        Start();
        return true;
    }
    if (!m_shown) {
        if (!ConsumeHitFlag2(caster)) return true;
        m_shown = 1;
        m_objects = CreateAniObjects(m_objectCount, TRIPLE_CROSS_ANI, 11, 2, 1, 0, MOVING_BACK_LAYER);
        // Two bursts on each side: 200 and 400 along x, 100 and 200 along y.
        const int32_t q = m_objectCount / 4, cx = caster->m_x, cy = caster->m_y;
        // m_places holds four runs of q: right, left, then larger y and smaller y. With 8 objects
        // q is 2, and place 5 is 2 * 2 + 1, which gives (cx, cy + 200). The places are taken once,
        // so the bursts stay put if the caster moves on.
        for (int32_t k = 0; k < q; ++k) {
            m_places[size_t(k)] = {cx + 200 + 200 * k, cy};
            m_places[size_t(q + k)] = {cx - 200 - 200 * k, cy};
            m_places[size_t(2 * q + k)] = {cx, cy + 100 + 100 * k};
            m_places[size_t(3 * q + k)] = {cx, cy - 100 - 100 * k};
        }
    }
    // The objects are played and updated together, so the first one speaks for them all.
    const bool replay = m_objects[0]->m_stopped != 0;
    // The count goes up only when the first object has stopped: stops one and two restart the
    // bursts, and the third lands the hits and ends the effect.
    if (replay && ++m_replays >= CROSS_REPLAYS) {
        for (size_t n = 0; n < TargetCount(); ++n)
            if (CChar* target = TargetAt(n)) ApplyHit(caster, target, 0, TargetValueAt(n));
        End();
        return true;
    }
    for (size_t k = 0; k < m_objects.size(); ++k) {
        m_objects[k]->SetMapPosition(m_places[k][0], m_places[k][1], 0);
        if (replay)
            m_objects[k]->Play(false);
        else
            m_objects[k]->Update();
    }
    return true;
}
