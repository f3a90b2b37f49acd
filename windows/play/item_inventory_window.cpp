/*
 * Draws the player's bag as a scrolling six-row list with sort buttons, and under it a second list
 * for the item shop. The bag side keeps an array of object handles, refilled from the item
 * container and sorted in place, and looks each item up again when it draws, hovers or handles
 * input. Update recomputes the hovered entry, which the hints and the drag scrolling then read. A
 * dropped stack is merged at once or opens an amount window, whose answer a later Update sends.
 * The two windows move each other to stay attached, and both stop once their positions agree.
 */
#include "windows/play/item_inventory_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "data/premium_item_mgr.h"
#include "data/slot_object_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kItemInventoryTipTable = 14;
constexpr int kSortTips[4] = {24, 25, 26, 27};
constexpr int32_t kSortX[4] = {72, 120, 168, 216};
constexpr int kShopTip = 719, kSecondSplitRow = 22, kDepositOpenRow = 29;
constexpr int kShopBoughtTip = 725, kShopPresentTip = 726, kShopEntryTip = 728;
// The list: x + 1 .. x + 323 across, y + 35 .. y + 182 down; rows of 25.
constexpr int32_t kItemInventoryListRight = 324, kItemInventoryListTop = 34, kItemInventoryListBottom = 183;
constexpr int32_t kTextTop = 42, kIconTop = 47, kItemInventoryIconX = 19, kNameX = 146,
                  kItemInventoryValueCentre = 297;
constexpr int32_t kFooterY = 191, kBagCountCentre = 63, kLoadCentre = 173, kItemInventoryMoneyRight = 313;
constexpr int32_t kItemInventoryTitleX = 316, kItemInventoryTitleY = 3, kButtonsY = 13, kShopX = 264;
constexpr int32_t kScrollX1 = 328, kScrollY1 = 28, kScrollX2 = 340, kScrollY2 = 190;
// The colour class that SORT_CLASS_4_FIRST moves to the front; the other classes count as equal to
// one another there.
constexpr uint8_t kColourClassFirst = 4;

// No container, handle 0, a handle that finds nothing and a child that is no item all give null,
// so callers treat the four cases alike as an empty entry.
CItemObject* ItemOf(CSlotObjectMgr* container, uint32_t handle) {
    return container && handle ? dynamic_cast<CItemObject*>(container->FindChild(handle)) : nullptr;
}

// -1, 0 or 1 as a is below, equal to or above b.
template <class T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Negative when a goes first, 0 when the mode's keys tie. A tie is left to InventoryEntryBefore,
// which settles it by item row and handle.
int CompareKeys(const CItemObject& a, const CItemObject& b, uint8_t mode) {
    if (mode == SORT_CLASS_4_FIRST) {
        const bool a4 = a.GetColorClass() == kColourClassFirst, b4 = b.GetColorClass() == kColourClassFirst;
        return a4 == b4 ? 0 : (a4 ? -1 : 1);
    }
    // The flag means that the item has a byte 41. It is not the ITEM_WORN state, whose items
    // RefreshItemList leaves out of the list.
    const bool aWorn = a.HasByte41(), bWorn = b.HasByte41();
    // One expression serves both modes. With a flagged and b not, SORT_WORN_FIRST compares true
    // with true and gives -1, while SORT_WORN_LAST compares true with false and gives 1.
    if (aWorn != bWorn) return (aWorn == (mode == SORT_WORN_FIRST)) ? -1 : 1;
    // Both items have the flag here or neither has, so byte 41 is compared only when both carry
    // it. Byte 6 decides the rest.
    if (aWorn)
        if (int c = Compare(a.GetByte41(), b.GetByte41())) return c;
    return Compare(a.GetByte6(), b.GetByte6());
}

}  // namespace

// Offsets from the top border start at 1, so row 0 takes 1 to 25 and row 1 takes 26 to 50. The
// last point inside, y + 182, has offset 148, which gives 5.92 and so row 5. Callers still check
// the row against their own row count.
int32_t ItemListRowAt(int32_t x, int32_t y, int32_t mx, int32_t my) {
    if (!(mx > x && mx < x + kItemInventoryListRight && my > y + kItemInventoryListTop &&
          my < y + kItemInventoryListBottom))
        return -1;
    // The factor is a float; the product is taken wider, so that 25 rows
    // down is still just under row 1.
    return int32_t(double(my - y - kItemInventoryListTop) * double(0.04f));
}

bool InventoryEntryBefore(CSlotObjectMgr* container, uint8_t mode, uint32_t a, uint32_t b) {
    CItemObject* x = ItemOf(container, a);
    CItemObject* y = ItemOf(container, b);
    // Two empty entries give false both ways round, which the sort needs in order to see them as
    // equal.
    if (!x || !y) return x && !y;  // empty entries last
    if (int c = CompareKeys(*x, *y, mode)) return c < 0;
    if (int c = Compare(x->GetItemRow(), y->GetItemRow())) return c < 0;
    // The handle is the last tie-breaker, so two different items are not left equal, and an entry
    // compared with itself gives false.
    return a < b;
}

