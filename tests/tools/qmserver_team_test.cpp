// The local server's teams with its own players: the invitation answered,
// the team made with both members on their tiles, the invitee's step to the
// player (58/7), the leader, the sharing mode and leaving, byte for byte;
// the event a walker proposes to the team, the partner's yes and START;
// and the option requests logged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/game_session.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/hall_client.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using namespace qmreq;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kTeamWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "player Bram 2000001 10 14\n"
    "walker npc 2205200 Marshal 14 14\n"
    "team-event Marshal 7\n";
// The Marshal's id: the world's first walker.
constexpr uint32_t kMarshal = CServerHall::FIRST_WALKER_ID;

class QmServerTeamTest : public qmtest::QmServerFixture {
protected:
    QmServerTeamTest() : QmServerFixture(kTeamWorld) {}
    template <class F>
    static bool Ask(ServerBot& bot, F request) {
        return bot.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    }
};

TEST_F(QmServerTeamTest, ATeamWithTheServersPlayer) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    // Only the server's own players answer an invitation.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInvite("Nobody"); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInvite("Bram"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 2} + Text("Bram")));
    EXPECT_TRUE(m_server->Logged("<- 46/1 refused [nothing-there]: no player Nobody is there to ask"));

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "Crew", 1); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 4} + Text("Crew") + Bytes{1}));
    const Bytes own = ann.ReceiveCode(58);
    ASSERT_GT(own.size(), 7u);
    EXPECT_EQ(Bytes(own.begin(), own.begin() + 6), (Bytes{58, 5} + Text("Ann")));
    EXPECT_EQ(own[6], 0);
    EXPECT_EQ(own[7], 3) << "detail form 3: the gauge and the tile";
    // Bram: kind 0, detail 3, his resource less 2,000,000, level 0, gauge 100, his tile.
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 5} + Text("Bram") + Bytes{0, 3} + U32(1) + Bytes{0, 100} +
                                    U16(10) + U16(14) + U16(0)));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 9} + Text("Ann")));
    // A second later Bram steps towards Ann (she stands at 12,14): everyone
    // sees him walk, and the team hears his new tile.
    const Bytes walk = ann.ReceiveCode(100, 3000);
    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(Bytes(walk.begin() + 1, walk.begin() + 5), U32(700000));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 7} + Text("Bram") + Bytes{0, 3} + U32(1) + Bytes{0, 100} +
                                    U16(11) + U16(14) + U16(0)));
    // A second team while in one is refused.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "Other", 0); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 46/3 refused [team-state]: Ann is in Crew already"));
    // A leader who is not a member changes nothing.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamChangeLeader("Nobody"); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 46/7 refused [nothing-there]: Nobody is not a member"));

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamShareMode(0); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 4} + Text("Crew") + Bytes{0}));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamChangeLeader("Bram"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 9} + Text("Bram")));
    // Bram leads now: what only the leader may ask is refused to Ann, and
    // "+team" is his band breaking up rather than his leaving hers.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamChangeLeader("Ann"); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamShareMode(1); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamRemoveMember("Bram"); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 46/7 refused [team-state]: only the leader Bram hands the lead"));
    EXPECT_TRUE(m_server->Logged("<- 46/10 refused [team-state]: only the leader Bram changes the sharing"));
    EXPECT_TRUE(WaitLogged("<- 46/6 refused [team-state]: only the leader Bram sends a member away"));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 8}));
    // Out of the team, he walks back to his own tile.
    EXPECT_FALSE(ann.ReceiveCode(100).empty());
    // Led by Ann again, she sends Bram away, then leaves herself.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "Crew", 0); }));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(ann.ReceiveCode(58).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamRemoveMember("Bram"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 6} + Text("Bram")));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamRemoveMember("Bram"); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamRemoveMember("Ann"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 6} + Text("Ann")));
    EXPECT_TRUE(m_server->Logged("<- 46/6 refused [nothing-there]: Bram is not a member"));
    // The team is over: the mode has nothing to change.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamShareMode(1); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(WaitLogged("<- 46/10 refused [nothing-there]: Ann is in no team"));
    // Nor is a team made with no name or with nobody.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "", 0); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Nobody", "Crew", 0); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 46/3 refused [team-state]: the team's name is empty"));
    EXPECT_TRUE(m_server->Logged("<- 46/3 refused [nothing-there]: no player Nobody is there to ask"));
}

