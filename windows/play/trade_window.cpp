/*
 * Runs a shop with an NPC in four modes: buy, sell, repair and mix. Choosing a mode asks the
 * server for its list; the answer comes through the port, and TakeList turns it into rows of the
 * upper list. Moving rows to the lower list fills the cart, which the confirm button sends. Rows
 * of both lists carry an index into m_offers, where price, weight and stock are kept, so rows and
 * offers have to be cleared together. Recount derives the totals from the cart after each change.
 * While m_dealPending is set, a price is being bargained and moves are refused.
 */
#include "windows/play/trade_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/slot_object_mgr.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/hud_windows.h"

namespace {

constexpr int kTradeTexts = 14;
constexpr int kRowUnavailable = 49, kRowBusy = 50, kRowUp = 52, kRowDown = 53;
constexpr int kRowMoney = 63, kRowWeight = 64;
// Rows of our own: the cart's limits, each refusal naming its cause, with
// the words shown when the data lacks them.
constexpr int kRowCartFull = 5760, kRowCountMax = 5761, kRowTotalMax = 5762;
constexpr char kCartFullText[] = "The cart is full: settle what it holds first.";
constexpr char kCountMaxText[] = "No more than 65,535 of one kind in the cart.";
constexpr char kTotalMaxText[] = "The total is too large for one trade.";
constexpr int kRowEmptyDeal = 51, kRowDealRefused = 54, kRowAskDeal = 55, kRowWaitPrice = 56,
              kRowTypePrice = 57;
// One number input serves both questions. This tag goes in with SetNotify and comes back as the
// message's parameter, which is how ProcessMessages tells a typed price from a typed quantity.
constexpr uint32_t kPriceResult = 0, kQuantityResult = 1;
// The confirmation box's ids: what its answer is to.
constexpr uint32_t kBoxDeal = 1, kBoxQuestion2 = 2, kBoxOffer = 3, kBoxPrice = 4, kBoxRefused = 5,
                   kBoxDone = 6, kBoxMixFee = 7, kBoxNotice = 30;
constexpr uint32_t kPriceMax = 99999999;
constexpr int kRowStoreNotice = 65;
// NPCs that sell a limited stock, by character resource: two, and a range.
constexpr uint32_t kLimitedStock[] = {2200170, 2200062};
// The end is excluded: 2200177 to 2200182 are in the range, 2200183 is not.
constexpr uint32_t kLimitedStockFirst = 2200177, kLimitedStockEnd = 2200183;
constexpr int kTradeNameBytes = 36;
// The lists' rows, relative to the window: across x + 20 .. x + 354 (borders
// excluded), the offers from y + 30, the selection from y + 235.
constexpr int32_t kTradeListLeft = 20, kTradeListRight = 354;
constexpr int32_t kOfferTop = 30, kOfferBottom = 198, kSelectionTop = 235, kSelectionBottom = 332;
constexpr int32_t kTradeIconX = 26, kTradeNameCentre = 150, kPriceCentre = 320;

struct TradeButtonSpec {
    const char* name;
    uint8_t motion;
    int32_t x, y;
};
// Indexed by mode, in the order buy, sell, repair, mix that SetAvailableModes uses. The tabs hang
// 16 pixels left of the window's edge, 60 apart.
constexpr TradeButtonSpec kModeButtons[4] = {{"TRADE_WIN_BUY_BTN", 1, -16, 2},
                                             {"TRADE_WIN_SELL_BTN", 2, -16, 62},
                                             {"TRADE_WIN_REPAIR_BTN", 3, -16, 122},
                                             {"TRADE_WIN_MIX_BTN", 15, -16, 182}};
// All three stand on one spot, so SelectMode has to show exactly one: index 2 for mixing, 1 for
// repairs, 0 for both buying and selling.
constexpr TradeButtonSpec kConfirmButtons[3] = {{"TRADE_WIN_TRADE_CONFIRM_BTN", 7, 332, 370},
                                                {"TRADE_WIN_Repair_CONFIRM_BTN", 10, 332, 370},
                                                {"TRADE_WIN_MIX_CONFIRM_BTN", 16, 332, 370}};
// The frame images: motion and place.
constexpr TradeButtonSpec kFrames[5] = {
    {"", 14, -14, -28}, {"", 13, 14, 6}, {"", 12, 14, 6}, {"", 12, 14, 6}, {"", 17, 14, 211}};

// Callers test the result, so a message whose payload does not give this record changes nothing.
template <class Payload>
Payload* TradeAs(CMsg* msg) {
    return ReadRecord<Payload>(msg->m_pPayload.get());
}

// Null for animation 0, for an animation that cannot be set and for a motion missing in direction
// 2. Draw skips a frame that is null, so a missing picture costs only that frame.
std::unique_ptr<CAniObject> StillImage(uint32_t animation, uint8_t motion) {
    if (animation == 0) return nullptr;
    auto image = std::make_unique<CAniObject>();
    if (!image->SetAnimation(animation) || image->IsMotionMissing(motion, 2)) return nullptr;
    image->SetMotion(motion);
    image->SetDirection(2);
    image->SetUnderlay(false);
    return image;
}

// Hidden, but drawn and clickable: a mode tab that is not current.
void TabLook(CBaseWindow* control) {
    if (!control) return;
    // Hide comes first, so that the two flags set after it are the ones that hold.
    control->Hide();
    control->SetDrawOn(true);
    control->SetInputOn(true);
}

// Hidden, but drawn without input.
void TradeDisabledLook(CBaseWindow* control) {
    if (!control) return;
    control->Hide();
    control->SetDrawOn(true);
}

bool TradeCtrlHeld() {
    // The high bit says that the key is down at this moment; the other bits do not matter here.
    return (plat::GetAsyncKeyState(plat::VK_CONTROL) & 0x8000) != 0;
}

int32_t MouseX() {
    return WindowMouseX();
}
int32_t MouseY() {
    return WindowMouseY();
}

}  // namespace

CTradeWindow::CTradeWindow() {
    CTradeWindow::Create();
}

CTradeWindow::~CTradeWindow() {
    CTradeWindow::Release();
}

// Builds all the children and leaves the window hidden, in no mode and with no NPC. The number
// input and the confirmation box both answer into this window's port, so their answers are handled
// in ProcessMessages and not at the moment of the click.
bool CTradeWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, TRADE_WINDOW_NAME, TRADE_IMAGE_NAME);
    m_exit = MakeChildButton("TRADE_WIN_EXIT_BTN", this, image, 9);
    for (int mode = 0; mode < 4; ++mode)
        m_modeButtons[mode] =
            MakeChildButton(kModeButtons[mode].name, this, image, kModeButtons[mode].motion);
    m_up = MakeChildButton("TRADE_WIN_UP_ARROW_BTN", this, image, 5);
    if (m_up) m_up->SetToolTip(true, GetTableText(kTradeTexts, kRowUp), WINDOW_TOOLTIP_PARAM);
    m_down = MakeChildButton("TRADE_WIN_DOWN_ARROW_BTN", this, image, 4);
    if (m_down) m_down->SetToolTip(true, GetTableText(kTradeTexts, kRowDown), WINDOW_TOOLTIP_PARAM);
    for (int i = 0; i < 3; ++i)
        m_confirm[i] = MakeChildButton(kConfirmButtons[i].name, this, image, kConfirmButtons[i].motion);
    m_deal = MakeChildButton("TRADE_WIN_DEAL_BTN", this, image, 8);
    m_advice = MakeChildButton("TRADE_WIN_ADVICE_BTN", this, image, 18);
    m_itemSel = MakeChildButton("TRADE_WIN_ITEM_SEL_BTN", this, image, 11);
    if (m_itemSel) m_itemSel->Hide();
    m_scrollBars[0].Assign(MakeChildScrollBar(
        this, "TRADE_WIN_SCROLLBAR_1",
        {"TRADE_WIN_SCROLL_BUTTON_UP_1", "TRADE_WIN_SCROLL_BUTTON_DN_1", "TRADE_WIN_SCROLL_BUTTON_DRAG_1"}));
    m_scrollBars[1].Assign(MakeChildScrollBar(
        this, "TRADE_WIN_SCROLLBAR_2",
        {"TRADE_WIN_SCROLL_BUTTON_UP_2", "TRADE_WIN_SCROLL_BUTTON_DN_2", "TRADE_WIN_SCROLL_BUTTON_DRAG_2"}));
    for (int i = 0; i < 5; ++i) m_frames[i] = StillImage(image, kFrames[i].motion);
    auto* quantity = new CNumberInputWindow;
    quantity->SetName("TRADEWIN_NUMBER_EDIT");
    AddChild(quantity);
    quantity->SetNotify(1, GetPort(), kQuantityResult);
    quantity->Hide();
    m_quantity.Assign(quantity);
    auto* box = new CMessageBox;
    AddChild(box);
    box->SetOkNotify(true, GetPort(), 0);
    box->SetCancelNotify(true, GetPort(), 0);
    // The box stays up after an answer, because one question often leads to the next in the same
    // box. TakeBoxAnswer therefore has to hide it or fill it anew.
    box->SetHideOnAnswer(false);
    box->Hide();
    m_confirmBox.Assign(box);
    m_infoBox.Assign(MakeInfoBox(this));
    // Has to be 0 before SelectMode below: with an NPC set, choosing a mode sends a request to the
    // server.
    m_npcId = 0;
    m_dealEnabled = m_dealPending = m_useTypedAmount = 0;
    m_mixFee = 0;
    // The buttons are laid out with every mode, then the window waits for
    // the server's modes with none.
    m_mode = TRADE_NO_MODE;
    // SelectMode refuses a mode that is not available, so all four are on for this one call;
    // SetAvailableModes then takes them away again.
    std::fill(std::begin(m_available), std::end(m_available), true);
    SelectMode(TRADE_BUY);
    SetAvailableModes(false, false, false, false);
    // The base's Hide, since this class's own ends a shop and gives back the item locks, and no
    // shop has been opened yet.
    CBaseWindow::Hide();
    CTradeWindow::SetPosition(0, 0);
    return true;
}

