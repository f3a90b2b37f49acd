// The controller's checks: statuses, motions, delays, costs, the throttle,
// the chat block, attacks by target and map, visibility and nearness.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "net/handlers/char_records.h"
#include "tests/world/chars/skill_fixture.h"
#include "ui/items/item_info.h"

using namespace chartest;

namespace {

// Leaves exactly one status set, or none for 0. Statuses count from 1 while bits count from 0, so
// status 54 goes to word 53 / 32 = 1, bit 53 % 32 = 21. The status must fit in the array, as
// nothing checks the index.
void SetStatus(CCharData* data, int32_t status) {
    std::fill(std::begin(data->m_status), std::end(data->m_status), 0u);
    if (status > 0) data->m_status[(status - 1) / 32] |= 1u << ((status - 1) % 32);
}

// Gives each test a fresh player in the standing motion, with its data and controller at hand. The
// pointers are borrowed from the player, so they hold only as long as it does.
class CharPermissionsTest : public SkillFixture {
protected:
    void SetUp() override {
        SkillFixture::SetUp();
        m_player = MakePlayer();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the three
        // pointers without checking them.
        ASSERT_TRUE(m_player);
        m_data = m_player->GetData();
        m_controller = m_player->GetController();
        m_data->SetMotion(MOTION_STAND);
    }
    CChar* m_player = nullptr;
    CCharData* m_data = nullptr;
    CCharController* m_controller = nullptr;
    // The place in the list is the text's index: "not now" sits at 8, the five gauge texts at 9 to
    // 13 and "map limit" at 14. Adding or dropping an empty string shifts them all and breaks the
    // tests that compare texts.
    qmtest::ScopedTextTables m_texts{{{CHECK_TEXT_TABLE,
                                       {"", "", "", "", "", "", "", "", "not now", "second gauge", "stamina",
                                        "energy", "fourth gauge", "fifth gauge", "map limit"}}}};
};

// Puts each check under every status from 0 to 25 and expects a refusal for exactly the listed
// ones, so a status wrongly added to a check fails just as one left out does.
TEST_F(CharPermissionsTest, EachCheckRefusesItsStatuses) {
    g_config.m_useServer = true;
    MakeMap("  @16 text \"0001\"\n");  // battle allowed
    // On a server a character without a learned skill is refused, so the player needs the attack
    // row before CanUseSkill can answer for the status alone.
    WithSkills(m_player, {kAttackRow});
    CChar* monster = Make(CHAR_KIND_MONSTER, 5);
    ASSERT_TRUE(monster);
    struct Check {
        const char* name;
        // The statuses under which ask() must return false; for the others in the tested range, 0
        // included, it must return true.
        std::set<int32_t> refusing;
        std::function<bool()> ask;
    };
    const Check checks[] = {
        {"CanStartAction", {4, 5, 6, 7, 8, 19}, [&] { return m_controller->CanStartAction(); }},
        {"CanControl", {4, 5, 6, 7, 8, 19}, [&] { return m_controller->CanControl(); }},
        {"CanStandUp", {4, 6, 7, 8, 23}, [&] { return m_controller->CanStandUp(); }},
        {"IsNotStunned", {6, 7, 8}, [&] { return m_controller->IsNotStunned(); }},
        {"ThrottleAction",
         {4, 5, 7, 8},
         [&] {
             // The clock stands still in the loop, so an earlier pass would make the next call
             // refuse for time. Clearing the mark lets the status alone decide.
             m_data->m_actedOnce = 0;
             return m_controller->ThrottleAction();
         }},
        {"CanUseSkill",
         {4, 5, 7, 8, 9},
         [&] { return m_controller->CanUseSkill(true, 0, true, nullptr, 0); }},
        {"CanAttack", {4, 5, 6, 7, 8, 9}, [&] { return m_controller->CanAttack(monster); }},
    };
    for (const Check& check : checks)
        for (int32_t status = 0; status <= 25; ++status) {
            // Earlier bits are cleared on each round, so no status is tested together with
            // another. Status 0 sets no bit and shows that the check passes when nothing stands in
            // its way.
            SetStatus(m_data, status);
            EXPECT_EQ(check.ask(), !check.refusing.count(status)) << check.name << " under status " << status;
        }
    // 54 lies beyond the first 32 bits, so this also covers the lookup in the second word of the
    // status array.
    SetStatus(m_data, 54);
    EXPECT_TRUE(m_controller->IsStatus54Set());
    SetStatus(m_data, 9);
    EXPECT_TRUE(m_controller->IsStatus9Set());
    m_events.visualEvent = true;  // a visual event shows everyone as they are
    EXPECT_FALSE(m_controller->IsStatus9Set());
    m_events.visualEvent = false;
}

// Runs six checks over the same motions, one row per motion, to show where they differ: a held
// down character, for example, is not free to act but still accepts commands, while a dead one
// passes only CanActNow.
TEST_F(CharPermissionsTest, MotionsGateTheChecks) {
    struct Case {
        uint32_t motion;
        // The flags stand in the order of the expectations in the loop below; a new check needs
        // its column and its expectation in the same place.
        bool free, start, accept, control, actNow, standUp;
    };
    const Case cases[] = {
        {MOTION_STAND, true, true, true, true, true, true},
        {MOTION_REST_POSE, true, false, false, true, true, true},  // the rest motion is 0
        {MOTION_WALK, true, true, true, true, true, false},
        {MOTION_RUN, true, true, true, true, true, false},
        {MOTION_HELD_DOWN, false, false, true, true, true, false},
        {MOTION_DEAD, false, false, false, false, true, false},
        {MOTION_SKILL, false, false, false, false, false, false},
        {MOTION_CAST, false, false, false, false, false, false},
        {MOTION_PUSHED, false, false, false, true, true, false},
        {MOTION_LYING, false, false, false, true, true, false},
        {MOTION_HIT, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        // Written straight to the field, so that a row changes nothing but the motion the checks
        // read.
        m_data->m_motion = c.motion;
        EXPECT_EQ(m_controller->IsFreeToAct(), c.free);
        EXPECT_EQ(m_controller->CanStartAction(), c.start);
        EXPECT_EQ(m_controller->CanAcceptCommand(), c.accept);
        EXPECT_EQ(m_controller->CanControl(), c.control);
        EXPECT_EQ(m_controller->CanActNow(), c.actNow);
        EXPECT_EQ(m_controller->CanStandUp(), c.standUp);
    }
    // Events: a running visual event stops a start; a locked field script
    // stops commands and control.
    m_data->m_motion = MOTION_STAND;
    // The two events are raised one at a time, because each is meant to stop one check and leave
    // another alone. With both up, the expected passes would fail.
    m_events.visualEvent = true;
    EXPECT_FALSE(m_controller->CanStartAction());
    EXPECT_TRUE(m_controller->CanAcceptCommand());  // not locked
    m_events.visualEvent = false;
    m_events.fieldScript = true;
    EXPECT_FALSE(m_controller->CanControl());
    EXPECT_TRUE(m_controller->CanStartAction());
}

TEST_F(CharPermissionsTest, ANewCharacterStandsAndMayActAtOnce) {
    // A character that comes into view (the player's own on entering the
    // field too) stands in its rest motion, so it may start an action before
    // it has ever walked.
    CChar* entered = Make(CHAR_KIND_MONSTER, 5);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->GetData()->m_motion, MOTION_STAND);
    EXPECT_TRUE(entered->GetController()->CanStartAction());
    // Only a reset leaves the motion unset.
    entered->GetController()->Reset();
    EXPECT_EQ(entered->GetData()->m_motion, MOTION_NONE);
}

// Each delay has its own start and length, and any one still running holds the character back. A
// delay of 300 still blocks after 299 ms and is over at exactly 300.
TEST_F(CharPermissionsTest, CanActNowWaitsForEveryDelay) {
    for (int delay = 0; delay < 4; ++delay) {
        SCOPED_TRACE(delay);
        // The delays of earlier rounds need no clearing: the round before ended at its full 300
        // ms, so only this one is running.
        m_data->m_actionStart[delay] = Clock().Milliseconds();
        m_data->m_actionDelay[delay] = 300;
        Clock().Advance(299);
        EXPECT_FALSE(m_controller->CanActNow());
        Clock().Advance(1);
        EXPECT_TRUE(m_controller->CanActNow());
    }
}

// A refusal writes its reason into the caller's buffer, cut to the given size, and a permitted use
// empties it. Callers that want no reason pass null with size 0.
TEST_F(CharPermissionsTest, SkillRefusalsExplainThemselvesInASizedText) {
    g_config.m_useServer = true;
    WithSkills(m_player, {kAttackRow, kSkillRow});
    char text[64];
    // The old content makes sure the text compared below was written by the call.
    std::strcpy(text, "old");
    SetStatus(m_data, 7);
    EXPECT_FALSE(m_controller->CanUseSkill(false, 0, false, text, sizeof text));
    EXPECT_STREQ(text, "not now");
    // Four bytes hold "not" and the closing zero, so "not now" must be cut and still end properly.
    char small[4];
    EXPECT_FALSE(m_controller->CanUseSkill(true, 0, false, small, sizeof small));
    EXPECT_STREQ(small, "not");
    // Status 11 refuses skills with the text; attacks go on.
    SetStatus(m_data, 11);
    EXPECT_FALSE(m_controller->CanUseSkill(false, SKILL_ID_BASE + kSkillRow, false, text, sizeof text));
    EXPECT_STREQ(text, "not now");
    // The buffer still holds "not now" from the refused skill; a permitted attack must clear it,
    // or the caller would show a stale reason.
    EXPECT_TRUE(m_controller->CanUseSkill(true, 0, false, text, sizeof text));
    EXPECT_STREQ(text, "");
    // A pending target stops attacks unless forced.
    SetStatus(m_data, 0);
    // Any target here will do; -1 stands for none and is put back below so that the later refusals
    // come from the motion. The third argument of CanUseSkill is the one that forces the attack.
    m_data->m_pendingTarget = 5;
    EXPECT_FALSE(m_controller->CanUseSkill(true, 0, false, nullptr, 0));
    EXPECT_TRUE(m_controller->CanUseSkill(true, 0, true, nullptr, 0));
    m_data->m_pendingTarget = -1;
    // Dead, held down, lying and pushed characters use nothing; nor one
    // without a learned skill on a server.
    for (uint32_t motion : {MOTION_DEAD, MOTION_HELD_DOWN, MOTION_LYING, MOTION_PUSHED, MOTION_CAST}) {
        m_data->m_motion = motion;
        EXPECT_FALSE(m_controller->CanUseSkill(true, 0, true, nullptr, 0)) << motion;
    }
    // The skill motion alone does not refuse: here m_skillReady decides, and clearing it turns the
    // same call down.
    m_data->m_motion = MOTION_SKILL;
    EXPECT_TRUE(m_controller->CanUseSkill(true, 0, true, nullptr, 0));
    m_player->GetAction()->m_skillReady = 0;
    EXPECT_FALSE(m_controller->CanUseSkill(true, 0, true, nullptr, 0));
    // This player never went through WithSkills, so even a forced attack is refused while the
    // server setting is on.
    CChar* other = Make(CHAR_KIND_PLAYER, 9);
    EXPECT_FALSE(other->GetController()->CanUseSkill(true, 0, true, nullptr, 0));
}

// Each cost is checked against its gauge in a fixed order, and the first one short gives the
// reason. Having exactly the cost is enough: 10 of 10 passes the second gauge, then 19 of 20 fails
// with "stamina".
TEST_F(CharPermissionsTest, SkillCostsAreComparedInOrder) {
    g_config.m_useServer = true;
    WithSkills(m_player, {kSkillRow});
    MakeMap("");
    const uint32_t skill = SKILL_ID_BASE + kSkillRow;  // costs 10, 20, 30, 40, 50, 60
    struct Case {
        // The first five go into the player's values; mapValue goes into the map's m_fieldValue,
        // which is compared last.
        uint32_t second, stamina, energy, fourth, fifth, mapValue;
        const char* text;  // "" when allowed
    };
    const Case cases[] = {
        {10, 20, 30, 40, 50, 60, ""},
        {9, 0, 0, 0, 0, 0, "second gauge"},
        {10, 19, 0, 0, 0, 0, "stamina"},
        {10, 20, 29, 0, 0, 0, "energy"},
        {10, 20, 30, 39, 0, 0, "fourth gauge"},
        {10, 20, 30, 40, 49, 0, "fifth gauge"},
        {10, 20, 30, 40, 50, 59, "map limit"},
        {0, 0, 0, 0, 0, 60, "second gauge"},  // the first shortfall wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_data->m_values[VALUE_SECOND_GAUGE] = c.second;
        m_data->m_values[VALUE_STAMINA] = c.stamina;
        m_data->m_values[VALUE_ENERGY] = c.energy;
        m_data->m_values[VALUE_FOURTH_GAUGE] = c.fourth;
        m_data->m_values[VALUE_FIFTH_GAUGE] = c.fifth;
        m_map->m_fieldValue = c.mapValue;
        char text[32] = "x";
        // An empty expected text stands for permission, so one column gives both the answer and
        // the reason.
        EXPECT_EQ(m_controller->CanUseSkill(false, skill, false, text, sizeof text), !*c.text);
        EXPECT_STREQ(text, c.text);
    }
    // The selected skill when none is named; without a server nothing costs.
    m_data->SelectSkill(1, kSkillRow);
    EXPECT_FALSE(m_controller->CanUseSkill(false, 0, false, nullptr, 0));
    g_config.m_useServer = false;
    EXPECT_TRUE(m_controller->CanUseSkill(false, skill, false, nullptr, 0));
}

// Attacks and skills have separate delays for the cast and for the pause after it. A running cast
// always blocks its own kind, while the pause can be cut short by the combo window.
TEST_F(CharPermissionsTest, DelaysAndTheComboWindow) {
    WithSkills(m_player, {kAttackRow, kSkillRow});
    const uint32_t now = Clock().Milliseconds();
    auto attack = [&] { return m_controller->CanUseSkill(true, 0, false, nullptr, 0); };
    auto skill = [&] {
        return m_controller->CanUseSkill(false, SKILL_ID_BASE + kSkillRow, false, nullptr, 0);
    };
    // The casts must be over.
    m_data->m_actionStart[CCharData::DELAY_ATTACK_CAST] = now;
    // Only the attack's cast is running at this point, so a skill must still pass.
    m_data->m_actionDelay[CCharData::DELAY_ATTACK_CAST] = 100;
    EXPECT_FALSE(attack());
    EXPECT_TRUE(skill());
    m_data->m_actionStart[CCharData::DELAY_SKILL_CAST] = now;
    m_data->m_actionDelay[CCharData::DELAY_SKILL_CAST] = 100;
    EXPECT_FALSE(skill());
    // Both casts started at the same time and last 100 ms, so this one step ends them together.
    Clock().Advance(100);
    EXPECT_TRUE(attack());
    EXPECT_TRUE(skill());
    // During the pause after a use only the open combo window lets one follow.
    m_data->m_actionStart[CCharData::DELAY_ATTACK_AFTER] = Clock().Milliseconds();
    m_data->m_actionDelay[CCharData::DELAY_ATTACK_AFTER] = 1000;
    m_data->m_actionStart[CCharData::DELAY_SKILL_AFTER] = Clock().Milliseconds();
    m_data->m_actionDelay[CCharData::DELAY_SKILL_AFTER] = 1000;
    EXPECT_FALSE(attack());
    EXPECT_FALSE(skill());
    // The server's timer opens the combo window (manager message 25, from its 43).
    auto started = std::make_unique<CCharTimerMsg>();
    // The message names the player by character id. PostRecord takes the record over and the test
    // delivers it with Update; without that call the window would not open.
    started->Set(0, m_player->GetCharId(), 0);
    g_pCharMgr->PostRecord(std::move(started), 0);
    g_pCharMgr->Update();
    // The window still counts as open at exactly 500 ms and is shut at 501. The pauses last 1000
    // ms, so they are still running at both moments and the window alone explains the change.
    Clock().Advance(500);
    EXPECT_TRUE(attack());
    EXPECT_TRUE(skill());
    Clock().Advance(1);
    EXPECT_FALSE(attack());
}

// During a fight-club match only some kinds of skill may be used, and those
// wait for their delays as anywhere else.
TEST_F(CharPermissionsTest, AFightClubMatchRefusesSomeSkillKindsAndKeepsTheDelays) {
    qmtest::TableBuilder table = SkillTable();
    struct Row {
        int32_t row;
        int8_t kind;
        uint8_t sub;
    };
    // Kinds 0, 2 and 9 are refused in a match and kind 5 is allowed. Kind 6 depends on the second
    // byte: 2 and 14 pass, 4 does not, which is why it has three rows.
    const Row rows[] = {{2, 0, 0}, {4, 2, 0}, {5, 9, 0}, {6, 6, 2}, {7, 6, 14}, {8, 6, 4}, {9, 5, 0}};
    for (const Row& r : rows)
        table.Set(SKILL_COL_BYTE_15, r.row, r.kind).Set(SKILL_COL_BYTE_16, r.row, r.sub);
    m_db.Write(SKILL_TABLE_FILE, table);
    // The changed table must be written before the manager that reads it is made. The assignment
    // destroys the manager held before, so the global pointer has to be set again right after it.
    m_skills = std::make_unique<CSkillTableMgr>();
    g_pSkillTableMgr = m_skills.get();
    auto skill = [&](int32_t row) {
        return m_controller->CanUseSkill(false, SKILL_ID_BASE + uint32_t(row), false, nullptr, 0);
    };
    struct Case {
        int32_t row;
        bool inMatch;
    };
    const Case cases[] = {{2, false}, {4, false}, {5, false}, {6, true}, {7, true}, {8, false}, {9, true}};
    g_pCharMgr->m_fightClubMatch = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(skill(c.row), c.inMatch);
    }
    // A skill's cast delay holds every kind back, allowed or not.
    m_data->m_actionStart[CCharData::DELAY_SKILL_CAST] = Clock().Milliseconds();
    m_data->m_actionDelay[CCharData::DELAY_SKILL_CAST] = 100;
    // Still in the match, so this covers the allowed kinds too: being allowed does not excuse a
    // skill from its cast delay.
    for (const Case& c : cases) EXPECT_FALSE(skill(c.row)) << c.row;
    // Out of the match every kind may be used.
    Clock().Advance(100);
    g_pCharMgr->m_fightClubMatch = 0;
    for (const Case& c : cases) EXPECT_TRUE(skill(c.row)) << c.row;
}

