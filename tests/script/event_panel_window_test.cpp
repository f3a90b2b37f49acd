// The event panel with the player's team: the rows its opening makes from
// the team list and the ready ids, the members' answers, and START and
// CLOSE clicked through the input queue with the requests they send.
#include "script/event_panel_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/main_mgr.h"
#include "script/event_selection_window.h"
#include "tests/support/held_escape.h"
#include "tests/support/session_capture.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/scroll_bar.h"
#include "world/chars/char_controller.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PanelTest : public chartest::CharFixture {
protected:
    void SetUp() override {
        CharFixture::SetUp();
        m_session = std::make_unique<qmtest::SessionCapture>();
        m_driver.UseCursor();
        m_player = MakePlayer(1);
        ASSERT_NE(m_player, nullptr);
        ASSERT_NE(Other(2, "Ann"), nullptr);
        m_panel = m_driver.Add(new CEventPanelWindow);
        for (CButton* b : {m_panel->GetCloseButton(), m_panel->GetStartButton()}) b->SetImage(40, 14, "");
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        m_session.reset();
        CharFixture::TearDown();
    }

    // Another player on the field.
    CChar* Other(uint32_t id, const char* name) {
        CCharCreateFields f;
        f.m_charId = id;
        f.m_resourceId = chartest::kPlayerRes + 1;
        f.m_tileX = 5;
        f.m_tileY = 5;
        CopyRecordText(f.m_name, name);
        CCharCreateMsg msg;
        msg.Set(f);
        return m_mgr->AddOrUpdateChar(msg);
    }
    // The player's team list, in order; state 0 marks a member who is offline,
    // 1 and 2 one online elsewhere, 3 one on the player's map.
    void Team(const std::vector<std::pair<const char*, uint8_t>>& members) {
        CTeam& team = m_player->GetData()->Party();
        team.Clear();
        for (const auto& [name, state] : members) {
            CTeamMember fields;
            CopyRecordText(fields.m_name, name);
            fields.m_state = state;
            team.AddOrUpdateMember(fields, "Me");
        }
    }
    std::vector<uint32_t> States() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < m_panel->GetMemberCount(); ++i) out.push_back(m_panel->GetRow(int(i)).state);
        return out;
    }
    void ClickOn(CButton* button) {
        button->UpdateRect();
        const WindowRect r = button->GetRect();
        m_driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_driver.Frame();
    }
    std::vector<Bytes> Sent() { return m_session->Sent(); }

    std::unique_ptr<qmtest::SessionCapture> m_session;
    uitest::RecordingSound m_uiSound;
    ScopedUiSound m_scopedUiSound{m_uiSound};
    qmtest::WindowDriver m_driver;
    CChar* m_player = nullptr;
    CEventPanelWindow* m_panel = nullptr;
};

TEST_F(PanelTest, OpeningListsTheTeamWithWhoIsReady) {
    const uint32_t W = EVENT_MEMBER_WAITING, R = EVENT_MEMBER_READY, O = EVENT_MEMBER_OFFLINE;
    const struct {
        const char* name;
        const char* leader;
        std::vector<uint32_t> ready;
        std::vector<uint32_t> states;  // Me or the leader first, Ann (on the map), Bob, Cat (offline)
    } cases[] = {
        {"Ann ready", "Me", {2}, {R, R, W, O}},
        // The player's own row is ready; an id outside the team changes no row.
        {"a stranger ready", "Me", {99}, {R, W, W, O}},
        // Two ready, or one while the player does not lead: everyone is ready.
        {"two ready", "Me", {2, 99}, {R, R, R, R}},
        {"one ready, led by Ann", "Ann", {99}, {R, R, R, R}},
        {"none ready", "Me", {}, {W, W, W, O}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.leader) == "Me")
            Team({{"Me", 3}, {"Ann", 3}, {"Bob", 1}, {"Cat", 0}});
        else
            Team({{"Ann", 3}, {"Me", 3}, {"Bob", 2}, {"Cat", 0}});
        const uint8_t values[] = {5, 6};
        ASSERT_TRUE(m_panel->Open(31, uint8_t(c.ready.size()), c.ready.data(), 2, values));
        std::vector<uint32_t> states = c.states;
        if (std::string(c.leader) == "Ann") std::swap(states[0], states[1]);
        EXPECT_EQ(States(), states);
        EXPECT_EQ(m_panel->IsLeader(), std::string(c.leader) == "Me");
        EXPECT_TRUE(m_panel->IsDrawOn());
        EXPECT_EQ(m_panel->GetEventId(), 31u);
        EXPECT_EQ(m_panel->GetValueCount(), 2u);
        EXPECT_EQ(m_panel->GetValue(1), 6u);
        m_panel->Close();
        EXPECT_FALSE(m_panel->IsDrawOn());
    }
}

