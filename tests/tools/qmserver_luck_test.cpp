// The local server's games of luck: the walker's menu word with the
// roulette bit, a spin that takes the price and changes the bag's item (and
// one refused without the money), and a gambambo game against the server's
// player: accepted with its stakes, the client's stakes echoed, both ready,
// a draw first and then a win that brings the other side's stake. The
// answers are checked byte for byte against their wire layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/game_session.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/hall_exchange.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using namespace qmreq;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr uint32_t kCroupier = CServerHall::FIRST_WALKER_ID, kBram = HALL_FIRST_BOT_ID;

constexpr char kLuckWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 3001 5 Wild Herb\n"
    "item 3 57801 1 Plain Ring\n"
    "item 4 57801 1 Plain Ring\n"
    "status money 700\n"
    "walker npc 2205780 Croupier 9 11\n"
    "roulette Croupier 57801 500 Lucky Ring\n"
    "transfer Croupier\n"
    "player Bram 2000001 17 17\n"
    "gambambo Bram 41006 2 100 Red Potion\n";

Bytes Gambambo(Bytes rest) {
    return Bytes{36, 1} + rest;
}
Bytes StakedItem(uint8_t side, uint8_t slot, uint32_t itemId, const std::string& name, uint16_t count) {
    return Gambambo(Bytes{2, side, slot} + U32(itemId) + Bytes{0} + Text(name) + U32(0) + Bytes{0} +
                    U16(count));
}
bool Holds(const Bytes& message, const Bytes& part) {
    return std::search(message.begin(), message.end(), part.begin(), part.end()) != message.end();
}

class QmServerLuckTest : public qmtest::QmServerFixture {
protected:
    QmServerLuckTest() : QmServerFixture(kLuckWorld) {}
    void SetUp() override {
        QmServerFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(EnterNew(m_ann, "Ann"));
        for (int item = 0; item < 3; ++item) ASSERT_FALSE(m_ann.ReceiveCode(15).empty());
    }
    template <class F>
    bool Ask(F request) {
        return m_ann.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    }
    // The money of the status block's money group (message 8).
    uint32_t Money() {
        const Bytes b = m_ann.ReceiveCode(8);
        if (b.size() < 10) return 0;
        return uint32_t(b[6]) << 24 | uint32_t(b[7]) << 16 | uint32_t(b[8]) << 8 | b[9];
    }

    ServerBot m_ann;
};

TEST_F(QmServerLuckTest, TheRouletteTakesThePriceAndChangesTheItem) {
    // One menu with both services' bits: the roulette (26) and the account
    // transfer (10), each from its own line.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcOpen(kCroupier); }));
    const Bytes menu = m_ann.ReceiveCode(106);
    EXPECT_TRUE(Holds(menu, U32(0x04000400))) << menu.size();
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendMagicRouletteOpen(kCroupier); }));
    EXPECT_TRUE(WaitLogged("<- 5/8/0 opens the roulette"));
    // The herb has no prize (any item may be put to the roulette: the
    // player's doing); the ring becomes a Lucky Ring for 500 (its id kept).
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendMagicRouletteStart(kCroupier, 0); }));
    EXPECT_TRUE(
        WaitLogged("<- 5/8/1 refused [no-prize]: bag slot 0 holds Wild Herb, no prize of the roulette"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendMagicRouletteStart(kCroupier, 3); }));
    EXPECT_EQ(Money(), 200u);
    const Bytes slot = m_ann.ReceiveCode(15);
    EXPECT_TRUE(Holds(slot, U32(57801)));
    EXPECT_TRUE(Holds(slot, Text("Lucky Ring")));
    EXPECT_TRUE(m_server->Logged("<- 5/8/1 turns slot 3 into a Lucky Ring"));
    // The second Plain Ring wants more money than is left.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendMagicRouletteStart(kCroupier, 4); }));
    EXPECT_TRUE(WaitLogged("<- 5/8/1 refused [cannot-pay]: a price of 500 where the purse holds 200"));
    EXPECT_TRUE(m_ann.ReceiveCode(15, 300).empty());
}

TEST_F(QmServerLuckTest, BramPlaysGambamboADrawFirstThenTheClientWins) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboInvite(kBram); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{1} + U32(kBram) + Bytes{1}));
    EXPECT_EQ(m_ann.ReceiveCode(36), StakedItem(1, 0, 41006, "Red Potion", 2));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{4, 1} + U32(100)));
    // The client's stake and bet come back on side 0; a bag slot it does not hold is refused.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboPutItem(9, 0, 1); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboPutItem(0, 2, 3); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), StakedItem(0, 2, 3001, "Wild Herb", 3));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboBet(50); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{4, 0} + U32(50)));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboTakeItem(2); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{3, 0, 2}));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboReady(); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{5, 0}));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{5, 1}));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboChoice(1); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{6, 1}));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboChoice(2); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{6, 0}));
    // The win: Bram's potions into the bag and his bet into the purse.
    EXPECT_TRUE(Holds(m_ann.ReceiveCode(15), Text("Red Potion")));
    EXPECT_EQ(Money(), 800u);
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboLeave(); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/7 leaves the game"));
    EXPECT_TRUE(m_server->Logged("<- 78/1/6 chooses 1: a draw"));
    // No game: a choice is only logged.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboChoice(0); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 refused [nothing-there]: no game is open"));
    EXPECT_TRUE(m_ann.ReceiveCode(36, 300).empty());
}

}  // namespace
