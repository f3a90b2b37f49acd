/*
 * One dialog serves several messenger actions, and m_mode decides which controls show, where they
 * sit and what OK does. SetMode must come first: it stores the mode, then opens the dialog through
 * Show and SetPosition, which read it. In modes 0-3 the text lives in CQMMEditBox, a separate
 * window found by name, and Confirm hands it to the messenger's ApplyEdit. The later modes go
 * through RunChoiceAction to ApplyChoice, with m_choices, m_choice, m_firstVisible and
 * m_scrollRange describing the drop-down list. The dialog itself sends nothing to the server.
 */
#include "windows/community/messenger_edit_window.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/input_mgr.h"
#include "data/text_tables.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "windows/community/community_images.h"
#include "windows/community/messenger_window.h"

namespace {

enum : uint8_t {
    FRAME_CANCEL = 8,
    FRAME_OK = 9,
    FRAME_SEND = 10,
    FRAME_DIALOG = 11,
    FRAME_BOX = 12,
    FRAME_LIST = 13,
    FRAME_THUMB = 14,
    FRAME_CHOICE = 18,
    MESSENGER_EDIT_FRAME_CHECK = 6,  // of "1:1ChattingWin"
};

// The open choice list: its picture's corner, its first row and the rows'
// pitch; the scroll thumb's column and how far it travels.
constexpr int32_t kEditListX = 5, kEditListY = 39, kEditListRowY = 55, kEditListRowHeight = 13;
// With the fallback thumb height of 16 the column ends 76 pixels down, inside the 78 that six rows
// of 13 take.
constexpr int32_t kThumbX = 110, kThumbTravel = 60;

}  // namespace

std::string ShortenGroupName(const std::string& name) {
    if (name.size() <= 16) return name;
    std::string out;
    const char* p = name.c_str();
    while (*p) {
        const char* next = plat::CharNextA(p);
        // Whole characters are taken while the total stays within 13 bytes, which leaves room for
        // three dots in 16. Six double-byte characters make 12 bytes and a seventh would make 14,
        // so the loop stops and the result is 15 bytes long. Cutting at a fixed byte could split a
        // character.
        if (out.size() + size_t(next - p) > 13) break;
        out.append(p, next);
        p = next;
    }
    out += out.size() <= 13 ? "..." : "..";
    return out;
}

CQMMEditWin::CQMMEditWin() {
    CQMMEditWin::Create();
}

CQMMEditWin::~CQMMEditWin() {
    CQMMEditWin::Release();
}

bool CQMMEditWin::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(MESSENGER_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, MESSENGER_EDIT_NAME, image, image == 0);
    SetKindId(0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(FRAME_DIALOG);
        m_pAniObject->SetDirection(2);
    }
    const uint32_t chat = FindAniByName("1:1ChattingWin");
    // With its input off, OnControlEvent passes over this check box, so m_nameKind stays 0 and a
    // buddy is looked up by character name.
    if (CButton* check = MakeChildButton("QMMEDITWIN_CHECK_BUTTON_2", this, chat, MESSENGER_EDIT_FRAME_CHECK))
        check->SetInputOn(false);
    MakeChildButton("QMMEDITWIN_CHECK_BUTTON_1", this, chat, MESSENGER_EDIT_FRAME_CHECK);
    MakeChildButton("QMMEDITWIN_COMBO_BUTTON", this, image, FRAME_CHOICE);
    MakeChildButton("QMMEDITWIN_OK_BUTTON", this, image, FRAME_OK);
    MakeChildButton("QMMEDITWIN_CANCEL_BUTTON", this, image, FRAME_CANCEL);
    MakeChildButton("QMMEDITWIN_SEND_BUTTON", this, image, FRAME_SEND);
    m_listImage = MakeWindowImage(image, FRAME_LIST, 2);
    m_thumb = MakeWindowImage(image, FRAME_THUMB, 2);
    m_highlight = MakeWindowImage(image, 3, 2);
    // No mode yet: Confirm refuses a negative mode, and Hide leaves the edit box alone.
    m_mode = -1;
    m_choices.clear();
    m_nameKind = 0;
    CBaseWindow::Hide();
    return true;
}

