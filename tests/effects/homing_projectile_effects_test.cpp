// Homing projectiles: volleys one per hit frame (and past twenty), the
// scatter shot five at a time, the spread shot whose target left, the
// circle through the target, the meteor rain's end, and the facing by
// level.
#include "effects/classes/homing_projectile_effects.h"

#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class HomingProjectileEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        // SetUpBed rather than the base SetUp, so that the test writes its own animations in place
        // of the family ones: three frames a motion, in direction 2 only.
        SetUpBed();
        WriteAnis({CIRCLE_PROJECTILE_ANI, CIRCLE_IMPACT_ANI, VOLLEY_ANI, RED_VOLLEY_ANI, SPREAD_SHOT_ANI,
                   SCATTER_SHOT_ANI, METEOR_RAIN_ANI, FALLING_MISSILE_ANI});
    }
    // One target hit several times: every entry names id 5, with values 11, 12 and so on, and each
    // is applied on its own.
    static std::vector<CSkillTarget> FirstTargetTimes(int count) {
        std::vector<CSkillTarget> list;
        for (int k = 0; k < count; ++k) list.push_back({5, 11 + uint32_t(k), 0, 0});
        return list;
    }
    RecordingFieldSound m_sound;
    // Declared after the recorder it refers to, so it is destroyed first.
    ScopedFieldSound m_soundInstalled{m_sound};
};

TEST_F(HomingProjectileEffectsTest, TheFacingFollowsTheLevelInBandsOfFiveAndKeepsTheLastPast25) {
    const std::pair<uint32_t, uint8_t> cases[] = {{0, 2},   {4, 2},   {5, 0},   {9, 0},   {10, 14},
                                                  {15, 12}, {20, 10}, {24, 10}, {25, 10}, {255, 10}};
    // Each band of five levels turns the direction by two of the sixteen, wrapping below 0: 2, 0,
    // 14, 12, 10. Level 24 ends the last band, and 25 and up stay at its 10.
    for (const auto& [level, direction] : cases) EXPECT_EQ(DirectionByLevel(level), direction) << level;
}

TEST_F(HomingProjectileEffectsTest, AVolleyLaunchesOnePerHitFrameAllAtTheFirstTarget) {
    for (uint32_t id : {164u, 167u}) {
        SCOPED_TRACE(id);
        // Made anew for each id, as EndCase removes the characters. Begin leaves a target that is
        // already there in place; its own would stand at tile 15.
        Target(5, 16, 10);
        auto* effect = dynamic_cast<CMotionVolleyEffect*>(Begin(id, FirstTargetTimes(3)));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), 4);
        EXPECT_EQ(effect->MotionInterval(), id == 164 ? 300u : 180u);
        EXPECT_FLOAT_EQ(effect->Speed(2), 25.0f) << "every projectile starts at 25";
        for (size_t n = 1; n <= 3; ++n) {
            HitFrame(true);
            Frame(10);
            EXPECT_EQ(effect->LaunchedCount(), n);
            EXPECT_EQ(effect->Projectile(n - 1)->m_mapZ, 40);
        }
        EXPECT_TRUE(RunUntilFinished(effect));
        EXPECT_EQ(AppliedCount(), 3);
        EndCase();
    }
    // 25 entries: twenty projectiles, and the five past them land with the
    // last.
    Target(5, 16, 10);
    auto* effect = dynamic_cast<CMotionVolleyEffect*>(Begin(164, FirstTargetTimes(25)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->ProjectileCount(), 20u);
    for (int n = 0; n < 400 && !effect->IsFinished(); ++n) {
        // A hit frame in every third frame: the twentieth comes at n = 57, well within the 400
        // frames.
        if (n % 3 == 0) HitFrame(true);
        Frame(33);
    }
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 25);
}

