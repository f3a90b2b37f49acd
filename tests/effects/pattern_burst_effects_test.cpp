// Pieces in fixed figures: the flashes' waves per entry, the ring that plays
// twice, the runners and their trails, the cross's two waves and its size
// by level, and the fan past the target cell.
#include "effects/classes/pattern_burst_effects.h"

#include "anim/render_queue.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class PatternBurstEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({FLASH_114_ANI, RING_CENTRE_ANI, RING_ANI, RUNNER_ANI, CROSS_WAVE_ANI, FAN_ANI});
    }
    // The caster's motion plays out.
    void CasterMotionEnds() {
        Clock().Advance(uint32_t(kMotionFrames) * 100);
        m_caster->GetAniObject()->Update();
    }
    RecordingFieldSound m_sound;
    ScopedFieldSound m_soundInstalled{m_sound};
};

TEST_F(PatternBurstEffectsTest, TheFlashesLandOneEntryOnTheFirstTargetPerWave) {
    // The first target listed three times, each entry with its value.
    auto* effect = dynamic_cast<CEffect114*>(Begin(114, {{5, 11, 0, 0}, {5, 12, 0, 0}, {5, 13, 0, 0}}));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 11);
    HitFrame(true);
    Frame();
    EXPECT_EQ(effect->Phase(), 2u);
    EXPECT_EQ(effect->Ani(0)->m_mapX, m_mgr->GetChar(5)->m_x);
    int waves = 0;
    for (int i = 0; i < 200 && !effect->IsFinished(); ++i) {
        const int before = AppliedCount();
        Frame(33);
        if (AppliedCount() > before) {
            ++waves;
            EXPECT_EQ(AppliedCount(), waves) << "one entry a wave";
        }
    }
    EXPECT_EQ(waves, 3);
    EXPECT_TRUE(effect->IsFinished());
}

TEST_F(PatternBurstEffectsTest, TheRingCirclesTheFirstTargetPlaysTwiceAndHitsNothing) {
    auto* effect = dynamic_cast<CEffect121*>(Begin(121, Targets(2)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 11);
    HitFrame(false);
    Frame();
    ASSERT_TRUE(effect->Shown());
    CAniObject* body = m_mgr->GetChar(5)->GetAniObject();
    // Point 0 lies 60 right and 30 down of the target, point 9 (180 degrees
    // with pi as 3.14) about as far the other way; k and k + 18 share a point.
    EXPECT_EQ(effect->RingAni(0)->m_screenX, body->m_screenX + 60);
    EXPECT_EQ(effect->RingAni(0)->m_screenY, body->m_screenY + 30);
    EXPECT_EQ(effect->RingAni(18)->m_screenX, effect->RingAni(0)->m_screenX);
    EXPECT_EQ(effect->RingAni(18)->m_layer, 6);
    EXPECT_EQ(effect->RingAni(0)->m_layer, 4);
    EXPECT_NEAR(effect->RingAni(9)->m_screenX, body->m_screenX - 60, 1);
    g_pRenderQueue->Clear();
    effect->Draw();
    EXPECT_EQ(g_pRenderQueue->GetCount(), 37u);
    // Count the ring's plays: each start stamps its time.
    int plays = 1;
    uint32_t started = effect->RingAni(0)->m_startTime;
    for (int i = 0; i < 200 && !effect->IsFinished(); ++i) {
        Frame(33);
        if (effect->RingAni(0)->m_startTime != started) ++plays;
        started = effect->RingAni(0)->m_startTime;
    }
    EXPECT_EQ(plays, 2);
    EXPECT_TRUE(effect->RingDone());
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 0);
}

TEST_F(PatternBurstEffectsTest, TheRunnersHitEveryTargetAndLeaveTrailsUntilTheLastArrives) {
    auto* effect = dynamic_cast<CEffect122*>(Begin(122, Targets(3)));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 12);
    HitFrame(true);
    Frame(0);
    EXPECT_EQ(effect->Phase(), 1u);
    Frame(100);
    EXPECT_EQ(AppliedCount(), 0) << "the hits wait more than 100 ms";
    Frame(1);
    EXPECT_EQ(AppliedCount(), 3);
    EXPECT_TRUE(Shows("667:2"));
    // Runners 0 and 2 run 750 along map x from 20 a step, 1 and 3 run 375
    // along map y from 10: they arrive a step or so apart.
    bool trailAfterArrival = false;
    for (int i = 0; i < 400 && effect->Phase() == 1; ++i) {
        const bool someArrived =
            effect->Arrived(0) || effect->Arrived(1) || effect->Arrived(2) || effect->Arrived(3);
        ClearShown();
        Frame(33);
        if (someArrived && effect->Phase() == 1 && Shows("667:1")) trailAfterArrival = true;
    }
    EXPECT_TRUE(trailAfterArrival);
    EXPECT_GE(effect->Runner(0)->m_mapX, m_caster->m_x + 750);
    EXPECT_EQ(effect->Runner(1)->m_mapX, m_caster->m_x);
    EXPECT_LE(effect->Runner(1)->m_mapY, m_caster->m_y - 375);
    EXPECT_TRUE(RunUntilFinished(effect));
}

