/*
 * Runs the fight club's entry, from the manager's request buttons through the waiting queue to the
 * start notice. Values for the manager and the two waiting windows arrive as messages on the
 * window's own port; ProcessMessages copies them into members, and Update and Draw work from
 * those. The manager sends a single entry at once, but hands a club entry to the member picker
 * together with the NPC id. The waiting windows share one class, told apart by a constant Family
 * record, and tell the server of leaving once the player has said yes. The notice is driven by
 * Reset and Start, after which its Update steps from segment to segment and closes the window.
 */
#include "windows/community/fight_club_windows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "anim/ani_object.h"
#include "core/config.h"
#include "core/message.h"
#include "core/util.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/community/club_rules.h"
#include "windows/community/community_images.h"
#include "windows/community/lobby_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

using lobby::As;

namespace {

constexpr int kFightClubTexts = 14;
constexpr int kFightClubFont = 0;
constexpr uint8_t kFightClubShadow = 2;
constexpr int32_t kFightClubCharWidth = 6;

// The same constants name the buttons in Create and recognise them in OnControlEvent, so a name
// changed here stays matched in both places.
constexpr char kManagerClose[] = "FightClub_Manager_CLOSE_BUTTON";
constexpr char kRequestPvp[] = "FightClub_Manager_ReqPVP_BUTTON";
constexpr char kRequestCvc[] = "FightClub_Manager_ReqCVC_BUTTON";

// Row numbers in text table 14. The two pair rows serve both sections of the manager, filled with
// different figures.
constexpr int kFightClubRowClose = 2;
constexpr int kRowSection1 = 462, kRowSection2 = 463, kRowFirstPair = 464, kRowSecondPair = 465;
constexpr int kRowAmountA = 466, kRowAmountB = 471;

// Null while there is no character manager or no player, so callers test the result before they
// compare or measure it.
const char* OwnName() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->GetInfo(nullptr) : nullptr;
}

bool FightClubIs(const CBaseWindow* control, const char* name) {
    return control && std::strcmp(control->GetName(), name) == 0;
}

void FightClubDrawTextAt(int32_t x, int32_t y, const char* text, uint32_t colour) {
    if (g_pTextRenderer && g_pDirectDraw && text && text[0])
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text, kFightClubFont, colour,
                                    kFightClubShadow, true);
}

// x centred at six pixels a character.
int32_t Centred(int32_t x, const char* text) {
    // The length is in bytes and the text must not be null. A text of 8 characters at x 53 starts
    // at 53 - 8 * 6 / 2 = 29.
    return x - int32_t(std::strlen(text)) * kFightClubCharWidth / 2;
}

// Drawn, but takes no input.
void FightClubDrawOnly(CBaseWindow* control) {
    if (!control) return;
    // Hide comes first and the draw flag after it, so that hiding does not have the last word on
    // whether the control is drawn.
    control->Hide();
    control->SetDrawOn(true);
}

template <size_t N>
void FightClubTerminate(char (&text)[N]) {
    // Makes a name from a message a proper C string before it is read as one. Taking the array by
    // reference gives its real size; a name that fills the whole array loses its last character.
    text[N - 1] = '\0';
}

}  // namespace

// ---- The manager ----

CFightClubManager::CFightClubManager() {
    CFightClubManager::Create();
}

CFightClubManager::~CFightClubManager() = default;

bool CFightClubManager::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, FIGHT_MANAGER_WINDOW_NAME, FIGHT_MANAGER_ANI, false);
    if (CAniObject* frame = GetAniObject()) {
        frame->SetMotion(0);
        frame->SetDirection(2);
    }
    SetKindId(0);
    m_draggable = 1;
    m_npcId = 0;
    // A second Create starts from zero figures and no club master, so nothing of an earlier visit
    // shows before new messages come.
    for (auto& section : m_figures) std::fill(std::begin(section), std::end(section), 0);
    m_amountA = m_amountB = 0;
    m_clubMaster.clear();
    m_cvcLocked = 0;
    CButton* close = MakeChildButton(kManagerClose, this, FIGHT_SMALL_FRAME_ANI, 2);
    if (close)
        close->SetToolTip(true, GetTableText(kFightClubTexts, kFightClubRowClose), WINDOW_TOOLTIP_PARAM);
    m_buttons[0].Assign(close);
    m_buttons[1].Assign(MakeChildButton(kRequestPvp, this, FIGHT_MANAGER_ANI, 1));
    CButton* cvc = MakeChildButton(kRequestCvc, this, FIGHT_MANAGER_ANI, 2);
    // The club button starts as a mere picture: the master's name was cleared just above, so
    // CvcAllowed cannot hold until the club message has come.
    FightClubDrawOnly(cvc);
    m_buttons[2].Assign(cvc);
    // Placing comes after the buttons are assigned, because SetPosition reaches them through
    // m_buttons.
    CFightClubManager::SetPosition(0, 0);
    return true;
}

