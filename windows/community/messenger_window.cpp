/*
 * Keeps a local copy of the player's groups and buddies, shows it as one flat list of rows, and
 * turns clicks, menus and drags into requests to the server. ProcessMessages applies the server's
 * messages to m_groups and m_buddies. A change to a group or to membership must be followed by
 * Rebuild, because m_rows holds indexes into those tables and the selection is a row number. Most
 * player actions send a request and leave the tables alone until the reply comes. Incoming
 * invitations wait in request slots until their message box answers through the same port.
 */
#include "windows/community/messenger_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/scene_records.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/screen_fit.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "windows/community/community_images.h"
#include "windows/community/messenger_edit_window.h"

namespace {

enum : uint8_t {
    FRAME_GROUP_ROW = 0,
    FRAME_BUDDY_ROW = 1,
    FRAME_MENU = 2,
    FRAME_HIGHLIGHT = 3,
    MESSENGER_FRAME_WINDOW = 4,
    FRAME_ADD_MEMBER = 5,
    FRAME_ADD_GROUP = 6,
    FRAME_GROUP_TALK = 7,
};

constexpr uint32_t kGroupColour = 0x9A3D48;
constexpr uint32_t kDisabledColour = 0x100000;
// The menu has a caption above five items: the first item starts 34 pixels down and the last ends
// at 34 + 5 * 15 = 109, inside the fallback height of 110 in OpenMenu. Drawing and hit testing
// share both values.
constexpr int32_t kMenuItemHeight = 15, kMenuFirstItem = 34;
constexpr size_t kOptionMessenger = 14;

// Null when there is no window manager, no dialog of that name or a window of another type;
// OpenEdit then does nothing.
CQMMEditWin* EditWin() {
    return g_pWindowMgr
               ? dynamic_cast<CQMMEditWin*>(g_pWindowMgr->FindWindowByName(MESSENGER_EDIT_NAME, 0, true))
               : nullptr;
}

void OpenEdit(int32_t mode) {
    if (CQMMEditWin* edit = EditWin()) edit->SetMode(mode, 0);
}

}  // namespace

// The edit dialog reaches the messenger through this lookup and keeps no pointer, so the result
// has to be checked for null each time.
CQMMessengerWindow* FindMessenger() {
    return g_pWindowMgr
               ? dynamic_cast<CQMMessengerWindow*>(g_pWindowMgr->FindWindowByName(MESSENGER_NAME, 0, true))
               : nullptr;
}

CQMMessengerWindow::CQMMessengerWindow() {
    CQMMessengerWindow::Create();
}

CQMMessengerWindow::~CQMMessengerWindow() {
    CQMMessengerWindow::Release();
}

bool CQMMessengerWindow::Create() {
    CBaseWindow::Create();
    ResetState();
    const uint32_t image = FindAniByName(MESSENGER_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, MESSENGER_NAME, image, image == 0);
    SetKindId(0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(MESSENGER_FRAME_WINDOW);
        m_pAniObject->SetDirection(2);
    }
    m_draggable = 1;
    // A double-click on a buddy opens a chat; it is not two clicks.
    m_doubleClickAsClick = 0;
    m_lastQuestion.clear();
    MakeChildButton("QMMESSENGER_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), 1);
    MakeChildButton("QMMESSENGER_ADD_MEMBER_BUTTON", this, image, FRAME_ADD_MEMBER);
    MakeChildButton("QMMESSENGER_ADD_GROUP_BUTTON", this, image, FRAME_ADD_GROUP);
    MakeChildButton("QMMESSENGER_GROUP_TALK_BUTTON", this, image, FRAME_GROUP_TALK);
    // The bar must exist before Rebuild sets its maximum and before SetPosition places it. Only a
    // weak link is kept.
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "QMMESSENGER_SCROLLBAR",
        {"QMMESSENGER_SCROLL_BUTTON_UP", "QMMESSENGER_SCROLL_BUTTON_DN", "QMMESSENGER_SCROLL_BUTTON_DRAG"}));
    m_groupRow = MakeWindowImage(image, FRAME_GROUP_ROW, 2);
    m_buddyRow = MakeWindowImage(image, FRAME_BUDDY_ROW, 2);
    m_menu = MakeWindowImage(image, FRAME_MENU, 2);
    m_highlight = MakeWindowImage(image, FRAME_HIGHLIGHT, 2);
    const uint32_t portraits = FindAniByName("QMMessengerWindowSE");
    // DrawRow reduces its portrait index modulo 14, so this count and that one belong together.
    for (int i = 0; i < 14; ++i) m_portraits[i] = MakeWindowImage(portraits, uint8_t(i), 2);
    // The tables are filled with their defaults before Rebuild, which finds groups by the ids set
    // here.
    ClearTables();
    Rebuild();
    // The lists are requested while the window is still hidden, so they can be filled before it is
    // first opened.
    GameSession().SendMessengerListRequest();
    GameSession().SendMessengerStateRequest();
    CBaseWindow::Hide();
    SetPosition(100, 200);
    return true;
}

bool CQMMessengerWindow::Release() {
    m_groupRow.reset();
    m_buddyRow.reset();
    m_menu.reset();
    m_highlight.reset();
    for (auto& portrait : m_portraits) portrait.reset();
    return CBaseWindow::Release();
}

CButton* CQMMessengerWindow::Button(const char* name) const {
    return FindChildButton(this, name);
}

// Null once the bar is gone; callers check for it, and ScrollPos then reports 0.
CScrollBar* CQMMessengerWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

