// Lines, blasts and comets: the piercing line (also on the caster's own
// cell), the chain of blasts, the screen cross (each projectile landing its
// entry once), the comets that skip a target that left, the shower's
// quarters, and the slowing missile over a far cell.
#include "effects/classes/line_comet_effects.h"

#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// Runs effects that strike several entries in one use and checks which entries are hit, and when.
// A test begins the use, raises one of the caster's two hit-frame counters (HitFrame(false) the
// first, HitFrame(true) the second), steps time with Frame and follows the effect through its
// phases to its end. Hits are read from the applied bytes of the use's record, one for each entry,
// so the order of the entries given to Begin is the order of the expected lists. Tests that loop
// call EndCase before they begin the next use.
class LineCometEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({PIERCING_LINE_ANI, PIERCING_LINE_B_ANI, CHAIN_BLAST_ANI, SCREEN_CROSS_ANI, COMET_ANI,
                   COMET_B_ANI, ARC_MISSILE_ANI});
    }
    // Copies the applied bytes in entry order, 0 for an entry not hit yet. They are widened to int
    // so that they compare with plain lists and print as numbers.
    std::vector<int> AppliedEntries() const {
        std::vector<int> out;
        for (size_t k = 0; k < Record()->m_targetCount; ++k) out.push_back(Record()->m_appliedBytes[k]);
        return out;
    }
};

TEST_F(LineCometEffectsTest, ThePiercingLineLeavesTheScreenAndHitsEveryTargetEvenFromTheCastersOwnCell) {
    struct Case {
        uint32_t id;
        uint32_t cellX, cellY;
        int32_t motion;
    };
    // The caster stands on cell (10, 10).
    for (const Case c : {Case{22, 14, 10, 4}, Case{140, 14, 10, 25}, Case{22, 10, 10, 4}}) {
        SCOPED_TRACE(testing::Message() << c.id << " to " << c.cellX);
        auto* effect = dynamic_cast<CPiercingLineEffect*>(Begin(c.id, Targets(3), 1, c.cellX, c.cellY));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        const std::array<float, 2> unit = effect->Direction();
        // On the caster's own cell the offset to the goal is zero and has no direction of its own.
        // Dividing by its length would give NaN, which fails this check, so the effect must still
        // come up with a unit vector.
        EXPECT_NEAR(unit[0] * unit[0] + unit[1] * unit[1], 1.0f, 1e-4f);
        if (c.cellX == 14) {
            EXPECT_FLOAT_EQ(unit[0], 1.0f);
        }
        HitFrame(true);  // the second counter does not shoot it
        Frame();
        EXPECT_EQ(effect->Phase(), 0);
        HitFrame(false);
        // No time passes in this frame: the line is shot but has not flown yet.
        Frame(0);
        EXPECT_EQ(effect->Phase(), 1);
        EXPECT_TRUE(effect->Projectile()->m_trailOn);
        // Four steps in one frame, enough to pass the third, where a trail piece is dropped. The
        // pieces show motion 1 for id 22 and motion 0 for id 140.
        Frame(33 * 4);
        EXPECT_TRUE(Shows(std::to_string(c.id == 22 ? PIERCING_LINE_ANI : PIERCING_LINE_B_ANI) + ":" +
                          (c.id == 22 ? "1" : "0")))
            << "trail pieces every third step";
        // The line strikes nobody on its way. The three hits are there once it has finished.
        EXPECT_EQ(AppliedCount(), 0);
        EXPECT_TRUE(RunUntilFinished(effect, 400)) << "it leaves the screen";
        EXPECT_EQ(AppliedCount(), 3);
        EndCase();
    }
}

