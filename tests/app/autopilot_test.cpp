// The autopilot's script reader, its runner on the scriptable window system,
// and the running program playing a script from QM_INPUT_SCRIPT.
#include "app/autopilot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "core/application.h"
#include "platform/clock.h"
#include "platform/input_hand.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "platform/window_scripted.h"
#include "scenes/scene.h"
#include "tests/core/program_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"

namespace {

TEST(AutopilotScriptTest, ReadsEveryStepWithItsArgumentsAndLine) {
    std::vector<AutopilotStep> steps;
    std::string error;
    ASSERT_TRUE(
        ReadAutopilotScript("# the way in\n"
                            "wait-scene 4\n"
                            "\n"
                            "  wait-window LOGIN_WINDOW 5000\r\n"
                            "wait-player-moved\n"
                            "wait-frames 30 100\n"
                            "wait-script Sparkle 900\n"
                            "key enter\n"
                            "type  two words\n"
                            "click 400 300\n"
                            "wait-bag-item 3\n"
                            "wait-ground-items 2 900\n"
                            "drag-item 0 410 320\n"
                            "dump out/title.bmp\n"
                            "sleep 250\n"
                            "quit\n"
                            "wait-hidden SelectionWin 700\n"
                            "move 12 34\n"
                            "click 5 6 alt\n"
                            "rclick 7 8 Shift\n"
                            "move 9 10 CTRL\n"
                            "key Alt+1\n"
                            "drag 1 2 3 4 Ctrl\n"
                            "wait-frames 12",
                            &steps, &error))
        << error;
    ASSERT_EQ(steps.size(), 22u);
    // The fields a verb reads its arguments into.
    struct Fields {
        int32_t x = 0, y = 0, toX = 0, toY = 0, number = 0;
        int key = 0;
    };
    struct Expected {
        AutopilotOp op;
        int line;
        std::string text;
        Fields fields;
        uint32_t limitMs;
        uint8_t heldKey = 0;
    };
    const Expected expected[] = {
        {AutopilotOp::WaitScene, 2, "", {.number = 4}, kDefaultWaitMs},
        {AutopilotOp::WaitWindow, 4, "LOGIN_WINDOW", {}, 5000},
        {AutopilotOp::WaitPlayerMoved, 5, "", {}, kDefaultWaitMs},
        {AutopilotOp::WaitFrames, 6, "", {.number = 30}, 100},
        {AutopilotOp::WaitScript, 7, "Sparkle", {}, 900},
        {AutopilotOp::Key, 8, "enter", {.key = 40}, 0},
        {AutopilotOp::Type, 9, " two words", {}, 0},  // all after the one blank
        {AutopilotOp::Click, 10, "", {.x = 400, .y = 300}, 0},
        {AutopilotOp::WaitBagItem, 11, "", {.number = 3}, kDefaultWaitMs},
        {AutopilotOp::WaitGroundItems, 12, "", {.number = 2}, 900},
        {AutopilotOp::DragItem, 13, "", {.toX = 410, .toY = 320, .number = 0}, 0},
        {AutopilotOp::Dump, 14, "out/title.bmp", {}, 0},
        {AutopilotOp::Sleep, 15, "", {.number = 250}, 0},
        {AutopilotOp::Quit, 16, "", {}, 0},
        {AutopilotOp::WaitHidden, 17, "SelectionWin", {}, 700},
        {AutopilotOp::Move, 18, "", {.x = 12, .y = 34}, 0},
        {AutopilotOp::Click, 19, "", {.x = 5, .y = 6}, 0, plat::VK_MENU},
        {AutopilotOp::RightClick, 20, "", {.x = 7, .y = 8}, 0, plat::VK_SHIFT},
        {AutopilotOp::Move, 21, "", {.x = 9, .y = 10}, 0, plat::VK_CONTROL},
        {AutopilotOp::Key, 22, "Alt+1", {.key = 30}, 0, plat::VK_MENU},
        {AutopilotOp::Drag, 23, "", {.x = 1, .y = 2, .toX = 3, .toY = 4}, 0, plat::VK_CONTROL},
        // Frames that pace input run out on no clock, however slowly they come.
        {AutopilotOp::WaitFrames, 24, "", {.number = 12}, kNoWaitLimitMs},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Fields& fields = expected[i].fields;
        EXPECT_EQ(steps[i].op, expected[i].op);
        EXPECT_EQ(steps[i].line, expected[i].line);
        EXPECT_EQ(steps[i].text, expected[i].text);
        EXPECT_EQ(steps[i].x, fields.x);
        EXPECT_EQ(steps[i].y, fields.y);
        EXPECT_EQ(steps[i].toX, fields.toX);
        EXPECT_EQ(steps[i].toY, fields.toY);
        EXPECT_EQ(steps[i].number, fields.number);
        EXPECT_EQ(steps[i].key, fields.key);
        EXPECT_EQ(steps[i].limitMs, expected[i].limitMs);
        EXPECT_EQ(steps[i].heldKey, expected[i].heldKey);
    }
}

TEST(AutopilotScriptTest, RefusesABadLineWithItsNumber) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait-scene 4\njump 3\n", "line 2: unknown step jump"},
        {"\n# note\nwait-scene\n", "line 3: wait-scene needs a scene kind"},
        {"wait-scene 70000\n", "line 1: wait-scene needs a scene kind"},
        {"wait-scene 4 0\n", "line 1: bad time limit"},
        {"wait-scene 4 10 20\n", "line 1: too many words"},
        {"wait-window\n", "line 1: wait-window needs a window identifier"},
        {"wait-player-moved soon\n", "line 1: bad time limit"},
        {"wait-frames -1\n", "line 1: wait-frames needs a frame count"},
        {"key\n", "line 1: key needs one key name"},
        {"key Hyper\n", "line 1: unknown key Hyper"},
        {"key F13\n", "line 1: unknown key F13"},
        {"key Hyper+1\n", "line 1: the held key is Alt, Shift or Ctrl, not Hyper"},
        {"key Alt+\n", "line 1: unknown key Alt+"},
        {"type\n", "line 1: type needs text"},
        {"type \n", "line 1: type needs text"},
        {"click 10\n", "line 1: click needs a point X Y"},
        {"click 10 y\n", "line 1: click needs a point X Y"},
        {"click -5 10\n", "line 1: click needs a point X Y"},
        {"rclick 10\n", "line 1: rclick needs a point X Y"},
        {"rflick 10 y\n", "line 1: rflick needs a point X Y"},
        {"click 10 20 Hyper\n", "line 1: the held key is Alt, Shift or Ctrl, not Hyper"},
        {"move 10 20 Alt Shift\n", "line 1: move needs a point X Y"},
        {"dclick 10 x\n", "line 1: dclick needs a point X Y"},
        {"drag 1 2 3\n", "line 1: drag needs two points X1 Y1 X2 Y2"},
        {"drag 1 2 3 4 Hyper\n", "line 1: the held key is Alt, Shift or Ctrl, not Hyper"},
        {"fast-drag 1 2 3 4\n", "line 1: fast-drag needs three points X1 Y1 X2 Y2 X3 Y3"},
        {"window-click 1\n", "line 1: window-click needs a point X Y of the window"},
        {"wheel 10 20\n", "line 1: wheel needs a point X Y and its steps (-10 to 10, not 0)"},
        {"wheel 10 20 0\n", "line 1: wheel needs a point X Y and its steps (-10 to 10, not 0)"},
        {"wheel 10 20 11\n", "line 1: wheel needs a point X Y and its steps (-10 to 10, not 0)"},
        {"wait-bag-item 65\n", "line 1: wait-bag-item needs a bag slot 0-64"},
        {"wait-bag-empty\n", "line 1: wait-bag-empty needs a bag slot 0-64"},
        {"wait-ground-items\n", "line 1: wait-ground-items needs an item count"},
        {"drag-item 0 10\n", "line 1: drag-item needs a bag slot 0-64 and a point X Y"},
        {"drag-item 70 10 10\n", "line 1: drag-item needs a bag slot 0-64 and a point X Y"},
        {"drag-to-char 10 10\n", "line 1: drag-to-char needs a point X Y and a character id"},
        {"dump\n", "line 1: dump needs one file"},
        {"sleep 1.5\n", "line 1: sleep needs milliseconds"},
        {"frame-time\n", "line 1: frame-time needs milliseconds"},
        {"logo-time 0\n", "line 1: logo-time needs milliseconds"},
        {"fade-time 1 2\n", "line 1: fade-time needs milliseconds"},
        {"hand\n", "line 1: hand is x or queue"},
        {"hand mouse\n", "line 1: hand is x or queue"},
        {"boxes\n", "line 1: boxes is line, click or enter"},
        {"check-boxes x\n", "line 1: check-boxes needs a count"},
        {"wait-fade 0\n", "line 1: bad time limit"},
        {"quit now\n", "line 1: quit takes nothing"},
        {"wait-use-hits 3\n", "line 1: wait-use-hits needs a count of entries and of those landed"},
        {"wait-use-hits 1 2\n", "line 1: wait-use-hits needs a count of entries and of those landed"},
        {"wait-use-over 3 4\n", "line 1: too many words"},
        {"wait-use-skill\n", "line 1: wait-use-skill needs a skill id"},
        {"wait-use-skill 0\n", "line 1: wait-use-skill needs a skill id"},
        {"check-misses\n", "line 1: check-misses needs a count"},
        {"wait-char-at 700000 17\n", "line 1: wait-char-at needs a character id and a tile X Y"},
        {"wait-char-at 700000 17 -1\n", "line 1: wait-char-at needs a character id and a tile X Y"},
        {"wait-char-at 700000 17 16 0\n", "line 1: bad time limit"},
        {"wait-pixels 1 2 3 4 FF00GG 5\n", "line 1: wait-pixels needs X Y W H RRGGBB and a count"},
        {"wait-pixels 1 2 3 4 FF0000\n", "line 1: wait-pixels needs X Y W H RRGGBB and a count"},
        {"wait-pixels 1 2 3 4 FF0000~300 5\n", "line 1: wait-pixels needs X Y W H RRGGBB and a count"},
        {"wait-gone 1 2 3 4 FF0000 0\n", "line 1: wait-gone needs X Y W H RRGGBB and a count of frames"},
        {"check-pixels 1 2 3 4 FF0000 5\n",
         "line 1: check-pixels needs X Y W H RRGGBB and the lowest and highest count"},
        {"check-pixels 1 2 3 4 FF0000 5 4\n",
         "line 1: check-pixels needs X Y W H RRGGBB and the lowest and highest count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<AutopilotStep> steps(1);
        std::string error;
        EXPECT_FALSE(ReadAutopilotScript(c.script, &steps, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(steps.empty());
    }
}

TEST(AutopilotScriptTest, NamesKeysByTheirUsage) {
    const struct {
        const char* name;
        int usage;
    } cases[] = {{"Enter", 40}, {"ESCAPE", 41},   {"Tab", 43}, {"a", 4},   {"Z", 29},
                 {"1", 30},     {"9", 38},        {"0", 39},   {"F1", 58}, {"f12", 69},
                 {"Up", 82},    {"PageDown", 78}, {"F0", 0},   {"", 0},    {"Enter2", 0}};
    for (const auto& c : cases) EXPECT_EQ(AutopilotKeyUsage(c.name), c.usage) << c.name;
}

// Every step the reader knows is a row of the verb table, and the table of
// docs/autopilot.md is the verbs' table as the code gives it, row for row: a
// verb added, renamed or changed without its line (or a line left for a verb
// that is gone) fails here. QM_REFRESH_GOLDEN=1 writes the page's table anew.
TEST(AutopilotScriptTest, TheVerbTableAndItsPageAgree) {
    std::set<AutopilotOp> ops;
    for (const AutopilotVerb& verb : CAutopilot::Verbs()) {
        EXPECT_TRUE(ops.insert(verb.op).second) << verb.name << " shares its step with another verb";
        EXPECT_NE(std::string(verb.doc), "") << verb.name;
    }
    for (int op = 0; op <= int(AutopilotOp::Follow); ++op)
        EXPECT_EQ(ops.count(AutopilotOp(op)), 1u) << "step " << op << " has no verb";
    std::string table = "| verb | what the step does |\n| --- | --- |\n";
    const auto cell = [](std::string text) {
        for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
            text.insert(at, "\\");
        return text;
    };
    for (const AutopilotVerbDoc& verb : AutopilotVerbDocs())
        table += "| `" + cell(verb.name + (verb.args.empty() ? "" : " " + verb.args)) + "` | " +
                 cell(verb.doc) + " |\n";
    const std::string path = qmtest::SourceDir() + "/docs/autopilot.md";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string begin = "<!-- the verbs: CAutopilot::Verbs() -->\n", end = "<!-- end of the verbs -->";
    const size_t from = page.find(begin), to = page.find(end);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to)
        << path << " has no verb table between \"" << begin << "\" and \"" << end << "\"";
    const std::string shown = page.substr(from + begin.size(), to - from - begin.size());
    if (const char* refresh = std::getenv("QM_REFRESH_GOLDEN"); refresh && *refresh == '1') {
        page.replace(from + begin.size(), shown.size(), table);
        std::ofstream(path, std::ios::binary) << page;
        return;
    }
    // Each row the code gives and the page lacks, and each the page gives
    // and the code does not; then the order.
    const auto rows = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0, stop; at < text.size(); at = stop + 1) {
            stop = text.find('\n', at);
            if (stop == std::string::npos) stop = text.size();
            out.push_back(text.substr(at, stop - at));
        }
        return out;
    };
    const std::vector<std::string> code = rows(table), listed = rows(shown);
    for (const std::string& row : code)
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), row) != listed.end())
            << "docs/autopilot.md lacks the code's row\n"
            << row;
    for (const std::string& row : listed)
        EXPECT_TRUE(std::find(code.begin(), code.end(), row) != code.end())
            << "docs/autopilot.md lists a row the code does not give\n"
            << row;
    EXPECT_TRUE(code == listed) << "docs/autopilot.md lists the verbs in another order than the code; "
                                   "QM_REFRESH_GOLDEN=1 writes the code's table";
}

