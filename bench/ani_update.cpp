// One frame's stepping of many animated objects: each object finds the
// current element of each of its layers, executes it and asks for its bounds.
// Objects play a 3-layer animation of the given element count per layer, at
// staggered times. In BM_UpdateObjects the elements show no picture (the
// bounds are worked out afresh each time); in BM_UpdateSpriteObjects they show
// units of a texture sheet, as the windows' buttons and the minimap's markers
// do: each execution places a sprite and the bounds come from the memo of
// frames seen lately.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "anim/ani_file.h"
#include "anim/ani_mgr.h"
#include "anim/ani_object.h"
#include "core/config.h"
#include "data/pack_archive.h"
#include "graphics/display_settings.h"
#include "graphics/dtx_format.h"
#include "graphics/sprite.h"
#include "graphics/tex_image.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

constexpr uint16_t kSheet = 7;
constexpr int kUnits = 8;

// Texture kSheet: kUnits units of 24 x 32 side by side on a 256 x 256 sheet.
void WriteSheet(const std::string& folder) {
    std::vector<DtxUnit> units;
    for (int i = 0; i < kUnits; ++i) {
        DtxUnit u;
        u.x = i * 30;
        u.width = 24;
        u.height = 32;
        u.anchorX = -12;
        u.anchorY = -30;
        SetUnitTexCoords(u);
        units.push_back(u);
    }
    const std::vector<uint16_t> pixels(256 * 256, 0xF888);
    const std::vector<uint8_t> bytes =
        WriteDtxSheet(4, units, 256, 256, SheetToTiles(pixels.data(), 256, 256));
    plat::WriteFileAtomic(folder + "/0007.DTX", bytes.data(), bytes.size());
}

void UpdateObjects(benchmark::State& state, bool sprites) {
    const int elements = int(state.range(0));
    const int objects = int(state.range(1));
    const std::string folder = (std::filesystem::temp_directory_path() / "qm_bench_ani").string();
    plat::CreateDirectories(folder);
    AniFile file;
    file.version = 14;
    AniFileDirection dir;
    dir.direction = 1;
    for (int k = 0; k < 3; ++k) {
        AniFileLayer layer;
        for (int i = 0; i < elements; ++i) {
            AniFileElement e;
            e.kind = ANI_NODE_IMAGE;
            e.start = uint16_t(i * 2);
            if (sprites) {
                e.texture = kSheet;
                e.unit = uint16_t((i + k) % kUnits);
            }
            layer.elements.push_back(e);
        }
        dir.layers.push_back(layer);
    }
    file.motions.push_back({0, {dir}});
    DeclarePools(file);
    const std::vector<uint8_t> bytes = WriteAniFile(file);
    plat::WriteFileAtomic(folder + "/0001.z5a", bytes.data(), bytes.size());
    const std::string oldAnimations = g_config.m_folders[FOLDER_ANIMATION];
    const std::string oldTextures = g_config.m_folders[FOLDER_TEXTURE];
    const bool oldCompressed = g_bUseCompressedFiles, oldPack = g_bUsePackFile;
    g_config.m_folders[FOLDER_ANIMATION] = folder;
    g_config.m_folders[FOLDER_TEXTURE] = folder;
    g_bUseCompressedFiles = false;
    g_bUsePackFile = false;
    GetDisplaySettings().screenWidth = 800;
    GetDisplaySettings().screenHeight = 600;
    CTexImageMgr textures;
    CObjSpriteMgr spriteSets;
    if (sprites) {
        WriteSheet(folder);
        g_pTexImageMgr = &textures;
        g_pObjSpriteMgr = &spriteSets;
    }

    plat::FakeClock clock(1000);
    plat::ScopedClock scoped(clock);
    {
        CAniMgr mgr;
        g_pAniMgr = &mgr;
        std::vector<std::unique_ptr<CAniObject>> list;
        for (int i = 0; i < objects; ++i) {
            auto o = std::make_unique<CAniObject>();
            o->SetAnimation(1);
            o->SetMotion(0);
            if (sprites) o->SetScreenPosition(20 + i % 700, 40 + i / 700 * 50, 0);
            o->Play(true);
            clock.Advance(7);
            list.push_back(std::move(o));
        }
        for (auto _ : state) {
            clock.Advance(33);
            for (auto& o : list) o->Update();
        }
        state.SetItemsProcessed(state.iterations() * objects);
        list.clear();
        mgr.ReleaseAll();
        g_pAniMgr = nullptr;
    }
    spriteSets.DeleteAllChildren();
    g_pObjSpriteMgr = nullptr;
    textures.Release();
    g_pTexImageMgr = nullptr;
    g_config.m_folders[FOLDER_ANIMATION] = oldAnimations;
    g_config.m_folders[FOLDER_TEXTURE] = oldTextures;
    g_bUseCompressedFiles = oldCompressed;
    g_bUsePackFile = oldPack;
    std::filesystem::remove_all(folder);
}

void BM_UpdateObjects(benchmark::State& state) {
    UpdateObjects(state, false);
}
BENCHMARK(BM_UpdateObjects)->Args({8, 1000})->Args({64, 1000});

void BM_UpdateSpriteObjects(benchmark::State& state) {
    UpdateObjects(state, true);
}
BENCHMARK(BM_UpdateSpriteObjects)->Args({4, 300})->Args({8, 1000});

}  // namespace
