// The local server refuses what a real server would not take, and logs each
// refusal with the request and the rule: an NPC id of 0, an NPC not on the
// map, out of reach or without the service asked of it; a bag, equipment,
// quick or storage slot out of range, empty or holding another item; an
// amount below 1 or above what is held; and a request the character's state
// does not allow (dead, in an exchange, not entered, of no club or a club
// grade too low); a price above the purse, a stat without points, a level
// without the experience, a skill the world lacks or the character never
// learned or learned already, an object or an exchange that is not there. A refused request
// changes nothing: the same request made right is taken afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/login_phase.h"
#include "net/handlers/pastime_messages.h"
#include "net/packet_reader.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

// Named, so that its walkers do not clash with the other tests' of a unity batch.
namespace refusal_test {
namespace {

using namespace qmreq;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr uint32_t kBanker = CServerHall::FIRST_WALKER_ID, kMarshal = kBanker + 1, kElder = kBanker + 2,
                   kSteward = kBanker + 3, kHermit = kBanker + 4, kIdler = kBanker + 5, kSlime = kBanker + 6,
                   kSeer = kBanker + 7, kTinker = kBanker + 8, kGuide = kBanker + 9, kUsher = kBanker + 10,
                   kBellman = kBanker + 11, kRambler = kBanker + 12, kDreamer = kBanker + 13,
                   kOracle = kBanker + 14, kPedlar = kBanker + 15, kBotBram = 700000, kBotFar = 700001;

// The map: 26 x 26 cells of 4 x 4 tiles, tiles 0-103, all walked on but the
// cell of tiles 8-11, 20-23.
std::string Ground() {
    std::string rows;
    for (int row = 0; row < 26; ++row)
        rows +=
            "ground " + std::string(row == 5 ? "..#" + std::string(23, '.') : std::string(26, '.')) + "\n";
    return rows;
}

// The player enters at 12,12; every NPC but the Hermit stands within reach,
// and the Pedlar a second at a time: his loop takes him to 80,80 and back.
constexpr char kWorld[] =
    "world 1 Quill\n"
    "map 1 12 12\n"
    "item 0 3001 5 Wild Herb\n"
    "item 1 41006 2 Red Potion\n"
    "item 2 57002 1 Carrot\n"
    "potion 41006 40\n"
    "status life 120 200\n"
    "status money 150\n"
    "status experience 500 800 1000\n"
    "skills 3004503\n"
    "skill_keys 4201\n"
    "status stored-money 40\n"
    "walker npc 2205800 Banker 13 12\n"
    "walker npc 2205200 Marshal 11 12\n"
    "walker npc 2200002 Elder 12 13\n"
    "walker npc 2205100 Steward 12 11\n"
    "walker npc 2200003 Hermit 80 80\n"
    "walker npc 2200004 Idler 13 13\n"
    "walker monster 2100001 Slime 11 11\n"
    "walker npc 2200005 Seer 11 13\n"
    "event-show Seer 0380 StartEvent\n"
    "talk Banker storage\n"
    "storage-item 41006 4 Red Potion\n"
    "talk Marshal fight-club\n"
    "shop Elder 1\n"
    "goods Elder 41006 50 2 Red Potion\n"
    "talk Steward club-storage\n"
    "talk Hermit storage\n"
    "club 1 3 420 7 Lantern\n"
    "member 1 3 2000001 8 120 Ann\n"
    "member 1 2 2000004 10 300 Birch\n"
    "club-money 1 25000\n"
    "stored 1 51001 12 0 Birch Lantern Oil\n"
    "recipe 1 57001 57004 150 1 57002 2 Carrot Stew\n"
    "player Bram 2000001 14 14\n"
    "status level 3\n"
    "haggle Elder 50\n"
    "walker npc 2200006 Tinker 11 14\n"
    "shop Tinker 5\n"
    "goods Tinker 41002 300 5 Leather Cap\n"
    "player Far 2000001 90 90\n"
    "gambambo Bram 57001 1 500 Mushroom\n"
    "gambambo Far 57001 1 500 Mushroom\n"
    "room ctf 1 0 1 99 1 500 0 1 Big Bet\n"
    "room tjs 2 0 10 20 1 0 0 1 Veterans\n"
    "walker npc 2200056 Guide 13 11\n"
    "warp-talk Guide\n"
    "warp-point 1 14 12\n"
    "warp-point 2 9 21\n"
    "warp-point 4 80 80\n"
    "walker npc 2200007 Usher 10 12\n"
    "walker npc 2200008 Bellman 10 13\n"
    "talk Usher tjs-lobby\n"
    "talk Bellman ctf-lobby\n"
    "walker npc 2200009 Rambler 14 13\n"
    "event-talk Rambler 0390 Stroll\n"
    "walker npc 2200010 Dreamer 12 14\n"
    "event-talk Dreamer 0391 Drift 1\n"
    "walker npc 2200011 Oracle 14 12\n"
    "event-show Oracle 0381 StartEvent 1\n"
    "shop Tinker 128\n"
    "heal Tinker 20 30 40 80 90\n"
    "walker npc 2200012 Pedlar 13 14 80 80\n"
    "shop Pedlar 1\n"
    "goods Pedlar 41006 50 2 Red Potion\n"
    "talk Pedlar storage\n";

Bytes Drop(uint8_t slot, uint16_t count) {
    return Bytes{8, slot} + U16(count) + U16(12) + U16(12);
}

struct RefusalCase {
    const char* what;
    std::function<Bytes()> request;
    const char* logged;                      // the refusal's log line, from the request's name on
    std::function<Bytes()> right = nullptr;  // the same request made right, taken after it (none: skip)
    const char* taken = nullptr;             // its log line
};

class QmServerRefusalTest : public qmtest::QmServerFixture {
protected:
    QmServerRefusalTest() : QmServerFixture(World().c_str()) {}
    static const std::string& World() {
        static const std::string world = kWorld + Ground();
        return world;
    }
};

TEST_F(QmServerRefusalTest, EachRuleRefusesWithItsLogLine) {
    auto call = [](std::function<void(CGameSession&)> f) { return [f] { return ClientRequest(f); }; };
    const RefusalCase cases[] = {
        {"an NPC id of 0", call([](CGameSession& s) { s.SendFightClubOpen(0); }),
         "<- 5/9/1 refused [npc-zero]: the NPC id is 0",
         call([](CGameSession& s) { s.SendFightClubOpen(kMarshal); }), "<- 5/9/1 the figures"},
        {"an NPC id of 0 on the storage", call([](CGameSession& s) { s.SendDepositOpen(0); }),
         "<- 5/6/0 refused [npc-zero]"},
        {"an NPC no walker has", call([](CGameSession& s) { s.SendNpcTalk(kBanker + 90); }),
         "<- 20 refused [npc-not-on-map]: no NPC 500090 stands on the map"},
        {"an NPC out of reach", call([](CGameSession& s) { s.SendNpcTalk(kHermit); }),
         "<- 20 refused [npc-out-of-reach]: Hermit at 80,80 is 68 tiles from the player at 12,12"},
        {"a fight club at the storage's keeper", call([](CGameSession& s) { s.SendFightClubOpen(kBanker); }),
         "<- 5/9/1 refused [npc-no-function]: Banker keeps no service 5/9/1"},
        {"healing at a shop that only sells", call([](CGameSession& s) { s.SendNpcHealOpen(kElder); }),
         "<- 5/5/0 refused [npc-no-function]"},
        {"putting into the club storage before its opening",
         [] {
             return Bytes{5} + U32(kSteward) + Bytes{7, 1, 4, 0} + U16(1);
         },
         "<- 5/7/4 refused [not-open]: the club storage is not open"},
        {"the club storage at the private storage",
         call([](CGameSession& s) { s.SendClubDepositOpen(kBanker, 1, false); }),
         "<- 5/7/0 refused [npc-no-function]",
         call([](CGameSession& s) { s.SendClubDepositOpen(kSteward, 1, false); }),
         "<- 5/7/0 at NPC 500003 opens the storage"},
        // Not a refusal: any NPC may be talked to, and one with nothing to say gives no answer.
        {"a talk to an NPC with nothing to say", call([](CGameSession& s) { s.SendNpcTalk(kIdler); }),
         "<- 20 talks to Idler, who has nothing to say"},
        // Nor is his menu: it offers the talk alone.
        {"the menu of an NPC with no service", call([](CGameSession& s) { s.SendNpcOpen(kIdler); }),
         "<- 5/0 opens NPC 500005, who keeps no service"},
        {"a monster's storage", call([](CGameSession& s) { s.SendDepositOpen(kSlime); }),
         "<- 5/6/0 refused [npc-no-function]: Slime keeps no service 5/6/0"},
        {"a drop from past the bag's last slot", [] { return Drop(70, 1); },
         "<- 8 refused [slot-out-of-range]: bag slot 70 is past the last, 64"},
        {"a drop from an empty slot", [] { return Drop(9, 1); },
         "<- 8 refused [slot-empty]: bag slot 9 holds nothing"},
        {"a drop of more than the stack", [] { return Drop(0, 6); },
         "<- 8 refused [amount-above-held]: 6 where bag slot 0 holds 5", [] { return Drop(0, 5); },
         "<- 8 drops 5 Wild Herb from slot 0"},
        {"a drop past the reach",
         [] {
             return Bytes{8, 1} + U16(1) + U16(80) + U16(12);
         },
         "<- 8 refused [out-of-reach]: the tile at 80,12 is 68 tiles from the player at 12,12"},
        {"a drop of none", [] { return Drop(1, 0); },
         "<- 8 refused [amount-below-one]: an amount of 0 from bag slot 1"},
        {"a facing past the eight directions",
         [] {
             return Bytes{17, 8};
         },
         "<- 17 refused [facing]: facing 8 is past 7", call([](CGameSession& s) { s.SendDirection(15); }),
         "<- 17 faces 7"},
        {"a use of an empty slot",
         [] {
             return Bytes{28, 7};
         },
         "<- 28 refused [slot-empty]"},
        {"taking off past the last place",
         [] {
             return Bytes{31, 20};
         },
         "<- 31 refused [slot-out-of-range]: equipment place 20 is not 1-13"},
        {"taking off a place that wears nothing",
         [] {
             return Bytes{31, 5};
         },
         "<- 31 refused [slot-empty]"},
        {"a quick slot past the last", call([](CGameSession& s) { s.SendQuickSlot(1, 40, 41006); }),
         "<- 6 refused [slot-out-of-range]: quick slot 40 is past the last, 16",
         call([](CGameSession& s) { s.SendQuickSlot(1, 3, 41006); }), "<- 6 quick slot 3 = 41006"},
        {"a split of more than the stack",
         [] {
             return Bytes{48, 8} + U16(1) + U16(1) + U16(3);
         },
         "<- 48/8 refused [amount-above-held]"},
        {"a move to past the bag's last slot",
         [] {
             return Bytes{48, 8} + U16(1) + U16(99) + U16(1);
         },
         "<- 48/8 refused [slot-out-of-range]"},
        // The storage's services wait for its window and its fee.
        {"taking out of a storage not open",
         [] {
             return Bytes{5} + U32(kBanker) + Bytes{6, 4, 1} + U16(1);
         },
         "<- 5/6/4 refused [not-open]: the storage is not open",
         call([](CGameSession& s) { s.SendDepositOpen(kBanker); }), "<- 5/6/0 opens the storage"},
        {"storing money before the fee is paid",
         call([](CGameSession& s) { s.SendDepositMoney(kBanker, 5); }),
         "<- 5/6/5 refused [not-open]: the storage's fee is not paid",
         call([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }), "<- 5/6/1 pays the fee"},
        {"taking out storage slot 0",
         [] {
             return Bytes{5} + U32(kBanker) + Bytes{6, 4, 0} + U16(1);
         },
         "<- 5/6/4 refused [slot-out-of-range]"},
        {"taking out an empty storage slot",
         [] {
             return Bytes{5} + U32(kBanker) + Bytes{6, 4, 9} + U16(1);
         },
         "<- 5/6/4 refused [slot-empty]: storage slot 9 holds nothing"},
        {"taking out more than is stored",
         [] {
             return Bytes{5} + U32(kBanker) + Bytes{6, 4, 1} + U16(5);
         },
         "<- 5/6/4 refused [amount-above-held]: 5 where storage slot 1 holds 4"},
        {"storing more money than the purse holds",
         [] {
             return Bytes{5} + U32(kBanker) + Bytes{6, 5} + U32(51);
         },
         "<- 5/6/5 refused [amount-above-held]: 51 where the purse holds 50"},
        {"storing no money",
         [] {
             return Bytes{5} + U32(kBanker) + Bytes{6, 5} + U32(0);
         },
         "<- 5/6/5 refused [amount-below-one]"},
        {"a member taking the master's item",
         [] {
             return Bytes{5} + U32(kSteward) + Bytes{7, 1, 5, 1} + U16(1);
         },
         "<- 5/7/5 refused [no-club-rank]: Ann's grade may not take out Lantern Oil"},
        {"a member taking the club's money",
         [] {
             return Bytes{5} + U32(kSteward) + Bytes{7, 1, 7} + U32(100);
         },
         "<- 5/7/7 refused [no-club-rank]: only the master and sub-leaders take money out"},
        // What a plain member asks of the club that only its master, or its
        // master and sub-leaders, may do.
        {"a member changing the settings",
         call([](CGameSession& s) { s.SendClubSettings(1, 1, 2, "http://ann", "Mine."); }),
         "<- 61/3 refused [no-club-rank]: only the master and sub-leaders change the settings"},
        {"a member choosing the emblem", call([](CGameSession& s) { s.SendClubSetMark(1, 1, 3); }),
         "<- 61/4 refused [no-club-rank]: only the master may choose the emblem"},
        {"a member naming another", call([](CGameSession& s) { s.SendClubSetNick(1, "Birch", "Boss"); }),
         "<- 61/7 refused [no-club-rank]: only the master may name members"},
        {"a member setting a grade", call([](CGameSession& s) { s.SendClubCommand8(1, "Birch", 3); }),
         "<- 61/8 refused [no-club-rank]: only the master may set grades"},
        {"a member marking another", call([](CGameSession& s) { s.SendClubCommand9(1, "Birch", 1); }),
         "<- 61/9 refused [no-club-rank]: only the master may set a member's flag or the auto-rank"},
        {"a member expelling another",
         call([](CGameSession& s) { s.SendClubCommand6(1, "Lantern", "Birch"); }),
         "<- 61/6 refused [no-club-rank]: only the master and sub-leaders expel members or refuse "
         "applicants"},
        {"a member posting a notice", call([](CGameSession& s) { s.SendClubNotice(1, 1, "Mine"); }),
         "<- 61/19 refused [no-club-rank]: only the master and sub-leaders post notices"},
        {"a member dissolving the club", call([](CGameSession& s) { s.SendClubCommand2(1); }),
         "<- 61/2 refused [no-club-rank]: only the master may dissolve the club or call off his requests"},
        {"a member calling off the vote", call([](CGameSession& s) { s.SendClubCommand13(1, 1); }),
         "<- 61/13 refused [no-club-rank]: only the master may dissolve the club or call off his requests"},
        {"a line on another club's channel", call([](CGameSession& s) { s.SendChannelChat(2, "hi"); }),
         "<- 25/23 refused [no-club-rank]: Ann is no member of club 2"},
        {"selling at a shop that only buys",
         [] {
             return Bytes{5} + U32(kElder) + Bytes{2, 1, 0} + U16(1) + U16(9) + U16(1);
         },
         "<- 5/2/1 refused [npc-no-function]"},
        // A shop's steps and a heal go through their windows.
        {"buying with the shop not open",
         [] {
             return Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(1);
         },
         "<- 5/1/1 refused [not-open]: the shop of NPC 500002 is not open",
         [] {
             return Bytes{5} + U32(kElder) + Bytes{1, 0};
         },
         "<- 5/1/0 opens the list"},
        {"a heal with the healer not open", call([](CGameSession& s) { s.SendHealRequest(kTinker, 4); }),
         "<- 5/5/1 refused [not-open]: the healer of NPC 500008 is not open",
         call([](CGameSession& s) { s.SendNpcHealOpen(kTinker); }), "<- 5/5/0 opens the healer"},
        {"buying none",
         [] {
             return Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(0);
         },
         "<- 5/1/1 refused [amount-below-one]: 0 of goods 0"},
        {"buying more than the purse pays",
         [] {
             return Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(4);
         },
         "<- 5/1/1 refused [cannot-pay]: a price of 200 where the purse holds 50",
         [] {
             return Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(1);
         },
         "<- 5/1/1 buys 1 Red Potion for 50"},
        {"a stat past the last",
         [] {
             return Bytes{10, 9, 1};
         },
         "<- 10 refused [slot-out-of-range]: stat 9 is not 1-7"},
        {"a stat raised by none",
         [] {
             return Bytes{10, 1, 0};
         },
         "<- 10 refused [amount-below-one]: a raise of 0 for stat 1"},
        {"a stat raised without points", call([](CGameSession& s) { s.SendStatPointUp(1); }),
         "<- 10 refused [no-points]: 0 points left for a raise of 1 of stat 1"},
        {"a level without the experience", [] { return Bytes{54}; },
         "<- 54 refused [no-experience]: experience 500 of 800 for the next level"},
        {"learning a skill the world lacks", call([](CGameSession& s) { s.SendLearnSkill(3009999); }),
         "<- 23 refused [no-such-skill]: the world has no skill 3009999",
         call([](CGameSession& s) { s.SendLearnSkill(3004201); }), "<- 23 3004201"},
        {"learning a skill again", call([](CGameSession& s) { s.SendLearnSkill(3004201); }),
         "<- 23 refused [skill-learned]: Ann has learned skill 3004201"},
        {"using a skill never learned",
         [] {
             return Bytes{19, 9, 0};
         },
         "<- 19 refused [skill-not-learned]: Ann has learned no skill under flag 9",
         [] {
             return Bytes{19, 1, 0};
         },
         "<- 19 3004503 on 0 flag 1"},
        {"a level chosen for a skill never learned",
         [] {
             return Bytes{18, 0, 7, 1, 0};
         },
         "<- 18 refused [skill-not-learned]: Ann has learned no skill under flag 7"},
        {"picking up what does not lie there", [] { return Bytes{7} + U32(600099); },
         "<- 7 refused [nothing-there]: nothing to pick up as object 600099"},
        {"using a carrot",
         [] {
             return Bytes{28, 2};
         },
         "<- 28 refused [no-use]: bag slot 2 holds Carrot, which has no use"},
        {"a carrot merged into the potions",
         [] {
             return Bytes{48, 8} + U16(2) + U16(1) + U16(1);
         },
         "<- 48/8 refused [slot-holds-other]: bag slot 1 holds Red Potion, not Carrot"},
        {"completing an exchange never begun",
         call([](CGameSession& s) { s.SendItemExchangeExecute(kBotBram); }),
         "<- 74/6 refused [nothing-there]: no exchange is open"},
        {"learning from a slot without a recipe",
         [] {
             return Bytes{78, 3, 0, 1, 2};
         },
         "<- 78/3/0 refused [slot-holds-other]: bag slot 2 holds Carrot, no recipe of book 1"},
    };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(15).empty());
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ann.Send(c.request()));
        EXPECT_TRUE(WaitLogged(c.logged)) << c.logged;
        if (!c.right) continue;
        ASSERT_TRUE(ann.Send(c.right()));
        EXPECT_TRUE(WaitLogged(c.taken)) << c.taken;
    }
}

