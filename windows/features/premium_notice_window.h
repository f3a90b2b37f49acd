// CPremiumItemNotificationWin ("Premium_Item_Notification_Window"): tells the
// player that premium items arrived. Two faces: a small icon at the top right
// that blinks until looked at, and the full notice with its text, CONTINUE
// (the item shop, or the bag's premium panel) and OK.
#pragma once
#include <cstdint>
#include <string>

#include "ui/base_window.h"
#include "ui/window_messages.h"

class CButton;

inline constexpr char PREMIUM_NOTICE_NAME[] = "Premium_Item_Notification_Window";
inline constexpr char PREMIUM_NOTICE_CONTINUE[] = "PREMIUM_ITEM_NOTIFICATION_WINDOW_CONTINUE_BUTTON";
inline constexpr char PREMIUM_NOTICE_OK[] = "PREMIUM_ITEM_NOTIFICATION_WINDOW_OK_BUTTON";
inline constexpr int PREMIUM_NOTICE_TABLE = 14, PREMIUM_NOTICE_LIST_ROW = 723, PREMIUM_NOTICE_SHOP_ROW = 724;
inline constexpr uint32_t PREMIUM_NOTICE_BLINK_MS = 301;
inline constexpr uint8_t PREMIUM_ICON_DIRECTION = 0, PREMIUM_ICON_LIT_DIRECTION = 14,
                         PREMIUM_FULL_DIRECTION = 2;

class CPremiumItemNotificationWin : public CBaseWindow, public IPremiumNoticeWindow {
public:
    CPremiumItemNotificationWin();
    ~CPremiumItemNotificationWin() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // ---- IPremiumNoticeWindow ----
    void AddNotice(bool first, bool second, bool shop) override;
    void StopBlink() override { m_blink = 0; }

    void SetMinimized(bool on);

    // ---- Read by tests ----
    bool IsMinimized() const { return m_minimized != 0; }
    bool IsBlinking() const { return m_blink != 0; }
    const std::string& GetNoticeText() const { return m_text; }
    bool GetFlag(int i) const { return m_flags[i] != 0; }
    CButton* GetContinueButton() const { return m_continue; }
    CButton* GetOkButton() const { return m_ok; }

private:
    CButton* m_continue = nullptr;
    CButton* m_ok = nullptr;
    uint8_t m_flags[3] = {};  // first list, second list, the shop's notice
    std::string m_text;
    uint8_t m_minimized = 1;
    uint8_t m_blink = 0;
    uint32_t m_blinkTime = 0;
};
