// The clouds of a stage that asks for them (property 41, bit 0), made as a
// map change makes them: the camera cleared, the stage applied, and only
// then the view brought to the player far out on the map. The first cloud
// lands in that view.
#include <gtest/gtest.h>

#include "anim/iso_view.h"
#include "effects/ambient/field_effects.h"
#include "effects/ambient/map_life.h"
#include "tests/world/world_fixture.h"

namespace {

using namespace worldtest;

class MapCloudsTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        WriteMap("map 6\nsize 60 60\nlegend . ground 0\ncells\n" + Cells(60, 60) + "end\n");
        WriteStage(6, "group properties\n  @1 table [ word ] { rows 1 6 }\n  @41 byte 1\nend\n");
        // The player stands far from the map's corner: the view jumps to him.
        m_chars.hasPlayer = true;
        m_chars.tileX = 180;
        m_chars.tileY = 170;
    }

    CFieldEffects m_effects;
    ScopedFieldEffects m_scopedEffects{m_effects};
    FakeCharacters m_chars;
    ScopedMapCharacters m_scopedChars{m_chars};
};

TEST_F(MapCloudsTest, TheFirstCloudOfTheMapLandsInTheViewAtThePlayer) {
    m_map.Create();
    m_map.LoadStage(6);
    const CCloudEffect* clouds = CloudsOf(m_map.GetCloudEffect());
    ASSERT_TRUE(clouds);
    // Frames until the view stands at the player and a cloud has come.
    for (int frame = 0; frame < 10 && (!m_map.IsReady() || clouds->ActiveCount() == 0); ++frame) {
        m_clock.Advance(CCloudEffect::STEP_MS);
        m_map.Update();
    }
    ASSERT_TRUE(m_map.IsReady());
    ASSERT_EQ(clouds->ActiveCount(), 1);
    const CCloudEffect::Cloud& first = clouds->GetCloud(0);
    // The cloud's map point, a step's drift to the right at most, on the
    // screen (a tile's width or height of slack for the screen point's tile).
    const IsoPoint p = m_map.GetIsoView()->MapToScreen(int32_t(first.x), int32_t(first.y));
    EXPECT_GE(p.x, -24);
    EXPECT_LT(p.x, 800 + 24);
    EXPECT_GE(p.y, -12);
    EXPECT_LT(p.y, 600 + 12);
}

}  // namespace
