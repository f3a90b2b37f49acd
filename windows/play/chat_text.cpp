/*
 * Cuts chat text into lines, recognises the whisper words typed after a slash, appends coloured
 * HTML lines to a log and parses topic files. The whisper functions share MatchCommand, which
 * compares the line with words from the text table and hands back a row index, so their answers
 * follow the same row order. WriteChatLog ties the log helpers together: it builds the day's name,
 * adds the header to a new file and appends one escaped line. ReadChatTopicFile passes its bytes
 * to ParseChatTopics, which relies on SplitChatTextLines. Nothing is kept between calls.
 */
#include "windows/play/chat_text.h"

#include <cstring>

#include "core/config.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "platform/codepage.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace {

// The byte lengths of the three command words (rows 7, 8 and 9).
constexpr size_t kCommandWordBytes[3] = {4, 4, 2};

// "/" and the row's word when the word has its length; empty otherwise (a
// row of another length is no command).
std::string CommandWord(int index) {
    const char* word = GetTableText(CHAT_COMMAND_TABLE, CHAT_COMMAND_ROWS[index]);
    if (!word || std::strlen(word) != kCommandWordBytes[index]) return {};
    return std::string("/") + word;
}

// The index (0-2) of the first row whose word starts the line and, when
// needWordEnd, is followed by the end or a blank; -1 for none. With
// needWordEnd false the first row whose word starts the line is taken.
int MatchCommand(const char* line, bool needWordEnd) {
    if (!line || !*line) return -1;
    const size_t length = std::strlen(line);
    for (int i = 0; i < 3; ++i) {
        const std::string word = CommandWord(i);
        // An empty word has to be skipped, because comparing zero bytes would match any line. The
        // length test also keeps the read of the byte after the word inside the line or on its
        // closing NUL.
        if (word.empty() || length < word.size() || std::memcmp(line, word.data(), word.size()) != 0)
            continue;
        const char next = line[word.size()];
        if (!needWordEnd || next == '\0' || next == ' ') return i;
    }
    return -1;
}

}  // namespace

std::vector<std::string> SplitChatText(std::string_view text, size_t width, size_t maxLines,
                                       size_t maxBytes) {
    std::vector<std::string> lines;
    const std::string cut(text.substr(0, plat::DbcsPrefixLength(text, maxBytes)));
    if (maxLines == 0 || cut.empty()) return lines;
    const char* start = cut.c_str();
    const char* piece = start;
    // Starting at the second character gives each line at least one character, even with a width
    // of 0. Width 4 cuts "abcdef" into "abcd" and "ef". A double-byte character can carry a line
    // past the width: two of them at width 3 stay together as 4 bytes, since the boundary at 2 is
    // still too early.
    for (const char* p = plat::CharNextA(start); *p && lines.size() < maxLines; p = plat::CharNextA(p)) {
        if (size_t(p - piece) >= width) {
            lines.emplace_back(piece, size_t(p - piece));
            piece = p;
        }
    }
    if (*piece && lines.size() < maxLines) lines.emplace_back(piece);
    return lines;
}

bool IsWhisperCommand(const char* line) {
    return MatchCommand(line, false) >= 0;
}

int32_t GetWhisperCommandLength(const char* line) {
    const int index = MatchCommand(line, false);
    // The 2 stands for the slash and one blank, counted even when no blank is there: a four-byte
    // word alone is a line of 5 bytes, yet the result is 6.
    return index < 0 ? 0 : int32_t(kCommandWordBytes[index] + 2);
}

int32_t ClassifyWhisperCommand(const char* line) {
    const int index = MatchCommand(line, true);
    if (index < 0) return 3;
    return line[CommandWord(index).size()] == '\0' ? 1 : 0;
}

// ---- The chat log ----

std::string ChatLogFileName(const plat::LocalTime& time) {
    char name[96];
    std::snprintf(name, sizeof name, "./%s/QMChatLog_%4d_%02d_%02d.html", CHAT_LOG_FOLDER, time.year,
                  time.month, time.day);
    return name;
}

