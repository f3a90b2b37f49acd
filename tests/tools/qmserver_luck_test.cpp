// The local server's games of luck: the walker's menu word with the
// roulette bit, a spin that takes the price and changes the bag's item (and
// one refused without the money), and a gambambo game against the server's
// player: accepted with its stakes, the client's stakes echoed, both ready,
// a draw first and then a win that brings the other side's stake. The
// answers are checked byte for byte against their wire layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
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

    // The count of the herbs' slot (message 15 ends with the count).
    uint32_t HerbsLeft() {
        const Bytes b = m_ann.ReceiveCode(15);
        if (b.size() < 4 || !Holds(b, Text("Wild Herb"))) return 0;
        return uint32_t(b[b.size() - 2]) << 8 | b[b.size() - 1];
    }

    ServerBot m_ann;
};

TEST_F(QmServerLuckTest, TheRouletteTakesThePriceAndChangesTheItem) {
    // One menu with both services' bits: the roulette (26) and the account
    // transfer (10), each from its own line.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcOpen(kCroupier); }));
    const Bytes menu = m_ann.ReceiveCode(106);
    EXPECT_TRUE(Holds(menu, U32(0x04000400))) << menu.size();
    // No turn before the roulette's window is opened.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendMagicRouletteStart(kCroupier, 3); }));
    EXPECT_TRUE(WaitLogged("<- 5/8/1 refused [not-open]: the roulette of NPC " + std::to_string(kCroupier) +
                           " is not open"));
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

TEST_F(QmServerLuckTest, BramAcceptsAndTheStakesComeBackOnTheirSides) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboInvite(kBram); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{1} + U32(kBram) + Bytes{1}));
    EXPECT_EQ(m_ann.ReceiveCode(36), StakedItem(1, 0, 41006, "Red Potion", 2));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{4, 1} + U32(100)));
    // The game holds the player: its window stands for it.
    EXPECT_TRUE(WaitLogged(" holds gambambo"));
    // The client's stake and bet come back on side 0; a bag slot it does not hold is refused.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboPutItem(9, 0, 1); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboPutItem(0, 2, 3); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), StakedItem(0, 2, 3001, "Wild Herb", 3));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboBet(50); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{4, 0} + U32(50)));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboTakeItem(2); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{3, 0, 2}));
    // The herbs staked twice count for both: 3 and 3 where the slot holds 5.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboPutItem(0, 0, 3); }));
    EXPECT_EQ(m_ann.ReceiveCode(36), StakedItem(0, 0, 3001, "Wild Herb", 3));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboPutItem(0, 1, 3); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/2 refused [amount-above-held]: 6 where bag slot 0 holds 5"));
    // Ready: the herbs and the bet leave the bag and the purse at once.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboReady(); }));
    EXPECT_EQ(HerbsLeft(), 2u);
    EXPECT_EQ(Money(), 650u);
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{5, 0}));
    EXPECT_EQ(m_ann.ReceiveCode(36), Gambambo(Bytes{5, 1}));
    // A staked round is not staked again; a choice past the three is refused.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboBet(60); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/4 refused [confirmed]: the round is played: the stakes are taken"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboChoice(3); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 refused [not-served]: choice 3 past the three, 0-2"));
    // Leaving before the round is decided gives the stakes back.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboLeave(); }));
    EXPECT_EQ(HerbsLeft(), 5u);
    EXPECT_EQ(Money(), 700u);
    EXPECT_TRUE(WaitLogged("<- 78/1/7 leaves the game"));
    // No game: a choice is refused.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendGambamboChoice(0); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 refused [nothing-there]: no game is open"));
    EXPECT_TRUE(m_ann.ReceiveCode(36, 300).empty());
}

// Ten rounds for one herb and a bet of 10 each: the server draws Bram's
// choice; the herb and the bet leave when both are ready, a draw plays the
// choice again, a win brings them back with Bram's potions and bet, a loss
// leaves them with Bram. The bag and purse the server reports end as the
// results say, and the same seed draws the same results.
class QmServerGambamboProbeTest : public qmtest::QmServerFixture {
protected:
    QmServerGambamboProbeTest()
        : QmServerFixture(
              "world 1 Quill\nmap 3 12 14\nitem 0 3001 10 Wild Herb\nstatus money 700\n"
              "player Bram 2000001 17 17\ngambambo Bram 41006 2 100 Red Potion\n") {}

