/*
 * Builds the game's image files from BMP pictures or text descriptions, draws pictures from
 * command lists, and prints or redraws existing files. RunImageTool points the shared output
 * streams at the caller's, splits the arguments with Parse and hands them to one Cmd function,
 * whose result is the exit status: 0 for success, 1 for a failure, 2 for wrong usage. Span and
 * frame commands go from RgbPicture through 565 or palette pixels to a FramePicture or
 * SpanPicture; the sheet commands both end in WriteSheet. Magenta stands for transparency in
 * pictures on the way in and on the way out.
 */
#include "tools/qmimage/image_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_file_read.h"
#include "graphics/blitters.h"
#include "graphics/dtx_format.h"
#include "graphics/pixel_ops.h"
#include "graphics/span_image_format.h"
#include "graphics/sprite_grid.h"
#include "platform/bmp_file.h"
#include "platform/codepage.h"
#include "platform/font.h"
#include "platform/paths.h"
#include "tools/tool_batch.h"

namespace {

using plat::ReadBmp;
using plat::RgbPicture;
using plat::WriteBmp;

// A text input read whole (refused, as every input, when longer than any data
// file) for reading a line at a time.
bool ReadTextInput(const std::string& path, std::istringstream& in) {
    // The bytes go in unchanged, so lines from a Windows file still end in a carriage return that
    // each caller has to cope with.
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(path, bytes)) return false;
    in.str(std::string(bytes.begin(), bytes.end()));
    return true;
}

// Where the running command writes.
FILE* g_out = stdout;
// RunImageTool sets both streams before any command runs, and Usage, Fail and the dump functions
// print through them. They are plain globals, so two commands must not run at once in different
// threads.
FILE* g_err = stderr;

// Compared with all 32 bits of a picture's pixel, so the top byte must be 0 for a match.
constexpr uint32_t kMagenta = 0xFF00FF;
// The same magenta in 565: red 31, green 0, blue 31.
constexpr uint16_t kKey565 = 0xF81F;

// Returns the status for a wrong command line, so a command can print the help and leave in one
// statement.
int Usage() {
    std::fprintf(g_err,
                 "usage: qmimage span OUT IN.bmp [--indexed] [--header N]\n"
                 "       qmimage frames OUT IN.bmp... [--indexed]\n"
                 "       qmimage dtx OUT SHEET.bmp UNITS.txt [--version N]\n"
                 "       qmimage dtx-text OUT SHEET.txt [--version N]\n"
                 "       qmimage dtx-picture OUT IN.bmp... [--indexed] [--version N]\n"
                 "       qmimage draw OUT.bmp LIST.txt\n"
                 "       qmimage dump FILE [--as span|span8|frames|frames8|dtx] [--bmp OUT.bmp] [--frame N]\n"
                 "       qmimage batch FILE                  (its commands, one a line)\n");
    return 2;
}

// Returns the status for a command that was understood but could not be carried out.
int Fail(const std::string& message) {
    std::fprintf(g_err, "qmimage: %s\n", message.c_str());
    return 1;
}

// Options are stored with their leading dashes, so lookups must spell them as "--name". Numbers
// are read in base 0: "0x10" gives 16, "010" gives 8, and text that is not a number gives 0 rather
// than the fallback.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool Has(const std::string& k) const { return options.count(k) != 0; }
    long Number(const std::string& k, long fallback) const {
        auto it = options.find(k);
        return it == options.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
    }
};

// Starts at 1 because args[0] is the command. Every "--" word except --indexed takes the next word
// as its value, whatever that is, and a repeated option keeps the last value. A "--" word at the
// very end has no value and falls in with the positional words.
Args Parse(const std::vector<std::string>& args) {
    Args a;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--indexed")
            a.options.insert_or_assign(s, std::string());
        else if (s.starts_with("--") && i + 1 < args.size())
            a.options.insert_or_assign(s, args[++i]);
        else
            a.positional.push_back(s);
    }
    return a;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

