// CTradeWindow ("TRADE_WINDOW"): an NPC merchant's shop. Four modes (buy,
// sell, repair, mix), each with an offer list above (the NPC's goods or the
// player's items the mode takes) and a selection list below (what the player
// chose, with the quantities). Entries move between the lists by dragging,
// double-clicking or the arrow buttons; the mode's confirm button sends the
// selection to the server after the money and weight checks. The window
// never changes the inventory or the money itself: the server answers.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "ui/tooltip_window.h"

class CAniObject;
class CButton;
class CItemIcon;
class CMessageBox;
class CNumberInputWindow;
class CScrollBar;
class CTradeListMsg;
class CTradeNoticeMsg;

inline constexpr char TRADE_IMAGE_NAME[] = "TradeWindow";
inline constexpr int32_t TRADE_LIST_CAPACITY = 10000;
// What one request carries: the request builders refuse more than 255 bytes.
inline constexpr size_t TRADE_CART_CAPACITY = 60;
inline constexpr size_t TRADE_REPAIR_CART_CAPACITY = 80;
inline constexpr uint32_t TRADE_COUNT_MAX = 65535;
inline constexpr int32_t TRADE_OFFER_ROWS = 7, TRADE_SELECTION_ROWS = 4;
inline constexpr int32_t TRADE_ROW_HEIGHT = 25;
inline constexpr int32_t TRADE_WINDOW_WIDTH = 408, TRADE_WINDOW_HEIGHT = 436;
inline constexpr int32_t TRADE_SELECTION_TOP = 210;  // a drop at y + 210 or below goes to the selection

enum TradeMode : int32_t {
    TRADE_NO_MODE = -1,
    TRADE_BUY = 0,
    TRADE_SELL = 1,
    TRADE_REPAIR = 2,
    TRADE_MIX = 3,
};

enum TradeList : int32_t {
    TRADE_OFFERS = 0,
    TRADE_SELECTION = 1,
};

// What the server said of one offer; an entry in either list refers to its
// offer by index.
struct CTradeOffer {
    uint8_t buyable = 0, sellable = 0, repairable = 0, further = 0;
    uint32_t price = 0;
    uint16_t stock = 0;
    uint16_t weight = 0;
    uint8_t repairKind = 0;
    uint16_t key = 0;
    uint32_t sold = 0;  // the offer's count in the selection (limited stock)
};

class CTradeWindow : public CBaseWindow, public IItemIconTarget, public INpcTrade {
public:
    CTradeWindow();
    ~CTradeWindow() override;

    bool Create() override;
    bool Release() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // Without its picture the window keeps the picture's size.
    bool UpdateRect() override;

    // IItemIconTarget: one of the window's entries let go over it.
    void DropIcon(CItemIcon* icon, int32_t, int32_t) override { OnItemDrop(icon); }

    // Shown, active and centred for the NPC; no mode until the server says.
    bool Open(uint32_t npcId) override;
    void SetAvailableModes(bool buy, bool sell, bool repair, bool mix);
    // False when the mode is unavailable or already current.
    bool SelectMode(int32_t mode);
    bool SelectBuyTab() { return SelectMode(TRADE_BUY); }
    bool SelectSellTab() { return SelectMode(TRADE_SELL); }
    bool SelectRepairTab() { return SelectMode(TRADE_REPAIR); }
    bool SelectMixTab() { return SelectMode(TRADE_MIX); }
    void SetDealEnabled(bool enabled);

    // Each appends to the offer list and returns the offer index; -1 when
    // the item table cannot make the item or the list is full.
    int32_t AddBuyEntry(uint16_t key, uint32_t itemId, const char* name, uint8_t buyable, uint32_t price,
                        uint16_t stock, uint16_t weight);
    int32_t AddSellEntry(uint16_t key, uint32_t itemId, int32_t slot, const char* name, uint8_t sellable,
                         uint8_t further, uint16_t count, uint16_t weight, uint32_t price);
    int32_t AddRepairEntry(uint16_t key, uint32_t itemId, int32_t slot, const char* name, uint8_t repairable,
                           uint8_t repairKind, uint32_t price);
    int32_t AddMixEntry(uint8_t key, uint32_t itemId, int32_t slot, const char* name, uint16_t count);
    // A server list: cleared, the deal flag, the entries; lists 2 and 3 sorted.
    void TakeList(const CTradeListMsg& list);

    // An entry of this window let go over it: moved to the list under the
    // mouse (false when refused or nothing moves).
    bool OnItemDrop(CItemIcon* item);
    bool MoveEntry(CItemIcon* entry, uint32_t quantity);
    // The put-all button: every offer the mode accepts goes into the
    // selection with its whole count; the take-all button: every selected
    // entry goes back. Both stop at the first refusal.
    void AddAllToCart() { MoveAll(TRADE_OFFERS); }
    void RemoveAllFromCart() { MoveAll(TRADE_SELECTION); }
    // The confirm buttons.
    bool CommitTrade();
    // ADVICE: the mix advice for the selection (nothing with a zero count).
    bool RequestMixAdvice();
    // OK of the mix fee question: the mix, when the money pays the fee.
    bool ConfirmMix();
    // DEAL: the offer of the selection to the merchant for a typed price.
    bool AskDeal();
    // The answer to AskDeal's box: the deal request and the price prompt.
    bool SendDeal();
    void ShowDealQuestion2();
    // The server's result notice in the confirmation box.
    void ShowNotice(const CTradeNoticeMsg& notice);

