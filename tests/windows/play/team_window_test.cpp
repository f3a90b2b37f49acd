// The team window in the player's window set: the invitation questions, the
// name form and its requests, the member list and its buttons, the
// mini-window marks and the pointer's texts, each through the input queue
// with the server's team records posted to the window as the handler posts
// them; and the mini team window's rows (adding, dragging with Ctrl, the
// screen's edges, Delete).
#include "windows/play/team_window.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/main_mgr.h"
#include "data/text_format.h"
#include "net/handlers/record_text.h"
#include "net/handlers/window_records.h"
#include "tests/support/player_clicks.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "windows/play/mini_team_window.h"

namespace {

using namespace itemwin;
using chattest::Request;
using chattest::Text;
using chattest::operator+;
using Bytes = chattest::Bytes;

constexpr uint32_t kTeamBram = 40;

// The chat's texts with formats in the rows the team window formats.
std::map<int, std::vector<std::string>> TeamTexts() {
    auto tables = chattest::ChatTexts();
    tables[14][80] = "Team with %s";
    tables[14][82] = "%04d-%02d-%02d %02d:%02d:%02d";
    tables[14][83] = "at %s";
    tables[14][84] = "to %s";
    tables[14][93] = "%s said yes";
    tables[14][94] = "%s joins";
    tables[14][95] = "%s invites you";
    return tables;
}

CPartyMember Member(const char* name, uint8_t form, uint8_t kind = 0) {
    CPartyMember m;
    CopyRecordText(m.m_name, name);
    m.m_kind = kind;
    m.m_detailForm = form;
    m.m_value = CHAR_PLAYER_BASE;
    return m;
}

class TeamWindowTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        m_team = Hud<CTeamWindow>(HUD_TEAM);
        m_mini = Hud<CMiniTeamWindow>(HUD_MINI_TEAM);
        ASSERT_TRUE(m_team && m_mini);
        m_bram = MakeOtherPlayer(kTeamBram, "Bram");
        ASSERT_TRUE(m_bram);
        // Plain faces: the buttons take clicks without pictures.
        for (int i = 0; i < TEAM_MEMBER_BUTTONS; ++i) m_team->GetMemberButton(i)->SetImage(20, 20, "");
        for (CButton* button :
             {m_team->GetCreateButton(), m_team->GetShareButton(), m_team->TitleButtons().detach,
              m_team->TitleButtons().detached, m_team->TitleButtons().close})
            button->SetImage(10, 10, "");
        m_team->SetPosition(100, 100);
        m_team->Show();
        m_team->SetActive(true, false);
        Sent();
    }
    // A record of the server's team message, delivered in the next frame.
    void Post(std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        PostMessageTo(0, m_team, 0, id, std::move(record), nullptr);
        m_driver.Frame();
    }
    void PostText(uint32_t id, uint8_t form, const char* text, uint8_t value = 0) {
        auto record = std::make_unique<CTeamTextMsg>(id);
        record->m_form = form;
        CopyRecordText(record->m_text, text);
        record->m_value = value;
        Post(std::move(record));
    }
    void PostName(uint32_t id, const char* name) {
        auto record = std::make_unique<CWindowNameMsg>(id);
        CopyRecordText(record->m_name, name);
        Post(std::move(record));
    }
    void PostMember(const CPartyMember& member, uint32_t id = MSG_TEAM_ADD_MEMBER) {
        auto record = std::make_unique<CTeamMemberMsg>(id);
        record->m_member = member;
        Post(std::move(record));
    }
    // A team "Crew" with the player as leader and the named members (state 3).
    void FormTeam(std::initializer_list<const char*> others) {
        PostText(MSG_TEAM_NAME, 4, "Crew", 0);
        PostMember(Member("Me", 3));
        for (const char* name : others) PostMember(Member(name, 3));
        PostName(MSG_TEAM_PROMOTE, "Me");
        Sent();
    }
    // Answers a question or notice box by its button.
    void Answer(CMessageBox* box, bool ok) {
        ASSERT_TRUE(box);
        CButton* button = ok ? box->GetOkButton() : box->GetCancelButton();
        button->SetImage(20, 20, "");
        Click(button);
    }
    void Click(CBaseWindow* control) {
        ASSERT_TRUE(control && control->IsVisibleInTree());
        m_driver.Click(0, control->GetX() + 3, control->GetY() + 3);
        m_driver.Frame(2);
    }
    void ClickAt(int32_t x, int32_t y) {
        m_driver.Click(0, x, y);
        m_driver.Frame(2);
    }
    // The top left of member row i.
    int32_t RowY(int i) const { return 100 + 30 * i + 23; }
    CMessageBox* QuestionBox(uint32_t id) {
        return dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", id));
    }
    static std::string BoxText(CMessageBox* box) {
        return box && !box->Text().Row(0).empty() ? box->Text().Row(0).front().text : "";
    }
    std::vector<std::string> MemberNames() {
        std::vector<std::string> out;
        for (const CTeamMember& m : Data()->Party().Members()) out.push_back(m.m_name);
        return out;
    }

    qmtest::ScopedTextTables m_teamTexts{TeamTexts()};
    CTeamWindow* m_team = nullptr;
    CMiniTeamWindow* m_mini = nullptr;
    CChar* m_bram = nullptr;
};

