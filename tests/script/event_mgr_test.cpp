// The event manager: starting and stopping events, the function runner, the
// server's orders and the reports of request 108, the selection settling.
#include "script/event_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/config.h"
#include "core/input_mgr.h"
#include "core/message.h"
#include "net/handlers/event_records.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "script/event_script.h"
#include "script/event_selection_window.h"
#include "tests/script/event_fixture.h"
#include "tests/support/cost_growth.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/event_writer.h"
#include "tests/support/golden_image.h"
#include "tests/support/window_driver.h"
#include "world/map/speech_data.h"

namespace {

using qmtest::EventWriter;
using qmtest::PByte;
using qmtest::PName;
using qmtest::PShort;
using qmtest::PText;

using EventMgrTest = eventtest::EventTest;

// A field script that asks question 4 with two answers, each with its result
// function: "Yes" waits 30 frames before it ends, "No" ends at once.
EventWriter YesNoQuestion() {
    EventWriter w;
    w.Function("StartEvent")
        .Command(906,
                 {PByte(0), PShort(7, 0), PText("4"), PText("0"), PText("0"), PText("0"), qmtest::PLong(0)})
        .Command(908, {PShort(7, 0), PText("0"), PName("")})
        .Command(908, {PShort(7, 0), PText("0"), PName("")})
        .Command(907, {PName("Yes"), PName("No"), PName(""), PName(""), PName("")})
        .Command(910);
    w.Function("Yes").Command(2, {PText("30")}).Command(911);
    w.Function("No").Command(911);
    return w;
}

// The server's echo of a choice record (message 102).
void Echo(const uint8_t* bytes, size_t length) {
    auto block = std::make_unique<CEventBlockMsg>();
    block->Set(0, 0, length, bytes);
    g_pEventMgr->PostRecord(std::move(block), 0);
}

TEST_F(EventMgrTest, CommandsThatDoNotHoldAllStartInOneFrame) {
    EventWriter w;
    w.Command(911).Command(912).Command(911);
    ASSERT_TRUE(Start(w));
    EXPECT_TRUE(g_pEventMgr->IsFieldScriptRunning());
    EXPECT_TRUE(g_pEventMgr->IsControlLocked());
    EXPECT_TRUE(g_pEventMgr->IsEventActive());
    Step();  // all three start, then finish in the next frame's walk
    Step();
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    EXPECT_FALSE(g_pEventMgr->IsControlLocked());
    ASSERT_EQ(m_sent.m_sent.size(), 1u);
    EXPECT_EQ(m_sent.m_sent[0].kind, 0);
}

TEST_F(EventMgrTest, WaitFramesHoldsTheFunction) {
    struct Case {
        const char* frames;
        uint32_t heldMs;
    };
    for (const Case c : {Case{"0", 0}, Case{"30", 990}}) {
        EventWriter w;
        w.Command(2, {PText(c.frames)}).Command(3);
        ASSERT_TRUE(Start(w));
        CEventFunction* f = g_pEventMgr->GetEvent()->Running();
        Step(0);  // the wait starts
        uint32_t held = 0;
        while (f->Active().back()->GetKind() != 3 && held < 5000) {
            Step(1);
            ++held;
        }
        EXPECT_EQ(held, c.heldMs) << c.frames;
        g_pEventMgr->StopEvent(false);
    }
}

TEST_F(EventMgrTest, AWaitWithoutItsCountFailsTheLoad) {
    EventWriter w;
    w.Command(2);
    EXPECT_FALSE(Start(w));
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    EXPECT_FALSE(g_pEventMgr->IsControlLocked());
}

// A parameter of a type the program does not know is reported with its type
// when the event loads (once, however many the file holds), and the event
// runs on its other parameters.
TEST_F(EventMgrTest, AnUnknownParameterTypeIsReportedAndTheEventRuns) {
    qmtest::ScopedTextTables texts({{16, {"unknown parameter type %d"}}});
    EventWriter w;
    EventParam unknown{};
    unknown.type = 13;
    w.Command(2, {PText("3"), unknown, unknown}).Command(3, {unknown});
    ASSERT_TRUE(Start(w));
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "unknown parameter type 13"), 1);
    CEventFunction* f = g_pEventMgr->GetEvent()->Running();
    Step(0);
    for (int i = 0; i < 10 && f->Active().back()->GetKind() != 3; ++i) Step();
    EXPECT_EQ(f->Active().back()->GetKind(), 3u) << "the wait of 3 frames has ended";
}

TEST_F(EventMgrTest, GotoJumpsAndAnEmptyNameGoesOn) {
    qmtest::ScopedTextTables texts({{16, {"", "", "", "", "goto without a name"}}});
    EventWriter w;
    w.Function("StartEvent").Command(0, {PName("")}).Command(0, {PName("Other")});
    w.Function("Other").Command(3);
    ASSERT_TRUE(Start(w));
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_EQ(m_ani.LastBoxText(), "goto without a name");
    ASSERT_TRUE(g_pEventMgr->GetEvent());
    EXPECT_EQ(g_pEventMgr->GetEvent()->Running()->GetName(), "Other");
}

