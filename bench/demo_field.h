// The program on the demo data set in the field of map 1, for the frame
// benchmarks. The program runs in process with its own global objects on
// the demo data (made by scripts/make_demo_data with this build's tools into
// a scratch folder of the run's own, removed when the run ends), logged in to
// the local server's core (also in process) by the five Enters of the way
// in; in the field stand the user's character and N walkers of the server,
// each going to and fro between two tiles near the start (or, as casters,
// standing on the first), at night under a dozen lights with a notice line
// running. An iteration is one pass of the program's frame loop: the network
// and sound steps, the game scene's Update and Draw and the present to a
// display that keeps a copy of the frame (the screen's own display would
// hold each frame back to its refresh rate). After each timed frame a
// screen's worth of bytes is copied (timing the last of four copies, so that
// both buffers are in the cache as in a copy benchmark of its own): ratio =
// median frame / median copy, both on the thread's own processor time (the
// local server's thread is not in the frame's).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "anim/darkness_overlay.h"
#include "app/globals.h"
#include "bench/night_lights.h"
#include "bench/thread_clock.h"
#include "core/application.h"
#include "core/config.h"
#include "core/global_objects.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_texture_effect.h"
#include "graphics/direct_draw.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "scenes/game_scene.h"
#include "tests/app/sample_field.h"
#include "tools/qmserver/hall_exchange.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_world.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QM_BENCH_CALLGRIND 1
#endif

namespace demofield {

// Under callgrind, the timed frames alone are counted: started with
// --collect-atstart=no (and, for a quicker way in, --instr-atstart=no), the
// run collects from the top of the first timed frame to the end of the last,
// leaving out the copies between them, the way in and the closing (see
// docs/checks.md). Under perf (where callgrind cannot run a library's
// start-up), the same: with QM_BENCH_PERF_CONTROL=CTL,ACK naming the fifos
// of perf record's --control=fifo:CTL,ACK (started with -D -1, that is off),
// the timed frames alone are sampled:
//   mkfifo /tmp/ctl /tmp/ack
//   QM_BENCH_PERF_CONTROL=/tmp/ctl,/tmp/ack perf record -D -1
//     --control=fifo:/tmp/ctl,/tmp/ack --call-graph dwarf
//     build/bench/bench/bench_game_frame --benchmark_filter=...
// Under neither, this does nothing.
inline void TellPerf(bool on) {
    struct Control {
        std::FILE* ctl = nullptr;
        std::FILE* ack = nullptr;
        Control() {
            const char* env = std::getenv("QM_BENCH_PERF_CONTROL");
            const std::string paths = env ? env : "";
            const size_t comma = paths.find(',');
            if (comma == std::string::npos) return;
            ctl = std::fopen(paths.substr(0, comma).c_str(), "w");
            ack = ctl ? std::fopen(paths.substr(comma + 1).c_str(), "r") : nullptr;
        }
    };
    static Control control;
    if (!control.ctl || !control.ack) return;
    std::fputs(on ? "enable\n" : "disable\n", control.ctl);
    std::fflush(control.ctl);
    char reply[16];
    if (!std::fgets(reply, sizeof reply, control.ack)) control.ack = nullptr;
}

inline void CountTimedFrames(bool on) {
    static bool counting = false;
    if (on == counting) return;
#ifdef QM_BENCH_CALLGRIND
    if (on) CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
#endif
    TellPerf(on);
    counting = on;
}

namespace fs = std::filesystem;

// A folder of the run's own in the system's temporary folder (so that runs
// on one machine never share one), removed with what it holds when the run
// ends; empty when none could be made.
inline const fs::path& Scratch() {
    struct Folder {
        fs::path path;
        Folder() {
            std::random_device random;
            std::error_code error;
            const fs::path temp = fs::temp_directory_path(error);
            for (int tries = 0; tries < 100 && path.empty() && !error; ++tries) {
                const fs::path name = temp / ("qm_bench_" + std::to_string(random()));
                if (fs::create_directory(name, error)) path = name;
            }
        }
        ~Folder() {
            std::error_code error;
            if (!path.empty()) fs::remove_all(path, error);
        }
    };
    static const Folder folder;
    return folder.path;
}

// The folder of the demo data made for the run (empty when it could not be
// made), or the one QM_BENCH_DEMO_DATA names; what make_demo_data keeps to
// make it again faster (several times the set's size) is the one entry the
// program never reads.
inline constexpr const char* kDemoDataCache = ".demo_data_cache";
inline const std::string& DemoData() {
    static const std::string folder = [] {
        // A set made already for every benchmark of a run (scripts/build_bench).
        if (const char* made = std::getenv("QM_BENCH_DEMO_DATA"); made && *made) return std::string(made);
        if (Scratch().empty()) return std::string();
        const std::string out = (Scratch() / "demo").string();
        const std::string make = std::string("'") + QM_SOURCE_DIR + "/scripts/make_demo_data' '" + out +
                                 "' '" + QM_TOOLS_DIR + "' >/dev/null";
        return std::system(make.c_str()) == 0 ? out : std::string();
    }();
    return folder;
}

// The open cells of the demo map, from its text: a cell row a line of the
// legend's characters between "cells" and "end"; '.' and ':' are open ground.
inline std::vector<std::string> OpenCells() {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(std::string(QM_SOURCE_DIR) + "/demo/pack/MAP/0001.Z5M.ZIP.txt", bytes))
        return {};
    std::vector<std::string> rows;
    bool inCells = false;
    std::string line;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n') {
            line += char(bytes[i]);
            continue;
        }
        if (line == "end") inCells = false;
        if (inCells) rows.push_back(line);
        if (line == "cells") inCells = true;
        line.clear();
    }
    return rows;
}

