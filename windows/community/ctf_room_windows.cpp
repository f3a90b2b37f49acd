/*
 * Runs the capture room lobby's three windows: the room list with its filter, the form that asks
 * for a new room, and the waiting room with two teams and a chat. A join or a creation is sent to
 * the server and remembered; when the answer comes, the remembered values, not the current
 * controls, open the waiting room through EnterRoom. The waiting room then follows the server's
 * member messages and changes its teams by them. The windows share the map table's layout and the
 * lobby number held by the game session. Child controls have screen positions, so a change of
 * place or view has to end in SetPosition.
 */
#include "windows/community/ctf_room_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "core/message.h"
#include "core/util.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "windows/community/lobby_parts.h"

using namespace lobby;

namespace {

// The text table that the row numbers below belong to; GetTableText takes the two together.
constexpr int kCtfRoomTexts = 14;
// Tab steps through the boxes of the new room form, and Return serves the chat of the waiting
// room.
constexpr uint32_t kCtfRoomKeyTab = 9, kCtfRoomKeyReturn = 13;
constexpr int kCtfRoomRowMode0 = 677, kCtfRoomRowMode1 = 678, kRowModeLine = 679;
constexpr int kRowBet = 657, kRowLevels = 658, kRowUnlisted = 659, kRowListed = 660;
// The view buttons' tips: the team view, the chat view, the information view.
constexpr int kRowTipTeams = 664, kRowTipChat = 665, kRowTipInfo = 666;
// MakeCtfMapPicture makes no picture for an animation number from this one up.
constexpr uint32_t kNoAnimation = 10000;
constexpr int kLineSpacing = 14;
// A title of this many bytes or more is shortened.
constexpr size_t kTitleCut = 30;

// Read afresh for each request, so that a request names the lobby the session holds at that
// moment.
uint8_t CtfLobby() {
    return uint8_t(GameSession().m_lobbies.m_ctfNumber);
}

int32_t MapCount(const CDataTable& maps) {
    return maps.GetRowCount();
}

// Gives an empty text for a map outside the table or an empty cell, so callers may measure and
// draw the result without a null test. Column 1 is drawn as the map's name and column 2 as its
// description.
const char* MapText(const CDataTable& maps, int32_t map, int column) {
    if (map < 0 || map >= maps.GetRowCount()) return "";
    const char* text = maps.GetText(column, map);
    return text ? text : "";
}

// Any mode other than 0 takes the second row, so an unexpected value from the server still gets a
// text.
int ModeRow(uint8_t mode) {
    return mode == 0 ? kCtfRoomRowMode0 : kCtfRoomRowMode1;
}

// Cuts the text to the byte limit before it is laid out in the given columns and lines. The limit
// is also held to 255, which leaves room for the end mark in the 256 byte buffer; the 243 and 196
// asked for by the two windows stay below that.
void DrawDescription(int32_t x, int32_t y, int columns, int lines, const char* text, size_t most) {
    if (!g_pTextRenderer || !g_pDirectDraw || !text || !text[0]) return;
    char cut[256];
    CopyDbcsPrefix(text, std::min(most, sizeof cut - 1), cut);
    // The prefix is added after the cut, so it takes nothing away from the text's byte limit.
    const std::string formatted = std::string("\\c000000000") + cut;
    g_pTextRenderer->DrawFormattedText(g_pDirectDraw->GetRenderSurface(), x, y, columns, lines,
                                       formatted.c_str(), 0, kLineSpacing, 1);
}

// x of a text centred on the column at three pixels a byte.
int32_t CentredAt(int32_t column, const char* text) {
    // Half of an assumed six pixels a byte: a name of 10 bytes on column 266 starts at 266 - 30 =
    // 236. The column is relative to the window, and callers add m_x.
    return column - 3 * int32_t(std::strlen(text));
}

}  // namespace

// Each view takes three neighbouring columns of the map's row, starting at 3 + 3 * view: view 0
// reads columns 3 to 5, view 1 reads 6 to 8 and view 2 reads 9 to 11. The forms use view 0, the
// list's detail panel view 1 and the filter's icons view 2. A bad map or view gives null, and so
// does a map without a picture.
std::unique_ptr<CAniObject> MakeCtfMapPicture(const CDataTable& maps, int32_t map, int view) {
    if (map < 0 || map >= maps.GetRowCount() || view < 0 || view > 2) return nullptr;
    const uint32_t animation = maps.GetInt(3 + 3 * view, map);
    if (animation >= kNoAnimation) return nullptr;
    return MakeWindowImage(animation, uint8_t(maps.GetInt(4 + 3 * view, map)),
                           uint8_t(maps.GetInt(5 + 3 * view, map)));
}

// For drawing only: a title of 29 bytes stays whole, one of 30 is shortened with a limit of 29.
// Joining compares full titles, so a shortened one must not get into the title box.
std::string ShownCtfRoomTitle(const std::string& title) {
    if (title.size() < kTitleCut) return title;
    char shown[WINDOW_TEXT_SIZE];
    TruncateWithEllipsis(title.c_str(), int(kTitleCut - 1), shown);
    return shown;
}

// ---- The room list ----

namespace {

constexpr int32_t kListRowX = 23, kListRowY = 70, kCtfRoomListRowStep = 25;
// Three columns by two rows: map i stands in column i % 3 and row i / 3, so map 4 has its check at
// 396, 148. SetPosition and Draw both use these, which keeps the mark on its button. The arrays
// have places for six maps, the bound for MAP_CHECKS.
constexpr int32_t kMapCheckX[3] = {321, 396, 471}, kMapCheckY[2] = {85, 148};
constexpr int32_t kMapIconX[3] = {268, 343, 418}, kMapIconY[2] = {48, 111};

}  // namespace

// The qualified call names the Create that runs: during construction a virtual call could not
// reach a further derived class in any case.
CCTFRoomListWindow::CCTFRoomListWindow() : CRoomListWindow(REFRESH_PAUSE_MS, nullptr) {
    CCTFRoomListWindow::Create();
}

// Release runs while this class's members still exist, and it ends by calling the base's Release.
CCTFRoomListWindow::~CCTFRoomListWindow() {
    CCTFRoomListWindow::Release();
}

bool CCTFRoomListWindow::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CTF_ROOM_LIST_WINDOW_NAME, CTF_ROOM_LIST_ANI, false);
    SetFrameDirection(this, 2);
    SetKindId(0);
    m_draggable = 1;
    // Has to come before the loop over the map checks, which reads the icons' columns from this
    // table.
    m_maps.LoadDataTable(CTF_MAP_TABLE);
    m_refresh.Assign(MakeChildButton("CTF_ROOMLIST_REFRESH_BUTTON", this, CTF_ROOM_LIST_ANI, 4));
    m_close.Assign(MakeChildButton("CTF_ROOMLIST_CLOSE_BUTTON", this, CTF_WAIT_ROOM_ANI, 10));
    m_join.Assign(MakeChildButton("CTF_ROOMLIST_JOIN_BUTTON", this, CTF_ROOM_LIST_ANI, 3));
    m_create.Assign(MakeChildButton("CTF_ROOMLIST_CREATE_BUTTON", this, CTF_ROOM_LIST_ANI, 2));
    m_filter.Assign(MakeChildButton("CTF_ROOMLIST_FILTER_BUTTON", this, CTF_ROOM_LIST_ANI, 1));
    m_betUp.Assign(MakeChildButton("CTF_ROOMLIST_FILTER_BET_UP_BUTTON", this, CTF_ROOM_LIST_ANI, 7));
    m_betDown.Assign(MakeChildButton("CTF_ROOMLIST_FILTER_BET_DOWN_BUTTON", this, CTF_ROOM_LIST_ANI, 8));
    m_levelMin.Assign(MakeChildButton("CTF_ROOMLIST_FILTER_LvLimitMin_BUTTON", this, CTF_ROOM_LIST_ANI, 9));
    m_levelMax.Assign(MakeChildButton("CTF_ROOMLIST_FILTER_LvLimitMax_BUTTON", this, CTF_ROOM_LIST_ANI, 9));
    for (int i = 0; i < MAP_CHECKS; ++i) {
        CButton* check = MakeChildButton("CTF_ROOMLIST_FILTER_MAPCHECK_BUTTON", this, CTF_ROOM_LIST_ANI, 9);
        // The check buttons share one name, so the kind id tells them apart: OnControlEvent turns
        // it into the bit of m_mapMask.
        if (check) check->SetKindId(uint32_t(i));
        m_mapChecks[i].Assign(check);
        m_icons[size_t(i)] = MakeCtfMapPicture(m_maps, i, 2);
    }
    m_boxes[0].Assign(MakeBox(this, "CTF_ROOMLIST_FILTER_BET_EDITBOX", 10, "0", true));
    m_boxes[1].Assign(MakeBox(this, "CTF_ROOMLIST_FILTER_LVMIN_EDITBOX", 3, "0", true));
    m_boxes[2].Assign(MakeBox(this, "CTF_ROOMLIST_FILTER_LVMAX_EDITBOX", 3, "255", true));
    if (CEditBox* box = FilterBox(0)) box->SetValueRange(UINT32_MAX, 0);  // a bet is a u32
    // Levels are held in a byte, hence the same upper bound of 255 for both boxes.
    for (int i = 1; i <= 2; ++i)
        if (CEditBox* box = FilterBox(i)) box->SetValueRange(255, 0);
    m_titleBox.Assign(MakeBox(this, "CTF_ROOMLIST_TITLE_EDITBOX", 100, "", false));
    m_scrollBar.Assign(MakeChildScrollBar(this, "CTF_ROOMLIST_SCROLLBAR",
                                          {"CTF_ROOMLIST_SCROLL_BUTTON_UP", "CTF_ROOMLIST_SCROLL_BUTTON_DN",
                                           "CTF_ROOMLIST_SCROLL_BUTTON_DRAG"}));
    SetBarMaximum(m_scrollBar, 0);
    m_detailBack = MakeWindowImage(CTF_ROOM_LIST_ANI, 5, 14);
    m_detailFrame = MakeWindowImage(CTF_ROOM_LIST_ANI, 5, 0);
    m_check = MakeWindowImage(CTF_ROOM_LIST_ANI, 6, 2);
    m_all.clear();
    m_shown.clear();
    m_selectedRoom = -1;
    // Hides the filter's controls and ends in SetPosition, which gives the children their first
    // places. It therefore has to follow the making of the buttons and boxes.
    SetFilterOpen(false);
    m_filterOpen = false;
    Centre(this);
    return true;
}