void CFightClubManager::SetFigures1(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m_figures[0][0] = a, m_figures[0][1] = b, m_figures[0][2] = c, m_figures[0][3] = d;
}

void CFightClubManager::SetFigures2(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m_figures[1][0] = a, m_figures[1][1] = b, m_figures[1][2] = c, m_figures[1][3] = d;
}

void CFightClubManager::SetAmounts(uint32_t a, uint32_t b) {
    m_amountA = a;
    m_amountB = b;
}

void CFightClubManager::SetClubMaster(const char* name) {
    // A null name becomes the empty one, which CvcAllowed takes as no master known.
    m_clubMaster = name ? name : "";
}

bool CFightClubManager::CvcAllowed() const {
    const char* own = OwnName();
    // The null test must precede the comparison with the own name. An unknown master refuses the
    // request, even for a player whose own name is empty. The names must match exactly, upper and
    // lower case included.
    return own && !m_clubMaster.empty() && m_clubMaster == own && m_cvcLocked == 0;
}

bool CFightClubManager::SetPosition(int32_t x, int32_t y) {
    // Children hold screen positions, so they are moved along with the frame. With the window at
    // (100, 50) the close button goes to (310, 58) and both request buttons to (100, 50). The
    // order of the places is that of m_buttons.
    CBaseWindow::SetPosition(x, y);
    // The request buttons' pictures carry their places in the frame.
    static constexpr int32_t kPlaces[3][2] = {{210, 8}, {0, 0}, {0, 0}};
    for (int i = 0; i < 3; ++i)
        if (auto* control = m_buttons[i].GetAs<CBaseWindow>())
            control->SetPosition(x + kPlaces[i][0], y + kPlaces[i][1]);
    return true;
}

bool CFightClubManager::Update() {
    if (auto* cvc = m_buttons[2].GetAs<CBaseWindow>()) {
        // The permission is worked out anew on each update, so a message that changes the master
        // or the lock need not touch the button. The second branch acts only when the button takes
        // input or is not drawn, and leaves it alone once it is in the draw-only state.
        if (CvcAllowed()) {
            cvc->Show();
        } else if (cvc->IsInputOn() || !cvc->IsDrawOn()) {
            FightClubDrawOnly(cvc);
        }
    }
    return CBaseWindow::Update();
}

bool CFightClubManager::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // The popped message belongs to this loop; the owner frees it at the end of the pass,
        // whichever case ran.
        const std::unique_ptr<CMsg> owned(msg);
        switch (msg->m_eventId) {
            case MSG_FIGHT_MANAGER_VALUES:
                if (auto* values = As<CFightManagerValuesMsg>(msg)) {
                    const uint32_t* v = values->m_values;
                    // The message holds one run of eight values: the first four are the upper
                    // section's, the last four the lower one's.
                    SetFigures1(v[0], v[1], v[2], v[3]);
                    SetFigures2(v[4], v[5], v[6], v[7]);
                    SetAmounts(values->m_a, values->m_b);
                }
                break;
            case MSG_FIGHT_MANAGER_REFRESH:
                // The club information names the master and locks or frees
                // the club entry.
                if (auto* club = As<CFightManagerClubMsg>(msg)) {
                    FightClubTerminate(club->m_master);
                    SetClubMaster(club->m_master);
                    SetCvcLocked(club->m_locked);
                }
                break;
            case lobby::LOBBY_MAP_RELEASED_EVENT:
                Hide();
                break;
            default:
                break;
        }
    }
    return true;
}

