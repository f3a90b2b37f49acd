/*
 * Keeps the list of club members from which a player picks a team, and sends the picked names as
 * one fight request tied to an NPC. Queued messages feed members in through ProcessMessages; each
 * one is judged for availability, then the list is sorted and filtered. The shown list holds
 * positions in the member list, so whatever adds, removes or reorders members, or changes their
 * availability, has to end in Resort. Drawing, hit testing and toggling all go through that shown
 * list, while counting and sending walk the full member list.
 */
#include "windows/community/fight_club_config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "core/config.h"
#include "core/message.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/community/club_rules.h"
#include "windows/community/community_draw.h"
#include "windows/community/community_images.h"
#include "windows/community/lobby_parts.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

constexpr int kFightClubConfigTexts = 14;
constexpr int kFightClubConfigRowClose = 2, kRowTooMany = 468, kRowLimit = 476, kRowNoLimit = 477;
constexpr int kRowOtherMap = 559, kRowOffline = 560, kRowBusy = 561;
// Name colour of a member who cannot be chosen now.
constexpr uint32_t kFightClubConfigGrey = 0x111111;
// Assumed width of one character in pixels, used to centre text without measuring it.
constexpr int32_t kFightClubConfigCharWidth = 6;
constexpr int32_t kListTop = 80, kFightClubConfigRowHeight = 30;
// Bounds of the clickable list, relative to the window's corner; both edges count as inside.
constexpr int32_t kHitLeft = 16, kHitRight = 311, kHitBottom = 232;
// Order keys from this value up are left blank in the list, though they still take part in
// sorting.
constexpr int32_t kKeyShownBelow = 1001;
// A request: opcode, NPC id, function, action, mode, member count.
constexpr size_t kRequestHead = 10, kRequestMost = 255;

constexpr char kFightClubConfigClose[] = "FightClub_Config_CLOSE_BUTTON";
constexpr char kFightClubConfigOk[] = "FightClub_Config_OK_BUTTON";
constexpr char kCancel[] = "FightClub_Config_CANCEL_BUTTON";
constexpr char kSort[] = "FightClub_Config_SORT_BUTTON";
constexpr char kSelectAll[] = "FightClub_Config_SELALL_BUTTON";
constexpr char kDeselectAll[] = "FightClub_Config_DESELALL_BUTTON";
constexpr char kShowAll[] = "FightClub_Config_SHOWALLMEMBER_BUTTON";
constexpr char kShowAvailable[] = "FightClub_Config_SHOWAVAILABLEMEMBER_BUTTON";

// Buttons are told apart by name; a null control matches none.
bool FightClubConfigIs(const CBaseWindow* control, const char* name) {
    return control && std::strcmp(control->GetName(), name) == 0;
}

void FightClubConfigDrawTextAt(int32_t x, int32_t y, const char* text, uint32_t colour) {
    if (g_pTextRenderer && g_pDirectDraw && text && text[0])
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text, 0, colour, 2, true);
}

// Centres on x by taking 6 pixels per byte: "1234" is 24 wide and starts at x - 12. The text must
// not be null, because its length is taken before the drawing helper checks it.
void DrawCentred(int32_t x, int32_t y, const char* text) {
    FightClubConfigDrawTextAt(x - int32_t(std::strlen(text)) * kFightClubConfigCharWidth / 2, y, text,
                              kWhite);
}

