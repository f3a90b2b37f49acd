// The local server's NPC services: the menu of a walker with a shop, the
// healer's options and heals, the repair list and the mix from advice to the
// item made. The answers are checked byte for byte against their wire layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/trade_messages.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using namespace qmreq;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr uint32_t kElder = CServerHall::FIRST_WALKER_ID;

constexpr char kTradeWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 3001 5 Wild Herb\n"
    "status money 100\n"
    "walker npc 2200002 Elder 9 11\n"
    "shop Elder 143\n"
    "goods Elder 41006 50 2 Red Potion\n"
    "heal Elder 20 30 40 80 90\n"
    "mix Elder 60 41010 Blue Potion\n"
    "mix-material Elder 3001 2\n";

class QmServerTradeTest : public qmtest::QmServerFixture {
protected:
    QmServerTradeTest() : QmServerFixture(kTradeWorld) {}
    void SetUp() override {
        QmServerFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(EnterNew(m_ann, "Ann"));
        ASSERT_FALSE(m_ann.ReceiveCode(15).empty());
    }
    template <class F>
    bool Ask(F request) {
        return m_ann.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    }
    // The next 106 answer of the NPC services.
    Bytes Answer() { return m_ann.ReceiveCode(106); }
    // The Elder's shop open on its buy list, as its window opens: its steps
    // are taken while it is open.
    void OpenShop() {
        ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcBuyOpen(kElder); }));
        ASSERT_FALSE(Answer().empty());
    }

    ServerBot m_ann;
};

TEST_F(QmServerTradeTest, TheMenuAndTheHealerAnswerAndAHealIsPaidWhileTheMoneyLasts) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcOpen(kElder); }));
    EXPECT_EQ(Answer(), (Bytes{106, 0} + Text("") + Bytes{0} + U32(143) + U32(0)));
    // The menu holds the player nowhere; the healer's list holds him at the
    // shop until he leaves the NPC.
    EXPECT_FALSE(m_server->Logged(" holds "));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcHealOpen(kElder); }));
    Bytes options = {106, 5, 0};
    for (uint32_t price : {20u, 30u, 40u, 80u, 90u}) options = options + Bytes{1} + U32(price);
    EXPECT_EQ(Answer(), options);
    EXPECT_TRUE(WaitLogged(" holds store"));
    // 100 pays 80 for everything; then 30 for mana is too much.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendHealRequest(kElder, 3); }));
    EXPECT_EQ(Answer(), (Bytes{106, 5, 1, 3, 1} + Text("You feel better.")));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendHealRequest(kElder, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 5, 1, 1, 0} + Text("You cannot pay for that.")));
    EXPECT_TRUE(m_server->Logged("<- 5/5/1 heals option 3 for 80"));
    EXPECT_TRUE(m_server->Logged("<- 5/5/1 refused [cannot-pay]: a price of 30 where the purse holds 20"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendHealRequest(kElder, 5); }));
    EXPECT_TRUE(WaitLogged("<- 5/5/1 refused [slot-out-of-range]: heal option 5 is not 0-4"));
    // Once its window closed the healer heals no more.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcClose(kElder); }));
    EXPECT_TRUE(WaitLogged(" holds none"));
    EXPECT_TRUE(m_server->Logged("<- 5/129 leaves NPC"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendHealRequest(kElder, 0); }));
    EXPECT_TRUE(WaitLogged("<- 5/5/1 refused [not-open]: the healer of NPC 500000 is not open"));
}

