// The demo field of 50 characters (bench/demo_field.h), every one of the
// sample character's kind (whose animations hold every skill's casting
// motions and hit frames) standing on its tile and keeping a skill of the
// sample world running on its neighbour, in turn through all of them
// (Thunder Strike, whose two whole-screen stretches show for the user's own
// character, every other use of the user's); each use given to the program
// as the server's cast, use and hit records, with the skill's own length and
// hits as the sample world names them; in rain at 100, at night under a
// dozen lights. The program runs on a clock moved on 33 ms a frame (its 30
// frames a second): 450 frames are 15 s of play, several uses of every
// caster. A caster starts its next use in the frame its effect has ended
// and the use's hits have all landed (a use that lingers after both shows
// nothing more), so that every character has an effect running in every
// timed frame: 50 effects at the least (the counters effects, the mean, and
// effects_min, the fewest in a frame). Each use's effect is counted under
// its family (its class): uses, the hits its records carried for the
// target, those landed, and effects that ended within their use or were cut
// by its end. A family that lands fewer hits than its uses were sent, a
// skill never used or a timed frame with fewer than 50 effects fails the
// run (the program exits with 1). The whole
// frame is set against copying one 800 x 600 16-bit screen (BM_ScreenMemcpy,
// run first): ratio = median frame / median copy, the figure to watch
// (aim: 100 or fewer). Beside it, the ripple alone, rain at 100, twenty
// ribbons and a swing trail, each against the same copy.
#include <benchmark/benchmark.h>
#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/iso_view.h"
#include "bench/demo_field.h"
#include "bench/headless_screen.h"
#include "core/resource_cache.h"
#include "effects/ambient/weather_effects.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "net/handlers/char_records.h"
#include "net/handlers/map_records.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/skill_action.h"
#include "world/map/map.h"

namespace {

struct Field : IAniField {
    CIsoView view;
    const CIsoView* GetIsoView() override { return &view; }
    bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
    IsoPoint GetScrollPosition() override { return {}; }
};

constexpr int kWalkers = 49;  // and the user's character: 50
constexpr int kFrames = 450;
constexpr uint32_t kThunderStrike = 3004790;
// The effects every timed frame keeps running: one a character.
constexpr size_t kRunningEffects = 50;
constexpr uint32_t kHitValue = 12;
// Rain comes up by 0.1 every 30 ms step: 1,000 steps to 100.
constexpr uint8_t kRainKind = 1, kRainStrength = 100;
constexpr int kRainSteps = 1000;
constexpr uint32_t kRainStepMs = 30;

// The run fails when a family lands fewer hits than it was sent, a skill is
// never used or a frame runs fewer effects (main's exit status).
bool g_failed = false;
// The last run's table of families, printed at the end.
std::string g_familyTable;

// A skill of the sample world as its server serves it.
struct Skill {
    uint32_t id = 0;
    size_t hits = 1;                       // entries for the target
    uint32_t useMs = samplefield::kUseMs;  // the use's length
    uint32_t castMs = 0;                   // cast first for this long
};

uint32_t Number(const std::string& word) {
    return uint32_t(std::strtoul(word.c_str(), nullptr, 10));
}

// The skills the server teaches in the order of its lines, with their
// lengths (tens of milliseconds), hits and casts.
std::vector<Skill> SampleSkills(const CServerWorld& world) {
    std::vector<Skill> skills;
    for (const CWorldLine* line : world.LinesOf("skills"))
        for (const std::string& word : line->args) skills.push_back(Skill{Number(word)});
    auto find = [&](const CWorldLine* line) -> Skill* {
        for (Skill& skill : skills)
            if (line->args.size() == 2 && skill.id == Number(line->args[0])) return &skill;
        return nullptr;
    };
    for (const CWorldLine* line : world.LinesOf("skill_time"))
        if (Skill* skill = find(line)) skill->useMs = Number(line->args[1]) * 10;
    for (const CWorldLine* line : world.LinesOf("skill_hits"))
        if (Skill* skill = find(line)) skill->hits = Number(line->args[1]);
    for (const CWorldLine* line : world.LinesOf("cast"))
        if (Skill* skill = find(line)) skill->castMs = Number(line->args[1]);
    return skills;
}

// An effect's family: its class's name.
std::string FamilyOf(ISkillEffect* effect) {
    const char* name = typeid(*effect).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string family = status == 0 && readable ? readable : name;
    std::free(readable);
    return family;
}

// What the uses of one family showed.
struct Tally {
    int uses = 0;
    size_t entries = 0;  // the hits its records carried, of skills that land them
    size_t landed = 0;
    int ended = 0;       // within its use
    int cut = 0;         // by the use's end
    bool lands = false;  // some of its skills land hits
    std::set<uint32_t> skills;
};

// Every character keeps a use of one of the skills running on the next.
class SkillUses {
public:
    bool Ready(const CServerWorld& world) {
        m_skills = SampleSkills(world);
        if (!g_pCharMgr || !g_pEffectPlayerMgr || !g_pMap || m_skills.empty()) return false;
        std::vector<uint32_t> ids;
        if (CChar* player = g_pCharMgr->GetPlayer()) ids.push_back(player->GetCharId());
        for (uint32_t id : demofield::CrowdIds(world, true))
            if (g_pCharMgr->GetChar(id)) ids.push_back(id);
        for (size_t i = 0; i < ids.size(); ++i) {
            Caster caster;
            caster.id = ids[i];
            caster.targetId = ids[(i + 1) % ids.size()];
            caster.next = i;
            m_casters.push_back(caster);
        }
        // Rain at its strength from the first timed frame: the server's
        // weather, then the map's steps of it until it has come up.
        CWeatherMsg weather;
        weather.Set(kRainKind, kRainStrength);
        g_pMap->HandleMessage(weather);
        g_pMap->ApplyWeather();
        for (int step = 0; step < kRainSteps; ++step) {
            m_clock->Advance(kRainStepMs);
            g_pMap->StepWeather();
        }
        return m_casters.size() > 1;
    }