// The interval comes from the map's property 48 and falls back to 500 ms when there is no map, no
// property, a text that is not a number or a negative one.
TEST_F(CharPermissionsTest, ThrottleWaitsTheMapsInterval) {
    struct Case {
        const char* properties;  // "" and no map: none
        bool map;
        uint32_t interval;
    };
    // The case without a map has to come first, since nothing in the loop takes a map away once
    // MakeMap has set one.
    for (const Case& c :
         {Case{"", false, 500}, Case{"", true, 500}, Case{"  @48 text \"250\"\n", true, 250},
          Case{"  @48 text \"fast\"\n", true, 500}, Case{"  @48 text \"-20\"\n", true, 500}}) {
        SCOPED_TRACE(c.properties);
        if (c.map) MakeMap(c.properties);
        // With the mark cleared the first action passes at once, whatever time the previous case
        // left behind.
        m_data->m_actedOnce = 0;
        EXPECT_TRUE(m_controller->ThrottleAction());
        Clock().Advance(c.interval - 1);
        // A refused call must not start the wait anew: 1 ms later, counted from the action that
        // passed, the next one is let through.
        EXPECT_FALSE(m_controller->ThrottleAction());
        Clock().Advance(1);
        EXPECT_TRUE(m_controller->ThrottleAction());
        Clock().Advance(1000);
    }
    // Far more than any interval has gone by since the last action, so this refusal can only come
    // from the motion.
    m_data->m_motion = MOTION_PUSHED;
    Clock().Advance(1000);
    EXPECT_FALSE(m_controller->ThrottleAction());
}