void DrawAni(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

// The number of the map the player is on; 0 before any map is loaded.
int32_t CurrentMapNumber() {
    return g_pMap ? g_pMap->GetMapFileNumber() : 0;
}

using Member = CFightClubConfig::Member;

// Whether the member may be chosen where the player stands now: on the
// player's map, online and not busy; the master always goes.
void JudgeAvailable(Member& m) {
    // The state flags come from the member's last record, but the map is compared with where the
    // player is at the time of the call, so the result goes stale when he changes map.
    m.available = int32_t(m.mapNumber) == CurrentMapNumber() && m.online &&
                          !(m.stateFlags & CFightClubConfig::kBusyFlag)
                      ? 1
                      : 0;
    // Dropping the choice here keeps SelectedCount and SendRequest from counting or sending
    // someone who has become unavailable. Becoming available again does not bring the choice back.
    if (!m.available) m.selected = 0;
    // Has to come last: it overrides both results above, so the master stays chosen even when his
    // record says offline, busy or on another map.
    if (m.IsMaster()) m.available = m.selected = 1;
}

// Negative when a comes first.
template <typename T>
int Descending(T a, T b) {
    // Compares instead of subtracting, since a difference of unsigned scores would wrap and one of
    // signed levels could overflow, giving the wrong sign.
    return a > b ? -1 : a < b ? 1 : 0;
}
int Ascending(int32_t a, int32_t b) {
    return -Descending(a, b);
}
int MasterFirst(const Member& a, const Member& b) {
    return a.IsMaster() == b.IsMaster() ? 0 : a.IsMaster() ? -1 : 1;
}

// The mode picks the leading key: 0 level, 1 score, 2 character type, anything else the master and
// then the order key. In modes 0 to 2 the master only wins ties on the leading key: in mode 0 a
// level 50 member stands above a level 40 master, but below a level 50 one.
int FightClubConfigCompare(int32_t mode, const Member& a, const Member& b) {
    const int level = Descending(a.level, b.level), master = MasterFirst(a, b);
    const int key = Ascending(a.orderKey, b.orderKey), score = Descending(a.score, b.score);
    const int type = Ascending(a.charType, b.charType);
    int keys[5];
    switch (mode) {
        case 0:
            keys[0] = level, keys[1] = master, keys[2] = key, keys[3] = score, keys[4] = type;
            break;
        case 1:
            keys[0] = score, keys[1] = master, keys[2] = key, keys[3] = level, keys[4] = type;
            break;
        case 2:
            keys[0] = type, keys[1] = master, keys[2] = key, keys[3] = level, keys[4] = score;
            break;
        default:
            keys[0] = master, keys[1] = key, keys[2] = level, keys[3] = score, keys[4] = type;
            break;
    }
    // The first key that differs decides. A result of 0 means equal on all five, which leaves the
    // pair in its present order under the stable sort.
    for (int k : keys)
        if (k != 0) return k;
    return 0;
}

void OpenNotice(CBaseWindow* owner, const char* text) {
    if (CMessageBox* box = ShowOkBox(owner, text)) {
        box->SetKindId(FIGHT_CONFIG_BOX);
        box->CentreOnScreen();
    }
}

}  // namespace

// Each name costs its bytes plus one on top of the 10 byte head. Sixteen names of 14 bytes make 10
// + 16 * 15 = 250 and fit; a seventeenth makes 265 and does not.
bool FightClubRequestFits(const std::vector<const char*>& names) {
    size_t length = kRequestHead;
    for (const char* name : names) length += 1 + std::strlen(name);
    return length <= kRequestMost;
}

// The qualified call names the version that runs: during construction a virtual call would not
// reach a derived class anyway.
CFightClubConfig::CFightClubConfig() {
    CFightClubConfig::Create();
}

CFightClubConfig::~CFightClubConfig() {
    CFightClubConfig::Release();
}

// Defaults are set before the buttons are shown or hidden, because ShowFilterButtons,
// ShowSortButtons and Resort read them. The children must also exist before the final SetPosition,
// which places them through their references.
bool CFightClubConfig::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, FIGHT_CONFIG_WINDOW_NAME, FIGHT_CONFIG_ANI, false);
    if (CAniObject* frame = GetAniObject()) {
        frame->SetMotion(0);
        frame->SetDirection(2);
    }
    SetKindId(0);
    m_draggable = 1;
    m_npcId = 0;
    // Starts in the order that puts the master first, then ascending order keys.
    m_sortMode = 3;
    m_availableOnly = 1;
    // Holds until a MSG_FIGHT_CONFIG_VALUE message passes a new limit to SetLimit.
    m_limit = 4;
    m_members.clear();
    m_shown.clear();
    CButton* close = MakeChildButton(kFightClubConfigClose, this, FIGHT_SMALL_FRAME_ANI, 2);
    if (close)
        close->SetToolTip(true, GetTableText(kFightClubConfigTexts, kFightClubConfigRowClose),
                          WINDOW_TOOLTIP_PARAM);
    m_close.Assign(close);
    m_ok.Assign(MakeChildButton(kFightClubConfigOk, this, FIGHT_CONFIG_ANI, 11));
    m_cancel.Assign(MakeChildButton(kCancel, this, FIGHT_CONFIG_ANI, 9));
    m_selectAll.Assign(MakeChildButton(kSelectAll, this, FIGHT_CONFIG_ANI, 16));
    m_deselectAll.Assign(MakeChildButton(kDeselectAll, this, FIGHT_CONFIG_ANI, 13));
    m_showAll.Assign(MakeChildButton(kShowAll, this, FIGHT_CONFIG_ANI, 14));
    m_showAvailable.Assign(MakeChildButton(kShowAvailable, this, FIGHT_CONFIG_ANI, 15));
    // All eight sort buttons carry the same name, so the kind id tells them apart: order n has its
    // normal look at 2n and its pressed look at 2n + 1. Kind 4 is thus the normal button of order
    // 2.
    for (int i = 0; i < 8; ++i) {
        CButton* sort = MakeChildButton(kSort, this, FIGHT_CONFIG_ANI, uint8_t(1 + i));
        if (sort) sort->SetKindId(uint32_t(i));
        m_sort[i].Assign(sort);
    }
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "FightClubCVCConfigWin_SCROLLBAR",
        {"FightClubCVCConfigWin_SCROLL_BUTTON_UP", "FightClubCVCConfigWin_SCROLL_BUTTON_DN",
         "FightClubCVCConfigWin_SCROLL_BUTTON_DRAG"}));
    m_check = MakeWindowImage(FIGHT_CONFIG_ANI, 12, 2);
    m_icons = MakeCharTypePortraits(1, 14);
    ShowFilterButtons();
    ShowSortButtons();
    Resort();
    CFightClubConfig::SetPosition(0, 0);
    return true;
}

