// The demo field of 50 characters (bench/demo_field.h) on which every
// character keeps a skill of the sample field's running on its neighbour:
// Slash, Sweep, Blast, Rising Aura, Marking, Beacon, Flare, Thrown Blade,
// Counted Blows, Spirit Arrow and Fire Dart (missiles with their ribbons and
// lights), Ground Bolt, Arc Shot, Rend, Glow Burst, Flash, Twin Blow, Chain
// Strike and the skills of every further effect family in turn (their
// swings, hits, numbers, sweeps, blasts, auras, marks, target animations,
// missiles, bolts, orbs, swarms, rings, comets and meteors), each use given
// to the program as the server's use and hit records; the whole frame
// against copying one 800 x 600 16-bit screen. The ratio of the two is the
// figure to watch (aim: 150 or fewer). Beside it, the ripple alone, rain at
// 100, twenty ribbons and a swing trail, each against the same copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/iso_view.h"
#include "bench/demo_field.h"
#include "core/resource_cache.h"
#include "effects/ambient/weather_effects.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/skill_action.h"

namespace {

struct Field : IAniField {
    CIsoView view;
    const CIsoView* GetIsoView() override { return &view; }
    bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
    IsoPoint GetScrollPosition() override { return {}; }
};

constexpr int kWalkers = 49;  // and the user's character: 50
// The sample field's attacks (effects 3, 51, 28, 12 and 10), its target
// effects (102, 119, 142 and 107: animations on the target and a missile),
// its missiles, bursts and arcs (48, 9, 6 and 14), target hits and hit
// sequences (58, 73, 145 and 171), a caster-timed flash (24), and its
// moving, volley, swarm, pattern, homing and comet skills (effects 2, 5, 20,
// 26, 69, 88, 89, 100, 121, 143, 164, 175 and 178: trails, ribbons, lights
// and 16-piece patterns among them): every family.
constexpr uint32_t kSkills[] = {3004503, 3004551, 3004528, 3004512, 3004510, 3004602, 3004619, 3004642,
                                3004607, 3004791, 3004793, 3004792, 3004794, 3004795, 3004796, 3004797,
                                3004798, 3004799, 3004800, 3004801, 3004802, 3004803, 3004804, 3004805,
                                3004806, 3004807, 3004808, 3004809, 3004810, 3004811, 3004812};
// A caster whose use's effect has ended starts the next use (after two
// frames at the least, the time its records take).
constexpr int kRestFrames = 2;

// Every character keeps a use of one of the skills running on the next.
class SkillUses {
public:
    bool Ready(int walkers) {
        if (!g_pCharMgr || !g_pEffectPlayerMgr) return false;
        if (CChar* player = g_pCharMgr->GetPlayer()) m_ids.push_back(player->GetCharId());
        for (int i = 0; i < walkers; ++i)
            if (g_pCharMgr->GetChar(CServerHall::FIRST_WALKER_ID + uint32_t(i)))
                m_ids.push_back(CServerHall::FIRST_WALKER_ID + uint32_t(i));
        m_lastStart.assign(m_ids.size(), -kRestFrames);
        return m_ids.size() > 1;
    }
    void Frame() {
        ++m_frame;
        for (size_t i = 0; i < m_ids.size(); ++i) {
            CChar* caster = g_pCharMgr->GetChar(m_ids[i]);
            CChar* target = g_pCharMgr->GetChar(m_ids[(i + 1) % m_ids.size()]);
            CCharAction* action = caster ? caster->GetAction() : nullptr;
            const bool playing = action && action->m_pSkillAction && action->m_pSkillAction->Effect();
            if (!action || !target || playing || m_frame - m_lastStart[i] < kRestFrames) continue;
            m_lastStart[i] = m_frame;
            samplefield::UseSkillOn(caster, target, kSkills[(i + size_t(m_turn++)) % std::size(kSkills)], 12);
        }
        m_running += double(g_pEffectPlayerMgr->GetCount());
    }
    void Report(benchmark::State& state) const {
        if (m_frame > 0) state.counters["effects"] = m_running / double(m_frame);
    }

private:
    std::vector<uint32_t> m_ids;
    std::vector<int> m_lastStart;
    int m_frame = 0, m_turn = 0;
    double m_running = 0;
};

void BM_EffectsFrame(benchmark::State& state) {
    SkillUses uses;
    demofield::FieldHooks hooks;
    hooks.ready = [&uses](benchmark::State&) { return uses.Ready(kWalkers); };
    hooks.frame = [&uses] { uses.Frame(); };
    demofield::RunFrames(state, "qm_bench_effects_frame", kWalkers, hooks);
    uses.Report(state);
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint8_t> from(800 * 600 * 2, 1), to(800 * 600 * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ScreenCopy);

// ---- The screen effects, the trails and the weather ----

// The display and the Direct3D layer brought up headless at 800 x 600, as
// the program draws the field.
struct Screen {
    plat::FakeClock clock{1000};
    plat::ScopedClock scoped{clock};
    std::unique_ptr<plat::Display> oldDisplay;
    CResourceCache surfaces, textures;
    std::unique_ptr<CDirectDraw> dd;
    std::unique_ptr<CDirect3D> d3d;

    Screen() {
        oldDisplay = plat::SetDisplay(std::make_unique<plat::RecordingDisplay>());
        CDisplaySettings& s = GetDisplaySettings();
        s.screenWidth = 800;
        s.screenHeight = 600;
        s.use3D = true;
        surfaces.SetBudget(307300000);
        textures.SetBudget(335544320);
        g_pSurfaceCache = &surfaces;
        g_pTextureCache = &textures;
        dd = std::make_unique<CDirectDraw>();
        g_pDirectDraw = dd.get();
        dd->CreateDirectDraw(nullptr, 0, false, 800, 600, 16, 1, 0);
        d3d = std::make_unique<CDirect3D>();
        d3d->CreateD3DDevice(plat::Device3DKind::kHal);
    }
    ~Screen() {
        d3d.reset();
        dd.reset();
        g_pDirectDraw = nullptr;
        g_pSurfaceCache = nullptr;
        g_pTextureCache = nullptr;
        plat::SetDisplay(std::move(oldDisplay));
    }
};

// The ripple alone (aim: 60 screen copies or fewer): one ripple after
// another, each a second long with the reach the goldens use, so that the
// figure is the mean over a ripple's life (its ring grows over the screen
// and shrinks back; the cells it has not reached are copied), a capture of
// the picture at each start.
void BM_Ripple(benchmark::State& state) {
    Screen screen;
    CScreenGridEffect ripple;
    ripple.Create();
    ripple.Start(1, 1000, 6, 1, 0.5f);
    for (auto _ : state) {
        screen.clock.Advance(33);
        if (ripple.IsFinished()) ripple.Start(1, 1000, 6, 1, 0.5f);
        ripple.Draw();
    }
}

// The ripple half way, its ring (reach 100) over every cell: its dearest
// frame.
void BM_RipplePeak(benchmark::State& state) {
    Screen screen;
    CScreenGridEffect ripple;
    ripple.Create();
    ripple.Start(1, 0xFFFFFFFFu, 6, 1, 100.0f);
    ripple.Draw();  // captures
    screen.clock.Advance(0x7FFFFFFFu);
    for (auto _ : state) {
        screen.clock.Advance(33);
        ripple.Draw();
    }
}

// Rain at 100 (with 50 effects, aim: 150 screen copies or fewer).
void BM_Rain100(benchmark::State& state) {
    Screen screen;
    std::srand(1);
    CRainEffect rain;
    rain.Create();
    rain.SetIntensity(100, 100);
    for (auto _ : state) {
        screen.clock.Advance(33);
        rain.Update();
        rain.Draw();
    }
}

// Twenty ribbons of a hundred points each.
void BM_Ribbons20(benchmark::State& state) {
    Screen screen;
    Field field;
    ScopedAniField scopedField{field};
    CParticleMgr mgr;
    mgr.Create();
    std::vector<std::unique_ptr<CAniObject>> owners;
    for (int i = 0; i < 20; ++i) {
        owners.push_back(std::make_unique<CAniObject>());
        mgr.CreateParticle(owners.back().get(), PARTICLE_RIBBON, 0x40A0FF, 0, 0, 1000000, 6.0f, 2.0f);
    }
    for (int step = 0; step < 100; ++step) {
        screen.clock.Advance(5);
        for (int i = 0; i < 20; ++i) {
            owners[size_t(i)]->m_screenX = 40 * i + step * 3;
            owners[size_t(i)]->m_screenY = 100 + step * 4 + (step % 7) * 3;
        }
        mgr.UpdateAll();
    }
    for (auto _ : state) {
        for (auto* n = mgr.Children().First(); n != mgr.Children().End(); n = n->m_pNext)
            static_cast<CParticleObject*>(n->m_pData)->Draw();
    }
    mgr.Release();
}

// A swing trail of 13 keys drawn in the middle of its swing.
void BM_SwingTrail(benchmark::State& state) {
    Screen screen;
    MtdFile file;
    file.lengthMs = 300;
    for (int k = 0; k <= 12; ++k) {
        MtdKey key;
        key.x = 40;
        key.y = 60;
        key.outerRadius = 90;
        key.innerRadius = 20;
        key.angle = 180.0f + 15.0f * float(k);
        key.distance = float(k);
        key.timeMs = 33 * k;
        file.keys.push_back(key);
    }
    CMtdTrail trail(nullptr, 1, file);
    for (auto _ : state) trail.Draw(300, 400, 300, false, 0);
}

BENCHMARK(BM_Ripple);
BENCHMARK(BM_RipplePeak);
BENCHMARK(BM_Rain100);
BENCHMARK(BM_Ribbons20);
BENCHMARK(BM_SwingTrail);

}  // namespace