// ---- The inventory ----

CItemInventoryWindow::CItemInventoryWindow() {
    // The qualified name makes plain that this class's own version runs: during construction a
    // virtual call does not reach an override in a derived class.
    CItemInventoryWindow::Create();
}

CItemInventoryWindow::~CItemInventoryWindow() {
    CItemInventoryWindow::Release();
}

// Builds the children first and places them last. The fields are set here too, so a repeated
// Create starts again from bag order with nothing hovered.
bool CItemInventoryWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, INVENTORY_WINDOW_NAME, INVENTORY_IMAGE_NAME);
    m_visibleRows = INVENTORY_ROWS;
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "ITEM_INVEN_SCROLLBAR",
        {"ITEM_INVEN_SCROLL_BUTTON_UP", "ITEM_INVEN_SCROLL_BUTTON_DN", "ITEM_INVEN_SCROLL_BUTTON_DRAG"}));
    m_title.Make(this, "ITEM_INVEN_");
    for (int mode = 0; mode < 4; ++mode) {
        // The loop index is the sort mode itself, so the buttons stand in the order of the SORT_
        // values, and OnControlEvent turns the index of the clicked button back into the mode.
        m_sortButtons[mode] =
            MakeTipButton(this, "ITEM_INVEN_SORT_BUTTON", image, uint8_t(mode + 1), kSortTips[mode]);
        if (m_sortButtons[mode]) m_sortButtons[mode]->SetKindId(uint32_t(mode));
    }
    m_shopButton =
        MakeTipButton(this, "ITEM_INVEN_ITEM_SHOP_BUTTON", FindAniByName(ITEM_SHOP_IMAGE_NAME), 1, kShopTip);
    auto* panel = new CPremiumItemInventoryWindow;
    AddChild(panel);
    // The panel starts hidden; the shop button or ShowPremiumPanel brings it up.
    panel->Hide();
    m_shopPanel.Assign(panel);
    m_sortMode = SORT_BAG_ORDER;
    m_pItems = nullptr;
    m_splitInput.Assign(nullptr);
    m_splitItem.Assign(nullptr);
    m_lastScroll = plat::timeGetTime();
    m_hovered = -1;
    std::fill(std::begin(m_ids), std::end(m_ids), 0u);
    m_infoBox.Assign(MakeInfoBox(this));
    // Comes after the children are made, because SetPosition is what lays out the title, the
    // buttons, the scroll bar and the shop panel.
    SetPosition(0, 0);
    return true;
}

bool CItemInventoryWindow::Release() {
    m_shopPanel.Assign(nullptr);
    m_infoBox.Assign(nullptr);
    m_scrollBar.Assign(nullptr);
    return CBaseWindow::Release();
}

CScrollBar* CItemInventoryWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}
CMessageBox* CItemInventoryWindow::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}
CPremiumItemInventoryWindow* CItemInventoryWindow::GetItemShopPanel() const {
    return m_shopPanel.GetAs<CPremiumItemInventoryWindow>();
}
CNumberInputWindow* CItemInventoryWindow::GetSplitInput() const {
    return m_splitInput.GetAs<CNumberInputWindow>();
}
// Null until SetItemContainer has supplied the player's data, and again after it is given null.
// Users of the result have to test it.
CSlotObjectMgr* CItemInventoryWindow::Container() const {
    return m_pItems ? m_pItems->Container() : nullptr;
}

// The pointer is kept without ownership, so the data must outlive its use here or be replaced by
// another call. Null empties the list through RefreshItems.
void CItemInventoryWindow::SetItemContainer(CCharData* items) {
    m_pItems = items;
    RefreshItems();
}

void CItemInventoryWindow::RefreshItems() {
    RefreshItemList(Container());
}

// Starts from all zeros and fills without gaps, so the listed items take the first entries and the
// unused ones stay 0. A null container leaves the whole list empty.
bool CItemInventoryWindow::RefreshItemList(CSlotObjectMgr* container) {
    std::fill(std::begin(m_ids), std::end(m_ids), 0u);
    int32_t count = 0;
    if (container)
        for (CMsgObject* child : container->Children()) {
            auto* item = dynamic_cast<CItemObject*>(child);
            if (!item || item->GetState() == ITEM_WORN || item->GetState() == ITEM_NOT_LISTED) continue;
            if (count == INVENTORY_ENTRIES) break;  // more than the list holds: the rest are left out
            m_ids[count++] = item->GetId();
        }
    // The maximum is the highest first row: with 10 items and 6 visible rows it is 4, which shows
    // entries 4 to 9.
    if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(count - m_visibleRows);
    // The test also prevents endless recursion, because SortItems in bag order calls this method
    // again.
    if (m_sortMode != SORT_BAG_ORDER) SortItems();
    return true;
}