bool CQMMEditWin::Release() {
    m_listImage.reset();
    m_thumb.reset();
    m_highlight.reset();
    return CBaseWindow::Release();
}

CButton* CQMMEditWin::Button(const char* name) const {
    return FindChildButton(this, name);
}

// Looked up at each use, since the box is not a child and its lifetime is not tied to the dialog.
// The result is null when there is no window manager, no window of that name, or one of another
// type.
CEditBox* CQMMEditWin::GetBox() const {
    return g_pWindowMgr
               ? dynamic_cast<CEditBox*>(g_pWindowMgr->FindWindowByName(MESSENGER_EDIT_BOX_NAME, 0, true))
               : nullptr;
}

// The mode is stored before anything is shown because the layout depends on it. The controls are
// then reset to those of the new mode, the list is refilled if the mode has one, and the edit box
// is opened or put away last.
void CQMMEditWin::SetMode(int32_t mode, int32_t argument) {
    m_mode = mode;
    if (mode == 4) m_argument = argument;
    m_listOpen = m_thumbHeld = 0;
    // Everything that varies is hidden first, so nothing from the previous mode stays behind.
    // Cancel is not in the list because it shows in every mode.
    for (const char* name : {"QMMEDITWIN_COMBO_BUTTON", "QMMEDITWIN_CHECK_BUTTON_1",
                             "QMMEDITWIN_CHECK_BUTTON_2", "QMMEDITWIN_OK_BUTTON", "QMMEDITWIN_SEND_BUTTON"})
        ShowControl(Button(name), false);
    // In modes 0-3 this button shows just until the next Update, which hides it while the box is
    // empty.
    ShowControl(Button(mode == 0 ? "QMMEDITWIN_SEND_BUTTON" : "QMMEDITWIN_OK_BUTTON"), true);
    ShowControl(Button("QMMEDITWIN_CANCEL_BUTTON"), true);
    if (mode == 3) {
        ShowControl(Button("QMMEDITWIN_CHECK_BUTTON_1"), true);
        ShowControl(Button("QMMEDITWIN_CHECK_BUTTON_2"), true);
        if (CButton* check = Button("QMMEDITWIN_CHECK_BUTTON_2")) check->SetInputOn(false);
        m_nameKind = 0;
    }
    if (mode == 5 || mode == 8) {
        ShowControl(Button("QMMEDITWIN_COMBO_BUTTON"), true);
        // The choices are a copy taken at opening: a group renamed or deleted while the dialog is
        // open does not change them. Without a messenger the list stays empty, which the readers
        // of m_choice check for.
        m_choices.clear();
        if (CQMMessengerWindow* messenger = FindMessenger())
            for (auto& [id, name] : messenger->GroupsInUse())
                m_choices.emplace_back(id, ShortenGroupName(name));
        m_choice = 0;
        m_firstVisible = 0;
        // The number of entries that do not fit: nine groups in six rows give 3, and six or fewer
        // give 0, which also means no thumb.
        m_scrollRange = std::max(0, int32_t(m_choices.size()) - MESSENGER_CHOICE_ROWS);
    }
    if (m_pAniObject) m_pAniObject->SetDirection(mode == 6 || mode == 7 ? 12 : 2);
    Show();
    SetActive(true, false);
    // The box is shown and activated after the dialog, since it takes Enter only while its own
    // active flag is set.
    if (CEditBox* box = GetBox()) {
        if (mode >= 0 && mode <= 3) {
            box->SetText("");
            box->Show();
            box->SetActive(true, false);
        } else {
            // A box left from a text mode must be put away here: m_mode has already changed, so
            // Hide would no longer do it.
            box->SetActive(false, false);
            box->Hide();
        }
    }
}

// Each opening starts again at 200, 200, wherever the dialog was dragged before. SetPosition also
// lays out the buttons for the current mode.
bool CQMMEditWin::Show() {
    CBaseWindow::Show();
    SetPosition(200, 200);
    return true;
}

