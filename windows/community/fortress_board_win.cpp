/*
 * Keeps a window that mirrors what the server last said about one fortress. Show clears the
 * board's state and sends two requests. The replies arrive in the window's port, where
 * ProcessMessages hands them to SetBoard and SetProclaimed, which store them and bring the buttons
 * up to date. Draw then paints from those stored members alone and asks the server nothing.
 * m_state ties it together, since it picks the picture, the visible buttons and the layout. Clicks
 * end in Hide, Proclaim or SendCancelWar, and the last one asks for fresh records so that the
 * board follows the change.
 */
#include "windows/community/fortress_board_win.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "data/char_resource_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/window_mgr.h"
#include "windows/community/club_base_window.h"
#include "windows/community/club_rules.h"
#include "windows/community/community_images.h"

namespace {

constexpr int kFortressBoardTexts = 14;
constexpr int kRowFigure1 = 582, kRowFigure2 = 583, kRowFigure3 = 584, kRowFigures = 585, kRowItem = 586;
constexpr int kRowWar = 589, kRowNothing = 591, kRowTwoClubs[2] = {592, 593}, kFortressBoardRowNoClub = 597;
constexpr int kRowAskProclaim = 646, kRowSecondFortress = 648;
constexpr uint32_t kFortressBoardGold = 0x60D0F0;
// The order matters: the fortress table's item choices count into this list from 0, while a club's
// item counts from 1.
constexpr uint32_t kPortraitIds[FORTRESS_PORTRAITS] = {2100347, 2100348, 2100477, 2100478};
constexpr int32_t kFortressBoardWidth = 352, kFortressBoardHeight = 450;
constexpr int32_t kFortressBoardCloseX = 326, kFortressBoardCloseY = 11;
constexpr int32_t kProclaimX = 40, kCancelWarX = 140, kInProgressX = 240, kButtonsY = 420;
constexpr int32_t kItemX[2] = {94, 207}, kItemY = 107, kClubItemX = 259, kClubItemY = 97;
constexpr int32_t kListX = 20, kListY = 299, kListStep = 15;
constexpr int32_t kSecondClubTop = 110;
constexpr uint32_t kFrameAnimation = 3399;
constexpr uint8_t kFrameMotion = 5;
// A window message asking the window to close.
constexpr uint32_t kCloseRequest = 85;
// The fortress table: its name, then the two item choices.
constexpr int kColName = 0, kColItems[2] = {1, 2};

// The name ends at its first zero byte or at the end of the field, so an unterminated name is not
// read past. The record's flag is used for presence only with hasPresence set. Otherwise a
// non-empty name counts as present, so a second club named "Lions" gives 1 and an empty name gives
// 0.
FortressClub ClubOf(const CFortressClub& record, bool hasPresence) {
    FortressClub club;
    club.name.assign(record.m_name, strnlen(record.m_name, sizeof record.m_name));
    club.present = hasPresence ? record.m_flag : uint8_t(club.name.empty() ? 0 : 1);
    club.figure1 = record.m_b1;
    club.figure2 = record.m_b2;
    club.emblem = record.m_value;
    club.figure3 = record.m_b3;
    club.item = record.m_b4;
    club.figure4 = record.m_word;
    club.figure5 = record.m_b5;
    club.figure6 = record.m_b6;
    return club;
}

// Emblem 0 yields null, so assigning the result to a mark also drops the image left from the
// previous record.
std::unique_ptr<CAniObject> MarkImage(uint32_t emblem) {
    if (emblem == 0) return nullptr;
    const ClubMarkCell cell = ClubMarkCellOf(emblem);
    return MakeCommunityImage(ClubMarkName(emblem).c_str(), cell.motion, cell.direction);
}

}  // namespace

// Virtual calls made in a constructor stop at this class anyway, and the qualified name says so
// openly. A class derived from this one must run its own set-up itself.
CFortressBoardWin::CFortressBoardWin() {
    CFortressBoardWin::Create();
}

CFortressBoardWin::~CFortressBoardWin() {
    CFortressBoardWin::Release();
}