TEST_F(QmServerRefusalTest, AnExchangeHoldsOffEveryOtherUseOfTheBagAndNPCs) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); })));
    ASSERT_TRUE(WaitLogged("<- 74/0 begins with Bram"));
    ASSERT_TRUE(ann.Send(Drop(0, 1)));
    EXPECT_TRUE(WaitLogged("<- 8 refused [in-trade]: Ann has an exchange open"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kBanker); })));
    EXPECT_TRUE(WaitLogged("<- 20 refused [in-trade]"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeOffer(kBotBram, 0, 6); })));
    EXPECT_TRUE(WaitLogged("<- 74/2 refused [amount-above-held]: 6 where bag slot 0 holds 5"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeMoney(kBotBram, 500); })));
    EXPECT_TRUE(WaitLogged("<- 74/3 refused [amount-above-held]: 500 where the purse holds 150"));
    // Once it is called off the bag is the player's again.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeCancel(kBotBram); })));
    ASSERT_TRUE(WaitLogged("<- 74/4 calls it off"));
    ASSERT_TRUE(ann.Send(Drop(0, 1)));
    EXPECT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 0"));
}

// A hostile client asks, in each state that forbids it, what a player in
// that state may not have: each request is refused with the state's rule.
TEST_F(QmServerRefusalTest, AHostileClientIsRefusedInEachForbiddenState) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    const Bytes warp = {60, 0, 2}, levelUp = {54};
    // Logged in, no character entered: no figures, queue, storage,
    // exchange, warp or level.
    ServerBot early;
    ASSERT_TRUE(early.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Early"));
    const std::pair<Bytes, const char*> notEntered[] = {
        {call([](CGameSession& s) { s.SendFightClubOpen(kMarshal); }), "<- 5/9/1 refused [not-in-field]"},
        {Bytes{5} + U32(kMarshal) + Bytes{9, 2, 0}, "<- 5/9/2 refused [not-in-field]"},
        {call([](CGameSession& s) { s.SendNpcTalk(kBanker); }), "<- 20 refused [not-in-field]"},
        {call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); }),
         "<- 74/0 refused [not-in-field]"},
        {warp, "<- 60/0 refused [not-in-field]"},
        {levelUp, "<- 54 refused [not-in-field]: no character has entered the field"},
    };
    for (const auto& [request, logged] : notEntered) {
        SCOPED_TRACE(logged);
        ASSERT_TRUE(early.Send(request));
        EXPECT_TRUE(WaitLogged(logged));
    }
    EXPECT_TRUE(early.ReceiveCode(106, 300).empty());

    // Of no club: no club's entry to the fight club, no club settings.
    ServerBot cole;
    ASSERT_NO_FATAL_FAILURE(EnterNew(cole, "Cole"));
    ASSERT_TRUE(cole.Send(Bytes{5} + U32(kMarshal) + Bytes{9, 2, 1} + U16(0)));
    EXPECT_TRUE(WaitLogged("<- 5/9/2 refused [no-club-rank]: Cole is in no club to enter with"));
    ASSERT_TRUE(cole.Send(call([](CGameSession& s) { s.SendClubSettings(1, 1, 2, "http://c", "Mine."); })));
    EXPECT_TRUE(WaitLogged("<- 61/3 refused [no-club-rank]: Cole is in no club"));
    EXPECT_TRUE(cole.ReceiveCode(106, 300).empty());

    // In an exchange: no warp, pick-up, purchase or other NPC.
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); })));
    ASSERT_TRUE(WaitLogged("<- 74/0 begins with Bram"));
    const std::pair<Bytes, const char*> inTrade[] = {
        {warp, "<- 60/0 refused [in-trade]: Ann has an exchange open"},
        {Bytes{7} + U32(600000), "<- 7 refused [in-trade]"},
        {Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(1), "<- 5/1/1 refused [in-trade]"},
        {call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); }), "<- 74/0 refused [in-trade]"},
    };
    for (const auto& [request, logged] : inTrade) {
        SCOPED_TRACE(logged);
        ASSERT_TRUE(ann.Send(request));
        EXPECT_TRUE(WaitLogged(logged));
    }
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendItemExchangeCancel(kBotBram); })));
    ASSERT_TRUE(WaitLogged("<- 74/4 calls it off"));
    // Without points or the money for it.
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendStatPointUp(3); })));
    EXPECT_TRUE(WaitLogged("<- 10 refused [no-points]"));
    ASSERT_TRUE(ann.Send(Bytes{5} + U32(kElder) + Bytes{1, 0}));
    ASSERT_TRUE(WaitLogged("<- 5/1/0 opens the list"));
    ASSERT_TRUE(ann.Send(Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(4)));
    EXPECT_TRUE(WaitLogged("<- 5/1/1 refused [cannot-pay]: a price of 200 where the purse holds 150"));

    // In a visual event (its field gone until the end report) and in a
    // waiting room: no drop, purchase, exchange or other room.
    const Bytes drop = Drop(0, 1), buy = Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(1),
                exchange = call([](CGameSession&s) { s.SendItemExchangeRequest(kBotBram); }),
                join = call([](CGameSession&s) { s.SendRoomJoin(1, 4, ""); });
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendNpcTalk(kSeer); })));
    ASSERT_FALSE(ann.ReceiveCode(68).empty());
    // Nor what needs the field though not a free hand: a bag move, a walk,
    // learning a skill.
    const Bytes move = Bytes{48, 8} + U16(2) + U16(3) + U16(1), walk = Bytes{84, 0, 1} + U16(13) + U16(12),
                learn = call([](CGameSession&s) { s.SendLearnSkill(3004201); });
    for (const Bytes& request : {drop, buy, exchange, join, move, walk, learn})
        ASSERT_TRUE(ann.Send(request));
    for (const char* name : {"8", "5/1/1", "74/0", "81/2", "48/8", "84", "23"})
        EXPECT_TRUE(WaitLogged(std::string("<- ") + name + " refused [in-event]: Ann plays a visual event"))
            << name;
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendEventState(0, 1, 0, nullptr, 0); })));
    ASSERT_FALSE(ann.ReceiveCode(21).empty());
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendMapReady(); })));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendNpcTalk(kUsher); })));
    ASSERT_TRUE(WaitLogged("<- 20 the TJS lobby"));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendTJSRoomCreate(1, "Mine", "", 4, 1, 99, 0, 1); })));
    ASSERT_TRUE(WaitLogged("<- 81/1 Mine"));
    for (const Bytes& request : {drop, buy, exchange, join}) ASSERT_TRUE(ann.Send(request));
    for (const char* name : {"8", "5/1/1", "74/0", "81/2"})
        EXPECT_TRUE(WaitLogged(std::string("<- ") + name + " refused [in-room]: Ann sits in a TJS room"))
            << name;
    // Out of the room the player is free again.
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendWaitRoomLeave(1); })));
    ASSERT_TRUE(WaitLogged("<- 81/3/3 leaves"));
    ASSERT_TRUE(ann.Send(drop));
    EXPECT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 0"));
}

