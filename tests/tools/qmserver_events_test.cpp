// The local server's events: talking to a walker orders his field script
// or visual event; a visual event's end report, or its stop, brings the
// field back with a map change, a field script's does not.
#include <gtest/gtest.h>

#include <string>

#include "net/game_session.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"

namespace {

// The Elder's talk is a field script, the Seer's a visual event.
constexpr char kEventsWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "walker npc 2200002 Elder 9 11\n"
    "event-talk Elder 0001 ElderTalk\n"
    "walker npc 2200004 Seer 14 12\n"
    "event-show Seer 0380 StartEvent\n";

using namespace qmreq;
using qmtest::ClientRequest;

class QmServerEventsTest : public qmtest::QmServerFixture {
protected:
    QmServerEventsTest() : QmServerFixture(kEventsWorld) {}
};

TEST_F(QmServerEventsTest, AVisualEventsEndBringsTheFieldBack) {
    const struct {
        const char* what;
        uint32_t walker;
        uint8_t kind;  // of the order: 0 a visual event, 1 a field script
        std::string number, function;
        uint8_t report;  // 108's kind: 0 ended, 1 stopped
        bool fieldBack;
    } cases[] = {
        {"the Elder's field script ends", CServerHall::FIRST_WALKER_ID, 1, "0001", "ElderTalk", 0, false},
        {"the Seer's vision ends", CServerHall::FIRST_WALKER_ID + 1, 0, "0380", "StartEvent", 0, true},
        {"the Seer's vision is stopped", CServerHall::FIRST_WALKER_ID + 1, 0, "0380", "StartEvent", 1, true},
    };
    qmtest::ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (const auto& c : cases) {
        ASSERT_TRUE(ann.Send(ClientRequest([&](CGameSession& s) { s.SendNpcTalk(c.walker); })));
        EXPECT_EQ(ann.ReceiveCode(68), (Bytes{68, 0, c.kind} + Text(c.number) + Text(c.function) + U32(1) +
                                        U32(0) + Bytes{0} + U16(0) + U16(0)))
            << c.what;
        ASSERT_TRUE(
            ann.Send(ClientRequest([&](CGameSession& s) { s.SendEventState(c.report, 1, 0, nullptr, 0); })));
        EXPECT_EQ(!ann.ReceiveCode(21, c.fieldBack ? 2000 : 300).empty(), c.fieldBack) << c.what;
        // The field back, its map is ready again (as the client says after a map change).
        if (c.fieldBack) {
            ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendMapReady(); })));
        }
    }
    EXPECT_TRUE(m_server->Logged("<- 20 Seer starts 0380 StartEvent (a visual event)"));
    EXPECT_TRUE(m_server->Logged("the field comes back after the visual event"));
    // A report with no visual event ordered brings nothing back.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendEventState(0, 1, 0, nullptr, 0); })));
    EXPECT_TRUE(ann.ReceiveCode(21, 300).empty());
}

}  // namespace
