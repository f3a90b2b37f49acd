// The CTF lobby's three windows: the room list ("CTF_ROOMLIST") with its
// filter panel, the new-room form ("CTF_NEWROOM") and the waiting room
// ("CTF_WAITROOM") of two teams of eight.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/data_table.h"
#include "ui/base_window.h"
#include "windows/community/room_list_window.h"

class CAniObject;
class CEditBox;

inline constexpr char CTF_ROOM_LIST_WINDOW_NAME[] = "CTF_ROOMLIST";
inline constexpr char CTF_NEW_ROOM_WINDOW_NAME[] = "CTF_NEWROOM";
inline constexpr char CTF_WAIT_ROOM_WINDOW_NAME[] = "CTF_WAITROOM";

inline constexpr uint32_t CTF_WAIT_ROOM_ANI = 3821;
inline constexpr uint32_t CTF_ROOM_LIST_ANI = 3824;
inline constexpr uint32_t CTF_NEW_ROOM_ANI = 3826;
// The map table: per row the name (text column 1), the description (2) and
// per view (0 the form and the waiting room, 1 the list's detail, 2 the
// filter icon) an animation, a motion and a direction from column 3 on.
inline constexpr int CTF_MAP_TABLE = 128;
// The password of a room that is not listed, for making and joining it.
inline constexpr char CTF_UNLISTED_PASSWORD[] = "x";

// The map's picture in a view; null without the row or with an animation
// of 10000 or more.
std::unique_ptr<CAniObject> MakeCtfMapPicture(const CDataTable& maps, int32_t map, int view);
// A listed room's title as the list draws it: 30 bytes or more are cut to
// 29 with "...".
std::string ShownCtfRoomTitle(const std::string& title);

class CCTFRoomListWindow : public CRoomListWindow {
public:
    struct CTFRoomEntry {
        uint32_t number = 0;
        uint8_t map = 0;
        uint32_t bet = 0;
        uint16_t countA = 0;
        uint32_t orderKey = 0;
        uint16_t countC = 0;
        uint8_t minLevel = 0, maxLevel = 0;
        bool listed = false;
        std::string title;
        uint8_t mode = 0;
    };
    static constexpr int32_t VISIBLE_ROWS = 6;
    static constexpr uint32_t REFRESH_PAUSE_MS = 1000;
    static constexpr int MAP_CHECKS = 6;

    CCTFRoomListWindow();
    ~CCTFRoomListWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void Open() override;
    void ClearRooms() override;
    void AddRoom(const CTFRoomEntry& room);
    void ApplyFilter();
    void SetFilterOpen(bool open);
    void OnJoin();
    void OnJoinAccepted() override;
    void OnJoinRefused() override;
    void Close() override;

    const std::vector<CTFRoomEntry>& AllRooms() const { return m_all; }
    // The shown rooms' titles, in their order.
    std::vector<std::string> ShownTitles() const;
    bool IsFilterOpen() const { return m_filterOpen; }
    CEditBox* TitleBox() const;
    // 0 bet, 1 lowest level, 2 highest level.
    CEditBox* FilterBox(int which) const;
    uint8_t GetMapMask() const { return m_mapMask; }

private:
    bool TakeRoom(CMsg* msg) override;
    // A map let go (85) or a server change (86) closes the list and its form.
    void OnOtherMessage(CMsg* msg) override;
    void Insert(size_t index);
    void SetScrollRange();
    int32_t ScrollPos() const;
    void SelectRowAt(int32_t x, int32_t y);
    void DrawDetail(const CTFRoomEntry& room, int32_t rowY);
    int MapChecks() const;

    CDataTable m_maps;
    std::vector<CTFRoomEntry> m_all;
    // The room a join was sent for, until the server answers it.
    std::optional<CTFRoomEntry> m_joining;
    std::vector<size_t> m_shown;
    bool m_filterOpen = false;
    uint8_t m_mapMask = 0xFF;
    uint8_t m_filterMin = 0, m_filterMax = 255;
    bool m_minOn = false, m_maxOn = false;
    uint32_t m_filterBet = 0;
    uint8_t m_betDirection = 0;
    std::unique_ptr<CAniObject> m_detailBack, m_detailFrame, m_preview, m_check;
    std::array<std::unique_ptr<CAniObject>, MAP_CHECKS> m_icons;
    CWeakRef m_close, m_join, m_create, m_filter, m_betUp, m_betDown, m_levelMin, m_levelMax;
    CWeakRef m_mapChecks[MAP_CHECKS];
    CWeakRef m_boxes[3], m_titleBox, m_scrollBar;
};

class CCTFNewRoomWindow : public CBaseWindow {
public:
    CCTFNewRoomWindow();
    ~CCTFNewRoomWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    int32_t GetWidth() override { return ImageWidth(); }
    int32_t GetHeight() override { return ImageHeight(); }