// The sample world with count walkers in place of its own, each with a loop
// of two tiles on open ground, spreading out from the start in rings; as
// casters, count players of the server in place of its walkers and players,
// standing on those tiles, each of the sample character's kind (whose
// animations hold every skill's casting motions and hit frames).
inline CServerWorld CrowdedWorld(const CServerWorld& sample, int count, bool casters = false) {
    CServerWorld world = sample;
    world.walkers.clear();
    uint32_t casterKind = 0;
    for (const auto& [account, characters] : sample.accounts)
        if (!characters.empty() && !casterKind) casterKind = characters.front().resourceId;
    if (casters) std::erase_if(world.lines, [](const CWorldLine& line) { return line.keyword == "player"; });
    const std::vector<std::string> cells = OpenCells();
    auto open = [&](int x, int y) {
        const int cx = x / 4, cy = y / 4;
        return cy >= 0 && cy < int(cells.size()) && cx >= 0 && cx < int(cells[size_t(cy)].size()) &&
               (cells[size_t(cy)][size_t(cx)] == '.' || cells[size_t(cy)][size_t(cx)] == ':');
    };
    const int sx = world.startX, sy = world.startY;
    int placed = 0;
    for (int ring = 1; ring < 60 && placed < count; ++ring)
        for (int dy = -ring; dy <= ring && placed < count; dy += 2)
            for (int dx = -ring; dx <= ring && placed < count; dx += 2) {
                if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
                const int x = sx + dx, y = sy + dy;
                if (!open(x, y) || !open(x + 3, y)) continue;
                const std::string name = "W" + std::to_string(placed++);
                if (casters) {
                    world.lines.push_back(
                        CWorldLine{"player",
                                   {name, std::to_string(casterKind), std::to_string(x), std::to_string(y)},
                                   "",
                                   0});
                    continue;
                }
                CServerWalker walker;
                walker.monster = world.walkers.size() % 2 == 0;
                walker.resourceId = walker.monster ? 2100001 : 2200001;
                walker.name = name;
                walker.loop = {{uint16_t(x), uint16_t(y)}, {uint16_t(x + 3), uint16_t(y)}};
                world.walkers.push_back(walker);
            }
    return world;
}

// The ids the server gives the crowd of the world: its walkers, or its
// players when there are casters.
inline std::vector<uint32_t> CrowdIds(const CServerWorld& world, bool casters) {
    std::vector<uint32_t> ids;
    const size_t count = casters ? world.LinesOf("player").size() : world.walkers.size();
    for (size_t n = 0; n < count; ++n)
        ids.push_back((casters ? HALL_FIRST_BOT_ID : CServerHall::FIRST_WALKER_ID) + uint32_t(n));
    return ids;
}

// Night over the field (bench/night_lights.h).
inline void DarkenWithLights() {
    if (g_pDarknessOverlay) bench::LightTheNight(*g_pDarknessOverlay);
}

inline CGameScene* GameScene() {
    for (CMsgObject* object : g_pMainMgr->Children())
        if (auto* scene = dynamic_cast<CGameScene*>(object)) return scene;
    return nullptr;
}

// The frames' and the copies' times of one run, for the ratio.
class FrameVsCopy {
public:
    FrameVsCopy() : m_from(kScreenBytes, 0x5A), m_to(kScreenBytes) {}

