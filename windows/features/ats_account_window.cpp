/*
 * Puts together one transfer of money and bag items to a named character: the left pane starts
 * with copies of the bag's items, and the right pane gathers what is to go. Entries are matched by
 * bag slot, so moving pieces changes counts in this window and not the bag's own icons. The
 * transfer button raises a question, and its answer comes back through ProcessMessages before
 * SendTransfer builds the request from the right pane. m_busy marks the time the question is open
 * and blocks drops meanwhile. An item emptied by a move waits in m_removed until the next Update,
 * because it may be removed from inside its own update.
 */
#include "windows/features/ats_account_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/slot_object_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/tooltip_window.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kAtsAccountClose[] = "ITEM_ATS_CLOSE_BUTTON";
constexpr char kFunction[] = "ITEM_ATS_FUNC_BUTTON";
constexpr char kTransfer[] = "ITEM_ATS_TRANS_BUTTON";
constexpr char kAtsAccountSort[] = "ITEM_ATS_SORT_BUTTON";
constexpr char kAtsAccountNameBox[] = "ITEM_ATS_NAME_EDIT";
constexpr char kAmountBox[] = "ITEM_ATS_MONEY_EDIT";
constexpr int kAtsAccountTexts = 14;
// Indexed by button id, as are kFunctionFrames and kFunctionPlaces. What each id does is fixed by
// the switch in OnControlEvent, so a reordering has to touch all four.
constexpr int kFunctionTipRows[ATS_FUNCTION_BUTTONS] = {575, 578, 574, 577, 573, 576};
constexpr int kConfirmRow = 579, kUntransferableRow = 580, kCashRow = 742;
// Our own row: a request the session cannot carry is refused with it.
constexpr int kAtsAccountTooManyRow = 5750;
constexpr uint8_t kFunctionFrames[ATS_FUNCTION_BUTTONS] = {3, 4, 5, 6, 7, 8};
constexpr uint8_t kAtsAccountSortFrames[ATS_SORT_BUTTONS] = {9, 10, 9, 10};
// Buttons 0 and 1 sort the left pane, 2 and 3 the right. The first of each pair uses mode 1, the
// second mode 0.
constexpr uint32_t kSortModes[ATS_SORT_BUTTONS] = {1, 0, 1, 0};
constexpr uint32_t kGrey = 0x888888;
constexpr uint32_t kTipParameter = 1000;
constexpr uint32_t kEditChars = 16;
constexpr int kAtsAccountNameBytes = 15;
constexpr uint32_t kEnter = 13;
// Where things sit on the body picture.
struct Place {
    int32_t x, y;
};
// Stands in for the picture's size in UpdateRect when the window has no picture.
constexpr int32_t kAtsAccountWidth = 520, kAtsAccountHeight = 290;
constexpr Place kClosePlace{499, 5}, kTransferPlace{205, 262}, kHighlightPlace{230, 186};
constexpr Place kFunctionPlaces[ATS_FUNCTION_BUTTONS] = {{228, 91},  {271, 91},  {228, 119},
                                                         {271, 119}, {228, 148}, {271, 148}};
constexpr int32_t kAtsAccountSortX[ATS_SORT_BUTTONS] = {63, 131, 361, 429}, kAtsAccountSortY = 95;
// Each pane: its zone, its scroll bar, and where its rows draw.
struct PaneLayout {
    int32_t zoneLeft, zoneRight;
    int32_t barLeft, barRight;
    int32_t iconX, countRight, nameCentre, totalX;
};
// Indexed by ATS_LEFT and ATS_RIGHT. Other code finds the opposite pane as 1 - pane, so those two
// have to stay 0 and 1.
constexpr PaneLayout kPanes[2] = {{16, 200, 205, 210, 28, 179, 98, 149},
                                  {313, 498, 501, 506, 325, 475, 397, 453}};
constexpr int32_t kZoneTop = 122, kZoneBottom = 215, kBarTop = 121, kBarBottom = 221;
// Rows are drawn and pressed kAtsAccountRowPitch apart, from kAtsAccountRowOrigin.
constexpr int32_t kAtsAccountRowOrigin = 125, kAtsAccountRowPitch = 25, kAtsAccountIconY = 134,
                  kAtsAccountTextY = 126, kTotalY = 226;

template <class T>
int AtsAccountCompare(T a, T b) {
    // Built on less-than alone: subtracting unsigned values to get the sign could wrap.
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string PlayerName() {
    CChar* player = PlayerChar();
    // Zeroed first, so the result is an empty name when there is no player or no character
    // manager.
    char name[64] = {};
    if (player && g_pCharMgr) g_pCharMgr->GetCharName(player->GetCharId(), name, sizeof name);
    return name;
}

}  // namespace

// Orders by having the byte-41 field, then by that byte, then by byte 6, then by item row. Null
// icons go last.
int CompareAtsItems(const CItemIcon* a, const CItemIcon* b, uint32_t mode) {
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    // Without a player, mode 0 treats all items as equal, and the stable sort then leaves their
    // order alone.
    if (mode == 0 && !PlayerChar()) return 0;
    const bool ea = a->HasByte41(), eb = b->HasByte41();
    // Mode 1 puts items with byte 41 first, mode 0 last. If a has it and b has not, mode 1 gives
    // -1 and mode 0 gives 1.
    if (ea != eb) return (ea == (mode == 1)) ? -1 : 1;
    int c = 0;
    // Past the test above both items agree on having byte 41, so checking one of them is enough
    // before reading it from both.
    if (ea && (c = AtsAccountCompare(a->GetByte41(), b->GetByte41())) != 0) return c;
    if ((c = AtsAccountCompare(a->GetByte6(), b->GetByte6())) != 0) return c;
    // Equal keys are equal: the order stays a strict weak one for the sort.
    return AtsAccountCompare(a->GetItemRow(), b->GetItemRow());
}