    // At the top of each timed frame, before the program's update: what the
    // frame before ran is counted (the first frame's uses make their effects
    // in its update), then the casters go on.
    void Frame() {
        if (m_frame > 0) {
            const size_t running = g_pEffectPlayerMgr->GetCount();
            m_running += double(running);
            ++m_counted;
            m_fewest = std::min(m_fewest, running);
        }
        ++m_frame;
        for (Caster& c : m_casters) Step(c);
    }

    void Report(benchmark::State& state) {
        if (m_frame == 0) return;
        state.counters["effects"] = m_counted ? m_running / double(m_counted) : 0;
        state.counters["effects_min"] = double(m_fewest);
        Tally all;
        std::string failed;
        char line[200];
        std::string table = "family                           uses  hits landed ended   cut  skills\n";
        for (const auto& [family, t] : m_families) {
            all.uses += t.uses;
            all.entries += t.entries;
            all.landed += t.landed;
            all.ended += t.ended;
            all.cut += t.cut;
            std::snprintf(line, sizeof line, "%-32s %4d %5zu %6zu %5d %5d ", family.c_str(), t.uses,
                          t.entries, t.landed, t.ended, t.cut);
            table += line;
            for (uint32_t skill : t.skills) table += " " + std::to_string(skill);
            table += "\n";
            if (t.landed < t.entries) failed += " " + family;
        }
        std::set<uint32_t> used;
        for (const auto& [family, t] : m_families) used.insert(t.skills.begin(), t.skills.end());
        for (const Skill& skill : m_skills)
            if (!used.count(skill.id)) failed += " (skill " + std::to_string(skill.id) + " never used)";
        g_familyTable = table;
        state.counters["families"] = double(m_families.size());
        state.counters["uses"] = all.uses;
        state.counters["hits"] = double(all.entries);
        state.counters["landed"] = double(all.landed);
        state.counters["ended"] = all.ended;
        state.counters["cut"] = all.cut;
        if (m_fewest < kRunningEffects)
            failed += " (a frame ran " + std::to_string(m_fewest) + " effects, not " +
                      std::to_string(kRunningEffects) + ")";
        if (!failed.empty()) {
            g_failed = true;
            state.SkipWithError(
                ("families that landed fewer hits than they were sent, or skills not used:" + failed)
                    .c_str());
        }
    }

    void SetClock(plat::FakeClock* clock) { m_clock = clock; }

private:
    // One caster, its target and the use it runs.
    struct Caster {
        uint32_t id = 0, targetId = 0;
        size_t next = 0;  // its next skill
        int uses = 0;
        int useAt = -1;  // the frame its cast ends
        bool castCounted = false;
        const Skill* skill = nullptr;
        bool watching = false;  // its use
        std::string family;
        size_t landed = 0;
        bool running = false;  // its effect ran at the use's last frame
    };

