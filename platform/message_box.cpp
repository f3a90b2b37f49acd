#include "platform/message_box.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/input_hand.h"
#include "platform/window_native.h"

namespace plat {
namespace {

bool NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Under X11 the box SDL shows is a window of its own that never asks for the
// keyboard: the game's window keeps it, so Enter and Escape go to the game
// (which waits for the box) and only a click closes the box. While the box is
// up, a helper finds it by its title, on a connection of its own to the same
// display, and gives it the keyboard once it is shown. The Xlib calls come
// from the library SDL itself loads; without it nothing is done.
class X11BoxKeyboard {
public:
    // The connection is opened, and the error handler set, here, before the
    // box: SDL may show the box from a process it forks, and a fork taken
    // while the helper held Xlib's global lock (opening a connection or
    // setting the handler take it) left that process waiting on the lock for
    // ever, the box never shown and the game waiting for it. The helper
    // itself uses only its own connection.
    explicit X11BoxKeyboard(std::string title) : m_title(std::move(title)) {
        if (!Load()) return;
        m_display = m_open(nullptr);
        if (!m_display) return;
        m_previous = m_handler(&IgnoreError);
        m_thread = std::thread([this] { Run(); });
    }
    ~X11BoxKeyboard() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display) {
            m_handler(m_previous);
            m_close(m_display);
        }
        if (m_lib) dlclose(m_lib);
    }
    X11BoxKeyboard(const X11BoxKeyboard&) = delete;
    X11BoxKeyboard& operator=(const X11BoxKeyboard&) = delete;

    // SDL shows its boxes through X11: its x11 driver runs, or none does yet
    // and an X display is named.
    static bool Applies() {
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            const char* driver = SDL_GetCurrentVideoDriver();
            return driver && strcasecmp(driver, "x11") == 0;
        }
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }

