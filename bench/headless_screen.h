// The display and the Direct3D layer brought up headless at 800 x 600, as
// the program draws the field, on a clock of the benchmark's own.
#pragma once
#include <memory>

#include "core/resource_cache.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace bench {

// Swaps a recording display in for the current one, then points the global surface cache, texture
// cache and DirectDraw pointers at its own members for as long as it lives. The destructor sets
// those globals to null instead of restoring earlier values, so two of these must not overlap.
struct HeadlessScreen {
    plat::FakeClock clock{1000};
    // Declared after the clock it refers to, so it is destroyed first.
    plat::ScopedClock scoped{clock};
    std::unique_ptr<plat::Display> oldDisplay;
    CResourceCache surfaces, textures;
    std::unique_ptr<CDirectDraw> dd;
    std::unique_ptr<CDirect3D> d3d;

    HeadlessScreen() {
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
    ~HeadlessScreen() {
        // Reverse of the order of creation, while the globals still point at live objects.
        d3d.reset();
        dd.reset();
        g_pDirectDraw = nullptr;
        g_pSurfaceCache = nullptr;
        g_pTextureCache = nullptr;
        // Put back last, once both layers built over the recording display are gone.
        plat::SetDisplay(std::move(oldDisplay));
    }
    // The globals hold addresses of members, so the object must stay where it was built.
    HeadlessScreen(const HeadlessScreen&) = delete;
    HeadlessScreen& operator=(const HeadlessScreen&) = delete;
};

}  // namespace bench
