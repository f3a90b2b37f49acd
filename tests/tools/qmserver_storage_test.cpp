// The local server's private storage and personal store: the storage's
// items and fee on talking, the fee paid, items and money in and out, and
// the store set up, opened with its list and closed. The answers are checked
// byte for byte against their wire layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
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

constexpr uint32_t kBanker = CServerHall::FIRST_WALKER_ID, kVendor = kBanker + 1;

constexpr char kStorageWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 3001 5 Wild Herb\n"
    "status money 150\n"
    "status stored-money 40\n"
    "walker npc 2205800 Banker 9 11\n"
    "walker npc 2205801 Vendor 9 13\n"
    "talk Banker storage\n"
    "storage-item 41006 4 Red Potion\n"
    "talk Vendor store 2205801 2200001 2205800\n";

// 27 form 0: a stored item with its count and two values 0.
Bytes StoredItem(uint8_t slot, uint32_t itemId, const std::string& name, uint16_t count) {
    return Bytes{27, 0, slot} + U32(itemId) + Bytes{0} + Text(name) + U32(0) + Bytes{0} + U16(count) +
           U32(0) + U32(0);
}

class QmServerStorageTest : public qmtest::QmServerFixture {
protected:
    QmServerStorageTest() : QmServerFixture(kStorageWorld) {}
    void SetUp() override {
        QmServerFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(EnterNew(m_ann, "Ann"));
        ASSERT_FALSE(m_ann.ReceiveCode(15).empty());
    }
    template <class F>
    bool Ask(F request) {
        return m_ann.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    }
    // The money group of the status block (message 8): stored money, money.
    std::pair<uint32_t, uint32_t> Money() {
        const Bytes b = m_ann.ReceiveCode(8);
        if (b.size() < 10) return {0, 0};
        auto u32 = [&b](size_t at) {
            return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
        };
        return {u32(2), u32(6)};
    }

    ServerBot m_ann;
};

TEST_F(QmServerStorageTest, TalkingShowsTheStorageAndItsFeeWhichOpensItWhenPaid) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcTalk(kBanker); }));
    EXPECT_EQ(m_ann.ReceiveCode(27), StoredItem(1, 41006, "Red Potion", 4));
    EXPECT_EQ(m_ann.ReceiveCode(106), (Bytes{106, 6, 0} + U32(100)));
    // The fee asked holds the player nowhere; paid, the storage holds him
    // until he closes it.
    EXPECT_FALSE(m_server->Logged(" holds "));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }));
    EXPECT_EQ(Money(), (std::pair<uint32_t, uint32_t>{40, 50}));
    EXPECT_EQ(m_ann.ReceiveCode(106), (Bytes{106, 6, 1}));
    EXPECT_TRUE(WaitLogged(" holds storage"));
    // A second fee is not taken: the window is open.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/6/1 refused [not-open]: pays the fee paid already"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositClose(kBanker); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcClose(kBanker); }));
    EXPECT_TRUE(WaitLogged("<- 5/129 leaves the storage"));
    EXPECT_TRUE(m_server->Logged("<- 5/6/2"));
    EXPECT_TRUE(WaitLogged(" holds none"));
    EXPECT_TRUE(m_ann.ReceiveCode(106, 300).empty());
}

TEST_F(QmServerStorageTest, ItemsAndMoneyMoveBetweenTheBagAndTheStorage) {
    // Nothing moves until the storage is open and its fee paid.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositItem(kBanker, 0, 2); }));
    EXPECT_TRUE(WaitLogged("<- 5/6/3 refused [not-open]: the storage is not open"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositOpen(kBanker); }));
    EXPECT_EQ(m_ann.ReceiveCode(106), (Bytes{106, 6, 0} + U32(100)));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositWithdrawMoney(kBanker, 10); }));
    EXPECT_TRUE(WaitLogged("<- 5/6/6 refused [not-open]: the storage's fee is not paid"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }));
    EXPECT_EQ(Money(), (std::pair<uint32_t, uint32_t>{40, 50}));
    // Two herbs in: a new stored stack in slot 2, the bag's stack smaller.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositItem(kBanker, 0, 2); }));
    EXPECT_EQ(m_ann.ReceiveCode(15).size() > 0, true);
    EXPECT_EQ(m_ann.ReceiveCode(27), StoredItem(2, 3001, "Wild Herb", 2));
    // One potion out to the first free bag slot; then the other three empty the slot.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositWithdraw(kBanker, 1, 1); }));
    EXPECT_FALSE(m_ann.ReceiveCode(15).empty());
    EXPECT_EQ(m_ann.ReceiveCode(27), StoredItem(1, 41006, "Red Potion", 3));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositWithdraw(kBanker, 1, 3); }));
    EXPECT_FALSE(m_ann.ReceiveCode(15).empty());
    EXPECT_EQ(m_ann.ReceiveCode(28), (Bytes{28, 0, 1}));
    // Money in and out; more than there is moves nothing.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositMoney(kBanker, 30); }));
    EXPECT_EQ(Money(), (std::pair<uint32_t, uint32_t>{70, 50}));
    EXPECT_EQ(Money(), (std::pair<uint32_t, uint32_t>{70, 20}));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositWithdrawMoney(kBanker, 500); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendDepositWithdrawMoney(kBanker, 40); }));
    EXPECT_EQ(Money(), (std::pair<uint32_t, uint32_t>{30, 20}));
    EXPECT_EQ(Money(), (std::pair<uint32_t, uint32_t>{30, 60}));
    EXPECT_TRUE(m_server->Logged("<- 5/6/6 500"));
}