bool CTradeWindow::Release() {
    for (auto& frame : m_frames) frame.reset();
    m_lists[0].clear();
    m_lists[1].clear();
    m_offers.clear();
    // With these references cleared, the getters for the number input and the boxes return null,
    // and the code that uses them has to pass over them.
    m_quantity.Assign(nullptr);
    m_confirmBox.Assign(nullptr);
    m_infoBox.Assign(nullptr);
    return CBaseWindow::Release();
}

CNumberInputWindow* CTradeWindow::GetQuantityInput() const {
    return m_quantity.GetAs<CNumberInputWindow>();
}

CMessageBox* CTradeWindow::GetConfirmBox() const {
    return m_confirmBox.GetAs<CMessageBox>();
}

CMessageBox* CTradeWindow::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}

CScrollBar* CTradeWindow::Bar(int32_t list) const {
    return list == 0 || list == 1 ? m_scrollBars[list].GetAs<CScrollBar>() : nullptr;
}

// The scroll position is cut to a whole row. Drawing, hit testing and updating all start from this
// value, which keeps the row under the pointer the same as the row drawn there.
int32_t CTradeWindow::FirstRow(int32_t list) const {
    CScrollBar* bar = Bar(list);
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

bool CTradeWindow::UpdateRect() {
    // Without a picture there is nothing to take a size from, so the fixed window size gives the
    // rectangle.
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + TRADE_WINDOW_WIDTH, m_y + TRADE_WINDOW_HEIGHT};
    return true;
}

bool CTradeWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // Read back after the base call, so that the children follow the place the base has settled on
    // and not the one asked for.
    x = m_x;
    y = m_y;
    if (m_exit) m_exit->SetPosition(x + 332, y - 22);
    for (int mode = 0; mode < 4; ++mode)
        if (m_modeButtons[mode])
            m_modeButtons[mode]->SetPosition(x + kModeButtons[mode].x, y + kModeButtons[mode].y);
    if (m_up) m_up->SetPosition(x + 279, y + 346);
    if (m_down) m_down->SetPosition(x + 253, y + 346);
    for (int i = 0; i < 3; ++i)
        if (m_confirm[i]) m_confirm[i]->SetPosition(x + kConfirmButtons[i].x, y + kConfirmButtons[i].y);
    // The deal and advice buttons share one spot; SelectMode shows the advice button for mixing
    // and the deal button in the other modes.
    if (m_deal) m_deal->SetPosition(x + 332, y + 346);
    if (m_advice) m_advice->SetPosition(x + 332, y + 346);
    if (CScrollBar* bar = Bar(0)) bar->SetBarRect(x + 362, y + 29, x + 373, y + 200);
    if (CScrollBar* bar = Bar(1)) bar->SetBarRect(x + 362, y + 233, x + 373, y + 336);
    return true;
}

// ---- Opening, modes ----

bool CTradeWindow::Open(uint32_t npcId) {
    // Starts a shop with one NPC and wipes what the last one left: lists, pending deal, agreed
    // price and mode. The first list is asked for at the end. If the last NPC did not sell,
    // SelectMode returns false, and the window stays without a mode, with nothing eligible, until
    // the message with this NPC's modes arrives.
    Show();
    SetActive(true, false);
    CentreOnScreen(this);
    m_npcId = npcId;
    m_userShop = false;
    m_limitedStock = false;
    if (CChar* npc = g_pCharMgr ? g_pCharMgr->GetChar(npcId) : nullptr) {
        if (auto* merchant = dynamic_cast<CNpcChar*>(npc)) m_userShop = merchant->IsUserShopMerchant();
        const uint32_t resource = npc->GetResourceId();
        // A resource of 2200180 counts through the range, 2200062 through the table. The flag caps
        // the quantity a buyer can ask for and makes DrawRows show the stock.
        m_limitedStock = (resource >= kLimitedStockFirst && resource < kLimitedStockEnd) ||
                         std::find(std::begin(kLimitedStock), std::end(kLimitedStock), resource) !=
                             std::end(kLimitedStock);
    }
    ClearLists();
    SetDealEnabled(false);
    m_dealPending = 0;
    // Cleared before SelectMode, which would otherwise take the last shop's agreed price for one
    // that has just been lost and open the notice about it.
    m_useTypedAmount = 0;
    // The lists hold copies of the player's items: the bag's stay as they are
    // until the shop closes.
    SetPlayerItemWindowLocks(true);
    // Until this NPC's modes arrive only buying is tried, and only while the
    // last modes had it: no other mode's list is asked of this NPC for
    // the last NPC's sake.
    m_mode = TRADE_NO_MODE;
    // The mode was reset just above because SelectMode does nothing when asked for the current
    // mode, and this NPC's list has to be requested even if the last shop was left in buying.
    SelectMode(TRADE_BUY);
    return true;
}

// Takes the modes the NPC offers and enters the first of them: with only selling and mixing on,
// that is selling. The tabs of the others stay in place, dimmed. If Open has already asked for the
// buy list, it is asked for a second time here; that does no harm, as TakeList replaces whatever
// the lists hold.
void CTradeWindow::SetAvailableModes(bool buy, bool sell, bool repair, bool mix) {
    const bool flags[4] = {buy, sell, repair, mix};
    for (int mode = 0; mode < 4; ++mode) {
        m_available[mode] = flags[mode];
        CButton* button = m_modeButtons[mode];
        if (!button) continue;
        if (flags[mode]) {
            button->Show();
            button->SetToolTip(false, "", WINDOW_TOOLTIP_PARAM);
        } else {
            // Dimmed in its place, saying why under the pointer.
            TradeDisabledLook(button);
            button->SetToolTip(true, GetTableText(kTradeTexts, kRowUnavailable), WINDOW_TOOLTIP_PARAM);
        }
    }
    // Without this, SelectMode would refuse the mode that is already current, and the tab looks
    // would not be set again for the new choice of modes.
    m_mode = TRADE_NO_MODE;
    for (int mode = 0; mode < 4; ++mode)
        if (flags[mode]) {
            SelectMode(mode);
            break;
        }
}