// The rooms and their indices go together, and the pictures are dropped before the base class
// releases the window itself.
bool CCTFRoomListWindow::Release() {
    m_all.clear();
    m_shown.clear();
    m_detailBack.reset();
    m_detailFrame.reset();
    m_preview.reset();
    m_check.reset();
    for (auto& icon : m_icons) icon.reset();
    return CBaseWindow::Release();
}

CEditBox* CCTFRoomListWindow::TitleBox() const {
    return m_titleBox.GetAs<CEditBox>();
}

// Box 0 is the bet, 1 the lowest level and 2 the highest. The result is null for another number or
// when the box does not exist, so callers test it.
CEditBox* CCTFRoomListWindow::FilterBox(int which) const {
    return which >= 0 && which < 3 ? m_boxes[which].GetAs<CEditBox>() : nullptr;
}

// No more checks than there are maps: a table of 4 rows leaves the later checks hidden and without
// an icon.
int CCTFRoomListWindow::MapChecks() const {
    return std::min(MAP_CHECKS, MapCount(m_maps));
}

// Starts a visit with an empty list, no selection and a filter that lets each map, level and bet
// through. The rooms themselves come later, one message at a time, through TakeRoom.
void CCTFRoomListWindow::Open() {
    m_all.clear();
    m_shown.clear();
    m_selectedRoom = -1;
    m_preview.reset();
    SetBarMaximum(m_scrollBar, 0);
    CBaseWindow::Show();
    SetActive(true, false);
    m_minOn = m_maxOn = false;
    m_mapMask = 0xFF;
    m_filterMax = 255;
    m_filterMin = 0;
    m_filterBet = 0;
    m_betDirection = 0;
    // Set directly instead of through SetFilterOpen: closing an open filter there would read the
    // boxes' old contents back over the values just reset. The controls are hidden one by one
    // below for the same reason.
    m_filterOpen = false;
    // A new visit: the last one's join ended (accepted, or let go with the
    // map), and JOIN and CREATE take the player's choice again.
    EnableRoomControl(m_join.GetAs<CBaseWindow>());
    EnableRoomControl(m_create.GetAs<CBaseWindow>());
    SetFrameDirection(this, 2);
    for (CWeakRef* control :
         {&m_betUp, &m_betDown, &m_levelMin, &m_levelMax, &m_boxes[0], &m_boxes[1], &m_boxes[2]})
        ShowControl(control->GetAs<CBaseWindow>(), false);
    for (auto& check : m_mapChecks) ShowControl(check.GetAs<CBaseWindow>(), false);
    Centre(this);
}

// Empties the list but leaves the filter and the buttons as they are. A join still waiting for its
// answer keeps its room too, because m_joining is a copy.
void CCTFRoomListWindow::ClearRooms() {
    m_all.clear();
    m_shown.clear();
    m_selectedRoom = -1;
    m_preview.reset();
    SetBarMaximum(m_scrollBar, 0);
}

// Puts a room's index into m_shown so that the order keys fall from top to bottom. It goes before
// the first smaller key, so equals keep their order of arrival: with keys 9, 7, 3 a new 7 lands
// between the old 7 and the 3. m_shown holds positions in m_all, so m_all may only grow at its end
// or be cleared together with m_shown.
void CCTFRoomListWindow::Insert(size_t index) {
    const uint32_t key = m_all[index].orderKey;
    auto at = std::find_if(m_shown.begin(), m_shown.end(), [&](size_t i) { return m_all[i].orderKey < key; });
    m_shown.insert(at, index);
}

// The bar's maximum is the first row of the last full page: with four rooms more than VISIBLE_ROWS
// it is 4. With fewer rooms than rows the number passed is negative.
void CCTFRoomListWindow::SetScrollRange() {
    SetBarMaximum(m_scrollBar, int32_t(m_shown.size()) - VISIBLE_ROWS);
}

int32_t CCTFRoomListWindow::ScrollPos() const {
    return BarPos(m_scrollBar);
}

// Keeps unlisted rooms in m_all as well, without a row of their own, so that OnJoin can find one
// by its typed title. The room has to be stored first, since Insert reads its order key from
// m_all.
void CCTFRoomListWindow::AddRoom(const CTFRoomEntry& room) {
    m_all.push_back(room);
    if (room.listed) Insert(m_all.size() - 1);
    SetScrollRange();
}

// Rebuilds the shown rows from all rooms. Some tests hold whatever the filter says: the room is
// listed, the player's level is within its limits and the player can pay the bet. The others
// follow the filter panel.
void CCTFRoomListWindow::ApplyFilter() {
    m_shown.clear();
    const uint32_t level = OwnLevel(), money = OwnMoney();
    for (size_t i = 0; i < m_all.size(); ++i) {
        const CTFRoomEntry& r = m_all[i];
        // Direction 1 keeps bets up to the filter's, direction 0 bets from it upwards: with a
        // filter bet of 400, a room at 500 is dropped by direction 1 and kept by direction 0. The
        // level limits count only while their checks are on. A map needs its bit: mask 0xFB, with
        // bit 2 cleared, drops map 2.
        const bool skip = !r.listed || r.minLevel > level || r.maxLevel < level || r.bet > money ||
                          (m_minOn && r.minLevel < m_filterMin) || (m_maxOn && r.maxLevel > m_filterMax) ||
                          (m_betDirection == 1 && r.bet > m_filterBet) ||
                          (m_betDirection == 0 && r.bet < m_filterBet) || !(m_mapMask & (1u << (r.map % 32)));
        if (!skip) Insert(i);
    }
    SetScrollRange();
}

// Opening writes the stored filter values into the boxes; closing reads them back and rebuilds the
// list, so edits take effect on closing. Only a real change from open to closed reads the boxes,
// which lets Create call this with false without taking values from them.
void CCTFRoomListWindow::SetFilterOpen(bool open) {
    const bool wasOpen = m_filterOpen;
    m_filterOpen = open;
    SetFrameDirection(this, open ? 0 : 2);
    // One of the two bet buttons is shown, according to the direction in force.
    ShowControl(m_betUp.GetAs<CBaseWindow>(), open && m_betDirection == 0);
    ShowControl(m_betDown.GetAs<CBaseWindow>(), open && m_betDirection == 1);
    ShowControl(m_levelMin.GetAs<CBaseWindow>(), open);
    ShowControl(m_levelMax.GetAs<CBaseWindow>(), open);
    for (int i = 0; i < MAP_CHECKS; ++i)
        ShowControl(m_mapChecks[i].GetAs<CBaseWindow>(), open && i < MapChecks());
    for (int i = 0; i < 3; ++i) ShowControl(m_boxes[i].GetAs<CBaseWindow>(), open);
    if (open) {
        const uint32_t values[3] = {m_filterBet, m_filterMin, m_filterMax};
        for (int i = 0; i < 3; ++i)
            if (CEditBox* box = FilterBox(i)) box->SetText(std::to_string(values[i]).c_str());
    } else if (wasOpen) {
        // The bet is read as an amount, since it may use the whole range of 32 bits.
        if (CEditBox* box = FilterBox(0)) m_filterBet = box->GetAmount();
        // Clamped before the narrowing to a byte: 300 would otherwise wrap to 44 rather than stop
        // at 255.
        if (CEditBox* box = FilterBox(1)) m_filterMin = uint8_t(std::clamp(box->GetNumber(), 0, 255));
        if (CEditBox* box = FilterBox(2)) m_filterMax = uint8_t(std::clamp(box->GetNumber(), 0, 255));
        ApplyFilter();
    }
    SetPosition(m_x, m_y);
}

