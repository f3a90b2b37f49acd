// The factory's rows: each family of effect classes fills its own.
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/caster_motion_effects.h"
#include "effects/classes/char_attached_effects.h"
#include "effects/classes/impact_missile_effects.h"
#include "effects/classes/motion_phase_effects.h"
#include "effects/classes/target_ani_table_effects.h"
#include "effects/classes/target_hit_table_effects.h"

void RegisterEffectFamilies(CEffectFactory& factory) {
    RegisterCasterMotionEffects(factory);
    RegisterCharAttachedEffects(factory);
    RegisterMotionPhaseEffects(factory);
    RegisterTargetAniTableEffects(factory);
    RegisterTargetHitTableEffects(factory);
    RegisterImpactMissileEffects(factory);
}
