// The strike with its screen zoom, the ground bolt, the missile to a cell,
// the arc shot, the banner and the caster's flashes.
#include "effects/classes/screen_ground_arc_effects.h"

#include <utility>

#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "graphics/display_settings.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// Each test starts an effect by its number, raises a hit frame, then steps the fixture's clock
// with Frame and reads the effect's phase, its animations and the hits applied to the targets.
// StartId casts through the character's action, while the banner tests call the effect manager
// directly. Rounds within one test share the caster, the manager and the global display settings,
// so a round has to undo what it changed before the next one begins.
class ScreenGroundArcEffectsTest : public FamilyFixture {};

TEST_F(ScreenGroundArcEffectsTest, AStrikeOfAnotherCharacterWaitsAZoomsLengthThenBurstsOnEveryTarget) {
    EXPECT_EQ(m_caster->m_localPlayer, 1) << "the user's own character";
    // Cleared before the start, so the whole run sees a foreign caster whichever step reads the
    // flag. The phases then go 1, 0, 2.
    m_caster->m_localPlayer = 0;  // cast by someone the user watches
    auto* strike = dynamic_cast<CScreenStrikeEffect*>(StartId(1, 2));
    ASSERT_TRUE(strike);
    EXPECT_EQ(CasterMotion(), 11);
    HitFrame();  // the first counter does not start it
    Frame();
    EXPECT_EQ(strike->Phase(), 1);
    HitFrame(true);
    Frame(0);
    EXPECT_EQ(strike->Phase(), 0);
    // Time is counted from this step and not from the hit frame, so the sums below leave it out: 3
    // x 33 = 99 is still too short and 4 x 33 = 132 is enough. A different step width would no
    // longer bracket the limit.
    Frame();  // the first step takes the time
    Frame(33);
    Frame(33);
    Frame(33);
    EXPECT_EQ(strike->Phase(), 0) << "99 ms";
    Frame(33);
    EXPECT_EQ(strike->Phase(), 2) << "132 ms";
    Frame();  // the bursts come with the next step
    EXPECT_EQ(m_mgr->GetChar(5)->DrawList().size(), 1u);
    EXPECT_EQ(m_mgr->GetChar(6)->DrawList().size(), 1u);
    FramesUntil([&] { return strike->IsFinished(); });
    EXPECT_TRUE(strike->IsFinished());
    EXPECT_EQ(Applied(), (std::vector<int>{1, 1}));
    // The burst hangs in the target's own draw list, so the strike has to take it out again by the
    // time it finishes.
    EXPECT_TRUE(m_mgr->GetChar(5)->DrawList().empty());
}

