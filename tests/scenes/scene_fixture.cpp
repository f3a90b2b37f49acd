/*
 * Gives a scene a small world to run in. The constructor points the main, window and input manager
 * globals at the fixture's own members and adds a cursor, and the destructor puts the old values
 * back. Time moves only when Frame advances the fake clock, so scenes and test fades run the same
 * on a slow or a fast machine.
 */
#include "tests/scenes/scene_fixture.h"

#include "core/app_state.h"
#include "core/config.h"

namespace scenetest {

void TestFade::Start(int32_t direction, uint32_t, uint32_t durationMs) {
    m_direction = direction;
    m_start = plat::timeGetTime();
    m_duration = durationMs;
    m_finished = durationMs == 0;
}

void TestFade::Update() {
    // The unsigned difference stays right when the clock wraps. A 1000 ms fade started at 100000
    // is finished from 101000 on.
    if (!m_finished && plat::timeGetTime() - m_start >= m_duration) m_finished = true;
}

SceneFixture::SceneFixture()
    : m_oldMain(g_pMainMgr),
      m_oldWindows(g_pWindowMgr),
      m_oldInput(g_pInputMgr),
      m_oldFullScreen(g_config.m_fullScreen) {
    g_pMainMgr = &m_main;
    g_pWindowMgr = &m_windows;
    g_pInputMgr = &m_input;
    g_config.m_fullScreen = false;
    g_quit = false;
    // The program's own cursor object, made as start-up makes it: the scenes
    // find it among the main manager's children by its kind.
    auto* cursor = new CCursor;
    cursor->Create();
    m_pCursor = cursor;
    m_main.AddChild(m_pCursor);
}

SceneFixture::~SceneFixture() {
    // Children are released while the globals still point here, so code run by their release finds
    // these managers.
    m_main.Release();
    m_windows.Release();
    g_pMainMgr = m_oldMain;
    g_pWindowMgr = m_oldWindows;
    g_pInputMgr = m_oldInput;
    g_config.m_fullScreen = m_oldFullScreen;
    g_quit = false;
}

void SceneFixture::UseFades() {
    m_scopedFades = std::make_unique<ScopedScreenFadeMaker>(m_fadeMaker);
}

void SceneFixture::RecordKinds(std::initializer_list<uint32_t> kinds) {
    for (uint32_t kind : kinds) {
        // The maker holds its own share of the list, because m_made is destroyed before
        // m_factories.
        auto made = m_made;
        m_factories.push_back(std::make_unique<ScopedSceneFactory>(kind, [kind, made]() -> CBaseObject* {
            made->push_back(kind);
            return new RecordedScene(kind);
        }));
    }
}

void SceneFixture::Frame(uint32_t ms) {
    m_clock.Advance(ms);
    // Updating comes before applying, so a scene requested in an update is current and drawn in
    // the same frame; one requested while drawing waits for the next.
    m_main.UpdateChildren();
    m_main.ApplyPendingChildren();
    m_main.DrawChildren();
}

void SceneFixture::RunFor(uint32_t totalMs, uint32_t ms) {
    // Rounds up to whole frames: 500 ms in steps of 33 makes 16 frames, or 528 ms. A step of 0
    // would loop forever.
    for (uint32_t t = 0; t < totalMs; t += ms) Frame(ms);
}

void SceneFixture::PressKey(uint32_t key) {
    m_input.PostKeyDown(key, false);
}

CBaseObject* SceneFixture::Scene() {
    for (CMsgObject* object : m_main.Children()) {
        auto* child = dynamic_cast<CBaseObject*>(object);
        if (child && child != m_pCursor) return child;
    }
    return nullptr;
}

uint32_t SceneFixture::SceneKind() {
    CBaseObject* scene = Scene();
    // The -1 for no scene lets a test check that the program ends without a successor.
    return scene ? scene->GetKindId() : uint32_t(-1);
}

}  // namespace scenetest
