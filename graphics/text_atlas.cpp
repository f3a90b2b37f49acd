/*
 * Keeps the books of a text cache: which runs of atlas rows are free, which hold a rendered
 * string, and how wide measured texts are. A new string needs ReserveSpans, then TakeSpans, then
 * either AddString, which hands the runs to the entry, or ReturnSpans when rendering failed. Each
 * run is thus in the free list, in one string or briefly with the caller. Eviction moves runs from
 * the oldest strings back to the free list and changes the generation, which tells holders of
 * entry pointers to look again.
 */
#include "graphics/text_atlas.h"

#include <algorithm>
#include <atomic>

uint32_t HashText(const char* bytes, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper 24 bits of the hash as well.
        h ^= uint8_t(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

// The counter is shared by all atlases and atomic, so no value is handed out twice.
uint64_t CTextAtlas::NextGeneration() {
    static std::atomic<uint64_t> generations{0};
    return ++generations;
}

// Row height is held to 1-256, so a page has at least one row. A height of 14 gives 256 / 14 = 18
// rows; the last 4 pixel lines of the page stay unused.
CTextAtlas::CTextAtlas(int32_t rowHeight, int32_t pages)
    : m_rowHeight(std::clamp(rowHeight, 1, int32_t(PAGE_SIZE))),
      m_rowsPerPage(PAGE_SIZE / m_rowHeight),
      m_pageCount(std::max(pages, 1)) {
    Reset();
}

// Fills only the free list. Strings still cached would then share their runs with it, so Clear
// must come first once the atlas has been used.
void CTextAtlas::Reset() {
    m_free.clear();
    for (int32_t page = 0; page < m_pageCount; ++page)
        for (int32_t y = 0; y <= PAGE_SIZE - m_rowHeight; y += m_rowHeight)
            m_free.push_back({page, 0, y, PAGE_SIZE});
}

// After this there is no free run, so reservations fail until Reset is called.
void CTextAtlas::Clear() {
    m_strings.clear();
    m_stringIndex.clear();
    m_generation = NextGeneration();
    m_widths.clear();
    m_free.clear();
}

const TextWidthEntry* CTextAtlas::FindWidth(std::string_view text, uint32_t now) {
    uint32_t h = HashText(text.data(), text.size());
    auto [first, last] = m_widths.equal_range(h);
    for (auto it = first; it != last; ++it) {
        // Different texts can share a hash, so the text itself decides. The returned pointer holds
        // until the entry is swept or the cache cleared; later additions do not move it.
        if (it->second.text == text) {
            it->second.lastUse = now;
            return &it->second;
        }
    }
    return nullptr;
}

// Does not look for an existing entry; call it only after FindWidth has missed, or the text is
// stored twice.
void CTextAtlas::AddWidth(std::string_view text, int32_t width, uint32_t now) {
    uint32_t h = HashText(text.data(), text.size());
    m_widths.emplace(h, TextWidthEntry{h, std::string(text), width, now});
}

void CTextAtlas::SweepWidthCache(uint32_t maxAge, uint32_t now) {
    // Ages, not time stamps, are compared, so the sweep holds across the
    // wrap of the millisecond counter.
    for (auto it = m_widths.begin(); it != m_widths.end();) {
        // Unsigned subtraction gives the age across the wrap: last used at 0xFFFFFF00 and now
        // 0x100 is an age of 512. An age of exactly maxAge is kept.
        if (now - it->second.lastUse > maxAge)
            it = m_widths.erase(it);
        else
            ++it;
    }
}

TextCacheEntry* CTextAtlas::FindString(std::string_view text, uint32_t colour, uint32_t now) {
    uint32_t key = HashText(text.data(), text.size()) + colour;
    auto [first, last] = m_stringIndex.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const auto entry = it->second;
        if (entry->colour == colour && entry->text == text) {
            entry->lastUse = now;
            // Moving the node to the back marks it most recently used. A splice keeps list
            // iterators valid, so the index needs no change.
            m_strings.splice(m_strings.end(), m_strings, entry);
            return &*entry;
        }
    }
    return nullptr;
}

TextCacheEntry& CTextAtlas::AddString(std::string_view text, uint32_t colour, std::vector<TextSpan> spans,
                                      uint32_t now) {
    uint32_t key = HashText(text.data(), text.size()) + colour;
    m_strings.push_back(TextCacheEntry{key, std::string(text), colour, std::move(spans), now});
    const auto entry = std::prev(m_strings.end());
    m_stringIndex.emplace(key, entry);
    return *entry;
}

int64_t CTextAtlas::FreeLength() const {
    int64_t total = 0;
    for (const TextSpan& s : m_free) total += s.length;
    return total;
}

// The first walk follows the order in which TakeSpans will take the runs, so the pages it prepares
// are the ones about to be used. A page that cannot be made fails the call even if later pages
// have room.
bool CTextAtlas::ReserveSpans(int32_t need, const std::function<bool(int32_t page)>& preparePage) {
    int64_t total = 0;
    for (const TextSpan& s : m_free) {
        if (preparePage && !preparePage(s.page)) return false;
        total += s.length;
        if (total >= need) return true;
    }
    EvictAndJoin(need, total);
    // Freed runs lie on pages that held strings, so they exist already; the
    // walk is repeated only to confirm the room.
    total = 0;
    for (const TextSpan& s : m_free) {
        if (preparePage && !preparePage(s.page)) return false;
        total += s.length;
        if (total >= need) return true;
    }
    return false;
}

// Expects total to be the whole free length, which holds because the caller's first walk reached
// the end of the list.
void CTextAtlas::EvictAndJoin(int32_t need, int64_t total) {
    const int64_t pageLength = PageLength();
    // Rounded up to whole pages, so one eviction makes room for many later strings. With 4608
    // pixels a page, a need of 100 frees up to 4608 and a need of 5000 up to 9216.
    const int64_t target =
        need <= 0 ? pageLength : (int64_t(need) + pageLength - 1) / pageLength * pageLength;

    // The least recently used strings go first.
    while (!m_strings.empty() && total < target) {
        TextCacheEntry& oldest = m_strings.front();
        for (const TextSpan& s : oldest.spans) {
            m_free.push_back(s);
            total += s.length;
        }
        // The index entry goes while the string still exists, since its iterator dies with the
        // node. Keys can be shared, so the address picks the right one.
        auto [first, last] = m_stringIndex.equal_range(oldest.key);
        for (auto it = first; it != last; ++it)
            if (&*it->second == &oldest) {
                m_stringIndex.erase(it);
                break;
            }
        m_strings.pop_front();
        m_generation = NextGeneration();
    }

    // Sorting puts runs that touch next to each other, which the single pass below relies on.
    m_free.sort([](const TextSpan& a, const TextSpan& b) {
        if (a.page != b.page) return a.page < b.page;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
    for (auto it = m_free.begin(); it != m_free.end();) {
        auto next = std::next(it);
        if (next != m_free.end() && next->page == it->page && next->y == it->y &&
            it->x + it->length == next->x) {
            // The iterator stays put after a join, so chains close up: runs at 0, 10 and 15 with
            // lengths 10, 5 and 20 become one of 35.
            it->length += next->length;
            m_free.erase(next);
        } else {
            it = next;
        }
    }
}

bool CTextAtlas::TakeSpans(int32_t need, std::vector<TextSpan>* out) {
    // Counted first, so that a shortage leaves the list untouched.
    int64_t free = 0;
    for (auto it = m_free.begin(); it != m_free.end() && free < need; ++it) free += it->length;
    if (free < need) return false;
    int32_t remaining = need;
    while (remaining >= 1) {
        TextSpan& front = m_free.front();
        // A need of 40 with 25 left in the first run gives pieces of 25 and 15. Emptied runs are
        // dropped at once, so the front has length to give.
        int32_t k = std::min(front.length, remaining);
        out->push_back({front.page, front.x, front.y, k});
        front.x += k;
        front.length -= k;
        if (front.length == 0) m_free.pop_front();
        remaining -= k;
    }
    return true;
}

// Works as an exact undo only while the free list has not changed since TakeSpans. A piece that
// does not touch the first run becomes a run of its own in front.
void CTextAtlas::ReturnSpans(const std::vector<TextSpan>& spans) {
    // Runs taken from the front were cut from the front of the first free run;
    // put back in reverse, each joins the run it was cut from.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (!m_free.empty() && m_free.front().page == it->page && m_free.front().y == it->y &&
            it->x + it->length == m_free.front().x) {
            m_free.front().x = it->x;
            m_free.front().length += it->length;
        } else {
            m_free.push_front(*it);
        }
    }
}

bool CTextAtlas::CheckCoverage() const {
    // One bit per pixel of row length of every row of every page.
    std::vector<uint8_t> used(size_t(m_pageCount) * size_t(m_rowsPerPage) * PAGE_SIZE, 0);
    auto mark = [&](const TextSpan& s) {
        if (s.page < 0 || s.page >= m_pageCount || s.y % m_rowHeight != 0 ||
            s.y / m_rowHeight >= m_rowsPerPage || s.x < 0 || s.length < 0 || s.x + s.length > PAGE_SIZE)
            return false;
        // Start of the row in the counters: with 18 rows a page and height 14, page 1 and y 28
        // give row 18 + 2 = 20, so 5120.
        size_t base = (size_t(s.page) * size_t(m_rowsPerPage) + size_t(s.y / m_rowHeight)) * PAGE_SIZE;
        for (int32_t i = 0; i < s.length; ++i)
            if (used[base + size_t(s.x + i)]++) return false;
        return true;
    };
    for (const TextSpan& s : m_free)
        if (!mark(s)) return false;
    for (const TextCacheEntry& e : m_strings)
        for (const TextSpan& s : e.spans)
            if (!mark(s)) return false;
    // Overlaps have already failed in mark; a counter still at 0 here is a gap, a run that was
    // lost.
    return std::all_of(used.begin(), used.end(), [](uint8_t u) { return u == 1; });
}
