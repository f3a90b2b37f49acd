/*
 * Runs the two club forms, one for applying to a club and one for founding one. Server records
 * wait in each window's port until ProcessMessages drains it: a join record fills the join window
 * and shows it, while a make record only stores two bytes that go back with the form. From there
 * the player's click leads through OnControlEvent to a request on the game session. The make
 * window also shares out a common text allowance among its three text boxes, refreshed on every
 * Update while shown and just before a box gets the keyboard.
 */
#include "windows/community/club_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "core/window_port_records.h"
#include "data/text_tables.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/community/club_rules.h"
#include "windows/community/community_images.h"

namespace {

constexpr int kClubFormsTexts = 14;
constexpr uint32_t kClubFormsGold = 0x60D0F0;
constexpr int32_t kClubFormsStartX = 100, kClubFormsStartY = 100;
constexpr uint8_t kClubFormsOkMotion = 0, kClubFormsCloseMotion = 1;
// The join window: its frame and where its values stand.
constexpr int32_t kJoinWidth = 340, kJoinHeight = 330;
constexpr int32_t kJoinRequestX = 250, kJoinRequestY = 300, kJoinCloseX = 318, kJoinCloseY = 4;
constexpr int32_t kJoinMarkX = 300, kJoinMarkY = 30;
constexpr int32_t kJoinIntroColumns = 50, kJoinIntroLines = 5;
constexpr uint32_t kMakeIntroColumns = 50, kMakeIntroLines = 11;
// The make window: its frame, fields and buttons.
constexpr int32_t kMakeWidth = 330, kMakeHeight = 336;
constexpr int32_t kMakeOkX = 240, kMakeOkY = 310, kMakeCloseX = 308, kMakeCloseY = 4;
// Rows of the hint text in the order of the CLUB_MAKE_ fields; the two level fields share row 409.
constexpr int kMakeHintRows[CLUB_MAKE_FIELDS] = {408, 409, 409, 410, 411};
constexpr int kRowNameMissing = 414;
// Which direction the window picture takes once a field is clicked, in the same field order. Both
// level fields use 0.
constexpr uint8_t kMakeFieldDirection[CLUB_MAKE_FIELDS] = {2, 0, 0, 2, 14};
// The fields' areas (right and bottom included), relative to the window.
constexpr WindowRect kMakeFields[CLUB_MAKE_FIELDS] = {
    {74, 34, 322, 49}, {74, 71, 168, 86}, {228, 71, 322, 86}, {74, 91, 322, 106}, {6, 118, 322, 301}};
// What Create needs for one edit box: its window name, its own text limit and the text it starts
// with.
struct MakeEdit {
    const char* name;
    uint32_t limit;
    const char* start;
};
// The order must match the CLUB_MAKE_ enum, since Create, FitTextBoxes and the two tables above
// share one index.
constexpr MakeEdit kMakeEdits[CLUB_MAKE_FIELDS] = {{"CLUBMAKE_NAME_EDITBOX", 30, ""},
                                                   {"CLUBMAKE_MIN_LEVEL_EDITBOX", 3, "1"},
                                                   {"CLUBMAKE_MAX_LEVEL_EDITBOX", 3, "255"},
                                                   {"CLUBMAKE_HOMEPAGE_EDITBOX", 40, ""},
                                                   {"CLUBMAKE_INTRO_EDITBOX", 200, ""}};

void HideAndLetGo(CBaseWindow* window) {
    window->Hide();
    window->SetActive(false, false);
}

template <size_t N>
std::string Field(const char (&text)[N]) {
    // A record's text may fill its array with no terminator, so the length is capped at N: an
    // array of 16 with no zero gives 16 characters, and "abc" with a zero after it gives 3.
    return std::string(text, strnlen(text, N));
}

}  // namespace

// ---- CClubJoinWindow ----

CClubJoinWindow::CClubJoinWindow() {
    CClubJoinWindow::Create();
}

CClubJoinWindow::~CClubJoinWindow() {
    CClubJoinWindow::Release();
}

// The club's mark is not made here, because it depends on the emblem that SetClubInfo receives.
bool CClubJoinWindow::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, CLUB_JOIN_WINDOW_NAME, CLUB_JOIN_WINDOW_NAME, 0);
    SetKindId(0);
    m_draggable = 1;
    m_close.Assign(
        MakeChildButton("CLUBJOIN_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), kClubFormsCloseMotion));
    m_request.Assign(MakeChildButton("CLUBJOIN_REQUEST_BUTTON", this, FindAniByName("ClubInter_BUTTONS"),
                                     kClubFormsOkMotion));
    CBaseWindow::Hide();
    // The buttons must exist by now, as this call is what puts them in their places.
    CClubJoinWindow::SetPosition(kClubFormsStartX, kClubFormsStartY);
    return true;
}

bool CClubJoinWindow::Release() {
    m_mark.reset();
    return CBaseWindow::Release();
}

bool CClubJoinWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Stands in while there is no picture to measure. At (100, 100) the last column is 439 and the
    // last row 429.
    m_rect = WindowRect{m_x, m_y, m_x + kJoinWidth - 1, m_y + kJoinHeight - 1};
    return true;
}

