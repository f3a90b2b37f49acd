/*
 * Merges premium item notices into three flags and shows them as one window with two faces, a
 * small icon and a full notice. AddNotice sets the flags, chooses the text and, if the window is
 * hidden, opens it as a blinking icon. A double click on the picture, or a single click on the
 * icon, swaps faces through SetMinimized, which also shows or hides the buttons and places the
 * window. Either button hides the window and then settles the flags, which can bring it straight
 * back for a notice still flagged.
 */
#include "windows/features/premium_notice_window.h"

#include <cstring>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/window_mgr.h"

namespace {

constexpr char kInventory[] = "ItemInventoryWindow";

void SetDirection(CBaseWindow& window, uint8_t direction) {
    if (CAniObject* picture = window.GetAniObject()) picture->SetDirection(direction);
}

}  // namespace

CPremiumItemNotificationWin::CPremiumItemNotificationWin() {
    CPremiumItemNotificationWin::Create();
}

CPremiumItemNotificationWin::~CPremiumItemNotificationWin() {
    CPremiumItemNotificationWin::Release();
}

bool CPremiumItemNotificationWin::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(PREMIUM_NOTICE_NAME);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, PREMIUM_NOTICE_NAME, image, image == 0);
    m_stackNumber = 4;
    m_doubleClickAsClick = 0;
    if (CAniObject* picture = GetAniObject()) {
        picture->m_layer = 5;
        picture->SetMotion(0);
        picture->SetDirection(PREMIUM_FULL_DIRECTION);
        picture->SetUnderlay(false);
    }
    SetName(PREMIUM_NOTICE_NAME);
    SetKindId(0);
    m_continue = MakeChildButton(PREMIUM_NOTICE_CONTINUE, this, image, 1);
    m_ok = MakeChildButton(PREMIUM_NOTICE_OK, this, FindAniByName("CommonIcons"), 8);
    std::memset(m_flags, 0, sizeof m_flags);
    // Show opens whichever face this flag names, so the first one seen is the icon, although the
    // picture was set to the full face above.
    m_minimized = 1;
    m_blink = 0;
    m_blinkTime = 0;
    CBaseWindow::Hide();
    return true;
}

bool CPremiumItemNotificationWin::Release() {
    // The pointers only borrow the buttons: nothing is deleted here, and clearing them makes
    // SetPosition skip the buttons from now on.
    m_continue = nullptr;
    m_ok = nullptr;
    return CBaseWindow::Release();
}

void CPremiumItemNotificationWin::SetMinimized(bool on) {
    // Set before the SetPosition calls below, which move the buttons only while this flag is off.
    m_minimized = on;
    const CDisplaySettings& screen = GetDisplaySettings();
    if (on) {
        ShowControl(m_continue, false);
        ShowControl(m_ok, false);
        SetDirection(*this, PREMIUM_ICON_DIRECTION);
        // Top right corner with an 18 pixel gap: a 40 pixel icon on a 1024 pixel screen lands at x
        // = 966.
        CPremiumItemNotificationWin::SetPosition(screen.screenWidth - ImageWidth() - 18, 0);
        m_blinkTime = plat::timeGetTime();
    } else {
        ShowControl(m_continue, true);
        ShowControl(m_ok, true);
        SetDirection(*this, PREMIUM_FULL_DIRECTION);
        CPremiumItemNotificationWin::SetPosition((screen.screenWidth - ImageWidth()) / 2,
                                                 (screen.screenHeight - ImageHeight()) / 2 - 80);
    }
}

// Runs SetMinimized again for the current face, so a window dragged elsewhere returns to that
// face's standard place.
bool CPremiumItemNotificationWin::Show() {
    SetAllFlags(true);
    SetMinimized(m_minimized != 0);
    return true;
}

bool CPremiumItemNotificationWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (!m_minimized) {
        if (m_continue) m_continue->SetPosition(x + 193, y + 81);
        if (m_ok) m_ok->SetPosition(x + 246, y + 81);
    }
    return true;
}