TEST_F(LineCometEffectsTest, EachBlastHitsEveryRemainingTargetWithin100Pixels) {
    // Targets 5 and 6 stand 48 apart, 7 far off.
    Target(5, 14, 10);
    Target(6, 16, 10);
    Target(7, 30, 10);
    auto* effect = dynamic_cast<CChainBlastEffect*>(Begin(29, Targets(3)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 6);
    HitFrame(true);
    Frame();
    Frame();
    EXPECT_EQ(effect->Phase(), 2);
    EXPECT_LE(std::abs(effect->BlastPoint()[0] - 14 * 24), 25);
    while (effect->Phase() == 2) Frame(33);
    // Holds wherever the blast falls: at worst it is 48 + 25 = 73 pixels across and 25 down from
    // the second target, about 77 in all. The third target stands 384 pixels from the first and
    // has to wait for a later blast.
    EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, 1, 0})) << "the first blast reaches the second target";
    EXPECT_TRUE(RunUntilFinished(effect));
    EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, 1, 1}));
}

// The blast falls up to 25 pixels either way of its target: a second
// target 80 pixels on is hit by the first blast exactly when the blast falls
// within 100 pixels of it, and a third 160 pixels on never is.
TEST_F(LineCometEffectsTest, TheFirstBlastHitsASecondTarget80PixelsAwayWhenItFallsWithin100PixelsOfIt) {
    constexpr int32_t kX = 14 * 24, kY = 10 * 12;
    int within = 0, beyond = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // A fixed seed makes the blast's random offset repeatable. Forty seeds are tried so that
        // both outcomes turn up, which the counts after the loop insist on.
        std::srand(seed);
        CChar* const targets[] = {Target(5, 14, 10), Target(6, 14, 10), Target(7, 14, 10)};
        ASSERT_TRUE(targets[0] && targets[1] && targets[2]);
        // 80 and 160 are not multiples of the 24-pixel tile, so the targets are created on a tile
        // and then moved to the exact pixel.
        targets[1]->SetPosition(kX + 80, kY, 0);
        targets[2]->SetPosition(kX + 160, kY, 0);
        auto* effect = dynamic_cast<CChainBlastEffect*>(Begin(29, Targets(3)));
        ASSERT_TRUE(effect);
        HitFrame(true);
        Frame();
        Frame();
        ASSERT_EQ(effect->Phase(), 2);
        const std::array<int32_t, 2> blast = effect->BlastPoint();
        const int32_t dx = blast[0] - (kX + 80), dy = blast[1] - kY;
        // The edge counts as a hit. A blast 20 pixels left of the first target, at its height,
        // gives dx = -100 and reaches; at 25 pixels left dx is -105, and 11025 is more than 10000.
        // The third target is at least 160 - 25 = 135 pixels away and is never reached.
        const bool reaches = dx * dx + dy * dy <= 100 * 100;
        (reaches ? within : beyond)++;
        while (effect->Phase() == 2) Frame(33);
        EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, reaches ? 1 : 0, 0}))
            << "the blast at " << blast[0] - kX << ", " << blast[1] - kY << " from the first target";
        EndCase();
    }
    EXPECT_GT(within, 0);
    EXPECT_GT(beyond, 0) << "no blast fell more than 100 pixels from the second target";
}