    struct Slot {
        uint32_t itemId = 0;
        uint16_t count = 0;
    };
    // What the server said of the bag and purse so far.
    std::map<uint8_t, Slot> m_bag;
    uint32_t m_money = 700;

    void Track(const Bytes& m) {
        if (m.size() >= 6 && m[0] == 15)
            m_bag[m[1]] = Slot{uint32_t(m[2]) << 24 | uint32_t(m[3]) << 16 | uint32_t(m[4]) << 8 | m[5],
                               uint16_t(m[m.size() - 2] << 8 | m[m.size() - 1])};
        if (m.size() == 2 && m[0] == 16) m_bag.erase(m[1]);
        if (m.size() >= 10 && m[0] == 8 && m[1] == 0x40)  // the money's group: stored, then held
            m_money = uint32_t(m[6]) << 24 | uint32_t(m[7]) << 16 | uint32_t(m[8]) << 8 | m[9];
    }
    // The next gambambo message, the bag's and purse's on the way tracked.
    Bytes Next36(ServerBot& bot) {
        for (Bytes m = bot.Receive(); !m.empty(); m = bot.Receive()) {
            if (m[0] == 36) return m;
            Track(m);
        }
        return {};
    }
    uint32_t Counted(uint32_t itemId) const {
        uint32_t n = 0;
        for (const auto& [slot, item] : m_bag)
            if (item.itemId == itemId) n += item.count;
        return n;
    }

    // Plays the rounds; the results of the rounds decided (0 won, 2 lost).
    std::vector<uint8_t> Play(ServerBot& bot, int rounds) {
        auto ask = [&bot](auto request) {
            return bot.Send(ClientRequest([&](CGameSession& s) { request(s); }));
        };
        std::vector<uint8_t> results;
        m_bag = {{0, Slot{3001, 10}}};
        m_money = 700;
        EXPECT_TRUE(ask([](CGameSession& s) { s.SendGambamboInvite(kBram); }));
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(ask([](CGameSession& s) { s.SendGambamboPutItem(0, 0, 1); }));
            EXPECT_TRUE(ask([](CGameSession& s) { s.SendGambamboBet(10); }));
            EXPECT_TRUE(ask([](CGameSession& s) { s.SendGambamboReady(); }));
            for (Bytes m = Next36(bot); m != Gambambo(Bytes{5, 1}); m = Next36(bot))
                if (m.empty()) {
                    ADD_FAILURE() << "no ready";
                    return results;
                }
            // Taken at the start: the herb and the bet are gone before the choice.
            EXPECT_EQ(Counted(3001), 10u - uint32_t(std::count(results.begin(), results.end(), 2)) - 1);
            for (;;) {
                EXPECT_TRUE(ask([](CGameSession& s) { s.SendGambamboChoice(1); }));
                Bytes m = Next36(bot);
                if (m.size() != 4 || m[2] != 6) {
                    ADD_FAILURE() << "no result";
                    return results;
                }
                if (m[3] == 1) continue;  // a draw: the same stakes, chosen again
                results.push_back(m[3]);
                break;
            }
        }
        EXPECT_TRUE(ask([](CGameSession& s) { s.SendGambamboLeave(); }));
        for (Bytes m = bot.Receive(500); !m.empty(); m = bot.Receive(500)) Track(m);
        return results;
    }
};

TEST_F(QmServerGambamboProbeTest, TenRoundsForOneHerbEndAsTheDrawnResultsSay) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const std::vector<uint8_t> results = Play(ann, 10);
    ASSERT_EQ(results.size(), 10u);
    const uint32_t won = uint32_t(std::count(results.begin(), results.end(), 0));
    const uint32_t lost = uint32_t(std::count(results.begin(), results.end(), 2));
    EXPECT_EQ(won + lost, 10u);
    // Drawn, not fixed: the seed's ten rounds hold both.
    EXPECT_GT(won, 0u);
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(Counted(3001), 10u - lost);
    EXPECT_EQ(Counted(41006), 2u * won);
    EXPECT_EQ(m_money, 700u + 100u * won - 10u * lost);

    // A server started anew with the same seed plays the same rounds.
    m_server->Stop();
    ASSERT_NO_FATAL_FAILURE(QmServerFixture::SetUp());
    ServerBot bea;
    ASSERT_NO_FATAL_FAILURE(EnterNew(bea, "Bea"));
    EXPECT_EQ(Play(bea, 10), results);
}

}  // namespace
