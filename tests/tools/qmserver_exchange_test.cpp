// The local server's own players: one stands in the field for every
// character whose map is ready, and takes an exchange step by step. The
// exchange messages are checked byte for byte against their wire layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_world.h"

namespace {

using namespace qmreq;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr uint32_t kBram = 700000;

constexpr char kExchangeWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 3001 5 Wild Herb\n"
    "status money 1000\n"
    "player Bram 2000001 10 14\n"
    "player-offer Bram 41006 2 Red Potion\n"
    "player-money Bram 500\n"
    "player-sign Bram Herbs traded here, ask me!\n";

// 66/2: side, index, item id, a byte, name, no date, option form 0 and the count.
Bytes Offered(uint8_t side, uint8_t index, uint32_t itemId, const std::string& name, uint16_t count) {
    return Bytes{66, 2, side, index} + U32(itemId) + Bytes{0} + Text(name) + U32(0) + Bytes{0} + U16(count);
}
// 15: the bag's slot with its item.
Bytes ExchangeBagItem(uint8_t slot, uint32_t itemId, const std::string& name, uint16_t count) {
    return Bytes{15, slot} + U32(itemId) + U32(0) + Bytes{0} + Text(name) + U32(0) + Bytes{0, 0} + U16(count);
}

class QmServerExchangeTest : public qmtest::QmServerFixture {
protected:
    QmServerExchangeTest() : QmServerFixture(kExchangeWorld) {}
    void Enter(ServerBot& bot) {
        ASSERT_NO_FATAL_FAILURE(EnterNew(bot, "Ann"));
        ASSERT_FALSE(bot.ReceiveCode(15).empty());
    }
    static bool Ask(ServerBot& bot, void (*request)(CGameSession&)) {
        return bot.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    }
};

TEST_F(QmServerExchangeTest, TheServersPlayerStandsOnItsTileForEveryone) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    Bytes appears;
    // Its appearance among the field's: its id, tile, facing, not the own, name.
    for (int n = 0; n < 4 && appears.empty(); ++n) {
        Bytes m = ann.ReceiveCode(51);
        if (m.size() > 5 && Bytes(m.begin() + 1, m.begin() + 5) == U32(kBram)) appears = m;
    }
    ASSERT_FALSE(appears.empty());
    EXPECT_EQ(Bytes(appears.begin(), appears.begin() + 16),
              (Bytes{51} + U32(kBram) + U16(10) + U16(14) + Bytes{0, 0} + Text("Bram")));
    // Its sign follows (87, form 2: its id and the text).
    EXPECT_EQ(ann.ReceiveCode(87), (Bytes{87, 2} + U32(kBram) + Text("Herbs traded here, ask me!")));
}

// A command word typed in the chat bar, with or without something after it,
// is the player's choice: the world keeps no chat commands and refuses it by
// a rule of its own. Only a faulty client sends a kind the bar never does.
TEST_F(QmServerExchangeTest, APlayerLookingAtItsSignIsTakenAndOtherChatCommandsAreNot) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    // The pointer resting on Bram's sign: 59, kind 2 and his id.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendChatCommand(2, nullptr, kBram); }));
    EXPECT_TRUE(WaitLogged("<- 59 looks at the sign of 700000"));
    // A kind the bar never sends first: the connection stands after it.
    const std::pair<void (*)(CGameSession&), const char*> cases[] = {
        {[](CGameSession& s) { s.SendChatCommand(4, nullptr, 0); },
         "<- 59 refused [not-served]: no chat command of kind 4"},
        {[](CGameSession& s) { s.SendChatCommand(0, "Mira", 0); },
         "<- 59 refused [no-command]: the world keeps no chat command for \"Mira\""},
        {[](CGameSession& s) { s.SendChatCommand(1, nullptr, 0); },
         "<- 59 refused [no-command]: the world keeps no chat command for the word alone"},
    };
    for (const auto& [send, line] : cases) {
        ASSERT_TRUE(Ask(ann, send));
        EXPECT_TRUE(WaitLogged(line)) << line;
    }
}