// Bag order has no sort key, so it is regained by refilling from the container. The other modes
// reorder the ids already held, without reading the container's children afresh.
void CItemInventoryWindow::SortItems() {
    if (m_sortMode == SORT_BAG_ORDER) {
        RefreshItemList(Container());
        return;
    }
    // SetSortMode accepts any byte, so a mode beyond the four known ones leaves the order as it
    // is.
    if (m_sortMode > SORT_CLASS_4_FIRST) return;
    CSlotObjectMgr* container = Container();
    if (!PlayerChar()) return;  // nothing to compare by: the order stays
    const uint8_t mode = m_sortMode;
    // Sorts all 65 entries, including the unused zeros. Since empty entries go last, the items
    // stay packed at the front, and a handle that no longer finds an item sinks to the end too.
    std::stable_sort(std::begin(m_ids), std::end(m_ids), [container, mode](uint32_t a, uint32_t b) {
        return InventoryEntryBefore(container, mode, a, b);
    });
}

// An index off the list gives null, so callers may pass m_hovered as it is, even when it is -1.
CItemIcon* CItemInventoryWindow::GetItemAt(int32_t index) {
    if (index < 0 || index >= INVENTORY_ENTRIES) return nullptr;
    return FindItemByHandle(Container(), m_ids[index]);
}

int32_t CItemInventoryWindow::FirstRow() {
    CScrollBar* bar = GetScrollBar();
    // The scroll position is a float and is cut to a whole row: 2.7 gives first row 2.
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

// Besides returning the entry it stores it in m_hovered, and while no press of its own lasts it
// also stores the mouse point in m_pressX and m_pressY. It clears the hover first, so each early
// return means nothing is hovered.
int32_t CItemInventoryWindow::ComputeHovered() {
    m_hovered = -1;
    UpdateRect();
    CSlotObjectMgr* container = Container();
    if (!container || container->Children().Count() == 0) return -1;
    int32_t mx = WindowMouseX(), my = WindowMouseY();
    // While the press lasts, the stored point stands in for the mouse, so the hovered row stays
    // put when the mouse leaves it. The point is relative to the window and so follows it when it
    // moves.
    if (OwnPressLasts(this, ITEM_DRAG_FROM_INVENTORY)) {
        mx = m_x + m_pressX;
        my = m_y + m_pressY;
    } else {
        if (!HitTest(mx, my)) return -1;
        m_pressX = mx - m_x;
        m_pressY = my - m_y;
    }
    const int32_t row = ItemListRowAt(m_x, m_y, mx, my);
    if (row < 0 || row >= m_visibleRows) return -1;
    // Turns a row on screen into a list entry: with first row 3, row 2 is entry 5. The hover is
    // set only if that entry holds an item.
    const int32_t entry = FirstRow() + row;
    if (GetItemAt(entry)) m_hovered = entry;
    return m_hovered;
}

bool CItemInventoryWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // Read back from the members, so that the children follow the position the base class settled
    // on rather than the one asked for.
    x = m_x;
    y = m_y;
    m_title.Place(x + kItemInventoryTitleX, y + kItemInventoryTitleY);
    for (int mode = 0; mode < 4; ++mode)
        if (m_sortButtons[mode]) m_sortButtons[mode]->SetPosition(x + kSortX[mode], y + kButtonsY);
    if (m_shopButton) m_shopButton->SetPosition(x + kShopX, y + kButtonsY);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(x + kScrollX1, y + kScrollY1, x + kScrollX2, y + kScrollY2);
    PlaceShopPanel();
    return true;
}

void CItemInventoryWindow::ShowPremiumPanel() {
    // The bag has to be open before the panel is shown, because this window's Show hides the
    // panel.
    if (!IsDrawOn()) Open();
    CPremiumItemInventoryWindow* panel = GetItemShopPanel();
    if (!panel) return;
    panel->Show();
    panel->SetActive(true, false);
    PlaceShopPanel();
}

// Moves the panel only when it is out of place, since the panel's SetPosition moves the inventory
// in turn. With the bag at y 50 and an image height of 210 the panel goes to 260, computes 260 -
// 210 = 50 for the bag, finds it there and stops.
void CItemInventoryWindow::PlaceShopPanel() {
    CPremiumItemInventoryWindow* panel = GetItemShopPanel();
    if (!panel) return;
    const int32_t y = m_y + ImageHeight();
    if (panel->GetX() != m_x || panel->GetY() != y) panel->SetPosition(m_x, y);
}

bool CItemInventoryWindow::Show() {
    SetAllFlags(true);
    // Each showing of the bag starts with the shop panel closed, even if it was open when the bag
    // was hidden.
    if (CPremiumItemInventoryWindow* panel = GetItemShopPanel()) panel->Hide();
    return true;
}