// Needs the account state, which LoadInventory and MovePieces give their copies, a real bag slot,
// a colour class from 0 to 2 and no cash-drop mark. The pane greys out what fails this, and
// MoveAllToRight passes over it.
bool IsAtsTransferable(const CItemIcon& item) {
    const uint8_t colour = item.GetColorClass();
    return item.GetState() == ITEM_IN_ACCOUNT && item.GetSlotIndex() >= 0 && colour <= 2 &&
           !item.IsCanDropCash();
}

bool FitsAtsRequest(size_t nameBytes, size_t entries) {
    // Seven fixed bytes, the name, and two bytes for each entry, its slot and its count. A 16-byte
    // name with 73 entries takes 7 + 16 + 146 = 169 bytes.
    return 7 + nameBytes + 2 * entries <= ATS_REQUEST_LIMIT;
}

CATSAccountWin::CATSAccountWin() {
    m_tip = std::make_unique<CToolTipWindow>();
    CATSAccountWin::Create();
}

CATSAccountWin::~CATSAccountWin() {
    CATSAccountWin::Release();
}

bool CATSAccountWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, ACCOUNT_WINDOW_NAME, ATS_ANIMATION, false);
    ShowWindowPicture(*this, 0, 2);
    SetKindId(0);
    m_draggable = 1;
    m_keepOnScreen = 1;
    m_pickable = 1;  // items are dropped on it
    m_doubleClickAsClick = 0;
    m_highlight = MakeWindowImage(ATS_ANIMATION, 2, 2);
    CreateEditBoxes();
    CreateButtons();
    CreateScrollBars();
    // Follows the creation of the controls, since SetPosition places them along with the window.
    CATSAccountWin::SetPosition(0, 0);
    ClearPanes();
    m_sortMode[ATS_LEFT] = m_sortMode[ATS_RIGHT] = 0;
    m_visibleRows = ATS_VISIBLE_ROWS;
    CBaseWindow::Hide();
    return true;
}

void CATSAccountWin::CreateButtons() {
    m_close.Assign(MakeChildButton(kAtsAccountClose, this, FindAniByName("CommonIcons"), 1));
    // The six buttons share one name, so a click is matched by pointer through GetFunctionButton
    // and not by name. The same holds for the sort buttons below.
    for (int32_t i = 0; i < ATS_FUNCTION_BUTTONS; ++i) {
        CButton* b = MakeChildButton(kFunction, this, ATS_ANIMATION, kFunctionFrames[i]);
        if (b) {
            b->SetKindId(uint32_t(i));
            b->SetToolTip(true, GetTableText(kAtsAccountTexts, kFunctionTipRows[i]), kTipParameter);
        }
        m_function[i].Assign(b);
    }
    m_transfer.Assign(MakeChildButton(kTransfer, this, ATS_ANIMATION, 1));
    for (int32_t i = 0; i < ATS_SORT_BUTTONS; ++i) {
        CButton* b = MakeChildButton(kAtsAccountSort, this, ATS_ANIMATION, kAtsAccountSortFrames[i]);
        if (b) b->SetKindId(uint32_t(i));
        m_sort[i].Assign(b);
    }
}

void CATSAccountWin::CreateEditBoxes() {
    for (auto [ref, name] : {std::pair{&m_nameBox, kAtsAccountNameBox}, {&m_amountBox, kAmountBox}}) {
        auto* box = static_cast<CEditBox*>(MakeWindowControl(name, CONTROL_EDIT_BOX));
        if (!box) continue;
        box->SetMaxLength(kEditChars);
        box->SetTextColor(kWhite);
        // The window sees the box's keys first: Enter ends the typing (the
        // box's own Enter would empty it).
        box->m_forwardToParent = 1;
        AddChild(box);
        box->SetActive(false, true);
        ref->Assign(box);
    }
    // The first range argument is the upper bound. It stays 0 until LoadInventory raises it to the
    // player's money, so no amount can be entered before that is known.
    if (CEditBox* amount = GetAmountBox()) {
        amount->SetNumeric(true);
        amount->SetValueRange(0, 0);
        amount->SetText("0");
    }
}

void CATSAccountWin::CreateScrollBars() {
    const char* names[2] = {"ATS_WIN_SCROLLBAR1", "A_WIN_SCROLLBAR2"};
    for (int pane : {ATS_LEFT, ATS_RIGHT}) {
        CScrollBar* bar = MakeChildScrollBar(
            this, names[pane],
            {"ATS_WIN_SCROLL_BUTTON_UP", "ATS_WIN_SCROLL_BUTTON_DN", "ATS_WIN_SCROLL_BUTTON_DRAG"});
        if (bar) {
            bar->SetKindId(uint32_t(pane));
            bar->SetMaximum(0);
        }
        m_scrollBar[pane].Assign(bar);
    }
}