// A hostile client takes the log-in's steps again or before their turn: on
// the log-in connection once it has its key, on a game connection logged in
// and with a character in the field. Each is refused with its rule, a code
// the server does not serve reaches no feature, and the connection goes on
// under its key, its character as it was.
TEST_F(QmServerRefusalTest, AHostileClientIsRefusedEachLogInStepOutOfItsTurn) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    const Bytes version = call([](CGameSession&s) { s.SendFirstRequest(); }), ticket = {16, 7, 5, 'K'},
                logIn = {3, 'E', 0, 0}, newAccount = {2, 'E', 0}, accountFree = {4, 'E', 0},
                newPassword = {38, 'E', 0}, mapReady = {57},
                enter = call([](CGameSession&s) { s.SendCharSelect("Ann"); }),
                make = call([](CGameSession&s) { s.RequestCharCreate(2000001, "Ann2"); }),
                remove = call([](CGameSession&s) { s.RequestCharDelete("Ann", ""); });
    // The log-in connection, keyed by its version.
    ServerBot login;
    ASSERT_TRUE(login.Connect(CServerHall::OwnAddress(), m_server->Port()));
    ASSERT_TRUE(login.ReadGreeting());
    ASSERT_TRUE(login.Send(version));
    const Bytes key = login.ReceiveCode(0);
    ASSERT_GE(key.size(), 2u);
    CPacketReader keyBody(key.data() + 2, key.size() - 2);
    const std::optional<CCipherSetup> setup = ParseKeySetup(keyBody);
    ASSERT_TRUE(setup && login.Link().SetCipher(int(setup->m_maskFunction), setup->m_key));
    // A game connection logged in, no character entered.
    ServerBot early;
    ASSERT_TRUE(early.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Early"));
    // A character in the field.
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(15).empty());

    const struct {
        ServerBot* bot;
        Bytes request;
        const char* logged;
    } cases[] = {
        {&login, version, "<- 0 refused [out-of-order]: the connection's key is set already"},
        {&login, ticket, "<- 16 refused [out-of-order]: the connection's key is set already"},
        {&login, logIn, "<- 3 refused [out-of-order]: no ticket opened a game connection"},
        {&login, newAccount, "<- 2 refused [out-of-order]: no ticket opened a game connection"},
        {&login, enter, "<- 43 refused [out-of-order]: no account is logged in"},
        {&login, mapReady, "<- 57 refused [not-in-field]: no character has entered the field"},
        {&early, logIn, "<- 3 refused [out-of-order]: an account is logged in on this connection"},
        {&early, accountFree, "<- 4 refused [out-of-order]: an account is logged in on this connection"},
        {&early, newPassword, "<- 38 refused [out-of-order]: an account is logged in on this connection"},
        {&early, mapReady, "<- 57 refused [not-in-field]: no character has entered the field"},
        {&ann, version, "<- 0 refused [out-of-order]: the connection's key is set already"},
        {&ann, ticket, "<- 16 refused [out-of-order]: the connection's key is set already"},
        {&ann, make, "<- 44 refused [in-field]: Ann is in the field"},
        {&ann, remove, "<- 45 refused [in-field]: Ann is in the field"},
        {&ann, enter, "<- 43 refused [in-field]: Ann is in the field"},
        {&ann, mapReady, "<- 57 refused [out-of-order]: Ann's map is ready already"},
        {&ann, Bytes{200, 1, 2}, "<- 200 refused [not-served]: the server takes no request 200"},
    };
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (const std::string& line : m_server->LogLines()) n += line.find(text) != std::string::npos;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        const size_t before = count(c.logged);
        ASSERT_TRUE(c.bot->Send(c.request));
        for (int waited = 0; count(c.logged) == before && waited < qmtest::kAnswerMs; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(count(c.logged), before + 1);
    }
    // Nothing of it answered: no new key, no character list, no second entry.
    for (ServerBot* bot : {&login, &early, &ann})
        for (const uint8_t code : {uint8_t(0), uint8_t(107), uint8_t(21)})
            EXPECT_TRUE(bot->ReceiveCode(code, 300).empty()) << int(code);
    // The character goes on under its key with its bag.
    ASSERT_TRUE(ann.Send(Drop(0, 1)));
    EXPECT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 0"));
    EXPECT_FALSE(m_server->Logged("<- 44 Ann2"));
}

// An offer that leaves its slot while the exchange is open ends it for both
// sides: completing it afterwards finds nothing open, and the partner's
// goods stay his.
TEST_F(QmServerRefusalTest, AnExchangeEndsWhenAnOfferedItemMoves) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(15).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeOffer(kBotBram, 0, 5); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeConfirm(kBotBram); })));
    ASSERT_TRUE(WaitLogged("<- 74/5 confirms"));
    // The offered herbs move to slot 9: taken, and the exchange ends (66/4, result 0).
    ASSERT_TRUE(ann.Send(Bytes{48, 8} + U16(0) + U16(9) + U16(5)));
    EXPECT_TRUE(WaitLogged("the exchange with Bram ends: the offered Wild Herb moved from slot 0 (48/8)"));
    Bytes ended;
    while (!(ended = ann.ReceiveCode(66)).empty() && ended[1] != 4) {
    }
    EXPECT_EQ(ended, (Bytes{66, 4, 0, 0}));
    EXPECT_TRUE(WaitLogged("<- 48/8 moves 5 Wild Herb from slot 0 to 9"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendItemExchangeExecute(kBotBram); })));
    EXPECT_TRUE(WaitLogged("<- 74/6 refused [nothing-there]: no exchange is open"));
    EXPECT_FALSE(m_server->Logged("takes what Bram offered"));
    // The bag is the player's again.
    ASSERT_TRUE(ann.Send(Drop(9, 1)));
    EXPECT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 9"));
}