// The block holds through its last millisecond: 3000 ms of 3000 still refuse and 3001 do not,
// unlike the action delays, which are over at their exact length.
TEST_F(CharPermissionsTest, TheChatBlockEndsOnceItsLengthHasPassed) {
    EXPECT_TRUE(m_controller->CanChat());
    m_data->m_timerOn = 1;
    m_data->m_timerStart = Clock().Milliseconds();
    m_data->m_timerDuration = 3000;
    Clock().Advance(3000);
    EXPECT_FALSE(m_controller->CanChat());
    EXPECT_EQ(m_data->m_timerOn, 1);
    Clock().Advance(1);
    EXPECT_TRUE(m_controller->CanChat());
    // CanChat itself clears the mark once the time is up, so asking changes state, and later calls
    // pass without looking at the time.
    EXPECT_EQ(m_data->m_timerOn, 0);
    EXPECT_TRUE(m_controller->CanChat());
}

// Without a server only null and the player itself are refused. On a server there must be a map
// that permits battle, and then its kind, its flags and the target decide.
TEST_F(CharPermissionsTest, AttacksByTargetAndMap) {
    CChar* monster = Make(CHAR_KIND_MONSTER, 5);
    CChar* npc = Make(CHAR_KIND_NPC, 6);
    CChar* other = Make(CHAR_KIND_PLAYER, 7);
    ASSERT_TRUE(monster && npc && other);
    EXPECT_FALSE(m_controller->CanAttack(nullptr));
    EXPECT_FALSE(m_controller->CanAttack(m_player));
    EXPECT_TRUE(m_controller->CanAttack(npc));  // anything goes without a server
    g_config.m_useServer = true;
    EXPECT_FALSE(m_controller->CanAttack(monster));  // no map
    struct Case {
        // In property 16 the last digit permits battle and the one before it opens players to
        // attack. A map of property 15 kind 5 lets players be attacked without that second digit.
        const char* properties;
        CChar* target;
        // Goes into the target's m_attackable. It matters only on kind 4 maps: elsewhere a monster
        // with 0 can still be attacked, and there it cannot.
        uint8_t attackable;
        bool dead;
        bool expected;
    };
    const Case cases[] = {
        {"  @16 text \"0000\"\n", monster, 1, false, false},  // no battle here
        {"  @16 text \"0001\"\n", monster, 0, false, true},
        {"  @16 text \"0001\"\n", monster, 1, true, false},  // dead: never
        {"  @16 text \"0001\"\n", npc, 1, false, false},
        {"  @16 text \"0001\"\n", other, 1, false, false},  // players only where they may fight
        {"  @16 text \"0011\"\n", other, 0, false, true},
        {"  @15 byte 4\n  @16 text \"0011\"\n", monster, 0, false, false},  // kind 4: the target's byte
        {"  @15 byte 4\n  @16 text \"0011\"\n", monster, 1, false, true},
        {"  @15 byte 4\n  @16 text \"0011\"\n", other, 0, false, false},
        {"  @15 byte 5\n  @16 text \"0001\"\n", other, 1, false, true},
        {"  @15 byte 5\n  @16 text \"0001\"\n", monster, 0, false, true},
        {"  @4 byte 1\n  @16 text \"0011\"\n", monster, 1, false, false},  // a no-battle zone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.properties) + " target " + std::to_string(c.target->GetCharId()));
        MakeMap(c.properties);
        c.target->m_attackable = c.attackable;
        // The targets are shared between rows, so byte and motion are set every time; otherwise
        // the dead monster would stay dead in the rows after it.
        c.target->GetData()->m_motion = c.dead ? MOTION_DEAD : MOTION_STAND;
        EXPECT_EQ(m_controller->CanAttack(c.target), c.expected);
    }
}

