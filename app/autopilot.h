// The autopilot: with QM_INPUT_SCRIPT=<file> the program plays a script of
// input and waits, one line a step: a verb and its arguments ("click 400
// 300", "wait-window LOGIN_WINDOW 5000"). The verbs are the rows of one
// table (CAutopilot::Verbs(), app/autopilot.cpp), each with its arguments,
// how they are read, what the step does and its line in docs/autopilot.md,
// which lists them all (a test holds the page to the table).
//
// Blank lines and lines starting with '#' are skipped. Every wait has a time
// limit (MS, else kDefaultWaitMs; on the program's clock once a frame-time is
// set, else the wall clock); a wait that runs out or a dump that fails
// ends the program with exit status 3 and the reason on standard error. The
// end of the script leaves the program running. Input goes through the
// platform message queue as the window's own events do; each change of the
// running scene is logged with its frame on standard output.
//
// Under the X hand the same verbs are what a player's hand does on the X
// server, and SDL reads them as a player's devices: the pointer goes to a
// step's point only where it does not stand already (X reports no move for a
// hand at rest), so a second click in place is a press with no move before
// it; the press comes a frame after the pointer came (a flick's in the
// same frame), the release a frame later where the press was; a double click is press, release and press in
// one frame (SDL counts the double click) and the release a frame later; a
// drag's moves carry the held button; the wheel's notches are presses of
// buttons 4 (away) and 5 (towards); a key is its own key code (a modifier
// named with it is its own key, pressed first and let go last); typed text is
// a character a frame, each its key (with Shift where the keyboard needs
// it). Points are the drawn picture's, as for the queue, and the hand adds
// the window's place on the screen. A message box of the system is then a
// line on standard error, as without a display, and from a "boxes click" or
// "boxes enter" on also the system's box, which the hand answers.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/input_hand.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/window.h"

enum class AutopilotOp {
    WaitScene,
    WaitWindow,
    WaitHidden,
    WaitPlayerMoved,
    WaitFrames,
    WaitMapReady,
    WaitNoScreenEffect,
    WaitMapChange,
    WaitScript,
    WaitEventOver,
    WaitStill,
    WaitFade,
    Key,
    Type,
    Move,
    Click,
    RightClick,
    Flick,
    RightFlick,
    Wheel,
    DoubleClick,
    Drag,
    FastDrag,
    WindowMove,
    WindowClick,
    WaitBagItem,
    WaitBagEmpty,
    WaitGroundItems,
    DragItem,
    DragBag,
    DragToChar,
    WaitPlayerHit,
    WaitChar,
    WaitCharGone,
    WaitCharAt,
    ClickOk,
    WaitOk,
    WaitUseHits,
    WaitUseSkill,
    WaitUseOver,
    CheckMisses,
    WaitPixels,
    WaitNoPixels,
    WaitGone,
    CheckPixels,
    Dump,
    Sleep,
    FrameTime,
    LogoTime,
    FadeTime,
    Hand,
    Boxes,
    CheckBoxes,
    Quit,
    Follow,
};

struct AutopilotStep {
    AutopilotOp op = AutopilotOp::Quit;
    int line = 0;                // in the script, from 1
    std::string text;            // window identifier, script name, key name, typed text, file
    int32_t x = 0, y = 0;        // a point (of the picture, or the window's), a tile, a rectangle's corner
    int32_t w = 0, h = 0;        // a rectangle's size
    int32_t toX = 0, toY = 0;    // where a drag or a carried item ends
    int32_t viaX = 0, viaY = 0;  // a fast drag's first held move
    // The verb's number: a scene kind, frames, a bag slot, items, the
    // wheel's notches, misses, boxes, milliseconds, a use's entries, the
    // hand (1 the X hand) or how boxes are answered (plat::BoxAnswer).
    int32_t number = 0;
    uint32_t id = 0;            // a character's or a skill's
    int key = 0;                // a key's USB HID usage
    uint32_t colour = 0;        // of pixels counted (0xRRGGBB)
    int32_t tolerance = 0;      // of each of its channels
    int32_t low = 0, high = 0;  // the count of pixels (wait: at least low); a use's hits landed (low)
    uint8_t heldKey = 0;        // the virtual key of a modifier held with a key, click or move
    uint32_t limitMs = 0;       // of a wait
};

