// Effects that move their own objects in 33 ms steps: the bolt's steps and
// its snap onto the target, the swarm's sparks per entry (and past its
// hundred), the storm's waves, the wave's tenth step, the meteors' end and
// the cross of bursts.
#include "effects/classes/moving_effects.h"

#include <string>

#include "anim/obj_ani.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class MovingEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({HOMING_BOLT_ANI, SPARK_SWARM_ANI, CELL_STORM_ANI, CELL_STORM2_ANI, WAVE_ANI, WAVE2_ANI,
                   PILLAR_ANI, TRIPLE_CROSS_ANI});
    }
    // The targets' entries, each applied or not.
    std::vector<int> AppliedEntries() const {
        std::vector<int> out;
        for (size_t k = 0; k < Record()->m_targetCount; ++k) out.push_back(Record()->m_appliedBytes[k]);
        return out;
    }
};

TEST_F(MovingEffectsTest, TheBoltStepsSevenThenNineThenSnapsOntoTheTargetAndHitsTheFrameAfter) {
    Target(5)->SetPosition(m_caster->m_x + 20, m_caster->m_y, 0);
    auto* effect = dynamic_cast<CHomingBoltEffect*>(Begin(2, Targets(1)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 4);
    HitFrame(true);  // the second counter does not launch it
    Frame();
    EXPECT_FALSE(effect->Launched());
    HitFrame(false);
    Frame(0);
    ASSERT_TRUE(effect->Launched());
    EXPECT_EQ(effect->Bolt()->m_mapX, m_caster->m_x);
    Frame(32);
    EXPECT_EQ(effect->Bolt()->m_mapX, m_caster->m_x) << "less than a step: nothing moves";
    Frame(1);
    EXPECT_EQ(effect->Bolt()->m_mapX, m_caster->m_x + 7);
    Frame(33);
    EXPECT_EQ(effect->Bolt()->m_mapX, m_caster->m_x + 16);
    Frame(33);
    EXPECT_EQ(effect->Bolt()->m_mapX, m_caster->m_x + 20) << "11 planned, 4 left: on the target";
    EXPECT_TRUE(effect->Arrived());
    EXPECT_EQ(AppliedCount(), 0);
    Frame(1);
    EXPECT_EQ(AppliedCount(), 1);
    EXPECT_TRUE(effect->IsFinished());
    EndCase();

    // A 100 ms frame runs three steps at once.
    Target(5)->SetPosition(m_caster->m_x + 20, m_caster->m_y, 0);
    effect = dynamic_cast<CHomingBoltEffect*>(Begin(2, Targets(1)));
    HitFrame(false);
    Frame(0);
    Frame(100);
    EXPECT_TRUE(effect->Arrived());
    EXPECT_EQ(effect->Bolt()->m_mapX, m_caster->m_x + 20);
}

// A slow frame that holds both the bolt's hit and the end of its use: the
// uses are updated before the effects, and the effect takes its step before
// its use ends, so that the hit the server dealt still shows.
TEST_F(MovingEffectsTest, AHitFallingDueInTheFrameItsUseEndsStillLands) {
    Target(5)->SetPosition(m_caster->m_x + 20, m_caster->m_y, 0);
    auto* effect = dynamic_cast<CHomingBoltEffect*>(Begin(2, Targets(1)));
    ASSERT_TRUE(effect);
    HitFrame(false);
    Frame(0);
    Frame(100);
    ASSERT_TRUE(effect->Arrived());
    ASSERT_EQ(AppliedCount(), 0);
    const uint32_t length = Action()->Duration();
    ASSERT_GT(length, 0u);
    ClearShown();
    Clock().Advance(length);
    g_pSkillTableMgr->UpdateSkillUses();
    EXPECT_EQ(Action(), nullptr) << "the use has ended";
    // Its hit landed first, once: one spark and the two digits of the 11 dealt.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"4500:0", "9:1", "9:1"}));
    EndCase();
}

TEST_F(MovingEffectsTest, TheSwarmSendsOneSparkPerEntryEveryTenStepsEachLandingItsOwnEntry) {
    struct Case {
        int entries;
        int sparks;  // at the most a hundred
    };
    for (const Case c : {Case{3, 3}, Case{130, 100}}) {
        SCOPED_TRACE(c.entries);
        // Every entry names the first target, each with its own value.
        std::vector<CSkillTarget> list;
        for (int k = 0; k < c.entries; ++k) list.push_back({5, 11 + uint32_t(k), 0, 0});
        auto* effect = dynamic_cast<CSparkSwarmEffect*>(Begin(5, list));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->Pending(), c.sparks);
        HitFrame(true);
        Frame(0);
        Frame(33);
        EXPECT_EQ(effect->Spawned(), 1) << "the first at step 0";
        for (int i = 0; i < 9; ++i) Frame(33);
        EXPECT_EQ(effect->Spawned(), 1);
        Frame(33);
        EXPECT_EQ(effect->Spawned(), 2) << "the second at step 10";
        const CSparkSwarmEffect::Spark& spark = effect->SparkAt(0);
        EXPECT_TRUE(spark.m_live);
        EXPECT_TRUE(RunUntilFinished(effect, 2000));
        EXPECT_EQ(effect->Spawned(), c.sparks);
        EXPECT_EQ(AppliedCount(), c.entries) << "no entry is left unhit";
        EndCase();
    }
}