// "+team" is Bram's turn: he invites the player, or takes back his
// invitation while it waits; only a yes to his own invitation by the one
// invited joins his band, which he leads; "+team" again and he breaks it
// up; from a team the player leads he leaves.
TEST_F(QmServerTeamTest, BramInvitesThePlayerLeavesHerTeamAndBreaksUpHis) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Bram", 1, "Ann"); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 1} + Text("Bram")));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Nobody", 1, "Ann"); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Bram", 1, "Mira"); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Bram", 0, "Ann"); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(m_server->Logged(
        "<- 46/2 refused [nothing-there]: no invitation of Bram to Ann waits for an answer"));
    EXPECT_TRUE(m_server->Logged(
        "<- 46/2 refused [nothing-there]: no invitation of Nobody to Ann waits for an answer"));
    EXPECT_TRUE(m_server->Logged(
        "<- 46/2 refused [nothing-there]: no invitation of Bram to Mira waits for an answer"));
    EXPECT_TRUE(m_server->Logged("<- 46/2 Ann declines Bram"));
    // The no used the invitation up: a yes now joins nothing.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Bram", 1, "Ann"); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());

    // "+team" while his invitation waits: he takes it back, and a yes after
    // that joins nothing.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 1} + Text("Bram")));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 3}));
    EXPECT_TRUE(m_server->Logged("<- 14/0 +team: Bram takes back the invitation to Ann"));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Bram", 1, "Ann"); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 1} + Text("Bram")));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInviteReply("Bram", 1, "Ann"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 4} + Text("Bram's band") + Bytes{0}));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 5} + Text("Bram") + Bytes{0, 3} + U32(1) + Bytes{0, 100} +
                                    U16(10) + U16(14) + U16(0)));
    const Bytes own = ann.ReceiveCode(58);
    ASSERT_GT(own.size(), 6u);
    EXPECT_EQ(Bytes(own.begin(), own.begin() + 6), (Bytes{58, 5} + Text("Ann")));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 9} + Text("Bram")));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 8}));
    EXPECT_TRUE(m_server->Logged("<- 14/0 +team: Bram breaks up Bram's band"));

    // Ann's own team: "+team" and Bram leaves it, which goes on without him.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "Crew", 1); }));
    for (int n = 0; n < 4; ++n) ASSERT_FALSE(ann.ReceiveCode(58).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    // His step to Ann may come first.
    Bytes left = ann.ReceiveCode(58, 3000);
    if (left.size() > 1 && left[1] == 7) left = ann.ReceiveCode(58);
    EXPECT_EQ(left, (Bytes{58, 6} + Text("Bram")));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_TRUE(ann.ReceiveCode(58, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 14/0 +team: Bram is not in Crew"));
}

// "+team-away": Bram, in Ann's team, goes out of her sight (14) while still
// on the map far off (58/7 with his tile beyond her sight); again, and he
// comes back into it (51) where he stood. Out of sight when he leaves the
// team, he comes back into it before he walks home. Without him in her team
// the line does nothing.
TEST_F(QmServerTeamTest, BramGoesOutOfThePlayersSightAndComesBack) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team-away"); }));
    EXPECT_TRUE(ann.ReceiveCode(14, 300).empty());
    EXPECT_TRUE(WaitLogged("<- 14/0 +team-away: Bram is in no team of Ann"));

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "Crew", 0); }));
    for (int n = 0; n < 4; ++n) ASSERT_FALSE(ann.ReceiveCode(58).empty());
    // His step beside Ann (12,14) to 11,14.
    ASSERT_FALSE(ann.ReceiveCode(100, 3000).empty());
    ASSERT_FALSE(ann.ReceiveCode(58).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team-away"); }));
    EXPECT_EQ(ann.ReceiveCode(14), (Bytes{14} + U32(700000)));
    // Still on the map, 60 tiles east of Ann: past the 56 she sees.
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 7} + Text("Bram") + Bytes{0, 3} + U32(1) + Bytes{0, 100} +
                                    U16(72) + U16(14) + U16(0)));
    EXPECT_TRUE(m_server->Logged("<- 14/0 +team-away: Bram goes out of Ann's sight to 72,14"));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team-away"); }));
    const Bytes back = ann.ReceiveCode(51);
    ASSERT_GT(back.size(), 5u);
    EXPECT_EQ(Bytes(back.begin() + 1, back.begin() + 5), U32(700000));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 7} + Text("Bram") + Bytes{0, 3} + U32(1) + Bytes{0, 100} +
                                    U16(11) + U16(14) + U16(0)));
    EXPECT_TRUE(m_server->Logged("<- 14/0 +team-away: Bram comes back into Ann's sight"));

    // Out of sight again, he leaves the team: back into sight, then home.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team-away"); }));
    ASSERT_FALSE(ann.ReceiveCode(14).empty());
    ASSERT_FALSE(ann.ReceiveCode(58).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChat(0, "+team"); }));
    EXPECT_EQ(ann.ReceiveCode(58), (Bytes{58, 6} + Text("Bram")));
    EXPECT_FALSE(ann.ReceiveCode(51).empty());
    EXPECT_FALSE(ann.ReceiveCode(100).empty());
}

