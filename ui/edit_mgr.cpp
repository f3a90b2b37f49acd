/*
 * Puts one hidden CImeEdit behind plain calls that edit boxes can use. Init has to succeed first:
 * it makes the control, registers the hot keys and empties the text. Until then, or after a
 * failure, setters leave the control alone and getters answer with 0, false, an empty string or a
 * null list. Text travels from the control into m_text, whose pointer is handed out. Measuring
 * text and finding trail bytes need no control, and SetImeRect remembers the last rectangle so
 * that repeated calls cost nothing.
 */
#include "ui/edit_mgr.h"

#include <algorithm>
#include <cstring>

#include "core/frame_hooks.h"
#include "core/main_window.h"
#include "platform/codepage.h"
#include "platform/edit_control.h"

CEditMgr* g_pEditMgr = nullptr;

CEditMgr::CEditMgr() = default;

CEditMgr::~CEditMgr() = default;

bool CEditMgr::Init(plat::WindowHandle mainWindow, plat::WindowProc proc) {
    m_mainWindow = mainWindow;
    m_multiLine = 0;
    m_imeRect = ImeRect{-1, -1, -1, -1};
    m_pEdit = std::make_unique<CImeEdit>();
    if (!m_pEdit->Create(mainWindow, proc)) {
        m_pEdit.reset();
        return false;
    }
    m_pEdit->SetMultiLine(false, 0, 0, false);
    // The keys can only be registered once Create has succeeded, because it starts by dropping the
    // callbacks the control held.
    for (const CHotkey& hotkey : g_hotkeys) m_pEdit->RegisterKey(hotkey.m_key, hotkey.m_callback);
    m_pEdit->SetText("");
    return true;
}

void CEditMgr::SetText(const char* text) {
    if (m_pEdit) m_pEdit->SetText(text);
}

void CEditMgr::ClearText() {
    SetText("");
}

// The pointer leads into m_text and holds until the next GetText; GetTextLength calls GetText too,
// so it also replaces the text.
const char* CEditMgr::GetText() {
    m_text = m_pEdit ? m_pEdit->GetText() : std::string();
    return m_text.c_str();
}

uint32_t CEditMgr::GetTextLength() {
    return uint32_t(std::strlen(GetText()));
}

int32_t CEditMgr::GetCaret() {
    int32_t caret = 0;
    if (m_pEdit) m_pEdit->GetSelection(&caret, nullptr, nullptr, nullptr);
    return caret;
}

int32_t CEditMgr::GetSelectionStart() {
    int32_t start = 0;
    if (m_pEdit) m_pEdit->GetSelection(nullptr, &start, nullptr, nullptr);
    return start;
}

int32_t CEditMgr::GetSelectionEnd() {
    int32_t end = 0;
    if (m_pEdit) m_pEdit->GetSelection(nullptr, nullptr, &end, nullptr);
    return end;
}

int32_t CEditMgr::GetCompositionCursor() {
    return m_pEdit ? m_pEdit->GetCompositionCursor() : 0;
}

void CEditMgr::SetInputFocus(bool focus) {
    if (focus) {
        if (m_pEdit) m_pEdit->SetFocus();
    } else if (m_mainWindow) {
        plat::SetFocus(m_mainWindow);
    }
}

void CEditMgr::SetLimit(uint32_t limit) {
    if (m_pEdit) m_pEdit->SetLimit(limit, true);
}

void CEditMgr::SetNumbersOnly(bool on) {
    if (m_pEdit) m_pEdit->SetNumbersOnly(on, true);
}

void CEditMgr::SetMultiLine(uint32_t columns, uint32_t lines) {
    m_multiLine = columns != 0;
    if (m_pEdit) m_pEdit->SetMultiLine(columns != 0, columns, lines, true);
}

void CEditMgr::SetPassword(bool on) {
    if (m_pEdit) m_pEdit->SetPassword(on);
}

void CEditMgr::EnableIme(bool on) {
    // Whatever the input language: a password box gets no compositions.
    if (!m_pEdit) return;
    plat::ImmSetConversionStatus(m_pEdit->GetWindow(),
                                 on ? plat::IME_CMODE_NATIVE : plat::IME_CMODE_ALPHANUMERIC,
                                 plat::IME_SMODE_AUTOMATIC);
    // Both masks are 0, so no mode is changed here; the call only rereads the status into the
    // control's symbol and full-shape flags.
    m_pEdit->UpdateConversion(m_pEdit->GetWindow(), false, 0, 0);
}

bool CEditMgr::IsMultiLine() {
    return m_pEdit ? m_pEdit->IsMultiLine() : m_multiLine != 0;
}

bool CEditMgr::IsComposing() {
    return m_pEdit && m_pEdit->IsComposing();
}

const char* CEditMgr::GetImeName() {
    return m_pEdit ? m_pEdit->GetImeName().c_str() : "";
}

const char* CEditMgr::GetCompositionString() {
    return m_pEdit ? m_pEdit->GetCompositionString().c_str() : "";
}

const char* CEditMgr::GetReadingString() {
    return m_pEdit ? m_pEdit->GetReadingString().c_str() : "";
}

const plat::ImeCandidateList* CEditMgr::GetCandidateList() {
    return m_pEdit ? m_pEdit->GetCandidateList() : nullptr;
}

int32_t CEditMgr::GetTextWidth(const char* text, uint32_t length, plat::HFONT font) {
    if (!text || !*text) return 0;
    // A length past the end is cut to the text: "abc" with length 10 measures 3 bytes.
    const size_t n = std::min<size_t>(length, std::strlen(text));
    return plat::GetTextExtent(font ? font : m_defaultFont, text, n);
}

// Walks from the start because a byte alone does not tell its role: a second byte may have the
// value of a lead byte or a letter. For a double-byte character followed by "a", index 1 gives
// true and index 2 false. A lead byte at the very end counts as a single byte.
bool CEditMgr::IsTrailByte(const char* text, int32_t index) {
    if (!text || index < 1) return false;
    const size_t at = size_t(index);
    if (at >= std::strlen(text)) return false;
    size_t i = 0;
    while (i < at) {
        const bool lead = plat::IsDBCSLeadByte(uint8_t(text[i])) && text[i + 1] != '\0';
        if (lead && i + 1 == at) return true;
        i += lead ? 2 : 1;
    }
    return false;
}

void CEditMgr::SetImeRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The caret is placed on the drawn picture; the system puts its
    // composition window in the window's pixels (the way in's picture is
    // stretched over a larger window).
    int32_t right = x + width, bottom = y + height;
    if (IFrameDisplay* display = GetFrameDisplay()) {
        display->PictureToWindow(&x, &y);
        display->PictureToWindow(&right, &bottom);
    }
    // Both corners were converted, so the size scales with the place: at twice the size, x 10 and
    // width 6 become x 20 and width 12.
    const ImeRect rect{x, y, right - x, bottom - y};
    if (rect == m_imeRect) return;
    m_imeRect = rect;
    plat::SetImeRect(rect.x, rect.y, rect.width, rect.height);
}
