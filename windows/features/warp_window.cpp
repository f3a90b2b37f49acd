/*
 * Turns the server's six lock masks and a table of names into a scrolling list, and turns a chosen
 * row into one warp request. Open fills the lock flags, shows the window and picks the group; the
 * mouse handlers then set m_selected, and the OK and double-click paths both send through WarpTo
 * before closing. Slots lie in one flat array, so handlers and drawing alike compute group x 32 +
 * index. The scroll position links screen rows to indexes: clicks add it to the row, and drawing
 * subtracts it.
 */
#include "windows/features/warp_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr char kWarpClose[] = "WARP_WIN_CLOSE_BUTTON";
constexpr char kEpisode1[] = "WARP_WIN_EP1_BUTTON";
constexpr char kWarpOk[] = "WARP_WIN_OK_BUTTON";
constexpr char kWarpCancel[] = "WARP_WIN_CANCEL_BUTTON";
constexpr char kWarpScroll[] = "WARP_WIN_SCROLL";

constexpr int kNameColumn = 2;
constexpr int32_t kRowX = 5, kWarpRowTop = 50, kWarpRowStep = 18;
// Bounds relative to the window, tested strictly, so a point exactly on an edge is outside the
// list.
constexpr int32_t kWarpListLeft = 5, kWarpListRight = 187, kWarpListTop = 50, kWarpListBottom = 190;
constexpr int32_t kWarpScrollLeft = 196, kWarpScrollTop = 39, kWarpScrollRight = 207, kWarpScrollBottom = 198;
constexpr uint8_t kWarpShadow = 2;

void WarpPlaySound(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 0);
}

}  // namespace

// The constructor builds the whole window, so it is ready but hidden before the first Open.
CWarpWindow::CWarpWindow() {
    CWarpWindow::Create();
}

CWarpWindow::~CWarpWindow() {
    CWarpWindow::Release();
}

bool CWarpWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName("WarpWindow");
    CreateNamedWithAni(WINDOW_DRAG_TYPE, WARP_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 0, 2);
    SetKindId(0);
    m_keepOnScreen = 1;
    m_draggable = 1;
    m_doubleClickAsClick = 0;
    m_selected = -1;
    m_group = 0;
    const uint32_t icons = FindAniByName("CommonIcons");
    MakeChildButton(kWarpClose, this, icons, 1);
    MakeChildButton(kEpisode1, this, image, 1);
    MakeChildButton(kWarpOk, this, icons, 8);
    MakeChildButton(kWarpCancel, this, icons, 9);
    CScrollBar* bar = MakeChildScrollBar(
        this, kWarpScroll,
        {"WARP_WIN_SCROLL_BUTTON_UP", "WARP_WIN_SCROLL_BUTTON_DN", "WARP_WIN_SCROLL_BUTTON_DRAG"});
    // Nothing can scroll until SetGroup sets the real range.
    if (bar) bar->SetMaximum(0);
    m_scrollBar.Assign(bar);
    m_selectionMark = MakeFeatureImage("WarpWindow", 3, 2);
    m_lockMark = MakeFeatureImage("WarpWindow", 2, 2);
    LoadWarpPoints();
    // This has to follow the creation of the buttons and the bar, because SetPosition looks them
    // up to place them.
    CWarpWindow::SetPosition(0, 0);
    CBaseWindow::Hide();
    return true;
}

bool CWarpWindow::Release() {
    m_selectionMark.reset();
    m_lockMark.reset();
    m_table.Release();
    return CBaseWindow::Release();
}

// Can be run again: the old table is released and each name is zeroed first, so a row without text
// ends up with an empty name, which Draw leaves out. The name buffer is one byte longer than the
// copy limit, leaving room for the terminator.
void CWarpWindow::LoadWarpPoints() {
    m_table.Release();
    m_table.LoadDataTable(WARP_TABLE);
    for (int32_t r = 0; r < WARP_SLOTS; ++r) {
        std::memset(m_slots[r].name, 0, sizeof m_slots[r].name);
        const char* name = m_table.GetText(kNameColumn, r);
        if (name) CopyDbcsPrefix(name, WARP_NAME_MAX, m_slots[r].name);
    }
    for (uint32_t& count : m_counts) count = WARP_GROUP_SLOTS;
}