// ---- The runner ----

struct SeenMessage {
    uint64_t frame;
    uint32_t message;
    plat::WParam wParam;
    plat::LParam lParam;
};
std::vector<SeenMessage> g_seen;

plat::LResult RecordingProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                            plat::LParam lParam) {
    g_seen.push_back({plat::FrameCount(), message, wParam, lParam});
    if (message == plat::WM_DESTROY) plat::PostQuitMessage(0);
    return plat::DefWindowProc(window, message, wParam, lParam);
}

class FakeWorld : public IAutopilotWorld {
public:
    bool CurrentScene(uint32_t* kind) override {
        if (!m_hasScene) return false;
        *kind = m_scene;
        return true;
    }
    bool IsWindowShown(const std::string& name) override { return name == m_shownWindow; }
    bool PlayerPosition(int32_t* x, int32_t* y) override {
        if (!m_hasPlayer) return false;
        *x = m_playerX;
        *y = m_playerY;
        return true;
    }
    bool IsScriptRunning(const std::string& name) override { return name == m_runningScript; }
    bool DumpFrame(const std::string& path) override {
        m_dumps.push_back(path);
        return m_dumpWorks;
    }
    // The picture stretched over a window m_stretch / 100 times its size.
    void PictureToWindow(int32_t* x, int32_t* y) override {
        *x = (*x * m_stretch + 99) / 100;
        *y = (*y * m_stretch + 99) / 100;
    }
    bool IsScreenFading() override { return m_fading; }
    bool IsScreenEffectRunning() override { return m_fading || m_effect; }
    bool IsFieldPlaying() override { return m_fieldPlaying; }
    bool IsMapChanging() override { return m_mapChanging; }
    bool IsEventRunning() override { return m_event; }
    bool IsSendingRequests() override { return m_sendingUntil > plat::FrameCount(); }
    void ShownWindows(std::vector<AutopilotWindowPlace>* windows) override { *windows = m_topWindows; }
    bool WindowPlaces(const std::string& name, std::vector<int32_t>* places) override {
        if (name != m_shownWindow) return false;
        *places = m_windowPlaces;
        return true;
    }
    bool IsWindowOpening(const std::string& name) override { return name == m_shownWindow && m_opening; }
    bool HasBagItem(int32_t slot) override { return m_bag.count(slot) != 0; }
    int32_t GroundItems() override { return m_groundItems; }
    bool TakeBagItem(int32_t slot) override {
        if (!m_bag.count(slot)) return false;
        m_taken.push_back(slot);
        return true;
    }
    bool BagItemPoint(int32_t slot, int32_t* x, int32_t* y) override {
        if (!m_bag.count(slot) || m_shownWindow != "ItemInventoryWindow") return false;
        *x = 500;
        *y = 200 + 25 * slot;
        return true;
    }
    void LetGo() override { m_letGo.push_back(plat::FrameCount()); }
    uint32_t PlayerHitReactions() override { return m_hits; }
    uint32_t PlayerMissWords() override { return m_misses; }
    bool HasChar(uint32_t id) override { return m_chars.count(id) != 0; }
    bool CharTile(uint32_t id, int32_t* x, int32_t* y) override {
        const auto it = m_charTiles.find(id);
        if (it == m_charTiles.end()) return false;
        *x = it->second.first;
        *y = it->second.second;
        return true;
    }
    bool CharScreenPoint(uint32_t id, int32_t* x, int32_t* y) override {
        const auto it = m_charPoints.find(id);
        if (it == m_charPoints.end()) return false;
        *x = it->second.first;
        *y = it->second.second;
        return true;
    }
    bool OkButtonPoint(const std::string& name, int32_t* x, int32_t* y) override {
        if (name != m_shownBox) return false;
        *x = 300;
        *y = 280;
        return true;
    }
    bool UseHits(uint32_t* skill, int32_t* entries, int32_t* landed) override {
        if (m_useEntries < 0) return false;
        *skill = m_useSkill;
        *entries = m_useEntries;
        *landed = m_useLanded;
        return true;
    }
    int32_t CountFramePixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                             int32_t tolerance) override {
        m_counted.push_back({x, y, w, h, int32_t(colour), tolerance});
        return m_pixels;
    }

    bool m_hasScene = true;
    uint32_t m_scene = 0xFFFF;
    std::vector<AutopilotWindowPlace> m_topWindows;
    std::string m_shownWindow;
    std::string m_runningScript;
    bool m_hasPlayer = false;
    int32_t m_playerX = 0, m_playerY = 0;
    bool m_dumpWorks = true;
    int32_t m_stretch = 100;
    bool m_fading = false;
    bool m_effect = false;
    bool m_fieldPlaying = false;
    bool m_mapChanging = false;
    bool m_event = false;
    uint64_t m_sendingUntil = 0;  // requests are queued before this frame
    std::vector<int32_t> m_windowPlaces;
    bool m_opening = false;  // the shown window's opening has not ended
    std::vector<std::string> m_dumps;
    std::set<int32_t> m_bag;
    int32_t m_groundItems = -1;
    std::vector<int32_t> m_taken;
    std::vector<uint64_t> m_letGo;  // frames
    uint32_t m_hits = 0;
    uint32_t m_misses = 0;
    std::set<uint32_t> m_chars;
    std::map<uint32_t, std::pair<int32_t, int32_t>> m_charTiles;   // of those standing on a tile
    std::map<uint32_t, std::pair<int32_t, int32_t>> m_charPoints;  // on the screen
    std::string m_shownBox;
    int32_t m_useEntries = -1, m_useLanded = 0;  // -1: no use holds hits
    uint32_t m_useSkill = 3004805;
    int32_t m_pixels = -1;
    std::vector<std::array<int32_t, 6>> m_counted;  // x, y, w, h, colour, tolerance
};

