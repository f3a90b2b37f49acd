/*
 * Draws strings by replaying the passes of a style through a CTextFont, which caches the rendered
 * images. Single strings, numbers, wrapped and formatted text, edit boxes and queued strings all
 * end in DrawText. It either draws straight onto a screen-sized target, clipped, or composes the
 * string in m_scratch and copies it over. A CTextRun saves measuring and lookups while its string,
 * font, colour, style and atlas generation stay the same. Queued text is copied, but its target
 * and run are held by pointer and must live until FlushQueuedStrings.
 */
#include "graphics/text_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/rich_text.h"
#include "graphics/surface_resource.h"
#include "graphics/text_font.h"
#include "platform/clock.h"

using plat::raster::Rect;

CTextRenderer* g_pTextRenderer = nullptr;

namespace {

constexpr uint32_t kCaretColour = 0xFF000000;  // opaque black, ARGB
// Columns of the scratch surface left of the text, for the outline.
constexpr int kLeftPad = 1;

}  // namespace

CTextRenderer::CTextRenderer() {
    // The result is dropped: when the surfaces cannot be made yet, DrawText tries again the first
    // time it needs m_scratch.
    Init();
}

CTextRenderer::~CTextRenderer() {
    Release();
}

bool CTextRenderer::Init() {
    m_queueCount = 0;
    // The ids must be zero before CreateScratchSurfaces runs, because it first releases whatever
    // surfaces they name.
    m_scratch = m_scratch2 = nullptr;
    m_scratchId = m_scratch2Id = 0;
    return CreateScratchSurfaces();
}

void CTextRenderer::ReleaseScratchSurfaces() {
    // The surfaces are released by id through g_pDirectDraw; once that is gone, the ids and
    // pointers are only forgotten.
    if (g_pDirectDraw) {
        if (m_scratchId) g_pDirectDraw->ReleaseSurface(m_scratchId);
        if (m_scratch2Id) g_pDirectDraw->ReleaseSurface(m_scratch2Id);
    }
    m_scratch = m_scratch2 = nullptr;
    m_scratchId = m_scratch2Id = 0;
}

bool CTextRenderer::CreateScratchSurfaces() {
    if (!g_pDirectDraw) return false;
    ReleaseScratchSurfaces();
    const int width = GetDisplaySettings().screenWidth;
    uint32_t id = g_pDirectDraw->CreateSurface(width, SCRATCH_HEIGHT, plat::kCapsSystemMemory);
    CSurfaceResource* first = id ? g_pDirectDraw->GetSurface(id) : nullptr;
    if (!first) return false;
    first->SetColorKey(uint8_t(TEXT_COLOR_KEY), uint8_t(TEXT_COLOR_KEY >> 8), uint8_t(TEXT_COLOR_KEY >> 16),
                       plat::kColorKeySrcBlt);
    m_scratch = first;
    m_scratchId = id;
    // Only the first surface is required. When this one fails, m_scratch2 stays null with id 0 and
    // the call still succeeds.
    uint32_t id2 = g_pDirectDraw->CreateSurface(width, SCRATCH2_HEIGHT, plat::kCapsSystemMemory);
    m_scratch2 = id2 ? g_pDirectDraw->GetSurface(id2) : nullptr;
    m_scratch2Id = m_scratch2 ? id2 : 0;
    return true;
}

bool CTextRenderer::Release() {
    ReleaseScratchSurfaces();
    m_queueCount = 0;
    return true;
}

bool CTextRenderer::DrawString(CSurfaceResource* target, int x, int y, const char* text, int font,
                               uint32_t colour, uint32_t style, bool colourKey) {
    if (!text || !*text) return false;
    return DrawText(target, x, y, text, int32_t(std::strlen(text)), font, colour, style, colourKey);
}

