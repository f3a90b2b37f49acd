/*
 * Shows the storage a club shares: a sorted, scrolled list of items, the club's money and a dated
 * log. Messages read from the window's port fill the list, and each change to it passes through
 * AfterListChange, which corrects the scroll range, closes the menus and sorts again. Depositing,
 * withdrawing, moving money and changing who may take an item go out as session requests naming
 * the NPC and the club, and the answers return through the port. Entries are known by their slot,
 * since sorting and scrolling change their place. Hiding the window ends the visit to the NPC, so
 * requests belong between its start and Hide.
 */
#include "windows/community/club_deposit_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/message.h"
#include "core/util.h"
#include "data/item_table_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/community/club_base_window.h"
#include "windows/community/club_grade_input.h"
#include "windows/community/club_rules.h"
#include "windows/community/community_images.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kClubDepositImage[] = "Club_Deposit_Win";
constexpr char kMoneyInputName[] = "CLUB_DEPOSIT_WIN_GOLD_EDIT";
constexpr int kClubDepositTexts = 14;
constexpr int kCloseTipRow = 2, kSortTipRows[CLUB_DEPOSIT_SORT_MODES] = {379, 380, 381, 382, 383};
constexpr int kDropDownTipRow = 441, kDepositorRow = 447;
// In the order of the menu entries, which is also the order of the cases in ChooseMenu. Rows 442,
// 570 and 444 are the ones ClubDepositLimitRow gives for the matching limits, so a choice and the
// list's limit column read alike.
constexpr int kMenuRows[CLUB_DEPOSIT_MENU_ENTRIES] = {442, 570, 443, 444};
constexpr int32_t kClubDepositWidth = 356, kClubDepositHeight = 334;
constexpr int32_t kClubDepositRowHeight = 25;
constexpr int32_t kDropDownX = 320, kDropDownY = 52;
constexpr int32_t kMoneyInX = 197, kMoneyOutX = 271, kMoneyButtonY = 204;
// The last two modes have the same x, so only one of their buttons may be shown at a time: Create
// hides the button of mode 4 and SetSortMode swaps the two.
constexpr int32_t kSortX[CLUB_DEPOSIT_SORT_MODES] = {138, 184, 230, 276, 276}, kSortY = 25;
constexpr uint8_t kSortFrames[CLUB_DEPOSIT_SORT_MODES] = {1, 2, 3, 5, 6};
constexpr int32_t kClubDepositCloseX = 327, kClubDepositCloseY = 4;
// Measured from the window's corner, as all places here are; PlaceControls adds the window's
// position.
constexpr WindowRect kItemTrack{339, 41, 350, 202}, kLogTrack{339, 249, 350, 323};
constexpr WindowRect kListArea{6, 49, 193, 195};
// Each row draws inside its own band of the list (from y 49, 25 high), beside
// its drop-down button (from y 52).
constexpr int32_t kNameCentre = 113, kNameY = 54, kIconX = 18, kIconY = 58;
constexpr int32_t kCountCentre = 225, kLimitCentre = 289, kValueY = 53;
constexpr int32_t kClubDepositMenuWidth = 88, kMenuX = 261, kMenuY = 65, kMenuEntryX = 266, kMenuEntryY = 68,
                  kMenuStep = 16;
constexpr int32_t kMoneyRight = 155, kMoneyY = 207;
// The 54 columns serve both the line count in FormatDepositLogLine and the drawing in Draw. If the
// two differed, the scroll range would not fit the wrapped text.
constexpr int32_t kLogX = 8, kLogY = 253, kLogColumns = 54, kLogLines = 5, kLogSpacing = 14;
constexpr int kNameBytes = 24;
constexpr int32_t kClubDepositCharWidth = 6;
constexpr uint8_t kCloseFrame = 1;

// -1, 0 or 1 as a is below, equal to or above b.
template <class T>
int ClubDepositCompare(T a, T b) {
    // Needs only operator<, and compares instead of subtracting because the difference of two
    // unsigned values would wrap.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Refreshes the rectangle first, as the size is taken from it. A window 200 wide on a screen 800
// wide lands at x 300.
void CentreRectOnScreen(CBaseWindow* window) {
    window->UpdateRect();
    const WindowRect& r = window->GetRect();
    const CDisplaySettings& screen = GetDisplaySettings();
    window->SetPosition((screen.screenWidth - (r.right - r.left)) / 2,
                        (screen.screenHeight - (r.bottom - r.top)) / 2);
}

}  // namespace

// Collects what ClubDepositPermissions needs to know about the player. Without the club window or
// a player name it returns false and leaves the viewer untouched.
bool CClubDepositWin::FindViewer(ClubDepositViewer& viewer) const {
    CClubBaseWindow* club = FindClubBaseWindow();
    const char* name = PlayerCharacterName();
    if (!club || !name || !name[0]) return false;
    viewer.master = club->IsMaster();
    viewer.grade = club->GetMyGrade();
    viewer.name = name;
    viewer.orderKey = club->FindMemberKey(name);
    return true;
}

// ---- The rules ----

void ClubDepositPermissions(const ClubDepositViewer& viewer, const std::string& depositor, int32_t gradeLimit,
                            uint8_t* own, uint8_t* takeable) {
    *own = *takeable = 0;
    // The master and the depositor may both take the item and change its limit, whatever the limit
    // says. The test for an empty name keeps a nameless viewer from matching an entry without a
    // depositor.
    if (viewer.master || (!viewer.name.empty() && depositor == viewer.name)) *own = *takeable = 1;
    const bool master = viewer.grade == CLUB_GRADE_MASTER, sub = viewer.grade == CLUB_GRADE_SUB_LEADER;
    bool byLimit = false;
    // The named limits are compared first; what is left above 0 is a number held against the
    // viewer's order key. With limit 5, key 3 passes and key 7 fails; key 0 stands for no key and
    // fails too, while a sub-leader passes at any such number. A value that is neither named nor
    // above 0 lets nobody in by limit.
    if (gradeLimit == CLUB_DEPOSIT_EVERY_MEMBER)
        byLimit = true;
    else if (gradeLimit == CLUB_DEPOSIT_MASTER_AND_SUB)
        byLimit = master || sub;
    else if (gradeLimit == CLUB_DEPOSIT_MASTER_ONLY)
        byLimit = master;
    else if (gradeLimit > 0)
        byLimit = sub || (viewer.orderKey != 0 && viewer.orderKey <= uint32_t(gradeLimit));
    // Passing the limit allows taking only. The own flag stays as it was, so no drop-down button
    // appears for such a viewer.
    if (byLimit) *takeable = 1;
}

