// The local server's skill uses: the skills learned on entering the field,
// and a use answered to every player with the use and its hit, read back by
// the client's own readers.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "net/game_session.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_records.h"
#include "net/handlers/combat_handlers.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using qmtest::QmServerFixture;
using qmtest::ReadCombatRecord;

using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kEffectsWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "walker monster 2100002 Dummy 15 14\n"
    "skills 3000003 3000051\n"
    "cast 3000051 300\n"
    "skill_time 3000051 500\n"
    "skill_hits 3000051 3\n";

class QmServerEffectsTest : public QmServerFixture {
protected:
    QmServerEffectsTest() : QmServerFixture(kEffectsWorld) {}
};

TEST_F(QmServerEffectsTest, TheSkillsAreLearnedAndEachUseIsShownToEveryPlayer) {
    ServerBot ann, bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (uint32_t id : {3000003u, 3000051u}) {
        auto learned = ReadCombatRecord<CSkillUpdateMsg>(ann.ReceiveCode(SERVER_SKILL_UPDATE));
        ASSERT_TRUE(learned);
        EXPECT_EQ(learned->m_value, id);
        EXPECT_EQ(learned->m_bytes[2], 1) << "level in use 1";
        EXPECT_EQ(learned->m_bytes[3], 1) << "learned at 1";
    }
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    // A use sent before the server has shown Bob to Ann would not reach him.
    ASSERT_NO_FATAL_FAILURE(WaitShown(ann, bob));
    const uint32_t dummy = CServerHall::FIRST_WALKER_ID;
    // Two uses on the dummy: the skills in turn, each with its use and its hit
    // (the result codes 1 and 2); the hit gives the use its length. The
    // second skill is cast first, and used when its cast time is over.
    uint8_t code = 0;
    for (uint32_t skill : {3000003u, 3000051u}) {
        ++code;
        ASSERT_TRUE(ann.Send(ClientRequest([&](CGameSession& s) {
            const uint8_t target[] = {uint8_t(dummy >> 24), uint8_t(dummy >> 16), uint8_t(dummy >> 8),
                                      uint8_t(dummy)};
            s.SendUseSkill(1, 1, target, sizeof target);
        })));
        for (ServerBot* bot : {&ann, &bob}) {
            auto use = ReadCombatRecord<CSkillActionMsg>(bot->ReceiveCode(SERVER_SKILL_ACTION));
            ASSERT_TRUE(use);
            if (skill == 3000051u) {
                EXPECT_EQ(use->m_time, 300u) << "the cast, for its time";
                EXPECT_EQ(use->m_targetId, dummy);
                use = ReadCombatRecord<CSkillActionMsg>(bot->ReceiveCode(SERVER_SKILL_ACTION));
                ASSERT_TRUE(use);
            }
            EXPECT_EQ(use->m_time, 0u) << "the use carries no time";
            EXPECT_EQ(use->m_skillId, skill);
            EXPECT_EQ(use->m_actorId, ann.CharId());
            EXPECT_EQ(use->m_targetId, dummy);
            auto hit = ReadCombatRecord<CSkillHitMsg>(bot->ReceiveCode(SERVER_SKILL_HIT));
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->m_skillId, skill);
            EXPECT_EQ(hit->m_actorId, ann.CharId());
            // The second lands three hits: three entries for the dummy.
            const size_t hits = skill == 3000051u ? 3 : 1;
            ASSERT_EQ(hit->m_targetCount, hits);
            for (size_t n = 0; n < hits; ++n) {
                EXPECT_EQ(hit->m_targetIds[n], dummy);
                EXPECT_GT(hit->m_targetValues[n], 0u);
                EXPECT_EQ(hit->m_targetBytes2[n], code);
            }
            EXPECT_EQ(hit->m_x, 15u) << "the dummy's tile";
            EXPECT_EQ(hit->m_y, 14u);
            EXPECT_EQ(hit->m_level, 0) << "the level less one";
            EXPECT_EQ(hit->m_g, skill == 3000051u ? 5000u : 1200u) << "the use's own length, else 1.2 s";
        }
    }
    EXPECT_TRUE(m_server->Logged("<- 19 3000003 on 500000 flag 1")) << "the flag of the skill asked for";
}