TEST_F(EventMgrTest, EscapeSkipsOnlyWhileSkippingIsOn) {
    for (const bool skippable : {false, true}) {
        EventWriter w;
        if (skippable) w.Command(911);
        w.Command(2, {PText("1000")});
        ASSERT_TRUE(Start(w));
        Step();
        Step();  // the skip command has run
        CInputMgr input;
        CInputMgr* old = g_pInputMgr;
        g_pInputMgr = &input;
        input.Create();
        input.PostKeyDown(27, false);
        g_pEventMgr->HandleSkipKey();
        g_pInputMgr = old;
        Step();
        Step();
        EXPECT_EQ(g_pEventMgr->GetEvent() == nullptr, skippable) << skippable;
        g_pEventMgr->StopEvent(false);
    }
}

TEST_F(EventMgrTest, StartingTheCurrentEventAgainRestartsItWithoutAReport) {
    EventWriter w;
    w.Function("StartEvent").Command(3);
    w.Function("Again").Command(3);
    ASSERT_TRUE(Start(w));
    Step();
    ASSERT_TRUE(g_pEventMgr->StartFieldScript("0003.EVT", "Again"));
    EXPECT_EQ(g_pEventMgr->GetEvent()->Running()->GetName(), "Again");
    EXPECT_TRUE(m_sent.m_sent.empty());
}

TEST_F(EventMgrTest, AMissingStartFunctionLeavesNoEventAndNoLock) {
    EventWriter w;
    w.Function("StartEvent").Command(3);
    EXPECT_FALSE(Start(w, "Nowhere"));
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    EXPECT_FALSE(g_pEventMgr->IsControlLocked());
    EXPECT_FALSE(g_pEventMgr->IsEventActive());
}

// An event file that is missing or does not read is reported once, after
// the command that refused it when one did.
TEST_F(EventMgrTest, AnEventFileThatDoesNotLoadIsReportedOnce) {
    std::vector<std::string> rows(22);
    rows[15] = "a command's parameters are cut";
    rows[21] = "the field script did not load";
    qmtest::ScopedTextTables texts({{16, rows}});
    const std::vector<uint8_t> whole = EventWriter().Command(2, {PText("1")}).Bytes();
    // A whole file, then more bytes than any event file holds.
    std::vector<uint8_t> oversized = whole;
    oversized.resize(EVENT_MAX_FILE_BYTES + 1, 0);
    // A megabyte of commands, each a record of its code and count: with 255
    // parameters of a type that carries nothing (a byte each, a record of
    // some ninety bytes made for each), or with none (the command's object
    // for three bytes). What they would make passes the file's budget.
    auto commands = [](uint8_t params, uint32_t bytesOfCommands = 1u << 20) {
        std::vector<uint8_t> bytes = {0, 1, 0, 0, 0};
        const std::string name = "StartEvent";
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.resize(bytes.size() + EVENT_NAME_SIZE - name.size(), 0);
        const uint32_t count = bytesOfCommands / (3u + params);
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(count >> (8 * i)));
        for (uint32_t c = 0; c < count; ++c) {
            bytes.insert(bytes.end(), {2, 0, params});
            bytes.resize(bytes.size() + params, 13);
        }
        return bytes;
    };
    struct Case {
        const char* what;
        const char* file;  // written when not empty
        std::vector<uint8_t> bytes;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"missing", "", {}, {rows[21]}},
        {"cut in a parameter",
         "0004.EVT",
         std::vector<uint8_t>(whole.begin(), whole.begin() + 100),
         {rows[15], rows[21]}},
        {"longer than any event file",
         "0005.EVT",
         oversized,
         {"Cannot Read File [" + g_config.m_folders[FOLDER_FIELDSCRIPT] + "\\0005.EVT] / size", rows[21]}},
        {"parameters past the file's budget", "0006.EVT", commands(255), {rows[15], rows[21]}},
        {"commands past the file's budget", "0007.EVT", commands(0), {rows[21]}},
    };
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("event_file", "parameters_of_no_payload", commands(255, 65536)));
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("event_file", "commands_of_no_parameters", commands(0, 65536)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.file) m_folders.WriteField(c.file, c.bytes);
        const size_t before = NewBoxes().size();
        EXPECT_FALSE(g_pEventMgr->StartFieldScript(*c.file ? c.file : "0098.EVT", "StartEvent"));
        const std::vector<std::string> boxes = NewBoxes();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + std::ptrdiff_t(before), boxes.end()), c.boxes);
        EXPECT_FALSE(g_pEventMgr->GetEvent());
    }
}

// The map's speech file longer than any speech file is refused before it is
// read, and the event that needs its texts does not start.
TEST_F(EventMgrTest, AnOversizedSpeechFileKeepsTheEventFromStarting) {
    std::vector<std::string> rows(22);
    rows[18] = "the speech texts did not load";
    rows[21] = "the field script did not load";
    qmtest::ScopedTextTables texts({{16, rows}});
    g_pMap->LoadStage(3);
    m_folders.WriteSpeech(3, {{1, "Hello."}});
    const std::string path = g_config.m_folders[FOLDER_SPEECH] + "/0003.SPC";
    std::vector<uint8_t> speech;
    ASSERT_TRUE(plat::ReadWholeFile(path, speech));
    speech.resize(SPEECH_MAX_FILE_BYTES + 1, 0);
    ASSERT_TRUE(plat::WriteFileAtomic(path, speech.data(), speech.size()));
    const size_t before = NewBoxes().size();
    EXPECT_FALSE(Start(EventWriter().Command(2, {PText("1")})));
    const std::vector<std::string> boxes = NewBoxes();
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + std::ptrdiff_t(before), boxes.end()),
              (std::vector<std::string>{
                  "Cannot Read File [" + g_config.m_folders[FOLDER_SPEECH] + "\\0003.SPC] / size", rows[18],
                  rows[21]}));
    EXPECT_FALSE(g_pEventMgr->GetEvent());
}