bool CTextRenderer::DrawString(CTextRun& run, CSurfaceResource* target, int x, int y, const char* text,
                               int font, uint32_t colour, uint32_t style, bool colourKey) {
    if (!text || !*text) return false;
    return DrawText(target, x, y, text, int32_t(std::strlen(text)), font, colour, style, colourKey, &run);
}

// The stored entry pointers are used only while the atlas generation is the one they were found
// in. The width is tested again because the screen width is read afresh at each call.
bool CTextRun::Holds(const CTextFont* font, std::string_view text, uint32_t colour, uint32_t style) const {
    return !m_images.empty() && m_pFont == font && m_generation == font->Atlas().Generation() &&
           m_colour == colour && m_style == style &&
           m_width + CTextAtlas::MARGIN <= GetDisplaySettings().screenWidth && m_text == text;
}

void CTextRun::LayOut(CTextFont* font, std::string_view text, uint32_t colour, uint32_t style, int32_t width,
                      std::vector<TextPass> passes) {
    // Emptied first, so that every early return below leaves a run for which Holds is false. The
    // run is filled only when an image was found for each pass.
    m_images.clear();
    // A text too wide for the atlas is drawn in pieces, each its own entry.
    if (width + CTextAtlas::MARGIN > GetDisplaySettings().screenWidth) return;
    const uint32_t now = plat::timeGetTime();
    std::vector<TextCacheEntry*> images;
    for (const TextPass& pass : passes) {
        TextCacheEntry* image = font->Atlas().FindString(text, pass.black ? 0x000000 : colour, now);
        if (!image) return;
        images.push_back(image);
    }
    m_text.assign(text);
    m_pFont = font;
    m_colour = colour;
    m_style = style;
    m_generation = font->Atlas().Generation();
    m_width = width;
    m_passes = std::move(passes);
    m_images = std::move(images);
}

bool CTextRenderer::DrawText(CSurfaceResource* target, int x, int y, const char* text, int32_t n, int font,
                             uint32_t colour, uint32_t style, bool colourKey, CTextRun* run) {
    if (!text || n <= 0) return false;
    CTextFont* f = GetTextFont(font, style);
    if (!f) return false;
    const CDisplaySettings& screen = GetDisplaySettings();
    f->SetTargetSurface(m_scratch);
    // Off the screen above, below or to the right: not even measured.
    const int h = StringLineHeight(font);
    // Text that lies wholly off the screen counts as drawn, so the result is true.
    if (x >= screen.screenWidth || y >= screen.screenHeight || y + h <= 0) return true;
    const std::string_view s(text, size_t(n));
    const bool laidOut = run && run->Holds(f, s, colour, style);
    const int32_t w = laidOut ? run->m_width : f->GetTextWidth(text, n);
    // The passes reach at most two columns right of x, so the last column that can be touched is x
    // + w + 1.
    if (x + w + 2 <= 0) return true;
    // The passes are drawn one column right of where the layout of the passes
    // puts them, and the result is copied one column further left: so the
    // outline's left column (pass x = -1) is kept instead of falling under
    // the text at x = 0.
    const int width = std::min(w + 3 + kLeftPad, screen.screenWidth);
    // A keyed text on a screen-sized target goes straight there: the passes
    // land where the copy of the scratch surface would put them, kept to the
    // part of the screen it would cover (the captions and signs of a crowd,
    // also where they stand over the screen's edges).
    const Rect copy = plat::raster::Intersect(Rect{x - kLeftPad, y - 1, x - kLeftPad + width, y + h + 2},
                                              Rect{0, 0, screen.screenWidth, screen.screenHeight});
    // With x = 100, y = 50, font 0 and a measured width of 40, copy is {99, 49, 143, 65}: 44
    // columns by 16 rows. Unkeyed text cannot come this way, as its white ground is filled in on
    // the scratch surface.
    if (colourKey && target && target->GetWidth() == screen.screenWidth &&
        target->GetHeight() == screen.screenHeight) {
        if (copy.Empty()) return true;
        f->SetTargetSurface(target);
        if (laidOut) {
            const uint32_t now = plat::timeGetTime();
            for (size_t i = 0; i < run->m_passes.size(); ++i) {
                const TextPass& pass = run->m_passes[i];
                f->SetColor(pass.black ? 0x000000 : colour);
                // The offsets equal those of the scratch route, where the copy goes to y - 1 and
                // kLeftPad cancels out. The plain pass with dy = 1 therefore lands exactly on y.
                f->DrawCachedImage(x + pass.dx, y - 1 + pass.dy, *run->m_images[i], copy, now);
            }
            return true;
        }
        std::vector<TextPass> passes = StringPasses(style);
        for (const TextPass& pass : passes) {
            f->SetColor(pass.black ? 0x000000 : colour);
            f->DrawTextCached(x + pass.dx, y - 1 + pass.dy, text, n, w, copy);
        }
        // Must follow the drawing, which is what puts the images into the atlas for LayOut to
        // find. The next call with the same string can then take the short route above.
        if (run) run->LayOut(f, s, colour, style, w, std::move(passes));
        return true;
    }
    if (!m_scratch && !CreateScratchSurfaces()) return false;
    // Set again because m_scratch may have been created on the line above, after the first call
    // passed a null.
    f->SetTargetSurface(m_scratch);
    Rect area{0, 0, width, h + 3};
    // Clears just the part about to be copied, so that nothing of the previous string shows
    // through.
    m_scratch->FillSurface(colourKey ? TEXT_COLOR_KEY : 0xFFFFFF, &area);
    for (const TextPass& pass : StringPasses(style)) {
        f->SetColor(pass.black ? 0x000000 : colour);
        f->DrawTextCached(pass.dx + kLeftPad, pass.dy, text, n);
    }
    // Without a target the composed string simply stays in m_scratch, and the call still succeeds.
    if (target) m_scratch->BltKeyedTo(target, x - kLeftPad, y - 1, width, h + 3);
    return true;
}

