// The local server's account transfer: the clerk's menu with the transfer's
// bit, a transfer that takes the pieces and the money, and one the bag or
// the money cannot cover refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kTransferWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "walker npc 2200001 Clerk 14 10 14 10\n"
    "transfer Clerk\n"
    "item 0 57010 12 Worm\n"
    "item 1 57002 7 Carrot\n"
    "status money 5000\n";

class QmServerTransferTest : public qmtest::QmServerFixture {
protected:
    QmServerTransferTest() : QmServerFixture(kTransferWorld) {}
};

TEST_F(QmServerTransferTest, TheClerksMenuOffersTheTransferWhichTakesThePiecesAndTheMoney) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (int n = 0; n < 2; ++n) ASSERT_FALSE(ann.ReceiveCode(15).empty());
    const uint32_t clerk = CServerHall::FIRST_WALKER_ID;
    ASSERT_TRUE(
        ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcOpen(CServerHall::FIRST_WALKER_ID); })));
    // The menu's function word has the transfer's bit alone.
    const Bytes menu = ann.ReceiveCode(106);
    ASSERT_GE(menu.size(), 10u);
    EXPECT_EQ((Bytes{menu.end() - 8, menu.end() - 4}), (Bytes{0, 0, 4, 0})) << menu.size();
    EXPECT_TRUE(m_server->Logged("<- 5/0 opens NPC " + std::to_string(clerk)));

    // More worms than the bag holds: nothing moves.
    const uint8_t tooMany[] = {0}, tooManyCounts[] = {13};
    ASSERT_TRUE(ann.Send(
        ClientRequest([&](CGameSession& s) { s.SendAtsTransfer("Bob", 0, tooMany, tooManyCounts, 1); })));
    EXPECT_TRUE(WaitLogged("<- 70 refused [amount-above-held]: Bob cannot be sent that"));

    const uint8_t slots[] = {0, 1}, counts[] = {5, 7};
    ASSERT_TRUE(
        ann.Send(ClientRequest([&](CGameSession& s) { s.SendAtsTransfer("Bob", 1500, slots, counts, 2); })));
    const Bytes worms = ann.ReceiveCode(15);
    ASSERT_GT(worms.size(), 2u);
    EXPECT_EQ(worms[1], 0);
    EXPECT_EQ((Bytes{worms.end() - 2, worms.end()}), (Bytes{0, 7}));
    EXPECT_EQ(ann.ReceiveCode(16), (Bytes{16, 1}));
    EXPECT_FALSE(ann.ReceiveCode(8).empty());
    EXPECT_TRUE(WaitLogged("<- 70 sends 1500 and 2 items to Bob"));
}

}  // namespace