// The order SortItems hands to std::stable_sort, so it must stay a strict one: for two equal
// entries it has to return false both ways round.
bool ClubDepositEntryBefore(const ClubDepositEntry& a, const ClubDepositEntry& b, uint8_t mode) {
    // Compares the stored value alone, smallest first, and so comes before the icons are looked
    // at.
    if (mode == 2) return a.valueB < b.valueB;
    const CItemIcon* x = a.icon.get();
    const CItemIcon* y = b.icon.get();
    if (!x || !y) return x && !y;  // empty entries last
    int c = 0;
    switch (mode) {
        // Items that have byte 41 come first, then the larger byte 41, then the larger byte 6.
        // Swapping the arguments of the comparison is what makes it descend: 4, 9 and 1 become 9,
        // 4, 1.
        case 0:
            if (x->HasByte41() != y->HasByte41()) return x->HasByte41();
            if ((c = ClubDepositCompare(y->GetByte41(), x->GetByte41())) != 0) return c < 0;
            if ((c = ClubDepositCompare(y->GetByte6(), x->GetByte6())) != 0) return c < 0;
            break;
        // The mirror of mode 0: items without byte 41 first, then both bytes ascending. Only the
        // tie-break on the item row below keeps its direction.
        case 1:
            if (x->HasByte41() != y->HasByte41()) return y->HasByte41();
            if ((c = ClubDepositCompare(x->GetByte41(), y->GetByte41())) != 0) return c < 0;
            if ((c = ClubDepositCompare(x->GetByte6(), y->GetByte6())) != 0) return c < 0;
            break;
        // Modes 3 and 4 use the same value, ascending here and descending in the next case, which
        // is why their buttons can take turns in one place.
        case 3:
            if ((c = ClubDepositCompare(x->GetDword10(), y->GetDword10())) != 0) return c < 0;
            break;
        case 4:
            if ((c = ClubDepositCompare(y->GetDword10(), x->GetDword10())) != 0) return c < 0;
            break;
        // An unknown mode calls all pairs equal, and the stable sort then leaves those entries as
        // they stand.
        default:
            return false;
    }
    return x->GetItemRow() < y->GetItemRow();
}

// Gives the text row for a limit. Row 445 is for every value that is not one of the named limits;
// Draw puts the number into it when the limit is above 0.
int ClubDepositLimitRow(int32_t gradeLimit) {
    if (gradeLimit == CLUB_DEPOSIT_EVERY_MEMBER) return 444;
    if (gradeLimit == CLUB_DEPOSIT_MASTER_AND_SUB) return 570;
    if (gradeLimit == CLUB_DEPOSIT_MASTER_ONLY) return 442;
    return 445;
}

// Joins the lines into one text, each as date stamp, text and then the two characters backslash
// and n, not a line feed. strnlen stops at the end of the array, so a text that fills it without a
// terminator is not read past its end.
std::string FormatDepositLog(const std::vector<CDatedLine>& lines) {
    std::string text;
    for (const CDatedLine& line : lines)
        text += ClubDateStamp(line.m_date) +
                std::string(line.m_text, strnlen(line.m_text, sizeof line.m_text)) + "\\n";
    return text;
}

// ---- The window ----

CClubDepositWin::CClubDepositWin() {
    // Named with its class because a virtual call made during construction could not reach a
    // derived class anyway; the destructor does the same with Release.
    CClubDepositWin::Create();
}

CClubDepositWin::~CClubDepositWin() {
    CClubDepositWin::Release();
}