// A hostile client asks what the player's place or purse forbids: a walk off
// the map or past one report's step, a character deleted while it plays, a
// price agreed with one keeper paid at another's counter, a game of gambambo
// paid without a stake, a room beyond its levels or bet, partners and warps
// out of reach, and requests of services the world does not keep. Each is
// refused with its rule, and the place, bag and purse stay as they were.
TEST_F(QmServerRefusalTest, AHostileClientIsRefusedWhatItsPlaceAndPurseForbid) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    auto report = [](uint16_t x, uint16_t y) { return Bytes{51} + U16(x) + U16(y) + Bytes{0, 1}; };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(15).empty());
    const std::pair<Bytes, const char*> cases[] = {
        // The walk: a tile of the map, walked on, within a report's step.
        {report(60000, 60000), "<- 51 refused [off-map]: the map has no tile 60000,60000"},
        {Bytes{84, 0, 1} + U16(60000) + U16(60000),
         "<- 84 refused [off-map]: the map has no tile 60000,60000"},
        {report(9, 21), "<- 51 refused [off-map]: no one walks on the tile 9,21"},
        {report(30, 12),
         "<- 51 refused [walk-step]: the tile 30,12 is 18 tiles from the player at 12,12 (12 at the most)"},
        {Bytes{84, 0, 1} + U16(12) + U16(80),
         "<- 84 refused [walk-step]: the tile 12,80 is 68 tiles from the player at 12,12"},
        {report(13, 12), "<- 51 13 12"},
        // Services the world does not keep, and those the client asks of every world.
        {Bytes{5} + U32(kBanker) + Bytes{6, 77},
         "<- 5/6/77 refused [not-served]: the storage has no action 77"},
        {Bytes{5} + U32(kMarshal) + Bytes{9, 77}, "<- 5/9/77 refused [not-served]"},
        {Bytes{72, 0}, "<- 72/0 refused [not-served]: the world has no fortress"},
        {call([](CGameSession& s) { s.SendPetInfoRequest(); }), "<- 69/1/0 pet record: no pet in this world"},
        {call([](CGameSession& s) { s.SendUserStoreOpen(kElder); }), "<- 67 Elder keeps no stall"},
        // The amount box offers none to all of a stack: all moves it, none changes nothing.
        {Bytes{48, 8} + U16(2) + U16(2) + U16(1), "<- 48/8 moves 1 Carrot from slot 2 to 3"},
        {Bytes{48, 8} + U16(0) + U16(0) + U16(0), "<- 48/8 splits none of slot 0"},
        // One item is mended once, however often its slot is named.
        {call([](CGameSession& s) { s.SendNpcRepairOpen(kTinker); }), "<- 5/3/0 opens the list"},
        {call([](CGameSession& s) {
             const uint16_t keys[] = {0, 0};
             const uint8_t kinds[] = {0, 0};
             s.SendNpcRepair(kTinker, 0, keys, kinds, 2);
         }),
         "<- 5/3/1 refused [slot-twice]: bag slot 0 is named twice"},
        // A skill on no one there, or on an NPC beyond its reach.
        {Bytes{19, 1, 0} + U32(424242), "<- 19 refused [nothing-there]: no character 424242 in the field"},
        {Bytes{19, 1, 0} + U32(kHermit),
         "<- 19 refused [out-of-reach]: character 500004 at 80,80 is 68 tiles from the player at 13,12"},
        // The lobbies open through their keepers only.
        {call([](CGameSession& s) { s.SendRoomListRequest(1); }),
         "<- 81/0 refused [not-open]: no keeper of the TJS lobby was talked to"},
        {call([](CGameSession& s) { s.SendRoomJoin(2, 1, ""); }),
         "<- 81/2 refused [not-open]: no keeper of the CTF lobby was talked to"},
        {call([](CGameSession& s) { s.SendNpcTalk(kUsher); }), "<- 20 the TJS lobby"},
        {call([](CGameSession& s) { s.SendNpcTalk(kBellman); }), "<- 20 the CTF lobby"},
        // Rooms of other levels, or of a bet above the purse.
        {call([](CGameSession& s) { s.SendRoomJoin(1, 2, ""); }),
         "<- 81/2 refused [level-range]: level 3 where room 2 takes 10-20"},
        {call([](CGameSession& s) { s.SendRoomJoin(2, 1, ""); }),
         "<- 81/2 refused [cannot-pay]: a price of 500 where the purse holds 150"},
        {call([](CGameSession& s) { s.SendTJSRoomCreate(1, "High", "", 4, 10, 20, 0, 1); }),
         "<- 81/1 refused [level-range]: level 3 where the new room would take 10-20"},
        {call([](CGameSession& s) { s.SendCTFRoomCreate(2, "Rich", "", 16, 1, 99, 0, 500, 0); }),
         "<- 81/1 refused [cannot-pay]: a price of 500 where the purse holds 150"},
        // A price agreed with the Elder is his alone: the Tinker keys his own goods.
        {Bytes{5} + U32(kHermit) + Bytes{128, 3}, "<- 5/128/3 refused [npc-out-of-reach]: Hermit at 80,80"},
        {Bytes{5} + U32(kElder) + Bytes{1, 0}, "<- 5/1/0 opens the list"},
        {Bytes{5} + U32(kElder) + Bytes{128, 0} + U32(50) + U16(1) + U16(0) + U16(1),
         "<- 5/128/0 offers for"},
        {Bytes{5} + U32(kElder) + Bytes{128, 2} + U32(38), "<- 5/128/2 asks 38"},
        {Bytes{5} + U32(kElder) + Bytes{128, 1}, "<- 5/128/1 takes the offer of 38"},
        {Bytes{5} + U32(kTinker) + Bytes{1, 0}, "<- 5/1/0 opens the list"},
        {Bytes{5} + U32(kTinker) + Bytes{1, 1, 1} + U16(1) + U16(0) + U16(1),
         "<- 5/1/1 refused [nothing-there]: a purchase at NPC 500008 at the price agreed with NPC 500002"},
        // The shop's window went to the Tinker: back at the Elder's, the price agreed stands.
        {Bytes{5} + U32(kElder) + Bytes{1, 1, 1} + U16(1) + U16(0) + U16(1),
         "<- 5/1/1 refused [not-open]: the shop of NPC 500002 is not open"},
        {Bytes{5} + U32(kElder) + Bytes{1, 0}, "<- 5/1/0 opens the list"},
        {Bytes{5} + U32(kElder) + Bytes{1, 1, 1} + U16(1) + U16(0) + U16(1),
         "<- 5/1/1 buys 1 Red Potion for 38"},
        // Gambambo pays out only a round played for a stake, with a partner in sight.
        {call([](CGameSession& s) { s.SendGambamboInvite(kBotFar); }),
         "<- 78/1/0 refused [out-of-reach]: player 700001 at 90,90 is off the screen of the player at 13,12 "
         "(155 tiles across it, 1 down it; 42 and 64 at the most)"},
        {call([](CGameSession& s) { s.SendGambamboInvite(kBotBram); }), "<- 78/1/0 invites player 700000"},
        {call([](CGameSession& s) { s.SendGambamboChoice(0); }),
         "<- 78/1/6 refused [no-stake]: a choice before the round is ready"},
        {call([](CGameSession& s) { s.SendGambamboReady(); }),
         "<- 78/1/5 refused [no-stake]: ready with nothing staked and no bet"},
        {call([](CGameSession& s) { s.SendGambamboChoice(1); }),
         "<- 78/1/6 refused [no-stake]: a choice before the round is ready"},
        {call([](CGameSession& s) { s.SendGambamboLeave(); }), "<- 78/1/7 leaves the game"},
        // The exchange: a partner in sight, completed once confirmed, unchanged after.
        {call([](CGameSession& s) { s.SendItemExchangeRequest(kBotFar); }),
         "<- 74/0 refused [out-of-reach]: Far at 90,90 is off the screen of the player at 13,12"},
        {call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); }), "<- 74/0 begins with Bram"},
        {call([](CGameSession& s) { s.SendItemExchangeExecute(kBotBram); }),
         "<- 74/6 refused [not-confirmed]: Ann has not confirmed the exchange"},
        {call([](CGameSession& s) { s.SendItemExchangeConfirm(kBotBram); }), "<- 74/5 confirms"},
        {call([](CGameSession& s) { s.SendItemExchangeOffer(kBotBram, 0, 1); }),
         "<- 74/2 refused [confirmed]: Ann has confirmed the exchange already"},
        {call([](CGameSession& s) { s.SendItemExchangeCancel(kBotBram); }), "<- 74/4 calls it off"},
        // A warp from the Guide's list, to a point it shows, on the ground.
        {Bytes{60, 1, 1}, "<- 60/1 refused [not-open]: warp to 1/1 with no warp list open"},
        {call([](CGameSession& s) { s.SendNpcTalk(kGuide); }), "<- 20 Guide opens the warp list"},
        {Bytes{60, 1, 3}, "<- 60/1 refused [nothing-there]: warp to 1/3: no open point of the list"},
        {Bytes{60, 1, 2}, "<- 60/1 refused [off-map]: warp to 1/2: the map has no walkable tile 9,21"},
        {Bytes{60, 1, 1}, "<- 60/1 warp to 1/1"},
        {Bytes{60, 1, 1}, "<- 60/1 refused [not-in-field]"},
    };
    for (const auto& [request, logged] : cases) {
        SCOPED_TRACE(logged);
        ASSERT_TRUE(ann.Send(request));
        EXPECT_TRUE(WaitLogged(logged));
    }
    EXPECT_FALSE(m_server->Logged("buys 1 Leather Cap"));
    EXPECT_FALSE(m_server->Logged("wins"));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendMapReady(); })));
    ASSERT_TRUE(ann.Send(Bytes{60, 1, 1}));
    EXPECT_TRUE(WaitLogged("<- 60/1 refused [not-open]: warp to 1/1 with no warp list open"));

    // A second log-in of the account ends the first one's play (message 2,
    // result 27: the client closes); the character plays on the new one with
    // its bag as it was.
    ServerBot again;
    ASSERT_TRUE(again.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
    const Bytes ended = ann.ReceiveCode(2);
    ASSERT_GE(ended.size(), 2u);
    EXPECT_EQ(ended[1], 27);
    EXPECT_TRUE(ann.WaitClosed());
    bool entered = false;
    for (int tries = 0; tries < 100 && !entered; ++tries) entered = again.Enter("Ann");
    ASSERT_TRUE(entered);
    ASSERT_TRUE(again.Send(Drop(0, 1)));
    EXPECT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 0 at 12,12"));

    // A character whose map is still loading does not walk.
    ServerBot dora;
    ASSERT_TRUE(dora.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Dora"));
    ASSERT_TRUE(dora.Send(call([](CGameSession& s) { s.RequestCharCreate(2000001, "Dora"); })));
    ASSERT_FALSE(dora.ReceiveCode(107).empty());
    ASSERT_TRUE(dora.Send(call([](CGameSession& s) { s.SendCharSelect("Dora"); })));
    ASSERT_FALSE(dora.ReceiveCode(21).empty());
    ASSERT_TRUE(dora.Send(report(13, 12)));
    EXPECT_TRUE(WaitLogged("<- 51 refused [not-in-field]: Dora's map is not ready"));
    ASSERT_TRUE(dora.Send(Bytes{84, 0, 1} + U16(13) + U16(12)));
    EXPECT_TRUE(WaitLogged("<- 84 refused [not-in-field]: Dora's map is not ready"));
}

// A hostile client plays gambambo with another player in each state that
// forbids a step: no partner there, an invitation not made, a partner or a
// player in a game already, ready or a choice with nothing staked, a stake
// changed once ready or once the round is played, a stake or a bet gone
// before the round starts, a second choice, a partner out of reach. Each is
// refused with its rule; nothing is taken or paid out for it.
TEST_F(QmServerRefusalTest, AHostileClientIsRefusedEachStepOfAGameWithAPlayerItsStateForbids) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    ServerBot ann, ben, cid;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(EnterNew(ben, "Ben"));
    ASSERT_NO_FATAL_FAILURE(EnterNew(cid, "Cid"));
    const uint32_t annId = ann.CharId(), benId = ben.CharId(), cidId = cid.CharId();
    const Bytes annReady = call([](CGameSession&s) { s.SendGambamboReady(); }),
                benReady = call([](CGameSession&s) { s.SendGambamboReady(); }),
                benBet = call([](CGameSession&s) { s.SendGambamboBet(100); }),
                annStake = call([](CGameSession&s) { s.SendGambamboPutItem(0, 0, 1); }),
                invite = call([&](CGameSession&s) { s.SendGambamboInvite(benId); }),
                accept = call([&](CGameSession&s) { s.SendGambamboInviteAnswer(annId, 1); });
    const struct {
        ServerBot* bot;
        Bytes request;
        const char* logged;
    } cases[] = {
        {&ann, call([](CGameSession& s) { s.SendGambamboInvite(424242); }),
         "<- 78/1/0 refused [nothing-there]: no player 424242 in the field to invite"},
        {&ann, call([&](CGameSession& s) { s.SendGambamboInvite(annId); }),
         "<- 78/1/0 refused [nothing-there]: no player"},
        {&ben, accept, "<- 78/1/1 refused [nothing-there]: no invitation of player"},
        {&ann, annStake, "<- 78/1/2 refused [nothing-there]: no game is open"},
        {&ann, invite, "<- 78/1/0 invites Ben"},
        {&cid, call([&](CGameSession& s) { s.SendGambamboInviteAnswer(annId, 1); }),
         "<- 78/1/1 refused [nothing-there]: no invitation of player"},
        {&ben, accept, "<- 78/1/1 accepts Ann's invitation: the game begins"},
        {&ben, accept, "<- 78/1/1 refused [nothing-there]: no invitation of player"},
        // Either side of a game is asked to no other, nor asks one.
        {&cid, call([&](CGameSession& s) { s.SendGambamboInvite(benId); }),
         "<- 78/1/0 refused [in-game]: Ben plays gambambo already"},
        {&ann, call([&](CGameSession& s) { s.SendGambamboInvite(cidId); }),
         "<- 78/1/0 refused [in-game]: Ann plays gambambo already"},
        {&ann, call([](CGameSession& s) { s.SendGambamboInvite(kBotBram); }),
         "<- 78/1/0 refused [in-game]: Ann plays gambambo already"},
        // Ready and a choice wait for both sides' stakes and readiness.
        {&ann, annReady, "<- 78/1/5 refused [no-stake]: Ann has staked nothing and bet nothing"},
        {&ann, call([](CGameSession& s) { s.SendGambamboPutItem(0, 5, 1); }),
         "<- 78/1/2 refused [slot-out-of-range]: stake slot 5 past the last, 4"},
        {&ann, call([](CGameSession& s) { s.SendGambamboPutItem(0, 0, 6); }),
         "<- 78/1/2 refused [amount-above-held]: 6 where bag slot 0 holds 5"},
        {&ann, annStake, "<- 78/1/2 stakes bag slot 0 x1"},
        {&ann, annReady, "<- 78/1/5 refused [no-stake]: Ben has staked nothing and bet nothing"},
        {&ben, call([](CGameSession& s) { s.SendGambamboBet(500); }),
         "<- 78/1/4 refused [cannot-pay]: a price of 500 where the purse holds 150"},
        {&ben, benBet, "<- 78/1/4 bets 100"},
        {&ann, call([](CGameSession& s) { s.SendGambamboChoice(0); }),
         "<- 78/1/6 refused [no-stake]: a choice before the round is ready"},
        {&ann, annReady, "<- 78/1/5 ready; Ben has yet to be"},
        {&ann, call([](CGameSession& s) { s.SendGambamboTakeItem(0); }),
         "<- 78/1/3 refused [confirmed]: Ann is ready: the stakes stand"},
        // The staked herbs leave the bag before Ben is ready: no round.
        {&ann, Drop(0, 5), "<- 8 drops 5 Wild Herb from slot 0"},
        {&ben, benReady,
         "<- 78/1/5 refused [nothing-there]: Ann's staked Wild Herb is no longer in bag slot 0: the round "
         "does not start"},
        {&ann, call([](CGameSession& s) { s.SendGambamboPutItem(1, 0, 1); }),
         "<- 78/1/2 stakes bag slot 1 x1"},
        // Ben's bet spent on potions before the round: no round.
        {&ann, annReady, "<- 78/1/5 ready; Ben has yet to be"},
        {&ben, Bytes{5} + U32(kElder) + Bytes{1, 0}, "<- 5/1/0 opens the list"},
        {&ben, Bytes{5} + U32(kElder) + Bytes{1, 1, 0} + U16(1) + U16(0) + U16(2),
         "<- 5/1/1 buys 2 Red Potion for 100"},
        {&ben, benReady,
         "<- 78/1/5 refused [cannot-pay]: Ben's purse holds less than the bet of 100: the round does not "
         "start"},
        {&ben, call([](CGameSession& s) { s.SendGambamboBet(50); }), "<- 78/1/4 bets 50"},
        {&ann, annReady, "<- 78/1/5 ready; Ben has yet to be"},
        {&ben, benReady, "<- 78/1/5 ready; Ann too: the stakes and bets are taken"},
        // The round is played: its stakes stand, one choice a side.
        {&ben, benBet, "<- 78/1/4 refused [confirmed]: the round is played: the stakes are taken"},
        {&ann, call([](CGameSession& s) { s.SendGambamboChoice(3); }),
         "<- 78/1/6 refused [not-served]: choice 3 past the three, 0-2"},
        {&ann, call([](CGameSession& s) { s.SendGambamboChoice(0); }), "<- 78/1/6 chooses 0; Ben has yet to"},
        {&ann, call([](CGameSession& s) { s.SendGambamboChoice(1); }),
         "<- 78/1/6 refused [confirmed]: Ann has chosen this round already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ASSERT_TRUE(c.bot->Send(c.request));
        EXPECT_TRUE(WaitLogged(c.logged));
    }
    EXPECT_FALSE(m_server->Logged(" wins"));
    // Ben walks off Ann's screen: the game ends for both, and its next step
    // finds none; an invitation from there, or an answer to one made before
    // the walk, is refused out of reach.
    ASSERT_NO_FATAL_FAILURE(WalkTo(ben, 12, 12, 36, 36));
    EXPECT_TRUE(WaitLogged("the gambambo game with Ann ends: Ben walked to 36,36, off the screen of Ann"));
    ASSERT_TRUE(ben.Send(call([](CGameSession& s) { s.SendGambamboChoice(2); })));
    EXPECT_TRUE(WaitLogged("<- 78/1/6 refused [nothing-there]: no game is open"));
    ASSERT_TRUE(ann.Send(invite));
    EXPECT_TRUE(WaitLogged(
        "<- 78/1/0 refused [out-of-reach]: Ben at 36,36 is off the screen of the player at 12,12"));
    ASSERT_TRUE(cid.Send(call([&](CGameSession& s) { s.SendGambamboInvite(annId); })));
    ASSERT_TRUE(WaitLogged("<- 78/1/0 invites Ann"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(cid, 12, 12, 36, 36));
    ASSERT_TRUE(ann.Send(call([&](CGameSession& s) { s.SendGambamboInviteAnswer(cidId, 1); })));
    EXPECT_TRUE(WaitLogged(
        "<- 78/1/1 refused [out-of-reach]: Cid at 36,36 is off the screen of the player at 12,12"));
    // The stakes of the round walked out of came back: Ann's potions are both in their slot.
    ASSERT_TRUE(ann.Send(Drop(1, 2)));
    EXPECT_TRUE(WaitLogged("<- 8 drops 2 Red Potion from slot 1"));
}

// A world of its own for each: money moved to the storage or back never
// takes a sum past the most a purse holds (refused, and both stay as they
// were), and the dead act on nothing. Each request is refused with its rule.
TEST(QmServerOwnWorldRefusalTest, EachWorldRefusesWhatItsCharacterMayNotDo) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    struct Case {
        const char* what;
        std::string world;
        std::vector<Bytes> requests;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"a purse at the most it holds",
         "world 1 Quill\nmap 1 12 12\nstatus money 4294967295\nstatus stored-money 1000\n"
         "walker npc 2205800 Banker 13 12\ntalk Banker storage\n",
         {call([](CGameSession& s) { s.SendDepositOpen(kBanker); }),
          call([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }),
          call([](CGameSession& s) { s.SendDepositMoney(kBanker, 4294967100u); })},
         {"<- 5/6/5 refused [too-much]: 4294967100 more would take the stored money past 4294967295"}},
        {"a dead character",
         std::string(kWorld) + "status life 0 200\n",
         {Bytes{28, 1}, Drop(0, 1), call([](CGameSession& s) { s.SendNpcTalk(kBanker); }),
          Bytes{48, 8} + U16(0) + U16(9) + U16(1),
          call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); }), Bytes{60, 0, 2},
          Bytes{84, 0, 1} + U16(13) + U16(12), Bytes{54}},
         {"<- 28 refused [dead]: Ann is dead", "<- 8 refused [dead]", "<- 20 refused [dead]",
          "<- 48/8 refused [dead]: Ann is dead", "<- 74/0 refused [dead]: Ann is dead",
          "<- 60/0 refused [dead]: Ann is dead", "<- 84 refused [dead]: Ann is dead",
          "<- 54 refused [dead]: Ann is dead"}},
    };
    g_config.m_clientVersion = CLIENT_VERSION;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::optional<CServerWorld> parsed = CServerWorld::Parse(c.world, &error);
        ASSERT_TRUE(parsed) << error;
        CQmServer server(*parsed, 7);
        ASSERT_TRUE(server.Start(0, &error)) << error;
        ServerBot ann;
        ASSERT_TRUE(ann.LogIn(CServerHall::OwnAddress(), server.Port(), "account Ann"));
        ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.RequestCharCreate(2000001, "Ann"); })));
        ASSERT_FALSE(ann.ReceiveCode(107).empty());
        ASSERT_TRUE(ann.Enter("Ann"));
        ASSERT_FALSE(ann.ReceiveCode(8).empty());
        for (const Bytes& request : c.requests) ASSERT_TRUE(ann.Send(request));
        for (const std::string& text : c.logged) {
            bool logged = server.Logged(text);
            for (int waited = 0; !logged && waited < 2000; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                logged = server.Logged(text);
            }
            EXPECT_TRUE(logged) << text;
        }
        server.Stop();
    }
}