class AutopilotRunTest : public ::testing::Test {
protected:
    AutopilotRunTest() {
        plat::ResetMessageQueue();
        g_seen.clear();
        EXPECT_TRUE(plat::RegisterClass({"Z5MainWindow", RecordingProc, true}));
        plat::WindowDesc desc;
        desc.className = "Z5MainWindow";
        desc.width = 800;
        desc.height = 600;
        EXPECT_NE(plat::CreateWindow(desc), nullptr);
        m_log = std::tmpfile();
        m_errors = std::tmpfile();
    }
    ~AutopilotRunTest() override {
        if (m_hook >= 0) plat::RemovePumpHook(m_hook);
        plat::DestroyWindow(plat::GetMainWindow());
        plat::ResetMessageQueue();
        std::fclose(m_log);
        std::fclose(m_errors);
    }

    CAutopilot& Start(const char* script) {
        std::vector<AutopilotStep> steps;
        std::string error;
        EXPECT_TRUE(ReadAutopilotScript(script, &steps, &error)) << error;
        m_pilot = std::make_unique<CAutopilot>(std::move(steps), m_world, m_log, m_errors);
        if (m_hook < 0) m_hook = plat::AddPumpHook([this] { m_pilot->Tick(); });
        return *m_pilot;
    }

    // Runs the game's loop for up to `frames` frames, each `msPerFrame` long;
    // the exit code of WM_QUIT, or -1 when none came.
    int Run(int frames, uint32_t msPerFrame = 10) {
        plat::Msg msg;
        for (int done = 0; done < frames;) {
            if (!plat::PeekMessage(&msg)) {
                m_clock.Advance(msPerFrame);
                ++done;
                continue;
            }
            if (msg.message == plat::WM_QUIT) return int(msg.wParam);
            plat::DispatchMessage(msg);
        }
        return -1;
    }

    // The messages of the input kinds, in order.
    static std::vector<SeenMessage> Input() {
        std::vector<SeenMessage> out;
        for (const SeenMessage& s : g_seen)
            if ((s.message >= plat::WM_KEYFIRST && s.message <= plat::WM_KEYLAST) ||
                (s.message >= plat::WM_MOUSEMOVE && s.message <= plat::WM_MBUTTONUP) ||
                s.message == plat::WM_MOUSEWHEEL || s.message == plat::WM_CLOSE)
                out.push_back(s);
        return out;
    }

    // The messages of the input kinds are these, each in its frame.
    static void ExpectInput(const std::vector<SeenMessage>& expected) {
        const std::vector<SeenMessage> seen = Input();
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].frame, expected[i].frame);
            EXPECT_EQ(seen[i].message, expected[i].message);
            EXPECT_EQ(seen[i].wParam, expected[i].wParam);
            EXPECT_EQ(seen[i].lParam, expected[i].lParam);
        }
    }

    // A drag from the first point to the second, as the hand makes it: the
    // pointer rests on the first, presses, moves 4 pixels right and down with
    // the button held, then to the second, and lets go there.
    static void ExpectDrag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const plat::LParam from = plat::MakeLParam(x1, y1), to = plat::MakeLParam(x2, y2);
        ExpectInput({
            {0, plat::WM_MOUSEMOVE, 0, from},
            {1, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, from},
            {2, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(x1 + 4, y1 + 4)},
            {3, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, to},
            {4, plat::WM_LBUTTONUP, 0, to},
        });
    }

    plat::FakeClock m_clock{1000};
    plat::ScopedClock m_scopedClock{m_clock};
    plat::ScriptedWindowSystem m_system;
    plat::ScopedWindowSystem m_scopedSystem{m_system};
    FakeWorld m_world;
    std::unique_ptr<CAutopilot> m_pilot;
    int m_hook = -1;
    FILE* m_log = nullptr;
    FILE* m_errors = nullptr;
};

TEST_F(AutopilotRunTest, PostsKeysTextAndClicksAsTheWindowDoesAFrameApart) {
    CAutopilot& pilot = Start("key Enter\ntype ok\nclick 120 45\nrclick 60 70\nkey a\n");
    Run(10);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    const plat::LParam enterDown = plat::MakeKeyLParam(0x1C, false, false, false);
    const plat::LParam enterUp = plat::MakeKeyLParam(0x1C, false, false, true);
    const plat::LParam point = plat::MakeLParam(120, 45), right = plat::MakeLParam(60, 70);
    ExpectInput({
        {0, plat::WM_KEYDOWN, plat::VK_RETURN, enterDown},
        {0, plat::WM_CHAR, plat::VK_RETURN, 1},
        {1, plat::WM_KEYUP, plat::VK_RETURN, enterUp},
        {1, plat::WM_CHAR, 'o', 1},
        {1, plat::WM_CHAR, 'k', 1},
        {2, plat::WM_MOUSEMOVE, 0, point},
        {3, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, point},
        {4, plat::WM_LBUTTONUP, 0, point},
        {4, plat::WM_MOUSEMOVE, 0, right},
        {5, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, right},
        {6, plat::WM_RBUTTONUP, 0, right},
        {6, plat::WM_KEYDOWN, 'A', plat::MakeKeyLParam(0x1E, false, false, false)},
        {7, plat::WM_KEYUP, 'A', plat::MakeKeyLParam(0x1E, false, false, true)},
    });
}

// A click naming a modifier holds it in the key state the game reads (either
// side's key too) for its frames, then lets it go; the key state installed
// before comes back when the autopilot ends.
TEST_F(AutopilotRunTest, AClickHoldsItsModifierForItsFramesOnly) {
    plat::FakeKeyState keys;
    keys.SetKeyDown(plat::VK_SHIFT, true);
    plat::ScopedKeyState scoped(keys);
    auto held = [](int vk) { return (uint16_t(plat::GetAsyncKeyState(vk)) & 0x8000) != 0; };
    Start("click 10 20 Alt\nwait-frames 10\n");
    Run(1);
    EXPECT_TRUE(held(plat::VK_MENU));
    EXPECT_TRUE(held(plat::VK_LMENU));
    EXPECT_FALSE(held(plat::VK_CONTROL));
    EXPECT_TRUE(held(plat::VK_SHIFT));  // the state under it still reads
    Run(1);
    EXPECT_TRUE(held(plat::VK_MENU));  // through the release
    Run(kHeldKeyTicks + 1);
    EXPECT_FALSE(held(plat::VK_MENU));
    m_pilot.reset();
    EXPECT_EQ(&plat::KeyState(), &keys);
}

// A key with a modifier: the system key messages that Alt makes, and Alt
// held in the key state the game reads while they are taken.
TEST_F(AutopilotRunTest, AKeyWithAltIsASystemKeyWithAltHeld) {
    plat::FakeKeyState keys;
    plat::ScopedKeyState scoped(keys);
    Start("key Alt+1\n");
    Run(1);
    EXPECT_TRUE((uint16_t(plat::GetAsyncKeyState(plat::VK_MENU)) & 0x8000) != 0);
    Run(2);
    const std::vector<SeenMessage> seen = Input();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, plat::WM_SYSKEYDOWN);
    EXPECT_EQ(seen[0].wParam, '1');
    EXPECT_EQ(seen[1].message, plat::WM_SYSKEYUP);
    EXPECT_EQ(seen[1].frame, 1);
    // Ended while the key state it lies over still lives.
    m_pilot.reset();
    EXPECT_EQ(&plat::KeyState(), &keys);
}

// A right click, a double click and a drag, each as the window sends them:
// the pointer comes to the point, rests a frame, then presses; the releases
// and a drag's held moves come in the frames after.
TEST_F(AutopilotRunTest, RightClicksDoubleClicksAndDrags) {
    CAutopilot& pilot = Start("rclick 10 20\ndclick 30 40\ndrag 50 60 70 80\n");
    Run(12);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    const plat::LParam a = plat::MakeLParam(10, 20), b = plat::MakeLParam(30, 40),
                       c = plat::MakeLParam(50, 60), d = plat::MakeLParam(70, 80);
    ExpectInput({
        {0, plat::WM_MOUSEMOVE, 0, a},
        {1, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, a},
        {2, plat::WM_RBUTTONUP, 0, a},
        {2, plat::WM_MOUSEMOVE, 0, b},
        {3, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, b},
        {3, plat::WM_LBUTTONUP, 0, b},
        {3, plat::WM_LBUTTONDBLCLK, plat::MK_LBUTTON, b},
        {4, plat::WM_LBUTTONUP, 0, b},
        {4, plat::WM_MOUSEMOVE, 0, c},
        {5, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, c},
        {6, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(54, 64)},
        {7, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, d},
        {8, plat::WM_LBUTTONUP, 0, d},
    });
}