void CPremiumItemNotificationWin::AddNotice(bool first, bool second, bool shop) {
    const bool shown = IsDrawOn();
    // A hidden window forgets only the first flag here; the other two last until a button clears
    // them.
    if (!shown) m_flags[0] = 0;
    m_flags[0] = m_flags[0] || first;
    m_flags[1] = m_flags[1] || second;
    m_flags[2] = m_flags[2] || shop;
    // The shop's text wins over the list text when both kinds are flagged. With no flag set the
    // window is left as it is.
    if (m_flags[2])
        m_text = GetTableText(PREMIUM_NOTICE_TABLE, PREMIUM_NOTICE_SHOP_ROW);
    else if (m_flags[0] || m_flags[1])
        m_text = GetTableText(PREMIUM_NOTICE_TABLE, PREMIUM_NOTICE_LIST_ROW);
    else
        return;
    // A window already on screen takes the new flags and text but keeps its face, place and blink
    // state.
    if (shown) return;
    m_minimized = 1;
    Show();
    m_blinkTime = plat::timeGetTime();
    m_blink = 1;
}

bool CPremiumItemNotificationWin::Update() {
    // The base update may destroy this window, so no member is touched after it until the weak
    // reference has been checked.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    if (m_minimized && m_blink) {
        const uint32_t now = plat::timeGetTime();
        // The unsigned difference survives the clock's wrap: from 0xFFFFFF00 to 100 it gives 356,
        // enough to switch the icon.
        if (now - m_blinkTime >= PREMIUM_NOTICE_BLINK_MS) {
            m_blinkTime = now;
            CAniObject* picture = GetAniObject();
            if (picture)
                picture->SetDirection(picture->m_direction == PREMIUM_ICON_DIRECTION
                                          ? PREMIUM_ICON_LIT_DIRECTION
                                          : PREMIUM_ICON_DIRECTION);
        }
    }
    return true;
}

bool CPremiumItemNotificationWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || m_minimized || m_text.empty() || !g_pTextRenderer || !g_pDirectDraw) return true;
    g_pTextRenderer->DrawFormattedText(g_pDirectDraw->GetRenderSurface(), m_x + 31, m_y + 32, 40, 3,
                                       m_text.c_str(), 0, 12, 0);
    return true;
}

bool CPremiumItemNotificationWin::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnDoubleClick(button, x, y, control);
    // The right and bottom edges are outside: with m_x = 966 and a width of 40, x from 966 to 1005
    // hits.
    const bool onImage = x - m_x >= 0 && x - m_x < ImageWidth() && y - m_y >= 0 && y - m_y < ImageHeight();
    if (onImage) SetMinimized(!m_minimized);
    // Cleared for a miss as well as a hit. Minimising does not set it again, so an icon folded
    // back by hand stays steady until AddNotice reopens a hidden window.
    m_blink = 0;
    // A click elsewhere goes on to the windows below and the field.
    return !onImage;
}

bool CPremiumItemNotificationWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && (control == m_continue || control == m_ok)) {
        if (!control->IsDrawOn() || !IsClickOn(control, x, y)) return true;
        if (control == m_continue) {
            if (m_flags[2]) {
                GameSession().SendPremiumShopOpen();
            } else if (g_pWindowMgr) {
                std::vector<CBaseWindow*> bags;
                g_pWindowMgr->FindAllWindowsByName(kInventory, &bags);
                // Several windows may carry the bag's name; those without a premium panel fail the
                // cast and are skipped.
                for (CBaseWindow* window : bags)
                    if (auto* host = dynamic_cast<IPremiumPanelHost*>(window)) host->ShowPremiumPanel();
            }
        }
        // Hide must come before AddNotice, which opens the window only when it finds it hidden.
        // Flags 1,1,1 become 0,1,0 and the icon returns with the list text; 1,0,1 become 0,0,0 and
        // the window stays closed.
        Hide();
        if (m_flags[2]) {
            m_flags[2] = 0;
            AddNotice(false, false, false);
        } else {
            m_flags[0] = m_flags[1] = 0;
        }
        return false;
    }
    if (control) return control->OnControlEvent(button, x, y, nullptr);
    // On the icon one click does the work of a double click, since its buttons are hidden.
    if (m_minimized) return OnDoubleClick(button, x, y, nullptr);
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}
