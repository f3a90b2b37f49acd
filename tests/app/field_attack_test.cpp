// The player attacks the sample field's dummy: a click on it uses the
// character's combo skill, the local server answers with the use and its
// hit, the character swings with its blade's trail, and at the swing's hit
// frame the dummy shows the burst of the hit and its damage number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "anim/ani_play_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/trails/mtd_trail.h"
#include "platform/window.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "tests/support/golden_image.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

using namespace samplefield;

constexpr uint32_t kSlashRow = 4503;  // the first of the "skills" line: effect 3
constexpr uint32_t kSparkAni = 3600, kDigitsAni = 9;
// The picture: four frames of the program's time after the burst shows.
constexpr int kFramesAfterSpark = 4;
constexpr uint32_t kSwingTrail = 46;  // the slash motion's trail, textured
constexpr uint32_t kCastMs = 400;

class FieldAttackTest : public FieldProgramTest {};

TEST_F(FieldAttackTest, AClickOnTheDummyCastsAndLandsTheSlashWithItsBurstAndNumber) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    // The slash is cast first here: the server's cast, then its use.
    m_world.lines.push_back(CWorldLine{"cast", {"3004503", std::to_string(kCastMs)}, "", 0});
    // The server ends the cast by the program's clock. The program's time
    // stands still from the click until the server's cast comes and from the
    // cast's end until its use comes: the cast lasts its own time in every
    // run, however many frames a busy machine draws meanwhile, and so the
    // cast's ring on the dummy turns as far in every picture.
    m_serverOnProgramClock = true;
    const uint32_t kDummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(kDummyId, 0u) << "the sample world has a dummy";
    int clickStep = 0, afterSpark = -1;
    bool wasHeld = false;
    WallLimit heldLimit;
    uint32_t comboRow = 0;
    bool usedSkill = false, swung = false, digits = false, trail = false;
    bool cast = false, castBeforeUse = false, inUse = false;
    qmtest::RgbImage frame;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pCharMgr->GetChar(kDummyId)) return false;
                      // The entry's banner, fade and the keeper's greeting (a field
                      // script, while which nothing is pointed at) are over; the
                      // pointer goes onto the dummy, and a frame later clicks.
                      CChar* player = g_pCharMgr->GetPlayer();
                      if (clickStep < 2) {
                          if (clickStep == 0 && !FieldQuiet()) return false;
                          comboRow = player->GetData()->m_combos[0][0];
                          CChar* dummy = g_pCharMgr->GetChar(kDummyId);
                          const IsoPoint at = g_pMap->MapToScreen(dummy->m_x, dummy->m_y);
                          const plat::LParam point = plat::MakeLParam(at.x, at.y - 12);
                          if (clickStep++ == 0) {
                              plat::PostMessage(plat::WM_MOUSEMOVE, 0, point);
                          } else {
                              plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, point);
                              plat::PostMessage(plat::WM_LBUTTONUP, 0, point);
                              m_stepper.m_held = true;
                          }
                          return false;
                      }
                      const CCharData* data = player->GetData();
                      // Each hold waits for the server's answer, on the wall's clock.
                      if (m_stepper.m_held && !wasHeld) heldLimit.Restart();
                      wasHeld = m_stepper.m_held;
                      if (m_stepper.m_held && heldLimit.Passed()) {
                          ADD_FAILURE() << "the server's " << (cast ? "use" : "cast") << " did not come";
                          return true;
                      }
                      // Held from the click: the cast has come. Then held again once
                      // it has lasted its time, until the use comes.
                      const uint32_t castFor =
                          plat::timeGetTime() - data->m_actionStart[CCharData::DELAY_ATTACK_CAST];
                      if (!cast && data->m_motion == MOTION_CAST) m_stepper.m_held = false;
                      if (cast && !inUse && castFor >= kCastMs) m_stepper.m_held = true;
                      if (data->m_motion == MOTION_SKILL) m_stepper.m_held = false;
                      // The cast's delay is set on entering the cast.
                      cast = cast || data->m_motion == MOTION_CAST ||
                             data->m_actionDelay[CCharData::DELAY_ATTACK_CAST] == kCastMs;
                      if (data->m_motion == MOTION_SKILL && !inUse) {
                          inUse = true;
                          castBeforeUse = cast;
                      }
                      usedSkill = usedSkill || data->m_motion == 4;
                      swung = swung || g_pEffectPlayerMgr->GetCount() > 0;
                      if (CMtdTrail* t = g_pMtdTrailCache ? g_pMtdTrailCache->Slot(kSwingTrail) : nullptr)
                          trail = trail || t->Texture() != 0;
                      if (afterSpark < 0) {
                          for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
                              if (e->m_aniIndex == kSparkAni) afterSpark = 0;
                          return false;
                      }
                      if (++afterSpark < kFramesAfterSpark) return false;
                      // The pictured frame shows the hit's number.
                      for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
                          if (e->m_aniIndex == kDigitsAni) digits = true;
                      frame = Shown();
                      return true;
                  },
                  2400),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_EQ(comboRow, kSlashRow) << "the first attack learned is the combo's";
    EXPECT_TRUE(castBeforeUse) << "the cast (motion 103) came before the use (102)";
    EXPECT_TRUE(swung) << "the use's effect ran";
    EXPECT_TRUE(trail) << "the slash's swing trail was loaded with its texture";
    ASSERT_GE(afterSpark, kFramesAfterSpark) << "no burst of a hit";
    EXPECT_TRUE(digits) << "no damage number in the pictured frame";
    EXPECT_TRUE(qmtest::MatchesGolden(frame, "tests/app/golden/field_attack.png"));
}

}  // namespace