// A hand that writes down what it is told, frame by frame, and, as X does,
// reports no move where the pointer stands already.
class RecordingHand : public plat::IInputHand {
public:
    bool Attach(std::string* why) override {
        if (!m_attachable) *why = "no X here";
        return m_attachable;
    }
    bool Focus() override { return ++m_focusAsked >= 3; }
    bool Pointer(int* x, int* y) override {
        *x = m_x;
        *y = m_y;
        return true;
    }
    void Move(int x, int y) override {
        if (x == m_x && y == m_y) return;
        m_x = x;
        m_y = y;
        Note("move " + std::to_string(x) + " " + std::to_string(y));
    }
    void Button(int button, bool down) override {
        Note((down ? "press " : "release ") + std::to_string(button));
    }
    bool Key(int usage, bool down) override {
        Note((down ? "key down " : "key up ") + std::to_string(usage));
        return usage != 83;  // no keypad's NumLock on this keyboard
    }
    bool Character(uint32_t code, bool down) override {
        Note((down ? "char down " : "char up ") + std::to_string(code));
        return code < 0x100;
    }
    void Deliver() override { m_delivered.push_back(plat::FrameCount()); }
    bool AnswerBoxes(plat::BoxAnswer how) override {
        m_boxes = how;
        return true;
    }
    void Note(const std::string& what) { m_seen.push_back(std::to_string(plat::FrameCount()) + " " + what); }
    // What each frame sent was delivered before the next collected its events.
    void ExpectEachDeliveredInItsFrame() const {
        for (const std::string& seen : m_seen) {
            const uint64_t frame = std::stoull(seen);
            EXPECT_NE(std::find(m_delivered.begin(), m_delivered.end(), frame), m_delivered.end())
                << seen << " was not delivered in its frame";
        }
    }

    bool m_attachable = true;
    int m_focusAsked = 0;
    int m_x = 400, m_y = 300;  // where X put the pointer
    plat::BoxAnswer m_boxes = plat::BoxAnswer::Unanswered;
    std::vector<std::string> m_seen;
    std::vector<uint64_t> m_delivered;
};

// Under the X hand the verbs do what a hand does on the X server: the script
// waits for the window to take the keyboard; a click moves only when the
// pointer stands elsewhere (a second click in place presses with no move
// before it) and lets go where it pressed; a double click is two presses and
// releases; a key with Alt presses Alt's key around it; text is typed a
// character a frame; the wheel is buttons 4 and 5; a drag moves with the
// button held. Nothing is posted into the queue, and what a frame sent is
// delivered before the frame collects its events.
TEST_F(AutopilotRunTest, TheXHandPlaysTheVerbsAsAPlayersHandOnTheXServer) {
    RecordingHand hand;
    plat::ScopedInputHand scoped(hand);
    CAutopilot& pilot = Start(
        "hand x\nclick 120 45\nclick 120 45\ndclick 30 40\nkey Alt+1\ntype Hi\nwheel 30 40 -2\n"
        "drag 50 60 70 80\nrclick 70 80\nhand queue\nclick 5 6\n");
    Run(30);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed()) << qmtest::ReadAll(m_errors);
    EXPECT_EQ(hand.m_seen,
              (std::vector<std::string>{
                  "3 move 120 45",  "4 press 1",        "5 release 1",  // the click
                  "6 press 1",      "7 release 1",                      // in place: no move
                  "7 move 30 40",   "8 press 1",        "8 release 1",    "8 press 1",     "9 release 1",
                  "9 key down 226", "9 key down 30",    "10 key up 30",   "10 key up 226", "10 char down 72",
                  "10 char up 72",  "11 char down 105", "11 char up 105", "12 press 5",    "12 release 5",
                  "12 press 5",     "12 release 5",  // at 30 40 still
                  "13 move 50 60",  "14 press 1",       "15 move 54 64",  "16 move 70 80", "17 release 1",
                  "18 press 3",     "19 release 3"}));
    hand.ExpectEachDeliveredInItsFrame();
    // Only the queue's click, after "hand queue", was posted.
    const std::vector<SeenMessage> input = Input();
    ASSERT_EQ(input.size(), 3u);
    EXPECT_EQ(input[0].message, plat::WM_MOUSEMOVE);
    EXPECT_EQ(input[0].lParam, plat::MakeLParam(5, 6));
}

// A flick is a hand that presses as it arrives: the move and the press come
// in one frame (under the X hand, delivered together before that frame
// collects its events), the release a frame later; a flick onto the point
// the pointer stands on already is a press with no move at all.
TEST_F(AutopilotRunTest, AFlickPressesInTheFrameOfItsMove) {
    CAutopilot& pilot = Start("flick 10 20\nrflick 30 40 Shift\n");
    Run(5);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    const plat::LParam a = plat::MakeLParam(10, 20), b = plat::MakeLParam(30, 40);
    ExpectInput({
        {0, plat::WM_MOUSEMOVE, 0, a},
        {0, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, a},
        {1, plat::WM_LBUTTONUP, 0, a},
        {1, plat::WM_MOUSEMOVE, 0, b},
        {1, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, b},
        {2, plat::WM_RBUTTONUP, 0, b},
    });
}

TEST_F(AutopilotRunTest, TheXHandsFlickSendsItsMoveAndPressForOneFrame) {
    RecordingHand hand;
    plat::ScopedInputHand scoped(hand);
    CAutopilot& pilot = Start("hand x\nflick 120 45\nflick 120 45\nrflick 70 80\n");
    Run(12);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed()) << qmtest::ReadAll(m_errors);
    EXPECT_EQ(hand.m_seen, (std::vector<std::string>{"3 move 120 45", "3 press 1", "4 release 1", "4 press 1",
                                                     "5 release 1",  // in place: no move
                                                     "5 move 70 80", "5 press 3", "6 release 3"}));
    hand.ExpectEachDeliveredInItsFrame();
}

// Under the X hand a system box is its line on standard error and the run
// goes on; after "boxes click" the system's own box is shown too (here a
// recorder stands for it) and the hand is told to answer it. check-boxes
// counts both; "boxes" without the X hand fails.
TEST_F(AutopilotRunTest, TheXHandMeetsSystemBoxesAsLinesOrAnswersThemAsAPlayer) {
    RecordingHand hand;
    plat::ScopedInputHand scoped(hand);
    plat::ScopedMessageBoxRecorder system;
    CAutopilot& pilot = Start("hand x\nwait-frames 5\nboxes click\nwait-frames 5\ncheck-boxes 2\n");
    Run(5);
    EXPECT_EQ(plat::MessageBox("no way there", "Error"), plat::IDOK);
    EXPECT_TRUE(system.Boxes().empty()) << "a line only";
    Run(5);
    EXPECT_EQ(hand.m_boxes, plat::BoxAnswer::Click);
    plat::MessageBox("no way there either", "Error");
    ASSERT_EQ(system.Boxes().size(), 1u);
    EXPECT_EQ(system.Boxes()[0].text, "no way there either");
    Run(10);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed()) << qmtest::ReadAll(m_errors);
    m_pilot.reset();
    EXPECT_EQ(&plat::MessageBoxService(), &system) << "the service before comes back";

    Start("boxes enter\n");
    EXPECT_EQ(Run(5), kAutopilotFailedStatus);
    EXPECT_NE(qmtest::ReadAll(m_errors).find("hand x comes first"), std::string::npos);
}

// The X hand refuses a character its keyboard cannot type, and a window it
// cannot reach, naming the reason.
TEST_F(AutopilotRunTest, TheXHandFailsOnWhatItCannotDo) {
    RecordingHand hand;
    plat::ScopedInputHand scoped(hand);
    // é has its key, the euro sign none.
    Start("hand x\ntype \xc3\xa9\xe2\x82\xac\n");
    EXPECT_EQ(Run(20), kAutopilotFailedStatus);
    EXPECT_NE(qmtest::ReadAll(m_errors).find("no key that types U+8364"), std::string::npos);
    ASSERT_FALSE(hand.m_seen.empty());
    EXPECT_NE(hand.m_seen.front().find("char down 233"), std::string::npos);
    hand.m_attachable = false;
    Start("hand x\nclick 1 1\n");
    EXPECT_EQ(Run(5), kAutopilotFailedStatus);
    EXPECT_NE(qmtest::ReadAll(m_errors).find("the X hand cannot reach the main window: no X here"),
              std::string::npos);
}

// The wheel turns where the pointer stands: the pointer comes to the point
// and the notches follow in the same frame, towards the hand below 0.
TEST_F(AutopilotRunTest, TheWheelTurnsWhereThePointerStands) {
    CAutopilot& pilot = Start("wheel 10 20 -2\nwheel 30 40 1\n");
    Run(4);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    const plat::LParam a = plat::MakeLParam(10, 20), b = plat::MakeLParam(30, 40);
    ExpectInput({
        {0, plat::WM_MOUSEMOVE, 0, a},
        {0, plat::WM_MOUSEWHEEL, plat::WParam(uint16_t(int16_t(-2 * plat::WHEEL_DELTA))) << 16, a},
        {1, plat::WM_MOUSEMOVE, 0, b},
        {1, plat::WM_MOUSEWHEEL, plat::WParam(plat::WHEEL_DELTA) << 16, b},
    });
}

// Points of the picture are posted where the window shows them (the way in's
// 800 x 600 picture stretched 1.28 times over 1024 x 768); a window-move and
// a window-click give the window's own pixels, posted as they are.
TEST_F(AutopilotRunTest, PicturePointsGoWhereTheWindowShowsThemAndWindowPointsAsTheyAre) {
    m_world.m_stretch = 128;
    CAutopilot& pilot = Start("click 401 300\nwindow-move 100 50\nwindow-click 512 384\nmove 10 10\n");
    Run(8);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    const plat::LParam a = plat::MakeLParam(514, 384), b = plat::MakeLParam(512, 384);
    ExpectInput({
        {0, plat::WM_MOUSEMOVE, 0, a},
        {1, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, a},
        {2, plat::WM_LBUTTONUP, 0, a},
        {2, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(100, 50)},
        {3, plat::WM_MOUSEMOVE, 0, b},
        {4, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, b},
        {5, plat::WM_LBUTTONUP, 0, b},
        {5, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(13, 13)},
    });
}

