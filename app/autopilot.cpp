#include "app/autopilot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/clock.h"
#include "platform/edit_control.h"
#include "platform/window.h"
#include "scenes/scene.h"

namespace {

struct NamedKey {
    const char* name;
    int usage;
};
// USB HID usage ids of the named keys.
constexpr NamedKey kNamedKeys[] = {
    {"enter", 40},    {"escape", 41}, {"backspace", 42}, {"tab", 43},    {"space", 44},
    {"insert", 73},   {"home", 74},   {"pageup", 75},    {"delete", 76}, {"end", 77},
    {"pagedown", 78}, {"right", 79},  {"left", 80},      {"down", 81},   {"up", 82},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The modifier a script names (Alt, Shift, Ctrl) as its virtual key, 0 for none.
uint8_t HeldKeyOf(std::string_view name) {
    const std::string key = Lower(name);
    return key == "alt"     ? plat::VK_MENU
           : key == "shift" ? plat::VK_SHIFT
           : key == "ctrl"  ? plat::VK_CONTROL
                            : 0;
}

plat::KeyModifiers ModifiersOf(uint8_t heldKey) {
    plat::KeyModifiers modifiers;
    modifiers.alt = heldKey == plat::VK_MENU;
    modifiers.shift = heldKey == plat::VK_SHIFT;
    modifiers.ctrl = heldKey == plat::VK_CONTROL;
    return modifiers;
}

// The key a player presses for a modifier the script names, by its HID usage.
int ModifierUsage(uint8_t heldKey) {
    return heldKey == plat::VK_MENU      ? plat::kHidLeftAlt
           : heldKey == plat::VK_SHIFT   ? plat::kHidLeftShift
           : heldKey == plat::VK_CONTROL ? plat::kHidLeftCtrl
                                         : 0;
}

// The code point of the UTF-8 character at *at, stepping over it; a stray
// byte reads as itself.
uint32_t NextCodePoint(const std::string& text, size_t* at) {
    const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(text[i])); };
    const uint32_t lead = byte(*at);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || *at + length > text.size()) {
        ++*at;
        return lead;
    }
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) code = code << 6 | (byte(*at + i) & 0x3F);
    *at += length;
    return code;
}

bool ReadNumber(std::string_view word, int64_t low, int64_t high, int64_t* value) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < low || v > high) return false;
    *value = v;
    return true;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Reads one line into *step; the reason when it is not a step.
