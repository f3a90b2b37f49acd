/*
 * Moves and draws the clouds, fireflies and flying creatures of a map. Clouds keep map coordinates
 * and scroll with the ground, while fireflies and creatures keep screen coordinates and are
 * brought back when they stray too far outside the view. Clouds and fireflies are separate effect
 * objects whose motion is paced by the clock; the creatures sit in one shared array, driven by
 * static methods, and advance one path step for each update. Update places the animated objects,
 * so it has to run before Draw.
 */
#include "effects/ambient/map_life.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "core/util.h"
#include "effects/ambient/field_points.h"
#include "effects/screen/screen_drawing.h"
#include "platform/clock.h"
#include "world/map/map.h"

using ambient::Camera;
using ambient::ScreenToMap;

namespace {

constexpr float kDegrees = 3.141592f / 180.0f;
// A flying creature's frames last a tenth of their length: it beats its
// wings ten times as fast as its animation.
constexpr float FLYING_FRAME_SPEED = 0.1f;

// The caller owns the result. It is null for animation 0 or one that cannot be set, which is why
// users of these objects test the pointer.
CAniObject* MakeObject(uint32_t animation, uint8_t motion, bool loop) {
    auto* object = new CAniObject;
    if (!animation || !object->SetAnimation(animation)) {
        delete object;
        return nullptr;
    }
    object->SetMotion(motion);
    object->SetDirection(2);
    object->Play(loop);
    return object;
}

}  // namespace

// ---- Clouds ----

CCloudEffect::CCloudEffect() : m_random(plat::timeGetTime() | 1u) {}

CCloudEffect::~CCloudEffect() {
    CCloudEffect::Release();
}

bool CCloudEffect::Create() {
    m_clouds.assign(SLOTS, Cloud{});
    // With 0 here the first cloud need not wait out the spacing, provided the clock already reads
    // 10 seconds or more.
    m_lastSpawn = 0;
    m_lastStep = plat::timeGetTime();
    return true;
}

// The slots stay in place with null objects, so a second call, such as the destructor's, finds
// nothing to free.
bool CCloudEffect::Release() {
    for (Cloud& c : m_clouds) {
        delete c.object;
        c.object = nullptr;
        c.active = false;
    }
    return true;
}

int32_t CCloudEffect::ActiveCount() const {
    return int32_t(std::count_if(m_clouds.begin(), m_clouds.end(), [](const Cloud& c) { return c.active; }));
}

// The first cloud of a map lands at a point of the screen (the map's clouds
// ask for it once the view stands at the player); the later ones come from
// beyond the screen's edges 5 to 10 seconds apart and drift in over tens of
// seconds.
void CCloudEffect::CreateClouds(bool initial) {
    // Weather of a kind above 0 only stops new clouds; those already out drift on.
    if (!g_pMap || g_pMap->m_weatherKind > 0) return;
    if (ActiveCount() >= MAX_ACTIVE) return;
    const uint32_t now = plat::timeGetTime();
    // 5000 to 9999 ms, drawn anew on each call, so a call refused now may be followed by one that
    // passes on a shorter draw.
    const uint32_t interval = uint32_t(Rand() % 5000 + 5000);
    if (now - m_lastSpawn < interval) return;
    // Noted before the remaining checks, so a cloud that cannot be placed also waits for the next
    // interval.
    m_lastSpawn = now;
    auto free = std::find_if(m_clouds.begin(), m_clouds.end(), [](const Cloud& c) { return !c.active; });
    if (free == m_clouds.end()) return;
    // A width of at least 2 keeps w / 2 from being a zero divisor below.
    const int32_t w = std::max(screenfx::ScreenWidth(), 2), h = std::max(screenfx::ScreenHeight(), 1);
    int32_t x = 0, y = 0;
    if (initial) {
        x = Rand() % w;
        y = Rand() % h;
    } else {
        switch (Rand() % 4) {
            case 0:  // right
                x = Rand() % (w / 2) + 1000;
                y = Rand() % h;
                break;
            case 1:  // left
                // With a width of 1024 this gives -512 to -1023.
                x = -(w / 2) - Rand() % (w / 2);
                y = Rand() % h;
                break;
            case 2:  // above
                x = Rand() % w;
                y = -(w / 2) - Rand() % (w / 2);
                break;
            default:  // below
                x = Rand() % w;
                y = Rand() % (w / 2) + w + 200;
                break;
        }
    }
    // The slot becomes active only once it has a map position; on failure it stays free for a
    // later try.
    if (!ScreenToMap(x, y, &free->x, &free->y)) return;
    free->active = true;
    // 1.0 to 1.9 map units for each step.
    free->speed = float(Rand() % 10) * 0.1f + 1.0f;
    // A slot keeps its object when its cloud leaves, so a later cloud in that slot reuses it with
    // the same variant.
    if (!free->object) {
        IAniNameLookup* names = GetAniNameLookup();
        free->object =
            MakeObject(names ? names->FindAniByName("Cloud") : 0, uint8_t(Rand() % VARIANTS), true);
        if (free->object) free->object->SetKindId(8);
    }
}

