// The sample field's moving, volley, swarm, pattern, homing and comet skills
// on the demo data: the player's clicks on the dummy through the local
// server play the hover volley and then the meteor rain, every entry
// landing (the rain's use lasts long enough for its last meteor); then each
// skill used directly is pictured at a fixed moment of its effect (with the
// program's rand seeded). The first click walks the player into reach of
// the dummy, where the hover volley's orbs gather above it clear of the
// NPCs: with every NPC's name board shown, each orb is seen there while they
// gather.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/iso_view.h"
#include "core/message.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/classes/burst_effects.h"
#include "effects/classes/homing_projectile_effects.h"
#include "effects/classes/homing_volley_effects.h"
#include "effects/classes/missile_swarm_effects.h"
#include "effects/classes/moving_effects.h"
#include "effects/classes/pattern_burst_effects.h"
#include "net/handlers/char_records.h"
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

// Row 4800 + k of the skill table plays these effects.
constexpr uint32_t kSkillOfEffect0 = 3004800;
constexpr uint32_t kEffects[] = {2, 5, 20, 26, 69, 88, 89, 100, 121, 143, 164, 175, 178};
uint32_t SkillOf(uint32_t effectId) {
    for (size_t k = 0; k < std::size(kEffects); ++k)
        if (kEffects[k] == effectId) return kSkillOfEffect0 + uint32_t(k);
    return 0;
}

// The part of the screen around the player (at the middle) and the dummy.
constexpr int kVolleyLeft = 200, kVolleyTop = 100, kVolleyWidth = 400, kVolleyHeight = 300;

qmtest::RgbImage VolleyAroundThePlayer(const qmtest::RgbImage& frame) {
    return qmtest::PartOf(frame, kVolleyLeft, kVolleyTop, kVolleyWidth, kVolleyHeight);
}

// The pixels of a gathered orb's amber body and bright core within 6 of its
// screen point, on the picture around the player.
int OrbPixelsAround(const qmtest::RgbImage& around, IsoPoint orb) {
    int count = 0;
    for (int y = orb.y - kVolleyTop - 6; y <= orb.y - kVolleyTop + 6; ++y)
        for (int x = orb.x - kVolleyLeft - 6; x <= orb.x - kVolleyLeft + 6; ++x) {
            if (x < 0 || y < 0 || x >= around.width || y >= around.height) continue;
            const uint8_t* p = &around.rgb[(size_t(y) * size_t(around.width) + size_t(x)) * 3];
            if ((p[0] == 0xCE && p[1] == 0x8A && p[2] == 0x00) ||
                (p[0] == 0xFF && p[1] == 0xDF && p[2] == 0x42))
                ++count;
        }
    return count;
}

// The player's use of the skill on the dummy with count entries (values 12,
// 13, ...), as the server sends it: the hit gives the use its 5 s.
void UseOnDummy(uint32_t skillId, uint32_t dummyId, int count) {
    CChar* player = g_pCharMgr->GetPlayer();
    CChar* dummy = g_pCharMgr->GetChar(dummyId);
    if (!player || !dummy) return;
    CSkillActionMsg use;
    use.Set(skillId, 1, player->GetCharId(), 0, 0, 1, 0, dummyId, 0);
    g_pCharMgr->HandleMessage(use);
    std::vector<CSkillTarget> hits;
    for (int k = 0; k < count; ++k) hits.push_back({dummyId, 12 + uint32_t(k), 0, 0});
    CSkillHitMsg record;
    record.Set(skillId, 1, player->GetCharId(), hits.size(), hits.data(), 0, 0, 0, 0,
               uint32_t(dummy->m_x / ISO_TILE_W), uint32_t(dummy->m_y / ISO_TILE_H), 500, 0);
    for (size_t k = 0; k < hits.size(); ++k) record.m_targetValues[k] = hits[k].m_value;
    g_pCharMgr->HandleMessage(record);
}

class FieldVolleyEffectsTest : public FieldProgramTest {};

// The effect the player's current use runs, or null once it has ended.
ISkillEffect* PlayersEffect() {
    CChar* player = g_pCharMgr->GetPlayer();
    CSkillAction* action = player ? player->GetAction()->m_pSkillAction : nullptr;
    return action ? action->Effect() : nullptr;
}

