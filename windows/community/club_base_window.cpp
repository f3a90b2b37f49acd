/*
 * Shows the player's club on nine pages and turns clicks there into requests to the game session.
 * Server data comes in through calls such as SetClubInfo, SetMemberList and UpdateMember and
 * through the messages that ProcessMessages pops; it fills the fields, and SetState, SetPage and
 * SetSubPage rebuild the controls from them. A rebuild hides the page's controls, shows what
 * state, grade and permission bits allow, and places them last, because places depend on what is
 * drawn. Update copies the scroll bar and edit boxes back into the fields that Draw reads. Online,
 * the member lists change when the server reports it, not when a request is sent.
 */
#include "windows/community/club_base_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/message.h"
#include "core/util.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/rich_text.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/screen_fit.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/community/community_images.h"
#include "windows/community/community_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

// The text table that the kRow constants and the row arrays below index.
constexpr int kClubBaseTexts = 14;
constexpr int kClubBaseRowNoClub = 416, kRowApplicant = 417, kRowLevelRange = 426, kRowNoEmblemBit = 432;
constexpr int kRowEmblemMoney = 428, kRowEmblemHeld = 429, kRowMaster = 433, kRowSubLeader = 490;
constexpr int kRowLeave = 439, kRowExpel = 663;
constexpr uint32_t kEmblemChangeMoney = 1000000;  // changing an emblem the club already has
// The position in the array is the entry number that IsPopupEntryAllowed and RunPopupEntry switch
// on, and the rows do not rise with it: entry 4 has row 456, entry 5 row 425. Reordering one place
// alone would put a label on another entry's action.
constexpr int kMemberPopupRows[CLUB_MEMBER_POPUP_ENTRIES] = {421, 422, 423, 424, 456, 425, 491, 492};
constexpr int kApplicantPopupRows[CLUB_APPLICANT_POPUP_ENTRIES] = {418, 419, 420};
// In the order of the frame buttons in CreateControls: close, detach, detached.
constexpr int kTipRows[3] = {2, 0, 1};
// Runs parallel to kFieldTips: the tip of rectangle i is row i here.
constexpr int kFieldTipRows[5] = {409, 410, 412, 430, 431};

constexpr char kClubBaseClose[] = "CLUBBASE_CLOSE_BUTTON";
constexpr char kDetach[] = "CLUBBASE_DETACH_BUTTON";
constexpr char kDetached[] = "CLUBBASE_DETACHED_BUTTON";
constexpr char kClubBaseOk[] = "CLUBBASE_OK_BTN";
constexpr char kNickOk[] = "CLUBBASE_NICKOK_BTN";
constexpr char kNickCancel[] = "CLUBBASE_NICKCANCEL_BTN";
constexpr char kConfirm[] = "CLUBBASE_CONFIRM_BTN";
constexpr char kSend[] = "CLUBBASE_SEND_BTN";
constexpr char kRequestSecession[] = "CLUBBASE_REQUEST_SECESSION_BTN";
constexpr char kCancelSecession[] = "CLUBBASE_CANCEL_SECESSION_BTN";
constexpr char kSecession[] = "CLUBBASE_SECESSION_BTN";
constexpr char kRequestDissolution[] = "CLUBBASE_REQUEST_DISSOLUTION_BTN";
constexpr char kCancelDissolution[] = "CLUBBASE_CANCEL_DISSOLUTION_BTN";
constexpr char kDissolutionOk[] = "CLUBBASE_DISSOLUTION_OK_BTN";
constexpr char kClubDissolution[] = "CLUBBASE_CLUB_DISSOLUTION_BTN";
constexpr char kCancelJoin[] = "CLUBBASE_CANCEL_JOIN_BTN";
constexpr const char* kMainTabs[4] = {"CLUBBASE_INFOTAB_BTN", "CLUBBASE_MEMBERTAB_BTN",
                                      "CLUBBASE_SUBLEADERTAB_BTN", "CLUBBASE_ETCTAB_BTN"};
// A click on a main tab names no page, so OnControlEvent takes the first page of that tab from
// here.
constexpr int32_t kMainTabFirstPage[4] = {CLUB_PAGE_GENERAL, CLUB_PAGE_MEMBERS, CLUB_PAGE_POWER,
                                          CLUB_PAGE_NOTICE};
constexpr const char* kSubTabs[CLUB_PAGE_COUNT] = {
    "CLUBBASE_GENERAL_SUBTAB_BTN", "CLUBBASE_INTRO_SUBTAB_BTN",     "CLUBBASE_MEMBER_SUBTAB_BTN",
    "CLUBBASE_JOIN_SUBTAB_BTN",    "CLUBBASE_POWER_SUBTAB_BTN",     "CLUBBASE_NOTICE_SUBTAB_BTN",
    "CLUBBASE_LOG_SUBTAB_BTN",     "CLUBBASE_SECESSION_SUBTAB_BTN", "CLUBBASE_DISSOLUTION_SUBTAB_BTN"};
// The main tab of each page.
constexpr int32_t kPageTab[CLUB_PAGE_COUNT] = {0, 0, 1, 1, 2, 3, 3, 3, 3};
// The page buttons and their motions of "ClubInter_BUTTONS".
struct PageButton {
    // Points at the very constants above, which lets PlaceControls pick out one button by
    // comparing addresses.
    const char* name;
    uint8_t motion;
};
// The order matters beyond the motions: PlaceControls walks it and sets the drawn buttons from
// right to left. Motions 10 and 11 are left out here because they are the two check images.
constexpr PageButton kPageButtons[] = {{kClubBaseOk, 0},        {kNickOk, 0},        {kNickCancel, 1},
                                       {kConfirm, 2},           {kSend, 3},          {kRequestSecession, 4},
                                       {kCancelSecession, 5},   {kSecession, 6},     {kRequestDissolution, 7},
                                       {kCancelDissolution, 8}, {kDissolutionOk, 9}, {kClubDissolution, 12},
                                       {kCancelJoin, 13}};
// Motions of "CommonIcons": close, detach, detached.
constexpr uint8_t kFrameButtonMotions[3] = {1, 7, 0};
// The four main tabs take motions 0 to 7, a plain and a chosen picture each, so the page tabs
// begin at 8; page 3 has motion 11.
constexpr uint8_t kSubTabMotionBase = 8;
// Motions of "ClubInter_BUTTONS" the window keeps as images.
constexpr uint8_t kCheckOffMotion = 10, kCheckOnMotion = 11;

// Places, from the window's corner.
constexpr int32_t kFrameButtonX = 353, kFrameButtonY = 4;
constexpr int32_t kCancelJoinX = 280, kCancelJoinY = 211;
constexpr int32_t kTabY = 33, kTabX[4] = {5, 54, 103, 152};
// Pages of the same main tab stand 62 pixels apart: the four pages of the last tab at 10, 72, 134
// and 196. Pages of different main tabs may share a place, as they do not show together.
constexpr int32_t kSubTabY = 54, kSubTabX[CLUB_PAGE_COUNT] = {10, 72, 10, 72, 10, 10, 72, 134, 196};
constexpr int32_t kPageButtonX = 300, kPageButtonY = 236, kPageButtonStep = 64;
constexpr int32_t kClubBaseScrollX = 358, kClubBaseScrollTop = 72, kClubBaseScrollBottom = 232;
constexpr int32_t kRowLeft = 54, kRowRight = 356, kMemberTop = 74, kMemberStep = 31;
constexpr int32_t kApplicantLeft = 53, kApplicantTop = 74, kApplicantStep = 19;
constexpr WindowRect kMinField{112, 121, 190, 141}, kMaxField{233, 121, 311, 141};
constexpr WindowRect kHomepageField{112, 149, 372, 170}, kEmblemSquare{336, 86, 359, 109};
constexpr WindowRect kIntroArea{52, 73, 371, 226}, kNoticeArea{52, 183, 318, 228};
constexpr WindowRect kProgressBar{112, 71, 311, 74};
// Ordered like kFieldTipRows. The rectangles count from the window's corner, so a point must have
// m_x and m_y taken off before it is tested.
constexpr WindowRect kFieldTips[5] = {
    {112, 86, 311, 106}, kMinField, kMaxField, kHomepageField, {112, 178, 311, 198}};
constexpr int32_t kPopupRowTop = 30, kPopupRowHeight = 15, kPopupSide = 5, kPopupWidth = 110;
constexpr int32_t kCheckLeftX = 65, kCheckRightX = 164, kClubBaseCheckY[4] = {84, 114, 144, 174},
                  kCheckSize = 14;
constexpr int32_t kClubBaseTextX = 54, kClubBaseTextY = 77, kTextLines = 10;
// Line widths in columns: index 2 for the notices, 3 for the log, 4 for the two further texts.
// SetSubPage counts lines with them and DrawTextPage draws with them; the two must agree or the
// scroll range will not fit the text.
constexpr uint8_t kPageGeometry[5] = {50, 50, 50, 50, 50};
// Whoever may write notices sees six lines instead of ten, because the writing box covers the
// lower part of the page.
constexpr int32_t kNoticeLinesWriting = 6;
constexpr int kClubBaseFont = 0;
constexpr uint32_t kClubBaseGrey = 0xA0A0A0, kClubBaseGold = 0x60D0F0;
constexpr uint8_t kClubBaseShadow = 2;

// These are bit numbers counted from 1, meant for Flag, not masks: kFlagNotice, 4, stands for the
// mask 0x8.
constexpr uint32_t kFlagNotice = 4, kFlagLog = 5, kFlagVote = 6, kFlagSecession = 7, kFlagApplicant = 8;
constexpr uint32_t kFlagLevels = 12, kFlagHomepage = 13, kFlagIntro = 14, kFlagWrite = 15;
constexpr uint32_t kFlagAutoRank = 17, kFlagApplicants = 19;
// Masks of the club's own permission word, m_permissions, tested directly with &. They must not be
// mixed with the kFlag numbers, which belong to a member's flags.
constexpr uint32_t kClubBitAccept = 0x1, kClubBitExpel = 0x2, kClubBitVote = 0x4, kClubBitSecession = 0x10;
constexpr uint32_t kClubBitNotice = 0x40, kClubBitFlags = 0x100, kClubBitEmblem = 0x1000,
                   kClubBitNick = 0x4000;
// Masks in the member's flag word, by column and row of the power page. They are flags 12 to 15
// and 16 to 19: 0x800 is 1 << 11, so the first box is kFlagLevels, and 0x40000 is 1 << 18, which
// is kFlagApplicants.
constexpr uint32_t kPowerBits[2][4] = {{0x800, 0x1000, 0x2000, 0x4000}, {0x8000, 0x10000, 0x20000, 0x40000}};

// Counts bits from 1: with the word 0x800 and n = 12 the shift is 11 and the answer true. The
// range check comes first because n = 0 would wrap n - 1 round and shift by far more than the
// word's width.
bool Flag(uint32_t word, uint32_t n) {
    return n >= 1 && n <= 32 && ((word >> (n - 1)) & 1u) != 0;
}

// Without a server the player counts as master, and SetMemberList fills in sample members, so the
// pages can be used without a session.
bool Online() {
    return g_config.m_useServer;
}

// Drawn, but takes no input.
void ClubBaseDrawOnly(CBaseWindow* control) {
    if (!control) return;
    // Hide comes first because it takes drawing away as well; switching drawing on again
    // afterwards leaves a visible control without input. The other way round it would simply be
    // hidden.
    control->Hide();
    control->SetDrawOn(true);
}

// A box that may not be changed is still drawn, so it shows the stored text; DrawGeneral relies on
// this and does not draw the texts a second time.
void EditableBox(CEditBox* box, bool editable) {
    if (editable)
        ShowControl(box, true);
    else
        ClubBaseDrawOnly(box);
}

// Takes the array by reference so that N is its real size; a plain pointer would not compile. Text
// in a received record may fill its buffer without an end mark, so the last character is given up
// for one.
template <size_t N>
void ClubBaseTerminate(char (&text)[N]) {
    text[N - 1] = '\0';
}

// Turns a list record into the form the window keeps. The record's m_d and m_g are not carried
// over: SetMemberList passes them on itself, as an applicant's date and the player's own flags.
ClubMember MemberOfRecord(const CClubMemberRecord& r) {
    ClubMember m;
    CopyRecordText(m.name, r.m_firstName);
    CopyRecordText(m.nickname, r.m_secondName);
    m.grade = r.m_a;
    m.order = r.m_e;
    m.online = r.m_f != 0 ? 1 : 0;
    m.status[0] = r.m_p;
    m.status[1] = r.m_q;
    m.status[2] = r.m_r;
    m.charType = GetCharTypeIndex(r.m_b);
    m.level = r.m_k;
    m.points = r.m_h;
    return m;
}

}  // namespace

