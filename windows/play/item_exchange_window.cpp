/*
 * Runs one exchange of items and money between the player and a partner, driven by the messages
 * popped from the window's port. Clicks and drops only send requests through the game session; the
 * offers, money totals and confirmations on display change when ProcessMessages reads the matching
 * record. BeginExchange resets the exchange's state and opens the window, AddItem fills the lists
 * and FinishExchange closes everything again. In the arrays of offers, money and confirmations,
 * side 0 is the player and side 1 the partner. Update completes the money prompt and works out the
 * hovered offer that drawing then marks.
 */
#include "windows/play/item_exchange_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/item_table_mgr.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/item_records.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kRowCloseTip = 2, kRowExchangeTip = 134, kRowMoneyOffered = 133;
constexpr int kButtonTexts = 0, kRowConfirmTip = 30, kRowCancelTip = 31;
constexpr int kItemExchangeNameBytes = 24;
// GetItemAtCursor turns a height into a row with the factor 0.04, which is 1 / 25, so the two must
// change together.
constexpr int32_t kItemExchangeRowHeight = 25;
// Per side: the list's bounds (strictly inside), the rows' icon, count and
// name places, the money's centre.
struct SidePlaces {
    // Offsets from the window's top left corner. countX is a centre like moneyX: DrawContents
    // passes both through CentredX.
    int32_t left, right, top, bottom;
    int32_t iconX, iconY, countX, countY, nameX, nameY;
    int32_t moneyX, moneyY;
};
// Indexed by side. The two lists do not overlap (29 to 126 above, 157 to 251 below), so a point
// lies in one of them at most.
constexpr SidePlaces kSides[2] = {
    {8, 254, 29, 126, 22, 41, 229, 33, 115, 34, 373, 54},
    {169, 413, 157, 251, 180, 165, 388, 160, 278, 161, 109, 241},
};

// The result can be null, so each case tests it before use.
template <class Payload>
Payload* ItemExchangeAs(CMsg* msg) {
    return ReadRecord<Payload>(msg->m_pPayload.get());
}

// Hidden, but drawn without input.
void ItemExchangeDisabledLook(CBaseWindow* control) {
    // SetDrawOn must follow Hide, or the control would not stay visible.
    if (!control) return;
    control->Hide();
    control->SetDrawOn(true);
}

// Gives an empty string for id 0 or without a character manager, as the buffer starts zeroed.
std::string CharName(uint32_t id) {
    char name[CHAR_TEXT_SIZE] = {};
    if (g_pCharMgr && id) g_pCharMgr->GetCharName(id, name, sizeof name);
    return name;
}

uint32_t OwnCharId() {
    CChar* player = PlayerChar();
    return player ? player->GetCharId() : 0;
}

}  // namespace

uint32_t ExchangeMoneyColour(uint32_t amount) {
    struct Band {
        uint32_t from;
        uint32_t colour;
    };
    // For example 19,998 takes the first colour, while 19,999 and 50,000 lie between two bands and
    // fall through to white.
    constexpr Band kBands[] = {{10000, 0xFFFF64},    {100000, 0xFF6420},    {1000000, 0xFF2020},
                               {10000000, 0xFF0064}, {100000000, 0xB464B4}, {1000000000, 0x00B4FF}};
    // Each band runs from its bound up to, not including, twice the bound less one.
    for (const Band& band : kBands)
        if (amount >= band.from && uint64_t(amount) < 2 * uint64_t(band.from) - 1) return band.colour;
    return ITEM_TEXT_WHITE;
}

CItemExchangeWindow::CItemExchangeWindow() {
    CItemExchangeWindow::Create();
}

CItemExchangeWindow::~CItemExchangeWindow() {
    CItemExchangeWindow::Release();
}

