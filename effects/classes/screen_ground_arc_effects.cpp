/*
 * Plays seven skill effects that move forward through repeated Process calls. The strike, the
 * ground burst and the arc shot start a caster motion on their first call, and a later call that
 * consumes the motion's hit flag releases the zoom, bolt or shot. Clock time is turned into steps
 * from a stored start time, so a phase that counts steps must have that time stamped before it
 * begins. These three effects land their hits last, after the bursts have played or the shot has
 * arrived. The banner lands no hits and instead fades in and out through ResetPhase and NextPhase,
 * which its own Process does not call.
 */
#include "effects/classes/screen_ground_arc_effects.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "core/util.h"
#include "data/skill_table_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/base/effect_step.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "graphics/display_settings.h"
#include "graphics/math3d.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t ARC_LAYER_BEHIND = 4;
constexpr uint32_t LAYER_MISSILE = 5;
constexpr uint32_t ARC_LAYER_FRONT = 6;
constexpr uint32_t LAYER_BANNER_FRONT = 7;

constexpr uint32_t STRIKE_MOTION = 11;
constexpr uint32_t STRIKE_ZOOM_MS = 100;
constexpr float STRIKE_ZOOM_SCALE = 1.5f;
// Without a zoom of its own the strike waits as long as one would take.
constexpr uint32_t STRIKE_UNZOOMED_WAIT_MS = 101;

constexpr uint32_t GROUND_BURST_MOTION = 6;
constexpr uint32_t GROUND_BURST_HOLD_STEPS = 15;
constexpr uint32_t CELL_MISSILE_MOTION = 6;
constexpr float CELL_MISSILE_SPEED = 30.0f;
constexpr float ARC_HEIGHT = 300.0f;

constexpr uint32_t BANNER_CASTER_MOTION = 19;
constexpr uint32_t BANNER_PHASE_MS = 500;
constexpr float BANNER_SLIDE_STEP = -100.0f;
constexpr int32_t BANNER_SLIDE_LIMIT = -175;
constexpr int32_t NARROW_SCREEN_WIDTH = 800;
constexpr int32_t ZOOM_CENTRE_X = 400, ZOOM_CENTRE_Y = 300;

uint32_t Now() {
    return plat::timeGetTime();
}

// The screen zoom the scene keeps, when the scene has made its screen effects.
CScreenSurfaceEffect* SceneZoom() {
    return FieldScreenEffects().Zoom();
}

}  // namespace

// ---- Id 1 ----

CScreenStrikeEffect::CScreenStrikeEffect() = default;

CScreenStrikeEffect::~CScreenStrikeEffect() {
    // Cut short (its use ended) between the way in and the way out, the strike
    // would leave the whole screen zoomed in.
    if (m_zoomHeld)
        if (CScreenSurfaceEffect* zoom = SceneZoom()) zoom->Stop();
    // The targets' draw lists were given plain pointers to these objects, so each remaining burst
    // has to leave its list before it is freed. The stored id is used because the target may no
    // longer be reachable through TargetAt.
    for (size_t n = 0; n < size_t(EFFECT_TARGET_SLOTS); ++n)
        if (m_anis[n]) {
            RemoveFromCharDrawList(m_aniTargetIds[n], m_anis[n].get());
            m_anis[n].reset();
        }
}

// The phases run in the order 1, 0, 2: wait for the second hit flag, zoom in, then strike. The
// phase is read again on every step, so the strike can begin in the same call in which the zoom
// finishes.
bool CScreenStrikeEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID);
    if (!caster) return true;
    if (!IsStarted()) {
        PlayCasterMotion(caster, STRIKE_MOTION);
        m_phase = 1;
        Start();
        return true;
    }
    if (m_phase == 1) {
        if (!ConsumeHitFlag2(caster)) return true;
        m_phase = 0;
        // Step counting starts here, so the time spent waiting for the flag is not turned into a
        // burst of steps.
        m_stepTime = Now();
    }
    // A late frame runs several steps to catch up. The IsFinished test drops the remaining ones
    // once StrikeStep has ended the effect.
    for (uint32_t steps = TakeEffectSteps(m_stepTime, Now()); steps > 0 && !IsFinished(); --steps) {
        ++m_stepCounter;
        if (m_phase == 0)
            ZoomStep(m_firstZoom, 0);
        else
            StrikeStep(caster);
    }
    return true;
}

