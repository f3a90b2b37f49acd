// The local server's room lobbies: the keepers' lists, joining and making a
// room, the waiting room with the two members the server plays, the chat
// echo, the player's ready flag, team and leaving; the TJS map names' table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/meta_cache.h"
#include "net/game_session.h"
#include "net/handlers/meta_tables.h"
#include "net/handlers/pastime_messages.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

// Two lobbies with one room each, both keepers two tiles east of the player's start at 12,12. The
// numbers of a room line come back in the list message: "6 5 1 99 1 500 1 2" is expected as number
// 6, order key 5, levels 1 to 99, map 1, bet 500, mode 1 and state 2. The tests repeat these
// values in their expected messages, so a change here must be made there too.
constexpr char kLobbiesWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "character demo Ardent 2000001\n"
    "status money 1000\n"
    "walker npc 2200001 Usher 14 12\n"
    "walker npc 2200002 Bellman 14 14\n"
    "talk Usher tjs-lobby\n"
    "talk Bellman ctf-lobby\n"
    "room tjs 4 9 1 99 2 0 0 0 Friendly duels\n"
    "room ctf 6 5 1 99 1 500 1 2 Hidden flags\n"
    "tjs-map Old Quarry\n"
    "tjs-map River Ford\n";
// Walkers get their ids in the order of their lines, so Usher, the first, has the first id and
// Bellman the next. Swapping or inserting walker lines above them would send the talks to the
// wrong keeper.
constexpr uint32_t kUsher = CServerHall::FIRST_WALKER_ID, kBellman = kUsher + 1;
// The lobby numbers as the requests and answers carry them; the first test uses 7 as a number that
// belongs to neither.
constexpr uint8_t kTjs = 1, kCtf = 2;

class ServerLobbiesTest : public qmtest::QmServerFixture {
protected:
    ServerLobbiesTest() : QmServerFixture(kLobbiesWorld) {}
};

// Builds the room that a list message is expected to hold. The level range repeats the 1 to 99 of
// both room lines, and the two counts are the same for both lists, so a room line with another
// range would need a further parameter here.
CLobbyRoom Room(uint8_t number, uint32_t key, uint8_t map, uint32_t bet, uint8_t mode, uint8_t state,
                const char* title) {
    CLobbyRoom room;
    room.number = number;
    room.orderKey = key;
    room.minLevel = 1;
    room.maxLevel = 99;
    room.map = map;
    room.bet = bet;
    room.mode = mode;
    room.state = state;
    room.countA = 3;
    room.countC = 8;
    room.title = title;
    return room;
}

// Each answer is read before the next request goes out and is compared as a whole message. A
// further room message from the server would therefore be taken for the answer to the next step
// and fail there.
TEST_F(ServerLobbiesTest, TheTjsLobbyListsJoinsChatsAndLeaves) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kUsher); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM),
              WriteRoomList(kTjs, true, false, {Room(4, 9, 2, 0, 0, 1, "Friendly duels")}));
    // 9 is the order key of the listed room, not its number: a join goes by the number, so this
    // one finds nothing while 4 succeeds below.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 9, ""); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 0)) << "no room 9";
    EXPECT_TRUE(m_server->Logged("<- 81/2 refused [nothing-there]: no room 9"));
    // A lobby that is neither the TJS's nor the CTF's has no rooms at all.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(7, 4, ""); })));
    // The next room message read below is the answer to joining room 4, so a join to an unknown
    // lobby leaves a log line and no answer.
    EXPECT_TRUE(WaitLogged("<- 81/2 refused [nothing-there]: no lobby 7"));
    // Nothing holds the player before the room: no state line.
    EXPECT_FALSE(m_server->Logged(" holds "));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 1));
    // The room holds the player now, as the log says for the runs to read.
    EXPECT_TRUE(WaitLogged(" holds room"));
    // The first number after the name marks the owner: Rook owns the room the player joins, while
    // in the CTF test the player has the 1 in the room he made. The member list comes right after
    // the answer to the join.
    const std::vector<CLobbyMember> members = {
        {"Ardent", 0, 0, 1, 0, 0}, {"Rook", 1, 1, 0, 0, 0}, {"Lark", 0, 1, 1, 0, 1}};
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMembers(kTjs, true, members));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomChat(kTjs, "hello"); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomChat(kTjs, "Ardent", "hello"));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomReady(kTjs); })));
    // The leading 1 says which value of the member changed, the last 1 is its new value. A team
    // change is told by the same message with 6 in front.
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMemberValue(1, kTjs, "Ardent", 1));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomLeave(kTjs); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomLeft(kTjs, "Ardent"));
    EXPECT_TRUE(WaitLogged(" holds none"));
    EXPECT_TRUE(m_server->Logged("<- 81/3/5 hello"));
}