class CAutopilot;
struct AutopilotArgs;

// A verb of the scripts: its name, its arguments and its line as
// docs/autopilot.md gives them, how a line's arguments are read into a step
// (the reason when they are no step) and what the step does each tick until
// it is done (true: the next step may run).
struct AutopilotVerb {
    // The step gives input: the next step runs a frame later.
    static constexpr unsigned kInput = 1;
    // Its points are the drawn picture's, or the window's own pixels.
    static constexpr unsigned kPicturePoints = 2;
    static constexpr unsigned kWindowPoints = 4;

    const char* name;
    const char* args;
    const char* doc;
    AutopilotOp op;
    unsigned flags;
    std::string (*read)(const AutopilotArgs& args, AutopilotStep* step);
    bool (*run)(CAutopilot& pilot, const AutopilotStep& step);
};

// A verb as docs/autopilot.md lists it.
struct AutopilotVerbDoc {
    std::string name, args, doc;
};
std::vector<AutopilotVerbDoc> AutopilotVerbDocs();

inline constexpr uint32_t kDefaultWaitMs = 60000;
// The limit of a wait-frames without one: frames that pace input never run
// out (a program that stops drawing them is ended by the run's own limit).
inline constexpr uint32_t kNoWaitLimitMs = UINT32_MAX;
// The ticks a modifier named by a click or move stays held.
inline constexpr int kHeldKeyTicks = 3;
// The ticks a modifier named by a drag stays held: its press, its two moves
// and its release.
inline constexpr int kHeldKeyDragTicks = 5;
// The longest a dump waits for a screen fade to finish.
inline constexpr uint32_t kDumpFadeWaitMs = 5000;
// How long a quit waits for the queued requests to leave, on the wall clock.
inline constexpr uint32_t kQuitSendWaitMs = 10000;
inline constexpr int kAutopilotFailedStatus = 3;

// Reads a script. False with "line N: reason" in *error for the first line
// that is not a step.
// FIRSTLINE numbers the text's first line (a followed script's added lines).
bool ReadAutopilotScript(std::string_view text, std::vector<AutopilotStep>* steps, std::string* error,
                         int firstLine = 1);

// The USB HID usage of a key name ("Enter", "Escape", "Tab", "Space",
// "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", the
// arrows "Up" "Down" "Left" "Right", "F1" to "F12", letters and digits); 0
// for a name it does not know. Case does not matter.
int AutopilotKeyUsage(std::string_view name);

// A shown window, as a followed script logs it.
struct AutopilotWindowPlace {
    std::string name;
    int32_t x = 0, y = 0, w = 0, h = 0;
    // A window of the top-level list (what Escape may close), as opposed to
    // the buttons, bars and boxes that stand inside one.
    bool top = false;
    bool operator==(const AutopilotWindowPlace&) const = default;
};

