// The game scene on a fake clock with a test fade, a recording session over
// scripted sockets, recorded scene makers and test window classes: the
// transitions, the first elapsed time, the system window's choice, the game
// request's answer, the scene messages and the queued-action block.
#include "scenes/game_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/main_mgr.h"
#include "core/message.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_table_mgr.h"
#include "data/meta_cache.h"
#include "data/skill_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/login_records.h"
#include "net/handlers/scene_records.h"
#include "net/handlers/window_records.h"
#include "platform/socket.h"
#include "scenes/game_actions.h"
#include "tests/scenes/scene_fixture.h"
#include "tests/support/meta_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/tooltip_window.h"
#include "world/cursor.h"

namespace {

class TestFade : public IScreenFade {
public:
    explicit TestFade(plat::IClock& clock) : m_clock(clock) {}
    // The second argument is ignored. The end time is fixed here, so the clock must be moved after
    // the start for the fade to progress.
    void Start(int32_t direction, uint32_t, uint32_t durationMs) override {
        m_direction = direction;
        m_end = m_clock.Milliseconds() + durationMs;
        m_running = true;
    }
    void Update() override {
        // The difference is read as signed so that the test still works when the millisecond
        // counter wraps: a fade of 1,000 ms started at 0xFFFFFF00 ends at 0x2E8, and the
        // difference at the start is -1,000, not a huge positive number. Only this call ends the
        // fade; moving the clock alone does not.
        if (m_running && int32_t(m_clock.Milliseconds() - m_end) >= 0) m_running = false;
    }
    bool IsFinished() override { return !m_running; }
    int32_t GetDirection() override { return m_direction; }

private:
    plat::IClock& m_clock;
    uint32_t m_end = 0;
    int32_t m_direction = FADE_IN;
    bool m_running = false;
};

class TestFadeMaker : public IScreenFadeMaker {
public:
    explicit TestFadeMaker(plat::IClock& clock) : m_clock(clock) {}
    std::unique_ptr<IScreenFade> MakeScreenFade() override { return std::make_unique<TestFade>(m_clock); }
    plat::IClock& m_clock;
};

// A scene with a world it is told about.
class TestGameScene : public CGameScene {
public:
    // The tests set these three flags directly; the overrides below hand them to the scene in
    // place of a real map.
    bool worldReady = true;
    bool mapReady = true;
    bool mapNotify = false;
    using CGameScene::m_actionA;
    using CGameScene::m_attack;
    using CGameScene::m_charAction;
    using CGameScene::m_leftHold;
    using CGameScene::m_pickUp;
    using CGameScene::m_skillOnChar;

protected:
    bool IsWorldReady() override { return worldReady; }
    bool IsMapReady() override { return mapReady; }
    // Reading the flag also clears it, so one notify is handed out once however many times the
    // scene asks.
    bool TakeMapNotify() override {
        const bool was = mapNotify;
        mapNotify = false;
        return was;
    }
};

class SystemWindow : public uitest::TestWindow, public ISystemWindowChoice {
public:
    SystemWindow() : TestWindow("SYSTEM_WINDOW") {}
    int32_t GetChoice() override { return choice; }
    void SetChoice(int32_t c) override { choice = c; }
    void SetGameOverMode(bool on) override { gameOver = on; }
    bool IsGameOverMode() override { return gameOver; }
    // -1 stands for no choice. The game-over mode starts as on, so a test can see the scene switch
    // it off when it takes a choice.
    int32_t choice = -1;
    bool gameOver = true;
};

// Filled by the scene makers of the fixture below. It outlives a single test, so the fixture's
// constructor empties it.
std::vector<uint32_t> g_madeScenes;

// The session, the options, the quit flag and the window classes are globals shared by the tests,
// so the constructor and the destructor both put back what they touch. Only the system window has
// a class registered here; a test that needs another window must register it before it makes the
// scene.
class GameSceneTest : public ::testing::Test {
protected:
    GameSceneTest() {
        plat::WSAStartup(plat::MakeWord(2, 2), nullptr);
        g_options = COptions{};
        g_quit = false;
        GameSession().Reset();
        g_madeScenes.clear();
        g_pMainMgr = &m_main;
        ClearWindowClasses();
        RegisterWindowClass("SYSTEM_WINDOW", [] { return static_cast<CBaseWindow*>(new SystemWindow); });
    }
    ~GameSceneTest() override {
        // The scene and the windows go first, while the main manager pointer, the connection and
        // the session are still there for their teardown. The members, the scripted sockets among
        // them, are destroyed only after this body, so the connection is deleted while they still
        // exist.
        m_main.DeleteAllChildren();
        m_driver.Mgr().DeleteAllChildren();
        g_pMainMgr = nullptr;
        ClearWindowClasses();
        delete g_connection;
        g_connection = nullptr;
        GameSession().Reset();
        g_quit = false;
        g_config.m_useServer = false;
        plat::WSACleanup();
    }

    void Connect() {
        // An existing connection object is used again, so a test can connect anew after a scene
        // has closed it.
        if (!g_connection) g_connection = new CConnection(nullptr, WM_SOCKET_NOTIFY);
        g_connection->Connect(plat::MakeIPv4(127, 0, 0, 1), 40000);
        // A failed ASSERT ends only this helper; the calling test would go on.
        ASSERT_TRUE(g_connection->IsConnected());
    }

    TestGameScene* MakeScene() {
        auto* scene = new TestGameScene;
        // The main manager owns the scene from here on, and adding it runs the scene's own setup.
        // Whatever the scene looks up then must be in place before this call.
        m_main.AddChild(scene);
        return scene;
    }

    // One frame in the main manager's order, the clock moved first.
    void Frame(TestGameScene* scene, uint32_t ms = 33) {
        // Frame does not apply the main manager's pending removals, so a scene that has left can
        // still be used until ApplyPendingChildren is called.
        m_driver.Clock().Advance(ms);
        scene->ProcessMessages();
        scene->ProcessInput();
        scene->Update();
        scene->Draw();
    }

