// Hits timed by the caster's hit frames: waves, strikes on every target, the
// slam, the flash, the pose, and the hit sequences.
#include "effects/classes/caster_timed_effects.h"

#include <algorithm>
#include <set>

#include "effects/classes/hit_sequence_effects.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// Starts effects and raises hit frames on the caster's two counters, then checks how many target
// entries were applied, which animations showed and when the effect ended. A hit frame is followed
// by a run frame, in which the effect acts on it. Applied entries add up over an effect's life,
// and shown animations pile up until they are cleared. Tests that loop over several effects share
// one caster, so each pass has to end with Reset.
class CasterTimedEffectsTest : public FamilyFixture {
protected:
    // Ends the use and sets both hit counters back to 0, because they belong to the caster and
    // would carry old hit frames into the next pass.
    void Reset() {
        m_caster->GetAction()->EndSkillUse();
        m_caster->GetController()->m_firstHits = m_caster->GetController()->m_secondHits = 0;
        ClearShown();
    }
    // Entries applied after each of hits hit frames (first counter).
    std::vector<int> AppliedPerHitFrame(int hits) {
        // The counts are running totals, not gains: three hit frames that land two entries each
        // give {2, 4, 6}.
        std::vector<int> out;
        for (int k = 0; k < hits; ++k) {
            HitFrame();
            Frame();
            out.push_back(AppliedCount());
        }
        return out;
    }
    // The entries of an animation:motion the frames since the last clear
    // handed the play manager.
    int Count(const std::string& what) const {
        int n = 0;
        for (const std::string& s : m_seen) n += s == what;
        return n;
    }
};

TEST_F(CasterTimedEffectsTest, AWaveBlastHitsItsWavesOneAHitFrameAndEndsOnReachingTheCount) {
    struct Case {
        int targets;
        uint8_t waves;  // the level's column 12
        int32_t motion;
        std::vector<int> applied;  // after each hit frame
        size_t endsAfter;          // hit frames
    };
    // A wave takes targets / waves entries, rounded down but at least one. With 7 targets and 3
    // waves that is 2, 2 and the remaining 3, so the totals run 2, 4, 7. With 2 targets and 3
    // waves it is 1 and 1, and the effect ends a wave early. The motion in these rows is 18 plus
    // the wave count.
    const Case cases[] = {
        {6, 3, 21, {2, 4, 6}, 3}, {6, 1, 19, {6}, 1}, {6, 0, 18, {6}, 1},  // no wave count: one wave
        {7, 3, 21, {2, 4, 7}, 3},                                          // the last wave takes the rest
        {2, 3, 21, {1, 2}, 2},                                             // fewer targets than waves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targets << " targets, " << int(c.waves) << " waves");
        auto* blast = dynamic_cast<CWaveBlastEffect*>(StartId(31, c.targets, uint8_t(c.waves + 1)));
        ASSERT_TRUE(blast);
        EXPECT_EQ(CasterMotion(), c.motion);
        std::vector<int> applied;
        for (size_t k = 0; k < c.endsAfter; ++k) {
            // Checked before each hit frame, so together with the check after the loop it pins the
            // end to exactly endsAfter hit frames.
            EXPECT_FALSE(blast->IsFinished()) << k;
            HitFrame();
            Frame();
            applied.push_back(AppliedCount());
            EXPECT_TRUE(Shows("3209:0"));
        }
        EXPECT_EQ(applied, c.applied);
        EXPECT_TRUE(blast->IsFinished());
        EXPECT_LE(blast->NextTarget(), c.targets);
        Reset();
    }
}

