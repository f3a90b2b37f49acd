// The local server's fight club: the marshal shows the figures, an entry
// waits and, a few seconds later, the match begins (the start notice and
// the end of the wait); leaving the queue before stops it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/trade_messages.h"
#include "net/packet_reader.h"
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
    // Ardent leads a club: he may enter with its members in the field (the
    // players the server plays), not with Moss, who is not, nor with the
    // applicant Wren or Rook of another club; Nomad is a member only.
    "club 1 3 420 7 Lantern\n"
    "member 1 1 2000001 12 900 Ardent\n"
    "member 1 3 2000001 9 80 Birch\n"
    "member 1 3 2000001 7 60 Kit\n"
    "member 1 3 2000001 6 50 Fern\n"
    "member 1 3 2000001 5 40 Oak\n"
    "member 1 3 2000001 4 30 Moss\n"
    "member 1 4 2000001 3 0 Wren\n"
    "character nomad Nomad 2000001\n"
    "member 1 3 2000001 8 70 Nomad\n"
    "club 2 1 10 3 Ember\n"
    "member 2 1 2000001 8 70 Rook\n"
    "player Birch 2000001 13 13\n"
    "player Kit 2000001 13 14\n"
    "player Fern 2000001 14 13\n"
    "player Oak 2000001 14 14\n"
    "player Wren 2000001 15 13\n"
    "player Rook 2000001 15 14\n";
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

// The next fight club member entry (67/5) the bot receives: its name and
// whether it waits in the queue (state flag 0x400); an empty name for none.
std::pair<std::string, bool> NextWaiting(ServerBot& bot) {
    for (int i = 0; i < 20; ++i) {
        const Bytes message = bot.ReceiveCode(SERVER_CLUB);
        if (message.empty()) break;
        if (message.size() < 2 || message[1] != 5) continue;
        CPacketReader body(message.data() + 2, message.size() - 2);
        body.GetByte();
        body.GetString();
        const std::string name = body.GetString();
        const uint32_t flags = qmtest::ReadClubMemberToFlags(body);
        if (body.Failed()) break;
        return {name, (flags & 0x400) != 0};
    }
    return {};
}

TEST_F(ServerArenaTest, ATeamEntryLeftBeforeTheMatchEndsQuietly) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    const char* const team[] = {"Ardent", "Birch"};
    ASSERT_TRUE(
        ardent.Send(ClientRequest([&](CGameSession& s) { s.SendFightClubRequest(kMarshal, 1, team, 2); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteFightClubWait(kMarshal, 1, 1, 1));
    // The club's waiting window lists the team: each member's entry comes
    // with the waiting flag, and without it once the team leaves the queue.
    using Entry = std::pair<std::string, bool>;
    EXPECT_EQ(NextWaiting(ardent), Entry("Ardent", true));
    EXPECT_EQ(NextWaiting(ardent), Entry("Birch", true));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendFightClubReply(kMarshal, 1); })));
    EXPECT_EQ(NextWaiting(ardent), Entry("Ardent", false));
    EXPECT_EQ(NextWaiting(ardent), Entry("Birch", false));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_CHAR_ACTION, 3500).empty());
    EXPECT_TRUE(m_server->Logged("<- 5/9/2 club Ardent Birch"));
    EXPECT_TRUE(m_server->Logged("<- 5/9/3 leaves the queue 1"));
}

// A club's team is the master's, of at most the limit the figures give (4),
// each a member of his club in the field, named once, the master among them;
// what the picker would never send is refused and nothing waits.
TEST_F(ServerArenaTest, AClubEntryTakesOnlyTheMastersTeamOfMembersInTheField) {
    struct Case {
        std::vector<const char*> team;
        const char* refusal;
    };
    const Case cases[] = {
        {{"Ardent", "Birch", "Kit", "Fern", "Oak"}, "[club-team]: a team of 5 where the limit is 4"},
        {{"Ardent", "Birch", "Birch"}, "[club-team]: Birch is named twice"},
        {{"Ardent", "Rook"}, "[club-team]: Rook is no member of the club"},
        {{"Ardent", "Wren"}, "[club-team]: Wren is no member of the club"},
        {{"Ardent", "Stranger"}, "[club-team]: Stranger is no member of the club"},
        {{"Ardent", "Moss"}, "[club-team]: Moss is not in the field"},
        {{"Birch", "Kit"}, "[club-team]: the team leaves out its master, Ardent"},
    };
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    for (const Case& c : cases) {
        ASSERT_TRUE(ardent.Send(ClientRequest([&](CGameSession& s) {
            s.SendFightClubRequest(kMarshal, 1, c.team.data(), uint16_t(c.team.size()));
        })));
        EXPECT_TRUE(WaitLogged(std::string("<- 5/9/2 refused ") + c.refusal)) << c.refusal;
    }
    // A member who is not the master enters alone, never with the club.
    ServerBot nomad;
    Enter(nomad, "nomad", "Nomad");
    const char* const own[] = {"Nomad", "Birch"};
    ASSERT_TRUE(
        nomad.Send(ClientRequest([&](CGameSession& s) { s.SendFightClubRequest(kMarshal, 1, own, 2); })));
    EXPECT_TRUE(WaitLogged("<- 5/9/2 refused [no-club-rank]: only the club's master enters with the club"));
    // The team of four the picker sends is taken, the first entry waiting.
    const char* const four[] = {"Ardent", "Birch", "Kit", "Fern"};
    ASSERT_TRUE(
        ardent.Send(ClientRequest([&](CGameSession& s) { s.SendFightClubRequest(kMarshal, 1, four, 4); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteFightClubWait(kMarshal, 1, 1, 1));
    EXPECT_TRUE(m_server->Logged("<- 5/9/2 club Ardent Birch Kit Fern at NPC"));
    // The match begins: the team waits no more.
    for (const char* name : four) EXPECT_EQ(NextWaiting(ardent), std::make_pair(std::string(name), true));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_CHAR_ACTION, 6000), WriteCharAction(ardent.CharId(), 6));
    for (const char* name : four) EXPECT_EQ(NextWaiting(ardent), std::make_pair(std::string(name), false));
}

TEST(ServerArenaWorldTest, ATalkNeedsAServiceOfAFeature) {
    std::string error;
    EXPECT_TRUE(CServerWorld::Parse(std::string(kArenaWorld) + "fight-club-wait 600\n", &error)) << error;
    for (const char* bad :
         {"fight-club-wait 0\n", "fight-club-wait 3601\n", "fight-club-wait\n", "fight-club-wait 5 5\n"})
        EXPECT_FALSE(CServerWorld::Parse(std::string(kArenaWorld) + bad, &error)) << bad;
    EXPECT_TRUE(CServerWorld::Parse(std::string(kArenaWorld) + "talk Marshal club-storage\n", &error))
        << error;
    EXPECT_FALSE(CServerWorld::Parse(std::string(kArenaWorld) + "talk Marshal juggling\n", &error));
    EXPECT_NE(error.find("line 24"), std::string::npos) << error;
}

}  // namespace
