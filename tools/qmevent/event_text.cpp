/*
 * Converts between the text form of an event file and EventFileData. ParseEventText goes line by
 * line: SplitWords removes quotes and escapes, then a line is a flag, the start of a function, or
 * a command whose words Param turns into typed parameters. DumpEventText goes the other way, with
 * Quote and NameWord putting back the quoting SplitWords takes off. The letters and type numbers
 * in Param and in the dump's switch have to stay in step, or dumped text no longer builds into the
 * same file.
 */
#include "tools/qmevent/event_text.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Splits a line into words; a double-quoted part belongs to its word.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string* why) {
    std::string word;
    // inWord is kept apart from word being empty, so that a pair of quotes alone still makes a
    // word: function "" gives a function with an empty name.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Handled before the closing quote is looked for, so \" stays inside the text. Outside
            // quotes a backslash is an ordinary character.
            if (c == '\\' && i + 1 < line.size()) {
                // \n and \r stand for a line feed and a carriage return,
                // any other escaped character for itself.
                const char next = line[++i];
                word += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // Reached only outside quotes, so t"a#b" keeps its #. Outside them it ends the line even
        // in the middle of a word: b1#x reads as b1.
        if (c == '#') break;
        // The carriage return counts as a space, so that files with CRLF line ends read the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // A quote joins what stands around it: t"a b" becomes the single word ta b, whose first
        // letter Param takes as the kind.
        inWord = true;
        if (c == '"') {
            quoted = true;
            continue;
        }
        word += c;
    }
    // A text cannot run over a line end; a line feed inside it is written \n.
    if (quoted) {
        *why = "a text without its closing quote";
        return false;
    }
    if (inWord) words.push_back(word);
    return true;
}

// Decimal only, and the whole text has to be used up, so "12x" fails. strtoll stops at the limits
// of long long on overflow, which the narrower ranges asked for here then refuse. out is written
// even when the result is false.
bool Number(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return *end == 0 && out >= min && out <= max;
}

// The first letter picks the kind and the rest is its value. A value that does not fit breaks out
// of the switch to the shared message at the end; a text that is too long returns with its own.
bool Param(const std::string& word, EventParam& p, std::string* why) {
    long long a = 0, b = 0, c = 0;
    const char kind = word[0];
    const std::string rest = word.substr(1);
    // Reads comma-separated numbers, all held to one range, into outs in order. Too many or too
    // few fail: p5 fills one of two and is refused.
    auto numbers = [&](std::vector<long long*> outs, long long min, long long max) {
        std::stringstream parts(rest);
        std::string part;
        size_t i = 0;
        while (std::getline(parts, part, ',')) {
            if (i >= outs.size() || !Number(part, min, max, *outs[i])) return false;
            ++i;
        }
        return i == outs.size();
    };
    switch (kind) {
        case 't':
        case 'n': {
            const size_t limit = kind == 't' ? EVENT_TEXT_SIZE : EVENT_SHORT_TEXT;
            if (rest.size() > limit) {
                *why = "a text longer than its field: " + word;
                return false;
            }
            p.type = kind == 't' ? 0 : 10;
            std::memcpy(p.text, rest.data(), rest.size());
            return true;
        }
        case 'b':
            if (!Number(rest, 0, 255, a)) break;
            p.type = 1;
            p.byteValue = uint8_t(a);
            return true;
        case 'h': {
            const size_t colon = rest.find(':');
            // Types 4, 6 and 10 lie within 2 to 11 but carry other payloads and have the letters
            // p, r and n. Example: h8:1 is type 8 with the value 1.
            if (colon == std::string::npos || !Number(rest.substr(0, colon), 2, 11, a) ||
                !Number(rest.substr(colon + 1), 0, 65535, b) || a == 4 || a == 6 || a == 10)
                break;
            p.type = uint8_t(a);
            // Type 11 keeps its 16 bits in tripleSecond instead of shortValue; the dump reads it
            // from there too.
            if (a == 11)
                p.tripleSecond = uint16_t(b);
            else
                p.shortValue = uint16_t(b);
            return true;
        }
        case 'p':
            if (!numbers({&a, &b}, INT32_MIN, INT32_MAX)) break;
            p.type = 4;
            p.x = int32_t(a);
            p.y = int32_t(b);
            return true;
        case 'r':
            // The third number is a byte while the shared range allows 65535, so it gets a check
            // of its own: r1,2,300 is refused.
            if (!numbers({&a, &b, &c}, 0, 65535) || c > 255) break;
            p.type = 6;
            p.tripleFirst = uint16_t(a);
            p.tripleSecond = uint16_t(b);
            p.tripleFlag = uint8_t(c);
            return true;
        case 'l':
            if (!Number(rest, 0, UINT32_MAX, a)) break;
            p.type = 12;
            p.longValue = uint32_t(a);
            return true;
        case 'u':
            // Only types from EVENT_PARAM_TYPES up are taken, so a known type cannot be written
            // without its payload.
            if (!Number(rest, EVENT_PARAM_TYPES, 255, a)) break;
            p.type = uint8_t(a);
            return true;
        default:
            break;
    }
    *why = "a parameter it does not read: " + word;
    return false;
}