bool CTextRenderer::QueueString(CSurfaceResource* target, int x, int y, const char* text, int font,
                                uint32_t colour, uint32_t style, CTextRun* run) {
    if (!text || !*text) return false;
    // The queue is full until the next flush.
    if (m_queueCount >= QUEUE_SIZE) return false;
    QueuedString& q = m_queue[m_queueCount++];
    // A longer text is shortened silently, never in the middle of a double-byte character. q.text
    // needs room for QUEUE_TEXT_MAX bytes and the terminator.
    std::string_view cut = CutAtCharacter(text, QUEUE_TEXT_MAX);
    std::memcpy(q.text, cut.data(), cut.size());
    q.text[cut.size()] = '\0';
    q.x = x;
    q.y = y;
    // Font and style are cut to eight bits; the defined style flags end at 16 and fit.
    q.font = uint8_t(font);
    q.colour = colour;
    q.style = uint8_t(style);
    q.target = target;
    q.run = run;
    return true;
}

void CTextRenderer::FlushQueuedStrings() {
    // Drawn in the order queued, so later strings cover earlier ones, and always with the colour
    // key.
    for (int i = 0; i < m_queueCount; ++i) {
        const QueuedString& q = m_queue[i];
        if (q.run)
            DrawString(*q.run, q.target, q.x, q.y, q.text, q.font, q.colour, q.style, true);
        else
            DrawString(q.target, q.x, q.y, q.text, q.font, q.colour, q.style, true);
    }
    m_queueCount = 0;
}

bool CTextRenderer::DrawInt(CSurfaceResource* target, int x, int y, int32_t number, int font, uint32_t colour,
                            uint32_t style, bool colourKey) {
    // The longest value, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", number);
    return DrawString(target, x, y, text, font, colour, style, colourKey);
}