// The item copies are dropped before the base class releases the window they were shown in.
bool CATSAccountWin::Release() {
    ClearPanes();
    m_highlight.reset();
    return CBaseWindow::Release();
}

// The controls are held through weak references, so these getters give null once a control is
// gone, and callers test each result.
CEditBox* CATSAccountWin::GetNameBox() const {
    return m_nameBox.GetAs<CEditBox>();
}

CEditBox* CATSAccountWin::GetAmountBox() const {
    return m_amountBox.GetAs<CEditBox>();
}

CButton* CATSAccountWin::GetTransferButton() const {
    return m_transfer.GetAs<CButton>();
}

CButton* CATSAccountWin::GetCloseButton() const {
    return m_close.GetAs<CButton>();
}

CButton* CATSAccountWin::GetFunctionButton(int32_t id) const {
    return id >= 0 && id < ATS_FUNCTION_BUTTONS ? m_function[id].GetAs<CButton>() : nullptr;
}

CButton* CATSAccountWin::GetSortButton(int32_t id) const {
    return id >= 0 && id < ATS_SORT_BUTTONS ? m_sort[id].GetAs<CButton>() : nullptr;
}

// The pane is used as an index unchecked: pass ATS_LEFT or ATS_RIGHT.
CScrollBar* CATSAccountWin::GetScrollBar(int pane) const {
    return m_scrollBar[pane].GetAs<CScrollBar>();
}

CItemIcon* CATSAccountWin::ItemAt(int pane, int32_t index) const {
    // Gives null past either end of the pane, which DrawPane uses as its stop and GetItemAtPointer
    // as "no item here".
    return index >= 0 && index < Count(pane) ? m_panes[pane][size_t(index)].get() : nullptr;
}

bool CATSAccountWin::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Both far edges are inclusive: at x = 0 a width of 520 ends at 519.
    m_rect = WindowRect{m_x, m_y, m_x + kAtsAccountWidth - 1, m_y + kAtsAccountHeight - 1};
    return true;
}

bool CATSAccountWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (auto* b = GetCloseButton()) b->SetPosition(x + kClosePlace.x, y + kClosePlace.y);
    for (int32_t i = 0; i < ATS_FUNCTION_BUTTONS; ++i)
        if (CButton* b = GetFunctionButton(i))
            b->SetPosition(x + kFunctionPlaces[i].x, y + kFunctionPlaces[i].y);
    if (auto* b = GetTransferButton()) b->SetPosition(x + kTransferPlace.x, y + kTransferPlace.y);
    for (int32_t i = 0; i < ATS_SORT_BUTTONS; ++i)
        if (CButton* b = GetSortButton(i)) b->SetPosition(x + kAtsAccountSortX[i], y + kAtsAccountSortY);
    if (CEditBox* box = GetNameBox()) {
        box->SetPosition(x + 340, y + 41);
        // The rectangle is in screen coordinates, so it has to be set again on each move.
        // OnControlEvent compares clicks with the box's place to open it for typing.
        box->SetInputRect(true, x + 340, y + 40, x + 513, y + 54);
    }
    if (CEditBox* box = GetAmountBox()) {
        box->SetPosition(x + 340, y + 61);
        box->SetInputRect(true, x + 340, y + 59, x + 513, y + 73);
    }
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        if (CScrollBar* bar = GetScrollBar(pane))
            bar->SetBarRect(x + kPanes[pane].barLeft, y + kBarTop, x + kPanes[pane].barRight, y + kBarBottom);
    return true;
}

// ---- Showing and hiding ----

void CATSAccountWin::ClearPanes() {
    for (auto& pane : m_panes) pane.clear();
    // Frees the items kept back by RemoveItem as well, so this must not run from inside the update
    // of one of them.
    m_removed.clear();
}

bool CATSAccountWin::Show() {
    CBaseWindow::Show();
    ClearPanes();
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        if (CScrollBar* bar = GetScrollBar(pane)) {
            bar->SetMaximum(0);
            bar->SetScrollPos(0);
        }
    // A question still open from the last visit goes with it.
    m_confirmBox.CloseAll();
    m_busy = 0;
    // So would an amount one of its items asks for.
    for (const auto& pane : m_panes)
        for (const auto& item : pane)
            if (item) item->ReleaseQuestions();
    // Off until an Update finds a name and something to send.
    SetTransferEnabled(false);
    if (CEditBox* box = GetAmountBox()) box->SetText("0");
    if (CEditBox* box = GetNameBox()) box->SetText("");
    SetEditBoxesInput(true);
    // Comes after the panes and boxes are emptied: it fills the left pane and sets the amount's
    // upper limit from the money the player has now.
    LoadInventory();
    // The storage's fee question (answered no) and the storage itself give way.
    if (g_pWindowMgr)
        if (CBaseWindow* deposit = g_pWindowMgr->FindWindowByName(DEPOSIT_WINDOW_NAME, 0, true)) {
            if (auto* storage = dynamic_cast<IDepositWindow*>(deposit)) storage->RefuseFee();
            g_pWindowMgr->CloseWindow(deposit);
        }
    // Taken here and given back in Hide, so a new way of closing the window has to go through Hide
    // or the player's item windows stay locked.
    SetPlayerItemWindowLocks(true);
    return true;
}