TEST_F(PanelTest, TheListShowsTheReadyOnTheLeftAndTheOthersOnTheRight) {
    Team({{"Me", 1}, {"Ann", 1}, {"Bob", 1}, {"Cat", 3}});
    const uint32_t ann = 2;
    ASSERT_TRUE(m_panel->Open(31, 1, &ann, 0, nullptr));
    ASSERT_EQ(m_panel->GetX(), 100);
    const struct {
        int32_t x, y;
        int32_t row;
    } points[] = {
        {10, 80, 0},    // the first ready slot: Me
        {10, 112, 1},   // the second: Ann
        {150, 80, -1},  // the second column holds no one yet
        {280, 80, 2},   // the others: Bob, then Cat
        {280, 112, 3}, {280, 143, -1}, {4, 80, -1}, {10, 77, -1}, {10, 295, -1}, {411, 80, -1},
    };
    for (const auto& p : points) EXPECT_EQ(m_panel->RowAt(100 + p.x, 100 + p.y), p.row) << p.x << "," << p.y;
}

TEST_F(PanelTest, MembersAnswer) {
    Team({{"Me", 1}, {"Ann", 1}, {"Bob", 1}});
    ASSERT_TRUE(m_panel->Open(31, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(m_panel->SetMemberAnswer(2, 1));
    EXPECT_EQ(m_panel->GetRow(1).state, EVENT_MEMBER_READY);
    EXPECT_TRUE(m_panel->SetMemberAnswer(2, 0));
    EXPECT_EQ(m_panel->GetRow(1).state, EVENT_MEMBER_WAITING);
    // Bob is not on the field: his answer is ignored.
    EXPECT_FALSE(m_panel->SetMemberAnswer(3, 1));
    EXPECT_EQ(m_panel->GetRow(2).state, EVENT_MEMBER_WAITING);
}

TEST_F(PanelTest, StartIsTheLeadersOnceAllowedAndCloseDeclines) {
    const struct {
        const char* name;
        bool leads;
    } cases[] = {{"leader", true}, {"member", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Team(c.leads ? std::vector<std::pair<const char*, uint8_t>>{{"Me", 1}, {"Ann", 1}}
                     : std::vector<std::pair<const char*, uint8_t>>{{"Ann", 1}, {"Me", 1}});
        ASSERT_TRUE(m_panel->Open(31, 0, nullptr, 0, nullptr));
        m_driver.Frame();
        EXPECT_FALSE(m_panel->GetStartButton()->IsDrawOn());  // not allowed yet
        m_panel->SetHighlight(1);
        m_driver.Frame();
        EXPECT_EQ(m_panel->GetStartButton()->IsDrawOn(), c.leads);
        m_uiSound.plays.clear();
        ClickOn(m_panel->GetStartButton());
        if (c.leads) {
            EXPECT_EQ(Sent(), (std::vector<Bytes>{{39, 1}}));
            ASSERT_EQ(m_uiSound.plays.size(), 1u);
            EXPECT_EQ(m_uiSound.plays[0].id, 77);
            EXPECT_TRUE(m_panel->IsDrawOn());  // open until the server closes it
        } else {
            EXPECT_TRUE(Sent().empty());
            EXPECT_TRUE(m_uiSound.plays.empty());
        }
        ClickOn(m_panel->GetCloseButton());
        EXPECT_EQ(Sent(), (std::vector<Bytes>{{39, 0}}));
        EXPECT_FALSE(m_panel->IsDrawOn());
    }
    // CLOSE declines with an empty team list too.
    Team({});
    ASSERT_TRUE(m_panel->Open(31, 0, nullptr, 0, nullptr));
    EXPECT_EQ(m_panel->GetMemberCount(), 0u);
    m_driver.Frame();
    ClickOn(m_panel->GetCloseButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{39, 0}}));
}

// Escape puts the panel away as CLOSE does: the proposal is declined, or
// the server would hold the party on it with no panel left to answer by.
TEST_F(PanelTest, EscapeDeclinesAsCloseDoes) {
    Team({{"Me", 3}, {"Ann", 3}});
    ASSERT_TRUE(m_panel->Open(31, 0, nullptr, 0, nullptr));
    Sent();
    qmtest::ExpectEscapeTellsTheServer(m_driver, m_panel, {Bytes{39, 0}});
}

// The leader starts an event and the server closes the panel: the next
// proposal shows START only once the server allows that one.
TEST_F(PanelTest, StartWaitsForTheServerOnEachProposal) {
    Team({{"Me", 1}, {"Ann", 1}});
    ASSERT_TRUE(m_panel->Open(31, 0, nullptr, 0, nullptr));
    m_panel->SetHighlight(1);
    m_driver.Frame();
    ClickOn(m_panel->GetStartButton());
    ASSERT_EQ(Sent(), (std::vector<Bytes>{{39, 1}}));
    m_panel->Close();  // the server's close
    m_driver.Frame();
    ASSERT_TRUE(m_panel->Open(32, 0, nullptr, 0, nullptr));
    m_driver.Frame();
    EXPECT_FALSE(m_panel->GetStartButton()->IsDrawOn());
    ClickOn(m_panel->GetStartButton());
    EXPECT_TRUE(Sent().empty()) << "no start before the server allows it";
    m_panel->SetHighlight(1);
    m_driver.Frame();
    EXPECT_TRUE(m_panel->GetStartButton()->IsDrawOn());
}

// The game scene as the main manager holds it, with a one-to-one chat
// object that records what it is asked to open.
class ChatScene : public CBaseObject, public IOneToOneChatHost, public IOneToOneChat {
public:
    ChatScene() {
        SetKindId(0);
        m_main.AddChild(this);
        g_pMainMgr = &m_main;
    }
    ~ChatScene() override {
        g_pMainMgr = nullptr;
        m_main.DetachChild(this);
    }
    IOneToOneChat* GetOneToOneChat() override { return this; }
    bool OnCommand(int32_t code, const char* name) override {
        m_calls.emplace_back(code, name ? name : "");
        return true;
    }
    bool OnServerChat(const char*, uint8_t, const char*) override { return false; }

    std::vector<std::pair<int32_t, std::string>> m_calls;

private:
    CMainMgr m_main;
};

using ChatCalls = std::vector<std::pair<int32_t, std::string>>;

TEST_F(PanelTest, ADoubleClickOnAMemberOpensTheChatWithThem) {
    ChatScene scene;
    Team({{"Me", 1}, {"Ann", 1}, {"Bob", 1}, {"Cat", 3}});
    const uint32_t ann = 2;
    ASSERT_TRUE(m_panel->Open(31, 1, &ann, 0, nullptr));
    m_driver.Frame();
    const struct {
        int button;
        int32_t x, y;      // relative to the panel
        const char* chat;  // null: none
    } cases[] = {
        {0, 10, 112, "Ann"},                            // the ready block
        {0, 280, 112, "Cat"},                           // the others (away members too)
        {0, 150, 80, nullptr},                          // an empty slot
        {0, 280, 143, nullptr}, {1, 10, 112, nullptr},  // the right button
        {0, 10, 78, nullptr},                           // the list's edges are not inside
        {0, 5, 80, nullptr},    {0, 408, 80, nullptr},  // the scroll bar
        {0, 10, 300, nullptr},                          // the START button's place, below the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        scene.m_calls.clear();
        m_driver.DoubleClick(c.button, 100 + c.x, 100 + c.y);
        m_driver.Frame();
        EXPECT_EQ(scene.m_calls, (c.chat ? ChatCalls{{6, c.chat}} : ChatCalls{}));
        EXPECT_TRUE(m_panel->IsDrawOn());
    }
    // On a control the point does not count, even inside the list.
    scene.m_calls.clear();
    m_panel->OnDoubleClick(0, 110, 212, m_panel->GetScrollBar());
    EXPECT_TRUE(scene.m_calls.empty());
}

TEST_F(PanelTest, TheScrolledColumnOpensTheChatWithTheMemberItShows) {
    ChatScene scene;
    Team({{"Me", 1},
          {"Ann", 1},
          {"Bob", 1},
          {"Cat", 1},
          {"Dan", 1},
          {"Eve", 1},
          {"Fay", 1},
          {"Gus", 1},
          {"Hal", 1},
          {"Ivy", 1}});
    const uint32_t stranger = 99;  // only the player is ready: nine others on the right
    ASSERT_TRUE(m_panel->Open(31, 1, &stranger, 0, nullptr));
    m_panel->GetScrollBar()->SetScrollPos(2);
    m_driver.Frame();
    m_driver.DoubleClick(0, 100 + 280, 100 + 80);
    m_driver.Frame();
    m_driver.DoubleClick(0, 100 + 280, 100 + 78 + 6 * 31 + 5);
    m_driver.Frame();
    EXPECT_EQ(scene.m_calls, (ChatCalls{{6, "Cat"}, {6, "Ivy"}}));
}

// Members who answer move between the columns: when the others outgrow the
// seven rows shown, the scroll bar's arrows appear and the last of them can
// be scrolled to, even when the panel opened with no one on the right.
TEST_F(PanelTest, AnswersThatFillTheScrolledColumnLetItScroll) {
    ChatScene scene;
    const char* names[] = {"Ann", "Bob", "Cat", "Dan", "Eve", "Fay", "Gus", "Hal"};
    std::vector<std::pair<const char*, uint8_t>> team = {{"Me", 1}};
    for (uint32_t i = 0; i < 8; ++i) {
        team.emplace_back(names[i], 1);
        if (i > 0) {
            ASSERT_NE(Other(2 + i, names[i]), nullptr);
        }
    }
    Team(team);
    const uint32_t ready[] = {2, 3};  // two ready: everyone is
    ASSERT_TRUE(m_panel->Open(31, 2, ready, 0, nullptr));
    for (uint32_t id = 2; id < 10; ++id) EXPECT_TRUE(m_panel->SetMemberAnswer(id, 0));
    m_driver.Frame();
    CButton* down = m_panel->GetScrollBar()->GetSecondArrow();
    ASSERT_NE(down, nullptr);
    ASSERT_TRUE(down->IsDrawOn());
    down->SetImage(11, 11, "");
    ClickOn(down);
    m_driver.DoubleClick(0, 100 + 280, 100 + 78 + 6 * 31 + 5);
    m_driver.Frame();
    EXPECT_EQ(scene.m_calls, (ChatCalls{{6, "Hal"}}));
}

TEST_F(PanelTest, TheChatWithTheFirstMemberNeedsATeamAndAScene) {
    Team({{"Ann", 1}, {"Me", 1}});
    EXPECT_FALSE(m_panel->ChatWithFirstMember());  // no game scene
    ChatScene scene;
    EXPECT_TRUE(m_panel->ChatWithFirstMember());
    EXPECT_FALSE(m_panel->OpenChatWith(""));
    Team({});
    EXPECT_FALSE(m_panel->ChatWithFirstMember());
    EXPECT_EQ(scene.m_calls, (ChatCalls{{6, "Ann"}}));
}

TEST_F(PanelTest, WithoutAPlayerThePanelStaysHidden) {
    m_mgr->SetPlayerChar(nullptr);
    EXPECT_FALSE(m_panel->Open(31, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(m_panel->IsDrawOn());
}

// A team selection: every member's icon names the member when the pointer
// rests on it, and 1.5 s after opening the icons of those who have chosen
// hop twice (3, 5, 6 pixels up and down again).
TEST_F(PanelTest, ATeamSelectionNamesItsMembersAndHopsTheChosen) {
    CTeam& team = m_player->GetData()->Party();
    for (const auto& [name, resource] :
         {std::pair{"Me", chartest::kPlayerRes}, {"Ann", chartest::kPlayerRes + 1}}) {
        CTeamMember fields;
        CopyRecordText(fields.m_name, name);
        fields.m_resourceId = resource;
        team.AddOrUpdateMember(fields, "Me");
    }
    const int32_t own = GetCharTypeIndex(chartest::kPlayerRes),
                  ann = GetCharTypeIndex(chartest::kPlayerRes + 1);
    auto* selection = m_driver.Add(new CEventSelectionWindow);
    selection->BeginSelection(0, "Shall we go on?", 1u << own | 1u << ann, 0, nullptr, own);
    ASSERT_TRUE(selection->IsTeamMode());
    selection->AddAnswer("Yes.");
    selection->OpenSelection();
    // The icons by their names among the window's controls.
    auto icon = [selection](int32_t type) -> CButton* {
        const std::string name = "SELECTION_CHAR_ICON_" + std::to_string(type);
        const auto* controls = selection->Children();
        for (auto* node = controls->First(); node != controls->End(); node = node->m_pNext)
            if (name == node->m_pData->GetName()) return dynamic_cast<CButton*>(node->m_pData);
        return nullptr;
    };
    for (const int32_t type : {own, ann}) {
        ASSERT_NE(icon(type), nullptr) << type;
        EXPECT_TRUE(icon(type)->IsDrawOn()) << type;
        icon(type)->SetImage(18, 22, "");
    }
    ASSERT_NE(icon(ann + 1), nullptr);
    EXPECT_FALSE(icon(ann + 1)->IsDrawOn()) << "a type outside the mask has no icon";
    m_driver.Frame();
    for (const auto& [type, name] : {std::pair{ann, "Ann"}, {own, "Me"}}) {
        icon(type)->UpdateRect();
        const WindowRect r = icon(type)->GetRect();
        m_driver.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_driver.Frame(2);
        EXPECT_EQ(m_driver.Cursor().m_text, name);
    }

    int32_t votes[14];
    std::fill(std::begin(votes), std::end(votes), -1);
    votes[ann] = 0;
    selection->SetVotes(votes);
    m_driver.Clock().Advance(1500);
    std::vector<int32_t> raised;
    const int32_t restY = icon(own)->GetRect().top;
    for (int frame = 0; frame < 14; ++frame) {
        m_driver.Frame();
        selection->Draw();
        icon(ann)->UpdateRect();
        raised.push_back(restY - icon(ann)->GetRect().top);
    }
    EXPECT_EQ(raised, (std::vector<int32_t>{3, 5, 6, 5, 3, 0, 3, 5, 6, 5, 3, 0, 0, 0}))
        << "the chosen member's icon hops twice";
    icon(own)->UpdateRect();
    EXPECT_EQ(icon(own)->GetRect().top, restY) << "one who has not chosen stays";
}

}  // namespace
