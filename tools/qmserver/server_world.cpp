/*
 * Reads a world's text description into a CServerWorld and answers questions about its ground and
 * lines. Parse checks each line as it comes and stops at the first bad one; rules that join
 * several lines wait until the whole text is read, so lines may stand in any order. A keyword
 * Parse does not handle itself is offered to the hall features, and an accepted line is kept for
 * LinesOf. Apart from that, ApplyStatusLine writes the values of a named status key into a status
 * block, guarded by the counts in StatusLineKeys.
 */
#include "tools/qmserver/server_world.h"

#include <cstdlib>
#include <sstream>

#include "net/handlers/char_records.h"

namespace {

constexpr size_t MAX_LINES = 10000;
constexpr size_t MAX_LOOP = 64;
constexpr size_t MAX_WALKERS = 64;
constexpr size_t MAX_TERMS = 16000;
constexpr size_t MAX_CONFIRMATION = 45;  // what the list's confirmation box holds
constexpr size_t MAX_PAGE = 255;         // a counted text of the web message

bool Name(const std::string& word) {
    return !word.empty() && word.size() <= CServerWorld::MAX_NAME;
}

// The rest of a line after its first words and the spaces after them.
std::string Rest(const std::string& line, int words) {
    // Each turn finds the start of a word and, until enough are skipped, moves to its end. With
    // words 2, "world 1 Big Town" gives "Big Town"; spaces inside the rest are kept.
    size_t at = 0;
    for (int n = 0; n <= words; ++n) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return std::string();
        if (n == words) break;
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return std::string();
    }
    return line.substr(at);
}

}  // namespace

// Skips the given number of words in text whose keyword is already gone: "a b c" with 1 gives "b
// c". When the words run out, the position becomes npos and stays so through the later searches,
// which ends in an empty string.
std::string RestAfter(const std::string& rest, int words) {
    size_t at = 0;
    for (int word = 0; word < words; ++word) {
        at = rest.find_first_not_of(" \t", at);
        at = rest.find_first_of(" \t", at);
    }
    at = rest.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : rest.substr(at);
}

bool ReadServerNumber(const std::string& word, uint32_t limit, uint32_t* value) {
    // Signs, spaces and hex are refused here. Ten digits are enough for any 32-bit value and
    // cannot overflow the 64-bit parse, so 4294967296 is read in full and then refused by the
    // limit.
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long v = std::strtoull(word.c_str(), nullptr, 10);
    if (v > limit) return false;
    *value = uint32_t(v);
    return true;
}