TEST_F(FieldVolleyEffectsTest, TheVolleyAndTheRainOnClicksThenEachSkillAtItsMoment) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    // The local server answers the clicks with these two in turn.
    for (CWorldLine& line : m_world.lines)
        if (line.keyword == "skills") line.args = {std::to_string(SkillOf(88)), std::to_string(SkillOf(175))};
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";

    // The clicks: each waits for the use's effect to come and go.
    int clickStep = 0, attacks = 0, waited = 0, gap = 0;
    WallLimit effectWithin;  // the server's answer to a click
    bool volley = false, rain = false, effectSeen = false;
    std::vector<int> unhitAtEnd;  // per attack: entries left unhit
    int unhit = -1;
    auto clicking = [&] {
        CChar* player = g_pCharMgr->GetPlayer();
        CSkillAction* action = player->GetAction()->m_pSkillAction;
        if (const CSkillHitMsg* record = action ? action->HitRecord() : nullptr) {
            unhit = int(record->m_targetCount);
            for (size_t k = 0; k < record->m_targetCount; ++k) unhit -= record->m_appliedBytes[k];
        }
        volley = volley || RunningEffect<CHoverVolleyEffect>();
        rain = rain || RunningEffect<CMeteorRainEffect>();
        if (clickStep < 2) {
            if (ClickStep(g_pCharMgr->GetChar(dummyId), clickStep++)) {
                ++attacks;
                waited = gap = 0;
                effectWithin.Restart();
                effectSeen = false;
            }
            return;
        }
        effectSeen = effectSeen || PlayersEffect();
        // The use comes from the server's thread; its effect then runs its frames.
        if (!effectSeen ? !effectWithin.Passed() : (PlayersEffect() && ++waited < 400)) return;
        if (++gap < 20) return;
        unhitAtEnd.push_back(unhit);
        unhit = -1;
        clickStep = 0;
    };

    // Then the pictures.
    struct Picture {
        const char* name;
        uint32_t effect;
        int entries;
        std::function<bool()> moment;  // the picture is taken from here
        int after;                     // frames after the moment
    };
    const Picture pictures[] = {
        {"bolt_flight", 2, 1,
         [] {
             auto* e = RunningEffect<CHomingBoltEffect>();
             return e && e->Launched();
         },
         2},
        {"spark_swarm", 5, 3,
         [] {
             auto* e = RunningEffect<CSparkSwarmEffect>();
             return e && e->Spawned() == 2;
         },
         1},
        {"cell_storm", 20, 1,
         [] {
             auto* e = RunningEffect<CCellStormEffect>();
             return e && e->WaveIndex() == 2;
         },
         0},
        {"wave_step_10", 26, 1,
         [] {
             auto* e = RunningEffect<CWaveEffect>();
             return e && e->StepCounter() >= 11;
         },
         0},
        {"four_corners", 69, 1,
         [] {
             auto* e = RunningEffect<CFourCornerBurstEffect>();
             return e && e->Phase() == 1;
         },
         3},
        {"hover_gathered", 88, 3,
         [] {
             auto* e = RunningEffect<CHoverVolleyEffect>();
             return e && e->Phase() == 2;
         },
         0},
        {"ring", 121, 1,
         [] {
             auto* e = RunningEffect<CEffect121>();
             return e && e->Shown();
         },
         3},
        {"cross_waves", 143, 2,
         [] {
             auto* e = RunningEffect<CEffect143>();
             return e && e->Phase() == 4;
         },
         2},
        {"volley_three", 164, 3,
         [] {
             auto* e = RunningEffect<CMotionVolleyEffect>();
             return e && e->LaunchedCount() == 3;
         },
         1},
        {"meteor_rain", 175, 3,
         [] {
             auto* e = RunningEffect<CMeteorRainEffect>();
             return e && e->LaunchedCount() >= 4;
         },
         0},
    };
    std::vector<qmtest::RgbImage> shown(std::size(pictures));
    std::vector<bool> seen(std::size(pictures), false);
    std::vector<IsoPoint> orbs;  // where the hover volley's orbs were pictured
    int boards = 0;              // the NPCs with their name boards then
    size_t at = 0;
    int frame = 0, after = -1;
    EXPECT_EQ(
        Run(
            [&] {
                if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                if (attacks == 0 && clickStep == 0 && !FieldQuiet()) return false;
                if (unhitAtEnd.size() < 2) return clicking(), false;
                if (at == std::size(pictures)) return true;
                const Picture& p = pictures[at];
                if (frame == 0) {
                    std::srand(48);
                    UseOnDummy(SkillOf(p.effect), dummyId, p.entries);
                }
                ++frame;
                if (after < 0 && p.moment()) after = 0;
                if (after >= 0 && after++ == p.after) {
                    shown[at] = VolleyAroundThePlayer(Shown());
                    seen[at] = true;
                    if (auto* e = RunningEffect<CHoverVolleyEffect>()) {
                        for (int32_t i = 0; i < e->OrbCount(); ++i)
                            orbs.push_back({e->Orb(i)->m_screenX, e->Orb(i)->m_screenY});
                        for (size_t n = 0; n < m_world.walkers.size(); ++n)
                            if (CChar* c = g_pCharMgr->GetChar(CServerHall::FIRST_WALKER_ID + uint32_t(n)))
                                boards += c->GetKind() == CHAR_KIND_NPC && c->m_signText[0];
                    }
                }
                // The next once this one's effect is over.
                if (frame < 400 && (!seen[at] || PlayersEffect())) return false;
                frame = 0;
                after = -1;
                return ++at == std::size(pictures);
            },
            6000),
        EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_TRUE(volley) << "the first click plays the hover volley";
    EXPECT_TRUE(rain) << "the second the meteor rain";
    EXPECT_EQ(unhitAtEnd, (std::vector<int>{0, 0})) << "no entry left unhit";
    ASSERT_EQ(at, std::size(pictures)) << "the pictures were not all made";
    // Gathered, the three orbs hover over the ground, each seen over the
    // NPCs and their name boards.
    ASSERT_EQ(orbs.size(), 3u) << "the hover volley's picture shows its three orbs";
    EXPECT_GE(boards, 5) << "the NPCs in view show their name boards";
    for (size_t k = 0; k < std::size(pictures); ++k) {
        if (pictures[k].effect != 88) continue;
        for (const IsoPoint& orb : orbs)
            EXPECT_GE(OrbPixelsAround(shown[k], orb), 10) << "the orb at " << orb.x << ", " << orb.y;
    }
    for (size_t k = 0; k < std::size(pictures); ++k) {
        SCOPED_TRACE(pictures[k].name);
        ASSERT_TRUE(seen[k]) << "its moment never came";
        EXPECT_TRUE(qmtest::MatchesGolden(shown[k],
                                          std::string("tests/effects/golden/") + pictures[k].name + ".png"));
    }
}

}  // namespace