// A skill of a skill_own line is answered as itself under the flag it is
// learned under; every other flag takes the list's skills in turn.
class QmServerOwnUseTest : public QmServerFixture {
protected:
    QmServerOwnUseTest()
        : QmServerFixture(
              "world 1 Quill\nmap 3 12 14\nterms Be kind.\nskills 3000003 3000051\n"
              "skill_learned 3000398 1 1 7\nskill_learned 3004203 1 1 8\nskill_own 3000398\n") {}
};

TEST_F(QmServerOwnUseTest, ASkillOfItsOwnIsAnsweredAsItself) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (const auto& [flag, skill] :
         {std::pair{uint8_t(7), 3000398u}, {uint8_t(8), 3000051u}, {uint8_t(1), 3000003u}}) {
        const uint8_t asked = flag;
        ASSERT_TRUE(
            ann.Send(ClientRequest([asked](CGameSession& s) { s.SendUseSkill(asked, 1, nullptr, 0); })));
        auto use = ReadCombatRecord<CSkillActionMsg>(ann.ReceiveCode(SERVER_SKILL_ACTION));
        ASSERT_TRUE(use) << "flag " << flag;
        EXPECT_EQ(use->m_skillId, skill) << "flag " << flag;
        EXPECT_EQ(use->m_actorId, ann.CharId());
    }
    EXPECT_TRUE(m_server->Logged("<- 19 3000398 on 0 flag 7"));
}

TEST(QmServerEffectsWorld, SkillLinesAreChecked) {
    for (const char* line :
         {"skills", "skills 0", "skills x", "skills 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
          "cast 3000051", "cast 0 300", "cast 3000051 5", "cast 3000051 60001"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
        EXPECT_NE(error.find(std::string(line).substr(0, 5) == "cast " ? "cast SKILL_ID TIME_MS"
                                                                       : "skills SKILL_ID..."),
                  std::string::npos)
            << error;
    }
    const struct {
        std::vector<const char*> lines;
        const char* reason;
    } wrong[] = {
        {{"skill_time 3000003", "skill_time 0 50", "skill_time 3000003 0", "skill_time 3000003 65536",
          "skill_time 3000003 5 6"},
         "skill_time SKILL_ID TIME"},
        {{"skill_hits 3000003", "skill_hits 0 2", "skill_hits 3000003 0", "skill_hits 3000003 17",
          "skill_hits 3000003 2 3"},
         "skill_hits SKILL_ID COUNT"},
        {{"skill_own", "skill_own 0", "skill_own x", "skill_own 3000398 3000399"}, "skill_own SKILL_ID"},
    };
    for (const auto& w : wrong)
        for (const char* line : w.lines) {
            std::string error;
            EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
                << line;
            EXPECT_NE(error.find(w.reason), std::string::npos) << error;
        }
}

// The writer keeps to the readers' layout and to the byte counts.
TEST(SkillHitWriterTest, TargetsPastTheCountsBytesAreLeftOut) {
    std::vector<CSkillHitTarget> many(300, CSkillHitTarget{7, 9, 1, 2});
    const std::vector<uint8_t> message = WriteSkillHit(3000012, 1000, 3, 4, 2, 5, many);
    auto hit = ReadCombatRecord<CSkillHitMsg>(message);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->m_targetCount, 255u);
    EXPECT_EQ(hit->m_level, 1) << "the level less one";
    EXPECT_EQ(hit->m_f, 5);
    EXPECT_EQ(hit->m_targetValues[254], 9u);
    EXPECT_EQ(hit->m_targetBytes1[0], 1);
    EXPECT_EQ(hit->m_targetBytes2[0], 2);
}

}  // namespace