    void Step(Caster& c) {
        CChar* caster = g_pCharMgr->GetChar(c.id);
        CChar* target = g_pCharMgr->GetChar(c.targetId);
        CCharAction* action = caster ? caster->GetAction() : nullptr;
        if (!action || !target) return;
        CSkillAction* use = action->m_pSkillAction;
        const CSkillHitMsg* record = use ? use->HitRecord() : nullptr;
        if (c.watching && record) {
            c.landed = 0;
            for (size_t k = 0; k < record->m_targetCount && k < CSkillHitMsg::MAX_TARGETS; ++k)
                c.landed += record->m_appliedBytes[k];
            ISkillEffect* effect = use->Effect();
            if (effect && c.family.empty()) c.family = FamilyOf(effect);
            c.running = effect && !effect->IsFinished();
            // Its effect over and its hits landed, what is left of the use
            // shows nothing: the next begins now.
            if (c.running || c.landed < HitsDue(*c.skill)) return;
        }
        if (c.watching) {  // the use is over, or shows nothing more
            Tally& t = m_families[c.family.empty() ? "(no effect)" : c.family];
            ++t.uses;
            t.skills.insert(c.skill->id);
            const size_t due = HitsDue(*c.skill);
            t.lands = t.lands || due > 0;
            t.entries += due;
            t.landed += c.landed;
            ++(c.running ? t.cut : t.ended);
            c.watching = false;
        }
        if (c.useAt >= 0) {  // casting
            ISkillEffect* effect = action->CastEffect();
            if (effect && !c.castCounted) {
                c.castCounted = true;
                Tally& t = m_families[FamilyOf(effect) + " (cast)"];
                ++t.uses;
                t.skills.insert(c.skill->id);
            }
            if (m_frame < c.useAt) return;
            c.useAt = -1;
            Use(c, caster, target);
            return;
        }
        // The user's own character strikes with Thunder Strike every other use.
        c.skill = &m_skills[c.next % m_skills.size()];
        if (c.id == m_casters.front().id && c.uses % 2 == 0) {
            for (const Skill& skill : m_skills)
                if (skill.id == kThunderStrike) c.skill = &skill;
        } else {
            ++c.next;
        }
        ++c.uses;
        if (c.skill->castMs == 0) {
            Use(c, caster, target);
            return;
        }
        CSkillActionMsg cast;
        cast.Set(c.skill->id, 1, c.id, 0, 0, 1, 0, c.targetId, c.skill->castMs / 10);
        g_pCharMgr->HandleMessage(cast);
        c.castCounted = false;
        c.useAt = m_frame + int(c.skill->castMs / demofield::kFrameMs);
    }

    // The hits a use of the skill lands on its target (none for the skills
    // that show no hit).
    static size_t HitsDue(const Skill& skill) {
        const bool lands = std::count(std::begin(samplefield::kSkillsWithoutHits),
                                      std::end(samplefield::kSkillsWithoutHits), skill.id) == 0;
        return lands ? skill.hits : 0;
    }

    void Use(Caster& c, CChar* caster, CChar* target) {
        samplefield::UseSkillOn(caster, target, c.skill->id, kHitValue, 0, c.skill->hits, c.skill->useMs);
        c.watching = true;
        c.family.clear();
        c.landed = 0;
        c.running = false;
    }

    plat::FakeClock* m_clock = nullptr;
    std::vector<Skill> m_skills;
    std::vector<Caster> m_casters;
    std::map<std::string, Tally> m_families;
    int m_frame = 0;
    double m_running = 0;
    int m_counted = 0;  // frames whose effects were counted
    size_t m_fewest = SIZE_MAX;
};

// The median of the warm copies BM_ScreenMemcpy timed, in seconds.
double g_screenCopySeconds = 0;

void BM_ScreenMemcpy(benchmark::State& state) {
    g_screenCopySeconds = demofield::TimeScreenCopies(&state, 0);
    state.counters["median_us"] = g_screenCopySeconds * 1e6;
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);

void BM_EffectsFrame(benchmark::State& state) {
    // Run alone (a filter leaving BM_ScreenMemcpy out): copies of its own.
    if (g_screenCopySeconds <= 0) g_screenCopySeconds = demofield::TimeScreenCopies(nullptr, 1000);
    plat::FakeClock clock{100000};
    SkillUses uses;
    uses.SetClock(&clock);
    demofield::FieldHooks hooks;
    hooks.ready = [&uses](benchmark::State&, const CServerWorld& world) { return uses.Ready(world); };
    hooks.frame = [&uses] { uses.Frame(); };
    hooks.casters = true;
    hooks.clock = &clock;
    demofield::RunFrames(state, "effects_frame", kWalkers, hooks, g_screenCopySeconds);
    uses.Report(state);
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

// ---- The screen effects, the trails and the weather ----

using Screen = bench::HeadlessScreen;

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

// As the library's own main, with the families of the last effects frame
// run after the figures, and exit status 1 when a family landed fewer hits
// than it was sent, a skill was never used or a frame ran fewer than 50
// effects.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_familyTable.empty()) std::fprintf(stderr, "%s", g_familyTable.c_str());
    return g_failed ? 1 : 0;
}