bool CItemInventoryWindow::Hide() {
    CBaseWindow::Hide();
    // Goes through this class's SetStateValue, so the title buttons are switched to the docked
    // mode as well.
    SetStateValue(WINDOW_STATE_DOCKED);
    // The amount asked for a split goes with the bag: its answer is taken
    // only while the bag is open.
    DropSplit();
    return true;
}

void CItemInventoryWindow::DropSplit() {
    if (CNumberInputWindow* input = GetSplitInput())
        if (g_pWindowMgr) g_pWindowMgr->CloseWindow(input);
    // Both references are cleared even if the amount window is already gone, since OnItemDropped
    // refuses a new split for as long as GetSplitInput finds one.
    m_splitInput.Assign(nullptr);
    m_splitItem.Assign(nullptr);
}

// The description box belongs to the active window: losing activation hides it, while gaining
// activation does not bring it back.
bool CItemInventoryWindow::SetActive(bool active, bool keepOrder) {
    if (!active)
        if (CMessageBox* box = GetInfoBox()) box->Hide();
    return CBaseWindow::SetActive(active, keepOrder);
}

bool CItemInventoryWindow::SetStateValue(int32_t value) {
    m_title.ShowForMode(this, value);
    return CBaseWindow::SetStateValue(value);
}

// Without a picture the rectangle comes from the fixed size. The input methods call this before
// HitTest, so the test uses the window's current position.
bool CItemInventoryWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + INVENTORY_WIDTH, m_y + INVENTORY_HEIGHT};
    return true;
}

// ---- Drawing ----

bool CItemInventoryWindow::Draw() {
    DrawUnderDialogs(this, {GetInfoBox()}, [this] { DrawList(); });
    return true;
}

void CItemInventoryWindow::DrawList() {
    const int32_t x = m_x, y = m_y;
    CSlotObjectMgr* container = Container();
    char text[64];
    // The footer: bag slots used, the load pair, the money.
    std::snprintf(text, sizeof text, "%d/%d", container ? container->CountItemsBeyondSlot0() : 0,
                  INVENTORY_BAG_SLOTS);
    // The footer is drawn before the test for an empty container, so an empty bag still shows its
    // counts and money.
    std::string line = text;
    DrawItemText(CentredX(x + kBagCountCentre, line), y + kFooterY, line, ITEM_TEXT_WHITE);
    if (CCharData* data = m_pItems) {
        std::snprintf(text, sizeof text, "%u/%u", data->m_values[VALUE_LOAD], data->m_values[VALUE_LOAD_MAX]);
        line = text;
        DrawItemText(CentredX(x + kLoadCentre, line), y + kFooterY, line, ITEM_TEXT_WHITE);
        line = FormatNumberWithCommas(data->m_values[VALUE_MONEY]);
        // Aligned right by counting 6 pixels for each character: a text of 6 characters starts at
        // x + 313 - 36 = x + 277.
        DrawItemText(x + kItemInventoryMoneyRight - 6 * int32_t(line.size()), y + kFooterY, line,
                     ITEM_TEXT_WHITE);
    }
    if (!container || container->Children().Count() == 0) return;
    const int32_t first = FirstRow();
    for (int32_t r = 0; r < m_visibleRows; ++r) {
        const int32_t entry = first + r;
        CItemIcon* item = GetItemAt(entry);
        if (!item) continue;
        // An item with byte 41 shows its current and maximum values, coloured by how they compare;
        // any other shows its stack count.
        if (item->HasByte41()) {
            std::snprintf(text, sizeof text, "%u/%u", unsigned(item->GetCurrent()),
                          unsigned(item->GetMaximum()));
            line = text;
            DrawItemText(CentredX(x + kItemInventoryValueCentre, line),
                         y + kTextTop + INVENTORY_ROW_HEIGHT * r, line,
                         BagValueColour(item->GetCurrent(), item->GetMaximum()));
        } else {
            std::snprintf(text, sizeof text, "%u", unsigned(item->GetCount()));
            line = text;
            DrawItemText(CentredX(x + kItemInventoryValueCentre, line),
                         y + kTextTop + INVENTORY_ROW_HEIGHT * r, line, ITEM_TEXT_WHITE);
        }
        // The icon is the item object itself, so it is moved to its row just before it draws. In
        // row 2 that is y + 47 + 50 = y + 97.
        item->SetPosition(x + kItemInventoryIconX, y + kIconTop + INVENTORY_ROW_HEIGHT * r);
        item->Draw();
        DrawItemName(*item, x + kNameX, y + kTextTop + INVENTORY_ROW_HEIGHT * r, INVENTORY_NAME_BYTES,
                     entry == m_hovered, &m_nameTip, y + kTextTop - 2 + INVENTORY_ROW_HEIGHT * r);
    }
}

// ---- The frame ----

