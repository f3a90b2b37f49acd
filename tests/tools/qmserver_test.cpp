// The local server with bot clients made of the client's framing, cipher and
// request builders: the log-in and field conversation step by step, eight
// players at once, and hostile clients that must not disturb the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "core/config.h"
#include "net/game_session.h"
#include "net/handlers/account_handlers.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/char_records.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/login_phase.h"
#include "net/handlers/login_records.h"
#include "net/handlers/terms.h"
#include "net/packet_reader.h"
#include "platform/paths.h"
#include "platform/socket.h"
#include "tests/support/byte_append.h"
#include "tests/support/server_bot.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tests/tools/hall_client.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/qmserver_tool.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ConnectGameOnHall;
using qmtest::EnterOnHall;
using qmtest::HallClient;
using qmtest::ServerBot;

// The order of the lines matters to the tests: the Keeper is the first walker, so it gets
// CServerHall::FIRST_WALKER_ID, and "Marrow Deep" must stay the second world. The text ends in a
// newline because TestWorldText and the welcome tests append whole lines to it.
constexpr char kServerWorld[] =
    "# a small world for the tests\n"
    "world 1 Quill\n"
    "world 2 Marrow Deep\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "terms Play fair.\n"
    "character demo Ardent 2000001\n"
    "walker npc 2200001 Keeper 14 10 18 10\n"
    "walker monster 2100001 Slime 20 20 24 20 24 24\n";

// The terms end in a long line that packs badly, so that a client that asks
// for them and never reads soon has much waiting.
std::string TestWorldText() {
    std::string line = "terms ";
    // A fixed seed gives the same letters on each call, which the conversation test needs: the
    // server holds the terms of one TestWorld() and the expected checksum is worked out from
    // another.
    uint32_t x = 12345;
    for (int n = 0; n < 6000; ++n) {
        // The unsigned product wraps modulo 2^32, which is well defined. From 12345 the first step
        // gives 3554416254.
        x = x * 1103515245u + 12345u;
        // The letter comes from the upper half of the state, since the low bits of such a
        // generator repeat after short cycles. For the first step 3554416254 >> 16 is 54236, which
        // is 26 * 2086 exactly, so the first letter is 'a'.
        line.push_back(char('a' + (x >> 16) % 26));
    }
    // The long line becomes the third terms line, after "Be kind." and "Play fair.", wherever the
    // other keywords stand between them.
    return kServerWorld + line + "\n";
}

CServerWorld TestWorld() {
    std::string error;
    std::optional<CServerWorld> world = CServerWorld::Parse(TestWorldText(), &error);
    EXPECT_TRUE(world) << error;
    // A function that returns a value cannot use ASSERT, so a failed parse is recorded by the
    // EXPECT above and the caller goes on with the default world instead of reading an empty
    // optional.
    return world ? *world : CServerWorld::Default();
}

uint32_t Loopback() {
    return plat::MakeIPv4(127, 0, 0, 1);
}

// Gives a reader over a message without its code byte. An empty message gets the length 0
// explicitly, because 0 - 1 in an unsigned size would wrap to a huge length.
CPacketReader Body(const Bytes& message) {
    return CPacketReader(message.data() + 1, message.empty() ? 0 : message.size() - 1);
}

// The skill hit (message 19) the client reads from the message; none when it
// is not one.
std::optional<CSkillHitMsg> ReadSkillHit(const Bytes& message) {
    if (message.empty()) return std::nullopt;
    CPacketReader body = Body(message);
    std::optional<CCombatMessage> read = ParseCombatMessage(message[0], body);
    // The cast yields null for a combat message of another kind, which then counts as no hit, just
    // like a message that could not be parsed.
    const auto* hit = read ? dynamic_cast<const CSkillHitMsg*>(read->m_record.get()) : nullptr;
    if (!hit) return std::nullopt;
    // The hit is copied out because the record belongs to the local parse result and ends with it.
    return *hit;
}

// Builds chat request 14 by hand: a 0, a length byte that counts the text and its closing zero,
// the text, the zero. "hello" gives 14, 0, 6, five letters, 0. The length is one byte, so a line
// may have at most 254 bytes; with 255 it would wrap to 0.
Bytes Chat(const std::string& line) {
    return ClientRequest([&](CGameSession& s) {
        const uint8_t length = uint8_t(line.size() + 1);
        Bytes request = {14, 0, length};
        qmtest::AppendBytes(request, line.begin(), line.end());
        request.push_back(0);
        s.QueueMessage(request.data(), request.size());
    });
}

// ---- The world file ----

TEST(ServerWorldTest, ReadsEveryKindOfLine) {
    CServerWorld world = TestWorld();
    ASSERT_EQ(world.worlds.size(), 2u);
    EXPECT_EQ(world.worlds[1].second, "Marrow Deep");
    EXPECT_EQ(world.stage, 3);
    EXPECT_EQ(world.startX, 12);
    EXPECT_EQ(world.startY, 14);
    // The first two terms lines with their newlines are 9 and 11 bytes, 20 together; the
    // comparison stops there because the long generated line follows.
    EXPECT_EQ(world.terms.substr(0, 20), "Be kind.\nPlay fair.\n");
    ASSERT_EQ(world.accounts["demo"].size(), 1u);
    EXPECT_EQ(world.accounts["demo"][0].resourceId, 2000001u);
    ASSERT_EQ(world.walkers.size(), 2u);
    EXPECT_TRUE(world.walkers[1].monster);
    EXPECT_EQ(world.walkers[1].loop.size(), 3u);
}

