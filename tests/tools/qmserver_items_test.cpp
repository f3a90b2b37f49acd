// The local server's items: what a character carries into the field, an item
// dropped on the ground that every player sees lie there, and picked up
// again. The messages are checked byte for byte against their wire layout.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "net/game_session.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/char_records.h"
#include "net/handlers/chat_messages.h"
#include "net/packet_reader.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmreq::Text;
using qmreq::U16;
using qmreq::U32;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kItemsWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 3001 5 Wild Herb\n"
    "item 2 3002 1 Stone\n"
    "status money 300\n"
    "walker npc 2200002 Elder 12 13\n"
    "shop Elder 1\n"
    "goods Elder 41006 50 2 Red Potion\n";

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 15: slot; item id; second id; a byte; name; date; a byte; option form 0 and the count.
Bytes BagItem(uint8_t slot, uint32_t itemId, const std::string& name, uint16_t count) {
    return Cat({{15, slot}, U32(itemId), U32(0), {0}, Text(name), U32(0), {0, 0}, U16(count)});
}
// 7 with one item on the ground: kind 3; item id; object id; a byte; name; date;
// tile; a value; count.
Bytes Lying(uint32_t objectId, uint32_t itemId, const std::string& name, uint16_t x, uint16_t y,
            uint16_t count) {
    return Cat({{7},
                U16(1),
                {3},
                U32(itemId),
                U32(objectId),
                {0},
                Text(name),
                U32(0),
                U16(x),
                U16(y),
                U32(0),
                U16(count)});
}
Bytes Leaves(uint32_t objectId) {
    return Cat({{14}, U32(objectId)});
}

class QmServerItemsTest : public qmtest::QmServerFixture {
protected:
    QmServerItemsTest() : QmServerFixture(kItemsWorld) {}
};

TEST_F(QmServerItemsTest, ItemsAreCarriedDroppedAndPickedUp) {
    ServerBot ann, bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(2, 3002, "Stone", 1));
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    EXPECT_EQ(bob.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));

    // Ann drops two of her herbs on tile (13, 12): the rest stays in her
    // bag, and both see the two lie there.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(0, 2, 13, 12); })));
    const uint32_t object = CServerHall::FIRST_OBJECT_ID;
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 3));
    EXPECT_EQ(ann.ReceiveCode(7), Lying(object, 3001, "Wild Herb", 13, 12, 2));
    EXPECT_EQ(bob.ReceiveCode(7), Lying(object, 3001, "Wild Herb", 13, 12, 2));
    EXPECT_TRUE(m_server->Logged("<- 8 drops 2 Wild Herb from slot 0 at 13,12: object 600000"));
    // Nothing in the slot, or more than it holds: nothing is dropped.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(1, 1, 13, 12); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(2, 2, 13, 12); })));
    EXPECT_TRUE(ann.ReceiveCode(7, 300).empty());

    // Bob picks them up: for him they move off the ground into the field's
    // slots, from where they fly into his bag's first free slot; for Ann they
    // leave the view. He is told what he got (the item notices' chat kind).
    ASSERT_TRUE(bob.Send(ClientRequest([&](CGameSession& s) { s.SendPickUp(object); })));
    EXPECT_EQ(bob.ReceiveCode(90), Cat({{90}, U32(object), U16(13), U16(12)}));
    EXPECT_EQ(ann.ReceiveCode(14), Leaves(object));
    EXPECT_EQ(bob.ReceiveCode(15), BagItem(1, 3001, "Wild Herb", 2));
    EXPECT_EQ(bob.ReceiveCode(10), WriteChatLine(18, 0, "Wild Herb x 2"));
    EXPECT_TRUE(ann.ReceiveCode(10, 300).empty());
    EXPECT_TRUE(bob.ReceiveCode(14, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 7 picks up object 600000, Wild Herb into slot 1"));
    // It is gone: a second pick-up finds nothing.
    ASSERT_TRUE(ann.Send(ClientRequest([&](CGameSession& s) { s.SendPickUp(object); })));
    EXPECT_TRUE(ann.ReceiveCode(15, 300).empty());
    EXPECT_TRUE(m_server->Logged("<- 7 refused [nothing-there]: nothing to pick up as object 600000"));
}

TEST_F(QmServerItemsTest, APlayerEnteringLaterSeesWhatLiesOnTheGround) {
    ServerBot ann, bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(2, 1, 20, 21); })));
    EXPECT_FALSE(ann.ReceiveCode(7).empty());
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    ASSERT_FALSE(bob.ReceiveCode(7).empty());  // the Elder
    EXPECT_EQ(bob.ReceiveCode(7), Lying(CServerHall::FIRST_OBJECT_ID, 3002, "Stone", 20, 21, 1));
}

