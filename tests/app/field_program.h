// The program run in this process on a copy of the demo data set against the
// local server (also in this process): a window system that moves the clock
// a frame's time at each frame and runs the test's step, the demo data made
// once for the tests of a binary, and a look at where characters stand and
// at the boxes shown.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "core/application.h"
#include "core/main_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "platform/window_scripted.h"
#include "scenes/game_scene.h"
#include "scenes/start_scene.h"
#include "script/script_mgr.h"
#include "tests/app/demo_data.h"
#include "tests/app/sample_field.h"
#include "tests/core/program_fixture.h"
#include "tests/support/cost_growth.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_world.h"
#include "ui/window_mgr.h"
#include "windows/play/chat_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace samplefield {

inline constexpr uint32_t kFrameMs = 33;
// The program's time a frame while the start logo shows: a slow machine's
// pace. The logo holds and fades by the program's clock, so it passes in a
// few frames rather than a hundred, whatever frame time the test plays at.
inline constexpr uint32_t kLogoFrameMs = 250;

// Whether the start logo is the running scene.
inline bool AtTheLogo() {
    if (!g_pMainMgr) return false;
    for (CMsgObject* object : g_pMainMgr->Children())
        if (dynamic_cast<CStartScene*>(object)) return true;
    return false;
}

// A window system that moves the clock on by a frame's time at each frame
// (the logo's at the start logo) and then runs the test's step, which looks at the program and may post
// input. Each frame gives the server's thread its turn, so that its replies
// come within a few frames of the program's time; a test that needs an
// answer at one moment holds the clock (m_held), whose frames sleep a moment
// each while the server answers, or waits on the answer itself, with a limit
// of real time (WallLimit).
class FrameStepper : public plat::ScriptedWindowSystem {
public:
    void PollEvents() override {
        ScriptedWindowSystem::PollEvents();
        const uint64_t frame = plat::FrameCount();
        if (frame == m_frame) return;
        m_frame = frame;
        if (!m_held) m_clock.Advance(AtTheLogo() ? kLogoFrameMs : m_frameMs);
        m_nowMs = m_clock.Milliseconds();
        // A held clock waits for the server's answer alone: its frames show
        // one moment, so they sleep rather than spin; others give the
        // server's thread its turn and go on.
        if (m_held)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        else
            std::this_thread::yield();
        if (m_step) m_step();
    }

    plat::FakeClock m_clock{100000};
    uint32_t m_frameMs = kFrameMs;  // the program's time from frame to frame
    // While held, frames run at one moment of the program's time (waiting
    // for the server's answer that falls due at it).
    bool m_held = false;
    // The program's time, for the server's thread.
    std::atomic<uint32_t> m_nowMs{100000};
    std::function<void()> m_step;

private:
    uint64_t m_frame = UINT64_MAX;
};

// The texts of the message boxes shown, one a line.
inline std::string BoxTexts(const plat::ScopedMessageBoxRecorder& boxes) {
    std::string texts;
    for (const auto& box : boxes.Boxes()) texts += box.text + "\n";
    return texts;
}

// Where a character stands, (-1, -1) when it is not there.
inline std::pair<int32_t, int32_t> TileOf(uint32_t id) {
    CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
    return c ? c->GetMapPoint() : std::make_pair(-1, -1);
}

// The id the server gives the walker of the name (0 when the world has none).
inline uint32_t WalkerId(const CServerWorld& world, const std::string& name) {
    for (size_t n = 0; n < world.walkers.size(); ++n)
        if (world.walkers[n].name == name) return CServerHall::FIRST_WALKER_ID + uint32_t(n);
    return 0;
}

// The sample world's dummy stands out of the reach of the start: a click on
// it walks the player into reach first. Tests that picture effects (or click
// it) from the start put it three tiles east and two south of the start,
// within the reach of the player's strikes.
inline void DummyBesideTheStart(CServerWorld& world) {
    for (CServerWalker& walker : world.walkers)
        if (walker.name == "Dummy") walker.loop = {{15, 14}};
}

