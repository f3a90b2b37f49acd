// An animation that lacks the motion an effect waits on, its own or the
// caster's, never holds the effect: the wait is over at once. The caster's
// rest, or an effect's own object, loops before the missing motion is asked
// for, as in play.
#include <algorithm>
#include <vector>

#include "effects/classes/motion_phase_effects.h"
#include "effects/classes/moving_effects.h"
#include "effects/classes/pattern_burst_effects.h"
#include "tests/effects/family_fixture.h"

using namespace fxtest;

namespace {

// A caster animation of the rest and walk motions alone.
constexpr uint32_t kBareCasterAni = 4999;

class LackingMotionEffectsTest : public FamilyFixture {
protected:
    void SetUp() override {
        SetUpBed();
        WriteAnis({CELL_STORM_ANI, TWO_STAGE_ANI, CROSS_WAVE_ANI});
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m : {0u, 1u, 2u, 3u})
            motions.push_back(Motion(m, {Direction(2, {Layer({Image(0), Hold(kMotionFrames)})}, 80)}));
        m_ani.Write(kBareCasterAni, File(14, motions));
    }
    // An animation of motions 0-15 but those left out, frames of 100 ms.
    void WriteWithout(uint32_t ani, std::initializer_list<uint32_t> without) {
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 16; ++m)
            if (std::find(without.begin(), without.end(), m) == without.end())
                motions.push_back(Motion(m, {Direction(2, {Layer({Image(0), Hold(3)})})}));
        m_ani.Write(ani, File(14, motions));
    }
};

TEST_F(LackingMotionEffectsTest, AMotionTheAnimationLacksDoesNotHoldTheEffect) {
    struct Case {
        const char* name;
        uint32_t id;
        bool bareCaster;
    };
    // The storm's cloud loops over the cell, then plays its outro (motion 2)
    // once; the two-stage hit and the cross wait for the caster's motions.
    const Case cases[] = {
        {"the storm's cloud lacks its outro", 20, false},
        {"the caster lacks the two-stage hit's motions", 158, true},
        {"the caster lacks the cross's first motion", 143, true},
    };
    WriteWithout(CELL_STORM_ANI, {2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAniObject* body = m_caster->GetAniObject();
        ASSERT_TRUE(body->SetAnimation(c.bareCaster ? kBareCasterAni : chartest::kCharAni));
        body->SetMotion(0);
        body->Play(true);  // the rest, playing on
        CEffectPlayer* effect = Begin(c.id, Targets(2));
        ASSERT_TRUE(effect);
        // Each frame the caster's animation reaches its hit frames and steps,
        // as the character does in play.
        for (int i = 0; i < 400 && !effect->IsFinished(); ++i) {
            HitFrame(false);
            HitFrame(true);
            Frame(33);
            body->Update();
        }
        EXPECT_TRUE(effect->IsFinished());
        EndCase();
    }
}

}  // namespace
