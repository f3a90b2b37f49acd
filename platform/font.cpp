/*
 * Measures code-page text and draws it into 16-bit pixel buffers from glyph masks of one byte a
 * pixel. CreateFontA asks the current backend for a glyph source and gives it to a Font, which
 * fetches a character's glyph on first use and then reuses it. The FreeType source renders a
 * Gothic face found by override, fontconfig or fixed paths; the fake one makes plain blocks whose
 * size follows from the height. The chosen backend and the override path are process-wide and
 * matter when a font is created, not to fonts already open.
 */
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace plat {
namespace {

// Bit 16 marks two-byte characters, so their keys cannot meet those of single bytes: 0x41 stays
// 0x41, while 0x82 0xA0 becomes 0x182A0. The character must not be empty.
uint32_t CharKey(std::string_view c) {
    uint32_t key = uint8_t(c[0]);
    if (c.size() > 1) key = key << 8 | uint8_t(c[1]) | 0x10000u;
    return key;
}

}  // namespace

// A lead byte at the end of the text or before a NUL counts as one byte. The result therefore
// never runs past the text, and is 0 only for empty text, so the loops that step by it always end.
size_t CodePageCharLength(std::string_view text) {
    if (text.empty()) return 0;
    if (text.size() >= 2 && IsDBCSLeadByte(uint8_t(text[0])) && text[1] != '\0') return 2;
    return 1;
}

// ---------------------------------------------------------------- Font

Font::Font(const FontPlan& layout, std::unique_ptr<IGlyphSource> source)
    : m_spec(layout), m_source(std::move(source)), m_metrics(m_source->Metrics()) {}

// A glyph the source could not load is stored like the others, so it is not tried again.
const MonoGlyph& Font::CachedGlyph(std::string_view character) {
    uint32_t key = CharKey(character);
    auto it = m_glyphs.find(key);
    if (it == m_glyphs.end()) it = m_glyphs.emplace(key, m_source->Glyph(character)).first;
    return it->second;
}

// Adds up the same steps as the pen in DrawText, so the two must change together. Bold adds a
// pixel per character: three glyphs with an advance of 8 measure 27.
int Font::MeasureText(std::string_view text) {
    int width = 0;
    const int extra = IsBold() ? 1 : 0;
    while (!text.empty()) {
        size_t len = CodePageCharLength(text);
        width += CachedGlyph(text.substr(0, len)).advance + extra;
        text.remove_prefix(len);
    }
    return width;
}

namespace {

// Writes only inked pixels, leaving the background as it was, and clips each one against the
// target, so glyphs may hang over any edge.
void PutGlyph(const PixelBuffer& t, const MonoGlyph& g, int x0, int y0, uint16_t pixel) {
    for (int r = 0; r < g.rows; ++r) {
        int y = y0 + r;
        if (y < 0 || y >= t.height) continue;
        // The pitch counts bytes, so the row is found through a byte pointer before it is treated
        // as 16-bit pixels.
        auto* row =
            reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.pixels) + ptrdiff_t(y) * t.pitch);
        const uint8_t* ink = g.ink.data() + size_t(r) * size_t(g.width);
        for (int c = 0; c < g.width; ++c) {
            int x = x0 + c;
            if (ink[c] && x >= 0 && x < t.width) row[x] = pixel;
        }
    }
}

}  // namespace