bool CTextRenderer::DrawUInt(CSurfaceResource* target, int x, int y, uint32_t number, int font,
                             uint32_t colour, uint32_t style, bool colourKey) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u", number);
    return DrawString(target, x, y, text, font, colour, style, colourKey);
}

void CTextRenderer::DrawWrappedString(int, int x, int y, int widthBytes, int maxLines, const char* text,
                                      int font, uint32_t colour, uint32_t style, bool colourKey) {
    if (!text || !g_pDirectDraw) return;
    CSurfaceResource* target = g_pDirectDraw->GetRenderSurface();
    // A text typed in a box of lines keeps its breaks: CR LF starts a line.
    std::vector<std::string_view> lines = WrapByBytes(text, widthBytes, true);
    // The lines are views into text without terminators, so they go to DrawText with their
    // lengths. An empty line draws nothing but still uses up its row and one of maxLines.
    for (int i = 0; i < maxLines && i < int(lines.size()); ++i)
        DrawText(target, x, y + 14 * i, lines[size_t(i)].data(), int32_t(lines[size_t(i)].size()), font,
                 colour, style, colourKey);
}

void CTextRenderer::DrawFormattedText(CSurfaceResource* target, int x, int y, int width, int lineLimit,
                                      const char* text, int firstLine, int lineSpacing, uint32_t style) {
    if (!text || lineLimit <= 0) return;
    DrawFormattedLayout(target, x, y, width, lineLimit, LayoutFormattedText(text, width), firstLine,
                        lineSpacing, style);
}

// Takes a finished layout, so a caller can lay a text out once and draw it many times with a
// different firstLine. Here width serves only to place centred lines.
void CTextRenderer::DrawFormattedLayout(CSurfaceResource* target, int x, int y, int width, int lineLimit,
                                        const FormattedLayout& layout, int firstLine, int lineSpacing,
                                        uint32_t style) {
    if (lineLimit <= 0) return;
    constexpr int kFont = 0;
    CTextFont* f = GetTextFont(kFont, style);
    if (!f) return;
    // Lines firstLine to firstLine + count - 1 show.
    const int count = std::clamp(int(layout.lines.size()) - firstLine, 0, lineLimit);
    const auto shown = [&](const FormattedRun& run) {
        return run.line >= firstLine && run.line < firstLine + count;
    };
    // Each shown line's text, to measure where runs and centred lines start.
    std::vector<std::string> lineText(static_cast<size_t>(count));
    // A run's column is a byte offset into its whole line, so the runs are joined again and the
    // text before each one is measured in one piece.
    for (const FormattedRun& run : layout.runs)
        if (shown(run)) lineText[size_t(run.line - firstLine)] += run.text;
    for (const FormattedRun& run : layout.runs) {
        if (!shown(run)) continue;
        const std::string& line = lineText[size_t(run.line - firstLine)];
        int left = x;
        if (layout.lines[size_t(run.line)].centred)
            left = x + 3 * width - f->GetTextWidth(line.data(), int32_t(line.size())) / 2;
        int rx = left + (run.column > 0 ? f->GetTextWidth(line.data(), run.column) : 0);
        int ry = y + (run.line - firstLine) * lineSpacing;
        DrawText(target, rx, ry, run.text.data(), int32_t(run.text.size()), kFont, run.colour, style, true);
    }
}