bool CATSAccountWin::Hide() {
    // Answered after the window has gone, the question would still send.
    m_confirmBox.CloseAll();
    m_busy = 0;
    // A box left with the keyboard would take what the player types next.
    for (CEditBox* box : {GetNameBox(), GetAmountBox()})
        if (box && box->IsActiveFlag()) box->SetActive(false, true);
    CBaseWindow::Hide();
    SetPlayerItemWindowLocks(false);
    // Draw normally clears this text but returns early for a hidden window, so the last item name
    // would otherwise remain set.
    if (m_tip) m_tip->SetText("", kWhite);
    return false;
}

void CATSAccountWin::SetEditBoxesInput(bool on) {
    for (CEditBox* box : {GetNameBox(), GetAmountBox()}) {
        if (!box) continue;
        // The keyboard is let go in both cases: a box that is shown again waits for a click before
        // it takes typing.
        box->SetActive(false, true);
        if (on) {
            box->Show();
        } else {
            box->Hide();
            // Drawing is switched back on after Hide, so the typed name stays visible under the
            // question while the box takes no input.
            box->SetDrawOn(true);
        }
    }
}

void CATSAccountWin::LoadInventory() {
    CCharData* data = PlayerData();
    if (!data) return;
    // Limits the amount that can be typed to the money the player holds.
    if (CEditBox* box = GetAmountBox()) box->SetValueRange(data->m_values[VALUE_MONEY], 0);
    CSlotObjectMgr* bag = data->Container();
    if (bag)
        for (CMsgObject* child : bag->Children()) {
            auto* item = dynamic_cast<CItemIcon*>(child);
            // Passes over children that are not items and items without a bag slot, and stops
            // adding once the pane is full.
            if (!item || item->GetSlotIndex() < 0 || Count(ATS_LEFT) >= ATS_PANE_CAPACITY) continue;
            // The pane owns a copy, so its count and state can change freely while the bag keeps
            // its own icon. The copied slot index ties it to the bag and later goes into the
            // request.
            std::unique_ptr<CItemIcon> copy(item->Clone());
            copy->SetState(ITEM_IN_ACCOUNT);
            m_panes[ATS_LEFT].push_back(std::move(copy));
        }
    // Also reached when there is no bag, so the scroll bars are set for empty panes too.
    AfterPaneChange();
}

// ---- The panes ----

void CATSAccountWin::SortPanes() {
    for (int pane : {ATS_LEFT, ATS_RIGHT}) {
        const uint32_t mode = m_sortMode[pane];
        // Stable, so items that compare equal keep their order and rows do not swap places when
        // the panes are sorted again.
        std::stable_sort(m_panes[pane].begin(), m_panes[pane].end(),
                         [mode](const std::unique_ptr<CItemIcon>& a, const std::unique_ptr<CItemIcon>& b) {
                             return CompareAtsItems(a.get(), b.get(), mode) < 0;
                         });
    }
}

void CATSAccountWin::AfterPaneChange() {
    SortPanes();
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        if (CScrollBar* bar = GetScrollBar(pane)) {
            // The bar's range is the number of items beyond the visible rows, and 0 when they all
            // fit. A position past the new end is pulled back after the pane shrinks.
            const int32_t maximum = std::max(Count(pane) - ATS_VISIBLE_ROWS, 0);
            bar->SetMaximum(maximum);
            if (bar->GetScrollPos() > float(maximum)) bar->SetScrollPos(float(maximum));
        }
}

void CATSAccountWin::SetSortMode(int pane, uint32_t mode) {
    m_sortMode[pane] = mode;
    // Sorts both panes, though one mode changed; the other is already in order and the stable sort
    // leaves it as it was. The counts stay the same, so the scroll bars need no change.
    SortPanes();
}

// Compares addresses, so it finds only this window's own copies: a bag icon, or an item already
// moved to m_removed, gives -1. The index is written only when the item is found.
int CATSAccountWin::FindPane(const CItemIcon* item, size_t* index) const {
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        for (size_t i = 0; i < m_panes[pane].size(); ++i)
            if (m_panes[pane][i].get() == item) {
                if (index) *index = i;
                return pane;
            }
    return -1;
}

void CATSAccountWin::RemoveItem(int pane, size_t index) {
    CItemIcon* item = m_panes[pane][index].get();
    // The cursor may be holding this very item, and it has to let go before the item leaves the
    // pane.
    if (ICursorObject* cursor = WindowCursor(); cursor && cursor->GetHeldObject() == item)
        cursor->SetPointedObject(nullptr);
    // Moved out instead of destroyed: DropItem can run inside this item's own update, which still
    // needs the object when it returns.
    m_removed.push_back(std::move(m_panes[pane][index]));
    m_panes[pane].erase(m_panes[pane].begin() + ptrdiff_t(index));
}

