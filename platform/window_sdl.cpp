// The window system on SDL2.
#include <SDL.h>
#include <strings.h>

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/edit_control.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "platform/window_native.h"

namespace plat {
namespace {

// Turns SDL events into the window messages the game expects. PollEvents drains SDL's queue
// through Translate, which posts to the main window, and the video subsystem is started by the
// first call that needs it. At most one window exists at a time, held in m_window.
class SdlSystem : public IWindowSystem {
public:
    ~SdlSystem() override {
        if (m_window) SDL_DestroyWindow(m_window);
    }

    // Only the double-click setting is kept from the class; TranslateButton reads it to decide
    // whether a second click becomes a double-click message.
    bool Register(const WindowClass& windowClass) override {
        m_doubleClicks = windowClass.doubleClicks;
        return true;
    }

    bool CreateNativeWindow(const WindowDesc& desc) override {
        // A second window is refused until DestroyNativeWindow has cleared m_window.
        if (m_window || !EnsureVideo()) return false;
        Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        // This fullscreen mode keeps the desktop's resolution, so the window takes the desktop's
        // size and not the one in desc.
        if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        m_window =
            SDL_CreateWindow(ToUtf8(desc.title).c_str(), desc.x, desc.y, desc.width, desc.height, flags);
        if (!m_window) return false;
        // SDL starts with text input on; it goes on while an edit control has the focus.
        SDL_StopTextInput();
        if (const char* quitAfter = std::getenv("QM_QUIT_AFTER_FRAMES")) {
            long frames = std::strtol(quitAfter, nullptr, 10);
            // strtol gives 0 for text that does not start with a number, so such a value leaves
            // the run unlimited, as a negative one does.
            if (frames > 0) CloseAfterFrames(uint32_t(frames));
        }
        return true;
    }

    void DestroyNativeWindow() override {
        if (m_window) SDL_DestroyWindow(m_window);
        // Clearing the pointer lets a new window be created, and keeps the destructor from
        // destroying this one again.
        m_window = nullptr;
    }

    void ShowNativeWindow(int command) override {
        if (!m_window) return;
        switch (command) {
            case SW_HIDE:
                SDL_HideWindow(m_window);
                break;
            case SW_MINIMIZE:
                SDL_MinimizeWindow(m_window);
                break;
            case SW_RESTORE:
                SDL_RestoreWindow(m_window);
                break;
            default:
                SDL_ShowWindow(m_window);
                break;
        }
    }

    void ShowCursor(bool show) override {
        if (EnsureVideo()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }

    void WarpCursor(int x, int y) override {
        if (m_window) SDL_WarpMouseInWindow(m_window, x, y);
    }

    void GetScreenSize(int* width, int* height) override {
        SDL_DisplayMode mode{};
        // The size is that of display 0. Without video or a readable mode the caller still gets a
        // usable size, 800 by 600.
        if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            *width = mode.w;
            *height = mode.h;
        } else {
            *width = 800;
            *height = 600;
        }
    }

    void PollEvents() override {
        // Polling does not start the video subsystem itself; until another call has, there are no
        // events to translate.
        if (!m_videoInit) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
    }

