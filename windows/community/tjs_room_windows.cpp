/*
 * Runs the client side of the TJS lobby in three windows: the room list, the form for a new room
 * and the waiting room. Messages from a window's port change its members and controls, clicks send
 * requests through GameSession, and Draw paints from those same members. The list loads the map
 * names that it and the form share. After a join, create or start request a flag keeps the button
 * disabled until the answer comes, even if the controls are refreshed meanwhile. Controls are held
 * by weak references and must exist before SetPosition can place them.
 */
#include "windows/community/tjs_room_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "core/config.h"
#include "core/message.h"
#include "core/util.h"
#include "data/meta_cache.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "windows/community/lobby_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

using namespace lobby;

namespace {

constexpr int kTjsRoomTexts = 14;
constexpr uint32_t kShade = 0x80000000, kLit = 0x80FFFFFF;
constexpr uint32_t kTjsRoomKeyTab = 9, kTjsRoomKeyReturn = 13, kKeyEscape = 27;

constexpr int kRowSummary = 649, kRowLevelRefused = 652, kTjsRoomRowMode0 = 449, kTjsRoomRowMode1 = 450;
constexpr int kRowMenuChat = 89, kRowMenuOwner = 85;
constexpr int32_t kMemberRowStep = 31;

// Read anew for each request, so a change of lobby is followed; the number is narrowed to one
// byte.
uint8_t TjsLobby() {
    return uint8_t(GameSession().m_lobbies.m_tjsNumber);
}

}  // namespace

// ---- The map names ----

namespace {

// Slots fill from index 0 without gaps, and count is the number filled. Zeroed storage makes the
// unused slots empty strings.
struct MapNameTable {
    char names[CTJSMapNames::MAX_NAMES][CTJSMapNames::NAME_SIZE] = {};
    int32_t count = 0;
};

// A function-local static, built at the first call; the list and the form both read this one
// table.
MapNameTable& MapNames() {
    static MapNameTable table;
    return table;
}

}  // namespace

// Does nothing once at least one name is held. A load that found no record or no names is tried
// again at the next call.
void CTJSMapNames::LoadTeamWarpTable() {
    MapNameTable& table = MapNames();
    if (table.count >= 1 || !g_pMetaCache) return;
    CMetaRecord* record = g_pMetaCache->FindTableByName("TeamWarp.meta");
    if (!record) return;
    // The record comes from a shared cache and may have been read before, so reading starts again
    // from its beginning.
    record->SetReadPosition(0);
    // Beyond the table's hundred names the rest is not read; a long name is
    // cut between characters by the reader.
    while (table.count < MAX_NAMES) {
        uint16_t length = 0;
        // The name is read straight into the next free slot, and count rises only after a good
        // read. A failed or empty read blanks the slot and ends the load, so no partial name is
        // counted.
        char* slot = table.names[table.count];
        if (!record->ReadToken(slot, NAME_SIZE, &length) || length == 0) {
            slot[0] = '\0';
            break;
        }
        ++table.count;
    }
}

int32_t CTJSMapNames::Count() {
    return MapNames().count;
}

// An index outside the table gives an empty string, so a map number from the server can be passed
// without a check. The pointer leads into the shared table; do not keep it across Clear.
const char* CTJSMapNames::Name(int32_t index) {
    const MapNameTable& table = MapNames();
    return index >= 0 && index < table.count ? table.names[index] : "";
}

// Puts an empty table in place of the old one, so count returns to 0 and the next load reads the
// record again.
void CTJSMapNames::Clear() {
    MapNames() = MapNameTable{};
}

// ---- The room list ----

namespace {

constexpr char kListClose[] = "TJS_ROOMLIST_CLOSE_BUTTON";
constexpr char kListCreate[] = "TJS_ROOMLIST_CREATE_BUTTON";
constexpr char kListJoin[] = "TJS_ROOMLIST_JOIN_BUTTON";
constexpr char kListRefresh[] = "TJS_ROOMLIST_REFRESH_BUTTON";
constexpr int32_t kListRowTop = 42, kTjsRoomListRowStep = 40;
// A title of this many bytes or more is shortened.
constexpr size_t kListTitleCut = 93;

}  // namespace

// A title of 92 bytes is shown whole; one of 93 goes through the shortening with a limit of 92.
// The stored title is left as it came.
std::string ShownTjsRoomTitle(const std::string& title) {
    if (title.size() < kListTitleCut) return title;
    char shown[WINDOW_TEXT_SIZE];
    TruncateWithEllipsis(title.c_str(), int(kListTitleCut - 1), shown);
    return shown;
}

CTJSRoomListWindow::CTJSRoomListWindow() : CRoomListWindow(REFRESH_PAUSE_MS, TJS_ROOM_LIST_WINDOW_NAME) {
    // The class is named because a virtual call made during construction or destruction does not
    // reach a further derived class.
    CTJSRoomListWindow::Create();
}

CTJSRoomListWindow::~CTJSRoomListWindow() {
    CTJSRoomListWindow::Release();
}

bool CTJSRoomListWindow::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, TJS_ROOM_LIST_WINDOW_NAME, TJS_ROOM_LIST_ANI, false);
    SetFrameDirection(this, 2);
    SetKindId(0);
    m_draggable = 1;
    // The weak references let later code ask for a control that may be gone; it then gets null and
    // not a stale pointer.
    m_close.Assign(MakeChildButton(kListClose, this, TJS_ROOM_LIST_ANI, 3));
    m_create.Assign(MakeChildButton(kListCreate, this, TJS_ROOM_LIST_ANI, 1));
    m_join.Assign(MakeChildButton(kListJoin, this, TJS_ROOM_LIST_ANI, 2));
    m_refresh.Assign(MakeChildButton(kListRefresh, this, TJS_ROOM_LIST_ANI, 5));
    m_scrollBar.Assign(MakeChildScrollBar(this, "TJS_ROOMLIST_SCROLLBAR",
                                          {"TJS_ROOMLIST_SCROLL_BUTTON_UP", "TJS_ROOMLIST_SCROLL_BUTTON_DN",
                                           "TJS_ROOMLIST_SCROLL_BUTTON_DRAG"}));
    SetBarMaximum(m_scrollBar, 0);
    m_highlight = MakeWindowImage(TJS_ROOM_LIST_ANI, 4, 2);
    m_rooms.clear();
    m_selectedRoom = -1;
    DisableRoomControl(m_join.GetAs<CBaseWindow>());
    // Comes after the controls are assigned, since SetPosition is what gives them their places.
    Centre(this);
    CTJSMapNames::LoadTeamWarpTable();
    return true;
}

