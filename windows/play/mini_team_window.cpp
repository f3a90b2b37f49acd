/*
 * Keeps a list of rows, one per followed team member, and lets the user drag, stack and remove
 * them. CTeam reaches the window through its static display pointer, which Create sets and Release
 * clears. A press stores the row under the pointer in m_selected along with the press point, and
 * dragging, double click and Delete then act on that row, so each checks the index against m_rows
 * first. Rows hold only a name and a place; the gauge value is looked up in the player's team by
 * name at every draw.
 */
#include "windows/play/mini_team_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/handlers/record_text.h"
#include "platform/keyboard.h"
#include "ui/game_scene_windows.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_layout.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// kSnap is the pull distance in pixels for row edges and screen edges alike.
constexpr int32_t kSnap = 10, kDefaultX = 10, kStartLineMarker = -999;
constexpr int32_t kGaugeWidth = 86;
constexpr int kNoReachTable = 1, kNoReachRow = 27;

// The team lives inside the player's character data, so this is null while there is no such data,
// and callers have to check.
CTeam* PlayerTeam() {
    CCharData* data = PlayerData();
    return data ? &data->Party() : nullptr;
}

// The key state is a signed value whose top bit means "down now", so a held key reads as negative.
bool MiniTeamCtrlHeld() {
    return plat::GetAsyncKeyState(plat::VK_CONTROL) < 0;
}

}  // namespace

// Inside a constructor or destructor a virtual call stops at this class, and the qualified names
// here and in the destructor make that plain.
CMiniTeamWindow::CMiniTeamWindow() {
    CMiniTeamWindow::Create();
}

CMiniTeamWindow::~CMiniTeamWindow() {
    CMiniTeamWindow::Release();
}

int32_t CMiniTeamWindow::StartLine() {
    return GetDisplaySettings().screenWidth == 800 ? 246 : 280;
}

bool CMiniTeamWindow::Create() {
    CBaseWindow::Create();
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    m_draggable = 1;
    m_keepOnScreen = 0;
    m_pickable = 1;
    m_doubleClickAsClick = 0;  // a double click lines the other rows up on the pressed one
    m_selected = -1;
    const uint32_t image = FindAniByName(MINI_TEAM_PICTURE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, MINI_TEAM_WINDOW_NAME, image, image == 0);
    SetName(MINI_TEAM_WINDOW_NAME);
    if (CAniObject* ani = GetAniObject()) {
        ani->SetMotion(0);
        ani->SetDirection(2);
    }
    m_rows.clear();
    // Without the picture there is no gauge image, and Draw then shows names only.
    m_gauge = image ? MakeWindowImage(image, 1, 2) : nullptr;
    LoadSettings();
    SetPosition(-1, -1);
    CTeam::s_pDisplay = this;
    return true;
}

bool CMiniTeamWindow::Release() {
    // Clears the pointer only if it still names this window, so another display registered since
    // then stays in place.
    if (CTeam::s_pDisplay == this) CTeam::s_pDisplay = nullptr;
    m_gauge.reset();
    m_rows.clear();
    return CBaseWindow::Release();
}

int32_t CMiniTeamWindow::RowWidth() const {
    CAniObject* ani = const_cast<CMiniTeamWindow*>(this)->GetAniObject();
    return ani && ani->GetWidth() > 0 ? ani->GetWidth() : MINI_TEAM_ROW_WIDTH;
}

int32_t CMiniTeamWindow::RowHeight() const {
    CAniObject* ani = const_cast<CMiniTeamWindow*>(this)->GetAniObject();
    return ani && ani->GetHeight() > 0 ? ani->GetHeight() : MINI_TEAM_ROW_HEIGHT;
}

// ---- Rows ----

void CMiniTeamWindow::AddMember(const char* name) {
    if (!name) return;
    for (const Row& row : m_rows)
        if (std::strcmp(row.name, name) == 0) return;
    Row row;
    CopyRecordText(row.name, name);
    row.x = kDefaultX;
    // The place comes from the number of rows, not from where they stand now: with two rows of
    // height 20 and a start line of 280, the new one goes to y 320.
    row.y = StartLine() + RowHeight() * int32_t(m_rows.size());
    m_rows.push_back(row);
}

void CMiniTeamWindow::RemoveMember(const char* name) {
    if (!name) return;
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [name](const Row& r) { return std::strcmp(r.name, name) == 0; });
    if (it == m_rows.end()) return;
    const int32_t index = int32_t(it - m_rows.begin());
    m_rows.erase(it);
    // m_selected is an index, so it has to follow the erase: with row 3 selected, removing row 1
    // makes it 2, and removing row 3 itself leaves nothing selected.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
}

void CMiniTeamWindow::RemoveAll() {
    m_rows.clear();
    m_selected = -1;
}