// 16-bit pixels of a picture, magenta becoming the program's transparent colour.
std::vector<uint16_t> To565(const RgbPicture& p) {
    std::vector<uint16_t> out(p.pixels.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = p.pixels[i] == kMagenta ? kKey565 : ColorToPixel(p.pixels[i], PIXEL_KIND_565);
    return out;
}

// Palette indices of pictures sharing one palette, with index 255 standing for
// transparent pixels. False when more than 255 colours are used.
constexpr int kClearIndex = 255;
bool ToIndexed(const std::vector<RgbPicture>& pics, std::vector<uint16_t>& palette,
               std::vector<std::vector<uint8_t>>& grids) {
    // Maps each 565 colour to its index in order of first use, across all the pictures. Colours
    // are counted after the reduction to 565, so two 24-bit colours that reduce to the same value
    // share one entry.
    std::map<uint16_t, int> seen;
    palette.assign(256, 0);
    for (const RgbPicture& p : pics) {
        // The grid starts out fully transparent, so magenta pixels are simply skipped.
        std::vector<uint8_t> grid(p.pixels.size(), kClearIndex);
        for (size_t i = 0; i < grid.size(); ++i) {
            if (p.pixels[i] == kMagenta) continue;
            const uint16_t c = ColorToPixel(p.pixels[i], PIXEL_KIND_565);
            auto it = seen.find(c);
            if (it == seen.end()) {
                // Tested before a new colour goes in: 255 colours take indices 0 to 254, and one
                // more would need 255, which is kept for transparency.
                if (int(seen.size()) == kClearIndex) return false;
                it = seen.emplace(c, int(seen.size())).first;
                palette[size_t(it->second)] = c;
            }
            grid[i] = uint8_t(it->second);
        }
        grids.push_back(std::move(grid));
    }
    return true;
}

// Stops at the first picture that fails, with error set by ReadBmp. The order of the paths is
// kept, and it becomes the order of the frames.
bool LoadAll(const std::vector<std::string>& paths, std::vector<RgbPicture>& pics, std::string& error) {
    for (const std::string& path : paths) {
        RgbPicture p;
        if (!ReadBmp(path, p, error)) return false;
        pics.push_back(std::move(p));
    }
    return true;
}

// Adds one frame per picture. Only the indexed way can fail, because all the pictures must fit one
// palette; that is settled before the first frame is added.
bool BuildFrames(const std::vector<RgbPicture>& pics, bool indexed, FramePicture& out, std::string& error) {
    if (!indexed) {
        for (const RgbPicture& p : pics) {
            auto px = To565(p);
            AddFrame(out, px.data(), p.width, p.height, kKey565);
        }
        return true;
    }
    std::vector<std::vector<uint8_t>> grids;
    if (!ToIndexed(pics, out.palette, grids)) {
        error = "more than 255 colours for a palette";
        return false;
    }
    for (size_t i = 0; i < pics.size(); ++i)
        AddIndexedFrame(out, grids[i].data(), pics[i].width, pics[i].height, kClearIndex);
    return true;
}

// The first positional word is the output and the second the picture.
int CmdSpan(const Args& a) {
    if (a.positional.size() != 2) return Usage();
    RgbPicture pic;
    std::string error;
    if (!ReadBmp(a.positional[1], pic, error)) return Fail(error);
    SpanPicture out;
    const bool indexed = a.Has("--indexed");
    if (indexed) {
        // An indexed span picture is made as a frame picture with a single frame, whose runs,
        // pixels and palette are then moved over. With one frame, the shared pixel data belongs to
        // that frame alone.
        FramePicture frames;
        if (!BuildFrames({pic}, true, frames, error)) return Fail(error);
        out.width = pic.width;
        out.height = pic.height;
        out.palette = frames.palette;
        out.spans = frames.frames[0].spans;
        out.pixels = frames.pixels;
        out.dataSize = frames.dataSize;
    } else {
        auto px = To565(pic);
        out = MakeSpanPicture(px.data(), pic.width, pic.height, kKey565);
    }
    // Only the low 16 bits are kept: 0x12345 is written as 0x2345.
    out.header = uint16_t(a.Number("--header", 0));
    if (!Save(a.positional[0], WriteSpanPicture(out, indexed)))
        return Fail("cannot write " + a.positional[0]);
    return 0;
}

// Serves both "frames" and "dtx-picture"; the flag changes just the container around the same
// frames.
int CmdFrames(const Args& a, bool dtx) {
    if (a.positional.size() < 2) return Usage();
    std::vector<RgbPicture> pics;
    std::string error;
    if (!LoadAll({a.positional.begin() + 1, a.positional.end()}, pics, error)) return Fail(error);
    FramePicture frames;
    const bool indexed = a.Has("--indexed");
    if (!BuildFrames(pics, indexed, frames, error)) return Fail(error);
    // Kind 2 marks palettised frames and kind 1 16-bit ones, as CmdDump tells them apart. The
    // version is cut to 8 bits and matters only for the dtx form.
    std::vector<uint8_t> bytes =
        dtx ? WriteDtxPicture(uint8_t(a.Number("--version", 4)), indexed ? 2 : 1, frames)
            : WriteFramePicture(frames);
    if (!Save(a.positional[0], bytes)) return Fail("cannot write " + a.positional[0]);
    return 0;
}

// One unit of numbers read from a line: x y width height anchorX anchorY
// [shadowAnchorX shadowAnchorY shadowAngle shadowLength]; an empty line adds
// nothing. False for another count of numbers or words that are not numbers.
bool ParseUnit(std::istringstream& s, std::vector<DtxUnit>& units) {
    std::vector<long> v;
    long n;
    while (s >> n) v.push_back(n);
    // The loop stops at the end of the line or at a word that is no number; only the first sets
    // eof, which is how a stray word is caught.
    if (!s.eof()) return false;
    if (v.empty()) return true;
    if (v.size() != 6 && v.size() != 10) return false;
    // A line of 6 numbers gets zeros for the four shadow fields, so "0 0 64 64 32 60" has no
    // shadow values.
    v.resize(10, 0);
    DtxUnit u;
    u.x = int32_t(v[0]);
    u.y = int32_t(v[1]);
    u.width = int32_t(v[2]);
    u.height = int32_t(v[3]);
    u.anchorX = int16_t(v[4]);
    u.anchorY = int16_t(v[5]);
    u.shadowAnchorX = int16_t(v[6]);
    u.shadowAnchorY = int16_t(v[7]);
    u.shadowAngle = int16_t(v[8]);
    u.shadowLength = int16_t(v[9]);
    // Comes after the fields are filled in, since the texture coordinates are worked out from
    // them.
    SetUnitTexCoords(u);
    units.push_back(u);
    return true;
}

// Units are appended in file order, which gives them the numbers that later messages and dumps
// use. On failure the units of earlier lines stay in the vector.
bool ReadUnits(const std::string& path, std::vector<DtxUnit>& units, std::string& error) {
    std::istringstream in;
    if (!ReadTextInput(path, in)) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A '#' anywhere cuts off the rest of the line. A trailing carriage return needs no care
        // here, because reading numbers skips it as white space.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream s(line);
        if (!ParseUnit(s, units)) {
            error = path + ":" + std::to_string(number) + ": expected 6 or 10 numbers";
            return false;
        }
    }
    return true;
}

