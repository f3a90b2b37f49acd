// Swarms of missiles: the homing missiles per entry launched 150 ms apart,
// the falling missiles (eight at the least, one hit for all at the end), the
// swarm homing on the first target 250 ms apart (twenty at the most), and
// the speeds that start at 0.
#include "effects/classes/missile_swarm_effects.h"

#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class MissileSwarmEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({6, 335, 744, FALLING_MISSILE_ANI, 7, 747});
    }
    std::vector<int> AppliedEntries() const {
        std::vector<int> out;
        for (size_t k = 0; k < Record()->m_targetCount; ++k) out.push_back(Record()->m_appliedBytes[k]);
        return out;
    }
};

TEST_F(MissileSwarmEffectsTest, EachHomingMissileLaunches150MsAfterTheLastAndLandsItsOwnEntry) {
    for (uint32_t id : {100u, 101u, 116u}) {
        SCOPED_TRACE(id);
        auto* effect = dynamic_cast<CEffect100*>(Begin(id, Targets(3)));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), 12);
        HitFrame(false);
        Frame(0);
        Frame(1);
        EXPECT_EQ(effect->LaunchedCount(), 1u);
        Frame(149);
        EXPECT_EQ(effect->LaunchedCount(), 1u);
        Frame(1);
        EXPECT_EQ(effect->LaunchedCount(), 2u) << "more than 150 ms after the first";
        // The first turns to its flight once its launch has played, at speed 0.
        while (!effect->Homing(0)) Frame(33);
        const int32_t x = effect->Missile(0)->m_mapX;
        EXPECT_EQ(effect->Missile(0)->GetCurrentMotionId(), effect->Look().m_flightMotion);
        while (effect->Phase() == 1) {
            const std::vector<int> before = AppliedEntries();
            Frame(33);
            // Entries land in any order as their missiles arrive, each its own.
            for (size_t k = 0; k < 3; ++k)
                if (AppliedEntries()[k] && !before[k]) {
                    EXPECT_TRUE(effect->Arrived(k));
                }
        }
        EXPECT_NE(effect->Missile(0)->m_mapX, x);
        EXPECT_EQ(AppliedEntries(), (std::vector<int>{1, 1, 1}));
        EXPECT_TRUE(Shows(std::to_string(effect->Look().m_animation) + ":" +
                          std::to_string(effect->Look().m_impactMotion)));
        Frame(1);
        EXPECT_TRUE(effect->IsFinished());
        EndCase();
    }
}

TEST_F(MissileSwarmEffectsTest, EightMissilesFallAtTheLeastAndEveryHitWaitsForTheLast) {
    auto* effect = dynamic_cast<CEffect115*>(Begin(115, Targets(3), 1, 20, 20));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->MissileCount(), 8u);
    HitFrame(true);
    Frame(0);
    while (effect->LaunchedCount() < 8) {
        Frame(33);
        if (effect->Phase() == 1) {
            EXPECT_EQ(AppliedCount(), 0);
        }
    }
    // Three onto the targets, five onto the 16 x 16 tiles from 8 tiles before
    // the cell.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(effect->Goal(i)[0], m_mgr->GetChar(5 + uint32_t(i))->m_x);
    for (size_t i = 3; i < 8; ++i) {
        EXPECT_GE(effect->Goal(i)[0], 12 * 24);
        EXPECT_LT(effect->Goal(i)[0], 12 * 24 + 384);
        EXPECT_GE(effect->Goal(i)[1], 12 * 12);
        EXPECT_LT(effect->Goal(i)[1], 12 * 12 + 192);
    }
    while (effect->Phase() == 1) {
        EXPECT_EQ(AppliedCount(), 0);
        Frame(33);
    }
    EXPECT_EQ(AppliedCount(), 0);
    Frame(1);
    EXPECT_EQ(AppliedCount(), 3) << "all at once at the end";
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(MissileSwarmEffectsTest, TheSwarmSendsTwoMissilesAtTheFirstTarget250MsApartFromSpeedZero) {
    struct Case {
        uint32_t id;
        int32_t motion;
        float growth;
    };
    for (const Case c : {Case{87, 11, 1.3f}, Case{120, 11, 0.9f}}) {
        SCOPED_TRACE(c.id);
        Target(5, 18, 10);
        auto* effect = dynamic_cast<CHomingSwarmEffect*>(Begin(c.id, {{5, 11, 0, 0}, {5, 12, 0, 0}}));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        HitFrame(false);
        Frame(0);
        Frame(1);
        ASSERT_EQ(effect->LaunchedCount(), 1u);
        const int32_t x = effect->Missile(0)->m_mapX;
        Frame(33);
        EXPECT_EQ(effect->Missile(0)->m_mapX, x) << "the first step does not move it";
        EXPECT_FLOAT_EQ(effect->Speed(0), c.growth);
        Frame(216);
        EXPECT_EQ(effect->LaunchedCount(), 1u);
        Frame(1);
        EXPECT_EQ(effect->LaunchedCount(), 2u);
        int lastApplied = 0;
        while (effect->Phase() == 1) {
            Frame(33);
            EXPECT_LE(AppliedCount() - lastApplied, 1) << "one by one";
            lastApplied = AppliedCount();
        }
        EXPECT_EQ(AppliedCount(), 2);
        Frame(1);
        EXPECT_TRUE(effect->IsFinished());
        EndCase();
    }
    // 25 entries: twenty missiles, the five past them land with the last.
    std::vector<CSkillTarget> list;
    for (int k = 0; k < 25; ++k) list.push_back({5, 11 + uint32_t(k), 0, 0});
    auto* effect = dynamic_cast<CHomingSwarmEffect*>(Begin(87, list));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->MissileCount(), 20u);
    HitFrame(false);
    Frame(0);
    EXPECT_TRUE(RunUntilFinished(effect, 2000));
    EXPECT_EQ(AppliedCount(), 25);
}

}  // namespace
