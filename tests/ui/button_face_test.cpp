// A button's rectangle is the face its state shows now: the pointer is
// answered with the face drawn in the last frame, whatever its size.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "tests/ui/ui_picture_fixture.h"
#include "ui/button.h"

namespace {

constexpr uint32_t kButtonAni = 20;

class ButtonFaceTest : public UiPictureFixture {
protected:
    void SetUp() override {
        UiPictureFixture::SetUp();
        BringUpUi(m_fakeFont);
        // The fixture's sheet: unit 7 is 20 x 14, unit 8 90 x 16, unit 6 150 x 35.
        // Normal and disabled show unit 7, hover unit 8, pressed unit 6.
        using namespace anitest;
        auto face = [](uint8_t direction, uint16_t unit) {
            return Direction(direction, {Layer({Image(0, 1, unit), Hold(60)})});
        };
        char name[16];
        std::snprintf(name, sizeof name, "%04u.z5a", kButtonAni);
        m_dir.WriteFile(name,
                        WriteAniFile(File(ANI_LATEST_VERSION,
                                          {Motion(0, {face(2, 7), face(0, 8), face(14, 6), face(12, 7)})})));
        m_driver = std::make_unique<qmtest::WindowDriver>();
        m_driver->DrawFrames(true);
        auto* panel = m_driver->Add(new uitest::TestWindow("PANEL", 0, 0, 800, 600));
        m_button = static_cast<CButton*>(m_driver->Mgr().CreateControl("PANEL_BUTTON", CONTROL_BUTTON, 0));
        panel->AddChild(m_button);
        ASSERT_TRUE(m_button->LoadImage(kButtonAni, 0));
        m_button->SetPosition(300, 200);
    }
    void TearDown() override {
        m_driver.reset();
        UiPictureFixture::TearDown();
    }

    plat::FakeFontBackend m_fakeFont;
    std::unique_ptr<qmtest::WindowDriver> m_driver;
    CButton* m_button = nullptr;
};

TEST_F(ButtonFaceTest, ThePointerIsAnsweredByTheFaceShownNow) {
    enum Action { kMove, kPress, kRelease };
    struct Step {
        const char* what;
        Action action;
        int32_t x, y;
        int32_t state;
        WindowRect rect;  // after the frame's input, update and draw
    };
    const WindowRect normal{300, 200, 320, 214}, hover{300, 200, 390, 216}, pressed{300, 200, 450, 235};
    const Step steps[] = {
        {"the pointer arrives on the normal face", kMove, 310, 205, BUTTON_HOVER, hover},
        {"it rests a frame", kMove, 310, 205, BUTTON_HOVER, hover},
        {"it moves onto the wider hover face only", kMove, 380, 210, BUTTON_HOVER, hover},
        {"a press there", kPress, 380, 210, BUTTON_PRESSED, pressed},
        // Let go, the button is over the pressed face it showed: it lights, and
        // with the next frame the pointer is off the hover face it shows then.
        {"the release on the pressed face only", kRelease, 440, 230, BUTTON_HOVER, hover},
        {"it rests there", kMove, 440, 230, BUTTON_NORMAL, normal},
        {"back onto the normal face", kMove, 305, 203, BUTTON_HOVER, hover},
        {"off every face", kMove, 500, 300, BUTTON_NORMAL, normal},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action == kMove) m_driver->MoveTo(s.x, s.y);
        if (s.action == kPress) m_driver->Press(0, s.x, s.y);
        if (s.action == kRelease) m_driver->Release(0, s.x, s.y);
        m_driver->Frame();
        EXPECT_EQ(m_button->GetState(), s.state);
        m_button->UpdateRect();
        EXPECT_EQ(m_button->GetRect(), s.rect);
    }
}

}  // namespace