// The first call with a given flag starts the zoom and stamps the time. Later calls with release 0
// wait for the way in to end and then set phase 2, while later calls with release 1 do nothing, so
// StrikeStep can call this on every step. Only the local player's caster moves the screen; for
// others a timed wait takes the zoom's place.
void CScreenStrikeEffect::ZoomStep(uint8_t& started, uint8_t release) {
    CChar* looked = CasterById();
    const bool ownZoom = looked && looked->m_localPlayer && SceneZoom();
    if (!started) {
        started = 1;
        if (ownZoom) {
            // The zoom takes its centre as a point of an 800 x 600 screen.
            SceneZoom()->Start(release, STRIKE_ZOOM_MS, ZOOM_CENTRE_X, ZOOM_CENTRE_Y, STRIKE_ZOOM_SCALE);
            m_zoomHeld = release ? 0 : 1;
        }
        m_zoomTime = Now();
        return;
    }
    if (release) return;
    if (!ownZoom) {
        if (Now() - m_zoomTime >= STRIKE_UNZOOMED_WAIT_MS) m_phase = 2;
    } else if (SceneZoom()->IsFinished()) {
        m_phase = 2;
    }
}

// Starts the way out of the zoom, makes the bursts once, then moves each burst one step and lands
// that target's hit when it has played. Bursts finish independently, and the effect ends on the
// step that finds none still playing. With no targets that is the very first step.
void CScreenStrikeEffect::StrikeStep(CChar* caster) {
    ZoomStep(m_secondZoom, 1);
    const size_t count = TargetCount();
    if (!m_anisMade) {
        m_anisMade = 1;
        for (size_t n = 0; n < count; ++n)
            if (CChar* target = TargetAt(n)) {
                m_anis[n] = CreateAniObject(STRIKE_TARGET_ANI, 0, 2, 1, 0, ARC_LAYER_BEHIND);
                m_aniTargetIds[n] = target->GetCharId();
                target->AddDrawObject(m_anis[n].get());
            }
    }
    bool allHit = true;
    for (size_t n = 0; n < count; ++n) {
        if (m_hitDone[n]) continue;
        CChar* target = TargetAt(n);
        if (!target || !m_anis[n]) {
            // A target that has gone takes its burst with it and is not waited for.
            RemoveFromCharDrawList(m_aniTargetIds[n], m_anis[n].get());
            m_anis[n].reset();
            m_hitDone[n] = 1;
            continue;
        }
        CAniObject* ani = m_anis[n].get();
        // The position is set again on every step so that the burst stays on a moving target.
        ani->SetMapPosition(target->m_x, target->m_y, 0);
        ani->Update();
        if (HasPlayed(ani)) {
            ApplyHit(caster, target, 0, TargetValueAt(n));
            target->RemoveDrawObject(ani);
            m_anis[n].reset();
            m_hitDone[n] = 1;
        } else {
            allHit = false;
        }
    }
    if (allHit) End();
}

// ---- Id 6 ----

CGroundBurstEffect::CGroundBurstEffect() = default;
CGroundBurstEffect::~CGroundBurstEffect() = default;

// Phase 0 draws nothing because the bolt has no position yet, and phase 5 draws nothing because
// only the hits remain.
bool CGroundBurstEffect::Draw() {
    if (IsFinished() || !m_pBolt) return true;
    if (m_phase == 1 || m_phase == 2 || m_phase == 6) QueueForDraw(m_pBolt.get());
    if (m_phase == 3 || m_phase == 4) {
        QueueForDraw(m_pBolt.get());
        for (auto& ani : m_anis) QueueForDraw(ani.get());
    }
    return true;
}