void CATSAccountWin::MovePieces(int from, size_t index, uint32_t count) {
    const int to = 1 - from;
    CItemIcon* source = m_panes[from][index].get();
    CItemIcon* merged = nullptr;
    // Pieces from one bag slot are kept in one entry for each pane, so the request does not name a
    // slot twice.
    for (const auto& entry : m_panes[to])
        if (entry->GetSlotIndex() == source->GetSlotIndex()) merged = entry.get();
    // Asking for 100 of 80 pieces moves 80. With 200 already in the right-pane entry, only 255 -
    // 200 = 55 go and 25 stay. The inner minimum below keeps the unsigned subtraction from
    // wrapping if that entry is over the limit.
    uint32_t moved = std::min(count, source->GetCount());
    // A right-pane entry goes out as one byte: it never holds more than 255.
    if (to == ATS_RIGHT)
        moved = std::min(moved, ATS_MAX_PIECES - std::min(merged ? merged->GetCount() : 0, ATS_MAX_PIECES));
    if (moved == 0) return;
    if (merged) {
        merged->SetCount(merged->GetCount() + moved);
    } else {
        // Leaves before the source is reduced, so a full pane loses no pieces.
        if (Count(to) >= ATS_PANE_CAPACITY) return;
        std::unique_ptr<CItemIcon> copy(source->Clone());
        copy->SetState(ITEM_IN_ACCOUNT);
        copy->SetCount(moved);
        m_panes[to].push_back(std::move(copy));
    }
    // Reduced only after the other pane has taken the pieces, which keeps the total of both
    // entries the same.
    source->SetCount(source->GetCount() - moved);
    // Erasing shifts the later items down by one, so the caller's index then stands for the next
    // item.
    if (source->GetCount() == 0) RemoveItem(from, index);
}

bool CATSAccountWin::IsDropToOtherPane(CItemIcon* item, int32_t x, int32_t y) {
    if (m_busy) return false;
    const int pane = FindPane(item);
    if (pane < 0) return false;
    // Only the opposite pane's zone counts. Letting go over the item's own pane, or outside both,
    // moves nothing.
    const PaneLayout& other = kPanes[1 - pane];
    return x >= m_x + other.zoneLeft && x < m_x + other.zoneRight && y >= m_y + kZoneTop &&
           y < m_y + kZoneBottom;
}

bool CATSAccountWin::DropItem(int32_t x, int32_t y, CItemIcon* item, uint32_t count) {
    if (m_busy) return false;
    size_t index = 0;
    const int pane = FindPane(item, &index);
    if (pane < 0) return false;
    // A count of 0 (typed into the number input) moves nothing.
    if (count > 0 && IsDropToOtherPane(item, x, y)) MovePieces(pane, index, count);
    AfterPaneChange();
    // True means the item belongs to this window, even when the count was 0 or the place was wrong
    // and nothing moved.
    return true;
}

void CATSAccountWin::MoveAllToRight() {
    auto& left = m_panes[ATS_LEFT];
    for (size_t i = 0; i < left.size();) {
        const size_t before = left.size();
        if (IsAtsTransferable(*left[i])) MovePieces(ATS_LEFT, i, left[i]->GetCount());
        // Advances only if nothing was erased, because after a removal the next item already sits
        // at i. A refused or partial move leaves the size unchanged, so the loop still reaches its
        // end.
        if (left.size() == before) ++i;
    }
    AfterPaneChange();
}

void CATSAccountWin::MoveAllToLeft() {
    auto& right = m_panes[ATS_RIGHT];
    for (size_t i = 0; i < right.size();) {
        const size_t before = right.size();
        // No transferable test here: whatever got into the right pane may go back, and the 255
        // limit applies only in the other direction.
        MovePieces(ATS_RIGHT, i, right[i]->GetCount());
        if (right.size() == before) ++i;
    }
    AfterPaneChange();
}

void CATSAccountWin::PutAllMoney() {
    // Without player data the amount becomes 0.
    CCharData* data = PlayerData();
    if (CEditBox* box = GetAmountBox())
        box->SetText(std::to_string(data ? data->m_values[VALUE_MONEY] : 0u).c_str());
}

void CATSAccountWin::ClearMoney() {
    if (CEditBox* box = GetAmountBox()) box->SetText("0");
}

void CATSAccountWin::PutAll() {
    PutAllMoney();
    MoveAllToRight();
}

void CATSAccountWin::TakeAllBack() {
    ClearMoney();
    MoveAllToLeft();
}

// ---- The transfer ----

uint32_t CATSAccountWin::Amount() const {
    CEditBox* box = GetAmountBox();
    return box ? box->GetAmount() : 0;
}

bool CATSAccountWin::CanTransfer() {
    CEditBox* box = GetNameBox();
    const char* name = box ? box->GetCurrentText() : nullptr;
    if (!name || !name[0]) return false;
    // Either money or one item is enough, but not neither.
    if (Amount() < 1 && Count(ATS_RIGHT) < 1) return false;
    // The left side is a std::string, so the texts are compared and not the pointers. Upper and
    // lower case count as different.
    return PlayerName() != name;
}

void CATSAccountWin::SetTransferEnabled(bool enabled) {
    CButton* transfer = GetTransferButton();
    if (enabled) {
        ShowControl(transfer, true);
        // Update calls this over and over, so the animation starts only on the change from off to
        // on. Starting it each time would hold it at its beginning.
        if (m_highlight && m_highlightOff) {
            m_highlight->SetDirection(0);
            m_highlight->Play(true);
        }
        m_highlightOff = 0;
        return;
    }
    // Drawn, but it takes no clicks.
    ShowControl(transfer, false);
    if (transfer) transfer->SetDrawOn(true);
    if (m_highlight) m_highlight->SetDirection(2);
    m_highlightOff = 1;
}

bool CATSAccountWin::RequestFits() const {
    CEditBox* box = GetNameBox();
    // Counts bytes, not characters, as the request's size is measured in bytes.
    const size_t name = box && box->GetCurrentText() ? std::strlen(box->GetCurrentText()) : 0;
    return FitsAtsRequest(name, m_panes[ATS_RIGHT].size());
}

