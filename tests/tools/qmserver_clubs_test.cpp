// The local server's clubs: a member entering gets the club's information
// and member list; the club's texts, settings, nicknames, notices, leaving,
// the master's request to leave and the dissolution's vote answered to the
// members, and the club's chat channel; the world file's club lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/window_port_records.h"
#include "net/game_session.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/item_messages.h"
#include "net/handlers/login_phase.h"
#include "net/handlers/trade_messages.h"
#include "net/handlers/window_records.h"
#include "net/packet_reader.h"
#include "platform/socket.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kClubsWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "character demo Ardent 2000001\n"
    "character mira Mira 2000002\n"
    "character solo Solo 2000003\n"
    "club 4 3 420 7 Lantern\n"
    "member 4 1 2000001 12 900 Ardent\n"
    "member 4 3 2000002 8 120 Mira\n"
    "member 4 4 2000005 5 0 Wren\n"
    "walker npc 2200001 Steward 13 12\n"
    "talk Steward club-storage\n"
    "walker npc 2200002 Registrar 11 12\n"
    "talk Registrar club-make\n"
    "walker npc 2200002 Envoy 12 13\n"
    "talk Envoy club-join 4\n"
    "walker npc 2200002 Stray 12 11\n"
    "talk Stray club-join 9\n"
    "club-money 4 500\n"
    "stored 4 51001 12 all Mira Lantern Oil\n"
    "stored 4 51002 1 0 Ardent Club Banner\n"
    "item 0 3001 3 Wild Herb\n"
    "status money 1000\n";
constexpr uint32_t kSteward = CServerHall::FIRST_WALKER_ID, kRegistrar = kSteward + 1, kEnvoy = kSteward + 2,
                   kStray = kSteward + 3;

// The sub-code of a club message, 0 for another.
uint8_t Sub(const Bytes& message) {
    return message.size() > 1 && message[0] == SERVER_CLUB ? message[1] : 0;
}

// The sample club's information as the member of the grade gets it, with
// the option byte's dissolution marks.
CClubInfoMsg LanternInfo(uint8_t grade, uint8_t options = 0) {
    CClubInfoMsg i;
    i.m_a = 4;
    i.m_mode = grade;
    std::strcpy(i.m_text1, "Lantern");
    std::strcpy(i.m_text2, "Ardent");  // the master
    i.m_value1 = 420;
    i.m_value4 = 3;
    i.m_value5 = 3;
    i.m_value6 = 3;
    i.m_value7 = 1;
    i.m_value8 = 255;
    std::strcpy(i.m_text5, "Welcome to Lantern.");
    i.m_value9 = 0xFFFFFFFF;
    i.m_value11 = options;
    i.m_value12 = 7;
    return i;
}

class ServerClubsTest : public qmtest::QmServerFixture {
protected:
    explicit ServerClubsTest(const char* world = kClubsWorld) : QmServerFixture(world) {}
    // Ardent, the master, and Mira, a member, in the field with their club.
    void EnterMasterAndMember(ServerBot& ardent, ServerBot& mira) {
        Enter(ardent, "demo", "Ardent");
        ASSERT_FALSE(NextClub(ardent, 17).empty());
        Enter(mira, "mira", "Mira");
        ASSERT_FALSE(NextClub(mira, 17).empty());
    }
    // The club's storage opened at the Steward, as its icon opens it, up to
    // its log, the last of what the opening sends.
    void OpenStorage(ServerBot& bot) {
        ASSERT_TRUE(
            bot.Send(ClientRequest([](CGameSession& s) { s.SendClubDepositOpen(kSteward, 1, false); })));
        ASSERT_FALSE(NextClub(bot, 20).empty());
    }
    // The next club message of the sub-code the bot receives.
    static Bytes NextClub(ServerBot& bot, uint8_t sub) {
        for (int i = 0; i < 20; ++i) {
            Bytes message = bot.ReceiveCode(SERVER_CLUB);
            if (message.empty() || Sub(message) == sub) return message;
        }
        return {};
    }
};

TEST_F(ServerClubsTest, AMemberGetsTheClubAndItsMembers) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    const Bytes info = NextClub(ardent, 16);
    ASSERT_EQ(info, WriteClubInfo(LanternInfo(1)));
    const Bytes list = NextClub(ardent, 17);
    ASSERT_FALSE(list.empty());
    // Three entries: the master (online), the member (away), the applicant.
    CPacketReader body(list.data() + 2, list.size() - 2);
    body.GetByte();
    EXPECT_EQ(body.GetString(), "Lantern");
    body.GetByte();
    EXPECT_EQ(body.GetWord(), 3);
    EXPECT_EQ(body.GetString(), "Ardent");
    body.GetString();
    EXPECT_EQ(body.GetByte(), 1);
    // A player of no club gets neither.
    ServerBot solo;
    Enter(solo, "solo", "Solo");
    EXPECT_TRUE(solo.ReceiveCode(SERVER_CLUB, 500).empty());
}

// The member list says who is online and on which map: a member whose map
// is ready and a player the server itself plays in the field stand on the
// world's map (the fight club's picker offers only those); one not logged in
// carries no map.
class ServerClubsPlayedMemberTest : public qmtest::QmServerFixture {
protected:
    ServerClubsPlayedMemberTest()
        : QmServerFixture(
              "world 1 Quill\n"
              "map 3 12 12\n"
              "character demo Ardent 2000001\n"
              "club 4 3 420 7 Lantern\n"
              "member 4 1 2000001 12 900 Ardent\n"
              "member 4 3 2000002 8 120 Mira\n"
              "member 4 3 2000004 9 50 Bram\n"
              "player Bram 2000004 14 14\n") {}
};