int32_t CQMMessengerWindow::ScrollPos() const {
    CScrollBar* bar = GetScrollBar();
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

// Clears what belongs to one showing of the window: press, drag, menu and selection. Groups,
// buddies and rows are kept, so a reopened window still has its contents.
void CQMMessengerWindow::ResetState() {
    m_pressX = m_pressY = -1;
    m_dragRow = -1;
    m_dragging = 0;
    m_dropGroup = -1;
    // The request slots stay: each is kept while its box shows and freed by
    // its answer.
    m_menuShown = 0;
    m_menuKind = -1;
    m_menuLeft = m_menuTop = m_menuRight = m_menuBottom = 0;
    Select(-1);
    m_lastScroll = m_lastRefresh = CommunityNow();
}

void CQMMessengerWindow::ClearTables() {
    for (int32_t i = 0; i < MESSENGER_GROUPS; ++i) {
        m_groups[i] = MessengerGroup{};
        // A group's id is its index in the table. SetGroupName and DeleteGroup index by id and
        // depend on this.
        m_groups[i].id = uint8_t(i);
    }
    // Group 0 exists without being sent by the server; the menu neither renames nor deletes it.
    m_groups[0].inUse = 1;
    for (MessengerBuddy& b : m_buddies) b = MessengerBuddy{};
    for (MessengerRow& r : m_rows) r = MessengerRow{};
}

// Rebuilds everything derived from the two tables: rows, member counts, scroll range, and the rows
// of the selection and the drag. Groups go in order of id, each followed by its buddies in table
// order. Two buddies in group 0 and one in group 3 give group, buddy, buddy, group, buddy. A buddy
// whose group is not in use gets no row.
void CQMMessengerWindow::Rebuild() {
    // Rows after the last one filled must be blank, since RowOf and Draw stop at the first row of
    // kind 2.
    for (MessengerRow& r : m_rows) r = MessengerRow{};
    int32_t n = 0, buddyRows = 0;
    for (int32_t g = 0; g < MESSENGER_GROUPS; ++g) {
        const MessengerGroup* group = nullptr;
        for (const MessengerGroup& candidate : m_groups)
            if (candidate.id == g) group = &candidate;
        if (!group || !group->inUse) continue;
        m_rows[n++] = MessengerRow{0, int32_t(group - m_groups)};
        for (int32_t b = 0; b < MESSENGER_BUDDIES && buddyRows < MESSENGER_BUDDIES; ++b)
            if (m_buddies[b].group == g) {
                m_rows[n++] = MessengerRow{1, b};
                ++buddyRows;
            }
    }
    // Counts are taken from the buddies themselves, so handlers may leave members at 0 and rely on
    // this pass.
    for (MessengerGroup& group : m_groups) {
        int32_t members = 0;
        for (const MessengerBuddy& b : m_buddies) members += b.Used() && b.group == group.id;
        group.members = uint8_t(members);
    }
    if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(std::max(0, UsedRows() - MESSENGER_VISIBLE_ROWS));
    // The server's updates move rows: the chosen group or buddy keeps its
    // choice on its new row, and one that went is no longer chosen.
    if (m_selected >= 0) m_selected = RowOf(m_selectedPick);
    // A dragged buddy is followed to its new row in the same way; if it was removed meanwhile the
    // drag ends, as its row would now name another record.
    if (m_dragRow >= 0) {
        m_dragRow = RowOf(m_dragPick);
        if (m_dragRow < 0) m_dragging = 0;
    }
}

// The row and its pick are stored together. Setting m_selected alone would make the next Rebuild
// look for the earlier pick.
void CQMMessengerWindow::Select(int32_t row) {
    m_selected = row;
    m_selectedPick = PickOf(row);
}

// Turns a row into something that outlasts a Rebuild: a group is known by its id, a buddy by its
// member name. A row out of range or empty gives a default pick.
MessengerPick CQMMessengerWindow::PickOf(int32_t row) const {
    MessengerPick pick;
    if (row < 0 || row >= MESSENGER_ROWS || m_rows[row].kind == 2) return pick;
    const MessengerRow& r = m_rows[row];
    pick.kind = r.kind;
    if (r.kind == 0) {
        pick.group = m_groups[r.index].id;
    } else {
        pick.group = m_buddies[r.index].group;
        CopyRecordText(pick.memberName, m_buddies[r.index].memberName);
    }
    return pick;
}

// The reverse of PickOf. A buddy is compared by name alone, so one moved to another group is still
// found. Returns -1 when the group or buddy is gone.
int32_t CQMMessengerWindow::RowOf(const MessengerPick& pick) const {
    for (int32_t row = 0; row < MESSENGER_ROWS && m_rows[row].kind != 2; ++row) {
        const MessengerRow& r = m_rows[row];
        if (r.kind != pick.kind) continue;
        if (r.kind == 0 ? m_groups[r.index].id == pick.group
                        : SameText(m_buddies[r.index].memberName, pick.memberName))
            return row;
    }
    return -1;
}

int32_t CQMMessengerWindow::UsedRows() const {
    int32_t used = 0;
    for (const MessengerGroup& g : m_groups) used += g.inUse != 0;
    for (const MessengerBuddy& b : m_buddies) used += b.Used();
    return used;
}

// Adds the counts left by the last Rebuild, so it is right only after one. The result against
// MESSENGER_BUDDIES decides whether another buddy may be added.
int32_t CQMMessengerWindow::MemberTotal() const {
    int32_t total = 0;
    for (const MessengerGroup& g : m_groups)
        if (g.inUse) total += g.members;
    return total;
}

// Returns copies in order of id, group 0 included. Names are full length; the caller shortens them
// for its list.
std::vector<std::pair<uint8_t, std::string>> CQMMessengerWindow::GroupsInUse() const {
    std::vector<std::pair<uint8_t, std::string>> out;
    for (const MessengerGroup& g : m_groups)
        if (g.inUse) out.emplace_back(g.id, g.name);
    return out;
}

// ---- The server's messages ----

void CQMMessengerWindow::SetBuddyList(const CSceneListMsg& list) {
    // The message replaces the whole list, so a buddy missing from it disappears.
    for (MessengerBuddy& b : m_buddies) b = MessengerBuddy{};
    // The count comes from the message and is cut to the table's size.
    const int32_t count = std::min<int32_t>(list.m_count, MESSENGER_BUDDIES);
    for (int32_t i = 0; i < count; ++i) {
        MessengerBuddy& b = m_buddies[i];
        // Record i is filled from entry i. A skipped entry leaves a blank record in the middle,
        // which Rebuild passes over and AddBuddy can fill.
        const uint8_t group = list.m_bytes1[i];
        // A group id beyond the ten records is not stored.
        if (group >= MESSENGER_GROUPS) continue;
        b.group = group;
        // Type 1 is stored as state 2, the state AddBuddy gives a new buddy, and any other type as
        // 1. It has to be set before Online() is asked below.
        b.state = list.m_types[i] == 1 ? 2 : 1;
        CopyRecordText(b.memberName, list.m_names[i]);
        if (b.Online()) {
            CopyRecordText(b.charName, list.m_seconds[i]);
            b.resourceId = list.m_values[i];
        }
        b.listFlag = list.m_bytes2[i];
    }
    Rebuild();
}

void CQMMessengerWindow::SetGroupList(const CSceneTextListMsg& list) {
    // All groups start blank with group 0 in use, so a group the message leaves out is gone
    // afterwards. The buddies are not touched.
    for (int32_t i = 0; i < MESSENGER_GROUPS; ++i) {
        m_groups[i] = MessengerGroup{};
        m_groups[i].id = uint8_t(i);
    }
    m_groups[0].inUse = 1;
    const int32_t count = std::min<int32_t>(list.m_count, MESSENGER_GROUPS);
    for (int32_t i = 0; i < count; ++i) {
        // Records are filled by id, not by place in the message: ids 0 and 3 fill records 0 and 3.
        // An id past the table is skipped.
        const uint8_t id = list.m_bytes[i];
        if (id >= MESSENGER_GROUPS) continue;
        m_groups[id].inUse = 1;
        CopyRecordText(m_groups[id].name, list.m_texts[i]);
        m_groups[id].members = 0;
    }
    Rebuild();
}

// Takes the first unused record; when none is left the buddy is dropped. The new buddy counts as
// present at once, with state 2.
void CQMMessengerWindow::AddBuddy(const char* charName, const char* memberName, uint32_t resourceId,
                                  uint8_t group) {
    if (group >= MESSENGER_GROUPS) return;
    for (MessengerBuddy& b : m_buddies)
        if (!b.Used()) {
            CopyRecordText(b.memberName, memberName ? memberName : "");
            CopyRecordText(b.charName, charName ? charName : "");
            b.resourceId = resourceId;
            b.group = group;
            b.state = 2;
            break;
        }
    Rebuild();
}

// A name that matches no buddy changes nothing. The blanked record stays where it is, so the
// indexes of the others do not shift.
void CQMMessengerWindow::OnBuddyRemoved(const char* memberName) {
    if (!memberName) return;
    for (MessengerBuddy& b : m_buddies)
        if (b.Used() && SameText(b.memberName, memberName)) {
            b = MessengerBuddy{};
            Rebuild();
            return;
        }
}

// Serves creation as well as renaming: a free id becomes a group in use, which is how the reply to
// a new group from ApplyEdit arrives.
void CQMMessengerWindow::SetGroupName(uint8_t id, const char* name) {
    if (id >= MESSENGER_GROUPS) return;
    MessengerGroup& g = m_groups[id];
    if (!g.inUse) {
        g.inUse = 1;
        g.members = 0;
    }
    CopyRecordText(g.name, name ? name : "");
    Rebuild();
}

// Buddies of the group keep its id and have no row until they are moved or a new list comes.
void CQMMessengerWindow::DeleteGroup(uint8_t id) {
    if (id >= MESSENGER_GROUPS || !m_groups[id].inUse) return;
    m_groups[id].inUse = 0;
    m_groups[id].members = 0;
    m_groups[id].name[0] = '\0';
    Rebuild();
}

// The selection follows the buddy to its new place, because Rebuild looks for it by member name.
void CQMMessengerWindow::MoveBuddy(const char* memberName, uint8_t group) {
    if (!memberName || group >= MESSENGER_GROUPS) return;
    for (MessengerBuddy& b : m_buddies)
        if (b.Used() && SameText(b.memberName, memberName)) {
            b.group = group;
            break;
        }
    Rebuild();
}

// Sets the flag of each buddy from the list of member names, clearing it for those not named. Rows
// do not depend on the flag, so no Rebuild is needed.
void CQMMessengerWindow::SetOneChatFlags(const std::vector<std::string>& names) {
    for (MessengerBuddy& b : m_buddies)
        b.listFlag = b.Used() && std::find(names.begin(), names.end(), b.memberName) != names.end();
}

// Both answers carry the slot number and come back to this window's port, where ProcessMessages
// passes them to Answer. Returns null when no box could be shown, and the caller then has to free
// the slot.
CMessageBox* CQMMessengerWindow::ShowQuestion(const std::string& text, uint32_t kind, int32_t slot) {
    // The box closes with the player's answer, or goes with every message box
    // a map change closes.
    CMessageBox* box = AskCommunityQuestion(this, text.c_str(), GetPort(), kind);
    if (!box) return nullptr;
    box->SetOkNotify(true, GetPort(), uint32_t(slot));
    box->SetCancelNotify(true, GetPort(), uint32_t(slot));
    // Boxes of different slots are stepped so that none hides another completely: slot 0 is at 50,
    // 50 and slot 3 at 65, 65.
    box->SetPosition(5 * (slot + 10), 5 * (slot + 10));
    return box;
}

namespace {

// Builds the same text for showing a question and for comparing it with m_lastQuestion. Only the
// character name goes in, so two invitations under one name count as the same question.
std::string BuddyQuestion(const MessengerRequest& r) {
    return std::string(r.charName) + GetTableText(14, 371);
}

}  // namespace

// A box that has gone without an answer (a map change or the scene's start
// closes every message box) can answer nothing: its request frees the slot,
// and the same question may be asked again. A box answered is hidden, not
// gone, until its answer has been read.
void CQMMessengerWindow::DropRequestsWithoutBox() {
    // For these slots either name marks a request. Those below also look at the byte, which is
    // MESSENGER_FREE in a free slot.
    for (MessengerRequest& r : m_buddyRequests)
        if ((r.memberName[0] || r.charName[0]) && !r.box) {
            if (m_lastQuestion == BuddyQuestion(r)) m_lastQuestion.clear();
            r = MessengerRequest{};
        }
    for (MessengerRequest& r : m_confirmRequests)
        if ((r.memberName[0] || r.byte != MESSENGER_FREE) && !r.box) r = MessengerRequest{};
}

// Uses the first free slot and ignores the invitation when all are taken. Slots whose box has
// vanished are freed first, or they would stay occupied for good.
void CQMMessengerWindow::OnBuddyInvite(const char* charName, const char* memberName, uint32_t resourceId,
                                       uint8_t group) {
    DropRequestsWithoutBox();
    for (int32_t slot = 0; slot < MESSENGER_REQUEST_SLOTS; ++slot) {
        MessengerRequest& r = m_buddyRequests[slot];
        if (r.memberName[0] || r.charName[0]) continue;
        // The slot is filled before the question is built, since BuddyQuestion reads the name from
        // it. The two exits without a box must therefore blank it again.
        CopyRecordText(r.memberName, memberName ? memberName : "");
        CopyRecordText(r.charName, charName ? charName : "");
        r.resourceId = resourceId;
        r.byte = group;
        const std::string question = BuddyQuestion(r);
        // The same question again shows no box, and without a box nothing
        // would ever answer the slot: it stays free.
        if (question == m_lastQuestion) {
            r = MessengerRequest{};
            return;
        }
        r.box.Assign(ShowQuestion(question, MESSENGER_BUDDY_BOX, slot));
        if (!r.box) {
            r = MessengerRequest{};
            return;
        }
        // Remembered only once the box is up; otherwise a box that failed to show would suppress
        // the same question later. Only the latest question is kept.
        m_lastQuestion = question;
        return;
    }
}

// The member name comes first here, while OnBuddyInvite takes the character name first. Both must
// be present: Answer treats a slot without a member name as free. With no free slot the request is
// ignored.
void CQMMessengerWindow::OnBuddyRequest(const char* memberName, const char* charName, uint8_t byte) {
    if (!memberName || !*memberName || !charName || !*charName) return;
    DropRequestsWithoutBox();
    for (int32_t slot = 0; slot < MESSENGER_REQUEST_SLOTS; ++slot) {
        MessengerRequest& r = m_confirmRequests[slot];
        if (r.memberName[0] || r.byte != MESSENGER_FREE) continue;
        CopyRecordText(r.memberName, memberName);
        CopyRecordText(r.charName, charName);
        r.byte = byte;
        r.box.Assign(
            ShowQuestion(std::string(charName) + " " + GetTableText(14, 370), MESSENGER_CONFIRM_BOX, slot));
        if (!r.box) r = MessengerRequest{};
        return;
    }
}

// Kind chooses the table and slot the record in it. The slot number is checked before it is used
// as an index, and an answer for a slot already freed is ignored.
void CQMMessengerWindow::Answer(uint32_t kind, uint32_t slot, bool ok) {
    if (slot >= uint32_t(MESSENGER_REQUEST_SLOTS)) return;
    if (kind == MESSENGER_BUDDY_BOX) {
        MessengerRequest& r = m_buddyRequests[slot];
        if (!r.memberName[0] && !r.charName[0]) return;
        if (ok)
            GameSession().SendMessengerAcceptBuddyRequest(r.memberName, r.charName, r.resourceId, r.byte);
        else
            GameSession().SendMessengerRefuseBuddyRequest(r.memberName, r.charName);
        // The slot is free again once answered, and its question may be asked again.
        if (m_lastQuestion == BuddyQuestion(r)) m_lastQuestion.clear();
        // Blanked last, because the replies and BuddyQuestion still read the record.
        r = MessengerRequest{};
    } else if (kind == MESSENGER_CONFIRM_BOX) {
        MessengerRequest& r = m_confirmRequests[slot];
        if (!r.memberName[0]) return;
        if (ok)
            GameSession().SendMessengerConfirmRequest(r.memberName, r.byte);
        else
            GameSession().SendMessengerDeclineRequest(r.memberName);
        // The names go out before the record is blanked, which makes the slot free for the next
        // request.
        r = MessengerRequest{};
    }
}

// Empties the port, then lets the base class do its part. A message is either a box's answer or
// carries a record, and the record's type selects the handler. Popped messages belong to this
// loop, which deletes them.
bool CQMMessengerWindow::ProcessMessages() {
    CMsgPort* port = GetPort();
    while (CMsg* msg = port ? port->Pop() : nullptr) {
        CMsgData* payload = msg->m_pPayload.get();
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            if (word) Answer(msg->m_senderId, word->m_value, msg->m_extra != 0);
        } else if (auto* list = ReadRecord<CSceneListMsg>(payload)) {
            SetBuddyList(*list);
        } else if (auto* groups = ReadRecord<CSceneTextListMsg>(payload)) {
            SetGroupList(*groups);
        } else if (auto* entry = ReadRecord<CSceneEntryMsg>(payload)) {
            // Two events share this record type: one id asks the player about an invitation, any
            // other adds the buddy directly.
            if (entry->m_id == MSG_SCENE_ENTRY_107)
                OnBuddyInvite(entry->m_text1, entry->m_text2, entry->m_value, entry->m_byte);
            else
                AddBuddy(entry->m_text1, entry->m_text2, entry->m_value, entry->m_byte);
        } else if (auto* text = ReadRecord<CSceneTextMsg>(payload)) {
            // The fields mean different things for each id: the text is a member name or a group
            // name, and the byte a group id or the value kept with a request.
            switch (text->m_id) {
                case MSG_SCENE_TEXT:
                    OnBuddyRemoved(text->m_text1);
                    break;
                case MSG_SCENE_BYTE_TEXT:
                    SetGroupName(text->m_byte, text->m_text1);
                    break;
                case MSG_SCENE_TEXT_BYTE:
                    MoveBuddy(text->m_text1, text->m_byte);
                    break;
                case MSG_SCENE_TWO_TEXTS:
                    OnBuddyRequest(text->m_text1, text->m_text2, text->m_byte);
                    break;
                default:
                    break;
            }
        } else if (auto* byte = ReadRecord<CSceneByteMsg>(payload)) {
            if (byte->m_id == MSG_SCENE_BYTE_111) DeleteGroup(byte->m_value);
        }
        // Must come before the delete, as the payload belongs to the message.
        ReportIfUnread(payload, "messenger");
        delete msg;
    }
    return CBaseWindow::ProcessMessages();
}