// Builds the children once and leaves the window hidden. The references are filled before
// SetPosition at the end, since that is what moves the controls to their places.
bool CClubDepositWin::Create() {
    CBaseWindow::Create();
    MakeCommunityWindowPicture(this, CLUB_DEPOSIT_WINDOW_NAME, kClubDepositImage, 0);
    SetKindId(0);
    m_draggable = 1;
    // Items from the bag are dropped on it.
    m_pickable = 1;
    // Written straight to the member: the buttons that SetSortMode would swap are made further
    // down.
    m_sortMode = CLUB_DEPOSIT_DEFAULT_SORT;
    m_clubMoney = 0;
    m_menuOpen = 0;
    m_menuChoice = -1;
    const uint32_t image = FindAniByName(kClubDepositImage), deposit = FindAniByName("DepositWindow"),
                   inventory = FindAniByName("Inventory_Image"), icons = FindAniByName("CommonIcons");
    // One button for each row in view, not for each item. They share a name, so OnControlEvent
    // tells them apart by pointer, and Draw decides which are shown.
    for (int32_t i = 0; i < CLUB_DEPOSIT_ROWS; ++i) {
        CButton* b = MakeChildButton("CLUB_DEPOSIT_WIN_DROP_DOWN_BTN", this, image, 2);
        if (b) {
            b->SetKindId(uint32_t(i));
            b->SetToolTip(true, GetTableText(kClubDepositTexts, kDropDownTipRow), WINDOW_TOOLTIP_PARAM);
            b->Hide();
        }
        m_dropDown[i].Assign(b);
    }
    m_moneyIn.Assign(MakeChildButton("CLUB_DEPOSIT_SEED01_BUTTON", this, deposit, 1));
    m_moneyOut.Assign(MakeChildButton("CLUB_DEPOSIT_SEED02_BUTTON", this, deposit, 2));
    for (int32_t i = 0; i < CLUB_DEPOSIT_SORT_MODES; ++i) {
        CButton* b = MakeChildButton("CLUB_DEPOSIT_SORT_BUTTON", this, inventory, kSortFrames[i]);
        if (b) {
            b->SetKindId(uint32_t(i));
            b->SetToolTip(true, GetTableText(kClubDepositTexts, kSortTipRows[i]), WINDOW_TOOLTIP_PARAM);
        }
        m_sort[i].Assign(b);
    }
    // Its place is shared with button 3, which is the one seen first.
    if (CButton* b = GetSortButton(4)) b->Hide();
    m_close.Assign(MakeChildButton("CLUB_DEPOSIT_CLOSE_BUTTON", this, icons, kCloseFrame));
    if (CButton* b = m_close.GetAs<CButton>())
        b->SetToolTip(true, GetTableText(kClubDepositTexts, kCloseTipRow), WINDOW_TOOLTIP_PARAM);
    // Both bars use the same names for themselves and their parts; only the two members below tell
    // the item bar from the log bar.
    const ScrollBarPartNames parts{"CLUB_DEPOSIT_SCROLL_BUTTON_UP", "CLUB_DEPOSIT_SCROLL_BUTTON_DN",
                                   "CLUB_DEPOSIT_SCROLL_BUTTON_DRAG"};
    m_itemScroll.Assign(MakeChildScrollBar(this, "CLUB_DEPOSIT_SCROLLBAR", parts));
    m_logScroll.Assign(MakeChildScrollBar(this, "CLUB_DEPOSIT_SCROLLBAR", parts));
    // Nothing can be scrolled until AfterListChange or FormatDepositLogLine sets a range.
    for (CScrollBar* bar : {GetItemScrollBar(), GetLogScrollBar()})
        if (bar) bar->SetMaximum(0);
    m_menuFrame = MakeCommunityImage(kClubDepositImage, 1, 2);
    m_menuHighlight = MakeCommunityImage(kClubDepositImage, 1, 0);
    auto* grade = new CClubGradeInputWin;
    AddChild(grade);
    m_gradeInput.Assign(grade);
    CMessageBox* info = MakeInfoBox(this);
    m_infoBox.Assign(info);
    auto* money = new CNumberInputWindow;
    money->SetName(kMoneyInputName);
    money->Hide();
    AddChild(money);
    m_moneyInput.Assign(money);
    // The base Hide is enough here, as the class's own also closes a visit and puts away the
    // dialogs of one. SetPosition follows once all children exist, because PlaceControls skips
    // those it cannot find.
    CBaseWindow::Hide();
    CClubDepositWin::SetPosition(0, 0);
    return true;
}

// The entries own their icons, so clearing the list destroys them before the base class releases
// the window. The steps taken here may be repeated, as clearing an empty list or resetting an
// empty pointer does nothing.
bool CClubDepositWin::Release() {
    m_entries.clear();
    m_logText.clear();
    m_menuFrame.reset();
    m_menuHighlight.reset();
    return CBaseWindow::Release();
}

int32_t CClubDepositWin::GetWidth() {
    return kClubDepositWidth;
}

int32_t CClubDepositWin::GetHeight() {
    return kClubDepositHeight;
}

// While there is no picture to measure, the fixed size is used. The right and bottom edges are
// inclusive: at x 100 the window reaches to 455.
bool CClubDepositWin::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + kClubDepositWidth - 1, m_y + kClubDepositHeight - 1};
    return true;
}

CScrollBar* CClubDepositWin::GetItemScrollBar() const {
    return m_itemScroll.GetAs<CScrollBar>();
}

CScrollBar* CClubDepositWin::GetLogScrollBar() const {
    return m_logScroll.GetAs<CScrollBar>();
}

// Gives null for a row outside the page as well as for a missing button, so callers test the
// result and not the row.
CButton* CClubDepositWin::GetDropDownButton(int32_t row) const {
    return row >= 0 && row < CLUB_DEPOSIT_ROWS ? m_dropDown[row].GetAs<CButton>() : nullptr;
}

CButton* CClubDepositWin::GetSortButton(int32_t mode) const {
    return mode >= 0 && mode < CLUB_DEPOSIT_SORT_MODES ? m_sort[mode].GetAs<CButton>() : nullptr;
}

CButton* CClubDepositWin::GetMoneyButton(bool out) const {
    return (out ? m_moneyOut : m_moneyIn).GetAs<CButton>();
}

CClubGradeInputWin* CClubDepositWin::GetGradeInput() const {
    return m_gradeInput.GetAs<CClubGradeInputWin>();
}

CNumberInputWindow* CClubDepositWin::GetMoneyInput() const {
    return m_moneyInput.GetAs<CNumberInputWindow>();
}

// The children hold screen positions of their own, so they have to be placed again with every
// move.
bool CClubDepositWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

// Adds the window's corner to the fixed offsets and skips missing controls. The drop-down button
// of row 2 sits at y 52 + 25 * 2 = 102 within the window.
void CClubDepositWin::PlaceControls() {
    const int32_t x = m_x, y = m_y;
    for (int32_t i = 0; i < CLUB_DEPOSIT_ROWS; ++i)
        if (CButton* b = GetDropDownButton(i))
            b->SetPosition(x + kDropDownX, y + kDropDownY + kClubDepositRowHeight * i);
    if (CButton* b = GetMoneyButton(false)) b->SetPosition(x + kMoneyInX, y + kMoneyButtonY);
    if (CButton* b = GetMoneyButton(true)) b->SetPosition(x + kMoneyOutX, y + kMoneyButtonY);
    for (int32_t i = 0; i < CLUB_DEPOSIT_SORT_MODES; ++i)
        if (CButton* b = GetSortButton(i)) b->SetPosition(x + kSortX[i], y + kSortY);
    if (CButton* b = m_close.GetAs<CButton>()) b->SetPosition(x + kClubDepositCloseX, y + kClubDepositCloseY);
    if (CScrollBar* bar = GetItemScrollBar())
        bar->SetBarRect(x + kItemTrack.left, y + kItemTrack.top, x + kItemTrack.right, y + kItemTrack.bottom);
    if (CScrollBar* bar = GetLogScrollBar())
        bar->SetBarRect(x + kLogTrack.left, y + kLogTrack.top, x + kLogTrack.right, y + kLogTrack.bottom);
}