TEST_F(QmServerStorageTest, TheVendorSetsUpAStoreThatOpensWithItsListAndCloses) {
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendNpcTalk(kVendor); }));
    EXPECT_EQ(m_ann.ReceiveCode(42), (Bytes{42, 0} + Text("Your stall by the road") + U16(300) + Bytes{1, 3} +
                                      U32(2205801) + U32(2200001) + U32(2205800)));
    // Three of the five herbs split into the empty bag slot 7 first: both slots are told.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendInventoryCommand8(0, 7, 3); }));
    EXPECT_TRUE(WaitLogged("<- 48/8 moves 3 Wild Herb from slot 0 to 7"));
    EXPECT_FALSE(m_ann.ReceiveCode(15).empty());
    EXPECT_FALSE(m_ann.ReceiveCode(15).empty());
    const uint16_t slots[2] = {0, 7};
    const uint16_t counts[2] = {2, 3};
    const uint32_t prices[2] = {25, 1000};
    ASSERT_TRUE(
        Ask([&](CGameSession& s) { s.SendMyStoreOpen("Ann's", 2200001, 10, slots, counts, prices, 2); }));
    EXPECT_EQ(m_ann.ReceiveCode(42), (Bytes{42, 1, 1} + Text("")));
    EXPECT_EQ(m_ann.ReceiveCode(42),
              (Bytes{42, 5, 2} + U16(0) + U16(2) + U32(25) + U16(7) + U16(3) + U32(1000)));
    EXPECT_TRUE(m_server->Logged("<- 52/0 \"Ann's\" look 2200001 sign 10 0x2@25 7x3@1000"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendMyStoreClose(); }));
    EXPECT_EQ(m_ann.ReceiveCode(42), (Bytes{42, 6}));
}

// A storage keeps 64 items and a bag 65: the Banker's world fills both (a
// 65th stored line is left out, as no storage holds it).
std::string FullWorld() {
    std::string world =
        "world 1 Quill\nmap 3 12 14\nstatus money 100\nwalker npc 2205800 Banker 9 11\ntalk Banker storage\n";
    for (int slot = 0; slot < 65; ++slot) world += "item " + std::to_string(slot) + " 3001 1 Wild Herb\n";
    for (int n = 0; n < 65; ++n) world += "storage-item 41006 1 Red Potion\n";
    return world;
}

class QmServerFullStorageTest : public qmtest::QmServerFixture {
protected:
    QmServerFullStorageTest() : QmServerFixture(World().c_str()) {}
    static const std::string& World() {
        static const std::string world = FullWorld();
        return world;
    }
};

// Nothing goes into a full storage and nothing comes out into a full bag:
// each is refused and changes neither; the storage's close and NPC close
// are taken while the map loads after a warp, as any close is, the fee
// answer is not.
TEST_F(QmServerFullStorageTest, AFullStorageOrBagRefusesAndClosesAreTakenDuringAMapChange) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    auto ask = [&ann](auto request) { return ann.Send(ClientRequest([&](CGameSession& s) { request(s); })); };
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendNpcTalk(kBanker); }));
    for (uint8_t slot = 1; slot <= 64; ++slot)
        ASSERT_EQ(ann.ReceiveCode(27), StoredItem(slot, 41006, "Red Potion", 1)) << int(slot);
    EXPECT_EQ(ann.ReceiveCode(106), (Bytes{106, 6, 0} + U32(100)));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }));
    EXPECT_EQ(ann.ReceiveCode(106), (Bytes{106, 6, 1}));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendDepositItem(kBanker, 0, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/6/3 refused [bag-full]: the storage holds 64 items already"));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendDepositWithdraw(kBanker, 64, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/6/4 refused [bag-full]: the bag has no free slot"));
    EXPECT_TRUE(ann.ReceiveCode(27, 300).empty());
    EXPECT_TRUE(ann.ReceiveCode(28, 300).empty());

    ASSERT_TRUE(ask([](CGameSession& s) { s.SendChat(0, "+move"); }));
    ASSERT_FALSE(ann.ReceiveCode(21).empty());
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 0); }));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendDepositClose(kBanker); }));
    ASSERT_TRUE(ask([](CGameSession& s) { s.SendNpcClose(kBanker); }));
    EXPECT_TRUE(WaitLogged("<- 5/129 leaves the storage"));
    EXPECT_TRUE(m_server->Logged("<- 5/6/1 refused [not-in-field]"));
    EXPECT_TRUE(m_server->Logged("<- 5/6/2"));
    EXPECT_FALSE(m_server->Logged("<- 5/6/2 refused"));
}

}  // namespace
