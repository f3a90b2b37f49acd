/*
 * Keeps the list of items a player has stored with an NPC, draws it with the stored money, and
 * turns clicks, drags and typed numbers into requests to the server. Requests leave the list as it
 * is; it changes when AddStoredItem, SetStoredItem, RemoveStoredItem or Reset is called. The
 * entries stay packed at the front of m_entries, and counting, scrolling, hit testing and drawing
 * all rely on that. A visit may begin with a fee question, asked by AskFee while the window is
 * still hidden and answered through ProcessMessages. Amounts are typed into a separate number
 * window, whose result Update polls.
 */
#include "windows/features/deposit_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/item_table_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kDepositImage[] = "DepositWindow";
constexpr char kDepositClose[] = "DEPOSIT_CLOSE_BUTTON";
constexpr char kMoneyIn[] = "DEPOSIT_SEED01_BUTTON";
constexpr char kMoneyOut[] = "DEPOSIT_SEED02_BUTTON";
constexpr char kDepositSort[] = "DEPOSIT_SORT_BUTTON";
constexpr char kDepositScroll[] = "DEPOSIT_SCROLLBAR";
constexpr int kDepositTexts = 14;
constexpr int kFreeSlotsRow = 376, kEquipWarningRow = 377, kDepositFullRow = 378, kSortTipRow = 379,
              kDepositNoMoneyRow = 384, kFeeRow = 385, kFeeEndRow = 386, kNoRoomRow = 387, kTooHeavyRow = 388,
              kFormatRow = 49, kClass10Row = 675, kClass11Row = 680;
constexpr uint32_t kRed = 0x0000FF;
constexpr int32_t kDepositRowPitch = 25, kDepositTextY = 41, kDepositNameCentre = 115, kCountCentre = 225,
                  kIconX = 19, kDepositIconY = 46;
// Bounds of the clickable list, relative to the window and inclusive. Rows are counted from
// kDepositRowOrigin, one pixel above the list's top.
constexpr int32_t kDepositListLeft = 1, kDepositListRight = 250, kDepositListTop = 36,
                  kDepositListBottom = 180, kDepositRowOrigin = 35;
constexpr int32_t kFreeX = 6, kFreeY = 185, kMoneyRight = 120, kMoneyY = 203;
constexpr int kDepositNameBytes = 24;
// The pixel width taken for one character wherever a text is centred or right-aligned, so those
// places fit a fixed-width font.
constexpr int32_t kDepositCharWidth = 6;
// Where the controls sit on the body picture.
constexpr int32_t kDepositWidth = 280, kDepositHeight = 230;
constexpr int32_t kDepositCloseX = 258, kDepositCloseY = 4;
constexpr int32_t kMoneyInX = 128, kMoneyOutX = 202, kMoneyButtonY = 200;
// The last two buttons share x = 194; SetSortMode shows one of them at a time.
constexpr int32_t kDepositSortX[DEPOSIT_SORT_BUTTONS] = {104, 134, 164, 194, 194}, kDepositSortY = 8;
constexpr uint8_t kDepositSortFrames[DEPOSIT_SORT_BUTTONS] = {1, 2, 3, 5, 6};
constexpr int32_t kDepositScrollLeft = 258, kDepositScrollTop = 36, kDepositScrollRight = 269,
                  kDepositScrollBottom = 180;

template <class T>
int DepositCompare(T a, T b) {
    // Uses only the less-than operator instead of a subtraction, which would wrap for unsigned
    // values.
    return a < b ? -1 : (b < a ? 1 : 0);
}

void DepositShowRow(CBaseWindow* owner, int row) {
    ShowFeatureOkBox(owner, GetTableText(kDepositTexts, row));
}

}  // namespace

// Negative puts a first, positive puts b first, 0 leaves their order to the stable sort. Modes 0
// and 1 group by HasByte41, modes 3 and 4 order by GetDword10 falling and rising, and ties go to
// the item row.
int CompareDepositEntries(const CItemIcon* a, const CItemIcon* b, uint8_t mode) {
    // Empty entries sort behind filled ones in every mode, so a sort cannot open a hole in the
    // packed list.
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    if (!PlayerChar()) return 0;
    int c = 0;
    switch (mode) {
        case 0:
        case 1: {
            const bool ea = a->HasByte41(), eb = b->HasByte41();
            // In mode 0 the items with HasByte41 come first, in mode 1 those without. For a with
            // it and b without, mode 0 gives -1 and mode 1 gives 1.
            if (ea != eb) return (ea == (mode == 0)) ? -1 : 1;
            // GetByte41 is compared only when both items have it; the line above has already
            // settled mixed pairs.
            if (ea && (c = DepositCompare(a->GetByte41(), b->GetByte41())) != 0) return c;
            if ((c = DepositCompare(a->GetByte6(), b->GetByte6())) != 0) return c;
            break;
        }
        case 3:
            if ((c = DepositCompare(b->GetDword10(), a->GetDword10())) != 0) return c;
            break;
        case 4:
            if ((c = DepositCompare(a->GetDword10(), b->GetDword10())) != 0) return c;
            break;
        default:
            return 0;
    }
    return DepositCompare(a->GetItemRow(), b->GetItemRow());
}

