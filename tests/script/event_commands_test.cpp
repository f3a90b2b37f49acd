// The event commands on a field: characters walking, playing and stopping
// motions, emoticons, the message box, the map's darkness, the event sounds
// over a fake sound service, the fades and effects with and without the
// effects service, and the movie with its page fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "core/app_state.h"
#include "core/config.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/url.h"
#include "script/event_command.h"
#include "script/event_services.h"
#include "script/event_talk_window.h"
#include "tests/script/event_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/scoped_screen.h"
#include "tests/support/window_driver.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_world.h"
#include "world/map/map.h"
#include "world/map/map_data.h"
#include "world/map/stage_text.h"

namespace {

using qmtest::EventWriter;
using qmtest::PByte;
using qmtest::PName;
using qmtest::PPoint;
using qmtest::PShort;
using qmtest::PText;
using qmtest::PTriple;

// Every code of both code tables makes a command of its kind.
TEST(EventCommandKinds, EveryCodeOfBothTablesMakesACommand) {
    for (const bool visual : {true, false})
        for (int code = 0; code < 1200; ++code) {
            const int kind = EventCommandKind(uint16_t(code), visual);
            if (kind < 0) continue;
            auto command = MakeEventCommand(kind, !visual && code == 919);
            ASSERT_TRUE(command) << (visual ? "V" : "F") << code;
            EXPECT_EQ(command->GetKind(), uint32_t(kind)) << code;
        }
}

// The lead character of a field script is the player: target kind 2.
std::vector<EventParam> Lead() {
    return {PByte(2), PShort(8, 0)};
}
std::vector<EventParam> Lead(std::vector<EventParam> more) {
    std::vector<EventParam> params = Lead();
    params.insert(params.end(), more.begin(), more.end());
    return params;
}

// A darkness overlay of the test's own, the program's for the test's time.
struct ScopedOverlay {
    ScopedOverlay() { g_pDarknessOverlay = &overlay; }
    ~ScopedOverlay() { g_pDarknessOverlay = before; }
    ScopedOverlay(const ScopedOverlay&) = delete;
    ScopedOverlay& operator=(const ScopedOverlay&) = delete;
    CDarknessOverlay overlay;
    CDarknessOverlay* before = g_pDarknessOverlay;
};

class EventCommandsTest : public eventtest::EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        m_player = MakePlayer(1);
        ASSERT_TRUE(m_player);
    }
    // The kinds of the running function's commands still running.
    std::vector<uint32_t> Running() const {
        std::vector<uint32_t> kinds;
        CEventScript* event = g_pEventMgr->GetEvent();
        if (CEventFunction* f = event ? event->Running() : nullptr)
            for (CEventCommand* c : f->Active()) kinds.push_back(c->GetKind());
        return kinds;
    }
    // A frame of the player's character, then of the manager.
    void StepAll(uint32_t ms = 33) {
        Clock().Advance(ms);
        m_player->UpdateFrame(ms, false);
        g_pEventMgr->Update();
    }
    // A visual event that plays the movie, three frames in.
    void StartMovie(const char* movie, const char* file = "0004.VET") {
        EventWriter w;
        w.Command(1100, {PText(movie)}).Command(3);
        m_folders.WriteVisual(file, w.Bytes());
        ASSERT_TRUE(g_pEventMgr->StartVisualEvent(file, "StartEvent"));
        for (int i = 0; i < 3; ++i) Step();
    }
    // A visual event on the stage of the text, two frames in (its set-up done).
    void StartStage(const std::string& stage) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(maptext::BuildStageText(stage, bytes, &error)) << error;
        m_folders.WriteVisual("0004.VSE", bytes);
        EventWriter w;
        w.Command(3);
        m_folders.WriteVisual("0004.VET", w.Bytes());
        ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent"));
        Step();
        Step();
    }
    bool IsRunning(uint32_t kind) const {
        const std::vector<uint32_t> kinds = Running();
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    }
    // The field script started and two frames in: its created object of the id.
    EventCreatedObject* StartCreating(const EventWriter& w, uint32_t id) {
        if (!Start(w)) return nullptr;
        Step(0);
        Step();
        return g_pEventMgr->GetEvent() ? g_pEventMgr->GetEvent()->FindCreated(id) : nullptr;
    }
    // The talk window on the windows, with the field's speech texts (stage 3's).
    CEventTalkWindow* TalkBed(qmtest::WindowDriver& windows, const std::map<uint16_t, std::string>& texts) {
        CEventTalkWindow* talk = windows.Add(new CEventTalkWindow);
        g_pMap->LoadStage(3);
        m_folders.WriteSpeech(3, texts);
        return talk;
    }
    // Two frames of the windows and the manager: a talk line started in the
    // first is shown in the second.
    void TalkFrames(qmtest::WindowDriver& windows) {
        for (int i = 0; i < 2; ++i) {
            windows.Frame();
            g_pEventMgr->Update();
        }
    }

    CChar* m_player = nullptr;
};

TEST_F(EventCommandsTest, AWalkIsPostedAndEndsWhereTheCharacterStandsAtRest) {
    EventWriter w;
    w.Command(300, Lead({PTriple(0, 0, 0), PPoint(12, 14), PByte(0), PText("1000"), PByte(0)})).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    ASSERT_TRUE(IsRunning(38));
    Step();
    EXPECT_TRUE(IsRunning(38)) << "not there yet";
    m_player->GetData()->m_restMotion = 1;
    m_player->SetPosition(12 * 24, 14 * 12, 0);
    Step();
    EXPECT_FALSE(IsRunning(38));
    EXPECT_EQ(m_player->GetData()->m_motion, EVENT_REST_STATE);
    EXPECT_EQ(m_player->GetAniObject()->GetCurrentMotionId(), 1);
}

TEST_F(EventCommandsTest, AWalkThatDoesNotWaitFinishesAndASkippedOneArrivesAtOnce) {
    {
        EventWriter w;
        w.Command(300, Lead({PTriple(0, 0, 0), PPoint(5, 6), PByte(0), PText("1"), PByte(1)})).Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);
        Step();
        EXPECT_FALSE(IsRunning(38));
        EXPECT_NE(m_player->m_cellX, 5) << "the walk itself is the character's";
        g_pEventMgr->StopEvent(false);
    }
    EventWriter w;
    w.Command(911).Command(300, Lead({PTriple(0, 0, 0), PPoint(7, 9), PByte(0), PText("1"), PByte(0)}));
    ASSERT_TRUE(Start(w));
    Step(0);
    g_pEventMgr->GetEvent()->RequestSkip();
    Step();
    EXPECT_EQ(m_player->m_cellX, 7);
    EXPECT_EQ(m_player->m_cellY, 9);
}

TEST_F(EventCommandsTest, PlayMotionCountsItsPlaysAndStopMotionDropsIt) {
    struct Case {
        const char* repeat;
        bool stopped;  // by a stop-motion command
        bool running;  // after a second of playing
    };
    for (const Case c : {Case{"2", false, false}, Case{"0", false, true}, Case{"0", true, false}}) {
        EventWriter w;
        w.Command(305, Lead({PTriple(0, 4, 6), PText(c.repeat), PByte(0), PByte(1)}));
        if (c.stopped) w.Command(2, {PText("3")}).Command(306, Lead());
        w.Command(3);
        ASSERT_TRUE(Start(w));
        for (int i = 0; i < 30; ++i) StepAll();
        EXPECT_EQ(IsRunning(42), c.running) << c.repeat << c.stopped;
        if (!c.running) {
            EXPECT_EQ(m_player->GetData()->m_motion, EVENT_REST_STATE);
        }
        g_pEventMgr->StopEvent(false);
    }
}

// A field script as the server runs it: started by its order (message 101)
// and either left to end by itself or stopped by a second order.
class FieldScriptOrderTest : public EventCommandsTest {
protected:
    void Run(const EventWriter& w) {
        m_folders.WriteField(EventFileName(uint32_t(std::max(0, g_pMap->GetStageNumber())), false),
                             w.Bytes());
        Order(1, "StartEvent");
        Step();
        ASSERT_TRUE(g_pEventMgr->IsFieldScriptRunning());
        Step();  // the commands start once the script has taken the field
    }
    // The server's stop order; else the script runs out by itself.
    void End(bool stopped) {
        if (stopped) {
            auto stop = std::make_unique<CEventInputMsg>();
            stop->m_kind = 1;
            ASSERT_TRUE(g_pEventMgr->PostRecord(std::move(stop), 0));
        }
        for (int i = 0; i < 6; ++i) Step();
        ASSERT_FALSE(g_pEventMgr->GetEvent());
    }
    // What drawing and picking ask of a character on the user's field.
    static bool Shown(CChar* c) { return AniCharacters().IsCharVisible(c); }
};