TEST_F(TeamWindowTest, TheWindowIsMadeWithThePlayersSetWithoutATeam) {
    EXPECT_EQ(m_team->Mode(), 0);
    EXPECT_EQ(m_team->GetTeamState(), 0);
    for (int i = 0; i < TEAM_MEMBER_BUTTONS; ++i) EXPECT_FALSE(m_team->GetMemberButton(i)->IsVisibleInTree());
    EXPECT_FALSE(m_team->GetNameBox()->IsVisibleInTree());
    EXPECT_FALSE(m_team->GetCreateButton()->IsVisibleInTree());
    EXPECT_EQ(dynamic_cast<ITeamInvite*>(m_driver.Mgr().FindWindowByName("TEAM_WINDOW")), m_team);
    EXPECT_EQ(CTeam::s_pDisplay, static_cast<ITeamDisplay*>(m_mini));
}

// The team list changed while the window was away (the player's team
// formed); an event command that opens it (58: "TEAM_WINDOW" opened in its
// own way) shows the team as it is now.
TEST_F(TeamWindowTest, AnEventCommandOpensTheWindowWithTheTeamReadAgain) {
    m_team->Hide();
    CTeam& team = Data()->Party();
    team.SetTeam("Crew", 1);
    for (const char* name : {"Ardent", "Bram"}) {
        CPartyMember member;
        CopyRecordText(member.m_name, name);
        team.AddOrUpdateMember(member);
    }
    ASSERT_STREQ(m_team->TeamName(), "");
    CBaseWindow* window = m_driver.Mgr().FindWindowByName("TEAM_WINDOW");
    ASSERT_EQ(window, m_team);
    auto* shown = dynamic_cast<IEventShownWindow*>(window);
    ASSERT_TRUE(shown);
    shown->OpenForEvent();
    EXPECT_TRUE(m_team->IsDrawOn());
    EXPECT_STREQ(m_team->TeamName(), "Crew");
    EXPECT_EQ(m_team->MemberCount(), 2);
}

// An invitation is asked in a box; either answer goes out and hides the
// window. In a team it is refused at once and nothing shows.
TEST_F(TeamWindowTest, InvitationsAreAskedOrRefusedInATeam) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        m_team->Show();
        PostText(MSG_TEAM_TEXT, 1, "Bram");
        CMessageBox* box = QuestionBox(TEAM_BOX_INVITATION);
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), "Bram invites you");
        Answer(box, ok);
        EXPECT_EQ(
            Sent(),
            (std::vector<Bytes>{Request(46, 2, Text("Bram") + Bytes{uint8_t(ok ? 1 : 0)} + Text("Me"))}));
        EXPECT_FALSE(m_team->IsVisibleInTree());
    }
    FormTeam({"Bram"});
    std::vector<CBaseWindow*> boxes;
    const int32_t before = m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes);
    PostText(MSG_TEAM_TEXT, 1, "Cid");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 2, Text("Cid") + Bytes{0} + Text("Me"))}));
    EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), before);
}

// Two invitations are two boxes on the screen: each answer goes to the
// player whose box it is, not to whoever invited last.
TEST_F(TeamWindowTest, EachInvitationBoxAnswersItsOwnInviter) {
    PostText(MSG_TEAM_TEXT, 1, "Bram");
    PostText(MSG_TEAM_TEXT, 1, "Cid");
    std::vector<CBaseWindow*> boxes;
    ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 2);
    auto boxOf = [&](const char* text) -> CMessageBox* {
        for (CBaseWindow* window : boxes)
            if (auto* box = dynamic_cast<CMessageBox*>(window); box && BoxText(box) == text) return box;
        return nullptr;
    };
    // The later box lies on top: the player answers it first.
    Answer(boxOf("Cid invites you"), false);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 2, Text("Cid") + Bytes{0} + Text("Me"))}));
    Answer(boxOf("Bram invites you"), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 2, Text("Bram") + Bytes{1} + Text("Me"))}));
}

