// The local server's skills and combos: the lists and learned skills a
// character is told on entering, learning and levels answered with the new
// levels, the finishes allowed, and a combo's slots and finish logged; the
// client's own requests and readers on both ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "net/handlers/combat_handlers.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"

namespace {

using qmtest::ClientRequest;
using qmtest::QmServerFixture;
using qmtest::ReadCombatRecord;
using qmtest::ServerBot;

constexpr char kSkillsWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "skills 3000003 3000051\n"
    "skill_sections 4210 5 4220 3\n"
    "skill_keys 4200 4201 3\n"
    "skill_learned 3000003 1 2 1\n"
    "skill_learned 3004200 1 1 6\n"
    "combo_finishes 1 2\n";

// The next skill update: id, level in use, learned level, flag.
std::vector<uint32_t> ReadSkill(const std::vector<uint8_t>& message) {
    auto skill = ReadCombatRecord<CSkillUpdateMsg>(message);
    if (!skill) return {};
    return {skill->m_value, skill->m_bytes[2], skill->m_bytes[3], skill->m_bytes[1]};
}

class QmServerSkillsTest : public QmServerFixture {
protected:
    explicit QmServerSkillsTest(const char* world = kSkillsWorld) : QmServerFixture(world) {}
    // The next skill update: id, level in use, learned level, flag.
    std::vector<uint32_t> NextSkill(ServerBot& bot) {
        return ReadSkill(bot.ReceiveCode(SERVER_SKILL_UPDATE));
    }
    void Request(ServerBot& bot, const std::function<void(CGameSession&)>& call) {
        ASSERT_TRUE(bot.Send(ClientRequest(call)));
    }
};

TEST_F(QmServerSkillsTest, ListsLearningLevelsAndCombos) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    auto sections = ReadCombatRecord<CIdValueArrayMsg>(ann.ReceiveCode(SERVER_ID_LISTS));
    ASSERT_TRUE(sections);
    ASSERT_EQ(sections->m_count, 2u);
    EXPECT_EQ(sections->m_ids[1], 4220u);
    EXPECT_EQ(sections->m_values[1], 3u);
    auto keys = ReadCombatRecord<CIdArrayMsg>(ann.ReceiveCode(SERVER_ID_LISTS));
    ASSERT_TRUE(keys);
    EXPECT_EQ(std::vector<uint32_t>(keys->m_ids.begin(), keys->m_ids.begin() + keys->m_count),
              (std::vector<uint32_t>{4200, 4201, 3}));
    // After the lists the learned skills of the world file (the effects'
    // attacks came before, under flags 1 and 2).
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3000003, 1, 2, 1}));
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3004200, 1, 1, 6}));
    // Learning comes back at level 1 under the first free flag.
    Request(ann, [](CGameSession& s) { s.SendLearnSkill(3004201); });
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3004201, 1, 1, 3}));
    // The learned level raised, then the level in use; past the learned level nothing.
    Request(ann, [](CGameSession& s) { s.SendSkillLevel(0, 6, 2, 1); });
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3004200, 1, 2, 6}));
    Request(ann, [](CGameSession& s) { s.SendSkillLevel(0, 6, 3, 0); });
    Request(ann, [](CGameSession& s) { s.SendSkillLevel(0, 6, 2, 0); });
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3004200, 2, 2, 6}));
    // A combo's slots and finish are logged; the list request answers the finishes 1 and 2.
    const uint32_t ids[5] = {3000003, 3000051, 3000003, 3000051, 3000003};
    const uint8_t flags[5] = {1, 2, 1, 2, 1};
    Request(ann, [&](CGameSession& s) { s.SendComboSet(1, ids, flags); });
    Request(ann, [](CGameSession& s) { s.SendComboFinish(1, 2); });
    Request(ann, [](CGameSession& s) { s.SendComboListRequest(); });
    const std::vector<uint8_t> finishes = ann.ReceiveCode(114);
    EXPECT_EQ(finishes, (std::vector<uint8_t>{114, 0, 0x06}));
    EXPECT_TRUE(m_server->Logged("<- 23 3004201"));
    EXPECT_TRUE(m_server->Logged("<- 18 flag 6 level 2 learned"));
    EXPECT_TRUE(m_server->Logged("<- 13 combo 1 3000003/1 3000051/2 3000003/1 3000051/2 3000003/1"));
    EXPECT_TRUE(m_server->Logged("<- 34/1 combo 1 finish 2"));
}

