/*
 * Parses a line-based script into steps and plays them against the running program from Tick,
 * which carries the script forward by as much as one frame allows. A single table ties a verb's
 * name, help text, argument reader and runner together; the reader fills a step at load time, and
 * the runner returns true once the step is done. Waits poll the world interface until their state
 * is reached or their limit fails the run. Pointer and key steps only begin a gesture: the
 * remaining stages are kept in m_release and played in the following ticks before the next step
 * may start. Input goes either to the program's message queue or, after a hand step, through an X
 * server hand, and NotePlayer records the state at an input so that later waits can tell what has
 * happened since. The clocks, key state and message box service it replaces are put back by the
 * destructor.
 */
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

// The names are kept in lower case because AutopilotKeyUsage compares them with a lowered copy of
// the script's word; an entry with a capital would not match.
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

// The cast to unsigned char is needed: std::tolower is undefined for a negative value other than
// EOF, which a plain char holding a UTF-8 byte can be.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The modifier a script names (Alt, Shift, Ctrl) as its virtual key, 0 for none.
uint8_t HeldKeyOf(std::string_view name) {
    // The match ignores case, so "ALT" and "alt" give the same key. The 0 for an unknown name is
    // what AutopilotArgs::Held turns into an error.
    const std::string key = Lower(name);
    return key == "alt"     ? plat::VK_MENU
           : key == "shift" ? plat::VK_SHIFT
           : key == "ctrl"  ? plat::VK_CONTROL
                            : 0;
}

// One held key sets one flag at most, so a script cannot combine two modifiers. A heldKey of 0
// leaves the three flags false, which is how a plain key is posted.
plat::KeyModifiers ModifiersOf(uint8_t heldKey) {
    plat::KeyModifiers modifiers;
    modifiers.alt = heldKey == plat::VK_MENU;
    modifiers.shift = heldKey == plat::VK_SHIFT;
    modifiers.ctrl = heldKey == plat::VK_CONTROL;
    return modifiers;
}

// The key a player presses for a modifier the script names, by its HID usage.
int ModifierUsage(uint8_t heldKey) {
    // The 0 is no key to press: HoldKey returns early for a zero virtual key, and RunKey and the
    // key release test their held key before they call this.
    return heldKey == plat::VK_MENU      ? plat::kHidLeftAlt
           : heldKey == plat::VK_SHIFT   ? plat::kHidLeftShift
           : heldKey == plat::VK_CONTROL ? plat::kHidLeftCtrl
                                         : 0;
}

// The code point of the UTF-8 character at *at, stepping over it; a stray
// byte reads as itself.
uint32_t NextCodePoint(const std::string& text, size_t* at) {
    // The byte is widened through unsigned char so that values from 0x80 up do not become negative
    // and break the comparisons on the lead byte.
    const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(text[i])); };
    const uint32_t lead = byte(*at);
    // The lead byte gives the length. For "é", bytes C3 A9, the lead C3 gives 2; the mask 0x7F >>
    // 2 is 0x1F and leaves 3; then 3 << 6 | 0x29 is 0xE9. The caller must pass *at below the
    // text's size.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A character cut off by the end of the text is read as its lone lead byte, so the reads below
    // stay inside the string and *at still moves on by one. RunType relies on that progress to
    // finish.
    if (length == 1 || *at + length > text.size()) {
        ++*at;
        return lead;
    }
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) code = code << 6 | (byte(*at + i) & 0x3F);
    *at += length;
    return code;
}

// Accepts a word only when the whole of it is a decimal number within low and high, both included.
// "12x", "+5", an empty word and a number too large for 64 bits are refused, and *value is then
// left as it was.
bool ReadNumber(std::string_view word, int64_t low, int64_t high, int64_t* value) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < low || v > high) return false;
    *value = v;
    return true;
}

// Splits on runs of blanks and tabs. The words are views into the given line, not copies, so the
// script's text has to outlive them; readers that keep a word copy it into the step.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // With blanks at the end of the line the last round finds start equal to i, and no empty
        // word is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

// A line's words after its verb, and the readers of their shapes. Each
// returns the reason a line is no step, or nothing.
struct AutopilotArgs {
    // Begins at the verb, its indentation already removed. The type verb depends on this, since it
    // cuts its text out of the line at the verb's length.
    std::string_view line;
    std::string_view verb;
    std::vector<std::string_view> words;  // the verb's arguments

    size_t Count() const { return words.size(); }
    std::string Needs(const char* what) const { return std::string(verb) + " needs " + what; }
    // An index past the last word is simply false, so a missing argument and a malformed one give
    // the same message and readers need not check the count first.
    bool Number(size_t i, int64_t low, int64_t high, int64_t* value) const {
        return i < words.size() && ReadNumber(words[i], low, high, value);
    }
    // The argument as a point's coordinate.
    bool Coordinate(size_t i, int32_t* value) const {
        // The range refuses negative points, and its upper end is the largest signed 16-bit value.
        // *value is written only after the number has passed.
        int64_t v = 0;
        if (!Number(i, 0, 32767, &v)) return false;
        *value = int32_t(v);
        return true;
    }
    // A wait's optional limit after its own arguments.
    std::string Limit(size_t own, AutopilotStep* step) const {
        // own is how many words belong to the verb itself, and the limit is the word after them.
        // For "wait-char-at 7 10 20 5000" own is 3 and word 3 gives 5000 ms. With no such word the
        // default limit applies.
        if (Count() == own) {
            step->limitMs = kDefaultWaitMs;
            return {};
        }
        // Callers have already made sure that the verb's own words are there, so a count that
        // differs from own + 1 at this point means extra words.
        if (Count() != own + 1) return "too many words";
        int64_t ms = 0;
        // A limit of 0 is refused; the longest is 3600000 ms, one hour.
        if (!Number(own, 1, 3600000, &ms)) return "bad time limit";
        step->limitMs = uint32_t(ms);
        return {};
    }
    std::string Nothing() const {
        return Count() == 0 ? std::string() : std::string(verb) + " takes nothing";
    }
    // NAME [MS]
    std::string NameThenLimit(const char* what, AutopilotStep* step) const {
        if (Count() < 1) return Needs(what);
        step->text = std::string(words[0]);
        return Limit(1, step);
    }
    // N [MS], N from low to high.
    template <class T>
    std::string NumberThenLimit(int64_t low, int64_t high, T* out, const char* what,
                                AutopilotStep* step) const {
        // The range must fit T, because the value is cast without a further check. That is why the
        // callers that write to an unsigned id start at 0 or 1 and end at UINT32_MAX or INT32_MAX.
        int64_t n = 0;
        if (!Number(0, low, high, &n)) return Needs(what);
        *out = T(n);
        return Limit(1, step);
    }
    // N alone.
    template <class T>
    std::string Just(int64_t low, int64_t high, T* out, const char* what) const {
        int64_t n = 0;
        // The exact count is tested here because these verbs take no time limit, so a second word
        // is an error rather than a limit.
        if (Count() != 1 || !Number(0, low, high, &n)) return Needs(what);
        *out = T(n);
        return {};
    }
    // The modifier held with a key, a click or a drag (Alt, Shift, Ctrl).
    static std::string Held(std::string_view name, uint8_t* key) {
        *key = HeldKeyOf(name);
        return *key != 0 ? std::string() : "the held key is Alt, Shift or Ctrl, not " + std::string(name);
    }
    // X Y [KEY]
    std::string Point(AutopilotStep* step) const {
        // The coordinates are written into the step as they are read, so a failing line can leave
        // it half filled. That does no harm: ReadAutopilotScript drops the step on an error.
        if ((Count() != 2 && Count() != 3) || !Coordinate(0, &step->x) || !Coordinate(1, &step->y))
            return Needs("a point X Y");
        return Count() == 3 ? Held(words[2], &step->heldKey) : std::string();
    }
    // X1 Y1 X2 Y2 [KEY]
    std::string Drag(AutopilotStep* step) const {
        if ((Count() != 4 && Count() != 5) || !Coordinate(0, &step->x) || !Coordinate(1, &step->y) ||
            !Coordinate(2, &step->toX) || !Coordinate(3, &step->toY))
            return Needs("two points X1 Y1 X2 Y2");
        return Count() == 5 ? Held(words[4], &step->heldKey) : std::string();
    }
    // SLOT X Y: the bag's slot and where it goes.
    std::string SlotTo(AutopilotStep* step) const {
        // The point goes to toX and toY, not x and y: the start of such a drag is found from the
        // slot when the step runs.
        int64_t slot = 0;
        if (Count() != 3 || !Number(0, 0, 64, &slot) || !Coordinate(1, &step->toX) ||
            !Coordinate(2, &step->toY))
            return Needs("a bag slot 0-64 and a point X Y");
        step->number = int32_t(slot);
        return {};
    }
    // X Y W H RRGGBB[~T] N [MS], or LOW HIGH for a check.
    std::string Pixels(bool check, int64_t lowest, const char* what, AutopilotStep* step) const {
        const std::string usage = Needs(what);
        // A wait needs six words, X Y W H colour N, and may have a limit as its seventh; a check
        // needs seven, as its last two are LOW and HIGH.
        if (Count() < (check ? 7u : 6u)) return usage;
        if (!Coordinate(0, &step->x) || !Coordinate(1, &step->y) || !Coordinate(2, &step->w) ||
            !Coordinate(3, &step->h))
            return usage;
        // RRGGBB, or RRGGBB~T: each channel within T of the colour.
        std::string_view hex = words[4];
        int64_t tolerance = 0, colour = 0, low = 0, high = 0;
        // The tolerance is split off before the colour is read. "FF8000~10" gives a tolerance of
        // 10 and leaves "FF8000"; without a tilde the tolerance stays 0, an exact match. "FF8000~"
        // is refused because its number is empty.
        if (const size_t tilde = hex.find('~'); tilde != std::string_view::npos) {
            if (!ReadNumber(hex.substr(tilde + 1), 0, 255, &tolerance)) return usage;
            hex = hex.substr(0, tilde);
        }
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
        // The length is tested besides the parse, since a short form such as "FFF" is a valid
        // hexadecimal number but not an RRGGBB colour.
        if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size()) return usage;
        // lowest is 1 for wait-gone, which counts frames, and 0 for the verbs that count pixels.
        // The upper end 1 << 30 keeps the later cast to int32_t exact.
        if (!Number(5, lowest, 1 << 30, &low)) return usage;
        step->colour = uint32_t(colour);
        step->tolerance = int32_t(tolerance);
        step->low = int32_t(low);
        if (!check) return Limit(6, step);
        // The value just read as LOW is the lower bound for HIGH, so a range such as "9 3", which
        // no count could meet, is refused when the script is read.
        if (Count() != 7 || !Number(6, low, 1 << 30, &high)) return usage;
        step->high = int32_t(high);
        return {};
    }
};

