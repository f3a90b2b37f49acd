/*
 * Shows the player's combos from two sources: CopyCombos takes a snapshot of the slot rows and
 * builds their icons, while Draw reads the combo in use, the numbers and the finishes from the
 * live character data. The snapshot therefore has to be refreshed, by Show, Reload or
 * OnCombosChanged, and the rest needs no copy. A mouse press is kept relative to the window,
 * HitTestCombo turns it into a row, and a double click on a row hands that combo to the set-up
 * window.
 */
#include "windows/play/combo_window.h"

#include <algorithm>
#include <string>

#include "anim/ani_object.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "ui/button.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/combo_setup_window.h"
#include "windows/play/skill_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kComboTipTable = 14;
constexpr int kComboRowText = 528;
// The combo in use shows its button held down (the image's second face).
constexpr int32_t kInUseState = 2;
// Combo c's band of the rows: from top + 25 + 44 c, 44 high.
constexpr float kComboRowScale = 1.0f / 44.0f;

}  // namespace

int32_t ComboOverride(const CCharData& data) {
    // -1 stands for no request, since 0 is a valid combo.
    return data.m_comboRequestPending ? data.m_comboRequested : -1;
}

int32_t ComboShownInUse(const CCharData& data) {
    const int32_t override = ComboOverride(data);
    // With combo 0 current and combo 2 requested this gives 2 until the pending flag clears, then
    // whatever is current.
    return override != -1 ? override : data.m_selectedCombo;
}

void MakeFinishImages(std::unique_ptr<CAniObject> (&images)[COMBO_FINISHES + 1]) {
    // Entry 0 stays null so that a finish value of 1-4 indexes the array directly.
    images[0].reset();
    for (int32_t f = 1; f <= COMBO_FINISHES; ++f)
        images[f] = MakeWindowImage(COMBO_FINISH_ANIMATION, 0, COMBO_FINISH_DIRECTIONS[f]);
}

CComboWindow::CComboWindow() {
    CComboWindow::Create();
}

CComboWindow::~CComboWindow() {
    CComboWindow::Release();
}

bool CComboWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, COMBO_WINDOW_NAME, COMBO_WINDOW_PICTURE_NAME);
    m_hovered = -1;
    for (auto& combo : m_icons)
        for (auto& icon : combo) icon.reset();
    for (auto& finish : m_finishImages) finish.reset();
    m_titleButtons.Make(this, "COMBO_WIN_");
    for (int32_t c = 0; c < COMBO_COUNT; ++c) {
        m_comboButtons[c] = MakeChildButton("COMBO_SET_BUTTON", this, image, uint8_t(1 + c));
        if (m_comboButtons[c]) m_comboButtons[c]->SetKindId(uint32_t(c));
    }
    // Comes last because SetPosition also places the child buttons, which must exist by then.
    SetPosition(0, 0);
    return true;
}

bool CComboWindow::Release() {
    for (auto& combo : m_icons)
        for (auto& icon : combo) icon.reset();
    for (auto& finish : m_finishImages) finish.reset();
    return CBaseWindow::Release();
}

bool CComboWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + 272, m_y + 160};
    return true;
}

bool CComboWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // The buttons take screen positions, so they have to be placed again with each move of the
    // window. They stand 45 apart, at 22, 67 and 112 from the top, while the icons are drawn 44
    // apart.
    for (int32_t c = 0; c < COMBO_COUNT; ++c)
        if (m_comboButtons[c]) m_comboButtons[c]->SetPosition(m_x + 7, m_y + 22 + 45 * c);
    m_titleButtons.Place(m_x + 247, m_y + 4);
    return true;
}

bool CComboWindow::SetStateValue(int32_t value) {
    m_titleButtons.ShowForMode(this, value);
    return CBaseWindow::SetStateValue(value);
}

bool CComboWindow::Hide() {
    CBaseWindow::Hide();
    // Goes through this class's SetStateValue, so the title buttons are switched to the docked
    // mode too.
    SetStateValue(WINDOW_STATE_DOCKED);
    return true;
}