bool CTJSRoomListWindow::Release() {
    m_highlight.reset();
    m_rooms.clear();
    return CBaseWindow::Release();
}

void CTJSRoomListWindow::Open() {
    // Calls the base version on purpose. The list's own Show calls Open while the window is
    // hidden, so using it here would call back and forth without end.
    CBaseWindow::Show();
    // On top of the field's windows: the player has just asked for it.
    SetActive(true, false);
    ClearRooms();
    m_joinSent = false;
    // Starts the refresh pause from now, which Update measures against this time.
    m_lastRefresh = CommunityNow();
    EnableRoomControl(m_refresh.GetAs<CBaseWindow>());
    EnableRoomControl(m_create.GetAs<CBaseWindow>());
}

// Takes the choice away along with the rooms, so JOIN cannot refer to a room of the old list.
// m_joinSent is left alone: a join already sent still waits for its answer.
void CTJSRoomListWindow::ClearRooms() {
    m_rooms.clear();
    SetBarMaximum(m_scrollBar, 0);
    m_selectedRoom = -1;
    DisableRoomControl(m_join.GetAs<CBaseWindow>());
}

// Keeps the rooms in falling order of orderKey. The new room goes before the first smaller key, so
// equal keys stay in order of arrival: with 9, 5, 5 a new 7 lands second and a new 5 last. A room
// number already present is not looked for.
void CTJSRoomListWindow::AddRoom(const TJSRoomEntry& room) {
    auto at = std::find_if(m_rooms.begin(), m_rooms.end(),
                           [&](const TJSRoomEntry& r) { return r.orderKey < room.orderKey; });
    m_rooms.insert(at, room);
    SetScrollRange();
}

// The maximum is the number of rooms beyond one page, so it is zero or negative when they all fit.
void CTJSRoomListWindow::SetScrollRange() {
    SetBarMaximum(m_scrollBar, int32_t(m_rooms.size()) - VISIBLE_ROWS);
}

int32_t CTJSRoomListWindow::ScrollPos() const {
    return BarPos(m_scrollBar);
}

void CTJSRoomListWindow::OnJoinAccepted() {
    m_joinSent = false;
    Hide();
    CloseIfOpen(TJS_NEW_ROOM_WINDOW_NAME);
    // Both buttons are given back although the list is now hidden, so the finished join leaves
    // nothing disabled. Open clears the rooms and disables JOIN again until one is chosen.
    EnableRoomControl(m_join.GetAs<CBaseWindow>());
    EnableRoomControl(m_create.GetAs<CBaseWindow>());
}

void CTJSRoomListWindow::OnJoinRefused() {
    m_joinSent = false;
    // A list that came meanwhile took the choice away: JOIN waits for a new one.
    if (m_selectedRoom >= 0) EnableRoomControl(m_join.GetAs<CBaseWindow>());
    EnableRoomControl(m_create.GetAs<CBaseWindow>());
}

void CTJSRoomListWindow::Close() {
    // The form is opened from this list and goes away with it.
    CloseIfOpen(TJS_NEW_ROOM_WINDOW_NAME);
    Hide();
    SetActive(false, false);
}

// The controls take screen coordinates, so each move of the window has to place them again at
// their fixed offsets.
bool CTJSRoomListWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    Place(m_close, x + 612, y + 8);
    Place(m_refresh, x + 12, y + 446);
    Place(m_create, x + 436, y + 446);
    Place(m_join, x + 536, y + 446);
    PlaceBar(m_scrollBar, x + 614, y + 42, x + 624, y + 425);
    return true;
}

int32_t CTJSRoomListWindow::RowAt(int32_t x, int32_t y) const {
    const int32_t rx = x - m_x, ry = y - m_y;
    if (rx < 13 || rx > 599 || ry < 35 || ry > 430) return -1;
    // Multiplying by 0.025 divides by the row height of 40: at ry = 120, 85 * 0.025 = 2.125, which
    // is row 2. Both edges of the area count as inside.
    const int32_t row = int32_t((ry - 35) * 0.025);
    return row >= 0 && row < VISIBLE_ROWS ? row : -1;
}

bool CTJSRoomListWindow::TakeRoom(CMsg* msg) {
    // True means the message was a room message, even when its record could not be read; such a
    // message does not go on to OnOtherMessage.
    if (msg->m_eventId != MSG_TJS_ROOM) return false;
    if (auto* r = As<CTjsRoomMsg>(msg)) {
        // Ends the title by force, so a buffer filled to its last byte is not read past its end
        // when it becomes a string.
        r->m_title[sizeof r->m_title - 1] = '\0';
        AddRoom(TJSRoomEntry{r->m_number, r->m_title, r->m_minLevel, r->m_maxLevel, r->m_countA, r->m_countC,
                             r->m_map, r->m_orderKey});
    }
    return true;
}

void CTJSRoomListWindow::OnOtherMessage(CMsg* msg) {
    // When the event closes the list, the form must not stay behind without it.
    if (CloseOnEvent(this, msg->m_eventId, true)) CloseIfOpen(TJS_NEW_ROOM_WINDOW_NAME);
}

// A form already on screen is just brought forward, which keeps its choices. A hidden or newly
// made one goes through Open, which resets the mode and the map.
void CTJSRoomListWindow::OpenNewRoom() {
    if (!g_pWindowMgr) return;
    CBaseWindow* window = g_pWindowMgr->FindWindowByName(TJS_NEW_ROOM_WINDOW_NAME, 0, true);
    if (window && window->IsDrawOn()) {
        window->SetActive(true, false);
        return;
    }
    if (!window) window = FindOrMakeCommunityWindow(TJS_NEW_ROOM_WINDOW_NAME);
    if (auto* form = dynamic_cast<CTJSNewRoomWindow*>(window)) form->Open();
}