// Decides whether DepositItem and WithdrawItem send a request or change the list themselves. The
// money and limit requests do not ask it.
bool CClubDepositWin::Online() const {
    return g_config.m_useServer;
}

bool CClubDepositWin::Show() {
    CBaseWindow::Show();
    return true;
}

// Ends the visit first, before the test for being shown, so the server hears of it even when the
// window is already hidden. Setting the NPC to 0 afterwards keeps a second Hide from sending the
// closing requests again.
bool CClubDepositWin::Hide() {
    if (m_npcId != 0) {
        GameSession().SendClubDepositClose(m_npcId, 1, OwnClub());
        GameSession().SendNpcClose(m_npcId);
        m_npcId = 0;
    }
    if (!IsDrawOn()) return true;
    if (CClubGradeInputWin* grade = GetGradeInput()) grade->Hide();
    if (auto* info = m_infoBox.GetAs<CMessageBox>()) info->Hide();
    // Cleared together with hiding the prompt; otherwise PollGradeInput would take the hidden
    // prompt for an answered one.
    m_waitingForGrade = 0;
    m_menuOpen = 0;
    if (CNumberInputWindow* money = GetMoneyInput()) {
        // Takes back the port that OpenMoneyInput set, so the input has no receiver here once the
        // visit is over.
        money->SetNotify(0, nullptr, 0);
        money->Hide();
    }
    // An amount asked for taking an item out goes with the visit, unanswered.
    for (const auto& e : m_entries)
        if (e->icon) e->icon->ReleaseQuestions();
    CBaseWindow::Hide();
    return true;
}

// ---- The list ----

void CClubDepositWin::ClearItems() {
    // Goes through AfterListChange so that the scroll range falls to 0 and no menu stays open for
    // an item that is gone.
    m_entries.clear();
    AfterListChange();
}

// Puts one item into a slot. A slot holds one entry, so whatever was there is removed first; a
// repeated message for the same slot therefore replaces the item and does not double it.
void CClubDepositWin::AddItem(uint8_t slot, uint32_t itemId, uint32_t count, const char* name,
                              const uint8_t* expiry, const CItemRecord& record, const char* depositor,
                              int32_t gradeLimit, uint32_t valueA, uint32_t valueB) {
    std::erase_if(m_entries, [slot](const std::unique_ptr<ClubDepositEntry>& e) {
        return e->icon && e->icon->GetSlotIndex() == int32_t(slot);
    });
    // The table may give nothing or an object that is no icon. The unique_ptr is then empty and
    // does not own the object, so it is deleted by hand; deleting null is harmless.
    CItemObject* made = g_pItemTableMgr ? g_pItemTableMgr->CreateItem(itemId) : nullptr;
    std::unique_ptr<CItemIcon> icon(dynamic_cast<CItemIcon*>(made));
    if (!icon) {
        delete made;
        // Needed although nothing was added, because the old entry of this slot may have been
        // erased above.
        AfterListChange();
        return;
    }
    icon->SetCount(count);
    icon->SetSlotIndex(slot);
    icon->SetState(ITEM_IN_CLUB_DEPOSIT);
    if (name && name[0]) icon->SetName(name);
    if (expiry) icon->Expiry().SetDate(expiry);
    CopyItemRecord(icon->Record(), record);
    auto entry = std::make_unique<ClubDepositEntry>();
    entry->gradeLimit = gradeLimit;
    entry->depositor = depositor ? depositor : "";
    entry->valueA = valueA;
    entry->valueB = valueB;
    // Worked out as the entry comes in and stored with it; Draw reads the stored flags and does
    // not ask again.
    ClubDepositViewer viewer;
    if (FindViewer(viewer))
        ClubDepositPermissions(viewer, entry->depositor, gradeLimit, &entry->own, &entry->takeable);
    // A disabled icon is what makes the drag in OnMouseMove refuse this item.
    if (!entry->takeable) icon->Disable();
    // The local pointer is empty after the move, so whatever is set on the icon must come before
    // it.
    entry->icon = std::move(icon);
    m_entries.push_back(std::move(entry));
    AfterListChange();
}

// Adds a single item and then copies its 13 option bytes. The entry is looked up by slot because
// AddItem has already sorted the list, so it need not be the last one; if no icon could be made,
// the loop finds nothing.
void CClubDepositWin::AddItemWithOptions(uint8_t slot, uint32_t itemId, const uint8_t options[13],
                                         const char* name, const uint8_t* expiry, const CItemRecord& record,
                                         const char* depositor, int32_t gradeLimit, uint32_t valueA,
                                         uint32_t valueB) {
    AddItem(slot, itemId, 1, name, expiry, record, depositor, gradeLimit, valueA, valueB);
    for (auto& e : m_entries)
        if (e->icon && e->icon->GetSlotIndex() == int32_t(slot)) std::copy_n(options, 13, e->options);
}

// A count of -1 removes the whole entry. Otherwise the count is reduced, and the entry goes when
// nothing is left: of 10 pieces, taking 3 leaves 7, while taking 10 or 12 erases it. An unknown
// slot changes nothing.
void CClubDepositWin::RemoveItem(uint8_t slot, int32_t count) {
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [slot](const std::unique_ptr<ClubDepositEntry>& e) {
            return e->icon && e->icon->GetSlotIndex() == int32_t(slot);
        });
    if (it == m_entries.end()) return;
    CItemIcon* icon = (*it)->icon.get();
    // Reckoned in 64 bits, because an unsigned 10 - 12 would wrap to a huge count and keep the
    // entry.
    if (count != -1 && int64_t(icon->GetCount()) - count > 0)
        icon->SetCount(uint32_t(int64_t(icon->GetCount()) - count));
    else
        m_entries.erase(it);
    AfterListChange();
}

