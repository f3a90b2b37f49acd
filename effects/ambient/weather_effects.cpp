/*
 * Steps and draws rain, snow and falling animated objects. Each has a strength that Update moves
 * toward a target; rain and snow turn it into how many particles of a pool take part, falling
 * objects into how often and how fast they come. Rain and falling objects wait for a minimum step
 * time, while snow runs on every call with the time passed. Create must come before the first
 * Update, since it fills the pools and sets the clocks. Rain also drives a sound slot and the base
 * level of the shared darkness overlay, so its Release has to reset both.
 */
#include "effects/ambient/weather_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "effects/ambient/field_points.h"
#include "effects/screen/screen_drawing.h"
#include "graphics/surface_resource.h"
#include "platform/clock.h"
#include "world/map/map.h"

namespace rs = plat::raster;
using ambient::Camera;

namespace {

constexpr float kWeatherRadiansPerDegree = 3.141592f / 180.0f;
// The fall of a drop: 260 degrees at 0.3 pixels a millisecond.
constexpr float kRainAngle = 260.0f, kRainSpeed = 0.3f;
// A camera move above this is a jump the drops do not follow.
constexpr int32_t kCameraFollowLimit = 50;

// Moves a value toward the target by at most step.
float Approach(float value, float target, float step) {
    // Both branches clamp at the target, so the value cannot overshoot: 9.95 toward 10 by 0.1
    // gives 10, and a value already there stays.
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

// The back surface locked for plotting, unlocked when it goes.
class LockedBack {
public:
    LockedBack() {
        m_surface = screenfx::BackSurface();
        // The lock is the last test in the chain, so any failure leaves m_surface null with no
        // lock held, and the destructor then has nothing to unlock.
        if (!m_surface || !m_surface->Surface() || !plat::LayoutOf(m_surface->GetPixelFormat(), &m_format) ||
            !m_surface->Lock(&m_info))
            m_surface = nullptr;
    }
    ~LockedBack() {
        if (m_surface) m_surface->Unlock();
    }
    // A copy would unlock the same surface a second time.
    LockedBack(const LockedBack&) = delete;
    LockedBack& operator=(const LockedBack&) = delete;

    bool Ok() const { return m_surface != nullptr; }
    uint16_t Colour(uint8_t grey) const { return rs::Pack(m_format, rs::Argb{255, grey, grey, grey}); }
    // Only points within the surface are written.
    void Plot(int32_t x, int32_t y, uint16_t colour) {
        if (x < 0 || y < 0 || x >= m_info.width || y >= m_info.height) return;
        // The pitch counts bytes, so the row is found on the byte pointer before the cast to
        // 16-bit pixels.
        reinterpret_cast<uint16_t*>(m_info.bits + size_t(y) * size_t(m_info.pitch))[x] = colour;
    }

private:
    CSurfaceResource* m_surface = nullptr;
    plat::LockInfo m_info;
    rs::PixelFormat m_format = rs::PixelFormat::kRgb565;
};

}  // namespace

// ---- Rain ----

bool CRainEffect::Create() {
    const int32_t w = std::max(screenfx::ScreenWidth(), 1), h = std::max(screenfx::ScreenHeight(), 1);
    // One drop for two pixels of width: 1024 wide makes 512. The screen size is raised to at least
    // 1 so that the modulus below is never zero.
    m_drops.assign(size_t(w / 2), Drop{});
    for (Drop& d : m_drops) {
        d.x = float(std::rand() % w);
        d.y = float(std::rand() % h);
        d.length = std::rand() % 30 + 10;
    }
    m_lastStep = plat::timeGetTime();
    // Without the present camera as a start, the first step would take the camera's whole position
    // for a move.
    const IsoPoint camera = Camera();
    m_cameraX = camera.x;
    m_cameraY = camera.y;
    return true;
}

bool CRainEffect::Release() {
    if (g_pDarknessOverlay) g_pDarknessOverlay->m_baseLevel = 0;
    if (IFieldSound* sound = GetFieldSound()) sound->StopSlotSound(RAIN_SOUND_SLOT);
    // With the level forgotten, a later Update with rain still on starts the sound again.
    m_soundLevel = -1;
    return true;
}

void CRainEffect::SetIntensity(float current, float target) {
    m_intensity = current;
    m_target = target;
    // After SetIntensity(0, 50) the next step reaches 0.1, which is level 0; that differs from -1,
    // so the sound starts.
    if (current == 0.0f) m_soundLevel = -1;
}

int32_t CRainEffect::ActiveDrops() const {
    // With 512 drops, intensity 50 gives 256 and intensity 100 is capped at 400. The result stays
    // within m_drops as long as the intensity is at most 100.
    return std::min(int32_t(m_intensity * 0.01f * float(m_drops.size())), MAX_DROPS);
}

// Puts the drop anywhere on the screen, not just at the top, because drops also land at any
// height. Its length is kept from Create.
void CRainEffect::Respawn(Drop& d) {
    const int32_t w = std::max(screenfx::ScreenWidth(), 1), h = std::max(screenfx::ScreenHeight(), 1);
    d.state = 0;
    d.splashSteps = 0;
    d.x = float(std::rand() % w);
    d.y = float(std::rand() % h);
}

bool CRainEffect::Update() {
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps round.
    const uint32_t elapsed = now - m_lastStep;
    if (elapsed < STEP_MS) return true;
    m_lastStep = now;
    // The change is 0.1 a step however long the step was, so going from 0 to 100 takes about 1000
    // steps, 30 seconds or more. The fall below uses the real elapsed time instead.
    m_intensity = std::max(Approach(m_intensity, m_target, 0.1f), 0.0f);

    // Rain that has stopped has no level: its sound stops with it.
    const int32_t level = m_intensity > 0.0f ? std::min(int32_t(m_intensity * 0.01f * 5.0f), 4) : -1;
    // The sound is touched just when the level changes, or it would restart at each step. Levels
    // are 20 points wide: intensity 50 gives 2, and 100 would give 5 but is held to 4, the last
    // table index.
    if (level != m_soundLevel) {
        m_soundLevel = level;
        if (IFieldSound* sound = GetFieldSound()) {
            sound->StopSlotSound(RAIN_SOUND_SLOT);
            if (level >= 0) sound->PlaySlotSound(RAIN_SOUND_SLOT, RAIN_LEVEL_SOUNDS[level], 0, 0, false, 128);
        }
    }

    if (CDarknessOverlay* dark = g_pDarknessOverlay) {
        const int32_t targetLevel = dark->GetTargetLevel();
        // A difference in the lower half of the unsigned range means the end time has been
        // reached, even across a clock wrap. Testing this before the roll below lets a new flash
        // last at least until the next step.
        if (m_flashing && now - m_flashUntil < 0x80000000u) m_flashing = false;
        if (m_intensity >= 80.0f && std::rand() % 290 == 0) {
            m_flashing = true;
            m_flashUntil = now + FLASH_MS;
        }
        if (m_flashing)
            dark->m_baseLevel = -targetLevel;  // the screen lights up
        else if (float(targetLevel) >= m_intensity * 2.4f)
            dark->m_baseLevel = 0;
        else
            dark->m_baseLevel = int32_t(std::lround(m_intensity * 0.01f * 240.0f - float(targetLevel)));
    }
    // Thunder has its own roll and a lower threshold than the flash, so the two need not come
    // together.
    if (m_intensity >= 60.0f && std::rand() % 290 == 0)
        if (IFieldSound* sound = GetFieldSound())
            sound->PlaySoundEffect(THUNDER_SOUNDS[std::rand() % 3], -1, -1, 0);

    const IsoPoint camera = Camera();
    int32_t dx = camera.x - m_cameraX, dy = camera.y - m_cameraY;
    m_cameraX = camera.x;
    m_cameraY = camera.y;
    // The camera position was stored above even for a jump, so the next step measures from the new
    // place.
    if (std::abs(dx) > kCameraFollowLimit) dx = 0;
    if (std::abs(dy) > kCameraFollowLimit) dy = 0;
    // The angle points down and slightly left: a 30 ms step moves a drop by about -1.6 in x and
    // +8.9 in y. The sine is negated because screen y grows downward.
    const float fallX = std::cos(kRainAngle * kWeatherRadiansPerDegree) * float(elapsed) * kRainSpeed;
    const float fallY = -std::sin(kRainAngle * kWeatherRadiansPerDegree) * float(elapsed) * kRainSpeed;
    const float h = float(screenfx::ScreenHeight());
    const int32_t n = ActiveDrops();
    // Drops past the active count are neither moved nor drawn; they wait where they were until the
    // intensity rises again.
    for (int32_t i = 0; i < n; ++i) {
        Drop& d = m_drops[size_t(i)];
        // The drops stay where they fall as the view moves.
        d.x -= float(dx);
        d.y -= float(dy);
        if (d.state == 0) {
            d.x += fallX;
            d.y += fallY;
            // The one in ten chance per step makes drops land all over the view instead of just at
            // its lower edge.
            if (std::rand() % 10 == 0 || d.y > h || d.x < 0.0f) {
                d.state = 1;
                d.splashSteps = 0;
            }
        } else if (++d.splashSteps > 3) {
            Respawn(d);
        }
    }
    return true;
}

bool CRainEffect::Draw() {
    const int32_t n = ActiveDrops();
    // Leaving here avoids locking the back surface when there is nothing to plot.
    if (n <= 0) return true;
    LockedBack back;
    if (!back.Ok()) return true;
    const uint16_t white = back.Colour(255);
    for (int32_t i = 0; i < n; ++i) {
        const Drop& d = m_drops[size_t(i)];
        const int32_t x = int32_t(d.x), y = int32_t(d.y);
        if (d.state == 0) {
            // A streak upward from the point, brightening, drifting 0.2 a pixel.
            for (int32_t k = 0; k < d.length; ++k)
                back.Plot(int32_t(d.x + 0.2f * float(k)), y - k, back.Colour(uint8_t(225 - d.length + k)));
            continue;
        }
        switch (d.splashSteps) {
            case 0:
                back.Plot(x, y, white);
                break;
            case 1:
                back.Plot(x, y, white);
                back.Plot(x - 2, y, white);
                back.Plot(x + 2, y, white);
                back.Plot(x - 1, y - 1, white);
                back.Plot(x + 1, y - 1, white);
                break;
            case 2:
                back.Plot(x - 3, y - 1, white);
                back.Plot(x + 3, y - 1, white);
                back.Plot(x - 4, y - 2, white);
                back.Plot(x + 4, y - 2, white);
                break;
            default:
                back.Plot(x - 4, y, white);
                back.Plot(x + 4, y, white);
                back.Plot(x - 5, y - 1, white);
                back.Plot(x + 5, y - 1, white);
                break;
        }
    }
    return true;
}

// ---- Snow ----

bool CSnowEffect::Create() {
    // All flakes start dead; Update brings them to life as the intensity allows.
    m_flakes.assign(FLAKES, Flake{});
    for (Flake& f : m_flakes) {
        f.size = std::rand() % 10;
        const int32_t sign = std::rand() % 2 ? 1 : -1;  // the sign is drawn first, whatever the compiler
        f.angle = 290 + sign * (std::rand() % 10);
        // Gives about 0.033 to 0.097 pixels a millisecond, so a flake falls for roughly 2 to 9
        // seconds from its starting height of 200 to 299.
        f.speed = float(std::rand() % 20 + 10) * 0.0033333334f;
    }
    m_lastStep = plat::timeGetTime();
    return true;
}

void CSnowEffect::SetIntensity(float current, float target) {
    m_intensity = current;
    m_target = target;
}

// Here y is the point where the flake lands and z its height above it. The ranges reach past the
// screen edges, and clamping the size at 0 keeps both moduli positive.
void CSnowEffect::Respawn(Flake& f) {
    const int32_t w = std::max(screenfx::ScreenWidth(), 0), h = std::max(screenfx::ScreenHeight(), 0);
    f.alive = true;
    f.x = float(std::rand() % (w + 200));
    f.y = float(std::rand() % (h + 300) - 150);
    f.z = float(std::rand() % 100 + 200);
}

bool CSnowEffect::Update() {
    const uint32_t now = plat::timeGetTime();
    const float elapsed = float(now - m_lastStep);
    m_lastStep = now;
    // The rate is about one point per 33 ms, so 0 to 100 takes some 3.3 seconds whatever the frame
    // rate.
    m_intensity = std::max(Approach(m_intensity, m_target, elapsed * 0.030303031f), 0.0f);
    const int32_t n = std::min(int32_t(m_intensity * 0.01f * FLAKES), FLAKES);
    for (int32_t i = 0; i < FLAKES; ++i) {
        Flake& f = m_flakes[size_t(i)];
        if (f.alive) {
            // The landing point creeps upward, but more slowly than the slowest flake falls, so
            // the drawn flake still moves down.
            f.y -= 0.01f * elapsed;
            f.z -= elapsed * f.speed;
            if (f.z <= 0.0f) f.alive = false;
        }
        // A landed flake restarts in the same step if its index is below the count. The others
        // finish their fall first, so lessening snow thins out instead of vanishing.
        if (!f.alive && i < n) Respawn(f);
    }
    return true;
}

bool CSnowEffect::Draw() {
    LockedBack back;
    if (!back.Ok()) return true;
    const uint16_t light = back.Colour(200), dark = back.Colour(100);
    for (const Flake& f : m_flakes) {
        if (!f.alive) continue;
        const int32_t x = int32_t(f.x), y = int32_t(f.y - f.z);
        back.Plot(x, y, light);
        // Sizes 0 to 2 stay a single pixel, 3 to 5 become a cross, and 6 to 9 get the outer ring
        // as well.
        if (f.size < 3) continue;
        back.Plot(x - 1, y, light);
        back.Plot(x + 1, y, light);
        back.Plot(x, y - 1, light);
        back.Plot(x, y + 1, light);
        if (f.size < 6) continue;
        // A diamond with a darker ring.
        back.Plot(x - 2, y, dark);
        back.Plot(x + 2, y, dark);
        back.Plot(x, y - 2, dark);
        back.Plot(x, y + 2, dark);
        back.Plot(x - 1, y - 1, dark);
        back.Plot(x + 1, y - 1, dark);
        back.Plot(x - 1, y + 1, dark);
        back.Plot(x + 1, y + 1, dark);
    }
    return true;
}

// ---- Falling objects ----

CFallingObjectEffect::CFallingObjectEffect() = default;

CFallingObjectEffect::~CFallingObjectEffect() {
    CFallingObjectEffect::Release();
}

bool CFallingObjectEffect::Create() {
    // Overwrites the slots without deleting their objects, so Release must run before Create is
    // called again.
    m_slots.assign(SLOTS, Slot{});
    m_lastStep = m_lastSpawn = plat::timeGetTime();
    return true;
}

// The slots themselves stay, so a later spawn can fill them with new objects.
bool CFallingObjectEffect::Release() {
    for (Slot& s : m_slots) {
        delete s.object;
        s.object = nullptr;
        s.active = false;
    }
    return true;
}

void CFallingObjectEffect::SetLevel(float level, float target) {
    m_level = level;
    m_target = target;
}

int32_t CFallingObjectEffect::ActiveCount() const {
    return int32_t(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.active; }));
}