bool CTJSRoomListWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        const int32_t row = RowAt(x, y);
        // A row of -1 makes this index meaningless, so the row is tested first in the condition
        // below.
        const size_t index = size_t(ScrollPos() + row);
        if (row >= 0 && index < m_rooms.size()) {
            // Stores the room's number and not its row, so the choice stays on the same room when
            // AddRoom inserts others above it.
            m_selectedRoom = m_rooms[index].number;
            // While a join waits for its answer a new choice is remembered, but JOIN stays
            // disabled.
            if (!m_joinSent) EnableRoomControl(m_join.GetAs<CBaseWindow>());
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    // What is not a left click on a working control of the active list is handed to the control
    // itself.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y) || !IsActive())
        return control->OnControlEvent(button, x, y, nullptr);
    if (IsControl(m_close, control)) {
        Close();
    } else if (IsControl(m_refresh, control)) {
        GameSession().SendRoomListRequest(TjsLobby());
        // The time is taken with the request; Update enables the button again when the pause has
        // passed. The old rooms stay until the server's reset arrives.
        m_lastRefresh = CommunityNow();
        DisableRoomControl(control);
    } else if (IsControl(m_create, control)) {
        OpenNewRoom();
    } else if (IsControl(m_join, control)) {
        CloseIfOpen(TJS_NEW_ROOM_WINDOW_NAME);
        // Finds the chosen room again by number. If it is no longer listed nothing is sent, and
        // JOIN stays disabled until another row is clicked.
        auto it = std::find_if(m_rooms.begin(), m_rooms.end(),
                               [&](const TJSRoomEntry& r) { return int32_t(r.number) == m_selectedRoom; });
        DisableRoomControl(m_join.GetAs<CBaseWindow>());
        // CREATE waits for the answer to a join sent, and only then.
        if (it != m_rooms.end()) {
            DisableRoomControl(m_create.GetAs<CBaseWindow>());
            m_joinSent = true;
            GameSession().SendRoomJoin(TjsLobby(), it->number, "");
        }
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CTJSRoomListWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key == kKeyEscape && IsActive() && IsVisibleInTree()) {
        Close();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

bool CTJSRoomListWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    // The window may be gone after the base has drawn it, so this test comes before members are
    // read.
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    const int32_t first = ScrollPos();
    // A scroll position outside the list would index past the rooms, so no rows are drawn then.
    if (m_rooms.empty() || first < 0 || first >= int32_t(m_rooms.size())) return true;
    for (int32_t k = 0; k < VISIBLE_ROWS && first + k < int32_t(m_rooms.size()); ++k) {
        const TJSRoomEntry& room = m_rooms[size_t(first + k)];
        // The text sits 7 pixels below the top of its band: for k = 2 the highlight starts at 35 +
        // 80 = 115, where RowAt begins row 2, and the text at 42 + 80 = 122.
        const int32_t y = m_y + kListRowTop + kTjsRoomListRowStep * k;
        if (int32_t(room.number) == m_selectedRoom)
            DrawImageAt(m_highlight.get(), m_x + 11, m_y + 35 + 40 * k);
        DrawCommunityText(m_x + 25, y, ShownTjsRoomTitle(room.title).c_str(), kWhite);
        // The values fill the table text in this order: lowest level, highest level, the two
        // counts, map name. An unknown map leaves its name empty.
        const std::string summary =
            FormatTableText(GetTableText(kTjsRoomTexts, kRowSummary),
                            {uint32_t(room.minLevel), uint32_t(room.maxLevel), uint32_t(room.countA),
                             uint32_t(room.countC), CTJSMapNames::Name(room.map)});
        DrawCommunityText(m_x + 25, y + 16, summary.c_str(), kWhite);
    }
    return true;
}

// ---- The new room form ----

namespace {

constexpr char kNewClose[] = "TJS_NEWROOM_CLOSE_BUTTON";
constexpr char kNewRadio[] = "TJS_NEWROOM_RADIO_BUTTON";
constexpr char kNewArrow[] = "TJS_NEWROOM_ARROW_BUTTON";
constexpr int32_t kMapRowTop = 128, kMapRowStep = 19;
constexpr int32_t kFewestPlayers = 2, kMostPlayers = 16;

}  // namespace

CTJSNewRoomWindow::CTJSNewRoomWindow() {
    CTJSNewRoomWindow::Create();
}

CTJSNewRoomWindow::~CTJSNewRoomWindow() {
    CTJSNewRoomWindow::Release();
}

bool CTJSNewRoomWindow::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, TJS_NEW_ROOM_WINDOW_NAME, TJS_NEW_ROOM_ANI, false);
    SetFrameDirection(this, 2);
    SetKindId(0);
    m_draggable = 1;
    m_cross.Assign(MakeChildButton(kNewClose, this, TJS_CROSS_ANI, 1));
    // Two modes use four buttons: 0 and 2 share one place, 1 and 3 the other. Each place has one
    // button per picture, and SetMode shows one of the two.
    for (int i = 0; i < 4; ++i) {
        CButton* radio = MakeChildButton(kNewRadio, this, TJS_NEW_ROOM_ANI, i < 2 ? 3 : 4);
        if (radio) radio->SetKindId(uint32_t(i));
        m_radio[i].Assign(radio);
    }
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "TJS_NEWROOM_SCROLLBAR",
        {"TJS_NEWROOM_SCROLL_BUTTON_UP", "TJS_NEWROOM_SCROLL_BUTTON_DN", "TJS_NEWROOM_SCROLL_BUTTON_DRAG"}));
    SetBarMaximum(m_scrollBar, 0);
    CButton* up = MakeChildButton(kNewArrow, this, TJS_NEW_ROOM_ANI, 5);
    // Both arrows have the same name; their kind ids, 0 and 1, tell them apart.
    if (up) up->SetKindId(0);
    m_countUp.Assign(up);
    CButton* down = MakeChildButton(kNewArrow, this, TJS_NEW_ROOM_ANI, 6);
    if (down) down->SetKindId(1);
    m_countDown.Assign(down);
    m_boxes[0].Assign(MakeBox(this, "TJS_NEWROOM_TITLE_EDITBOX", 24, "", false));
    m_boxes[1].Assign(MakeBox(this, "TJS_NEWROOM_MINLEVEL_EDITBOX", 3, "0", true));
    m_boxes[2].Assign(MakeBox(this, "TJS_NEWROOM_MAXLEVEL_EDITBOX", 3, "255", true));
    m_boxes[3].Assign(MakeBox(this, "TJS_NEWROOM_PLAYERS_EDITBOX", 2, "2", true));
    // The range is given highest first. Staying within 0 to 255 lets Submit send both levels as
    // single bytes.
    for (int i = 1; i <= 2; ++i)
        if (CEditBox* box = Box(i)) box->SetValueRange(255, 0);
    if (CEditBox* box = Box(3)) box->SetValueRange(kMostPlayers, kFewestPlayers);
    m_ok.Assign(MakeChildButton(kNewClose, this, TJS_NEW_ROOM_ANI, 1));
    m_cancel.Assign(MakeChildButton(kNewClose, this, TJS_NEW_ROOM_ANI, 2));
    m_highlight = MakeWindowImage(TJS_NEW_ROOM_ANI, 7, 2);
    m_mode = 0;
    m_selectedMap = 0;
    Centre(this);
    return true;
}