bool CFightClubManager::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return true;
    // Whatever is not a click with button 0 on a control that takes input goes to the control
    // itself, with a null control to mark the event as its own. Clicks dealt with below return
    // false.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (FightClubIs(control, kManagerClose)) {
        Hide();
    } else if (FightClubIs(control, kRequestPvp)) {
        GameSession().SendFightClubRequest(m_npcId, 0, nullptr, 0);
        Hide();
    } else if (FightClubIs(control, kRequestCvc)) {
        // Asked again at the click, since the button's look dates from the last Update and the
        // master or the lock may have changed since.
        if (!CvcAllowed() || !g_pWindowMgr) return false;
        CBaseWindow* picker = g_pWindowMgr->FindWindowByName(FIGHT_CONFIG_WINDOW_NAME, 0, true);
        if (!picker) {
            picker = CreateRegisteredWindow(FIGHT_CONFIG_WINDOW_NAME);
            // The window manager takes the new picker over only when AddChild succeeds; after a
            // refusal it is still owned here and must be deleted.
            if (picker && !g_pWindowMgr->AddChild(picker)) {
                delete picker;
                picker = nullptr;
            }
        }
        // Without the member picker there is nothing to choose from.
        if (!picker) return false;
        // The picker derives from both the window and the picker interface, so the cast goes
        // across from one base to the other and this code needs no knowledge of the concrete
        // class.
        if (auto* config = dynamic_cast<IFightClubPicker*>(picker)) config->OpenFor(m_npcId);
        Hide();
    }
    return false;
}

void CFightClubManager::Text(int32_t x, int32_t y, const char* text) const {
    FightClubDrawTextAt(m_x + x, m_y + y, text, kWhite);
}

void CFightClubManager::CentredText(int32_t x, int32_t y, const std::string& text) const {
    Text(Centred(x, text.c_str()), y, text.c_str());
}

bool CFightClubManager::Draw() {
    if (!IsDrawOn()) return true;
    // The weak reference tells whether the window outlived the base class's drawing; if it did
    // not, no member may be touched afterwards.
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    CentredText(53, 38, GetTableText(kFightClubTexts, kRowSection1));
    CentredText(53, 96, GetTableText(kFightClubTexts, kRowSection2));
    // Text heights of the two pairs, by section: the upper section's lines are at 52 and 67, the
    // lower one's at 110 and 124.
    const int32_t pairY[2][2] = {{52, 67}, {110, 124}};
    for (int s = 0; s < 2; ++s) {
        const uint32_t* f = m_figures[s];
        CentredText(53, pairY[s][0],
                    FormatTableText(GetTableText(kFightClubTexts, kRowFirstPair), {f[0], f[1]}));
        CentredText(53, pairY[s][1],
                    FormatTableText(GetTableText(kFightClubTexts, kRowSecondPair), {f[2], f[3]}));
    }
    // The formatted amounts are kept in named strings because the calls below receive bare
    // pointers into them.
    const std::string a = FormatNumberWithCommas(m_amountA), b = FormatNumberWithCommas(m_amountB);
    Text(42, 155, FormatTableText(GetTableText(kFightClubTexts, kRowAmountA), {a.c_str()}).c_str());
    Text(42, 178, FormatTableText(GetTableText(kFightClubTexts, kRowAmountB), {b.c_str()}).c_str());
    return true;
}

// ---- The waiting windows ----

