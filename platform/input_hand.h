// A hand on the main window through the window system: the pointer moved and
// the buttons and keys pressed on the system's own input devices, so that
// the program receives them as it receives a player's (its window system's
// events, the system's key codes, its double clicks), not as messages put
// into its queue. The system's hand is the X hand: the XTest extension of the
// X server the main window is on (SDL's x11 video driver), loaded at run time
// (libX11, libXtst); a test installs a hand of its own.
#pragma once
#include <cstdint>
#include <string>

#include "platform/seam.h"

namespace plat {

// How a hand answers the system's message boxes (shown as windows of their
// own on its window system, while the program waits for them): not at all,
// by a click on the box's first button, or by the Enter key.
enum class BoxAnswer { Unanswered, Click, Enter };

class IInputHand {
public:
    virtual ~IInputHand() = default;
    // Takes hold of the main window: true once input can be sent to it;
    // false, with the reason in *why, when it cannot (no window, another
    // window system, no XTest).
    virtual bool Attach(std::string* why) = 0;
    // Gives the main window the keyboard, as a window manager does for the
    // window a player clicked; true once the window has it.
    virtual bool Focus() = 0;
    // Where the pointer stands, in the main window's pixels; false when it
    // is not known.
    virtual bool Pointer(int* x, int* y) = 0;
    // The pointer moved to a point of the main window (its pixels). Where it
    // stands there already the system reports no move, as for a hand at rest.
    virtual void Move(int x, int y) = 0;
    // A button pressed or released where the pointer stands: 1 left, 2
    // middle, 3 right, 4 and 5 the wheel turned one notch away and towards.
    virtual void Button(int button, bool down) = 0;
    // A key of the keyboard by its USB HID usage (224 to 231 the modifiers:
    // Ctrl, Shift, Alt, ... left then right); false when the keyboard has none.
    virtual bool Key(int hidUsage, bool down) = 0;
    // The key that types the character (a Unicode code point), with Shift
    // held around it when the keyboard needs it, pressed or released; false
    // when no key of the keyboard types it.
    virtual bool Character(uint32_t codePoint, bool down) = 0;
    // What was sent has reached the program's window system: its next
    // collection of events (the next frame) takes all of it.
    virtual void Deliver() = 0;
    // From now on each message box the system shows is answered so, as a
    // player's hand answers it; false when the hand cannot answer boxes.
    virtual bool AnswerBoxes(BoxAnswer /*how*/) { return false; }
    // A box the system shows (through X11) has the keyboard: the hand
    // answers it as AnswerBoxes said, or leaves it to the player. Called on
    // a helper thread, with the helper's own connection to the X server (an
    // Xlib Display*) and the box's window, while the program waits for the box.
    virtual void ActOnSystemBox(void* /*display*/, unsigned long /*window*/) {}
};

// The queue's hand: what it does goes into the program's own message queue
// as the window system's translation puts a player's input there (the
// messages of the main window, in its pixels), each move and press with the
// buttons and modifiers the hand holds. Attach and Focus need only the main
// window; Deliver has nothing to do (the next frame reads the queue).
IInputHand& TheQueueHand();

// The hand in use: the X hand unless a test installed another (never null).
IInputHand* GetInputHand();
void SetInputHand(IInputHand* hand);  // null restores the X hand
using ScopedInputHand = ScopedInstall<GetInputHand, SetInputHand>;

// The USB HID usages of the modifier keys a hand presses.
inline constexpr int kHidLeftCtrl = 224;
inline constexpr int kHidLeftShift = 225;
inline constexpr int kHidLeftAlt = 226;

}  // namespace plat
