// CATSAccountWin ("ATS_ACCOUNT_WIN"): sends money and items of the player's
// bag to another character. The left pane lists copies of the bag's items,
// the right pane the pieces chosen for sending; items move between them by
// drag and drop or the function buttons. The receiver's name and an amount
// of money are typed; the transfer asks first, then sends one request
// ([70] name, amount, the right pane's slots and counts) and hides. The bag
// itself is not changed here.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"

class CAniObject;
class CButton;
class CEditBox;
class CItemIcon;
class CScrollBar;
class CToolTipWindow;

inline constexpr uint32_t ATS_ANIMATION = 3333;
inline constexpr int32_t ATS_PANE_CAPACITY = 3000;
inline constexpr int32_t ATS_VISIBLE_ROWS = 4;
inline constexpr int32_t ATS_FUNCTION_BUTTONS = 6;
inline constexpr int32_t ATS_SORT_BUTTONS = 4;
// The confirmation's box id (the sender of its answer, message 9).
inline constexpr uint32_t ATS_TRANSFER_BOX = 27;
// A right-pane entry goes out as one byte: it takes at most this many pieces.
inline constexpr uint32_t ATS_MAX_PIECES = 255;
// The request's bytes: 7 + the name's + 2 a right-pane entry, at most 255.
inline constexpr size_t ATS_REQUEST_LIMIT = 255;

enum AtsPane : int { ATS_LEFT = 0, ATS_RIGHT = 1 };

// -1, 0 or 1 as a comes before, with or after b in the sort mode (1: items
// with column 41 first, 0: last; then column 41, column 6, the table row);
// empty entries after items. Equal keys compare equal both ways.
int CompareAtsItems(const CItemIcon* a, const CItemIcon* b, uint32_t mode);

// A left-pane item the move-all buttons take: in the pane (state 19), from a
// bag slot, of name colour class 0-2 and not marked "qCanDropCash".
bool IsAtsTransferable(const CItemIcon& item);

// Whether request 70 with a name of that many bytes and that many right-pane
// entries fits the session's 255 bytes (7 + name + 2 an entry).
bool FitsAtsRequest(size_t nameBytes, size_t entries);

class CATSAccountWin : public CBaseWindow, public IItemGameTarget {
public:
    CATSAccountWin();
    ~CATSAccountWin() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The body picture's size, or the window's own without one.
    bool UpdateRect() override;

    // ---- IItemGameTarget: an item of a pane dropped on the window ----
    bool AcceptsItem(CItemIcon* icon, int32_t mouseX, int32_t mouseY) override {
        return IsDropToOtherPane(icon, mouseX, mouseY);
    }
    void OnItemDrop(int32_t mouseX, int32_t mouseY, CItemIcon* icon, uint32_t amount) override {
        DropItem(mouseX, mouseY, icon, amount);
    }
    // False while asking or for an item of neither pane; else whether the
    // point lies in the zone of the pane that does not hold the item.
    bool IsDropToOtherPane(CItemIcon* item, int32_t x, int32_t y);
    // Moves count pieces of a pane's item to the pane under the point; false
    // while asking or for an item of neither pane. A count of 0 moves nothing.
    bool DropItem(int32_t x, int32_t y, CItemIcon* item, uint32_t count);

    // ---- The panes ----
    void MoveAllToRight();
    void MoveAllToLeft();
    void PutAll();
    void TakeAllBack();
    void PutAllMoney();
    void ClearMoney();
    void SetSortMode(int pane, uint32_t mode);

    // ---- The transfer ----
    bool CanTransfer();
    void ConfirmTransfer();

    // ---- Read by tests ----
    int32_t Count(int pane) const { return int32_t(m_panes[pane].size()); }
    CItemIcon* ItemAt(int pane, int32_t index) const;
    // The item under the point and its pane, or null.
    CItemIcon* GetItemAtPointer(int32_t x, int32_t y, int* pane = nullptr);
    bool IsBusy() const { return m_busy != 0; }
    CEditBox* GetNameBox() const;
    CEditBox* GetAmountBox() const;
    CButton* GetTransferButton() const;
    CButton* GetFunctionButton(int32_t id) const;
    CButton* GetSortButton(int32_t id) const;
    CButton* GetCloseButton() const;
    CScrollBar* GetScrollBar(int pane) const;
    CAniObject* GetHighlight() const { return m_highlight.get(); }
    CToolTipWindow* GetToolTip() const { return m_tip.get(); }
    uint32_t GetSortMode(int pane) const { return m_sortMode[pane]; }

private:
    void CreateButtons();
    void CreateEditBoxes();
    void CreateScrollBars();
    void ClearPanes();
    void LoadInventory();
    void SortPanes();
    void AfterPaneChange();
    int FindPane(const CItemIcon* item, size_t* index = nullptr) const;
    // Moves up to count pieces of the source pane's entry into the other pane.
    void MovePieces(int from, size_t index, uint32_t count);
    void RemoveItem(int pane, size_t index);
    void SetTransferEnabled(bool enabled);
    // The pane on the pointer's side takes the wheel.
    void OrderScrollBarsForWheel();
    void SendTransfer();
    bool RequestFits() const;
    void RefuseTransfer();
    void SetEditBoxesInput(bool on);
    int32_t TopRow(int pane) const;
    uint32_t Amount() const;
    void DrawPane(int pane, int32_t mouseX, int32_t mouseY, bool* tipShown);
    void DrawItemName(int32_t x, int32_t y, CItemIcon& item, bool hovered, bool grey, bool* tipShown);

    CWeakRef m_close, m_transfer, m_nameBox, m_amountBox;
    COwnQuestions m_confirmBox;  // the transfer question while it is open
    CWeakRef m_function[ATS_FUNCTION_BUTTONS];
    CWeakRef m_sort[ATS_SORT_BUTTONS];
    CWeakRef m_scrollBar[2];
    std::unique_ptr<CAniObject> m_highlight;
    std::unique_ptr<CToolTipWindow> m_tip;
    std::vector<std::unique_ptr<CItemIcon>> m_panes[2];
    // Items that left a pane, deleted at the next update (a drop may come
    // from the item's own update, through its number input).
    std::vector<std::unique_ptr<CItemIcon>> m_removed;
    uint32_t m_sortMode[2] = {0, 0};
    int32_t m_visibleRows = ATS_VISIBLE_ROWS;
    uint8_t m_busy = 0;
    uint8_t m_highlightOff = 1;  // the highlight turned to direction 2
};
