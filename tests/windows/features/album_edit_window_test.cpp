// The album edit window and its tools driven through the input queue: the
// modes and what each shows, pictures it refuses, the font window's styles
// and colour bars, the deco window's margins, frames and same-blank switch,
// and the frame's pieces placed around a page.
#include "windows/features/album_edit_window.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "graphics/dib.h"
#include "platform/bmp_file.h"
#include "platform/keyboard.h"
#include "platform/raster/surface.h"
#include "tests/support/player_clicks.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/feature_fixture.h"
#include "ui/edit_box.h"
#include "ui/scroll_bar.h"
#include "windows/features/album_deco_window.h"
#include "windows/features/album_font_window.h"

namespace {

std::map<int, std::vector<std::string>> AlbumEditTexts() {
    std::vector<std::string> rows(700);
    rows[641] = "Editing: %s %d";  // one conversion more than the row's text
    rows[642] = "Text";
    rows[643] = "Decoration";
    rows[644] = "Stamp";
    rows[545] = "This frame does not fit.";
    return {{14, rows}};
}

// A frame whose every piece is thick on its own axis.
std::unique_ptr<AlbumDecoFrame> Frame(int32_t thick, int32_t ornament = 0) {
    auto frame = std::make_unique<AlbumDecoFrame>();
    for (int i = 0; i < AlbumDecoFrame::kPieces; ++i) {
        frame->m_pieceWidth[i] = thick;
        frame->m_pieceHeight[i] = thick;
    }
    for (int s = 0; s < AlbumDecoFrame::kSides && ornament; ++s) {
        frame->m_hasOrnament[s] = true;
        frame->m_ornamentWidth[s] = ornament;
        frame->m_ornamentHeight[s] = ornament;
    }
    return frame;
}

class AlbumEditTest : public featuretest::FeatureFixture {
protected:
    AlbumEditTest() : FeatureFixture(AlbumEditTexts()) {}
    void SetUp() override {
        FeatureFixture::SetUp();
        m_edit = m_driver.Add(new CPetAlbumEditWindow);
    }
    // A captured picture of the size, shown as the scene shows it.
    void Capture(int32_t width, int32_t height) {
        plat::raster::Surface screen(800, 600, plat::raster::PixelFormat::kRgb565);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) screen.At(x, y) = uint16_t(x + y);
        m_edit->OpenCapturedPicture(screen, 10, 20, width, height);
        m_edit->Show();
        m_driver.Mgr().BringToFront(m_edit);
        m_driver.Frame();
    }
    void Click(CBaseWindow* window, const char* name) {
        CBaseWindow* control = nullptr;
        if (auto* edit = dynamic_cast<CPetAlbumEditWindow*>(window)) control = edit->GetControl(name);
        if (auto* font = dynamic_cast<CPetAlbumFontWindow*>(window)) control = font->GetControl(name);
        if (auto* deco = dynamic_cast<CPetAlbumDecoWindow*>(window)) control = deco->GetControl(name);
        ASSERT_NE(control, nullptr) << name;
        ClickControl(control);
    }
    void Escape() {
        m_driver.Key(0x01, plat::VK_ESCAPE);
        m_driver.Frame();
    }
    CPetAlbumFontWindow* Font() { return m_edit->GetFontWindow(); }
    CPetAlbumDecoWindow* Deco() { return m_edit->GetDecoWindow(); }
    bool SaveEnabled() { return m_edit->GetControl("ALBUM_DECO_OK_BUTTON")->IsInputOn(); }

    CPetAlbumEditWindow* m_edit = nullptr;
};

