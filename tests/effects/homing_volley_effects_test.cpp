// Volleys flown by the effects themselves: the afterimage bolt's landing and
// afterimages, the orbs' schedule and their entries (and past twenty), the
// swarm's four waves, and the boomerang's hit and catch.
#include "effects/classes/homing_volley_effects.h"

#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class HomingVolleyEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({AFTERIMAGE_BOLT_ANI, HOVER_ORB_ANI, WAVE_SWARM_ANI, BOOMERANG_ANI, BOOMERANG_IMPACT_ANI});
    }
    std::vector<int> AppliedEntries() const {
        std::vector<int> out;
        for (size_t k = 0; k < Record()->m_targetCount; ++k) out.push_back(Record()->m_appliedBytes[k]);
        return out;
    }
};

TEST_F(HomingVolleyEffectsTest, TheBoltLandsOnTheCellHitsTheFrameAfterAndDropsAfterimagesEveryFourSteps) {
    auto* effect = dynamic_cast<CAfterimageBoltEffect*>(Begin(4, Targets(2), 1, 20, 10));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 4);
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(effect->Afterimage(n)->m_stopped) << "waiting to be dropped";
    HitFrame(false);
    Frame(0);
    EXPECT_EQ(effect->Phase(), 1);
    Frame(33 * 3);
    EXPECT_TRUE(effect->Afterimage(0)->m_stopped) << "three steps: no afterimage yet";
    Frame(33);
    EXPECT_FALSE(effect->Afterimage(0)->m_stopped);
    EXPECT_EQ(effect->Afterimage(0)->m_mapX, effect->Bolt()->m_mapX);
    EXPECT_TRUE(effect->Afterimage(1)->m_stopped);
    while (effect->Phase() == 1) Frame(33);
    EXPECT_EQ(effect->Bolt()->m_mapX, 20 * 24);
    EXPECT_EQ(effect->Bolt()->m_mapY, 10 * 12);
    EXPECT_EQ(AppliedCount(), 0);
    Frame(1);
    EXPECT_EQ(AppliedCount(), 2);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(HomingVolleyEffectsTest, TheOrbsGatherAndFly250MsApartEachLandingItsOwnEntryOnTheFirstTarget) {
    // Three entries: the first target, another, the first again.
    auto* effect =
        dynamic_cast<CHoverVolleyEffect*>(Begin(88, {{5, 11, 0, 0}, {6, 12, 0, 0}, {5, 13, 0, 0}}));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 11);
    HitFrame(true);
    Frame(0);
    EXPECT_EQ(effect->Gathered(), 0);
    Frame(1);
    EXPECT_EQ(effect->Gathered(), 1) << "the first frame after the hit frame";
    Frame(249);
    EXPECT_EQ(effect->Gathered(), 1);
    Frame(1);
    EXPECT_EQ(effect->Gathered(), 2) << "more than 250 ms";
    Frame(249);
    EXPECT_EQ(effect->Gathered(), 2);
    Frame(1);
    EXPECT_EQ(effect->Gathered(), 3) << "more than 500 ms";
    EXPECT_EQ(effect->Phase(), 2);
    Frame(1);
    EXPECT_EQ(effect->LaunchedCount(), 1);
    Frame(250);
    EXPECT_EQ(effect->LaunchedCount(), 2);
    EXPECT_TRUE(RunUntilFinished(effect, 400, 33));
    // Each orb lands on the first target: its entries 0 and 2 land, and the
    // second orb finds no entry of the first target left (a miss).
    EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, 0, 1}));
    EndCase();

    // 25 entries: twenty orbs, and the five past them land with the last.
    std::vector<CSkillTarget> list;
    for (int k = 0; k < 25; ++k) list.push_back({5, 11 + uint32_t(k), 0, 0});
    effect = dynamic_cast<CHoverVolleyEffect*>(Begin(88, list));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->OrbCount(), 20);
    HitFrame(true);
    Frame(0);
    EXPECT_TRUE(RunUntilFinished(effect, 1000, 33));
    EXPECT_EQ(AppliedCount(), 25);
}

TEST_F(HomingVolleyEffectsTest, TheSwarmLaunchesEveryFourthObjectAtEachOfFourHitFramesAndLandsEachOnce) {
    auto* effect = dynamic_cast<CWaveSwarmEffect*>(Begin(94, Targets(6)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 6);
    auto launched = [&] {
        std::vector<int> out;
        for (size_t i = 0; i < 6; ++i) out.push_back(effect->Object(i)->m_mapX == m_caster->m_x ? 1 : 0);
        return out;
    };
    const std::vector<std::vector<int>> waves = {
        {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 1}, {1, 1, 1, 0, 1, 1}, {1, 1, 1, 1, 1, 1}};
    for (const std::vector<int>& expected : waves) {
        HitFrame(true);
        Frame(0);
        EXPECT_EQ(launched(), expected);
    }
    HitFrame(true);
    Frame(0);
    EXPECT_EQ(effect->LaunchedWaves(), 4) << "a fifth hit frame launches nothing";
    // A long frame: each arrives once, lands once and stays where it arrived.
    Frame(2000);
    EXPECT_EQ(AppliedCount(), 6);
    for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(effect->Done(i));
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(HomingVolleyEffectsTest, TheBoomerangHitsOnceShortOfTheTargetAndIsCaughtWhereTheCasterStands) {
    Target(5, 20, 10);
    // Every hit lands on the first target: the entries name it three times.
    auto* effect = dynamic_cast<CBoomerangEffect*>(Begin(97, {{5, 11, 0, 0}, {5, 12, 0, 0}, {5, 13, 0, 0}}));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 7);
    // The throw plays out.
    Clock().Advance(uint32_t(kMotionFrames) * 100);
    m_caster->GetAniObject()->Update();
    Frame(0);
    EXPECT_EQ(effect->Phase(), 1);
    EXPECT_EQ(CasterMotion(), 8);
    EXPECT_EQ(effect->Destination(), (std::array<int32_t, 2>{20 * 24 - 25, 120}));
    EXPECT_EQ(effect->Object()->m_mapX, m_caster->m_x + 25);
    while (effect->Phase() == 1) Frame(33);
    EXPECT_EQ(AppliedCount(), 3) << "every entry at once";
    EXPECT_TRUE(Shows(std::to_string(BOOMERANG_IMPACT_ANI) + ":1"));
    // The caster steps aside before the catch.
    m_caster->SetPosition(m_caster->m_x, m_caster->m_y + 24, 0);
    while (effect->Phase() == 2) Frame(33);
    EXPECT_EQ(effect->Object()->m_mapX, m_caster->m_x);
    EXPECT_EQ(effect->Object()->m_mapY, m_caster->m_y);
    EXPECT_EQ(CasterMotion(), 10);
    EXPECT_EQ(AppliedCount(), 3);
}

}  // namespace
