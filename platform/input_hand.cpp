// The X hand: input sent through the XTest extension of the X server the
// main window is on, on a connection of the hand's own, so that SDL's x11
// driver reads it from the server as it reads a player's devices.
#include "platform/input_hand.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/message_box.h"
#include "platform/window_native.h"

namespace plat {
namespace {

// The X keysyms of the named keys by their USB HID usage.
constexpr struct {
    int usage;
    KeySym symbol;
} kNamedKeysyms[] = {
    {39, '0'},
    {40, 0xFF0D} /* Return */,
    {41, 0xFF1B} /* Escape */,
    {42, 0xFF08} /* BackSpace */,
    {43, 0xFF09} /* Tab */,
    {44, ' '},
    {73, 0xFF63} /* Insert */,
    {74, 0xFF50} /* Home */,
    {75, 0xFF55} /* Prior */,
    {76, 0xFFFF} /* Delete */,
    {77, 0xFF57} /* End */,
    {78, 0xFF56} /* Next */,
    {79, 0xFF53} /* Right */,
    {80, 0xFF51} /* Left */,
    {81, 0xFF54} /* Down */,
    {82, 0xFF52} /* Up */,
    {224, 0xFFE3} /* Control_L */,
    {225, 0xFFE1} /* Shift_L */,
    {226, 0xFFE9} /* Alt_L */,
    {228, 0xFFE4} /* Control_R */,
    {229, 0xFFE2} /* Shift_R */,
    {230, 0xFFEA} /* Alt_R */,
};

// The X keysym of a key by its USB HID usage; 0 for one the hand does not know.
KeySym KeysymOfUsage(int usage) {
    if (usage >= 4 && usage <= 29) return KeySym('a' + (usage - 4));
    if (usage >= 30 && usage <= 38) return KeySym('1' + (usage - 30));
    if (usage >= 58 && usage <= 69) return 0xFFBE + KeySym(usage - 58);  // F1 to F12
    for (const auto& named : kNamedKeysyms)
        if (named.usage == usage) return named.symbol;
    return 0;
}

class XHand : public IInputHand {
public:
    ~XHand() override {
        if (m_display) m_closeDisplay(m_display);
        if (m_xtst) dlclose(m_xtst);
        if (m_x11) dlclose(m_x11);
    }

    bool Attach(std::string* why) override {
        SDL_Window* window = detail::NativeMainWindow();
        const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        if (!window || !driver || strcasecmp(driver, "x11") != 0)
            return Refuse(why, "the main window is not on an X server (SDL_VIDEODRIVER=x11)");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return Refuse(why, "SDL does not say which X window is the main window");
        if (!Load()) return Refuse(why, "libX11.so.6 or libXtst.so.6 cannot be loaded");
        if (!m_display) m_display = m_openDisplay(m_displayString(info.info.x11.display));
        if (!m_display) return Refuse(why, "the X display cannot be opened");
        int event = 0, error = 0, major = 0, minor = 0;
        if (!m_queryXTest(m_display, &event, &error, &major, &minor))
            return Refuse(why, "the X server has no XTest extension");
        // A key the hand holds a frame is held as long as a slow frame lasts,
        // which on a busy machine outlasts the server's repeat delay: its
        // repeats would be presses the script never gave. A player's key is
        // down a fraction of a second.
        m_autoRepeatOff(m_display);
        m_programDisplay = info.info.x11.display;
        m_window = info.info.x11.window;
        return true;
    }

    bool Focus() override {
        if (!m_display) return false;
        m_setFocus(m_display, m_window, RevertToParent, CurrentTime);
        m_sync(m_display, False);
        SDL_Window* window = detail::NativeMainWindow();
        return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    }

    bool Pointer(int* x, int* y) override {
        if (!m_display) return false;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0;
        unsigned mask = 0;
        return m_queryPointer(m_display, m_window, &root, &child, &rootX, &rootY, x, y, &mask) != 0;
    }

    void Move(int x, int y) override {
        if (!m_display) return;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, atX = 0, atY = 0;
        unsigned mask = 0;
        if (!m_queryPointer(m_display, m_window, &root, &child, &rootX, &rootY, &atX, &atY, &mask)) return;
        if (atX == x && atY == y) return;
        // The point on the screen, from where the window stands on it now.
        int screenX = 0, screenY = 0;
        if (!m_translate(m_display, m_window, root, x, y, &screenX, &screenY, &child)) return;
        m_fakeMotion(m_display, -1, screenX, screenY, CurrentTime);
        m_flush(m_display);
    }

