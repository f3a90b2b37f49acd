/*
 * Links the effects to the graphics layers: pixel positions become world units, blocks of the back
 * surface are copied into textures, and triangle lists are drawn with them. The functions keep no
 * state of their own and reach the devices through the global DirectDraw and Direct3D objects.
 * Where such an object is missing, the result is null, zero, false, a skipped call or a default
 * view size.
 */
#include "effects/screen/screen_drawing.h"

#include <algorithm>

#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/math3d.h"
#include "graphics/surface_resource.h"
#include "graphics/texture_resource.h"

namespace screenfx {

namespace rs = plat::raster;

CSurfaceResource* BackSurface() {
    return g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
}

int32_t ScreenWidth() {
    return GetDisplaySettings().screenWidth;
}

int32_t ScreenHeight() {
    return GetDisplaySettings().screenHeight;
}

float WorldX(float px) {
    const float vw = g_pDirect3D ? g_pDirect3D->GetViewWidth() : 10.0f;
    const float w = float(std::max(ScreenWidth(), 1));
    // At 800 pixels and a view 10 units wide a unit is 80 pixels, so pixel 400 gives 5 - 5 = 0,
    // the centre.
    return px / (w / vw) - vw * 0.5f;
}

float WorldY(float py) {
    const float vh = g_pDirect3D ? g_pDirect3D->GetViewHeight() : 7.5f;
    const float h = float(std::max(ScreenHeight(), 1));
    // Pixel rows count downward and world y upward: with 600 rows and a height of 7.5, row 0 gives
    // 3.75 and row 600 gives -3.75.
    return vh * 0.5f - py / (h / vh);
}

uint32_t MakeTexture(int32_t width, int32_t height, int32_t format) {
    if (!g_pDirect3D || width <= 0 || height <= 0) return 0;
    return g_pDirect3D->CreateTexture(0, width, height, format);
}

void ReleaseTexture(uint32_t& id) {
    if (id && g_pDirect3D) g_pDirect3D->ReleaseTexture(id);
    id = 0;
}

bool CaptureToTexture(uint32_t textureId, int32_t x, int32_t y, int32_t width, int32_t height) {
    CSurfaceResource* back = BackSurface();
    CTextureResource* texture = g_pDirect3D && textureId ? g_pDirect3D->GetTexture(textureId) : nullptr;
    if (!back || !back->Surface() || !texture || !texture->Surface()) return false;
    rs::Surface& dst = texture->Surface()->Pixels();
    const rs::Surface& src = back->Surface()->Pixels();
    const rs::Rect sr = rs::Intersect(rs::Rect{x, y, x + width, y + height}, src.Bounds());
    // A block wholly off the screen counts as done and leaves the texture as it was.
    if (sr.Empty()) return true;
    // The part that is left keeps its offset: x = -10 with width 256 reads from column 0 and
    // writes from column 10.
    const rs::Rect dr{sr.left - x, sr.top - y, sr.left - x + sr.Width(), sr.top - y + sr.Height()};
    // Converts between the formats (a 4444 texture takes each channel cut to
    // four bits and an alpha of 15).
    rs::Blit(dst, dr, src, sr, 0);
    return true;
}

void DrawTriangles(const rs::LitVertex* vertices, int count, const uint16_t* indices, int indexCount,
                   uint32_t textureId, uint8_t blendMode, Cull cull) {
    if (!g_pDirect3D || !g_pDirect3D->Device() || count <= 0 || indexCount <= 0) return;
    rs::RenderState& state = g_pDirect3D->Device()->State();
    const rs::CullMode before = state.cull;
    state.cull = cull == Cull::kNone        ? rs::CullMode::kNone
                 : cull == Cull::kClockwise ? rs::CullMode::kClockwise
                                            : rs::CullMode::kCounterClockwise;
    // The vertices are already in world units, so a transform set for an earlier object must not
    // move them.
    Matrix identity;
    SetIdentityMatrix(&identity);
    g_pDirect3D->SetWorldTransform(identity);
    g_pDirect3D->SetBlendMode(blendMode);
    CTextureResource* texture = textureId ? g_pDirect3D->GetTexture(textureId) : nullptr;
    g_pDirect3D->SetTexture(0, texture ? texture : g_pDirect3D->GetWhiteTexture());
    g_pDirect3D->DrawIndexedPrimitive(vertices, count, indices, indexCount);
    state.cull = before;
}

}  // namespace screenfx