// However the running event loses its function (a jump or a restart at a
// name the file lacks, a start of another event whose file is missing), it
// ends and the player's controls are his again.
TEST_F(EventMgrTest, AnEventLeftWithNothingToRunFreesThePlayer) {
    struct Case {
        const char* what;
        std::function<void(EventWriter&)> write;
        std::function<void()> act;
        bool reportsStop;
    };
    const Case cases[] = {
        {"goto a missing function", [](EventWriter& w) { w.Command(0, {PName("Nowhere")}).Command(3); },
         [] {}, true},
        {"restart at a missing function", [](EventWriter& w) { w.Command(3); },
         [] { EXPECT_FALSE(g_pEventMgr->StartFieldScript("0003.EVT", "Nowhere")); }, true},
        {"start a missing field script", [](EventWriter& w) { w.Command(6, {PShort(2, 9)}).Command(3); },
         [] {}, false},
        {"start a missing visual event", [](EventWriter& w) { w.Command(5, {PShort(2, 9)}).Command(3); },
         [] {}, false},
    };
    for (const Case& c : cases) {
        m_sent.m_sent.clear();
        EventWriter w;
        c.write(w);
        ASSERT_TRUE(Start(w)) << c.what;
        Step();
        c.act();
        for (int i = 0; i < 4; ++i) Step();
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << c.what;
        EXPECT_FALSE(g_pEventMgr->IsControlLocked()) << c.what;
        EXPECT_FALSE(g_pEventMgr->IsEventActive()) << c.what;
        const bool stopReported = !m_sent.m_sent.empty() && m_sent.m_sent.back().kind == 1;
        EXPECT_EQ(stopReported, c.reportsStop) << c.what;
        g_pEventMgr->StopEvent(false);
    }
}

// An event of 100,000 idle commands (they never finish, never hold the
// function): each frame looks at each running command a fixed number of
// times, and the goto after them still leaves them all behind.
TEST_F(EventMgrTest, AFrameOfAHundredThousandIdleCommandsIsLinear) {
    constexpr size_t kIdle = 100000;
    EventWriter w;
    w.Function("StartEvent");
    for (size_t i = 0; i < kIdle; ++i) w.Command(i % 2 ? 3 : 904, {qmtest::PPoint(0, 0)});
    w.Command(0, {PName("End")});
    w.Function("End").Command(911);
    ASSERT_TRUE(Start(w));
    CEventFunction* f = g_pEventMgr->GetEvent()->Running();
    ASSERT_TRUE(f);
    size_t most = 0;
    for (int frame = 0; frame < 2; ++frame) {
        Step();
        most = std::max(most, f->LastFrameSteps());
    }
    EXPECT_EQ(f->RunningCount(), kIdle) << "the goto has gone, the idle commands run on";
    EXPECT_LE(most, 3 * (kIdle + 1));
    for (int i = 0; i < 4 && g_pEventMgr->GetEvent(); ++i) Step();
    EXPECT_FALSE(g_pEventMgr->GetEvent()) << "the jump left the idle commands and \"End\" ended";
    EXPECT_FALSE(g_pEventMgr->IsControlLocked());
}

// The same frames counted from outside the event: the thread's processor
// time of a frame a running command is about the same with 100,000 idle
// commands as with 10,000 (a search of the running list for each command
// costs ten times as much a command).
TEST_F(EventMgrTest, AFrameCostsTheSameARunningCommandWhateverHowManyRun) {
    const auto frames = [&](size_t idle) {
        EventWriter w;
        w.Function("StartEvent");
        for (size_t i = 0; i < idle; ++i) w.Command(i % 2 ? 3 : 904, {qmtest::PPoint(0, 0)});
        if (!Start(w)) return 0.0;
        Step();  // they all start
        const double t0 = qmtest::ThreadCpuSeconds();
        Step();
        Step();
        const double spent = qmtest::ThreadCpuSeconds() - t0;
        const CEventFunction* f = g_pEventMgr->GetEvent() ? g_pEventMgr->GetEvent()->Running() : nullptr;
        EXPECT_TRUE(f && f->RunningCount() == idle) << idle << " idle commands run on";
        g_pEventMgr->StopEvent(false);
        return spent;
    };
    EXPECT_LT(qmtest::PerUnitGrowth(10000, 100000, frames), 4.0);
}

