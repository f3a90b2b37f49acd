// The local server's pet and incubator: the pet told on entering, feeding
// (a piece of the bag's food each time, told as the slot it leaves),
// the skills to learn and learning one, the evolution once the pet is ready
// and a stage up when it is over, the egg made by the egg put in the
// incubator with its time, the gauges (each item put in leaving the bag; one
// before the egg or for a full gauge staying there with a warning), and the hatch, refused before the egg's
// time is over, that empties the incubator and tells the new pet; each as the wire lays it out. A character
// may start without a pet, which an egg then hatches. The pet and the incubator are the character's: kept
// when it logs in again, gone when it is deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kPetsWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 3 1005400 1 Speckled Egg\n"
    "item 4 1005401 3 Pet Food\n"
    "item 5 1005402 6 Warm Straw\n"
    "pets\n";

// No pet until an egg hatches; an egg's time is a second.
constexpr char kEggWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 3 1005400 1 Speckled Egg\n"
    "item 4 1005401 2 Pet Food\n"
    "pets egg 1\n";

struct PetRecord {
    std::string kind, name;
    uint32_t stage = 0, experience = 0, next = 0;
    uint16_t intimacy = 0;
    std::vector<uint32_t> lists[3];
};

std::vector<uint32_t> List(CPacketReader& r) {
    std::vector<uint32_t> ids(r.GetByte());
    for (uint32_t& id : ids) id = r.GetDword();
    return ids;
}

class QmServerPetsTest : public qmtest::QmServerFixture {
protected:
    explicit QmServerPetsTest(const char* world = kPetsWorld) : QmServerFixture(world) {}
    // The next pet message: its window byte and sub-code, the rest in the reader.
    Bytes Next(ServerBot& bot, uint8_t window, uint8_t sub) {
        const Bytes m = bot.ReceiveCode(34);
        EXPECT_GE(m.size(), 3u);
        if (m.size() < 3) return {};
        EXPECT_EQ(m[1], window);
        EXPECT_EQ(m[2], sub);
        return Bytes(m.begin() + 3, m.end());
    }
    PetRecord Record(ServerBot& bot) {
        const Bytes b = Next(bot, 1, 0);
        CPacketReader r(b.data(), b.size());
        PetRecord p;
        p.kind = r.GetString();
        p.name = r.GetString();
        p.stage = r.GetDword();
        p.experience = r.GetDword();
        p.next = r.GetDword();
        p.intimacy = r.GetWord();
        r.GetWord();
        r.GetWord();
        r.GetTriple();
        for (auto& list : p.lists) list = List(r);
        EXPECT_TRUE(r.AtEnd() && !r.Failed());
        return p;
    }
};

