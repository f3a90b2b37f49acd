// CTickerWin ("CTickerWin", pictures of "Ticker_Window"): the chat window's
// strip of server notices. Each notice slides in from the right, holds and
// slides out to the left while the next follows behind it; notices may be
// coloured, shimmer between two colours, and be clickable: a click on one
// that names a player as "[name]" opens a one-to-one chat with that player.
// The first time a notice shows it is also copied into the chat window.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "ui/base_window.h"
#include "ui/window_messages.h"

class CSurfaceResource;

inline constexpr char TICKER_WINDOW_NAME[] = "CTickerWin";
inline constexpr char TICKER_IMAGE_NAME[] = "Ticker_Window";
inline constexpr size_t TICKER_TEXT_MAX = 80;
// Notices beyond this many wait no longer: the oldest go.
inline constexpr size_t TICKER_QUEUE_MAX = 100;
inline constexpr uint32_t TICKER_SLIDE_IN_MS = 3000, TICKER_SLIDE_OUT_MS = 1500;
inline constexpr uint32_t TICKER_MAX_AGE_MS = 60000;
inline constexpr int TICKER_CHAT_TABLE = 14, TICKER_CHAT_ROW = 730;
inline constexpr int32_t TICKER_SURFACE_HEIGHT = 40;

// Each of the three 8-bit channels a x (1 - f) + b x f, cut toward zero.
uint32_t BlendColor(uint32_t a, uint32_t b, double f);

// The name a clickable notice's text holds: the bytes between its last '['
// and the last ']' after it, 1 to 16 of them; empty when there is none.
std::string TickerNoticeName(const std::string& text);

class CTickerWin : public CBaseWindow, public ITickerWindow {
public:
    enum State : int32_t { kIdle = 0, kSlidingIn = 1, kHolding = 2, kSlidingOut = 3 };

    struct Notice {
        uint32_t timeAdded = 0;
        std::string text;
        uint8_t last = 0;
        uint8_t shown = 0;
        int32_t font = 0;
        uint32_t colour = 0xFFFFFF;
        uint8_t clickable = 0;
        uint8_t shimmer = 0;
        int32_t shimmerHold = 0;
        uint32_t shimmerA = 0, shimmerB = 0;
    };

    CTickerWin();
    ~CTickerWin() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;

    // ---- ITickerWindow ----
    void AddNotice(uint8_t kind, const char* text) override;

    // The hold of the front notice for a queue of this many.
    static uint32_t HoldTime(size_t queued);
    // The shimmer colour of a character u pixels into a notice t ms old.
    static uint32_t ShimmerColor(const Notice& notice, uint32_t t, int32_t u, int32_t stripWidth);

    // ---- Read by tests ----
    const std::deque<Notice>& Queue() const { return m_queue; }
    int32_t GetState() const { return m_state; }
    int32_t GetOffset() const { return m_offset; }
    int32_t GetStripWidth() const { return m_stripWidth; }
    int32_t GetHovered() const { return m_hovered; }

private:
    // One step of the state machine.
    void Step(uint32_t now);
    void CopyToChat(Notice& notice);
    void UpdateHover(int32_t x, int32_t y);
    void DrawNotice(const Notice& notice, int32_t p);
    CSurfaceResource* TextSurface() const;

    std::deque<Notice> m_queue;
    int32_t m_state = kIdle;
    uint32_t m_stateTime = 0;
    int32_t m_offset = 0;
    int32_t m_stripWidth = 0;
    int32_t m_hovered = -1;
    uint32_t m_surfaceId = 0;
};
