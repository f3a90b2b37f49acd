// The input and update phases of a panel of image buttons standing still
// under a resting pointer, as the main panel's are in every frame of the
// field: in the input phase each button works out its rectangle and whether
// the pointer is over it; in the update phase each clears the cursor's text
// when the pointer is over it, steps its picture and marks the cursor. The
// argument is the number of buttons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "anim/ani_mgr.h"
#include "bench/bench_animations.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "ui/base_window.h"
#include "ui/button.h"
#include "ui/window_mgr.h"

namespace {

// One phase of the window manager's frame.
enum class Phase { kInput, kUpdate };

void RunButtonPanel(benchmark::State& state, Phase phase) {
    const int buttons = int(state.range(0));
    const std::string folder = (std::filesystem::temp_directory_path() / "qm_bench_buttons").string();
    plat::CreateDirectories(folder);
    WriteBenchAnimations(folder, {0}, CButton::StateDirection(BUTTON_NORMAL), {"0001"});
    g_config.m_folders[FOLDER_ANIMATION] = folder;

    plat::FakeClock clock(1000);
    plat::ScopedClock scoped(clock);
    CAniMgr aniMgr;
    g_pAniMgr = &aniMgr;
    CInputMgr input;
    input.Init(800, 600);
    input.m_mouseX = 400;
    input.m_mouseY = 300;
    g_pInputMgr = &input;
    {
        CWindowMgr mgr;
        g_pWindowMgr = &mgr;
        auto* panel = new CBaseWindow;
        panel->SetPosition(0, 450);
        mgr.AddChildBack(panel);
        for (int i = 0; i < buttons; ++i) {
            CButton* button = MakeChildButton(("BUTTON" + std::to_string(i)).c_str(), panel, 1, 0);
            button->SetPosition(20 + (i % 20) * 38, 460 + (i / 20) * 38);
        }
        for (auto _ : state) {
            clock.Advance(16);
            if (phase == Phase::kInput)
                mgr.ProcessInput();
            else
                mgr.Update();
        }
        mgr.Release();
        g_pWindowMgr = nullptr;
    }
    g_pInputMgr = nullptr;
    g_pAniMgr = nullptr;
    state.SetItemsProcessed(state.iterations() * buttons);
}

void BM_ButtonPanelInput(benchmark::State& state) {
    RunButtonPanel(state, Phase::kInput);
}
BENCHMARK(BM_ButtonPanelInput)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_ButtonPanelUpdate(benchmark::State& state) {
    RunButtonPanel(state, Phase::kUpdate);
}
BENCHMARK(BM_ButtonPanelUpdate)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
