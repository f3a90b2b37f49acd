/*
 * Runs the window with two name lists, refused names on tab 0 and logged chat partners on tab 1,
 * and shows five rows of the current one at a time. Tab 0 works on a local copy of the server's
 * list: Open and ToggleRefuseAll request it, ProcessMessages passes the answer to SetList, and
 * adding or removing a name only sends a command. Tab 1 reads and changes the names held by the
 * chat log list directly. RowCount and RowName hide that difference from scrolling, picking and
 * drawing. Update runs repeatedly to bring selection, scroll range and button visibility back in
 * line with whichever list is current.
 */
#include "windows/community/one_to_one_option_window.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/scene_records.h"
#include "ui/button.h"
#include "ui/edit_mgr.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/community/chat_log_list.h"
#include "windows/community/community_draw.h"
#include "windows/community/messenger_window.h"
#include "windows/community/one_to_one_chat_window.h"

namespace {

// Motion numbers within the shared window image; Create hands them to the buttons, the window's
// own picture and the selection bar.
enum : uint8_t {
    FRAME_REFUSAL_OFF = 1,
    FRAME_REFUSAL_ON = 2,
    FRAME_REMOVE = 3,
    FRAME_ADD = 4,
    FRAME_CLEAR = 5,
    ONE_TO_ONE_OPTION_FRAME_CHECK = 6,
    ONE_TO_ONE_OPTION_FRAME_OPTIONS = 13,  // the window, direction 2 tab 0, 0 tab 1
    FRAME_SELECTION = 14,
};

// The names' rows, and the bar under the name picked, lie 17 pixels apart.
constexpr int32_t kOptionRowPitch = 17;

// Acts only when the state has to change, so Update can call it every time. The shown case tests
// input as well as drawing, so a button that is drawn but has its input off gets Show again.
void ShowButton(CButton* button, bool shown) {
    if (!button) return;
    if (shown) {
        if (!button->IsDrawOn() || !button->IsInputOn()) button->Show();
    } else if (button->IsDrawOn()) {
        button->Hide();
    }
}

}  // namespace

C1V1OptionWin::C1V1OptionWin() {
    C1V1OptionWin::Create();
}

C1V1OptionWin::~C1V1OptionWin() {
    C1V1OptionWin::Release();
}

bool C1V1OptionWin::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(ONE_TO_ONE_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, "1V1OptionWin", image, image == 0);
    SetKindId(0);
    if (m_pAniObject) {
        // Direction 2 is the picture of tab 0 and must agree with the m_mode of 0 set below;
        // SelectMode changes both together later.
        m_pAniObject->SetMotion(ONE_TO_ONE_OPTION_FRAME_OPTIONS);
        m_pAniObject->SetDirection(2);
    }
    m_draggable = 1;
    MakeChildButton("1V1CHAT_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), 1);
    MakeChildButton("1V1CHAT_ADD_BUTTON_1", this, image, FRAME_ADD);
    MakeChildButton("1V1CHAT_REMOVE_BUTTON_2", this, image, FRAME_REMOVE);
    MakeChildButton("1V1CHAT_CLEAR_BUTTON_2", this, image, FRAME_CLEAR);
    // The two refusal buttons share one name and are told apart by creation order: index 0 is the
    // off picture, index 1 the on picture. Update and SetPosition rely on that order.
    MakeChildButton("1V1CHAT_REFUSAL_BUTTON_2", this, image, FRAME_REFUSAL_OFF);
    MakeChildButton("1V1CHAT_REFUSAL_BUTTON_2", this, image, FRAME_REFUSAL_ON);
    MakeChildButton("QMMEDITWIN_CHECK_BUTTON_1", this, image, ONE_TO_ONE_OPTION_FRAME_CHECK);
    if (CButton* check =
            MakeChildButton("QMMEDITWIN_CHECK_BUTTON_2", this, image, ONE_TO_ONE_OPTION_FRAME_CHECK))
        check->SetInputOn(false);
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "1V1CHAT_SCROLLBAR_02",
        {"CHAT_WIN_SCROLL_BUTTON_UP", "CHAT_WIN_SCROLL_BUTTON_DN", "CHAT_WIN_SCROLL_BUTTON_DRAG"}));
    m_selection = MakeWindowImage(image, FRAME_SELECTION, 2);
    m_nameKind = 0;
    m_mode = 0;
    m_listReceived = 0;
    m_refusals.clear();
    m_seconds.clear();
    m_selectedRow = -1;
    m_selectedName.clear();
    return true;
}

