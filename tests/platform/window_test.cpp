/*
 * Tests the platform layer's main window and message queue, mostly over a scripted window system
 * and once over SDL's. A recording window procedure keeps what it is sent in a global list, while
 * PeekMessage hands queued messages to the test, which inspects them or dispatches them into that
 * procedure. Under the scripted system a PeekMessage that returns false stands for one frame, so
 * scripted input and closing are timed by counting those calls. Queue, main window and list
 * outlive a single test, so tests start from a reset queue and an emptied list.
 */
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/input_hand.h"
#include "platform/keyboard.h"
#include "platform/window_native.h"
#include "platform/window_scripted.h"

namespace {

struct Seen {
    uint32_t message;
    plat::WParam wParam;
    plat::LParam lParam;
};
// Global because the window procedure is a plain function with no test object to write to. A
// message that is peeked but not dispatched does not show up here.
std::vector<Seen> g_seen;

plat::LResult RecordingProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                            plat::LParam lParam) {
    g_seen.push_back({message, wParam, lParam});
    // Turns a destroyed window into WM_QUIT; without it Pump would run on to maxFrames.
    if (message == plat::WM_DESTROY) plat::PostQuitMessage(1);
    // The default handling must still run: it is what turns WM_CLOSE into the window's
    // destruction.
    return plat::DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetMessageQueue();
        g_seen.clear();
    }
    void TearDown() override {
        // Destroying sends WM_DESTROY, for which RecordingProc posts a quit, so the queue is reset
        // after this and not before. The handle is null when a test has already closed its window
        // or never got one.
        plat::DestroyWindow(plat::GetMainWindow());
        plat::ResetMessageQueue();
    }

    plat::WindowHandle Create() {
        EXPECT_TRUE(plat::RegisterClass({"Z5MainWindow", RecordingProc, true}));
        plat::WindowDesc desc;
        desc.className = "Z5MainWindow";
        desc.title = "t";
        desc.width = 800;
        desc.height = 600;
        return plat::CreateWindow(desc);
    }

    // Runs the loop the game runs until WM_QUIT; returns the frames run.
    int Pump(int maxFrames = 100) {
        int frames = 0;
        plat::Msg msg;
        while (frames < maxFrames) {
            // An empty queue counts as a frame, a dispatched message does not; maxFrames bounds
            // the loop when no quit comes.
            if (!plat::PeekMessage(&msg)) {
                ++frames;
                continue;
            }
            if (msg.message == plat::WM_QUIT) break;
            plat::DispatchMessage(msg);
        }
        return frames;
    }

    plat::ScriptedWindowSystem m_system;
    // Declared after m_system because it refers to it, and so released first. TearDown runs before
    // either goes, so the window is destroyed under the system that made it.
    plat::ScopedWindowSystem m_scoped{m_system};
};

TEST_F(WindowTest, CreateSendsCreateAndShowToTheProcedure) {
    plat::WindowHandle window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(plat::GetMainWindow(), window);
    // No loop has run yet, so both messages reached the procedure straight from CreateWindow.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, plat::WM_CREATE);
    EXPECT_EQ(g_seen[1].message, plat::WM_SHOWWINDOW);
    EXPECT_EQ(g_seen[1].wParam, 1u);
    ASSERT_EQ(m_system.m_created.size(), 1u);
    EXPECT_EQ(m_system.m_created[0].width, 800);
    EXPECT_TRUE(m_system.m_registered[0].doubleClicks);
    // Only one main window.
    plat::WindowDesc again;
    again.className = "Z5MainWindow";
    EXPECT_EQ(plat::CreateWindow(again), nullptr);
    // NativeMainWindow answers for SDL windows only.
    EXPECT_EQ(plat::detail::NativeMainWindow(), nullptr);
}

