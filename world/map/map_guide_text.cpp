/*
 * Two pairs of functions turn line-based text into the bytes of the world map and minimap files,
 * and parsed files back into text. The builders split the text into lines, let the first word of
 * each line choose the item, collect the items in memory and write the output only after the last
 * line has passed, so a failed line leaves the caller's bytes alone. A minimap rectangle needs its
 * picture made on an earlier line, while places may stand anywhere.
 */
#include "world/map/map_guide_text.h"

#include <cstring>
#include <map>

#include "graphics/image_resource.h"
#include "graphics/span_image_format.h"
#include "world/map/minimap_file.h"
#include "world/map/text_lines.h"
#include "world/map/world_map_file.h"

namespace maptext {

namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null error
// pointer just drops the message.
bool Fail(std::string* error, const Line& line, const std::string& message) {
    if (error) *error = LineError(line, message);
    return false;
}

bool Colour(WordCursor& c, uint32_t& rgb, std::string* error) {
    const Word* w = c.Next();
    // The check for six plain hex digits comes first because std::stoul throws on text without a
    // number and would also take forms such as 0x12AB.
    if (!w || w->quoted || w->text.size() != 6 ||
        w->text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        if (error) *error = LineError(c.GetLine(), "expected a colour RRGGBB");
        return false;
    }
    rgb = uint32_t(std::stoul(w->text, nullptr, 16));
    return true;
}

// A picture drawn as a grid of colours.
struct Canvas {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool made = false;

    // Clips the rectangle to the picture, so parts beyond an edge are dropped and a zero or
    // negative width or height paints nothing. On a picture 100 wide, x = -10 with w = 30 paints
    // columns 0 to 19.
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
        for (int32_t yy = std::max(0, y); yy < std::min(height, y + h); ++yy)
            for (int32_t xx = std::max(0, x); xx < std::min(width, x + w); ++xx)
                pixels[size_t(yy) * size_t(width) + size_t(xx)] = rgb;
    }
    // An 8-bit span picture, its palette the colours used (5-6-5).
    bool Write(std::vector<uint8_t>& out, std::string* error, const char* what) const {
        std::map<uint32_t, uint8_t> indexOf;
        std::vector<uint16_t> palette(256, 0);
        std::vector<uint8_t> grid(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The index offered is the number of colours seen so far, taken before the insert, so
            // the first colour gets 0. A 257th would wrap to 0 in the byte, but the size check
            // below refuses it before the palette is touched.
            auto [it, added] = indexOf.emplace(pixels[i], uint8_t(indexOf.size()));
            if (added) {
                if (indexOf.size() > 256) {
                    if (error) *error = std::string("the ") + what + " has more than 256 colours";
                    return false;
                }
                const uint32_t rgb = pixels[i];
                // Keeps the top 5, 6 and 5 bits of red, green and blue: FF8040 gives 31, 32 and 8,
                // packed as FC08. Colours are told apart by their full 24 bits, so two that pack
                // alike still take two of the 256 entries.
                palette[it->second] =
                    uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
            }
            grid[i] = it->second;
        }
        out = WriteSpanPicture(MakeIndexedSpanPicture(grid.data(), width, height, -1, palette), true);
        return true;
    }
};

}  // namespace

bool BuildWorldMapText(std::string_view text, std::vector<uint8_t>& out, std::string* error) {
    std::vector<Line> lines;
    if (!SplitLines(text, lines, error)) return false;
    WorldMapFile file;
    for (const Line& line : lines) {
        WordCursor c(line);
        int64_t v[6] = {};
        if (c.Accept("head")) {
            if (!c.Number(0, 255, v[0], error, "the first byte")) return false;
            file.head = uint8_t(v[0]);
        } else if (c.Accept("location")) {
            if (file.locations.size() == 65535) return Fail(error, line, "more than 65535 locations");
            if (!c.Number(0, 65535, v[0], error, "the location id") ||
                !c.Number(0, 65535, v[1], error, "the marker x") ||
                !c.Number(0, 65535, v[2], error, "the marker y"))
                return false;
            // The kept values come all together or not at all; left out, they stay at the zeros v
            // starts with.
            if (!c.AtEnd() && (!c.Number(0, 65535, v[3], error, "the first kept value") ||
                               !c.Number(0, 65535, v[4], error, "the second kept value") ||
                               !c.Number(0, UINT32_MAX, v[5], error, "the third kept value")))
                return false;
            file.locations.push_back({uint16_t(v[0]), uint16_t(v[3]), uint16_t(v[4]), uint16_t(v[1]),
                                      uint16_t(v[2]), uint32_t(v[5])});
        } else {
            return Fail(error, line, "expected head or location");
        }
        if (!c.AtEnd()) return Fail(error, line, "more words than the line takes");
    }
    out = WriteWorldMapFile(file);
    return true;
}

