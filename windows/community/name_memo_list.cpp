/*
 * Keeps two bounded lists without repeats, names with a kind byte and URLs, and converts the names
 * to and from a little-endian byte record. Names run newest first and URLs newest last, so each
 * list drops its oldest entry from the opposite end when full. Saving and loading here cover the
 * names only. FindUrls works on plain text and leaves the lists alone.
 */
#include "windows/community/name_memo_list.h"

#include <algorithm>
#include <cstring>

#include "core/message.h"
#include "platform/paths.h"

namespace {

uint32_t NameMemoListReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void NameMemoListPutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// After the version and count, each entry is a length, the name's bytes without a NUL, and the
// kind: "Bob" takes 4 + 3 + 1 = 8 bytes. ParseNameMemoList must follow any change to this layout.
std::vector<uint8_t> BuildNameMemoList(const std::vector<NameMemoEntry>& names) {
    std::vector<uint8_t> out;
    NameMemoListPutU32(out, NAME_MEMO_VERSION);
    NameMemoListPutU32(out, uint32_t(names.size()));
    for (const NameMemoEntry& entry : names) {
        NameMemoListPutU32(out, uint32_t(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.push_back(entry.kind);
    }
    return out;
}

bool ParseNameMemoList(const uint8_t* data, size_t size, std::vector<NameMemoEntry>* names) {
    names->clear();
    if (!data || size < 8) return false;
    // A record of a lower version counts as read, with no names.
    if (NameMemoListReadU32(data) < NAME_MEMO_VERSION) return true;
    const uint32_t count = NameMemoListReadU32(data + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count && names->size() < NAME_MEMO_LIMIT; ++i) {
        if (size - at < 4) return false;
        const uint32_t length = NameMemoListReadU32(data + at);
        at += 4;
        // The extra byte is the kind. These checks keep at no greater than size, so the unsigned
        // size - at can't wrap.
        if (size - at < size_t(length) + 1) return false;
        // An overlong name is skipped, but at still moves past it to the next entry.
        if (length <= NAME_MEMO_NAME_MAX) {
            NameMemoEntry entry;
            entry.name.assign(reinterpret_cast<const char*>(data + at), length);
            entry.name.resize(std::strlen(entry.name.c_str()));  // a name ends at its first NUL
            entry.kind = data[at + length];
            names->push_back(std::move(entry));
        }
        at += size_t(length) + 1;
    }
    return true;
}

std::vector<std::string> FindUrls(std::string_view text) {
    static constexpr std::string_view kStarts[] = {"http://", "https://", "ftp://", "www.", "ftp."};
    std::vector<std::string> urls;
    for (size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        for (std::string_view start : kStarts) {
            if (rest.substr(0, start.size()) != start) continue;
            const size_t end =
                std::min(rest.find_first_of(std::string_view(" \r\n\0", 4)), NAME_MEMO_URL_MAX);
            urls.emplace_back(rest.substr(0, end));
            break;
        }
    }
    return urls;
}

void CNameMemoList::AddName(const char* name, uint8_t kind) {
    char cut[NAME_MEMO_NAME_MAX + 1];
    CopyRecordText(cut, name);
    // Built from the cut name, so the search compares the form the list stores.
    NameMemoEntry entry{kind, cut};
    // The same entry leaves its place first, so that moving it up in a full
    // list drops no other name.
    const auto same = std::find(m_names.begin(), m_names.end(), entry);
    if (same != m_names.end()) m_names.erase(same);
    if (m_names.size() >= NAME_MEMO_LIMIT) m_names.pop_back();
    m_names.insert(m_names.begin(), std::move(entry));
}

void CNameMemoList::AddUrl(std::string_view url) {
    const auto same = std::find(m_urls.begin(), m_urls.end(), url);
    if (same != m_urls.end()) m_urls.erase(same);
    if (m_urls.size() >= NAME_MEMO_URL_LIMIT) m_urls.erase(m_urls.begin());
    m_urls.emplace_back(url);
}

bool CNameMemoList::RemoveNameAt(int32_t index) {
    if (index < 0 || size_t(index) >= m_names.size()) return false;
    m_names.erase(m_names.begin() + index);
    return true;
}

bool CNameMemoList::RemoveUrlAt(int32_t index) {
    if (index < 0 || size_t(index) >= m_urls.size()) return false;
    m_urls.erase(m_urls.begin() + index);
    return true;
}

bool CNameMemoList::SaveNameMemoList(const char* path) const {
    const std::vector<uint8_t> bytes = BuildNameMemoList(m_names);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

void CNameMemoList::LoadNameMemoList(const char* path) {
    m_names.clear();
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes, NAME_MEMO_FILE_MAX)) return;
    // The result is ignored: names read before a truncated entry stay in the list.
    ParseNameMemoList(bytes.data(), bytes.size(), &m_names);
}
