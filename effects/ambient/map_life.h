// The map's own life on the field: drifting clouds, fireflies that carry a
// light through the darkness, and flying creatures that circle over the
// view. The map makes and steps them; the creatures join the draw queue.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "core/base_object.h"

class CAniObject;

class CCloudEffect : public CBaseObject {
public:
    static constexpr int32_t VARIANTS = 3, SLOTS = 100, MAX_ACTIVE = 5;
    static constexpr uint32_t STEP_MS = 33;

    struct Cloud {
        bool active = false;
        float x = 0.0f, y = 0.0f;  // map units
        float speed = 0.0f;
        CAniObject* object = nullptr;  // owned, made on the slot's first use
    };

    CCloudEffect();
    ~CCloudEffect() override;

    bool Create() override;
    bool Release() override;
    bool Update() override;
    bool Draw() override;

    // A cloud when one is due: on screen for the first of a map (initial),
    // else from beyond a side. Only in weather kind 0.
    void CreateClouds(bool initial);
    // The clouds' own numbers (they never reseed the program's rand).
    void Seed(uint32_t seed) { m_random.seed(seed); }
    int32_t ActiveCount() const;
    const Cloud& GetCloud(int32_t i) const { return m_clouds[size_t(i)]; }

private:
    int32_t Rand() { return int32_t(m_random() & 0x7FFF); }

    std::vector<Cloud> m_clouds;
    uint32_t m_lastSpawn = 0, m_lastStep = 0;
    uint32_t m_spawnInterval = 0;
    std::minstd_rand m_random;
};

class CFireflyEffect : public CBaseObject {
public:
    // Its animated object (null when its animation is missing).
    const CAniObject* Object() const { return m_pObject; }
    static constexpr uint32_t STEP_MS = 33, TURN_MS = 2000;

    CFireflyEffect();
    ~CFireflyEffect() override;

    bool Create() override;
    bool Release() override;
    // Adds its light and starts the animation; Hide takes the light away.
    bool Show() override;
    bool Hide() override;
    bool Update() override;
    bool Draw() override;

    bool IsShown() const { return m_lightId != -1; }
    int32_t LightId() const { return m_lightId; }
    float X() const { return m_x; }
    float Y() const { return m_y; }

private:
    void Respawn();

    CAniObject* m_pObject = nullptr;  // owned
    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
    float m_angles[3] = {};
    int32_t m_modes[3] = {1, 1, 1};
    int32_t m_turnRate = 0;
    uint32_t m_lastTurn = 0, m_lastStep = 0;
    int32_t m_lightId = -1;
};

class CFlyingCreature : public CBaseObject {
public:
    // Its animated object (null when its animation is missing).
    const CAniObject* Object() const { return m_pObject; }
    static constexpr uint32_t ANIMATION = 2735;
    // A move of the view farther than this respawns every creature.
    static constexpr float JUMP = 1000.0f;

    CFlyingCreature();
    ~CFlyingCreature() override;

    bool Create() override;
    bool Release() override;
    bool Update() override;
    bool Draw() override;
    int32_t GetX() override;
    int32_t GetY() override;
    int32_t GetLayer() override { return 6; }

    // Placed at (screen) x, y with a new path.
    void RespawnAt(float x, float y);

    // The map's array of them.
    static void CreateArray(int32_t count);
    static void RespawnAll();
    static void UpdateAll();
    static void QueueAll();
    static void FreeObjectArray();
    static const std::vector<CFlyingCreature*>& Array();
    // Where the last UpdateAll found the view.
    static void ResetTrackedPoint();

    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;

private:
    void NewPath();
    void StepPath();

    bool m_active = true;
    CAniObject* m_pObject = nullptr;  // owned
    float m_start[3] = {}, m_point1[3] = {}, m_point2[3] = {};
    int32_t m_step = 0, m_stepCount = 0;
};
