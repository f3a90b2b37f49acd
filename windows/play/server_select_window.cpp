/*
 * Shows the login server's worlds and asks to enter the chosen one. Update copies the size of the
 * session's list into m_count every frame, and Draw, the mouse and the keys work on that count and
 * on m_selected. SelectServer sends the request and stamps m_requestStart; while that is nonzero
 * the choice is frozen, until Update ends the wait on a notice, a lost connection or a timeout. A
 * second gate, m_waitingForList, holds back drawing the rows and entering a world until
 * ListArrived is called.
 */
#include "windows/play/server_select_window.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"

namespace {

constexpr int kServerSelectTextTable = 14;
constexpr int kRowLost = 270, kServerSelectRowTimedOut = 271, kServerSelectRowTitle = 272;
// Indexed by a world's load state, 0 to 4. The last text row does not follow on from the others,
// so the row cannot be computed from the state.
constexpr int kLoadRows[5] = {273, 274, 275, 276, 729};
// The list's area within the window.
constexpr int32_t kServerSelectListLeft = 21, kServerSelectListRight = 350, kServerSelectListTop = 30,
                  kServerSelectListBottom = 230;
constexpr uint32_t kSelectedFill = 0xC8000000;

}  // namespace

CMultiServerWindow::CMultiServerWindow() {
    CMultiServerWindow::Create();
}

CMultiServerWindow::~CMultiServerWindow() = default;

// Builds the parts and puts the state back to its start. The buttons and the scroll bar are kept
// as weak references, so their getters can return null and callers test for that.
bool CMultiServerWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image =
        CreateWithLayoutPicture(this, SERVER_SELECT_WINDOW_NAME, SERVER_SELECT_WINDOW_IMAGE);
    m_confirm.Assign(MakeChildButton("SEL_SERVER_WIN_CONFIRM", this, image, 1));
    m_cancel.Assign(MakeChildButton("SEL_SERVER_WIN_CANCEL", this, image, 2));
    m_scrollBar.Assign(MakeChildScrollBar(this, "SELSERVER_WIN_SCROLLBAR",
                                          {"SELSERVER_WIN_SCROLL_BUTTON_UP", "SELSERVER_WIN_SCROLL_BUTTON_DN",
                                           "SELSERVER_WIN_SCROLL_BUTTON_DRAG"}));
    // The parts are numbered 0 (up), 1 (down) and 2 (thumb).
    uint32_t part = 0;
    for (CButton* button :
         {GetScrollBar()->GetFirstArrow(), GetScrollBar()->GetSecondArrow(), GetScrollBar()->GetThumb()})
        if (button) button->SetKindId(part++);
    m_count = 0;
    m_selected = 0;
    m_busy = m_cancelled = m_preselected = 0;
    m_requestStart = 0;
    m_message.clear();
    m_visibleRows = SERVER_LIST_ROWS;
    m_waitingForList = 1;
    m_doubleClickAsClick = 0;  // a double click on the list enters the chosen world
    CentreWindow(this);
    return true;
}

// The parts are placed in the same coordinates as the window, not relative to it, so each move has
// to shift them too.
bool CMultiServerWindow::SetPosition(int32_t x, int32_t y) {
    if (CButton* confirm = GetConfirmButton()) confirm->SetPosition(x + 99, y + 260);
    if (CButton* cancel = GetCancelButton()) cancel->SetPosition(x + 224, y + 260);
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(x + 359, y + 28, x + 371, y + 230);
    return CBaseWindow::SetPosition(x, y);
}

const char* CMultiServerWindow::LoadLabel(uint8_t state) {
    return state < 5 ? GetTableText(kServerSelectTextTable, kLoadRows[state]) : "";
}

// The bar's position is a float and is cut to a whole row: 2.7 gives first row 2. Without a bar
// the list starts at row 0.
int32_t CMultiServerWindow::GetFirstRow() const {
    CScrollBar* bar = GetScrollBar();
    return bar ? std::max(0, int32_t(bar->GetScrollPos())) : 0;
}

std::string CMultiServerWindow::SelectedServerName() const {
    const auto& list = GameSession().m_serverList;
    if (m_selected < 0 || size_t(m_selected) >= list.size()) return {};
    return list[size_t(m_selected)].name;
}