// Message 16 (an emptied bag slot): the slot.
Bytes EmptySlot(uint8_t slot) {
    return Bytes{16, slot};
}

// The value read from the status blocks (message 8) carrying the group that
// come, up to the first of the value wanted: that value, or the last one
// seen (-1: none came).
template <class Read>
int64_t StatusUpTo(ServerBot& bot, uint8_t group, int64_t wanted, Read read) {
    int64_t value = -1;
    for (Bytes message; value != wanted && !(message = bot.ReceiveCode(8)).empty();) {
        CPacketReader body(message.data() + 1, message.size() - 1);
        std::unique_ptr<CStatusBlockMsg> block = ParseStatusBlock(body);
        if (block && (block->m_flags & group)) value = read(*block);
    }
    return value;
}
int64_t MoneyUpTo(ServerBot& bot, int64_t wanted) {
    return StatusUpTo(bot, 0x40, wanted, [](const CStatusBlockMsg& b) { return int64_t(b.m_group40[1]); });
}
int64_t LoadUpTo(ServerBot& bot, int64_t wanted) {
    return StatusUpTo(bot, 0x04, wanted, [](const CStatusBlockMsg& b) { return int64_t(b.m_group04[2]); });
}

// A whole stack dropped leaves its slot empty on the client too.
TEST_F(QmServerItemsTest, AWholeStackDroppedEmptiesItsSlot) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_EQ(ann.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));
    ASSERT_EQ(ann.ReceiveCode(15), BagItem(2, 3002, "Stone", 1));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(2, 1, 13, 12); })));
    EXPECT_EQ(ann.ReceiveCode(16), EmptySlot(2));
}

// A new character's five herbs dropped whole and a potion bought for 50:
// what it has from then on, a new character not.
void DropHerbsAndBuy(ServerBot& bot) {
    EXPECT_EQ(MoneyUpTo(bot, 300), 300);
    ASSERT_TRUE(bot.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(0, 5, 13, 12); })));
    EXPECT_EQ(bot.ReceiveCode(16), EmptySlot(0));
    ASSERT_TRUE(bot.Send(Cat({{5}, U32(CServerHall::FIRST_WALKER_ID), {1, 0}})));
    ASSERT_TRUE(bot.Send(Cat({{5}, U32(CServerHall::FIRST_WALKER_ID), {1, 1, 0}, U16(1), U16(0), U16(1)})));
    EXPECT_EQ(MoneyUpTo(bot, 250), 250);
}
const std::string kLoadWorld = std::string(kItemsWorld) + "status load 12 50\n";

class QmServerLoadTest : public qmtest::QmServerFixture {
protected:
    QmServerLoadTest() : QmServerFixture(kLoadWorld.c_str()) {}
};

// The load follows the bag: three potions of weight 2 bought add 6, two
// dropped take 4 off; the herbs, of no weight the world gives, change
// nothing. The first load is the world's, whatever the bag starts with.
TEST_F(QmServerLoadTest, TheLoadFollowsWhatTheBagHolds) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    EXPECT_EQ(LoadUpTo(ann, 12), 12);
    ASSERT_TRUE(ann.Send(Cat({{5}, U32(CServerHall::FIRST_WALKER_ID), {1, 0}})));
    ASSERT_TRUE(ann.Send(Cat({{5}, U32(CServerHall::FIRST_WALKER_ID), {1, 1, 0}, U16(1), U16(0), U16(3)})));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(1, 41006, "Red Potion", 3));
    EXPECT_EQ(LoadUpTo(ann, 18), 18);
    EXPECT_TRUE(WaitLogged("load 18 of 50"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(1, 2, 13, 12); })));
    EXPECT_EQ(LoadUpTo(ann, 14), 14);
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPointRequest(0, 5, 13, 12); })));
    EXPECT_EQ(ann.ReceiveCode(16), EmptySlot(0));
    EXPECT_TRUE(ann.ReceiveCode(8, 300).empty());
}

// The bag and purse told with the map ready again, as DropHerbsAndBuy left
// them: the bought potion in slot 1, the stone, no herbs, 250.
void ExpectBagAsLeft(ServerBot& bot) {
    EXPECT_EQ(bot.ReceiveCode(15), BagItem(1, 41006, "Red Potion", 1));
    EXPECT_EQ(bot.ReceiveCode(15), BagItem(2, 3002, "Stone", 1));
    EXPECT_EQ(MoneyUpTo(bot, 250), 250);
    EXPECT_TRUE(bot.ReceiveCode(15, 300).empty());
}

