// The local server's messenger: the buddy list with its groups from the world
// file and the player's changes to it (the account's, kept across log-ins),
// one-to-one lines to a bot buddy and to another player, the refusal list,
// and emoticons shown to everyone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/char_records.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/scene_messages.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kMessengerWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "terms Be kind.\n"
    "character demo Ardent 2000001\n"
    "character mira Brin 2000002\n"
    "group 1 Old Friends\n"
    "buddy 1 Mira 2000003 bot\n"
    "buddy 0 Brin 2000002 player\n";

class ServerMessengerTest : public qmtest::QmServerFixture {
protected:
    ServerMessengerTest() : QmServerFixture(kMessengerWorld) {}

    template <class Call>
    bool Request(ServerBot& bot, Call call) {
        return bot.Send(ClientRequest(call));
    }
};

MessengerListEntry Entry(uint8_t state, const std::string& name, uint32_t resource, uint8_t group) {
    MessengerListEntry e;
    e.state = state;
    e.memberName = e.charName = name;
    e.resourceId = resource;
    e.group = group;
    return e;
}

TEST_F(ServerMessengerTest, TheListComesWithItsGroupsAndFollowsThePlayersChanges) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendMessengerListRequest(); }));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS),
              WriteMessengerGroups({{0, "Buddies"}, {1, "Old Friends"}}));
    // Brin's player is not in the field: offline; the bot always online.
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS),
              WriteMessengerBuddies({Entry(1, "Mira", 2000003, 1), Entry(0, "Brin", 2000002, 0)}));

    // Brin enters: online from his entry on, his map still loading, on his
    // own list too (which his messenger asks for as his field opens).
    ServerBot brin;
    ASSERT_TRUE(brin.LogIn(plat::MakeIPv4(127, 0, 0, 1), m_server->Port(), "mira"));
    ASSERT_TRUE(Request(brin, [](CGameSession& s) { s.SendCharSelect("Brin"); }));
    ASSERT_FALSE(brin.ReceiveCode(21).empty());
    const Bytes online = WriteMessengerBuddies({Entry(1, "Mira", 2000003, 1), Entry(1, "Brin", 2000002, 0)});
    for (ServerBot* bot : {&ardent, &brin}) {
        ASSERT_TRUE(Request(*bot, [](CGameSession& s) { s.SendMessengerStateRequest(); }));
        EXPECT_EQ(bot->ReceiveCode(SERVER_SCENE_LISTS), online);
    }
    ASSERT_TRUE(Request(brin, [](CGameSession& s) { s.SendMapReady(); }));

    struct Case {
        const char* what;
        std::function<void(CGameSession&)> request;
        Bytes answer;
    };
    const Case cases[] = {
        {"a group named", [](CGameSession& s) { s.SendMessengerSetGroupName(4, "Guild"); },
         WriteMessengerChange(5, 4, "Guild")},
        {"Brin moved into it", [](CGameSession& s) { s.SendMessengerMoveBuddy("Brin", 4); },
         WriteMessengerChange(7, 4, "Brin")},
        {"the group deleted", [](CGameSession& s) { s.SendMessengerDeleteGroup(4); },
         WriteMessengerChange(6, 4, "")},
        {"Brin deleted", [](CGameSession& s) { s.SendMessengerDeleteBuddy("Brin", 0); },
         WriteMessengerChange(4, 0, "Brin")},
        {"Brin added again, a player in the field",
         [](CGameSession& s) { s.SendMessengerAddBuddy("Brin", 0); },
         WriteMessengerEntry(3, "Brin", "Brin", 2000002, 0)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Request(ardent, c.request)) << c.what;
        EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), c.answer) << c.what;
    }
    // Nothing answers what cannot be done: group 0 deleted, a move into a
    // missing group, a name nobody plays, a buddy already listed.
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendMessengerDeleteGroup(0); }));
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendMessengerMoveBuddy("Mira", 7); }));
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendMessengerAddBuddy("Nobody", 0); }));
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendMessengerAddBuddy("Mira", 0); }));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_SCENE_LISTS, 300).empty());
    // Each player has a book of its own: Brin's is the world file's.
    ASSERT_TRUE(Request(brin, [](CGameSession& s) { s.SendMessengerStateRequest(); }));
    EXPECT_EQ(brin.ReceiveCode(SERVER_SCENE_LISTS),
              WriteMessengerBuddies({Entry(1, "Mira", 2000003, 1), Entry(1, "Brin", 2000002, 0)}));

    // The book is the account's: logged out and in again, Brin stays in the
    // group he was moved to.
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendMessengerMoveBuddy("Brin", 1); }));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), WriteMessengerChange(7, 1, "Brin"));
    ardent.Close();
    ServerBot again;
    Enter(again, "demo", "Ardent");
    ASSERT_TRUE(Request(again, [](CGameSession& s) { s.SendMessengerListRequest(); }));
    EXPECT_EQ(again.ReceiveCode(SERVER_SCENE_LISTS),
              WriteMessengerGroups({{0, "Buddies"}, {1, "Old Friends"}}));
    EXPECT_EQ(again.ReceiveCode(SERVER_SCENE_LISTS),
              WriteMessengerBuddies({Entry(1, "Mira", 2000003, 1), Entry(1, "Brin", 2000002, 1)}));
}