TEST_F(AlbumEditTest, ACapturedPictureIsCentredAndNew) {
    Capture(200, 100);
    EXPECT_EQ(m_edit->GetPictureWidth(), 200);
    EXPECT_EQ(m_edit->GetPictureX(), 300);
    EXPECT_EQ(m_edit->GetPictureY(), 250);
    EXPECT_FALSE(m_edit->HasPictureName());
    ASSERT_EQ(m_edit->Pixels().size(), 200u * 100u);
    EXPECT_EQ(m_edit->Pixels()[0], 30) << "taken from (10, 20)";
    EXPECT_EQ(m_edit->GetPageWidth(), 200u);
    EXPECT_EQ(Font()->GetPictureWidth(), 200);
    // Past the screen's edge only the part on the screen is taken.
    plat::raster::Surface small(100, 80, plat::raster::PixelFormat::kRgb565);
    m_edit->OpenCapturedPicture(small, 60, 40, 100, 100);
    EXPECT_EQ(m_edit->GetPictureWidth(), 40);
    EXPECT_EQ(m_edit->GetPictureHeight(), 40);
}

TEST_F(AlbumEditTest, TheModesShowTheirToolsAndEscapeLeavesThem) {
    Capture(200, 100);
    Click(m_edit, "ALBUM_TEXT_BUTTON");
    EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_TEXT);
    EXPECT_EQ(m_edit->GetTitle(), "Editing: Text %d");
    EXPECT_TRUE(Font()->IsDrawOn());
    EXPECT_FALSE(Deco()->IsDrawOn());
    EXPECT_FALSE(SaveEnabled());
    Font()->GetTextBox()->SetText("Hello");
    Escape();
    EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_IDLE);
    EXPECT_FALSE(Font()->IsDrawOn());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_STREQ(Font()->GetTextBox()->GetText(), "Hello") << "the text waits for the next time";

    Click(m_edit, "ALBUM_DECO_BUTTON");
    EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_DECO);
    EXPECT_TRUE(Deco()->IsDrawOn());
    EXPECT_FALSE(Font()->IsDrawOn());
    // Over the disabled save button the title shows at the cursor.
    m_driver.MoveTo(m_edit->GetX() + 120, m_edit->GetY() + 20);
    m_driver.Frame();
    EXPECT_EQ(m_driver.Cursor().m_text, "Editing: Decoration %d");
    Escape();
    EXPECT_FALSE(Deco()->IsDrawOn());

    // The stamp button is drawn but does nothing.
    Click(m_edit, "ALBUM_STAMP_BUTTON");
    EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_IDLE);
}

// The text tool put away (the deco button pressed) while its text box has
// the keyboard: the box gives it up with the tool.
TEST_F(AlbumEditTest, PuttingTheTextToolAwayTakesTheKeyboardFromItsBox) {
    Capture(200, 100);
    Click(m_edit, "ALBUM_TEXT_BUTTON");
    CEditBox* box = Font()->GetTextBox();
    qmtest::PlayerClick(m_driver, 0, box->GetX() + 2, box->GetY() + 2);
    ASSERT_TRUE(box->IsActiveFlag());
    Click(m_edit, "ALBUM_DECO_BUTTON");
    ASSERT_FALSE(Font()->IsDrawOn());
    EXPECT_FALSE(box->IsActiveFlag());
}

// Enter or Escape while the text box has the keyboard ends the typing and
// keeps the text; only the next Escape puts the tool away.
TEST_F(AlbumEditTest, EnterOrEscapeEndsTheTypingAndKeepsTheText) {
    const struct { uint8_t scanCode, key; } keys[] = {{0x1C, plat::VK_RETURN}, {0x01, plat::VK_ESCAPE}};
    for (const auto [scanCode, key] : keys) {
        Capture(200, 100);
        Click(m_edit, "ALBUM_TEXT_BUTTON");
        CEditBox* box = Font()->GetTextBox();
        qmtest::PlayerClick(m_driver, 0, box->GetX() + 2, box->GetY() + 2);
        ASSERT_TRUE(box->IsActiveFlag()) << int(key);
        box->SetText("Hi");
        m_driver.Key(scanCode, key);
        m_driver.Frame();
        EXPECT_FALSE(box->IsActiveFlag()) << int(key);
        EXPECT_STREQ(box->GetText(), "Hi") << int(key);
        EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_TEXT) << int(key);
        Escape();
        EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_IDLE) << int(key);
    }
}

