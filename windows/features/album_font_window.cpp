/*
 * Runs a floating text box and the panel that styles it. The box itself holds the text, font size,
 * style switches and colour, so the panel's methods read and change that one state, then refresh
 * the button pictures or the clipped bars to match. A press is sorted in OnMouseDown into a bar
 * drag, a text drag or the start of typing; m_drag carries that choice through OnMouseMove until
 * the release. OK first tells the edit window to commit, then drops the keyboard focus and hides
 * the panel; the text stays in the box for the edit window's next Draw.
 */
#include "windows/features/album_font_window.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "core/util.h"
#include "graphics/direct3d.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/window_mgr.h"
#include "windows/features/album_edit_window.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr char kAlbumFontInterface[] = "Pet_Album_Interface";
constexpr char kAlbumFontOk[] = "ALBUM_FONT_OK_BUTTON";
constexpr char kBold[] = "ALBUM_BOLD_FONT_BUTTON";
constexpr char kUnderline[] = "ALBUM_UNDERLINE_FONT_BUTTON";
constexpr char kAlbumFontShadow[] = "ALBUM_FONT_SHADOW_BUTTON";
constexpr char kOutline[] = "ALBUM_FONT_OUTLINE_BUTTON";

// One size button: its two pictures in the interface image, the value handed to SetFontSize, and
// its x within the panel. The shared y of 10 is in SetPosition.
struct SizeButton {
    const char* name;
    uint8_t normal, chosen, font;
    int32_t x;
};
constexpr SizeButton kSizes[] = {
    {"ALBUM_12_FONT_BUTTON", 6, 16, 1, 40},
    {"ALBUM_14_FONT_BUTTON", 7, 17, 3, 64},
    {"ALBUM_16_FONT_BUTTON", 12, 18, 4, 88},
    {"ALBUM_20_FONT_BUTTON", 13, 19, 5, 112},
};
struct StyleButton {
    const char* name;
    int style;
    int32_t x, y;
};
constexpr StyleButton kStyles[] = {
    {kBold, TEXT_SWITCH_BOLD, 40, 35},
    {kUnderline, TEXT_SWITCH_SECOND_FONT, 104, 35},
    {kAlbumFontShadow, TEXT_SWITCH_SHADOW, 43, 64},
    {kOutline, TEXT_SWITCH_OUTLINE, 108, 64},
};
constexpr uint8_t kOn = 14, kOff = 15, kAlbumFontOkMotion = 8, kBarMotion = 21;
// Indexed by colour component, like kAlbumFontBarY and m_bars, so the three arrays must keep the
// same order.
constexpr uint8_t kBarDirections[3] = {2, 0, 14};  // red, green, blue
constexpr int32_t kBarX = 27, kAlbumFontBarY[3] = {95, 117, 139}, kAlbumFontBarWidth = 110,
                  kAlbumFontBarHeight = 14;
constexpr uint32_t kHandle = 0x800000FF, kBehind = 0x80FFFF00;

// Red is the lowest byte: for 0x00102030, component 0 gives 0x30 and component 2 gives 0x10.
int32_t Component(uint32_t colour, int32_t c) {
    return int32_t((colour >> (8 * c)) & 0xFF);
}

}  // namespace

CPetAlbumFontWindow::CPetAlbumFontWindow() {
    CPetAlbumFontWindow::Create();
}

CPetAlbumFontWindow::~CPetAlbumFontWindow() {
    CPetAlbumFontWindow::Release();
}

bool CPetAlbumFontWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kAlbumFontInterface);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, ALBUM_FONT_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 0, 12);
    SetKindId(0);
    m_drag = 0;
    // The button of size 1 starts with its chosen picture because the box below is given font size
    // 1; change both together.
    for (const SizeButton& b : kSizes)
        MakeChildButton(b.name, this, image, b.font == 1 ? b.chosen : b.normal);
    for (const StyleButton& b : kStyles) MakeChildButton(b.name, this, image, kOff);
    MakeChildButton(kAlbumFontOk, this, image, kAlbumFontOkMotion);
    for (int c = 0; c < 3; ++c)
        m_bars[c] = MakeFeatureImage(kAlbumFontInterface, kBarMotion, kBarDirections[c]);
    // Without a box the window still works as a panel: the methods that need one fetch it through
    // GetTextBox and cope with null.
    if (auto* box = dynamic_cast<CEditBox*>(NewWindowControl(ALBUM_TEXT_EDITBOX_NAME, CONTROL_EDIT_BOX, 0))) {
        box->SetTextColor(0);
        box->SetFontSize(1);
        // This window takes the box's presses (over the text's whole width)
        // and its keys itself.
        box->SetInputOn(false);
        AddChild(box);
        // Puts the box near the middle of the screen, where the picture stands: 800 by 600 gives
        // (350, 288). The small input rectangle is provisional, as Update replaces it with one
        // fitted to the text.
        const int32_t x = g_config.m_screenWidth / 2 - 50, y = g_config.m_screenHeight / 2 - 12;
        box->SetPosition(x, y);
        box->SetInputRect(true, x - 5, y - 5, x + 5, y + 5);
        m_textBox.Assign(box);
    }
    // Must come after the buttons, bars and box are made, since it finds the buttons by name and
    // clips the bars by the box's colour.
    CPetAlbumFontWindow::SetPosition(0, 0);
    CBaseWindow::Hide();
    return true;
}