// Null when there is no window manager, no window of that name, or one of another class.
CClubBaseWindow* FindClubBaseWindow() {
    return g_pWindowMgr
               ? dynamic_cast<CClubBaseWindow*>(g_pWindowMgr->FindWindowByName(CLUB_BASE_WINDOW_NAME))
               : nullptr;
}

// Virtual calls in a constructor stop at this class anyway; the qualified name says so openly. The
// destructor does the same with Release.
CClubBaseWindow::CClubBaseWindow() {
    CClubBaseWindow::Create();
}

CClubBaseWindow::~CClubBaseWindow() {
    CClubBaseWindow::Release();
}

bool CClubBaseWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(CLUB_BASE_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CLUB_BASE_WINDOW_NAME, image, image == 0);
    SetKindId(0);
    m_draggable = 1;
    m_doubleClickAsClick = 0;  // a double click on a member opens a chat with them
    // The level table has to be in before the first club information, because RecomputeProgress
    // reads it.
    m_levels.LoadDataTable(CLUB_LEVEL_TABLE);
    CreateControls();
    m_bars[0] = MakeCommunityImage("ClubInter_BARS", 0, 2);
    m_bars[1] = MakeCommunityImage("ClubInter_BARS", 1, 2);
    // Motions 0, 1 and 4: the frame of the member popup, the frame of the applicant popup, and the
    // highlight laid under a chosen row or popup entry.
    for (int i = 0; i < 3; ++i)
        m_popups[i] = MakeCommunityImage("ClubInter_POPUP", uint8_t(i == 2 ? 4 : i), 2);
    m_checks[0] = MakeCommunityImage("ClubInter_BUTTONS", kCheckOffMotion, 2);
    m_checks[1] = MakeCommunityImage("ClubInter_BUTTONS", kCheckOnMotion, 2);
    m_face = MakeCommunityImage("Club_Face", 0, 2);
    m_mark.reset();
    // Comes after the controls and images exist and before SetState, since SetState hides and
    // places those controls and leaves on show the status line that is set here.
    ClearClub();
    SetState(CLUB_STATE_NONE);
    // The base version just takes the window out of sight; this class's own Hide would also close
    // questions and dock the window.
    CBaseWindow::Hide();
    CClubBaseWindow::SetPosition(0, 0);
    return true;
}

// May run twice, once by call and once from the destructor; resetting images that are already gone
// does nothing.
bool CClubBaseWindow::Release() {
    // The picker opened from the general page is a window of its own and would otherwise stay on
    // screen after this one has gone.
    if (g_pWindowMgr)
        if (CBaseWindow* marks = g_pWindowMgr->FindWindowByName(CLUB_MARK_WINDOW_NAME)) marks->Hide();
    for (auto& bar : m_bars) bar.reset();
    for (auto& popup : m_popups) popup.reset();
    for (auto& check : m_checks) check.reset();
    m_face.reset();
    m_mark.reset();
    m_levels.Release();
    return CBaseWindow::Release();
}

// Builds the controls once; pages later show, hide and place them by name or index but make none.
// The order of frame, kFrameButtonMotions and kTipRows must stay the same, as one index reads all
// three.
void CClubBaseWindow::CreateControls() {
    const uint32_t common = FindAniByName("CommonIcons");
    const char* frame[3] = {kClubBaseClose, kDetach, kDetached};
    for (int i = 0; i < 3; ++i) {
        CButton* button = MakeChildButton(frame[i], this, common, kFrameButtonMotions[i]);
        button->SetToolTip(true, GetTableText(kClubBaseTexts, kTipRows[i]), WINDOW_TOOLTIP_PARAM);
    }
    const uint32_t buttons = FindAniByName("ClubInter_BUTTONS");
    for (const PageButton& b : kPageButtons) MakeChildButton(b.name, this, buttons, b.motion);
    const uint32_t tabs = FindAniByName("ClubInter_TABBTN");
    // Twice the index gives the plain picture of the tab; SetSubPage adds 1 for the chosen one.
    for (int i = 0; i < 4; ++i) MakeChildButton(kMainTabs[i], this, tabs, uint8_t(2 * i));
    for (int i = 0; i < CLUB_PAGE_COUNT; ++i)
        MakeChildButton(kSubTabs[i], this, tabs, uint8_t(kSubTabMotionBase + i));
    // One row for each edit box; its position is the number GetEditBox takes: 0 and 1 the level
    // limits, 2 the homepage, 3 the introduction, 4 a new notice.
    struct EditSpec {
        const char* name;
        // Longest text. For the introduction it is the same limit that SetClubInfo cuts the
        // server's text to, so what arrives fits the box.
        uint32_t limit;
        const char* text;
        uint32_t columns, lines;  // a box of several lines, where Enter breaks the line
    };
    const EditSpec edits[5] = {{"CLUBBASE_MIN_LEVEL_EDITBOX", 3, "1", 0, 0},
                               {"CLUBBASE_MAX_LEVEL_EDITBOX", 3, "255", 0, 0},
                               {"CLUBBASE_HOMEPAGE_EDITBOX", 40, "", 0, 0},
                               {"", uint32_t(GameSession().CLUB_INTRODUCTION_LIMIT), "", 50, 11},
                               {"", 200, "", 42, 3}};
    for (int i = 0; i < 5; ++i) {
        auto* box = static_cast<CEditBox*>(MakeWindowControl(edits[i].name, CONTROL_EDIT_BOX));
        // A box that could not be made leaves its reference empty, and GetEditBox then gives null,
        // which is why its users test the result.
        if (!box) continue;
        box->SetMaxLength(edits[i].limit);
        box->SetEditLineWidth(edits[i].columns);
        box->SetEditLineCount(edits[i].lines);
        box->SetTextColor(kWhite);
        box->SetImeMode(i < 2 ? 1 : 0);
        box->SetText(edits[i].text);
        AddChild(box);
        // Boxes start without focus and hidden; the page that needs one brings it up in
        // SetSubPage.
        box->SetActive(false, true);
        box->Hide();
        m_edits[i].Assign(box);
    }
    CScrollBar* bar = MakeChildScrollBar(
        this, "ITEM_INVEN_SCROLLBAR",
        {"ITEM_INVEN_SCROLL_BUTTON_UP", "ITEM_INVEN_SCROLL_BUTTON_DN", "ITEM_INVEN_SCROLL_BUTTON_DRAG"});
    m_scrollBar.Assign(bar);
    if (bar) bar->Hide();
}

// Searches the children by name, null when none fits. Edit boxes and the scroll bar are children
// too, so the control type is checked before the cast to CButton, which itself checks nothing.
CButton* CClubBaseWindow::GetButton(const char* name) const {
    if (!m_pChildren || !name) return nullptr;
    // Kept in a local so that the list walked over stays alive and unchanged during the loop.
    const auto children = ChildSnapshot();
    for (const CWeakRef& ref : *children) {
        auto* child = ref.GetAs<CBaseWindow>();
        if (child && child->GetControlType() == CONTROL_BUTTON && std::strcmp(child->GetName(), name) == 0)
            return static_cast<CButton*>(child);
    }
    return nullptr;
}

// Null for a number outside 0 to 4 as well as for a box that is gone.
CEditBox* CClubBaseWindow::GetEditBox(int32_t which) const {
    return which >= 0 && which < 5 ? m_edits[which].GetAs<CEditBox>() : nullptr;
}

// Puts the data back to that of a player without a club. It leaves m_state alone, so its callers
// here follow it with SetState(CLUB_STATE_NONE), which rebuilds the controls.
void CClubBaseWindow::ClearClub() {
    m_clubNumber = 0;
    m_clubName[0] = m_secondName[0] = m_thirdText[0] = '\0';
    m_myGrade = 0;
    m_myFlags = m_editedFlags = 0;
    m_flagLock = m_masterOnline = 0;
    m_dissolutionMarker = m_voteMarker = m_secessionMarker = 0;
    m_permissions = 0;
    m_emblem = 0;
    m_mark.reset();
    // Offline the club gets a level above 0, because RecomputeProgress does nothing at level 0.
    m_clubLevel = Online() ? 0 : 10;
    m_clubPoints = 0;
    m_percentage = m_countFigure = 0;
    m_figures[0] = m_figures[1] = 0;
    m_progress = 0;
    m_progressText.clear();
    m_minLevel = "1";
    m_maxLevel = "255";
    m_homepage.clear();
    m_introduction.clear();
    m_notice.clear();
    m_log.clear();
    m_texts[0].clear();
    m_texts[1].clear();
    m_members.clear();
    m_applicants.clear();
    // With -1 nothing is looked up, so this is in order although both lists are already empty.
    ChooseRow(-1);
    m_scrollTop = m_scrollMax = 0;
    m_popupOpen = 0;
    m_popupEntry = -1;
    m_mainTab = m_subTab = 0;
    // Outside the member state Draw shows this line in place of a page.
    m_statusLine = GetTableText(kClubBaseTexts, kClubBaseRowNoClub);
}

// ---- Standing ----

bool CClubBaseWindow::IsMaster() const {
    return !Online() || m_myGrade == CLUB_GRADE_MASTER;
}

// A right handed to a member counts just while the master is offline; as soon as m_masterOnline is
// set this is false for each n. The master himself is covered by IsMaster, which callers ask
// first.
bool CClubBaseWindow::HasPermission(int32_t n) const {
    return m_masterOnline == 0 && n >= 1 && Flag(m_myFlags, uint32_t(n));
}

// Reads the same bits as HasPermission but does not care whether the master is online. It is false
// while the power page holds unconfirmed changes, since m_flagLock then keeps m_myFlags from
// following the server.
bool CClubBaseWindow::HasRight(int32_t n) const {
    return m_flagLock == 0 && n >= 1 && Flag(m_myFlags, uint32_t(n));
}

bool CClubBaseWindow::IsActionAllowed(int32_t category, int32_t action) {
    return ClubActionAllowed(m_permissions, category, action);
}

// The pointer leads into m_members, so it is good until that list next changes.
const char* CClubBaseWindow::FindMasterName() const {
    for (const ClubMember& m : m_members)
        if (m.grade == CLUB_GRADE_MASTER) return m.name;
    return nullptr;
}

// Gives the member's order; 0 stands for an unknown name as well as for a member whose order is 0.
uint32_t CClubBaseWindow::FindMemberKey(const char* name) const {
    if (!name) return 0;
    for (const ClubMember& m : m_members)
        if (std::strcmp(m.name, name) == 0) return m.order;
    return 0;
}

const char* CClubBaseWindow::OwnName() const {
    return PlayerCharacterName();
}

// Null on other pages, because m_selected counts rows of whichever list is shown: on the applicant
// page the same number would pick an unrelated member.
const ClubMember* CClubBaseWindow::Selected() const {
    if (m_subTab != CLUB_PAGE_MEMBERS || m_selected < 0 || m_selected >= int32_t(m_members.size()))
        return nullptr;
    return &m_members[size_t(m_selected)];
}

// ---- Requests of other windows ----

void CClubBaseWindow::SendClubChat(const char* text) {
    if (text && m_clubNumber != 0) GameSession().SendChannelChat(m_clubNumber, text);
}

// Takes over an emblem and loads its picture, and tells whether anything changed. Zero or the
// emblem already held changes nothing. The server hears of it through SendClubMark, not from here.
bool CClubBaseWindow::GetClubMarkName(uint32_t emblem) {
    if (emblem == 0 || emblem == m_emblem) return false;
    m_emblem = emblem;
    const ClubMarkCell cell = ClubMarkCellOf(emblem);
    m_mark = MakeCommunityImage(ClubMarkName(emblem).c_str(), cell.motion, cell.direction);
    return true;
}

void CClubBaseWindow::SendClubMark(bool changed) {
    if (changed && m_clubNumber != 0) GameSession().SendClubSetMark(m_clubNumber, 1, m_emblem);
}

// RunPopupEntry stores m_nickName when it opens the dialog. Naming the member instead of keeping a
// row means that sorting or removals in between cannot send the nickname to somebody else.
void CClubBaseWindow::SetNickname(const char* nickname) {
    if (!nickname || m_clubNumber == 0) return;
    // The member the dialog was opened for, while still in the club.
    if (MemberIndex(m_nickName) < 0) return;
    GameSession().SendClubSetNick(m_clubNumber, m_nickName.c_str(), nickname);
}