// Command 311 hides the other players from the user while its field script
// runs (neither drawn nor picked; monsters and the user stay). The hiding is
// that script's: the next field script starts with everyone shown.
TEST_F(FieldScriptOrderTest, PlayersHiddenByAFieldScriptComeBackWithItsEnd) {
    CChar* other = Make(CHAR_KIND_PLAYER, 7);
    CChar* monster = MonsterAt(8, 4, 4);
    ASSERT_TRUE(other && monster);
    ASSERT_TRUE(Shown(other));
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped by the server" : "ended by itself");
        EventWriter hide;
        hide.Command(311, {PByte(0)}).Command(2, {PText("3")});
        if (stopped) hide.Command(3);
        Run(hide);
        EXPECT_FALSE(Shown(other));
        EXPECT_TRUE(Shown(monster));
        EXPECT_TRUE(Shown(m_player));
        End(stopped);
        EventWriter next;
        next.Command(3);
        Run(next);
        EXPECT_TRUE(Shown(other));
        End(true);
    }
}

// A field script that held the player in its rest motion gives it back free
// to act (picking up, attacking), running or walking as the map has players
// do, whether it ends by itself or the server stops it.
TEST_F(FieldScriptOrderTest, TheEndOfAFieldScriptGivesThePlayerBackFreeToAct) {
    struct Case {
        const char* what;
        bool noBattle;  // the server's map attributes: a no-battle zone
        bool stopped;
        bool runs;
    };
    const Case cases[] = {
        {"ends by itself on an open map", false, false, true},
        {"stopped by the server on an open map", false, true, true},
        {"ends by itself in a no-battle zone", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pMap->m_serverAttrFlag = c.noBattle ? 1 : 0;
        g_pMap->m_attrByte = 0x04;
        m_player->GetAction()->SetRunning(!c.runs);
        EventWriter w;
        w.Command(306, Lead()).Command(2, {PText("3")});
        if (c.stopped) w.Command(3);
        Run(w);
        EXPECT_EQ(m_player->GetData()->m_motion, EVENT_REST_STATE);
        End(c.stopped);
        EXPECT_EQ(m_player->GetData()->m_motion, m_player->GetData()->m_restMotion);
        EXPECT_TRUE(m_player->GetController()->CanStartAction());
        EXPECT_EQ(m_player->GetData()->m_runFlag, c.runs ? 1 : 0);
    }
}

TEST_F(EventCommandsTest, AMissingMotionIsReportedAndFinishes) {
    qmtest::ScopedTextTables texts(
        {{16, {"", "", "", "", "", "", "", "", "", "", "", "no motion %d", "no rest %d"}}});
    EventWriter w;
    w.Command(503, Lead({PTriple(0, 5, 0), PText("1"), PByte(0), PByte(0)}))
        .Command(509, Lead({PTriple(9, 0, 0)}))
        .Command(3);
    m_folders.WriteVisual("0004.VET", w.Bytes());
    ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent"));
    // The visual event takes the player as its lead on its stage; without a
    // stage the lead is still found by target kind 2.
    for (int i = 0; i < 5; ++i) Step();
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "no motion 5"), boxes.end());
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "no rest 9"), boxes.end());
}

// A play-motion command that turns a monster to face 0 and plays a motion
// drawn for facing 2 alone (as much of the art is) ends after its plays:
// nothing of the motion plays at 0, and the layers of the rest it stood in
// before do not stand in for it.
TEST_F(EventCommandsTest, AMotionLackingTheFacingItIsPlayedInEndsItsCommand) {
    constexpr uint32_t kTwoFacingAni = 4998;
    using namespace anitest;
    m_ani.Write(kTwoFacingAni, File(14, {Motion(0, {Direction(0, {Layer({Image(0), Hold(2)})}),
                                                    Direction(2, {Layer({Image(0), Hold(2)})})}),
                                         Motion(7, {Direction(2, {Layer({Image(0), Hold(2)})})})}));
    CChar* monster = m_mgr->CreateChar(CHAR_MONSTER_BASE, 40, CHAR_KIND_MONSTER, -1, int32_t(kTwoFacingAni));
    ASSERT_TRUE(monster);
    monster->SetPosition(5 * 24, 5 * 12, 0);
    monster->GetData()->SetMotion(MOTION_STAND);
    EventWriter w;
    // Target kind 3, monster 0 (one that turns); facing 0, motion 7; played once.
    w.Command(305, {PByte(3), PShort(8, 0), PTriple(0, 7, 0), PText("1"), PByte(0), PByte(1)}).Command(3);
    ASSERT_TRUE(Start(w));
    bool played = false;
    int frames = 0;
    for (; frames < 60 && (!played || IsRunning(42)); ++frames) {
        Clock().Advance(33);
        monster->UpdateFrame(33, false);
        g_pEventMgr->Update();
        played = played || monster->GetAniObject()->GetCurrentMotionId() == 7;
    }
    EXPECT_TRUE(played);
    EXPECT_FALSE(IsRunning(42));
    EXPECT_LT(frames, 60);
    g_pEventMgr->StopEvent(false);
}

TEST_F(EventCommandsTest, PlaceTakesItsCellAndFaceItsDirection) {
    qmtest::ScopedTextTables texts({{16, {"", "", "", "", "", "", "", "", "", "", "no ground at %d,%d"}}});
    struct Case {
        int32_t x, y;
        uint8_t direction, facing;
        bool reported;  // the tile lies off the field (80 tiles a side): placed all the same
    } cases[] = {{10, 20, 3, 6, false}, {0, 0, 7, 14, false}, {4, 5, 9, 0, false}, {10, 80, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        LoadField(OpenField(20, 20));  // the last event's end released it
        m_player = g_pCharMgr->GetPlayer() ? g_pCharMgr->GetPlayer() : MakePlayer(1);
        ASSERT_TRUE(m_player);
        m_player->SetDirection(4);
        EventWriter w;
        w.Command(507, Lead({PPoint(c.x, c.y)})).Command(506, Lead({PByte(c.direction)})).Command(3);
        m_folders.WriteVisual("0004.VET", w.Bytes());
        ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent"));
        for (int i = 0; i < 5; ++i) Step();
        CChar* lead = g_pEventMgr->GetLeadChar() ? g_pEventMgr->GetLeadChar() : m_player;
        EXPECT_EQ(std::make_pair(lead->m_x, lead->m_y), std::make_pair(c.x * 24, c.y * 12));
        EXPECT_EQ(lead->m_direction, c.facing);
        const std::vector<std::string> boxes = NewBoxes();
        const std::string report = "no ground at " + std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), report), c.reported ? 1 : 0);
        g_pEventMgr->StopEvent(false);
    }
}

TEST_F(EventCommandsTest, AnUnknownEmoticonIsReportedOnACharacterButNotOnThePlayer) {
    qmtest::ScopedTextTables texts({{16, {"", "", "", "", "", "no emoticon %s"}}});
    EventWriter w;
    w.Command(905, Lead({PText("nosuch"), PByte(0)})).Command(917, {PText("nosuch"), PByte(0)}).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step();
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "no emoticon nosuch"), 1);
    EXPECT_FALSE(IsRunning(13));
    EXPECT_FALSE(IsRunning(25));
}

TEST_F(EventCommandsTest, TheMessageBoxHoldsTheFunctionUntilItIsClosed) {
    qmtest::WindowDriver windows;  // the window manager the box goes to
    m_folders.WriteSpeech(3, {{1, "Hello"}});
    EventWriter w;
    w.Command(915, {PShort(7, 1), PShort(2, 0)}).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step();
    CMessageBox* box = nullptr;
    for (auto* n = windows.Mgr().Children().First(); n != windows.Mgr().Children().End(); n = n->m_pNext)
        if (auto* b = dynamic_cast<CMessageBox*>(static_cast<CMsgObject*>(n->m_pData))) box = b;
    ASSERT_TRUE(box);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(Running(), std::vector<uint32_t>{23}) << "the next command waits";
    box->Hide();
    Step();
    Step();
    EXPECT_EQ(Running(), std::vector<uint32_t>{3});
    g_pEventMgr->StopEvent(false);
}

