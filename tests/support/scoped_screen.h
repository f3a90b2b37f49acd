// The screen's size as a test found it, put back when the test ends, with a
// size set for a while: the display settings and the configuration alike, as
// the program keeps them. kScreenSizes are the sizes the game runs at.
#pragma once
#include <cstdint>
#include <utility>

#include "core/config.h"
#include "graphics/display_settings.h"

namespace qmtest {

inline constexpr std::pair<int32_t, int32_t> kScreenSizes[] = {{800, 600}, {1024, 768}};

class ScopedScreen {
public:
    ScopedScreen()
        : m_saved(GetDisplaySettings()), m_width(g_config.m_screenWidth), m_height(g_config.m_screenHeight) {}
    ~ScopedScreen() {
        GetDisplaySettings() = m_saved;
        g_config.m_screenWidth = m_width;
        g_config.m_screenHeight = m_height;
    }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;

    void Set(int32_t width, int32_t height) {
        GetDisplaySettings().screenWidth = g_config.m_screenWidth = width;
        GetDisplaySettings().screenHeight = g_config.m_screenHeight = height;
    }

private:
    CDisplaySettings m_saved;
    int32_t m_width, m_height;
};

}  // namespace qmtest