TEST_F(ServerClubsPlayedMemberTest, OnlineMembersCarryTheMapTheyStandOn) {
    ServerBot ardent;
    Enter(ardent, "demo", "Ardent");
    Bytes list;
    for (int i = 0; i < 20 && Sub(list) != 17; ++i) list = ardent.ReceiveCode(SERVER_CLUB);
    ASSERT_EQ(Sub(list), 17);
    CPacketReader body(list.data() + 2, list.size() - 2);
    body.GetByte();
    body.GetString();
    body.GetByte();
    ASSERT_EQ(body.GetWord(), 3);
    struct Seen {
        std::string name;
        uint8_t online = 0;
        uint16_t map = 0;
    };
    std::vector<Seen> seen;
    for (int n = 0; n < 3; ++n) {
        Seen s;
        s.name = body.GetString();
        if (qmtest::ReadClubMemberToFlags(body) & 0x40) body.GetDword();
        s.online = body.GetByte();
        if (s.online) {
            s.map = body.GetWord();
            body.GetWord();
            body.GetWord();
        }
        seen.push_back(s);
    }
    ASSERT_FALSE(body.Failed());
    EXPECT_EQ(body.Remaining(), 0u);
    const std::vector<std::tuple<std::string, uint8_t, uint16_t>> expected = {
        {"Ardent", 1, 3}, {"Mira", 0, 0}, {"Bram", 1, 3}};
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(seen[n].name, std::get<0>(expected[n]));
        EXPECT_EQ(seen[n].online, std::get<1>(expected[n])) << seen[n].name;
        EXPECT_EQ(seen[n].map, std::get<2>(expected[n])) << seen[n].name;
    }
}

TEST_F(ServerClubsTest, RequestsAreAnsweredToTheMembers) {
    ServerBot ardent, mira;
    ASSERT_NO_FATAL_FAILURE(EnterMasterAndMember(ardent, mira));
    // The four texts: kinds 3 and 2 as texts, 1 and 0 as dated lines.
    for (int kind : {3, 2, 1, 0})
        ASSERT_TRUE(
            ardent.Send(ClientRequest([kind](CGameSession& s) { s.SendClubTextRequest(4, uint8_t(kind)); })));
    EXPECT_EQ(NextClub(ardent, 20), WriteClubText(3, ""));
    EXPECT_EQ(NextClub(ardent, 20), WriteClubText(2, ""));
    EXPECT_EQ(NextClub(ardent, 20), WriteClubDatedLines(1, {}));
    EXPECT_EQ(NextClub(ardent, 20), WriteClubDatedLines(0, {}));
    EXPECT_TRUE(m_server->Logged("<- 61/20 0"));
    // A member's notice, settings and emblem change nothing (the master's
    // and sub-leaders' matters); the master's notice reaches both members.
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubNotice(4, 1, "Not mine"); })));
    ASSERT_TRUE(mira.Send(
        ClientRequest([](CGameSession& s) { s.SendClubSettings(4, 1, 2, "http://mira", "Mine."); })));
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubSetMark(4, 1, 3); })));
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubSetNick(4, "Mira", "Boss"); })));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubNotice(4, 1, "Meet at noon"); })));
    for (ServerBot* bot : {&ardent, &mira}) {
        const Bytes notices = NextClub(*bot, 20);
        ASSERT_GT(notices.size(), 5u);
        EXPECT_EQ(notices[4], 1) << "kind 1, the notices";
        EXPECT_NE(std::string(notices.begin(), notices.end()).find("Ardent: Meet at noon"),
                  std::string::npos);
        EXPECT_EQ(std::string(notices.begin(), notices.end()).find("Not mine"), std::string::npos);
    }
    // The settings: the members get the information again.
    ASSERT_TRUE(ardent.Send(
        ClientRequest([](CGameSession& s) { s.SendClubSettings(4, 5, 60, "http://lantern", "Light."); })));
    for (ServerBot* bot : {&ardent, &mira}) {
        const Bytes info = NextClub(*bot, 16);
        EXPECT_NE(std::string(info.begin(), info.end()).find("http://lantern"), std::string::npos);
    }
    // A nickname: one member's entry to both.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubSetNick(4, "Mira", "Spark"); })));
    for (ServerBot* bot : {&ardent, &mira}) {
        const Bytes member = NextClub(*bot, 5);
        EXPECT_NE(std::string(member.begin(), member.end()).find("Spark"), std::string::npos);
        EXPECT_EQ(std::string(member.begin(), member.end()).find("Boss"), std::string::npos);
    }
    // The master marks Mira and sets the auto-rank through the master's own
    // name; a setting outside 4, 6, 8 and 10 is not taken. The log keeps both.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand9(4, "Mira", 1); })));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand9(4, "Ardent", 7); })));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand9(4, "Ardent", 10); })));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubTextRequest(4, 0); })));
    {
        const Bytes log = NextClub(ardent, 20);
        const std::string text(log.begin(), log.end());
        EXPECT_NE(text.find("Ardent marked Mira."), std::string::npos);
        EXPECT_NE(text.find("Ardent set the auto-rank to 10."), std::string::npos);
        EXPECT_EQ(text.find("auto-rank to 7"), std::string::npos);
    }
    // Mira leaves: she is told the club is gone, Ardent that she left.
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand6(4, "Lantern", "Mira"); })));
    EXPECT_EQ(NextClub(mira, 2), WriteClubRemoved(0, "Lantern"));
    EXPECT_EQ(NextClub(ardent, 6), WriteClubMemberLeft("Mira"));
    // Ardent refuses the applicant.
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand6(4, "Lantern", "Wren"); })));
    EXPECT_EQ(NextClub(ardent, 6), WriteClubMemberLeft("Wren"));
}

