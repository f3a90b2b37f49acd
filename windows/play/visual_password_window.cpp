/*
 * Lays out a grid of character and control keys, turns clicks on them into a text of up to eight
 * characters, and draws the keys with a masked line. A click goes from OnControlEvent through
 * KeyAt to PressKey, which edits the text, rearranges the grid or closes the window. Drawing, hit
 * testing, case change and shuffle work on the same cells, so a changed code shows and types its
 * new character at once. Open must come before each use, because closing keeps the typed text and
 * the result for the caller to read.
 */
#include "windows/play/visual_password_window.h"

#include <cstring>

#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"

namespace {

constexpr int kVisualPasswordTextTable = 14;
constexpr int kRowMask = 319, kRowCaret = 320, kRowConfirm = 321, kRowErase = 322, kRowCase = 323,
              kRowShuffle = 324;
// Rows are 29 apart and keys 24 high, which leaves a gap of 5 between rows.
constexpr int32_t kRowY[KEYPAD_ROWS] = {30, 59, 88, 117, 146};
constexpr int32_t kWideKey = 55, kKey = 24, kKeyHeight = 24, kStep = 27;
// The text table rows of the character keys, by grid row (0: none).
constexpr int kCharRows[KEYPAD_ROWS][KEYPAD_COLUMNS] = {
    {},
    {283, 284, 285, 286, 287, 288, 289, 290, 291, 292},
    {309, 315, 297, 310, 312, 317, 313, 301, 307, 308},
    {293, 311, 296, 298, 299, 300, 302, 303, 304, 0},
    {0, 318, 316, 295, 314, 294, 306, 305, 0, 0},
};
// Used for rows 1 to 3 only: row 0 is placed by hand and row 4 takes its places from kBottomRowX.
constexpr int32_t kRowLeft[KEYPAD_ROWS] = {0, 11, 23, 38, 0};
// The wide key at 19 ends at 74, so the character keys start at 77 and go on in steps of 27 up to
// the second wide key at 266.
constexpr int32_t kBottomRowX[KEYPAD_COLUMNS] = {19, 77, 104, 131, 158, 185, 212, 239, 266, 0};

// The first byte of a row of the text table (0 for none).
int32_t FirstByte(int row) {
    const char* text = GetTableText(kVisualPasswordTextTable, row);
    // The cast keeps bytes above 0x7F positive: 0xB0 gives 176, not a negative code.
    return text ? int32_t(static_cast<unsigned char>(text[0])) : 0;
}

// The key of a character row: its first byte when that is a printable ASCII
// character, else none. Codes 1-4 are the control keys and a lead byte is
// half a character: neither may come from the text table as a character.
int32_t CharacterKey(int row) {
    const int32_t code = FirstByte(row);
    return code > ' ' && code < 0x7F ? code : KEY_NONE;
}

KeypadCell MakeCell(int32_t code, int32_t x, int32_t y) {
    // Codes 1 to 4 get the wide key. Code 0 does too, but KeyAt and DrawKeyLabels skip such a
    // cell.
    const int32_t width = code < 5 ? kWideKey : kKey;
    return KeypadCell{code, x, y, width, kKeyHeight};
}

}  // namespace

// The qualified call names this class's Create, the one a virtual call would reach during
// construction anyway.
CVisualPasswordWindow::CVisualPasswordWindow() {
    CVisualPasswordWindow::Create();
}

CVisualPasswordWindow::~CVisualPasswordWindow() {
    CVisualPasswordWindow::Release();
}

bool CVisualPasswordWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image =
        CreateWithLayoutPicture(this, VISUAL_PASSWORD_WINDOW_NAME, VISUAL_PASSWORD_WINDOW_IMAGE);
    // The button must exist before SetPosition below, which places it along with the window.
    m_cancel.Assign(MakeChildButton("VISUAL_PASS_WIN_CANCEL", this, image, 2));
    CreateHighlights();
    const FrameSize frame = GetFrameSize();
    SetPosition(frame.width / 2 - ImageWidth() / 2, frame.height / 2 - ImageHeight() / 2);
    ResetLayout();
    m_typed.clear();
    m_upperCase = 0;
    m_blinkTime = 0;
    m_blinkOn = 0;
    m_result = KEYPAD_RESULT_NONE;
    // The second click on a key, however quick, types it again.
    m_doubleClickAsClick = 0;
    return true;
}

bool CVisualPasswordWindow::Release() {
    m_wideHover.reset();
    m_hover.reset();
    return CBaseWindow::Release();
}

