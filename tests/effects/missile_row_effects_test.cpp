// The missile rows: casting motion, speed and its growth, what draws, where
// the missile of id 48 sits, and the impacts of their own.
#include "effects/classes/missile_row_effects.h"

#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// Checks missile effects that differ by row in casting motion, speed, growth, drawing and impact,
// with one target and one launch at a time. Launch leaves the missile in flight but still at the
// caster's position, so a test can measure its first steps. Target, skill use, hit counter and
// shown animations all live in the fixture, so a loop has to call Reset before it launches the
// next row.
class MissileRowEffectsTest : public FamilyFixture {
protected:
    // The use on one target far east of the caster, launched.
    CMissileEffect* Launch(uint32_t id, int32_t tileX = 40, int32_t tileY = 10) {
        Target(5, tileX, tileY);
        auto* missile = dynamic_cast<CMissileEffect*>(StartId(id));
        if (!missile) return nullptr;
        HitFrame();
        Frame();
        return missile;
    }
    // Frees id 5 for the next Launch and sets the first hit counter back to zero, so that the next
    // row starts its count afresh.
    void Reset() {
        m_caster->GetAction()->EndSkillUse();
        m_mgr->RemoveCharacter(5);
        m_caster->GetController()->m_firstHits = 0;
        ClearShown();
    }
};

TEST_F(MissileRowEffectsTest, EachRowFliesAtItsSpeedGainingItsAccelerationAndDrawsAsItSays) {
    struct Case {
        uint32_t id;
        int32_t motion;
        float speed, acceleration;
        size_t queued;  // drawn through the render queue while flying
    };
    const Case cases[] = {
        {48, 4, 10, 1, 0}, {61, 4, 15, 0, 1}, {62, 4, 14, 0, 1}, {65, 5, 20, 0, 1},
        {66, 4, 15, 2, 1}, {67, 4, 25, 0, 1}, {68, 4, 18, 1, 0}, {70, 5, 10, 0.5f, 0},
        {71, 5, 5, 1, 0},  {72, 4, 10, 2, 1}, {82, 4, 5, 1, 0},  {84, 4, 14, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CMissileEffect* missile = Launch(c.id);
        ASSERT_TRUE(missile);
        EXPECT_EQ(CasterMotion(), c.motion);
        ASSERT_TRUE(missile->IsLaunched());
        const int32_t x0 = missile->Missile()->m_mapX;
        EXPECT_EQ(x0, m_caster->m_x);
        Frame();
        EXPECT_EQ(missile->Missile()->m_mapX - x0, int32_t(c.speed));
        Frame();
        // The speed grows after a step, not before it: row 48 moves 10 and then 11, 21 in all. Row
        // 70 comes to 20.5, which the map position cuts to 20.
        EXPECT_EQ(missile->Missile()->m_mapX - x0, int32_t(c.speed + c.speed + c.acceleration));
        EXPECT_EQ(Queued(missile), c.queued);
        FramesUntil([&] { return missile->IsFinished(); }, 400);
        EXPECT_EQ(AppliedCount(), 1);
        EXPECT_EQ(Queued(missile), 0u);
        Reset();
    }
}

TEST_F(MissileRowEffectsTest, TheMissileOfRow48IsDrawnWithTheCasterBehindUnlessBothStandOnOneDiagonal) {
    struct Case {
        int32_t tileX, tileY;
        int32_t layer;
    };
    // The caster stands on tile (10, 10): map x - y = 120.
    const Case cases[] = {{40, 10, 4}, {11, 12, 6}, {2, 10, 4}};
    // Map x - y is 840 for tile (40, 10) and -72 for (2, 10), both off the caster's diagonal. For
    // (11, 12) it is 264 - 144 = 120, the caster's own value, hence layer 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileX);
        CMissileEffect* missile = Launch(48, c.tileX, c.tileY);
        ASSERT_TRUE(missile);
        EXPECT_EQ(missile->Missile()->m_layer, c.layer);
        bool inList = false;
        for (CAniObject* o : m_caster->DrawList()) inList = inList || o == missile->Missile();
        EXPECT_TRUE(inList);
        FramesUntil([&] { return missile->IsFinished(); }, 400);
        // Ended ahead of Reset so that the draw list can be checked once the effect has gone.
        m_caster->GetAction()->EndSkillUse();
        EXPECT_TRUE(m_caster->DrawList().empty()) << "taken out when the effect goes";
        Reset();
    }
}

TEST_F(MissileRowEffectsTest, TrailRowsDropTrailPiecesAndShowTheTrailAsTheirImpact) {
    CMissileEffect* missile = Launch(68);
    int pieces = 0;
    for (int i = 0; i < 8; ++i) {
        Frame();
        pieces += Shows("1170:5");
        // Cleared after each frame, so a piece still showing is not counted twice.
        ClearShown();
    }
    EXPECT_GE(pieces, 2) << "one every 100 ms";
    FramesUntil([&] { return missile->IsFinished(); }, 400);
    EXPECT_TRUE(Shows("1170:5"));
}

TEST_F(MissileRowEffectsTest, RowsWithTheirOwnImpactShowItAtTheTarget) {
    struct Case {
        uint32_t id;
        std::string impact;
        int32_t tileX;
        int32_t layer;
    };
    const Case cases[] = {{67, "968:0", 40, 6}, {72, "1244:8", 40, 4}, {72, "1244:8", 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CMissileEffect* missile = Launch(c.id, c.tileX);
        CAniObject* impact = nullptr;
        FramesUntil(
            [&] {
                // Searched before the end is tested, so an impact that appears in the finishing
                // frame is still found.
                for (CAniPlayEntry* e : m_play.Entries())
                    if (std::to_string(e->m_aniIndex) + ":" +
                            std::to_string(e->m_pObject->GetCurrentMotionId()) ==
                        c.impact)
                        impact = e->m_pObject;
                return missile->IsFinished();
            },
            400);
        ASSERT_TRUE(impact);
        // For row 72 the layer changes with the target's side: 4 with the target to the east at
        // tile 40, 6 to the west at tile 2.
        EXPECT_EQ(impact->m_layer, c.layer);
        EXPECT_EQ(impact->m_mapX, m_mgr->GetChar(5)->m_x);
        Reset();
    }
}

}  // namespace
