// The transform that takes a target's pixel positions to the unit square, as
// a test draws in pixels: x 0..width to -1..1, y 0..height to 1..-1.
#pragma once
#include "platform/raster/device3d.h"

namespace qmtest {

inline plat::raster::Matrix4 PixelsToUnitSquare(float width, float height) {
    plat::raster::Matrix4 m{};
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = -2.0f / height;
    m.m[2][2] = 1;
    m.m[3][0] = -1;
    m.m[3][1] = 1;
    m.m[3][3] = 1;
    return m;
}

}  // namespace qmtest
