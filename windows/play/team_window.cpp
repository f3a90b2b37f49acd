/*
 * Shows one of two pages, the form for founding a team (mode 0) or the member list (mode 1), and
 * turns clicks into team requests to the server. Requests change little here by themselves: the
 * server's messages arrive through the port, ProcessMessages hands them to HandleRecord, and the
 * handlers there update the CTeam in the player's data, the mode and the leader's controls.
 * Answers from message boxes come by the same port and go to HandleAnswer. Drawing and mouse tests
 * read the members straight from that CTeam, so the window keeps just a count, names and the
 * selection.
 */
#include "windows/play/team_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/record_text.h"
#include "net/handlers/window_records.h"
#include "platform/local_time.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kTeamTexts = 14;
constexpr int kFormTitleInviteeRow = 80, kFormTitleRow = 81, kSeenRow = 82, kPlaceRow = 83, kOnTheWayRow = 84;
constexpr int kAcceptedFormRow = 93, kAcceptedTeamRow = 94, kInvitationRow = 95, kNoNameRow = 96;
constexpr int kBreakUpRow = 438, kModeRows[2] = {449, 450}, kShareTipRow = 451, kShareQuestionRow = 452;
constexpr uint32_t kTeamYellow = 0x00FFFF;
constexpr uint8_t kCreateMotion = 11, kDetachMotion = 15, kDetachedMotion = 14, kTeamCloseMotion = 13;
constexpr uint8_t kSelectMotion = 1, kLeaderSelectMotion = 2, kShareMotion = 19;
constexpr uint8_t kGaugeMotion = 3, kFlagMotion = 4, kToggleMotion = 5, kLeaderMarkMotion = 2;
constexpr uint8_t kFormMotion = 12, kHighlightMotion = 17, kRadioMotion = 18, kClassIconMotion = 1;
// Places in m_rowImages. The flag, shown and hidden icons share one motion and differ in the
// direction they are made with.
enum { kFlagIcon, kToggleIcon, kShownIcon, kHiddenIcon, kLeaderMark };

struct TeamButtonSpec {
    const char* name;
    uint8_t motion;
    int tipRow;
};
// A button's place in this table is its index in m_memberButtons, which the TEAM_ constants also
// use, so the two orders must change together. The same order applies to kLeaderButtonX.
constexpr TeamButtonSpec kMemberButtons[TEAM_MEMBER_BUTTONS] = {
    {"TEAMWIN_BAN_BUTTON", 6, 85},  {"TEAMWIN_BREAK_BUTTON", 7, 86},     {"TEAMWIN_CHANGE_BUTTON", 16, 90},
    {"TEAMWIN_INFO_BUTTON", 8, 87}, {"TEAMWIN_WITHDRAW_BUTTON", 10, 88}, {"TEAMWIN_TALK_BUTTON", 9, 89},
};
// The member buttons' x from the window's left on the line y + 230: all six
// for a leader, info, withdraw and talk for the others.
constexpr int32_t kLeaderButtonX[TEAM_MEMBER_BUTTONS] = {200, 170, 140, 110, 80, 50};
constexpr int32_t kMemberButtonX[3] = {200, 170, 140};
constexpr int32_t kRowTop = 22, kTeamRowHeight = 30;
// The mini-window mark's size when the picture has none.
constexpr int32_t kMarkSize = 16;

template <size_t N>
void TeamCopyName(char (&out)[N], const char* text) {
    // A null text is copied as an empty one, so a message without a name clears the field.
    CopyRecordText(out, text ? text : "");
}

void ShowAll(std::initializer_list<CBaseWindow*> controls, bool shown) {
    for (CBaseWindow* control : controls) ShowControl(control, shown);
}

// Hidden, the name box gives the keyboard back.
void HideNameBox(CEditBox* box) {
    if (!box) return;
    if (box->IsActiveFlag()) box->SetActive(false, true);
    box->Hide();
}

int32_t Length(const char* text) {
    return int32_t(std::strlen(text));
}

// One image serves several places and rows with different directions, so the direction has to be
// set before each draw; it stays set afterwards.
void DrawDirection(CAniObject* image, uint8_t direction, int32_t x, int32_t y) {
    if (!image) return;
    image->SetDirection(direction);
    DrawImageAt(image, x, y);
}

}  // namespace

CTeamWindow::CTeamWindow() {
    CTeamWindow::Create();
}

CTeamWindow::~CTeamWindow() {
    CTeamWindow::Release();
}