TEST_F(QmServerTradeTest, TheBagIsListedForRepairAndMixingAndAMixMakesTheItem) {
    // The repair list: the herb in slot 0, repairable, kind 0, 5 seed.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcRepairOpen(kElder); }));
    EXPECT_EQ(Answer(), (Bytes{106, 3, 0, 0} + U16(1) + U16(0) + U32(3001) + U32(0) + Bytes{0} +
                         Text("Wild Herb") + U32(0) + Bytes{1, 0, 0} + U32(5) + Bytes{0, 0}));
    const uint16_t keys[] = {0};
    const uint8_t kinds[] = {0};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcRepair(kElder, 0, keys, kinds, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/3/1 mends 1 for 5"));
    // The materials: code and slot 0, five herbs.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcMixOpen(kElder); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 0, 0} + U32(0) + U16(1) + Bytes{0} + U32(3001) + U32(0) + Bytes{0} +
                         Text("Wild Herb") + U32(0) + U16(5) + Bytes{0, 0}));
    const uint8_t codes[] = {0};
    const uint16_t counts[] = {2};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixAdvice(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 1, 5}));
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixCheck(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 131} + U32(60)));
    // 95 left pays the fee: two herbs go, the potion comes.
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 2, 1} + U32(41010)));
    EXPECT_TRUE(m_server->Logged("<- 5/4/3 mixes Blue Potion for 60"));
    // 35 left: the next mix is refused.
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 128}));
}

// A hostile mix or sale naming the bag slot twice takes no more than the
// slot holds (its count would wrap, or the second line find the slot gone
// and the sale go through for the first line alone).
TEST_F(QmServerTradeTest, AMixNamingASlotTwiceIsCheckedForTheSum) {
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    const uint8_t codes[] = {0, 0};
    const uint16_t counts[] = {3, 3};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, counts, 2); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 130}));
    EXPECT_TRUE(m_server->Logged("<- 5/4/3 refused [amount-above-held]: 6 where bag slot 0 holds 5"));
    // Named twice within the stack, both lines go: the recipe's two herbs.
    const uint16_t fewer[] = {1, 1};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, fewer, 2); }));
    const Bytes left = m_ann.ReceiveCode(15);
    ASSERT_GE(left.size(), 4u);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ((Bytes{left.end() - 2, left.end()}), U16(3));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 2, 1} + U32(41010)));
}

TEST_F(QmServerTradeTest, ASaleNamingASlotTwiceIsCheckedForTheSum) {
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    const uint16_t keys[] = {0, 0};
    const uint16_t counts[] = {3, 3};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcSell(kElder, 0, keys, counts, 2); }));
    EXPECT_TRUE(WaitLogged("<- 5/2/1 refused [amount-above-held]: 6 where bag slot 0 holds 5"));
    EXPECT_FALSE(m_server->Logged("<- 5/2/1 sells"));
    const uint16_t fewer[] = {2, 3};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcSell(kElder, 0, keys, fewer, 2); }));
    EXPECT_EQ(m_ann.ReceiveCode(16), (Bytes{16, 0}));
    EXPECT_TRUE(WaitLogged("<- 5/2/1 sells 5 Wild Herb for 50"));
}

// A mend names bag slots that hold what is mended: an empty one, or none
// at all, is refused and costs nothing.
TEST_F(QmServerTradeTest, AMendOfNothingIsRefused) {
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    const uint16_t keys[] = {7};
    const uint8_t kinds[] = {0};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcRepair(kElder, 0, keys, kinds, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/3/1 refused [slot-empty]: bag slot 7 holds nothing"));
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcRepair(kElder, 0, keys, kinds, 0); }));
    EXPECT_TRUE(WaitLogged("<- 5/3/1 refused [amount-below-one]: no item named to mend"));
    EXPECT_FALSE(m_server->Logged("<- 5/3/1 mends"));
}

// Every other bag slot holds a stone: a mix of part of the herbs has no
// slot for its result, and nothing is taken for it.
const std::string kFullBagTradeWorld = std::string(kTradeWorld) + qmtest::StonesFrom(1);

class QmServerFullBagTradeTest : public QmServerTradeTest {
protected:
    QmServerFullBagTradeTest() { m_worldText = kFullBagTradeWorld.c_str(); }
};

