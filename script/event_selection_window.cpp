/*
 * Shows one selection as a centred column of rows: the title in row 0, the answers from row 1, and
 * in a team vote a strip of member icons above them. BeginSelection resets the state and must come
 * before AddAnswer; OpenSelection then shows the window and starts the clock for the icon hop. A
 * click or Escape ends in Choose, and the result waits in m_chosen until GetResult is polled.
 * Update runs the timers, while Draw advances the row animation and the hop steps, so both move
 * only while the window is drawn. Closing is immediate, or delayed by Update after FinishVote.
 */
#include "script/event_selection_window.h"

#include <algorithm>
#include <cstdio>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/char_resource_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "script/event_command.h"
#include "ui/button.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

// Used both as the offset of rows that are not fully shown and as the left margin of the clickable
// band.
constexpr int32_t kIndent = 22;
// The icon of a type: its portrait animation's class icon in colour.
constexpr uint8_t kIconMotion = 1;
// The type is added to this: type 3 uses motion 7 of the selection animation.
constexpr uint8_t kPlaceholderMotion = 4;
// Pixels an icon is raised at each m_hopStep, which stays within 0 to 3.
constexpr int32_t kHopSteps[4] = {0, 3, 5, 6};
constexpr uint32_t kNameTipMs = 1000;

}  // namespace

CEventSelectionWindow::CEventSelectionWindow() {
    CEventSelectionWindow::Create();
}

CEventSelectionWindow::~CEventSelectionWindow() {
    CEventSelectionWindow::Release();
}

bool CEventSelectionWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(EVENT_SELECTION_ANIMATION);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, EVENT_SELECTION_WINDOW_NAME, image, image == 0);
    m_noImageDraw = 1;
    m_keepDuringEvents = 1;
    SetKindId(0);
    // Dropped first, so a repeated Create keeps no old image. Both stay null when the animation is
    // missing or refused, and the drawing code tests for that.
    m_frame.reset();
    m_marker.reset();
    if (image != 0) {
        auto frame = std::make_unique<CAniObject>();
        if (frame->SetAnimation(image)) {
            frame->SetMotion(0);
            frame->SetDirection(2);
            m_frame = std::move(frame);
        }
        auto marker = std::make_unique<CAniObject>();
        if (marker->SetAnimation(image)) {
            marker->SetMotion(2);
            marker->SetDirection(2);
            m_marker = std::move(marker);
        }
    }
    for (int type = 0; type < EVENT_SELECTION_TYPES; ++type) {
        char name[32];
        std::snprintf(name, sizeof name, EVENT_SELECTION_ICON_FORMAT, type);
        const uint32_t portrait = g_pCharResourceMgr ? g_pCharResourceMgr->GetPortraitAni(type) : 0;
        CButton* icon = MakeChildButton(name, this, portrait, kIconMotion);
        icon->Hide();
        m_icons[type].Assign(icon);
        m_placeholders[type] =
            image ? MakeWindowImage(image, uint8_t(kPlaceholderMotion + type), 2) : nullptr;
    }
    ResetRows();
    m_pEvent = nullptr;
    m_chosen = -1;
    m_closeDelay = 0;
    m_mask = 0;
    m_teamMode = 0;
    m_hopRunning = 0;
    CBaseWindow::Hide();
    return true;
}

CButton* CEventSelectionWindow::GetIcon(int32_t type) const {
    return type >= 0 && type < EVENT_SELECTION_TYPES ? m_icons[type].GetAs<CButton>() : nullptr;
}

bool CEventSelectionWindow::Release() {
    ResetRows();
    m_frame.reset();
    m_marker.reset();
    for (auto& placeholder : m_placeholders) placeholder.reset();
    return CBaseWindow::Release();
}

// Clears the rows and the choice only. The mask, the votes and m_teamMode stay, so a caller that
// closes the window clears m_teamMode itself.
void CEventSelectionWindow::ResetRows() {
    for (SelectionRow& row : m_rows) row = SelectionRow{};
    m_answerCount = 0;
    m_chosen = -1;
    m_chosenValue = 0;
}

bool CEventSelectionWindow::UpdateRect() {
    const CDisplaySettings& screen = GetDisplaySettings();
    m_rect = {0, 0, screen.screenWidth - 1, screen.screenHeight - 1};
    return true;
}

