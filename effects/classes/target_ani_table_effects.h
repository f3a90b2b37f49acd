// Effects that show one animation (one of them two) on the first target of a
// skill use, or on its target cell, while the caster plays its casting
// motion; they land no hits and end when the animation has played once. One
// class runs them all from its table; each effect id has its own class name.
#pragma once
#include <cstdint>

#include "effects/base/target_ani_effect.h"
#include "effects/classes/effect_row_table.h"

// Rows 102-106, 108, 109, 111-113, 117, 118, 123, 124, 126-130 and 132-138.
void RegisterTargetAniTableEffects(CEffectFactory& factory);

// The option sets of the table: the casting motion and the options of the
// target animation base each one turns on.
enum class TargetAniSet : uint8_t {
    S1,  // motion 11, a light of radius 4
    S2,  // motion 11
    S3,  // motion 12, on the target cell
    S4,  // motion 12
    S5,  // motion 12, two animations
    S6,  // no motion, no hit-frame wait, no turning
    S7,  // motion 11, no turning
};

struct TargetAniSetRow {
    uint32_t id;
    uint16_t ani1;
    uint8_t layer1;
    uint16_t ani2;  // 0: none
    uint8_t layer2;
    TargetAniSet set;
};

// The table's row of an effect id, or null.
const TargetAniSetRow* FindTargetAniRow(uint32_t id);

class CTargetAniTableEffect : public CTargetAniEffect {
public:
    explicit CTargetAniTableEffect(uint32_t id);
    // Makes each animation of the row that is still absent.
    bool CreateAnis() override;
    const TargetAniSetRow* Row() const { return m_pRow; }

protected:
    const TargetAniSetRow* m_pRow = nullptr;
};

// Each effect id's class.
using CEffect102 = CEffectRow<CTargetAniTableEffect, 102>;
using CEffect103 = CEffectRow<CTargetAniTableEffect, 103>;
using CEffect104 = CEffectRow<CTargetAniTableEffect, 104>;
using CEffect105 = CEffectRow<CTargetAniTableEffect, 105>;
using CEffect106 = CEffectRow<CTargetAniTableEffect, 106>;
using CEffect108 = CEffectRow<CTargetAniTableEffect, 108>;
using CEffect109 = CEffectRow<CTargetAniTableEffect, 109>;
using CEffect111 = CEffectRow<CTargetAniTableEffect, 111>;
using CEffect112 = CEffectRow<CTargetAniTableEffect, 112>;
using CEffect113 = CEffectRow<CTargetAniTableEffect, 113>;
using CEffect117 = CEffectRow<CTargetAniTableEffect, 117>;
using CEffect118 = CEffectRow<CTargetAniTableEffect, 118>;
using CEffect123 = CEffectRow<CTargetAniTableEffect, 123>;
using CEffect124 = CEffectRow<CTargetAniTableEffect, 124>;
using CEffect126 = CEffectRow<CTargetAniTableEffect, 126>;
using CEffect127 = CEffectRow<CTargetAniTableEffect, 127>;
using CEffect128 = CEffectRow<CTargetAniTableEffect, 128>;
using CEffect129 = CEffectRow<CTargetAniTableEffect, 129>;
using CEffect130 = CEffectRow<CTargetAniTableEffect, 130>;
using CEffect132 = CEffectRow<CTargetAniTableEffect, 132>;
using CEffect133 = CEffectRow<CTargetAniTableEffect, 133>;
using CEffect134 = CEffectRow<CTargetAniTableEffect, 134>;
using CEffect135 = CEffectRow<CTargetAniTableEffect, 135>;
using CEffect136 = CEffectRow<CTargetAniTableEffect, 136>;
using CEffect137 = CEffectRow<CTargetAniTableEffect, 137>;
using CEffect138 = CEffectRow<CTargetAniTableEffect, 138>;
