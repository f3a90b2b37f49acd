// The effects of the sample field's skills and the overlays of skill states
// on the demo data, each pictured at a fixed time after it starts (the blast
// as its hit lands on the dummy) around the
// player and the dummy: the slash, the blast, the rising aura, a pillar of
// light and a thrown blade's strike on the dummy, and on the player the warding circle at its feet, the inner
// fire over its body and the blade ring, whose count comes with hits of skill 96.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/base/effect_player_mgr.h"
#include "net/handlers/char_records.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "tests/support/golden_image.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/skill_action.h"

namespace {

using namespace samplefield;

constexpr uint32_t kSlash = 3004503, kBlastEffect = 3004528, kRisingAura = 3004512;
constexpr uint32_t kBeacon = 3004602, kThrownBlade = 3004642;
constexpr uint32_t kWardingCircleAni = 3004520, kInnerFireEffect = 3004523, kBladeRingEffect = 3001495;
constexpr uint8_t kRingHitSkill = 96;
constexpr int32_t kBlades = 6;
constexpr uint32_t kRingTurnMs = 360 * 5;
// The blast's use lasts as the sample world serves it: its hit lands late in it.
constexpr uint32_t kBlastUseMs = 4000;
// Frames between one picture's end and the next one's start: every use
// (1.2 s) and its effect are over.
constexpr int kGapFrames = 60;

// The part of the screen around the player (at the middle) and the dummy.
constexpr int kLeft = 250, kTop = 140, kWidth = 300, kHeight = 220;

qmtest::RgbImage AroundThePlayer(const qmtest::RgbImage& frame) {
    return qmtest::PartOf(frame, kLeft, kTop, kWidth, kHeight);
}

class FieldEffectsTest : public FieldProgramTest {};

TEST_F(FieldEffectsTest, EffectsAndOverlaysAtFixedTimes) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    auto player = [] { return g_pCharMgr->GetPlayer(); };
    auto use = [&](uint32_t skill, uint8_t code = 0, uint32_t useMs = kUseMs) {
        UseSkillOn(player(), g_pCharMgr->GetChar(dummyId), skill, 12, code, 1, useMs);
    };
    auto state = [&](uint32_t skill) { return player()->GetData()->BeginSkillState(skill, 0); };
    auto end = [&](uint32_t skill) { return [&, skill] { player()->GetData()->EndSkillState(skill); }; };
    auto none = [] {};
    // The player's use runs (its record of hits is there).
    auto useRuns = [&] {
        CSkillAction* running = player()->GetAction() ? player()->GetAction()->m_pSkillAction : nullptr;
        return running && running->HitRecord();
    };
    // The use's hit on the dummy has landed (its record says so).
    auto hitLanded = [&] {
        CSkillAction* running = player()->GetAction() ? player()->GetAction()->m_pSkillAction : nullptr;
        const CSkillHitMsg* record = running ? running->HitRecord() : nullptr;
        return record && record->m_targetCount > 0 && record->m_appliedBytes[0] != 0;
    };
    struct Picture {
        const char* name;
        std::function<bool()> start;  // false: the picture cannot be made
        int frames;                   // after the start (at the earliest)
        std::function<void()> end;
        // When set, the picture waits from then on for this state (at most
        // kStateFrames more frames); the next starts kGapFrames after the
        // earliest frame, or the frame after the picture when that is later.
        std::function<bool()> shows = nullptr;
    };
    constexpr int kStateFrames = 200;
    // The blast throws the dummy back, so it comes after the others on it;
    // it is pictured as its hit lands on the dummy.
    const Picture pictures[] = {
        {"slash", [&] { return use(kSlash), true; }, 6, none},
        {"rising_aura", [&] { return use(kRisingAura), true; }, 5, none},
        {"target_pillar", [&] { return use(kBeacon), true; }, 10, none},
        // The thrown blade's strike faces by the result code: 3, down to the right.
        {"thrown_blade_code3", [&] { return use(kThrownBlade, 3), true; }, 14, none},
        {"blast", [&] { return use(kBlastEffect, 0, kBlastUseMs), true; }, 10, none, hitLanded},
        {"overlay_ground", [&] { return state(kWardingCircleAni); }, 8, end(kWardingCircleAni)},
        {"overlay_body", [&] { return state(kInnerFireEffect); }, 6, end(kInnerFireEffect)},
        {"overlay_ring",
         [&] {
             // The ring turns with the clock (a turn each 1.8 s): it starts at
             // the top of a turn.
             const uint32_t now = m_stepper.m_clock.Milliseconds();
             m_stepper.m_clock.Advance((kRingTurnMs - now % kRingTurnMs) % kRingTurnMs);
             if (!state(kBladeRingEffect)) return false;
             // The server's hit result of skill 96 on the player sets the count.
             auto hit = std::make_unique<CHitResultMsg>();
             hit->Set(player()->GetCharId(), kBlades, 1, kRingHitSkill, dummyId);
             return g_pCharMgr->PostRecord(std::move(hit), 0);
         },
         10, end(kBladeRingEffect)},
    };
    std::vector<qmtest::RgbImage> shown(std::size(pictures));
    std::vector<bool> started(std::size(pictures), false), ran(std::size(pictures), false);
    std::vector<bool> taken(std::size(pictures), false);
    size_t at = 0;
    int settled = 0, frame = 0, shownAt = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (at == std::size(pictures)) return true;  // closing
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      // The entry's banner, fade and the keeper's greeting are over.
                      if (at == 0 && frame == 0 && (++settled < 120 || !g_pScriptMgr->Runners().empty()))
                          return false;
                      const Picture& p = pictures[at];
                      if (frame == 0) {
                          started[at] = p.start();
                          shownAt = 0;
                      }
                      if (frame == 1) ran[at] = g_pEffectPlayerMgr->GetCount() > 0;
                      if (shownAt == 0 && frame >= p.frames &&
                          (!p.shows || p.shows() || frame == p.frames + kStateFrames)) {
                          taken[at] = !p.shows || p.shows();
                          shown[at] = AroundThePlayer(Shown());
                          shownAt = frame;
                          p.end();
                      }
                      ++frame;
                      // The next starts once this one's use is over, too.
                      if (shownAt == 0 || frame < std::max(p.frames + kGapFrames, shownAt + 1) || useRuns())
                          return false;
                      frame = 0;
                      return ++at == std::size(pictures);
                  },
                  4000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_EQ(at, std::size(pictures)) << "the pictures were not all made";
    for (size_t k = 0; k < std::size(pictures); ++k) {
        SCOPED_TRACE(pictures[k].name);
        EXPECT_TRUE(started[k]);
        EXPECT_TRUE(taken[k]) << "the state pictured did not come";
        if (k < 5) {
            EXPECT_TRUE(ran[k]) << "the use started its effect";
        }
        EXPECT_TRUE(qmtest::MatchesGolden(shown[k],
                                          std::string("tests/effects/golden/") + pictures[k].name + ".png"));
    }
}

}  // namespace