// A lawful deal walked out of at each of its steps: walking out of the
// partner's (or the keeper's) reach ends it for both as its cancel does, the
// client told (the deal's own close, and a notice why); what the game had
// taken comes back; its next step finds nothing open. A deal between players
// is held while each sees the other on the larger screen: 22 tiles down and
// 22 across the map is past its edge. A keeper stays in reach as far as his
// services ask (56 tiles on either axis); the storage's window closes with
// the map, the one server message it closes on.
TEST_F(QmServerRefusalTest, ADealWalkedOutOfAtEachStepEndsAsItsCancelDoes) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    const Bytes beginExchange = call([](CGameSession&s) { s.SendItemExchangeRequest(kBotBram); }),
                invite = call([](CGameSession&s) { s.SendGambamboInvite(kBotBram); }),
                stake = call([](CGameSession&s) { s.SendGambamboPutItem(0, 0, 1); });
    struct Case {
        const char* what;
        std::vector<std::pair<Bytes, const char*>> steps;
        uint8_t code;  // the close the client gets
        Bytes close;
        const char* ended;  // the server's line
        Bytes next;         // the deal's next step, refused (none: nothing to ask)
        const char* refused;
        bool stakeBack = false;  // the herb staked comes back to its slot
        // Where the player walks to: a close that changes the map takes no
        // step after it, so those walks end on the tile it changed at.
        uint16_t farX = 36, farY = 36;
    };
    const Bytes exchangeEnds = {66, 4, 0, 0}, gameEnds = {36, 1, 7}, shopHides = {42, 2},
                mapChange;  // any map change
    const char* exchangeEnded = "the exchange with Bram ends: Ann walked";
    const char* gameEnded = "the gambambo game with Bram ends: the player walked";
    const Bytes complete = call([](CGameSession&s) { s.SendItemExchangeExecute(kBotBram); }),
                choose = call([](CGameSession&s) { s.SendGambamboChoice(0); });
    const char* noExchange = "<- 74/6 refused [nothing-there]: no exchange is open";
    const char* noGame = "<- 78/1/6 refused [nothing-there]: no game is open";
    const Case cases[] = {
        {"an exchange begun",
         {{beginExchange, "<- 74/0 begins with Bram"}},
         66,
         exchangeEnds,
         exchangeEnded,
         complete,
         noExchange},
        {"an exchange with an offer",
         {{beginExchange, "<- 74/0 begins with Bram"},
          {call([](CGameSession& s) { s.SendItemExchangeOffer(kBotBram, 0, 1); }), "<- 74/2 offers 1"}},
         66,
         exchangeEnds,
         exchangeEnded,
         complete,
         noExchange},
        {"an exchange with money",
         {{beginExchange, "<- 74/0 begins with Bram"},
          {call([](CGameSession& s) { s.SendItemExchangeMoney(kBotBram, 10); }), "<- 74/3 offers 10"}},
         66,
         exchangeEnds,
         exchangeEnded,
         complete,
         noExchange},
        {"an exchange confirmed",
         {{beginExchange, "<- 74/0 begins with Bram"},
          {call([](CGameSession& s) { s.SendItemExchangeConfirm(kBotBram); }), "<- 74/5 confirms"}},
         66,
         exchangeEnds,
         exchangeEnded,
         complete,
         noExchange},
        {"a game of gambambo begun",
         {{invite, "<- 78/1/0 invites"}},
         36,
         gameEnds,
         gameEnded,
         choose,
         noGame},
        {"a game with a stake",
         {{invite, "<- 78/1/0 invites"}, {stake, "<- 78/1/2 stakes bag slot 0 x1"}},
         36,
         gameEnds,
         gameEnded,
         choose,
         noGame},
        {"a game with a bet",
         {{invite, "<- 78/1/0 invites"},
          {call([](CGameSession& s) { s.SendGambamboBet(10); }), "<- 78/1/4 bets 10"}},
         36,
         gameEnds,
         gameEnded,
         choose,
         noGame},
        {"a game whose stakes are taken",
         {{invite, "<- 78/1/0 invites"},
          {stake, "<- 78/1/2 stakes bag slot 0 x1"},
          {call([](CGameSession& s) { s.SendGambamboReady(); }), "<- 78/1/5 ready"}},
         36,
         gameEnds,
         gameEnded,
         choose,
         noGame,
         true},
        {"a waiting room",
         {{call([](CGameSession& s) { s.SendNpcTalk(kUsher); }), "<- 20 the TJS lobby"},
          {call([](CGameSession& s) { s.SendTJSRoomCreate(1, "Mine", "", 4, 1, 99, 0, 1); }),
           "<- 81/1 Mine"}},
         37,
         WriteWaitRoomLeft(1, "Ann"),
         "leaves the TJS room: Ann walked out of Usher's reach",
         call([](CGameSession& s) { s.SendRoomListRequest(1); }),
         "<- 81/0 refused [not-open]: no keeper of the TJS lobby was talked to",
         false,
         80,
         80},
        {"a game after a choice",
         {{invite, "<- 78/1/0 invites"},
          {call([](CGameSession& s) { s.SendGambamboPutItem(1, 0, 1); }), "<- 78/1/2 stakes bag slot 1 x1"},
          {call([](CGameSession& s) { s.SendGambamboReady(); }), "<- 78/1/5 ready"},
          {choose, "<- 78/1/6 chooses 0"}},
         36,
         gameEnds,
         gameEnded,
         choose,
         noGame},
        {"a shop's list open with a deal on its goods",
         {{Bytes{5} + U32(kElder) + Bytes{1, 0}, "<- 5/1/0 opens the list"},
          {Bytes{5} + U32(kElder) + Bytes{128, 0} + U32(50) + U16(1) + U16(0) + U16(1),
           "<- 5/128/0 offers for"}},
         42,
         shopHides,
         "leaves NPC 500002: Ann at 72,72, out of Elder's reach",
         Bytes{5} + U32(kElder) + Bytes{128, 2} + U32(38),
         "<- 5/128/2 refused [not-open]: the shop of NPC 500002 is not open",
         false,
         80,
         80},
        {"a storage asking its fee",
         {{call([](CGameSession& s) { s.SendNpcTalk(kBanker); }), "<- 20 the storage"}},
         21,
         mapChange,
         "leaves the storage: Ann at 72,72, out of Banker's reach",
         call([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }),
         "<- 5/6/1 refused [not-open]: pays the fee with the storage not open",
         false,
         72,
         72},
        {"a storage open",
         {{call([](CGameSession& s) { s.SendNpcTalk(kBanker); }), "<- 20 the storage"},
          {call([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }), "<- 5/6/1 pays the fee"}},
         21,
         mapChange,
         "leaves the storage: Ann at 72,72, out of Banker's reach",
         call([](CGameSession& s) { s.SendDepositWithdraw(kBanker, 1, 1); }),
         "<- 5/6/4 refused [not-open]: the storage is not open",
         false,
         72,
         72},
        {"the club's storage open",
         {{call([](CGameSession& s) { s.SendClubDepositOpen(kSteward, 0, false); }), "opens the storage"}},
         21,
         mapChange,
         "closes the club storage: Ann at 72,72, out of Steward's reach",
         call([](CGameSession& s) { s.SendClubDepositItemIn(kSteward, 0, false, 0, 1); }),
         "<- 5/7/4 refused [not-open]: the club storage is not open",
         false,
         72,
         72},
    };
    auto count = [this](const std::string& text) { return CountLogged(text); };
    auto waitCount = [this](const std::string& text, long atLeast) { return WaitCountLogged(text, atLeast); };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [request, logged] : c.steps) {
            const long before = count(logged);
            ASSERT_TRUE(ann.Send(request));
            ASSERT_TRUE(waitCount(logged, before + 1)) << logged;
        }
        const long ended = count(c.ended), refused = c.refused ? count(c.refused) : 0;
        ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 12, 12, c.farX, c.farY));
        // The deal's close, after what the deal sent while it stood; then the notice why.
        Bytes m = ann.ReceiveCode(c.code);
        while (!m.empty() && !c.close.empty() && m != c.close) m = ann.ReceiveCode(c.code);
        EXPECT_FALSE(m.empty());
        if (!c.close.empty()) {
            EXPECT_EQ(m, c.close);
        }
        // A window closed with the map: the notice shows once the map is
        // loaded again where he stands.
        if (c.code == 21) {
            ASSERT_TRUE(ann.Send(Bytes{57}));
        }
        const Bytes told = ann.ReceiveCode(10);
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told[1], 17);
        EXPECT_TRUE(waitCount(c.ended, ended + 1)) << c.ended;
        ASSERT_NO_FATAL_FAILURE(WalkTo(ann, c.farX, c.farY, 12, 12));
        if (c.refused) {
            ASSERT_TRUE(ann.Send(c.next));
            EXPECT_TRUE(waitCount(c.refused, refused + 1)) << c.refused;
        }
        if (c.stakeBack) {
            const long dropped = count("<- 8 drops 5 Wild Herb from slot 0");
            ASSERT_TRUE(ann.Send(Drop(0, 5)));
            EXPECT_TRUE(waitCount("<- 8 drops 5 Wild Herb from slot 0", dropped + 1));
        }
    }
}