TEST(ServerWorldTest, RefusesABadLineWithItsNumber) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"world 1 A\nmap 1 2\n", "line 2"},
        {"world 1 A\nmap 1 2 3\nwalker npc 1 N 1\n", "line 3"},
        {"world 1 A\nmap 1 2 3\nwalker dragon 1 N 1 1\n", "line 3"},
        {"world 300 A\nmap 1 2 3\n", "line 1"},
        {"world 1 A\nmap 1 2 3\ncharacter a N 1\ncharacter b N 2\n", "taken"},
        {"world 1 A\nmap 1 99999 3\n", "line 2"},
        {"world 1 A\nmap 1 2 3\ncharacter a N 1 12\n", "line 3"},
        {"world 1 A\nmap 1 2 3\ncharacter a N 1 256 text\n", "line 3"},
        {"world 1 A\nmap 1 2 3\nsignup ftp://127.0.0.1/join\n", "signup http://ADDRESS"},
        {"world 1 A\nmap 1 2 3\nteleport 1\n", "unknown keyword"},
        {"world 1 A\nmap 1 2 3\nplaying\n", "playing NAME"},
        {"world 1 A\nmap 1 2 3\ncharacter a N 1\nplaying M\n", "playing M: no such character"},
        {"world 1 A\nmap 1 2 3\nwelcome Keeper 3000049\n", "welcome WALKER SKILL_ID TIME_MS"},
        {"world 1 A\nmap 1 2 3\nwelcome Keeper 3000049 700000\n", "line 3"},
        {"world 1 A\nmap 1 2 3\nwelcome Keeper 3000049 700 aimed\n",
         "welcome WALKER SKILL_ID TIME_MS [target]"},
        {"world 1 A\nmap 1 2 3\nwelcome Keeper 3000049 700 target 1\n", "line 3"},
        {"map 1 2 3\n", "no world"},
        {"world 1 A\n", "no map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // Parse hands back an empty optional on failure, and the reason arrives through the error
        // string, which is therefore fresh for each case.
        EXPECT_FALSE(CServerWorld::Parse(c.text, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ServerWorldTest, TheSampleWorldHasTheDemoAccountAndWalkers) {
    std::ifstream file(qmtest::SourceDir() + "/demo/world.txt");
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    std::optional<CServerWorld> world = CServerWorld::Parse(text.str(), &error);
    ASSERT_TRUE(world) << error;
    ASSERT_EQ(world->accounts["demo"].size(), 1u);
    EXPECT_FALSE(world->terms.empty());
    // The Keeper and the Slime walk their loops; the Elder, the Dummy and the
    // page and warp NPCs stand.
    ASSERT_GE(world->walkers.size(), 7u);
    // A walker with one tile in its loop stands still, and one with two or more walks. The checks
    // go by name over the walkers the file has, so a name that is removed from the sample goes
    // unchecked here; just the count above would notice.
    for (const CServerWalker& walker : world->walkers) {
        if (walker.name == "Keeper" || walker.name == "Slime") {
            EXPECT_GE(walker.loop.size(), 2u) << walker.name;
        }
        for (const char* standing : {"Elder", "Herald", "Crier", "Guide", "Dummy"})
            if (walker.name == standing) {
                EXPECT_EQ(walker.loop.size(), 1u) << walker.name;
            }
    }
}

TEST(QmserverToolTest, RefusesBadOptionsAndWorldFiles) {
    qmtest::TempDir dir;
    const std::string bad = dir.Path() + "/bad.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file. The map line has two numbers where three are needed.
    std::ofstream(bad) << "world 1 A\nmap 1 2\n";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--port", "70000"}, "usage"}, {{"--from", "sky"}, "usage"},
        {{"--world"}, "usage"},         {{"--world", dir.Path() + "/missing.txt"}, "cannot read"},
        {{"--world", bad}, "line 2"},
    };
    for (const auto& c : cases) {
        // The tool runs in process, so its exit status and its error output can both be checked: a
        // refusal must fail and also say why.
        qmtest::ToolRun run = qmtest::RunTool(RunQmserverTool, c.args);
        EXPECT_NE(run.status, 0) << c.args[0];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// ---- The conversation ----

class QmServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // g_config is global to the process, so the version is set before each test instead of
        // relying on what an earlier test left there.
        g_config.m_clientVersion = CLIENT_VERSION;
        std::string error;
        // Port 0 lets the system pick a free port, so that runs side by side do not collide; the
        // tests ask m_server.Port() for the one chosen.
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
    }
    // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so Stop is also reached with
    // a server that did not start.
    void TearDown() override { m_server.Stop(); }

    bool Logged(const std::string& text) const { return m_server.Logged(text); }

    // GoogleTest makes a new fixture for each test, so characters created in one test are not
    // there in the next.
    CQmServer m_server{TestWorld(), 7};
};

// Walks through both connections in the client's order. The first one fetches the key, the world
// list and the server change; the second opens with the ticket from that change and goes on to the
// log-in, the characters and the field. Each Receive takes the next message, so an answer left
// unread would be taken for the answer to the following request.
TEST_F(QmServerTest, PlaysTheConversationStepByStep) {
    ServerBot bot;
    ASSERT_TRUE(bot.Connect(Loopback(), m_server.Port()));
    ASSERT_TRUE(bot.ReadGreeting());

    // The first request brings the key, in clear.
    ASSERT_TRUE(bot.Send(ClientRequest([](CGameSession& s) { s.SendFirstRequest(); })));
    Bytes key = bot.Receive();
    ASSERT_GE(key.size(), 2u);
    ASSERT_EQ(key[0], 0);
    ASSERT_EQ(key[1], 0);
    // Two bytes are skipped here, the message code and the 0 after it, where Body would skip just
    // the code.
    CPacketReader keyBody(key.data() + 2, key.size() - 2);
    std::optional<CCipherSetup> setup = ParseKeySetup(keyBody);
    ASSERT_TRUE(setup && setup->IsUsable());
    // The cipher goes on after the key was read and before the next request is framed; set earlier
    // or later, the two ends would disagree about which bytes are ciphered.
    ASSERT_TRUE(bot.Link().SetCipher(int(setup->m_maskFunction), setup->m_key));

    // The world list names the server itself at 127.0.1.2: its address is a
    // big-endian number whose value is the address in network order.
    ASSERT_TRUE(bot.Send(ClientRequest([](CGameSession& s) { s.SendWorldListRequest(); })));
    Bytes list = bot.Receive();
    ASSERT_GE(list.size(), 8u);
    ASSERT_EQ(list[0], 86);
    EXPECT_EQ(Bytes(list.begin() + 3, list.begin() + 7), (Bytes{2, 1, 0, 127}))
        << "the first world's address";
    CPacketReader listBody = Body(list);
    std::optional<std::vector<CServerListEntry>> worlds = ParseServerList(listBody);
    ASSERT_TRUE(worlds);
    ASSERT_EQ(worlds->size(), 2u);
    EXPECT_STREQ((*worlds)[1].name, "Marrow Deep");
    for (const CServerListEntry& world : *worlds) {
        EXPECT_EQ(world.address, plat::MakeIPv4(127, 0, 1, 2));
        EXPECT_EQ(world.port, m_server.Port());
    }

    // The world entry: the server change with a ticket that carries a key.
    ASSERT_TRUE(bot.Send(ClientRequest([](CGameSession& s) { s.SendWorldEntry(2); })));
    Bytes change = bot.Receive();
    ASSERT_GE(change.size(), 5u);
    ASSERT_EQ(change[0], 3);
    EXPECT_EQ(Bytes(change.begin() + 1, change.begin() + 5), (Bytes{2, 1, 0, 127}));
    CPacketReader changeBody = Body(change);
    std::optional<CServerChange> next = ParseServerChange(changeBody);
    // The ticket must be readable as well as present, since the cipher for the second connection
    // is taken out of it.
    ASSERT_TRUE(next && next->m_ticketReadable && next->m_cipher.IsUsable());
    EXPECT_EQ(next->m_addressNet, plat::MakeIPv4(127, 0, 1, 2));
    EXPECT_EQ(next->m_port, m_server.Port());

    // The game connection opens with the ticket and reads the greeting raw.
    ServerBot game;
    ASSERT_TRUE(game.Connect(next->m_addressNet, next->m_port));
    // Puts the ticket and the next cipher into the session's fields, where SendKeyAcknowledgement
    // finds them, just as if this session had received the server change itself.
    ASSERT_TRUE(game.Send(ClientRequest([&](CGameSession& s) {
        std::copy(next->m_ticket.begin(), next->m_ticket.end(), s.m_ticket);
        s.m_ticketLength = uint8_t(next->m_ticket.size());
        s.m_nextMaskFunction = next->m_cipher.m_maskFunction;
        s.m_nextKeyLength = uint32_t(next->m_cipher.m_key.size());
        std::snprintf(s.m_nextKey, sizeof s.m_nextKey, "%s", next->m_cipher.m_key.c_str());
        s.SendKeyAcknowledgement();
    })));
    // Set after the acknowledgement has been framed and sent, so the acknowledgement goes out
    // without the cipher and the requests after it are under the cipher the ticket carries.
    ASSERT_TRUE(game.Link().SetCipher(int(next->m_cipher.m_maskFunction), next->m_cipher.m_key));
    ASSERT_TRUE(game.ReadGreeting());
    EXPECT_TRUE(Logged("connected to 127.0.1.2")) << "the client dials the address the server named";

    // The terms: their checksum, then the text.
    const std::string terms = TestWorld().terms;
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.SendLoginPhaseAnswer(); })));
    EXPECT_EQ(game.Receive(), WriteTermsChecksum(TermsChecksum(terms)));
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.SendTermsRequest(); })));
    Bytes text = game.Receive();
    CPacketReader textBody = Body(text);
    std::optional<CTermsMessage> termsMessage = ParseTermsMessage(textBody);
    ASSERT_TRUE(termsMessage);
    std::string inflated;
    ASSERT_TRUE(
        InflateTermsText(termsMessage->m_compressed.data(), termsMessage->m_compressed.size(), &inflated));
    EXPECT_EQ(inflated, terms);

    // Log-in as "demo": accepted, and its one character.
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) {
        std::snprintf(s.m_account, sizeof s.m_account, "demo");
        // The world file gives this account no password, so the log-in is accepted with whatever
        // is sent.
        std::snprintf(s.m_loginKey, sizeof s.m_loginKey, "any");
        s.SendLoginRequest(1);
    })));
    EXPECT_EQ(game.Receive(), WriteLoginReply(0, ""));
    // Reads the next message as the character list. A message with another code, or one that does
    // not parse, gives an empty list, so the comparison at the caller fails instead of a wrong
    // body being read. ASSERT is not possible inside, because the lambda returns a value.
    auto charList = [&]() {
        Bytes message = game.Receive();
        CPacketReader body = Body(message);
        std::vector<std::string> names;
        if (message.empty() || message[0] != 107) return names;
        std::unique_ptr<CCharListMsg> parsed = ParseCharList(body);
        if (!parsed) return names;
        EXPECT_STREQ(parsed->Account(), "demo");
        for (uint32_t n = 0; n < parsed->Count(); ++n) names.push_back(parsed->Entry(n).m_name);
        return names;
    };
    EXPECT_EQ(charList(), (std::vector<std::string>{"Ardent"}));

    // Create, refuse a taken name, delete.
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.RequestCharCreate(2000002, "Tester"); })));
    // An accepted creation or deletion is answered twice, by the result and then by a new
    // character list, and both have to be read. A refusal brings the result message alone.
    EXPECT_EQ(game.Receive(), WriteLoginReply(0, ""));
    EXPECT_EQ(charList(), (std::vector<std::string>{"Ardent", "Tester"}));
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.RequestCharCreate(2000002, "Ardent"); })));
    Bytes refused = game.Receive();
    ASSERT_GE(refused.size(), 2u);
    EXPECT_EQ(refused[0], 2);
    EXPECT_NE(refused[1], 0);
    // The refusal must not be the result that ends the connection, because the rest of the
    // conversation runs over it.
    EXPECT_NE(refused[1], LOGIN_RESULT_CLOSES);
    // Names no character may have: none, more than 20 bytes, a space, a sign.
    for (const std::string name : {"", "Abcdefghijklmnopqrstu", "Bad Name", "Ann;"}) {
        ASSERT_TRUE(
            game.Send(ClientRequest([&](CGameSession& s) { s.RequestCharCreate(2000002, name.c_str()); })));
        Bytes answer = game.Receive();
        ASSERT_GE(answer.size(), 2u) << name;
        EXPECT_EQ(answer[0], 2) << name;
        EXPECT_NE(answer[1], 0) << name;
    }
    // "Tester" was made without a confirmation text, so it can be deleted with none;
    // AccountRequestsRefuseWhatARealServerWould covers a character that has one.
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.RequestCharDelete("Tester", nullptr); })));
    EXPECT_EQ(game.Receive(), WriteLoginReply(0, ""));
    EXPECT_EQ(charList(), (std::vector<std::string>{"Ardent"}));

    // Entering: the map (where characters may fight monsters), the own
    // character, its tile, then 103.
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.SendCharSelect("Ardent"); })));
    Bytes map = game.Receive();
    EXPECT_EQ(map, WriteMapChange(3, 1, 0));
    Bytes own = game.Receive();
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(own[0], SERVER_OWN_CHAR);
    CPacketReader ownBody = Body(own);
    std::optional<CCharCreateFields> fields = ParseOwnChar(ownBody);
    ASSERT_TRUE(fields);
    EXPECT_STREQ(fields->m_name, "Ardent");
    EXPECT_EQ(fields->m_resourceId, 2000001u);
    EXPECT_EQ(fields->m_tileX, 12u);
    EXPECT_EQ(fields->m_tileY, 14u);
    // The tile is two 16-bit numbers, high byte first: 12 is 0, 12 and 14 is 0, 14, the start tile
    // of the world's map line.
    EXPECT_EQ(game.Receive(), (Bytes{4, 0, 12, 0, 14}));
    EXPECT_EQ(game.Receive(), (Bytes{103}));

    // The map is ready: the walkers come, the character's status block (the
    // chat's panel values, then the whole block with stats and money), then
    // the walkers' move orders.
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.SendMapReady(); })));
    Bytes walkers = game.Receive();
    ASSERT_FALSE(walkers.empty());
    EXPECT_EQ(walkers[0], 7);
    // The number of walkers is 16 bits, high byte first: 0 * 256 + 2 is 2, the Keeper and the
    // Slime.
    EXPECT_EQ(walkers[1] * 256 + walkers[2], 2);
    EXPECT_EQ(game.Receive()[0], 8);
    Bytes whole = game.Receive();
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole[0], 8);
    // The flags add up to 0x7E, so the whole block has bits 1 to 6 set and bit 0 clear.
    EXPECT_EQ(whole[1], 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40);
    Bytes order = game.Receive(3000);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order[0], 100);

    // Answers the client gives to 102 and 103, and the keep-alive: nothing comes back.
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.SendTimeEcho(5); })));
    ASSERT_TRUE(game.Send(ClientRequest([](CGameSession& s) { s.SendRequest118(); })));
    ASSERT_TRUE(game.Send(Bytes{15, 0}));
    // The walkers keep walking, so their move orders (100) may still arrive and are let through;
    // anything else would be an answer that should not come. The loop ends at the first 300 ms of
    // quiet, which also gives the server's thread time to log the three requests before they are
    // looked up.
    for (Bytes m = game.Receive(300); !m.empty(); m = game.Receive(300)) EXPECT_EQ(m[0], 100);
    EXPECT_TRUE(Logged("<- 117"));
    EXPECT_TRUE(Logged("<- 118"));
    EXPECT_TRUE(Logged("<- 15/0"));
}