TEST_F(QmServerPetsTest, ThePetIsToldFedTaughtAndEvolves) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    PetRecord pip = Record(ann);
    EXPECT_EQ(pip.kind, "2105400");
    EXPECT_EQ(pip.name, "Pip");
    EXPECT_EQ(pip.lists[1], (std::vector<uint32_t>{3005400}));
    EXPECT_EQ(pip.lists[2], (std::vector<uint32_t>{3005404}));

    // The egg is no food: it stays in the bag, and the pet window says why.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(3); })));
    const Bytes warning = Next(ann, 1, 4);
    CPacketReader w(warning.data(), warning.size());
    EXPECT_EQ(w.GetString(), "Pip does not eat that.");
    EXPECT_TRUE(w.AtEnd() && !w.Failed());
    // Each feeding takes a piece of the food and tells the slot: two left,
    // one, then none (message 16); the empty slot feeds nothing.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(4); })));
    const Bytes left = ann.ReceiveCode(15);
    ASSERT_GE(left.size(), 4u);
    EXPECT_EQ(left[1], 4);
    EXPECT_EQ((Bytes{left.end() - 2, left.end()}), (Bytes{0, 2}));
    Bytes growth = Next(ann, 1, 1);
    CPacketReader g(growth.data(), growth.size());
    EXPECT_EQ(g.GetDword(), 1u);
    EXPECT_EQ(g.GetDword(), 100u);  // experience up to the next stage's
    EXPECT_EQ(g.GetDword(), 100u);
    EXPECT_EQ(g.GetWord(), 7000);
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(4); })));
    ann.ReceiveCode(15);
    Next(ann, 1, 1);
    // The experience is full, but a bond of 7,500 is not enough to evolve.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetEvolve(); })));
    EXPECT_TRUE(WaitLogged("<- 69/1/6 refused [out-of-order]: Pip is not ready to evolve"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(4); })));
    EXPECT_EQ(ann.ReceiveCode(16), (Bytes{16, 4}));
    Next(ann, 1, 1);
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(4); })));
    EXPECT_TRUE(WaitLogged("<- 69/1/1 refused [slot-empty]: bag slot 4 holds nothing"));

    // Ready now (bond 8,000, one skill at stage one): the evolution shows at
    // once, and the pet stands a stage up once it is over; asked again while
    // it runs, it is refused.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetEvolve(); })));
    Bytes evolution = Next(ann, 1, 3);
    CPacketReader e(evolution.data(), evolution.size());
    EXPECT_EQ(e.GetString(), "2105400");
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetEvolve(); })));
    EXPECT_TRUE(WaitLogged("<- 69/1/6 refused [out-of-order]: Pip is not ready to evolve"));
    const Bytes evolved = ann.ReceiveCode(34, 10000);
    ASSERT_GE(evolved.size(), 3u);
    EXPECT_EQ((Bytes{evolved.begin(), evolved.begin() + 3}), (Bytes{34, 1, 0}));

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetSkillListRequest(); })));
    Bytes offered = Next(ann, 1, 2);
    CPacketReader o(offered.data(), offered.size());
    EXPECT_EQ(List(o), (std::vector<uint32_t>{3005401, 3005402}));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetLearnSkill(3005402, 2); })));
    EXPECT_EQ(Record(ann).lists[1], (std::vector<uint32_t>{3005400, 3005402}));

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetName("Bo"); })));
    const PetRecord bo = Record(ann);
    EXPECT_EQ(bo.name, "Bo");
    EXPECT_EQ(bo.stage, 2u);
    EXPECT_EQ(bo.experience, 0u);
}

TEST_F(QmServerPetsTest, TheIncubatorMakesAnEggThatHatches) {
    ServerBot bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    Record(bob);
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorOpen(); })));
    EXPECT_EQ(Next(bob, 0, 0), (Bytes{0}));  // no egg: an empty text
    // What feeds a gauge waits for the egg: it stays in the bag, and the
    // incubator says why.
    auto expectWarning = [&](const std::string& text) {
        const Bytes w = Next(bob, 0, 4);
        CPacketReader r(w.data(), w.size());
        EXPECT_EQ(r.GetString(), text);
        EXPECT_TRUE(r.AtEnd() && !r.Failed());
    };
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(5, 0); })));
    expectWarning("Put an egg in the incubator first.");
    // The egg leaves the bag (its slot emptied, message 16) for the incubator.
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(3, 0); })));
    EXPECT_EQ(bob.ReceiveCode(16), (Bytes{16, 3}));
    const Bytes egg = Next(bob, 0, 0);
    CPacketReader r(egg.data(), egg.size());
    EXPECT_EQ(r.GetString(), "1005400");
    EXPECT_EQ(r.GetDword(), 65u);
    EXPECT_EQ(r.GetWord(), 0);
    EXPECT_EQ(r.GetWord(), 5000);
    r.GetWord();
    // The lists of what feeds each gauge, whose names the window shows.
    EXPECT_EQ(List(r), (std::vector<uint32_t>{1005401}));
    EXPECT_EQ(List(r), (std::vector<uint32_t>{1005401}));
    EXPECT_TRUE(r.AtEnd() && !r.Failed());
    EXPECT_EQ(Next(bob, 0, 3), (Bytes{0, 0, 0, 65}));
    // A piece of the straw for the second gauge: five left in its slot (the
    // warning took none).
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(5, 1); })));
    const Bytes straw = bob.ReceiveCode(15);
    ASSERT_GE(straw.size(), 4u);
    EXPECT_EQ(straw[1], 5);
    EXPECT_EQ((Bytes{straw.end() - 2, straw.end()}), (Bytes{0, 5}));
    EXPECT_EQ(Next(bob, 0, 2), (Bytes{0, 0, 0x19, 0x64, 0, 1}));  // 0, 6500, 1
    // Up to the full gauge, which takes no more.
    for (const Bytes& gauges :
         {Bytes{0, 0, 0x1F, 0x40, 0, 2}, Bytes{0, 0, 0x25, 0x1C, 0, 3}, Bytes{0, 0, 0x27, 0x10, 0, 4}}) {
        ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(5, 1); })));
        bob.ReceiveCode(15);
        EXPECT_EQ(Next(bob, 0, 2), gauges);  // 8000, 9500, 10000
    }
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(5, 1); })));
    expectWarning("That gauge is full.");
    EXPECT_TRUE(WaitLogged("<- 69/0/1 slot 5 action 1: That gauge is full."));
    // The egg's slot, empty now, puts nothing in.
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(3, 0); })));
    EXPECT_TRUE(WaitLogged("<- 69/0/1 refused [slot-empty]: bag slot 3 holds nothing"));
    // A hatch while the egg's time runs hatches nothing.
    ASSERT_TRUE(bob.Send(ClientRequest([](CGameSession& s) { s.SendPetHatched(); })));
    EXPECT_TRUE(WaitLogged("<- 69/1/4 refused [out-of-order]: the egg has 6"));
}

