#include "world/map/speech_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_source.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/util.h"
#include "data/data_file_read.h"
#include "data/file_resource.h"
#include "data/meta_cache.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "world/map/stage_data.h"

namespace {

// The text still to read: the file's text with the replacements put in, kept
// as the pieces not yet read, the piece to read next on top. A replacement
// goes on top of what follows its marker, so nothing is copied until it is
// read.
class SpeechPieces {
public:
    explicit SpeechPieces(std::string_view text) { Push(text); }
    void Push(std::string_view piece) {
        if (piece.empty()) return;
        m_pieces.push_back(piece);
        m_left += piece.size();
    }
    bool AtEnd() const { return m_left == 0; }
    size_t Left() const { return m_left; }
    char Peek() const { return m_pieces.back().front(); }
    char Next() {
        std::string_view& top = m_pieces.back();
        const char c = top.front();
        Drop(1);
        return c;
    }
    // Appends to out what comes before the next '<' of the top piece.
    void CopyPlain(std::string& out) {
        const std::string_view top = m_pieces.back();
        const size_t n = std::min(top.find('<'), top.size());
        out.append(top.substr(0, n));
        Drop(n);
    }

private:
    void Drop(size_t n) {
        std::string_view& top = m_pieces.back();
        top.remove_prefix(n);
        m_left -= n;
        if (top.empty()) m_pieces.pop_back();
    }

    std::vector<std::string_view> m_pieces;
    size_t m_left = 0;
};

}  // namespace

std::string SubstituteSpeech(std::string_view text, const SpeechSubstitutions& substitutions,
                             size_t maxBytes) {
    const size_t limit = std::max(maxBytes, text.size());
    std::string out, key;
    SpeechPieces in(text);
    int replaced = 0;
    while (!in.AtEnd()) {
        if (in.Peek() != '<') {
            in.CopyPlain(out);
            continue;
        }
        in.Next();
        if (in.AtEnd() || in.Peek() != '[') {
            out.push_back('<');
            continue;
        }
        in.Next();
        key.clear();
        bool closed = false;
        while (!in.AtEnd()) {
            const char c = in.Next();
            if (c == ']' && !in.AtEnd() && in.Peek() == '>') {
                in.Next();
                closed = true;
                break;
            }
            key.push_back(c);
        }
        if (!closed) {  // the rest of the text is the key read: kept as it is
            out += "__";
            out += key;
            break;
        }
        const std::string* replacement =
            replaced < SPEECH_MAX_REPLACEMENTS ? substitutions.Find(key) : nullptr;
        if (replacement && out.size() + in.Left() + replacement->size() > limit) replacement = nullptr;
        if (!replacement) {
            out.append(key.size() + 4, '_');
            continue;
        }
        ++replaced;
        in.Push(*replacement);
        // A '<' just before the marker starts a marker with a replacement (or
        // what follows an empty one) that begins with '['.
        if (!out.empty() && out.back() == '<') {
            out.pop_back();
            in.Push("<");
        }
    }
    return out;
}

std::string SpeechFilePath(int32_t mapNumber) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", mapNumber);
    SpacesToZeros(number);
    return g_config.m_folders[FOLDER_SPEECH] + "\\" + number + ".SPC";
}

SpeechSubstitutions LoadSpeechSubstitutions() {
    SpeechSubstitutions out;
    const CMetaRecord* table =
        g_pMetaCache ? g_pMetaCache->FindTableByName(SPEECH_SUBSTITUTION_TABLE) : nullptr;
    if (!table) return out;
    std::vector<MetaRow> rows;
    ParseMetaRows(*table, rows);
    for (const MetaRow& row : rows)
        out.Add(row.empty() ? std::string() : row[0], row.size() > 1 ? row[1] : std::string());
    return out;
}

CSpeechData::~CSpeechData() {
    CSpeechData::Release();
}

bool CSpeechData::Create() {
    m_scrambled = 0;
    return true;
}

bool CSpeechData::Release() {
    m_texts.clear();
    m_ids.clear();
    m_firstById.clear();
    return true;
}

void CSpeechData::Load(uint16_t mapNumber) {
    if (int32_t(mapNumber) == m_mapNumber) return;
    Release();
    Create();
    m_mapNumber = mapNumber;
    std::vector<uint8_t> bytes;
    const std::string path = SpeechFilePath(mapNumber);
    if (ReadDataFileIfPresent(path, bytes, SPEECH_MAX_FILE_BYTES) != DataFileRead::Read) return;
    // The substitution table is fetched only for a file with texts.
    if (bytes.size() < 5 || (bytes[1] | bytes[2] | bytes[3] | bytes[4]) == 0) {
        LoadBytes(bytes.data(), bytes.size(), path.c_str(), {});
        return;
    }
    LoadBytes(bytes.data(), bytes.size(), path.c_str(), LoadSpeechSubstitutions());
}

bool CSpeechData::LoadBytes(const uint8_t* data, size_t size, const char* name,
                            const SpeechSubstitutions& substitutions, bool substitute) {
    CMemorySource src(data, size);
    uint32_t count = 0;
    if (!src.ReadU8(m_scrambled) || !src.ReadU32(count) || uint64_t(count) * 6 > src.Remaining()) {
        ShowFileReadError(name, "header");
        return false;
    }
    // What substitution adds to the texts, all of them together, stays
    // within the file's budget; the texts as read, and their records, take a
    // few bytes for each byte of the file.
    uint64_t growthLeft = uint64_t(size) * SPEECH_MEMORY_PER_BYTE + SPEECH_MAX_TEXT_BYTES;
    m_texts.reserve(count);
    m_ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t id = 0;
        uint32_t length = 0;
        if (!src.ReadU16(id) || !src.ReadU32(length) || length > src.Remaining()) {
            ShowFileReadError(name, "text");
            return false;
        }
        std::unique_ptr<std::string> text;
        if (length > 0) {
            std::string bytes(length, '\0');
            src.ReadExact(bytes.data(), length);
            if (m_scrambled) XorBytes(bytes.data(), bytes.size(), 0x80);
            bytes.resize(std::strlen(bytes.c_str()));
            if (substitute) {
                const size_t raw = bytes.size();
                const uint64_t most = std::min<uint64_t>(raw + growthLeft, SPEECH_MAX_TEXT_BYTES);
                bytes = SubstituteSpeech(bytes, substitutions, size_t(most));
                if (bytes.size() > raw) growthLeft -= std::min<uint64_t>(growthLeft, bytes.size() - raw);
            }
            text = std::make_unique<std::string>(std::move(bytes));
        }
        m_firstById.try_emplace(id, uint32_t(m_ids.size()));
        m_ids.push_back(id);
        m_texts.push_back(std::move(text));
    }
    return true;
}

const char* CSpeechData::GetText(uint16_t id) const {
    if (const auto found = m_firstById.find(id); found != m_firstById.end())
        return m_texts[found->second] ? m_texts[found->second]->c_str() : nullptr;
    const std::string path = SpeechFilePath(m_mapNumber);
    ReportError("%s", FormatTableText(GetTableText(17, 2), {path, unsigned(id)}).c_str());
    return nullptr;
}