    std::vector<std::vector<uint8_t>> Sent() {
        // Copies the queue without emptying it, so the tests count the messages beforehand and
        // look at what was added.
        std::vector<std::vector<uint8_t>> out;
        for (size_t i = 0; i < GameSession().QueuedMessages(); ++i)
            out.push_back(GameSession().QueuedMessage(i));
        return out;
    }

    // The order of these members matters: each scope object uses the one declared before it, and
    // destruction runs in reverse, so the working folder is restored before the folder it pointed
    // to goes.
    qmtest::TempDir m_dir;
    qmtest::ScopedWorkingFolder m_folder{m_dir.Path()};
    plat::ScriptedSockets m_sockets;
    plat::ScopedSockets m_socketScope{m_sockets};
    qmtest::WindowDriver m_driver;
    CMainMgr m_main;
    // Both makers note the request and return null, so leaving the game scene records the next
    // scene without building one.
    ScopedSceneFactory m_connect{SCENE_CONNECT, [] {
                                     g_madeScenes.push_back(SCENE_CONNECT);
                                     return nullptr;
                                 }};
    ScopedSceneFactory m_title{SCENE_TITLE, [] {
                                   g_madeScenes.push_back(SCENE_TITLE);
                                   return nullptr;
                               }};
};

TEST_F(GameSceneTest, EnteringSetsTheInGameFlagAndFadesInOnTheFirstDrawnFrame) {
    TestFadeMaker fades(m_driver.Clock());
    ScopedScreenFadeMaker scoped(fades);
    TestGameScene* scene = MakeScene();
    EXPECT_EQ(GameSession().m_inGame, 1);
    EXPECT_EQ(scene->GetKindId(), SCENE_GAME);
    EXPECT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    Frame(scene);  // the draw starts the 1,000 ms fade-in
    EXPECT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    // The fade began in the draw of the previous frame, so this update sees 999 of its 1,000 ms
    // and the state must hold. The next millisecond completes it.
    Frame(scene, 999);
    EXPECT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    Frame(scene, 1);
    EXPECT_EQ(scene->GetTransitionState(), GAME_PLAYING);
}

TEST_F(GameSceneTest, LeavingClosesTheConnectionAndAsksForTheNextScene) {
    struct Case {
        bool withFade;
        bool toTitle;
    };
    for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.withFade) + std::to_string(c.toTitle));
        // The cases share one list and one connection object, so the list is emptied and the
        // connection opened again for each.
        g_madeScenes.clear();
        Connect();
        TestFadeMaker fades(m_driver.Clock());
        std::unique_ptr<ScopedScreenFadeMaker> scoped;
        if (c.withFade) scoped = std::make_unique<ScopedScreenFadeMaker>(fades);
        TestGameScene* scene = MakeScene();
        // Playing is set directly, which skips the fade-in and lets the leave start at once.
        scene->SetTransitionState(GAME_PLAYING);
        if (c.toTitle)
            scene->LeaveToTitleScene();
        else
            scene->LeaveToConnectScene();
        EXPECT_EQ(scene->GetTransitionState(), c.toTitle ? GAME_LEAVING_TO_TITLE : GAME_LEAVING_TO_CONNECT);
        if (c.withFade) {
            scene->StepTransition();  // the clock has not moved: the fade-out runs
            EXPECT_TRUE(g_madeScenes.empty());
            EXPECT_TRUE(g_connection->IsConnected());
            // The fade-out lasts 1,000 ms, so this is the first moment at which the next step may
            // close the connection and ask for the new scene.
            m_driver.Clock().Advance(1000);
        }
        // Without a fade the step completes with the clock unmoved.
        scene->StepTransition();
        EXPECT_FALSE(g_connection->IsConnected());
        EXPECT_EQ(g_madeScenes, std::vector<uint32_t>{c.toTitle ? SCENE_TITLE : SCENE_CONNECT});
        EXPECT_TRUE(scene->HasLeft());
        scene->StepTransition();  // once only
        EXPECT_EQ(g_madeScenes.size(), 1u);
        // A scene that leaves is only marked for removal, so it may finish the step it is in. The
        // main manager deletes it here, and the pointer must not be used afterwards.
        m_main.ApplyPendingChildren();  // the scene is removed and deleted
        EXPECT_EQ(m_main.FindChildByKind(SCENE_GAME), nullptr);
    }
}

TEST_F(GameSceneTest, WaitingForTheMapThenMapReadySendsRequest57OnceWithTheNotifyFlag) {
    Connect();
    g_config.m_useServer = true;
    TestGameScene* scene = MakeScene();
    scene->SetTransitionState(GAME_PLAYING);
    scene->OnMapChange(false);
    EXPECT_EQ(scene->GetTransitionState(), GAME_WAITING_FOR_MAP);
    // Cleared before the first step, because a step that found the map ready would already end the
    // wait.
    scene->mapReady = false;
    scene->StepTransition();
    scene->StepTransition();
    EXPECT_EQ(scene->GetTransitionState(), GAME_WAITING_FOR_MAP);  // waits for the map
    scene->mapReady = true;
    scene->mapNotify = true;
    scene->StepTransition();
    EXPECT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    scene->StepTransition();  // no fade started yet: the draw starts it
    EXPECT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    // Counted once the map is ready, so the single message found below was queued by the frames
    // that follow and not by the wait itself.
    const size_t before = GameSession().QueuedMessages();
    Frame(scene);  // the draw starts the fade-in (none to wait for here)
    Frame(scene);
    EXPECT_EQ(scene->GetTransitionState(), GAME_PLAYING);
    Frame(scene);
    const auto sent = Sent();
    // Three frames have run since the count, yet there is one new message: the notify flag was
    // used up and the later frames send nothing more.
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back(), std::vector<uint8_t>{57});
}

