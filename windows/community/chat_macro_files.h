// The character's own files of the emoticon and chat macro windows.
//
// "%s.EMD": ten 12-byte records (u32 group 0-4, u32 motion, u32 direction
// index 0-4 into {2, 0, 14, 12, 10}; 0xFFFFFFFF for an empty slot), little
// endian, no header.
// "%s.CMD": ten records, each u32 length L and L bytes of text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t EMOTICON_SLOTS = 10;
inline constexpr int32_t EMOTICON_GROUPS = 5;
inline constexpr int32_t CHAT_MACROS = 10;
inline constexpr size_t CHAT_MACRO_MAX = 254;  // a slot holds 254 bytes and its terminator
// The longest files the program writes: each macro's length and text, each
// slot's three values.
inline constexpr size_t CHAT_MACRO_FILE_MAX = size_t(CHAT_MACROS) * (4 + CHAT_MACRO_MAX);
inline constexpr size_t EMOTICON_FILE_MAX = size_t(EMOTICON_SLOTS) * 12;
inline constexpr uint32_t EMOTICON_NONE = 0xFFFFFFFF;
inline constexpr uint8_t EMOTICON_DIRECTIONS[5] = {2, 0, 14, 12, 10};

struct EmoticonSlot {
    uint32_t group = EMOTICON_NONE, motion = EMOTICON_NONE, directionIndex = EMOTICON_NONE;
    bool Empty() const { return group == EMOTICON_NONE; }
    bool operator==(const EmoticonSlot&) const = default;
};
using EmoticonSlots = std::array<EmoticonSlot, EMOTICON_SLOTS>;
using ChatMacros = std::array<std::string, CHAT_MACROS>;

// The file of a character: "" when the name cannot name a file of its own.
std::string CharacterFileName(const char* character, const char* extension);

std::vector<uint8_t> BuildEmoticonSlots(const EmoticonSlots& slots);
// Each whole record whose fields are all set replaces its slot (empty when
// its group or direction index lies outside 0-4); a record with an unset
// field leaves its slot as it is.
void ParseEmoticonSlots(const uint8_t* data, size_t size, EmoticonSlots* slots);

std::vector<uint8_t> BuildChatMacros(const ChatMacros& macros);
// The macros of a file; false (and nothing changed) when a record's length
// runs past the bytes. Texts are cut to 254 bytes between characters.
bool ParseChatMacros(const uint8_t* data, size_t size, ChatMacros* macros);