bool CComboWindow::CopyCombos() {
    // The old icons go first, so none is left over when there is no player or the combos have
    // become shorter.
    for (auto& combo : m_icons)
        for (auto& icon : combo) icon.reset();
    CCharData* data = PlayerData();
    if (!data) {
        m_slotCount = 0;
        return false;
    }
    // The clamp keeps the count within the five entries of each combo; Draw relies on it when it
    // walks the icons.
    m_slotCount = std::clamp(data->m_comboLength, 0, COMBO_SLOTS);
    for (int32_t c = 0; c < COMBO_COUNT; ++c)
        for (int32_t k = 0; k < COMBO_SLOTS; ++k) {
            // All five rows are copied, but icons are made only below the slot count: a length of
            // 3 gives icons 0-2, while SlotRow still answers for slots 3 and 4.
            m_rows[c][k] = data->m_combos[c][k];
            if (k < m_slotCount) m_icons[c][k] = MakeSkillIconImage(int32_t(m_rows[c][k]));
        }
    MakeFinishImages(m_finishImages);
    return true;
}

bool CComboWindow::Show() {
    CBaseWindow::Show();
    // The window is shown either way; the result only tells whether there was a player to copy
    // from.
    return CopyCombos();
}

bool CComboWindow::Reload() {
    return CopyCombos();
}

void CComboWindow::OnCombosChanged() {
    // Hidden, the next Show copies them.
    if (IsDrawOn()) CopyCombos();
}

uint32_t CComboWindow::SlotRow(int32_t combo, int32_t slot) const {
    return combo >= 0 && combo < COMBO_COUNT && slot >= 0 && slot < COMBO_SLOTS ? m_rows[combo][slot] : 0;
}

bool CComboWindow::HasSlotIcon(int32_t combo, int32_t slot) const {
    return combo >= 0 && combo < COMBO_COUNT && slot >= 0 && slot < COMBO_SLOTS && m_icons[combo][slot];
}

// ---- Drawing ----

bool CComboWindow::Draw() {
    CCharData* data = PlayerData();
    const int32_t inUse = data ? ComboShownInUse(*data) : -1;
    // Set on each draw, so a pending request shows at once. Without a player inUse is -1, which
    // matches no button, and all of them get the normal state.
    for (int32_t c = 0; c < COMBO_COUNT; ++c)
        if (m_comboButtons[c]) m_comboButtons[c]->SetState(c == inUse ? kInUseState : BUTTON_NORMAL);
    // Guards the members used below in case the window does not outlive the base draw.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !IsDrawOn()) return true;
    for (int32_t c = 0; c < COMBO_COUNT; ++c) {
        for (int32_t k = 0; k < m_slotCount; ++k)
            DrawImageAt(m_icons[c][k].get(), m_x + 26 + 31 * k, m_y + 51 + 44 * c);
        // The icons above come from the snapshot; the number and the finish need the live
        // character.
        if (!data) continue;
        const std::string value = std::to_string(data->m_comboProtected[c]);
        DrawItemText(CentredX(m_x + 243, value), m_y + 46 + 44 * c, value, kWhite);
        // A finish of 0 or past 4 draws nothing, and the check also keeps the index inside the
        // array.
        const uint32_t finish = data->m_comboValues[c];
        if (finish >= 1 && finish <= uint32_t(COMBO_FINISHES))
            DrawImageAt(m_finishImages[finish].get(), m_x + 191, m_y + 51 + 44 * c);
    }
    return true;
}

bool CComboWindow::Update() {
    CBaseWindow::Update();
    if (!IsDrawOn()) return true;
    const int32_t x = WindowMouseX(), y = WindowMouseY();
    if (x < m_x + 7 || x > m_x + 268) return true;
    // The bands include both ends: 22-66, 67-111 and 112-156 from the window's top. They touch
    // without overlapping, so at most one row answers.
    for (int32_t c = 0; c < COMBO_COUNT; ++c)
        if (y >= m_y + 22 + 45 * c && y <= m_y + 66 + 45 * c) {
            // The text is given the combo counted from 1, so index 0 reads as 1.
            if (ICursorObject* cursor = WindowCursor())
                cursor->SetText(FormatTableText(GetTableText(kComboTipTable, kComboRowText), {c + 1}).c_str(),
                                kWhite);
            break;
        }
    return true;
}