// What the runner asks of the running program.
class IAutopilotWorld {
public:
    virtual ~IAutopilotWorld() = default;
    // The kind of the running scene; false while there is none.
    virtual bool CurrentScene(uint32_t* kind) = 0;
    virtual bool IsWindowShown(const std::string& name) = 0;
    // Where the own character stands; false while there is none.
    virtual bool PlayerPosition(int32_t* x, int32_t* y) = 0;
    // The map tile the own character stands on (the nearest one on its way);
    // false while there is none.
    virtual bool PlayerTile(int32_t* x, int32_t* y) {
        (void)x;
        (void)y;
        return false;
    }
    // Where the field shows the map tile on the screen (the camera stops at
    // the map's edges, so the own character's tile is not always in the
    // middle); false without a map.
    virtual bool TileScreenPoint(int32_t tileX, int32_t tileY, int32_t* x, int32_t* y) {
        (void)tileX;
        (void)tileY;
        (void)x;
        (void)y;
        return false;
    }
    // A runner of the named script is running.
    virtual bool IsScriptRunning(const std::string& name) = 0;
    // Writes the last shown frame; false when there is none or it cannot be written.
    virtual bool DumpFrame(const std::string& path) = 0;
    // A point of the drawn picture to the window's pixel that shows it (the
    // way in's 800 x 600 picture is stretched over a larger window).
    virtual void PictureToWindow(int32_t* /*x*/, int32_t* /*y*/) {}
    // The running scene's screen fade has not finished (a dump waits for it).
    virtual bool IsScreenFading() { return false; }
    // A screen effect runs: the fade, a map change, the new map's shatter or the zoom.
    virtual bool IsScreenEffectRunning() { return IsScreenFading(); }
    // The field plays on a loaded map with the own character in it.
    virtual bool IsFieldPlaying() { return false; }
    // The field is changing its map: between a map change's fade-out and the
    // new map's fade-in, or on its way in with no map yet.
    virtual bool IsMapChanging() { return false; }
    // A field script or a visual event runs.
    virtual bool IsEventRunning() { return false; }
    // The places of the shown window with the identifier and of its shown
    // children, in one order; false while it is not shown.
    virtual bool WindowPlaces(const std::string& name, std::vector<int32_t>* places) = 0;
    // The shown window with the identifier is still opening (a ring of icons
    // whose opening has not ended, or not yet begun): standing where it stood
    // a frame before, it is not yet still.
    virtual bool IsWindowOpening(const std::string& name) = 0;
    // Whether the own character's bag holds an item in the slot.
    virtual bool HasBagItem(int32_t slot) = 0;
    // The items lying on the map's ground (-1 without a map).
    virtual int32_t GroundItems() = 0;
    // The bag's item in the slot begins a drag on the cursor; false when
    // there is none.
    virtual bool TakeBagItem(int32_t slot) = 0;
    // The middle of the row of the bag's item in the slot in the shown bag
    // window; false when the window is not shown or the row is out of sight.
    virtual bool BagItemPoint(int32_t slot, int32_t* x, int32_t* y) = 0;
    // The cursor lets go of what it holds, where the mouse is.
    virtual void LetGo() = 0;
    // The hit reactions the own character has begun (0 without one).
    virtual uint32_t PlayerHitReactions() = 0;
    // The character with the id is on the field.
    virtual bool HasChar(uint32_t id) = 0;
    // The tile the character with the id stands on; false without it or while
    // it is between tiles (on its way).
    virtual bool CharTile(uint32_t id, int32_t* x, int32_t* y) = 0;
    // The screen point in the middle of the body of the character with the
    // id, as the field shows him; false without him or out of sight.
    virtual bool CharScreenPoint(uint32_t /*id*/, int32_t* /*x*/, int32_t* /*y*/) { return false; }
    // The screen point in the middle of the OK button of the shown message
    // box with the identifier; false when none is shown.
    virtual bool OkButtonPoint(const std::string& name, int32_t* x, int32_t* y) = 0;
    // The own character's skill use that holds the server's hits: its skill,
    // the record's entries and those landed; false without one.
    virtual bool UseHits(uint32_t* skill, int32_t* entries, int32_t* landed) = 0;
    // The miss words shown over the own character (0 without one).
    virtual uint32_t PlayerMissWords() = 0;
    // The pixels of the colour (0xRRGGBB, as a dump writes it; each channel
    // within the tolerance) in the rectangle of the last shown frame; -1
    // without a frame.
    virtual int32_t CountFramePixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                                     int32_t tolerance) = 0;
    // Requests are queued on a connection and have not all left yet (one
    // leaves a frame).
    virtual bool IsSendingRequests() { return false; }
    // The shown top windows, in the window manager's order.
    virtual void ShownWindows(std::vector<AutopilotWindowPlace>* /*windows*/) {}
};

// Plays the steps, one call a frame (a pump hook of the message queue).
class CAutopilot {
public:
    CAutopilot(std::vector<AutopilotStep> steps, IAutopilotWorld& world, FILE* log, FILE* errors);