// Changes the mode and starts it empty. The request goes out before the lists are cleared, but its
// answer arrives later as a message, so the clearing cannot lose it. False means that the mode is
// not available or is already current; nothing has changed then.
bool CTradeWindow::SelectMode(int32_t mode) {
    if (!IsModeAvailable(mode) || mode == m_mode) return false;
    if (CButton* button = m_modeButtons[mode]) {
        // Taken out and put back, so that the chosen tab is the child added last.
        RemoveChild(button);
        AddChild(button);
        button->Show();
    }
    for (int other = 0; other < 4; ++other)
        if (other != mode && m_available[other]) TabLook(m_modeButtons[other]);
    const int confirm = mode == TRADE_MIX ? 2 : (mode == TRADE_REPAIR ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        if (m_confirm[i]) {
            if (i == confirm)
                m_confirm[i]->Show();
            else
                m_confirm[i]->Hide();
        }
    m_mode = mode;
    if (m_npcId != 0) {
        CGameSession& session = GameSession();
        if (mode == TRADE_BUY) session.SendNpcBuyOpen(m_npcId);
        if (mode == TRADE_SELL) session.SendNpcSellOpen(m_npcId);
        if (mode == TRADE_REPAIR) session.SendNpcRepairOpen(m_npcId);
        if (mode == TRADE_MIX) session.SendNpcMixOpen(m_npcId);
    }
    ClearLists();
    if (mode == TRADE_MIX) {
        if (m_deal) m_deal->Hide();
        if (m_advice) m_advice->Show();
    } else {
        // Bargaining stays off until the new list arrives, whose m_flag says whether this NPC
        // allows it.
        m_dealEnabled = 0;
        TradeDisabledLook(m_deal);
        if (m_advice) m_advice->Hide();
    }
    UpdateSelectionButtons();
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    ShowStoreNotice();
    return true;
}

// A disabled deal button stays visible but dimmed, except in mixing, where the advice button takes
// its place and the deal button has to vanish altogether.
void CTradeWindow::SetDealEnabled(bool enabled) {
    m_dealEnabled = enabled;
    if (!m_deal) return;
    if (enabled) {
        m_deal->Show();
    } else {
        m_deal->Hide();
        if (m_mode != TRADE_MIX) m_deal->SetDrawOn(true);
    }
}

// ---- The lists ----

void CTradeWindow::CopyBagAttributes(CItemIcon& entry, int32_t slot) {
    // The player's own item (sell, repair, mix) lends its wear, bonuses,
    // grade and numbers; the merchant's goods (no slot) have none.
    if (slot < 0 || !g_pCharMgr) return;
    CChar* player = g_pCharMgr->GetPlayer();
    CCharData* data = player ? player->GetData() : nullptr;
    CSlotObjectMgr* bag = data ? data->Container() : nullptr;
    // An empty slot, or one that holds something other than an item icon, gives null, and the
    // entry keeps the values it was made with. What follows is a copy: a later change in the bag
    // does not reach the row.
    auto* owned = bag ? dynamic_cast<CItemIcon*>(bag->GetSlot(slot)) : nullptr;
    if (!owned) return;
    entry.SetValues(owned->GetCurrent(), owned->GetMaximum());
    for (int i = 0; i < 9; ++i) entry.SetBonus(i, owned->GetBonus(i));
    entry.SetGrade(owned->GetGrade());
    entry.SetFlags(owned->GetFlags());
    CopyItemRecord(entry.Record(), owned->Record());
}

// Makes one row of the upper list together with its offer, and returns the offer's index, or -1 if
// a list is full or the item cannot be made. A count or slot means whatever the calling mode gives
// it; slot -1 marks goods that are not in the player's bag.
int32_t CTradeWindow::AddOffer(uint32_t itemId, const char* name, uint32_t count, int32_t slot,
                               const CTradeOffer& offer) {
    // Both sizes are tested because they can differ: a row moved whole into the cart leaves the
    // upper list, while its offer stays in m_offers.
    if (int32_t(m_lists[TRADE_OFFERS].size()) >= TRADE_LIST_CAPACITY ||
        int32_t(m_offers.size()) >= TRADE_LIST_CAPACITY || !g_pItemTableMgr)
        return -1;
    std::unique_ptr<CItemObject> made(g_pItemTableMgr->CreateItem(itemId));
    auto* icon = dynamic_cast<CItemIcon*>(made.get());
    if (!icon) return -1;
    // Ownership changes hands only once the cast has succeeded; an item of another kind is still
    // held by made and freed on the way out.
    made.release();
    std::unique_ptr<CItemIcon> item(icon);
    item->SetState(ITEM_LIKE_INVENTORY_6);
    item->SetCount(count);
    item->SetSlotIndex(slot);
    if (name && name[0]) item->SetName(name);
    CopyBagAttributes(*item, slot);
    // Taken before the offer is pushed, so it is the place the offer is about to get: 0 for the
    // first, 1 for the second.
    const int32_t index = int32_t(m_offers.size());
    m_offers.push_back(offer);
    m_lists[TRADE_OFFERS].push_back(CEntry{std::move(item), index});
    if (CScrollBar* bar = Bar(TRADE_OFFERS)) {
        bar->SetMaximum(int32_t(m_lists[TRADE_OFFERS].size()) - TRADE_OFFER_ROWS);
        bar->SetScrollPos(0);
    }
    UpdateSelectionButtons();
    return index;
}

int32_t CTradeWindow::AddBuyEntry(uint16_t key, uint32_t itemId, const char* name, uint8_t buyable,
                                  uint32_t price, uint16_t stock, uint16_t weight) {
    CTradeOffer offer;
    offer.key = key;
    offer.buyable = buyable;
    offer.price = price;
    offer.stock = stock;
    offer.weight = weight;
    offer.sold = 0;
    // Goods for sale have no bag slot, hence -1, and a count of 1: the row is a sample that stays
    // in the list, and the quantity is asked for when it is moved.
    return AddOffer(itemId, name, 1, -1, offer);
}

int32_t CTradeWindow::AddSellEntry(uint16_t key, uint32_t itemId, int32_t slot, const char* name,
                                   uint8_t sellable, uint8_t further, uint16_t count, uint16_t weight,
                                   uint32_t price) {
    CTradeOffer offer;
    offer.key = key;
    offer.sellable = sellable;
    offer.further = further;
    offer.price = price;
    offer.weight = weight;
    // Here count is what the player owns and slot is where it lies, so the row looks like the item
    // in the bag and its count limits what can be moved.
    return AddOffer(itemId, name, count, slot, offer);
}

int32_t CTradeWindow::AddRepairEntry(uint16_t key, uint32_t itemId, int32_t slot, const char* name,
                                     uint8_t repairable, uint8_t repairKind, uint32_t price) {
    CTradeOffer offer;
    offer.key = key;
    offer.repairable = repairable;
    offer.repairKind = repairKind;
    offer.price = price;
    return AddOffer(itemId, name, 1, slot, offer);
}

// No price comes with an entry: the fee for mixing is named later for the whole cart and kept in
// m_mixFee. The key has 8 bits, as the mixing requests send 8-bit codes.
int32_t CTradeWindow::AddMixEntry(uint8_t key, uint32_t itemId, int32_t slot, const char* name,
                                  uint16_t count) {
    CTradeOffer offer;
    offer.key = key;
    return AddOffer(itemId, name, count, slot, offer);
}

// Replaces both lists with the ones the server sent. All four kinds arrive in the same record, but
// its words, bytes and values mean different things for each, so m_list decides how they are read:
// 1 buy, 2 sell, 3 repair, 4 mix.
void CTradeWindow::TakeList(const CTradeListMsg& list) {
    ClearLists();
    SetDealEnabled(list.m_flag);
    for (const CTradeItem& item : list.m_items) {
        char name[sizeof item.m_name];
        std::memcpy(name, item.m_name, sizeof name);
        // The field may be filled to its last byte without an end mark; the copy gets one at the
        // cost of that byte.
        name[sizeof name - 1] = '\0';
        int32_t added = -1;
        if (list.m_list == 1)
            added = AddBuyEntry(item.m_words[0], item.m_values[0], name, item.m_bytes[1], item.m_values[1],
                                item.m_words[1], item.m_words[2]);
        else if (list.m_list == 2)
            added = AddSellEntry(item.m_words[0], item.m_values[0], item.m_bytes[0], name, item.m_bytes[1],
                                 item.m_bytes[2], item.m_words[1], item.m_words[2], item.m_values[2]);
        else if (list.m_list == 3)
            added = AddRepairEntry(item.m_words[0], item.m_values[0], item.m_bytes[0], name, item.m_bytes[1],
                                   item.m_bytes[3], item.m_values[2]);
        else if (list.m_list == 4)
            added = AddMixEntry(item.m_bytes[0], item.m_values[0], int32_t(item.m_values[1]), name,
                                item.m_words[0]);
        // The entry's expiry is the one the list gives (a time-limited good
        // shows it in its information).
        if (added >= 0) m_lists[TRADE_OFFERS].back().item->Expiry().SetDate(item.m_expiry);
    }
    // Goods for sale keep the server's order; the player's own items are sorted. This has to wait
    // for the end of the loop, which reaches the entry just added as the last of the list.
    if (list.m_list != 1) SortItemSlots();
}

// Entries for which HasByte41 is true come first, ordered by GetByte41; ties and the rest go by
// GetByte6, then by GetItemRow. Equal entries keep the server's order because the sort is stable.
// Only rows move: each carries its index into m_offers, which therefore must not be reordered
// along with them.
void CTradeWindow::SortItemSlots() {
    std::vector<CEntry>& offers = m_lists[TRADE_OFFERS];
    std::stable_sort(offers.begin(), offers.end(), [](const CEntry& a, const CEntry& b) {
        const CItemIcon& x = *a.item;
        const CItemIcon& y = *b.item;
        const bool xw = x.HasByte41(), yw = y.HasByte41();
        if (xw != yw) return xw;
        if (xw && x.GetByte41() != y.GetByte41()) return x.GetByte41() < y.GetByte41();
        if (x.GetByte6() != y.GetByte6()) return x.GetByte6() < y.GetByte6();
        return x.GetItemRow() < y.GetItemRow();
    });
}

// Null for an unknown list or a position outside it. Callers count on this and pass the -1 that
// HitList leaves when the pointer is on no row.
CItemIcon* CTradeWindow::GetEntry(int32_t list, int32_t position) const {
    if (list != 0 && list != 1) return nullptr;
    if (position < 0 || position >= int32_t(m_lists[list].size())) return nullptr;
    return m_lists[list][size_t(position)].item.get();
}

// The pointer leads into m_offers and is good only until offers are added or cleared, so callers
// use it at once and do not keep it.
const CTradeOffer* CTradeWindow::OfferOf(int32_t list, int32_t position) const {
    if (!GetEntry(list, position)) return nullptr;
    const int32_t offer = m_lists[list][size_t(position)].offer;
    return offer >= 0 && offer < int32_t(m_offers.size()) ? &m_offers[size_t(offer)] : nullptr;
}

// The server's key joins the two lists: a row in the cart and the row it came from have the same
// one. AddToList uses this to find a row to merge with.
int32_t CTradeWindow::FindEntryByKey(int32_t list, uint16_t key) const {
    for (int32_t i = 0; i < GetCount(list); ++i)
        if (const CTradeOffer* offer = OfferOf(list, i); offer && offer->key == key) return i;
    return -1;
}

// Compares addresses, not contents, so two stacks of the same item stay apart. A null entry ends
// the loop before it starts and gives -1.
int32_t CTradeWindow::IndexOfEntry(int32_t list, const CItemIcon* entry) const {
    for (int32_t i = 0; entry && i < GetCount(list); ++i)
        if (m_lists[list][size_t(i)].item.get() == entry) return i;
    return -1;
}

int32_t CTradeWindow::ListOfEntry(const CItemIcon* entry) const {
    if (IndexOfEntry(TRADE_OFFERS, entry) >= 0) return TRADE_OFFERS;
    if (IndexOfEntry(TRADE_SELECTION, entry) >= 0) return TRADE_SELECTION;
    return -1;
}

int32_t CTradeWindow::GetCount(int32_t list) const {
    return list == 0 || list == 1 ? int32_t(m_lists[list].size()) : 0;
}

void CTradeWindow::ResetScroll(int32_t list) {
    if (CScrollBar* bar = Bar(list)) {
        bar->SetMaximum(0);
        bar->SetScrollPos(0);
    }
}

void CTradeWindow::ClearList(int32_t list) {
    m_lists[list].clear();
    ResetScroll(list);
}

void CTradeWindow::ClearLists() {
    // The quantity asked for an entry goes with its list: its OK would move
    // nothing, or a row the player did not ask about.
    if (m_dragged)
        if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    ClearList(TRADE_OFFERS);
    ClearList(TRADE_SELECTION);
    // Rows hold indexes into this vector, so it may be emptied only when both lists are empty too;
    // otherwise a remaining row would point at nothing or at another offer.
    m_offers.clear();
    m_totalPrice = m_totalWeight = 0;
    m_dragged.Assign(nullptr);
    UpdateSelectionButtons();
}

// Brings the buttons into line with the lists: the down arrow needs an offer, the up arrow
// something in the cart, and in mixing the advice button needs that as well. A personal store has
// no arrows at all, and its other buttons are left as they are.
void CTradeWindow::UpdateSelectionButtons() {
    if (m_userShop) {
        if (m_up) m_up->Hide();
        if (m_down) m_down->Hide();
        return;
    }
    const bool offers = !m_lists[TRADE_OFFERS].empty(), chosen = !m_lists[TRADE_SELECTION].empty();
    const auto showOrDisable = [](CButton* button, bool shown) {
        if (!button) return;
        if (shown)
            button->Show();
        else
            TradeDisabledLook(button);
    };
    showOrDisable(m_down, offers);
    showOrDisable(m_up, chosen);
    if (m_mode == TRADE_MIX)
        showOrDisable(m_advice, chosen);
    else if (m_mode != TRADE_NO_MODE)
        SetDealEnabled(m_dealEnabled != 0);
}

// An agreed price holds for the cart it was agreed for. When rows are moved or the mode changes,
// that price is dropped, the total counts again and the notice tells the player. With no agreed
// price this does nothing, so it can be called before any move.
void CTradeWindow::ShowStoreNotice() {
    if (!m_useTypedAmount) return;
    m_useTypedAmount = 0;
    AskInBox(kRowStoreNotice, kBoxNotice);
}

// Builds the totals and each offer's sold count anew from the cart instead of adjusting them, so
// they cannot drift apart from the rows. Two of an item at 50 and three at 100 give 400. Rows of
// the same offer add up in sold, which limits what may still be bought from a small stock.
void CTradeWindow::Recount() {
    m_totalPrice = m_totalWeight = 0;
    for (CTradeOffer& offer : m_offers) offer.sold = 0;
    for (const CEntry& entry : m_lists[TRADE_SELECTION]) {
        if (entry.offer < 0 || entry.offer >= int32_t(m_offers.size())) continue;
        CTradeOffer& offer = m_offers[size_t(entry.offer)];
        // Widened before multiplying: a price of 99,999,999 taken 100 times no longer fits in 32
        // bits.
        m_totalPrice += uint64_t(offer.price) * entry.item->GetCount();
        m_totalWeight += uint64_t(offer.weight) * entry.item->GetCount();
        offer.sold += entry.item->GetCount();
    }
    UpdateSelectionButtons();
}

uint64_t CTradeWindow::Money() const {
    CCharData* data = PlayerData();
    return data ? data->m_values[VALUE_MONEY] : 0;
}

uint64_t CTradeWindow::FreeWeight() const {
    CCharData* data = PlayerData();
    // The values are subtracted without a sign, so a load above the limit has to end here: 120
    // carried of 100 gives 0 and not a huge number.
    if (!data || data->m_values[VALUE_LOAD] > data->m_values[VALUE_LOAD_MAX]) return 0;
    return data->m_values[VALUE_LOAD_MAX] - data->m_values[VALUE_LOAD];
}

// Each mode has its own flag in the offer and only that one is asked; mixing takes everything, and
// without a mode nothing can be moved. Rows that fail are drawn greyed and cannot be dragged,
// double-clicked across or taken by the move-all arrow.
bool CTradeWindow::Eligible(int32_t offer) const {
    if (offer < 0 || offer >= int32_t(m_offers.size())) return false;
    const CTradeOffer& o = m_offers[size_t(offer)];
    switch (m_mode) {
        case TRADE_BUY:
            return o.buyable != 0;
        case TRADE_SELL:
            return o.sellable != 0;
        case TRADE_REPAIR:
            return o.repairable != 0;
        case TRADE_MIX:
            return true;
        default:
            return false;
    }
}

// Puts a quantity of a row into the other list, either by raising the count of a row with the same
// key or by adding a copy. All limits are tested before anything changes, so false means both
// lists are as they were. The source row is not reduced here; MoveEntry does that where it is
// wanted. The reference to it stays good because source and target are different vectors.
bool CTradeWindow::AddToList(int32_t target, int32_t source, int32_t position, uint32_t quantity) {
    const CEntry& from = m_lists[source][size_t(position)];
    const CTradeOffer& offer = m_offers[size_t(from.offer)];
    std::vector<CEntry>& list = m_lists[target];
    const int32_t existing = FindEntryByKey(target, offer.key);
    // Entries with HasByte41 keep a row of their own even when the key is already there; others
    // join it, so 3 moved onto a row of 5 make 8.
    const bool merge = existing >= 0 && !from.item->HasByte41();
    if (target == TRADE_SELECTION) {
        // Totals in 64 bits: a total that does not fit 32 bits is no price.
        const uint64_t price = m_totalPrice + uint64_t(offer.price) * quantity;
        const uint64_t weight = m_totalWeight + uint64_t(offer.weight) * quantity;
        // Only buying and repairing cost the player money. With 1,000 in hand and 900 in the cart,
        // 3 more at 50 would make 1,050 and are refused.
        if ((m_mode == TRADE_BUY || m_mode == TRADE_REPAIR) && (price > Money() || price > UINT32_MAX)) {
            ShowRefusal(this, kRowMoney);
            return false;
        }
        // Weight counts only when buying: in the other modes the player already carries the items.
        if (m_mode == TRADE_BUY && weight > FreeWeight()) {
            ShowRefusal(this, kRowWeight);
            return false;
        }
        if (price > UINT32_MAX) {
            ShowRefusal(this, kRowTotalMax, kTotalMaxText);
            return false;
        }
        const size_t cap =
            m_mode == TRADE_REPAIR || m_mode == TRADE_MIX ? TRADE_REPAIR_CART_CAPACITY : TRADE_CART_CAPACITY;
        // Only a new row needs room; raising the count of a row that is there works in a full cart
        // too.
        if (!merge && list.size() >= cap) {
            ShowRefusal(this, kRowCartFull, kCartFullText);
            return false;
        }
    }
    if (merge) {
        CItemIcon* item = list[size_t(existing)].item.get();
        const uint64_t sum = uint64_t(item->GetCount()) + quantity;
        // The limit holds for the cart alone, whose counts are sent as 16 bits. Going back to the
        // upper list, a count must not be refused.
        if (target == TRADE_SELECTION && sum > TRADE_COUNT_MAX) {
            ShowRefusal(this, kRowCountMax, kCountMaxText);
            return false;
        }
        item->SetCount(uint32_t(sum));
    } else {
        if (int32_t(list.size()) >= TRADE_LIST_CAPACITY) return false;
        std::unique_ptr<CItemIcon> copy(from.item->Clone());
        if (!copy) return false;
        copy->SetState(ITEM_LIKE_INVENTORY_6);
        copy->SetCount(quantity);
        // The copy keeps the offer index of its source, so price and weight are still found after
        // the source row has gone.
        list.push_back(CEntry{std::move(copy), from.offer});
        const int32_t rows = target == TRADE_OFFERS ? TRADE_OFFER_ROWS : TRADE_SELECTION_ROWS;
        if (CScrollBar* bar = Bar(target)) bar->SetMaximum(int32_t(list.size()) - rows);
    }
    Recount();
    return true;
}

// Frees the row's item, so a pointer to it must not be used afterwards. If the scroll bar stood
// beyond the shortened list, it goes back to the top; otherwise the rows on view would be empty.
void CTradeWindow::RemoveAt(int32_t list, int32_t position) {
    if (!GetEntry(list, position)) return;
    m_lists[list].erase(m_lists[list].begin() + position);
    const int32_t rows = list == TRADE_OFFERS ? TRADE_OFFER_ROWS : TRADE_SELECTION_ROWS;
    if (CScrollBar* bar = Bar(list)) {
        bar->SetMaximum(std::max(int32_t(m_lists[list].size()) - rows, 0));
        if (bar->GetScrollPos() > float(std::max(int32_t(m_lists[list].size()) - rows, 0)))
            bar->SetScrollPos(0);
    }
}

void CTradeWindow::RemoveQuantity(int32_t list, int32_t position, uint32_t quantity) {
    CItemIcon* item = GetEntry(list, position);
    if (!item) return;
    // Taking all or more removes the row, which also keeps the subtraction from going below zero:
    // 2 out of 5 leaves 3, 5 or more out of 5 leaves no row.
    if (item->GetCount() <= quantity)
        RemoveAt(list, position);
    else
        item->SetCount(item->GetCount() - quantity);
    Recount();
}

// Moves a quantity to the other list; drops, double clicks, typed quantities and the arrows all
// end here. In buying, the upper row is a sample: it stays when goods enter the cart, and goods
// taken out of the cart simply vanish. In the other modes items really change lists, so 4 out of a
// stack of 10 leave 6 behind. The entry may be freed by the call.
bool CTradeWindow::MoveEntry(CItemIcon* entry, uint32_t quantity) {
    const int32_t source = ListOfEntry(entry);
    if (source < 0) return false;
    if (m_dealPending) {
        ShowRefusal(this, kRowBusy);
        return false;
    }
    ShowStoreNotice();
    if (quantity == 0) return false;
    const int32_t position = IndexOfEntry(source, entry);
    quantity = std::min(quantity, TRADE_COUNT_MAX);
    // A buyer may ask for more than the row's count, which is 1 for goods on offer. In the other
    // modes nobody can move more than the row holds.
    if (m_mode != TRADE_BUY || source == TRADE_OFFERS)
        quantity = m_mode == TRADE_BUY ? quantity : std::min(quantity, entry->GetCount());
    const int32_t target = 1 - source;
    if (m_mode == TRADE_BUY && source == TRADE_SELECTION) {
        RemoveQuantity(source, position, quantity);
        return true;
    }
    if (!AddToList(target, source, position, quantity)) return false;
    // Taken from the source only after the other list has accepted it, so a refusal loses no
    // items. The position is still right, because AddToList changes only the target list.
    if (m_mode != TRADE_BUY) RemoveQuantity(source, position, quantity);
    return true;
}

void CTradeWindow::AskQuantity(uint32_t maximum) {
    CNumberInputWindow* input = GetQuantityInput();
    if (!input) return;
    // The tag is set again each time, as the same input may last have asked for a price. The
    // caller has to put the entry into m_dragged first: the answer arrives later as a message and
    // moves whatever is held there.
    input->SetNotify(1, GetPort(), kQuantityResult);
    input->SetPosition(MouseX(), MouseY());
    input->SetRange(maximum, 0);
    input->Show();
    input->SetActive(true, false);
    input->SetNumber(1, true);
}

// Handles a row dragged from one list and dropped in the window. Which list it lands in depends
// only on the pointer being above or below the start of the selection; a drop on its own list does
// nothing. Items that are not rows of this window are refused, as ListOfEntry does not find them.
bool CTradeWindow::OnItemDrop(CItemIcon* item) {
    if (!item || item->GetState() != ITEM_LIKE_INVENTORY_6) return false;
    const int32_t source = ListOfEntry(item);
    if (source < 0) return false;
    if (m_dealPending) {
        ShowRefusal(this, kRowBusy);
        return false;
    }
    // A quantity still being asked belongs to an earlier entry. Its input has to go before
    // m_dragged changes, or its answer would move the new one.
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    const int32_t target = MouseY() < m_y + TRADE_SELECTION_TOP ? TRADE_OFFERS : TRADE_SELECTION;
    if (target == source) return false;
    m_dragged.Assign(item);
    m_dropTarget = target;
    const bool ctrl = TradeCtrlHeld();
    if (m_mode == TRADE_BUY) {
        // Out of the cart goes one piece, or the whole row with Ctrl; there is no question to
        // answer.
        if (source == TRADE_SELECTION) return MoveEntry(item, ctrl ? item->GetCount() : 1);
        uint32_t maximum = 255;
        // A limited stock and a personal store's goods: no more than are left.
        if (m_limitedStock || m_userShop)
            if (const CTradeOffer* offer = OfferOf(source, IndexOfEntry(source, item)))
                maximum = offer->stock > offer->sold ? offer->stock - offer->sold : 0;
        AskQuantity(maximum);
        return true;
    }
    // Ctrl skips the question and moves the whole stack; a single piece needs no question either.
    if (item->GetCount() > 1 && !ctrl) {
        AskQuantity(item->GetCount());
        return true;
    }
    return MoveEntry(item, ctrl ? item->GetCount() : 1);
}

// Moves each eligible row with its full count. For goods on offer that count is 1, so in buying
// the arrow puts one of each into the cart. A refusal ends the loop, leaving in place what has
// been moved so far; going on would show the player one refusal after another.
void CTradeWindow::MoveAll(int32_t from) {
    if (m_dealPending) {
        ShowRefusal(this, kRowBusy);
        return;
    }
    ShowStoreNotice();
    // Whole counts, stopping at the first refusal.
    for (int32_t i = 0; i < GetCount(from);) {
        const int32_t before = GetCount(from);
        CItemIcon* item = GetEntry(from, i);
        if (from == TRADE_OFFERS && !Eligible(m_lists[from][size_t(i)].offer)) {
            ++i;
            continue;
        }
        if (!MoveEntry(item, item->GetCount())) return;
        // If the row has left the list, the next one has slid into place i, and stepping on would
        // skip it. The index advances only when the row stayed, as goods on offer do.
        if (GetCount(from) == before) ++i;
    }
}

// For use after a sent trade. The upper list stays, Recount sets the sold counts back to 0, and an
// agreed price is used up without the notice that ShowStoreNotice would give.
void CTradeWindow::EmptySelection() {
    ClearList(TRADE_SELECTION);
    Recount();
    m_useTypedAmount = 0;
}

// Turns the cart into the arrays the requests need; entry i of each one describes the same row.
// Callers take what their request wants: 16-bit keys with counts for buying and selling, keys with
// repair kinds for repairs, 8-bit codes with counts for mixing. Values are appended, so the
// vectors have to come in empty. True means that some row has a count of 0.
bool CTradeWindow::CartLines(std::vector<uint16_t>& keys, std::vector<uint16_t>& counts,
                             std::vector<uint8_t>& codes, std::vector<uint8_t>& kinds) const {
    bool zero = false;
    for (const CEntry& entry : m_lists[TRADE_SELECTION]) {
        const CTradeOffer& offer = m_offers[size_t(entry.offer)];
        const uint32_t count = entry.item->GetCount();
        zero = zero || count == 0;
        keys.push_back(offer.key);
        codes.push_back(uint8_t(offer.key));
        counts.push_back(uint16_t(std::min(count, TRADE_COUNT_MAX)));
        kinds.push_back(offer.repairKind);
    }
    return zero;
}

// Sends the cart in the way the mode needs. True means that the trade is done as far as this
// window goes and the cart has been emptied; for mixing it means only that the question has been
// sent. When a check fails or a request cannot go, the cart stays for another try.
bool CTradeWindow::CommitTrade() {
    if (m_lists[TRADE_SELECTION].empty()) return false;
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    std::vector<uint16_t> keys, counts;
    std::vector<uint8_t> kinds, codes;
    const bool zero = CartLines(keys, counts, codes, kinds);
    // A price agreed with the store takes the place of the total: for a cart worth 1,000 with 900
    // agreed, 900 has to be in hand.
    const uint64_t amount = m_useTypedAmount ? m_typedAmount : m_totalPrice;
    CGameSession& session = GameSession();
    switch (m_mode) {
        case TRADE_BUY:
            if (Money() < amount || amount > UINT32_MAX) {
                ShowRefusal(this, kRowMoney);
                return false;
            }
            // Money and load were tested when the rows were added, but both may have changed
            // since.
            if (FreeWeight() < m_totalWeight) {
                ShowRefusal(this, kRowWeight);
                return false;
            }
            // A request that cannot go keeps the cart: nothing was done.
            if (!zero &&
                !session.SendNpcBuy(m_npcId, m_useTypedAmount, keys.data(), counts.data(), keys.size()))
                return false;
            break;
        case TRADE_SELL:
            if (!zero &&
                !session.SendNpcSell(m_npcId, m_useTypedAmount, keys.data(), counts.data(), keys.size()))
                return false;
            // The player's items change with the sale, so a fresh list is asked for; TakeList puts
            // it in place of the old rows. Repairs do the same below.
            session.SendNpcSellOpen(m_npcId);
            break;
        case TRADE_REPAIR:
            if (Money() < amount || amount > UINT32_MAX) {
                ShowRefusal(this, kRowMoney);
                return false;
            }
            if (!session.SendNpcRepair(m_npcId, m_useTypedAmount, keys.data(), kinds.data(), keys.size()))
                return false;
            session.SendNpcRepairOpen(m_npcId);
            break;
        case TRADE_MIX:
            if (zero) return false;
            // Only asks what the mixing would cost. The cart has to survive, because the fee comes
            // back as a notice and ConfirmMix sends the same rows once the player agrees; hence
            // the return before the cart is emptied.
            return session.SendNpcMixCheck(m_npcId, codes.data(), counts.data(), codes.size());
        default:
            return false;
    }
    EmptySelection();
    return true;
}

// ---- Mixing ----

bool CTradeWindow::RequestMixAdvice() {
    // Sends the same rows as a mixing request would but leaves cart and list alone, so the player
    // can change the selection and ask again.
    if (m_mode != TRADE_MIX || m_lists[TRADE_SELECTION].empty()) return false;
    std::vector<uint16_t> keys, counts;
    std::vector<uint8_t> kinds, codes;
    if (CartLines(keys, counts, codes, kinds)) return false;
    return GameSession().SendNpcMixAdvice(m_npcId, codes.data(), counts.data(), codes.size());
}

// Runs when the player has said yes to the fee. The cart is read anew at this point, so what is
// sent is what it holds now.
bool CTradeWindow::ConfirmMix() {
    if (m_mode != TRADE_MIX || m_lists[TRADE_SELECTION].empty()) return false;
    // The fee the server named, not the selection's total.
    if (Money() < m_mixFee) {
        ShowRefusal(this, kRowMoney);
        return false;
    }
    std::vector<uint16_t> keys, counts;
    std::vector<uint8_t> kinds, codes;
    CGameSession& session = GameSession();
    // The order counts: CartLines fills the vectors first, and only if no count is 0 does the
    // right-hand side read them and send.
    const bool sent = !CartLines(keys, counts, codes, kinds) &&
                      session.SendNpcMixExecute(m_npcId, codes.data(), counts.data(), codes.size());
    // Asked for whether or not the request went out: the new list clears the cart and shows what
    // the player has now.
    session.SendNpcMixOpen(m_npcId);
    return sent;
}

// ---- The deal: the selection offered for a typed price ----

void CTradeWindow::AskInBox(int row, uint32_t id) {
    // Asks or tells something in the one confirmation box. A new text replaces the last one, and
    // the id set at the end is what TakeBoxAnswer later switches on, so a wrong id would lead the
    // answer into another step.
    CMessageBox* box = GetConfirmBox();
    if (!box) return;
    box->SetButtons(true, false, 0);
    box->CentreOnScreen();
    box->Show();
    box->SetActive(true, false);
    box->ClearText();
    box->AddText(GetTableText(kTradeTexts, row), kRichWhite);
    box->SetKindId(id);
}

// First step of bargaining. The question goes into the box, its answer leads to SendDeal, then a
// price is typed and sent, and the store's reply comes as a notice. From here on m_dealPending
// blocks all moves, so that the cart under discussion cannot change. One entry of colour class 2
// or 4 is enough to refuse the whole cart.
bool CTradeWindow::AskDeal() {
    if (!m_dealEnabled || m_mode == TRADE_MIX) return false;
    for (const CEntry& entry : m_lists[TRADE_SELECTION]) {
        const uint8_t colour = entry.item->GetColorClass();
        if (colour == 2 || colour == 4) {
            ShowRefusal(this, kRowDealRefused);
            return false;
        }
    }
    m_dealPending = 1;
    m_useTypedAmount = 0;
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    AskInBox(kRowAskDeal, kBoxDeal);
    return true;
}

bool CTradeWindow::SendDeal() {
    // An empty cart is found out here and not when the deal is asked; the pending flag has to be
    // dropped again, or the lists would stay frozen.
    if (m_lists[TRADE_SELECTION].empty()) {
        HideBoxes();
        ShowRefusal(this, kRowEmptyDeal);
        m_dealPending = 0;
        return false;
    }
    std::vector<uint16_t> keys, counts;
    std::vector<uint8_t> kinds, codes;
    const bool zero = CartLines(keys, counts, codes, kinds);
    // The request carries 32 bits; a larger total is held at the highest value instead of losing
    // its upper part.
    const uint32_t total = uint32_t(std::min<uint64_t>(m_totalPrice, UINT32_MAX));
    CGameSession& session = GameSession();
    if (m_mode == TRADE_REPAIR)
        session.SendNpcDealRepair(m_npcId, total, keys.data(), kinds.data(), keys.size());
    else if (!zero)
        session.SendNpcDeal(m_npcId, total, keys.data(), counts.data(), keys.size());
    ShowPricePrompt();
    return true;
}

void CTradeWindow::ShowPricePrompt() {
    // The box only says what to type: the number input answers (OK: the
    // price, cancel: the box's own cancel, question 2).
    AskInBox(kRowTypePrice, kBoxPrice);
    // The box gets no buttons of its own: as long as the number input is up, that input gives the
    // answer.
    if (CMessageBox* box = GetConfirmBox()) box->SetButtons(false, false, 0);
    CNumberInputWindow* input = GetQuantityInput();
    if (!input) return;
    // The input now asks the price: no entry's quantity is asked.
    m_dragged.Assign(nullptr);
    input->SetNotify(1, GetPort(), kPriceResult);
    input->SetRange(kPriceMax, 0);
    input->SetPosition(MouseX(), MouseY());
    input->Show();
    input->SetActive(true, false);
    // Starts from the last price typed or named by the store, so a second try need not begin at
    // zero.
    input->SetNumber(m_typedAmount, true);
}

// The waiting text between the steps of a deal. The pending state ends when this box is answered,
// so steps that are over lead here instead of clearing the flag themselves.
void CTradeWindow::ShowDealQuestion2() {
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    AskInBox(kRowWaitPrice, kBoxQuestion2);
}

void CTradeWindow::HideBoxes() {
    if (CMessageBox* box = GetConfirmBox()) box->Hide();
    if (CMessageBox* box = GetInfoBox()) box->Hide();
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
}

// Carries the dialogue on by the id of the box that was answered. As the box does not close by
// itself, each branch hides it or puts the next text in it. A deal question leads to the price,
// the price or a result to the waiting text, and an answer to that one sets the lists free.
void CTradeWindow::TakeBoxAnswer(uint32_t id, bool ok) {
    CMessageBox* box = GetConfirmBox();
    switch (id) {
        case kBoxDeal:
            SendDeal();
            break;
        case kBoxQuestion2:
            if (box) box->Hide();
            m_dealPending = 0;
            break;
        case kBoxOffer:
            if (ok) {
                // Accepting the store's price makes CommitTrade and the footer use m_typedAmount,
                // which ShowNotice has set to the price named.
                m_useTypedAmount = 1;
                GameSession().SendNpcDealAction1(m_npcId);
            }
            ShowDealQuestion2();
            break;
        case kBoxPrice:
            if (ok)
                ShowPricePrompt();
            else
                ShowDealQuestion2();
            break;
        case kBoxRefused:
        case kBoxDone:
            ShowDealQuestion2();
            break;
        case kBoxMixFee:
            if (ok) ConfirmMix();
            if (box) box->Hide();
            break;
        case kBoxNotice:
            if (box) box->Hide();
            break;
        default:
            break;
    }
}

// Shows what the server reports and takes over the state that comes with it. Group 3 is the
// store's answer to a pending deal, group 4 belongs to mixing, and group 128 is the bargaining
// itself. Other groups and sub-codes are passed over.
void CTradeWindow::ShowNotice(const CTradeNoticeMsg& notice) {
    CMessageBox* box = GetConfirmBox();
    if (!box) return;
    const auto show = [box](TradeNotice kind, uint32_t value) { return box->ShowTradeNotice(kind, value); };
    const uint8_t sub = notice.m_sub;
    if (notice.m_group == 3 && sub == 1) {
        // The store's answer: nothing is awaited any more.
        m_dealPending = 0;
        show(TradeNotice::kPlain1, 0);
    } else if (notice.m_group == 4) {
        if (sub == 1) show(TradeNotice::kGraded, notice.m_a);
        if (sub == 2) show(TradeNotice::kMixSucceeded, notice.m_b);
        if (sub == 3) show(TradeNotice::kMixFailed, 0);
        if (sub == 128) show(TradeNotice::kPlain2, 0);
        if (sub == 129) show(TradeNotice::kPlain3, 0);
        if (sub == 130) show(TradeNotice::kPlain4, 0);
        if (sub == 131) {
            // Kept because the answer comes later: ConfirmMix checks the player's money against
            // it, and the footer shows it as the total.
            m_mixFee = notice.m_b;
            show(TradeNotice::kQuestion2, notice.m_b);
            HoldWhileAsking(this, box, {m_exit});
        }
    } else if (notice.m_group == 128) {
        if (sub == 0) {
            // The store names its own price. It replaces the typed one, so that a yes to the
            // question is a yes to this amount.
            m_typedAmount = notice.m_b;
            show(TradeNotice::kQuestion, notice.m_b);
            HoldWhileAsking(this, box, {m_exit});
        } else if (sub == 1) {
            // Agreed: the amount typed last now counts in place of the total until the cart is
            // sent or changed.
            m_useTypedAmount = 1;
            SetDealEnabled(notice.m_a != 0);
            show(TradeNotice::kDealDone, 0);
        } else if (sub == 2 || sub == 3) {
            // After a refusal with sub-code 2 the button may stay on if m_a allows another try;
            // sub-code 3 turns it off in any case.
            SetDealEnabled(sub == 2 && notice.m_a != 0);
            show(TradeNotice::kDealRefused, 0);
        }
    }
}

// ---- Closing ----

bool CTradeWindow::Hide() {
    // A shop that was not shown leaves the locks to the window that holds them.
    if (IsUpdateOn()) SetPlayerItemWindowLocks(false);
    // A pending deal is cancelled before the shop is closed, and both need the NPC's id, so it is
    // cleared only afterwards. With the id at 0, hiding the window a second time sends nothing.
    if (m_npcId != 0) {
        if (m_dealPending) GameSession().SendNpcDealCancel(m_npcId);
        GameSession().SendNpcClose(m_npcId);
    }
    HideBoxes();
    m_dealPending = 0;
    ClearLists();
    m_npcId = 0;
    return CBaseWindow::Hide();
}

// ---- Messages ----

bool CTradeWindow::ProcessMessages() {
    // Empties the port. Pop hands the message over, and the owner on the next line frees it at the
    // end of each round, whichever case handled it; nothing may keep a pointer into its payload.
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        switch (msg->m_eventId) {
            case MSG_TRADE_FUNCTIONS:
                if (auto* modes = TradeAs<CTradeFunctionsMsg>(msg))
                    SetAvailableModes(modes->m_functions[0], modes->m_functions[1], modes->m_functions[2],
                                      modes->m_functions[3]);
                break;
            case MSG_TRADE_LIST:
                if (auto* list = TradeAs<CTradeListMsg>(msg); list && list->m_list >= 1 && list->m_list <= 4)
                    TakeList(*list);
                break;
            case MSG_TRADE_NOTICE:
                if (auto* notice = TradeAs<CTradeNoticeMsg>(msg)) ShowNotice(*notice);
                break;
            case MESSAGE_BOX_ANSWER:
                TakeBoxAnswer(msg->m_senderId, msg->m_extra != 0);
                break;
            case NUMBER_INPUT_OUTCOME: {
                auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
                CNumberInputWindow* input = GetQuantityInput();
                // An outcome other than 1 is a cancel, and without the input there is no number to
                // read.
                const bool ok = msg->m_extra == 1 && input;
                if (word && word->m_value == kQuantityResult) {
                    if (ok)
                        if (auto* entry = m_dragged.GetAs<CItemIcon>()) MoveEntry(entry, input->GetValue());
                    // Dropped after OK and cancel alike, so a later answer cannot move this entry
                    // again. If the entry was freed while the question was open, the weak
                    // reference gave null and nothing moved.
                    m_dragged.Assign(nullptr);
                } else if (word && word->m_value == kPriceResult && ok) {
                    // The price is kept as well as sent: if the store agrees, its notice brings no
                    // amount that is read, and this value becomes the price.
                    m_typedAmount = input->GetValue();
                    GameSession().SendNpcDealAmount(m_npcId, m_typedAmount);
                    if (CMessageBox* box = GetConfirmBox()) box->Hide();
                } else if (word && word->m_value == kPriceResult && m_dealPending) {
                    TakeBoxAnswer(kBoxPrice, false);
                }
                if (input) input->Hide();
                break;
            }
            default:
                break;
        }
    }
    return true;
}