std::string ReadStep(std::string_view line, AutopilotStep* step) {
    const std::vector<std::string_view> words = Words(line);
    const std::string_view verb = words[0];
    const size_t args = words.size() - 1;
    int64_t n = 0;
    // A wait's optional limit after its own arguments.
    auto limit = [&](size_t own) -> std::string {
        if (args == own) {
            step->limitMs = kDefaultWaitMs;
            return {};
        }
        if (args != own + 1) return "too many words";
        if (!ReadNumber(words[own + 1], 1, 3600000, &n)) return "bad time limit";
        step->limitMs = uint32_t(n);
        return {};
    };
    if (verb == "wait-scene") {
        step->op = AutopilotOp::WaitScene;
        if (args < 1 || !ReadNumber(words[1], 0, 65535, &n)) return "wait-scene needs a scene kind";
        step->a = int32_t(n);
        return limit(1);
    }
    if (verb == "wait-window") {
        step->op = AutopilotOp::WaitWindow;
        if (args < 1) return "wait-window needs a window identifier";
        step->text = std::string(words[1]);
        return limit(1);
    }
    if (verb == "wait-hidden") {
        step->op = AutopilotOp::WaitHidden;
        if (args < 1) return "wait-hidden needs a window identifier";
        step->text = std::string(words[1]);
        return limit(1);
    }
    if (verb == "wait-map-ready" || verb == "wait-no-screen-effect" || verb == "wait-map-change") {
        step->op = verb == "wait-map-ready"    ? AutopilotOp::WaitMapReady
                   : verb == "wait-map-change" ? AutopilotOp::WaitMapChange
                                               : AutopilotOp::WaitNoScreenEffect;
        return limit(0);
    }
    if (verb == "wait-script") {
        step->op = AutopilotOp::WaitScript;
        if (args < 1) return "wait-script needs a script name";
        step->text = std::string(words[1]);
        return limit(1);
    }
    if (verb == "wait-still") {
        step->op = AutopilotOp::WaitStill;
        if (args < 1) return "wait-still needs a window identifier";
        step->text = std::string(words[1]);
        return limit(1);
    }
    if (verb == "wait-event-over") {
        step->op = AutopilotOp::WaitEventOver;
        return limit(0);
    }
    if (verb == "wait-player-moved") {
        step->op = AutopilotOp::WaitPlayerMoved;
        return limit(0);
    }
    if (verb == "wait-frames") {
        step->op = AutopilotOp::WaitFrames;
        if (args < 1 || !ReadNumber(words[1], 0, 1000000, &n)) return "wait-frames needs a frame count";
        step->a = int32_t(n);
        const std::string error = limit(1);
        if (error.empty() && args == 1) step->limitMs = kNoWaitLimitMs;
        return error;
    }
    if (verb == "key") {
        step->op = AutopilotOp::Key;
        if (args != 1) return "key needs one key name";
        step->text = std::string(words[1]);
        std::string_view key = words[1];
        // "Alt+1": the modifier held with the key.
        if (const size_t plus = key.find('+'); plus != std::string_view::npos && plus + 1 < key.size()) {
            step->heldKey = HeldKeyOf(key.substr(0, plus));
            if (step->heldKey == 0)
                return "the held key is Alt, Shift or Ctrl, not " + std::string(key.substr(0, plus));
            key = key.substr(plus + 1);
        }
        step->a = AutopilotKeyUsage(key);
        if (step->a == 0) return "unknown key " + step->text;
        return {};
    }
    if (verb == "type") {
        step->op = AutopilotOp::Type;
        // The text is the rest of the line after one separating blank.
        const size_t at = line.find(verb) + verb.size();
        if (at >= line.size()) return "type needs text";
        step->text = std::string(line.substr(at + 1));
        if (step->text.empty()) return "type needs text";
        return {};
    }
    if (verb == "drag") {
        step->op = AutopilotOp::Drag;
        int64_t p[4] = {};
        for (int i = 0; i < 4; ++i)
            if ((args != 4 && args != 5) || !ReadNumber(words[size_t(i) + 1], 0, 32767, &p[i]))
                return "drag needs two points X1 Y1 X2 Y2";
        step->a = int32_t(p[0]);
        step->b = int32_t(p[1]);
        step->c = int32_t(p[2]);
        step->d = int32_t(p[3]);
        if (args == 5) {
            step->heldKey = HeldKeyOf(words[5]);
            if (step->heldKey == 0) return "the held key is Alt, Shift or Ctrl, not " + std::string(words[5]);
        }
        return {};
    }
    if (verb == "drag-to-char") {
        step->op = AutopilotOp::DragToChar;
        int64_t x = 0, y = 0;
        if (args != 3 || !ReadNumber(words[1], 0, 32767, &x) || !ReadNumber(words[2], 0, 32767, &y) ||
            !ReadNumber(words[3], 0, UINT32_MAX, &n))
            return "drag-to-char needs a point X Y and a character id";
        step->a = int32_t(x);
        step->b = int32_t(y);
        step->c = int32_t(uint32_t(n));
        return {};
    }
    if (verb == "fast-drag") {
        step->op = AutopilotOp::FastDrag;
        int64_t p[6] = {};
        for (int i = 0; i < 6; ++i)
            if (args != 6 || !ReadNumber(words[size_t(i) + 1], 0, 32767, &p[i]))
                return "fast-drag needs three points X1 Y1 X2 Y2 X3 Y3";
        step->a = int32_t(p[0]);
        step->b = int32_t(p[1]);
        step->c = int32_t(p[2]);
        step->d = int32_t(p[3]);
        step->e = int32_t(p[4]);
        step->f = int32_t(p[5]);
        return {};
    }
    if (verb == "window-move" || verb == "window-click") {
        step->op = verb == "window-move" ? AutopilotOp::WindowMove : AutopilotOp::WindowClick;
        int64_t y = 0;
        if (args != 2 || !ReadNumber(words[1], 0, 32767, &n) || !ReadNumber(words[2], 0, 32767, &y))
            return std::string(verb) + " needs a point X Y of the window";
        step->a = int32_t(n);
        step->b = int32_t(y);
        return {};
    }
    if (verb == "click" || verb == "rclick" || verb == "dclick" || verb == "move" || verb == "flick" ||
        verb == "rflick") {
        step->op = verb == "click"    ? AutopilotOp::Click
                   : verb == "move"   ? AutopilotOp::Move
                   : verb == "dclick" ? AutopilotOp::DoubleClick
                   : verb == "flick"  ? AutopilotOp::Flick
                   : verb == "rflick" ? AutopilotOp::RightFlick
                                      : AutopilotOp::RightClick;
        int64_t y = 0;
        if ((args != 2 && args != 3) || !ReadNumber(words[1], 0, 32767, &n) ||
            !ReadNumber(words[2], 0, 32767, &y))
            return std::string(verb) + " needs a point X Y";
        step->a = int32_t(n);
        step->b = int32_t(y);
        if (args == 3) {
            step->heldKey = HeldKeyOf(words[3]);
            if (step->heldKey == 0) return "the held key is Alt, Shift or Ctrl, not " + std::string(words[3]);
        }
        return {};
    }
    if (verb == "wheel") {
        step->op = AutopilotOp::Wheel;
        int64_t y = 0, steps = 0;
        if (args != 3 || !ReadNumber(words[1], 0, 32767, &n) || !ReadNumber(words[2], 0, 32767, &y) ||
            !ReadNumber(words[3], -10, 10, &steps) || steps == 0)
            return "wheel needs a point X Y and its steps (-10 to 10, not 0)";
        step->a = int32_t(n);
        step->b = int32_t(y);
        step->c = int32_t(steps);
        return {};
    }
    if (verb == "wait-bag-item" || verb == "wait-bag-empty") {
        step->op = verb == "wait-bag-item" ? AutopilotOp::WaitBagItem : AutopilotOp::WaitBagEmpty;
        if (args < 1 || !ReadNumber(words[1], 0, 64, &n)) return std::string(verb) + " needs a bag slot 0-64";
        step->a = int32_t(n);
        return limit(1);
    }
    if (verb == "wait-ground-items") {
        step->op = AutopilotOp::WaitGroundItems;
        if (args < 1 || !ReadNumber(words[1], 0, 100000, &n)) return "wait-ground-items needs an item count";
        step->a = int32_t(n);
        return limit(1);
    }
    if (verb == "drag-item" || verb == "drag-bag") {
        step->op = verb == "drag-item" ? AutopilotOp::DragItem : AutopilotOp::DragBag;
        int64_t x = 0, y = 0;
        if (args != 3 || !ReadNumber(words[1], 0, 64, &n) || !ReadNumber(words[2], 0, 32767, &x) ||
            !ReadNumber(words[3], 0, 32767, &y))
            return std::string(verb) + " needs a bag slot 0-64 and a point X Y";
        step->text = std::string(words[1]);
        step->a = int32_t(x);
        step->b = int32_t(y);
        return {};
    }
    if (verb == "wait-player-hit") {
        step->op = AutopilotOp::WaitPlayerHit;
        return limit(0);
    }
    if (verb == "wait-char" || verb == "wait-char-gone") {
        step->op = verb == "wait-char" ? AutopilotOp::WaitChar : AutopilotOp::WaitCharGone;
        if (args < 1 || !ReadNumber(words[1], 0, UINT32_MAX, &n))
            return std::string(verb) + " needs a character id";
        step->a = int32_t(uint32_t(n));
        return limit(1);
    }
    if (verb == "wait-char-at") {
        step->op = AutopilotOp::WaitCharAt;
        int64_t x = 0, y = 0;
        if (args < 3 || !ReadNumber(words[1], 0, UINT32_MAX, &n) ||
            !ReadNumber(words[2], 0, UINT16_MAX, &x) || !ReadNumber(words[3], 0, UINT16_MAX, &y))
            return "wait-char-at needs a character id and a tile X Y";
        step->a = int32_t(uint32_t(n));
        step->b = int32_t(x);
        step->c = int32_t(y);
        return limit(3);
    }
    if (verb == "wait-ok") {
        step->op = AutopilotOp::WaitOk;
        if (args < 1) return "wait-ok needs a message box identifier";
        step->text = std::string(words[1]);
        return limit(1);
    }
    if (verb == "click-ok") {
        step->op = AutopilotOp::ClickOk;
        if (args != 1) return "click-ok needs a message box identifier";
        step->text = std::string(words[1]);
        return {};
    }
    if (verb == "wait-use-hits") {
        step->op = AutopilotOp::WaitUseHits;
        int64_t landed = 0;
        if (args < 2 || !ReadNumber(words[1], 0, 255, &n) || !ReadNumber(words[2], 0, n, &landed))
            return "wait-use-hits needs a count of entries and of those landed";
        step->a = int32_t(n);
        step->b = int32_t(landed);
        return limit(2);
    }
    if (verb == "wait-use-skill") {
        step->op = AutopilotOp::WaitUseSkill;
        if (args < 1 || !ReadNumber(words[1], 1, INT32_MAX, &n)) return "wait-use-skill needs a skill id";
        step->a = int32_t(n);
        return limit(1);
    }
    if (verb == "check-misses") {
        step->op = AutopilotOp::CheckMisses;
        if (args != 1 || !ReadNumber(words[1], 0, 1000, &n)) return "check-misses needs a count";
        step->a = int32_t(n);
        return {};
    }
    if (verb == "wait-use-over") {
        step->op = AutopilotOp::WaitUseOver;
        return limit(0);
    }
    if (verb == "wait-pixels" || verb == "wait-no-pixels" || verb == "wait-gone" || verb == "check-pixels") {
        const bool wait = verb != "check-pixels";
        step->op = verb == "wait-pixels"      ? AutopilotOp::WaitPixels
                   : verb == "wait-no-pixels" ? AutopilotOp::WaitNoPixels
                   : verb == "wait-gone"      ? AutopilotOp::WaitGone
                                              : AutopilotOp::CheckPixels;
        const std::string usage = verb == "wait-gone" ? "wait-gone needs X Y W H RRGGBB and a count of frames"
                                  : wait
                                      ? std::string(verb) + " needs X Y W H RRGGBB and a count"
                                      : "check-pixels needs X Y W H RRGGBB and the lowest and highest count";
        int64_t p[4] = {}, colour = 0, low = 0, high = 0;
        if (args < (wait ? 6u : 7u)) return usage;
        for (int i = 0; i < 4; ++i)
            if (!ReadNumber(words[size_t(i) + 1], 0, 32767, &p[i])) return usage;
        // RRGGBB, or RRGGBB~T: each channel within T of the colour.
        std::string_view hex = words[5];
        int64_t tolerance = 0;
        if (const size_t tilde = hex.find('~'); tilde != std::string_view::npos) {
            if (!ReadNumber(hex.substr(tilde + 1), 0, 255, &tolerance)) return usage;
            hex = hex.substr(0, tilde);
        }
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
        if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size()) return usage;
        step->tolerance = int32_t(tolerance);
        if (!ReadNumber(words[6], step->op == AutopilotOp::WaitGone ? 1 : 0, 1 << 30, &low)) return usage;
        step->a = int32_t(p[0]);
        step->b = int32_t(p[1]);
        step->c = int32_t(p[2]);
        step->d = int32_t(p[3]);
        step->colour = uint32_t(colour);
        step->low = int32_t(low);
        if (wait) return limit(6);
        if (args != 7 || !ReadNumber(words[7], low, 1 << 30, &high)) return usage;
        step->high = int32_t(high);
        return {};
    }
    if (verb == "dump") {
        step->op = AutopilotOp::Dump;
        if (args != 1) return "dump needs one file";
        step->text = std::string(words[1]);
        return {};
    }
    if (verb == "sleep") {
        step->op = AutopilotOp::Sleep;
        if (args != 1 || !ReadNumber(words[1], 0, 3600000, &n)) return "sleep needs milliseconds";
        step->a = int32_t(n);
        return {};
    }
    if (verb == "frame-time") {
        step->op = AutopilotOp::FrameTime;
        if (args != 1 || !ReadNumber(words[1], 0, 10000, &n)) return "frame-time needs milliseconds";
        step->a = int32_t(n);
        return {};
    }
    if (verb == "logo-time" || verb == "fade-time") {
        step->op = verb == "logo-time" ? AutopilotOp::LogoTime : AutopilotOp::FadeTime;
        if (args != 1 || !ReadNumber(words[1], 1, 10000, &n))
            return std::string(verb) + " needs milliseconds";
        step->a = int32_t(n);
        return {};
    }
    if (verb == "follow") {
        step->op = AutopilotOp::Follow;
        if (args != 0) return "follow takes nothing";
        return {};
    }
    if (verb == "hand") {
        step->op = AutopilotOp::Hand;
        if (args != 1 || (words[1] != "x" && words[1] != "queue")) return "hand is x or queue";
        step->a = words[1] == "x";
        step->limitMs = kDefaultWaitMs;  // for the window to take the keyboard
        return {};
    }
    if (verb == "quit") {
        step->op = AutopilotOp::Quit;
        if (args != 0) return "quit takes nothing";
        return {};
    }
    return "unknown step " + std::string(verb);
}

}  // namespace