TEST_F(AlbumEditTest, AStoredPictureOutsideThePageSizesIsNotEdited) {
    struct Case {
        int w, h;
        bool taken;
    } cases[] = {{50, 50, true}, {615, 434, true}, {49, 100, false}, {100, 435, false}, {700, 100, false}};
    for (const Case& c : cases) {
        plat::RgbPicture rgb;
        rgb.width = c.w;
        rgb.height = c.h;
        rgb.pixels.assign(size_t(c.w) * size_t(c.h), 0x102030);
        const std::vector<uint8_t> bytes = plat::EncodeBmp(rgb);
        CDib dib;
        ASSERT_TRUE(dib.LoadFromMemory(bytes.data(), bytes.size(), false));
        ASSERT_TRUE(dib.ConvertTo16(2));
        EXPECT_EQ(m_edit->OpenStoredPicture(dib, "Hero@Sample", "a.bmp"), c.taken) << c.w << "x" << c.h;
    }
    EXPECT_EQ(m_edit->GetName(), "a.bmp");
    EXPECT_TRUE(m_edit->HasPictureName());
    EXPECT_EQ(m_edit->GetPictureWidth(), 615) << "the last picture taken";
}

TEST_F(AlbumEditTest, APagePictureLeavesNoRoomForMargins) {
    Capture(615, 434);
    Click(m_edit, "ALBUM_DECO_BUTTON");
    EXPECT_EQ(Deco()->MaxMarginX(), 0);
    EXPECT_EQ(Deco()->MaxMarginY(), 0);
    CBaseWindow* same = Deco()->GetControl("ALBUM_XY_SAME_BLANK_BUTTON");
    EXPECT_FALSE(same->IsInputOn());
    // A slider moved all the way adds nothing.
    const int32_t x = Deco()->GetX(), y = Deco()->GetY();
    m_driver.Press(0, x + 40, y + 170);
    m_driver.Frame();
    m_driver.MoveTo(x + 221, y + 170);
    m_driver.Frame();
    m_driver.Release(0, x + 221, y + 170);
    m_driver.Frame();
    EXPECT_EQ(Deco()->GetMarginX(), 0);
}

TEST_F(AlbumEditTest, FontStylesAndColourBars) {
    Capture(200, 100);
    Click(m_edit, "ALBUM_TEXT_BUTTON");
    CEditBox* box = Font()->GetTextBox();
    Click(Font(), "ALBUM_FONT_OUTLINE_BUTTON");
    Click(Font(), "ALBUM_FONT_SHADOW_BUTTON");
    EXPECT_TRUE(box->GetStyleSwitch(TEXT_SWITCH_SHADOW));
    EXPECT_FALSE(box->GetStyleSwitch(TEXT_SWITCH_OUTLINE)) << "only one of shadow and outline";
    Click(Font(), "ALBUM_BOLD_FONT_BUTTON");
    Click(Font(), "ALBUM_UNDERLINE_FONT_BUTTON");
    EXPECT_TRUE(box->GetStyleSwitch(TEXT_SWITCH_BOLD));
    EXPECT_TRUE(box->GetStyleSwitch(TEXT_SWITCH_SECOND_FONT));
    EXPECT_TRUE(box->GetStyleSwitch(TEXT_SWITCH_SHADOW)) << "bold and underline leave the others";
    Click(Font(), "ALBUM_16_FONT_BUTTON");
    EXPECT_EQ(box->GetFontSize(), 4);

    // Red, then blue, dragged past the bar's right end: 255 each, so both 254.
    const int32_t left = Font()->GetX() + 27;
    for (int32_t barY : {95, 139}) {
        const int32_t y = Font()->GetY() + barY + 7;
        m_driver.Press(0, left + 50, y);
        m_driver.Frame();
        m_driver.MoveTo(left + 300, y);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Input().m_mouseX, left + 110) << "held at the bar's end";
        m_driver.Release(0, left + 110, y);
        m_driver.Frame();
    }
    EXPECT_EQ(Font()->GetColour(), 0xFE00FEu);
    // Green dragged off the left end: held at the edge, the component 0.
    const int32_t y = Font()->GetY() + 117 + 7;
    m_driver.Press(0, left + 50, y);
    m_driver.Frame();
    m_driver.MoveTo(left - 40, y);
    m_driver.Frame();
    EXPECT_EQ(m_driver.Input().m_mouseX, left);
    m_driver.Release(0, left, y);
    m_driver.Frame();
    EXPECT_EQ((Font()->GetColour() >> 8) & 0xFF, 0u);
    // A click on the green bar sets it too.
    m_driver.Click(0, left + 55, y);
    m_driver.Frame();
    EXPECT_EQ((Font()->GetColour() >> 8) & 0xFF, 127u);
}