// Has to follow every change to the entries. The scroll maximum is the number of entries beyond
// one page; the size is made signed before the subtraction so that a short list gives a negative
// number, which becomes 0. A position past the new end goes back to the top.
void CClubDepositWin::AfterListChange() {
    if (CScrollBar* bar = GetItemScrollBar()) {
        const int32_t maximum = std::max<int32_t>(int32_t(m_entries.size()) - CLUB_DEPOSIT_ROWS, 0);
        bar->SetMaximum(maximum);
        if (bar->GetScrollPos() > float(maximum)) bar->SetScrollPos(0);
    }
    SortItems();
}

// Hides the grade prompt and forgets that it was asked for, so PollGradeInput does not read a
// result from it.
void CClubDepositWin::CloseMenus() {
    if (CClubGradeInputWin* grade = GetGradeInput()) grade->Hide();
    m_waitingForGrade = 0;
    m_menuOpen = 0;
}

// The menus close even when there is too little to sort, since the item they were opened for may
// have moved or gone. Because list changes end here too, an open menu can count on its item still
// being in the list.
void CClubDepositWin::SortItems() {
    CloseMenus();
    if (m_entries.size() < 2) return;
    const uint8_t mode = m_sortMode;
    std::stable_sort(
        m_entries.begin(), m_entries.end(),
        [mode](const std::unique_ptr<ClubDepositEntry>& a, const std::unique_ptr<ClubDepositEntry>& b) {
            return ClubDepositEntryBefore(*a, *b, mode);
        });
}

// Ignores a mode outside the range. Picking mode 3 puts button 4 in its place, so a second click
// on the same spot turns the order round.
void CClubDepositWin::SetSortMode(uint8_t mode) {
    if (mode >= CLUB_DEPOSIT_SORT_MODES) return;
    m_sortMode = mode;
    // Buttons 3 and 4 share their place: each hands it to the other.
    if (mode == 3 || mode == 4) {
        if (CButton* b = GetSortButton(mode)) b->Hide();
        if (CButton* b = GetSortButton(mode == 3 ? 4 : 3)) b->Show();
    }
    SortItems();
}

// Replaces the whole log text and sets how far it scrolls: 8 wrapped lines with 5 in view give a
// maximum of 3, and 5 or fewer give 0.
void CClubDepositWin::FormatDepositLogLine(const std::vector<CDatedLine>& lines) {
    m_logText = FormatDepositLog(lines);
    m_logLines = m_logText.empty() ? 0 : CountFormattedTextLines(m_logText.c_str(), kLogColumns);
    if (CScrollBar* bar = GetLogScrollBar()) {
        bar->SetMaximum(std::max(m_logLines - kLogLines, 0));
        if (bar->GetScrollPos() > float(bar->GetMaximum())) bar->SetScrollPos(0);
    }
}

// ---- Items in and out ----

void CClubDepositWin::DepositItem(CItemIcon* icon, uint32_t amount) {
    // A count of 0 typed into the number input moves nothing.
    if (!icon || amount == 0) return;
    // Online the list is left alone here; it changes when a deposit message arrives at the port.
    if (Online()) {
        // The request carries 16 bits, so a larger amount is capped: 70000 goes out as 65535,
        // where a bare cast would send 4464.
        GameSession().SendClubDepositItemIn(m_npcId, 1, OwnClub(), uint8_t(icon->GetSlotIndex()),
                                            uint16_t(std::min<uint32_t>(amount, 0xFFFF)));
        return;
    }
    // Offline the storage keeps a copy of its own. No play comes here: the
    // storage opens only on the server's answer to a storage NPC.
    uint8_t slot = 1;
    // Finds the lowest free slot from 1 up. With 1 to 254 taken it stops at 255 without testing
    // it, and AddItem then replaces what is there.
    while (slot < 255 && std::any_of(m_entries.begin(), m_entries.end(), [slot](const auto& e) {
               return e->icon && e->icon->GetSlotIndex() == int32_t(slot);
           }))
        ++slot;
    AddItem(slot, icon->GetItemId(), amount, icon->GetName(), nullptr, icon->Record(), PlayerCharacterName(),
            CLUB_DEPOSIT_EVERY_MEMBER, 0, 0);
}

void CClubDepositWin::WithdrawItem(int32_t slotIndex, uint32_t amount) {
    // The slot has to fit the single byte it is sent in, and an amount of 0 takes nothing out.
    if (amount == 0 || slotIndex < 0 || slotIndex > 255) return;
    // A count the request carries in 16 bits; offline it never becomes the "all" of a negative count.
    const uint16_t count = uint16_t(std::min<uint32_t>(amount, 0xFFFF));
    if (Online()) {
        GameSession().SendClubDepositItemOut(m_npcId, 1, OwnClub(), uint8_t(slotIndex), count);
        return;
    }
    RemoveItem(uint8_t(slotIndex), int32_t(count));
}

// ---- The drop-down and the grade prompt ----

int32_t CClubDepositWin::FirstRow() const {
    // Index of the entry on the top row. The bar's position is a fraction, so it is rounded: 2.4
    // gives 2 and 2.6 gives 3. The clamp keeps it within the list as it is now. Draw, EntryAt and
    // OpenMenu all use it, so what is clicked is what is drawn.
    CScrollBar* bar = GetItemScrollBar();
    const int32_t maximum = std::max<int32_t>(int32_t(m_entries.size()) - CLUB_DEPOSIT_ROWS, 0);
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, maximum) : 0;
}

// Opens the drop-down for a row of the page; an empty row does nothing. The slot is kept and not
// the row, so that the menu stays with its item when the list is scrolled.
void CClubDepositWin::OpenMenu(int32_t row) {
    const int32_t index = FirstRow() + row;
    if (row < 0 || row >= CLUB_DEPOSIT_ROWS || index >= int32_t(m_entries.size())) return;
    const ClubDepositEntry& entry = *m_entries[size_t(index)];
    if (!entry.icon) return;
    m_menuOpen = 1;
    m_menuChoice = -1;
    m_menuSlot = uint32_t(entry.icon->GetSlotIndex());
}