bool CFightClubConfig::Release() {
    m_check.reset();
    for (auto& icon : m_icons) icon.reset();
    m_members.clear();
    // Emptied together with the members, since its entries are positions in that list.
    m_shown.clear();
    return CBaseWindow::Release();
}

// Child places are offsets from the window's corner, so every move goes through here to carry the
// children along. A child that no longer exists is skipped.
bool CFightClubConfig::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    struct Place {
        CWeakRef* control;
        int32_t x, y;
    };
    // The two filters share a place, and so do the two buttons of a sort order.
    const Place places[] = {{&m_close, 300, 8},     {&m_selectAll, 20, 265},      {&m_deselectAll, 80, 265},
                            {&m_showAll, 140, 265}, {&m_showAvailable, 140, 265}, {&m_ok, 200, 265},
                            {&m_cancel, 260, 265},  {&m_sort[0], 220, 56},        {&m_sort[1], 220, 56},
                            {&m_sort[2], 270, 56},  {&m_sort[3], 270, 56},        {&m_sort[4], 70, 56},
                            {&m_sort[5], 70, 56},   {&m_sort[6], 40, 56},         {&m_sort[7], 40, 56}};
    for (const Place& place : places)
        if (auto* control = place.control->GetAs<CBaseWindow>())
            control->SetPosition(x + place.x, y + place.y);
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>())
        bar->SetBarRect(x + 313, y + kListTop, x + 327,
                        y + kListTop + kFightClubConfigRowHeight * kVisibleRows);
    return true;
}

void CFightClubConfig::OpenFor(uint32_t npcId) {
    // The members were judged against the map the player stood on when
    // their records came; he may have moved since.
    for (Member& m : m_members) {
        // Choices from an earlier opening are dropped; only the master remains chosen.
        if (!m.IsMaster()) m.selected = 0;
        JudgeAvailable(m);
    }
    // Availability may just have changed, so the filtered list has to be rebuilt before the window
    // shows.
    Resort();
    m_npcId = npcId;
    SetPosition(g_config.m_screenWidth / 2 - GetWidth() / 2, g_config.m_screenHeight / 2 - GetHeight() / 2);
    Show();
}

// Adds the member or updates the one with the same name, the name being the only key. An existing
// choice survives the update as long as the member is still available.
void CFightClubConfig::UpdateMember(const char* name, int32_t grade, uint32_t charId, int32_t level,
                                    int32_t orderKey, uint32_t score, uint16_t mapNumber, bool online,
                                    uint32_t stateFlags) {
    // Grade 4 records are ignored altogether: they neither add a member nor change one already
    // listed.
    if (!name || grade == 4) return;
    auto found = std::find_if(m_members.begin(), m_members.end(),
                              [name](const Member& m) { return std::strcmp(m.name.c_str(), name) == 0; });
    if (found == m_members.end()) {
        // A full list turns away new names only; members already in it still get their updates.
        if (m_members.size() >= CLUB_LIST_MAX) return;
        m_members.emplace_back();
        // Looked up afresh because growing the vector may move its storage and invalidate the
        // earlier iterator.
        found = std::prev(m_members.end());
        found->name = name;
    }
    Member& m = *found;
    m.grade = grade;
    m.charType = GetCharTypeIndex(charId);  // -1: not a player, no portrait
    m.level = level;
    m.orderKey = orderKey;
    m.score = score;
    m.mapNumber = mapNumber;
    m.online = online ? 1 : 0;
    m.stateFlags = stateFlags;
    JudgeAvailable(m);
    // Must stay last: sorting moves members around, so the reference m may name someone else
    // afterwards.
    Resort();
}

