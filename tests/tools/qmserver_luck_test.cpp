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

// What the server said of one player's bag and purse so far (messages 15,
// 16 and 8), read on the way to his next gambambo message.
struct BagAndPurse {
    struct Slot {
        uint32_t itemId = 0;
        uint16_t count = 0;
    };
    std::map<uint8_t, Slot> bag;
    uint32_t money = 700;

    void Track(const Bytes& m) {
        if (m.size() >= 6 && m[0] == 15)
            bag[m[1]] = Slot{uint32_t(m[2]) << 24 | uint32_t(m[3]) << 16 | uint32_t(m[4]) << 8 | m[5],
                             uint16_t(m[m.size() - 2] << 8 | m[m.size() - 1])};
        if (m.size() == 2 && m[0] == 16) bag.erase(m[1]);
        if (m.size() >= 10 && m[0] == 8 && m[1] == 0x40)  // the money's group: stored, then held
            money = uint32_t(m[6]) << 24 | uint32_t(m[7]) << 16 | uint32_t(m[8]) << 8 | m[9];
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
        for (const auto& [slot, item] : bag)
            if (item.itemId == itemId) n += item.count;
        return n;
    }
};

// Two players: Ann invites Ben, who accepts; each sees his own stakes on
// side 0 and the other's on side 1. A stake changed after the other was
// ready takes his ready back; the second ready takes both sides' stakes and
// bets; the choices decide the round (a draw is chosen again) and the
// winner takes what both staked. A walk off the other's screen ends the
// next game for both, each stake back where it came from.
TEST_F(QmServerLuckTest, TwoPlayersPlayForWhatTheyStakedAndTheWinnerTakesIt) {
    ServerBot ben;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ben, "Ben"));
    ASSERT_NO_FATAL_FAILURE(WaitShown(m_ann, ben));
    const uint32_t annId = m_ann.CharId(), benId = ben.CharId();
    BagAndPurse ann, bea;
    ann.bag = bea.bag = {{0, {3001, 5}}, {3, {57801, 1}}, {4, {57801, 1}}};
    const auto ask = [](ServerBot& bot, auto request) {
        return bot.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    };
    ASSERT_TRUE(ask(m_ann, [&](CGameSession& s) { s.SendGambamboInvite(benId); }));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{0} + U32(annId)));
    ASSERT_TRUE(ask(ben, [&](CGameSession& s) { s.SendGambamboInviteAnswer(annId, 1); }));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{1} + U32(benId) + Bytes{1}));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{1} + U32(annId) + Bytes{1}));
    EXPECT_TRUE(WaitLogged("<- 78/1/1 accepts Ann's invitation: the game begins"));

    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboPutItem(0, 0, 3); }));
    EXPECT_EQ(ann.Next36(m_ann), StakedItem(0, 0, 3001, "Wild Herb", 3));
    EXPECT_EQ(bea.Next36(ben), StakedItem(1, 0, 3001, "Wild Herb", 3));
    ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboBet(100); }));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{4, 0} + U32(100)));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{4, 1} + U32(100)));
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboReady(); }));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{5, 0}));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{5, 1}));
    // Ready, Ann's stakes stand; Ben's ring changes his, and Ann is no longer ready.
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboBet(10); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/4 refused [confirmed]: Ann is ready: the stakes stand"));
    ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboPutItem(3, 1, 1); }));
    EXPECT_EQ(bea.Next36(ben), StakedItem(0, 1, 57801, "Plain Ring", 1));
    EXPECT_EQ(ann.Next36(m_ann), StakedItem(1, 1, 57801, "Plain Ring", 1));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{8, 0}));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{8, 1}));
    // Nothing is taken before both are ready, nor chosen.
    ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboChoice(0); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 refused [no-stake]: a choice before the round is ready"));
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboReady(); }));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{5, 0}));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{5, 1}));
    ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboReady(); }));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{5, 0}));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{5, 1}));
    EXPECT_EQ(ann.Counted(3001), 2u);
    EXPECT_EQ(bea.Counted(57801), 1u);
    EXPECT_EQ(bea.money, 600u);
    EXPECT_TRUE(WaitLogged("<- 78/1/5 ready; Ann too: the stakes and bets are taken"));

    // A draw, chosen again; a second choice in one round is refused.
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboChoice(1); }));
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboChoice(2); }));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 refused [confirmed]: Ann has chosen this round already"));
    ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboChoice(1); }));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{6, 1}));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{6, 1}));
    // Ann's 0 beats Ben's 2: both sides' stakes and bets come to her.
    ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboChoice(2); }));
    ASSERT_TRUE(WaitLogged("<- 78/1/6 chooses 2; Ann has yet to"));
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboChoice(0); }));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{6, 0}));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{6, 2}));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 chooses 0, Ben 2: Ann wins"));
    ASSERT_TRUE(ask(m_ann, [](CGameSession& s) { s.SendGambamboLeave(); }));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{7}));
    for (Bytes m = m_ann.Receive(300); !m.empty(); m = m_ann.Receive(300)) ann.Track(m);
    EXPECT_EQ(ann.Counted(3001), 5u);
    EXPECT_EQ(ann.Counted(57801), 3u);
    EXPECT_EQ(ann.money, 800u);
    EXPECT_EQ(bea.Counted(57801), 1u);
    EXPECT_EQ(bea.money, 600u);

    // Again, the stakes taken; Ben walks off Ann's screen: the game ends for
    // both (36/1/7 and a notice why) and each stake comes back.
    ASSERT_TRUE(ask(ben, [&](CGameSession& s) { s.SendGambamboInvite(annId); }));
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{0} + U32(benId)));
    ASSERT_TRUE(ask(m_ann, [&](CGameSession& s) { s.SendGambamboInviteAnswer(benId, 1); }));
    EXPECT_EQ(bea.Next36(ben), Gambambo(Bytes{1} + U32(annId) + Bytes{1}));
    // Each step taken before the next, whichever connection it came by.
    const auto step = [&](ServerBot& bot, auto request, const std::string& logged) {
        const long before = CountLogged(logged);
        ASSERT_TRUE(ask(bot, request));
        ASSERT_TRUE(WaitCountLogged(logged, before + 1)) << logged;
    };
    // Ann bets 300 against Ben's stake, and both are ready: the stakes are taken.
    const auto playFor = [&](auto benStake, const std::string& benLine) {
        step(
            m_ann, [](CGameSession& s) { s.SendGambamboBet(300); }, "<- 78/1/4 bets 300");
        step(ben, benStake, benLine);
        step(
            m_ann, [](CGameSession& s) { s.SendGambamboReady(); }, "<- 78/1/5 ready; Ben has yet to be");
        ASSERT_TRUE(ask(ben, [](CGameSession& s) { s.SendGambamboReady(); }));
        for (Bytes m = ann.Next36(m_ann); m != Gambambo(Bytes{5, 1}); m = ann.Next36(m_ann))
            ASSERT_FALSE(m.empty());
        EXPECT_EQ(ann.money, 500u);
    };
    playFor([](CGameSession& s) { s.SendGambamboPutItem(4, 0, 1); }, "<- 78/1/2 stakes bag slot 4 x1");
    ASSERT_NO_FATAL_FAILURE(WalkTo(ben, 12, 14, 72, 14));
    EXPECT_TRUE(WaitLogged("the gambambo game with Ann ends: Ben walked to "));
    for (auto [bot, seen] : {std::pair{&m_ann, &ann}, std::pair{&ben, &bea}}) {
        Bytes m = seen->Next36(*bot);
        while (!m.empty() && m != Gambambo(Bytes{7})) m = seen->Next36(*bot);
        EXPECT_EQ(m, Gambambo(Bytes{7}));
        const Bytes told = bot->ReceiveCode(10);
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told[1], 17);
        for (Bytes more = bot->Receive(300); !more.empty(); more = bot->Receive(300)) seen->Track(more);
    }
    EXPECT_EQ(ann.money, 800u);
    EXPECT_EQ(bea.Counted(57801), 1u);

    // A third game, the stakes taken, and Ben hangs up: Ann's game ends
    // (36/1/7 and a notice why) and her bet comes back.
    ASSERT_NO_FATAL_FAILURE(WalkTo(ben, 72, 14, 12, 14));
    step(
        m_ann, [&](CGameSession& s) { s.SendGambamboInvite(benId); }, "<- 78/1/0 invites Ben");
    step(
        ben, [&](CGameSession& s) { s.SendGambamboInviteAnswer(annId, 1); }, "accepts Ann's invitation");
    playFor([](CGameSession& s) { s.SendGambamboBet(10); }, "<- 78/1/4 bets 10");
    ben.Close();
    EXPECT_EQ(ann.Next36(m_ann), Gambambo(Bytes{7}));
    EXPECT_TRUE(WaitLogged("the gambambo game with Ann ends: Ben left the game"));
    EXPECT_EQ(ann.money, 800u);
    EXPECT_FALSE(m_server->Logged("it is lost"));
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

    using Slot = BagAndPurse::Slot;
    BagAndPurse m_seen;
    std::map<uint8_t, Slot>& m_bag = m_seen.bag;
    uint32_t& m_money = m_seen.money;

    Bytes Next36(ServerBot& bot) { return m_seen.Next36(bot); }
    uint32_t Counted(uint32_t itemId) const { return m_seen.Counted(itemId); }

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
        for (Bytes m = bot.Receive(500); !m.empty(); m = bot.Receive(500)) m_seen.Track(m);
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

