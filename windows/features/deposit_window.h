// CDepositWindow ("DepositWindow"): the player's private storage at an NPC.
// Up to 64 stored entries (an item with its count and the server's slot,
// and two values the server sends with it) and the stored money. Items go
// in by a drop from the bag and come out by dragging a row to the bag;
// money moves through a number input. Every change is a storage request
// (NPC function 6); the list only follows the server's stored-item records.
// Opening may cost a fee the window asks the player to accept first.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"
#include "world/chars/hud_windows.h"

class CButton;
class CItemIcon;
class CMessageBox;
class CNumberInputWindow;
class CScrollBar;
class CToolTipWindow;

inline constexpr int32_t DEPOSIT_ENTRIES = 64;
inline constexpr int32_t DEPOSIT_ROWS = 6;
inline constexpr int32_t DEPOSIT_SORT_BUTTONS = 5;
inline constexpr uint8_t DEPOSIT_DEFAULT_SORT = 2;
// The fee question's box id (the parameter of its answer, message 9).
inline constexpr uint32_t DEPOSIT_FEE_BOX = 17;
inline constexpr uint32_t DEPOSIT_CLOSE_MESSAGE = 85;

// What a confirmed number input does.
enum : uint8_t {
    DEPOSIT_PENDING_NONE = 0,
    DEPOSIT_PENDING_WITHDRAW_ITEM = 1,
    DEPOSIT_PENDING_WITHDRAW_MONEY = 2,
    DEPOSIT_PENDING_DEPOSIT_MONEY = 3,
};

struct DepositEntry {
    std::unique_ptr<CItemIcon> item;
    uint32_t valueA = 0, valueB = 0;
};

// -1, 0 or 1 as a comes before, with or after b in the sort mode (0, 1, 3
// or 4); empty entries after filled ones; mode 2 keeps every pair equal.
int CompareDepositEntries(const CItemIcon* a, const CItemIcon* b, uint8_t mode);

// The free-slot label: the text's row, 64 - stored and 64 in two-character fields.
std::string FormatDepositFreeSlots(const char* label, int32_t stored);

// The most the money buttons offer: money - fee (never below 0), and the stored money.
uint32_t DepositMoneyMaximum(uint32_t money, uint32_t fee);

class CDepositWindow : public CBaseWindow,
                       public IDepositView,
                       public IItemDepositTarget,
                       public IDepositWindow {
public:
    CDepositWindow();
    ~CDepositWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetActive(bool active, bool keepOrder) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The body picture's size, or the window's own without one.
    bool UpdateRect() override;

    // ---- The server's records ----
    // A stored entry for the slot: an entry of that slot with the same name
    // is updated, one with another name is left; else the first free entry.
    void SetStoredItem(uint16_t count, std::unique_ptr<CItemIcon> item, uint8_t slot, uint32_t valueA,
                       uint32_t valueB);
    // Slot 0 empties the storage; else the entry of the slot leaves the list.
    void RemoveStoredItem(uint8_t slot);
    void AskFee(uint32_t fee);

    // ---- IDepositView ----
    void AddStoredItem(std::unique_ptr<CItemObject> item, uint8_t slot, uint32_t count, uint32_t a,
                       uint32_t b) override;
    void Refresh(uint32_t value) override { RemoveStoredItem(uint8_t(value)); }

    // ---- IItemDepositTarget ----
    void DepositItem(CItemIcon* icon, uint32_t amount) override;
    void WithdrawItem(int32_t slotIndex, uint32_t amount) override;

    // ---- IDepositWindow ----
    void SetNpc(uint32_t npcId) override { m_npcId = npcId; }
    void Reset() override;
    void RefuseFee() override;

    bool CanDeposit(const CItemIcon& item, uint32_t count) const;
    void Sort();
    void SetSortMode(uint8_t mode);
    void OpenMoneyInput(uint8_t mode);

    // ---- Read by tests ----
    int32_t CountEntries() const;
    const DepositEntry& Entry(int32_t index) const { return m_entries[index]; }
    uint8_t GetSortMode() const { return m_sortMode; }
    uint32_t GetNpc() const { return m_npcId; }
    uint32_t GetFee() const { return m_fee; }
    bool IsAskingFee() const override { return m_feeQuestion != 0; }
    uint8_t GetPendingMode() const { return m_pendingMode; }
    CNumberInputWindow* GetNumberInput() const;
    CMessageBox* GetInfoBox() const;
    CButton* GetSortButton(int32_t id) const;
    CBaseWindow* GetControl(const char* name) const;
    CScrollBar* GetScrollBar() const;
    int32_t GetTopRow() const;
    int32_t GetHoveredRow() const { return m_hoveredRow; }
    // The entry index under a screen point, or -1.
    int32_t HitTestEntry(int32_t x, int32_t y) const;

private:
    void ClearEntries();
    void AfterListChange();
    void CloseNumberInput();
    void PollNumberInput();
    void SendClose();
    void ShowItemInfo(int32_t index, int32_t mouseY);
    void UpdateCursorHint(const CItemIcon& item);
    void PlaceControls();

    DepositEntry m_entries[DEPOSIT_ENTRIES];
    int32_t m_hoveredRow = -1;
    uint8_t m_sortMode = DEPOSIT_DEFAULT_SORT;
    uint32_t m_npcId = 0;
    uint32_t m_fee = 0;
    uint8_t m_feeQuestion = 0;
    COwnQuestions m_feeBox;  // the fee question while it is open
    uint8_t m_pendingMode = DEPOSIT_PENDING_NONE;
    int32_t m_pendingSlot = -1;
    CWeakRef m_numberInput, m_infoBox, m_scrollBar, m_close, m_moneyIn, m_moneyOut;
    CWeakRef m_sort[DEPOSIT_SORT_BUTTONS];
    std::unique_ptr<CToolTipWindow> m_nameTip;
};
