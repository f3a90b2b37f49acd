// The shatter: the picture cut into 64 x 64 squares, each a thin lit box
// with its part of the picture, falling and turning away frame by frame.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/screen/screen_effect.h"
#include "platform/raster/device3d.h"

class CScreenTextureEffect : public CScreenEffect {
public:
    static constexpr int32_t SQUARE = 64;
    static constexpr int BOX_VERTICES = 24;

    struct Square {
        uint32_t texture = 0;
        plat::raster::LitVertex start[BOX_VERTICES];
        plat::raster::LitVertex working[BOX_VERTICES];
        float velocity[3] = {};
        float spinAxis[3] = {};
        bool gone = false;
    };

    CScreenTextureEffect();
    ~CScreenTextureEffect() override;

    bool Create() override;
    // Captures the picture and cuts it anew; the squares start falling.
    void Restart() override;
    bool Release() override;
    // Moves the squares by the whole 33 ms frames passed since the last step.
    bool Update() override;
    bool Draw() override;

    int32_t SquaresAcross() const { return m_across; }
    int32_t SquaresDown() const { return m_down; }
    const std::vector<Square>& Squares() const { return m_squares; }
    uint32_t FrameCount() const { return m_frame; }

private:
    void FreeSquares();
    void Place(Square& square, uint32_t frame);

    std::vector<Square> m_squares;
    int32_t m_across = 0, m_down = 0;
    uint32_t m_frame = 0;
    uint32_t m_lastStep = 0;
};