    // At the top of each timed frame: ends the previous frame's time, copies,
    // and starts the next frame's.
    void FrameBoundary() {
        double now = bench::ThreadSeconds();
        if (m_started) m_frames.push_back(now - m_frameStart);
        for (int warm = 0; warm < kWarmCopies; ++warm) {
            std::memcpy(m_to.data(), m_from.data(), kScreenBytes);
            benchmark::DoNotOptimize(m_to.data());
            benchmark::ClobberMemory();
        }
        now = bench::ThreadSeconds();
        std::memcpy(m_to.data(), m_from.data(), kScreenBytes);
        benchmark::DoNotOptimize(m_to.data());
        benchmark::ClobberMemory();
        m_frameStart = bench::ThreadSeconds();
        m_copies.push_back(m_frameStart - now);
        m_started = true;
    }

    // With screenCopy (seconds, the median of a copy benchmark in the same
    // run, such as BM_ScreenMemcpy), ratio is the median frame over it and
    // loop_ratio the one over the copies made inside the frame loop;
    // without, ratio is the latter.
    void Report(benchmark::State& state, double screenCopy = 0) {
        if (m_frames.empty() || m_copies.empty()) return;
        const double frame = Median(m_frames), copy = Median(m_copies);
        state.counters["frame_ms"] = frame * 1000;
        state.counters["copy_us"] = copy * 1e6;
        if (screenCopy > 0) {
            state.counters["screen_copy_us"] = screenCopy * 1e6;
            state.counters["ratio"] = frame / screenCopy;
            state.counters["loop_ratio"] = copy > 0 ? frame / copy : 0;
        } else {
            state.counters["ratio"] = copy > 0 ? frame / copy : 0;
        }
    }

    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

private:
    static constexpr size_t kScreenBytes = 800 * 600 * 2;
    static constexpr int kWarmCopies = 3;
    std::vector<uint8_t> m_from, m_to;
    std::vector<double> m_frames, m_copies;
    double m_frameStart = 0;
    bool m_started = false;
};

// A notice line running over the top of the screen.
inline constexpr uint8_t kNoticeKind = 4;
inline constexpr const char* kNotice = "The keeper waits by the well; the slime walks its square.";

// What a benchmark adds to the field: called once the field stands, before
// the first timed frame, with the world the server serves (false skips the
// run), and at the top of every timed frame, inside its time.
struct FieldHooks {
    std::function<bool(benchmark::State&, const CServerWorld&)> ready;
    std::function<void()> frame;
    // The walkers are casters (CrowdedWorld).
    bool casters = false;
    // When given, the program runs on this clock, moved on a frame's time
    // at the top of every frame (the program's 30 frames a second): what the
    // timed frames show is then the same however fast the machine runs
    // them. The frames of the way in each wait a moment of real time too,
    // so that the server's replies come within a few frames.
    plat::FakeClock* clock = nullptr;
};
inline constexpr uint32_t kFrameMs = 33;

// Copies of a screen's bytes timed one by one on the thread's own clock
// (the state's iterations, or count of them without a state): their median,
// in seconds.
inline double TimeScreenCopies(benchmark::State* state, int count) {
    std::vector<uint8_t> from(800 * 600 * 2, 0x5A), to(800 * 600 * 2);
    std::vector<double> times;
    auto copy = [&] {
        const double t0 = bench::ThreadSeconds();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        times.push_back(bench::ThreadSeconds() - t0);
    };
    copy();  // both buffers in the cache
    times.clear();
    if (state) {
        for (auto _ : *state) copy();
    } else {
        for (int i = 0; i < count; ++i) copy();
    }
    return FrameVsCopy::Median(times);
}