TEST_F(GameSceneTest, AMapChangeDropsTheQueuedActionsClosesTheFightNoticeAndNeverStopsALeave) {
    TestGameScene* scene = MakeScene();
    // No fade maker is installed, so two frames are enough: the first draw starts the fade-in, and
    // the next update finds nothing to wait for and goes on to playing.
    Frame(scene);
    Frame(scene);
    ASSERT_EQ(scene->GetTransitionState(), GAME_PLAYING);
    scene->QueuePickUp(4);
    CBaseWindow* notice = m_driver.Add(new uitest::TestWindow("FightClubNoticeWin"));
    // A weak reference, because closing the notice may delete it and the plain pointer would then
    // be left dangling.
    CWeakRef noticeRef;
    noticeRef.Assign(notice);
    scene->OnMapChange(false);  // neither map a fight-club map: the notice stays
    EXPECT_FALSE(scene->HasQueuedAction());
    EXPECT_NE(noticeRef.GetAs<CBaseWindow>(), nullptr);
    EXPECT_TRUE(notice->IsVisibleInTree());
    scene->OnMapChange(true);
    m_driver.Mgr().Update();
    // Either outcome of closing is accepted. The reference is tested first, so the window is
    // touched only if it still exists.
    EXPECT_TRUE(noticeRef.GetAs<CBaseWindow>() == nullptr || !notice->IsVisibleInTree());

    // Leaving: a map change in the fade-out does not take the leave back.
    scene->SetTransitionState(GAME_PLAYING);
    scene->LeaveToTitleScene();
    scene->OnMapChange(false);
    EXPECT_EQ(scene->GetTransitionState(), GAME_LEAVING_TO_TITLE);
    Frame(scene);
    EXPECT_EQ(g_madeScenes, std::vector<uint32_t>{SCENE_TITLE});
}

// An item or a skill aimed on the old map is not aimed on the new one, nor in
// the next field after the player left this one (the game-over window's
// Characters): the aim ends, and the cursor's aiming shape with it.
TEST_F(GameSceneTest, AMapChangeOrLeavingTheFieldEndsTheAim) {
    scenetest::ScopedFieldCursor fieldCursor;
    CCursor& cursor = fieldCursor.cursor;
    TestGameScene* scene = MakeScene();
    Frame(scene);
    Frame(scene);
    ASSERT_EQ(scene->GetTransitionState(), GAME_PLAYING);
    for (const bool skill : {false, true}) {
        SCOPED_TRACE(skill ? "a skill" : "an item");
        if (skill)
            scene->BeginSkillAiming(3);
        else
            scene->BeginItemAiming(4, 1, 0, 0);
        ASSERT_NE(scene->GetActionMode(), 0);
        scene->OnMapChange(false);
        EXPECT_EQ(scene->GetActionMode(), 0);
        EXPECT_EQ(cursor.GetMode(), 0u);
    }
    // The map changes in the loop left the scene waiting for a map, so playing is set again before
    // the leave is tested.
    scene->SetTransitionState(GAME_PLAYING);
    scene->BeginItemAiming(4, 1, 0, 0);
    auto* system = dynamic_cast<SystemWindow*>(scene->Windows().Get("SYSTEM_WINDOW"));
    ASSERT_NE(system, nullptr);
    system->choice = 1;
    // The scene takes a choice only when the window is hidden, so the choice is set first and the
    // window hidden after it.
    system->Hide();
    Frame(scene);
    ASSERT_EQ(scene->GetTransitionState(), GAME_LEAVING_TO_CONNECT);
    Frame(scene);
    ASSERT_EQ(g_madeScenes, std::vector<uint32_t>{SCENE_CONNECT});
    m_main.ApplyPendingChildren();  // the scene is removed and deleted
    ASSERT_EQ(m_main.FindChildByKind(SCENE_GAME), nullptr);
    // The cursor outlives the scene, so its mode can be checked after the scene has been deleted.
    EXPECT_EQ(cursor.GetMode(), 0u);
}

// A map change puts down what the cursor held (its drag ends); leaving the
// field deletes the animation players' entries.
TEST_F(GameSceneTest, AMapChangePutsDownTheHeldObjectAndLeavingEndsTheAnimationPlayers) {
    CCursor cursor;
    cursor.Create();
    m_driver.Mgr().SetCursorObject(&cursor);
    CAniPlayMgr players;
    g_pAniPlayMgr = &players;
    // Counts how often its drag is ended. Being put down must end the drag exactly once, not
    // merely clear the cursor's pointer.
    struct Dragged : CDragObject {
        int ends = 0;
        bool EndDrag() override {
            ++ends;
            return true;
        }
    } held;
    TestGameScene* scene = MakeScene();
    Frame(scene);
    cursor.SetPointedObject(&held);
    scene->OnMapChange(false);
    EXPECT_EQ(cursor.GetHeldObject(), nullptr);
    EXPECT_EQ(held.ends, 1);

    players.Add(new CAniObject, 1, 0);
    ASSERT_EQ(players.GetCount(), 1u);
    // The scene is released by hand while the players' manager is still alive. Both globals are
    // then cleared, because the fixture's destructor runs after these local objects are gone.
    scene->Release();
    EXPECT_EQ(players.GetCount(), 0u);
    g_pAniPlayMgr = nullptr;
    m_driver.Mgr().SetCursorObject(nullptr);
}

TEST_F(GameSceneTest, TheSceneHoldsItsScreenEffectsAndShattersOnEnteringAMap) {
    // Step and Queue are left unrecorded, so the list holds only the calls made on setup, map
    // change and teardown, and its order can be compared exactly.
    struct Recorder : ISceneFieldEffects {
        void Step() override {}
        void Queue() override {}
        void Clear() override { calls.push_back("clear"); }
        void CreateScreenEffects() override { calls.push_back("create"); }
        void ReleaseScreenEffects() override { calls.push_back("release"); }
        void RestartShatter() override { calls.push_back("shatter"); }
        std::vector<std::string> calls;
    } effects;
    ScopedSceneFieldEffects scoped(effects);
    TestGameScene* scene = MakeScene();
    EXPECT_EQ(effects.calls, std::vector<std::string>{"create"});
    scene->SetTransitionState(GAME_PLAYING);
    // The map change starts, and ends when the new map is ready.
    scene->OnMapChange(false);
    scene->mapReady = true;
    scene->StepTransition();
    EXPECT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    Frame(scene);
    Frame(scene);
    EXPECT_EQ(scene->GetTransitionState(), GAME_PLAYING);
    // "create" comes from adding the scene; the two clears and the shatter belong to the single
    // map change. A missing or repeated call would change the list.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"create", "clear", "clear", "shatter"}));
    effects.calls.clear();
    scene->Release();
    EXPECT_EQ(effects.calls.front(), "release");
    EXPECT_EQ(std::count(effects.calls.begin(), effects.calls.end(), "release"), 1);
}