TEST_F(MovingEffectsTest, TheStormLandsOneValuePerTargetAWaveAndAWavePastTenTakesNothing) {
    // Target 5 listed twice, target 6 once; two waves.
    auto* effect = dynamic_cast<CCellStormEffect*>(Begin(20, {{5, 11, 0, 0}, {6, 21, 0, 0}, {5, 12, 0, 0}}));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->WaveCount(), 2);
    EXPECT_EQ(CasterMotion(), 11);
    HitFrame(true);
    Frame();
    EXPECT_EQ(effect->State(), 1);
    while (effect->State() == 1) Frame(33);
    EXPECT_EQ(effect->Main()->m_mapX, 12 * 24) << "over the target cell";
    Frame(33 * 9);
    EXPECT_EQ(AppliedCount(), 0);
    Frame(33);
    EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, 1, 0})) << "the first wave";
    Frame(330);
    EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(effect->State(), 3);
    EXPECT_TRUE(RunUntilFinished(effect));
    EndCase();

    // The second storm keeps its own cloud, but its waves strike with the
    // first storm's hit.
    effect = dynamic_cast<CCellStormEffect*>(Begin(39, {{5, 11, 0, 0}}, 1, 12, 10, 1));
    ASSERT_TRUE(effect);
    HitFrame(true);
    Frame();
    while (effect->State() == 1) Frame(33);
    EXPECT_EQ(effect->Main()->GetAni()->m_number, CELL_STORM2_ANI);
    Frame(330);
    EXPECT_EQ(AppliedCount(), 1);
    EXPECT_TRUE(Shows(std::to_string(CELL_STORM_ANI) + ":3"));
    EXPECT_FALSE(Shows(std::to_string(CELL_STORM2_ANI) + ":3"));
    EXPECT_TRUE(RunUntilFinished(effect));
    EndCase();

    // No waves: from the loop straight to the outro.
    effect = dynamic_cast<CCellStormEffect*>(Begin(39, Targets(2), 1, 12, 10, 0));
    ASSERT_TRUE(effect);
    HitFrame(true);
    Frame();
    while (effect->State() == 1) Frame(33);
    Frame(33);
    EXPECT_EQ(effect->State(), 3);
    EXPECT_TRUE(RunUntilFinished(effect));
    EXPECT_EQ(AppliedCount(), 0);
    EndCase();

    // Twelve values of one target, then another's: waves 10 and 11 take 0,
    // never the next target's value.
    CSkillHitMsg record;
    std::vector<CSkillTarget> list;
    for (int k = 0; k < 12; ++k) list.push_back({5, 100 + uint32_t(k), 0, 0});
    list.push_back({6, 999, 0, 0});
    record.Set(1, 1, 1, list.size(), list.data(), 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t n = 0; n < list.size(); ++n) record.m_targetValues[n] = list[n].m_value;
    DistinctHitLists lists;
    lists.Build(&record, list.size());
    EXPECT_EQ(lists.m_count, 2);
    EXPECT_EQ(lists.ValueOf(0, 9), 109);
    EXPECT_EQ(lists.ValueOf(0, 10), 0);
    EXPECT_EQ(lists.ValueOf(0, 11), 0);
    EXPECT_EQ(lists.ValueOf(1, 0), 999);
    EXPECT_EQ(lists.ValueOf(1, 1), 0);
}

