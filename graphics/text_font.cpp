/*
 * Draws text by rendering each string once and copying the image from cached pages afterwards.
 * DrawMeasured looks the string up by text and colour; on a miss it reserves atlas room, renders
 * into a scratch surface, copies the result into the runs it was given and stores the entry.
 * DrawSegments then puts the runs side by side on m_target. Surfaces are made when first needed
 * and are held by id from g_pDirectDraw. The second half keeps the global fonts: CreateFonts makes
 * handles and CTextFonts together, and ReleaseTextFonts and DeleteFonts take them down in that
 * order.
 */
#include "graphics/text_font.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/surface_resource.h"
#include "platform/clock.h"
#include "platform/message_box.h"

using plat::raster::Rect;

namespace {

// The scratch surface is as wide as the screen and this high.
constexpr int kScratchHeight = 64;

int ScreenWidth() {
    return GetDisplaySettings().screenWidth;
}

uint16_t KeyPixel() {
    return uint16_t(TEXT_COLOR_KEY);
}

// A text colour (0x00BBGGRR) as a pixel of the surface's layout; never the
// colour key, which would make the glyphs transparent.
uint16_t TextPixel(const CSurfaceResource& surface, uint32_t colour) {
    plat::raster::PixelFormat format = surface.Surface()->Pixels().Format();
    uint16_t p = plat::raster::Pack(
        format, plat::raster::Argb{255, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    // Flipping the lowest bit leaves the nearest pixel value that the keyed blit will still draw.
    if (p == KeyPixel()) p ^= 1;
    return p;
}

}  // namespace

// Makes the scratch surface on first use. The members are set last, so after a failure the next
// string tries again.
bool CTextFont::PrepareScratch() {
    if (m_scratch) return true;
    if (!g_pDirectDraw) return false;
    uint32_t id = g_pDirectDraw->CreateSurface(ScreenWidth(), kScratchHeight, plat::kCapsSystemMemory);
    CSurfaceResource* s = id ? g_pDirectDraw->GetSurface(id) : nullptr;
    if (!s) return false;
    // The scratch is copied with its background, so that key-coloured pixels overwrite whatever an
    // evicted string left in the page.
    s->ClearColorKey();
    m_scratchId = id;
    m_scratch = s;
    return true;
}

// Called for each page the reservation walk reaches, so a font that draws little text makes few
// pages.
bool CTextFont::PreparePage(int32_t page) {
    if (page < 0 || page >= m_atlas.PageCount()) return false;
    if (m_pages[size_t(page)]) return true;
    if (!g_pDirectDraw) return false;
    uint32_t id =
        g_pDirectDraw->CreateSurface(CTextAtlas::PAGE_SIZE, CTextAtlas::PAGE_SIZE, plat::kCapsSystemMemory);
    CSurfaceResource* s = id ? g_pDirectDraw->GetSurface(id) : nullptr;
    if (!s) return false;
    // The key makes the background of cached text transparent when DrawSegments copies it to the
    // target.
    s->SetColorKey(uint8_t(TEXT_COLOR_KEY), uint8_t(TEXT_COLOR_KEY >> 8), uint8_t(TEXT_COLOR_KEY >> 16),
                   plat::kColorKeySrcBlt);
    m_pageIds[size_t(page)] = id;
    m_pages[size_t(page)] = s;
    return true;
}

bool CTextFont::ReserveSpans(int32_t need) {
    return m_atlas.ReserveSpans(need, [this](int32_t page) { return PreparePage(page); });
}

// Every page named in spans must exist already, which ReserveSpans has seen to. False means
// nothing reached the pages, so the caller can give the runs back.
bool CTextFont::RenderInto(const char* text, int32_t n, int32_t need, const std::vector<TextSpan>& spans) {
    if (!PrepareScratch()) return false;
    const int32_t rowHeight = m_atlas.RowHeight();
    Rect area{0, 0, need, rowHeight};
    // Only the part this string uses is cleared, as the copies below read no further than need.
    m_scratch->FillSurface(TEXT_COLOR_KEY, &area);
    plat::LockInfo lock;
    if (!m_scratch->Lock(&lock)) return false;
    plat::PixelBuffer buffer{reinterpret_cast<uint16_t*>(lock.bits), lock.pitch, lock.width, lock.height};
    plat::TextOutA(m_font, buffer, 0, 0, text, size_t(n), TextPixel(*m_scratch, m_colour));
    // Unlocked before the copies, which use the same surface as their source.
    m_scratch->Unlock();
    int32_t sourceX = 0;
    for (const TextSpan& span : spans) {
        Rect clip{span.x, span.y, span.x + span.length, span.y + rowHeight};
        // The offset is the negated start of the piece in the source. For runs of 25 and 15 pixels
        // the second is copied with -25, so it goes on where the first stopped.
        m_scratch->BltToClipped(m_pages[size_t(span.page)], span.x, span.y, &clip, SurfacePoint{-sourceX, 0});
        sourceX += span.length;
    }
    return true;
}

void CTextFont::DrawSegments(int x, int y, const std::vector<TextSpan>& spans, const Rect* bounds) {
    if (!m_target) return;
    const int32_t rowHeight = m_atlas.RowHeight();
    // Without bounds a negative x is moved to the left edge. With bounds it is kept and the clip
    // cuts the text, so text can slide out of a box.
    int cx = x < 0 && !bounds ? 0 : x;
    for (const TextSpan& span : spans) {
        CSurfaceResource* page =
            span.page >= 0 && span.page < m_atlas.PageCount() ? m_pages[size_t(span.page)] : nullptr;
        if (page) {
            Rect clip{cx, y, cx + span.length, y + rowHeight};
            if (bounds) clip = plat::raster::Intersect(clip, *bounds);
            if (!clip.Empty())
                page->BltKeyedToClipped(m_target, cx, y, &clip, SurfacePoint{-span.x, -span.y});
        }
        // Advances even when a run was skipped or clipped away, so the later runs keep their
        // places.
        cx += span.length;
    }
}

void CTextFont::DrawTextCached(int x, int y, const char* text, int32_t n) {
    if (!text || n <= 0) return;
    DrawMeasured(x, y, text, n, GetTextWidth(text, n), nullptr);
}

// Saves measuring when the caller knows the width. It must be the width GetTextWidth gives for
// this text, because it sizes the room taken in the atlas.
void CTextFont::DrawTextCached(int x, int y, const char* text, int32_t n, int32_t width, const Rect& bounds) {
    if (!text || n <= 0) return;
    DrawMeasured(x, y, text, n, width, &bounds);
}

// Skips the lookup altogether. The entry must still be in the cache, which an unchanged atlas
// generation shows.
void CTextFont::DrawCachedImage(int x, int y, TextCacheEntry& image, const Rect& bounds, uint32_t now) {
    image.lastUse = now;
    DrawSegments(x, y, image.spans, &bounds);
}

void CTextFont::DrawMeasured(int x, int y, const char* text, int32_t n, int32_t w, const Rect* bounds) {
    const int screenWidth = ScreenWidth();
    if (w + CTextAtlas::MARGIN > screenWidth) {
        // Too wide for the scratch surface: draw it in pieces that fit, split
        // between characters. A single character wider than the screen is
        // drawn alone below, cut at the screen's edge.
        int32_t s = 0, p = 0, advance = 0;
        while (p < n && text[p] != '\0') {
            int32_t c = int32_t(plat::CodePageCharLength(std::string_view(text + p, size_t(n - p))));
            // A piece is closed before the character that would overflow it, and holds at least
            // one character. With a 640 screen and characters 10 wide, 63 fit (630 + 3) and the
            // 64th starts the next piece at x + 630.
            if (p > s && GetTextWidth(text + s, p - s + c) + CTextAtlas::MARGIN > screenWidth) {
                DrawMeasured(x + advance, y, text + s, p - s, GetTextWidth(text + s, p - s), bounds);
                advance += GetTextWidth(text + s, p - s);
                s = p;
            }
            p += c;
        }
        // With no split, s is still 0: the text is one character too wide by itself and goes on to
        // the normal path. This also ends the recursion.
        if (s > 0) {
            if (s < n) DrawMeasured(x + advance, y, text + s, n - s, GetTextWidth(text + s, n - s), bounds);
            return;
        }
    }

    std::string_view s(text, size_t(n));
    uint32_t now = plat::timeGetTime();
    // The colour is part of the lookup, since the glyphs are stored already coloured. The same
    // text in two colours takes two entries.
    if (TextCacheEntry* hit = m_atlas.FindString(s, m_colour, now)) {
        DrawSegments(x, y, hit->spans, bounds);
        return;
    }
    const int32_t need = w + CTextAtlas::MARGIN;
    // May evict other strings to make room. If that is not enough, the string is not drawn this
    // time and nothing is cached.
    if (!ReserveSpans(need)) return;
    // Old widths are swept only while a new string is being made, and at most once per
    // WIDTH_MAX_AGE, so drawing cached text does not pay for it.
    if (now - m_lastWidthSweep >= WIDTH_MAX_AGE) {
        SweepWidthCache(WIDTH_MAX_AGE);
        m_lastWidthSweep = now;
    }
    std::vector<TextSpan> spans;
    if (!m_atlas.TakeSpans(need, &spans)) return;
    if (!RenderInto(text, n, need, spans)) {
        // Nothing was rendered: the room goes back and nothing is cached.
        m_atlas.ReturnSpans(spans);
        return;
    }
    ++m_renderCount;
    // The entry takes over the runs; from here they return to the free list only by eviction.
    TextCacheEntry& entry = m_atlas.AddString(s, m_colour, std::move(spans), now);
    DrawSegments(x, y, entry.spans, bounds);
}

// Gives back the surfaces and forgets every cached string. The target is dropped too, so nothing
// shows until a new one is set.
void CTextFont::Release() {
    if (g_pDirectDraw) {
        if (m_scratchId) g_pDirectDraw->ReleaseSurface(m_scratchId);
        for (uint32_t id : m_pageIds)
            if (id) g_pDirectDraw->ReleaseSurface(id);
    }
    m_scratchId = 0;
    m_scratch = nullptr;
    std::fill(m_pageIds.begin(), m_pageIds.end(), 0);
    std::fill(m_pages.begin(), m_pages.end(), nullptr);
    m_target = nullptr;
    // The caches go with the pages; the font can still draw, into new pages.
    m_atlas.Clear();
    // Must follow Clear, which leaves the free list empty; without it no string would find room
    // again.
    m_atlas.Reset();
}

CTextFont::CTextFont(plat::HFONT font, int32_t rowHeight)
    : m_font(font),
      m_atlas(rowHeight, int32_t(TEXT_CACHE_BYTES / CTextAtlas::PAGE_BYTES)),
      m_lastWidthSweep(plat::timeGetTime()) {
    // Sized from the atlas and not from the byte budget, because the atlas raises a page count
    // below 1 to 1.
    m_pageIds.assign(size_t(m_atlas.PageCount()), 0);
    m_pages.assign(size_t(m_atlas.PageCount()), nullptr);
}

// Surfaces are not given back here, so Release has to be called before the font is deleted.
CTextFont::~CTextFont() = default;

// Measures a text once and then answers from the width cache; null or empty text is 0 wide and is
// not cached. Both the cached drawing and the splitting of long text rest on it.
int32_t CTextFont::GetTextWidth(const char* text, int32_t n) {
    if (!text || n <= 0) return 0;
    std::string_view s(text, size_t(n));
    uint32_t now = plat::timeGetTime();
    if (const TextWidthEntry* hit = m_atlas.FindWidth(s, now)) return hit->width;
    int32_t width = plat::GetTextExtent(m_font, text, size_t(n));
    m_atlas.AddWidth(s, width, now);
    return width;
}

void CTextFont::SweepWidthCache(uint32_t maxAge) {
    m_atlas.SweepWidthCache(maxAge, plat::timeGetTime());
}

// ---------------------------------------------------------------- the twelve fonts

namespace {

plat::HFONT g_handles[2 * TEXT_FONT_COUNT] = {};
CTextFont* g_textFonts[2 * TEXT_FONT_COUNT] = {};
std::map<plat::HFONT, CTextFont*> g_fontMap;

}  // namespace

// Makes all the fonts or none, and does nothing while the first handle is set. Entries k and k +
// TEXT_FONT_COUNT share height and weight and differ only in the last argument to CreateFontA.
bool CreateFonts() {
    static const int heights[TEXT_FONT_COUNT] = {12, 12, 14, 14, 16, 20};
    static const int weights[TEXT_FONT_COUNT] = {400, 400, 400, 400, 700, 700};
    if (g_handles[0]) return true;
    plat::HFONT made[2 * TEXT_FONT_COUNT] = {};
    bool ok = true;
    for (int k = 0; k < 2 * TEXT_FONT_COUNT; ++k) {
        made[k] = plat::CreateFontA(heights[k % TEXT_FONT_COUNT], weights[k % TEXT_FONT_COUNT],
                                    k >= TEXT_FONT_COUNT);
        ok = ok && made[k];
    }
    if (!ok) {
        for (plat::HFONT h : made) plat::DeleteObject(h);
        plat::MessageBox("Create Font Failed", "Font Init Error");
        return false;
    }
    for (int k = 0; k < 2 * TEXT_FONT_COUNT; ++k) {
        g_handles[k] = made[k];
        // Rows are 2 pixels higher than the font: 14 for a height of 12, 22 for a height of 20.
        g_textFonts[k] = new CTextFont(made[k], heights[k % TEXT_FONT_COUNT] + 2);
        g_fontMap[made[k]] = g_textFonts[k];
    }
    return true;
}

// Deletes through the map; g_textFonts only points at the same objects and is nulled after. The
// handles stay, so CreateFonts makes nothing new until DeleteFonts has run as well.
void ReleaseTextFonts() {
    for (auto& [handle, font] : g_fontMap) {
        font->Release();
        delete font;
    }
    g_fontMap.clear();
    for (CTextFont*& f : g_textFonts) f = nullptr;
}

plat::HFONT GetFontHandle(int k) {
    return k >= 0 && k < 2 * TEXT_FONT_COUNT ? g_handles[k] : nullptr;
}

CTextFont* FindTextFont(plat::HFONT font) {
    auto it = g_fontMap.find(font);
    return it == g_fontMap.end() ? nullptr : it->second;
}

// Bit 16 of the style selects the second half of the table: index 2 becomes entry 8. Null until
// CreateFonts has succeeded.
CTextFont* GetTextFont(int index, uint32_t style) {
    if (index < 0 || index >= TEXT_FONT_COUNT) return nullptr;
    return g_textFonts[(style & 16) ? TEXT_FONT_COUNT + index : index];
}

// Run it after ReleaseTextFonts, since each CTextFont keeps its handle for measuring and drawing.
// Nulling the handles lets CreateFonts work again.
void DeleteFonts() {
    for (plat::HFONT& h : g_handles) {
        plat::DeleteObject(h);
        h = nullptr;
    }
}

// Keeps the end of the text: if six characters fit, "abcdefgh" is tried as "...bcdefgh" and so on
// down to "...fgh". Null text is treated as empty.
std::string FitTextWithEllipsis(CTextFont& font, const char* text, int32_t maxWidth) {
    std::string_view s = text ? std::string_view(text) : std::string_view();
    if (font.GetTextWidth(s.data(), int32_t(s.size())) <= maxWidth) return std::string(s);
    // Drop leading characters one at a time until "..." and the rest fit.
    size_t start = 0;
    while (start < s.size()) {
        // Steps by whole characters, so a double-byte character is never cut in half.
        start += plat::CodePageCharLength(s.substr(start));
        std::string candidate = "..." + std::string(s.substr(start));
        if (font.GetTextWidth(candidate.data(), int32_t(candidate.size())) <= maxWidth) return candidate;
    }
    // Reached when not even the dots fit; they are returned all the same, so the result can be
    // wider than maxWidth.
    return "...";
}