// Returns a world only when every check passes; on failure the half-filled one is dropped and
// error, if given, holds the reason with its line number.
std::optional<CServerWorld> CServerWorld::Parse(const std::string& text, std::string* error) {
    CServerWorld world;
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    bool hasMap = false;
    // Made for this one parse, just to check lines, and destroyed when it returns.
    const std::vector<std::unique_ptr<CHallFeature>> features = MakeHallFeatures();
    auto fail = [&](const std::string& reason) {
        if (error) *error = "line " + std::to_string(number) + ": " + reason;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        if (++number > MAX_LINES) return fail("too many lines");
        // Text with CRLF line ends leaves a '\r' that would otherwise stick to names taken from
        // the rest of the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        // Blank and '#' lines are skipped but still counted, so error messages match the line
        // numbers of the text.
        if (!(words >> keyword) || keyword[0] == '#') continue;
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        // Zeroed for each line: a character line without its optional part relies on b being 0.
        uint32_t a = 0, b = 0, c = 0;
        if (keyword == "world") {
            if (args.size() < 2 || !ReadServerNumber(args[0], 255, &a)) return fail("world NUMBER NAME");
            const std::string name = Rest(line, 2);
            if (name.size() > 40) return fail("world name longer than 40 bytes");
            world.worlds.emplace_back(uint8_t(a), name);
        } else if (keyword == "map") {
            if (args.size() != 3 || !ReadServerNumber(args[0], 9999, &a) ||
                !ReadServerNumber(args[1], 65535, &b) || !ReadServerNumber(args[2], 65535, &c))
                return fail("map NUMBER X Y");
            // A later map line replaces an earlier one.
            world.stage = uint16_t(a);
            world.startX = uint16_t(b);
            world.startY = uint16_t(c);
            hasMap = true;
        } else if (keyword == "ground") {
            // Equal row lengths are what lets OnMap measure the width from the first row alone.
            if (args.size() != 1 || args[0].find_first_not_of(".#") != std::string::npos ||
                args[0].size() > MAX_GROUND ||
                (!world.ground.empty() && args[0].size() != world.ground[0].size()))
                return fail("ground ROW: a row of cells, '.' walkable, '#' not, as long as the first");
            if (world.ground.size() >= MAX_GROUND) return fail("more than 256 rows of ground");
            world.ground.push_back(args[0]);
        } else if (keyword == "terms") {
            // Each terms line becomes one line of the text, and a bare "terms" after the first
            // text leaves a blank one: "A", nothing, "B" gives "A\n\nB". The newlines count
            // towards the limit.
            if (!world.terms.empty()) world.terms += "\n";
            world.terms += Rest(line, 1);
            if (world.terms.size() > MAX_TERMS) return fail("terms text too long");
        } else if (keyword == "character") {
            if ((args.size() != 3 && args.size() != 5) || !Name(args[0]) || !Name(args[1]) ||
                !ReadServerNumber(args[2], 0xFFFFFFFFu, &a) ||
                (args.size() == 5 &&
                 (!ReadServerNumber(args[3], 255, &b) || args[4].size() > MAX_CONFIRMATION)))
                return fail("character ACCOUNT NAME RESOURCE [BYTE CONFIRMATION]");
            // Character names are unique across all accounts, not just within their own.
            for (const auto& [account, characters] : world.accounts)
                for (const CServerCharacter& taken : characters)
                    if (taken.name == args[1]) return fail("the name " + args[1] + " is taken");
            world.accounts[args[0]].push_back(
                {args[1], a, uint8_t(b), args.size() == 5 ? args[4] : std::string()});
        } else if (keyword == "playing") {
            if (args.size() != 1 || !Name(args[0])) return fail("playing NAME");
            // The character may be declared further down, so whether it exists is checked after
            // the last line.
            world.playingElsewhere.insert(args[0]);
        } else if (keyword == "signup") {
            if (args.size() != 1 || args[0].size() > MAX_PAGE ||
                (args[0].rfind("http://", 0) != 0 && args[0].rfind("https://", 0) != 0))
                return fail("signup http://ADDRESS");
            world.signupPage = args[0];
        } else if (keyword == "walker") {
            // At least five words means at least one tile, and it is tested first so that the
            // subtraction of 3 cannot wrap below zero. The even remainder makes sure that each X
            // has its Y.
            if (args.size() < 5 || (args[0] != "npc" && args[0] != "monster") ||
                !ReadServerNumber(args[1], 0xFFFFFFFFu, &a) || !Name(args[2]) || (args.size() - 3) % 2 != 0)
                return fail("walker npc|monster RESOURCE NAME X Y [X Y ...]");
            if (world.walkers.size() >= MAX_WALKERS) return fail("too many walkers");
            CServerWalker walker;
            walker.monster = args[0] == "monster";
            walker.resourceId = a;
            walker.name = args[2];
            for (size_t i = 3; i + 1 < args.size(); i += 2) {
                if (!ReadServerNumber(args[i], 65535, &b) || !ReadServerNumber(args[i + 1], 65535, &c))
                    return fail("a tile is X Y");
                walker.loop.emplace_back(uint16_t(b), uint16_t(c));
            }
            if (walker.loop.size() > MAX_LOOP) return fail("a loop of more than 64 tiles");
            world.walkers.push_back(std::move(walker));
        } else {
            CWorldLine worldLine{keyword, args, Rest(line, 1), number};
            // A keyword several features read (e.g. "talk") is good when one
            // of them takes the line; else the first one's reason is given.
            bool known = false, taken = false;
            std::string firstReason;
            for (const auto& feature : features)
                for (const std::string& word : feature->Keywords()) {
                    if (word != keyword || taken) continue;
                    known = true;
                    std::string reason;
                    // Once a feature takes the line, the others are no longer asked.
                    if (feature->CheckLine(worldLine, &reason))
                        taken = true;
                    else if (firstReason.empty())
                        firstReason = reason;
                }
            if (!known) return fail("unknown keyword " + keyword);
            if (!taken) return fail(firstReason.empty() ? "bad " + keyword + " line" : firstReason);
            // The line is moved away here, so this has to stay after the last feature's check.
            world.lines.push_back(std::move(worldLine));
        }
    }
    number = 0;
    for (const std::string& name : world.playingElsewhere) {
        bool known = false;
        for (const auto& [account, characters] : world.accounts)
            for (const CServerCharacter& character : characters) known = known || character.name == name;
        if (!known) return fail("playing " + name + ": no such character");
    }
    if (world.worlds.empty()) return fail("no world");
    if (!hasMap) return fail("no map");
    // Has to wait for the end, as ground rows may follow the map line.
    if (!world.Walkable(world.startX, world.startY)) return fail("the start tile is off the ground");
    // Walker tiles need only lie on the map: a loop may cross '#' cells, unlike the start tile.
    for (const CServerWalker& walker : world.walkers)
        for (const auto& [x, y] : walker.loop)
            if (!world.OnMap(x, y))
                return fail("walker " + walker.name + "'s tile " + std::to_string(x) + "," +
                            std::to_string(y) + " is off the map");
    return world;
}