// ---- Showing ----

bool CQMMessengerWindow::Show() {
    // With the option off the window stays closed, and the false result keeps ToggleShow from
    // activating it.
    if (g_options.GetByte(kOptionMessenger) == 0) {
        // The notice outlives the window it closes.
        ShowOkBox(nullptr, GetTableText(14, 349));
        CBaseWindow::Hide();
        return false;
    }
    ResetState();
    // Makes the next refresh due 1000 ms after opening instead of a full period: the elapsed time
    // starts at MESSENGER_REFRESH_MS - 1000. It has to follow ResetState, which sets the stamp to
    // now.
    m_lastRefresh = CommunityNow() + 1000 - MESSENGER_REFRESH_MS;
    CBaseWindow::Show();
    SetPosition(m_x, m_y);
    PlayCommunityEffect(uint16_t(77));
    return true;
}

bool CQMMessengerWindow::Hide() {
    m_pressX = m_pressY = -1;
    return CBaseWindow::Hide();
}

// The window becomes active only if Show succeeded; closing also gives up the active state.
void CQMMessengerWindow::ToggleShow() {
    if (IsVisibleInTree()) {
        Hide();
        SetActive(false, false);
    } else if (Show()) {
        SetActive(true, false);
    }
}

// An event may open the window but never closes one the player already has open.
void CQMMessengerWindow::OpenForEvent() {
    if (!IsVisibleInTree()) ToggleShow();
}