// Turns a key's name, in either case, into its USB HID usage id; 0 means the name is unknown. The
// named keys are tried first, then single letters and digits, then the function keys.
int AutopilotKeyUsage(std::string_view name) {
    const std::string key = Lower(name);
    for (const NamedKey& named : kNamedKeys)
        if (key == named.name) return named.usage;
    // The letters lie in a row from usage 4, so "c" is 4 + 2 = 6 and "z" is 29.
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return 4 + (key[0] - 'a');
    // The digits run 1 to 9 and then 0, so "1" is 30 and "9" is 38, and "0" needs its own line
    // with 39.
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') return 30 + (key[0] - '1');
    if (key == "0") return 39;
    int64_t f = 0;
    // Needs at least two characters, so the lone letter "f" has been answered above. "F12" gives
    // 58 + 11 = 69; "F13" is out of range and falls through to 0.
    if (key.size() >= 2 && key[0] == 'f' && ReadNumber(std::string_view(key).substr(1), 1, 12, &f))
        return 58 + int(f - 1);
    return 0;
}

// A row holds the verb's name, its arguments and meaning for the help, its op, its flags, the
// reader and the runner. A reader returns an empty string or the reason the line is refused. A
// runner returns true when the step is done; false means it is called again next tick, unless it
// has called Fail.
const std::vector<AutopilotVerb>& CAutopilot::Verbs() {
    using Op = AutopilotOp;
    using Args = AutopilotArgs;
    using Step = AutopilotStep;
    using P = CAutopilot;
    // kInput makes TickSteps stop after the step, so the program gets a frame to collect the input
    // before the script goes on.
    constexpr unsigned kIn = AutopilotVerb::kInput;
    // The two point flags choose whether coordinates are taken in the drawn picture or in the
    // window's own pixels. Run reads them before it calls the runner.
    constexpr unsigned kPic = AutopilotVerb::kInput | AutopilotVerb::kPicturePoints;
    constexpr unsigned kWin = AutopilotVerb::kInput | AutopilotVerb::kWindowPoints;
    // Built once, at the first call, and shared from then on. ReadStep looks a row up by name but
    // Run finds it again by op, so a row that reuses an earlier row's op would be read by its own
    // reader and played by the earlier runner.
    static const std::vector<AutopilotVerb> verbs = {
        // ---- Waits on the program's state ----
        {"wait-scene", "K [MS]",
         "until the running scene is of kind K, or one of kind K has begun since the last wait-scene",
         Op::WaitScene, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(0, 65535, &s->number, "a scene kind", s); },
         [](P& p, const Step& s) { return p.RunWaitScene(s); }},
        {"wait-window", "NAME [MS]", "until the window with the identifier is shown", Op::WaitWindow, 0,
         [](const Args& a, Step* s) { return a.NameThenLimit("a window identifier", s); },
         [](P& p, const Step& s) { return p.Wait(s, p.m_world.IsWindowShown(s.text), "the window"); }},
        {"wait-hidden", "NAME [MS]", "until the window with the identifier is not shown (or is no more)",
         Op::WaitHidden, 0, [](const Args& a, Step* s) { return a.NameThenLimit("a window identifier", s); },
         [](P& p, const Step& s) {
             return p.Wait(s, !p.m_world.IsWindowShown(s.text), "the window to hide");
         }},
        {"wait-still", "NAME [MS]",
         "until the shown window and its shown children stand where they stood a frame before, for a whole "
         "shown frame (a ring of icons has opened)",
         Op::WaitStill, 0, [](const Args& a, Step* s) { return a.NameThenLimit("a window identifier", s); },
         [](P& p, const Step& s) { return p.RunWaitStill(s); }},
        {"wait-ok", "NAME [MS]",
         "until the shown message box with the identifier has its OK button (a box that only says to wait "
         "has none)",
         Op::WaitOk, 0, [](const Args& a, Step* s) { return a.NameThenLimit("a message box identifier", s); },
         [](P& p, const Step& s) {
             // The point is needed only to make the call; here it is enough that the box has an OK
             // button. The click-ok step asks again and uses the point.
             int32_t x = 0, y = 0;
             return p.Wait(s, p.m_world.OkButtonPoint(s.text, &x, &y), "the OK of the box");
         }},
        {"wait-script", "NAME [MS]", "until a runner of the named script runs", Op::WaitScript, 0,
         [](const Args& a, Step* s) { return a.NameThenLimit("a script name", s); },
         [](P& p, const Step& s) { return p.Wait(s, p.m_world.IsScriptRunning(s.text), "the script"); }},
        {"wait-frames", "N [MS]",
         "until N more frames have run (to pace input: a check waits on the state it needs); no time limit "
         "unless MS is given",
         Op::WaitFrames, 0,
         [](const Args& a, Step* s) {
             std::string error = a.NumberThenLimit(0, 1000000, &s->number, "a frame count", s);
             // Limit has already filled in the default when no MS was given, and it has to be
             // overwritten here. Otherwise a long frame count on a slow machine would fail
             // although nothing is wrong.
             if (error.empty() && a.Count() == 1) s->limitMs = kNoWaitLimitMs;
             return error;
         },
         [](P& p, const Step& s) {
             // m_startFrame is the frame count at the step's first run, so N of 0 is done at once
             // and N of 3 is done three frames later.
             return p.Wait(s, plat::FrameCount() - p.m_startFrame >= uint64_t(s.number), "the frames");
         }},
        {"wait-player-moved", "[MS]",
         "until the own character stands elsewhere than when the last input was posted", Op::WaitPlayerMoved,
         0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) { return p.RunWaitPlayerMoved(s); }},
        {"wait-map-ready", "[MS]",
         "until the field plays on its map with the own character, the map change and every screen effect "
         "over, for a whole shown frame (the map it has now: it waits for no change)",
         Op::WaitMapReady, 0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) { return p.WaitHeld(s, p.IsMapReady(), "the field's map to be ready"); }},
        {"wait-map-change", "[MS]",
         "the same on a map the field changed to since the last input: a map change (or the way into the "
         "field) has begun since it",
         Op::WaitMapChange, 0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) {
             // The old map is ready until the server's answer begins the
             // change: the wait holds until one has begun since the input.
             if (p.m_inputPosted && !p.m_mapChangeSinceInput)
                 return p.Wait(s, false, "a map change to begin");
             // Before an input has been posted, or once a change has been seen since it, this is
             // the same test as wait-map-ready.
             return p.WaitHeld(s, p.IsMapReady(), "the field's new map to be ready");
         }},
        {"wait-no-screen-effect", "[MS]",
         "until no screen effect runs (the scene's fade, a map change, the new map's shatter, the zoom) for "
         "a "
         "whole shown frame",
         Op::WaitNoScreenEffect, 0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) {
             return p.WaitHeld(s, !p.m_world.IsScreenEffectRunning(), "the screen effects to end");
         }},
        {"wait-fade", "[MS]",
         "until the running scene's screen fade runs (to press while a screen fades in or out)", Op::WaitFade,
         0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) { return p.Wait(s, p.m_world.IsScreenFading(), "a screen fade"); }},
        {"wait-event-over", "[MS]",
         "until no field script or visual event runs (a field script that ended has sent its end report), "
         "for a whole shown frame; after an input, one has begun since it",
         Op::WaitEventOver, 0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) {
             // Without this test the wait would pass at once after a click whose event has not
             // begun yet. The false keeps it waiting, and if nothing begins within the limit the
             // run fails.
             if (p.m_inputPosted && !p.m_eventSinceInput)
                 return p.Wait(s, false, "an event to begin and end");
             return p.WaitHeld(s, !p.m_world.IsEventRunning(), "the event to end");
         }},
        {"wait-bag-item", "SLOT [MS]", "until the own character's bag holds an item in the slot",
         Op::WaitBagItem, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(0, 64, &s->number, "a bag slot 0-64", s); },
         [](P& p, const Step& s) {
             return p.Wait(s, p.m_world.HasBagItem(s.number),
                           ("the bag's item in slot " + std::to_string(s.number)).c_str());
         }},
        {"wait-bag-empty", "SLOT [MS]", "until the bag's slot holds no item", Op::WaitBagEmpty, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(0, 64, &s->number, "a bag slot 0-64", s); },
         [](P& p, const Step& s) {
             return p.Wait(s, !p.m_world.HasBagItem(s.number),
                           ("the bag's slot " + std::to_string(s.number) + " to empty").c_str());
         }},
        {"wait-ground-items", "N [MS]", "until N items lie on the map's ground", Op::WaitGroundItems, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(0, 100000, &s->number, "an item count", s); },
         [](P& p, const Step& s) {
             // The count must be exactly N: with more items on the ground the wait goes on.
             return p.Wait(s, p.m_world.GroundItems() == s.number,
                           (std::to_string(s.number) + " items on the ground").c_str());
         }},
        {"wait-player-hit", "[MS]", "until the own character has begun a hit reaction since the last input",
         Op::WaitPlayerHit, 0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) {
             return p.Wait(s, p.m_world.PlayerHitReactions() > p.m_hitsAtInput, "the player's hit reaction");
         }},
        {"wait-char", "ID [MS]", "until the character with the id is on the field", Op::WaitChar, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(0, UINT32_MAX, &s->id, "a character id", s); },
         [](P& p, const Step& s) {
             return p.Wait(s, p.m_world.HasChar(s.id), ("the character " + std::to_string(s.id)).c_str());
         }},
        {"wait-char-gone", "ID [MS]", "until the character with the id is no longer on the field",
         Op::WaitCharGone, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(0, UINT32_MAX, &s->id, "a character id", s); },
         [](P& p, const Step& s) {
             return p.Wait(s, !p.m_world.HasChar(s.id),
                           ("the character " + std::to_string(s.id) + " gone").c_str());
         }},
        {"wait-char-at", "ID X Y [MS]",
         "until the character with the id stands still on the tile X,Y for a whole "
         "shown frame",
         Op::WaitCharAt, 0,
         [](const Args& a, Step* s) {
             int64_t id = 0, x = 0, y = 0;
             if (!a.Number(0, 0, UINT32_MAX, &id) || !a.Number(1, 0, UINT16_MAX, &x) ||
                 !a.Number(2, 0, UINT16_MAX, &y))
                 return a.Needs("a character id and a tile X Y");
             s->id = uint32_t(id);
             s->x = int32_t(x);
             s->y = int32_t(y);
             return a.Limit(3, s);
         },
         [](P& p, const Step& s) {
             int32_t x = 0, y = 0;
             // Both halves are needed: CharTile must report the character, and his tile must be
             // the one asked for. Its coordinates are compared only when the call has succeeded.
             const bool there = p.m_world.CharTile(s.id, &x, &y) && x == s.x && y == s.y;
             const std::string what = "the character " + std::to_string(s.id) + " to stand on " +
                                      std::to_string(s.x) + "," + std::to_string(s.y);
             return p.WaitHeld(s, there, what.c_str());
         }},
        {"wait-use-hits", "E L [MS]",
         "until the own character's skill use holds the server's hits, E entries, L of them landed (a use "
         "with another count of entries fails at once); logs \"autopilot use SKILL entries E landed L frame "
         "F\"",
         Op::WaitUseHits, 0,
         [](const Args& a, Step* s) {
             int64_t entries = 0, landed = 0;
             // entries is read first because it is the upper bound of landed: "3 4" is refused, as
             // no more hits can land than there are entries.
             if (!a.Number(0, 0, 255, &entries) || !a.Number(1, 0, entries, &landed))
                 return a.Needs("a count of entries and of those landed");
             // The two counts share the step's general fields: number holds the entries and low
             // the landed hits, as RunWaitUseHits reads them.
             s->number = int32_t(entries);
             s->low = int32_t(landed);
             return a.Limit(2, s);
         },
         [](P& p, const Step& s) { return p.RunWaitUseHits(s); }},
        {"wait-use-skill", "SKILL [MS]",
         "until the own character's skill use of the skill holds the server's hits; logs \"autopilot use "
         "SKILL frame F\"",
         Op::WaitUseSkill, 0,
         [](const Args& a, Step* s) { return a.NumberThenLimit(1, INT32_MAX, &s->id, "a skill id", s); },
         [](P& p, const Step& s) { return p.RunWaitUseSkill(s); }},
        {"wait-use-over", "[MS]",
         "until the own character holds no server hits of a skill use (its use has ended)", Op::WaitUseOver,
         0, [](const Args& a, Step* s) { return a.Limit(0, s); },
         [](P& p, const Step& s) {
             // As with events, a use that has not begun must not be taken for one that is over.
             // m_useSinceInput remembers a use even when it has already ended by the time this
             // step runs.
             if (p.m_inputPosted && !p.m_useSinceInput) return p.Wait(s, false, "a use to begin and end");
             uint32_t skill = 0;
             int32_t entries = 0, landed = 0;
             return p.Wait(s, !p.m_world.UseHits(&skill, &entries, &landed), "the use to end");
         }},
        {"wait-pixels", "X Y W H RRGGBB[~T] N [MS]",
         "until the last shown frame holds at least N pixels of the colour (as a dump writes it; ~T: each "
         "channel within T of it) in the rectangle",
         Op::WaitPixels, 0,
         [](const Args& a, Step* s) { return a.Pixels(false, 0, "X Y W H RRGGBB and a count", s); },
         [](P& p, const Step& s) { return p.RunPixels(s); }},
        {"wait-no-pixels", "X Y W H RRGGBB[~T] N [MS]",
         "until it holds at most N such pixels (what was shown has gone)", Op::WaitNoPixels, 0,
         [](const Args& a, Step* s) { return a.Pixels(false, 0, "X Y W H RRGGBB and a count", s); },
         [](P& p, const Step& s) { return p.RunPixels(s); }},
        {"wait-gone", "X Y W H RRGGBB[~T] FRAMES [MS]",
         "until FRAMES shown frames in a row hold none (what blinks before it goes has gone for good)",
         Op::WaitGone, 0,
         [](const Args& a, Step* s) { return a.Pixels(false, 1, "X Y W H RRGGBB and a count of frames", s); },
         [](P& p, const Step& s) { return p.RunPixels(s); }},
        {"check-pixels", "X Y W H RRGGBB[~T] LOW HIGH",
         "the last shown frame holds LOW to HIGH pixels of the colour in the rectangle, else the run fails",
         Op::CheckPixels, 0,
         [](const Args& a, Step* s) {
             return a.Pixels(true, 0, "X Y W H RRGGBB and the lowest and highest count", s);
         },
         [](P& p, const Step& s) { return p.RunPixels(s); }},
        {"check-misses", "N",
         "the miss words shown over the own character since the last input are N, else "
         "the run fails",
         Op::CheckMisses, 0, [](const Args& a, Step* s) { return a.Just(0, 1000, &s->number, "a count"); },
         [](P& p, const Step& s) {
             // The world's counter keeps running, so the count since the last input is the
             // difference to the value NotePlayer saved. This is a check and not a wait: it
             // decides in the tick it runs in.
             const uint32_t misses = p.m_world.PlayerMissWords() - p.m_missesAtInput;
             if (misses == uint32_t(s.number)) return true;
             p.Fail(s, std::to_string(misses) + " miss words over the player since the last input, not " +
                           std::to_string(s.number));
             return false;
         }},
        // ---- The hand's input ----
        {"key", "NAME",
         "a key pressed and, a frame later, released; \"Alt+1\" (Shift+, Ctrl+) holds the modifier with it. "
         "NAME: Enter, Escape, Tab, Space, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up, Down, "
         "Left, Right, F1 to F12, a letter or a digit",
         Op::Key, kIn,
         [](const Args& a, Step* s) {
             if (a.Count() != 1) return a.Needs("one key name");
             s->text = std::string(a.words[0]);
             std::string_view key = a.words[0];
             // "Alt+1": the modifier held with the key.
             if (const size_t plus = key.find('+'); plus != std::string_view::npos && plus + 1 < key.size()) {
                 // "Ctrl+F5" is split at the plus: "Ctrl" becomes the held key and "F5" the key,
                 // usage 58 + 4 = 62. A word that ends in its plus, such as "Alt+", is not split
                 // and ends as an unknown key.
                 if (std::string error = Args::Held(key.substr(0, plus), &s->heldKey); !error.empty())
                     return error;
                 key = key.substr(plus + 1);
             }
             s->key = AutopilotKeyUsage(key);
             return s->key == 0 ? "unknown key " + s->text : std::string();
         },
         [](P& p, const Step& s) { return p.RunKey(s); }},
        {"type", "TEXT", "the rest of the line typed as text (UTF-8)", Op::Type, kIn,
         [](const Args& a, Step* s) {
             // The text is the rest of the line after one separating blank.
             if (a.verb.size() + 1 < a.line.size()) s->text = std::string(a.line.substr(a.verb.size() + 1));
             // Blanks inside the text are kept because it was cut from the line and not joined
             // from its words.
             return s->text.empty() ? a.Needs("text") : std::string();
         },
         [](P& p, const Step& s) { return p.RunType(s); }},
        {"move", "X Y [KEY]",
         "the pointer moved to the point (what it points at is known to the field a frame "
         "later)",
         Op::Move, kPic, [](const Args& a, Step* s) { return a.Point(s); },
         [](P& p, const Step& s) {
             p.HoldKey(s.heldKey);
             // A move does not go through PointAt, so it calls no NotePlayer: the waits that look
             // back to the last input still count from the one before.
             p.SendMove(s.x, s.y, false);
             return true;
         }},
        {"click", "X Y [KEY]",
         "the pointer moved to the point and, a frame later (the pointer rested there), the left button "
         "pressed, released a frame after that. KEY: Alt, Shift or Ctrl held from the step until three "
         "frames "
         "later",
         Op::Click, kPic, [](const Args& a, Step* s) { return a.Point(s); },
         [](P& p, const Step& s) {
             // The modifier goes down before the pointer moves, so it is already held when the
             // button follows a frame later. With no KEY heldKey is 0 and HoldKey does nothing.
             p.HoldKey(s.heldKey);
             p.PointAt(s.x, s.y, Release::Press);
             return true;
         }},
        {"rclick", "X Y [KEY]", "the same with the right button", Op::RightClick, kPic,
         [](const Args& a, Step* s) { return a.Point(s); },
         [](P& p, const Step& s) {
             p.HoldKey(s.heldKey);
             p.PointAt(s.x, s.y, Release::RightPress);
             return true;
         }},
        {"flick", "X Y [KEY]",
         "the pointer moved to the point and the left button pressed there with no frame between them (the "
         "frame that collects the move collects the press), released a frame later",
         Op::Flick, kPic, [](const Args& a, Step* s) { return a.Point(s); },
         [](P& p, const Step& s) { return p.RunFlick(s, false); }},
        {"rflick", "X Y [KEY]", "the same with the right button", Op::RightFlick, kPic,
         [](const Args& a, Step* s) { return a.Point(s); },
         [](P& p, const Step& s) { return p.RunFlick(s, true); }},
        {"dclick", "X Y",
         "the pointer moved to the point and, a frame later, a double click there: press, "
         "release and the double click, and a frame after that the release",
         Op::DoubleClick, kPic, [](const Args& a, Step* s) { return a.Point(s); },
         [](P& p, const Step& s) {
             p.PointAt(s.x, s.y, Release::DoublePress);
             return true;
         }},
        {"wheel", "X Y N",
         "the pointer moved to the point and the wheel turned N notches there (-10 to 10, not "
         "0; below 0 towards the hand)",
         Op::Wheel, kPic,
         [](const Args& a, Step* s) {
             int64_t notches = 0;
             if (a.Count() != 3 || !a.Coordinate(0, &s->x) || !a.Coordinate(1, &s->y) ||
                 !a.Number(2, -10, 10, &notches) || notches == 0)
                 return a.Needs("a point X Y and its steps (-10 to 10, not 0)");
             s->number = int32_t(notches);
             return std::string();
         },
         [](P& p, const Step& s) { return p.RunWheel(s); }},
        {"drag", "X1 Y1 X2 Y2 [KEY]",
         "the pointer moved to the first point, a frame later the left button pressed there, a frame later "
         "moved 4 pixels right and down, a frame later moved (held) to the second point, and a frame after "
         "that released there; KEY held from the step until the release",
         Op::Drag, kPic, [](const Args& a, Step* s) { return a.Drag(s); },
         [](P& p, const Step& s) {
             // A modifier named by the drag stays held until its release.
             p.HoldKey(s.heldKey, kHeldKeyDragTicks);
             p.PointAt(s.x, s.y, Release::DragPress);
             // This has to follow PointAt, which sets the release point to the press point; in the
             // other order the drag would end where it began.
             p.m_releaseX = s.toX;
             p.m_releaseY = s.toY;
             return true;
         }},
        {"fast-drag", "X1 Y1 X2 Y2 X3 Y3",
         "a drag whose first held move goes straight to the second point, then to the third, released there",
         Op::FastDrag, kPic,
         [](const Args& a, Step* s) {
             if (a.Count() != 6 || !a.Coordinate(0, &s->x) || !a.Coordinate(1, &s->y) ||
                 !a.Coordinate(2, &s->viaX) || !a.Coordinate(3, &s->viaY) || !a.Coordinate(4, &s->toX) ||
                 !a.Coordinate(5, &s->toY))
                 return a.Needs("three points X1 Y1 X2 Y2 X3 Y3");
             return std::string();
         },
         [](P& p, const Step& s) {
             p.PointAt(s.x, s.y, Release::DragPress);
             // Also set after PointAt, which clears it. The release stages are those of a normal
             // drag; only the first held move differs, going to the via point instead of 4 pixels
             // away.
             p.m_fastDrag = true;
             p.m_firstMoveX = s.viaX;
             p.m_firstMoveY = s.viaY;
             p.m_releaseX = s.toX;
             p.m_releaseY = s.toY;
             return true;
         }},
        {"drag-to-char", "X Y ID",
         "a drag from the point to the middle of the body of the character with the id, where the field "
         "shows him when the step begins (a bag row dropped on a player); nothing when he is not in sight",
         Op::DragToChar, kPic,
         [](const Args& a, Step* s) {
             int64_t id = 0;
             if (a.Count() != 3 || !a.Coordinate(0, &s->x) || !a.Coordinate(1, &s->y) ||
                 !a.Number(2, 0, UINT32_MAX, &id))
                 return a.Needs("a point X Y and a character id");
             s->id = uint32_t(id);
             return std::string();
         },
         [](P& p, const Step& s) {
             int32_t x = 0, y = 0;
             // A character who is out of sight is no failure: the step is done without input,
             // though its flag still costs a frame. The point is taken once here, so a character
             // who walks on during the drag is not followed.
             if (!p.m_world.CharScreenPoint(s.id, &x, &y)) return true;
             p.PointAt(s.x, s.y, Release::DragPress);
             p.m_releaseX = x;
             p.m_releaseY = y;
             return true;
         }},
        {"drag-bag", "SLOT X Y",
         "a drag from the row of the bag's item in the slot, in sight in the shown bag window, to the point",
         Op::DragBag, kPic, [](const Args& a, Step* s) { return a.SlotTo(s); },
         [](P& p, const Step& s) {
             int32_t x = 0, y = 0;
             // The row is looked up when the step runs, so the bag may have been scrolled or
             // rearranged since the script was read. An item out of sight fails the run rather
             // than dragging from a wrong place.
             if (!p.m_world.BagItemPoint(s.number, &x, &y)) {
                 p.Fail(s, "no item of the bag's slot " + std::to_string(s.number) +
                               " in sight in the shown bag");
                 return false;
             }
             p.PointAt(x, y, Release::DragPress);
             p.m_releaseX = s.toX;
             p.m_releaseY = s.toY;
             return true;
         }},
        {"drag-item", "SLOT X Y",
         "the bag's item in the slot taken on the cursor (as a press on it in the inventory takes it), the "
         "pointer moved to the point and, a frame later, the item let go there",
         Op::DragItem, kPic, [](const Args& a, Step* s) { return a.SlotTo(s); },
         [](P& p, const Step& s) {
             if (!p.m_world.TakeBagItem(s.number)) {
                 p.Fail(s, "no item in the bag's slot " + std::to_string(s.number));
                 return false;
             }
             // Called directly because this step does not use PointAt. It comes after the item was
             // taken, so a failed take leaves the last input's notes as they were.
             p.NotePlayer();
             p.SendMove(s.toX, s.toY, false);
             // The next tick finds this stage and calls LetGo, a frame after the move, when the
             // program has seen the pointer at the new point.
             p.m_release = Release::Held;
             return true;
         }},
        {"click-ok", "NAME",
         "a click (as click) on the middle of the OK button of the shown message box with "
         "the identifier",
         Op::ClickOk, kPic,
         [](const Args& a, Step* s) {
             if (a.Count() != 1) return a.Needs("a message box identifier");
             s->text = std::string(a.words[0]);
             return std::string();
         },
         [](P& p, const Step& s) {
             int32_t x = 0, y = 0;
             if (!p.m_world.OkButtonPoint(s.text, &x, &y)) {
                 p.Fail(s, "no message box " + s.text + " with an OK button is shown");
                 return false;
             }
             p.PointAt(x, y, Release::Press);
             return true;
         }},
        {"window-move", "X Y", "as move, at the window's own pixels rather than the drawn picture's",
         Op::WindowMove, kWin,
         [](const Args& a, Step* s) {
             if (a.Count() != 2 || !a.Coordinate(0, &s->x) || !a.Coordinate(1, &s->y))
                 return a.Needs("a point X Y of the window");
             return std::string();
         },
         [](P& p, const Step& s) {
             p.SendMove(s.x, s.y, false);
             return true;
         }},
        {"window-click", "X Y", "as click, at the window's own pixels", Op::WindowClick, kWin,
         [](const Args& a, Step* s) {
             if (a.Count() != 2 || !a.Coordinate(0, &s->x) || !a.Coordinate(1, &s->y))
                 return a.Needs("a point X Y of the window");
             return std::string();
         },
         [](P& p, const Step& s) {
             p.PointAt(s.x, s.y, Release::Press);
             return true;
         }},
        {"hand", "x|queue",
         "x: the rest of the script plays through the X hand (XTest on the X server the window is on), once "
         "the window has the keyboard; queue: back to posting messages (the default)",
         Op::Hand, kIn,
         [](const Args& a, Step* s) {
             if (a.Count() != 1 || (a.words[0] != "x" && a.words[0] != "queue"))
                 return std::string("hand is x or queue");
             // 1 for x and 0 for queue, as RunHand tests it.
             s->number = a.words[0] == "x";
             s->limitMs = kDefaultWaitMs;  // for the window to take the keyboard
             return std::string();
         },
         [](P& p, const Step& s) { return p.RunHand(s); }},
        {"boxes", "line|click|enter",
         "under the X hand, how the system's message boxes are met from here: line, a line on standard error "
         "(the default); click, shown on the X server and closed by a click on the box's first button; "
         "enter, "
         "closed by the Enter key (the line \"autopilot box answered\" on standard error once it is)",
         Op::Boxes, 0,
         [](const Args& a, Step* s) {
             if (a.Count() != 1 || (a.words[0] != "line" && a.words[0] != "click" && a.words[0] != "enter"))
                 return std::string("boxes is line, click or enter");
             // The chosen answer travels in the step's number as an integer; RunBoxes casts it
             // back to the enum.
             s->number = int32_t(a.words[0] == "click"   ? plat::BoxAnswer::Click
                                 : a.words[0] == "enter" ? plat::BoxAnswer::Enter
                                                         : plat::BoxAnswer::Unanswered);
             return std::string();
         },
         [](P& p, const Step& s) { return p.RunBoxes(s); }},
        {"check-boxes", "N",
         "the system's message boxes met since the X hand took over are N, else the run fails",
         Op::CheckBoxes, 0, [](const Args& a, Step* s) { return a.Just(0, 1000, &s->number, "a count"); },
         [](P& p, const Step& s) {
             if (p.m_boxes.m_shown == uint32_t(s.number)) return true;
             p.Fail(s, std::to_string(p.m_boxes.m_shown) + " system message boxes, not " +
                           std::to_string(s.number));
             return false;
         }},
        // ---- The run ----
        {"dump", "FILE.bmp", "the last shown frame (after a screen fade, up to 5 s) written to the file",
         Op::Dump, 0,
         [](const Args& a, Step* s) {
             if (a.Count() != 1) return a.Needs("one file");
             s->text = std::string(a.words[0]);
             return std::string();
         },
         [](P& p, const Step& s) {
             // The picture after the fade, not half-way through it.
             if (p.m_world.IsScreenFading() && p.RealMs() - p.m_startMs < kDumpFadeWaitMs) return false;
             // A fade that outlasts the wait is no failure: the frame is written as it then
             // stands.
             if (p.m_world.DumpFrame(s.text)) return true;
             p.Fail(s, "cannot write the frame to " + s.text);
             return false;
         }},
        {"sleep", "MS", "nothing for MS milliseconds", Op::Sleep, 0,
         [](const Args& a, Step* s) { return a.Just(0, 3600000, &s->number, "milliseconds"); },
         [](P& p, const Step& s) { return p.RealMs() - p.m_startMs >= uint32_t(s.number); }},
        {"frame-time", "MS",
         "each later frame lasts at least MS (drawn out as a slower machine draws it), and the program's "
         "clock "
         "moves by MS a frame whatever the frame took (0: as before)",
         Op::FrameTime, 0,
         [](const Args& a, Step* s) { return a.Just(0, 10000, &s->number, "milliseconds"); },
         [](P& p, const Step& s) {
             // A value of 0 removes the stepped clock again and puts back the one that was there
             // before it.
             p.SetFrameTime(uint32_t(s.number));
             return true;
         }},
        {"logo-time", "MS", "while the start logo shows, each frame moves the program's clock at least MS",
         Op::LogoTime, 0, [](const Args& a, Step* s) { return a.Just(1, 10000, &s->number, "milliseconds"); },
         [](P& p, const Step& s) { return p.RunLeadTime(s); }},
        {"fade-time", "MS",
         "while a scene fades, the field waits for its map or its shatter falls, until the field plays its "
         "map, "
         "each frame moves the program's clock at least MS",
         Op::FadeTime, 0, [](const Args& a, Step* s) { return a.Just(1, 10000, &s->number, "milliseconds"); },
         [](P& p, const Step& s) { return p.RunLeadTime(s); }},
        {"follow", "",
         "the script goes on as lines are added to its file (a driver writes one step at a time); from here "
         "each step done is logged \"autopilot done LINE frame F\", the frames drawn \"autopilot frame F "
         "event "
         "E\" about four times a second (E 1 while a field script or visual event runs; \" at X Y\" after "
         "it, "
         "the tile the own character stands on, while there is one, and \" screen SX SY\" where the field "
         "shows it; \" ms T\" last, the program's clock in milliseconds), each window shown or "
         "hidden \"autopilot shown NAME X Y W H\", \"autopilot hidden NAME X Y W H\", ending \" top\" for a "
         "window of its own rather than a part of one",
         Op::Follow, 0, [](const Args& a, Step*) { return a.Nothing(); },
         [](P& p, const Step&) {
             p.m_following = true;
             // Starting the beat at the present time puts the first "autopilot frame" line about
             // 250 ms after this step.
             p.m_beatMs = p.RealMs();
             return true;
         }},
        {"quit", "",
         "the main window closed as the user closes it, once the requests queued have left (at most "
         "10 s)",
         Op::Quit, 0, [](const Args& a, Step*) { return a.Nothing(); },
         [](P& p, const Step&) {
             // A click's request leaves a frame or more after it: a script that
             // ends on one quits once it has gone, as a player's hand would.
             if (p.m_world.IsSendingRequests() && p.RealMs() - p.m_startMs < kQuitSendWaitMs) return false;
             // The close is posted, not carried out here, so this tick ends normally. Without a
             // main window there is nothing to close and the step is done.
             if (plat::GetMainWindow()) plat::PostMessage(plat::WM_CLOSE, 0, 0);
             return true;
         }},
    };
    return verbs;
}