bool CGroundBurstEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterForFrame(CASTER_BY_ID);
    if (!caster) return true;
    const uint32_t now = Now();
    const size_t count = TargetCount();
    if (!IsStarted()) {
        m_pBolt = CreateAniObject(GROUND_BOLT_ANI, 2, 2, 0, 0, ARC_LAYER_FRONT);
        const CSkillHitMsg* record = Record();
        const uint8_t level =
            g_pSkillTableMgr && record
                ? g_pSkillTableMgr->GetLevelByte12(SkillIdToRow(record->m_skillId), record->m_level)
                : 0;
        // The table byte picks the direction of the target bursts: 2 gives 0, 3 gives 14, and
        // anything else gives 2. A missing table or record counts as 0 and so also gives 2.
        const int32_t direction = level == 2 ? 0 : level == 3 ? 14 : 2;
        for (size_t n = 0; n < count; ++n)
            m_anis[n] = CreateAniObject(GROUND_BOLT_ANI, 1, direction, 0, 0, ARC_LAYER_FRONT);
        m_pointX = TargetCellMapX();
        m_pointY = TargetCellMapY();
        // A cell is 24 map units wide and 12 high, so the point 240, 120 lies in cell 10, 10.
        FaceCell(caster, m_pointX / 24, m_pointY / 12);
        PlayCasterMotion(caster, GROUND_BURST_MOTION);
        Start();
        return true;
    }
    switch (m_phase) {
        case 0:
            if (!ConsumeHitFlag(caster)) break;
            m_pBolt->SetMapPosition(caster->m_x, caster->m_y, 0);
            m_stepTime = now;
            m_pBolt->Update();
            m_phase = 1;
            break;
        case 1:
            m_pBolt->Update();
            // Each step moves at the current speed and then raises it, so the first three steps
            // cover 5, 7 and 9 units. On arrival the break drops the steps left over. The bolt's
            // own animation is updated once per call, not once per step.
            for (uint32_t steps = TakeEffectSteps(m_stepTime, now); steps > 0; --steps) {
                const HomingStep step = StepToward(float(m_pBolt->m_mapX), float(m_pBolt->m_mapY),
                                                   float(m_pointX), float(m_pointY), m_speed);
                m_speed += m_acceleration;
                m_pBolt->SetMapPosition(int32_t(step.x), int32_t(step.y), m_pBolt->m_mapZ);
                if (step.arrived) {
                    m_pBolt->Stop();
                    m_phase = 2;
                    break;
                }
            }
            break;
        case 2:
            m_pBolt->SetMotion(0);
            m_pBolt->Play(false);
            // Stamping the time again makes the hold in phase 3 count from the burst, not from the
            // last flight step.
            m_stepTime = now;
            m_phase = 3;
            break;
        case 3:
            m_pBolt->SetMapPosition(m_pointX, m_pointY, m_pBolt->m_mapZ);
            m_pBolt->Update();
            // The start time is left alone here, so this is the total since the burst began. The
            // target bursts start once 16 steps have passed.
            if (EffectStepsSince(m_stepTime, now) > GROUND_BURST_HOLD_STEPS) {
                m_phase = 4;
                for (size_t n = 0; n < count; ++n)
                    if (CChar* target = TargetAt(n); target && m_anis[n]) {
                        m_anis[n]->SetMapPosition(target->m_x, target->m_y, 0);
                        m_anis[n]->Play(false);
                    }
            }
            break;
        case 4: {
            m_pBolt->SetMapPosition(m_pointX, m_pointY, m_pBolt->m_mapZ);
            m_pBolt->Update();
            bool allPlayed = true;
            for (size_t n = 0; n < count; ++n) {
                CChar* target = TargetAt(n);
                // A target that has gone is skipped and does not hold up the others. If none are
                // left, allPlayed stays true and the hits follow on the next call.
                if (!target || !m_anis[n]) continue;
                m_anis[n]->SetMapPosition(target->m_x, target->m_y, 0);
                m_anis[n]->Update();
                allPlayed = allPlayed && HasPlayed(m_anis[n].get());
            }
            if (allPlayed) m_phase = 5;
            break;
        }
        case 5:
            HitAllTargets(true);
            break;
        default:
            break;
    }
    return true;
}

// ---- Id 9 ----

CCellMissileEffect::CCellMissileEffect() {
    m_castingMotion = CELL_MISSILE_MOTION;
    m_toTargetCell = 1;
    m_speed = CELL_MISSILE_SPEED;
    m_acceleration = 0.0f;
}