TEST_F(LineCometEffectsTest, TheScreenCrossPassesThroughTheTargetAndEndsWithTheCastersMotion) {
    auto* effect =
        dynamic_cast<CScreenCrossEffect*>(Begin(85, {{5, 11, 0, 0}, {5, 12, 0, 0}, {5, 13, 0, 0}}));
    ASSERT_TRUE(effect);
    CAniObject* body = m_mgr->GetChar(5)->GetAniObject();
    for (size_t i = 0; i < 3; ++i) {
        // Start and destination add up to twice the target's screen point, so the target lies
        // exactly halfway. With the target at 400, a start at -100 would mean a destination at
        // 900.
        EXPECT_EQ(effect->StartPoint(i)[0] + effect->Destination(i)[0], 2 * body->m_screenX);
        EXPECT_EQ(effect->StartPoint(i)[1] + effect->Destination(i)[1], 2 * body->m_screenY);
    }
    HitFrame(true);
    Frame(0);
    EXPECT_TRUE(effect->Flying());
    while (!effect->AllArrived()) Frame(33);
    EXPECT_EQ(AppliedCount(), 3);
    EXPECT_FALSE(Shows("4501:11")) << "a projectile still beside the target a step later lands no miss";
    EXPECT_FALSE(effect->IsFinished()) << "the caster's motion still plays";
    // Plays the caster's motion out by hand: the clock jumps by its whole length at 100 ms a frame
    // and the body is updated once. The effect sees the end only in the Frame that follows.
    Clock().Advance(uint32_t(kMotionFrames) * 100);
    m_caster->GetAniObject()->Update();
    Frame(1);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(LineCometEffectsTest, ACometSkipsATargetThatLeftAndHitsTheNext) {
    for (uint32_t id : {89u, 90u}) {
        SCOPED_TRACE(id);
        Target(5, 14, 10);
        Target(6, 30, 20);
        auto* effect = dynamic_cast<CCometEffect*>(Begin(id, Targets(2)));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), 13);
        HitFrame(true);
        Frame(0);
        Frame(0);
        EXPECT_EQ(effect->Phase(), 2);
        EXPECT_EQ(effect->Current(), 0);
        // The two frames took no time, so the comet is still at its start, 900 pixels to the right
        // of the target: 336 + 900 = 1236.
        EXPECT_EQ(effect->Comet()->m_mapX, 14 * 24 + 900);
        Frame(33);
        // The target goes while the comet is under way to it. Its entry stays unhit, and the
        // effect must not wait for it.
        m_mgr->RemoveCharacter(5);
        Frame(33);
        Frame(0);
        EXPECT_EQ(effect->Current(), 1) << "on to the next target";
        EXPECT_TRUE(RunUntilFinished(effect));
        EXPECT_EQ(AppliedEntries(), (std::vector<int>{0, 1}));
        EndCase();
    }
}

TEST_F(LineCometEffectsTest, TheShowerHitsAQuarterOfTheEntriesAPassAndLeavesThoseBeyondUnhit) {
    auto* effect = dynamic_cast<CCometShowerEffect*>(Begin(96, Targets(6)));
    ASSERT_TRUE(effect);
    HitFrame(false);  // the first counter does not start it
    Frame();
    EXPECT_EQ(effect->Phase(), 0);
    HitFrame(true);
    Frame();
    std::vector<std::vector<int>> afterPass;
    int pass = 0;
    for (int i = 0; i < 2000 && !effect->IsFinished(); ++i) {
        Frame(33);
        // One snapshot for each change of the pass, so the comparison below also fixes the number
        // of changes at four.
        if (effect->Pass() != pass) {
            pass = effect->Pass();
            afterPass.push_back(AppliedEntries());
        }
    }
    EXPECT_TRUE(effect->IsFinished());
    // A quarter of six entries is 1 in whole numbers, so four passes hit the first four and the
    // last two stay at 0.
    const std::vector<std::vector<int>> expected = {
        {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 0}};
    EXPECT_EQ(afterPass, expected);
}

TEST_F(LineCometEffectsTest, TheSlowingMissileStillReachesAFarCell) {
    // A cell 110 tiles east: 2,640 map pixels, more than the 2,250 a speed
    // falling from 30 by 0.2 a step covers before it would turn back.
    auto* effect = dynamic_cast<CArcMissileEffect*>(Begin(178, Targets(2), 1, 120, 10));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 4);
    HitFrame(true);  // either counter launches it
    Frame(0);
    ASSERT_TRUE(effect->IsLaunched());
    for (int i = 0; i < 3000 && !effect->IsFinished(); ++i) {
        Frame(33);
        // Without a floor the speed would be down to zero after 150 steps (30 / 0.2), short of the
        // cell. It is checked in every frame of the flight.
        EXPECT_GE(effect->Speed(), CArcMissileEffect::LEAST_SPEED);
    }
    EXPECT_TRUE(effect->IsFinished());
    // The missile stops on the cell itself, at 2880, and not a step beyond it.
    EXPECT_EQ(effect->Missile()->m_mapX, 120 * 24);
    EXPECT_EQ(AppliedCount(), 2);
}

}  // namespace
