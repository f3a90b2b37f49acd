// The local server's journal steps: a talk to the walker of a "journal-step"
// line sets the key of its category to the line's value (message 33 form 2,
// detail 1), once for the character, and the category's table sent again
// holds the new value; a line naming a key the table lacks is refused.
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

constexpr uint8_t kEventLog = 33;
// The first walker's id.
constexpr uint32_t kHerald = 500000;

constexpr char kJournalWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "walker npc 2200138 Herald 12 15\n"
    "journal\n"
    "journal-step Herald 1 4 10\n";

class QmServerJournalTest : public qmtest::QmServerFixture {
protected:
    QmServerJournalTest() : QmServerFixture(kJournalWorld) {}
};

TEST_F(QmServerJournalTest, ATalkStepsTheKeyOnOnceAndTheTableKeepsIt) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    // The six tables and the log lines of entering.
    for (int n = 0; n < 7; ++n) ASSERT_FALSE(ann.ReceiveCode(kEventLog).empty());
    auto talk = [&] { return ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kHerald); })); };
    ASSERT_TRUE(talk());
    EXPECT_EQ(ann.ReceiveCode(kEventLog), (Bytes{kEventLog, 2, 1, 1, 4, 10}));
    EXPECT_TRUE(WaitLogged("<- 20 Herald steps the journal: category 1 key 4 = 10"));
    ASSERT_TRUE(talk());
    EXPECT_TRUE(ann.ReceiveCode(kEventLog, 300).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendEventLogCategoryRequest(1); })));
    EXPECT_EQ(ann.ReceiveCode(kEventLog), (Bytes{kEventLog, 1, 1, 5, 1, 2, 2, 1, 3, 1, 4, 10, 5, 1}));
}

TEST(QmServerJournalLines, AStepOfAKeyTheTableLacksIsRefused) {
    for (const char* line :
         {"journal-step Herald 1 9 10\n", "journal-step Herald 6 1 1\n", "journal-step Herald 1 4\n"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Quill\n") + line, &error)) << line;
        EXPECT_NE(error.find("journal-step WALKER CATEGORY KEY VALUE"), std::string::npos) << error;
    }
}

}  // namespace
