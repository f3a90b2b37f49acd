#include "windows/play/sinsu_function_menu.h"

#include <algorithm>
#include <cmath>

#include "anim/ani_object.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "windows/play/npc_function_menu.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kIconName[] = "SINSU_FUNC_ICON_MOVE";
// The icons' pictures, in creation order.
constexpr uint8_t kMotions[SINSU_MENU_ICONS] = {1, 0, 2, 3};
constexpr double kSinsuFunctionMenuDegrees = 0.01745328888888889;

}  // namespace

CSinsuFunctionSelectWin::CSinsuFunctionSelectWin() {
    CSinsuFunctionSelectWin::Create();
}

CSinsuFunctionSelectWin::~CSinsuFunctionSelectWin() = default;

bool CSinsuFunctionSelectWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, SINSU_MENU_WINDOW_NAME, 0, true);
    SetKindId(0);
    for (int k = 0; k < SINSU_MENU_ICONS; ++k)
        m_icons[k] = MakeChildButton(kIconName, this, SINSU_MENU_ANIMATION, kMotions[k]);
    m_showTime = 0;
    m_targetId = 0;
    CBaseWindow::Hide();
    return true;
}

bool CSinsuFunctionSelectWin::Show() {
    m_showTime = plat::timeGetTime();
    m_open = false;
    CBaseWindow::Show();
    SetPosition(m_x, m_y);
    return true;
}

bool CSinsuFunctionSelectWin::SetPosition(int32_t x, int32_t y) {
    CChar* target = FunctionMenuChar(m_targetId);
    if (!target) {
        CBaseWindow::SetPosition(x, y);
        if (IsDrawOn()) Hide();
        return true;
    }
    int32_t cx = target->GetX(), cy = target->GetY();
    if (CAniObject* ani = target->GetAniObject()) {
        cx = ani->GetX();
        cy = ani->GetY();
    }
    CBaseWindow::SetPosition(cx, cy - SINSU_MENU_RISE);
    const uint32_t t = plat::timeGetTime() - m_showTime;
    const double radius = double(std::min(t, SINSU_MENU_OPEN_MS));
    m_open = t >= SINSU_MENU_OPEN_MS;
    for (int k = 0; k < SINSU_MENU_ICONS; ++k) {
        if (!m_icons[k]) continue;
        const double angle = (130.0 - 40.0 * k) * kSinsuFunctionMenuDegrees;
        m_icons[k]->SetPosition(cx + int32_t(std::cos(angle) * radius),
                                cy - int32_t(std::sin(angle) * radius) - SINSU_MENU_RISE);
    }
    return true;
}

bool CSinsuFunctionSelectWin::Update() {
    if (IsDrawOn()) SetPosition(m_x, m_y);
    return CBaseWindow::Update();
}

bool CSinsuFunctionSelectWin::Draw() {
    if (!FunctionMenuChar(m_targetId)) {
        Hide();
        return true;
    }
    return CBaseWindow::Draw();
}

bool CSinsuFunctionSelectWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button != 0 || !control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (!IsClickOn(control, x, y) || !control->IsInputOn()) return true;
    for (int k = 0; k < SINSU_MENU_ICONS; ++k)
        if (control == m_icons[k]) {
            GameSession().SendSinsuMove(uint8_t(k + 1));
            Hide();
            return false;
        }
    return true;
}

bool CSinsuFunctionSelectWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key == plat::VK_ESCAPE && IsActive()) {
        Hide();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}
