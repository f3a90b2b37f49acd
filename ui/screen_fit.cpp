/*
 * Clamps each axis alone; the outer max wins, so a box larger than the screen starts at 0.
 */
#include "ui/screen_fit.h"

#include <algorithm>

#include "graphics/display_settings.h"

ScreenPoint FitOnScreen(int32_t x, int32_t y, int32_t width, int32_t height) {
    const CDisplaySettings& screen = GetDisplaySettings();
    return {std::max(0, std::min(x, screen.screenWidth - width)),
            std::max(0, std::min(y, screen.screenHeight - height))};
}