// A fast hand's drag: its first move while held goes straight to the second
// point, far off the pressed one, then on to the end.
TEST_F(AutopilotRunTest, AFastDragsFirstHeldMoveGoesStraightToItsSecondPoint) {
    CAutopilot& pilot = Start("fast-drag 50 60 300 200 70 80\n");
    Run(6);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    const plat::LParam c = plat::MakeLParam(50, 60), d = plat::MakeLParam(70, 80);
    ExpectInput({
        {0, plat::WM_MOUSEMOVE, 0, c},
        {1, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, c},
        {2, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(300, 200)},
        {3, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, d},
        {4, plat::WM_LBUTTONUP, 0, d},
    });
}

// An item is dragged from its row in the shown bag as a player drags it: the
// pointer rests on the row, presses, moves with the button held and lets go
// at the point; an item out of sight ends the run.
TEST_F(AutopilotRunTest, DragsABagItemFromItsRowInTheShownBag) {
    m_world.m_bag = {2};
    m_world.m_shownWindow = "ItemInventoryWindow";
    CAutopilot& pilot = Start("drag-bag 2 400 250\n");
    Run(8);
    EXPECT_TRUE(pilot.IsDone());
    ExpectDrag(500, 250, 400, 250);
    m_world.m_shownWindow.clear();
    Start("drag-bag 2 400 250\n");
    EXPECT_EQ(Run(5), kAutopilotFailedStatus);
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 1 failed (no item of the bag's slot 2 in sight in the shown bag)\n");
}

// A bag row dragged onto a character: from the point to where the field
// shows him when the step begins; with him out of sight, the step does
// nothing and the script goes on.
TEST_F(AutopilotRunTest, DragsOntoACharacterWhereTheFieldShowsHim) {
    m_world.m_charPoints[700000] = {520, 240};
    CAutopilot& pilot = Start("drag-to-char 500 250 700000\ndrag-to-char 500 250 700001\n");
    Run(10);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_FALSE(pilot.HasFailed());
    ExpectDrag(500, 250, 520, 240);
}

// An item is carried from the bag: taken on the cursor, the mouse moved to
// the point, and let go there a frame later; waits on the bag and on the
// ground in between; an empty slot ends the run.
TEST_F(AutopilotRunTest, CarriesAnItemFromTheBagAndWaitsForItToLie) {
    CAutopilot& pilot = Start("wait-bag-item 0\ndrag-item 0 410 320\nwait-ground-items 1 500\nkey z\n");
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 0u);
    m_world.m_bag.insert(0);
    Run(3);
    EXPECT_EQ(m_world.m_taken, std::vector<int32_t>{0});
    EXPECT_EQ(pilot.NextStep(), 2u);
    const plat::LParam point = plat::MakeLParam(410, 320);
    std::vector<SeenMessage> seen = Input();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::WM_MOUSEMOVE);
    EXPECT_EQ(seen[0].lParam, point);
    EXPECT_EQ(m_world.m_letGo, std::vector<uint64_t>{seen[0].frame + 1});
    m_world.m_groundItems = 1;
    Run(3);
    EXPECT_TRUE(pilot.IsDone());

    m_world.m_bag.clear();
    CAutopilot& empty = Start("drag-item 4 10 10\n");
    EXPECT_EQ(Run(5), kAutopilotFailedStatus);
    EXPECT_TRUE(empty.HasFailed());
    EXPECT_EQ(qmtest::ReadAll(m_errors), "autopilot line 1 failed (no item in the bag's slot 4)\n");
}

// A slot the server empties (the item put into a storage, offered, sold):
// the run goes on once the bag no longer holds it, and fails with the slot
// named when it never empties.
TEST_F(AutopilotRunTest, WaitsForABagSlotToEmpty) {
    m_world.m_bag.insert(2);
    CAutopilot& pilot = Start("wait-bag-empty 2 5000\nkey z\n");
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 0u) << "the slot still holds its item";
    m_world.m_bag.erase(2);
    Run(2);
    EXPECT_EQ(pilot.NextStep(), 2u);

    m_world.m_bag.insert(2);
    CAutopilot& held = Start("wait-bag-empty 2 200\n");
    EXPECT_EQ(Run(100, 50), kAutopilotFailedStatus);
    EXPECT_TRUE(held.HasFailed());
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 1 failed (waited 200 ms for the bag's slot 2 to empty)\n");
}

TEST_F(AutopilotRunTest, WaitsForSceneWindowAndFramesAndLogsEachSceneWithItsFrame) {
    CAutopilot& pilot = Start("wait-scene 4\nwait-window LOGIN_WINDOW\nwait-frames 5\nkey Escape\n");
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 0u);
    m_world.m_scene = 6;
    Run(2);
    m_world.m_scene = 4;
    Run(2);
    EXPECT_EQ(pilot.NextStep(), 1u);
    // Shown at frame 7: the frames are counted from there.
    m_world.m_shownWindow = "LOGIN_WINDOW";
    Run(1);
    EXPECT_EQ(pilot.NextStep(), 2u);
    Run(10);
    EXPECT_TRUE(pilot.IsDone());
    const std::vector<SeenMessage> seen = Input();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, plat::WM_KEYDOWN);
    EXPECT_EQ(seen[0].frame, 12u);
    EXPECT_EQ(qmtest::ReadAll(m_log),
              "autopilot scene 65535 frame 0\nautopilot scene 6 frame 3\n"
              "autopilot scene 4 frame 5\n");
}

// A slow machine draws a short scene in fewer frames than a script paces its
// input with: the scene that began meanwhile and already gave way is the one
// waited on, but one that began before the last scene waited on is not.
TEST_F(AutopilotRunTest, ASceneThatBeganSinceTheLastSceneWaitedOnCountsThoughItHasGone) {
    CAutopilot& pilot = Start("wait-scene 65535\nwait-frames 5\nwait-scene 6\nwait-scene 6 300\n");
    Run(2);
    EXPECT_EQ(pilot.NextStep(), 1u);
    m_world.m_scene = 6;
    Run(2);
    m_world.m_scene = 4;
    Run(4);
    EXPECT_EQ(pilot.NextStep(), 3u) << "the intro's scene 6 began during the paced frames";
    EXPECT_EQ(Run(100, 10), kAutopilotFailedStatus) << "scene 6 has gone and has not begun again";
    EXPECT_EQ(qmtest::ReadAll(m_errors), "autopilot line 4 failed (waited 300 ms for the scene 6)\n");
}

// A busy machine may draw a frame a second: the frames that pace input take
// as long as they take, where a wait on a state runs out.
TEST_F(AutopilotRunTest, PacingFramesHaveNoTimeLimitOfTheirOwn) {
    CAutopilot& pilot = Start("wait-frames 90\nkey Enter\n");
    EXPECT_EQ(Run(95, 1000), -1);
    EXPECT_FALSE(pilot.HasFailed());
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_TRUE(qmtest::ReadAll(m_errors).empty());
}

TEST_F(AutopilotRunTest, AWaitPastItsLimitEndsTheLoopWithStatusThreeAndTheReason) {
    CAutopilot& pilot = Start("wait-frames 1\n\nwait-window LOGIN_WINDOW 500\nkey Enter\n");
    // Frames of 100 ms: the window never comes.
    EXPECT_EQ(Run(100, 100), kAutopilotFailedStatus);
    EXPECT_TRUE(pilot.HasFailed());
    EXPECT_TRUE(Input().empty());
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 3 failed (waited 500 ms for the window LOGIN_WINDOW)\n");
    // Nothing more is played.
    Run(3);
    EXPECT_TRUE(Input().empty());
}

TEST_F(AutopilotRunTest, TheSceneWaitFailsNamingTheScene) {
    Start("wait-scene 0 200\n");
    EXPECT_EQ(Run(100, 50), kAutopilotFailedStatus);
    EXPECT_EQ(qmtest::ReadAll(m_errors), "autopilot line 1 failed (waited 200 ms for the scene 0)\n");
}

TEST_F(AutopilotRunTest, APlayerMoveCountsFromWhereItStoodWhenTheClickWasPosted) {
    m_world.m_hasPlayer = true;
    m_world.m_playerX = 100;
    m_world.m_playerY = 50;
    CAutopilot& pilot = Start("click 300 200\nwait-player-moved 1000\nkey Space\n");
    Run(5);
    EXPECT_EQ(pilot.NextStep(), 1u);
    m_world.m_playerX = 101;
    Run(2);
    EXPECT_TRUE(pilot.IsDone());
    // Standing still past the limit fails the wait.
    CAutopilot& still = Start("wait-player-moved 300\n");
    EXPECT_EQ(Run(100, 100), kAutopilotFailedStatus);
    EXPECT_TRUE(still.HasFailed());
}

TEST_F(AutopilotRunTest, AScriptWaitEndsWhenTheScriptRunsOrFailsNamingIt) {
    CAutopilot& pilot = Start("wait-script Sparkle 1000\ndump sparkle.bmp\n");
    Run(5);
    EXPECT_EQ(pilot.NextStep(), 0u);
    m_world.m_runningScript = "Sparkle";
    Run(1);
    EXPECT_TRUE(pilot.IsDone());
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"sparkle.bmp"});
    m_world.m_runningScript.clear();
    Start("wait-script Sparkle 200\n");
    EXPECT_EQ(Run(100, 50), kAutopilotFailedStatus);
    EXPECT_EQ(qmtest::ReadAll(m_errors), "autopilot line 1 failed (waited 200 ms for the script Sparkle)\n");
}