// A shake that is cut short, by a stop of its event or by a start of the
// same event again, leaves the view where it belongs.
TEST_F(EventCommandsTest, AShakeCutShortLeavesTheViewStill) {
    CMapData* map = g_pMap->GetMapData();
    ASSERT_TRUE(map);
    const struct {
        const char* how;
        std::function<void()> cut;
    } cases[] = {
        {"stopped", [] { g_pEventMgr->StopEvent(true); }},
        {"started again", [] { g_pEventMgr->StartFieldScript("0003.EVT", "StartEvent"); }},
    };
    for (const auto& c : cases) {
        EventWriter w;
        w.Command(702, {PText("5"), PByte(1), PText("60000")}).Command(3);
        ASSERT_TRUE(Start(w)) << c.how;
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_EQ(std::abs(map->m_offsets[0][0]), 5) << c.how << ": shaking";
        c.cut();
        EXPECT_EQ(map->m_offsets[0][0], 0) << c.how;
        EXPECT_EQ(map->m_offsets[0][1], 0) << c.how;
        g_pEventMgr->StopEvent(false);
    }
}

// An event that turned the music down and ended (or was stopped) leaves the
// next event its music at full volume.
TEST_F(EventCommandsTest, EveryEventStartsWithTheMusicAtFullVolume) {
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"ended",
         [this] {
             for (int i = 0; i < 20 && g_pEventMgr->GetEvent(); ++i) Step();
         }},
        {"stopped", [] { g_pEventMgr->StopEvent(true); }},
    };
    for (const auto& c : cases) {
        // A visual event's end takes its map and its lead away.
        LoadField(OpenField(20, 20));
        if (!g_pCharMgr->GetPlayer()) m_player = MakePlayer(1);
        EventWriter w;
        w.Function("StartEvent").Command(802, {PText("0"), PText("0")});
        if (c.how == std::string("stopped")) w.Command(3);
        w.Function("Again").Command(3);
        m_folders.WriteVisual("0004.VET", w.Bytes());
        ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent")) << c.how;
        for (int i = 0; i < 20 && g_pEventMgr->GetMusicVolume() != 0; ++i) Step();
        ASSERT_EQ(g_pEventMgr->GetMusicVolume(), 0) << c.how;
        c.end();
        ASSERT_FALSE(g_pEventMgr->GetEvent()) << c.how;
        ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "Again")) << c.how;
        Step();
        EXPECT_TRUE(g_pEventMgr->IsVisualEventRunning()) << c.how;
        EXPECT_EQ(g_pEventMgr->GetMusicVolume(), 127) << c.how;
        g_pEventMgr->StopEvent(false);
    }
}

// The music volume moves over its time only while music is heard; with the
// music switched off it takes the target at once and the event goes on.
TEST_F(EventCommandsTest, TheMusicVolumeMovesOverItsTimeOnlyWithTheMusicOn) {
    struct QuietSound : IFieldSound {
        uint16_t FindEffectIdByName(const char*) override { return 0; }
        void PlaySoundEffect(uint32_t, int32_t, int32_t, int32_t) override {}
        void ChangeMusicList(uint32_t) override {}
        bool AreSoundSpotsOn() override { return false; }
        void PlaySlotSound(uint32_t, uint32_t, int32_t, int32_t, bool, uint8_t) override {}
        void StopSlotSound(uint32_t) override {}
    } sound;
    ScopedFieldSound installed(sound);
    for (const uint8_t off : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(off ? "music off" : "music on");
        g_options.SetByte(OPT_MUSIC_OFF, off);
        EventWriter w;
        w.Command(802, {PText("0"), PText("1000")}).Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);
        Step(100);
        if (off) {
            EXPECT_EQ(g_pEventMgr->GetMusicVolume(), 0);
            EXPECT_FALSE(IsRunning(62));
        } else {
            EXPECT_TRUE(IsRunning(62));
            Step(500);
            EXPECT_GT(g_pEventMgr->GetMusicVolume(), 0);
            EXPECT_LT(g_pEventMgr->GetMusicVolume(), 127);
        }
        g_pEventMgr->StopEvent(false);
    }
    g_options.SetByte(OPT_MUSIC_OFF, 0);
}

TEST_F(EventCommandsTest, TheDarknessColourIsAQuarterOfTheValue) {
    ScopedOverlay dark;
    CDarknessOverlay& overlay = dark.overlay;
    EventWriter w;
    w.Command(1002, {PByte(0), PText("128")}).Command(3);
    m_folders.WriteVisual("0004.VET", w.Bytes());
    ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent"));
    for (int i = 0; i < 3; ++i) Step();
    for (float c : overlay.m_colorFactors) EXPECT_FLOAT_EQ(c, 0.5f);
    g_pEventMgr->StopEvent(false);
}

// The event sounds as the sound service sees them.
class FakeEventSounds : public IEventSounds {
public:
    struct Sound {
        uint32_t id = 0;
        bool positioned = false, finished = false;
        uint32_t level = 0, plays = 1;
        int32_t cellX = 0, cellY = 0;
    };
    bool CanPlay() override { return m_canPlay; }
    uint32_t StartSound(uint32_t soundId, bool positioned) override {
        m_sounds[++m_next] = {soundId, positioned};
        return m_next;
    }
    void SetLevel(uint32_t handle, uint32_t level) override { m_sounds[handle].level = level; }
    void PlaceAtCell(uint32_t handle, int32_t x, int32_t y, uint32_t level) override {
        Sound& s = m_sounds[handle];
        s.cellX = x;
        s.cellY = y;
        s.level = level;
    }
    bool IsFinished(uint32_t handle) override { return m_sounds[handle].finished; }
    void Replay(uint32_t handle) override {
        m_sounds[handle].finished = false;
        ++m_sounds[handle].plays;
    }
    void ReleaseSound(uint32_t handle) override { m_sounds.erase(handle); }
    void FinishAll() {
        for (auto& [handle, s] : m_sounds) s.finished = true;
    }

    bool m_canPlay = true;
    uint32_t m_next = 0;
    std::map<uint32_t, Sound> m_sounds;
};

TEST_F(EventCommandsTest, AnEventSoundPlaysItsRepeatsAndTheCommandWaitsForIt) {
    FakeEventSounds sounds;
    ScopedEventSounds installed(sounds);
    EventWriter w;
    w.Command(803, {PShort(2, 40), PText("7"), PPoint(3, 4), PText("2"), PByte(1), PByte(0)}).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step();
    Step();
    ASSERT_EQ(sounds.m_sounds.size(), 1u);
    const FakeEventSounds::Sound& s = sounds.m_sounds.begin()->second;
    EXPECT_EQ(s.id, 40u);
    EXPECT_TRUE(s.positioned);
    EXPECT_EQ(s.cellX, 3);
    EXPECT_EQ(s.cellY, 4);
    EXPECT_EQ(s.level, 100u);
    sounds.FinishAll();
    Step();  // the first play ended: played again (no pause range)
    Step();
    ASSERT_EQ(sounds.m_sounds.size(), 1u);
    EXPECT_EQ(sounds.m_sounds.begin()->second.plays, 2u);
    EXPECT_TRUE(IsRunning(63));
    sounds.FinishAll();
    Step();  // the second of two: released, and the command ends
    Step();
    EXPECT_TRUE(sounds.m_sounds.empty());
    EXPECT_FALSE(IsRunning(63));
}

TEST_F(EventCommandsTest, ASoundNumberPlaysOnceAndLevelAndStopAct) {
    FakeEventSounds sounds;
    ScopedEventSounds installed(sounds);
    EventWriter w;
    w.Command(803, {PShort(2, 40), PText("7"), PPoint(0, 0), PText("0"), PByte(0), PByte(1)})
        .Command(803, {PShort(2, 41), PText("7"), PPoint(0, 0), PText("0"), PByte(0), PByte(1)})
        .Command(805, {PText("7"), PText("0"), PText("1000")})
        .Command(2, {PText("100")})
        .Command(804, {PText(""), PText("7")})
        .Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step(500);
    ASSERT_EQ(sounds.m_sounds.size(), 1u) << "one sound a number";
    EXPECT_EQ(sounds.m_sounds.begin()->second.id, 40u);
    Step(500);
    EventSound* sound = g_pEventMgr->GetEvent()->FindEventSound(7);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->level, 50u) << "half way";
    Step(500);
    Step();
    ASSERT_EQ(sounds.m_sounds.size(), 1u);
    EXPECT_EQ(sounds.m_sounds.begin()->second.level, 0u) << "the level reached its target";
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_TRUE(sounds.m_sounds.empty()) << "stopped";
}