const char* CWarpWindow::GetSlotName(int32_t slot) const {
    return slot >= 0 && slot < WARP_SLOTS ? m_slots[slot].name : "";
}

// A slot outside the array reports false, the same answer as an open one, so callers must check
// the range of their index themselves.
bool CWarpWindow::IsLocked(int32_t slot) const {
    return slot >= 0 && slot < WARP_SLOTS && m_slots[slot].locked != 0;
}

CScrollBar* CWarpWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

// Rounds the bar's fractional position to the nearest row, so 3.6 gives 4, then holds it within
// the bar's range. The inner max keeps the upper bound from falling below 0, which std::clamp does
// not allow. Without a bar the list stays at its top.
int32_t CWarpWindow::GetListPosition() const {
    CScrollBar* bar = GetScrollBar();
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, std::max(bar->GetMaximum(), 0)) : 0;
}

CBaseWindow* CWarpWindow::GetControl(const char* name) const {
    const auto children = ChildSnapshot();
    for (const CWeakRef& ref : *children) {
        auto* child = ref.GetAs<CBaseWindow>();
        if (child && std::strcmp(child->GetName(), name) == 0) return child;
    }
    return nullptr;
}

// Children are placed in screen coordinates, not relative to the window, so this must run after
// every move or they would stay behind.
void CWarpWindow::PlaceControls() {
    struct Place {
        const char* name;
        int32_t x, y;
    };
    for (const Place& p : {Place{kWarpClose, 185, 5}, Place{kEpisode1, 4, 27}, Place{kWarpOk, 121, 200},
                           Place{kWarpCancel, 161, 200}})
        if (CBaseWindow* control = GetControl(p.name)) control->SetPosition(m_x + p.x, m_y + p.y);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(m_x + kWarpScrollLeft, m_y + kWarpScrollTop, m_x + kWarpScrollRight,
                        m_y + kWarpScrollBottom);
}

bool CWarpWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

void CWarpWindow::SetGroup(int32_t group) {
    if (group < 0 || group >= WARP_GROUPS) return;
    m_group = group;
    if (CScrollBar* bar = GetScrollBar()) {
        // The maximum is the highest top row, not the row count: 32 slots less 8 visible rows
        // gives 24, so the last page shows indexes 24 to 31.
        bar->SetMaximum(int32_t(m_counts[group]) - WARP_VISIBLE_ROWS);
        bar->SetScrollPos(0);
    }
}

void CWarpWindow::Open(const uint32_t masks[6]) {
    for (int32_t g = 0; g < WARP_GROUPS; ++g)
        for (int32_t i = 0; i < WARP_GROUP_SLOTS; ++i)
            m_slots[g * WARP_GROUP_SLOTS + i].locked = ((masks[g] >> i) & 1u) ? 0 : 1;
    Show();
    SetActive(true, false);
    CWarpWindow::SetPosition(100, 100);
    WarpPlaySound(WARP_OPEN_SOUND);
    SetGroup(0);
}

// The request carries the group counted from 1 but the index counted from 0: group 0, index 5 goes
// out as 1 and 5. Nothing is checked here, so callers must rule out locked and out-of-range slots
// first.
void CWarpWindow::WarpTo(int32_t group, int32_t index) {
    WarpPlaySound(WARP_GO_SOUND);
    GameSession().SendWarpRequest(uint8_t(group + 1), uint8_t(index));
}

void CWarpWindow::Close() {
    Hide();
    SetActive(false, false);
}