TEST_F(AutopilotRunTest, DumpsSleepsAndQuitsAsTheUserCloses) {
    CAutopilot& pilot = Start("dump a.bmp\nsleep 300\ndump b.bmp\nquit\n");
    Run(2, 100);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    // The window's close ends the loop as a user's close does.
    EXPECT_EQ(Run(10, 100), 0);
    EXPECT_EQ(m_world.m_dumps, (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_TRUE(pilot.IsDone());
    const std::vector<SeenMessage> seen = Input();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::WM_CLOSE);
    EXPECT_EQ(seen[0].frame, 3u);  // 300 ms of 100 ms frames after the first dump
}

// A click's request still queued: the close comes once it has gone; a queue
// that never empties holds the close only as long as the limit.
TEST_F(AutopilotRunTest, AQuitWaitsForTheQueuedRequestsToLeave) {
    m_world.m_sendingUntil = 5;
    Start("quit\n");
    EXPECT_EQ(Run(20, 100), 0);
    const std::vector<SeenMessage> seen = Input();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::WM_CLOSE);
    EXPECT_EQ(seen[0].frame, 5u);
}

TEST_F(AutopilotRunTest, AQuitWaitsForTheQueueOnlyAsLongAsItsLimit) {
    m_world.m_sendingUntil = UINT64_MAX;
    Start("quit\n");
    EXPECT_EQ(Run(kQuitSendWaitMs / 100 + 10, 100), 0);
    const std::vector<SeenMessage> seen = Input();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].frame, kQuitSendWaitMs / 100);
}

TEST_F(AutopilotRunTest, AFrameTimeDrawsEveryLaterFrameOutToIt) {
    Start("frame-time 125\nwait-frames 4\nquit\n");
    const uint32_t start = m_clock.Milliseconds();
    // Frames of 10 ms each last 125 ms from the step on, as a slow machine draws them.
    EXPECT_EQ(Run(40, 10), 0);
    const uint32_t spent = m_clock.Milliseconds() - start;
    EXPECT_GE(spent, 4 * 125u);
    EXPECT_LT(spent, 6 * 125u);
}

TEST_F(AutopilotRunTest, AFrameTimeIsAllTheProgramsClockMovesAFrameHoweverLongItTook) {
    CAutopilot& pilot = Start("frame-time 125\nwait-frames 6\nquit\n");
    Run(1, 10);
    // Frames of 400 ms, as a busy machine draws them: the program sees 125 ms
    // go by each, while the run's own pacing keeps to the wall clock.
    const uint32_t seen = plat::timeGetTime(), wall = m_clock.Milliseconds();
    Run(3, 400);
    EXPECT_EQ(plat::timeGetTime() - seen, 3 * 125u);
    EXPECT_GE(m_clock.Milliseconds() - wall, 3 * 400u);
    EXPECT_EQ(Run(10, 10), 0);
    EXPECT_TRUE(pilot.IsDone());
}

// With a frame time set, a wait's limit is the program's clock: frames of a
// busy machine's 400 ms do not run out a limit that frames of 125 ms would
// reach, and a wait with the same limit and the program's frames runs out.
TEST_F(AutopilotRunTest, AFrameTimesWaitsRunOutOnTheProgramsClock) {
    CAutopilot& slow = Start("frame-time 125\nwait-window LOGIN_WINDOW 1000\n");
    Run(5, 400);  // 2 s of the wall clock, 625 ms of the program's
    EXPECT_FALSE(slow.HasFailed());
    EXPECT_EQ(Run(10, 400), kAutopilotFailedStatus);
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 2 failed (waited 1000 ms for the window LOGIN_WINDOW)\n");
    // Without a frame time the same limit is the wall clock's.
    CAutopilot& plain = Start("wait-window LOGIN_WINDOW 1000\n");
    EXPECT_EQ(Run(5, 400), kAutopilotFailedStatus);
    EXPECT_TRUE(plain.HasFailed());
}

TEST_F(AutopilotRunTest, AFrameTimeIsUndoneWithTheRun) {
    Start("frame-time 125\n");
    Run(1, 10);
    EXPECT_NE(&plat::Clock(), static_cast<plat::IClock*>(&m_clock));
    Start("quit\n");
    EXPECT_EQ(&plat::Clock(), static_cast<plat::IClock*>(&m_clock));
}

// While the start logo runs, each frame moves the program's clock a step;
// once the title has come, the clock runs with the wall clock again from
// where the logo left it, never back, and it is undone with the run.
TEST_F(AutopilotRunTest, ALogoTimeMovesTheClockOnlyWhileTheLogoShows) {
    m_world.m_scene = SCENE_START;
    CAutopilot& pilot = Start("logo-time 250\nwait-scene 4 60000\n");
    Run(2, 10);
    uint32_t seen = plat::timeGetTime();
    Run(4, 10);
    EXPECT_EQ(plat::timeGetTime() - seen, 4 * 250u);
    // Frames slower than the step move the clock by what they took.
    Run(1, 400);
    seen = plat::timeGetTime();
    Run(3, 400);
    EXPECT_EQ(plat::timeGetTime() - seen, 3 * 400u);
    m_world.m_scene = SCENE_TITLE;
    Run(2, 10);
    EXPECT_TRUE(pilot.IsDone());
    seen = plat::timeGetTime();
    const uint32_t wall = m_clock.Milliseconds();
    Run(3, 10);
    EXPECT_EQ(plat::timeGetTime() - seen, m_clock.Milliseconds() - wall);
    EXPECT_GE(seen - wall, 4 * 240u) << "the logo's lead is kept";
    Start("quit\n");
    EXPECT_EQ(&plat::Clock(), static_cast<plat::IClock*>(&m_clock));
}

// The way in's fades pass at the step a frame; what comes between them, and
// every effect once the field plays its map again, keeps the wall clock's
// pace. A fade-time given in the field waits for the field to go.
TEST_F(AutopilotRunTest, AFadeTimeMovesTheClockOnlyWhileTheWayInFades) {
    m_world.m_scene = SCENE_GAME;
    m_world.m_fieldPlaying = true;
    CAutopilot& pilot = Start("fade-time 250\nwait-scene 4 60000\nwait-map-ready 60000\n");
    struct Phase {
        const char* what;
        uint32_t scene;
        bool fading, effect, fieldPlaying;
        uint32_t msPerFrame;  // the clock's move a frame of 10 ms
    };
    const Phase phases[] = {
        {"the field before it goes", SCENE_GAME, false, false, true, 10},
        {"the field fading out", SCENE_GAME, true, false, true, 250},
        {"the title shown", SCENE_TITLE, false, false, false, 10},
        {"the title fading out", SCENE_TITLE, true, false, false, 250},
        {"the character list waiting for the world", SCENE_CONNECT, false, false, false, 10},
        {"the field waiting for its map", SCENE_GAME, true, false, false, 250},
        {"the new map's shatter", SCENE_GAME, false, true, true, 250},
    };
    for (const Phase& p : phases) {
        m_world.m_scene = p.scene;
        m_world.m_fading = p.fading;
        m_world.m_effect = p.effect;
        m_world.m_fieldPlaying = p.fieldPlaying;
        Run(1, 10);
        const uint32_t seen = plat::timeGetTime();
        Run(4, 10);
        EXPECT_EQ(plat::timeGetTime() - seen, 4 * p.msPerFrame) << p.what;
    }
    m_world.m_effect = false;
    Run(2, 10);
    EXPECT_TRUE(pilot.IsDone());
    // The way in is over: a zoom in the field runs on the wall clock, and
    // the clock keeps its lead.
    m_world.m_effect = true;
    Run(1, 10);
    const uint32_t seen = plat::timeGetTime();
    Run(4, 10);
    EXPECT_EQ(plat::timeGetTime() - seen, 40u);
    EXPECT_GE(plat::timeGetTime() - m_clock.Milliseconds(), 3 * 4 * 240u) << "the fades' lead is kept";
    Start("quit\n");
    EXPECT_EQ(&plat::Clock(), static_cast<plat::IClock*>(&m_clock));
}

// The lead the logo and the fades give the program's clock is not the
// run's: a wait's limit and a sleep are the wall clock's.
TEST_F(AutopilotRunTest, AWaitsLimitStaysOnTheWallClockWhileTheFadesPass) {
    m_world.m_fading = true;
    CAutopilot& pilot = Start("fade-time 250\nwait-window LOGIN_WINDOW 1000\nsleep 500\n");
    Run(50, 10);
    EXPECT_EQ(qmtest::ReadAll(m_errors), "");
    m_world.m_shownWindow = "LOGIN_WINDOW";
    Run(2, 10);
    EXPECT_FALSE(pilot.IsDone()) << "the sleep ended on the program's clock";
    Run(50, 10);
    EXPECT_TRUE(pilot.IsDone());
}