namespace {

constexpr int kRowMinimize = 459;
constexpr int32_t kCvcListTop = 67, kCvcListStep = 16, kCvcRows = 4;

// The fields are filled by position, in the order of Family. Both records live as long as the
// program, which the windows rely on: they keep a reference to the record and not a copy.
constexpr CFightClubWaitWin::Family kSingleFamily = {FIGHT_WAIT_WINDOW_NAME,
                                                     FIGHT_SMALL_FRAME_ANI,
                                                     "FightClub_WaitWin_CLOSE_BUTTON",
                                                     "FightClub_WaitWin_MINIMIZE_BUTTON",
                                                     458,
                                                     460,
                                                     FIGHT_WAIT_BOX,
                                                     0,
                                                     {131, 8},
                                                     {114, 8},
                                                     {74, 40},
                                                     {{74, 90}, {74, 133}}};
constexpr CFightClubWaitWin::Family kClubFamily = {FIGHT_CVC_WAIT_WINDOW_NAME,
                                                   FIGHT_CVC_WAIT_ANI,
                                                   "FightClubCVCWaitWin_CLOSE_BUTTON",
                                                   "FightClubCVCWaitWin_MINIMIZE_BUTTON",
                                                   469,
                                                   470,
                                                   FIGHT_CVC_WAIT_BOX,
                                                   1,
                                                   {151, 8},
                                                   {134, 8},
                                                   {65, 36},
                                                   {{84, 165}, {84, 208}}};

// Centres the box across the screen and puts its top 100 pixels above the middle. On a 1024 by 768
// screen a box 300 wide lands at (362, 284). The answer comes back to the given port under boxId.
CMessageBox* AskToLeave(CBaseWindow* owner, const char* text, CMsgPort* port, uint32_t boxId) {
    CMessageBox* box = AskCommunityQuestion(owner, text, port, boxId);
    if (box)
        box->SetPosition(g_config.m_screenWidth / 2 - box->BackgroundWidth() / 2,
                         g_config.m_screenHeight / 2 - 100);
    return box;
}

}  // namespace

// Only the single window builds itself here. The club window uses the constructor below and then
// its own Create, which calls this class's Create once.
CFightClubWaitWin::CFightClubWaitWin() : CFightClubWaitWin(kSingleFamily) {
    CFightClubWaitWin::Create();
}

CFightClubWaitWin::CFightClubWaitWin(const Family& family) : m_family(family) {}

CFightClubWaitWin::~CFightClubWaitWin() = default;

bool CFightClubWaitWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, m_family.name, m_family.animation, false);
    SetKindId(0);
    m_draggable = 1;
    m_doubleClickAsClick = 0;  // a double-click restores the small frame
    m_minimized = 0;
    m_p = m_q = 0;
    m_npcId = 0;
    CButton* close = MakeChildButton(m_family.close, this, FIGHT_SMALL_FRAME_ANI, 2);
    if (close)
        close->SetToolTip(true, GetTableText(kFightClubTexts, m_family.closeTipRow), WINDOW_TOOLTIP_PARAM);
    m_close.Assign(close);
    CButton* minimize = MakeChildButton(m_family.minimize, this, FIGHT_SMALL_FRAME_ANI, 1);
    if (minimize)
        minimize->SetToolTip(true, GetTableText(kFightClubTexts, kRowMinimize), WINDOW_TOOLTIP_PARAM);
    m_minimize.Assign(minimize);
    if (CAniObject* frame = GetAniObject()) {
        frame->SetMotion(0);
        frame->SetDirection(2);
    }
    CFightClubWaitWin::SetPosition(0, 0);
    return true;
}

// The test must run before the base class shows the window. A Show on a window already visible
// therefore leaves a small frame small.
bool CFightClubWaitWin::Show() {
    // A waiting window that comes back shows whole.
    if (!IsVisibleInTree()) Restore();
    return CBaseWindow::Show();
}

bool CFightClubWaitWin::Hide() {
    // A question left open would, answered later, leave a queue the server
    // has ended or one the player is no longer shown.
    m_leaveQuestion.CloseAll();
    return CBaseWindow::Hide();
}

void CFightClubWaitWin::SetNumbers(uint32_t p, uint32_t q) {
    m_p = p;
    m_q = q;
}

void CFightClubWaitWin::Restore() {
    if (m_minimized) SetMinimized(false);
}

// Direction 0 of the animation is the small frame and 2 the full one. The rectangle is renewed
// after the direction is set, so that hit tests follow the new size. The single window has no
// scroll bar; its empty reference is skipped.
void CFightClubWaitWin::SetMinimized(bool on) {
    m_minimized = on ? 1 : 0;
    if (CAniObject* frame = GetAniObject()) frame->SetDirection(on ? 0 : 2);
    UpdateRect();
    for (CWeakRef* ref : {&m_close, &m_minimize, &m_scrollBar})
        if (auto* control = ref->GetAs<CBaseWindow>()) {
            if (on)
                control->Hide();
            else
                control->Show();
        }
}