// ---- Input ----

void CTradeWindow::HitList(int32_t px, int32_t py, int32_t* list, int32_t* position) const {
    *list = -1;
    *position = -1;
    // Only the active shop's rows answer the pointer (a window over it has it).
    if (!IsActiveFlag() || (m_lists[0].empty() && m_lists[1].empty())) return;
    // Both ends are left out: at x = 0 the pointer has to be from 21 to 353 to hit a row.
    const int32_t x = m_x, y = m_y;
    if (!(px > x + kTradeListLeft && px < x + kTradeListRight)) return;
    int32_t row = -1;
    if (py >= y + TRADE_SELECTION_TOP) {
        if (!(py > y + kSelectionTop && py < y + kSelectionBottom)) return;
        *list = TRADE_SELECTION;
        // A factor of 0.04 means rows of 25 pixels. A pointer 300 below the window's top is 65
        // below the list's, which gives 2.6 and so row 2; with the list scrolled by 3 the position
        // is 5.
        row = int32_t(double(py - y - kSelectionTop) * 0.04);
    } else {
        if (!(py > y + kOfferTop && py < y + kOfferBottom)) return;
        *list = TRADE_OFFERS;
        row = int32_t(double(py - y - kOfferTop) * 0.04);
    }
    const int32_t rows = *list == TRADE_OFFERS ? TRADE_OFFER_ROWS : TRADE_SELECTION_ROWS;
    // Turns away the strip below the last whole row, so that no entry scrolled out of view can be
    // hit.
    if (row < 0 || row >= rows) return;
    const int32_t at = row + FirstRow(*list);
    if (GetEntry(*list, at)) *position = at;
}