// Full titles in the order of the rows, not the shortened ones that Draw shows.
std::vector<std::string> CCTFRoomListWindow::ShownTitles() const {
    std::vector<std::string> titles;
    for (size_t i : m_shown) titles.push_back(m_all[i].title);
    return titles;
}

// Sends the join for the room that the title box and the selection name together. The search
// covers m_all and not just the shown rows, so filtered and unlisted rooms can be joined by title.
// Without a match nothing is sent and JOIN stays usable.
void CCTFRoomListWindow::OnJoin() {
    CEditBox* box = TitleBox();
    const std::string title = box ? box->GetCurrentText() : "";
    // The room picked in the list while the box still holds its title: two
    // rooms may share one, and the row the player chose is the room he means.
    // A title typed in joins the first room of that title.
    auto titled = [&](const CTFRoomEntry& r) { return r.title == title; };
    auto it = std::find_if(m_all.begin(), m_all.end(), [&](const CTFRoomEntry& r) {
        return m_selectedRoom >= 0 && int32_t(r.number) == m_selectedRoom && titled(r);
    });
    if (it == m_all.end()) it = std::find_if(m_all.begin(), m_all.end(), titled);
    if (it == m_all.end()) return;
    // Off until the answer: OnJoinRefused turns it on again, and so does Open on the next visit.
    DisableRoomControl(m_join.GetAs<CBaseWindow>());
    // A copy, because a fresh list may clear m_all before the answer comes, and an iterator into
    // it would then be invalid.
    m_joining = *it;
    // An unlisted room is joined with the same password constant that OnOk gives when it creates
    // one; a listed room gets an empty text.
    GameSession().SendRoomJoin(CtfLobby(), uint8_t(it->number), it->listed ? "" : CTF_UNLISTED_PASSWORD);
}

// The pending room is forgotten, so that a later answer cannot pick it up, and the player may
// choose again.
void CCTFRoomListWindow::OnJoinRefused() {
    m_joining.reset();
    EnableRoomControl(m_join.GetAs<CBaseWindow>());
    EnableRoomControl(m_create.GetAs<CBaseWindow>());
}

// Closes the form and the list, then shows the waiting room with the values of the room joined.
void CCTFRoomListWindow::OnJoinAccepted() {
    CloseIfOpen(CTF_NEW_ROOM_WINDOW_NAME);
    Close();
    // The room asked for, not what the title box or the list hold by now: a
    // row picked or a list come since the join would show another room's
    // values, or none.
    std::optional<CTFRoomEntry> joined = std::move(m_joining);
    // Moving out of an optional leaves it holding a moved-from value, so it is emptied by hand.
    m_joining.reset();
    // Without a remembered join, the room is looked up by the title in the box. If that finds none
    // either, no waiting room is opened from here.
    if (!joined) {
        CEditBox* box = TitleBox();
        const std::string title = box ? box->GetCurrentText() : "";
        auto it =
            std::find_if(m_all.begin(), m_all.end(), [&](const CTFRoomEntry& r) { return r.title == title; });
        if (it == m_all.end()) return;
        joined = *it;
    }
    if (auto* room = dynamic_cast<CCTFWaitRoomWindow*>(FindOrMakeCommunityWindow(CTF_WAIT_ROOM_WINDOW_NAME)))
        room->EnterRoom(joined->map, joined->bet, joined->minLevel, joined->maxLevel, joined->mode);
}

// When the event closes the list, the title box gives up the keyboard and the new room form goes
// as well, since it belongs to the same lobby visit.
void CCTFRoomListWindow::OnOtherMessage(CMsg* msg) {
    if (CloseOnEvent(this, msg->m_eventId, true)) {
        if (CEditBox* box = TitleBox()) box->SetActive(false, true);
        CloseIfOpen(CTF_NEW_ROOM_WINDOW_NAME);
    }
}

void CCTFRoomListWindow::Close() {
    if (CEditBox* box = TitleBox()) box->SetActive(false, true);
    Hide();
    SetActive(false, false);
}

// Turns a click into a room. The position is made relative to the window, and each 25 pixels below
// 65 are a row: a click at 95 gives 30 * 0.04 = 1.2, which is row 1, the one drawn at y 95.
void CCTFRoomListWindow::SelectRowAt(int32_t x, int32_t y) {
    const int32_t rx = x - m_x, ry = y - m_y;
    if (rx < 18 || rx > 215 || ry < 66 || ry > 205) return;
    const int32_t row = int32_t((ry - 65) * 0.04);
    if (row < 0 || row >= VISIBLE_ROWS) return;
    // The row on screen plus the scroll position gives the place in m_shown. A negative sum would
    // become a huge size_t and fail the bound test that follows.
    const size_t index = size_t(row + ScrollPos());
    if (index >= m_shown.size()) return;
    const CTFRoomEntry& room = m_all[m_shown[index]];
    // The selection is kept by room number and not by row, so it stays with the room when rows are
    // inserted or filtered.
    m_selectedRoom = int32_t(room.number);
    if (CEditBox* box = TitleBox()) {
        box->SetText(room.title.c_str());
        box->SetActive(false, true);
    }
    // Made once at the click, because Draw needs it in each frame while the room's row is in view.
    m_preview = MakeCtfMapPicture(m_maps, room.map, 1);
}

// Moves the window and then its controls, whose places are screen positions worked out from the
// new corner. Hidden controls are placed too, so showing one needs no further step.
bool CCTFRoomListWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    Place(m_close, x + 225, y + 12);
    Place(m_refresh, x + 11, y + 30);
    Place(m_join, x + 184, y + 227);
    Place(m_create, x + 9, y + 270);
    Place(m_filter, x + 129, y + 270);
    PlaceBar(m_scrollBar, x + 226, y + 61, x + 238, y + 212);
    PlaceBox(TitleBox(), x + 15, y + 234, {x + 13, y + 231, x + 177, y + 249});
    for (int i = 0; i < MAP_CHECKS; ++i) Place(m_mapChecks[i], x + kMapCheckX[i % 3], y + kMapCheckY[i / 3]);
    Place(m_levelMin, x + 354, y + 180);
    Place(m_levelMax, x + 431, y + 180);
    // The two bet buttons lie on the same spot; SetFilterOpen and OnControlEvent see to it that
    // one of them is shown.
    Place(m_betUp, x + 449, y + 234);
    Place(m_betDown, x + 449, y + 234);
    PlaceBox(FilterBox(0), x + 306, y + 238, {x + 304, y + 235, x + 440, y + 253});
    PlaceBox(FilterBox(1), x + 320, y + 200, {x + 318, y + 197, x + 350, y + 215});
    PlaceBox(FilterBox(2), x + 397, y + 200, {x + 395, y + 197, x + 427, y + 215});
    return true;
}

// Takes one room from a server message. The result tells whether the event was a room, not whether
// it could be read: a room event whose message is of another type is used up without adding a row.
bool CCTFRoomListWindow::TakeRoom(CMsg* msg) {
    if (msg->m_eventId != MSG_CTF_ROOM) return false;
    if (auto* r = As<CCtfRoomMsg>(msg)) {
        // Ends the character array by force, so that copying it into a string stops within the
        // field.
        r->m_title[sizeof r->m_title - 1] = '\0';
        CTFRoomEntry room;
        room.number = r->m_number;
        room.map = r->m_map;
        room.bet = r->m_bet;
        room.countA = r->m_countA;
        room.orderKey = r->m_orderKey;
        room.countC = r->m_countC;
        room.minLevel = r->m_minLevel;
        room.maxLevel = r->m_maxLevel;
        room.listed = r->m_state == 1;
        room.title = r->m_title;
        room.mode = r->m_mode;
        AddRoom(room);
    }
    return true;
}

