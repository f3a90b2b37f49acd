#include "effects/effects_startup.h"

#include <new>

#include "core/global_objects.h"
#include "effects/ambient/ambient_effect_mgr.h"
#include "effects/ambient/field_effects.h"
#include "effects/base/char_effect.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "world/chars/skill_action.h"

namespace {

CCharEffectLists g_charEffectLists;

bool CreateEffectPlayerMgr() {
    if (!g_pEffectPlayerMgr) g_pEffectPlayerMgr = new (std::nothrow) CEffectPlayerMgr;
    if (!g_pEffectPlayerMgr) return true;  // start-up goes on without effects
    SetSkillEffects(g_pEffectPlayerMgr);
    return true;
}

bool InstallCharEffects() {
    SetCharEffects(&g_charEffectLists);
    return true;
}

void RemoveCharEffects() {
    if (GetCharEffects() == &g_charEffectLists) SetCharEffects(nullptr);
}

void DestroyEffectPlayerMgr() {
    if (GetSkillEffects() == g_pEffectPlayerMgr) SetSkillEffects(nullptr);
    delete g_pEffectPlayerMgr;
    g_pEffectPlayerMgr = nullptr;
}

// The animations' particle service: swing-trail templates from the cache,
// and the owners' particles let go when an object is released.
class AniParticles : public IAniParticles {
public:
    IAniParticleTemplate* GetTemplate(uint32_t effectId) override {
        return g_pMtdTrailCache ? g_pMtdTrailCache->Get(effectId) : nullptr;
    }
    void RemoveByOwner(CAniObject* owner) override {
        if (g_pParticleMgr) g_pParticleMgr->RemoveByOwner(owner);
    }
};
AniParticles g_aniParticles;

bool CreateParticleMgr() {
    if (!g_pParticleMgr) {
        g_pParticleMgr = new (std::nothrow) CParticleMgr;
        if (g_pParticleMgr) g_pParticleMgr->Create();
    }
    return true;  // start-up goes on without trails
}

void DestroyParticleMgr() {
    delete g_pParticleMgr;
    g_pParticleMgr = nullptr;
}

// Made after the particle manager and deleted before it.
bool CreateTrailCache() {
    if (!g_pMtdTrailCache) g_pMtdTrailCache = new (std::nothrow) CMtdTrailCache;
    if (g_pMtdTrailCache) SetAniParticles(&g_aniParticles);
    return true;
}

void DestroyTrailCache() {
    if (GetAniParticles() == &g_aniParticles) SetAniParticles(nullptr);
    delete g_pMtdTrailCache;
    g_pMtdTrailCache = nullptr;
}

// The map's weather and life, served while the scripted sprays' manager exists.
CFieldEffects g_fieldEffects;

bool CreateAmbientEffectMgr() {
    if (!g_pAmbientEffectMgr) g_pAmbientEffectMgr = new (std::nothrow) CAmbientEffectMgr;
    SetFieldEffects(&g_fieldEffects);
    return true;
}

void DestroyAmbientEffectMgr() {
    if (GetFieldEffects() == &g_fieldEffects) SetFieldEffects(nullptr);
    // The flying creatures of the last stage go with the service that made them.
    g_fieldEffects.EmptyParticleEmitter();
    if (g_pAmbientEffectMgr) g_pAmbientEffectMgr->Destroy();
    delete g_pAmbientEffectMgr;
    g_pAmbientEffectMgr = nullptr;
}

}  // namespace

void InstallEffectsGlobals() {
    SetGlobalFactory(GlobalSlot::ParticleMgr, CreateParticleMgr, DestroyParticleMgr);
    SetGlobalFactory(GlobalSlot::EffectObjMgr, CreateTrailCache, DestroyTrailCache);
    SetGlobalFactory(GlobalSlot::AmbientEffectMgr, CreateAmbientEffectMgr, DestroyAmbientEffectMgr);
    SetGlobalFactory(GlobalSlot::EffectPlayerMgr, CreateEffectPlayerMgr, DestroyEffectPlayerMgr);
    // Every character made from now on has an effect list.
    AddGlobalFactory(GlobalSlot::EffectPlayerMgr, InstallCharEffects, RemoveCharEffects);
}