TEST_F(WindowTest, FailuresGiveNoWindow) {
    plat::WindowDesc desc;
    desc.className = "Unknown";
    EXPECT_EQ(plat::CreateWindow(desc), nullptr);
    m_system.m_failRegister = true;
    EXPECT_FALSE(plat::RegisterClass({"Z5MainWindow", RecordingProc, false}));
    EXPECT_FALSE(plat::RegisterClass({"", RecordingProc, false}));
    m_system.m_failRegister = false;
    // Registration works again here, so Create gets as far as the window itself; the empty list
    // then shows that a failed creation sends no WM_CREATE.
    m_system.m_failCreate = true;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(WindowTest, PostedAndScriptedMessagesArriveInOrderBetweenFrames) {
    plat::WindowHandle window = Create();
    g_seen.clear();
    m_system.PostAtFrame(2, plat::WM_KEYDOWN, 'A', plat::MakeKeyLParam(30, false, false, false));
    m_system.PostAtFrame(2, plat::WM_KEYUP, 'A', plat::MakeKeyLParam(30, false, false, true));
    // Posted last but received first, as the two scripted keys wait until two frames have passed.
    plat::PostMessage(plat::WM_USER + 100, 5, 1);

    plat::Msg msg;
    ASSERT_TRUE(plat::PeekMessage(&msg));  // posted before the first frame
    EXPECT_EQ(msg.message, plat::WM_USER + 100u);
    EXPECT_EQ(msg.window, window);
    EXPECT_FALSE(plat::PeekMessage(&msg));  // frame 1
    EXPECT_FALSE(plat::PeekMessage(&msg));  // frame 2
    ASSERT_TRUE(plat::PeekMessage(&msg));
    EXPECT_EQ(msg.message, plat::WM_KEYDOWN);
    plat::DispatchMessage(msg);
    ASSERT_TRUE(plat::PeekMessage(&msg));
    EXPECT_EQ(msg.message, plat::WM_KEYUP);
    // In the Win32 key layout bit 30 says the key was down before and bit 31 that it is being
    // released. A key up sets both, binary 11, which is 3.
    EXPECT_EQ(uint32_t(msg.lParam) >> 30, 3u);
    EXPECT_FALSE(plat::PeekMessage(&msg));
    EXPECT_EQ(plat::FrameCount(), 3u);
    // Only the key down was dispatched; the other two messages were just peeked.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, plat::WM_KEYDOWN);
}

TEST_F(WindowTest, CloseAfterFramesEndsTheLoopThroughDestroyAndQuit) {
    Create();
    g_seen.clear();
    plat::CloseAfterFrames(3);
    // After three empty peeks WM_CLOSE arrives, the default handling destroys the window, and the
    // quit posted on WM_DESTROY ends the loop at 3 instead of 100.
    EXPECT_EQ(Pump(), 3);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, plat::WM_CLOSE);
    EXPECT_EQ(g_seen[1].message, plat::WM_DESTROY);
    EXPECT_EQ(plat::GetMainWindow(), nullptr);
    EXPECT_EQ(m_system.m_destroyed, 1);
}

TEST_F(WindowTest, QuitComesAfterTheWaitingMessagesAndAltF4Closes) {
    Create();
    g_seen.clear();
    // Posted before the mouse move yet handed out after it, since a quit waits until the queued
    // messages are gone.
    plat::PostQuitMessage(0);
    plat::PostMessage(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(3, 4));
    plat::Msg msg;
    ASSERT_TRUE(plat::PeekMessage(&msg));
    EXPECT_EQ(msg.message, plat::WM_MOUSEMOVE);
    EXPECT_EQ(plat::LoWord(uintptr_t(msg.lParam)), 3);
    EXPECT_EQ(plat::HiWord(uintptr_t(msg.lParam)), 4);
    ASSERT_TRUE(plat::PeekMessage(&msg));
    EXPECT_EQ(msg.message, plat::WM_QUIT);

    m_system.PostAtFrame(0, plat::WM_SYSKEYDOWN, plat::VK_F4,
                         plat::MakeKeyLParam(62, false, false, false, true));
    Pump();
    EXPECT_EQ(plat::GetMainWindow(), nullptr);
}

TEST_F(WindowTest, PumpHooksRunOncePerCollection) {
    Create();
    int calls = 0;
    int id = plat::AddPumpHook([&calls] {
        if (++calls == 2) plat::PostMessage(plat::WM_USER + 1, 0, 0);
    });
    plat::Msg msg;
    EXPECT_FALSE(plat::PeekMessage(&msg));
    EXPECT_EQ(calls, 1);
    // The second collection calls the hook before answering, so the message it posts is returned
    // by this same call. The next peek ends that frame without another collection, and calls stays
    // at 2.
    ASSERT_TRUE(plat::PeekMessage(&msg));
    EXPECT_EQ(msg.message, plat::WM_USER + 1u);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(plat::PeekMessage(&msg));
    EXPECT_EQ(calls, 2);
    // The hook holds a reference to the local calls, so it must not outlive this test.
    plat::RemovePumpHook(id);
    EXPECT_FALSE(plat::PeekMessage(&msg));
    EXPECT_EQ(calls, 2);
}

TEST_F(WindowTest, RegisteredMessagesAreStablePerName) {
    uint32_t a = plat::RegisterWindowMessage("SocketNotify");
    uint32_t b = plat::RegisterWindowMessage("Other");
    // Win32 keeps 0xC000 to 0xFFFF for registered messages, clear of the WM_USER range.
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(plat::RegisterWindowMessage("SocketNotify"), a);
    EXPECT_EQ(plat::RegisterWindowMessage(""), 0u);
}

