/*
 * Builds, places, steps and draws the visuals tied to a skill state on a character, with one class
 * per kind of display. MakeCharOverlay picks the class, clears it with Create and then calls
 * Setup, which loads animations from the skill's table row through MakeFromSkill. From then on
 * ShowOverlay and HideOverlay switch the display, FollowOwner moves it and Update advances it,
 * returning false once a finite display has run out. Some kinds hang their animations on the
 * owner's draw list, others queue them in Draw. The owner is a bare pointer, so it must outlive
 * the overlay's use of it.
 */
#include "effects/base/char_overlay.h"

#include <cmath>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/render_queue.h"
#include "core/util.h"
#include "data/skill_table_mgr.h"
#include "effects/base/effect_player.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr double kPi = 3.141592;
constexpr int32_t kGroundLayer = 4;
constexpr int32_t kBodyLayer = 6;
// The radius down the map; PlaceRing doubles it across, so the ring is an ellipse 100 units wide
// and 50 high on either side of the owner.
constexpr int32_t kRingRadius = 50;
constexpr int32_t kRingHeight = 20;
constexpr float kMarkStep = 10.0f;
// Equal to the step, so a mark that has not arrived is at least one full step away and does not
// fly past its target.
constexpr float kMarkArrival = 10.0f;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// The first angle of the ring now: one degree every 5 ms.
int32_t RingAngle() {
    // A full turn takes 1800 ms: at 900 ms the angle is 180, at 1800 ms it is 0 again.
    return int32_t(plat::timeGetTime() / 5 % 360);
}

}  // namespace

// ---- The base ----

CCharOverlay::~CCharOverlay() = default;

bool CCharOverlay::Create() {
    m_hidden = 0;
    m_value = 0;
    m_statusId = 0;
    m_pAni1.reset();
    m_pAni2.reset();
    m_lightId = -1;
    m_pOwner = nullptr;
    m_visible = 0;
    return true;
}

// Each animation leaves the owner's draw list before it is freed, so the list keeps no pointer to
// a deleted object. The loop runs over pointers because a unique_ptr cannot be copied into the
// list. The owner must still exist here.
bool CCharOverlay::Release() {
    for (std::unique_ptr<CAniObject>* ani : {&m_pAni1, &m_pAni2}) {
        if (*ani && m_pOwner) m_pOwner->RemoveDrawObject(ani->get());
        ani->reset();
    }
    return true;
}

void CCharOverlay::ShowOverlay() {
    m_hidden = 0;
    m_visible = 1;
}

void CCharOverlay::HideOverlay() {
    m_hidden = 1;
    m_visible = 0;
}

// The derived Setup methods call this first: MakeFromSkill reads m_statusId, and PlaceAt and
// OwnerTop read m_pOwner.
void CCharOverlay::Setup(uint32_t skillId, uint32_t value, CChar* owner) {
    m_statusId = skillId;
    m_value = value;
    m_pOwner = owner;
}

std::unique_ptr<CAniObject> CCharOverlay::MakeFromSkill(bool second, bool loop, int32_t layer) const {
    const int32_t row = g_pSkillTableMgr ? g_pSkillTableMgr->FindRowById(m_statusId) : -1;
    // A missing table also ends here as row -1, so the calls below can use g_pSkillTableMgr
    // unchecked.
    if (row < 0) return nullptr;
    uint16_t index = 0, motion = 0;
    uint8_t direction = 0;
    if (second)
        g_pSkillTableMgr->GetResourceRef57(row, &index, &motion, &direction);
    else
        g_pSkillTableMgr->GetResourceRef56(row, &index, &motion, &direction);
    // Index 0 means the skill names no animation for this reference; callers have to cope with the
    // null.
    if (index == 0) return nullptr;
    auto object = std::make_unique<CAniObject>();
    object->SetAnimation(index);
    object->SetMotion(uint8_t(motion));
    object->SetDirection(direction);
    object->m_layer = layer;
    object->Play(loop);
    return object;
}

// Without an owner or an image the height is 0, which puts an overlay at the feet.
int32_t CCharOverlay::OwnerTop() const {
    CAniObject* body = m_pOwner ? m_pOwner->GetAniObject() : nullptr;
    return body ? body->GetAniTopExtent() : 0;
}