bool CTJSNewRoomWindow::Release() {
    m_highlight.reset();
    return CBaseWindow::Release();
}

// Null for an index outside 0 to 3 or for a box that is gone, so callers have to test the result.
CEditBox* CTJSNewRoomWindow::Box(int which) const {
    return which >= 0 && which < 4 ? m_boxes[which].GetAs<CEditBox>() : nullptr;
}

// Any nonzero mode becomes 1. Mode 0 shows buttons 1 and 2, mode 1 shows 0 and 3: the chosen place
// then has picture 4 and the other picture 3.
void CTJSNewRoomWindow::SetMode(uint8_t mode) {
    m_mode = mode ? 1 : 0;
    const bool shown[4] = {m_mode == 1, m_mode == 0, m_mode == 0, m_mode == 1};
    for (int i = 0; i < 4; ++i) ShowControl(m_radio[i].GetAs<CBaseWindow>(), shown[i]);
}

// Resets the mode, the map and the scroll range, but leaves the texts of the boxes as they were.
void CTJSNewRoomWindow::Open() {
    CBaseWindow::Show();
    if (CEditBox* title = Box(0)) title->SetActive(true, false);
    SetMode(0);
    SetBarMaximum(m_scrollBar, CTJSMapNames::Count() - VISIBLE_MAPS);
    m_selectedMap = 0;
    // After a request that is still unanswered the form can be reopened, but OK stays disabled so
    // that a second room is not asked for.
    if (!m_createSent) EnableRoomControl(m_ok.GetAs<CBaseWindow>());
    SetActive(true, false);
}

void CTJSNewRoomWindow::OnCreateAccepted() {
    m_createSent = false;
    Close();
    // The player is now in a room, so the list has to go as well.
    CloseIfOpen(TJS_ROOM_LIST_WINDOW_NAME);
}

// The form stays open with its entries, ready for another try.
void CTJSNewRoomWindow::OnCreateRefused() {
    m_createSent = false;
    EnableRoomControl(m_ok.GetAs<CBaseWindow>());
}

void CTJSNewRoomWindow::Close() {
    // The boxes give up the keyboard before the form hides, so that typing does not go on into a
    // hidden box. m_createSent is not touched: closing does not cancel a request.
    for (int i = 0; i < 4; ++i)
        if (CEditBox* box = Box(i)) box->SetActive(false, true);
    Hide();
    SetActive(false, false);
}

bool CTJSNewRoomWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    Place(m_cross, x + 207, y + 8);
    // Buttons of one mode share a position; this works because SetMode never shows both.
    Place(m_radio[0], x + 17, y + 327);
    Place(m_radio[2], x + 17, y + 327);
    Place(m_radio[1], x + 17, y + 347);
    Place(m_radio[3], x + 17, y + 347);
    Place(m_countUp, x + 179, y + 93);
    Place(m_countDown, x + 179, y + 106);
    Place(m_ok, x + 93, y + 378);
    Place(m_cancel, x + 165, y + 378);
    PlaceBox(Box(0), x + 78, y + 38, {x + 76, y + 34, x + 224, y + 53});
    PlaceBox(Box(1), x + 98, y + 68, {x + 96, y + 64, x + 133, y + 83});
    PlaceBox(Box(2), x + 176, y + 68, {x + 172, y + 64, x + 209, y + 83});
    PlaceBox(Box(3), x + 141, y + 99, {x + 133, y + 94, x + 164, y + 113});
    PlaceBar(m_scrollBar, x + 208, y + 133, x + 220, y + 287);
    return true;
}

int32_t CTJSNewRoomWindow::ScrollPos() const {
    return BarPos(m_scrollBar);
}

bool CTJSNewRoomWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MSG_NEW_ROOM_ANSWER) {
            if (auto* result = As<CWindowResultMsg>(msg)) {
                if (result->m_result != 0)
                    OnCreateAccepted();
                else
                    OnCreateRefused();
            }
        } else if (CloseOnEvent(this, msg->m_eventId, true)) {
            // The lobby is let go: no answer is waited for any more.
            m_createSent = false;
            // Close is called as well because it also takes the keyboard from the edit boxes.
            Close();
        }
        ReportIfUnread(msg->m_pPayload.get(), TJS_NEW_ROOM_WINDOW_NAME);
    }
    return true;
}

// Starts from the number now in the box, so the arrows go on from what the player typed.
void CTJSNewRoomWindow::StepCount(int32_t step) {
    CEditBox* box = Box(3);
    if (!box) return;
    // The box's range keeps the count within 2 to 16.
    box->SetText(std::to_string(box->GetNumber() + step).c_str());
}

// Sends the form's values if the player's own level lies within the limits, both ends included.
// Swapped limits are always refused: with 50 to 40, level 45 is below the minimum and level 55
// above the maximum.
void CTJSNewRoomWindow::Submit() {
    CEditBox* title = Box(0);
    const int32_t minimum = Box(1) ? Box(1)->GetNumber() : 0;
    const int32_t maximum = Box(2) ? Box(2)->GetNumber() : 0;
    const int32_t players = Box(3) ? Box(3)->GetNumber() : kFewestPlayers;
    const int32_t level = int32_t(OwnLevel());
    if (level < minimum || level > maximum) {
        ShowCommunityNotice(this, GetTableText(kTjsRoomTexts, kRowLevelRefused));
        return;
    }
    // The casts to bytes lose nothing with the ranges set in Create, and the map index stays below
    // the table's size.
    GameSession().SendTJSRoomCreate(TjsLobby(), title ? title->GetCurrentText() : "", "", uint8_t(players),
                                    uint8_t(minimum), uint8_t(maximum), m_mode, uint8_t(m_selectedMap));
    // Set together with the disabled button, because Open looks at this flag before it enables OK.
    m_createSent = true;
    DisableRoomControl(m_ok.GetAs<CBaseWindow>());
}