bool CPetAlbumFontWindow::Release() {
    // The bars are plain images owned here, not child controls, so they are freed here. Resetting
    // an empty pointer does nothing, so the destructor may follow an earlier Release.
    for (auto& bar : m_bars) bar.reset();
    return CBaseWindow::Release();
}

bool CPetAlbumFontWindow::Hide() {
    // Left with the keyboard, the box would take what the player types next
    // out of sight (and bake it into the picture the next time).
    if (CEditBox* box = GetTextBox(); box && box->IsActiveFlag()) box->SetActive(false, false);
    return CBaseWindow::Hide();
}

CEditBox* CPetAlbumFontWindow::GetTextBox() const {
    return m_textBox.GetAs<CEditBox>();
}

CBaseWindow* CPetAlbumFontWindow::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

uint32_t CPetAlbumFontWindow::GetColour() const {
    CEditBox* box = GetTextBox();
    return box ? box->GetTextColor() : 0;
}

// Places the buttons and redraws the bars' lengths from the current colour. SetComponentAt
// therefore calls it with an unchanged position just to refresh the bars.
bool CPetAlbumFontWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    for (const SizeButton& b : kSizes)
        if (CBaseWindow* button = GetControl(b.name)) button->SetPosition(m_x + b.x, m_y + 10);
    for (const StyleButton& b : kStyles)
        if (CBaseWindow* button = GetControl(b.name)) button->SetPosition(m_x + b.x, m_y + b.y);
    if (CBaseWindow* ok = GetControl(kAlbumFontOk)) ok->SetPosition(m_x + 14, m_y + 169);
    // Each bar shows as much of itself as its component.
    const uint32_t colour = GetColour();
    // The clip's right edge grows with the component: 128 shows 110 * 128 / 255 = 55 of the 110
    // pixels, 0 shows nothing and 255 the full bar.
    for (int c = 0; c < 3; ++c) {
        if (!m_bars[c]) continue;
        const int32_t left = m_x + kBarX, top = m_y + kAlbumFontBarY[c];
        m_bars[c]->SetScreenPosition(left, top, 0);
        m_bars[c]->m_clipOn = 1;
        m_bars[c]->m_clip = AniRect{left, top, left + kAlbumFontBarWidth * Component(colour, c) / 255,
                                    top + kAlbumFontBarHeight};
    }
    return true;
}

// The index is a font value from kSizes, not a row number. A value found in no row, such as 2,
// leaves the size alone but shows each size button as not chosen.
void CPetAlbumFontWindow::ChooseFont(int index) {
    CEditBox* box = GetTextBox();
    if (!box) return;
    const uint32_t image = FindAniByName(kAlbumFontInterface);
    for (const SizeButton& b : kSizes) {
        if (b.font == index) box->SetFontSize(uint8_t(index));
        if (auto* button = dynamic_cast<CButton*>(GetControl(b.name)))
            button->LoadImage(image, b.font == index ? b.chosen : b.normal);
    }
}

void CPetAlbumFontWindow::Toggle(int style) {
    CEditBox* box = GetTextBox();
    if (!box) return;
    const bool on = !box->GetStyleSwitch(style);
    box->SetStyleSwitch(style, on);
    // Shadow and outline exclude each other.
    if (on && style == TEXT_SWITCH_SHADOW) box->SetStyleSwitch(TEXT_SWITCH_OUTLINE, false);
    if (on && style == TEXT_SWITCH_OUTLINE) box->SetStyleSwitch(TEXT_SWITCH_SHADOW, false);
    // The four style buttons are reloaded together from the box's switches, because turning one on
    // may just have turned another off.
    const uint32_t image = FindAniByName(kAlbumFontInterface);
    for (const StyleButton& b : kStyles)
        if (auto* button = dynamic_cast<CButton*>(GetControl(b.name)))
            button->LoadImage(image, box->GetStyleSwitch(b.style) ? kOn : kOff);
}

