/*
 * Plays the user's part on the title scene and checks where it leads. A test writes a choice into
 * the recorded title window and steps frames. The scene then fades out to a recorded next scene,
 * ends the program, shows a message or waits for the log-in flow. The remaining tests cover
 * closing the window and which window holds the keyboard. Timings rest on the fixture's fake
 * clock, with UseFades giving the fades their real length.
 */
#include "scenes/title_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "net/game_session.h"
#include "platform/edit_control.h"
#include "platform/window.h"
#include "tests/scenes/scene_fixture.h"
#include "tests/scenes/scene_windows.h"
#include "tests/ui/test_windows.h"
#include "ui/window_mgr.h"

namespace {

using scenetest::LastTitleWindow;
using scenetest::SceneFixture;

class RecordingMusic : public ISceneMusic {
public:
    // Reports success, so the scene sees its music list as started.
    bool PlayMusicList(const char* name) override {
        m_played.emplace_back(name);
        return true;
    }
    void FadeOutMusic() override { ++m_fadeOuts; }
    std::vector<std::string> m_played;
    int m_fadeOuts = 0;
};

class TitleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        scenetest::RegisterTestWindows();
        m_useServer = g_config.m_useServer;
        m_sound = g_config.m_sound;
        g_config.m_useServer = false;
        g_config.m_sound = true;
        // Makes sure that choosing the intro finds no movie file, even if an earlier run left one
        // behind.
        std::remove(INTRO_MOVIE_FILE);
        // Fades and recorded kinds are set up before the scene is added, so they apply from its
        // first moment.
        m_f.UseFades();
        m_f.RecordKinds({SCENE_OFFLINE, SCENE_CONNECT, SCENE_INTRO_MOVIE});
        m_scene = m_f.Add(new CTitleScene);
        m_title = LastTitleWindow();
        ASSERT_NE(m_title, nullptr);
    }
    void TearDown() override {
        std::remove(INTRO_MOVIE_FILE);
        g_config.m_useServer = m_useServer;
        g_config.m_sound = m_sound;
    }

    RecordingMusic m_music;
    // Comes before m_f, so the fixture destroys the scene while the recording music is still in
    // place.
    ScopedSceneMusic m_musicScope{m_music};
    SceneFixture m_f;
    CTitleScene* m_scene = nullptr;
    scenetest::TestTitleWindow* m_title = nullptr;
    bool m_useServer = false, m_sound = true;
};