// The order counts: the buttons must exist before SetPosition places them, and the portrait ids
// must be filled in before CreatePortraits looks them up. The window ends hidden through the base
// Hide, since no question can be open yet.
bool CFortressBoardWin::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, FORTRESS_BOARD_WINDOW_NAME, "FORTRESS_BOARD_WIN", 0);
    SetKindId(0);
    m_draggable = 1;
    m_fortresses.LoadDataTable(FORTRESS_TABLE);
    const uint32_t icons = FindAniByName("CommonIcons"), buttons = FindAniByName("ClubInter_BUTTONS");
    m_close.Assign(MakeChildButton("FORTRESS_BOARD_WIN_CLOSE_BUTTON", this, icons, 1));
    m_proclaim.Assign(MakeChildButton("FORTRESS_BOARD_WIN_PROCLAMATION_BUTTON", this, buttons, 0));
    m_cancelWar.Assign(MakeChildButton("FORTRESS_BOARD_WIN_CANCEL_WAR_BUTTON", this, buttons, 1));
    m_inProgress.Assign(MakeChildButton("FORTRESS_BOARD_WIN_ING_BUTTON", this, buttons, 0));
    // These three wait for a record, and UpdateButtons decides which of them show. The close
    // button is left out and stays usable from the start.
    for (CButton* b :
         {m_proclaim.GetAs<CButton>(), m_cancelWar.GetAs<CButton>(), m_inProgress.GetAs<CButton>()})
        if (b) b->Hide();
    // The item frames: motion 5 of animation 3399, directions 2 and 0.
    for (int i = 0; i < 2; ++i) {
        auto frame = std::make_unique<CAniObject>();
        const uint8_t direction = i == 0 ? 2 : 0;
        // A frame whose animation or motion is missing is dropped here and its slot stays null.
        // Slot 0 goes around the fortress's items, slot 1 around a club's emblem.
        if (!frame->SetAnimation(kFrameAnimation) || frame->IsMotionMissing(kFrameMotion, direction))
            continue;
        frame->SetMotion(kFrameMotion);
        frame->SetDirection(direction);
        m_frames[i] = std::move(frame);
    }
    for (uint32_t i = 0; i < FORTRESS_PORTRAITS; ++i) m_portraitIds[i] = kPortraitIds[i];
    CreatePortraits();
    CBaseWindow::Hide();
    CFortressBoardWin::SetPosition(0, 0);
    return true;
}

// The images go before the base class lets go of the window. Resetting an empty pointer does
// nothing, so this part can run again when the destructor follows an earlier Release.
bool CFortressBoardWin::Release() {
    for (auto& p : m_portraits) p.reset();
    for (auto& m : m_marks) m.reset();
    for (auto& f : m_frames) f.reset();
    return CBaseWindow::Release();
}

// Every slot gets an object, even without the resource manager, in which case animation, motion
// and direction stay 0. Calling it again replaces the portraits, so pointers taken earlier from
// GetPortrait go stale.
void CFortressBoardWin::CreatePortraits() {
    for (uint32_t i = 0; i < FORTRESS_PORTRAITS; ++i) {
        uint16_t animation = 0, motion = 0;
        uint8_t direction = 0;
        if (g_pCharResourceMgr)
            g_pCharResourceMgr->GetMonsterAniRef(m_portraitIds[i], &animation, &motion, &direction);
        auto portrait = std::make_unique<CAniObject>();
        portrait->SetAnimation(animation);
        portrait->SetMotion(uint8_t(motion));
        portrait->SetDirection(direction);
        m_portraits[i] = std::move(portrait);
    }
}

// The window keeps ownership; the pointer lasts until the next CreatePortraits or Release.
CAniObject* CFortressBoardWin::GetPortrait(uint32_t i) const {
    return i < FORTRESS_PORTRAITS ? m_portraits[i].get() : nullptr;
}

// Looks through the four weak references by control name. A null name, or a button that is already
// gone, gives no match.
CButton* CFortressBoardWin::GetButton(const char* name) const {
    for (const CWeakRef* ref : {&m_close, &m_proclaim, &m_cancelWar, &m_inProgress}) {
        CButton* button = ref->GetAs<CButton>();
        if (button && name && std::strcmp(button->GetName(), name) == 0) return button;
    }
    return nullptr;
}