// Packs two choices into one byte: choice 0 gives 4, choice 1 gives 8, and the check adds 2, so
// choice 1 with the check is sent as 10. It goes under the master's name, so without a master in
// the list nothing is sent.
void CClubBaseWindow::SetAutoRank(bool check, int32_t choice) {
    uint8_t setting = uint8_t(choice == 0 ? 4 : choice == 1 ? 8 : choice);
    if (check) setting = uint8_t(setting + 2);
    const char* master = FindMasterName();
    if (m_clubNumber == 0 || !master) return;
    // A member who is not master needs the flag and an absent master, the same rule as
    // HasPermission.
    if (Online() && m_myGrade != CLUB_GRADE_MASTER && (m_masterOnline || !Flag(m_myFlags, kFlagAutoRank)))
        return;
    GameSession().SendClubCommand9(m_clubNumber, master, setting);
}

// Uses the same command as SetAutoRank, but with the member's own name and a value of 0 or 1. The
// row is an index into the whole list, not a row on screen.
void CClubBaseWindow::SendMemberFlag(int32_t row, uint8_t flag) {
    if (row < 0 || row >= int32_t(m_members.size()) || m_clubNumber == 0) return;
    GameSession().SendClubCommand9(m_clubNumber, m_members[size_t(row)].name, flag ? 1 : 0);
}

// The applicant page (the members' tab, its second page) marks the
// applicants read for whoever was told of them: the master, or a member who
// handles them while the master is away.
void CClubBaseWindow::AcknowledgeNotice(int32_t a, int32_t b) {
    // Nothing is acknowledged while the window is out of sight. The literals are the main tab and
    // page of the applicants, as OnControlEvent passes them in.
    if (!IsVisibleInTree() || a != 1 || b != 3 || !HasRight(int32_t(kFlagApplicant))) return;
    // The last value is the number of the flag being cleared: 8 is kFlagApplicant, just as the
    // notice and log pages send 4 and 5.
    if (m_clubNumber != 0) GameSession().SendClubCommand14(m_clubNumber, 8);
    StopBlink();
}

// Looks the window up without making it, unlike the nickname dialog; when there is none, the popup
// entry does nothing.
void CClubBaseWindow::OpenAutoRankWindow() {
    CBaseWindow* window = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(CLUB_AUTO_RANK_WINDOW_NAME) : nullptr;
    if (!window) return;
    window->SetPosition(m_x, m_y);
    window->Show();
    window->SetActive(true, false);
}

void CClubBaseWindow::StartBlink() {
    CBaseWindow* main = g_pWindowMgr ? g_pWindowMgr->FindWindowByName("Z5MAINWIN") : nullptr;
    if (auto* blink = dynamic_cast<IMainInterfaceWindow*>(main)) {
        blink->StartBlink();
    } else if (g_pWindowMgr) {
        // The game scene adds this window and the main interface in one go,
        // and the member list reaches this window only through the window
        // manager's queue, after both are in: no play of this program comes
        // here. The message is kept for a main interface that comes later.
        PostMessageToPort(0, g_pWindowMgr->GetPort(), 0, WM_MSG_NOTICE_BLINK,
                          std::make_unique<CNoticeBlinkMsg>(1), nullptr);
    }
}

void CClubBaseWindow::StopBlink() {
    CBaseWindow* main = g_pWindowMgr ? g_pWindowMgr->FindWindowByName("Z5MAINWIN") : nullptr;
    if (auto* blink = dynamic_cast<IMainInterfaceWindow*>(main)) blink->StopBlink();
}

void CClubBaseWindow::OpenMemberChat(const char* name) {
    if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(6, name);
}

// ---- The server's club information and members ----

void CClubBaseWindow::SetClubInfo(const CClubInfoMsg& info) {
    m_clubNumber = info.m_a;
    m_myGrade = info.m_mode;
    CopyRecordText(m_clubName, info.m_text1);
    CopyRecordText(m_secondName, info.m_text2);
    if (m_myGrade == CLUB_GRADE_APPLICANT) {
        m_statusLine = FormatTableText(GetTableText(kClubBaseTexts, kRowApplicant), {m_clubName});
        SetState(CLUB_STATE_APPLICANT);
        return;
    }
    if (m_myGrade == 0) {
        SetState(CLUB_STATE_NONE);
        return;
    }
    m_clubLevel = info.m_value6;
    m_clubPoints = info.m_value1;
    m_countFigure = info.m_value4;
    // Widened to 64 bits before multiplying, as a large 32-bit figure times 100 would overflow.
    // With 45 of 60 the result is 75. A total of 0 skips the division and keeps the earlier
    // percentage.
    if (m_countFigure != 0) m_percentage = uint32_t(uint64_t(info.m_value5) * 100 / m_countFigure);
    m_permissions = info.m_value9;
    m_figures[0] = info.m_value2;
    m_figures[1] = info.m_value3;
    CopyRecordText(m_thirdText, info.m_text3);
    m_minLevel = std::to_string(info.m_value7);
    m_maxLevel = std::to_string(info.m_value8);
    // The length is bounded because a text that fills its field may come without an end mark.
    m_homepage.assign(info.m_text4, strnlen(info.m_text4, 40));
    m_introduction.assign(info.m_text5, strnlen(info.m_text5, GameSession().CLUB_INTRODUCTION_LIMIT));
    if (!Online() || m_myGrade == CLUB_GRADE_MASTER) {
        // Bit 2 is the dissolution marker and bit 1 the vote marker, so 0x4 sets the first and
        // clears the second. They are taken here for the master; other members get their vote
        // marker from their flags in OnOwnEntry.
        const uint8_t dissolution = (info.m_value11 >> 2) & 1, vote = (info.m_value11 >> 1) & 1;
        const bool changed = dissolution != m_dissolutionMarker || vote != m_voteMarker;
        m_dissolutionMarker = dissolution;
        m_voteMarker = vote;
        // Before the member state there is no page to rebuild; the SetState further down then does
        // it.
        if (changed && m_state == CLUB_STATE_MEMBER) SetSubPage();
    }
    if (m_state != CLUB_STATE_MEMBER) {
        // Asked for once, on becoming a member: kinds 0 and 1 are the log and the notices, 2 and 3
        // the two further texts. Later information neither asks again nor throws the player back
        // to the general page.
        for (int kind : {3, 2, 1, 0}) GameSession().SendClubTextRequest(m_clubNumber, uint8_t(kind));
        m_mainTab = 0;
        m_subTab = CLUB_PAGE_GENERAL;
        SetState(CLUB_STATE_MEMBER);
    }
    GetClubMarkName(info.m_value12);
    // The boxes must take the new values too: Update stores the box texts into these fields again
    // and again, and an old text left in a box would overwrite what the server just sent.
    RestoreEditTexts(0);
    RestoreEditTexts(1);
    RecomputeProgress();
}

// Level 0 means the level is not known yet; the previous figure and text then stay.
void CClubBaseWindow::RecomputeProgress() {
    const ClubProgress progress = ComputeClubProgress(m_clubLevel, m_clubPoints, &m_levels);
    if (m_clubLevel == 0) return;
    m_progress = progress.percent;
    if (progress.textSet) m_progressText = progress.text;
}

// With update set, an applicant of the same name is replaced in place, so a repeated message makes
// no second row. The full list passes false: it has just emptied m_applicants and skips the
// search. Past CLUB_LIST_MAX a new applicant is dropped.
void CClubBaseWindow::SetApplicantFrom(const ClubMember& member, uint32_t seconds, bool update) {
    ClubApplicant applicant;
    applicant.charType = member.charType;
    CopyRecordText(applicant.name, member.name);
    applicant.level = member.level;
    CopyRecordText(applicant.date, ClubApplicationDate(seconds).c_str());
    if (update)
        for (ClubApplicant& a : m_applicants)
            if (std::strcmp(a.name, applicant.name) == 0) {
                a = applicant;
                return;
            }
    if (m_applicants.size() < CLUB_LIST_MAX) m_applicants.push_back(applicant);
}

void CClubBaseWindow::SetMemberList(uint16_t count, uint32_t, const CClubMemberRecord* records) {
    // Sample data for use without a server: one master and nine others, whose grade is picked at
    // random between the sub leader's and the next number.
    if (!Online()) {
        m_members.clear();
        for (int i = 0; i < 10; ++i) {
            ClubMember m;
            if (i == 0) {
                CopyRecordText(m.name, "master");
                CopyRecordText(m.nickname, "master");
                m.grade = CLUB_GRADE_MASTER;
            } else {
                std::snprintf(m.name, sizeof m.name, "huhu%d", i);
                std::snprintf(m.nickname, sizeof m.nickname, "nick%d", i);
                m.order = m.charType = uint32_t(i);
                m.grade = CLUB_GRADE_SUB_LEADER + uint32_t(std::rand() & 1);
            }
            m.level = 10;
            m.points = 100;
            m.online = 1;
            m_members.push_back(m);
        }
        SortMembers(m_members);
        RefreshListScroll();
        FollowChosenName();
        return;
    }
    if (!records) count = 0;
    m_members.clear();
    m_applicants.clear();
    // Worked out afresh from the list: it stays 0 unless an online master turns up among the
    // records.
    m_masterOnline = 0;
    const char* own = OwnName();
    // Counts records, not members: applicants go to their own list, so with an applicant in record
    // 0 and the player in record 1 the player stands at member 0. The flags are read from the
    // record, hence this index.
    int32_t ownIndex = -1;
    for (uint16_t i = 0; i < count; ++i) {
        const ClubMember m = MemberOfRecord(records[i]);
        if (m.grade == CLUB_GRADE_APPLICANT) {
            SetApplicantFrom(m, records[i].m_d, false);
            continue;
        }
        if (m.grade == CLUB_GRADE_MASTER && m.online) m_masterOnline = 1;
        if (own[0] && std::strcmp(m.name, own) == 0) ownIndex = i;
        m_members.push_back(m);
    }
    // Waits for the end of the loop because OnOwnEntry asks m_masterOnline, and the master's
    // record may come after the player's.
    if (ownIndex >= 0) OnOwnEntry(MemberOfRecord(records[ownIndex]), records[ownIndex].m_g);
    AfterMemberChange();
}

// Adds or replaces a single entry by name. An applicant touches just the applicant list; anyone
// else is taken off that list and put among the members, unless the member list is full, when the
// update is dropped.
void CClubBaseWindow::UpdateMember(const CClubMemberMsg& msg) {
    ClubMember m;
    CopyRecordText(m.name, msg.m_name);
    CopyRecordText(m.nickname, msg.m_secondName);
    m.grade = msg.m_kind;
    m.charType = GetCharTypeIndex(msg.m_a);
    m.level = msg.m_b;
    m.order = msg.m_d;
    m.points = msg.m_e;
    m.online = msg.m_g != 0 ? 1 : 0;
    m.status[0] = msg.m_h;
    m.status[2] = msg.m_i;
    if (m.grade == CLUB_GRADE_APPLICANT) {
        SetApplicantFrom(m, msg.m_c, true);
        RefreshListScroll();
        return;
    }
    // An applicant taken in is a member now: his row leaves the applicant
    // page, where its entries would still act on him as on an applicant.
    if (std::erase_if(m_applicants,
                      [&](const ClubApplicant& a) { return std::strcmp(a.name, m.name) == 0; }) != 0 &&
        m_subTab == CLUB_PAGE_APPLICANTS)
        SetScrollMaximum(int32_t(m_applicants.size()) - CLUB_APPLICANT_ROWS);
    auto it = std::find_if(m_members.begin(), m_members.end(),
                           [&](const ClubMember& x) { return std::strcmp(x.name, m.name) == 0; });
    if (it != m_members.end())
        *it = m;
    else if (m_members.size() < CLUB_LIST_MAX)
        m_members.push_back(m);
    else
        return;
    // Only the master's own entry moves this marker; news of another member says nothing about
    // him. It has to be settled before OnOwnEntry reads it.
    if (m.grade == CLUB_GRADE_MASTER && m.online) m_masterOnline = 1;
    if (m.grade == CLUB_GRADE_MASTER && !m.online) m_masterOnline = 0;
    const char* own = OwnName();
    if (own[0] && std::strcmp(m.name, own) == 0) OnOwnEntry(m, msg.m_flags);
    AfterMemberChange();
}

