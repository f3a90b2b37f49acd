/*
 * Shows the members of a team for a proposed event, those ready apart from the others, and sends
 * the player's decline or the leader's accept to the server. Open finds the player's team and
 * OpenForTeam rebuilds the rows from it; later news arrives through SetMemberAnswer and
 * SetHighlight. The rows stay in team order and the columns are not stored: drawing, hit tests and
 * the scroll range all filter the rows by state through NthRow. Code that changes a state must
 * therefore call FitScrollBar afterwards.
 */
#include "script/event_panel_window.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/message.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "script/event_command.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/scroll_bar.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int32_t kOpenX = 100, kOpenY = 100;
// Offsets from the window's corner; SetPosition adds the corner to them.
constexpr int32_t kCloseX = 402, kCloseY = 3, kStartX = 3, kStartY = 297;
constexpr int32_t kScrollX = 408, kScrollTop = 79, kScrollBottom = 291;
// The member list: two columns of seven ready slots, then a scrolled column
// of seven rows for the others.
constexpr int32_t kListTop = 78, kRowHeight = 31, kRowsShown = 7;
// The left part holds two columns of 134 pixels: 5 + 2 * 134 = 273. The end values lie just
// outside their columns.
constexpr int32_t kLeftX = 5, kLeftColumn = 134, kLeftEnd = 273, kRightX = 276, kRightEnd = 410;
// 78 + 7 * 31 = 295, the first line below the list.
constexpr int32_t kListBottom = kListTop + kRowsShown * kRowHeight;
// A double-click opens a chat only strictly inside this part of the list.
constexpr int32_t kChatLeft = 5, kChatTop = 78, kChatRight = 407, kChatBottom = 291;
constexpr uint8_t kPanelMotion = 5, kMemberMotion = 1, kCloseMotion = 1, kStartMotion = 8;
constexpr uint8_t kOldPanelVersion = 120;
// The names by state (0x00BBGGRR): grey away, white waiting, gold ready.
constexpr uint32_t kNameColours[3] = {0x808080, 0xFFFFFF, 0x60E0FF};

void DrawImage(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

void DrawName(int32_t x, int32_t y, const char* text, uint32_t colour) {
    // The text must not be null, since its first character is read here; an empty one draws
    // nothing.
    if (g_pTextRenderer && g_pDirectDraw && text[0])
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text, 0, colour, 2, true);
}

CChar* Player() {
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}

// Gives an empty text in place of null, so that callers can compare the result with strcmp.
const char* NameOf(CChar* c) {
    const char* name = c ? c->GetInfo(nullptr) : nullptr;
    return name ? name : "";
}

}  // namespace

CEventPanelWindow::CEventPanelWindow() {
    // The qualified name shows that a constructor reaches this class's Create, not one of a
    // derived class.
    CEventPanelWindow::Create();
}

CEventPanelWindow::~CEventPanelWindow() {
    CEventPanelWindow::Release();
}

bool CEventPanelWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(EVENT_PANEL_ANIMATION);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, EVENT_PANEL_WINDOW_NAME, image, image == 0);
    if (CAniObject* picture = GetAniObject()) {
        picture->SetMotion(0);
        picture->SetDirection(2);
    }
    SetKindId(0);
    m_draggable = 1;
    m_doubleClickAsClick = 0;  // a double-click on a member opens a chat
    const uint32_t icons = FindAniByName("CommonIcons");
    m_close.Assign(MakeChildButton("EVENTPANEL_WIN_CLOSE_BUTTON", this, icons, kCloseMotion));
    // The proposal stays open at the server until it hears the decline.
    SetCloseControl(m_close.GetAs<CBaseWindow>());
    m_start.Assign(MakeChildButton("EVENTPANEL_WIN_START_BUTTON", this, icons, kStartMotion));
    m_scroll.Assign(MakeChildScrollBar(this, "EVENTPANEL_WIN_SCROLLBAR",
                                       {"EVENTPANEL_WIN_SCROLL_BUTTON_UP", "EVENTPANEL_WIN_SCROLL_BUTTON_DN",
                                        "EVENTPANEL_WIN_SCROLL_BUTTON_DRAG"}));
    m_panel = MakeWindowImage(image, kPanelMotion, 2);
    m_members = MakeCharTypePortraits(kMemberMotion, 2);
    // Comes after the scroll bar is made, because clearing also resets the bar.
    ClearPanel();
    CBaseWindow::Hide();
    // Moves the buttons and the bar along with the window, so they have to exist by now.
    CEventPanelWindow::SetPosition(kOpenX, kOpenY);
    return true;
}

