/*
 * Packs the logged partners into a list of fixed 17-byte fields, reads such a list back, and
 * appends chat lines to one HTML file per partner. BuildChatLogList and ParseChatLogList are the
 * two ends of one format, so a change to the field or the header has to be made in both.
 * AppendMessengerLog joins the log functions: the path comes from MessengerLogPath,
 * MessengerLogHeader goes before the first line of a new file, and MessengerLogLine gives the
 * line. Nothing is kept between calls.
 */
#include "windows/community/chat_log_files.h"

#include <cstdio>
#include <cstring>

#include "core/message.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "platform/paths.h"

namespace {

// The field starts zeroed, so the bytes behind a short name go into the file as zeros.
void PutName(std::vector<uint8_t>& out, const char* name) {
    char field[CHAT_LOG_NAME_SIZE] = {};
    CopyRecordText(field, name ? name : "");
    out.insert(out.end(), field, field + CHAT_LOG_NAME_SIZE);
}

std::string FieldName(const uint8_t* field) {
    size_t n = 0;
    while (n < CHAT_LOG_NAME_SIZE && field[n] != 0) ++n;
    // A field without a terminator keeps its first 16 bytes.
    if (n == CHAT_LOG_NAME_SIZE) n = CHAT_LOG_NAME_SIZE - 1;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// snprintf cuts the result at 1023 bytes, so text of free length is joined to the result by the
// caller and not passed through here.
std::string Format(const char* format, auto... args) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}  // namespace

std::vector<uint8_t> BuildChatLogList(const char* owner, const std::vector<std::string>& names) {
    std::vector<uint8_t> out;
    PutName(out, owner);
    const auto count = uint32_t(names.size());
    // Low byte first: a count of 300 (0x12C) is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(count >> (8 * i)));
    for (const std::string& name : names) PutName(out, name.c_str());
    return out;
}

bool ParseChatLogList(const uint8_t* data, size_t size, const char* owner, std::vector<std::string>* names) {
    names->clear();
    if (!data || size < CHAT_LOG_NAME_SIZE) return false;
    if (FieldName(data) != (owner ? owner : "")) return false;
    if (size < CHAT_LOG_HEADER_SIZE) return false;
    const uint32_t count =
        uint32_t(data[17]) | uint32_t(data[18]) << 8 | uint32_t(data[19]) << 16 | uint32_t(data[20]) << 24;
    // The room is divided rather than the count multiplied, so a huge count cannot overflow. With
    // 55 bytes, (55 - 21) / 17 = 2 names fit and a count of 3 is refused; bytes left over are
    // ignored. The header check above keeps the subtraction from wrapping.
    if (count > (size - CHAT_LOG_HEADER_SIZE) / CHAT_LOG_NAME_SIZE) return false;
    for (uint32_t i = 0; i < count; ++i)
        names->push_back(FieldName(data + CHAT_LOG_HEADER_SIZE + size_t(i) * CHAT_LOG_NAME_SIZE));
    return true;
}

std::string MessengerLogHeader(const plat::LocalTime& time) {
    return std::string("<body bgcolor=\"#9D7ED3\">\n") +
           "<font size=\"2\" color=\"white\"> <b> Quillmarrow 1:1 Messenger Log </b></font></br>\n" +
           Format(
               "<font size=\"2\" color=\"white\"> <b> Date : %4d%s   %2d%s   %2d%s "
               "</b></font></br></br></br>\n",
               time.year, GetTableText(0, 0), time.month, GetTableText(0, 1), time.day, GetTableText(0, 2));
}

std::string MessengerLogLine(const plat::LocalTime& time, const char* speaker, const char* text, bool own) {
    char colour[16];
    // The player's own lines get #c8ffc8, the partner's #ffffff. %2x would pad a one-digit value
    // with a space, which has no place in a colour.
    std::snprintf(colour, sizeof colour, "#%2x%2x%2x", own ? 200 : 255, 255, own ? 200 : 255);
    SpacesToZeros(colour);
    // The entry goes in as text: a '%' in it stays a '%'.
    const std::string entry = EscapeHtmlText(std::string(speaker ? speaker : "") + ":" + (text ? text : ""));
    return Format(
               "<font size=\"2\" color=\"white\"> [%2d%s %2d%s %2d%s] </font> <font size=\"2\" "
               "color=\"%s\"> ",
               time.hour, GetTableText(0, 3), time.minute, GetTableText(0, 4), time.second,
               GetTableText(0, 5), colour) +
           entry + "</font></br>\n";
}

std::string MessengerLogPath(const char* partner) {
    if (!partner || !*partner) return {};
    return plat::FileInside(std::string("./") + MESSENGER_LOG_FOLDER,
                            plat::MakePlainFileName(partner, ".html"));
}

bool AppendMessengerLog(const char* partner, const char* speaker, const char* text, bool own) {
    const std::string path = MessengerLogPath(partner);
    if (path.empty()) return false;
    const plat::LocalTime time = plat::GetLocalTime();
    plat::CreateDirectories(MESSENGER_LOG_FOLDER);
    // This has to be asked before the open, because "ab" creates a file that is not there and the
    // header would then never be written.
    const bool fresh = !plat::FileExists(path);
    FILE* file = plat::OpenFile(path, "ab");
    if (!file) return false;
    std::string out = fresh ? MessengerLogHeader(time) : std::string();
    out += MessengerLogLine(time, speaker, text, own);
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    std::fclose(file);
    return written;
}