bool CEventSelectionWindow::BeginSelection(uint8_t titleMode, const char* title, uint32_t mask, uint8_t flag,
                                           CEventScript* event, int32_t ownType) {
    m_pEvent = event;
    m_closeDelay = 0;
    ResetRows();
    m_mask = mask;
    m_flag = flag;
    m_teamMode = 0;
    // A vote needs somebody else: mask 0b0101 with ownType 0 turns team mode on through bit 2,
    // while mask 0b0001 with ownType 0 leaves it off.
    for (int n = 0; n < 14; ++n)
        if ((mask >> n & 1u) && n != ownType) m_teamMode = 1;
    std::fill(std::begin(m_votes), std::end(m_votes), -1);
    m_titleMode = titleMode;
    m_rows[0].text = title ? title : "";
    // The title skips the appearing phase: it is fully shown from its first draw.
    m_rows[0].state = 1;
    m_rows[0].counter = EVENT_APPEAR_FRAMES;
    m_hopRunning = 0;
    // The rows come first, because the icons take their position from row 0.
    LayoutRows();
    PlaceIcons();
    if (m_teamMode) {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        CCharData* data = player ? player->GetData() : nullptr;
        if (data) NameMembers(data->Party());
    }
    // Bit 2 arms the hop; Update clears it when the hop starts, so it starts once per selection.
    m_showFlags |= 6;
    return true;
}

void CEventSelectionWindow::NameMembers(const CTeam& team) {
    for (const CTeamMember& member : team.Members()) {
        const int32_t type = GetCharTypeIndex(member.m_resourceId);
        CButton* icon = GetIcon(type);
        // GetIcon answers null for a type out of range, so testing the icon first also keeps the
        // shift within bounds.
        if (icon && (m_mask >> type & 1u)) icon->SetToolTip(true, member.m_name, kNameTipMs);
    }
}

// Shown icons close up without gaps: mask 0b10100 puts type 2 in slot 0 and type 4 in slot 1.
// DrawMembers counts its slots from the same mask, and the two must agree for icons and
// placeholders to line up.
void CEventSelectionWindow::PlaceIcons() {
    const int32_t raise = HopRaise();
    int32_t slot = 0;
    for (int type = 0; type < EVENT_SELECTION_TYPES; ++type) {
        CButton* icon = GetIcon(type);
        if (!icon) continue;
        if (!m_teamMode || !(m_mask >> type & 1u)) {
            if (icon->IsDrawOn()) icon->Hide();
            continue;
        }
        const bool voted = Voted(type);
        icon->SetPosition(m_rows[0].x + slot * EVENT_ICON_STEP,
                          m_rows[0].y - EVENT_ICON_RISE - (voted ? raise : 0));
        if (!icon->IsDrawOn()) icon->Show();
        ++slot;
    }
}

int32_t CEventSelectionWindow::HopRaise() const {
    return m_hopRunning ? kHopSteps[m_hopStep] : 0;
}

// Takes one step for each m_hopPending that Update sets, and restarts the step time here, so a
// slow frame delays the hop instead of skipping steps. One pass goes through steps 1, 2, 3, 2, 1,
// 0, raising by 3, 5, 6, 5, 3, 0 pixels; the second pass ends the hop.
void CEventSelectionWindow::StepHop() {
    if (!m_hopRunning || !m_hopPending) return;
    m_hopPending = 0;
    m_hopTime = plat::timeGetTime();
    if (m_hopUp) {
        if (++m_hopStep >= 3) m_hopUp = 0;
    } else if (--m_hopStep == 0) {
        m_hopUp = 1;
        if (++m_hopPasses >= 2) m_hopRunning = 0;
    }
}

bool CEventSelectionWindow::AddAnswer(const char* text) {
    if (m_answerCount + 1 >= EVENT_SELECTION_ROWS) return false;  // answers past 19 are ignored
    SelectionRow& row = m_rows[++m_answerCount];
    row.text = text ? text : "";
    row.state = 0;
    row.counter = 0;
    row.value = 0;
    // The first answer comes in silently; the effect plays from the second one on.
    if (m_answerCount > 1) PlayEventEffect(11);
    LayoutRows();
    return true;
}

// Replaces the text of an answer already added; n counts from 0, so n 0 is row 1. The row shrinks
// away in state 3, then grows again through state 0. Until it is back in state 1 its text is not
// drawn and the mouse cannot pick it.
bool CEventSelectionWindow::SetConditionalAnswer(int32_t n, const char* text) {
    if (n < 0 || uint32_t(n) + 1 > m_answerCount) return false;
    SelectionRow& row = m_rows[n + 1];
    row.text = text ? text : "";
    // Counts the replacements, so the result tells which text was chosen: after two of them the
    // value is 2.
    ++row.value;
    row.state = 3;
    PlayEventEffect(79);
    return true;
}