bool CEventPanelWindow::Release() {
    m_panel.reset();
    for (auto& image : m_members) image.reset();
    return CBaseWindow::Release();
}

void CEventPanelWindow::ClearPanel() {
    for (MemberRow& row : m_rows) row = MemberRow{};
    m_memberCount = 0;
    m_valueCount = 0;
    std::fill(std::begin(m_values), std::end(m_values), 0u);
    // -1 stands for no row.
    m_selected[0] = m_selected[1] = -1;
    // START waits for the server's word on each proposal afresh.
    m_highlight = 0;
    if (CScrollBar* bar = GetScrollBar()) {
        bar->SetMaximum(0);
        bar->SetScrollPos(0);
    }
}

CButton* CEventPanelWindow::GetCloseButton() const {
    return m_close.GetAs<CButton>();
}

CButton* CEventPanelWindow::GetStartButton() const {
    return m_start.GetAs<CButton>();
}

CScrollBar* CEventPanelWindow::GetScrollBar() const {
    return m_scroll.GetAs<CScrollBar>();
}

// The children are placed in screen coordinates, so each move of the window has to move them too.
bool CEventPanelWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* b = GetCloseButton()) b->SetPosition(x + kCloseX, y + kCloseY);
    if (CButton* b = GetStartButton()) b->SetPosition(x + kStartX, y + kStartY);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(x + kScrollX, y + kScrollTop, x + kScrollX + 11, y + kScrollBottom);
    return true;
}

bool CEventPanelWindow::Open(uint32_t eventId, uint8_t readyCount, const uint32_t* readyIds,
                             uint8_t valueCount, const uint8_t* values) {
    CChar* player = Player();
    CCharData* data = player ? player->GetData() : nullptr;
    // Without a player or his data the panel stays as it was.
    if (!data) return false;
    OpenForTeam(data->Party(), NameOf(player), eventId, readyCount, readyIds, valueCount, values);
    return true;
}

void CEventPanelWindow::OpenForTeam(const CTeam& team, const char* own, uint32_t eventId, uint8_t readyCount,
                                    const uint32_t* readyIds, uint8_t valueCount, const uint8_t* values) {
    m_eventId = eventId;
    // Must come first: the rows below are counted up from zero, and a value not sent this time has
    // to read 0.
    ClearPanel();
    for (const CTeamMember& member : team.Members()) {
        // Members beyond the room of the table are left out.
        if (m_memberCount >= uint32_t(EVENT_PANEL_ROWS)) break;
        MemberRow& row = m_rows[m_memberCount++];
        // Any state but 0 is online: 1 and 2 elsewhere, 3 on the player's map.
        row.state = member.m_state != 0 ? EVENT_MEMBER_WAITING : EVENT_MEMBER_OFFLINE;
        CopyRecordText(row.name, member.m_name);
        // Only a character the manager knows supplies id and type. For the others the row keeps
        // its defaults until SetMemberAnswer can fill them in.
        if (CChar* c = g_pCharMgr ? g_pCharMgr->FindCharByName(row.name) : nullptr) {
            row.charId = c->GetCharId();
            row.type = uint32_t(GetCharTypeIndex(c->GetResourceId()));
        }
    }
    // The player's own row is found by name as well as by id, so it turns ready as soon as the
    // list holds at least one id.
    for (uint8_t i = 0; readyIds && i < readyCount; ++i)
        for (uint32_t r = 0; r < m_memberCount; ++r)
            if (m_rows[r].charId == readyIds[i] || std::strcmp(m_rows[r].name, own) == 0)
                m_rows[r].state = EVENT_MEMBER_READY;
    m_leader = IsTeamLeader(team, own) ? 1 : 0;
    // Needs m_leader from the line above. For older clients the count alone decides: 2 makes all
    // rows ready, and so does 1 when the player is not the leader.
    if (CLIENT_VERSION < kOldPanelVersion && (readyCount == 2 || (readyCount == 1 && !m_leader)))
        for (uint32_t r = 0; r < m_memberCount; ++r) m_rows[r].state = EVENT_MEMBER_READY;
    // Limited to the size of the array. If no values are passed, the count is still set and the
    // entries remain 0.
    m_valueCount = std::min<uint32_t>(valueCount, EVENT_PANEL_VALUES);
    for (uint32_t i = 0; values && i < m_valueCount; ++i) m_values[i] = values[i];
    // The range depends on how many rows are not ready, so the states must be final here.
    FitScrollBar();
    Show();
    // ClearPanel has put the highlight to 0, so the button starts hidden even for the leader until
    // SetHighlight turns it on.
    ShowStartButton();
    SetActive(true, false);
    SetPosition(kOpenX, kOpenY);
}

