// CPCFunctionSelectWin ("PC_FUNCTION_SELECT_WIN"): the ring of icons around
// another player the user picked on the field: talk, exchange, team invite,
// add to the messenger, a game of gambambo, and joining the player's club
// (only when the player is in one).
#pragma once
#include <cstdint>

#include "ui/base_window.h"
#include "ui/game_scene_windows.h"

class CButton;

inline constexpr char PC_MENU_WINDOW_NAME[] = "PC_FUNCTION_SELECT_WIN";
inline constexpr char PC_MENU_IMAGE_NAME[] = "PC_FUNC_ICON";
inline constexpr int PC_MENU_ICONS = 6;
inline constexpr uint32_t PC_MENU_OPEN_MS = 300;
inline constexpr float PC_MENU_RADIUS = 50.0f;

// Icons in placement order.
enum PcMenuIcon : int {
    PC_ICON_TALK = 0,
    PC_ICON_EXCHANGE = 1,
    PC_ICON_INVITE = 2,
    PC_ICON_MESSENGER = 3,
    PC_ICON_GAMBAMBO = 4,
    PC_ICON_JOIN_CLUB = 5,
};

class CPCFunctionSelectWin : public CBaseWindow, public IFunctionMenu {
public:
    CPCFunctionSelectWin();
    ~CPCFunctionSelectWin() override;

    bool Create() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // IFunctionMenu.
    uint32_t GetTargetId() override { return m_targetId; }
    void SetTarget(uint32_t charId, const char* name) override;
    bool IsOpen() override { return m_open; }

    // The user's own character hides the menu (false); a new character
    // restarts the ring; the same one changes nothing.
    bool SetTargetChar(uint32_t id);
    // Asks the target for an exchange through the exchange window.
    static bool StartExchange(uint32_t targetId);

    CButton* GetIcon(int i) const { return i >= 0 && i < PC_MENU_ICONS ? m_icons[i] : nullptr; }

private:
    void RunIcon(int icon);

    CButton* m_icons[PC_MENU_ICONS] = {};
    int32_t m_selected = -1;
    uint32_t m_targetId = 0;
    uint32_t m_openTime = 0;
    bool m_open = false;
};