TEST(TitleSceneChoices, EachChoiceLeavesOnlyOnceItsFadeOutHasFinished) {
    scenetest::RegisterTestWindows();
    RecordingMusic music;
    ScopedSceneMusic musicScope(music);
    const bool useServer = g_config.m_useServer;
    g_config.m_useServer = false;
    struct Case {
        int32_t choice;
        bool movieThere;
        uint32_t next;  // -1: the program ends
    } cases[] = {
        {TITLE_CHOICE_START, false, SCENE_CONNECT},  // without a server: straight to the connect scene
        {TITLE_CHOICE_OFFLINE, false, SCENE_OFFLINE},
        {TITLE_CHOICE_INTRO, true, SCENE_INTRO_MOVIE},
        {TITLE_CHOICE_EXIT, false, uint32_t(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        SceneFixture f;
        f.UseFades();
        f.RecordKinds({SCENE_OFFLINE, SCENE_CONNECT, SCENE_INTRO_MOVIE});
        // The intro scene is recorded and not run, so an empty file is enough: it just has to
        // exist.
        if (c.movieThere) std::fclose(std::fopen(INTRO_MOVIE_FILE, "wb"));
        f.Add(new CTitleScene);
        f.RunFor(1200);  // the fade-in is over
        // Taken as a baseline, since the choice has to add exactly one fade-out whatever was
        // counted before it.
        const int fadeOutsBefore = music.m_fadeOuts;
        LastTitleWindow()->SetChoice(c.choice);
        // The title must still be there 990 ms after the choice and gone at 1040 ms, which
        // brackets a fade-out of about one second.
        f.RunFor(990, 10);
        EXPECT_EQ(f.SceneKind(), SCENE_TITLE) << "the fade-out still runs";
        EXPECT_FALSE(g_quit);
        EXPECT_EQ(music.m_fadeOuts, fadeOutsBefore + 1) << "the music fades with the screen";
        f.RunFor(50, 10);
        if (c.next == uint32_t(-1)) {
            EXPECT_TRUE(g_quit);
            EXPECT_TRUE(f.Made().empty());
        } else {
            EXPECT_EQ(f.Made(), std::vector<uint32_t>{c.next});
            EXPECT_EQ(f.SceneKind(), c.next);
        }
        EXPECT_FALSE(f.Cursor()->IsDrawOn());
        // Removed within the loop, so the next case starts without a movie.
        std::remove(INTRO_MOVIE_FILE);
        g_quit = false;
    }
    // Put back before the ASSERT below, which returns from the test when it fails and would leave
    // the global changed.
    g_config.m_useServer = useServer;
    ASSERT_FALSE(music.m_played.empty());
    EXPECT_EQ(music.m_played.front(), TITLE_MUSIC);
}

TEST_F(TitleSceneTest, TheIntroWithoutItsMovieShowsTheMessageAndStays) {
    m_f.RunFor(1200);
    m_title->SetChoice(TITLE_CHOICE_INTRO);
    m_f.Frame();
    EXPECT_NE(m_f.m_windows.FindWindowByName(MESSAGE_BOX_NAME), nullptr);
    // The choice was taken back, so the message does not open again in the next frame.
    EXPECT_EQ(m_title->GetChoice(), TITLE_CHOICE_NONE);
    // Much longer than a fade-out, so one started by mistake would show up as a change of scene.
    m_f.RunFor(3000);
    EXPECT_EQ(m_f.SceneKind(), SCENE_TITLE);
    EXPECT_TRUE(m_f.Made().empty());
}

TEST_F(TitleSceneTest, ASecondChoiceDuringTheFadeOutIsIgnored) {
    m_f.RunFor(1200);
    m_title->SetChoice(TITLE_CHOICE_OFFLINE);
    // Makes 16 frames of 33 ms, or 528 ms, so the next choices fall about halfway through the
    // fade-out.
    m_f.RunFor(500);
    m_title->SetChoice(TITLE_CHOICE_EXIT);
    m_f.Frame();
    m_title->SetChoice(TITLE_CHOICE_START);
    m_f.Frame();
    EXPECT_EQ(m_title->GetChoice(), TITLE_CHOICE_NONE) << "a start during the fade-out is taken back";
    m_f.RunFor(1000);
    EXPECT_EQ(m_f.Made(), std::vector<uint32_t>{SCENE_OFFLINE});
    // The exit choice came during the fade-out, so it must neither end the program nor replace the
    // offline scene.
    EXPECT_FALSE(g_quit);
}

TEST_F(TitleSceneTest, AServerStartWaitsForTheLogInFlow) {
    g_config.m_useServer = true;
    m_f.RunFor(1200);
    m_title->SetChoice(TITLE_CHOICE_START);
    m_f.Frame();
    EXPECT_EQ(m_title->m_loginFlowsOpened, 1);
    EXPECT_TRUE(m_scene->IsWaiting());
    // Three seconds would be enough for a fade-out, so staying on the title shows that none has
    // begun.
    m_f.RunFor(3000);
    EXPECT_EQ(m_f.SceneKind(), SCENE_TITLE) << "it waits while the log-in flow is open";

    // Leaving the flow from its first window: back to the choices.
    GameSession().m_loginFlow = 5;
    // m_loginResult is still -1, so this is a flow left without logging in. The session's flow was
    // set to 5 just before, so its return to 0 can be seen.
    m_title->m_closed = true;
    m_f.Frame();
    EXPECT_FALSE(m_scene->IsWaiting());
    EXPECT_EQ(m_scene->GetPendingAction(), CTitleScene::ACTION_NONE);
    EXPECT_EQ(GameSession().m_loginFlow, 0);

    // Again, and logged in this time: the fade-out to the connect scene.
    m_title->SetChoice(TITLE_CHOICE_START);
    m_f.Frame();
    // A second opening shows that the scene takes choices again after the wait. OpenLoginFlow has
    // cleared m_closed, so the old closing does not count for this flow.
    EXPECT_EQ(m_title->m_loginFlowsOpened, 2);
    m_title->m_loginResult = 1;
    m_f.Frame();
    // The scene puts the result back to -1 once it has read it, so the same log-in cannot be taken
    // twice.
    EXPECT_EQ(m_title->m_loginResult, -1);
    m_f.RunFor(1100);
    EXPECT_EQ(m_f.Made(), std::vector<uint32_t>{SCENE_CONNECT});
}

TEST_F(TitleSceneTest, LeavingClosesTheTitleWindow) {
    CBaseWindow* window = m_scene->GetTitleWindow();
    ASSERT_NE(m_f.m_windows.HasWindow(window), nullptr);
    m_title->SetChoice(TITLE_CHOICE_OFFLINE);
    m_f.RunFor(1100);
    // The window is hidden but not yet deleted, so the raw pointer may still be read here. After
    // the update below, only the weak reference may be asked.
    EXPECT_FALSE(window->IsDrawOn());
    m_f.m_windows.Update();  // the next scene's window update deletes it
    EXPECT_EQ(LastTitleWindow(), nullptr);
}

// A log-in box had the keyboard; back on the title the main window has it.
TEST(TitleSceneFocusTest, TheTitleTakesTheKeyboardFromABoxOfTheScreenBefore) {
    scenetest::RegisterTestWindows();
    ASSERT_TRUE(plat::RegisterClass({"TitleFocusMain",
                                     [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
                                         return plat::DefWindowProc(w, m, wp, lp);
                                     },
                                     true}));
    plat::WindowDesc desc;
    desc.className = "TitleFocusMain";
    desc.width = 800;
    desc.height = 600;
    plat::WindowHandle main = plat::CreateWindow(desc);
    ASSERT_NE(main, nullptr);
    const plat::WindowHandle oldMain = g_hMainWnd;
    g_hMainWnd = main;
    plat::WindowHandle box = plat::CreateEditControl(main);
    ASSERT_NE(box, nullptr);
    plat::SetFocus(box);
    // Confirms the starting point: without the focus in the box, the check after adding the scene
    // would prove nothing.
    ASSERT_EQ(plat::GetFocus(), box);
    {
        // The inner block destroys the scene and the fixture before the main window they use goes.
        SceneFixture f;
        f.Add(new CTitleScene);
        // No frame has run, so adding the scene must itself move the focus.
        EXPECT_EQ(plat::GetFocus(), main);
    }
    // Put back before the window is destroyed, so the global does not name a dead window.
    g_hMainWnd = oldMain;
    plat::DestroyWindow(main);
    plat::ResetMessageQueue();
}

TEST_F(TitleSceneTest, AWindowOfTheLastSceneClosingLateLeavesTheKeyboardWithTheTitle) {
    // A character's window of the scene before, closed one frame late:
    // its removal renumbers the windows, which takes every active flag.
    auto* late = new uitest::TestWindow("CHAR_MSGWIN");
    m_f.m_windows.AddChild(late);
    m_f.m_windows.CloseWindow(late);
    // The late window goes in this frame, and by its end the title must have its active flag
    // again.
    m_f.Frame();
    EXPECT_TRUE(m_title->IsActiveFlag());
    // A message box over the title keeps the keyboard.
    auto* box = new uitest::TestWindow(MESSAGE_BOX_NAME);
    m_f.m_windows.AddChildBack(box);
    // Set by hand to stand for an open message box; the title must not take the flag back while
    // the box is there.
    box->SetActive(true, false);
    m_f.Frame();
    EXPECT_TRUE(box->IsActiveFlag());
    EXPECT_FALSE(m_title->IsActiveFlag());
}

}  // namespace