// The bag and the purse a character has are kept while the server runs:
// through a map change, the field coming back after a visual event
// handled alike, and a new log-in, the world's start items come to a new
// character only. Dropped herbs picked up after the warp exist once.
TEST_F(QmServerItemsTest, TheBagAndPurseLastThroughAWarpAndANewLogIn) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(DropHerbsAndBuy(ann));
    // A warp to the own tile: the map is loaded again.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendChat(0, "+move"); })));
    ASSERT_FALSE(ann.ReceiveCode(21).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendMapReady(); })));
    ExpectBagAsLeft(ann);
    // The herbs picked up come into the first free slot: five, once.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPickUp(CServerHall::FIRST_OBJECT_ID); })));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));

    // Logged out and in again: the same bag and purse.
    ann.Close();
    ServerBot again;
    ASSERT_TRUE(again.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
    ASSERT_TRUE(again.Enter("Ann"));
    EXPECT_EQ(again.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));
    EXPECT_EQ(again.ReceiveCode(15), BagItem(1, 41006, "Red Potion", 1));
    EXPECT_EQ(again.ReceiveCode(15), BagItem(2, 3002, "Stone", 1));
    EXPECT_EQ(MoneyUpTo(again, 250), 250);
    // A new character starts with the world's items.
    ServerBot bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    EXPECT_EQ(bob.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));
    EXPECT_EQ(MoneyUpTo(bob, 300), 300);
}

// The same world with the Seer above the start, whose vision takes the
// field away and gives it back.
class QmServerItemsVisionTest : public qmtest::QmServerFixture {
protected:
    QmServerItemsVisionTest() : QmServerFixture(World()) {}
    static const char* World() {
        static const std::string world =
            std::string(kItemsWorld) + "walker npc 2200004 Seer 12 11\nevent-show Seer 0380 StartEvent\n";
        return world.c_str();
    }
};

// The field back after the Seer's vision brings the bag and purse as they
// stand; logged out and in again the character enters where it left the
// field; deleted, all of it goes with it, and a new character of its name
// starts with the world's bag, purse and start tile.
TEST_F(QmServerItemsVisionTest, TheBagPurseAndPlaceLastUntilTheCharacterIsDeleted) {
    constexpr uint32_t kSeer = CServerHall::FIRST_WALKER_ID + 1;
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(DropHerbsAndBuy(ann));
    // The vision, ended: the field comes back and the map is ready again.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendNpcTalk(kSeer); })));
    ASSERT_FALSE(ann.ReceiveCode(68).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendEventState(0, 1, 0, nullptr, 0); })));
    ASSERT_FALSE(ann.ReceiveCode(21).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendMapReady(); })));
    ExpectBagAsLeft(ann);
    // A step to 14,13, and the log-out.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPlayerPosition(14, 13, 0, 1); })));
    ASSERT_TRUE(WaitLogged("<- 51 14 13"));
    ann.Close();

    ServerBot again;
    ASSERT_TRUE(again.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
    ASSERT_TRUE(again.Enter("Ann"));
    EXPECT_EQ(again.EnteredX(), 14);
    EXPECT_EQ(again.EnteredY(), 13);
    EXPECT_EQ(again.ReceiveCode(15), BagItem(1, 41006, "Red Potion", 1));
    EXPECT_EQ(MoneyUpTo(again, 250), 250);
    again.Close();

    ServerBot anew;
    ASSERT_TRUE(anew.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
    ASSERT_TRUE(anew.Send(ClientRequest([](CGameSession& s) { s.RequestCharDelete("Ann", ""); })));
    ASSERT_FALSE(anew.ReceiveCode(107).empty());
    ASSERT_TRUE(anew.Send(ClientRequest([](CGameSession& s) { s.RequestCharCreate(2000001, "Ann"); })));
    ASSERT_FALSE(anew.ReceiveCode(107).empty());
    ASSERT_TRUE(anew.Enter("Ann"));
    EXPECT_EQ(anew.EnteredX(), 12);
    EXPECT_EQ(anew.EnteredY(), 14);
    EXPECT_EQ(anew.ReceiveCode(15), BagItem(0, 3001, "Wild Herb", 5));
    EXPECT_EQ(anew.ReceiveCode(15), BagItem(2, 3002, "Stone", 1));
    EXPECT_EQ(MoneyUpTo(anew, 300), 300);
}

TEST(QmServerItemsWorld, ItemLinesAreChecked) {
    for (const char* line : {"item 65 3001 1 Herb", "item 0 3001 0 Herb", "item 0 3001 1", "item x 1 1 Herb",
                             "item 0 3001 70000 Herb"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
        EXPECT_NE(error.find("item SLOT ITEM_ID COUNT NAME"), std::string::npos) << error;
    }
}

}  // namespace