void Font::DrawText(const PixelBuffer& target, int x, int y, std::string_view text, uint16_t pixel) {
    if (!target.pixels || target.width <= 0 || target.height <= 0) return;
    const bool bold = IsBold();
    // y is the top of the text cell, and a glyph's top counts upwards from the baseline. With y
    // 10, ascent 14 and top 12, the first glyph row lands on 10 + 14 - 12 = 12.
    const int baseline = y + m_metrics.ascent;
    int pen = x;
    while (!text.empty()) {
        size_t len = CodePageCharLength(text);
        const MonoGlyph& g = CachedGlyph(text.substr(0, len));
        PutGlyph(target, g, pen + g.left, baseline - g.top, pixel);
        // Bold is the same mask drawn again one pixel to the right, which thickens the strokes;
        // the extra pixel of pen movement makes room for it.
        if (bold) PutGlyph(target, g, pen + g.left + 1, baseline - g.top, pixel);
        pen += g.advance + (bold ? 1 : 0);
        text.remove_prefix(len);
    }
    // Drawn once over the whole pen travel, so the line runs unbroken under spaces and between
    // characters.
    if (m_spec.underline && pen > x) {
        for (int r = 0; r < m_metrics.underlineThickness; ++r) {
            int yy = baseline + m_metrics.underlineOffset + r;
            if (yy < 0 || yy >= target.height) continue;
            auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target.pixels) +
                                                    ptrdiff_t(yy) * target.pitch);
            for (int xx = std::max(x, 0); xx < std::min(pen, target.width); ++xx) row[xx] = pixel;
        }
    }
}

// ---------------------------------------------------------------- backend choice

namespace {

// Built on first use, so FreeType is not started while another backend serves all the fonts.
FreeTypeFontBackend& SystemBackend() {
    static FreeTypeFontBackend backend;
    return backend;
}

// Borrowed, not owned: the backend must outlive its time as the current one. Null selects the
// system backend.
IFontBackend* g_backend = nullptr;
std::string g_fontFileOverride;

}  // namespace

IFontBackend& FontBackend() {
    return g_backend ? *g_backend : SystemBackend();
}
void SetFontBackend(IFontBackend* backend) {
    g_backend = backend;
}

// The caller owns the font and ends it with DeleteObject. Null means a height below 1 or a backend
// that could not open a face.
HFONT CreateFontA(int height, int weight, bool underline) {
    FontPlan layout{height, weight, underline};
    if (height <= 0) return nullptr;
    std::unique_ptr<IGlyphSource> source = FontBackend().OpenFace(layout);
    if (!source) return nullptr;
    return new Font(layout, std::move(source));
}

void DeleteObject(HFONT font) {
    delete font;
}

int GetTextExtent(HFONT font, const char* text, size_t n) {
    if (!font || !text) return 0;
    return font->MeasureText(std::string_view(text, n));
}

void TextOutA(HFONT font, const PixelBuffer& target, int x, int y, const char* text, size_t n,
              uint16_t pixel) {
    if (!font || !text) return;
    font->DrawText(target, x, y, std::string_view(text, n), pixel);
}

// ---------------------------------------------------------------- locating the face

void SetFontFileOverride(std::string path) {
    g_fontFileOverride = std::move(path);
}

namespace {

// What fontconfig knows as IPA Gothic; asked once, with a configuration of our
// own that is destroyed afterwards.
std::string FontconfigGothic() {
    std::string found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    if (pattern) {
        // fontconfig expects both substitutions on a pattern before it is matched.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            // fontconfig answers with its nearest face when IPA Gothic is
            // missing; only the face itself will do.
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(family), "IPAGothic") == 0 &&
                FileExists(reinterpret_cast<const char*>(file)))
                found = reinterpret_cast<const char*>(file);
            // family and file point into match, so the path has to be copied into found before
            // this.
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found;
}

}  // namespace

// An override that names no existing file gives an empty result instead of falling back to the
// search. The fontconfig answer, even an empty one, is kept for the life of the process, while the
// fixed paths are tried anew on each call.
std::string FindGothicFontFile() {
    if (!g_fontFileOverride.empty()) {
        std::string mapped = MapPath(g_fontFileOverride);
        return FileExists(mapped) ? mapped : std::string();
    }
    static const std::string found = FontconfigGothic();
    if (!found.empty()) return found;
    static const char* const kPaths[] = {
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
        "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/ipa-gothic/ipag.ttf",
        "/usr/share/fonts/OTF/ipag.ttf",
    };
    for (const char* p : kPaths)
        if (FileExists(p)) return p;
    return {};
}