bool CTJSNewRoomWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        const int32_t rx = x - m_x, ry = y - m_y;
        if (button == 0 && rx >= 80 && rx <= 200 && ry >= kMapRowTop && ry <= 287) {
            // Rows are 19 pixels high from 128 down: ry = 170 gives 42 / 19 = row 2. With the list
            // scrolled by 3 that is map 5.
            const int32_t row = (ry - kMapRowTop) / kMapRowStep;
            const int32_t index = ScrollPos() + row;
            // A click below the last map leaves the earlier choice in place.
            if (row < VISIBLE_MAPS && index >= 0 && index < CTJSMapNames::Count()) m_selectedMap = index;
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    // Either button of a place picks that place's mode, whichever of the two is showing.
    if (IsControl(m_radio[0], control) || IsControl(m_radio[2], control)) {
        SetMode(0);
    } else if (IsControl(m_radio[1], control) || IsControl(m_radio[3], control)) {
        SetMode(1);
    } else if (IsControl(m_countUp, control)) {
        StepCount(1);
    } else if (IsControl(m_countDown, control)) {
        StepCount(-1);
    } else if (IsControl(m_ok, control)) {
        Submit();
    } else if (IsControl(m_cross, control) || IsControl(m_cancel, control)) {
        Close();
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// Return in an active box ends typing there and does not submit the form. Tab moves among the four
// boxes in the order of the array.
bool CTJSNewRoomWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (!IsActive() || !IsVisibleInTree()) return CBaseWindow::OnKeyDown(key, control);
    CEditBox* boxes[4] = {Box(0), Box(1), Box(2), Box(3)};
    for (CEditBox* box : boxes)
        if (key == kTjsRoomKeyReturn && box && box->IsActiveFlag()) {
            box->SetActive(false, true);
            return false;
        }
    if (key == kTjsRoomKeyTab) {
        TabAmong(boxes, 4);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

bool CTJSNewRoomWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    const int32_t first = ScrollPos(), count = CTJSMapNames::Count();
    if (first >= 0 && first < count) {
        for (int32_t k = 0; k < VISIBLE_MAPS && first + k < count; ++k) {
            // The highlight uses the same top and step as the click test, so the lit band is the
            // band that was clicked.
            if (first + k == m_selectedMap)
                DrawImageAt(m_highlight.get(), m_x + 78, m_y + 128 + kMapRowStep * k);
            DrawCommunityText(m_x + 82, m_y + 132 + kMapRowStep * k, CTJSMapNames::Name(first + k), kWhite);
        }
    }
    DrawCommunityText(m_x + 44, m_y + 329, GetTableText(kTjsRoomTexts, kTjsRoomRowMode0), kWhite);
    DrawCommunityText(m_x + 44, m_y + 350, GetTableText(kTjsRoomTexts, kTjsRoomRowMode1), kWhite);
    return true;
}

// ---- The waiting room ----

namespace {

constexpr char kWaitClose[] = "TJS_WAITROOM_CLOSE_BUTTON";
constexpr char kWaitMinimize[] = "TJS_WAITROOM_MINIMIZE_BUTTON";
constexpr char kWaitStart[] = "TJS_WAITROOM_START_BUTTON";
constexpr char kWaitReady[] = "TJS_WAITROOM_READY_BUTTON";
constexpr char kWaitQuit[] = "TJS_WAITROOM_QUIT_BUTTON";
// The height of 30 is split in the middle, which leaves 15 pixels for each of the two entries.
constexpr int32_t kTjsRoomMenuWidth = 52, kMenuHeight = 30;
constexpr uint8_t kRightButton = 1;

}  // namespace

CTJSWaitRoomWindow::CTJSWaitRoomWindow() {
    CTJSWaitRoomWindow::Create();
}

CTJSWaitRoomWindow::~CTJSWaitRoomWindow() {
    CTJSWaitRoomWindow::Release();
}

bool CTJSWaitRoomWindow::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, TJS_WAIT_ROOM_WINDOW_NAME, TJS_WAIT_ROOM_ANI, false);
    SetFrameDirection(this, 2);
    SetKindId(0);
    m_draggable = 1;
    m_doubleClickAsClick = 0;  // a double-click restores the small frame
    m_close.Assign(MakeChildButton(kWaitClose, this, TJS_WAIT_ROOM_ANI, 4));
    m_minimize.Assign(MakeChildButton(kWaitMinimize, this, TJS_WAIT_ROOM_ANI, 5));
    m_chatBox.Assign(MakeBox(this, "TJS_WAITROOM_CHAT_EDITBOX", 100, "", false));
    CEditBox* owner = MakeBox(this, "TJS_WAITROOM_OWNER_EDITBOX", 17, "", false);
    // Hidden from the start; ApplyMode shows the box when the player owns the room.
    if (owner) owner->Hide();
    m_ownerBox.Assign(owner);
    m_start.Assign(MakeChildButton(kWaitStart, this, TJS_WAIT_ROOM_ANI, 1));
    m_ready.Assign(MakeChildButton(kWaitReady, this, TJS_WAIT_ROOM_ANI, 2));
    m_quit.Assign(MakeChildButton(kWaitQuit, this, TJS_WAIT_ROOM_ANI, 3));
    m_memberBar.Assign(MakeChildScrollBar(
        this, "TJS_WAITROOM_PLAYERLIST_SCROLLBAR",
        {"TJS_WAITROOM_PLAYERLIST_SCROLL_BUTTON_UP", "TJS_WAITROOM_PLAYERLIST_SCROLL_BUTTON_DN",
         "TJS_WAITROOM_PLAYERLIST_SCROLL_BUTTON_DRAG"}));
    m_chatBar.Assign(MakeChildScrollBar(
        this, "TJS_WAITROOM_CHATTEXT_SCROLLBAR",
        {"TJS_WAITROOM_CHATTEXT_SCROLL_BUTTON_UP", "TJS_WAITROOM_CHATTEXT_SCROLL_BUTTON_DN",
         "TJS_WAITROOM_CHATTEXT_SCROLL_BUTTON_DRAG"}));
    SetBarMaximum(m_memberBar, 0);
    SetBarMaximum(m_chatBar, 0);
    m_portraits = MakeCharTypePortraits(1, 14);
    m_ownerMark = MakeWindowImage(TJS_WAIT_ROOM_ANI, 6, 2);
    m_readyMark = MakeWindowImage(TJS_WAIT_ROOM_ANI, 7, 2);
    m_members.clear();
    m_chat.clear();
    m_menuTarget.clear();
    m_owner = 0;
    m_minimized = 0;
    m_unread = 0;
    m_menuShown = 0;
    // Comes after the controls and member fields are set up, since ApplyMode shows, hides and
    // places those controls.
    SetOwnerMode(false);
    Centre(this);
    return true;
}

