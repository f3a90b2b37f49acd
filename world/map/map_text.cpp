/*
 * Turns a text description of a map into the bytes of its map, path and stage data, and prints
 * loaded maps and paths as text again. BuildMapFiles splits the text into lines, MapParser
 * collects them in a MapPlan and checks the plan as a whole, and WriteMap then writes it relying
 * on those checks. The paths come from the portal lines, or, for "portals auto", from loading the
 * bytes just written into a CMap and letting AutoPortals test its cells. DumpMap and DumpPaths
 * work on loaded data and need no plan.
 */
#include "world/map/map_text.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/byte_source.h"
#include "data/data_file_read.h"
#include "graphics/image_resource.h"
#include "graphics/pixel_ops.h"
#include "graphics/span_image_format.h"
#include "platform/paths.h"
#include "world/map/map.h"
#include "world/map/path_finder.h"
#include "world/map/stage_text.h"
#include "world/map/text_lines.h"

namespace maptext {

namespace {

// One "def" line. The kind decides which fields count; Def refuses words that do not fit it.
struct DefPlan {
    int32_t index = 0;
    int32_t kind = MAP_OBJ_NONE;
    std::vector<uint8_t> picture;  // kinds 1, 3
    // -1 means not given, which Def refuses for a variant.
    int32_t base = -1;             // kinds 2, 4
    int32_t animation = 0, motion = 0, facing = 0;
    // Leaves the definition out of the map's header list. Its record is still written with each
    // object that uses it.
    bool blockOnly = false;
};

// What one cell character stands for. A legend without further words gives ground 0 and no
// attributes.
struct Legend {
    uint16_t ground = 0;
    uint16_t attributes = 0;
};

// The position is in map units, and the definition need not be described in the text.
struct Placed {
    int32_t def = 0, x = 0, y = 0;
};

// The position is in cells. The definition is an unsigned 32-bit value held in an int32_t:
// 4294967295 becomes -1 here and turns back into the same bits when written.
struct GroundPlan {
    int32_t cellX = 0, cellY = 0, def = 0;
};

// Neighbours are the cells of other portals. A link counts in this direction only; the way back
// has to be listed at the other portal.
struct PortalPlan {
    int32_t cellX = 0, cellY = 0;
    std::vector<std::pair<int32_t, int32_t>> neighbours;
};

struct MapPlan {
    int32_t number = 1;
    int32_t header = 0;
    int32_t width = 0, height = 0;
    // -1 lets WriteMap derive the count from the highest index.
    int32_t definitions = -1;
    // Sorted by index: WriteMap takes the highest index from the last entry and writes the header
    // records in ascending order.
    std::map<int32_t, DefPlan> defs;
    std::map<char, Legend> legend;
    std::vector<std::string> rows;
    std::vector<Placed> objects;
    std::vector<GroundPlan> grounds;
    bool portalsAuto = false;
    std::vector<PortalPlan> portals;
};

// Reads the lines into a plan and stops at the first error. The error string may be null, in which
// case only the false result tells of the failure.
class MapParser {
public:
    MapParser(const std::string& folder, std::string* error) : m_folder(folder), m_error(error) {}
    bool Parse(const std::vector<Line>& lines, MapPlan& plan, MapFiles& files);

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const Line& line, const std::string& message) {
        if (m_error) *m_error = LineError(line, message);
        return false;
    }
    bool Def(WordCursor& c, MapPlan& plan);
    bool ReadPicture(const Line& line, const std::string& name, int32_t kind, std::vector<uint8_t>& out);