// The invitee comes to stand on a free tile beside the player (who starts on
// 12,14), the one nearest where it stood; never on the player's own tile,
// nor on anyone else's. In process, with the hall's clock in hand.
TEST(QmServerTeamStepTest, TheInviteeStepsToAFreeTileBesideThePlayer) {
    struct Case {
        const char* what;
        const char* world;
        uint16_t x, y;
    } cases[] = {
        {"two tiles off in the row", "player Bram 2000001 10 14\n", 11, 14},
        {"beside already, in the row", "player Bram 2000001 11 14\n", 11, 14},
        {"beside already, in the column", "player Bram 2000001 12 15\n", 12, 15},
        {"on the player's tile", "player Bram 2000001 12 14\n", 11, 14},
        {"far above", "player Bram 2000001 12 4\n", 12, 13},
        {"another server player in the way", "player Bram 2000001 8 14\nplayer Cora 2000002 11 14\n", 11, 13},
        {"a walker in the way", "player Bram 2000001 8 14\nwalker npc 2200001 Keeper 11 14\n", 11, 13},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<CServerWorld> world = CServerWorld::Parse(
            std::string("world 1 Quill\nmap 3 12 14\ncharacter demo Ardent 2000001\n") + c.world, &error);
        ASSERT_TRUE(world) << error;
        CServerHall hall(*world, 40000, 1, nullptr);
        uint32_t now = 1000;
        hall.Tick(now);
        qmtest::HallClient ann(hall);
        ASSERT_NO_FATAL_FAILURE(qmtest::EnterOnHall(ann));
        ann.Send(ClientRequest([](CGameSession& s) { s.SendTeamCreate("Bram", "Crew", 1); }));
        hall.Tick(now += 10);
        hall.Tick(now += 1000);
        Bytes tile;
        for (Bytes m = ann.Receive(58); !m.empty() && tile.empty(); m = ann.Receive(58))
            if (m[1] == 7) tile = m;
        EXPECT_EQ(tile, (Bytes{58, 7} + Text("Bram") + Bytes{0, 3} + U32(1) + Bytes{0, 100} + U16(c.x) +
                         U16(c.y) + U16(0)))
            << c.what;
    }
}

// The Marshal proposes his event to a team's leader only: the panel opens
// with the leader ready (48/2), a second later Bram says yes (48/4) and the
// leader may start (48/5); START (39 [1]) is logged and closes the panel
// (48/3); a second proposal declined at once (39 [0]) is logged and hears
// nothing more.
TEST_F(QmServerTeamTest, TheTeamIsProposedAnEventAndEntersIt) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendNpcTalk(kMarshal); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendEventPanelAccept(); }));
    EXPECT_TRUE(ann.ReceiveCode(48, 300).empty()) << "no team, no event";
    EXPECT_TRUE(m_server->Logged("<- 39 refused [nothing-there]: 1 with no event proposed"));

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamCreate("Bram", "Crew", 1); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendNpcTalk(kMarshal); }));
    EXPECT_EQ(ann.ReceiveCode(48), (Bytes{48, 2} + U32(7) + Bytes{1} + U32(ann.CharId()) + Bytes{0}));
    EXPECT_TRUE(m_server->Logged("<- 20 Marshal proposes event 7 to Crew"));
    EXPECT_EQ(ann.ReceiveCode(48, 3000), (Bytes{48, 4} + U32(700000) + Bytes{1}));
    // The proposal holds the leader until he answers it: the panel stands for it.
    EXPECT_TRUE(m_server->Logged(" holds event-panel"));
    EXPECT_EQ(ann.ReceiveCode(48), (Bytes{48, 5, 1}));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendEventPanelAccept(); }));
    EXPECT_EQ(ann.ReceiveCode(48), (Bytes{48, 3}));
    EXPECT_TRUE(m_server->Logged("<- 39 1 starts event 7"));

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendNpcTalk(kMarshal); }));
    EXPECT_EQ(ann.ReceiveCode(48)[1], 2);
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendEventPanelDecline(); }));
    EXPECT_TRUE(ann.ReceiveCode(48, 1500).empty()) << "a declined event gets no answer";
    EXPECT_TRUE(m_server->Logged("<- 39 0 declines event 7"));
}

TEST_F(QmServerTeamTest, OptionRequestsAreLogged) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const uint8_t keys[2] = {3, 5}, values[2] = {1, 0};
    ASSERT_TRUE(Ask(ann, [&](CGameSession& s) { s.SendOptionFlags(0, keys, values, 2); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendTeamInvite("Nobody"); }));
    ann.ReceiveCode(58, 300);
    EXPECT_TRUE(m_server->Logged("<- 27/0 5 bytes"));
}

}  // namespace
