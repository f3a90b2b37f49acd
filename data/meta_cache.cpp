/*
 * Keeps named server tables in memory and carries them between runs in one enciphered file.
 * LoadMetaTables prepares the wanted list and the key, then reads the file, which needs both;
 * StoreTable inflates what arrives, replaces or appends a record and marks the cache dirty;
 * SaveAndClear writes the file only when it is dirty. Reading and writing must pass the same bytes
 * through the cipher in the same order, since one keystream spans the records. ParseMetaRows and
 * ReadToken are two ways to read a record's data, the second keeping its position in the record.
 */
#include "data/meta_cache.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/byte_source.h"
#include "data/data_boxes.h"
#include "data/rc4.h"
#include "platform/codepage.h"
#include "platform/paths.h"

CMetaCache* g_pMetaCache = nullptr;

// ---------------------------------------------------------------------------
// Records

uint32_t CMetaRecord::UpdateCrc() {
    m_crc = uint32_t(crc32(0, m_data.data(), uInt(m_data.size())));
    return m_crc;
}

void CMetaRecord::SetName(std::string_view name) {
    // The name ends at a NUL or after 255 bytes, whichever comes first, which leaves room for the
    // terminator in the 256-byte array. find gives npos when there is no NUL, and min then picks
    // 255.
    name = name.substr(0, std::min(name.find('\0'), META_NAME_SIZE - 1));
    std::memcpy(m_name, name.data(), name.size());
    m_name[name.size()] = '\0';
}

void CMetaRecord::SetData(const uint8_t* data, size_t size) {
    m_data.assign(data, data + size);
    UpdateCrc();
}

bool CMetaRecord::ReadToken(char* out, size_t capacity, uint16_t* length) {
    if (out && capacity) out[0] = '\0';
    if (length) *length = 0;
    const size_t size = m_data.size();
    if (m_readPosition >= size) return false;

    size_t pos = m_readPosition;
    while (pos < size && m_data[pos] != '"') ++pos;
    if (pos >= size) {
        m_readPosition = uint32_t(size);
        return false;
    }
    const size_t begin = pos + 1;
    size_t end = begin;
    while (end < size && m_data[end] != '"') ++end;
    if (end < size) {
        // In the data "ab" "c" the first call has begin 1 and end 3 and leaves the position at 4;
        // the second finds c at 6 and leaves the position at 8.
        m_readPosition = uint32_t(end + 1);
    } else {
        char text[META_NAME_SIZE + 32];
        std::snprintf(text, sizeof text, "Meta File [%s] Syntax Error", m_name);
        databox::Error(text);
        m_readPosition = uint32_t(size);
        // The rest of the data, without its last byte; never a negative length.
        end = std::max(begin, size - 1);
    }

    // For an unclosed quote followed by abc, size is 4 and end becomes 3, so the token is ab; a
    // quote as the very last byte gives end equal to begin and an empty token.
    size_t count = end - begin;
    if (!out || capacity == 0) return true;
    std::string_view token(reinterpret_cast<const char*>(m_data.data()) + begin, count);
    size_t room = std::min<size_t>(capacity - 1, UINT16_MAX);
    if (count > room) count = plat::DbcsPrefixLength(token, room);
    std::memcpy(out, token.data(), count);
    out[count] = '\0';
    if (length) *length = uint16_t(count);
    return true;
}