std::string ChatLogColour(uint32_t colour) {
    char text[16];
    // Red sits in the lowest byte. The width of 2 pads with blanks, which the loop below turns
    // into zeros: 0x000A00FF gives "#ff 0 a" and then "#ff000a".
    std::snprintf(text, sizeof text, "#%2x%2x%2x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    for (char* c = text; *c; ++c)
        if (*c == ' ') *c = '0';
    return text;
}

std::string EscapeChatLogText(std::string_view text) {
    return EscapeHtmlText(text);
}

void WriteChatLogHeader(FILE* file, const plat::LocalTime& time) {
    if (!file) return;
    std::fputs("<body bgcolor=\"black\">\n", file);
    std::fputs("<font size=\"2\" color=\"white\"> <b> Quillmarrow Chat Message Log </b></font></br>\n", file);
    std::fprintf(
        file,
        "<font size=\"2\" color=\"white\"> <b> Date : %4d%s   %2d%s   %2d%s </b></font></br></br></br>\n",
        time.year, GetTableText(CHAT_LOG_UNIT_TABLE, 0), time.month, GetTableText(CHAT_LOG_UNIT_TABLE, 1),
        time.day, GetTableText(CHAT_LOG_UNIT_TABLE, 2));
}

bool WriteChatLog(const char* text, uint32_t colour) {
    if (!g_options.GetByte(OPTION_CHAT_LOG)) return false;
    // One reading of the clock serves the file name, the header and the stamp, so a line written
    // around midnight cannot carry another day's time.
    const plat::LocalTime now = plat::GetLocalTime();
    if (!plat::CreateDirectories(CHAT_LOG_FOLDER)) return false;
    const std::string name = ChatLogFileName(now);
    // This must be asked before the file is opened, because append mode creates a missing file and
    // the header would then never be written.
    const bool fresh = !plat::FileExists(name);
    FILE* file = plat::OpenFile(name, "ab");
    if (!file) return false;
    if (fresh) WriteChatLogHeader(file, now);
    char stamp[160];
    std::snprintf(stamp, sizeof stamp, "<font size=\"2\" color=\"white\"> [%2d%s %2d%s %2d%s] </font> ",
                  now.hour, GetTableText(CHAT_LOG_UNIT_TABLE, 3), now.minute,
                  GetTableText(CHAT_LOG_UNIT_TABLE, 4), now.second, GetTableText(CHAT_LOG_UNIT_TABLE, 5));
    // The text goes in as it is (a '%' stays a '%'), escaped.
    const std::string line = std::string(stamp) + "<font size=\"2\" color=\"" + ChatLogColour(colour) +
                             "\"> " + EscapeChatLogText(text ? text : "") + "</font></br>\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // fclose comes first in the test so that the file is closed even after a short write; its
    // result counts because buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}

// ---- The chat topic file ----

std::vector<std::string> SplitChatTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop runs one step past the last byte so that the end of the text closes the last line
    // too. In "a\r\nb" the line feed finds an empty piece and adds nothing, leaving "a" and "b".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        if (i > start) lines.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return lines;
}

std::vector<ChatTopic> ParseChatTopics(std::string_view text) {
    std::vector<ChatTopic> topics;
    for (std::string& line : SplitChatTextLines(text)) {
        if (line.size() >= 2 && line[0] == '/' && line[1] == '.') {
            topics.push_back(ChatTopic{std::move(line), {}});
        } else if (!topics.empty()) {
            topics.back().body += line;
            topics.back().body += '\n';
        }
    }
    return topics;
}

bool ReadChatTopicFile(const char* path, std::vector<ChatTopic>& topics) {
    // Cleared before anything can fail, so a false result leaves no topics of an earlier file
    // behind.
    topics.clear();
    std::vector<uint8_t> bytes;
    if (!path || !plat::ReadWholeFile(path, bytes, CHAT_TOPIC_FILE_MAX)) return false;
    // A text file: what follows a NUL byte is not read.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    topics = ParseChatTopics(text.substr(0, text.find('\0')));
    return true;
}