// Without a control the click is on the window's body and may pick a row. With one, a click with
// button 0 on an enabled control runs the action here and returns false; other events go on to the
// control itself.
bool CCTFRoomListWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        if (button == 0) SelectRowAt(x, y);
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (IsControl(m_close, control)) {
        CloseIfOpen(CTF_NEW_ROOM_WINDOW_NAME);
        Close();
    } else if (IsControl(m_refresh, control)) {
        // The button goes off once the request is sent, and the time is noted for the pause
        // between refreshes that the base class was given.
        GameSession().SendRoomListRequest(CtfLobby());
        m_lastRefresh = CommunityNow();
        DisableRoomControl(control);
    } else if (IsControl(m_join, control)) {
        OnJoin();
    } else if (IsControl(m_create, control)) {
        CBaseWindow* form =
            g_pWindowMgr ? g_pWindowMgr->FindWindowByName(CTF_NEW_ROOM_WINDOW_NAME, 0, true) : nullptr;
        // A form already in view is just brought forward, so that what the player typed stays. A
        // hidden or newly made one is reset first.
        if (form && form->IsVisibleInTree()) {
            form->SetActive(true, false);
        } else if (auto* made = dynamic_cast<CCTFNewRoomWindow*>(
                       form ? form : FindOrMakeCommunityWindow(CTF_NEW_ROOM_WINDOW_NAME))) {
            made->ResetForm();
            made->SetActive(true, false);
        }
    } else if (IsControl(m_filter, control)) {
        SetFilterOpen(!m_filterOpen);
    } else if (IsControl(m_betUp, control)) {
        // Changes the direction and swaps the two buttons. The list itself is not rebuilt until
        // the filter is closed; the same goes for the level and map checks below.
        m_betDirection = 1;
        ShowControl(control, false);
        ShowControl(m_betDown.GetAs<CBaseWindow>(), true);
    } else if (IsControl(m_betDown, control)) {
        m_betDirection = 0;
        ShowControl(control, false);
        ShowControl(m_betUp.GetAs<CBaseWindow>(), true);
    } else if (IsControl(m_levelMin, control)) {
        m_minOn = !m_minOn;
    } else if (IsControl(m_levelMax, control)) {
        m_maxOn = !m_maxOn;
    } else if (std::strcmp(control->GetName(), "CTF_ROOMLIST_FILTER_MAPCHECK_BUTTON") == 0) {
        // Flips the map's bit: kind id 3 turns 0xFF into 0xF7, and a second click restores it. The
        // remainder keeps the shift within the byte.
        m_mapMask ^= uint8_t(1u << (control->GetKindId() % 8));
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// The list has no keys of its own; a key goes to the control it was meant for.
bool CCTFRoomListWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    return true;
}

// Draws the selected room's panel to the left of the window, level with its row. The order
// matters: the map picture lies on the back and the frame covers its edges.
void CCTFRoomListWindow::DrawDetail(const CTFRoomEntry& room, int32_t rowY) {
    const int32_t x = m_x - 246, y = rowY - 7;
    DrawImageAt(m_detailBack.get(), x, y);
    DrawImageAt(m_preview.get(), x + 10, y + 10);
    DrawImageAt(m_detailFrame.get(), x, y);
    DrawCommunityText(x + 120, y + 19, MapText(m_maps, room.map, 1), kWhite);
    char description[81];
    // The 80 bytes and the end mark fill the buffer exactly; the limit and the array size have to
    // change together.
    CopyDbcsPrefix(MapText(m_maps, room.map, 2), 80, description);
    if (g_pTextRenderer && g_pDirectDraw && description[0])
        g_pTextRenderer->DrawFormattedText(g_pDirectDraw->GetRenderSurface(), x + 120, y + 45, 20, 4,
                                           description, 0, kLineSpacing, 1);
    const std::string mode = FormatTableText(GetTableText(kCtfRoomTexts, kRowModeLine),
                                             {GetTableText(kCtfRoomTexts, ModeRow(room.mode))});
    DrawCommunityText(x + 15, y + 120, mode.c_str(), kWhite);
    const std::string bet = FormatNumberWithCommas(room.bet);
    DrawCommunityText(x + 15, y + 134,
                      FormatTableText(GetTableText(kCtfRoomTexts, kRowBet), {bet.c_str()}).c_str(), kWhite);
    const std::string levels = FormatTableText(GetTableText(kCtfRoomTexts, kRowLevels),
                                               {uint32_t(room.minLevel), uint32_t(room.maxLevel)});
    DrawCommunityText(x + 15, y + 148, levels.c_str(), kWhite);
    DrawCommunityText(x + 15, y + 162, GetTableText(kCtfRoomTexts, room.listed ? kRowListed : kRowUnlisted),
                      kWhite);
}

bool CCTFRoomListWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The base class's Draw may lead to this window being destroyed. The weak reference shows that
    // before any member is touched.
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    const int32_t first = ScrollPos();
    for (int32_t k = 0; k < VISIBLE_ROWS && first + k < int32_t(m_shown.size()); ++k) {
        // Skips places before the list's start, which a negative scroll position would give.
        if (first + k < 0) continue;
        const CTFRoomEntry& room = m_all[m_shown[size_t(first + k)]];
        const int32_t y = m_y + kListRowY + kCtfRoomListRowStep * k;
        // The panel appears only while the selected room's row is on screen, and it moves with
        // that row when the list scrolls.
        if (int32_t(room.number) == m_selectedRoom) DrawDetail(room, y);
        DrawCommunityText(m_x + kListRowX, y, ShownCtfRoomTitle(room.title).c_str(), kWhite);
    }
    if (!m_filterOpen) return true;
    // Icons and marks are drawn for the maps that have a check button, and bit i of the mask
    // decides the mark.
    for (int i = 0; i < MapChecks(); ++i) {
        DrawImageAt(m_icons[size_t(i)].get(), m_x + kMapIconX[i % 3], m_y + kMapIconY[i / 3]);
        if (m_mapMask & (1u << i))
            DrawImageAt(m_check.get(), m_x + kMapCheckX[i % 3], m_y + kMapCheckY[i / 3]);
    }
    if (m_minOn) DrawImageAt(m_check.get(), m_x + 354, m_y + 180);
    if (m_maxOn) DrawImageAt(m_check.get(), m_x + 431, m_y + 180);
    return true;
}

// ---- The new room form ----

CCTFNewRoomWindow::CCTFNewRoomWindow() {
    CCTFNewRoomWindow::Create();
}

CCTFNewRoomWindow::~CCTFNewRoomWindow() {
    CCTFNewRoomWindow::Release();
}

// The boxes' order, title, lowest level, highest level and bet, is relied on by ResetForm,
// FormRoom and SetPosition, which address them by number.
bool CCTFNewRoomWindow::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CTF_NEW_ROOM_WINDOW_NAME, CTF_NEW_ROOM_ANI, false);
    SetFrameDirection(this, 2);
    SetKindId(0);
    m_draggable = 1;
    m_maps.LoadDataTable(CTF_MAP_TABLE);
    m_boxes[0].Assign(MakeBox(this, "CTF_NEWROOM_TITLE_EDITBOX", 64, "", false));
    m_boxes[1].Assign(MakeBox(this, "CTF_NEWROOM_LVMIN_EDITBOX", 3, "0", true));
    m_boxes[2].Assign(MakeBox(this, "CTF_NEWROOM_LVMAX_EDITBOX", 3, "255", true));
    m_boxes[3].Assign(MakeBox(this, "CTF_NEWROOM_BET_EDITBOX", 10, "0", true));
    m_close.Assign(MakeChildButton("CTF_NEWROOM_CLOSE_BUTTON", this, CTF_WAIT_ROOM_ANI, 10));
    m_ok.Assign(MakeChildButton("CTF_NEWROOM_OK_BUTTON", this, CTF_NEW_ROOM_ANI, 2));
    m_cancel.Assign(MakeChildButton("CTF_NEWROOM_CANCEL_BUTTON", this, CTF_NEW_ROOM_ANI, 1));
    m_left.Assign(MakeChildButton("CTF_NEWROOM_LEFTARROW_BUTTON", this, CTF_NEW_ROOM_ANI, 3));
    m_right.Assign(MakeChildButton("CTF_NEWROOM_RIGHTARROW_BUTTON", this, CTF_NEW_ROOM_ANI, 4));
    m_frame = MakeWindowImage(CTF_NEW_ROOM_ANI, 5, 0);
    m_mark = MakeWindowImage(CTF_ROOM_LIST_ANI, 6, 2);
    m_map = m_unlisted = m_mode = 0;
    Centre(this);
    return true;
}

bool CCTFNewRoomWindow::Release() {
    m_preview.reset();
    m_frame.reset();
    m_mark.reset();
    return CBaseWindow::Release();
}

// Null for a number outside 0 to 3 or a box that does not exist; callers test the result.
CEditBox* CCTFNewRoomWindow::Box(int which) const {
    return which >= 0 && which < 4 ? m_boxes[which].GetAs<CEditBox>() : nullptr;
}

