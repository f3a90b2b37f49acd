// Mixing one second of 44,100 Hz stereo from 8, 32 and 99 looping voices
// (every one with its own volume and pan) against a memcpy of the 176,400
// output bytes. BM_MixRatio reports mix time / copy time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/thread_clock.h"
#include "platform/audio.h"
#include "sound/mixer.h"

namespace {

constexpr int kFrames = CMixer::kFrequency;  // one second
// Four bytes a frame, two 16-bit samples: 44,100 * 4 = 176,400.
constexpr size_t kBytes = size_t(kFrames) * 4;

// Members are built in this order and destroyed in reverse, so the recording audio is in place
// before the mixer is constructed and outlives it.
struct Fixture {
    plat::ScopedAudio audio{std::make_unique<plat::RecordingAudio>()};
    CMixer mixer;
    std::vector<int16_t> out = std::vector<int16_t>(size_t(kFrames) * 2);
    std::vector<int16_t> source = std::vector<int16_t>(size_t(kFrames) * 2);

    explicit Fixture(int voices) {
        mixer.Open();
        for (int v = 0; v < voices; ++v) {
            // A second and a bit of a tone, so that the loops fall anywhere.
            auto frames = std::make_shared<PcmFrames>(size_t(kFrames + 997 * v) * 2);
            // Here i counts interleaved samples, not frames, so left and right take neighbouring
            // points of the sine; the peak of 8000 fits in 16 bits.
            for (size_t i = 0; i < frames->size(); ++i)
                (*frames)[i] = int16_t(8000 * std::sin(double(i) * (0.01 + 0.001 * v)));
            const CMixer::VoiceId id = mixer.CreateSampleVoice(frames);
            // Volumes run from 40 to 127 and start again at voice 88; pans stay within 0 to 127,
            // and since 37 is odd none repeats among 99 voices (voice 4: 148 % 128 = 20).
            mixer.SetVolume(id, 40 + v % 88);
            mixer.SetPan(id, (v * 37) % 128);
            mixer.Start(id, 0);
        }
        for (size_t i = 0; i < source.size(); ++i) source[i] = int16_t(i);
    }
    void Mix() { mixer.Mix(out.data(), kFrames); }
    void Copy() { std::memcpy(out.data(), source.data(), kBytes); }
};

void BM_Mix(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        f.Mix();
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Mix)->Arg(8)->Arg(32)->Arg(99)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
    // No voices are needed: Copy() touches only the two buffers.
    Fixture f(0);
    for (auto _ : state) {
        f.Copy();
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

// Both in each iteration; the counter is their ratio.
void BM_MixRatio(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double mix = 0, copy = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.Mix();
        benchmark::DoNotOptimize(f.out.data());
        auto t1 = Clock::now();
        // One copy is very short beside a clock reading, so a hundred are timed together and the
        // total divided by 100 below.
        for (int i = 0; i < 100; ++i) {
            f.Copy();
            benchmark::DoNotOptimize(f.out.data());
        }
        auto t2 = Clock::now();
        mix += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t2 - t1).count() / 100;
    }
    state.counters["mix_ms"] = mix * 1000 / double(state.iterations());
    state.counters["memcpy_us"] = copy * 1e6 / double(state.iterations());
    // Both sums cover the same iterations, so their count cancels out; a copy time of zero gives 0
    // instead of a division by zero.
    state.counters["ratio"] = copy > 0 ? mix / copy : 0;
}
// The benchmark's own time covers the mix plus all hundred copies, so read the counters instead.
BENCHMARK(BM_MixRatio)
    ->Arg(8)
    ->Arg(32)
    ->Arg(99)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::RatioMinTime(1.0));

}  // namespace
