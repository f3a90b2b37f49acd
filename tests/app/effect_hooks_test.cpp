// The events' and scripts' effects as the program serves them: the event
// commands' fades, zoom, ripple and shards over a headless display, and the
// script natives' emitters and sprays on the particle manager and the
// sprays' manager.
#include "app/effect_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "effects/ambient/ambient_effect_mgr.h"
#include "effects/trails/particle_mgr.h"
#include "script/event_services.h"
#include "script/script_effects.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/script/event_fixture.h"

namespace {

using qmtest::EventWriter;
using qmtest::PByte;
using qmtest::PText;
using scripttest::kLongAni;
using scripttest::kShortAni;

// The headless display, brought up beside the event world.
struct HeadlessDisplay : GraphicsFixture {
    using GraphicsFixture::BringUp;
    using GraphicsFixture::SetUp;
    using GraphicsFixture::TearDown;
    void TestBody() override {}
};

class EventEffectsTest : public eventtest::EventTest {
protected:
    void SetUp() override {
        m_display.SetUp();
        ASSERT_EQ(m_display.BringUp(320, 240, false), plat::kOk);
        EventTest::SetUp();
        Primary()->SetScreenTint(0, 0, 0, 0);
        m_effects = MakeEventEffects();
        m_scoped = std::make_unique<ScopedEventEffects>(*m_effects);
    }
    void TearDown() override {
        m_scoped.reset();
        m_effects.reset();
        EventTest::TearDown();
        m_display.TearDown();
    }
    static CSurfaceResource* Primary() { return g_pDirectDraw->GetPrimarySurface(); }
    // A frame of the manager, drawn as the scene draws it.
    void Frame(uint32_t ms = 33) {
        Step(ms);
        g_pEventMgr->Draw();
    }
    // Runs the command as an event's first and runs frames until its effect
    // is over: the milliseconds that took, 0 when it was over at once.
    uint32_t RunEffectCommand(const EventCommandData& command, int effect) {
        EventWriter w;
        w.Command(command.code, command.params).Command(3);
        EXPECT_TRUE(Start(w));
        Step(0);  // the function starts
        Step(0);  // its first command
        uint32_t ran = 0;
        while (!m_effects->IsFinished(effect) && ran < 2000) {
            Frame();
            ran += 33;
        }
        return ran;
    }
    std::vector<uint8_t> Tint() {
        CSurfaceResource* p = Primary();
        return {p->TintRed(), p->TintGreen(), p->TintBlue(), p->TintAlpha()};
    }