TEST_F(EventMgrTest, AFieldScriptOrderWaitsForTheMapAndStopsReportKindOne) {
    EventWriter w;
    w.Command(3);
    m_folders.WriteField(EventFileName(uint32_t(std::max(0, g_pMap->GetStageNumber())), false), w.Bytes());
    CMap* map = g_pMap;
    g_pMap = nullptr;  // still loading
    Order(1, "StartEvent");
    Step();
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    g_pMap = map;
    Step();
    ASSERT_TRUE(g_pEventMgr->GetEvent());
    EXPECT_EQ(g_pEventMgr->EventValue(), 77u);
    EXPECT_EQ(g_pEventMgr->FunctionIndex(), 5u);
    auto stop = std::make_unique<CEventInputMsg>();
    stop->m_kind = 1;
    g_pEventMgr->PostRecord(std::move(stop), 0);
    Step();
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    ASSERT_EQ(m_sent.m_sent.size(), 1u);
    EXPECT_EQ(m_sent.m_sent[0].kind, 1);
    EXPECT_EQ(m_sent.m_sent[0].value1, 77u);
    EXPECT_EQ(m_sent.m_sent[0].value2, 5u);
    EXPECT_TRUE(m_sent.m_sent[0].bytes.empty());
}

// The field's map away while it loads, back once loaded (or at the end).
class MapStillLoading {
public:
    MapStillLoading() { g_pMap = nullptr; }
    ~MapStillLoading() { Loaded(); }
    void Loaded() { g_pMap = m_map; }

private:
    CMap* m_map = g_pMap;
};

// The server's orders are taken in the order they came: a stop or a visual
// event's start that comes while a field script's start waits for its map
// waits behind it, and is taken after it once the map is there.
TEST_F(EventMgrTest, OrdersAfterAHeldFieldScriptWaitBehindIt) {
    struct Case {
        const char* what;
        std::function<void()> then;
        bool running;  // an event runs once the map is there
    };
    const Case cases[] = {
        {"a stop", [this] { OrderStop(); }, false},
        {"a visual event's start", [this] { Order(0, "StartEvent"); }, true},
    };
    EventWriter w;
    w.Command(3);
    WriteMapScript(w);
    m_folders.WriteVisual("0003.VET", w.Bytes());
    for (const Case& c : cases) {
        MapStillLoading loading;
        Order(1, "StartEvent");
        c.then();
        Step();
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << c.what;
        loading.Loaded();
        Step();
        CEventScript* event = g_pEventMgr->GetEvent();
        EXPECT_EQ(event != nullptr, c.running) << c.what;
        if (event) {
            EXPECT_TRUE(event->IsVisual()) << c.what;
        }
        g_pEventMgr->StopEvent(false);
        NewBoxes();
    }
}

// Leaving the game screen ends the event and forgets what was asked for
// and had not started: a field script's start that waited for its map, or
// an event's request for another, starts nothing in the next field.
TEST_F(EventMgrTest, WhatWasAskedForInAFieldThatIsLeftNeverStarts) {
    const struct {
        const char* what;
        std::function<void()> ask;
    } cases[] = {
        {"a start waiting for its map", [this] { Order(1, "StartEvent"); }},
        {"an event's request", [] { g_pEventMgr->RequestFieldScript(3, "StartEvent"); }},
    };
    EventWriter w;
    w.Command(3);
    WriteMapScript(w);
    m_folders.WriteField("0003.EVT", w.Bytes());
    for (const auto& c : cases) {
        MapStillLoading loading;
        c.ask();
        // The game screen is left: the scenes end the event so.
        g_pEventMgr->StopEvent(false);
        g_pEventMgr->ForgetOrders();
        loading.Loaded();  // the next field
        Step();
        Step();
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << c.what;
    }
}

// A selection answered by the player: its record goes out as request 108
// kind 2, the server's echo (message 102) settles it, the choice jumps to
// the result function and the end of the function reports the pair.
TEST_F(EventMgrTest, ASelectionSettlesOnTheEchoedRecord) {
    MakePlayer(1);
    ASSERT_TRUE(Start(YesNoQuestion()));
    for (int i = 0; i < 4; ++i) Step();
    CEventScript* event = g_pEventMgr->GetEvent();
    ASSERT_TRUE(event && event->Selection().waiting);
    EXPECT_EQ(event->Selection().answers.size(), 2u);
    // The player picks the second answer (no window: the record is made as
    // the handling would).
    EventChoiceRecord record;
    record.file = "0003.EVT";
    record.function = "StartEvent";
    record.selection = 4;
    record.charId = 1;
    record.typeIndex = uint16_t(GetCharTypeIndex(g_pCharMgr->GetPlayer()->GetResourceId()));
    record.position = 1;
    record.value = 0;
    const auto bytes = record.Pack();
    Echo(bytes.data(), bytes.size());
    Echo(bytes.data(), 100);  // a block of another length is dropped
    Step();
    Step();
    ASSERT_TRUE(g_pEventMgr->GetEvent());
    EXPECT_EQ(g_pEventMgr->GetEvent()->Running()->GetName(), "No");
    for (int i = 0; i < 4 && g_pEventMgr->GetEvent(); ++i) Step();
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    ASSERT_FALSE(m_sent.m_sent.empty());
    const auto& end = m_sent.m_sent.back();
    EXPECT_EQ(end.kind, 0);
    EXPECT_EQ(end.bytes, (std::vector<uint8_t>{4, 1}));
}