// Asked only when the player's character is made anew while a party list
// told before it waits: a map change keeps the character, this window and
// its rows.
void CMiniTeamWindow::AddAllMembers() {
    CTeam* team = PlayerTeam();
    CChar* player = PlayerChar();
    if (!team) return;
    // While there is no player character there is no own name to leave out, so that test is passed
    // over. AddMember ignores names already listed, which makes repeated calls harmless.
    for (const CTeamMember& member : team->Members())
        if (member.m_shown && member.m_state == 3 &&
            !(player && std::strcmp(member.m_name, player->m_ownName) == 0))
            AddMember(member.m_name);
}

bool CMiniTeamWindow::SetPosition(int32_t x, int32_t y) {
    // A -1 in either coordinate replaces both: (-1, 50) also gives the default place. Any call
    // restacks all rows from the first one down, so rows dragged apart come together again.
    if (x == -1 || y == -1) {
        x = kDefaultX;
        y = StartLine();
    }
    CBaseWindow::SetPosition(x, y);
    Layout(0, x, y);
    return true;
}

void CMiniTeamWindow::Layout(int32_t anchor, int32_t x, int32_t y) {
    if (anchor == -1) return;
    if (y == kStartLineMarker) y = StartLine();
    const int32_t h = RowHeight();
    for (size_t k = 0; k < m_rows.size(); ++k) {
        m_rows[k].x = x;
        // The anchor row lands exactly on y and the others are counted from it: anchor 2, y 300
        // and height 20 put rows 0 to 3 at 260, 280, 300 and 320.
        m_rows[k].y = y + (int32_t(k) - anchor) * h;
    }
}

int32_t CMiniTeamWindow::RowAt(int32_t px, int32_t py) const {
    const int32_t w = RowWidth(), h = RowHeight();
    for (size_t k = 0; k < m_rows.size(); ++k) {
        const Row& r = m_rows[k];
        // As edges count on both sides, stacked rows share a line of pixels, and there the row
        // with the lower index wins.
        if (r.x <= px && px <= r.x + w && r.y <= py && py <= r.y + h) return int32_t(k);
    }
    return -1;
}

bool CMiniTeamWindow::UpdateRect() {
    // The rows can lie anywhere on the screen, so the window keeps an empty rectangle and HitTest
    // decides by the rows instead.
    m_rect = WindowRect{};
    return true;
}

bool CMiniTeamWindow::HitTest(int32_t x, int32_t y) {
    CBaseWindow* held = GetPinnedWindow(WindowCursor());
    // During a drag the pointer can run ahead of the row, so while this window is pinned with a
    // button held it claims every point.
    if (held == this && GetHeldPressButton() >= 0) return true;
    return RowAt(x, y) >= 0;
}

// ---- Drawing ----

bool CMiniTeamWindow::Draw() {
    if (!IsDrawOn()) return true;
    CChar* player = PlayerChar();
    CTeam* team = PlayerTeam();
    if (!player || !team || !g_pCharMgr || !g_pCharMgr->AreCharsReady()) return true;
    CAniObject* background = GetAniObject();
    for (const Row& row : m_rows) {
        DrawImageAt(background, row.x, row.y);
        DrawItemText(CentredX(row.x + 43, row.name), row.y + 1, row.name, kWhite);
        // A row whose member has gone shows no gauge.
        const CTeamMember* member = team->FindMember(row.name);
        if (!member || !m_gauge) continue;
        const int32_t percent = std::min<int32_t>(member->m_gauge, 100);
        m_gauge->m_clipOn = 1;
        // The clip's right edge shows the value: a gauge of 50 gives 50 * 86 / 100 = 43 pixels.
        // Values above 100 were cut to 100 so the bar stays within its width.
        m_gauge->m_clip = AniRect{row.x + 1, row.y + 15, row.x + 1 + percent * kGaugeWidth / 100, row.y + 17};
        DrawImageAt(m_gauge.get(), row.x + 1, row.y + 15);
        // One gauge image serves all rows, so the clip is set anew for each and switched off after
        // use.
        m_gauge->m_clipOn = 0;
    }
    return true;
}

// ---- Input ----

bool CMiniTeamWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseDown(button, x, y, nullptr);
    m_selected = RowAt(x, y);
    if (m_selected < 0) {
        SetActive(false, false);
        return true;
    }
    if (button == 1) {
        IGameSceneActions* scene = FindGameSceneActions();
        if (!scene) return false;
        // The team list can name a member who has no character in the manager; the floating text
        // is shown in that case.
        CChar* member = g_pCharMgr
                            ? g_pCharMgr->FindCharByName(m_rows[size_t(m_selected)].name, CHAR_KIND_PLAYER)
                            : nullptr;
        if (member)
            scene->ActOnTarget(1, member);
        else
            scene->ShowFloatingText(GetTableText(kNoReachTable, kNoReachRow));
        return false;
    }
    m_pressX = x;
    m_pressY = y;
    CBaseWindow::OnMouseDown(button, x, y, nullptr);
    return false;
}

