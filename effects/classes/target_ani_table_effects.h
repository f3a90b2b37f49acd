// Effects that show one animation (one of them two) on the first target of a
// skill use, or on its target cell, while the caster plays its casting
// motion; they land no hits and end when the animation has played once. One
// class runs them all from its table; each effect id has its own class name.
#pragma once
#include <cstdint>

#include "effects/base/target_ani_effect.h"

class CEffectFactory;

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

struct TargetAniRow {
    uint32_t id;
    uint16_t ani1;
    uint8_t layer1;
    uint16_t ani2;  // 0: none
    uint8_t layer2;
    TargetAniSet set;
};

// The table's row of an effect id, or null.
const TargetAniRow* FindTargetAniRow(uint32_t id);

class CTargetAniTableEffect : public CTargetAniEffect {
public:
    explicit CTargetAniTableEffect(uint32_t id);
    // Makes each animation of the row that is still absent.
    bool CreateAnis() override;
    const TargetAniRow* Row() const { return m_pRow; }

protected:
    const TargetAniRow* m_pRow = nullptr;
};

// Each effect id's class.
template <uint32_t Id>
class CTargetAniRowEffect : public CTargetAniTableEffect {
public:
    CTargetAniRowEffect() : CTargetAniTableEffect(Id) {}
};
using CEffect102 = CTargetAniRowEffect<102>;
using CEffect103 = CTargetAniRowEffect<103>;
using CEffect104 = CTargetAniRowEffect<104>;
using CEffect105 = CTargetAniRowEffect<105>;
using CEffect106 = CTargetAniRowEffect<106>;
using CEffect108 = CTargetAniRowEffect<108>;
using CEffect109 = CTargetAniRowEffect<109>;
using CEffect111 = CTargetAniRowEffect<111>;
using CEffect112 = CTargetAniRowEffect<112>;
using CEffect113 = CTargetAniRowEffect<113>;
using CEffect117 = CTargetAniRowEffect<117>;
using CEffect118 = CTargetAniRowEffect<118>;
using CEffect123 = CTargetAniRowEffect<123>;
using CEffect124 = CTargetAniRowEffect<124>;
using CEffect126 = CTargetAniRowEffect<126>;
using CEffect127 = CTargetAniRowEffect<127>;
using CEffect128 = CTargetAniRowEffect<128>;
using CEffect129 = CTargetAniRowEffect<129>;
using CEffect130 = CTargetAniRowEffect<130>;
using CEffect132 = CTargetAniRowEffect<132>;
using CEffect133 = CTargetAniRowEffect<133>;
using CEffect134 = CTargetAniRowEffect<134>;
using CEffect135 = CTargetAniRowEffect<135>;
using CEffect136 = CTargetAniRowEffect<136>;
using CEffect137 = CTargetAniRowEffect<137>;
using CEffect138 = CTargetAniRowEffect<138>;