// The server's records are read; a record under an order's or a block's id
// that is not of its type, or of an id the manager has no use for, is let go
// unread and reported.
// A question the player has not answered yet goes with its event, whether
// the server stops the event or orders another one: the selection window,
// which covers the screen, does not stay open with no one to read its
// answer.
TEST_F(EventMgrTest, AnOpenSelectionClosesWhenItsEventGoes) {
    MakePlayer(1);
    qmtest::WindowDriver windows;
    auto* window = windows.Add(new CEventSelectionWindow);
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"stopped", [] { g_pEventMgr->StopEvent(true); }},
        {"replaced", [this] { Order(1, "StartEvent"); }},
    };
    for (const auto& c : cases) {
        EventWriter w;
        w.Function("StartEvent")
            .Command(906, {PByte(0), PShort(7, 0), PText("4"), PText("0"), PText("0"), PText("0"),
                           qmtest::PLong(0)})
            .Command(908, {PShort(7, 0), PText("0"), PName("")})
            .Command(910);
        ASSERT_TRUE(Start(w, "StartEvent", "0004.EVT")) << c.how;
        for (int i = 0; i < 4; ++i) Step();
        windows.Frame();
        ASSERT_TRUE(window->IsDrawOn()) << c.how;
        c.end();
        Step();
        windows.Frame();
        EXPECT_FALSE(window->IsDrawOn()) << c.how;
        g_pEventMgr->StopEvent(false);
    }
}

// An answer the script replaces before it shows the selection vanishes and
// comes back with its new text once the window opens; the player picks it
// with a click and the pair reports the replacement (value 1, position 0).
TEST_F(EventMgrTest, AnAnswerReplacedBeforeTheWindowOpensCanBeChosen) {
    MakePlayer(1);
    qmtest::WindowDriver windows;
    windows.DrawFrames(true);
    auto* window = windows.Add(new CEventSelectionWindow);
    EventWriter w;
    w.Function("StartEvent")
        .Command(906,
                 {PByte(0), PShort(7, 0), PText("4"), PText("0"), PText("0"), PText("0"), qmtest::PLong(0)})
        .Command(908, {PShort(7, 0), PText("0"), PName("")})
        .Command(909, {PText("0"), PShort(7, 0), PText("0"), PName("")})
        .Command(910);
    ASSERT_TRUE(Start(w));
    for (int i = 0; i < 120 && window->GetRow(1).state != 1; ++i) {
        Step();
        windows.Frame();
    }
    ASSERT_EQ(window->GetRow(1).state, 1) << "the replaced answer shows again";
    const auto& row = window->GetRow(1);
    windows.Click(0, row.x + 100, row.y + 10);
    for (int i = 0; i < 10 && m_sent.m_sent.empty(); ++i) {
        Step();
        windows.Frame();
    }
    // The choice goes to the server, whose echo settles it.
    ASSERT_EQ(m_sent.m_sent.size(), 1u);
    ASSERT_EQ(m_sent.m_sent[0].kind, 2);
    EventChoiceRecord record;
    const std::vector<uint8_t> bytes = m_sent.m_sent[0].bytes;
    ASSERT_TRUE(EventChoiceRecord::Unpack(bytes.data(), bytes.size(), record));
    EXPECT_EQ(record.position, 0u);
    EXPECT_EQ(record.value, 1u);
    Echo(bytes.data(), bytes.size());
    for (int i = 0; i < 10 && g_pEventMgr->GetEvent(); ++i) {
        Step();
        windows.Frame();
    }
    EXPECT_FALSE(g_pEventMgr->GetEvent());
    ASSERT_FALSE(m_sent.m_sent.empty());
    EXPECT_EQ(m_sent.m_sent.back().bytes, (std::vector<uint8_t>{4, 100}));
}