// Acts on the flags in the player's own entry: starts the blinking, sets the markers that decide
// which buttons of the last two pages are live, and rebuilds the window when the grade has
// changed.
void CClubBaseWindow::OnOwnEntry(const ClubMember& own, uint32_t flags) {
    // While the power page holds unconfirmed changes the lock is on, and the server's flags must
    // not wipe them.
    if (!m_flagLock) m_myFlags = m_editedFlags = flags;
    if (Flag(flags, kFlagNotice)) StartBlink();
    // The master is left out, since SetClubInfo sets his vote marker from the club's own word.
    if (Flag(flags, kFlagVote) && Online() && m_myGrade != CLUB_GRADE_MASTER) {
        m_voteMarker = 1;
        if (m_state == CLUB_STATE_MEMBER && m_subTab == CLUB_PAGE_DISSOLUTION) SetSubPage();
    }
    if (Flag(flags, kFlagApplicant)) {
        // Someone who cannot take applicants marks them read at once; the
        // master (and whoever handles them while the master is away) sees the
        // notice icon blink.
        if (Online() && m_myGrade != CLUB_GRADE_MASTER && (m_masterOnline || !Flag(flags, kFlagApplicants))) {
            if (m_clubNumber != 0) GameSession().SendClubCommand14(m_clubNumber, 8);
        } else {
            StartBlink();
        }
    }
    // Set afresh each time, so the marker also falls when the flag is gone. The condition before
    // the question mark is taken as a whole.
    m_secessionMarker = Flag(flags, kFlagSecession) && (!Online() || m_myGrade == CLUB_GRADE_MASTER) ? 1 : 0;
    if (m_state == CLUB_STATE_MEMBER && m_subTab == CLUB_PAGE_SECESSION) SetSubPage();
    // Tabs, buttons and boxes depend on the grade, so the window is shown anew, which rebuilds its
    // page, and its parts are placed again.
    if (own.grade != m_myGrade) {
        m_myGrade = own.grade;
        Show();
        SetPosition(m_x, m_y);
    }
}

// The order counts: sorting moves the rows, and FollowChosenName turns the chosen name back into a
// row, so it must see the sorted list.
void CClubBaseWindow::AfterMemberChange() {
    SortMembers(m_members);
    RefreshListScroll();
    FollowChosenName();
}

// Only a shown member or applicant page scrolls with its list: the other
// pages keep the bar their own text set, or none.
void CClubBaseWindow::RefreshListScroll() {
    if (m_subTab == CLUB_PAGE_MEMBERS)
        SetScrollMaximum(int32_t(m_members.size()) - CLUB_MEMBER_ROWS);
    else if (m_subTab == CLUB_PAGE_APPLICANTS)
        SetScrollMaximum(int32_t(m_applicants.size()) - CLUB_APPLICANT_ROWS);
}

// Gives -1 for an unknown or empty name, so a name that was never set cannot match a member.
int32_t CClubBaseWindow::MemberIndex(const std::string& name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < m_members.size(); ++i)
        if (name == m_members[i].name) return int32_t(i);
    return -1;
}

// Keeps the name beside the row, as rows move when a list is sorted or shortened. The page decides
// which list is read, and the caller must have checked the row against that list; -1 clears the
// choice.
void CClubBaseWindow::ChooseRow(int32_t selected) {
    m_selected = selected;
    m_chosenName.clear();
    if (selected < 0) return;
    if (m_subTab == CLUB_PAGE_APPLICANTS)
        m_chosenName = m_applicants[size_t(selected)].name;
    else
        m_chosenName = m_members[size_t(selected)].name;
}

// The chosen row follows its name when the lists change; once the name has
// left them nothing stays chosen and the popup opened on it closes.
void CClubBaseWindow::FollowChosenName() {
    int32_t row = -1;
    if (m_subTab == CLUB_PAGE_APPLICANTS) {
        for (size_t i = 0; i < m_applicants.size() && !m_chosenName.empty(); ++i)
            if (m_chosenName == m_applicants[i].name) row = int32_t(i);
    } else {
        row = MemberIndex(m_chosenName);
    }
    if (row >= 0) {
        m_selected = row;
        return;
    }
    m_selected = -1;
    m_chosenName.clear();
    m_popupOpen = 0;
    m_popupEntry = -1;
}

// The bar shows whenever the page holds more than it shows.
void CClubBaseWindow::SetScrollMaximum(int32_t maximum) {
    // The maximum is the number of rows less those that fit, so it may be negative: 14 lines with
    // 10 shown give 4, and 8 lines give -2, which hides the bar. A position past the end goes back
    // to the top, not to the last row.
    m_scrollMax = maximum;
    if (m_scrollTop > std::max(maximum, 0)) m_scrollTop = 0;
    if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>()) {
        bar->SetMaximum(maximum);
        bar->SetScrollPos(float(m_scrollTop));
        ShowControl(bar, maximum > 0);
    }
}

void CClubBaseWindow::RemoveApplicant(int32_t index) {
    if (index < 0 || index >= int32_t(m_applicants.size())) return;
    m_applicants.erase(m_applicants.begin() + index);
    if (m_subTab == CLUB_PAGE_APPLICANTS && !m_applicants.empty())
        SetScrollMaximum(int32_t(m_applicants.size()) - CLUB_APPLICANT_ROWS);
    FollowChosenName();
}

void CClubBaseWindow::RemoveMember(int32_t index) {
    if (index < 0 || index >= int32_t(m_members.size())) return;
    m_members.erase(m_members.begin() + index);
    RefreshListScroll();
    FollowChosenName();
}

// Handles both lists, the applicants first. If the name is the player's own, he has left: the
// whole club is cleared instead of one row. The first character of the own name is tested so that
// an unknown own name matches nobody.
void CClubBaseWindow::RemoveMemberByName(const char* name) {
    if (!name) return;
    const char* own = OwnName();
    if (own[0] && std::strcmp(name, own) == 0) {
        const int32_t top = 0;
        ClearClub();
        m_scrollTop = top;
        SetState(CLUB_STATE_NONE);
        return;
    }
    for (size_t i = 0; i < m_applicants.size(); ++i)
        if (std::strcmp(m_applicants[i].name, name) == 0) {
            RemoveApplicant(int32_t(i));
            return;
        }
    for (size_t i = 0; i < m_members.size(); ++i)
        if (std::strcmp(m_members[i].name, name) == 0) {
            RemoveMember(int32_t(i));
            return;
        }
}

// Word of another club's end is ignored. The comparison has to come before ClearClub, which
// empties m_clubName.
void CClubBaseWindow::OnClubRemoved(const char* clubName) {
    if (!clubName || std::strcmp(clubName, m_clubName) != 0) return;
    ClearClub();
    SetState(CLUB_STATE_NONE);
    Hide();
}

// The first value belongs to the named member, the other two to the club, so the club's progress
// is brought up to date even when the name is not in the list.
void CClubBaseWindow::UpdateMemberValue(const char* name, uint32_t value, uint32_t points, uint32_t level) {
    if (name)
        for (ClubMember& m : m_members)
            if (std::strcmp(m.name, name) == 0) {
                m.points = value;
                break;
            }
    m_clubPoints = points;
    m_clubLevel = level;
    RecomputeProgress();
}

// Kind 2 goes to the first text, kind 3 to the second; other kinds are ignored. The page is
// rebuilt just when it is the one shown, because its scroll range comes from the number of lines.
void CClubBaseWindow::SetClubText(uint8_t kind, const char* text) {
    if (kind != 2 && kind != 3) return;
    m_texts[kind - 2] = ClubTextMarkup(text, true, CLUB_PAGE_TEXT_SIZE);
    if (m_state == CLUB_STATE_MEMBER && m_subTab == (kind == 2 ? CLUB_PAGE_SECESSION : CLUB_PAGE_DISSOLUTION))
        SetSubPage();
}

// Kind 0 is the log and kind 1 the notices. A rebuild of the page on show sets its scroll range
// for the new number of lines.
void CClubBaseWindow::FormatNotice(uint8_t kind, const std::vector<CDatedLine>& lines) {
    if (kind == 0) {
        m_log = FormatClubNotices(lines);
        if (m_subTab == CLUB_PAGE_LOG) SetSubPage();
    } else if (kind == 1) {
        m_notice = FormatClubNotices(lines);
        if (m_subTab == CLUB_PAGE_NOTICE) SetSubPage();
    }
}

// ---- States and pages ----

void CClubBaseWindow::SetState(int32_t state) {
    m_state = state;
    if (IsVisibleInTree()) Show();
    SetFace();
    HidePageControls();
    if (state == CLUB_STATE_MEMBER)
        SetPage(m_mainTab, m_subTab);
    else
        ShowControl(GetButton(kCancelJoin), state == CLUB_STATE_APPLICANT);
    PlaceControls();
}

// Keeps both numbers in range but does not check that the page belongs to the tab; callers pair
// them through kPageTab.
void CClubBaseWindow::SetPage(int32_t mainTab, int32_t subTab) {
    m_mainTab = std::clamp(mainTab, 0, 3);
    m_subTab = std::clamp(subTab, 0, CLUB_PAGE_COUNT - 1);
    SetSubPage();
}

void CClubBaseWindow::HidePageControls() {
    // A list page keeps its chosen row and scroll place through a rebuild, so a member coming
    // online does not throw the player back to the top. Other pages start afresh.
    const bool keep =
        m_state == CLUB_STATE_MEMBER && (m_subTab == CLUB_PAGE_MEMBERS || m_subTab == CLUB_PAGE_APPLICANTS);
    for (const PageButton& b : kPageButtons)
        if (CButton* button = GetButton(b.name)) button->Hide();
    for (const char* tab : kMainTabs)
        if (CButton* button = GetButton(tab)) button->Hide();
    for (const char* tab : kSubTabs)
        if (CButton* button = GetButton(tab)) button->Hide();
    for (int i = 0; i < 5; ++i)
        if (CEditBox* box = GetEditBox(i)) {
            // Focus goes before the box does, so that a hidden box does not go on taking keys.
            box->SetActive(false, true);
            box->Hide();
        }
    if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>()) bar->Hide();
    m_popupOpen = 0;
    m_popupEntry = -1;
    if (!keep) {
        ChooseRow(-1);
        m_scrollTop = 0;
        m_scrollMax = 0;
    }
}