// Buttons and scroll bar take screen coordinates, so they are placed again on each move. The base
// class comes last and records the new corner.
bool CQMMessengerWindow::SetPosition(int32_t x, int32_t y) {
    if (CButton* b = Button("QMMESSENGER_CLOSE_BUTTON")) b->SetPosition(x + 247, y + 6);
    if (CButton* b = Button("QMMESSENGER_ADD_MEMBER_BUTTON")) b->SetPosition(x + 6, y + 326);
    if (CButton* b = Button("QMMESSENGER_ADD_GROUP_BUTTON")) b->SetPosition(x + 33, y + 326);
    if (CButton* b = Button("QMMESSENGER_GROUP_TALK_BUTTON")) b->SetPosition(x + 60, y + 326);
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(x + 255, y + 36, x + 266, y + 317);
    return CBaseWindow::SetPosition(x, y);
}

// ---- Rows ----

int32_t CQMMessengerWindow::RowAt(int32_t x, int32_t y) const {
    // The edges belong to the area. Outside it the answer is -1, which also keeps a negative
    // offset from being divided.
    if (x < m_x + 10 || x > m_x + 252 || y < m_y + 36 || y > m_y + 315) return -1;
    // The scroll position turns the row on screen into a table row: the second visible row at
    // position 3 is row 4. That row may still be empty, so callers check for kind 2.
    const int32_t row = (y - (m_y + 36)) / MESSENGER_ROW_HEIGHT + ScrollPos();
    return row < MESSENGER_ROWS ? row : -1;
}

