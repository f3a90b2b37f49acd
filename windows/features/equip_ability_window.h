// CEquipEquipmentAbilityWin ("CEquipEquipmentAbilityWin", made by the game
// window set as "Equip_Equipment_Ability_Window"): an NPC service that opens
// ability slots on a piece of equipment for money (mode 0), lists the items
// with free slots (mode 1) and lets the player choose an ability for the
// next free slot (mode 2). The abilities are the rows of the server's
// "EquipmentAbility.meta"; an item holds at most three slots. Every change
// is a request of NPC function 11; the lists follow the player's items.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "world/chars/hud_windows.h"

class CAniObject;
class CButton;
class CItemIcon;
class CMessageBox;
class CRichText;
class CRowHandle;
class CScrollBar;
class CToolTipWindow;

// The game window set's identifier (the class registered) and the image set.
inline constexpr char EQUIP_ABILITY_WINDOW_CLASS[] = "Equip_Equipment_Ability_Window";

inline constexpr int32_t EQUIP_ABILITY_ROWS = 6;
inline constexpr int32_t EQUIP_ABILITY_SLOTS = 3;
inline constexpr uint32_t EQUIP_ABILITY_SLOT_PRICE = 40000;  // a unit of item column 1157

enum : int32_t {
    EQUIP_ABILITY_MODE_SLOTS = 0,   // making slots
    EQUIP_ABILITY_MODE_ITEMS = 1,   // the items with free slots
    EQUIP_ABILITY_MODE_CHOOSE = 2,  // choosing the ability
    EQUIP_ABILITY_HOVER_NONE = -1,
    EQUIP_ABILITY_HOVER_ITEM = -2,   // the selected item's line
    EQUIP_ABILITY_HOVER_SLOT0 = -10  // slots 0-2 are -10 to -8
};

// Item list order: equipment (item column 41 non-zero) first, by column 41,
// then column 6, then the table row; the others by column 6, then the row.
bool AbilityItemBefore(const CItemIcon& a, const CItemIcon& b);
// Ability order: kind, then order key, then the name byte by byte.
bool AbilityBefore(const CRowHandle& a, const CRowHandle& b);

class CEquipEquipmentAbilityWin : public CBaseWindow, public IEquipAbilityWindow, public IEquipAbilityView {
public:
    CEquipEquipmentAbilityWin();
    ~CEquipEquipmentAbilityWin() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool HitTest(int32_t x, int32_t y) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The body picture's size, or the window's own without one.
    bool UpdateRect() override;

    // ---- IEquipAbilityWindow ----
    // Ignored while the window serves an NPC.
    void Open(uint32_t npcId) override;

    // ---- IEquipAbilityView ----
    void RefreshItems() override;

    void SetMode(int32_t mode);
    void AskMakeSlot();
    void AskEquip();

    // ---- Read by tests ----
    int32_t GetMode() const { return m_mode; }
    uint32_t GetNpc() const { return m_npcId; }
    // The listed items (one gone since is null).
    std::vector<CItemIcon*> Items() const;
    const std::vector<CRowHandle*>& Abilities() const { return m_abilities; }
    int32_t GetSelectedItem() const { return m_selectedItem; }
    int32_t GetSelectedAbility() const { return m_selectedAbility; }
    int32_t GetHover() const { return m_hover; }
    uint32_t GetSlotPrice() const { return m_slotPrice; }
    CBaseWindow* GetControl(const char* name) const;
    CMessageBox* GetInfoBox() const;
    CMessageBox* GetConfirmBox() const;
    CScrollBar* GetScrollBar() const;
    // What the mouse at the screen point points at (see the hover values).
    int32_t HoverAt(int32_t x, int32_t y) const;

private:
    void RebuildAbilities();
    void PlaceControls();
    int32_t TopRow() const;
    int32_t ListLength() const;
    CItemIcon* SelectedItem() const;
    CRowHandle* SelectedAbility() const;
    void SetListMaximum(int32_t count);
    void ShowInfo(int32_t hover, int32_t mouseY);
    void ShowNotice(int row);
    void Confirm(int row);
    void DrawList();
    void DrawSelectedLine();
    void DrawSlots();
    void DrawRowName(const char* name, uint32_t colour, int32_t centre, int32_t y, bool hovered);

    int32_t m_mode = EQUIP_ABILITY_MODE_SLOTS;
    uint32_t m_npcId = 0;
    std::vector<CWeakRef> m_items;
    int32_t m_selectedItem = -1;
    std::vector<CRowHandle*> m_abilities;
    int32_t m_selectedAbility = -1;
    int32_t m_hover = EQUIP_ABILITY_HOVER_NONE;
    uint32_t m_slotPrice = 0;
    uint32_t m_shownTime = 0;
    CWeakRef m_tab0, m_tab1, m_makeSlot, m_cancel, m_equip, m_scrollBar, m_infoBox, m_confirmBox;
    std::unique_ptr<CToolTipWindow> m_tip;
    std::unique_ptr<CAniObject> m_slotImages[EQUIP_ABILITY_SLOTS];
};
