// Readers whose records make many times their bytes, fed the damaged inputs
// their budgets are for: the time each takes and what it makes (counters).
// Run in the Release build:
//   build/bench/bench/bench_hostile_records --benchmark_repetitions=3
// and quote the medians; /usr/bin/time -v of a run gives its peak memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "anim/ani_file.h"
#include "anim/obj_ani.h"
#include "core/byte_source.h"
#include "script/event_file.h"
#include "ui/window_layout.h"

namespace {

// ---- Animations ----

// Sixteen directions of 255 layers, each lasting 65,000 frames (about 36
// minutes) from two elements: some 140 KB of file. With ramped, each layer
// has an alpha ramp over itself instead of its first picture.
std::vector<uint8_t> LongLayers(bool ramped) {
    AniFile file;
    AniFileMotion motion;
    for (uint8_t d = 0; d < ANI_DIRECTION_COUNT; ++d) {
        AniFileDirection dir;
        dir.direction = d;
        for (int k = 0; k < 255; ++k) {
            AniFileElement first, last;
            first.kind = ANI_NODE_IMAGE;
            if (ramped) {
                first.kind = ANI_NODE_ALPHA_RAMP;
                first.step = 1;
                first.target = uint8_t(k);
            }
            last.kind = ANI_NODE_IMAGE;
            last.start = 65000;
            dir.layers.push_back(AniFileLayer{{first, last}});
        }
        motion.directions.push_back(std::move(dir));
    }
    file.motions.push_back(std::move(motion));
    DeclarePools(file);
    return WriteAniFile(file);
}

void RunAni(benchmark::State& state, bool ramped) {
    const std::vector<uint8_t> bytes = LongLayers(ramped);
    size_t tables = 0;
    bool built = false;
    for (auto _ : state) {
        AniFile file;
        if (!ReadAniFile(bytes, file)) std::abort();
        CObjAni ani;
        built = ani.Build(file);
        tables = 0;
        for (const CAniMotion& motion : ani.m_motions)
            for (const auto& layers : motion.m_layers)
                for (const CAniLayer& layer : layers)
                    tables += layer.m_alphaTable.capacity() + layer.m_valueTable.capacity();
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["table_bytes"] = double(tables);
    state.counters["built"] = built ? 1 : 0;
}

void BM_AniLongLayers(benchmark::State& state) {
    RunAni(state, false);
}
BENCHMARK(BM_AniLongLayers)->Unit(benchmark::kMillisecond);

void BM_AniLongLayersRamped(benchmark::State& state) {
    RunAni(state, true);
}
BENCHMARK(BM_AniLongLayersRamped)->Unit(benchmark::kMillisecond);

// ---- Event files ----

// An 8 MB event file of one function whose commands each carry 255
// parameters of a type that has no payload (a byte each), or none.
std::vector<uint8_t> EventCommands(uint8_t params) {
    std::vector<uint8_t> bytes = {0, 1, 0, 0, 0};
    const std::string name = "StartEvent";
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.resize(bytes.size() + EVENT_NAME_SIZE - name.size(), 0);
    const uint32_t count = uint32_t((EVENT_MAX_FILE_BYTES - bytes.size() - 4) / (3u + params));
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(count >> (8 * i)));
    bytes.reserve(EVENT_MAX_FILE_BYTES);
    for (uint32_t c = 0; c < count; ++c) {
        bytes.insert(bytes.end(), {2, 0, params});
        bytes.resize(bytes.size() + params, 13);
    }
    return bytes;
}

void RunEvent(benchmark::State& state, uint8_t params) {
    const std::vector<uint8_t> bytes = EventCommands(params);
    bool read = false;
    for (auto _ : state) {
        CMemorySource source(bytes);
        EventFileData data;
        read = ReadEventFile(source, false, data, nullptr);
        benchmark::DoNotOptimize(data.functions.size());
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["read"] = read ? 1 : 0;
}

void BM_EventFileParametersOfNoPayload(benchmark::State& state) {
    RunEvent(state, 255);
}
BENCHMARK(BM_EventFileParametersOfNoPayload)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EventFileCommandsOfNoParameters(benchmark::State& state) {
    RunEvent(state, 0);
}
BENCHMARK(BM_EventFileCommandsOfNoParameters)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The window layout file ----

// A hundred keys read from a layout file as long as any read (4 MB), in
// which they are all missing: what the windows read when the game starts.
void BM_LayoutFileMissingKeys(benchmark::State& state) {
    std::string text = std::string(LAYOUT_HEADER) + "\n";
    while (text.size() + 64 < LAYOUT_FILE_MAX) text += "FillerWindow FillerKey 123.000000 x y z\n";
    for (auto _ : state) {
        CLayoutReader reader;
        reader.OpenBytes(text);
        std::string value;
        for (int key = 0; key < 100; ++key)
            benchmark::DoNotOptimize(reader.FindValue("MainInterface", "Key" + std::to_string(key), &value));
    }
    state.counters["file_bytes"] = double(text.size());
}
BENCHMARK(BM_LayoutFileMissingKeys)->Unit(benchmark::kMillisecond);

}  // namespace