TEST_F(PatternBurstEffectsTest, TheCrossGrowsWithTheLevelInTwoWavesAndStopsItsSoundAtTheSecond) {
    // The level as the record holds it.
    struct Case {
        uint8_t level;
        int32_t scale;
    };
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{10, 2}, Case{11, 3}, Case{20, 3}, Case{21, 4}}) {
        SCOPED_TRACE(int(c.level));
        auto* effect = dynamic_cast<CEffect143*>(Begin(143, Targets(2), uint8_t(c.level + 1)));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->RingScale(), uint32_t(c.scale));
        const int32_t cx = m_caster->m_x, cy = m_caster->m_y, n = c.scale;
        EXPECT_EQ(effect->Point(0), (std::array<int32_t, 2>{cx + 30 * n, cy}));
        EXPECT_EQ(effect->Point(3), (std::array<int32_t, 2>{cx, cy + 15 * n}));
        EXPECT_EQ(effect->Point(6), (std::array<int32_t, 2>{cx - 60 * n, cy}));
        EXPECT_EQ(effect->Point(5), (std::array<int32_t, 2>{cx, cy - 30 * n}));
        if (c.level != 1) {
            EndCase();
            continue;
        }
        // The first wave: points 0, 2, 4 and 6.
        EXPECT_EQ(CasterMotion(), 4);
        HitFrame(true);
        Frame();
        EXPECT_EQ(effect->Phase(), 1u);
        EXPECT_EQ(effect->Back(2)->m_mapX, cx - 60);
        EXPECT_FALSE(effect->Back(1)->m_stopped && effect->Back(1)->m_mapX == effect->Point(1)[0]);
        CasterMotionEnds();
        Frame();
        Frame();
        EXPECT_EQ(effect->Phase(), 3u);
        EXPECT_EQ(CasterMotion(), 5);
        EXPECT_TRUE(m_sound.m_stopped.empty());
        // The second wave at the next hit frame stops the first's sound.
        HitFrame(false);
        Frame();
        EXPECT_EQ(effect->Phase(), 4u);
        EXPECT_EQ(m_sound.m_stopped, std::vector<uint32_t>{CROSS_WAVE_SOUND});
        EXPECT_EQ(effect->Front(7)->m_mapY, cy + 60);
        EXPECT_EQ(AppliedCount(), 0);
        EXPECT_TRUE(RunUntilFinished(effect));
        EXPECT_EQ(AppliedCount(), 2);
        EndCase();
    }
}

TEST_F(PatternBurstEffectsTest, TheFanFliesPastTheCellAndOnTheCasterOwnCellArrivesAtOnce) {
    // The cell two tiles right of the caster (10, 10): goal 0 two tiles
    // further, goals 1 and 2 beside it.
    auto* effect = dynamic_cast<CEffect148*>(Begin(148, Targets(2), 1, 12, 10));
    ASSERT_TRUE(effect);
    EXPECT_EQ(CasterMotion(), 25);
    EXPECT_EQ(effect->Goal(0), (std::array<int32_t, 3>{336, 120, 0}));
    EXPECT_EQ(effect->Goal(1), (std::array<int32_t, 3>{336, 108, 0}));
    EXPECT_EQ(effect->Goal(2), (std::array<int32_t, 3>{336, 132, 0}));
    HitFrame(true);  // the second counter does not launch it
    Frame();
    EXPECT_EQ(effect->Phase(), 0);
    HitFrame(false);
    Frame(0);
    EXPECT_EQ(effect->Phase(), 1);
    ASSERT_EQ(m_sound.m_played.size(), 1u);
    EXPECT_EQ(m_sound.m_played[0].id, FAN_SOUND);
    EXPECT_EQ(m_sound.m_played[0].x, effect->Ani(0)->m_screenX);
    Frame(33 * 4);
    EXPECT_TRUE(Shows("771:2")) << "a trail piece after more than three steps";
    EXPECT_TRUE(RunUntilFinished(effect));
    EXPECT_EQ(AppliedCount(), 2);
    EndCase();

    effect = dynamic_cast<CEffect148*>(Begin(148, Targets(2), 1, 10, 10));
    ASSERT_TRUE(effect);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(effect->Goal(n), (std::array<int32_t, 3>{240, 120, 0}));
    HitFrame(false);
    Frame(0);
    Frame(33);
    EXPECT_EQ(effect->Phase(), 2) << "all three arrive in their first step";
    EXPECT_EQ(AppliedCount(), 0);
    Frame(1);
    EXPECT_EQ(AppliedCount(), 2) << "the hit follows in the next frame";
    EXPECT_TRUE(effect->IsFinished());
}

}  // namespace
