/*
 * Runs three skill effects that set several animations around a character and hit every target
 * when all pieces are done. CBurstEffectBase::Process drives the frames: it makes the pieces and
 * starts the caster's motion, places them at the hit frame, then steps them through the virtual
 * methods of each class. m_phase goes from 0 to 1 at placement, and drawing depends on it, because
 * the pieces exist earlier without a position.
 */
#include "effects/classes/burst_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/effect_moves.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t BURST_LAYER = 6;
constexpr uint32_t SCATTER_BEHIND_LAYER = 4;
constexpr uint8_t CROSS_LIGHT_RADIUS = 4;
constexpr uint8_t CROSS_MOTION = 6;
constexpr uint8_t SCATTER_MOTION = 11;
// The scatter flies toward a point 500 right and 250 up on the map, which
// is straight up the screen.
constexpr int32_t SCATTER_RISE_X = 500;
constexpr int32_t SCATTER_RISE_Y = -250;

template <class Array>
void UpdateAll(const Array& anis) {
    for (const auto& ani : anis)
        if (ani) ani->Update();
}

// Each piece starts with its own loop flag, so one made to loop keeps running until it is stopped.
void PlaceAt(CAniObject* ani, int32_t x, int32_t y) {
    ani->SetMapPosition(x, y, 0);
    ani->Play(ani->m_loop != 0);
}

}  // namespace

void RegisterBurstEffects(CEffectFactory& factory) {
    factory.Set(69, &CEffectFactory::MakeOf<CFourCornerBurstEffect>);
    factory.Set(75, &CEffectFactory::MakeOf<CCrossBurstEffect>);
    factory.Set(76, &CEffectFactory::MakeOf<CScatterFlightEffect>);
}

bool CBurstEffectBase::Process() {
    if (IsFinished()) return true;
    CChar* caster = CasterWithFirstTarget(*this);
    if (!caster) return true;
    CChar* first = TargetAt(0);
    if (!IsStarted()) {
        CreateAnis();
        PlayCasterMotion(caster, CastingMotion());
        Start();
        return true;
    }
    // The phase is tested first, so after placement the hit frame is not asked for again and the
    // pieces are not put down twice.
    if (m_phase == 0 && CasterHitFrame(*this, caster)) {
        PlaceAnis(caster, first);
        m_phase = 1;
    }
    // This is no else branch: the pieces get their first step in the same frame in which they are
    // placed.
    if (m_phase == 1) m_allFinished = StepAnis(first) ? 1 : 0;
    // m_hitsDone is set before the hits go out and stays set, so they land once although StepAnis
    // may report the end in several frames.
    if (!m_hitsDone && m_allFinished) {
        m_hitsDone = 1;
        HitAllTargets(true);
    }
    return true;
}

// ---- Id 69 ----

void CFourCornerBurstEffect::CreateAnis() {
    for (auto& ani : m_anis) ani = CreateAniObject(FOUR_CORNER_ANI, 0, 2, 1, 0, BURST_LAYER);
}

void CFourCornerBurstEffect::PlaceAnis(CChar* caster, CChar*) {
    // Map cells are 24 by 12 pixels, so 150 across and 75 down are both 6.25 cells and the corners
    // lie equally far out on both axes.
    static const int32_t kOffsets[COUNT][2] = {{150, 75}, {150, -75}, {-150, 75}, {-150, -75}};
    for (int n = 0; n < COUNT; ++n)
        PlaceAt(m_anis[size_t(n)].get(), caster->m_x + kOffsets[n][0], caster->m_y + kOffsets[n][1]);
}

bool CFourCornerBurstEffect::StepAnis(CChar*) {
    UpdateAll(m_anis);
    return AllPlayed(m_anis);
}

bool CFourCornerBurstEffect::Draw() {
    if (m_phase != 0)
        for (auto& ani : m_anis) QueueUnlessFinished(ani.get());
    return true;
}

// ---- Id 75 ----

CCrossBurstEffect::~CCrossBurstEffect() {
    for (int32_t& light : m_lights) RemoveEffectLight(light);
}

void CCrossBurstEffect::CreateAnis() {
    for (int n = 0; n < COUNT; ++n) {
        m_anis[size_t(n)] = CreateAniObject(CROSS_BURST_ANI, CROSS_MOTION, 2, 1, 0, BURST_LAYER);
        m_lights[size_t(n)] = AddEffectLight(CROSS_LIGHT_RADIUS);
    }
}

