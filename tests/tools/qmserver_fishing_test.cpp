// The local server's fishing: the window shown on starting, a cast answered
// with the wait and the float's tile (refused without a lure in its slot),
// a strike that puts the fish into the bag with the catch, giving up and
// ending logged, and a world without water; the rod skill on a quick slot of
// the world's; the sample world fishable as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/game_session.h"
#include "tests/support/server_bot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kFishingWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 57010 4 Worm\n"
    "fishing 3 57012 70 66 Pond Carp\n"
    "lure 57010\n"
    "quick_slot 0 3001711\n";

class QmServerFishingTest : public qmtest::QmServerFixture {
protected:
    QmServerFishingTest() : QmServerFixture(kFishingWorld) {}
};

TEST_F(QmServerFishingTest, ACastBitesAndAStrikePutsTheFishIntoTheBag) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(15).empty());
    // The world's quick slot on a first entry: the rod skill in slot 0.
    EXPECT_EQ(ann.ReceiveCode(22), (Bytes{22, 1, 0, 0, 0x2D, 0xCD, 0x6F}));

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

    // A strike with no line out is refused; giving up and ending are only logged.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCommand(1); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCommand(0); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingEnd(); })));
    EXPECT_TRUE(WaitLogged("<- 78/2/5 ends fishing"));
    EXPECT_TRUE(m_server->Logged("<- 78/2/2 refused [nothing-there]: strikes with no line out"));
    EXPECT_TRUE(m_server->Logged("<- 78/2/2 gives up"));
}

// A cast names the bag slot of its lure: an empty slot and one holding no
// lure are refused as the player's doing (a cast with no lure chosen names
// slot 0, whatever it holds), one past the bag as a faulty client's (the
// cast answered "not accepted" each time); the worm's slot casts.
const std::string kLureWorld = std::string(kFishingWorld) + "item 2 3001 1 Wild Herb\n";

class QmServerLureTest : public qmtest::QmServerFixture {
protected:
    QmServerLureTest() : QmServerFixture(kLureWorld.c_str()) {}
};

TEST_F(QmServerLureTest, ACastWithoutALureIsRefused) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingStart(); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 0, 1}));
    const struct {
        uint8_t slot;
        const char* refusal;
    } cases[] = {
        {3, "<- 78/2/1 refused [no-lure]: bag slot 3 holds nothing, no lure"},
        {65, "<- 78/2/1 refused [slot-out-of-range]"},
        {2, "<- 78/2/1 refused [no-lure]: bag slot 2 holds Wild Herb, no lure"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ann.Send(ClientRequest([&](CGameSession& s) { s.SendFishingCast(c.slot); })));
        EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 1, 0})) << c.refusal;
        EXPECT_TRUE(m_server->Logged(c.refusal)) << c.refusal;
    }
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 1, 1, 3, 0, 70, 0, 66}));
}

// Every other bag slot holds a stone: the carp has no room, and the strike
// is refused (the catch answered with result 2, nothing in the bag).
const std::string kFullBagFishingWorld = std::string(kFishingWorld) + qmtest::StonesFrom(1);

class QmServerFullBagFishingTest : public qmtest::QmServerFixture {
protected:
    QmServerFullBagFishingTest() : QmServerFixture(kFullBagFishingWorld.c_str()) {}
};

TEST_F(QmServerFullBagFishingTest, AStrikeWithNoRoomIsRefused) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingStart(); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 0, 1}));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 1, 1, 3, 0, 70, 0, 66}));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCommand(1); })));
    const Bytes result = ann.ReceiveCode(36);
    ASSERT_GE(result.size(), 4u);
    EXPECT_EQ(result[3], 2);
    EXPECT_TRUE(m_server->Logged("<- 78/2/2 refused [bag-full]: no room in the bag for Pond Carp"));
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
    for (const char* line : {"lure", "lure 0", "lure x", "lure 57010 57011"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
        EXPECT_NE(error.find("lure ITEM_ID"), std::string::npos) << error;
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
    EXPECT_TRUE(m_server->Logged("<- 78/2/1 refused [nothing-there]: casts with slot 0: no water here"));
}

// The sample world as the program's users get it (demo/world.txt).
const char* SampleWorld() {
    static const std::string text = [] {
        std::ifstream file(qmtest::SourceDir() + "/demo/world.txt");
        std::ostringstream read;
        read << file.rdbuf();
        return read.str();
    }();
    return text.c_str();
}

class QmServerSampleWorldFishingTest : public qmtest::QmServerFixture {
protected:
    QmServerSampleWorldFishingTest() : QmServerFixture(SampleWorld()) {}
};

// Fishing needs no lines of a run's own: a new character of the sample world
// learns the rod on entering and finds it on a quick slot, and a cast on the
// pond is answered with the bite's wait and the float (the world names no
// lure, so the first slot's herb serves).
TEST_F(QmServerSampleWorldFishingTest, TheRodIsLearnedAndThePondIsStocked) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const Bytes rod{0x00, 0x2D, 0xCD, 0x6F};  // 3,001,711
    auto carriesRod = [&rod](const Bytes& m) {
        return std::search(m.begin(), m.end(), rod.begin(), rod.end()) != m.end();
    };
    // What entering sends comes within a few seconds (the walkers' steps go
    // on after it).
    bool learned = false, slotted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(learned && slotted) && std::chrono::steady_clock::now() < end) {
        const Bytes m = ann.Receive(500);
        if (m.empty()) break;
        if (m[0] == 98 && carriesRod(m)) learned = true;
        if (m[0] == 22 && carriesRod(m)) slotted = true;
    }
    EXPECT_TRUE(learned) << "the rod skill (98) on entering";
    EXPECT_TRUE(slotted) << "the rod on a quick slot (22)";
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingStart(); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 0, 1}));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendFishingCast(0); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 2, 1, 1, 3, 0, 70, 0, 66}));
}

}  // namespace