// Builds the controls first, then brings the window to the empty form and finally loads a team the
// player may already have. The controls have to exist before SetMode, SetPosition and LoadFromTeam
// run, since these show, hide and place them.
bool CTeamWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, TEAM_WINDOW_NAME, TEAM_WINDOW_PICTURE);
    m_keepOnScreen = 0;
    if (auto* box = static_cast<CEditBox*>(MakeWindowControl("TEAMWIN_TEAMNAME_EDITBOX", CONTROL_EDIT_BOX))) {
        box->SetMaxLength(TEAM_NAME_LIMIT);
        box->SetTextColor(kWhite);
        // Its click comes to the window first, which takes the keyboard from
        // the chat for it.
        box->m_forwardToParent = 1;
        AddChild(box);
        box->SetActive(false, true);
        box->Hide();
        m_nameBox.Assign(box);
    }
    m_sharingChoice = 0;
    m_create = MakeChildButton("TEAMWIN_CREATETEAM_BUTTON", this, image, kCreateMotion);
    ShowControl(m_create, false);
    m_titleButtons.detach =
        MakeTipButton(this, "TEAMWIN_DETACH_BUTTON", image, kDetachMotion, TITLE_TIP_DETACH);
    m_titleButtons.detached =
        MakeTipButton(this, "TEAMWIN_DETACHED_BUTTON", image, kDetachedMotion, TITLE_TIP_DETACHED);
    m_titleButtons.close =
        MakeTipButton(this, "TEAMWIN_CLOSE_BUTTON", image, kTeamCloseMotion, TITLE_TIP_CLOSE);
    ShowAll({m_titleButtons.detached, m_titleButtons.close}, false);
    // On the name form the invitation stands at the server until the close
    // takes it back.
    SetCloseControl(m_titleButtons.close);
    for (int i = 0; i < TEAM_MEMBER_BUTTONS; ++i)
        m_memberButtons[i] = MakeTipButton(this, kMemberButtons[i].name, image, kMemberButtons[i].motion,
                                           kMemberButtons[i].tipRow);
    m_select = MakeChildButton("TEAMWIN_SEL_BUTTON", this, image, kSelectMotion);
    m_leaderSelect = MakeChildButton("TEAMWIN_LEADERSEL_BUTTON", this, image, kLeaderSelectMotion);
    ShowAll({m_select, m_leaderSelect}, false);
    m_share = MakeTipButton(this, "TEAMWIN_EXPSEL_BUTTON", image, kShareMotion, kShareTipRow);
    ShowControl(m_share, false);
    m_scrollBar = MakeChildScrollBar(
        this, "TEAM_WIN_SCROLLBAR",
        {"TEAM_WIN_SCROLL_BUTTON_UP", "TEAM_WIN_SCROLL_BUTTON_DN", "TEAM_WIN_SCROLL_BUTTON_DRAG"});
    if (m_scrollBar) m_scrollBar->SetMaximum(0);
    // Without a picture these images stay null. The drawing code copes with that, and the
    // mini-window mark then uses its fallback size for clicks.
    if (image) {
        m_gauge = MakeWindowImage(image, kGaugeMotion, 2);
        m_rowImages[kFlagIcon] = MakeWindowImage(image, kFlagMotion, 2);
        m_rowImages[kToggleIcon] = MakeWindowImage(image, kToggleMotion, 0);
        m_rowImages[kShownIcon] = MakeWindowImage(image, kFlagMotion, 14);
        m_rowImages[kHiddenIcon] = MakeWindowImage(image, kFlagMotion, 0);
        m_rowImages[kLeaderMark] = MakeWindowImage(image, kLeaderMarkMotion, 14);
        m_formImage = MakeWindowImage(image, kFormMotion, 2);
        m_highlight = MakeWindowImage(image, kHighlightMotion, 2);
        m_radioImage = MakeWindowImage(image, kRadioMotion, 2);
    }
    // A character type's icon: the type's portrait, its motion 1.
    m_classIcons = MakeCharTypePortraits(kClassIconMotion, 2);
    m_leader = 1;
    ShowAll({m_memberButtons[0], m_memberButtons[1], m_memberButtons[2], m_memberButtons[3],
             m_memberButtons[4], m_memberButtons[5], m_share},
            true);
    SetPosition(m_x, m_y);
    // SetMode does nothing when asked for the mode already set. The value -1 matches neither page,
    // so the next call really hides the list's controls and clears the team fields, including the
    // leader flag set above.
    m_mode = -1;
    SetMode(0, true);
    SetPosition(0, 0);
    // One information box is made here and reused by ShowInfo. It has just an OK button and
    // reports id 0 to this window's port.
    auto* info = new CMessageBox(nullptr, true, false, false, 0);
    info->SetOkNotify(true, GetPort(), 0);
    info->SetCancelNotify(true, GetPort(), 0);
    AddChild(info);
    const CDisplaySettings& screen = GetDisplaySettings();
    info->SetPosition(screen.screenWidth / 2 - info->BackgroundWidth() / 2,
                      screen.screenHeight / 2 - info->BackgroundHeight() / 2);
    info->Hide();
    m_infoBox.Assign(info);
    m_inviteeKnown = 0;
    m_pendingBox.Assign(nullptr);
    m_selectedName[0] = 0;
    // Comes last because a team already joined switches the window to the member list, which needs
    // the controls and the information box to be in place.
    LoadFromTeam();
    return true;
}

bool CTeamWindow::Release() {
    m_gauge.reset();
    for (auto& image : m_rowImages) image.reset();
    for (auto& icon : m_classIcons) icon.reset();
    m_formImage.reset();
    m_highlight.reset();
    m_radioImage.reset();
    return CBaseWindow::Release();
}

bool CTeamWindow::Hide() {
    // Answered after the window has gone, a question would still break the
    // team up or change its sharing.
    m_ownQuestions.CloseAll();
    CBaseWindow::Hide();
    // Hidden, the window goes back to the docked state, so the title buttons match that state when
    // it is shown again.
    SetStateValue(WINDOW_STATE_DOCKED);
    return true;
}

bool CTeamWindow::SetStateValue(int32_t value) {
    m_titleButtons.ShowForMode(this, value);
    return CBaseWindow::SetStateValue(value);
}

bool CTeamWindow::UpdateRect() {
    // Without a picture there is no size to read, so the fixed width and height keep the rectangle
    // usable for hit tests.
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + TEAM_WINDOW_WIDTH, m_y + TEAM_WINDOW_HEIGHT};
    return true;
}

CButton* CTeamWindow::GetMemberButton(int which) const {
    return which >= 0 && which < TEAM_MEMBER_BUTTONS ? m_memberButtons[which] : nullptr;
}

CEditBox* CTeamWindow::GetNameBox() const {
    return m_nameBox.GetAs<CEditBox>();
}

CMessageBox* CTeamWindow::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}

