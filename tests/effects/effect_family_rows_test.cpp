// The whole factory: every effect id from 1 to 178 but 110 makes its class,
// built on its base; 0, 110 and the ids past 178 make nothing (the manager
// reports those past 178).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <typeinfo>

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

namespace {

// One expected result of the factory: the id to ask for, the exact class that must come back, a
// check of the base it stands on and a name for messages. The rows hold only plain values and
// pointers to static data, so they can be copied freely and own nothing.
struct FamilyRow {
    // The key given to the factory. It must be unique in the table, which the set built after the
    // loop checks.
    uint32_t id;
    // Points at the type_info of the concrete class, which lives until the program ends. Compare
    // the objects and not the pointers, since the language does not promise one address for each
    // type.
    const std::type_info* cls;
    // A plain function pointer, so rows for different bases share one type and fit in one array.
    // The base itself is fixed inside the function when the row is built. It answers true for a
    // direct base as well as for one further up.
    bool (*isOfBase)(const CEffectPlayer*);
    // Used only in failure messages, because the text type_info gives for a class depends on the
    // compiler. Nothing compares it with the class, so keep the two in step by hand when a row
    // changes.
    const char* name;

    // Builds a row from two types. Neither can be deduced from the arguments, so each call spells
    // them out, the made class first and its base second. For id 99, Of<CEffect99, CEffect98>
    // stores the type_info of CEffect99 and a check that casts to CEffect98.
    template <class Class, class Base>
    static FamilyRow Of(uint32_t id, const char* name) {
        // Stops the build when the pair is swapped or the class no longer derives from the base,
        // so such a row never reaches the running test. It needs the full definition of the class,
        // which is why the header of each family is included above.
        static_assert(std::is_base_of_v<Base, Class>);
        // The values follow the order of the fields, so a field added or moved in the struct must
        // be moved here too. The lambda captures nothing, which is what lets it turn into a
        // function pointer; Base reaches it as a template parameter. The cast yields null when the
        // object does not have that base.
        return {id, &typeid(Class),
                [](const CEffectPlayer* e) { return dynamic_cast<const Base*>(e) != nullptr; }, name};
    }
};

// A plain TEST without a fixture: it sets up no caster, field or targets, and no effect is
// started. Every effect class is thus constructed and destroyed on its own here, and a constructor
// that came to depend on a running use would show up in this test.
TEST(EffectFamilyRowsTest, EveryIdMakesItsClassOnItsBase) {
    // Each row names the base worth holding the class to, which is the nearer one where one effect
    // extends another: 82 stands on CEffect71, 101 on CEffect100 and 175 on CEffect115. The ids
    // run upwards and step from 109 to 111. The array takes its length from the rows, so a new
    // effect needs a row here and new values in the count, the highest id and the list of empty
    // ids at the end of the test.
    const FamilyRow rows[] = {
        FamilyRow::Of<CScreenStrikeEffect, CEffectPlayer>(1, "CScreenStrikeEffect"),
        FamilyRow::Of<CHomingBoltEffect, CEffectPlayer>(2, "CHomingBoltEffect"),
        FamilyRow::Of<CMotionHitEffect, CEffectPlayer>(3, "CMotionHitEffect"),
        FamilyRow::Of<CAfterimageBoltEffect, CEffectPlayer>(4, "CAfterimageBoltEffect"),
        FamilyRow::Of<CSparkSwarmEffect, CEffectPlayer>(5, "CSparkSwarmEffect"),
        FamilyRow::Of<CGroundBurstEffect, CEffectPlayer>(6, "CGroundBurstEffect"),
        FamilyRow::Of<CCastingAuraEffect, CEffectPlayer>(7, "CCastingAuraEffect"),
        FamilyRow::Of<CDoubleAuraEffect, CEffectPlayer>(8, "CDoubleAuraEffect"),
        FamilyRow::Of<CCellMissileEffect, CMissileEffect>(9, "CCellMissileEffect"),
        FamilyRow::Of<CTargetMarkEffect, CEffectPlayer>(10, "CTargetMarkEffect"),
        FamilyRow::Of<CHitFrameAuraEffect, CEffectPlayer>(11, "CHitFrameAuraEffect"),
        FamilyRow::Of<CLevelAuraEffect, CEffectPlayer>(12, "CLevelAuraEffect"),
        FamilyRow::Of<CTargetMarkHitEffect, CTargetMarkEffect>(13, "CTargetMarkHitEffect"),
        FamilyRow::Of<CArcShotEffect, CEffectPlayer>(14, "CArcShotEffect"),
        FamilyRow::Of<CSE_ZILPUNGSA, CEffectPlayer>(15, "CSE_ZILPUNGSA"),
        FamilyRow::Of<CGroundSlamEffect, CEffectPlayer>(16, "CGroundSlamEffect"),
        FamilyRow::Of<CLevelBurstEffect, CLevelAuraEffect>(17, "CLevelBurstEffect"),
        FamilyRow::Of<CLevelSlashEffect, CEffectPlayer>(18, "CLevelSlashEffect"),
        FamilyRow::Of<CTargetMark2Effect, CTargetMarkEffect>(19, "CTargetMark2Effect"),
        FamilyRow::Of<CCellStormEffect, CEffectPlayer>(20, "CCellStormEffect"),
        FamilyRow::Of<CRepeatStrikeEffect, CEffectPlayer>(21, "CRepeatStrikeEffect"),
        FamilyRow::Of<CPiercingLineEffect, CEffectPlayer>(22, "CPiercingLineEffect"),
        FamilyRow::Of<CCastingAuraPulseEffect, CCastingAuraEffect>(23, "CCastingAuraPulseEffect"),
        FamilyRow::Of<CCasterFlashEffect, CEffectPlayer>(24, "CCasterFlashEffect"),
        FamilyRow::Of<CEffect25, CTargetAniEffect>(25, "CEffect25"),
        FamilyRow::Of<CWaveEffect, CEffectPlayer>(26, "CWaveEffect"),
        FamilyRow::Of<CRisingPillarEffect, CEffectPlayer>(27, "CRisingPillarEffect"),
        FamilyRow::Of<CDelayedBlastEffect, CEffectPlayer>(28, "CDelayedBlastEffect"),
        FamilyRow::Of<CChainBlastEffect, CEffectPlayer>(29, "CChainBlastEffect"),
        FamilyRow::Of<CEffect30, CTargetAniEffect>(30, "CEffect30"),
        FamilyRow::Of<CWaveBlastEffect, CEffectPlayer>(31, "CWaveBlastEffect"),
        FamilyRow::Of<CCasterStrikeEffect, CEffectPlayer>(32, "CCasterStrikeEffect"),
        FamilyRow::Of<CEffect33, CCasterHitAniEffect>(33, "CEffect33"),
        FamilyRow::Of<CCasterPoseEffect, CEffectPlayer>(34, "CCasterPoseEffect"),
        FamilyRow::Of<CScreenBannerEffect, CEffectPlayer>(35, "CScreenBannerEffect"),
        FamilyRow::Of<CHitFrameAura2Effect, CHitFrameAuraEffect>(36, "CHitFrameAura2Effect"),
        FamilyRow::Of<CMotionHitAltEffect, CEffectPlayer>(37, "CMotionHitAltEffect"),
        FamilyRow::Of<CCastingBannerEffect, CCastingAuraEffect>(38, "CCastingBannerEffect"),
        FamilyRow::Of<CCellStorm2Effect, CCellStormEffect>(39, "CCellStorm2Effect"),
        FamilyRow::Of<CHomingMeteorEffect, CEffectPlayer>(40, "CHomingMeteorEffect"),
        FamilyRow::Of<CWave2Effect, CWaveEffect>(41, "CWave2Effect"),
        FamilyRow::Of<CHeavySweepEffect, CEffectPlayer>(42, "CHeavySweepEffect"),
        FamilyRow::Of<CTripleCrossBurstEffect, CEffectPlayer>(43, "CTripleCrossBurstEffect"),
        FamilyRow::Of<CTargetShakeEffect, CEffectPlayer>(44, "CTargetShakeEffect"),
        FamilyRow::Of<CTargetBurstEffect, CEffectPlayer>(45, "CTargetBurstEffect"),
        FamilyRow::Of<CScreenFlashSkillEffect, CEffectPlayer>(46, "CScreenFlashSkillEffect"),
        FamilyRow::Of<CMotionHit7Effect, CMotionHitEffect>(47, "CMotionHit7Effect"),
        FamilyRow::Of<CEffect48, CMissileEffect>(48, "CEffect48"),
        FamilyRow::Of<CMotionHit5Effect, CMotionHitEffect>(49, "CMotionHit5Effect"),
        FamilyRow::Of<CMotionHit6Effect, CMotionHitEffect>(50, "CMotionHit6Effect"),
        FamilyRow::Of<CMotionSweepEffect, CMotionHitEffect>(51, "CMotionSweepEffect"),
        FamilyRow::Of<CMotionSweep5Effect, CMotionSweepEffect>(52, "CMotionSweep5Effect"),
        FamilyRow::Of<CMotionSweep6Effect, CMotionSweepEffect>(53, "CMotionSweep6Effect"),
        FamilyRow::Of<CMotionSweep7Effect, CMotionSweepEffect>(54, "CMotionSweep7Effect"),
        FamilyRow::Of<CCasterMotionEffect4, CEffectPlayer>(55, "CCasterMotionEffect4"),
        FamilyRow::Of<CCasterMotionEffect5, CCasterMotionEffect4>(56, "CCasterMotionEffect5"),
        FamilyRow::Of<CCasterMotionEffect6, CCasterMotionEffect4>(57, "CCasterMotionEffect6"),
        FamilyRow::Of<CEffect58, CTargetHitEffect>(58, "CEffect58"),
        FamilyRow::Of<CTargetSlamEffect, CEffectPlayer>(59, "CTargetSlamEffect"),
        FamilyRow::Of<CAllTargetsAniEffect, CEffectPlayer>(60, "CAllTargetsAniEffect"),
        FamilyRow::Of<CEffect61, CMissileEffect>(61, "CEffect61"),
        FamilyRow::Of<CEffect62, CMissileEffect>(62, "CEffect62"),
        FamilyRow::Of<CEffect63, CTargetHitEffect>(63, "CEffect63"),
        FamilyRow::Of<CEffect64, CTargetHitEffect>(64, "CEffect64"),
        FamilyRow::Of<CEffect65, CMissileEffect>(65, "CEffect65"),
        FamilyRow::Of<CEffect66, CMissileEffect>(66, "CEffect66"),
        FamilyRow::Of<CEffect67, CMissileEffect>(67, "CEffect67"),
        FamilyRow::Of<CEffect68, CMissileEffect>(68, "CEffect68"),
        FamilyRow::Of<CFourCornerBurstEffect, CEffectPlayer>(69, "CFourCornerBurstEffect"),
        FamilyRow::Of<CEffect70, CMissileEffect>(70, "CEffect70"),
        FamilyRow::Of<CEffect71, CMissileEffect>(71, "CEffect71"),
        FamilyRow::Of<CEffect72, CMissileEffect>(72, "CEffect72"),
        FamilyRow::Of<CEffect73, CTargetHitEffect>(73, "CEffect73"),
        FamilyRow::Of<CEffect74, CTargetHitEffect>(74, "CEffect74"),
        FamilyRow::Of<CCrossBurstEffect, CEffectPlayer>(75, "CCrossBurstEffect"),
        FamilyRow::Of<CScatterFlightEffect, CEffectPlayer>(76, "CScatterFlightEffect"),
        FamilyRow::Of<CEffect77, CTargetHitEffect>(77, "CEffect77"),
        FamilyRow::Of<CEffect78, CTargetHitEffect>(78, "CEffect78"),
        FamilyRow::Of<CEffect79, CTargetHitEffect>(79, "CEffect79"),
        FamilyRow::Of<CEffect80, CTargetHitEffect>(80, "CEffect80"),
        FamilyRow::Of<CEffect81, CTargetHitEffect>(81, "CEffect81"),
        FamilyRow::Of<CEffect82, CEffect71>(82, "CEffect82"),
        FamilyRow::Of<CEffect83, CTargetHitEffect>(83, "CEffect83"),
        FamilyRow::Of<CEffect84, CMissileEffect>(84, "CEffect84"),
        FamilyRow::Of<CScreenCrossEffect, CEffectPlayer>(85, "CScreenCrossEffect"),
        FamilyRow::Of<CEffect86, CTargetHitEffect>(86, "CEffect86"),
        FamilyRow::Of<CEffect87, CEffectPlayer>(87, "CEffect87"),
        FamilyRow::Of<CHoverVolleyEffect, CEffectPlayer>(88, "CHoverVolleyEffect"),
        FamilyRow::Of<CCometEffect, CEffectPlayer>(89, "CCometEffect"),
        FamilyRow::Of<CCometEffectB, CCometEffect>(90, "CCometEffectB"),
        FamilyRow::Of<CCasterMotionEffect5B, CCasterMotionEffect4>(91, "CCasterMotionEffect5B"),
        FamilyRow::Of<CCasterMotionEffect6B, CCasterMotionEffect5B>(92, "CCasterMotionEffect6B"),
        FamilyRow::Of<CTripleRoundEffect, CEffectPlayer>(93, "CTripleRoundEffect"),
        FamilyRow::Of<CWaveSwarmEffect, CEffectPlayer>(94, "CWaveSwarmEffect"),
        FamilyRow::Of<CTripleWaveHitEffect, CEffectPlayer>(95, "CTripleWaveHitEffect"),
        FamilyRow::Of<CCometShowerEffect, CEffectPlayer>(96, "CCometShowerEffect"),
        FamilyRow::Of<CBoomerangEffect, CEffectPlayer>(97, "CBoomerangEffect"),
        FamilyRow::Of<CEffect98, CMissileEffect>(98, "CEffect98"),
        FamilyRow::Of<CEffect99, CEffect98>(99, "CEffect99"),
        FamilyRow::Of<CEffect100, CEffectPlayer>(100, "CEffect100"),
        FamilyRow::Of<CEffect101, CEffect100>(101, "CEffect101"),
        FamilyRow::Of<CEffect102, CTargetAniEffect>(102, "CEffect102"),
        FamilyRow::Of<CEffect103, CTargetAniEffect>(103, "CEffect103"),
        FamilyRow::Of<CEffect104, CTargetAniEffect>(104, "CEffect104"),
        FamilyRow::Of<CEffect105, CTargetAniEffect>(105, "CEffect105"),
        FamilyRow::Of<CEffect106, CTargetAniEffect>(106, "CEffect106"),
        FamilyRow::Of<CHitCountEffect, CEffectPlayer>(107, "CHitCountEffect"),
        FamilyRow::Of<CEffect108, CTargetAniEffect>(108, "CEffect108"),
        FamilyRow::Of<CEffect109, CTargetAniEffect>(109, "CEffect109"),
        FamilyRow::Of<CEffect111, CTargetAniEffect>(111, "CEffect111"),
        FamilyRow::Of<CEffect112, CTargetAniEffect>(112, "CEffect112"),
        FamilyRow::Of<CEffect113, CTargetAniEffect>(113, "CEffect113"),
        FamilyRow::Of<CEffect114, CEffectPlayer>(114, "CEffect114"),
        FamilyRow::Of<CEffect115, CEffectPlayer>(115, "CEffect115"),
        FamilyRow::Of<CEffect116, CEffect100>(116, "CEffect116"),
        FamilyRow::Of<CEffect117, CTargetAniEffect>(117, "CEffect117"),
        FamilyRow::Of<CEffect118, CTargetAniEffect>(118, "CEffect118"),
        FamilyRow::Of<CEffect119, CTargetHitEffect>(119, "CEffect119"),
        FamilyRow::Of<CEffect120, CEffectPlayer>(120, "CEffect120"),
        FamilyRow::Of<CEffect121, CEffectPlayer>(121, "CEffect121"),
        FamilyRow::Of<CEffect122, CEffectPlayer>(122, "CEffect122"),
        FamilyRow::Of<CEffect123, CTargetAniEffect>(123, "CEffect123"),
        FamilyRow::Of<CEffect124, CTargetAniEffect>(124, "CEffect124"),
        FamilyRow::Of<CEffect125, CTargetHitEffect>(125, "CEffect125"),
        FamilyRow::Of<CEffect126, CTargetAniEffect>(126, "CEffect126"),
        FamilyRow::Of<CEffect127, CTargetAniEffect>(127, "CEffect127"),
        FamilyRow::Of<CEffect128, CTargetAniEffect>(128, "CEffect128"),
        FamilyRow::Of<CEffect129, CTargetAniEffect>(129, "CEffect129"),
        FamilyRow::Of<CEffect130, CTargetAniEffect>(130, "CEffect130"),
        FamilyRow::Of<CEffect131, CTargetHitEffect>(131, "CEffect131"),
        FamilyRow::Of<CEffect132, CTargetAniEffect>(132, "CEffect132"),
        FamilyRow::Of<CEffect133, CTargetAniEffect>(133, "CEffect133"),
        FamilyRow::Of<CEffect134, CTargetAniEffect>(134, "CEffect134"),
        FamilyRow::Of<CEffect135, CTargetAniEffect>(135, "CEffect135"),
        FamilyRow::Of<CEffect136, CTargetAniEffect>(136, "CEffect136"),
        FamilyRow::Of<CEffect137, CTargetAniEffect>(137, "CEffect137"),
        FamilyRow::Of<CEffect138, CTargetAniEffect>(138, "CEffect138"),
        FamilyRow::Of<CEffect139, CTargetHitEffect>(139, "CEffect139"),
        FamilyRow::Of<CPiercingLineEffectB, CPiercingLineEffect>(140, "CPiercingLineEffectB"),
        FamilyRow::Of<CEffect141, CMissileEffect>(141, "CEffect141"),
        FamilyRow::Of<CEffect142, CMissileEffect>(142, "CEffect142"),
        FamilyRow::Of<CEffect143, CEffectPlayer>(143, "CEffect143"),
        FamilyRow::Of<CEffect144, CTargetHitEffect>(144, "CEffect144"),
        FamilyRow::Of<CEffect145, CEffectPlayer>(145, "CEffect145"),
        FamilyRow::Of<CEffect146, CMissileEffect>(146, "CEffect146"),
        FamilyRow::Of<CEffect147, CEffectPlayer>(147, "CEffect147"),
        FamilyRow::Of<CEffect148, CEffectPlayer>(148, "CEffect148"),
        FamilyRow::Of<CEffect149, CTargetHitEffect>(149, "CEffect149"),
        FamilyRow::Of<CEffect150, CEffectPlayer>(150, "CEffect150"),
        FamilyRow::Of<CEffect151, CEffectPlayer>(151, "CEffect151"),
        FamilyRow::Of<CEffect152, CTargetHitEffect>(152, "CEffect152"),
        FamilyRow::Of<CEffect153, CEffectPlayer>(153, "CEffect153"),
        FamilyRow::Of<CEffect154, CTargetHitEffect>(154, "CEffect154"),
        FamilyRow::Of<CMultiHitEffect, CEffectPlayer>(155, "CMultiHitEffect"),
        FamilyRow::Of<CTargetFlashEffect, CTargetHitEffect>(156, "CTargetFlashEffect"),
        FamilyRow::Of<CCasterGlowEffect, CTargetHitEffect>(157, "CCasterGlowEffect"),
        FamilyRow::Of<CTwoStageHitEffect, CEffectPlayer>(158, "CTwoStageHitEffect"),
        FamilyRow::Of<CTargetRiseEffect, CTargetHitEffect>(159, "CTargetRiseEffect"),
        FamilyRow::Of<CRandomFlurryEffect, CEffectPlayer>(160, "CRandomFlurryEffect"),
        FamilyRow::Of<CChargeReleaseEffect, CEffectPlayer>(161, "CChargeReleaseEffect"),
        FamilyRow::Of<CCellBarrageEffect, CEffectPlayer>(162, "CCellBarrageEffect"),
        FamilyRow::Of<CCircleThroughEffect, CEffectPlayer>(163, "CCircleThroughEffect"),
        FamilyRow::Of<CVolleyEffect, CEffectPlayer>(164, "CVolleyEffect"),
        FamilyRow::Of<CSpreadShotEffect, CEffectPlayer>(165, "CSpreadShotEffect"),
        FamilyRow::Of<CEffect166, CTargetHitEffect>(166, "CEffect166"),
        FamilyRow::Of<CRedVolleyEffect, CVolleyEffect>(167, "CRedVolleyEffect"),
        FamilyRow::Of<CScatterShotEffect, CEffectPlayer>(168, "CScatterShotEffect"),
        FamilyRow::Of<CTargetImpactEffect, CTargetHitEffect>(169, "CTargetImpactEffect"),
        FamilyRow::Of<CEffect170, CCasterHitAniEffect>(170, "CEffect170"),
        FamilyRow::Of<CChainStrikeEffect, CTargetHitEffect>(171, "CChainStrikeEffect"),
        FamilyRow::Of<CFiveStrikeEffect, CTargetHitEffect>(172, "CFiveStrikeEffect"),
        FamilyRow::Of<CRandomSlashEffect, CTargetHitEffect>(173, "CRandomSlashEffect"),
        FamilyRow::Of<CTripleStrikeEffect, CTargetHitEffect>(174, "CTripleStrikeEffect"),
        FamilyRow::Of<CMeteorRainEffect, CEffect115>(175, "CMeteorRainEffect"),
        FamilyRow::Of<CSingleStrikeEffect, CTargetHitEffect>(176, "CSingleStrikeEffect"),
        FamilyRow::Of<CSweepStrikeEffect, CTargetHitEffect>(177, "CSweepStrikeEffect"),
        FamilyRow::Of<CArcMissileEffect, CMissileEffect>(178, "CArcMissileEffect"),
    };
    // The test's own factory, not the one the effect manager holds, where the test of the shared
    // bases puts its own class under id 2. The rows therefore judge what RegisterEffectFamilies
    // sets up.
    CEffectFactory factory;
    // Must run before the first Make, as this call is what ties the ids to their classes.
    RegisterEffectFamilies(factory);
    for (const FamilyRow& row : rows) {
        // Adds the id to every failure inside this pass, so the checks below need to print only
        // the class name.
        SCOPED_TRACE(row.id);
        // The caller owns what Make returns. The pointer ends with the pass, so each effect is
        // destroyed before the next one is made and no two rows' effects exist together.
        std::unique_ptr<CEffectPlayer> effect = factory.Make(row.id);
        // Fatal, because the next lines dereference the pointer. A missing id therefore ends the
        // whole test, and neither the later rows nor the checks after the loop are reached. The
        // checks below are not fatal, so a wrong class in one row still lets the others be tested.
        ASSERT_TRUE(effect) << row.name;
        // typeid evaluates its operand when that is an object of a polymorphic class. Naming the
        // object first gives it a plain reference, with no call of the smart pointer's operator
        // inside the expression, which some compilers warn about.
        const CEffectPlayer& made = *effect;
        // Reads the dynamic type of the object, so it wants exactly this class. A derived one
        // fails: if id 100 made a CEffect101, the base check would still pass, but this one would
        // not.
        EXPECT_TRUE(typeid(made) == *row.cls) << row.name;
        // The run-time side of the static_assert. is_base_of also accepts a private or ambiguous
        // base, while dynamic_cast gives null for those, so this shows the base can really be
        // reached from a CEffectPlayer pointer.
        EXPECT_TRUE(row.isOfBase(&made)) << row.name;
    }
    // Checks the table itself, since the loop above proves only the rows that are there. A set
    // drops repeated ids and keeps the rest in order, which the next checks use.
    std::set<uint32_t> ids;
    for (const FamilyRow& row : rows) ids.insert(row.id);
    // A repeated id makes the set smaller than the array. With 50 entered twice and 51 left out
    // there are still 177 rows, but only 176 ids.
    EXPECT_EQ(ids.size(), std::size(rows)) << "an id twice";
    // 178 ids less the one gap make 177. A row that is removed, or added without changing this
    // number, fails here.
    EXPECT_EQ(ids.size(), 177u) << "every id 1-178 but 110";
    // The set is ordered, so its last element is the highest id. Together with the count and the
    // line below this fixes the whole range: 0 and 110 make nothing, so they cannot be rows that
    // passed the loop, and 177 different ids up to 178 must then be all the others.
    EXPECT_EQ(*ids.rbegin(), 178u);
    // The edges of the range: below the first id, the gap inside it, the first id past the end and
    // the largest value a uint32_t holds. Make has to answer each with null and not fail on it.
    // All the values carry the u suffix because a braced list in a range-for needs elements of one
    // type.
    for (uint32_t id : {0u, 110u, 179u, 0xFFFFFFFFu}) EXPECT_FALSE(factory.Make(id)) << id;
}

}  // namespace