// Builds the children once and leaves the window hidden; BeginExchange shows it later. The confirm
// and cancel buttons share one place, so cancel starts hidden.
bool CItemExchangeWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, ITEM_EXCHANGE_WINDOW_NAME, EXCHANGE_IMAGE_NAME);
    const uint32_t icons = FindAniByName("CommonIcons");
    m_closeButton = MakeTipButton(this, "ITEM_EXCHANGE_CLOSE_BUTTON", icons, 1, kRowCloseTip);
    m_confirmButton = MakeChildButton("ITEM_EXCHANGE_CONFIRM_BUTTON", this, image, 2);
    if (m_confirmButton)
        m_confirmButton->SetToolTip(true, GetTableText(kButtonTexts, kRowConfirmTip), WINDOW_TOOLTIP_PARAM);
    m_cancelButton = MakeChildButton("ITEM_EXCHANGE_CANCEL_BUTTON", this, image, 1);
    if (m_cancelButton) {
        m_cancelButton->SetToolTip(true, GetTableText(kButtonTexts, kRowCancelTip), WINDOW_TOOLTIP_PARAM);
        m_cancelButton->Hide();
    }
    m_exchangeButton = MakeTipButton(this, "ITEM_EXCHANGE_EXCHANGE_BUTTON", image, 3, kRowExchangeTip);
    ItemExchangeDisabledLook(m_exchangeButton);
    for (auto& bar : m_scrollBars)
        bar.Assign(MakeChildScrollBar(this, "ITEM_EXCHANGE_SCROLLBAR",
                                      {"ITEM_EXCHANGE_SCROLL_BUTTON_UP", "ITEM_EXCHANGE_SCROLL_BUTTON_DN",
                                       "ITEM_EXCHANGE_SCROLL_BUTTON_DRAG"}));
    auto* input = new CNumberInputWindow;
    AddChild(input);
    input->Hide();
    m_moneyInput.Assign(input);
    m_infoBox.Assign(MakeInfoBox(this));
    // The player counts as the one being asked until StartWith clears this. The flag decides how
    // the pair record is read and which name is the partner's.
    m_acceptedByServer = 1;
    m_requestInterval = EXCHANGE_REQUEST_INTERVAL_MS;
    m_lastEndTime = 0;
    // The base version is enough here: the window's own Hide also deals with a running exchange
    // and its dialogs.
    CBaseWindow::Hide();
    CItemExchangeWindow::SetPosition(0, 0);
    return true;
}

// The sides are cleared first, because ClearSide also resets the scroll bars, and the base class
// releases the window last.
bool CItemExchangeWindow::Release() {
    ClearSide(0);
    ClearSide(1);
    m_moneyInput.Assign(nullptr);
    m_infoBox.Assign(nullptr);
    return CBaseWindow::Release();
}

CNumberInputWindow* CItemExchangeWindow::GetMoneyInput() const {
    return m_moneyInput.GetAs<CNumberInputWindow>();
}

CScrollBar* CItemExchangeWindow::Bar(int side) const {
    return side == 0 || side == 1 ? m_scrollBars[side].GetAs<CScrollBar>() : nullptr;
}

// The one bounds check for offers. Callers may pass -1 for no hover, or a scrolled index past the
// end, and get null.
CItemIcon* CItemExchangeWindow::GetItem(int side, int32_t index) const {
    if ((side != 0 && side != 1) || index < 0 || index >= EXCHANGE_SIDE_ITEMS) return nullptr;
    return m_items[side][index].get();
}

uint32_t CItemExchangeWindow::GetItemCount(int side, int32_t index) const {
    return GetItem(side, index) ? m_itemCounts[side][index] : 0;
}

// The partner's name sits in slot 1 when the player was asked and in slot 0 when he did the
// asking, as the pair record fills them.
const char* CItemExchangeWindow::GetPartnerName() const {
    return m_acceptedByServer ? m_names[1] : m_names[0];
}

bool CItemExchangeWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // Read back from the members, so that the children follow the position the base class really
    // stored.
    x = m_x;
    y = m_y;
    if (m_closeButton) m_closeButton->SetPosition(x + 411, y + 6);
    if (m_confirmButton) m_confirmButton->SetPosition(x + 301, y + 81);
    if (m_cancelButton) m_cancelButton->SetPosition(x + 301, y + 81);
    if (m_exchangeButton) m_exchangeButton->SetPosition(x + 379, y + 85);
    if (CScrollBar* bar = Bar(0)) bar->SetBarRect(x + 259, y + 21, x + 271, y + 135);
    if (CScrollBar* bar = Bar(1)) bar->SetBarRect(x + 420, y + 146, x + 430, y + 260);
    return true;
}

// ---- Requests ----

// A request is asked once: not while an exchange runs (the server holds the
// player in it, and its partner stays who he is), and not again within the
// interval of the last exchange's end or of the request itself while that
// request is still out (a second press on the menu's icon before the answer).
bool CItemExchangeWindow::MayRequest() const {
    if (m_open) return false;
    const uint32_t now = plat::timeGetTime();
    // With no request out the answer is yes at once; both intervals count only while one is. A
    // request sent at 10,000 ms with no later end blocks a second one at 10,500 and allows it at
    // 11,000. The unsigned differences stay right when the millisecond clock wraps.
    return !m_requestSent ||
           (now - m_lastEndTime >= m_requestInterval && now - m_requestTime >= m_requestInterval);
}