bool CCloudEffect::Update() {
    const uint32_t now = plat::timeGetTime();
    const bool step = now - m_lastStep >= STEP_MS;
    if (step) {
        m_lastStep = now;
        for (Cloud& c : m_clouds) {
            if (!c.active || !c.object) continue;
            // The bounds reflect the last position set, so this check runs ahead of CreateClouds,
            // whose new cloud is placed only in the loop below.
            const AniRect r = c.object->GetBounds(false, false);
            if (IsFarOffScreen(r.left, r.top, r.right, r.bottom)) c.active = false;
        }
        CreateClouds(false);
    }
    for (Cloud& c : m_clouds) {
        if (!c.active || !c.object) continue;
        c.object->SetMapPosition(int32_t(c.x), int32_t(c.y), 0);
        // Added after the position is set, so the movement shows from the next update on.
        if (step) c.x += c.speed;
        c.object->Update();
    }
    return true;
}

bool CCloudEffect::Draw() {
    for (Cloud& c : m_clouds)
        if (c.active && c.object) c.object->Draw();
    return true;
}

// ---- Fireflies ----

CFireflyEffect::CFireflyEffect() = default;

CFireflyEffect::~CFireflyEffect() {
    CFireflyEffect::Release();
}

// Leaves the firefly placed but without a light, and so undrawn until Show.
bool CFireflyEffect::Create() {
    IAniNameLookup* names = GetAniNameLookup();
    delete m_pObject;
    m_pObject = MakeObject(names ? names->FindAniByName("Bandi") : 0, 0, true);
    // Each firefly flickers at its own pace: its frames last 0.5 to 1.9 times their length.
    const float frameSpeed = float(std::rand() % 15 + 5) * 0.1f;
    if (m_pObject) m_pObject->SetScale(frameSpeed);
    const int32_t w = std::max(screenfx::ScreenWidth(), 1), h = std::max(screenfx::ScreenHeight(), 1);
    m_x = float(std::rand() % w);
    m_y = float(std::rand() % h);
    m_z = float(std::rand() % 30 + 30);
    // One angle each for the x, y and z motion, turned independently in Update.
    for (float& a : m_angles) a = float(std::rand() % 360);
    m_turnRate = std::rand() % 30;
    m_lightId = -1;
    m_lastTurn = m_lastStep = plat::timeGetTime();
    return true;
}

bool CFireflyEffect::Release() {
    Hide();
    delete m_pObject;
    m_pObject = nullptr;
    return true;
}

bool CFireflyEffect::Show() {
    // The light's id doubles as the visible state that Draw tests, so without a darkness overlay
    // the firefly stays undrawn. A repeated Show adds no second light. The light waits outside the
    // screen until Update moves it to the firefly.
    if (m_lightId == -1 && g_pDarknessOverlay) m_lightId = g_pDarknessOverlay->AddLight(-100, -100, 2, 0);
    if (m_pObject) m_pObject->Play(true);
    return true;
}

bool CFireflyEffect::Hide() {
    if (m_lightId != -1 && g_pDarknessOverlay) g_pDarknessOverlay->RemoveLight(&m_lightId);
    m_lightId = -1;
    return true;
}

// Puts the firefly beyond a random edge but within the limits Update tests, so it is not respawned
// again at once. On a screen 1024 wide the right side gives 1124 to 1223, and the limit there is
// 1224.
void CFireflyEffect::Respawn() {
    const int32_t w = std::max(screenfx::ScreenWidth(), 1), h = std::max(screenfx::ScreenHeight(), 1);
    switch (std::rand() % 4) {
        case 0:
            m_y = -float(std::rand() % 100);
            m_x = float(std::rand() % w);
            break;
        case 1:
            m_y = float(std::rand() % 100 + h + 100);
            m_x = float(std::rand() % w);
            break;
        case 2:
            m_x = -float(std::rand() % 100);
            m_y = float(std::rand() % h);
            break;
        default:
            m_x = float(std::rand() % 100 + w + 100);
            m_y = float(std::rand() % h);
            break;
    }
    m_z = float(std::rand() % 30 + 30);
}