// Prepares the form each time it is opened from the list. The number boxes are first set to 0, and
// the highest level then gets 255, so that the form starts with the full range of levels.
void CCTFNewRoomWindow::ResetForm() {
    for (int i = 1; i < 4; ++i)
        if (CEditBox* box = Box(i)) box->SetText("0");
    if (CEditBox* box = Box(0)) box->SetText("");
    if (CEditBox* box = Box(1)) box->SetValueRange(255, 0);
    if (CEditBox* box = Box(2)) {
        box->SetValueRange(255, 0);
        box->SetText("255");
    }
    // The bet is limited to the money the player has when the form opens.
    if (CEditBox* box = Box(3)) box->SetValueRange(OwnMoney(), 0);
    CBaseWindow::Show();
    m_map = 0;
    m_unlisted = 0;
    m_preview = MakeCtfMapPicture(m_maps, 0, 0);
    // A room asked for and not yet answered keeps OK off on the form opened again.
    if (!m_sent) EnableRoomControl(m_ok.GetAs<CBaseWindow>());
    if (CEditBox* box = Box(0)) box->SetActive(true, false);
}

// Steps round in a circle. C++ gives a negative remainder for a negative number, hence the added
// count: with 5 maps, a step of -1 from map 0 gives (-1 + 5) % 5 = 4, and a step of 1 from map 4
// gives 0.
void CCTFNewRoomWindow::StepMap(int32_t step) {
    const int32_t count = MapCount(m_maps);
    // Without maps the choice stays at the first.
    if (count <= 0) {
        m_map = 0;
        return;
    }
    m_map = uint8_t(((int32_t(m_map) + step) % count + count) % count);
    m_preview = MakeCtfMapPicture(m_maps, m_map, 0);
}

uint32_t CCTFNewRoomWindow::Bet() const {
    CEditBox* box = Box(3);
    return box ? box->GetAmount() : 0;
}

// Takes the form's values in one piece, so that the request and the waiting room opened later show
// the same room. The box ranges keep the levels within the byte they are narrowed to.
CCTFNewRoomWindow::SentRoom CCTFNewRoomWindow::FormRoom() const {
    auto number = [&](int which) { return uint8_t(Box(which) ? Box(which)->GetNumber() : 0); };
    return SentRoom{m_map, Bet(), number(1), number(2), m_mode};
}

// Sends the form and remembers what was sent. While m_sent holds a room, ResetForm leaves OK off,
// so that closing and reopening the form does not allow a second request before the answer.
void CCTFNewRoomWindow::OnOk() {
    CEditBox* title = Box(0);
    const SentRoom room = FormRoom();
    GameSession().SendCTFRoomCreate(CtfLobby(), title ? title->GetCurrentText() : "",
                                    m_unlisted ? CTF_UNLISTED_PASSWORD : "", 16, room.minLevel, room.maxLevel,
                                    room.map, room.bet, room.mode);
    m_sent = room;
    DisableRoomControl(m_ok.GetAs<CBaseWindow>());
}

// Forgets the request before OK is turned on again, and leaves the form's contents for another
// try.
void CCTFNewRoomWindow::OnCreateRefused() {
    m_sent.reset();
    EnableRoomControl(m_ok.GetAs<CBaseWindow>());
}

// Shuts the form and the list, then enters the room just made.
void CCTFNewRoomWindow::OnCreateAccepted() {
    Close();
    CloseIfOpen(CTF_ROOM_LIST_WINDOW_NAME);
    // The room as it was asked for: the form may have changed since.
    const SentRoom made = m_sent.value_or(FormRoom());
    m_sent.reset();
    if (auto* room = dynamic_cast<CCTFWaitRoomWindow*>(FindOrMakeCommunityWindow(CTF_WAIT_ROOM_WINDOW_NAME)))
        room->EnterRoom(made.map, made.bet, made.minLevel, made.maxLevel, made.mode);
}

// Leaves m_sent alone: the answer to a request may still arrive after the player has closed the
// form, and OnCreateAccepted then needs the room.
void CCTFNewRoomWindow::Close() {
    for (int i = 0; i < 4; ++i)
        if (CEditBox* box = Box(i)) box->SetActive(false, true);
    Hide();
    SetActive(false, false);
}

bool CCTFNewRoomWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    Place(m_close, x + 339, y + 10);
    Place(m_ok, x + 44, y + 283);
    Place(m_cancel, x + 44, y + 315);
    Place(m_left, x + 168, y + 100);
    Place(m_right, x + 357, y + 100);
    PlaceBox(Box(0), x + 22, y + 128, {x + 19, y + 125, x + 152, y + 143});
    PlaceBox(Box(1), x + 60, y + 155, {x + 57, y + 152, x + 87, y + 170});
    PlaceBox(Box(2), x + 105, y + 155, {x + 102, y + 152, x + 132, y + 170});
    PlaceBox(Box(3), x + 21, y + 197, {x + 19, y + 194, x + 112, y + 212});
    return true;
}

// Empties the window's message port. Each message is owned from the moment it is taken, so it is
// freed on every way through the loop, the early continues included. Messages other than a closing
// event or the creation's answer are dropped.
bool CCTFNewRoomWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (CloseOnEvent(this, msg->m_eventId, true)) {
            // The lobby is let go: no answer is waited for any more.
            m_sent.reset();
            Close();
            continue;
        }
        if (msg->m_eventId != MSG_NEW_ROOM_ANSWER) continue;
        if (auto* result = As<CWindowResultMsg>(msg)) {
            // Any value but 0 means the room was made.
            if (result->m_result != 0)
                OnCreateAccepted();
            else
                OnCreateRefused();
        }
    }
    return true;
}

// The listing and mode choices are drawn marks and not buttons, so clicks on the body are tested
// against their squares. Listing has two squares one above the other, and mode has two side by
// side.
bool CCTFNewRoomWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        const int32_t rx = x - m_x, ry = y - m_y;
        if (button == 0 && rx >= 20 && rx <= 33 && ry >= 46 && ry <= 59) m_unlisted = 0;
        if (button == 0 && rx >= 20 && rx <= 33 && ry >= 65 && ry <= 78) m_unlisted = 1;
        if (button == 0 && rx >= 20 && rx <= 33 && ry >= 87 && ry <= 101) m_mode = 0;
        // A click 90 pixels from the left and 95 from the top falls in here and chooses mode 1;
        // Draw then puts the mark at 84, 90 within the same square.
        if (button == 0 && rx >= 81 && rx <= 95 && ry >= 87 && ry <= 101) m_mode = 1;
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (IsControl(m_ok, control)) {
        OnOk();
    } else if (IsControl(m_close, control) || IsControl(m_cancel, control)) {
        Close();
    } else if (IsControl(m_left, control)) {
        StepMap(-1);
    } else if (IsControl(m_right, control)) {
        StepMap(1);
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// Tab moves the keyboard through title, lowest level, highest level and bet, and only while the
// form is active and visible. Other keys take the base class's way.
bool CCTFNewRoomWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key != kCtfRoomKeyTab || !IsActive() || !IsVisibleInTree())
        return CBaseWindow::OnKeyDown(key, control);
    CEditBox* boxes[4] = {Box(0), Box(1), Box(2), Box(3)};
    TabAmong(boxes, 4);
    return false;
}

bool CCTFNewRoomWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    DrawImageAt(m_preview.get(), m_x + 179, m_y + 32);
    // Drawn over the preview at the same corner, so the frame has to come second.
    DrawImageAt(m_frame.get(), m_x + 179, m_y + 32);
    const char* name = MapText(m_maps, m_map, 1);
    DrawCommunityText(m_x + CentredAt(266, name), m_y + 220, name, kBlack);
    DrawDescription(m_x + 183, m_y + 240, 27, 9, MapText(m_maps, m_map, 2), 243);
    DrawCommunityText(m_x + 22, m_y + 238, FormatNumberWithCommas(OwnMoney()).c_str(), kWhite);
    // The mark's place follows the choice: y 49 for listed and 68 for unlisted, then x 23 or 84
    // for the mode. These lie within the squares tested in OnControlEvent.
    DrawImageAt(m_mark.get(), m_x + 23, m_y + (m_unlisted ? 68 : 49));
    DrawImageAt(m_mark.get(), m_x + (m_mode ? 84 : 23), m_y + 90);
    return true;
}

// ---- The waiting room ----

namespace {

// Shared by all kick buttons, so a click is recognised by this name and the player is then found
// by the kind id.
constexpr char kKick[] = "CTF_WAITROOM_KICK_BUTTON";

}  // namespace

CCTFWaitRoomWindow::CCTFWaitRoomWindow() {
    CCTFWaitRoomWindow::Create();
}

CCTFWaitRoomWindow::~CCTFWaitRoomWindow() {
    CCTFWaitRoomWindow::Release();
}