std::string FormatDepositFreeSlots(const char* label, int32_t stored) {
    char text[128];
    // Shows free places over all places: with 64 places and 3 items stored, the text ends in
    // "61/64".
    std::snprintf(text, sizeof text, "%s:%2d/%2d", label ? label : "", DEPOSIT_ENTRIES - stored,
                  DEPOSIT_ENTRIES);
    return text;
}

// The most money that can be put in while the fee stays covered: 100 with a fee of 30 gives 70,
// and 100 with a fee of 150 gives 0, where unsigned arithmetic would give 4294967246.
uint32_t DepositMoneyMaximum(uint32_t money, uint32_t fee) {
    // Signed: a fee above the money leaves nothing, not a wrapped maximum.
    return uint32_t(std::max<int64_t>(int64_t(money) - int64_t(fee), 0));
}

CDepositWindow::CDepositWindow() {
    CDepositWindow::Create();
}

CDepositWindow::~CDepositWindow() {
    CDepositWindow::Release();
}

bool CDepositWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kDepositImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, DEPOSIT_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 7, 2);
    SetKindId(0);
    m_draggable = 1;
    // Found under the pointer: a bag item let go over the window is put in.
    m_pickable = 1;
    m_doubleClickAsClick = 0;
    const uint32_t icons = FindAniByName("CommonIcons"), inventory = FindAniByName("Inventory_Image");
    m_close.Assign(MakeChildButton(kDepositClose, this, icons, 1));
    m_moneyIn.Assign(MakeChildButton(kMoneyIn, this, image, 1));
    m_moneyOut.Assign(MakeChildButton(kMoneyOut, this, image, 2));
    for (int32_t i = 0; i < DEPOSIT_SORT_BUTTONS; ++i) {
        CButton* b = MakeChildButton(kDepositSort, this, inventory, kDepositSortFrames[i]);
        if (b) {
            b->SetKindId(uint32_t(i));
            // The tip rows follow each other in the text table: button 0 takes row 379, button 4
            // row 383.
            b->SetToolTip(true, GetTableText(kDepositTexts, kSortTipRow + i), WINDOW_TOOLTIP_PARAM);
        }
        m_sort[i].Assign(b);
    }
    // Button 4 lies on the same spot as button 3, so one of the pair has to start hidden.
    if (CButton* b = GetSortButton(4)) b->Hide();
    CScrollBar* bar = MakeChildScrollBar(
        this, kDepositScroll,
        {"DEPOSIT_SCROLL_BUTTON_UP", "DEPOSIT_SCROLL_BUTTON_DN", "DEPOSIT_SCROLL_BUTTON_DRAG"});
    if (bar) bar->SetMaximum(0);
    m_scrollBar.Assign(bar);
    m_infoBox.Assign(MakeInfoBox(this));
    m_nameTip = std::make_unique<CToolTipWindow>();
    m_sortMode = DEPOSIT_DEFAULT_SORT;
    m_hoveredRow = -1;
    // Comes after the controls are assigned, because PlaceControls moves them along with the
    // window.
    CDepositWindow::SetPosition(0, 0);
    // The base version, not this class's Hide, which could send close messages for a visit that
    // never began.
    CBaseWindow::Hide();
    return true;
}

bool CDepositWindow::Release() {
    ClearEntries();
    m_nameTip.reset();
    return CBaseWindow::Release();
}

void CDepositWindow::ClearEntries() {
    // Assigning a fresh entry frees the icon and resets both values with it.
    for (DepositEntry& e : m_entries) e = DepositEntry{};
}

CNumberInputWindow* CDepositWindow::GetNumberInput() const {
    return m_numberInput.GetAs<CNumberInputWindow>();
}

CMessageBox* CDepositWindow::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}

CButton* CDepositWindow::GetSortButton(int32_t id) const {
    return id >= 0 && id < DEPOSIT_SORT_BUTTONS ? m_sort[id].GetAs<CButton>() : nullptr;
}

CBaseWindow* CDepositWindow::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

