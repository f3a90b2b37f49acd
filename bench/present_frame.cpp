// The two ends of a frame. The end: the finished 800 x 600 frame copied onto
// the primary surface and handed to the display, which, as the window's does,
// keeps the frame it shows and compares each new one with it.
// BM_PresentFrame/1 is a still frame (most frames of a player standing in the
// field), /0 a frame that changed everywhere, /2 one in which a band of 64
// rows changed (a walker moved). The start: BM_ClearUnderGround,
// the clear and the ground's picture over it. BM_ScreenMemcpy is one plain
// copy of the frame. BM_WidenFrame: each row of the frame widened to the
// window's 32-bit pixels, as a window that takes no 5-6-5 texture is given it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/display.h"
#include "platform/draw_device.h"
#include "platform/raster/surface.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A display that keeps what it shows as the window's display does.
class KeepingDisplay : public plat::Display {
public:
    bool Open(int, int, bool) override { return true; }
    void Close() override {}
    bool Present(const plat::raster::Surface& frame) override {
        m_shown.Take(frame);
        ++m_count;
        return true;
    }
    bool PresentAgain(const plat::raster::Surface& frame) override {
        if (!m_shown.HasFrameOf(frame)) m_shown.Take(frame);
        ++m_count;
        return true;
    }
    bool PresentRows(const plat::raster::Surface& frame, int first, int end) override {
        m_shown.TakeRows(frame, first, end);
        ++m_count;
        return true;
    }
    const plat::raster::Surface* LastFrame() const override { return m_count ? &m_shown.Frame() : nullptr; }
    int PresentCount() const override { return m_count; }

private:
    plat::ShownFrame m_shown;
    int m_count = 0;
};

void BM_PresentFrame(benchmark::State& state) {
    const bool still = state.range(0) == 1;
    // The rows that change from frame to frame.
    const int firstRow = state.range(0) == 2 ? 300 : 0, endRow = state.range(0) == 2 ? 364 : kHeight;
    plat::ResetMachine();
    std::unique_ptr<plat::Display> old = plat::SetDisplay(std::make_unique<KeepingDisplay>());
    {
        std::unique_ptr<plat::DrawDevice> device =
            plat::DrawDevice::Create(plat::DrawDevice::EnumerateDrivers().front().guid);
        device->SetClientSize(kWidth, kHeight);
        plat::SurfaceDesc desc;
        desc.flags = plat::kDescCaps;
        desc.caps = plat::kCapsPrimarySurface;
        plat::SurfacePtr primary, frame;
        device->CreateSurface(desc, &primary);
        desc.flags = plat::kDescCaps | plat::kDescWidth | plat::kDescHeight;
        desc.caps = plat::kCapsOffscreenPlain;
        desc.width = kWidth;
        desc.height = kHeight;
        device->CreateSurface(desc, &frame);
        plat::raster::Surface& pixels = frame->Pixels();
        uint16_t shade = 0;
        for (auto _ : state) {
            if (!still) {
                ++shade;
                for (int y = firstRow; y < endRow; ++y) pixels.Row(y)[y % kWidth] = shade;
            }
            device->Blt(primary.get(), nullptr, frame.get(), nullptr, plat::kBltWait);
        }
    }
    plat::SetDisplay(std::move(old));
    plat::ResetMachine();
}
BENCHMARK(BM_PresentFrame)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The start of a frame: the clear of the render surface, then the ground's
// picture copied over it, then a sprite's pixel. /1 the ground covers the
// whole screen (the clear is left out), /0 it leaves the last column.
void BM_ClearUnderGround(benchmark::State& state) {
    const bool covers = state.range(0) != 0;
    plat::raster::Surface target(kWidth, kHeight, plat::raster::PixelFormat::kRgb565);
    plat::raster::Surface ground(kWidth, kHeight, plat::raster::PixelFormat::kRgb565);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ground.At(x, y) = uint16_t(x ^ y);
    const plat::raster::Rect area{0, 0, covers ? kWidth : kWidth - 1, kHeight};
    uint16_t shade = 0;
    for (auto _ : state) {
        plat::raster::Fill(target, target.Bounds(), 0);
        plat::raster::Blit(target, area, ground, area, 0);
        target.Row(kHeight / 2)[kWidth / 2] = ++shade;
        benchmark::DoNotOptimize(target.Row(0));
    }
}
BENCHMARK(BM_ClearUnderGround)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_WidenFrame(benchmark::State& state) {
    plat::raster::Surface frame(kWidth, kHeight, plat::raster::PixelFormat::kRgb565);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) frame.At(x, y) = uint16_t(x * 2047 + y * 7919);
    std::unique_ptr<uint32_t[]> out(new uint32_t[size_t(kWidth) * kHeight]);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            plat::ConvertRowToXrgb8888(frame.Row(y), kWidth, out.get() + y * kWidth);
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_WidenFrame)->Unit(benchmark::kMicrosecond);

void BM_ScreenMemcpy(benchmark::State& state) {
    std::unique_ptr<uint16_t[]> from(new uint16_t[kWidth * kHeight]()), to(new uint16_t[kWidth * kHeight]);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), sizeof(uint16_t) * kWidth * kHeight);
        benchmark::DoNotOptimize(to.get());
    }
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