bool CItemInventoryWindow::Update() {
    // The base Update may destroy this window. The weak reference shows that, and no member may be
    // touched once it is empty.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // The split asked for: sent once OK was pressed; the window goes either
    // way, and with the stack it asks about (the server took it away, the
    // bag emptied) before it is answered.
    if (CNumberInputWindow* input = GetSplitInput()) {
        auto* item = m_splitItem.GetAs<CItemIcon>();
        const bool ok = item && input->GetResult() == 1;
        // Three things end the question: OK with the item still present, the item gone, or the
        // amount window no longer updating. Otherwise it stays open for the next frame.
        if (ok || !item || !input->IsUpdateOn()) {
            // An amount of 0 closes the window and sends nothing. The command names the same slot
            // as source and target, unlike the merge in OnItemDropped, and the amount is capped:
            // 70000 goes out as 65535 instead of wrapping to 4464.
            if (ok && input->GetValue() > 0)
                GameSession().SendInventoryCommand8(uint16_t(item->GetSlotIndex()),
                                                    uint16_t(item->GetSlotIndex()),
                                                    uint16_t(std::min<uint32_t>(input->GetValue(), 0xFFFF)));
            DropSplit();
        }
    } else if (m_splitItem) {
        // The amount window went away by itself, so the item it asked about is forgotten too.
        m_splitItem.Assign(nullptr);
    }
    CSlotObjectMgr* container = Container();
    if (!container || container->Children().Count() == 0) return true;
    const int32_t first = FirstRow();
    for (int32_t r = 0; r < m_visibleRows; ++r)
        if (CItemIcon* item = GetItemAt(first + r)) item->Update();
    // Must come before the next two calls, which read m_hovered. It also comes after the base
    // Update, so it sees the scroll position of this frame.
    ComputeHovered();
    UpdateHints();
    AutoScroll();
    return true;
}

void CItemInventoryWindow::UpdateHints() {
    ShowItemUseHint(this, GetItemAt(m_hovered));
}

// While an item of this list is held, scrolls one row at a time when the mouse is over the strip
// above or below the list.
void CItemInventoryWindow::AutoScroll() {
    if (!OwnPressLasts(this, ITEM_DRAG_FROM_INVENTORY)) return;
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction keeps the interval right when the clock wraps: from 0xFFFFFFF0 to 0x20
    // is 48 ms, still short of the 51 ms step.
    if (now - m_lastScroll < INVENTORY_SCROLL_STEP_MS) return;
    CItemIcon* item = GetItemAt(m_hovered);
    CScrollBar* bar = GetScrollBar();
    if (!item || item->GetDragMode() != 0 || !bar) return;
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    if (!(mx > m_x && mx < m_x + kItemInventoryListRight)) return;
    const float position = bar->GetScrollPos();
    // The upper strip is y + 1 to y + 33 and the lower one starts at y + 184. The time is noted
    // even at the end of the list, where the position does not change.
    if (my > m_y && my < m_y + kItemInventoryListTop) {
        if (position > 0) bar->SetScrollPos(position - 1);
        m_lastScroll = now;
    } else if (my > m_y + kItemInventoryListBottom && my < m_y + ImageHeight()) {
        // Steps down only if a whole row is left: with a maximum of 4, position 3 moves to 4, but
        // 3.5 stays.
        if (float(bar->GetMaximum()) - position >= 1) bar->SetScrollPos(position + 1);
        m_lastScroll = now;
    }
}

// ---- Input ----

bool CItemInventoryWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Each control sees every click of the frame: only one on it counts.
    if (m_title.Owns(control)) return !m_title.Click(this, control, x, y);
    // A click that a sort button takes returns false; one that missed it returns true and changes
    // nothing. Clicking the current mode sorts again.
    for (int mode = 0; mode < 4; ++mode)
        if (control && control == m_sortButtons[mode]) {
            if (!IsClickOn(control, x, y)) return true;
            m_sortMode = uint8_t(mode);
            SortItems();
            return false;
        }
    if (control && control == m_shopButton) {
        if (!IsClickOn(control, x, y)) return true;
        if (CPremiumItemInventoryWindow* panel = GetItemShopPanel()) {
            if (panel->IsDrawOn()) {
                // The button works as a toggle. Only opening the panel stops the blinking of the
                // notice window.
                panel->Hide();
            } else {
                panel->Show();
                panel->SetActive(true, false);
                PlaceShopPanel();
                if (g_pWindowMgr)
                    if (auto* notice = dynamic_cast<IPremiumNoticeWindow*>(
                            g_pWindowMgr->FindWindowByName(PREMIUM_NOTICE_WINDOW_NAME)))
                        notice->StopBlink();
            }
        }
        return false;
    }
    if (control) {
        if (control == GetItemShopPanel()) return true;
        // The control is handed a null control, which marks the event as its own rather than a
        // child's.
        return control->OnControlEvent(button, x, y, nullptr);
    }
    CMessageBox* box = GetInfoBox();
    UpdateRect();
    // Recomputed here because the hover left by the last Update may no longer match the mouse or
    // the list.
    ComputeHovered();
    if (button == 1 && HitTest(x, y))
        if (CItemIcon* item = GetItemAt(m_hovered)) {
            PlaceInfoBox(box, this, y);
            FillInfoBox(box, *item);
            return true;
        }
    // Reached by any other button, by a click outside the window and by a right click on an empty
    // row, so each of these closes the description.
    if (box) box->Hide();
    return true;
}

