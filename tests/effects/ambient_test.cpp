// The map's weather and life on a fake clock with a seeded rand: rain
// following its target 0.1 every 30 ms with its sound levels on the slot,
// thunder and lightning by intensity, drops and flakes plotted inside the
// surface, clouds (five at most, the first on screen), flying creatures
// respawned by a view jump, scripted sprays without sources, and the map's
// strength rules for each kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "effects/ambient/ambient_effect_mgr.h"
#include "effects/ambient/field_effects.h"
#include "effects/ambient/map_life.h"
#include "effects/ambient/weather_effects.h"
#include "platform/clock.h"
#include "tests/graphics/graphics_fixture.h"
#include "world/map/map.h"

namespace {

// One recorded call. Stops leave id and volume at 0, and effects leave volume at 0, so whole lists
// can be compared with ==.
struct SoundCall {
    char what;  // 'p' slot play, 's' slot stop, 'e' effect
    uint32_t slot, id;
    uint8_t volume;
    bool operator==(const SoundCall&) const = default;
};

// Keeps slot and effect calls in the order they arrive, which lets a test see that a stop comes
// before the next play. Music changes are not recorded.
class RecordingSound : public IFieldSound {
public:
    uint16_t FindEffectIdByName(const char*) override { return 0; }
    void PlaySoundEffect(uint32_t id, int32_t x, int32_t, int32_t) override {
        // An effect has no slot, so its x position is stored there; -1 comes back by casting to
        // int32_t.
        calls.push_back({'e', uint32_t(x), id, 0});
    }
    void ChangeMusicList(uint32_t) override {}
    bool AreSoundSpotsOn() override { return true; }
    void PlaySlotSound(uint32_t slot, uint32_t id, int32_t, int32_t, bool, uint8_t volume) override {
        calls.push_back({'p', slot, id, volume});
    }
    void StopSlotSound(uint32_t slot) override { calls.push_back({'s', slot, 0, 0}); }
    std::vector<SoundCall> calls;
};

class AmbientTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        plat::SetClock(&m_clock);
        // A fixed seed makes the random choices the same on each run.
        std::srand(11);
        ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
        g_pDarknessOverlay = &m_dark;
        g_pMap = &m_map;
        SetAniField(&m_map);
    }
    void TearDown() override {
        // The creatures live in a static array and would otherwise carry over into the next test.
        CFlyingCreature::FreeObjectArray();
        SetAniField(nullptr);
        g_pMap = nullptr;
        g_pDarknessOverlay = nullptr;
        plat::SetClock(nullptr);
        GraphicsFixture::TearDown();
    }
    // Counts the pixels of the target that are not 0.
    int Lit() {
        int n = 0;
        for (int y = 0; y < Target().Height(); ++y)
            for (int x = 0; x < Target().Width(); ++x) n += Target().Row(y)[x] != 0;
        return n;
    }

    plat::FakeClock m_clock{100000};
    RecordingSound m_sound;
    // Declared after m_sound because it holds on to it: members are destroyed in reverse order, so
    // this one goes first.
    ScopedFieldSound m_scopedSound{m_sound};
    CDarknessOverlay m_dark;
    CMap m_map;
};