TEST_F(GameSceneTest, MessagesForWindowsNotYetInTheProgramAreDroppedUnread) {
    TestGameScene* scene = MakeScene();
    ScopedUnreadRecordsExpected quiet;
    const size_t reportsBefore = UnreadRecordReports().size();
    for (uint32_t id : {14u, 15u, 16u, 22u, 88u, 96u, 105u, 106u, 107u, 108u, 109u, 110u, 111u, 112u, 113u}) {
        // A chat line is used as the record because the scene does know that type: a handler that
        // went by the record alone would put the text on the notice line.
        auto line = std::make_unique<CChatLineMsg>();
        std::snprintf(line->m_text, sizeof line->m_text, "%s", "not for the notice line");
        scene->GetPort()->PostToPort(0, scene->GetPort(), 0, id, std::move(line), nullptr);
        // The same id is posted again without a record, so the scene must also cope with a null
        // one. Of the 30 messages only the 15 with a record are reported.
        scene->GetPort()->PostToPort(0, scene->GetPort(), 0, id, nullptr, nullptr);
    }
    scene->ProcessMessages();
    EXPECT_EQ(scene->GetPort()->Count(), 0);
    EXPECT_STREQ(scene->Overlays().GetNoticeText(), "");
    EXPECT_TRUE(Sent().empty());
    // Each record let go is reported (the bare messages carry none).
    ASSERT_EQ(UnreadRecordReports().size(), reportsBefore + 15);
    EXPECT_EQ(UnreadRecordReports().back(), "game scene 87");
}

// The web page and warp windows as the scene sees them: what reached them.
struct PageWindow : uitest::TestWindow, IWebPageView {
    PageWindow() : TestWindow("WebWindow") {}
    // The comma notes the call first and then gives true as the result.
    bool OpenPage() override { return calls.emplace_back("page"), true; }
    bool OpenNotice() override { return calls.emplace_back("notice"), true; }
    bool OpenUrl(const char* url) override { return calls.emplace_back(std::string("url ") + url), true; }
    void SetPageAddress(uint8_t length, const char* text) override {
        // The text is built from its pointer and length, so the recorded string also shows whether
        // the scene passed the right length.
        calls.push_back("address " + std::string(text, length));
    }
    void OpenBoard(uint8_t kind, uint8_t length1, const char* text1, uint8_t length2,
                   const char* text2) override {
        calls.push_back("board " + std::to_string(kind) + " " + std::string(text1, length1) + " " +
                        std::string(text2, length2));
    }
    bool IsPageOpen() const override { return false; }
    void ClosePage() override {}
    std::vector<std::string> calls;
};
struct WarpList : uitest::TestWindow, IWarpView {
    WarpList() : TestWindow("WarpPointWin") {}
    // The six masks are copied, because the array belongs to the caller and may be gone by the
    // time a test looks.
    void Open(const uint32_t masks[6]) override { opened.assign(masks, masks + 6); }
    std::vector<uint32_t> opened;
};