// Called whenever something the page depends on may have changed. It starts from nothing shown and
// adds what this page, grade and permission allow, so a right that was lost needs no step of its
// own.
void CClubBaseWindow::SetSubPage() {
    HidePageControls();
    if (m_state != CLUB_STATE_MEMBER) {
        PlaceControls();
        return;
    }
    const bool master = IsMaster();
    ShowControl(GetButton(kMainTabs[0]), true);
    ShowControl(GetButton(kMainTabs[1]), true);
    ShowControl(GetButton(kMainTabs[2]), !Online() || master || IsSubLeader());
    ShowControl(GetButton(kMainTabs[3]), true);
    // Tab i has picture 2 * i plain and 2 * i + 1 chosen: the third tab shows 4, or 5 while one of
    // its pages is open.
    for (int i = 0; i < 4; ++i)
        if (CButton* tab = GetButton(kMainTabs[i]))
            tab->LoadImage(FindAniByName("ClubInter_TABBTN"), uint8_t(2 * i + (i == m_mainTab ? 1 : 0)));
    // The sisters of the page in its main tab.
    for (int page = 0; page < CLUB_PAGE_COUNT; ++page)
        if (kPageTab[page] == m_mainTab && page != m_subTab) ShowControl(GetButton(kSubTabs[page]), true);
    auto show = [this](const char* name) { ShowControl(GetButton(name), true); };
    auto only = [this](const char* name) { ClubBaseDrawOnly(GetButton(name)); };
    // Can also take back a page tab that the loop above has shown; the tab of the current page
    // stays hidden either way.
    auto subTab = [this](int page, bool on) {
        ShowControl(GetButton(kSubTabs[page]), on && page != m_subTab);
    };
    switch (m_subTab) {
        case CLUB_PAGE_GENERAL:
            // Whoever may change something here gets the button that saves; for the rest the same
            // place holds the button to leave the club.
            show(master || HasPermission(kFlagLevels) || HasPermission(kFlagHomepage) ? kClubBaseOk
                                                                                      : kSecession);
            // A box takes presses and keys only for whom may change it;
            // for the others it just shows the stored text.
            EditableBox(GetEditBox(0), master || HasPermission(kFlagLevels));
            EditableBox(GetEditBox(1), master || HasPermission(kFlagLevels));
            EditableBox(GetEditBox(2), master || HasPermission(kFlagHomepage));
            break;
        case CLUB_PAGE_INTRO:
            if (master || HasPermission(kFlagIntro)) show(kClubBaseOk);
            EditableBox(GetEditBox(3), master || HasPermission(kFlagIntro));
            break;
        case CLUB_PAGE_MEMBERS:
            // The loop above showed this tab to everyone on the page; this hides it again from
            // members who may not handle applicants.
            subTab(CLUB_PAGE_APPLICANTS, master || HasPermission(kFlagApplicants));
            SetScrollMaximum(int32_t(m_members.size()) - CLUB_MEMBER_ROWS);
            break;
        case CLUB_PAGE_APPLICANTS:
            SetScrollMaximum(int32_t(m_applicants.size()) - CLUB_APPLICANT_ROWS);
            break;
        case CLUB_PAGE_POWER:
            // Confirm is live while the ticked boxes differ from the flags in force, and the lock
            // goes with it. Ticking a box and unticking it again makes the two equal, so both fall
            // back.
            if ((!Online() || m_myGrade == CLUB_GRADE_MASTER) && m_editedFlags != m_myFlags) {
                show(kConfirm);
                m_flagLock = 1;
            } else {
                only(kConfirm);
                m_flagLock = 0;
            }
            break;
        case CLUB_PAGE_NOTICE: {
            const bool writes = master || HasPermission(kFlagWrite);
            // The log and secession pages are the master's alone; the tab of the dissolution page
            // stays for the others.
            for (int page : {CLUB_PAGE_LOG, CLUB_PAGE_SECESSION}) subTab(page, master);
            if (writes) {
                show(kSend);
                if (m_permissions & kClubBitNotice) ShowControl(GetEditBox(4), true);
            }
            // The same text has two ranges: 14 lines give a writer a maximum of 8 and a reader one
            // of 4.
            const int32_t visible = writes ? kNoticeLinesWriting : kTextLines;
            CTextLineBuffer lines;
            SetScrollMaximum(lines.CountLines(m_notice.c_str(), kPageGeometry[2], true) - visible);
            break;
        }
        case CLUB_PAGE_LOG: {
            CTextLineBuffer lines;
            SetScrollMaximum(lines.CountLines(m_log.c_str(), kPageGeometry[3], true) - kTextLines);
            break;
        }
        case CLUB_PAGE_SECESSION:
            // Without the club's permission bit the request button is just drawn. With it, the
            // marker decides which of request and cancel can be pressed; the other stays visible
            // but dead.
            if (master) {
                if (!(m_permissions & kClubBitSecession)) {
                    only(kRequestSecession);
                } else if (!m_secessionMarker) {
                    show(kRequestSecession);
                    only(kCancelSecession);
                } else {
                    show(kCancelSecession);
                    only(kRequestSecession);
                }
            }
            break;
        // A member gets the vote button, live while a vote runs. The master needs the club's vote
        // bit for a live button: with m_countFigure at 0 he may dissolve at once; otherwise a
        // running vote leaves cancel, no marker leaves request, and the dissolution marker alone
        // offers both cancel and the final button.
        case CLUB_PAGE_DISSOLUTION:
            if (!master) {
                for (int page = CLUB_PAGE_LOG; page <= CLUB_PAGE_SECESSION; ++page) subTab(page, false);
                if (m_voteMarker)
                    show(kDissolutionOk);
                else
                    only(kDissolutionOk);
            } else if (!(m_permissions & kClubBitVote)) {
                if (m_countFigure != 0) {
                    only(kRequestDissolution);
                    only(kCancelDissolution);
                } else {
                    only(kClubDissolution);
                }
            } else if (m_countFigure == 0) {
                show(kClubDissolution);
            } else if (m_voteMarker) {
                show(kCancelDissolution);
                only(kRequestDissolution);
            } else if (!m_dissolutionMarker) {
                show(kRequestDissolution);
                only(kCancelDissolution);
            } else {
                show(kCancelDissolution);
                show(kClubDissolution);
            }
            break;
        default:
            break;
    }
    // The club's two further texts run as long as the notices.
    if (m_subTab == CLUB_PAGE_SECESSION || m_subTab == CLUB_PAGE_DISSOLUTION) {
        CTextLineBuffer lines;
        SetScrollMaximum(lines.CountLines(FurtherText().c_str(), kPageGeometry[4], true) - kTextLines);
    }
    SetFace();
    // Last, because the row of buttons and the place of the fourth tab depend on what is drawn by
    // now.
    PlaceControls();
}

// Gives the second text on any page but secession, so it should be asked just on the two pages
// that show these texts.
const std::string& CClubBaseWindow::FurtherText() const {
    return m_texts[m_subTab == CLUB_PAGE_SECESSION ? 0 : 1];
}

// Picks the frame picture for the page. Motion and direction together serve as a picture number
// here: the log is motion 2 with direction 0, the secession page motion 2 with direction 14.
void CClubBaseWindow::SetFace() {
    CAniObject* face = GetAniObject();
    if (!face) return;
    uint8_t motion = 0, direction = 2;
    if (m_state != CLUB_STATE_MEMBER) {
        motion = 1;
    } else {
        const bool master = IsMaster();
        switch (m_subTab) {
            case CLUB_PAGE_GENERAL:
                motion = 3;
                break;
            case CLUB_PAGE_INTRO:
                motion = 3, direction = 0;
                break;
            case CLUB_PAGE_MEMBERS:
                motion = master || HasPermission(kFlagApplicants) ? 4 : 5;
                break;
            case CLUB_PAGE_APPLICANTS:
                motion = 4, direction = 0;
                break;
            case CLUB_PAGE_POWER:
                motion = 7;
                break;
            case CLUB_PAGE_NOTICE:
                motion = master || HasPermission(kFlagWrite) ? 2 : 6;
                break;
            case CLUB_PAGE_LOG:
                motion = 2, direction = 0;
                break;
            case CLUB_PAGE_SECESSION:
                motion = 2, direction = 14;
                break;
            default:
                if (master)
                    motion = 2, direction = 12;
                else
                    motion = 6, direction = 0;
                break;
        }
    }
    face->SetMotion(motion);
    face->SetDirection(direction);
}

// Puts the controls at their offsets from the window's corner. It must run after a move and also
// after each change of what is shown.
void CClubBaseWindow::PlaceControls() {
    auto place = [this](const char* name, int32_t x, int32_t y) {
        if (CButton* b = GetButton(name)) b->SetPosition(m_x + x, m_y + y);
    };
    // The three frame buttons share one place; SetStateValue sees to it that one of them shows.
    place(kClubBaseClose, kFrameButtonX, kFrameButtonY);
    place(kDetach, kFrameButtonX, kFrameButtonY);
    place(kDetached, kFrameButtonX, kFrameButtonY);
    place(kCancelJoin, kCancelJoinX, kCancelJoinY);
    const bool leaderTab = GetButton(kMainTabs[2]) && GetButton(kMainTabs[2])->IsDrawOn();
    // Without the third tab the fourth moves from 152 to 103, so no gap is left in the row.
    for (int i = 0; i < 4; ++i) place(kMainTabs[i], i == 3 && !leaderTab ? kTabX[2] : kTabX[i], kTabY);
    for (int page = 0; page < CLUB_PAGE_COUNT; ++page) place(kSubTabs[page], kSubTabX[page], kSubTabY);
    // The page's buttons from the right, in the table's order.
    int32_t x = kPageButtonX;
    // Buttons that are not drawn take no room. With cancel and final dissolution shown, cancel
    // stands at 300 and the other one step of 64 to the left, at 236.
    for (const PageButton& b : kPageButtons) {
        // Compares addresses, not text, which works because the table holds this same constant.
        // The button has a place of its own, set above.
        if (b.name == kCancelJoin) continue;
        CButton* button = GetButton(b.name);
        if (!button || !button->IsDrawOn()) continue;
        button->SetPosition(m_x + x, m_y + kPageButtonY);
        x -= kPageButtonStep;
    }
    // Each box takes the clicks of its field.
    const WindowRect fields[5] = {kMinField, kMaxField, kHomepageField, kIntroArea, kNoticeArea};
    for (int i = 0; i < 5; ++i)
        if (CEditBox* box = GetEditBox(i)) {
            const WindowRect& f = fields[i];
            // The text starts a little inside the field while the input rectangle covers the whole
            // of it, so a press near the edge still reaches the box.
            box->SetPosition(m_x + f.left + 4, m_y + f.top + 3);
            box->SetInputRect(true, m_x + f.left, m_y + f.top, m_x + f.right, m_y + f.bottom);
        }
    if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>())
        bar->SetBarRect(m_x + kClubBaseScrollX, m_y + kClubBaseScrollTop, m_x + kClubBaseScrollX + 14,
                        m_y + kClubBaseScrollBottom);
}

bool CClubBaseWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Used when there is no frame picture to take a size from. The right and bottom edges are part
    // of the rectangle, hence the 1 taken off.
    m_rect = WindowRect{m_x, m_y, m_x + CLUB_WINDOW_WIDTH - 1, m_y + CLUB_WINDOW_HEIGHT - 1};
    return true;
}

// The popup may reach past the frame, so its area counts as part of the window while it is open;
// otherwise a click on an entry out there would go to whatever lies below. With three entries it
// is 30 + 3 * 15 = 75 pixels high.
bool CClubBaseWindow::HitTest(int32_t x, int32_t y) {
    if (m_state == CLUB_STATE_MEMBER && m_popupOpen) {
        const int32_t entries =
            m_subTab == CLUB_PAGE_MEMBERS ? CLUB_MEMBER_POPUP_ENTRIES : CLUB_APPLICANT_POPUP_ENTRIES;
        const int32_t dx = x - m_x - m_popupX, dy = y - m_y - m_popupY;
        if (dx >= 0 && dx < kPopupWidth && dy >= 0 && dy < kPopupRowTop + kPopupRowHeight * entries)
            return true;
    }
    return CBaseWindow::HitTest(x, y);
}

bool CClubBaseWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

// Writes the stored values into the boxes, the opposite way to StoreEdits: 0 for the three boxes
// of the general page, 1 for the introduction.
void CClubBaseWindow::RestoreEditTexts(int32_t page) {
    if (page == 0) {
        if (CEditBox* box = GetEditBox(0)) box->SetText(m_minLevel.c_str());
        if (CEditBox* box = GetEditBox(1)) box->SetText(m_maxLevel.c_str());
        if (CEditBox* box = GetEditBox(2)) box->SetText(m_homepage.c_str());
    } else if (page == 1) {
        if (CEditBox* box = GetEditBox(3)) box->SetText(m_introduction.c_str());
    }
}

// Copies the boxes of the page shown into the fields, each under its own right, so a box that a
// member may just look at cannot change the stored value.
void CClubBaseWindow::StoreEdits() {
    auto stored = [](CEditBox* box, std::string& into, bool level) {
        if (!box) return;
        const char* text = box->GetCurrentText();
        std::string value = text ? text : "";
        // A level goes through a number and back, so the field holds a plain figure whatever was
        // typed. The box keeps the typed text, and the player can go on typing.
        if (level) value = std::to_string(ClubLevelOfText(value.c_str()));
        if (value != into) into = value;
    };
    const bool editor = !Online() || m_myGrade == CLUB_GRADE_MASTER;
    if (m_subTab == CLUB_PAGE_GENERAL) {
        if (editor || HasPermission(kFlagLevels)) {
            stored(GetEditBox(0), m_minLevel, true);
            stored(GetEditBox(1), m_maxLevel, true);
        }
        if (editor || HasPermission(kFlagHomepage)) stored(GetEditBox(2), m_homepage, false);
    } else if (m_subTab == CLUB_PAGE_INTRO && (editor || HasPermission(kFlagIntro))) {
        stored(GetEditBox(3), m_introduction, false);
    }
}

// The command carries the limits, the homepage and the introduction together, so those the player
// may not change go out as they are stored.
void CClubBaseWindow::SendSettings() {
    for (int i = 0; i < 4; ++i)
        if (CEditBox* box = GetEditBox(i)) box->SetActive(false, true);
    StoreEdits();
    uint16_t low = ClubLevelOfText(m_minLevel.c_str()), high = ClubLevelOfText(m_maxLevel.c_str());
    // Limits typed the wrong way round are exchanged: 80 and 20 are sent as 20 and 80, and
    // RestoreEditTexts then shows them in that order.
    if (low > high) std::swap(low, high);
    m_minLevel = std::to_string(low);
    m_maxLevel = std::to_string(high);
    if (m_clubNumber != 0)
        GameSession().SendClubSettings(m_clubNumber, low, high, m_homepage.c_str(), m_introduction.c_str());
    RestoreEditTexts(0);
    RestoreEditTexts(1);
}

