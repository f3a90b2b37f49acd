// The map's weather and life served by the effects: the rain, snow and
// falling objects its weather kinds switch, the fireflies, the clouds, and
// the flying creatures of its particle emitter.
#pragma once
#include "world/map/map_services.h"

class CCloudEffect;
class CFallingObjectEffect;
class CFireflyEffect;
class CRainEffect;

class CFieldEffects : public IFieldEffects {
public:
    std::unique_ptr<IFieldEffect> MakeEffect(FieldEffectKind kind) override;
    // The emitter's particles are the flying creatures.
    void FillParticleEmitter(int32_t count) override;
    void EmptyParticleEmitter() override;
    void StepParticleEmitter() override;
    void DrawParticleEmitter() override;
    // The particle manager's trails.
    void DeleteAllParticles() override;
};

// The rain, the falling objects, the firefly or the clouds an effect
// MakeEffect made stands for (null for an effect of another kind): where its
// drops and objects are, for whoever looks at the field.
const CRainEffect* RainOf(const IFieldEffect* effect);
const CFallingObjectEffect* FallingObjectsOf(const IFieldEffect* effect);
const CFireflyEffect* FireflyOf(const IFieldEffect* effect);
const CCloudEffect* CloudsOf(const IFieldEffect* effect);