CMessageBox* CTeamWindow::GetPendingBox() const {
    return m_pendingBox.GetAs<CMessageBox>();
}

// Null until there is a player with data; callers test for it before touching the members. The
// team belongs to the player's data, not to this window.
CTeam* CTeamWindow::Team() const {
    CCharData* data = PlayerData();
    return data ? &data->Party() : nullptr;
}

const char* CTeamWindow::OwnName() const {
    CChar* player = PlayerChar();
    return player ? player->m_ownName : "";
}

// ---- Layout and modes ----

bool CTeamWindow::SetPosition(int32_t x, int32_t y) {
    // The base call comes first because the controls are placed from m_x and m_y, not from the
    // arguments. Controls created conditionally are tested before use.
    CBaseWindow::SetPosition(x, y);
    m_titleButtons.Place(m_x + 214, m_y + 5);
    if (m_create) m_create->SetPosition(m_x + 84, m_y + 214);
    if (CEditBox* box = GetNameBox()) {
        box->SetPosition(m_x + 49, m_y + 96);
        // The area that takes the click is wider than the text itself: it covers the field's
        // frame, starting 15 to the left of the text and 9 above it.
        box->SetInputRect(true, m_x + 34, m_y + 87, m_x + 203, m_y + 116);
    }
    if (m_scrollBar) m_scrollBar->SetBarRect(m_x + 216, m_y + 30, m_x + 228, m_y + 198);
    if (m_share) m_share->SetPosition(m_x + 18, m_y + 206);
    PlaceMemberButtons();
    return true;
}

void CTeamWindow::ShowForEvent(int32_t mode) {
    // The mode is saved only when no event display is running. If a second event switches the page
    // before the first has ended, the mode from before the first is still the one restored.
    if (!m_eventDisplay) m_savedMode = m_mode;
    Show();
    // No reset: the team's name, its count and the leader flag must survive a page shown just for
    // an event.
    SetMode(mode, false);
    m_eventDisplay = 1;
    PlaceMemberButtons();
}

void CTeamWindow::EndEventDisplay() {
    if (!m_eventDisplay) return;
    // The flag is cleared before the buttons are placed again, otherwise PlaceMemberButtons would
    // go on using the layout for all six.
    m_eventDisplay = 0;
    SetMode(m_savedMode, false);
    Hide();
    PlaceMemberButtons();
}

void CTeamWindow::PlaceMemberButtons() {
    // An event display uses the leader's layout whatever the player's role. Otherwise info,
    // withdraw and talk move to the three rightmost places, so hidden leader buttons leave no
    // gaps.
    if (m_leader || m_eventDisplay) {
        for (int i = 0; i < TEAM_MEMBER_BUTTONS; ++i)
            if (m_memberButtons[i]) m_memberButtons[i]->SetPosition(m_x + kLeaderButtonX[i], m_y + 230);
        return;
    }
    const int others[3] = {TEAM_INFO, TEAM_WITHDRAW, TEAM_TALK};
    for (int i = 0; i < 3; ++i)
        if (CButton* button = m_memberButtons[others[i]])
            button->SetPosition(m_x + kMemberButtonX[i], m_y + 230);
}

// Changes the page and the visible controls. With reset, going to mode 0 also drops the team's
// name, count, leader flag and open questions; without it that state stays for a later return.
// Mode 1 ignores the flag. Asking for the current mode does nothing at all, not even the reset.
void CTeamWindow::SetMode(int32_t mode, bool reset) {
    if (mode == m_mode) return;
    m_mode = mode;
    CBaseWindow* memberButtons[TEAM_MEMBER_BUTTONS];
    std::copy(std::begin(m_memberButtons), std::end(m_memberButtons), memberButtons);
    if (mode == 0) {
        for (CBaseWindow* button : memberButtons) ShowControl(button, false);
        ShowAll({m_select, m_leaderSelect, m_scrollBar, m_share, m_create}, false);
        HideNameBox(GetNameBox());
        if (m_pAniObject) m_pAniObject->SetDirection(0);
        if (reset) {
            // Out of the team: its questions have nothing left to ask about.
            m_ownQuestions.CloseAll();
            m_inviteeKnown = 0;
            m_leader = 0;
            m_memberCount = 0;
            m_teamName[0] = m_inviterName[0] = m_inviteeName[0] = 0;
        }
    } else if (mode == 1) {
        ShowControl(m_create, false);
        HideNameBox(GetNameBox());
        // All six buttons are shown here regardless of the role. A following SetLeader takes the
        // leader's buttons away again from a player who doesn't lead.
        for (CBaseWindow* button : memberButtons) ShowControl(button, true);
        ShowControl(m_scrollBar, true);
        ShowControl(m_share, m_leader != 0);
        if (m_pAniObject) m_pAniObject->SetDirection(2);
    }
}

void CTeamWindow::SetLeaderRights(bool leader) {
    m_leader = leader ? 1 : 0;
    // Sharing and break-up are the leader's: his questions go with the lead.
    if (!leader) m_ownQuestions.CloseAll();
    // Buttons are first switched as one group, then the three open to other members are shown
    // again. The closing SetPosition moves them to the layout that fits the new flag.
    for (CButton* button : m_memberButtons) ShowControl(button, leader);
    if (!leader)
        ShowAll({m_memberButtons[TEAM_INFO], m_memberButtons[TEAM_WITHDRAW], m_memberButtons[TEAM_TALK]},
                true);
    ShowControl(m_share, leader);
    SetPosition(m_x, m_y);
}

void CTeamWindow::SetScrollMaximum() {
    // Fewer members than rows: nothing to scroll.
    if (m_scrollBar) m_scrollBar->SetMaximum(std::max(0, m_memberCount - TEAM_VISIBLE_ROWS));
}

