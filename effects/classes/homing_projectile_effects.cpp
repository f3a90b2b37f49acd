/*
 * Flies projectiles from the caster or from a ring around the target and lands a hit as each
 * arrives. Process creates the projectiles and starts the caster's motion on its first call,
 * launches them at the caster's hit frame, then moves them by whole time steps. The arrays of
 * speeds and arrival marks run parallel to the projectiles, and index i is also the entry whose
 * hit value is used. When all are marked arrived, the entries past the capacity are hit and the
 * effect ends. The volley ids share one Process and differ in a table of values; the meteor class
 * only fills in hooks around one main animation.
 */
#include "effects/classes/homing_projectile_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/field_sound.h"
#include "core/util.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "effects/trails/particle_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace {

constexpr uint32_t PROJECTILE_LAYER = 5;
constexpr uint32_t FRONT_LAYER = 6;
constexpr int32_t VOLLEY_HEIGHT = 40;
constexpr uint8_t CIRCLE_CASTER_MOTION = 11;
constexpr uint8_t SPREAD_CASTER_MOTION = 4;
constexpr int32_t CIRCLE_RADIUS = 200;
constexpr float FULL_TURN = 6.283184f;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

int32_t HalfHeightOf(CChar* character) {
    CAniObject* body = character ? character->GetAniObject() : nullptr;
    return body ? body->GetHeight() / 2 : 0;
}

void NotifyWeapon(CChar* caster, uint32_t value) {
    if (CCharData* data = caster ? caster->GetData() : nullptr) data->NotifyEquippedItem(value);
}

// Without a particle manager the projectile simply flies with no trail.
void Trail(CAniObject* owner, uint32_t colour, uint32_t sampleMs, int32_t jitter, int32_t lifetimeMs,
           float half, float endHalf) {
    if (g_pParticleMgr)
        g_pParticleMgr->CreateParticle(owner, 0, colour, sampleMs, jitter, lifetimeMs, half, endHalf);
}

}  // namespace

void RegisterHomingProjectileEffects(CEffectFactory& factory) {
    factory.Set(163, &CEffectFactory::MakeOf<CCircleThroughEffect>);
    factory.Set(164, &CEffectFactory::MakeOf<CVolleyEffect>);
    factory.Set(165, &CEffectFactory::MakeOf<CSpreadShotEffect>);
    factory.Set(167, &CEffectFactory::MakeOf<CRedVolleyEffect>);
    factory.Set(168, &CEffectFactory::MakeOf<CScatterShotEffect>);
    factory.Set(175, &CEffectFactory::MakeOf<CMeteorRainEffect>);
}

uint8_t DirectionByLevel(uint32_t level) {
    static const uint8_t kDirections[5] = {2, 0, 14, 12, 10};
    // Five levels share a facing: levels 0 to 4 give 2, level 12 gives index 2 and so 14, and 20
    // or more stay at the last one, 10.
    return kDirections[std::min<uint32_t>(level / 5, 4)];
}

// ---- Id 163 ----

bool CCircleThroughEffect::Draw() {
    // The projectiles have no place on the map until Launch, which sets phase 1.
    if (m_phase == 1)
        for (size_t i = 0; i < m_count; ++i) QueueForDraw(m_projectiles[i].get());
    return true;
}

void CCircleThroughEffect::Launch(CChar* first) {
    // (r, b) on a circle of 200: the projectiles stand on an ellipse around
    // the target and fly through it to the opposite point.
    const int32_t r = std::rand() % CIRCLE_RADIUS;
    // r = 120 gives b = 160. As r is at most 199, b is never below 19, so the ring cannot shrink
    // to a point.
    const int32_t b = int32_t(std::sqrt(double(CIRCLE_RADIUS * CIRCLE_RADIUS - r * r)));
    PlayAtMapPoint(CreateAniObject(CIRCLE_IMPACT_ANI, 0, 2, 1, 0, FRONT_LAYER), first->m_x, first->m_y,
                   HalfHeightOf(first));
    m_phase = 1;
    const float tx = float(first->m_x), ty = float(first->m_y);
    CAniObject* body = first->GetAniObject();
    for (size_t i = 0; i < m_count; ++i) {
        // Spreads the projectiles evenly over one turn; the division is reached only when m_count
        // is above zero.
        const float theta = float(i) / float(m_count) * FULL_TURN;
        // The x terms are twice the y terms, so the ring is twice as wide as it is high. With r =
        // 120, b = 160 and the target at (500, 300), projectile 0 starts at (620, 460).
        const int32_t px = int32_t(tx + float(r) * std::cos(theta) - 2.0f * float(b) * std::sin(theta));
        const int32_t py = int32_t(ty + 0.5f * float(r) * std::sin(theta) + float(b) * std::cos(theta));
        CAniObject* projectile = m_projectiles[i].get();
        projectile->SetMapPosition(px, py, 0);
        // Set once: the way to the opposite point leads straight through the target, so the facing
        // holds for the whole flight.
        projectile->SetDirection(uint8_t(GetDirection(float(px), float(py), tx, ty)));
        if (IFieldSound* sound = GetFieldSound(); sound && body)
            sound->PlaySoundEffect(CIRCLE_SOUND, body->m_screenX, body->m_screenY, 1);
        projectile->Play(false);
        // Mirrors the start through the target: (620, 460) around (500, 300) gives (380, 140). The
        // point is fixed here, so the projectiles do not follow a target that moves later.
        m_destinations[i] = {2 * first->m_x - px, 2 * first->m_y - py};
    }
    // Started only now, so the wait for the hit frame does not turn into flight steps.
    m_clock = plat::timeGetTime();
}

