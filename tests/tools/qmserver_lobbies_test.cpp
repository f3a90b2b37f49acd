// The local server's room lobbies: the keepers' lists, joining and making a
// room, the waiting room with the two members the server plays, the chat
// echo, the player's ready flag, team and leaving; the TJS map names' table.
#include <gtest/gtest.h>

#include <string>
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

constexpr char kLobbiesWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "character demo Ardent 2000001\n"
    "walker npc 2200001 Usher 14 12\n"
    "walker npc 2200002 Bellman 14 14\n"
    "talk Usher tjs-lobby\n"
    "talk Bellman ctf-lobby\n"
    "room tjs 4 9 1 99 2 0 0 0 Friendly duels\n"
    "room ctf 6 5 1 99 1 500 1 2 Hidden flags\n"
    "tjs-map Old Quarry\n"
    "tjs-map River Ford\n";
constexpr uint32_t kUsher = CServerHall::FIRST_WALKER_ID, kBellman = kUsher + 1;
constexpr uint8_t kTjs = 1, kCtf = 2;

class ServerLobbiesTest : public qmtest::QmServerFixture {
protected:
    ServerLobbiesTest() : QmServerFixture(kLobbiesWorld) {}
};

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

TEST_F(ServerLobbiesTest, TheTjsLobbyListsJoinsChatsAndLeaves) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kUsher); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM),
              WriteRoomList(kTjs, true, false, {Room(4, 9, 2, 0, 0, 1, "Friendly duels")}));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 9, ""); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 0)) << "no room 9";
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendRoomJoin(kTjs, 4, ""); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteRoomAnswer(2, kTjs, 1));
    const std::vector<CLobbyMember> members = {
        {"Ardent", 0, 0, 1, 0, 0}, {"Rook", 1, 1, 3, 0, 0}, {"Lark", 0, 1, 5, 0, 1}};
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMembers(kTjs, true, members));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomChat(kTjs, "hello"); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomChat(kTjs, "Ardent", "hello"));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomReady(kTjs); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMemberValue(1, kTjs, "Ardent", 1));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomLeave(kTjs); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomLeft(kTjs, "Ardent"));
    EXPECT_TRUE(m_server->Logged("<- 81/3/5 hello"));
}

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
        {"Ardent", 1, 0, 1, 0, 0}, {"Rook", 0, 1, 3, 0, 0}, {"Lark", 0, 1, 5, 0, 1}};
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMembers(kCtf, false, members));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendWaitRoomTeamChange(kCtf); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ROOM), WriteWaitRoomMemberValue(6, kCtf, "Ardent", 1));
}

TEST_F(ServerLobbiesTest, TheTjsMapNamesAreAnnouncedAndSentAsQuotedNames) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    const Bytes list = ardent.ReceiveCode(SERVER_META_TABLES);
    CPacketReader announced(list.data() + 1, list.size() - 1);
    EXPECT_EQ(announced.GetByte(), 0);
    announced.GetByte();
    EXPECT_EQ(announced.GetWord(), 1);
    EXPECT_EQ(announced.GetString(), "TeamWarp.meta");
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
    ASSERT_EQ(body.Remaining(), length);
    qmtest::TempDir dir;
    CMetaCache cache(dir.Path() + "/QM_MCache.DAT");
    ASSERT_TRUE(cache.StoreTable("TeamWarp.meta", length, body.Current()));
    CMetaRecord* names = cache.FindTableByName("TeamWarp.meta");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->UpdateCrc(), crc);
    std::vector<std::string> read;
    char token[100];
    while (names->ReadToken(token, sizeof token, nullptr)) read.push_back(token);
    EXPECT_EQ(read, (std::vector<std::string>{"Old Quarry", "River Ford"}));
    EXPECT_TRUE(m_server->Logged("<- 15/2 sends TeamWarp.meta"));
}

TEST(ServerLobbiesWorldTest, RoomLinesAreChecked) {
    std::string error;
    EXPECT_TRUE(CServerWorld::Parse(std::string(kLobbiesWorld) + "room ctf 7 1 1 2 0 0 0 1 Open\n", &error))
        << error;
    const std::string longName = "tjs-map " + std::string(100, 'a') + "\n";
    for (const char* bad : {"room tjs 4 9 1 99 2 0 0 0\n", "room dm 4 9 1 99 2 0 0 0 Title\n",
                            "room ctf 4 9 1 999 2 0 0 0 Title\n", "talk Usher juggling\n",
                            "tjs-map Say \"when\"\n", longName.c_str()}) {
        EXPECT_FALSE(CServerWorld::Parse(std::string(kLobbiesWorld) + bad, &error)) << bad;
        EXPECT_NE(error.find("line 12"), std::string::npos) << error;
    }
}

}  // namespace