// A player's click on the character, a step a frame: the pointer goes onto
// it (step 0), rests, and a frame later presses and lets go (step 1, true).
inline bool ClickStep(CChar* c, int step) {
    const IsoPoint at = g_pMap->MapToScreen(c->m_x, c->m_y);
    const plat::LParam point = plat::MakeLParam(at.x, at.y - 12);
    if (step == 0) {
        plat::PostMessage(plat::WM_MOUSEMOVE, 0, point);
        return false;
    }
    plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, point);
    plat::PostMessage(plat::WM_LBUTTONUP, 0, point);
    return true;
}

inline CGameScene* GameScene() {
    if (!g_pMainMgr) return nullptr;
    for (CMsgObject* object : g_pMainMgr->Children())
        if (auto* scene = dynamic_cast<CGameScene*>(object)) return scene;
    return nullptr;
}

// What still moves over the field the picture shows at rest: the map's
// fade-in, its entry shatter, a zoom or a banner; empty once none does.
inline std::string FieldNotAtRest() {
    CGameScene* scene = GameScene();
    if (!scene) return "the game scene";
    if (scene->GetTransitionState() != GAME_PLAYING || !scene->Fade().IsFinished()) return "the fade";
    const CFieldScreenEffects& effects = FieldScreenEffects();
    if (effects.Shatter() && !effects.Shatter()->IsFinished()) return "the shatter";
    if (effects.Zoom() && effects.Zoom()->IsActive()) return "the zoom";
    if (scene->Overlays().IsBannerActive() || scene->Overlays().IsTextBannerActive()) return "the banner";
    return "";
}

// Whether the chat shows the greeting the sample world's server sends on
// the user's arrival.
inline bool Greeted() {
    auto* chat =
        g_pWindowMgr ? dynamic_cast<CChatWindow*>(g_pWindowMgr->FindWindowByName(CHAT_WINDOW_NAME)) : nullptr;
    for (size_t i = 0; chat && i < chat->LineCount(); ++i)
        if (std::string(chat->Line(i).text).rfind("Welcome to the sample world!", 0) == 0) return true;
    return false;
}

// What still keeps the field from its settled picture once the player is in
// it, the server's arrival greeting included: the field not at rest, the
// greeting's chat line not come yet (the Keeper's welcome sparkle comes
// before it), or a character still using a skill (the sparkle); empty once
// the field is settled. The server's answers come on its own thread, so a
// busy machine may bring them any number of frames late.
inline std::string FieldNotSettled() {
    if (std::string rest = FieldNotAtRest(); !rest.empty()) return rest;
    if (!Greeted()) return "the greeting";
    if (g_pCharMgr)
        for (uint32_t id :
             {g_pCharMgr->GetPlayer() ? g_pCharMgr->GetPlayer()->GetCharId() : 0u, kKeeperId, kSlimeId}) {
            CChar* c = g_pCharMgr->GetChar(id);
            if (c && c->GetAction() && c->GetAction()->m_pSkillAction) return "a skill in use";
        }
    return "";
}

// Whether the field has settled and no field script runs (the Keeper's
// welcome sparkle runs one): the moment a test that plays in the field
// begins.
inline bool FieldQuiet() {
    return FieldNotSettled().empty() && (!g_pScriptMgr || g_pScriptMgr->Runners().empty());
}

// A limit of real time on a wait for what comes from the server's thread:
// a busy machine draws few frames a second, or many while the server's
// thread waits for its turn, so a count of frames says nothing of how long
// the server has had. It runs from Restart, or else from the first look.
inline constexpr std::chrono::seconds kServerWithin{30};
class WallLimit {
public:
    void Restart() { m_end = std::chrono::steady_clock::now() + kServerWithin; }
    bool Passed() {
        if (!m_end) Restart();
        return std::chrono::steady_clock::now() >= *m_end;
    }

private:
    std::optional<std::chrono::steady_clock::time_point> m_end;
};

// The effect of a class running now, or null.
template <class T>
T* RunningEffect() {
    if (g_pEffectPlayerMgr)
        for (CEffectPlayer* e : g_pEffectPlayerMgr->Effects())
            if (auto* t = dynamic_cast<T*>(e)) return t;
    return nullptr;
}