TEST_F(CasterTimedEffectsTest, TheTripleWaveHitsEveryThirdEntryAHitFrameAndNothingAfterTheThird) {
    struct Case {
        int targets;
        std::vector<int> applied;
    };
    // A wave lands targets / 3 entries, rounded down, and here no wave takes the rest: 7 targets
    // give 2 a wave and stop at 6, 9 give 3, and 2 give none.
    const Case cases[] = {{7, {2, 4, 6, 6, 6}}, {2, {0, 0, 0, 0, 0}}, {9, {3, 6, 9, 9, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        CEffectPlayer* effect = StartId(95, c.targets);
        EXPECT_EQ(CasterMotion(), 7);
        // Five hit frames are two more than there are waves, so the last two totals must repeat
        // the third.
        EXPECT_EQ(AppliedPerHitFrame(5), c.applied);
        if (c.targets == 7) {
            EXPECT_EQ(Applied().back(), 0) << "the seventh entry is never hit";
        }
        EXPECT_FALSE(Shows("4501:11")) << "no miss from a wave past the third";
        MotionEnds();
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Reset();
    }
}

TEST_F(CasterTimedEffectsTest, CasterStrikesShowAnAnimationAndHitEveryTargetAtEachHitFrame) {
    struct Case {
        uint32_t id;
        int32_t motion;
        std::string shown;
    };
    const Case cases[] = {{32, 7, "3210:0"}, {147, 5, "773:0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffectPlayer* effect = StartId(c.id, 3);
        EXPECT_EQ(CasterMotion(), c.motion);
        HitFrame(true);
        Frame();
        EXPECT_EQ(AppliedCount(), 0) << "the second counter does nothing";
        ClearShown();
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), 3);
        EXPECT_EQ(Count(c.shown), 3);
        ClearShown();
        HitFrame();
        Frame();
        EXPECT_EQ(Count(c.shown), 3) << "again at the next hit frame";
        EXPECT_FALSE(Shows(std::to_string(kSparkAni) + ":0")) << "no default spark";
        // Switching the caster to another motion is enough to end the effect; the strike's own
        // motion need not play out.
        PlayCasterMotion(m_caster, 13);
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Reset();
    }
}

// No hit frame is raised here: the slam runs to its end on frames alone. The hide byte must be
// back at 0 by then, or the caster would stay hidden after the effect.
TEST_F(CasterTimedEffectsTest, TheSlamHidesTheCasterWhileItPlaysAndHitsOnlyTheFirstEntry) {
    auto* slam = dynamic_cast<CTargetSlamEffect*>(StartId(59, 3));
    ASSERT_TRUE(slam);
    EXPECT_EQ(m_caster->GetData()->m_hideByte2, 1);
    EXPECT_TRUE(InDrawList(m_mgr->GetChar(5), slam->Ani()));
    FramesUntil([&] { return slam->IsFinished(); });
    EXPECT_TRUE(slam->IsFinished());
    EXPECT_EQ(m_caster->GetData()->m_hideByte2, 0);
    EXPECT_EQ(Applied(), (std::vector<int>{1, 0, 0}));
    Reset();
    EXPECT_TRUE(m_mgr->GetChar(5)->DrawList().empty());
}

TEST_F(CasterTimedEffectsTest, TheFlashAndTheAllTargetsAnimationHitWhenTheirAnimationsHavePlayed) {
    // Both effects start an animation at the hit frame and land their hits only once it has
    // played. Effect 24 ends with the hits, while effect 60 goes on until the caster's motion is
    // over.
    for (uint32_t id : {24u, 60u}) {
        SCOPED_TRACE(id);
        CEffectPlayer* effect = StartId(id, 2);
        EXPECT_EQ(CasterMotion(), 5);
        EXPECT_EQ(Queued(effect), 0u);
        HitFrame();
        Frame();
        if (id == 24) {
            EXPECT_EQ(Queued(effect), 1u);
        }
        if (id == 60) {
            EXPECT_EQ(m_mgr->GetChar(6)->DrawList().size(), 1u);
        }
        EXPECT_EQ(AppliedCount(), 0);
        FramesUntil([&] { return AppliedCount() == 2; });
        EXPECT_EQ(AppliedCount(), 2);
        if (id == 60) {
            EXPECT_FALSE(effect->IsFinished()) << "it ends with the caster's motion";
            MotionEnds();
            Frame();
        }
        EXPECT_TRUE(effect->IsFinished());
        Reset();
    }
}

TEST_F(CasterTimedEffectsTest, ThePoseNeverEndsByItself) {
    CEffectPlayer* effect = StartId(34);
    EXPECT_EQ(CasterMotion(), 13);
    HitFrame();
    MotionEnds();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 0);
}