    // The verbs, in the order docs/autopilot.md lists them.
    static const std::vector<AutopilotVerb>& Verbs();
    // Reads one line (its first word a verb) into *step; the reason when it
    // is not a step.
    static std::string ReadStep(std::string_view line, AutopilotStep* step);

    // Logs a change of scene, posts what a step posted the frame before is
    // still owed (key and button releases), then runs steps until one waits or
    // has posted input. A failure posts the quit with kAutopilotFailedStatus.
    void Tick();
    // Which hand gives the input: the queue's (messages posted, the default)
    // or the X hand (plat::GetInputHand()).
    bool UsesXHand() const { return m_xHand; }

    bool HasFailed() const { return m_failed; }
    bool IsDone() const { return m_next >= m_steps.size() && m_release == Release::None; }
    size_t NextStep() const { return m_next; }
    // A follow step ran: steps added to the script's file are played as they come.
    bool IsFollowing() const { return m_following; }
    void AddSteps(std::vector<AutopilotStep> steps);

    ~CAutopilot();
    CAutopilot(const CAutopilot&) = delete;
    CAutopilot& operator=(const CAutopilot&) = delete;

private:
    // The key state the game reads: the modifier a step holds, over what was
    // installed before.
    class CHeldKeys : public plat::IKeyState {
    public:
        bool IsKeyDown(uint8_t virtualKey) override;
        plat::IKeyState* m_under = nullptr;
        uint8_t m_key = 0;
    };
    void HoldKey(uint8_t virtualKey, int ticks = kHeldKeyTicks);
    // The step of the tick, then what the X hand sent delivered.
    void TickSteps();
    // The pointer moved to the point (the picture's, or the window's for a
    // window step), with the left button held or not, by the hand in use.
    // The hand the pointer and the buttons go through (the X hand or the queue's).
    plat::IInputHand& Hand() const;
    void SendMove(int32_t x, int32_t y, bool held);
    // A button pressed or released at the point (the hand's: where the pointer stands).
    void SendButton(bool right, bool down, int32_t x, int32_t y);
    // The X hand's key; false (and the step failed) for a key it has not.
    bool SendKey(const AutopilotStep& step, int hidUsage, bool down);
    // The program's clock from the frame-time step on: it moves by the frame
    // time at each frame, whatever the machine took to draw it, so that a
    // timed effect spans as many frames on a busy machine as on a quiet one.
    // Its Sleep is the real clock's.
    class CFrameClock : public plat::IClock {
    public:
        uint32_t Milliseconds() override { return uint32_t(m_micros.load() / 1000); }
        uint64_t PerfCounter() override { return m_micros.load(); }
        uint64_t PerfFrequency() override { return 1000000; }
        void Sleep(uint32_t ms) override { m_real->Sleep(ms); }
        plat::IClock* m_real = nullptr;
        std::atomic<uint64_t> m_micros{0};
    };
    // The program's clock from the logo-time or fade-time step on: the wall
    // clock and the lead the start logo's frames, and those of the way in's
    // fades, were moved on by. While one of those shows, each frame moves it
    // at least its step; after, it keeps the same lead, so that time runs on
    // from there without a jump back.
    class CLeadClock : public plat::IClock {
    public:
        uint32_t Milliseconds() override { return m_real->Milliseconds() + uint32_t(m_aheadMs); }
        uint64_t PerfCounter() override {
            return m_real->PerfCounter() + m_aheadMs * m_real->PerfFrequency() / 1000;
        }
        uint64_t PerfFrequency() override { return m_real->PerfFrequency(); }
        void Sleep(uint32_t ms) override { m_real->Sleep(ms); }
        plat::IClock* m_real = nullptr;
        uint64_t m_aheadMs = 0;
    };
    // Installs the lead clock (once; not under a frame-time's clock).
    void InstallLeadClock();
    // The lead clock's frame: it moves the clock on to at least the step
    // since the last frame while the start logo shows (logo-time), or while
    // a scene fades, the field waits for its map or its shatter falls
    // (fade-time), and ends each of the two once what it passes is over:
    // the logo gone, or the field playing its map again with no screen
    // effect once it was away or under one since the step.
    void MoveLeadClock();
    // The wall clock the run's own pacing is measured by.
    uint32_t RealMs() const {
        if (m_leadClock.m_real) return m_leadClock.m_real->Milliseconds();
        return m_clockInstalled ? m_clock.m_real->Milliseconds() : plat::timeGetTime();
    }
    // The clock a wait's limit is measured by: the wall clock, or the
    // program's from the frame-time step on. What such a run waits for
    // comes after as many frames however slowly they are drawn, and a frame
    // lasts at least its time, so the program's clock never gives a wait
    // less of the wall clock than the limit says, and a busy machine's slow
    // frames cannot run it out.
    uint32_t WaitClockMs() const {
        return m_clockInstalled ? uint32_t(m_clock.m_micros.load() / 1000) : RealMs();
    }
    void SetFrameTime(uint32_t ms);

