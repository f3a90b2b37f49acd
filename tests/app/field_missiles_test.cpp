// The sample field's missiles, strikes and bursts on the demo data: a click
// on the dummy through the local server plays the thunder strike (the
// screen zooms in and out for the user's own cast) and then the spirit
// arrow, each landing its hit; and each skill pictured at a fixed time after
// its use: the strike at the zoom's peak, the ground bolt's burst, the arc
// shot at the top of its arc, the arrow in flight with its ribbon and light,
// and the chain strike after the second hit frame of its swing (the first
// puts the chain down, the second lands the blow).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "anim/ani_play_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/missile_row_effects.h"
#include "effects/classes/screen_ground_arc_effects.h"
#include "effects/classes/target_hit_family_effects.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "net/handlers/char_records.h"
#include "platform/window.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "tests/support/golden_image.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/skill_action.h"
#include "world/map/map.h"

namespace {

using namespace samplefield;

constexpr uint32_t kThunderStrikeMissile = 3004790, kSpiritArrow = 3004791, kGroundBolt = 3004792,
                   kArcShot = 3004794, kChainStrike = 3004799;
constexpr uint32_t kMissileDigitsAni = 9;
constexpr int kMissileGapFrames = 60;

// The part of the screen around the player (at the middle) and the dummy.
constexpr int kMissileLeft = 250, kMissileTop = 40, kMissileWidth = 300, kMissileHeight = 320;

qmtest::RgbImage MissileAroundThePlayer(const qmtest::RgbImage& frame) {
    return qmtest::PartOf(frame, kMissileLeft, kMissileTop, kMissileWidth, kMissileHeight);
}

// The use of the skill by the caster on the target, its hit record naming
// the target once for each value and giving the use its length (1.2 s).
void UseSkillWithHits(CChar* caster, CChar* target, uint32_t skillId, const std::vector<uint32_t>& values) {
    if (!g_pCharMgr || !caster || !target) return;
    CSkillActionMsg use;
    use.Set(skillId, 1, caster->GetCharId(), 0, 0, 1, 0, target->GetCharId(), 0);
    g_pCharMgr->HandleMessage(use);
    std::vector<CSkillTarget> hits;
    for (uint32_t v : values) hits.push_back({target->GetCharId(), v, 0, 0});
    CSkillHitMsg record;
    record.Set(skillId, 1, caster->GetCharId(), hits.size(), hits.data(), 0, 0, 0, 0,
               uint32_t(target->m_x / ISO_TILE_W), uint32_t(target->m_y / ISO_TILE_H), 120, 0);
    for (size_t n = 0; n < values.size(); ++n) record.m_targetValues[n] = values[n];
    g_pCharMgr->HandleMessage(record);
}

class FieldMissilesTest : public FieldProgramTest {
protected:
    // The sample world's missiles and strikes come first in the server's turn.
    void SkillsOfEffectsFirst() {
        std::stable_partition(m_world.lines.begin(), m_world.lines.end(), [](const CWorldLine& line) {
            return line.keyword == "skills" && !line.args.empty() &&
                   line.args[0] == std::to_string(kThunderStrikeMissile);
        });
    }
};

// The entries of the player's current use that have landed (its record
// stays with the use after its effect ends).
int LandedOfUse() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    CSkillAction* action = player ? player->GetAction()->m_pSkillAction : nullptr;
    const CSkillHitMsg* record = action ? action->HitRecord() : nullptr;
    int n = 0;
    for (size_t k = 0; record && k < record->m_targetCount; ++k) n += record->m_appliedBytes[k];
    return n;
}