// An event sound's level goes as high as a sound's scale: 127.
TEST_F(EventCommandsTest, AnEventSoundsLevelReachesTheTopOfTheScale) {
    FakeEventSounds sounds;
    ScopedEventSounds installed(sounds);
    const struct {
        const char* target;
        uint32_t level;
    } cases[] = {{"127", 127}, {"110", 110}, {"500", 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EventWriter w;
        w.Command(803, {PShort(2, 40), PText("7"), PPoint(0, 0), PText("0"), PByte(0), PByte(1)})
            .Command(805, {PText("7"), PText(c.target), PText("0")})
            .Command(2, {PText("100")})
            .Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);
        Step();
        EventSound* sound = g_pEventMgr->GetEvent()->FindEventSound(7);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->level, c.level);
        g_pEventMgr->StopEvent(false);
    }
}

TEST_F(EventCommandsTest, WithoutSoundNoEventSoundIsMadeAndTheCommandFinishes) {
    FakeEventSounds sounds;
    sounds.m_canPlay = false;
    for (const bool installed : {true, false}) {
        std::unique_ptr<ScopedEventSounds> scoped;
        if (installed) scoped = std::make_unique<ScopedEventSounds>(sounds);
        EventWriter w;
        w.Command(803, {PShort(2, 40), PText("7"), PPoint(0, 0), PText("0"), PByte(0), PByte(0)}).Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);
        Step();
        EXPECT_FALSE(IsRunning(63)) << installed;
        EXPECT_TRUE(sounds.m_sounds.empty());
        g_pEventMgr->StopEvent(false);
    }
}

// The full-screen effects as the service sees them.
class FakeEventEffects : public IEventEffects {
public:
    void StartFade(int fade, bool fromColour, const uint8_t colour[4], uint32_t) override {
        m_started.push_back(fade);
        m_fromColour = fromColour;
        std::copy(colour, colour + 4, m_colour);
        m_running[fade] = true;
    }
    void StartSurface(bool, int32_t, int32_t, double, int32_t) override { Started(EVENT_SURFACE); }
    void StartGrid(bool, double amplitude, double period, int32_t duration, double reach) override {
        m_grid = {amplitude, period, double(duration), reach};
        Started(EVENT_GRID);
    }
    void StartParticle(const int32_t[4]) override { Started(EVENT_PARTICLE); }
    void Stop(int effect) override { m_running[effect] = false; }
    bool IsFinished(int effect) override { return !m_running[effect]; }
    void ResetFades() override { m_running[EVENT_FADE_1] = m_running[EVENT_FADE_2] = false; }
    void Draw() override {}
    void Started(int effect) {
        m_started.push_back(effect);
        m_running[effect] = true;
    }

    std::vector<int> m_started;
    bool m_running[5] = {};
    bool m_fromColour = false;
    std::vector<double> m_grid;
    uint8_t m_colour[4] = {};
};

TEST_F(EventCommandsTest, FadesAndEffectsRunUntilTheServiceEndsThemAndAtOnceWithoutIt) {
    struct Case {
        EventCommandData command;
        int effect;
        bool waits;
    };
    const Case cases[] = {
        {{701, {PByte(0), PByte(2), PText("500")}}, EVENT_FADE_1, true},
        {{704, {PByte(0), PText("1"), PText("1"), PText("4"), PText("2.5")}}, EVENT_GRID, true},
        {{705, {PText("1"), PText("2"), PText("1.5"), PText("3"), PByte(0), PByte(1)}}, EVENT_SURFACE, true},
        {{705, {PText("1"), PText("2"), PText("1.5"), PText("3"), PByte(0), PByte(0)}}, EVENT_SURFACE, false},
        {{706, {PText("1"), PText("2"), PText("3"), PText("4")}}, EVENT_PARTICLE, true},
    };
    for (const Case& c : cases) {
        uint32_t kind = 0;
        for (const bool installed : {true, false}) {
            FakeEventEffects effects;
            std::unique_ptr<ScopedEventEffects> scoped;
            if (installed) scoped = std::make_unique<ScopedEventEffects>(effects);
            EventWriter w;
            w.Command(c.command.code, c.command.params).Command(3);
            ASSERT_TRUE(Start(w));
            kind = uint32_t(EventCommandKind(c.command.code, false));
            Step(0);
            Step();
            EXPECT_EQ(IsRunning(kind), installed && c.waits) << c.command.code << installed;
            if (installed) {
                EXPECT_EQ(effects.m_started, std::vector<int>{c.effect}) << c.command.code;
                effects.m_running[c.effect] = false;
                Step();
                EXPECT_FALSE(IsRunning(kind)) << c.command.code;
            }
            g_pEventMgr->StopEvent(false);
        }
    }
}

// The cinema bars grow to their full 60 pixels or shrink to nothing over the
// command's time, by the time gone; the command holds the function until
// they stand.
TEST_F(EventCommandsTest, TheBarsGrowOrShrinkByTheTimeGone) {
    const struct {
        uint8_t direction;
        float half, end;
    } cases[] = {{0, 30, 60}, {1, 30, 0}};
    for (const auto& c : cases) {
        EventWriter w;
        w.Command(703, {PByte(c.direction), PText("1000")}).Command(3);
        ASSERT_TRUE(Start(w));
        Step(0);  // the command starts
        Step(0);  // and sets the bars going
        CEventScript* event = g_pEventMgr->GetEvent();
        ASSERT_TRUE(event && event->AreBarsRunning()) << int(c.direction);
        Step(500);
        EXPECT_FLOAT_EQ(event->BarHeight(), c.half) << int(c.direction);
        EXPECT_TRUE(IsRunning(34)) << int(c.direction);
        Step(500);
        EXPECT_FLOAT_EQ(event->BarHeight(), c.end) << int(c.direction);
        EXPECT_FALSE(event->AreBarsRunning()) << int(c.direction);
        EXPECT_FALSE(IsRunning(34)) << int(c.direction);
        g_pEventMgr->StopEvent(false);
    }
}

TEST_F(EventCommandsTest, FadeColourTwoIsBlueAndAFadeHoldsTheScreen) {
    FakeEventEffects effects;
    ScopedEventEffects scoped(effects);
    EventWriter w;
    w.Command(701, {PByte(1), PByte(2), PText("500")}).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step();
    const uint8_t blue[4] = {0, 0, 255, 0};
    EXPECT_TRUE(std::equal(blue, blue + 4, effects.m_colour));
    EXPECT_FALSE(effects.m_fromColour);
    EXPECT_TRUE(g_pEventMgr->IsScreenBusy());
    effects.m_running[EVENT_FADE_1] = false;
    EXPECT_FALSE(g_pEventMgr->IsScreenBusy());
}

TEST_F(EventCommandsTest, TheRippleTakesItsWaveHeightPeriodDurationAndReach) {
    FakeEventEffects effects;
    ScopedEventEffects scoped(effects);
    EventWriter w;
    w.Command(704, {PByte(0), PText("20"), PText("5.5"), PText("300"), PText("2.5")}).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step();
    EXPECT_EQ(effects.m_grid, (std::vector<double>{20, 5.5, 300, 2.5}));
}

TEST_F(EventCommandsTest, AGridWithoutItsValueIsReported) {
    qmtest::ScopedTextTables texts({{16, {"", "", "", "", "", "", "", "grid needs a value"}}});
    EventWriter w;
    w.Command(704, {PByte(0), PText("1"), PText("1"), PText("4"), PText("0")}).Command(3);
    ASSERT_TRUE(Start(w));
    Step(0);
    Step();
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "grid needs a value"), 1);
}