TEST_F(QmServerFullBagTradeTest, AMixWithNoRoomForItsResultTakesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    const uint8_t codes[] = {0};
    const uint16_t counts[] = {2};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 130}));
    EXPECT_TRUE(m_server->Logged("<- 5/4/3 refused [bag-full]: no free bag slot for Blue Potion"));
    // Three herbs sold, the last two go into a mix that frees their slot.
    const uint16_t keys[] = {0}, three[] = {3};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcSell(kElder, 0, keys, three, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/2/1 sells 3 Wild Herb"));
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 2, 1} + U32(41010)));
    EXPECT_TRUE(m_server->Logged("<- 5/4/3 mixes Blue Potion for 60"));
}

// The recipe names two herbs: a mix of anything else, or of other counts,
// is refused with its rule and takes nothing, neither the materials nor the
// fee; the mix of the recipe's materials takes only them.
const std::string kRecipeTradeWorld = std::string(kTradeWorld) + "item 1 41004 1 Copper Ring\n";

class QmServerRecipeTradeTest : public QmServerTradeTest {
protected:
    QmServerRecipeTradeTest() { m_worldText = kRecipeTradeWorld.c_str(); }
};

TEST_F(QmServerRecipeTradeTest, AMixTakesTheRecipesMaterialsAndRefusesAnythingElse) {
    ASSERT_FALSE(m_ann.ReceiveCode(15).empty());  // the ring
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    struct Case {
        std::vector<uint8_t> codes;
        std::vector<uint16_t> counts;
        const char* logged;
    } cases[] = {
        {{0, 1}, {2, 1}, "<- 5/4/3 refused [recipe]: Copper Ring (bag slot 1) is no material of Blue Potion"},
        {{1}, {1}, "<- 5/4/3 refused [recipe]: Copper Ring (bag slot 1) is no material of Blue Potion"},
        {{0}, {3}, "<- 5/4/3 refused [recipe]: 3 of item 3001 where Blue Potion takes 2"},
        {{0}, {1}, "<- 5/4/3 refused [recipe]: 1 of item 3001 where Blue Potion takes 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ASSERT_TRUE(Ask([&](CGameSession& s) {
            s.SendNpcMixExecute(kElder, c.codes.data(), c.counts.data(), uint8_t(c.codes.size()));
        }));
        EXPECT_EQ(Answer(), (Bytes{106, 4, 130}));
        EXPECT_TRUE(WaitLogged(c.logged));
    }
    EXPECT_TRUE(m_ann.ReceiveCode(15, 300).empty()) << "nothing left the bag";
    const uint8_t codes[] = {0};
    const uint16_t counts[] = {2};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcMixExecute(kElder, codes, counts, 1); }));
    EXPECT_EQ(Answer(), (Bytes{106, 4, 2, 1} + U32(41010)));
    EXPECT_TRUE(m_server->Logged("<- 5/4/3 mixes Blue Potion for 60"));
    // The ring is still where it was: the dropped ring is the one in slot 1.
    ASSERT_TRUE(m_ann.Send(Bytes{8, 1} + U16(1) + U16(12) + U16(14)));
    EXPECT_TRUE(WaitLogged("<- 8 drops 1 Copper Ring from slot 1"));
}

// A purchase with no room in the bag is refused whole (a line without room
// was left out, the rest bought, and an empty purchase logged as taken).
TEST_F(QmServerFullBagTradeTest, APurchaseWithNoRoomBuysNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    const uint16_t goods[] = {0};
    const uint16_t counts[] = {1};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcBuy(kElder, 0, goods, counts, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 refused [bag-full]: no room in the bag for Red Potion"));
    EXPECT_FALSE(m_server->Logged("<- 5/1/1 buys"));
    // The herbs sold, their slot takes the potion.
    const uint16_t herbs[] = {0};
    const uint16_t five[] = {5};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcSell(kElder, 0, herbs, five, 1); }));
    ASSERT_TRUE(WaitLogged("<- 5/2/1 sells 5 Wild Herb for 50"));
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcBuy(kElder, 0, goods, counts, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 buys 1 Red Potion for 50"));
}