TEST_F(AlbumEditTest, FramesFitThePageAndShrinkItsMargins) {
    Capture(600, 300);
    Click(m_edit, "ALBUM_DECO_BUTTON");
    CPetAlbumDecoWindow* deco = Deco();
    deco->AddFrame(Frame(10));  // 20 across: 600 + 20 is not below 616
    deco->AddFrame(Frame(4));
    deco->SetTab(1);
    EXPECT_EQ(deco->GetScrollBar()->GetMaximum(), 0) << "five or fewer frames never scroll";
    const int32_t x = deco->GetX() + 100, row0 = deco->GetY() + 85 + 30, row1 = row0 + 74;
    m_driver.Click(0, x, row0);
    m_driver.Frame();
    EXPECT_EQ(deco->GetFrame(), nullptr);
    EXPECT_EQ(m_driver.Cursor().m_text, "This frame does not fit.") << "the pointer rests on its row";
    m_driver.MoveTo(x, row1);
    m_driver.Frame();
    EXPECT_EQ(m_driver.Cursor().m_text, "");
    // Wide margins first: the thinner frame shrinks them so that the page fits.
    deco->SetMargins(7, 60);
    m_driver.Click(0, x, row1);
    m_driver.Frame();
    ASSERT_EQ(deco->GetFrame(), deco->Frames()[1].get());
    EXPECT_EQ(deco->GetMarginX(), 3) << "(615 - 600 - 8) / 2";
    EXPECT_EQ(deco->GetMarginY(), 60);
    m_driver.Click(0, x, row1);  // the chosen frame again: none
    m_driver.Frame();
    EXPECT_EQ(deco->GetFrame(), nullptr);

    // OK hands the margins and the frame to the page.
    m_driver.Click(0, x, row1);
    m_driver.Frame();
    Click(deco, "ALBUM_FONT_OK_BUTTON");
    EXPECT_EQ(m_edit->GetMode(), ALBUM_EDIT_IDLE);
    EXPECT_EQ(m_edit->GetFrame(), deco->Frames()[1].get());
    EXPECT_EQ(m_edit->GetMarginX(), 3);
    EXPECT_EQ(m_edit->GetPageWidth(), 600u + 6u + 8u);
    EXPECT_EQ(m_edit->GetPageHeight(), 300u + 120u + 8u);
    EXPECT_FALSE(deco->IsDrawOn());
}