bool CCircleThroughEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        // Ten at the most; the entries past them land with the last.
        m_count = std::min(TargetCount(), CAPACITY);
        for (size_t i = 0; i < m_count; ++i)
            m_projectiles[i] = CreateAniObject(CIRCLE_PROJECTILE_ANI, 4, 2, 1, 1, FRONT_LAYER);
        // The speed falls by 1 with each step, while the volleys and the spread shot below gain
        // speed.
        m_acceleration = -1.0f;
        FaceChar(caster, first);
        PlayCasterMotion(caster, CIRCLE_CASTER_MOTION);
        Start();
        return true;
    }
    if (m_phase == 0) {
        if (CasterHitFrame(*this, caster)) Launch(first);
        return true;
    }
    // Steps are the outer loop, so after a slow frame all projectiles catch up side by side, step
    // by step.
    for (uint32_t steps = TakeStepsNow(m_clock); steps > 0; --steps)
        for (size_t i = 0; i < m_count; ++i) {
            if (m_arrived[i]) continue;
            CAniObject* projectile = m_projectiles[i].get();
            // StepPast is used directly because StepPiece would also move the projectile on the
            // step that arrives.
            const HomingStep next =
                StepPast(float(projectile->m_mapX), float(projectile->m_mapY), float(m_destinations[i][0]),
                         float(m_destinations[i][1]), m_speeds[i]);
            m_speeds[i] += m_acceleration;
            if (next.arrived) {
                // An arrived projectile stays where it is.
                m_arrived[i] = 1;
                // The counter is zero only at the first arrival, so the closing impact is shown
                // once for the whole ring.
                if (!m_impactShown++)
                    PlayAtMapPoint(CreateAniObject(CIRCLE_IMPACT_ANI, 1, 2, 1, 0, FRONT_LAYER), first->m_x,
                                   first->m_y, HalfHeightOf(first));
                // The hit goes to the first target wherever it stands now, though the projectile
                // flew to a fixed point.
                ApplyHit(caster, first, 0, TargetValueAt(i));
                continue;
            }
            projectile->SetMapPosition(int32_t(next.x), int32_t(next.y), 0);
            projectile->Update();
        }
    for (size_t i = 0; i < m_count; ++i)
        if (!m_arrived[i]) return true;
    // With 12 entries, the ten projectiles landed entries 0 to 9, and entries 10 and 11 land here.
    HitEntriesFrom(*this, caster, CAPACITY, true);
    m_phase = 2;
    End();
    return true;
}

// ---- Ids 164, 167, 168 ----

const CMotionVolleyEffect::Kind& CVolleyEffect::KindOf() const {
    // The values are matched to the members of Kind by position, so a member added or moved there
    // must be followed in all three tables. Being static, the table is built once and the returned
    // reference stays valid.
    static const Kind kind{20,    VOLLEY_ANI, true, WHITE, 10, 0, 50,    1.0f, 1.0f,
                           25.0f, 1.0f,       300,  150,   1,  4, false, 1,    false};
    return kind;
}

const CMotionVolleyEffect::Kind& CRedVolleyEffect::KindOf() const {
    // Its projectiles start at the shared 25.0 like the others'.
    static const Kind kind{20,    RED_VOLLEY_ANI, false, 0xFF800000u, 50, 0, 100,   10.0f, 8.0f,
                           25.0f, 2.0f,           180,   90,          0,  4, false, 1,     false};
    return kind;
}

const CMotionVolleyEffect::Kind& CScatterShotEffect::KindOf() const {
    static const Kind kind{
        10,  SCATTER_SHOT_ANI, false, WHITE, 10, 0, 50, 1.0f, 1.0f, 18.0f, 1.0f, 300, 150, 1, 6, true, 5,
        true};
    return kind;
}