// Sorts events by what they hit. Scroll bars and dialogs handle their own; for the rest only a
// click with button 0 on a control that takes input counts. Dimmed tabs and arrows stop at that
// test, while the tabs of other available modes pass it because TabLook has turned their input on.
bool CTradeWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click on no control: the hovered entry's information beside it.
        if (CMessageBox* box = GetInfoBox(); box && IsActive() && (button == 0 || button == 1)) {
            int32_t list = -1, position = -1;
            HitList(x, y, &list, &position);
            // Either button closes the information shown so far; only button 1 on a row opens it
            // again.
            box->Hide();
            if (CItemIcon* item = GetEntry(list, position); item && button == 1) {
                PlaceInfoBox(box, this, y);
                FillInfoBox(box, *item);
            }
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (control == Bar(0) || control == Bar(1) || control == GetQuantityInput() ||
        control == m_confirmBox.GetAs<CBaseWindow>() || control == m_infoBox.GetAs<CBaseWindow>())
        return control->OnControlEvent(button, x, y, nullptr);
    if (button != 0 || !IsClickOn(control, x, y) || !control->IsInputOn()) return true;
    if (control == m_exit) {
        SetActive(false, false);
        Hide();
        return false;
    }
    for (int mode = 0; mode < 4; ++mode)
        if (control == m_modeButtons[mode]) {
            SelectMode(mode);
            return false;
        }
    if (control == m_up) {
        RemoveAllFromCart();
        return false;
    }
    if (control == m_down) {
        AddAllToCart();
        return false;
    }
    // Which confirm button was hit does not matter, as CommitTrade goes by the mode.
    for (CButton* confirm : m_confirm)
        if (control == confirm) {
            CommitTrade();
            return false;
        }
    if (control == m_deal) {
        AskDeal();
        return false;
    }
    if (control == m_advice) {
        RequestMixAdvice();
        return false;
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

// Sends the row to the other list by the same quantity rules as a drop. Buying always asks how
// many, with Ctrl too, since goods on offer have no full count to move; a stack in another mode
// asks unless Ctrl is held; anything else moves at once.
bool CTradeWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    if (button != 0) return true;
    int32_t list = -1, position = -1;
    HitList(x, y, &list, &position);
    CItemIcon* item = GetEntry(list, position);
    if (!item) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    if (list == TRADE_OFFERS && !Eligible(m_lists[list][size_t(position)].offer)) return false;
    if (m_dealPending) {
        ShowRefusal(this, kRowBusy);
        return false;
    }
    // A quantity still asked for another entry goes: its answer would move
    // this one.
    if (CNumberInputWindow* input = GetQuantityInput()) input->Hide();
    m_dragged.Assign(item);
    m_dropTarget = 1 - list;
    const bool ctrl = TradeCtrlHeld();
    if (m_mode == TRADE_BUY && list == TRADE_OFFERS) {
        uint32_t maximum = 255;
        if (m_limitedStock || m_userShop)
            if (const CTradeOffer* offer = OfferOf(list, position))
                maximum = offer->stock > offer->sold ? offer->stock - offer->sold : 0;
        AskQuantity(maximum);
    } else if (m_mode != TRADE_BUY && item->GetCount() > 1 && !ctrl) {
        AskQuantity(item->GetCount());
    } else {
        MoveEntry(item, ctrl ? item->GetCount() : 1);
    }
    return false;
}

bool CTradeWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    int32_t list = -1, position = -1, px = x, py = y;
    PressPoint(&px, &py);
    // The row is looked up at the point PressPoint leaves in px and py, while the drag below
    // starts at the pointer's own x and y.
    HitList(px, py, &list, &position);
    CItemIcon* item = GetEntry(list, position);
    // A greyed offer cannot be dragged; rows in the cart have passed this test already.
    if (item && list == TRADE_OFFERS && !Eligible(m_lists[list][size_t(position)].offer)) item = nullptr;
    if (item && GetHeldPressButton() == 0) {
        HandPressToDrag(x, y);
        item->BeginDrag(list == TRADE_OFFERS ? 4 : 5);
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, nullptr);
}