void CTeamWindow::LoadFromTeam() {
    CTeam* team = Team();
    if (!team || !team->TeamName()[0]) return;
    // The team is set before the leader because switching to mode 1 shows every member button;
    // SetLeader then narrows them to what the player may use. A team with an empty name counts as
    // no team.
    SetTeam(team->TeamName());
    m_shareMode = team->ShareMode();
    m_memberCount = int32_t(team->Count());
    // SetLeader moves the leader to the front of the list: it is found first.
    char leader[PARTY_NAME_SIZE] = {};
    for (const CTeamMember& member : team->Members())
        if (member.m_leader) CopyRecordText(leader, member.m_name);
    if (leader[0]) SetLeader(leader);
    SetScrollMaximum();
}

void CTeamWindow::OpenForEvent() {
    Open();
    LoadFromTeam();
}

// ---- The server's team messages ----

void CTeamWindow::OnInvited(const char* inviter) {
    // A player already in a team refuses at once, without being asked: the reply carries 0 and no
    // box opens.
    if (m_mode == 1) {
        GameSession().SendTeamInviteReply(inviter, 0, OwnName());
        return;
    }
    TeamCopyName(m_inviterName, inviter);
    CMessageBox* box =
        OpenQuestionBox(TEAM_BOX_INVITATION,
                        FormatTableText(GetTableText(kTeamTexts, kInvitationRow), {m_inviterName}), false);
    // Each invitation has a box of its own: its answer names its inviter,
    // who may not be the one who invited last.
    if (box) box->SetNotifyText(m_inviterName);
    m_invitations.Keep(box);
    // The newest invitation is the pending one, which the server's closing message removes through
    // RemovePendingBox.
    m_pendingBox.Assign(box);
}

void CTeamWindow::OnInviteAccepted(const char* name) {
    RemovePendingBox();
    // The name is looked up among the characters known here. Only when it is found is it stored as
    // the invitee.
    CChar* known = g_pCharMgr && name ? g_pCharMgr->FindCharByName(name, CHAR_KIND_PLAYER) : nullptr;
    if (m_mode == 0) {
        ShowInfo(FormatTableText(GetTableText(kTeamTexts, kAcceptedFormRow), {name ? name : ""}));
        // With no team yet, the acceptance opens the founding form. The stored invitee goes to the
        // server together with the team's name once CreateTeam is called.
        ShowAll({GetNameBox(), m_create}, true);
        if (known) {
            m_inviteeKnown = 1;
            TeamCopyName(m_inviteeName, name);
        }
    } else if (m_mode == 1) {
        ShowInfo(FormatTableText(GetTableText(kTeamTexts, kAcceptedTeamRow), {name ? name : ""}));
        if (known) {
            TeamCopyName(m_inviteeName, name);
            // A team already exists, so no form is needed and the invitee is added directly.
            GameSession().SendTeamAddMember(m_inviteeName);
        }
    }
}

void CTeamWindow::CloseReplyBox() {
    if (CMessageBox* info = GetInfoBox()) info->Hide();
    RemovePendingBox();
    Hide();
}

void CTeamWindow::SetTeam(const char* teamName) {
    // The name is taken over even when the list is already showing; the rest is for the first
    // switch from the form to the list.
    TeamCopyName(m_teamName, teamName);
    if (m_mode == 1) return;
    if (CMessageBox* info = GetInfoBox()) info->Hide();
    SetMode(1, true);
}

void CTeamWindow::SetShareMode(uint8_t mode) {
    m_shareMode = mode;
    // The team is stored with the name held in m_teamName, so SetTeam must run before this, as it
    // does in HandleRecord.
    if (CTeam* team = Team()) team->SetTeam(m_teamName, mode);
}

void CTeamWindow::AddOrUpdateMember(const CPartyMember& member) {
    CTeam* team = Team();
    if (!team) return;
    static_cast<IPartyList*>(team)->AddOrUpdateMember(member);
    // The count is read back from the team rather than raised by one, because the call may have
    // updated a member already there.
    m_memberCount = int32_t(team->Count());
    SetScrollMaximum();
}

void CTeamWindow::UpdateMember(const CPartyMember& member) {
    if (CTeam* team = Team()) static_cast<IPartyList*>(team)->UpdateMember(member);
}

void CTeamWindow::OnMemberLeft(const char* name) {
    CTeam* team = Team();
    // When the player is the one who left, the window returns to the empty form and the whole
    // member list is cleared, instead of one entry.
    if (name && std::strcmp(name, OwnName()) == 0) {
        SetMode(0, true);
        if (team) team->Clear();
        return;
    }
    if (!team) return;
    team->RemoveMember(name);
    m_memberCount = int32_t(team->Count());
    SetScrollMaximum();
}

void CTeamWindow::SetLeader(const char* name) {
    // The role follows from comparing names: the player's own name brings all the leader's
    // controls, any other name, or null, takes them away. Both ways end in SetPosition, since the
    // button layout depends on the flag.
    if (name && std::strcmp(name, OwnName()) == 0) {
        m_leader = 1;
        ShowControl(m_share, true);
        for (CButton* button : m_memberButtons) ShowControl(button, true);
        SetPosition(m_x, m_y);
    } else {
        SetLeaderRights(false);
    }
    // From here on this field holds the leader's name, not that of someone who sent an invitation.
    TeamCopyName(m_inviterName, name);
    if (CTeam* team = Team()) team->PromoteMember(name);
}

void CTeamWindow::OnTeamBroken() {
    SetMode(0, true);
    if (CTeam* team = Team()) team->Clear();
}

