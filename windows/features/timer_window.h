// CTimerWindow ("TimerWindow"): one named countdown the server starts,
// updates and ends. A panel slides down from the top edge, shows the hours
// and minutes left in digit pictures with a blinking colon, counts down once
// a second, shakes and pulses during the last minute and slides back up when
// the server ends the timer. No controls, no input; pictures of animation 1245.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/base_window.h"
#include "ui/window_messages.h"

class CAniObject;

inline constexpr char TIMER_WINDOW_NAME[] = "TimerWindow";
inline constexpr uint32_t TIMER_ANIMATION = 1245;
inline constexpr uint16_t TIMER_START_SOUND = 98, TIMER_END_SOUND = 530, TIMER_END_CLEAR_SOUND = 529;

class CTimerWindow : public CBaseWindow, public ITimerWindow {
public:
    enum State : uint32_t {
        kIdle = 0,
        kSlidingIn = 1,
        kShown = 2,
        kUnderHour = 3,
        kUnderFiveMinutes = 4,
        kLastMinute = 5,
        kEnding = 6,
        kFinishing = 7,
        kFinished = 8,
    };

    CTimerWindow();
    ~CTimerWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool Update() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;

    // ---- ITimerWindow ----
    void StartTimer(const char* name, uint32_t value) override;
    void EndTimer(const char* name, uint32_t kind) override;

    // The time as shown: hours, and minutes rounded up (0 minutes in the ending).
    static void ShownTime(int32_t value, bool ending, int32_t* hours, int32_t* minutes);

    // ---- Read by tests ----
    uint32_t GetState() const { return m_state; }
    int32_t GetValue() const { return m_value; }
    const char* GetTimerName() const { return m_hasName ? m_name.c_str() : nullptr; }
    int32_t GetPanelY() const { return m_panelY; }
    int32_t GetFinalY() const { return m_finalY; }
    uint32_t GetEndKind() const { return m_endKind; }
    CAniObject* GetDigit(int digit) const { return m_digits[digit].get(); }

private:
    // Background, colon and the ten digits.
    template <class F>
    void ForEachImage(F f);
    void ClearTint();
    void CheckRemaining();
    void DrawTime(bool shake);
    void Finish();
    int32_t PanelHeight();

    uint32_t m_state = kIdle;
    bool m_hasName = false;
    std::string m_name;
    int32_t m_value = 0;
    std::unique_ptr<CAniObject> m_digits[10];
    std::unique_ptr<CAniObject> m_colon;
    int32_t m_panelY = 0, m_finalY = 0, m_panelX = 0;
    uint8_t m_colonPhase = 0;
    uint32_t m_phaseTime = 0;
    uint8_t m_rising = 0;
    uint32_t m_endKind = 0;
    uint32_t m_zeroCount = 0;
    uint32_t m_shakeSeed = 1;
};
