/*
 * Draws trails behind moving animation objects, either as a ribbon that fades and changes width or
 * as copies of an animation left along the way. The manager keeps the particles as its children:
 * UpdateAll samples the owners' positions and deletes particles that are finished, and QueueAll
 * puts them in the render queue. Drawing a particle also drops its old points and makes new
 * afterimages, so its state depends on Draw as well as Update. Particles hold bare pointers to
 * their owners, so RemoveByOwner has to run before an owner is deleted.
 */
#include "effects/trails/particle_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/obj_ani.h"
#include "anim/render_queue.h"
#include "core/util.h"
#include "effects/screen/screen_drawing.h"
#include "effects/trails/trail_strip.h"
#include "graphics/direct3d.h"
#include "graphics/texture_resource.h"
#include "platform/clock.h"

namespace rs = plat::raster;

CParticleMgr* g_pParticleMgr = nullptr;

namespace {

constexpr float kParticleRadiansPerDegree = 3.141592f / 180.0f;
// How far the camera may move before the points made before it are dropped.
constexpr float kCameraJumpLimit = 500.0f;

// Without a field the camera counts as the default point, so nothing seems to have scrolled.
IsoPoint Camera() {
    IAniField* field = GetAniField();
    return field ? field->GetScrollPosition() : IsoPoint{};
}

// Trails take samples only over a map whose trail switch is on.
bool MapSamplesTrails() {
    IAniField* field = GetAniField();
    return field && field->GetIsoView() && field->AreParticleTrailsOn();
}

// (rand() mod jitter) with a random sign, 0 without jitter.
int32_t Jitter(int32_t jitter) {
    // Also keeps the remainder below from dividing by zero. A jitter of 5 gives -4 to 4.
    if (jitter <= 0) return 0;
    const int32_t size = std::rand() % jitter;  // drawn before the sign, whatever the compiler
    return size * RandomSign();
}

}  // namespace

// ---- One particle ----

CParticleObject::CParticleObject() = default;

CParticleObject::~CParticleObject() {
    CParticleObject::Release();
}

bool CParticleObject::Release() {
    // The afterimages and the source objects belong to the particle and are deleted here; the
    // owner does not, and is just forgotten.
    for (ParticleAfterimage& a : m_afterimages) delete a.object;
    m_afterimages.clear();
    for (CAniObject* s : m_sourceObjects) delete s;
    m_sourceObjects.clear();
    m_points.clear();
    m_pOwner = nullptr;
    return true;
}

int32_t CParticleObject::GetX() {
    // Once the owner is gone, the last stored sample stands in for its position.
    return m_pOwner ? m_pOwner->m_screenX : m_lastX;
}

int32_t CParticleObject::GetY() {
    return m_pOwner ? m_pOwner->m_screenY : m_lastY;
}

// The particle owns the object it returns and deletes it in Release; the caller may set it up
// further but must not delete it.
CAniObject* CParticleObject::AddSourceObject(uint32_t aniId, uint8_t motion, uint8_t direction) {
    auto* object = new CAniObject;
    object->SetAnimation(aniId);
    object->SetMotion(motion);
    object->SetDirection(direction);
    m_sourceObjects.push_back(object);
    return object;
}

