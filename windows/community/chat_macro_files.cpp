/*
 * Converts the ten emoticon slots and the ten chat macros to and from little-endian bytes, and
 * names the character's file for them. No file is opened here; the caller reads and writes the
 * bytes. The two parsers take bad input differently: the emoticon one keeps the records it can
 * use, the macro one takes the whole set or nothing.
 */
#include "windows/community/chat_macro_files.h"

#include "core/message.h"
#include "platform/paths.h"
#include "windows/community/chat_log_files.h"

namespace {

uint32_t ChatMacroFilesReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ChatMacroFilesPutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// A name that is not a plain file name is refused, not rewritten as in MessengerLogPath, so
// callers have to handle "".
std::string CharacterFileName(const char* character, const char* extension) {
    if (!character || !plat::IsPlainFileName(character)) return {};
    return plat::FileInside("", std::string(character) + "." + extension);
}

std::vector<uint8_t> BuildEmoticonSlots(const EmoticonSlots& slots) {
    std::vector<uint8_t> out;
    for (const EmoticonSlot& slot : slots) {
        ChatMacroFilesPutU32(out, slot.group);
        ChatMacroFilesPutU32(out, slot.motion);
        ChatMacroFilesPutU32(out, slot.Empty() ? EMOTICON_NONE : slot.directionIndex);
    }
    return out;
}

void ParseEmoticonSlots(const uint8_t* data, size_t size, EmoticonSlots* slots) {
    // A partial record at the end is ignored: 30 bytes hold two whole records, and slots 2 to 9
    // stay as they were.
    for (size_t i = 0; i < slots->size() && data && 12 * (i + 1) <= size; ++i) {
        const EmoticonSlot read{ChatMacroFilesReadU32(data + 12 * i),
                                ChatMacroFilesReadU32(data + 12 * i + 4),
                                ChatMacroFilesReadU32(data + 12 * i + 8)};
        if (read.group == EMOTICON_NONE || read.motion == EMOTICON_NONE ||
            read.directionIndex == EMOTICON_NONE)
            continue;
        // A group or direction no emoticon has makes the slot empty.
        const bool known = read.group < uint32_t(EMOTICON_GROUPS) && read.directionIndex < 5;
        (*slots)[i] = known ? read : EmoticonSlot{};
    }
}

std::vector<uint8_t> BuildChatMacros(const ChatMacros& macros) {
    std::vector<uint8_t> out;
    for (const std::string& text : macros) {
        ChatMacroFilesPutU32(out, uint32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

bool ParseChatMacros(const uint8_t* data, size_t size, ChatMacros* macros) {
    ChatMacros read;
    size_t at = 0;
    for (std::string& text : read) {
        if (!data || size - at < 4) return false;
        const uint32_t length = ChatMacroFilesReadU32(data + at);
        at += 4;
        // at never passes size, so the subtraction cannot wrap, and a huge length is refused here
        // before the bytes are touched.
        if (size - at < length) return false;
        const std::string whole(reinterpret_cast<const char*>(data + at), length);
        char cut[CHAT_MACRO_MAX + 1];
        CopyRecordText(cut, whole.c_str());
        text = cut;
        // The step is the stored length, not the cut one: a 300-byte text is kept as at most 254
        // bytes, yet the next record starts 300 bytes on.
        at += length;
    }
    *macros = read;
    return true;
}