// The player moves the later invitation aside and answers the one under it:
// the answered box goes, and the later one stays the window's pending
// question, which the server's close-reply then takes away.
TEST_F(TeamWindowTest, AnAnsweredInvitationGoesAndTheLaterOneStaysPending) {
    PostText(MSG_TEAM_TEXT, 1, "Bram");
    PostText(MSG_TEAM_TEXT, 1, "Cid");
    std::vector<CBaseWindow*> boxes;
    ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 2);
    CMessageBox* bram = nullptr;
    CMessageBox* cid = nullptr;
    for (CBaseWindow* window : boxes) {
        auto* box = dynamic_cast<CMessageBox*>(window);
        (BoxText(box) == "Cid invites you" ? cid : bram) = box;
    }
    ASSERT_TRUE(bram && cid);
    ASSERT_EQ(m_team->GetPendingBox(), cid);
    // Cid's box lies over Bram's: dragged down by its picture.
    cid->SetSize(200, 40);
    const int32_t x = cid->GetX() + 150, y = cid->GetY() + 30;
    m_driver.Press(0, x, y);
    m_driver.Frame();
    m_driver.MoveTo(x, y + 200);
    m_driver.Frame();
    m_driver.Release(0, x, y + 200);
    m_driver.Frame();
    ASSERT_GT(cid->GetY(), bram->GetY() + 100);

    Answer(bram, true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 2, Text("Bram") + Bytes{1} + Text("Me"))}));
    EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 1);
    EXPECT_EQ(m_team->GetPendingBox(), cid);
    Post(std::make_unique<CSignalMsg>(MSG_TEAM_FORM3));
    m_driver.Frame();
    EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 0);
}

// The invited player said yes: the form opens for the two; the name goes
// out with the sharing choice; an empty name is refused; close withdraws.
TEST_F(TeamWindowTest, TheNameFormCreatesTheTeamWithTheInvitee) {
    PostText(MSG_TEAM_TEXT, 2, "Bram");
    EXPECT_EQ(BoxText(m_team->GetInfoBox()), "Bram said yes");
    EXPECT_TRUE(m_team->GetInfoBox()->IsDrawOn());
    EXPECT_TRUE(m_team->HasPendingInvitee());
    EXPECT_STREQ(m_team->PendingInvitee(), "Bram");
    ASSERT_TRUE(m_team->GetNameBox()->IsVisibleInTree());
    Answer(m_team->GetInfoBox(), true);
    EXPECT_FALSE(m_team->GetInfoBox()->IsDrawOn());

    // Nothing typed: the refusal, nothing sent.
    Click(m_team->GetCreateButton());
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_driver.Mgr().FindWindowByName("MESSAGE_BOX"));

    // The second spot picks sharing 1; the name stops at 17 characters.
    ClickAt(100 + 40, 100 + 180);
    EXPECT_EQ(m_team->SharingChoice(), 1);
    // The click on the name box takes the keyboard from the chat line and
    // the headword box, which stay drawn but take no input.
    std::vector<CBaseWindow*> chat;
    for (const char* name : {"CHATWIN", "HEADWORDWIN"}) {
        CBaseWindow* window = m_driver.Mgr().FindWindowByName(name);
        ASSERT_TRUE(window) << name;
        window->Show();
        window->SetActive(true, false);
        chat.push_back(window);
    }
    Click(m_team->GetNameBox());
    for (CBaseWindow* window : chat) {
        EXPECT_TRUE(window->IsDrawOn()) << window->GetName();
        EXPECT_FALSE(window->IsInputOn()) << window->GetName();
        EXPECT_FALSE(window->IsActive()) << window->GetName();
    }
    EXPECT_TRUE(m_team->GetNameBox()->IsActive());
    m_driver.Type("TheLongestTeamNameEver");
    m_driver.Frame();
    Click(m_team->GetCreateButton());
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{Request(46, 3, Text("Bram") + Text("TheLongestTeamNam") + Bytes{1})}));

    // The pointer that worked the form freed the window; closing it
    // withdraws the invitation and clears it.
    ASSERT_TRUE(m_team->TitleButtons().close->IsVisibleInTree());
    Click(m_team->TitleButtons().close);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 9, Text("Bram"))}));
    EXPECT_FALSE(m_team->HasPendingInvitee());
    EXPECT_FALSE(m_team->IsVisibleInTree());
}

// Escape on the name form, once the invitee said yes, takes the close
// button's way: the invitation is taken back (the server would otherwise
// keep the invitee waiting for a team that is never made) and the form is
// cleared, so the window shown again names no one.
TEST_F(TeamWindowTest, EscapeOnTheNameFormTakesTheInvitationBackAsCloseDoes) {
    PostText(MSG_TEAM_TEXT, 2, "Bram");
    Answer(m_team->GetInfoBox(), true);
    ASSERT_TRUE(m_team->GetNameBox()->IsVisibleInTree());
    // The pointer that works the form frees the window, which Escape then
    // puts away (docked, it stays).
    ClickAt(100 + 40, 100 + 160);
    ASSERT_EQ(m_team->SharingChoice(), 0);
    Sent();
    qmtest::PlayerEscape(m_driver);
    m_driver.Frame();
    EXPECT_FALSE(m_team->IsVisibleInTree());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 9, Text("Bram"))}));
    EXPECT_FALSE(m_team->HasPendingInvitee());

    // Shown again, its close withdraws nothing more.
    m_team->Show();
    m_team->SetActive(true, false);
    ClickAt(100 + 40, 100 + 160);
    qmtest::PlayerEscape(m_driver);
    m_driver.Frame();
    EXPECT_TRUE(Sent().empty());
}