bool CQMMEditWin::Hide() {
    m_listOpen = m_thumbHeld = 0;
    // Only the text modes opened the box, so only they close it. The mode itself is kept.
    if (m_mode >= 0 && m_mode <= 3)
        if (CEditBox* box = GetBox()) {
            box->SetActive(false, false);
            box->Hide();
        }
    return CBaseWindow::Hide();
}

// Buttons and box take screen coordinates, so they have to be moved again whenever the dialog
// moves. The offsets come from three layouts chosen by mode. OK and Send may share a place because
// SetMode shows one of them at a time.
bool CQMMEditWin::SetPosition(int32_t x, int32_t y) {
    auto place = [&](const char* name, int32_t dx, int32_t dy) {
        if (CButton* b = Button(name)) b->SetPosition(x + dx, y + dy);
    };
    if (m_mode == 5 || m_mode == 8 || m_mode == 6 || m_mode == 7) {
        place("QMMEDITWIN_OK_BUTTON", 142, 40);
        place("QMMEDITWIN_CANCEL_BUTTON", 206, 40);
        place("QMMEDITWIN_COMBO_BUTTON", 120, 39);
    } else if (m_mode == 4) {
        place("QMMEDITWIN_OK_BUTTON", 136, 51);
        place("QMMEDITWIN_SEND_BUTTON", 136, 51);
        place("QMMEDITWIN_CANCEL_BUTTON", 211, 51);
    } else {
        place("QMMEDITWIN_OK_BUTTON", m_mode == 3 ? 146 : 136, 71);
        place("QMMEDITWIN_SEND_BUTTON", 136, 71);
        place("QMMEDITWIN_CANCEL_BUTTON", 211, 71);
        place("QMMEDITWIN_CHECK_BUTTON_1", 4, 71);
        place("QMMEDITWIN_CHECK_BUTTON_2", 74, 71);
        if (CEditBox* box = GetBox()) box->SetPosition(x + 7, y + 51);
    }
    return CBaseWindow::SetPosition(x, y);
}

// Closes without sending when the box is missing, no mode is set or the text is empty. Text over
// the limit returns false with the dialog still open, so the player can shorten it. A true result
// means the dialog was done with the text, not that the server accepted it.
bool CQMMEditWin::Confirm() {
    CEditBox* box = GetBox();
    if (!box || m_mode < 0) {
        Hide();
        return false;
    }
    const std::string text = box->GetCurrentText();
    if (text.empty()) {
        Hide();
        return false;
    }
    // The limits count bytes, not characters: a buddy's name of eight double-byte characters is 16
    // bytes and fails the limit of 15.
    const size_t limit = m_mode == 0   ? 255
                         : m_mode == 3 ? MESSENGER_BUDDY_NAME_LIMIT
                                       : MESSENGER_GROUP_NAME_LIMIT;
    if (m_mode > 3 || text.size() > limit) return false;
    const int32_t mode = m_mode;
    // The weak reference tells whether the dialog still exists after the call; hiding a destroyed
    // one would use freed memory.
    CWeakRef self(this);
    if (CQMMessengerWindow* messenger = FindMessenger()) messenger->ApplyEdit(mode, text.c_str(), m_nameKind);
    if (self) Hide();
    return true;
}

void CQMMEditWin::RunChoiceAction() {
    CQMMessengerWindow* messenger = FindMessenger();
    if (!messenger) return;
    int32_t value = 0;
    // Mode 5 passes the chosen group's id, while mode 8 passes the position in the list. With
    // groups 0, 2 and 5 in use and the second entry chosen, mode 5 gives 2 and mode 8 gives 1. An
    // empty list gives -1 in mode 5, which ApplyChoice turns down.
    if (m_mode == 5) value = m_choice < int32_t(m_choices.size()) ? m_choices[size_t(m_choice)].first : -1;
    if (m_mode == 8) value = m_choice;
    messenger->ApplyChoice(m_mode, value);
}