// What the player chose in an event that the server stops stays with that
// event: its pair does not go out with the next run's end report, and its
// record, echoed after the stop, does not answer the next run's question
// before the player has.
TEST_F(EventMgrTest, AStoppedEventsAnswersDoNotCarryOverToTheNextRun) {
    MakePlayer(1);
    qmtest::WindowDriver windows;
    windows.DrawFrames(true);
    auto* window = windows.Add(new CEventSelectionWindow);
    m_folders.WriteField(EventFileName(uint32_t(std::max(0, g_pMap->GetStageNumber())), false),
                         YesNoQuestion().Bytes());
    auto frame = [&] {
        Step();
        windows.Frame();
    };
    // The player clicks the answer once it shows (row 0 is the title); its
    // record goes to the server.
    auto choose = [&](int position) {
        const int row = position + 1;
        for (int i = 0; i < 120 && window->GetRow(row).state != 1; ++i) frame();
        EXPECT_EQ(window->GetRow(row).state, 1);
        const size_t before = m_sent.m_sent.size();
        windows.Click(0, window->GetRow(row).x + 100, window->GetRow(row).y + 10);
        for (int i = 0; i < 10 && m_sent.m_sent.size() == before; ++i) frame();
        return m_sent.m_sent.size() > before ? m_sent.m_sent.back().bytes : std::vector<uint8_t>{};
    };
    auto echo = [](const std::vector<uint8_t>& bytes) { Echo(bytes.data(), bytes.size()); };
    auto stop = [&] {
        auto order = std::make_unique<CEventInputMsg>();
        order->m_kind = 1;
        g_pEventMgr->PostRecord(std::move(order), 0);
    };
    const struct {
        const char* what;
        bool echoedBeforeTheStop;
    } cases[] = {{"answered, then stopped", true}, {"stopped before the answer came back", false}};
    for (const auto& c : cases) {
        m_sent.m_sent.clear();
        Order(1, "StartEvent");
        const std::vector<uint8_t> first = choose(0);
        ASSERT_EQ(first.size(), EVENT_CHOICE_SIZE) << c.what;
        if (c.echoedBeforeTheStop) {
            echo(first);
            for (int i = 0; i < 10 && g_pEventMgr->GetEvent()->Running()->GetName() != "Yes"; ++i) frame();
            ASSERT_EQ(g_pEventMgr->GetEvent()->Running()->GetName(), "Yes") << c.what;
        }
        stop();
        if (!c.echoedBeforeTheStop) echo(first);
        frame();
        ASSERT_FALSE(g_pEventMgr->GetEvent()) << c.what;
        EXPECT_TRUE(m_sent.m_sent.back().bytes.empty()) << c.what;

        // The server runs the event again: its question waits for the player.
        Order(1, "StartEvent");
        for (int i = 0; i < 10; ++i) frame();
        ASSERT_TRUE(g_pEventMgr->GetEvent()) << c.what;
        EXPECT_TRUE(g_pEventMgr->GetEvent()->Selection().waiting) << c.what;
        echo(choose(1));
        for (int i = 0; i < 10 && g_pEventMgr->GetEvent(); ++i) frame();
        EXPECT_FALSE(g_pEventMgr->GetEvent()) << c.what;
        EXPECT_EQ(m_sent.m_sent.back().kind, 0) << c.what;
        EXPECT_EQ(m_sent.m_sent.back().bytes, (std::vector<uint8_t>{4, 1})) << c.what;
    }
}

// The player's click on the question of an event file: only a shown
// answer's band takes it (22 pixels left of the row to 382 right of its
// start, the row's 24 pixels down); a row still coming in, a click beside
// the band or between two rows chooses nothing, and after one choice a
// second click sends nothing more.
TEST_F(EventMgrTest, AnAnswerIsChosenByAClickInItsBandAndOnlyOnce) {
    MakePlayer(1);
    qmtest::WindowDriver windows;
    windows.DrawFrames(true);
    auto* window = windows.Add(new CEventSelectionWindow);
    ASSERT_TRUE(Start(YesNoQuestion()));
    auto frame = [&] {
        Step();
        windows.Frame();
    };
    for (int i = 0; i < 4 && window->GetRow(1).state != 0; ++i) frame();
    ASSERT_EQ(window->GetRow(1).state, 0) << "the answer comes in";
    auto clicked = [&](int32_t x, int32_t y) {
        const size_t before = m_sent.m_sent.size();
        windows.Click(0, x, y);
        for (int i = 0; i < 3; ++i) frame();
        return m_sent.m_sent.size() > before;
    };
    EXPECT_FALSE(clicked(window->GetRow(1).x + 100, window->GetRow(1).y + 10)) << "still coming in";
    for (int i = 0; i < 120 && window->GetRow(2).state != 1; ++i) frame();
    ASSERT_EQ(window->GetRow(1).state, 1);
    ASSERT_EQ(window->GetRow(2).state, 1);
    const CEventSelectionWindow::SelectionRow yes = window->GetRow(1), no = window->GetRow(2);
    ASSERT_GT(no.y, yes.y + 25) << "a gap between the rows";
    const struct {
        const char* where;
        int32_t x, y;
    } beside[] = {{"left of the band", yes.x - 23, yes.y + 10},
                  {"right of the band", yes.x + 383, yes.y + 10},
                  {"between the rows", yes.x + 100, yes.y + 25}};
    for (const auto& b : beside) EXPECT_FALSE(clicked(b.x, b.y)) << b.where;
    // The band's right end chooses "No" (position 1).
    ASSERT_TRUE(clicked(no.x + 382, no.y + 24));
    EventChoiceRecord record;
    const std::vector<uint8_t> bytes = m_sent.m_sent.back().bytes;
    ASSERT_TRUE(EventChoiceRecord::Unpack(bytes.data(), bytes.size(), record));
    EXPECT_EQ(record.position, 1u);
    EXPECT_FALSE(clicked(yes.x - 22, yes.y)) << "a second choice";
    uint32_t value = 0;
    EXPECT_EQ(window->GetResult(&value), 1) << "the first choice holds";
    g_pEventMgr->StopEvent(false);
}