// Each of the three states shows its own frame button and hides the other two; any other value
// leaves the buttons alone and goes straight to the base window.
bool CClubBaseWindow::SetStateValue(int32_t value) {
    const bool free = value == WINDOW_STATE_FREE, docked = value == WINDOW_STATE_DOCKED,
               detached = value == WINDOW_STATE_DETACHED;
    if (free || docked || detached) {
        ShowControl(GetButton(kClubBaseClose), free);
        ShowControl(GetButton(kDetach), docked);
        ShowControl(GetButton(kDetached), detached);
        // A docked window may stand partly off the screen; a free or detached one is kept on it.
        m_keepOnScreen = docked ? 0 : 1;
    }
    return CBaseWindow::SetStateValue(value);
}

// Also serves to rebuild a window that is already open, as SetState and OnOwnEntry use it.
bool CClubBaseWindow::Show() {
    CBaseWindow::Show();
    m_movedOver = 0;  // a pointer resting where the window comes has not moved over it
    SetFace();
    if (m_state == CLUB_STATE_MEMBER) {
        SetSubPage();
    } else {
        HidePageControls();
        ShowControl(GetButton(kCancelJoin), m_state == CLUB_STATE_APPLICANT);
    }
    // Sets the state it already has, for what that call does besides: it picks which of the
    // stacked frame buttons shows.
    SetStateValue(GetStateValue());
    return true;
}

bool CClubBaseWindow::Hide() {
    // Answered after the window has gone (closed, the club removed), a
    // question would still expel or leave.
    m_questions.CloseAll();
    CBaseWindow::Hide();
    m_popupOpen = 0;
    // Closing docks the window, so a detached or free one starts docked the next time it is shown.
    SetStateValue(WINDOW_STATE_DOCKED);
    return true;
}

// ---- Input ----

int32_t CClubBaseWindow::RowAt(int32_t x, int32_t y) const {
    // Takes a point counted from the window's corner and gives the row on screen, not the place in
    // the list; callers add m_scrollTop. On the member page a y of 110 gives (110 - 74) / 31 = 1.
    if (m_subTab == CLUB_PAGE_MEMBERS) {
        if (x < kRowLeft || x > kRowRight || y < kMemberTop) return -1;
        const int32_t row = (y - kMemberTop) / kMemberStep;
        if (row >= CLUB_MEMBER_ROWS || y > kMemberTop + kMemberStep * row + kMemberStep - 1) return -1;
        return row;
    }
    if (m_subTab == CLUB_PAGE_APPLICANTS) {
        if (x < kApplicantLeft || x > kRowRight || y < kApplicantTop) return -1;
        const int32_t row = (y - kApplicantTop) / kApplicantStep;
        return row < CLUB_APPLICANT_ROWS ? row : -1;
    }
    return -1;
}

int32_t CClubBaseWindow::PopupEntryAt(int32_t x, int32_t y) const {
    const int32_t entries =
        m_subTab == CLUB_PAGE_MEMBERS ? CLUB_MEMBER_POPUP_ENTRIES : CLUB_APPLICANT_POPUP_ENTRIES;
    const int32_t dx = x - m_popupX, dy = y - m_popupY - kPopupRowTop;
    // The negative test must come before the division: -5 / 15 is 0 in C++, so a point in the
    // popup's heading would count as its first entry.
    if (dx < kPopupSide || dx >= kPopupWidth - kPopupSide || dy < 0) return -1;
    // A point 32 pixels below the first entry's top gives 32 / 15 = 2, the third entry.
    const int32_t entry = dy / kPopupRowHeight;
    return entry < entries ? entry : -1;
}

// The one rule for drawing, highlighting and running an entry, so a grey entry cannot be run. It
// also makes sure that m_selected lies inside the list, which RunPopupEntry relies on.
bool CClubBaseWindow::IsPopupEntryAllowed(int32_t entry) const {
    if (m_subTab == CLUB_PAGE_APPLICANTS) {
        if (m_selected < 0 || m_selected >= int32_t(m_applicants.size())) return false;
        if (entry == 1) return (m_permissions & kClubBitAccept) != 0;
        return entry == 0 || entry == 2;
    }
    const ClubMember* target = Selected();
    if (!target) return false;
    // The master is out of reach of the flag, expel and grade entries, whoever asks.
    const bool targetMaster = target->grade == CLUB_GRADE_MASTER;
    const bool leader = !Online() || m_myGrade == CLUB_GRADE_MASTER;
    switch (entry) {
        case 0:
            return true;
        case 1:
            // The club must have nicknames at all; then the leader may name anyone, a sub leader
            // anyone but the master.
            return (m_permissions & kClubBitNick) && (leader || (IsSubLeader() && !targetMaster));
        case 2:
        case 3:
        case 4:
            return (m_permissions & kClubBitFlags) && !targetMaster;
        case 5:
            return (m_permissions & kClubBitExpel) && !targetMaster;
        case 6:
            // The last two entries exclude each other: a plain member can be raised, a sub leader
            // lowered.
            return leader && target->grade == CLUB_GRADE_MEMBER;
        case 7:
            return leader && target->grade == CLUB_GRADE_SUB_LEADER;
        default:
            return false;
    }
}

void CClubBaseWindow::RunPopupEntry(int32_t entry) {
    // Checked again at the moment of running, since the lists or permissions may have changed
    // while the popup was open. It also guards the indexing below.
    if (!IsPopupEntryAllowed(entry)) return;
    CGameSession& session = GameSession();
    if (m_subTab == CLUB_PAGE_APPLICANTS) {
        const ClubApplicant& a = m_applicants[size_t(m_selected)];
        if (entry == 0) OpenMemberChat(a.name);
        if (m_clubNumber == 0) return;
        // Taking in sets the applicant's grade by command 8; refusing uses command 6, the same as
        // leaving and expelling. The row stays until the server reports the change.
        if (entry == 1) session.SendClubCommand8(m_clubNumber, a.name, CLUB_GRADE_MEMBER);
        if (entry == 2) session.SendClubCommand6(m_clubNumber, m_clubName, a.name);
        return;
    }
    const ClubMember& m = m_members[size_t(m_selected)];
    switch (entry) {
        case 0:
            OpenMemberChat(m.name);
            break;
        case 1:
            // Kept by name, because the list may be sorted anew before the dialog is answered.
            m_nickName = m.name;
            if (CBaseWindow* nick = FindOrMakeCommunityWindow(CLUB_EDIT_NICK_WINDOW_NAME)) {
                nick->SetPosition(m_x, m_y);
                nick->Show();
                nick->SetActive(true, false);
            }
            break;
        case 2:
        case 3:
            SendMemberFlag(m_selected, entry == 2 ? 1 : 0);
            break;
        case 4:
            OpenAutoRankWindow();
            break;
        case 5:
            // The box carries the member's name: each question answers for
            // the member it was opened on.
            if (CMessageBox* box = m_questions.Keep(AskCommunityQuestion(
                    this, GetTableText(kClubBaseTexts, kRowExpel), GetPort(), CLUB_BOX_EXPEL))) {
                box->SetNotifyText(m.name);
                box->CentreOnScreen();
                HoldWhileAsking(this, box, {GetButton(kClubBaseClose)});
            }
            break;
        case 6:
        case 7:
            if (m_clubNumber != 0)
                session.SendClubCommand8(m_clubNumber, m.name,
                                         uint8_t(entry == 6 ? CLUB_GRADE_SUB_LEADER : CLUB_GRADE_MEMBER));
            break;
        default:
            break;
    }
}

void CClubBaseWindow::OpenPopup(int32_t x, int32_t y) {
    // At the pointer, moved up and left as far as it takes to stand wholly on
    // the screen: a row near the screen's edge keeps every entry in reach.
    const int32_t entries =
        m_subTab == CLUB_PAGE_MEMBERS ? CLUB_MEMBER_POPUP_ENTRIES : CLUB_APPLICANT_POPUP_ENTRIES;
    const int32_t height = kPopupRowTop + kPopupRowHeight * entries;
    const ScreenPoint fit = FitOnScreen(x, y, kPopupWidth, height);
    x = fit.x;
    y = fit.y;
    m_popupOpen = 1;
    // Kept relative to the window, so an open popup moves along with it.
    m_popupX = x - m_x;
    m_popupY = y - m_y;
    m_popupEntry = -1;
    // Opening the popup frees the window, whatever state it was in.
    SetStateValue(WINDOW_STATE_FREE);
}

// Handles a click on the window's own surface, by page. Rights are asked again here and not
// inferred from what is shown.
void CClubBaseWindow::ClickPage(int32_t button, int32_t x, int32_t y) {
    const int32_t lx = x - m_x, ly = y - m_y;
    const bool master = IsMaster();
    // An open popup takes the click wherever it falls. It is closed before its entry runs, and a
    // click beside the entries just closes it.
    if (m_popupOpen) {
        const int32_t entry = PopupEntryAt(lx, ly);
        m_popupOpen = 0;
        m_popupEntry = -1;
        if (entry >= 0) RunPopupEntry(entry);
        return;
    }
    switch (m_subTab) {
        case CLUB_PAGE_GENERAL: {
            // A box the player may change stands shown with its field as its
            // input rectangle, so a press there reaches the box first and this
            // step is only a fallback for a box that took none.
            auto focus = [this](int which) {
                // Stores what stands in the boxes first, so that changing from one field to
                // another loses nothing.
                StoreEdits();
                if (CEditBox* box = GetEditBox(which)) box->SetActive(true, false);
            };
            if (master || HasPermission(kFlagLevels)) {
                if (kMinField.Contains(lx, ly)) return focus(0);
                if (kMaxField.Contains(lx, ly)) return focus(1);
            }
            if ((master || HasPermission(kFlagHomepage)) && kHomepageField.Contains(lx, ly)) return focus(2);
            if (master && kEmblemSquare.Contains(lx, ly)) {
                // Checks the club's permission before the money. The price is asked just for
                // changing an emblem, so a club without one passes; missing player data counts as
                // too little money.
                if (!(m_permissions & kClubBitEmblem)) {
                    ShowCommunityNotice(
                        this, FormatTableText(GetTableText(kClubBaseTexts, kRowNoEmblemBit), {10}).c_str());
                    return;
                }
                CCharData* data = PlayerData();
                if (m_emblem != 0 && (!data || data->m_values[VALUE_MONEY] < kEmblemChangeMoney)) {
                    ShowCommunityNotice(this, GetTableText(kClubBaseTexts, kRowEmblemMoney));
                    return;
                }
                CBaseWindow* marks = FindOrMakeCommunityWindow(CLUB_MARK_WINDOW_NAME);
                if (auto* picker = dynamic_cast<IClubMarkPicker*>(marks)) {
                    marks->SetPosition(g_config.m_screenWidth / 2 - marks->ImageWidth() / 2,
                                       g_config.m_screenHeight / 2 - marks->ImageHeight() / 2);
                    marks->Show();
                    marks->SetActive(true, false);
                    picker->SetCurrentMark(m_emblem);
                }
                if (m_emblem != 0) ShowCommunityNotice(this, GetTableText(kClubBaseTexts, kRowEmblemHeld));
            }
            return;
        }
        case CLUB_PAGE_INTRO:
            if ((master || HasPermission(kFlagIntro)) && kIntroArea.Contains(lx, ly))
                if (CEditBox* box = GetEditBox(3)) box->SetActive(true, false);
            return;
        case CLUB_PAGE_MEMBERS:
        case CLUB_PAGE_APPLICANTS: {
            const int32_t row = RowAt(lx, ly);
            if (row < 0) return;
            const int32_t size =
                int32_t(m_subTab == CLUB_PAGE_MEMBERS ? m_members.size() : m_applicants.size());
            const int32_t index = m_scrollTop + row;
            // Below the last entry there is nothing to choose; a click there clears the choice.
            if (index >= size) {
                ChooseRow(-1);
                return;
            }
            ChooseRow(index);
            // The row is chosen first, since the popup's entries act on it. Other members can
            // choose rows but get no popup.
            if (button == 1 && (master || IsSubLeader())) OpenPopup(x, y);
            return;
        }
        case CLUB_PAGE_POWER:
            if (!master) return;
            for (int column = 0; column < 2; ++column)
                for (int row = 0; row < 4; ++row) {
                    const int32_t left = column == 0 ? kCheckLeftX : kCheckRightX;
                    if (lx >= left && lx < left + kCheckSize && ly >= kClubBaseCheckY[row] &&
                        ly < kClubBaseCheckY[row] + kCheckSize) {
                        // Flips one bit of the edited copy. Nothing is sent until confirm, and
                        // SetSubPage makes that button live or dead to match.
                        m_editedFlags ^= kPowerBits[column][row];
                        SetSubPage();
                        return;
                    }
                }
            return;
        case CLUB_PAGE_NOTICE:
            if ((master || HasPermission(kFlagWrite)) && (m_permissions & kClubBitNotice) &&
                kNoticeArea.Contains(lx, ly))
                if (CEditBox* box = GetEditBox(4)) box->SetActive(true, false);
            return;
        default:
            return;
    }
}

