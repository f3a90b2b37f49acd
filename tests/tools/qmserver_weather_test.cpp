// The local server's weather: a client whose map is ready in the field is
// told the world file's weather (message 31) and time of day (message 32);
// the command line's weather comes after the file's, and a weather or a
// time out of range is refused. "+weather KIND STRENGTH" said in the field
// turns the weather for everyone there and for those who come later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/scene_messages.h"
#include "tests/support/server_bot.h"
#include "tests/support/tool_run.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qmserver_tool.h"
#include "tools/qmserver/server_world.h"

namespace {

using qmtest::ClientRequest;
using qmtest::QmServerFixture;
using qmtest::ServerBot;

constexpr char kWeatherWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "weather 2 40\n"
    "weather 1 80\n"
    "time-of-day 22 30 night\n";

class QmServerWeatherTest : public QmServerFixture {
protected:
    QmServerWeatherTest() : QmServerFixture(kWeatherWorld) {}
};

TEST_F(QmServerWeatherTest, AClientWhoseMapIsReadyIsToldTheWeather) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const std::vector<uint8_t> weather = ann.ReceiveCode(SERVER_MAP_WEATHER);
    // The last line counts: rain at 80.
    EXPECT_EQ(weather, (std::vector<uint8_t>{SERVER_MAP_WEATHER, 1, 80}));
    // Half past ten at night.
    EXPECT_EQ(ann.ReceiveCode(SERVER_MAP_TIME), (std::vector<uint8_t>{SERVER_MAP_TIME, 22, 30, 1}));
}

TEST_F(QmServerWeatherTest, TheWeatherTurnsForEveryoneInTheFieldAndThoseWhoComeLater) {
    ServerBot ann, bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    ASSERT_FALSE(ann.ReceiveCode(SERVER_MAP_WEATHER).empty());
    ASSERT_FALSE(bob.ReceiveCode(SERVER_MAP_WEATHER).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendChat(0, "+weather 2 60"); })));
    for (ServerBot* bot : {&ann, &bob})
        EXPECT_EQ(bot->ReceiveCode(SERVER_MAP_WEATHER), (std::vector<uint8_t>{SERVER_MAP_WEATHER, 2, 60}));
    EXPECT_TRUE(WaitLogged("<- 14/0 +weather 2 60"));

    // A kind or a strength out of range turns nothing: the line is said to
    // the field as any other, and the snow holds.
    for (const char* line : {"+weather 6 10", "+weather 3 256", "+weather 3", "+weather snow 10"}) {
        ASSERT_TRUE(ann.Send(ClientRequest([line](CGameSession& s) { s.SendChat(0, line); })));
        EXPECT_FALSE(ann.ReceiveCode(13).empty()) << line;
    }
    ServerBot cid;
    ASSERT_NO_FATAL_FAILURE(EnterNew(cid, "Cid"));
    EXPECT_EQ(cid.ReceiveCode(SERVER_MAP_WEATHER), (std::vector<uint8_t>{SERVER_MAP_WEATHER, 2, 60}));
}

TEST(QmServerWeatherLines, ATimeOfDayOutOfRangeIsRefused) {
    for (const char* line : {"time-of-day 24 0 day\n", "time-of-day 12 60 day\n", "time-of-day 12 0 dusk\n",
                             "time-of-day 12 0\n"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Quill\n") + line, &error)) << line;
        EXPECT_NE(error.find("time-of-day HOUR MINUTE day|night"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(CServerWorld::Parse("world 1 Quill\nmap 3 12 14\ntime-of-day 0 0 day\n", &error)) << error;
}

TEST(QmServerWeatherLines, AWeatherOutOfRangeIsRefused) {
    for (const char* line : {"weather 6 10\n", "weather 1 256\n", "weather 1\n", "weather rain 10\n"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Quill\n") + line, &error)) << line;
        EXPECT_NE(error.find("weather KIND STRENGTH"), std::string::npos) << error;
    }
    const qmtest::ToolRun r = qmtest::RunTool(RunQmserverTool, {"--weather", "9", "80"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--weather KIND STRENGTH"), std::string::npos) << r.err;
}

}  // namespace
