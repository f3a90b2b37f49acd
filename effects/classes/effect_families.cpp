// The factory's rows: each family of effect classes fills its own.
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/burst_effects.h"
#include "effects/classes/caster_motion_effects.h"
#include "effects/classes/caster_timed_effects.h"
#include "effects/classes/char_attached_effects.h"
#include "effects/classes/hit_sequence_effects.h"
#include "effects/classes/homing_projectile_effects.h"
#include "effects/classes/homing_volley_effects.h"
#include "effects/classes/impact_missile_effects.h"
#include "effects/classes/line_comet_effects.h"
#include "effects/classes/missile_row_effects.h"
#include "effects/classes/missile_swarm_effects.h"
#include "effects/classes/motion_phase_effects.h"
#include "effects/classes/moving_effects.h"
#include "effects/classes/pattern_burst_effects.h"
#include "effects/classes/screen_ground_arc_effects.h"
#include "effects/classes/target_ani_table_effects.h"
#include "effects/classes/target_hit_family_effects.h"
#include "effects/classes/target_hit_table_effects.h"
#include "effects/classes/target_row_effects.h"

// Fills one effect factory by handing it to each family's register function in turn. Every call
// gets the same factory by reference, and the family sets its own rows there by effect id: the hit
// sequence family sets 145, 147, 150, 151 and 153, the homing projectile family 163 to 165, 167,
// 168 and 175. Nothing is returned or checked between the calls, and no state is kept here. A new
// family needs its header included above and its call added to this list, or its ids get no row
// through this function.
void RegisterEffectFamilies(CEffectFactory& factory) {
    RegisterCasterMotionEffects(factory);
    RegisterCharAttachedEffects(factory);
    RegisterScreenGroundArcEffects(factory);
    RegisterBurstEffects(factory);
    RegisterPatternBurstEffects(factory);
    RegisterMovingEffects(factory);
    RegisterHomingVolleyEffects(factory);
    RegisterMissileSwarmEffects(factory);
    RegisterHomingProjectileEffects(factory);
    RegisterLineCometEffects(factory);
    RegisterTargetRowEffects(factory);
    RegisterTargetHitFamilyEffects(factory);
    RegisterMissileRowEffects(factory);
    RegisterMotionPhaseEffects(factory);
    RegisterTargetAniTableEffects(factory);
    RegisterTargetHitTableEffects(factory);
    RegisterImpactMissileEffects(factory);
    RegisterCasterTimedEffects(factory);
    RegisterHitSequenceEffects(factory);
}
