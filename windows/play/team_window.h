// CTeamWindow ("TEAM_WINDOW", picture "Team_Window"): the player's team.
// Without a team (mode 0) a small form names a new team with the invited
// player and picks one of two sharing modes; in a team (mode 1) it lists the
// members of the player's team list with their state, gauge and marks, and
// offers ban, break-up, leader change, withdraw, talk and the sharing mode.
// It runs the invitation questions too. Every action is one team request of
// the session (46/x); the server's team messages (58/x) come back through
// the public operations below.
#pragma once
#include <cstdint>
#include <memory>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/char_portraits.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "windows/play/item_window_parts.h"

class CAniObject;
class CButton;
class CEditBox;
class CMsg;
class CScrollBar;
class CTeam;
struct CTeamMember;
struct CPartyMember;

inline constexpr char TEAM_WINDOW_NAME[] = "TEAM_WINDOW";
inline constexpr char TEAM_WINDOW_PICTURE[] = "Team_Window";
inline constexpr int32_t TEAM_VISIBLE_ROWS = 6;
inline constexpr uint32_t TEAM_NAME_LIMIT = 17;
inline constexpr size_t TEAM_TEXT_SIZE = 60;
// The window's size without its picture.
inline constexpr int32_t TEAM_WINDOW_WIDTH = 240, TEAM_WINDOW_HEIGHT = 256;
// The question boxes' ids (their answers' message ids).
inline constexpr uint32_t TEAM_BOX_INVITATION = 12, TEAM_BOX_BREAK_UP = 13, TEAM_BOX_SHARE_MODE = 14;

// The member buttons, in the leader's order from the right.
enum TeamButton : int {
    TEAM_BAN = 0,
    TEAM_BREAK,
    TEAM_CHANGE,
    TEAM_INFO,
    TEAM_WITHDRAW,
    TEAM_TALK,
    TEAM_MEMBER_BUTTONS,
};

class CTeamWindow : public CBaseWindow, public ITeamInvite, public ITeamChatState, public IEventShownWindow {
public:
    CTeamWindow();
    ~CTeamWindow() override;

    bool Create() override;
    bool Release() override;
    // The base hide, then docked.
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool UpdateRect() override;
    // The server's team records and the question boxes' answers.
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    // The dock mode: the title buttons for it, then the base value.
    bool SetStateValue(int32_t value) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // ---- The server's team messages (58/1-9) ----
    // Another player invites this one: refused at once while in a team,
    // else asked in a new box (id 12).
    void OnInvited(const char* inviter);
    // The invited player accepted: mode 0 opens the name form for the two,
    // mode 1 adds the player to the team (46/4).
    void OnInviteAccepted(const char* name);
    void CloseReplyBox();
    void SetTeam(const char* teamName);
    // Form 4's sharing mode, kept with the name.
    void SetShareMode(uint8_t mode);
    void AddOrUpdateMember(const CPartyMember& member);
    void UpdateMember(const CPartyMember& member);
    // The player's own name leaves the team; another name leaves the list.
    void OnMemberLeft(const char* name);
    // The named member leads; the player's own name gives the leader's buttons.
    void SetLeader(const char* name);
    void OnTeamBroken();

    // The player menu and the stores: the invitation (46/1).
    void InviteCharacter(CChar* character) override;
    int32_t GetTeamState() override { return m_mode; }

    // The player's team list at Create: its name, mode, members and leader.
    void LoadFromTeam();
    // An event command opens it with the team list read again.
    void OpenForEvent() override;
    // Nothing when the mode is the current one; see the .cpp.
    void SetMode(int32_t mode, bool reset);
    void SetLeaderRights(bool leader);
    // An event shows the window in a mode to explain it: the mode it had is
    // kept, the members and the team name are left out, the form's plain
    // title and labels stand and all six member buttons are laid out.
    // Ending it brings the kept mode back and hides the window. No event
    // command shows the window in a mode of its choosing (the show-window
    // command opens it as it is), so play never calls these two.
    void ShowForEvent(int32_t mode);
    void EndEventDisplay();
    bool IsEventDisplay() const { return m_eventDisplay != 0; }