bool CClubBaseWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnMouseDown(button, x, y, control);
    // Marks the entry under the press, so it is highlighted even if the pointer has not moved
    // since the popup opened.
    if (m_state == CLUB_STATE_MEMBER && m_popupOpen) m_popupEntry = PopupEntryAt(x - m_x, y - m_y);
    return CBaseWindow::OnMouseDown(button, x, y, nullptr);
}

bool CClubBaseWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && m_popupOpen) m_popupEntry = PopupEntryAt(x - m_x, y - m_y);
    // Brings the rectangle up to date before HitTest, so a window that has just moved is not
    // tested at its old place.
    UpdateRect();
    if (IsDrawOn() && HitTest(x, y)) m_movedOver = 1;
    return CBaseWindow::OnMouseMove(button, x, y, control);
}

void CClubBaseWindow::FreeUnderMovedPointer() {
    // The pointer moved over the docked window frees it, but not the pointer
    // that comes to its detach buttons to press them. Only a move does: shown
    // under the resting pointer (as its side button's menu, its edge beside
    // the button), it stays docked, and Escape passes it by.
    const int32_t mouseX = WindowMouseX(), mouseY = WindowMouseY();
    // Leaving the window forgets the move, so coming back has to be a new one.
    if (!HitTest(mouseX, mouseY)) m_movedOver = 0;
    if (!m_movedOver || GetStateValue() != WINDOW_STATE_DOCKED) return;
    CScrollBar* scroll = m_scrollBar.GetAs<CScrollBar>();
    // While a part of the scroll bar is held down the window stays as it is.
    if (scroll && scroll->GetPressedButton() >= 0) return;
    // The cursor holds the window (or its control) under the pointer; any
    // other window held, or an item carried, keeps it docked.
    ICursorObject* pointer = WindowCursor();
    CBaseWindow* pinned = GetPinnedWindow(pointer);
    if (!pointer || (pointer->GetHeldObject() && !(pinned && (pinned == this || pinned->IsChildOf(this)))))
        return;
    for (const char* name : {kDetach, kDetached})
        if (CButton* button = GetButton(name);
            button && button->IsDrawOn() && IsClickOn(button, mouseX, mouseY))
            return;
    SetStateValue(WINDOW_STATE_FREE);
}

bool CClubBaseWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control || m_state != CLUB_STATE_MEMBER) return CBaseWindow::OnDoubleClick(button, x, y, control);
    // A double click elsewhere is left to the windows below and the field.
    UpdateRect();
    // Off the window the double click is passed on; on it the method ends with false, even when no
    // row was hit, so it goes no further.
    if (!IsDrawOn() || !HitTest(x, y)) return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    const int32_t row = RowAt(x - m_x, y - m_y);
    if (row >= 0 && m_subTab == CLUB_PAGE_MEMBERS && m_scrollTop + row < int32_t(m_members.size())) {
        const ClubMember& m = m_members[size_t(m_scrollTop + row)];
        // A chat opens for a member who is online; an applicant's row keeps no such mark, so his
        // is tried regardless.
        if (m.online) OpenMemberChat(m.name);
    } else if (row >= 0 && m_subTab == CLUB_PAGE_APPLICANTS &&
               m_scrollTop + row < int32_t(m_applicants.size())) {
        OpenMemberChat(m_applicants[size_t(m_scrollTop + row)].name);
    }
    return false;
}

// Sends nothing itself. The answer comes back to this window's port under CLUB_BOX_LEAVE, and
// ProcessMessages acts on it.
void CClubBaseWindow::AskLeave() {
    if (CMessageBox* box = m_questions.Keep(
            AskCommunityQuestion(this, GetTableText(kClubBaseTexts, kRowLeave), GetPort(), CLUB_BOX_LEAVE))) {
        box->SetPosition(g_config.m_screenWidth / 2 - box->BackgroundWidth() / 2,
                         g_config.m_screenHeight / 2 - 100);
        HoldWhileAsking(this, box, {GetButton(kClubBaseClose)});
    }
}

// Here true means the click was not for this window and false that it has been used.
bool CClubBaseWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click beside the window is left to the windows below it (and to
        // the field).
        UpdateRect();
        if (!HitTest(x, y)) return true;
        if (m_state == CLUB_STATE_MEMBER && IsInputOn()) ClickPage(button, x, y);
        return false;
    }
    // A control that was hit with another button, missed, or has no input deals with the event
    // itself.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    CGameSession& session = GameSession();
    // Number 0 means no club, so each request below is held back for it.
    const uint8_t club = m_clubNumber;
    if (is(kClubBaseClose)) {
        Hide();
        SetActive(false, false);
    } else if (is(kDetach)) {
        if (GetStateValue() == WINDOW_STATE_DOCKED) SetStateValue(WINDOW_STATE_DETACHED);
    } else if (is(kDetached)) {
        if (GetStateValue() == WINDOW_STATE_DETACHED) SetStateValue(WINDOW_STATE_DOCKED);
    } else if (is(kClubBaseOk)) {
        SendSettings();
    } else if (is(kSend)) {
        // The right is asked once more: it lapses when the master comes online, which may be after
        // the button was shown.
        if (!IsMaster() && !HasPermission(kFlagWrite)) return false;
        CEditBox* box = GetEditBox(4);
        if (box) {
            box->SetActive(false, true);
            box->Hide();
            const char* text = box->GetCurrentText();
            if (text && text[0] && club != 0) session.SendClubNotice(club, 1, text);
            // The box is emptied after sending, since text is its current content and must still
            // be there for the request.
            box->SetText("");
        }
    } else if (is(kConfirm)) {
        if (!IsMaster()) return false;
        if (club != 0) session.SendClubPermissions(club, 1, m_editedFlags);
        // Takes the new flags as in force without waiting for an answer. With both words equal
        // again, SetSubPage finds nothing to confirm and switches the button off.
        m_myFlags = m_editedFlags;
        m_flagLock = 0;
        SetSubPage();
    } else if (is(kSecession)) {
        AskLeave();
    } else if (is(kCancelJoin)) {
        if (club != 0) session.SendClubCommand6(club, m_clubName, OwnName());
    } else if (is(kRequestSecession)) {
        if (club != 0) {
            // A count of 0 sends the command that the final dissolution button also uses;
            // otherwise the request goes out with the second name.
            if (m_countFigure == 0)
                session.SendClubCommand2(club);
            else
                session.SendClubCommand6(club, m_clubName, m_secondName);
        }
    } else if (is(kCancelSecession)) {
        if (club != 0) session.SendClubCommand13(club, 3);
    } else if (is(kRequestDissolution)) {
        if (club != 0) session.SendClubCommand11(club, 1);
    } else if (is(kCancelDissolution)) {
        if (club != 0 && (m_dissolutionMarker || m_voteMarker))
            session.SendClubCommand13(club, m_dissolutionMarker ? 2 : 1);
    } else if (is(kDissolutionOk)) {
        if (club != 0) session.SendClubCommand12(club, 1);
    } else if (is(kClubDissolution)) {
        if (club != 0) session.SendClubCommand2(club);
    } else {
        // What is left are the tabs. A main tab leads to its first page, a page tab finds its main
        // tab through kPageTab, and any other control gets its event back.
        int32_t mainTab = -1, page = -1;
        for (int i = 0; i < 4; ++i)
            if (is(kMainTabs[i])) mainTab = i, page = kMainTabFirstPage[i];
        for (int i = 0; i < CLUB_PAGE_COUNT; ++i)
            if (is(kSubTabs[i])) mainTab = kPageTab[i], page = i;
        if (page < 0) return control->OnControlEvent(button, x, y, nullptr);
        const bool changed = page != m_subTab;
        // HidePageControls keeps the row and scroll place between the two list pages, so they are
        // dropped here; otherwise the third member's row would carry over to the third applicant.
        if (changed) {
            ChooseRow(-1);
            m_popupOpen = 0;
            m_scrollTop = 0;
        }
        SetPage(mainTab, page);
        SetPosition(m_x, m_y);
        // Opening the page counts as reading it: the server gets the number of the flag that is
        // done with. HasRight and not HasPermission, as notices are read while the master is
        // online too.
        if (page == CLUB_PAGE_NOTICE && HasRight(kFlagNotice)) {
            if (club != 0) session.SendClubCommand14(club, 4);
            StopBlink();
        } else if (page == CLUB_PAGE_LOG && HasRight(kFlagLog)) {
            if (club != 0) session.SendClubCommand14(club, 5);
        } else {
            AcknowledgeNotice(m_mainTab, m_subTab);
        }
    }
    return false;
}

bool CClubBaseWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Takes ownership at once, so the message is freed on each way out of the switch.
        const std::unique_ptr<CMsg> owned(msg);
        CMsgData* payload = msg->m_pPayload.get();
        switch (msg->m_eventId) {
            case MESSAGE_BOX_ANSWER:
                // Zero is the answer that declines. A club that has gone in the meantime also ends
                // it here.
                if (msg->m_extra == 0 || m_clubNumber == 0) break;
                if (msg->m_senderId == CLUB_BOX_LEAVE) {
                    GameSession().SendClubCommand6(m_clubNumber, m_clubName, OwnName());
                } else if (msg->m_senderId == CLUB_BOX_EXPEL) {
                    // The member the question named, while still in the club.
                    auto* named = dynamic_cast<CMsgText*>(msg->m_pParameter.get());
                    const std::string name = named ? named->m_text : std::string();
                    if (name.empty() || MemberIndex(name) < 0) break;
                    GameSession().SendClubCommand6(m_clubNumber, m_clubName, name.c_str());
                    // Online the server's message takes the member off the list; without one it
                    // has to be done here.
                    if (!Online()) RemoveMemberByName(name.c_str());
                }
                break;
            case MSG_CLUB_REMOVED:
                if (auto* removed = ReadRecord<CClubRemovedMsg>(payload)) {
                    // The name fills a fixed field of the record and is ended before it is used as
                    // a string; the other messages get the same treatment.
                    ClubBaseTerminate(removed->m_name);
                    OnClubRemoved(removed->m_name);
                }
                break;
            case MSG_CLUB_REMOVE_MEMBER:
                if (auto* gone = ReadRecord<CWindowNameMsg>(payload)) {
                    ClubBaseTerminate(gone->m_name);
                    RemoveMemberByName(gone->m_name);
                }
                break;
            case MSG_CLUB_NOTICE_LIST:
                if (auto* list = ReadRecord<CDatedLinesMsg>(payload)) {
                    for (CDatedLine& line : list->m_lines) ClubBaseTerminate(line.m_text);
                    FormatNotice(list->m_kind, list->m_lines);
                }
                break;
            case MSG_CLUB_TEXT:
                if (auto* text = ReadRecord<CClubTextMsg>(payload)) {
                    ClubBaseTerminate(text->m_text);
                    SetClubText(text->m_kind, text->m_text);
                }
                break;
            case MSG_CLUB_MEMBER_VALUE:
                if (auto* value = ReadRecord<CClubMemberValueMsg>(payload)) {
                    ClubBaseTerminate(value->m_name);
                    UpdateMemberValue(value->m_name, value->m_a, value->m_b, value->m_c);
                }
                break;
            default:
                break;
        }
    }
    return true;
}