TEST_F(CasterTimedEffectsTest, Row145HitsTheFirstTargetAtTwoHitFramesThenShowsItsAnimation) {
    Target(5);
    // Character 5 is listed twice, so one target takes two hits with a value each. The first waits
    // for the second counter and moves the caster from motion 4 to 5; the second waits for the
    // first counter.
    CEffectPlayer* effect = Use(kIdRow0 + 145, {{5, 11, 0, 0}, {5, 12, 0, 0}});
    Frame();
    EXPECT_EQ(CasterMotion(), 4);
    HitFrame(true);
    Frame();
    EXPECT_EQ(Applied(), (std::vector<int>{1, 0}));
    EXPECT_EQ(CasterMotion(), 5);
    EXPECT_EQ(Queued(effect), 0u);
    HitFrame();
    Frame();
    EXPECT_EQ(Applied(), (std::vector<int>{1, 1}));
    // The first value, 11, has no digit 2, so this motion can only come from the second hit.
    EXPECT_TRUE(Shows("9:2")) << "the second value, 12";
    EXPECT_EQ(Queued(effect), 1u);
    FramesUntil([&] { return effect->IsFinished(); });
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(CasterTimedEffectsTest, Row150LandsItsOneHitWithTheThirdOfFiveBursts) {
    auto* effect = dynamic_cast<CEffect150*>(StartId(150));
    EXPECT_EQ(CasterMotion(), 5);
    HitFrame();
    Frame();
    uint32_t hitAt = 0;
    const uint32_t start = Clock().Milliseconds();
    int bursts = Count("792:0") + Count("792:1");
    // The list is cleared before each frame so that no burst is counted twice, and what the hit
    // frame itself showed is already in bursts. The limit of 30 frames keeps an effect that stops
    // bursting from hanging the test.
    for (int i = 0; i < 30 && effect->BurstCount() < 4; ++i) {
        ClearShown();
        Frame();
        bursts += Count("792:0") + Count("792:1");
        if (!hitAt && AppliedCount() == 1) hitAt = Clock().Milliseconds() - start;
    }
    EXPECT_EQ(bursts, 5);
    EXPECT_GT(hitAt, 200u);
    EXPECT_LE(hitAt, 300u);
    MotionEnds();
    Frame();
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(CasterTimedEffectsTest, HitSequencesShowOneSparkOrNumberedImpactPerHitAndEndWithTheMotion) {
    for (uint32_t id : {151u, 153u}) {
        SCOPED_TRACE(id);
        CEffectPlayer* effect = StartId(id, 3);
        EXPECT_EQ(CasterMotion(), id == 151 ? 21 : 20);
        std::vector<std::string> shown;
        for (int k = 0; k < 3; ++k) {
            ClearShown();
            HitFrame(true);  // the second counter does nothing
            Frame();
            HitFrame();
            Frame();
            // The frame run for the second counter is collected too, so a spark it caused would
            // make the lists compared below too long.
            shown.insert(shown.end(), m_seen.begin(), m_seen.end());
        }
        EXPECT_EQ(AppliedCount(), 1) << "every hit goes to the first target";
        std::vector<std::string> impacts;
        for (const std::string& s : shown)
            if (s.rfind(id == 151 ? "133:" : "782:", 0) == 0) impacts.push_back(s);
        if (id == 153) {
            EXPECT_EQ(impacts, (std::vector<std::string>{"782:0", "782:1", "782:2"}));
        }
        if (id == 151) {
            EXPECT_EQ(impacts, (std::vector<std::string>{"133:0", "133:0", "133:0"}));
        }
        EXPECT_FALSE(effect->IsFinished());
        MotionEnds();
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Reset();
    }
}

TEST_F(CasterTimedEffectsTest, AHitSequenceShowsTheCastersWeaponSparkInPlaceOfThePlainOne) {
    UseHitEffectItems();
    Wear(m_caster, chartest::kFxWeapon);
    StartId(151, 2);
    ClearShown();
    HitFrame();
    Frame();
    // The sequence's spark and the hit's, both the weapon's.
    EXPECT_EQ(std::count(m_seen.begin(), m_seen.end(), "4600:1"), 2);
    EXPECT_FALSE(Shows("133:0"));
}

TEST_F(CasterTimedEffectsTest, AHitSequenceWhoseMotionEndsEarlyEndsWithItsHitsLeft) {
    for (uint32_t id : {151u, 153u}) {
        SCOPED_TRACE(id);
        auto* effect = dynamic_cast<CHitSequenceEffect*>(StartId(id, 3));
        HitFrame();
        Frame();
        EXPECT_EQ(effect->HitIndex(), 1);
        // Only one hit has landed, as HitIndex shows; the change of motion drops the others.
        PlayCasterMotion(m_caster, 13);
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Reset();
    }
}

}  // namespace
