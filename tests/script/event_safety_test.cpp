// What a server's data cannot do to an event: a speaker that leaves the view
// during its line is not read after it has gone; a created object moved or a
// view panned at a speed that never gets there still ends, so that the end
// report goes out and the controls come back; a parameter of the wrong type
// is reported once, not once a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/handlers/map_records.h"
#include "platform/keyboard.h"
#include "script/event_command.h"
#include "script/event_talk_window.h"
#include "tests/script/event_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/window_driver.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/map/map_data.h"

namespace {

using qmtest::EventWriter;
using qmtest::PByte;
using qmtest::PPoint;
using qmtest::PShort;
using qmtest::PText;
using qmtest::PTriple;

class EventSafetyTest : public eventtest::EventTest {
protected:
    // The event has ended by itself: reported (kind 0), the controls free.
    void ExpectEnded(const std::string& name) {
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << name;
        EXPECT_FALSE(g_pEventMgr->IsControlLocked()) << name;
        ASSERT_EQ(m_sent.m_sent.size(), 1u) << name;
        EXPECT_EQ(m_sent.m_sent[0].kind, 0) << name;
    }
    // Frames of the manager until the event ends (or the limit passes); the
    // frames run.
    int RunOut(int limit) {
        int frames = 0;
        while (g_pEventMgr->GetEvent() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
};

// An NPC says its line; the server takes it out of the view (message 14's
// record to the character manager, which deletes it) while the line is
// shown. The window goes on placing the line and the player reads it to its
// end: the command finishes and the event with it.
TEST_F(EventSafetyTest, ASpeakerThatLeavesDuringItsLineIsNotReadAfterIt) {
    qmtest::WindowDriver windows;
    CEventTalkWindow* talk = windows.Add(new CEventTalkWindow);
    CChar* npc = Make(CHAR_KIND_NPC, 50);
    ASSERT_TRUE(npc);
    npc->SetPosition(12 * 24, 10 * 12, 0);
    // The field is stage 3 (without a stage file of its own), whose speech
    // texts the script's lines are.
    g_pMap->LoadStage(3);
    m_folders.WriteSpeech(3, {{1, "Wait for me here."}});
    EventWriter w;
    // 900: talk; the NPC of resource number 0 (target kind 1), face 0, speech 1.
    w.Command(900,
              {PByte(1), PShort(8, 0), PByte(0), PShort(7, 1), PByte(0), PByte(0), PByte(255), PShort(2, 0)});
    ASSERT_TRUE(Start(w));
    auto frame = [&] {
        windows.Frame();
        g_pEventMgr->Update();
    };
    frame();
    frame();
    ASSERT_FALSE(talk->IsEmpty()) << "the line is shown";
    CObjectGoneMsg gone;
    gone.Set(50);
    g_pCharMgr->HandleMessage(gone);
    ASSERT_FALSE(g_pCharMgr->GetChar(50)) << "the speaker is deleted";
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(talk->IsEmpty()) << "the line stays without its speaker";
    for (int i = 0; i < 4 && g_pEventMgr->GetEvent(); ++i) {
        windows.Key(0x1C, plat::VK_RETURN);  // the page whole, then read on
        frame();
        frame();
    }
    EXPECT_TRUE(talk->IsEmpty());
    ExpectEnded("a speaker gone");
}

// A created object moved where its speed never takes it still gets there,
// at 0.1 pixels a 33-ms step at the least; the move command that waits for
// it ends, and the event with it.
TEST_F(EventSafetyTest, AMoveAtNoSpeedStillArrivesAndTheEventEnds) {
    struct Case {
        const char* speed;
        const char* acceleration;
    } cases[] = {{"0", "0"}, {"-3", "0"}, {"1", "-1"}, {"4", "0"}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.speed) + " " + c.acceleration;
        m_sent.m_sent.clear();
        EventWriter w;
        // 500: object 7 at cell (2, 2), made without waiting; 505: moved to
        // cell (3, 2) (13.4 screen pixels away), waiting for it.
        w.Command(500, {PTriple(uint16_t(scripttest::kLongAni), 0, 2), PText("7"), PPoint(2, 2), PText("0"),
                        PByte(1)})
            .Command(505, {PText("7"), PPoint(3, 2), PText(c.speed), PText(c.acceleration), PByte(0)});
        ASSERT_TRUE(Start(w)) << name;
        Step(0);
        Step();
        EventCreatedObject* object = g_pEventMgr->GetEvent()->FindCreated(7);
        ASSERT_TRUE(object && object->object) << name;
        const int frames = RunOut(400);
        EXPECT_LE(frames, 140) << name << ": 13.4 pixels at 0.1 a step";
        ExpectEnded(name);
    }
}

// A pan whose speed never takes it to its target goes there and finishes;
// one that gets there stops on it.
TEST_F(EventSafetyTest, APanThatCannotGetThereGoesThereAndEnds) {
    struct Case {
        const char* speed;
        const char* acceleration;
        int mostFrames;
    } cases[] = {
        {"0", "0", 3},       // never moves
        {"-2", "0", 3},      // moves away
        {"2", "-0.5", 5},    // slows to a stop after 4 steps, 5 pixels out
        {"0", "0.05", 20},   // starts still, speeds up and gets there
        {"0", "1e-9", 260},  // starts still and all but stays: 0.1 pixels a 10-ms step
        {"20", "0", 5},      // gets there
        {"nan", "0", 3},     // no number
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.speed) + " " + c.acceleration;
        m_sent.m_sent.clear();
        CMapData* map = g_pMap->GetMapData();
        map->SetFocus(7, 7);  // the pan starts from the focus, (0, 0)
        EventWriter w;
        w.Command(601, {PPoint(5, 5), PText(c.speed), PText(c.acceleration)});
        ASSERT_TRUE(Start(w)) << name;
        EXPECT_LE(RunOut(400), c.mostFrames) << name;
        EXPECT_EQ(map->GetTargetX(), 120.0f) << name;
        EXPECT_EQ(map->GetTargetY(), 60.0f) << name;
        ExpectEnded(name);
    }
}

// However slow, a move or a pan lets go of the controls once the longest a
// move takes has passed: a created object moved 60 cells at no speed, and
// the view panned 60 cells at no speed and a tiny acceleration.
TEST_F(EventSafetyTest, ASlowMoveOrPanEndsOnceTheLongestAMoveTakesHasPassed) {
    struct Case {
        const char* what;
        uint16_t code;
        std::vector<EventParam> params;
    };
    const Case cases[] = {
        {"a move", 505, {PText("7"), PPoint(62, 2), PText("0"), PText("0"), PByte(0)}},
        {"a pan", 601, {PPoint(60, 60), PText("0"), PText("0.000001")}},
    };
    for (const Case& c : cases) {
        m_sent.m_sent.clear();
        g_pMap->GetMapData()->SetFocus(7, 7);
        EventWriter w;
        w.Command(500, {PTriple(uint16_t(scripttest::kLongAni), 0, 2), PText("7"), PPoint(2, 2), PText("0"),
                        PByte(1)})
            .Command(c.code, c.params);
        ASSERT_TRUE(Start(w)) << c.what;
        uint32_t elapsed = 0;
        while (g_pEventMgr->GetEvent() && elapsed < 10 * EVENT_MOVE_LONGEST_MS) {
            Step(500);
            elapsed += 500;
        }
        EXPECT_LE(elapsed, EVENT_MOVE_LONGEST_MS + 1000) << c.what;
        ExpectEnded(c.what);
    }
}

// A move the event does not wait on holds no controls: it runs its course
// past the longest a move the event waits on takes, and one whose own speed
// no longer carries it is put on its target at once; meanwhile the event
// goes on with its wait.
TEST_F(EventSafetyTest, AMoveTheEventDoesNotWaitOnRunsItsCourse) {
    struct Case {
        const char* what;
        const char* speed;
        const char* acceleration;
        uint32_t arrivesAfterMs, arrivesByMs;  // the clock since the move began
    } cases[] = {
        // 60 cells (about 800 pixels on the screen) at a pixel a step.
        {"slow and steady", "1", "0", EVENT_MOVE_LONGEST_MS + 2000, 30000},
        {"never moves", "0", "0", 0, 100},
        {"slows to a stop", "2", "-0.5", 0, 300},
        {"no number", "nan", "0", 0, 100},
    };
    for (const Case& c : cases) {
        m_sent.m_sent.clear();
        EventWriter w;
        // 500: object 7 at cell (2, 2), made without waiting; 505: moved to
        // cell (62, 2) without waiting; 2: the event waits 1,200 frames.
        w.Command(500, {PTriple(uint16_t(scripttest::kLongAni), 0, 2), PText("7"), PPoint(2, 2), PText("0"),
                        PByte(1)})
            .Command(505, {PText("7"), PPoint(62, 2), PText(c.speed), PText(c.acceleration), PByte(1)})
            .Command(2, {PText("1200")});
        ASSERT_TRUE(Start(w)) << c.what;
        Step(0);
        Step();
        EventCreatedObject* object = g_pEventMgr->GetEvent()->FindCreated(7);
        ASSERT_TRUE(object && object->object) << c.what;
        auto there = [&] {
            return !object->moving && object->object->m_mapX == 62 * 24 && object->object->m_mapY == 2 * 12;
        };
        uint32_t elapsed = 0;
        while (!there() && elapsed < 60000) {
            Step(100);
            elapsed += 100;
            ASSERT_TRUE(g_pEventMgr->GetEvent()) << c.what << ": the event waits on, " << elapsed;
        }
        EXPECT_TRUE(there()) << c.what;
        EXPECT_GE(elapsed, c.arrivesAfterMs) << c.what;
        EXPECT_LE(elapsed, c.arrivesByMs) << c.what;
        EXPECT_TRUE(m_sent.m_sent.empty()) << c.what << ": the event has not ended";
        g_pEventMgr->StopEvent(false);
    }
}

// A walk to a cell the walker cannot get to ends: one no one stands on puts
// the walker on the free cell nearest it, one it never sets off for puts it
// on the cell, as a skipped walk does; the command finishes, and the event
// with it.
TEST_F(EventSafetyTest, AWalkThatCannotGetThereEndsWithTheWalkerPlaced) {
    std::string field = OpenField(20, 20);
    field[field.find("cells\n") + 6 + 21 * 4 + 4] = '#';  // cell (4, 4): tiles 16-19
    LoadField(field);
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t stepMs;
        bool onTheCell;
    } cases[] = {
        {"a blocked cell", 17, 17, 33, false},
        {"a walk never set off", 30, 30, 500, true},
    };
    for (const Case& c : cases) {
        m_sent.m_sent.clear();
        CChar* player = MakePlayer(1);
        ASSERT_TRUE(player) << c.what;
        player->SetPosition(10 * 24, 10 * 12, 0);
        EventWriter w;
        w.Command(300, {PByte(2), PShort(8, 0), PTriple(0, 0, 0), PPoint(c.x, c.y), PByte(0), PText("1000"),
                        PByte(0)})
            .Command(1);
        ASSERT_TRUE(Start(w)) << c.what;
        for (int i = 0; i < 40 && g_pEventMgr->GetEvent(); ++i) Step(c.stepMs);
        if (c.onTheCell) {
            EXPECT_EQ(player->m_cellX, c.x) << c.what;
            EXPECT_EQ(player->m_cellY, c.y) << c.what;
        } else {
            EXPECT_TRUE(g_pMap->IsPassableAt(player->m_cellX, player->m_cellY)) << c.what;
            EXPECT_LE(std::abs(player->m_cellX - c.x) + std::abs(player->m_cellY - c.y), 8) << c.what;
        }
        ExpectEnded(c.what);
    }
}

// A walk whose target number is written as a byte finds its character each
// frame; the wrong type is reported once for the command, not a box a frame.
TEST_F(EventSafetyTest, AParameterOfTheWrongTypeIsReportedOnceACommand) {
    qmtest::ScopedTextTables texts({{16, {"", "wrong type %d %d"}}});
    ASSERT_TRUE(MakePlayer(1));
    EventWriter w;
    w.Command(300, {PByte(2), PByte(0), PTriple(0, 0, 0), PPoint(18, 18), PByte(0), PText("1000"), PByte(0)});
    ASSERT_TRUE(Start(w));
    for (int i = 0; i < 30; ++i) Step();
    ASSERT_TRUE(g_pEventMgr->GetEvent()) << "the walk goes on";
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "wrong type 8 1"), 1);
    g_pEventMgr->StopEvent(false);
}

}  // namespace