bool CEventSelectionWindow::OpenSelection() {
    Show();
    SetActive(true, false);
    // Choose switches input off, so each opening has to switch it on again.
    SetInputOn(true);
    m_openTime = plat::timeGetTime();
    return true;
}

bool CEventSelectionWindow::CloseSelection() {
    // While the delay of FinishVote runs, the close is refused and Update does it later.
    if (m_closeDelay != 0) return false;
    ResetRows();
    // Must precede PlaceIcons, which hides every icon once team mode is off.
    m_teamMode = 0;
    PlaceIcons();
    Hide();
    SetActive(false, false);
    return true;
}

// Turns the row into an answer position: row 3 gives 2, and -1 means no choice yet. The choice is
// not consumed, so further calls before the rows are reset answer the same and play the effect
// again.
int32_t CEventSelectionWindow::GetResult(uint32_t* value) {
    if (m_chosen < 1) return -1;
    if (value) *value = m_chosenValue;
    PlayEventEffect(109);
    return m_chosen - 1;
}

// Reads exactly 14 entries; the array parameter is a plain pointer, so the caller must supply that
// many.
void CEventSelectionWindow::SetVotes(const int32_t votes[14]) {
    std::copy(votes, votes + 14, m_votes);
}

void CEventSelectionWindow::FinishVote() {
    // Holds the start time of the delay, not its length. Zero means no delay, so a clock reading
    // of 0 is raised to 1.
    m_closeDelay = m_teamMode ? std::max(1u, plat::timeGetTime()) : 0;
}

// Counts only types in the mask: three members with two votes give "(2/3)".
std::string CEventSelectionWindow::VoteCountText() const {
    int voted = 0, members = 0;
    for (int n = 0; n < 14; ++n) {
        if (!(m_mask >> n & 1u)) continue;
        ++members;
        if (Voted(n)) ++voted;
    }
    char text[32];
    std::snprintf(text, sizeof text, "(%d/%d)", voted, members);
    return text;
}

void CEventSelectionWindow::LayoutRows() {
    const CDisplaySettings& screen = GetDisplaySettings();
    // The title alone is placed as if one answer were there, so the first answer does not shift
    // it. Each later answer moves the block up by half a row step.
    const int32_t n = std::max<int32_t>(int32_t(m_answerCount), 1);
    const int32_t block = (n + 1) * EVENT_ROW_STEP;
    const int32_t top = (screen.screenHeight - block) / 2;
    const int32_t left = (screen.screenWidth - EVENT_ROW_WIDTH) / 2;
    for (int i = 0; i <= int32_t(m_answerCount) && i < EVENT_SELECTION_ROWS; ++i) {
        m_rows[i].x = m_rows[i].state == 1 ? left : left + kIndent;
        m_rows[i].y = top + i * EVENT_ROW_STEP;
    }
}

int32_t CEventSelectionWindow::RowAt(int32_t x, int32_t y) const {
    // Starts at 1, so the title can be neither hovered nor chosen.
    for (int i = 1; i < EVENT_SELECTION_ROWS; ++i) {
        const SelectionRow& row = m_rows[i];
        if (row.state != 1) continue;
        // The band: 22 pixels left of the row's start to 382 right of it.
        const int32_t right = row.x + EVENT_ROW_WIDTH - kIndent;
        if (x >= row.x - kIndent && x <= right && y >= row.y && y <= row.y + EVENT_ROW_HEIGHT) return i;
    }
    return -1;
}

bool CEventSelectionWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnControlEvent(button, x, y, control);
    // The same mouse position that Update uses for the hover, so the row picked matches the one
    // highlighted.
    const int32_t row = RowAt(WindowMouseX(), WindowMouseY());
    if (row < 0) return false;
    Choose(row);
    return false;
}

void CEventSelectionWindow::Choose(int32_t row) {
    m_chosen = row;
    // Copied now, so a later replacement of the row's text does not change the result.
    m_chosenValue = m_rows[row].value;
    SetInputOn(false);  // no second choice
    PlayEventEffect(115);
}

bool CEventSelectionWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control || key != plat::VK_ESCAPE) return CBaseWindow::OnKeyDown(key, control);
    if (!IsDrawOn() || !IsInputOn() || m_chosen >= 1) return true;
    // The default counts from 0 and the rows from 1. A default outside the answers leaves the
    // selection open.
    const int32_t row = m_defaultAnswer + 1;
    if (row < 1 || row > int32_t(m_answerCount)) return true;
    Choose(row);
    return false;
}