bool CFireflyEffect::Update() {
    const uint32_t now = plat::timeGetTime();
    // Only the motion waits for the step time; the object and the light are still placed on every
    // call.
    if (now - m_lastStep > STEP_MS) {
        m_lastStep = now;
        const float w = float(screenfx::ScreenWidth()), h = float(screenfx::ScreenHeight());
        if (m_x < -100.0f || m_x > w + 200.0f || m_y < -100.0f || m_y > h + 200.0f) Respawn();
        if (now - m_lastTurn >= TURN_MS) {
            m_lastTurn = now;
            // Each angle gets its own mode until the next turn: at a turn rate of 20, mode 0 takes
            // 20 degrees off at every step and mode 2 adds 20.
            for (int32_t& m : m_modes) m = std::rand() % 3;
            m_turnRate = std::rand() % 30;
        }
        // 0 turns down, 1 holds, 2 turns up.
        for (int i = 0; i < 3; ++i) m_angles[i] += float((m_modes[i] - 1) * m_turnRate);
        // Sine and cosine stay within -1 and 1, so a step moves at most one unit along each axis.
        m_x += std::cos(m_angles[0] * kDegrees);
        m_y += std::sin(m_angles[1] * kDegrees);
        m_z += std::cos(m_angles[2] * kDegrees);
    }
    if (m_pObject) {
        m_pObject->SetScreenPosition(int32_t(m_x), int32_t(m_y), int32_t(m_z));
        m_pObject->Update();
    }
    // Height lifts the light up the screen: y 300 with z 40 puts it at 260.
    if (m_lightId != -1 && g_pDarknessOverlay)
        g_pDarknessOverlay->SetLightPosition(m_lightId, int32_t(m_x), int32_t(m_y - m_z));
    return true;
}

bool CFireflyEffect::Draw() {
    if (m_pObject && m_lightId != -1) m_pObject->Draw();
    return true;
}

// ---- Flying creatures ----

namespace {
// Owns the creatures: CreateArray fills it and FreeObjectArray deletes them.
std::vector<CFlyingCreature*> g_creatures;
IsoPoint g_trackedPoint;
// False while there is no earlier scroll position to measure a jump from.
bool g_tracked = false;
}  // namespace

CFlyingCreature::CFlyingCreature() = default;

CFlyingCreature::~CFlyingCreature() {
    CFlyingCreature::Release();
}

bool CFlyingCreature::Create() {
    m_active = true;
    delete m_pObject;
    m_pObject = MakeObject(ANIMATION, uint8_t(std::rand() % 6), true);
    if (m_pObject) {
        // Shifts the start by up to 1499 ms, so creatures made together do not beat their wings in
        // unison.
        m_pObject->m_startTime -= uint32_t(std::rand() % 1500);
        m_pObject->SetScale(FLYING_FRAME_SPEED);
    }
    m_x = m_y = m_z = 0.0f;
    NewPath();
    return true;
}

bool CFlyingCreature::Release() {
    delete m_pObject;
    m_pObject = nullptr;
    return true;
}

int32_t CFlyingCreature::GetX() {
    return int32_t(m_x);
}

int32_t CFlyingCreature::GetY() {
    return int32_t(m_y);
}

// Chains two random hops of 50 to 99 units from the current position, the second starting where
// the first ends, and gives each point a height of 0 to 49. The creature then flies towards the
// second point.
void CFlyingCreature::NewPath() {
    m_start[0] = m_x;
    m_start[1] = m_y;
    m_start[2] = m_z;
    const float* from = m_start;
    for (float* p : {m_point1, m_point2}) {
        const float a = float(std::rand() % 360) * kDegrees, d = float(std::rand() % 50 + 50);
        p[0] = from[0] + std::cos(a) * d;
        p[1] = from[1] + std::sin(a) * d;
        p[2] = float(std::rand() % 50);
        from = p;
    }
    m_step = 0;
    // Half the flat distance, so a path 120 long takes 60 steps of about 2 units. Should the
    // second hop lead back almost to the start, the count can be 0, and StepPath then stays put
    // and draws another path.
    m_stepCount = int32_t(std::hypot(m_point2[0] - m_start[0], m_point2[1] - m_start[1]) * 0.5f);
}

void CFlyingCreature::RespawnAt(float x, float y) {
    m_x = x;
    m_y = y;
    NewPath();
}