CScrollBar* CDepositWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

// Counts up to the first empty entry, so the result is also the index where the next item goes.
int32_t CDepositWindow::CountEntries() const {
    int32_t n = 0;
    while (n < DEPOSIT_ENTRIES && m_entries[n].item) ++n;
    return n;
}

int32_t CDepositWindow::GetTopRow() const {
    CScrollBar* bar = GetScrollBar();
    // The last top row that still fills the page; a list no longer than DEPOSIT_ROWS gives 0 and
    // cannot scroll.
    const int32_t maximum = std::max(CountEntries() - DEPOSIT_ROWS, 0);
    // The bar's position is fractional and is rounded to the nearest row: 2.6 becomes 3. The clamp
    // keeps the row valid even if the list has shrunk since the bar was last set.
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, maximum) : 0;
}

void CDepositWindow::PlaceControls() {
    const int32_t x = m_x, y = m_y;
    // Controls hold screen positions, not offsets, so each move of the window has to place them
    // again.
    if (auto* b = m_close.GetAs<CBaseWindow>()) b->SetPosition(x + kDepositCloseX, y + kDepositCloseY);
    if (auto* b = m_moneyIn.GetAs<CBaseWindow>()) b->SetPosition(x + kMoneyInX, y + kMoneyButtonY);
    if (auto* b = m_moneyOut.GetAs<CBaseWindow>()) b->SetPosition(x + kMoneyOutX, y + kMoneyButtonY);
    for (int32_t i = 0; i < DEPOSIT_SORT_BUTTONS; ++i)
        if (CButton* b = GetSortButton(i)) b->SetPosition(x + kDepositSortX[i], y + kDepositSortY);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(x + kDepositScrollLeft, y + kDepositScrollTop, x + kDepositScrollRight,
                        y + kDepositScrollBottom);
}

bool CDepositWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Without a picture object the size comes from the constants. The right and bottom edges are
    // inclusive, hence the - 1: a window at x = 100 ends at 379.
    m_rect = WindowRect{m_x, m_y, m_x + kDepositWidth - 1, m_y + kDepositHeight - 1};
    return true;
}

bool CDepositWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

bool CDepositWindow::Show() {
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centres the window at each showing, so a place it was dragged to is not kept for the next
    // visit.
    CDepositWindow::SetPosition(screen.screenWidth / 2 - ImageWidth() / 2,
                                screen.screenHeight / 2 - ImageHeight() / 2);
    return CBaseWindow::Show();
}

void CDepositWindow::SendClose() {
    // Ends both the storage visit and the talk with the NPC. Both messages carry m_npcId, so it
    // must still name the NPC of this visit.
    GameSession().SendDepositClose(m_npcId);
    GameSession().SendNpcClose(m_npcId);
}

bool CDepositWindow::Hide() {
    // Tested before the base hides the window, since afterwards it would no longer count as shown.
    // Hiding a window that is already hidden therefore sends no second close from here.
    if (IsDrawOn()) SendClose();
    // A fee question still open (the map changed under it) goes with the
    // visit, answered no: left, its OK would open nothing.
    if (m_feeQuestion) RefuseFee();
    CBaseWindow::Hide();
    m_feeQuestion = 0;
    CloseNumberInput();
    // An amount asked for taking an item out goes with the visit, unanswered.
    for (DepositEntry& e : m_entries)
        if (e.item) e.item->ReleaseQuestions();
    if (CMessageBox* info = GetInfoBox()) info->Hide();
    if (m_nameTip) m_nameTip->SetText("", kWhite);
    return true;
}

// Answers an open fee question with no and ends the visit; without a question it does nothing.
void CDepositWindow::RefuseFee() {
    if (!m_feeQuestion) return;
    // Cleared before the box closes, so an answer that still reaches the port is skipped by
    // ProcessMessages and the server gets one answer.
    m_feeQuestion = 0;
    m_feeBox.CloseAll();
    GameSession().SendDepositFeeAnswer(m_npcId, 0);
    SendClose();
}

// Empties the window and drops open questions without sending anything to the server, unlike Hide
// and RefuseFee.
void CDepositWindow::Reset() {
    ClearEntries();
    CloseNumberInput();
    m_feeQuestion = 0;
    m_feeBox.CloseAll();
    AfterListChange();
}

// Also works when the number window is already gone: the pending mode and slot are then still
// reset, so a later input does not inherit them.
void CDepositWindow::CloseNumberInput() {
    if (CNumberInputWindow* input = GetNumberInput()) {
        input->SetNotify(0, nullptr, 0);
        if (g_pWindowMgr)
            g_pWindowMgr->CloseWindow(input);
        else
            input->Hide();
    }
    m_numberInput.Assign(nullptr);
    m_pendingMode = DEPOSIT_PENDING_NONE;
    m_pendingSlot = -1;
}