void CATSAccountWin::RefuseTransfer() {
    if (CMessageBox* box =
            ShowFeatureOkBox(this, GetTableTextOr(kAtsAccountTexts, kAtsAccountTooManyRow,
                                                  "Too many items for one transfer: send fewer at a time.")))
        box->CentreOnScreen();
}

void CATSAccountWin::ConfirmTransfer() {
    if (m_busy) return;
    if (!RequestFits()) {
        // More entries than one request carries: nothing is asked or sent.
        // Only a guard: an entry a bag slot and a 16-character name come to
        // at most 169 of the request's 255 bytes.
        RefuseTransfer();
        return;
    }
    CEditBox* name = GetNameBox();
    const std::string text = FormatTableText(GetTableText(kAtsAccountTexts, kConfirmRow),
                                             {name && name->GetCurrentText() ? name->GetCurrentText() : ""});
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(text.c_str(), true, true, false, 0);
    box->SetKindId(ATS_TRANSFER_BOX);
    // Both answers come to the same port; ProcessMessages takes m_extra 1 as consent and anything
    // else as a refusal.
    box->SetOkNotify(true, GetPort(), 0);
    box->SetCancelNotify(true, GetPort(), 0);
    box->SetHideOnAnswer(true);
    box->CentreOnScreen();
    // Keeping the box in m_confirmBox lets Show, Hide and ProcessMessages close it, and lets
    // Update notice that it has gone.
    HoldWhileAsking(this, m_confirmBox.Keep(RaiseMessageBox(this, box)));
    // Set after the box is kept: an Update that finds m_busy set and no such box takes the
    // question as closed and clears the flag.
    m_busy = 1;
    SetEditBoxesInput(false);
}

void CATSAccountWin::SendTransfer() {
    std::vector<uint8_t> slots, counts;
    for (const auto& item : m_panes[ATS_RIGHT]) {
        // Slots and counts run in parallel, one byte each. The count fits because MovePieces holds
        // right-pane entries to ATS_MAX_PIECES.
        slots.push_back(uint8_t(item->GetSlotIndex()));
        counts.push_back(uint8_t(item->GetCount()));
    }
    CEditBox* name = GetNameBox();
    // The size is tested first, so a request that does not fit is not handed to the session.
    if (!RequestFits() ||
        !GameSession().SendAtsTransfer(name && name->GetCurrentText() ? name->GetCurrentText() : "", Amount(),
                                       slots.data(), counts.data(), slots.size())) {
        RefuseTransfer();
        // The window stays open with both panes as they were, so the player can send less and try
        // again.
        SetEditBoxesInput(true);
        return;
    }
    SetEditBoxesInput(true);
    Hide();
}

bool CATSAccountWin::ProcessMessages() {
    // Sending hides the window, and that may destroy it, so the loop checks this reference before
    // popping another message.
    CWeakRef self(this);
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        // An answer that arrives with m_busy clear, for instance one left over after Hide, is
        // dropped and sends nothing.
        if (msg->m_eventId != MESSAGE_BOX_ANSWER || msg->m_senderId != ATS_TRANSFER_BOX || !m_busy) continue;
        // Cleared before sending, so a refused transfer leaves a window that accepts drops and a
        // new question.
        m_busy = 0;
        // The question is answered: it goes.
        m_confirmBox.CloseAll();
        if (msg->m_extra == 1) SendTransfer();
        if (!self) return true;
    }
    return true;
}

// ---- Input ----

int32_t CATSAccountWin::TopRow(int pane) const {
    CScrollBar* bar = GetScrollBar(pane);
    const int32_t maximum = std::max(Count(pane) - ATS_VISIBLE_ROWS, 0);
    // Adding 0.5 rounds to the nearest row: position 2.4 gives row 2, and 2.6 gives row 3. The
    // clamp keeps the result right even if the bar has not yet caught up with a shorter pane.
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, maximum) : 0;
}

CItemIcon* CATSAccountWin::GetItemAtPointer(int32_t x, int32_t y, int* paneOut) {
    for (int pane : {ATS_LEFT, ATS_RIGHT}) {
        const PaneLayout& p = kPanes[pane];
        if (x < m_x + p.zoneLeft || x >= m_x + p.zoneRight || y < m_y + kZoneTop || y >= m_y + kZoneBottom)
            continue;
        // Truncated toward zero: the zone's first pixels above the row origin count as row 0.
        const int32_t row = (y - m_y - kAtsAccountRowOrigin) / kAtsAccountRowPitch;
        // A pointer 160 pixels below the window's top gives (160 - 125) / 25 = 1, the second
        // visible row; TopRow then adds the rows scrolled past.
        if (row < 0 || row >= ATS_VISIBLE_ROWS) return nullptr;
        CItemIcon* item = ItemAt(pane, TopRow(pane) + row);
        // Written only when an item is found, so callers set a starting value themselves.
        if (item && paneOut) *paneOut = pane;
        return item;
    }
    return nullptr;
}