void CTeamWindow::InviteCharacter(CChar* character) {
    if (!character) return;
    ShowControl(m_create, false);
    HideNameBox(GetNameBox());
    // Clears what an earlier invitation left: the form no longer names that invitee, and closing
    // the window won't send a cancel for it.
    m_inviteeKnown = 0;
    GameSession().SendTeamInvite(character->GetInfo(nullptr));
}

void CTeamWindow::HandleRecord(CMsg& msg) {
    CMsgData* payload = msg.m_pPayload.get();
    switch (msg.m_eventId) {
        case MSG_TEAM_TEXT:
            if (auto* text = ReadRecord<CTeamTextMsg>(payload)) {
                // One message serves two cases: form 1 is an invitation received, any other form
                // is the acceptance of one sent.
                if (text->m_form == 1)
                    OnInvited(text->m_text);
                else
                    OnInviteAccepted(text->m_text);
            }
            break;
        case MSG_TEAM_FORM3:
            ReadRecord<CSignalMsg>(payload);
            CloseReplyBox();
            break;
        case MSG_TEAM_NAME:
            if (auto* text = ReadRecord<CTeamTextMsg>(payload)) {
                // The name goes first because SetShareMode stores the team under the name SetTeam
                // has just set.
                SetTeam(text->m_text);
                SetShareMode(text->m_value);
            }
            break;
        case MSG_TEAM_ADD_MEMBER:
        case MSG_TEAM_UPDATE_MEMBER:
            if (auto* member = ReadRecord<CTeamMemberMsg>(payload)) {
                if (msg.m_eventId == MSG_TEAM_ADD_MEMBER)
                    AddOrUpdateMember(member->m_member);
                else
                    UpdateMember(member->m_member);
            }
            break;
        case MSG_TEAM_REMOVE_MEMBER:
        case MSG_TEAM_PROMOTE:
            if (auto* name = ReadRecord<CWindowNameMsg>(payload)) {
                if (msg.m_eventId == MSG_TEAM_REMOVE_MEMBER)
                    OnMemberLeft(name->m_name);
                else
                    SetLeader(name->m_name);
            }
            break;
        case MSG_TEAM_FORM8:
            ReadRecord<CSignalMsg>(payload);
            OnTeamBroken();
            break;
        default:
            break;
    }
}

// ---- Boxes ----

CMessageBox* CTeamWindow::OpenQuestionBox(uint32_t id, const std::string& text, bool own) {
    if (!g_pWindowMgr) return nullptr;
    // A question of the window's own is looked up by id, so pressing its button twice brings the
    // same box forward instead of opening a second one. Invitations skip the lookup and get a new
    // box each time.
    CMessageBox* box = own ? m_ownQuestions.Find(id) : nullptr;
    if (!box) {
        box = new CMessageBox(nullptr, true, true, false, 0);
        box->ClearText();
        box->AddText(text.c_str(), kWhite);
        box->SetKindId(id);
        // Ownership passes to the window manager only when it accepts the box. Refused, the box is
        // deleted here and the caller gets null.
        if (!g_pWindowMgr->AddChild(box)) {
            delete box;
            return nullptr;
        }
        if (own) m_ownQuestions.Keep(box);
    }
    box->SetButtons(true, true, 0);
    // An invitation stays while the window hides; its own questions are the window's.
    box->SetOwner(own ? this : nullptr);
    const CDisplaySettings& screen = GetDisplaySettings();
    box->SetPosition(screen.screenWidth / 2 - box->BackgroundWidth() / 2, screen.screenHeight / 2 - 100);
    // OK and cancel report the same id; the message's m_extra says which one was pressed.
    box->SetOkNotify(true, GetPort(), id);
    box->SetCancelNotify(true, GetPort(), id);
    box->Show();
    box->SetActive(true, false);
    // The sharing and break-up questions are about the team the window shows.
    if (own) HoldWhileAsking(this, box, {m_titleButtons.close});
    return box;
}

void CTeamWindow::RemovePendingBox() {
    CMessageBox* box = GetPendingBox();
    // The reference is cleared before the box is closed, so nothing finds it as pending during the
    // close. It is closed through the manager only if the manager still holds it.
    m_pendingBox.Assign(nullptr);
    if (!box) return;
    box->Hide();
    if (g_pWindowMgr && g_pWindowMgr->HasWindow(box)) g_pWindowMgr->CloseWindow(box);
}

void CTeamWindow::ShowInfo(const std::string& text) {
    CMessageBox* info = GetInfoBox();
    if (!info) return;
    info->ClearText();
    info->AddText(text.c_str(), kWhite);
    info->SetButtons(true, false, 0);
    info->Show();
    info->SetActive(true, false);
}

void CTeamWindow::HandleAnswer(uint32_t id, bool ok, const char* inviter) {
    switch (id) {
        case TEAM_BOX_INVITATION:
            // The name carried by the answer comes first, as m_inviterName may have changed since
            // that box was opened. It is the fallback for an answer without a name.
            GameSession().SendTeamInviteReply(inviter ? inviter : m_inviterName, ok ? 1 : 0, OwnName());
            // The answered box goes; a later invitation still waiting stays
            // the pending one, for the server's close-reply to remove.
            m_invitations.CloseAnswered();
            Hide();
            break;
        case TEAM_BOX_BREAK_UP:
            m_ownQuestions.CloseAnswered();
            // Breaking up is sent as the removal of the player's own name, the same request the
            // withdraw button makes.
            if (ok) GameSession().SendTeamRemoveMember(OwnName());
            break;
        case TEAM_BOX_SHARE_MODE:
            m_ownQuestions.CloseAnswered();
            // Asks for the other mode: 1 becomes 0, anything else becomes 1. The label stays as it
            // is until the server's team message arrives and sets m_shareMode.
            if (ok) GameSession().SendTeamShareMode(m_shareMode == 1 ? 0 : 1);
            break;
        default:
            // An id outside the three questions just hides the information box; it was set up with
            // id 0.
            if (CMessageBox* info = GetInfoBox()) info->Hide();
            break;
    }
}