// Adds a switch for the hide byte to the fixture's fake events, so a test can turn it on together
// with a field script.
struct HidingEvents : FakeEvents {
    bool hide = false;
    bool IsPlayerHideSet() override { return hide; }
};

// Asks a character's controller whether the given viewer sees it. The switches are put back after
// each step so that a later answer has a single cause.
TEST_F(CharPermissionsTest, VisibilityToTheUser) {
    HidingEvents events;
    // Declared after the events it refers to, so it is destroyed before them.
    ScopedAniEvents scoped(events);
    CChar* other = Make(CHAR_KIND_PLAYER, 7);
    CChar* monster = Make(CHAR_KIND_MONSTER, 8);
    CCharController* c = other->GetController();
    EXPECT_TRUE(c->IsCharVisible(m_player));  // no map
    MakeMap("");
    EXPECT_TRUE(c->IsCharVisible(m_player));
    EXPECT_TRUE(c->IsCharVisible(nullptr));
    // Status 9 hides outside visual events.
    SetStatus(other->GetData(), 9);
    EXPECT_FALSE(c->IsCharVisible(m_player));
    // Status 9 hides a character from others but not from itself; the marks tested at the end make
    // no such exception.
    EXPECT_TRUE(c->IsCharVisible(other));
    events.visualEvent = true;
    EXPECT_TRUE(c->IsCharVisible(m_player));
    events.visualEvent = false;
    // This mark outweighs status 9, which is still set here.
    other->m_alwaysVisible = 1;
    EXPECT_TRUE(c->IsCharVisible(m_player));
    other->m_alwaysVisible = 0;
    SetStatus(other->GetData(), 0);
    // Status 9 hides characters of every kind, not players only.
    SetStatus(monster->GetData(), 9);
    EXPECT_FALSE(monster->GetController()->IsCharVisible(m_player));
    events.visualEvent = true;
    EXPECT_TRUE(monster->GetController()->IsCharVisible(m_player));
    events.visualEvent = false;
    SetStatus(monster->GetData(), 0);
    // A field script with the hide byte hides players only.
    events.fieldScript = events.hide = true;
    EXPECT_FALSE(c->IsCharVisible(m_player));
    EXPECT_TRUE(monster->GetController()->IsCharVisible(m_player));
    events.fieldScript = events.hide = false;
    // The marks hide even from the character itself.
    for (uint8_t* mark : {&other->GetData()->m_hiddenMark, &other->GetData()->m_hideByte2, &g_hideAllChars}) {
        *mark = 1;
        // The viewer is the character itself, which status 9 let through. Each mark is reset
        // before the next one; g_hideAllChars is global and would otherwise hide characters in
        // later tests too.
        EXPECT_FALSE(c->IsCharVisible(other));
        *mark = 0;
    }
    EXPECT_TRUE(c->IsCharVisible(other));
}

