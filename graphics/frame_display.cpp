/*
 * Opens and closes each frame on the display and converts points between the window and the
 * stretched picture. BeginScene starts the frame's account, clears the render surface and sets the
 * 3D states; EndScene draws the colour overlay while the account is still open, closes it and
 * presents. The methods reach the display through g_pDirectDraw and g_pDirect3D and test them
 * first, so they can be called while no display exists. The surface and texture caches are also
 * made and destroyed here.
 */
#include "graphics/frame_display.h"

#include <memory>

#include "core/app_state.h"
#include "core/config.h"
#include "core/resource_cache.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/surface_resource.h"

namespace {

// The frame-stretch user option.
constexpr size_t kOptionStretchFrame = 34;

// These own the caches; g_pSurfaceCache and g_pTextureCache are plain pointers to the same
// objects.
std::unique_ptr<CResourceCache> g_surfaceCacheOwner, g_textureCacheOwner;

}  // namespace

void CFrameDisplay::ClearPrimary() {
    if (g_pDirectDraw && g_pDirectDraw->GetPrimarySurface())
        g_pDirectDraw->GetPrimarySurface()->FillSurface(0, nullptr);
}

bool CFrameDisplay::IsSurfaceLost() {
    return g_pDirectDraw && g_pDirectDraw->IsSurfaceLost();
}

void CFrameDisplay::RestoreSurface() {
    if (!g_pDirectDraw) return;
    g_pDirectDraw->RestoreSurface();
    if (g_pDirect3D) g_pDirect3D->ResetDevice();
}

bool CFrameDisplay::BeginScene() {
    if (!g_pDirectDraw) return false;
    GetDisplaySettings().frameStretch = g_options.GetByte(kOptionStretchFrame) != 0;
    // A missing device gets one attempt at a reset. When that fails the frame is given up before
    // its account is opened or anything is cleared.
    if (g_pDirect3D && !g_pDirect3D->Device() && !g_pDirect3D->ResetDevice()) return false;
    // The frame's writes onto its target are accounted for from its clear to its present.
    CSurfaceResource* target = g_pDirectDraw->GetRenderSurface();
    if (plat::DrawDevice* device = g_pDirectDraw->Device())
        device->Frames().BeginFrame(target && target->Surface() ? &target->Surface()->Pixels() : nullptr);
    g_pDirectDraw->ClearRenderSurface(0);
    if (g_pDirect3D) g_pDirect3D->InitRenderStates();
    return true;
}

void CFrameDisplay::EndScene(uint8_t presentOption) {
    if (!g_pDirectDraw) return;
    // The full-screen colour overlay of the primary surface (fades and screen effects).
    CSurfaceResource* primary = g_pDirectDraw->GetPrimarySurface();
    // A tint alpha of 0 means no overlay, so the fill is left out.
    if (primary && primary->TintAlpha() && g_pDirect3D) {
        const CDisplaySettings& s = GetDisplaySettings();
        // Packed as alpha, red, green, blue from the top byte down: alpha 128 with full red gives
        // 0x80FF0000.
        const uint32_t colour = uint32_t(primary->TintAlpha()) << 24 | uint32_t(primary->TintRed()) << 16 |
                                uint32_t(primary->TintGreen()) << 8 | primary->TintBlue();
        g_pDirect3D->FillRect(0, 0, s.screenWidth, s.screenHeight, colour);
    }
    // A frame left out leaves the target as it was: the present finds it so by its version.
    if (plat::DrawDevice* device = g_pDirectDraw->Device()) device->Frames().EndFrame();
    g_pDirectDraw->Present(presentOption != 0);
}

void CFrameDisplay::OnWindowMoved() {
    if (g_pDirectDraw) g_pDirectDraw->UpdateWindowRect(g_hMainWnd);
}

bool CreateGraphicsCaches() {
    g_surfaceCacheOwner = std::make_unique<CResourceCache>();
    g_textureCacheOwner = std::make_unique<CResourceCache>();
    g_surfaceCacheOwner->SetBudget(307300000);
    g_textureCacheOwner->SetBudget(335544320);
    g_pSurfaceCache = g_surfaceCacheOwner.get();
    g_pTextureCache = g_textureCacheOwner.get();
    return true;
}

// The global pointers are cleared first, so code that runs while the caches are destroyed finds
// null and not a dying object.
void DestroyGraphicsCaches() {
    g_pSurfaceCache = nullptr;
    g_pTextureCache = nullptr;
    g_textureCacheOwner.reset();
    g_surfaceCacheOwner.reset();
}

// Leaves the point as it is when no stretched window is reported. The products are 64-bit so that
// a large coordinate cannot overflow.
void CFrameDisplay::WindowToPicture(int32_t* x, int32_t* y) {
    int32_t width = 0, height = 0;
    if (!g_pDirectDraw || !g_pDirectDraw->StretchedPictureWindow(&width, &height)) return;
    *x = int32_t(int64_t(*x) * kPictureWidth / width);
    *y = int32_t(int64_t(*y) * kPictureHeight / height);
}

// With a picture 800 wide in a window 1000 wide, x = 3 becomes 4, and WindowToPicture turns 4 back
// into 3. Rounded down it would become 3 and come back as 2.
void CFrameDisplay::PictureToWindow(int32_t* x, int32_t* y) {
    int32_t width = 0, height = 0;
    if (!g_pDirectDraw || !g_pDirectDraw->StretchedPictureWindow(&width, &height)) return;
    // Rounded up, so that the window's point maps back onto the same one.
    *x = int32_t((int64_t(*x) * width + kPictureWidth - 1) / kPictureWidth);
    *y = int32_t((int64_t(*y) * height + kPictureHeight - 1) / kPictureHeight);
}