void CCharOverlay::PlaceAt(CAniObject* object, int32_t height) const {
    if (object && m_pOwner) object->SetMapPosition(m_pOwner->m_x, m_pOwner->m_y, height);
}

// ---- Kinds 1 and 2 ----

void CGroundOverlay::Setup(uint32_t skillId, uint32_t value, CChar* owner) {
    // Create left m_visible at 0, so FollowOwner does nothing until ShowOverlay; the first
    // placement is therefore made here.
    CCharOverlay::Setup(skillId, value, owner);
    m_pAni1 = MakeFromSkill(false, false, kGroundLayer);
    PlaceAt(m_pAni1.get(), 0);
}

// Height() is virtual, which lets the head kind share this method and Update while staying at the
// owner's top.
void CGroundOverlay::FollowOwner() {
    if (m_visible) PlaceAt(m_pAni1.get(), Height());
}

bool CGroundOverlay::Update() {
    if (!m_pAni1 || !m_pOwner) return false;
    // While hidden the animation is not stepped, so it resumes where it stopped, and true keeps
    // the overlay going.
    if (!m_visible) return true;
    // The end is tested twice. Before the step it finds an animation that ran out earlier and was
    // shown again, and starts it over; after the step it finds the end of this run, hides the
    // overlay and reports false.
    if (HasPlayed(m_pAni1.get())) m_pAni1->Play(false);
    m_pAni1->Update();
    if (HasPlayed(m_pAni1.get())) {
        m_visible = 0;
        return false;
    }
    return true;
}

bool CGroundOverlay::Draw() {
    if (!m_pAni1 || !m_visible || !m_pOwner || !g_pRenderQueue) return true;
    CCharController* controller = m_pOwner->GetController();
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    // An owner that its controller says the player cannot see gets no overlay drawn; an owner with
    // no controller is drawn without that test.
    if (controller && !controller->IsCharVisible(player)) return true;
    g_pRenderQueue->AddObject(m_pAni1.get());
    return true;
}

void CHeadOverlay::Setup(uint32_t skillId, uint32_t value, CChar* owner) {
    CCharOverlay::Setup(skillId, value, owner);
    m_pAni1 = MakeFromSkill(false, false, kBodyLayer);
    if (!m_pAni1) return;
    PlaceAt(m_pAni1.get(), Height());
    // The owner draws this animation from its own list, which is why this kind's Draw queues
    // nothing. It joins the list hidden and waits there for ShowOverlay.
    if (m_pOwner) m_pOwner->AddDrawObject(m_pAni1.get());
    m_pAni1->m_hidden = 1;
}

void CHeadOverlay::ShowOverlay() {
    CCharOverlay::ShowOverlay();
    if (!m_pAni1) return;
    m_pAni1->m_hidden = 0;
    PlaceAt(m_pAni1.get(), Height());
}

void CHeadOverlay::HideOverlay() {
    CCharOverlay::HideOverlay();
    if (m_pAni1) m_pAni1->m_hidden = 1;
}

// ---- Kinds 3 and 5 ----

void CBodyOverlay::Setup(uint32_t skillId, uint32_t value, CChar* owner) {
    CCharOverlay::Setup(skillId, value, owner);
    // LoopReplay() is virtual and resolves to the derived kind because Setup runs after
    // construction. Either animation may be null, and the loops of this class skip such a one.
    m_pAni1 = MakeFromSkill(false, LoopReplay(), kBodyLayer);
    m_pAni2 = MakeFromSkill(true, LoopReplay(), kGroundLayer);
    for (CAniObject* ani : {m_pAni1.get(), m_pAni2.get()}) {
        if (!ani) continue;
        // Half the body's top extent: a top of 90 gives a height of 45.
        PlaceAt(ani, OwnerTop() / 2);
        if (m_pOwner) m_pOwner->AddDrawObject(ani);
        ani->m_hidden = 1;
    }
}

void CBodyOverlay::ShowOverlay() {
    CCharOverlay::ShowOverlay();
    // Both at half height; the feet's kind moves back down with the next Follow.
    for (CAniObject* ani : {m_pAni1.get(), m_pAni2.get()}) {
        if (!ani) continue;
        ani->m_hidden = 0;
        PlaceAt(ani, OwnerTop() / 2);
    }
}

void CBodyOverlay::HideOverlay() {
    CCharOverlay::HideOverlay();
    for (CAniObject* ani : {m_pAni1.get(), m_pAni2.get()})
        if (ani) ani->m_hidden = 1;
}

