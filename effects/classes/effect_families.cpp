// The factory's rows: each family of effect classes fills its own.
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/caster_motion_effects.h"
#include "effects/classes/caster_timed_effects.h"
#include "effects/classes/char_attached_effects.h"
#include "effects/classes/hit_sequence_effects.h"
#include "effects/classes/missile_row_effects.h"
#include "effects/classes/screen_ground_arc_effects.h"
#include "effects/classes/target_hit_family_effects.h"
#include "effects/classes/target_row_effects.h"

void RegisterEffectFamilies(CEffectFactory& factory) {
    RegisterCasterMotionEffects(factory);
    RegisterCharAttachedEffects(factory);
    RegisterScreenGroundArcEffects(factory);
    RegisterTargetRowEffects(factory);
    RegisterTargetHitFamilyEffects(factory);
    RegisterMissileRowEffects(factory);
    RegisterCasterTimedEffects(factory);
    RegisterHitSequenceEffects(factory);
}