void CCrossBurstEffect::PlaceAnis(CChar* caster, CChar*) {
    for (int32_t ring = 0; ring < 2; ++ring) {
        // Ring 0 lies 80 and 40 pixels from the caster, ring 1 160 and 80. Piece 6 is ring 1, arm
        // 2, and stands at (-160, 0) from the caster.
        const int32_t along = 80 + 80 * ring, across = 40 + 40 * ring;
        const int32_t offsets[4][2] = {{along, 0}, {0, -across}, {-along, 0}, {0, across}};
        for (int32_t arm = 0; arm < 4; ++arm) {
            const size_t n = size_t(4 * ring + arm);
            PlaceAt(m_anis[n].get(), caster->m_x + offsets[arm][0], caster->m_y + offsets[arm][1]);
            MoveEffectLight(m_lights[n], m_anis[n].get());
        }
    }
}

bool CCrossBurstEffect::StepAnis(CChar*) {
    UpdateAll(m_anis);
    return AllPlayed(m_anis);
}

bool CCrossBurstEffect::Draw() {
    if (m_phase != 0)
        for (auto& ani : m_anis) QueueUnlessFinished(ani.get());
    return true;
}

// ---- Id 76 ----

CScatterFlightEffect::~CScatterFlightEffect() {
    // The pieces leave the draw list of the target they were put on, when it
    // is still there.
    CChar* first = g_pCharMgr && m_anchorId ? g_pCharMgr->GetChar(m_anchorId) : nullptr;
    // A destructor's body runs before the members are destroyed, so the pieces still exist here
    // and leave the list before the array deletes them.
    if (first)
        for (auto& ani : m_anis) first->RemoveDrawObject(ani.get());
}

void CScatterFlightEffect::CreateAnis() {
    for (int n = 0; n < COUNT; ++n) {
        m_anis[size_t(n)] =
            CreateAniObject(SCATTER_FLIGHT_ANI, SCATTER_MOTION, RandomDirectionOf3(), 1, 1, BURST_LAYER);
        // A whole number from 1 to 4, drawn for each piece, so the pieces spread out as they fly.
        m_accelerations[size_t(n)] = float(std::rand() % 4 + 1);
    }
}

void CScatterFlightEffect::PlaceAnis(CChar*, CChar* first) {
    for (size_t n = 0; n < COUNT; ++n) {
        // The offsets run from -48 to 47 and from -24 to 23, twice as wide in x as in y like the
        // map cells.
        const int32_t dx = std::rand() % 96 - 48;
        const int32_t dy = std::rand() % 48 - 24;
        m_startX[n] = first->m_x + dx;
        m_startY[n] = first->m_y + dy;
        CAniObject* ani = m_anis[n].get();
        // Up the screen is +2 in x for -1 in y, so dx > 2 * dy picks the pieces that appear above
        // the target, and they go on the layer behind. With dx 20 and dy 5, 20 > 10 holds; with dx
        // -20 it does not, and the piece keeps its front layer.
        if (dx > 2 * dy) ani->m_layer = int32_t(SCATTER_BEHIND_LAYER);
        PlaceAt(ani, m_startX[n], m_startY[n]);
        first->AddDrawObject(ani);
    }
    m_anchorId = first->GetCharId();
    m_stepTime = plat::timeGetTime();
}

bool CScatterFlightEffect::StepAnis(CChar* first) {
    // Movement goes by the steps due, not by frames. With none due, the pieces stay where they are
    // and only the check below runs.
    for (uint32_t steps = TakeStepsNow(m_stepTime); steps > 0; --steps)
        for (size_t n = 0; n < COUNT; ++n) {
            if (m_done[n]) continue;
            CAniObject* ani = m_anis[n].get();
            // The goal is counted from the stored start, not from the target's present place, so a
            // target that walks away does not bend the flight.
            if (StepPiece(ani, m_startX[n] + SCATTER_RISE_X, m_startY[n] + SCATTER_RISE_Y, 0, m_speeds[n],
                          m_accelerations[n])) {
                m_done[n] = 1;
                ani->Stop();
                first->RemoveDrawObject(ani);
            }
        }
    for (uint8_t done : m_done)
        if (!done) return false;
    return true;
}

bool CScatterFlightEffect::Draw() {
    // The pieces show through the first target's draw list, among the
    // field's objects; drawn at once here they add nothing over the field.
    if (m_phase != 0)
        for (size_t n = 0; n < COUNT; ++n)
            if (!m_done[n] && m_anis[n]) m_anis[n]->Draw();
    return true;
}