// Docked, the window's detach button is pressed by the pointer that comes to
// rest on it (detached, 4), then the detached button (docked again, 2); the
// pointer that moves on over the window frees it (its close button shows).
TEST_F(TeamWindowTest, TheDetachButtonsAnswerThePointerRestingOnThem) {
    ASSERT_EQ(m_team->GetStateValue(), WINDOW_STATE_DOCKED);
    ASSERT_TRUE(m_team->TitleButtons().detach->IsVisibleInTree());
    Click(m_team->TitleButtons().detach);
    EXPECT_EQ(m_team->GetStateValue(), WINDOW_STATE_DETACHED);
    ASSERT_TRUE(m_team->TitleButtons().detached->IsVisibleInTree());
    EXPECT_FALSE(m_team->TitleButtons().detach->IsVisibleInTree());
    Click(m_team->TitleButtons().detached);
    EXPECT_EQ(m_team->GetStateValue(), WINDOW_STATE_DOCKED);
    EXPECT_TRUE(m_team->TitleButtons().detach->IsVisibleInTree());
    MouseAt(100 + 60, 100 + 60);
    EXPECT_EQ(m_team->GetStateValue(), WINDOW_STATE_FREE);
    EXPECT_TRUE(m_team->TitleButtons().close->IsVisibleInTree());
}

// In a team an accepted invitation adds the player (46/4); an unknown name
// is shown but remembered nowhere.
TEST_F(TeamWindowTest, AnAcceptedInvitationInATeamAddsTheKnownPlayer) {
    FormTeam({});
    PostText(MSG_TEAM_TEXT, 2, "Nobody");
    EXPECT_EQ(BoxText(m_team->GetInfoBox()), "Nobody joins");
    EXPECT_TRUE(Sent().empty());
    PostText(MSG_TEAM_TEXT, 2, "Bram");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 4, Text("Bram"))}));
    EXPECT_FALSE(m_team->GetNameBox()->IsVisibleInTree());
}

// The team's page: the leader's six buttons and their requests, the list's
// scroll range, and leaving the team.
TEST_F(TeamWindowTest, TheLeadersButtonsSendTheirRequests) {
    FormTeam({"Bram"});
    EXPECT_EQ(m_team->Mode(), 1);
    EXPECT_STREQ(m_team->TeamName(), "Crew");
    EXPECT_TRUE(m_team->IsLeader());
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Me", "Bram"}));
    EXPECT_EQ(m_team->GetScrollBar()->GetMaximum(), 0) << "fewer than six rows do not scroll";
    const int32_t leaderX[TEAM_MEMBER_BUTTONS] = {200, 170, 140, 110, 80, 50};
    for (int i = 0; i < TEAM_MEMBER_BUTTONS; ++i) {
        EXPECT_TRUE(m_team->GetMemberButton(i)->IsVisibleInTree()) << i;
        EXPECT_EQ(m_team->GetMemberButton(i)->GetX(), 100 + leaderX[i]) << i;
        EXPECT_EQ(m_team->GetMemberButton(i)->GetY(), 330) << i;
    }
    EXPECT_TRUE(m_team->GetShareButton()->IsVisibleInTree());

    // Change and ban need a selected member: without one nothing goes out.
    Click(m_team->GetMemberButton(TEAM_CHANGE));
    Click(m_team->GetMemberButton(TEAM_BAN));
    EXPECT_TRUE(Sent().empty());
    ClickAt(150, RowY(1) + 5);
    EXPECT_STREQ(m_team->SelectedName(), "Bram");
    Click(m_team->GetMemberButton(TEAM_CHANGE));
    Click(m_team->GetMemberButton(TEAM_BAN));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 7, Text("Bram")), Request(46, 6, Text("Bram"))}));

    // Withdraw goes at once; break-up asks first.
    Click(m_team->GetMemberButton(TEAM_WITHDRAW));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 6, Text("Me"))}));
    Click(m_team->GetMemberButton(TEAM_BREAK));
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(QuestionBox(TEAM_BOX_BREAK_UP));
    Answer(QuestionBox(TEAM_BOX_BREAK_UP), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 6, Text("Me"))}));
    // Answered, a question leaves the screen: no second OK sends again.
    EXPECT_EQ(QuestionBox(TEAM_BOX_BREAK_UP), nullptr);

    // The sharing question is one box, asked again; OK sends the other mode.
    Click(m_team->GetShareButton());
    CMessageBox* share = QuestionBox(TEAM_BOX_SHARE_MODE);
    ASSERT_TRUE(share);
    share->Hide();
    Click(m_team->GetShareButton());
    EXPECT_EQ(QuestionBox(TEAM_BOX_SHARE_MODE), share);
    Answer(share, true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 10, Bytes{1})}));
    EXPECT_EQ(QuestionBox(TEAM_BOX_SHARE_MODE), nullptr);

    // Seven members scroll by one.
    for (const char* name : {"A", "B", "C", "D", "E"}) PostMember(Member(name, 1));
    EXPECT_EQ(m_team->MemberCount(), 7);
    EXPECT_EQ(m_team->GetScrollBar()->GetMaximum(), 1);

    // Another leader: the player keeps info, withdraw and talk.
    PostName(MSG_TEAM_PROMOTE, "Bram");
    EXPECT_FALSE(m_team->IsLeader());
    EXPECT_EQ(MemberNames().front(), "Bram");
    for (int i : {TEAM_BAN, TEAM_BREAK, TEAM_CHANGE})
        EXPECT_FALSE(m_team->GetMemberButton(i)->IsVisibleInTree());
    EXPECT_EQ(m_team->GetMemberButton(TEAM_INFO)->GetX(), 300);
    EXPECT_EQ(m_team->GetMemberButton(TEAM_TALK)->GetX(), 240);
    EXPECT_FALSE(m_team->GetShareButton()->IsVisibleInTree());

    // The player's own leaving ends the team page and empties the list.
    PostName(MSG_TEAM_REMOVE_MEMBER, "Me");
    EXPECT_EQ(m_team->Mode(), 0);
    EXPECT_TRUE(MemberNames().empty());
    EXPECT_STREQ(m_team->TeamName(), "");
}