// An event movie that ends after a number of frames.
class FakeMovies : public IEventMovies {
public:
    class Movie : public IEventMovie {
    public:
        explicit Movie(FakeMovies& owner) : m_owner(owner) { ++m_owner.m_open; }
        ~Movie() override { --m_owner.m_open; }
        void Advance() override {}
        bool Draw() override { return ++m_owner.m_drawn >= m_owner.m_frames; }

    private:
        FakeMovies& m_owner;
    };
    std::unique_ptr<IEventMovie> OpenMovie(const char* path, int32_t, int32_t) override {
        m_paths.push_back(path);
        if (!m_opens) return nullptr;
        return std::make_unique<Movie>(*this);
    }
    bool m_opens = true;
    int m_frames = 3, m_drawn = 0, m_open = 0;
    std::vector<std::string> m_paths;
};

TEST_F(EventCommandsTest, AMovieHoldsTheFunctionAndTheScreenUntilItEnds) {
    FakeMovies movies;
    ScopedEventMovies scoped(movies);
    StartMovie("intro.bik");
    ASSERT_EQ(movies.m_paths.size(), 1u);
    EXPECT_NE(movies.m_paths[0].find("intro.bik"), std::string::npos);
    EXPECT_EQ(movies.m_open, 1);
    EXPECT_TRUE(g_pEventMgr->IsScreenBusy());
    EXPECT_EQ(g_darkScreen, 1);
    for (int i = 0; i < 3; ++i) {
        g_pEventMgr->Draw();
        Step();
    }
    Step();
    EXPECT_EQ(movies.m_open, 0);
    EXPECT_FALSE(g_pEventMgr->IsScreenBusy());
    EXPECT_EQ(g_darkScreen, 0);
    EXPECT_FALSE(IsRunning(76));
}

// The movie an event file names is looked for in the event file's folder or
// below it, that folder read as the file layer reads paths: the trail byte
// 0x5C of a double-byte character in the event's own name separates nothing,
// and a name that steps out with "..\\" is never asked for.
TEST_F(EventCommandsTest, AMovieIsLookedForInsideTheEventsFolder) {
    plat::ScopedCodePage japanese(plat::CP_SHIFT_JIS);
    const std::string folder = g_config.m_folders[FOLDER_VISUALEVENT];
    struct Case {
        const char* file;
        const char* movie;
        std::string asked;  // the path the movie is asked for; empty when it is not
    };
    const Case cases[] = {
        {"0004.VET", "intro.bik", folder + "/intro.bik"},
        {"0004\x95\x5C.VET", "intro.bik", folder + "/intro.bik"},
        {"0004\x95\x5C.VET", "\x95\x5C\\intro.bik", folder + "/\x95\x5C\\intro.bik"},
        {"0004.VET", "..\\intro.bik", ""},
        {"0004\x95\x5C.VET", "..\\intro.bik", ""},
        {"0004\x95\x5C.VET", "\x95\x5C\\..\\..\\intro.bik", ""},
    };
    for (const Case& c : cases) {
        FakeMovies movies;
        movies.m_opens = false;
        ScopedEventMovies scoped(movies);
        StartMovie(c.movie, c.file);
        EXPECT_EQ(movies.m_paths,
                  c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked})
            << c.file << " " << c.movie;
        g_pEventMgr->StopEvent(false);
        MakePlayer(1);  // the visual event took the player as its lead
    }
}

// While either fade runs the fade is drawn alone: the movie under it waits
// for its frames until the fade is over.
TEST_F(EventCommandsTest, AFadeIsDrawnAloneOverTheEvent) {
    FakeMovies movies;
    movies.m_frames = 100;
    ScopedEventMovies scopedMovies(movies);
    FakeEventEffects effects;
    ScopedEventEffects scopedEffects(effects);
    StartMovie("intro.bik");
    ASSERT_EQ(movies.m_open, 1);
    for (const int fade : {int(EVENT_FADE_1), int(EVENT_FADE_2)}) {
        effects.m_running[fade] = true;
        g_pEventMgr->Draw();
        EXPECT_EQ(movies.m_drawn, 0) << "fade " << fade;
        effects.m_running[fade] = false;
    }
    g_pEventMgr->Draw();
    EXPECT_EQ(movies.m_drawn, 1) << "no fade: the event is drawn";
    g_pEventMgr->StopEvent(false);
    MakePlayer(1);  // the visual event took the player as its lead
}

TEST_F(EventCommandsTest, AMovieThatDoesNotOpenSendsItsPageAfterThreeSeconds) {
    struct Case {
        const char* page;
        const char* movie;
        bool asked;  // whether the movie is asked for at all
        bool opened;
    };
    // A name from the event file that steps out of the event's folder is
    // never asked for: the movie does not open.
    for (const Case c : {Case{"https://example.invalid/movie", "missing.bik", true, true},
                         Case{"file:///etc/passwd", "missing.bik", true, false},
                         Case{"https://example.invalid/movie", "..\\..\\movie.bik", false, true}}) {
        std::vector<std::string> rows(739, "");
        rows[738] = c.page;
        qmtest::ScopedTextTables texts({{14, rows}});
        FakeMovies movies;
        movies.m_opens = false;
        ScopedEventMovies scoped(movies);
        plat::ScopedUrlRecorder urls;
        StartMovie(c.movie);
        EXPECT_EQ(movies.m_paths.size(), c.asked ? 1u : 0u) << c.movie;
        EXPECT_TRUE(IsRunning(76));
        EXPECT_TRUE(urls.m_urls.empty());
        Step(3000);
        Step();
        EXPECT_EQ(urls.m_urls.size(), c.opened ? 1u : 0u) << c.page;
        EXPECT_FALSE(IsRunning(76));
        EXPECT_EQ(g_darkScreen, 0);
        g_pEventMgr->StopEvent(false);
        MakePlayer(1);  // the visual event took the player as its lead
    }
}

// The player's own windows the window commands name: the bag (kind id 0, as
// the user's set makes it) opened and moved, the quick slots (carrying the
// user's character's id) hidden.
TEST_F(EventCommandsTest, TheWindowCommandsOpenMoveAndHideThePlayersOwnWindows) {
    qmtest::WindowDriver windows;
    struct Plain : CBaseWindow {
        Plain(const char* name, uint32_t kindId) {
            CreateNamed(WINDOW_DRAG_TYPE, name);
            SetKindId(kindId);
        }
    };
    CBaseWindow* bag = windows.Add(new Plain("ItemInventoryWindow", 0));
    CBaseWindow* slots = windows.Add(new Plain("QuickSlotWindow", m_player->GetCharId()));
    bag->Hide();
    slots->Show();
    EventWriter w;
    w.Command(1001, {PByte(0), PByte(1)})
        .Command(1002, {PByte(0), PText("40"), PText("50")})
        .Command(1001, {PByte(7), PByte(0)});
    ASSERT_TRUE(Start(w));
    for (int i = 0; i < 3; ++i) Step();
    windows.Frame();
    EXPECT_TRUE(bag->IsDrawOn());
    EXPECT_EQ(bag->GetX(), 40);
    EXPECT_EQ(bag->GetY(), 50);
    EXPECT_FALSE(slots->IsDrawOn());
    EXPECT_FALSE(g_pEventMgr->GetEvent());
}

// A created object moving across the map is drawn where the map draws the
// cells it moves between, under the view as it is scrolled now; it ends on
// its target cell.
TEST_F(EventCommandsTest, AMovingMapObjectFollowsTheScrolledView) {
    g_pMap->PlaceCamera(300, 150);
    EventWriter w;
    w.Command(500,
              {PTriple(uint16_t(scripttest::kLongAni), 0, 2), PText("7"), PPoint(2, 2), PText("0"), PByte(1)})
        .Command(505, {PText("7"), PPoint(8, 2), PText("3"), PText("0"), PByte(0)})
        .Command(3);
    EventCreatedObject* created = StartCreating(w, 7);
    ASSERT_TRUE(created && created->object);
    CAniObject* object = created->object.get();
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_TRUE(created->moving);
    const IsoPoint start = g_pMap->TileToScreen(2, 2), target = g_pMap->TileToScreen(8, 2);
    const double ux = target.x - start.x, uy = target.y - start.y, whole = std::hypot(ux, uy);
    const double px = object->m_screenX - start.x, py = object->m_screenY - start.y;
    const double along = (px * ux + py * uy) / whole, across = (px * uy - py * ux) / whole;
    EXPECT_GT(along, 5.0) << "on its way";
    EXPECT_LT(along, whole);
    EXPECT_LE(std::abs(across), 1.0) << "on the line between the cells as drawn";
    for (int i = 0; i < 60 && created->moving; ++i) Step();
    EXPECT_FALSE(created->moving);
    EXPECT_EQ(object->m_mapX, 8 * 24);
    EXPECT_EQ(object->m_mapY, 2 * 12);
    g_pEventMgr->StopEvent(false);
}