// A game of gambambo between two players walked out of at each of its
// steps: once the walker is off the other's screen the server ends it for
// both (36/1/7 and a notice why to each), a round whose stakes were taken
// gives them back, and its next step finds no game.
TEST_F(QmServerRefusalTest, AGameWithAPlayerWalkedOutOfAtEachStepEndsForBoth) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    ServerBot ann, ben;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(EnterNew(ben, "Ben"));
    const uint32_t annId = ann.CharId(), benId = ben.CharId();
    const Bytes stake = call([](CGameSession&s) { s.SendGambamboPutItem(0, 0, 1); }),
                bet = call([](CGameSession&s) { s.SendGambamboBet(10); }),
                ready = call([](CGameSession&s) { s.SendGambamboReady(); });
    struct Step {
        ServerBot* bot;
        Bytes request;
        const char* logged;
    };
    const Step staked = {&ann, stake, "<- 78/1/2 stakes bag slot 0 x1"},
               betOn = {&ben, bet, "<- 78/1/4 bets 10"},
               annReady = {&ann, ready, "<- 78/1/5 ready; Ben has yet to be"},
               benReady = {&ben, ready, "<- 78/1/5 ready; Ann too: the stakes and bets are taken"},
               chosen = {&ann, call([](CGameSession&s) { s.SendGambamboChoice(1); }),
                         "<- 78/1/6 chooses 1; Ben has yet to"};
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool taken;  // the stakes were taken
    } cases[] = {
        {"begun", {}, false},
        {"with a stake", {staked}, false},
        {"with both stakes", {staked, betOn}, false},
        {"one side ready", {staked, betOn, annReady}, false},
        {"its stakes taken", {staked, betOn, annReady, benReady}, true},
        {"one side chosen", {staked, betOn, annReady, benReady, chosen}, true},
    };
    auto count = [this](const std::string& text) { return CountLogged(text); };
    auto waitCount = [this](const std::string& text, long atLeast) { return WaitCountLogged(text, atLeast); };
    const std::string ended = "the gambambo game with Ann ends: Ben walked to 36,36, off the screen of Ann",
                      noGame = "<- 78/1/6 refused [nothing-there]: no game is open";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long endedBefore = count(ended), noGameBefore = count(noGame);
        const std::vector<Step> steps = {
            {&ann, call([&](CGameSession& s) { s.SendGambamboInvite(benId); }), "<- 78/1/0 invites Ben"},
            {&ben, call([&](CGameSession& s) { s.SendGambamboInviteAnswer(annId, 1); }),
             "<- 78/1/1 accepts Ann's invitation"}};
        for (const std::vector<Step>* list : {&steps, &c.steps})
            for (const Step& step : *list) {
                const long before = count(step.logged);
                ASSERT_TRUE(step.bot->Send(step.request));
                ASSERT_TRUE(waitCount(step.logged, before + 1)) << step.logged;
            }
        ASSERT_NO_FATAL_FAILURE(WalkTo(ben, 12, 12, 36, 36));
        EXPECT_TRUE(waitCount(ended, endedBefore + 1));
        if (c.taken) {  // Ann's herb back in its slot, before the game closes: the five again
            Bytes slot = ann.ReceiveCode(15);
            while (!slot.empty() && slot[slot.size() - 1] != 5) slot = ann.ReceiveCode(15);
            EXPECT_FALSE(slot.empty());
        }
        for (ServerBot* bot : {&ann, &ben}) {
            Bytes m = bot->ReceiveCode(36);
            while (!m.empty() && m != Bytes{36, 1, 7}) m = bot->ReceiveCode(36);
            EXPECT_EQ(m, (Bytes{36, 1, 7}));
            const Bytes told = bot->ReceiveCode(10);
            ASSERT_GE(told.size(), 2u);
            EXPECT_EQ(told[1], 17);
        }
        ASSERT_NO_FATAL_FAILURE(WalkTo(ben, 36, 36, 12, 12));
        ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendGambamboChoice(0); })));
        EXPECT_TRUE(waitCount(noGame, noGameBefore + 1));
    }
    EXPECT_FALSE(m_server->Logged("it is lost"));
}

