/*
 * Shows the memo list as one run of rows, names first and addresses after them, so a row at or
 * past the name count is an address once that count is subtracted. The list object holds the
 * entries, while the window adds the selection, the scrolling and the clipboard. After each change
 * the selected row is settled again and the scroll range refreshed, and a change to the names is
 * also written to the file. RowAt turns presses and the pointer into rows, using the row height
 * and start that Draw paints with.
 */
#include "windows/community/name_memo_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "anim/ani_object.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "graphics/text_layout.h"
#include "platform/edit_control.h"
#include "platform/url.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/ui_services.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"

namespace {

constexpr uint32_t kEscape = 27, kDelete = 46;
// Counted in bytes. RowText cuts a longer address and Update shows the whole of it, so both must
// test the same limit.
constexpr size_t kUrlShown = 30;

const char* KindTag(uint8_t kind) {
    switch (kind) {
        case 0:
            return "(USER)";
        case 1:
            return "(NPC)";
        case 2:
            return "(MON)";
        case 3:
            return "(PET)";
        case 6:
            return "(ITEM)";
        default:
            return "";
    }
}

}  // namespace

CNameMemoWin::CNameMemoWin() {
    CNameMemoWin::Create();
}

CNameMemoWin::~CNameMemoWin() {
    CNameMemoWin::Release();
}

bool CNameMemoWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, "NAME_MEMO_WIN", NAME_MEMO_IMAGE, false);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(0);
        m_pAniObject->SetDirection(2);
    }
    m_draggable = 1;
    MakeChildButton("NAMEMEMOWIN_CLOSE_BUTTON", this, NAME_MEMO_IMAGE, 1);
    if (CButton* help = MakeChildButton("NAMEMEMOWIN_HELP_BUTTON", this, NAME_MEMO_IMAGE, 2))
        help->SetToolTip(true, GetTableText(14, 640), 1000);
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "NAMEMOWIN_SCROLLBAR",
        {"NAMEMOWIN_SCROLL_BUTTON_UP", "NAMEMOWIN_SCROLL_BUTTON_DN", "NAMEMOWIN_SCROLL_BUTTON_DRAG"}));
    m_selectedRow = -1;
    const CDisplaySettings& screen = GetDisplaySettings();
    // Comes after the children are made, because SetPosition moves those it finds. Half the screen
    // less half the picture centres the window: a screen 1024 wide and a picture 220 wide give 512
    // - 110 = 402.
    SetPosition(screen.screenWidth / 2 - ImageWidth() / 2, screen.screenHeight / 2 - ImageHeight() / 2);
    m_list.LoadNameMemoList(NAME_MEMO_FILE);
    UpdateRange();
    return true;
}

bool CNameMemoWin::Release() {
    m_list = CNameMemoList{};
    return CBaseWindow::Release();
}

bool CNameMemoWin::SetPosition(int32_t x, int32_t y) {
    if (CButton* close = FindChildButton(this, "NAMEMEMOWIN_CLOSE_BUTTON"))
        close->SetPosition(x + 206, y + 6);
    if (CButton* help = FindChildButton(this, "NAMEMEMOWIN_HELP_BUTTON")) help->SetPosition(x + 189, y + 6);
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>()) bar->SetBarRect(x + 210, y + 38, x + 216, y + 249);
    return CBaseWindow::SetPosition(x, y);
}

int32_t CNameMemoWin::RowCount() const {
    return int32_t(m_list.Names().size() + m_list.Urls().size());
}

int32_t CNameMemoWin::FirstRow() const {
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

// The furthest scroll leaves the last NAME_MEMO_ROWS rows in view: 40 names and 5 addresses make
// 45 rows and a maximum of 31. A list that fits gives 0.
void CNameMemoWin::UpdateRange() {
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>())
        bar->SetMaximum(std::max(0, RowCount() - NAME_MEMO_ROWS));
}