void CQMMEditWin::ToggleChoiceList() {
    if (m_listOpen) {
        m_listOpen = 0;
        return;
    }
    m_listOpen = 1;
    m_scrollRange = std::max(0, int32_t(m_choices.size()) - MESSENGER_CHOICE_ROWS);
    // The list opens with the current choice on top, as far as the range allows: with nine entries
    // and choice 5 it starts at entry 3, and the choice is on the third row.
    m_firstVisible = std::min(m_choice, m_scrollRange);
}

int32_t CQMMEditWin::ChoiceAt(int32_t x, int32_t y) const {
    if (!m_listOpen || x < m_x + kEditListX || x > m_x + 120) return -1;
    // The thumb's column scrolls the list; it picks no entry.
    if (m_scrollRange > 0 && x >= m_x + kThumbX) return -1;
    // A point 30 pixels below the first row's top is on row 2; with entry 3 shown first that is
    // entry 5.
    const int32_t row = (y - (m_y + kEditListRowY)) / kEditListRowHeight;
    // The test on y is needed besides the row: division truncates towards zero, so a point 5
    // pixels above the rows would also give row 0.
    if (y < m_y + kEditListRowY || row >= MESSENGER_CHOICE_ROWS) return -1;
    const int32_t index = m_firstVisible + row;
    return index < int32_t(m_choices.size()) ? index : -1;
}

int32_t CQMMEditWin::ThumbWidth() const {
    return m_thumb && m_thumb->GetWidth() > 0 ? m_thumb->GetWidth() : 8;
}

int32_t CQMMEditWin::ThumbHeight() const {
    return m_thumb && m_thumb->GetHeight() > 0 ? m_thumb->GetHeight() : 16;
}

int32_t CQMMEditWin::ThumbTop() const {
    // For a range of 3 with entry 1 shown first, the thumb sits 60 * 1 / 3 = 20 pixels down. The
    // range is tested first because it is the divisor.
    return m_y + kEditListRowY + (m_scrollRange > 0 ? kThumbTravel * m_firstVisible / m_scrollRange : 0);
}

// The thumb's whole column, from its first place to below its last: a press
// there takes the thumb.
bool CQMMEditWin::IsOnThumb(int32_t x, int32_t y) const {
    return m_listOpen && m_scrollRange > 0 && x >= m_x + kThumbX && x < m_x + kThumbX + ThumbWidth() &&
           y >= m_y + kEditListRowY && y < m_y + kEditListRowY + kThumbTravel + ThumbHeight();
}

bool CQMMEditWin::InList(int32_t x, int32_t y) const {
    if (!m_listOpen) return false;
    const int32_t w = m_listImage && m_listImage->GetWidth() > 0 ? m_listImage->GetWidth() : 115;
    // At least 16 + 6 * 13 = 94 pixels, so the rows still take the mouse when the picture is
    // absent or shorter than they are.
    const int32_t h = std::max(m_listImage ? m_listImage->GetHeight() : 0,
                               kEditListRowY - kEditListY + kEditListRowHeight * MESSENGER_CHOICE_ROWS);
    return x >= m_x + kEditListX && x < m_x + kEditListX + w && y >= m_y + kEditListY &&
           y < m_y + kEditListY + h;
}

bool CQMMEditWin::HitTest(int32_t x, int32_t y) {
    // The open list hangs below the dialog's picture: its rows are the
    // dialog's too, and the pointer on them is over no other window.
    if (IsDrawOn() && InList(x, y)) return true;
    return CBaseWindow::HitTest(x, y);
}

// An index outside the list keeps the old choice but still closes the list.
void CQMMEditWin::Choose(int32_t index) {
    if (index >= 0 && index < int32_t(m_choices.size())) m_choice = index;
    m_listOpen = 0;
}

