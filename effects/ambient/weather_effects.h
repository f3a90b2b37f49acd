// The map's weather: rain with its sound, thunder and lightning, snow, and
// falling objects. Rain and snow write their pixels straight into the locked
// back surface; falling objects are animated objects. The map switches them
// by its weather kind (1 rain, 2 snow, 5 falling objects) and sets their
// strength, which each follows a little per step.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_object.h"

class CAniObject;

// The slot of the looping rain sound and its sounds for the levels 0-4.
inline constexpr uint32_t RAIN_SOUND_SLOT = 10000;
inline constexpr uint32_t RAIN_LEVEL_SOUNDS[5] = {51, 49, 48, 47, 50};
inline constexpr uint32_t THUNDER_SOUNDS[3] = {53, 54, 55};

class CRainEffect : public CBaseObject {
public:
    static constexpr uint32_t STEP_MS = 30;
    static constexpr int32_t MAX_DROPS = 400;
    static constexpr uint32_t FLASH_MS = 60;

    struct Drop {
        bool alive = true;
        float x = 0.0f, y = 0.0f;  // screen pixels
        int32_t state = 0;         // 0 falling, 1 splash
        int32_t splashSteps = 0;
        int32_t length = 10;
    };

    bool Create() override;
    // The rain sound stops and the extra darkness goes.
    bool Release() override;
    bool Update() override;
    // Streaks and splashes into the locked back surface.
    bool Draw() override;

    // A current of 0 also forgets the sound level.
    void SetIntensity(float current, float target);
    float GetIntensity() const { return m_intensity; }
    float GetTarget() const { return m_target; }
    int32_t GetSoundLevel() const { return m_soundLevel; }
    // The drops that take part at the intensity.
    int32_t ActiveDrops() const;
    const std::vector<Drop>& Drops() const { return m_drops; }

private:
    void Respawn(Drop& d);

    std::vector<Drop> m_drops;
    float m_intensity = 0.0f, m_target = 0.0f;
    int32_t m_soundLevel = -1;
    uint32_t m_lastStep = 0;
    uint32_t m_flashUntil = 0;
    bool m_flashing = false;
    int32_t m_cameraX = 0, m_cameraY = 0;
};

class CSnowEffect : public CBaseObject {
public:
    static constexpr int32_t FLAKES = 1000;

    struct Flake {
        bool alive = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int32_t angle = 0;
        float speed = 0.0f;
        int32_t size = 0;
    };

    bool Create() override;
    bool Update() override;
    bool Draw() override;

    void SetIntensity(float current, float target);
    float GetIntensity() const { return m_intensity; }
    float GetTarget() const { return m_target; }
    const std::vector<Flake>& Flakes() const { return m_flakes; }

private:
    void Respawn(Flake& f);

    std::vector<Flake> m_flakes;
    float m_intensity = 0.0f, m_target = 0.0f;
    uint32_t m_lastStep = 0;
};

class CFallingObjectEffect : public CBaseObject {
public:
    static constexpr int32_t SLOTS = 30;
    static constexpr uint32_t ANIMATION = 4691;
    static constexpr uint32_t STEP_MS = 33;

    struct Slot {
        bool active = false;
        CAniObject* object = nullptr;  // owned, made on the slot's first use
        float x = 0.0f, y = 0.0f;      // map units
        float speed = 0.0f;
    };

    CFallingObjectEffect();
    ~CFallingObjectEffect() override;

    bool Create() override;
    bool Release() override;
    bool Update() override;
    bool Draw() override;

    void SetLevel(float level, float target);
    float GetLevel() const { return m_level; }
    float GetTarget() const { return m_target; }
    int32_t ActiveCount() const;
    const Slot& GetSlot(int32_t i) const { return m_slots[size_t(i)]; }

private:
    void Spawn(uint32_t now);

    std::vector<Slot> m_slots;
    float m_level = 0.0f, m_target = 0.0f;
    uint32_t m_lastStep = 0, m_lastSpawn = 0, m_spawnDelay = 0;
};