// Under the transfer question the window takes no input (the question
// holds it): what it asks about stays as asked.
bool CATSAccountWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click on a hidden edit box's place opens it for typing.
        if (button == 0)
            for (CEditBox* box : {GetNameBox(), GetAmountBox()}) {
                if (!box) continue;
                // Refreshed first, since the test below reads the stored rectangle and the box may
                // have been hidden since it was last brought up to date.
                box->UpdateRect();
                if (!box->GetRect().Contains(x, y)) continue;
                box->Show();
                box->SetActive(true, false);
                return false;
            }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (control == GetCloseButton()) {
        Hide();
        return false;
    }
    if (control == GetTransferButton()) {
        ConfirmTransfer();
        return false;
    }
    for (int32_t i = 0; i < ATS_SORT_BUTTONS; ++i)
        if (control == GetSortButton(i)) {
            SetSortMode(i < 2 ? ATS_LEFT : ATS_RIGHT, kSortModes[i]);
            return false;
        }
    for (int32_t i = 0; i < ATS_FUNCTION_BUTTONS; ++i) {
        if (control != GetFunctionButton(i)) continue;
        // Ids 0 and 1 act on money and items together, 2 and 3 on items, and the last two on
        // money. In each pair the even id puts in and the odd one takes back.
        switch (i) {
            case 0:
                PutAll();
                break;
            case 1:
                TakeAllBack();
                break;
            case 2:
                MoveAllToRight();
                break;
            case 3:
                MoveAllToLeft();
                break;
            case 4:
                PutAllMoney();
                break;
            default:
                ClearMoney();
                break;
        }
        return false;
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CATSAccountWin::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // A scroll bar being dragged keeps its move; any other control's move is the window's.
    if (control && dynamic_cast<CScrollBar*>(control) && ScrollBarTakesMove(control))
        return control->OnMouseMove(button, x, y, nullptr);
    // The pointer may have left a bar that is still being dragged. The move then goes to the base
    // class, so no item drag starts on the way.
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        if (CScrollBar* bar = GetScrollBar(pane); bar && ScrollBarTakesMove(bar))
            return CBaseWindow::OnMouseMove(button, x, y, nullptr);
    // The row the button went down on, wherever the pointer has moved since.
    int32_t px = x, py = y;
    PressPoint(&px, &py);
    int pane = ATS_LEFT;
    CItemIcon* item = GetItemAtPointer(px, py, &pane);
    // Both the move and the press being held must be the left button, 0, and the window must be
    // the active one; other moves go to the base class.
    if (item && button == 0 && IsActive() && GetHeldPressButton() == 0) {
        HandPressToDrag(x, y);
        // The code passed on tells the two panes apart: 8 for the left, 9 for the right.
        item->BeginDrag(pane == ATS_LEFT ? 8 : 9);
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, nullptr);
}

bool CATSAccountWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Enter in the box being typed in ends the typing.
    if (key == kEnter)
        for (CEditBox* box : {GetNameBox(), GetAmountBox()})
            if (box && (control == box || box->IsActiveFlag())) {
                box->SetActive(false, true);
                // Returning here keeps the key from going on to the base class.
                return false;
            }
    return CBaseWindow::OnKeyDown(key, control);
}

bool CATSAccountWin::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // Done before the items are updated, so what is freed here was removed earlier and is not in
    // the middle of its own update.
    m_removed.clear();
    // The question closed unanswered (the message boxes go on a map change):
    // the window takes input again.
    if (m_busy && !m_confirmBox.Find(ATS_TRANSFER_BOX)) {
        m_busy = 0;
        SetEditBoxesInput(true);
    }
    // The items' own updates (an amount asked for a drop is answered there).
    std::vector<CWeakRef> items;
    // An item's update can move or remove pane entries, which would break a loop running over the
    // panes. The references are collected first, and items that have gone by their turn are
    // skipped.
    for (const auto& pane : m_panes)
        for (const auto& item : pane) items.emplace_back(item.get());
    for (const CWeakRef& ref : items)
        if (auto* item = ref.GetAs<CItemIcon>()) item->Update();
    if (!self) return true;
    if (m_highlight) m_highlight->Update();
    // Asked again on each update, so the button follows the typed name, the amount and the right
    // pane without those having to report changes.
    SetTransferEnabled(CanTransfer());
    // Not only once the window was clicked: the wheel over a window just
    // opened scrolls the pane under it too.
    OrderScrollBarsForWheel();
    if (!IsActive()) return true;
    int pane = ATS_LEFT;
    CItemIcon* item = GetItemAtPointer(WindowMouseX(), WindowMouseY(), &pane);
    // Explains a greyed row at the cursor, with a text of its own for cash items.
    if (item && pane == ATS_LEFT && !IsAtsTransferable(*item))
        if (ICursorObject* cursor = WindowCursor())
            cursor->SetText(
                GetTableText(kAtsAccountTexts, item->IsCanDropCash() ? kCashRow : kUntransferableRow),
                kWhite);
    return true;
}

// The two bars stand level, and either takes the wheel turned anywhere over
// the window level with its track; the children are asked the last first, so
// the bar of the pane on the pointer's side goes after the other.
void CATSAccountWin::OrderScrollBarsForWheel() {
    CScrollBar* left = GetScrollBar(ATS_LEFT);
    CScrollBar* right = GetScrollBar(ATS_RIGHT);
    // Refreshed because the middle is taken from m_rect. With the left edge at 0 the fallback size
    // gives (0 + 519) / 2 = 259, so a pointer at 260 counts as the right side.
    UpdateRect();
    if (WindowMouseX() > (m_rect.left + m_rect.right) / 2)
        SwapAdjacentChildren(right, left);
    else
        SwapAdjacentChildren(left, right);
}

