// Every skill of the sample world played on the dummy by the player's
// clicks through the local server, as the sample world names them: each
// use's hits all land (an entry of the server's record for each, no miss
// word) and its effect plays to its own end within the use, also when the
// program draws only eight frames a second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/obj_ani.h"
#include "effects/classes/char_attached_effects.h"
#include "net/handlers/char_records.h"
#include "platform/window.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/skill_action.h"
#include "world/map/map.h"

namespace {

using namespace samplefield;

// The skills whose effect lands more than one hit on its one target, with
// the count of objects (orbs, sparks, missiles, shots, blows, waves) that
// carry them.
const std::map<uint32_t, uint32_t> kHitsOf = {
    {3004805, 3},  // Hover Volley: three orbs
    {3004798, 2},  // Twin Blow: two blows
    {3004799, 4},  // Chain Strike: four blows
    {3004801, 3},  // Spark Swarm: three sparks
    {3004802, 3},  // Cell Storm: three waves
    {3004807, 3},  // Missile Swarm: three missiles
    {3004810, 3},  // Volley: three shots
};

const std::set<uint32_t> kNoHits(std::begin(kSkillsWithoutHits), std::end(kSkillsWithoutHits));

// What one use showed.
struct Use {
    uint32_t entries = 0;  // of the server's record
    uint32_t landed = 0;   // entries applied by the end of the use
    int missWords = 0;     // over the player
    bool cut = false;      // its effect still ran when the use ended
    bool effect = false;   // it ran an effect (or a script)
};

class FieldAllSkillsTest : public FieldProgramTest {
protected:
    // Plays every skill with the program's clock moving on frameMs a frame.
    void PlayEverySkill(uint32_t frameMs);
};

void FieldAllSkillsTest::PlayEverySkill(uint32_t frameMs) {
    m_stepper.m_frameMs = frameMs;
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    std::vector<uint32_t> skills;
    for (const CWorldLine& line : m_world.lines)
        if (line.keyword == "skills")
            for (const std::string& word : line.args) skills.push_back(uint32_t(std::stoul(word)));
    ASSERT_EQ(skills.size(), 32u) << "the sample world's skills";
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";

    std::map<uint32_t, Use> uses;
    std::set<uint32_t> wordsSeen;  // the play entries of miss words counted
    uint32_t wordAni = 0;
    int clickStep = 0, gap = 0;
    WallLimit useWithin;  // the server's answer to a click
    size_t clicks = 0;
    uint32_t current = 0;  // the skill of the use running
    bool effectRunning = false;
    bool banner = false;  // the marking's cast showed its aura and banner
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      if (clicks == 0 && clickStep == 0 && !FieldQuiet()) return false;
                      if (!wordAni) wordAni = FindAniByName("WORD01");
                      CChar* player = g_pCharMgr->GetPlayer();
                      if (auto* cast = RunningEffect<CCastingBannerEffect>())
                          banner = banner || (cast->Banner() && cast->Banner()->GetAni());
                      // Miss words over the player, each counted once.
                      for (CAniPlayEntry* entry : g_pAniPlayMgr->Entries()) {
                          if (!entry || !entry->m_pObject || entry->m_charId != player->GetCharId()) continue;
                          CObjAni* ani = entry->m_pObject->GetAni();
                          if (ani && ani->m_number == wordAni && entry->m_pObject->m_currentMotion == 11 &&
                              wordsSeen.insert(entry->m_handle).second && current)
                              ++uses[current].missWords;
                      }
                      CSkillAction* action = player->GetAction()->m_pSkillAction;
                      if (const CSkillHitMsg* record = action ? action->HitRecord() : nullptr) {
                          current = record->m_skillId;
                          Use& use = uses[current];
                          use.entries = record->m_targetCount;
                          use.landed = 0;
                          for (size_t k = 0; k < record->m_targetCount; ++k)
                              use.landed += record->m_appliedBytes[k];
                          ISkillEffect* effect = action->Effect();
                          effectRunning = effect && !effect->IsFinished();
                          use.effect = use.effect || effect || action->IsScriptMode();
                          return false;
                      }
                      if (current) {
                          // The use is over: was its effect still running?
                          uses[current].cut = effectRunning;
                          current = 0;
                          effectRunning = false;
                          gap = 0;
                      }
                      if (clickStep == 2) {
                          // The next click once the use has come and gone (or never came).
                          if (uses.size() < clicks && !useWithin.Passed()) return false;
                          if (++gap < 4) return false;
                          if (clicks == skills.size()) return true;
                          clickStep = 0;
                      }
                      // The pointer goes onto the dummy, rests a frame, then presses.
                      if (ClickStep(g_pCharMgr->GetChar(dummyId), clickStep++)) {
                          ++clicks;
                          useWithin.Restart();
                      }
                      return false;
                  },
                  20000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_EQ(clicks, skills.size());
    EXPECT_TRUE(banner) << "the marking's cast shows its aura and banner";
    for (uint32_t skill : skills) {
        SCOPED_TRACE("skill " + std::to_string(skill));
        ASSERT_EQ(uses.count(skill), 1u) << "never used";
        const Use& use = uses[skill];
        const auto many = kHitsOf.find(skill);
        const uint32_t hits = many == kHitsOf.end() ? 1 : many->second;
        EXPECT_TRUE(use.effect) << "nothing played";
        EXPECT_EQ(use.entries, hits) << "entries for the dummy";
        EXPECT_EQ(use.landed, kNoHits.count(skill) ? 0 : hits) << "hits landed";
        EXPECT_EQ(use.missWords, 0) << "miss words";
        EXPECT_FALSE(use.cut) << "the use ended before its effect";
    }
}