void CParticleObject::Sample(int32_t x, int32_t y) {
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps. An interval of 50 lets
    // the next sample through after 51 ms.
    if (now - m_lastSampleTime <= m_sampleInterval) return;
    m_lastSampleTime = now;
    if (x == m_lastX && y == m_lastY) return;
    // The first position makes no point; it is kept as the start from which the next sample's
    // direction is measured.
    if (m_lastX == NO_SAMPLE) {
        m_lastX = x;
        m_lastY = y;
        return;
    }
    x += Jitter(m_jitter);
    y += Jitter(m_jitter);
    const IsoPoint camera = Camera();
    ParticlePoint p;
    p.timeMs = now;
    p.cameraX = camera.x;
    p.cameraY = camera.y;
    // An afterimage needs a place but no width, so one side of the point is enough.
    if (m_kind == PARTICLE_AFTERIMAGES) {
        p.x1 = x;
        p.y1 = y;
        m_points.push_back(p);
        return;
    }
    if (x < -1000 || y < -1000) return;
    // The ribbon's two sides lie at right angles to the movement. With an angle of 0, a half-width
    // of 8 and the sample at (110, 100), they are (110, 108) and (110, 92).
    const float a = GetAngle(float(m_lastX), float(m_lastY), float(x), float(y));
    const float left = (a + 90.0f) * kParticleRadiansPerDegree,
                right = (a - 90.0f) * kParticleRadiansPerDegree;
    p.x1 = int32_t(float(x) + std::cos(left) * m_halfWidth);
    p.y1 = int32_t(float(y) + std::sin(left) * m_halfWidth);
    p.x2 = int32_t(float(x) + std::cos(right) * m_halfWidth);
    p.y2 = int32_t(float(y) + std::sin(right) * m_halfWidth);
    m_points.push_back(p);
    // Without a lifetime nothing ages out: the ribbon keeps its newest points.
    if (m_lifetime <= 0 && m_points.size() > MAX_LASTING_POINTS)
        m_points.erase(m_points.begin(), m_points.end() - MAX_LASTING_POINTS);
    // These include the jitter, so the next direction is measured from where this point was really
    // put.
    m_lastX = x;
    m_lastY = y;
}

bool CParticleObject::Update() {
    // Taking off screenZ puts the sample at the object's height above the ground. A hidden owner
    // adds no points, while those already made go on ageing.
    if (MapSamplesTrails() && m_pOwner && !m_pOwner->m_hidden)
        Sample(m_pOwner->m_screenX, m_pOwner->m_screenY - m_pOwner->m_screenZ);
    // A ribbon outlives its owner for as long as it has points. They are dropped by Draw, not
    // here, so an ownerless ribbon that is never drawn stays.
    if (m_kind == PARTICLE_RIBBON) return !m_points.empty() || m_pOwner;
    if (m_points.empty() && !m_pOwner && m_afterimages.empty()) return false;
    // Those that have played out go, in one pass.
    std::erase_if(m_afterimages, [](ParticleAfterimage& a) {
        // The list holds bare pointers, so a stopped object must be deleted before its entry is
        // erased.
        a.object->Update();
        if (!a.object->m_stopped) return false;
        delete a.object;
        return true;
    });
    return true;
}

void CParticleObject::DropDeadPoints(uint32_t now) {
    // Without a lifetime there is no age to measure, and the division below would be by zero; the
    // camera check is skipped too.
    if (m_lifetime <= 0) return;
    const IsoPoint camera = Camera();
    std::erase_if(m_points, [&](const ParticlePoint& p) {
        const float f = 1.0f - float(now - p.timeMs) / float(m_lifetime);
        // Measured exactly: the table square root puts a jump of 500 a hair past the limit.
        const double dx = double(camera.x) - p.cameraX, dy = double(camera.y) - p.cameraY;
        // A point goes when its age reaches the lifetime. A camera move of 300 and 400 is exactly
        // 500 and keeps the point; 301 and 400 drops it.
        return f <= 0.0f || dx * dx + dy * dy > double(kCameraJumpLimit) * kCameraJumpLimit;
    });
}

void CParticleObject::MakeAfterimages() {
    if (m_points.empty() || m_sourceObjects.empty()) return;
    // The upper count is not reached: 2 and 5 give 2 to 4. Equal counts give the lower one and
    // avoid a remainder by zero.
    const int32_t n =
        m_countMin >= m_countMax ? m_countMin : m_countMin + std::rand() % (m_countMax - m_countMin);
    const ParticlePoint& newest = m_points.back();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = newest.x1 + Jitter(m_jitter), y = newest.y1 + Jitter(m_jitter);
        CAniObject* source = m_sourceObjects[size_t(std::rand()) % m_sourceObjects.size()];
        CObjAni* ani = source->GetAni();
        // A source without an animation is passed over, so fewer than n copies may be made.
        if (!ani) continue;
        // Every afterimage is an object of its own, because it plays from its own start and is
        // deleted by Update when it stops, while the source stays for later copies.
        auto* object = new CAniObject;
        if (!object->SetAnimation(ani->m_number)) {
            delete object;
            continue;
        }
        object->SetMotion(uint8_t(source->GetCurrentMotionId()));
        object->SetDirection(source->m_direction);
        object->Play(false);
        // The camera is stored as it was at the sample, to match x and y, which are screen
        // positions of that moment.
        m_afterimages.push_back({object, newest.cameraX, newest.cameraY, x, y});
    }
}

