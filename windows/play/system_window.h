// CSystemWindow ("SYSTEM_WINDOW", picture "System_Window"): the small menu of
// the play screen for leaving the game or the character, the way back after
// the character's death and the item shop. The three leaving buttons ask
// first in "System_Window_Confirm"; the confirmed choice waits in the window
// for the game scene.
#pragma once
#include <cstdint>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "world/map/map_windows.h"

class CButton;
class CMessageBox;

inline constexpr char SYSTEM_WINDOW_NAME[] = "SYSTEM_WINDOW";
inline constexpr char SYSTEM_WINDOW_PICTURE[] = "System_Window";
inline constexpr char SYSTEM_CONFIRM_BOX_NAME[] = "System_Window_Confirm";
inline constexpr int SYSTEM_BUTTON_COUNT = 7;
// The button that asks for the game-over choice, and the one that never shows.
inline constexpr int SYSTEM_GAME_OVER_BUTTON = 0;
inline constexpr int SYSTEM_HIDDEN_BUTTON = 4;
inline constexpr int SYSTEM_SHOP_BUTTON = 6;

class CSystemWindow : public CBaseWindow, public ISystemWindowChoice, public IMapSystemWindow {
public:
    CSystemWindow();
    ~CSystemWindow() override;

    bool Create() override;
    // Hides the window and closes a confirmation box still open.
    bool Release() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    // Places the window, then its buttons in a column (see the .cpp).
    bool SetPosition(int32_t x, int32_t y) override;

    int32_t GetChoice() override { return m_choice; }
    void SetChoice(int32_t choice) override { m_choice = choice; }
    void SetGameOverMode(bool on) override;
    bool IsGameOverMode() override { return m_gameOver != 0; }

    CButton* GetButton(int index) const;
    // The confirmation box while it lives.
    CMessageBox* GetConfirmBox() const;

private:
    void OpenConfirmBox(int textRow, uint32_t code, bool overMenu);
    void CloseConfirmBox();

    uint8_t m_gameOver = 0;
    CWeakRef m_buttons[SYSTEM_BUTTON_COUNT];
    int32_t m_choice = -1;
    CWeakRef m_confirm;
};
