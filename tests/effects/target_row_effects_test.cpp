// The animations on the first target: the casting motion of each row, when
// its hits land, how high it stands, and the stepwise strikes.
#include "effects/classes/target_row_effects.h"

#include <cstdlib>
#include <set>

#include "effects/classes/target_hit_family_effects.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// The tests start a row by its number, let a hit frame place its animation on the first target,
// and read the running hit count at chosen moments. Rows differ in when they hit: on placing, on a
// later hit frame, when the animation has played out, or one entry per hit frame. Many rows run on
// one caster within a test, so Reset must follow each of them before the next StartId.
class TargetRowEffectsTest : public FamilyFixture {
protected:
    // Runs frames until the target animation has played out.
    void PlayOut(CTargetHitEffect* effect) {
        // A missing animation counts as played out, so the wait also ends for an effect that has
        // already dropped it.
        FramesUntil([&] { return !effect->Ani1() || effect->Ani1()->m_stopped; });
        // One more frame lets the effect react to the stopped animation, for instance by applying
        // its hits.
        Frame();
    }
    void Reset() {
        m_caster->GetAction()->EndSkillUse();
        // Both counters are cleared, since the tests raise hit frames of either kind.
        m_caster->GetController()->m_firstHits = m_caster->GetController()->m_secondHits = 0;
        ClearShown();
    }
};

TEST_F(TargetRowEffectsTest, EachRowHitsByItsModeWithItsCastingMotion) {
    struct Case {
        uint32_t id;
        int32_t motion;
        int atPlacing, atNextHitFrame, whenPlayed;
    };
    // The last three columns are running totals for two targets, read in that order. Row 74 with
    // 2, 2, 2 hits on placing, row 83 with 0, 2, 2 on the next hit frame, and row 58 with 0, 0, 2
    // only once its animation has played out.
    const Case cases[] = {
        {58, 4, 0, 0, 2},  {63, 5, 0, 0, 2},   {64, 4, 0, 0, 2},  {73, 5, 0, 0, 2},  {74, 11, 2, 2, 2},
        {77, 5, 0, 0, 2},  {78, 4, 0, 0, 2},   {79, 5, 0, 0, 2},  {80, 4, 0, 0, 2},  {81, 4, 0, 0, 2},
        {83, 4, 0, 2, 2},  {86, 4, 0, 0, 2},   {156, 4, 2, 2, 2}, {157, 7, 2, 2, 2}, {159, 25, 2, 2, 2},
        {169, 4, 2, 2, 2}, {177, 11, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* effect = dynamic_cast<CTargetHitEffect*>(StartId(c.id, 2));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        Frame();
        EXPECT_FALSE(effect->IsPlaced()) << "waits for the hit frame";
        HitFrame(true);
        Frame();
        ASSERT_TRUE(effect->IsPlaced());
        EXPECT_EQ(AppliedCount(), c.atPlacing);
        // A second hit frame while the animation still plays separates the rows that wait for it
        // from those that wait for the animation.
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), c.atNextHitFrame);
        PlayOut(effect);
        EXPECT_EQ(AppliedCount(), c.whenPlayed);
        EXPECT_FALSE(effect->IsFinished()) << "the casting motion still runs";
        // The effect ends only when both the animation and the casting motion are over, so the
        // motion is ended last to show that the hits alone do not finish it.
        MotionEnds();
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Reset();
    }
}

TEST_F(TargetRowEffectsTest, TheAnimationsOnlyTargetRowsNeverHit) {
    for (uint32_t id : {25u, 30u}) {
        SCOPED_TRACE(id);
        auto* effect = dynamic_cast<CTargetAniEffect*>(StartId(id, 2));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), id == 25 ? 11 : 6);
        HitFrame();
        Frame();
        EXPECT_TRUE(effect->IsPlaced());
        FramesUntil([&] { return effect->IsFinished(); });
        EXPECT_TRUE(effect->IsFinished());
        // Counted after the end, so a hit at any point of the run would show.
        EXPECT_EQ(AppliedCount(), 0);
        Reset();
    }
}

TEST_F(TargetRowEffectsTest, OneAnimationLiftedByHalfTheTargetAndTheOtherAtItsFeet) {
    for (uint32_t id : {78u, 79u}) {
        SCOPED_TRACE(id);
        auto* effect = dynamic_cast<CTargetHitEffect*>(StartId(id));
        // A target 64 high: id 78's animation stands 32 up.
        CChar* target = m_mgr->GetChar(5);
        // The height is -64 to 0, so half of it is 32. The bounds change after the start and
        // before the hit frame, so the expected lift also shows that the height is read no earlier
        // than the placing.
        target->GetAniObject()->m_bounds = AniRect{-20, -64, 20, 0};
        ASSERT_EQ(target->GetAniObject()->GetHeight(), 64);
        HitFrame();
        Frame();
        EXPECT_EQ(effect->Ani1()->m_currentMotion, id == 78 ? 6u : 7u);
        EXPECT_EQ(effect->Ani1()->m_mapZ, id == 78 ? 32 : 0);
        EXPECT_EQ(effect->Ani1()->m_mapX, target->m_x);
        Reset();
    }
}