bool CTeamWindow::ProcessMessages() {
    CMsgPort* port = GetPort();
    while (CMsg* popped = port ? port->Pop() : nullptr) {
        // The message belongs to this loop once popped, and the pointer frees it at the end of
        // each pass, whichever branch handles it.
        const std::unique_ptr<CMsg> msg(popped);
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            // A box that names its answer (an invitation) reports its id as the sender.
            auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            auto* text = dynamic_cast<CMsgText*>(msg->m_pParameter.get());
            // A numeric answer gives the id directly, a text answer gives the sender's id and
            // passes its text on as the inviter. An answer with neither is treated as id 0.
            HandleAnswer(word   ? word->m_value
                         : text ? msg->m_senderId
                                : 0,
                         msg->m_extra != 0, text ? text->m_text.c_str() : nullptr);
        } else {
            HandleRecord(*msg);
        }
    }
    return true;
}

// ---- Actions ----

void CTeamWindow::CreateTeam() {
    CEditBox* box = GetNameBox();
    const char* name = box ? box->GetCurrentText() : nullptr;
    // An empty name is refused here with a notice and nothing is sent.
    if (!name || !name[0]) {
        ShowRefusal(this, kNoNameRow);
        return;
    }
    char teamName[TEAM_TEXT_SIZE];
    TeamCopyName(teamName, name);
    if (CMessageBox* info = GetInfoBox()) info->Hide();
    RemovePendingBox();
    // The page doesn't change yet. The list appears when the server's message with the team's name
    // reaches SetTeam.
    GameSession().SendTeamCreate(m_inviteeName, teamName, uint8_t(m_sharingChoice));
}

void CTeamWindow::OpenNameBox() {
    if (!g_pWindowMgr) return;
    for (const char* name : {"HEADWORDWIN", "CHATWIN"})
        if (CBaseWindow* field = g_pWindowMgr->FindWindowByName(name)) {
            // The other text fields give up the keyboard but are switched back to being drawn
            // after Hide, so they don't vanish while the team's name is typed.
            field->Hide();
            field->SetDrawOn(true);
            field->SetActive(false, false);
        }
    if (CEditBox* box = GetNameBox()) {
        box->Show();
        box->SetActive(true, false);
    }
}

void CTeamWindow::Talk() {
    if (!m_selectedName[0]) return;
    if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(6, m_selectedName);
}

// Turns a point into a member of the list, or null outside it or while the window isn't active.
// The result points into the team's own list, so it should be used at once and not kept across a
// change of members.
const CTeamMember* CTeamWindow::MemberAtMouse(int32_t mx, int32_t my) {
    CTeam* team = Team();
    if (!team || !IsActive()) return nullptr;
    if (!(m_x + 6 < mx && mx < m_x + 217 && m_y + kRowTop < my && my < m_y + 202)) return nullptr;
    // Rows are 30 high from 22 below the window's top. A point 85 below it gives (85 - 22) / 30 =
    // row 2; with the list scrolled by 3 that is index 5, the sixth member.
    const int32_t row = (my - m_y - kRowTop) / kTeamRowHeight;
    if (row < 0 || row >= TEAM_VISIBLE_ROWS) return nullptr;
    const int32_t index = row + (m_scrollBar ? int32_t(m_scrollBar->GetScrollPos()) : 0);
    if (index < 0 || size_t(index) >= team->Count()) return nullptr;
    return &*std::next(team->Members().begin(), index);
}

// Handles a click on a row's mark for the mini window. It returns -1 when the click is not a
// toggle and must go on to selecting the row, 0 when the mini window was told, and 1 when the mark
// changed but there is no mini window.
int CTeamWindow::ToggleMiniRow(int32_t mx, int32_t my) {
    CAniObject* icon = m_rowImages[kShownIcon].get();
    const int32_t width = icon ? icon->GetWidth() : kMarkSize, height = icon ? icon->GetHeight() : kMarkSize;
    if (mx < m_x + 191 || mx >= m_x + 191 + width) return -1;
    for (int32_t i = 0; i < TEAM_VISIBLE_ROWS; ++i) {
        // Marks repeat with the rows: the one in row 2 begins 93 below the window's top and, with
        // the fallback size of 16, ends before 109. Between marks no row matches and the click
        // falls through.
        const int32_t top = m_y + kTeamRowHeight * i + 33;
        if (my < top || my >= top + height) continue;
        const CTeamMember* found = MemberAtMouse(mx, my);
        CTeam* team = Team();
        // MemberAtMouse gives a read-only member, so the team is asked again by name for one that
        // can be changed.
        CTeamMember* member = found && team ? team->FindMember(found->m_name) : nullptr;
        // Only a toggle ends the click: on the player's own mark, or on one
        // of a member away, the click selects the row as any other.
        if (!member || member->m_state != 3 || std::strcmp(member->m_name, OwnName()) == 0) return -1;
        member->m_shown = member->m_shown ? 0 : 1;
        auto* mini = g_pWindowMgr
                         ? dynamic_cast<IMiniTeamWindow*>(g_pWindowMgr->FindWindowByName("MINI_TEAM_WINDOW"))
                         : nullptr;
        if (!mini) return 1;
        if (member->m_shown)
            mini->AddMember(member->m_name);
        else
            mini->RemoveMember(member->m_name);
        return 0;
    }
    return -1;
}

