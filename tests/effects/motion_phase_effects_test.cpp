// Effects run by the caster's motion with one animation of their own: which
// motions and animations they choose, which hit frames land which entries,
// and when they end.
#include "effects/classes/motion_phase_effects.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/field_sound.h"
#include "anim/obj_ani.h"
#include "tests/effects/effect_row_fixture.h"

using namespace fxtest;

namespace {

// Each test plays the caster's part by hand. Start begins a use, HitFrame raises the caster's
// first counter or, with true, the second, and MotionEnds ends the motion. An effect answers none
// of these until the next Frame, so each signal is followed by one before anything is checked.
class MotionPhaseEffectsTest : public EffectRowFixture {
protected:
    void SetUp() override {
        EffectRowFixture::SetUp();
        WriteAnis({HIT_COUNT_ANI, LEVEL_SLASH_ANI, TRIPLE_ROUND_ANI, MULTI_HIT_ANI, TWO_STAGE_ANI,
                   RANDOM_FLURRY_ANI, CHARGE_RELEASE_ANI, CELL_BARRAGE_ANI});
    }
};

// Shows that only the first counter lands entries here, in list order of one a frame. At k = 2 the
// second counter leaves the count at 1, and the first then brings it to 2.
TEST_F(MotionPhaseEffectsTest, TheCasterMotionFamilyLandsOneEntryAtEachHitFrame) {
    const struct {
        uint32_t id;
        int32_t motion;
    } cases[] = {{55, 4}, {56, 5}, {57, 6}, {91, 5}, {92, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CEffectPlayer* effect = Start(c.id);
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        for (int k = 1; k <= 3; ++k) {
            HitFrame(true);  // the second counter does nothing
            Frame();
            EXPECT_EQ(AppliedCount(), k - 1);
            HitFrame();
            Frame();
            EXPECT_EQ(AppliedCount(), k);
        }
        // Landing all the entries is not enough to finish. The effect also waits for the motion to
        // end, so both conditions have to hold.
        EXPECT_FALSE(effect->IsFinished());  // the motion is still playing
        MotionEnds();
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Finish();
    }
}

TEST_F(MotionPhaseEffectsTest, AMotionEndingBeforeItsHitsKeepsTheEffectUntilTheCasterGoes) {
    CEffectPlayer* effect = Start(55);
    // One hit frame lands one entry and leaves the others waiting, so the end of the motion below
    // cannot finish the effect.
    HitFrame();
    Frame();
    MotionEnds();
    Frame();
    EXPECT_FALSE(effect->IsFinished());
    m_mgr->RemoveCharacter(m_caster->GetCharId());  // the use goes with its caster
    Frame();
    // The pointer is only looked up in the manager here. After the use has gone it must not be
    // followed.
    EXPECT_FALSE(g_pEffectPlayerMgr->Contains(effect));
}

// The direction runs through one round for counts up to five and starts again at six, where the
// motion changes from 0 to 1. Counts 1 and 6 both give direction 2, so only the motion tells them
// apart.
TEST_F(MotionPhaseEffectsTest, TheHitCountMarkTellsTheCountByMotionAndDirection) {
    const struct {
        int targets;
        int32_t motion;
        uint8_t direction;
    } cases[] = {{1, 0, 2}, {2, 0, 0}, {3, 0, 14}, {5, 0, 10}, {6, 1, 2}, {7, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targets);
        std::vector<uint32_t> ids(size_t(c.targets), 5);  // every hit on the one target
        auto* effect = static_cast<CHitCountEffect*>(Start(107, ids));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), 11);
        ASSERT_TRUE(effect->Ani());
        EXPECT_EQ(effect->Ani()->GetCurrentMotionId(), c.motion);
        EXPECT_EQ(effect->Ani()->m_direction, c.direction);
        Finish();
    }
}