bool CTradeWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    // The base update may end this window; the weak reference tells before a member is touched.
    if (!self) return true;
    int32_t px = MouseX(), py = MouseY();
    PressPoint(&px, &py);
    // The result stays in members because DrawRows needs it: the hovered row shows a long name in
    // full.
    HitList(px, py, &m_hoverList, &m_hoverPosition);
    ShowItemUseHint(this, GetEntry(m_hoverList, m_hoverPosition));
    for (int list = 0; list < 2; ++list) {
        const int32_t rows = list == 0 ? TRADE_OFFER_ROWS : TRADE_SELECTION_ROWS;
        // Only rows on view are updated, counted from the same first row that drawing uses.
        for (int32_t r = 0; r < rows; ++r)
            if (CItemIcon* item = GetEntry(list, FirstRow(list) + r)) item->Update();
    }
    return true;
}

// ---- Drawing ----

bool CTradeWindow::Draw() {
    // Frame 0 lies under everything. The rest is drawn in the function handed to DrawUnderDialogs,
    // together with the number input and the boxes named there. The mode picks one frame from 1 to
    // 3, and mixing adds frame 4 on top of its own.
    auto drawFrame = [this](int i) {
        if (!m_frames[i]) return;
        m_frames[i]->SetScreenPosition(m_x + kFrames[i].x, m_y + kFrames[i].y, 0);
        m_frames[i]->Draw();
    };
    drawFrame(0);
    DrawUnderDialogs(
        this, {GetQuantityInput(), m_confirmBox.GetAs<CBaseWindow>(), m_infoBox.GetAs<CBaseWindow>()},
        [this, &drawFrame] {
            const int upper =
                m_mode == TRADE_SELL || m_mode == TRADE_MIX ? 2 : (m_mode == TRADE_REPAIR ? 3 : 1);
            drawFrame(upper);
            if (m_mode == TRADE_MIX) drawFrame(4);
            DrawRows();
            DrawFooter();
        });
    return true;
}

