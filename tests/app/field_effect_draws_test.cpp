// The pieces of the sample skills' effects that fly or burst on their own
// (the four corners' bursts, the hover volley's orbs, the comet, the missile
// swarm's missiles, the volley's shots and the meteor rain's meteors) are
// seen over the field: each skill is used on the dummy and, at a moment its
// pieces show, the same instant is drawn twice, once as it is and once with
// the pieces hidden; around each piece the two pictures differ where the
// piece shows. A piece drawn under the ground or the field's objects leaves
// both pictures alike. The characters but the caster and the dummy are left
// out of both pictures: where the random pieces come to hover rests on every
// draw from the one random stream, the characters' idle replays among them,
// so one more monster on the field may bring a piece behind a bystander,
// where it is rightly hidden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/render_queue.h"
#include "data/data_table.h"
#include "data/skill_table_mgr.h"
#include "effects/classes/burst_effects.h"
#include "effects/classes/homing_projectile_effects.h"
#include "effects/classes/homing_volley_effects.h"
#include "effects/classes/line_comet_effects.h"
#include "effects/classes/missile_swarm_effects.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

using namespace samplefield;

// The sample skill that plays the effect (0 when none does).
uint32_t SkillOf(uint32_t effectId) {
    const CDataTable* table = g_pSkillTableMgr ? g_pSkillTableMgr->GetTable() : nullptr;
    for (int32_t row = 1; table && row < table->GetRowCount(); ++row)
        if (g_pSkillTableMgr->GetEffectId(row) == effectId) return SKILL_ID_BASE + uint32_t(row);
    return 0;
}

// Half the side of the square around a piece's point that is compared.
constexpr int kReach = 24;

// The pixels that differ between the two pictures within kReach of (x, y).
int DifferingAround(const qmtest::RgbImage& a, const qmtest::RgbImage& b, int x0, int y0) {
    int count = 0;
    for (int y = y0 - kReach; y <= y0 + kReach; ++y)
        for (int x = x0 - kReach; x <= x0 + kReach; ++x) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
            const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
            if (a.rgb[at] != b.rgb[at] || a.rgb[at + 1] != b.rgb[at + 1] || a.rgb[at + 2] != b.rgb[at + 2])
                ++count;
        }
    return count;
}

// Those of the effect's first count pieces that have not finished.
template <class Piece>
std::vector<CAniObject*> Flying(size_t count, Piece piece) {
    std::vector<CAniObject*> out;
    for (size_t i = 0; i < count; ++i)
        if (CAniObject* p = piece(i); p && !p->m_stopped) out.push_back(p);
    return out;
}

class FieldEffectDrawsTest : public FieldProgramTest {};