TEST_F(MotionPhaseEffectsTest, TheHitCountMarkGoesOnTheTargetAtTheSecondCounterAndHitsFollowIt) {
    auto* effect = static_cast<CHitCountEffect*>(Start(107, {5, 5, 5}));
    CChar* target = m_mgr->GetChar(5);
    HitFrame();  // the first counter waits until the mark is placed
    Frame();
    EXPECT_EQ(AppliedCount(), 0);
    EXPECT_TRUE(target->DrawList().empty());
    // The second counter puts the mark into the target's draw list. In the same frame the first
    // counter, raised earlier and kept, lands its entry, so the count is already 1 and the loop
    // below starts at 2.
    HitFrame(true);
    Frame();
    ASSERT_EQ(target->DrawList().size(), 1u);
    EXPECT_EQ(target->DrawList()[0], effect->Ani());
    EXPECT_EQ(AppliedCount(), 1);  // the pending first counter lands now
    for (int k = 2; k <= 3; ++k) {
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), k);
    }
    MotionEnds();
    Frame();
    EXPECT_TRUE(effect->IsFinished());
    // A finished effect still stays with its use, and its mark stays on the target. Ending the use
    // removes the effect and must take the mark out of the draw list, which would otherwise keep a
    // pointer to an object that is gone.
    m_caster->GetAction()->EndSkillUse();  // the effect goes, its mark with it
    EXPECT_FALSE(g_pEffectPlayerMgr->Contains(effect));
    EXPECT_TRUE(target->DrawList().empty());
}

// Level bytes 2 to 4 each have a motion and direction of their own. Byte 5 lies past them and
// gives the same pair as byte 1: motion 5, direction 2.
TEST_F(MotionPhaseEffectsTest, TheLevelSlashTakesItsMotionAndDirectionFromTheLevelByte) {
    const struct {
        int32_t levelByte;
        int32_t motion;
        uint8_t direction;
    } cases[] = {{1, 5, 2}, {2, 20, 0}, {3, 21, 14}, {4, 22, 12}, {5, 5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelByte);
        auto* effect = static_cast<CLevelSlashEffect*>(Start(18, {5, 6}, c.levelByte));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        EXPECT_EQ(effect->Ani()->m_direction, c.direction);
        Finish();
    }
}

TEST_F(MotionPhaseEffectsTest, TheLevelSlashHitsEveryTargetWhenItHasPlayed) {
    ScopedAniCharacters characters(AniCharacters());  // the entries know whom they follow
    auto* effect = static_cast<CLevelSlashEffect*>(Start(18, {5, 6}));
    Frame();
    EXPECT_EQ(effect->Phase(), 0);
    // The hit frame only moves the effect to phase 1. Both entries land together later, once the
    // slash has played, so the count must still be 0 here.
    HitFrame();
    Frame();
    EXPECT_EQ(effect->Phase(), 1);
    EXPECT_EQ(AppliedCount(), 0);
    RunUntilFinished(effect);
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 2);
    EXPECT_TRUE(Shows("3196:1"));
    EXPECT_FALSE(Shows("4500:0"));  // no default spark
    // The slash on each target plays from the play manager alone, following
    // the target, and is not one of the objects drawn with it as well.
    int slashes = 0;
    for (CAniPlayEntry* e : m_play.Entries()) {
        if (e->m_aniIndex != LEVEL_SLASH_ANI) continue;
        ++slashes;
        EXPECT_FALSE(e->m_linked);
    }
    EXPECT_EQ(slashes, 2);
    for (uint32_t id : {5u, 6u})
        for (CAniObject* o : m_mgr->GetChar(id)->DrawList())
            EXPECT_FALSE(o->GetAni() && o->GetAni()->m_number == LEVEL_SLASH_ANI) << id;
}