TEST_F(AutopilotRunTest, ADumpWaitsForTheScreenFadeButNotForever) {
    m_world.m_fading = true;
    CAutopilot& pilot = Start("dump a.bmp\n");
    Run(3, 100);
    EXPECT_TRUE(m_world.m_dumps.empty());
    m_world.m_fading = false;
    Run(1, 100);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(pilot.IsDone());
    // A fade that never ends holds the dump no longer than the limit.
    m_world.m_fading = true;
    Start("dump b.bmp\n");
    Run(int(kDumpFadeWaitMs / 500) + 2, 500);
    EXPECT_EQ(m_world.m_dumps, (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

// The map and the screen effects are waited on until they held for a whole
// shown frame: a dump right after reads a frame that has them.
TEST_F(AutopilotRunTest, TheMapAndTheScreenEffectsAreWaitedOnForAWholeFrame) {
    CAutopilot& pilot = Start("wait-map-ready\ndump a.bmp\nwait-no-screen-effect\ndump b.bmp\n");
    m_world.m_effect = true;
    Run(3);
    m_world.m_fieldPlaying = true;
    Run(3);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the shatter still falls";
    m_world.m_effect = false;
    Run(1);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "no frame was shown without it yet";
    Run(1);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    // A zoom that starts again holds the second dump.
    m_world.m_effect = true;
    Run(3);
    EXPECT_EQ(m_world.m_dumps.size(), 1u);
    m_world.m_effect = false;
    Run(3);
    EXPECT_EQ(m_world.m_dumps, (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_TRUE(pilot.IsDone());
    // A map that never becomes ready fails the run at the wait's limit.
    m_world.m_fieldPlaying = false;
    Start("wait-map-ready 300\nquit\n");
    EXPECT_EQ(Run(50), kAutopilotFailedStatus);
    rewind(m_errors);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, m_errors), nullptr);
    EXPECT_NE(std::string(line).find("the field's map to be ready"), std::string::npos) << line;
}

// A wait for a new map that follows an input holds on the old map, ready as
// it is, until the server's answer has begun a change; then on the new map.
TEST_F(AutopilotRunTest, ANewMapIsWaitedOnFromTheChangeAfterTheInput) {
    m_world.m_fieldPlaying = true;
    CAutopilot& pilot = Start("click 5 5\nwait-map-change 2000\ndump a.bmp\n");
    Run(10);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the old map is ready, but no change has begun";
    m_world.m_mapChanging = true;
    m_world.m_fieldPlaying = false;
    m_world.m_fading = true;
    Run(3);
    m_world.m_mapChanging = false;
    m_world.m_fieldPlaying = true;
    Run(3);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the new map still fades in";
    m_world.m_fading = false;
    Run(3);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(pilot.IsDone());
    // wait-map-ready takes the map as it is.
    CAutopilot& ready = Start("click 5 5\nwait-map-ready 2000\n");
    Run(5);
    EXPECT_TRUE(ready.IsDone());
    // A change that never comes fails the run at the limit.
    Start("click 5 5\nwait-map-change 300\nquit\n");
    EXPECT_EQ(Run(60), kAutopilotFailedStatus);
    EXPECT_NE(qmtest::ReadAll(m_errors).find("a map change to begin"), std::string::npos);
}

// A field script's end is waited on for a whole shown frame: what it left
// (its end report sent, the player freed) is in the frame a dump reads.
TEST_F(AutopilotRunTest, TheEndOfAnEventIsWaitedOnForAWholeFrame) {
    m_world.m_event = true;
    CAutopilot& pilot = Start("wait-event-over\ndump a.bmp\n");
    Run(5);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the field script still runs";
    m_world.m_event = false;
    Run(1);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "no frame was shown without it yet";
    Run(1);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(pilot.IsDone());
    m_world.m_event = true;
    Start("wait-event-over 300\nquit\n");
    EXPECT_EQ(Run(50), kAutopilotFailedStatus);
    EXPECT_NE(qmtest::ReadAll(m_errors).find("the event to end"), std::string::npos);
}

// A wait for an event or a skill use to end that follows an input waits for
// one to have begun: in the frames before the server's answer starts it none
// runs, and that is not its end. One under way at the input counts; without
// an input the wait is on the state alone.
TEST_F(AutopilotRunTest, AnEndWaitedOnAfterAnInputWaitsForItsBeginning) {
    struct Case {
        const char* wait;
        void (*begin)(FakeWorld&, bool);
        const char* reason;
    };
    const Case cases[] = {
        {"wait-event-over", [](FakeWorld& w, bool on) { w.m_event = on; }, "an event to begin and end"},
        {"wait-use-over", [](FakeWorld& w, bool on) { w.m_useEntries = on ? 1 : -1; },
         "a use to begin and end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        CAutopilot& pilot = Start((std::string("click 5 5\n") + c.wait + " 1000\ndump a.bmp\n").c_str());
        m_world.m_dumps.clear();
        Run(10);
        EXPECT_TRUE(m_world.m_dumps.empty()) << "nothing has begun since the click";
        c.begin(m_world, true);
        Run(3);
        EXPECT_TRUE(m_world.m_dumps.empty()) << "it runs";
        c.begin(m_world, false);
        Run(5);
        EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
        EXPECT_TRUE(pilot.IsDone());

        // Under way when the key goes down: its end is waited on.
        c.begin(m_world, true);
        CAutopilot& under = Start((std::string("key Enter\n") + c.wait + " 1000\n").c_str());
        Run(3);
        c.begin(m_world, false);
        Run(5);
        EXPECT_TRUE(under.IsDone());
        EXPECT_FALSE(under.HasFailed());

        // No input: nothing was asked to begin.
        CAutopilot& alone = Start((std::string(c.wait) + " 1000\n").c_str());
        Run(5);
        EXPECT_TRUE(alone.IsDone());

        Start((std::string("click 5 5\n") + c.wait + " 300\n").c_str());
        EXPECT_EQ(Run(60), kAutopilotFailedStatus);
        EXPECT_NE(qmtest::ReadAll(m_errors).find(c.reason), std::string::npos);
    }
}

// A ring of icons that opens over some frames is waited on until its icons
// stood still for a whole shown frame: the dump and the click after it find
// them at their places. Its icons stand together at its centre for frames
// before the opening moves them (a busy machine draws frames within the
// same milliseconds): that is not still.
TEST_F(AutopilotRunTest, AWindowIsWaitedOnUntilItsChildrenStandStill) {
    CAutopilot& pilot = Start("wait-still RING\ndump a.bmp\n");
    Run(3);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the ring is not shown";
    m_world.m_shownWindow = "RING";
    m_world.m_opening = true;
    m_world.m_windowPlaces = {400, 300, 400, 300, 400, 300};
    Run(4);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the ring has not begun to open";
    for (int32_t radius = 10; radius <= 50; radius += 10) {
        m_world.m_opening = radius < 50;
        m_world.m_windowPlaces = {400, 300, 400 + radius, 300, 400, 300 - radius};
        Run(1);
        EXPECT_TRUE(m_world.m_dumps.empty()) << "the icons still move out at radius " << radius;
    }
    Run(1);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "they stood still for one frame only";
    Run(1);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(pilot.IsDone());
    m_world.m_shownWindow.clear();
    Start("wait-still RING 300\nquit\n");
    EXPECT_EQ(Run(50), kAutopilotFailedStatus);
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 1 failed (waited 300 ms for the window to stand still RING)\n");
}

TEST_F(AutopilotRunTest, AFailedDumpEndsTheRun) {
    m_world.m_dumpWorks = false;
    CAutopilot& pilot = Start("dump /no/such/folder/a.bmp\nquit\n");
    EXPECT_EQ(Run(5), kAutopilotFailedStatus);
    EXPECT_TRUE(pilot.HasFailed());
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 1 failed (cannot write the frame to /no/such/folder/a.bmp)\n");
}

// A followed script: steps added later are played with their own line
// numbers, and from the follow step on each step done, the frames and the
// windows shown, moved and hidden are logged (nothing before it), a window of
// its own marked apart from a part of one.
TEST_F(AutopilotRunTest, AFollowedScriptPlaysAddedStepsAndLogsStepsFramesAndWindows) {
    m_world.m_topWindows = {{"SKILL_WINDOW", 10, 20, 30, 40, true}};
    CAutopilot& pilot = Start("wait-frames 2\nfollow\n");
    Run(5);
    EXPECT_TRUE(pilot.IsFollowing());
    EXPECT_TRUE(pilot.IsDone());
    std::vector<AutopilotStep> more;
    std::string error;
    ASSERT_TRUE(ReadAutopilotScript("# more\nkey Tab\n\nsleep 0\n", &more, &error, 3)) << error;
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].line, 4);
    pilot.AddSteps(std::move(more));
    m_world.m_topWindows = {{"SKILL_WINDOW", 11, 20, 30, 40, true}, {"SKILL_WIN_LVUP_BUTTON", 0, 0, 5, 5}};
    m_world.m_event = true;
    Run(3);
    EXPECT_TRUE(pilot.IsDone());
    m_world.m_topWindows.clear();
    m_clock.Advance(300);
    Run(1);
    const std::string log = qmtest::ReadAll(m_log);
    EXPECT_EQ(log.find("autopilot done 1 "), std::string::npos) << log;
    for (const char* line :
         {"autopilot done 2 frame 2\n", "autopilot shown SKILL_WINDOW 10 20 30 40 top\n",
          "autopilot done 4 frame ", "autopilot done 6 frame ",
          "autopilot hidden SKILL_WINDOW 10 20 30 40 top\nautopilot shown SKILL_WINDOW 11 20 30 40 top\n"
          "autopilot shown SKILL_WIN_LVUP_BUTTON 0 0 5 5\n",
          "autopilot hidden SKILL_WINDOW 11 20 30 40 top\nautopilot hidden SKILL_WIN_LVUP_BUTTON 0 0 5 5\n",
          " event 1 ms "})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

TEST_F(AutopilotRunTest, TheEndOfTheScriptLeavesTheProgramRunning) {
    CAutopilot& pilot = Start("key Tab\n");
    EXPECT_EQ(Run(50), -1);
    EXPECT_TRUE(pilot.IsDone());
}

// ---- In the running program ----

class AutopilotProgramTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        InstallGlobalFactories();
    }
    void TearDown() override {
        unsetenv("QM_INPUT_SCRIPT");
        ProgramFixture::TearDown();
    }
    int RunWithScript(const std::string& script) {
        const std::string path = m_dir.Path() + "/script.txt";
        std::ofstream(path) << script;
        setenv("QM_INPUT_SCRIPT", path.c_str(), 1);
        plat::SetCommandLine("/USE_SERVER 1 /WINDOW");
        plat::CloseAfterFrames(2000);  // in case the script does not end it
        return AutopilotExitStatus(RunApplication());
    }
};

TEST_F(AutopilotProgramTest, TheProgramPlaysTheScriptAndItsQuitEndsIt) {
    EXPECT_EQ(RunWithScript("wait-scene 65535 20000\nwait-frames 3\nquit\n"), EXIT_NORMAL);
    EXPECT_LT(plat::FrameCount(), 1000u);  // ended by the script
    EXPECT_EQ(GetRunningAutopilot(), nullptr);
    EXPECT_EQ(plat::PumpHookCount(), 0u);
}

// The running program reads the lines added to a followed script's file, a
// line once it is whole: the quit written after the start ends it.
TEST_F(AutopilotProgramTest, TheProgramPlaysLinesAddedToAFollowedScript) {
    const std::string path = m_dir.Path() + "/script.txt";
    int written = 0;
    const int hook = plat::AddPumpHook([&path, &written] {
        if (written == 0 && plat::FrameCount() >= 20)
            std::ofstream(path, std::ios::app) << "wait-frames 3\nqu";
        if (written == 1 && plat::FrameCount() >= 40) std::ofstream(path, std::ios::app) << "it\n";
        if ((written == 0 && plat::FrameCount() >= 20) || (written == 1 && plat::FrameCount() >= 40))
            ++written;
    });
    EXPECT_EQ(RunWithScript("wait-scene 65535 20000\nfollow\n"), EXIT_NORMAL);
    plat::RemovePumpHook(hook);
    EXPECT_GE(plat::FrameCount(), 40u);
    EXPECT_LT(plat::FrameCount(), 1000u);  // ended by the added quit
}

TEST_F(AutopilotProgramTest, AFailedWaitOrABadScriptEndsTheProgramWithStatusThree) {
    EXPECT_EQ(RunWithScript("wait-scene 65535 20000\nwait-window NO_SUCH_WINDOW 1\n"),
              kAutopilotFailedStatus);
    EXPECT_LT(plat::FrameCount(), 1000u);
    plat::ResetMessageQueue();
    EXPECT_EQ(RunWithScript("wait-scene 65535\nfly away\n"), kAutopilotFailedStatus);
    EXPECT_LT(plat::FrameCount(), 10u);
    plat::ResetMessageQueue();
    // A later run without a failure has the run's own status again.
    EXPECT_EQ(RunWithScript("quit\n"), EXIT_NORMAL);
}

// The field's waits (a hit, a character there and gone) and the click on a
// shown box's OK, pressed at the button's middle and let go a frame later;
// with no such box shown the run ends.
TEST_F(AutopilotRunTest, WaitsForAHitAndACharacterAndClicksTheOkOfAShownBox) {
    m_world.m_chars = {500000};
    CAutopilot& pilot = Start(
        "wait-player-hit\nwait-char 500000\nwait-char-gone 500000\nwait-ok MESSAGE_BOX\n"
        "click-ok MESSAGE_BOX\n");
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 0u);
    m_world.m_hits = 1;
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 2u) << "the keeper is there";
    m_world.m_chars.clear();
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 3u) << "no box with an OK is shown yet";
    EXPECT_TRUE(Input().empty());
    m_world.m_shownBox = "MESSAGE_BOX";
    Run(4);
    EXPECT_TRUE(pilot.IsDone());
    const std::vector<SeenMessage> seen = Input();
    ASSERT_EQ(seen.size(), 3u);
    const plat::LParam point = plat::MakeLParam(300, 280);
    EXPECT_EQ(seen[1].message, plat::WM_LBUTTONDOWN);
    EXPECT_EQ(seen[1].lParam, point);
    EXPECT_EQ(seen[1].frame, seen[0].frame + 1) << "the pointer rests a frame on the button";
    EXPECT_EQ(seen[2].message, plat::WM_LBUTTONUP);
    EXPECT_EQ(seen[2].frame, seen[1].frame + 1);

    m_world.m_shownBox.clear();
    CAutopilot& none = Start("click-ok MESSAGE_BOX\n");
    EXPECT_EQ(Run(5), kAutopilotFailedStatus);
    EXPECT_TRUE(none.HasFailed());
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 1 failed (no message box MESSAGE_BOX with an OK button is shown)\n");
}

