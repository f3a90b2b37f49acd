// The TJS lobby's three windows: the room list ("TJS_ROOMLIST") the server's
// room lists fill, the new-room form ("TJS_NEWROOM") and the waiting room
// ("TJS_WAITROOM") with its members, chat, ready and start.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/base_window.h"
#include "ui/char_portraits.h"
#include "windows/community/room_list_window.h"

class CAniObject;
class CEditBox;

inline constexpr char TJS_ROOM_LIST_WINDOW_NAME[] = "TJS_ROOMLIST";
inline constexpr char TJS_NEW_ROOM_WINDOW_NAME[] = "TJS_NEWROOM";
inline constexpr char TJS_WAIT_ROOM_WINDOW_NAME[] = "TJS_WAITROOM";

inline constexpr size_t TJS_ROOM_MEMBERS = 16;  // the most players a room holds
inline constexpr uint32_t TJS_CROSS_ANI = 3569;
inline constexpr uint32_t TJS_NEW_ROOM_ANI = 3703;
inline constexpr uint32_t TJS_WAIT_ROOM_ANI = 3704;
inline constexpr uint32_t TJS_ROOM_LIST_ANI = 3705;

// The map names of the lobby, read once from the server's "TeamWarp.meta":
// at most 100 names of at most 99 bytes (longer ones cut between characters).
class CTJSMapNames {
public:
    static constexpr int MAX_NAMES = 100;
    static constexpr size_t NAME_SIZE = 100;
    // Fills the table from the server's tables while it is empty.
    static void LoadTeamWarpTable();
    static int32_t Count();
    // The name of the index; "" past the names read.
    static const char* Name(int32_t index);
    static void Clear();
};

// A listed room's title as the list draws it: 93 bytes or more are cut to
// 92 with "...".
std::string ShownTjsRoomTitle(const std::string& title);

// Shared by the three windows: a control that stays drawn but takes no input.
void DisableRoomControl(CBaseWindow* control);
void EnableRoomControl(CBaseWindow* control);

class CTJSRoomListWindow : public CRoomListWindow {
public:
    struct TJSRoomEntry {
        uint8_t number = 0;
        std::string title;
        uint8_t minLevel = 0, maxLevel = 0;
        uint8_t countA = 0, countC = 0;
        uint8_t map = 0;
        uint32_t orderKey = 0;
    };
    static constexpr int32_t VISIBLE_ROWS = 10;
    static constexpr uint32_t REFRESH_PAUSE_MS = 3000;

    CTJSRoomListWindow();
    ~CTJSRoomListWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void Open() override;
    void ClearRooms() override;
    // Kept in descending order of the key; equal keys in arrival order.
    void AddRoom(const TJSRoomEntry& room);
    void OnJoinAccepted() override;
    void OnJoinRefused() override;
    void Close() override;

    const std::vector<TJSRoomEntry>& Rooms() const { return m_rooms; }
    // The row of the window point (relative to the screen); -1 for none.
    int32_t RowAt(int32_t x, int32_t y) const;

private:
    bool TakeRoom(CMsg* msg) override;
    void OnOtherMessage(CMsg* msg) override;
    int32_t ScrollPos() const;
    void SetScrollRange();
    void OpenNewRoom();

    std::vector<TJSRoomEntry> m_rooms;
    // A join is on its way: JOIN waits for its answer, whatever row is picked.
    bool m_joinSent = false;
    std::unique_ptr<CAniObject> m_highlight;
    CWeakRef m_close, m_create, m_join, m_scrollBar;
};

class CTJSNewRoomWindow : public CBaseWindow {
public:
    static constexpr int32_t VISIBLE_MAPS = 8;

    CTJSNewRoomWindow();
    ~CTJSNewRoomWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    int32_t GetWidth() override { return ImageWidth(); }
    int32_t GetHeight() override { return ImageHeight(); }

    void Open();
    void OnCreateAccepted();
    void OnCreateRefused();
    void Close();
    void SetMode(uint8_t mode);