// The chat log list is only pointed to, not owned, so the pointer is dropped without deleting
// anything. RowCount then gives 0 on tab 1.
bool C1V1OptionWin::Release() {
    m_selection.reset();
    m_chatLogList = nullptr;
    return CBaseWindow::Release();
}

CButton* C1V1OptionWin::Button(const char* name, int index) const {
    return FindChildButton(this, name, index);
}

// Held as a weak reference because the box is a separate window with its own lifetime; the methods
// here test GetNameEdit for null before using it.
void C1V1OptionWin::SetNameEdit(C1V1ChatEditBox* box) {
    m_nameEdit.Assign(box);
}

C1V1ChatEditBox* C1V1OptionWin::GetNameEdit() const {
    return m_nameEdit.GetAs<C1V1ChatEditBox>();
}

// Moves the buttons, scroll bar and name box along with the window, by fixed offsets from its
// corner. At (250, 150) the close button lands on (479, 153). The two refusal buttons share one
// spot because Update shows at most one of them.
bool C1V1OptionWin::SetPosition(int32_t x, int32_t y) {
    static constexpr struct {
        const char* name;
        int index;
        int32_t x, y;
    } kPlaces[] = {
        {"1V1CHAT_CLOSE_BUTTON", 0, 229, 3},      {"1V1CHAT_ADD_BUTTON_1", 0, 171, 76},
        {"1V1CHAT_REMOVE_BUTTON_2", 0, 207, 76},  {"1V1CHAT_CLEAR_BUTTON_2", 0, 188, 199},
        {"1V1CHAT_REFUSAL_BUTTON_2", 0, 220, 54}, {"1V1CHAT_REFUSAL_BUTTON_2", 1, 220, 54},
        {"QMMEDITWIN_CHECK_BUTTON_1", 0, 73, 96}, {"QMMEDITWIN_CHECK_BUTTON_2", 0, 158, 96},
    };
    for (const auto& place : kPlaces)
        if (CButton* button = Button(place.name, place.index)) button->SetPosition(x + place.x, y + place.y);
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>()) bar->SetBarRect(x + 227, y + 102, x + 238, y + 208);
    if (C1V1ChatEditBox* box = GetNameEdit()) box->SetPosition(x + 12, y + 74);
    return CBaseWindow::SetPosition(x, y);
}

void C1V1OptionWin::Open() {
    if (m_mode == 0) {
        // Cleared before the request so that Update keeps both refusal buttons hidden until
        // SetList has the answer. Tab 1 needs no request, as its names are held locally.
        m_listReceived = 0;
        GameSession().SendOneChatListRequest();
    }
    Show();
    SetActive(true, false);
    if (CButton* close = Button("1V1CHAT_CLOSE_BUTTON")) close->Show();
    if (C1V1ChatEditBox* box = GetNameEdit()) box->Show();
    SetPosition(250, 150);
}

// Drops the selection, so the window reopens with nothing picked. The name box is a window of its
// own and has to be deactivated and hidden here explicitly.
bool C1V1OptionWin::Hide() {
    if (CButton* close = Button("1V1CHAT_CLOSE_BUTTON")) close->Hide();
    m_selectedRow = -1;
    m_selectedName.clear();
    if (C1V1ChatEditBox* box = GetNameEdit()) {
        box->SetActive(false, false);
        box->Hide();
    }
    return CBaseWindow::Hide();
}

int32_t C1V1OptionWin::RowCount() const {
    if (m_mode == 0) return int32_t(m_refusals.size());
    return m_chatLogList ? int32_t(m_chatLogList->LoggedNames().size()) : 0;
}

// An out-of-range row gives an empty string. The range check also covers a null chat log list,
// since RowCount is 0 then. On tab 0 the pointer leads into m_refusals and holds only until that
// list changes.
const char* C1V1OptionWin::RowName(int32_t row) const {
    if (row < 0 || row >= RowCount()) return "";
    return m_mode == 0 ? m_refusals[size_t(row)].c_str() : m_chatLogList->LoggedNames()[size_t(row)].c_str();
}

