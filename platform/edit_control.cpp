/*
 * Keeps edit controls for the main window in memory: their double-byte text, selection, focus and
 * input method. Key and character messages reach EditProc, or the procedure put in its place,
 * which finds the control by its handle and edits the text. The functions at the end take UTF-8
 * from the window system: typed text is queued as WM_CHAR bytes, while compositions and candidate
 * lists are stored in the focused control and announced by a message, so a handler reads the
 * stored state back through the ImeGet functions. Moving the focus ends a composition and switches
 * the window system's text input on or off.
 */
#include "platform/edit_control.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/window_native.h"

namespace plat {
namespace {

// Counted in bytes, as Insert compares it with byte sizes: a double-byte character uses two and a
// line break two.
constexpr uint32_t kDefaultLimit = 260;

// The input method of one window.
struct ImeContext {
    // With these defaults ImeOn is true, so a new control takes compositions and double-byte
    // characters until it is detached or switched out of native mode.
    bool attached = true;
    uint32_t conversion = IME_CMODE_NATIVE;
    uint32_t sentence = IME_SMODE_AUTOMATIC;
};

// Positions are byte offsets into text and should lie on character boundaries, with CR LF as one
// character. The anchor may lie on either side of the caret; when they are equal nothing is
// selected.
struct EditControl {
    WindowProc proc = nullptr;
    std::string text;
    uint32_t limit = kDefaultLimit;
    uint32_t style = 0;
    // The selection runs between the anchor and the caret.
    size_t anchor = 0;
    size_t caret = 0;
    // -1 when none waits, else 0 to 255. It lives from one WM_CHAR to the next and is dropped when
    // the focus leaves or the text is replaced, so it can't pair with an unrelated byte.
    int pendingLead = -1;  // the lead byte of a double-byte character on its way
    ImeContext ime;
    bool composing = false;
    ImeComposition composition;
    bool candidatesOpen = false;
    ImeCandidateList candidates;
};

std::map<WindowHandle, EditControl> g_edits;
// The input method of windows that are not edit controls (the main window).
std::map<WindowHandle, ImeContext> g_windowIme;
WindowHandle g_focus = nullptr;  // an edit control, or null: the main window
// Mirrors what the window system was last told, so that SetTextInput passes on changes only.
bool g_textInput = false;

EditControl* Find(WindowHandle window) {
    auto it = g_edits.find(window);
    return it == g_edits.end() ? nullptr : &it->second;
}

// An edit control carries its own context. The main window's is made with the defaults when first
// asked for; other handles have none and give null.
ImeContext* FindIme(WindowHandle window) {
    if (EditControl* edit = Find(window)) return &edit->ime;
    if (!window || window != GetMainWindow()) return nullptr;
    return &g_windowIme[window];
}

bool ImeOn(const ImeContext& ime) {
    return ime.attached && (ime.conversion & IME_CMODE_NATIVE) != 0;
}

// ---- Characters of the text ----

bool IsCrLfAt(const std::string& text, size_t pos) {
    return pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n';
}

// CharNextA works on zero-terminated text and does not step past the terminator, so a zero byte
// inside the text would stall Boundary's loop. SetWindowText cuts the text at a zero and OnChar
// refuses one.
size_t NextChar(const std::string& text, size_t pos) {
    if (pos >= text.size()) return text.size();
    if (IsCrLfAt(text, pos)) return pos + 2;
    return size_t(CharNextA(text.c_str() + pos) - text.c_str());
}

// A trail byte can have the value of a lead byte, so the byte before pos does not tell where its
// character starts. CharPrevA is therefore given the start of the text as well.
size_t PrevChar(const std::string& text, size_t pos) {
    if (pos == 0) return 0;
    if (pos >= 2 && IsCrLfAt(text, pos - 2)) return pos - 2;
    return size_t(CharPrevA(text.c_str(), text.c_str() + pos) - text.c_str());
}

// The character boundary at or before pos.
size_t Boundary(const std::string& text, size_t pos) {
    // Walks from the start, because a byte in the middle can't be told apart as lead or trail. In
    // "a\r\nb" position 2 lies inside the line break: the walk goes from 0 to 1, the next step
    // would reach 3, and the result is 1.
    pos = std::min(pos, text.size());
    size_t at = 0;
    while (at < pos) {
        size_t next = NextChar(text, at);
        if (next > pos) break;
        at = next;
    }
    return at;
}

// Searching from pos - 2 finds a break that ends at or before pos. In "ab\r\ncd" positions 4 and 5
// both find the break at 2 and give 4; position 2, in front of the break, gives 0.
size_t LineStart(const std::string& text, size_t pos) {
    size_t crlf = pos >= 2 ? text.rfind("\r\n", pos - 2) : std::string::npos;
    return crlf == std::string::npos ? 0 : crlf + 2;
}

// Gives the position of the CR, so the caret at a line's end stands before the break. A result
// equal to the text size means there is no further line.
size_t LineEnd(const std::string& text, size_t pos) {
    size_t crlf = text.find("\r\n", pos);
    return crlf == std::string::npos ? text.size() : crlf;
}

bool IsMultiLine(const EditControl& edit) {
    return (edit.style & ES_MULTILINE) != 0;
}

// ---- Editing ----

std::pair<size_t, size_t> Selection(const EditControl& edit) {
    return {std::min(edit.anchor, edit.caret), std::max(edit.anchor, edit.caret)};
}

// With extend the anchor stays and the selection grows or shrinks to the caret; without it the
// selection collapses.
void PlaceCaret(EditControl& edit, size_t pos, bool extend) {
    edit.caret = pos;
    if (!extend) edit.anchor = pos;
}

// Replaces the selection with the bytes. What does not fit the limit is
// refused whole, or with `partial` cut between characters to what fits.
bool Insert(EditControl& edit, std::string_view bytes, bool partial) {
    auto [lo, hi] = Selection(edit);
    // The selected bytes are about to go, so their space counts as free: with limit 10, 9 bytes of
    // text and 4 selected, 5 are kept and 5 more fit.
    const size_t kept = edit.text.size() - (hi - lo);
    // The text can be longer than the limit, since EditSetLimit and SetWindowText don't shorten
    // it. The test keeps the unsigned subtraction from wrapping to a huge room.
    const size_t room = edit.limit > kept ? edit.limit - kept : 0;
    if (bytes.size() > room) {
        if (!partial) return false;
        size_t cut = DbcsPrefixLength(bytes, room);
        // A line break is one character: never cut between its CR and LF.
        if (cut > 0 && cut < bytes.size() && bytes[cut - 1] == '\r' && bytes[cut] == '\n') --cut;
        bytes = bytes.substr(0, cut);
    }
    edit.text.replace(lo, hi - lo, bytes);
    PlaceCaret(edit, lo + bytes.size(), false);
    return true;
}

void DeleteSelection(EditControl& edit) {
    auto [lo, hi] = Selection(edit);
    edit.text.erase(lo, hi - lo);
    PlaceCaret(edit, lo, false);
}

// A password's text never leaves the control.
bool Hidden(const EditControl& edit) {
    return (edit.style & ES_PASSWORD) != 0;
}

// An empty selection leaves the clipboard as it was.
void CopySelection(const EditControl& edit) {
    auto [lo, hi] = Selection(edit);
    if (hi > lo && !Hidden(edit)) SetClipboardText(std::string_view(edit.text).substr(lo, hi - lo));
}

// The clipboard's text as the control takes it: single-line up to the first
// line break, lines joined by CR LF otherwise; no control characters; digits
// only with ES_NUMBER; no double-byte characters while the input method is off.
std::string PasteText(const EditControl& edit) {
    const std::string clip = GetClipboardText();
    std::string out;
    for (size_t i = 0; i < clip.size();) {
        const uint8_t c = uint8_t(clip[i]);
        if (c == '\r' || c == '\n') {
            if (!IsMultiLine(edit)) break;
            out += "\r\n";
            // CR LF, a lone CR and a lone LF each count as one break, so "a\rb\n" becomes
            // "a\r\nb\r\n".
            i += (c == '\r' && i + 1 < clip.size() && clip[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        const bool wide = IsDBCSLeadByte(c) && i + 1 < clip.size();
        const size_t n = wide ? 2 : 1;
        const bool refused = c < 32 || c == 127 || ((edit.style & ES_NUMBER) && (c < '0' || c > '9')) ||
                             (wide && !ImeOn(edit.ime));
        if (!refused) out.append(clip, i, n);
        // A refused double-byte character is skipped with both bytes; otherwise its trail byte
        // would be read as a character of its own.
        i += n;
    }
    return out;
}

void OnChar(EditControl& edit, uint8_t c) {
    // A waiting lead byte claims this byte before the switch can take it for a command. The lead
    // is cleared before the checks, so a refused pair loses both halves and the next byte starts
    // afresh.
    if (edit.pendingLead >= 0) {
        const char pair[2] = {char(edit.pendingLead), char(c)};
        edit.pendingLead = -1;
        if (c == 0 || !ImeOn(edit.ime) || (edit.style & ES_NUMBER)) return;
        Insert(edit, std::string_view(pair, 2), false);
        return;
    }
    auto [lo, hi] = Selection(edit);
    switch (c) {
        // The VK_BACK and VK_RETURN codes equal the backspace and carriage return characters, so
        // they can stand among character codes here.
        case VK_BACK:
            if (hi > lo) {
                DeleteSelection(edit);
            } else if (edit.caret > 0) {
                // PrevChar takes a whole character: with the caret at 4 in "ab\r\n", from is 2 and
                // both bytes of the break go.
                const size_t from = PrevChar(edit.text, edit.caret);
                edit.text.erase(from, edit.caret - from);
                PlaceCaret(edit, from, false);
            }
            return;
        case 1:  // Ctrl+A
            edit.anchor = 0;
            edit.caret = edit.text.size();
            return;
        case 3:  // Ctrl+C
            CopySelection(edit);
            return;
        case 24:  // Ctrl+X
            // Nothing would reach the clipboard, so deleting here would lose the text instead of
            // moving it.
            if (Hidden(edit)) return;
            CopySelection(edit);
            DeleteSelection(edit);
            return;
        case 22:  // Ctrl+V
            // A paste may be shortened to fit the limit, while typed characters are taken whole or
            // refused.
            Insert(edit, PasteText(edit), true);
            return;
        case VK_RETURN:
            if (IsMultiLine(edit)) Insert(edit, "\r\n", false);
            return;
        default:
            break;
    }
    if (c < 32 || c == 127) return;
    // Nothing is inserted until the second byte arrives; the input method and ES_NUMBER checks for
    // the pair wait until then too.
    if (IsDBCSLeadByte(c)) {
        edit.pendingLead = c;
        return;
    }
    if ((edit.style & ES_NUMBER) && (c < '0' || c > '9')) return;
    const char one = char(c);
    Insert(edit, std::string_view(&one, 1), false);
}

// The same byte column on the line above or below, moved back to a character boundary.
size_t VerticalMove(const EditControl& edit, bool down) {
    // In "abcd\r\nxy" with the caret at 3, moving down gives column 3 and target 6; 9 is held to
    // the line's end at 8. Moving up from there uses column 2 and lands on 2, because the earlier
    // column is not remembered.
    const std::string& text = edit.text;
    const size_t start = LineStart(text, edit.caret);
    const size_t column = edit.caret - start;
    size_t target;
    if (down) {
        const size_t end = LineEnd(text, edit.caret);
        if (end >= text.size()) return edit.caret;
        target = end + 2;
    } else {
        if (start == 0) return edit.caret;
        // start - 2 is the CR that ends the line above, so LineStart from there gives that line's
        // beginning. A start other than 0 is at least 2, as it follows a break.
        target = LineStart(text, start - 2);
    }
    return Boundary(text, std::min(target + column, LineEnd(text, target)));
}

// Handles moves and Delete only; Backspace, Enter and the Ctrl combinations are edited in OnChar.
// Shift is read from the keyboard state because the message does not carry it.
void OnKeyDown(EditControl& edit, uint8_t key) {
    const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    auto [lo, hi] = Selection(edit);
    const std::string& text = edit.text;
    switch (key) {
        case VK_LEFT:
            // Without Shift an arrow key first collapses the selection to its edge on that side,
            // without moving a further character.
            if (!shift && hi > lo)
                PlaceCaret(edit, lo, false);
            else
                PlaceCaret(edit, PrevChar(text, edit.caret), shift);
            break;
        case VK_RIGHT:
            if (!shift && hi > lo)
                PlaceCaret(edit, hi, false);
            else
                PlaceCaret(edit, NextChar(text, edit.caret), shift);
            break;
        case VK_HOME:
            PlaceCaret(edit, IsMultiLine(edit) ? LineStart(text, edit.caret) : 0, shift);
            break;
        case VK_END:
            PlaceCaret(edit, IsMultiLine(edit) ? LineEnd(text, edit.caret) : text.size(), shift);
            break;
        case VK_UP:
        case VK_DOWN:
            if (IsMultiLine(edit)) PlaceCaret(edit, VerticalMove(edit, key == VK_DOWN), shift);
            break;
        case VK_DELETE:
            if (hi > lo) {
                DeleteSelection(edit);
            } else if (edit.caret < text.size()) {
                // The caret stays put, and as nothing is selected the anchor equals it, so neither
                // needs adjusting.
                edit.text.erase(edit.caret, NextChar(text, edit.caret) - edit.caret);
            }
            break;
        default:
            break;
    }
}

// The control's own procedure: its editing.
LResult EditProc(WindowHandle window, uint32_t message, WParam wParam, LParam) {
    EditControl* edit = Find(window);
    if (!edit) return 0;
    if (message == WM_CHAR) OnChar(*edit, uint8_t(wParam));
    if (message == WM_KEYDOWN) OnKeyDown(*edit, uint8_t(wParam));
    return 0;
}

// ---- The input method ----

void CloseCandidates(WindowHandle window, EditControl& edit, bool send) {
    if (!edit.candidatesOpen) return;
    // The state is cleared before the message goes out, so a handler that asks for the list is
    // already told it is closed. The early return above keeps the notice to one for each opening.
    edit.candidatesOpen = false;
    edit.candidates = ImeCandidateList{};
    if (send)
        SendMessage(window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    else
        PostMessage(window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
}

// Ends a composition: told at once (the control loses the focus or its input
// method now) or in the queue after what the input method said before.
void EndComposition(WindowHandle window, EditControl& edit, bool send) {
    // Candidates belong to the composition, so they close first. As there, the composition is
    // cleared before its messages, and the handler of a sent one already finds none.
    CloseCandidates(window, edit, send);
    if (!edit.composing) return;
    edit.composing = false;
    edit.composition = ImeComposition{};
    if (send) {
        SendMessage(window, WM_IME_COMPOSITION, 0, 0);
        SendMessage(window, WM_IME_ENDCOMPOSITION, 0, 0);
    } else {
        PostMessage(window, WM_IME_COMPOSITION, 0, 0);
        PostMessage(window, WM_IME_ENDCOMPOSITION, 0, 0);
    }
}

// The focused control while its input method takes compositions, else null.
EditControl* ComposingTarget(WindowHandle* window) {
    *window = g_focus;
    EditControl* edit = Find(g_focus);
    return edit && ImeOn(edit->ime) ? edit : nullptr;
}

// Bytes of the first `chars` characters of UTF-8 text.
size_t Utf8Prefix(std::string_view utf8, int32_t chars) {
    // Each step takes one leading byte and the continuation bytes after it (10xxxxxx). For "a" and
    // a three-byte character, 2 characters give 4 bytes; a count of zero or less gives 0.
    size_t i = 0;
    for (int32_t n = 0; i < utf8.size() && n < chars; ++n) {
        ++i;
        while (i < utf8.size() && (uint8_t(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

void SetTextInput(bool on) {
    if (on == g_textInput) return;
    g_textInput = on;
    if (on)
        WindowSystem().StartTextInput();
    else
        WindowSystem().StopTextInput();
}

}  // namespace

// ---- The control ----

WindowHandle CreateEditControl(WindowHandle parent) {
    // The main window is the only parent accepted. The new control is empty and does not take the
    // focus.
    if (!parent || parent != GetMainWindow()) return nullptr;
    WindowHandle window = detail::NewWindowHandle();
    EditControl& edit = g_edits[window];
    edit.proc = EditProc;
    return window;
}

bool IsEditControl(WindowHandle window) {
    return Find(window) != nullptr;
}

WindowProc detail::EditControlProc(WindowHandle window) {
    EditControl* edit = Find(window);
    return edit ? edit->proc : nullptr;
}

// Returns the procedure it replaces, so that the new one can hand on the messages it does not
// treat itself. A handle that is no edit control gives null.
WindowProc detail::SetEditControlProc(WindowHandle window, WindowProc proc) {
    EditControl* edit = Find(window);
    return edit ? std::exchange(edit->proc, proc) : nullptr;
}

void detail::DestroyEditControl(WindowHandle window) {
    if (!Find(window)) return;
    // The focus moves while the control still exists, so that SetFocus can find it, end its
    // composition and stop text input. Erasing it first would leave g_focus on a dead handle.
    if (g_focus == window) SetFocus(GetMainWindow());
    g_edits.erase(window);
}

// Stops text input at the window system but sends the controls no messages, so open compositions
// vanish silently.
void detail::DestroyAllEditControls() {
    SetTextInput(false);
    g_focus = nullptr;
    g_edits.clear();
    g_windowIme.clear();
}

// Resets the variables alone: unlike DestroyAllEditControls it makes no call to the window system.
void detail::ForgetEditControls() {
    g_edits.clear();
    g_windowIme.clear();
    g_focus = nullptr;
    g_textInput = false;
}

WindowHandle SetFocus(WindowHandle window) {
    // A null or unknown handle is refused with null and the focus stays where it is. Focusing the
    // window that already has it changes nothing, so a running composition survives.
    if (!window || (window != GetMainWindow() && !IsEditControl(window))) return nullptr;
    WindowHandle previous = GetFocus();
    if (window == previous) return previous;
    g_focus = window == GetMainWindow() ? nullptr : window;
    if (EditControl* old = Find(previous)) {
        old->pendingLead = -1;
        EndComposition(previous, *old, true);
    }
    // g_focus is read after the sent messages, whose handlers may have moved the focus again.
    SetTextInput(g_focus != nullptr);
    return previous;
}

WindowHandle GetFocus() {
    return g_focus ? g_focus : GetMainWindow();
}

bool SetWindowText(WindowHandle window, std::string_view text) {
    EditControl* edit = Find(window);
    if (!edit) return false;
    // The limit is not applied here; a longer text is kept whole, and Insert then refuses
    // additions until enough is deleted.
    edit->text.assign(text.substr(0, text.find('\0')));
    edit->anchor = edit->caret = 0;
    edit->pendingLead = -1;
    return true;
}

std::string GetWindowText(WindowHandle window) {
    EditControl* edit = Find(window);
    return edit ? edit->text : std::string();
}

void EditSetLimit(WindowHandle window, uint32_t limit) {
    if (EditControl* edit = Find(window)) edit->limit = limit;
}

uint32_t EditGetLimit(WindowHandle window) {
    EditControl* edit = Find(window);
    return edit ? edit->limit : 0;
}

void EditSetStyle(WindowHandle window, uint32_t style) {
    if (EditControl* edit = Find(window)) edit->style = style;
}

uint32_t EditGetStyle(WindowHandle window) {
    EditControl* edit = Find(window);
    return edit ? edit->style : 0;
}

void EditSetSelection(WindowHandle window, int32_t start, int32_t end) {
    EditControl* edit = Find(window);
    if (!edit) return;
    // A start of -1 removes the selection and leaves the caret where it is.
    if (start == -1) {
        edit->anchor = edit->caret;
        return;
    }
    const std::string& text = edit->text;
    // Any other negative value means the end of the text, so 0 and -1 select everything. Values
    // past the end are held to it, and one inside a character moves back to its start.
    auto place = [&](int32_t v) { return v < 0 ? text.size() : Boundary(text, size_t(v)); };
    edit->anchor = place(start);
    edit->caret = place(end);
}

// start and end come out in order whichever way the selection was made; caret tells which end is
// active. Null pointers are skipped, and a handle that is no edit control gives zeros.
void EditGetSelection(WindowHandle window, int32_t* start, int32_t* end, int32_t* caret) {
    EditControl* edit = Find(window);
    size_t lo = 0, hi = 0, at = 0;
    if (edit) {
        std::tie(lo, hi) = Selection(*edit);
        at = edit->caret;
    }
    if (start) *start = int32_t(lo);
    if (end) *end = int32_t(hi);
    if (caret) *caret = int32_t(at);
}

// ---- The input method of a window ----

bool ImeGetComposition(WindowHandle window, ImeComposition* out) {
    EditControl* edit = Find(window);
    const bool composing = edit && edit->composing;
    // Written in either case, so a caller never keeps an old composition when the answer is false.
    if (out) *out = composing ? edit->composition : ImeComposition{};
    return composing;
}

bool ImeGetCandidateList(WindowHandle window, ImeCandidateList* out) {
    EditControl* edit = Find(window);
    const bool open = edit && edit->candidatesOpen;
    if (out) *out = open ? edit->candidates : ImeCandidateList{};
    return open;
}

bool ImmAssociateContext(WindowHandle window, bool attach) {
    ImeContext* ime = FindIme(window);
    if (!ime) return false;
    // The result is the earlier state, so false means either detached before or a window without a
    // context.
    const bool was = std::exchange(ime->attached, attach);
    if (EditControl* edit = Find(window); edit && !ImeOn(*ime)) EndComposition(window, *edit, true);
    return was;
}

bool ImmIsAttached(WindowHandle window) {
    ImeContext* ime = FindIme(window);
    return ime && ime->attached;
}

void ImmSetConversionStatus(WindowHandle window, uint32_t conversion, uint32_t sentence) {
    ImeContext* ime = FindIme(window);
    if (!ime) return;
    ime->conversion = conversion;
    ime->sentence = sentence;
    // Leaving native mode ends a composition at once, just as detaching does; the attached flag
    // itself is unchanged.
    if (EditControl* edit = Find(window); edit && !ImeOn(*ime)) EndComposition(window, *edit, true);
}

void ImmGetConversionStatus(WindowHandle window, uint32_t* conversion, uint32_t* sentence) {
    ImeContext* ime = FindIme(window);
    if (conversion) *conversion = ime ? ime->conversion : 0;
    if (sentence) *sentence = ime ? ime->sentence : 0;
}

bool ImeIsOn(WindowHandle window) {
    ImeContext* ime = FindIme(window);
    return ime && ImeOn(*ime);
}

void SetImeRect(int x, int y, int width, int height) {
    WindowSystem().SetTextInputRect(x, y, width, height);
}

// Works apart from the focus, but lasts only until the focus next moves to another window, when
// SetFocus sets text input by whether an edit control has it.
void StartTextInput() {
    SetTextInput(true);
}

void StopTextInput() {
    SetTextInput(false);
}

bool IsTextInputActive() {
    return g_textInput;
}

std::string GetClipboardText() {
    return FromUtf8Dropping(WindowSystem().GetClipboard());
}

bool SetClipboardText(std::string_view text) {
    return WindowSystem().SetClipboard(ToUtf8(text.substr(0, text.find('\0'))));
}

// ---- What the window systems report ----

void PostImeComposition(std::string_view utf8, int32_t cursor, std::string_view readingUtf8) {
    WindowHandle window = nullptr;
    EditControl* edit = ComposingTarget(&window);
    if (!edit) return;
    // Empty text is how a composition ends. The messages are posted, so they arrive after those
    // queued earlier.
    if (utf8.empty()) {
        EndComposition(window, *edit, false);
        return;
    }
    ImeComposition next;
    next.text = FromUtf8Dropping(utf8);
    // The cursor counts UTF-8 characters but is stored as a byte offset into the converted text.
    // Converting the part before it gives that offset: 1 after a double-byte character becomes 2.
    // A negative cursor becomes 0.
    next.cursor = int32_t(std::min(
        FromUtf8Dropping(utf8.substr(0, Utf8Prefix(utf8, std::max(cursor, 0)))).size(), next.text.size()));
    // The first byte where the new text differs: "abc" to "abd" gives 2. A fresh composition
    // compares with an empty text and gives 0. It must run before the move below replaces the old
    // text.
    const std::string& before = edit->composition.text;
    size_t delta = 0;
    while (delta < before.size() && delta < next.text.size() && before[delta] == next.text[delta]) ++delta;
    next.deltaStart = int32_t(delta);
    next.reading = FromUtf8Dropping(readingUtf8);
    if (!edit->composing) {
        edit->composing = true;
        PostMessage(window, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    // Stored now though the message waits in the queue, so a handler reads the latest composition,
    // which may be newer than its message.
    edit->composition = std::move(next);
    uint32_t flags = GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS | GCS_DELTASTART;
    if (!edit->composition.reading.empty()) flags |= GCS_COMPREADSTR;
    PostMessage(window, WM_IME_COMPOSITION, 0, LParam(flags));
}

void PostImeCandidates(const std::vector<std::string>& utf8, uint32_t selection, uint32_t pageSize) {
    WindowHandle window = nullptr;
    EditControl* edit = ComposingTarget(&window);
    if (!edit) return;
    if (utf8.empty()) {
        CloseCandidates(window, *edit, false);
        return;
    }
    ImeCandidateList list;
    for (const std::string& s : utf8) list.candidates.push_back(FromUtf8Dropping(s));
    list.selection = selection;
    list.pageSize = pageSize;
    // A page size of 0 puts all candidates on one page. Selection 7 with pages of 5 gives a page
    // start of 5, as the division drops the remainder.
    const uint32_t page = pageSize ? pageSize : uint32_t(list.candidates.size());
    list.pageStart = page ? selection / page * page : 0;
    const bool wasOpen = std::exchange(edit->candidatesOpen, true);
    edit->candidates = std::move(list);
    PostMessage(window, WM_IME_NOTIFY, wasOpen ? IMN_CHANGECANDIDATE : IMN_OPENCANDIDATE, 1);
}

void PostTextInput(std::string_view utf8) {
    WindowHandle main = GetMainWindow();
    if (!main) return;
    // Goes to the main window even when an edit control has the focus. A double-byte character
    // becomes two messages in order, which OnChar can join again; the cast keeps bytes above 127
    // from turning into negative values.
    for (char c : FromUtf8Dropping(utf8)) PostMessage(main, WM_CHAR, WParam(uint8_t(c)), 1);
}

}  // namespace plat