// A member expelled while in the field hears his own name go with the
// others, which takes the club from his window; a member cannot expel.
TEST_F(ServerClubsTest, AnExpelledMemberHearsHisNameGoWithTheOthers) {
    ServerBot ardent, mira;
    ASSERT_NO_FATAL_FAILURE(EnterMasterAndMember(ardent, mira));
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand6(4, "Lantern", "Wren"); })));
    EXPECT_TRUE(WaitLogged("<- 61/6 refused [no-club-rank]"));
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand6(4, "Lantern", "Mira"); })));
    for (ServerBot* bot : {&ardent, &mira}) EXPECT_EQ(NextClub(*bot, 6), WriteClubMemberLeft("Mira"));
}

// The master's request to leave stands until he calls it off; the
// dissolution's vote waits for the members in the field, and only a vote
// carried lets the master dissolve the club; a line on the club's channel
// reaches its members.
TEST_F(ServerClubsTest, TheMastersLeavingAndTheDissolutionWaitOnTheMembers) {
    ServerBot ardent, mira;
    ASSERT_NO_FATAL_FAILURE(EnterMasterAndMember(ardent, mira));
    // The master's own name: flag 7 of his entry (which brings the club value
    // after the flags), no removal; called off, the flag goes.
    auto flags = [](const Bytes& member) {
        CPacketReader body(member.data() + 2, member.size() - 2);
        body.GetByte();
        body.GetString();
        body.GetString();
        return qmtest::ReadClubMemberToFlags(body);
    };
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand6(4, "Lantern", "Ardent"); })));
    for (ServerBot* bot : {&ardent, &mira}) EXPECT_EQ(flags(NextClub(*bot, 5)), 0x40u);
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand13(4, 3); })));
    for (ServerBot* bot : {&ardent, &mira}) EXPECT_EQ(flags(NextClub(*bot, 5)), 0u);
    // The vote (bit 1) waits for Mira's yes; dissolving before it carries is
    // refused; her yes carries it (bit 2).
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand11(4, 1); })));
    EXPECT_EQ(NextClub(ardent, 16), WriteClubInfo(LanternInfo(1, 0x02)));
    EXPECT_EQ(NextClub(mira, 16), WriteClubInfo(LanternInfo(3, 0x02)));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand2(4); })));
    EXPECT_TRUE(WaitLogged("<- 61/2 refused [no-club-rank]: the members have not voted to dissolve Lantern"));
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand12(4, 1); })));
    EXPECT_EQ(NextClub(ardent, 16), WriteClubInfo(LanternInfo(1, 0x04)));
    EXPECT_EQ(NextClub(mira, 16), WriteClubInfo(LanternInfo(3, 0x04)));
    // A line on channel 4 reaches both, the speaker's name with it.
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendChannelChat(4, "Farewell"); })));
    for (ServerBot* bot : {&ardent, &mira})
        EXPECT_EQ(bot->ReceiveCode(SERVER_CHANNEL), WriteChannelLine(23, 3, "Mira", "Farewell"));
    // Dissolved: both are told, and the club answers no more.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand2(4); })));
    for (ServerBot* bot : {&ardent, &mira}) EXPECT_EQ(NextClub(*bot, 2), WriteClubRemoved(0, "Lantern"));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubTextRequest(4, 0); })));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_CLUB, 300).empty());
}

// The club of a world whose master asked for the dissolution vote before the
// server started.
const std::string kVotingWorld = std::string(kClubsWorld) + "club-vote 4\n";

class ServerClubVoteTest : public ServerClubsTest {
protected:
    ServerClubVoteTest() : ServerClubsTest(kVotingWorld.c_str()) {}
};

// The flag word of the named entry of a member list (67/17); 0 without it.
uint32_t ListedFlags(const Bytes& list, const std::string& name) {
    if (Sub(list) != 17) return 0;
    CPacketReader body(list.data() + 2, list.size() - 2);
    body.GetByte();
    body.GetString();
    body.GetByte();
    for (uint16_t n = body.GetWord(); n > 0 && !body.Failed(); --n) {
        const std::string entry = body.GetString();
        const uint32_t flags = qmtest::ReadClubMemberToFlags(body);
        if (entry == name) return flags;
        if (flags & 0x40) body.GetDword();
        if (body.GetByte() != 0)
            for (int i = 0; i < 3; ++i) body.GetWord();
    }
    return 0;
}

TEST_F(ServerClubVoteTest, AVoteRunningAsTheMemberEntersAsksForHisYesAndCarriesWithIt) {
    ServerBot mira;
    Enter(mira, "mira", "Mira");
    EXPECT_EQ(NextClub(mira, 16), WriteClubInfo(LanternInfo(3, 0x02)));
    EXPECT_EQ(ListedFlags(NextClub(mira, 17), "Mira"), 0x20u) << "flag 6: the vote asks for her yes";
    // The only member in the field says yes: the vote carries, and her
    // entry no longer asks.
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand12(4, 1); })));
    EXPECT_EQ(NextClub(mira, 16), WriteClubInfo(LanternInfo(3, 0x04)));
    EXPECT_EQ(ListedFlags(NextClub(mira, 17), "Mira"), 0u);
}