bool CItemInventoryWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // The pressed point is what the hovered entry follows while held.
        m_pressX = x - m_x;
        m_pressY = y - m_y;
        return CBaseWindow::OnMouseDown(button, x, y, nullptr);
    }
    // A press on a child control records the point too, before the control handles it, so both
    // kinds of press leave the same state for ComputeHovered.
    m_pressX = x - m_x;
    m_pressY = y - m_y;
    // A press while the scene aims a skill or an item hands the scene no item
    // target: the press does nothing more.
    return control->OnMouseDown(button, x, y, nullptr);
}

bool CItemInventoryWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    UpdateRect();
    if (!HitTest(x, y)) return true;
    CScrollBar* bar = GetScrollBar();
    // While a part of the scroll bar is held, moving the mouse must not also begin dragging an
    // item or the window.
    if (bar && bar->GetPressedButton() >= 0) return true;
    return !DragItemOrWindow(this, GetItemAt(ComputeHovered()), ITEM_DRAG_FROM_INVENTORY, bar, x, y);
}

bool CItemInventoryWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    UpdateRect();
    if (!HitTest(WindowMouseX(), WindowMouseY())) return true;
    // Only buttons 0 and 1 are recorded, which also keeps the index within those two entries.
    if (button >= 0 && button < 2) m_doubleClicked[button] = 1;
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    if (button == 1) return true;
    CItemIcon* item = GetItemAt(ComputeHovered());
    if (!item) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    // An open deposit window blocks using items by double click. It is tested before the roulette,
    // so the refusal wins when both are open.
    CBaseWindow* deposit = FindItemTargetWindow(DEPOSIT_WINDOW_NAME);
    if (deposit && deposit->IsVisibleInTree()) {
        ShowRefusal(this, kDepositOpenRow);
        return false;
    }
    CBaseWindow* roulette = FindItemTargetWindow(ROULETTE_WINDOW_NAME);
    // With the roulette open, an enabled item that has byte 41 is handed to it instead of being
    // used. Other items fall through to UseItem.
    if (roulette && roulette->IsDrawOn() && item->HasByte41() && !item->IsDisabled()) {
        if (auto* target = dynamic_cast<IItemIconTarget*>(roulette)) target->DropIcon(item, x, y);
        return false;
    }
    item->UseItem();
    return false;
}

// The entry under the mouse decides what happens. An equal item id merges, a different one asks
// how many to split off, and an empty row or a point off the list returns false.
bool CItemInventoryWindow::OnItemDropped(CItemIcon* item) {
    if (!item || !Container()) return false;
    const int32_t row = ItemListRowAt(m_x, m_y, WindowMouseX(), WindowMouseY());
    if (row < 0 || row >= m_visibleRows) return false;
    CItemIcon* target = GetItemAt(FirstRow() + row);
    if (!target) return false;
    if (target->GetItemId() == item->GetItemId()) {
        // A stack let go on its own entry sends nothing but still counts as handled. Otherwise the
        // whole count goes to the target's slot, capped at 65535 to fit the field.
        if (target != item)
            GameSession().SendInventoryCommand8(uint16_t(item->GetSlotIndex()),
                                                uint16_t(target->GetSlotIndex()),
                                                uint16_t(std::min<uint32_t>(item->GetCount(), 0xFFFF)));
        return true;
    }
    // A single item cannot be split, so no amount is asked for.
    if (item->GetCount() <= 1) return true;
    // One split at a time: m_splitItem holds a single item, so a second request is refused and the
    // open amount window is brought forward.
    if (CNumberInputWindow* open = GetSplitInput()) {
        ShowRefusal(this, kSecondSplitRow);
        open->SetActive(true, false);
        return false;
    }
    if (!g_pWindowMgr) return false;
    auto* input = new CNumberInputWindow;
    // The window manager, not the bag, gets the amount window as its child, which is why DropSplit
    // closes it through the manager.
    g_pWindowMgr->AddChild(input);
    input->Show();
    input->SetActive(true, false);
    input->SetPosition(WindowMouseX(), WindowMouseY());
    input->SetRange(item->GetCount(), 0);
    input->SetNumber(1, true);
    // The drop itself sends nothing. These two references carry the question over to Update, which
    // sends the command once it is answered.
    m_splitInput.Assign(input);
    m_splitItem.Assign(item);
    return true;
}

// ---- The item shop's panel ----

CPremiumItemInventoryWindow::CPremiumItemInventoryWindow() {
    CPremiumItemInventoryWindow::Create();
}