TEST_F(ServerMessengerTest, OneToOneLinesReachTheBotThePlayerOrComeBackUnreachable) {
    ServerBot ardent, brin;
    Enter(ardent, "demo", "Ardent");
    Enter(brin, "mira", "Brin");
    for (ServerBot* bot : {&ardent, &brin}) ASSERT_FALSE(bot->ReceiveCode(8).empty());
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendChatToName("Mira", "<b>hi</b>", 19); }));
    EXPECT_EQ(ardent.ReceiveCode(113), WriteChannelLine(19, 2, "Mira", "<b>hi</b>"));
    EXPECT_EQ(ardent.ReceiveCode(113), WriteChannelLine(19, 3, "Mira", "You said: <b>hi</b>"));
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendChatToName("Brin", "psst", 19); }));
    EXPECT_EQ(ardent.ReceiveCode(113), WriteChannelLine(19, 2, "Brin", "psst"));
    EXPECT_EQ(brin.ReceiveCode(113), WriteChannelLine(19, 3, "Ardent", "psst"));
    for (const char* name : {"Nobody", "Ardent"}) {
        ASSERT_TRUE(Request(ardent, [&](CGameSession& s) { s.SendChatToName(name, "x", 19); }));
        EXPECT_EQ(ardent.ReceiveCode(113), WriteChannelLine(19, 0, name, "")) << name;
    }
    EXPECT_TRUE(m_server->Logged("<- 25/19 Mira <b>hi</b>"));
}

TEST_F(ServerMessengerTest, TheRefusalListIsAnsweredAfterEachChange) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendOneChatListRequest(); }));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NAME_LIST), WriteNameList(0, {}));
    struct Case {
        const char* what;
        std::function<void(CGameSession&)> request;
        Bytes answer;
    };
    const Case cases[] = {
        {"added", [](CGameSession& s) { s.SendOneChatCommand(0, "Brin", 0); },
         WriteNameList(0, {{"Brin", "Brin"}})},
        {"a duplicate", [](CGameSession& s) { s.SendOneChatCommand(0, "Brin", 0); },
         WriteNameList(0, {{"Brin", "Brin"}})},
        {"refuse all", [](CGameSession& s) { s.SendOneChatCommand(2, "1", 0); },
         WriteNameList(1, {{"Brin", "Brin"}})},
        {"removed", [](CGameSession& s) { s.SendOneChatCommand(1, "Brin", 0); }, WriteNameList(1, {})},
        {"cleared", [](CGameSession& s) { s.SendOneChatCommand(3, nullptr, 0); }, WriteNameList(1, {})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Request(ardent, c.request)) << c.what;
        EXPECT_EQ(ardent.ReceiveCode(SERVER_NAME_LIST), c.answer) << c.what;
    }
}

TEST_F(ServerMessengerTest, AnEmoticonIsShownOverItsSenderToEveryone) {
    ServerBot ardent, brin;
    Enter(ardent, "demo", "Ardent");
    Enter(brin, "mira", "Brin");
    for (ServerBot* bot : {&ardent, &brin}) ASSERT_FALSE(bot->ReceiveCode(8).empty());
    ASSERT_TRUE(Request(ardent, [](CGameSession& s) { s.SendEmoticon(100); }));
    for (ServerBot* bot : {&ardent, &brin}) {
        const Bytes message = bot->ReceiveCode(SERVER_EMOTICON);
        ASSERT_FALSE(message.empty());
        CPacketReader body(message.data() + 1, message.size() - 1);
        std::unique_ptr<CEmoticonMsg> shown = ParseEmoticon(body);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->m_charId, ardent.CharId());
        EXPECT_EQ(shown->m_kind, 100);
        EXPECT_EQ(shown->m_index, 0);
        EXPECT_TRUE(body.AtEnd());
    }
    EXPECT_TRUE(m_server->Logged("<- 35 100"));
}