// Null when nothing or a buddy is selected. The pointer leads into m_groups, so a later message
// can change what it shows.
const MessengerGroup* CQMMessengerWindow::SelectedGroup() const {
    if (m_selected < 0 || m_selected >= MESSENGER_ROWS || m_rows[m_selected].kind != 0) return nullptr;
    return &m_groups[m_rows[m_selected].index];
}

MessengerBuddy* CQMMessengerWindow::SelectedBuddy() {
    if (m_selected < 0 || m_selected >= MESSENGER_ROWS || m_rows[m_selected].kind != 1) return nullptr;
    MessengerBuddy* b = &m_buddies[m_rows[m_selected].index];
    return b->Used() ? b : nullptr;
}

// Returns the lowest free id, or -1. Code that makes a new group accepts only results above 0, as
// id 0 is the built-in group.
int32_t CQMMessengerWindow::FirstFreeGroup() const {
    for (int32_t i = 0; i < MESSENGER_GROUPS; ++i)
        if (!m_groups[i].inUse) return i;
    return -1;
}

// Kind is the dialog's name kind: 0 compares with the character name, anything else with the
// identity name.
bool CQMMessengerWindow::IsOwnName(const char* name, uint8_t kind) const {
    return SameText(name, kind == 0 ? PlayerCharName() : PlayerIdentityName());
}

// ---- Menu ----

void CQMMessengerWindow::OpenMenu(int32_t row, int32_t x, int32_t y) {
    // The row is selected first because the menu's actions and its disabled items work on the
    // selection, not on a row of their own.
    Select(row);
    if (row < 0 || row >= MESSENGER_ROWS || m_rows[row].kind == 2) return;
    m_menuKind = m_rows[row].kind;
    m_menuShown = 1;
    const int32_t w = m_menu ? m_menu->GetWidth() : 100, h = m_menu ? m_menu->GetHeight() : 110;
    // Near the screen's right or bottom edge the menu opens to the left of
    // or above the point: every item stays where the pointer can press it.
    const ScreenPoint fit = FitOnScreen(x, y, w, h);
    m_menuLeft = fit.x;
    m_menuTop = fit.y;
    m_menuRight = m_menuLeft + w;
    m_menuBottom = m_menuTop + h;
    if (m_menu) m_menu->SetDirection(m_menuKind == 1 ? 0 : 2);
}

int32_t CQMMessengerWindow::MenuItemAt(int32_t x, int32_t y) const {
    if (!m_menuShown || x < m_menuLeft || x > m_menuRight) return -1;
    // A point 50 pixels below the menu's top gives (50 - 34) / 15 = item 1. Points over the
    // caption are refused before dividing, since a small negative offset would round to item 0.
    const int32_t item = (y - m_menuTop - kMenuFirstItem);
    if (item < 0) return -1;
    return item / kMenuItemHeight < 5 ? item / kMenuItemHeight : -1;
}

// Item numbers follow the tables in RunMenuItem and the text numbers in Draw; a change of order
// has to be made in all three. Group 0 cannot be renamed or deleted, and a full list blocks adding
// a buddy from either menu.
bool CQMMessengerWindow::IsMenuItemDisabled(int32_t item, int32_t kind) const {
    const bool full = MemberTotal() >= MESSENGER_BUDDIES;
    if (kind == 0) {
        const MessengerGroup* g = SelectedGroup();
        switch (item) {
            case 0:
                return !g || g->members == 0;
            case 1:
                return FirstFreeGroup() < 0;
            case 2:
            case 3:
                return !g || g->id == 0;
            case 4:
                return full;
            default:
                return true;
        }
    }
    if (kind == 1) {
        const MessengerBuddy* b =
            m_selected >= 0 && m_selected < MESSENGER_ROWS && m_rows[m_selected].kind == 1
                ? &m_buddies[m_rows[m_selected].index]
                : nullptr;
        if (item == 0) return full;
        if (item == 3) return !b || !b->Online();
        return item < 0 || item > 4;
    }
    return true;
}