TEST_F(FieldAllSkillsTest, EachSkillOfTheSampleWorldLandsAllItsHitsOnTheDummy) {
    PlayEverySkill(kFrameMs);
}

// Eight frames a second, as the sanitised program draws the field on a loaded
// machine: each step of an effect waits for a frame, so an effect takes
// longer, and each use still lasts long enough for its effect to land and end.
TEST_F(FieldAllSkillsTest, EachSkillLandsAndEndsWithinItsUseAtEightFramesASecond) {
    PlayEverySkill(125);
}

// The twin blow's second swing starts at its first blow's hit frame: it
// lands both blows the server dealt however slowly the frames come, also
// when a frame reaches the second swing's hit frame only after the use has
// ended, or the use ends before the swing gets there. Each blow shows the
// dummy one damage digit.
TEST_F(FieldAllSkillsTest, EveryBlowOfTheTwinBlowLandsWhenTheFramesAreSlow) {
    constexpr uint32_t kTwinBlow = 3004798, kDigitsAni = 9, kValue = 7;
    struct Case {
        uint32_t skill;
        size_t blows;
        uint32_t useMs;    // as the sample world gives it
        uint32_t frameMs;  // the program's time from frame to frame during the use
    };
    const Case cases[] = {
        {kTwinBlow, 2, 1600, 33},  {kTwinBlow, 2, 1600, 125}, {kTwinBlow, 2, 1600, 400},
        {kTwinBlow, 2, 1600, 600}, {kTwinBlow, 2, 1600, 900}, {kTwinBlow, 2, 1600, 1200},
    };
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    std::vector<int> digits(std::size(cases), 0);
    std::vector<bool> ended(std::size(cases), false);
    std::set<uint32_t> seen;  // the handles of the digits counted
    size_t at = 0;
    int rested = 0, frames = 0;
    enum { REST, USING, AFTER } phase = REST;
    EXPECT_EQ(Run([&] {
                  if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                  CChar* player = g_pCharMgr->GetPlayer();
                  if (phase != REST)
                      for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
                          if (e && e->m_aniIndex == kDigitsAni && seen.insert(e->m_handle).second)
                              ++digits[at];
                  switch (phase) {
                      case REST:
                          // The player free to strike, a few frames after the last use.
                          if (player->GetAction()->m_pSkillAction ||
                              player->GetData()->m_motion == MOTION_HIT || ++rested < 10)
                              return false;
                          m_stepper.m_frameMs = cases[at].frameMs;
                          UseSkillOn(player, g_pCharMgr->GetChar(dummyId), cases[at].skill, kValue, 0,
                                     cases[at].blows, cases[at].useMs);
                          phase = USING;
                          frames = 0;
                          return false;
                      case USING:
                          // The use ends by its length, whatever the frames.
                          if (player->GetAction()->m_pSkillAction) return ++frames > 200;
                          ended[at] = true;
                          phase = AFTER;
                          frames = 0;
                          return false;
                      case AFTER:
                          // The digits of a blow landed in the use's last frame.
                          if (++frames < 3) return false;
                          m_stepper.m_frameMs = kFrameMs;
                          rested = 0;
                          phase = REST;
                          return ++at == std::size(cases);
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_EQ(at, std::size(cases)) << "the uses did not all come and go";
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE("skill " + std::to_string(cases[n].skill) + " at " + std::to_string(cases[n].frameMs) +
                     " ms a frame");
        EXPECT_TRUE(ended[n]) << "the use ended";
        EXPECT_EQ(digits[n], int(cases[n].blows)) << "a damage digit for each blow";
    }
}

}  // namespace