bool CTeamWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) {
        // A release that is no click on the control is passed to the control itself. The null in
        // the last argument marks the event as the control's own, not one to route further.
        if (!IsClickOn(control, x, y)) return control->OnControlEvent(button, x, y, nullptr);
        if (control == m_titleButtons.close) {
            if (m_mode == 0 && m_inviteeKnown) {
                GameSession().SendTeamCancelInvite(m_inviteeName);
                // The form is cleared even though the mode stays 0: a later
                // close would otherwise withdraw the invitation again.
                m_mode = -1;
                SetMode(0, true);
            }
            // Closing hides the window in either mode; in mode 1 the team itself is left as it is.
            Hide();
            SetActive(false, false);
            return true;
        }
        if (m_titleButtons.Owns(control)) return !m_titleButtons.Click(this, control, x, y);
        if (control == m_share) {
            OpenQuestionBox(TEAM_BOX_SHARE_MODE, GetTableText(kTeamTexts, kShareQuestionRow), true);
            return false;
        }
        if (control == m_create) {
            CreateTeam();
            return false;
        }
        CTeam* team = Team();
        // The selection is a copied name and may outlive the member. Unless the team still has
        // that name, nothing is sent and the stale selection is cleared.
        const bool selected = m_selectedName[0] && team && team->HasMember(m_selectedName);
        if (control == m_memberButtons[TEAM_CHANGE] || control == m_memberButtons[TEAM_BAN]) {
            if (!selected)
                m_selectedName[0] = 0;
            else if (control == m_memberButtons[TEAM_CHANGE])
                GameSession().SendTeamChangeLeader(m_selectedName);
            else
                GameSession().SendTeamRemoveMember(m_selectedName);
            return false;
        }
        if (control == m_memberButtons[TEAM_BREAK]) {
            OpenQuestionBox(TEAM_BOX_BREAK_UP, GetTableText(kTeamTexts, kBreakUpRow), true);
            // Like the share button, this only opens a question; the request is sent from
            // HandleAnswer after an OK.
            return false;
        }
        if (control == m_memberButtons[TEAM_WITHDRAW]) {
            if (PlayerChar()) GameSession().SendTeamRemoveMember(OwnName());
            return false;
        }
        if (control == m_memberButtons[TEAM_TALK]) {
            Talk();
            return false;
        }
        if (control == GetNameBox() && m_mode == 0) OpenNameBox();
        return control->OnControlEvent(button, x, y, nullptr);
    }
    // Brings the rectangle up to date with the window's position before the hit test below relies
    // on it.
    UpdateRect();
    // The marks are tried before row selection, since they lie inside the rows and a toggle must
    // not also select the member.
    if (m_mode == 1)
        if (const int ended = ToggleMiniRow(x, y); ended >= 0) return ended != 0;
    if (IsActive() && HitTest(x, y)) {
        if (m_mode == 0) {
            const int32_t rx = x - m_x, ry = y - m_y;
            // The two squares stand where DrawForm draws the radio mark, at 155 and 175 below the
            // top, so both places must move together. The choice is sent only when the team is
            // created.
            if (rx >= 35 && rx <= 51 && ry >= 155 && ry <= 171) m_sharingChoice = 0;
            if (rx >= 35 && rx <= 51 && ry >= 175 && ry <= 191) m_sharingChoice = 1;
        } else if (const CTeamMember* member = MemberAtMouse(x, y)) {
            TeamCopyName(m_selectedName, member->m_name);
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CTeamWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    UpdateRect();
    if (!IsActive() || !HitTest(x, y)) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    if (const CTeamMember* member = MemberAtMouse(x, y)) {
        // The row is selected first because Talk takes its partner from m_selectedName.
        TeamCopyName(m_selectedName, member->m_name);
        Talk();
    }
    return false;
}

bool CTeamWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    m_titleButtons.FreeOnHover(this, x, y);
    return CBaseWindow::OnMouseMove(button, x, y, nullptr);
}

// ---- Drawing ----

std::string CTeamWindow::HoverText(const CTeamMember& member) {
    // What is told depends on the member's state: the last time seen for 0, a place for 1 and 2,
    // coordinates for 3. An unknown state gives an empty text, which Update doesn't show.
    switch (member.m_state) {
        case 0: {
            const plat::LocalTime t = plat::ToLocalTime(member.m_time);
            return FormatTableText(GetTableText(kTeamTexts, kSeenRow),
                                   {t.year, t.month, t.day, t.hour, t.minute, t.second});
        }
        case 1:
            return FormatTableText(GetTableText(kTeamTexts, kPlaceRow), {member.m_location});
        case 2:
            return FormatTableText(GetTableText(kTeamTexts, kOnTheWayRow), {member.m_location});
        case 3:
            return FormatTableText("(%u,%u)", {unsigned(member.m_x), unsigned(member.m_y)});
        default:
            return "";
    }
}

bool CTeamWindow::Update() {
    if (!CBaseWindow::Update()) return false;
    if (!IsDrawOn()) return true;
    // Read anew on every update, so the text follows the mouse, the scrolling and changes in the
    // list.
    const CTeamMember* member = MemberAtMouse(WindowMouseX(), WindowMouseY());
    if (!member) return true;
    const std::string text = HoverText(*member);
    if (!text.empty())
        if (ICursorObject* cursor = WindowCursor()) cursor->SetText(text.c_str(), kWhite);
    return true;
}