// Tells the server nothing; the decline is sent by the close button's branch in OnControlEvent.
bool CEventPanelWindow::Close() {
    ClearPanel();
    Hide();
    SetActive(false, false);
    return true;
}

bool CEventPanelWindow::SetMemberAnswer(uint32_t charId, uint8_t answer) {
    CChar* c = g_pCharMgr ? g_pCharMgr->FindChar(nullptr, charId) : nullptr;
    if (!c) return false;
    const char* name = NameOf(c);
    for (uint32_t r = 0; r < m_memberCount; ++r) {
        MemberRow& row = m_rows[r];
        // The name is compared first because a row filled without its character has no id yet. It
        // learns the id here, and the test below then finds it by that id.
        if (std::strcmp(row.name, name) == 0) {
            row.charId = charId;
            row.type = uint32_t(GetCharTypeIndex(c->GetResourceId()));
        }
        // Answer 0 puts the member back to waiting, any other makes him ready, whatever his state
        // was, offline included.
        if (row.charId == charId) row.state = answer == 0 ? EVENT_MEMBER_WAITING : EVENT_MEMBER_READY;
    }
    // The answer may move the member between the columns.
    FitScrollBar();
    return true;
}

void CEventPanelWindow::FitScrollBar() {
    // Ten members who are not ready leave 10 - 7 = 3 steps to scroll; seven or fewer leave 0.
    if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(std::max(0, NthRow(false, -1) - kRowsShown));
}

void CEventPanelWindow::SetHighlight(uint8_t flag) {
    // A flag above 1 leaves the old value in place, though the button is still refreshed.
    if (flag <= 1) m_highlight = flag;
    ShowStartButton();
}

void CEventPanelWindow::ShowStartButton() {
    if (CButton* start = GetStartButton()) {
        // Both are needed: the player leads the team and the server has allowed the start.
        if (m_leader && m_highlight)
            start->Show();
        else
            start->Hide();
    }
}

// Finds the n-th row, counted from 0, among those that are ready or among those that are not. With
// the states ready, waiting, ready, asking for ready row 1 gives index 2, ready row 5 gives -1,
// and the count of the others (n = -1) gives 1.
int32_t CEventPanelWindow::NthRow(bool ready, int32_t n) const {
    int32_t seen = 0;
    for (uint32_t r = 0; r < m_memberCount; ++r) {
        if ((m_rows[r].state == EVENT_MEMBER_READY) != ready) continue;
        if (seen == n) return int32_t(r);
        ++seen;
    }
    // Asked for no row (n = -1): how many there are.
    return n < 0 ? seen : -1;
}

int32_t CEventPanelWindow::ScrollTop() const {
    const CScrollBar* bar = GetScrollBar();
    // Adding a half rounds to the nearest row: 2.6 gives 3 and 2.4 gives 2. Without a bar the list
    // starts at the top.
    return bar ? std::max(0, int32_t(const_cast<CScrollBar*>(bar)->GetScrollPos() + 0.5f)) : 0;
}

int32_t CEventPanelWindow::RowAt(int32_t x, int32_t y) const {
    const int32_t lx = x - m_x, ly = y - m_y;
    if (ly < kListTop || ly >= kListBottom) return -1;
    const int32_t line = (ly - kListTop) / kRowHeight;
    if (lx >= kLeftX && lx < kLeftEnd) return NthRow(true, (lx - kLeftX) / kLeftColumn * kRowsShown + line);
    if (lx >= kRightX && lx < kRightEnd) return NthRow(false, ScrollTop() + line);
    return -1;
}