// Sends the new limit of an item as a flag and a number: flag 1 with 0 for every member, flag 0
// with 0 for the master only, 0xFFFF for the master and sub-leaders, and any other number for a
// typed grade. The entry itself is not changed here.
void CClubDepositWin::Transfer(uint32_t slot, uint8_t everyMember, uint16_t limit) {
    GameSession().SendClubDepositTransfer(m_npcId, 1, OwnClub(), uint8_t(slot), everyMember, limit);
}

// Closes the menu whatever was chosen. With -1, when the pointer was on no entry, nothing else
// happens.
void CClubDepositWin::ChooseMenu(int32_t choice) {
    if (!m_menuOpen) return;
    m_menuOpen = 0;
    switch (choice) {
        case 0:
            Transfer(m_menuSlot, 0, 0);
            break;
        case 1:
            Transfer(m_menuSlot, 0, 0xFFFF);
            break;
        case 2:
            if (CClubGradeInputWin* grade = GetGradeInput()) {
                grade->Cancel();  // a result of this asking only
                CentreRectOnScreen(grade);
                grade->Show();
                grade->SetActive(true, false);
                m_waitingForGrade = 1;
                // Copied because the drop-down may be opened for another item, changing
                // m_menuSlot, while the prompt is still up.
                m_gradeSlot = m_menuSlot;
            }
            break;
        case 3:
            Transfer(m_menuSlot, 1, 0);
            break;
        default:
            break;
    }
}

// The prompt is watched, not waited for: Update calls this, and once the prompt is no longer shown
// its answer is read. The waiting flag is cleared first, so one asking sends one request at most;
// a result other than 1 or a value out of range sends none.
void CClubDepositWin::PollGradeInput() {
    CClubGradeInputWin* grade = GetGradeInput();
    if (!m_waitingForGrade || !grade || grade->IsDrawOn()) return;
    m_waitingForGrade = 0;
    const int32_t value = grade->GetValue();
    if (grade->GetResult() == 1 && value >= CLUB_DEPOSIT_GRADE_MIN && value <= CLUB_DEPOSIT_GRADE_MAX)
        Transfer(m_gradeSlot, 0, uint16_t(value));
}

// ---- Money ----

void CClubDepositWin::OpenMoneyInput(uint32_t mode) {
    // The most that can be entered is the player's own money when paying in and the club's money
    // when taking out. Missing player data counts as 0.
    CNumberInputWindow* input = GetMoneyInput();
    if (!input) return;
    uint32_t maximum = 0;
    if (mode == CLUB_DEPOSIT_MONEY_IN) {
        CCharData* data = PlayerData();
        maximum = data ? data->m_values[VALUE_MONEY] : 0;
    } else {
        maximum = m_clubMoney;
    }
    // The smallest amount is 1, so with nothing to move there is no valid range and the input
    // stays closed.
    if (maximum < 1) return;
    input->SetRange(maximum, 1);
    input->Show();
    input->SetActive(true, false);
    input->SetNumber(1, true);
    CentreRectOnScreen(input);
    // The mode travels with the request for an answer; ProcessMessages reads it from the message
    // to tell paying in from taking out.
    input->SetNotify(1, GetPort(), mode);
}

// ---- Messages and input ----

bool CClubDepositWin::ProcessMessages() {
    // Empties the port in one go. The unique_ptr frees each message on every way out of the
    // switch, and a break leaves only the switch, so the next message follows.
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        CMsgData* payload = msg->m_pPayload.get();
        switch (msg->m_eventId) {
            case NUMBER_INPUT_OUTCOME: {
                auto* mode = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
                CNumberInputWindow* input = GetMoneyInput();
                // Without a mode, the input or the expected extra value, the message is dropped
                // and the input stays as it is.
                if (!mode || !input || msg->m_extra != 1) break;
                if (mode->m_value == CLUB_DEPOSIT_MONEY_IN)
                    GameSession().SendClubDepositGoldIn(m_npcId, 1, OwnClub(), input->GetValue());
                else if (mode->m_value == CLUB_DEPOSIT_MONEY_OUT)
                    GameSession().SendClubDepositGoldOut(m_npcId, 1, OwnClub(), input->GetValue());
                // Done after the amount has been read and sent; the input then has no receiver
                // until OpenMoneyInput sets one again.
                input->SetNotify(0, nullptr, 0);
                input->Hide();
                break;
            }
            case MSG_CLUB_DEPOSIT_CLEAR:
                ReadRecord<CSignalMsg>(payload);
                ClearItems();
                break;
            case MSG_CLUB_DEPOSIT_MODE:
                if (auto* v = ReadRecord<CWindowValueMsg>(payload)) SetStorageKind(int32_t(v->m_value));
                break;
            case MSG_CLUB_DEPOSIT_VALUE:
                if (auto* v = ReadRecord<CWindowValueMsg>(payload)) SetClubMoney(v->m_value);
                break;
            // Both messages carry the same record. The plain one uses its count; the one with
            // options uses the option bytes instead and always stands for a single item.
            case MSG_CLUB_DEPOSIT_ITEM:
            case MSG_CLUB_DEPOSIT_ITEM_OPTIONS:
                if (auto* item = ReadRecord<CClubDepositItemMsg>(payload)) {
                    if (msg->m_eventId == MSG_CLUB_DEPOSIT_ITEM_OPTIONS)
                        AddItemWithOptions(item->m_slot, item->m_itemId, item->m_options, item->m_name,
                                           item->m_expiry, item->m_record, item->m_depositor,
                                           item->m_gradeLimit, item->m_a, item->m_b);
                    else
                        AddItem(item->m_slot, item->m_itemId, item->m_count, item->m_name, item->m_expiry,
                                item->m_record, item->m_depositor, item->m_gradeLimit, item->m_a, item->m_b);
                }
                break;
            case MSG_CLUB_DEPOSIT_REMOVE:
                if (auto* r = ReadRecord<CClubDepositRemoveMsg>(payload)) RemoveItem(r->m_slot, r->m_amount);
                break;
            case MSG_CLUB_DEPOSIT_LOG:
                if (auto* log = ReadRecord<CDatedLinesMsg>(payload)) FormatDepositLogLine(log->m_lines);
                break;
            default:
                break;
        }
    }
    return true;
}

