/*
 * Wraps a platform edit control and keeps the input method's state beside it. The control holds
 * the raw text; GetText cuts and filters a copy of it, while caret and selection are read from the
 * control itself. Window messages enter through WndProc, which runs key callbacks, enforces the
 * line limit and passes composition and candidate messages to OnComposition and OnCandidates;
 * these fill the members that the getters hand out for drawing. Create comes before the rest, and
 * keys are registered after it, because Create begins with Destroy.
 */
#include "ui/ime_edit.h"

#include <algorithm>

#include "core/util.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"

int32_t InputLanguageOfCodePage(unsigned codePage) {
    switch (codePage) {
        case plat::CP_SHIFT_JIS:
            return IME_LANG_JAPANESE;
        case plat::CP_KOREAN:
            return IME_LANG_KOREAN;
        default:
            return IME_LANG_OTHER;
    }
}

// Reads like a number parser but keeps the digits as text, so the length cannot overflow. Leading
// blanks, a plus sign and leading zeros go, and reading stops at the first other character: "
// +007x" gives "7" and "-012" gives "-12". Without a digit left the result is empty, which also
// holds for "0" and "-0".
std::string NumberOnlyText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    std::string digits;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
    if (digits.empty()) return {};
    return negative ? "-" + digits : digits;
}

// A double-byte character is dropped whole, since its second byte may lie in the range of the
// letters and would otherwise slip through as one.
std::string AlphanumericOnly(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (plat::IsDBCSLeadByte(c)) {
            ++i;  // with its second byte
            continue;
        }
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += char(c);
    }
    return out;
}

CImeEdit::CImeEdit() : m_inputLanguage(InputLanguageOfCodePage(plat::GetACP())) {}

CImeEdit::~CImeEdit() {
    Destroy();
}

bool CImeEdit::Create(plat::WindowHandle parent, plat::WindowProc proc) {
    // Makes a repeated Create replace the old control. The key callbacks go with it and must be
    // registered again.
    Destroy();
    m_window = plat::CreateEditControl(parent);
    if (!m_window) return false;
    // Without a procedure in front the editing runs alone.
    m_previousProc = plat::SetWindowProc(m_window, proc);
    m_inputLanguage = InputLanguageOfCodePage(plat::GetACP());
    plat::SetWindowText(m_window, "");
    SetLimit(IME_EDIT_DEFAULT_LIMIT, false);
    return true;
}

// Can be called repeatedly: with m_window null only the state is cleared again, so Create and the
// destructor need no check of their own.
void CImeEdit::Destroy() {
    m_hasCandidates = false;
    m_candidateBuffer = plat::ImeCandidateList{};
    m_candidates.clear();
    m_keyCallbacks.clear();
    if (m_window) plat::DestroyWindow(m_window);
    m_window = nullptr;
    m_previousProc = nullptr;
    m_composing = 0;
}

void CImeEdit::SetText(const char* text) {
    std::string value = text ? text : "";
    // Only a text without any number is refused, such as "abc" or "000"; "007" goes in as it
    // stands and GetText reads it back as "7".
    if (m_numbersOnly && !value.empty() && NumberOnlyText(value).empty()) value.clear();
    plat::SetWindowText(m_window, value);
    MoveCaret(false);
}

// The returned reference is to m_text, which the next call overwrites. The control keeps its own
// text when the copy is cut or filtered, so caret and selection offsets count in the control's
// text and may lie past the end of this one.
const std::string& CImeEdit::GetText() {
    const std::string raw = plat::GetWindowText(m_window);
    m_text.assign(raw, 0, plat::DbcsPrefixLength(raw, size_t(m_limit) + 1));
    if (m_numbersOnly && !m_text.empty()) {
        m_text = NumberOnlyText(m_text);
        // Nothing numeric is left, so the control is emptied too and does not keep characters that
        // the caller never sees.
        if (m_text.empty()) plat::SetWindowText(m_window, "");
    }
    if (m_alphanumericFilter) m_text = AlphanumericOnly(m_text);
    return m_text;
}