// Wren keeps another player's stall: three potions at 10, and no more.
const std::string kStallWorld = std::string(kTradeWorld) +
                                "walker npc 2205804 Wren 9 12\n"
                                "shop Wren 1\n"
                                "goods Wren 41006 10 1 Red Potion\n"
                                "stock Wren 41006 3\n";
constexpr uint32_t kWren = CServerHall::FIRST_WALKER_ID + 1;

class QmServerStallTest : public QmServerTradeTest {
protected:
    QmServerStallTest() { m_worldText = kStallWorld.c_str(); }
    // The red potion as a buy list lists it.
    static CTradeGoods Potion(uint32_t price, uint16_t weight, uint16_t stock) {
        CTradeGoods potion;
        potion.itemId = 41006;
        potion.name = "Red Potion";
        potion.price = price;
        potion.weight = weight;
        potion.stock = stock;
        return potion;
    }
    // The stall's list: the potion with what is left.
    static Bytes StallList(uint16_t left, bool deals = false) {
        return WriteTradeList(1, deals, {Potion(10, 1, left)});
    }
    // Price kind 1: at the price a deal agreed.
    void Buy(uint16_t count, uint8_t priceKind = 0) {
        const uint16_t goods[] = {0};
        const uint16_t counts[] = {count};
        ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcBuy(kWren, priceKind, goods, counts, 1); }));
    }
};

TEST_F(QmServerStallTest, AStallListsWhatIsLeftAndSellsNoMore) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendUserStoreOpen(kWren); }));
    EXPECT_TRUE(WaitLogged("<- 67 visits the stall of NPC " + std::to_string(kWren)));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcBuyOpen(kWren); }));
    EXPECT_EQ(Answer(), StallList(3));
    ASSERT_NO_FATAL_FAILURE(Buy(4));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 refused [amount-above-held]: 4 of goods 0 where the stall holds 3"));
    ASSERT_NO_FATAL_FAILURE(Buy(2));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 buys 2 Red Potion for 20"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcBuyOpen(kWren); }));
    EXPECT_EQ(Answer(), StallList(1));
    ASSERT_NO_FATAL_FAILURE(Buy(2));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 refused [amount-above-held]: 2 of goods 0 where the stall holds 1"));
    // The Elder's shop keeps no stall: his goods have no stock, and a click
    // on him is none of the stalls'.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendUserStoreOpen(kElder); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcBuyOpen(kElder); }));
    EXPECT_EQ(Answer(), WriteTradeList(1, false, {Potion(50, 2, 0)}));
    EXPECT_FALSE(m_server->Logged("<- 67 visits the stall of NPC " + std::to_string(kElder)));
}

// Wren's keeper haggles: he takes three quarters of the listed price at least.
class QmServerDealTest : public QmServerStallTest {
protected:
    QmServerDealTest() {
        m_dealWorld = kStallWorld + "haggle Wren 75\n";
        m_worldText = m_dealWorld.c_str();
    }
    void Offer(uint16_t count) {
        const uint16_t goods[] = {0};
        const uint16_t counts[] = {count};
        ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcDeal(kWren, 10u * count, goods, counts, 1); }));
    }
    std::string m_dealWorld;
};

