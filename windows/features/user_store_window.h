// CUserStoreWindow ("MyStoreWindow"): the player's own store. The server
// sets it up (a heading, a tax rate, the keeper's looks, perhaps the
// signboard variant); the player drops up to ten bag items on it, prices
// each, picks a look (and a signboard), names the store and presses OK: the
// partial stacks are split into free bag slots first, then the store opens.
// From then on the list follows the server's updates until it is closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"

class CAniObject;
class CButton;
class CEditBox;
class CItemIcon;
class CNumberInputWindow;
class CScrollBar;

inline constexpr int32_t USER_STORE_ENTRIES = 10;
inline constexpr int32_t USER_STORE_ROWS = 4;
inline constexpr size_t USER_STORE_LOOK_PLACES = 40;
inline constexpr size_t USER_STORE_LOOKS_SENT = 10;  // the most the server's set-up carries
inline constexpr int32_t USER_STORE_SIGNBOARDS = 3;
inline constexpr uint32_t USER_STORE_PRICE_LIMIT = 200000000;
inline constexpr uint64_t USER_STORE_TOTAL_LIMIT = 400000000;
inline constexpr uint32_t USER_STORE_CLOSE_BOX = 18;
inline constexpr size_t USER_STORE_NAME_LIMIT = 38;

struct CMyStoreEntry {
    std::unique_ptr<CItemIcon> item;  // a copy: its count is the one offered, its slot the bag's
    uint32_t price = 0;
    uint8_t split = 0;  // part of a stack
    uint32_t inventoryId = 0;
    int32_t sourceSlot = -1;  // the bag slot it was offered from (a split entry's slot changes)
};

// The total shown under the list: price x max(count, 1) summed in 64 bits.
uint64_t UserStoreTotal(const std::vector<uint32_t>& prices, const std::vector<uint32_t>& counts);

class CUserStoreWindow : public CBaseWindow, public IUserStoreView, public IItemStoreTarget {
public:
    CUserStoreWindow();
    ~CUserStoreWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool UpdateRect() override;

    // ---- IUserStoreView ----
    void BeginSetup(bool signboard, const char* heading, uint16_t taxRate, uint8_t lookCount,
                    const uint32_t* looks) override;
    bool OnOpenResult(bool success, const char* text) override;
    bool SetItems(const UserStoreRecord* records, size_t count) override;
    void Reset() override;

    // ---- IItemStoreTarget ----
    bool IsSelling() override { return m_open != 0; }
    void AddItem(CItemIcon* icon, uint32_t amount) override;

    void BeginPriceEdit(int32_t row);
    // Option 0 removes the entry (its index in the list), option 1 every entry.
    void RunPopupAction(int32_t option, int32_t entry);
    // The menu opened on a visible row keeps that row's entry, whatever the
    // list does under it (it scrolls, an item is added) until an option is pressed.
    void OpenRemovePopup(int32_t row, int32_t x, int32_t y);
    void CycleLook(bool forward);
    void ApplyLook();
    void OpenStore();
    // CLOSE and the game's Escape: the question whether to close the store,
    // whose yes tells the server.
    void AskClose();
    void CloseByEscape() override { AskClose(); }
    void ToggleCollapsed();
    void OpenNameBox();

    // ---- Read by tests ----
    int32_t CountEntries() const;
    const CMyStoreEntry& Entry(int32_t index) const { return m_entries[index]; }
    bool IsOpen() const { return m_open != 0; }
    bool IsCollapsed() const { return m_collapsed != 0; }
    bool IsSignboard() const { return m_signboard != 0; }
    int32_t GetSplitCount() const { return m_splitCount; }
    uint32_t GetLookValue() const { return m_lookValue; }
    size_t GetLookCount() const { return m_looks.size(); }
    uint16_t GetTaxRate() const { return m_taxRate; }
    const std::string& GetHeading() const { return m_heading; }
    const std::string& GetStoreName() const { return m_storeName; }
    int32_t GetSignOption() const { return m_signOption; }
    void SetSignOption(int32_t option) { m_signOption = option; }
    int32_t GetSelectedSign() const { return m_signSelected; }
    bool IsPopupShown() const { return m_popupShown != 0; }
    // The row menu's option (0 remove, 1 remove all) under a screen point, or -1.
    int32_t PopupOptionAt(int32_t x, int32_t y) const;
    CEditBox* GetNameBox() const;
    CNumberInputWindow* GetPriceInput() const;
    CBaseWindow* GetControl(const char* name) const;
    // The total text: the sum with commas, or the row for too much.
    std::string TotalText() const;
    // The visible row (0-3) under a point relative to the window, or -1.
    static int32_t HitTestRow(int32_t x, int32_t y);

private:
    void ClearItems();
    void RemoveEntry(int32_t index);
    // The offered bag item is greyed while it is listed, and un-greyed when it leaves the list.
    static void ClearGrey(const CMyStoreEntry& entry);
    bool CanOfferItem(const CItemIcon& item, uint32_t count) const;
    bool CanOpen() const;
    bool SendOpen();
    int32_t TopRow() const;
    void AfterListChange();
    void ClosePriceInput();
    void PollPriceInput();
    void PlaceControls();
    void ShowButtons();

    CMyStoreEntry m_entries[USER_STORE_ENTRIES];
    uint32_t m_signboard = 0;
    std::string m_heading, m_storeName;
    uint16_t m_taxRate = 0;
    std::vector<uint32_t> m_looks;
    size_t m_lookIndex = 0;
    uint32_t m_lookValue = 0;
    int32_t m_signOption = 0, m_signTop = 0, m_signSelected = 0;
    uint8_t m_open = 0, m_closeQuestion = 0;
    uint32_t m_collapsed = 0;
    int32_t m_priceIndex = -1;
    uint8_t m_popupShown = 0;
    int32_t m_popupEntry = -1, m_popupOption = -1, m_popupX = 0, m_popupY = 0;
    int32_t m_splitCount = 0;
    std::unique_ptr<CAniObject> m_look, m_popupBody, m_popupHighlight, m_optionMarker, m_signFrame;
    std::unique_ptr<CAniObject> m_signs[USER_STORE_SIGNBOARDS];
    CWeakRef m_nameBox, m_priceInput, m_scrollBar;
    COwnQuestions m_closeBox;  // the close question while it is open
    CWeakRef m_ok, m_close, m_hide, m_lookUp, m_lookDown, m_signUp, m_signDown;
};