// May be called again: the old highlights go first. Without the picture both stay null, and Draw
// then shows no highlight.
void CVisualPasswordWindow::CreateHighlights() {
    m_wideHover.reset();
    m_hover.reset();
    const uint32_t image = FindAniByName(VISUAL_PASSWORD_WINDOW_IMAGE);
    if (!image) return;
    // Same order as the targets: direction 2 is for the wide keys, 0 for the character keys.
    const uint8_t directions[2] = {2, 0};
    std::unique_ptr<CAniObject>* targets[2] = {&m_wideHover, &m_hover};
    for (int i = 0; i < 2; ++i) {
        auto hover = std::make_unique<CAniObject>();
        if (!hover->SetAnimation(image)) continue;
        hover->SetMotion(1);
        hover->SetDirection(directions[i]);
        *targets[i] = std::move(hover);
    }
}

bool CVisualPasswordWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // The button keeps its own screen position, so each move of the window has to carry it along.
    if (CButton* cancel = GetCancelButton()) cancel->SetPosition(x + 261, y + 3);
    return true;
}

void CVisualPasswordWindow::ResetLayout() {
    // Shuffle and case change overwrite the codes in place, so every cell is cleared before the
    // first layout is built again.
    for (auto& row : m_cells)
        for (KeypadCell& cell : row) cell = KeypadCell{};
    m_cells[0][0] = MakeCell(KEY_CONFIRM, 198, kRowY[0]);
    m_cells[0][1] = MakeCell(KEY_ERASE, 261, kRowY[0]);
    for (int row = 1; row < KEYPAD_ROWS; ++row)
        for (int column = 0; column < KEYPAD_COLUMNS; ++column) {
            const int textRow = kCharRows[row][column];
            if (!textRow) continue;
            // Row 2, column 3 lies at 23 + 27 * 3 = 104 from the window's left edge.
            const int32_t x = row == 4 ? kBottomRowX[column] : kRowLeft[row] + kStep * column;
            m_cells[row][column] = MakeCell(CharacterKey(textRow), x, kRowY[row]);
        }
    // kCharRows has 0 in these two places of the bottom row, so no character key is overwritten.
    m_cells[4][0] = MakeCell(KEY_CASE, kBottomRowX[0], kRowY[4]);
    m_cells[4][8] = MakeCell(KEY_SHUFFLE, kBottomRowX[8], kRowY[4]);
}

void CVisualPasswordWindow::Open() {
    ResetLayout();
    m_typed.clear();
    m_upperCase = 0;
    m_result = KEYPAD_RESULT_NONE;
    m_blinkTime = 0;
    m_blinkOn = 0;
    Show();
}

const KeypadCell* CVisualPasswordWindow::KeyAt(int32_t px, int32_t py) const {
    for (const auto& row : m_cells)
        for (const KeypadCell& cell : row) {
            if (cell.code == KEY_NONE) continue;
            const int32_t left = m_x + cell.x, top = m_y + cell.y;
            // With both edges counted a 24-wide key covers 25 pixels: one at 11 takes 11 to 35 and
            // its neighbour starts at 38, so they never overlap.
            if (left <= px && px <= left + cell.width && top <= py && py <= top + cell.height) return &cell;
        }
    return nullptr;
}

void CVisualPasswordWindow::PressKey(int32_t code) {
    switch (code) {
        case KEY_NONE:
            return;
        case KEY_ERASE:
            EraseLast();
            return;
        case KEY_CONFIRM:
            Close(KEYPAD_RESULT_CONFIRMED);
            return;
        case KEY_CASE:
            ToggleCase();
            return;
        case KEY_SHUFFLE:
            ShuffleKeys();
            return;
        default:
            // At eight characters a further key is ignored; nothing already typed is pushed out.
            if (m_typed.size() < KEYPAD_TEXT_MAX) m_typed += char(code);
    }
}

void CVisualPasswordWindow::EraseLast() {
    if (!m_typed.empty()) m_typed.pop_back();
}

// Works on the codes wherever they lie, so it also holds after a shuffle. 'a' (97) becomes 'A'
// (65) and back; digits and signs stay, as do characters already typed.
void CVisualPasswordWindow::ToggleCase() {
    for (auto& row : m_cells)
        for (KeypadCell& cell : row) {
            if (!m_upperCase && cell.code >= 'a' && cell.code <= 'z')
                cell.code -= 32;
            else if (m_upperCase && cell.code >= 'A' && cell.code <= 'Z')
                cell.code += 32;
        }
    m_upperCase = !m_upperCase;
}