void CFightClubConfig::RemoveMember(const char* name) {
    if (!name) return;
    // The player himself gone: he is in no club, and none of them is his to choose.
    const char* own = PlayerCharacterName();
    // The empty check keeps an unset player name from matching an empty name and clearing the
    // whole list.
    if (own && own[0] && std::strcmp(own, name) == 0)
        m_members.clear();
    else
        std::erase_if(m_members, [name](const Member& m) { return std::strcmp(m.name.c_str(), name) == 0; });
    // Erasing shifts the positions that the shown list holds, so it is rebuilt at once.
    Resort();
}

// Sorts the members themselves and then rebuilds the shown list of positions into them. With
// members A, B, C of whom B is unavailable, the filter leaves positions 0 and 2.
void CFightClubConfig::Resort() {
    const int32_t mode = m_sortMode;
    // Stable, so members equal on every key do not swap places each time a record arrives.
    std::stable_sort(m_members.begin(), m_members.end(), [mode](const Member& a, const Member& b) {
        return FightClubConfigCompare(mode, a, b) < 0;
    });
    m_shown.clear();
    for (size_t i = 0; i < m_members.size(); ++i)
        if (!m_availableOnly || m_members[i].available) m_shown.push_back(i);
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>()) {
        // Negative when the list is shorter than the visible rows; ScrollTop guards against a
        // negative position.
        bar->SetMaximum(int32_t(m_shown.size()) - kVisibleRows);
        // The list jumps back to its top on each rebuild, including one caused by a single
        // member's update.
        bar->SetScrollPos(0);
    }
}

void CFightClubConfig::SetSortMode(int32_t mode) {
    // Out of range orders are pulled to the nearest valid one, so 7 becomes 3. ShowSortButtons
    // relies on this to find exactly one pair in force.
    m_sortMode = std::clamp(mode, 0, 3);
    ShowSortButtons();
    Resort();
}

void CFightClubConfig::SetAvailableOnly(bool on) {
    m_availableOnly = on ? 1 : 0;
    ShowFilterButtons();
    Resort();
}

void CFightClubConfig::ShowFilterButtons() {
    // The two filters share a place: the one in force hides.
    auto* all = m_showAll.GetAs<CBaseWindow>();
    auto* available = m_showAvailable.GetAs<CBaseWindow>();
    if (all) m_availableOnly ? all->Show() : all->Hide();
    if (available) m_availableOnly ? available->Hide() : available->Show();
}

// The two buttons of a pair lie on the same spot, so exactly one may show. In order 1 the pressed
// button 3 shows and the normal button 2 hides.
void CFightClubConfig::ShowSortButtons() {
    for (int pair = 0; pair < 4; ++pair) {
        auto* normal = m_sort[2 * pair].GetAs<CBaseWindow>();
        auto* pressed = m_sort[2 * pair + 1].GetAs<CBaseWindow>();
        const bool inForce = pair == m_sortMode;
        if (normal) inForce ? normal->Hide() : normal->Show();
        if (pressed) inForce ? pressed->Show() : pressed->Hide();
    }
}

// Includes the master when he is listed, since he is always chosen; the limit therefore covers him
// too.
int32_t CFightClubConfig::SelectedCount() const {
    return int32_t(
        std::count_if(m_members.begin(), m_members.end(), [](const Member& m) { return m.selected; }));
}

void CFightClubConfig::ShowLimitNotice() {
    OpenNotice(this, GetTableText(kFightClubConfigTexts, kRowTooMany));
}

// Returns true only if the choice changed. The index counts shown rows, not members, and is
// translated through the shown list.
bool CFightClubConfig::ToggleShown(size_t shownIndex) {
    if (shownIndex >= m_shown.size()) return false;
    Member& m = m_members[m_shown[shownIndex]];
    if (m.IsMaster() || !m.available) return false;
    // Handled before the limit check, so a full team can still be reduced.
    if (m.selected) {
        m.selected = 0;
        return true;
    }
    // A limit of 0 or less means none here. With a limit of 4 and the master plus three chosen, 4
    // + 1 exceeds it, so the notice opens and nothing changes.
    if (m_limit > 0 && SelectedCount() + 1 > m_limit) {
        ShowLimitNotice();
        return false;
    }
    m.selected = 1;
    return true;
}

