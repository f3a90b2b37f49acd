// The system message box on a real X server (Xvfb, when the machine has it):
// the game's window is made and given the keyboard, the box is shown over
// it, and Enter is pressed as a keyboard sends it (the XTest extension). The
// box closes with OK, as the game's own boxes of one button do; before, the
// game's window kept the keyboard and only a click closed the box.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

// Xvfb on a display of its choosing; stopped with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Nothing but close and exec between fork and exec: the sanitised
        // test runs threads whose locks the child would inherit taken.
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number and its newline apart, and dies when the
        // newline finds the pipe closed: read up to the newline.
        std::string number;
        char c = 0;
        while (m_pid > 0 && number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (c == '\n' && !number.empty()) m_name = ":" + number;
    }
    ~VirtualDisplay() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// The few X calls the test makes, from the system's libraries.
struct XCalls {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    ~XCalls() {
        if (xtst) dlclose(xtst);
        if (x11) dlclose(x11);
    }
    template <class F>
    F Get(void* lib, const char* name) const {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
};

// The top-level window with the title (the UTF-8 _NET_WM_NAME SDL gives it), or 0.
unsigned long WindowTitled(const XCalls& x, void* display, const std::string& title) {
    using Window = unsigned long;
    auto root = x.Get<Window (*)(void*)>(x.x11, "XDefaultRootWindow");
    auto tree = x.Get<int (*)(void*, Window, Window*, Window*, Window**, unsigned*)>(x.x11, "XQueryTree");
    auto atom = x.Get<unsigned long (*)(void*, const char*, int)>(x.x11, "XInternAtom");
    auto property =
        x.Get<int (*)(void*, Window, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                      unsigned long*, unsigned long*, unsigned char**)>(x.x11, "XGetWindowProperty");
    auto release = x.Get<int (*)(void*)>(x.x11, "XFree");
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!tree(display, root(display), &r, &parent, &children, &count)) return 0;
    const unsigned long name = atom(display, "_NET_WM_NAME", 0);
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        unsigned long type = 0, items = 0, after = 0;
        int format = 0;
        unsigned char* bytes = nullptr;
        if (property(display, children[i], name, 0, 256, 0, 0, &type, &format, &items, &after, &bytes) == 0 &&
            bytes && format == 8)
            if (std::string(reinterpret_cast<const char*>(bytes), items) == title) found = children[i];
        if (bytes) release(bytes);
    }
    if (children) release(children);
    return found;
}

// However the test ends, the game (a child process, leading a process group
// of its own) does not outlive it, nor does anything it started: SDL may show
// the box from a process it forks, and one that hung there once held the
// test's output open after the test had ended.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

TEST(SystemMessageBoxX11Test, EnterClosesTheBoxWhileTheGamesWindowHasTheKeyboard) {
    XCalls x;
    // scripts/setup installs both: a missing one fails, as it would leave Enter untried.
    ASSERT_TRUE(x.x11 && x.xtst) << "no X11 or XTest library: run scripts/setup";
    VirtualDisplay server;
    ASSERT_FALSE(server.Name().empty()) << "no Xvfb: run scripts/setup";
    // The game is a process of its own, this binary run again for the case
    // below on the virtual display: a fork that went on running here would
    // inherit the sanitiser's locks as the test's threads held them.
    const std::string displayVar = "DISPLAY=" + server.Name();
    char gameVar[] = "QM_X11_BOX_GAME=1";
    char driverVar[] = "SDL_VIDEODRIVER=x11";
    char filter[] = "--gtest_filter=SystemMessageBoxX11Game.*";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char self[] = "/proc/self/exe";
    char* const argv[] = {self, filter, disabled, nullptr};
    char* const envp[] = {const_cast<char*>(displayVar.c_str()), gameVar, driverVar, nullptr};
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        setpgid(0, 0);
        execve(self, argv, envp);
        _exit(127);
    }
    setpgid(game, game);  // as the child does, whichever runs first
    const Reaper reaper{game};

    auto open = x.Get<void* (*)(const char*)>(x.x11, "XOpenDisplay");
    auto closeDisplay = x.Get<int (*)(void*)>(x.x11, "XCloseDisplay");
    auto flush = x.Get<int (*)(void*)>(x.x11, "XFlush");
    auto keycode = x.Get<unsigned char (*)(void*, unsigned long)>(x.x11, "XKeysymToKeycode");
    auto key = x.Get<int (*)(void*, unsigned, int, unsigned long)>(x.xtst, "XTestFakeKeyEvent");
    void* display = open(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    struct Closer {
        int (*close)(void*);
        void* display;
        ~Closer() { close(display); }
    } closer{closeDisplay, display};
    // The box is up (it shows once the game's window stands).
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (!WindowTitled(x, display, "Z5MessageBox") && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const unsigned long box = WindowTitled(x, display, "Z5MessageBox");
    ASSERT_NE(box, 0u) << "the box never showed";
    // The keyboard comes to the box, or Enter goes where it is.
    auto focus = x.Get<int (*)(void*, unsigned long*, int*)>(x.x11, "XGetInputFocus");
    const auto focusLimit = Clock::now() + std::chrono::seconds(5);
    for (unsigned long focused = 0; Clock::now() < focusLimit;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        int revert = 0;
        focus(display, &focused, &revert);
        if (focused == box) break;
    }
    // Enter, pressed and let go, the pointer where the X server put it.
    const unsigned enter = keycode(display, 0xFF0D);
    key(display, enter, 1, 0);
    flush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    key(display, enter, 0, 0);
    flush(display);

    int status = 0;
    bool ended = false;
    const auto closeLimit = Clock::now() + std::chrono::seconds(30);
    while (!(ended = waitpid(game, &status, WNOHANG) == game) && Clock::now() < closeLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(ended) << "the box stayed open after Enter";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The game's side of the test above, run only as its child: its window,
// given the keyboard, then the box over it; the exit status says the answer.
// Disabled, so that only the test above, which asks for disabled cases, runs it.
TEST(SystemMessageBoxX11Game, DISABLED_ShowsTheBoxOverTheGamesWindow) {
    ASSERT_TRUE(std::getenv("QM_X11_BOX_GAME")) << "run only as the game of SystemMessageBoxX11Test";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(3);
    SDL_Window* window = SDL_CreateWindow("Quillmarrow", 0, 0, 800, 600, SDL_WINDOW_SHOWN);
    if (!window) _exit(3);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    for (int i = 0; i < 25; ++i) {
        SDL_PumpEvents();
        SDL_Delay(20);
    }
    const int answer = plat::MessageBox("The walk cannot get there.", "Z5MessageBox", plat::MB_OK);
    // Out at once: the display's libraries keep what they took for the run.
    _exit(answer == plat::IDOK ? 0 : 4);
}

}  // namespace