// Applicants came while those who handle them were away: Mira is a
// sub-leader the master granted flags 15 and 19 (the applicants' page).
const std::string kAppliedWorld = [] {
    std::string world = kClubsWorld;
    const std::string plain = "member 4 3 2000002";
    world.replace(world.find(plain), plain.size(), "member 4 2 2000002");
    return world + "club-rights 4 15 19\nclub-applied 4\n";
}();

class ServerClubAppliedTest : public ServerClubsTest {
protected:
    ServerClubAppliedTest() : ServerClubsTest(kAppliedWorld.c_str()) {}
    // The name and flag word of a member's entry (67/5, after its empty
    // club text).
    static std::pair<std::string, uint32_t> Entry(const Bytes& entry) {
        if (Sub(entry) != 5) return {"not 67/5", 0};
        CPacketReader body(entry.data() + 2, entry.size() - 2);
        body.GetByte();
        body.GetString();
        std::string name = body.GetString();
        return {name, qmtest::ReadClubMemberToFlags(body)};
    }
};

TEST_F(ServerClubAppliedTest, TheNewApplicantsFlagGoesToThoseWhoHandleThemUntilEachMarksItRead) {
    constexpr uint32_t kRights = (1u << 14) | (1u << 18), kNewApplicants = 1u << 7;
    ServerBot mira;
    Enter(mira, "mira", "Mira");
    const Bytes list = NextClub(mira, 17);
    EXPECT_EQ(ListedFlags(list, "Mira"), kRights | kNewApplicants);
    EXPECT_EQ(ListedFlags(list, "Ardent"), kRights | kNewApplicants) << "the master's, away or not";
    EXPECT_EQ(ListedFlags(list, "Wren"), 0u) << "the applicant's own entry";
    // Marked read (61/14 kind 8): her entry comes again without flag 8.
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand14(4, 8); })));
    EXPECT_EQ(Entry(NextClub(mira, 5)), std::make_pair(std::string("Mira"), kRights));
    EXPECT_TRUE(WaitLogged("<- 61/14 marks kind 8 read"));
    // A club she is not in.
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand14(9, 8); })));
    EXPECT_TRUE(WaitLogged("<- 61/14 refused [no-club-rank]: a notification of a club he is not in"));
}

TEST_F(ServerClubAppliedTest, ANewApplicantIsToldToTheMasterWhoSawTheOthers) {
    ServerBot ardent, newcomer;
    Enter(ardent, "demo", "Ardent");
    ASSERT_FALSE(NextClub(ardent, 17).empty());
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand14(4, 8); })));
    ASSERT_FALSE(NextClub(ardent, 5).empty());
    EnterNew(newcomer, "Newcomer");
    ASSERT_TRUE(
        newcomer.Send(ClientRequest([](CGameSession& s) { s.SendClubJoin(1, "Lantern", "Newcomer", 4); })));
    // The applicant's entry, then the master's own with flag 8 again.
    const auto [applicant, applicantFlags] = Entry(NextClub(ardent, 5));
    EXPECT_EQ(applicant, "Newcomer");
    EXPECT_EQ(applicantFlags & (1u << 7), 0u);
    const auto [master, masterFlags] = Entry(NextClub(ardent, 5));
    EXPECT_EQ(master, "Ardent");
    EXPECT_EQ(masterFlags & (1u << 7), 1u << 7);
}

// A notice posted flags it new (flag 4) in the entry of every member but
// its writer, until he opens the notice page (61/14 kind 4).
TEST_F(ServerClubAppliedTest, ANoticeIsFlaggedNewForEachMemberUntilHeReadsIt) {
    constexpr uint32_t kNewNotice = 1u << 3;
    ServerBot ardent, mira;
    ASSERT_NO_FATAL_FAILURE(EnterMasterAndMember(ardent, mira));
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubNotice(4, 1, "Meet at noon"); })));
    const auto [name, flags] = Entry(NextClub(mira, 5));
    EXPECT_EQ(name, "Mira");
    EXPECT_EQ(flags & kNewNotice, kNewNotice);
    ASSERT_TRUE(mira.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand14(4, 4); })));
    const auto [read, readFlags] = Entry(NextClub(mira, 5));
    EXPECT_EQ(read, "Mira");
    EXPECT_EQ(readFlags & kNewNotice, 0u);
    // The writer has read his own: his entry is not flagged.
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand14(4, 8); })));
    std::pair<std::string, uint32_t> writer;
    for (int i = 0; i < 5 && writer.first != "Ardent"; ++i) writer = Entry(NextClub(ardent, 5));
    EXPECT_EQ(writer.first, "Ardent");
    EXPECT_EQ(writer.second & kNewNotice, 0u);
}

// The club a player's record of message 51 names (its entry of the club
// kind): "name club(title) mark", or "name" alone without one.
std::string ClubOfRecord(const Bytes& record) {
    if (record.empty()) return "no 51";
    CPacketReader body(record.data() + 1, record.size() - 1);
    const std::optional<CCharCreateFields> fields = ParseCharAppears(body);
    if (!fields) return "a 51 cut short";
    std::string out = fields->m_name;
    if (fields->m_clubName[0])
        out += std::string(" ") + fields->m_clubName + "(" + fields->m_clubTitle + ") " +
               std::to_string(fields->m_clubValue);
    return out;
}