bool CItemExchangeWindow::RequestExchange() {
    if (!MayRequest()) return false;
    // Stays set until BeginExchange or FinishExchange clears it, which is what makes MayRequest
    // wait.
    m_requestSent = 1;
    m_requestTime = plat::timeGetTime();
    return GameSession().SendItemExchangeRequest(m_partnerId);
}

bool CItemExchangeWindow::StartWith(uint32_t ownId, uint32_t partnerId) {
    // Tested before anything is written, so a refused start cannot replace the partner of a
    // running exchange, to whom the later requests go.
    if (!MayRequest()) return false;
    SetPosition(400 - ImageWidth() / 2, 300 - ImageHeight() / 2);
    m_ownId = ownId;
    m_partnerId = partnerId;
    // Marks the player as the asker: the pair record then leaves m_partnerId as set here.
    m_acceptedByServer = 0;
    return RequestExchange();
}

void CItemExchangeWindow::OfferItem(int32_t slotIndex, uint32_t amount) {
    // The slot travels as one byte, hence the range 0 to 255. A larger amount is cut, not refused:
    // 300 goes out as 255. The list itself gains the item only through AddItem.
    if (!MayOffer() || amount == 0 || slotIndex < 0 || slotIndex > 255) return;
    GameSession().SendItemExchangeOffer(m_partnerId, uint8_t(slotIndex),
                                        uint8_t(std::min(amount, EXCHANGE_OFFER_MAX)));
}

void CItemExchangeWindow::OfferSingle(CItemIcon* icon) {
    if (icon) OfferItem(icon->GetSlotIndex(), 1);
}

// Neither caps the amount nor checks for an earlier offer: Update does the first and
// ShowMoneyPrompt the second.
bool CItemExchangeWindow::OfferMoney(uint32_t amount) {
    if (!MayOffer()) return false;
    return GameSession().SendItemExchangeMoney(m_partnerId, amount);
}

bool CItemExchangeWindow::Confirm() {
    if (!MayOffer()) return false;
    return GameSession().SendItemExchangeConfirm(m_partnerId);
}

bool CItemExchangeWindow::Exchange() {
    // Needs the player's own confirm press first, and works until the exchange press is noted by
    // OnControlEvent.
    if (!m_open || !m_confirmPressed || m_exchangePressed) return false;
    return GameSession().SendItemExchangeExecute(m_partnerId);
}

// Sends at most one cancel for an exchange, since m_closed stays set until BeginExchange. The
// window remains open until the end record brings FinishExchange.
bool CItemExchangeWindow::Cancel() {
    if (m_closed) return false;
    m_closed = 1;
    return GameSession().SendItemExchangeCancel(m_partnerId);
}

// Closing leaves m_promptOpen alone; Update and CloseDialogs clear it after the call.
void CItemExchangeWindow::ShowMoneyPrompt(bool open) {
    CNumberInputWindow* input = GetMoneyInput();
    if (!input) return;
    if (!open) {
        input->Hide();
        input->SetActive(false, false);
        return;
    }
    if (m_moneyOffered) {
        ShowRefusal(this, kRowMoneyOffered);
        return;
    }
    input->SetRange(EXCHANGE_MONEY_MAX, 0);
    input->Show();
    input->SetActive(true, false);
    input->SetNumber(0, true);
    input->SetPosition(WindowMouseX(), WindowMouseY());
    // Tells Update to watch for the prompt disappearing, which is how its answer is noticed.
    m_promptOpen = 1;
}

// ---- The server's records ----