// Writes all six location values even when they are zero, in the order BuildWorldMapText reads
// them, so the dump builds back to the same values.
std::string DumpWorldMap(const WorldMapFile& file) {
    std::string out = "head " + std::to_string(file.head) + "\n";
    for (const WorldMapLocation& l : file.locations)
        out += "location " + std::to_string(l.id) + " " + std::to_string(l.markerX) + " " +
               std::to_string(l.markerY) + " " + std::to_string(l.kept1) + " " + std::to_string(l.kept2) +
               " " + std::to_string(l.kept3) + "\n";
    return out;
}

bool BuildMinimapText(std::string_view text, std::vector<uint8_t>& out, std::string* error) {
    std::vector<Line> lines;
    if (!SplitLines(text, lines, error)) return false;
    std::vector<MinimapPlace> places;
    Canvas plate, map;
    for (const Line& line : lines) {
        WordCursor c(line);
        int64_t v[5] = {};
        uint32_t rgb = 0;
        if (c.Accept("place")) {
            if (places.size() == 255) return Fail(error, line, "more than 255 places");
            MinimapPlace p;
            for (int i = 0; i < 4; ++i)
                if (!c.Number(0, 65535, v[i], error, "a tile coordinate")) return false;
            if (!c.Number(0, 255, v[4], error, "the marker row")) return false;
            const Word* label = c.Next();
            if (!label || !label->quoted) return Fail(error, line, "the label is quoted");
            if (label->text.size() > MINIMAP_LABEL_KEPT)
                return Fail(error, line, "the label is over 40 bytes");
            p.x1 = uint16_t(v[0]);
            p.y1 = uint16_t(v[1]);
            p.x2 = uint16_t(v[2]);
            p.y2 = uint16_t(v[3]);
            p.markerRow = uint8_t(v[4]);
            std::memcpy(p.label, label->text.data(), label->text.size());
            places.push_back(p);
        } else if (c.Accept("plate") || c.Accept("map")) {
            // Accept has already moved past the word, so the line's first word tells which picture
            // is meant. A second plate or map line starts that picture afresh, dropping the
            // rectangles drawn before it.
            Canvas& canvas = line.words[0].text == "plate" ? plate : map;
            if (!c.Number(1, 2048, v[0], error, "the width") ||
                !c.Number(1, 2048, v[1], error, "the height") || !Colour(c, rgb, error))
                return false;
            canvas.width = int32_t(v[0]);
            canvas.height = int32_t(v[1]);
            canvas.pixels.assign(size_t(v[0] * v[1]), rgb);
            canvas.made = true;
        } else if (c.Accept("rect")) {
            const Word* which = c.Next();
            if (!which || (which->text != "plate" && which->text != "map"))
                return Fail(error, line, "expected plate or map");
            Canvas& canvas = which->text == "plate" ? plate : map;
            if (!canvas.made) return Fail(error, line, "the picture is not made yet");
            // Negative places and sizes pass, as Fill clips them; the bound of 4096 also keeps x +
            // w far from overflowing.
            for (int i = 0; i < 4; ++i)
                if (!c.Number(-4096, 4096, v[i], error, "the rectangle")) return false;
            if (!Colour(c, rgb, error)) return false;
            canvas.Fill(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]), rgb);
        } else {
            return Fail(error, line, "expected place, plate, map or rect");
        }
        if (!c.AtEnd()) return Fail(error, line, "more words than the line takes");
    }
    if (!plate.made || !map.made) {
        if (error) *error = "both the plate and the map are needed";
        return false;
    }
    std::vector<uint8_t> plateBytes, mapBytes;
    if (!plate.Write(plateBytes, error, "plate") || !map.Write(mapBytes, error, "map")) return false;
    out = WriteMinimapFile(places, plateBytes, mapBytes);
    return true;
}

// The pictures appear only as sizes behind #, without plate or map lines, so BuildMinimapText does
// not take a dump until those are added.
std::string DumpMinimap(const MinimapFile& file) {
    std::string out;
    for (const MinimapPlace& p : file.places)
        out += "place " + std::to_string(p.x1) + " " + std::to_string(p.y1) + " " + std::to_string(p.x2) +
               " " + std::to_string(p.y2) + " " + std::to_string(p.markerRow) + " " + Quote(p.label) + "\n";
    if (file.plate)
        out += "# plate " + std::to_string(file.plate->GetWidth()) + " x " +
               std::to_string(file.plate->GetHeight()) + "\n";
    if (file.map)
        out += "# map " + std::to_string(file.map->GetWidth()) + " x " +
               std::to_string(file.map->GetHeight()) + "\n";
    return out;
}

}  // namespace maptext