void CVisualPasswordWindow::ShuffleKeys() {
    for (auto& row : m_cells)
        for (KeypadCell& cell : row) {
            // Only codes are swapped, never places or sizes, so each character stays on the keypad
            // exactly once. A pick that hits a control key, an empty cell or the cell itself
            // changes nothing.
            if (cell.code <= KEY_SHUFFLE) continue;
            const auto column = int(m_random() % KEYPAD_COLUMNS);
            // Gives rows 1 to 4; row 0 holds no character keys.
            const auto targetRow = 1 + int(m_random() % 4);
            KeypadCell& target = m_cells[targetRow][column];
            if (target.code > KEY_SHUFFLE) std::swap(cell.code, target.code);
        }
}

std::string CVisualPasswordWindow::MaskedLine() const {
    std::string line(m_typed.size(), char(FirstByte(kRowMask)));
    if (m_blinkOn) line += char(FirstByte(kRowCaret));
    return line;
}

int32_t CVisualPasswordWindow::MaskedLineX() const {
    // Moves left 3 pixels per character to keep the line centred: eight characters start at 125 -
    // 24 = 101. The caret is not counted, so the line stays still while it blinks.
    return m_x + 125 - 3 * int32_t(m_typed.size());
}

void CVisualPasswordWindow::DrawKeyLabels() {
    CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
    for (const auto& row : m_cells)
        for (const KeypadCell& cell : row) {
            std::string label;
            switch (cell.code) {
                case KEY_NONE:
                    // Goes on with the next cell of the loop, not just out of the switch.
                    continue;
                case KEY_ERASE:
                    label = GetTableText(kVisualPasswordTextTable, kRowErase);
                    break;
                case KEY_CONFIRM:
                    label = GetTableText(kVisualPasswordTextTable, kRowConfirm);
                    break;
                case KEY_CASE:
                    label = GetTableText(kVisualPasswordTextTable, kRowCase);
                    break;
                case KEY_SHUFFLE:
                    label = GetTableText(kVisualPasswordTextTable, kRowShuffle);
                    break;
                default:
                    label = std::string(1, char(cell.code));
            }
            // Centres the label at 6 pixels per byte: one character on a 24-wide key starts 12 - 3
            // = 9 from its left edge.
            const int32_t x = m_x + cell.x + cell.width / 2 - 3 * int32_t(label.size());
            g_pTextRenderer->DrawString(surface, x, m_y + cell.y + 6, label.c_str(), 0, 0xFFFFFF, 1, true);
        }
}

bool CVisualPasswordWindow::Draw() {
    // Watches whether the window outlives the base class's Draw; no member is touched afterwards
    // if it did not.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !g_pDirectDraw || !g_pTextRenderer) return true;
    // Drawn over the window's picture but before the labels, so the highlight does not cover the
    // key's text.
    if (const KeypadCell* cell = KeyAt(WindowMouseX(), WindowMouseY())) {
        CAniObject* hover = cell->width == kWideKey ? m_wideHover.get() : m_hover.get();
        if (hover) {
            hover->SetScreenPosition(m_x + cell->x, m_y + cell->y, 0);
            hover->Draw();
        }
    }
    DrawKeyLabels();
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to 100
    // is 356.
    if (now - m_blinkTime > KEYPAD_BLINK_MS) {
        m_blinkTime = now;
        m_blinkOn = !m_blinkOn;
    }
    g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), MaskedLineX(), m_y + 36,
                                MaskedLine().c_str(), 0, 0xFFFFFF, 1, true);
    return true;
}

void CVisualPasswordWindow::Close(int32_t result) {
    // Set before hiding, so that the result is already there once the window is gone from view.
    m_result = result;
    Hide();
}

bool CVisualPasswordWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Tested before the keypad, whose branch below would otherwise take a click that falls inside
    // the window.
    if (control && control == GetCancelButton() && button == 0 && IsClickOn(control, x, y)) {
        Close(KEYPAD_RESULT_CANCELLED);
        return false;
    }
    if (button == 0 && IsActive() && HitTest(x, y)) {
        if (const KeypadCell* cell = KeyAt(x, y)) PressKey(cell->code);
        // A click between the keys ends here too and does not reach the base class.
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CVisualPasswordWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Off the child controls the second click takes the ordinary click path, so two quick clicks
    // on a key type it twice.
    if (!control) return OnControlEvent(button, x, y, nullptr);
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}

bool CVisualPasswordWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Enter confirms whatever has been typed, even an empty text. Other keys add nothing to it;
    // they go to the control, if there is one.
    if (key == plat::VK_RETURN || key == plat::VK_ESCAPE) {
        Close(key == plat::VK_RETURN ? KEYPAD_RESULT_CONFIRMED : KEYPAD_RESULT_CANCELLED);
        return false;
    }
    return control ? control->OnKeyDown(key, nullptr) : true;
}