// Tests the full bar, not the clipped part, so a bar at 0 can still be pressed. The edges count as
// inside; the bars are 14 high and 22 apart, so they can't overlap.
int32_t CPetAlbumFontWindow::BarAt(int32_t x, int32_t y) const {
    for (int c = 0; c < 3; ++c) {
        const int32_t left = m_x + kBarX, top = m_y + kAlbumFontBarY[c];
        if (x >= left && x <= left + kAlbumFontBarWidth && y >= top && y <= top + kAlbumFontBarHeight)
            return c;
    }
    return -1;
}

void CPetAlbumFontWindow::SetComponentAt(int32_t component, int32_t x) {
    CEditBox* box = GetTextBox();
    if (!box || component < 0 || component > 2) return;
    // Maps the 110 pixels to 0-255 and clamps points beyond the ends. Both this and the clip in
    // SetPosition round down: 55 pixels in gives 127, which is then shown as 54 pixels.
    const int32_t value = std::clamp((x - (m_x + kBarX)) * 255 / kAlbumFontBarWidth, 0, 255);
    uint32_t colour = box->GetTextColor();
    colour = (colour & ~(0xFFu << (8 * component))) | (uint32_t(value) << (8 * component));
    // Pure magenta is the colour key: it would vanish from the picture.
    if ((colour & 0xFF) == 0xFF && ((colour >> 16) & 0xFF) == 0xFF) colour = (colour & 0x00FF00u) | 0xFE00FEu;
    // The check above ignores green, so white 0xFFFFFF is stored as 0xFEFFFE too.
    box->SetTextColor(colour);
    SetPosition(m_x, m_y);
}

// The trimming, the drawn rectangles, the hit tests and the input rectangle share this width, so
// they stay in step.
int32_t CPetAlbumFontWindow::TextWidth() const {
    CEditBox* box = GetTextBox();
    return box ? std::max(box->MeasureText() - 2, 0) : 0;
}

bool CPetAlbumFontWindow::Update() {
    if (CEditBox* box = GetTextBox()) {
        const int32_t x = box->GetX(), y = box->GetY();
        // Follows the text as it is typed or dragged. The extra 16 pixels leave an empty text with
        // an area of its own.
        box->SetInputRect(true, x, y, x + 16 + TextWidth(), y + int32_t(box->GetLineHeight()));
    }
    return CBaseWindow::Update();
}

void CPetAlbumFontWindow::DrawTextBox() {
    CEditBox* box = GetTextBox();
    if (!box) return;
    // Draw skips a box that is switched off, so it is switched on for this one call and its former
    // state put back.
    const bool shown = box->IsDrawOn();
    box->SetDrawOn(true);
    box->Draw();
    box->SetDrawOn(shown);
}

bool CPetAlbumFontWindow::Draw() {
    if (!IsDrawOn()) return true;
    // Guards against the window being destroyed during the base class's Draw; after that no member
    // may be touched.
    CWeakRef self(this);
    CEditBox* box = GetTextBox();
    if (box) box->SetDrawOn(false);  // drawn last, over its rectangles
    CBaseWindow::Draw();
    if (!self) return true;
    for (auto& bar : m_bars)
        if (bar) bar->Draw();
    if (!box) return true;
    box->SetDrawOn(true);
    // The text never grows wider than the picture: its last characters go,
    // a double-byte character whole.
    while (m_pictureWidth >= 0 && TextWidth() > m_pictureWidth) {
        const std::string text = box->GetCurrentText();
        // The measured width can include text still being composed, which shortening the stored
        // text doesn't remove, so an empty text must end the loop. It also keeps size() - 1 below
        // from wrapping round.
        if (text.empty()) break;
        char shorter[STATIC_TEXT_MAX + 1] = {};
        CopyDbcsPrefix(text.c_str(), text.size() - 1, shorter);
        box->SetText(shorter);
    }
    // Measured after the trimming, so the rectangles fit the text that is really drawn. Their
    // offsets are repeated in OnMouseDown's hit tests and must change with them.
    const int32_t x = box->GetX(), y = box->GetY(), w = TextWidth(), lh = int32_t(box->GetLineHeight());
    if (g_pDirect3D) {
        g_pDirect3D->FillRect(x - 10, y - 15, x + w + 10, y - 5, kHandle);
        g_pDirect3D->FillRect(x - 10, y - 5, x + w + 10, y + lh + 5, kBehind);
    }
    box->Draw();
    return true;
}