bool CFortressBoardWin::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Right and bottom are inclusive, hence the -1: at x 100 the rectangle runs from 100 to 451,
    // which is 352 pixels.
    m_rect = WindowRect{m_x, m_y, m_x + kFortressBoardWidth - 1, m_y + kFortressBoardHeight - 1};
    return true;
}

int32_t CFortressBoardWin::GetWidth() {
    return kFortressBoardWidth;
}

int32_t CFortressBoardWin::GetHeight() {
    return kFortressBoardHeight;
}

// The buttons hold screen positions, not offsets, so each move of the window has to move them too.
// With the window at (100, 50) the proclamation button lands at (140, 470).
bool CFortressBoardWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* b = m_close.GetAs<CButton>())
        b->SetPosition(x + kFortressBoardCloseX, y + kFortressBoardCloseY);
    if (CButton* b = m_proclaim.GetAs<CButton>()) b->SetPosition(x + kProclaimX, y + kButtonsY);
    if (CButton* b = m_cancelWar.GetAs<CButton>()) b->SetPosition(x + kCancelWarX, y + kButtonsY);
    if (CButton* b = m_inProgress.GetAs<CButton>()) b->SetPosition(x + kInProgressX, y + kButtonsY);
    return true;
}

void CFortressBoardWin::SetFace(uint8_t direction) {
    if (CAniObject* picture = GetAniObject()) picture->SetDirection(direction);
}

bool CFortressBoardWin::Show() {
    // Wiping the old record first makes the board show its "nothing" text until the replies come
    // in, rather than the data of an earlier visit.
    m_state = FORTRESS_STATE_NONE;
    m_name.clear();
    m_clubs[0] = m_clubs[1] = FortressClub{};
    m_warValue = 0;
    SetFace(2);
    CBaseWindow::Show();
    GameSession().SendFortressBoardRequest0();
    GameSession().SendFortressBoardRequest2();
    return true;
}

// The record's id selects the state, and it decides which club fields are read. The name is taken
// before the id is looked at. A name-only record leaves the stored clubs as they are, which does
// no harm because neither Draw nor UpdateButtons relies on them in that state.
void CFortressBoardWin::SetBoard(const CFortressBoardMsg& record) {
    m_name.assign(record.m_text, strnlen(record.m_text, sizeof record.m_text));
    switch (record.m_id) {
        case MSG_FORTRESS_TEXT:
            m_state = FORTRESS_STATE_NAME;
            SetFace(2);
            break;
        case MSG_FORTRESS_ONE_CLUB:
            m_state = FORTRESS_STATE_ONE_CLUB;
            m_clubs[0] = ClubOf(record.m_first, true);
            m_marks[0] = MarkImage(m_clubs[0].emblem);
            SetFace(2);
            break;
        case MSG_FORTRESS_TWO_CLUBS:
        // Both ids are read through the same fields and differ only in the state they set. The
        // second club comes without a usable presence flag, so ClubOf derives it from the name.
        case MSG_FORTRESS_CLUB_VALUE:
            m_state = record.m_id == MSG_FORTRESS_TWO_CLUBS ? FORTRESS_STATE_TWO_CLUBS : FORTRESS_STATE_WAR;
            m_clubs[0] = ClubOf(record.m_first, true);
            m_clubs[1] = ClubOf(record.m_second, false);
            m_warValue = record.m_value;
            // Runs after both clubs are stored, because the emblem is read from them. DrawClub
            // expects mark i to belong to club i.
            for (int i = 0; i < 2; ++i) m_marks[i] = MarkImage(m_clubs[i].emblem);
            SetFace(0);
            break;
        default:
            return;
    }
    // A war record leaves the buttons alone. They change with the next list of names, when
    // SetProclaimed reaches the war case of UpdateButtons.
    if (m_state != FORTRESS_STATE_WAR) UpdateButtons();
}

