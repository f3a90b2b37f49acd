// The trails' drawing: a triangle strip of lit vertices (two a trail point)
// drawn additively, once with each cull mode so that both faces show.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/raster/device3d.h"

namespace trails {

void DrawStrip(const std::vector<plat::raster::LitVertex>& vertices, uint32_t textureId);

}  // namespace trails
