// The break-up of the picture into triangular shards that turn over from
// the screen's edges toward its centre and then spread outward.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/screen/screen_effect.h"
#include "platform/raster/device3d.h"

class CScreenParticleEffect : public CScreenEffect {
public:
    struct Shard {
        plat::raster::LitVertex vertices[6];  // front triangle, back triangle
        uint32_t texture = 0;
        float angle = 0.0f;  // degrees
        float axis[3] = {};
        float centreX = 0.0f, centreY = 0.0f;  // world units
    };

    CScreenParticleEffect();
    ~CScreenParticleEffect() override;

    bool Create() override;
    // cellsAcross x cellsDown cells of two shards each; the shards spread
    // after spreadMs and the effect ends after endMs. Without cells the
    // effect finishes at once.
    void Start(int32_t cellsAcross, int32_t cellsDown, int32_t spreadMs, int32_t endMs);
    bool Release() override;
    bool Update() override;
    bool Draw() override;

    const std::vector<Shard>& Shards() const { return m_shards; }

    // One turn of the shards outside the radius for the time elapsed.
    void Turn(uint32_t elapsedMs);
    // The shards outside the radius for the time elapsed move outward.
    void Spread(uint32_t elapsedMs);

private:
    void Build();
    void Colour();
    void FreeShards();

    std::vector<Shard> m_shards;
    int32_t m_params[4] = {};
};