private:
    template <class F>
    bool Bind(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(m_lib, name));
        return function != nullptr;
    }
    bool Load() {
        m_lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_lib) return false;
        if (Bind(m_open, "XOpenDisplay") && Bind(m_close, "XCloseDisplay") &&
            Bind(m_root, "XDefaultRootWindow") && Bind(m_tree, "XQueryTree") && Bind(m_atom, "XInternAtom") &&
            Bind(m_property, "XGetWindowProperty") && Bind(m_free, "XFree") &&
            Bind(m_attributes, "XGetWindowAttributes") && Bind(m_focus, "XSetInputFocus") &&
            Bind(m_sync, "XSync") && Bind(m_handler, "XSetErrorHandler"))
            return true;
        dlclose(m_lib);
        m_lib = nullptr;
        return false;
    }
    // A window that went between two calls is no fault of the program's: its
    // error is let go while the helper looks (the box's own calls meanwhile
    // have nothing to fail on either).
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }

    // The window's title as SDL gives it (the UTF-8 _NET_WM_NAME).
    std::string TitleOf(Display* display, Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        std::string title;
        if (m_property(display, window, m_atom(display, "_NET_WM_NAME", False), 0, 256, False,
                       AnyPropertyType, &type, &format, &count, &after, &bytes) == Success &&
            bytes && format == 8)
            title.assign(reinterpret_cast<const char*>(bytes), count);
        if (bytes) m_free(bytes);
        return title;
    }
    // The shown top-level window with the box's title, or 0.
    Window FindBox(Display* display) {
        Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!m_tree(display, m_root(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = count; i-- > 0 && !found;) {
            XWindowAttributes attributes{};
            if (TitleOf(display, children[i]) == m_title && m_attributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
        }
        if (children) m_free(children);
        return found;
    }
    void Run() {
        Display* display = m_display;
        // A box that is not up within a few seconds never came.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_stop && std::chrono::steady_clock::now() < until) {
            if (Window box = FindBox(display)) {
                m_focus(display, box, RevertToParent, CurrentTime);
                m_sync(display, False);
                GetInputHand()->ActOnSystemBox(display, box);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string m_title;
    void* m_lib = nullptr;
    Display* (*m_open)(const char*) = nullptr;
    int (*m_close)(Display*) = nullptr;
    Window (*m_root)(Display*) = nullptr;
    Status (*m_tree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Atom (*m_atom)(Display*, const char*, Bool) = nullptr;
    int (*m_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                      unsigned long*, unsigned char**) = nullptr;
    int (*m_free)(void*) = nullptr;
    Status (*m_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*m_focus)(Display*, Window, int, Time) = nullptr;
    int (*m_sync)(Display*, Bool) = nullptr;
    XErrorHandler (*m_handler)(XErrorHandler) = nullptr;
    Display* m_display = nullptr;
    XErrorHandler m_previous = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Shows the box through SDL when there is a display, else writes its line.
class SystemMessageBox : public IMessageBoxService {
public:
    int Show(std::string_view caption, std::string_view text, unsigned type) override {
        if (HasDisplay()) {
            int answer = 0;
            if (ShowSdl(caption, text, type, &answer)) return answer;
        }
        return m_console.Show(caption, text, type);
    }

private:
    static bool ShowSdl(std::string_view caption, std::string_view text, unsigned type, int* answer) {
        std::string title = ToUtf8(caption);
        std::string message = ToUtf8(text);
        SDL_MessageBoxButtonData buttons[2] = {};
        int count = 0;
        if (type == MB_RETRYCANCEL) {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDRETRY, "Retry"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
            count = 2;
        } else {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          IDOK, "OK"};
            count = 1;
        }
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.title = title.c_str();
        data.message = message.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int pressed = -1;
        {
            std::optional<X11BoxKeyboard> keyboard;
            if (X11BoxKeyboard::Applies()) keyboard.emplace(title);
            if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
        }
        // Closing the box without a button is the default answer.
        *answer = pressed < 0 ? DefaultAnswer(type) : pressed;
        return true;
    }

    ConsoleMessageBox m_console{stderr};
};

SystemMessageBox g_systemBox;
IMessageBoxService* g_service = &g_systemBox;

}  // namespace

int DefaultAnswer(unsigned type) {
    return type == MB_RETRYCANCEL ? IDCANCEL : IDOK;
}

IMessageBoxService& MessageBoxService() {
    return *g_service;
}

IMessageBoxService* SetMessageBoxService(IMessageBoxService* service) {
    IMessageBoxService* previous = g_service == &g_systemBox ? nullptr : g_service;
    g_service = service ? service : &g_systemBox;
    return previous;
}

int MessageBox(std::string_view text, std::string_view caption, unsigned type) {
    return g_service->Show(caption, text, type);
}

int MessageBox(const char* text, const char* caption, unsigned type) {
    return MessageBox(std::string_view(text ? text : ""), std::string_view(caption ? caption : "Error"),
                      type);
}

bool HasDisplay() {
    if (detail::IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO) && detail::IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()))
        return false;
    return NonEmptyEnv("DISPLAY") || NonEmptyEnv("WAYLAND_DISPLAY");
}

std::string MessageBoxLine(std::string_view caption, std::string_view text) {
    std::string line = ToUtf8(caption);
    line += ": ";
    line += ToUtf8(text);
    // One line: CR LF or a lone CR or LF becomes one space.
    std::string out;
    out.reserve(line.size() + 1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\n');
    return out;
}

int ConsoleMessageBox::Show(std::string_view caption, std::string_view text, unsigned type) {
    std::string line = MessageBoxLine(caption, text);
    if (m_out) {
        std::fwrite(line.data(), 1, line.size(), m_out);
        std::fflush(m_out);
    }
    return DefaultAnswer(type);
}

int MessageBoxRecorder::Show(std::string_view caption, std::string_view text, unsigned type) {
    m_boxes.push_back(Box{std::string(caption), std::string(text), type});
    if (m_answers.empty()) return DefaultAnswer(type);
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

}  // namespace plat