void CParticleObject::DrawAfterimages() {
    const IsoPoint camera = Camera();
    // For example, a picture taken at x 300 with the camera at 100 is drawn at 280 once the camera
    // is at 120.
    for (ParticleAfterimage& a : m_afterimages) {
        // The view moved since the capture: the picture moves the other way.
        a.object->SetScreenPosition(a.x - (camera.x - a.cameraX), a.y - (camera.y - a.cameraY), 0);
        a.object->Draw();
    }
}

// Works on copies of the stored points, so the result depends on the time and camera given and
// calling it again does not narrow or shift the ribbon further.
std::vector<RibbonSides> CParticleObject::RibbonAt(uint32_t now) const {
    const IsoPoint camera = Camera();
    std::vector<RibbonSides> ribbon;
    ribbon.reserve(m_points.size());
    for (const ParticlePoint& p : m_points) {
        const float f =
            m_lifetime > 0 ? std::max(1.0f - float(now - p.timeMs) / float(m_lifetime), 0.0f) : 1.0f;
        // Brings a stored screen position to the present view, opposite to the camera's movement.
        const float dx = float(p.cameraX - camera.x), dy = float(p.cameraY - camera.y);
        float x1 = float(p.x1) + dx, y1 = float(p.y1) + dy, x2 = float(p.x2) + dx, y2 = float(p.y2) + dy;
        // The half-width goes from its start to its end over the point's life.
        const float push = (1.0f - f) * (m_endHalfWidth - m_halfWidth);
        // The direction from side 1 to side 2, so a positive push moves the two apart and a
        // negative one together.
        const float a = GetAngle(x1, y1, x2, y2) * (3.14159f / 180.0f);
        const float ax = std::cos(a) * push, ay = std::sin(a) * push;
        x2 += ax;
        y2 += ay;
        x1 -= ax;
        y1 -= ay;
        // The alpha comes from the age alone, 127 at half life; the top byte of m_colour is
        // ignored.
        ribbon.push_back({p.timeMs, x1, y1, x2, y2, uint32_t(f * 255.0f) << 24 | (m_colour & 0xFFFFFFu)});
    }
    return ribbon;
}

void CParticleObject::DrawRibbon(uint32_t now) {
    if (m_points.size() < 2) return;
    std::vector<rs::LitVertex> vertices;
    vertices.reserve(m_points.size() * 2);
    for (const RibbonSides& r : RibbonAt(now)) {
        // Cut to whole pixels before the change to world units.
        vertices.push_back({screenfx::WorldX(float(int32_t(r.x1))), screenfx::WorldY(float(int32_t(r.y1))),
                            0.0f, 0, r.colour, 0, 0.0f, 0.0f});
        vertices.push_back({screenfx::WorldX(float(int32_t(r.x2))), screenfx::WorldY(float(int32_t(r.y2))),
                            0.0f, 0, r.colour, 0, 0.0f, 0.0f});
    }
    trails::DrawStrip(vertices, 0);
}

bool CParticleObject::Draw() {
    const uint32_t now = plat::timeGetTime();
    DropDeadPoints(now);
    if (m_kind == PARTICLE_AFTERIMAGES) {
        MakeAfterimages();
        DrawAfterimages();
        // The sample has been used. Left in place, it would make another batch of afterimages at
        // each further Draw until it aged out.
        m_points.clear();
        return true;
    }
    DrawRibbon(now);
    return true;
}

// ---- The manager ----

CParticleMgr::CParticleMgr() = default;

CParticleMgr::~CParticleMgr() {
    CParticleMgr::Release();
}