bool CDepositWindow::SetActive(bool active, bool keepOrder) {
    // The info box goes with the window's activity; OnControlEvent likewise opens it only while
    // the window is active.
    if (!active)
        if (CMessageBox* info = GetInfoBox()) info->Hide();
    return CBaseWindow::SetActive(active, keepOrder);
}

// ---- The server's records ----

void CDepositWindow::AddStoredItem(std::unique_ptr<CItemObject> item, uint8_t slot, uint32_t count,
                                   uint32_t a, uint32_t b) {
    std::unique_ptr<CItemIcon> icon(dynamic_cast<CItemIcon*>(item.get()));
    if (!icon) return;  // an item the window cannot show: the record is dropped with it
    // Ownership passes to icon only here, after the cast has succeeded. Released earlier, an
    // unsuitable item would leak; not released, the same object would be freed twice.
    item.release();
    SetStoredItem(uint16_t(count), std::move(icon), slot, a, b);
}

void CDepositWindow::SetStoredItem(uint16_t count, std::unique_ptr<CItemIcon> item, uint8_t slot,
                                   uint32_t valueA, uint32_t valueB) {
    // Slot 0 names no single item: in RemoveStoredItem it stands for the whole list.
    if (!item || slot == 0) return;
    item->SetState(ITEM_IN_DEPOSIT);
    for (DepositEntry& e : m_entries) {
        // A slot is listed once. A record for a listed slot updates count and values in place when
        // the names match; with another name the entry stays as it was. Either way the new icon is
        // freed on return.
        if (!e.item || e.item->GetSlotIndex() != int32_t(slot)) continue;
        const char* had = e.item->GetName() ? e.item->GetName() : "";
        const char* name = item->GetName() ? item->GetName() : "";
        if (std::strcmp(had, name) == 0) {
            e.valueA = valueA;
            e.valueB = valueB;
            e.item->SetCount(count);
            e.item->SetSlotIndex(slot);
        }
        AfterListChange();
        return;
    }
    const int32_t n = CountEntries();
    // A server keeps 64 items a storage and refuses one more: a 65th record
    // comes only from a broken or hostile one.
    if (n >= DEPOSIT_ENTRIES) {
        DepositShowRow(this, kDepositFullRow);
        return;
    }
    item->SetCount(count);
    item->SetSlotIndex(slot);
    // A new item goes to the end whatever the sort mode; the order changes only when Sort runs.
    m_entries[n].item = std::move(item);
    m_entries[n].valueA = valueA;
    m_entries[n].valueB = valueB;
    AfterListChange();
}

void CDepositWindow::RemoveStoredItem(uint8_t slot) {
    // Slot 0 clears the whole storage.
    if (slot == 0) {
        ClearEntries();
    } else {
        // The entries after the removed one move up: the list keeps no holes.
        const int32_t n = CountEntries();
        int32_t at = -1;
        for (int32_t i = 0; i < n && at < 0; ++i)
            if (m_entries[i].item->GetSlotIndex() == int32_t(slot)) at = i;
        if (at < 0) return;
        // With slots 4, 7 and 9 listed, removing 7 gives at = 1; the entry of slot 9 moves to
        // index 1 and index 2 is reset below.
        for (int32_t i = at; i + 1 < n; ++i) m_entries[i] = std::move(m_entries[i + 1]);
        // Moving an entry leaves its plain numbers behind, so the last one is reset whole. When
        // the removed entry is itself the last, the loop does nothing and this line frees it.
        m_entries[n - 1] = DepositEntry{};
    }
    // The box may be describing the item that has just gone.
    if (CMessageBox* info = GetInfoBox()) info->Hide();
    AfterListChange();
}

// Has to follow every change in the number of entries. When the list shrinks, a position past the
// new end is pulled back, so the bar does not point below the last page.
void CDepositWindow::AfterListChange() {
    if (CScrollBar* bar = GetScrollBar()) {
        const int32_t maximum = std::max(CountEntries() - DEPOSIT_ROWS, 0);
        bar->SetMaximum(maximum);
        if (bar->GetScrollPos() > float(maximum)) bar->SetScrollPos(float(maximum));
    }
}