// Making a room also seats its maker in it: the member list follows the answer without any join.
// In the answer the first number tells the request, 1 for making and 2 for joining, and the last
// whether it succeeded.
TEST_F(ServerLobbiesTest, TheCtfLobbyMakesARoomOwnedByThePlayer) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kBellman); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM),
              WriteRoomList(kCtf, false, false, {Room(6, 5, 1, 500, 1, 2, "Hidden flags")}));
    ASSERT_TRUE(ardent.Send(ClientRequest(
        [](CGameSession& s) { s.SendCTFRoomCreate(kCtf, "Mine", "x", 16, 1, 99, 0, 100, 0); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(1, kCtf, 1));
    const std::vector<CLobbyMember> members = {
        {"Ardent", 1, 0, 1, 0, 0}, {"Rook", 0, 1, 0, 0, 0}, {"Lark", 0, 1, 1, 0, 1}};
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMembers(kCtf, false, members));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomTeamChange(kCtf); })));
    // The player starts in team 0, so one change puts him in team 1.
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMemberValue(6, kCtf, "Ardent", 1));
}

// Rook (team 0, ready) and Wren (team 1, not ready) sit in every room; the
// owner removes members with the owner command.
const std::string kStartWorld = std::string(kLobbiesWorld) + "room-member Rook 3 1\nroom-member Wren 7 0\n";

class ServerRoomStartTest : public qmtest::QmServerFixture {
protected:
    // The fixture keeps the pointer to the text, so the text has to outlive it; a string at
    // namespace scope does, a temporary would not.
    ServerRoomStartTest() : QmServerFixture(kStartWorld.c_str()) {}

    // Whether a line the server logged after the first lines holds the text.
    bool LoggedAfter(size_t first, const std::string& text) {
        // The wait gives the line time to arrive, but its result is not enough: all cases share
        // one server log, and "<- 81/3/0 refused [not-in-room]" also begins a line of the first
        // case. The answer comes from the search that starts at the caller's mark.
        WaitLogged(text);
        const std::vector<std::string> lines = m_server->LogLines();
        for (size_t n = first; n < lines.size(); ++n)
            if (lines[n].find(text) != std::string::npos) return true;
        return false;
    }
    // The lobbies open through their keepers: the player talks to both.
    static void VisitKeepers(ServerBot& bot) {
        // Each talk is answered by a room list, which is read here so that it is not mistaken for
        // the answer to a later request. The ASSERTs end this helper alone, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        for (uint32_t keeper : {kUsher, kBellman}) {
            ASSERT_TRUE(bot.Send(ClientRequest([keeper](CGameSession& s) { s.SendNpcTalk(keeper); })));
            ASSERT_FALSE(bot.ReceiveCode(SERVER_ROOM).empty());
        }
    }
};

