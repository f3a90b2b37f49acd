/*
 * Helpers shared by several windows: renewing the server link, switching buttons, building a
 * window around its layout picture, drawing dialogs on top, and small set-up steps. They keep no
 * state of their own apart from the global connection, which ReconnectToLoginServer creates once
 * and then reuses.
 */
#include "windows/play/play_windows.h"

#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"

void ReconnectToLoginServer() {
    if (g_connection) g_connection->Close();
    // Done between closing and connecting, so that nothing of the old session is carried into the
    // new link.
    GameSession().Reset();
    if (!g_connection) g_connection = new CConnection(g_hMainWnd, WM_SOCKET_NOTIFY);
    g_connection->Connect(g_config.m_serverAddress, g_config.m_serverPort);
}

void SetButtonsTakeInput(std::initializer_list<CButton*> buttons, bool takeInput) {
    for (CButton* button : buttons) {
        // A button that is not drawn is handled even if its input flag already fits, because both
        // outcomes must leave it visible.
        if (!button || (button->IsDrawOn() && button->IsInputOn() == takeInput)) continue;
        if (takeInput) {
            button->Show();
        } else {
            button->Hide();
            // Hide switched the drawing off as well; only that part is turned back on.
            button->SetDrawOn(true);
        }
    }
}

uint32_t CreateWithLayoutPicture(CBaseWindow* window, const char* name, const char* layout) {
    const uint32_t image = FindAniByName(layout);
    window->CreateNamedWithAni(WINDOW_DRAG_TYPE, name, image, image == 0);
    if (CAniObject* picture = window->GetAniObject()) {
        picture->SetMotion(0);
        picture->SetDirection(2);
    }
    return image;
}

void DrawUnderDialogs(CBaseWindow* window, std::initializer_list<CBaseWindow*> dialogs,
                      const std::function<void()>& own) {
    std::vector<std::pair<CBaseWindow*, bool>> shown;
    for (CBaseWindow* dialog : dialogs)
        if (dialog) {
            shown.emplace_back(dialog, dialog->IsDrawOn());
            dialog->SetDrawOn(false);
        }
    // Drawing may destroy the window. In that case the dialog pointers are no longer touched.
    CWeakRef self(window);
    window->CBaseWindow::Draw();
    if (!self) return;
    // Flags are put back before the texts are drawn, for hidden dialogs too, so each keeps the
    // state it came with.
    for (const auto& [dialog, on] : shown) dialog->SetDrawOn(on);
    if (own) own();
    for (const auto& [dialog, on] : shown)
        if (on) dialog->Draw();
}

void CentreWindow(CBaseWindow* window) {
    // A picture of 200 x 100 goes to (300, 250).
    window->SetPosition(400 - window->ImageWidth() / 2, 300 - window->ImageHeight() / 2);
}

CEditBox* MakeLoginEditBox(CBaseWindow* parent, const char* name, size_t limit, bool password) {
    auto* box = static_cast<CEditBox*>(MakeWindowControl(name, CONTROL_EDIT_BOX));
    box->SetMaxLength(uint32_t(limit));
    box->SetPassword(password);
    box->SetTextColor(0xFFFFFF);
    box->SetImeMode(1);
    box->m_forwardToParent = 1;
    parent->AddChild(box);
    box->SetActive(false, true);
    return box;
}

uint32_t StartTime() {
    const uint32_t now = plat::timeGetTime();
    // The millisecond clock wraps round to 0 after about 49.7 days; that one moment is reported as
    // 1.
    return now ? now : 1;
}
