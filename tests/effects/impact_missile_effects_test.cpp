// Missiles that speed up toward the first target or the skill's cell: the
// launch at the caster's hit frame, the goal, the wait of a missile that
// plays once, the impact and its direction, and the hits.
#include "effects/classes/impact_missile_effects.h"

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "core/global_objects.h"
#include "effects/trails/particle_mgr.h"
#include "tests/effects/effect_row_fixture.h"
#include "world/chars/char.h"

using namespace fxtest;

namespace {

// Flies missile effects through whole uses: a use is started, the caster's first hit-frame counter
// launches the missile, frames run until it arrives, and the tests then read the applied hits, the
// play manager's entries and the recorded sounds. The impact uses the same animation as the
// missile, so it is looked up by motion 1. Tests that loop over ids or codes close each pass with
// Finish before the next Start, because the characters, the play manager and the sound recorder
// belong to the fixture and are shared by the passes.
class ImpactMissileEffectsTest : public EffectRowFixture {
protected:
    void SetUp() override {
        EffectRowFixture::SetUp();
        WriteAnis({CELL_BOLT_ANI, CELL_BOLT2_ANI, LIFTED_MISSILE_ANI});
        // The missiles that play once last longer than their flight.
        WriteAnis({PLAYED_MISSILE_ANI, CODED_MISSILE_ANI}, 20, {0, 2, 10, 12, 14});
    }
    // The play manager's entry of the animation and motion, or null.
    CAniPlayEntry* Shown(uint32_t ani, int32_t motion) const {
        // The object is tested before its motion is read, so an entry without an object is passed
        // over.
        for (CAniPlayEntry* e : m_play.Entries())
            if (e->m_aniIndex == ani && e->m_pObject && e->m_pObject->GetCurrentMotionId() == motion)
                return e;
        return nullptr;
    }
    // Frames until the missile has arrived (at most the given number).
    void FlyUntilArrived(CMissileEffect* effect, int most = 60) {
        // The bound keeps a missile that never arrives from hanging the test. It runs out
        // silently, so a test that depends on the arrival has to check HasArrived itself.
        for (int n = 0; n < most && !effect->HasArrived() && !effect->IsFinished(); ++n) Frame();
    }
    RecordingFieldSound m_sound;
    // Declared after m_sound because members are destroyed in reverse order: the scope is gone
    // before the recorder it refers to.
    ScopedFieldSound m_scopedSound{m_sound};
};

TEST_F(ImpactMissileEffectsTest, EachMissileLaunchesAtTheHitFrameAndHitsWhereItArrives) {
    const struct Case {
        uint32_t id;
        uint32_t ani;
        int32_t motion;
        int32_t layer;
        bool loops, sound, impact;
        int32_t goalX;  // the cell (12, 10) or the first target (15, 10)
    } cases[] = {
        {98, CELL_BOLT_ANI, 12, 6, true, true, true, 12 * 24},
        {99, CELL_BOLT2_ANI, 12, 6, true, true, true, 12 * 24},
        {141, PLAYED_MISSILE_ANI, 6, 5, false, false, false, 15 * 24},
        {142, CODED_MISSILE_ANI, 6, 5, false, false, true, 15 * 24},
        {146, LIFTED_MISSILE_ANI, 4, 6, true, true, true, 15 * 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The recorder outlives the pass. Without this the sounds of the row before would fail the
        // exact comparison further down.
        m_sound.m_played.clear();
        // The last argument is the result code. Id 142 shows an impact only for some codes, and 1
        // is one of them.
        auto* effect = static_cast<CMissileEffect*>(Start(c.id, {5, 6}, 2, 0, 1));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion);
        ASSERT_TRUE(effect->Missile());
        EXPECT_EQ(effect->Missile()->GetAniTopExtent(), HeightOf(c.ani));
        EXPECT_EQ(effect->Missile()->m_layer, c.layer);
        EXPECT_EQ(effect->Missile()->m_loop != 0, c.loops);
        Frame();
        EXPECT_FALSE(effect->IsLaunched());
        HitFrame(true);  // the second counter does not launch
        Frame();
        EXPECT_FALSE(effect->IsLaunched());
        HitFrame();
        Frame();
        EXPECT_TRUE(effect->IsLaunched());
        // Compares the whole list, so a second launch sound fails as surely as a missing one.
        EXPECT_EQ(m_sound.Ids(),
                  c.sound ? std::vector<uint32_t>{MISSILE_LAUNCH_SOUND} : std::vector<uint32_t>{});
        FlyUntilArrived(effect);
        ASSERT_TRUE(effect->HasArrived());
        // A tile is 24 map pixels wide: cell 12 gives 288 and the first target's tile 15 gives
        // 360.
        EXPECT_EQ(effect->Missile()->m_mapX, c.goalX);
        RunUntilFinished(effect, 120);
        EXPECT_TRUE(effect->IsFinished());
        EXPECT_EQ(AppliedCount(), 2);
        EXPECT_EQ(Shows(std::to_string(c.ani) + ":1"), c.impact) << "the impact";
        Finish();
    }
}

TEST_F(ImpactMissileEffectsTest, TheRibbonsFollowTheirMissilesInTheirColours) {
    // The running program's particles: a missile deleted lets its ribbon go.
    ASSERT_TRUE(CreateGlobal(GlobalSlot::ParticleMgr));
    ASSERT_TRUE(CreateGlobal(GlobalSlot::EffectObjMgr));
    ASSERT_NE(GetAniParticles(), nullptr);
    const struct {
        uint32_t id;
        uint32_t rgb;  // 0: no ribbon
    } cases[] = {{98, 0xFF3400}, {99, 0x0135FF}, {141, 0}, {142, 0}, {146, 0xFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* effect = static_cast<CMissileEffect*>(Start(c.id, 1));
        // Looked up straight after the start, with no hit frame, so the ribbon has to exist before
        // the missile is launched.
        CParticleObject* ribbon = g_pParticleMgr->FindByOwner(effect->Missile());
        EXPECT_EQ(ribbon != nullptr, c.rgb != 0);
        if (ribbon) {
            // The mask drops the top byte, so only the red, green and blue parts are compared.
            EXPECT_EQ(ribbon->m_colour & 0xFFFFFFu, c.rgb);
        }
        Finish();
    }
    // Destroyed in the reverse order of their creation, once the last pass is closed.
    DestroyGlobal(GlobalSlot::EffectObjMgr);
    DestroyGlobal(GlobalSlot::ParticleMgr);
}

TEST_F(ImpactMissileEffectsTest, AMissileThatPlaysOnceHitsOnlyWhenItHasPlayedOut) {
    for (uint32_t id : {141u, 142u}) {
        SCOPED_TRACE(id);
        auto* effect = static_cast<CMissileEffect*>(Start(id, {5, 6}, 2, 0, 1));
        HitFrame();
        Frame();
        FlyUntilArrived(effect);
        ASSERT_TRUE(effect->HasArrived());
        Frame();
        EXPECT_FALSE(effect->Missile()->m_stopped);
        EXPECT_EQ(AppliedCount(), 0);
        EXPECT_FALSE(effect->IsFinished());
        while (!effect->Missile()->m_stopped) Frame();
        // Gives the effect an update in which the animation has already stopped. Nothing is
        // checked between the stop and this frame, so the hits may land in either.
        Frame();
        EXPECT_EQ(AppliedCount(), 2);
        EXPECT_TRUE(effect->IsFinished());
        Finish();
    }
}

TEST_F(ImpactMissileEffectsTest, Id142FacesItsImpactByTheResultCodeAndHitsWhateverTheCode) {
    // Codes 1 to 4 turn the impact to directions 2, 0, 14 and 12. The codes 0, 5 and 255 show
    // none, yet both hits land in every case.
    const struct {
        uint8_t code;
        int direction;  // -1: no impact
    } cases[] = {{0, -1}, {1, 2}, {2, 0}, {3, 14}, {4, 12}, {5, -1}, {255, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        auto* effect = static_cast<CMissileEffect*>(Start(142, {5, 6}, 2, 0, c.code));
        HitFrame();
        RunUntilFinished(effect, 120);
        ASSERT_TRUE(effect->IsFinished());
        EXPECT_EQ(AppliedCount(), 2);
        CAniPlayEntry* impact = Shown(CODED_MISSILE_ANI, 1);
        // Direction 0 is a real one (code 2), so only a negative value stands for no impact.
        EXPECT_EQ(impact != nullptr, c.direction >= 0);
        if (impact) {
            EXPECT_EQ(impact->m_pObject->m_direction, c.direction);
            EXPECT_EQ(impact->m_pObject->m_mapX, 15 * 24);  // on the first target
        }
        Finish();
    }
}

TEST_F(ImpactMissileEffectsTest, TheCellMissilesKeepToTheCellWhenTheTargetMoves) {
    for (uint32_t id : {98u, 99u}) {
        SCOPED_TRACE(id);
        auto* effect = static_cast<CMissileEffect*>(Start(id, {5, 6}));
        HitFrame();
        Frame();
        // The target moves after the launch and before the arrival. A missile that followed it
        // would end at 480, 168 instead of the cell's 288, 120.
        m_mgr->GetChar(5)->SetPosition(20 * 24, 14 * 12, 0);
        FlyUntilArrived(effect);
        EXPECT_EQ(effect->Missile()->m_mapX, 12 * 24);
        EXPECT_EQ(effect->Missile()->m_mapY, 10 * 12);
        RunUntilFinished(effect);
        CAniPlayEntry* impact = Shown(id == 98 ? CELL_BOLT_ANI : CELL_BOLT2_ANI, 1);
        ASSERT_TRUE(impact);
        EXPECT_EQ(impact->m_pObject->m_mapX, 12 * 24);
        Finish();
    }
}

TEST_F(ImpactMissileEffectsTest, Id146LiftsItsImpactByHalfTheTargetsHeight) {
    // The vector is spelled out because a bare {5} could also initialise the integer that Start
    // accepts in its place.
    auto* effect = static_cast<CMissileEffect*>(Start(146, std::vector<uint32_t>{5}));
    m_mgr->GetChar(5)->GetAniObject()->m_bounds = AniRect{-20, -81, 20, 0};  // 81 high
    HitFrame();
    RunUntilFinished(effect, 120);
    CAniPlayEntry* impact = Shown(LIFTED_MISSILE_ANI, 1);
    ASSERT_TRUE(impact);
    // Half of 81 in whole pixels: 81 / 2 gives 40.
    EXPECT_EQ(impact->m_pObject->m_mapZ, 40);
}

TEST_F(ImpactMissileEffectsTest, AMissingCasterAtArrivalEndsWithoutImpactOrHits) {
    auto* effect = static_cast<CEffect98*>(Start(98, std::vector<uint32_t>{5}));
    HitFrame();
    Frame();
    // Stops on the frame in which the missile has arrived. The hits must not have landed by then,
    // or the zero count below would fail.
    FlyUntilArrived(effect);
    g_pCharMgr = nullptr;  // nobody is found any more
    effect->OnArrive();
    // Only the global pointer was cleared. The fixture still holds the manager, so it can be put
    // back from there.
    g_pCharMgr = m_mgr.get();
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AppliedCount(), 0);
    EXPECT_EQ(Shown(CELL_BOLT_ANI, 1), nullptr);
}

}  // namespace
