/*
 * Lays out, draws and answers the shared message box, and times out the server notice. Background
 * height, visible rows and button strip fix where the grip stands; SetPosition works that out and
 * places the buttons and the scroll bar from it. Text goes into a rich text grid, Update turns the
 * scroll bar's percentage into the first row, and GetDrawnRows gives Draw and the link test the
 * same rows. A click or key that answers goes through Answer, which posts, records the result,
 * then decides on hiding. The helpers at the end raise boxes and keep weak references, so a box
 * closed elsewhere drops out.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/main_mgr.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/screen_fit.h"
#include "ui/scroll_bar.h"
#include "ui/ui_requests.h"
#include "ui/window_mgr.h"

namespace {

constexpr const char* kScrollUpName = "MSG_BOX_SCROLL_BUTTON_UP";
constexpr const char* kScrollDownName = "MSG_BOX_SCROLL_BUTTON_DN";
constexpr const char* kScrollDragName = "MSG_BOX_SCROLL_BUTTON_DRAG";
constexpr const char* kScrollBarName = "MSG_BOX_SCROLLBAR";
constexpr const char* kGripName = "MESSAGEBOX_DOWN_BTN";
constexpr const char* kOkName = "MESSAGEBOX_OK_BTN";
constexpr const char* kCancelName = "MESSAGEBOX_CANCEL_BTN";
// "CommonIcons" frames of the buttons by style.
constexpr uint8_t kOkFrame[2] = {8, 10};
constexpr uint8_t kCancelFrame[2] = {9, 11};
constexpr uint32_t kShade = 0x80000000;  // black at half strength
// Runs stand on a character grid: column 5 is drawn 5 * 6 = 30 pixels right of the text margin.
// OpenLinkAt measures a run with the same cell.
constexpr int32_t kRunCellWidth = 6;
// One less than the row height of 14, so the last pixel line of a row belongs to no link.
constexpr int32_t kRunHeight = 13;
constexpr int kTradeTextTable = 14;
constexpr int kDisconnectTable = 0, kDisconnectRow = 10;

// The box's background is motion 0, direction 2 of "MessageBox"; an
// animation object starts with no motion and draws nothing until given one.
void ShowBackground(CAniObject* picture) {
    if (!picture) return;
    picture->SetMotion(0);
    picture->SetDirection(2);
}

}  // namespace

// ---- CMessageBox ----

CMessageBox::CMessageBox() {
    Create(nullptr, false, false, false, 0);
}

CMessageBox::CMessageBox(const char* text, bool showOk, bool showCancel, bool autoClose, int32_t style) {
    Create(text, showOk, showCancel, autoClose, style);
}

CMessageBox::~CMessageBox() {
    // Named with its class because a virtual call made in a destructor does not reach a derived
    // override.
    CMessageBox::Release();
}

// Puts the answer settings, the reply id and the user words back to their defaults, so an owner
// sets those after this call, not before.
bool CMessageBox::Create(const char* text, bool showOk, bool showCancel, bool autoClose, int32_t style) {
    CBaseWindow::Create();
    m_draggable = 1;
    m_pickable = 1;
    // Set before the layout below, since SetPosition turns m_visibleRows into height: three rows
    // give 42 pixels.
    m_textRows = m_visibleRows = MESSAGE_BOX_MIN_ROWS;
    const uint32_t image = FindAniByName("MessageBox");
    CreateNamedWithAni(WINDOW_DRAG_TYPE, MESSAGE_BOX_NAME, image, image == 0);
    // Without its picture the box is still made whole: nothing below may
    // find a part missing.
    const bool made = m_pAniObject != nullptr;
    ShowBackground(m_pAniObject);

    const uint32_t icons = FindAniByName("CommonIcons");
    m_scrollBar.Assign(
        MakeChildScrollBar(this, kScrollBarName, {kScrollUpName, kScrollDownName, kScrollDragName}));

    m_kindId = 0;
    m_result = MESSAGE_BOX_RESULT_NONE;
    m_firstRow = 0;
    m_shownRows = 0;

    // The grip is dragged for its y alone: OnMouseMove compares GetY before and after and turns
    // the new place into rows.
    CButton* grip = MakeChildButton(kGripName, this, image, 1);
    grip->m_draggable = 1;
    grip->m_lockHorizontal = 1;
    m_grip.Assign(grip);
    m_ok.Assign(MakeChildButton(kOkName, this, icons, kOkFrame[0]));
    m_cancel.Assign(MakeChildButton(kCancelName, this, icons, kCancelFrame[0]));

    m_okNotifyOn = m_cancelNotifyOn = 0;
    m_okTarget.Set(nullptr);
    m_cancelTarget.Set(nullptr);
    m_okParameter = m_cancelParameter = 0;
    m_notifyText.reset();
    m_okReply.reset();
    m_cancelReply.reset();
    m_replyId = 0;
    m_userWords[0] = m_userWords[1] = 0;
    m_hideOnAnswer = 0;
    m_keep = 0;
    m_autoClose = autoClose;

    m_gripY = 200;
    // Gives the box its place first, because SetButtons lays it out again at the current m_x and
    // m_y.
    SetPosition(400 - BackgroundWidth() / 2, 200);
    SetButtons(showOk, showCancel, style);
    if (text) AddText(text, kRichWhite);
    return made;
}

bool CMessageBox::Release() {
    m_text.FreeRichText();
    m_okReply.reset();
    m_cancelReply.reset();
    m_notifyText.reset();
    return CBaseWindow::Release();
}

// This getter and the three below read weak references, so they can give null and their callers
// test for it.
CScrollBar* CMessageBox::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}
CButton* CMessageBox::GetGrip() const {
    return m_grip.GetAs<CButton>();
}
CButton* CMessageBox::GetOkButton() const {
    return m_ok.GetAs<CButton>();
}
CButton* CMessageBox::GetCancelButton() const {
    return m_cancel.GetAs<CButton>();
}

int32_t CMessageBox::BackgroundWidth() {
    return m_pAniObject ? m_pAniObject->GetWidth() : int32_t(m_width);
}

// Refreshes the rectangle, then widens it by each shown button. A lone OK stands at x + 176; if it
// is 60 wide it ends at x + 236, and over a background 230 wide the extent grows by 6.
WindowRect CMessageBox::Extent() {
    UpdateRect();
    WindowRect extent = m_rect;
    for (CButton* button : {GetOkButton(), GetCancelButton()}) {
        if (!button || !button->IsDrawOn()) continue;
        button->UpdateRect();
        const WindowRect& r = button->GetRect();
        extent.left = std::min(extent.left, r.left);
        extent.top = std::min(extent.top, r.top);
        extent.right = std::max(extent.right, r.right);
        extent.bottom = std::max(extent.bottom, r.bottom);
    }
    return extent;
}

int32_t CMessageBox::BackgroundHeight() {
    return m_pAniObject ? m_pAniObject->GetHeight() : int32_t(m_height);
}

// The text starts 4 pixels under the background, so without buttons a strip of 4 keeps the last
// row above the grip. With one shown it is 18, because SetPosition stands the buttons 17 pixels
// above the grip. The grip drag subtracts the same strip, so layout and drag agree on the row
// count.
int32_t CMessageBox::ButtonStrip() const {
    CButton* ok = GetOkButton();
    CButton* cancel = GetCancelButton();
    return (ok && ok->IsDrawOn()) || (cancel && cancel->IsDrawOn()) ? 18 : 4;
}

int32_t CMessageBox::GripHeight() const {
    CButton* grip = GetGrip();
    return grip ? grip->GetHeight() : 0;
}

void CMessageBox::SetButtons(bool showOk, bool showCancel, int32_t style) {
    // A style other than 0 or 1 leaves icons at 0. That keeps the present pictures and also keeps
    // style from indexing outside the two-entry frame tables.
    const uint32_t icons = style == 0 || style == 1 ? FindAniByName("CommonIcons") : 0;
    if (CButton* ok = GetOkButton()) {
        showOk ? ok->Show() : ok->Hide();
        if (icons) ok->LoadImage(icons, kOkFrame[style]);
    }
    if (CButton* cancel = GetCancelButton()) {
        showCancel ? cancel->Show() : cancel->Hide();
        if (icons) cancel->LoadImage(icons, kCancelFrame[style]);
    }
    // Showing or hiding a button can change the strip between 4 and 18 pixels and move OK
    // sideways, so the layout runs again at the same place.
    SetPosition(m_x, m_y);
}

// The grip's y follows from the rest: a background 40 high, three rows and the button strip make
// 40 + 42 + 18 = 100, so a box at y 200 has its grip at 300. If a grip 10 high would then reach
// the bottom of a 600 screen, it is put at 590 and y worked back to 490. A box taller than the
// screen therefore gets a negative y: the bottom with its buttons stays in sight, not the top.
bool CMessageBox::SetPosition(int32_t x, int32_t y) {
    const int32_t screenHeight = GetDisplaySettings().screenHeight;
    CButton* ok = GetOkButton();
    CButton* cancel = GetCancelButton();
    const int32_t below = BackgroundHeight() + m_visibleRows * MESSAGE_BOX_ROW_HEIGHT + ButtonStrip();
    const int32_t gripHeight = GripHeight();
    m_gripY = y + below;
    if (m_gripY + gripHeight >= screenHeight) {
        m_gripY = screenHeight - gripHeight;
        y = m_gripY - below;
    }
    CBaseWindow::SetPosition(x, y);
    // Brought up to date before PlaceScrollBar, which takes the bar's range from it.
    m_shownRows = m_textRows;
    UpdateRect();
    if (CButton* grip = GetGrip()) grip->SetPosition(x, m_gripY);
    PlaceScrollBar();
    const bool cancelShown = cancel && cancel->IsDrawOn();
    // OK standing alone takes the right-hand place; with CANCEL shown it moves 45 pixels left to
    // make room.
    if (ok) ok->SetPosition(cancelShown ? x + 131 : x + 176, m_gripY - 17);
    if (cancel) cancel->SetPosition(x + 176, m_gripY - 17);
    return true;
}

// Takes the bottom from m_gripY, not from the row count, so during a drag the rectangle follows
// the grip between whole rows.
bool CMessageBox::UpdateRect() {
    m_rect = WindowRect{m_x, m_y, m_x + BackgroundWidth(), m_gripY + GripHeight()};
    return true;
}

// Along the right edge of the text, from under the background to the grip;
// shown only for rows past those in sight, from the first frame the box is
// drawn (before its first update too).
void CMessageBox::PlaceScrollBar() {
    CScrollBar* bar = GetScrollBar();
    if (!bar) return;
    // The range is the number of rows out of sight: 10 rows with 3 visible give 7. It is zero or
    // negative when all the rows fit.
    bar->SetMaximum(m_shownRows - m_visibleRows);
    CButton* arrow = bar->GetFirstArrow();
    const int32_t left = m_x + 224;
    bar->SetBarRect(left, m_y + BackgroundHeight(), left + (arrow ? arrow->GetWidth() : 0), m_gripY);
}

void CMessageBox::Relayout() {
    SetPosition(m_x, m_y);
}

// Keeps the last page full: with 10 rows and 3 visible the first row is at most 7. The count is
// capped at the grid's size first, so a drawn row never lies outside the grid.
void CMessageBox::ClampFirstRow() {
    const int32_t last = std::max(0, std::min(m_shownRows, int32_t(CRichText::ROWS)) - m_visibleRows);
    m_firstRow = std::clamp(m_firstRow, 0, last);
}

bool CMessageBox::Update() {
    // The base update may end the box, so the weak reference is tested before any member is read
    // again.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    if (m_shownRows > m_visibleRows) {
        CScrollBar* bar = GetScrollBar();
        const double percent = bar ? double(bar->GetScrollPercent()) : 0.0;
        // At 0 percent this comes to 0, at 100 percent to shown minus visible rows. With 10 rows,
        // 3 visible and the bar at 50 percent: 10 - 0.5 * 7 - 3 = 3.5, cut to row 3.
        const double first = double(m_shownRows) - (1.0 - percent * 0.01) * (m_shownRows - m_visibleRows) -
                             double(m_visibleRows);
        // Converting a value that is not finite, or too large, to an integer is undefined, so the
        // first becomes 0 and the rest is bounded before the cast. ClampFirstRow then holds it to
        // the real last page.
        m_firstRow = std::isfinite(first) ? int32_t(std::clamp(first, 0.0, 64.0)) : 0;
        ClampFirstRow();
    } else {
        m_firstRow = 0;
    }
    // ClearText changes m_textRows alone; the shown count and the bar's range catch up here.
    m_shownRows = m_textRows;
    UpdateRect();
    if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(m_shownRows - m_visibleRows);
    return true;
}

// With 10 rows, 3 visible and m_firstRow 7 this gives rows 7 to 9. When all rows fit it starts at
// 0, whatever m_firstRow holds. Either pointer may be null.
void CMessageBox::GetDrawnRows(int32_t* first, int32_t* count) const {
    const int32_t shown = std::min(m_shownRows, int32_t(CRichText::ROWS));
    int32_t f = 0, n = shown;
    if (shown - 1 >= m_visibleRows) {
        f = m_firstRow;
        n = std::min(m_visibleRows, shown - f);
    }
    if (first) *first = f;
    if (count) *count = std::max(0, n);
}

bool CMessageBox::Draw() {
    CWeakRef self(this);
    const int32_t width = BackgroundWidth();
    if (g_pDirect3D) {
        // The shade goes down first, so that what the base class draws and the text lie over it.
        g_pDirect3D->FillRect(m_x, m_y + 6, m_x + width, m_gripY, kShade);
        // A second coat over the scroll bar's channel, as the bar stands at x + 224. Two coats of
        // half strength leave about a quarter of what is behind.
        g_pDirect3D->FillRect(m_x + 220, m_y + 12, m_x + width, m_gripY, kShade);
    }
    CBaseWindow::Draw();
    // Tested again after the base has drawn, since the box may have been ended or hidden
    // meanwhile.
    if (!self || !IsDrawOn() || !g_pTextRenderer || !g_pDirectDraw) return true;
    int32_t first = 0, count = 0;
    GetDrawnRows(&first, &count);
    // OpenLinkAt works out the same top and left edge for its hit test; change one without the
    // other and clicks miss the drawn links.
    const int32_t top = m_y + BackgroundHeight() + 4;
    for (int32_t k = 0; k < count; ++k)
        for (const CRichTextRun& run : m_text.Row(first + k))
            g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(),
                                        m_x + MESSAGE_BOX_TEXT_LEFT + run.startColumn * kRunCellWidth,
                                        top + MESSAGE_BOX_ROW_HEIGHT * k, run.text, 0, run.colour, run.style,
                                        true);
    return true;
}

void CMessageBox::SetOkNotify(bool enabled, CMsgPort* target, uint32_t parameter) {
    m_okNotifyOn = enabled;
    m_okTarget.Set(target);
    m_okParameter = parameter;
}

void CMessageBox::SetCancelNotify(bool enabled, CMsgPort* target, uint32_t parameter) {
    m_cancelNotifyOn = enabled;
    m_cancelTarget.Set(target);
    m_cancelParameter = parameter;
}

// An empty string still counts as a text and is sent as one; only null brings back the word
// parameters.
void CMessageBox::SetNotifyText(const char* text) {
    if (text)
        m_notifyText = text;
    else
        m_notifyText.reset();
}

bool CMessageBox::SetReplyId(uint32_t id) {
    m_replyId = id;
    return true;
}

bool CMessageBox::SetTexts(const char* okReply, const char* cancelReply) {
    if (!okReply || !cancelReply) return false;
    m_okReply = okReply;
    m_cancelReply = cancelReply;
    return true;
}

void CMessageBox::SetUserWords(uint32_t first, uint32_t second) {
    m_userWords[0] = first;
    m_userWords[1] = second;
}

// Hands back the two words given to SetUserWords; they have no link to m_result or to the ports.
// Either pointer may be null.
void CMessageBox::GetResultTargets(uint32_t* first, uint32_t* second) const {
    if (first) *first = m_userWords[0];
    if (second) *second = m_userWords[1];
}

// The row count goes back to the minimum of three, not to zero. m_shownRows and the bar's range
// stay as they were until the next AddText, layout or Update.
void CMessageBox::ClearText() {
    m_text.FreeRichText();
    m_textRows = MESSAGE_BOX_MIN_ROWS;
    m_firstRow = 0;
}

// The box keeps its height: m_visibleRows is untouched, so a longer text is reached by scrolling,
// and the bar's range is set again here. At least one row is counted, even when the text fills
// none.
void CMessageBox::AddText(const char* text, uint32_t colour, CBaseWindow* linked, int32_t row) {
    m_text.ParseRichText(0, row, text, colour, 0, linked);
    m_textRows = std::max(m_text.RowsUsed(), 1);
    m_shownRows = m_textRows;
    ClampFirstRow();
    PlaceScrollBar();
}

// Brings the count into the grid's range: 0 becomes 1, and 60 becomes 40.
void CMessageBox::SetTextRows(int32_t rows) {
    m_textRows = std::clamp(rows, 1, int32_t(CRichText::ROWS));
    m_shownRows = m_textRows;
    ClampFirstRow();
    PlaceScrollBar();
}

// A reply id takes precedence: the reply is sent and the ports hear nothing, even when they are
// set. A reply text that was never given goes out as an empty string.
void CMessageBox::PostAnswer(bool ok) {
    if (m_replyId) {
        const std::optional<std::string>& reply = ok ? m_okReply : m_cancelReply;
        SendMessageBoxReply(m_replyId, reply ? reply->c_str() : "");
        return;
    }
    if (!(ok ? m_okNotifyOn : m_cancelNotifyOn)) return;
    MsgDataPtr parameter;
    // The notify text stands in for both words, so with it the receiver can tell OK from CANCEL
    // only by the extra, 1 or 0. It is copied, which leaves the box its text for a later answer.
    if (m_notifyText)
        parameter = std::make_unique<CMsgText>(*m_notifyText);
    else
        parameter = std::make_unique<CMsgWord>(ok ? m_okParameter : m_cancelParameter);
    (ok ? m_okTarget : m_cancelTarget).Post(m_kindId, MESSAGE_BOX_ANSWER, std::move(parameter), ok ? 1 : 0);
}

void CMessageBox::Answer(bool ok, bool byKey) {
    // Posted before m_result changes, so code that reads the result during the post still sees the
    // former one.
    PostAnswer(ok);
    m_result = ok ? 1 : 0;
    CButton* cancel = GetCancelButton();
    const bool cancelShown = cancel && cancel->IsDrawOn();
    // A mouse answer hides the box only with auto-close or hide-on-answer. A key hides it also
    // when CANCEL is not shown or the answer is CANCEL. So Enter on a question without auto-close
    // leaves the box up with result 1, for its owner to close.
    const bool hide = byKey ? (m_autoClose || !cancelShown || !ok) : (m_autoClose || m_hideOnAnswer);
    if (!hide) return;
    // The keys go back to the window the box stood over: a form raising a
    // notice keeps its Tab and Enter after it.
    if (g_pWindowMgr)
        g_pWindowMgr->HideHandingBackKeys(this);
    else
        Hide();
}

// Passing byKey as true makes the hiding certain: a CANCEL by key hides the box whatever its flags
// say. CANCEL need not be shown for this.
void CMessageBox::Refuse() {
    if (CButton* cancel = GetCancelButton()) cancel->Press();
    Answer(false, true);
}

bool CMessageBox::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // Links open for the left button only.
        if (button == 0) OpenLinkAt(x, y);
        // The base class gets the click even when a link has just opened, so OpenLinkAt's result
        // plays no part.
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button == 0 && (control == GetOkButton() || control == GetCancelButton())) {
        // An event off the button, or on a hidden one, gives no answer and returns true; a real
        // answer returns false.
        if (!control->IsDrawOn() || !IsClickOn(control, x, y)) return true;
        Answer(control == GetOkButton(), false);
        return false;
    }
    // The grip, the scroll bar and other mouse buttons on OK or CANCEL are left to the child
    // itself.
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CMessageBox::OnKeyDown(uint32_t key, CBaseWindow* control) {
    CButton* ok = GetOkButton();
    CButton* cancel = GetCancelButton();
    // Escape is the top window's: a box standing over the window the player
    // clicked last answers it, though that window has the keys.
    const bool escapeHere = key == plat::VK_ESCAPE && g_pWindowMgr && g_pWindowMgr->TakesEscape(this);
    // OK has to be shown: a box with no buttons, or with CANCEL alone, passes both keys on to the
    // base class.
    if ((IsActive() || escapeHere) && IsDrawOn() && ok && ok->IsDrawOn() &&
        (key == plat::VK_RETURN || key == plat::VK_ESCAPE)) {
        const bool cancelShown = cancel && cancel->IsDrawOn();
        const bool answerOk = key == plat::VK_RETURN || !cancelShown;
        if (CButton* pressed = answerOk ? ok : cancel) pressed->Press();
        Answer(answerOk, true);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// Walks runs, not windows, so a window linked from two runs is handed over twice. It covers the
// whole grid, with rows scrolled out of sight, and passes over runs whose window is gone.
template <class Fn>
void CMessageBox::ForEachLinkedWindow(Fn fn) {
    for (int32_t row = 0; row < CRichText::ROWS; ++row)
        for (const CRichTextRun& run : m_text.Row(row))
            if (auto* window = run.linked.GetAs<CBaseWindow>()) fn(run, row, window);
}

bool CMessageBox::OpenLinkAt(int32_t x, int32_t y) {
    int32_t first = 0, count = 0;
    GetDrawnRows(&first, &count);
    const int32_t top = m_y + BackgroundHeight() + 4;
    CBaseWindow* clicked = nullptr;
    ForEachLinkedWindow([&](const CRichTextRun& run, int32_t row, CBaseWindow* window) {
        // The walk cannot be stopped early, so once a run is hit the rest are skipped and the
        // first hit wins. Rows that are not drawn cannot be clicked.
        if (clicked || row < first || row >= first + count) return;
        const int32_t left = m_x + MESSAGE_BOX_TEXT_LEFT + run.startColumn * kRunCellWidth;
        // Counted in bytes, so a two-byte character takes two cells: a run of 5 bytes is 30 pixels
        // wide.
        const int32_t length = int32_t(std::strlen(run.text));
        const int32_t rowTop = top + MESSAGE_BOX_ROW_HEIGHT * (row - first);
        if (x >= left && x < left + length * kRunCellWidth && y >= rowTop && y < rowTop + kRunHeight)
            clicked = window;
    });
    if (!clicked) return false;
    // Leaves at most one of the box's linked windows open. Windows are compared, not runs, so
    // another run linked to the clicked window does not hide it.
    ForEachLinkedWindow([clicked](const CRichTextRun&, int32_t, CBaseWindow* window) {
        if (window != clicked) window->Hide();
    });
    // At the pointer, moved left and up as far as it takes to stand wholly
    // on the screen.
    const ScreenPoint fit = FitOnScreen(x, y, clicked->ImageWidth(), clicked->ImageHeight());
    clicked->SetPosition(fit.x, fit.y);
    clicked->Show();
    return true;
}

bool CMessageBox::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    CButton* grip = GetGrip();
    if (!control || control != grip) return CBaseWindow::OnMouseMove(button, x, y, control);
    ICursorObject* cursor = WindowCursor();
    CDragObject* held = cursor ? cursor->GetHeldObject() : nullptr;
    // The cursor holds something else, so the grip stays where it is.
    if (held && held != grip && held != this) return true;
    // The pointer resting on the grip had the cursor hold the box: the
    // grip's drag takes over once it is pressed.
    if (held == this && grip->GetPressedButton() == 0) cursor->DropIfHeld(this);
    const int32_t before = grip->GetY();
    const bool moved = !grip->OnMouseMove(button, x, y, nullptr);
    const int32_t after = grip->GetY();
    // With no change in height the grip's own return value is passed on and the layout is left
    // alone.
    if (after == before) return !moved;
    // Rows between the background and the strip the layout leaves under them.
    const int32_t rows = (after - m_y - BackgroundHeight() - ButtonStrip()) / MESSAGE_BOX_ROW_HEIGHT;
    // With the background ending at y 240 and buttons shown, a grip at 320 gives (320 - 240 - 18)
    // / 14 = 4 rows. Dragged up to fewer than three rows, the box snaps to three; dragged down to
    // the text's end or past it, it snaps to the full text. Relayout then puts the grip back on a
    // whole-row place. In between, the grip stays where the pointer left it.
    if (rows < MESSAGE_BOX_MIN_ROWS && after < before) {
        m_visibleRows = MESSAGE_BOX_MIN_ROWS;
        Relayout();
    } else if (rows >= m_textRows && after > before) {
        m_visibleRows = std::max(m_textRows, MESSAGE_BOX_MIN_ROWS);
        Relayout();
    } else {
        m_visibleRows = std::max(rows, MESSAGE_BOX_MIN_ROWS);
        // No layout runs in this case, so the grip's place is stored by hand; the rectangle, the
        // shade and the scroll bar all end at m_gripY. The next SetPosition works it out anew from
        // whole rows.
        m_gripY = after;
        UpdateRect();
    }
    ClampFirstRow();
    PlaceScrollBar();
    return false;
}

bool CMessageBox::Hide() {
    CBaseWindow::Hide();
    ForEachLinkedWindow([](const CRichTextRun&, int32_t, CBaseWindow* window) { window->Hide(); });
    return true;
}

// The caller's second argument is dropped: the base class is given false whatever was asked.
bool CMessageBox::SetActive(bool active, bool) {
    return CBaseWindow::SetActive(active, false);
}

void CMessageBox::CentreOnScreen() {
    // By the box's picture, not the rows and grip below it.
    const FrameSize frame = GetFrameSize();
    // In an 800 by 600 frame a picture of 240 by 40 goes to 400 - 120 = 280 and 300 - 20 = 280.
    // SetPosition may still move the box up to keep the grip on the screen.
    SetPosition(frame.width / 2 - BackgroundWidth() / 2, frame.height / 2 - BackgroundHeight() / 2);
}

// The row and text are settled before the box is touched, so a graded value without a notice
// leaves the box as it was.
bool CMessageBox::ShowTradeNotice(TradeNotice notice, uint32_t value) {
    struct Row {
        int row;
        bool cancel;
        uint32_t boxId;
        const char* sound;
    };
    // The starting values serve the plain and graded notices: OK only, box id 30, no sound. Cases
    // that set just the row keep the rest.
    Row r{58, false, 30, nullptr};
    std::string text;
    switch (notice) {
        case TradeNotice::kPlain1:
            break;
        case TradeNotice::kQuestion:
            r = {59, true, 3, nullptr};
            break;
        case TradeNotice::kDealDone:
            r = {60, false, 6, "DealSuccess"};
            break;
        case TradeNotice::kDealRefused:
            r = {62, false, 5, "DealFailed"};
            break;
        case TradeNotice::kGraded: {
            // The first limit above the value wins: 9 gives row 66, 10 gives row 67 and 100 gives
            // row 72. From 101 on none matches, and of those values only 128 and 129 have a row.
            constexpr uint32_t kLimits[] = {10, 20, 40, 60, 80, 90, 101};
            int row = -1;
            for (int i = 0; i < 7 && row < 0; ++i)
                if (value < kLimits[i]) row = 66 + i;
            if (value == 128 || value == 129) row = 73;
            if (row < 0) return false;  // no notice says anything of the other values
            r.row = row;
            break;
        }
        case TradeNotice::kMixFailed:
            r = {74, false, 30, "MixFailed"};
            break;
        case TradeNotice::kMixSucceeded: {
            r = {75, false, 30, "MixSuccess"};
            // The value is an item id here. Without the item or its table, text stays empty and
            // the code below loads row 76.
            CItemObject* made = g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(value) : nullptr;
            if (made)
                text = FormatTableText(GetTableText(kTradeTextTable, 75), {made->GetText3()});
            else
                r.row = 76;
            break;
        }
        case TradeNotice::kPlain2:
            r.row = 63;
            break;
        case TradeNotice::kPlain3:
            r.row = 77;
            break;
        case TradeNotice::kPlain4:
            r.row = 78;
            break;
        case TradeNotice::kQuestion2:
            r = {79, true, 7, nullptr};
            break;
    }
    if (text.empty()) {
        const char* format = GetTableText(kTradeTextTable, r.row);
        // Rows 59 and 79 have the value put into them; the others are shown as they stand.
        text = r.row == 59 || r.row == 79 ? FormatTableText(format, {value}) : std::string(format);
    }
    SetButtons(true, r.cancel, 0);
    CentreOnScreen();
    Show();
    SetActive(true, false);
    // The same box serves one notice after another, and AddText writes into the grid without
    // emptying it, so the earlier text has to go first.
    ClearText();
    AddText(text.c_str(), kRichWhite);
    SetKindId(r.boxId);
    if (r.sound) PlayUiSound(r.sound);
    return true;
}

// ---- CAutoHideMessageBox ----

CAutoHideMessageBox::CAutoHideMessageBox(const char* text) {
    // The base part alone: this class's Create starts from m_given, which Init has yet to fill.
    CBaseWindow::Create();
    Init(text);
}

CAutoHideMessageBox::~CAutoHideMessageBox() {
    CAutoHideMessageBox::Release();
}

std::string CAutoHideMessageBox::CopyNoticeText(const char* text) {
    static constexpr char kBreak[] = "</r>";
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p && out.size() < TEXT_MAX;) {
        if (std::strncmp(p, kBreak, 4) == 0) {
            // Spaces until what follows starts the next line as the box lays
            // its text out (a line holds one byte fewer than the columns).
            CTextLineBuffer layout;
            auto nextStartsLine = [&] {
                // Tries one more space on a copy: if the line count rises, the current line is
                // full and the padding is done.
                const int32_t lines = layout.CountLines(out.c_str(), COLUMNS, true);
                return layout.CountLines((out + ' ').c_str(), COLUMNS, true) > lines;
            };
            while (out.size() < TEXT_MAX && !nextStartsLine()) out += ' ';
            // The padding counts against the 255 bytes: at 53 bytes a line, four broken lines
            // already use 212.
            p += 4;
            continue;
        }
        const char* next = plat::CharNextA(p);
        // The step covers a two-byte character whole, so one that would end at byte 256 is left
        // out, not cut in half.
        if (out.size() + size_t(next - p) > TEXT_MAX) break;
        out.append(p, next);
        p = next;
    }
    return out;
}

bool CAutoHideMessageBox::Init(const char* text) {
    m_keepOnScreen = 0;
    m_draggable = 0;
    // Kept as given, before breaks and cutting, so that Create can make the box again from it.
    m_given = text ? text : "";
    const uint32_t image = FindAniByName(AUTOHIDE_IMAGE_NAME);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, AUTOHIDE_MESSAGE_BOX_NAME, image, image == 0);
    // Without its background the box still times out and hides.
    CAniObject* picture = GetAniObject();
    if (picture) {
        picture->SetMotion(2);
        picture->SetDirection(2);
        picture->SetUnderlay(false);
    }
    SetKindId(0);
    const CDisplaySettings& screen = GetDisplaySettings();
    SetPosition(screen.screenWidth / 2 - ImageWidth() / 2, screen.screenHeight / 3);
    m_lines = std::make_unique<CTextLineBuffer>();
    m_timeout = BASE_TIMEOUT_MS;
    m_textCopy.clear();
    if (text) {
        m_textCopy = CopyNoticeText(text);
        // The same as 2,500 + 20 a byte: 50 bytes stay 3,500 ms. The given text is counted, not
        // the shown copy, so 300 bytes give 8,500 ms although at most 255 are shown.
        m_timeout = (5 * uint32_t(std::strlen(text)) + 625) * 4;
    }
    // The time runs from here, not from the first draw.
    m_startTime = plat::timeGetTime();
    return picture != nullptr;
}

bool CAutoHideMessageBox::Create() {
    // A copy, because Init assigns to m_given and must not read its text from there. A box first
    // made from null comes back with an empty text and the same 2,500 ms.
    const std::string text = m_given;
    CBaseWindow::Create();
    return Init(text.c_str());
}

bool CAutoHideMessageBox::Release() {
    // Draw tests m_lines, so a released box draws no text.
    m_lines.reset();
    return CBaseWindow::Release();
}

const char* CAutoHideMessageBox::GetText() const {
    return m_textCopy.c_str();
}

bool CAutoHideMessageBox::UpdateRect() {
    return CBaseWindow::UpdateRect();
}

bool CAutoHideMessageBox::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // The unsigned difference stays right when the millisecond counter wraps round, after about
    // 49.7 days.
    if (plat::timeGetTime() - m_startTime <= m_timeout) return true;
    if (g_pWindowMgr)
        g_pWindowMgr->HideHandingBackKeys(this);
    else
        Hide();
    return true;
}

bool CAutoHideMessageBox::Draw() {
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !m_lines || !IsDrawOn()) return true;
    // The result serves as the index of the last line, hence the + 1: an index of 6 means 7 lines,
    // of which 5 are drawn.
    const int32_t last = m_lines->LayoutLines(m_textCopy.c_str(), COLUMNS, true, true);
    m_lines->DrawLines(0, m_x, m_y + 21, COLUMNS, std::min(last + 1, LINES), m_textCopy.c_str(), 0, true, 0,
                       0);
    return true;
}

bool CAutoHideMessageBox::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    return DefaultReturnTrue(button, x, y, control);
}

bool CAutoHideMessageBox::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    return DefaultReturnTrue(button, x, y, control);
}

// ---- Flags and the disconnect notice ----

bool CMessageBoxFlags::IsAutoClose(CBaseWindow* box) {
    // Null and windows of another class, CAutoHideMessageBox among them, fail the cast and count
    // as not set.
    auto* messageBox = dynamic_cast<CMessageBox*>(box);
    return messageBox && messageBox->IsAutoClose();
}

bool CMessageBoxFlags::IsKept(CBaseWindow* box) {
    auto* messageBox = dynamic_cast<CMessageBox*>(box);
    return messageBox && messageBox->IsKept();
}

void CDisconnectNotice::Show() {
    if (!g_pWindowMgr) return;
    // The same loss reported twice (the main window and the session) shows one box.
    if (CMessageBox* shown = GetBox(); shown && shown->IsDrawOn()) return;
    auto* box = new CMessageBox;
    box->SetButtons(true, false, 0);
    box->CentreOnScreen();
    box->Show();
    box->SetActive(true, false);
    box->AddText(GetTableText(kDisconnectTable, kDisconnectRow), kRichWhite);
    box->SetKindId(MESSAGE_BOX_DISCONNECT_KIND);
    // Without a scene to tell, the box still shows, but its OK posts nothing.
    if (g_pMainMgr)
        if (CBaseObject* scene = g_pMainMgr->FindChildByKind(0))
            box->SetOkNotify(true, scene->GetPort(), MESSAGE_BOX_DISCONNECT_KIND);
    g_pWindowMgr->AddChild(box);
    // A weak reference, so GetBox gives null once the box is gone and the next loss shows a new
    // one. A box that is merely hidden does not stop that either.
    m_box.Assign(box);
}

// The result is tested so that a question already answered but still on the screen does not post a
// second answer as its owner closes.
void CMessageBox::OnOwnerClosed() {
    CButton* cancel = GetCancelButton();
    if (IsDrawOn() && m_result == MESSAGE_BOX_RESULT_NONE && cancel && cancel->IsDrawOn())
        Dismiss();
    else
        Hide();
}

// Takes the box over: it is deleted when the manager does not accept it, so callers go on with the
// returned pointer, not their own.
CMessageBox* RaiseMessageBox(CBaseWindow* owner, CMessageBox* box) {
    if (!box) return nullptr;
    if (!g_pWindowMgr || !g_pWindowMgr->AddChild(box)) {
        delete box;
        return nullptr;
    }
    box->SetOwner(owner);
    box->SetActive(true, false);
    return box;
}

CMessageBox* ShowOkBox(CBaseWindow* owner, const char* text) {
    // Tested before the box is made, since without a manager it would be deleted at once.
    if (!g_pWindowMgr) return nullptr;
    return RaiseMessageBox(owner, new CMessageBox(text, true, false, true, 0));
}

CMessageBox* COwnQuestions::Keep(CMessageBox* box) {
    if (!box) return nullptr;
    // Drops references to boxes already gone, so the list does not grow with each question asked.
    std::erase_if(m_boxes, [](const CWeakRef& ref) { return !ref; });
    m_boxes.emplace_back(box);
    return box;
}

// When two kept boxes share a kind id, the one kept first is returned.
CMessageBox* COwnQuestions::Find(uint32_t kindId) const {
    for (const CWeakRef& ref : m_boxes)
        if (auto* box = ref.GetAs<CMessageBox>(); box && box->GetKindId() == kindId) return box;
    return nullptr;
}

void COwnQuestions::CloseAnswered() {
    std::vector<CWeakRef> boxes;
    // Swapped out first, so that closing a box may lead back into this object without changing the
    // vector being walked. Unanswered boxes are put back one by one.
    boxes.swap(m_boxes);
    for (CWeakRef& ref : boxes) {
        auto* box = ref.GetAs<CMessageBox>();
        if (!box) continue;
        // Judged by the result alone: a hidden box that has no answer stays kept.
        if (box->GetResult() == MESSAGE_BOX_RESULT_NONE)
            m_boxes.push_back(std::move(ref));
        else if (g_pWindowMgr)
            g_pWindowMgr->CloseWindow(box);
    }
}

void COwnQuestions::CloseAll() {
    std::vector<CWeakRef> boxes;
    // The list is empty before the first box closes, so Find gives null for these boxes from then
    // on.
    boxes.swap(m_boxes);
    for (const CWeakRef& ref : boxes)
        if (auto* box = ref.GetAs<CBaseWindow>(); box && g_pWindowMgr) g_pWindowMgr->CloseWindow(box);
}
