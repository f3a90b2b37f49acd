// CComboTimerWindow ("ComboTimer"): the bar under a running combo. For
// 500 ms after a combo step the marker runs along the 30 cells; outside
// that only the bar shows. The map shows it where fighting is allowed.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_window.h"

class CAniObject;

inline constexpr char COMBO_TIMER_NAME[] = "ComboTimer";
inline constexpr char COMBO_TIMER_PICTURE_NAME[] = "CT";
inline constexpr int32_t COMBO_TIMER_CELLS = 30;
inline constexpr uint32_t COMBO_TIMER_SPAN_MS = 500;

class CComboTimerWindow : public CBaseWindow {
public:
    CComboTimerWindow();
    ~CComboTimerWindow() override;

    bool Create() override;
    bool Release() override;
    // False without a player character.
    bool Draw() override;
    bool UpdateRect() override;

    void DrawBar();
    // Where the marker stands at the time (x from the window's left), or -1
    // when it is not drawn: the timer is off, or more than 500 ms passed
    // since its start (a start still to come reads as long past).
    int32_t MarkerX(uint32_t now) const;
    // The marker's x from the window's left for the time since the start,
    // -1 past 500 ms.
    static int32_t MarkerOffset(uint32_t elapsed, int32_t cellWidth);

private:
    std::unique_ptr<CAniObject> m_images[5];
};