// The next record of message 51 about the named character.
Bytes NextRecordOf(ServerBot& bot, const std::string& name) {
    for (int i = 0; i < 20; ++i) {
        const Bytes record = bot.ReceiveCode(SERVER_CHAR_APPEARS);
        if (record.empty()) return {};
        if (ClubOfRecord(record).rfind(name, 0) == 0) return record;
    }
    return {};
}

// A member's club shows over him: his record of message 51 carries it, to
// the others and to himself (the same-club checks compare his own); an
// applicant carries none until the master lets him in, when he gets the
// club's information with his grade (which ends his window's waiting), its
// members, and his record with the club; one who leaves carries none again.
TEST_F(ServerClubsTest, AMembersRecordNamesHisClubAndAnApplicantLetInGetsTheClub) {
    ServerBot ardent, mira, solo;
    Enter(ardent, "demo", "Ardent");
    ASSERT_FALSE(NextClub(ardent, 17).empty());
    Enter(mira, "mira", "Mira");
    // The others' records, then her own, before her club's messages.
    EXPECT_EQ(ClubOfRecord(NextRecordOf(mira, "Ardent")), "Ardent Lantern() 7");
    EXPECT_EQ(ClubOfRecord(NextRecordOf(mira, "Mira")), "Mira Lantern() 7") << "her own";
    EXPECT_EQ(ClubOfRecord(NextRecordOf(ardent, "Mira")), "Mira Lantern() 7");
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubSetNick(4, "Mira", "Spark"); })));
    EXPECT_EQ(ClubOfRecord(NextRecordOf(ardent, "Mira")), "Mira Lantern(Spark) 7");

    Enter(solo, "solo", "Solo");
    EXPECT_EQ(ClubOfRecord(NextRecordOf(ardent, "Solo")), "Solo");
    ASSERT_TRUE(solo.Send(ClientRequest([](CGameSession& s) { s.SendClubJoin(1, "Lantern", "Solo", 4); })));
    ASSERT_FALSE(NextClub(solo, 16).empty());
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand8(4, "Solo", 3); })));
    CClubInfoMsg member = LanternInfo(3);  // his grade, a member's
    member.m_value5 = 4;                   // four now: he is one
    member.m_value4 = 4;
    EXPECT_EQ(NextClub(solo, 16), WriteClubInfo(member));
    EXPECT_FALSE(NextClub(solo, 17).empty());
    EXPECT_EQ(ClubOfRecord(NextRecordOf(solo, "Solo")), "Solo Lantern() 7");
    EXPECT_EQ(ClubOfRecord(NextRecordOf(ardent, "Solo")), "Solo Lantern() 7");

    ASSERT_TRUE(solo.Send(ClientRequest([](CGameSession& s) { s.SendClubCommand6(4, "Lantern", "Solo"); })));
    EXPECT_EQ(ClubOfRecord(NextRecordOf(ardent, "Solo")), "Solo");
}

// A club storage notice (106/7, action 2).
bool IsStorageNotice(const Bytes& message) {
    return message.size() > 3 && message[0] == SERVER_NPC_SERVICE && message[1] == 7 && message[3] == 2;
}

// The stored item of a message 27, as "slot name xcount by depositor".
std::string StoredItem(const Bytes& message) {
    if (message.size() < 3 || message[0] != SERVER_ITEM_STORED || message[1] != 1) return "not 27/1";
    CPacketReader body(message.data() + 2, message.size() - 2);
    const uint8_t slot = body.GetByte();
    body.GetDword();
    body.GetByte();
    const std::string name = body.GetString();
    body.GetDword();
    body.GetByte();
    const uint16_t count = body.GetWord();
    const std::string depositor = body.GetByte() != 0 ? body.GetString() : "";
    const uint8_t everyMember = body.GetByte();
    const uint16_t limit = body.GetWord();
    return std::to_string(slot) + " " + name + " x" + std::to_string(count) + " by " + depositor +
           (everyMember ? " all" : " " + std::to_string(limit));
}

// The storage NPC's menu shows the club storage icon (bit 17); its open
// request opens the club's storage with its items, money and log.
TEST_F(ServerClubsTest, TheStorageNpcOpensTheClubStorageWithItsItemsMoneyAndLog) {
    ServerBot ardent, solo;
    Enter(ardent, "demo", "Ardent");
    ASSERT_FALSE(NextClub(ardent, 17).empty());
    ASSERT_TRUE(ardent.Send(ClientRequest([](CGameSession& s) { s.SendNpcOpen(kSteward); })));
    EXPECT_EQ(ardent.ReceiveCode(106), WriteNpcMenu("", 1u << 17, 0));
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubDepositOpen(kSteward, 1, false); })));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteClubStorageOpen());
    EXPECT_EQ(StoredItem(ardent.ReceiveCode(SERVER_ITEM_STORED)), "1 Lantern Oil x12 by Mira all");
    EXPECT_EQ(StoredItem(ardent.ReceiveCode(SERVER_ITEM_STORED)), "2 Club Banner x1 by Ardent 0");
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteClubStorageMoney(500));
    const Bytes log = NextClub(ardent, 20);
    ASSERT_GT(log.size(), 6u);
    EXPECT_EQ(log[4], 4) << "kind 4, the storage's log";
    EXPECT_EQ(log[5], 2) << "a line for each stored item";
    EXPECT_TRUE(m_server->Logged("<- 5/7/0 at NPC " + std::to_string(kSteward) + " opens the storage"));
    // The open storage holds him until he closes it.
    EXPECT_TRUE(WaitLogged(" holds club-storage"));
    ASSERT_TRUE(
        ardent.Send(ClientRequest([](CGameSession& s) { s.SendClubDepositClose(kSteward, 1, false); })));
    EXPECT_TRUE(WaitLogged(" holds none"));
    // A player of no club is told so, and no storage opens.
    Enter(solo, "solo", "Solo");
    ASSERT_TRUE(solo.Send(ClientRequest([](CGameSession& s) { s.SendClubDepositOpen(kSteward, 1, false); })));
    EXPECT_TRUE(IsStorageNotice(solo.ReceiveCode(SERVER_NPC_SERVICE)));
    const std::vector<std::string> lines = m_server->LogLines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find(" holds club-storage") != line.npos; }),
        1)
        << "no storage opened holds the player of no club";
}