// A sheet drawn in text: "size W H" (whole tiles of 256), "colour K RRGGBB"
// for a one-character key, blocks of pixel rows "pixels X Y" ... "end" in
// which '.' and ' ' stay transparent, and "unit ..." lines as in UNITS.txt;
// a line starting with '#' outside the blocks is a comment.
bool ReadTextSheet(const std::string& path, RgbPicture& sheet, std::vector<DtxUnit>& units,
                   std::string& error) {
    std::istringstream in;
    if (!ReadTextInput(path, in)) {
        error = "cannot read " + path;
        return false;
    }
    std::map<char, uint32_t> colours;
    std::string line;
    int number = 0;
    // A block's corner and its current row. The row number doubles as the state of the reader: -1
    // means command lines are expected.
    int32_t blockX = 0, blockY = 0, row = -1;  // row >= 0 inside a pixel block
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Without this "end" would not match, and the carriage return would be looked up as a
        // colour key.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Inside a block each line is pixels before it is anything else: '#' can be a colour key
        // here, and an empty line still counts as a row, left as it was.
        if (row >= 0) {
            if (line == "end") {
                row = -1;
                continue;
            }
            for (size_t x = 0; x < line.size(); ++x) {
                const char key = line[x];
                // Skipped before the bounds test, so dots and spaces may run past the sheet's
                // edge. They also leave what an earlier block drew there.
                if (key == '.' || key == ' ') continue;
                auto it = colours.find(key);
                if (it == colours.end()) return fail(std::string("no colour for '") + key + "'");
                // Summed in 64 bits, since a block's corner may be any non-negative 32-bit value.
                // The corner is never negative, so only the far edges need a test.
                const int64_t px = int64_t(blockX) + int64_t(x), py = int64_t(blockY) + row;
                if (px >= sheet.width || py >= sheet.height) return fail("the pixels leave the sheet");
                sheet.pixels[size_t(py) * size_t(sheet.width) + size_t(px)] = it->second;
            }
            ++row;
            continue;
        }
        std::istringstream s(line);
        std::string word;
        if (!(s >> word) || word[0] == '#') continue;  // a comment line
        if (word == "size") {
            long w = 0, h = 0;
            // The product limit is 255 tiles: 4096 x 3840 is 16 x 15 = 240 tiles and passes, while
            // 4096 x 4096 is 256 and is refused.
            if (!(s >> w >> h) || w <= 0 || h <= 0 || w % 256 || h % 256 || w * h > 255L * 256 * 256)
                return fail("the size must be whole tiles of 256, at most 255 of them");
            sheet.width = int32_t(w);
            sheet.height = int32_t(h);
            // A later size line starts the sheet afresh and drops the pixels drawn so far, but not
            // the units.
            sheet.pixels.assign(size_t(w) * size_t(h), kMagenta);
        } else if (word == "colour") {
            std::string key, rgb;
            // A '.' cannot be a key because it already means transparent; a space can never arrive
            // here, as words are split at spaces.
            if (!(s >> key >> rgb) || key.size() != 1 || rgb.size() != 6 || key == "." ||
                rgb.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail("expected: colour KEY RRGGBB");
            // The pixels store the colour and not the key, so giving a key a new colour changes
            // only the rows after it.
            colours[key[0]] = uint32_t(std::strtoul(rgb.c_str(), nullptr, 16));
        } else if (word == "pixels") {
            if (sheet.pixels.empty()) return fail("pixels before the size");
            if (!(s >> blockX >> blockY) || blockX < 0 || blockY < 0) return fail("expected: pixels X Y");
            row = 0;
        } else if (word == "unit") {
            // The stream stands just after the word "unit", so ParseUnit sees only the numbers.
            if (!ParseUnit(s, units)) return fail("expected 6 or 10 numbers");
        } else {
            return fail("unknown line '" + word + "'");
        }
    }
    // A block still open here would have swallowed every later line as pixels.
    if (row >= 0) return fail("the pixels have no 'end'");
    if (sheet.pixels.empty()) return fail("no size");
    return true;
}