// Replaces the whole list rather than adding to it. Names past the eighth are dropped, which keeps
// the drawn list above the buttons.
void CFortressBoardWin::SetProclaimed(const std::vector<std::string>& names) {
    m_proclaimed.clear();
    for (const std::string& name : names)
        if (m_proclaimed.size() < FORTRESS_PROCLAIMED_MAX) m_proclaimed.push_back(name);
    UpdateButtons();
}

// Compares the player's club name with the proclaimed list and the clubs on the board. For
// example, in the name-only state a master of "Lions" with the list {"Bears"} sees the
// proclamation button and no cancel button; once "Lions" is listed, the two swap.
void CFortressBoardWin::UpdateButtons() {
    CClubBaseWindow* club = FindClubBaseWindow();
    const std::string own = club && club->GetClubNumber() != 0 ? club->GetClubName() : "";
    // The own name is tested before IsMaster for a reason: it is empty when there is no club
    // window, so the null pointer is never followed. A full list of eight also makes this false.
    const bool master = m_proclaimed.size() < FORTRESS_PROCLAIMED_MAX && !own.empty() && club->IsMaster();
    bool listed = false;
    for (const std::string& name : m_proclaimed) listed = listed || name == own;
    CButton* proclaim = m_proclaim.GetAs<CButton>();
    CButton* cancel = m_cancelWar.GetAs<CButton>();
    // The proclamation and cancel-war buttons as for a board with a name only.
    auto asNameOnly = [&](bool proclamation, bool cancelWar) {
        // A false first argument means the button is left as it is, not hidden. The cancel button
        // does not depend on being master, only on the club being listed.
        if (proclamation && master) ShowControl(proclaim, !listed);
        if (cancelWar) ShowControl(cancel, listed);
    };
    // Without a club the own name is empty, and it then also equals the name of an empty club
    // slot.
    const bool first = own == m_clubs[0].name, second = own == m_clubs[1].name;
    switch (m_state) {
        case FORTRESS_STATE_NAME:
            asNameOnly(true, true);
            break;
        case FORTRESS_STATE_ONE_CLUB:
            asNameOnly(!first, !first);
            break;
        case FORTRESS_STATE_TWO_CLUBS:
            // The second club on the board gets the cancel button directly, whether or not its
            // name is in the list; the first club gets neither button changed.
            asNameOnly(!first && master && !second, !first && !second);
            if (!first && second) ShowControl(cancel, true);
            break;
        case FORTRESS_STATE_WAR:
            ShowControl(proclaim, false);
            ShowControl(cancel, false);
            ShowControl(m_inProgress.GetAs<CButton>(), true);
            // Returns early because the line after the switch would hide the in-progress button
            // again.
            return;
        default:
            return;
    }
    ShowControl(m_inProgress.GetAs<CButton>(), false);
}

// The cancel goes out first, so the two requests behind it ask for the board as it stands
// afterwards. The replies refresh the state and the buttons; nothing is changed locally.
void CFortressBoardWin::SendCancelWar() {
    GameSession().SendFortressCancelWar();
    GameSession().SendFortressBoardRequest0();
    GameSession().SendFortressBoardRequest2();
}

// With an empty list and a name-only or one-club board the request goes out at once. In other
// cases a question is asked first, and its answer returns through the port to ProcessMessages.
// Both ways end in SendCancelWar.
void CFortressBoardWin::Proclaim() {
    if (m_proclaimed.empty() && (m_state == FORTRESS_STATE_NAME || m_state == FORTRESS_STATE_ONE_CLUB)) {
        SendCancelWar();
        return;
    }
    // The question holds the board: no second one is asked under it.
    HoldWhileAsking(
        this,
        m_question.Keep(AskCommunityQuestion(this, GetTableText(kFortressBoardTexts, kRowAskProclaim),
                                             GetPort(), FORTRESS_BOX_PROCLAIM)),
        {m_close.GetAs<CBaseWindow>()});
}

bool CFortressBoardWin::Hide() {
    // Answered after the board is gone (a map change, its close button), the
    // question would still cancel the war.
    m_question.CloseAll();
    return CBaseWindow::Hide();
}