    // True when the step is done and the next may run in the same frame.
    bool Run(const AutopilotStep& step);
    static const AutopilotVerb* VerbOf(AutopilotOp op);
    // What the verbs of more than a few lines do (the table calls them).
    bool RunWaitScene(const AutopilotStep& step);
    bool RunWaitPlayerMoved(const AutopilotStep& step);
    bool RunWaitStill(const AutopilotStep& step);
    bool RunWaitUseHits(const AutopilotStep& step);
    bool RunWaitUseSkill(const AutopilotStep& step);
    bool RunPixels(const AutopilotStep& step);
    bool RunKey(const AutopilotStep& step);
    bool RunType(const AutopilotStep& step);
    bool RunFlick(const AutopilotStep& step, bool right);
    bool RunWheel(const AutopilotStep& step);
    bool RunHand(const AutopilotStep& step);
    bool RunBoxes(const AutopilotStep& step);
    bool RunLeadTime(const AutopilotStep& step);
    // The field plays its map with no screen effect.
    bool IsMapReady();
    bool Wait(const AutopilotStep& step, bool reached, const char* what);
    // The same for a state that must hold on two ticks running, so that the
    // frame shown between them (the one a dump or a pixel check reads) has it.
    bool WaitHeld(const AutopilotStep& step, bool reached, const char* what);
    // What is owed to the next frame: a key's or a button's release (the key's
    // usage, or the button's point), or the press of a click, a double click
    // or a drag at the point the pointer came to, and a drag's moves.
    enum class Release {
        None,
        Key,
        Press,
        RightPress,
        DoublePress,
        DragPress,
        DragStart,
        Button,
        RightButton,
        Held,
        DragMove
    };
    // The pointer moved to the point now; the press (`press`) goes down there
    // a frame later, as a player's hand rests before it presses.
    void PointAt(int32_t x, int32_t y, Release press);
    void Fail(const AutopilotStep& step, const std::string& reason);
    // Notes where the own character stands, its hit reactions and whether an
    // event and a use run (an input is posted).
    void NotePlayer();
    // Notes an event or a use under way in this frame.
    void NoteUnderWay();