int AutopilotKeyUsage(std::string_view name) {
    const std::string key = Lower(name);
    for (const NamedKey& named : kNamedKeys)
        if (key == named.name) return named.usage;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return 4 + (key[0] - 'a');
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') return 30 + (key[0] - '1');
    if (key == "0") return 39;
    int64_t f = 0;
    if (key.size() >= 2 && key[0] == 'f' && ReadNumber(std::string_view(key).substr(1), 1, 12, &f))
        return 58 + int(f - 1);
    return 0;
}

bool ReadAutopilotScript(std::string_view text, std::vector<AutopilotStep>* steps, std::string* error,
                         int firstLine) {
    steps->clear();
    int lineNumber = firstLine - 1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        AutopilotStep step;
        step.line = lineNumber;
        const std::string reason = ReadStep(line, &step);
        if (!reason.empty()) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
            steps->clear();
            return false;
        }
        steps->push_back(std::move(step));
    }
    return true;
}

CAutopilot::CAutopilot(std::vector<AutopilotStep> steps, IAutopilotWorld& world, FILE* log, FILE* errors)
    : m_steps(std::move(steps)), m_world(world), m_log(log), m_errors(errors) {}

CAutopilot::~CAutopilot() {
    if (m_keysInstalled) plat::SetKeyState(m_keys.m_under);
    if (m_boxesInstalled) plat::SetMessageBoxService(m_boxesBefore);
    SetFrameTime(0);
    if (m_leadClock.m_real) plat::SetClock(m_leadClock.m_real);
}