// Writes the escapes SplitWords undoes. Line feeds and carriage returns have to be escaped, as a
// raw line feed would end the entry; a"b comes out as "a\"b".
std::string Quote(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            out += "\\n";
        } else if (*c == '\r') {
            out += "\\r";
        } else {
            if (*c == '"' || *c == '\\') out += '\\';
            out += *c;
        }
    }
    return out + "\"";
}

// A function's name as a word: quoted when it is empty or holds what would
// end or split the word.
std::string NameWord(const std::string& name) {
    const bool plain = !name.empty() && name.find_first_of(" \t\r\n\"#\\") == std::string::npos;
    return plain ? name : Quote(name.c_str());
}

}  // namespace

bool ParseEventText(std::string_view text, bool visual, EventFileData& out, std::string* error) {
    // Clears what the caller passed in. After a failure out holds whatever was read before the bad
    // line, so it is for use only when the result is true.
    out = EventFileData{};
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in a message matches an editor's.
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a line feed is still read; the text then becomes empty and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string> words;
        std::string why;
        auto fail = [&](const std::string& reason) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        };
        if (!SplitWords(line, words, &why)) return fail(why);
        if (words.empty()) continue;
        long long value = 0;
        if (words[0] == "flag") {
            if (words.size() != 2 || !Number(words[1], 0, 255, value)) return fail("flag takes a byte");
            out.flag = uint8_t(value);
        } else if (words[0] == "function") {
            if (words.size() != 2 || words[1].size() > EVENT_NAME_SIZE) return fail("function takes a name");
            out.functions.push_back({words[1], {}});
        } else {
            // Keeps the functions.back() below valid, as a command is added to the function named
            // last.
            if (out.functions.empty()) return fail("a command before the first function");
            if (!Number(words[0], 0, 65535, value)) return fail("a line that is not a command: " + words[0]);
            EventCommandData command;
            command.code = uint16_t(value);
            // The same code can be good in one kind of file and refused in the other; visual picks
            // the table.
            if (EventCommandKind(command.code, visual) < 0)
                return fail("code " + words[0] + " is not one of the " +
                            (visual ? "visual-event" : "field-script") + " table");
            // The code is one of the words, so 256 words are 255 parameters.
            if (words.size() > 256) return fail("more than 255 parameters");
            for (size_t i = 1; i < words.size(); ++i) {
                EventParam p;
                if (!Param(words[i], p, &why)) return fail(why);
                command.params.push_back(p);
            }
            out.functions.back().commands.push_back(std::move(command));
        }
    }
    return true;
}

std::string DumpEventText(const EventFileData& file) {
    // The flag line is written even for 0, though the parser does without it.
    std::string out = "flag " + std::to_string(file.flag) + "\n";
    for (const EventFunctionData& f : file.functions) {
        out += "function " + NameWord(f.name) + "\n";
        for (const EventCommandData& c : f.commands) {
            out += "  " + std::to_string(c.code);
            for (const EventParam& p : c.params) {
                out += ' ';
                switch (p.type) {
                    case 0:
                        out += "t" + Quote(p.text);
                        break;
                    case 10:
                        out += "n" + Quote(p.text);
                        break;
                    case 1:
                        out += "b" + std::to_string(p.byteValue);
                        break;
                    case 4:
                        out += "p" + std::to_string(p.x) + "," + std::to_string(p.y);
                        break;
                    case 6:
                        out += "r" + std::to_string(p.tripleFirst) + "," + std::to_string(p.tripleSecond) +
                               "," + std::to_string(p.tripleFlag);
                        break;
                    case 11:
                        out += "h11:" + std::to_string(p.tripleSecond);
                        break;
                    case 12:
                        out += "l" + std::to_string(p.longValue);
                        break;
                    default:
                        // What is left is either a plain 16-bit type, written with its value, or a
                        // type written by its number alone.
                        if (IsEventShortParam(p.type))
                            out += "h" + std::to_string(p.type) + ":" + std::to_string(p.shortValue);
                        else
                            out += "u" + std::to_string(p.type);
                        break;
                }
            }
            out += "\n";
        }
    }
    return out;
}