TEST_F(QmServerTest, ANewAccountStartsWithoutCharacters) {
    ServerBot bot;
    ASSERT_TRUE(bot.LogIn(Loopback(), m_server.Port(), "newcomer"));
    // An account name the world file does not list is still accepted at the log-in, and its list
    // arrives with no entries rather than being left out.
    CPacketReader body = Body(bot.CharList());
    std::unique_ptr<CCharListMsg> list = ParseCharList(body);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_EQ(bot.GameAddress(), plat::MakeIPv4(127, 0, 1, 2));
}

// The list names each character's player type, and no pet: a pet's type in
// the entry would make the character selection show one beside it.
TEST_F(QmServerTest, TheSampleCharacterIsListedWithItsTypeAndNoPet) {
    ServerBot bot;
    ASSERT_TRUE(bot.LogIn(Loopback(), m_server.Port(), "demo"));
    CPacketReader body = Body(bot.CharList());
    std::unique_ptr<CCharListMsg> list = ParseCharList(body);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 1u);
    EXPECT_STREQ(list->Entry(0).m_name, "Ardent");
    EXPECT_EQ(list->Entry(0).m_value, 2000001u);
    EXPECT_EQ(list->Entry(0).m_value2, 0u);
}

// The players enter one after another, so the number of appearances is exact: player n sees the n
// already there, and each of those sees one newcomer. With eight players that makes 28 pairs, each
// checked from both sides.
TEST_F(QmServerTest, EightPlayersSeeEachOtherWalkChatAndLeave) {
    constexpr int kBots = 8;
    std::vector<std::unique_ptr<ServerBot>> bots;
    for (int n = 0; n < kBots; ++n) {
        SCOPED_TRACE(n);
        auto bot = std::make_unique<ServerBot>();
        const std::string name = "Bot" + std::to_string(n);
        ASSERT_TRUE(bot->LogIn(Loopback(), m_server.Port(), "account" + std::to_string(n)));
        ASSERT_TRUE(
            bot->Send(ClientRequest([&](CGameSession& s) { s.RequestCharCreate(2000001, name.c_str()); })));
        // The new character list shows that the creation was accepted; entering before it arrived
        // could ask for a character that does not exist yet.
        ASSERT_EQ(bot->ReceiveCode(107).empty(), false);
        ASSERT_TRUE(bot->Enter(name));
        // Everyone already in the field appears to the newcomer, and the
        // newcomer to each of them.
        for (int seen = 0; seen < n; ++seen) ASSERT_FALSE(bot->ReceiveCode(51).empty()) << "sees " << seen;
        // Each earlier player reads its message about this newcomer now. Left for later, it would
        // be taken for the next newcomer's in the following round, and the name would not match.
        for (int other = 0; other < n; ++other) {
            Bytes appears = bots[size_t(other)]->ReceiveCode(51);
            CPacketReader body = Body(appears);
            std::optional<CCharCreateFields> fields = ParseCharAppears(body);
            ASSERT_TRUE(fields) << "bot " << other << " sees " << n;
            EXPECT_STREQ(fields->m_name, name.c_str());
            EXPECT_EQ(fields->m_charId, bot->CharId());
        }
        bots.push_back(std::move(bot));
    }

    // Bot 0 walks; every other sees the move order for its character.
    ASSERT_TRUE(bots[0]->Send(ClientRequest([](CGameSession& s) { s.SendPlayerPosition(13, 15, 4, 1); })));
    for (int n = 1; n < kBots; ++n) {
        bool seen = false;
        // The world's walkers send move orders with the same code, so orders are read until one
        // carries bot 0's id, held high byte first in the four bytes after the code. The loop
        // gives up when no further order comes.
        for (Bytes m = bots[size_t(n)]->ReceiveCode(100); !m.empty() && !seen;
             m = bots[size_t(n)]->ReceiveCode(100))
            seen = m.size() >= 5 && uint32_t(m[1] << 24 | m[2] << 16 | m[3] << 8 | m[4]) == bots[0]->CharId();
        EXPECT_TRUE(seen) << n;
    }

    // Bot 3 chats: everyone on the map gets the line with its speaker's id, itself too.
    ASSERT_TRUE(bots[3]->Send(Chat("hello all")));
    for (int n = 0; n < kBots; ++n) {
        Bytes line = bots[size_t(n)]->ReceiveCode(13);
        EXPECT_EQ(line, WriteChatSpeech(0, bots[3]->CharId(), "hello all")) << n;
    }

    // Bot 7 hangs up: the others see it leave.
    const uint32_t leaving = bots[7]->CharId();
    bots[7]->Close();
    // The loop stops before the last bot, which has hung up. The message is the code 14 and the id
    // of the one who left, high byte first.
    for (int n = 0; n < kBots - 1; ++n) {
        Bytes gone = bots[size_t(n)]->ReceiveCode(14);
        EXPECT_EQ(gone, (Bytes{14, uint8_t(leaving >> 24), uint8_t(leaving >> 16), uint8_t(leaving >> 8),
                               uint8_t(leaving)}))
            << n;
    }
}