// ---- Drawing ----

bool CATSAccountWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CEditBox* amountBox = GetAmountBox();
    // The amount box draws only while typing; its number stands in for it.
    const bool typing = amountBox && amountBox->IsActiveFlag();
    const bool amountDrawn = amountBox && amountBox->IsDrawOn();
    // Switched off only for the base class's drawing pass. The earlier flag is put back
    // afterwards, not simply true, so a box that was hidden stays hidden.
    if (amountBox && !typing) amountBox->SetDrawOn(false);
    CBaseWindow::Draw();
    if (!self) return true;
    if (amountBox && !typing) amountBox->SetDrawOn(amountDrawn);
    if (CCharData* data = PlayerData()) {
        const uint32_t money = data->m_values[VALUE_MONEY];
        DrawFeatureText(m_x + 85, m_y + 34, PlayerName().c_str(), kWhite);
        DrawFeatureText(m_x + 85, m_y + 51, FormatNumberWithCommas(money).c_str(), kWhite);
        // The amount is capped at the money before subtracting, so 500 held and 800 typed shows 0
        // and the unsigned result does not wrap.
        const uint32_t left = money - std::min(money, Amount());
        DrawFeatureText(m_x + 120, m_y + 68, FormatNumberWithCommas(left).c_str(), kWhite);
        if (!typing) DrawFeatureText(m_x + 340, m_y + 61, FormatNumberWithCommas(Amount()).c_str(), kWhite);
    }
    for (int pane : {ATS_LEFT, ATS_RIGHT})
        DrawFeatureText(m_x + kPanes[pane].totalX, m_y + kTotalY, std::to_string(Count(pane)).c_str(),
                        kWhite);
    DrawFeatureImage(m_highlight.get(), m_x + kHighlightPlace.x, m_y + kHighlightPlace.y);
    // Shared by both panes: the tip's text is cleared only if neither of them set it this frame.
    // The tip is drawn after both, so it lies over their rows.
    bool tipShown = false;
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    DrawPane(ATS_LEFT, mx, my, &tipShown);
    DrawPane(ATS_RIGHT, mx, my, &tipShown);
    if (m_tip) {
        if (!tipShown) m_tip->SetText("", kWhite);
        if (m_tip->IsDrawOn()) m_tip->Draw();
    }
    return true;
}

void CATSAccountWin::DrawPane(int pane, int32_t mouseX, int32_t mouseY, bool* tipShown) {
    const PaneLayout& p = kPanes[pane];
    CItemIcon* hovered = GetItemAtPointer(mouseX, mouseY);
    const int32_t top = TopRow(pane);
    for (int32_t r = 0; r < ATS_VISIBLE_ROWS; ++r) {
        CItemIcon* item = ItemAt(pane, top + r);
        // The items fill a pane without gaps, so the first empty row is the end.
        if (!item) break;
        // Worked out before the state is overwritten below, because the test reads that state.
        const bool grey = pane == ATS_LEFT && !IsAtsTransferable(*item);
        const uint32_t state = item->GetState();
        // The state and the disabled flag are set just for this drawing and put back right after
        // it, so the item's own values outlast the frame.
        item->SetState(ITEM_IN_ACCOUNT);
        item->SetDisabled(grey);
        item->SetPosition(m_x + p.iconX, m_y + kAtsAccountIconY + kAtsAccountRowPitch * r);
        item->Draw();
        item->SetDisabled(false);
        item->SetState(state);
        char count[32];
        int32_t countX = 0;
        // Items with byte 41 show current and maximum instead of a piece count. The start moves
        // left by 3 pixels a character there, so "120/500" begins 21 pixels before countRight, and
        // by 1 pixel a character for a plain count.
        if (item->HasByte41()) {
            std::snprintf(count, sizeof count, "%u/%u", unsigned(item->GetCurrent()),
                          unsigned(item->GetMaximum()));
            countX = m_x + p.countRight - 3 * int32_t(std::strlen(count));
        } else {
            std::snprintf(count, sizeof count, "%u", unsigned(item->GetCount()));
            countX = m_x + p.countRight - int32_t(std::strlen(count));
        }
        const int32_t line = m_y + kAtsAccountTextY + kAtsAccountRowPitch * r;
        DrawFeatureText(countX, line, count, grey ? kGrey : kWhite);
        DrawItemName(m_x + p.nameCentre, line, *item, item == hovered, grey, tipShown);
    }
}

void CATSAccountWin::DrawItemName(int32_t x, int32_t y, CItemIcon& item, bool hovered, bool grey,
                                  bool* tipShown) {
    const uint32_t colour = grey ? kGrey : ItemNameColour(item);
    // The tip window's presence is part of the hover flag, since the branch for a whole name uses
    // m_tip without a check of its own.
    const ItemNameLine line = MakeItemNameLine(item.GetName(), kAtsAccountNameBytes, "", hovered && m_tip);
    if (line.whole) {
        m_tip->SetText(line.text.c_str(), colour);
        m_tip->SetPosition(x, y - 2);
        *tipShown = true;
        return;
    }
    // Shifted left by 3 pixels for each byte to centre the name on x: a 10-byte name starts 30
    // pixels before it.
    DrawFeatureText(x - 3 * int32_t(line.text.size()), y, line.text.c_str(), colour);
}
