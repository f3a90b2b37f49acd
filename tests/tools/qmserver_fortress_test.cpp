// The local server's fortress board: the board and the clubs at war as
// message 35 lays them out, a master's proclamation and withdrawal, and the
// proclamations a real server refuses; the world file's fortress lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/handlers/club_messages.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmreq::operator+;
using qmreq::Text;
using qmtest::ServerBot;

// Lantern (Ardent its master, Mira a member), Thornguard (Thorn its master)
// holding the South Keep, Ember at war on it, Solo of no club; the Warden
// keeps the North Keep, which no club holds.
constexpr char kFortressWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "character demo Ardent 2000001\n"
    "character mira Mira 2000002\n"
    "character thorn Thorn 2000003\n"
    "character solo Solo 2000004\n"
    "club 4 3 420 7 Lantern\n"
    "member 4 1 2000001 12 900 Ardent\n"
    "member 4 3 2000002 8 120 Mira\n"
    "club 5 5 800 12 Thornguard\n"
    "member 5 1 2000003 20 1500 Thorn\n"
    "club 6 1 10 0 Ember\n"
    "walker npc 2200002 Castellan 13 12\n"
    "walker npc 2200002 Warden 11 12\n"
    "fortress Castellan South Keep\n"
    "fortress-holder Castellan 5 2 14 3 5 1250 2 9\n"
    "fortress-war Castellan 6\n"
    "fortress Warden North Keep\n";

class QmServerFortressTest : public qmtest::QmServerFixture {
protected:
    explicit QmServerFortressTest(const char* world = kFortressWorld) : QmServerFixture(world) {}
    // The board's answers to 72/0 and 72/2.
    static Bytes Ask(ServerBot& bot, uint8_t sub) {
        if (!bot.Send(Bytes{72, sub})) return {};
        return bot.ReceiveCode(SERVER_FORTRESS);
    }
    static Bytes List(const std::vector<std::string>& names) {
        Bytes list{SERVER_FORTRESS, 2, 0, uint8_t(names.size())};
        for (const std::string& name : names) list = list + Text(name);
        return list;
    }
};

TEST_F(QmServerFortressTest, TheBoardShowsTheHolderAndAMastersProclamationUntilHeWithdraws) {
    ServerBot ardent;
    ASSERT_NO_FATAL_FAILURE(Enter(ardent, "demo", "Ardent"));
    // The Castellan's board before any walker is asked: the first fortress.
    // Kind 1: the fortress, then the holder's record: its name, 0 (a club
    // holds it), members, wins, its emblem, level, the item it keeps, points
    // (1250 big-endian), rank and ranks.
    const Bytes board = Bytes{SERVER_FORTRESS, 0, 1} + Text("South Keep") + Text("Thornguard") +
                        Bytes{0, 14, 3, 0, 0, 0, 12, 5, 2, 0x04, 0xE2, 2, 9};
    EXPECT_EQ(Ask(ardent, 0), board);
    EXPECT_EQ(Ask(ardent, 2), List({"Ember"}));

    ASSERT_TRUE(ardent.Send(Bytes{72, 1}));
    EXPECT_TRUE(WaitLogged("<- 72/1 Lantern proclaims war on South Keep"));
    EXPECT_EQ(Ask(ardent, 2), List({"Ember", "Lantern"}));
    ASSERT_TRUE(ardent.Send(Bytes{72, 1}));
    EXPECT_TRUE(WaitLogged("<- 72/1 Lantern withdraws from the war on South Keep"));
    EXPECT_EQ(Ask(ardent, 2), List({"Ember"}));

    // Asked for the Warden's services, the board is his fortress's: the
    // name alone, no club holding it, none at war.
    ASSERT_TRUE(ardent.Send(Bytes{5} + qmreq::U32(CServerHall::FIRST_WALKER_ID + 1) + Bytes{0}));
    const Bytes nameAlone = Bytes{SERVER_FORTRESS, 0, 0} + Text("North Keep");
    EXPECT_EQ(Ask(ardent, 0), nameAlone);
    EXPECT_EQ(Ask(ardent, 2), List({}));
}

TEST_F(QmServerFortressTest, OnlyAClubsMasterProclaimsAndNotTheHolder) {
    struct Case {
        const char *account, *name, *logged;
    } cases[] = {
        {"mira", "Mira", "<- 72/1 refused [no-club-rank]: Mira is not the master of Lantern"},
        {"solo", "Solo", "<- 72/1 refused [no-club-rank]: Solo is in no club"},
        {"thorn", "Thorn", "<- 72/1 refused [war-list]: Thornguard holds South Keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerBot bot;
        ASSERT_NO_FATAL_FAILURE(Enter(bot, c.account, c.name));
        ASSERT_TRUE(bot.Send(Bytes{72, 1}));
        EXPECT_TRUE(WaitLogged(c.logged)) << c.logged;
        EXPECT_EQ(Ask(bot, 2), List({"Ember"})) << "nothing proclaimed";
    }
}

// Eight clubs at war on a fortress: a ninth is refused.
std::string EightAtWar() {
    std::string world =
        "world 1 Quill\nmap 1 12 12\ncharacter demo Ardent 2000001\nclub 9 1 1 0 Lantern\n"
        "member 9 1 2000001 1 1 Ardent\nwalker npc 2200002 Warden 11 12\nfortress Warden North Keep\n";
    for (int n = 1; n <= 8; ++n)
        world += "club " + std::to_string(n) + " 1 1 0 C" + std::to_string(n) + "\nfortress-war Warden " +
                 std::to_string(n) + "\n";
    return world;
}
const std::string kEightAtWar = EightAtWar();

class QmServerFortressFullTest : public QmServerFortressTest {
protected:
    QmServerFortressFullTest() : QmServerFortressTest(kEightAtWar.c_str()) {}
};

TEST_F(QmServerFortressFullTest, ANinthClubIsRefused) {
    ServerBot ardent;
    ASSERT_NO_FATAL_FAILURE(Enter(ardent, "demo", "Ardent"));
    ASSERT_TRUE(ardent.Send(Bytes{72, 1}));
    EXPECT_TRUE(WaitLogged("<- 72/1 refused [war-list]: 8 clubs have proclaimed war on North Keep"));
    EXPECT_EQ(Ask(ardent, 2), List({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}));
}

TEST(QmServerFortressWorldTest, RefusesBadFortressLines) {
    for (const char* line :
         {"fortress Warden", "fortress-holder Warden 5 4 1 1 1 1 1 1",
          "fortress-holder Warden 0 1 1 1 1 1 1 1", "fortress-holder Warden 5 1 1 1 1 65536 1 1",
          "fortress-holder Warden 5 1 1 1 1 1 1", "fortress-war Warden 0", "fortress-war Warden 256",
          "fortress-war 1"}) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 A\nmap 1 2 3\n") + line + "\n", &error));
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    }
}

}  // namespace