bool CClubJoinWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* request = GetRequestButton()) request->SetPosition(x + kJoinRequestX, y + kJoinRequestY);
    if (CButton* close = GetCloseButton()) close->SetPosition(x + kJoinCloseX, y + kJoinCloseY);
    return true;
}

// Takes copies of everything, because the message that holds the record is freed as soon as
// ProcessMessages is done with it.
void CClubJoinWindow::SetClubInfo(const CClubInfoMsg& info) {
    m_clubNumber = info.m_a;
    m_clubName = Field(info.m_text1);
    m_secondName = Field(info.m_text2);
    m_counts[0] = info.m_value2;
    m_counts[1] = info.m_value3;
    m_counts[2] = info.m_value4;
    m_texts[0] = Field(info.m_text3);
    m_texts[1] = Field(info.m_text4);
    m_texts[2] = Field(info.m_text5);
    m_levels[0] = info.m_value6;
    m_levels[1] = info.m_value7;
    m_levels[2] = info.m_value8;
    m_emblem = info.m_value12;
    // Dropped before the test, so that a club with no emblem does not keep the mark of the club
    // shown before.
    m_mark.reset();
    if (m_emblem != 0) {
        const ClubMarkCell cell = ClubMarkCellOf(m_emblem);
        // The temporary name lives until the end of this statement, long enough for the call that
        // reads it.
        m_mark = MakeCommunityImage(ClubMarkName(m_emblem).c_str(), cell.motion, cell.direction);
    }
    // Shown only once all values are in, so a half-filled form is never drawn.
    Show();
}

bool CClubJoinWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Takes ownership at once, so the message is freed on the continue below as well.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MSG_CLUB_JOIN_INFO) continue;
        // A payload that gives no record is dropped, and the window stays as it was.
        if (auto* info = ReadRecord<CClubInfoMsg>(msg->m_pPayload.get())) SetClubInfo(*info);
    }
    return true;
}

bool CClubJoinWindow::Draw() {
    if (!IsDrawOn()) return true;
    // Guards the members read below: if the base drawing destroys the window, the reference turns
    // empty and Draw stops.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (m_emblem != 0) DrawCommunityImage(m_mark.get(), m_x + kJoinMarkX, m_y + kJoinMarkY);
    // Ample for the longest text here: two 16-bit counts give at most "65536/65535", 11 characters
    // and the terminator.
    char number[32];
    std::snprintf(number, sizeof number, "%d", m_levels[0]);
    DrawCommunityText(m_x + 303, m_y + 62, number, kWhite);
    DrawCommunityText(m_x + 171, m_y + 38, m_clubName.c_str(), kClubFormsGold);
    DrawCommunityText(m_x + 171, m_y + 75, m_secondName.c_str(), kWhite);
    // The third count is raised by one for display: with 19 stored there and 50 in the second
    // count, the line reads "20/50". The sum is done in int, so 65535 does not wrap to 0.
    std::snprintf(number, sizeof number, "%d/%d", m_counts[2] + 1, m_counts[1]);
    DrawCommunityText(m_x + 171, m_y + 105, number, kWhite);
    std::snprintf(number, sizeof number, "%d", m_levels[1]);
    DrawCommunityText(m_x + 108, m_y + 134, number, kWhite);
    std::snprintf(number, sizeof number, "%d", m_levels[2]);
    DrawCommunityText(m_x + 226, m_y + 134, number, kWhite);
    DrawCommunityText(m_x + 200, m_y + 166, m_texts[0].c_str(), kWhite);
    DrawCommunityText(m_x + 200, m_y + 191, m_texts[1].c_str(), kWhite);
    if (g_pTextRenderer && !m_texts[2].empty())
        g_pTextRenderer->DrawWrappedString(0, m_x + 13, m_y + 244, kJoinIntroColumns, kJoinIntroLines,
                                           m_texts[2].c_str(), 0, kWhite, 0, true);
    return true;
}

void CClubJoinWindow::Close() {
    HideAndLetGo(this);
}