void CTradeWindow::DrawRows() {
    char suffix[32];
    for (int list = 0; list < 2; ++list) {
        const int32_t rows = list == 0 ? TRADE_OFFER_ROWS : TRADE_SELECTION_ROWS;
        const int32_t top = list == 0 ? kOfferTop : kSelectionTop;
        const int32_t first = FirstRow(list);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t position = first + r;
            CItemIcon* item = GetEntry(list, position);
            if (!item) continue;
            // The pointer can be used untested: a row gets its index from AddOffer or from the row
            // it was copied from, and the offers are cleared only together with the rows.
            const CTradeOffer& offer = *OfferOf(list, position);
            const bool eligible = list == TRADE_SELECTION || Eligible(m_lists[list][size_t(position)].offer);
            const int32_t rowY = m_y + top + TRADE_ROW_HEIGHT * r;
            item->SetPosition(m_x + kTradeIconX, rowY + 17);
            item->SetDisabled(!eligible);
            item->Draw();
            suffix[0] = '\0';
            // The cart and the player's own stacks show their count. Goods on offer show a number
            // only if the stock is limited, and repairs show the item's two values, as in (12/40).
            if (list == TRADE_SELECTION || m_mode == TRADE_SELL || m_mode == TRADE_MIX)
                std::snprintf(suffix, sizeof suffix, " x %u", item->GetCount());
            else if (m_mode == TRADE_BUY && m_limitedStock)
                std::snprintf(suffix, sizeof suffix, " x %u", unsigned(offer.stock));
            else if (m_mode == TRADE_REPAIR)
                std::snprintf(suffix, sizeof suffix, "(%u/%u)", unsigned(item->GetCurrent()),
                              unsigned(item->GetMaximum()));
            const std::string name = item->GetName() ? item->GetName() : "";
            // Name and suffix share 36 bytes. With " x 12" after it, which takes 5, the name gets
            // 31 and is cut if it is longer, so the count stays readable.
            const int room = kTradeNameBytes - int(std::strlen(suffix));
            const bool hovered = list == m_hoverList && position == m_hoverPosition;
            const uint32_t colour = eligible ? ItemNameColour(*item) : 0;  // greyed: black
            if (hovered && int(name.size()) > room) {
                m_nameTip.SetText((name + suffix).c_str(), colour);
                m_nameTip.SetPosition(m_x + kTradeNameCentre, rowY + 6);
                m_nameTip.Draw();
            } else {
                char cut[256];
                TruncateWithEllipsis(name.c_str(), room, cut);
                const std::string shown = std::string(cut) + suffix;
                DrawItemText(CentredX(m_x + kTradeNameCentre, shown), rowY + 8, shown, colour);
            }
            const std::string price = m_mode == TRADE_SELL && list == TRADE_OFFERS && !offer.sellable
                                          ? std::string("Locked")
                                          : FormatNumberWithCommas(offer.price);
            DrawItemText(CentredX(m_x + kPriceCentre, price), rowY + 8, price,
                         price == "Locked" ? 0 : ITEM_TEXT_WHITE);
        }
    }
}