TEST_F(MovingEffectsTest, TheWaveHitsEveryTargetAtItsTenthStepWhereverTheyStandAndEndsAfterStep80) {
    // Targets far from the cell the wave runs to.
    Target(5, 2, 2);
    Target(6, 15, 3);
    auto* effect = dynamic_cast<CWaveEffect*>(Begin(26, Targets(2), 1, 20, 10));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 7);
    EXPECT_TRUE(effect->Head()->m_hidden);
    EXPECT_EQ(effect->Head()->m_mapX, m_caster->m_x + 100);
    HitFrame(false);
    Frame(0);
    EXPECT_FALSE(effect->Head()->m_hidden);
    for (int s = 0; s < 10; ++s) Frame(33);
    EXPECT_EQ(AppliedCount(), 0);
    Frame(33);
    EXPECT_EQ(AppliedCount(), 2);
    EXPECT_NEAR(effect->Head()->m_mapX, m_caster->m_x + 265, 11) << "100 + 10 + 11 + ... + 20";
    for (int s = 11; s <= 80; ++s) Frame(33);
    EXPECT_FALSE(effect->IsFinished());
    Frame(33);
    EXPECT_TRUE(effect->IsFinished()) << "the step with s = 81 ends it";
}

TEST_F(MovingEffectsTest, TheMeteorsEndOnlyInAStepInWhichEveryMeteorIsDone) {
    WriteAnis({METEOR_ANI});
    auto* effect = dynamic_cast<CHomingMeteorEffect*>(Begin(40, Targets(3)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->MeteorCount(), 3);
    HitFrame(true);
    Frame(0);
    // Running while any meteor flies; the end comes in the step after the
    // last one landed (in its own step it was still homing).
    int allDoneFrames = 0;
    for (int steps = 0; !effect->IsFinished() && steps < 1000; ++steps) {
        Frame(33);
        bool allDone = true;
        for (int i = 0; i < 3; ++i)
            allDone = allDone && effect->StateOf(i) == CHomingMeteorEffect::METEOR_DONE;
        if (!allDone) {
            EXPECT_FALSE(effect->IsFinished());
        }
        if (allDone && !effect->IsFinished()) ++allDoneFrames;
    }
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(allDoneFrames, 1);
    EXPECT_EQ(AppliedCount(), 3);
    EndCase();

    // 130 entries: a hundred meteors, and the thirty past them land with the
    // last.
    effect = dynamic_cast<CHomingMeteorEffect*>(Begin(40, Targets(130)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->MeteorCount(), 100);
    HitFrame(true);
    Frame(0);
    EXPECT_TRUE(RunUntilFinished(effect, 1000));
    EXPECT_EQ(AppliedCount(), 130);
}

TEST_F(MovingEffectsTest, ThePillarRisesTenAStepFromTheHitFrameUntilPast700) {
    auto* effect = dynamic_cast<CRisingPillarEffect*>(Begin(27, Targets(2)));
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->Pillar()->m_hidden);
    Frame(500);  // waiting does not lift it
    HitFrame(false);
    Frame(0);
    EXPECT_EQ(AppliedCount(), 2);
    EXPECT_EQ(effect->Pillar()->m_mapZ, 0);
    Frame(33 * 3);
    EXPECT_EQ(effect->Pillar()->m_mapZ, 30);
    Frame(33 * 67);
    EXPECT_EQ(effect->Pillar()->m_mapZ, 700);
    EXPECT_FALSE(effect->IsFinished());
    Frame(33);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(MovingEffectsTest, TheCrossOfBurstsPlaysThreeTimesThenHitsEveryEntry) {
    auto* effect = dynamic_cast<CTripleCrossBurstEffect*>(Begin(43, Targets(2)));
    ASSERT_TRUE(effect);
    HitFrame(true);
    Frame(0);
    const int32_t cx = m_caster->m_x, cy = m_caster->m_y;
    EXPECT_EQ(effect->Place(1), (std::array<int32_t, 2>{cx + 400, cy}));
    EXPECT_EQ(effect->Place(2), (std::array<int32_t, 2>{cx - 200, cy}));
    EXPECT_EQ(effect->Place(7), (std::array<int32_t, 2>{cx, cy - 200}));
    while (effect->Replays() < 2) Frame(33);
    EXPECT_EQ(AppliedCount(), 0);
    EXPECT_TRUE(RunUntilFinished(effect));
    EXPECT_EQ(effect->Replays(), 3);
    EXPECT_EQ(AppliedCount(), 2);
}

}  // namespace