// Copies the entry out, so it can be found again after the list has changed and its row number
// with it. The kind 0 given to an address is a filler that RowOf ignores.
std::optional<CNameMemoWin::Pick> CNameMemoWin::PickOf(int32_t row) const {
    const int32_t names = int32_t(m_list.Names().size());
    if (row < 0 || row >= RowCount()) return std::nullopt;
    if (row < names) return Pick{false, m_list.Names()[size_t(row)]};
    return Pick{true, NameMemoEntry{0, m_list.Urls()[size_t(row - names)]}};
}

// Names are matched by name and kind together, addresses by their text. An entry that has
// meanwhile dropped off its list gives -1, which clears the selection.
int32_t CNameMemoWin::RowOf(const std::optional<Pick>& pick) const {
    if (!pick) return -1;
    const auto& names = m_list.Names();
    const auto& urls = m_list.Urls();
    if (!pick->url) {
        const auto it = std::find(names.begin(), names.end(), pick->entry);
        return it == names.end() ? -1 : int32_t(it - names.begin());
    }
    const auto it = std::find(urls.begin(), urls.end(), pick->entry.name);
    return it == urls.end() ? -1 : int32_t(names.size()) + int32_t(it - urls.begin());
}

void CNameMemoWin::AddName(const char* name, int32_t kind) {
    if (!name) return;
    // A new name moves the rows: the selection stays on its entry.
    const std::optional<Pick> picked = PickOf(m_selectedRow);
    m_list.AddName(name, uint8_t(kind));
    m_list.SaveNameMemoList(NAME_MEMO_FILE);
    m_selectedRow = RowOf(picked);
    UpdateRange();
    // Taken from the list and not from the argument, so the clipboard gets the name as it was
    // stored, cut if it was too long.
    plat::SetClipboardText(m_list.Names().front().name);
}

void CNameMemoWin::ScanUrls(const char* text) {
    if (!text) return;
    const std::optional<Pick> picked = PickOf(m_selectedRow);
    // An address pushed off the full list moves the later ones up a row, so the selection is
    // looked up again afterwards. Nothing is saved, as addresses aren't kept.
    for (const std::string& url : FindUrls(text)) m_list.AddUrl(url);
    m_selectedRow = RowOf(picked);
    UpdateRange();
}

// The row number stays after a removal, so the next entry comes under the selection. Deleting the
// last of 5 rows leaves 4 and pulls the selection from 4 back to 3; an emptied list gives -1.
void CNameMemoWin::PullSelection() {
    UpdateRange();
    if (m_selectedRow >= RowCount()) m_selectedRow = RowCount() - 1;
    if (m_selectedRow < -1) m_selectedRow = 0;
}

void CNameMemoWin::RemoveNameAt(int32_t index) {
    if (!m_list.RemoveNameAt(index)) return;
    m_list.SaveNameMemoList(NAME_MEMO_FILE);
    PullSelection();
}

void CNameMemoWin::RemoveUrlAt(int32_t index) {
    if (!m_list.RemoveUrlAt(index)) return;
    PullSelection();
}

int32_t CNameMemoWin::RowAt(int32_t x, int32_t y) const {
    const int32_t lx = x - m_x, ly = y - m_y;
    // The separate test for 36 matters because integer division rounds towards zero: at 35 the row
    // would come out as 0 instead of none. At 75, (75 - 36) / 16 gives 2, the third row shown.
    if (lx < 8 || lx > 200 || ly < 35 || ly > 260 || ly < 36) return -1;
    const int32_t row = (ly - 36) / 16 + FirstRow();
    return row < RowCount() ? row : -1;
}

// The old selection is read before it is replaced: an address opens when its row was already
// selected, while the first press selects and copies. A row of -1 clears the selection.
void CNameMemoWin::ClickRow(int32_t row) {
    const int32_t before = m_selectedRow;
    m_selectedRow = row;
    if (row < 0) return;
    const int32_t names = int32_t(m_list.Names().size());
    if (row < names) {
        plat::SetClipboardText(m_list.Names()[size_t(row)].name);
        return;
    }
    const std::string& url = m_list.Urls()[size_t(row - names)];
    plat::SetClipboardText(url);
    if (before != row) return;
    // "www." addresses go to the browser as "http://www.".
    const std::string full = url.compare(0, 4, "www.") == 0 ? "http://" + url : url;
    if (IsOpenableUrl(full.c_str())) plat::OpenUrl(full);
}