TEST_F(AmbientTest, RainFollowsItsTarget01Every30MsWithItsSoundLevelsOnTheSlot) {
    CRainEffect rain;
    rain.Create();
    EXPECT_EQ(rain.Drops().size(), 400u);  // half the screen's width
    // One step of 0.1 takes 19.95 to 20.05, just over the point where the sound level becomes 1.
    rain.SetIntensity(19.95f, 100);
    m_clock.Advance(29);
    rain.Update();
    EXPECT_FLOAT_EQ(rain.GetIntensity(), 19.95f);
    m_clock.Advance(1);
    rain.Update();
    EXPECT_NEAR(rain.GetIntensity(), 20.05f, 1e-4);
    EXPECT_EQ(rain.GetSoundLevel(), 1);
    const std::vector<SoundCall> up = {{'s', RAIN_SOUND_SLOT, 0, 0}, {'p', RAIN_SOUND_SLOT, 49, 128}};
    EXPECT_EQ(m_sound.calls, up);
    EXPECT_EQ(rain.ActiveDrops(), 80);  // 20 percent of 400
    // A target of 0: down again, level 0 plays its own sound.
    m_sound.calls.clear();
    // Two steps down give 19.95 and then 19.85. The single stop and play expected below show that
    // the sound changes with the level and not at each step.
    rain.SetIntensity(rain.GetIntensity(), 0);
    m_clock.Advance(30);
    rain.Update();
    m_clock.Advance(30);
    rain.Update();
    EXPECT_NEAR(rain.GetIntensity(), 19.85f, 1e-4);
    const std::vector<SoundCall> down = {{'s', RAIN_SOUND_SLOT, 0, 0}, {'p', RAIN_SOUND_SLOT, 51, 128}};
    EXPECT_EQ(m_sound.calls, down);
    // The last of it: the sound stops and none starts.
    m_sound.calls.clear();
    // Less than one step remains, so the intensity must stop at exactly 0 and not run on to -0.05.
    rain.SetIntensity(0.05f, 0);
    m_clock.Advance(30);
    rain.Update();
    EXPECT_EQ(rain.GetIntensity(), 0.0f);
    EXPECT_EQ(m_sound.calls, (std::vector<SoundCall>{{'s', RAIN_SOUND_SLOT, 0, 0}}));
    m_sound.calls.clear();
    // A level set by hand shows that Release puts the darkness back to 0. It also stops the slot
    // again, although the rain had already ended.
    m_dark.m_baseLevel = 30;
    rain.Release();
    EXPECT_EQ(m_dark.m_baseLevel, 0);
    EXPECT_EQ(m_sound.calls, (std::vector<SoundCall>{{'s', RAIN_SOUND_SLOT, 0, 0}}));
}

TEST_F(AmbientTest, TheRainStaysWhereItFallsWhenTheViewMoves) {
    // Two showers alike, the view moving 10 right and 6 down under the second:
    // its drops are drawn that much left and up of the first's.
    std::vector<CRainEffect::Drop> drops[2];
    for (int moved = 0; moved < 2; ++moved) {
        m_map.View().m_cameraX = 0;
        m_map.View().m_cameraY = 0;
        // The same seed for both showers gives each drop the same random numbers, so any
        // difference between the two comes from the view.
        std::srand(5);
        CRainEffect rain;
        rain.Create();
        rain.SetIntensity(100, 100);
        m_clock.Advance(30);
        rain.Update();
        // The view moves only after a first update, so the rain has an earlier position to measure
        // the move against.
        if (moved) {
            m_map.View().m_cameraX = 10;
            m_map.View().m_cameraY = 6;
        }
        m_clock.Advance(30);
        rain.Update();
        drops[moved] = rain.Drops();
        rain.Release();
    }
    ASSERT_EQ(drops[0].size(), drops[1].size());
    int followed = 0;
    for (size_t i = 0; i < drops[0].size(); ++i) {
        const float dx = drops[1][i].x - drops[0][i].x, dy = drops[1][i].y - drops[0][i].y;
        if (dx == 0.0f && dy == 0.0f) continue;  // fell anew this step
        EXPECT_NEAR(dx, -10.0f, 0.01f) << i;
        EXPECT_NEAR(dy, -6.0f, 0.01f) << i;
        ++followed;
    }
    // Without this the test would pass even if the loop had skipped each drop as fallen anew.
    EXPECT_GT(followed, 0);
    m_map.View().m_cameraX = 0;
    m_map.View().m_cameraY = 0;
}

TEST_F(AmbientTest, ThunderOnlyFrom60AndLightningFrom80For60Ms) {
    m_dark.FadeToLevel(50);
    struct Case {
        float intensity;
        bool thunder, lightning;
    };
    for (const Case& c :
         {Case{59.9f, false, false}, Case{60, true, false}, Case{79.9f, true, false}, Case{80, true, true}}) {
        SCOPED_TRACE(c.intensity);
        CRainEffect rain;
        rain.Create();
        // Current and target are equal, so the intensity does not drift across a threshold during
        // the run.
        rain.SetIntensity(c.intensity, c.intensity);
        // The darkness expected between flashes: 94 at intensity 60 (144 - 50) and 142 at 80 (192
        // - 50). It is never near -50 here, so that value marks a flash.
        const int32_t dark = int32_t(std::lround(c.intensity * 2.4f - 50));
        int thunder = 0, flashSteps = 0, flashes = 0;
        bool flashing = false;
        uint32_t flashStart = 0;
        // 3000 steps of 30 ms are 90 seconds of rain, which gives the random thunder and lightning
        // time to turn up.
        for (int i = 0; i < 3000; ++i) {
            m_clock.Advance(30);
            m_sound.calls.clear();
            rain.Update();
            for (const SoundCall& s : m_sound.calls)
                if (s.what == 'e') {
                    ++thunder;
                    EXPECT_GE(s.id, 53u);
                    EXPECT_LE(s.id, 55u);
                    EXPECT_EQ(int32_t(s.slot), -1);  // at no position
                }
            if (m_dark.m_baseLevel == -50) {
                ++flashSteps;
                // The comma puts both under the if: the start time and the count change only on
                // the first step of a flash.
                if (!flashing) flashStart = m_clock.Milliseconds(), ++flashes;
                // Steps at 0 and 30 ms after the start pass; a third one, at 60 ms, would fail.
                EXPECT_LT(m_clock.Milliseconds() - flashStart, 60u);
                flashing = true;
            } else {
                EXPECT_EQ(m_dark.m_baseLevel, dark);
                flashing = false;
            }
        }
        EXPECT_EQ(thunder > 0, c.thunder);
        EXPECT_EQ(flashes > 0, c.lightning);
        if (c.lightning) {
            // The run may end in the middle of the last flash, so one step may be missing: three
            // flashes need at least five steps.
            EXPECT_GE(flashSteps, 2 * flashes - 1);  // a flash lasts two 30 ms steps
        }
        rain.Release();
    }
}