void CTradeWindow::DrawFooter() {
    const int32_t x = m_x, y = m_y;
    CCharData* data = PlayerData();
    char text[32];
    const uint32_t items = data && data->Container() ? data->Container()->CountItemsBeyondSlot0() : 0;
    // 64 less the items counted: 60 of them show 4, and from 64 on it shows 0 instead of wrapping
    // round.
    std::snprintf(text, sizeof text, "%u", items < 64 ? 64 - items : 0);
    std::string line = text;
    // The numbers are set flush right by counting 6 pixels for each character: in the money line
    // below, "1,250" has 5 of them, so it starts 30 pixels left of x + 182.
    DrawItemText(x + 133 - 6 * int32_t(line.size()), y - 19, line, ITEM_TEXT_WHITE);
    std::snprintf(text, sizeof text, "%u", unsigned(FreeWeight()));
    line = text;
    DrawItemText(x + 292 - 6 * int32_t(line.size()), y - 19, line, ITEM_TEXT_WHITE);
    line = FormatNumberWithCommas(uint32_t(Money()));
    DrawItemText(x + 182 - 6 * int32_t(line.size()), y + 351, line, ITEM_TEXT_WHITE);
    const uint32_t total =
        m_mode == TRADE_MIX ? m_mixFee : uint32_t(std::min<uint64_t>(m_totalPrice, UINT32_MAX));
    // An agreed price is shown instead of the total and in a colour of its own, so the player sees
    // what will be paid.
    line = FormatNumberWithCommas(m_useTypedAmount ? m_typedAmount : total);
    DrawItemText(x + 201 - 6 * int32_t(line.size()), y + 374, line,
                 m_useTypedAmount ? 0x00FFFF : ITEM_TEXT_WHITE);
    std::snprintf(text, sizeof text, "%u", unsigned(std::min<uint64_t>(m_totalWeight, UINT32_MAX)));
    line = text;
    DrawItemText(x + 307 - 6 * int32_t(line.size()), y + 374, line, ITEM_TEXT_WHITE);
}