void CTextRenderer::DrawEditText(CSurfaceResource* target, int caret, bool focused, int x, int y,
                                 int widthBytes, const char* text, int font, uint32_t colour, uint32_t style,
                                 bool colourKey, const EditComposition* composition) {
    // A null text is treated as empty, so a focused box still gets its caret.
    std::string_view s = text ? std::string_view(text) : std::string_view();
    CTextFont* f = GetTextFont(font, style);
    if (!f) return;
    const int lineHeight = GetFontCellSize(font).lineHeight;
    std::vector<TextLinePlace> lines = WrapLinePlaces(s, widthBytes, true);
    // Empty lines are skipped but keep their row, as the height comes from the line's index.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].length > 0)
            DrawText(target, x, y + int(i) * lineHeight, s.data() + lines[i].start, int32_t(lines[i].length),
                     font, colour, style, colourKey);
    // The composition marks and the caret are filled through g_pDirect3D rather than drawn on
    // target, so without it only the text appears.
    if (!g_pDirect3D) return;

    // Pixel x of a byte offset on its line.
    auto xOf = [&](size_t line, size_t offset) {
        // The inner min keeps an offset before the line from wrapping round as unsigned. The outer
        // one stops an offset beyond the line, such as one inside CR LF, at the line's end.
        size_t start = lines.empty() ? 0 : lines[line].start;
        size_t n = std::min(offset - std::min(offset, start), lines.empty() ? 0 : lines[line].length);
        return x + (n ? f->GetTextWidth(s.data() + start, int32_t(n)) : 0);
    };
    if (composition && composition->length > 0 && !lines.empty()) {
        // All four are byte offsets from the start of the text, the clause's included. The ends
        // are clamped, so in a text of 8 bytes a composition at 2 with length 10 ends at 8, and
        // the clause never runs past the composition.
        const size_t cs = size_t(std::max(composition->start, 0));
        const size_t ce = std::min(s.size(), cs + size_t(composition->length));
        const size_t ks = size_t(std::max(composition->clauseStart, 0));
        const size_t ke = std::min(ce, ks + size_t(std::max(composition->clauseLength, 0)));
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t ls = lines[i].start, le = ls + lines[i].length;
            const int top = y + int(i) * lineHeight;
            // The composed text is underlined ...
            if (cs < le && ce > ls) {
                int x1 = xOf(i, std::max(cs, ls)), x2 = xOf(i, std::min(ce, le));
                g_pDirect3D->FillRect(x1, top + lineHeight - 1, x2, top + lineHeight, kCaretColour);
            }
            // ... and the clause being converted is boxed.
            if (ks < le && ke > ls) {
                // The box is one pixel wider than the clause on each side, so its upright edges
                // stand beside the characters.
                int x1 = xOf(i, std::max(ks, ls)) - 1, x2 = xOf(i, std::min(ke, le)) + 1;
                g_pDirect3D->FillRect(x1, top, x2, top + 1, kCaretColour);
                g_pDirect3D->FillRect(x1, top + lineHeight - 1, x2, top + lineHeight, kCaretColour);
                g_pDirect3D->FillRect(x1, top, x1 + 1, top + lineHeight, kCaretColour);
                g_pDirect3D->FillRect(x2 - 1, top, x2, top + lineHeight, kCaretColour);
            }
        }
    }
    // The caret shows while the clock divided by CARET_BLINK_MS is even. No blink state is stored,
    // so carets drawn at the same moment agree. A negative caret hides it.
    if (!focused || caret < 0 || (plat::timeGetTime() / CARET_BLINK_MS) % 2 != 0) return;
    // The width and CR LF breaking must match the wrapping above, because place.line indexes
    // lines. An empty text has no lines, and the size test below then leaves the caret at x.
    EditCaretPlace place = FindEditCaret(s, widthBytes, caret);
    int cx = x;
    if (size_t(place.line) < lines.size() && place.column > 0)
        cx += f->GetTextWidth(s.data() + lines[size_t(place.line)].start, place.column);
    int cy = y + place.line * lineHeight;
    g_pDirect3D->FillRect(cx, cy, cx + 2, cy + lineHeight, kCaretColour);
}

// Wraps exactly as DrawFormattedText does at the same width, so the count suits scroll limits. The
// result is at least 1: null, empty and over-long texts all count as one line.
int32_t CountFormattedTextLines(const char* text, int32_t width) {
    if (!text) return 1;
    return int32_t(LayoutFormattedText(text, width).lines.size());
}