bool CFortressBoardWin::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // The popped message belongs to this loop and is freed at the end of each pass, so payload
        // must not be kept beyond it. SetBoard and SetProclaimed copy what they need.
        const std::unique_ptr<CMsg> owned(msg);
        CMsgData* payload = msg->m_pPayload.get();
        switch (msg->m_eventId) {
            case MESSAGE_BOX_ANSWER:
                // The sender id is the parameter given when the question was asked, which tells
                // this answer from that of another box. An extra value of 0 sends nothing.
                if (msg->m_senderId == FORTRESS_BOX_PROCLAIM && msg->m_extra != 0) SendCancelWar();
                break;
            case kCloseRequest:
                Hide();
                break;
            case MSG_FORTRESS_TEXT:
            case MSG_FORTRESS_ONE_CLUB:
            case MSG_FORTRESS_TWO_CLUBS:
            case MSG_FORTRESS_CLUB_VALUE:
                if (auto* board = ReadRecord<CFortressBoardMsg>(payload)) SetBoard(*board);
                break;
            case MSG_FORTRESS_NAMES:
                if (auto* list = ReadRecord<CFortressNamesMsg>(payload)) {
                    std::vector<std::string> names;
                    // These names are raw character arrays, so each is cut at its first zero byte
                    // or at the end of the array.
                    for (const std::vector<char>& name : list->m_names)
                        names.emplace_back(name.data(), strnlen(name.data(), name.size()));
                    SetProclaimed(names);
                }
                break;
            default:
                break;
        }
        // Must come after the switch, since reading the record is what marks it as read.
        ReportIfUnread(payload, FORTRESS_BOARD_WINDOW_NAME);
    }
    return true;
}

bool CFortressBoardWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // The in-progress button is not in this list and so has no action here; it only shows that the
    // war is on.
    return DispatchDialogClick(button, x, y, control,
                               {{m_close.GetAs<CBaseWindow>(), [this] { Hide(); }},
                                {m_proclaim.GetAs<CBaseWindow>(), [this] { Proclaim(); }},
                                {m_cancelWar.GetAs<CBaseWindow>(), [this] { SendCancelWar(); }}});
}

// ---- Drawing ----

void CFortressBoardWin::Text(int32_t x, int32_t y, const char* text, uint32_t colour) {
    DrawCommunityText(m_x + x, m_y + y, text, colour);
}

// Picks the table row by comparing the displayed name with one text. A name that does not match,
// including an empty one, means row 0.
int32_t CFortressBoardWin::FortressRow() const {
    return m_name == GetTableText(kFortressBoardTexts, kRowSecondFortress) ? 1 : 0;
}

// The choice counts from 0, and one of 4 or more draws nothing.
void CFortressBoardWin::DrawItem(uint8_t choice, int32_t x, int32_t y) {
    if (choice < FORTRESS_PORTRAITS) DrawCommunityImage(m_portraits[choice].get(), m_x + x, m_y + y);
}

void CFortressBoardWin::DrawFortressItems(int32_t row) {
    const char* text = m_fortresses.GetText(kColName, row);
    // Centres the name around x 172 by taking 3 pixels off per byte, which assumes letters 6
    // pixels wide. A name of 10 bytes starts at 142.
    if (text) Text(172 - 3 * int32_t(std::strlen(text)), 85, text, kFortressBoardGold);
    for (int i = 0; i < 2; ++i) {
        DrawCommunityImage(m_frames[0].get(), m_x + kItemX[i] - 1, m_y + kItemY - 1);
        // A table value of -1 becomes 255 in the cast, and DrawItem skips it.
        DrawItem(uint8_t(m_fortresses.GetInt(kColItems[i], row)), kItemX[i], kItemY);
    }
}

