// Every factory row of the effect families makes its class, built on its base.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "effects/base/effect_player_mgr.h"
#include "effects/classes/caster_timed_effects.h"
#include "effects/classes/hit_sequence_effects.h"
#include "effects/classes/missile_row_effects.h"
#include "effects/classes/screen_ground_arc_effects.h"
#include "effects/classes/target_hit_family_effects.h"
#include "effects/classes/target_row_effects.h"

namespace {

struct FamilyRow {
    uint32_t id;
    const std::type_info* cls;
    bool (*isOfBase)(const CEffectPlayer*);
    const char* name;

    template <class Class, class Base>
    static FamilyRow Of(uint32_t id, const char* name) {
        static_assert(std::is_base_of_v<Base, Class>);
        return {id, &typeid(Class),
                [](const CEffectPlayer* e) { return dynamic_cast<const Base*>(e) != nullptr; }, name};
    }
};

TEST(EffectFamilyRowsTest, EachRowMakesItsClassOnItsBase) {
    const FamilyRow rows[] = {
        FamilyRow::Of<CScreenStrikeEffect, CEffectPlayer>(1, "CScreenStrikeEffect"),
        FamilyRow::Of<CGroundBurstEffect, CEffectPlayer>(6, "CGroundBurstEffect"),
        FamilyRow::Of<CCellMissileEffect, CMissileEffect>(9, "CCellMissileEffect"),
        FamilyRow::Of<CArcShotEffect, CEffectPlayer>(14, "CArcShotEffect"),
        FamilyRow::Of<CEffect33, CCasterHitAniEffect>(33, "CEffect33"),
        FamilyRow::Of<CScreenBannerEffect, CEffectPlayer>(35, "CScreenBannerEffect"),
        FamilyRow::Of<CEffect170, CCasterHitAniEffect>(170, "CEffect170"),
        FamilyRow::Of<CEffect25, CTargetAniEffect>(25, "CEffect25"),
        FamilyRow::Of<CEffect30, CTargetAniEffect>(30, "CEffect30"),
        FamilyRow::Of<CCasterFlashEffect, CEffectPlayer>(24, "CCasterFlashEffect"),
        FamilyRow::Of<CWaveBlastEffect, CEffectPlayer>(31, "CWaveBlastEffect"),
        FamilyRow::Of<CCasterStrikeEffect, CEffectPlayer>(32, "CCasterStrikeEffect"),
        FamilyRow::Of<CCasterPoseEffect, CEffectPlayer>(34, "CCasterPoseEffect"),
        FamilyRow::Of<CTargetSlamEffect, CEffectPlayer>(59, "CTargetSlamEffect"),
        FamilyRow::Of<CAllTargetsAniEffect, CEffectPlayer>(60, "CAllTargetsAniEffect"),
        FamilyRow::Of<CTripleWaveHitEffect, CEffectPlayer>(95, "CTripleWaveHitEffect"),
        FamilyRow::Of<CEffect145, CEffectPlayer>(145, "CEffect145"),
        FamilyRow::Of<CEffect147, CEffectPlayer>(147, "CEffect147"),
        FamilyRow::Of<CEffect150, CEffectPlayer>(150, "CEffect150"),
        FamilyRow::Of<CEffect151, CEffectPlayer>(151, "CEffect151"),
        FamilyRow::Of<CEffect153, CEffectPlayer>(153, "CEffect153"),
        FamilyRow::Of<CEffect48, CMissileEffect>(48, "CEffect48"),
        FamilyRow::Of<CEffect61, CMissileEffect>(61, "CEffect61"),
        FamilyRow::Of<CEffect62, CMissileEffect>(62, "CEffect62"),
        FamilyRow::Of<CEffect65, CMissileEffect>(65, "CEffect65"),
        FamilyRow::Of<CEffect66, CMissileEffect>(66, "CEffect66"),
        FamilyRow::Of<CEffect67, CMissileEffect>(67, "CEffect67"),
        FamilyRow::Of<CEffect68, CMissileEffect>(68, "CEffect68"),
        FamilyRow::Of<CEffect70, CMissileEffect>(70, "CEffect70"),
        FamilyRow::Of<CEffect71, CMissileEffect>(71, "CEffect71"),
        FamilyRow::Of<CEffect72, CMissileEffect>(72, "CEffect72"),
        FamilyRow::Of<CEffect82, CEffect71>(82, "CEffect82"),
        FamilyRow::Of<CEffect84, CMissileEffect>(84, "CEffect84"),
        FamilyRow::Of<CEffect58, CTargetHitEffect>(58, "CEffect58"),
        FamilyRow::Of<CEffect63, CTargetHitEffect>(63, "CEffect63"),
        FamilyRow::Of<CEffect64, CTargetHitEffect>(64, "CEffect64"),
        FamilyRow::Of<CEffect73, CTargetHitEffect>(73, "CEffect73"),
        FamilyRow::Of<CEffect74, CTargetHitEffect>(74, "CEffect74"),
        FamilyRow::Of<CEffect77, CTargetHitEffect>(77, "CEffect77"),
        FamilyRow::Of<CEffect78, CTargetHitEffect>(78, "CEffect78"),
        FamilyRow::Of<CEffect79, CTargetHitEffect>(79, "CEffect79"),
        FamilyRow::Of<CEffect80, CTargetHitEffect>(80, "CEffect80"),
        FamilyRow::Of<CEffect81, CTargetHitEffect>(81, "CEffect81"),
        FamilyRow::Of<CEffect83, CTargetHitEffect>(83, "CEffect83"),
        FamilyRow::Of<CEffect86, CTargetHitEffect>(86, "CEffect86"),
        FamilyRow::Of<CTargetFlashEffect, CTargetHitEffect>(156, "CTargetFlashEffect"),
        FamilyRow::Of<CCasterGlowEffect, CTargetHitEffect>(157, "CCasterGlowEffect"),
        FamilyRow::Of<CTargetRiseEffect, CTargetHitEffect>(159, "CTargetRiseEffect"),
        FamilyRow::Of<CTargetImpactEffect, CTargetHitEffect>(169, "CTargetImpactEffect"),
        FamilyRow::Of<CChainStrikeEffect, CTargetHitEffect>(171, "CChainStrikeEffect"),
        FamilyRow::Of<CFiveStrikeEffect, CTargetHitEffect>(172, "CFiveStrikeEffect"),
        FamilyRow::Of<CRandomSlashEffect, CTargetHitEffect>(173, "CRandomSlashEffect"),
        FamilyRow::Of<CTripleStrikeEffect, CTargetHitEffect>(174, "CTripleStrikeEffect"),
        FamilyRow::Of<CSingleStrikeEffect, CTargetHitEffect>(176, "CSingleStrikeEffect"),
        FamilyRow::Of<CSweepStrikeEffect, CTargetHitEffect>(177, "CSweepStrikeEffect"),
    };
    CEffectFactory factory;
    RegisterEffectFamilies(factory);
    for (const FamilyRow& row : rows) {
        SCOPED_TRACE(row.id);
        std::unique_ptr<CEffectPlayer> effect = factory.Make(row.id);
        ASSERT_TRUE(effect) << row.name;
        const CEffectPlayer& made = *effect;
        EXPECT_TRUE(typeid(made) == *row.cls) << row.name;
        EXPECT_TRUE(row.isOfBase(&made)) << row.name;
    }
}

}  // namespace
