// Effects that show an animation on the first target (or its cell, or the
// caster), by option set: the casting motion, facing, when the animation is
// put down and where, what it follows, when the hits land, and the end.
#include <set>

#include "anim/ani_object.h"
#include "effects/classes/target_ani_table_effects.h"
#include "effects/classes/target_hit_table_effects.h"
#include "tests/effects/effect_row_fixture.h"
#include "world/chars/char.h"

using namespace fxtest;

namespace {

// An id that neither case table expects; it has to be in the SetUp list like the others.
constexpr uint32_t kPresetAni = 999;

// Gives the tests one set of animations. An effect's animation is recognised by comparing its top
// extent with HeightOf of the expected id, so ids of equal height would not be told apart.
class TargetTableEffectsTest : public EffectRowFixture {
protected:
    // A new row in a case table needs the ids it expects added here too, second animations
    // included.
    void SetUp() override {
        EffectRowFixture::SetUp();
        WriteAnis({724, 1059, 1845,       1651, 1650, 1243, 78,  77,  1231, 784, 1323, 783,
                   795, 785,  kPresetAni, 820,  620,  948,  261, 781, 790,  777, 788});
        // TheTwoAnimationsOnTheCasterHitWhenBothHavePlayed leans on this difference: it needs a
        // stretch in which 620 has stopped while 621 still plays.
        WriteAnis({621}, 9);  // id 125's second animation plays longer than its first
    }
    uint8_t CasterDirection() const { return m_caster->GetAniObject()->m_direction; }
    // Targets stand north-east of the caster, so that facing them turns it.
    CEffectPlayer* StartNorthEast(uint32_t id) {
        Target(5, 14, 4);
        Target(6, 15, 4);
        return Start(id, {5, 6});
    }
    static bool Contains(const std::vector<CAniObject*>& list, const CAniObject* object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    }
};

TEST_F(TargetTableEffectsTest, TargetAnimationsFollowTheirOptionSet) {
    const struct Case {
        uint32_t id;
        uint32_t ani1, ani2;  // ani2 0: none
        int32_t layer1, layer2;
        int32_t motion;  // -1: the caster's motion is left alone
        // turns: starting changes the caster's direction. waits: nothing is placed before the hit
        // frame. onCell: the animation stays where it was put and is not in the target's draw
        // list. light: there is a light right after the start.
        bool turns, waits, onCell, light;
    } cases[] = {
        {102, 724, 0, 6, 0, 11, true, true, false, true},      // S1
        {104, 1059, 0, 6, 0, 11, true, true, false, false},    // S2
        {108, 1845, 0, 6, 0, 12, true, true, true, false},     // S3
        {123, 1651, 0, 6, 0, 12, true, true, true, false},     // S3
        {130, 1650, 0, 6, 0, 12, true, true, true, false},     // S3
        {113, 1243, 0, 4, 0, 12, true, true, false, false},    // S4
        {124, 78, 77, 4, 6, 12, true, true, false, false},     // S5
        {132, 1231, 0, 4, 0, -1, false, false, false, false},  // S6
        {134, 784, 0, 4, 0, -1, false, false, false, false},   // S6
        {135, 1323, 0, 6, 0, -1, false, false, false, false},  // S6
        {137, 783, 0, 6, 0, -1, false, false, false, false},   // S6
        {133, 795, 0, 4, 0, 11, false, true, false, false},    // S7
        {136, 785, 0, 6, 0, 11, false, true, false, false},    // S7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The caster is turned away again in each round, since the row before may have left it
        // facing the targets and a turn would then go unseen.
        FaceCell(m_caster, 0, 10);  // west, away from the targets
        const int32_t motionBefore = CasterMotion();
        const uint8_t facingBefore = CasterDirection();
        auto* effect = static_cast<CTargetAniTableEffect*>(StartNorthEast(c.id));
        ASSERT_TRUE(effect);
        EXPECT_EQ(CasterMotion(), c.motion < 0 ? motionBefore : c.motion);
        EXPECT_EQ(CasterDirection() != facingBefore, c.turns);
        EXPECT_EQ(effect->LightId() != -1, c.light);
        // A frame without the hit frame must leave the effect unplaced; after HitFrame the Frame
        // below brings the placement. Rows that do not wait are placed by that same Frame, their
        // first.
        if (c.waits) {
            Frame();
            EXPECT_FALSE(effect->IsPlaced());
            HitFrame();
        }
        Frame();
        ASSERT_TRUE(effect->IsPlaced());
        ASSERT_TRUE(effect->Ani1());
        EXPECT_EQ(effect->Ani1()->GetAniTopExtent(), HeightOf(c.ani1));
        EXPECT_EQ(effect->Ani1()->m_layer, c.layer1);
        EXPECT_EQ(effect->Ani2() != nullptr, c.ani2 != 0);
        if (c.ani2) {
            EXPECT_EQ(effect->Ani2()->GetAniTopExtent(), HeightOf(c.ani2));
            EXPECT_EQ(effect->Ani2()->m_layer, c.layer2);
        }
        CChar* first = m_mgr->GetChar(5);
        const std::vector<CAniObject*> drawn = first->DrawList();
        EXPECT_EQ(Contains(drawn, effect->Ani1()), !c.onCell);
        if (c.ani2) {
            EXPECT_TRUE(Contains(drawn, effect->Ani2()));
        }
        // The first target moves: a cell's animation stays, the others follow.
        first->SetPosition(first->m_x + 48, first->m_y, 0);
        // The character and its drawn object keep separate positions, so both are moved; followers
        // are compared with the drawn object.
        first->GetAniObject()->SetMapPosition(first->m_x, first->m_y, 0);
        Frame();
        if (c.onCell) {
            // Fixed numbers, because the target's own position has just changed by 48 and can no
            // longer tell where the animation was put down.
            EXPECT_EQ(effect->Ani1()->m_mapX, 12 * 24);
            EXPECT_EQ(effect->Ani1()->m_mapY, 10 * 12);
        } else {
            EXPECT_EQ(effect->Ani1()->m_screenX, first->GetAniObject()->m_screenX);
        }
        RunUntilFinished(effect);
        EXPECT_TRUE(effect->IsFinished());
        // These option sets only show something: the count is still 0 after the effect has run to
        // its end.
        EXPECT_EQ(AppliedCount(), 0);
        Finish();
    }
}

// An animation made before the creation step is kept; id 124 asks for each
// of its two on its own.
template <bool First>
class Preset124 : public CEffect124 {
public:
    Preset124() {
        (First ? m_pAni1 : m_pAni2) = CreateAniObject(kPresetAni, 0, 2, 0, 0, 6);
        s_preset = (First ? m_pAni1 : m_pAni2).get();
    }
    // Each of the two instantiations has its own copy. The effect owns the object; this plain
    // pointer serves to compare addresses while the effect lives.
    static inline CAniObject* s_preset = nullptr;
};

TEST_F(TargetTableEffectsTest, TheCreationStepKeepsAnAnimationThatIsThere) {
    // From here on Start(124) builds the preset class, so the creation step meets one slot that is
    // already taken.
    g_pEffectPlayerMgr->Factory().Set(124, CEffectFactory::MakeOf<Preset124<true>>);
    auto* effect = static_cast<CTargetAniTableEffect*>(Start(124, 1));
    EXPECT_EQ(effect->Ani1(), Preset124<true>::s_preset);
    EXPECT_EQ(effect->Ani2()->GetAniTopExtent(), HeightOf(77));
    Finish();
    g_pEffectPlayerMgr->Factory().Set(124, CEffectFactory::MakeOf<Preset124<false>>);
    effect = static_cast<CTargetAniTableEffect*>(Start(124, 1));
    EXPECT_EQ(effect->Ani1()->GetAniTopExtent(), HeightOf(78));
    EXPECT_EQ(effect->Ani2(), Preset124<false>::s_preset);
}

TEST_F(TargetTableEffectsTest, TargetHitsLandAsTheirOptionSetSays) {
    const struct Case {
        uint32_t id;
        uint32_t ani;
        int32_t aniMotion;
        int32_t motion;
        // whenPlaced: both targets are hit by the time the animation is seen placed; otherwise
        // only after the animations have played. lifted: it stands 40 above the ground. onCaster:
        // it hangs on the caster, not on the first target.
        bool whenPlaced, lifted, onCaster, light;
    } cases[] = {
        {119, 820, 0, 11, false, false, false, true},  // T1
        {125, 620, 0, 11, false, false, true, false},  // T2
        {131, 948, 0, 4, true, false, false, false},   // T3
        {139, 261, 0, 25, true, true, false, false},   // T4
        {144, 781, 0, 4, true, true, false, false},    // T5
        {149, 790, 0, 5, true, true, false, false},    // T6
        {152, 777, 0, 6, true, false, false, false},   // T7
        {154, 788, 1, 5, true, true, false, false},    // T6
        {166, 788, 1, 25, true, true, false, false},   // T4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* effect = static_cast<CTargetHitTableEffect*>(Start(c.id, 2));
        ASSERT_TRUE(effect);
        // Set before the placement so that the lifted rows have a known height: 81 / 2 in whole
        // numbers is the 40 checked below.
        m_mgr->GetChar(5)->GetAniObject()->m_bounds = AniRect{-20, -81, 20, 0};  // 81 high
        EXPECT_EQ(CasterMotion(), c.motion);
        EXPECT_EQ(effect->LightId() != -1, c.light);
        Frame();
        EXPECT_FALSE(effect->IsPlaced());
        HitFrame();
        Frame();
        ASSERT_TRUE(effect->IsPlaced());
        EXPECT_EQ(effect->Ani1()->GetAniTopExtent(), HeightOf(c.ani));
        EXPECT_EQ(effect->Ani1()->GetCurrentMotionId(), c.aniMotion);
        CChar* anchor = c.onCaster ? m_caster : m_mgr->GetChar(5);
        EXPECT_TRUE(Contains(anchor->DrawList(), effect->Ani1()));
        EXPECT_EQ(effect->Ani1()->m_mapX, anchor->m_x);
        EXPECT_EQ(effect->Ani1()->m_mapZ, c.lifted ? 40 : 0);
        EXPECT_EQ(AppliedCount(), c.whenPlaced ? 2 : 0);
        // The limit of 60 keeps an animation that does not stop from hanging the test. The Frame
        // after both loops lets the effect see the stop.
        for (int n = 0; n < 60 && !effect->Ani1()->m_stopped; ++n) Frame();
        for (int n = 0; n < 60 && effect->Ani2() && !effect->Ani2()->m_stopped; ++n) Frame();
        Frame();
        // Rows that hit at placement must not hit again at the end: the count stays at 2, one for
        // each target.
        EXPECT_EQ(AppliedCount(), 2);
        EXPECT_FALSE(effect->IsFinished());  // the casting motion still plays
        MotionEnds();
        Frame();
        EXPECT_TRUE(effect->IsFinished());
        Finish();
    }
}

TEST_F(TargetTableEffectsTest, TheTwoAnimationsOnTheCasterHitWhenBothHavePlayed) {
    auto* effect = static_cast<CTargetHitTableEffect*>(Start(125, 2));
    HitFrame();
    Frame();
    EXPECT_TRUE(Contains(m_caster->DrawList(), effect->Ani2()));
    for (int n = 0; n < 60 && !effect->Ani1()->m_stopped; ++n) Frame();
    ASSERT_TRUE(effect->Ani1()->m_stopped);
    Frame();
    // Without this check the 0 below would prove little, as the wait for the second animation has
    // to be still going on.
    EXPECT_FALSE(effect->Ani2()->m_stopped);
    EXPECT_EQ(AppliedCount(), 0);
    for (int n = 0; n < 60 && !effect->Ani2()->m_stopped; ++n) Frame();
    Frame();
    EXPECT_EQ(AppliedCount(), 2);
}

TEST_F(TargetTableEffectsTest, Id139PicksOneOfFiveDirectionsOnceAtItsStart) {
    std::set<uint8_t> seen;
    // Forty seeds give all five directions a chance to turn up, and comparing whole sets also
    // rejects a sixth. The effect is built bare, so the direction is settled once AttachLight has
    // run.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::srand(seed);
        CEffect139 effect;
        effect.AttachLight();
        seen.insert(effect.Ani1()->m_direction);
    }
    EXPECT_EQ(seen, (std::set<uint8_t>{0, 2, 10, 12, 14}));
    // Placing it later keeps the direction drawn at the start.
    auto* effect = static_cast<CTargetHitTableEffect*>(Start(139, 1));
    const uint8_t drawn = effect->Ani1()->m_direction;
    HitFrame();
    Frame();
    EXPECT_EQ(effect->Ani1()->m_direction, drawn);
}

}  // namespace
