// The shared bases of the effect families: the missile's flight in 33 ms
// steps, where a target animation draws, a caster animation shown once.
#include "effects/base/caster_hit_ani_effect.h"
#include "effects/base/missile_effect.h"
#include "effects/base/target_ani_effect.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// A missile flying 300 pixels east of the caster at Speed per step.
template <int Speed>
class EastMissile : public CMissileEffect {
public:
    EastMissile() {
        // StartOwn registers a class through MakeOf<T>, which is given the type alone, so each
        // speed has to be a type of its own.
        m_speed = float(Speed);
        m_castingMotion = 4;
    }
    EffectMapPoint GetTargetPoint() override {
        CChar* caster = CasterById();
        return {caster->m_x + 300, caster->m_y, 0};
    }
    bool AttachLight() override {
        // The missile is stored in m_pMissile before the base's AttachLight runs, so the base
        // already finds it there.
        m_pMissile = CreateAniObject(556, 0, 2, 1, 1, 5);
        return CMissileEffect::AttachLight();
    }
};

// An animation on the first target, or (OnCell) on the target cell.
template <uint8_t OnCell>
class PlacedAni : public CTargetAniEffect {
public:
    PlacedAni() {
        m_onCell = OnCell;
        m_castingMotion = 5;
    }
    bool CreateAnis() override {
        // The check keeps the first animation if CreateAnis is called again, instead of
        // overwriting the pointer with a second object.
        if (!m_pAni1) m_pAni1 = CreateAniObject(3227, 0, 2, 0, 0, 6);
        return true;
    }
};

// The effect id the tests' own classes take.
constexpr uint32_t kTestId = 2;

class EffectBasesTest : public FamilyFixture {
protected:
    template <class T>
    T* StartOwn(int count = 1) {
        // The class must be registered before StartId, which makes its effect by id. The cast
        // gives null if nothing started or another class was made, so tests assert on the result.
        g_pEffectPlayerMgr->Factory().Set(kTestId, CEffectFactory::MakeOf<T>);
        return dynamic_cast<T*>(StartId(kTestId, count));
    }
    // Reads through the missile pointer, so call it only once the effect has its missile. East is
    // positive.
    int32_t Travelled(CMissileEffect* m) const { return m->Missile()->m_mapX - m_caster->m_x; }
};

TEST_F(EffectBasesTest, AMissileStandsOnItsPointAfterTenStepsAndArrivesInTheEleventh) {
    auto* missile = StartOwn<EastMissile<30>>();
    ASSERT_TRUE(missile);
    EXPECT_EQ(CasterMotion(), 4);
    Frame();
    EXPECT_FALSE(missile->IsLaunched());
    HitFrame();
    Frame();
    ASSERT_TRUE(missile->IsLaunched());
    EXPECT_EQ(Travelled(missile), 0);
    // The missile launched with 0 pixels travelled, so step 10 puts it at 30 * 10 = 300, exactly
    // on the point.
    for (int step = 1; step <= 10; ++step) {
        Frame();
        EXPECT_EQ(Travelled(missile), 30 * step) << step;
    }
    EXPECT_FALSE(missile->HasArrived()) << "on the point, but the next candidate is not yet past it";
    Frame();
    EXPECT_TRUE(missile->HasArrived());
    EXPECT_EQ(Travelled(missile), 300);
    EXPECT_EQ(AppliedCount(), 0);
    Frame();
    EXPECT_TRUE(missile->IsFinished());
    EXPECT_EQ(AppliedCount(), 1);
}

TEST_F(EffectBasesTest, AMissileRunsTheStepsOfASlowFrameAndStopsOnThePointItWouldPass) {
    auto* missile = StartOwn<EastMissile<40>>();
    HitFrame();
    Frame();
    Frame(100);  // three steps, 1 ms carried
    EXPECT_EQ(Travelled(missile), 120);
    // The 1 ms carried over and these 32 ms make one whole 33 ms step: 120 + 40 = 160.
    Frame(32);  // the fourth step
    EXPECT_EQ(Travelled(missile), 160);
    Frame(99);  // 200, 240, 280
    EXPECT_FALSE(missile->HasArrived());
    Frame();  // 320 would pass the point
    EXPECT_TRUE(missile->HasArrived());
    EXPECT_EQ(Travelled(missile), 300);
}

TEST_F(EffectBasesTest, ATargetAnimationOnACellDrawsThroughTheQueueAndOnATargetWithTheTarget) {
    for (bool onCell : {true, false}) {
        SCOPED_TRACE(onCell);
        // The two instantiations are unrelated types, so both arms are cast to their shared base
        // to give the conditional one type.
        CTargetAniEffect* effect = onCell ? static_cast<CTargetAniEffect*>(StartOwn<PlacedAni<1>>())
                                          : static_cast<CTargetAniEffect*>(StartOwn<PlacedAni<0>>());
        ASSERT_TRUE(effect);
        CChar* target = m_mgr->GetChar(5);
        EXPECT_EQ(Queued(effect), 0u) << "nothing before the hit frame";
        HitFrame(true);
        Frame();
        ASSERT_TRUE(effect->IsPlaced());
        // The two places exclude each other: on a cell the queue holds one entry and the target's
        // list none, on a target the reverse.
        EXPECT_EQ(Queued(effect), onCell ? 1u : 0u);
        EXPECT_EQ(InDrawList(target, effect->Ani1()), !onCell);
        if (onCell) {
            EXPECT_EQ(effect->Ani1()->m_mapX, 14 * 24);
        }
        FramesUntil([&] { return effect->IsFinished(); });
        EXPECT_TRUE(effect->IsFinished());
        EXPECT_EQ(AppliedCount(), 0) << "no hits of its own";
        // Ending the use and then clearing what was shown lets the second pass start from an empty
        // queue and draw list.
        m_caster->GetAction()->EndSkillUse();
        EXPECT_FALSE(InDrawList(target, nullptr));
        ClearShown();
    }
}

TEST_F(EffectBasesTest, ACasterAnimationPlaysOnceHoweverManyHitFramesTheMotionHas) {
    CEffectPlayer* effect = StartId(33);
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 11);
    int shown = 0;
    for (int frame = 0; frame < 3; ++frame) {
        HitFrame(frame == 1);
        Frame();
        // Summing over three hit frames tells a single showing from a repeated one: a replay on
        // each would give 3, not 1.
        shown += Shows("3241:0");
        ClearShown();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(effect->IsFinished()) << "it idles until its use removes it";
}

}  // namespace