int32_t C1V1OptionWin::FirstRow() const {
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

// The scroll position is the index of the first visible row, so the maximum is the row count less
// five: with 8 rows it is 3, and the last page shows rows 3 to 7.
void C1V1OptionWin::ResetScroll() {
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>()) {
        bar->SetMaximum(RowCount() - OPTION_VISIBLE_ROWS);
        bar->SetScrollPos(0);
    }
}

// Choosing the current tab again changes nothing, so selection and scroll position survive. m_mode
// has to be set before ResetScroll, which counts the rows of the new tab.
void C1V1OptionWin::SelectMode(uint8_t mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    m_selectedRow = -1;
    m_selectedName.clear();
    if (m_pAniObject) m_pAniObject->SetDirection(mode == 0 ? 2 : 0);
    ResetScroll();
}

// Both bounds are exclusive, so each row takes 11 pixels and the 6 between rows hit nothing. With
// the list scrolled to 3, a point 140 below the window's top lies between 136 and 148, which is i
// = 1 and gives row 4; a point at 133 gives -1. Places below the last name also give -1.
int32_t C1V1OptionWin::RowAt(int32_t x, int32_t y) const {
    const int32_t lx = x - m_x, ly = y - m_y;
    if (lx <= 17 || lx >= 148) return -1;
    for (int32_t i = 0; i < OPTION_VISIBLE_ROWS; ++i)
        if (ly > 119 + kOptionRowPitch * i && ly < 131 + kOptionRowPitch * i) {
            const int32_t row = FirstRow() + i;
            return row < RowCount() ? row : -1;
        }
    return -1;
}

// Keeps a copy of the name beside the row, because rows can shift while the name stays valid. Row
// -1 clears the selection.
void C1V1OptionWin::SelectRow(int32_t row) {
    m_selectedRow = row;
    m_selectedName = row >= 0 ? RowName(row) : "";
}

// The server's list and the chats' log buttons change the rows under the
// selection: the bar stays on the name chosen, which the buttons act on,
// and goes with it.
void C1V1OptionWin::FollowSelectedName() {
    if (m_selectedName.empty()) return;
    for (int32_t row = 0; row < RowCount(); ++row)
        if (m_selectedName == RowName(row)) {
            m_selectedRow = row;
            return;
        }
    m_selectedRow = -1;
    m_selectedName.clear();
}

// Replaces the whole local copy, taking at most 100 names. m_refusals and m_seconds must stay the
// same length, since Draw reads both with one index. The selection is looked up again by name
// before the scroll returns to the top, and the messenger gets the new names for its flags.
void C1V1OptionWin::SetList(const CNameListMsg& list) {
    if (m_chatLogList) m_chatLogList->SetRefuseAll(list.m_a != 0);
    m_refusals.clear();
    m_seconds.clear();
    const int32_t count = std::min<int32_t>(list.m_count, REFUSAL_LIMIT);
    for (int32_t i = 0; i < count; ++i) {
        m_refusals.emplace_back(list.m_names[i]);
        m_seconds.emplace_back(list.m_seconds[i][0] ? list.m_seconds[i] : GetTableText(14, 158));
    }
    m_listReceived = 1;
    FollowSelectedName();
    ResetScroll();
    if (CQMMessengerWindow* messenger = FindMessenger()) messenger->SetOneChatFlags(m_refusals);
}

bool C1V1OptionWin::ProcessMessages() {
    CMsgPort* port = GetPort();
    // Empties the port. Each popped message is deleted here, which is fine after SetList because
    // it has copied the texts into its own strings.
    while (CMsg* msg = port ? port->Pop() : nullptr) {
        if (auto* list = ReadRecord<CNameListMsg>(msg->m_pPayload.get())) SetList(*list);
        ReportIfUnread(msg->m_pPayload.get(), "one-to-one options");
        delete msg;
    }
    return CBaseWindow::ProcessMessages();
}