bool CClubJoinWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    return DispatchDialogClick(button, x, y, control,
                               {{GetRequestButton(),
                                 [this] {
                                     const char* player = PlayerCharacterName();
                                     // With no character name nothing is sent, but the window
                                     // closes all the same.
                                     if (player[0])
                                         GameSession().SendClubJoin(1, m_clubName.c_str(), player, 4);
                                     Close();
                                 }},
                                {GetCloseButton(), [this] { Close(); }}});
}

// ---- CClubMakeWindow ----

CClubMakeWindow::CClubMakeWindow() {
    CClubMakeWindow::Create();
}

CClubMakeWindow::~CClubMakeWindow() {
    CClubMakeWindow::Release();
}

bool CClubMakeWindow::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, CLUB_MAKE_WINDOW_NAME, CLUB_MAKE_WINDOW_NAME, 0);
    SetKindId(0);
    m_draggable = 1;
    // Values to send if no record from the server has replaced them through SetValues.
    m_kind = 1;
    m_option = 0;
    for (int32_t i = 0; i < CLUB_MAKE_FIELDS; ++i) {
        auto* box = static_cast<CEditBox*>(MakeWindowControl(kMakeEdits[i].name, CONTROL_EDIT_BOX));
        // A box that fails leaves its reference empty. The others still work, but Submit will not
        // send a form with a box missing.
        if (!box) continue;
        box->SetMaxLength(kMakeEdits[i].limit);
        if (i == CLUB_MAKE_INTRO) {
            // The introduction takes several lines: Enter breaks the line.
            box->SetEditLineWidth(kMakeIntroColumns);
            box->SetEditLineCount(kMakeIntroLines);
        }
        box->SetTextColor(kWhite);
        // Set for each box, so the level fields take numbers and the rest take free text.
        box->SetNumeric(i == CLUB_MAKE_MIN_LEVEL || i == CLUB_MAKE_MAX_LEVEL);
        box->SetText(kMakeEdits[i].start);
        AddChild(box);
        box->SetActive(false, true);
        m_edits[i].Assign(box);
    }
    m_ok.Assign(
        MakeChildButton("CLUBMAKE_OK_BTN", this, FindAniByName("ClubInter_BUTTONS"), kClubFormsOkMotion));
    m_close.Assign(
        MakeChildButton("CLUBMAKE_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), kClubFormsCloseMotion));
    CBaseWindow::Hide();
    CClubMakeWindow::SetPosition(kClubFormsStartX, kClubFormsStartY);
    return true;
}

bool CClubMakeWindow::Release() {
    return CBaseWindow::Release();
}

CEditBox* CClubMakeWindow::GetEditBox(int32_t field) const {
    // An index out of range and a box that is gone both give null, so callers need only one test.
    return field >= 0 && field < CLUB_MAKE_FIELDS ? m_edits[field].GetAs<CEditBox>() : nullptr;
}

bool CClubMakeWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + kMakeWidth - 1, m_y + kMakeHeight - 1};
    return true;
}

bool CClubMakeWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    for (int32_t i = 0; i < CLUB_MAKE_FIELDS; ++i) {
        CEditBox* box = GetEditBox(i);
        if (!box) continue;
        const WindowRect& f = kMakeFields[i];
        // For the name field and a window at (100, 100) the text starts at (176, 135), and the
        // input area set next runs from (174, 134) to (422, 149).
        box->SetPosition(x + f.left + 2, y + f.top + 1);
        box->SetInputRect(true, x + f.left, y + f.top, x + f.right, y + f.bottom);
    }
    if (CButton* ok = GetOkButton()) ok->SetPosition(x + kMakeOkX, y + kMakeOkY);
    if (CButton* close = GetCloseButton()) close->SetPosition(x + kMakeCloseX, y + kMakeCloseY);
    return true;
}

void CClubMakeWindow::SetValues(uint8_t kind, uint8_t option) {
    m_kind = kind;
    m_option = option;
}

bool CClubMakeWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MSG_CLUB_MAKE_VALUES) continue;
        if (auto* values = ReadRecord<CClubMakeValuesMsg>(msg->m_pPayload.get()))
            SetValues(uint8_t(values->m_a), values->m_b);
    }
    return true;
}

int32_t CClubMakeWindow::FieldAt(int32_t x, int32_t y) {
    // The areas do not overlap, so the order of the search does not matter. The point (100, 80)
    // lies within 74 to 168 and 71 to 86 and gives field 1, the lowest level.
    for (int32_t i = 0; i < CLUB_MAKE_FIELDS; ++i)
        if (kMakeFields[i].Contains(x, y)) return i;
    return -1;
}

