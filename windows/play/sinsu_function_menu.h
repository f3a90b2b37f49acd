// CSinsuFunctionSelectWin ("SINSU_FUNCTION_SELECT_WIN"): four move icons in
// an arc above a character, opening out over 100 ms from its point; icon k
// (1-4) asks the server for move k and closes the ring. The field opens it
// on Shift and a click over a guardian of the player's own club (a monster
// whose resource row sets the guardian flag).
#pragma once
#include <cstdint>

#include "ui/base_window.h"
#include "ui/game_scene_windows.h"

class CButton;

inline constexpr char SINSU_MENU_WINDOW_NAME[] = "SINSU_FUNCTION_SELECT_WIN";
inline constexpr uint32_t SINSU_MENU_ANIMATION = 3541;
inline constexpr int SINSU_MENU_ICONS = 4;
inline constexpr uint32_t SINSU_MENU_OPEN_MS = 100;
// The ring stands this far above the character's point.
inline constexpr int32_t SINSU_MENU_RISE = 100;

class CSinsuFunctionSelectWin : public CBaseWindow, public IFunctionMenu {
public:
    CSinsuFunctionSelectWin();
    ~CSinsuFunctionSelectWin() override;

    bool Create() override;
    // Notes the time the ring starts to open.
    bool Show() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    // The ring over its character; hidden when the character is gone.
    bool SetPosition(int32_t x, int32_t y) override;

    // IFunctionMenu: aims the ring (Show opens it).
    uint32_t GetTargetId() override { return m_targetId; }
    void SetTarget(uint32_t charId, const char*) override { m_targetId = charId; }
    bool IsOpen() override { return m_open && IsDrawOn(); }

    CButton* GetIcon(int i) const { return i >= 0 && i < SINSU_MENU_ICONS ? m_icons[i] : nullptr; }

private:
    CButton* m_icons[SINSU_MENU_ICONS] = {};
    uint32_t m_showTime = 0;
    uint32_t m_targetId = 0;
    bool m_open = false;
};