bool CTJSWaitRoomWindow::Release() {
    for (auto& portrait : m_portraits) portrait.reset();
    m_ownerMark.reset();
    m_readyMark.reset();
    m_members.clear();
    return CBaseWindow::Release();
}

CEditBox* CTJSWaitRoomWindow::ChatBox() const {
    return m_chatBox.GetAs<CEditBox>();
}

CEditBox* CTJSWaitRoomWindow::OwnerBox() const {
    return m_ownerBox.GetAs<CEditBox>();
}

int32_t CTJSWaitRoomWindow::MemberScrollPos() const {
    return BarPos(m_memberBar);
}

int32_t CTJSWaitRoomWindow::ChatScrollPos() const {
    return BarPos(m_chatBar);
}

// Called after a member is added or removed, so the bar's range follows the list.
void CTJSWaitRoomWindow::SetMemberRange() {
    SetBarMaximum(m_memberBar, int32_t(m_members.size()) - VISIBLE_MEMBERS);
}

// Starts each visit with nothing left of the last room. The player counts as a plain member until
// the server's record for their own name says otherwise.
void CTJSWaitRoomWindow::Open() {
    m_members.clear();
    m_menuTarget.clear();
    m_menuShown = 0;
    m_chat.clear();
    m_unread = 0;
    m_startSent = false;
    SetBarMaximum(m_chatBar, 0);
    SetOwnerMode(false);
    CBaseWindow::Show();
    // Runs after Show: it shows the controls, and ApplyMode then hides those that do not suit the
    // player's role.
    Restore();
    SetActive(true, false);
    EnableRoomControl(m_ready.GetAs<CBaseWindow>());
}

// Closes locally without telling the server, which suits closing on a message from it; Leave sends
// the request first.
void CTJSWaitRoomWindow::Close() {
    if (CEditBox* box = ChatBox()) box->SetActive(false, true);
    if (CEditBox* box = OwnerBox()) box->SetActive(false, true);
    m_menuShown = 0;
    Hide();
    SetActive(false, false);
}

void CTJSWaitRoomWindow::Leave() {
    GameSession().SendWaitRoomLeave(TjsLobby());
    Close();
}

// Fits the controls and frame to the player's role. While minimized only the positions are redone,
// as the controls are hidden; Restore calls this again, so a change of role in between is not
// lost.
void CTJSWaitRoomWindow::ApplyMode() {
    if (!m_minimized) {
        ShowControl(m_ready.GetAs<CBaseWindow>(), !m_owner);
        ShowControl(m_start.GetAs<CBaseWindow>(), m_owner);
        // Showing START again must not make it usable while a start request is still unanswered.
        if (m_owner && m_startSent) DisableRoomControl(m_start.GetAs<CBaseWindow>());
        ShowControl(m_ownerBox.GetAs<CBaseWindow>(), m_owner);
        SetFrameDirection(this, m_owner ? 14 : 2);
    }
    // The role changes the vertical shift, so the controls are placed again at the window's
    // present position.
    SetPosition(m_x, m_y);
}

void CTJSWaitRoomWindow::SetOwnerMode(bool owner) {
    m_owner = owner ? 1 : 0;
    ApplyMode();
}

bool CTJSWaitRoomWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // An owner has an extra box at the top, so what lies below it moves down by this shift. START
    // and READY may share a place because one role never shows both.
    const int32_t s = m_owner ? OWNER_SHIFT : 0;
    PlaceBox(OwnerBox(), x + 78, y + 35, {x + 74, y + 32, x + 222, y + 51});
    Place(m_minimize, x + 197, y + 7);
    Place(m_close, x + 215, y + 7);
    Place(m_start, x + 105, y + 353 + s);
    Place(m_ready, x + 105, y + 353 + s);
    Place(m_quit, x + 171, y + 353 + s);
    PlaceBox(ChatBox(), x + 14, y + 327 + s, {x + 7, y + 325 + s, x + 232, y + 342 + s});
    PlaceBar(m_memberBar, x + 218, y + 30 + s, x + 229, y + 216 + s);
    PlaceBar(m_chatBar, x + 218, y + 233 + s, x + 229, y + 322 + s);
    return true;
}

// The name is the key: a second record for a member updates the values and adds no row. A new
// owner goes to the front and other newcomers to the end; a member who becomes owner later keeps
// the old place.
void CTJSWaitRoomWindow::AddOrUpdateMember(const char* name, uint8_t type, uint8_t ready, uint8_t owner,
                                           uint8_t extra) {
    if (!name) return;
    auto it = std::find_if(m_members.begin(), m_members.end(),
                           [&](const TJSRoomMember& m) { return m.name == name; });
    if (it == m_members.end()) {
        if (m_members.size() >= TJS_ROOM_MEMBERS) return;  // a room holds no more
        TJSRoomMember member;
        member.name = name;
        it = owner ? m_members.insert(m_members.begin(), member) : m_members.insert(m_members.end(), member);
        SetMemberRange();
    }
    it->type = type;
    it->extra = extra;
    it->ready = ready;
    it->owner = owner;
    // The player's own record decides whether the window takes the owner's layout.
    if (SameText(name, PlayerCharName())) SetOwnerMode(owner != 0);
}

// A name that is not in the list changes nothing.
void CTJSWaitRoomWindow::SetMemberReady(const char* name, bool ready) {
    for (TJSRoomMember& m : m_members)
        if (SameText(m.name.c_str(), name)) m.ready = ready ? 1 : 0;
}

void CTJSWaitRoomWindow::RemoveMember(const char* name) {
    if (!name) return;
    // Being removed oneself ends the visit, so the window closes and the list is left for the next
    // Open to clear.
    if (SameText(name, PlayerCharName())) {
        Close();
        return;
    }
    // Drops the mark as well; otherwise it would come back if someone of that name joined again.
    if (m_menuTarget == name) m_menuTarget.clear();
    auto it = std::find_if(m_members.begin(), m_members.end(),
                           [&](const TJSRoomMember& m) { return m.name == name; });
    if (it == m_members.end()) return;
    m_members.erase(it);
    SetMemberRange();
}

// A nonzero result means the start went through and the room is done with; zero gives START back.
// The flag is cleared first in both cases.
void CTJSWaitRoomWindow::OnStartResult(uint8_t result) {
    m_startSent = false;
    if (result != 0)
        Close();
    else
        EnableRoomControl(m_start.GetAs<CBaseWindow>());
}