bool CParticleMgr::Create() {
    CObjectMgr::Create();
    m_glowTexture = screenfx::MakeTexture(256, 256, kTexA4R4G4B4);
    CTextureResource* texture = g_pDirect3D ? g_pDirect3D->GetTexture(m_glowTexture) : nullptr;
    if (texture && texture->Surface()) {
        rs::Surface& s = texture->Surface()->Pixels();
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                // A round white glow: the alpha falls evenly from 15 at the middle to 0 at 64
                // pixels out, and the colour bits stay full. At 32 pixels 7.5 is cut to 7, giving
                // 0x7FFF.
                const float d = std::sqrt(float((x - 128) * (x - 128) + (y - 128) * (y - 128)));
                const float v = std::clamp(1.0f - d / 64.0f, 0.0f, 1.0f);
                s.Row(y)[x] = uint16_t(uint32_t(v * 15.0f) << 12 | 0x0FFF);
            }
    }
    return true;
}

bool CParticleMgr::Release() {
    DeleteAllChildren();
    screenfx::ReleaseTexture(m_glowTexture);
    return CObjectMgr::Release();
}

template <class Fn>
void CParticleMgr::ForEach(Fn&& fn) {
    for (ChildNode* n = Children().First(); n != Children().End();) {
        // Read before the call, because UpdateAll's function may delete the node's particle.
        ChildNode* next = n->m_pNext;
        fn(static_cast<CParticleObject*>(n->m_pData));
        n = next;
    }
}

CParticleObject* CParticleMgr::CreateParticle(CAniObject* owner, uint8_t kind, uint32_t colour,
                                              uint32_t sampleIntervalMs, int32_t jitter, int32_t lifetimeMs,
                                              float halfWidth, float endHalfWidth) {
    auto* p = new CParticleObject;
    p->Create();
    const uint64_t before = Children().Changes();
    // Tells whether the owner index matched the children before this addition. If so, it is
    // extended below; if not, it stays out of date and MakeOwnerIndex rebuilds it at the next
    // lookup.
    const bool indexed = m_byOwnerChildren == before;
    if (!AddChildBack(p)) {
        // A particle the list did not take still belongs to this method.
        delete p;
        return nullptr;
    }
    p->m_pOwner = owner;
    // The new particle is the last: it goes on the end of its owner's list.
    if (indexed && Children().Changes() == before + 1) {
        if (owner) m_byOwner[owner].push_back(p);
        // Set for a particle without an owner too: the index lists owned ones, so it is still
        // complete.
        m_byOwnerChildren = Children().Changes();
    }
    p->m_kind = kind;
    p->m_colour = colour;
    p->m_sampleInterval = sampleIntervalMs;
    p->m_jitter = jitter;
    p->m_lifetime = lifetimeMs;
    p->m_halfWidth = halfWidth;
    p->m_endHalfWidth = endHalfWidth;
    return p;
}

void CParticleMgr::MakeOwnerIndex() {
    // The list's change count stands for its contents, so a run of lookups with no child added or
    // removed costs one rebuild at most.
    if (m_byOwnerChildren == Children().Changes()) return;
    m_byOwner.clear();
    ForEach([&](CParticleObject* p) {
        if (p->m_pOwner) m_byOwner[p->m_pOwner].push_back(p);
    });
    m_byOwnerChildren = Children().Changes();
}

void CParticleMgr::RemoveByOwner(CAniObject* owner) {
    if (!owner) return;
    MakeOwnerIndex();
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end()) return;
    // Every one of them: a particle left holding the owner would read it after it is gone.
    for (CParticleObject* p : found->second) p->m_pOwner = nullptr;
    // The particles themselves stay and play out without an owner. Were the entry kept, a new
    // object at the same address would be given them by FindByOwner.
    m_byOwner.erase(found);
}

CParticleObject* CParticleMgr::FindByOwner(CAniObject* owner) {
    if (!owner) return nullptr;
    MakeOwnerIndex();
    const auto found = m_byOwner.find(owner);
    // Lists are in the order of the children, so this is the owner's first particle there. A list
    // is created with its first particle and is not empty.
    return found == m_byOwner.end() ? nullptr : found->second.front();
}

void CParticleMgr::QueueAll() {
    if (!g_pRenderQueue) return;
    ForEach([](CParticleObject* p) { g_pRenderQueue->AddObject(p); });
}

void CParticleMgr::UpdateAll() {
    ForEach([&](CParticleObject* p) {
        // Update returns false just for particles that have no owner left, so a living owner does
        // not lose its trail here.
        if (!p->Update()) DeleteChild(p->GetId());
    });
}