// ---------------------------------------------------------------- FreeType

struct FreeTypeFontBackend::Impl {
    FT_Library library = nullptr;

    Impl() {
        // A null library records the failure; OpenFace tests it and refuses to open anything.
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~Impl() {
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Converts one code-page character to a Unicode scalar; 0 when it is none.
uint32_t ToCodePoint(std::string_view c) {
    if (c.size() == 1 && uint8_t(c[0]) < 0x80) return uint8_t(c[0]);
    std::string u = ToUtf8(c);
    const auto* p = reinterpret_cast<const uint8_t*>(u.data());
    uint32_t cp = 0;
    // Joins the payload bits of the one UTF-8 sequence: E3 81 82 gives 0x3000 + 0x40 + 0x02 =
    // 0x3042. Bytes that fit none of the forms leave cp at 0.
    if (u.size() == 2 && (p[0] & 0xE0) == 0xC0)
        cp = uint32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    else if (u.size() == 3 && (p[0] & 0xF0) == 0xE0)
        cp = uint32_t(p[0] & 0x0F) << 12 | uint32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    else if (u.size() == 4 && (p[0] & 0xF8) == 0xF0)
        cp = uint32_t(p[0] & 0x07) << 18 | uint32_t(p[1] & 0x3F) << 12 | uint32_t(p[2] & 0x3F) << 6 |
             (p[3] & 0x3F);
    else if (u.size() == 1)
        cp = p[0];
    // A byte that does not convert comes back as the replacement character.
    return cp == 0xFFFD ? 0 : cp;
}

class FreeTypeGlyphSource : public IGlyphSource {
public:
    FreeTypeGlyphSource(std::shared_ptr<FreeTypeFontBackend::Impl> impl, FT_Face face, const FontPlan& layout)
        : m_impl(std::move(impl)), m_face(face) {
        // Scale so that the face's ascender-to-descender span is the cell height.
        double span = double(face->ascender) - double(face->descender);
        if (span <= 0) span = face->units_per_EM;
        // The descender is normally negative, so the span covers both parts. With 1000 units per
        // em, ascender 900, descender -300 and height 24, the span is 1200, ppem is 20, the ascent
        // 18 and the descent 6.
        double ppem = layout.height * double(face->units_per_EM) / span;
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(std::max(1.0, ppem))));
        double scale = layout.height / span;
        m_metrics.ascent = std::clamp(int(std::lround(face->ascender * scale)), 1, layout.height);
        // Taken as the remainder instead of being rounded by itself, so ascent and descent always
        // add up to the cell height.
        m_metrics.descent = layout.height - m_metrics.ascent;
        double ulScale = ppem / face->units_per_EM;
        // FreeType gives positions below the baseline as negative, hence the sign change. The next
        // step caps the offset so that the line starts inside the cell: a descent of 6 allows at
        // most 5, the cell's last row.
        m_metrics.underlineOffset = std::max(1, int(std::lround(-face->underline_position * ulScale)));
        m_metrics.underlineOffset = std::min(m_metrics.underlineOffset, std::max(1, m_metrics.descent - 1));
        m_metrics.underlineThickness = std::max(1, int(std::lround(face->underline_thickness * ulScale)));
    }
    // The body runs before m_impl is released, so the face is closed while its library still
    // exists.
    ~FreeTypeGlyphSource() override { FT_Done_Face(m_face); }

    FontMetrics Metrics() const override { return m_metrics; }

    MonoGlyph Glyph(std::string_view character) override {
        uint32_t cp = ToCodePoint(character);
        FT_UInt index = cp ? FT_Get_Char_Index(m_face, cp) : 0;
        // Index 0 is the face's missing glyph, so characters that do not convert or are not in the
        // face appear as a question mark.
        if (index == 0) index = FT_Get_Char_Index(m_face, '?');
        MonoGlyph g;
        if (FT_Load_Glyph(m_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
        FT_GlyphSlot slot = m_face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            return g;
        // The advance is in 64ths of a pixel; adding 32 rounds to the nearest: 500 becomes 532 >>
        // 6 = 8.
        g.advance = int((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = int(bm.width);
        g.rows = int(bm.rows);
        g.ink.assign(size_t(g.width) * size_t(g.rows), 0);
        for (int r = 0; r < g.rows; ++r) {
            const unsigned char* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
            for (int c = 0; c < g.width; ++c) {
                // Mono bitmaps pack eight pixels a byte, leftmost in the highest bit: column 10 is
                // byte 1 shifted right by 5. Other formats are read as one byte a pixel and cut at
                // half intensity.
                bool on =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] >> (7 - (c & 7))) & 1 : src[c] >= 128;
                g.ink[size_t(r) * size_t(g.width) + size_t(c)] = on ? 1 : 0;
            }
        }
        return g;
    }

private:
    std::shared_ptr<FreeTypeFontBackend::Impl> m_impl;  // keeps the library alive
    FT_Face m_face;
    FontMetrics m_metrics;
};

}  // namespace

FreeTypeFontBackend::FreeTypeFontBackend(std::string fontFile)
    : m_fontFile(std::move(fontFile)), m_impl(std::make_shared<Impl>()) {}

FreeTypeFontBackend::~FreeTypeFontBackend() = default;

std::unique_ptr<IGlyphSource> FreeTypeFontBackend::OpenFace(const FontPlan& layout) {
    if (!m_impl->library || layout.height <= 0) return nullptr;
    const std::string file = m_fontFile.empty() ? FindGothicFontFile() : m_fontFile;
    if (file.empty()) return nullptr;
    // FreeType maps the file itself: its pages stay the file's, shared and
    // clean, instead of a private copy of several megabytes.
    FT_Face face = nullptr;
    if (FT_New_Face(m_impl->library, file.c_str(), 0, &face) != 0) return nullptr;
    // Glyph lookup needs a character map, and the scaling divides by units_per_EM. Until the glyph
    // source takes the face over, it must be closed here.
    if (!face->charmap || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::make_unique<FreeTypeGlyphSource>(m_impl, face, layout);
}

// ---------------------------------------------------------------- fake

namespace {

class FakeGlyphSource : public IGlyphSource {
public:
    explicit FakeGlyphSource(const FontPlan& layout) : m_height(layout.height) {}
    FontMetrics Metrics() const override {
        FontMetrics m;
        m.ascent = FakeFontBackend::AscentFor(m_height);
        m.descent = m_height - m.ascent;
        m.underlineOffset = 1;
        m.underlineThickness = 1;
        return m;
    }
    MonoGlyph Glyph(std::string_view character) override {
        const int adv = FakeFontBackend::AdvanceFor(m_height);
        const int ascent = FakeFontBackend::AscentFor(m_height);
        MonoGlyph g;
        g.advance = adv * int(character.size());
        g.left = 0;
        // The block starts one row below the cell's top and ends just above the baseline, so it
        // never touches the underline.
        g.top = ascent - 1;
        g.width = g.advance;
        g.rows = std::max(0, ascent - 1);
        g.ink.assign(size_t(g.width) * size_t(g.rows), 0);
        // Each byte gets its own block with a blank column after it: at an advance of 8, a
        // two-byte character inks columns 0 to 6 and 8 to 14. Spaces advance without ink.
        for (size_t i = 0; i < character.size(); ++i) {
            if (character[i] == ' ') continue;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < adv - 1; ++c)
                    g.ink[size_t(r) * size_t(g.width) + i * size_t(adv) + size_t(c)] = 1;
        }
        return g;
    }

private:
    int m_height;
};

}  // namespace

std::unique_ptr<IGlyphSource> FakeFontBackend::OpenFace(const FontPlan& layout) {
    // Recorded before the availability check, so refused requests are listed too.
    m_opened.push_back(layout);
    if (!m_available) return nullptr;
    return std::make_unique<FakeGlyphSource>(layout);
}

}  // namespace plat