TEST_F(ServerClubsTest, StorageRequestsMoveItemsAndMoneyForThoseAllowed) {
    ServerBot ardent, mira;
    ASSERT_NO_FATAL_FAILURE(EnterMasterAndMember(ardent, mira));
    auto send = [](ServerBot& bot, auto request) { return bot.Send(ClientRequest(request)); };
    // Requests that name no storage NPC are refused.
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositItemIn(0, 1, false, 0, 2); }));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_ITEM_ADDED, 300).empty());
    EXPECT_TRUE(WaitLogged("<- 5/7/4 refused [npc-zero]"));
    EXPECT_FALSE(m_server->Logged("<- 5/7/4 at NPC"));
    // Nor does any before the storage is opened.
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositItemIn(kSteward, 1, false, 0, 2); }));
    EXPECT_TRUE(WaitLogged("<- 5/7/4 refused [not-open]: the club storage is not open"));
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositGoldIn(kSteward, 1, false, 1); }));
    EXPECT_TRUE(WaitLogged("<- 5/7/6 refused [not-open]: the club storage is not open"));
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_ITEM_ADDED, 300).empty());
    ASSERT_NO_FATAL_FAILURE(OpenStorage(ardent));
    ASSERT_NO_FATAL_FAILURE(OpenStorage(mira));
    // Two of the three herbs go in: the bag keeps one, the storage's third slot.
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositItemIn(kSteward, 1, false, 0, 2); }));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ITEM_ADDED), WriteInventoryItem(0, 3001, 0, "Wild Herb", 1));
    EXPECT_EQ(StoredItem(ardent.ReceiveCode(SERVER_ITEM_STORED)), "3 Wild Herb x2 by Ardent 0");
    EXPECT_FALSE(NextClub(ardent, 20).empty()) << "the log follows";
    // Five of the oil come out into the first free bag slot; seven stay.
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositItemOut(kSteward, 1, true, 1, 5); }));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_ITEM_ADDED), WriteInventoryItem(1, 51001, 0, "Lantern Oil", 5));
    EXPECT_EQ(StoredItem(ardent.ReceiveCode(SERVER_ITEM_STORED)), "1 Lantern Oil x7 by Mira all");
    // Money in from the purse; more than the storage holds does not come out.
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositGoldIn(kSteward, 1, false, 200); }));
    EXPECT_EQ(ardent.ReceiveCode(SERVER_NPC_SERVICE), WriteClubStorageMoney(700));
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositGoldOut(kSteward, 1, false, 701); }));
    EXPECT_TRUE(IsStorageNotice(ardent.ReceiveCode(SERVER_NPC_SERVICE)));
    // A member may not take the master's banner, nor take money out ...
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositItemOut(kSteward, 1, false, 2, 1); }));
    EXPECT_TRUE(IsStorageNotice(mira.ReceiveCode(SERVER_NPC_SERVICE)));
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositGoldOut(kSteward, 1, false, 1); }));
    EXPECT_TRUE(IsStorageNotice(mira.ReceiveCode(SERVER_NPC_SERVICE)));
    // ... nor give it to every member; the master does, and she takes it whole.
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositTransfer(kSteward, 1, false, 2, 1, 0); }));
    ASSERT_TRUE(
        send(ardent, [](CGameSession& s) { s.SendClubDepositTransfer(kSteward, 1, false, 2, 1, 0); }));
    EXPECT_EQ(StoredItem(ardent.ReceiveCode(SERVER_ITEM_STORED)), "2 Club Banner x1 by Ardent all");
    EXPECT_TRUE(mira.ReceiveCode(SERVER_ITEM_STORED, 300).empty());
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositItemOut(kSteward, 1, false, 2, 1); }));
    EXPECT_EQ(mira.ReceiveCode(SERVER_ITEM_STORE_SLOT), WriteClubStorageSlotEmptied(2));
    EXPECT_TRUE(m_server->Logged("<- 5/7/5 at NPC " + std::to_string(kSteward) + " 2 x1"));
}