// Makes the missile before the base method runs, turned from the caster toward the first target.
// Without a caster or target there is no direction to take, so the effect ends instead.
bool CCellMissileEffect::AttachLight() {
    if (!m_pMissile) {
        CChar* caster = CasterById();
        CChar* target = TargetAt(0);
        if (!caster || !target) {
            End();
            return true;
        }
        // Cells are twice as wide as they are high, so x is halved to measure both axes alike. A
        // target 48 units right and 24 down then counts as 24 and 24, a true diagonal.
        const int direction = GetDirection(float(caster->m_x) / 2, float(caster->m_y), float(target->m_x) / 2,
                                           float(target->m_y));
        m_pMissile = CreateAniObject(CELL_MISSILE_ANI, 0, direction, 1, 1, LAYER_MISSILE);
    }
    return CMissileEffect::AttachLight();
}

// ---- Id 14 ----

CArcShotEffect::CArcShotEffect() = default;
CArcShotEffect::~CArcShotEffect() = default;

bool CArcShotEffect::Draw() {
    if (m_launched && !IsFinished()) QueueForDraw(m_pShot.get());
    return true;
}

bool CArcShotEffect::Process() {
    if (IsFinished()) return true;
    // The code below uses first without a check of its own and relies on NEED_FIRST_TARGET for
    // that.
    CChar* caster = CasterForFrame(CASTER_BY_ID | NEED_FIRST_TARGET);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        m_pShot = CreateAniObject(ARC_SHOT_ANI, 0, 2, 1, 1, LAYER_MISSILE);
        FaceChar(caster, first);
        PlayCasterMotion(caster, m_castingMotion);
        Start();
        return true;
    }
    const uint32_t now = Now();
    if (!m_launched) {
        if (!ConsumeHitFlag(caster)) return true;
        m_launched = 1;
        m_pShot->SetMapPosition(caster->m_x, caster->m_y, 0);
        m_launchTime = now;
    }
    if (!m_arrived) {
        // The frame number comes from the time since launch, not from a count of calls, so a slow
        // frame skips ahead on the curve. Frame 30 is the end point; frame 31 or later counts as
        // arrival, and the hits land in that same call.
        const uint32_t frames = EffectStepsSince(m_launchTime, now);
        if (frames > uint32_t(m_frameCount)) {
            m_arrived = 1;
        } else {
            // Both ends are read again each call, so the curve shifts with a moving caster or
            // target.
            const Vec3 from{float(caster->m_x), float(caster->m_y), 0.0f};
            const Vec3 to{float(first->m_x), float(first->m_y), 0.0f};
            // The control point pulls the curve up without lying on it. At frame 15 of 30 the shot
            // is halfway and at its highest, about 150, half of ARC_HEIGHT.
            const Vec3 control{(from.x + to.x) / 2, (from.y + to.y) / 2, ARC_HEIGHT};
            Vec3 point{};
            GetBezierPoint(&point, from, control, to, double(frames) / double(m_frameCount));
            m_pShot->SetMapPosition(int32_t(point.x), int32_t(point.y), int32_t(point.z));
            m_pShot->Update();
        }
    }
    if (m_arrived) {
        // The shot flies to the first target only, but every target gets a burst and its hit on
        // arrival.
        for (size_t n = 0; n < TargetCount(); ++n)
            if (CChar* target = TargetAt(n)) {
                PlayFollowingChar(CreateAniObject(ARC_SHOT_ANI, 1, 2, 1, 0, LAYER_MISSILE), target);
                ApplyHit(caster, target, 0, TargetValueAt(n));
            }
        End();
    }
    return true;
}

// ---- Ids 33 and 170 ----

CEffect33::CEffect33() {
    // Differs from id 170 only in the second value; the behaviour comes from the shared base
    // class.
    SetValues(11, 3241, 0, 2, ARC_LAYER_FRONT);
}

CEffect170::CEffect170() {
    SetValues(11, 787, 0, 2, ARC_LAYER_FRONT);
}

// ---- Id 35 ----

CScreenBannerEffect::CScreenBannerEffect() {
    m_slideStep = BANNER_SLIDE_STEP;
    // The offset starts at 0, so a limit of 0 keeps the banner from sliding on an 800 pixel wide
    // screen.
    m_slideLimit = GetDisplaySettings().screenWidth == NARROW_SCREEN_WIDTH ? 0 : BANNER_SLIDE_LIMIT;
    // Starting here means Process cannot use IsStarted to spot its first call; m_anisMade does
    // that job.
    Start();
}

