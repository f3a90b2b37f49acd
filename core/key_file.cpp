/*
 * Reads settings from token files and computes the value of formulas, two halves that share no
 * state. CKeyFile splits the file into tokens when it opens; the readers then answer from memory
 * through FindValue, whose m_next makes reads in file order cheap. EvaluateExpression passes a
 * formula through NormaliseSigns, Tokenise, Validate and ToPostfix and then runs the postfix list
 * on a stack of numbers. The order matters: ToPostfix reports no errors and relies on Validate
 * having accepted the tokens.
 */
#include "core/key_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/util.h"
#include "platform/paths.h"

// ---- Key readers ----

bool CKeyFile::Open(const char* path) {
    // Closing first also empties the tokens, so a failed or null open leaves nothing of the
    // previous file to be found.
    Close();
    if (!path) return false;
    m_file = plat::OpenFile(path, "rb");
    if (!m_file) return false;
    ReadTokens();
    return true;
}

void CKeyFile::Close() {
    if (m_file) fclose(m_file);
    m_file = nullptr;
    m_tokens.clear();
    m_first.clear();
    m_next = 0;
}

void CKeyFile::ReadTokens() {
    std::vector<char> bytes(MAX_KEY_FILE_BYTES);
    size_t size = 0;
    // fread may return less than asked, so reading goes on until it gives 0 (end or error) or the
    // buffer is full. A token that crosses the size limit is cut there.
    while (size < bytes.size()) {
        const size_t n = fread(bytes.data() + size, 1, bytes.size() - size, m_file);
        if (n == 0) break;
        size += n;
    }
    for (size_t at = 0; at < size;) {
        // The cast matters: isspace is undefined for negative values, which bytes above 127 have
        // where char is signed.
        if (isspace(uint8_t(bytes[at]))) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < size && !isspace(uint8_t(bytes[at]))) ++at;
        m_tokens.emplace_back(bytes.data() + start, std::min(at - start, MAX_KEY_TOKEN));
        // emplace leaves an existing entry alone, so the map holds the first position of a
        // repeated token. Values are indexed as well as keys.
        m_first.emplace(m_tokens.back(), m_tokens.size() - 1);
    }
    // The handle is left at the start, as it was opened.
    fseek(m_file, 0, SEEK_SET);
}

// The token at m_next is tried before the map, which lets repeated keys be read in turn: with the
// tokens A 1 A 2, reading A gives 1, then 2, then 1 again, as m_next has reached the end and the
// map leads back to the first A.
bool CKeyFile::FindValue(const char* key, std::string& value) {
    if (!m_file || !key) return false;
    size_t at = m_next;
    if (at >= m_tokens.size() || m_tokens[at] != key) {
        auto first = m_first.find(key);
        at = first == m_first.end() ? m_tokens.size() : first->second;
    }
    // This moves on a miss too: at is then the token count, so m_next becomes the end and the next
    // read goes through the map. A key that is the last token has no value and counts as a miss.
    m_next = std::min(at + 2, m_tokens.size());
    if (at + 1 >= m_tokens.size()) return false;
    value = m_tokens[at + 1];
    return true;
}

// The default serves only when the key or its value is absent. A value that is not a number goes
// through atoi and gives 0, not the default.
int CKeyFile::ReadIniInt(const char* key, uint8_t defaultValue) {
    std::string value;
    return FindValue(key, value) ? atoi(value.c_str()) : int(defaultValue);
}

int CKeyFile::ReadIniLong(const char* key, int32_t defaultValue) {
    std::string value;
    return FindValue(key, value) ? atoi(value.c_str()) : int(defaultValue);
}

float CKeyFile::ReadIniFloat(const char* key, float defaultValue) {
    std::string value;
    return FindValue(key, value) ? float(atof(value.c_str())) : defaultValue;
}

void CKeyFile::ReadIniString(const char* key, char* out, size_t capacity, const char* defaultValue) {
    // A capacity of 0 must stop here, since capacity - 1 below would wrap round to a huge size.
    if (!out || capacity == 0) return;
    CopyDbcsPrefix(ReadIniString(key, defaultValue).c_str(), capacity - 1, out, capacity);
}