bool CEventSelectionWindow::Update() {
    // The base Update may destroy this window; the weak reference tells whether members may still
    // be touched.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    const int32_t hovered = RowAt(mx, my);
    for (int i = 1; i < EVENT_SELECTION_ROWS; ++i) m_rows[i].hover = i == hovered;
    // The unsigned differences below stay right when the millisecond clock wraps around.
    const uint32_t now = plat::timeGetTime();
    if ((m_showFlags & 2) && now - m_openTime >= EVENT_HOP_DELAY_MS) {
        m_showFlags &= ~2u;
        m_hopRunning = 1;
        m_hopPending = 1;
        m_hopStep = 0;
        m_hopUp = 1;
        m_hopPasses = 0;
    } else if (m_hopRunning && !m_hopPending && now - m_hopTime >= EVENT_HOP_STEP_MS) {
        m_hopPending = 1;
    }
    // The same steps as CloseSelection, one second after FinishVote.
    if (m_closeDelay != 0 && now - m_closeDelay >= 1000) {
        m_closeDelay = 0;
        ResetRows();
        m_teamMode = 0;
        PlaceIcons();
        Hide();
        SetActive(false, false);
    }
    return true;
}

void CEventSelectionWindow::DrawRow(int index) {
    SelectionRow& row = m_rows[index];
    if (row.state == -1) return;
    // Counted per draw, not by time. The new layout moves the finished row from its indented place
    // to the left edge.
    if (row.state == 0 && ++row.counter >= EVENT_APPEAR_FRAMES) {
        row.state = 1;
        LayoutRows();
    } else if (row.state == 3 && (row.counter == 0 || --row.counter == 0)) {
        // A row replaced before it had appeared has nothing left to fade.
        row.state = 0;
    }
    // Only the plain rectangle uses this width: a counter of 10 gives 10 * 12 + 44 = 164 pixels.
    const int32_t width = row.state == 1 ? EVENT_ROW_WIDTH : int32_t(row.counter) * 12 + 2 * kIndent;
    // Takes back the indent LayoutRows gave an appearing row, so it grows from the left edge of a
    // full row.
    const int32_t x = row.state == 1 ? row.x : row.x - kIndent;
    if (m_frame) {
        m_frame->SetDirection(index == 0 ? 0 : row.hover ? 10 : 2);
        m_frame->SetScreenPosition(x, row.y, 0);
        m_frame->Draw();
    } else if (g_pDirect3D) {
        g_pDirect3D->FillRect(x, row.y, x + width, row.y + EVENT_ROW_HEIGHT,
                              row.hover ? 0x80FFFFFF : 0x80000000);
    }
    if (row.state != 1 || !g_pTextRenderer || !g_pDirectDraw) return;
    const uint32_t colour = index == 0 ? 0xFFFF80 : row.hover ? 0x80FFFF : 0xFFFFFF;
    g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x + 16, row.y + 5, row.text.c_str(), 0,
                                colour, 2, true);
}

bool CEventSelectionWindow::Draw() {
    if (!IsDrawOn()) return true;
    for (int i = 0; i < EVENT_SELECTION_ROWS; ++i) DrawRow(i);
    if (m_marker && m_answerCount > 0) {
        const SelectionRow& last = m_rows[m_answerCount];
        m_marker->SetScreenPosition(GetDisplaySettings().screenWidth / 2, last.y + 30, 0);
        m_marker->Draw();
    }
    if (m_teamMode) DrawMembers();
    return true;
}

void CEventSelectionWindow::DrawMembers() {
    // Stepped before placing, so the icons show the new raise in this same frame.
    StepHop();
    PlaceIcons();
    int32_t slot = 0;
    for (int type = 0; type < EVENT_SELECTION_TYPES; ++type) {
        if (!(m_mask >> type & 1u)) continue;
        const int32_t x = m_rows[0].x + slot * EVENT_ICON_STEP, y = m_rows[0].y - EVENT_ICON_RISE;
        ++slot;
        const bool voted = Voted(type);
        CButton* icon = GetIcon(type);
        // Only the icon of a member who voted is drawn, and it hops; the others show the
        // placeholder at the resting height.
        if (voted && icon) {
            icon->Draw();
        } else if (CAniObject* placeholder = m_placeholders[type].get()) {
            placeholder->SetScreenPosition(x, y, 0);
            placeholder->Draw();
        }
    }
    if (g_pTextRenderer && g_pDirectDraw)
        g_pTextRenderer->DrawString(
            g_pDirectDraw->GetRenderSurface(), m_rows[0].x + slot * EVENT_ICON_STEP + 4,
            m_rows[0].y - EVENT_ICON_RISE + 5, VoteCountText().c_str(), 0, 0xFFFFFF, 8, true);
}
