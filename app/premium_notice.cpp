/*
 * Hands premium item notices to the notification window, which is looked up by name on each call,
 * so no window pointer is held between notices.
 */
#include "app/premium_notice.h"

#include "anim/ani_services.h"
#include "ui/base_window.h"
#include "ui/ui_services.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"

// False means that nothing took the notice: there is no window manager, no window of that name, or
// the window found is not an IPremiumNoticeWindow.
bool CPremiumNoticeAdapter::AddNotice(bool list0Grew, bool list1Grew, bool show) {
    if (!g_pWindowMgr) return false;
    auto* window = dynamic_cast<IPremiumNoticeWindow*>(g_pWindowMgr->FindWindowByName(PREMIUM_NOTICE_WINDOW));
    if (!window) return false;
    window->AddNotice(list0Grew, list1Grew, show);
    return true;
}

bool CPremiumNoticeAdapter::IsEventIdle() {
    if (IUiEventState* events = GetUiEventState(); events && events->IsEventRunning()) return false;
    if (IAniEvents* events = GetAniEvents(); events && events->IsInputLocked()) return false;
    return true;
}

CPremiumNoticeAdapter& ProgramPremiumNotice() {
    static CPremiumNoticeAdapter notice;
    return notice;
}