// A character that walks to a tile is waited on until it stands there for a
// whole shown frame: neither its absence, another tile nor the frame it
// arrives on ends the wait; one that never comes fails naming the tile.
TEST_F(AutopilotRunTest, WaitsForACharacterToStandOnATileForAWholeFrame) {
    CAutopilot& pilot = Start("wait-char-at 700000 17 16\ndump a.bmp\n");
    Run(3);
    m_world.m_charTiles[700000] = {16, 16};
    Run(3);
    m_world.m_charTiles[700001] = {17, 16};
    Run(3);
    EXPECT_EQ(pilot.NextStep(), 0u) << "another character stands there";
    m_world.m_charTiles[700000] = {17, 16};
    Run(1);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "no frame was shown with it there yet";
    Run(1);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(pilot.IsDone());

    m_world.m_charTiles.erase(700000);
    Start("wait-char-at 700000 17 16 300\nquit\n");
    EXPECT_EQ(Run(50), kAutopilotFailedStatus);
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 1 failed (waited 300 ms for the character 700000 to stand on 17,16)\n");
}

// The skill use's waits (its hits come, then land, then the use ends) and the
// frame's pixels: a wait holds until enough show, a check fails at once
// outside its counts; a use with another count of entries fails its wait.
TEST_F(AutopilotRunTest, WaitsForAUsesHitsAndThePixelsAndChecksThePixels) {
    CAutopilot& pilot = Start(
        "wait-use-hits 3 3 1000\nwait-pixels 10 20 30 40 FF4531~12 5 1000\ncheck-pixels 0 0 800 600 F7F3F7 0 "
        "0\n"
        "wait-use-over 1000\ncheck-pixels 0 0 800 600 F7F3F7 0 0\n");
    Run(2);
    EXPECT_EQ(pilot.NextStep(), 0u) << "no use holds hits";
    m_world.m_useEntries = 3;
    m_world.m_useLanded = 2;
    Run(2);
    EXPECT_EQ(pilot.NextStep(), 0u) << "two of three landed";
    m_world.m_useLanded = 3;
    m_world.m_pixels = 4;
    Run(2);
    EXPECT_EQ(pilot.NextStep(), 1u) << "four pixels of five";
    EXPECT_EQ(m_world.m_counted.front(), (std::array<int32_t, 6>{10, 20, 30, 40, 0xFF4531, 12}));
    m_world.m_pixels = 0;
    Run(1);
    EXPECT_EQ(pilot.NextStep(), 1u);
    m_world.m_pixels = 5;
    m_world.m_counted.clear();
    Run(2);
    EXPECT_EQ(m_world.m_counted.size(), 2u) << "the wait, then the check";
    EXPECT_TRUE(pilot.HasFailed()) << "five pixels where none may be";
    EXPECT_EQ(qmtest::ReadAll(m_errors),
              "autopilot line 3 failed (0 to 0 pixels of F7F3F7~0 at 0,0 800x600 (5))\n");
    EXPECT_NE(qmtest::ReadAll(m_log).find("autopilot use 3004805 entries 3 landed 3 frame "),
              std::string::npos);

    // Gone for good: none in three frames in a row. A blink that leaves two
    // frames without them and comes back starts the count again.
    m_world.m_pixels = 5;
    CAutopilot& gone = Start("wait-gone 10 20 30 40 DEAA42 3 1000\ncheck-pixels 0 0 1 1 F7F3F7 0 9\n");
    Run(3);
    EXPECT_EQ(gone.NextStep(), 0u);
    m_world.m_pixels = 0;
    Run(2);
    m_world.m_pixels = 5;
    Run(1);
    m_world.m_pixels = 0;
    Run(2);
    EXPECT_EQ(gone.NextStep(), 0u) << "two frames without them, twice";
    Run(2);
    EXPECT_TRUE(gone.IsDone());
    EXPECT_FALSE(gone.HasFailed());

    m_world.m_pixels = 0;
    CAutopilot& over = Start("wait-use-over 1000\ncheck-pixels 0 0 800 600 F7F3F7 0 0\n");
    Run(3);
    EXPECT_EQ(over.NextStep(), 0u) << "the use holds its hits";
    m_world.m_useEntries = -1;
    Run(1);
    EXPECT_TRUE(over.IsDone());
    EXPECT_FALSE(over.HasFailed());

    // The miss words count from the last input.
    m_world.m_misses = 2;
    CAutopilot& misses = Start("click 5 5\nwait-frames 2\ncheck-misses 1\n");
    Run(1);
    m_world.m_misses = 3;
    Run(4);
    EXPECT_TRUE(misses.IsDone());
    EXPECT_FALSE(misses.HasFailed());
    Start("click 5 5\nwait-frames 2\ncheck-misses 0\n");
    Run(1);
    m_world.m_misses = 4;
    EXPECT_EQ(Run(4), kAutopilotFailedStatus);
    EXPECT_NE(
        qmtest::ReadAll(m_errors).find("failed (1 miss words over the player since the last input, not 0)"),
        std::string::npos);

    // A use of another skill is not the one waited for; the next use of it is.
    m_world.m_useEntries = 1;
    CAutopilot& next = Start("wait-use-skill 3004551 1000\ndump a.bmp\n");
    m_world.m_dumps.clear();
    Run(3);
    EXPECT_TRUE(m_world.m_dumps.empty()) << "the use held is of 3004805";
    m_world.m_useSkill = 3004551;
    Run(3);
    EXPECT_EQ(m_world.m_dumps, std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(next.IsDone());
    m_world.m_useSkill = 3004805;

    Start("wait-use-hits 3 3\n");
    EXPECT_EQ(Run(3), kAutopilotFailedStatus);
    EXPECT_NE(qmtest::ReadAll(m_errors).find("failed (the use of skill 3004805 holds 1 entries, not 3)"),
              std::string::npos);
}

}  // namespace