// Handles only a left press on the window itself. The bars are tried before the text, so they win
// where the floating text lies over the panel.
bool CPetAlbumFontWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control || button != 0 || !IsDrawOn()) return CBaseWindow::OnMouseDown(button, x, y, control);
    m_lastX = x;
    m_lastY = y;
    // A drag is this window's own left press: it lasts as long as that press.
    m_drag = 0;
    if (const int32_t bar = BarAt(x, y); bar >= 0) {
        // m_drag is 0 for none, 1 for the text and 2 to 4 for the red, green and blue bars. The
        // colour doesn't change yet; a move or the click does that.
        m_drag = 2 + bar;
        // This branch returns without the base class's handler, so the pressed button is noted
        // here. OnMouseMove drops a drag when the held button isn't the left one.
        m_pressedButton = 0;
        return false;
    }
    CEditBox* box = GetTextBox();
    if (!box) return CBaseWindow::OnMouseDown(button, x, y, nullptr);
    const int32_t tx = box->GetX(), ty = box->GetY(), w = TextWidth(), lh = int32_t(box->GetLineHeight());
    // The handle stops one row short of the text area: with ty at 100 it takes rows 85 to 94, and
    // the text area starts at 95.
    if (x >= tx - 10 && x <= tx + w + 10 && y >= ty - 15 && y < ty - 5) {
        m_drag = 1;
        m_pressedButton = 0;
        return false;
    }
    if (x >= tx - 10 && x <= tx + w + 10 && y >= ty - 5 && y <= ty + lh + 5) {
        box->SetActive(true, false);
        return false;
    }
    return CBaseWindow::OnMouseDown(button, x, y, nullptr);
}

bool CPetAlbumFontWindow::OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button == 0) m_drag = 0;
    return CBaseWindow::OnMouseUp(button, x, y, control);
}

bool CPetAlbumFontWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Released where this window did not see it: the drag is over.
    if (m_drag && GetHeldPressButton() != 0) m_drag = 0;
    if (m_drag >= 2 && m_drag <= 4 && !control) {
        // The cursor is held on the bar.
        const int32_t left = m_x + kBarX, held = std::clamp(x, left, left + kAlbumFontBarWidth);
        // With the panel at x 0 the bar spans 27 to 137, so a cursor at 150 is put back to 137,
        // which gives 255. The input manager's position and the system cursor are both moved so
        // they agree.
        if (held != x) {
            if (g_pInputMgr) g_pInputMgr->SetMousePos(held, y);
            plat::SetCursorPos(held, y);
        }
        SetComponentAt(m_drag - 2, held);
        return false;
    }
    if (m_drag == 1) {
        // Moves by the distance since the last event, so the text keeps its place under the cursor
        // wherever the handle was gripped.
        if (CEditBox* box = GetTextBox())
            box->SetPosition(box->GetX() + x - m_lastX, box->GetY() + y - m_lastY);
        m_lastX = x;
        m_lastY = y;
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, control);
}

bool CPetAlbumFontWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A plain click on a bar sets the component without any mouse movement.
        if (const int32_t bar = BarAt(x, y); bar >= 0 && button == 0) {
            SetComponentAt(bar, x);
            return false;
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    for (const SizeButton& b : kSizes)
        if (std::strcmp(name, b.name) == 0) {
            ChooseFont(b.font);
            return false;
        }
    for (const StyleButton& b : kStyles)
        if (std::strcmp(name, b.name) == 0) {
            Toggle(b.style);
            return false;
        }
    if (std::strcmp(name, kAlbumFontOk) == 0) {
        auto* edit =
            g_pWindowMgr
                ? dynamic_cast<CPetAlbumEditWindow*>(g_pWindowMgr->FindWindowByName(ALBUM_EDIT_WINDOW_NAME))
                : nullptr;
        if (!edit) edit = dynamic_cast<CPetAlbumEditWindow*>(GetParent());
        if (edit) edit->CommitText();
        // The text is baked on the edit window's next Draw, and DrawTextBox shows the caret while
        // the box has the focus. Giving up the focus now keeps the caret out of the picture.
        if (CEditBox* box = GetTextBox()) box->SetActive(false, false);
        Hide();
        return false;
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CPetAlbumFontWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    CEditBox* box = GetTextBox();
    // The box takes no input of its own: its keys come to this window.
    if (box && box->IsActiveFlag() && (key == plat::VK_RETURN || key == plat::VK_ESCAPE)) {
        // Typing ends; the text stays.
        box->SetActive(false, false);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}