bool CQMMEditWin::Update() {
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self) return true;
    CEditBox* box = GetBox();
    // The text is polled here on each update, so the button follows typing without any notice from
    // the box.
    const bool hasText = box && box->GetCurrentText()[0] != '\0';
    if (m_mode >= 1 && m_mode <= 3) ShowControl(Button("QMMEDITWIN_OK_BUTTON"), hasText);
    if (m_mode == 0) ShowControl(Button("QMMEDITWIN_SEND_BUTTON"), hasText);
    // The held thumb follows the mouse until the button is let go.
    if (m_thumbHeld) {
        // The button's state is read from the input manager, so letting go outside the dialog ends
        // the hold too.
        if (!m_listOpen || m_scrollRange <= 0 || !g_pInputMgr || !g_pInputMgr->IsButtonDown(0)) {
            m_thumbHeld = 0;
        } else {
            // The grab offset keeps the held point of the thumb under the pointer. Adding half the
            // travel rounds to the nearest entry: with a range of 3, 20 pixels give (60 + 30) / 60
            // = 1 and 31 pixels give 2. The clamp catches a pointer above or below the column.
            const int32_t travel = g_pInputMgr->m_mouseY - m_thumbGrabY - (m_y + kEditListRowY);
            m_firstVisible =
                std::clamp((travel * m_scrollRange + kThumbTravel / 2) / kThumbTravel, 0, m_scrollRange);
        }
    }
    return true;
}

bool CQMMEditWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (m_mode == 5 || m_mode == 8) {
        DrawCommunityText(m_x + 9, m_y + 10, GetTableText(14, m_mode == 5 ? 344 : 345), 0xFFFFFF);
        // The choice is 0 even for an empty list, so it is checked before it is used as an index.
        if (m_choice < int32_t(m_choices.size()))
            DrawCommunityText(m_x + 10, m_y + 43, m_choices[size_t(m_choice)].second.c_str(), 0xFFFFFF);
        if (m_listOpen) {
            if (m_listImage) {
                m_listImage->SetScreenPosition(m_x + 5, m_y + 39, 0);
                m_listImage->Draw();
            }
            const int32_t hovered = g_pInputMgr ? ChoiceAt(g_pInputMgr->m_mouseX, g_pInputMgr->m_mouseY) : -1;
            for (int32_t i = 0; i < MESSENGER_CHOICE_ROWS && m_firstVisible + i < int32_t(m_choices.size());
                 ++i) {
                // These numbers repeat kEditListRowY and kEditListRowHeight, which ChoiceAt uses;
                // if they differ, the highlighted row and the one drawn no longer match.
                const int32_t y = m_y + 55 + 13 * i;
                // Drawn before the name so that the text stays on top.
                if (m_firstVisible + i == hovered && m_highlight) {
                    m_highlight->SetScreenPosition(m_x + 7, y, 0);
                    m_highlight->Draw();
                }
                DrawCommunityText(m_x + 7, y, m_choices[size_t(m_firstVisible + i)].second.c_str(), 0xFFFFFF);
            }
            if (m_scrollRange > 0 && m_thumb) {
                m_thumb->SetScreenPosition(m_x + kThumbX, ThumbTop(), 0);
                m_thumb->Draw();
            }
        }
    } else if (m_mode == 6) {
        DrawCommunityText(m_x + 9, m_y + 10, GetTableText(14, 346), 0xFFFFFF);
        DrawCommunityText(m_x + 9, m_y + 23, GetTableText(14, 347), 0xFFFFFF);
    } else if (m_mode == 7) {
        DrawCommunityText(m_x + 9, m_y + 10, GetTableText(14, 348), 0xFFFFFF);
    }
    return true;
}

