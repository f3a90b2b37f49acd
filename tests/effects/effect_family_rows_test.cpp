// Every factory row of the effect families makes its class, built on its base.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "effects/base/effect_player_mgr.h"
#include "effects/classes/burst_effects.h"
#include "effects/classes/homing_projectile_effects.h"
#include "effects/classes/homing_volley_effects.h"
#include "effects/classes/missile_swarm_effects.h"
#include "effects/classes/moving_effects.h"
#include "effects/classes/pattern_burst_effects.h"
#include "effects/classes/screen_ground_arc_effects.h"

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
        FamilyRow::Of<CHomingBoltEffect, CEffectPlayer>(2, "CHomingBoltEffect"),
        FamilyRow::Of<CAfterimageBoltEffect, CEffectPlayer>(4, "CAfterimageBoltEffect"),
        FamilyRow::Of<CSparkSwarmEffect, CEffectPlayer>(5, "CSparkSwarmEffect"),
        FamilyRow::Of<CCellStormEffect, CEffectPlayer>(20, "CCellStormEffect"),
        FamilyRow::Of<CWaveEffect, CEffectPlayer>(26, "CWaveEffect"),
        FamilyRow::Of<CRisingPillarEffect, CEffectPlayer>(27, "CRisingPillarEffect"),
        FamilyRow::Of<CCellStorm2Effect, CCellStormEffect>(39, "CCellStorm2Effect"),
        FamilyRow::Of<CHomingMeteorEffect, CEffectPlayer>(40, "CHomingMeteorEffect"),
        FamilyRow::Of<CWave2Effect, CWaveEffect>(41, "CWave2Effect"),
        FamilyRow::Of<CTripleCrossBurstEffect, CEffectPlayer>(43, "CTripleCrossBurstEffect"),
        FamilyRow::Of<CFourCornerBurstEffect, CEffectPlayer>(69, "CFourCornerBurstEffect"),
        FamilyRow::Of<CCrossBurstEffect, CEffectPlayer>(75, "CCrossBurstEffect"),
        FamilyRow::Of<CScatterFlightEffect, CEffectPlayer>(76, "CScatterFlightEffect"),
        FamilyRow::Of<CHoverVolleyEffect, CEffectPlayer>(88, "CHoverVolleyEffect"),
        FamilyRow::Of<CWaveSwarmEffect, CEffectPlayer>(94, "CWaveSwarmEffect"),
        FamilyRow::Of<CBoomerangEffect, CEffectPlayer>(97, "CBoomerangEffect"),
        FamilyRow::Of<CEffect114, CEffectPlayer>(114, "CEffect114"),
        FamilyRow::Of<CEffect121, CEffectPlayer>(121, "CEffect121"),
        FamilyRow::Of<CEffect122, CEffectPlayer>(122, "CEffect122"),
        FamilyRow::Of<CEffect143, CEffectPlayer>(143, "CEffect143"),
        FamilyRow::Of<CEffect148, CEffectPlayer>(148, "CEffect148"),
        FamilyRow::Of<CEffect87, CHomingSwarmEffect>(87, "CEffect87"),
        FamilyRow::Of<CEffect100, CEffectPlayer>(100, "CEffect100"),
        FamilyRow::Of<CEffect101, CEffect100>(101, "CEffect101"),
        FamilyRow::Of<CEffect115, CEffectPlayer>(115, "CEffect115"),
        FamilyRow::Of<CEffect116, CEffect100>(116, "CEffect116"),
        FamilyRow::Of<CEffect120, CHomingSwarmEffect>(120, "CEffect120"),
        FamilyRow::Of<CCircleThroughEffect, CEffectPlayer>(163, "CCircleThroughEffect"),
        FamilyRow::Of<CVolleyEffect, CMotionVolleyEffect>(164, "CVolleyEffect"),
        FamilyRow::Of<CSpreadShotEffect, CEffectPlayer>(165, "CSpreadShotEffect"),
        FamilyRow::Of<CRedVolleyEffect, CMotionVolleyEffect>(167, "CRedVolleyEffect"),
        FamilyRow::Of<CScatterShotEffect, CMotionVolleyEffect>(168, "CScatterShotEffect"),
        FamilyRow::Of<CMeteorRainEffect, CEffect115>(175, "CMeteorRainEffect"),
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
