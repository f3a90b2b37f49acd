// The local server's fishing: the window shown on starting, a cast answered
// with the wait and the float's tile, a strike that puts the fish into the
// bag with the catch, giving up and ending logged, and a world without water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 57010 4 Worm\n"
    "fishing 3 57012 70 66 Pond Carp\n";

class QmServerFishingTest : public qmtest::QmServerFixture {
protected:
    QmServerFishingTest() : QmServerFixture(kWorld) {}
};

TEST_F(QmServerFishingTest, ACastBitesAndAStrikePutsTheFishIntoTheBag) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(15).empty());

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingStart(); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 0, 1}));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 1, 1, 3, 0, 70, 0, 66}));
    // A strike: the carp into the first free slot, then the catch.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCommand(1); })));
    const Bytes slot = ann.ReceiveCode(15);
    ASSERT_GT(slot.size(), 6u);
    EXPECT_EQ(slot[1], 1);
    EXPECT_EQ((Bytes{slot.begin() + 2, slot.begin() + 6}), (Bytes{0, 0, 0xDE, 0xB4}));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 3, 0, 0, 0, 0xDE, 0xB4}));
    EXPECT_TRUE(m_server->Logged("<- 78/2/2 strikes: Pond Carp into slot 1"));

    // A strike with no line out, giving up and ending are only logged.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCommand(1); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCommand(0); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingEnd(); })));
    EXPECT_TRUE(WaitLogged("<- 78/2/5 ends fishing"));
    EXPECT_TRUE(m_server->Logged("<- 78/2/2 strikes with no line out"));
    EXPECT_TRUE(m_server->Logged("<- 78/2/2 gives up"));
}

TEST(QmServerFishingWorld, FishingLinesAreChecked) {
    // Too few words, a wait over 255, fish 0, no name, a word for a number, a long name.
    for (const char* line : {"fishing 3 57012 70 Pond", "fishing 300 57012 70 66 Pond",
                             "fishing 3 0 70 66 Pond", "fishing 3 57012 70 66", "fishing 3 57012 x 66 Pond",
                             "fishing 3 57012 70 66 A Name Longer Than Twenty"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
        EXPECT_NE(error.find("fishing SECONDS FISH_ITEM_ID"), std::string::npos) << error;
    }
}

class QmServerDryTest : public qmtest::QmServerFixture {
protected:
    QmServerDryTest() : QmServerFixture("world 1 Quill\nmap 3 12 14\nterms Be kind.\n") {}
};

TEST_F(QmServerDryTest, WithoutWaterACastIsRefused) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 1, 0}));
    EXPECT_TRUE(m_server->Logged("<- 78/2/1 casts with slot 0: no water here"));
}

}  // namespace
