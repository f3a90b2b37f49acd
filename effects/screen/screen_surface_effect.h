// The zoom into a point of the picture: each frame a shrinking (or, on the
// way back, growing) rectangle of the back surface is stretched over the
// whole screen. The game scene owns one that effect classes start; the event
// manager another.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/screen/screen_effect.h"
#include "platform/raster/surface.h"

class CSurfaceResource;

class CScreenSurfaceEffect : public CScreenEffect {
public:
    CScreenSurfaceEffect();
    ~CScreenSurfaceEffect() override;

    // Kind 3, release on, centre 0, 0, scale 1, inactive; makes the
    // screen-sized surface the zoom is stretched into.
    bool Create() override;
    // x and y are given for an 800 x 600 screen. With release set the zoom
    // goes back out over the duration and stops drawing at its end; without
    // it the zoom holds the last frame.
    void Start(uint8_t release, uint32_t durationMs, int32_t x, int32_t y, float scale);
    void Stop() { m_active = 0; }
    bool Release() override;
    // One frame of the zoom over the back surface, while active.
    bool Draw() override;

    bool IsActive() const { return m_active != 0; }
    int32_t CentreX() const { return m_centreX; }
    int32_t CentreY() const { return m_centreY; }

    // The rectangle of the back surface stretched over the screen of
    // width x height at progress p (0..1) for the scale and the centre.
    static plat::raster::Rect SourceRect(float p, float scale, int32_t x, int32_t y, int32_t width,
                                         int32_t height);

private:
    int32_t m_centreX = 0, m_centreY = 0;
    uint8_t m_release = 1;
    float m_scale = 1.0f;
    uint8_t m_active = 0;
    std::unique_ptr<CSurfaceResource> m_pSurface;
};