void CDepositWindow::AskFee(uint32_t fee) {
    // A second fee record is ignored while a question is open, as is one that arrives when the
    // storage is already shown.
    if (m_feeQuestion || IsDrawOn() || !PlayerChar()) return;
    CCharData* data = PlayerData();
    const uint32_t money = data ? data->m_values[VALUE_MONEY] : 0;
    // Money equal to the fee is enough. With less, the player is told and the visit ends without a
    // question.
    if (money < fee) {
        DepositShowRow(this, kDepositNoMoneyRow);
        SendClose();
        return;
    }
    m_feeQuestion = 1;
    // Kept after the question, because OpenMoneyInput takes it off the most that can be put in.
    m_fee = fee;
    char text[512];
    std::snprintf(text, sizeof text, "%s%u%s", GetTableText(kDepositTexts, kFeeRow), unsigned(fee),
                  GetTableText(kDepositTexts, kFeeEndRow));
    if (!g_pWindowMgr) return;
    // Answered, the question goes (else it would stay over the storage it opened).
    auto* box = new CMessageBox(text, true, true, true, 0);
    box->SetKindId(DEPOSIT_FEE_BOX);
    // OK and Cancel both report to this window's port under the same id; ProcessMessages tells
    // them apart by the message's extra value.
    box->SetOkNotify(true, GetPort(), DEPOSIT_FEE_BOX);
    box->SetCancelNotify(true, GetPort(), DEPOSIT_FEE_BOX);
    const CDisplaySettings& screen = GetDisplaySettings();
    box->SetPosition(screen.screenWidth / 2 - box->BackgroundWidth() / 2, screen.screenHeight / 2 - 100);
    HoldWhileAsking(this, m_feeBox.Keep(RaiseMessageBox(this, box)));
}

// ---- Items and money ----

bool CDepositWindow::CanDeposit(const CItemIcon& item, uint32_t count) const {
    // With a free place anything fits. In a full storage an item can only join an entry of the
    // same name that has stack room: with 90 stored and a limit of 100, 10 more fit and 11 do not.
    // The sum is 64-bit so that a large count cannot wrap.
    if (CountEntries() < DEPOSIT_ENTRIES) return true;
    const char* name = item.GetName() ? item.GetName() : "";
    for (const DepositEntry& e : m_entries)
        if (e.item && std::strcmp(e.item->GetName() ? e.item->GetName() : "", name) == 0 &&
            uint64_t(e.item->GetCount()) + count <= item.GetStackLimit())
            return true;
    return false;
}

void CDepositWindow::DepositItem(CItemIcon* icon, uint32_t amount) {
    // A count of 0 typed into the number input deposits nothing.
    if (!icon || amount == 0) return;
    if (!CanDeposit(*icon, amount)) {
        DepositShowRow(this, kNoRoomRow);
        return;
    }
    // Only a request: the bag and the list stay unchanged here. The count travels in 16 bits, so
    // larger amounts are capped, 70000 going out as 65535 and not as its low bits.
    GameSession().SendDepositItem(m_npcId, uint8_t(icon->GetSlotIndex()),
                                  uint16_t(std::min<uint32_t>(amount, 0xFFFF)));
}

void CDepositWindow::WithdrawItem(int32_t slotIndex, uint32_t amount) {
    // The slot travels as one byte, so anything outside 0 to 255 is refused rather than cut down
    // to another slot.
    if (amount == 0 || slotIndex < 0 || slotIndex > 255) return;
    uint64_t weight = 0;
    for (const DepositEntry& e : m_entries)
        if (e.item && e.item->GetSlotIndex() == slotIndex) weight = uint64_t(amount) * e.item->GetWeight();
    // Only items with a unit weight are weighed (no sample item has one).
    if (weight > 0) {
        CCharData* data = PlayerData();
        // Signed, because the load may already exceed the maximum. With a maximum of 1000 and a
        // load of 990, three items of weight 4 need 12 and are refused. Without player data the
        // room is 0.
        const int64_t room =
            data ? int64_t(data->m_values[VALUE_LOAD_MAX]) - int64_t(data->m_values[VALUE_LOAD]) : 0;
        if (room < int64_t(weight)) {
            DepositShowRow(this, kTooHeavyRow);
            return;
        }
    }
    GameSession().SendDepositWithdraw(m_npcId, uint8_t(slotIndex),
                                      uint16_t(std::min<uint32_t>(amount, 0xFFFF)));
}

