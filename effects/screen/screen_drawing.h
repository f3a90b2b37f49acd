// What the full-screen effects share: the back surface they capture and
// draw over, screen pixels in Direct3D world units, blocks of the picture
// copied into textures, and lit-vertex triangles drawn with a blend and a
// cull mode.
#pragma once
#include <cstdint>

#include "platform/raster/device3d.h"

class CSurfaceResource;

namespace screenfx {

// The surface the frame is drawn on (the Direct3D render target), or null.
CSurfaceResource* BackSurface();
// The screen's size in pixels.
int32_t ScreenWidth();
int32_t ScreenHeight();
// A screen pixel in world units of the Direct3D view (the view's size is
// 10 x 7.5 without the Direct3D layer).
float WorldX(float px);
float WorldY(float py);

// A texture of the size and format (kTexR5G6B5, ...), 0 when it cannot be made.
uint32_t MakeTexture(int32_t width, int32_t height, int32_t format);
void ReleaseTexture(uint32_t& id);
// Copies the rectangle of the back surface (cut to the screen) to the
// texture's top left, converting to the texture's format. False when either
// is missing.
bool CaptureToTexture(uint32_t textureId, int32_t x, int32_t y, int32_t width, int32_t height);

enum class Cull : uint8_t { kNone, kClockwise, kCounterClockwise };
// Draws an indexed triangle list with the texture (0: none) in the blend
// mode of CDirect3D::SetBlendMode and the cull mode; the device's cull mode
// is put back afterwards.
void DrawTriangles(const plat::raster::LitVertex* vertices, int count, const uint16_t* indices,
                   int indexCount, uint32_t textureId, uint8_t blendMode, Cull cull);

}  // namespace screenfx
