/*
 * Draws the shared game time as digit pictures over a window frame. The item id has to be set
 * before Create, because it decides whether there is an animation to load at all; Create then
 * makes the frame and one still picture per digit and leaves the window hidden. Update advances
 * the clock that Draw reads, and asks the window manager to close the window when its reason to
 * exist is gone.
 */
#include "windows/features/clock_window.h"

#include "anim/ani_object.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/window_mgr.h"
#include "world/chars/char_mgr.h"
#include "world/map/game_time.h"

namespace {

constexpr int32_t kMinuteX = 46, kHourEndX = 35, kMiddleY = 15;

}  // namespace

CClockWindow::CClockWindow() = default;

CClockWindow::~CClockWindow() {
    CClockWindow::Release();
}

void CClockWindow::SetId(uint32_t itemId) {
    m_itemId = itemId;
    SetKindId(itemId);
}

bool CClockWindow::CreateFor(uint32_t itemId) {
    SetId(itemId);
    return Create();
}

bool CClockWindow::Create() {
    CBaseWindow::Create();
    SetKindId(m_itemId);
    for (auto& digit : m_digits) digit.reset();
    m_animation = IsClockItem(m_itemId) ? CLOCK_ANIMATION : 0;
    if (m_animation == 0) return false;
    if (!CreateNamedWithAni(WINDOW_DRAG_TYPE, CLOCK_WINDOW_NAME, m_animation, false) || !GetAniObject())
        return false;
    m_stackNumber = 4;
    GetAniObject()->SetMotion(0);
    GetAniObject()->SetDirection(2);
    GetAniObject()->SetUnderlay(false);
    SetName(CLOCK_WINDOW_NAME);
    CreateDigitImages();
    const CDisplaySettings& screen = GetDisplaySettings();
    SetPosition((screen.screenWidth - ImageWidth()) / 2, (screen.screenHeight - ImageHeight()) / 2);
    CBaseWindow::Hide();
    return true;
}

void CClockWindow::CreateDigitImages() {
    for (int d = 0; d < 10; ++d) {
        // The frame uses motion 0, so digit d takes d + 1: digit 0 uses 1 and digit 9 uses 10.
        m_digits[d] = MakeWindowImage(m_animation, uint8_t(d + 1), 2);
        if (m_digits[d]) m_digits[d]->m_stopped = 1;
    }
}

bool CClockWindow::Release() {
    for (auto& digit : m_digits) digit.reset();
    return CBaseWindow::Release();
}

bool CClockWindow::Hide() {
    CBaseWindow::Hide();
    // Set again after the base Hide, since the game time advances in Update.
    SetUpdateOn(true);
    return true;
}

bool CClockWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    // The base call may have destroyed this window, so no member is touched before this check.
    if (!self) return true;
    AdvanceGameTime(plat::timeGetTime());
    // The player gone, or the clock item on its way out of the bag.
    if (!PlayerChar() || IsPlayerItemLeaving(m_itemId)) {
        CBaseWindow::Hide();
        if (g_pWindowMgr) g_pWindowMgr->CloseWindow(this);
    }
    return true;
}

bool CClockWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control || !IsActiveFlag() || key != plat::VK_ESCAPE) return true;
    if (g_pWindowMgr) g_pWindowMgr->CloseWindow(this);
    return false;
}

bool CClockWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    auto put = [&](int digit, int32_t left) {
        CAniObject* image = m_digits[digit].get();
        if (!image) return;
        image->SetScreenPosition(m_x + left, m_y - (image->GetHeight() + 1) / 2 + kMiddleY, 0);
        image->Draw();
    };
    auto width = [&](int digit) { return m_digits[digit] ? m_digits[digit]->GetWidth() : 0; };
    const int minutes = int(GameMinute);
    put(minutes / 10 % 10, kMinuteX);
    put(minutes % 10, kMinuteX + width(minutes / 10 % 10));
    const int units = GameHour % 10, tens = GameHour / 10 % 10;
    // Hours are laid out from their right edge: with digits 6 wide, 14 puts the 4 at 29 and the 1
    // at 23. Hour 7 has no leading zero, while minute 7 shows as 07.
    const int32_t unitsLeft = kHourEndX - width(units);
    put(units, unitsLeft);
    if (GameHour / 10 != 0) put(tens, unitsLeft - width(tens));
    return true;
}
