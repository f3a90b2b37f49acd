// Every factory row of the effect families makes its class, built on its base.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "effects/base/effect_player_mgr.h"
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