// A bag with no room for what a win would bring: the round does not start,
// so a win cannot lose its winnings; the stake and the bet stay where they are.
class QmServerLuckFullBagTest : public qmtest::QmServerFixture {
protected:
    static std::string World() {
        std::string world =
            "world 1 Quill\nmap 3 12 14\nstatus money 700\nitem 0 3001 5 Wild Herb\n"
            "player Bram 2000001 17 17\ngambambo Bram 41006 2 100 Red Potion\n";
        for (int slot = 1; slot <= 64; ++slot)
            world += "item " + std::to_string(slot) + " 57801 1 Plain Ring\n";
        return world;
    }
    // The fixture keeps the text's pointer: it lives as long as the program.
    static const char* WorldText() {
        static const std::string world = World();
        return world.c_str();
    }
    QmServerLuckFullBagTest() : QmServerFixture(WorldText()) {}
};

TEST_F(QmServerLuckFullBagTest, NoRoundStartsThatCouldLoseItsWinnings) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (int slot = 0; slot <= 64; ++slot) ASSERT_FALSE(ann.ReceiveCode(15).empty()) << slot;
    auto ask = [&ann](auto request) { return ann.Send(ClientRequest([&](CGameSession& s) { request(s); })); };
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendGambamboInvite(kBram); }));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendGambamboPutItem(0, 0, 1); }));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendGambamboBet(10); }));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendGambamboReady(); }));
    EXPECT_TRUE(
        WaitLogged("<- 78/1/5 refused [bag-full]: Ann's bag has no room for 2 Red Potion a win would bring"));
    EXPECT_TRUE(ann.ReceiveCode(15, 300).empty()) << "the staked herb left the bag";
    EXPECT_TRUE(ann.ReceiveCode(8, 300).empty()) << "the bet left the purse";
}

}  // namespace