// The sharing and break-up questions belong to the window: closing the
// window takes them with it, so no later OK breaks up a team or changes its
// sharing from a window the player has closed. An invitation's question is
// not the window's: it stays while the window is hidden and still answers.
TEST_F(TeamWindowTest, TheWindowsQuestionsCloseWithItButNotAnInvitation) {
    FormTeam({"Bram"});
    std::vector<CBaseWindow*> boxes;
    for (const uint32_t question : {TEAM_BOX_SHARE_MODE, TEAM_BOX_BREAK_UP}) {
        SCOPED_TRACE(question);
        m_team->Show();
        m_driver.Frame();
        // The player brings the window forward with a click on its title and
        // frees it with the pointer, then asks.
        ClickAt(100 + 120, 100 + 8);
        ASSERT_TRUE(m_team->IsActive());
        MouseAt(100 + 60, 100 + 60);
        Click(question == TEAM_BOX_SHARE_MODE ? m_team->GetShareButton()
                                              : m_team->GetMemberButton(TEAM_BREAK));
        ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 1);
        ASSERT_TRUE(QuestionBox(question));
        // Under it the window takes nothing but its close button: the other
        // question is not asked.
        Click(question == TEAM_BOX_SHARE_MODE ? m_team->GetMemberButton(TEAM_BREAK)
                                              : m_team->GetShareButton());
        EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 1);
        Click(m_team->TitleButtons().close);
        EXPECT_FALSE(m_team->IsVisibleInTree());
        EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 0);
        EXPECT_TRUE(Sent().empty());
    }

    // Out of the team, the window hidden: an invitation asks and answers.
    PostName(MSG_TEAM_REMOVE_MEMBER, "Me");
    ASSERT_EQ(m_team->Mode(), 0);
    PostText(MSG_TEAM_TEXT, 1, "Cid");
    m_team->Hide();
    m_driver.Frame();
    CMessageBox* invitation = QuestionBox(TEAM_BOX_INVITATION);
    ASSERT_TRUE(invitation);
    EXPECT_TRUE(invitation->IsVisibleInTree());
    Answer(invitation, true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 2, Text("Cid") + Bytes{1} + Text("Me"))}));
}

// The sharing and break-up questions are the leader's of this team: the
// lead handed on, the player leaving or the team broken up takes them away,
// so that a late OK asks nothing of a team the player no longer leads.
TEST_F(TeamWindowTest, TheLeadersQuestionsGoWithTheLeadOrTheTeam) {
    struct Case {
        const char* what;
        std::function<void()> event;
    };
    const Case cases[] = {
        {"the lead handed on", [&] { PostName(MSG_TEAM_PROMOTE, "Bram"); }},
        {"the player left", [&] { PostName(MSG_TEAM_REMOVE_MEMBER, "Me"); }},
        {"the team broken up", [&] { Post(std::make_unique<CSignalMsg>(MSG_TEAM_FORM8)); }},
    };
    for (const Case& c : cases)
        for (const bool share : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(share ? "sharing" : "break-up");
            FormTeam({"Bram"});
            Click(share ? m_team->GetShareButton() : m_team->GetMemberButton(TEAM_BREAK));
            std::vector<CBaseWindow*> boxes;
            ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 1);
            c.event();
            m_driver.Frame();
            EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 0);
            EXPECT_TRUE(Sent().empty());
            PostName(MSG_TEAM_REMOVE_MEMBER, "Me");
            ASSERT_EQ(m_team->Mode(), 0);
        }
}