bool ParseMetaRows(const CMetaRecord& record, std::vector<MetaRow>& rows) {
    CMemorySource in(record.GetData(), record.GetSize());
    uint16_t rowCount = 0;
    if (!in.ReadU16Be(rowCount)) return false;
    for (uint32_t r = 0; r < rowCount; ++r) {
        MetaRow& row = rows.emplace_back();
        uint8_t firstLength = 0;
        const uint8_t* first = nullptr;
        if (!in.ReadU8(firstLength) || !(first = in.Take(firstLength))) return false;
        row.emplace_back(reinterpret_cast<const char*>(first), firstLength);
        uint16_t cellCount = 0;
        if (!in.ReadU16Be(cellCount)) return false;
        for (uint32_t c = 0; c < cellCount; ++c) {
            uint16_t cellLength = 0;
            const uint8_t* cell = nullptr;
            if (!in.ReadU16Be(cellLength) || !(cell = in.Take(cellLength))) return false;
            // The last cell is read before it is dropped, so that the reader stands at the next
            // row and a cut inside that cell is noticed. With a count of 3 the row ends up with 3
            // cells: the first one and two of these.
            if (c + 1 < cellCount) row.emplace_back(reinterpret_cast<const char*>(cell), cellLength);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The cache

CMetaCache::CMetaCache(std::string path) : m_path(std::move(path)) {
    LoadMetaTables();
}

CMetaCache::~CMetaCache() {
    SaveAndClear();
}

void CMetaCache::LoadMetaTables() {
    m_wanted.assign(std::begin(META_WANTED_TABLES), std::end(META_WANTED_TABLES));
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) m_key[4 * w + b] = uint8_t(META_CACHE_KEY_WORDS[w] >> (8 * b));
    m_dirty = false;
    ReadMetaCache();
}

bool CMetaCache::ReadMetaCache() {
    std::vector<uint8_t> file;
    if (!plat::ReadWholeFile(m_path, file, META_CACHE_FILE_MAX)) return false;
    CRC4Cipher cipher = RC4SetKey(m_key, sizeof m_key, META_CACHE_DROP);
    CMemorySource in(file);
    for (;;) {
        uint32_t nameLength = 0, dataLength = 0;
        const uint8_t* nameBytes = nullptr;
        const uint8_t* dataBytes = nullptr;
        // The u32 0 that the writer puts at the end fails the lower bound here and ends the loop
        // in the normal way.
        if (!in.ReadU32(nameLength) || nameLength < 1 || nameLength >= META_NAME_SIZE) break;
        if (!(nameBytes = in.Take(nameLength))) break;
        char name[META_NAME_SIZE];
        cipher.Crypt(reinterpret_cast<uint8_t*>(name), nameBytes, nameLength);
        name[nameLength] = '\0';
        if (!in.ReadU32(dataLength) || dataLength > META_MAX_CACHED_SIZE) break;
        if (!(dataBytes = in.Take(dataLength))) break;
        std::vector<uint8_t> data(dataLength);
        cipher.Crypt(data.data(), dataBytes, dataLength);
        // A table that is not wanted is skipped only after its data went through the cipher;
        // skipping it earlier would leave the keystream behind and garble the records after it.
        if (!IsWantedTable(name)) continue;
        CMetaRecord* record = FindOrAppend(name);
        record->SetData(data.data(), data.size());
        record->SetName(name);
    }
    cipher.Reset();
    return true;
}

bool CMetaCache::WriteMetaCache() {
    CRC4Cipher cipher = RC4SetKey(m_key, sizeof m_key, META_CACHE_DROP);
    CByteWriter writer;
    std::vector<uint8_t>& out = writer.Data();
    for (const std::string& wanted : m_wanted) {
        const CMetaRecord* record = FindTableByName(wanted);
        if (!record) continue;
        size_t nameLength = std::strlen(record->GetName());
        // ReadMetaCache stops at a record with such lengths, so writing one would lose the records
        // behind it. Nothing of this record has been enciphered yet, so skipping it keeps the
        // keystream in step.
        if (nameLength < 1 || nameLength >= META_NAME_SIZE || record->GetSize() > META_MAX_CACHED_SIZE)
            continue;
        writer.U32(uint32_t(nameLength));
        size_t at = out.size();
        out.resize(at + nameLength);
        cipher.Crypt(&out[at], reinterpret_cast<const uint8_t*>(record->GetName()), nameLength);
        writer.U32(record->GetSize());
        at = out.size();
        out.resize(at + record->GetSize());
        cipher.Crypt(out.data() + at, record->GetData(), record->GetSize());
    }
    writer.U32(0);
    cipher.Reset();
    return plat::WriteFileAtomic(m_path, out.data(), out.size());
}

bool CMetaCache::SaveAndClear() {
    // Writing comes first because it needs both the records and the wanted list that are cleared
    // below.
    if (m_dirty) WriteMetaCache();
    m_dirty = false;
    ClearRecords();
    m_wanted.clear();
    return true;
}

void CMetaCache::ClearRecords() {
    m_records.clear();
}

CMetaRecord* CMetaCache::FindTableByName(std::string_view name) const {
    name = name.substr(0, name.find('\0'));
    for (const auto& record : m_records)
        if (plat::EqualsNoCase(record->GetName(), name)) return record.get();
    return nullptr;
}

bool CMetaCache::IsWantedTable(std::string_view name) const {
    name = name.substr(0, name.find('\0'));
    return std::any_of(m_wanted.begin(), m_wanted.end(),
                       [name](const std::string& w) { return plat::EqualsNoCase(w, name); });
}

CMetaRecord* CMetaCache::FindOrAppend(std::string_view name) {
    if (CMetaRecord* record = FindTableByName(name)) return record;
    m_records.push_back(std::make_unique<CMetaRecord>());
    return m_records.back().get();
}

bool CMetaCache::StoreTable(std::string_view name, uint16_t length, const uint8_t* bytes) {
    if (name.empty() || name[0] == '\0' || (!bytes && length)) return false;
    std::vector<uint8_t> scratch(META_MAX_TABLE_SIZE);
    uLongf inflated = uLongf(scratch.size());
    static const uint8_t kNothing = 0;
    // inflated goes in as the room available and comes out as the real size; a table larger than
    // the scratch buffer makes uncompress fail. kNothing gives zlib a valid pointer when bytes is
    // null and length is 0. The records are touched only after success.
    if (uncompress(scratch.data(), &inflated, bytes ? bytes : &kNothing, length) != Z_OK) return false;
    CMetaRecord* record = FindOrAppend(name);
    record->SetData(scratch.data(), inflated);
    record->SetName(name);
    m_dirty = true;
    return true;
}