bool CItemExchangeWindow::ProcessMessages() {
    // Takes over each popped message, so it is freed at the end of its turn, whichever way the
    // switch is left.
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        switch (msg->m_eventId) {
            case MSG_EXCHANGE_PAIR:
                if (auto* begin = ItemExchangeAs<CExchangeValuesMsg>(msg)) {
                    // The first id belongs to the asker and the second to the one asked, so each
                    // client takes the other's id from a different place.
                    const uint32_t a = begin->m_values[0], b = begin->m_values[1];
                    if (m_acceptedByServer) {
                        if (!g_pCharMgr || !g_pCharMgr->GetChar(a)) {
                            Cancel();
                            // Leaves the switch, so BeginExchange is skipped when the asker is not
                            // a known character.
                            break;
                        }
                        m_partnerId = a;
                        std::snprintf(m_names[0], sizeof m_names[0], "%s", CharName(OwnCharId()).c_str());
                        std::snprintf(m_names[1], sizeof m_names[1], "%s", CharName(a).c_str());
                    } else {
                        std::snprintf(m_names[0], sizeof m_names[0], "%s", CharName(b).c_str());
                        std::snprintf(m_names[1], sizeof m_names[1], "%s", CharName(OwnCharId()).c_str());
                    }
                    BeginExchange();
                }
                break;
            case MSG_EXCHANGE_ITEM:
                if (auto* item = ItemExchangeAs<CExchangeItemMsg>(msg)) AddItem(*item);
                break;
            case MSG_EXCHANGE_VALUE:
                // The byte is the side and must be below 2 to index the array. The value replaces
                // the total and is not added to it.
                if (auto* money = ItemExchangeAs<CExchangeValuesMsg>(msg); money && money->m_byte < 2)
                    m_money[money->m_byte] = money->m_values[0];
                break;
            case MSG_EXCHANGE_BYTE:
                if (auto* confirmed = ItemExchangeAs<CExchangeValuesMsg>(msg);
                    confirmed && confirmed->m_byte < 2) {
                    m_confirmed[confirmed->m_byte] = 1;
                    // The player's own confirmation swaps the two buttons that share a place.
                    if (m_confirmed[0]) {
                        if (m_confirmButton) m_confirmButton->Hide();
                        if (m_cancelButton) m_cancelButton->Show();
                    }
                    // The exchange button takes input only once both sides have confirmed, in
                    // whichever order the records come.
                    if (m_confirmed[0] && m_confirmed[1] && m_exchangeButton) {
                        m_exchangeButton->Show();
                        m_exchangeButton->SetInputOn(true);
                    }
                }
                break;
            case MSG_EXCHANGE_TEXT:
                if (auto* end = ItemExchangeAs<CExchangeTextMsg>(msg); end && end->m_b < 2) {
                    // A zero here ends the exchange at once. Any other value marks one side as
                    // finished, and the window closes when both are.
                    if (end->m_a == 0) {
                        FinishExchange();
                        break;
                    }
                    m_finished[end->m_b] = 1;
                    if (m_finished[0] && m_finished[1]) FinishExchange();
                }
                break;
            default:
                break;
        }
    }
    return true;
}

// Does not check the side, so pass only 0 or 1. Resetting the pointers destroys the icons.
void CItemExchangeWindow::ClearSide(int side) {
    for (auto& item : m_items[side]) item.reset();
    std::fill(std::begin(m_itemCounts[side]), std::end(m_itemCounts[side]), 0u);
    m_count[side] = 0;
    if (CScrollBar* bar = Bar(side)) {
        bar->SetMaximum(0);
        bar->SetScrollPos(0);
    }
}

void CItemExchangeWindow::CloseDialogs() {
    ShowMoneyPrompt(false);
    // Must be cleared along with hiding the prompt; otherwise Update would take the hidden prompt
    // for an answered one and could send its money.
    m_promptOpen = 0;
    if (auto* box = m_infoBox.GetAs<CMessageBox>()) box->Hide();
}

void CItemExchangeWindow::BeginExchange() {
    CloseDialogs();
    ItemExchangeDisabledLook(m_exchangeButton);
    if (m_confirmButton) m_confirmButton->Show();
    if (m_cancelButton) m_cancelButton->Hide();
    ClearSide(0);
    ClearSide(1);
    SetPosition(400 - ImageWidth() / 2, 300 - ImageHeight() / 2);
    Show();
    // Set again after Show, so that cancel is hidden and exchange is disabled whatever Show does
    // to the children.
    if (m_cancelButton) m_cancelButton->Hide();
    ItemExchangeDisabledLook(m_exchangeButton);
    SetActive(true, false);
    // Clearing m_closed lets Cancel work again, and clearing the two press flags lets MayOffer
    // accept offers.
    m_confirmPressed = m_exchangePressed = m_requestSent = m_closed = m_moneyOffered = m_promptOpen = 0;
    std::fill(std::begin(m_confirmed), std::end(m_confirmed), uint8_t(0));
    std::fill(std::begin(m_finished), std::end(m_finished), uint8_t(0));
    m_money[0] = m_money[1] = 0;
    m_open = 1;
}

