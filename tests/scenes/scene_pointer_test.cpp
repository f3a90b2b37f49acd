// The pointer when a scene changes between the way in's 800 x 600 picture,
// stretched over a larger window, and a picture of the window's own size.
#include <gtest/gtest.h>

#include "core/frame_hooks.h"
#include "core/input_mgr.h"
#include "core/main_window.h"
#include "graphics/frame_display.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "scenes/scene.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

class ScenePointerTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        m_input.Init(1024, 768);
        g_pInputMgr = &m_input;
    }
    void TearDown() override {
        g_pInputMgr = nullptr;
        GraphicsFixture::TearDown();
    }
    // The hand moves the pointer to a point of the window.
    void HandAt(int32_t x, int32_t y) {
        m_clock.Advance(100);
        MainWndProc(nullptr, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(x, y));
    }
    void ExpectPointer(int32_t x, int32_t y) {
        EXPECT_EQ(m_input.m_mouseX, x);
        EXPECT_EQ(m_input.m_mouseY, y);
    }

    plat::FakeClock m_clock{50000};
    plat::ScopedClock m_scopedClock{m_clock};
    CFrameDisplay m_frameDisplay;
    ScopedFrameDisplay m_scopedFrameDisplay{m_frameDisplay};
    CInputMgr m_input;
};

// The hand rests at the window's (272, 231), over the selection's (212, 180)
// of the stretched picture; the field comes at the window's own size and the
// pointer is still under the hand before it moves, and back on the list it
// is on the picture's point again: neither is left 1.28 times off.
TEST_F(ScenePointerTest, ASceneChangeLeavesThePointerUnderTheRestingHand) {
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        ASSERT_EQ(BringUp(1024, 768, fullScreen), plat::kOk);
        SetSceneRedraw(true);
        HandAt(272, 231);
        ExpectPointer(212, 180);
        SetSceneRedraw(false);
        ExpectPointer(272, 231);
        HandAt(640, 500);
        ExpectPointer(640, 500);
        SetSceneRedraw(true);
        ExpectPointer(500, 390);
        // Set again, the switch moves nothing.
        SetSceneRedraw(true);
        ExpectPointer(500, 390);
        HandAt(1023, 767);
        ExpectPointer(799, 599);
        SetSceneRedraw(false);
        ExpectPointer(1023, 767);
        m_d3d.reset();
        m_dd.reset();
        g_pDirectDraw = nullptr;
    }
}

}  // namespace