// Nothing is hidden here: the buttons only stop or start taking input, off during a wait and on
// again after it.
void CMultiServerWindow::ShowButtons(bool takeInput) {
    SetButtonsTakeInput({GetConfirmButton(), GetCancelButton()}, takeInput);
}

// Clearing m_requestStart also drops a running wait, so Update does not report the break in the
// connection as a loss.
bool CMultiServerWindow::ConnectToServer() {
    m_count = 0;
    m_selected = 0;
    m_busy = m_cancelled = m_preselected = 0;
    m_requestStart = 0;
    m_message.clear();
    ShowButtons(true);
    ReconnectToLoginServer();
    return true;
}

// Does not test m_waitingForList; the click, double click and Enter handlers do that before
// calling. The index is checked against the session's list itself, as m_count dates from the last
// Update.
void CMultiServerWindow::SelectServer() {
    if (m_count <= 0 || IsWaiting()) return;
    const auto& list = GameSession().m_serverList;
    if (m_selected < 0 || size_t(m_selected) >= list.size()) return;
    m_busy = 1;
    // Comes before the request, because Update watches the session's notice to end the wait.
    GameSession().PostSessionNotice(0, 0, nullptr);
    GameSession().SendWorldEntry(list[size_t(m_selected)].worldId);
    m_requestStart = StartTime();
    ShowButtons(false);
}

void CMultiServerWindow::PickRow(int32_t px, int32_t py) {
    if (!(m_x + kServerSelectListLeft < px && px < m_x + kServerSelectListRight &&
          m_y + kServerSelectListTop < py && py < m_y + kServerSelectListBottom))
        return;
    // Rows are 16 pixels high, hence 0.0625. An offset of 40 gives row 2. The area is slightly
    // taller than twelve rows, so offsets 192 to 199 give row 12, which the next test rejects.
    const auto row = int32_t(double(py - (m_y + kServerSelectListTop)) * 0.0625);
    const int32_t first = GetFirstRow();
    if (row >= 0 && row <= m_visibleRows - 1 && first + row < m_count) m_selected = first + row;
}

void CMultiServerWindow::EndWait() {
    m_requestStart = 0;
    m_busy = 0;
    ShowButtons(true);
}

void CMultiServerWindow::Cancel() {
    Hide();
    m_cancelled = 1;
}

// Scrolls just far enough to show the choice. With first row 0, choosing row 12 sets the position
// to 12 - 12 + 1 = 1, so rows 1 to 12 show.
void CMultiServerWindow::ScrollToSelection() {
    CScrollBar* bar = GetScrollBar();
    if (!bar) return;
    const int32_t first = GetFirstRow();
    if (m_selected < first)
        bar->SetScrollPos(float(m_selected));
    else if (m_selected >= first + SERVER_LIST_ROWS)
        bar->SetScrollPos(float(m_selected - SERVER_LIST_ROWS + 1));
}

bool CMultiServerWindow::Update() {
    CGameSession& session = GameSession();
    if (IsWaiting()) {
        // A connect to the world's server, moved to on the way in, is no loss.
        if (!session.CanQueue()) {
            // Stays on screen until Create or ConnectToServer clears it.
            m_message = GetTableText(kServerSelectTextTable, kRowLost);
            // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps:
            // a start of 0xFFFFFF00 and a time of 0x100 give 512.
            EndWait();
        } else if (plat::timeGetTime() - m_requestStart <= SERVER_SELECT_WAIT_MS) {
            if (session.IsNoticePending() && session.m_noticeValue == 0) EndWait();
        } else {
            ShowOkBox(this, GetTableText(kServerSelectTextTable, kServerSelectRowTimedOut));
            EndWait();
        }
    }
    if (session.CanQueue()) {
        m_count = int32_t(std::min<size_t>(session.m_serverList.size(), INT32_MAX));
        // The highest first row: 20 worlds give 8, and 12 or fewer give 0.
        if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(std::max(0, m_count - SERVER_LIST_ROWS));
        // Done once per connection, or the player's own choice would be overwritten every frame.
        // If no name matches the one in the options, the choice stays as it is.
        if (m_count > 0 && !m_preselected) {
            m_preselected = 1;
            const char* last = reinterpret_cast<const char*>(g_options.m_block + OPT_TEXT_1);
            for (int32_t i = 0; i < m_count; ++i)
                if (std::strncmp(session.m_serverList[size_t(i)].name, last, 256) == 0) m_selected = i;
        }
    } else {
        m_count = 0;
    }
    // Keeps the choice valid when the list shrinks; an empty list leaves it at 0.
    if (m_selected >= m_count) m_selected = 0;
    return CBaseWindow::Update();
}

