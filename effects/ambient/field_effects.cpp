#include "effects/ambient/field_effects.h"

#include "effects/ambient/map_life.h"
#include "effects/ambient/weather_effects.h"
#include "effects/trails/particle_mgr.h"
#include "world/map/map.h"
#include "world/map/map_data.h"

namespace {

// Rain and snow: the strength is the target intensity, the current kept.
template <class Weather>
class IntensityEffect : public IFieldEffect {
public:
    IntensityEffect() { m_effect.Create(); }
    ~IntensityEffect() override { m_effect.Release(); }
    void SetStrength(int32_t strength) override {
        m_effect.SetIntensity(m_effect.GetIntensity(), float(strength));
    }
    int32_t GetStrength() override { return int32_t(m_effect.GetTarget()); }
    bool IsFadedOut() override { return m_effect.GetIntensity() <= 0.0f && m_effect.GetTarget() <= 0.0f; }
    void Step() override { m_effect.Update(); }
    void Draw() override { m_effect.Draw(); }
    const Weather& Effect() const { return m_effect; }

private:
    Weather m_effect;
};

class FallingEffect : public IFieldEffect {
public:
    FallingEffect() { m_effect.Create(); }
    void SetStrength(int32_t strength) override { m_effect.SetLevel(m_effect.GetLevel(), float(strength)); }
    int32_t GetStrength() override { return int32_t(m_effect.GetTarget()); }
    bool IsFadedOut() override { return m_effect.GetLevel() <= 0.0f && m_effect.GetTarget() <= 0.0f; }
    void Step() override { m_effect.Update(); }
    void Draw() override { m_effect.Draw(); }
    const CFallingObjectEffect& Effect() const { return m_effect; }

private:
    CFallingObjectEffect m_effect;
};

// A firefly shows on 1 and hides on 0.
class FireflyEffect : public IFieldEffect {
public:
    FireflyEffect() { m_effect.Create(); }
    void SetStrength(int32_t strength) override {
        if (strength)
            m_effect.Show();
        else
            m_effect.Hide();
    }
    int32_t GetStrength() override { return m_effect.IsShown() ? 1 : 0; }
    bool IsFadedOut() override { return !m_effect.IsShown(); }
    void Step() override { m_effect.Update(); }
    void Draw() override { m_effect.Draw(); }
    const CFireflyEffect& Effect() const { return m_effect; }

private:
    CFireflyEffect m_effect;
};

// The stage makes its clouds as the map change leaves the camera cleared,
// before the view comes to the player: the first cloud of the map, placed
// at a point of the screen, waits for the view to stand at the player (the
// map ready, its focus settled), so that it lands in sight.
class CloudEffect : public IFieldEffect {
public:
    CloudEffect() { m_effect.Create(); }
    void SetStrength(int32_t) override {}
    int32_t GetStrength() override { return 0; }
    bool IsFadedOut() override { return true; }
    // No cloud comes from beyond the screen before the first has landed.
    void Step() override {
        if (m_firstDue) {
            if (!ViewAtPlayer()) return;
            m_firstDue = false;
            m_effect.CreateClouds(true);
        }
        m_effect.Update();
    }
    void Draw() override { m_effect.Draw(); }
    const CCloudEffect& Effect() const { return m_effect; }

private:
    static bool ViewAtPlayer() {
        const CMapData* data = g_pMap ? g_pMap->GetMapData() : nullptr;
        return data && g_pMap->IsReady() && data->IsFocusSettled();
    }

    CCloudEffect m_effect;
    bool m_firstDue = true;
};

// The object behind an effect of the wrapper's kind, or null.
template <class Wrapper>
auto EffectOf(const IFieldEffect* effect) -> decltype(&static_cast<const Wrapper*>(effect)->Effect()) {
    const auto* wrapper = dynamic_cast<const Wrapper*>(effect);
    return wrapper ? &wrapper->Effect() : nullptr;
}

}  // namespace

const CRainEffect* RainOf(const IFieldEffect* effect) {
    return EffectOf<IntensityEffect<CRainEffect>>(effect);
}

const CFallingObjectEffect* FallingObjectsOf(const IFieldEffect* effect) {
    return EffectOf<FallingEffect>(effect);
}

const CFireflyEffect* FireflyOf(const IFieldEffect* effect) {
    return EffectOf<FireflyEffect>(effect);
}

const CCloudEffect* CloudsOf(const IFieldEffect* effect) {
    return EffectOf<CloudEffect>(effect);
}

std::unique_ptr<IFieldEffect> CFieldEffects::MakeEffect(FieldEffectKind kind) {
    switch (kind) {
        case FieldEffectKind::AmbientA:
            return std::make_unique<IntensityEffect<CSnowEffect>>();
        case FieldEffectKind::AmbientB:
            return std::make_unique<IntensityEffect<CRainEffect>>();
        case FieldEffectKind::AmbientC:
            return std::make_unique<FallingEffect>();
        case FieldEffectKind::Firefly:
            return std::make_unique<FireflyEffect>();
        case FieldEffectKind::Clouds:
            return std::make_unique<CloudEffect>();
    }
    return nullptr;
}

void CFieldEffects::FillParticleEmitter(int32_t count) {
    CFlyingCreature::FreeObjectArray();
    CFlyingCreature::CreateArray(count);
}

void CFieldEffects::EmptyParticleEmitter() {
    CFlyingCreature::FreeObjectArray();
}

void CFieldEffects::StepParticleEmitter() {
    CFlyingCreature::UpdateAll();
}

void CFieldEffects::DrawParticleEmitter() {
    CFlyingCreature::QueueAll();
}

void CFieldEffects::DeleteAllParticles() {
    if (g_pParticleMgr) g_pParticleMgr->DeleteAllChildren();
}