void CAutopilot::InstallLeadClock() {
    if (m_leadClock.m_real || m_clockInstalled) return;
    m_leadClock.m_real = &plat::Clock();
    m_leadFrameMs = m_leadClock.m_real->Milliseconds();
    plat::SetClock(&m_leadClock);
}

void CAutopilot::MoveLeadClock() {
    const uint32_t now = m_leadClock.m_real->Milliseconds();
    const uint32_t spent = now - m_leadFrameMs;
    m_leadFrameMs = now;
    uint32_t step = 0;
    if (m_logoStepMs > 0) {
        uint32_t scene = 0;
        if (!m_world.CurrentScene(&scene) || scene == SCENE_START)
            step = m_logoStepMs;
        else
            m_logoStepMs = 0;  // the logo has gone
    }
    if (m_fadeStepMs > 0) {
        if (m_world.IsScreenEffectRunning()) {
            step = std::max(step, m_fadeStepMs);
            m_fadeWayBegun = true;
        } else if (!m_world.IsFieldPlaying()) {
            m_fadeWayBegun = true;
        } else if (m_fadeWayBegun) {
            m_fadeStepMs = 0;  // the way in is over: the field plays its map
        }
    }
    // Once both have ended, the clock keeps its lead from here on.
    if (spent < step) m_leadClock.m_aheadMs += step - spent;
}

void CAutopilot::SetFrameTime(uint32_t ms) {
    m_frameMs = ms;
    // The frame clock moves by its step alone, also over a logo or a fade.
    if (ms > 0) m_logoStepMs = m_fadeStepMs = 0;
    m_frameStartMs = RealMs();
    if (ms > 0 && !m_clockInstalled) {
        m_clock.m_real = &plat::Clock();
        m_clock.m_micros = uint64_t(m_clock.m_real->Milliseconds()) * 1000;
        plat::SetClock(&m_clock);
        m_clockInstalled = true;
    } else if (ms == 0 && m_clockInstalled) {
        plat::SetClock(m_clock.m_real);
        m_clockInstalled = false;
    }
}

bool CAutopilot::CHeldKeys::IsKeyDown(uint8_t virtualKey) {
    if (m_key != 0) {
        // Either side's key reads as the modifier too.
        const uint8_t left = m_key == plat::VK_MENU    ? plat::VK_LMENU
                             : m_key == plat::VK_SHIFT ? plat::VK_LSHIFT
                                                       : plat::VK_LCONTROL;
        if (virtualKey == m_key || virtualKey == left) return true;
    }
    return m_under && m_under->IsKeyDown(virtualKey);
}

void CAutopilot::HoldKey(uint8_t virtualKey, int ticks) {
    if (virtualKey == 0) return;
    if (m_xHand) {
        // The X hand presses the modifier's key and lets it go after the ticks.
        if (m_handHeldUsage != 0) m_hand->Key(m_handHeldUsage, false);
        m_handHeldUsage = ModifierUsage(virtualKey);
        m_hand->Key(m_handHeldUsage, true);
        m_handSent = true;
        m_heldTicks = ticks;
        return;
    }
    if (!m_keysInstalled) {
        m_keys.m_under = &plat::KeyState();
        plat::SetKeyState(&m_keys);
        m_keysInstalled = true;
    }
    m_keys.m_key = virtualKey;
    m_heldTicks = ticks;
}

void CAutopilot::Tick() {
    TickSteps();
    if (m_handSent && m_hand) m_hand->Deliver();  // the queue's hand delivers nothing
    m_handSent = false;
}

