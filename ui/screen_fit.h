// Placing a menu or box that opens at a point (the pointer, a row) so that it
// lies wholly on the screen, whatever the screen's size.
#pragma once
#include <cstdint>

struct ScreenPoint {
    int32_t x = 0, y = 0;
};

// The top-left corner nearest (x, y) at which a width x height box stands
// wholly on the screen: moved left and up just as far as the screen's right
// and bottom edges ask, never past its left and top edges.
ScreenPoint FitOnScreen(int32_t x, int32_t y, int32_t width, int32_t height);
