// The window manager's draw phase keeps the pictures of the windows' draws
// from frame to frame: a frame drawn through them is the frame drawn plainly,
// through every change a player or the program makes to the windows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "graphics/direct3d.h"
#include "tests/graphics/picture_helpers.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "tests/ui/ui_picture_fixture.h"
#include "ui/button.h"
#include "ui/tooltip_window.h"

namespace {

constexpr uint16_t kGround = 0x4A69;

// A panel whose face is shaded, lighter while the pointer is over it, with a
// mark while a button is held on it.
class ShadedPanel : public uitest::TestWindow {
public:
    ShadedPanel() : TestWindow("SHADED", 100, 80, 160, 90) {}
    bool Draw() override {
        const bool over = HitTest(WindowMouseX(), WindowMouseY());
        g_pDirect3D->FillRect(m_x, m_y, m_x + 160, m_y + 90, over ? 0x80406080 : 0x80000000);
        if (m_held) g_pDirect3D->FillRect(m_x + 10, m_y + 10, m_x + 30, m_y + 30, 0xC000FF00);
        return TestWindow::Draw();
    }
    bool OnMouseDown(int32_t b, int32_t x, int32_t y, CBaseWindow* c) override {
        m_held = true;
        return TestWindow::OnMouseDown(b, x, y, c);
    }
    bool OnMouseUp(int32_t b, int32_t x, int32_t y, CBaseWindow* c) override {
        m_held = false;
        return TestWindow::OnMouseUp(b, x, y, c);
    }
    bool m_held = false;
};

class WindowPicturesTest : public UiPictureFixture {
protected:
    void SetUp() override {
        UiPictureFixture::SetUp();
        BringUpUi(m_fakeFont);
        m_driver = std::make_unique<qmtest::WindowDriver>();
        m_panel = m_driver->Add(new ShadedPanel);
        m_button = static_cast<CButton*>(m_driver->Mgr().CreateControl("OK", CONTROL_BUTTON, 0));
        m_panel->AddChild(m_button);
        m_button->SetImage(60, 20, "OK");
        m_button->SetPosition(180, 140);
        m_tip = m_driver->Add(new CToolTipWindow);
        m_tip->SetText("a tip", 0xFFFFFF);
        m_tip->SetPosition(400, 300);
        m_tip->Show();
        g_pDirect3D->Pictures().SetChecking(false);  // what is put back is what shows
    }
    void TearDown() override {
        m_driver.reset();
        UiPictureFixture::TearDown();
    }

    // The manager's draw over the field, with or without the pictures.
    plat::raster::Surface Draw(bool pictures) {
        g_pDirect3D->Pictures().SetEnabled(pictures);
        for (int x = 0; x < 800; ++x) Target().At(x, 0) = uint16_t(kGround + (x >> 4) + m_fieldShift);
        for (int y = 1; y < 600; ++y) std::memcpy(Target().Row(y), Target().Row(0), 800 * 2);
        m_driver->Mgr().Draw();
        g_pDirect3D->Pictures().SetEnabled(true);
        return Target();
    }

public:  // the table's changes reach them
    plat::FakeFontBackend m_fakeFont;
    std::unique_ptr<qmtest::WindowDriver> m_driver;
    ShadedPanel* m_panel = nullptr;
    CButton* m_button = nullptr;
    CToolTipWindow* m_tip = nullptr;
    uint16_t m_fieldShift = 0;
};

TEST_F(WindowPicturesTest, EveryChangeToTheWindowsShowsInTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(WindowPicturesTest&)> change;
    };
    const Case cases[] = {
        {"nothing", [](WindowPicturesTest&) {}},
        {"the pointer arrives over the panel", [](WindowPicturesTest& t) { t.m_driver->MoveTo(120, 100); }},
        {"a press on the panel", [](WindowPicturesTest& t) { t.m_driver->Press(0, 120, 100); }},
        {"the release", [](WindowPicturesTest& t) { t.m_driver->Release(0, 120, 100); }},
        {"the pointer leaves", [](WindowPicturesTest& t) { t.m_driver->MoveTo(700, 20); }},
        {"the panel moves", [](WindowPicturesTest& t) { t.m_panel->SetPosition(104, 80); }},
        {"the button's caption", [](WindowPicturesTest& t) { t.m_button->SetImage(60, 20, "No"); }},
        {"the tip's text", [](WindowPicturesTest& t) { t.m_tip->SetText("another tip", 0xFFFFFF); }},
        {"the tip's colour", [](WindowPicturesTest& t) { t.m_tip->SetText("another tip", 0xFF8000); }},
        {"the panel hidden, the tip's draws come first",
         [](WindowPicturesTest& t) { t.m_panel->SetDrawOn(false); }},
        {"the panel shown again", [](WindowPicturesTest& t) { t.m_panel->SetDrawOn(true); }},
        {"the field under the windows", [](WindowPicturesTest& t) { t.m_fieldShift = 3; }},
        {"a window over the panel",
         [](WindowPicturesTest& t) {
             auto* over = t.m_driver->Add(new ShadedPanel);
             over->SetPosition(150, 120);
         }},
    };
    const uint64_t pastedBefore = g_pDirect3D->Pictures().GetCounts().pasted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*this);
        // The change's own frame and the one after it, where nothing changes.
        for (int frame = 0; frame < 2; ++frame) {
            m_driver->Frame();
            const plat::raster::Surface plain = Draw(false);
            const plat::raster::Surface kept = Draw(true);
            ASSERT_EQ(qmtest::DifferentPixels(plain, kept), 0) << "frame " << frame;
        }
    }
    EXPECT_GT(g_pDirect3D->Pictures().GetCounts().pasted, pastedBefore);
}

}  // namespace