// The slot becomes active in the last line, so each early return leaves it free for a later try.
void CFallingObjectEffect::Spawn(uint32_t now) {
    if (!g_pMap || g_pMap->m_weatherKind != 5 || ActiveCount() >= SLOTS) return;
    auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return !s.active; });
    if (free == m_slots.end()) return;
    // A random quarter of the screen enlarged by 30 pixels on each side, on
    // the map: the object stays where it fell as the view scrolls.
    const int32_t w = screenfx::ScreenWidth() + 60, h = screenfx::ScreenHeight() + 60;
    const int32_t quarter = std::rand() % 4;
    // On an 800 by 600 screen the halves are 430 and 330, so quarter 3 covers x from 400 to 829
    // and y from 300 to 629.
    const int32_t left = (quarter % 2) * (w / 2) - 30, top = (quarter / 2) * (h / 2) - 30;
    const int32_t x = left + std::rand() % std::max(w / 2, 1);
    const int32_t y = top + std::rand() % std::max(h / 2, 1);
    if (!ambient::ScreenToMap(x, y, &free->x, &free->y)) return;
    // The speed grows with the level: 0 to 9 at level 100, 0 to 4.5 at level 50.
    free->speed = float(std::rand() % 10) * m_level * 0.01f;
    if (!free->object) {
        free->object = new CAniObject;
        if (!free->object->SetAnimation(ANIMATION)) {
            // A null pointer makes the next spawn in this slot try the animation again.
            delete free->object;
            free->object = nullptr;
            return;
        }
        free->object->SetMotion(0);
        free->object->SetDirection(2);
        free->object->SetKindId(8);
    }
    // Played once from the spawn: a slot's object used again has stopped.
    free->object->Play(false);
    free->object->m_startTime = now;
    free->active = true;
}

