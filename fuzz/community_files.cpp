// Fuzzes the community windows' file readers. The first byte picks the
// reader, the rest is the file: 'L' the logged-partner list (owner "Tester"),
// 'M' the name memo's list, 'E' the emoticon slot file, 'C' the chat macro
// file, 'P' a partner's name (in the code page the second byte picks, bit 0
// Korean) as its log's file name. What reads must write back and read the
// same; a partner's log is one plain file of the log folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "windows/community/chat_log_files.h"
#include "windows/community/chat_macro_files.h"
#include "windows/community/name_memo_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t kind = data[0];
    ++data;
    --size;
    if (kind == 'L') {
        std::vector<std::string> names;
        if (!ParseChatLogList(data, size, "Tester", &names)) return 0;
        const std::vector<uint8_t> again = BuildChatLogList("Tester", names);
        std::vector<std::string> back;
        if (!ParseChatLogList(again.data(), again.size(), "Tester", &back) || back != names) std::abort();
    } else if (kind == 'M') {
        std::vector<NameMemoEntry> names;
        ParseNameMemoList(data, size, &names);
        if (names.size() > NAME_MEMO_LIMIT) std::abort();
        for (const NameMemoEntry& entry : names)
            if (entry.name.size() > NAME_MEMO_NAME_MAX) std::abort();
        const std::vector<uint8_t> again = BuildNameMemoList(names);
        std::vector<NameMemoEntry> back;
        if (!ParseNameMemoList(again.data(), again.size(), &back) || back != names) std::abort();
    } else if (kind == 'E') {
        EmoticonSlots slots;
        ParseEmoticonSlots(data, size, &slots);
        for (const EmoticonSlot& slot : slots)
            if (!slot.Empty() && (slot.group >= EMOTICON_GROUPS || slot.directionIndex >= 5)) std::abort();
        const std::vector<uint8_t> again = BuildEmoticonSlots(slots);
        EmoticonSlots back;
        ParseEmoticonSlots(again.data(), again.size(), &back);
        if (back != slots) std::abort();
    } else if (kind == 'P' && size >= 1) {
        plat::ScopedCodePage cp((data[0] & 1) ? plat::CP_KOREAN : plat::CP_SHIFT_JIS);
        const std::string partner(reinterpret_cast<const char*>(data + 1), size - 1);
        const std::string path = MessengerLogPath(partner.c_str());
        const std::string folder = std::string("./") + MESSENGER_LOG_FOLDER + "/";
        // Logged under a name of its own (cut at its terminator, as the name
        // is): a plain name's own, any other's ending in a '.' before ".html",
        // which no plain name's does.
        const std::string name = partner.c_str();
        if (name.empty()) {
            if (!path.empty()) std::abort();
        } else if (path.compare(0, folder.size(), folder) != 0 ||
                   !plat::IsPlainFileName(path.substr(folder.size()))) {
            std::abort();
        } else {
            const std::string stem = path.substr(folder.size(), path.size() - folder.size() - 5);
            if (plat::IsPlainFileName(name) ? stem != name : plat::IsPlainFileName(stem)) std::abort();
        }
    } else if (kind == 'C') {
        ChatMacros macros;
        if (!ParseChatMacros(data, size, &macros)) return 0;
        for (const std::string& macro : macros)
            if (macro.size() > CHAT_MACRO_MAX) std::abort();
        const std::vector<uint8_t> again = BuildChatMacros(macros);
        ChatMacros back;
        if (!ParseChatMacros(again.data(), again.size(), &back) || back != macros) std::abort();
    }
    return 0;
}