// Turns a screen point into an index in the list, or -1. At y 100 within the window the row is
// (100 - 49) / 25 = 2, to which the first row in view is added. The last test rejects empty rows
// and any strip below the last one.
int32_t CClubDepositWin::EntryAt(int32_t x, int32_t y) const {
    const int32_t lx = x - m_x, ly = y - m_y;
    if (!kListArea.Contains(lx, ly)) return -1;
    const int32_t row = (ly - kListArea.top) / kClubDepositRowHeight;
    const int32_t index = FirstRow() + row;
    return row < CLUB_DEPOSIT_ROWS && index < int32_t(m_entries.size()) ? index : -1;
}

bool CClubDepositWin::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // While the menu is open the pointer only picks an entry from it; no item can be dragged.
    if (m_menuOpen) {
        const int32_t index = [&] {
            for (int32_t i = 0; i < int32_t(m_entries.size()); ++i)
                if (m_entries[size_t(i)]->icon &&
                    uint32_t(m_entries[size_t(i)]->icon->GetSlotIndex()) == m_menuSlot)
                    return i;
            return -1;
        }();
        // Places the menu beside its item's row by the same reckoning as Draw, so the two must
        // change together. A point 20 below the first entry's top gives 20 / 16 = 1, the second
        // entry; outside the menu the choice is -1.
        const int32_t r = (index - FirstRow()) * kClubDepositRowHeight;
        const int32_t lx = x - m_x - kMenuX, ly = y - m_y - (r + kMenuY + 1);
        m_menuChoice = -1;
        if (index >= 0 && lx >= 0 && lx < kClubDepositMenuWidth && ly >= 0 &&
            ly < kMenuStep * CLUB_DEPOSIT_MENU_ENTRIES)
            m_menuChoice = ly / kMenuStep;
        return CBaseWindow::OnMouseMove(button, x, y, control);
    }
    // A press on an item's row that moves takes the item up, to be let go on
    // the bag; an item the player may not take stays (its icon refuses). The
    // row is the one the button went down on: by the time the pointer has
    // moved far enough to drag, it may lie over the next row.
    int32_t px = x, py = y;
    PressPoint(&px, &py);
    const int32_t index = control ? -1 : EntryAt(px, py);
    // Only a press of button 0 on a row, with the window active and no control under the pointer,
    // takes an item up. The early return skips the base handler for this move.
    if (index >= 0 && IsActive() && GetHeldPressButton() == 0) {
        HandPressToDrag(x, y);
        if (CItemIcon* icon = m_entries[size_t(index)]->icon.get())
            icon->BeginDrag(ITEM_DRAG_FROM_CLUB_DEPOSIT);
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, control);
}

CMessageBox* CClubDepositWin::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}

bool CClubDepositWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click on the window itself: the drop-down's choice, or the item's description.
        if (button == 0 && m_menuOpen) ChooseMenu(m_menuChoice);
        // The other button describes the item under the pointer; on a spot without an item it puts
        // the description away.
        if (button == 1 && HitTest(x, y)) {
            auto* info = m_infoBox.GetAs<CMessageBox>();
            const int32_t index = EntryAt(x, y);
            if (info && index >= 0 && m_entries[size_t(index)]->icon) {
                FillInfoBox(info, *m_entries[size_t(index)]->icon);
                info->UpdateRect();
                const WindowRect& r = info->GetRect();
                const int32_t width = r.right - r.left, height = r.bottom - r.top;
                // Its right edge at the cursor but for the text's margin; right
                // of the cursor when it would leave the screen.
                int32_t bx = x - width + MESSAGE_BOX_TEXT_LEFT;
                if (bx < 0) bx = x;
                const int32_t screenHeight = GetDisplaySettings().screenHeight;
                // Pushes the box up when it would pass the lower edge: 200 high at y 500 on a
                // screen 600 high, it goes to 400.
                const int32_t by = y + height > screenHeight ? screenHeight - height : y;
                info->SetPosition(bx, by);
                info->Show();
            } else if (info) {
                info->Hide();
            }
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button == 0 && m_menuOpen) {
        // The drop-down lies over the buttons of the rows below it.
        ChooseMenu(m_menuChoice);
        return false;
    }
    if (!IsClickOn(control, x, y)) return true;
    for (int32_t i = 0; i < CLUB_DEPOSIT_ROWS; ++i)
        if (control == GetDropDownButton(i)) {
            if (button == 0) OpenMenu(i);
            return false;
        }
    for (int32_t i = 0; i < CLUB_DEPOSIT_SORT_MODES; ++i)
        if (control == GetSortButton(i)) {
            if (button == 0) SetSortMode(uint8_t(i));
            return false;
        }
    // The close button calls the class's own Hide, so it also ends the visit to the NPC.
    return DispatchDialogClick(button, x, y, control,
                               {{m_close.GetAs<CBaseWindow>(), [this] { Hide(); }},
                                {GetMoneyButton(false), [this] { OpenMoneyInput(CLUB_DEPOSIT_MONEY_IN); }},
                                {GetMoneyButton(true), [this] { OpenMoneyInput(CLUB_DEPOSIT_MONEY_OUT); }}});
}