// Writes the sheet (magenta transparent) and its units.
int WriteSheet(const std::string& out, const RgbPicture& sheet, const std::vector<DtxUnit>& units,
               uint8_t version) {
    // Only whole tiles count: a sheet 300 wide has one column.
    const uint32_t columns = uint32_t(sheet.width) >> 8, rows = uint32_t(sheet.height) >> 8;
    if (uint64_t(columns) * rows > DTX_MAX_TILES) return Fail("a sheet holds at most 255 tiles of 256 x 256");
    // Every unit is checked before anything is written. The grid itself is thrown away; only
    // whether it can be built matters.
    for (size_t i = 0; i < units.size(); ++i) {
        SpriteGrid grid;
        if (!BuildSpriteGrid(units[i], columns, rows, grid))
            return Fail("unit " + std::to_string(i) + " does not lie inside the sheet's whole tiles");
    }
    std::vector<uint16_t> px(sheet.pixels.size());
    for (size_t i = 0; i < px.size(); ++i) {
        // Opaque colours keep the top 4 bits of each channel under a full alpha: 0x336699 becomes
        // 0xF369. Magenta becomes fully clear from version 4 on, and before that an opaque
        // magenta, which CmdDump recognises again.
        uint32_t c = sheet.pixels[i];
        if (c == kMagenta)  // older versions keep magenta and the program keys it out
            px[i] = version >= 4 ? 0x0000 : 0xFF0F;
        else
            px[i] = uint16_t(0xF000 | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
    }
    auto tiles = SheetToTiles(px.data(), uint32_t(sheet.width), uint32_t(sheet.height));
    if (!Save(out, WriteDtxSheet(version, units, uint32_t(sheet.width), uint32_t(sheet.height), tiles)))
        return Fail("cannot write " + out);
    return 0;
}

// The picture is read before the units, and the first failure stops the command with its own
// message.
int CmdDtx(const Args& a) {
    if (a.positional.size() != 3) return Usage();
    RgbPicture sheet;
    std::vector<DtxUnit> units;
    std::string error;
    if (!ReadBmp(a.positional[1], sheet, error) || !ReadUnits(a.positional[2], units, error))
        return Fail(error);
    return WriteSheet(a.positional[0], sheet, units, uint8_t(a.Number("--version", 4)));
}

// Differs from CmdDtx only in that one text file supplies both the sheet and its units.
int CmdDtxText(const Args& a) {
    if (a.positional.size() != 2) return Usage();
    RgbPicture sheet;
    std::vector<DtxUnit> units;
    std::string error;
    if (!ReadTextSheet(a.positional[1], sheet, units, error)) return Fail(error);
    return WriteSheet(a.positional[0], sheet, units, uint8_t(a.Number("--version", 4)));
}

// A picture drawn from a list, one command a line ('#' starts a comment):
// "size W H" first, then "fill RRGGBB", "rect X Y W H RRGGBB",
// "frame X Y W H RRGGBB [THICK]" and "gradient X Y W H RRGGBB RRGGBB [h|v]"
// (left to right, or top to bottom with "v") and
// "text X Y RRGGBB SIZE [bold] [centre|right] [shadow RRGGBB] \"WORDS\"": the
// words (UTF-8 in the list, drawn as code page 932) in the game's Gothic face
// with a cell SIZE pixels high whose top is at Y, starting at X (centred on X,
// or ending at X), without smoothing, as the game draws its text; a shadow
// lies one pixel right and down. Shapes are clipped to the picture.
constexpr long kDrawMaxSide = 4096;
// The error texts spell out these limits and the 4096 above as plain numbers, so they must change
// together.
constexpr long kTextMinSize = 8;
constexpr long kTextMaxSize = 64;

// Carries out the commands one line at a time on a picture the caller owns, which must outlive
// this object. Each command draws at once, so later shapes cover earlier ones. The fonts it
// creates are deleted in the destructor, which is why copying is forbidden: two copies would
// delete the same fonts.
class DrawList {
public:
    explicit DrawList(RgbPicture& pic) : m_pic(pic) {}
    ~DrawList() {
        for (auto& [key, font] : m_fonts) plat::DeleteObject(font);
    }
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // One line; false with the reason in error.
    bool Line(const std::string& line, std::string& error) {
        std::istringstream s(line);
        std::string word;
        if (!(s >> word) || word[0] == '#') return true;
        if (word == "size") {
            long w = 0, h = 0;
            // Empty pixels mean that no size has been given yet; a valid size always leaves at
            // least one pixel.
            if (!m_pic.pixels.empty()) return Error(error, "a second size");
            if (!(s >> w >> h) || w <= 0 || h <= 0 || w > kDrawMaxSide || h > kDrawMaxSide)
                return Error(error, "expected: size W H, each 1 to 4096");
            m_pic.width = int32_t(w);
            m_pic.height = int32_t(h);
            m_pic.pixels.assign(size_t(w) * size_t(h), 0);
            return End(s, error);
        }
        if (m_pic.pixels.empty()) return Error(error, "'" + word + "' before the size");
        // The box starts as the whole picture, which is what "fill" uses; the other shapes
        // overwrite it.
        long x = 0, y = 0, w = m_pic.width, h = m_pic.height;
        uint32_t colour = 0, to = 0;
        if (word == "fill") {
            if (!Colour(s, colour)) return Error(error, "expected: fill RRGGBB");
            Rect(x, y, w, h, colour);
        } else if (word == "rect") {
            if (!Box(s, x, y, w, h) || !Colour(s, colour))
                return Error(error, "expected: rect X Y W H RRGGBB");
            Rect(x, y, w, h, colour);
        } else if (word == "frame") {
            long thick = 1;
            if (!Box(s, x, y, w, h) || !Colour(s, colour))
                return Error(error, "expected: frame X Y W H RRGGBB [THICK]");
            // If the colour was the last thing on the line, the stream is already at its end and
            // the thickness stays 1.
            if (!s.eof() && (!(s >> thick) || thick <= 0 || thick > kDrawMaxSide))
                return Error(error, "the frame's thickness must be 1 to 4096");
            // Limited to half the box, rounded up, so that no bar reaches outside it: a 5 x 9
            // frame of thickness 10 uses min(10, 3, 5) = 3 and comes out solid.
            thick = std::min({thick, (w + 1) / 2, (h + 1) / 2});
            Rect(x, y, w, thick, colour);
            Rect(x, y + h - thick, w, thick, colour);
            Rect(x, y, thick, h, colour);
            Rect(x + w - thick, y, thick, h, colour);
        } else if (word == "gradient") {
            std::string way = "h";
            if (!Box(s, x, y, w, h) || !Colour(s, colour) || !Colour(s, to))
                return Error(error, "expected: gradient X Y W H RRGGBB RRGGBB [h|v]");
            if (!s.eof() && (!(s >> way) || (way != "h" && way != "v")))
                return Error(error, "the gradient's way must be h or v");
            Gradient(x, y, w, h, colour, to, way == "v");
        } else if (word == "text") {
            return TextLine(s, error);
        } else {
            return Error(error, "unknown command '" + word + "'");
        }
        // Runs after the shape is drawn, so a line with extra words has already changed the
        // picture when it fails. CmdDraw then stops without saving.
        return End(s, error);
    }

private:
    // The rest of a "text" line after its word.
    bool TextLine(std::istringstream& s, std::string& error) {
        static const char* const kUsage =
            "expected: text X Y RRGGBB SIZE [bold] [centre|right] [shadow RRGGBB] \"WORDS\"";
        long x = 0, y = 0, size = 0;
        uint32_t colour = 0, shadowColour = 0;
        if (!(s >> x >> y) || x < -kDrawMaxSide || x > kDrawMaxSide || y < -kDrawMaxSide ||
            y > kDrawMaxSide || !Colour(s, colour) || !(s >> size))
            return Error(error, kUsage);
        if (size < kTextMinSize || size > kTextMaxSize)
            return Error(error, "the text's size must be 8 to 64");
        bool bold = false, shadow = false;
        // Holds the first letter of the alignment: 'l', 'c' or 'r'.
        char align = 'l';
        std::string option;
        // White space is skipped and the next character only peeked at, so the opening quote stays
        // in the stream for the getline below. Options may come in any order.
        while (s >> std::ws && s.peek() != '"' && s >> option) {
            if (option == "bold") {
                bold = true;
            } else if (option == "centre" || option == "right") {
                align = option[0];
            } else if (option == "shadow") {
                if (!Colour(s, shadowColour)) return Error(error, kUsage);
                shadow = true;
            } else {
                return Error(error, "unknown text option '" + option + "'");
            }
        }
        std::string rest;
        std::getline(s, rest);
        // The search starts after the opening quote and takes the first one it meets, so the words
        // cannot contain a double quote.
        const size_t close = rest.find('"', 1);
        if (rest.empty() || rest[0] != '"' || close == std::string::npos)
            return Error(error, "the words go between double quotes");
        const std::string words = rest.substr(1, close - 1);
        // Behind the closing quote only a comment may follow.
        std::istringstream after(rest.substr(close + 1));
        if (!End(after, error)) return false;
        if (words.empty()) return Error(error, "no words between the quotes");
        const std::string text = plat::FromUtf8(plat::CP_SHIFT_JIS, words);
        // Converting back must give the same bytes; a character that was lost or replaced on the
        // way to the code page shows up as a difference.
        if (plat::ToUtf8(plat::CP_SHIFT_JIS, text) != words)
            return Error(error, "the words are not UTF-8 of characters code page 932 has");
        plat::HFONT font = Font(int(size), bold);
        if (!font) return Error(error, "no Gothic font to draw text with");
        const long width = plat::GetTextExtent(font, text.data(), text.size());
        // The measured width leaves out the shadow: words 41 wide centred on 100 start at 100 - 20
        // = 80.
        if (align == 'c') x -= width / 2;
        if (align == 'r') x -= width;
        // The shadow goes first so that the words cover it where they overlap.
        if (shadow) Words(font, x + 1, y + 1, text, shadowColour);
        Words(font, x, y, text, colour);
        return true;
    }
    plat::HFONT Font(int size, bool bold) {
        // One font is made for each pair of size and weight and used again by later lines. A
        // failed creation is stored as null, and the caller reports it.
        auto [it, added] = m_fonts.try_emplace({size, bold}, nullptr);
        if (added) it->second = plat::CreateFontA(size, bold ? 700 : 400, false);
        return it->second;
    }
    // Draws the text's ink into a mask the picture's size, then colours it in.
    void Words(plat::HFONT font, long x, long y, const std::string& text, uint32_t colour) {
        // The text is drawn in 16-bit pixels while the picture holds 24-bit colours, so the ink
        // goes to a mask first. The mask starts at 0 and the ink is drawn as 1, so any colour
        // works, black included.
        std::vector<uint16_t> mask(m_pic.pixels.size(), 0);
        const plat::PixelBuffer target{mask.data(), int(m_pic.width * 2), int(m_pic.width),
                                       int(m_pic.height)};
        plat::TextOutA(font, target, int(x), int(y), text.data(), text.size(), 1);
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i]) m_pic.pixels[i] = colour;
    }
    // Always returns false, so a caller can set the reason and fail in one statement.
    static bool Error(std::string& error, const std::string& what) {
        error = what;
        return false;
    }
    // Accepts the end of the line or a word starting with '#', which begins a trailing comment.
    static bool End(std::istringstream& s, std::string& error) {
        std::string rest;
        if (s >> rest && rest[0] != '#') return Error(error, "unexpected '" + rest + "'");
        return true;
    }
    // X Y W H with the sides 1 to 4096 and the corner within 4096 of the picture.
    static bool Box(std::istringstream& s, long& x, long& y, long& w, long& h) {
        // These bounds also keep sums such as x + w small, so the drawing code needs no overflow
        // checks.
        return bool(s >> x >> y >> w >> h) && w > 0 && h > 0 && w <= kDrawMaxSide && h <= kDrawMaxSide &&
               x >= -kDrawMaxSide && x <= kDrawMaxSide && y >= -kDrawMaxSide && y <= kDrawMaxSide;
    }
    static bool Colour(std::istringstream& s, uint32_t& colour) {
        std::string rgb;
        // Exactly six hex digits with no prefix; "#336699" is refused for its length.
        if (!(s >> rgb) || rgb.size() != 6 ||
            rgb.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        colour = uint32_t(std::strtoul(rgb.c_str(), nullptr, 16));
        return true;
    }
    // Points outside the picture are dropped without an error, which is how shapes get clipped.
    void Put(long x, long y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < m_pic.width && y < m_pic.height)
            m_pic.pixels[size_t(y) * size_t(m_pic.width) + size_t(x)] = colour;
    }
    void Rect(long x, long y, long w, long h, uint32_t colour) {
        // The loops are cut to the picture first, so parts outside cost nothing: x = -10 with w =
        // 30 visits columns 0 to 19.
        for (long j = std::max(y, 0L); j < std::min(y + h, long(m_pic.height)); ++j)
            for (long i = std::max(x, 0L); i < std::min(x + w, long(m_pic.width)); ++i) Put(i, j, colour);
    }
    // Each channel runs evenly from the first colour at one end to the second at the other.
    void Gradient(long x, long y, long w, long h, uint32_t from, uint32_t to, bool vertical) {
        // Counts the steps between the first and last pixel, so both ends get their exact colours.
        // A side of 1 gives 0 steps, and the division below is then avoided by using the first
        // colour.
        const long steps = (vertical ? h : w) - 1;
        for (long j = 0; j < h; ++j)
            for (long i = 0; i < w; ++i) {
                const long at = vertical ? j : i;
                uint32_t c = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const long a = long((from >> shift) & 0xFF), b = long((to >> shift) & 0xFF);
                    // Adding half a step, with the sign of the change, rounds to the nearest value
                    // in both directions. From 0 to 10 over 5 pixels, the second pixel is (10 * 1
                    // * 2 + 4) / 8 = 3; from 10 to 0 it is 10 + (-20 - 4) / 8 = 7.
                    const long v =
                        steps == 0 ? a : a + ((b - a) * at * 2 + (b >= a ? steps : -steps)) / (2 * steps);
                    c |= uint32_t(v) << shift;
                }
                // The colour follows the place in the whole box, so a gradient cut by the
                // picture's edge shows just its visible part and is not squeezed to fit.
                Put(x + i, y + j, c);
            }
    }

    RgbPicture& m_pic;
    std::map<std::pair<int, bool>, plat::HFONT> m_fonts;
};