// Moves along the straight line from start to second point. With 60 steps the last one has t =
// 59/60, and the next path begins from that very position, so there is no jump between paths.
void CFlyingCreature::StepPath() {
    const float oldX = m_x, oldY = m_y;
    if (m_stepCount > 0) {
        const float t = float(m_step) / float(m_stepCount);
        m_x = m_start[0] + (m_point2[0] - m_start[0]) * t;
        m_y = m_start[1] + (m_point2[1] - m_start[1]) * t;
        m_z = m_start[2] + (m_point2[2] - m_start[2]) * t;
    }
    if (m_pObject) {
        m_pObject->SetScreenPosition(int32_t(m_x), int32_t(m_y), int32_t(m_z));
        m_pObject->m_angleSet = 1;
        // x is halved at both ends, so a move of (4, 2) is given the heading of (2, 2).
        m_pObject->m_angle = GetAngle(oldX * 0.5f, oldY, m_x * 0.5f, m_y) - 135.0f;
        m_pObject->Update();
    }
    if (++m_step >= m_stepCount) NewPath();
}

bool CFlyingCreature::Update() {
    if (!m_active) return true;
    // On a 1024 by 768 screen the limit is a circle of about 710 units around (512, 384).
    const float w = float(screenfx::ScreenWidth()), h = float(screenfx::ScreenHeight());
    const float cx = w / 2, cy = h / 2;
    // Farther from the centre than the corner just off the screen: back in from a side.
    if (std::hypot(m_x - cx, m_y - cy) > std::hypot(-50.0f - cx, -50.0f - cy)) {
        // 30 to 49 units outside on both axes is still nearer than the corner at 50, so the new
        // place lies within the limit and is not rejected on the next update.
        const float beyondX = float(std::rand() % 20 + 30), beyondY = float(std::rand() % 20 + 30);
        // One draw after another: the order of a call's arguments is the compiler's.
        const float x = std::rand() % 2 ? -beyondX : w + beyondX;
        const float y = std::rand() % 2 ? -beyondY : h + beyondY;
        RespawnAt(x, y);
    }
    StepPath();
    return true;
}

bool CFlyingCreature::Draw() {
    if (m_active && m_pObject) m_pObject->Draw();
    return true;
}

void CFlyingCreature::CreateArray(int32_t count) {
    FreeObjectArray();
    for (int32_t i = 0; i < count; ++i) {
        auto* c = new CFlyingCreature;
        c->Create();
        g_creatures.push_back(c);
    }
    // Create leaves each creature at (0, 0); this scatters them over the screen.
    RespawnAll();
}

void CFlyingCreature::RespawnAll() {
    const int32_t w = std::max(screenfx::ScreenWidth(), 1), h = std::max(screenfx::ScreenHeight(), 1);
    for (CFlyingCreature* c : g_creatures) {
        const float x = float(std::rand() % w);
        const float y = float(std::rand() % h);
        c->RespawnAt(x, y);
    }
}

void CFlyingCreature::ResetTrackedPoint() {
    g_trackedPoint = Camera();
    g_tracked = true;
}

// Creatures keep screen positions, so after a scroll of more than JUMP since the last call they
// are scattered afresh rather than carried into the new view. The first call takes its own
// position as the reference and measures no jump.
void CFlyingCreature::UpdateAll() {
    const IsoPoint now = Camera();
    if (!g_tracked) ResetTrackedPoint();
    // Worked in double so that far apart coordinates cannot overflow; the squared lengths are
    // compared, which needs no root.
    const double dx = double(now.x) - g_trackedPoint.x, dy = double(now.y) - g_trackedPoint.y;
    g_trackedPoint = now;
    if (dx * dx + dy * dy > double(JUMP) * JUMP) RespawnAll();
    for (CFlyingCreature* c : g_creatures) c->Update();
}

void CFlyingCreature::QueueAll() {
    if (!g_pRenderQueue) return;
    for (CFlyingCreature* c : g_creatures) g_pRenderQueue->AddObject(c);
}

void CFlyingCreature::FreeObjectArray() {
    for (CFlyingCreature* c : g_creatures) delete c;
    g_creatures.clear();
    // Makes the next UpdateAll take a fresh reference instead of measuring from where the view
    // stood for the old creatures.
    g_tracked = false;
}

// This is the live array: its pointers end with FreeObjectArray, which CreateArray also calls.
const std::vector<CFlyingCreature*>& CFlyingCreature::Array() {
    return g_creatures;
}
