// What the CTF and TJS room lists share: a hidden list comes back through
// Open, the server's list reset and join answer, the chosen room, REFRESH
// enabled again after its pause, and the size of the list's own picture.
#pragma once
#include <cstdint>

#include "ui/base_window.h"

class CMsg;

class CRoomListWindow : public CBaseWindow {
public:
    // reportName: the name unread records are reported under; null reports none.
    CRoomListWindow(uint32_t refreshPauseMs, const char* reportName)
        : m_refreshPause(refreshPauseMs), m_reportName(reportName) {}

    bool Show() override;
    bool Update() override;
    bool ProcessMessages() override;
    int32_t GetWidth() override { return ImageWidth(); }
    int32_t GetHeight() override { return ImageHeight(); }

    virtual void Open() = 0;
    virtual void ClearRooms() = 0;
    virtual void OnJoinAccepted() = 0;
    virtual void OnJoinRefused() = 0;
    virtual void Close() = 0;

    int32_t GetSelectedRoom() const { return m_selectedRoom; }

protected:
    // A room of the server's list; false when the message is none.
    virtual bool TakeRoom(CMsg* msg) = 0;
    // Any other message of the list's port.
    virtual void OnOtherMessage(CMsg*) {}

    int32_t m_selectedRoom = -1;
    uint32_t m_lastRefresh = 0;
    CWeakRef m_refresh;

private:
    uint32_t m_refreshPause;
    const char* m_reportName;
};