class FieldProgramTest : public ProgramFixture {
protected:
    // The demo data set is made once for the tests, each of which runs in a
    // copy of it.
    static void SetUpTestSuite() {
        s_data = std::make_unique<qmtest::TempDir>();
        s_made = qmtest::MakeDemoData(s_data->Path(), QM_TOOLS_DIR);
    }
    static void TearDownTestSuite() { s_data.reset(); }

    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(s_made) << "make_demo_data failed";
        ASSERT_TRUE(qmtest::CopyDemoData(s_data->Path(), m_dir.Path()));
        std::vector<uint8_t> text;
        ASSERT_TRUE(plat::ReadWholeFile(m_dir.Path() + "/world.txt", text));
        std::string error;
        std::optional<CServerWorld> world =
            CServerWorld::Parse(std::string(text.begin(), text.end()), &error);
        ASSERT_TRUE(world) << error;
        m_world = *world;
        m_oldDisplay =
            plat::SetDisplay(std::unique_ptr<plat::Display>(m_display = new plat::RecordingDisplay));
        m_cpuAtStart = qmtest::ProcessCpuSeconds();
    }
    void TearDown() override {
        // What the run cost the process (the server's thread with it) and
        // its frames, in the test's XML report (--gtest_output=xml).
        RecordProperty("cpu_ms", std::to_string(int64_t((qmtest::ProcessCpuSeconds() - m_cpuAtStart) * 1e3)));
        RecordProperty("frames", std::to_string(plat::FrameCount()));
        if (m_server) m_server->Stop();
        plat::SetDisplay(std::move(m_oldDisplay));
        ProgramFixture::TearDown();
    }

    // Starts the server on a free port and runs the program against it with
    // the step called once a frame until it asks for the end (or the frame
    // limit passes); the program's exit status.
    int Run(const std::function<bool()>& step, uint64_t frameLimit = 6000) {
        m_server = std::make_unique<CQmServer>(m_world);
        if (m_serverOnProgramClock) m_server->SetClock([this] { return m_stepper.m_nowMs.load(); });
        std::string error;
        if (!m_server->Start(0, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        m_stepper.m_step = [&] {
            if (plat::FrameCount() >= frameLimit || step()) plat::CloseAfterFrames(1);
        };
        InstallGlobalFactories();
        plat::SetCommandLine("/USE_SERVER 1 /WINDOW /ACCOUNT demo /PORT " + std::to_string(m_server->Port()));
        return RunApplication();
    }

    // The way in, then the field once the map is ready and the player and
    // both walkers stand on it.
    bool InField() {
        if (!m_way.Step()) return false;
        return samplefield::InField(kKeeperId, kSlimeId);
    }

    // The demo's settings file with the screen size, before the run.
    void SetScreenSize(int32_t width, int32_t height) {
        const std::string path = m_dir.Path() + "/Cardane.INI";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
        std::string text(bytes.begin(), bytes.end());
        for (const auto& [key, value] : {std::pair<std::string, int32_t>{"SCREEN_WIDTH 800", width},
                                         std::pair<std::string, int32_t>{"SCREEN_HEIGHT 600", height}}) {
            const size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            text.replace(at, key.size(), key.substr(0, key.find(' ') + 1) + std::to_string(value));
        }
        ASSERT_TRUE(plat::WriteFileAtomic(path, text.data(), text.size()));
    }

    // The last frame shown, as RGB.
    qmtest::RgbImage Shown() const {
        const plat::raster::Surface* frame = m_display->LastFrame();
        return frame ? qmtest::ToRgb(*frame, frame->Width(), frame->Height()) : qmtest::RgbImage{};
    }

    static inline std::unique_ptr<qmtest::TempDir> s_data;
    double m_cpuAtStart = 0;
    static inline bool s_made = false;
    FrameStepper m_stepper;
    // The server times its answers by the program's clock, not the wall's.
    bool m_serverOnProgramClock = false;
    plat::ScopedWindowSystem m_stepperScope{m_stepper};
    plat::ScopedClock m_clockScope{m_stepper.m_clock};
    plat::ScopedLocalTime m_localTime{plat::LocalTime{2026, 12, 11, 9, 5, 0, 0}};
    plat::RecordingDisplay* m_display = nullptr;
    std::unique_ptr<plat::Display> m_oldDisplay;
    CServerWorld m_world;
    std::unique_ptr<CQmServer> m_server;
    WayIn m_way;
};

}  // namespace samplefield