CPremiumItemInventoryWindow::~CPremiumItemInventoryWindow() {
    CPremiumItemInventoryWindow::Release();
}

bool CPremiumItemInventoryWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, PREMIUM_INVENTORY_NAME, ITEM_SHOP_IMAGE_NAME);
    m_tab = 0;
    m_hovered = -1;
    m_infoHidden = 1;
    m_bought = MakeTipButton(this, "ITEM_INVEN_ITEM_SHOP_BOUGHT_BUTTON", image, 1, kShopBoughtTip);
    m_present = MakeTipButton(this, "ITEM_INVEN_ITEM_SHOP_PRESENT_BUTTON", image, 2, kShopPresentTip);
    m_close = MakeTipButton(this, "ITEM_INVEN_ITEM_SHOP_CLOSE_BUTTON", FindAniByName("CommonIcons"),
                            TITLE_CLOSE_MOTION, TITLE_TIP_CLOSE);
    m_scrollBar.Assign(
        MakeChildScrollBar(this, "ITEM_INVEN_ITEM_SHOP_SCROLLBAR",
                           {"ITEM_INVEN_ITEM_SHOP_SCROLL_BUTTON_UP", "ITEM_INVEN_ITEM_SHOP_SCROLL_BUTTON_DN",
                            "ITEM_INVEN_ITEM_SHOP_SCROLL_BUTTON_DRAG"}));
    m_infoBox.Assign(MakeInfoBox(this));
    // Calls the base version on purpose: this class's SetPosition would also move the inventory,
    // to one image height above 0. The inventory places the panel later through PlaceShopPanel.
    CBaseWindow::SetPosition(0, 0);
    return true;
}

// Opens on the bought items, and on the presents only if there are presents and nothing bought.
// With both lists empty it stays on tab 0.
bool CPremiumItemInventoryWindow::Show() {
    SetAllFlags(true);
    m_tab = 0;
    if (g_pPremiumItemNotifyMgr && g_pPremiumItemNotifyMgr->GetEntryCount(0) == 0 &&
        g_pPremiumItemNotifyMgr->GetEntryCount(1) > 0)
        m_tab = 1;
    return true;
}

bool CPremiumItemInventoryWindow::Hide() {
    CBaseWindow::Hide();
    m_infoHidden = 1;
    return true;
}

bool CPremiumItemInventoryWindow::SetActive(bool active, bool keepOrder) {
    if (!active)
        if (auto* box = m_infoBox.GetAs<CMessageBox>()) box->Hide();
    return CBaseWindow::SetActive(active, keepOrder);
}

bool CPremiumItemInventoryWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    x = m_x;
    y = m_y;
    if (m_bought) m_bought->SetPosition(x + 122, y + kButtonsY);
    if (m_present) m_present->SetPosition(x + 190, y + kButtonsY);
    if (m_close) m_close->SetPosition(x + kItemInventoryTitleX, y + kItemInventoryTitleY);
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>())
        bar->SetBarRect(x + kScrollX1, y + kScrollY1, x + kScrollX2, y + kScrollY2);
    // The panel hangs under the inventory.
    if (g_pWindowMgr) {
        std::vector<CBaseWindow*> windows;
        g_pWindowMgr->FindAllWindowsByName(INVENTORY_WINDOW_NAME, &windows);
        // The reverse of PlaceShopPanel: moving the panel takes the bag along. The comparison is
        // needed to end the exchange, as the bag's SetPosition places the panel again.
        for (CBaseWindow* inventory : windows) {
            const int32_t top = y - inventory->ImageHeight();
            if (inventory->GetX() != x || inventory->GetY() != top) inventory->SetPosition(x, top);
        }
    }
    return true;
}

bool CPremiumItemInventoryWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + ITEM_SHOP_WIDTH, m_y + ITEM_SHOP_HEIGHT};
    return true;
}

int32_t CPremiumItemInventoryWindow::EntryCount() {
    return g_pPremiumItemNotifyMgr ? g_pPremiumItemNotifyMgr->GetEntryCount(m_tab) : 0;
}

// Looks the entry up in the current tab on each call, so a tab change takes effect at once. The
// item is held by the manager's entry, not by this window.
CItemIcon* CPremiumItemInventoryWindow::GetEntryItem(int32_t n) {
    if (!g_pPremiumItemNotifyMgr) return nullptr;
    CPremiumEntry* entry = g_pPremiumItemNotifyMgr->GetEntry(m_tab, n);
    return entry ? dynamic_cast<CItemIcon*>(entry->m_item.get()) : nullptr;
}