bool CMiniTeamWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    if (!IsActive() || !m_draggable || m_selected < 0 || size_t(m_selected) >= m_rows.size() ||
        GetHeldPressButton() != 0)
        return true;
    DropOtherWindowsHold();
    ICursorObject* cursor = WindowCursor();
    CDragObject* held = cursor ? cursor->GetHeldObject() : nullptr;
    if (held && held != this) return true;
    if (cursor) cursor->SetPointedObject(this);
    // The press point moves along with the pointer at the end of each call, so this is the step
    // since the last move, not since the press. A locked axis contributes 0.
    const int32_t dx = m_lockHorizontal ? 0 : x - m_pressX;
    const int32_t dy = m_lockVertical ? 0 : y - m_pressY;
    Row& moved = m_rows[size_t(m_selected)];
    moved.x += dx;
    moved.y += dy;
    int32_t cx = moved.x, cy = moved.y;
    const int32_t w = RowWidth(), h = RowHeight();
    for (size_t j = 0; j < m_rows.size(); ++j) {
        if (int32_t(j) == m_selected) continue;
        const int32_t xj = m_rows[j].x, yj = m_rows[j].y;
        // Rows overlapping in x can stack: with height 20 and another row at y 300, a dragged top
        // of 275 has its bottom at 295, within 10 of 300, so it goes to 280 and takes that row's
        // x. The block below does the same sideways for rows overlapping in y. The loop goes on
        // with the changed cx and cy, so a later row can move the result again.
        if ((xj < cx && cx < xj + w) || (cx < xj && xj < cx + w)) {
            if (yj - kSnap < cy + h && cy + h < yj) {
                cx = xj;
                cy = yj - h;
            } else if (yj + h < cy && cy < yj + h + kSnap) {
                cx = xj;
                cy = yj + h;
            }
        }
        if ((yj < cy && cy < yj + h) || (cy < yj && yj < cy + h)) {
            if (xj - kSnap < cx + w && cx + w < xj) {
                cx = xj - w;
                cy = yj;
            } else if (xj + w < cx && cx < xj + w + kSnap) {
                cx = xj + w;
                cy = yj;
            }
        }
    }
    const CDisplaySettings& screen = GetDisplaySettings();
    // Screen edges come after the rows and so have the last word: on a 1024-wide screen a row 88
    // wide whose left passes 926 is set to 936.
    if (cx < kSnap) cx = 0;
    if (cx + w > screen.screenWidth - kSnap) cx = screen.screenWidth - w;
    if (cy < kSnap) cy = 0;
    if (cy + h > screen.screenHeight - kSnap) cy = screen.screenHeight - h;
    // Only here is the snapped place used, and it carries the whole column with it. Without Ctrl
    // the row keeps the plain pointer movement added above.
    if (MiniTeamCtrlHeld()) Layout(m_selected, cx, cy);
    m_pressX = x;
    m_pressY = y;
    return false;
}

bool CMiniTeamWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    if (m_selected >= 0 && size_t(m_selected) < m_rows.size()) {
        // Layout writes to this same row, but its x and y are passed by value, so the anchor stays
        // where it is while the others line up on it.
        const Row& row = m_rows[size_t(m_selected)];
        Layout(m_selected, row.x, row.y);
    }
    return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
}

bool CMiniTeamWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    if (key != plat::VK_DELETE || !IsActive() || m_selected < 0 || size_t(m_selected) >= m_rows.size())
        return CBaseWindow::OnKeyDown(key, nullptr);
    // The member is no longer followed: its mark in the team window clears,
    // and a character coming into view does not bring the row back.
    if (CTeam* team = PlayerTeam())
        if (CTeamMember* member = team->FindMember(m_rows[size_t(m_selected)].name)) member->m_shown = 0;
    // The erase has to come after the team lookup, which still reads the name from this row.
    m_rows.erase(m_rows.begin() + m_selected);
    m_selected = -1;
    return false;
}

// ---- Settings ----

bool CMiniTeamWindow::SaveSettings(CLayoutWriter* writer) {
    CChar* player = PlayerChar();
    if (!player) return true;
    int n = 0;
    for (const Row& row : m_rows) {
        if (std::strcmp(row.name, player->m_ownName) == 0) continue;
        char key[32];
        // The number advances only for names written, so the keys have no gaps; LoadSettings stops
        // at the first missing or empty one.
        std::snprintf(key, sizeof key, "MINI_TEAM_INTER_OFF_%d", n++);
        WriteLayoutString(key, row.name, writer);
    }
    return true;
}

bool CMiniTeamWindow::LoadSettings() {
    CLayoutReader reader(LAYOUT_FILE_NAME);
    for (int n = 0; n < MINI_TEAM_SAVED_NAMES; ++n) {
        char key[32], name[64];
        std::snprintf(key, sizeof key, "MINI_TEAM_INTER_OFF_%d", n);
        if (!ReadLayoutString(key, name, sizeof name, &reader) || !name[0]) break;
        RemoveMember(name);
    }
    return true;
}