bool CFallingObjectEffect::Update() {
    const uint32_t now = plat::timeGetTime();
    if (now - m_lastStep < STEP_MS) return true;
    m_lastStep = now;
    m_level = std::min(Approach(m_level, m_target, 0.1f), 100.0f);
    if (m_level <= 0.0f) {
        // Clearing the target too stops a negative one from pulling the level below zero again.
        // Objects already falling still play to their end.
        m_level = m_target = 0.0f;
    } else if (now - m_lastSpawn >= m_spawnDelay) {
        // The delay restarts even if Spawn then places nothing. It is zero at first, so the first
        // step with a positive level tries at once.
        m_lastSpawn = now;
        const int32_t base = std::max(1200 - int32_t(m_level * 10.0f), 1);
        // Level 50 gives a base of 700 and a wait of 700 to 2099 ms; level 100 gives 200 to 599
        // ms.
        m_spawnDelay = uint32_t(std::rand() % (2 * base) + base);
        Spawn(now);
    }
    for (Slot& s : m_slots) {
        if (!s.active || !s.object) continue;
        s.x += s.speed * 0.5f;
        s.y -= s.speed * 0.3f;
        s.object->SetMapPosition(int32_t(s.x), int32_t(s.y), 0);
        s.object->Update();
        // The end of the animation frees the slot, while its object is kept for the next spawn.
        if (s.object->m_stopped) s.active = false;
    }
    return true;
}

bool CFallingObjectEffect::Draw() {
    for (Slot& s : m_slots)
        if (s.active && s.object) s.object->Draw();
    return true;
}