// Another window's box with the sharing question's id stays that window's:
// the sharing button asks in a box of its own.
TEST_F(TeamWindowTest, TheSharingQuestionTakesNoOtherWindowsBox) {
    auto* foreign = new CMessageBox(nullptr, true, true, false, 0);
    foreign->SetKindId(TEAM_BOX_SHARE_MODE);
    m_driver.Mgr().AddChild(foreign);
    foreign->Hide();
    FormTeam({"Bram"});
    Click(m_team->GetShareButton());
    EXPECT_FALSE(foreign->IsVisibleInTree());
    std::vector<CBaseWindow*> boxes;
    ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &boxes), 2);
    CMessageBox* share = nullptr;
    for (CBaseWindow* box : boxes)
        if (box != foreign) share = dynamic_cast<CMessageBox*>(box);
    ASSERT_TRUE(share && share->IsVisibleInTree());
    Answer(share, true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(46, 10, Bytes{1})}));
}

// The server hands the lead on: the new leader is the only one marked, so
// reading the team again (an event opens the window) finds that one leader.
TEST_F(TeamWindowTest, TheLeadHandedOnLeavesOneLeader) {
    FormTeam({"Ardent", "Bram"});
    auto leaders = [&] {
        std::vector<std::string> out;
        for (const CTeamMember& m : Data()->Party().Members())
            if (m.m_leader) out.push_back(m.m_name);
        return out;
    };
    ASSERT_EQ(leaders(), std::vector<std::string>{"Me"});
    for (const char* next : {"Bram", "Ardent", "Me"}) {
        SCOPED_TRACE(next);
        PostName(MSG_TEAM_PROMOTE, next);
        ASSERT_EQ(leaders(), std::vector<std::string>{next});
        EXPECT_EQ(MemberNames().front(), next);
        EXPECT_EQ(MemberNames().size(), 3u);
        m_team->Hide();
        dynamic_cast<IEventShownWindow*>(m_team)->OpenForEvent();
        EXPECT_EQ(m_team->IsLeader(), std::string(next) == "Me");
        EXPECT_EQ(leaders(), std::vector<std::string>{next});
    }
}

// An event shows the window in another mode to explain it: the six member
// buttons are laid out even for a member who does not lead; its end brings
// the team's mode and the member's three buttons back and hides the window.
TEST_F(TeamWindowTest, AnEventShowsTheWindowInAModeAndItsEndRestoresTheTeam) {
    PostText(MSG_TEAM_NAME, 4, "Crew", 0);
    PostMember(Member("Me", 3));
    PostMember(Member("Bram", 3));
    PostName(MSG_TEAM_PROMOTE, "Bram");
    ASSERT_EQ(m_team->Mode(), 1);
    ASSERT_FALSE(m_team->IsLeader());
    const int32_t x = m_team->GetX(), y = m_team->GetY();
    EXPECT_EQ(m_team->GetMemberButton(TEAM_INFO)->GetX(), x + 200);
    m_team->ShowForEvent(0);
    EXPECT_TRUE(m_team->IsVisibleInTree());
    EXPECT_TRUE(m_team->IsEventDisplay());
    EXPECT_EQ(m_team->Mode(), 0);
    EXPECT_EQ(m_team->GetMemberButton(TEAM_BAN)->GetX(), x + 200);
    EXPECT_EQ(m_team->GetMemberButton(TEAM_INFO)->GetX(), x + 110);
    EXPECT_EQ(m_team->GetMemberButton(TEAM_TALK)->GetY(), y + 230);
    m_team->EndEventDisplay();
    EXPECT_FALSE(m_team->IsEventDisplay());
    EXPECT_FALSE(m_team->IsVisibleInTree());
    EXPECT_EQ(m_team->Mode(), 1);
    EXPECT_STREQ(m_team->TeamName(), "Crew");
    EXPECT_EQ(m_team->GetMemberButton(TEAM_INFO)->GetX(), m_team->GetX() + 200);
}