// A player of the world's "buddy-asks" line asks each player once the map
// is ready; only his own request is answered, once: a yes puts him in the
// group it names.
constexpr char kAskingWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "terms Be kind.\n"
    "character demo Ardent 2000001\n"
    "group 1 Old Friends\n"
    "buddy-asks Wren 2000004\n";

class ServerBuddyAskTest : public qmtest::QmServerFixture {
protected:
    ServerBuddyAskTest() : QmServerFixture(kAskingWorld) {}
};

TEST_F(ServerBuddyAskTest, TheAskerIsAddedOnceOnAYes) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), WriteMessengerEntry(2, "Wren", "Wren", 2000004, 0));
    auto accept = [&](const char* name) {
        return ardent.Send(ClientRequest(
            [name](CGameSession& s) { s.SendMessengerAcceptBuddyRequest(name, name, 2000004, 1); }));
    };
    ASSERT_TRUE(accept("Mira"));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_SCENE_LISTS, 300).empty());
    ASSERT_TRUE(accept("Wren"));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), WriteMessengerEntry(3, "Wren", "Wren", 2000004, 1));
    ASSERT_TRUE(accept("Wren"));
    ASSERT_TRUE(ardent.Send(
        ClientRequest([](CGameSession& s) { s.SendMessengerRefuseBuddyRequest("Wren", "Wren"); })));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_SCENE_LISTS, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 55/3 Wren Wren"));
    EXPECT_TRUE(m_server->Logged("Wren asks to be a buddy"));
}

// A player of the world's "buddy-says" line says his line one-to-one to each
// account once its map is ready, as a partner's line; a second entry of the
// account hears it no more.
constexpr char kSayingWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "terms Be kind.\n"
    "character demo Ardent 2000001\n"
    "buddy 1 Mira 2000001 bot\n"
    "buddy-says Mira Are you there,  Ardent?\n";

class ServerBuddySaysTest : public qmtest::QmServerFixture {
protected:
    ServerBuddySaysTest() : QmServerFixture(kSayingWorld) {}
};

TEST_F(ServerBuddySaysTest, TheLineComesOnceAnAccount) {
    {
        ServerBot ardent;
        Enter(ardent, "demo", "Ardent");
        EXPECT_EQ(ardent.ReceiveCode(113), WriteChannelLine(19, 3, "Mira", "Are you there,  Ardent?"));
    }
    ServerBot again;
    Enter(again, "demo", "Ardent");
    EXPECT_TRUE(again.ReceiveCode(113, 300).empty());
    EXPECT_TRUE(m_server->Logged("Mira says one-to-one: Are you there,  Ardent?"));
}

// A player of the world's "buddy-confirms" line asks each player once the
// map is ready to confirm the buddy list; only his own request is answered,
// once: a yes keeps him in the group its byte names, a no adds nobody, and
// an answer to no request is refused.
constexpr char kConfirmingWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "terms Be kind.\n"
    "character demo Ardent 2000001\n"
    "group 1 Old Friends\n"
    "buddy-confirms Wren 2000004\n"
    "buddy-confirms Lark 2000005\n";

class ServerBuddyConfirmTest : public qmtest::QmServerFixture {
protected:
    ServerBuddyConfirmTest() : QmServerFixture(kConfirmingWorld) {}
};

TEST_F(ServerBuddyConfirmTest, AYesKeepsTheAskerOnceANoKeepsNobody) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), WriteMessengerChange(8, 0, "Wren", "Wren"));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), WriteMessengerChange(8, 0, "Lark", "Lark"));
    auto confirm = [&](const char* name) {
        return ardent.Send(
            ClientRequest([name](CGameSession& s) { s.SendMessengerConfirmRequest(name, 1); }));
    };
    ASSERT_TRUE(confirm("Mira"));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_SCENE_LISTS, 300).empty());
    EXPECT_TRUE(WaitLogged("<- 55/10 refused [nothing-there]: Mira asked for no confirmation"));
    ASSERT_TRUE(confirm("Wren"));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_SCENE_LISTS), WriteMessengerEntry(3, "Wren", "Wren", 2000004, 1));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendMessengerDeclineRequest("Lark"); })));
    ASSERT_TRUE(confirm("Wren"));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_SCENE_LISTS, 300).empty());
    EXPECT_TRUE(WaitLogged("<- 55/10 refused [nothing-there]: Wren asked for no confirmation"));
    EXPECT_TRUE(m_server->Logged("<- 55/11 Lark"));
    EXPECT_TRUE(m_server->Logged("Wren asks to have the buddy list confirmed"));
}

}  // namespace