    HeadlessDisplay m_display;
    std::unique_ptr<IEventEffects> m_effects;
    std::unique_ptr<ScopedEventEffects> m_scoped;
};

TEST_F(EventEffectsTest, AFadeCommandTintsTheScreenUntilItsEndAndAResetClearsIt) {
    struct Case {
        uint8_t direction, colour;
        std::vector<uint8_t> first, last;
    };
    const Case cases[] = {
        // Direction 0: from the colour back to the picture.
        {0, 0, {0, 0, 0, 255}, {0, 0, 0, 0}},
        // Otherwise from the picture to the colour, which is kept all the way.
        {1, 1, {255, 255, 255, 0}, {255, 255, 255, 255}},
        {1, 2, {0, 0, 255, 0}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction) * 10 + c.colour);
        Primary()->SetScreenTint(0, 0, 0, 0);
        EventWriter w;
        w.Command(701, {PByte(c.direction), PByte(c.colour), PText("330")}).Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);  // the function starts
        Step(0);  // its first command
        EXPECT_EQ(Tint(), c.first);
        EXPECT_TRUE(g_pEventMgr->IsScreenBusy());
        for (int i = 0; i < 11; ++i) Frame();
        EXPECT_EQ(Tint(), c.last);
        EXPECT_FALSE(g_pEventMgr->IsScreenBusy());
        g_pEventMgr->StopEvent(false);
    }
    // A movie's start gives the picture back whatever a fade left.
    GetEventEffects()->ResetFades();
    EXPECT_EQ(Tint(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// An event's fade goes with it: whether the event ends after fading the
// field out, or the server stops it, or another event replaces it while it
// fades, the field shows again untinted once it has gone.
TEST_F(EventEffectsTest, AnEventThatGoesGivesThePictureBackWhateverItsFadeLeft) {
    struct Case {
        const char* what;
        uint16_t after;  // the command after the fade: 1 waits for it, 3 idles
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the event ends after its fade", 1, [] {}},
        {"the server stops it", 3, [this] { OrderStop(); }},
        {"another event replaces it", 3, [] { g_pEventMgr->RequestFieldScript(4, "StartEvent"); }},
    };
    EventWriter idle;
    idle.Command(3);
    m_folders.WriteField("0004.EVT", idle.Bytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Primary()->SetScreenTint(0, 0, 0, 0);
        EventWriter w;
        w.Command(701, {PByte(1), PByte(1), PText("330")}).Command(c.after);
        ASSERT_TRUE(Start(w));
        Step(0);  // the function starts
        Step(0);  // the fade to white
        Frame();
        ASSERT_TRUE(g_pEventMgr->IsScreenBusy());
        c.end();
        const auto gone = [] {
            CEventScript* event = g_pEventMgr->GetEvent();
            return !event || std::string(event->GetFileName()) != "0003.EVT";
        };
        for (int i = 0; i < 20 && !gone(); ++i) Frame();
        ASSERT_TRUE(gone());
        for (int i = 0; i < 11; ++i) Frame();  // what would have been the rest of the fade
        EXPECT_EQ(Tint(), (std::vector<uint8_t>{0, 0, 0, 0}));
        EXPECT_FALSE(g_pEventMgr->IsScreenBusy());
        g_pEventMgr->StopEvent(false);
    }
}

TEST_F(EventEffectsTest, TheFullScreenCommandsRunTheirEffectForItsTime) {
    struct Case {
        EventCommandData command;
        int effect;
        uint32_t runsMs;  // the effect is over after this
    };
    const Case cases[] = {
        // The ripple: duration 150 ms (parameter 3), reach 2.5.
        {{704, {PByte(0), PText("1"), PText("1"), PText("150"), PText("2.5")}}, EVENT_GRID, 150},
        // The zoom at 400, 300 to 1.5 over 100 ms, let go at its end.
        {{705, {PText("400"), PText("300"), PText("1.5"), PText("100"), PByte(1), PByte(1)}},
         EVENT_SURFACE,
         100},
        // The shards: 4 x 3 cells spreading after 50 ms, over after 200.
        {{706, {PText("4"), PText("3"), PText("50"), PText("200")}}, EVENT_PARTICLE, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const uint32_t ran = RunEffectCommand(c.command, c.effect);
        EXPECT_GE(ran, c.runsMs);
        EXPECT_LE(ran, c.runsMs + 66);
        g_pEventMgr->StopEvent(false);
    }
}

// A ripple or the shards that an event starts for a long time end with the
// event when the server stops it: the field no longer ripples under the
// player after the event has gone.
TEST_F(EventEffectsTest, TheFullScreenEffectsEndWithTheirEvent) {
    struct Case {
        EventCommandData command;
        int effect;
    };
    const Case cases[] = {
        {{704, {PByte(0), PText("1"), PText("1"), PText("600000"), PText("2.5")}}, EVENT_GRID},
        {{706, {PText("4"), PText("3"), PText("50"), PText("600000")}}, EVENT_PARTICLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        EventWriter w;
        w.Command(c.command.code, c.command.params).Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);  // the function starts
        Step(0);  // its first command
        Frame();
        ASSERT_FALSE(m_effects->IsFinished(c.effect));
        OrderStop();
        Frame();
        EXPECT_FALSE(g_pEventMgr->GetEvent());
        Frame();
        EXPECT_TRUE(m_effects->IsFinished(c.effect));
    }
}

// The ripple's and the zoom's numbers are text of the event file: one that is
// no number, or one far beyond any screen, starts nothing or runs its time
// like any other; none becomes an integer it does not fit.
TEST_F(EventEffectsTest, FullScreenCommandsWithHostileNumbersStartNothingOrRunTheirTime) {
    auto ripple = [](const char* amplitude, const char* period, const char* reach) {
        return EventCommandData{704, {PByte(0), PText(amplitude), PText(period), PText("150"), PText(reach)}};
    };
    // Held at its end: the centre at 640 (256 on this screen) and the
    // scale 2^23 + 1 put the rectangle's left edge at 2^31.
    auto zoom = [](const char* x, const char* scale) {
        return EventCommandData{705,
                                {PText(x), PText("300"), PText(scale), PText("100"), PByte(0), PByte(1)}};
    };
    struct Case {
        const char* what;
        EventCommandData command;
        int effect;
        uint32_t runsMs;  // 0: not started
    };
    const Case cases[] = {
        {"ripple reach inf", ripple("1", "1", "inf"), EVENT_GRID, 0},
        {"ripple reach nan", ripple("1", "1", "nan"), EVENT_GRID, 0},
        {"ripple amplitude nan", ripple("nan", "1", "1"), EVENT_GRID, 0},
        {"ripple amplitude -inf", ripple("-inf", "1", "1"), EVENT_GRID, 0},
        {"ripple period inf", ripple("1", "inf", "1"), EVENT_GRID, 0},
        {"ripple reach 1e30", ripple("1", "1", "1e30"), EVENT_GRID, 150},
        {"ripple period 1e-30", ripple("1", "1e-30", "1"), EVENT_GRID, 150},
        {"ripple amplitude 1e38", ripple("1e38", "1", "1"), EVENT_GRID, 150},
        {"zoom scale inf", zoom("400", "inf"), EVENT_SURFACE, 0},
        {"zoom scale nan", zoom("400", "nan"), EVENT_SURFACE, 0},
        {"zoom scale 2^23 + 1", zoom("640", "8388609"), EVENT_SURFACE, 100},
        {"zoom scale 1e30", zoom("400", "1e30"), EVENT_SURFACE, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t ran = RunEffectCommand(c.command, c.effect);
        if (c.runsMs == 0) {
            EXPECT_EQ(ran, 0u);
        }
        EXPECT_GE(ran, c.runsMs);
        EXPECT_LE(ran, c.runsMs + 66);
        m_effects->Stop(EVENT_SURFACE);
        g_pEventMgr->StopEvent(false);
    }
}

class ScriptEffectsTest : public scripttest::ScriptWorldTest {
protected:
    void SetUp() override {
        ScriptWorldTest::SetUp();
        g_pParticleMgr = &m_particles;
        g_pAmbientEffectMgr = &m_sprays;
        m_scoped = std::make_unique<ScopedScriptEffects>(ProgramScriptEffects());
        m_runner = Idle();
        ASSERT_TRUE(m_runner);
        m_entry = CallNative(m_runner, 0, {double(kLongAni)}).result;
    }
    void TearDown() override {
        m_scoped.reset();
        m_sprays.Destroy();
        g_pAmbientEffectMgr = nullptr;
        g_pParticleMgr = nullptr;
        ScriptWorldTest::TearDown();
    }
    double Native(uint32_t id, const std::vector<double>& args) {
        return CallNative(m_runner, id, args).result;
    }
    CParticleObject* Emitter() {
        CAniPlayEntry* e = m_play.FindEntryByHandle(uint32_t(m_entry), false);
        return e ? m_particles.FindByOwner(e->m_pObject) : nullptr;
    }

    CParticleMgr m_particles;
    CAmbientEffectMgr m_sprays;
    std::unique_ptr<ScopedScriptEffects> m_scoped;
    CScriptRunner* m_runner = nullptr;
    double m_entry = 0;
};

TEST_F(ScriptEffectsTest, EmitterNativesMakeReplaceTuneAndLetGoTheObjectsTrail) {
    EXPECT_EQ(Native(13, {m_entry}), 0.0);  // nothing to remove yet
    EXPECT_EQ(Native(15, {m_entry, 1, 2}), 0.0);
    ASSERT_EQ(Native(12, {m_entry, 0x00FF8040, 1, 3, 20, 2, 300, 6.5, 2.0}), 1.0);
    CParticleObject* p = Emitter();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_kind, PARTICLE_RIBBON);
    EXPECT_EQ(p->m_colour, 0x00FF8040u);
    EXPECT_EQ(p->m_countMin, 1);
    EXPECT_EQ(p->m_countMax, 3);
    EXPECT_EQ(p->m_sampleInterval, 20u);
    EXPECT_EQ(p->m_jitter, 2);
    EXPECT_EQ(p->m_lifetime, 300);
    EXPECT_EQ(p->m_halfWidth, 6.5f);
    EXPECT_EQ(p->m_endHalfWidth, 2.0f);
    // 16 sets the first three values, 15 the first two.
    ASSERT_EQ(Native(16, {m_entry, 0x00FFFFFF, 4, 5}), 1.0);
    EXPECT_EQ(p->m_colour, 0x00FFFFFFu);
    EXPECT_EQ(p->m_countMax, 5);
    ASSERT_EQ(Native(15, {m_entry, 7, std::nan("")}), 1.0);
    EXPECT_EQ(p->m_colour, 7u);
    EXPECT_EQ(p->m_countMin, 0);  // not a number: 0
    EXPECT_EQ(p->m_countMax, 5);
    // 14: the white trail of 500 ms, widths 1 to 10, interval and jitter given.
    ASSERT_EQ(Native(14, {m_entry, 40, 3}), 1.0);
    CParticleObject* trail = Emitter();
    ASSERT_TRUE(trail);
    EXPECT_NE(trail, p);
    EXPECT_EQ(p->m_pOwner, nullptr);  // the old one lets go and fades
    EXPECT_EQ(trail->m_colour, 0xFFFFFFFFu);
    EXPECT_EQ(trail->m_sampleInterval, 40u);
    EXPECT_EQ(trail->m_jitter, 3);
    EXPECT_EQ(trail->m_lifetime, 500);
    EXPECT_EQ(trail->m_halfWidth, 1.0f);
    EXPECT_EQ(trail->m_endHalfWidth, 10.0f);
    ASSERT_EQ(Native(13, {m_entry}), 1.0);
    EXPECT_EQ(Emitter(), nullptr);
    EXPECT_EQ(trail->m_pOwner, nullptr);
}

TEST_F(ScriptEffectsTest, SprayNativesKnowTheirGroupsAndEntriesByKeysThatGoStale) {
    const double group = Native(49, {});
    ASSERT_NE(group, 0.0);
    EXPECT_EQ(Native(52, {group}), 1.0);
    // Mode 1 (ends with its objects), 3 particles, angles 30-60, speeds 2-4,
    // tile 5, 5, height 10.
    const double entry = Native(50, {group, 1, 3, 30, 60, 2, 4, 5, 5, 10, 0});
    ASSERT_NE(entry, 0.0);
    EXPECT_NE(entry, group);
    CAmbientEntry* e = m_sprays.FindGroup(uint32_t(group))->FindEntryByKey(uint32_t(entry));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Particles().size(), 3u);
    EXPECT_EQ(Native(51, {group, entry, double(kShortAni), 0, 2}), 1.0);
    EXPECT_EQ(e->SourceCount(), 1u);
    // Unknown keys, a hostile count and values that are not numbers.
    EXPECT_EQ(Native(51, {group, entry + 99, double(kShortAni), 0, 2}), 0.0);
    EXPECT_EQ(Native(50, {group + 99, 1, 3, 30, 60, 2, 4, 5, 5, 10, 0}), 0.0);
    const double huge = Native(50, {group, 0, 1e12, std::nan(""), 60, 2, 4, 5, 5, 10, 500});
    ASSERT_NE(huge, 0.0);
    EXPECT_EQ(m_sprays.FindGroup(uint32_t(group))->FindEntryByKey(uint32_t(huge))->Particles().size(), 1000u);
    ASSERT_EQ(Native(53, {group, huge}), 1.0);
    EXPECT_EQ(Native(53, {group, huge}), 0.0);  // gone
    // The spray runs; its objects play three frames and end, and with them the
    // entry; the next step frees it and its empty group.
    for (int i = 0; i < 20 && m_sprays.GroupCount(); ++i) {
        Frame();
        m_sprays.UpdateAll();
    }
    EXPECT_EQ(m_sprays.GroupCount(), 0u);
    EXPECT_EQ(Native(52, {group}), 0.0);
    EXPECT_EQ(Native(53, {group, entry}), 0.0);
    // A new group never takes an old key.
    EXPECT_NE(Native(49, {}), group);
}

TEST_F(ScriptEffectsTest, ARunnerHoldsOnlySoManySpraysGroupsAndSources) {
    // A script in a loop: groups, then entries of a thousand particles in
    // one group, then sources of one entry; each stops at its cap.
    std::vector<double> groups, entries;
    for (int i = 0; i < 100; ++i)
        if (const double g = Native(49, {}); g != 0.0) groups.push_back(g);
    EXPECT_EQ(groups.size(), 16u);
    EXPECT_EQ(m_sprays.GroupCount(), 16u);
    for (int i = 0; i < 100; ++i)
        if (const double e = Native(50, {groups[i % 2], 0, 1000, 0, 0, 1, 1, 5, 5, 0, 60000}); e != 0.0)
            entries.push_back(e);
    EXPECT_EQ(entries.size(), 16u);
    EXPECT_EQ(m_sprays.EntryCountOf(m_runner->GetSerial()), 16u);
    int sources = 0;
    for (int i = 0; i < 100; ++i)
        sources += Native(51, {groups[0], entries[0], double(kShortAni), 0, 2}) != 0.0;
    EXPECT_EQ(sources, 16);
    // Another runner has caps of its own, also in the first runner's group;
    // an entry removed makes room again.
    CScriptRunner* other = Idle("other");
    ASSERT_TRUE(other);
    EXPECT_NE(CallNative(other, 49, {}).result, 0.0);
    EXPECT_NE(CallNative(other, 50, {groups[0], 0, 10, 0, 0, 1, 1, 5, 5, 0, 60000}).result, 0.0);
    ASSERT_EQ(Native(53, {groups[0], entries[0]}), 1.0);
    EXPECT_NE(Native(50, {groups[0], 0, 10, 0, 0, 1, 1, 5, 5, 0, 60000}), 0.0);
    EXPECT_EQ(Native(50, {groups[0], 0, 10, 0, 0, 1, 1, 5, 5, 0, 60000}), 0.0);
}

}  // namespace