// Whether one of the next notices (message 10) the bot gets holds the text.
bool ToldWithin(ServerBot& bot, const std::string& text) {
    for (int n = 0; n < 10; ++n) {
        const Bytes m = bot.ReceiveCode(10);
        if (m.empty()) return false;
        if (std::string(m.begin(), m.end()).find(text) != std::string::npos) return true;
    }
    return false;
}

// The healer's window hides on no message of the server: walked out of its
// keeper's reach it stays open, nothing tells the client to close it, and
// the player is told that it heals no one this far. A heal asked from afar
// is refused with the player told why; back within reach, the same window
// heals.
TEST_F(QmServerRefusalTest, TheHealerStaysOpenThroughAWalkOutOfReachAndHealsOnceThePlayerIsBack) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendNpcHealOpen(kTinker); })));
    ASSERT_TRUE(WaitLogged("<- 5/5/0 opens the healer"));
    ASSERT_TRUE(WaitLogged(" holds store"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 12, 12, 80, 80));
    ASSERT_TRUE(WaitLogged("out of Tinker's reach with his healer open: Ann at 72,72"));
    EXPECT_TRUE(ToldWithin(ann, "Tinker is out of reach: come back to be healed."));
    EXPECT_FALSE(m_server->Logged(" -> 42")) << "no shop's window to hide";
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendHealRequest(kTinker, 4); })));
    EXPECT_TRUE(WaitLogged(
        "<- 5/5/1 refused [npc-out-of-reach]: Tinker at 11,14 is 69 tiles from the player at 80,80"));
    EXPECT_TRUE(ToldWithin(ann, "Tinker is too far away."));
    EXPECT_FALSE(m_server->Logged("leaves NPC"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 80, 80, 12, 12));
    EXPECT_TRUE(WaitLogged("back in Tinker's reach with his healer open"));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendHealRequest(kTinker, 4); })));
    EXPECT_TRUE(WaitLogged("<- 5/5/1 heals option 4 for 90"));
    EXPECT_FALSE(m_server->Logged(" holds none")) << "the healer held him throughout";
}

// A keeper's own walk takes him out of the player's reach as the player's
// walk does, and so does his leaving the field: the window kept at him
// closes as its close does (the shop's hides, a storage's with a map change
// where the player stands) and the player is told why.
TEST_F(QmServerRefusalTest, AKeeperWhoWalksOutOfReachClosesHisWindowAsAPlayersWalkDoes) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    struct Case {
        const char* what;
        Bytes open;
        const char* opened;
        Bytes away;  // what takes the keeper away (none: his own walk)
        uint8_t code;
        Bytes close;  // the close the client gets (none: any of its code)
        const char* ended;
        const char* told;
    };
    const Case cases[] = {
        {"the Pedlar's shop",
         Bytes{5} + U32(kPedlar) + Bytes{1, 0},
         "<- 5/1/0 opens the list",
         {},
         42,
         Bytes{42, 2},
         "leaves NPC 500015: Ann at 12,12, out of Pedlar's reach",
         "Pedlar is out of reach: the shop closes."},
        {"the Pedlar's storage",
         call([](CGameSession& s) { s.SendNpcTalk(kPedlar); }),
         "<- 20 the storage",
         {},
         21,
         {},
         "leaves the storage: Ann at 12,12, out of Pedlar's reach",
         "Pedlar is out of reach: the storage closes."},
        {"the Banker's storage as he leaves",
         call([](CGameSession& s) { s.SendNpcTalk(kBanker); }),
         "<- 20 the storage",
         call([](CGameSession& s) { s.SendChat(0, "+leave"); }),
         21,
         {},
         "leaves the storage: Ann at 12,12, out of Banker's reach",
         "Banker is out of reach: the storage closes."},
    };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Pedlar stands by the player every other second: asked while he
        // is away, the player asks again a little later.
        bool opened = false;
        for (int tries = 0; tries < 40 && !opened; ++tries) {
            if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::vector<std::string> before = m_server->LogLines();
            ASSERT_TRUE(ann.Send(c.open));
            for (int waited = 0; waited < 3000 && !opened; waited += 10) {
                const std::vector<std::string> lines = m_server->LogLines();
                bool refused = false;
                for (size_t n = before.size(); n < lines.size(); ++n) {
                    opened = opened || lines[n].find(c.opened) != std::string::npos;
                    refused = refused || lines[n].find("refused [npc-out-of-reach]") != std::string::npos;
                }
                if (refused) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_TRUE(opened) << c.opened;
        if (!c.away.empty()) {
            ASSERT_TRUE(ann.Send(c.away));
        }
        EXPECT_TRUE(WaitLogged(c.ended)) << c.ended;
        Bytes m = ann.ReceiveCode(c.code);
        while (!m.empty() && !c.close.empty() && m != c.close) m = ann.ReceiveCode(c.code);
        EXPECT_FALSE(m.empty());
        // A window closed with the map: the notice shows once it is ready again.
        if (c.code == 21) {
            ASSERT_TRUE(ann.Send(Bytes{57}));
        }
        EXPECT_TRUE(ToldWithin(ann, c.told)) << c.told;
    }
}

// A deal between players begins only with a partner each sees on the larger
// screen: 22 tiles down and 22 across the map from Bram is past its edge, 21
// across alone within it. A warp sets the player down as a walk does: out of
// the keeper's reach, the storage he opened closes with the map.
TEST_F(QmServerRefusalTest, ADealNeedsThePartnerOnTheScreenAndAWarpEndsWhatNeedsReach) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 12, 12, 36, 36));
    const std::pair<Bytes, const char*> far[] = {
        {call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); }),
         "<- 74/0 refused [out-of-reach]: Bram at 14,14 is off the screen of the player at 36,36 "
         "(44 tiles across it, 0 down it; 42 and 64 at the most)"},
        {call([](CGameSession& s) { s.SendGambamboInvite(kBotBram); }),
         "<- 78/1/0 refused [out-of-reach]: player 700000 at 14,14 is off the screen of the player at 36,36"},
    };
    for (const auto& [request, logged] : far) {
        ASSERT_TRUE(ann.Send(request));
        EXPECT_TRUE(WaitLogged(logged)) << logged;
    }
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 36, 36, 35, 14));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendItemExchangeRequest(kBotBram); })));
    EXPECT_TRUE(WaitLogged("<- 74/0 begins with Bram"));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendItemExchangeCancel(kBotBram); })));
    ASSERT_TRUE(WaitLogged("<- 74/4 calls it off"));

    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 35, 14, 12, 12));
    const std::pair<Bytes, const char*> steps[] = {
        {call([](CGameSession& s) { s.SendNpcTalk(kBanker); }), "<- 20 the storage"},
        {call([](CGameSession& s) { s.SendDepositFeeAnswer(kBanker, 1); }), "<- 5/6/1 pays the fee"},
        {call([](CGameSession& s) { s.SendNpcTalk(kGuide); }), "<- 20 Guide opens the warp list"},
        {Bytes{60, 1, 4}, "<- 60/1 warp to 1/4"},
    };
    for (const auto& [request, logged] : steps) {
        ASSERT_TRUE(ann.Send(request));
        ASSERT_TRUE(WaitLogged(logged)) << logged;
    }
    EXPECT_TRUE(WaitLogged("leaves the storage: Ann at 80,80, out of Banker's reach"));
    EXPECT_FALSE(ann.ReceiveCode(21).empty());
    ASSERT_TRUE(ann.Send(Bytes{57}));
    const Bytes told = ann.ReceiveCode(10);
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[1], 17);
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendDepositWithdraw(kBanker, 1, 1); })));
    EXPECT_TRUE(WaitLogged("<- 5/6/4 refused [npc-out-of-reach]: Banker at 13,12 is 68 tiles"));
}