// Runs each case with a new player against the same server: the steps bring the room into a state,
// then one start is sent, and both its answer and its log line are checked.
TEST_F(ServerRoomStartTest, StartIsAnsweredAndRefusedByTheRoomsState) {
    using Step = std::function<void(CGameSession&)>;
    const Step makeTjs = [](CGameSession& s) { s.SendTJSRoomCreate(kTjs, "Mine", "", 8, 1, 99, 0, 0); };
    const Step makeCtf = [](CGameSession& s) { s.SendCTFRoomCreate(kCtf, "Mine", "", 16, 1, 99, 0, 0, 0); };
    const Step joinTjs = [](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); };
    const Step dropWren = [](CGameSession& s) { s.SendWaitRoomPlayerCommand(kTjs, "Wren"); };
    const Step dropRook = [](CGameSession& s) { s.SendWaitRoomPlayerCommand(kTjs, "Rook"); };
    const Step ctfDropWren = [](CGameSession& s) { s.SendWaitRoomPlayerCommand(kCtf, "Wren"); };
    const Step tjsStart = [](CGameSession& s) { s.SendTJSWaitRoomStart(kTjs, "go"); };
    const Step ctfStart = [](CGameSession& s) { s.SendWaitRoomStart(kCtf); };
    struct Case {
        const char* what;
        // Making or joining a room gives two messages, the answer and the member list; removing a
        // member, changing team, leaving and starting give one each. A wrong number here shifts
        // every later read of the case.
        std::vector<std::pair<Step, int>> steps;  // a request and the room messages that answer it
        Step start;
        uint8_t lobby, result;
        const char* logged;
    };
    // The cases move one condition at a time. With Wren removed, Ann and the ready Rook are the
    // two players a start takes, and Ann sends no ready request of her own. In the CTF room the
    // same two both sit in team 0, so the count is met but team 1 is empty, until Ann changes team
    // in the case after. A start that succeeds also takes the player out of the room, so a second
    // one finds him in none.
    const Case cases[] = {
        {"a player in no room",
         {},
         tjsStart,
         kTjs,
         0,
         "<- 81/3/0 refused [not-in-room]: the player sits in no TJS room"},
        {"a member of a room Rook owns",
         {{joinTjs, 2}},
         tjsStart,
         kTjs,
         0,
         "<- 81/3/0 refused [not-room-owner]: Rook owns the room"},
        {"an owner while Wren is not ready",
         {{makeTjs, 2}},
         tjsStart,
         kTjs,
         0,
         "<- 81/3/0 refused [room-not-ready]: Wren is not ready"},
        {"an owner alone in the room",
         {{makeTjs, 2}, {dropWren, 1}, {dropRook, 1}},
         tjsStart,
         kTjs,
         0,
         "<- 81/3/0 refused [room-too-few]: the room holds 1 player, a start takes 2"},
        {"an owner whose members are ready",
         {{makeTjs, 2}, {dropWren, 1}},
         tjsStart,
         kTjs,
         1,
         "<- 81/3/0 starts the room: go"},
        {"a second start of a room that began",
         {{makeTjs, 2}, {dropWren, 1}, {tjsStart, 1}},
         tjsStart,
         kTjs,
         0,
         "<- 81/3/0 refused [not-in-room]"},
        {"a CTF start from the TJS room",
         {{makeTjs, 2}, {dropWren, 1}},
         ctfStart,
         kCtf,
         0,
         "<- 81/3/0 refused [not-in-room]: the player sits in no CTF room"},
        {"a CTF room whose team 1 is empty",
         {{makeCtf, 2}, {ctfDropWren, 1}},
         ctfStart,
         kCtf,
         0,
         "<- 81/3/0 refused [room-too-few]: team 1 holds no player"},
        {"a CTF room with a player in each team",
         {{makeCtf, 2}, {ctfDropWren, 1}, {[](CGameSession& s) { s.SendWaitRoomTeamChange(kCtf); }, 1}},
         ctfStart,
         kCtf,
         1,
         "<- 81/3/0 starts the room"},
        {"a CTF room left before the start",
         {{makeCtf, 2}, {ctfDropWren, 1}, {[](CGameSession& s) { s.SendWaitRoomLeave(kCtf); }, 1}},
         ctfStart,
         kCtf,
         0,
         "<- 81/3/0 refused [not-in-room]"},
    };
    // The last character is counted up so that each case enters a new character: ten cases use
    // Ann0 to Ann9. An eleventh would get ':' instead of a digit.
    char name[] = "Ann0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Marks the end of the log before this case adds to it, so that lines of earlier cases do
        // not count.
        const size_t first = m_server->LogLines().size();
        ServerBot ann;
        ASSERT_NO_FATAL_FAILURE(EnterNew(ann, name));
        ASSERT_NO_FATAL_FAILURE(VisitKeepers(ann));
        ++name[3];
        for (const auto& [step, answers] : c.steps) {
            ASSERT_TRUE(ann.Send(ClientRequest(step)));
            // Reads exactly the answers the steps cause, so the next room message is the one that
            // answers the start.
            for (int n = 0; n < answers; ++n) ASSERT_FALSE(ann.ReceiveCode(SERVER_ROOM).empty());
        }
        ASSERT_TRUE(ann.Send(ClientRequest(c.start)));
        // A refused start is answered too, with result 0, and the answer names the lobby of the
        // request: a CTF start sent from a TJS room is answered for the CTF lobby.
        EXPECT_EQ(ann.ReceiveCode(SERVER_ROOM), WriteWaitRoomStart(c.lobby, c.result));
        EXPECT_TRUE(LoggedAfter(first, c.logged)) << c.logged;
    }
}