bool CFightClubWaitWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (auto* close = m_close.GetAs<CBaseWindow>())
        close->SetPosition(x + m_family.closeAt[0], y + m_family.closeAt[1]);
    if (auto* minimize = m_minimize.GetAs<CBaseWindow>())
        minimize->SetPosition(x + m_family.minimizeAt[0], y + m_family.minimizeAt[1]);
    // The bar spans the four list rows. With the window at (100, 50) it runs from (250, 117) to
    // (264, 181), as 67 + 16 * 4 = 131 is the list's lower edge.
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>())
        bar->SetBarRect(x + 150, y + kCvcListTop, x + 164, y + kCvcListTop + kCvcListStep * kCvcRows);
    return true;
}

bool CFightClubWaitWin::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            // Only a yes to this family's own question goes on: another box's answer or a zero
            // m_extra is dropped, and the loop takes the next message.
            if (msg->m_senderId != m_family.boxId || msg->m_extra == 0) continue;
            // An id of 0 means there is no queue to leave, so nothing is sent. Clearing the id
            // afterwards keeps a further yes from sending the reply twice.
            if (m_npcId != 0) GameSession().SendFightClubReply(m_npcId, m_family.reply);
            m_npcId = 0;
            OnLeft();
            Hide();
        } else if (msg->m_eventId == MSG_FIGHT_WAIT_VALUES) {
            if (auto* values = As<CWindowValuesMsg>(msg)) {
                // The first value is the NPC the later leave reply is addressed to; the other two
                // are P and Q.
                m_npcId = values->m_values[0];
                SetNumbers(values->m_values[1], values->m_values[2]);
            }
        } else if (msg->m_eventId == lobby::LOBBY_MAP_RELEASED_EVENT) {
            Hide();
        } else if (msg->m_eventId == MSG_CVC_ENTRY) {
            // The base class reads the port for both windows, so it must find out which one it is.
            // In the single window the cast gives null and the entry is ignored.
            auto* club = dynamic_cast<CFightClubCVCWaitWin*>(this);
            if (auto* entry = club ? As<CCvcEntryMsg>(msg) : nullptr) {
                FightClubTerminate(entry->m_name);
                club->UpdateEntry(entry->m_name, entry->m_flags, entry->m_value);
            }
        }
    }
    return true;
}

bool CFightClubWaitWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return true;
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (FightClubIs(control, m_family.minimize)) {
        SetMinimized(m_minimized == 0);
    } else if (FightClubIs(control, m_family.close)) {
        AskToLeaveQueue();
    } else {
        // Other children, such as the club window's scroll bar, handle their clicks themselves.
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

void CFightClubWaitWin::AskToLeaveQueue() {
    // The question holds the window: no second one is asked under it.
    HoldWhileAsking(this,
                    m_leaveQuestion.Keep(AskToLeave(this, GetTableText(kFightClubTexts, m_family.confirmRow),
                                                    GetPort(), m_family.boxId)));
}

// A double click on the full-size window, or one beside the small frame, changes nothing and
// returns true.
bool CFightClubWaitWin::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    // Only a double click on the small frame restores it; one elsewhere is
    // the other windows' and the field's.
    UpdateRect();
    if (button == 0 && m_minimized && HitTest(x, y)) {
        Restore();
        return false;
    }
    return true;
}

void CFightClubWaitWin::Text(int32_t x, int32_t y, const char* text, uint32_t colour) const {
    FightClubDrawTextAt(m_x + x, m_y + y, text, colour);
}

void CFightClubWaitWin::CentredText(int32_t x, int32_t y, const char* text) const {
    Text(Centred(x, text), y, text, kWhite);
}

bool CFightClubWaitWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    // The name is tested here because DrawBody measures it without a test of its own, and
    // measuring a null text would crash.
    if (!m_minimized && OwnName()) DrawBody();
    return true;
}

