// The end of the program when its X display goes away. Xlib calls exit on a
// broken connection; in the exit handlers SDL's teardown would wait on the
// dead connection for ever, spinning a core. Xlib is SDL's to load: its
// handler setter is looked up in the library SDL loaded, never linked.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "platform/window_native.h"

namespace plat::detail {
namespace {

using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

// The program's own process: a process forked from it (SDL shows a system box
// from one) inherits the handler, and ends with it silently.
pid_t g_watcher = 0;

int OnDisplayLost(void*) {
    // Nothing more is asked of the display or of anything that holds it:
    // the files the program writes are replaced whole or not at all, so
    // ending here leaves each one as it was or as it was last written.
    static constexpr char kLine[] = "the display was lost: the game ends\n";
    if (getpid() == g_watcher) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    }
    _exit(kDisplayLostStatus);
}

}  // namespace

void WatchDisplayLoss() {
    static bool watching = false;
    if (watching) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set) {
        g_watcher = getpid();
        set(OnDisplayLost);
        watching = true;
    }
    dlclose(xlib);
}

}  // namespace plat::detail
