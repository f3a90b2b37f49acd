// Effects that put one animation (one of them two) on the first target of a
// skill use, or on the caster, at the caster's hit frame, and land the hits
// on every target when the animations are put down or when they have
// played. One class runs them all from its table; each effect id has its
// own class name.
#pragma once
#include <cstdint>

#include "effects/base/target_hit_effect.h"
#include "effects/classes/effect_row_table.h"

// Rows 119, 125, 131, 139, 144, 149, 152, 154 and 166.
void RegisterTargetHitTableEffects(CEffectFactory& factory);

// The option sets of the table: the casting motion, when the hits land and
// the options of the target hit base each one turns on.
enum class TargetHitSet : uint8_t {
    T1,  // motion 11, hits when played, a light of radius 3
    T2,  // motion 11, hits when played, two animations on the caster
    T3,  // motion 4, hits when placed
    T4,  // motion 25, hits when placed, lifted
    T5,  // motion 4, hits when placed, lifted
    T6,  // motion 5, hits when placed, lifted
    T7,  // motion 6, hits when placed
};

// The direction that picks one of five at random.
inline constexpr uint8_t RANDOM_FIVE_DIRECTION = 0xFF;

struct TargetHitAni {
    uint16_t index;  // 0: none
    uint8_t motion;
    uint8_t direction;
    uint8_t play;  // started at creation (once)
    uint8_t layer;
};

struct TargetHitSetRow {
    uint32_t id;
    TargetHitAni first;
    TargetHitAni second;
    TargetHitSet set;
};

// The table's row of an effect id, or null.
const TargetHitSetRow* FindTargetHitRow(uint32_t id);

class CTargetHitTableEffect : public CTargetHitEffect {
public:
    explicit CTargetHitTableEffect(uint32_t id);
    // Makes the row's animations (anew), then the light.
    bool AttachLight() override;
    const TargetHitSetRow* Row() const { return m_pRow; }

protected:
    const TargetHitSetRow* m_pRow = nullptr;
};

// Each effect id's class.
using CEffect119 = CEffectRow<CTargetHitTableEffect, 119>;
using CEffect125 = CEffectRow<CTargetHitTableEffect, 125>;
using CEffect131 = CEffectRow<CTargetHitTableEffect, 131>;
using CEffect139 = CEffectRow<CTargetHitTableEffect, 139>;
using CEffect144 = CEffectRow<CTargetHitTableEffect, 144>;
using CEffect149 = CEffectRow<CTargetHitTableEffect, 149>;
using CEffect152 = CEffectRow<CTargetHitTableEffect, 152>;
using CEffect154 = CEffectRow<CTargetHitTableEffect, 154>;
using CEffect166 = CEffectRow<CTargetHitTableEffect, 166>;