    CItemIcon* GetEntry(int32_t list, int32_t position) const;
    // The entry under the pointer this frame, or null.
    CItemIcon* HoveredEntry() const { return GetEntry(m_hoverList, m_hoverPosition); }
    int32_t FindEntryByKey(int32_t list, uint16_t key) const;
    int32_t IndexOfEntry(int32_t list, const CItemIcon* entry) const;
    int32_t ListOfEntry(const CItemIcon* entry) const;
    int32_t GetCount(int32_t list) const;
    const CTradeOffer* OfferOf(int32_t list, int32_t position) const;
    void ClearLists();
    // Orders the offer list: items with a worn place first by it, then the
    // second sort key, then the table row; equal keys keep their order.
    void SortItemSlots();

    int32_t GetMode() const { return m_mode; }
    bool IsModeAvailable(int32_t mode) const { return mode >= 0 && mode < 4 && m_available[mode]; }
    uint32_t GetNpcId() const { return m_npcId; }
    uint64_t GetTotalPrice() const { return m_totalPrice; }
    uint64_t GetTotalWeight() const { return m_totalWeight; }
    bool IsDealEnabled() const { return m_dealEnabled != 0; }
    bool IsDealPending() const { return m_dealPending != 0; }
    bool IsTypedAmountUsed() const { return m_useTypedAmount != 0; }
    uint32_t GetTypedAmount() const { return m_typedAmount; }
    uint32_t GetMixFee() const { return m_mixFee; }
    CMessageBox* GetConfirmBox() const;
    CMessageBox* GetInfoBox() const;
    CNumberInputWindow* GetQuantityInput() const;
    CButton* GetModeButton(int32_t mode) const {
        return mode >= 0 && mode < 4 ? m_modeButtons[mode] : nullptr;
    }
    CButton* GetConfirmButton(int i = 0) const { return i >= 0 && i < 3 ? m_confirm[i] : nullptr; }
    CButton* GetDealButton() const { return m_deal; }
    CButton* GetAdviceButton() const { return m_advice; }
    CButton* GetArrow(bool up) const { return up ? m_up : m_down; }
    // The list and position under the point (position -1 off the rows).
    void HitList(int32_t px, int32_t py, int32_t* list, int32_t* position) const;

private:
    struct CEntry {
        std::unique_ptr<CItemIcon> item;
        int32_t offer = -1;
    };

    void CopyBagAttributes(CItemIcon& entry, int32_t slot);
    int32_t AddOffer(uint32_t itemId, const char* name, uint32_t count, int32_t slot,
                     const CTradeOffer& offer);
    bool AddToList(int32_t target, int32_t source, int32_t position, uint32_t quantity);
    void RemoveQuantity(int32_t list, int32_t position, uint32_t quantity);
    void RemoveAt(int32_t list, int32_t position);
    void ClearList(int32_t list);
    void Recount();
    void ResetScroll(int32_t list);
    bool Eligible(int32_t offer) const;
    void AskQuantity(uint32_t maximum);
    void MoveAll(int32_t from);
    void EmptySelection();
    // The selection as a request carries it: keys, counts (capped at
    // 65,535), mix codes and repair kinds; true when some count is 0.
    bool CartLines(std::vector<uint16_t>& keys, std::vector<uint16_t>& counts, std::vector<uint8_t>& codes,
                   std::vector<uint8_t>& kinds) const;
    // The confirmation box with the text table 14 row, OK only, under the id.
    void AskInBox(int row, uint32_t id);
    void ShowPricePrompt();
    void HideBoxes();
    // The arrows, DEAL and ADVICE for the lists as they are: a merchant's
    // personal store has no arrows; an empty list's arrow is out of use.
    void UpdateSelectionButtons();
    // The typed price ends with any change to the lists (a notice says so).
    void ShowStoreNotice();
    void TakeBoxAnswer(uint32_t id, bool ok);
    uint64_t Money() const;
    uint64_t FreeWeight() const;
    CScrollBar* Bar(int32_t list) const;
    int32_t FirstRow(int32_t list) const;
    void DrawRows();
    void DrawFooter();

    int32_t m_mode = TRADE_NO_MODE;
    bool m_available[4] = {};
    uint32_t m_npcId = 0;
    CButton* m_exit = nullptr;
    CButton* m_modeButtons[4] = {};
    CButton* m_up = nullptr;
    CButton* m_down = nullptr;
    CButton* m_confirm[3] = {};  // TRADE_CONFIRM, Repair_CONFIRM, MIX_CONFIRM
    CButton* m_deal = nullptr;
    CButton* m_advice = nullptr;
    CButton* m_itemSel = nullptr;
    std::unique_ptr<CAniObject> m_frames[5];
    std::vector<CEntry> m_lists[2];
    std::vector<CTradeOffer> m_offers;
    uint64_t m_totalPrice = 0, m_totalWeight = 0;
    CWeakRef m_dragged;
    int32_t m_dropTarget = 0;
    uint32_t m_typedAmount = 0;
    uint8_t m_useTypedAmount = 0;
    uint8_t m_dealEnabled = 0, m_dealPending = 0;
    uint32_t m_mixFee = 0;
    bool m_limitedStock = false;  // the NPC sells a limited stock
    bool m_userShop = false;      // the NPC keeps a player's personal store
    int32_t m_hoverList = -1, m_hoverPosition = -1;
    CWeakRef m_scrollBars[2], m_quantity, m_confirmBox, m_infoBox;
    CToolTipWindow m_nameTip;
};