void C1V1OptionWin::AddName() {
    C1V1ChatEditBox* box = GetNameEdit();
    // Copied into a string first, because the box is emptied below. A missing box gives an empty
    // name, so past the next check the box is known to exist.
    const std::string name = box ? box->GetCurrentText() : "";
    if (name.empty()) return;
    if (g_pEditMgr && box->IsFocused()) g_pEditMgr->ClearText();
    box->SetText("");
    if (m_mode == 0) {
        m_selectedRow = -1;
        if (std::find(m_refusals.begin(), m_refusals.end(), name) != m_refusals.end()) return;
        const char* own = m_nameKind == 0 ? PlayerCharName() : PlayerIdentityName();
        // Only the command is sent; the row appears when a later server list reaches SetList. At
        // 99 names the add still goes out, at 100 it does not, and the player's own name is
        // skipped.
        if (int32_t(m_refusals.size()) < REFUSAL_LIMIT && name != own)
            GameSession().SendOneChatCommand(0, name.c_str(), m_nameKind);
    } else if (m_chatLogList && !m_chatLogList->IsChatLogged(name.c_str()) && name != PlayerCharName()) {
        m_chatLogList->AddLoggedName(name.c_str());
    }
    m_selectedName.clear();
    m_selectedRow = -1;
}

// Works by name, not by row, so a list that shifted since the click cannot redirect the removal.
// On tab 0 the row stays until the server sends a new list; on tab 1 it goes at once.
void C1V1OptionWin::RemoveSelected() {
    if (m_selectedName.empty()) return;
    if (m_mode == 0) {
        if (!m_refusals.empty()) GameSession().SendOneChatCommand(1, m_selectedName.c_str(), 0);
    } else if (m_chatLogList) {
        m_chatLogList->RemoveLoggedName(m_selectedName.c_str());
    }
    m_selectedName.clear();
    m_selectedRow = -1;
}

// Unlike adding and removing, tab 0 is emptied locally without waiting for the server, so the
// scroll bar and the messenger's flags are refreshed here too. On tab 1 the next Update adjusts
// the scroll range.
void C1V1OptionWin::ClearAll() {
    if (m_mode == 0) {
        GameSession().SendOneChatCommand(3, nullptr, 0);
        m_refusals.clear();
        m_seconds.clear();
        ResetScroll();
        if (CQMMessengerWindow* messenger = FindMessenger()) messenger->SetOneChatFlags(m_refusals);
    } else if (m_chatLogList) {
        m_chatLogList->ClearLoggedNames();
    }
    m_selectedName.clear();
    m_selectedRow = -1;
}

// Flips the local switch at once, then asks for the list again. Until it arrives both refusal
// buttons are hidden on tab 0, which holds off a second toggle; SetList then overwrites the switch
// with the server's value.
void C1V1OptionWin::ToggleRefuseAll() {
    if (!m_chatLogList) return;
    const bool on = !m_chatLogList->GetRefuseAll();
    m_chatLogList->SetRefuseAll(on);
    GameSession().SendOneChatCommand(2, on ? "1" : "0", 0);
    m_listReceived = 0;
    GameSession().SendOneChatListRequest();
}

bool C1V1OptionWin::Update() {
    // The base update may destroy this window, so the weak reference is tested before any member
    // is touched.
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self) return true;
    FollowSelectedName();
    // Names logged or let go here or from the chats' log buttons change the
    // rows under the bar: its range follows them, so the later names can be
    // scrolled to and the first come back when names go.
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>();
        bar && bar->GetMaximum() != std::max(0, RowCount() - OPTION_VISIBLE_ROWS))
        bar->SetMaximum(RowCount() - OPTION_VISIBLE_ROWS);
    CButton* add = Button("1V1CHAT_ADD_BUTTON_1");
    CButton* remove = Button("1V1CHAT_REMOVE_BUTTON_2");
    CButton* clear = Button("1V1CHAT_CLEAR_BUTTON_2");
    const bool refuseAll = m_chatLogList && m_chatLogList->GetRefuseAll();
    if (m_mode == 0) {
        // While the answer is pending these three buttons keep their last state. Afterwards
        // refuse-all hides all of them, and a full list of 100 hides only the add button.
        if (m_listReceived) {
            ShowButton(add, !refuseAll && RowCount() < REFUSAL_LIMIT);
            ShowButton(remove, !refuseAll && RowCount() > 0);
            ShowButton(clear, !refuseAll && RowCount() > 0);
        }
        ShowButton(Button("1V1CHAT_REFUSAL_BUTTON_2", 0), m_listReceived && !refuseAll);
        ShowButton(Button("1V1CHAT_REFUSAL_BUTTON_2", 1), m_listReceived && refuseAll);
        ShowButton(Button("QMMEDITWIN_CHECK_BUTTON_1"), true);
        if (CButton* check = Button("QMMEDITWIN_CHECK_BUTTON_2")) {
            ShowButton(check, true);
            // Has to follow ShowButton, which calls Show again whenever it finds the input off.
            check->SetInputOn(false);
        }
    } else {
        ShowButton(add, true);
        ShowButton(remove, RowCount() > 0);
        ShowButton(clear, RowCount() > 0);
        for (int i = 0; i < 2; ++i) ShowButton(Button("1V1CHAT_REFUSAL_BUTTON_2", i), false);
        ShowButton(Button("QMMEDITWIN_CHECK_BUTTON_1"), false);
        ShowButton(Button("QMMEDITWIN_CHECK_BUTTON_2"), false);
    }
    return true;
}

