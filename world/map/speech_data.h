// The speech texts of a map ("%s\%4d.SPC" in the speech folder), with the
// server table "Speech_Substitution.meta" applied: a marker "<[key]>" in a
// text becomes the replacement of the first row whose key equals it.
//
// File (little-endian): u8 scrambled flag, u32 text count, then per text u16
// speech id, u32 length and the bytes (XOR 0x80 when scrambled). A short file
// or a count it cannot hold shows the read-error box once and keeps the texts
// read before.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base_object.h"

inline constexpr char SPEECH_SUBSTITUTION_TABLE[] = "Speech_Substitution.meta";
// The largest speech file read: a map's texts take a small part of it. A
// larger file shows the read-error box and leaves no texts.
inline constexpr uint32_t SPEECH_MAX_FILE_BYTES = 8u << 20;
// Replacements made in one text; markers left after them become underscores.
inline constexpr int SPEECH_MAX_REPLACEMENTS = 64;
// The longest text a substitution makes: what the talk window can lay out,
// 512 lines of its widest box (90 columns). A replacement that would make a
// text longer (or longer than the file's own text, when that is longer) is
// not put in: its marker becomes underscores.
inline constexpr size_t SPEECH_MAX_TEXT_BYTES = 512 * 90;
// What substitution may add to the texts of one speech file, all together:
// this much for each byte of the file, and one longest text more (a map's
// names and phrases add a few bytes a text; a damaged 8 MB file of markers
// then loads in a quarter of a second, where 8 bytes a byte took over one).
// Once it is spent, markers whose replacement would add more become
// underscores.
inline constexpr size_t SPEECH_MEMORY_PER_BYTE = 1;

// The key and replacement of every row of the server table; the first row of
// a key is the one that counts.
class SpeechSubstitutions {
public:
    SpeechSubstitutions() = default;
    SpeechSubstitutions(std::initializer_list<std::pair<std::string, std::string>> rows) {
        for (const auto& [key, replacement] : rows) Add(key, replacement);
    }
    // Keeps the row unless an earlier row has the key.
    void Add(const std::string& key, const std::string& replacement) { m_rows.emplace(key, replacement); }
    // The replacement of the key, or null.
    const std::string* Find(std::string_view key) const {
        auto it = m_rows.find(key);
        return it == m_rows.end() ? nullptr : &it->second;
    }
    size_t size() const { return m_rows.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_rows;
};

// Replaces the markers of text by the replacement of their key: an unclosed
// "<[" becomes "__" and ends the work, a marker no key matches (or met after
// SPEECH_MAX_REPLACEMENTS replacements, or whose replacement would make the
// text longer than maxBytes) as many '_' as it has characters. The markers a
// replacement holds, or makes with what stands beside it, are replaced in
// turn: the result is the one of searching again from the start after each
// replacement, in time and memory bounded by the result.
std::string SubstituteSpeech(std::string_view text, const SpeechSubstitutions& substitutions,
                             size_t maxBytes = SPEECH_MAX_TEXT_BYTES);

class CSpeechData : public CMsgObject {
public:
    CSpeechData() = default;
    ~CSpeechData() override;

    bool Create() override;
    // Frees every text; the count becomes 0.
    bool Release() override;

    // Loads the texts of the map, unless they are those of the map already
    // loaded. A missing file leaves no texts and reports nothing.
    void Load(uint16_t mapNumber);
    // Reads the bytes of a speech file with the substitutions given (the
    // loader takes them from the table cache); without substitute the texts
    // are kept as the file holds them (tools).
    bool LoadBytes(const uint8_t* data, size_t size, const char* name,
                   const SpeechSubstitutions& substitutions, bool substitute = true);
    // The text of the id, or null after the text-table message (17, 2).
    const char* GetText(uint16_t id) const;

    int32_t GetMapNumber() const { return m_mapNumber; }
    int32_t GetTextCount() const { return int32_t(m_texts.size()); }
    bool IsScrambled() const { return m_scrambled != 0; }
    uint16_t GetId(int32_t index) const { return m_ids[size_t(index)]; }
    // Null where the file's text is empty.
    const char* GetTextAt(int32_t index) const {
        return m_texts[size_t(index)] ? m_texts[size_t(index)]->c_str() : nullptr;
    }

private:
    uint8_t m_scrambled = 0;
    int32_t m_mapNumber = -1;
    std::vector<std::unique_ptr<std::string>> m_texts;
    std::vector<uint16_t> m_ids;
    // The index of each id's first text: a line's text is found in one look
    // however many texts the file holds.
    std::unordered_map<uint16_t, uint32_t> m_firstById;
};

// "%s\%4d.SPC" in the speech folder.
std::string SpeechFilePath(int32_t mapNumber);
// The key and replacement of every row of the server table, or none when the
// cache or the table is missing.
SpeechSubstitutions LoadSpeechSubstitutions();