// The Guide's warp list stays on the player's screen when he walks off: a
// warp asked from beyond the Guide's reach is refused as a talk would be
// (the player is told), and taken once he is back within it.
TEST_F(QmServerRefusalTest, AWarpFromTheGuidesListIsTakenWithinHisReachOnly) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kGuide); })));
    ASSERT_TRUE(WaitLogged("<- 20 Guide opens the warp list"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 12, 12, 75, 12));
    ASSERT_TRUE(ann.Send(Bytes{60, 1, 1}));
    EXPECT_TRUE(WaitLogged(
        "<- 60/1 refused [npc-out-of-reach]: Guide at 13,11 is 62 tiles from the player at 75,12"));
    EXPECT_FALSE(m_server->Logged("<- 60/1 warp to 1/1"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 75, 12, 20, 12));
    ASSERT_TRUE(ann.Send(Bytes{60, 1, 1}));
    EXPECT_TRUE(WaitLogged("<- 60/1 warp to 1/1"));
}

// A refused walk report is answered with the place the server holds
// (message 4), so that the client stands where the server says. An event the
// server orders lets its script walk the player any distance until the event
// reports its end and the one report after it; the one-step rule holds before
// and after.
TEST_F(QmServerRefusalTest, ARefusedReportIsAnsweredWithThePlaceHeldAndAnEventLiftsTheStepUntilItsEnd) {
    auto report = [](uint16_t x, uint16_t y) { return Bytes{51} + U16(x) + U16(y) + Bytes{0, 1}; };
    const Bytes here = Bytes{4} + U16(12) + U16(12);
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(report(40, 12)));
    EXPECT_EQ(ann.ReceiveCode(4), here);
    EXPECT_TRUE(WaitLogged("<- 51 refused [walk-step]: the tile 40,12 is 28 tiles from the player at 12,12"));
    ASSERT_TRUE(ann.Send(report(9, 21)));
    EXPECT_EQ(ann.ReceiveCode(4), here);
    // The Rambler's field script: its walk jumps, within a step of the last and beyond.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kRambler); })));
    EXPECT_TRUE(WaitLogged("<- 20 Rambler starts 0390 Stroll"));
    for (const auto& [x, y] : {std::pair<uint16_t, uint16_t>{40, 12}, {44, 12}, {80, 12}}) {
        ASSERT_TRUE(ann.Send(report(x, y)));
        EXPECT_TRUE(WaitLogged("<- 51 " + std::to_string(x) + " " + std::to_string(y)));
    }
    // The event ends: the one report after its end says where the script
    // left the player (it walked him on unreported); the step holds again
    // from there.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendEventState(0, 1, 0, nullptr, 0); })));
    ASSERT_TRUE(WaitLogged("<- 108 kind 0"));
    ASSERT_TRUE(ann.Send(report(90, 12)));
    EXPECT_TRUE(WaitLogged("<- 51 90 12"));
    ASSERT_TRUE(ann.Send(report(40, 12)));
    EXPECT_EQ(ann.ReceiveCode(4), Bytes{4} + U16(90) + U16(12));
    EXPECT_TRUE(WaitLogged("<- 51 refused [walk-step]: the tile 40,12 is 50 tiles from the player at 90,12"));
    ASSERT_TRUE(ann.Send(report(94, 12)));
    EXPECT_TRUE(WaitLogged("<- 51 94 12"));
}

// An event whose end the client never reports is stopped once its time is
// over (the stop order, 68 form 1): the one report after it says where it
// left the player, and the one-step rule holds from there, whether or not
// the client reports the stop. A visual event's field comes back with it.
TEST_F(QmServerRefusalTest, AnEventNeverReportedEndedIsStoppedWhenItsTimeIsOver) {
    auto report = [](uint16_t x, uint16_t y) { return Bytes{51} + U16(x) + U16(y) + Bytes{0, 1}; };
    const struct Case {
        uint32_t npc;
        const char* started;
        bool visual;
    } cases[] = {{kDreamer, "<- 20 Dreamer starts 0391 Drift", false},
                 {kOracle, "<- 20 Oracle starts 0381 StartEvent (a visual event)", true}};
    auto count = [this](const std::string& text) {
        const std::vector<std::string> lines = m_server->LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        ServerBot ann;
        ASSERT_NO_FATAL_FAILURE(EnterNew(ann, c.visual ? "Vera" : "Ann"));
        const uint32_t npc = c.npc;
        ASSERT_TRUE(ann.Send(ClientRequest([npc](CGameSession& s) { s.SendNpcTalk(npc); })));
        ASSERT_TRUE(WaitLogged(c.started));
        const long stopped = count("the event is stopped: it played its 1 s");
        if (!c.visual) {
            ASSERT_TRUE(ann.Send(report(40, 12)));
            ASSERT_TRUE(WaitLogged("<- 51 40 12"));
        }
        // Its time over, the server orders it stopped; the client never says so.
        Bytes order = ann.ReceiveCode(68, 5000);  // the start order, then the stop order
        while (!order.empty() && order != Bytes{68, 1}) order = ann.ReceiveCode(68, 5000);
        EXPECT_EQ(order, (Bytes{68, 1}));
        for (int waited = 0; count("the event is stopped: it played its 1 s") == stopped && waited < 2000;
             waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(count("the event is stopped: it played its 1 s"), stopped + 1);
        if (c.visual) {
            EXPECT_FALSE(ann.ReceiveCode(21).empty());
            ASSERT_TRUE(ann.Send(Bytes{57}));
            ASSERT_TRUE(WaitLogged("the field comes back after the visual event"));
            // Free again: a drop is taken.
            ASSERT_TRUE(ann.Send(Drop(0, 1)));
            EXPECT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 0 at 12,12"));
            continue;
        }
        ASSERT_TRUE(ann.Send(report(80, 12)));
        EXPECT_TRUE(WaitLogged("<- 51 80 12"));
        ASSERT_TRUE(ann.Send(report(40, 12)));
        EXPECT_EQ(ann.ReceiveCode(4), Bytes{4} + U16(80) + U16(12));
        EXPECT_TRUE(
            WaitLogged("<- 51 refused [walk-step]: the tile 40,12 is 40 tiles from the player at 80,12"));
    }
}

TEST_F(QmServerRefusalTest, AWalkOutOfReachAndBackDecidesTheNpcsReach) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    // A herb dropped here is out of the sight of a player gone far away.
    ASSERT_TRUE(ann.Send(Drop(0, 1)));
    ASSERT_TRUE(WaitLogged("<- 8 drops 1 Wild Herb from slot 0 at 12,12: object 600000"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 12, 12, 90, 90));
    ASSERT_TRUE(ann.Send(Bytes{7} + U32(600000)));
    EXPECT_TRUE(WaitLogged(
        "<- 7 refused [out-of-reach]: object 600000 at 12,12 is 78 tiles from the player at 90,90"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(ann, 90, 90, 72, 72));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kHermit); })));
    EXPECT_TRUE(WaitLogged("<- 20 the storage"));
    // The Banker is now far away, but his window may still be closed.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendDepositOpen(kBanker); })));
    EXPECT_TRUE(WaitLogged("<- 5/6/0 refused [npc-out-of-reach]: Banker at 13,12 is 60 tiles"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcClose(kBanker); })));
    EXPECT_TRUE(WaitLogged("<- 5/129 leaves the storage"));
}

// What a player's hand may send is served, or refused by a rule of its own:
// rising again after a game over (only then), a gift dropped on a player,
// the held-down posture of the Insert key.
TEST_F(QmServerRefusalTest, WhatAPlayersHandMaySendIsServedOrRefusedByARuleOfItsOwn) {
    auto call = [](std::function<void(CGameSession&)> f) { return ClientRequest(f); };
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const std::pair<Bytes, const char*> cases[] = {
        {call([](CGameSession& s) { s.SendItemDrop(0, 1, kBotBram); }),
         "<- 41 refused [no-gift]: bag slot 0 dropped on 700000: the world takes no gifts"},
        {call([](CGameSession& s) { s.SendDrawStep(1); }),
         "<- 50 refused [no-posture]: held down asked for: the world keeps no postures"},
        {call([](CGameSession& s) { s.SendGameOverChoice(); }),
         "<- 76 refused [out-of-order]: Ann's play is not over"},
        {call([](CGameSession& s) { s.SendChat(0, "+fall"); }), "<- 14/0 +fall"},
        {call([](CGameSession& s) { s.SendGameOverChoice(); }), "<- 76 rises again at 12,12"},
    };
    for (const auto& [request, line] : cases) {
        ASSERT_TRUE(ann.Send(request));
        EXPECT_TRUE(WaitLogged(line)) << line;
    }
    // Rising again is a map change where the player fell: the field comes
    // back once the map is ready, and a second rise finds the play going on.
    EXPECT_FALSE(ann.ReceiveCode(21).empty());
    auto count = [this](const std::string& text) {
        const std::vector<std::string> lines = m_server->LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const std::string notOver = "<- 76 refused [out-of-order]: Ann's play is not over";
    ASSERT_TRUE(ann.Send(Bytes{57}));
    ASSERT_TRUE(ann.Send(call([](CGameSession& s) { s.SendGameOverChoice(); })));
    for (int waited = 0; count(notOver) < 2 && waited < 2000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(count(notOver), 2);
    EXPECT_EQ(count(" <- 57 refused"), 0);
    EXPECT_FALSE(m_server->Logged("not-served"));
}

}  // namespace
}  // namespace refusal_test