// Picks available members in the current sort order, so the order decides who gets in. Earlier
// choices are cleared first, and the count starts at one for the master: a limit of 4 takes the
// first three others.
void CFightClubConfig::SelectAll() {
    DeselectAll();
    int32_t total = 1;  // the master
    for (Member& m : m_members) {
        if (m.IsMaster() || !m.available) continue;
        if (m_limit <= 0 || total + 1 > m_limit) break;
        m.selected = 1;
        ++total;
    }
}

// The master keeps his choice. Unavailable members need no clearing, as judging them has already
// done it.
void CFightClubConfig::DeselectAll() {
    for (Member& m : m_members)
        if (m.available && !m.IsMaster()) m.selected = 0;
}

// The names are pointers into the members' own strings, so the member list must not change between
// gathering and sending. They go out in the current sort order. A refused request leaves the
// window open with its choices intact.
bool CFightClubConfig::SendRequest() {
    std::vector<const char*> names;
    for (const Member& m : m_members)
        if (m.selected) names.push_back(m.name.c_str());
    // A request is one message of at most 255 bytes: a team that does not
    // fit is refused whole rather than sent without some of its names.
    if (!FightClubRequestFits(names)) {
        ShowLimitNotice();
        return false;
    }
    Hide();
    GameSession().SendFightClubRequest(m_npcId, 1, names.data(), names.size());
    return true;
}

bool CFightClubConfig::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Owns the message for this pass, so it is freed whichever branch runs, or none.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MSG_FIGHT_CONFIG_VALUE) {
            if (auto* value = ReadRecord<CWindowValueMsg>(msg->m_pPayload.get()))
                SetLimit(int32_t(value->m_value));
        } else if (msg->m_eventId == lobby::LOBBY_MAP_RELEASED_EVENT) {
            // Only hides: the members stay in the list, and OpenFor judges them against the new
            // map.
            Hide();
        } else if (msg->m_eventId == MSG_CLUB_REMOVE_MEMBER) {
            if (auto* gone = ReadRecord<CWindowNameMsg>(msg->m_pPayload.get())) {
                // The name is a fixed size field that may arrive without a terminator, so one is
                // forced before it is read as a string.
                gone->m_name[sizeof gone->m_name - 1] = '\0';
                RemoveMember(gone->m_name);
            }
        } else if (msg->m_eventId == MSG_FIGHT_CONFIG_MEMBER) {
            if (auto* m = ReadRecord<CFightConfigMemberMsg>(msg->m_pPayload.get())) {
                m->m_name[sizeof m->m_name - 1] = '\0';
                // In order after the name: grade, character id, level, order key, score, map
                // number, online flag and state flags.
                UpdateMember(m->m_name, m->m_kind, m->m_a, m->m_b, m->m_c, m->m_d, m->m_e, m->m_flag,
                             m->m_flags);
            }
        }
    }
    return true;
}

int32_t CFightClubConfig::ScrollTop() const {
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    // Never negative, so Draw and ShownRowAt can add a row to it and use the sum as an index.
    // Without a bar the list starts at 0.
    return bar ? std::max(0, int32_t(bar->GetScrollPos())) : 0;
}

// Takes screen coordinates. At 115 below the window's top, (115 - 80) / 30 gives row 1; scrolled
// down by 3, that is shown index 4. Empty space under a short list gives -1.
int32_t CFightClubConfig::ShownRowAt(int32_t x, int32_t y) const {
    x -= m_x, y -= m_y;
    if (x < kHitLeft || x > kHitRight || y < kListTop || y > kHitBottom) return -1;
    // The clamp keeps the last few pixels of the hit area from counting as a row below the last
    // visible one.
    const int32_t row = std::min((y - kListTop) / kFightClubConfigRowHeight, kVisibleRows - 1);
    const int32_t index = ScrollTop() + row;
    return index < int32_t(m_shown.size()) ? index : -1;
}