std::string CKeyFile::ReadIniString(const char* key, const char* defaultValue) {
    std::string value;
    if (FindValue(key, value)) return value;
    return defaultValue ? std::string(defaultValue) : std::string();
}

// ---- Expression evaluator ----

namespace {

// The numbering matters: IsOperator tests the ranges T_ADD to T_MOD and T_EQ to T_OR, so a new
// operator must fall inside one of them, and T_END and T_NUMBER must stay between them.
enum TokenCode : int {
    T_ERROR = -1,
    T_OPEN = 0,
    T_CLOSE = 1,
    T_ADD = 2,
    T_SUB = 3,
    T_MUL = 4,
    T_DIV = 5,
    T_MOD = 6,
    T_END = 7,
    T_NUMBER = 8,
    T_EQ = 9,
    T_GT = 10,
    T_LT = 11,
    T_GE = 12,
    T_LE = 13,
    T_NE = 14,
    T_AND = 15,
    T_OR = 16,
};

struct Token {
    int code;
    double value = 0.0;
    bool valid = true;  // a number: false when a sign had no digits after it
};

// Points are not counted, so 1.2.3 is taken as one number, of which atof uses 1.2.
bool IsNumberChar(char c) {
    return isdigit(uint8_t(c)) || c == '.';
}

// The nearest character before pos that is not a space, or 0.
char PreviousNonSpace(const std::string& s, size_t pos) {
    while (pos > 0) {
        char c = s[--pos];
        if (c != ' ') return c;
    }
    return 0;
}

// Runs of signs collapse into one; a '+' that does not follow a number is dropped.
void NormaliseSigns(const char* formula, std::string& out) {
    out.clear();
    for (size_t i = 0; formula[i];) {
        // What lies between the signs goes over whole.
        const size_t run = std::strcspn(formula + i, "+-");
        out.append(formula + i, run);
        i += run;
        if (!formula[i]) break;
        int minus = 0;
        while (formula[i] == '+' || formula[i] == '-') minus += formula[i++] == '-';
        // Only the parity of the minus signs counts: 3--2 becomes 3+2 and 3+-2 becomes 3-2. Each
        // run of signs leaves at most one character, so the output is never longer than the
        // formula and fits the reserved space.
        if (minus % 2)
            out.push_back('-');
        else if (IsNumberChar(PreviousNonSpace(out, out.size())))
            out.push_back('+');
    }
}

// The run of digits and points at pos as a number (what follows it, an
// exponent among it, is not part of it).
double ReadNumber(const std::string& s, size_t& pos) {
    // pos is moved past the run for the caller. With no digits at pos it stays put and the result
    // is 0.
    size_t start = pos;
    while (pos < s.size() && IsNumberChar(s[pos])) ++pos;
    char digits[MAX_EXPRESSION + 1];
    const size_t length = std::min(pos - start, MAX_EXPRESSION);
    std::memcpy(digits, s.data() + start, length);
    digits[length] = 0;
    return atof(digits);
}

// Ends the list with T_END whatever the input. Only the space character is skipped; a tab becomes
// T_ERROR.
void Tokenise(const std::string& s, std::vector<Token>& tokens) {
    tokens.clear();
    size_t p = 0;
    for (;;) {
        while (p < s.size() && s[p] == ' ') ++p;
        if (p >= s.size()) {
            tokens.push_back({T_END});
            return;
        }
        char c = s[p];
        char next = p + 1 < s.size() ? s[p + 1] : 0;
        // Pairs are tried before single characters, or <= would be read as T_LT followed by a
        // stray =. A lone =, !, & or | matches nothing and ends as T_ERROR.
        static const struct {
            char a, b;
            int code;
        } kPairs[] = {{'!', '=', T_NE}, {'&', '&', T_AND}, {'|', '|', T_OR},
                      {'=', '=', T_EQ}, {'<', '=', T_LE},  {'>', '=', T_GE}};
        bool paired = false;
        for (const auto& pair : kPairs) {
            if (c == pair.a && next == pair.b) {
                tokens.push_back({pair.code});
                p += 2;
                paired = true;
                break;
            }
        }
        if (paired) continue;
        switch (c) {
            case '(':
                tokens.push_back({T_OPEN});
                ++p;
                continue;
            case ')':
                tokens.push_back({T_CLOSE});
                ++p;
                continue;
            case '+':
                tokens.push_back({T_ADD});
                ++p;
                continue;
            case '*':
                tokens.push_back({T_MUL});
                ++p;
                continue;
            case '/':
                tokens.push_back({T_DIV});
                ++p;
                continue;
            case '%':
                tokens.push_back({T_MOD});
                ++p;
                continue;
            case '>':
                tokens.push_back({T_GT});
                ++p;
                continue;
            case '<':
                tokens.push_back({T_LT});
                ++p;
                continue;
            default:
                break;
        }
        if (c == '-') {
            // NormaliseSigns joins only adjacent signs, so those parted by spaces are counted
            // here: 2 - -3 has two minuses, becomes T_ADD and gives 5.
            size_t q = p + 1;
            int minus = 1;
            while (q < s.size() && (s[q] == '-' || s[q] == '+' || s[q] == ' ')) minus += s[q++] == '-';
            if (IsNumberChar(PreviousNonSpace(s, p))) {
                // Binary: the signs become one operator, and a number must follow.
                if (q < s.size() && IsNumberChar(s[q]))
                    tokens.push_back({minus % 2 ? T_SUB : T_ADD});
                else
                    tokens.push_back({T_ERROR});
                p = q;
            } else {
                // Unary: the signs belong to the number that follows.
                Token number{T_NUMBER};
                number.valid = q < s.size() && IsNumberChar(s[q]);
                // p must be on the first digit before ReadNumber, which reads from p and advances
                // it.
                p = q;
                double v = ReadNumber(s, p);
                number.value = minus % 2 ? -v : v;
                tokens.push_back(number);
            }
            continue;
        }
        if (IsNumberChar(c)) {
            Token number{T_NUMBER};
            number.value = ReadNumber(s, p);
            tokens.push_back(number);
            continue;
        }
        // Scanning goes on after a bad character; Validate turns the token into EXPR_BAD_CHAR.
        tokens.push_back({T_ERROR});
        ++p;
    }
}

bool IsOperator(int code) {
    return (code >= T_ADD && code <= T_MOD) || (code >= T_EQ && code <= T_OR);
}

// Walks the tokens with two states, operand expected or operand just finished. Bad characters are
// looked for first, so they win over other errors. An empty formula meets T_END while an operand
// is expected and gives EXPR_SYNTAX, while (1 ends with depth 1 and gives EXPR_UNBALANCED.
uint32_t Validate(const std::vector<Token>& tokens) {
    for (const Token& t : tokens)
        if (t.code == T_ERROR) return EXPR_BAD_CHAR;
    bool expectOperand = true;
    int depth = 0;
    for (const Token& t : tokens) {
        if (expectOperand) {
            if (t.code == T_NUMBER) {
                if (!t.valid) return EXPR_SYNTAX;
                expectOperand = false;
            } else if (t.code == T_OPEN) {
                ++depth;
            } else {
                return EXPR_SYNTAX;
            }
        } else if (t.code == T_CLOSE) {
            if (--depth < 0) return EXPR_UNBALANCED;
        } else if (IsOperator(t.code)) {
            expectOperand = true;
        } else if (t.code == T_END) {
            break;
        } else {
            return EXPR_SYNTAX;
        }
    }
    return depth != 0 ? EXPR_UNBALANCED : EXPR_OK;
}

// Only the order of the values counts. && and || share a level and so run left to right, unlike in
// C: 1||0&&0 is (1||0)&&0, which is 0.
int Precedence(int code) {
    switch (code) {
        case T_MUL:
        case T_DIV:
        case T_MOD:
            return 13;
        case T_ADD:
        case T_SUB:
            return 12;
        case T_AND:
        case T_OR:
            return 8;
        case T_OPEN:
            return 0;  // on the stack
        default:
            return 10;  // comparisons
    }
}

// Operators wait on the stack until one that binds no tighter arrives: 2+3*4 becomes 2 3 4 * +.
// The >= makes equal levels group from the left, so 8-3-2 becomes 8 3 - 2 - and gives 3. An open
// parenthesis has level 0, so no operator pops past it.
void ToPostfix(const std::vector<Token>& tokens, std::vector<Token>& out, std::vector<Token>& stack) {
    out.clear();
    stack.clear();
    for (const Token& t : tokens) {
        if (t.code == T_NUMBER) {
            out.push_back(t);
        } else if (t.code == T_OPEN) {
            stack.push_back(t);
        } else if (t.code == T_CLOSE) {
            while (!stack.empty() && stack.back().code != T_OPEN) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            if (!stack.empty()) stack.pop_back();
        } else if (t.code == T_END) {
            break;
        } else {
            while (!stack.empty() && Precedence(stack.back().code) >= Precedence(t.code)) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(t);
        }
    }
    while (!stack.empty()) {
        out.push_back(stack.back());
        stack.pop_back();
    }
}

double Apply(int code, double a, double b) {
    // Stands in for a divisor of exactly 0, so 1/0 gives about 1000000 instead of infinity, and %
    // avoids the NaN that fmod gives for 0.
    const double kTinyDivisor = double(0.000001f);
    switch (code) {
        case T_ADD:
            return a + b;
        case T_SUB:
            return a - b;
        case T_MUL:
            return a * b;
        case T_DIV:
            return a / (b == 0.0 ? kTinyDivisor : b);
        case T_MOD:
            return fmod(a, b == 0.0 ? kTinyDivisor : b);
        // Comparisons and logic give 1.0 or 0.0, so their results can be used in further
        // arithmetic.
        case T_EQ:
            return a == b;
        case T_NE:
            return a != b;
        case T_GT:
            return a > b;
        case T_LT:
            return a < b;
        case T_GE:
            return a >= b;
        case T_LE:
            return a <= b;
        case T_AND:
            return a != 0.0 && b != 0.0;
        case T_OR:
            return a != 0.0 || b != 0.0;
        default:
            return 0.0;
    }
}

}  // namespace