// Refused removals show in the log alone. That they get no answer is seen from the reads that
// follow, each of which must find the message of the next successful request.
TEST_F(ServerRoomStartTest, OnlyTheOwnerRemovesAMemberAndOnlyOneInTheRoom) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(VisitKeepers(ann));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); })));
    // The answer to the join and the member list, read to clear the way for the messages checked
    // below.
    ann.ReceiveCode(SERVER_ROOM);
    ann.ReceiveCode(SERVER_ROOM);
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomPlayerCommand(kTjs, "Wren"); })));
    EXPECT_TRUE(WaitLogged("<- 81/3/2 refused [not-room-owner]: only the owner removes a member"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomLeave(kTjs); })));
    EXPECT_EQ(ann.ReceiveCode(SERVER_ROOM), WriteWaitRoomLeft(kTjs, "Ann"));
    // Out of the room, its requests change nothing and get no answer.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomReady(kTjs); })));
    EXPECT_TRUE(WaitLogged("<- 81/3/1 refused [not-in-room]: the player sits in no TJS room"));
    ASSERT_TRUE(ann.Send(
        ClientRequest([](CGameSession& s) { s.SendTJSRoomCreate(kTjs, "Mine", "", 8, 1, 99, 0, 0); })));
    ASSERT_EQ(ann.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(1, kTjs, 1));
    // The member list of the new room; left unread, it would be taken for the message of Wren's
    // removal.
    ann.ReceiveCode(SERVER_ROOM);
    ASSERT_TRUE(
        ann.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomPlayerCommand(kTjs, "Nobody"); })));
    EXPECT_TRUE(WaitLogged("<- 81/3/2 refused [nothing-there]: no Nobody in the room"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomPlayerCommand(kTjs, "Wren"); })));
    // A removed member is reported with the same message as one who leaves by himself. It is the
    // first room message since the member list, so the try with an unknown name sent none.
    EXPECT_EQ(ann.ReceiveCode(SERVER_ROOM), WriteWaitRoomLeft(kTjs, "Wren"));
    EXPECT_TRUE(m_server->Logged("<- 81/3/2 Wren leaves the room"));
}

// The lobby opens only through its keeper: its list and rooms before he
// was talked to are refused; in a room, walking out of his reach leaves it as
// its leave does, the player told why, and the lobby is shut until he talks
// to the keeper again.
TEST_F(ServerLobbiesTest, TheLobbyOpensThroughItsKeeperAndShutsOutOfHisReach) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomListRequest(kTjs); })));
    EXPECT_TRUE(WaitLogged("<- 81/0 refused [not-open]: no keeper of the TJS lobby was talked to"));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); })));
    // The first room message of this test: the list request before it was refused without an
    // answer, while a refused join is answered with result 0.
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 0));
    EXPECT_TRUE(WaitLogged("<- 81/2 refused [not-open]: no keeper of the TJS lobby was talked to"));
    // The CTF keeper opens the CTF lobby alone.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kBellman); })));
    ASSERT_FALSE(ardent.ReceiveCode(SERVER_ROOM).empty());
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 0));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kUsher); })));
    ASSERT_FALSE(ardent.ReceiveCode(SERVER_ROOM).empty());
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 1));
    // The member list that follows the join, read so that the next room message is the one caused
    // by walking away.
    ASSERT_FALSE(ardent.ReceiveCode(SERVER_ROOM).empty());
    // 60 tiles east in lawful steps: the Usher at 14,12 is out of reach.
    ASSERT_NO_FATAL_FAILURE(WalkTo(ardent, 12, 12, 72, 12));
    // No request to leave was sent: the walk itself ends the stay, and the player gets the same
    // message as after a leave of his own.
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomLeft(kTjs, "Ardent"));
    const Bytes told = ardent.ReceiveCode(10);
    // Guards the index below: a notice that never came is an empty message with no second byte.
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[1], 17);  // a notice that hides by itself
    EXPECT_TRUE(WaitLogged("leaves the TJS room: Ardent walked out of Usher's reach"));
    EXPECT_TRUE(WaitLogged(" holds none"));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomListRequest(kTjs); })));
    EXPECT_TRUE(WaitLogged("<- 81/0 refused [not-open]: no keeper of the TJS lobby was talked to"));
}