bool CCTFWaitRoomWindow::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CTF_WAIT_ROOM_WINDOW_NAME, CTF_WAIT_ROOM_ANI, false);
    SetFrameDirection(this, 2);
    SetKindId(0);
    m_draggable = 1;
    m_doubleClickAsClick = 0;  // a double click on the body turns back to the teams
    m_maps.LoadDataTable(CTF_MAP_TABLE);
    m_left.Assign(MakeChildButton("CTF_WAITROOM_LEFT_BUTTON", this, CTF_WAIT_ROOM_ANI, 11));
    m_mid.Assign(MakeChildButton("CTF_WAITROOM_MID_BUTTON", this, CTF_WAIT_ROOM_ANI, 12));
    m_close.Assign(MakeChildButton("CTF_WAITROOM_CLOSE_BUTTON", this, CTF_WAIT_ROOM_ANI, 10));
    // The first TEAM_SIZE buttons belong to team 0 and the rest to team 1. The kind id carries
    // this number to the click handler.
    for (int i = 0; i < 2 * TEAM_SIZE; ++i) {
        CButton* kick = MakeChildButton(kKick, this, CTF_WAIT_ROOM_ANI, 4);
        if (kick) kick->SetKindId(uint32_t(i));
        m_kick[i].Assign(kick);
    }
    m_start.Assign(MakeChildButton("CTF_WAITROOM_START_BUTTON", this, CTF_WAIT_ROOM_ANI, 1));
    m_teamChange.Assign(MakeChildButton("CTF_WAITROOM_TEAMCHANGE_BUTTON", this, CTF_WAIT_ROOM_ANI, 3));
    m_quit.Assign(MakeChildButton("CTF_WAITROOM_QUIT_BUTTON", this, CTF_WAIT_ROOM_ANI, 2));
    m_ready.Assign(MakeChildButton("CTF_WAITROOM_READY_BUTTON", this, CTF_WAIT_ROOM_ANI, 5));
    CEditBox* chat = MakeBox(this, "CTF_WAITROOM_CHAT_EDITBOX", 100, "", false);
    if (chat) chat->SetTextColor(kBlack);
    m_chatBox.Assign(chat);
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "CTF_WAITROOM_PLAYERLIST_SCROLLBAR",
        {"CTF_WAITROOM_PLAYERLIST_SCROLL_BUTTON_UP", "CTF_WAITROOM_PLAYERLIST_SCROLL_BUTTON_DN",
         "CTF_WAITROOM_PLAYERLIST_SCROLL_BUTTON_DRAG"}));
    SetBarMaximum(m_scrollBar, 0);
    m_mapFrame = MakeWindowImage(CTF_WAIT_ROOM_ANI, 6, 2);
    m_readyMark = MakeWindowImage(CTF_WAIT_ROOM_ANI, 13, 2);
    m_ownerMark = MakeWindowImage(CTF_WAIT_ROOM_ANI, 14, 2);
    m_owner = m_readySent = false;
    m_view = 0;
    Centre(this);
    // Comes last, since it shows, labels and places the controls made above.
    ShowTeamView();
    return true;
}

bool CCTFWaitRoomWindow::Release() {
    m_mapFrame.reset();
    m_preview.reset();
    m_readyMark.reset();
    m_ownerMark.reset();
    return CBaseWindow::Release();
}

CEditBox* CCTFWaitRoomWindow::ChatBox() const {
    return m_chatBox.GetAs<CEditBox>();
}

int32_t CCTFWaitRoomWindow::ChatScrollPos() const {
    return BarPos(m_scrollBar);
}

// Clears everything left from the last room before the values are set. The flags have to be reset
// before ShowTeamView, which chooses between START and READY by m_owner and turns TEAMCHANGE off
// by m_readySent.
void CCTFWaitRoomWindow::Open(uint8_t map, uint32_t bet, uint8_t minLevel, uint8_t maxLevel, uint8_t mode) {
    CBaseWindow::Show();
    SetActive(true, false);
    Centre(this);
    // A new room: whoever owned or readied the last one starts afresh, so that
    // TEAMCHANGE is not left disabled.
    m_owner = m_readySent = m_startSent = m_leaveSent = false;
    m_chat.clear();
    m_newChat = false;
    m_teams[0].clear();
    m_teams[1].clear();
    SetRoom(map, bet, minLevel, maxLevel, mode);
    ShowTeamView();
}

// Sets the room's values and picture without touching players or chat, which is why EnterRoom can
// use it on a window already in use.
void CCTFWaitRoomWindow::SetRoom(uint8_t map, uint32_t bet, uint8_t minLevel, uint8_t maxLevel,
                                 uint8_t mode) {
    m_map = map;
    m_bet = bet;
    m_minLevel = minLevel;
    m_maxLevel = maxLevel;
    m_mode = mode;
    m_preview = MakeCtfMapPicture(m_maps, map, 0);
}

// The list and the form both come in here once the server has accepted. A hidden window gets a
// full Open, a visible one only the values.
void CCTFWaitRoomWindow::EnterRoom(uint8_t map, uint32_t bet, uint8_t minLevel, uint8_t maxLevel,
                                   uint8_t mode) {
    if (!IsVisibleInTree()) {
        Open(map, bet, minLevel, maxLevel, mode);
        return;
    }
    // The room's member list reached the window before the join or creation
    // answer reached the list or the form, and opened the window for this
    // room: its players stay, the room's values are added.
    SetRoom(map, bet, minLevel, maxLevel, mode);
}

// Clears the leave flag, so that Leave works for the next room. Teams and chat stay in memory
// until the next Open clears them.
void CCTFWaitRoomWindow::Close() {
    m_leaveSent = false;
    if (CEditBox* box = ChatBox()) box->SetActive(false, true);
    Hide();
    SetActive(false, false);
}

// Sends the request once and leaves the window open. It closes when the server answers, through
// RemovePlayer with the player's own name or through the room's answer message.
void CCTFWaitRoomWindow::Leave() {
    if (m_leaveSent) return;
    m_leaveSent = true;
    GameSession().SendWaitRoomLeave(CtfLobby());
}

// START and READY share one place, and the owner gets START. Outside the team view nothing is
// done, as both are hidden there; ShowTeamView calls this again on the way back.
void CCTFWaitRoomWindow::ShowOwnerButtons() {
    if (m_view != 0) return;
    ShowControl(m_start.GetAs<CBaseWindow>(), m_owner);
    // Showing START again must not make it usable while its request is still unanswered.
    if (m_owner && m_startSent) DisableRoomControl(m_start.GetAs<CBaseWindow>());
    ShowControl(m_ready.GetAs<CBaseWindow>(), !m_owner);
}

// Works out each kick button from the teams as they stand. Button TEAM_SIZE + 2 stands for slot 2
// of team 1; it is shown to the owner when that slot is filled by someone who is not the owner.
// Removing a player moves the later ones up a slot, so this has to run after each change.
void CCTFWaitRoomWindow::RefreshKickButtons() {
    for (int i = 0; i < 2 * TEAM_SIZE; ++i) {
        const std::vector<CTFWaitPlayer>& team = m_teams[i / TEAM_SIZE];
        const size_t slot = size_t(i % TEAM_SIZE);
        const bool shown = m_view == 0 && m_owner && slot < team.size() && !team[slot].owner;
        ShowControl(m_kick[i].GetAs<CBaseWindow>(), shown);
    }
}

// Sets the range to the lines that do not fit and scrolls to its end, so the newest line is in
// sight.
void CCTFWaitRoomWindow::FollowChat() {
    SetBarMaximum(m_scrollBar, int32_t(m_chat.size()) - VISIBLE_CHAT);
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>()) bar->SetScrollPos(float(bar->GetMaximum()));
}

// The view buttons' pictures follow the view (motions of the window's own
// animation): LEFT, MID and CLOSE.
void CCTFWaitRoomWindow::SetViewButtons(uint8_t left, uint8_t mid, uint8_t close) {
    const uint8_t motions[3] = {left, mid, close};
    const CWeakRef* buttons[3] = {&m_left, &m_mid, &m_close};
    for (int i = 0; i < 3; ++i)
        if (auto* button = buttons[i]->GetAs<CButton>()) button->LoadImage(CTF_WAIT_ROOM_ANI, motions[i]);
}

// The view is set first, because ShowOwnerButtons, RefreshKickButtons and SetPosition all go by
// m_view. In this view LEFT leads to the chat and MID to the information, as the tips say.
void CCTFWaitRoomWindow::ShowTeamView() {
    m_view = 0;
    SetFrameDirection(this, 2);
    SetViewButtons(11, 12, 10);
    if (auto* left = m_left.GetAs<CButton>())
        left->SetToolTip(true, GetTableText(kCtfRoomTexts, kRowTipChat), 1000);
    if (auto* mid = m_mid.GetAs<CButton>())
        mid->SetToolTip(true, GetTableText(kCtfRoomTexts, kRowTipInfo), 1000);
    for (CWeakRef* control : {&m_left, &m_mid, &m_close, &m_quit, &m_chatBox, &m_scrollBar, &m_teamChange})
        ShowControl(control->GetAs<CBaseWindow>(), true);
    // After the loop that shows the controls: a player who is ready may not change team, also
    // after a look at another view.
    if (m_readySent) DisableRoomControl(m_teamChange.GetAs<CBaseWindow>());
    ShowOwnerButtons();
    RefreshKickButtons();
    m_newChat = false;
    FollowChat();
    SetPosition(m_x, m_y);
}