TEST_F(QmServerDealTest, AnOfferedPriceIsCounteredTakenAndPaidForExactlyTheGoodsOfTheDeal) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcBuyOpen(kWren); }));
    EXPECT_EQ(Answer(), StallList(3, true));
    // Listed at 30, the keeper's least is 23 (75 %, rounded up): 5 is far
    // below it and refused, 20 is countered with 23.
    ASSERT_NO_FATAL_FAILURE(Offer(3));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealAmount(kWren, 5); }));
    EXPECT_EQ(Answer(), (Bytes{106, 128, 2, 1}));
    ASSERT_NO_FATAL_FAILURE(Offer(3));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealAmount(kWren, 20); }));
    EXPECT_EQ(Answer(), (Bytes{106, 128, 0} + U32(23)));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealAction1(kWren); }));
    EXPECT_EQ(Answer(), (Bytes{106, 128, 1, 1}));
    // Other goods at the agreed price are refused and the deal stands; the
    // deal's own goods are paid 23 of the purse's 100.
    ASSERT_NO_FATAL_FAILURE(Buy(2, 1));
    EXPECT_TRUE(WaitLogged(
        "<- 5/1/1 refused [nothing-there]: a purchase at an agreed price with no deal on these goods"));
    ASSERT_NO_FATAL_FAILURE(Buy(3, 1));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 buys 3 Red Potion for 23"));
    EXPECT_EQ(m_ann.ReceiveCode(8).empty(), false);
    // The deal is spent: the stall is empty and nothing more goes at a price agreed.
    ASSERT_NO_FATAL_FAILURE(Buy(3, 1));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 refused [amount-above-held]: 3 of goods 0 where the stall holds 0"));
    EXPECT_TRUE(m_server->Logged("<- 5/128/0 offers for 3 Red Potion listed at 30"));
    EXPECT_TRUE(m_server->Logged("<- 5/128/2 asks 20"));
    EXPECT_TRUE(m_server->Logged("<- 5/128/1 takes the offer of 23"));
}

TEST_F(QmServerDealTest, ADealOutOfTurnOrWithAKeeperWhoMakesNoneIsRefused) {
    // None with the shop not open; then a price or a taking with no goods
    // offered; more than the stall holds calls the deal off (106/128/3).
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealAmount(kWren, 20); }));
    EXPECT_TRUE(WaitLogged("<- 5/128/2 refused [not-open]: the shop of NPC 500001 is not open"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcBuyOpen(kWren); }));
    ASSERT_FALSE(Answer().empty());
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealAmount(kWren, 20); }));
    EXPECT_TRUE(WaitLogged("<- 5/128/2 refused [nothing-there]: a price asked with no goods offered"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealAction1(kWren); }));
    EXPECT_TRUE(WaitLogged("<- 5/128/1 refused [nothing-there]: a deal taken with no counter-offer made"));
    ASSERT_NO_FATAL_FAILURE(Offer(4));
    EXPECT_EQ(Answer(), (Bytes{106, 128, 3}));
    EXPECT_TRUE(
        m_server->Logged("<- 5/128/0 refused [amount-above-held]: 4 of goods 0 where the stall holds 3"));
    // A mending deal, and the Elder, who keeps no haggle line.
    const uint16_t keys[] = {0};
    const uint8_t kinds[] = {0};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcDealRepair(kWren, 5, keys, kinds, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/128/0 refused [npc-no-function]: a mending deal where nothing is mended"));
    const uint16_t counts[] = {1};
    ASSERT_TRUE(Ask([&](CGameSession& s) { s.SendNpcDeal(kElder, 50, keys, counts, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/128/0 refused [npc-no-function]: NPC " + std::to_string(kElder) +
                           " makes no deals"));
    // The shop closed with the deal open calls it off.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcDealCancel(kWren); }));
    EXPECT_TRUE(WaitLogged("<- 5/128/3 calls the deal off"));
}

TEST(QmServerTradeWorld, HealAndMixLinesAreChecked) {
    for (const char* line : {"heal Elder 1 2 3 4", "heal Elder 1 2 3 4 x", "mix Elder 60",
                             "mix Elder x 41010 Potion", "stock Elder 41006", "stock Elder 41006 70000",
                             "stock Elder x 3", "haggle Elder 0", "haggle Elder 101", "haggle Elder"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(
            std::string("world 1 Q\nmap 3 1 1\nwalker npc 2200002 Elder 1 1\n") + line + "\n", &error))
            << line;
    }
}

}  // namespace