// Follows the table the way a client takes it: the announcement gives name and checksum, the
// request brings the body, the client's cache stores it, and the checksum of the stored table must
// match the announced one.
TEST_F(ServerLobbiesTest, TheTjsMapNamesAreAnnouncedAndSentAsQuotedNames) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    const Bytes list = ardent.ReceiveCode(SERVER_META_TABLES);
    // The first byte is the message code, so reading starts one byte after it.
    CPacketReader announced(list.data() + 1, list.size() - 1);
    EXPECT_EQ(announced.GetByte(), 0);
    announced.GetByte();
    // One table is announced, the one made from the world's tjs-map lines.
    EXPECT_EQ(announced.GetWord(), 1);
    EXPECT_EQ(announced.GetString(), "TeamWarp.meta");
    // Kept until the table has been stored, to be compared with the checksum worked out from its
    // content.
    const uint32_t crc = announced.GetDword();
    EXPECT_TRUE(announced.AtEnd() && !announced.Failed());

    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.RequestMetaTable("TeamWarp.meta"); })));
    const Bytes table = ardent.ReceiveCode(SERVER_META_TABLES);
    CPacketReader body(table.data() + 1, table.size() - 1);
    EXPECT_EQ(body.GetByte(), 1);
    body.GetByte();
    EXPECT_EQ(body.GetString(), "TeamWarp.meta");
    body.GetDword();
    const uint16_t length = body.GetWord();
    // The body must fill the rest of the message exactly; the store below reads that many bytes
    // from the current position, so a larger length would run past the end.
    ASSERT_EQ(body.Remaining(), length);
    qmtest::TempDir dir;
    CMetaCache cache(dir.Path() + "/QM_MCache.DAT");
    ASSERT_TRUE(cache.StoreTable("TeamWarp.meta", length, body.Current()));
    CMetaRecord* names = cache.FindTableByName("TeamWarp.meta");
    ASSERT_NE(names, nullptr);
    // Computed over the stored table, so it fails if the body differs from what the announcement
    // described, even when the names would still read well.
    EXPECT_EQ(names->UpdateCrc(), crc);
    std::vector<std::string> read;
    char token[100];
    while (names->ReadToken(token, sizeof token, nullptr)) read.push_back(token);
    // Both names contain a space. Two tokens come back instead of four because each name is read
    // as one quoted token.
    EXPECT_EQ(read, (std::vector<std::string>{"Old Quarry", "River Ford"}));
    EXPECT_TRUE(m_server->Logged("<- 15/2 sends TeamWarp.meta"));
}

// Parses world texts without starting a server: one good room line is accepted, and each bad line
// must be refused with an error that names its place.
TEST(ServerLobbiesWorldTest, RoomLinesAreChecked) {
    std::string error;
    EXPECT_TRUE(CServerWorld::Parse(std::string(kLobbiesWorld) + "room ctf 7 1 1 2 0 0 0 1 Open\n", &error))
        << error;
    // A name of 100 characters would leave no place for the ending zero in a token buffer of 100
    // such as the one above. The string is a variable of its own because the list below holds just
    // its pointer.
    const std::string longName = "tjs-map " + std::string(100, 'a') + "\n";
    // Each line has one thing wrong: a room without a title, an unknown lobby, a level of 999, an
    // unknown service for a keeper, a quote inside a name that is sent in quotes, the name that is
    // too long, a member number of 14 where the start tests use 3 and 7, and a member without the
    // ready flag.
    for (const char* bad :
         {"room tjs 4 9 1 99 2 0 0 0\n", "room dm 4 9 1 99 2 0 0 0 Title\n",
          "room ctf 4 9 1 999 2 0 0 0 Title\n", "talk Usher juggling\n", "tjs-map Say \"when\"\n",
          longName.c_str(), "room-member Wren 14 1\n", "room-member Wren 7\n"}) {
        EXPECT_FALSE(CServerWorld::Parse(std::string(kLobbiesWorld) + bad, &error)) << bad;
        // The bad line follows the world's lines.
        const std::string world(kLobbiesWorld);
        const std::string line = "line " + std::to_string(std::count(world.begin(), world.end(), '\n') + 1);
        EXPECT_NE(error.find(line), std::string::npos) << error;
    }
}

}  // namespace