TEST_F(TargetRowEffectsTest, RandomRowsFaceOneOfTheirDirections) {
    struct Case {
        uint32_t id;
        std::set<int> allowed;
    };
    const Case cases[] = {{80, {2, 0, 14}}, {173, {0, 2, 4, 6, 8, 10, 12, 14}}};
    for (const Case& c : cases) {
        std::set<int> seen;
        for (unsigned seed = 1; seed <= 24; ++seed) {
            // Seeded before the start because the direction is already drawn there: the animation
            // is read below without a single frame. Fixed seeds make each run repeat the same
            // draws.
            std::srand(seed);
            auto* effect = dynamic_cast<CTargetHitEffect*>(StartId(c.id));
            ASSERT_TRUE(effect->Ani1());
            EXPECT_EQ(effect->Ani2(), nullptr);
            seen.insert(effect->Ani1()->m_direction);
            Reset();
        }
        for (int d : seen) EXPECT_TRUE(c.allowed.count(d)) << c.id << ": " << d;
        // Only some variety is asked for, not every allowed direction, since which ones 24 seeds
        // reach depends on the library's rand.
        EXPECT_GT(seen.size(), 1u) << c.id;
    }
}

TEST_F(TargetRowEffectsTest, StepwiseStrikesHitOneEntryPerLaterHitFrameUpToTheirLimit) {
    struct Case {
        uint32_t id;
        int targets;
        int hitFrames;
        std::vector<int> applied;
        int32_t nextTarget;
    };
    // Every case raises more hit frames than its row's limit. Row 171 takes four: frames 1 to 4
    // hit entries 0 to 3, frames 5 and 6 do nothing, and the fifth entry stays at 0.
    const Case cases[] = {
        {176, 3, 3, {1, 0, 0}, 1},  // one target, however many are named
        {172, 2, 7, {1, 1}, 5},     // the third to fifth entries hit nothing, later frames do nothing
        {171, 5, 6, {1, 1, 1, 1, 0}, 4},
        {174, 2, 4, {1, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* effect = dynamic_cast<CStepwiseHitEffect*>(StartId(c.id, c.targets));
        ASSERT_TRUE(effect);
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), 0) << "the frame that places hits nothing";
        for (int k = 0; k < c.hitFrames; ++k) {
            HitFrame();
            Frame();
        }
        EXPECT_EQ(Applied(), c.applied);
        // This counts the entries tried, not the hits: row 172 stops at 5 although only two
        // targets exist.
        EXPECT_EQ(effect->NextTarget(), c.nextTarget);
        Reset();
    }
}

TEST_F(TargetRowEffectsTest, AStepwiseStrikeSkipsATargetThatLeftAndEndsWithoutItsCaster) {
    auto* effect = dynamic_cast<CStepwiseHitEffect*>(StartId(171, 3));
    HitFrame();
    Frame();
    HitFrame();
    Frame();
    // Character 6 is the second entry. It leaves after the first was hit, so the next hit frame is
    // spent on it without effect and the one after that hits the third, giving 1, 0, 1.
    m_mgr->RemoveCharacter(6);
    HitFrame();
    Frame();
    HitFrame();
    Frame();
    EXPECT_EQ(Applied(), (std::vector<int>{1, 0, 1}));
    // An id that belongs to no character; asked to hit without a caster, the effect finishes at
    // once.
    effect->SetCaster(999);
    effect->HitAllTargets(false);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(TargetRowEffectsTest, TheSweepStrikeHitsEveryTargetOnceHoweverOftenItIsAsked) {
    auto* effect = dynamic_cast<CSweepStrikeEffect*>(StartId(177, 3));
    HitFrame();
    Frame();
    EXPECT_EQ(Applied(), (std::vector<int>{1, 1, 1}));
    // Emptied here so that anything shown afterwards can only come from the repeated call.
    ClearShown();
    effect->HitAllTargets(false);
    EXPECT_TRUE(Shown().empty()) << "no second round of hits or misses";
    // Having dealt its hits does not end the strike, and neither does asking again.
    EXPECT_FALSE(effect->IsFinished());
}

}  // namespace