    std::string m_folder;
    std::string* m_error;
};

// Checks that the file holds one picture of the right pixel kind, but keeps the file's raw bytes
// in out, since WriteRecord copies them as they are. A name starting with '/' is used as written;
// other names are looked up in the folder.
bool MapParser::ReadPicture(const Line& line, const std::string& name, int32_t kind,
                            std::vector<uint8_t>& out) {
    const std::string path = name.empty() || name[0] == '/' ? name : m_folder + "/" + name;
    if (!ReadInputFile(path, out)) return Fail(line, "cannot read the picture " + path);
    CMemorySource src(out);
    SpanPicture picture;
    std::string why;
    const int pixelKind = kind == MAP_OBJ_IMAGE8 ? PIXEL_KIND_INDEXED : PIXEL_KIND_565;
    // The picture must use up the whole file. Trailing bytes would be copied into the map record
    // and shift everything written after it.
    if (!ReadSpanPicture(src, pixelKind, 128, PIXEL_KIND_565, picture, &why) ||
        picture.bytesRead != out.size())
        return Fail(line, path + " is not a single " + (kind == MAP_OBJ_IMAGE8 ? "palettised " : "16-bit ") +
                              "picture" + (why.empty() ? "" : ": " + why));
    return true;
}

// Reads the index and kind first, because the kind decides which of the following words are
// accepted. Those may then come in any order, and a repeated word overwrites the earlier value.
bool MapParser::Def(WordCursor& c, MapPlan& plan) {
    const Line& line = c.GetLine();
    int64_t index = 0, kind = 0, v = 0;
    // A definition lies below the file's u16 count, so 65,534 is the last.
    if (!c.Number(0, 65534, index, m_error, "the definition") || !c.Accept("kind") ||
        !c.Number(0, 255, kind, m_error, "the kind"))
        return false;
    if (plan.defs.count(int32_t(index))) return Fail(line, "definition " + std::to_string(index) + " twice");
    DefPlan d;
    d.index = int32_t(index);
    d.kind = int32_t(kind);
    while (!c.AtEnd()) {
        const Word* w = c.Next();
        if (w->text == "picture" && IsMapImageKind(d.kind)) {
            const Word* file = c.Next();
            if (!file) return Fail(line, "picture needs a file");
            if (!ReadPicture(line, file->text, d.kind, d.picture)) return false;
        } else if (w->text == "base" && IsMapVariantKind(d.kind)) {
            if (!c.Number(0, 65535, v, m_error, "the base")) return false;
            d.base = int32_t(v);
        } else if (w->text == "animation" && d.kind == MAP_OBJ_ANIMATION) {
            if (!c.Number(0, 65535, v, m_error, "the animation")) return false;
            d.animation = int32_t(v);
        } else if (w->text == "motion" && d.kind == MAP_OBJ_ANIMATION) {
            if (!c.Number(0, 65535, v, m_error, "the motion")) return false;
            d.motion = int32_t(v);
        } else if (w->text == "facing" && d.kind == MAP_OBJ_ANIMATION) {
            if (!c.Number(0, 65535, v, m_error, "the facing")) return false;
            d.facing = int32_t(v);
        } else if (w->text == "block") {
            d.blockOnly = true;
        } else {
            return Fail(line,
                        "'" + w->text + "' does not belong to a definition of kind " + std::to_string(kind));
        }
    }
    // Checked after the loop because the words have no fixed order. WriteRecord overwrites the
    // first two picture bytes without testing the size, so an empty picture must not get past
    // here.
    if (IsMapImageKind(d.kind) && d.picture.empty())
        return Fail(line, "a picture definition needs its picture");
    if (IsMapVariantKind(d.kind) && d.base < 0) return Fail(line, "a variant needs its base");
    plan.defs[d.index] = std::move(d);
    return true;
}

// Collects all lines first and checks what spans several lines afterwards, so a legend may follow
// the cells and a variant may precede its base. On failure plan and files can be partly filled.
bool MapParser::Parse(const std::vector<Line>& lines, MapPlan& plan, MapFiles& files) {
    for (size_t i = 0; i < lines.size();) {
        // The index moves on before the line is handled, since "cells" goes on reading from the
        // line after it.
        const Line& line = lines[i++];
        if (line.words.empty()) continue;
        WordCursor c(line);
        const std::string& key = c.Next()->text;
        int64_t a = 0, b = 0, d = 0;
        if (key == "map") {
            if (!c.Number(0, 9999, a, m_error, "the map number")) return false;
            plan.number = int32_t(a);
        } else if (key == "header") {
            if (!c.Number(0, 255, a, m_error, "the header byte")) return false;
            plan.header = int32_t(a);
        } else if (key == "size") {
            if (!c.Number(1, MAP_MAX_CELLS, a, m_error, "the width") ||
                !c.Number(1, MAP_MAX_CELLS, b, m_error, "the height"))
                return false;
            plan.width = int32_t(a);
            plan.height = int32_t(b);
        } else if (key == "definitions") {
            if (!c.Number(0, 65535, a, m_error, "the definition count")) return false;
            plan.definitions = int32_t(a);
        } else if (key == "def") {
            if (!Def(c, plan)) return false;
        } else if (key == "legend") {
            // The character is taken as written: '#' is a legend character here.
            const size_t at = line.raw.find("legend") + 6;
            // In "legend # blocked" this finds the '#', and the check below wants a blank or the
            // end of the line right after it.
            const size_t chAt = line.raw.find_first_not_of(" \t", at);
            if (chAt == std::string::npos ||
                (chAt + 1 < line.raw.size() && line.raw[chAt + 1] != ' ' && line.raw[chAt + 1] != '\t'))
                return Fail(line, "a legend names one character");
            // Only the text behind the character is split into words, so the character itself
            // cannot be taken for one of them.
            Line rest = line;
            if (!SplitWords(line.raw.substr(chAt + 1), rest, m_error)) return false;
            WordCursor r(rest);
            const char ch = line.raw[chAt];
            Legend legend;
            while (!r.AtEnd()) {
                if (r.Accept("ground")) {
                    if (!r.Number(0, 65535, a, m_error, "the ground")) return false;
                    legend.ground = uint16_t(a);
                } else if (r.Accept("blocked")) {
                    legend.attributes |= CELL_BLOCKED;
                } else if (r.Accept("nodrop")) {
                    legend.attributes |= CELL_NO_DROP;
                } else if (r.Accept("attr")) {
                    if (!r.Number(0, 65535, a, m_error, "the attributes")) return false;
                    // Added to the bits already set, so attr combines with blocked and nodrop in
                    // any order.
                    legend.attributes |= uint16_t(a);
                } else {
                    return Fail(line, "a legend takes ground N, blocked, nodrop and attr N");
                }
            }
            // A second legend for the same character replaces the first, whereas a repeated
            // definition is an error.
            plan.legend[ch] = legend;
        } else if (key == "cells") {
            // Rows are read as written: '#' is a cell character here.
            for (;;) {
                // Reported at the "cells" line, because there is no later line to point to.
                if (i >= lines.size()) return Fail(line, "the cells have no 'end'");
                const Line& row = lines[i++];
                const size_t first = row.raw.find_first_not_of(" \t");
                if (first == std::string::npos) continue;
                const size_t last = row.raw.find_last_not_of(" \t");
                const std::string cells = row.raw.substr(first, last - first + 1);
                // Tested before the row is stored, so the closing word does not count as a row.
                if (cells == "end") break;
                if (cells.find_first_of(" \t") != std::string::npos)
                    return Fail(row, "a row of cells is one word");
                plan.rows.push_back(cells);
            }
        } else if (key == "object") {
            // x and y may be any 32-bit values. An object whose cell lies outside the map is
            // accepted here and left out by WriteMap.
            if (!c.Number(0, 65535, a, m_error, "the definition") || !c.Accept("at") ||
                !c.Number(INT32_MIN, INT32_MAX, b, m_error, "x") ||
                !c.Number(INT32_MIN, INT32_MAX, d, m_error, "y"))
                return false;
            plan.objects.push_back({int32_t(a), int32_t(b), int32_t(d)});
        } else if (key == "ground") {
            if (!c.Number(0, UINT32_MAX, a, m_error, "the definition") || !c.Accept("at") ||
                !c.Number(0, 65535, b, m_error, "the cell x") ||
                !c.Number(0, 65535, d, m_error, "the cell y"))
                return false;
            // The text gives the definition first, the struct takes the cell first.
            plan.grounds.push_back({int32_t(b), int32_t(d), int32_t(a)});
        } else if (key == "portals") {
            if (!c.Accept("auto")) return Fail(line, "portals auto, or portal lines");
            // BuildMapFiles then computes all portals itself and does not use any portal lines.
            plan.portalsAuto = true;
        } else if (key == "portal") {
            PortalPlan p;
            if (!c.Number(0, 65535, a, m_error, "the cell x") ||
                !c.Number(0, 65535, b, m_error, "the cell y"))
                return false;
            p.cellX = int32_t(a);
            p.cellY = int32_t(b);
            if (!c.Accept(":")) return Fail(line, "portal X Y : neighbours");
            // Coordinates come in pairs up to the end of the line; a portal without neighbours is
            // allowed.
            while (!c.AtEnd()) {
                if (!c.Number(0, 65535, a, m_error, "a neighbour x") ||
                    !c.Number(0, 65535, b, m_error, "a neighbour y"))
                    return false;
                p.neighbours.emplace_back(int32_t(a), int32_t(b));
            }
            plan.portals.push_back(std::move(p));
        } else if (key == "stage") {
            if (!c.Number(0, 65535, a, m_error, "the stage number")) return false;
            files.stageNumber = int32_t(a);
            if (!BuildStage(lines, i, true, files.stage, m_error)) return false;
        } else {
            return Fail(line, "unknown line '" + key + "'");
        }
        // "def" and "portal" read to the end of their line themselves. "legend" reads through a
        // cursor of its own, so c still has words left there and must not be tested.
        if (key != "def" && key != "legend" && key != "portal" && !c.AtEnd())
            return Fail(line, "more words than the line takes");
    }
    // The size line accepts nothing below 1, so 0 means there was none.
    if (plan.width <= 0) {
        if (m_error) *m_error = "the map has no size";
        return false;
    }
    // Together with the width check below this lets WriteMap index rows by cell without testing
    // bounds.
    if (int32_t(plan.rows.size()) != plan.height) {
        if (m_error)
            *m_error = "the cells have " + std::to_string(plan.rows.size()) + " rows, not " +
                       std::to_string(plan.height);
        return false;
    }
    for (size_t r = 0; r < plan.rows.size(); ++r) {
        if (int32_t(plan.rows[r].size()) != plan.width) {
            if (m_error)
                *m_error =
                    "cell row " + std::to_string(r) + " is not " + std::to_string(plan.width) + " wide";
            return false;
        }
        // WriteMap looks each cell up with legend.at, which throws for a missing character.
        for (char ch : plan.rows[r])
            if (!plan.legend.count(ch)) {
                if (m_error) *m_error = std::string("no legend for '") + ch + "'";
                return false;
            }
    }
    // A block record counts its ground objects and objects in a u16 each.
    const int32_t across = (plan.width + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    // Block number to its count of ground objects and count of objects.
    std::map<int32_t, std::pair<size_t, size_t>> perBlock;
    // Blocks are numbered row by row. The number across is rounded up, so a width one cell beyond
    // whole blocks gets one more, narrower block.
    const auto blockOf = [&](int32_t cellX, int32_t cellY) {
        return cellY / MAP_BLOCK_CELLS * across + cellX / MAP_BLOCK_CELLS;
    };
    for (const GroundPlan& g : plan.grounds)
        if (g.cellX < plan.width && g.cellY < plan.height) ++perBlock[blockOf(g.cellX, g.cellY)].first;
    for (const Placed& o : plan.objects) {
        // The same truncating division as in WriteMap, so the numbers checked here are the numbers
        // written there.
        const int32_t cx = o.x / MAP_CELL_W, cy = o.y / MAP_CELL_H;
        if (cx >= 0 && cy >= 0 && cx < plan.width && cy < plan.height) ++perBlock[blockOf(cx, cy)].second;
    }
    // Cast to 16 bits, a count of 65536 would be written as 0 while all the records still followed
    // it.
    for (const auto& [block, counts] : perBlock)
        if (counts.first > UINT16_MAX || counts.second > UINT16_MAX) {
            if (m_error)
                *m_error = "block " + std::to_string(block) + " holds more than 65535 " +
                           (counts.first > UINT16_MAX ? "ground objects" : "objects");
            return false;
        }
    // A variant must point to a picture of its own pixel kind, not to another variant. WriteRecord
    // depends on this: it fetches the base with defs.at and copies its picture.
    for (const auto& [index, def] : plan.defs)
        if (IsMapVariantKind(def.kind)) {
            auto base = plan.defs.find(def.base);
            const int32_t want = def.kind == MAP_OBJ_VARIANT ? MAP_OBJ_IMAGE : MAP_OBJ_IMAGE8;
            if (base == plan.defs.end() || base->second.kind != want) {
                if (m_error)
                    *m_error = "definition " + std::to_string(index) +
                               ": its base must be a picture of kind " + std::to_string(want);
                return false;
            }
        }
    return true;
}

// ---- Writing ----

void WriteRecord(const MapPlan& plan, const DefPlan& def, CByteWriter& w) {
    // The kind byte comes first because it decides the layout of the rest.
    w.U8(uint8_t(def.kind));
    // The first two picture bytes are replaced by the owner's index, low byte first: index 300
    // (0x012C) gives 0x2C, 0x01. This is done on a copy, as the same picture can be written many
    // times.
    auto picture = [&](const DefPlan& owner) {
        std::vector<uint8_t> bytes = owner.picture;
        bytes[0] = uint8_t(owner.index);
        bytes[1] = uint8_t(owner.index >> 8);
        w.Bytes(bytes.data(), bytes.size());
    };
    switch (def.kind) {
        case MAP_OBJ_ANIMATION:
            w.U16(uint16_t(def.index));
            w.U16(uint16_t(def.animation));
            w.U16(uint16_t(def.motion));
            w.U16(uint16_t(def.facing));
            break;
        case MAP_OBJ_IMAGE:
        case MAP_OBJ_IMAGE8:
            picture(def);
            break;
        case MAP_OBJ_VARIANT:
        case MAP_OBJ_VARIANT8:
            w.U16(uint16_t(def.index));
            w.U16(uint16_t(def.base));
            // The base's full picture follows, marked with the base's index, so the record does
            // not depend on the base having been written before.
            picture(plan.defs.at(def.base));
            break;
        default:
            w.U16(uint16_t(def.index));  // a kind the client refuses
            break;
    }
}

// Writes the header, the blocks row by row and last the table of block offsets, which is complete
// only once the last block has been started. The offsets are also handed back to the caller.
std::vector<uint8_t> WriteMap(const MapPlan& plan, std::vector<uint32_t>& offsets) {
    CByteWriter w;
    int32_t count = plan.definitions;
    // Indexes 0 and 5 give a count of 6, since gaps count too. With no definitions the count is 1.
    if (count < 0) count = plan.defs.empty() ? 1 : plan.defs.rbegin()->first + 1;
    // Gathered before writing because the number of records precedes them.
    std::vector<const DefPlan*> header;
    for (const auto& [index, def] : plan.defs)
        if (!def.blockOnly) header.push_back(&def);
    w.U8(uint8_t(plan.header));
    w.U32(uint32_t(plan.width));
    w.U32(uint32_t(plan.height));
    w.U16(uint16_t(count));
    w.U16(uint16_t(header.size()));
    for (const DefPlan* def : header) {
        WriteRecord(plan, *def, w);
        w.I32(0);
        w.I32(24);
    }
    const int32_t across = (plan.width + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    const int32_t down = (plan.height + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    offsets.clear();
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            // Taken before the block's first byte and counted from the start of the data, header
            // included.
            offsets.push_back(uint32_t(w.Data().size()));
            const int32_t x0 = bx * MAP_BLOCK_CELLS, y0 = by * MAP_BLOCK_CELLS;
            // The last block of a row or column holds only the cells that are left.
            const int32_t bw = std::min(MAP_BLOCK_CELLS, plan.width - x0);
            const int32_t bh = std::min(MAP_BLOCK_CELLS, plan.height - y0);
            // The upper ends are exclusive, so a cell on a border belongs to one block only.
            const auto inBlock = [&](int32_t cx, int32_t cy) {
                return cx >= x0 && cx < x0 + bw && cy >= y0 && cy < y0 + bh;
            };
            w.U16(uint16_t(bw));
            w.U16(uint16_t(bh));
            // The picture covers the cells' diamonds and one cell of height above them.
            w.U16(uint16_t((bw + bh) * MAP_CELL_W / 2));
            w.U16(uint16_t((bw + bh) * MAP_CELL_H / 2 + MAP_CELL_H * 2));
            w.I32(0);
            w.I32(bw * MAP_CELL_H / 2 + MAP_CELL_H * 2);
            std::vector<const GroundPlan*> grounds;
            for (const GroundPlan& g : plan.grounds)
                if (inBlock(g.cellX, g.cellY)) grounds.push_back(&g);
            w.U16(uint16_t(grounds.size()));
            for (const GroundPlan* g : grounds) {
                // Cell positions are those of the whole map, not relative to the block.
                w.U16(uint16_t(g->cellX));
                w.U16(uint16_t(g->cellY));
                w.U32(uint32_t(g->def));
            }
            std::vector<const Placed*> objects;
            // Objects are sorted into blocks by the cell under their position, and those outside
            // the map match no block.
            for (const Placed& o : plan.objects)
                if (inBlock(o.x / MAP_CELL_W, o.y / MAP_CELL_H)) objects.push_back(&o);
            w.U16(uint16_t(objects.size()));
            for (const Placed* o : objects) {
                auto def = plan.defs.find(o->def);
                if (def != plan.defs.end()) {
                    // The full record, picture included, is repeated for each placed object.
                    WriteRecord(plan, def->second, w);
                } else {
                    // A definition the text does not describe: a record for it without an animation.
                    w.U8(MAP_OBJ_ANIMATION);
                    w.U16(uint16_t(o->def));
                    w.U16(0);
                    w.U16(0);
                    w.U16(0);
                }
                w.I32(o->x);
                w.I32(o->y);
            }
            for (int32_t cy = y0; cy < y0 + bh; ++cy)
                for (int32_t cx = x0; cx < x0 + bw; ++cx) {
                    // Parse has made sure that the row is long enough and the character has a
                    // legend.
                    const Legend& l = plan.legend.at(plan.rows[size_t(cy)][size_t(cx)]);
                    w.U16(l.ground);
                    w.U16(0);
                    w.U16(l.attributes);
                    w.U16(0);
                }
        }
    // In the order the blocks were written: left to right, then down.
    for (uint32_t offset : offsets) w.U32(offset);
    return w.Take();
}

// Writes a portal count for each block, even when it is 0, since the blocks carry no number and
// are told apart by their order. Portals beyond the last block match none and are left out.
std::vector<uint8_t> WritePaths(int32_t across, int32_t down, const std::vector<PortalPlan>& portals) {
    CByteWriter w;
    w.U16(0);
    w.U32(uint32_t(across));
    w.U32(uint32_t(down));
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            std::vector<const PortalPlan*> here;
            for (const PortalPlan& p : portals)
                if (p.cellX / MAP_BLOCK_CELLS == bx && p.cellY / MAP_BLOCK_CELLS == by) here.push_back(&p);
            w.U32(uint32_t(here.size()));
            for (const PortalPlan* p : here) {
                w.U16(uint16_t(p->cellX));
                w.U16(uint16_t(p->cellY));
                w.U32(uint32_t(p->neighbours.size()));
                for (const auto& [x, y] : p->neighbours) {
                    w.U16(uint16_t(x));
                    w.U16(uint16_t(y));
                }
            }
        }
    return w.Take();
}

}  // namespace

// Finds the portals, links them, and writes them with WritePaths. It reads cells all over the map,
// so the caller loads the whole map first.
std::vector<uint8_t> AutoPortals(CMap& map) {
    std::vector<PortalPlan> portals;
    const int32_t across = (map.GetWidth() + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    const int32_t down = (map.GetHeight() + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    // Tests the first tile of the cell. IsPassableAt is false outside the map, so block sides on
    // the map's edge get no portals.
    const auto open = [&](int32_t cx, int32_t cy) {
        return map.IsPassableAt(cx * MAP_TILES_PER_CELL, cy * MAP_TILES_PER_CELL);
    };
    // Along each side of each block: the middle of every run of cells that
    // are open on both sides of the border.
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            const int32_t x0 = bx * MAP_BLOCK_CELLS, y0 = by * MAP_BLOCK_CELLS;
            // x1 and y1 are the block's last cells, inclusive, cut off at the map's edge.
            const int32_t x1 = std::min(x0 + MAP_BLOCK_CELLS, map.GetWidth()) - 1;
            const int32_t y1 = std::min(y0 + MAP_BLOCK_CELLS, map.GetHeight()) - 1;
            // fx, fy is the first cell of the side, dx, dy the step along it, length its number of
            // cells, and ox, oy leads to the cell across the border.
            struct Side {
                int32_t fx, fy, dx, dy, length, ox, oy;
            };
            // Top, bottom, left and right side, in this order.
            const Side sides[4] = {{x0, y0, 1, 0, x1 - x0 + 1, 0, -1},
                                   {x0, y1, 1, 0, x1 - x0 + 1, 0, 1},
                                   {x0, y0, 0, 1, y1 - y0 + 1, -1, 0},
                                   {x1, y0, 0, 1, y1 - y0 + 1, 1, 0}};
            // A corner cell lies on two sides and can be the middle of a run on both; the set
            // keeps it to one portal per block.
            std::set<std::pair<int32_t, int32_t>> made;
            for (const Side& s : sides) {
                int32_t run = -1;
                // Goes one step past the side: there ok is false, which closes a run reaching to
                // the last cell.
                for (int32_t k = 0; k <= s.length; ++k) {
                    const int32_t cx = s.fx + s.dx * k, cy = s.fy + s.dy * k;
                    const bool ok = k < s.length && open(cx, cy) && open(cx + s.ox, cy + s.oy);
                    if (ok && run < 0) run = k;
                    if (!ok && run >= 0) {
                        // A run over cells 2 to 5 ends at k = 6, and (2 + 6 - 1) / 2 = 3. The
                        // block across the border finds the same run, so its portal lies directly
                        // opposite.
                        const int32_t mid = (run + k - 1) / 2;
                        const std::pair<int32_t, int32_t> cell{s.fx + s.dx * mid, s.fy + s.dy * mid};
                        if (made.insert(cell).second) portals.push_back({cell.first, cell.second, {}});
                        run = -1;
                    }
                }
            }
        }
    // Links only portals of the same block or of blocks that touch, corners included. Each
    // direction is tested separately. The portal list must not grow in this loop, since a and b
    // refer into it.
    for (PortalPlan& a : portals)
        for (const PortalPlan& b : portals) {
            if (&a == &b || std::abs(a.cellX / MAP_BLOCK_CELLS - b.cellX / MAP_BLOCK_CELLS) > 1 ||
                std::abs(a.cellY / MAP_BLOCK_CELLS - b.cellY / MAP_BLOCK_CELLS) > 1)
                continue;
            // The test takes map units, hence the factors. A link is made only when the straight
            // walk is free, which is how a path can go from portal to portal.
            if (IsStraightWalkClear(map, float(a.cellX * MAP_CELL_W), float(a.cellY * MAP_CELL_H),
                                    float(b.cellX * MAP_CELL_W), float(b.cellY * MAP_CELL_H)))
                a.neighbours.emplace_back(b.cellX, b.cellY);
        }
    return WritePaths(across, down, portals);
}

// Returns false at the first failure, and out may then hold part of the result.
bool BuildMapFiles(std::string_view text, const std::string& folder, MapFiles& out, std::string* error) {
    std::vector<Line> lines;
    if (!SplitLines(text, lines, error, true)) return false;
    MapPlan plan;
    // Cleared before parsing because Parse itself stores the stage in out. If the split above
    // fails, out keeps its old content.
    out = MapFiles();
    MapParser parser(folder, error);
    if (!parser.Parse(lines, plan, out)) return false;
    out.number = plan.number;
    out.map = WriteMap(plan, out.blockOffsets);
    const int32_t across = (plan.width + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    const int32_t down = (plan.height + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    // Listed portals are written as they stand, without testing whether the walks between them are
    // clear.
    if (!plan.portalsAuto) {
        out.paths = WritePaths(across, down, plan.portals);
        return true;
    }
    // The client's own map decides which straight walks are clear.
    CMap map;
    // The only branch that reads the written map back, so a map that does not load is noticed here
    // alone.
    if (!map.LoadMapBytes(out.map, "map")) {
        if (error) *error = "the map just written does not load";
        return false;
    }
    // Must come before AutoPortals, which asks for cells of all blocks.
    map.LoadWholeMap();
    out.paths = AutoPortals(map);
    return true;
}

// Writes the form that Parse reads as portal lines, block by block. Order within a block is kept.
std::string DumpPaths(const CPathData& paths) {
    std::string out;
    for (int32_t by = 0; by < paths.GetHeight(); ++by)
        for (int32_t bx = 0; bx < paths.GetWidth(); ++bx)
            for (const PathLink& link : paths.GetNode(bx, by)->m_portals) {
                out += "portal " + std::to_string(link.m_cellX) + " " + std::to_string(link.m_cellY) + " :";
                for (const auto& [x, y] : link.m_neighbours)
                    out += " " + std::to_string(x) + " " + std::to_string(y);
                out += "\n";
            }
    return out;
}

// Uses the line forms of Parse, but a picture is shown by its size where Parse expects a file
// name, so such a definition cannot be read back unchanged. Without map data the result is empty.
std::string DumpMap(CMap& map) {
    CMapData* data = map.GetMapData();
    std::string out;
    if (!data) return out;
    out += "header " + std::to_string(map.GetHeaderByte()) + "\n";
    out += "size " + std::to_string(map.GetWidth()) + " " + std::to_string(map.GetHeight()) + "\n";
    const CMapObjectDefs& defs = data->Definitions();
    out += "definitions " + std::to_string(defs.GetCount()) + "\n";
    // Definitions missing from this set get the word "block", the counterpart of blockOnly.
    std::set<int32_t> inHeader;
    for (const auto& [def, x, y] : data->m_headerPlaced) inHeader.insert(def);
    for (int32_t i = 0; i < defs.GetCount(); ++i) {
        const MapObjectDef& d = *defs.Get(i);
        if (!d.m_loaded) continue;
        out += "def " + std::to_string(i) + " kind " + std::to_string(d.m_kind);
        if (d.m_kind == MAP_OBJ_ANIMATION)
            out += " animation " + std::to_string(d.m_animation) + " motion " + std::to_string(d.m_motion) +
                   " facing " + std::to_string(d.m_facing);
        if (IsMapImageKind(d.m_kind) && d.m_pImage)
            out += " picture " + std::to_string(d.m_pImage->GetWidth()) + "x" +
                   std::to_string(d.m_pImage->GetHeight());
        if (IsMapVariantKind(d.m_kind)) out += " base " + std::to_string(d.m_base);
        if (!inHeader.count(i)) out += " block";
        out += "\n";
    }
    // One legend character for each (ground, attributes) pair, in order of appearance.
    const std::string kChars = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::map<std::pair<uint16_t, uint16_t>, char> legend;
    // The map is sorted by key, so the order of first appearance is kept separately; its size also
    // picks the next character.
    std::vector<std::pair<uint16_t, uint16_t>> order;
    // Kept apart from out because the legend lines stand before the cells, yet are known only
    // after all cells have been seen.
    std::string rows;
    // One more character per row for the line break. Negative sizes are raised to 0 before the
    // conversion to size_t.
    rows.reserve((size_t(std::max(map.GetWidth(), 0)) + 1) * size_t(std::max(map.GetHeight(), 0)));
    const auto charOf = [&](const MapCell& cell) {
        const std::pair<uint16_t, uint16_t> key{cell.m_ground, cell.m_attributes};
        auto it = legend.find(key);
        if (it == legend.end()) {
            // There are 63 characters. From the 64th pair on, all share '!', each still with a
            // legend line of its own.
            const char ch = order.size() < kChars.size() ? kChars[order.size()] : '!';
            it = legend.emplace(key, ch).first;
            order.push_back(key);
        }
        return it->second;
    };
    // A block's row at a time: its cells are found once, and neighbours of the
    // same kind (most of a map) need no look-up in the legend.
    for (int32_t cy = 0; cy < map.GetHeight(); ++cy) {
        for (int32_t cx = 0; cx < map.GetWidth();) {
            // The first cell of the next block, or the map's width in the last one.
            const int32_t blockEnd = std::min(map.GetWidth(), (cx / MAP_BLOCK_CELLS + 1) * MAP_BLOCK_CELLS);
            // An empty run means the block is not loaded. Its cells appear as '?', which gets no
            // legend line.
            const std::span<const MapCell> run = data->GetLoadedCellRun(cx, cy);
            if (run.empty()) {
                rows.append(size_t(blockEnd - cx), '?');
                cx = blockEnd;
                continue;
            }
            // Keeps the row within the map's width. The run is not empty here, so cx moves on and
            // the loop ends.
            const size_t count = std::min(run.size(), size_t(map.GetWidth() - cx));
            const MapCell* last = nullptr;
            char ch = 0;
            for (size_t k = 0; k < count; ++k) {
                const MapCell& cell = run[k];
                // The previous cell is forgotten at each new run, so the first cell of a run is
                // looked up in any case.
                if (!last || cell.m_ground != last->m_ground || cell.m_attributes != last->m_attributes)
                    ch = charOf(cell);
                last = &cell;
                rows += ch;
            }
            cx += int32_t(count);
        }
        rows += "\n";
    }
    for (const auto& key : order) {
        out += std::string("legend ") + legend[key] + " ground " + std::to_string(key.first);
        uint16_t attributes = key.second;
        if (attributes & CELL_BLOCKED) out += " blocked";
        if (attributes & CELL_NO_DROP) out += " nodrop";
        // The two named bits are removed so that attr shows only the rest; Parse combines all
        // three again.
        attributes &= uint16_t(~(CELL_BLOCKED | CELL_NO_DROP));
        if (attributes) out += " attr " + std::to_string(attributes);
        out += "\n";
    }
    out += "cells\n";
    out += rows;
    out += "end\n";
    // Blocks never made hold nothing: they are passed over, not made here.
    for (int32_t b = 0; b < data->GetBlocksAcross() * data->GetBlocksDown(); ++b) {
        const MapBlock* made = data->FindBlock(b);
        if (!made) continue;
        const MapBlock& block = *made;
        // m_placed and m_placedAt run in parallel: the same index gives an object's definition and
        // its position.
        for (size_t k = 0; k < block.m_placed.size(); ++k)
            out += "object " + std::to_string(block.m_placed[k]) + " at " +
                   std::to_string(block.m_placedAt[k].first) + " " +
                   std::to_string(block.m_placedAt[k].second) + "\n";
    }
    // A second pass over the blocks, so that all object lines stand before the first ground line.
    for (int32_t b = 0; b < data->GetBlocksAcross() * data->GetBlocksDown(); ++b)
        if (const MapBlock* block = data->FindBlock(b))
            for (const MapGroundObject& g : block->m_groundObjects)
                out += "ground " + std::to_string(g.m_definition) + " at " + std::to_string(g.m_cellX) + " " +
                       std::to_string(g.m_cellY) + "\n";
    return out;
}

}  // namespace maptext
