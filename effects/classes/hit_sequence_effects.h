// Skills that tie a series of hits to the caster's hit frames: two hits and
// an animation on the first target, strikes on every target, five bursts
// with one hit, and one spark or numbered impact with each hit.
#pragma once
#include <cstdint>

#include "effects/base/caster_hit_ani_effect.h"
#include "effects/classes/caster_timed_effects.h"

class CEffectFactory;

// Rows 145, 147, 150, 151 and 153.
void RegisterHitSequenceEffects(CEffectFactory& factory);

// Id 145: hit value 0 at the first hit frame, hit value 1 at the next, then
// an animation on the first target.
class CEffect145 : public CSingleAniEffect {
public:
    bool Draw() override;
    bool Process() override;
    // Makes the animation.
    virtual bool CreateAnis();
    uint32_t Phase() const { return m_phase; }

private:
    uint32_t m_phase = 0;
};

// Id 147: the caster strike with motion 5 and its own animation.
class CEffect147 : public CCasterStrikeEffect {
public:
    CEffect147();
    bool ShowOnTarget(CChar* target) override;
};

// Id 150: five bursts at least 100 ms apart on the first target; the hit
// lands with the third.
class CEffect150 : public CEffectPlayer {
public:
    bool Process() override;
    uint8_t BurstCount() const { return m_burstCount; }

private:
    void Burst(CChar* first);

    uint8_t m_shown = 0;
    uint8_t m_burstCount = 0;
    uint32_t m_lastBurstTime = 0;
};

// Ids 151 and 153: at each first-counter hit frame the next entry's hit on
// the first target with a spark (151) or an impact numbered by the hit
// (153). They end when every entry is hit and the motion is over, or when
// the caster's motion is no longer theirs, whatever hits are left.
class CHitSequenceEffect : public CEffectPlayer {
public:
    bool Process() override;
    uint8_t HitIndex() const { return m_hitIndex; }

protected:
    virtual uint32_t SequenceMotion() const = 0;
    virtual void ShowHit(CChar* caster, CChar* first) = 0;

    uint8_t m_hitIndex = 0;
};

class CEffect151 : public CHitSequenceEffect {
protected:
    uint32_t SequenceMotion() const override;
    void ShowHit(CChar* caster, CChar* first) override;
};

class CEffect153 : public CHitSequenceEffect {
protected:
    uint32_t SequenceMotion() const override { return 20; }
    void ShowHit(CChar* caster, CChar* first) override;
};