TEST_F(FieldMissilesTest, TheStrikeAndTheArrowOnClicksThenEachSkillAtItsMoment) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    SkillsOfEffectsFirst();
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    auto player = [] { return g_pCharMgr->GetPlayer(); };
    auto dummy = [&] { return g_pCharMgr->GetChar(dummyId); };

    // First two clicks on the dummy through the server.
    int clicks = 0, step = 0, wait = 0, frame = 0;
    bool strike = false, zoomed = false, arrow = false, launched = false;
    // The use a click asks for comes from the server's thread: the next
    // click, and the look at what the uses showed, wait for it to come and go.
    bool useCame = false;
    WallLimit useWithin;
    int digitsAt[2] = {-1, -1};
    auto clicking = [&] {
        ++frame;
        strike = strike || RunningEffect<CScreenStrikeEffect>();
        if (auto* m = RunningEffect<CEffect48>()) {
            arrow = true;
            launched = launched || m->IsLaunched();
        }
        if (CScreenSurfaceEffect* zoom = FieldScreenEffects().Zoom()) zoomed = zoomed || zoom->IsActive();
        for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
            if (e->m_aniIndex == kMissileDigitsAni && clicks > 0 && digitsAt[clicks - 1] < 0)
                digitsAt[clicks - 1] = frame;
        const bool inUse = player()->GetAction()->m_pSkillAction != nullptr;
        useCame = useCame || inUse;
        // The use's coming is the server's; its end, the program's time.
        const bool useOver = useCame ? !inUse : useWithin.Passed();
        // The pointer goes onto the dummy, and a frame later clicks.
        if (clicks < 2 && (clicks == 0 || (++wait > kMissileGapFrames && useOver))) {
            if (ClickStep(dummy(), step++)) {
                ++clicks;
                step = 0;
                wait = 0;
                useCame = false;
                useWithin.Restart();
            }
            return false;
        }
        return clicks == 2 && ++wait > kMissileGapFrames && useOver;
    };

    // Then each skill used directly, pictured when its moment comes.
    struct Picture {
        const char* name;
        uint32_t skill;
        std::vector<uint32_t> values;
        std::function<bool()> moment;
    };
    const Picture pictures[] = {
        // The zoom has reached its scale and holds it.
        {"strike_zoom",
         kThunderStrikeMissile,
         {12},
         [] {
             CScreenSurfaceEffect* zoom = FieldScreenEffects().Zoom();
             return RunningEffect<CScreenStrikeEffect>() && zoom && zoom->IsActive() && zoom->IsFinished();
         }},
        // The bursts on the dummy play.
        {"ground_burst",
         kGroundBolt,
         {12},
         [] {
             return RunningEffect<CGroundBurstEffect>() && RunningEffect<CGroundBurstEffect>()->Phase() == 4;
         }},
        // The shot at the top of its arc.
        {"arc_shot",
         kArcShot,
         {12},
         [] {
             return RunningEffect<CArcShotEffect>() && RunningEffect<CArcShotEffect>()->Shot()->m_mapZ >= 149;
         }},
        // Two steps into the flight.
        {"spirit_arrow",
         kSpiritArrow,
         {12},
         [&] {
             auto* m = RunningEffect<CEffect48>();
             return m && m->IsLaunched() && m->Missile()->m_mapX - player()->m_x >= 21;
         }},
        // The chain is down and its blow has landed.
        {"chain_strike", kChainStrike, {12}, [] { return LandedOfUse() == 1; }},
    };
    std::vector<qmtest::RgbImage> shown(std::size(pictures));
    size_t at = 0;
    int since = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !dummy()) return false;
                      if (clicks == 0 && step == 0 && !FieldQuiet()) return false;
                      if (!(clicks == 2 && wait > kMissileGapFrames)) return clicking(), false;
                      if (at == std::size(pictures)) return true;
                      const Picture& p = pictures[at];
                      if (since == 0) UseSkillWithHits(player(), dummy(), p.skill, p.values);
                      if (shown[at].rgb.empty() && since > 0 && p.moment())
                          shown[at] = MissileAroundThePlayer(Shown());
                      if (++since < kMissileGapFrames) return false;
                      since = 0;
                      return ++at == std::size(pictures);
                  },
                  4000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_TRUE(strike) << "the first use played the thunder strike";
    EXPECT_TRUE(zoomed) << "the screen zoomed for the user's own strike";
    EXPECT_TRUE(arrow) << "the second use played the spirit arrow";
    EXPECT_TRUE(launched) << "the arrow left the caster";
    EXPECT_GT(digitsAt[0], 0) << "the strike's hit landed";
    EXPECT_GT(digitsAt[1], 0) << "the arrow's hit landed";
    ASSERT_EQ(at, std::size(pictures)) << "the pictures were not all made";
    for (size_t k = 0; k < std::size(pictures); ++k) {
        SCOPED_TRACE(pictures[k].name);
        ASSERT_FALSE(shown[k].rgb.empty()) << "its moment never came";
        EXPECT_TRUE(qmtest::MatchesGolden(shown[k],
                                          std::string("tests/effects/golden/") + pictures[k].name + ".png"));
    }
}

}  // namespace
