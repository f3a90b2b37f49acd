#include "app/effect_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "anim/ani_object.h"
#include "core/global_objects.h"
#include "effects/ambient/ambient_effect_mgr.h"
#include "effects/screen/gamma_fade_effect.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/screen/screen_particle_effect.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/trails/particle_mgr.h"
#include "script/event_mgr.h"
#include "script/event_services.h"
#include "script/script_effects.h"

namespace {

// A script's number as an integer of the range (0 for what is not a number).
template <class T>
T Whole(double value) {
    if (!std::isfinite(value)) return 0;
    const double low = double(std::numeric_limits<T>::lowest()), high = double(std::numeric_limits<T>::max());
    return T(std::clamp(std::trunc(value), low, high));
}

// The scripts' emitter values, in this order: colour (bytes blue, green,
// red), the afterimage counts (least, most), the sample interval (ms), the
// jitter (pixels), the lifetime of a point (ms), the half widths (new, at the
// end of a point's life).
constexpr size_t kEmitterValues = 8;

void SetEmitterValue(CParticleObject& p, size_t index, double value) {
    switch (index) {
        case 0:
            p.m_colour = Whole<uint32_t>(value);
            break;
        case 1:
            p.m_countMin = Whole<int32_t>(value);
            break;
        case 2:
            p.m_countMax = Whole<int32_t>(value);
            break;
        case 3:
            p.m_sampleInterval = Whole<uint32_t>(value);
            break;
        case 4:
            p.m_jitter = Whole<int32_t>(value);
            break;
        case 5:
            p.m_lifetime = Whole<int32_t>(value);
            break;
        case 6:
            p.m_halfWidth = float(std::isfinite(value) ? value : 0.0);
            break;
        case 7:
            p.m_endHalfWidth = float(std::isfinite(value) ? value : 0.0);
            break;
        default:
            break;
    }
}

// The most particles a script's spray may ask for: each flies an animated
// object of its own.
constexpr int32_t kMaxSprayParticles = 1000;
// What one runner may hold at once, as it may hold only so many play
// entries: a script that makes sprays in a loop would otherwise make
// thousands of objects a frame. Groups and entries count wherever they are;
// the sources an entry throws from count per entry.
constexpr size_t kMaxRunnerSprayGroups = 16;
constexpr size_t kMaxRunnerSprayEntries = 16;
constexpr size_t kMaxSpraySources = 16;

class ScriptEffects : public IScriptEffects {
public:
    bool ReplaceEmitter(CAniObject* owner, const double values[8]) override {
        CParticleObject* p = NewEmitter(owner, 0xFFFFFFFF, 0, 0, 0, 1.0f, 1.0f);
        if (!p) return false;
        for (size_t i = 0; i < kEmitterValues; ++i) SetEmitterValue(*p, i, values[i]);
        return true;
    }
    bool RemoveEmitter(CAniObject* owner) override {
        if (!g_pParticleMgr || !owner || !g_pParticleMgr->FindByOwner(owner)) return false;
        g_pParticleMgr->RemoveByOwner(owner);
        return true;
    }
    bool ReplaceWithTrail(CAniObject* owner, double first, double second) override {
        return NewEmitter(owner, 0xFFFFFFFF, Whole<uint32_t>(first), Whole<int32_t>(second), 500, 1.0f,
                          10.0f) != nullptr;
    }
    bool SetEmitterValues(CAniObject* owner, const double* values, size_t count) override {
        CParticleObject* p = g_pParticleMgr && owner ? g_pParticleMgr->FindByOwner(owner) : nullptr;
        if (!p || (!values && count)) return false;
        for (size_t i = 0; i < std::min(count, kEmitterValues); ++i) SetEmitterValue(*p, i, values[i]);
        return true;
    }