    void Button(int button, bool down) override {
        if (!m_display || button < 1 || button > 5) return;
        m_fakeButton(m_display, unsigned(button), down, CurrentTime);
        m_flush(m_display);
    }

    bool Key(int hidUsage, bool down) override {
        const KeySym symbol = KeysymOfUsage(hidUsage);
        const KeyCode code = m_display && symbol ? m_keysymToKeycode(m_display, symbol) : 0;
        if (code == 0) return false;
        m_fakeKey(m_display, code, down, CurrentTime);
        m_flush(m_display);
        return true;
    }

    bool Character(uint32_t codePoint, bool down) override {
        // Latin-1's keysyms are its code points; others are 0x01000000 up.
        const KeySym symbol = codePoint >= 0x20 && codePoint <= 0xFF && codePoint != 0x7F ? KeySym(codePoint)
                              : codePoint > 0xFF ? KeySym(0x01000000 | codePoint)
                                                 : 0;
        const KeyCode code = m_display && symbol ? m_keysymToKeycode(m_display, symbol) : 0;
        if (code == 0) return false;
        // The key types the character by itself (its first symbol) or with Shift.
        const bool shift = m_keycodeToKeysym(m_display, code, 0) != symbol;
        const KeyCode shiftCode = shift ? m_keysymToKeycode(m_display, 0xFFE1) : 0;
        if (shift && shiftCode == 0) return false;
        if (shift && down) m_fakeKey(m_display, shiftCode, True, CurrentTime);
        m_fakeKey(m_display, code, down, CurrentTime);
        if (shift && !down) m_fakeKey(m_display, shiftCode, False, CurrentTime);
        m_flush(m_display);
        return true;
    }

    bool AnswerBoxes(BoxAnswer how) override {
        if (how != BoxAnswer::Unanswered && !Load()) return false;
        m_boxes.m_how = how;
        return true;
    }

    void ActOnSystemBox(void* display, unsigned long window) override {
        if (m_boxes.m_how != BoxAnswer::Unanswered) m_boxes.Act(display, window);
    }

    void Deliver() override {
        if (!m_display) return;
        // The server has made the input into the program's events once it
        // answers the hand; they stand in the program's connection ahead of
        // its own answer, which SDL's next collection of events reads them with.
        m_sync(m_display, False);
        if (m_programDisplay) m_sync(m_programDisplay, False);
    }

private:
    // Answers a box the system shows, on the helper's connection, once the
    // box has the keyboard: Enter, or the pointer to its first button and a
    // click there, as a player who reads it does.
    class BoxCloser {
    public:
        explicit BoxCloser(XHand& hand) : m_hand(hand) {}
        void Act(void* connection, unsigned long window) {
            auto* display = static_cast<Display*>(connection);
            if (m_how == BoxAnswer::Enter) {
                const KeyCode enter = m_hand.m_keysymToKeycode(display, 0xFF0D /* Return */);
                if (enter == 0) return;
                m_hand.m_fakeKey(display, enter, True, CurrentTime);
                m_hand.m_fakeKey(display, enter, False, CurrentTime);
                m_hand.m_sync(display, False);
                return;
            }
            // The button shows once the box has drawn itself.
            int x = 0, y = 0;
            Window root = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!FirstButton(display, window, &root, &x, &y)) {
                if (std::chrono::steady_clock::now() >= until) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            int screenX = 0, screenY = 0;
            Window child = 0;
            if (!m_hand.m_translate(display, window, root, x, y, &screenX, &screenY, &child)) return;
            m_hand.m_fakeMotion(display, -1, screenX, screenY, CurrentTime);
            m_hand.m_sync(display, False);
            // The box sees the pointer over its button before the press.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_hand.m_fakeButton(display, 1, True, CurrentTime);
            m_hand.m_sync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_hand.m_fakeButton(display, 1, False, CurrentTime);
            m_hand.m_sync(display, False);
        }
        BoxAnswer m_how = BoxAnswer::Unanswered;

