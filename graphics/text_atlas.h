// The bookkeeping of a font's text cache: the atlas of 256 x 256 pages (eight
// unless told otherwise) cut into rows of the font's row height, the free runs of those rows, the cache of
// rendered strings (each holding the runs that carry its image) and the cache
// of measured widths. Pixels live in the font's surfaces (CTextFont); here only
// the places and the lifetimes are kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The text cache's hash of a byte string (32-bit FNV-1a): every byte moves
// every bit of the hash, so that texts alike but for a few bytes anywhere (a
// crowd's "<name> says: hello!!!") spread over the table.
uint32_t HashText(const char* bytes, size_t n);

// A run of `length` pixels of one atlas row whose top is at y.
struct TextSpan {
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t length = 0;
    bool operator==(const TextSpan&) const = default;
};

struct TextCacheEntry {
    uint32_t key = 0;  // HashText of the text plus the colour
    std::string text;
    uint32_t colour = 0;
    std::vector<TextSpan> spans;
    uint32_t lastUse = 0;
};

struct TextWidthEntry {
    uint32_t hash = 0;
    std::string text;
    int32_t width = 0;
    uint32_t lastUse = 0;
};

class CTextAtlas {
public:
    static constexpr int PAGES = 8;
    static constexpr int PAGE_SIZE = 256;
    // The bytes of one page's surface (two bytes a pixel).
    static constexpr int64_t PAGE_BYTES = int64_t(PAGE_SIZE) * PAGE_SIZE * 2;
    // Extra row length every cached string takes beyond its width.
    static constexpr int MARGIN = 3;

    // pages: how many pages the atlas may use (at least one).
    explicit CTextAtlas(int32_t rowHeight, int32_t pages = PAGES);

    int32_t RowHeight() const { return m_rowHeight; }
    int32_t PageCount() const { return m_pageCount; }
    int32_t RowsPerPage() const { return m_rowsPerPage; }
    // Row length of one whole page.
    int32_t PageLength() const { return m_rowsPerPage * PAGE_SIZE; }

    // The width cache. A hit refreshes its last use; null on a miss.
    const TextWidthEntry* FindWidth(std::string_view text, uint32_t now);
    void AddWidth(std::string_view text, int32_t width, uint32_t now);
    // Drops the widths not used since now - maxAge.
    void SweepWidthCache(uint32_t maxAge, uint32_t now);
    size_t WidthCount() const { return m_widths.size(); }

    // The string cache: the entry of this text in this colour, its last use
    // refreshed; null on a miss.
    TextCacheEntry* FindString(std::string_view text, uint32_t colour, uint32_t now);
    // Makes sure at least `need` pixels of free row length can be taken from
    // the front of the free list. Each page the walk reaches is offered to
    // `preparePage` first (it makes the page's surface when missing; false
    // stops the walk). When the free runs fall short, the least recently used
    // strings are evicted until a whole number of pages' worth is free, and the
    // free runs are sorted and joined. False when the room cannot be had.
    bool ReserveSpans(int32_t need, const std::function<bool(int32_t page)>& preparePage);
    // Takes `need` pixels of row length from the front of the free list, in
    // order; a string so continues from the end of one run into the next.
    // Takes nothing and returns false when there is not that much.
    bool TakeSpans(int32_t need, std::vector<TextSpan>* out);
    // Gives runs taken but not used back to the front of the free list.
    void ReturnSpans(const std::vector<TextSpan>& spans);
    // Stores a rendered string as the most recently used.
    TextCacheEntry& AddString(std::string_view text, uint32_t colour, std::vector<TextSpan> spans,
                              uint32_t now);
    size_t StringCount() const { return m_strings.size(); }
    // Changes whenever strings leave the cache (evicted or cleared), and no
    // two atlases ever share one: an entry found while it held is still there.
    uint64_t Generation() const { return m_generation; }
    // The strings, least recently used first.
    const std::list<TextCacheEntry>& Strings() const { return m_strings; }

    // Empties both caches and the free list (the pages are gone).
    void Clear();
    // Fills the free list anew with every row of every page.
    void Reset();

    const std::list<TextSpan>& FreeSpans() const { return m_free; }
    int64_t FreeLength() const;
    // True when the free runs and the strings' runs cover every row of every
    // page exactly once.
    bool CheckCoverage() const;

private:
    void EvictAndJoin(int32_t need, int64_t total);
    static uint64_t NextGeneration();

    int32_t m_rowHeight;
    int32_t m_rowsPerPage;
    int32_t m_pageCount;
    // The strings in the order of their last use, and their index by key: a
    // string found or added moves to the back, and the eviction takes from
    // the front, so that the work per string is the same however many the
    // cache holds.
    std::list<TextCacheEntry> m_strings;
    std::unordered_multimap<uint32_t, std::list<TextCacheEntry>::iterator> m_stringIndex;
    // Looked up for every string drawn: hashed rather than ordered.
    std::unordered_multimap<uint32_t, TextWidthEntry> m_widths;
    std::list<TextSpan> m_free;
    uint64_t m_generation = NextGeneration();
};