TEST_F(MotionPhaseEffectsTest, TheTripleRoundHitsWholeGroupsOfThreeAndIgnoresTheRest) {
    // Seven entries: groups (5, 5, 5) and (6, 6, 6), and a seventh left alone.
    auto* effect = static_cast<CTripleRoundEffect*>(Start(93, {5, 5, 5, 6, 6, 6, 7}));
    EXPECT_EQ(CasterMotion(), 5);
    HitFrame();  // the first counter does nothing before the second
    Frame();
    EXPECT_EQ(AppliedCount(), 0);
    // The second counter places the groups and lands nothing in that frame. This differs from
    // effect 107, where a first counter raised earlier lands as soon as the mark is placed.
    HitFrame(true);
    Frame();
    EXPECT_EQ(effect->Phase(), 1);
    EXPECT_TRUE(Shows("3789:12"));  // the second group's own animation
    EXPECT_EQ(AppliedCount(), 0);
    // Each hit frame lands the entry at the same position in both groups: indices 0 and 3, then 1
    // and 4, then 2 and 5. Seven entries make 7 / 3 = 2 whole groups, so index 6 stays 0 to the
    // end.
    const std::vector<int> after[] = {{1, 0, 0, 1, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1, 0}};
    for (const auto& expected : after) {
        HitFrame();
        Frame();
        EXPECT_EQ(Applied(), expected);
    }
    EXPECT_EQ(effect->Phase(), 2);
    RunUntilFinished(effect);
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(Applied()[6], 0);
}

TEST_F(MotionPhaseEffectsTest, TheTripleRoundEndsWhenNoGroupHasItsCharacter) {
    CEffectPlayer* effect = Start(93, {5, 6});  // fewer than three entries: no group
    // Two entries make 2 / 3 = 0 groups. The effect finishes in the frame that would have placed
    // them, with neither entry landed.
    HitFrame(true);
    Frame();
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 0);
}

// Three entries take four hit frames, since the first one only places the animation. A fifth finds
// no entry left and must not raise the count past 3.
TEST_F(MotionPhaseEffectsTest, TheMultiHitPlacesAtTheFirstHitFrameAndLandsTheRestOnTheFirstTarget) {
    CEffectPlayer* effect = Start(155, {5, 5, 5});
    EXPECT_EQ(CasterMotion(), 4);
    HitFrame();
    Frame();
    EXPECT_EQ(AppliedCount(), 0);  // the placing frame lands nothing
    for (int k = 1; k <= 3; ++k) {
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), k);
    }
    HitFrame();  // past the count: nothing more
    Frame();
    EXPECT_EQ(AppliedCount(), 3);
    RunUntilFinished(effect);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(MotionPhaseEffectsTest, TheTwoStageHitStrikesOnceInEachMotion) {
    auto* effect = static_cast<CTwoStageHitEffect*>(Start(158, {5, 5}));
    EXPECT_EQ(CasterMotion(), 5);
    HitFrame(true);
    Frame();
    EXPECT_EQ(AppliedCount(), 1);
    EXPECT_EQ(effect->Phase(), 1);
    // This counter is raised too early and is not lost. It stays pending through the change of
    // motion and becomes the signal for the second strike, so no further HitFrame is needed below.
    HitFrame();  // not yet: the first motion still plays
    Frame();
    EXPECT_EQ(AppliedCount(), 1);
    MotionEnds();
    Frame();
    EXPECT_EQ(CasterMotion(), 6);
    EXPECT_EQ(effect->Phase(), 2);
    Frame();  // the pending first counter is the second strike's signal
    EXPECT_EQ(AppliedCount(), 2);
    EXPECT_EQ(effect->Ani()->GetCurrentMotionId(), 1);
    MotionEnds();
    RunUntilFinished(effect);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(MotionPhaseEffectsTest, TheRandomFlurryHitsOnlyAfterFourPassesAndItsAnimation) {
    // Seeds std::rand so that a run can be repeated. The checks accept any motion from 4 to 7, so
    // they do not depend on which numbers the C library gives.
    std::srand(3);
    auto* effect = static_cast<CRandomFlurryEffect*>(Start(160, {5, 6}));
    // A pass takes one frame to choose the motion, then waits for a hit frame to move on. The
    // fourth pass leads to phase 2 with nothing landed yet.
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        Frame();  // a motion is chosen
        EXPECT_GE(effect->ChosenMotion(), 4);
        EXPECT_LE(effect->ChosenMotion(), 7);
        EXPECT_EQ(CasterMotion(), effect->ChosenMotion());
        Frame();
        EXPECT_EQ(effect->Pass(), pass);  // waits for the motion
        HitFrame();
        Frame();
        EXPECT_EQ(effect->Pass(), pass + 1);
        EXPECT_EQ(AppliedCount(), 0);
    }
    EXPECT_EQ(effect->Phase(), 2);
    RunUntilFinished(effect);
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 2);
}

