// The fishing windows.
//
// CFishingWindow ("Fishing_Window"): an invisible frame over the field that
// keeps the fishing state, the fishing and end buttons, the float on the
// water and the cursor over it. The server decides everything (whether a
// cast is allowed, where the float lands, how long the wait is, what bites);
// the window shows the state and sends the player's choices ([78][2][...]).
//
// CChangeLureWindow ("Change_Lure_Window"): the panel with the chosen lure,
// unfolding into the list of the lures the player carries.
//
// CFishingMessageBox ("Fishing_Message_Box"): what the cast brought.
#pragma once
#include <cstdint>
#include <memory>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "world/chars/hud_windows.h"

class CAniObject;
class CButton;
class CItemObject;
class CScrollBar;

inline constexpr char FISHING_WINDOW_ID[] = "Fishing_Window";
inline constexpr char CHANGE_LURE_WINDOW_ID[] = "Change_Lure_Window";
inline constexpr char FISHING_MESSAGE_BOX_ID[] = "Fishing_Message_Box";
inline constexpr uint8_t LURE_ITEM_CLASS = 9;
inline constexpr int32_t LURE_ROWS = 5;

// The fishing states.
enum : int32_t {
    FISHING_IDLE = 0,
    FISHING_READY = 1,
    FISHING_BITE = 2,
    FISHING_WAITING_SERVER = 3,
    FISHING_WAITING_BITE = 4,
};

class CChangeLureWindow : public CBaseWindow {
public:
    CChangeLureWindow();
    ~CChangeLureWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Draw() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The panel picture's size (folded or open).
    bool UpdateRect() override;

    void SetItemContainer(CCharData* items);
    // Opens the list afresh: nothing selected, no lure chosen.
    void OpenList();
    // The chosen lure's bag slot (0 for none).
    uint8_t GetChosenLureSlot();

    // ---- Read by tests ----
    bool IsFolded() const { return m_folded != 0; }
    // The list index of the lure picked (-1 for none, or once it has left the bag).
    int32_t GetSelectedRow();
    int32_t GetLureCount() const { return m_lureCount; }
    CItemObject* GetChosenLure();
    CBaseWindow* GetOpenButton() const { return m_open.GetAs<CBaseWindow>(); }
    CBaseWindow* GetChooseButton() const { return m_choose.GetAs<CBaseWindow>(); }
    CBaseWindow* GetCloseButton() const { return m_close.GetAs<CBaseWindow>(); }
    CScrollBar* GetScrollBar() const;
    // The lure at the list index (the bag's own order), or null.
    CItemObject* LureAt(int32_t index);

private:
    void Fold();
    int32_t ScrollPosition() const;

    CWeakRef m_items;  // CCharData
    CWeakRef m_open, m_choose, m_close, m_scrollBar;
    std::unique_ptr<CAniObject> m_highlight;
    // The lure picked in the list, by its object id (0 for none): the bag
    // may move it to another row before the choose button is pressed.
    uint32_t m_selectedLure = 0;
    uint32_t m_chosenLure = 0;
    int32_t m_lureCount = 0;
    uint8_t m_folded = 1;
};

class CFishingMessageBox : public CBaseWindow {
public:
    CFishingMessageBox();
    bool Create() override;
    bool Draw() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool UpdateRect() override;

    void SetResult(uint8_t result, uint32_t itemId);
    uint8_t GetResult() const { return m_result; }
    uint32_t GetItemId() const { return m_itemId; }

private:
    uint8_t m_result = 0;
    uint32_t m_itemId = 0;
};

class CFishingWindow : public CBaseWindow, public IFishingView, public IPlayWindowOwner {
public:
    CFishingWindow();
    ~CFishingWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    // The game's Escape ends the fishing as the end button does: the server
    // hears of it, and the window goes.
    void CloseByEscape() override { End(); }

    // ---- IFishingView ----
    int32_t GetFishingState() override { return m_state; }
    void SetFishingState(int32_t state) override;
    CBaseObject* GetLureObject() override;

    // ---- IPlayWindowOwner ----
    void SetOwnerId(uint32_t) override {}
    void SetItemContainer(CCharData* items) override;

    // The server placed the float: the wait in seconds and its tile.
    void PlaceLure(uint8_t seconds, uint16_t tileX, uint16_t tileY);
    // The server's result: 0 caught (the item), 1 and 2 two failures.
    void ShowResult(uint8_t result, uint32_t itemId);

    // ---- Read by tests ----
    CChangeLureWindow* GetLureWindow() const { return m_lureWindow.GetAs<CChangeLureWindow>(); }
    CFishingMessageBox* GetMessageBox() const { return m_messageBox.GetAs<CFishingMessageBox>(); }
    CButton* GetFishingButton() const;
    CButton* GetEndButton() const;
    uint8_t GetSecondsLeft() const { return m_secondsLeft; }
    bool IsStriking() const { return m_strike != 0; }
    bool IsOverFloat() const { return m_overFloat != 0; }
    CAniObject* GetLure() const { return m_lure.get(); }

protected:
    // The field tile under the screen point; false without a map.
    virtual bool TileAt(int32_t x, int32_t y, int32_t* tileX, int32_t* tileY);

private:
    // Tells the server the fishing is over and hides the window.
    void End();
    void ShowReadyControls();
    void SetFishingImage(uint8_t motion);
    void StartBite();
    bool IsOnOwnControls(int32_t x, int32_t y);

    CWeakRef m_lureWindow, m_messageBox, m_fishingButton, m_endButton;
    std::unique_ptr<CAniObject> m_indicator, m_lure;
    uint32_t m_stateStart = 0, m_strikeTime = 0, m_biteCounter = 0;
    uint8_t m_secondsLeft = 0;
    uint16_t m_floatX = 0, m_floatY = 0;
    uint8_t m_strike = 0, m_overFloat = 0;
    int32_t m_state = FISHING_IDLE;
};