void CFightClubWaitWin::DrawBody() {
    CentredText(m_family.nameAt[0], m_family.nameAt[1], OwnName());
    const uint32_t numbers[2] = {m_p, m_q};
    for (int i = 0; i < 2; ++i) {
        // The largest u32, 4294967295, takes ten digits and the terminator, so 16 bytes are
        // enough. Printed as signed, 4000000000 would show as -294967296.
        char number[16];
        std::snprintf(number, sizeof number, "%u", unsigned(numbers[i]));
        CentredText(m_family.numbersAt[i][0], m_family.numbersAt[i][1], number);
    }
}

CFightClubCVCWaitWin::CFightClubCVCWaitWin() : CFightClubWaitWin(kClubFamily) {
    CFightClubCVCWaitWin::Create();
}

CFightClubCVCWaitWin::~CFightClubCVCWaitWin() {
    CFightClubCVCWaitWin::Release();
}

bool CFightClubCVCWaitWin::Create() {
    CFightClubWaitWin::Create();
    m_visibleRows = kCvcRows;
    m_entries.clear();
    CScrollBar* bar = MakeChildScrollBar(
        this, "FightClubCVCConfigWin_SCROLLBAR",
        {"FightClubCVCConfigWin_SCROLL_BUTTON_UP", "FightClubCVCConfigWin_SCROLL_BUTTON_DN",
         "FightClubCVCConfigWin_SCROLL_BUTTON_DRAG"});
    m_scrollBar.Assign(bar);
    SetListMaximum();
    // The base class's Create placed the children before the scroll bar existed, so they are
    // placed once more to bring the bar to its spot.
    CFightClubWaitWin::SetPosition(m_x, m_y);
    return true;
}

bool CFightClubCVCWaitWin::Release() {
    m_entries.clear();
    return CBaseWindow::Release();
}

void CFightClubCVCWaitWin::UpdateEntry(const char* name, uint32_t flags, int32_t level) {
    if (!name) return;
    auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [name](const Entry& e) { return e.name == name; });
    // Only this bit decides: flags 0x600 add the member and 0x200 removes him. A name already
    // listed keeps its old level, a full list takes no more, and removing an unknown name does
    // nothing.
    if (flags & 0x400) {
        if (found != m_entries.end() || m_entries.size() >= CLUB_LIST_MAX) return;
        m_entries.push_back({name, level});
    } else {
        if (found == m_entries.end()) return;
        // Erasing keeps the others in the order in which they joined. The iterator is not used
        // after this.
        m_entries.erase(found);
    }
    SetListMaximum();
}

void CFightClubCVCWaitWin::SetListMaximum() {
    if (auto* bar = m_scrollBar.GetAs<CScrollBar>())
        bar->SetMaximum(int32_t(m_entries.size()) - m_visibleRows);
}

// Runs after a yes, before the window hides, so that the next wait does not begin with the old
// names. The bar's range must follow the emptied list.
void CFightClubCVCWaitWin::OnLeft() {
    m_entries.clear();
    SetListMaximum();
}

void CFightClubCVCWaitWin::DrawBody() {
    CFightClubWaitWin::DrawBody();
    char line[64];
    auto* bar = m_scrollBar.GetAs<CScrollBar>();
    // A missing bar or a negative position counts as the top of the list, which keeps the index
    // below from wrapping to a huge size_t.
    const int32_t top = bar ? std::max(0, int32_t(bar->GetScrollPos())) : 0;
    for (int32_t i = 0; i < m_visibleRows; ++i) {
        const size_t index = size_t(top + i);
        // With five entries and the top at 2, rows 0 to 2 show entries 2, 3 and 4, and the fourth
        // row stays empty.
        if (index >= m_entries.size()) break;
        // A line longer than 63 characters is cut to fit the buffer.
        std::snprintf(line, sizeof line, "%s(%d)", m_entries[index].name.c_str(), m_entries[index].level);
        Text(16, kCvcListTop + kCvcListStep * i, line, kBlack);
    }
}

// ---- The start notice ----

