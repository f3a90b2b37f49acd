// Platform-internal: the SDL window behind the main window, for the display
// code that presents frames into it, and what the message queue and the edit
// controls tell each other. Not for game code.
#pragma once

#include "platform/window.h"

struct SDL_Window;

namespace plat::detail {

// The SDL window system, the one in use unless another is installed.
IWindowSystem& SdlWindowSystem();

// The SDL window of the main window; null when there is none or the window
// system in use is not SDL's.
SDL_Window* NativeMainWindow();

// SDL's video drivers that show nothing to anyone ("dummy", "offscreen"),
// by name, any case; false for null.
bool IsHeadlessVideoDriver(const char* name);

// The status the program ends with when its display goes away.
inline constexpr int kDisplayLostStatus = 1;
// After SDL's video starts on X: a lost display connection ends the program
// at once with kDisplayLostStatus and one line on standard error, instead of
// Xlib's exit, whose handlers would have SDL wait on the dead connection.
void WatchDisplayLoss();

// A new window handle (the main window's and the edit controls' come from one count).
WindowHandle NewWindowHandle();
// The edit controls' side of the message queue (platform/edit_control.cpp):
// the procedure of a control (null for anything else), replacing it, the end
// of one control or of all of them (the main window's end), and forgetting
// them (ResetMessageQueue).
WindowProc EditControlProc(WindowHandle window);
WindowProc SetEditControlProc(WindowHandle window, WindowProc proc);
void DestroyEditControl(WindowHandle window);
void DestroyAllEditControls();
void ForgetEditControls();

}  // namespace plat::detail