// The first bad line ends the command before the output is touched, so a picture is written only
// from a list that was carried out in full.
int CmdDraw(const Args& a) {
    if (a.positional.size() != 2) return Usage();
    const std::string& list = a.positional[1];
    std::istringstream in;
    if (!ReadTextInput(list, in)) return Fail("cannot read " + list);
    // The words are the game's text: code page 932, whatever the game was last set to.
    const plat::ScopedCodePage codePage(plat::CP_SHIFT_JIS);
    RgbPicture pic;
    DrawList draw(pic);
    std::string line, error;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!draw.Line(line, error)) return Fail(list + ":" + std::to_string(number) + ": " + error);
    }
    if (pic.pixels.empty()) return Fail(list + ": no size");
    if (!WriteBmp(a.positional[0], pic)) return Fail("cannot write " + a.positional[0]);
    return 0;
}

// Shifts each channel to the top of its byte and leaves the low bits 0, so white, 0xFFFF, comes
// out as 0xF8FCF8.
uint32_t Pixel565ToRgb(uint16_t p) {
    return (uint32_t((p >> 11) << 3) << 16) | (uint32_t(((p >> 5) & 63) << 2) << 8) | uint32_t((p & 31) << 3);
}

// Draws with the program's own blitters, so the result shows the image as they draw it. False
// means either an empty image or a failed write.
bool Render(const SpanImageView& view, const std::vector<uint16_t>& palette, const std::string& path) {
    if (view.width <= 0 || view.height <= 0) return false;
    // The canvas starts as the key colour, so whatever the runs do not cover turns into magenta
    // below.
    std::vector<uint16_t> canvas(size_t(view.width) * view.height, kKey565);
    PixelTarget t{reinterpret_cast<uint8_t*>(canvas.data()), view.width * 2, view.width, view.height};
    ClipRect clip = MakeClipRect(nullptr, t, view.width, view.height);
    if (view.indexed)
        BlitSpansIndexed(t, clip, view, 0, 0, palette.data(), IndexedStyle{});
    else
        BlitSpans(t, clip, view, 0, 0, SpanStyle{});
    RgbPicture out;
    out.width = view.width;
    out.height = view.height;
    for (uint16_t p : canvas) out.pixels.push_back(p == kKey565 ? kMagenta : Pixel565ToRgb(p));
    return WriteBmp(path, out);
}