    void ResetForm();
    void OnOk();
    void OnCreateAccepted();
    void OnCreateRefused();
    // The next (+1) or previous (-1) map, wrapping.
    void StepMap(int32_t step);
    void Close();

    uint8_t GetMap() const { return m_map; }
    uint8_t IsUnlisted() const { return m_unlisted; }
    uint8_t GetMode() const { return m_mode; }
    // 0 title, 1 lowest level, 2 highest level, 3 bet.
    CEditBox* Box(int which) const;
    // The bet box's amount: 0 to the player's money, a u32.
    uint32_t Bet() const;

private:
    // What a creation request asked for, until the server answers it.
    struct SentRoom {
        uint8_t map = 0;
        uint32_t bet = 0;
        uint8_t minLevel = 0, maxLevel = 0, mode = 0;
    };
    SentRoom FormRoom() const;

    CDataTable m_maps;
    uint8_t m_map = 0, m_unlisted = 0, m_mode = 0;
    std::optional<SentRoom> m_sent;
    std::unique_ptr<CAniObject> m_preview, m_frame, m_mark;
    CWeakRef m_close, m_ok, m_cancel, m_left, m_right;
    CWeakRef m_boxes[4];
};

class CCTFWaitRoomWindow : public CBaseWindow {
public:
    struct CTFWaitPlayer {
        uint8_t owner = 0, ready = 0;
        std::string name;
    };
    static constexpr int TEAM_SIZE = 8;
    static constexpr int CHAT_LINES = 50;
    static constexpr size_t CHAT_LINE_BYTES = 42;
    static constexpr int32_t VISIBLE_CHAT = 5;

    CCTFWaitRoomWindow();
    ~CCTFWaitRoomWindow() override;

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

    void Open(uint8_t map, uint32_t bet, uint8_t minLevel, uint8_t maxLevel, uint8_t mode);
    // The list's accepted join and the form's accepted room: Open, or, when
    // the room's member list has opened the window already, only the room's
    // values.
    void EnterRoom(uint8_t map, uint32_t bet, uint8_t minLevel, uint8_t maxLevel, uint8_t mode);
    void AddPlayer(bool ready, bool owner, uint8_t team, const char* name);
    void RemovePlayer(const char* name);
    void MovePlayerToTeam(const char* name, uint8_t team);
    void SetPlayerReady(const char* name, bool ready);
    void AddChatMessage(const char* name, const char* text);
    void OnStartRefused();
    void ShowTeamView();
    void ShowChatView();
    void ShowInfoView();
    void Close();
    // CLOSE, QUIT and the game's Escape: the leave request; the server's
    // answer closes the room.
    void Leave();
    void CloseByEscape() override { Leave(); }

    const std::vector<CTFWaitPlayer>& Team(int team) const { return m_teams[team & 1]; }
    const std::vector<std::string>& ChatLines() const { return m_chat; }
    bool IsOwner() const { return m_owner; }
    bool IsReadySent() const { return m_readySent; }
    uint8_t GetView() const { return m_view; }
    uint32_t GetBet() const { return m_bet; }
    uint8_t GetMode() const { return m_mode; }
    CEditBox* ChatBox() const;

private:
    void RefreshKickButtons();
    void ShowOwnerButtons();
    void SetViewButtons(uint8_t left, uint8_t mid, uint8_t close);
    void SetRoom(uint8_t map, uint32_t bet, uint8_t minLevel, uint8_t maxLevel, uint8_t mode);
    int32_t ChatScrollPos() const;
    void FollowChat();
    bool Remove(const char* name, CTFWaitPlayer* removed);

    CDataTable m_maps;
    std::vector<CTFWaitPlayer> m_teams[2];
    std::vector<std::string> m_chat;
    uint32_t m_bet = 0;
    uint8_t m_minLevel = 0, m_maxLevel = 0, m_map = 0, m_mode = 0;
    bool m_owner = false, m_readySent = false;
    // A start asked for and not yet answered: START stays off through the
    // views and the player lists until the answer.
    bool m_startSent = false;
    // The leave asked for: the room stays until the server's word, and a
    // second CLOSE, QUIT or Escape meanwhile sends no second leave.
    bool m_leaveSent = false;
    uint8_t m_view = 0;
    uint32_t m_blinkTime = 0;
    uint8_t m_blinkOn = 0;
    bool m_newChat = false;
    std::unique_ptr<CAniObject> m_mapFrame, m_preview, m_readyMark, m_ownerMark;
    CWeakRef m_left, m_mid, m_close, m_start, m_teamChange, m_quit, m_ready, m_chatBox, m_scrollBar;
    CWeakRef m_kick[2 * TEAM_SIZE];
};
