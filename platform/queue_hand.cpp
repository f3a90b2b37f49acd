// The queue's hand: input put into the program's own message queue, as the
// window system's translation puts it there (the messages SDL's events
// become), with the buttons and the held state the hand itself keeps.
#include "platform/edit_control.h"
#include "platform/input_hand.h"
#include "platform/window.h"

namespace plat {
namespace {

// Appends one code point as one to four bytes: the lead byte holds the top bits, each later byte
// six more. 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        out->push_back(char(0xC0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(char(0xE0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    }
}

// Button and Key update the kept state before they post, so a message carries the state after its
// own press or release.
class QueueHand : public IInputHand {
public:
    bool Attach(std::string* why) override {
        if (GetMainWindow()) return true;
        if (why) *why = "the program has no main window";
        return false;
    }
    bool Focus() override { return GetMainWindow() != nullptr; }
    bool Pointer(int* x, int* y) override {
        // Until the first Move there is no position to report, and the outputs stay untouched.
        if (!m_known) return false;
        *x = m_x;
        *y = m_y;
        return true;
    }
    void Move(int x, int y) override {
        m_x = x;
        m_y = y;
        m_known = true;
        PostMessage(WM_MOUSEMOVE, Held(), MakeLParam(x, y));
    }
    void Button(int button, bool down) override {
        if (button == 4 || button == 5) {
            // The press alone posts the whole wheel notch, so a release has nothing left to send.
            if (!down) return;
            const int16_t delta = int16_t(button == 4 ? WHEEL_DELTA : -WHEEL_DELTA);
            // The cast to uint16_t stops a negative delta's sign from spreading above the high
            // word: -120 goes in as 0xFF88, with the held flags in the low word.
            PostMessage(WM_MOUSEWHEEL, Held() | (WParam(uint16_t(delta)) << 16), MakeLParam(m_x, m_y));
            return;
        }
        uint32_t message = 0;
        WParam flag = 0;
        switch (button) {
            case 1:
                message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                flag = MK_LBUTTON;
                break;
            case 2:
                message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                flag = MK_MBUTTON;
                break;
            case 3:
                message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                flag = MK_RBUTTON;
                break;
            default:
                return;
        }
        // A button's down message therefore includes its own flag, and its up message does not.
        m_held = down ? (m_held | flag) : (m_held & ~flag);
        PostMessage(message, Held(), MakeLParam(m_x, m_y));
    }
    bool Key(int hidUsage, bool down) override {
        if (hidUsage >= kHidLeftCtrl && hidUsage <= kHidLeftCtrl + 7) {
            // The bit is the key's distance from left Ctrl: kHidLeftCtrl + 5, right Shift, gives
            // 0x20.
            const uint8_t bit = uint8_t(1u << (hidUsage - kHidLeftCtrl));
            m_modifiers = down ? uint8_t(m_modifiers | bit) : uint8_t(m_modifiers & ~bit);
        }
        KeyModifiers modifiers;
        // Each mask pairs a left key with its right one four bits up, so releasing one while the
        // other is down keeps the modifier set.
        modifiers.ctrl = (m_modifiers & 0x11) != 0;
        modifiers.shift = (m_modifiers & 0x22) != 0;
        modifiers.alt = (m_modifiers & 0x44) != 0;
        return PostKeyEvent(hidUsage, !down, false, modifiers);
    }
    bool Character(uint32_t codePoint, bool down) override {
        // The text goes in on the press; a release counts as handled and posts nothing.
        if (!down) return true;
        std::string text;
        AppendUtf8(codePoint, &text);
        PostTextInput(text);
        return true;
    }
    // Nothing is buffered here: the other methods post as they are called.
    void Deliver() override {}

private:
    // Builds the mouse messages' key flags; Alt has no MK_ flag and is left out.
    WParam Held() const {
        WParam flags = m_held;
        if (m_modifiers & 0x22) flags |= MK_SHIFT;
        if (m_modifiers & 0x11) flags |= MK_CONTROL;
        return flags;
    }

    int m_x = 0, m_y = 0;
    bool m_known = false;
    WParam m_held = 0;
    uint8_t m_modifiers = 0;  // the eight modifier keys' bits, left Ctrl the lowest
};

}  // namespace

IInputHand& TheQueueHand() {
    // Created on the first call and shared by every caller, so held buttons and modifiers persist
    // between them.
    static QueueHand hand;
    return hand;
}

}  // namespace plat