TEST(QmServerPlayerSignWorld, ASignHasATextThatFitsTheWire) {
    const std::string world = "world 1 Quill\nmap 3 12 14\nplayer Bram 2000001 10 14\n";
    std::string error;
    EXPECT_TRUE(CServerWorld::Parse(world + "player-sign Bram " + std::string(103, 'a') + "\n", &error))
        << error;
    for (const std::string& line :
         {std::string("player-sign Bram\n"), "player-sign Bram " + std::string(104, 'a') + "\n"}) {
        EXPECT_FALSE(CServerWorld::Parse(world + line, &error)) << line;
        EXPECT_NE(error.find("player-sign NAME TEXT"), std::string::npos) << error;
    }
}

TEST_F(QmServerExchangeTest, AnExchangeWithItGoesStepByStepAndMovesTheItemsAndMoney) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    // Nothing to confirm or offer before it begins.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeConfirm(kBram); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeOffer(kBram, 0, 1); }));
    EXPECT_TRUE(ann.ReceiveCode(66, 300).empty());

    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeRequest(kBram); }));
    const Bytes begin = ann.ReceiveCode(66);
    ASSERT_EQ(begin.size(), 10u);
    EXPECT_EQ(Bytes(begin.begin(), begin.begin() + 2), (Bytes{66, 0}));
    EXPECT_EQ(Bytes(begin.begin() + 6, begin.end()), U32(kBram));  // the partner second
    EXPECT_EQ(ann.ReceiveCode(66), Offered(1, 0, 41006, "Red Potion", 2));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 3, 1} + U32(500)));

    // Her offers: more than the slot holds, or an empty slot, are refused.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeOffer(kBram, 0, 6); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeOffer(kBram, 9, 1); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeOffer(kBram, 0, 3); }));
    EXPECT_EQ(ann.ReceiveCode(66), Offered(0, 0, 3001, "Wild Herb", 3));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeMoney(kBram, 1001); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeMoney(kBram, 200); }));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 3, 0} + U32(200)));
    EXPECT_TRUE(m_server->Logged("<- 74/3 refused [amount-above-held]: 1001 where the purse holds 1000"));
    EXPECT_TRUE(m_server->Logged("<- 74/2 refused [amount-above-held]: 6 where bag slot 0 holds 5"));
    EXPECT_TRUE(m_server->Logged("<- 74/2 refused [slot-empty]: bag slot 9 holds nothing"));

    // Confirmed by her, then by Bram; the exchange moves both sides' offers.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeConfirm(kBram); }));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 5, 0}));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 5, 1}));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeExecute(kBram); }));
    EXPECT_EQ(ann.ReceiveCode(15), ExchangeBagItem(0, 3001, "Wild Herb", 2));
    EXPECT_EQ(ann.ReceiveCode(15), ExchangeBagItem(1, 41006, "Red Potion", 2));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 4, 1} + Text("")));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 6, 1} + Text("")));
    EXPECT_TRUE(m_server->Logged("<- 74/6 gives 3 Wild Herb and 200, takes what Bram offered"));
    // It is over: a second exchange request needs a new beginning.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeExecute(kBram); }));
    EXPECT_TRUE(WaitLogged("<- 74/6 refused [nothing-there]: no exchange is open"));
}

TEST_F(QmServerExchangeTest, ACancelEndsTheExchangeWithResultZero) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeRequest(kBram); }));
    for (int n = 0; n < 3; ++n) ASSERT_FALSE(ann.ReceiveCode(66).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeCancel(kBram); }));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 4, 0} + Text("")));
    // Requests naming someone else are not this feature's.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeRequest(kBram + 1); }));
    EXPECT_TRUE(ann.ReceiveCode(66, 300).empty());
}