void CDepositWindow::OpenMoneyInput(uint8_t mode) {
    // One number window at a time: an open one is brought forward and keeps the mode and range it
    // was opened with.
    if (CNumberInputWindow* pending = GetNumberInput()) {
        pending->Show();
        pending->SetActive(true, false);
        return;
    }
    CCharData* data = PlayerData();
    // Putting in is limited by the money carried less the fee, taking out by the money stored;
    // without player data the limit is 0.
    const uint32_t maximum = !data ? 0
                             : mode == DEPOSIT_PENDING_DEPOSIT_MONEY
                                 ? DepositMoneyMaximum(data->m_values[VALUE_MONEY], m_fee)
                                 : data->m_values[VALUE_STORED_MONEY];
    if (!g_pWindowMgr) return;
    auto* input = new CNumberInputWindow;
    g_pWindowMgr->AddChild(input);
    input->SetRange(maximum, 0);
    input->SetNumber(0, true);
    input->SetPosition(WindowMouseX(), WindowMouseY());
    input->Show();
    input->SetActive(true, false);
    m_numberInput.Assign(input);
    m_pendingMode = mode;
}

// Called from each Update. The number window may be gone, confirmed (result 1), hidden without a
// result, which counts as cancelled, or still open, when nothing happens.
void CDepositWindow::PollNumberInput() {
    CNumberInputWindow* input = GetNumberInput();
    if (!input) {
        m_numberInput.Assign(nullptr);
        if (m_pendingMode != DEPOSIT_PENDING_NONE) CloseNumberInput();
        return;
    }
    if (input->GetResult() == 1) {
        const uint32_t value = input->GetValue();
        // Mode and slot are copied first, since CloseNumberInput resets both.
        const uint8_t mode = m_pendingMode;
        const int32_t slot = m_pendingSlot;
        CloseNumberInput();
        if (value == 0) return;
        if (mode == DEPOSIT_PENDING_DEPOSIT_MONEY)
            GameSession().SendDepositMoney(m_npcId, value);
        else if (mode == DEPOSIT_PENDING_WITHDRAW_MONEY)
            GameSession().SendDepositWithdrawMoney(m_npcId, value);
        else if (mode == DEPOSIT_PENDING_WITHDRAW_ITEM)
            WithdrawItem(slot, value);
    } else if (!input->IsDrawOn()) {
        CloseNumberInput();
    }
}

void CDepositWindow::SetSortMode(uint8_t mode) {
    if (mode >= DEPOSIT_SORT_BUTTONS) return;
    m_sortMode = mode;
    // Buttons 3 and 4 share their place: each hands it to the other.
    if (mode == 3 || mode == 4) {
        // The button just used gives way to its opposite: pressing 3 sorts by falling GetDword10
        // and shows 4, which sorts rising. Other modes leave the pair as it is.
        if (CButton* b = GetSortButton(mode)) b->Hide();
        if (CButton* b = GetSortButton(mode == 3 ? 4 : 3)) b->Show();
    }
    Sort();
}

void CDepositWindow::Sort() {
    // Mode 2 has no order of its own and leaves the list as it stands.
    if (m_sortMode == 2) return;
    const uint8_t mode = m_sortMode;
    // Stable, so equal items keep their places when the same sort runs again. The range includes
    // the empty entries, which the comparison sends to the end.
    std::stable_sort(std::begin(m_entries), std::end(m_entries),
                     [mode](const DepositEntry& a, const DepositEntry& b) {
                         return CompareDepositEntries(a.item.get(), b.item.get(), mode) < 0;
                     });
}

// ---- Messages and input ----

bool CDepositWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Frees the popped message on every path, the continue below included.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            auto* parameter = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            // Answers to other boxes, and late ones to a fee question already settled, are
            // skipped.
            if (!parameter || parameter->m_value != DEPOSIT_FEE_BOX || !m_feeQuestion) continue;
            const uint8_t answer = msg->m_extra ? 1 : 0;
            // Cleared before Hide is called; otherwise Hide would refuse the fee and send a
            // second, negative answer.
            m_feeQuestion = 0;
            GameSession().SendDepositFeeAnswer(m_npcId, answer);
            if (answer == 0) SendClose();
            // The window is not shown yet: Hide sends nothing more.
            Hide();
        } else if (msg->m_eventId == DEPOSIT_CLOSE_MESSAGE) {
            Hide();
        } else if (msg->m_eventId == MSG_DEPOSIT_FEE) {
            if (auto* fee = ReadRecord<CWindowValueMsg>(msg->m_pPayload.get())) AskFee(fee->m_value);
        }
    }
    return true;
}

