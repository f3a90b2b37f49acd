// CMagicRouletteWin ("MAGIC_ROULLETE_WIN"): the magic roulette at an NPC.
// One item of the bag goes into the slot (dropped on the window, or
// double-clicked in the bag while the window is shown); the window shows
// its description beside it and the price of a spin, and OK spins it
// (request 5, NPC function 8). What the spin does is the server's: the bag
// item changes through the ordinary item messages, and the window loads
// the changed item again.
#pragma once
#include <cstdint>
#include <memory>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "world/chars/hud_windows.h"

class CAniObject;
class CButton;
class CItemIcon;
class CMessageBox;

inline constexpr char ROULETTE_WINDOW_IMAGE[] = "Magic_Roullete_Win";
inline constexpr uint32_t ROULETTE_SPIN_ANIMATION = 3320;

class CMagicRouletteWin : public CBaseWindow,
                          public IItemIconTarget,
                          public IRouletteWindow,
                          public IRouletteView {
public:
    CMagicRouletteWin();
    ~CMagicRouletteWin() override;

    bool Create() override;
    bool Release() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The body picture's size, or the window's own without one.
    bool UpdateRect() override;

    // Loads the bag item into the slot; false when it is refused (a
    // column-42 item with a box of its own). Null: true, nothing changes.
    bool OnItemDrop(CItemIcon* item);
    void DropIcon(CItemIcon* icon, int32_t, int32_t) override { OnItemDrop(icon); }
    // ---- IRouletteWindow ----
    void OpenAtNpc(uint32_t npcId) override;
    // ---- IRouletteView ----
    void RefreshItem(int32_t slot) override;

    // OK: spins the loaded item when the money covers the price.
    void StartSpin();
    // Cancel (and Escape with an item): the slot emptied.
    void ClearSlot();

    // What a spin of the item costs: column 10's value v (unsigned) by the
    // colour class: 0 three tenths, 1 half, 2 v × (100 + column 65) / 100, 6 v;
    // worked out in whole numbers (truncated), held to 32 bits; 0 for other
    // classes.
    static uint32_t ComputePrice(const CItemIcon& item);

    // ---- Read by tests ----
    uint32_t GetPrice() const { return m_price; }
    uint32_t GetSourceId() const { return m_sourceId; }
    int32_t GetSourceSlot() const { return m_sourceSlot; }
    uint32_t GetNpcId() const { return m_npcId; }
    CItemIcon* GetLoadedItem() const { return m_loaded.get(); }
    bool IsSpinning() const { return m_spinning != 0; }
    bool OpenedInventory() const { return m_inventoryOpened != 0; }
    CButton* GetOkButton() const;
    CButton* GetCancelButton() const;
    CButton* GetCloseButton() const;
    CMessageBox* GetDescriptionBox() const;

private:
    void CreateButtons();
    // The source item in the bag greyed no more, its id forgotten.
    void ReleaseSourceItem();
    void ShowButtons(bool shown);

    uint32_t m_price = 0;
    std::unique_ptr<CItemIcon> m_loaded;
    uint32_t m_sourceId = 0;
    int32_t m_sourceSlot = -1;  // the source's bag slot, -1 for none
    uint32_t m_npcId = 0;
    uint8_t m_spinning = 0;
    std::unique_ptr<CAniObject> m_spin;
    uint8_t m_inventoryOpened = 0;
    CWeakRef m_ok, m_cancel, m_close;
    CWeakRef m_description;
};