bool CQMMEditWin::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && m_listOpen) {
        if (button == 0 && IsOnThumb(x, y)) {
            const int32_t top = ThumbTop();
            // Taken by its middle when pressed beside it in its column.
            m_thumbGrabY = y >= top && y < top + ThumbHeight() ? y - top : ThumbHeight() / 2;
            m_thumbHeld = 1;
            return false;
        }
        // A press on the list is its own (the click chooses); one elsewhere
        // closes it and goes on as any press.
        if (InList(x, y)) return false;
        m_listOpen = 0;
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CQMMEditWin::OnMouseWheel(int32_t x, int32_t y, int32_t delta, CBaseWindow* control) {
    if (control || !InList(x, y)) return CBaseWindow::OnMouseWheel(x, y, delta, control);
    // A positive delta moves towards the first entry. The range is never negative, which the clamp
    // requires.
    m_firstVisible = std::clamp(m_firstVisible - delta, 0, m_scrollRange);
    return false;
}

bool CQMMEditWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && control->IsInputOn() && IsClickOn(control, x, y)) {
        const char* name = control->GetName();
        // The comma runs the action and then returns the value after it.
        if (SameText(name, "QMMEDITWIN_COMBO_BUTTON")) return ToggleChoiceList(), false;
        if (SameText(name, "QMMEDITWIN_CANCEL_BUTTON")) return Hide(), true;
        if (SameText(name, "QMMEDITWIN_CHECK_BUTTON_1")) {
            m_nameKind = 0;
            return true;
        }
        if (SameText(name, "QMMEDITWIN_OK_BUTTON") || SameText(name, "QMMEDITWIN_SEND_BUTTON")) {
            if (m_mode >= 0 && m_mode <= 3) {
                Confirm();
            } else {
                // Confirm hides the dialog itself; here it is done after the action, and only if
                // the action left the dialog alive.
                CWeakRef self(this);
                RunChoiceAction();
                if (self) Hide();
            }
            return true;
        }
    }
    if (!control && m_listOpen) {
        // The entry clicked becomes the choice; a click on the list beside
        // its entries (the thumb's column) leaves it open.
        const int32_t index = ChoiceAt(x, y);
        if (index >= 0) {
            Choose(index);
            return false;
        }
        if (InList(x, y)) return false;
        m_listOpen = 0;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CQMMEditWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Tab stops here while the dialog is active; the base class does not see it.
    if (!control && key == plat::VK_TAB && IsActive()) return false;
    return CBaseWindow::OnKeyDown(key, control);
}

// ---- The edit box ----

CQMMEditBox::CQMMEditBox() {
    CQMMEditBox::Create();
}

CQMMEditBox::~CQMMEditBox() {
    CQMMEditBox::Release();
}

bool CQMMEditBox::Create() {
    CEditBox::Create();
    // GetBox finds the box by this name, so both must use the same constant.
    SetName(MESSENGER_EDIT_BOX_NAME);
    SetKindId(0);
    SetMaxLength(42);
    SetTextColor(0xC8FFC8);
    SetImeMode(1);
    m_background = MakeCommunityImage(MESSENGER_IMAGE, FRAME_BOX, 2);
    CBaseWindow::Hide();
    return true;
}

bool CQMMEditBox::Release() {
    m_background.reset();
    return CEditBox::Release();
}

bool CQMMEditBox::SetPosition(int32_t x, int32_t y) {
    if (m_background) m_background->SetScreenPosition(x - 2, y - 4, 0);
    // The input area is 250 by 14 pixels in screen coordinates, so it is set again on each move,
    // along with the background.
    SetInputRect(true, x, y, x + 250, y + 14);
    return CEditBox::SetPosition(x, y);
}

bool CQMMEditBox::Draw() {
    if (!IsDrawOn()) return true;
    if (m_background) m_background->Draw();
    return CEditBox::Draw();
}

bool CQMMEditBox::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control || !IsActiveFlag()) return CEditBox::OnKeyDown(key, control);
    if (key == plat::VK_RETURN) {
        // Enter on an empty box does nothing, although Confirm would close the dialog. The key is
        // consumed in both cases.
        if (GetCurrentText()[0] != '\0') {
            if (auto* edit = dynamic_cast<CQMMEditWin*>(
                    g_pWindowMgr ? g_pWindowMgr->FindWindowByName(MESSENGER_EDIT_NAME, 0, true) : nullptr))
                edit->Confirm();
        }
        return false;
    }
    if (key == plat::VK_ESCAPE) {
        // Escape takes the keyboard from the box and leaves the dialog open.
        SetActive(false, false);
        return false;
    }
    return CEditBox::OnKeyDown(key, control);
}