// ---- Hostile clients ----

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// bytes n times over.
Bytes Repeat(const Bytes& bytes, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// A frame header announcing length bytes, and that many bytes after it.
Bytes Announce(size_t length, size_t sent) {
    // The announced length and the bytes really sent are separate, so the header can promise more
    // than follows: Announce(200, 50) stops 150 bytes short. The length is 16 bits, high byte
    // first, so 0xFFFF is the largest that fits.
    Bytes frame = {FRAME_START, uint8_t(length >> 8), uint8_t(length)};
    // Grows the frame from its header alone to the header and the filler; with sent 0 nothing is
    // added and the header stands by itself.
    frame.resize(FRAME_HEADER_SIZE + sent, 0x5A);
    return frame;
}

// Pins two counters and what resets them. Bad frames count up to three unless a good frame comes
// between, so two, a good one and two more leave the connection open. Junk counts up to 64 KiB
// unless a frame start comes between: 40 + 24 KiB closes, while 63 KiB on each side of a good
// frame, 126 KiB in all, does not.
TEST(ServerHallTest, OnlyThreeBadFramesInARowCloseAConnection) {
    const Bytes empty = Announce(0, 0);
    const Bytes good = {FRAME_START, 0, 2, 1, 0};  // request 1 goes in clear and is not served
    const struct {
        const char* name;
        Bytes bytes;
        bool closing;
    } cases[] = {
        {"two bad, one good, two bad", Cat({empty, empty, good, empty, empty}), false},
        {"three bad", Repeat(empty, 3), true},
        {"63 KiB of junk", Bytes(63 * 1024, 0x11), false},
        {"64 KiB of junk in pieces", Cat({Bytes(40 * 1024, 0x11), Bytes(24 * 1024, 0x22)}), true},
        {"junk ended by a frame start", Cat({Bytes(63 * 1024, 0x11), good, Bytes(63 * 1024, 0x11)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hall for each case, so that no count carries over from the case before.
        CServerHall hall(TestWorld(), 40000, 1, nullptr);
        const int id = hall.Open(Loopback());
        // The bytes go in by pieces of 1000, so headers and junk get cut at odd places and the
        // hall has to keep its counts between calls. The last piece is what remains: 65,536 bytes
        // make 65 full pieces and one of 536.
        for (size_t at = 0; at < c.bytes.size(); at += 1000)
            hall.Receive(id, c.bytes.data() + at, std::min<size_t>(1000, c.bytes.size() - at));
        EXPECT_EQ(hall.Closing(id), c.closing);
    }
}

TEST_F(QmServerTest, HostileClientsAreClosedWhileAPlayerIsServed) {
    ServerBot player;
    ASSERT_TRUE(player.LogIn(Loopback(), m_server.Port(), "demo"));
    ASSERT_TRUE(player.Enter("Ardent"));
    // Shows that the server still works for the honest player: the chat line must make the full
    // round trip and come back with the player's own id within three seconds. Each call uses a
    // different line, so a late answer to an earlier one does not pass for the new one.
    auto servedStill = [&](const std::string& line) {
        if (!player.Send(Chat(line))) return false;
        return player.ReceiveCode(13, 3000) == WriteChatSpeech(0, player.CharId(), line);
    };

    // Each hostile client: what it sends, and whether the server closes it.
    const struct {
        const char* name;
        Bytes bytes;
        bool closed;
    } cases[] = {
        {"junk without a frame start", Bytes(70 * 1024, 0x11), true},
        {"zero-length frames", Repeat(Announce(0, 0), 3), true},
        {"a frame announcing 65,535 bytes, sent whole", Announce(0xFFFF, 0xFFFF), false},
        {"cut requests (the version without its bytes)", Repeat({FRAME_START, 0, 1, 0}, 3), true},
        {"half a frame, then hang-up", Announce(200, 50), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerBot hostile;
        ASSERT_TRUE(hostile.Connect(Loopback(), m_server.Port()));
        ASSERT_TRUE(hostile.ReadGreeting());
        ASSERT_TRUE(hostile.SendRaw(c.bytes));
        // The closing is waited for before the player is asked again, so servedStill runs after
        // the server has dealt with the hostile bytes.
        if (c.closed) {
            EXPECT_TRUE(hostile.WaitClosed(3000));
        }
        EXPECT_TRUE(servedStill(c.name));
    }
    EXPECT_TRUE(Logged("64 KiB without a frame's start"));
    EXPECT_TRUE(Logged("three bad frames in a row"));

    // A client under a cipher of its own: its requests are out of step.
    {
        ServerBot wrong;
        ASSERT_TRUE(wrong.LogIn(Loopback(), m_server.Port(), "other"));
        ASSERT_TRUE(wrong.Link().SetCipher(5, "NotTheKey"));
        // The log-in succeeded under the right cipher, so from here the key, the function and the
        // place in the sequence all differ from what the server expects.
        wrong.Link().Cipher().SetSendSequence(200);
        // In clear this would be a well-formed request 43 with a one-letter name; what makes it
        // bad is the cipher alone. Three of them reach the limit of bad frames in a row.
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(wrong.Send(Bytes{43, 1, 'x'}));
        EXPECT_TRUE(wrong.WaitClosed(3000));
        EXPECT_TRUE(servedStill("after the wrong cipher"));
    }

    // A flood of requests the server does not serve, and one that never reads
    // while the server has much to say.
    {
        ServerBot flood;
        ASSERT_TRUE(flood.Connect(Loopback(), m_server.Port()));
        ASSERT_TRUE(flood.ReadGreeting());
        // The frames are gathered into one buffer and sent in a single call, so they reach the
        // server as fast as the connection allows and not at the pace of 5000 small sends.
        Bytes many;
        for (int n = 0; n < 5000; ++n) {
            // Request 1 goes in clear, so this connection needs no key first. The second byte is
            // the counter cut to eight bits and starts again at 0 after 255.
            Bytes frame = flood.Link().Frame(Bytes{1, uint8_t(n)});
            many.insert(many.end(), frame.begin(), frame.end());
        }
        ASSERT_TRUE(flood.SendRaw(many));
        EXPECT_TRUE(servedStill("during the flood"));
    }
    {
        ServerBot silent;
        ASSERT_TRUE(silent.LogIn(Loopback(), m_server.Port(), "silent"));
        // Terms texts on request, never read.
        const Bytes ask = ClientRequest([](CGameSession& s) { s.SendTermsRequest(); });
        Bytes many;
        // The terms hold 6000 random letters at about 4.7 bits each, so an answer cannot pack much
        // below 3.5 KB. Some 300 unread answers make 1 MiB; 3000 make about 10 MB, enough to pass
        // the limit even after the system's own socket buffers have taken their share.
        for (int n = 0; n < 3000; ++n) {
            // Each copy is framed anew instead of repeating one frame's bytes, because the link's
            // cipher moves on with each send and the server would find a repeated frame out of
            // step.
            Bytes frame = silent.Link().Frame(ask);
            many.insert(many.end(), frame.begin(), frame.end());
        }
        std::thread writer([&] { silent.SendRaw(many); });
        writer.join();
        // The limit is reached on the server's thread at a time the test cannot know, so the log
        // is polled: 600 turns of 50 ms, at most 30 seconds.
        for (int n = 0; n < 600 && !Logged("more than 1 MiB"); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        silent.Close();
        EXPECT_TRUE(Logged("more than 1 MiB"));
        EXPECT_TRUE(servedStill("after the silent one"));
    }
}

// ---- The fuzz target's seeds ----

// The log-in connection and the game connection of the conversation, as the
// client's builders make them. QM_REFRESH_GOLDEN=1 rewrites the seeds.
TEST(ServerRequestSeeds, FuzzSeedsAreTheConversation) {
    g_config.m_clientVersion = CLIENT_VERSION;
    std::vector<std::pair<std::string, Bytes>> seeds;
    {
        // The hall runs in process without sockets or a server thread, and the client keeps the
        // bytes it sent. These must come out the same on each run, because they are compared with
        // the stored file.
        CServerHall hall(CServerWorld::Default(), 40000, 1, nullptr);
        HallClient login(hall);
        login.Send(ClientRequest([](CGameSession& s) { s.SendFirstRequest(); }));
        Bytes key = login.Receive(0);
        ASSERT_GE(key.size(), 2u);
        CPacketReader keyBody(key.data() + 2, key.size() - 2);
        std::optional<CCipherSetup> setup = ParseKeySetup(keyBody);
        // The requests that follow are ciphered with the key the hall just gave, so the stored
        // seed depends on that key as well as on the request builders.
        ASSERT_TRUE(setup && login.Link().SetCipher(int(setup->m_maskFunction), setup->m_key));
        login.Send(ClientRequest([](CGameSession& s) { s.SendWorldListRequest(); }));
        ASSERT_FALSE(login.Receive(86).empty());
        login.Send(ClientRequest([](CGameSession& s) { s.SendWorldEntry(1); }));
        ASSERT_FALSE(login.Receive(3).empty());
        seeds.emplace_back("login", login.SentBytes());
    }
    {
        CServerHall hall(CServerWorld::Default(), 40000, 1, nullptr);
        HallClient game(hall);
        game.Send(ClientRequest([](CGameSession& s) {
            // A ticket made by hand: the mask function 7, the key's length 5, then the five
            // letters of "Key42". The same function and key are set on the link below, after the
            // acknowledgement. This hall has handed out no ticket itself and still takes this one.
            const uint8_t ticket[] = {7, 5, 'K', 'e', 'y', '4', '2'};
            std::copy(std::begin(ticket), std::end(ticket), s.m_ticket);
            s.m_ticketLength = sizeof ticket;
            s.SendKeyAcknowledgement();
        }));
        ASSERT_TRUE(game.Link().SetCipher(7, "Key42"));
        // The order is part of the seed: the log-in comes before the character requests, "Tester"
        // is created before it is deleted, and a character is selected before the map is reported
        // ready. Moved earlier, a request would be refused and the seed would exercise less of the
        // hall.
        const std::function<void(CGameSession&)> requests[] = {
            [](CGameSession& s) { s.SendLoginPhaseAnswer(); },
            [](CGameSession& s) { s.SendTermsRequest(); },
            [](CGameSession& s) {
                std::snprintf(s.m_account, sizeof s.m_account, "demo");
                std::snprintf(s.m_loginKey, sizeof s.m_loginKey, "pw");
                s.SendLoginRequest(1);
            },
            [](CGameSession& s) { s.RequestCharCreate(2000002, "Tester"); },
            [](CGameSession& s) { s.RequestCharDelete("Tester", nullptr); },
            [](CGameSession& s) { s.SendCharSelect("Ardent"); },
            [](CGameSession& s) { s.SendMapReady(); },
            [](CGameSession& s) {
                const CFieldPoint points[] = {{13.0f, 12.0f}, {14.0f, 12.0f}};
                s.SendDestination(1, points, 2);
            },
            [](CGameSession& s) { s.SendPlayerPosition(13, 12, 4, 1); },
            [](CGameSession& s) { s.SendTimeEcho(42); },
            [](CGameSession& s) { s.SendRequest118(); },
        };
        for (const auto& request : requests) game.Send(ClientRequest(request));
        game.Send(Chat("hello"));
        game.Send(Bytes{15, 0});
        // Without this check a refused log-in or entry would still give bytes to store, but a seed
        // that does not reach the field.
        ASSERT_FALSE(game.Receive(103).empty()) << "the character entered";
        seeds.emplace_back("game", game.SentBytes());
    }
    const std::string corpus = qmtest::SourceDir() + "/fuzz/corpus/server_requests/";
    const char* refresh = std::getenv("QM_REFRESH_GOLDEN");
    for (const auto& [name, seed] : seeds) {
        // Just the value 1 rewrites the seeds; a variable that is set to something else leaves
        // them alone.
        if (refresh && std::string(refresh) == "1") {
            plat::CreateDirectories(corpus);
            ASSERT_TRUE(plat::WriteFileAtomic(corpus + name, seed.data(), seed.size()));
        }
        // The file is read back even after a refresh, so that run also proves the write. On a
        // normal run a difference means that a request builder, the framing or the key has changed
        // since the seeds were stored.
        std::vector<uint8_t> stored;
        ASSERT_TRUE(plat::ReadWholeFile(corpus + name, stored)) << name;
        EXPECT_EQ(stored, seed) << name;
    }
}

// ---- Hostile mode ----

TEST(ServerWelcomeTest, AWalkerUsesItsSkillOnEachCharacterWhoseMapIsReady) {
    std::string error;
    // The second welcome names a walker the world does not have. Parsing accepts it, unlike a
    // "playing" line with an unknown character, and the hall then has nothing to send for it.
    std::optional<CServerWorld> world = CServerWorld::Parse(
        std::string(kServerWorld) + "welcome Keeper 3000049 1500\nwelcome Nobody 3000001 100\n", &error);
    ASSERT_TRUE(world) << error;
    std::vector<std::string> log;
    // The callback writes into log, which is declared before the hall and so outlives it.
    CServerHall hall(*world, 40000, 1, [&](const std::string& line) { log.push_back(line); });
    HallClient client(hall);
    EnterOnHall(client);
    const Bytes message = client.Receive(SERVER_SKILL_ACTION);
    ASSERT_FALSE(message.empty());
    CPacketReader body = Body(message);
    std::optional<CCombatMessage> read = ParseCombatMessage(message[0], body);
    ASSERT_TRUE(read);
    const auto* action = dynamic_cast<const CSkillActionMsg*>(read->m_record.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_skillId, 3000049u);
    EXPECT_EQ(action->m_actorId, CServerHall::FIRST_WALKER_ID);  // the Keeper
    EXPECT_EQ(action->m_targetId, CServerHall::FIRST_CHAR_ID);   // the character that entered
    // 14, 10 is the first tile of the Keeper's loop in kServerWorld.
    EXPECT_EQ(action->m_x, 14u);
    EXPECT_EQ(action->m_y, 10u);
    EXPECT_EQ(action->m_time, 0u) << "a use, not a cast";
    // Its hit names no one and gives the use its length.
    const std::optional<CSkillHitMsg> hit = ReadSkillHit(client.Receive(SERVER_SKILL_HIT));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->m_targetCount, 0u);
    // The 1500 is the time from the welcome line, carried by the hit and not by the action, whose
    // own time is 0.
    EXPECT_EQ(hit->m_g, 1500u);
    // Once: nothing for the walker the world does not have.
    EXPECT_TRUE(client.Receive(SERVER_SKILL_ACTION).empty());
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& l) { return l.find("welcome: Keeper") != std::string::npos; }),
        1);
}

// With "target" the hit names the character greeted, as the one the use
// reaches, with no value.
TEST(ServerWelcomeTest, AWelcomeWithATargetNamesTheCharacterInItsHit) {
    std::string error;
    std::optional<CServerWorld> world =
        CServerWorld::Parse(std::string(kServerWorld) + "welcome Keeper 3000049 1500 target\n", &error);
    ASSERT_TRUE(world) << error;
    CServerHall hall(*world, 40000, 1, nullptr);
    HallClient client(hall);
    EnterOnHall(client);
    ASSERT_FALSE(client.Receive(SERVER_SKILL_ACTION).empty());
    const std::optional<CSkillHitMsg> hit = ReadSkillHit(client.Receive(SERVER_SKILL_HIT));
    ASSERT_TRUE(hit);
    // The same line without "target" gives a count of 0, as the test above shows; the word adds
    // this one entry and leaves the length of the use unchanged.
    ASSERT_EQ(hit->m_targetCount, 1u);
    EXPECT_EQ(hit->m_targetIds[0], CServerHall::FIRST_CHAR_ID);
    EXPECT_EQ(hit->m_targetValues[0], 0u);
    EXPECT_EQ(hit->m_g, 1500u);
}

TEST(ServerHostileTest, SendsHostileFramesForTheTimeGivenAndNeverAWebPageOrAStrangeServer) {
    CServerHall hall(CServerWorld::Default(), 40000, 1, nullptr);
    // The plan runs for 2 seconds and, with the true, waits until a character is in the field.
    // With false, as in CountsTheClientComingBack, the first request already starts it.
    hall.SetHostile(CHostilePlan{2, true, 9});
    uint32_t now = 1000;
    // Gives the hall its clock before the client connects, so the mode's two seconds are measured
    // from about 1000 and not from 0.
    hall.Tick(now);
    HallClient client(hall);
    EnterOnHall(client);
    ASSERT_TRUE(hall.HostileReport().started);

    std::map<uint8_t, int> codes;
    int frames = 0, empty = 0;
    uint64_t bytes = 0;
    while (!hall.HostileReport().ended) {
        now += 10;
        hall.Tick(now);
        // Taken before this turn's frames are read, and summed over the turns for the comparison
        // with report.bytes at the end.
        bytes += client.Pending();
        // An empty message has two meanings: nothing is left, or a frame came that held no
        // message. HadFrame tells them apart, so the loop reads on past empty frames instead of
        // stopping at the first one.
        for (Bytes message = client.Next(&empty); !message.empty() || client.HadFrame();
             message = client.Next(&empty)) {
            ++frames;
            if (message.empty()) continue;
            ++codes[message[0]];
            EXPECT_NE(message[0], 104) << "never a web page";
            if (message[0] == 3) {
                CPacketReader body = Body(message);
                std::optional<CServerChange> change = ParseServerChange(body);
                // A hostile server change may be too damaged to parse. One that does parse would
                // make a client dial the address in it, so that address has to be the hall's own.
                if (change) {
                    EXPECT_EQ(change->m_addressNet, CServerHall::OwnAddress());
                }
            }
        }
        // The clock moves 10 ms a turn from 1000, so a run of two seconds should be over soon
        // after 3000. The bound ends the test if the mode does not end by itself.
        ASSERT_LT(now, 10000u) << "hostile mode ends after its time";
    }
    const CHostileReport& report = hall.HostileReport();
    EXPECT_GE(report.msRun, 2000u);
    // Two seconds are 200 turns of 10 ms, so this asks for more than two frames a turn on average.
    EXPECT_GT(report.frames, 400u) << "a few hundred frames a second";
    // The client's total may hold ordinary messages too, so it is an upper bound and not an equal
    // sum.
    EXPECT_LE(report.bytes, bytes) << "every hostile byte reached the client";
    EXPECT_GT(codes.size(), 50u) << "codes of every kind";
    EXPECT_GT(empty, 0);
    EXPECT_TRUE(report.stayedConnected);
    EXPECT_EQ(report.comebacks, 0u);
}

// Runs a hall in hostile mode from the field for the seconds given and hands
// each whole message the client got to see.
void RunHostileField(uint32_t seconds, const std::function<void(const Bytes&)>& see) {
    CServerHall hall(CServerWorld::Default(), 40000, 1, nullptr);
    hall.SetHostile(CHostilePlan{seconds, true, 9});
    uint32_t now = 1000;
    hall.Tick(now);
    HallClient client(hall);
    EnterOnHall(client);
    int empty = 0;
    // The clock limit is twice the time planned: for 12 seconds the run should end near 13000, and
    // the loop gives up at 25000. Callers therefore get their messages even if the mode does not
    // end.
    while (!hall.HostileReport().ended && now < 1000 + seconds * 2000) {
        now += 10;
        hall.Tick(now);
        client.Pending();
        for (Bytes message = client.Next(&empty); !message.empty() || client.HadFrame();
             message = client.Next(&empty))
            if (!message.empty()) see(message);
    }
}

TEST(ServerHostileTest, EveryCodeTheClientReadsGetsWholeBodiesOfExtremeValues) {
    // The session is here just to be asked which codes have a handler, so a handler added to the
    // client is covered by this test without a list to keep up.
    CGameSession session;
    InstallPacketHandlers(session);
    static constexpr uint8_t EXTREMES[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    std::map<uint8_t, int> extremeBodies;
    RunHostileField(12, [&](const Bytes& message) {
        // Shorter messages are left out, since with fewer than seven bytes after the first two a
        // few extreme values could be there by chance.
        if (message.size() < 9) return;
        // Counting starts at the third byte, so the code and the byte after it do not weigh in.
        const size_t extreme = size_t(std::count_if(message.begin() + 2, message.end(), [](uint8_t b) {
            return std::find(std::begin(EXTREMES), std::end(EXTREMES), b) != std::end(EXTREMES);
        }));
        // More than half of the counted bytes must be extreme: a message of 9 bytes has 7 that
        // count, and 4 of them are enough, as 8 > 7. Random bytes rarely pass, because just 6 of
        // the 256 values are extreme.
        if (extreme * 2 > message.size() - 2) ++extremeBodies[message[0]];
    });
    // The counter is an int, so the loop would still end if the highest code were 255, where a
    // uint8_t would wrap to 0.
    for (int code = 0; code <= MAX_SERVER_CODE; ++code) {
        if (!session.HasPacketHandler(uint8_t(code))) continue;
        // The server change and the web page are the exceptions. Filled with extreme values they
        // would name an address that is not the server's own, so such bodies must not occur at
        // all.
        if (code == 3 || code == 104)
            EXPECT_EQ(extremeBodies.count(uint8_t(code)), 0u) << code;
        else
            EXPECT_GT(extremeBodies[uint8_t(code)], 0) << "code " << code;
    }
}

TEST(ServerHostileTest, AClientFollowingAHostileServerChangeStaysInTheRun) {
    CServerHall hall(CServerWorld::Default(), 40000, 1, nullptr);
    hall.SetHostile(CHostilePlan{30, true, 9});
    uint32_t now = 1000;
    hall.Tick(now);
    std::optional<CServerChange> change;
    {
        HallClient first(hall);
        EnterOnHall(first);
        int empty = 0;
        // Hostile frames are read until the first server change a client could follow. The clock
        // limit of 30000 stays within the plan's 30 seconds, so the mode is still on when the
        // client comes back.
        while (!change && now < 30000) {
            now += 10;
            hall.Tick(now);
            first.Pending();
            for (Bytes message = first.Next(&empty); !change && (!message.empty() || first.HadFrame());
                 message = first.Next(&empty)) {
                if (message.size() < 2 || message[0] != 3) continue;
                CPacketReader body = Body(message);
                change = ParseServerChange(body);
                // A change without a readable ticket is dropped and the search goes on, because
                // the ticket is what the client shows when it dials again.
                if (change && !change->m_ticketReadable) change.reset();
            }
        }
        ASSERT_TRUE(change) << "a server change among the hostile frames";
        // The hall is told of the hang-up before the second connection opens, as it would be when
        // a client leaves one server for the next.
        hall.Close(first.Id());
    }
    // The client dials again with the ticket: hostile at once, not only once
    // its map is ready again.
    HallClient again(hall);
    again.Send(ClientRequest([&](CGameSession& s) {
        std::copy(change->m_ticket.begin(), change->m_ticket.end(), s.m_ticket);
        s.m_ticketLength = uint8_t(change->m_ticket.size());
        s.SendKeyAcknowledgement();
    }));
    // The ticket alone makes this a comeback: no log-in or entry has taken place on the new
    // connection.
    EXPECT_EQ(hall.HostileReport().comebacks, 1u);
    hall.Tick(now + 100);
    // Just the amount of waiting bytes is looked at, so the link needs no cipher here.
    EXPECT_GT(again.Pending(), 0u) << "hostile frames go on";
}

TEST(ServerHostileTest, TheRunningServerTurnsHostileAtThePhaseGiven) {
    // This test does not use the QmServerTest fixture, so it sets the client version itself.
    g_config.m_clientVersion = CLIENT_VERSION;
    CQmServer server(TestWorld(), 7);
    // The plan is given before Start, so it is in place when the first client connects.
    server.SetHostile(CHostilePlan{1, false, 9});
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    ServerBot bot;
    ASSERT_TRUE(bot.Connect(Loopback(), server.Port()));
    ASSERT_TRUE(bot.ReadGreeting());
    ASSERT_TRUE(bot.Send(ClientRequest([](CGameSession& s) { s.SendFirstRequest(); })));
    // Hostile from the log-in on: frames keep coming until its second is over.
    // The frames are read until the server's clock ends the mode, however
    // slowly its thread runs; the deadline only stops a server that never ends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.HostileReport().ended && std::chrono::steady_clock::now() < deadline) bot.Receive(10);
    // The report is copied while the server is still running and is judged after Stop, so the
    // checks do not depend on what stopping does to it.
    const CHostileReport report = server.HostileReport();
    server.Stop();
    EXPECT_TRUE(report.started);
    EXPECT_TRUE(report.ended);
    // This run goes by the real clock and the server's own thread, so the bound is lower than the
    // 200 frames a second asked of the hall under a clock in hand.
    EXPECT_GT(report.frames, 100u);
}

TEST(ServerHostileTest, CountsTheClientComingBack) {
    CServerHall hall(CServerWorld::Default(), 40000, 1, nullptr);
    hall.SetHostile(CHostilePlan{5, false, 9});
    hall.Tick(1);
    {
        HallClient first(hall);
        first.Send(ClientRequest([](CGameSession& s) { s.SendFirstRequest(); }));
        EXPECT_TRUE(hall.HostileReport().started);
        // Hanging up while the five seconds are still running is what makes the next connection a
        // comeback and clears stayedConnected.
        hall.Close(first.Id());
    }
    HallClient again(hall);
    again.Send(ClientRequest([](CGameSession& s) { s.SendFirstRequest(); }));
    EXPECT_FALSE(hall.HostileReport().stayedConnected);
    EXPECT_EQ(hall.HostileReport().comebacks, 1u);
}

}  // namespace

namespace {

// Makes the bytes of a log-in request. SendLoginRequest takes the name and the password from the
// session's fields, so both are filled in first; the "%s" keeps a percent sign in them from being
// read as a format.
Bytes LogInAs(const char* account, const char* password) {
    return ClientRequest([&](CGameSession& s) {
        std::snprintf(s.m_account, sizeof s.m_account, "%s", account);
        std::snprintf(s.m_loginKey, sizeof s.m_loginKey, "%s", password);
        s.SendLoginRequest(1);
    });
}

}  // namespace

// The account requests before a log-in are answered as a real server would:
// a name taken or not letters and digits, a password that does not match,
// a protected character deleted without its confirmation text: each refused
// (message 2 with a result other than 0) and logged with its rule, and what
// they change holds for the next log-in. A question of the account's name
// is answered, not refused; asked once logged in, it is refused.
// A character another log-in plays is not entered a second time: the entry
// is refused with message 2's refusal and its text; the account's other
// character enters.
TEST(ServerHallTest, AnEntryWithACharacterPlayingElsewhereIsRefused) {
    std::string error;
    // Both characters belong to one account, so the test can show that the refusal is about the
    // character and not the account. The name after "playing" has to be a character of the file,
    // or parsing fails.
    std::optional<CServerWorld> world = CServerWorld::Parse(
        "world 1 A\nmap 1 2 3\ncharacter troupe Hollis 2000001\ncharacter troupe Marten 2000001\n"
        "playing Hollis\n",
        &error);
    ASSERT_TRUE(world) << error;
    std::vector<std::string> log;
    CServerHall hall(*world, 40000, 1, [&log](const std::string& line) { log.push_back(line); });
    HallClient client(hall);
    ConnectGameOnHall(client);
    client.Send(LogInAs("troupe", "any"));
    // Here at() throws on a missing or short reply, so the test fails instead of reading past the
    // end.
    ASSERT_EQ(client.Receive(2).at(1), 0);
    // Drops the lines of the connection and the log-in, so the log that is searched holds what the
    // entry caused.
    log.clear();
    client.Send(ClientRequest([](CGameSession& s) { s.SendCharSelect("Hollis"); }));
    const std::string text = "That character is in the game already.";
    // A refusal is the code 2, a result other than 0, the text's length in one byte and the text
    // without a closing zero. This text has 38 bytes, so the message starts 2, 1, 38.
    Bytes refused = {2, 1, uint8_t(text.size())};
    refused.insert(refused.end(), text.begin(), text.end());
    EXPECT_EQ(client.Receive(2), refused);
    EXPECT_NE(
        std::find(log.begin(), log.end(), "c1 <- 43 refused [in-field]: Hollis is in the field already"),
        log.end())
        << (log.empty() ? "" : log.back());
    // Sent on the same connection, so this also shows that the refusal left the log-in intact.
    client.Send(ClientRequest([](CGameSession& s) { s.SendCharSelect("Marten"); }));
    EXPECT_FALSE(client.Receive(103).empty());
}

TEST(ServerHallTest, AccountRequestsRefuseWhatARealServerWould) {
    std::string error;
    // The last line protects Keepsake with the confirmation text "sesame", which the deletions at
    // the end have to match; the 12 before it comes back in the character list.
    std::optional<CServerWorld> world = CServerWorld::Parse(
        "world 1 A\nmap 1 2 3\nsignup http://127.0.0.1/join\ncharacter demo Ardent 2000001\n"
        "character keeper Keepsake 2000001 12 sesame\n",
        &error);
    ASSERT_TRUE(world) << error;
    std::vector<std::string> log;
    CServerHall hall(*world, 40000, 1, [&log](const std::string& line) { log.push_back(line); });
    // Collects the refusals since the last call: it keeps the lines with " refused [", cuts what
    // stands before "<- ", such as the connection's "c1 ", and empties the log. Each step is thus
    // compared with its own refusals and not with those of earlier steps.
    auto refusals = [&log] {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.find(" refused [") != std::string::npos) found.push_back(line.substr(line.find("<- ")));
        log.clear();
        return found;
    };
    using Lines = std::vector<std::string>;
    HallClient client(hall);
    ConnectGameOnHall(client);
    // The steps build on each other and must stay in this order: "Fresh" is free until it is made,
    // then taken, and its password is pw1 until the change to pw2. The two failed checks list no
    // refusal, because a question about a name is answered with a result and not logged as
    // refused.
    const struct {
        const char* what;
        Bytes request;
        bool accepted;
        Lines refused;
    } steps[] = {
        {"check a taken name", ClientRequest([](CGameSession& s) { s.SendAccountCheck("demo"); }), false, {}},
        {"check a name with a space",
         ClientRequest([](CGameSession& s) { s.SendAccountCheck("new one"); }),
         false,
         {}},
        {"check a free name", ClientRequest([](CGameSession& s) { s.SendAccountCheck("Fresh"); }), true, {}},
        {"make it without a password",
         ClientRequest([](CGameSession& s) { s.SendNewAccount("Fresh", "", "m", "", 1, "", 0); }),
         false,
         {"<- 2 refused [password]: the account name or password cannot be used"}},
        {"make it",
         ClientRequest([](CGameSession& s) { s.SendNewAccount("Fresh", "pw1", "m", "", 1, "", 0); }),
         true,
         {}},
        {"make it again",
         ClientRequest([](CGameSession& s) { s.SendNewAccount("Fresh", "pw1", "m", "", 1, "", 0); }),
         false,
         {"<- 2 refused [account-name]: the account name Fresh is taken"}},
        {"change a password with the wrong one",
         ClientRequest([](CGameSession& s) { s.SendChangePassword("Fresh", "pw9", "pw2"); }),
         false,
         {"<- 38 refused [password]: the password of Fresh does not match"}},
        {"change the password of no account",
         ClientRequest([](CGameSession& s) { s.SendChangePassword("Nobody", "pw1", "pw2"); }),
         false,
         {"<- 38 refused [nothing-there]: no account Nobody"}},
        {"change the password",
         ClientRequest([](CGameSession& s) { s.SendChangePassword("Fresh", "pw1", "pw2"); }),
         true,
         {}},
        {"log in with the old password",
         LogInAs("Fresh", "pw1"),
         false,
         {"<- 3 refused [password]: the password of Fresh does not match"}},
        {"log in with the new one", LogInAs("Fresh", "pw2"), true, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // A builder that produced no bytes would leave the hall without a request, and the missing
        // reply would then be blamed on the hall.
        ASSERT_FALSE(step.request.empty());
        client.Send(step.request);
        const Bytes reply = client.Receive(2);
        ASSERT_GE(reply.size(), 2u);
        // Just whether the result is 0 is compared, so the particular number of a refusal may
        // change without touching this table.
        EXPECT_EQ(reply[1] == 0, step.accepted);
        EXPECT_EQ(refusals(), step.refused);
    }
    // Logged in, the account's questions are over.
    client.Send(ClientRequest([](CGameSession& s) { s.SendAccountCheck("Other"); }));
    // The two requests are judged by the log alone, which must hold one refusal for each, in the
    // order they were sent.
    client.Send(ClientRequest([](CGameSession& s) { s.SendNewAccount("Other", "pw1", "m", "", 1, "", 0); }));
    EXPECT_EQ(refusals(), (Lines{"<- 4 refused [out-of-order]: an account is logged in on this connection",
                                 "<- 2 refused [out-of-order]: an account is logged in on this connection"}));

    // A second connection to the same hall: the log-in of the first one does not put its account
    // requests out of order.
    HallClient keeper(hall);
    ConnectGameOnHall(keeper);
    keeper.Send(ClientRequest([](CGameSession& s) { s.RequestSignupPage(); }));
    const Bytes page = keeper.Receive(SERVER_WEB_PAGE);
    CPacketReader pageBody = Body(page);
    const std::optional<CWebMessage> named = ParseWebMessage(pageBody);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->m_sub, 2);
    EXPECT_EQ(named->m_address, "http://127.0.0.1/join");
    keeper.Send(LogInAs("keeper", "any"));
    ASSERT_EQ(keeper.Receive(2).at(1), 0);
    {
        const Bytes listed = keeper.Receive(SERVER_CHAR_LIST);
        CPacketReader body = Body(listed);
        std::unique_ptr<CCharListMsg> list = ParseCharList(body);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->Count(), 1u);
        EXPECT_EQ(list->Entry(0).m_byte, 12);
    }
    log.clear();
    // The confirmation must match letter for letter: nothing at all and "Sesame" with a capital
    // are refused, "sesame" is accepted. The refusals come first because they must leave the
    // character in place for the last attempt.
    for (const auto& attempt : {std::pair{"", false}, {"Sesame", false}, {"sesame", true}}) {
        const char* text = attempt.first;
        SCOPED_TRACE(text);
        keeper.Send(ClientRequest([text](CGameSession& s) { s.RequestCharDelete("Keepsake", text); }));
        const Bytes reply = keeper.Receive(2);
        ASSERT_GE(reply.size(), 2u);
        EXPECT_EQ(reply[1] == 0, attempt.second);
        EXPECT_EQ(refusals(), attempt.second ? Lines{}
                                             : Lines{"<- 45 refused [password]: the confirmation of Keepsake "
                                                     "does not match"});
    }
    // The right text no longer helps once the character is gone: the refusal changes from the
    // password rule to the one for something that is not there.
    keeper.Send(ClientRequest([](CGameSession& s) { s.RequestCharDelete("Keepsake", "sesame"); }));
    ASSERT_NE(keeper.Receive(2).at(1), 0);
    EXPECT_EQ(refusals(), (Lines{"<- 45 refused [nothing-there]: keeper has no character Keepsake"}));
}