CScreenBannerEffect::~CScreenBannerEffect() = default;

void CScreenBannerEffect::ResetPhase() {
    m_phase1Time = Now();
    m_phase = 1;
}

void CScreenBannerEffect::NextPhase() {
    m_phase2Time = Now();
    m_phase = 2;
}

bool CScreenBannerEffect::End() {
    CEffectPlayer::End();
    // Removal is queued, not carried out here, because Process calls this and still has to return
    // through the object.
    if (g_pEffectPlayerMgr) g_pEffectPlayerMgr->QueueRemoval(this);
    return true;
}

bool CScreenBannerEffect::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterById();
    if (!caster) {
        End();
        return true;
    }
    if (!m_anisMade) {
        m_anisMade = 1;
        m_pAni1 = CreateAniObject(SCREEN_BANNER_ANI, 2, 2, 1, 1, ARC_LAYER_FRONT);
        m_pAni2 = CreateAniObject(SCREEN_BANNER_ANI, 3, 2, 1, 1, LAYER_BANNER_FRONT);
        if (CAniObject* body = caster->GetAniObject()) {
            body->SetMotion(uint8_t(BANNER_CASTER_MOTION));
            body->Play(true);
        }
    }
    const uint32_t now = Now();
    // Phase 1 gives way to phase 0, the steady state, which lasts until NextPhase is called. The
    // unsigned subtraction stays right when the millisecond clock wraps around.
    if (m_phase == 1 && now - m_phase1Time > BANNER_PHASE_MS) m_phase = 0;
    if (m_phase == 2 && now - m_phase2Time > BANNER_PHASE_MS) {
        End();
        return true;
    }
    const CDisplaySettings& screen = GetDisplaySettings();
    // Both parts share a height taken from the first one: on a 600 pixel high screen a 200 pixel
    // high banner sits at y 200.
    const int32_t y = (screen.screenHeight - m_pAni1->GetHeight()) / 2;
    m_pAni1->SetScreenPosition(screen.screenWidth / 2, y, 0);
    m_pAni1->Update();
    m_pAni2->SetScreenPosition(screen.screenWidth / 2 + m_slideOffset, y, 0);
    m_pAni2->Update();
    // Moves once per call, after drawing positions are set. With the limit at -175 the second part
    // is placed at offsets 0, -100, -175 and then stays there.
    m_slideOffset = std::max(int32_t(float(m_slideOffset) + m_slideStep), m_slideLimit);
    return true;
}

// Phase 0 leaves the value at 1, fully opaque. The clamp keeps Draw's product with 255 between 0
// and 255.
float CScreenBannerEffect::Opacity(uint32_t now) const {
    float a = 1.0f;
    if (m_phase == 1) a = float(now - m_phase1Time) * 0.001f;
    if (m_phase == 2) a = 1.0f - float(now - m_phase2Time) * 0.001f;
    return std::clamp(a, 0.0f, 1.0f);
}

bool CScreenBannerEffect::Draw() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    // Process runs for every caster, but only the local player's own banner is shown. The
    // animations are absent until the first Process call, so drawing waits for them.
    if (!m_pAni1 || !m_pAni2 || !player || player->GetCharId() != m_casterId) return true;
    const uint16_t alpha = uint16_t(Opacity(Now()) * 255.0f);
    m_pAni1->m_alpha = alpha;
    m_pAni2->m_alpha = alpha;
    QueueForDraw(m_pAni1.get());
    QueueForDraw(m_pAni2.get());
    return true;
}

void RegisterScreenGroundArcEffects(CEffectFactory& factory) {
    factory.Set(1, CEffectFactory::MakeOf<CScreenStrikeEffect>);
    factory.Set(6, CEffectFactory::MakeOf<CGroundBurstEffect>);
    factory.Set(9, CEffectFactory::MakeOf<CCellMissileEffect>);
    factory.Set(14, CEffectFactory::MakeOf<CArcShotEffect>);
    factory.Set(33, CEffectFactory::MakeOf<CEffect33>);
    factory.Set(35, CEffectFactory::MakeOf<CScreenBannerEffect>);
    factory.Set(170, CEffectFactory::MakeOf<CEffect170>);
}