// The chat alone: team controls go, the box and the bar stay and get new places from SetPosition.
// LEFT now leads back to the teams and MID to the information.
void CCTFWaitRoomWindow::ShowChatView() {
    m_view = 1;
    SetFrameDirection(this, 0);
    SetViewButtons(16, 12, 10);
    if (auto* left = m_left.GetAs<CButton>())
        left->SetToolTip(true, GetTableText(kCtfRoomTexts, kRowTipTeams), 1000);
    if (auto* mid = m_mid.GetAs<CButton>())
        mid->SetToolTip(true, GetTableText(kCtfRoomTexts, kRowTipInfo), 1000);
    for (CWeakRef* control : {&m_start, &m_ready, &m_teamChange, &m_quit})
        ShowControl(control->GetAs<CBaseWindow>(), false);
    for (auto& kick : m_kick) ShowControl(kick.GetAs<CBaseWindow>(), false);
    ShowControl(m_chatBox.GetAs<CBaseWindow>(), true);
    ShowControl(m_scrollBar.GetAs<CBaseWindow>(), true);
    m_newChat = false;
    FollowChat();
    SetPosition(m_x, m_y);
}

// Hides the chat too, so m_newChat is not cleared here: lines that arrive from now on set it and
// make the frame blink. LEFT leads to the teams and MID to the chat.
void CCTFWaitRoomWindow::ShowInfoView() {
    m_view = 2;
    SetFrameDirection(this, 14);
    SetViewButtons(15, 8, 7);
    if (auto* left = m_left.GetAs<CButton>())
        left->SetToolTip(true, GetTableText(kCtfRoomTexts, kRowTipTeams), 1000);
    if (auto* mid = m_mid.GetAs<CButton>())
        mid->SetToolTip(true, GetTableText(kCtfRoomTexts, kRowTipChat), 1000);
    for (CWeakRef* control : {&m_start, &m_ready, &m_teamChange, &m_quit, &m_chatBox, &m_scrollBar})
        ShowControl(control->GetAs<CBaseWindow>(), false);
    for (auto& kick : m_kick) ShowControl(kick.GetAs<CBaseWindow>(), false);
    SetPosition(m_x, m_y);
}

// Ignores a team number past 1, a missing name and a full team. When the player himself is added,
// his owner flag decides whether this window offers START and the kick buttons.
void CCTFWaitRoomWindow::AddPlayer(bool ready, bool owner, uint8_t team, const char* name) {
    if (team >= 2 || !name || int(m_teams[team].size()) >= TEAM_SIZE) return;
    // The entry holds owner before ready, the reverse of this method's parameters.
    m_teams[team].push_back(CTFWaitPlayer{uint8_t(owner), uint8_t(ready), name});
    if (SameText(name, PlayerCharName())) {
        m_owner = owner;
        ShowOwnerButtons();
    }
    RefreshKickButtons();
}

// Removes the first entry of that name and, if asked, copies it out before the erase makes the
// iterator invalid. The result is false when neither team has the name.
bool CCTFWaitRoomWindow::Remove(const char* name, CTFWaitPlayer* removed) {
    for (auto& team : m_teams) {
        auto it =
            std::find_if(team.begin(), team.end(), [&](const CTFWaitPlayer& p) { return p.name == name; });
        if (it == team.end()) continue;
        if (removed) *removed = *it;
        team.erase(it);
        return true;
    }
    return false;
}

// The player's own removal means that he is out of the room, so the window closes; his entry need
// not be erased, as Open clears both teams.
void CCTFWaitRoomWindow::RemovePlayer(const char* name) {
    if (!name) return;
    if (SameText(name, PlayerCharName())) {
        Close();
        return;
    }
    Remove(name, nullptr);
    RefreshKickButtons();
}

// Adds the player to the new team with his flags and then takes him out of the old one. Nothing
// happens for an unknown name or for the team he is already in.
void CCTFWaitRoomWindow::MovePlayerToTeam(const char* name, uint8_t team) {
    if (!name || team >= 2) return;
    for (int from = 0; from < 2; ++from) {
        auto it = std::find_if(m_teams[from].begin(), m_teams[from].end(),
                               [&](const CTFWaitPlayer& p) { return p.name == name; });
        if (it == m_teams[from].end()) continue;
        // Into a full team no move is made: the player stays where he is
        // rather than leave both.
        if (from == team || int(m_teams[team].size()) >= TEAM_SIZE) return;
        const CTFWaitPlayer player = *it;
        AddPlayer(player.ready != 0, player.owner != 0, team, name);
        m_teams[from].erase(std::find_if(m_teams[from].begin(), m_teams[from].end(),
                                         [&](const CTFWaitPlayer& p) { return p.name == name; }));
        // AddPlayer refreshed the buttons while the old entry was still there, so they have to be
        // worked out again after the erase.
        RefreshKickButtons();
        return;
    }
}

void CCTFWaitRoomWindow::SetPlayerReady(const char* name, bool ready) {
    if (!name) return;
    // The server's word on the player's own flag is what the team view
    // follows from now on: not ready again, he may change team again.
    if (SameText(name, PlayerCharName())) m_readySent = ready;
    // In the other views TEAMCHANGE is hidden and is left alone; ShowTeamView applies m_readySent
    // when it comes back.
    if (SameText(name, PlayerCharName()) && m_view == 0) {
        if (ready)
            DisableRoomControl(m_teamChange.GetAs<CBaseWindow>());
        else
            EnableRoomControl(m_teamChange.GetAs<CBaseWindow>());
    }
    for (auto& team : m_teams)
        for (CTFWaitPlayer& p : team)
            if (p.name == name) {
                p.ready = ready ? 1 : 0;
                return;
            }
}

// Cuts a message into lines of limited length and keeps the last CHAT_LINES of them. A long
// message may push out several old lines, one for each piece. An empty result changes nothing, not
// even the scroll position.
void CCTFWaitRoomWindow::AddChatMessage(const char* name, const char* text) {
    const std::vector<std::string> pieces = CutChatLine(name, text, CHAT_LINE_BYTES);
    if (pieces.empty()) return;
    for (const std::string& piece : pieces) {
        if (int(m_chat.size()) >= CHAT_LINES) m_chat.erase(m_chat.begin());
        m_chat.push_back(piece);
    }
    FollowChat();
    // The information view is the one that hides the chat, so only there does a new line need the
    // blinking frame that Update drives.
    if (m_view == 2) m_newChat = true;
}

// The flag is cleared together with the button, or ShowOwnerButtons would turn START off again at
// the next change of view.
void CCTFWaitRoomWindow::OnStartRefused() {
    m_startSent = false;
    EnableRoomControl(m_start.GetAs<CBaseWindow>());
}

// The layout depends on m_view, so each view change ends by calling this with the unchanged
// corner. Controls that a view hides are not placed for it.
bool CCTFWaitRoomWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (m_view == 0) {
        Place(m_left, x + 335, y + 10);
        Place(m_mid, x + 352, y + 10);
        Place(m_close, x + 369, y + 10);
        for (int i = 0; i < TEAM_SIZE; ++i) {
            // Rows are 18 pixels apart, as in Draw: slot 2 has its button at y 66 for team 0 and
            // 236 for team 1.
            Place(m_kick[i], x + 6, y + 30 + 18 * i);
            Place(m_kick[TEAM_SIZE + i], x + 6, y + 200 + 18 * i);
        }
        Place(m_start, x + 6, y + 347);
        Place(m_ready, x + 6, y + 347);
        Place(m_teamChange, x + 155, y + 351);
        Place(m_quit, x + 230, y + 351);
        PlaceBox(ChatBox(), x + 10, y + 484, {x + 8, y + 480, x + 301, y + 496});
        PlaceBar(m_scrollBar, x + 288, y + 397, x + 300, y + 476);
    } else if (m_view == 1) {
        Place(m_left, x + 252, y + 10);
        Place(m_mid, x + 269, y + 10);
        Place(m_close, x + 286, y + 10);
        PlaceBox(ChatBox(), x + 13, y + 116, {x + 10, y + 113, x + 303, y + 129});
        PlaceBar(m_scrollBar, x + 291, y + 33, x + 301, y + 109);
    } else {
        Place(m_left, x + 221, y + 7);
        Place(m_mid, x + 232, y + 7);
        Place(m_close, x + 243, y + 7);
    }
    return true;
}

// Runs the blinking while there is unread chat in the information view. As in Draw, the weak
// reference guards against the base call having destroyed the window.
bool CCTFWaitRoomWindow::Update() {
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self.Get()) return true;
    BlinkFrame(GetAniObject(), m_newChat && m_view == 2, &m_blinkTime, &m_blinkOn);
    return true;
}