void CBodyOverlay::FollowOwner() {
    for (CAniObject* ani : {m_pAni1.get(), m_pAni2.get()}) PlaceAt(ani, Height());
}

bool CBodyOverlay::Update() {
    if ((!m_pAni1 && !m_pAni2) || !m_pOwner) return false;
    if (!m_visible) return true;
    CAniObject* both[2] = {m_pAni1.get(), m_pAni2.get()};
    for (CAniObject* ani : both)
        if (ani) ani->m_hidden = 0;
    // Both finished before the step means an earlier Update ended the run and took them off the
    // draw list, so they are started and attached again. HasPlayed counts a null as finished, so a
    // skill with one animation works too.
    if (HasPlayed(both[0]) && HasPlayed(both[1]))
        for (CAniObject* ani : both)
            if (ani) {
                ani->Play(LoopReplay());
                m_pOwner->AddDrawObject(ani);
            }
    for (CAniObject* ani : both)
        if (ani) ani->Update();
    // An animation that ends first is not restarted alone; the overlay runs on until the longer
    // one is done.
    if (HasPlayed(both[0]) && HasPlayed(both[1])) {
        for (CAniObject* ani : both) m_pOwner->RemoveDrawObject(ani);
        return false;
    }
    return true;
}

// ---- Kind 4 ----

void CTintOverlay::Setup(uint32_t skillId, uint32_t value, CChar* owner) {
    CCharOverlay::Setup(skillId, value, owner);
    const int32_t row = g_pSkillTableMgr ? g_pSkillTableMgr->FindRowById(skillId) : -1;
    m_colourKind = row >= 0 ? uint8_t(g_pSkillTableMgr->GetByte55(row)) : 0;
    static const uint8_t kColours[6][3] = {{30, 30, 30},  {255, 80, 80},  {80, 80, 255},
                                           {80, 255, 80}, {255, 255, 80}, {128, 80, 128}};
    // Kinds 1 to 6 index the table from 0, so kind 3 takes {80, 80, 255}. Other kinds leave
    // m_colour untouched.
    if (m_colourKind >= 1 && m_colourKind <= 6)
        for (int c = 0; c < 3; ++c) m_colour[c] = kColours[m_colourKind - 1][c];
    m_duration = TINT_OVERLAY_MS;
}

// The time starts here and not in Setup, so showing the overlay again gives it the full duration
// again.
void CTintOverlay::ShowOverlay() {
    CCharOverlay::ShowOverlay();
    m_startTime = plat::timeGetTime();
    CAniObject* image = m_pOwner ? m_pOwner->GetAniObject() : nullptr;
    if (!image) return;
    // Kind 7 has no colour; it works through the image's flag 149 instead.
    if (m_colourKind == 7) {
        image->SetFlag149(1);
        return;
    }
    image->m_colorSwitch = 1;
    std::copy(m_colour, m_colour + 3, image->m_drawColor);
}

void CTintOverlay::HideOverlay() {
    CCharOverlay::HideOverlay();
    CAniObject* image = m_pOwner ? m_pOwner->GetAniObject() : nullptr;
    if (!image) return;
    // Both effects are undone whatever the kind, so the image is restored without looking at
    // m_colourKind.
    image->m_colorSwitch = 0;
    image->SetFlag149(0);
}

bool CTintOverlay::Update() {
    if (!m_visible) return true;
    // Unsigned subtraction stays right when the millisecond clock wraps to 0. With 1000 ms, an
    // elapsed 1000 still returns true and 1001 returns false. The tint itself stays on the image
    // until HideOverlay.
    return plat::timeGetTime() - m_startTime <= m_duration;
}

// ---- Kinds 6 and 7 ----

CRingOverlay::~CRingOverlay() {
    // This runs before the array frees the animations, so the play manager is told while the
    // pointers are still valid.
    for (auto& ani : m_ring)
        if (ani && g_pAniPlayMgr) g_pAniPlayMgr->RemoveByObject(ani.get());
}

void CRingOverlay::Setup(uint32_t skillId, uint32_t value, CChar* owner) {
    CCharOverlay::Setup(skillId, value, owner);
    m_count = 0;
    SetRingCount(0, false);
}

void CRingOverlay::ShowOverlay() {
    CCharOverlay::ShowOverlay();
    SetRingCount(m_count, false);
}