void CEventPanelWindow::DrawMember(const MemberRow& row, int32_t x, int32_t y) {
    DrawImage(CharTypePortrait(m_members, int32_t(row.type)), x + 2, y + 2);
    // The state is capped at 2, the last entry of the colour table.
    DrawName(x + 32, y + 9, row.name, kNameColours[std::min<uint32_t>(row.state, 2)]);
}

bool CEventPanelWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The window may be deleted while the base class draws. The weak reference notices that, and
    // no member may be touched afterwards.
    CWeakRef self(this);
    ShowStartButton();
    CBaseWindow::Draw();
    if (!self) return true;
    // Drawn before the rows, which lie on top of it.
    DrawImage(m_panel.get(), m_x + kLeftX, m_y + kListTop);
    for (int32_t slot = 0; slot < 2 * kRowsShown; ++slot) {
        const int32_t r = NthRow(true, slot);
        // The rows are found without gaps, so the first empty slot ends the loop.
        if (r < 0) break;
        DrawMember(m_rows[r], m_x + kLeftX + slot / kRowsShown * kLeftColumn,
                   m_y + kListTop + slot % kRowsShown * kRowHeight);
    }
    const int32_t top = ScrollTop();
    for (int32_t line = 0; line < kRowsShown; ++line) {
        const int32_t r = NthRow(false, top + line);
        if (r < 0) break;
        DrawMember(m_rows[r], m_x + kRightX, m_y + kListTop + line * kRowHeight);
    }
    return true;
}

bool CEventPanelWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && button == 0) {
        // Only a left press on the window itself selects; a press beside the rows clears the
        // selection to -1.
        m_selected[0] = RowAt(x, y);
        // The second value is 0 for a row among the ready and 1 otherwise, also when no row was
        // hit.
        m_selected[1] = m_selected[0] >= 0 && m_rows[m_selected[0]].state == EVENT_MEMBER_READY ? 0 : 1;
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CEventPanelWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && button == 0 && IsClickOn(control, x, y)) {
        if (control == GetCloseButton()) {
            // Both buttons are dealt with here, and the base class does not see their clicks.
            Close();
            GameSession().SendEventPanelDecline();
            return false;
        }
        if (control == GetStartButton()) {
            // Tested again although the button is shown only to a leader. Accepting leaves the
            // panel open.
            if (m_leader) {
                PlayEventEffect(77);
                GameSession().SendEventPanelAccept();
            }
            return false;
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CEventPanelWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    const int32_t lx = x - m_x, ly = y - m_y;
    if (!control && button == 0 && kChatLeft < lx && lx < kChatRight && kChatTop < ly && ly < kChatBottom) {
        const int32_t row = RowAt(x, y);
        // Leaves out the -1 of a miss before the table is read, and rows without a name.
        if (row >= 0 && row < EVENT_PANEL_ROWS && m_rows[row].name[0]) OpenChatWith(m_rows[row].name);
    }
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}

bool CEventPanelWindow::OpenChatWith(const char* name) {
    if (!name || !name[0]) return false;
    IOneToOneChat* chat = FindOneToOneChat();
    // False also when there is no chat to be found.
    return chat && chat->OnCommand(6, name);
}

bool CEventPanelWindow::ChatWithFirstMember() {
    CChar* player = Player();
    CCharData* data = player ? player->GetData() : nullptr;
    if (!data) return false;
    // Members without a name are passed over. The first one with a name decides the result, and no
    // other is tried if his chat does not open.
    for (const CTeamMember& member : data->Party().Members())
        if (member.m_name[0]) return OpenChatWith(member.m_name);
    return false;
}

bool CEventPanelWindow::IsTeamLeader(const CTeam& team, const char* ownName) {
    // The leader is the first member of the list, recognised by name. The list is tested for being
    // empty before front() is called, which needs an element.
    return ownName && !team.Members().empty() && std::strcmp(team.Members().front().m_name, ownName) == 0;
}