void CAutopilot::TickSteps() {
    if (m_failed) return;
    if (m_logoStepMs > 0 || m_fadeStepMs > 0) MoveLeadClock();
    // A frame shorter than the frame time asked for is drawn out to it, as a
    // slower machine draws the program.
    if (m_frameMs > 0) {
        const uint32_t spent = RealMs() - m_frameStartMs;
        if (spent < m_frameMs) m_clock.m_real->Sleep(m_frameMs - spent);
        m_frameStartMs = RealMs();
        m_clock.m_micros += uint64_t(m_frameMs) * 1000;
    }
    uint32_t scene = 0;
    if (m_world.CurrentScene(&scene) && (!m_sceneKnown || scene != m_scene)) {
        m_sceneKnown = true;
        m_scene = scene;
        m_scenesBegun.push_back(scene);
        if (m_log) {
            std::fprintf(m_log, "autopilot scene %u frame %llu\n", unsigned(scene),
                         static_cast<unsigned long long>(plat::FrameCount()));
            std::fflush(m_log);
        }
    }
    NoteUnderWay();
    if (m_following) LogFollowed();
    if (m_heldTicks > 0 && --m_heldTicks == 0) {
        m_keys.m_key = 0;
        if (m_handHeldUsage != 0) {
            m_hand->Key(m_handHeldUsage, false);
            m_handHeldUsage = 0;
            m_handSent = true;
        }
    }
    Release next = Release::None;
    switch (m_release) {
        case Release::Key:
            if (m_xHand) {
                m_hand->Key(m_releaseA, false);
                if (m_releaseB != 0) m_hand->Key(ModifierUsage(uint8_t(m_releaseB)), false);
                m_handSent = true;
            } else {
                plat::PostKeyEvent(m_releaseA, true, false, ModifiersOf(uint8_t(m_releaseB)));
            }
            break;
        // The pointer rested on the point a frame; now the button goes down there.
        case Release::Press:
        case Release::RightPress:
        case Release::DoublePress:
        case Release::DragPress: {
            const bool right = m_release == Release::RightPress;
            SendButton(right, true, m_pressX, m_pressY);
            if (m_release == Release::DoublePress) {
                SendButton(false, false, m_pressX, m_pressY);
                // The queue's double click is its message; the X hand's is a
                // second press within the double-click time, which SDL counts.
                if (m_xHand)
                    SendButton(false, true, m_pressX, m_pressY);
                else
                    plat::PostMessage(plat::WM_LBUTTONDBLCLK, plat::MK_LBUTTON,
                                      PointerAt(m_pressX, m_pressY));
            }
            next = right                             ? Release::RightButton
                   : m_release == Release::DragPress ? Release::DragStart
                                                     : Release::Button;
            break;
        }
        case Release::DragStart:
            // A first small move while held, on the pressed window, starts its
            // drag; a fast hand's first move is already far off.
            if (m_fastDrag)
                SendMove(m_firstMoveX, m_firstMoveY, true);
            else
                SendMove(m_pressX + 4, m_pressY + 4, true);
            next = Release::DragMove;
            break;
        case Release::Button:
            SendButton(false, false, m_releaseA, m_releaseB);
            break;
        case Release::RightButton:
            SendButton(true, false, m_releaseA, m_releaseB);
            break;
        case Release::DragMove:
            // Held, the mouse goes to the drag's end; released there a frame later.
            SendMove(m_releaseA, m_releaseB, true);
            next = Release::Button;
            break;
        case Release::Held:
            m_world.LetGo();
            break;
        case Release::None:
            break;
    }
    m_release = next;
    if (next != Release::None) return;
    while (m_next < m_steps.size() && !m_failed) {
        const AutopilotStep& step = m_steps[m_next];
        if (!m_started) {
            m_started = true;
            m_startMs = RealMs();
            m_startWaitMs = WaitClockMs();
            m_heldLastTick = false;
            m_goneSince = -1;
            m_placesKnown = false;
            m_typed = 0;
            m_startFrame = plat::FrameCount();
        }
        const bool done = Run(step);
        if (m_failed) return;
        if (!done) return;  // waits, or posted input that takes a frame
        ++m_next;
        m_started = false;
        if (m_following && m_log) {
            std::fprintf(m_log, "autopilot done %d frame %llu\n", step.line,
                         static_cast<unsigned long long>(plat::FrameCount()));
            std::fflush(m_log);
        }
        // Input takes a frame before the next step.
        if (step.op == AutopilotOp::Key || step.op == AutopilotOp::Type || step.op == AutopilotOp::Click ||
            step.op == AutopilotOp::RightClick || step.op == AutopilotOp::DoubleClick ||
            step.op == AutopilotOp::Flick || step.op == AutopilotOp::RightFlick ||
            step.op == AutopilotOp::Drag || step.op == AutopilotOp::FastDrag ||
            step.op == AutopilotOp::WindowMove || step.op == AutopilotOp::WindowClick ||
            step.op == AutopilotOp::ClickOk || step.op == AutopilotOp::Move ||
            step.op == AutopilotOp::Wheel || step.op == AutopilotOp::DragItem ||
            step.op == AutopilotOp::DragBag || step.op == AutopilotOp::DragToChar ||
            (step.op == AutopilotOp::Hand && step.a == 1))
            return;
    }
}

plat::LParam CAutopilot::PointerAt(int32_t x, int32_t y) const {
    if (!m_windowPixels) m_world.PictureToWindow(&x, &y);
    return plat::MakeLParam(x, y);
}

// The pointer and the buttons go through the hand in use: the X hand's, or
// the queue's, which holds the button state the moves carry as the X hand's
// window system does.
plat::IInputHand& CAutopilot::Hand() const {
    return m_xHand ? *m_hand : plat::TheQueueHand();
}

void CAutopilot::SendMove(int32_t x, int32_t y, bool) {
    if (!m_windowPixels) m_world.PictureToWindow(&x, &y);
    Hand().Move(x, y);
    m_handSent = true;
}

void CAutopilot::SendButton(bool right, bool down, int32_t x, int32_t y) {
    // The queue's press lands where its message says: the hand's pointer
    // comes there first, without a frame between (the X hand's is there).
    if (!m_xHand) {
        if (!m_windowPixels) m_world.PictureToWindow(&x, &y);
        int atX = 0, atY = 0;
        if (!Hand().Pointer(&atX, &atY) || atX != x || atY != y) Hand().Move(x, y);
    }
    Hand().Button(right ? 3 : 1, down);
    m_handSent = true;
}

bool CAutopilot::SendKey(const AutopilotStep& step, int hidUsage, bool down) {
    m_handSent = true;
    if (m_hand->Key(hidUsage, down)) return true;
    Fail(step, "the X hand's keyboard has no key of HID usage " + std::to_string(hidUsage));
    return false;
}