void CRingOverlay::HideOverlay() {
    CCharOverlay::HideOverlay();
    SetRingCount(0, false);
}

// A changed count rebuilds the whole ring rather than adding or dropping single animations; an
// unchanged one returns early and leaves the running ring alone. Zero or less just empties it.
void CRingOverlay::SetRingCount(int32_t count, bool withCast) {
    if (count == m_count) return;
    for (auto& ani : m_ring) {
        if (ani && g_pAniPlayMgr) g_pAniPlayMgr->RemoveByObject(ani.get());
        ani.reset();
    }
    // 30 or more becomes 29, so indexes up to m_count - 1 stay inside m_ring.
    if (count >= RING_SLOTS) count = RING_MOST;
    m_count = count;
    if (count < 1) return;
    // The cast animation is the skill's second reference, played once on the owner. release()
    // hands it to the play manager, so the ring keeps no pointer to it.
    if (withCast && m_pOwner && g_pAniPlayMgr)
        if (std::unique_ptr<CAniObject> cast = MakeFromSkill(true, false, kBodyLayer))
            g_pAniPlayMgr->AddOnChar(cast.release(), m_pOwner, 0, 0, 1, 1, 1, 0);
    for (int32_t i = 0; i < m_count; ++i) m_ring[size_t(i)] = MakeFromSkill(false, true, kBodyLayer);
    // m_count and the slots must be set before this call, since PlaceRing divides by the count and
    // walks the slots.
    PlaceRing(true);
}

void CRingOverlay::PlaceRing(bool built) {
    // The count test also guards the division below.
    if (!m_pOwner || m_count < 1) return;
    // Read once, so the whole ring is placed for the same moment even if the clock moves on during
    // the loop.
    const int32_t first = RingAngle();
    // Whole degrees: 4 animations stand 90 apart; 7 stand 51 apart, which leaves 54 between the
    // last and the first.
    const int32_t spacing = 360 / m_count;
    for (int32_t i = 0; i < m_count; ++i) {
        CAniObject* ani = m_ring[size_t(i)].get();
        if (!ani) continue;
        const double a = Radians(first + i * spacing);
        const int32_t x = int32_t(2.0 * (kRingRadius * std::cos(a) + double(m_pOwner->m_x / 2)));
        const int32_t y = int32_t(double(m_pOwner->m_y) + kRingRadius * std::sin(a));
        int32_t height = 0;
        // A newly built ring starts at height 0 and takes its height with the next FollowOwner.
        // The strike ring then stays at 20, while the other moves between -20 and 20, each
        // animation 50 degrees of phase further on than its angle alone gives.
        if (!built)
            height = m_kind == OVERLAY_STRIKE_RING
                         ? kRingHeight
                         : int32_t(kRingHeight * std::sin(Radians(first + i * spacing + 50 * i)));
        ani->SetMapPosition(x, y, height);
    }
}

void CRingOverlay::FollowOwner() {
    PlaceRing(false);
}

bool CRingOverlay::Update() {
    // The ring turns with time, whether or not the owner moved.
    FollowOwner();
    for (int32_t i = 0; i < m_count; ++i)
        if (CAniObject* ani = m_ring[size_t(i)].get()) ani->Update();
    return true;
}

bool CRingOverlay::Draw() {
    if (!g_pRenderQueue) return true;
    for (int32_t i = 0; i < m_count; ++i)
        if (CAniObject* ani = m_ring[size_t(i)].get()) g_pRenderQueue->AddObject(ani);
    return true;
}

// The ring is emptied but m_marks is not, so marks already under way go on flying.
void CStrikeRingOverlay::HideOverlay() {
    CRingOverlay::HideOverlay();
    m_hidden = 0;
}

void CStrikeRingOverlay::AddHitMark(uint32_t targetId, uint16_t value) {
    CChar* target = g_pCharMgr ? g_pCharMgr->GetChar(targetId) : nullptr;
    if (!target) return;
    HitMark mark;
    mark.m_pAni = std::make_unique<CAniObject>();
    mark.m_pAni->SetAnimation(HIT_MARK_ANI);
    mark.m_pAni->SetMotion(1);
    mark.m_pAni->SetDirection(2);
    mark.m_pAni->Play(false);
    mark.m_targetId = targetId;
    mark.m_value = value;
    mark.m_startTime = plat::timeGetTime();
    // A mark starts from the ring's first animation, or from the owner at ring height when the
    // ring is empty.
    if (CAniObject* first = m_ring[0].get()) {
        mark.m_x = first->m_mapX;
        mark.m_y = first->m_mapY;
        mark.m_height = first->m_mapZ;
    } else if (m_pOwner) {
        mark.m_x = m_pOwner->m_x;
        mark.m_y = m_pOwner->m_y;
        mark.m_height = kRingHeight;
    }
    mark.m_pAni->SetMapPosition(mark.m_x, mark.m_y, mark.m_height);
    m_marks.push_back(std::move(mark));
}