// Gold put into the storage is a donation: each hundred adds a point to the
// donor's value and the club's, which every member online is told (67/21);
// less than a hundred, or money taken out, tells nothing.
TEST_F(ServerClubsTest, GoldPutIntoTheStorageRaisesTheDonorsValueAndTheClubsPoints) {
    ServerBot ardent, mira;
    ASSERT_NO_FATAL_FAILURE(EnterMasterAndMember(ardent, mira));
    ASSERT_NO_FATAL_FAILURE(OpenStorage(ardent));
    ASSERT_NO_FATAL_FAILURE(OpenStorage(mira));
    auto send = [](ServerBot& bot, auto request) { return bot.Send(ClientRequest(request)); };
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositGoldIn(kSteward, 1, false, 99); }));
    ASSERT_TRUE(send(mira, [](CGameSession& s) { s.SendClubDepositGoldIn(kSteward, 1, false, 250); }));
    using qmreq::operator+;
    using qmreq::Text;
    using qmreq::U16;
    using qmreq::U32;
    // [u8][skipped text][name][u32 value][u32 club points][u16 club level][u8]
    const Bytes values =
        Bytes{SERVER_CLUB, 21, 0, 0} + Text("Mira") + U32(122) + U32(422) + U16(3) + Bytes{0};
    EXPECT_EQ(NextClub(mira, 21), values);
    EXPECT_EQ(NextClub(ardent, 21), values);
    ASSERT_TRUE(send(ardent, [](CGameSession& s) { s.SendClubDepositGoldOut(kSteward, 1, false, 300); }));
    EXPECT_EQ(Sub(ardent.ReceiveCode(SERVER_CLUB)), 20) << "the storage's log, and no values before it";
}

TEST_F(ServerClubsTest, APlayerOfNoClubFoundsOneOrAsksToJoin) {
    ServerBot ardent, solo, wren;
    Enter(ardent, "demo", "Ardent");
    ASSERT_FALSE(NextClub(ardent, 17).empty());
    EnterNew(solo, "Solo2");
    // A name a club has, or a member of a club, founds nothing.
    ASSERT_TRUE(solo.Send(
        ClientRequest([](CGameSession& s) { s.SendClubCreate(1, 0, "Lantern", 1, 255, "", "Again."); })));
    ASSERT_TRUE(ardent.Send(
        ClientRequest([](CGameSession& s) { s.SendClubCreate(1, 0, "Second", 1, 255, "", "Two."); })));
    EXPECT_TRUE(solo.ReceiveCode(SERVER_CLUB, 300).empty());
    ASSERT_TRUE(solo.Send(
        ClientRequest([](CGameSession& s) { s.SendClubCreate(1, 0, "Ember", 5, 60, "", "Warm."); })));
    const Bytes info = NextClub(solo, 16);
    ASSERT_GT(info.size(), 4u);
    EXPECT_EQ(info[2], 1) << "the first free number";
    EXPECT_EQ(info[3], 1) << "the founder is the master";
    EXPECT_NE(std::string(info.begin(), info.end()).find("Ember"), std::string::npos);
    const Bytes list = NextClub(solo, 17);
    EXPECT_NE(std::string(list.begin(), list.end()).find("Solo2"), std::string::npos);
    EXPECT_TRUE(ardent.ReceiveCode(SERVER_CLUB, 300).empty()) << "the other club hears nothing";
    // Another asks to join Lantern: its members get the applicant.
    EnterNew(wren, "Newcomer");
    ASSERT_TRUE(
        wren.Send(ClientRequest([](CGameSession& s) { s.SendClubJoin(1, "Lantern", "Newcomer", 4); })));
    const Bytes applicant = NextClub(ardent, 5);
    EXPECT_NE(std::string(applicant.begin(), applicant.end()).find("Newcomer"), std::string::npos);
    EXPECT_TRUE(m_server->Logged("<- 61/5 Lantern Newcomer"));
}