    std::vector<AutopilotStep> m_steps;
    IAutopilotWorld& m_world;
    FILE* m_log;
    FILE* m_errors;
    size_t m_next = 0;
    bool m_failed = false;
    // The lead clock, the logo's and the fades' steps a frame (0: none) and
    // the wall clock's time of the frame before.
    CLeadClock m_leadClock;
    uint32_t m_logoStepMs = 0;
    uint32_t m_fadeStepMs = 0;
    uint32_t m_leadFrameMs = 0;
    // The fades' way has begun since the fade-time step: the field was away,
    // or under a screen effect (its end, with the field playing, ends it).
    bool m_fadeWayBegun = false;
    // The scene last logged.
    bool m_sceneKnown = false;
    uint32_t m_scene = 0;
    std::vector<uint32_t> m_scenesBegun;  // since the last scene waited on
    // The step under way: when it started (ms and frame).
    bool m_started = false;
    uint32_t m_startMs = 0;
    uint32_t m_startWaitMs = 0;  // by WaitClockMs
    uint64_t m_startFrame = 0;
    bool m_heldLastTick = false;  // a WaitHeld's state held on the tick before
    int64_t m_goneSince = -1;     // a wait-gone's first frame of the run without the colour (-1: none)
    // A wait-still's window places on the tick before, when it was shown.
    std::vector<int32_t> m_places;
    bool m_placesKnown = false;
    Release m_release = Release::None;
    int32_t m_releaseX = 0, m_releaseY = 0;  // where a button goes up (a drag's end)
    int m_releaseKey = 0;                    // a key's usage
    uint8_t m_releaseHeld = 0;               // and its held modifier
    int32_t m_pressX = 0, m_pressY = 0;      // where the pointer came to be pressed
    // A fast drag's first held move goes here, not a few pixels on from the press.
    bool m_fastDrag = false;
    int32_t m_firstMoveX = 0, m_firstMoveY = 0;
    // Where the own character stood when the last input was posted.
    bool m_playerKnown = false;
    int32_t m_playerX = 0, m_playerY = 0;
    // The own character's hit reactions when the last input was posted.
    uint32_t m_hitsAtInput = 0;
    // And the miss words shown over it.
    uint32_t m_missesAtInput = 0;
    // Whether an input was posted, and whether an event (a field script, a
    // visual event) and a skill use of the own character ran at it or since:
    // a wait for one to end that follows an input waits for it to have begun,
    // since none runs in the frames before the server's answer starts it.
    bool m_inputPosted = false;
    bool m_eventSinceInput = false;
    // Whether the field has changed its map since the last input.
    bool m_mapChangeSinceInput = false;
    bool m_useSinceInput = false;
    // The pointer's points of the step under way are the window's pixels
    // (window-move, window-click), not the picture's.
    bool m_windowPixels = false;
    // A pointer message's point: the picture's point where the window shows
    // it, in the window's pixels, unless the step gave window pixels.
    plat::LParam PointerAt(int32_t x, int32_t y) const;
    // A held modifier and the ticks it has left; installed from the first hold on.
    CHeldKeys m_keys;
    bool m_keysInstalled = false;
    int m_heldTicks = 0;
    // Each frame lasts at least this long from the frame-time step on (0: as
    // fast as the program draws); when the last frame began (wall clock), and
    // the program's clock while one is set.
    uint32_t m_frameMs = 0;
    uint32_t m_frameStartMs = 0;
    CFrameClock m_clock;
    bool m_clockInstalled = false;
    // A followed script's log: the frames drawn and the shown top windows.
    void LogFollowed();
    bool m_following = false;
    uint32_t m_beatMs = 0;
    std::vector<AutopilotWindowPlace> m_shown;
    // The X hand from a "hand x" step on ("hand queue" back to the queue's).
    bool m_xHand = false;
    plat::IInputHand* m_hand = nullptr;
    bool m_handSent = false;  // this tick: delivered at its end
    int m_handHeldUsage = 0;  // a modifier key the X hand holds for a click, move or drag
    size_t m_typed = 0;       // a type step's bytes typed so far
    // The system's message boxes under the X hand: each its line on standard
    // error, as without a display, so that a run neither hangs on a box nor
    // misses it; from a "boxes click" or "boxes enter" on, also the system's
    // box itself, shown on the X server, which the hand answers as a player.
    class CHandBoxes : public plat::IMessageBoxService {
    public:
        int Show(std::string_view caption, std::string_view text, unsigned type) override;
        FILE* m_errors = stderr;
        bool m_answered = false;
        plat::IMessageBoxService* m_under = nullptr;  // the service that shows the box
        uint32_t m_shown = 0;                         // boxes met
    };
    CHandBoxes m_boxes;
    bool m_boxesInstalled = false;
    plat::IMessageBoxService* m_boxesBefore = nullptr;
};

// Reads QM_INPUT_SCRIPT when it is set and runs it from the program's start
// objects on (installed by InstallGlobalFactories).
void InstallAutopilot();
// The exit status of the program: kAutopilotFailedStatus after a failed
// script, else the run's own.
int AutopilotExitStatus(int runStatus);
// The running autopilot (null without a script).
CAutopilot* GetRunningAutopilot();