bool CStrikeRingOverlay::Update() {
    CRingOverlay::Update();
    // The marks that stay close up in one pass (by index: showing a hit may
    // add marks).
    size_t kept = 0;
    // The size is read anew each time round, so a mark added during the pass is stepped as well.
    // Survivors move down over the dropped ones, and the resize cuts off the moved-from tail.
    for (size_t i = 0; i < m_marks.size(); ++i) {
        if (!StepMark(m_marks[i])) continue;
        if (kept != i) m_marks[kept] = std::move(m_marks[i]);
        ++kept;
    }
    m_marks.resize(kept);
    return true;
}

bool CStrikeRingOverlay::StepMark(HitMark& mark) {
    CChar* target = g_pCharMgr ? g_pCharMgr->GetChar(mark.m_targetId) : nullptr;
    // A target that can no longer be found drops the mark without showing its value.
    if (!target) return false;
    const float mx = float(mark.m_x), my = float(mark.m_y);
    const float tx = float(target->m_x), ty = float(target->m_y);
    if (GetDistance(mx, my, tx, ty) < kMarkArrival) {
        // Copied first, because a mark added by the calls below can move the vector's storage and
        // leave the reference dangling; mark is not touched after this.
        const auto value = mark.m_value;
        if (CCharAction* action = target->GetAction()) action->ShowDamageNumber(value, false, nullptr);
        ShowHitSpark(m_pOwner, target, 0);
        return false;
    }
    // The angle is worked out again on each step, so the mark homes in on a moving target. A
    // target 25 units off along x is 15, then 5 away after two steps, and the third call shows the
    // hit.
    const double a = Radians(GetAngle(mx, my, tx, ty));
    const float sx = mx + kMarkStep * float(std::cos(a)), sy = my + kMarkStep * float(std::sin(a));
    if (GetDistance(mx, my, sx, sy) <= GetDistance(mx, my, tx, ty)) {
        mark.m_x = int32_t(sx);
        mark.m_y = int32_t(sy);
        mark.m_pAni->SetMapPosition(mark.m_x, mark.m_y, mark.m_height);
        mark.m_pAni->Update();
    }
    return true;
}

bool CStrikeRingOverlay::Draw() {
    CRingOverlay::Draw();
    // With the ring, on the field's draw list: drawn at once here, before the
    // list, a mark would lie under the ground and the characters.
    for (HitMark& mark : m_marks) QueueForDraw(mark.m_pAni.get());
    return true;
}

// ---- The maker ----

std::unique_ptr<CCharOverlay> MakeCharOverlay(int32_t kind, uint32_t skillId, uint32_t value, CChar* owner) {
    std::unique_ptr<CCharOverlay> overlay;
    switch (kind) {
        case OVERLAY_GROUND:
            overlay = std::make_unique<CGroundOverlay>();
            break;
        case OVERLAY_HEAD:
            overlay = std::make_unique<CHeadOverlay>();
            break;
        case OVERLAY_BODY:
            overlay = std::make_unique<CBodyOverlay>();
            break;
        case OVERLAY_TINT:
            overlay = std::make_unique<CTintOverlay>();
            break;
        case OVERLAY_FOOT:
            overlay = std::make_unique<CFootOverlay>();
            break;
        case OVERLAY_RING:
            overlay = std::make_unique<CRingOverlay>();
            break;
        case OVERLAY_STRIKE_RING:
            overlay = std::make_unique<CStrikeRingOverlay>();
            break;
        default:
            // A kind outside 1 to 7 gives null, so the caller has to test the result.
            return nullptr;
    }
    // Create must come before Setup, as it clears the skill, value, owner and animations that
    // Setup fills in.
    overlay->Create();
    overlay->Setup(skillId, value, owner);
    return overlay;
}