// ---- Input ----

int32_t CComboWindow::HitTestCombo() {
    if (!IsDrawOn()) return -1;
    int32_t x = 0, y = 0;
    // While the button is held the stored press point decides, so moving the pointer does not
    // change the row. Otherwise the pointer is used and becomes the stored point.
    if (GetHeldPressButton() == 0) {
        x = m_x + m_pressX;
        y = m_y + m_pressY;
    } else {
        x = WindowMouseX();
        y = WindowMouseY();
        m_pressX = x - m_x;
        m_pressY = y - m_y;
    }
    if (!(x > m_x + 8 && x < m_x + 265 && y > m_y + 25 && y < m_y + 153)) return -1;
    // A point 100 below the top gives 75 / 44 = 1.7, so combo 1. The strict bounds above leave
    // offsets of 1 to 127, which map to rows 0-2.
    const int32_t combo = int32_t(float(y - m_y - 25) * kComboRowScale);
    return combo >= 0 && combo < COMBO_COUNT ? combo : -1;
}

void CComboWindow::SelectCombo(int32_t combo) {
    CChar* player = PlayerChar();
    CCharController* controller = player ? player->GetController() : nullptr;
    CCharData* data = PlayerData();
    if (!controller || !data) return;
    // A busy character keeps its combo: the refusal text is shown and no index is set.
    if (controller->CanActNow())
        data->SetComboIndex(combo);
    else
        ShowRefusal(this, COMBO_BUSY_TEXT);
}

bool CComboWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (m_titleButtons.Owns(control)) return !m_titleButtons.Click(this, control, x, y);
    if (control) {
        for (int32_t c = 0; c < COMBO_COUNT; ++c)
            if (control == m_comboButtons[c]) {
                // An event that is not on the button chooses nothing and returns true; one that
                // chooses a combo returns false.
                const bool on = IsClickOn(control, x, y);
                if (on) SelectCombo(c);
                return !on;
            }
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CComboWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Stored before a child can take the event, so HitTestCombo knows of presses on the buttons
    // too. Being relative to the window, the point stays on the same row when the window moves.
    m_pressX = x - m_x;
    m_pressY = y - m_y;
    if (control) return control->OnMouseDown(button, x, y, nullptr);
    return CBaseWindow::OnMouseDown(button, x, y, nullptr);
}

bool CComboWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    // The rect is brought up to date before the hit test.
    UpdateRect();
    if (!HitTest(x, y)) return true;
    return !DragItemOrWindow(this, nullptr, 0, nullptr, x, y);
}

bool CComboWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    UpdateRect();
    if (!IsDrawOn() || !HitTest(x, y)) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    const int32_t combo = HitTestCombo();
    if (combo < 0 || !g_pWindowMgr) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    auto* setup = dynamic_cast<CComboSetupWindow*>(g_pWindowMgr->FindWindowByName(COMBO_SETUP_WINDOW_NAME));
    if (!setup) {
        setup = new CComboSetupWindow;
        // A window the manager refuses still belongs to this method and has to be deleted here.
        if (!g_pWindowMgr->AddChild(setup)) {
            delete setup;
            return false;
        }
    }
    // The first opening places it in the middle of the screen (the player's
    // window set made it hidden, where it was never placed).
    if (!setup->WasOpened()) {
        const CDisplaySettings& screen = GetDisplaySettings();
        // Centring needs the size, so the rect is worked out first: a window 400 wide on a screen
        // 1024 wide goes to x = 512 - 200 = 312.
        setup->UpdateRect();
        const WindowRect& rect = setup->GetRect();
        setup->SetPosition(int32_t(screen.screenWidth) / 2 - (rect.right - rect.left) / 2,
                           int32_t(screen.screenHeight) / 2 - (rect.bottom - rect.top) / 2);
    }
    // The slot and the combo are set before Show, because Show loads whichever combo is set at
    // that moment.
    setup->SetSelectedSlot(0);
    setup->SetCombo(combo);
    setup->Show();
    setup->SetActive(true, false);
    return false;
}