// An object created and waited for ends its command once it has played: an
// object played without end ends it after its first play (it is taken away
// then), one with a repeat count when its plays are used up.
TEST_F(EventCommandsTest, AWaitedCreatedObjectEndsItsCommandWhateverItsRepeatCount) {
    for (const char* repeat : {"0", "1", "2"}) {
        EventWriter w;
        w.Command(500, {PTriple(uint16_t(scripttest::kShortAni), 0, 2), PText("7"), PPoint(2, 2),
                        PText(repeat), PByte(0)});
        ASSERT_TRUE(Start(w)) << repeat;
        for (int i = 0; i < 60 && g_pEventMgr->GetEvent(); ++i) Step();
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << repeat;
        EXPECT_FALSE(g_pEventMgr->IsControlLocked()) << repeat;
        g_pEventMgr->StopEvent(false);
    }
}

// A dialogue line whose playable speaker is not on the field makes it for
// the line, named by the character table, out of sight (the field's draw
// leaves it out), and deletes it when the line has been read or when the
// window refuses it (a speech text that is missing).
TEST_F(EventCommandsTest, ADialogueLineMakesItsMissingSpeakerForTheLineOnly) {
    qmtest::WindowDriver windows;
    CEventTalkWindow* talk = TalkBed(windows, {{1, "I was never here."}});
    constexpr uint32_t kMade = CHAR_PLAYER_BASE + 3;
    for (const uint16_t speech : {uint16_t(1), uint16_t(9)}) {
        m_sent.m_sent.clear();
        EventWriter w;
        w.Command(902, {PByte(0), PShort(8, 3), PByte(0), PShort(7, speech), PByte(255), PByte(0)});
        ASSERT_TRUE(Start(w));
        TalkFrames(windows);
        if (speech == 1) {
            ASSERT_TRUE(g_pCharMgr->GetChar(kMade)) << "made for the line";
            EXPECT_FALSE(g_pCharMgr->GetChar(kMade)->IsDrawOn()) << "not standing on the field";
            ASSERT_FALSE(talk->IsEmpty());
            EXPECT_EQ(talk->Line(0).name, "Info3");
            EXPECT_EQ(talk->Line(0).speakerId, kMade);
            for (int i = 0; i < 4 && g_pEventMgr->GetEvent(); ++i) {
                windows.Key(0x1C, plat::VK_RETURN);
                windows.Frame();
                g_pEventMgr->Update();
            }
        }
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << speech;
        EXPECT_FALSE(g_pCharMgr->GetChar(kMade)) << speech << ": gone with the line";
        EXPECT_TRUE(g_pCharMgr->GetChar(m_player->GetCharId()));
    }
}

// A visual event's stage: the lead placed by its record, a second character
// made by its own record (id = the record's index), every one of them in its
// stage motion (motion state 106) and dressed by the stage's equipment mode;
// an NPC of the stage gets a light.
TEST_F(EventCommandsTest, TheStagePlacesTheLeadAndTheOthersDressedByItsMode) {
    UseHitEffectItems();
    ScopedOverlay dark;
    struct Case {
        int mode;
        bool leadKeepsItsItem, secondWears;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LoadField(OpenField(20, 20));  // the last event's end released it
        CChar* player = g_pCharMgr->GetPlayer() ? g_pCharMgr->GetPlayer() : MakePlayer(1);
        ASSERT_TRUE(player);
        Wear(player, chartest::kPlainWeapon);
        ASSERT_TRUE(player->GetController()->GetItemInSlot(2));
        const std::string stage =
            "group properties\n  byte 0\n  byte 0\n  word 10000\n  byte 0\n  point 0 0\n"
            "  @10 byte " +
            std::to_string(c.mode) +
            "\nend\n"
            "group lists\n  word : 0 0\n  dword : 2000000 2000002\n"
            "  aniref : 700 1 2  700 1 6\n  byte : 0 0\n  byte : 1 0\n  point : 3 3  5 6\n"
            "  dword : 0 813\n  dword : 0 0\n  dword : 0 0\nend\n"
            "group lists\n  word : 7\n  dword : 2200000\n  aniref : 700 1 2\n  byte : 0\n"
            "  byte : 1\n  point : 6 6\nend\n";
        ASSERT_NO_FATAL_FAILURE(StartStage(stage));
        CChar* lead = g_pEventMgr->GetLeadChar();
        ASSERT_TRUE(lead);
        EXPECT_EQ(std::make_pair(lead->m_x, lead->m_y), std::make_pair(3 * 24, 3 * 12));
        EXPECT_EQ(bool(lead->GetController()->GetItemInSlot(2)), c.leadKeepsItsItem);
        CChar* second = g_pCharMgr->GetChar(1);
        ASSERT_TRUE(second) << "the second record makes a character";
        EXPECT_EQ(second->GetResourceId(), 2000002u);
        EXPECT_EQ(std::make_pair(second->m_x, second->m_y), std::make_pair(5 * 24, 6 * 12));
        EXPECT_EQ(bool(second->GetController()->GetItemInSlot(2)), c.secondWears);
        for (CChar* ch : {lead, second}) {
            EXPECT_EQ(ch->GetData()->m_motion, EVENT_REST_STATE);
            EXPECT_EQ(ch->GetAniObject()->GetCurrentMotionId(), 1);
        }
        EXPECT_EQ(second->GetAniObject()->m_direction, 6);
        CChar* npc = g_pCharMgr->FindCharByResourceId(CHAR_KIND_NPC, 2200000, false);
        ASSERT_TRUE(npc);
        EXPECT_NE(npc->m_lightId, NO_LIGHT) << "the NPC is lit";
        EXPECT_EQ(npc->GetData()->m_motion, EVENT_REST_STATE);
        g_pEventMgr->StopEvent(false);
    }
}

// The visual event's lead stands among the field's characters while the
// event runs. When the field lets its characters go under it (a map change
// keeps only the player, leaving the game screen drops them all), the lead
// goes with them: the event no longer holds it, and its end does not delete
// it a second time.
TEST_F(EventCommandsTest, ALeadTheFieldLetGoOfIsNotDeletedAgainWhenTheEventEnds) {
    const struct {
        const char* what;
        std::function<void()> letGo;
    } cases[] = {
        {"a map change", [] { g_pCharMgr->RemoveAllButPlayer(); }},
        {"the field released",
         [] {
             g_pCharMgr->Release();
             g_pCharMgr->Create();
         }},
    };
    for (const auto& c : cases) {
        LoadField(OpenField(20, 20));  // the last event's end released it
        if (!g_pCharMgr->GetPlayer()) {
            ASSERT_TRUE(MakePlayer(1)) << c.what;
        }
        const std::string stage =
            "group properties\n  byte 0\n  byte 0\n  word 10000\n  byte 0\n  point 0 0\n  @10 byte 2\nend\n"
            "group lists\n  word : 0\n  dword : 2000000\n  aniref : 700 1 2\n  byte : 0\n  byte : 1\n"
            "  point : 3 3\n  dword : 0\n  dword : 0\n  dword : 0\nend\n";
        ASSERT_NO_FATAL_FAILURE(StartStage(stage)) << c.what;
        CChar* lead = g_pEventMgr->GetLeadChar();
        ASSERT_TRUE(lead) << c.what;
        ASSERT_EQ(g_pCharMgr->GetChar(EVENT_LEAD_ID), lead) << "the lead stands on the stage";
        c.letGo();
        EXPECT_FALSE(g_pEventMgr->GetLeadChar()) << c.what;
        g_pEventMgr->StopEvent(false);
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << c.what;
    }
}