void CImeEdit::SetSelection(int32_t start, int32_t end) {
    plat::EditSetSelection(m_window, start, end);
    // Read back so that the members hold what the control took, not what was asked for.
    plat::EditGetSelection(m_window, &m_selectionStart, &m_selectionEnd, &m_caret);
}

// Any pointer may be null. The composition cursor is the one OnComposition stored; the other
// values are fetched from the control now.
void CImeEdit::GetSelection(int32_t* caret, int32_t* start, int32_t* end, int32_t* compositionCursor) {
    plat::EditGetSelection(m_window, &m_selectionStart, &m_selectionEnd, &m_caret);
    if (caret) *caret = m_caret;
    if (start) *start = m_selectionStart;
    if (end) *end = m_selectionEnd;
    if (compositionCursor) *compositionCursor = m_compositionCursor;
}

void CImeEdit::MoveCaret(bool home) {
    // Straight to the place: a key message would extend the selection while Shift is held.
    const int32_t at = home ? 0 : int32_t(plat::GetWindowText(m_window).size());
    SetSelection(at, at);
}

bool CImeEdit::SetFocus() {
    if (!m_window) return false;
    if (plat::GetFocus() != m_window) plat::SetFocus(m_window);
    // Asks again instead of assuming success, so the result tells whether the control really has
    // the focus.
    return plat::GetFocus() == m_window;
}

void CImeEdit::SetNumbersOnly(bool on, bool clear) {
    if (clear) plat::SetWindowText(m_window, "");
    // The flag makes SetText and GetText treat the text as a number; the style below is the
    // control's own part of the mode, and the two are switched together.
    m_numbersOnly = on;
    const uint32_t style = plat::EditGetStyle(m_window);
    plat::EditSetStyle(m_window, on ? style | plat::ES_NUMBER : style & ~uint32_t(plat::ES_NUMBER));
}

void CImeEdit::SetPassword(bool on) {
    const uint32_t style = plat::EditGetStyle(m_window);
    plat::EditSetStyle(m_window, on ? style | plat::ES_PASSWORD : style & ~uint32_t(plat::ES_PASSWORD));
}

void CImeEdit::SetLimit(uint32_t limit, bool clear) {
    if (clear) plat::SetWindowText(m_window, "");
    // Kept here as well as in the control because GetText cuts its copy by m_limit.
    m_limit = limit;
    plat::EditSetLimit(m_window, limit);
}

void CImeEdit::SetMultiLine(bool on, uint32_t columns, uint32_t lines, bool clear) {
    const uint32_t style = plat::EditGetStyle(m_window);
    if (!on) {
        m_multiLine = 0;
        plat::EditSetStyle(m_window, style & ~uint32_t(plat::ES_MULTILINE));
        return;
    }
    if (clear) plat::SetWindowText(m_window, "");
    // Room for a CR LF between lines; no lines take nothing.
    const uint64_t bytes = lines == 0 ? 0 : (uint64_t(columns) + 2) * lines - 2;
    // 20 columns and 3 lines give (20 + 2) * 3 - 2 = 64 bytes: three full lines and two line
    // breaks. The product is made in 64 bits and capped, so large values cannot wrap to a small
    // limit.
    SetLimit(uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)), false);
    m_columns = columns;
    m_lines = lines;
    m_multiLine = 1;
    plat::EditSetStyle(m_window, style | plat::ES_MULTILINE);
}

void CImeEdit::AttachIme(bool attach) {
    plat::ImmAssociateContext(m_window, attach);
}

void CImeEdit::SetNativeMode() {
    if (m_inputLanguage == IME_LANG_JAPANESE) return;
    plat::ImmSetConversionStatus(m_window, plat::IME_CMODE_NATIVE, plat::IME_SMODE_AUTOMATIC);
    UpdateConversion(m_window, false, 0, 0);
}

// Switches the input method to alphanumeric input and stores the filter that GetText applies. For
// Japanese it returns before both, so the filter keeps its earlier value.
void CImeEdit::SetImeOpen(uint8_t filter) {
    if (m_inputLanguage == IME_LANG_JAPANESE) return;
    m_alphanumericFilter = filter;
    plat::ImmSetConversionStatus(m_window, plat::IME_CMODE_ALPHANUMERIC, plat::IME_SMODE_AUTOMATIC);
    UpdateConversion(m_window, false, 0, 0);
}

