// Bursts around the caster and a scatter around the first target: at the
// caster's hit frame several animations appear in a fixed figure (four
// corners, a cross of two rings) or around the target and fly up the screen;
// every target is hit once they have all played or flown off.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "effects/base/effect_player.h"

class CEffectFactory;

// Rows 69, 75 and 76.
void RegisterBurstEffects(CEffectFactory& factory);

inline constexpr uint32_t FOUR_CORNER_ANI = 1065;
inline constexpr uint32_t CROSS_BURST_ANI = 1247;
inline constexpr uint32_t SCATTER_FLIGHT_ANI = 1573;

// What the three share: a phase, hits landed once every piece is done.
class CBurstEffectBase : public CEffectPlayer {
public:
    bool Process() override;
    uint8_t Phase() const { return m_phase; }

protected:
    // Makes the pieces (once, on the first frame).
    virtual void CreateAnis() = 0;
    // The caster's casting motion.
    virtual uint8_t CastingMotion() const = 0;
    // Puts the pieces down at the hit frame.
    virtual void PlaceAnis(CChar* caster, CChar* first) = 0;
    // Moves or updates the pieces; true once every one is done.
    virtual bool StepAnis(CChar* first) = 0;

    uint8_t m_phase = 0;
    uint8_t m_hitsDone = 0;
    uint8_t m_allFinished = 0;
};

// Id 69: four animations at the corners of a diamond around the caster.
class CFourCornerBurstEffect : public CBurstEffectBase {
public:
    static constexpr int COUNT = 4;
    bool Draw() override;
    CAniObject* Ani(int n) const { return m_anis[size_t(n)].get(); }

protected:
    void CreateAnis() override;
    uint8_t CastingMotion() const override { return 4; }
    void PlaceAnis(CChar* caster, CChar* first) override;
    bool StepAnis(CChar* first) override;

    std::array<std::unique_ptr<CAniObject>, COUNT> m_anis;
};

// Id 75: eight lit animations in a cross of two rings around the caster.
class CCrossBurstEffect : public CBurstEffectBase {
public:
    static constexpr int COUNT = 8;
    ~CCrossBurstEffect() override;
    bool Draw() override;
    CAniObject* Ani(int n) const { return m_anis[size_t(n)].get(); }
    int32_t Light(int n) const { return m_lights[size_t(n)]; }

protected:
    void CreateAnis() override;
    uint8_t CastingMotion() const override { return 5; }
    void PlaceAnis(CChar* caster, CChar* first) override;
    bool StepAnis(CChar* first) override;

    std::array<int32_t, COUNT> m_lights{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::unique_ptr<CAniObject>, COUNT> m_anis;
};

// Id 76: five objects appear around the first target and fly up the screen
// at growing speeds.
class CScatterFlightEffect : public CBurstEffectBase {
public:
    static constexpr int COUNT = 5;
    ~CScatterFlightEffect() override;
    bool Draw() override;
    CAniObject* Ani(int n) const { return m_anis[size_t(n)].get(); }
    float Speed(int n) const { return m_speeds[size_t(n)]; }
    bool Done(int n) const { return m_done[size_t(n)] != 0; }

protected:
    void CreateAnis() override;
    uint8_t CastingMotion() const override { return 4; }
    void PlaceAnis(CChar* caster, CChar* first) override;
    bool StepAnis(CChar* first) override;

    std::array<float, COUNT> m_speeds{};
    std::array<float, COUNT> m_accelerations{};
    uint32_t m_stepTime = 0;
    std::array<std::unique_ptr<CAniObject>, COUNT> m_anis;
    std::array<int32_t, COUNT> m_startX{}, m_startY{};
    std::array<uint8_t, COUNT> m_done{};
    uint32_t m_anchorId = 0;  // the target whose draw list holds the pieces
};