// The bag and purse are the character's, not the connection's: a second
// log-in of a character in the field would spend, from the other side, the
// money the first has offered and so complete the exchange paying less. The
// second log-in ends the first one's play: it is told why (message 2, result
// 27, which closes the client's connection) and hung up on, and its exchange
// ends with it.
TEST_F(QmServerExchangeTest, ASecondLogInEndsTheFirstOnesPlay) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeRequest(kBram); }));
    for (int n = 0; n < 3; ++n) ASSERT_FALSE(ann.ReceiveCode(66).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeMoney(kBram, 1000); }));
    ASSERT_FALSE(ann.ReceiveCode(66).empty());

    ServerBot twin;
    ASSERT_TRUE(twin.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
    const Bytes ended = ann.ReceiveCode(2);
    ASSERT_GE(ended.size(), 3u);
    EXPECT_EQ(ended[1], 27);
    EXPECT_GT(ended[2], 0);  // with its text
    EXPECT_TRUE(ann.WaitClosed());
    EXPECT_TRUE(WaitLogged("ends: account Ann logged in again on c"));
    // The character enters on the new log-in, its exchange gone with the first.
    bool entered = false;
    for (int tries = 0; tries < 100 && !entered; ++tries) entered = twin.Enter("Ann");
    ASSERT_TRUE(entered);
    ASSERT_TRUE(Ask(twin, [](CGameSession& s) { s.SendItemExchangeConfirm(kBram); }));
    EXPECT_TRUE(WaitLogged("<- 74/5 refused [nothing-there]: no exchange is open"));
}

// A bag with every slot taken: the herbs in slot 0, a stone in each other.
const std::string kFullBagWorld = std::string(kExchangeWorld) + qmtest::StonesFrom(1);

class QmServerFullBagExchangeTest : public QmServerExchangeTest {
protected:
    QmServerFullBagExchangeTest() { m_worldText = kFullBagWorld.c_str(); }
};

// What the partner offers must find room: else nothing changes hands and the
// exchange ends, instead of the player's offer going for goods that vanish.
TEST_F(QmServerFullBagExchangeTest, AnExchangeIntoAFullBagIsRefusedAndEnds) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeRequest(kBram); }));
    for (int n = 0; n < 3; ++n) ASSERT_FALSE(ann.ReceiveCode(66).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeOffer(kBram, 0, 2); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeMoney(kBram, 300); }));
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeConfirm(kBram); }));
    for (int n = 0; n < 4; ++n) ASSERT_FALSE(ann.ReceiveCode(66).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeExecute(kBram); }));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 4, 0} + Text("")));
    EXPECT_TRUE(m_server->Logged("<- 74/6 refused [bag-full]: no free bag slot for the 1 offer of Bram"));
    EXPECT_FALSE(m_server->Logged("74/6 gives"));
    // The herbs stayed: all five may be offered again.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeRequest(kBram); }));
    for (int n = 0; n < 3; ++n) ASSERT_FALSE(ann.ReceiveCode(66).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeOffer(kBram, 0, 5); }));
    EXPECT_EQ(ann.ReceiveCode(66), Offered(0, 0, 3001, "Wild Herb", 5));
    // A whole stack offered leaves its slot free for what comes in.
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeConfirm(kBram); }));
    for (int n = 0; n < 2; ++n) ASSERT_FALSE(ann.ReceiveCode(66).empty());
    ASSERT_TRUE(Ask(ann, [](CGameSession& s) { s.SendItemExchangeExecute(kBram); }));
    EXPECT_TRUE(WaitLogged("<- 74/6 gives 5 Wild Herb and 0, takes what Bram offered"));
}