bool CAutopilot::Run(const AutopilotStep& step) {
    // Each step that moves the pointer says whose points it gives.
    switch (step.op) {
        case AutopilotOp::Move:
        case AutopilotOp::Wheel:
        case AutopilotOp::Click:
        case AutopilotOp::RightClick:
        case AutopilotOp::Flick:
        case AutopilotOp::RightFlick:
        case AutopilotOp::DoubleClick:
        case AutopilotOp::Drag:
        case AutopilotOp::FastDrag:
        case AutopilotOp::ClickOk:
        case AutopilotOp::DragItem:
        case AutopilotOp::DragBag:
        case AutopilotOp::DragToChar:
            m_windowPixels = false;
            break;
        case AutopilotOp::WindowMove:
        case AutopilotOp::WindowClick:
            m_windowPixels = true;
            break;
        default:
            break;
    }
    switch (step.op) {
        case AutopilotOp::WaitScene: {
            // A scene that began since the last scene waited on counts though it
            // has already given way: a slow machine may draw a short scene (the
            // intro movie) in the frames a script paces its input with.
            uint32_t scene = 0;
            const bool running = m_world.CurrentScene(&scene) && scene == uint32_t(step.a);
            const bool begun = std::find(m_scenesBegun.begin(), m_scenesBegun.end(), uint32_t(step.a)) !=
                               m_scenesBegun.end();
            if (!Wait(step, running || begun, "the scene")) return false;
            m_scenesBegun.clear();
            return true;
        }
        case AutopilotOp::WaitWindow:
            return Wait(step, m_world.IsWindowShown(step.text), "the window");
        case AutopilotOp::WaitHidden:
            return Wait(step, !m_world.IsWindowShown(step.text), "the window to hide");
        case AutopilotOp::WaitMapReady:
            return WaitHeld(step, m_world.IsFieldPlaying() && !m_world.IsScreenEffectRunning(),
                            "the field's map to be ready");
        case AutopilotOp::WaitMapChange:
            // The old map is ready until the server's answer begins the
            // change: the wait holds until one has begun since the input.
            if (m_inputPosted && !m_mapChangeSinceInput) return Wait(step, false, "a map change to begin");
            return WaitHeld(step, m_world.IsFieldPlaying() && !m_world.IsScreenEffectRunning(),
                            "the field's new map to be ready");
        case AutopilotOp::WaitNoScreenEffect:
            return WaitHeld(step, !m_world.IsScreenEffectRunning(), "the screen effects to end");
        case AutopilotOp::WaitPlayerMoved: {
            int32_t x = 0, y = 0;
            const bool there = m_world.PlayerPosition(&x, &y);
            if (there && !m_playerKnown) {
                // No input was posted while the character stood: from here.
                m_playerKnown = true;
                m_playerX = x;
                m_playerY = y;
            }
            return Wait(step, there && (x != m_playerX || y != m_playerY), "the player's move");
        }
        case AutopilotOp::WaitFrames:
            return Wait(step, plat::FrameCount() - m_startFrame >= uint64_t(step.a), "the frames");
        case AutopilotOp::WaitScript:
            return Wait(step, m_world.IsScriptRunning(step.text), "the script");
        case AutopilotOp::WaitStill: {
            std::vector<int32_t> places;
            const bool shown = m_world.WindowPlaces(step.text, &places);
            const bool still =
                shown && m_placesKnown && places == m_places && !m_world.IsWindowOpening(step.text);
            m_places = std::move(places);
            m_placesKnown = shown;
            return WaitHeld(step, still, "the window to stand still");
        }
        case AutopilotOp::WaitEventOver:
            if (m_inputPosted && !m_eventSinceInput) return Wait(step, false, "an event to begin and end");
            return WaitHeld(step, !m_world.IsEventRunning(), "the event to end");
        case AutopilotOp::Key: {
            NotePlayer();
            if (m_xHand) {
                // The modifier's own key goes down first, and up after the key.
                if (step.heldKey != 0 && !SendKey(step, ModifierUsage(step.heldKey), true)) return false;
                if (!SendKey(step, step.a, true)) return false;
                m_release = Release::Key;
                m_releaseA = step.a;
                m_releaseB = step.heldKey;
                return true;
            }
            HoldKey(step.heldKey);
            plat::PostKeyEvent(step.a, false, false, ModifiersOf(step.heldKey));
            m_release = Release::Key;
            m_releaseA = step.a;
            m_releaseB = step.heldKey;
            return true;
        }
        case AutopilotOp::Type:
            NotePlayer();
            if (m_xHand) {
                // A character a frame, its key pressed and let go.
                const uint32_t code = NextCodePoint(step.text, &m_typed);
                m_handSent = true;
                if (!m_hand->Character(code, true)) {
                    Fail(step, "the X hand's keyboard has no key that types U+" + std::to_string(code));
                    return false;
                }
                m_hand->Character(code, false);
                return m_typed >= step.text.size();
            }
            plat::PostTextInput(step.text);
            return true;
        case AutopilotOp::Move:
            HoldKey(step.heldKey);
            SendMove(step.a, step.b, false);
            return true;
        case AutopilotOp::WindowMove:
            SendMove(step.a, step.b, false);
            return true;
        case AutopilotOp::Wheel:
            // The wheel turns where the pointer stands, as a hand turns it.
            SendMove(step.a, step.b, false);
            if (m_xHand) {
                // Each notch a press and release of button 4 (away) or 5 (towards).
                for (int32_t i = 0; i < std::abs(step.c); ++i) {
                    m_hand->Button(step.c > 0 ? 4 : 5, true);
                    m_hand->Button(step.c > 0 ? 4 : 5, false);
                }
                return true;
            }
            plat::PostMessage(plat::WM_MOUSEWHEEL,
                              plat::WParam(uint16_t(int16_t(step.c * plat::WHEEL_DELTA))) << 16,
                              PointerAt(step.a, step.b));
            return true;
        case AutopilotOp::WindowClick:
            PointAt(step.a, step.b, Release::Press);
            return true;
        case AutopilotOp::Click:
        case AutopilotOp::RightClick:
            HoldKey(step.heldKey);
            PointAt(step.a, step.b, step.op == AutopilotOp::Click ? Release::Press : Release::RightPress);
            return true;
        case AutopilotOp::Flick:
        case AutopilotOp::RightFlick: {
            // The press follows the move in the same frame: the frame that
            // collects the move collects the press with it.
            const bool right = step.op == AutopilotOp::RightFlick;
            HoldKey(step.heldKey);
            PointAt(step.a, step.b, Release::None);
            SendButton(right, true, step.a, step.b);
            m_release = right ? Release::RightButton : Release::Button;
            return true;
        }
        case AutopilotOp::DoubleClick:
            PointAt(step.a, step.b, Release::DoublePress);
            return true;
        case AutopilotOp::Drag:
            // A modifier named by the drag stays held until its release.
            HoldKey(step.heldKey, kHeldKeyDragTicks);
            PointAt(step.a, step.b, Release::DragPress);
            m_releaseA = step.c;
            m_releaseB = step.d;
            return true;
        case AutopilotOp::DragToChar: {
            int32_t x = 0, y = 0;
            if (!m_world.CharScreenPoint(uint32_t(step.c), &x, &y)) return true;
            PointAt(step.a, step.b, Release::DragPress);
            m_releaseA = x;
            m_releaseB = y;
            return true;
        }
        case AutopilotOp::FastDrag:
            PointAt(step.a, step.b, Release::DragPress);
            m_fastDrag = true;
            m_firstMoveX = step.c;
            m_firstMoveY = step.d;
            m_releaseA = step.e;
            m_releaseB = step.f;
            return true;
        case AutopilotOp::ClickOk: {
            int32_t x = 0, y = 0;
            if (!m_world.OkButtonPoint(step.text, &x, &y)) {
                Fail(step, "no message box " + step.text + " with an OK button is shown");
                return false;
            }
            PointAt(x, y, Release::Press);
            return true;
        }
        case AutopilotOp::WaitOk: {
            int32_t x = 0, y = 0;
            return Wait(step, m_world.OkButtonPoint(step.text, &x, &y), "the OK of the box");
        }
        case AutopilotOp::WaitPlayerHit:
            return Wait(step, m_world.PlayerHitReactions() > m_hitsAtInput, "the player's hit reaction");
        case AutopilotOp::WaitChar:
        case AutopilotOp::WaitCharGone: {
            const bool there = m_world.HasChar(uint32_t(step.a));
            const std::string what = "the character " + std::to_string(uint32_t(step.a)) +
                                     (step.op == AutopilotOp::WaitChar ? "" : " gone");
            return Wait(step, there == (step.op == AutopilotOp::WaitChar), what.c_str());
        }
        case AutopilotOp::WaitCharAt: {
            int32_t x = 0, y = 0;
            const bool there = m_world.CharTile(uint32_t(step.a), &x, &y) && x == step.b && y == step.c;
            const std::string what = "the character " + std::to_string(uint32_t(step.a)) + " to stand on " +
                                     std::to_string(step.b) + "," + std::to_string(step.c);
            return WaitHeld(step, there, what.c_str());
        }
        case AutopilotOp::WaitBagItem:
            return Wait(step, m_world.HasBagItem(step.a),
                        ("the bag's item in slot " + std::to_string(step.a)).c_str());
        case AutopilotOp::WaitBagEmpty:
            return Wait(step, !m_world.HasBagItem(step.a),
                        ("the bag's slot " + std::to_string(step.a) + " to empty").c_str());
        case AutopilotOp::WaitGroundItems:
            return Wait(step, m_world.GroundItems() == step.a,
                        (std::to_string(step.a) + " items on the ground").c_str());
        case AutopilotOp::DragItem: {
            if (!m_world.TakeBagItem(std::stoi(step.text))) {
                Fail(step, "no item in the bag's slot " + step.text);
                return false;
            }
            NotePlayer();
            SendMove(step.a, step.b, false);
            m_release = Release::Held;
            return true;
        }
        case AutopilotOp::DragBag: {
            int32_t x = 0, y = 0;
            if (!m_world.BagItemPoint(std::stoi(step.text), &x, &y)) {
                Fail(step, "no item of the bag's slot " + step.text + " in sight in the shown bag");
                return false;
            }
            PointAt(x, y, Release::DragPress);
            m_releaseA = step.a;
            m_releaseB = step.b;
            return true;
        }
        case AutopilotOp::WaitUseHits: {
            uint32_t skill = 0;
            int32_t entries = 0, landed = 0;
            const bool held = m_world.UseHits(&skill, &entries, &landed);
            if (held && entries != step.a) {
                Fail(step, "the use of skill " + std::to_string(skill) + " holds " + std::to_string(entries) +
                               " entries, not " + std::to_string(step.a));
                return false;
            }
            const bool reached = held && landed >= step.b;
            if (reached && m_log) {
                std::fprintf(m_log, "autopilot use %u entries %d landed %d frame %llu\n", unsigned(skill),
                             entries, landed, static_cast<unsigned long long>(plat::FrameCount()));
                std::fflush(m_log);
            }
            return Wait(step, reached, (std::to_string(step.b) + " hits of the use landed").c_str());
        }
        case AutopilotOp::WaitUseSkill: {
            uint32_t skill = 0;
            int32_t entries = 0, landed = 0;
            const bool reached = m_world.UseHits(&skill, &entries, &landed) && skill == uint32_t(step.a);
            if (reached && m_log) {
                std::fprintf(m_log, "autopilot use %u frame %llu\n", unsigned(skill),
                             static_cast<unsigned long long>(plat::FrameCount()));
                std::fflush(m_log);
            }
            return Wait(step, reached, ("a use of skill " + std::to_string(step.a)).c_str());
        }
        case AutopilotOp::WaitUseOver: {
            uint32_t skill = 0;
            int32_t entries = 0, landed = 0;
            if (m_inputPosted && !m_useSinceInput) return Wait(step, false, "a use to begin and end");
            return Wait(step, !m_world.UseHits(&skill, &entries, &landed), "the use to end");
        }
        case AutopilotOp::CheckMisses: {
            const uint32_t misses = m_world.PlayerMissWords() - m_missesAtInput;
            if (misses != uint32_t(step.a)) {
                Fail(step, std::to_string(misses) + " miss words over the player since the last input, not " +
                               std::to_string(step.a));
                return false;
            }
            return true;
        }
        case AutopilotOp::WaitPixels:
        case AutopilotOp::WaitNoPixels:
        case AutopilotOp::WaitGone:
        case AutopilotOp::CheckPixels: {
            const int32_t count =
                m_world.CountFramePixels(step.a, step.b, step.c, step.d, step.colour, step.tolerance);
            char what[112];
            std::snprintf(what, sizeof what, "pixels of %06X~%d at %d,%d %dx%d (%d)", unsigned(step.colour),
                          step.tolerance, step.a, step.b, step.c, step.d, count);
            if (step.op == AutopilotOp::WaitPixels)
                return Wait(step, count >= step.low, (std::to_string(step.low) + " " + what).c_str());
            if (step.op == AutopilotOp::WaitNoPixels)
                return Wait(step, count <= step.low,
                            ("at most " + std::to_string(step.low) + " " + what).c_str());
            if (step.op == AutopilotOp::WaitGone) {
                // Counted in shown frames: a tick that draws none adds nothing.
                const int64_t frame = int64_t(plat::FrameCount());
                if (count != 0)
                    m_goneSince = -1;
                else if (m_goneSince < 0)
                    m_goneSince = frame;
                return Wait(step, m_goneSince >= 0 && frame - m_goneSince + 1 >= step.low,
                            ("none in " + std::to_string(step.low) + " frames in a row, " + what).c_str());
            }
            if (count < step.low || count > step.high) {
                Fail(step, std::to_string(step.low) + " to " + std::to_string(step.high) + " " + what);
                return false;
            }
            return true;
        }
        case AutopilotOp::Dump:
            // The picture after the fade, not half-way through it.
            if (m_world.IsScreenFading() && RealMs() - m_startMs < kDumpFadeWaitMs) return false;
            if (!m_world.DumpFrame(step.text)) {
                Fail(step, "cannot write the frame to " + step.text);
                return false;
            }
            return true;
        case AutopilotOp::Sleep:
            return RealMs() - m_startMs >= uint32_t(step.a);
        case AutopilotOp::FrameTime:
            SetFrameTime(uint32_t(step.a));
            return true;
        case AutopilotOp::LogoTime:
        case AutopilotOp::FadeTime:
            // A frame-time's clock moves by its own step: it keeps the clock.
            if (m_clockInstalled) return true;
            InstallLeadClock();
            if (step.op == AutopilotOp::LogoTime) {
                m_logoStepMs = uint32_t(step.a);
            } else {
                m_fadeStepMs = uint32_t(step.a);
                m_fadeWayBegun = false;
            }
            return true;
        case AutopilotOp::Follow:
            m_following = true;
            m_beatMs = RealMs();
            return true;
        case AutopilotOp::Hand:
            if (step.a == 0) {
                m_xHand = false;
                return true;
            }
            if (!m_xHand) {
                // A script may take the hand before the program has its window.
                if (!plat::GetMainWindow()) return Wait(step, false, "the main window");
                m_hand = plat::GetInputHand();
                std::string why;
                if (!m_hand->Attach(&why)) {
                    Fail(step, "the X hand cannot reach the main window: " + why);
                    return false;
                }
                m_xHand = true;
                if (!m_boxesInstalled) {
                    m_boxesBefore = plat::SetMessageBoxService(&m_consoleBoxes);
                    m_boxesInstalled = true;
                }
            }
            // The window takes the keyboard as a player's click on it gives it.
            return Wait(step, m_hand->Focus(), "the main window to take the keyboard");
        case AutopilotOp::Quit:
            // A click's request leaves a frame or more after it: a script that
            // ends on one quits once it has gone, as a player's hand would.
            if (m_world.IsSendingRequests() && RealMs() - m_startMs < kQuitSendWaitMs) return false;
            if (plat::GetMainWindow()) plat::PostMessage(plat::WM_CLOSE, 0, 0);
            return true;
    }
    return true;
}

