// Particle trails that follow an animated object (their owner): a fading
// ribbon behind it (kind 0) or afterimages, copies of given animated objects
// left along its path (kind 1). The manager holds them as its children, runs
// and queues them each frame and deletes each once its trail has gone.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/object_mgr.h"

class CAniObject;

enum : uint8_t {
    PARTICLE_RIBBON = 0,
    PARTICLE_AFTERIMAGES = 1,
};

// Kind 0: the two sides of the ribbon; kind 1: the point in x1, y1.
struct ParticlePoint {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t timeMs = 0;
    int32_t cameraX = 0, cameraY = 0;
};

// A ribbon's sample as it is drawn: its two sides on the screen and its
// colour with the sample's age in the alpha.
struct RibbonSides {
    uint32_t timeMs = 0;  // the sample's
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    uint32_t colour = 0;
};

struct ParticleAfterimage {
    CAniObject* object = nullptr;  // owned
    int32_t cameraX = 0, cameraY = 0;
    int32_t x = 0, y = 0;
};

class CParticleObject : public CBaseObject {
public:
    static constexpr int32_t NO_SAMPLE = -9999;
    // A ribbon without a lifetime keeps its newest points only.
    static constexpr size_t MAX_LASTING_POINTS = 64;

    CParticleObject();
    ~CParticleObject() override;

    bool Release() override;
    // Samples the owner; false once the trail is over (no owner, nothing left).
    bool Update() override;
    bool Draw() override;
    int32_t GetX() override;
    int32_t GetY() override;
    int32_t GetLayer() override { return 5; }

    // A new object of the animation, motion and direction for the afterimages to copy.
    CAniObject* AddSourceObject(uint32_t aniId, uint8_t motion, uint8_t direction);
    // One sample of the owner's point (with the clock's time).
    void Sample(int32_t x, int32_t y);
    // The ribbon's samples, oldest first, where they are drawn at the time:
    // each stays at its place on the map as the view moves, and widens
    // from the half-width to the end half-width over its life.
    std::vector<RibbonSides> RibbonAt(uint32_t now) const;

    CAniObject* m_pOwner = nullptr;
    std::vector<CAniObject*> m_sourceObjects;  // owned
    uint8_t m_kind = PARTICLE_RIBBON;
    uint32_t m_lastSampleTime = 0;
    uint32_t m_sampleInterval = 0;
    int32_t m_lastX = NO_SAMPLE, m_lastY = NO_SAMPLE;
    float m_halfWidth = 1.0f, m_endHalfWidth = 1.0f;
    int32_t m_jitter = 0;
    int32_t m_countMin = 1, m_countMax = 2;
    uint32_t m_colour = 0;  // bytes blue, green, red
    int32_t m_lifetime = 0;
    std::vector<ParticlePoint> m_points;  // oldest first
    std::vector<ParticleAfterimage> m_afterimages;

private:
    void DropDeadPoints(uint32_t now);
    void MakeAfterimages();
    void DrawAfterimages();
    void DrawRibbon(uint32_t now);
};

class CParticleMgr : public CObjectMgr {
public:
    CParticleMgr();
    ~CParticleMgr() override;

    // Makes the shared glow texture.
    bool Create() override;
    bool Release() override;

    CParticleObject* CreateParticle(CAniObject* owner, uint8_t kind, uint32_t colour,
                                    uint32_t sampleIntervalMs, int32_t jitter, int32_t lifetimeMs,
                                    float halfWidth, float endHalfWidth);
    // Every particle of the owner lets it go and fades out.
    void RemoveByOwner(CAniObject* owner);
    CParticleObject* FindByOwner(CAniObject* owner);
    // Hands every particle to the render queue.
    void QueueAll();
    // Updates every particle and deletes those whose trail is over.
    void UpdateAll();

    uint32_t GlowTexture() const { return m_glowTexture; }

private:
    template <class Fn>
    void ForEach(Fn&& fn);
    // The particles of each owner in the list's order, so that an effect's
    // look-up or release of its trail takes no walk of every trail: made
    // again once the particles have changed otherwise than by one added or
    // an owner let go here.
    std::unordered_map<const CAniObject*, std::vector<CParticleObject*>> m_byOwner;
    uint64_t m_byOwnerChildren = ~uint64_t(0);
    void MakeOwnerIndex();

    uint32_t m_glowTexture = 0;
};

extern CParticleMgr* g_pParticleMgr;
