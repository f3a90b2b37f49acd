// Bursts around the caster and the scatter around the first target: where
// the pieces go, that nothing is hit before every piece has played or flown
// off, and the scatter's flight.
#include "effects/classes/burst_effects.h"

#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class BurstEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({FOUR_CORNER_ANI, CROSS_BURST_ANI, SCATTER_FLIGHT_ANI});
    }
};

TEST_F(BurstEffectsTest, TheFiguresStandAroundTheCasterAndHitOnlyOnceEveryPieceHasPlayed) {
    struct Case {
        uint32_t id;
        int32_t motion;
        std::vector<std::pair<int32_t, int32_t>> offsets;  // from the caster, map pixels
    };
    const Case cases[] = {
        {69, 4, {{150, 75}, {150, -75}, {-150, 75}, {-150, -75}}},
        {75, 5, {{80, 0}, {0, -40}, {-80, 0}, {0, 40}, {160, 0}, {0, -80}, {-160, 0}, {0, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffectPlayer* effect = Begin(c.id, Targets(2));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        auto ani = [&](int n) {
            if (auto* four = dynamic_cast<CFourCornerBurstEffect*>(effect)) return four->Ani(n);
            return static_cast<CCrossBurstEffect*>(effect)->Ani(n);
        };
        // No hit frame, no burst however long it waits.
        for (int i = 0; i < 30; ++i) Frame(100);
        EXPECT_EQ(static_cast<CBurstEffectBase*>(effect)->Phase(), 0);
        HitFrame(true);
        Frame();
        for (size_t n = 0; n < c.offsets.size(); ++n) {
            EXPECT_EQ(ani(int(n))->m_mapX, m_caster->m_x + c.offsets[n].first) << n;
            EXPECT_EQ(ani(int(n))->m_mapY, m_caster->m_y + c.offsets[n].second) << n;
        }
        if (auto* cross = dynamic_cast<CCrossBurstEffect*>(effect)) {
            EXPECT_NE(cross->Light(7), -1) << "each piece carries a light";
        }
        // One piece still playing holds the hits back: piece 1 starts again
        // until piece 0 has played out.
        while (!ani(0)->m_stopped) {
            ani(1)->Play(false);
            Frame(33);
        }
        EXPECT_FALSE(ani(1)->m_stopped);
        EXPECT_EQ(AppliedCount(), 0);
        EXPECT_FALSE(effect->IsFinished());
        while (!ani(1)->m_stopped) Frame(33);
        EXPECT_EQ(AppliedCount(), 2);
        EXPECT_TRUE(effect->IsFinished());
        EndCase();
    }
}

TEST_F(BurstEffectsTest, TheScatterRisesFromAroundTheTargetAtGrowingSpeedsAndHitsWhenAllAreGone) {
    auto* effect = dynamic_cast<CScatterFlightEffect*>(Begin(76, Targets(3)));
    ASSERT_TRUE(effect);
    CChar* first = m_mgr->GetChar(5);
    HitFrame(false);
    Frame(0);
    std::vector<std::pair<int32_t, int32_t>> starts;
    for (int n = 0; n < CScatterFlightEffect::COUNT; ++n) {
        CAniObject* ani = effect->Ani(n);
        EXPECT_LE(std::abs(ani->m_mapX - first->m_x), 48);
        EXPECT_LE(std::abs(ani->m_mapY - first->m_y), 24);
        starts.push_back({ani->m_mapX, ani->m_mapY});
        EXPECT_EQ(effect->Speed(n), 0.0f);
    }
    EXPECT_EQ(first->DrawList().size(), size_t(CScatterFlightEffect::COUNT))
        << "the pieces fly in the target's draw list";
    // The first step moves nothing: the speeds start at 0.
    Frame(33);
    for (int n = 0; n < CScatterFlightEffect::COUNT; ++n) {
        EXPECT_EQ(effect->Ani(n)->m_mapX, starts[size_t(n)].first);
        EXPECT_GT(effect->Speed(n), 0.0f);
    }
    // Each piece heads 500 right and 250 up the map from its start; the one
    // whose step passes that point is done after it, standing on the passed
    // point.
    while (!effect->IsFinished()) {
        std::vector<bool> before;
        for (int n = 0; n < CScatterFlightEffect::COUNT; ++n) before.push_back(effect->Done(n));
        Frame(33);
        for (int n = 0; n < CScatterFlightEffect::COUNT; ++n) {
            if (before[size_t(n)] || !effect->Done(n)) continue;
            CAniObject* ani = effect->Ani(n);
            EXPECT_GE(ani->m_mapX, starts[size_t(n)].first + 500 - 1) << n;
            EXPECT_TRUE(ani->m_stopped);
        }
        if (!effect->IsFinished()) {
            EXPECT_EQ(AppliedCount(), 0);
        }
    }
    EXPECT_EQ(AppliedCount(), 3);
    EXPECT_TRUE(first->DrawList().empty()) << "every piece has left the target's draw list";
}

}  // namespace