void CAutopilot::AddSteps(std::vector<AutopilotStep> steps) {
    for (AutopilotStep& step : steps) m_steps.push_back(std::move(step));
}

void CAutopilot::LogFollowed() {
    if (!m_log) return;
    if (RealMs() - m_beatMs >= 250) {
        m_beatMs = RealMs();
        std::fprintf(m_log, "autopilot frame %llu event %d\n",
                     static_cast<unsigned long long>(plat::FrameCount()), m_world.IsEventRunning() ? 1 : 0);
    }
    std::vector<AutopilotWindowPlace> shown;
    m_world.ShownWindows(&shown);
    const auto logPlace = [this](const char* change, const AutopilotWindowPlace& w) {
        std::fprintf(m_log, "autopilot %s %s %d %d %d %d%s\n", change, w.name.c_str(), w.x, w.y, w.w, w.h,
                     w.top ? " top" : "");
    };
    for (const AutopilotWindowPlace& old : m_shown)
        if (std::none_of(shown.begin(), shown.end(), [&](const auto& w) { return w == old; }))
            logPlace("hidden", old);
    for (const AutopilotWindowPlace& now : shown)
        if (std::none_of(m_shown.begin(), m_shown.end(), [&](const auto& w) { return w == now; }))
            logPlace("shown", now);
    m_shown = std::move(shown);
    std::fflush(m_log);
}