void CClubMakeWindow::FitTextBoxes() {
    // The level fields are left out: they are sent as numbers and take none of the text room.
    constexpr int32_t kTexts[] = {CLUB_MAKE_NAME, CLUB_MAKE_HOMEPAGE, CLUB_MAKE_INTRO};
    size_t used[CLUB_MAKE_FIELDS] = {};
    size_t total = 0;
    // All lengths are needed before any limit can be set, hence two passes. Lengths are in bytes,
    // and a box without text counts as 0.
    for (const int32_t field : kTexts)
        if (CEditBox* box = GetEditBox(field)) {
            const char* text = box->GetCurrentText();
            used[field] = text ? std::strlen(text) : 0;
            total += used[field];
        }
    const size_t room = CGameSession::ClubCreateTextRoom();
    for (const int32_t field : kTexts) {
        CEditBox* box = GetEditBox(field);
        // The box typed into keeps the limit it was given with the keyboard.
        if (!box || box->IsFocused()) continue;
        // Cannot drop below zero, as the field's own length is part of the total.
        const size_t others = total - used[field];
        // The test against room comes first because these are unsigned: a plain subtraction would
        // wrap to a huge limit. Were the room 240, with 20 bytes in the name and 30 in the
        // homepage, the introduction would get the smaller of 200 and 190, so 190.
        const auto limit =
            uint32_t(std::min<size_t>(kMakeEdits[field].limit, others < room ? room - others : 0));
        if (box->GetMaxLength() != limit) box->SetMaxLength(limit);
    }
}

bool CClubMakeWindow::Update() {
    if (!CBaseWindow::Update()) return false;
    if (!IsDrawOn()) return true;
    // Repeated on each update, because every character typed into one box takes room from the
    // other two.
    FitTextBoxes();
    const int32_t field = FieldAt(WindowMouseX() - m_x, WindowMouseY() - m_y);
    // The field is found from window-relative coordinates, while HitTest takes the mouse position
    // as it is. Both must agree before the hint is put on the cursor.
    if (field >= 0 && HitTest(WindowMouseX(), WindowMouseY()))
        if (ICursorObject* cursor = WindowCursor())
            cursor->SetText(GetTableText(kClubFormsTexts, kMakeHintRows[field]), kWhite);
    return true;
}

bool CClubMakeWindow::Draw() {
    return CBaseWindow::Draw();
}

void CClubMakeWindow::Close() {
    // The boxes give up their active state before the window hides, so none is left active in a
    // closed form.
    for (int32_t i = 0; i < CLUB_MAKE_FIELDS; ++i)
        if (CEditBox* box = GetEditBox(i)) box->SetActive(false, true);
    HideAndLetGo(this);
}

// Checks first, sends next and clears last, so each early return leaves the form open with its
// text.
void CClubMakeWindow::Submit() {
    CEditBox* fields[CLUB_MAKE_FIELDS];
    for (int32_t i = 0; i < CLUB_MAKE_FIELDS; ++i) {
        fields[i] = GetEditBox(i);
        // From here on all five pointers are known to be set, and the code below uses them without
        // asking again.
        if (!fields[i]) return;
    }
    const char* name = fields[CLUB_MAKE_NAME]->GetCurrentText();
    if (!name || !name[0]) {
        ShowCommunityNotice(this, GetTableText(kClubFormsTexts, kRowNameMissing));
        return;
    }
    // Not sent, the form stays as the player left it.
    if (!GameSession().SendClubCreate(
            m_kind, m_option, name, uint16_t(fields[CLUB_MAKE_MIN_LEVEL]->GetNumber()),
            uint16_t(fields[CLUB_MAKE_MAX_LEVEL]->GetNumber()), fields[CLUB_MAKE_HOMEPAGE]->GetCurrentText(),
            fields[CLUB_MAKE_INTRO]->GetCurrentText()))
        return;
    // Reached only after the request has gone out. The texts passed to it were read from these
    // boxes, so they may be emptied only now.
    for (CEditBox* box : fields) box->SetText("");
    Close();
}

bool CClubMakeWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A null control means that no child was hit, so the field is worked out from the point
        // itself.
        const int32_t field = FieldAt(x - m_x, y - m_y);
        if (button == 0 && field >= 0) {
            if (CAniObject* picture = GetAniObject()) picture->SetDirection(kMakeFieldDirection[field]);
            // Must come before the box is activated: once focused, it is skipped by FitTextBoxes
            // and keeps the limit set here while the player types.
            FitTextBoxes();
            if (CEditBox* box = GetEditBox(field)) box->SetActive(true, false);
            return false;
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    return DispatchDialogClick(
        button, x, y, control,
        {{GetOkButton(), [this] { Submit(); }}, {GetCloseButton(), [this] { Close(); }}});
}
