#include "effects/classes/target_ani_table_effects.h"

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"

namespace {

using S = TargetAniSet;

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
    for (const TargetAniSetRow& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

CTargetAniTableEffect::CTargetAniTableEffect(uint32_t id) : m_pRow(FindTargetAniRow(id)) {
    if (!m_pRow) return;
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

bool CTargetAniTableEffect::CreateAnis() {
    if (!m_pRow) return true;
    if (!m_pAni1) m_pAni1 = CreateAniObject(m_pRow->ani1, 0, 2, 0, 0, m_pRow->layer1);
    if (m_pRow->ani2 && !m_pAni2) m_pAni2 = CreateAniObject(m_pRow->ani2, 0, 2, 0, 0, m_pRow->layer2);
    return true;
}

void RegisterTargetAniTableEffects(CEffectFactory& factory) {
    factory.Set(102, CEffectFactory::MakeOf<CEffect102>);
    factory.Set(103, CEffectFactory::MakeOf<CEffect103>);
    factory.Set(104, CEffectFactory::MakeOf<CEffect104>);
    factory.Set(105, CEffectFactory::MakeOf<CEffect105>);
    factory.Set(106, CEffectFactory::MakeOf<CEffect106>);
    factory.Set(108, CEffectFactory::MakeOf<CEffect108>);
    factory.Set(109, CEffectFactory::MakeOf<CEffect109>);
    factory.Set(111, CEffectFactory::MakeOf<CEffect111>);
    factory.Set(112, CEffectFactory::MakeOf<CEffect112>);
    factory.Set(113, CEffectFactory::MakeOf<CEffect113>);
    factory.Set(117, CEffectFactory::MakeOf<CEffect117>);
    factory.Set(118, CEffectFactory::MakeOf<CEffect118>);
    factory.Set(123, CEffectFactory::MakeOf<CEffect123>);
    factory.Set(124, CEffectFactory::MakeOf<CEffect124>);
    factory.Set(126, CEffectFactory::MakeOf<CEffect126>);
    factory.Set(127, CEffectFactory::MakeOf<CEffect127>);
    factory.Set(128, CEffectFactory::MakeOf<CEffect128>);
    factory.Set(129, CEffectFactory::MakeOf<CEffect129>);
    factory.Set(130, CEffectFactory::MakeOf<CEffect130>);
    factory.Set(132, CEffectFactory::MakeOf<CEffect132>);
    factory.Set(133, CEffectFactory::MakeOf<CEffect133>);
    factory.Set(134, CEffectFactory::MakeOf<CEffect134>);
    factory.Set(135, CEffectFactory::MakeOf<CEffect135>);
    factory.Set(136, CEffectFactory::MakeOf<CEffect136>);
    factory.Set(137, CEffectFactory::MakeOf<CEffect137>);
    factory.Set(138, CEffectFactory::MakeOf<CEffect138>);
}
