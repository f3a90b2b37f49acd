/*
 * Shows the session's terms in a scrolling text and keeps the player's answer in m_result for its
 * owner to poll. Update watches the session's m_termsReady flag: it lets the buttons take input
 * only while the text is there and unanswered, and has the text laid out. Draw paints the part of
 * that layout that starts at the scroll bar's row. A click or a key ends in Answer, which stores
 * the result and shuts the input.
 */
#include "windows/play/terms_window.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "graphics/direct_draw.h"
#include "graphics/text_layout.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "platform/keyboard.h"
#include "windows/play/play_windows.h"

CStipulationWindow::CStipulationWindow() {
    CStipulationWindow::Create();
}

CStipulationWindow::~CStipulationWindow() = default;

bool CStipulationWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreateWithLayoutPicture(this, TERMS_WINDOW_NAME, TERMS_WINDOW_IMAGE);
    m_scrollBar.Assign(
        MakeChildScrollBar(this, "STIPULATION_WIN_SCROLLBAR",
                           {"STIPULATION_WIN_SCROLL_BUTTON_UP", "STIPULATION_WIN_SCROLL_BUTTON_DN",
                            "STIPULATION_WIN_SCROLL_BUTTON_DRAG"}));
    m_agree.Assign(MakeChildButton("STIPULATION_AGREE_BTN", this, image, 1));
    m_disagree.Assign(MakeChildButton("STIPULATION_DISAGREE_BTN", this, image, 2));
    m_result = TERMS_RESULT_NONE;
    CentreWindow(this);
    return true;
}

bool CStipulationWindow::SetPosition(int32_t x, int32_t y) {
    // The children take screen coordinates, so each move has to place them again: with the window
    // at (100, 50) the Agree button goes to (330, 402).
    if (CButton* agree = GetAgreeButton()) agree->SetPosition(x + 230, y + 352);
    if (CButton* disagree = GetDisagreeButton()) disagree->SetPosition(x + 342, y + 352);
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(x + 455, y + 30, x + 463, y + 312);
    return CBaseWindow::SetPosition(x, y);
}

// Only records the answer; hiding the window is left to the owner. Update turns the input on again
// only while the result is none, so it stays off until SetResult clears the answer.
void CStipulationWindow::Answer(int32_t result) {
    m_result = result;
    SetButtonsTakeInput({GetAgreeButton(), GetDisagreeButton()}, false);
}

void CStipulationWindow::LayOutArrivedTerms() {
    const CGameSession& session = GameSession();
    // The flag is needed beside the two values: an empty text with checksum 0 would otherwise
    // match their starting values.
    if (m_laidOut && m_laidChecksum == session.m_termsChecksum && m_laidLength == session.m_termsText.size())
        return;
    m_layout = LayoutFormattedText(session.m_termsText, TERMS_COLUMNS);
    m_laidOut = true;
    m_laidChecksum = session.m_termsChecksum;
    m_laidLength = session.m_termsText.size();
    const auto lines = int32_t(m_layout.lines.size());
    // With 30 lines the last first row is 11 (30 - 19); 19 lines or fewer leave nothing to scroll.
    if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(std::max(0, lines - TERMS_LINES));
}

bool CStipulationWindow::Update() {
    const CGameSession& session = GameSession();
    if (session.m_termsReady) {
        if (m_result == TERMS_RESULT_NONE) SetButtonsTakeInput({GetAgreeButton(), GetDisagreeButton()}, true);
        LayOutArrivedTerms();
    } else {
        // Forgets the layout, so the next text is laid out afresh even if it equals the last one.
        m_laidOut = false;
        SetButtonsTakeInput({GetAgreeButton(), GetDisagreeButton()}, false);
    }
    return CBaseWindow::Update();
}

bool CStipulationWindow::Draw() {
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !g_pDirectDraw || !g_pTextRenderer) return true;
    const CGameSession& session = GameSession();
    if (!session.m_termsReady) return true;
    LayOutArrivedTerms();
    CScrollBar* bar = GetScrollBar();
    const int first = bar ? std::max(0, int(bar->GetScrollPos())) : 0;
    g_pTextRenderer->DrawFormattedLayout(g_pDirectDraw->GetRenderSurface(), m_x + 20, m_y + 44, TERMS_COLUMNS,
                                         TERMS_LINES, m_layout, first, 14, 1);
    return true;
}

bool CStipulationWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (button == 0 && IsClickOn(control, x, y)) {
        if (control == GetAgreeButton()) {
            Answer(TERMS_RESULT_AGREED);
            return false;
        }
        if (control == GetDisagreeButton()) {
            Answer(TERMS_RESULT_DISAGREED);
            return false;
        }
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CStipulationWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    CButton* agree = GetAgreeButton();
    // The Agree button's input state stands for both keys: before the text arrives or after an
    // answer, they go on to the base window.
    if (IsActive() && agree && agree->IsInputOn() && (key == plat::VK_RETURN || key == plat::VK_ESCAPE)) {
        Answer(key == plat::VK_RETURN ? TERMS_RESULT_AGREED : TERMS_RESULT_DISAGREED);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}