TEST_F(GameSceneTest, PageAndWarpRecordsAndHotKeyZeroReachTheirWindows) {
    RegisterWindowClass("WebWindow", [] { return static_cast<CBaseWindow*>(new PageWindow); });
    RegisterWindowClass("WarpWindow", [] { return static_cast<CBaseWindow*>(new WarpList); });
    TestGameScene* scene = MakeScene();
    auto* page = dynamic_cast<PageWindow*>(scene->Windows().Get("WebWindow"));
    auto* warp = dynamic_cast<WarpList*>(scene->Windows().Get("WarpWindow"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(warp, nullptr);
    // Posts to the scene's own port. Nothing reaches a window until ProcessMessages runs, and the
    // list compared below shows that the records are handled in the order posted.
    auto post = [scene](uint32_t id, std::unique_ptr<CMsgPayload> record) {
        scene->GetPort()->PostToPort(0, scene->GetPort(), 0, id, std::move(record), nullptr);
    };
    auto old = std::make_unique<COldNoticeMsg>();
    old->Set("http://a/page");
    post(MSG_OLD_NOTICE, std::move(old));
    auto notice = std::make_unique<CNoticeMsg>();
    notice->Set(5, "http://b", "x=1");
    post(MSG_NOTICE, std::move(notice));
    auto named = std::make_unique<COpenWebPageMsg>();
    named->m_address = "http://c";
    post(MSG_OPEN_WEB_PAGE, std::move(named));
    auto values = std::make_unique<CSixValuesMsg>();
    // The first and the last mask are set, the latter in its top bit, so a shifted, shortened or
    // narrowed copy would not match.
    const uint32_t masks[6] = {0x3F, 0, 0, 0, 0, 0x80000000u};
    values->Set(masks);
    post(MSG_SIX_VALUES, std::move(values));
    scene->ProcessMessages();
    // Hot key 0 is run after the messages, so its "page" is the last call in the list.
    EXPECT_TRUE(scene->RunHotKey(0, false));
    EXPECT_EQ(page->calls, (std::vector<std::string>{"address http://a/page", "board 5 http://b x=1",
                                                     "url http://c", "page"}));
    EXPECT_EQ(warp->opened, std::vector<uint32_t>(masks, masks + 6));
}

// The event panel as the scene drives it: each call written down.
class RecordingPanel : public uitest::TestWindow, public IEventPanel {
public:
    RecordingPanel() : TestWindow("EventPanelWindow") {}
    bool Open(uint32_t eventId, uint8_t readyCount, const uint32_t* readyIds, uint8_t valueCount,
              const uint8_t* values) override {
        std::string call = "open " + std::to_string(eventId) + " ids";
        for (uint8_t i = 0; i < readyCount; ++i) call += " " + std::to_string(readyIds[i]);
        call += " values";
        for (uint8_t i = 0; i < valueCount; ++i) call += " " + std::to_string(values[i]);
        s_calls.push_back(call);
        return true;
    }
    bool Close() override {
        s_calls.push_back("close");
        return true;
    }
    bool SetMemberAnswer(uint32_t charId, uint8_t answer) override {
        s_calls.push_back("answer " + std::to_string(charId) + " " + std::to_string(answer));
        return true;
    }
    void SetHighlight(uint8_t flag) override { s_calls.push_back("highlight " + std::to_string(flag)); }
    // Static, because the window is made by the registered class and the test holds no pointer to
    // it. It therefore lasts from test to test and must be cleared before use.
    static inline std::vector<std::string> s_calls;
};

TEST_F(GameSceneTest, TheEventPanelTakesItsFourMessages) {
    RecordingPanel::s_calls.clear();
    RegisterWindowClass("EventPanelWindow", [] { return static_cast<CBaseWindow*>(new RecordingPanel); });
    TestGameScene* scene = MakeScene();
    CMsgPort* port = scene->GetPort();
    auto ids = std::make_unique<CIdListMsg>();
    const uint32_t ready[] = {7, 9};
    const uint8_t values[] = {4};
    // The counts go with the arrays: two ready ids and one value, which the panel writes down as
    // "ids 7 9 values 4".
    ids->Set(31, 2, ready, 1, values);
    port->PostToPort(0, port, 0, MSG_ID_LIST, std::move(ids), nullptr);
    auto pair = std::make_unique<CScenePairMsg>();
    pair->Set(9, 1);
    port->PostToPort(0, port, 0, MSG_SCENE_PAIR, std::move(pair), nullptr);
    auto highlight = std::make_unique<CSceneByteMsg>(MSG_SCENE_BYTE);
    highlight->Set(1);
    port->PostToPort(0, port, 0, MSG_SCENE_BYTE, std::move(highlight), nullptr);
    port->PostToPort(0, port, 0, MSG_SCENE_SIGNAL_99, std::make_unique<CSceneByteMsg>(MSG_SCENE_SIGNAL_99),
                     nullptr);
    // 96 is the scene's own: read, and nothing done.
    port->PostToPort(0, port, 0, MSG_SCENE_SIGNAL_96, std::make_unique<CSceneByteMsg>(MSG_SCENE_SIGNAL_96),
                     nullptr);
    // A record of another type for the panel's ids is let go, and reported.
    port->PostToPort(0, port, 0, MSG_SCENE_PAIR, std::make_unique<CChatLineMsg>(), nullptr);
    ScopedUnreadRecordsExpected quiet;
    const size_t reportsBefore = UnreadRecordReports().size();
    scene->ProcessMessages();
    // Six messages give four calls. Signal 99 closes the panel, 96 leaves no trace, and the pair
    // message with a chat line in it is the one reported as unread.
    EXPECT_EQ(RecordingPanel::s_calls,
              (std::vector<std::string>{"open 31 ids 7 9 values 4", "answer 9 1", "highlight 1", "close"}));
    EXPECT_EQ(UnreadRecordReports().size(), reportsBefore + 1);
}

// A bag that counts its frames.
struct CountingBag : CSlotObjectMgr {
    // Counts the call and then runs the real update, so the bag still behaves as it does in the
    // game.
    bool Update() override {
        ++updates;
        return CSlotObjectMgr::Update();
    }
    int updates = 0;
};

TEST_F(GameSceneTest, FirstUpdateUsesTwentyMillisecondsAndTheBagsStepEachFrame) {
    CItemTableMgr items;
    g_pItemTableMgr = &items;
    auto* bag = new CountingBag;
    items.SetContainer(0, bag);
    TestGameScene* scene = MakeScene();
    // The clock moves by 500 ms, but the first frame has no earlier one to measure from, so a
    // fixed elapsed time is used. From the second frame on the real difference counts, here 45.
    Frame(scene, 500);
    EXPECT_EQ(bag->updates, 1);
    EXPECT_EQ(scene->GetLastElapsed(), GAME_FIRST_ELAPSED_MS);
    Frame(scene, 45);
    EXPECT_EQ(scene->GetLastElapsed(), 45u);
    // Nothing moves while the world is not ready.
    scene->worldReady = false;
    // Read after the world is marked as not ready. The frame that follows must leave the counter
    // as it was, and the bag stays at the two updates of the first two frames.
    const uint32_t frames = scene->GetFrameCounter();
    Frame(scene, 10);
    EXPECT_EQ(scene->GetFrameCounter(), frames);
    EXPECT_EQ(bag->updates, 2);
    g_pItemTableMgr = nullptr;
}

// The recipe table the server sends while the player is away from the field
// is the one the next field reads: a recipe item the new copy adds teaches it.
TEST_F(GameSceneTest, EnteringTheFieldReadsTheRecipesTheServerSentLast) {
    CMetaCache cache(m_dir.Path() + "/QM_MCache.DAT");
    // The scene and the recipe manager reach the cache through this global. The Restore object
    // below clears both pointers even when a failed ASSERT ends the test early.
    g_pMetaCache = &cache;
    // A recipe row: the recipe item in column 2, the book in 35, the dish in 38.
    auto recipe = [](const char* item, const char* dish) {
        // 39 cells, because the dish sits in column 38, the last one read here.
        std::vector<std::string> row(39);
        row[2] = item;
        row[35] = "1";
        row[38] = dish;
        return row;
    };
    qmtest::PutMetaTable(cache, COOK_RECIPE_TABLE, qmtest::MetaRowsData({recipe("10", "100")}));
    CCookRecipeMgr recipes;
    g_pCookRecipeMgr = &recipes;
    struct Restore {
        ~Restore() {
            g_pCookRecipeMgr = nullptr;
            g_pMetaCache = nullptr;
        }
    } restore;
    // Proves that the first table has been read, so that finding recipe item 30 later must come
    // from a second reading.
    ASSERT_NE(recipes.FindRecipeByItemId(10), nullptr);

    qmtest::PutMetaTable(cache, COOK_RECIPE_TABLE,
                         qmtest::MetaRowsData({recipe("10", "100"), recipe("30", "300")}));
    // Making the scene is the step under test: entering the field reads the table again, and
    // nothing else here asks for that.
    MakeScene();
    const CCookRecipe* taught = recipes.FindRecipeByItemId(30);
    ASSERT_NE(taught, nullptr);
    // The key is the dish of the added row, 300, and not its recipe item, 30. The old recipe must
    // survive the second reading as well.
    EXPECT_EQ(taught->GetKeyA(), 300);
    EXPECT_NE(recipes.FindRecipeByItemId(10), nullptr);
}

TEST_F(GameSceneTest, RunningSkillUsesStepEachFrameAndFinishedOnesGo) {
    struct CountedUse : CSkillUse {
        bool Update() override {
            // Reports itself finished in its second update. Frame one updates it, frame two
            // finishes it and frame three removes it, so the pointer must not be read after the
            // third frame.
            if (++m_updates == 2) m_finished = 1;
            return true;
        }
        int m_updates = 0;
    };
    CSkillTableMgr skills;
    g_pSkillTableMgr = &skills;
    auto* use = new CountedUse;
    skills.AddChild(use);
    TestGameScene* scene = MakeScene();
    Frame(scene);
    EXPECT_EQ(use->m_updates, 1);
    Frame(scene);  // finished in its second update
    Frame(scene);  // and deleted by the next
    EXPECT_EQ(skills.ChildCount(), 0);
    g_pSkillTableMgr = nullptr;
}

TEST_F(GameSceneTest, TheScriptsRunAndDrawEveryFrameAndAreReleasedWhenTheSceneGoes) {
    struct Scripts : ISceneScripts {
        void UpdateScripts() override { ++updates; }
        void DrawScripts() override { ++draws; }
        void ResetScripts() override { ++resets; }
        int updates = 0, draws = 0, resets = 0;
    } scripts;
    // Installs the counters for as long as this scope lasts; they must be in place before the
    // scene draws its first frame.
    ScopedSceneScripts scoped(scripts);
    TestGameScene* scene = MakeScene();
    Frame(scene);
    EXPECT_EQ(scripts.draws, 1);
    // Only the scripts' updates are counted across both frames: two in all, one of them with the
    // world not ready.
    scene->worldReady = false;  // they run while the world is not ready too
    Frame(scene);
    EXPECT_EQ(scripts.updates, 2);
    EXPECT_EQ(scripts.resets, 0);
    scene->Release();
    EXPECT_EQ(scripts.resets, 1);
}

// An event still running when the player leaves the game screen ends with
// it, while the field it plays on is still there for its teardown; its locks
// are cleared.
TEST_F(GameSceneTest, LeavingTheGameScreenEndsTheCurrentEventBeforeTheFieldGoes) {
    scenetest::TestScripts scripts;
    ScopedSceneScripts scopedScripts(scripts);
    // Notes, at the moment the event is ended, whether the scripts had already been reset. That
    // reset marks the start of the field's teardown, so the flag records the order of the two
    // steps.
    struct Events : scenetest::TestEvents {
        explicit Events(const scenetest::TestScripts& s) : scripts(s) {}
        void EndCurrentEvent() override {
            scenetest::TestEvents::EndCurrentEvent();
            scriptsResetFirst = scripts.m_resets > 0;
        }
        const scenetest::TestScripts& scripts;
        bool scriptsResetFirst = false;
    } events(scripts);
    ScopedSceneEvents scopedEvents(events);
    TestGameScene* scene = MakeScene();
    Frame(scene);
    // Both flags are set, so the release finds an event that is current and still running, with no
    // frame in between to end it.
    events.m_current = events.m_running = true;
    scene->Release();
    EXPECT_EQ(events.m_ended, 1);
    EXPECT_FALSE(events.m_current);
    EXPECT_FALSE(events.scriptsResetFirst) << "the event ends while the field is still there";
    EXPECT_FALSE(events.m_active);
    EXPECT_FALSE(events.m_locked);
}

TEST_F(GameSceneTest, SystemWindowChoiceIsTakenOnceAfterTheWindowHides) {
    TestGameScene* scene = MakeScene();
    auto* system = dynamic_cast<SystemWindow*>(scene->Windows().Get("SYSTEM_WINDOW"));
    ASSERT_NE(system, nullptr);
    Frame(scene);
    system->Show();
    system->choice = 1;
    Frame(scene);
    EXPECT_EQ(system->choice, 1);  // still shown: not yet
    EXPECT_EQ(scene->GetTransitionState(), GAME_PLAYING);
    // Hiding the window is what lets the scene take the choice. Taking it sets the choice back to
    // -1, so the next frame does not act on it again.
    system->Hide();
    Frame(scene);
    EXPECT_EQ(system->choice, -1);
    EXPECT_FALSE(system->gameOver);
    EXPECT_EQ(scene->GetTransitionState(), GAME_LEAVING_TO_CONNECT);

    // A choice outside 0-3 stays as it is.
    system->choice = 7;
    // The scene has already started to leave by now, but it still looks at the window in each
    // frame and must leave an unknown choice alone.
    Frame(scene);
    EXPECT_EQ(system->choice, 7);
    // 3 saves the layout and quits.
    system->choice = 3;
    Frame(scene);
    EXPECT_TRUE(g_quit);
    EXPECT_EQ(system->choice, -1);
}

// Quit answered while a visual event plays or the map still loads ends the
// program at once, as in the field.
TEST_F(GameSceneTest, QuitIsTakenWhileAnEventPlaysOrTheMapLoads) {
    scenetest::TestEvents events;
    ScopedSceneEvents scopedEvents(events);
    TestGameScene* scene = MakeScene();
    auto* system = dynamic_cast<SystemWindow*>(scene->Windows().Get("SYSTEM_WINDOW"));
    ASSERT_NE(system, nullptr);
    Frame(scene);
    // The two cases block normal play in different ways: in the first the world is ready but an
    // event runs, in the second no event runs but the world is not ready.
    const struct {
        const char* what;
        bool eventPlays, worldReady;
    } cases[] = {{"a visual event", true, true}, {"the map loading", false, false}};
    for (const auto& c : cases) {
        events.m_running = events.m_current = c.eventPlays;
        scene->worldReady = c.worldReady;
        system->choice = 3;
        Frame(scene);
        EXPECT_TRUE(g_quit) << c.what;
        EXPECT_EQ(system->choice, -1) << c.what;
        // The quit flag is global and stays set, so without this the second case would pass on the
        // first one's result.
        g_quit = false;
    }
    events.m_running = events.m_current = false;
}

class TelescopeView : public uitest::TestWindow, public ITelescopeView {
public:
    TelescopeView() : TestWindow("Telescope_View_Window") {}
    // The window shows itself here, so the scene needs only this one call to open the view.
    void WarpCursor(uint32_t viewId) override {
        view = viewId;
        Show();
    }
    uint32_t view = 0;
};

TEST_F(GameSceneTest, TheTelescopeViewTakesTheScreenAndInputOnlyWhenItsWindowExists) {
    {
        TestGameScene* scene = MakeScene();  // no telescope window
        scene->OpenTelescope(7);
        EXPECT_FALSE(scene->IsTelescopeOn());  // the field goes on
        // The first scene is deleted before the window class is registered. The second scene then
        // finds the window, and is the only game scene the lookup below can return.
        m_main.DeleteAllChildren();
    }
    RegisterWindowClass("Telescope_View_Window", [] { return static_cast<CBaseWindow*>(new TelescopeView); });
    TestGameScene* scene = MakeScene();
    auto* telescope = dynamic_cast<TelescopeView*>(scene->Windows().Get("Telescope_View_Window"));
    ASSERT_NE(telescope, nullptr);
    scene->OpenTelescope(7);
    EXPECT_TRUE(scene->IsTelescopeOn());
    EXPECT_EQ(telescope->view, 7u);
    EXPECT_TRUE(telescope->IsVisibleInTree());
    // The counters are read before the frame and compared as differences, so calls made while
    // opening do not matter. One frame must bring exactly one input step and one draw.
    const int inputs = telescope->m_inputs, draws = telescope->m_draws;
    Frame(scene);
    EXPECT_EQ(telescope->m_inputs, inputs + 1);
    EXPECT_EQ(telescope->m_draws, draws + 1);
    // The view closes through the scene it finds as the main manager's child of kind 0.
    ASSERT_EQ(FindTelescopeScene(), static_cast<ITelescopeScene*>(scene));
    // The view ends through this call on the scene; the telescope flag is off at once, with no
    // frame in between.
    FindTelescopeScene()->StartScreenFade();
    EXPECT_FALSE(scene->IsTelescopeOn());
}

TEST_F(GameSceneTest, GameRequestAnswerAndQuitBox) {
    Connect();
    TestGameScene* scene = MakeScene();
    // Each byte of the id is different, so the message checked below also proves the byte order:
    // 1, 2, 3, 4, the highest byte first.
    scene->ShowGameRequest(0x01020304);
    CMessageBox* box = scene->Windows().GetRequestBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsDrawOn());
    const size_t before = GameSession().QueuedMessages();
    // Both answers are posted before either is handled. The first hides the box, and the second
    // must still be sent with the same id.
    for (uint32_t answer : {1u, 0u})
        scene->GetPort()->PostToPort(0, scene->GetPort(), 0, GAME_MSG_BOX_ANSWER, nullptr,
                                     std::make_unique<CMsgWord>(GAME_SCENE_REQUEST_BOX), answer);
    scene->ProcessMessages();
    EXPECT_FALSE(box->IsDrawOn()) << "the answered question leaves the screen";
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), before + 2);
    // The last byte is the answer, 1 for yes and 0 for no; everything before it is the same in
    // both messages.
    EXPECT_EQ(sent[before], (std::vector<uint8_t>{78, 1, 1, 1, 2, 3, 4, 1}));
    EXPECT_EQ(sent[before + 1], (std::vector<uint8_t>{78, 1, 1, 1, 2, 3, 4, 0}));
    EXPECT_FALSE(g_quit);
    // The quit question uses the same message id as the game request. The word that comes with it
    // tells the boxes apart, so this answer sets the quit flag.
    scene->GetPort()->PostToPort(0, scene->GetPort(), 0, GAME_MSG_BOX_ANSWER, nullptr,
                                 std::make_unique<CMsgWord>(GAME_SCENE_QUIT_BOX), 1);
    scene->ProcessMessages();
    EXPECT_TRUE(g_quit);
}