bool CFightClubConfig::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click on no child control may be on a member's row; only button 0 toggles it, and the
        // base window still gets the event.
        const int32_t row = button == 0 ? ShownRowAt(x, y) : -1;
        if (row >= 0) ToggleShown(size_t(row));
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    // Other buttons, disabled controls and clicks that do not land go to the control's own handler
    // and trigger no action here.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (FightClubConfigIs(control, kFightClubConfigClose) || FightClubConfigIs(control, kCancel)) {
        Hide();
    } else if (FightClubConfigIs(control, kFightClubConfigOk)) {
        SendRequest();
    } else if (FightClubConfigIs(control, kSelectAll)) {
        SelectAll();
    } else if (FightClubConfigIs(control, kDeselectAll)) {
        DeselectAll();
    } else if (FightClubConfigIs(control, kShowAll)) {
        SetAvailableOnly(false);
    } else if (FightClubConfigIs(control, kShowAvailable)) {
        SetAvailableOnly(true);
    } else if (FightClubConfigIs(control, kSort)) {
        // The pressed look of the order in force takes no new order.
        if (control->GetKindId() % 2 == 0) SetSortMode(int32_t(control->GetKindId() / 2));
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CFightClubConfig::Update() {
    // The base update may destroy this window, so a weak reference is checked before any member is
    // touched again.
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self.Get()) return true;
    if (!IsVisibleInTree() || !g_pWindowMgr) return true;
    ICursorObject* cursor = g_pWindowMgr->GetCursorObject();
    const int32_t row = ShownRowAt(WindowMouseX(), WindowMouseY());
    if (!cursor || row < 0) return true;
    const Member& m = m_members[m_shown[size_t(row)]];
    // Only members who cannot be chosen get a cursor text giving the reason, so these rows turn up
    // just when the filter is off.
    if (m.available) return true;
    // Checks the reasons in order: offline wins over another map, and busy is what remains once
    // both are ruled out.
    int textRow = kRowBusy;
    if (!m.online)
        textRow = kRowOffline;
    else if (int32_t(m.mapNumber) != CurrentMapNumber())
        textRow = kRowOtherMap;
    cursor->SetText(GetTableText(kFightClubConfigTexts, textRow), kWhite);
    return true;
}

bool CFightClubConfig::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    const int32_t top = ScrollTop();
    // Large enough for any 32 bit number: "-2147483648" takes 11 characters and a terminator.
    char number[16];
    for (int32_t i = 0; i < kVisibleRows; ++i) {
        const size_t index = size_t(top + i);
        // Ends the rows early when the list runs out before the visible rows do.
        if (index >= m_shown.size()) break;
        const Member& m = m_members[m_shown[index]];
        const int32_t y = m_y + kListTop + kFightClubConfigRowHeight * i;
        // Unavailable members get no box at all. For the others the empty box is drawn first and
        // the mark laid over it, 3 pixels further right and down.
        if (m.available && m_check) {
            m_check->SetDirection(0);
            DrawAni(m_check.get(), m_x + 23, y + 8);
            if (m.selected) {
                m_check->SetDirection(2);
                DrawAni(m_check.get(), m_x + 26, y + 11);
            }
        }
        // The master shows a letter in place of his order key.
        if (m.IsMaster()) {
            FightClubConfigDrawTextAt(m_x + 56, y + 9, "M", kWhite);
        } else if (m.orderKey < kKeyShownBelow) {
            std::snprintf(number, sizeof number, "%d", m.orderKey);
            DrawCentred(m_x + 59, y + 9, number);
        }
        CAniObject* icon = CharTypePortrait(m_icons, m.charType);
        if (icon) {
            // The portrait tells three states apart: 14 can be chosen, 2 is online but cannot, 0
            // is offline.
            icon->SetDirection(m.available ? 14 : m.online ? 2 : 0);
            DrawAni(icon, m_x + 82, y + 2);
        }
        FightClubConfigDrawTextAt(m_x + 119, y + 2, m.name.c_str(),
                                  m.available ? kWhite : kFightClubConfigGrey);
        std::snprintf(number, sizeof number, "%d", m.level);
        DrawCentred(m_x + 240, y + 9, number);
        std::snprintf(number, sizeof number, "%u", unsigned(m.score));
        DrawCentred(m_x + 289, y + 9, number);
    }
    // The line under the list states the limit, or that there is none when it is 0 or less,
    // matching the test in ToggleShown.
    const std::string limit = m_limit > 0
                                  ? FormatTableText(GetTableText(kFightClubConfigTexts, kRowLimit), {m_limit})
                                  : std::string(GetTableText(kFightClubConfigTexts, kRowNoLimit));
    DrawCentred(m_x + 184, 249 + m_y, limit.c_str());
    return true;
}
