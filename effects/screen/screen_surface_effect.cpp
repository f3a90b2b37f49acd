/*
 * Zooms the screen by stretching part of the back surface over all of it, going in toward a point
 * or coming back out. Create sets up a work surface, Start sets the point, scale and clock, and
 * each Draw works out the source rectangle for the time elapsed. Drawing depends on the active
 * flag and not on the finished one, so a zoom that is not released holds its last view after it
 * has finished.
 */
#include "effects/screen/screen_surface_effect.h"

#include <algorithm>
#include <cmath>

#include "effects/screen/screen_drawing.h"
#include "graphics/direct_draw.h"
#include "graphics/surface_resource.h"
#include "platform/clock.h"

namespace rs = plat::raster;

namespace {
// The zoom's surface lives in video memory.
constexpr uint32_t kZoomSurfaceCaps = 16384;

// An edge of the zoom's source rectangle, rounded half away from zero. A
// scale far beyond any screen holds it where the rectangle's sums cannot
// overflow; no number gives 0.
int32_t RoundEdge(double v) {
    constexpr double kFar = double(1 << 24);
    if (!(v == v)) return 0;
    return int32_t(std::lround(std::clamp(v, -kFar, kFar)));
}
}  // namespace

CScreenSurfaceEffect::CScreenSurfaceEffect() = default;

CScreenSurfaceEffect::~CScreenSurfaceEffect() {
    CScreenSurfaceEffect::Release();
}

bool CScreenSurfaceEffect::Create() {
    m_kind = SCREEN_EFFECT_SURFACE;
    m_release = 1;
    m_centreX = m_centreY = 0;
    m_scale = 1.0f;
    m_active = 0;
    m_pSurface.reset();
    if (g_pDirectDraw) {
        auto surface = std::make_unique<CSurfaceResource>(g_pDirectDraw);
        if (surface->CreateOffscreen(screenfx::ScreenWidth(), screenfx::ScreenHeight(), kZoomSurfaceCaps))
            m_pSurface = std::move(surface);
    }
    return true;
}

void CScreenSurfaceEffect::Start(uint8_t release, uint32_t durationMs, int32_t x, int32_t y, float scale) {
    m_release = release;
    m_duration = durationMs;
    m_scale = scale;
    m_running = 1;
    m_finished = 0;
    m_startTime = plat::timeGetTime();
    // The point is given on an 800 x 600 grid and scaled to the screen: x = 400 on a screen 1024
    // wide gives 512.
    m_centreX = RoundEdge(double(x) * 0.00125 * screenfx::ScreenWidth());
    m_centreY = RoundEdge(double(y) * 0.0016666667 * screenfx::ScreenHeight());
    m_active = 1;
}

bool CScreenSurfaceEffect::Release() {
    m_pSurface.reset();
    return true;
}

rs::Rect CScreenSurfaceEffect::SourceRect(float p, float scale, int32_t x, int32_t y, int32_t width,
                                          int32_t height) {
    // Each edge moves toward the point by k - 1 times its distance from it. With width 800, point
    // 400 and k = 1.5, left is 200 and right is 1600 - 1000 = 600. At k = 1 the source is the
    // whole screen.
    const double k = double(p) * (double(scale) - 1.0) + 1.0;
    const double cx = x, cy = y, w = width, h = height;
    rs::Rect r;
    r.left = -RoundEdge(cx - cx * k);
    r.top = -RoundEdge(cy - cy * k);
    r.right = 2 * width - RoundEdge((w - cx) * k + cx);
    r.bottom = 2 * height - RoundEdge((h - cy) * k + cy);
    // At k = 2 both edges meet, 400 and 400 in that case, and one pixel is kept so that the source
    // is not empty.
    if (r.left == r.right) ++r.right;
    if (r.top == r.bottom) ++r.bottom;
    return r;
}

bool CScreenSurfaceEffect::Draw() {
    if (!m_active) return true;
    const uint32_t duration = m_duration ? m_duration : 1;
    float p = float(plat::timeGetTime() - m_startTime) / float(duration);
    if (p > 1.0f) {
        m_finished = 1;
        m_running = 0;
        if (m_release) {
            m_active = 0;
            return true;
        }
        p = 1.0f;
    } else if (m_release) {
        // With release set the zoom runs backward, from full scale to the plain picture, and then
        // stops drawing.
        p = 1.0f - p;
    }
    CSurfaceResource* back = screenfx::BackSurface();
    if (!back) return true;
    const int32_t w = screenfx::ScreenWidth(), h = screenfx::ScreenHeight();
    const rs::Rect source = SourceRect(p, m_scale, m_centreX, m_centreY, w, h);
    const rs::Rect whole{0, 0, w, h};
    if (m_pSurface) {
        // Going through the work surface keeps the stretch from reading pixels it has already
        // overwritten.
        back->StretchBltTo(m_pSurface.get(), whole, source);
        m_pSurface->StretchBltTo(back, whole, whole);
    } else {
        back->StretchBltTo(back, whole, source);
    }
    return true;
}