// Escape on the question answers it as its time running out would, with the
// script's default answer, and the event goes on; a default the question
// does not offer leaves it waiting for a click.
TEST_F(EventMgrTest, EscapeAnswersTheQuestionWithItsDefault) {
    MakePlayer(1);
    qmtest::WindowDriver windows;
    windows.DrawFrames(true);
    auto* window = windows.Add(new CEventSelectionWindow);
    const struct {
        const char* defaultAnswer;
        bool sent;
    } cases[] = {{"1", true}, {"5", false}};
    for (const auto& c : cases) {
        EventWriter w;
        w.Function("StartEvent")
            .Command(906, {PByte(0), PShort(7, 0), PText("4"), PText("0"), PText(c.defaultAnswer), PText("0"),
                           qmtest::PLong(0)})
            .Command(908, {PShort(7, 0), PText("0"), PName("")})
            .Command(908, {PShort(7, 0), PText("0"), PName("")})
            .Command(910);
        m_sent.m_sent.clear();
        ASSERT_TRUE(Start(w)) << c.defaultAnswer;
        for (int i = 0; i < 120 && window->GetRow(2).state != 1; ++i) {
            Step();
            windows.Frame();
        }
        ASSERT_TRUE(window->IsDrawOn()) << c.defaultAnswer;
        for (int press = 0; press < 2; ++press) {
            windows.Key(0x01, plat::VK_ESCAPE);
            for (int i = 0; i < 3; ++i) {
                Step();
                windows.Frame();
            }
        }
        ASSERT_EQ(m_sent.m_sent.size(), c.sent ? 1u : 0u) << c.defaultAnswer;
        if (c.sent) {
            EventChoiceRecord record;
            const std::vector<uint8_t> bytes = m_sent.m_sent[0].bytes;
            ASSERT_TRUE(EventChoiceRecord::Unpack(bytes.data(), bytes.size(), record));
            EXPECT_EQ(record.position, 1u);
        } else {
            EXPECT_TRUE(g_pEventMgr->GetEvent()->Selection().waiting);
        }
        g_pEventMgr->StopEvent(false);
    }
}

// A team's question (mode 2 over three members' types): the count beside
// the members' icons follows the server's echoed choices, and once every
// member has chosen the window stays a second, refusing to be closed before.
TEST_F(EventMgrTest, ATeamsQuestionCountsTheVotesAndClosesASecondAfterTheLast) {
    CChar* player = MakePlayer(1);
    ASSERT_TRUE(player);
    qmtest::WindowDriver windows;
    windows.DrawFrames(true);
    windows.SetFrameTime(0);  // the frames' time is the test's
    auto* window = windows.Add(new CEventSelectionWindow);
    const int32_t own = GetCharTypeIndex(player->GetResourceId());
    std::vector<uint16_t> others;
    for (uint16_t t = 0; others.size() < 2; ++t)
        if (t != own) others.push_back(t);
    const uint32_t mask = 1u << own | 1u << others[0] | 1u << others[1];
    EventWriter w;
    w.Function("StartEvent")
        .Command(906, {PByte(2), PShort(7, 0), PText("4"), PText("0"), PText("0"), PText("0"),
                       qmtest::PLong(int32_t(mask))})
        .Command(908, {PShort(7, 0), PText("0"), PName("")})
        .Command(908, {PShort(7, 0), PText("0"), PName("")})
        .Command(910)
        .Command(2, {PText("300")});
    ASSERT_TRUE(Start(w));
    auto frame = [&](uint32_t ms = 33) {
        windows.Clock().Advance(ms);
        g_pEventMgr->Update();
        windows.Frame();
    };
    for (int i = 0; i < 120 && window->GetRow(1).state != 1; ++i) frame();
    ASSERT_EQ(window->GetRow(1).state, 1);
    ASSERT_TRUE(window->IsTeamMode());
    EXPECT_EQ(window->VoteCountText(), "(0/3)");
    // The player's choice goes out; the server echoes it, then the others'.
    windows.Click(0, window->GetRow(1).x + 100, window->GetRow(1).y + 10);
    for (int i = 0; i < 10 && m_sent.m_sent.empty(); ++i) frame();
    ASSERT_FALSE(m_sent.m_sent.empty());
    EventChoiceRecord record;
    ASSERT_TRUE(EventChoiceRecord::Unpack(m_sent.m_sent.back().bytes.data(),
                                          m_sent.m_sent.back().bytes.size(), record));
    // The echo reaches the event in the next frame and the window in the one after.
    auto echo = [&](const EventChoiceRecord& r) {
        const auto bytes = r.Pack();
        Echo(bytes.data(), bytes.size());
        frame(1);
        frame(1);
    };
    echo(record);
    EXPECT_EQ(window->VoteCountText(), "(1/3)");
    record.typeIndex = others[0];
    record.charId = 9001;
    echo(record);
    EXPECT_EQ(window->VoteCountText(), "(2/3)");
    EXPECT_TRUE(window->IsDrawOn());
    record.typeIndex = others[1];
    record.charId = 9002;
    echo(record);
    EXPECT_EQ(window->VoteCountText(), "(3/3)");
    // Settled in the frame that took the last vote: a second to see it, the
    // window refusing to be closed before.
    EXPECT_FALSE(window->CloseSelection());
    frame(998);
    EXPECT_TRUE(window->IsDrawOn());
    frame(1);
    EXPECT_FALSE(window->IsDrawOn());
    g_pEventMgr->StopEvent(false);
}

