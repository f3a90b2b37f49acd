/*
 * Runs the client's windows without a real display system: input calls queue scripted messages,
 * and a frame dispatches them and then runs the input and window managers. The input calls share
 * one posting helper that stamps the current frame count, so what is posted between two frames
 * arrives together, in the next one. The driver swaps the global managers for its own while it
 * lives, so drivers must be destroyed in reverse order of creation.
 */
#include "tests/support/window_driver.h"

#include "core/draw_object.h"
#include "core/main_window.h"
#include "platform/window.h"

namespace qmtest {

// The held object, shape, tooltip and drop count survive this reset.
void FakeCursor::ResetWindowState(int32_t mouseX, int32_t mouseY) {
    m_overWindow = false;
    m_windowLayer = -1;
    m_text.clear();
    m_textColour = 0xFFFFFF;
    m_mouseX = mouseX;
    m_mouseY = mouseY;
}

// A second object offered during a hold is ignored, so the first stays held. Null ends the drag
// and counts a drop, but just when the held object still exists; the weak reference is cleared
// either way.
void FakeCursor::SetPointedObject(CDragObject* object) {
    if (object) {
        if (!m_held) m_held.Assign(object);
        return;
    }
    if (CDragObject* held = GetHeldObject()) {
        held->EndDrag();
        ++m_drops;
    }
    m_held.Assign(nullptr);
}

// Lets go without EndDrag and without counting a drop, unlike SetPointedObject with null.
void FakeCursor::DropIfHeld(CDrawObject* object) {
    if (object && m_held.Get() == object) m_held.Assign(nullptr);
}

void FakeCursor::SetText(const char* text, uint32_t colour) {
    m_text = text ? text : "";
    m_textColour = colour;
}

// The old managers are saved in the initializers, and the scripted clock, keys and window system
// are members already in place here. The globals are set before the main window is created,
// because its procedure feeds the input manager.
WindowDriver::WindowDriver(int width, int height) : m_oldInput(g_pInputMgr), m_oldMgr(g_pWindowMgr) {
    plat::ResetMessageQueue();
    m_input.Init(width, height);
    g_pInputMgr = &m_input;
    g_pWindowMgr = &m_mgr;
    // The keyboard is the game's, as when the program starts: a text box of
    // an earlier test that had it without a manager to give it back to (a
    // picture test's window drawn on its own) does not keep it.
    g_textFocus = false;
    CreateMainWindow(width, height, false);
}

WindowDriver::~WindowDriver() {
    // The windows go while the manager is still the one they know.
    m_mgr.Release();
    // The scripted window system is still installed here; the scoped members restore the former
    // one after this body ends.
    plat::DestroyWindow(plat::GetMainWindow());
    plat::ResetMessageQueue();
    g_pWindowMgr = m_oldMgr;
    g_pInputMgr = m_oldInput;
}

void WindowDriver::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    m_system.PostAtFrame(plat::FrameCount(), message, wParam, lParam);
}

void WindowDriver::MoveTo(int32_t x, int32_t y) {
    Post(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(x, y));
}

void WindowDriver::Arrive(int32_t x, int32_t y) {
    // Compares with what the input manager has already received. A MoveTo still queued is not
    // seen, so a Press right after it moves again and runs a frame, which also delivers everything
    // queued before.
    if (m_input.m_mouseX == x && m_input.m_mouseY == y) return;
    MoveTo(x, y);
    if (m_restFrame)
        m_restFrame();
    else
        Frame();
}

void WindowDriver::Press(int button, int32_t x, int32_t y) {
    Arrive(x, y);
    Post(button == 0 ? plat::WM_LBUTTONDOWN : plat::WM_RBUTTONDOWN, 0, plat::MakeLParam(x, y));
}

void WindowDriver::Release(int button, int32_t x, int32_t y) {
    Post(button == 0 ? plat::WM_LBUTTONUP : plat::WM_RBUTTONUP, 0, plat::MakeLParam(x, y));
}

void WindowDriver::Click(int button, int32_t x, int32_t y) {
    Press(button, x, y);
    Release(button, x, y);
}

// Calls MoveTo instead of Arrive, so no frame runs in between: move, press and release all reach
// the same frame.
void WindowDriver::Flick(int button, int32_t x, int32_t y) {
    MoveTo(x, y);
    Post(button == 0 ? plat::WM_LBUTTONDOWN : plat::WM_RBUTTONDOWN, 0, plat::MakeLParam(x, y));
    Release(button, x, y);
}

void WindowDriver::DoubleClick(int button, int32_t x, int32_t y) {
    Click(button, x, y);
    Post(button == 0 ? plat::WM_LBUTTONDBLCLK : plat::WM_RBUTTONDBLCLK, 0, plat::MakeLParam(x, y));
    Release(button, x, y);
}

void WindowDriver::Wheel(int32_t x, int32_t y, int notches) {
    // The notch count sits in the high word as a signed 16-bit value. With a WHEEL_DELTA of 120,
    // one notch back is -120, or 0xFF88, giving 0xFF880000; the unsigned casts stop the sign from
    // spreading into the upper half of a 64-bit wParam.
    Post(plat::WM_MOUSEWHEEL, uintptr_t(uint32_t(uint16_t(int16_t(notches * plat::WHEEL_DELTA))) << 16),
         plat::MakeLParam(x, y));
}

void WindowDriver::Key(uint8_t scanCode, uint8_t virtualKey, bool extended) {
    Post(plat::WM_KEYDOWN, virtualKey, plat::MakeKeyLParam(scanCode, extended, false, false));
}

void WindowDriver::KeyUp(uint8_t scanCode, uint8_t virtualKey, bool extended) {
    Post(plat::WM_KEYUP, virtualKey, plat::MakeKeyLParam(scanCode, extended, false, true));
}

void WindowDriver::Chars(const std::string& codePageText) {
    // The cast keeps bytes above 0x7F positive: 0xE9 stays 0xE9 where char is signed. The 1 is the
    // repeat count.
    for (char c : codePageText) Post(plat::WM_CHAR, uint8_t(c), 1);
}

void WindowDriver::Type(const std::string& utf8) {
    m_system.TypeAtFrame(plat::FrameCount(), utf8);
}

void WindowDriver::Compose(const std::string& utf8, int32_t cursor) {
    m_system.ComposeAtFrame(plat::FrameCount(), utf8, cursor);
}

void WindowDriver::Deliver() {
    // Time moves first, so the messages are handled at the new frame's time. With the default
    // step, Frame(3) advances the clock 300 ms.
    m_clock.Advance(m_frameMs);
    plat::Msg msg;
    while (plat::PeekMessage(&msg))
        if (msg.message != plat::WM_QUIT) plat::DispatchMessage(msg);
}

void WindowDriver::Frame(int count) {
    for (int i = 0; i < count; ++i) {
        Deliver();
        // The input manager must digest the delivered messages before the window manager reads
        // them in ProcessInput.
        m_input.Update();
        m_mgr.ProcessInput();
        m_mgr.Update();
        if (m_draw) m_mgr.Draw();
    }
}

uint64_t WindowDriver::FrameNumber() const {
    return plat::FrameCount();
}

}  // namespace qmtest