// The masks name the bits to turn on (set) or off; other bits stay as they are. With both masks 0
// the status is only read, which is how the other methods refresh the two flags.
void CImeEdit::UpdateConversion(plat::WindowHandle window, bool set, uint32_t conversion, uint32_t sentence) {
    uint32_t conv = 0, sent = 0;
    plat::ImmGetConversionStatus(window, &conv, &sent);
    if (conversion || sentence) {
        if (set) {
            conv |= conversion;
            sent |= sentence;
        } else {
            conv &= ~conversion;
            sent &= ~sentence;
        }
        plat::ImmSetConversionStatus(window, conv, sent);
        // Read again so that the flags below follow the mode actually in force after the change.
        plat::ImmGetConversionStatus(window, &conv, &sent);
    }
    m_symbolMode = (conv & plat::IME_CMODE_SYMBOL) != 0;
    m_fullShape = (conv & plat::IME_CMODE_FULLSHAPE) != 0;
}

// The pointer leads to the member buffer, which later input method messages refill or empty, so it
// should be fetched anew for each use.
const plat::ImeCandidateList* CImeEdit::GetCandidateList() const {
    return m_hasCandidates && !m_candidateBuffer.candidates.empty() ? &m_candidateBuffer : nullptr;
}

void CImeEdit::RegisterKey(uint32_t virtualKey, KeyCallback callback) {
    m_keyCallbacks[virtualKey] = callback;
}

// The phase is 1 for key down and 2 for key up. A key without a callback, or with a null one,
// gives 0.
int CImeEdit::RunKey(uint32_t virtualKey, int phase) {
    auto it = m_keyCallbacks.find(virtualKey);
    return it != m_keyCallbacks.end() && it->second ? it->second(phase) : 0;
}

plat::LResult CImeEdit::CallPreviousProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                         plat::LParam lParam) {
    return plat::CallWindowProc(m_previousProc, window, message, wParam, lParam);
}

bool CImeEdit::OnInputLanguageChange() {
    // The input method comes with the code page; it has no name of its own here.
    m_inputLanguage = InputLanguageOfCodePage(plat::GetACP());
    m_imeName.clear();
    UpdateConversion(m_window, false, 0, 0);
    return false;
}

void CImeEdit::OnComposition(uint32_t changes) {
    m_hasCandidates = false;
    m_candidateBuffer = plat::ImeCandidateList{};
    // A result ends the composition and no flags at all mean it was cancelled; either way nothing
    // remains to be shown at the caret.
    if (changes == 0 || (changes & plat::GCS_RESULTSTR)) {
        m_composition.clear();
        m_reading.clear();
        m_compositionCursor = 0;
        return;
    }
    // Only the parts flagged in changes are taken over below; the others keep what earlier
    // messages brought.
    plat::ImeComposition comp;
    plat::ImeGetComposition(m_window, &comp);
    // Korean too: the composition is shown at the caret, nothing else would show it.
    if (changes & plat::GCS_COMPSTR)
        m_composition.assign(comp.text, 0, plat::DbcsPrefixLength(comp.text, IME_COMPOSITION_MAX));
    // Follows the text's assignment because the text may have been cut: a cursor of 12 over 10
    // remaining bytes becomes 10.
    if (changes & plat::GCS_CURSORPOS)
        m_compositionCursor = std::clamp(comp.cursor, 0, int32_t(m_composition.size()));
    if (changes & plat::GCS_DELTASTART) m_deltaStart = comp.deltaStart;
    if (changes & plat::GCS_COMPREADSTR)
        m_reading.assign(comp.reading, 0, plat::DbcsPrefixLength(comp.reading, IME_COMPOSITION_MAX));
    // A reading equal to the composition would only show the same text twice.
    if (m_reading == m_composition) m_reading.clear();
}