    // The member under the point (the window active), or null.
    const CTeamMember* MemberAtMouse(int32_t mx, int32_t my);
    // The text the pointer shows over a member (empty for none).
    static std::string HoverText(const CTeamMember& member);

    int32_t Mode() const { return m_mode; }
    int32_t SharingChoice() const { return m_sharingChoice; }
    uint8_t ShareMode() const { return m_shareMode; }
    bool IsLeader() const { return m_leader != 0; }
    int32_t MemberCount() const { return m_memberCount; }
    const char* TeamName() const { return m_teamName; }
    const char* InviterName() const { return m_inviterName; }
    bool HasPendingInvitee() const { return m_inviteeKnown != 0; }
    const char* PendingInvitee() const { return m_inviteeName; }
    const char* SelectedName() const { return m_selectedName; }
    CButton* GetMemberButton(int which) const;
    CButton* GetCreateButton() const { return m_create; }
    CButton* GetShareButton() const { return m_share; }
    CEditBox* GetNameBox() const;
    CScrollBar* GetScrollBar() const { return m_scrollBar; }
    CMessageBox* GetInfoBox() const;
    CMessageBox* GetPendingBox() const;
    const CTitleButtons& TitleButtons() const { return m_titleButtons; }

private:
    CTeam* Team() const;
    const char* OwnName() const;
    void SetScrollMaximum();
    void PlaceMemberButtons();
    // A question box of the id. The window's own questions (sharing mode,
    // break-up) are one of each, reused while open and closed when the window
    // hides; an invitation gets a new box that stays open while the window is
    // hidden, as it usually is when one arrives.
    CMessageBox* OpenQuestionBox(uint32_t id, const std::string& text, bool own);
    void RemovePendingBox();
    void ShowInfo(const std::string& text);
    void CreateTeam();
    void OpenNameBox();
    // A click on a member's mark (mode 1): -1 when the point is on no row's
    // mark; else the click ends there with this result (0 handled, 1 when
    // there is no mini team window to tell).
    int ToggleMiniRow(int32_t mx, int32_t my);
    void Talk();
    void DrawForm();
    void DrawMembers();
    void HandleRecord(CMsg& msg);
    // inviter: the name an invitation's box answers for (null: the last inviter).
    void HandleAnswer(uint32_t id, bool ok, const char* inviter = nullptr);

    int32_t m_mode = -1;
    int32_t m_sharingChoice = 0;
    uint8_t m_shareMode = 0;
    CButton* m_create = nullptr;
    std::unique_ptr<CAniObject> m_formImage;
    CWeakRef m_nameBox;
    std::unique_ptr<CAniObject> m_radioImage;
    CTitleButtons m_titleButtons;
    CButton* m_memberButtons[TEAM_MEMBER_BUTTONS] = {};
    CButton* m_select = nullptr;
    CButton* m_leaderSelect = nullptr;
    CButton* m_share = nullptr;
    CScrollBar* m_scrollBar = nullptr;
    std::unique_ptr<CAniObject> m_gauge;
    // Flag icon, toggle icon, mini-window "shown" and "hidden" icons, leader mark.
    std::unique_ptr<CAniObject> m_rowImages[5];
    CharTypePortraits m_classIcons;
    std::unique_ptr<CAniObject> m_highlight;
    uint8_t m_leader = 0;
    int32_t m_memberCount = 0;
    CWeakRef m_infoBox;
    CWeakRef m_pendingBox;         // the latest invitation question
    COwnQuestions m_invitations;   // the invitation questions, open while the window hides
    COwnQuestions m_ownQuestions;  // the sharing and break-up questions while open
    char m_teamName[TEAM_TEXT_SIZE] = {};
    char m_inviterName[TEAM_TEXT_SIZE] = {};
    uint8_t m_inviteeKnown = 0;
    char m_inviteeName[TEAM_TEXT_SIZE] = {};
    char m_selectedName[63] = {};
    int32_t m_savedMode = 0;
    uint8_t m_eventDisplay = 0;
};