// A positive answer is kept for the target for 1000 ms, even if it moves away meanwhile, and
// worked out anew from 1001 ms on.
TEST_F(CharPermissionsTest, NearTargetKeepsItsAnswerASecond) {
    CChar* monster = Make(CHAR_KIND_MONSTER, 5);
    // A cell is 24 units wide and 12 high here, so this puts the monster 8 cells off on both axes,
    // which still counts as near.
    monster->SetPosition((m_player->m_cellX + 8) * 24, (m_player->m_cellY - 8) * 12, 0);
    // An id that belongs to no character is simply not near, and asking for it must not hold up
    // the answer for the next target.
    EXPECT_FALSE(m_controller->NearTarget(99));
    EXPECT_TRUE(m_controller->NearTarget(5));
    monster->SetPosition((m_player->m_cellX + 20) * 24, m_player->m_cellY * 12, 0);
    Clock().Advance(1000);
    EXPECT_TRUE(m_controller->NearTarget(5));  // the guard still stands
    Clock().Advance(1);
    EXPECT_FALSE(m_controller->NearTarget(5));
    monster->SetPosition((m_player->m_cellX + 9) * 24, m_player->m_cellY * 12, 0);
    EXPECT_FALSE(m_controller->NearTarget(5));
}

// The type is checked first, then the item's requirements in their stored order; the first one not
// met gives the reason. Types are compared by name, so two types with one name can share
// equipment.
TEST_F(CharPermissionsTest, EquipmentAsksForTheTypeAndTheRequirements) {
    // Type names: the player's type 0 and type 2 share the name "Knight".
    std::vector<std::string> types(28);
    // Type k has its name at index 14 + k, so "Knight" at 14 and 16 belongs to types 0 and 2.
    for (int k = 0; k < 14; ++k) types[14 + k] = "Type" + std::to_string(k);
    types[14] = types[16] = "Knight";
    std::vector<std::string> checks(24);
    const char* reasons[] = {"type", "level", "skill", "attr1", "attr2", "attr3", "attr4", "attr5", "attr6"};
    // Reasons start at index 15: type, level and skill at 15 to 17, the six attributes at 18 to
    // 23.
    for (int k = 0; k < 9; ++k) checks[15 + k] = reasons[k];
    qmtest::ScopedTextTables texts{{{0, types}, {CHECK_TEXT_TABLE, checks}}};
    struct Row {
        uint8_t position;
        // Bit 0 admits anyone and bit k + 1 admits type k, so 1u << 3 stands for type 2.
        uint16_t mask;
        // Kind 1 asks for a level, 2 for a level of the item's skill and 3 to 8 for attributes 1
        // to 6. Another kind, such as 9, is passed over.
        std::vector<std::pair<uint8_t, uint8_t>> requirements;  // kind, value
    };
    const Row rows[] = {
        {0, 1, {}},                                         // 0: not equipment
        {2, 1, {}},                                         // 1: anyone
        {2, 1u << 3, {}},                                   // 2: type 2 only, which is called "Knight" too
        {2, 1u << 2, {}},                                   // 3: type 1 only
        {2, 1, {{1, 30}, {2, 3}}},                          // 4: level 30, the item's skill at level 3
        {2, 1, {{9, 200}, {3, 5}, {8, 7}}},                 // 5: an unknown kind, attributes 1 and 6
        {2, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 99}}},  // 6: a fifth requirement is not read
    };
    // The ten extra columns hold five pairs of kind and value, one pair more than is read, so that
    // row 6 can carry its fifth requirement.
    qmtest::TableBuilder table(uint32_t(std::size(rows)), ITEM_COL_FIRST_REQUIREMENT + 10);
    table.U32(ITEM_COL_ITEM_ID).U32(ITEM_COL_SKILL_ID).U16(ITEM_COL_CLASS_MASK);
    for (int r = 0; r < int(std::size(rows)); ++r) {
        // Item ids are 100 plus the row, so ask(104, ...) below tests row 4.
        table.Set(ITEM_COL_ITEM_ID, r, 100 + r).Set(ITEM_COL_SORT_1, r, rows[r].position);
        table.Set(ITEM_COL_CLASS_MASK, r, rows[r].mask).Set(ITEM_COL_SKILL_ID, r, SKILL_ID_BASE + kSkillRow);
        table.Set(ITEM_COL_REQUIREMENTS, r, int(rows[r].requirements.size()));
        for (size_t k = 0; k < rows[r].requirements.size(); ++k)
            table.Set(ITEM_COL_FIRST_REQUIREMENT + 2 * int(k), r, rows[r].requirements[k].first)
                .Set(ITEM_COL_FIRST_REQUIREMENT + 2 * int(k) + 1, r, rows[r].requirements[k].second);
    }
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, table);
    CItemTableMgr items;
    // The global points at a local object, so it has to be cleared before the test returns.
    g_pItemTableMgr = &items;
    auto ask = [&](uint32_t id, const char* expected) {
        std::unique_ptr<CItemObject> item(items.CreateItem(id));
        // A fatal failure inside the lambda leaves only the lambda, so the test goes on and still
        // reaches the line that clears the global pointer.
        ASSERT_TRUE(item) << id;
        char text[16] = "old";
        EXPECT_EQ(m_controller->CanEquipItem(item.get(), text, sizeof text), !*expected) << id;
        EXPECT_STREQ(text, expected) << id;
    };
    EXPECT_FALSE(m_controller->CanEquipItem(nullptr, nullptr, 0));
    {
        std::unique_ptr<CItemObject> plain(items.CreateItem(100));
        char text[16] = "old";
        // An item that is not equipment is refused without a reason: the buffer is emptied, so
        // callers cannot take an empty text for permission.
        EXPECT_FALSE(m_controller->CanEquipItem(plain.get(), text, sizeof text));
        EXPECT_STREQ(text, "");
    }
    ask(101, "");
    ask(102, "");  // the name decides
    ask(103, "type");
    ask(104, "level");
    // Exactly 30 meets the level, so the same item now fails on its second requirement, the skill.
    m_data->m_values[VALUE_LEVEL] = 30;
    ask(104, "skill");
    WithSkills(m_player, {kSkillRow});
    m_data->AddOrUpdateSkill(SKILL_ID_BASE + kSkillRow, 3, 1, 1);
    ask(104, "");
    ask(105, "attr1");
    // Attribute 1 is the first of six values in a row and attribute 6 lies 5 places further.
    // Meeting the first moves the refusal on to "attr6", which also shows that kind 9 with its 200
    // was skipped.
    m_data->m_values[VALUE_ATTRIBUTES] = 5;
    ask(105, "attr6");
    m_data->m_values[VALUE_ATTRIBUTES + 5] = 7;
    ask(105, "");
    // The player is level 30 by now, so the fifth requirement, level 99, would give "level" if it
    // were read.
    ask(106, "");
    g_pItemTableMgr = nullptr;
}

}  // namespace