TEST_F(FieldEffectDrawsTest, ThePiecesOfEachEffectShowOverTheField) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";

    struct Case {
        const char* name;
        uint32_t effect;
        size_t entries;
        // The pieces to look at, empty until the moment has come.
        std::function<std::vector<CAniObject*>()> pieces;
        // The pixels around each piece that change when it is hidden, at the
        // least: its whole picture, or the part the field's objects in front
        // of it leave.
        int least;
    };
    const Case cases[] = {
        // The four bursts, 36 x 36 each, at the corners around the caster,
        // whole.
        {"four corners", 69, 1,
         [] {
             auto* e = RunningEffect<CFourCornerBurstEffect>();
             const bool now = e && e->Phase() == 1;
             return Flying(now ? 4 : 0, [e](size_t i) { return e->Ani(int(i)); });
         },
         36 * 36},
        // The orbs gathered over the caster (the first effect put on the list).
        {"hover volley", 88, 3,
         [] {
             auto* e = RunningEffect<CHoverVolleyEffect>();
             const bool now = e && e->Phase() == 2;
             return Flying(now ? size_t(e->OrbCount()) : 0, [e](size_t i) { return e->Orb(int32_t(i)); });
         },
         80},
        // The comet, 20 x 20, falling toward the dummy.
        {"comet", 89, 1,
         [] {
             auto* e = RunningEffect<CCometEffect>();
             const bool now = e && e->Phase() == 2 && e->Comet()->m_screenY >= 120;
             return Flying(now ? 1 : 0, [e](size_t) { return e->Comet(); });
         },
         300},
        // The three missiles as they rise beside the caster.
        {"missile swarm", 100, 3,
         [] {
             auto* e = RunningEffect<CEffect100>();
             const bool now = e && e->Phase() == 1 && e->LaunchedCount() == 3;
             return Flying(now ? 3 : 0, [e](size_t i) { return e->Missile(i); });
         },
         200},
        // The shots over the dummy they strike.
        {"volley", 164, 3,
         [] {
             auto* e = RunningEffect<CMotionVolleyEffect>();
             const bool now = e && e->Phase() == 0 && e->LaunchedCount() == 3;
             return Flying(now ? 3 : 0, [e](size_t i) { return e->Projectile(i); });
         },
         300},
        // The first meteor, 22 x 22, falling over the field.
        {"meteor rain", 175, 3,
         [] {
             auto* e = RunningEffect<CMeteorRainEffect>();
             const bool now = e && e->Phase() == 1 && e->LaunchedCount() >= 4;
             return Flying(now ? e->LaunchedCount() : 0, [e](size_t i) { return e->Missile(i); });
         },
         400},
    };

    // Per case: each piece's point and the pixels that changed around it.
    std::vector<std::vector<std::pair<IsoPoint, int>>> seen(std::size(cases));
    size_t at = 0;
    int frame = 0, stage = 0;
    std::vector<CWeakRef> pieces;               // hidden for a frame
    std::vector<CWeakRef> bystanders, sayings;  // hidden for two, with their speech bubbles
    std::vector<IsoPoint> points;
    qmtest::RgbImage asItIs;
    EXPECT_EQ(Run(
                  [&] {
                      if (at == std::size(cases)) return true;
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      // The entry's banner, fade and the keeper's greeting are over.
                      if (at == 0 && frame == 0 && !FieldQuiet()) return false;
                      const Case& c = cases[at];
                      if (frame++ == 0) {
                          // The characters' signs, which stand where the pieces gather
                          // above the caster, are taken off.
                          g_pCharMgr->ForEachChar([](CChar* ch) { ch->m_signText[0] = 0; });
                          std::srand(48);
                          UseSkillOn(g_pCharMgr->GetPlayer(), g_pCharMgr->GetChar(dummyId), SkillOf(c.effect),
                                     12, 0, c.entries, 5000);
                      }
                      if (stage == 0 && !c.pieces().empty()) {
                          // The next frame is drawn at this frame's time, without
                          // the bystanders and their speech bubbles.
                          m_stepper.m_frameMs = 0;
                          g_pCharMgr->ForEachChar([&](CChar* ch) {
                              if (ch == g_pCharMgr->GetPlayer() || ch == g_pCharMgr->GetChar(dummyId) ||
                                  !ch->GetData() || ch->GetData()->m_hideByte2)
                                  return;
                              ch->GetData()->m_hideByte2 = 1;
                              bystanders.emplace_back(ch);
                              CBaseWindow* said = ch->GetAction() ? ch->GetAction()->SpeechWindow() : nullptr;
                              if (said && said->IsDrawOn()) {
                                  said->Hide();
                                  sayings.emplace_back(said);
                              }
                          });
                          stage = 1;
                      } else if (stage == 1) {
                          // This frame's picture; the pieces are hidden for the next.
                          asItIs = Shown();
                          for (CAniObject* p : c.pieces()) {
                              pieces.emplace_back(p);
                              points.push_back({p->m_screenX + p->m_drawOffsetX,
                                                p->m_screenY + p->m_drawOffsetY - p->m_screenZ});
                              p->m_hidden = 1;
                          }
                          stage = 2;
                      } else if (stage == 2) {
                          const qmtest::RgbImage hidden = Shown();
                          for (const CWeakRef& p : pieces)
                              if (auto* object = p.GetAs<CAniObject>()) object->m_hidden = 0;
                          for (const CWeakRef& b : bystanders)
                              if (auto* ch = b.GetAs<CChar>(); ch && ch->GetData())
                                  ch->GetData()->m_hideByte2 = 0;
                          for (const CWeakRef& w : sayings)
                              if (auto* said = w.GetAs<CBaseWindow>()) said->Show();
                          sayings.clear();
                          bystanders.clear();
                          m_stepper.m_frameMs = kFrameMs;
                          for (const IsoPoint& p : points)
                              seen[at].push_back({p, DifferingAround(asItIs, hidden, p.x, p.y)});
                          pieces.clear();
                          points.clear();
                          stage = 3;
                      }
                      // The next once this one's effect is over.
                      if (frame < 400 && (stage == 1 || stage == 2 || g_pEffectPlayerMgr->GetCount() > 0))
                          return false;
                      if (frame < 400 && stage != 3) return false;
                      frame = stage = 0;
                      return ++at == std::size(cases);
                  },
                  6000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_EQ(at, std::size(cases)) << "the cases were not all played";
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_FALSE(seen[k].empty()) << "its pieces never flew";
        for (const auto& [point, differing] : seen[k])
            EXPECT_GE(differing, cases[k].least) << "the piece at " << point.x << ", " << point.y;
    }
}

}  // namespace