// Integer division gives the row: y = 189 is (189 - 50) / 18 = 7. The bottom edge at 190 cuts the
// last row to 14 pixels, which keeps the result from reaching 8.
int32_t CWarpWindow::RowAt(int32_t x, int32_t y) {
    if (x <= kWarpListLeft || x >= kWarpListRight || y <= kWarpListTop || y >= kWarpListBottom) return -1;
    return (y - kWarpListTop) / kWarpRowStep;
}

// Stores an index within the group, so the choice stays on its entry when the list scrolls: row 3
// with the list at 10 selects 13. A miss leaves the earlier selection alone, and locked rows can
// be selected too.
bool CWarpWindow::SelectRow(int32_t x, int32_t y) {
    const int32_t row = RowAt(x - m_x, y - m_y);
    if (row < 0) return false;
    m_selected = GetListPosition() + row;
    return true;
}

bool CWarpWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A press on the window itself selects a row and still goes on to the base class.
        if (button == 0 && IsInputOn()) SelectRow(x, y);
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    if (std::strcmp(name, kWarpClose) == 0 || std::strcmp(name, kWarpCancel) == 0) {
        Close();
    } else if (std::strcmp(name, kEpisode1) == 0) {
        SetGroup(0);
    } else if (std::strcmp(name, kWarpOk) == 0) {
        const int32_t slot = m_group * WARP_GROUP_SLOTS + m_selected;
        // The range test comes before the lock test because IsLocked would report a slot of -1 as
        // not locked. With no usable choice the window stays open and nothing is sent.
        if (m_selected < 0 || m_selected >= WARP_GROUP_SLOTS || IsLocked(slot)) return false;
        WarpTo(m_group, m_selected);
        Close();
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CWarpWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // SelectRow runs inside this condition, so a double click on a row has already moved the
    // selection when the lock is tested; on a locked row that is all it does.
    if (control || button != 0 || !SelectRow(x, y)) return CBaseWindow::OnDoubleClick(button, x, y, control);
    if (m_selected < WARP_GROUP_SLOTS && !IsLocked(m_group * WARP_GROUP_SLOTS + m_selected)) {
        WarpTo(m_group, m_selected);
        Close();
    }
    return false;
}

bool CWarpWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Moves over a child stop here unless the scroll bar wants them, as when its handle is
    // dragged.
    if (control && !ScrollBarTakesMove(control)) return true;
    return CBaseWindow::OnMouseMove(button, x, y, control);
}

bool CWarpWindow::Update() {
    return CBaseWindow::Update();
}

bool CWarpWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The weak reference tells whether the window was destroyed during the base draw; if so, no
    // member may be touched afterwards.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t top = GetListPosition();
    for (int32_t k = 0; k < WARP_VISIBLE_ROWS; ++k) {
        const int32_t index = top + k;
        if (index >= WARP_GROUP_SLOTS) break;
        const Slot& slot = m_slots[m_group * WARP_GROUP_SLOTS + index];
        if (slot.locked)
            DrawFeatureImage(m_lockMark.get(), m_x + kRowX, m_y + kWarpRowTop + kWarpRowStep * k);
        if (slot.name[0] && g_pTextRenderer && g_pDirectDraw) {
            const std::string text = std::string("[ ") + slot.name + " ]";
            g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), m_x + kRowX,
                                        m_y + kWarpRowTop + 1 + kWarpRowStep * k, text.c_str(), 0, kWhite,
                                        kWarpShadow, true);
        }
    }
    // The mark goes on after the names, and only if the selection is scrolled into view and open.
    // With index 10 selected and the list at 5, it lands on row 5, 50 + 18 x 5 = 140 pixels below
    // the window's top.
    const int32_t row = m_selected - top;
    if (m_selected >= 0 && row >= 0 && row < WARP_VISIBLE_ROWS && m_selected < WARP_GROUP_SLOTS &&
        !IsLocked(m_group * WARP_GROUP_SLOTS + m_selected))
        DrawFeatureImage(m_selectionMark.get(), m_x + kRowX, m_y + kWarpRowTop + kWarpRowStep * row);
    return true;
}