    uint8_t GetMode() const { return m_mode; }
    int32_t GetSelectedMap() const { return m_selectedMap; }
    // 0 title, 1 minimum level, 2 maximum level, 3 player count.
    CEditBox* Box(int which) const;

private:
    int32_t ScrollPos() const;
    void StepCount(int32_t step);
    void Submit();

    uint8_t m_mode = 0;
    int32_t m_selectedMap = 0;
    // A room asked for and not yet answered: OK waits, also on a form opened again.
    bool m_createSent = false;
    std::unique_ptr<CAniObject> m_highlight;
    CWeakRef m_cross, m_ok, m_cancel, m_countUp, m_countDown, m_scrollBar;
    CWeakRef m_radio[4];  // mode 0 and 1 unmarked, mode 0 and 1 marked
    CWeakRef m_boxes[4];
};

class CTJSWaitRoomWindow : public CBaseWindow {
public:
    struct TJSRoomMember {
        uint8_t type = 0;
        std::string name;
        uint8_t extra = 0;
        uint8_t ready = 0;
        uint8_t owner = 0;
    };
    static constexpr int CHAT_LINES = 50;
    static constexpr size_t CHAT_LINE_SIZE = 32;
    static constexpr int32_t VISIBLE_MEMBERS = 6, VISIBLE_CHAT = 6;
    static constexpr int32_t OWNER_SHIFT = 37;

    CTJSWaitRoomWindow();
    ~CTJSWaitRoomWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    int32_t GetWidth() override { return ImageWidth(); }
    int32_t GetHeight() override { return ImageHeight(); }

    void Open();
    void OnStartResult(uint8_t result);
    void SetMemberReady(const char* name, bool ready);
    void RemoveMember(const char* name);
    void AddOrUpdateMember(const char* name, uint8_t type, uint8_t ready, uint8_t owner, uint8_t extra);
    void OnChat(const char* name, const char* text);
    void AddChatLine(const char* piece);
    void SetOwnerMode(bool owner);
    void Minimize();
    void Restore();
    void Close();
    // CLOSE, QUIT and the game's Escape: the leave request, and the room closes.
    void Leave();
    void CloseByEscape() override { Leave(); }
    // The member under the screen point, or null.
    const TJSRoomMember* MemberAt(int32_t x, int32_t y) const;

    const std::vector<TJSRoomMember>& Members() const { return m_members; }
    const std::vector<std::string>& ChatLines() const { return m_chat; }
    bool IsOwner() const { return m_owner != 0; }
    bool IsMinimized() const { return m_minimized != 0; }
    bool HasUnread() const { return m_unread != 0; }
    bool IsMenuShown() const { return m_menuShown != 0; }
    const std::string& MenuTarget() const { return m_menuTarget; }
    int32_t ChatScrollPos() const;
    CEditBox* ChatBox() const;
    CEditBox* OwnerBox() const;

private:
    int32_t MemberScrollPos() const;
    void SetMemberRange();
    void ApplyMode();
    bool MenuClick(int32_t button, int32_t x, int32_t y);
    void ListClick(int32_t button, int32_t x, int32_t y);
    void DrawMenu();

    int32_t m_minimized = 0;
    uint8_t m_owner = 0;
    // A start asked for and not yet answered: START stays off through the
    // member lists and a restore until the answer.
    bool m_startSent = false;
    std::vector<TJSRoomMember> m_members;
    std::vector<std::string> m_chat;
    std::string m_menuTarget;
    uint8_t m_unread = 0;
    uint8_t m_menuShown = 0;
    int32_t m_menu[4] = {};
    std::string m_menuName;
    uint32_t m_blinkTime = 0;
    uint8_t m_blinkOn = 0;
    CharTypePortraits m_portraits;
    std::unique_ptr<CAniObject> m_ownerMark, m_readyMark;
    CWeakRef m_close, m_minimize, m_start, m_ready, m_quit, m_chatBox, m_ownerBox, m_memberBar, m_chatBar;
};
