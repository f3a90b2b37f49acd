// A full 800 x 600 screen of Gouraud-shaded, alpha-blended triangles given one
// by one: a grid of 32-pixel cells like the darkness overlay's (white texture
// modulated by the vertex colours, source alpha against its inverse), with the
// specialised spans and with the general pipeline. (The overlay's own grid of
// lit vertices is drawn a row at a time: bench_darkness_overlay.)
// BM_TexturedGrid: the same screen of cells over 64 x 64 pictures of the
// screen in 5-6-5, as the screen's texture effect draws them: each texel
// modulated by the vertices' colours and blended by their alpha, /0 without
// and /1 with a specular colour added.
// BM_SpriteTiles: six sprite tiles of 256 x 256 texels (an opaque figure with
// hard edges on clear texels) drawn one to one in their own colours, as the
// field draws its characters, /0 as they are and /1 mirrored.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_device.h"

using namespace plat::raster;

namespace {

constexpr int kW = 800, kH = 600, kCell = 32;

// Two triangles for each cell of a grid of cols x rows vertices, row by row.
std::vector<uint16_t> GridIndices(int cols, int rows) {
    std::vector<uint16_t> idx;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const uint16_t a = uint16_t(r * cols + c), b = uint16_t(a + cols);
            idx.insert(idx.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
    return idx;
}

void DrawGrid(benchmark::State& state, bool fast) {
    Surface dst(kW, kH, PixelFormat::kRgb565), white(64, 64, PixelFormat::kArgb4444);
    Fill(white, white.Bounds(), 0xFFFF);
    std::mt19937 rng(3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) dst.At(x, y) = uint16_t(rng());
    const int cols = kW / kCell + 1, rows = kH / kCell + 2;
    std::vector<ScreenVertex> v;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const uint32_t alpha = rng() % 256;
            v.push_back({float(c * kCell), float(r * kCell), 0, 1, alpha << 24, 0, 0, 0});
        }
    const std::vector<uint16_t> idx = GridIndices(cols, rows);
    Device3D dev;
    bench::SetUpSpriteDevice(dev, dst, &white, BlendFactor::kBothSrcAlpha, BlendFactor::kBothSrcAlpha);
    dev.SetFastPathsEnabled(fast);
    for (auto _ : state) {
        dev.DrawIndexed(v.data(), int(v.size()), idx.data(), int(idx.size()));
        benchmark::DoNotOptimize(dst.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_GouraudGridFast(benchmark::State& state) {
    DrawGrid(state, true);
}
BENCHMARK(BM_GouraudGridFast);

void BM_GouraudGridGeneral(benchmark::State& state) {
    DrawGrid(state, false);
}
BENCHMARK(BM_GouraudGridGeneral);

void BM_TexturedGrid(benchmark::State& state) {
    const bool specular = state.range(0) == 1;
    Surface dst(kW, kH, PixelFormat::kRgb565), picture(64, 64, PixelFormat::kRgb565);
    std::mt19937 rng(5);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) dst.At(x, y) = uint16_t(rng());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.At(x, y) = uint16_t(rng());
    const int cols = kW / kCell + 1, rows = kH / kCell + 2;
    std::vector<ScreenVertex> v;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            v.push_back({float(c * kCell), float(r * kCell), 0, 1, uint32_t(rng()) | 0x80000000u,
                         specular ? uint32_t(rng()) & 0x003F3F3Fu : 0u, float(c % 2), float(r % 2)});
    const std::vector<uint16_t> idx = GridIndices(cols, rows);
    Device3D dev;
    bench::SetUpSpriteDevice(dev, dst, &picture);
    dev.State().specular = specular;
    for (auto _ : state) {
        dev.DrawIndexed(v.data(), int(v.size()), idx.data(), int(idx.size()));
        benchmark::DoNotOptimize(dst.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_TexturedGrid)->Arg(0)->Arg(1);

void BM_SpriteTiles(benchmark::State& state) {
    const bool mirrored = state.range(0) == 1;
    constexpr int kSide = 256;
    Surface dst(kW, kH, PixelFormat::kRgb565), sheet(kSide, kSide, PixelFormat::kArgb4444);
    std::mt19937 rng(7);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) dst.At(x, y) = uint16_t(rng());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2, dy = y - kSide / 2;
            const bool inside = dx * dx * 4 + dy * dy < 120 * 120;
            sheet.At(x, y) = uint16_t((inside ? 0xF000 : 0) | (rng() & 0x0FFF));
        }
    Device3D dev;
    bench::SetUpSpriteDevice(dev, dst, &sheet);
    dev.State().specular = false;
    const float u0 = mirrored ? 1.0f : 0.0f, u1 = mirrored ? 0.0f : 1.0f;
    std::vector<ScreenVertex> v;
    std::vector<uint16_t> idx;
    for (int k = 0; k < 6; ++k) {
        const float x = float(k % 3 * 270), y = float(k / 3 * 300 + 20);
        const uint16_t first = uint16_t(v.size());
        v.push_back({x, y, 0, 1, 0xFFFFFFFF, 0, u0, 0});
        v.push_back({x + kSide, y, 0, 1, 0xFFFFFFFF, 0, u1, 0});
        v.push_back({x + kSide, y + kSide, 0, 1, 0xFFFFFFFF, 0, u1, 1});
        v.push_back({x, y + kSide, 0, 1, 0xFFFFFFFF, 0, u0, 1});
        for (int i : {0, 1, 2, 2, 3, 0}) idx.push_back(uint16_t(first + i));
    }
    for (auto _ : state) {
        for (size_t q = 0; q < idx.size(); q += 6)
            dev.DrawIndexed(v.data(), int(v.size()), idx.data() + q, 6);
        benchmark::DoNotOptimize(dst.Bits());
    }
    state.SetItemsProcessed(state.iterations() * 6 * kSide * kSide);
}
BENCHMARK(BM_SpriteTiles)->Arg(0)->Arg(1);

}  // namespace