bool C1V1OptionWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t first = FirstRow();
    // Drawn before the names so that they lie on top, and only if the picked row is among the five
    // visible. With first row 3 and row 4 picked, the bar is at 134 below the window's top, two
    // pixels above its text at 136.
    if (m_selectedRow >= first && m_selectedRow < first + OPTION_VISIBLE_ROWS && m_selection) {
        m_selection->SetScreenPosition(m_x + 16, m_y + 117 + kOptionRowPitch * (m_selectedRow - first), 0);
        m_selection->Draw();
    }
    for (int32_t i = 0; i < OPTION_VISIBLE_ROWS && first + i < RowCount(); ++i) {
        const int32_t row = first + i;
        std::string text = RowName(row);
        if (m_mode == 0) text += "(" + m_seconds[size_t(row)] + ")";
        DrawCommunityText(m_x + 20, m_y + 119 + kOptionRowPitch * i, text.c_str(), 0xFFFFFF);
    }
    // The name box is a window of its own, stacked under this one.
    if (C1V1ChatEditBox* box = GetNameEdit(); box && box->IsDrawOn()) box->Draw();
    return true;
}

bool C1V1OptionWin::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && GetRect().Contains(x, y)) {
        // The first press on a window put behind (its name box typed into,
        // say) picks as well.
        CWeakRef self(this);
        if (!IsActive()) SetActive(true, false);
        if (!self) return false;
        const int32_t lx = x - m_x, ly = y - m_y;
        // The name box's area: a press here gives the box the focus and returns before SelectRow,
        // so the picked name is kept.
        if (lx >= 13 && lx <= 165 && ly >= 74 && ly <= 91) {
            if (C1V1ChatEditBox* box = GetNameEdit()) {
                box->Show();
                box->SetActive(true, false);
            }
            return false;
        }
        // A press anywhere else on the window that hits no name clears the selection, since RowAt
        // returns -1.
        SelectRow(RowAt(x, y));
        return false;
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool C1V1OptionWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && control->IsInputOn() && IsClickOn(control, x, y)) {
        const char* name = control->GetName();
        if (SameText(name, "1V1CHAT_CLOSE_BUTTON")) {
            Hide();
            SetActive(false, false);
            return true;
        }
        if (SameText(name, "1V1CHAT_ADD_BUTTON_1")) return AddName(), false;
        if (SameText(name, "1V1CHAT_REMOVE_BUTTON_2")) return RemoveSelected(), false;
        if (SameText(name, "1V1CHAT_CLEAR_BUTTON_2")) return ClearAll(), false;
        // Both refusal buttons carry this name, so whichever is showing leads to the same toggle.
        if (SameText(name, "1V1CHAT_REFUSAL_BUTTON_2")) return ToggleRefuseAll(), false;
        if (SameText(name, "QMMEDITWIN_CHECK_BUTTON_1")) {
            m_nameKind = 0;
            return true;
        }
    }
    // The tabs are areas of the window's picture, not buttons, so they are found by position: x 8
    // to 81 is tab 0 and 86 to 143 is tab 1. Clicks in the gap between go on to the base window.
    if (!control) {
        const int32_t lx = x - m_x, ly = y - m_y;
        if (ly >= 26 && ly <= 44 && lx >= 8 && lx <= 81) return SelectMode(0), false;
        if (ly >= 26 && ly <= 44 && lx >= 86 && lx <= 143) return SelectMode(1), false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}
