/*
 * Keeps a paged grid of emblem pictures and turns mouse positions into an emblem number. Update
 * finds the cell under the mouse and takes the page from the scroll bar; SetPage then reloads the
 * pictures and sets m_cellCount, which limits drawing and hit testing. A click stores its cell in
 * m_chosen, counted from 1 across all pages, with 0 for no choice. Confirm passes that choice to
 * the club window and closes the picker.
 */
#include "windows/community/club_mark_window.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/community/club_base_window.h"
#include "windows/community/club_rules.h"
#include "windows/community/community_images.h"

namespace {

constexpr char kClubMarkImage[] = "Club_MarkWindow";
constexpr int32_t kClubMarkStartX = 100, kClubMarkStartY = 100;
constexpr int32_t kClubMarkWidth = 190, kClubMarkHeight = 230;
// The direction for each of the five columns, left to right; the row gives the motion. The order
// must match kMarkDirections in club_rules.cpp, or a picked number would stand for a different
// picture there.
constexpr uint8_t kDirections[5] = {2, 0, 14, 12, 10};
// The frame starts 2 pixels left of and above its cell's picture. Both advance by the same step of
// 31, so they stay aligned in every row and column.
constexpr int32_t kCellStep = 31, kCellX = 10, kCellY = 32, kFrameX = 8, kFrameY = 30;
constexpr int32_t kConfirmX = 40, kConfirmY = 196, kClubMarkCancelX = 104, kCancelY = 196,
                  kClubMarkCloseX = 168, kClubMarkCloseY = 4;
constexpr int32_t kClubMarkScrollX = 168, kClubMarkScrollTop = 30, kClubMarkScrollBottom = 186;
constexpr uint8_t kClubMarkOkMotion = 0, kClubMarkCancelMotion = 1, kClubMarkCloseMotion = 1;

}  // namespace

CClubMarkWindow::CClubMarkWindow() {
    CClubMarkWindow::Create();
}

CClubMarkWindow::~CClubMarkWindow() {
    CClubMarkWindow::Release();
}

bool CClubMarkWindow::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, CLUB_MARK_WINDOW_NAME, kClubMarkImage, 0);
    SetKindId(0);
    m_draggable = 1;
    m_doubleClickAsClick = 0;  // a double click on an emblem chooses and confirms it
    const uint32_t buttons = FindAniByName("ClubInter_BUTTONS");
    m_close.Assign(
        MakeChildButton("CLUB_MARK_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), kClubMarkCloseMotion));
    m_confirm.Assign(MakeChildButton("CLUB_MARK_CONFIRM_BUTTON", this, buttons, kClubMarkOkMotion));
    m_cancel.Assign(MakeChildButton("CLUB_MARK_CANCEL_BUTTON", this, buttons, kClubMarkCancelMotion));
    CScrollBar* bar = MakeChildScrollBar(
        this, "CLUB_MARK_SCROLLBAR",
        {"CLUB_MARK_SCROLL_BUTTON_UP", "CLUB_MARK_SCROLL_BUTTON_DN", "CLUB_MARK_SCROLL_BUTTON_DRAG"});
    m_scroll.Assign(bar);
    m_frame = MakeCommunityImage(kClubMarkImage, 1, 2);
    // The count must be known before SetPage, which leaves any page at or beyond m_sheets empty.
    m_sheets = CountClubMarkSheets();
    // Scroll positions are page indexes from 0, so three sheets give a maximum of 2.
    if (bar) bar->SetMaximum(int32_t(m_sheets) - 1);
    m_hovered = -1;
    m_chosen = 0;
    // SetPage returns at once when the page is unchanged. Setting -1 first makes the call for page
    // 0 load its pictures.
    m_page = -1;
    SetPage(0);
    CBaseWindow::Hide();
    // Comes after the buttons and the scroll bar are made, because SetPosition places them too and
    // skips those it cannot find.
    CClubMarkWindow::SetPosition(kClubMarkStartX, kClubMarkStartY);
    return true;
}

// Frees the pictures before the base class releases its part. m_cellCount keeps its value, but
// DrawCommunityImage skips a null image.
bool CClubMarkWindow::Release() {
    for (auto& cell : m_cells) cell.reset();
    m_frame.reset();
    return CBaseWindow::Release();
}

bool CClubMarkWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Without a picture the size comes from the constants. The right and bottom edges are
    // inclusive: at x 100 with width 190 the right edge is 289.
    m_rect = WindowRect{m_x, m_y, m_x + kClubMarkWidth - 1, m_y + kClubMarkHeight - 1};
    return true;
}

bool CClubMarkWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* b = GetConfirmButton()) b->SetPosition(x + kConfirmX, y + kConfirmY);
    if (CButton* b = GetCancelButton()) b->SetPosition(x + kClubMarkCancelX, y + kCancelY);
    if (CButton* b = GetCloseButton()) b->SetPosition(x + kClubMarkCloseX, y + kClubMarkCloseY);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(x + kClubMarkScrollX, y + kClubMarkScrollTop, x + kClubMarkScrollX + 11,
                        y + kClubMarkScrollBottom);
    return true;
}