TEST_F(AmbientTest, RainAndSnowPlotInsideTheSurface) {
    CRainEffect rain;
    rain.Create();
    rain.SetIntensity(100, 100);
    CSnowEffect snow;
    snow.Create();
    snow.SetIntensity(100, 100);
    int before = Lit();
    EXPECT_EQ(before, 0);
    // Many steps: drops and splashes reach every edge, flakes are everywhere.
    for (int i = 0; i < 60; ++i) {
        m_clock.Advance(30);
        rain.Update();
        snow.Update();
        rain.Draw();
        snow.Draw();
    }
    EXPECT_EQ(rain.ActiveDrops(), 400);
    // The target is not cleared between the steps here, so the count takes in what earlier steps
    // drew.
    EXPECT_GT(Lit(), 1000);
    rain.Release();
}

TEST_F(AmbientTest, AtMostFiveCloudsAndTheFirstOfAMapOnScreen) {
    // Kind 0 is the weather that lets clouds come; kind 1 is tried at the end.
    m_map.m_weatherKind = 0;
    CCloudEffect clouds;
    clouds.Create();
    clouds.Seed(3);
    clouds.CreateClouds(true);
    ASSERT_EQ(clouds.ActiveCount(), 1);
    const CCloudEffect::Cloud& first = clouds.GetCloud(0);
    const IsoPoint p = m_map.GetIsoView()->MapToScreen(int32_t(first.x), int32_t(first.y));
    // The cloud may lie slightly off the 800 by 600 screen, by up to 24 pixels across and 12 down.
    EXPECT_GE(p.x, -24);
    EXPECT_LT(p.x, 800 + 24);
    EXPECT_GE(p.y, -12);
    EXPECT_LT(p.y, 600 + 12);
    // 40 updates 10 seconds apart leave ample time for more than five clouds, so the count of 5
    // shows the limit holding.
    for (int i = 0; i < 40; ++i) {
        m_clock.Advance(10000);
        clouds.Update();
    }
    EXPECT_EQ(clouds.ActiveCount(), 5);
    // Another weather: no more clouds come.
    CCloudEffect rainy;
    rainy.Create();
    m_map.m_weatherKind = 1;
    rainy.CreateClouds(true);
    EXPECT_EQ(rainy.ActiveCount(), 0);
}

TEST_F(AmbientTest, AViewJumpPast1000RespawnsEveryCreatureAndOneOf1000DoesNot) {
    // Stands in for the map so that the test can set the scroll position directly.
    struct Field : IAniField {
        const CIsoView* GetIsoView() override { return &view; }
        bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
        IsoPoint GetScrollPosition() override { return scroll; }
        CIsoView view;
        IsoPoint scroll{0, 0};
    } field;
    SetAniField(&field);
    CFlyingCreature::CreateArray(4);
    ASSERT_EQ(CFlyingCreature::Array().size(), 4u);
    CFlyingCreature::UpdateAll();  // the view is tracked from here
    for (int32_t jump : {1000, 1001}) {
        SCOPED_TRACE(jump);
        // With all creatures on one known point, a respawn shows as a changed position. The clock
        // stands still in this loop, so ordinary flight does not move them.
        for (CFlyingCreature* c : CFlyingCreature::Array()) c->RespawnAt(400, 300);
        // The jumps add up: the scroll goes from 0 to 1000 and then to 2001, and each update sees
        // only the difference.
        field.scroll.x += jump;
        CFlyingCreature::UpdateAll();
        int moved = 0;
        for (CFlyingCreature* c : CFlyingCreature::Array()) moved += c->m_x != 400.0f || c->m_y != 300.0f;
        EXPECT_EQ(moved, jump > 1000 ? 4 : 0);
    }
    for (CFlyingCreature* c : CFlyingCreature::Array()) EXPECT_EQ(c->GetLayer(), 6);
    CFlyingCreature::FreeObjectArray();
    EXPECT_TRUE(CFlyingCreature::Array().empty());
    // The field is a local object, so the global pointer must leave it before the test returns.
    SetAniField(&m_map);
}

