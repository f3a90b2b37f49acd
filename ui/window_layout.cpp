/*
 * Writes and reads the layout text as blank-separated tokens. The writer gathers checked lines in
 * memory until Commit replaces the file; the reader loads the whole file, indexes its pairs once,
 * then serves FindValue from the current position or the index. Index keys are views into the
 * loaded text, so text and index must change together.
 */
#include "ui/window_layout.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/paths.h"

namespace {

// White space as the C library's isspace sees it in the C locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool IsLayoutToken(std::string_view text) {
    // The limit counts a terminator: 255 bytes pass, 256 do not.
    if (text.empty() || text.size() >= LAYOUT_TOKEN_SIZE) return false;
    for (char c : text)
        if (IsBlank(c) || c == '\0') return false;
    return true;
}

std::string FormatLayoutFloat(float value) {
    // Room for the longest float: sign, 39 digits, point and 6 decimals make 47 characters.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "0.000000";
    return std::string(buffer, end);
}

float ParseLayoutFloat(std::string_view token, float defaultValue) {
    // std::from_chars does not accept a leading plus sign.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    float value = 0.0f;
    const char* end = token.data() + token.size();
    auto [stop, ec] = std::from_chars(token.data(), end, value);
    // The number must use up the token: "12px" stops at the p and gives the default. "inf" and
    // "nan" do parse, so they need the finite test.
    if (ec != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) > LAYOUT_FLOAT_LIMIT)
        return defaultValue;
    return value;
}

CLayoutWriter::CLayoutWriter() : m_text(std::string(LAYOUT_HEADER) + "\n") {}

bool CLayoutWriter::WriteLine(std::string_view identifier, std::string_view key, std::string_view value) {
    // All three are checked before the first append, so a refused entry leaves no partial line.
    if (!IsLayoutToken(identifier) || !IsLayoutToken(key) || !IsLayoutToken(value)) return false;
    m_text.append(identifier).append(" ").append(key).append(" ").append(value).append("\n");
    return true;
}

bool CLayoutWriter::Commit(std::string_view path) const {
    return plat::WriteFileAtomic(path, m_text.data(), m_text.size());
}

bool CLayoutReader::Open(std::string_view path) {
    Close();
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes, LAYOUT_FILE_MAX)) return false;
    OpenBytes(std::string(bytes.begin(), bytes.end()));
    return true;
}

void CLayoutReader::OpenBytes(std::string bytes) {
    m_data = std::move(bytes);
    m_pos = 0;
    m_open = true;
    MakeIndex();
}

void CLayoutReader::Close() {
    m_index.clear();
    m_data.clear();
    m_pos = 0;
    m_open = false;
}

// One pass over the tokens makes what each identifier's search from the top
// would meet: an identifier's token is one of its search's identifiers
// unless its search took it as the key after the one before, and that
// search then meets the pair with the token after.
void CLayoutReader::MakeIndex() {
    m_index.clear();
    // For the tokens "A A x", the first A sets its next turn to 2. The second, at 1, is recorded
    // as the key of pair (A, A) and then skipped as an identifier because 1 < 2.
    std::map<std::string_view, size_t> nextTaken;  // an identifier's next token its search takes
    std::string_view pending;                      // the identifier whose key comes next
    bool havePending = false;
    size_t n = 0;
    m_pos = 0;
    for (std::string_view word;; ++n) {
        const Token t = NextToken(&word);
        if (t == Token::kEnd) break;
        // emplace keeps the first of duplicate pairs. m_pos is already past the key here, so a
        // later ReadValue starts at the value.
        if (havePending && t == Token::kWord) m_index.emplace(std::make_pair(pending, word), m_pos);
        havePending = false;
        if (t != Token::kWord) continue;
        auto [taken, fresh] = nextTaken.emplace(word, n + 2);
        if (!fresh) {
            if (n < taken->second) continue;
            taken->second = n + 2;
        }
        pending = word;
        havePending = true;
    }
    m_pos = 0;
}

CLayoutReader::Token CLayoutReader::NextToken(std::string_view* word) {
    while (m_pos < m_data.size() && IsBlank(m_data[m_pos])) ++m_pos;
    if (m_pos >= m_data.size()) return Token::kEnd;
    const size_t start = m_pos;
    while (m_pos < m_data.size() && !IsBlank(m_data[m_pos])) ++m_pos;
    *word = std::string_view(m_data).substr(start, m_pos - start);
    return word->size() >= LAYOUT_TOKEN_SIZE ? Token::kTooLong : Token::kWord;
}

bool CLayoutReader::ReadValue(std::string* value) {
    std::string_view word;
    if (NextToken(&word) != Token::kWord) return false;
    value->assign(word);
    return true;
}

bool CLayoutReader::FindValue(std::string_view identifier, std::string_view key, std::string* value) {
    if (!m_open) return false;
    // Tokens used up by a failed try do no harm, since the index gives an absolute position.
    std::string_view first, second;
    if (NextToken(&first) == Token::kWord && first == identifier && NextToken(&second) == Token::kWord &&
        second == key)
        return ReadValue(value);
    const auto found = m_index.find(std::make_pair(identifier, key));
    if (found == m_index.end()) {
        m_pos = m_data.size();
        return false;
    }
    m_pos = found->second;
    return ReadValue(value);
}