bool CMotionVolleyEffect::Draw() {
    if (m_phase == 0)
        for (auto& projectile : m_projectiles) QueueForDraw(projectile.get());
    return true;
}

bool CMotionVolleyEffect::Process() {
    if (IsFinished()) return true;
    const Kind& kind = KindOf();
    // Kinds with own targets can go on without the first one; for the others it is what every
    // projectile flies at, so its loss ends the effect.
    CChar* caster = kind.m_ownTargets ? CasterById() : CasterWithFirstTarget(*this);
    if (!caster) {
        // CasterWithFirstTarget has ended the effect already when it answers null, CasterById
        // alone has not; the test avoids a second End.
        if (!IsFinished()) End();
        return true;
    }
    const uint32_t now = plat::timeGetTime();
    const CSkillHitMsg* record = Record();
    if (!IsStarted()) {
        const size_t count = std::min(TargetCount(), kind.m_capacity);
        const uint8_t direction = kind.m_directionByLevel && record ? DirectionByLevel(record->m_level) : 2;
        for (size_t i = 0; i < count; ++i) {
            m_projectiles.push_back(CreateAniObject(kind.m_animation, 0, direction, 1, 1, PROJECTILE_LAYER));
            Trail(m_projectiles.back().get(), kind.m_colour, kind.m_sampleMs, kind.m_jitter,
                  kind.m_lifetimeMs, kind.m_halfWidth, kind.m_endHalfWidth);
        }
        // Both arrays get one place per projectile and must keep that length, since Fly indexes
        // all three alike.
        m_speeds.assign(count, kind.m_speed);
        m_arrived.assign(count, 0);
        m_acceleration = kind.m_acceleration;
        // A combo count above 1 shortens the wait between strikes; without a record the long
        // interval holds.
        m_motionInterval = record && record->m_comboCount > 1 ? kind.m_shortInterval : kind.m_longInterval;
        if (kind.m_faceCell && record)
            FaceCell(caster, int32_t(record->m_x), int32_t(record->m_y));
        else
            FaceChar(caster, TargetAt(0));
        if (kind.m_notify) NotifyWeapon(caster, 1);
        PlayCasterMotion(caster, kind.m_casterMotion);
        m_lastMotionTime = now;
        m_motionPlaying = 1;
        Start();
        return true;
    }
    if (m_phase != 0) return true;
    if (m_launched < m_projectiles.size()) {
        if (CasterHitFrame(*this, caster)) {
            // Launch takes the total to have in the air, not the number to add. With 12
            // projectiles and 5 per signal the totals are 5, 10 and 12.
            Launch(caster, std::min(m_launched + kind.m_perSignal, m_projectiles.size()));
            m_motionPlaying = 0;
        }
        // Each strike again brings new hit frames.
        if (now - m_lastMotionTime > m_motionInterval && !m_motionPlaying) {
            // A new strike needs the last one's hit frame taken and the interval over, counted
            // from the start of that strike. With 300 ms, a strike at 1000 and its hit frame at
            // 1200, the next comes on the first frame after 1300.
            PlayCasterMotion(caster, kind.m_casterMotion);
            m_lastMotionTime = now;
            m_motionPlaying = 1;
        }
    }
    Fly(caster, now);
    // Projectiles not yet launched still have mark 0, so the effect cannot end before the last one
    // has flown.
    if (std::all_of(m_arrived.begin(), m_arrived.end(), [](uint8_t a) { return a != 0; })) {
        HitEntriesFrom(*this, caster, kind.m_capacity, !kind.m_ownTargets);
        m_phase = 1;
        // Pairs with the 1 told at the start.
        if (kind.m_notify) NotifyWeapon(caster, 0);
        End();
    }
    return true;
}

void CMotionVolleyEffect::Launch(CChar* caster, size_t count) {
    const bool scatter = KindOf().m_perSignal > 1;
    // Only the first launch sets the clock. Setting it again would drop time that projectiles
    // already in flight have still to cover.
    if (m_launched == 0) m_clock = plat::timeGetTime();
    for (; m_launched < count; ++m_launched) {
        int32_t x = caster->m_x, y = caster->m_y;
        if (scatter) {
            // Offsets run from -25 to 24 in y and from -50 to 49 in x, so the scatter is twice as
            // wide as it is deep.
            const int32_t dy = std::rand() % 50 - 25;
            const int32_t dx = std::rand() % 100 - 50;
            x += dx;
            y += dy;
        }
        m_projectiles[m_launched]->SetMapPosition(x, y, VOLLEY_HEIGHT);
        m_projectiles[m_launched]->Play(true);
    }
}

