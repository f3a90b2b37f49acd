// The local server's "+hush SECONDS" chat line: the speaker's timer starts
// (message 43, form 0: his id and the seconds, big-endian), which holds his
// chat lines back and times his combo's next step. A line that is not a
// hush the server would give (no number, a sign, more than an hour) is an
// ordinary chat line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/chat_messages.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kHushWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n";

class QmServerHushTest : public qmtest::QmServerFixture {
protected:
    QmServerHushTest() : QmServerFixture(kHushWorld) {}
};

TEST_F(QmServerHushTest, HushStartsTheSpeakersTimerForItsSeconds) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const uint32_t id = ann.CharId();
    for (const auto& [said, seconds] : std::vector<std::pair<std::string, uint32_t>>{
             {"+hush 3", 3}, {"+hush 0", 0}, {"+hush 3600", 3600}}) {
        const std::string line = said;
        SCOPED_TRACE(line);
        ASSERT_TRUE(ann.Send(ClientRequest([&](CGameSession& s) { s.SendChat(0, line.c_str()); })));
        EXPECT_EQ(ann.ReceiveCode(43), (Bytes{43, 0, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8),
                                              uint8_t(id), uint8_t(seconds >> 24), uint8_t(seconds >> 16),
                                              uint8_t(seconds >> 8), uint8_t(seconds)}));
        EXPECT_TRUE(WaitLogged("<- 14/0 " + line));
    }
}

TEST_F(QmServerHushTest, ALineThatIsNoHushIsSaid) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (const char* line :
         {"+hush", "+hush ", "+hush 3601", "+hush 99999", "+hush -1", "+hush 5s", "+hush x"}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(ann.Send(ClientRequest([&](CGameSession& s) { s.SendChat(0, line); })));
        // The chat says it to the field as any line (a hush would be
        // answered with 43 alone).
        EXPECT_EQ(ann.ReceiveCode(13), WriteChatSpeech(0, ann.CharId(), line));
    }
}

}  // namespace
