// Skills that put one animation on the first target (or the caster) and hit
// either every target at once or one more target at each hit frame of the
// caster's motion, up to a limit.
#pragma once
#include <cstdint>

#include "effects/classes/target_row_effects.h"

class CEffectFactory;

// Rows 156, 157, 159, 169, 171-174, 176 and 177.
void RegisterTargetHitFamilyEffects(CEffectFactory& factory);

// Each call hits the next entry of the record, up to the limit; entries at
// or past the target count hit nothing but still count.
class CStepwiseHitEffect : public CTargetHitRowEffect {
public:
    CStepwiseHitEffect(const TargetHitRow& row, int32_t limit);
    bool HitAllTargets(bool endAfterwards) override;
    int32_t NextTarget() const { return m_nextTarget; }

private:
    int32_t m_limit;
    int32_t m_nextTarget = 0;
};

class CTargetFlashEffect : public CTargetHitRowEffect {
public:
    CTargetFlashEffect();
};
class CCasterGlowEffect : public CTargetHitRowEffect {
public:
    CCasterGlowEffect();
};
class CTargetRiseEffect : public CTargetHitRowEffect {
public:
    CTargetRiseEffect();
};
class CTargetImpactEffect : public CTargetHitRowEffect {
public:
    CTargetImpactEffect();
};
class CChainStrikeEffect : public CStepwiseHitEffect {
public:
    CChainStrikeEffect();
};
class CFiveStrikeEffect : public CStepwiseHitEffect {
public:
    CFiveStrikeEffect();
};
class CRandomSlashEffect : public CStepwiseHitEffect {
public:
    CRandomSlashEffect();
};
class CTripleStrikeEffect : public CStepwiseHitEffect {
public:
    CTripleStrikeEffect();
};
class CSingleStrikeEffect : public CStepwiseHitEffect {
public:
    CSingleStrikeEffect();
};

// Id 177: every target once, however often it is asked.
class CSweepStrikeEffect : public CTargetHitRowEffect {
public:
    CSweepStrikeEffect();
    bool HitAllTargets(bool endAfterwards) override;

private:
    int32_t m_nextTarget = 0;
};