bool CNameMemoWin::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Every window sees every press: only those on the memo are its own.
    UpdateRect();
    if (button != 0 || control || !HitTest(x, y)) return CBaseWindow::OnMouseDown(button, x, y, control);
    const int32_t lx = x - m_x, ly = y - m_y;
    if (lx >= 8 && lx <= 200 && ly >= 35 && ly <= 260) {
        // The first press on the rows of a memo put behind picks as well.
        CWeakRef self(this);
        // A press on the rows isn't passed to the base, so the window activates itself here. The
        // weak reference covers the case that the window is destroyed while that happens.
        if (!IsActive()) SetActive(true, false);
        if (self) ClickRow(RowAt(x, y));
        return false;
    }
    // Elsewhere on the memo nothing stays selected, and the memo may be moved.
    m_selectedRow = -1;
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

// Handled as one more press, so double-clicking an address selects it and then opens it.
bool CNameMemoWin::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    return OnMouseDown(button, x, y, control);
}

bool CNameMemoWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && control->IsInputOn() && IsClickOn(control, x, y)) {
        const char* name = control->GetName();
        if (SameText(name, "NAMEMEMOWIN_CLOSE_BUTTON")) {
            Hide();
            return false;
        }
        if (SameText(name, "NAMEMEMOWIN_HELP_BUTTON")) {
            std::string text;
            for (int row = 636; row <= 639; ++row) text += GetTableText(14, row);
            ShowOkBox(this, text.c_str());
            return false;
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CNameMemoWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key == kEscape) {
        Hide();
        return false;
    }
    if (key == kDelete) {
        const int32_t names = int32_t(m_list.Names().size());
        // With nothing selected, -1 passes neither test, since the name count is at least 0. The
        // key is taken either way.
        if (m_selectedRow >= 0 && m_selectedRow < names)
            RemoveNameAt(m_selectedRow);
        else if (m_selectedRow >= names)
            RemoveUrlAt(m_selectedRow - names);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

std::string CNameMemoWin::RowText(int32_t row) const {
    const int32_t names = int32_t(m_list.Names().size());
    if (row < 0 || row >= RowCount()) return {};
    if (row < names) {
        const NameMemoEntry& entry = m_list.Names()[size_t(row)];
        char number[24];
        std::snprintf(number, sizeof number, "%2d : ", int(row));
        return number + entry.name + " " + KindTag(entry.kind);
    }
    const std::string& url = m_list.Urls()[size_t(row - names)];
    // Cut between characters: the whole address shows under the pointer.
    return "URL: " + (url.size() > kUrlShown ? std::string(CutAtCharacter(url, kUrlShown)) + "..." : url) +
           " ";
}

bool CNameMemoWin::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !IsDrawOn()) return true;
    // An address cut short shows whole beside the pointer resting on its row.
    const int32_t row = RowAt(WindowMouseX(), WindowMouseY()) - int32_t(m_list.Names().size());
    // For a name's row, or for no row, the subtraction has left a negative number, so only
    // addresses get past this test.
    if (ICursorObject* cursor = WindowCursor(); cursor && row >= 0) {
        const std::string& url = m_list.Urls()[size_t(row)];
        if (url.size() > kUrlShown) cursor->SetText(("URL: " + url + " ").c_str(), 0xFFFFFF);
    }
    return true;
}

bool CNameMemoWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t first = FirstRow();
    for (int32_t i = 0; i < NAME_MEMO_ROWS && first + i < RowCount(); ++i) {
        const int32_t row = first + i, y = m_y + 36 + 16 * i;
        const std::string text = RowText(row);
        const bool selected = row == m_selectedRow;
        // The band runs from 2 pixels above the text's top to 14 below it, 16 in all, which is the
        // height of a row.
        if (selected) FillCommunityRect(m_x + 8, y - 2, m_x + 200, y + 14, 0x80FFFFFF);
        DrawCommunityText(m_x + 11, y, text.c_str(), selected ? 0x000000 : 0xFFFFFF);
    }
    return true;
}