void CImeEdit::OnCandidates() {
    m_hasCandidates = plat::ImeGetCandidateList(m_window, &m_candidateBuffer);
    m_candidates.clear();
    if (!m_hasCandidates) return;
    // A reference, so the page start set below also reaches the callers of GetCandidateList.
    plat::ImeCandidateList& list = m_candidateBuffer;
    const uint32_t count = uint32_t(list.candidates.size());
    const uint32_t page = list.pageSize ? list.pageSize : IME_DEFAULT_PAGE_SIZE;
    // For these languages the page start is worked out from the selection: selection 13 with pages
    // of 9 gives 13 / 9 * 9 = 9.
    if (m_inputLanguage == IME_LANG_JAPANESE || m_inputLanguage == IME_LANG_SIMPLIFIED_CHINESE)
        list.pageStart = list.selection / page * page;
    // The last page may be short: 12 candidates from start 9 give three entries, numbered 1 to 3.
    for (uint32_t i = list.pageStart; i < count && i - list.pageStart < page; ++i)
        m_candidates.push_back(Candidate{int32_t(i - list.pageStart + 1), list.candidates[i]});
}

bool CImeEdit::LineLimitReached(uint8_t character) {
    // Control characters (the clipboard keys among them) add no text.
    if (character < 32 && character != plat::VK_RETURN) return false;
    const std::string text = plat::GetWindowText(m_window);
    uint32_t counted = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find("\r\n", start);
        const size_t length = (end == std::string::npos ? text.size() : end) - start;
        // Each line counts once, plus once for each full run of columns in it: 45 bytes at 20
        // columns count 3, and exactly 20 count 2. An empty line, such as the one after a final CR
        // LF, counts 1. With no columns set, wrapping is ignored, which also avoids a division by
        // zero.
        counted += 1 + (m_columns ? uint32_t(length / m_columns) : 0);
        if (counted >= m_lines) return true;
        if (end == std::string::npos) break;
        start = end + 2;
    }
    // Enter would bring the count up to m_lines, where the loop refuses everything. With m_lines 3
    // and a count of 2, letters still pass and Enter does not.
    return counted + 1 == m_lines && character == plat::VK_RETURN;
}

bool CImeEdit::WndProc(plat::WindowHandle, uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    switch (message) {
        case plat::WM_INPUTLANGCHANGE:
            return OnInputLanguageChange();
        case plat::WM_KEYDOWN:
            // The callback's result is ignored, so a registered key gets the same answer, false,
            // as any other.
            RunKey(uint32_t(wParam), 1);
            return false;
        case plat::WM_KEYUP:
            RunKey(uint32_t(wParam), 2);
            return false;
        case plat::WM_CHAR:
            // Backspace is exempt, otherwise a text that has reached its line limit could not be
            // shortened with it.
            return m_multiLine && wParam != plat::VK_BACK && LineLimitReached(uint8_t(wParam));
        case plat::WM_IME_STARTCOMPOSITION:
            m_composing = 1;
            return !m_nativeImeWindows;
        case plat::WM_IME_ENDCOMPOSITION:
            m_composing = 0;
            return false;
        case plat::WM_IME_COMPOSITION:
            OnComposition(uint32_t(lParam));
            return false;
        case plat::WM_IME_NOTIFY:
            switch (wParam) {
                case plat::IMN_CHANGECANDIDATE:
                case plat::IMN_OPENCANDIDATE:
                    OnCandidates();
                    // True only while the native windows are off, as for the start of a
                    // composition; the candidates are kept in either case.
                    return !m_nativeImeWindows;
                case plat::IMN_CLOSECANDIDATE:
                case plat::IMN_SETCOMPOSITIONWINDOW:
                    // All three are reset together, so neither GetCandidateList nor the numbered
                    // page keeps a list that has closed.
                    m_hasCandidates = false;
                    m_candidateBuffer = plat::ImeCandidateList{};
                    m_candidates.clear();
                    return false;
                case plat::IMN_SETCONVERSIONMODE:
                    UpdateConversion(m_window, false, 0, 0);
                    return false;
                default:
                    return false;
            }
        default:
            return false;
    }
}

void DisableImeForWindow(bool on, plat::WindowHandle window) {
    plat::ImmAssociateContext(window, on);
}