void CMotionVolleyEffect::Fly(CChar* caster, uint32_t now) {
    const bool own = KindOf().m_ownTargets;
    // The clock has no start time before the first launch, so no steps are taken until then.
    for (uint32_t steps = m_launched > 0 ? TakeEffectSteps(m_clock, now) : 0; steps > 0; --steps)
        for (size_t i = 0; i < m_launched; ++i) {
            if (m_arrived[i]) continue;
            CChar* target = own ? TargetAt(i) : TargetAt(0);
            if (!target) {
                m_arrived[i] = 1;  // its target has left
                continue;
            }
            CAniObject* projectile = m_projectiles[i].get();
            // Done before the step, so the tile range starts from where the projectile stands now.
            MarkTiles(projectile, target->m_x, target->m_y);
            // The target's place is read at every step, so the projectile follows it. The mark set
            // on arrival keeps the hit from landing twice.
            if (StepPiece(projectile, target->m_x, target->m_y, VOLLEY_HEIGHT, m_speeds[i], m_acceleration)) {
                m_arrived[i] = 1;
                ApplyHit(caster, target, 0, TargetValueAt(i));
            }
        }
}

// ---- Id 165 ----

bool CSpreadShotEffect::Draw() {
    if (m_phase == 1)
        for (auto& projectile : m_projectiles) QueueForDraw(projectile.get());
    return true;
}

bool CSpreadShotEffect::Process() {
    if (IsFinished()) return true;
    // Only the caster is required, as each projectile has a target of its own and copes with its
    // loss below.
    CChar* caster = CasterOrEnd(*this);
    if (!caster) return true;
    const CSkillHitMsg* record = Record();
    if (!IsStarted()) {
        const size_t count = std::min(TargetCount(), CAPACITY);
        const uint8_t direction = record ? DirectionByLevel(record->m_level) : 2;
        for (size_t i = 0; i < count; ++i) {
            m_projectiles.push_back(CreateAniObject(SPREAD_SHOT_ANI, 0, direction, 1, 1, PROJECTILE_LAYER));
            Trail(m_projectiles.back().get(), WHITE, 10, 0, 100, 1.0f, 1.0f);
        }
        m_speeds.assign(count, 20.0f);
        m_arrived.assign(count, 0);
        m_acceleration = 1.0f;
        FaceRecordCell(caster, record);
        NotifyWeapon(caster, 1);
        PlayCasterMotion(caster, SPREAD_CASTER_MOTION);
        Start();
        return true;
    }
    if (m_phase == 0) {
        if (!CasterHitFrame(*this, caster)) return true;
        for (auto& projectile : m_projectiles) {
            // All start together from the middle of the caster's body; the flight steps then put
            // them at height 0.
            projectile->SetMapPosition(caster->m_x, caster->m_y, HalfHeightOf(caster));
            projectile->Play(true);
        }
        m_clock = plat::timeGetTime();
        m_phase = 1;
        return true;
    }
    if (m_phase == 1) {
        for (uint32_t steps = TakeStepsNow(m_clock); steps > 0; --steps)
            for (size_t i = 0; i < m_projectiles.size(); ++i) {
                if (m_arrived[i]) continue;
                CChar* target = TargetAt(i);
                if (!target) {
                    // Its target has left: it counts as arrived, so the
                    // effect still ends.
                    m_arrived[i] = 1;
                    continue;
                }
                if (StepPiece(m_projectiles[i].get(), target->m_x, target->m_y, 0, m_speeds[i],
                              m_acceleration)) {
                    m_arrived[i] = 1;
                    ApplyHit(caster, target, 0, TargetValueAt(i));
                }
            }
        if (!std::all_of(m_arrived.begin(), m_arrived.end(), [](uint8_t a) { return a != 0; })) return true;
        // Here the entries past the capacity land on their own targets, not on the first.
        HitEntriesFrom(*this, caster, CAPACITY, false);
        m_phase = 2;
    }
    // Reached in the same call as the last arrival, so the weapon is told and the effect ends
    // without waiting a frame.
    NotifyWeapon(caster, 0);
    End();
    return true;
}

// ---- Id 175 ----

void CMeteorRainEffect::Prepare() {
    // Must run before the launch and frame hooks, which use m_main without a null test.
    m_main = CreateAniObject(METEOR_RAIN_ANI, 0, 2, 0, 0, FRONT_LAYER);
}

void CMeteorRainEffect::OnLaunch() {
    // Without a first target the animation is neither placed nor played. It is placed only here
    // and does not follow the target afterwards.
    if (CChar* first = TargetAt(0)) {
        m_main->SetMapPosition(first->m_x, first->m_y, 0);
        m_main->Play(false);
    }
}

void CMeteorRainEffect::EachFrame() {
    m_main->Update();
}

void CMeteorRainEffect::DrawOwn() {
    // Leaves the animation out of the draw list once it has stopped, even if the effect itself
    // still runs.
    QueueUnlessFinished(m_main.get());
}