// A visual event that replaces another, ordered by the server or started by
// the event's own command, plays on its stage with the lead the first took
// over, whether or not the first stage stood the lead among its characters;
// its answers carry the player's own id.
TEST_F(EventCommandsTest, AVisualEventThatReplacesAnotherPlaysWithItsLead) {
    const auto stage = [](int leadFlag) {
        return "group properties\n  byte 0\n  byte 0\n  word 10000\n  byte 0\n  point 0 0\n  @10 byte "
               "2\nend\n"
               "group lists\n  word : 0\n  dword : 2000000\n  aniref : 700 1 2\n  byte : 0\n  byte : " +
               std::to_string(leadFlag) + "\n  point : 3 3\n  dword : 0\n  dword : 0\n  dword : 0\nend\n";
    };
    const struct {
        const char* what;
        int firstLeadFlag;
        bool byCommand;
    } cases[] = {
        {"ordered, the lead on the first stage", 1, false},
        {"ordered, the lead off the first stage", 0, false},
        {"by the event's command, the lead on the first stage", 1, true},
    };
    EventWriter second;
    second.Command(3);
    m_folders.WriteVisual("0005.VET", second.Bytes());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(maptext::BuildStageText(stage(1), bytes, &error)) << error;
    m_folders.WriteVisual("0005.VSE", bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadField(OpenField(20, 20));  // the last event's end released it
        CChar* player = g_pCharMgr->GetPlayer() ? g_pCharMgr->GetPlayer() : MakePlayer(1);
        ASSERT_TRUE(player);
        const uint32_t playerId = player->GetCharId();
        ASSERT_TRUE(maptext::BuildStageText(stage(c.firstLeadFlag), bytes, &error)) << error;
        m_folders.WriteVisual("0004.VSE", bytes);
        EventWriter first;
        if (c.byCommand) first.Command(5, {PShort(2, 5)});
        first.Command(3);
        m_folders.WriteVisual("0004.VET", first.Bytes());
        ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent"));
        Step();
        Step();
        ASSERT_TRUE(g_pEventMgr->GetEvent()->IsSetUpDone());
        if (!c.byCommand) {
            auto order = std::make_unique<CEventInputMsg>();
            const uint8_t pair[] = {1};
            order->Set(0, 0, "0005", "StartEvent", 77, 5, 1, pair, pair, 0, nullptr, nullptr);
            ASSERT_TRUE(g_pEventMgr->PostRecord(std::move(order), 0));
        }
        for (int i = 0; i < 4; ++i) Step();
        CEventScript* event = g_pEventMgr->GetEvent();
        ASSERT_TRUE(event);
        EXPECT_STREQ(event->GetFileName(), "0005.VET");
        EXPECT_TRUE(event->IsSetUpDone()) << "the second event has its lead";
        CChar* lead = g_pEventMgr->GetLeadChar();
        ASSERT_TRUE(lead);
        EXPECT_EQ(g_pCharMgr->GetChar(EVENT_LEAD_ID), lead) << "the lead stands on the second stage";
        EXPECT_EQ(event->PlayerId(), playerId);
        g_pEventMgr->StopEvent(false);
    }
}

// A jump cuts short the commands of the function it leaves: what they held
// goes with them. A shake no longer shifts the view, a line's made speaker
// leaves the field.
TEST_F(EventCommandsTest, AJumpLeavesNothingOfTheCommandsItCutShort) {
    qmtest::WindowDriver windows;
    windows.Add(new CEventTalkWindow);
    g_pMap->LoadStage(3);  // the field's speech texts are stage 3's
    m_folders.WriteSpeech(3, {{1, "I was never here."}});
    CMapData* map = g_pMap->GetMapData();
    ASSERT_TRUE(map);
    constexpr uint32_t kMade = CHAR_PLAYER_BASE + 3;
    const struct {
        const char* what;
        EventCommandData command;
        std::function<bool()> held;
    } cases[] = {
        {"a shake",
         {702, {PText("5"), PByte(1), PText("60000")}},
         [map] { return map->m_offsets[0][0] != 0 || map->m_offsets[0][1] != 0; }},
        {"a line's made speaker",
         {902, {PByte(0), PShort(8, 3), PByte(0), PShort(7, 1), PByte(255), PByte(0)}},
         [] { return g_pCharMgr->GetChar(kMade) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventWriter w;
        w.Function("StartEvent").Command(c.command.code, c.command.params).Command(0, {PName("Next")});
        w.Function("Next").Command(3);
        ASSERT_TRUE(Start(w));
        windows.Frame();
        Step();  // both start
        windows.Frame();
        Step();  // the command acts, the goto asks for the jump
        EXPECT_TRUE(c.held());
        for (int i = 0; i < 3; ++i) {
            windows.Frame();
            Step();
        }
        CEventFunction* running = g_pEventMgr->GetEvent() ? g_pEventMgr->GetEvent()->Running() : nullptr;
        ASSERT_TRUE(running);
        EXPECT_EQ(running->GetName(), "Next");
        EXPECT_FALSE(c.held());
        g_pEventMgr->StopEvent(false);
    }
}

// A speech box stands over its speaker as the frame shows him: on a screen
// larger than 800 x 600 a visual event's stage is stretched over the whole
// frame before the windows are drawn, and the box goes with its speaker.
TEST_F(EventCommandsTest, ASpeechBoxStandsOverItsSpeakerOnEveryScreen) {
    const std::string stage =
        "group properties\n  byte 0\n  byte 0\n  word 10000\n  byte 0\n  point 0 0\n  @10 byte 2\nend\n"
        "group lists\n  word : 0\n  dword : 2000000\n  aniref : 700 1 2\n  byte : 0\n  byte : 1\n"
        "  point : 3 3\n  dword : 0\n  dword : 0\n  dword : 0\nend\n";
    for (const auto& [width, height] : qmtest::kScreenSizes) {
        SCOPED_TRACE(width);
        qmtest::ScopedScreen screen;
        screen.Set(width, height);
        qmtest::WindowDriver windows(width, height);
        CEventTalkWindow* talk = windows.Add(new CEventTalkWindow);
        LoadField(OpenField(20, 20));  // the last event's end released it
        if (!g_pCharMgr->GetPlayer()) {
            ASSERT_TRUE(MakePlayer(1));
        }
        ASSERT_NO_FATAL_FAILURE(StartStage(stage));
        CChar* lead = g_pEventMgr->GetLeadChar();
        ASSERT_TRUE(lead && lead->GetAniObject());
        // The lead stands at (500, 400) of the stage's 800 x 600, its top
        // its height above.
        const int32_t sx = width / 2 - 400 + 500, sy = height / 2 - 300 + 400;
        lead->GetAniObject()->SetScreenPosition(sx, sy, 0);
        const int32_t head = sy - lead->GetAniObject()->GetHeight();
        const int32_t shownX = (sx - (width / 2 - 400)) * width / 800;
        const int32_t shownY = (head - (height / 2 - 300)) * height / 600;
        ASSERT_TRUE(talk->AddLine(0, 3, lead, nullptr, "Look there.", 0, 0));
        windows.Frame();
        const CEventTalkWindow::TalkLine& line = talk->Line(0);
        // The small narration box (159 x 66) centred on the speaker's top,
        // 20 pixels higher.
        EXPECT_NEAR(line.x + 159 / 2, shownX, 1);
        EXPECT_NEAR(line.y + 66 / 2 + 20, shownY, 1);
        g_pEventMgr->StopEvent(false);
    }
}

// The branch command jumps to the function named for the lead's playable
// type; an empty name for it is reported and the function goes on.
TEST_F(EventCommandsTest, TheBranchJumpsToTheFunctionOfTheLeadsType) {
    qmtest::ScopedTextTables texts({{16, {"", "", "", "", "no function named"}}});
    const int32_t type = GetCharTypeIndex(m_player->GetResourceId());
    ASSERT_GE(type, 0);
    ASSERT_LT(type, 14);
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "empty");
        std::vector<EventParam> names;
        for (int32_t n = 0; n < 14; ++n)
            names.push_back(PName(n == type ? (named ? "Mine" : "") : "Other" + std::to_string(n)));
        EventWriter w;
        w.Command(8, names).Command(3);
        w.Function("Mine").Command(3);
        for (int32_t n = 0; n < 14; ++n) w.Function("Other" + std::to_string(n)).Command(3);
        ASSERT_TRUE(Start(w));
        for (int i = 0; i < 4; ++i) Step();
        CEventFunction* running = g_pEventMgr->GetEvent() ? g_pEventMgr->GetEvent()->Running() : nullptr;
        ASSERT_TRUE(running);
        EXPECT_EQ(running->GetName(), named ? "Mine" : "StartEvent");
        const std::vector<std::string> boxes = NewBoxes();
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "no function named"), named ? 0 : 1);
        g_pEventMgr->StopEvent(false);
    }
}

