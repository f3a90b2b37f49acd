/*
 * Turns a fixed table into effects: an id finds its row, the row's set switches on options of the
 * base class, and CreateAnis makes the row's animations. Registration uses the same table, so
 * lookup and factory cannot drift apart.
 */
#include "effects/classes/target_ani_table_effects.h"

#include "anim/ani_object.h"

namespace {

using S = TargetAniSet;

// Row 124 alone has a second animation: 78 on layer 4 and 77 on layer 6. It is also the only S5
// row, and S5 sets m_secondAni, so the two must be changed together.
constexpr TargetAniSetRow kRows[] = {
    {102, 724, 6, 0, 0, S::S1},  {103, 726, 6, 0, 0, S::S1},  {104, 1059, 6, 0, 0, S::S2},
    {105, 1058, 6, 0, 0, S::S2}, {106, 1308, 6, 0, 0, S::S2}, {108, 1845, 6, 0, 0, S::S3},
    {109, 1242, 6, 0, 0, S::S2}, {111, 741, 6, 0, 0, S::S2},  {112, 743, 6, 0, 0, S::S2},
    {113, 1243, 4, 0, 0, S::S4}, {117, 1847, 6, 0, 0, S::S2}, {118, 794, 6, 0, 0, S::S2},
    {123, 1651, 6, 0, 0, S::S3}, {124, 78, 4, 77, 6, S::S5},  {126, 1062, 6, 0, 0, S::S2},
    {127, 1063, 6, 0, 0, S::S2}, {128, 1065, 6, 0, 0, S::S2}, {129, 1064, 6, 0, 0, S::S2},
    {130, 1650, 6, 0, 0, S::S3}, {132, 1231, 4, 0, 0, S::S6}, {133, 795, 4, 0, 0, S::S7},
    {134, 784, 4, 0, 0, S::S6},  {135, 1323, 6, 0, 0, S::S6}, {136, 785, 6, 0, 0, S::S7},
    {137, 783, 6, 0, 0, S::S6},  {138, 954, 6, 0, 0, S::S2},
};

}  // namespace

const TargetAniSetRow* FindTargetAniRow(uint32_t id) {
    return FindEffectRow(kRows, id);
}

CTargetAniTableEffect::CTargetAniTableEffect(uint32_t id) : m_pRow(FindTargetAniRow(id)) {
    if (!m_pRow) return;
    // Options a set does not name keep the base class's values; S6, for one, sets no casting
    // motion.
    switch (m_pRow->set) {
        case S::S1:
            m_castingMotion = 11;
            m_usesLight = 1;
            m_lightRadius = 4;
            break;
        case S::S2:
            m_castingMotion = 11;
            break;
        case S::S3:
            m_castingMotion = 12;
            m_onCell = 1;
            break;
        case S::S4:
            m_castingMotion = 12;
            break;
        case S::S5:
            m_castingMotion = 12;
            m_secondAni = 1;
            break;
        case S::S6:
            m_noHitFrameWait = 1;
            m_noTurning = 1;
            break;
        case S::S7:
            m_castingMotion = 11;
            m_noTurning = 1;
            break;
    }
}

// The absence checks let repeated calls keep existing animations. An id without a row makes none
// and still returns true.
bool CTargetAniTableEffect::CreateAnis() {
    if (!m_pRow) return true;
    if (!m_pAni1) m_pAni1 = CreateAniObject(m_pRow->ani1, 0, 2, 0, 0, m_pRow->layer1);
    if (m_pRow->ani2 && !m_pAni2) m_pAni2 = CreateAniObject(m_pRow->ani2, 0, 2, 0, 0, m_pRow->layer2);
    return true;
}

void RegisterTargetAniTableEffects(CEffectFactory& factory) {
    RegisterEffectRows<CTargetAniTableEffect, kRows>(factory);
}