void PrintRuns(const std::vector<SpanRun>& runs, const char* indent) {
    for (size_t i = 0; i < runs.size(); ++i)
        std::fprintf(g_out, "%srun %zu: x %d y %d length %d\n", indent, i, runs[i].x, runs[i].y,
                     runs[i].length);
}

// Serves frame files and also texture images that hold pictures; for those the source must already
// stand just behind the header, where ReadDtxHeader leaves it.
int DumpFrames(CByteSource& src, bool palettised, const Args& a) {
    FramePicture p;
    std::string error;
    if (!ReadFramePicture(src, PIXEL_KIND_565, palettised, PIXEL_KIND_565, p, &error))
        return Fail("not a readable multi-frame picture: " + error);
    std::fprintf(g_out, "frames: %zu%s, pixel data %u bytes\n", p.frames.size(),
                 palettised ? " (palettised)" : "", p.dataSize);
    for (size_t i = 0; i < p.frames.size(); ++i) {
        const FrameRecord& f = p.frames[i];
        std::fprintf(g_out, "frame %zu: %d x %d, offsets %d %d %d %d, data at %u, %zu runs\n", i, f.width,
                     f.height, f.HeadValue(0), f.HeadValue(1), f.HeadValue(2), f.HeadValue(3), f.dataOffset,
                     f.spans.size());
        PrintRuns(f.spans, "  ");
    }
    if (a.Has("--bmp")) {
        // A negative number becomes a huge size_t, so the one range test refuses it too, before a
        // view of that frame is asked for.
        size_t frame = size_t(a.Number("--frame", 0));
        if (frame >= p.frames.size() || !Render(ViewOf(p, frame), p.palette, a.options.at("--bmp")))
            return Fail("cannot draw frame " + std::to_string(frame));
    }
    return 0;
}