class QmServerEggTest : public QmServerPetsTest {
protected:
    QmServerEggTest() : QmServerPetsTest(kEggWorld) {}
};

TEST_F(QmServerEggTest, AnEggHatchesThePetOnceItsTimeIsOver) {
    ServerBot cy;
    ASSERT_NO_FATAL_FAILURE(EnterNew(cy, "Cy"));
    // No pet: the kind's text is empty and nothing follows; nothing to feed.
    EXPECT_EQ(Next(cy, 1, 0), (Bytes{0}));
    ASSERT_TRUE(cy.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(4); })));
    EXPECT_TRUE(WaitLogged("<- 69/1/1 refused [nothing-there]: the character has no pet"));
    ASSERT_TRUE(cy.Send(ClientRequest([](CGameSession& s) { s.SendPetHatched(); })));
    EXPECT_TRUE(WaitLogged("<- 69/1/4 refused [nothing-there]: no egg in the incubator"));

    ASSERT_TRUE(cy.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(3, 0); })));
    EXPECT_EQ(cy.ReceiveCode(16), (Bytes{16, 3}));
    Next(cy, 0, 0);
    EXPECT_EQ(Next(cy, 0, 3), (Bytes{0, 0, 0, 1}));
    // The server's clock ends the egg's time and tells it (a hatch within its
    // last second is let pass, for the client's clock); the hatch then
    // empties the incubator and tells the new pet.
    EXPECT_EQ(Next(cy, 0, 3), (Bytes{0, 0, 0, 0}));
    ASSERT_TRUE(cy.Send(ClientRequest([](CGameSession& s) { s.SendPetHatched(); })));
    EXPECT_EQ(Next(cy, 0, 1), Bytes{});
    const PetRecord pet = Record(cy);
    EXPECT_EQ(pet.kind, "2105400");
    EXPECT_EQ(pet.name, "Pip");
    ASSERT_TRUE(cy.Send(ClientRequest([](CGameSession& s) { s.SendPetFeed(4); })));
    Next(cy, 1, 1);
}

