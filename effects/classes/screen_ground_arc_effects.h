// Skills that strike through the screen, the ground or the air: a strike
// that zooms the screen for the user's own caster and bursts on every
// target, a bolt that crosses to the target cell and bursts there, a missile
// to the cell, a shot that arcs over onto the target, the casting player's
// banner, and two flashes on the caster.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/caster_hit_ani_effect.h"
#include "effects/base/effect_player.h"
#include "effects/base/missile_effect.h"

class CEffectFactory;

// Rows 1, 6, 9, 14, 33, 35 and 170.
void RegisterScreenGroundArcEffects(CEffectFactory& factory);

inline constexpr uint32_t STRIKE_TARGET_ANI = 3220;
inline constexpr uint32_t GROUND_BOLT_ANI = 3195;
inline constexpr uint32_t CELL_MISSILE_ANI = 3218;
inline constexpr uint32_t ARC_SHOT_ANI = 3219;
inline constexpr uint32_t SCREEN_BANNER_ANI = 3207;
inline constexpr int32_t EFFECT_TARGET_SLOTS = 255;

// Id 1: motion 11; at the second hit counter the screen zooms in and out
// (for the user's own caster), then every target gets a burst and its hit
// when the burst has played.
class CScreenStrikeEffect : public CEffectPlayer {
public:
    CScreenStrikeEffect();
    ~CScreenStrikeEffect() override;
    bool Process() override;
    int32_t Phase() const { return m_phase; }

private:
    void ZoomStep(uint8_t& started, uint8_t release);
    void StrikeStep(CChar* caster);

    std::unique_ptr<CAniObject> m_anis[EFFECT_TARGET_SLOTS];
    // Whose draw list each burst is in: the use's record may go first.
    uint32_t m_aniTargetIds[EFFECT_TARGET_SLOTS] = {};
    uint8_t m_hitDone[EFFECT_TARGET_SLOTS] = {};
    int32_t m_phase = 1;
    int32_t m_stepCounter = 0;
    uint32_t m_stepTime = 0;
    uint32_t m_zoomTime = 0;
    uint8_t m_firstZoom = 0;
    uint8_t m_secondZoom = 0;
    uint8_t m_anisMade = 0;
    // The scene's zoom holds in on this strike's start until its way out
    // starts: a strike cut short lets go of it.
    uint8_t m_zoomHeld = 0;
};

// Id 6: a bolt from the caster to the target cell, a burst there, then a
// burst on every target and all hits.
class CGroundBurstEffect : public CEffectPlayer {
public:
    CGroundBurstEffect();
    ~CGroundBurstEffect() override;
    bool Draw() override;
    bool Process() override;
    uint8_t Phase() const { return m_phase; }
    CAniObject* Bolt() const { return m_pBolt.get(); }

private:
    uint32_t m_stepTime = 0;
    uint8_t m_phase = 0;
    float m_speed = 5.0f;
    float m_acceleration = 2.0f;
    int32_t m_pointX = 0;
    int32_t m_pointY = 0;
    std::unique_ptr<CAniObject> m_pBolt;
    std::unique_ptr<CAniObject> m_anis[EFFECT_TARGET_SLOTS];
};

// Id 9: a missile to the target cell.
class CCellMissileEffect : public CMissileEffect {
public:
    CCellMissileEffect();
    bool Draw() override { return DrawMissile(); }
    bool AttachLight() override;
};

// Id 14: a shot that arcs 300 pixels high onto the first target in 30 steps.
class CArcShotEffect : public CEffectPlayer {
public:
    CArcShotEffect();
    ~CArcShotEffect() override;
    bool Draw() override;
    bool Process() override;
    CAniObject* Shot() const { return m_pShot.get(); }

private:
    uint32_t m_launchTime = 0;
    uint8_t m_launched = 0;
    uint8_t m_arrived = 0;
    int32_t m_frameCount = 30;
    uint8_t m_castingMotion = 4;
    std::unique_ptr<CAniObject> m_pShot;
};

class CEffect33 : public CCasterHitAniEffect {
public:
    CEffect33();
};

// Id 35: the casting player's banner, sliding in; it fades in at the cast
// and out at its end. Other players' casts run it unseen.
class CScreenBannerEffect : public CEffectPlayer {
public:
    CScreenBannerEffect();
    ~CScreenBannerEffect() override;
    bool Draw() override;
    bool Process() override;
    bool End() override;
    void ResetPhase() override;
    void NextPhase() override;
    int32_t Phase() const { return m_phase; }
    int32_t SlideOffset() const { return m_slideOffset; }
    // The opacity 0..1 of the current phase at a time.
    float Opacity(uint32_t now) const;

private:
    int32_t m_phase = 0;
    std::unique_ptr<CAniObject> m_pAni1;
    std::unique_ptr<CAniObject> m_pAni2;
    uint32_t m_phase1Time = 0;
    uint32_t m_phase2Time = 0;
    uint8_t m_anisMade = 0;
    float m_slideStep = -100.0f;
    int32_t m_slideOffset = 0;
    int32_t m_slideLimit = -175;
};

class CEffect170 : public CCasterHitAniEffect {
public:
    CEffect170();
};