    private:
        // The middle of the box's first (leftmost) button, in the box's
        // pixels: the button is framed in its border colour, which nothing
        // else of the box is drawn in.
        bool FirstButton(Display* display, Window window, Window* root, int* x, int* y) {
            XWindowAttributes attributes{};
            if (!m_hand.m_attributes(display, window, &attributes) || attributes.width <= 0 ||
                attributes.height <= 0)
                return false;
            *root = attributes.root;
            XImage* image = m_hand.m_getImage(display, window, 0, 0, unsigned(attributes.width),
                                              unsigned(attributes.height), AllPlanes, ZPixmap);
            if (!image) return false;
            int left = -1, right = -1, top = attributes.height, bottom = -1;
            for (int column = 0; column < attributes.width; ++column) {
                bool border = false;
                for (int row = 0; row < attributes.height; ++row) {
                    if (!IsButtonBorder(XGetPixel(image, column, row))) continue;
                    border = true;
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
                if (border && left < 0) left = column;
                if (border) right = column;
                if (!border && left >= 0) break;  // the first button's frame has ended
            }
            XDestroyImage(image);
            if (left < 0 || right - left < 4 || bottom - top < 4) return false;
            *x = (left + right) / 2;
            *y = (top + bottom) / 2;
            return true;
        }
        // The colour the system's boxes frame their buttons in (SDL's own
        // scheme for X11: 140, 135, 130, as the screen's visual gives it,
        // each channel within a step or two).
        static bool IsButtonBorder(unsigned long pixel) {
            const auto near = [pixel](int shift, int value) {
                return std::abs(int((pixel >> shift) & 0xFF) - value) <= 3;
            };
            return near(16, 140) && near(8, 135) && near(0, 130);
        }
        XHand& m_hand;
    };

    static bool Refuse(std::string* why, const char* reason) {
        if (why) *why = reason;
        return false;
    }
    template <class F>
    bool Bind(void* lib, F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(lib, name));
        return function != nullptr;
    }
    bool Load() {
        if (m_loaded) return true;
        if (!m_x11) m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_xtst) m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_x11 || !m_xtst) return false;
        m_loaded =
            Bind(m_x11, m_openDisplay, "XOpenDisplay") && Bind(m_x11, m_closeDisplay, "XCloseDisplay") &&
            Bind(m_x11, m_displayString, "XDisplayString") && Bind(m_x11, m_sync, "XSync") &&
            Bind(m_x11, m_flush, "XFlush") && Bind(m_x11, m_setFocus, "XSetInputFocus") &&
            Bind(m_x11, m_autoRepeatOff, "XAutoRepeatOff") && Bind(m_x11, m_queryPointer, "XQueryPointer") &&
            Bind(m_x11, m_translate, "XTranslateCoordinates") &&
            Bind(m_x11, m_keysymToKeycode, "XKeysymToKeycode") &&
            Bind(m_x11, m_keycodeToKeysym, "XKeycodeToKeysym") &&
            Bind(m_x11, m_attributes, "XGetWindowAttributes") && Bind(m_x11, m_getImage, "XGetImage") &&
            Bind(m_xtst, m_queryXTest, "XTestQueryExtension") &&
            Bind(m_xtst, m_fakeMotion, "XTestFakeMotionEvent") &&
            Bind(m_xtst, m_fakeButton, "XTestFakeButtonEvent") &&
            Bind(m_xtst, m_fakeKey, "XTestFakeKeyEvent");
        return m_loaded;
    }

    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    bool m_loaded = false;
    Display* (*m_openDisplay)(const char*) = nullptr;
    int (*m_closeDisplay)(Display*) = nullptr;
    char* (*m_displayString)(Display*) = nullptr;
    int (*m_sync)(Display*, Bool) = nullptr;
    int (*m_flush)(Display*) = nullptr;
    int (*m_setFocus)(Display*, Window, int, Time) = nullptr;
    int (*m_autoRepeatOff)(Display*) = nullptr;
    Bool (*m_queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*) = nullptr;
    Bool (*m_translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    KeyCode (*m_keysymToKeycode)(Display*, KeySym) = nullptr;
    KeySym (*m_keycodeToKeysym)(Display*, KeyCode, int) = nullptr;
    Status (*m_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    XImage* (*m_getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    Bool (*m_queryXTest)(Display*, int*, int*, int*, int*) = nullptr;
    int (*m_fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*m_fakeButton)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*m_fakeKey)(Display*, unsigned, Bool, unsigned long) = nullptr;
    Display* m_display = nullptr;         // the hand's own connection
    Display* m_programDisplay = nullptr;  // SDL's
    Window m_window = 0;
    BoxCloser m_boxes{*this};
};

XHand& TheXHand() {
    static XHand hand;
    return hand;
}

IInputHand* g_hand = nullptr;

}  // namespace

IInputHand* GetInputHand() {
    return g_hand ? g_hand : &TheXHand();
}

void SetInputHand(IInputHand* hand) {
    g_hand = hand == &TheXHand() ? nullptr : hand;
}

}  // namespace plat