bool CServerWorld::OnMap(uint16_t x, uint16_t y) const {
    // Without ground rows there is no edge, and every tile counts as on the map. This also keeps
    // ground[0] below from reading an empty list.
    if (ground.empty()) return true;
    return size_t(y / CELL_TILES) < ground.size() && size_t(x / CELL_TILES) < ground[0].size();
}

bool CServerWorld::Walkable(uint16_t x, uint16_t y) const {
    if (ground.empty()) return true;
    // OnMap comes first because it keeps both indexes in range. Rows run along y, and each cell
    // covers CELL_TILES tiles each way.
    return OnMap(x, y) && ground[y / CELL_TILES][x / CELL_TILES] == '.';
}

// Gives the lines in the order of the text. The pointers refer to this world's own entries, so
// they must not outlive it or a change to its lines.
std::vector<const CWorldLine*> CServerWorld::LinesOf(const std::string& keyword) const {
    std::vector<const CWorldLine*> found;
    for (const CWorldLine& line : lines)
        if (line.keyword == keyword) found.push_back(&line);
    return found;
}

// Filled in directly, without Parse, so none of its checks run on these values. The character's
// fields follow the order of a character line: name, resource, byte, confirmation.
CServerWorld CServerWorld::Default() {
    CServerWorld world;
    world.worlds = {{1, "Quill"}};
    world.terms = "Play fair and be kind.";
    world.accounts["demo"] = {{"Ardent", 2000001, 0, std::string()}};
    return world;
}

// The number beside each key is how many values ApplyStatusLine reads for it. A branch there that
// reads more needs its count raised here too.
const std::map<std::string, size_t>& StatusLineKeys() {
    static const std::map<std::string, size_t> keys = {
        {"life", 2},  {"mana", 2},  {"spirit", 2},       {"stamina", 1},        {"load", 2},
        {"state", 1}, {"level", 1}, {"experience", 3},   {"numbers", 8},        {"maxima", 3},
        {"stats", 7}, {"money", 1}, {"stored-money", 1}, {"second-balance", 1},
    };
    return keys;
}

void ApplyStatusLine(CStatusBlockFields& s, const std::string& key, const std::vector<uint32_t>& v) {
    const auto known = StatusLineKeys().find(key);
    // An unknown key or too few values leaves the block untouched; values beyond the count are
    // ignored.
    if (known == StatusLineKeys().end() || v.size() < known->second) return;
    if (key == "life" || key == "mana") {
        // The pairs share one array: life fills slots 0 and 1, mana 2 and 3.
        const size_t at = key == "life" ? 0 : 2;
        s.m_group02[at] = v[0];
        s.m_group02[at + 1] = v[1];
    } else if (key == "stamina") {
        s.m_group02Word = uint16_t(v[0]);
    } else if (key == "spirit" || key == "load") {
        // Spirit fills slots 0 and 1, load 2 and 3, and maxima follow in 4 to 6.
        const size_t at = key == "spirit" ? 0 : 2;
        s.m_group04[at] = v[0];
        s.m_group04[at + 1] = v[1];
    } else if (key == "maxima") {
        for (size_t i = 0; i < 3; ++i) s.m_group04[4 + i] = v[i];
    } else if (key == "state") {
        s.m_group08Byte = uint8_t(v[0]);
    } else if (key == "experience") {
        for (size_t i = 0; i < 3; ++i) s.m_group08[i] = v[i];
    } else if (key == "level") {
        s.m_group10Byte = uint8_t(v[0]);
    } else if (key == "numbers") {
        for (size_t i = 0; i < 8; ++i) s.m_group10Words[i] = uint16_t(v[i]);
    } else if (key == "stats") {
        for (size_t i = 0; i < 7; ++i) s.m_group20Words[i] = uint16_t(v[i]);
        // Only stats and the three balance keys set a flag bit; the other keys leave m_flags as it
        // was.
        s.m_flags |= 0x20;
    } else if (key == "money" || key == "stored-money") {
        // The stored money comes first in the array, the money second.
        s.m_group40[key == "money" ? 1 : 0] = v[0];
        s.m_flags |= 0x40;
    } else if (key == "second-balance") {
        s.m_group40Words[1] = uint16_t(v[0]);
        s.m_flags |= 0x40;
    }
}