int32_t CPremiumItemInventoryWindow::ComputeHovered() {
    m_hovered = -1;
    UpdateRect();
    int32_t mx = WindowMouseX(), my = WindowMouseY();
    // When PressPoint supplies the point, the hit test is skipped, so a held entry stays hovered
    // even with the mouse outside the panel.
    if (!PressPoint(&mx, &my) && !HitTest(mx, my)) return -1;
    const int32_t row = ItemListRowAt(m_x, m_y, mx, my);
    if (row < 0 || row >= INVENTORY_ROWS) return -1;
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    const int32_t entry = (bar ? int32_t(bar->GetScrollPos()) : 0) + row;
    if (GetEntryItem(entry)) m_hovered = entry;
    return m_hovered;
}

bool CPremiumItemInventoryWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // Kept at 0 or above: 4 entries give 0 and 9 give 3.
    const int32_t maximum = std::max(EntryCount() - INVENTORY_ROWS, 0);
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    // The bar is touched only when the maximum changes. The stored value starts at -1, which the
    // clamped maximum cannot equal, so the first Update with a bar sets it. A tab change is picked
    // up here as well.
    if (bar && maximum != m_lastMaximum) {
        bar->SetMaximum(maximum);
        m_lastMaximum = maximum;
    }
    const int32_t first = bar ? int32_t(bar->GetScrollPos()) : 0;
    for (int32_t r = 0; r < INVENTORY_ROWS; ++r)
        if (CItemIcon* item = GetEntryItem(first + r)) item->Update();
    // The call is needed for more than the hint, since it refreshes the m_hovered that DrawList
    // uses to mark the name.
    if (ComputeHovered() >= 0)
        if (ICursorObject* cursor = WindowCursor())
            cursor->SetText(GetTableText(kItemInventoryTipTable, kShopEntryTip), ITEM_TEXT_WHITE);
    return true;
}

bool CPremiumItemInventoryWindow::Draw() {
    DrawUnderDialogs(this, {m_infoBox.GetAs<CMessageBox>()}, [this] { DrawList(); });
    return true;
}

void CPremiumItemInventoryWindow::DrawList() {
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    const int32_t first = bar ? int32_t(bar->GetScrollPos()) : 0;
    char text[32];
    for (int32_t r = 0; r < INVENTORY_ROWS; ++r) {
        CItemIcon* item = GetEntryItem(first + r);
        if (!item) continue;
        std::snprintf(text, sizeof text, "%u", unsigned(item->GetCount()));
        const std::string line = text;
        DrawItemText(CentredX(m_x + kItemInventoryValueCentre, line),
                     m_y + kTextTop + INVENTORY_ROW_HEIGHT * r, line, ITEM_TEXT_WHITE);
        // The icon is drawn as if it lay in the bag, and its own state is put back right after.
        // Leaving it changed would show the entry as a bag item to other users of the same object.
        const uint32_t state = item->GetState();
        item->SetState(ITEM_IN_INVENTORY);
        item->SetPosition(m_x + kItemInventoryIconX, m_y + kIconTop + INVENTORY_ROW_HEIGHT * r);
        item->Draw();
        item->SetState(state);
        DrawItemName(*item, m_x + kNameX, m_y + kTextTop + INVENTORY_ROW_HEIGHT * r, INVENTORY_NAME_BYTES,
                     first + r == m_hovered, &m_nameTip, m_y + kTextTop - 2 + INVENTORY_ROW_HEIGHT * r);
    }
}

bool CPremiumItemInventoryWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && (control == m_bought || control == m_present || control == m_close)) {
        if (!IsClickOn(control, x, y)) return true;
        if (control == m_bought) m_tab = 0;
        if (control == m_present) m_tab = 1;
        if (control == m_close) {
            Hide();
            // Deactivating is what closes the description box, which Hide alone does not do.
            SetActive(false, false);
        }
        return false;
    }
    if (control) return control->OnControlEvent(button, x, y, nullptr);
    auto* box = m_infoBox.GetAs<CMessageBox>();
    UpdateRect();
    if (button == 1 && HitTest(x, y))
        if (CItemIcon* item = GetEntryItem(ComputeHovered())) {
            PlaceInfoBox(box, this, y);
            FillInfoBox(box, *item);
            m_infoHidden = 0;
            return true;
        }
    if (box) box->Hide();
    m_infoHidden = 1;
    return true;
}

bool CPremiumItemInventoryWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    UpdateRect();
    if (!HitTest(x, y)) return true;
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    if (bar && bar->GetPressedButton() >= 0) return true;
    // Drags from here carry the same source tag as drags from the bag. The result is inverted, so
    // false means that the move was taken.
    return !DragItemOrWindow(this, GetEntryItem(ComputeHovered()), ITEM_DRAG_FROM_INVENTORY, bar, x, y);
}

bool CPremiumItemInventoryWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    CItemIcon* item = GetEntryItem(ComputeHovered());
    // Without a manager or an item under the mouse, the double click is left to the base window.
    if (!g_pPremiumItemNotifyMgr || !item) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    // Unlike in the bag, the item is not used directly: the request goes to the premium item
    // manager, which holds the entry.
    g_pPremiumItemNotifyMgr->MarkEntrySent(item);
    return false;
}