// Closes the menu, then calls the action through a table of member functions. The index is checked
// for both ends before use. Adding a buddy is the last item for a group but the first for a buddy.
void CQMMessengerWindow::RunMenuItem(int32_t item, int32_t kind) {
    m_menuShown = 0;
    if (item < 0 || kind < 0) return;
    using Action = void (CQMMessengerWindow::*)();
    static constexpr Action kGroup[] = {
        &CQMMessengerWindow::OpenGroupMessage, &CQMMessengerWindow::OpenNewGroup,
        &CQMMessengerWindow::OpenRenameGroup, &CQMMessengerWindow::OpenDeleteGroup,
        &CQMMessengerWindow::OpenAddBuddy};
    static constexpr Action kBuddy[] = {
        &CQMMessengerWindow::OpenAddBuddy, &CQMMessengerWindow::OpenDeleteBuddy,
        &CQMMessengerWindow::OpenMoveBuddy, &CQMMessengerWindow::ToggleBuddyRefusal,
        &CQMMessengerWindow::OpenAssignGroup};
    if (item > 4) return;
    const Action action = kind == 0 ? kGroup[item] : kBuddy[item];
    (this->*action)();
}

// The window's button leads here too, possibly with no group selected, so the missing group gets a
// notice.
void CQMMessengerWindow::OpenGroupMessage() {
    const MessengerGroup* g = SelectedGroup();
    if (g && g->inUse)
        OpenEdit(0);
    else
        ShowOkBox(this, GetTableText(14, 364));
}

void CQMMessengerWindow::OpenNewGroup() {
    // 0 is refused along with -1, because a new group may not take the built-in group's id.
    const int32_t free = FirstFreeGroup();
    if (free <= 0)
        ShowOkBox(this, GetTableText(14, 365));
    else
        OpenEdit(1);
}

void CQMMessengerWindow::OpenRenameGroup() {
    const MessengerGroup* g = SelectedGroup();
    if (!g || g->id == 0)
        ShowOkBox(this, GetTableText(14, g ? 366 : 364));
    else
        OpenEdit(2);
}

void CQMMessengerWindow::OpenDeleteGroup() {
    const MessengerGroup* g = SelectedGroup();
    if (!g || g->id == 0)
        ShowOkBox(this, GetTableText(14, g ? 367 : 364));
    else
        OpenEdit(6);
}

void CQMMessengerWindow::OpenAddBuddy() {
    // A full list opens nothing and shows no notice; Update hides the button in that case.
    if (MemberTotal() < MESSENGER_BUDDIES) OpenEdit(3);
}

void CQMMessengerWindow::OpenDeleteBuddy() {
    if (SelectedBuddy()) OpenEdit(7);
}

void CQMMessengerWindow::OpenMoveBuddy() {
    if (SelectedBuddy()) OpenEdit(5);
}

void CQMMessengerWindow::OpenAssignGroup() {
    if (SelectedBuddy()) OpenEdit(8);
}

// The flag changes at once without waiting for the server, so the menu's text follows immediately.
// The next buddy list or SetOneChatFlags overwrites it.
void CQMMessengerWindow::ToggleBuddyRefusal() {
    MessengerBuddy* b = SelectedBuddy();
    if (!b || !b->Online()) return;
    if (!b->listFlag) {
        b->listFlag = 1;
        GameSession().SendOneChatCommand(0, b->memberName, 1);
    } else {
        b->listFlag = 0;
        GameSession().SendOneChatCommand(1, b->memberName, 0);
    }
}

// There is no single message to a group: the line goes out once per buddy, so a group of four gets
// four sends.
void CQMMessengerWindow::SendGroupLine(const char* text) {
    const MessengerGroup* g = SelectedGroup();
    if (!g || !g->inUse || !text || !*text) return;
    for (const MessengerBuddy& b : m_buddies)
        if (b.Used() && b.group == g->id) GameSession().SendChatToName(b.charName, text, 19);
}

// Carries out what the dialog confirmed. The group is looked up again here, because messages may
// have changed the tables while the dialog was open. Nothing is written locally; a new name shows
// when the server sends it back.
void CQMMessengerWindow::ApplyEdit(int32_t mode, const char* text, uint8_t flag) {
    if (!text) return;
    // The dialog lets at most 255 bytes through, which fit with the terminator.
    char copy[257];
    CopyRecordText(copy, text);
    switch (mode) {
        case 0:
            SendGroupLine(copy);
            break;
        case 1: {
            // The free id is searched for again: the one seen when the dialog opened may have been
            // taken since.
            const int32_t free = FirstFreeGroup();
            if (free > 0 && *copy) GameSession().SendMessengerSetGroupName(m_groups[free].id, copy);
            break;
        }
        case 2:
            if (const MessengerGroup* g = SelectedGroup(); g && g->inUse && *copy)
                GameSession().SendMessengerSetGroupName(g->id, copy);
            break;
        case 3: {
            // The player's own name and a name already in the list are dropped without a request
            // or a notice.
            if (IsOwnName(copy, flag)) break;
            for (const MessengerBuddy& b : m_buddies)
                if (b.Used() && SameText(flag == 0 ? b.charName : b.memberName, copy)) return;
            GameSession().SendMessengerAddBuddy(copy, flag);
            break;
        }
        default:
            break;
    }
}