// Applies the server's room messages in the order they arrive; each is freed at the end of its
// round. Names and texts get a forced end mark before they are used as strings.
bool CCTFWaitRoomWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        switch (msg->m_eventId) {
            case MSG_WAIT_ROOM_ENTER:
                // The member list found the window hidden; when the list or
                // the form has opened it for the room since, its values stay.
                As<CSignalMsg>(msg);
                if (!IsVisibleInTree()) Open(0, 0, 0, 0, 0);
                break;
            case MSG_WAIT_ROOM_ADD_MEMBER:
                if (auto* m = As<CWaitRoomMemberMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    // Value 0 is the owner flag, value 1 the ready flag and value 4 the team,
                    // while AddPlayer takes ready first.
                    AddPlayer(m->m_values[1] != 0, m->m_values[0] != 0, m->m_values[4], m->m_name);
                }
                break;
            case MSG_WAIT_ROOM_MEMBER_FLAG:
                if (auto* m = As<CWaitRoomMemberMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    SetPlayerReady(m->m_name, m->m_values[0] != 0);
                }
                break;
            case MSG_WAIT_ROOM_MEMBER_VALUE:
                if (auto* m = As<CWaitRoomMemberMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    // In this message value 0 is the new team.
                    MovePlayerToTeam(m->m_name, m->m_values[0]);
                }
                break;
            case MSG_WAIT_ROOM_REMOVE:
                if (auto* m = As<CWindowNameMsg>(msg)) {
                    m->m_name[sizeof m->m_name - 1] = '\0';
                    RemovePlayer(m->m_name);
                }
                break;
            case MSG_WAIT_ROOM_CHAT:
                if (auto* m = As<CWindowTwoTextsMsg>(msg)) {
                    m->m_first[sizeof m->m_first - 1] = m->m_second[sizeof m->m_second - 1] = '\0';
                    AddChatMessage(m->m_first, m->m_second);
                }
                break;
            case MSG_WAIT_ROOM_ANSWER:
                if (auto* result = As<CWindowResultMsg>(msg)) {
                    // A result other than 0 closes the room window, and 0 means that the start was
                    // refused.
                    if (result->m_result != 0)
                        Close();
                    else
                        OnStartRefused();
                }
                break;
            default:
                if (msg->m_eventId == LOBBY_SERVER_CHANGE_EVENT)
                    CloseOnEvent(this, msg->m_eventId, !GameSession().m_lobbies.m_ctfFlag);
                break;
        }
    }
    return true;
}

// The branches' order counts: the view buttons and the leave come before the test of m_leaveSent,
// so they still work while a leave is under way, and the room's own requests come after it.
bool CCTFWaitRoomWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const uint8_t lobby = CtfLobby();
    if (IsControl(m_left, control)) {
        if (m_view == 0)
            ShowChatView();
        else
            ShowTeamView();
    } else if (IsControl(m_mid, control)) {
        if (m_view == 2)
            ShowChatView();
        else
            ShowInfoView();
    } else if (IsControl(m_close, control) || IsControl(m_quit, control)) {
        Leave();
    } else if (m_leaveSent && (std::strcmp(control->GetName(), kKick) == 0 || IsControl(m_start, control) ||
                               IsControl(m_teamChange, control) || IsControl(m_ready, control))) {
        // The leave is on its way: the room's own requests would reach a
        // server that no longer seats the player there.
        return false;
    } else if (std::strcmp(control->GetName(), kKick) == 0) {
        // The number is split as in RefreshKickButtons: TEAM_SIZE + 2 gives team 1, slot 2. The
        // slot is tested against the team's present size before its name is read.
        const uint32_t i = control->GetKindId();
        const std::vector<CTFWaitPlayer>& team = m_teams[(i / TEAM_SIZE) & 1];
        if (i % TEAM_SIZE < team.size())
            GameSession().SendWaitRoomPlayerCommand(lobby, team[i % TEAM_SIZE].name.c_str());
    } else if (IsControl(m_start, control)) {
        // Remembered besides turning the button off, so that ShowOwnerButtons can turn it off
        // again after a change of view.
        m_startSent = true;
        DisableRoomControl(control);
        GameSession().SendWaitRoomStart(lobby);
    } else if (IsControl(m_teamChange, control)) {
        GameSession().SendWaitRoomTeamChange(lobby);
    } else if (IsControl(m_ready, control)) {
        // Set at once, without waiting for the server, so that no team change follows the request.
        // SetPlayerReady later replaces this with the server's word.
        m_readySent = true;
        DisableRoomControl(m_teamChange.GetAs<CBaseWindow>());
        GameSession().SendWaitRoomReady(lobby);
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// A double click on the body leads from the chat or information view back to the teams. The
// rectangle is brought up to date first, since the hit test depends on it.
bool CCTFWaitRoomWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    UpdateRect();
    if (m_view != 0 && IsDrawOn() && HitTest(x, y)) {
        ShowTeamView();
        return false;
    }
    return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
}

// Return is offered to the chat box first, and it sends the line if the box takes it. If not, and
// the window is active with no control concerned, Return gives the chat box the keyboard so that
// the next keys are typed there.
bool CCTFWaitRoomWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key != kCtfRoomKeyReturn || !IsVisibleInTree()) return CBaseWindow::OnKeyDown(key, control);
    CEditBox* chat = ChatBox();
    if (!chat) return CBaseWindow::OnKeyDown(key, control);
    // The chat box that has the keyboard takes Return even when another
    // window has been brought forward meanwhile; once the leave is on its
    // way, the line waits (the room is no longer the player's).
    if (m_leaveSent && chat->IsActiveFlag()) return false;
    if (SendChatOnReturn(chat, CtfLobby())) return false;
    if (!IsActive()) return CBaseWindow::OnKeyDown(key, control);
    if (!control) {
        chat->SetActive(true, false);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// What is drawn follows the view: just the chat lines in view 1, nothing beyond the base window in
// view 2, and teams, chat, map and room values in view 0.
bool CCTFWaitRoomWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    const int32_t first = ChatScrollPos();
    if (m_view == 1) {
        for (int32_t k = 0; k < VISIBLE_CHAT && first + k < int32_t(m_chat.size()); ++k)
            if (first + k >= 0)
                DrawCommunityText(m_x + 15, m_y + 37 + 15 * k, m_chat[size_t(first + k)].c_str(), kBlack);
        return true;
    }
    if (m_view != 0) return true;
    for (int t = 0; t < 2; ++t)
        for (size_t i = 0; i < m_teams[t].size(); ++i) {
            const CTFWaitPlayer& p = m_teams[t][i];
            const int32_t y = m_y + (t == 0 ? 30 : 200) + 18 * int32_t(i);
            if (p.owner) {
                DrawImageAt(m_ownerMark.get(), m_x + 32, y + 2);
            } else if (m_readyMark) {
                // One picture serves all players, so its flag is set anew before each drawing: 0
                // for a ready player, 1 for one who is not.
                m_readyMark->SetFlag148(p.ready ? 0 : 1);
                DrawImageAt(m_readyMark.get(), m_x + 33, y);
            }
            DrawCommunityText(m_x + 59, y + 4, p.name.c_str(), kBlack);
        }
    for (int32_t k = 0; k < VISIBLE_CHAT && first + k < int32_t(m_chat.size()); ++k)
        if (first + k >= 0)
            DrawCommunityText(m_x + 16, m_y + 401 + 15 * k, m_chat[size_t(first + k)].c_str(), kBlack);
    DrawImageAt(m_mapFrame.get(), m_x + 212, m_y + 30);
    DrawImageAt(m_preview.get(), m_x + 212, m_y + 30);
    const char* name = MapText(m_maps, m_map, 1);
    DrawCommunityText(m_x + CentredAt(300, name), m_y + 214, name, kBlack);
    DrawDescription(m_x + 218, m_y + 242, 27, 7, MapText(m_maps, m_map, 2), 196);
    const char* mode = GetTableText(kCtfRoomTexts, ModeRow(m_mode));
    DrawCommunityText(m_x + CentredAt(347, mode), m_y + 414, mode, kWhite);
    const std::string bet = FormatNumberWithCommas(m_bet);
    // Mode, bet and levels are centred on the same column: a bet of "1,000" has 5 bytes and starts
    // at 347 - 15 = 332.
    DrawCommunityText(m_x + CentredAt(347, bet.c_str()), m_y + 446, bet.c_str(), kWhite);
    char levels[32];
    // Two byte values give at most "255 ~ 255", which fits the buffer easily.
    std::snprintf(levels, sizeof levels, "%d ~ %d", int(m_minLevel), int(m_maxLevel));
    DrawCommunityText(m_x + CentredAt(347, levels), m_y + 478, levels, kWhite);
    return true;
}