int32_t CDepositWindow::HitTestEntry(int32_t x, int32_t y) const {
    if (x < m_x + kDepositListLeft || x > m_x + kDepositListRight || y < m_y + kDepositListTop ||
        y > m_y + kDepositListBottom)
        return -1;
    // The factor 0.04 is one over the row pitch of 25. A point 70 pixels below the window's top
    // gives (70 - 35) * 0.04 = 1.4, row 1. The scroll offset is then added, so the result is an
    // index into m_entries, not a screen row.
    const int32_t row = int32_t(float(y - m_y - kDepositRowOrigin) * 0.04f);
    if (row < 0 || row >= DEPOSIT_ROWS) return -1;
    const int32_t index = row + GetTopRow();
    return index < DEPOSIT_ENTRIES && m_entries[index].item ? index : -1;
}

void CDepositWindow::ShowItemInfo(int32_t index, int32_t mouseY) {
    CMessageBox* info = GetInfoBox();
    if (!info || index < 0) return;
    // The index must name a filled entry, as the item is dereferenced unchecked; HitTestEntry
    // returns no other except -1.
    FillInfoBox(info, *m_entries[index].item);
    PlaceInfoBox(info, this, mouseY);
}

bool CDepositWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        const int32_t index = HitTestEntry(x, y);
        if (button == 1 && index >= 0 && IsActive())
            ShowItemInfo(index, y);
        else if (CMessageBox* info = GetInfoBox())
            info->Hide();
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    // Only a click with button 0 on a control that takes input acts here; other events go to the
    // control itself.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    // The sort buttons share one name, so they are told apart by comparing pointers.
    for (int32_t i = 0; i < DEPOSIT_SORT_BUTTONS; ++i)
        if (control == GetSortButton(i)) {
            SetSortMode(uint8_t(i));
            return false;
        }
    if (control == m_close.GetAs<CBaseWindow>()) {
        Hide();
        SetActive(false, false);
    } else if (control == m_moneyIn.GetAs<CBaseWindow>()) {
        OpenMoneyInput(DEPOSIT_PENDING_DEPOSIT_MONEY);
    } else if (control == m_moneyOut.GetAs<CBaseWindow>()) {
        OpenMoneyInput(DEPOSIT_PENDING_WITHDRAW_MONEY);
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CDepositWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) {
        if (!ScrollBarTakesMove(control)) return true;
        return control->OnMouseMove(button, x, y, nullptr);
    }
    // The row the button went down on: by the time the pointer has moved far
    // enough to drag, it may lie over the next row or off the list.
    int32_t px = x, py = y;
    PressPoint(&px, &py);
    const int32_t index = HitTestEntry(px, py);
    // HitTestEntry has already ruled out empty rows, so the item can be dragged without another
    // test.
    if (index >= 0 && IsActive() && GetHeldPressButton() == 0) {
        HandPressToDrag(x, y);
        m_entries[index].item->BeginDrag(ITEM_DRAG_FROM_DEPOSIT);
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, nullptr);
}

bool CDepositWindow::OnDoubleClick(int32_t, int32_t x, int32_t y, CBaseWindow*) {
    // A double click on the storage (or one of its controls) does nothing;
    // one beside it is the windows' below (the bag's, which refuses to use
    // an item while the storage is open) and the field's.
    UpdateRect();
    return !HitTest(x, y);
}

// Writes beside the cursor why the player cannot use the hovered item. An item that passes its
// check leaves the cursor's text untouched.
void CDepositWindow::UpdateCursorHint(const CItemIcon& item) {
    CChar* player = PlayerChar();
    CCharController* controller = player ? player->GetController() : nullptr;
    ICursorObject* cursor = WindowCursor();
    if (!controller || !cursor) return;
    // The controller's checks take a non-const pointer, while the hint itself changes nothing in
    // the item.
    auto* object = const_cast<CItemIcon*>(&item);
    std::string text;
    if (item.HasByte41()) {
        char reason[256] = {};
        if (!controller->CanEquipItem(object, reason, sizeof reason)) {
            char line[512];
            std::snprintf(line, sizeof line, "%s(%s)", GetTableText(kDepositTexts, kEquipWarningRow), reason);
            text = line;
        }
    } else if (item.IsItemClass10() || item.IsItemClass11()) {
        uint32_t value = 0;
        const bool ok = item.IsItemClass10() ? controller->CanUseItemClass10(object, value)
                                             : controller->CanUseItemClass11(object, value);
        // Each row is filled with the value; the joined text is never a format.
        if (!ok) {
            const int row = item.IsItemClass10() ? kClass10Row : kClass11Row;
            // Both rows are filled with the value the check handed back and joined as
            // first(second).
            text = FormatTableText(GetTableText(kDepositTexts, kFormatRow), {int32_t(value)}) + "(" +
                   FormatTableText(GetTableText(kDepositTexts, row), {int32_t(value)}) + ")";
        }
    }
    if (!text.empty()) cursor->SetText(text.c_str(), kWhite);
}