void CQMMessengerWindow::ApplyChoice(int32_t mode, int32_t value) {
    // Taken before the switch, since two of the cases clear the selection that it comes from.
    MessengerBuddy* b = SelectedBuddy();
    switch (mode) {
        case 5:
            // Here value is a group id. The -1 of an empty list and the buddy's present group send
            // nothing.
            if (b && value >= 0 && value < MESSENGER_GROUPS && value != b->group)
                GameSession().SendMessengerMoveBuddy(b->memberName, uint8_t(value));
            Select(-1);
            break;
        case 6: {
            const MessengerGroup* g = SelectedGroup();
            // A group action without a group row is refused.
            if (!g || !g->inUse) {
                ShowOkBox(this, GetTableText(14, 364));
                break;
            }
            // The group's buddies are deleted one by one first, and the group after them, so none
            // is left with the id of a deleted group.
            for (const MessengerBuddy& buddy : m_buddies)
                if (buddy.Used() && buddy.group == g->id)
                    GameSession().SendMessengerDeleteBuddy(buddy.memberName, buddy.group);
            GameSession().SendMessengerDeleteGroup(g->id);
            break;
        }
        case 7:
            if (b) GameSession().SendMessengerDeleteBuddy(b->memberName, b->group);
            break;
        case 8:
            if (b && value >= 0) GameSession().SendMessengerAssignGroup(b->memberName, uint8_t(value));
            Select(-1);
            break;
        default:
            break;
    }
}

// ---- Frame ----

bool CQMMessengerWindow::Update() {
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self) return true;
    const uint32_t now = CommunityNow();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 10 it is 26.
    if (now - m_lastRefresh >= MESSENGER_REFRESH_MS) {
        m_lastRefresh = now;
        GameSession().SendMessengerListRequest();
        GameSession().SendMessengerStateRequest();
    }
    // Show and Hide are called only when the state changes, not on each update.
    auto enable = [](CButton* button, bool on) {
        if (!button) return;
        if (on && !button->IsDrawOn()) button->Show();
        if (!on && button->IsDrawOn()) button->Hide();
    };
    enable(Button("QMMESSENGER_ADD_MEMBER_BUTTON"), MemberTotal() < MESSENGER_BUDDIES);
    enable(Button("QMMESSENGER_ADD_GROUP_BUTTON"), FirstFreeGroup() >= 0);
    const MessengerGroup* g = SelectedGroup();
    // Hidden only for a selected group without members. With no group selected the button stays,
    // and OpenGroupMessage explains.
    enable(Button("QMMESSENGER_GROUP_TALK_BUTTON"), !(g && g->members == 0));
    if (m_dragging && g_pInputMgr) {
        const int32_t mx = g_pInputMgr->m_mouseX, my = g_pInputMgr->m_mouseY;
        const int32_t row = RowAt(mx, my);
        // Cleared first, so that the highlight goes when the pointer leaves the rows. A buddy's
        // row stands for the group it is in.
        m_dropGroup = -1;
        if (row >= 0 && m_rows[row].kind != 2)
            m_dropGroup =
                m_rows[row].kind == 0 ? m_groups[m_rows[row].index].id : m_buddies[m_rows[row].index].group;
        // While dragging, the strips of nine pixels just above and below the rows scroll the list,
        // one row in 200 ms at most.
        if (now - m_lastScroll >= 200) {
            CScrollBar* bar = GetScrollBar();
            if (bar && my >= m_y + 27 && my <= m_y + 35)
                bar->SetScrollPos(bar->GetScrollPos() - 1), m_lastScroll = now;
            if (bar && my >= m_y + 316 && my <= m_y + 324)
                bar->SetScrollPos(bar->GetScrollPos() + 1), m_lastScroll = now;
        }
    }
    return true;
}

void CQMMessengerWindow::DrawRow(int32_t row, int32_t y) {
    const MessengerRow& r = m_rows[row];
    // The whole target group lights up, its heading and its buddies' rows alike, but not when the
    // dragged buddy is already in it.
    const bool dropTarget = m_dragging && m_dropGroup >= 0 && m_dragRow >= 0 &&
                            m_buddies[m_rows[m_dragRow].index].group != m_dropGroup &&
                            ((r.kind == 0 && m_groups[r.index].id == m_dropGroup) ||
                             (r.kind == 1 && m_buddies[r.index].group == m_dropGroup));
    const bool lit = row == m_selected || dropTarget;
    if (r.kind == 0) {
        if (m_groupRow) {
            m_groupRow->SetDirection(lit ? 0 : 2);
            m_groupRow->SetScreenPosition(m_x + 10, y, 0);
            m_groupRow->Draw();
        }
        DrawCommunityText(m_x + 16, y + 9, m_groups[r.index].name, kGroupColour);
        return;
    }
    const MessengerBuddy& b = m_buddies[r.index];
    if (m_buddyRow) {
        m_buddyRow->SetDirection(lit ? 0 : 2);
        m_buddyRow->SetScreenPosition(m_x + 10, y, 0);
        m_buddyRow->Draw();
    }
    char label[96];
    if (b.Online()) {
        // Id 2000017 gives portrait 17 % 14 = 3. The arithmetic is unsigned, so a smaller id still
        // gives an index from 0 to 13.
        const int32_t type = int32_t((b.resourceId - 2000000u) % 14u);
        if (auto& portrait = m_portraits[type]) {
            portrait->SetScreenPosition(m_x + 16, y + 2, 0);
            portrait->Draw();
        }
        std::snprintf(label, sizeof label, "*****(%s)", b.charName);
        DrawCommunityText(m_x + 48, y + 9, label, 0xFFFFFF);
    } else {
        std::snprintf(label, sizeof label, "*****(%s)", GetTableText(14, 353));
        DrawCommunityText(m_x + 48, y + 9, label, 0xBBBBBB);
    }
}