void CItemExchangeWindow::AddItem(const CExchangeItemMsg& record) {
    // The side and place come from the server: anything else is no offer.
    const int side = record.m_b1;
    const int32_t index = record.m_b2;
    if (!m_open || side > 1 || index >= EXCHANGE_SIDE_ITEMS || !g_pItemTableMgr) return;
    std::unique_ptr<CItemObject> made(g_pItemTableMgr->CreateItem(record.m_v1));
    auto* icon = dynamic_cast<CItemIcon*>(made.get());
    if (!icon) return;
    // Given up only after the cast succeeded: until then the first pointer still destroys an item
    // that is no icon.
    made.release();
    std::unique_ptr<CItemIcon> item(icon);
    item->SetState(ITEM_LIKE_INVENTORY_6);
    item->SetAuxValue(uint16_t(record.m_v2));
    if (record.m_name[0]) item->SetName(record.m_name);
    item->Expiry().SetDate(record.m_expiry);
    CopyItemRecord(item->Record(), record.m_record);
    // A count of 0 in the record stands for one item.
    const uint32_t count = record.m_word ? record.m_word : 1;
    item->SetCount(count);
    // An offer already at this place is destroyed and replaced.
    m_items[side][index] = std::move(item);
    m_itemCounts[side][index] = count;
    // One past the highest place filled, so gaps count too: a first item at index 4 gives 5.
    m_count[side] = std::max(m_count[side], index + 1);
    if (CScrollBar* bar = Bar(side)) {
        // Scrolls until the new item is in the last row: index 5 gives 5 - 4 + 1 = 2, showing 2 to
        // 5. Indexes 0 to 3 need no scrolling and give 0.
        bar->SetMaximum(std::max(0, index - EXCHANGE_ROWS + 1));
        bar->SetScrollPos(float(bar->GetMaximum()));
    }
}

void CItemExchangeWindow::FinishExchange() {
    // Set so that no cancel is sent for an exchange the server has already ended.
    m_closed = 1;
    CloseDialogs();
    CBaseWindow::Hide();
    SetActive(false, false);
    m_open = 0;
    m_requestSent = 0;
    m_lastEndTime = plat::timeGetTime();
    if (ICursorObject* cursor = WindowCursor()) {
        // Resets the drag of whatever the cursor still holds as the window goes away.
        if (CDragObject* held = cursor->GetHeldObject()) held->SetDragState(0);
        cursor->SetPointedObject(nullptr);
    }
}

bool CItemExchangeWindow::Hide() {
    // Hiding a running exchange cancels it. m_open stays set until the server's end record, so no
    // new request can start before that.
    if (m_open && !m_closed) Cancel();
    CloseDialogs();
    return CBaseWindow::Hide();
}

// ---- Input ----

void CItemExchangeWindow::GetItemAtCursor(int32_t px, int32_t py, int* side, int32_t* index) const {
    *side = -1;
    *index = -1;
    for (int s = 0; s < 2; ++s) {
        const SidePlaces& p = kSides[s];
        if (!(px > m_x + p.left && px < m_x + p.right && py > m_y + p.top && py < m_y + p.bottom)) continue;
        // A point 60 below the list's top gives 60 * 0.04 = 2.4, so row 2. With the bar at 3 that
        // is offer 5. The scroll position is cut to a whole number just as in drawing, so the
        // offer found is the one seen there.
        const int32_t row = int32_t(double(py - m_y - p.top) * 0.04);
        CScrollBar* bar = Bar(s);
        const int32_t at = row + (bar ? int32_t(bar->GetScrollPos()) : 0);
        if (row >= 0 && row < EXCHANGE_ROWS && GetItem(s, at)) {
            *side = s;
            *index = at;
        }
        return;
    }
}