bool CDepositWindow::Update() {
    // The base update may destroy this window. The weak reference shows that, and no member may be
    // touched before it is tested.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // Comes before the IsUpdateOn test, so a number window is still followed up while this
    // window's own updating is off.
    PollNumberInput();
    if (!IsUpdateOn()) return true;
    const int32_t top = GetTopRow();
    for (int32_t k = 0; k < DEPOSIT_ROWS && top + k < DEPOSIT_ENTRIES; ++k)
        if (CItemIcon* item = m_entries[top + k].item.get()) item->Update();
    const int32_t index = HitTestEntry(WindowMouseX(), WindowMouseY());
    // Stored as the row on screen, not as the list index: index 7 with top row 5 gives 2.
    m_hoveredRow = index >= 0 ? index - top : -1;
    if (index >= 0 && IsActive()) UpdateCursorHint(*m_entries[index].item);
    return true;
}

// ---- Drawing ----

namespace {

void Text(int32_t x, int32_t y, const char* text, uint32_t colour) {
    DrawFeatureText(x, y, text, colour);
}

}  // namespace

bool CDepositWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t stored = CountEntries();
    Text(m_x + kFreeX, m_y + kFreeY,
         FormatDepositFreeSlots(GetTableText(kDepositTexts, kFreeSlotsRow), stored).c_str(), kWhite);
    CCharData* data = PlayerData();
    const std::string money = FormatNumberWithCommas(data ? data->m_values[VALUE_STORED_MONEY] : 0u);
    // Right-aligned by character count: "1,234" has 5 characters and starts 30 pixels left of
    // kMoneyRight, at 90.
    Text(m_x + kMoneyRight - kDepositCharWidth * int32_t(money.size()), m_y + kMoneyY, money.c_str(), kWhite);
    const int32_t top = GetTopRow();
    bool tipShown = false;
    for (int32_t k = 0; k < DEPOSIT_ROWS && top + k < stored; ++k) {
        CItemIcon* item = m_entries[top + k].item.get();
        const int32_t line = m_y + kDepositTextY + kDepositRowPitch * k;
        const char* full = item->GetName() ? item->GetName() : "";
        char name[64];
        const bool cut = std::strlen(full) > size_t(kDepositNameBytes);
        if (cut)
            TruncateWithEllipsis(full, kDepositNameBytes, name);
        else
            std::snprintf(name, sizeof name, "%s", full);
        const uint32_t colour = ItemNameColour(*item);
        // Half a character's width per character to the left of the centre: a name of 10 bytes
        // starts at 115 - 30 = 85.
        const int32_t nameX = m_x + kDepositNameCentre - kDepositCharWidth / 2 * int32_t(std::strlen(name));
        Text(nameX, line, name, colour);
        char count[32];
        uint32_t countColour = kWhite;
        if (item->HasByte41()) {
            std::snprintf(count, sizeof count, "%u/%u", unsigned(item->GetCurrent()),
                          unsigned(item->GetMaximum()));
            // Red at 1 or less, or below a tenth of the maximum: with a maximum of 50, 4 is red
            // and 5 is not. Multiplying in 64 bits avoids both rounding and overflow.
            if (item->GetCurrent() <= 1 || uint64_t(item->GetCurrent()) * 10 < item->GetMaximum())
                countColour = kRed;
        } else {
            std::snprintf(count, sizeof count, "%u", unsigned(item->GetCount()));
        }
        Text(m_x + kCountCentre - kDepositCharWidth / 2 * int32_t(std::strlen(count)), line, count,
             countColour);
        // Set at every drawing, because scrolling and sorting put the same icon on another row.
        item->SetPosition(m_x + kIconX, m_y + kDepositIconY + kDepositRowPitch * k);
        item->Draw();
        const int32_t mx = WindowMouseX(), my = WindowMouseY();
        // Only a shortened name gets the tip, and only while the mouse is over the text as drawn,
        // 16 pixels high.
        if (cut && m_nameTip && mx >= nameX && mx < nameX + kDepositCharWidth * int32_t(std::strlen(name)) &&
            my >= line - 2 && my <= line + 13) {
            m_nameTip->SetText(full, colour);
            m_nameTip->SetPosition(m_x + kDepositNameCentre, line - 2);
            tipShown = true;
        }
    }
    if (m_nameTip) {
        // The tip is emptied when no cut name is hovered, and drawn after the loop so that later
        // rows do not cover it.
        if (!tipShown) m_nameTip->SetText("", kWhite);
        if (m_nameTip->IsDrawOn()) m_nameTip->Draw();
    }
    return true;
}