bool CQMMessengerWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t first = ScrollPos();
    for (int32_t i = 0; i < MESSENGER_VISIBLE_ROWS && first + i < MESSENGER_ROWS; ++i) {
        // Rows are filled without gaps, so the first empty one ends the list.
        if (m_rows[first + i].kind == 2) break;
        DrawRow(first + i, m_y + 36 + MESSENGER_ROW_HEIGHT * i);
    }
    // The dragged buddy is drawn over the rows at the pointer. m_dragRow always names a buddy row,
    // since only such a row starts a drag and Rebuild keeps it up to date.
    if (m_dragging && m_dragRow >= 0 && g_pInputMgr && m_buddyRow) {
        const int32_t mx = g_pInputMgr->m_mouseX, my = g_pInputMgr->m_mouseY;
        m_buddyRow->SetDirection(2);
        m_buddyRow->SetScreenPosition(mx - 20, my - 10, 0);
        m_buddyRow->Draw();
        const MessengerBuddy& b = m_buddies[m_rows[m_dragRow].index];
        DrawCommunityText(mx + 20, my - 2, b.Online() ? b.charName : GetTableText(14, 353), 0xFFFFFF);
    }
    if (m_menuShown && m_menu) {
        m_menu->SetScreenPosition(m_menuLeft, m_menuTop, 0);
        m_menu->Draw();
        // The first number is the caption and the other five are the items in order, hence item +
        // 1 below.
        static constexpr int kGroupRows[] = {354, 355, 356, 357, 358, 359};
        const MessengerBuddy* b =
            m_selected >= 0 && m_rows[m_selected].kind == 1 ? &m_buddies[m_rows[m_selected].index] : nullptr;
        // Item 3 has two texts, depending on the buddy's flag, so this table is built on each
        // draw.
        const int kBuddyRows[] = {360, 359, 361, 362, b && b->listFlag ? 368 : 369, 363};
        const int* rows = m_menuKind == 0 ? kGroupRows : kBuddyRows;
        DrawCommunityText(m_menuLeft + 8, m_menuTop + 10, GetTableText(14, rows[0]), 0xFFFFFF);
        // Uses the same test as a click, so the lit item is the one a click would run.
        const int32_t hovered = g_pInputMgr ? MenuItemAt(g_pInputMgr->m_mouseX, g_pInputMgr->m_mouseY) : -1;
        for (int32_t item = 0; item < 5; ++item) {
            const int32_t y = m_menuTop + kMenuFirstItem + kMenuItemHeight * item;
            if (item == hovered && m_highlight) {
                m_highlight->SetScreenPosition(m_menuLeft + 4, y, 0);
                m_highlight->Draw();
            }
            DrawCommunityText(m_menuLeft + 10, y + 1, GetTableText(14, rows[item + 1]),
                              IsMenuItemDisabled(item, m_menuKind) ? kDisabledColour : 0xFFFFFF);
        }
    }
    return true;
}

// ---- Mouse ----

bool CQMMessengerWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnMouseDown(button, x, y, control);
    if (m_menuShown) {
        // A press inside the menu waits for the click in OnControlEvent. One outside closes the
        // menu and is then handled as usual.
        if (x >= m_menuLeft && x <= m_menuRight && y >= m_menuTop && y <= m_menuBottom) return false;
        m_menuShown = 0;
    }
    const int32_t row = RowAt(x, y);
    // A press on a buddy starts a drag at once, before any movement; OnMouseUp decides whether it
    // was a drag or a selection. The pick is stored so that Rebuild can follow the buddy if the
    // rows change meanwhile.
    if (button == 0 && row >= 0 && m_rows[row].kind == 1) {
        m_dragRow = row;
        m_dragPick = PickOf(row);
        m_dragging = 1;
        m_pressX = x;
        m_pressY = y;
        Select(-1);
        return false;
    }
    m_dragging = 0;
    m_dragRow = -1;
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CQMMessengerWindow::OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnMouseUp(button, x, y, control);
    if (m_dragging) {
        m_dragging = 0;
        const int32_t row = RowAt(x, y);
        // Dropping on a group's heading or on one of its buddies means the same group. The buddy
        // stays in its old place until the server confirms the move, and dropping it in its own
        // group sends nothing.
        if (m_dragRow >= 0 && row >= 0 && m_rows[row].kind != 2) {
            const uint8_t group =
                m_rows[row].kind == 0 ? m_groups[m_rows[row].index].id : m_buddies[m_rows[row].index].group;
            const MessengerBuddy& b = m_buddies[m_rows[m_dragRow].index];
            if (b.Used() && group != b.group && group < MESSENGER_GROUPS)
                GameSession().SendMessengerMoveBuddy(b.memberName, group);
        }
        // A press and release on one row selects it.
        if (row == m_dragRow && std::abs(x - m_pressX) <= 10 && std::abs(y - m_pressY) <= 10) Select(row);
        // Cleared after the comparison above, which still needs the pressed row.
        m_dragRow = -1;
        m_dropGroup = -1;
        return false;
    }
    return CBaseWindow::OnMouseUp(button, x, y, control);
}

bool CQMMessengerWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) {
        if (control->IsInputOn() && IsClickOn(control, x, y)) {
            const char* name = control->GetName();
            if (SameText(name, "QMMESSENGER_CLOSE_BUTTON")) {
                Hide();
                SetActive(false, false);
                return true;
            }
            if (SameText(name, "QMMESSENGER_ADD_GROUP_BUTTON")) return OpenNewGroup(), false;
            if (SameText(name, "QMMESSENGER_ADD_MEMBER_BUTTON")) return OpenAddBuddy(), false;
            if (SameText(name, "QMMESSENGER_GROUP_TALK_BUTTON")) return OpenGroupMessage(), false;
        }
        return CBaseWindow::OnControlEvent(button, x, y, control);
    }
    if (m_menuShown) {
        // Read before the menu is closed, because MenuItemAt returns -1 for a closed menu.
        const int32_t item = MenuItemAt(x, y);
        const bool inside = x >= m_menuLeft && x <= m_menuRight && y >= m_menuTop && y <= m_menuBottom;
        const int32_t kind = m_menuKind;
        m_menuShown = 0;
        // A click on the caption or a disabled item only closes the menu; it does not reach the
        // row underneath.
        if (inside) {
            if (item >= 0 && !IsMenuItemDisabled(item, kind)) RunMenuItem(item, kind);
            return false;
        }
    }
    const int32_t row = RowAt(x, y);
    if (row >= 0 && m_rows[row].kind != 2) {
        Select(row);
        // Button 1 also opens the menu, at the pointer, for the row just selected.
        if (button == 1) OpenMenu(row, x, y);
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CQMMessengerWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // A double-click on a child control counts as no row and goes to the base class, as does one
    // on a buddy who is not online.
    const int32_t row = control ? -1 : RowAt(x, y);
    if (row >= 0 && m_rows[row].kind == 1) {
        const MessengerBuddy& b = m_buddies[m_rows[row].index];
        if (b.Used() && b.Online()) {
            if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(2, b.charName);
            return false;
        }
    }
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}