bool CItemExchangeWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // The scroll bars, the money prompt and the item box handle their own events, whatever the
    // button.
    if (control && (control == Bar(0) || control == Bar(1) || control == GetMoneyInput() ||
                    control == m_infoBox.GetAs<CBaseWindow>()))
        return control->OnControlEvent(button, x, y, nullptr);
    if (control) {
        if (button != 0 || !IsClickOn(control, x, y) || !control->IsInputOn()) return true;
        // Both only send the cancel; the window closes when the server answers.
        if (control == m_closeButton || control == m_cancelButton) {
            Cancel();
        } else if (control == m_confirmButton) {
            // The flag must be set after the call: Confirm asks MayOffer, which refuses once the
            // press is noted. From then on no items or money can be offered.
            Confirm();
            m_confirmPressed = 1;
        } else if (control == m_exchangeButton) {
            // Same order for the same reason: Exchange refuses once m_exchangePressed is set.
            Exchange();
            m_exchangePressed = 1;
        } else {
            return control->OnControlEvent(button, x, y, nullptr);
        }
        return false;
    }
    // The player's own money field, edges included; the amount drawn at (373, 54) lies in it.
    if (button == 0 && x >= m_x + 332 && x <= m_x + 413 && y >= m_y + 53 && y <= m_y + 64) {
        ShowMoneyPrompt(true);
        return false;
    }
    if (auto* box = m_infoBox.GetAs<CMessageBox>(); box && IsActive()) {
        int side = -1;
        int32_t index = -1;
        GetItemAtCursor(x, y, &side, &index);
        // An empty spot leaves side and index at -1, so GetItem gives null and the box is just
        // hidden.
        if (CItemIcon* item = GetItem(side, index)) {
            box->Hide();
            PlaceInfoBox(box, this, y);
            FillInfoBox(box, *item);
        } else {
            box->Hide();
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CItemExchangeWindow::Update() {
    // The base Update may destroy this window, so the weak reference is tested before any member
    // is touched.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    CNumberInputWindow* input = GetMoneyInput();
    // The prompt was opened and is no longer drawn, so it has been answered or dismissed.
    if (m_promptOpen && input && !input->IsDrawOn()) {
        ShowMoneyPrompt(false);
        m_promptOpen = 0;
        // Escape (or a click elsewhere) takes nothing back: no offer goes
        // and the money can still be offered in this exchange.
        if (input->GetResult() == 1) {
            // Accepting any amount, even 0, uses up the one money offer of this exchange;
            // BeginExchange allows it again.
            m_moneyOffered = 1;
            OfferMoney(std::min(input->GetValue(), EXCHANGE_MONEY_MAX));
        }
    }
    // The items in sight on both sides: their pictures run.
    for (int side = 0; side < 2; ++side) {
        CScrollBar* bar = Bar(side);
        const int32_t first = bar ? int32_t(bar->GetScrollPos()) : 0;
        for (int32_t r = 0; r < EXCHANGE_ROWS; ++r)
            if (CItemIcon* item = GetItem(side, first + r)) item->Update();
    }
    // Worked out on each update, not on mouse moves, because scrolling or a new record can change
    // what lies under a resting mouse.
    GetItemAtCursor(WindowMouseX(), WindowMouseY(), &m_hoverSide, &m_hoverIndex);
    if (IsActive()) ShowItemUseHint(this, GetItem(m_hoverSide, m_hoverIndex));
    return true;
}

// ---- Drawing ----

bool CItemExchangeWindow::Draw() {
    DrawUnderDialogs(this, {GetMoneyInput(), m_infoBox.GetAs<CBaseWindow>()}, [this] {
        const std::string name = GetPartnerName();
        DrawItemText(CentredX(m_x + 100, name), m_y + 177, name, ITEM_TEXT_WHITE);
        DrawContents();
    });
    return true;
}

void CItemExchangeWindow::DrawContents() {
    char text[32];
    for (int side = 0; side < 2; ++side) {
        const SidePlaces& p = kSides[side];
        const std::string money = FormatNumberWithCommas(m_money[side]);
        DrawItemText(CentredX(m_x + p.moneyX, money), m_y + p.moneyY, money,
                     ExchangeMoneyColour(m_money[side]));
        CScrollBar* bar = Bar(side);
        // Drawing, updating and the cursor test all start from this same first index; rows past
        // the last offer give null and are skipped.
        const int32_t first = bar ? int32_t(bar->GetScrollPos()) : 0;
        for (int32_t r = 0; r < EXCHANGE_ROWS; ++r) {
            CItemIcon* item = GetItem(side, first + r);
            if (!item) continue;
            const int32_t rowY = kItemExchangeRowHeight * r;
            // Placed anew on each draw, since scrolling moves an offer to another row.
            item->SetPosition(m_x + p.iconX, m_y + p.iconY + rowY);
            item->Draw();
            std::snprintf(text, sizeof text, "%u", m_itemCounts[side][first + r]);
            const std::string count = text;
            DrawItemText(CentredX(m_x + p.countX, count), m_y + p.countY + rowY, count, ITEM_TEXT_WHITE);
            // Compares the index in the whole list, not the visible row, to match what
            // GetItemAtCursor stores.
            const bool hovered = side == m_hoverSide && first + r == m_hoverIndex;
            DrawItemName(*item, m_x + p.nameX, m_y + p.nameY + rowY, kItemExchangeNameBytes, hovered,
                         &m_nameTip, m_y + p.nameY + rowY - 2);
        }
    }
}