void CTJSWaitRoomWindow::OnChat(const char* name, const char* text) {
    // A long line is cut into pieces that leave one byte of CHAT_LINE_SIZE free, and each piece
    // becomes a line of its own. If no pieces come out, the unread mark is not set.
    const std::vector<std::string> pieces = CutChatLine(name, text, CHAT_LINE_SIZE - 1);
    if (pieces.empty()) return;
    for (const std::string& piece : pieces) AddChatLine(piece.c_str());
    if (m_minimized) m_unread = 1;
}

void CTJSWaitRoomWindow::AddChatLine(const char* piece) {
    if (!piece || !piece[0]) return;
    // At the limit the oldest line makes room for the new one, so the list does not grow past
    // CHAT_LINES.
    if (int(m_chat.size()) >= CHAT_LINES) m_chat.erase(m_chat.begin());
    m_chat.emplace_back(piece);
    // The range is set before scrolling, so 100 percent means the end of the list with the new
    // line in it.
    SetBarMaximum(m_chatBar, int32_t(m_chat.size()) - VISIBLE_CHAT);
    if (auto* bar = m_chatBar.GetAs<CScrollBar>()) bar->SetScrollPercent(100.0f);
}

// Hides the controls and takes the small frame. Members and chat are kept and still follow
// messages, so Restore has nothing to ask the server for.
void CTJSWaitRoomWindow::Minimize() {
    m_minimized = 1;
    m_menuShown = 0;
    for (const CWeakRef* control : {&m_chatBox, &m_ownerBox, &m_close, &m_minimize, &m_start, &m_ready,
                                    &m_quit, &m_memberBar, &m_chatBar})
        ShowControl(control->GetAs<CBaseWindow>(), false);
    SetFrameDirection(this, 0);
    SetPosition(m_x, m_y);
}

void CTJSWaitRoomWindow::Restore() {
    // Cleared first, because ApplyMode skips the controls and the frame while this is set.
    m_minimized = 0;
    SetFrameDirection(this, 2);
    // Shows START and READY together for a moment; ApplyMode below hides the wrong one. The
    // owner's box is left out because ApplyMode alone decides on it.
    for (const CWeakRef* control :
         {&m_chatBox, &m_close, &m_minimize, &m_start, &m_ready, &m_quit, &m_memberBar, &m_chatBar})
        ShowControl(control->GetAs<CBaseWindow>(), true);
    ApplyMode();
    m_unread = 0;
    // The blinking may have stopped with the frame's colour changed, so all its parts go back to
    // 255.
    if (CAniObject* frame = GetAniObject())
        std::fill(std::begin(frame->m_drawColor), std::end(frame->m_drawColor), 255);
}

// Gives the member under a screen point, or null. The pointer leads into m_members and must not be
// kept once that list changes.
const CTJSWaitRoomWindow::TJSRoomMember* CTJSWaitRoomWindow::MemberAt(int32_t x, int32_t y) const {
    const int32_t t = m_owner ? 33 : 0;
    const int32_t rx = x - m_x, ry = y - m_y;
    if (rx < 15 || rx > 151 + t || ry < 33 || ry > 215 + t) return nullptr;
    // Rows are picked at the pitch they are drawn at.
    const int32_t row = (ry - 33 - t) / kMemberRowStep;
    const int32_t index = MemberScrollPos() + row;
    // The offset is tested before division, because C++ rounds toward zero: -5 / 31 is 0 and would
    // pass for the first row.
    if (ry - 33 - t < 0 || row >= VISIBLE_MEMBERS || index < 0 || index >= int32_t(m_members.size()))
        return nullptr;
    return &m_members[size_t(index)];
}

// True when the click fell inside the menu. Outside, the menu closes and false lets the same click
// go on to the member list.
bool CTJSWaitRoomWindow::MenuClick(int32_t button, int32_t x, int32_t y) {
    (void)button;
    const int32_t rx = x - m_x, ry = y - m_y;
    if (rx < m_menu[0] || rx > m_menu[2] || ry < m_menu[1] || ry > m_menu[3]) {
        m_menuShown = 0;
        return false;
    }
    // For a menu from 100 to 130 the middle is 115: 114 picks the upper entry, 115 the lower. The
    // lower one sends nothing for a player who is not the owner, but the menu still closes.
    const bool upper = ry < (m_menu[1] + m_menu[3]) / 2;
    if (upper) {
        if (!m_menuName.empty())
            if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(6, m_menuName.c_str());
    } else if (m_owner) {
        GameSession().SendWaitRoomPlayerCommand(TjsLobby(), m_menuName.c_str());
    }
    m_menuShown = 0;
    return true;
}

void CTJSWaitRoomWindow::ListClick(int32_t button, int32_t x, int32_t y) {
    m_menuShown = 0;
    const TJSRoomMember* member = MemberAt(x, y);
    // An empty spot or the player's own row opens no menu and leaves the earlier mark as it was.
    if (!member || SameText(member->name.c_str(), PlayerCharName())) return;
    m_menuTarget = member->name;
    if (button != kRightButton) return;
    // A separate copy of the name, so the open menu does not depend on m_menuTarget or on the
    // member's place in the list.
    m_menuName = member->name;
    const int32_t rx = x - m_x, ry = y - m_y;
    // Stored relative to the window, so the menu moves along with it. A click at 60, 100 gives the
    // corners 60, 100 and 112, 130.
    m_menu[0] = rx, m_menu[1] = ry, m_menu[2] = rx + kTjsRoomMenuWidth, m_menu[3] = ry + kMenuHeight;
    m_menuShown = 1;
}

bool CTJSWaitRoomWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // An open menu sees the click first; what it does not use goes to the list. The small
        // frame has neither.
        if (!m_minimized && !(m_menuShown && MenuClick(button, x, y))) ListClick(button, x, y);
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const uint8_t lobby = TjsLobby();
    if (IsControl(m_start, control)) {
        CEditBox* box = OwnerBox();
        GameSession().SendTJSWaitRoomStart(lobby, box ? box->GetCurrentText() : "");
        // Remembered beside the disabled button, because ApplyMode reads it when it shows START
        // again.
        m_startSent = true;
        DisableRoomControl(control);
    } else if (IsControl(m_ready, control)) {
        GameSession().SendWaitRoomReady(lobby);
    } else if (IsControl(m_close, control) || IsControl(m_quit, control)) {
        Leave();
    } else if (IsControl(m_minimize, control)) {
        Minimize();
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CTJSWaitRoomWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    // Only a double click on the small frame restores it; one elsewhere is
    // the other windows' and the field's.
    UpdateRect();
    if (m_minimized && HitTest(x, y)) {
        Restore();
        return false;
    }
    return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
}

