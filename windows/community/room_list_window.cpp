/*
 * Feeds a lobby room list from its message port: resets, join answers and rooms become calls of
 * the virtual methods that a derived list supplies, and Update gives the refresh button back after
 * its pause.
 */
#include "windows/community/room_list_window.h"

#include <memory>

#include "core/message.h"
#include "net/handlers/window_records.h"
#include "ui/game_scene_windows.h"
#include "windows/community/lobby_parts.h"

using namespace lobby;

bool CRoomListWindow::Show() {
    if (!IsVisibleInTree()) {
        Open();
        return true;
    }
    return CBaseWindow::Show();
}

bool CRoomListWindow::Update() {
    // The weak reference shows whether the window outlived the base update; m_refresh is touched
    // after that test.
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self.Get()) return true;
    ReenableAfterPause(m_refresh.GetAs<CBaseWindow>(), m_lastRefresh, m_refreshPause);
    return true;
}

bool CRoomListWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Owns the popped message until the end of the pass, so its payload can still be checked
        // after the switch.
        const std::unique_ptr<CMsg> owned(msg);
        switch (msg->m_eventId) {
            case MSG_ROOM_LIST_RESET:
                As<CSignalMsg>(msg);
                ClearRooms();
                break;
            case MSG_JOIN_ROOM_ANSWER:
                if (auto* result = As<CWindowResultMsg>(msg)) {
                    if (result->m_result != 0)
                        OnJoinAccepted();
                    else
                        OnJoinRefused();
                }
                break;
            default:
                if (!TakeRoom(msg)) OnOtherMessage(msg);
                break;
        }
        if (m_reportName) ReportIfUnread(msg->m_pPayload.get(), m_reportName);
    }
    return true;
}