uint32_t EvaluateExpression(const char* formula, double* result) {
    if (!formula || strlen(formula) > MAX_EXPRESSION) return EXPR_SYNTAX;
    // Scripts evaluate a formula for every expression they run: the working
    // lists are kept from call to call (and emptied by each step) instead of
    // being made afresh, with room from the first call for the longest
    // formula (a token at most for each character, and the end), so that
    // no later call allocates.
    thread_local std::string normalised;
    // One set per thread, so concurrent calls do not disturb each other. operators is the working
    // stack of ToPostfix; the stack of doubles below serves the evaluation.
    thread_local std::vector<Token> tokens, postfix, operators;
    thread_local std::vector<double> stack;
    if (normalised.capacity() < MAX_EXPRESSION) {
        normalised.reserve(MAX_EXPRESSION);
        for (std::vector<Token>* list : {&tokens, &postfix, &operators}) list->reserve(MAX_EXPRESSION + 1);
        stack.reserve(MAX_EXPRESSION + 1);
    }
    NormaliseSigns(formula, normalised);
    Tokenise(normalised, tokens);
    uint32_t status = Validate(tokens);
    if (status != EXPR_OK) return status;
    ToPostfix(tokens, postfix, operators);
    // The result of the previous successful call is still on the stack and would spoil the size
    // check at the end.
    stack.clear();
    for (const Token& t : postfix) {
        if (t.code == T_NUMBER) {
            stack.push_back(t.value);
            continue;
        }
        if (stack.size() < 2) return EXPR_SYNTAX;  // cannot happen after validation
        // The right operand was pushed last: for 8-3, b is 3 and the 8 left on top is overwritten
        // with 5. Each operator thus shrinks the stack by one, and a valid formula ends with one
        // value.
        double b = stack.back();
        stack.pop_back();
        stack.back() = Apply(t.code, stack.back(), b);
    }
    if (stack.size() != 1) return EXPR_SYNTAX;
    if (result) *result = stack.back();
    return EXPR_OK;
}
