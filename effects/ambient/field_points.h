// Where the map's weather and life stand: the view's scroll position and a
// screen point turned into map units through its tile.
#pragma once
#include <cstdint>

#include "anim/iso_view.h"

namespace ambient {

// The map's scroll position; (0, 0) without a map.
IsoPoint Camera();
// The screen point's tile in map units (tile x × 24, tile y × 12); false
// without a map.
bool ScreenToMap(int32_t x, int32_t y, float* mapX, float* mapY);

}  // namespace ambient