// The deco window's tabs are picked on its tab strip; a click at the strip's
// height beside the window is the windows' below it.
TEST_F(AlbumEditTest, TheDecoTabsTakeOnlyTheClicksOnTheirStrip) {
    auto* field = new uitest::FieldStandIn;
    m_driver.Mgr().AddChild(field);
    field->Show();
    Capture(200, 100);
    Click(m_edit, "ALBUM_DECO_BUTTON");
    CPetAlbumDecoWindow* deco = Deco();
    ASSERT_EQ(deco->GetTab(), 0);
    const int32_t y = deco->GetY() + 60;
    struct Case {
        const char* what;
        int32_t x;
        int tab, reaching;
    } const cases[] = {
        {"the stamps tab", deco->GetX() + 180, 2, 0},
        {"beside the window at the strip's height", deco->GetX() + 500, 2, 1},
        {"the frames tab", deco->GetX() + 100, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_driver.MoveTo(c.x, y);
        m_driver.Frame();
        m_driver.Click(0, c.x, y);
        m_driver.Frame();
        EXPECT_EQ(deco->GetTab(), c.tab);
        EXPECT_EQ(field->m_clicks, c.reaching);
    }
}

TEST_F(AlbumEditTest, SameBlankTakesTheSmallerMargin) {
    Capture(200, 100);
    Click(m_edit, "ALBUM_DECO_BUTTON");
    CPetAlbumDecoWindow* deco = Deco();
    deco->SetMargins(30, 12);
    Click(deco, "ALBUM_XY_SAME_BLANK_BUTTON");
    EXPECT_TRUE(deco->IsSameBlank());
    EXPECT_EQ(deco->GetMarginX(), 12);
    EXPECT_EQ(deco->GetMarginY(), 12);
    // The horizontal slider moved to its end: held to the vertical maximum.
    const int32_t x = deco->GetX(), y = deco->GetY();
    m_driver.Press(0, x + 40, y + 170);
    m_driver.Frame();
    m_driver.MoveTo(x + 400, y + 170);
    m_driver.Frame();
    m_driver.Release(0, x + 221, y + 170);
    m_driver.Frame();
    EXPECT_EQ(deco->GetMarginX(), (434 - 100) / 2);
    EXPECT_EQ(deco->GetMarginY(), (434 - 100) / 2);
}

// Each tool's drag follows the left press that began it. A release the tool
// does not see still ends it: one made while the tool was put away (Escape
// with the button held), or a quick second tap whose release the input
// merged into the first one's. The pointer going on afterwards, the button
// up, moves nothing and is not held on a bar or a slider.
TEST_F(AlbumEditTest, ADragEndsWithAReleaseTheWindowDidNotSee) {
    enum Tool { kRedBar, kTextHandle, kMarginSlider };
    enum Unseen { kPutAway, kQuickTap };
    struct Case {
        Tool tool;
        Unseen unseen;
        const char* what;
    };
    const Case cases[] = {
        {kRedBar, kPutAway, "red bar, put away"},
        {kTextHandle, kPutAway, "text handle, put away"},
        {kRedBar, kQuickTap, "red bar, quick tap"},
        {kTextHandle, kQuickTap, "text handle, quick tap"},
        {kMarginSlider, kQuickTap, "margin slider, quick tap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Capture(200, 100);
        const bool text = c.tool == kRedBar || c.tool == kTextHandle;
        const char* modeButton = text ? "ALBUM_TEXT_BUTTON" : "ALBUM_DECO_BUTTON";
        Click(m_edit, modeButton);
        CPetAlbumDecoWindow* deco = Deco();
        // Where the tool is pressed.
        int32_t x = 0, y = 0;
        CEditBox* box = Font()->GetTextBox();
        switch (c.tool) {
            case kRedBar:
                x = Font()->GetX() + 27 + 50, y = Font()->GetY() + 95 + 7;
                break;
            case kTextHandle:
                x = box->GetX() + 2, y = box->GetY() - 10;
                break;
            case kMarginSlider:
                x = deco->GetX() + 60, y = deco->GetY() + 170;
                break;
        }
        m_driver.Press(0, x, y);
        m_driver.Frame();
        if (c.unseen == kPutAway) {
            // Escape puts the text tool away with the button still held; the
            // release comes while it is away, then the tool is taken up again.
            Escape();
            ASSERT_FALSE(Font()->IsDrawOn());
            m_driver.Release(0, x, y);
            m_driver.Frame();
            Click(m_edit, modeButton);
            ASSERT_TRUE(Font()->IsDrawOn());
        } else {
            // Let go and pressed again at once: the second release comes
            // within the first one's moment.
            m_driver.Release(0, x, y);
            m_driver.Press(0, x, y);
            m_driver.Release(0, x, y);
            m_driver.Frame();
            ASSERT_FALSE(m_driver.Input().IsButtonDown(0));
        }
        const uint32_t colour = Font()->GetColour();
        const int32_t boxX = box->GetX(), boxY = box->GetY();
        const uint16_t marginX = deco->GetMarginX();
        // The pointer goes on, far off the bars and the sliders.
        m_driver.MoveTo(x + 250, y + 90);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Input().m_mouseX, x + 250) << "the pointer is not held";
        EXPECT_EQ(Font()->GetColour(), colour);
        EXPECT_EQ(box->GetX(), boxX);
        EXPECT_EQ(box->GetY(), boxY);
        EXPECT_EQ(deco->GetMarginX(), marginX);
        EXPECT_EQ(Font()->GetTextDrag(), 0);
        Escape();
    }
}

// Records each piece the frame draws.
struct RecordingDrawer : IAlbumImageDrawer {
    std::vector<std::string> calls;
    const AlbumDecoFrame* frame = nullptr;
    std::string Name(CAniObject* image) {
        for (int i = 0; i < AlbumDecoFrame::kPieces; ++i)
            if (frame->m_pieces[i].get() == image) return "piece" + std::to_string(i);
        for (int s = 0; s < AlbumDecoFrame::kSides; ++s)
            if (frame->m_ornaments[s].get() == image) return "ornament" + std::to_string(s);
        return "?";
    }
    void Add(const std::string& what, CAniObject* image, int32_t a, int32_t b, int32_t c) {
        calls.push_back(what + " " + Name(image) + " " + std::to_string(a) + " " + std::to_string(b) +
                        (c == INT32_MIN ? "" : " " + std::to_string(c)));
    }
    void Draw(CAniObject* image, int32_t x, int32_t y) override { Add("at", image, x, y, INT32_MIN); }
    void DrawTiledX(CAniObject* image, int32_t x0, int32_t x1, int32_t y) override {
        Add("right", image, x0, x1, y);
    }
    void DrawTiledXFromRight(CAniObject* image, int32_t x0, int32_t x1, int32_t y) override {
        Add("left", image, x0, x1, y);
    }
    void DrawTiledY(CAniObject* image, int32_t y0, int32_t y1, int32_t x) override {
        Add("down", image, y0, y1, x);
    }
    void DrawTiledYFromBottom(CAniObject* image, int32_t y0, int32_t y1, int32_t x) override {
        Add("up", image, y0, y1, x);
    }
};

TEST(AlbumDecoFrameTest, DrawAroundPlacesEachPiece) {
    // Distinct image objects (without pictures) name the pieces.
    auto frame = Frame(8);
    for (auto& piece : frame->m_pieces) piece = std::make_unique<CAniObject>();
    RecordingDrawer plain;
    plain.frame = frame.get();
    frame->DrawAround(100, 50, 31, 21, &plain);
    const std::vector<std::string> expected = {
        "right piece0 100 115 42", "left piece0 115 131 42",  // the top edge above the rectangle
        "down piece3 50 60 92",    "up piece3 60 71 92",      // the left edge
        "down piece4 50 60 131",   "up piece4 60 71 131",     // the right edge
        "right piece1 100 115 71", "left piece1 115 131 71",  // the bottom edge
        "at piece2 100 50",        "at piece5 130 50",       "at piece6 100 70", "at piece7 130 70",
    };
    EXPECT_EQ(plain.calls, expected);

    // With ornaments 6 wide: the odd remainder goes to the far run.
    auto ornate = Frame(8, 6);
    for (auto& piece : ornate->m_pieces) piece = std::make_unique<CAniObject>();
    for (auto& ornament : ornate->m_ornaments) ornament = std::make_unique<CAniObject>();
    ornate->m_minimum[AlbumDecoFrame::kSideTop] = 16;
    EXPECT_EQ(ornate->GetTopThickness(), 16) << "raised to the side's minimum";
    EXPECT_EQ(ornate->GetLeftThickness(), 8);
    RecordingDrawer rich;
    rich.frame = ornate.get();
    ornate->DrawAround(100, 50, 31, 21, &rich);
    ASSERT_GE(rich.calls.size(), 6u);
    EXPECT_EQ(rich.calls[0], "at ornament0 112 50");
    EXPECT_EQ(rich.calls[1], "right piece0 100 112 42");
    EXPECT_EQ(rich.calls[2], "left piece0 118 131 42") << "131 - 1 - 12";
    EXPECT_EQ(rich.calls[3], "at ornament1 100 57");
    EXPECT_EQ(rich.calls[6], "at ornament2 130 57");
    EXPECT_EQ(rich.calls[9], "at ornament3 112 70");
}

}  // namespace