// In each case the effect's own motion is the hit kind plus 1, so kind 3 gives 4 and kind 0 gives
// 1. Only kind 3 has a sound of its own; the other two share one.
TEST_F(MotionPhaseEffectsTest, TheChargeReleaseTakesMotionAndSoundFromTheHitKind) {
    RecordingFieldSound sound;
    ScopedFieldSound installed(sound);
    const struct {
        uint8_t kind;
        uint32_t sound;
        int32_t motion;
    } cases[] = {{3, CHARGE_SOUND_KIND3, 4}, {0, CHARGE_SOUND, 1}, {1, CHARGE_SOUND, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Emptied for each case, since the check below expects exactly one sound since the start
        // of the use.
        sound.m_played.clear();
        auto* effect = static_cast<CChargeReleaseEffect*>(Start(161, {5, 6}, 2, c.kind));
        EXPECT_EQ(CasterMotion(), 5);
        HitFrame();
        Frame();
        EXPECT_EQ(effect->Phase(), 1);
        // The limit of 60 frames makes an effect stuck in phase 1 fail the checks below instead of
        // hanging the test.
        for (int n = 0; n < 60 && effect->Phase() == 1; ++n) Frame();
        EXPECT_EQ(effect->Ani()->GetCurrentMotionId(), c.motion);
        EXPECT_EQ(sound.Ids(), std::vector<uint32_t>{c.sound});
        EXPECT_EQ(CasterMotion(), 6);
        EXPECT_EQ(AppliedCount(), 0);
        // The release itself lands nothing. It needs a hit frame of the caster's new motion, and
        // that single frame lands both entries.
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), 2);
        EXPECT_FALSE(effect->IsFinished());
        MotionEnds();
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Finish();
    }
}

TEST_F(MotionPhaseEffectsTest, TheCellBarrageLandsOneTargetAHitFrameWithABurstOnIt) {
    auto* effect = static_cast<CCellBarrageEffect*>(Start(162, 3));
    EXPECT_EQ(CasterMotion(), 21);  // 18 + the count
    // The target cell is at column 12 and a cell is 24 units wide, so the animation stands at x =
    // 288.
    EXPECT_EQ(effect->Ani()->m_mapX, 12 * 24);
    for (int k = 1; k <= 3; ++k) {
        HitFrame();
        Frame();
        EXPECT_EQ(AppliedCount(), k);
    }
    EXPECT_TRUE(Shows("1222:1"));
    EXPECT_EQ(effect->Phase(), 1);
    // With all three targets hit, an extra frame shows that phase 1 waits for the motion and not
    // merely for one more update.
    Frame();
    EXPECT_FALSE(effect->IsFinished());
    MotionEnds();
    Frame();
    EXPECT_TRUE(effect->IsFinished());
}

// Character 5 goes before the first Frame, so the effects meet the loss before any hit frame. The
// second entry's target is still there, yet losing the first is enough to end them.
TEST_F(MotionPhaseEffectsTest, EveryPhaseEffectEndsWithoutItsFirstTarget) {
    for (uint32_t id : {18u, 107u, 155u, 158u, 160u, 161u}) {
        SCOPED_TRACE(id);
        CEffectPlayer* effect = Start(id, 2);
        m_mgr->RemoveCharacter(5);
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Finish();
    }
}

}  // namespace