void CFortressBoardWin::DrawClub(const FortressClub& club, int32_t top) {
    // Finds the mark by address, so the argument must be an element of m_clubs itself. A copy of
    // the first club would be drawn with the second club's emblem.
    const int which = &club == &m_clubs[0] ? 0 : 1;
    Text(38, top + 83, club.name.c_str(), kFortressBoardGold);
    DrawCommunityImage(m_frames[1].get(), m_x + 36, m_y + top + 100);
    DrawCommunityImage(m_marks[which].get(), m_x + 38, m_y + top + 102);
    // An item choice above 3 names no item.
    if (club.item >= 1 && club.item <= 3) {
        // The club's item counts from 1 and the portraits from 0: item 3 is portrait 2. The fourth
        // portrait is reached only through the fortress table.
        DrawItem(uint8_t(club.item - 1), kClubItemX, top + kClubItemY);
        const char* itemName =
            g_pCharResourceMgr ? g_pCharResourceMgr->GetMonsterName(m_portraitIds[club.item - 1]) : nullptr;
        const std::string line =
            FormatTableText(GetTableText(kFortressBoardTexts, kRowItem), {itemName ? itemName : ""});
        // Centred around x 284 in the same way: a line of 12 bytes starts at 248.
        Text(284 - 3 * int32_t(line.size()), top + 182, line.c_str());
    }
    const std::string lines[4] = {
        FormatTableText(GetTableText(kFortressBoardTexts, kRowFigure1), {club.figure1}),
        FormatTableText(GetTableText(kFortressBoardTexts, kRowFigure2), {club.figure2}),
        FormatTableText(GetTableText(kFortressBoardTexts, kRowFigure3), {club.figure3}),
        FormatTableText(GetTableText(kFortressBoardTexts, kRowFigures),
                        {club.figure4, club.figure5, club.figure6})};
    for (int i = 0; i < 4; ++i) Text(82, top + 100 + 16 * i, lines[i].c_str());
}

bool CFortressBoardWin::Draw() {
    if (!IsDrawOn()) return true;
    // Drawing the base window may destroy this one. The weak reference notices that, and the
    // members must not be touched afterwards.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (!m_name.empty()) Text(26, 47, m_name.c_str(), kFortressBoardGold);
    switch (m_state) {
        case FORTRESS_STATE_NONE: {
            const char* text = GetTableText(kFortressBoardTexts, kRowNothing);
            Text(180 - 3 * int32_t(std::strlen(text)), 135, text);
            break;
        }
        case FORTRESS_STATE_NAME:
            DrawFortressItems(FortressRow());
            break;
        case FORTRESS_STATE_ONE_CLUB:
            // An absent club still has a record, so the board says so and falls back to the
            // fortress's own items.
            if (!m_clubs[0].present) {
                Text(38, 83, GetTableText(kFortressBoardTexts, kFortressBoardRowNoClub));
                DrawFortressItems(FortressRow());
            } else {
                DrawClub(m_clubs[0], 0);
            }
            break;
        case FORTRESS_STATE_TWO_CLUBS:
        case FORTRESS_STATE_WAR:
            for (int i = 0; i < 2; ++i)
                if (m_clubs[i].present) DrawClub(m_clubs[i], i * kSecondClubTop);
            if (m_state == FORTRESS_STATE_TWO_CLUBS) {
                // Each club's line above its item, clear of the first club's item name.
                Text(200, 70, GetTableText(kFortressBoardTexts, kRowTwoClubs[0]));
                // This lands at y 196, between the first club's item name at 182 and the second
                // club's portrait at 207.
                Text(200, 70 + kSecondClubTop + 16, GetTableText(kFortressBoardTexts, kRowTwoClubs[1]));
            } else {
                Text(200, 70,
                     FormatTableText(GetTableText(kFortressBoardTexts, kRowWar), {m_warValue}).c_str());
            }
            break;
        default:
            break;
    }
    // The list is drawn in every state. The eighth line sits at 299 + 7 * 15 = 404, still above
    // the buttons at 420.
    for (size_t i = 0; i < m_proclaimed.size(); ++i) {
        char line[300];
        // A line longer than 299 bytes is cut to fit the buffer and stays terminated.
        std::snprintf(line, sizeof line, "%1d : %s", int(i + 1), m_proclaimed[i].c_str());
        Text(kListX, kListY + kListStep * int32_t(i), line);
    }
    return true;
}
