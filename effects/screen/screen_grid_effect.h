// The ripple: the picture captured into 256 x 256 textures and drawn over a
// grid of cells whose vertices a ring of waves lifts and shades, growing
// from the screen centre (and with shrink set, shrinking back).
#pragma once
#include <cstdint>
#include <vector>

#include "effects/screen/screen_effect.h"
#include "platform/raster/device3d.h"

class CScreenGridEffect : public CScreenEffect {
public:
    static constexpr int32_t BLOCK = 256;

    CScreenGridEffect();
    ~CScreenGridEffect() override;

    // Kind 2, cells 16 x 16, shrink 1, amplitude 6, period 1; builds the grid.
    bool Create() override;
    // Makes the textures when missing; the first Draw after it captures the
    // picture and runs the ripple. A reach of 0 or less, or a number that is
    // not finite, is refused (false, nothing started).
    bool Start(uint8_t shrink, uint32_t durationMs, float amplitude, float period, float reach);
    bool Release() override;
    bool Draw() override;

    int32_t BlocksAcross() const { return m_blocksAcross; }
    int32_t BlocksDown() const { return m_blocksDown; }
    const std::vector<plat::raster::LitVertex>& Vertices() const { return m_vertices; }
    const std::vector<plat::raster::LitVertex>& Pristine() const { return m_pristine; }
    // The texture format the capture uses (kTexR5G6B5, kTexX1R5G5B5 or kTexA4R4G4B4).
    int32_t TextureFormat() const;
    uint32_t Texture(int32_t block) const {
        return block >= 0 && size_t(block) < m_textures.size() ? m_textures[size_t(block)] : 0;
    }
    bool IsCaptured() const { return m_captured != 0; }

    // The ring's radius at t (elapsed / duration) for the reach, held at
    // INT32_MAX.
    static int32_t Radius(float t, uint8_t shrink, float reach);
    // Lifts the working vertices for the radius and phase and shades them:
    // the light of the slopes is added to the picture (a level grid keeps
    // the picture as it was).
    void Shape(int32_t radius, int32_t phase);
    // Level, unlit cells show their part of the captured picture unchanged:
    // copied straight from the texture instead of drawn as two triangles
    // when the texture has the screen's format (on by default).
    void SetLevelCellCopy(bool on) { m_copyLevelCells = on; }

private:
    void BuildGrid();
    void FreeTextures();
    void Capture();
    bool IsLevelCell(size_t cell) const;
    // Draws the block: its level cells copied when the texture allows it,
    // the others as triangles.
    void DrawBlock(int32_t block);

    int32_t m_cellWidth = 16, m_cellHeight = 16;
    int32_t m_blocksAcross = 0, m_blocksDown = 0;
    std::vector<plat::raster::LitVertex> m_vertices, m_pristine;
    std::vector<uint16_t> m_indices;  // 0, 1, 2, ... for one block
    std::vector<uint32_t> m_textures;
    std::vector<float> m_light;  // per grid corner while shading
    std::vector<uint16_t> m_lightCount;
    uint8_t m_shrink = 1;
    float m_amplitude = 6.0f;
    float m_period = 1.0f;
    float m_reach = 1.0f;
    uint8_t m_captured = 0;
    bool m_copyLevelCells = true;
    std::vector<uint16_t> m_drawnIndices;  // per block, the cells drawn as triangles
};