// The mini-window mark: only another member in state 3 is toggled (and gets
// its mini row); the own row and other states only select.
TEST_F(TeamWindowTest, TheMiniWindowMarkTogglesOnlyPresentOthers) {
    FormTeam({"Bram"});
    PostMember(Member("Cid", 1));
    const int32_t markX = 100 + 191 + 2;
    struct Case {
        int row;
        const char* name;
        bool toggles;
        const char* selected;
    } cases[] = {{0, "Me", false, "Me"}, {1, "Bram", true, "Me"}, {2, "Cid", false, "Cid"}};
    // A click that toggles a mark ends there: the member is not selected too;
    // one that toggles nothing selects the row as any click in the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickAt(markX, 100 + 30 * c.row + 33 + 2);
        EXPECT_EQ(Data()->Party().FindMember(c.name)->m_shown, c.toggles ? 1 : 0);
        EXPECT_STREQ(m_team->SelectedName(), c.selected);
    }
    // Beside the mark the click selects the member.
    ClickAt(150, RowY(2) + 12);
    EXPECT_STREQ(m_team->SelectedName(), "Cid");
    ASSERT_EQ(m_mini->Rows().size(), 1u);
    EXPECT_STREQ(m_mini->Rows()[0].name, "Bram");
    // A state other than 3 takes the row away; 3 brings it back.
    PostMember(Member("Bram", 1), MSG_TEAM_UPDATE_MEMBER);
    EXPECT_TRUE(m_mini->Rows().empty());
    PostMember(Member("Bram", 3), MSG_TEAM_UPDATE_MEMBER);
    EXPECT_EQ(m_mini->Rows().size(), 1u);
    ClickAt(markX, RowY(1) + 12);
    EXPECT_TRUE(m_mini->Rows().empty());
    // The team's end empties the mini window.
    ClickAt(markX, RowY(1) + 12);
    Post(std::make_unique<CSignalMsg>(MSG_TEAM_FORM8));
    EXPECT_TRUE(m_mini->Rows().empty());
    EXPECT_EQ(m_team->Mode(), 0);
}

// A mini row taken away with Delete unmarks its member: the team window's
// mark says so, a character coming into view does not bring the row back,
// and one click on the mark shows it again.
TEST_F(TeamWindowTest, ADeletedMiniRowUnmarksItsMember) {
    FormTeam({"Bram"});
    const int32_t markX = 100 + 191 + 2;
    ClickAt(markX, RowY(1) + 12);
    ASSERT_EQ(m_mini->Rows().size(), 1u);
    const CMiniTeamWindow::Row row = m_mini->Rows()[0];
    MouseAt(row.x + 5, row.y + 5);
    m_driver.Click(0, row.x + 5, row.y + 5);
    m_driver.Frame();
    m_driver.Key(0x53, plat::VK_DELETE, true);
    m_driver.Frame();
    ASSERT_TRUE(m_mini->Rows().empty());
    EXPECT_EQ(Data()->Party().FindMember("Bram")->m_shown, 0);
    m_mini->AddAllMembers();
    EXPECT_TRUE(m_mini->Rows().empty());
    m_team->SetActive(true, false);
    ClickAt(markX, RowY(1) + 12);
    EXPECT_EQ(m_mini->Rows().size(), 1u);
}

// What the pointer shows over a member depends on its state; the time is
// the local calendar time.
TEST_F(TeamWindowTest, ThePointerShowsEachStatesDetail) {
    FormTeam({});
    CTeamMember m;
    m.m_state = 0;
    m.m_time = 1700000000u;
    const std::time_t seconds = std::time_t(m.m_time);
    const std::tm* local = std::localtime(&seconds);
    ASSERT_TRUE(local);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900,
                  local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    EXPECT_EQ(CTeamWindow::HoverText(m), expected);
    CopyRecordText(m.m_location, "Harbour");
    m.m_state = 1;
    EXPECT_EQ(CTeamWindow::HoverText(m), "at Harbour");
    m.m_state = 2;
    EXPECT_EQ(CTeamWindow::HoverText(m), "to Harbour");
    m.m_state = 3;
    m.m_x = 12;
    m.m_y = 345;
    EXPECT_EQ(CTeamWindow::HoverText(m), "(12,345)");

    // Through the window: the row under the pointer.
    CPartyMember far = Member("Bram", 1);
    CopyRecordText(far.m_text, "Harbour");
    PostMember(far);
    m_driver.MoveTo(150, RowY(1) + 5);
    m_driver.Frame(2);
    ASSERT_TRUE(m_team->MemberAtMouse(150, RowY(1) + 5));
    EXPECT_STREQ(m_team->MemberAtMouse(150, RowY(1) + 5)->m_name, "Bram");
    EXPECT_FALSE(m_team->MemberAtMouse(150, RowY(2) + 5)) << "no member in the third row";
    EXPECT_FALSE(m_team->MemberAtMouse(100 + 217, RowY(1) + 5)) << "the right edge is outside";
}

// ---- The mini team window ----

class MiniTeamTest : public TeamWindowTest {
protected:
    void SetUp() override {
        TeamWindowTest::SetUp();
        m_team->Hide();
        m_mini->RemoveAll();
        m_w = m_mini->RowWidth();
        m_h = m_mini->RowHeight();
    }
    void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, bool ctrl) {
        m_driver.Keys().SetKeyDown(plat::VK_CONTROL, ctrl);
        m_driver.Press(0, fromX, fromY);
        m_driver.Frame();
        m_driver.MoveTo(toX, toY);
        m_driver.Frame();
        m_driver.Release(0, toX, toY);
        m_driver.Frame();
        m_driver.Keys().SetKeyDown(plat::VK_CONTROL, false);
    }
    int32_t m_w = 0, m_h = 0;
};