// The weak reference tells whether the window still exists after the calls that may destroy it;
// members may be touched only after it has been tested.
bool CClubDepositWin::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !IsUpdateOn()) return true;
    PollGradeInput();
    // The items in sight: their pictures run, and an amount asked for one
    // taken out is answered here.
    const int32_t first = FirstRow();
    // Entries outside the page are not updated.
    for (int32_t r = 0; r < CLUB_DEPOSIT_ROWS && first + r < int32_t(m_entries.size()); ++r)
        if (CItemIcon* icon = m_entries[size_t(first + r)]->icon.get()) icon->Update();
    if (!self) return true;
    // Set anew on each update, so it falls back to -1 as soon as the pointer leaves the items.
    m_hoveredSlot = -1;
    const int32_t index = EntryAt(WindowMouseX(), WindowMouseY());
    if (index >= 0 && m_entries[size_t(index)]->icon) {
        const ClubDepositEntry& entry = *m_entries[size_t(index)];
        m_hoveredSlot = entry.icon->GetSlotIndex();
        // Shows who deposited the item next to the cursor, with the name put into the text row.
        if (ICursorObject* cursor = WindowCursor()) {
            const std::string text =
                FormatTableText(GetTableText(kClubDepositTexts, kDepositorRow), {entry.depositor});
            cursor->SetText(text.c_str(), kWhite);
        }
    }
    return true;
}

// ---- Drawing ----

void CClubDepositWin::Text(int32_t x, int32_t y, const char* text, uint32_t colour) {
    DrawCommunityText(m_x + x, m_y + y, text, colour);
}

void CClubDepositWin::CentredText(int32_t centreX, int32_t y, const char* text, uint32_t colour) {
    // Reckons 6 pixels for each byte, so half the width is 3 per byte: a text of 5 bytes about
    // centre 113 starts at 98.
    Text(centreX - kClubDepositCharWidth / 2 * int32_t(std::strlen(text)), y, text, colour);
}

bool CClubDepositWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    // The buttons are set before the base class draws, because it draws the children. All are
    // hidden first, as scrolling or sorting may have put another entry on a row; then only rows
    // whose entry is marked as own get theirs.
    for (int32_t i = 0; i < CLUB_DEPOSIT_ROWS; ++i)
        if (CButton* b = GetDropDownButton(i)) b->Hide();
    const int32_t first = FirstRow();
    for (int32_t i = 0; i < CLUB_DEPOSIT_ROWS && first + i < int32_t(m_entries.size()); ++i)
        if (m_entries[size_t(first + i)]->own)
            if (CButton* b = GetDropDownButton(i)) b->Show();
    CBaseWindow::Draw();
    if (!self) return true;
    char text[64];
    for (int32_t i = 0; i < CLUB_DEPOSIT_ROWS && first + i < int32_t(m_entries.size()); ++i) {
        const ClubDepositEntry& entry = *m_entries[size_t(first + i)];
        CItemIcon* icon = entry.icon.get();
        if (!icon) continue;
        const int32_t r = kClubDepositRowHeight * i;
        char name[64];
        TruncateWithEllipsis(icon->GetName() ? icon->GetName() : "", kNameBytes, name);
        // An item the player may not take has its name in black instead of the item's own colour.
        CentredText(kNameCentre, kNameY + r, name, entry.takeable ? ItemNameColour(*icon) : kBlack);
        icon->SetPosition(m_x + kIconX, m_y + kIconY + r);
        icon->Draw();
        // Items with byte 41 show their current and maximum values in place of a count.
        if (icon->HasByte41())
            std::snprintf(text, sizeof text, "%u/%u", unsigned(icon->GetCurrent()),
                          unsigned(icon->GetMaximum()));
        else
            std::snprintf(text, sizeof text, "%u", icon->GetCount());
        CentredText(kCountCentre, kValueY + r, text, kWhite);
        const char* row = GetTableText(kClubDepositTexts, ClubDepositLimitRow(entry.gradeLimit));
        // Only a limit above 0 is put into the text; the other rows are used as they are.
        const std::string limit =
            entry.gradeLimit > 0 ? FormatTableText(row, {entry.gradeLimit}) : std::string(row);
        CentredText(kLimitCentre, kValueY + r, limit.c_str(), kWhite);
    }
    if (m_menuOpen) {
        // Drawn after the rows so that it lies over them. The item is found again by its slot,
        // which lets the menu follow its row when the list is scrolled.
        int32_t index = -1;
        for (int32_t i = 0; i < int32_t(m_entries.size()); ++i)
            if (m_entries[size_t(i)]->icon &&
                uint32_t(m_entries[size_t(i)]->icon->GetSlotIndex()) == m_menuSlot)
                index = i;
        const int32_t r = (index - first) * kClubDepositRowHeight;
        DrawCommunityImage(m_menuFrame.get(), m_x + kMenuX, m_y + r + kMenuY);
        if (m_menuChoice >= 0)
            DrawCommunityImage(m_menuHighlight.get(), m_x + kMenuX + 1,
                               m_y + r + kMenuY + 1 + kMenuStep * m_menuChoice);
        for (int32_t k = 0; k < CLUB_DEPOSIT_MENU_ENTRIES; ++k)
            Text(kMenuEntryX, r + kMenuEntryY + kMenuStep * k, GetTableText(kClubDepositTexts, kMenuRows[k]),
                 kWhite);
    }
    const std::string money = FormatNumberWithCommas(m_clubMoney);
    // Aligned to the right at 6 pixels a character: 1,234,567 has 9 characters and starts at 155 -
    // 54 = 101.
    Text(kMoneyRight - kClubDepositCharWidth * int32_t(money.size()), kMoneyY, money.c_str(), kWhite);
    if (!m_logText.empty() && g_pTextRenderer && g_pDirectDraw) {
        CScrollBar* bar = GetLogScrollBar();
        // Rounded and clamped in the same way as the item list, here to the bar's own maximum.
        const int32_t top = bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, bar->GetMaximum()) : 0;
        g_pTextRenderer->DrawFormattedText(g_pDirectDraw->GetRenderSurface(), m_x + kLogX, m_y + kLogY,
                                           kLogColumns, kLogLines, m_logText.c_str(), top, kLogSpacing, 1);
    }
    return true;
}