TEST_F(GameSceneTest, ChatLinesGoToTheNoticeLineOrTheItemNotices) {
    RegisterWindowClass("TOOLTIPSTACKWIN", [] { return static_cast<CBaseWindow*>(new CToolTipStackWindow); });
    TestGameScene* scene = MakeScene();
    auto post = [&](uint32_t kind, const char* text) {
        auto line = std::make_unique<CChatLineMsg>();
        line->Set(kind, text);
        scene->GetPort()->PostToPort(0, scene->GetPort(), 0, GAME_MSG_CHAT_LINE, std::move(line), nullptr);
    };
    post(4, "server notice");
    post(GAME_CHAT_KIND_AUTO_GET, "got an apple");
    // A line without text still replaces the notice before it, which is why the notice line is
    // empty below. The automatic pick-up line in between goes to the tooltip stack and leaves the
    // notice line alone.
    post(99, nullptr);
    scene->GetPort()->PostToPort(0, scene->GetPort(), 0, 1234, nullptr, nullptr);  // unknown: dropped
    scene->ProcessMessages();
    EXPECT_EQ(scene->GetPort()->Count(), 0);
    EXPECT_STREQ(scene->Overlays().GetNoticeText(), "");  // the kind-99 line replaced it
    auto* stack = dynamic_cast<CToolTipStackWindow*>(scene->Windows().Get("TOOLTIPSTACKWIN"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetNoticeCount(), 1);
    post(4, "second");
    scene->ProcessMessages();
    EXPECT_STREQ(scene->Overlays().GetNoticeText(), "second");
    EXPECT_EQ(scene->Overlays().GetNoticeKind(), 4);
}

TEST_F(GameSceneTest, FightNoticeMessagesDriveTheBoard) {
    TestGameScene* scene = MakeScene();
    // Fills all four fields for each id, whichever of them the scene reads, and handles the
    // message at once so that its effect can be checked before the next.
    auto post = [&](uint32_t id, uint8_t which, uint16_t first, uint16_t second, uint8_t phase) {
        auto notice = std::make_unique<CFightNoticeMsg>(id);
        notice->m_which = which;
        notice->m_first = first;
        notice->m_second = second;
        notice->m_phase = phase;
        scene->GetPort()->PostToPort(0, scene->GetPort(), 0, id, std::move(notice), nullptr);
        scene->ProcessMessages();
    };
    post(MSG_FIGHT_NOTICE_START, 0, 0, 0, 0);
    EXPECT_TRUE(scene->Overlays().IsBannerActive());
    // The end of the notice is the start of the board: the first message shows only a banner, and
    // the board appears with this one.
    post(MSG_FIGHT_NOTICE_END, 0, 0, 0, 0);
    EXPECT_TRUE(scene->Overlays().IsBoardShown());
    // The first field picks the side and the third carries its score, so side 1 gets 7 and side 0
    // keeps 0.
    post(MSG_FIGHT_NOTICE_VALUE, 1, 0, 7, 0);
    EXPECT_EQ(scene->Overlays().GetScore(1), 7);
    EXPECT_EQ(scene->Overlays().GetScore(0), 0);
    // The board goes without the clock moving, so this ending does not wait for a result banner to
    // run out.
    post(MSG_FIGHT_NOTICE_PHASE, 2, 3, 9, 2);
    EXPECT_FALSE(scene->Overlays().IsBoardShown());
}

TEST_F(GameSceneTest, EachSetterClearsTheRestAndAimingKeepsTheCharacterActions) {
    CCursor cursor;  // shows the aiming mode
    cursor.Create();
    g_pCursor = &cursor;
    TestGameScene* scene = MakeScene();
    scene->QueuePickUp(5);
    EXPECT_TRUE(scene->m_pickUp);
    // A null target still counts as a queued target: the attack is known by its flag, not by the
    // pointer.
    scene->QueueAttack(nullptr, true);
    EXPECT_FALSE(scene->m_pickUp);
    EXPECT_TRUE(scene->m_attack[0]);
    EXPECT_TRUE(scene->HasQueuedTarget());
    scene->QueueActionA(9);
    EXPECT_FALSE(scene->m_attack[0]);
    EXPECT_TRUE(scene->m_actionA);
    scene->StartMoveHold(true);  // a repeat changes nothing
    EXPECT_TRUE(scene->m_actionA);
    scene->StartMoveHold(false);
    EXPECT_FALSE(scene->m_actionA);
    EXPECT_TRUE(scene->m_leftHold);

    // Aiming a skill keeps this queued skill, while aiming an item further down drops a queued
    // pick-up. Only another character action replaces the skill here.
    scene->QueueSkillOnCharacter(nullptr, 12);
    scene->BeginSkillAiming(40);
    EXPECT_EQ(scene->GetActionMode(), 2);
    EXPECT_EQ(cursor.GetMode(), 2u);
    EXPECT_TRUE(scene->m_skillOnChar);
    scene->QueueCharacterAction(nullptr);
    EXPECT_FALSE(scene->m_skillOnChar);
    scene->QueuePickUp(1);
    scene->BeginItemAiming(3, 1, 0, 0);
    EXPECT_EQ(scene->GetActionMode(), 1);
    EXPECT_EQ(cursor.GetMode(), 1u);
    EXPECT_FALSE(scene->m_pickUp);
    scene->EndAiming();
    EXPECT_EQ(scene->GetActionMode(), 0);
    EXPECT_EQ(cursor.GetMode(), 0u);
    // The scene is deleted here, while the cursor it uses still exists. The fixture's destructor
    // would do it only after this local cursor is gone.
    m_main.DeleteAllChildren();
    g_pCursor = nullptr;
}

TEST(FieldActionsTest, ItemUseTargetsByFlagsAndKinds) {
    struct Case {
        uint8_t flags;
        int32_t kind;
        bool place;
        bool allowed;
    };
    // A kind of -1 means no character under the pointer. The first two rows share their flags: the
    // place is accepted in spite of ITEM_USE_NEVER, but a character is refused. The last row has
    // every flag set and is still refused, because there is neither a target nor a place.
    for (const Case& c : {
             Case{ITEM_USE_ON_PLACE | ITEM_USE_NEVER, -1, true, true},   // a place the map accepts
             Case{ITEM_USE_ON_PLACE | ITEM_USE_NEVER, 0, false, false},  // never on a character
             Case{ITEM_USE_ON_PLACE, -1, false, false},                  // the map refuses the tile
             Case{ITEM_USE_ON_PLAYER, 0, false, true}, Case{ITEM_USE_ON_PLAYER, 1, false, false},
             Case{ITEM_USE_ON_NPC, 1, false, true}, Case{ITEM_USE_ON_MONSTER, 2, false, true},
             Case{ITEM_USE_ON_MONSTER, 6, false, false}, Case{ITEM_USE_ON_MAP_OBJECT, 6, false, true},
             Case{0, 3, false, true},                                // pets and other kinds
             Case{0, 5, false, true}, Case{0xFF, -1, false, false},  // no target, no place
         })
        EXPECT_EQ(CanUseItemOnKind(c.flags, c.kind, c.place), c.allowed) << int(c.flags) << " " << c.kind;
    EXPECT_FALSE(CanUseItemOn(nullptr, 0, false));  // no item: no flags
    // Kinds come in groups that share a sound, 0 with 1 and 2 with 3. The values just outside the
    // range, 5 and -1, give 0 and not a neighbour's sound.
    for (auto [kind, effect] :
         {std::pair{0, 424u}, {1, 424u}, {2, 427u}, {3, 427u}, {4, 425u}, {5, 0u}, {-1, 0u}})
        EXPECT_EQ(UiSoundEffect(kind), effect) << kind;
}

}  // namespace
