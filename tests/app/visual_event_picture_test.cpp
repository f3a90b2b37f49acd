// The picture of a visual event in the field, on the demo data against the
// local server in this process: the event's stage is laid out for an
// 800 x 600 screen, and on a larger screen its centred 800 x 600 fills the
// whole frame; at 800 x 600 the stage stands as it is drawn. The Direct3D
// layer's second surface is cleared at the end of each of its frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/direct3d.h"
#include "graphics/surface_resource.h"
#include "platform/paths.h"
#include "script/event_mgr.h"
#include "tests/app/field_program.h"

namespace {

using namespace samplefield;

struct ScreenCase {
    int32_t width, height;
    const char* golden;
};

class VisualEventPictureTest : public FieldProgramTest, public ::testing::WithParamInterface<ScreenCase> {};

// Event 379 on its stage (the sample field, the player and the Keeper), once
// the field has settled (the server's greeting, the Keeper's welcome sparkle
// among it, is over): the frame a third of a second into the event, its
// stage drawn.
TEST_P(VisualEventPictureTest, TheStageFillsTheScreen) {
    const ScreenCase& c = GetParam();
    SetScreenSize(c.width, c.height);
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    constexpr uint32_t kIntoTheEventMs = 10 * kFrameMs;
    bool started = false, seen = false, secondCleared = false;
    uint32_t startedAt = 0;
    std::string unsettled = "the field";
    qmtest::RgbImage shown;
    // The second surface's first pixel, -1 without the surface.
    auto secondSurfacePixel = [] {
        CSurfaceResource* second = g_pDirect3D ? g_pDirect3D->GetSecondSurface() : nullptr;
        plat::LockInfo lock;
        if (!second || !second->Lock(&lock)) return -1;
        const int pixel = *reinterpret_cast<const uint16_t*>(lock.bits);
        second->Unlock();
        return pixel;
    };
    EXPECT_EQ(Run([&] {
                  if (!started) {
                      if (!InField()) return false;
                      unsettled = FieldNotSettled();
                      if (!unsettled.empty()) return false;
                      started = true;
                      startedAt = m_stepper.m_clock.Milliseconds();
                      if (!LoadVetFile(379, "")) return true;
                      // Something left on the second surface is gone after the event's frame.
                      if (CSurfaceResource* second = g_pDirect3D ? g_pDirect3D->GetSecondSurface() : nullptr)
                          second->FillSurface(0x1234, nullptr);
                      return false;
                  }
                  if (!g_pEventMgr || !g_pEventMgr->IsVisualEventRunning()) return true;
                  // The event's stage is drawn once its map is ready, at the
                  // program's time the picture was made for.
                  if (!g_pMap || !g_pMap->IsReady() ||
                      m_stepper.m_clock.Milliseconds() - startedAt < kIntoTheEventMs)
                      return false;
                  shown = Shown();
                  secondCleared = secondSurfacePixel() == 0;
                  seen = true;
                  return true;
              }),
              EXIT_NORMAL);
    ASSERT_TRUE(started) << "the field did not settle: " << unsettled;
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_TRUE(seen) << "the event was not seen running";
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    EXPECT_TRUE(secondCleared) << "the second surface is cleared";
    EXPECT_TRUE(qmtest::MatchesGolden(shown, std::string("tests/app/golden/") + c.golden + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Screens, VisualEventPictureTest,
                         ::testing::Values(ScreenCase{800, 600, "visual_event_800x600"},
                                           ScreenCase{1024, 768, "visual_event_1024x768"}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" +
                                    std::to_string(test.param.height);
                         });

}  // namespace
