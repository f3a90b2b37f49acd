// The autopilot: with QM_INPUT_SCRIPT=<file> the program plays a script of
// input and waits, one line a step:
//
//   wait-scene K [MS]        until the running scene is of kind K, or one of
//                            kind K has begun since the last wait-scene
//   wait-window NAME [MS]    until the window with the identifier is shown
//   wait-hidden NAME [MS]    until it is not shown (or is no more)
//   wait-player-moved [MS]   until the own character stands elsewhere than
//                            when the last input was posted
//   wait-frames N [MS]       until N more frames have run (for pacing input:
//                            a check waits on the state it needs instead);
//                            no time limit unless MS is given
//   wait-map-ready [MS]      until the field is playing on its map with the
//                            own character, the map change and every screen
//                            effect over, for a whole shown frame (the map
//                            it has now: it waits for no change)
//   wait-map-change [MS]     the same on a map the field changed to since the
//                            last input: after an input, a map change (or
//                            the way into the field) has begun since it
//   wait-no-screen-effect [MS]
//                            until no screen effect runs (the scene's fade,
//                            a map change, the shatter of a new map, the
//                            zoom) for a whole shown frame
//   wait-script NAME [MS]    until a runner of the named script runs
//   wait-still NAME [MS]     until the shown window with the identifier and
//                            its shown children stand where they stood a
//                            frame before, for a whole shown frame (a ring
//                            of icons has opened)
//   wait-event-over [MS]     until no field script or visual event runs (a
//                            field script that ended has sent its end
//                            report), for a whole shown frame
//   key NAME                 a key pressed and, a frame later, released;
//                            "Alt+1" (Shift+, Ctrl+) holds the modifier with
//                            it (its key state as below, and on the messages)
//   type TEXT                the rest of the line typed as text (UTF-8)
//   move X Y [KEY]           the mouse moved to the point (what it points at
//                            is known to the field a frame later)
//   click X Y [KEY]          the mouse moved to the point, and a frame later
//                            (the pointer rested there) the left button
//                            pressed, released a frame after that
//   rclick X Y [KEY]         the same with the right button
//   flick X Y [KEY]          the mouse moved to the point and the left button
//                            pressed there in the same frame (no frame between
//                            the move and the press), released a frame later
//   rflick X Y [KEY]         the same with the right button
//                            KEY: Alt, Shift or Ctrl held from the step until
//                            three frames later (the key state the game reads,
//                            no key message)
//   dclick X Y               the mouse moved to the point, and a frame later a
//                            double click there: press, release and the double
//                            click, and a frame after that the release
//   drag X1 Y1 X2 Y2         the mouse moved to the first point, a frame later
//                            the left button pressed there, a frame later the
//                            mouse moved 4 pixels right and down, a frame
//                            later moved (held) to the second point, and a
//                            frame after that released there
//   drag X1 Y1 X2 Y2 KEY     the same with Alt, Shift or Ctrl held from the
//                            step until the release
//   drag-to-char X Y ID      a drag (as drag) from the point to the middle of
//                            the body of the character with the id, where
//                            the field shows him when the step begins (a
//                            bag row dropped on a player); nothing when he
//                            is not in sight
//   wait-bag-item SLOT [MS]  until the own character's bag holds an item in
//                            the slot
//   wait-ground-items N [MS] until N items lie on the map's ground
//   wait-player-hit [MS]     until the own character has begun a hit
//                            reaction since the last input was posted
//   wait-char ID [MS]        until the character with the id is on the field
//   wait-char-gone ID [MS]   until it is no longer there
//   wait-char-at ID X Y [MS] until the character with the id stands still on
//                            the tile X,Y for a whole shown frame
//   wait-ok NAME [MS]        until the shown message box with the identifier
//                            has its OK button (a box that only says to wait
//                            has none)
//   click-ok NAME            a click (as click X Y) on the middle of the OK
//                            button of the shown message box with the
//                            identifier
//   drag-bag SLOT X Y        a drag (as drag X1 Y1 X2 Y2) from the row of the
//                            bag's item in the slot, in sight in the shown
//                            bag window, to the point
//   drag-item SLOT X Y       the bag's item in the slot taken on the cursor
//                            (as a press on it in the inventory takes it),
//                            the mouse moved to the point and, a frame later,
//                            the item let go there (as the button's release
//                            lets it go)
//   wait-use-hits E L [MS]   until the own character's skill use holds the
//                            server's hits, E entries, and L of them have
//                            landed; a use with another count of entries
//                            fails at once. Logs "autopilot use SKILL
//                            entries E landed L frame F"
//   wait-use-over [MS]       until the own character holds no server hits of
//                            a skill use (its use has ended)
//   check-misses N           the miss words shown over the own character
//                            since the last input are N, else it fails
//   wait-pixels X Y W H RRGGBB N [MS]
//                            until the last shown frame holds at least N
//                            pixels of the colour (as a dump writes it) in the
//                            rectangle; RRGGBB~T counts every colour whose
//                            channels are each within T of it
//   wait-no-pixels X Y W H RRGGBB N [MS]
//                            until it holds at most N such pixels (what was
//                            shown has gone)
//   wait-gone X Y W H RRGGBB FRAMES [MS]
//                            until FRAMES shown frames in a row hold none
//                            (what blinks before it goes has gone for good)
//   check-pixels X Y W H RRGGBB LOW HIGH
//                            the last shown frame holds LOW to HIGH pixels
//                            of the colour in the rectangle, else it fails
//   hand x                   the rest of the script plays through the X hand
//                            (plat::GetInputHand(): XTest on the X server the
//                            window is on), once the window has the keyboard
//                            (the hand gives it the focus, as a window manager
//                            gives it to the window a player clicked)
//   hand queue               back to posting messages (the default)
//   dump FILE.bmp            the last shown frame written to the file
//   sleep MS                 nothing for MS milliseconds
//   quit                     the main window closed as the user closes it, once
//                            the requests queued have left (at most 10 s)
//   follow                   the script goes on as lines are added to its file
//                            (a driver writes one step at a time); from here
//                            each step done is logged "autopilot done LINE
//                            frame F", the frames drawn "autopilot frame F
//                            event E" about four times a second (E 1 while a
//                            field script or visual event runs), each window
//                            shown or hidden "autopilot shown NAME X Y W H",
//                            "autopilot hidden NAME X Y W H", ending " top"
//                            for a window of its own rather than a part of
//                            one (a window moved is hidden where it stood and
//                            shown anew)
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
// it; the press comes a frame after the pointer came, the release a frame
// later where the press was; a double click is press, release and press in
// one frame (SDL counts the double click) and the release a frame later; a
// drag's moves carry the held button; the wheel's notches are presses of
// buttons 4 (away) and 5 (towards); a key is its own key code (a modifier
// named with it is its own key, pressed first and let go last); typed text is
// a character a frame, each its key (with Shift where the keyboard needs
// it). Points are the drawn picture's, as for the queue, and the hand adds
// the window's place on the screen. A message box is then a line on standard
// error, as without a display.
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
    Quit,
    Follow,
};

struct AutopilotStep {
    AutopilotOp op = AutopilotOp::Quit;
    int line = 0;               // in the script, from 1
    std::string text;           // window identifier, script name, key name, typed text, file
    int32_t a = 0, b = 0;       // scene kind, frame count, key usage, point, sleep
    int32_t c = 0, d = 0;       // a drag's second point; a rectangle's size; the wheel's steps
    int32_t e = 0, f = 0;       // a fast drag's end (its first held move goes to c, d)
    uint32_t colour = 0;        // of pixels counted (0xRRGGBB)
    int32_t tolerance = 0;      // of each of its channels
    int32_t low = 0, high = 0;  // the count of pixels (wait: at least low)
    uint8_t heldKey = 0;        // the virtual key of a modifier held with a key, click or move
    uint32_t limitMs = 0;       // of a wait
};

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
    int32_t m_releaseA = 0, m_releaseB = 0;  // a key's: its usage and held modifier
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
    // Under the X hand a message box is a line on standard error, as without
    // a display: a run cannot click the system's box, and must not hang on it.
    plat::ConsoleMessageBox m_consoleBoxes{stderr};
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