TEST_F(AmbientTest, ASprayWithoutSourcesThrowsNothingAndEnds) {
    CAmbientEffectMgr mgr;
    CAmbientGroup* group = mgr.CreateGroup();
    CAmbientEntry* looping = group->CreateEntry(0, 5, 30, 60, 2, 4, 10, 10, 20, 500);
    CAmbientEntry* once = group->CreateEntry(1, 5, 30, 30, 2, 2, 10, 10, 20, 0);
    EXPECT_EQ(mgr.FindEntry(looping), looping);
    // An address that belongs to no entry is answered with null.
    EXPECT_EQ(mgr.FindEntry(reinterpret_cast<CAmbientEntry*>(&mgr)), nullptr);
    mgr.UpdateAll();
    for (const auto& p : looping->Particles()) EXPECT_EQ(p->m_pObject, nullptr);
    EXPECT_EQ(once->State(), AMBIENT_ENTRY_RUNNING);
    mgr.UpdateAll();  // the one-shot entry has nothing flying: it ends
    EXPECT_EQ(once->State(), AMBIENT_ENTRY_ENDED);
    EXPECT_EQ(looping->State(), AMBIENT_ENTRY_RUNNING);
    m_clock.Advance(500);
    mgr.UpdateAll();  // the ended one goes; the looping one reaches its duration
    // An entry is marked ended in one update and removed in the next. The group follows once its
    // last entry has gone, which is why one more update is needed below.
    EXPECT_EQ(group->EntryCount(), 1u);
    EXPECT_EQ(looping->State(), AMBIENT_ENTRY_ENDED);
    mgr.UpdateAll();
    EXPECT_EQ(mgr.GroupCount(), 0u);
}

TEST_F(AmbientTest, TheMapsKindsKeepTheCurrentAndTakeTheStrengthAsTarget) {
    CFieldEffects effects;
    for (FieldEffectKind kind :
         {FieldEffectKind::AmbientA, FieldEffectKind::AmbientB, FieldEffectKind::AmbientC}) {
        auto e = effects.MakeEffect(kind);
        ASSERT_NE(e, nullptr);
        // Faded out needs both current and target at 0: a new effect is, one with a target of 80
        // is not even before its first step, and one set back to 0 is not until its current has
        // come down.
        EXPECT_TRUE(e->IsFadedOut());
        e->SetStrength(80);
        EXPECT_EQ(e->GetStrength(), 80);
        EXPECT_FALSE(e->IsFadedOut());
        // 40 ms is enough for one step, so the current goes one step up here and the same step
        // down below.
        m_clock.Advance(40);
        e->Step();
        e->SetStrength(0);  // the current stays: not gone yet
        EXPECT_EQ(e->GetStrength(), 0);
        EXPECT_FALSE(e->IsFadedOut());
        m_clock.Advance(40);
        e->Step();
        EXPECT_TRUE(e->IsFadedOut());
    }
    // The firefly does not fade like the kinds above: strength 1 adds its light at once, and
    // strength 0 removes it and leaves it faded out without another step.
    auto firefly = effects.MakeEffect(FieldEffectKind::Firefly);
    firefly->SetStrength(1);
    EXPECT_EQ(m_dark.GetLightCount(), 1u);
    EXPECT_EQ(firefly->GetStrength(), 1);
    m_clock.Advance(40);
    firefly->Step();
    firefly->SetStrength(0);
    EXPECT_EQ(m_dark.GetLightCount(), 0u);
    EXPECT_TRUE(firefly->IsFadedOut());
    // The emitter is the flying creatures.
    effects.FillParticleEmitter(3);
    EXPECT_EQ(CFlyingCreature::Array().size(), 3u);
    effects.StepParticleEmitter();
    effects.EmptyParticleEmitter();
    EXPECT_TRUE(CFlyingCreature::Array().empty());
}

}  // namespace
