/*
 * Lets the player edit ten text macros in a scrolling list and keeps them in a file of the
 * character. Text goes from the file into m_macros and on into the edit boxes, and comes back when
 * an active box is deactivated; hiding the window deactivates the boxes and then saves. Loading
 * waits until the macros are first needed, and m_loaded guards both the load and the save. The
 * boxes are windows of their own that join through LinkWindow, while the macro window places and
 * draws those in view.
 */
#include "windows/community/chat_macro_window.h"

#include <cstdio>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"

namespace {

constexpr const char* kScrollParts[] = {"CHAT_MACRO_SCROLL_BUTTON_UP", "CHAT_MACRO_SCROLL_BUTTON_DN",
                                        "CHAT_MACRO_SCROLL_BUTTON_DRAG"};
constexpr int32_t kChatMacroRowHeight = 19;
constexpr int32_t kDefaultTextRow = 269;

std::string MacroFile() {
    return CharacterFileName(PlayerCharName(), "CMD");
}

}  // namespace

CChatMacroWindow::CChatMacroWindow() {
    CChatMacroWindow::Create();
}

CChatMacroWindow::~CChatMacroWindow() {
    CBaseWindow::Release();
}

bool CChatMacroWindow::Create() {
    CBaseWindow::Create();
    // The interval of CanUseMacro starts here, so a macro cannot be used in the first moments
    // after creation.
    m_lastUse = CommunityNow();
    const uint32_t image = FindAniByName(CHAT_MACRO_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CHAT_MACRO_WINDOW_NAME, image, image == 0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(0);
        m_pAniObject->SetDirection(2);
    }
    m_draggable = 1;
    if (CButton* close = MakeChildButton("CHAT_MACRO_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), 1))
        close->Hide();
    CScrollBar* bar =
        MakeChildScrollBar(this, "CHAT_MACRO_SCROLLBAR", {kScrollParts[0], kScrollParts[1], kScrollParts[2]});
    // The bar's position is the index of the first row in view, so its maximum is the position at
    // which the last macro stands in the bottom row.
    if (bar) bar->SetMaximum(CHAT_MACROS - CHAT_MACRO_VISIBLE_ROWS);
    m_scrollBar.Assign(bar);
    for (CWeakRef& box : m_boxes) box.Assign(nullptr);
    for (std::string& macro : m_macros) macro.clear();
    m_loaded = false;
    return true;
}

CScrollBar* CChatMacroWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

int32_t CChatMacroWindow::ScrollPos() const {
    CScrollBar* bar = GetScrollBar();
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

void CChatMacroWindow::SetEditBox(int32_t index, CChatMacroEditBox* box) {
    if (index >= 0 && index < CHAT_MACROS) m_boxes[index].Assign(box);
}

CChatMacroEditBox* CChatMacroWindow::GetEditBox(int32_t index) const {
    return index >= 0 && index < CHAT_MACROS ? m_boxes[index].GetAs<CChatMacroEditBox>() : nullptr;
}

void CChatMacroWindow::SetMacro(int32_t index, const char* text) {
    if (index < 0 || index >= CHAT_MACROS || !text) return;
    char cut[CHAT_MACRO_MAX + 1];
    CopyRecordText(cut, text);
    m_macros[size_t(index)] = cut;
}

// The pointer leads into m_macros, so it holds until that macro is next changed or loaded. The
// first call may read the file.
const char* CChatMacroWindow::GetMacro(int32_t index) {
    if (index < 0 || index >= CHAT_MACROS) return "";
    if (!m_loaded) LoadChatMacros();
    return m_macros[size_t(index)].c_str();
}

bool CChatMacroWindow::CanUseMacro() {
    const uint32_t now = CommunityNow();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10 ms. A
    // refused call leaves m_lastUse alone, so repeated tries do not lengthen the wait.
    if (now - m_lastUse <= CHAT_MACRO_INTERVAL_MS) return false;
    m_lastUse = now;
    return true;
}

void CChatMacroWindow::LoadChatMacros() {
    if (!HasPlayerChar()) return;
    // Set before the read, so a missing or damaged file gives the default texts once and is not
    // tried again. Without a character the flag stays false and a later call loads.
    m_loaded = true;
    std::vector<uint8_t> bytes;
    const std::string file = MacroFile();
    if (file.empty() || !plat::ReadWholeFile(file, bytes, CHAT_MACRO_FILE_MAX) ||
        !ParseChatMacros(bytes.data(), bytes.size(), &m_macros)) {
        // The defaults replace the whole set, numbered from 0 to 9, while the rows on screen are
        // numbered from 1.
        for (int32_t i = 0; i < CHAT_MACROS; ++i) {
            char text[CHAT_MACRO_MAX + 1];
            std::snprintf(text, sizeof text, "%s%d", GetTableText(14, kDefaultTextRow), int(i));
            SetMacro(i, text);
        }
    }
    for (int32_t i = 0; i < CHAT_MACROS; ++i)
        if (CChatMacroEditBox* box = GetEditBox(i)) box->SetText(m_macros[size_t(i)].c_str());
}

void CChatMacroWindow::SaveChatMacros() const {
    const std::string file = MacroFile();
    // Without the m_loaded check, hiding the window before the first load would write ten empty
    // macros over the character's file.
    if (!HasPlayerChar() || file.empty() || !m_loaded) return;
    const std::vector<uint8_t> bytes = BuildChatMacros(m_macros);
    plat::WriteFileAtomic(file, bytes.data(), bytes.size());
}

// A box's row is its index less the scroll position: with the bar at 3, box 4 is row 1 and stands
// at m_y + 57. Draw calls this each frame, so the boxes follow the bar without an event from it.
void CChatMacroWindow::PlaceBoxes() {
    const int32_t first = ScrollPos();
    for (int32_t i = 0; i < CHAT_MACROS; ++i) {
        CChatMacroEditBox* box = GetEditBox(i);
        if (!box) continue;
        const int32_t row = i - first;
        const bool shown = row >= 0 && row < CHAT_MACRO_VISIBLE_ROWS;
        // A box scrolled away takes no presses where it last stood.
        box->SetInputOn(shown && box->IsUpdateOn());
        if (shown) box->SetPosition(m_x + 36, m_y + 38 + kChatMacroRowHeight * row);
    }
}

bool CChatMacroWindow::SetPosition(int32_t x, int32_t y) {
    // The window moves first, because the bar, the button and the boxes are placed from the new
    // m_x and m_y.
    const bool moved = CBaseWindow::SetPosition(x, y);
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(m_x + 255, m_y + 36, m_x + 255, m_y + 137);
    if (CButton* close = FindChildButton(this, "CHAT_MACRO_CLOSE_BUTTON"))
        close->SetPosition(m_x + 247, m_y + 4);
    PlaceBoxes();
    return moved;
}

void CChatMacroWindow::Open() {
    if (!m_loaded) LoadChatMacros();
    for (int32_t i = 0; i < CHAT_MACROS; ++i)
        if (CChatMacroEditBox* box = GetEditBox(i)) {
            box->SetText(m_macros[size_t(i)].c_str());
            box->Show();
        }
    if (CButton* close = FindChildButton(this, "CHAT_MACRO_CLOSE_BUTTON")) close->Show();
    if (CScrollBar* bar = GetScrollBar()) bar->Show();
    for (const char* part : kScrollParts)
        if (CButton* button = FindChildButton(this, part)) button->Show();
    // Read before Show switches the three flags on. A window that was closed starts at 250, 150,
    // one already open keeps its place, and the SetPosition at the end brings the children along.
    const bool placed = IsDrawOn() && IsUpdateOn() && IsInputOn();
    if (!placed) CBaseWindow::SetPosition(250, 150);
    Show();
    SetActive(true, false);
    SetPosition(m_x, m_y);
}

bool CChatMacroWindow::Show() {
    if (!IsDrawOn() || !IsUpdateOn() || !IsInputOn()) CBaseWindow::Show();
    return true;
}

bool CChatMacroWindow::Hide() {
    CBaseWindow::Hide();
    bool any = false;
    for (int32_t i = 0; i < CHAT_MACROS; ++i)
        if (CChatMacroEditBox* box = GetEditBox(i)) {
            any = true;
            // Deactivating the box being typed in copies its text into m_macros, so this has to
            // come before the save below. With no box linked, nothing is saved.
            box->SetActive(false, false);
            box->Hide();
        }
    if (any) SaveChatMacros();
    if (CButton* close = FindChildButton(this, "CHAT_MACRO_CLOSE_BUTTON")) close->Hide();
    if (CScrollBar* bar = GetScrollBar()) bar->Hide();
    for (const char* part : kScrollParts)
        if (CButton* button = FindChildButton(this, part)) button->Hide();
    return false;
}

bool CChatMacroWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The base draw might end with this window gone, so the weak reference is checked before a
    // member is used again.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t first = ScrollPos();
    for (int32_t k = 0; k < CHAT_MACRO_VISIBLE_ROWS && first + k < CHAT_MACROS; ++k) {
        // The tenth macro is labelled 0: (9 + 1) % 10.
        const std::string number = std::to_string((first + k + 1) % 10);
        DrawCommunityText(m_x + 16, m_y + 39 + kChatMacroRowHeight * k, number.c_str(), 0xFFFFFF);
    }
    PlaceBoxes();
    // The draw flag is kept off on all the boxes, and those in view are drawn by direct call,
    // after the window's picture and numbers.
    for (int32_t i = 0; i < CHAT_MACROS; ++i)
        if (CChatMacroEditBox* box = GetEditBox(i)) box->SetDrawOn(false);
    for (int32_t k = 0; k < CHAT_MACRO_VISIBLE_ROWS && first + k < CHAT_MACROS; ++k)
        if (CChatMacroEditBox* box = GetEditBox(first + k)) box->Draw();
    return true;
}

bool CChatMacroWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // A press on a row types into its box, the first press on a window put
    // behind as well.
    if (!control) {
        const int32_t lx = x - m_x, ly = y - m_y;
        // Each row takes 14 pixels and leaves 5 free: row 0 covers 39 to 52, row 1 covers 58 to
        // 71. A press in a gap goes to the base class.
        for (int32_t k = 0; k < CHAT_MACRO_VISIBLE_ROWS; ++k)
            if (lx >= 37 && lx <= 250 && ly >= 39 + kChatMacroRowHeight * k &&
                ly <= 52 + kChatMacroRowHeight * k) {
                CChatMacroEditBox* box = GetEditBox(ScrollPos() + k);
                SetActive(true, false);
                if (box) box->SetActive(true, false);
                return false;
            }
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CChatMacroWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && control->IsInputOn() && IsClickOn(control, x, y) && IsActive() &&
        SameText(control->GetName(), "CHAT_MACRO_CLOSE_BUTTON")) {
        // Hide also stores the text being typed and saves the file.
        Hide();
        SetActive(false, false);
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

// ---- CChatMacroEditBox ----

CChatMacroEditBox::CChatMacroEditBox(int32_t index) : m_index(index) {
    CChatMacroEditBox::Create();
}

CChatMacroEditBox::~CChatMacroEditBox() {
    CChatMacroEditBox::Release();
}

bool CChatMacroEditBox::Create() {
    CEditBox::Create();
    SetMaxLength(255);
    SetTextColor(0x000000);
    m_background = MakeCommunityImage(CHAT_MACRO_IMAGE, 1, 2);
    return true;
}

bool CChatMacroEditBox::Release() {
    m_background.reset();
    return CEditBox::Release();
}

// Joins both sides: the box keeps its window for storing text, and the window files the box under
// its fixed index, which is also the macro's index.
void CChatMacroEditBox::LinkWindow(CBaseWindow* other) {
    if (auto* window = dynamic_cast<CChatMacroWindow*>(other)) {
        m_owner.Assign(window);
        window->SetEditBox(m_index, this);
    }
}

bool CChatMacroEditBox::Show() {
    CBaseWindow::Show();
    // The macro window draws its visible boxes itself.
    SetDrawOn(false);
    return true;
}

bool CChatMacroEditBox::Hide() {
    return CEditBox::Hide();
}

// The input area is 202 pixels wide, narrower than the 215 of m_rect, and is given in screen
// coordinates, so it has to be set again on each move.
bool CChatMacroEditBox::SetPosition(int32_t x, int32_t y) {
    SetInputRect(true, x, y, x + 202, y + 15);
    const bool moved = CEditBox::SetPosition(x, y);
    UpdateRect();
    return moved;
}

bool CChatMacroEditBox::UpdateRect() {
    m_rect = {m_x, m_y, m_x + 215, m_y + 15};
    return true;
}

bool CChatMacroEditBox::Draw() {
    if (m_background) {
        // The background takes direction 0 while the box is being typed in and 2 otherwise.
        m_background->SetDirection(IsActiveFlag() ? 0 : 2);
        m_background->SetScreenPosition(m_x - 5, m_y - 1, 0);
        m_background->Draw();
    }
    return CEditBox::Draw();
}

// Activating shows the box first, since deactivating hides it. The macro window still draws a box
// that was let go, and its OnMouseDown activates the box again on a press.
bool CChatMacroEditBox::SetActive(bool active, bool keepOrder) {
    if (active) {
        Show();
        return CEditBox::SetActive(true, keepOrder);
    }
    // Read before the base class clears the flag. A box that was not active stores nothing, so
    // closing the window does not write the other boxes' texts over their macros.
    const bool was = IsActiveFlag();
    CEditBox::SetActive(false, keepOrder);
    if (CChatMacroWindow* owner = GetOwner(); owner && was) owner->SetMacro(m_index, GetCurrentText());
    CBaseWindow::Hide();
    return true;
}

// Tab, Return and Escape are used up here and give false; other keys give true while the box is
// active.
bool CChatMacroEditBox::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    CChatMacroWindow* owner = GetOwner();
    if (!IsActiveFlag() || !owner) return CEditBox::OnKeyDown(key, control);
    switch (key) {
        case plat::VK_TAB: {
            const int32_t first = owner->ScrollPos();
            // Tab goes round the rows in view: from the bottom row it returns to the first visible
            // one, and the list does not scroll.
            const int32_t next = m_index >= first + CHAT_MACRO_VISIBLE_ROWS - 1 ? first : m_index + 1;
            CChatMacroEditBox* box = owner->GetEditBox(next);
            // The old box is let go before the next is activated, which stores its text as the
            // macro.
            SetActive(false, false);
            if (box) box->SetActive(true, false);
            return false;
        }
        case plat::VK_RETURN:
        case plat::VK_ESCAPE:
            // Deactivating keeps the text as the macro.
            SetActive(false, false);
            return false;
        default:
            return true;
    }
}
