// CItemExchangeWindow ("ITEM_EXCHANGE_WINDOW"): two players exchange items
// and money. Each side's offers fill one list (the player's above, the
// partner's below) with its money; both confirm, then both press EXCHANGE
// and the server carries the exchange out. The window sends one request a
// step and changes nothing itself: the server's records drive it.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "ui/tooltip_window.h"

class CButton;
class CExchangeItemMsg;
class CItemIcon;
class CMessageBox;
class CNumberInputWindow;
class CScrollBar;

inline constexpr char EXCHANGE_IMAGE_NAME[] = "Item_Exchange_Window";
inline constexpr int32_t EXCHANGE_SIDE_ITEMS = 65;
inline constexpr int32_t EXCHANGE_ROWS = 4;
inline constexpr uint32_t EXCHANGE_MONEY_MAX = 99999999;
inline constexpr uint32_t EXCHANGE_REQUEST_INTERVAL_MS = 1000;
inline constexpr uint32_t EXCHANGE_OFFER_MAX = 255;  // an offer's count is one byte

// The colour a money amount is drawn in (0x00BBGGRR): bands from 10,000 up
// to 19,999 (not included), 100,000 up to 199,999 and so on to 1,000,000,000
// up to 1,999,999,999; white outside them.
uint32_t ExchangeMoneyColour(uint32_t amount);

class CItemExchangeWindow : public CBaseWindow, public IItemOfferTarget, public IItemExchange {
public:
    CItemExchangeWindow();
    ~CItemExchangeWindow() override;

    bool Create() override;
    bool Release() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // IItemOfferTarget: a bag item dropped on the window.
    void OfferItem(int32_t slotIndex, uint32_t amount) override;
    void OfferSingle(CItemIcon* icon) override;

    // Asks the partner; refused while an exchange runs, and within the
    // interval after the last exchange ended or the last request left while
    // a request is out.
    bool RequestExchange();
    // Centred, the ids set, the request sent (the window shows on the server's
    // begin); nothing changes where RequestExchange would refuse.
    bool StartWith(uint32_t ownId, uint32_t partnerId) override;
    void SetOwnId(uint32_t id) { m_ownId = id; }
    void SetPartnerId(uint32_t id) { m_partnerId = id; }
    bool OfferMoney(uint32_t amount);
    bool Confirm();
    bool Exchange();
    bool Cancel();
    // The money prompt (refused with a notice once the money was offered).
    void ShowMoneyPrompt(bool open);

    bool IsOpen() const { return m_open != 0; }
    int32_t GetCount(int side) const { return side == 0 || side == 1 ? m_count[side] : 0; }
    CItemIcon* GetItem(int side, int32_t index) const;
    uint32_t GetItemCount(int side, int32_t index) const;
    uint32_t GetMoney(int side) const { return side == 0 || side == 1 ? m_money[side] : 0; }
    bool IsConfirmed(int side) const { return (side == 0 || side == 1) && m_confirmed[side]; }
    uint32_t GetPartnerId() const { return m_partnerId; }
    const char* GetPartnerName() const;
    CButton* GetConfirmButton() const { return m_confirmButton; }
    CButton* GetCancelButton() const { return m_cancelButton; }
    CButton* GetExchangeButton() const { return m_exchangeButton; }
    CNumberInputWindow* GetMoneyInput() const;
    // The side and index of the offer under the point (-1, -1 for none).
    void GetItemAtCursor(int32_t px, int32_t py, int* side, int32_t* index) const;

private:
    void BeginExchange();
    void AddItem(const CExchangeItemMsg& record);
    void FinishExchange();
    // The money field and the item box of this exchange go with it.
    void CloseDialogs();
    void ClearSide(int side);
    bool MayRequest() const;
    bool MayOffer() const { return m_open && !m_confirmPressed && !m_exchangePressed; }
    CScrollBar* Bar(int side) const;
    void DrawContents();

    CButton* m_confirmButton = nullptr;
    CButton* m_cancelButton = nullptr;
    CButton* m_exchangeButton = nullptr;
    CButton* m_closeButton = nullptr;
    CWeakRef m_moneyInput, m_infoBox, m_scrollBars[2];
    int32_t m_count[2] = {};
    std::unique_ptr<CItemIcon> m_items[2][EXCHANGE_SIDE_ITEMS];
    uint32_t m_itemCounts[2][EXCHANGE_SIDE_ITEMS] = {};
    uint8_t m_open = 0, m_confirmPressed = 0, m_exchangePressed = 0, m_requestSent = 0, m_closed = 0;
    uint8_t m_moneyOffered = 0, m_confirmed[2] = {}, m_finished[2] = {}, m_acceptedByServer = 0;
    uint8_t m_promptOpen = 0;
    uint32_t m_ownId = 0, m_partnerId = 0;
    char m_names[2][256] = {};
    uint32_t m_money[2] = {};
    uint32_t m_lastEndTime = 0, m_requestTime = 0;
    uint32_t m_requestInterval = EXCHANGE_REQUEST_INTERVAL_MS;
    int m_hoverSide = -1;
    int32_t m_hoverIndex = -1;
    CToolTipWindow m_nameTip;
};