    void StartTextInput() override {
        if (EnsureVideo()) SDL_StartTextInput();
    }
    void StopTextInput() override {
        if (EnsureVideo()) SDL_StopTextInput();
    }
    void SetTextInputRect(int x, int y, int width, int height) override {
        SDL_Rect rect{x, y, width, height};
        if (EnsureVideo()) SDL_SetTextInputRect(&rect);
    }
    std::string GetClipboard() override {
        if (!EnsureVideo()) return {};
        char* text = SDL_GetClipboardText();
        // SDL returns a buffer the caller owns, so the text is copied before SDL_free releases it.
        // A null result becomes an empty string.
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    bool SetClipboard(const std::string& utf8) override {
        return EnsureVideo() && SDL_SetClipboardText(utf8.c_str()) == 0;
    }

    SDL_Window* Window() const { return m_window; }

private:
    // Starts SDL video on first need. A failed start leaves m_videoInit false, so the next call
    // tries again; after a success the hint and the display watch are not set up twice.
    bool EnsureVideo() {
        if (!m_videoInit) {
            // Compositions longer than an event's own buffer come whole.
            SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
            m_videoInit = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (m_videoInit) detail::WatchDisplayLoss();
        }
        return m_videoInit;
    }

    // Builds the key word of the mouse messages from the buttons and modifiers SDL holds at the
    // time of translation, not from the event being translated.
    static WParam MouseKeyFlags() {
        Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        SDL_Keymod mod = SDL_GetModState();
        WParam flags = 0;
        if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
        if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
        if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
        if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
        if (mod & KMOD_CTRL) flags |= MK_CONTROL;
        return flags;
    }

    void Translate(const SDL_Event& e) {
        WindowHandle window = GetMainWindow();
        if (!window) return;
        switch (e.type) {
            case SDL_QUIT:
                PostMessage(window, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT:
                TranslateWindowEvent(window, e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                TranslateKey(e.key);
                break;
            case SDL_TEXTINPUT:
                // One message per byte of the text in the game's code page.
                PostTextInput(e.text.text);
                break;
            case SDL_TEXTEDITING:
                PostImeComposition(e.edit.text, e.edit.start);
                break;
            case SDL_TEXTEDITING_EXT:
                PostImeComposition(e.editExt.text ? e.editExt.text : "", e.editExt.start);
                // With the extended hint on, SDL allocates this text and leaves it to the receiver
                // to free, so it is released once the composition has been posted.
                SDL_free(e.editExt.text);
                break;
            case SDL_MOUSEMOTION:
                PostMessage(window, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                TranslateButton(window, e.button);
                break;
            case SDL_MOUSEWHEEL: {
                // A flipped wheel reports its movement with the opposite sign; negating it gives
                // the same direction as a normal wheel.
                int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                // A purely horizontal movement has no vertical steps and posts nothing.
                if (steps == 0) break;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                // The low word carries the key flags and the high word the signed distance. With a
                // WHEEL_DELTA of 120, one step down is -120, which becomes 0xFF88 in the high
                // word; the cast through uint16_t keeps the sign bits from spreading beyond it.
                WParam w =
                    (MouseKeyFlags() & 0xFFFF) | (WParam(uint16_t(int16_t(steps * WHEEL_DELTA))) << 16);
                PostMessage(window, WM_MOUSEWHEEL, w, MakeLParam(x, y));
                break;
            }
            default:
                break;
        }
    }

    void TranslateWindowEvent(WindowHandle window, const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_SHOWN:
                PostMessage(window, WM_SHOWWINDOW, 1, 0);
                break;
            case SDL_WINDOWEVENT_HIDDEN:
                PostMessage(window, WM_SHOWWINDOW, 0, 0);
                break;
            case SDL_WINDOWEVENT_MOVED:
                PostMessage(window, WM_MOVE, 0, MakeLParam(w.data1, w.data2));
                break;
            // SDL sends this for every size change, whether the user or the program made it. The
            // separate RESIZED event falls to the default case, so one change does not post
            // WM_SIZE twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                PostMessage(window, WM_SIZE, 0, MakeLParam(w.data1, w.data2));
                break;
            // The application is activated before its window, and on losing focus the window is
            // deactivated before the application.
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                PostMessage(window, WM_ACTIVATEAPP, 1, 0);
                PostMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                PostMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
                PostMessage(window, WM_ACTIVATEAPP, 0, 0);
                break;
            // A minimised window is not the active one, whether or not the
            // desktop took its focus away (the high word marks it minimised);
            // restored with the focus, it is again.
            case SDL_WINDOWEVENT_MINIMIZED:
                PostMessage(window, WM_ACTIVATE, WA_INACTIVE | 0x10000u, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // A window restored without the focus posts nothing here; the FOCUS_GAINED event
                // activates it if the focus comes later.
                if (m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS))
                    PostMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                PostMessage(window, WM_CLOSE, 0, 0);
                break;
            default:
                break;
        }
    }

    // The modifiers come from the event itself, so they match the moment of the key press even
    // when several events are drained in one poll. The scancode names the physical key, whatever
    // the keyboard layout.
    static void TranslateKey(const SDL_KeyboardEvent& k) {
        KeyModifiers modifiers;
        modifiers.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
        modifiers.ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
        modifiers.alt = (k.keysym.mod & KMOD_ALT) != 0;
        modifiers.numLock = (k.keysym.mod & KMOD_NUM) != 0;
        PostKeyEvent(int(k.keysym.scancode), k.type == SDL_KEYUP, k.repeat != 0, modifiers);
    }

    void TranslateButton(WindowHandle window, const SDL_MouseButtonEvent& b) const {
        bool down = b.type == SDL_MOUSEBUTTONDOWN;
        // A press on the window makes it the active one, as a window manager
        // does: after a system box (which took the keyboard) on a desktop
        // without one, nothing else would give it back.
        if (down && m_window && !(SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS))
            SDL_SetWindowInputFocus(m_window);
        uint32_t base;
        switch (b.button) {
            case SDL_BUTTON_LEFT:
                base = WM_LBUTTONDOWN;
                break;
            case SDL_BUTTON_RIGHT:
                base = WM_RBUTTONDOWN;
                break;
            case SDL_BUTTON_MIDDLE:
                base = WM_MBUTTONDOWN;
                break;
            default:
                // Other buttons post no message, though a press has already asked for the focus
                // above.
                return;
        }
        // In the Win32 numbering a button's down, up and double-click messages follow one another:
        // WM_LBUTTONDOWN is 0x201, so base + 1 is the release, 0x202, and base + 2 the double
        // click, 0x203.
        uint32_t message = down ? base : base + 1;
        // Every second click of a series is a double click: down, up, double click, up.
        if (down && m_doubleClicks && b.button != SDL_BUTTON_MIDDLE && b.clicks >= 2 && b.clicks % 2 == 0)
            message = base + 2;
        PostMessage(window, message, MouseKeyFlags(), MakeLParam(b.x, b.y));
    }

    SDL_Window* m_window = nullptr;
    bool m_videoInit = false;
    bool m_doubleClicks = false;
};

// The one instance, built on first use and shared by SdlWindowSystem and NativeMainWindow.
// Building it starts no video and opens no window.
SdlSystem& Sdl() {
    static SdlSystem system;
    return system;
}

}  // namespace

IWindowSystem& detail::SdlWindowSystem() {
    return Sdl();
}

namespace detail {
// The name is compared without regard to case; a null name counts as not headless.
bool IsHeadlessVideoDriver(const char* name) {
    return name && (strcasecmp(name, "dummy") == 0 || strcasecmp(name, "offscreen") == 0);
}

SDL_Window* NativeMainWindow() {
    // When another window system is installed, such as the scripted one, there is no SDL window to
    // hand out. The result is also null while the SDL system has no window.
    if (&WindowSystem() != static_cast<IWindowSystem*>(&Sdl())) return nullptr;
    return Sdl().Window();
}
}  // namespace detail

}  // namespace plat