TEST_F(HomingProjectileEffectsTest, TheScatterShotLaunchesFiveAtAHitFrameEachAtItsOwnTarget) {
    auto* effect = dynamic_cast<CMotionVolleyEffect*>(Begin(168, Targets(8)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 6);
    // This shot is driven by the first hit counter, the volleys above by the second.
    HitFrame(false);
    Frame(1);
    EXPECT_EQ(effect->LaunchedCount(), 5u);
    HitFrame(false);
    Frame(1);
    EXPECT_EQ(effect->LaunchedCount(), 8u);
    // One target leaves: its projectile counts as arrived.
    m_mgr->RemoveCharacter(12);
    EXPECT_TRUE(RunUntilFinished(effect));
    // Target 12, the last of ids 5 to 12, is gone, so its entry is not applied although its
    // projectile counts as arrived.
    EXPECT_EQ(AppliedCount(), 7);
}

TEST_F(HomingProjectileEffectsTest, ASpreadShotWhoseTargetLeftStillEnds) {
    // Target 5 stands on the caster: its projectile arrives in its first step.
    Target(5)->SetPosition(m_caster->m_x, m_caster->m_y, 0);
    auto* effect = dynamic_cast<CSpreadShotEffect*>(Begin(165, Targets(3)));
    ASSERT_TRUE(effect);
    HitFrame(true);
    // No time passes, so the hit frame launches the shot before any projectile moves; the 33 ms
    // frame after it is one whole step.
    Frame(0);
    EXPECT_EQ(effect->Phase(), 1u);
    Frame(33);
    EXPECT_TRUE(effect->Arrived(0));
    EXPECT_EQ(AppliedCount(), 1);
    m_mgr->RemoveCharacter(7);
    EXPECT_TRUE(RunUntilFinished(effect)) << "the projectile of the target that left counts as arrived";
    EXPECT_EQ(AppliedCount(), 2);
}

TEST_F(HomingProjectileEffectsTest, TheCircleFliesThroughTheTargetToTheOppositePoints) {
    Target(5, 16, 10);
    auto* effect = dynamic_cast<CCircleThroughEffect*>(Begin(163, FirstTargetTimes(4)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 11);
    HitFrame(true);
    // With no time passed the projectiles still stand at their start points, which the sums below
    // need: around a target at 100, a start at 160 pairs with a destination at 40, together 200.
    Frame(0);
    ASSERT_EQ(effect->Phase(), 1u);
    CChar* first = m_mgr->GetChar(5);
    for (size_t i = 0; i < 4; ++i) {
        // Start and destination mirror each other through the target.
        EXPECT_EQ(effect->Projectile(i)->m_mapX + effect->Destination(i)[0], 2 * first->m_x);
        EXPECT_EQ(effect->Projectile(i)->m_mapY + effect->Destination(i)[1], 2 * first->m_y);
    }
    EXPECT_EQ(m_sound.m_played.size(), 4u);
    EXPECT_EQ(m_sound.m_played[0].id, CIRCLE_SOUND);
    EXPECT_TRUE(Shows("1293:0"));
    EXPECT_TRUE(RunUntilFinished(effect));
    EXPECT_EQ(AppliedCount(), 4);
    // Shows also looks at earlier frames since the last ClearShown, so a mark that has already
    // played out still counts.
    EXPECT_TRUE(Shows("1293:1"));
}

TEST_F(HomingProjectileEffectsTest, TheMeteorRainDropsEightAndHitsEveryTargetAtOnceAtTheEnd) {
    auto* effect = dynamic_cast<CMeteorRainEffect*>(Begin(175, Targets(3)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 11);
    EXPECT_EQ(effect->MissileCount(), 8u);
    HitFrame(true);
    Frame(0);
    EXPECT_EQ(effect->Main()->m_mapX, m_mgr->GetChar(5)->m_x);
    while (effect->Phase() == 1) {
        // Checked before each frame, so an entry applied while the phase stays 1 fails here; the
        // three hits must come together after it.
        EXPECT_EQ(AppliedCount(), 0);
        Frame(33);
    }
    Frame(1);
    EXPECT_EQ(AppliedCount(), 3);
    EXPECT_TRUE(effect->IsFinished());
}

}  // namespace