// A use of a skill never learned is refused and cancelled (72, the user's
// id), so that the client waiting on its answer acts again; one learned is not.
TEST_F(QmServerSkillsTest, AUseRefusedIsCancelled) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send({19, 9, 0}));
    std::vector<uint8_t> cancel{SERVER_CANCEL_SKILL};
    for (int shift = 24; shift >= 0; shift -= 8) cancel.push_back(uint8_t(ann.CharId() >> shift));
    EXPECT_EQ(ann.ReceiveCode(SERVER_CANCEL_SKILL), cancel);
    EXPECT_TRUE(WaitLogged("<- 19 refused [skill-not-learned]: Ann has learned no skill under flag 9"));
    ASSERT_TRUE(ann.Send({19, 1, 0}));
    EXPECT_TRUE(WaitLogged("<- 19 3000003 on 0 flag 1"));
    EXPECT_TRUE(ann.ReceiveCode(SERVER_CANCEL_SKILL, 300).empty());
}

// The Seer shows a vision: the client drops every character for its stage,
// its own with its lists and skills, and takes the field back as a new own
// character.
class QmServerSkillsAfterVisionTest : public QmServerSkillsTest {
protected:
    QmServerSkillsAfterVisionTest() : QmServerSkillsTest(World()) {}
    static const char* World() {
        static const std::string world =
            std::string(kSkillsWorld) + "walker npc 2200004 Seer 9 11\nevent-show Seer 0380 StartEvent\n";
        return world.c_str();
    }
    // The skill lists' forms and the skills (id, levels, flag) among the
    // messages that come until the server is quiet.
    struct Told {
        std::vector<uint8_t> lists;
        std::vector<std::vector<uint32_t>> skills;
    };
    static Told Drain(ServerBot& bot) {
        Told told;
        for (std::vector<uint8_t> m = bot.Receive(300); !m.empty(); m = bot.Receive(300)) {
            if (m[0] == SERVER_ID_LISTS && m.size() > 1) told.lists.push_back(m[1]);
            if (m[0] == SERVER_SKILL_UPDATE) told.skills.push_back(ReadSkill(m));
        }
        return told;
    }
};

TEST_F(QmServerSkillsAfterVisionTest, TheFieldBackTellsTheSkillsAsTheyStand) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    Request(ann, [](CGameSession& s) { s.SendMapReady(); });
    Drain(ann);
    // In play: a skill learned, a learned level raised.
    Request(ann, [](CGameSession& s) { s.SendLearnSkill(3004201); });
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3004201, 1, 1, 3}));
    Request(ann, [](CGameSession& s) { s.SendSkillLevel(0, 6, 2, 1); });
    EXPECT_EQ(NextSkill(ann), (std::vector<uint32_t>{3004200, 1, 2, 6}));
    for (const uint8_t report : {uint8_t(0), uint8_t(1)}) {  // the vision ended, then stopped
        Request(ann, [](CGameSession& s) { s.SendNpcTalk(CServerHall::FIRST_WALKER_ID); });
        ASSERT_FALSE(ann.ReceiveCode(68).empty());
        Request(ann, [&](CGameSession& s) { s.SendEventState(report, 1, 0, nullptr, 0); });
        ASSERT_FALSE(ann.ReceiveCode(21).empty()) << int(report);
        // Each skill once, under its flag, as the player has it now.
        const Told back = Drain(ann);
        EXPECT_EQ(back.lists, (std::vector<uint8_t>{0, 1})) << int(report);
        EXPECT_EQ(back.skills,
                  (std::vector<std::vector<uint32_t>>{
                      {3000003, 1, 2, 1}, {3000051, 1, 1, 2}, {3004201, 1, 1, 3}, {3004200, 1, 2, 6}}))
            << int(report);
        // The map ready again tells none of them twice.
        Request(ann, [](CGameSession& s) { s.SendMapReady(); });
        const Told ready = Drain(ann);
        EXPECT_TRUE(ready.lists.empty()) << int(report);
        EXPECT_TRUE(ready.skills.empty()) << int(report);
    }
}

TEST(QmServerSkillsWorld, SkillLinesAreChecked) {
    for (const char* line : {"skill_sections 1", "skill_sections 1 70000", "skill_keys", "skill_keys x",
                             "skill_learned 3000001 1 1", "skill_learned 3000001 1 1 0", "combo_finishes 5",
                             "combo_finishes 0"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
    }
}

}  // namespace