TEST_F(EventMgrTest, RecordsOfAnotherTypeAreReportedUnread) {
    const size_t before = UnreadRecordReports().size();
    auto stop = std::make_unique<CEventInputMsg>();
    stop->m_kind = 1;
    g_pEventMgr->PostRecord(std::move(stop), 0);
    g_pEventMgr->PostRecord(std::make_unique<CEventBlockMsg>(), 0);
    Step();
    EXPECT_EQ(UnreadRecordReports().size(), before);

    ScopedUnreadRecordsExpected expected;
    auto notAnOrder = std::make_unique<CEventBlockMsg>();
    notAnOrder->m_id = MSG_EVENT_INPUT;
    g_pEventMgr->PostRecord(std::move(notAnOrder), 0);
    g_pEventMgr->PostRecord(std::make_unique<CMsgPayload>(7), 0);
    Step();
    const std::vector<std::string>& unread = UnreadRecordReports();
    ASSERT_EQ(unread.size(), before + 2);
    EXPECT_EQ(unread[before], "event manager 101");
    EXPECT_EQ(unread[before + 1], "event manager 7");
}

TEST_F(EventMgrTest, TheChoiceRecordIsLaidOutByteForByte) {
    EventChoiceRecord r;
    r.deciding = 1;
    r.file = "0001.EVT";
    r.function = "ElderTalk";
    r.selection = 0x01020304;
    r.typeIndex = 13;
    r.charId = 0x0A0B0C0D;
    r.position = 2;
    r.value = 1;
    const auto b = r.Pack();
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1])), "0001.EVT");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[101])), "ElderTalk");
    EXPECT_EQ(
        (std::vector<uint8_t>(b.begin() + 168, b.end())),
        (std::vector<uint8_t>{4, 3, 2, 1, 13, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 2, 0, 0, 0, 1, 0, 0, 0}));
    EventChoiceRecord back;
    ASSERT_TRUE(EventChoiceRecord::Unpack(b.data(), b.size(), back));
    EXPECT_EQ(back.function, "ElderTalk");
    EXPECT_FALSE(EventChoiceRecord::Unpack(b.data(), 187, back));
}

// Majority votes and their tie rules; votes of type indexes past the table
// are not stored; a chosen position outside 0-9 makes no jump.
TEST_F(EventMgrTest, MajorityVotesAndTieRules) {
    struct Case {
        std::vector<uint32_t> answers;  // the answer of type index 0, 1, ...
        uint8_t tieRule;
        int32_t chosen;
    };
    const Case cases[] = {
        {{1, 1, 2, 2}, 0, 2}, {{1, 1, 2, 2}, 1, 0}, {{1, 1, 2, 2}, 2, -1}, {{1, 1, 2}, 0, 1}};
    for (const Case& c : cases) {
        CEventScript event;
        EventWriter w;
        w.Command(3);
        ASSERT_TRUE(event.LoadData(EVENT_FIELD_SCRIPT, "0003.EVT", w.Data()));
        ASSERT_TRUE(event.StartFunction("StartEvent"));
        uint32_t mask = 0;
        for (size_t n = 0; n < c.answers.size(); ++n) mask |= 1u << n;
        event.BeginSelection(2, mask, "", 9, 0, 0, 0, c.tieRule);
        g_pEventMgr->ChoiceRecords().clear();
        for (size_t n = 0; n < c.answers.size(); ++n) {
            EventChoiceRecord r;
            r.file = "0003.EVT";
            r.function = "StartEvent";
            r.selection = 9;
            r.typeIndex = uint16_t(n);
            r.charId = 100 + uint32_t(n);
            r.position = c.answers[n];
            r.deciding = n == 3 ? 1 : 0;
            g_pEventMgr->ChoiceRecords().push_back(r);
        }
        EventChoiceRecord stray;
        stray.file = "0003.EVT";
        stray.function = "StartEvent";
        stray.selection = 9;
        stray.typeIndex = 14;
        g_pEventMgr->ChoiceRecords().push_back(stray);
        ASSERT_TRUE(event.SettleSelection());
        EXPECT_EQ(event.Selection().chosen, c.chosen) << c.tieRule;
        EXPECT_TRUE(g_pEventMgr->ChoiceRecords().empty());
        event.Selection().resultFunctions = true;
        event.TakeChoice(-1);
        EXPECT_EQ(event.IsJumpPending(), c.chosen >= 0 && !event.Selection().results[c.chosen].empty());
    }
}

TEST_F(EventMgrTest, ModeZeroWaitsForTheLeadsOwnRecord) {
    MakePlayer(1);
    CEventScript event;
    EventWriter w;
    w.Command(3);
    ASSERT_TRUE(event.LoadData(EVENT_FIELD_SCRIPT, "0003.EVT", w.Data()));
    ASSERT_TRUE(event.StartFunction("StartEvent"));
    event.BeginSelection(0, 1u << 0, "", 1, 0, 0, 0, 0);
    EventChoiceRecord r;
    r.file = "0003.EVT";
    r.function = "StartEvent";
    r.selection = 1;
    r.typeIndex = 0;
    r.charId = 55;  // not the lead
    g_pEventMgr->ChoiceRecords().push_back(r);
    EXPECT_FALSE(event.SettleSelection());
}

}  // namespace
