// One frame of 50 characters that carry 50 running effects (casting auras,
// their pulse and banner, double auras on the caster), each drawn with its
// character: the manager's frame and drawing, the characters' frames and
// the draw queue's refresh, against copying one 800 x 600 16-bit screen.
// The ratio of the two is the figure to watch (aim: 120 or fewer). Beside
// it, the ripple alone, rain at 100, twenty ribbons and a swing trail, each
// against the same copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "anim/ani_file.h"
#include "anim/ani_mgr.h"
#include "anim/ani_object.h"
#include "anim/ani_object_hooks.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "anim/iso_view.h"
#include "anim/render_queue.h"
#include "bench/bench_animations.h"
#include "core/config.h"
#include "core/global_objects.h"
#include "core/resource_cache.h"
#include "effects/ambient/weather_effects.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/effects_startup.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

struct Field : IAniField {
    CIsoView view;
    const CIsoView* GetIsoView() override { return &view; }
    bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
    IsoPoint GetScrollPosition() override { return {}; }
};

constexpr int kChars = 50;
constexpr uint32_t kEffectIds[] = {7, 23, 38, 8};

struct World {
    std::string folder = (std::filesystem::temp_directory_path() / "qm_bench_effects").string();
    plat::FakeClock clock{1000};
    plat::ScopedClock scoped{clock};
    plat::ScopedMessageBoxRecorder boxes;
    Field field;
    ScopedAniField scopedField{field};
    CAniMgr anis;
    CAniPlayMgr play;
    CRenderQueue queue;
    std::unique_ptr<CCharMgr> mgr;
    std::vector<CChar*> chars;
    std::vector<ISkillEffect*> effects;

    World() {
        plat::CreateDirectories(folder);
        // The character, the manager's marks, and the effects' animations.
        std::vector<uint32_t> motions;
        for (uint32_t m = 0; m < 16; ++m) motions.push_back(m);
        WriteBenchAnimations(
            folder, motions, 2,
            {"0001", "0665", "1867", "1419", "3843", "0799", "3217", "3199", "0222", "0221"});
        g_config.m_folders[FOLDER_ANIMATION] = folder;
        g_pAniMgr = &anis;
        g_pAniPlayMgr = &play;
        g_pRenderQueue = &queue;
        SetAniObjectHooks(&AniObjectHooks());
        InstallEffectsGlobals();
        CreateGlobal(GlobalSlot::EffectPlayerMgr);
        mgr = std::make_unique<CCharMgr>();
        g_pCharMgr = mgr.get();
        for (int i = 0; i < kChars; ++i) {
            const uint8_t kind = i % 3 == 0 ? CHAR_KIND_PLAYER : CHAR_KIND_MONSTER;
            CChar* c = mgr->CreateCharAt(kind == CHAR_KIND_PLAYER ? CHAR_PLAYER_BASE : CHAR_MONSTER_BASE,
                                         uint32_t(i + 1), -1, uint32_t(i % 10), uint32_t(i / 10), kind, 1);
            if (!c) continue;
            c->GetData()->SetMotion(MOTION_STAND);
            chars.push_back(c);
        }
        mgr->SetPlayerChar(chars.empty() ? nullptr : chars.front());
        effects.resize(chars.size(), nullptr);
    }
    ~World() {
        g_pEffectPlayerMgr->ClearAll();
        mgr.reset();
        g_pCharMgr = nullptr;
        DestroyGlobal(GlobalSlot::EffectPlayerMgr);
        ClearGlobalFactories();
        SetAniObjectHooks(nullptr);
        g_pRenderQueue = nullptr;
        g_pAniPlayMgr = nullptr;
        g_pAniMgr = nullptr;
        std::filesystem::remove_all(folder);
    }
    // Every character runs an effect; one that ended is started anew.
    void KeepEffectsRunning() {
        for (size_t i = 0; i < chars.size(); ++i)
            if (!effects[i] || !g_pEffectPlayerMgr->IsRunning(effects[i]))
                effects[i] = g_pEffectPlayerMgr->StartCastEffect(kEffectIds[i % 4], chars[i]);
    }
};

void BM_EffectsFrame(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.KeepEffectsRunning();
        world.clock.Advance(33);
        world.mgr->Update();
        for (CChar* c : world.chars) c->UpdateFrame(33, false);
        g_pEffectPlayerMgr->ProcessAll();
        world.play.UpdateAll();
        g_pEffectPlayerMgr->DrawAll();
        world.mgr->RefreshCharDisplay();
        world.queue.Draw();
        world.queue.Clear();
    }
    state.counters["effects"] = double(g_pEffectPlayerMgr->GetCount());
}

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint8_t> from(800 * 600 * 2, 1), to(800 * 600 * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EffectsFrame);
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

// The ripple alone (aim: 60 screen copies or fewer).
void BM_Ripple(benchmark::State& state) {
    Screen screen;
    CScreenGridEffect ripple;
    ripple.Create();
    ripple.Start(1, 0xFFFFFFFFu, 0.3f, 1, 1.0f);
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
BENCHMARK(BM_Rain100);
BENCHMARK(BM_Ribbons20);
BENCHMARK(BM_SwingTrail);

}  // namespace