bool CMultiServerWindow::Draw() {
    // The window may be destroyed during the base class's Draw, so members are touched only after
    // this reference is tested.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !g_pDirectDraw || !g_pTextRenderer) return true;
    CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
    g_pTextRenderer->DrawString(surface, m_x + 13, m_y + 124, m_message.c_str(), 0, 0xFFFFFF, 1, true);
    g_pTextRenderer->DrawString(surface, m_x + 21, m_y + 12,
                                GetTableText(kServerSelectTextTable, kServerSelectRowTitle), 0, 0xFFFFFF, 1,
                                true);
    if (m_count <= 0 || IsWaitingForList()) return true;
    const auto& list = GameSession().m_serverList;
    const int32_t count = std::min<int32_t>(m_count, int32_t(list.size()));
    size_t widest = 0;
    // Measured over the whole list, not just the rows shown, so the padding stays the same while
    // scrolling. With a longest name of 4 characters, each bracket comes after 5.
    for (int32_t i = 0; i < count; ++i) widest = std::max(widest, std::strlen(list[size_t(i)].name));
    const int32_t first = GetFirstRow();
    for (int32_t i = 0; i < SERVER_LIST_ROWS && first + i < count; ++i) {
        const CServerListEntry& entry = list[size_t(first + i)];
        std::string row = entry.name;
        row.resize(widest + 1, ' ');
        row += '(';
        row += LoadLabel(entry.state);
        row += ')';
        const bool selected = first + i == m_selected;
        if (selected && g_pDirect3D)
            g_pDirect3D->FillRect(m_x + 8, m_y + 28 + SERVER_LIST_ROW_HEIGHT * i, m_x + 350,
                                  m_y + 44 + SERVER_LIST_ROW_HEIGHT * i, kSelectedFill);
        g_pTextRenderer->DrawString(surface, m_x + kServerSelectListLeft,
                                    m_y + kServerSelectListTop + SERVER_LIST_ROW_HEIGHT * i, row.c_str(), 0,
                                    selected ? 0xFFFFu : 0xFFFFFFu, 2, true);
    }
    return true;
}

bool CMultiServerWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click during a wait must not move the choice away from the world already asked for.
        if (IsActive() && !IsWaiting()) PickRow(x, y);
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !IsClickOn(control, x, y)) return control->OnControlEvent(button, x, y, nullptr);
    if (control == GetConfirmButton()) {
        if (!IsWaitingForList()) SelectServer();
        return false;
    }
    if (control == GetCancelButton()) {
        Cancel();
        return false;
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

// The point is not turned into a row: the world entered is m_selected, as earlier input left it.
bool CMultiServerWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    UpdateRect();
    if (!control && !IsWaitingForList() && HitTest(x, y)) {
        SelectServer();
        return false;
    }
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}

bool CMultiServerWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Arrows and Enter are swallowed without a list or during a wait. Otherwise the arrows wrap:
    // with 5 worlds, Down from 4 goes to 0 and Up from 0 goes to 4.
    const bool listReady = m_count > 0 && !IsWaiting();
    switch (key) {
        case plat::VK_DOWN:
            if (!listReady) return false;
            m_selected = m_selected >= m_count - 1 ? 0 : m_selected + 1;
            ScrollToSelection();
            return false;
        case plat::VK_UP:
            if (!listReady) return false;
            m_selected = m_selected <= 0 ? m_count - 1 : m_selected - 1;
            ScrollToSelection();
            return false;
        case plat::VK_RETURN:
            if (!listReady) return false;
            if (!IsWaitingForList()) {
                if (CButton* confirm = GetConfirmButton()) confirm->Press();
                SelectServer();
            }
            return false;
        case plat::VK_ESCAPE:
            if (IsWaiting()) return false;
            if (CButton* cancel = GetCancelButton()) cancel->Press();
            Cancel();
            return false;
        default:
            return CBaseWindow::OnKeyDown(key, control);
    }
}