bool CClubBaseWindow::Update() {
    // The base update may bring this window to its end; after that no member may be touched, and
    // the weak reference is how it shows.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !IsUpdateOn()) return true;
    FreeUnderMovedPointer();
    if (m_state != CLUB_STATE_MEMBER) return true;
    if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>(); bar && bar->IsDrawOn())
        m_scrollTop = std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, std::max(m_scrollMax, 0));
    const bool editor = !Online() || m_myGrade == CLUB_GRADE_MASTER;
    if (m_subTab == CLUB_PAGE_GENERAL &&
        (editor || (!m_masterOnline && (Flag(m_myFlags, kFlagLevels) || Flag(m_myFlags, kFlagHomepage)))))
        StoreEdits();
    if (m_subTab == CLUB_PAGE_INTRO && (editor || HasPermission(kFlagIntro))) StoreEdits();
    // Having the page open is enough to stop the blinking; no click is needed.
    if ((m_subTab == CLUB_PAGE_NOTICE && (!Online() || (editor && Flag(m_myFlags, kFlagNotice)))) ||
        (m_subTab == CLUB_PAGE_APPLICANTS && (!Online() || (editor && Flag(m_myFlags, kFlagApplicant)))))
        StopBlink();
    // The target's grade or the club's permissions may have changed under an open popup, so a
    // highlight that no longer holds is dropped.
    if (m_popupOpen && m_popupEntry >= 0 && !IsPopupEntryAllowed(m_popupEntry)) m_popupEntry = -1;
    ICursorObject* cursor = WindowCursor();
    if (cursor && m_subTab == CLUB_PAGE_GENERAL && HitTest(WindowMouseX(), WindowMouseY())) {
        const int32_t lx = WindowMouseX() - m_x, ly = WindowMouseY() - m_y;
        // The thin progress bar shows its figure in place of a field's tip.
        if (kProgressBar.Contains(lx, ly)) {
            cursor->SetText(m_progressText.c_str(), kWhite);
        } else {
            for (int i = 0; i < 5; ++i)
                if (kFieldTips[i].Contains(lx, ly))
                    cursor->SetText(GetTableText(kClubBaseTexts, kFieldTipRows[i]), kWhite);
        }
    }
    return true;
}

// ---- Drawing ----

void CClubBaseWindow::Text(int32_t x, int32_t y, const char* text, uint32_t colour) {
    // Places are counted from the window's corner, like the constants above. An empty or null text
    // draws nothing, so callers need not test it.
    if (g_pTextRenderer && g_pDirectDraw && text && text[0])
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), m_x + x, m_y + y, text, kClubBaseFont,
                                    colour, kClubBaseShadow, true);
}

bool CClubBaseWindow::Draw() {
    if (!IsDrawOn()) return true;
    // As in Update, drawing the children may end this window, so its members are read or restored
    // afterwards just if it still exists.
    CWeakRef self(this);
    // The frame under everything, then the page, then the controls.
    if (CAniObject* frame = GetAniObject()) DrawCommunityImage(frame, m_x, m_y);
    const bool noImage = m_noImageDraw;
    // The frame has been drawn already; without this the base class would paint it again over the
    // page. The earlier value is put back once the controls are drawn.
    m_noImageDraw = 1;
    if (m_state != CLUB_STATE_MEMBER) {
        Text(kClubBaseTextX, kClubBaseTextY, m_statusLine.c_str());
        CBaseWindow::Draw();
        if (self) m_noImageDraw = noImage;
        return true;
    }
    switch (m_subTab) {
        case CLUB_PAGE_GENERAL:
            DrawGeneral();
            break;
        case CLUB_PAGE_INTRO:
            // The introduction's box shows it, in its lines, where it is drawn.
            if (const CEditBox* box = GetEditBox(3); !box || !box->IsDrawOn())
                DrawTextPage(ClubTextMarkup(m_introduction.c_str(), true, CLUB_PAGE_TEXT_SIZE));
            break;
        case CLUB_PAGE_MEMBERS:
            DrawMembers();
            break;
        case CLUB_PAGE_APPLICANTS:
            DrawApplicants();
            break;
        case CLUB_PAGE_POWER:
            DrawPower();
            break;
        case CLUB_PAGE_NOTICE:
            DrawTextPage(m_notice);
            break;
        case CLUB_PAGE_LOG:
            DrawTextPage(m_log);
            break;
        default:
            DrawTextPage(FurtherText());
            break;
    }
    CBaseWindow::Draw();
    if (!self) return true;
    m_noImageDraw = noImage;
    // Drawn after the controls, so the popup lies on top of them.
    if (m_popupOpen) DrawPopup();
    return true;
}

void CClubBaseWindow::DrawGeneral() {
    Text(kClubBaseTextX, kProgressBar.top - 4, m_clubName, kClubBaseGold);
    if (m_bars[0]) DrawCommunityImage(m_bars[0].get(), m_x + kProgressBar.left, m_y + kProgressBar.top);
    if (m_bars[1] && m_progress > 0) {
        // The fill, cut to the progress.
        const int32_t width =
            (kProgressBar.right - kProgressBar.left) * int32_t(std::min<uint32_t>(m_progress, 100)) / 100;
        // The fill is laid down in steps of 2 pixels. At 50 percent the width is 199 * 50 / 100 =
        // 99, which gives 50 pieces from 0 to 98; a progress above 100 is held to the full bar.
        for (int32_t x = 0; x < width; x += 2)
            DrawCommunityImage(m_bars[1].get(), m_x + kProgressBar.left + x, m_y + kProgressBar.top);
    }
    char line[64];
    std::snprintf(line, sizeof line, "%u", m_clubLevel);
    Text(kClubBaseTextX, 88, line);
    Text(112, 88, m_progressText.c_str());
    std::snprintf(line, sizeof line, "%u", m_clubPoints);
    Text(200, 88, line);
    // A box that is drawn shows its own text; writing the stored value as well would print it
    // twice.
    if (!GetEditBox(0) || !GetEditBox(0)->IsDrawOn()) {
        Text(kMinField.left + 30, kMinField.top + 3, m_minLevel.c_str());
        Text(kMaxField.left + 30, kMaxField.top + 3, m_maxLevel.c_str());
        Text(kHomepageField.left + 4, kHomepageField.top + 3, m_homepage.c_str());
    }
    Text(
        kClubBaseTextX, 182,
        FormatTableText(GetTableText(kClubBaseTexts, kRowLevelRange), {m_percentage, m_countFigure}).c_str());
    Text(kClubBaseTextX, 200, m_thirdText);
    if (m_emblem != 0 && m_mark)
        DrawCommunityImage(m_mark.get(), m_x + kEmblemSquare.left, m_y + kEmblemSquare.top);
}

void CClubBaseWindow::DrawMembers() {
    for (int32_t row = 0; row < CLUB_MEMBER_ROWS; ++row) {
        const int32_t index = m_scrollTop + row;
        if (index < 0 || index >= int32_t(m_members.size())) break;
        const ClubMember& m = m_members[size_t(index)];
        const int32_t top = kMemberTop + kMemberStep * row;
        if (index == m_selected && m_popups[2])
            DrawCommunityImage(m_popups[2].get(), m_x + kRowLeft, m_y + top);
        char order[16];
        const char* first = order;
        // A number from 1 to 999 is printed as it is, say 12. Above that the master and sub
        // leaders get the name of their rank and others an empty column, which the test after it
        // sees to.
        if (m.order == 0 || m.order > 999)
            first = GetTableText(kClubBaseTexts, m.grade == CLUB_GRADE_MASTER ? kRowMaster : kRowSubLeader);
        else
            std::snprintf(order, sizeof order, "%u", m.order);
        if (m.order > 999 && m.grade != CLUB_GRADE_MASTER && m.grade != CLUB_GRADE_SUB_LEADER) first = "";
        Text(kRowLeft + 4, top + 8, first);
        if (m_face) {
            // One picture object serves all rows, so its motion and direction must be set before
            // each drawing. Direction 2 is the face of a member online, 0 of one offline.
            m_face->SetMotion(uint8_t(m.charType));
            m_face->SetDirection(m.online ? 2 : 0);
            DrawCommunityImage(m_face.get(), m_x + kRowLeft + 70, m_y + top + 2);
        }
        Text(kRowLeft + 100, top + 2, m.name, m.online ? kWhite : kClubBaseGrey);
        if (m.nickname[0]) Text(kRowLeft + 100, top + 16, m.nickname, kClubBaseGold);
        char figures[32];
        std::snprintf(figures, sizeof figures, "%u", unsigned(m.level));
        Text(kRowLeft + 210, top + 8, figures);
        std::snprintf(figures, sizeof figures, "%u", unsigned(m.points));
        Text(kRowLeft + 250, top + 8, figures);
    }
}

void CClubBaseWindow::DrawApplicants() {
    for (int32_t row = 0; row < CLUB_APPLICANT_ROWS; ++row) {
        const int32_t index = m_scrollTop + row;
        if (index >= int32_t(m_applicants.size())) break;
        const ClubApplicant& a = m_applicants[size_t(index)];
        // The contents sit a pixel below the row's edge; the highlight takes that pixel back, so
        // it covers the area RowAt tests.
        const int32_t top = kApplicantTop + 1 + kApplicantStep * row;
        if (index == m_selected && m_popups[2])
            DrawCommunityImage(m_popups[2].get(), m_x + kApplicantLeft, m_y + top - 1);
        if (m_face) {
            m_face->SetMotion(uint8_t(a.charType));
            m_face->SetDirection(2);
            DrawCommunityImage(m_face.get(), m_x + kApplicantLeft + 4, m_y + top);
        }
        Text(kApplicantLeft + 34, top + 2, a.name);
        char level[16];
        std::snprintf(level, sizeof level, "%u", unsigned(a.level));
        Text(kApplicantLeft + 180, top + 2, level);
        Text(kApplicantLeft + 230, top + 2, a.date);
    }
}

void CClubBaseWindow::DrawPower() {
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 4; ++row) {
            // Shows the edited flags, not those in force, so a tick is seen before it is
            // confirmed.
            const bool on = (m_editedFlags & kPowerBits[column][row]) != 0;
            const int32_t left = column == 0 ? kCheckLeftX : kCheckRightX;
            if (m_checks[on ? 1 : 0])
                DrawCommunityImage(m_checks[on ? 1 : 0].get(), m_x + left, m_y + kClubBaseCheckY[row]);
        }
}

void CClubBaseWindow::DrawTextPage(const std::string& text) {
    CTextLineBuffer lines;
    // Width and number of lines must be chosen as in SetSubPage, which sets the scroll range from
    // the same values; otherwise the last lines could not be reached or the page would scroll past
    // its end.
    int32_t width = kPageGeometry[2];
    if (m_subTab == CLUB_PAGE_LOG) width = kPageGeometry[3];
    if (m_subTab >= CLUB_PAGE_SECESSION) width = kPageGeometry[4];
    const bool writes = m_subTab == CLUB_PAGE_NOTICE && (IsMaster() || HasPermission(kFlagWrite));
    const int32_t shown = writes ? kNoticeLinesWriting : kTextLines;
    lines.DrawLines(m_scrollTop, m_x + kClubBaseTextX, m_y + kClubBaseTextY, width, shown, text.c_str(), 0,
                    true, kClubBaseFont, 0);
    char count[16];
    // The count covers the whole text, not just the lines in view.
    std::snprintf(count, sizeof count, "%d", lines.CountLines(text.c_str(), width, true));
    Text(kRowRight - 20, kSubTabY + 2, count, kClubBaseGrey);
}

void CClubBaseWindow::DrawPopup() {
    const bool members = m_subTab == CLUB_PAGE_MEMBERS;
    // A right may go while the popup is open: for a member online it is drawn for a sub leader, or
    // with one of the flags 16 to 19 while the master is away.
    if (members && Online() && m_myGrade != CLUB_GRADE_MASTER &&
        !(!m_masterOnline && (Flag(m_myFlags, 16) || Flag(m_myFlags, 17) || Flag(m_myFlags, 18) ||
                              Flag(m_myFlags, kFlagApplicants))) &&
        !IsSubLeader())
        return;
    CAniObject* frame = m_popups[members ? 0 : 1].get();
    if (frame) DrawCommunityImage(frame, m_x + m_popupX, m_y + m_popupY);
    const int32_t entries = members ? CLUB_MEMBER_POPUP_ENTRIES : CLUB_APPLICANT_POPUP_ENTRIES;
    for (int32_t e = 0; e < entries; ++e) {
        const int32_t top = m_popupY + kPopupRowTop + kPopupRowHeight * e;
        const bool allowed = IsPopupEntryAllowed(e);
        // The highlight needs an allowed entry; one that is not allowed stays grey under the
        // pointer.
        if (e == m_popupEntry && allowed && m_popups[2])
            DrawCommunityImage(m_popups[2].get(), m_x + m_popupX + kPopupSide, m_y + top);
        Text(m_popupX + kPopupSide + 4, top + 1,
             GetTableText(kClubBaseTexts, members ? kMemberPopupRows[e] : kApplicantPopupRows[e]),
             allowed ? kWhite : kClubBaseGrey);
    }
}
