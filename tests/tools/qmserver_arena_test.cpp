// The local server's fight club: the marshal shows the figures, an entry
// waits and, a few seconds later, the match begins (the start notice and
// the end of the wait); leaving the queue before stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/trade_messages.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kArenaWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "character demo Ardent 2000001\n"
    "walker npc 2200001 Marshal 14 12\n"
    "talk Marshal fight-club\n"
    // Ardent leads a club: he may enter with its members.
    "club 1 3 420 7 Lantern\n"
    "member 1 1 2000001 12 900 Ardent\n";
constexpr uint32_t kMarshal = CServerHall::FIRST_WALKER_ID;

class ServerArenaTest : public qmtest::QmServerFixture {
protected:
    ServerArenaTest() : QmServerFixture(kArenaWorld) {}
};

TEST_F(ServerArenaTest, AnEntryWaitsAndTheMatchBegins) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kMarshal); })));
    const Bytes figures = ardent.ReceiveCode(SERVER_NPC_SERVICE);
    ASSERT_GT(figures.size(), 2u);
    EXPECT_EQ(figures[1], 9);
    EXPECT_EQ(figures[2], 1) << "the figures";
    // An entry naming no marshal is refused; his own is taken.
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendFightClubRequest(0, 0, nullptr, 0); })));
    EXPECT_TRUE(WaitLogged("<- 5/9/2 refused [npc-zero]"));
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendFightClubRequest(kMarshal, 0, nullptr, 0); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteFightClubWait(kMarshal, 0, 1, 1));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_CHAR_ACTION, 6000), WriteCharAction(ardent.CharId(), 6));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteFightClubClose());
    // The match's score board (35/3/0).
    EXPECT_EQ(ardent.ReceiveCode(SERVER_FORTRESS), (std::vector<uint8_t>{SERVER_FORTRESS, 3, 0}));
    EXPECT_TRUE(m_server->Logged("<- 5/9/2 single"));
}

TEST_F(ServerArenaTest, ATeamEntryLeftBeforeTheMatchEndsQuietly) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    const char* const team[] = {"Birch", "Wren"};
    ASSERT_TRUE(
        ardent.Send(ClientRequest([&](CGameSession& s) { s.SendFightClubRequest(kMarshal, 1, team, 2); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteFightClubWait(kMarshal, 1, 1, 1));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendFightClubReply(kMarshal, 1); })));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_CHAR_ACTION, 3500).empty());
    EXPECT_TRUE(m_server->Logged("<- 5/9/2 club Birch Wren"));
    EXPECT_TRUE(m_server->Logged("<- 5/9/3 leaves the queue 1"));
}

TEST(ServerArenaWorldTest, ATalkNeedsAServiceOfAFeature) {
    std::string error;
    EXPECT_TRUE(CServerWorld::Parse(std::string(kArenaWorld) + "talk Marshal club-storage\n", &error))
        << error;
    EXPECT_FALSE(CServerWorld::Parse(std::string(kArenaWorld) + "talk Marshal juggling\n", &error));
    EXPECT_NE(error.find("line 8"), std::string::npos) << error;
}

}  // namespace