// Two players in the field: each sees his own steps as side 0 and the
// other's as side 1; the items and money move once both pressed EXCHANGE,
// and a walk out of reach ends it for both.
TEST_F(QmServerExchangeTest, TwoPlayersExchangeAndAWalkOutOfReachEndsItForBoth) {
    ServerBot ann, ben;
    ASSERT_NO_FATAL_FAILURE(Enter(ann));
    ASSERT_NO_FATAL_FAILURE(EnterNew(ben, "Ben"));
    ASSERT_NO_FATAL_FAILURE(WaitShown(ann, ben));
    const uint32_t annId = ann.CharId(), benId = ben.CharId();
    const auto ask = [](ServerBot& bot, auto request) {
        return bot.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    };
    ASSERT_TRUE(ask(ann, [&](CGameSession& s) { s.SendItemExchangeRequest(benId); }));
    const Bytes begin = Bytes{66, 0} + U32(annId) + U32(benId);
    EXPECT_EQ(ann.ReceiveCode(66), begin);
    EXPECT_EQ(ben.ReceiveCode(66), begin);
    // A third asking either of them is refused while it lasts.
    ServerBot cid;
    ASSERT_NO_FATAL_FAILURE(EnterNew(cid, "Cid"));
    ASSERT_TRUE(ask(cid, [&](CGameSession& s) { s.SendItemExchangeRequest(benId); }));
    EXPECT_TRUE(WaitLogged("<- 74/0 refused [in-trade]: Ben has an exchange open"));

    ASSERT_TRUE(ask(ann, [&](CGameSession& s) { s.SendItemExchangeOffer(benId, 0, 3); }));
    EXPECT_EQ(ann.ReceiveCode(66), Offered(0, 0, 3001, "Wild Herb", 3));
    EXPECT_EQ(ben.ReceiveCode(66), Offered(1, 0, 3001, "Wild Herb", 3));
    ASSERT_TRUE(ask(ben, [&](CGameSession& s) { s.SendItemExchangeMoney(annId, 200); }));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 3, 0} + U32(200)));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 3, 1} + U32(200)));
    ASSERT_TRUE(ask(ann, [&](CGameSession& s) { s.SendItemExchangeConfirm(benId); }));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 5, 0}));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 5, 1}));
    // EXCHANGE before the other confirmed is refused.
    ASSERT_TRUE(ask(ann, [&](CGameSession& s) { s.SendItemExchangeExecute(benId); }));
    EXPECT_TRUE(WaitLogged("<- 74/6 refused [not-confirmed]: Ben has not confirmed the exchange"));
    ASSERT_TRUE(ask(ben, [&](CGameSession& s) { s.SendItemExchangeConfirm(annId); }));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 5, 0}));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 5, 1}));
    // Each EXCHANGE finishes its own side; the second moves both sides' offers.
    ASSERT_TRUE(ask(ann, [&](CGameSession& s) { s.SendItemExchangeExecute(benId); }));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 4, 1} + Text("")));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 6, 1} + Text("")));
    ASSERT_TRUE(ask(ben, [&](CGameSession& s) { s.SendItemExchangeExecute(annId); }));
    EXPECT_EQ(ben.ReceiveCode(15), ExchangeBagItem(1, 3001, "Wild Herb", 3));
    EXPECT_EQ(ann.ReceiveCode(15), ExchangeBagItem(0, 3001, "Wild Herb", 2));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 4, 1} + Text("")));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 6, 1} + Text("")));
    EXPECT_TRUE(m_server->Logged("<- 74/6 gives nothing and 200, takes 3 Wild Herb and 0 from Ann"));

    // Again, and Ben walks away: once Ann is off his screen it ends for both.
    ASSERT_TRUE(ask(ben, [&](CGameSession& s) { s.SendItemExchangeRequest(annId); }));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 0} + U32(benId) + U32(annId)));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 0} + U32(benId) + U32(annId)));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ben, 12, 14, 72, 14));
    EXPECT_EQ(ben.ReceiveCode(66), (Bytes{66, 4, 0} + Text("")));
    EXPECT_EQ(ann.ReceiveCode(66), (Bytes{66, 4, 0} + Text("")));
    EXPECT_TRUE(m_server->Logged("the exchange with Ann ends: Ben walked to "));
    EXPECT_TRUE(m_server->Logged(", off the screen of Ann"));
}

TEST(QmServerExchangeWorld, PlayerLinesAreChecked) {
    for (const char* line :
         {"player Bram 2000001 10", "player Bram x 10 14", "player-offer Bram 41006 0 Potion",
          "player-offer Bram 41006 2", "player-money Bram", "player-money Bram -1"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
    }
}

}  // namespace
