// Skills whose hits follow the caster's hit frames: a flash on the caster,
// blasts on the target cell in waves, an animation on every target at each
// hit frame, a pose, a slam on the first target while the caster vanishes,
// animations on every target, and three interleaved waves of hits.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/caster_hit_ani_effect.h"
#include "effects/base/effect_player.h"

class CEffectFactory;

// Rows 24, 31, 32, 34, 59, 60 and 95.
void RegisterCasterTimedEffects(CEffectFactory& factory);

// Id 24: an animation at the caster from its hit frame; every target is hit
// when it has played.
class CCasterFlashEffect : public CSingleAniEffect {
public:
    bool Draw() override;
    bool Process() override;

private:
    uint8_t m_phase = 0;
};

// Id 31: an impact on the target cell at each hit frame, the targets hit in
// as many waves as the skill's level says (at least one); the last wave
// takes whatever entries are left.
class CWaveBlastEffect : public CEffectPlayer {
public:
    bool Process() override;
    int32_t WaveCount() const { return m_waveCount; }
    int32_t NextTarget() const { return m_nextTarget; }

private:
    uint8_t m_phase = 0;
    int32_t m_targetCount = 0;
    int32_t m_waveCount = 0;
    int32_t m_nextTarget = 0;
    int32_t m_pointX = 0;
    int32_t m_pointY = 0;
    int32_t m_wavesDone = 0;
};

// Id 32: at each first-counter hit frame an animation on every target and
// its hit (no default spark); ends with the casting motion.
class CCasterStrikeEffect : public CEffectPlayer {
public:
    bool Process() override;
    // The animation on one target.
    virtual bool ShowOnTarget(CChar* target);

protected:
    uint8_t m_castingMotion = 7;
};

// Id 34: the caster poses; nothing else.
class CCasterPoseEffect : public CEffectPlayer {
public:
    bool Process() override;
};

// Id 59: the caster vanishes while an animation plays on the first target;
// then the first entry is hit.
class CTargetSlamEffect : public CEffectPlayer {
public:
    ~CTargetSlamEffect() override;
    bool Process() override;
    // Takes the animation out of the carrier's draw list and deletes it.
    virtual void ReleaseSlamAni();
    CAniObject* Ani() const { return m_pAni.get(); }

private:
    int32_t m_phase = 0;
    uint32_t m_carrierId = 0;
    std::unique_ptr<CAniObject> m_pAni;
};

// Id 60: at the hit frame an animation on every target; all are hit when
// every one has played.
class CAllTargetsAniEffect : public CEffectPlayer {
public:
    CAllTargetsAniEffect();
    ~CAllTargetsAniEffect() override;
    bool Process() override;
    // Takes each animation out of its target's draw list and deletes it.
    virtual void ReleaseTargetAnis();
    // The number of animations: the record's target count.
    virtual void CountObjects();

private:
    uint8_t m_phase = 0;
    uint8_t m_hitsDone = 0;
    int32_t m_objectCount = 0;
    std::unique_ptr<CAniObject> m_anis[255];
    // Whose draw list each animation is in: the use's record may go first.
    uint32_t m_aniTargetIds[255] = {};
    uint8_t m_castingMotion = 5;
};

// Id 95: the targets hit in three interleaved waves, one a hit frame
// (entries past three times a third of the count are left unhit).
class CTripleWaveHitEffect : public CEffectPlayer {
public:
    bool Process() override;
    int32_t NextWave() const { return m_nextWave; }

private:
    int32_t m_waveCount = 3;
    int32_t m_nextWave = 0;
    uint8_t m_castingMotion = 7;
};