bool CTJSWaitRoomWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key != kTjsRoomKeyReturn || !IsVisibleInTree()) return CBaseWindow::OnKeyDown(key, control);
    CEditBox* chat = ChatBox();
    CEditBox* owner = OwnerBox();
    // The chat box that has the keyboard takes Return even when another
    // window has been brought forward meanwhile: the line is not lost.
    if (SendChatOnReturn(chat, TjsLobby())) return false;
    // Past this point Return acts on this window's own boxes, so an inactive window leaves the key
    // to the base.
    if (!IsActive()) return CBaseWindow::OnKeyDown(key, control);
    if (owner && owner->IsActiveFlag()) {
        owner->SetActive(false, true);
        return false;
    }
    // With no box in use, Return puts the keyboard into the chat box; the next Return there can
    // then send the line.
    if (!control && chat && !m_minimized) {
        chat->SetActive(true, false);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

bool CTJSWaitRoomWindow::Update() {
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self.Get()) return true;
    // Blinks only while chat is unread and the window is small, since an open window already shows
    // the new line.
    BlinkFrame(GetAniObject(), m_unread && m_minimized, &m_blinkTime, &m_blinkOn);
    return true;
}

bool CTJSWaitRoomWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        switch (msg->m_eventId) {
            case MSG_WAIT_ROOM_ENTER:
                As<CSignalMsg>(msg);
                Open();
                break;
            case MSG_WAIT_ROOM_ADD_MEMBER:
                if (auto* m = As<CWaitRoomMemberMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    // In this record value 0 is the owner flag, 1 the ready flag, 2 the type and 3
                    // the extra value, so the order is turned round for the call.
                    AddOrUpdateMember(m->m_name, m->m_values[2], m->m_values[1], m->m_values[0],
                                      m->m_values[3]);
                }
                break;
            case MSG_WAIT_ROOM_MEMBER_FLAG:
                if (auto* m = As<CWaitRoomMemberMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    // The same record carries the ready flag in value 0 here, where the record
                    // that adds a member has the owner flag.
                    SetMemberReady(m->m_name, m->m_values[0] != 0);
                }
                break;
            case MSG_WAIT_ROOM_REMOVE:
                if (auto* m = As<CWindowNameMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    RemoveMember(m->m_name);
                }
                break;
            case MSG_WAIT_ROOM_CHAT:
                if (auto* m = As<CWindowTwoTextsMsg>(msg)) {
                    // Both texts are ended by force before they are read as strings.
                    m->m_first[sizeof m->m_first - 1] = m->m_second[sizeof m->m_second - 1] = '\0';
                    OnChat(m->m_first, m->m_second);
                }
                break;
            case MSG_WAIT_ROOM_ANSWER:
                if (auto* result = As<CWindowResultMsg>(msg)) OnStartResult(result->m_result);
                break;
            default:
                if (msg->m_eventId == LOBBY_SERVER_CHANGE_EVENT)
                    CloseOnEvent(this, msg->m_eventId, !GameSession().m_lobbies.m_tjsFlag);
                break;
        }
        ReportIfUnread(msg->m_pPayload.get(), TJS_WAIT_ROOM_WINDOW_NAME);
    }
    return true;
}

void CTJSWaitRoomWindow::DrawMenu() {
    const int32_t left = m_x + m_menu[0], top = m_y + m_menu[1], right = m_x + m_menu[2],
                  bottom = m_y + m_menu[3];
    // Halves the menu as MenuClick does, so the lit half is the entry a click would run.
    const int32_t middle = (top + bottom) / 2;
    FillCommunityRect(left, top, right, bottom, kShade);
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    if (mx >= left && mx <= right && my >= top && my <= bottom) {
        if (my < middle)
            FillCommunityRect(left, top, right, middle, kLit);
        else
            FillCommunityRect(left, middle, right, bottom, kLit);
    }
    DrawCommunityText(left + 4, top + 1, GetTableText(kTjsRoomTexts, kRowMenuChat), kWhite);
    // Black text tells a player who is not the owner that this entry does nothing.
    DrawCommunityText(left + 4, middle + 1, GetTableText(kTjsRoomTexts, kRowMenuOwner),
                      m_owner ? kWhite : kBlack);
}

bool CTJSWaitRoomWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    // The small frame is complete once the base has drawn it; the rest belongs to the full window.
    if (m_minimized) return true;
    // Moves the rows and the chat below the owner's box; MemberAt uses the same 33, so clicks meet
    // the rows as drawn.
    const int32_t t = m_owner ? 33 : 0;
    const int32_t first = MemberScrollPos();
    for (int32_t k = 0; k < VISIBLE_MEMBERS && first + k < int32_t(m_members.size()); ++k) {
        if (first + k < 0) continue;
        const TJSRoomMember& m = m_members[size_t(first + k)];
        const int32_t y = m_y + 35 + t + kMemberRowStep * k;
        // A type past the fourteen portraits shows none.
        DrawImageAt(CharTypePortrait(m_portraits, m.type), m_x + 16, y);
        if (!m_menuTarget.empty() && m.name == m_menuTarget)
            FillCommunityRect(m_x + 33, y + 5, m_x + 134, y + 23, kShade);
        DrawCommunityText(m_x + 37, y + 7, m.name.c_str(), kWhite);
        if (m.owner) DrawImageAt(m_ownerMark.get(), m_x + 133, y + 5);
        // An owner has the ready mark whatever the flag says.
        if (m.owner || m.ready) DrawImageAt(m_readyMark.get(), m_x + 154, y + 5);
    }
    const int32_t chatFirst = ChatScrollPos();
    for (int32_t k = 0; k < VISIBLE_CHAT && chatFirst + k < int32_t(m_chat.size()); ++k)
        if (chatFirst + k >= 0)
            DrawCommunityText(m_x + 15, m_y + 233 + t + 16 * k, m_chat[size_t(chatFirst + k)].c_str(),
                              kWhite);
    // Drawn last, so the menu lies over the rows and the chat.
    if (m_menuShown) DrawMenu();
    return true;
}