// The own strike's zoom, centred on each screen size; a strike cut short by
// the end of its use lets go of it rather than leave the screen zoomed in.
TEST_F(ScreenGroundArcEffectsTest, TheOwnStrikesZoomIsCentredOnEveryScreenSizeAndLetGoWhenCut) {
    // A reference to the global settings, so the writes below reach the effects; the next line
    // takes a copy to put back at the end.
    CDisplaySettings& screen = GetDisplaySettings();
    const CDisplaySettings kept = screen;
    CFieldScreenEffects& effects = FieldScreenEffects();
    struct Case {
        int32_t width, height;
        bool cut;
    };
    for (const Case c : {Case{800, 600, false}, Case{1024, 768, false}, Case{800, 600, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << (c.cut ? " cut" : ""));
        screen.screenWidth = c.width;
        screen.screenHeight = c.height;
        // Created anew for each case, after the size is set, and released at the end of the round,
        // so no zoom carries over from one size to the next.
        effects.Create();
        ASSERT_TRUE(effects.Zoom());
        auto* strike = dynamic_cast<CScreenStrikeEffect*>(StartId(1, 2));
        ASSERT_TRUE(strike);
        HitFrame(true);
        // The second condition ends the wait when a strike finishes without zooming; the
        // expectation below then reports it.
        FramesUntil([&] { return effects.Zoom()->IsActive() || strike->IsFinished(); });
        EXPECT_TRUE(effects.Zoom()->IsActive()) << "the user's own strike zooms";
        // 1024 x 768 must give 512, 384. A centre fixed at 400, 300 would pass at 800 x 600 and
        // fail only there.
        EXPECT_EQ(effects.Zoom()->CentreX(), c.width / 2);
        EXPECT_EQ(effects.Zoom()->CentreY(), c.height / 2);
        if (c.cut) {
            ASSERT_EQ(strike->Phase(), 0) << "zoomed in, not yet on the way out";
            // From here on only the zoom is asked, not the strike, so the check does not depend on
            // the strike outliving its use.
            m_caster->GetAction()->EndSkillUse();  // the use ends before the strike does
            Frame();
            EXPECT_FALSE(effects.Zoom()->IsActive()) << "the screen stays zoomed in";
        } else {
            FramesUntil([&] { return strike->IsFinished(); });
            m_caster->GetAction()->EndSkillUse();
        }
        m_caster->GetController()->m_firstHits = 0;
        effects.Release();
    }
    screen = kept;
}

TEST_F(ScreenGroundArcEffectsTest, AGroundBurstWithoutTargetsFliesBurstsAndEndsWithoutHits) {
    // Without targets the bolt must still fly and end, because it is aimed at the cell 16, 10 and
    // not at a character.
    for (int targets : {0, 2}) {
        SCOPED_TRACE(targets);
        auto* burst = dynamic_cast<CGroundBurstEffect*>(StartId(6, targets, 1, 16, 10));
        ASSERT_TRUE(burst);
        EXPECT_EQ(CasterMotion(), 6);
        HitFrame();
        Frame();
        EXPECT_EQ(burst->Phase(), 1);
        EXPECT_EQ(burst->Bolt()->m_mapX, m_caster->m_x);
        // At least 3 rather than exactly 3, so a frame that carries the burst further still ends
        // the wait.
        FramesUntil([&] { return burst->Phase() >= 3; });
        // A cell is 24 map units wide, so column 16 lies at 384.
        EXPECT_EQ(burst->Bolt()->m_mapX, 16 * 24) << "the bolt stands on the cell";
        // One piece for the burst itself and one for each target: 1 with no targets, 3 with two.
        EXPECT_EQ(Queued(burst), size_t(1 + targets));
        FramesUntil([&] { return burst->IsFinished(); });
        EXPECT_TRUE(burst->IsFinished());
        EXPECT_EQ(AppliedCount(), targets);
        // Both rounds use the same caster. Ending the use and clearing the hit counter lets the
        // second start from the same state as the first.
        m_caster->GetAction()->EndSkillUse();
        m_caster->GetController()->m_firstHits = 0;
    }
}

TEST_F(ScreenGroundArcEffectsTest, TheArcShotTopsItsArcHalfwayAndHitsAboutASecondAfterTheHitFrame) {
    auto* arc = dynamic_cast<CArcShotEffect*>(StartId(14, 2));
    ASSERT_TRUE(arc);
    EXPECT_EQ(CasterMotion(), 4);
    EXPECT_EQ(Queued(arc), 0u);
    HitFrame();
    Frame();
    EXPECT_EQ(Queued(arc), 1u);
    for (int i = 0; i < 15; ++i) Frame();
    // On a quadratic curve with both ends on the ground, the middle reaches half the control
    // point's height: 2 x 0.5 x 0.5 x 300 = 150. Fifteen of thirty steps is that middle.
    EXPECT_EQ(arc->Shot()->m_mapZ, 150) << "the top of a 300 high control point";
    const int more = FramesUntil([&] { return arc->IsFinished(); });
    // The launching frame is not counted. After the 15 steps above, 16 more make 31, the first
    // count past 30.
    EXPECT_EQ(15 + more, 31) << "hits after more than 30 steps";
    EXPECT_EQ(Applied(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(Shows("3219:1"));
}

TEST_F(ScreenGroundArcEffectsTest, AMissileToACellFliesAtThirtyAndHitsEveryTarget) {
    CEffectPlayer* missile = StartId(9, 2, 1, 16, 10);
    // The cast only proves which class the number creates; the rest of the test needs no more than
    // the base pointer.
    ASSERT_TRUE(dynamic_cast<CCellMissileEffect*>(missile));
    EXPECT_EQ(CasterMotion(), 6);
    HitFrame();
    Frame();
    FramesUntil([&] { return missile->IsFinished(); });
    EXPECT_EQ(Applied(), (std::vector<int>{1, 1}));
}

TEST_F(ScreenGroundArcEffectsTest, TheBannerRunsItsPhasesForEveryCasterAndShowsOnlyForTheUsersOwn) {
    CChar* other = Target(9);
    // Phases, motion and opacity must agree for both casters; only the number of queued pieces may
    // differ, two against none.
    for (CChar* caster : {m_caster, other}) {
        SCOPED_TRACE(caster == m_caster);
        auto* banner = dynamic_cast<CScreenBannerEffect*>(g_pEffectPlayerMgr->StartCastEffect(35, caster));
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->Phase(), 1);
        Frame(0);
        EXPECT_EQ(caster->GetAniObject()->GetCurrentMotionId(), 19);
        Frame(250);
        EXPECT_NEAR(banner->Opacity(Clock().Milliseconds()), 0.25f, 1e-3);
        EXPECT_EQ(Queued(banner), caster == m_caster ? 2u : 0u);
        // 250 + 251 = 501 ms, just past the half second of the first phase. The last phase is
        // bracketed the same way, with 400 and then 501 ms.
        Frame(251);
        EXPECT_EQ(banner->Phase(), 0);
        // The test itself moves the banner out of phase 0 here; the closing time is counted from
        // this call.
        banner->NextPhase();
        Frame(400);
        EXPECT_FALSE(banner->IsFinished());
        Frame(101);
        EXPECT_TRUE(banner->IsFinished());
        // The finished state is read before this frame, in which the manager drops the banner; the
        // pointer is not used afterwards.
        Frame(0);
        EXPECT_EQ(g_pEffectPlayerMgr->GetCount(), 0u) << "it removes itself";
    }
}

TEST_F(ScreenGroundArcEffectsTest, TheBannersSlideStopsAtItsLimitOnWideScreensAndStaysOnNarrowOnes) {
    struct Case {
        int32_t width;
        std::vector<int32_t> offsets;
    };
    // On the wide screen the first frame moves the banner by 100, the second by only 75 and the
    // third not at all, which shows -175 to be the limit.
    const Case cases[] = {{1024, {-100, -175, -175}}, {800, {0, 0, 0}}};
    const int32_t savedWidth = GetDisplaySettings().screenWidth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        GetDisplaySettings().screenWidth = c.width;
        auto* banner = dynamic_cast<CScreenBannerEffect*>(g_pEffectPlayerMgr->StartCastEffect(35, m_caster));
        ASSERT_TRUE(banner);
        std::vector<int32_t> offsets;
        for (int i = 0; i < 3; ++i) {
            Frame();
            offsets.push_back(banner->SlideOffset());
        }
        EXPECT_EQ(offsets, c.offsets);
        // The banner is still running after three frames, so it is cleared away before the next
        // width starts its own.
        g_pEffectPlayerMgr->ClearAll();
    }
    GetDisplaySettings().screenWidth = savedWidth;
}

}  // namespace