// Runs the program into the field with `walkers` walkers and times its
// frames in a copy of the demo data named data in the scratch folder.
// The median ratio's denominator: screenCopy (seconds) when given, else the
// copies made in the frame loop.
inline void RunFrames(benchmark::State& state, const std::string& data, int walkers,
                      const FieldHooks& hooks = {}, double screenCopy = 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string& folder = DemoData();
    std::vector<uint8_t> text;
    std::string error;
    std::optional<CServerWorld> sample;
    if (folder.empty() || !plat::ReadWholeFile(folder + "/world.txt", text) ||
        !(sample = CServerWorld::Parse(std::string(text.begin(), text.end()), &error))) {
        state.SkipWithError("no demo data");
        return;
    }
    const CServerWorld world = CrowdedWorld(*sample, walkers, hooks.casters);
    CQmServer server(world);
    if (!server.Start(0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path run = Scratch() / (data + "_" + std::to_string(walkers));
    fs::remove_all(run);
    fs::create_directory(run);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kDemoDataCache)
            fs::copy(entry.path(), run / entry.path().filename(), fs::copy_options::recursive);
    std::optional<plat::ScopedClock> clock;
    if (hooks.clock) clock.emplace(*hooks.clock);
    const fs::path before = fs::current_path();
    fs::current_path(run);
    plat::ResetMessageQueue();
    g_options = COptions{};
    g_config = CConfig{};

    const std::vector<uint32_t> crowd = CrowdIds(world, hooks.casters);
    // The crowd's ids run on from the first (none: from 1 to 0).
    const uint32_t first = crowd.empty() ? 1 : crowd.front(), last = crowd.empty() ? 0 : crowd.back();
    samplefield::WayIn way;
    FrameVsCopy ratio;
    int settled = 0;
    bool timing = false, field = false;
    // The timed frames the frame account left out (the night's flicker
    // changes every frame's darkness: none should be).
    auto framesLeftOut = [] {
        return g_pDirectDraw && g_pDirectDraw->Device()
                   ? g_pDirectDraw->Device()->Frames().GetCounts().framesSkipped
                   : uint64_t(0);
    };
    uint64_t leftOutBefore = 0, leftOut = 0;
    auto boundary = [&] {
        CountTimedFrames(false);
        state.PauseTiming();
        ratio.FrameBoundary();
        state.ResumeTiming();
        CountTimedFrames(true);
    };
    const auto started = std::chrono::steady_clock::now();
    const int hook = plat::AddPumpHook([&] {
        if (hooks.clock) {
            hooks.clock->Advance(kFrameMs);
            if (!timing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (field && !timing) return;  // timed to the end, closing
        if (timing) {
            boundary();
            if (!state.KeepRunning()) {
                leftOut = framesLeftOut() - leftOutBefore;
                CountTimedFrames(false);
                timing = false;
                plat::CloseAfterFrames(1);
            } else if (hooks.frame) {
                hooks.frame();
            }
            return;
        }
        // Frames the same as the last cost next to nothing (the title standing):
        // the way in is bounded by the time it takes, not by its frames.
        if (std::chrono::steady_clock::now() - started > std::chrono::minutes(3)) {
            plat::CloseAfterFrames(1);
            return;
        }
        if (!way.Step() || !samplefield::InField(first, last)) return;
        // A few frames for the map's blocks, then the end of the screen's fade-in
        // (a second of the clock, however fast the frames come) and of the
        // shatter of the screen that comes with a new map, then the timed
        // frames: a field standing, not one coming in.
        if (++settled < 30) return;
        if (CGameScene* scene = GameScene())
            if (scene->GetTransitionState() != GAME_PLAYING || !scene->Fade().IsFinished()) return;
        if (const CScreenTextureEffect* shatter = FieldScreenEffects().Shatter())
            if (!shatter->IsFinished()) return;
        field = true;
        DarkenWithLights();
        if (g_pDarknessOverlay) {
            state.counters["darkness"] = double(g_pDarknessOverlay->GetEffectiveLevel());
            state.counters["lights"] = double(g_pDarknessOverlay->GetLightCount());
        }
        if (CGameScene* scene = GameScene()) scene->Overlays().SetNotice(kNoticeKind, kNotice);
        timing = (!hooks.ready || hooks.ready(state, world)) && state.KeepRunning();
        if (timing) {
            leftOutBefore = framesLeftOut();
            boundary();
            if (hooks.frame) hooks.frame();
        } else {
            plat::CloseAfterFrames(1);
        }
    });
    std::unique_ptr<plat::Display> screen = plat::SetDisplay(std::make_unique<plat::RecordingDisplay>());
    InstallGlobalFactories();
    plat::SetCommandLine("/USE_SERVER 1 /WINDOW /ACCOUNT demo /PORT " + std::to_string(server.Port()));
    RunApplication();
    plat::SetDisplay(std::move(screen));
    plat::RemovePumpHook(hook);
    ClearGlobalFactories();
    plat::ResetMessageQueue();
    plat::SetCommandLine("");
    server.Stop();
    fs::current_path(before);
    fs::remove_all(run);
    if (!field) state.SkipWithError("the field was not reached");
    state.counters["characters"] = double(crowd.size() + 1);
    state.counters["frames_left_out"] = double(leftOut);
    ratio.Report(state, screenCopy);
}

}  // namespace demofield