FightNoticeSegment NextFightNoticeSegment(uint8_t finished) {
    // The chain is keyed by the direction that has just played. Start begins at 10, then come 12,
    // 14, 0 and 2, all of motion 2, and motion 1 closes it.
    switch (finished) {
        case 10:
            return {2, 12, false};
        case 12:
            return {2, 14, false};
        case 14:
            return {2, 0, false};
        case 0:
            return {2, 2, false};
        case 2:
            // The closing segment has direction 1, which has no case here. The last flag is what
            // lets Update wait for the window's end instead of asking for another segment.
            return {1, 1, true};
        default:
            return {};
    }
}

CFightClubNoticeWin::CFightClubNoticeWin() {
    CFightClubNoticeWin::Create();
}

CFightClubNoticeWin::~CFightClubNoticeWin() {
    CFightClubNoticeWin::Release();
}

bool CFightClubNoticeWin::Create() {
    CBaseWindow::Create();
    // Of the windows' drag type 4 and kind id 0, as every window: the match
    // start, the arena's entry and the map change find the one notice by
    // its identifier.
    CreateNamed(WINDOW_DRAG_TYPE, FIGHT_NOTICE_WINDOW_NAME);
    SetKindId(0);
    m_state = 0;
    m_startTime = 0;
    m_notice = std::make_unique<CAniObject>();
    // An animation that fails to load is dropped, so a null m_notice is the one sign of a missing
    // picture that the other methods test.
    if (!m_notice->SetAnimation(FIGHT_NOTICE_ANI)) m_notice.reset();
    return true;
}

bool CFightClubNoticeWin::Release() {
    // Undoes the flag set by Reset. The destructor comes through here too, so the flag does not
    // stay set after the notice is gone.
    if (g_pCharMgr) g_pCharMgr->m_fightClubMatch = 0;
    m_notice.reset();
    return CBaseWindow::Release();
}

void CFightClubNoticeWin::Play(uint8_t motion, uint8_t direction, bool loop) {
    if (!m_notice) return;
    m_notice->SetMotion(motion);
    m_notice->SetDirection(direction);
    m_notice->Play(loop);
}

// State 0 neither advances nor closes in Update, so the looping picture stays until Start is
// called or something else closes the window. The match flag is set even when there is no picture.
void CFightClubNoticeWin::Reset() {
    m_state = 0;
    m_startTime = 0;
    Play(0, 2, true);
    if (g_pCharMgr) g_pCharMgr->m_fightClubMatch = 1;
}

void CFightClubNoticeWin::Start() {
    m_state = 1;
    m_startTime = plat::timeGetTime();
    // Played without a loop, because Update moves on only when the picture reports that it has
    // finished. Direction 10 is the head of the chain.
    Play(2, 10, false);
}

bool CFightClubNoticeWin::Update() {
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self.Get()) return true;
    // Without its picture the count has nothing to show: it ends at once, and
    // the hold on the player's skills with it.
    if (!m_notice && m_state != 0) {
        // Closing may destroy the window, so the method returns straight after it without touching
        // a member. The same holds for the close further down.
        if (g_pWindowMgr) g_pWindowMgr->CloseWindow(this);
        return true;
    }
    // A segment whose motion the picture lacks is over at once, so that the
    // count still reaches its close.
    if (m_notice && m_notice->IsFinished()) {
        if (m_state == 1) {
            const FightNoticeSegment next = NextFightNoticeSegment(m_notice->m_direction);
            if (next.motion >= 0) {
                Play(uint8_t(next.motion), next.direction, false);
                // State 2 means that the closing segment is playing; when it has finished, the
                // branch below closes the window.
                if (next.last) m_state = 2;
            }
        } else if (m_state == 2) {
            if (g_pWindowMgr) g_pWindowMgr->CloseWindow(this);
            return true;
        }
    }
    // Runs after a change of segment, so the new one starts moving in the same update.
    if (m_notice) m_notice->Update();
    return true;
}

bool CFightClubNoticeWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    if (!CBaseWindow::Draw() || !self.Get()) return true;
    if (m_notice) {
        // Set at each draw from the current screen size, so the picture stays in the middle if the
        // size changes: (512, 384) on a 1024 by 768 screen.
        m_notice->SetScreenPosition(g_config.m_screenWidth / 2, g_config.m_screenHeight / 2, 0);
        m_notice->Draw();
    }
    return true;
}