void CTeamWindow::DrawForm() {
    if (m_formImage) {
        DrawDirection(m_formImage.get(), 2, m_x + 33, m_y + 86);
        CEditBox* box = GetNameBox();
        // The field's picture shows whether the box has the keyboard: direction 0 while it does,
        // 14 otherwise.
        DrawDirection(m_formImage.get(), box && box->IsActiveFlag() ? 0 : 14, m_x + 45, m_y + 91);
    }
    const std::string title =
        m_inviteeKnown && !m_eventDisplay
            ? FormatTableText(GetTableText(kTeamTexts, kFormTitleInviteeRow), {m_inviteeName})
            : std::string(GetTableText(kTeamTexts, kFormTitleRow));
    // Centred on x + 122, counting 6 for each byte of the text: a title of 20 bytes starts at 122
    // - 60 = 62.
    DrawItemText(m_x + 122 - 3 * int32_t(title.size()), m_y + 62, title, kWhite);
    if (!m_eventDisplay) DrawImageAt(m_radioImage.get(), m_x + 35, m_y + (m_sharingChoice == 0 ? 155 : 175));
    DrawItemText(m_x + 61, m_y + 158, GetTableText(kTeamTexts, kModeRows[0]), kWhite);
    DrawItemText(m_x + 61, m_y + 178, GetTableText(kTeamTexts, kModeRows[1]), kWhite);
}

void CTeamWindow::DrawMembers() {
    CTeam* team = Team();
    if (!team) return;
    const int32_t first = m_scrollBar ? std::max(0, int32_t(m_scrollBar->GetScrollPos())) : 0;
    const char* own = OwnName();
    int32_t index = 0, row = 0;
    for (const CTeamMember& member : team->Members()) {
        // The count goes up for skipped members too, so past this line it is the member's number
        // from 1. Scrolled by 3, the first row drawn is number 4.
        if (index++ < first) continue;
        if (row >= TEAM_VISIBLE_ROWS) break;
        // The top of this row's 30-high band; the offsets below are measured from it. They must
        // stay in step with the areas MemberAtMouse and ToggleMiniRow test.
        const int32_t t = m_y + kTeamRowHeight * row++;
        if (m_selectedName[0] && std::strcmp(member.m_name, m_selectedName) == 0)
            DrawImageAt(m_highlight.get(), m_x + 34, t + 23);
        const uint8_t direction = member.m_state == 0 ? 0 : member.m_state == 3 ? 14 : 2;
        const uint32_t colour = member.m_state == 0 ? kBlack : member.m_leader ? kTeamYellow : kWhite;
        DrawItemText(m_x + 89 - 3 * Length(member.m_name), t + 30, member.m_name, colour);
        const int32_t type = GetCharTypeIndex(member.m_resourceId);
        DrawDirection(CharTypePortrait(m_classIcons, type), direction, m_x + 7, t + 24);
        if (member.m_leader) DrawImageAt(m_rowImages[kLeaderMark].get(), m_x + 6, t + 23);
        if (member.m_flagA) DrawImageAt(m_rowImages[kFlagIcon].get(), m_x + 147, t + 33);
        DrawDirection(m_rowImages[kToggleIcon].get(), member.m_flagB ? 2 : 0, m_x + 169, t + 33);
        if (std::strcmp(member.m_name, own) != 0) {
            CAniObject* icon = m_rowImages[member.m_shown ? kShownIcon : kHiddenIcon].get();
            if (icon) {
                // The mark looks different for a member not in state 3, where a click can't toggle
                // it either. The image is shared by the rows, so its colour is put back after
                // drawing or the next rows would inherit it.
                if (member.m_state != 3) icon->SetColor(1, 0);
                DrawImageAt(icon, m_x + 191, t + 33);
                if (member.m_state != 3) icon->SetColor(0, 0);
            }
        }
        if (m_gauge) {
            // The server may send more than 100 percent; the gauge never grows past its picture.
            const int32_t percent = std::min<int32_t>(member.m_gauge, 100);
            m_gauge->m_clipOn = 1;
            // The gauge is drawn whole and cut off on the right: 120 wide at 45 percent shows 120
            // * 45 / 100 = 54. Clipping is switched off again after the draw, since the same image
            // serves the next row.
            m_gauge->m_clip = AniRect{m_x + 41, t + 48, m_x + 41 + m_gauge->GetWidth() * percent / 100,
                                      t + 48 + m_gauge->GetHeight()};
            DrawImageAt(m_gauge.get(), m_x + 41, t + 48);
            m_gauge->m_clipOn = 0;
        }
        const std::string number = std::to_string(index);
        // Aligned to the right at 6 per digit: "7" starts at 26 and "12" at 20, and both end at
        // 32.
        DrawItemText(m_x + 32 - 6 * int32_t(number.size()), t + 22, number, kWhite);
    }
}

bool CTeamWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The page is drawn by the function passed in, with the name box and the information box named
    // as the dialogs that belong above it.
    DrawUnderDialogs(this, {GetNameBox(), GetInfoBox()}, [this] {
        if (m_mode == 0) {
            DrawForm();
            return;
        }
        if (m_mode != 1) return;
        // Shown by an event to explain the window: no members, no name.
        if (!m_eventDisplay) {
            DrawMembers();
            // Centred at 6 per byte: a name of 10 bytes starts at 3 * 28 = 84 and is 60 wide, so
            // its middle is at 114. The label below uses 42 in the same way, for a middle at 126.
            DrawItemText(m_x + 3 * (38 - Length(m_teamName)), m_y + 7, m_teamName, kWhite);
        }
        // During an event the label of mode 0 is shown whatever the team's real setting.
        const char* label = GetTableText(kTeamTexts, kModeRows[m_shareMode == 1 && !m_eventDisplay ? 1 : 0]);
        DrawItemText(m_x + 3 * (42 - Length(label)), m_y + 210, label, kWhite);
    });
    return true;
}