TEST_F(QmServerPetsTest, ThePetAndTheIncubatorAreKeptAcrossLogInsAndGoWithTheCharacter) {
    // The record and the incubator as the server tells them after entering.
    auto expectKept = [&](ServerBot& bot, const std::string& name, bool egg) {
        const PetRecord pet = Record(bot);
        EXPECT_EQ(pet.name, name);
        ASSERT_TRUE(bot.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorOpen(); })));
        const Bytes incubator = Next(bot, 0, 0);
        CPacketReader r(incubator.data(), incubator.size());
        EXPECT_EQ(r.GetString(), egg ? "1005400" : "");
    };
    {
        ServerBot ann;
        ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
        Record(ann);
        ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetName("Bo"); })));
        EXPECT_EQ(Record(ann).name, "Bo");
        ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetIncubatorItem(3, 0); })));
        Next(ann, 0, 0);
        ann.Close();
    }
    {
        ServerBot again;
        ASSERT_TRUE(again.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
        ASSERT_TRUE(again.Enter("Ann"));
        expectKept(again, "Bo", true);
        again.Close();
    }
    // Deleted and made anew: a new character's pet and an empty incubator.
    ServerBot anew;
    ASSERT_TRUE(anew.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account Ann"));
    ASSERT_TRUE(anew.Send(ClientRequest([](CGameSession& s) { s.RequestCharDelete("Ann", nullptr); })));
    ASSERT_FALSE(anew.ReceiveCode(107).empty());
    ASSERT_TRUE(anew.Send(ClientRequest([](CGameSession& s) { s.RequestCharCreate(2000001, "Ann"); })));
    ASSERT_FALSE(anew.ReceiveCode(107).empty());
    ASSERT_TRUE(anew.Enter("Ann"));
    expectKept(anew, "Pip", false);
}

// With "pet-beside" the pet stands on the tile south-east of its keeper in
// the field (message 7, one object of kind 6 with its name).
constexpr char kPetBesideWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "pets\n"
    "pet-beside\n";

class QmServerPetBesideTest : public qmtest::QmServerFixture {
protected:
    QmServerPetBesideTest() : QmServerFixture(kPetBesideWorld) {}
};

TEST_F(QmServerPetBesideTest, ThePetStandsBesideItsKeeper) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const Bytes m = ann.ReceiveCode(7);
    ASSERT_FALSE(m.empty());
    CPacketReader r(m.data() + 1, m.size() - 1);
    EXPECT_EQ(r.GetWord(), 1);
    EXPECT_EQ(r.GetByte(), 6);
    EXPECT_GE(r.GetDword(), 800000u);
    EXPECT_EQ(r.GetDword(), 2105400u);
    EXPECT_EQ(r.GetWord(), 13);
    EXPECT_EQ(r.GetWord(), 15);
    r.GetByte();
    for (int n = 0; n < 4; ++n) r.GetDword();
    r.GetByte();
    r.GetByte();
    r.GetTriple();
    EXPECT_EQ(r.GetByte(), 1);
    EXPECT_EQ(r.GetString(), "Pip");
    EXPECT_EQ(r.GetByte(), 0);
    EXPECT_TRUE(r.AtEnd() && !r.Failed());
}

// The server's question asks what the pet is called: its answer names the
// pet, whose record comes again with the name; an answer the name box could
// not hold (above 16 bytes) or a declined one leaves the name as it was.
constexpr char kPetNamedWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "pets\n"
    "server-notices\n";

class QmServerPetNamedTest : public QmServerPetsTest {
protected:
    QmServerPetNamedTest() : QmServerPetsTest(kPetNamedWorld) {}
};

TEST_F(QmServerPetNamedTest, TheQuestionsAnswerNamesThePet) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    EXPECT_EQ(Record(ann).name, "Pip");
    for (const char* answer : {"", "Seventeen letters"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(
            ann.Send(ClientRequest([answer](CGameSession& s) { s.SendReplyText(7, "pet-name", answer); })));
        EXPECT_TRUE(WaitLogged(std::string("25/22 7 pet-name ") + (*answer ? answer : "declined")));
    }
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendReplyText(7, "pet-name", "Bun"); })));
    EXPECT_TRUE(WaitLogged("the pet is named Bun"));
    EXPECT_FALSE(m_server->Logged("the pet is named Seventeen")) << "too long for the name box";
    EXPECT_EQ(Record(ann).name, "Bun") << "the first record since the one on entering";
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPetInfoRequest(); })));
    EXPECT_EQ(Record(ann).name, "Bun");
}

}  // namespace