// The Registrar offers a player of no club the make window (67/1: a = 1,
// and b from version 191 on), and the founding that follows is read at the
// same version; the Envoy, and a request for a club's information by name
// (61/16), show the club to join (67/16, mode 0).
TEST_F(ServerClubsTest, TalksOfferAPlayerOfNoClubTheMakeAndJoinWindows) {
    auto send = [](ServerBot& bot, auto request) { return bot.Send(ClientRequest(request)); };
    const uint16_t kept = g_config.m_clientVersion;
    struct Case {
        uint16_t version;
        Bytes offer;
    } cases[] = {{190, {SERVER_CLUB, 1, 1}}, {191, {SERVER_CLUB, 1, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        g_config.m_clientVersion = c.version;
        ServerBot solo;
        const std::string name = "Solo" + std::to_string(c.version);
        ASSERT_NO_FATAL_FAILURE(EnterNew(solo, name));
        ASSERT_TRUE(send(solo, [](CGameSession& s) { s.SendNpcTalk(kRegistrar); }));
        EXPECT_EQ(NextClub(solo, 1), c.offer);
        const std::string club = "Ember" + std::to_string(c.version);
        ASSERT_TRUE(
            send(solo, [&](CGameSession& s) { s.SendClubCreate(1, 0, club.c_str(), 5, 60, "", "Warm."); }));
        const Bytes info = NextClub(solo, 16);
        EXPECT_NE(std::string(info.begin(), info.end()).find(club), std::string::npos);
        EXPECT_TRUE(m_server->Logged("<- 61/1 1 " + club + " 5-60"));
    }
    g_config.m_clientVersion = kept;
    ServerBot wren;
    ASSERT_NO_FATAL_FAILURE(EnterNew(wren, "Newcomer"));
    const std::function<void(CGameSession&)> asks[] = {
        [](CGameSession& s) { s.SendNpcTalk(kEnvoy); },
        [](CGameSession& s) { s.SendClubJoinRequest(1, "Lantern"); }};
    for (const auto& ask : asks) {
        ASSERT_TRUE(wren.Send(ClientRequest(ask)));
        const Bytes info = NextClub(wren, 16);
        ASSERT_GT(info.size(), 4u);
        EXPECT_EQ(info[2], 4) << "the club's number";
        EXPECT_EQ(info[3], 0) << "mode 0: the join window";
        EXPECT_NE(std::string(info.begin(), info.end()).find("Lantern"), std::string::npos);
    }
    EXPECT_TRUE(m_server->Logged("<- 20 Envoy shows club 4"));
    EXPECT_TRUE(m_server->Logged("<- 61/16 Lantern"));
    // Asking to join, the applicant's own club window gets the club with
    // its grade, 4, and the members with the applicant among them.
    ASSERT_TRUE(send(wren, [](CGameSession& s) { s.SendClubJoin(1, "Lantern", "Newcomer", 4); }));
    const Bytes pending = NextClub(wren, 16);
    ASSERT_GT(pending.size(), 4u);
    EXPECT_EQ(pending[3], 4);
    const Bytes list = NextClub(wren, 17);
    EXPECT_NE(std::string(list.begin(), list.end()).find("Newcomer"), std::string::npos);
}

// What a real server would not take of founding, showing and joining: each
// refused with its rule, the player told in a notice line, and nothing
// changed (the name a refused founding asked for is free afterwards).
TEST_F(ServerClubsTest, FoundingAndJoiningAreRefusedAsARealServerWould) {
    using qmreq::operator+;
    using qmreq::Text;
    using qmreq::U16;
    using qmreq::U32;
    auto found = [](const std::string& name, uint16_t low, uint16_t high) {
        return Bytes{61, 1, 1} + Text(name) + U16(low) + U16(high) + Text("") + Text("");
    };
    struct Case {
        const char* what;
        bool member;  // asked by Ardent, Lantern's master, else by a player of no club
        Bytes request;
        const char* logged;
    } cases[] = {
        {"a member founding", true, found("Second", 1, 255),
         "<- 61/1 refused [in-club]: Ardent is in Lantern already"},
        {"an empty name", false, found("", 1, 255),
         "<- 61/1 refused [club-name]: a club's name is 1-30 bytes"},
        {"a name of 31 bytes", false, found(std::string(31, 'a'), 1, 255), "<- 61/1 refused [club-name]"},
        {"a name taken", false, found("Lantern", 1, 255),
         "<- 61/1 refused [club-name]: Lantern is another club's name"},
        {"levels out of order", false, found("Ember", 60, 5),
         "<- 61/1 refused [club-levels]: levels 60-5 are not 1-255 in order"},
        {"a lowest level of 0", false, found("Ember", 0, 5), "<- 61/1 refused [club-levels]: levels 0-5"},
        {"a highest level past 255", false, found("Ember", 1, 256),
         "<- 61/1 refused [club-levels]: levels 1-256"},
        {"a join to no club", false, Bytes{61, 5, 1} + Text("Nowhere") + Text("Solo") + Bytes{4},
         "<- 61/5 refused [no-such-club]: no club Nowhere"},
        {"a member joining", true, Bytes{61, 5, 1} + Text("Lantern") + Text("Ardent") + Bytes{4},
         "<- 61/5 refused [in-club]: Ardent is in Lantern already"},
        {"a member shown a club to join", true, Bytes{61, 16, 1} + Text("Lantern"),
         "<- 61/16 refused [in-club]"},
        {"no club of the name to show", false, Bytes{61, 16, 1} + Text("Nowhere"),
         "<- 61/16 refused [no-such-club]: no club Nowhere"},
        {"a walker showing a club that does not exist", false, Bytes{20} + U32(kStray),
         "<- 20 refused [no-such-club]: no club number 9"},
        {"a member offered the make window", true, Bytes{20} + U32(kRegistrar), "<- 20 refused [in-club]"},
    };
    ServerBot ardent, solo;
    Enter(ardent, "demo", "Ardent");
    ASSERT_FALSE(NextClub(ardent, 17).empty());
    ASSERT_NO_FATAL_FAILURE(Enter(solo, "solo", "Solo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerBot& bot = c.member ? ardent : solo;
        ASSERT_TRUE(bot.Send(c.request));
        EXPECT_TRUE(WaitLogged(c.logged)) << c.logged;
        EXPECT_FALSE(bot.ReceiveCode(10).empty()) << "the player is told";
    }
    EXPECT_TRUE(solo.ReceiveCode(SERVER_CLUB, 300).empty()) << "nothing founded, shown or joined";
    ASSERT_TRUE(solo.Send(found("Ember", 5, 60)));
    const Bytes info = NextClub(solo, 16);
    ASSERT_GT(info.size(), 4u);
    EXPECT_EQ(info[3], 1) << "the founder is the master";
}

TEST(ServerClubsWorldTest, RefusesBadClubLines) {
    for (const char* line : {"club 0 1 1 0 Zero",
                             "club 1 1 1 76 Big",
                             "club 1 1 1",
                             "member 1 5 2000000 1 1 A",
                             "member 1 0 2000000 1 1 A",
                             "member 1 1 2000000 1 1 Seventeen_bytes_x",
                             "club-money 1",
                             "stored 1 51001 0 all A Oil",
                             "stored 1 51001 1 some A Oil",
                             "stored 1 51001 1 65536 A Oil",
                             "stored 1 51001 1 all A",
                             "talk Keeper gossip",
                             "talk Keeper club-join",
                             "talk Keeper club-join 0",
                             "talk Keeper club-join 256",
                             "talk Keeper club-make 1",
                             "club-vote",
                             "club-vote 0",
                             "club-vote 256",
                             "club-vote 1 2",
                             "club-rights 1",
                             "club-rights 1 11",
                             "club-rights 1 20",
                             "club-rights 0 19",
                             "club-applied",
                             "club-applied 0"}) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 A\nmap 1 2 3\n") + line + "\n", &error));
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    }
}

}  // namespace