void CAutopilot::PointAt(int32_t x, int32_t y, Release press) {
    NotePlayer();
    SendMove(x, y, false);
    m_release = press;
    m_fastDrag = false;
    m_pressX = m_releaseA = x;
    m_pressY = m_releaseB = y;
}

bool CAutopilot::Wait(const AutopilotStep& step, bool reached, const char* what) {
    if (reached) return true;
    if (step.limitMs != kNoWaitLimitMs && WaitClockMs() - m_startWaitMs >= step.limitMs)
        Fail(step, std::string("waited ") + std::to_string(step.limitMs) + " ms for " + what +
                       (step.text.empty() ? std::string() : " " + step.text) +
                       (step.op == AutopilotOp::WaitScene ? " " + std::to_string(step.a) : std::string()));
    return false;
}

bool CAutopilot::WaitHeld(const AutopilotStep& step, bool reached, const char* what) {
    const bool held = reached && m_heldLastTick;
    m_heldLastTick = reached && !held;
    return Wait(step, held, what);
}

void CAutopilot::Fail(const AutopilotStep& step, const std::string& reason) {
    m_failed = true;
    if (m_errors) {
        std::fprintf(m_errors, "autopilot line %d failed (%s)\n", step.line, reason.c_str());
        std::fflush(m_errors);
    }
    plat::PostQuitMessage(kAutopilotFailedStatus);
}

void CAutopilot::NotePlayer() {
    m_playerKnown = m_world.PlayerPosition(&m_playerX, &m_playerY);
    m_hitsAtInput = m_world.PlayerHitReactions();
    m_missesAtInput = m_world.PlayerMissWords();
    m_inputPosted = true;
    m_eventSinceInput = m_useSinceInput = m_mapChangeSinceInput = false;
    NoteUnderWay();
}

void CAutopilot::NoteUnderWay() {
    if (m_world.IsEventRunning()) m_eventSinceInput = true;
    if (m_world.IsMapChanging()) m_mapChangeSinceInput = true;
    uint32_t skill = 0;
    int32_t entries = 0, landed = 0;
    if (m_world.UseHits(&skill, &entries, &landed)) m_useSinceInput = true;
}