// The narration's style picks its box (small, large, else the dialogue
// box); the player's own line takes a speech box over him, or the dialogue
// box in mode 3 with its last byte 0.
TEST_F(EventCommandsTest, NarrationAndPlayerLinesTakeTheirBoxes) {
    qmtest::WindowDriver windows;
    CEventTalkWindow* talk = TalkBed(windows, {{1, "Night falls."}});
    struct Case {
        const char* what;
        uint16_t code;
        std::vector<EventParam> params;
        bool speechBox;     // the player's line: a box over him (mode 1 or 2)
        uint32_t mode = 0;  // otherwise the box's mode
    } cases[] = {
        {"narration, style 0", 901, Lead({PShort(7, 1), PByte(0)}), false, 3},
        {"narration, style 1", 901, Lead({PShort(7, 1), PByte(1)}), false, 4},
        {"narration, style 2", 901, Lead({PShort(7, 1), PByte(2)}), false, 0},
        {"player, mode 0", 916, {PShort(7, 1), PByte(0), PByte(0)}, true},
        {"player, mode 3, byte 0", 916, {PShort(7, 1), PByte(3), PByte(0), PByte(0)}, false, 0},
        {"player, mode 3, byte 1", 916, {PShort(7, 1), PByte(3), PByte(0), PByte(1)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventWriter w;
        w.Command(c.code, c.params).Command(3);
        ASSERT_TRUE(Start(w));
        TalkFrames(windows);
        ASSERT_FALSE(talk->IsEmpty());
        EXPECT_EQ(talk->Line(0).text, "Night falls.");
        if (c.speechBox)
            EXPECT_TRUE(talk->Line(0).mode == 1 || talk->Line(0).mode == 2) << talk->Line(0).mode;
        else
            EXPECT_EQ(talk->Line(0).mode, c.mode);
        g_pEventMgr->StopEvent(false);
        talk->Close();
    }
}

// An NPC's conversation shows the first of its five lines that has a text,
// from the NPC's next line index on (0-4, going round); with no text at all
// it keeps running and shows nothing.
TEST_F(EventCommandsTest, AnNpcConversationCyclesItsLinesAndWaitsWhenAllAreEmpty) {
    qmtest::WindowDriver windows;
    CEventTalkWindow* talk = TalkBed(windows, {{12, "Third"}, {14, "Fifth"}});
    CChar* npc = Make(CHAR_KIND_NPC, 500, EVENT_NPC_BASE + 0);
    ASSERT_TRUE(npc);
    const auto conversation = [](std::vector<uint16_t> ids) {
        std::vector<EventParam> params{PShort(3, 0)};
        for (uint16_t id : ids) params.push_back(PShort(7, id));
        params.push_back(PByte(0));
        EventWriter w;
        w.Command(914, params).Command(3);
        return w;
    };
    // Index 0, 1 and 2 find the third line first, 3 and 4 the fifth, then round again.
    const char* expected[] = {"Third", "Third", "Third", "Fifth", "Fifth", "Third"};
    for (const char* line : expected) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(Start(conversation({10, 11, 12, 13, 14})));
        TalkFrames(windows);
        ASSERT_FALSE(talk->IsEmpty());
        EXPECT_EQ(talk->Line(0).text, line);
        EXPECT_EQ(talk->Line(0).speakerId, npc->GetCharId());
        g_pEventMgr->StopEvent(false);
        talk->Close();
    }
    ASSERT_TRUE(Start(conversation({10, 11, 13, 15, 16})));
    for (int i = 0; i < 5; ++i) {
        windows.Frame();
        Step();
    }
    EXPECT_TRUE(talk->IsEmpty());
    EXPECT_TRUE(IsRunning(22));
    g_pEventMgr->StopEvent(false);
}

// The notice command shows its text in the talk window's banner for five
// seconds, then asks the banner to fade out and finishes.
TEST_F(EventCommandsTest, ANoticeStaysFiveSecondsThenGoes) {
    qmtest::WindowDriver windows;  // its clock is the one the program reads now
    CEventTalkWindow* talk = TalkBed(windows, {{4, "The gates open at dawn."}});
    const auto step = [&](uint32_t ms) {
        windows.Clock().Advance(ms);
        g_pEventMgr->Update();
    };
    EventWriter w;
    w.Command(913, {PShort(7, 4), PShort(2, 0)}).Command(3);
    ASSERT_TRUE(Start(w));
    step(0);  // the command starts
    step(0);  // and shows its text
    EXPECT_EQ(talk->NoticeState(), 1);
    EXPECT_EQ(talk->NoticeText(), "The gates open at dawn.");
    step(4900);
    EXPECT_EQ(talk->NoticeState(), 1);
    EXPECT_TRUE(IsRunning(21));
    step(100);
    EXPECT_EQ(talk->NoticeState(), 2) << "fading out";
    EXPECT_FALSE(IsRunning(21));
    g_pEventMgr->StopEvent(false);
}

// The map's darkness: byte 1 darkens the field to the dark level, 2 lights
// it again, any other value leaves it; the light command gives the lead a
// light of its own and takes it back.
TEST_F(EventCommandsTest, TheMapsDarknessGoesOnAndOffByItsByte) {
    ScopedOverlay dark;
    CDarknessOverlay& overlay = dark.overlay;
    EventWriter w;
    for (const int value : {1, 3, 2, 0}) w.Command(1000, {PByte(uint8_t(value))}).Command(2, {PText("3")});
    w.Command(505, Lead({PByte(1)})).Command(2, {PText("3")}).Command(505, Lead({PByte(0)})).Command(3);
    m_folders.WriteVisual("0004.VET", w.Bytes());
    ASSERT_TRUE(g_pEventMgr->StartVisualEvent("0004.VET", "StartEvent"));
    const auto lit = [] {
        const CChar* lead = g_pEventMgr->GetLeadChar() ? g_pEventMgr->GetLeadChar() : g_pCharMgr->GetPlayer();
        return lead && lead->m_lightId != NO_LIGHT;
    };
    // Each darkness command, then its three frames' wait: the level after it.
    std::vector<int32_t> levels;
    std::vector<bool> lights;
    for (int i = 0; i < 40 && g_pEventMgr->GetEvent(); ++i) {
        Step(40);
        if (levels.empty() || levels.back() != overlay.GetTargetLevel())
            levels.push_back(overlay.GetTargetLevel());
        if (lights.empty() || lights.back() != lit()) lights.push_back(lit());
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{DARK_LEVEL_UNSET, MAP_DARK_LEVEL, 0}));
    EXPECT_EQ(lights, (std::vector<bool>{false, true, false}));
    g_pEventMgr->StopEvent(false);
}

// An object made on the screen stands at its point of an 800 x 600 frame
// centred on the screen, whatever the screen's size; the remove command
// takes it away.
TEST_F(EventCommandsTest, ObjectsMadeOnTheScreenStandInTheCentredFrameAndGo) {
    struct Case {
        int32_t width, height, x, y;
    } cases[] = {{1024, 768, 112, 84}, {800, 600, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        qmtest::ScopedScreen screen;
        screen.Set(c.width, c.height);
        EventWriter w;
        w.Command(504, {PTriple(uint16_t(scripttest::kLongAni), 0, 2), PText("7"), PPoint(0, 0), PText("0"),
                        PByte(1), PText("0")})
            .Command(2, {PText("3")})
            .Command(501, {PText("0"), PText("7")})
            .Command(3);
        EventCreatedObject* created = StartCreating(w, 7);
        ASSERT_TRUE(created && created->object);
        EXPECT_EQ(std::make_pair(created->object->m_screenX, created->object->m_screenY),
                  std::make_pair(c.x, c.y));
        for (int i = 0; i < 6; ++i) Step();
        EXPECT_FALSE(g_pEventMgr->GetEvent()->FindCreated(7)) << "removed";
        g_pEventMgr->StopEvent(false);
    }
}

}  // namespace