CScrollBar* CClubMarkWindow::GetScrollBar() const {
    return m_scroll.GetAs<CScrollBar>();
}

// Leaves the page as it is, so emblem 30 gets its frame only once page 1 is shown.
void CClubMarkWindow::SetCurrentMark(uint32_t emblem) {
    m_chosen = emblem;
}

void CClubMarkWindow::SetPage(int32_t page) {
    if (page == m_page) return;
    m_page = page;
    m_cellCount = 0;
    // The old pictures go before the range check, so a page out of range shows an empty grid and
    // not the previous page.
    for (auto& cell : m_cells) cell.reset();
    if (m_page < 0 || uint32_t(m_page) >= m_sheets) return;
    const std::string sheet = ClubMarkSheetName(uint32_t(m_page) + 1);
    // The cells that have a picture come first on a sheet.
    for (int32_t k = 0; k < CLUB_MARK_PAGE_CELLS; ++k) {
        // Five cells make a row: k = 7 gives motion 1 and direction 14, the third column of the
        // second row.
        const uint8_t motion = uint8_t(k / 5), direction = kDirections[k % 5];
        std::unique_ptr<CAniObject> cell = MakeCommunityImage(sheet.c_str(), motion, direction);
        // Stops at the first missing picture, so the indexes below m_cellCount are exactly the
        // filled cells.
        if (!CommunityImageHas(cell.get(), motion, direction)) break;
        m_cells[k] = std::move(cell);
        ++m_cellCount;
    }
}

void CClubMarkWindow::FindHovered(int32_t x, int32_t y) {
    const int32_t cell = ClubMarkCellAt(x - m_x, y - m_y);
    // A cell without a picture counts as no cell: with 12 pictures loaded, cell 12 gives -1.
    m_hovered = cell >= 0 && cell < m_cellCount ? cell : -1;
}

bool CClubMarkWindow::Update() {
    if (!CBaseWindow::Update()) return false;
    if (!IsDrawOn()) return true;
    FindHovered(WindowMouseX(), WindowMouseY());
    // Adding 0.5 before the cut to an integer rounds to the nearest page: 1.4 gives 1 and 1.6
    // gives 2.
    if (CScrollBar* bar = GetScrollBar()) SetPage(std::max(0, int32_t(bar->GetScrollPos() + 0.5f)));
    return true;
}

bool CClubMarkWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The weak reference shows whether this window still exists after the base class has drawn;
    // its members must not be touched otherwise.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    for (int32_t k = 0; k < m_cellCount; ++k)
        DrawCommunityImage(m_cells[k].get(), m_x + kCellX + kCellStep * (k % 5),
                           m_y + kCellY + kCellStep * (k / 5));
    if (m_chosen != 0) {
        // Emblem 30 on page 1 gives 30 - 1 - 25 = 4, so row 0; on page 0 it gives 29, row 5, and
        // no frame is drawn. The test for onPage below 0 is needed because -3 / 5 is also 0.
        const int32_t onPage = int32_t(m_chosen) - 1 - m_page * CLUB_MARK_PAGE_CELLS;
        const int32_t row = onPage / 5;
        if (onPage >= 0 && row <= 4)
            DrawCommunityImage(m_frame.get(), m_x + kFrameX + kCellStep * int32_t((m_chosen - 1) % 5),
                               m_y + kFrameY + kCellStep * row);
    }
    return true;
}

void CClubMarkWindow::Close() {
    Hide();
    SetActive(false, false);
}

// With no emblem chosen nothing is sent, but the picker still closes. The club window receives the
// name it makes from the number, not the number itself.
void CClubMarkWindow::Confirm() {
    if (m_chosen != 0)
        if (CClubBaseWindow* club = FindClubBaseWindow()) club->SendClubMark(club->GetClubMarkName(m_chosen));
    Close();
}

bool CClubMarkWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        const int32_t lx = x - m_x, ly = y - m_y;
        // The same bounds as in ClubMarkCellAt. A click inside them but between cells, or on an
        // empty cell, clears the choice.
        if (button == 0 && lx >= 9 && lx < 163 && ly >= 31 && ly < 186) {
            FindHovered(x, y);
            // Cell 4 on page 1 gives 25 + 4 + 1 = 30.
            m_chosen = m_hovered >= 0 ? uint32_t(m_page * CLUB_MARK_PAGE_CELLS + m_hovered + 1) : 0;
            return false;
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    // The control is not null here, which DispatchDialogClick needs for its fallback call.
    return DispatchDialogClick(button, x, y, control,
                               {{GetConfirmButton(), [this] { Confirm(); }},
                                {GetCancelButton(), [this] { Close(); }},
                                {GetCloseButton(), [this] { Close(); }}});
}

bool CClubMarkWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control || button == 1) return CBaseWindow::OnDoubleClick(button, x, y, control);
    // Uses the click's own point, since m_hovered may still hold the mouse position of the last
    // Update.
    FindHovered(x, y);
    if (m_hovered < 0) return CBaseWindow::OnDoubleClick(button, x, y, control);
    m_chosen = uint32_t(m_page * CLUB_MARK_PAGE_CELLS + m_hovered + 1);
    Confirm();
    return false;
}
