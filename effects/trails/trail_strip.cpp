#include "effects/trails/trail_strip.h"

#include "effects/screen/screen_drawing.h"
#include "graphics/direct3d.h"

namespace trails {

void DrawStrip(const std::vector<plat::raster::LitVertex>& vertices, uint32_t textureId) {
    if (vertices.size() < 3 || vertices.size() > 0xFFFF) return;
    // The strip as a list: triangle k is k, k + 1, k + 2, every other one
    // turned so that the strip keeps one winding.
    std::vector<uint16_t> indices;
    indices.reserve((vertices.size() - 2) * 3);
    for (size_t k = 0; k + 2 < vertices.size(); ++k) {
        const uint16_t a = uint16_t(k), b = uint16_t(k + 1), c = uint16_t(k + 2);
        if (k % 2 == 0)
            indices.insert(indices.end(), {a, b, c});
        else
            indices.insert(indices.end(), {b, a, c});
    }
    const int count = int(vertices.size()), n = int(indices.size());
    screenfx::DrawTriangles(vertices.data(), count, indices.data(), n, textureId, 1,
                            screenfx::Cull::kClockwise);
    screenfx::DrawTriangles(vertices.data(), count, indices.data(), n, textureId, 1,
                            screenfx::Cull::kCounterClockwise);
    if (g_pDirect3D) g_pDirect3D->SetBlendMode(0);  // back to normal blending
}

}  // namespace trails