    uint32_t CreateAmbientGroup(uint32_t runner) override {
        if (!g_pAmbientEffectMgr || g_pAmbientEffectMgr->GroupCountOf(runner) >= kMaxRunnerSprayGroups)
            return 0;
        CAmbientGroup* group = g_pAmbientEffectMgr->CreateGroup();
        group->SetKey(g_pAmbientEffectMgr->NewKey());
        group->SetOwner(runner);
        return group->Key();
    }
    // The values: mode, particle count, angle bounds a and b, speed bounds a
    // and b, tile x and y, height, duration (ms).
    uint32_t CreateAmbientEntry(uint32_t runner, uint32_t group, const double v[10]) override {
        CAmbientGroup* g = g_pAmbientEffectMgr ? g_pAmbientEffectMgr->FindGroup(group) : nullptr;
        if (!g || g_pAmbientEffectMgr->EntryCountOf(runner) >= kMaxRunnerSprayEntries) return 0;
        const int32_t count = std::clamp(Whole<int32_t>(v[1]), 0, kMaxSprayParticles);
        CAmbientEntry* e = g->CreateEntry(Whole<uint8_t>(v[0]), count, Whole<int32_t>(v[2]),
                                          Whole<int32_t>(v[3]), Whole<int32_t>(v[4]), Whole<int32_t>(v[5]),
                                          Whole<int32_t>(v[6]), Whole<int32_t>(v[7]),
                                          float(std::isfinite(v[8]) ? v[8] : 0.0), Whole<uint32_t>(v[9]));
        e->SetKey(g_pAmbientEffectMgr->NewKey());
        e->SetOwner(runner);
        return e->Key();
    }
    bool AddAmbientObject(uint32_t group, uint32_t entry, CAniObject* object) override {
        CAmbientEntry* e = FindEntry(group, entry);
        if (e && e->SourceCount() < kMaxSpraySources && e->AddSource(object)) return true;
        delete object;
        return false;
    }
    bool IsAmbientGroupLive(uint32_t group) override {
        return g_pAmbientEffectMgr && g_pAmbientEffectMgr->FindGroup(group);
    }
    // An entry that has ended stays until its group's next step frees it.
    bool RemoveAmbientEntry(uint32_t group, uint32_t entry) override {
        CAmbientEntry* e = FindEntry(group, entry);
        if (!e || e->State() == AMBIENT_ENTRY_ENDED) return false;
        return g_pAmbientEffectMgr->FindGroup(group)->RemoveEntry(e);
    }

private:
    // The owner's emitter, replaced by a new ribbon of the values.
    static CParticleObject* NewEmitter(CAniObject* owner, uint32_t colour, uint32_t interval, int32_t jitter,
                                       int32_t lifetime, float halfWidth, float endHalfWidth) {
        if (!g_pParticleMgr || !owner) return nullptr;
        g_pParticleMgr->RemoveByOwner(owner);
        return g_pParticleMgr->CreateParticle(owner, PARTICLE_RIBBON, colour, interval, jitter, lifetime,
                                              halfWidth, endHalfWidth);
    }
    static CAmbientEntry* FindEntry(uint32_t group, uint32_t entry) {
        CAmbientGroup* g = g_pAmbientEffectMgr ? g_pAmbientEffectMgr->FindGroup(group) : nullptr;
        return g ? g->FindEntryByKey(entry) : nullptr;
    }
};
ScriptEffects g_scriptEffects;

// The event manager's two fades and its zoom, ripple and shards.
class EventEffects : public IEventEffects {
public:
    EventEffects() {
        for (CGammaFadeEffect& f : m_fades) f.Create();
        m_surface.Create();
        m_surface.Stop();
        m_grid.Create();
        m_particle.Create();
    }
    ~EventEffects() override {
        m_surface.Release();
        m_grid.Release();
        m_particle.Release();
    }

    void StartFade(int fade, bool fromColour, const uint8_t colour[4], uint32_t durationMs) override {
        CGammaFadeEffect* f = Fade(fade);
        if (!f) return;
        f->Start(fromColour ? 1 : 0, colour, durationMs);
        f->Update();
    }
    // The command's numbers: x and y (for an 800 x 600 screen), the scale,
    // the duration (ms).
    void StartSurface(bool release, int32_t x, int32_t y, double scale, int32_t duration) override {
        m_surface.Start(release ? 1 : 0, uint32_t(std::max(duration, 0)), x, y, float(scale));
    }
    void StartGrid(bool shrink, double amplitude, double period, int32_t duration, double reach) override {
        m_grid.Start(shrink ? 1 : 0, uint32_t(std::max(duration, 0)), float(amplitude), float(period),
                     float(reach));
    }
    void StartParticle(const int32_t values[4]) override {
        m_particle.Start(values[0], values[1], values[2], values[3]);
    }
    void Stop(int effect) override {
        if (effect == EVENT_SURFACE) m_surface.Stop();
        if (effect == EVENT_GRID) m_grid.End();
        if (effect == EVENT_PARTICLE) m_particle.End();
    }
    bool IsFinished(int effect) override {
        switch (effect) {
            case EVENT_FADE_1:
            case EVENT_FADE_2:
                return Fade(effect)->IsFinished();
            case EVENT_SURFACE:
                return m_surface.IsFinished();
            case EVENT_GRID:
                return m_grid.IsFinished();
            case EVENT_PARTICLE:
                return m_particle.IsFinished();
            default:
                return true;
        }
    }
    void ResetFades() override {
        for (CGammaFadeEffect& f : m_fades) f.Reset();
    }
    // The full-screen effects over the field, then the first fade that runs.
    void Draw() override {
        if (m_surface.IsActive()) m_surface.Draw();
        if (!m_grid.IsFinished()) m_grid.Draw();
        if (!m_particle.IsFinished()) {
            m_particle.Update();
            m_particle.Draw();
        }
        for (CGammaFadeEffect& f : m_fades)
            if (!f.IsFinished()) {
                f.Update();
                break;
            }
    }

private:
    CGammaFadeEffect* Fade(int fade) {
        if (fade == EVENT_FADE_1) return &m_fades[0];
        if (fade == EVENT_FADE_2) return &m_fades[1];
        return nullptr;
    }

    CGammaFadeEffect m_fades[2];
    CScreenSurfaceEffect m_surface;
    CScreenGridEffect m_grid;
    CScreenParticleEffect m_particle;
};
std::unique_ptr<IEventEffects> g_eventEffects;

}  // namespace

IScriptEffects& ProgramScriptEffects() {
    return g_scriptEffects;
}

std::unique_ptr<IEventEffects> MakeEventEffects() {
    return std::make_unique<EventEffects>();
}

void InstallEffectHooks() {
    AddGlobalFactory(
        GlobalSlot::EventMgr,
        [] {
            if (!g_pEventMgr) return true;
            g_eventEffects = MakeEventEffects();
            SetEventEffects(g_eventEffects.get());
            return true;
        },
        [] {
            SetEventEffects(nullptr);
            g_eventEffects.reset();
        });
    AddGlobalFactory(
        GlobalSlot::AmbientEffectMgr,
        [] {
            if (g_pAmbientEffectMgr) SetScriptEffects(&g_scriptEffects);
            return true;
        },
        [] { SetScriptEffects(nullptr); });
}