// The SDL window system (on SDL's dummy driver): a minimised window is no
// longer the active one, as the frame loop needs to know to rest.
TEST(SdlWindowTest, MinimisingDeactivates) {
    plat::ResetMessageQueue();
    g_seen.clear();
    // With no system given, SDL's is used, which is why NativeMainWindow has an answer below. This
    // test has no fixture, so it does its own resetting and clean-up.
    plat::SetWindowSystem(nullptr);
    ASSERT_TRUE(plat::RegisterClass({"Z5MainWindow", RecordingProc, true}));
    plat::WindowDesc desc;
    desc.className = "Z5MainWindow";
    desc.width = 320;
    desc.height = 200;
    plat::WindowHandle window = plat::CreateWindow(desc);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = plat::detail::NativeMainWindow();
    ASSERT_NE(native, nullptr);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(native);
    event.window.event = SDL_WINDOWEVENT_MINIMIZED;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    g_seen.clear();
    plat::Msg msg;
    for (int i = 0; i < 4; ++i)
        while (plat::PeekMessage(&msg)) plat::DispatchMessage(msg);
    bool deactivated = false;
    // Searches the whole list, as other messages may arrive around the activation change.
    for (const Seen& seen : g_seen)
        deactivated |= seen.message == plat::WM_ACTIVATE && plat::LoWord(seen.wParam) == plat::WA_INACTIVE;
    EXPECT_TRUE(deactivated);
    plat::DestroyWindow(window);
    plat::ResetMessageQueue();
}

}  // namespace

namespace {

// The queue's hand numbers its buttons as the X hand does (1 left, 2 middle,
// 3 right, 4 and 5 the wheel) and puts what it does into the queue as the
// window system's messages: each move and press at the hand's pointer, with
// the buttons it holds, so that a drag's moves carry the held button and a
// move after the release none.
TEST_F(WindowTest, TheQueuesHandPutsItsMovesAndPressesIntoTheQueueWithItsHeldButtons) {
    ASSERT_NE(Create(), nullptr);
    plat::Msg msg;
    // Empties the queue so that only the hand's own messages are compared below.
    while (plat::PeekMessage(&msg)) {
    }
    plat::IInputHand& hand = plat::TheQueueHand();
    ASSERT_TRUE(hand.Attach(nullptr));
    hand.Move(10, 20);
    hand.Button(1, true);
    hand.Move(40, 20);
    hand.Button(1, false);
    hand.Move(50, 25);
    hand.Button(3, true);
    hand.Button(3, false);
    hand.Button(4, true);
    hand.Button(4, false);
    hand.Button(5, true);
    int x = 0, y = 0;
    ASSERT_TRUE(hand.Pointer(&x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(50, 25));
    struct QueuedInput {
        uint32_t message;
        plat::WParam wParam;
        int32_t x, y;
        bool operator==(const QueuedInput&) const = default;
    };
    std::vector<QueuedInput> seen;
    while (plat::PeekMessage(&msg))
        seen.push_back({msg.message, msg.wParam, int16_t(plat::LoWord(uintptr_t(msg.lParam))),
                        int16_t(plat::HiWord(uintptr_t(msg.lParam)))});
    // The wheel's turn is a signed 16-bit value in the high word. With the Win32 delta of 120,
    // away is 0x00780000 and towards, from -120 or 0xFF88, is 0xFF880000. The uint16_t cast stops
    // the sign from spreading into the upper half of a 64-bit wParam.
    const plat::WParam away = plat::WParam(uint16_t(plat::WHEEL_DELTA)) << 16;
    const plat::WParam towards = plat::WParam(uint16_t(int16_t(-plat::WHEEL_DELTA))) << 16;
    // Ten calls give nine messages: a wheel button turns the wheel on its press, and its release
    // adds nothing. A press already carries its own button, a release no longer does.
    EXPECT_EQ(seen, (std::vector<QueuedInput>{
                        {plat::WM_MOUSEMOVE, 0, 10, 20},
                        {plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, 10, 20},
                        {plat::WM_MOUSEMOVE, plat::MK_LBUTTON, 40, 20},
                        {plat::WM_LBUTTONUP, 0, 40, 20},
                        {plat::WM_MOUSEMOVE, 0, 50, 25},
                        {plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, 50, 25},
                        {plat::WM_RBUTTONUP, 0, 50, 25},
                        {plat::WM_MOUSEWHEEL, away, 50, 25},
                        {plat::WM_MOUSEWHEEL, towards, 50, 25},
                    }));
}

}  // namespace