TEST_F(MiniTeamTest, RowsStackOnceEachAndKeepTheirPlaces) {
    const int32_t y0 = CMiniTeamWindow::StartLine();
    m_mini->AddMember("Ann");
    m_mini->AddMember("Bob");
    m_mini->AddMember("Ann");
    m_mini->AddMember("Cid");
    ASSERT_EQ(m_mini->Rows().size(), 3u);
    EXPECT_EQ(m_mini->Rows()[2].y, y0 + 2 * m_h);
    m_mini->RemoveMember("Bob");
    EXPECT_STREQ(m_mini->Rows()[1].name, "Cid");
    EXPECT_EQ(m_mini->Rows()[1].y, y0 + 2 * m_h) << "the others stay where they were";
    EXPECT_EQ(m_mini->RowAt(10 + m_w, y0 + m_h), 0) << "edges belong to the first row";
}

TEST_F(MiniTeamTest, ACtrlDragSnapsOntoARowAndClampsAtTheEdge) {
    m_mini->AddMember("Ann");
    m_mini->AddMember("Bob");
    m_mini->Layout(0, 300, 300);  // Ann at (300, 300), Bob under it
    // Bob dragged to end 5 px above Ann, 20 px to the right: on top of Ann,
    // left-aligned, and the column follows.
    const int32_t bobY = 300 + m_h;
    const int32_t toY = 300 - m_h - 5;
    Drag(305, bobY + 2, 305 + 20, toY + 2, true);
    EXPECT_EQ(m_mini->Rows()[1].x, 300);
    EXPECT_EQ(m_mini->Rows()[1].y, 300 - m_h);
    EXPECT_EQ(m_mini->Rows()[0].x, 300);
    EXPECT_EQ(m_mini->Rows()[0].y, 300 - 2 * m_h);

    // Without Ctrl neither snapping nor clamping: the row only moves.
    m_mini->Layout(0, 300, 300);
    Drag(305, 302, 305 - 298, 302, false);
    EXPECT_EQ(m_mini->Rows()[0].x, 2);
    EXPECT_EQ(m_mini->Rows()[1].x, 300);
    // With Ctrl, x below 10 becomes 0.
    m_mini->Layout(0, 300, 300);
    Drag(305, 302, 305 - 295, 302, true);
    EXPECT_EQ(m_mini->Rows()[0].x, 0);
    EXPECT_EQ(m_mini->Rows()[1].x, 0);

    // Delete removes the pressed row; with none pressed it does nothing.
    m_driver.Click(0, 2, m_mini->Rows()[1].y + 2);
    m_driver.Frame();
    m_driver.Key(0x53, plat::VK_DELETE, true);
    m_driver.Frame();
    ASSERT_EQ(m_mini->Rows().size(), 1u);
    EXPECT_STREQ(m_mini->Rows()[0].name, "Ann");
    m_driver.Key(0x53, plat::VK_DELETE, true);
    m_driver.Frame();
    EXPECT_EQ(m_mini->Rows().size(), 1u);
}

// The running game scene as the mini window reaches it: what it is asked.
struct ActionsScene : CBaseObject, IGameSceneActions {
    ActionsScene() { SetKindId(0); }
    std::vector<std::string> calls;
    bool TryUseSkill(CChar* target, int32_t row) override {
        calls.push_back("use " + std::string(target ? target->GetInfo(nullptr) : "-") + " " +
                        std::to_string(row));
        return true;
    }
    void ActOnTarget(int32_t mode, CChar* target) override {
        calls.push_back("act " + std::to_string(mode) + " " + (target ? target->GetInfo(nullptr) : "-"));
    }
    bool ShowFloatingText(const char* text) override {
        calls.push_back(std::string("text ") + (text ? text : ""));
        return true;
    }
};

// A right click on a member's row acts on the member as the field's does:
// through the scene, which refuses a combo skill and waits while the player
// is busy; a member off the field is told.
TEST_F(MiniTeamTest, ARightClickOnARowActsOnTheMemberThroughTheScene) {
    ActionsScene scene;
    CMainMgr main;
    main.AddChild(&scene);
    g_pMainMgr = &main;
    m_mini->AddMember("Bram");
    m_mini->AddMember("Gone");
    m_mini->Layout(0, 300, 300);
    m_driver.Click(1, 305, 302);
    m_driver.Frame();
    m_driver.Click(1, 305, 302 + m_h);
    m_driver.Frame();
    const char* noReach = GetTableText(1, 27);
    EXPECT_EQ(scene.calls,
              (std::vector<std::string>{"act 1 Bram", std::string("text ") + (noReach ? noReach : "")}));
    main.DetachChild(&scene);
    g_pMainMgr = nullptr;
}

}  // namespace
