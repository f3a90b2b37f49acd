// The local server's club guardians: shown to the field with their club's
// name (message 7, kind 7, as the client reads it), moved by a member of
// their club to one of four posts (request 77), where everyone sees them
// walk; a move by a player of no club, of another club, to a fifth post or
// of another sub-code is refused and moves nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "net/handlers/object_messages.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/hall_guardians.h"
#include "tools/qmserver/server_hall.h"
#include "world/chars/char_events.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kGuardiansWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "character demo Ardent 2000001\n"
    "character mira Mira 2000002\n"
    "character solo Solo 2000003\n"
    "club 4 3 420 7 Lantern\n"
    "club 5 1 10 0 Ember\n"
    "member 4 1 2000001 12 900 Ardent\n"
    "member 5 1 2000002 8 120 Mira\n"
    "club-guardian 2100002 Ward 14 17 12 15 14 15 16 15 16 17 Lantern\n";
constexpr uint32_t kWard = HALL_FIRST_GUARDIAN_ID;

class ServerGuardiansTest : public qmtest::QmServerFixture {
protected:
    ServerGuardiansTest() : QmServerFixture(kGuardiansWorld) {}
    static Bytes Move(uint8_t sub, uint8_t post) { return {77, sub, post}; }
    // The move order the bot gets of the Ward walking to the tile.
    static Bytes WalkTo(uint16_t x, uint16_t y) {
        CCharMoveOrder order;
        order.m_charId = kWard;
        order.m_speed = CServerHall::WALK_SPEED;
        order.m_tileX = x;
        order.m_tileY = y;
        return WriteMoveOrder(order);
    }
};

TEST_F(ServerGuardiansTest, TheGuardianComesWithItsClubAndWalksToThePostAMemberNames) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    // Message 7 with the Ward as kind 7: the monster's record, then its club
    // in place of the equipment.
    const Bytes shown = ardent.ReceiveCode(SERVER_OBJECTS_IN_VIEW);
    CViewCharacter ward;
    ward.kind = CViewCharacter::KIND_MONSTER;
    ward.id = kWard;
    ward.resourceId = 2100002;
    ward.tileX = 14;
    ward.tileY = 17;
    ward.name = "Ward";
    ward.club = "Lantern";
    ASSERT_EQ(shown, WriteObjectsInView({ward}, g_config.m_clientVersion));
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[3], 7);
    const std::string tail(shown.end() - 8, shown.end());
    EXPECT_EQ(tail, std::string("\x07Lantern"));

    ServerBot solo;
    Enter(solo, "solo", "Solo");
    // Solo's map is ready once the Ward is shown to him.
    ASSERT_FALSE(solo.ReceiveCode(SERVER_OBJECTS_IN_VIEW).empty());
    ASSERT_TRUE(ardent.Send(Move(0, 2)));
    EXPECT_EQ(ardent.ReceiveCode(100), WalkTo(14, 15));
    EXPECT_EQ(solo.ReceiveCode(100), WalkTo(14, 15)) << "everyone in the field sees it walk";
    EXPECT_TRUE(WaitLogged("<- 77/0 moves Ward to post 2 at 14,15"));
    // It stands there for those who come later.
    ServerBot mira;
    Enter(mira, "mira", "Mira");
    const Bytes later = mira.ReceiveCode(SERVER_OBJECTS_IN_VIEW);
    ward.tileY = 15;
    EXPECT_EQ(later, WriteObjectsInView({ward}, g_config.m_clientVersion));
}

TEST_F(ServerGuardiansTest, AMoveByAnotherOrToNoPostIsRefusedAndMovesNothing) {
    ServerBot ardent, mira, solo;
    Enter(ardent, "demo", "Ardent");
    Enter(mira, "mira", "Mira");
    Enter(solo, "solo", "Solo");
    struct Case {
        ServerBot* bot;
        Bytes request;
        const char* logged;
    };
    const Case cases[] = {
        {&solo, Move(0, 1), "refused [no-club-rank]"},
        {&mira, Move(0, 1), "<- 77/0 refused [no-guardian]: the club Ember keeps no guardian"},
        {&ardent, Move(0, 5), "<- 77/0 refused [no-guardian]: Ward has no post 5 (1-4)"},
        {&ardent, Move(0, 0), "<- 77/0 refused [no-guardian]: Ward has no post 0 (1-4)"},
        {&ardent, Move(1, 1), "<- 77/1 refused [not-served]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ASSERT_TRUE(c.bot->Send(c.request));
        EXPECT_TRUE(WaitLogged(c.logged));
        EXPECT_TRUE(ardent.ReceiveCode(100, 300).empty()) << "the Ward stays";
    }
    // Cut short: the post missing.
    ASSERT_TRUE(ardent.Send({77, 0}));
    EXPECT_TRUE(ardent.ReceiveCode(100, 300).empty());
    // The same member naming a post is taken.
    ASSERT_TRUE(ardent.Send(Move(0, 4)));
    EXPECT_EQ(ardent.ReceiveCode(100), WalkTo(16, 17));
}

TEST_F(ServerGuardiansTest, AGuardianLineWithoutItsClubOrOfNoMonsterIsRefused) {
    for (const char* line : {"club-guardian 2100002 Ward 14 17 12 15 14 15 16 15 16 17\n",
                             "club-guardian 2200002 Ward 14 17 12 15 14 15 16 15 16 17 Lantern\n",
                             "club-guardian 2100002 Ward 14 17 12 15 14 15 16 15 16 Lantern\n"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Quill\n") + line, &error)) << line;
    }
}

}  // namespace
