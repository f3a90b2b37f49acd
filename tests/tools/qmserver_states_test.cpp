// The local server's statuses: a use of a skill that lays a status is shown
// to every player, the status begins on its target (message 44) and ends
// when its time is up (message 45), read back by the client's own readers; a
// use on no one there or out of reach is refused and cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_records.h"
#include "net/handlers/combat_handlers.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

using qmtest::ClientRequest;
using qmtest::QmServerFixture;
using qmtest::ReadCombatRecord;
using qmtest::ServerBot;

constexpr uint32_t kFire = 3004523;
constexpr uint8_t kFireFlag = 7;

constexpr char kStatesWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "walker monster 2100002 Dummy 15 14\n"
    "walker monster 2100002 Far 40 14\n"
    "skill_learned 3004523 2 2 7\n"
    "state 3004523 1000\n";

class QmServerStatesTest : public QmServerFixture {
protected:
    QmServerStatesTest() : QmServerFixture(kStatesWorld) {}
    // The use of the skill under the flag on the character (none: no payload).
    static std::vector<uint8_t> Use(uint8_t flag, uint32_t target) {
        return ClientRequest([&](CGameSession& s) {
            const uint8_t id[] = {uint8_t(target >> 24), uint8_t(target >> 16), uint8_t(target >> 8),
                                  uint8_t(target)};
            s.SendUseSkill(flag, 0, id, target ? sizeof id : 0);
        });
    }
};

TEST_F(QmServerStatesTest, AUseLaysItsStatusOnTheTargetUntilItsTimeIsUp) {
    ServerBot ann, bob;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_NO_FATAL_FAILURE(EnterNew(bob, "Bob"));
    // A use sent before the server has shown Bob to Ann would not reach him.
    ASSERT_NO_FATAL_FAILURE(WaitShown(ann, bob));
    const uint32_t dummy = CServerHall::FIRST_WALKER_ID;
    // On herself by her own id, on the dummy, and with no one named (herself).
    const struct {
        uint32_t named, target;
    } cases[] = {{ann.CharId(), ann.CharId()}, {dummy, dummy}, {0, ann.CharId()}};
    for (const auto& c : cases) {
        // Timed from before the send: the server's clock starts after it,
        // however late a busy machine delivers the replies.
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(ann.Send(Use(kFireFlag, c.named)));
        for (ServerBot* bot : {&ann, &bob}) {
            auto use = ReadCombatRecord<CSkillActionMsg>(bot->ReceiveCode(SERVER_SKILL_ACTION));
            ASSERT_TRUE(use);
            EXPECT_EQ(use->m_skillId, kFire);
            EXPECT_EQ(use->m_actorId, ann.CharId());
            EXPECT_EQ(use->m_targetId, c.target);
            auto hit = ReadCombatRecord<CSkillHitMsg>(bot->ReceiveCode(SERVER_SKILL_HIT));
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->m_targetCount, 0u) << "a status lands no hit";
            // The character, the level it was used at, the skill and its time.
            auto begins = ReadCombatRecord<CTargetTextMsg>(bot->ReceiveCode(SERVER_TARGET_TEXT));
            ASSERT_TRUE(begins);
            EXPECT_EQ(begins->m_a, c.target);
            EXPECT_EQ(begins->m_b, 2u);
            EXPECT_EQ(begins->m_d, kFire);
            EXPECT_EQ(begins->m_e, 1000u);
        }
        for (ServerBot* bot : {&ann, &bob}) {
            auto ends = ReadCombatRecord<CThreeValuesMsg>(bot->ReceiveCode(SERVER_THREE_VALUES, 3000));
            ASSERT_TRUE(ends);
            EXPECT_EQ(ends->m_a, c.target);
            EXPECT_EQ(ends->m_b, kFire);
        }
        EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(950))
            << "not before its time";
    }
    EXPECT_TRUE(m_server->Logged("<- 19 3004523 on " + std::to_string(dummy) +
                                 " flag 7 begins its state for 1000 ms"));
}

TEST_F(QmServerStatesTest, AUseAgainBeginsTheStatusAnewForItsWholeTime) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(Use(kFireFlag, 0)));
    ASSERT_FALSE(ann.ReceiveCode(SERVER_TARGET_TEXT).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Timed from before the second use is sent, not from its reply: a reply a
    // busy machine delivers late would shorten what is measured. The first
    // use's end would come at most 800 ms after this point.
    const auto renewed = std::chrono::steady_clock::now();
    ASSERT_TRUE(ann.Send(Use(kFireFlag, 0)));
    ASSERT_FALSE(ann.ReceiveCode(SERVER_TARGET_TEXT).empty());
    // One end only, a whole time after the second use.
    ASSERT_FALSE(ann.ReceiveCode(SERVER_THREE_VALUES, 3000).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - renewed, std::chrono::milliseconds(950));
    EXPECT_TRUE(ann.ReceiveCode(SERVER_THREE_VALUES, 500).empty()) << "the first use's end went with it";
}

TEST_F(QmServerStatesTest, AUseOnNoOneThereOrOutOfReachIsRefusedAndCancelled) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const struct {
        uint8_t flag;
        uint32_t target;
        const char* logged;
    } cases[] = {
        {kFireFlag, 424242, "<- 19 refused [nothing-there]: no character 424242 in the field"},
        {kFireFlag, CServerHall::FIRST_WALKER_ID + 1,
         "<- 19 refused [out-of-reach]: character 500001 at 40,14 is 28 tiles from the player at 12,14 (24 "
         "at "
         "the most)"},
        {9, 0, "<- 19 refused [skill-not-learned]: Ann has learned no skill under flag 9"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ann.Send(Use(c.flag, c.target)));
        auto cancel = ReadCombatRecord<CCancelSkillMsg>(ann.ReceiveCode(SERVER_CANCEL_SKILL));
        ASSERT_TRUE(cancel) << c.logged;
        EXPECT_EQ(cancel->m_charId, ann.CharId());
        EXPECT_TRUE(WaitLogged(c.logged)) << c.logged;
    }
    EXPECT_TRUE(ann.ReceiveCode(SERVER_TARGET_TEXT, 600).empty()) << "no status begins";
}

TEST(QmServerStatesWorld, StateLinesAreChecked) {
    for (const char* line : {"state", "state 3004523", "state 0 400", "state 3004523 9",
                             "state 3004523 600001", "state x 400"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
        EXPECT_NE(error.find("state SKILL_ID TIME_MS"), std::string::npos) << error;
    }
}

}  // namespace
