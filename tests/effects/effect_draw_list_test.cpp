// The effects whose pieces fly or burst on their own put them on the field's
// draw list while they show: the field draws its ground and objects from
// that list after the effects, so a piece drawn at once would lie under them.
// The sample field shows those of its skills (tests/app); these are all of
// them, the ones no sample skill plays among them.
#include "effects/classes/burst_effects.h"
#include "effects/classes/homing_projectile_effects.h"
#include "effects/classes/homing_volley_effects.h"
#include "effects/classes/line_comet_effects.h"
#include "effects/classes/missile_swarm_effects.h"
#include "effects/classes/pattern_burst_effects.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

class EffectDrawListTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({FOUR_CORNER_ANI,
                   CROSS_BURST_ANI,
                   CIRCLE_PROJECTILE_ANI,
                   CIRCLE_IMPACT_ANI,
                   VOLLEY_ANI,
                   RED_VOLLEY_ANI,
                   SPREAD_SHOT_ANI,
                   SCATTER_SHOT_ANI,
                   METEOR_RAIN_ANI,
                   FALLING_MISSILE_ANI,
                   HOVER_ORB_ANI,
                   WAVE_SWARM_ANI,
                   BOOMERANG_ANI,
                   BOOMERANG_IMPACT_ANI,
                   SCREEN_CROSS_ANI,
                   COMET_ANI,
                   COMET_B_ANI,
                   FLASH_114_ANI,
                   6,
                   335,
                   744,
                   7,
                   747});
    }
};

TEST_F(EffectDrawListTest, TheFlyingPiecesGoOnTheDrawList) {
    // Id and its pieces on the list at once, at the most, on three entries.
    const std::pair<uint32_t, size_t> kEffects[] = {
        {69, 4},   // the four corners' bursts
        {75, 8},   // the cross of bursts
        {85, 3},   // a projectile an entry crossing the screen
        {87, 3},   // the homing swarms: a missile an entry
        {120, 3},  //
        {88, 3},   // the hover volley's orbs
        {89, 1},   // the comets, one at a time
        {90, 1},   //
        {96, 1},   // the comet shower's comet of the pass
        {94, 3},   // the wave swarm, an object an entry
        {97, 1},   // the boomerang
        {100, 3},  // the missile swarms: a missile an entry
        {101, 3},  //
        {116, 3},  //
        {115, 8},  // the falling missiles, eight at the least
        {175, 9},  // the meteor rain: its eight and the great meteor
        {114, 3},  // the flashes
        {164, 3},  // the volleys: a shot an entry
        {167, 3},  //
        {168, 3},  //
        {165, 3},  // the spread shot
    };
    for (const auto& [id, least] : kEffects) {
        SCOPED_TRACE(id);
        CEffectPlayer* effect = Begin(id, Targets(3));
        ASSERT_TRUE(effect);
        size_t most = 0;
        for (int i = 0; i < 600 && !effect->IsFinished(); ++i) {
            // The caster's motions play on, with hit frames.
            HitFrame(i % 2 == 1);
            Frame(33);
            m_caster->GetAniObject()->Update();
            most = std::max(most, Queued(effect));
        }
        EXPECT_GE(most, least);
        EndCase();
    }
}

}  // namespace
