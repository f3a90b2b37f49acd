// The effects of the sample field's skills and the overlays of skill states
// on the demo data, each pictured at a fixed time after it starts (the blast
// as its hit lands on the dummy) around the
// player and the dummy: the slash, the blast, the rising aura, a pillar of
// light and a thrown blade's strike on the dummy, and on the player the warding circle at its feet, the inner
// fire over its body and the blade ring, whose count comes with hits of skill 96.
// Then the ring's hit mark: the server's event 96 on the player sends it
// flying from the ring to the dummy, where it is seen on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/iso_view.h"
#include "effects/base/char_overlay.h"
#include "effects/base/effect_player_mgr.h"
#include "net/handlers/char_records.h"
#include "net/packet_writer.h"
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
    int frame = 0, shownAt = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (at == std::size(pictures)) return true;  // closing
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      // The entry's banner, fade and the keeper's greeting are over.
                      if (at == 0 && frame == 0 && !FieldQuiet()) return false;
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

// The pixels of a hit mark's cyan stone and of its white heart drawn about
// its screen point, raised by its height.
std::pair<int, int> HitMarkPixelsAt(const qmtest::RgbImage& frame, IsoPoint at, int32_t height) {
    int stone = 0, heart = 0;
    for (int y = at.y - height - 10; y <= at.y - height + 10; ++y)
        for (int x = at.x - 10; x <= at.x + 10; ++x) {
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            const uint8_t* p = &frame.rgb[(size_t(y) * size_t(frame.width) + size_t(x)) * 3];
            if (p[0] < 0x50 && p[1] > 0xE0 && p[2] > 0xD0) ++stone;
            if (p[0] > 0xF0 && p[1] > 0xF0 && p[2] > 0xF0) ++heart;
        }
    return {stone, heart};
}

// The ring strikes the dummy on open ground up to the right of the start,
// with no one else about but the keeper and the slime, so that the mark's
// whole flight is in sight.
TEST_F(FieldEffectsTest, TheStrikeRingSendsItsHitMarkFlyingToTheCharacterStruck) {
    std::erase_if(m_world.walkers, [](const CServerWalker& walker) {
        return walker.name != "Keeper" && walker.name != "Slime" && walker.name != "Dummy";
    });
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    for (CServerWalker& walker : m_world.walkers)
        if (walker.name == "Dummy") walker.loop = {{19, 9}};
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    constexpr uint16_t kMarkValue = 37;
    auto player = [] { return g_pCharMgr->GetPlayer(); };
    auto ring = [&] {
        CCharStatusObject* attached = player()->GetData()->FindAttachedById(kBladeRingEffect);
        return dynamic_cast<CStrikeRingOverlay*>(attached);
    };
    enum Step { kSettling, kRingUp, kStruck, kFlying, kLanded } step = kSettling;
    int waited = 0;
    WallLimit strikeWithin;  // the server's strike
    // The mark's place at each frame it was seen in flight, and the pixels
    // of it there on that frame.
    struct Seen {
        int32_t x, y;
        int stone, heart;
        float toDummy;
    };
    std::vector<Seen> flight;
    bool ringUp = false;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      const CChar* dummy = g_pCharMgr->GetChar(dummyId);
                      switch (step) {
                          case kSettling:
                              if (!FieldQuiet()) return false;
                              if (!player()->GetData()->BeginSkillState(kBladeRingEffect, 0)) return true;
                              {
                                  // The server's hit result of skill 96 on the player sets the count.
                                  auto hit = std::make_unique<CHitResultMsg>();
                                  hit->Set(player()->GetCharId(), kBlades, 1, kRingHitSkill, dummyId);
                                  g_pCharMgr->PostRecord(std::move(hit), 0);
                              }
                              step = kRingUp;
                              return false;
                          case kRingUp: {
                              if (!ring() || ring()->RingCount() != kBlades) return ++waited > 200;
                              ringUp = true;
                              // The server's strike comes with the first blade at the top
                              // of its turn, the clock held there until the mark is out.
                              const uint32_t now = m_stepper.m_clock.Milliseconds();
                              m_stepper.m_clock.Advance((kRingTurnMs - now % kRingTurnMs) % kRingTurnMs);
                              m_stepper.m_held = true;
                              m_server->SendToField(CMessageWriter(83)
                                                        .PutDword(player()->GetCharId())
                                                        .PutByte(kRingHitSkill)
                                                        .PutDword(dummyId)
                                                        .PutWord(kMarkValue)
                                                        .Take());
                              step = kStruck;
                              waited = 0;
                              strikeWithin.Restart();
                              return false;
                          }
                          case kStruck:
                          case kFlying:
                              // The frame last shown drew the mark where it stands now.
                              if (ring() && !ring()->Marks().empty()) {
                                  m_stepper.m_held = false;
                                  const CStrikeRingOverlay::HitMark& mark = ring()->Marks().front();
                                  const auto [stone, heart] = HitMarkPixelsAt(
                                      Shown(), g_pMap->MapToScreen(mark.m_x, mark.m_y), mark.m_height);
                                  flight.push_back(Seen{mark.m_x, mark.m_y, stone, heart,
                                                        std::hypot(float(dummy->m_x - mark.m_x),
                                                                   float(dummy->m_y - mark.m_y))});
                                  step = kFlying;
                              } else if (step == kFlying) {
                                  step = kLanded;
                                  return true;
                              }
                              // The strike comes from the server's thread; the mark then
                              // flies its frames.
                              return step == kStruck ? strikeWithin.Passed() : ++waited > 300;
                          case kLanded:
                              return true;
                      }
                      return true;
                  },
                  4000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_TRUE(ringUp) << "the strike ring came up on the player";
    ASSERT_GE(flight.size(), 4u) << "the mark flew for a few frames";
    EXPECT_EQ(step, kLanded) << "the mark reached the dummy and went";
    for (size_t k = 0; k < flight.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k) + " of the flight, at " + std::to_string(flight[k].x) +
                     ", " + std::to_string(flight[k].y));
        // Of the stone's 128 cyan pixels, the ring's blades may hide some as
        // it leaves them.
        EXPECT_GE(flight[k].stone, 80) << "the cyan stone is seen";
        EXPECT_GE(flight[k].heart, 12) << "and its white heart";
        if (k > 0) {
            EXPECT_LT(flight[k].toDummy, flight[k - 1].toDummy) << "each frame nearer the dummy";
        }
    }
}

}  // namespace