int CmdDump(const Args& a) {
    if (a.positional.size() != 1) return Usage();
    const std::string& path = a.positional[0];
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(path, bytes)) return Fail("cannot read " + path);
    std::string as = a.options.count("--as") ? a.options.at("--as") : "";
    // Without --as, a .DTX ending in either case selects the texture form and anything else a
    // 16-bit span picture. Frame files and 8-bit forms cannot be told by name and must be asked
    // for.
    if (as.empty()) {
        std::string upper = path;
        // The cast matters: toupper is undefined for negative values, which bytes above 127 in a
        // path can be where char is signed.
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        as = upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".DTX") == 0 ? "dtx" : "span";
    }
    CMemorySource src(bytes, path);
    std::string error;
    if (as == "span" || as == "span8") {
        SpanPicture p;
        const bool indexed = as == "span8";
        if (!ReadSpanPicture(src, indexed ? PIXEL_KIND_INDEXED : PIXEL_KIND_565, 128, PIXEL_KIND_565, p,
                             &error))
            return Fail("not a readable span picture: " + error);
        std::fprintf(
            g_out, "span picture: header 0x%04X, %d x %d, %s, %zu runs, pixel data %u bytes, %u bytes read\n",
            p.header, p.width, p.height, indexed ? "8-bit with palette" : "16-bit", p.spans.size(),
            p.dataSize, p.bytesRead);
        PrintRuns(p.spans, "");
        if (a.Has("--bmp") && !Render(ViewOf(p), p.palette, a.options.at("--bmp")))
            return Fail("cannot draw the picture");
        return 0;
    }
    if (as == "frames" || as == "frames8") return DumpFrames(src, as == "frames8", a);
    if (as != "dtx") return Usage();
    DtxHeader h;
    if (!ReadDtxHeader(src, h, &error)) return Fail("not a readable texture image: " + error);
    std::fprintf(g_out, "texture image: version %d, kind %d (%s)\n", h.version, h.kind,
                 h.sheet ? "sheet" : (h.kind == 2 ? "palettised picture" : "picture"));
    // A texture image without a sheet holds frames, so the same source is passed on from where the
    // header ended.
    if (!h.sheet) return DumpFrames(src, h.kind == 2, a);
    std::fprintf(g_out, "sheet: %u x %u, %u x %u tiles, %zu units\n", h.width, h.height, h.columns, h.rows,
                 h.units.size());
    for (size_t i = 0; i < h.units.size(); ++i) {
        const DtxUnit& u = h.units[i];
        std::fprintf(
            g_out,
            "unit %zu: at %d,%d size %d x %d uv %.5f %.5f anchor %d,%d shadow anchor %d,%d angle %d length "
            "%d\n",
            i, u.x, u.y, u.width, u.height, u.u, u.v, u.anchorX, u.anchorY, u.shadowAnchorX, u.shadowAnchorY,
            u.shadowAngle, u.shadowLength);
    }
    // A sheet without tiles writes no picture and still counts as a success.
    if (a.Has("--bmp") && h.TileCount() > 0) {
        RgbPicture out;
        out.width = int32_t(h.columns * 256);
        out.height = int32_t(h.rows * 256);
        out.pixels.assign(size_t(out.width) * out.height, 0);
        for (uint32_t r = 0; r < h.rows; ++r)
            for (uint32_t c = 0; c < h.columns; ++c)
                for (uint32_t y = 0; y < 256; ++y)
                    for (uint32_t x = 0; x < 256; ++x) {
                        // Pixels are read one after another, so the loop order is the file's
                        // order: tiles left to right and top to bottom, each with its own 256 rows
                        // of 256 pixels.
                        uint16_t p = 0;
                        src.ReadU16(p);
                        // Undoes both forms of transparency that WriteSheet writes: no alpha in
                        // any version, or magenta before version 4 whatever its alpha.
                        const bool clear = (p >> 12) == 0 || (h.version < 4 && (p & 0x0FFF) == 0x0F0F);
                        // Each 4-bit channel is doubled into both halves of its byte, so 0xF369
                        // gives 0x336699 and 15 gives the full 255.
                        uint32_t rgb =
                            ((p >> 8) & 15) * 0x110000u + ((p >> 4) & 15) * 0x1100u + (p & 15) * 0x11u;
                        out.pixels[size_t(r * 256 + y) * out.width + c * 256 + x] = clear ? kMagenta : rgb;
                    }
        if (!WriteBmp(a.options.at("--bmp"), out)) return Fail("cannot write " + a.options.at("--bmp"));
    }
    return 0;
}

}  // namespace

// A batch is passed on before the streams are set, with this function as the one to run for its
// commands; each of those calls then sets the streams itself.
int RunImageTool(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (!args.empty() && args[0] == "batch") return toolbatch::Run("qmimage", args, RunImageTool, out, err);
    g_out = out;
    g_err = err;
    if (args.empty()) return Usage();
    const std::string& cmd = args[0];
    const Args a = Parse(args);
    if (cmd == "span") return CmdSpan(a);
    if (cmd == "frames") return CmdFrames(a, false);
    if (cmd == "dtx-picture") return CmdFrames(a, true);
    if (cmd == "dtx") return CmdDtx(a);
    if (cmd == "dtx-text") return CmdDtxText(a);
    if (cmd == "dump") return CmdDump(a);
    if (cmd == "draw") return CmdDraw(a);
    return Usage();
}