// Returns an empty string when the line is a valid step, otherwise the reason. The line must hold
// at least one word, since words[0] is read without a test; ReadAutopilotScript makes sure of it
// by skipping blank lines.
std::string CAutopilot::ReadStep(std::string_view line, AutopilotStep* step) {
    std::vector<std::string_view> words = Words(line);
    AutopilotArgs args{line, words[0], {}};
    args.words.assign(words.begin() + 1, words.end());
    // The verb must match exactly, capitals included, unlike the names of keys and modifiers.
    for (const AutopilotVerb& verb : Verbs())
        if (args.verb == verb.name) {
            step->op = verb.op;
            return verb.read(args, step);
        }
    return "unknown step " + std::string(args.verb);
}

// Takes the help straight from the table, so a new row is documented without a second list to keep
// in step.
std::vector<AutopilotVerbDoc> AutopilotVerbDocs() {
    std::vector<AutopilotVerbDoc> docs;
    for (const AutopilotVerb& verb : CAutopilot::Verbs()) docs.push_back({verb.name, verb.args, verb.doc});
    return docs;
}

// All or nothing: the first bad line stops the reading, empties *steps and returns false, with the
// reason in *error if that is not null. firstLine is the number given to the text's first line, so
// a piece added later can be reported under its place in the whole script.
bool ReadAutopilotScript(std::string_view text, std::vector<AutopilotStep>* steps, std::string* error,
                         int firstLine) {
    steps->clear();
    int lineNumber = firstLine - 1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its newline. Its end is then the text's size, and pos becomes one
        // more than that, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Text with Windows line ends leaves a carriage return on the line, which would otherwise
        // become part of the last word or of typed text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines and comments are skipped after the line was counted, so the numbers in
        // messages stay those of the script.
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        AutopilotStep step;
        step.line = lineNumber;
        const std::string reason = CAutopilot::ReadStep(line, &step);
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

// Undoes what the run installed. The frame clock goes before the lead clock, because it may have
// been put on top of it: SetFrameTime(0) restores the clock beneath, and then the lead clock gives
// way to the real one.
CAutopilot::~CAutopilot() {
    if (m_keysInstalled) plat::SetKeyState(m_keys.m_under);
    // Reached only when RunBoxes turned answering on, which requires the X hand, so m_hand is set
    // by then.
    if (m_boxes.m_answered) m_hand->AnswerBoxes(plat::BoxAnswer::Unanswered);
    if (m_boxesInstalled) plat::SetMessageBoxService(m_boxesBefore);
    SetFrameTime(0);
    if (m_leadClock.m_real) plat::SetClock(m_leadClock.m_real);
}

// A second logo-time or fade-time keeps the clock already there. Wrapping it again would make the
// lead clock its own source, and reading it would not end.
void CAutopilot::InstallLeadClock() {
    if (m_leadClock.m_real || m_clockInstalled) return;
    m_leadClock.m_real = &plat::Clock();
    m_leadFrameMs = m_leadClock.m_real->Milliseconds();
    plat::SetClock(&m_leadClock);
}

// Makes a frame count for at least the asked step by adding the shortfall to the clock's lead.
// With a step of 100 ms, a frame that took 16 ms adds 84 and one that took 120 adds nothing.
void CAutopilot::MoveLeadClock() {
    const uint32_t now = m_leadClock.m_real->Milliseconds();
    // Measured on the clock beneath, not on the lead clock itself. The unsigned difference stays
    // right when the millisecond counter wraps past its maximum.
    const uint32_t spent = now - m_leadFrameMs;
    m_leadFrameMs = now;
    uint32_t step = 0;
    if (m_logoStepMs > 0) {
        uint32_t scene = 0;
        // Having no scene yet counts as the logo still showing, so the step also speeds the time
        // before the first scene. The first other scene turns the logo step off.
        if (!m_world.CurrentScene(&scene) || scene == SCENE_START)
            step = m_logoStepMs;
        else
            m_logoStepMs = 0;  // the logo has gone
    }
    if (m_fadeStepMs > 0) {
        if (m_world.IsScreenEffectRunning()) {
            // When logo and fade steps apply together the larger one wins; they are not added.
            step = std::max(step, m_fadeStepMs);
            // Remembers that the way into the field has begun. Without it a fade-time given while
            // the field still plays would switch itself off in the next tick, before its fade had
            // started.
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

// ms above 0 sets the length of a frame and installs the stepped clock; 0 removes it. A second
// call with another value changes only the step, since the clock is already installed.
void CAutopilot::SetFrameTime(uint32_t ms) {
    m_frameMs = ms;
    // The frame clock moves by its step alone, also over a logo or a fade.
    if (ms > 0) m_logoStepMs = m_fadeStepMs = 0;
    m_frameStartMs = RealMs();
    if (ms > 0 && !m_clockInstalled) {
        m_clock.m_real = &plat::Clock();
        // The stepped clock starts at the reading of the clock it replaces, so the program sees no
        // jump. It is kept in microseconds, hence the factor 1000.
        m_clock.m_micros = uint64_t(m_clock.m_real->Milliseconds()) * 1000;
        plat::SetClock(&m_clock);
        m_clockInstalled = true;
    } else if (ms == 0 && m_clockInstalled) {
        plat::SetClock(m_clock.m_real);
        m_clockInstalled = false;
    }
}

// Lays the script's held modifier over the key state that was there before. Other keys are still
// answered by the service beneath, and with no held key it changes nothing.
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

// Holds one modifier for a number of ticks. A second call replaces the key and starts the count
// again, so two modifiers are not held together.
void CAutopilot::HoldKey(uint8_t virtualKey, int ticks) {
    if (virtualKey == 0) return;
    // The X hand presses a real key, so the old one has to be released before the new one goes
    // down; otherwise its release would be lost when m_handHeldUsage is overwritten.
    if (m_xHand) {
        // The X hand presses the modifier's key and lets it go after the ticks.
        if (m_handHeldUsage != 0) m_hand->Key(m_handHeldUsage, false);
        m_handHeldUsage = ModifierUsage(virtualKey);
        m_hand->Key(m_handHeldUsage, true);
        m_handSent = true;
        m_heldTicks = ticks;
        return;
    }
    // Installed at the first held key and left in place until the destructor. Between holds m_key
    // is 0 and the overlay passes each question on.
    if (!m_keysInstalled) {
        m_keys.m_under = &plat::KeyState();
        plat::SetKeyState(&m_keys);
        m_keysInstalled = true;
    }
    m_keys.m_key = virtualKey;
    m_heldTicks = ticks;
}

// To be called once a frame. What the step or release stage sent through the X hand is delivered
// together at the end, after TickSteps, whichever path returned from it.
void CAutopilot::Tick() {
    TickSteps();
    if (m_handSent && m_hand) m_hand->Deliver();  // the queue's hand delivers nothing
    m_handSent = false;
}

// The order matters: clocks first, then the notes on scene, events and uses, then releases that
// are due, and the script's steps last. Waits in this tick thus see notes made in this tick. After
// a failure nothing more is done.
void CAutopilot::TickSteps() {
    if (m_failed) return;
    if (m_logoStepMs > 0 || m_fadeStepMs > 0) MoveLeadClock();
    // A frame shorter than the frame time asked for is drawn out to it, as a
    // slower machine draws the program.
    if (m_frameMs > 0) {
        const uint32_t spent = RealMs() - m_frameStartMs;
        // With 50 ms asked for and 20 spent it sleeps 30 on the clock beneath, as the stepped
        // clock does not move by itself. A frame that took 80 sleeps not at all, yet the program's
        // clock still moves by 50.
        if (spent < m_frameMs) m_clock.m_real->Sleep(m_frameMs - spent);
        m_frameStartMs = RealMs();
        m_clock.m_micros += uint64_t(m_frameMs) * 1000;
    }
    uint32_t scene = 0;
    // Acts on a change of scene kind, and on the first scene found. The kinds are collected in
    // m_scenesBegun so that RunWaitScene can find one that has already passed.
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
    // Done in each tick and not only while a wait runs, so an event or use that begins and ends
    // during other steps is still remembered.
    NoteUnderWay();
    if (m_following) LogFollowed();
    // The count falls before the steps run, so a key held for 3 ticks stays down for the rest of
    // its own tick and the two after it, and is let go at the start of the third.
    if (m_heldTicks > 0 && --m_heldTicks == 0) {
        m_keys.m_key = 0;
        if (m_handHeldUsage != 0) {
            m_hand->Key(m_handHeldUsage, false);
            m_handHeldUsage = 0;
            m_handSent = true;
        }
    }
    // A gesture plays one stage a tick. A drag goes DragPress, DragStart, DragMove, Button; a
    // click goes Press, Button. A stage that sets no next ends the gesture.
    Release next = Release::None;
    switch (m_release) {
        case Release::Key:
            if (m_xHand) {
                m_hand->Key(m_releaseKey, false);
                // The key was let go just before: the modifier went down first and comes up last,
                // as in RunKey, so the key's release still happens with it held.
                if (m_releaseHeld != 0) m_hand->Key(ModifierUsage(m_releaseHeld), false);
                m_handSent = true;
            } else {
                plat::PostKeyEvent(m_releaseKey, true, false, ModifiersOf(m_releaseHeld));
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
                // The first click's release comes in the same tick as its press. Together with the
                // second press below that leaves the button down, and the Button stage lets it go
                // a frame later.
                SendButton(false, false, m_pressX, m_pressY);
                // The queue's double click is its message; the X hand's is a
                // second press within the double-click time, which SDL counts.
                if (m_xHand)
                    SendButton(false, true, m_pressX, m_pressY);
                else
                    plat::PostMessage(plat::WM_LBUTTONDBLCLK, plat::MK_LBUTTON,
                                      PointerAt(m_pressX, m_pressY));
            }
            // A double press has no branch of its own: it ends like a left click, with the Button
            // stage.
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
            SendButton(false, false, m_releaseX, m_releaseY);
            break;
        case Release::RightButton:
            SendButton(true, false, m_releaseX, m_releaseY);
            break;
        case Release::DragMove:
            // Held, the mouse goes to the drag's end; released there a frame later.
            SendMove(m_releaseX, m_releaseY, true);
            next = Release::Button;
            break;
        case Release::Held:
            m_world.LetGo();
            break;
        case Release::None:
            break;
    }
    m_release = next;
    // Steps wait until the gesture is over. The tick that plays the last stage goes on to the next
    // step without a further frame.
    if (next != Release::None) return;
    // Steps that need no input can follow one another in a single tick, such as a wait already met
    // and then a dump. The loop ends at an unfinished step, after an input step, or at the
    // script's end.
    while (m_next < m_steps.size() && !m_failed) {
        // A reference into m_steps, used again after Run: a runner must not call AddSteps, which
        // may move the vector's storage.
        const AutopilotStep& step = m_steps[m_next];
        // The state of a step in progress is set up once, at its first run, and kept over the
        // ticks it takes. Resetting it each tick would restart its time limit and lose its frame
        // counts and typed position.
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
        // Tested before done, because a failing runner also returns false. m_next stays on the
        // failed step.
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
        if (VerbOf(step.op)->flags & AutopilotVerb::kInput) return;
    }
}

// Packs a point for a mouse message. Picture points are first turned into window pixels; with
// m_windowPixels set they already are.
plat::LParam CAutopilot::PointerAt(int32_t x, int32_t y) const {
    if (!m_windowPixels) m_world.PictureToWindow(&x, &y);
    return plat::MakeLParam(x, y);
}

// The pointer and the buttons go through the hand in use: the X hand's, or
// the queue's, which holds the button state the moves carry as the X hand's
// window system does.
plat::IInputHand& CAutopilot::Hand() const {
    // m_xHand is set only after m_hand was fetched and attached, so the pointer is valid when it
    // is used here.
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
        // x and y are the function's own copies, so converting them does not touch the caller's
        // press or release point.
        if (!m_windowPixels) m_world.PictureToWindow(&x, &y);
        int atX = 0, atY = 0;
        // The move is left out when the pointer already stands there, so a press after a rested
        // pointer brings no second move message.
        if (!Hand().Pointer(&atX, &atY) || atX != x || atY != y) Hand().Move(x, y);
    }
    // Button 1 is the left one and 3 the right, as X numbers them; the queue's hand takes the same
    // numbers.
    Hand().Button(right ? 3 : 1, down);
    m_handSent = true;
}

// For the X hand only, since it uses m_hand directly. A key the keyboard lacks fails the run, so
// callers must return at once on false.
bool CAutopilot::SendKey(const AutopilotStep& step, int hidUsage, bool down) {
    m_handSent = true;
    if (m_hand->Key(hidUsage, down)) return true;
    Fail(step, "the X hand's keyboard has no key of HID usage " + std::to_string(hidUsage));
    return false;
}

bool CAutopilot::Run(const AutopilotStep& step) {
    const AutopilotVerb* verb = VerbOf(step.op);
    // An op without a row counts as done, so the script passes over it instead of standing still.
    if (!verb) return true;
    // Each step that moves the pointer says whose points it gives.
    if (verb->flags & AutopilotVerb::kPicturePoints) m_windowPixels = false;
    // The choice is kept in a member because the later stages of a gesture convert their points in
    // following ticks. Steps that set neither flag leave it alone.
    if (verb->flags & AutopilotVerb::kWindowPoints) m_windowPixels = true;
    return verb->run(*this, step);
}

// Null when no row has the op; Run tests for that before it uses the row.
const AutopilotVerb* CAutopilot::VerbOf(AutopilotOp op) {
    for (const AutopilotVerb& verb : Verbs())
        if (verb.op == op) return &verb;
    return nullptr;
}

bool CAutopilot::IsMapReady() {
    return m_world.IsFieldPlaying() && !m_world.IsScreenEffectRunning();
}

bool CAutopilot::RunWaitScene(const AutopilotStep& step) {
    // A scene that began since the last scene waited on counts though it
    // has already given way: a slow machine may draw a short scene (the
    // intro movie) in the frames a script paces its input with.
    uint32_t scene = 0;
    const bool running = m_world.CurrentScene(&scene) && scene == uint32_t(step.number);
    const bool begun =
        std::find(m_scenesBegun.begin(), m_scenesBegun.end(), uint32_t(step.number)) != m_scenesBegun.end();
    if (!Wait(step, running || begun, "the scene")) return false;
    // Cleared only when the wait succeeds, so the next wait-scene looks at scenes begun after this
    // one. If the scene still runs, a second wait for it passes all the same through running.
    m_scenesBegun.clear();
    return true;
}

bool CAutopilot::RunWaitPlayerMoved(const AutopilotStep& step) {
    int32_t x = 0, y = 0;
    const bool there = m_world.PlayerPosition(&x, &y);
    // Also the case when the character was not there at the input: NotePlayer then leaves
    // m_playerKnown false, and the first position seen becomes the one to move from.
    if (there && !m_playerKnown) {
        // No input was posted while the character stood: from here.
        m_playerKnown = true;
        m_playerX = x;
        m_playerY = y;
    }
    return Wait(step, there && (x != m_playerX || y != m_playerY), "the player's move");
}

// Needs at least three ticks: the first stores the places, the second finds them equal, and the
// third finds them equal again, which is what WaitHeld asks for.
bool CAutopilot::RunWaitStill(const AutopilotStep& step) {
    std::vector<int32_t> places;
    const bool shown = m_world.WindowPlaces(step.text, &places);
    const bool still = shown && m_placesKnown && places == m_places && !m_world.IsWindowOpening(step.text);
    // Stored whether or not they matched, so the comparison is with the tick before and not with
    // the first one. A window that hides makes the next comparison start over.
    m_places = std::move(places);
    m_placesKnown = shown;
    return WaitHeld(step, still, "the window to stand still");
}

bool CAutopilot::RunWaitUseHits(const AutopilotStep& step) {
    uint32_t skill = 0;
    int32_t entries = 0, landed = 0;
    const bool held = m_world.UseHits(&skill, &entries, &landed);
    // A use with another number of entries will not turn into the one expected, so it fails at
    // once rather than at the limit. Having no use yet only means waiting.
    if (held && entries != step.number) {
        Fail(step, "the use of skill " + std::to_string(skill) + " holds " + std::to_string(entries) +
                       " entries, not " + std::to_string(step.number));
        return false;
    }
    const bool reached = held && landed >= step.low;
    // Logged once for the step: with reached true the Wait below returns true and the step is
    // over.
    if (reached && m_log) {
        std::fprintf(m_log, "autopilot use %u entries %d landed %d frame %llu\n", unsigned(skill), entries,
                     landed, static_cast<unsigned long long>(plat::FrameCount()));
        std::fflush(m_log);
    }
    return Wait(step, reached, (std::to_string(step.low) + " hits of the use landed").c_str());
}

bool CAutopilot::RunWaitUseSkill(const AutopilotStep& step) {
    uint32_t skill = 0;
    int32_t entries = 0, landed = 0;
    // A use of another skill is passed over and the wait goes on, unlike in RunWaitUseHits, where
    // a wrong count fails.
    const bool reached = m_world.UseHits(&skill, &entries, &landed) && skill == step.id;
    if (reached && m_log) {
        std::fprintf(m_log, "autopilot use %u frame %llu\n", unsigned(skill),
                     static_cast<unsigned long long>(plat::FrameCount()));
        std::fflush(m_log);
    }
    return Wait(step, reached, ("a use of skill " + std::to_string(step.id)).c_str());
}

// Serves four verbs, told apart by the step's op. The pixels are counted again in each tick, and
// the current count goes into the message so that a timeout shows how near it came.
bool CAutopilot::RunPixels(const AutopilotStep& step) {
    const int32_t count =
        m_world.CountFramePixels(step.x, step.y, step.w, step.h, step.colour, step.tolerance);
    char what[112];
    std::snprintf(what, sizeof what, "pixels of %06X~%d at %d,%d %dx%d (%d)", unsigned(step.colour),
                  step.tolerance, step.x, step.y, step.w, step.h, count);
    switch (step.op) {
        case AutopilotOp::WaitPixels:
            return Wait(step, count >= step.low, (std::to_string(step.low) + " " + what).c_str());
        case AutopilotOp::WaitNoPixels:
            return Wait(step, count <= step.low,
                        ("at most " + std::to_string(step.low) + " " + what).c_str());
        case AutopilotOp::WaitGone: {
            // Counted in shown frames: a tick that draws none adds nothing.
            const int64_t frame = int64_t(plat::FrameCount());
            // One frame with such a pixel starts the row again. With FRAMES 3 and the first empty
            // frame at 100, m_goneSince is 100 and frame 102 gives 102 - 100 + 1 = 3, which is
            // enough.
            if (count != 0)
                m_goneSince = -1;
            else if (m_goneSince < 0)
                m_goneSince = frame;
            return Wait(step, m_goneSince >= 0 && frame - m_goneSince + 1 >= step.low,
                        ("none in " + std::to_string(step.low) + " frames in a row, " + what).c_str());
        }
        // check-pixels: both ends of the range count as a pass, and there is no waiting.
        default:
            if (count >= step.low && count <= step.high) return true;
            Fail(step, std::to_string(step.low) + " to " + std::to_string(step.high) + " " + what);
            return false;
    }
}

// Presses the key and leaves its release to the next tick through m_release, with the key and
// modifier kept in members since the step will have been passed by then.
bool CAutopilot::RunKey(const AutopilotStep& step) {
    NotePlayer();
    m_release = Release::Key;
    m_releaseKey = step.key;
    m_releaseHeld = step.heldKey;
    if (m_xHand) {
        // The modifier's own key goes down first, and up after the key.
        if (step.heldKey != 0 && !SendKey(step, ModifierUsage(step.heldKey), true)) return false;
        return SendKey(step, step.key, true);
    }
    // The modifier is given twice: through the replaced key state for code that asks whether a key
    // is down, and in the posted event for code that reads the event.
    HoldKey(step.heldKey);
    plat::PostKeyEvent(step.key, false, false, ModifiersOf(step.heldKey));
    return true;
}

// The queue takes the whole text in one step. The X hand returns false until the last character is
// typed, so TickSteps calls it again: "ab" types a and leaves m_typed at 1, then types b and is
// done at 2.
bool CAutopilot::RunType(const AutopilotStep& step) {
    NotePlayer();
    if (!m_xHand) {
        plat::PostTextInput(step.text);
        return true;
    }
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

bool CAutopilot::RunFlick(const AutopilotStep& step, bool right) {
    // The press follows the move in the same frame: the frame that collects
    // the move collects the press with it.
    HoldKey(step.heldKey);
    // Given Release::None because the press is not left to the next tick but sent just below.
    // m_release is set after this call, which would otherwise overwrite it.
    PointAt(step.x, step.y, Release::None);
    SendButton(right, true, step.x, step.y);
    m_release = right ? Release::RightButton : Release::Button;
    return true;
}

bool CAutopilot::RunWheel(const AutopilotStep& step) {
    // The wheel turns where the pointer stands, as a hand turns it.
    SendMove(step.x, step.y, false);
    if (m_xHand) {
        // Each notch a press and release of button 4 (away) or 5 (towards).
        for (int32_t i = 0; i < std::abs(step.number); ++i) {
            // For N of -2 button 5 is pressed and released twice; for 3 it is button 4 three
            // times.
            m_hand->Button(step.number > 0 ? 4 : 5, true);
            m_hand->Button(step.number > 0 ? 4 : 5, false);
        }
        return true;
    }
    // The turn is a signed 16-bit number in the upper half of the message's wParam. With a delta
    // of 120, -2 notches are -240, stored as 0xFF10; the cast to uint16_t keeps the sign from
    // spreading into higher bits.
    plat::PostMessage(plat::WM_MOUSEWHEEL,
                      plat::WParam(uint16_t(int16_t(step.number * plat::WHEEL_DELTA))) << 16,
                      PointerAt(step.x, step.y));
    return true;
}

bool CAutopilot::RunHand(const AutopilotStep& step) {
    // Going back to the queue only changes where input is sent. The message box service installed
    // for the X hand stays until the destructor.
    if (step.number == 0) {
        m_xHand = false;
        return true;
    }
    // Runs until the hand is attached; later ticks of the same step skip it and only ask for the
    // keyboard again.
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
        // Installed once even if the script changes hands several times. A second installation
        // would save m_boxes as the service that was there before.
        if (!m_boxesInstalled) {
            m_boxesBefore = plat::SetMessageBoxService(&m_boxes);
            m_boxesInstalled = true;
        }
    }
    // The window takes the keyboard as a player's click on it gives it.
    return Wait(step, m_hand->Focus(), "the main window to take the keyboard");
}

bool CAutopilot::RunBoxes(const AutopilotStep& step) {
    if (!m_xHand) {
        Fail(step, "the system's boxes are met by the X hand: hand x comes first");
        return false;
    }
    const auto how = plat::BoxAnswer(step.number);
    // The hand is told first, and m_boxes changes only if it agrees. Otherwise a box would be
    // shown with nobody to close it.
    if (!m_hand->AnswerBoxes(how)) {
        Fail(step, "the X hand cannot answer the system's message boxes");
        return false;
    }
    m_boxes.m_answered = how != plat::BoxAnswer::Unanswered;
    // The service beneath is handed over so that CHandBoxes::Show can pass a box on to it.
    m_boxes.m_under = m_boxesBefore;
    return true;
}

// Done in one tick: it sets the step that MoveLeadClock applies from the next tick on.
bool CAutopilot::RunLeadTime(const AutopilotStep& step) {
    // A frame-time's clock moves by its own step: it keeps the clock.
    if (m_clockInstalled) return true;
    InstallLeadClock();
    if (step.op == AutopilotOp::LogoTime) {
        m_logoStepMs = uint32_t(step.number);
    } else {
        m_fadeStepMs = uint32_t(step.number);
        // Cleared for a second fade-time, which must wait for its own fade to begin before it can
        // end.
        m_fadeWayBegun = false;
    }
    return true;
}

// Counts the box, writes its line, and then either returns the console's answer or shows the real
// box and returns the answer given there. The count is what check-boxes compares.
int CAutopilot::CHandBoxes::Show(std::string_view caption, std::string_view text, unsigned type) {
    ++m_shown;
    // The box's line, as without a display, whether or not the box shows.
    plat::ConsoleMessageBox line(m_errors);
    const int unanswered = line.Show(caption, text, type);
    if (!m_answered) return unanswered;
    // The system's own box, shown on the X server; the hand answers it.
    plat::IMessageBoxService* self = plat::SetMessageBoxService(m_under);
    // The service beneath stands in during this call. With this one still installed, MessageBox
    // would come back to Show and not end.
    const int answer = plat::MessageBox(text, caption, type);
    plat::SetMessageBoxService(self);
    // The program draws nothing while the box stands: a driver learns when
    // it is gone.
    std::fprintf(m_errors, "autopilot box answered\n");
    std::fflush(m_errors);
    return answer;
}

// The steps go behind those not yet played and m_next is left alone, so a script that had run out
// goes on at the next tick.
void CAutopilot::AddSteps(std::vector<AutopilotStep> steps) {
    for (AutopilotStep& step : steps) m_steps.push_back(std::move(step));
}

void CAutopilot::LogFollowed() {
    if (!m_log) return;
    // At most one such line per 250 ms, however fast the frames are. The window changes below are
    // looked at in each tick.
    if (RealMs() - m_beatMs >= 250) {
        m_beatMs = RealMs();
        std::fprintf(m_log, "autopilot frame %llu event %d",
                     static_cast<unsigned long long>(plat::FrameCount()), m_world.IsEventRunning() ? 1 : 0);
        // The tile the camera follows, and where it shows on the screen: a
        // driver places the field's tiles on the screen from it.
        if (int32_t x = 0, y = 0; m_world.PlayerTile(&x, &y)) {
            std::fprintf(m_log, " at %d %d", int(x), int(y));
            if (int32_t sx = 0, sy = 0; m_world.TileScreenPoint(x, y, &sx, &sy))
                std::fprintf(m_log, " screen %d %d", int(sx), int(sy));
        }
        // The program's own clock: a driver that was itself kept waiting
        // tells the program's stalls from its own.
        std::fprintf(m_log, " ms %lu", static_cast<unsigned long>(m_beatMs));
        std::fputc('\n', m_log);
    }
    // Compares this tick's windows with the last tick's. One whose entry has changed, for example
    // by moving, matches neither list and is logged as hidden at its old place and then shown at
    // its new one.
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

// The common start of pointer gestures: notes the input, moves the pointer and sets the stage to
// play next tick. Press and release point are both set here, so a caller that wants another end
// must write it afterwards.
void CAutopilot::PointAt(int32_t x, int32_t y, Release press) {
    NotePlayer();
    SendMove(x, y, false);
    m_release = press;
    m_fastDrag = false;
    m_pressX = m_releaseX = x;
    m_pressY = m_releaseY = y;
}

// A state reached in the very tick the limit runs out still passes, because it is tested first.
// False means either still waiting or failed; TickSteps tells the two apart by m_failed.
bool CAutopilot::Wait(const AutopilotStep& step, bool reached, const char* what) {
    if (reached) return true;
    if (step.limitMs != kNoWaitLimitMs && WaitClockMs() - m_startWaitMs >= step.limitMs)
        Fail(step,
             std::string("waited ") + std::to_string(step.limitMs) + " ms for " + what +
                 (step.text.empty() ? std::string() : " " + step.text) +
                 (step.op == AutopilotOp::WaitScene ? " " + std::to_string(step.number) : std::string()));
    return false;
}

// Passes when the state holds in two ticks in a row: the first sets m_heldLastTick, the second
// finds it set. A tick without the state clears it, and TickSteps clears it at the start of a
// step.
bool CAutopilot::WaitHeld(const AutopilotStep& step, bool reached, const char* what) {
    const bool held = reached && m_heldLastTick;
    m_heldLastTick = reached && !held;
    return Wait(step, held, what);
}

// Stops the script for good, since TickSteps returns at once when m_failed is set, and ends the
// program with the failure status through the quit message.
void CAutopilot::Fail(const AutopilotStep& step, const std::string& reason) {
    m_failed = true;
    if (m_errors) {
        std::fprintf(m_errors, "autopilot line %d failed (%s)\n", step.line, reason.c_str());
        std::fflush(m_errors);
    }
    plat::PostQuitMessage(kAutopilotFailedStatus);
}

// Takes the position, hit and miss counts that later steps compare with. It must run before the
// input is sent, so that the input's own effects fall after it.
void CAutopilot::NotePlayer() {
    m_playerKnown = m_world.PlayerPosition(&m_playerX, &m_playerY);
    m_hitsAtInput = m_world.PlayerHitReactions();
    m_missesAtInput = m_world.PlayerMissWords();
    m_inputPosted = true;
    m_eventSinceInput = m_useSinceInput = m_mapChangeSinceInput = false;
    // What is already under way at the moment of the input is marked again straight after the
    // flags were cleared, so an event still running then counts for wait-event-over.
    NoteUnderWay();
}

// Only sets the flags; NotePlayer clears them. They stay set after the event, map change or use
// has ended, which lets a wait that starts later know that it took place.
void CAutopilot::NoteUnderWay() {
    if (m_world.IsEventRunning()) m_eventSinceInput = true;
    if (m_world.IsMapChanging()) m_mapChangeSinceInput = true;
    uint32_t skill = 0;
    int32_t entries = 0, landed = 0;
    if (m_world.UseHits(&skill, &entries, &landed)) m_useSinceInput = true;
}
