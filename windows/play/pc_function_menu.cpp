/*
 * Shows a ring of icon buttons around a character on the field and carries out the one that is
 * clicked. SetTargetChar takes the character's id and restarts the opening; while m_targetId is
 * set, each Update calls SetPosition, which looks the character up again and lays the icons out
 * around it. A click comes in through OnControlEvent, which turns the button into its index and
 * hands that to RunIcon. Draw hides the menu once the id no longer leads to a character, and Hide
 * clears the state that ties the menu to its target.
 */
#include "windows/play/pc_function_menu.h"

#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "ui/button.h"
#include "ui/window_mgr.h"
#include "windows/play/item_exchange_window.h"
#include "windows/play/npc_function_menu.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kPcFunctionMenuTipTable = 14;
constexpr char kTeamWindow[] = "TEAM_WINDOW";

// One icon's button name, its motion within the shared animation, and its tooltip's row in the
// text table.
struct PcFunctionMenuIconSpec {
    const char* name;
    uint8_t motion;
    int tipRow;
};
// The order must follow PcMenuIcon, because RunIcon is given the index found here. The motion is a
// separate number: the talk icon has index 0 but motion 2.
constexpr PcFunctionMenuIconSpec kPcFunctionMenuIcons[PC_MENU_ICONS] = {
    {"PC_FUNC_ICON_TALK", 2, 101},
    {"PC_FUNC_ICON_EXCHANGE", 0, 102},
    {"PC_FUNC_ICON_INVITE", 1, 103},
    {"PC_FUNC_ICON_ADD_TO_MESSANGER", 3, 104},
    {"PC_FUNC_ICON_ASK_TO_GAMBAMBO", 5, 630},
    {"PC_FUNC_ICON_JOIN_TO_CLUB", 4, 415},
};

// Gives 0 when there is no player, so SetTargetChar(0) then counts as the user's own character and
// hides the menu.
uint32_t OwnId() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->GetCharId() : 0;
}

}  // namespace

CPCFunctionSelectWin::CPCFunctionSelectWin() {
    CPCFunctionSelectWin::Create();
}

CPCFunctionSelectWin::~CPCFunctionSelectWin() = default;

bool CPCFunctionSelectWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, PC_MENU_WINDOW_NAME, 0, true);
    SetKindId(0);
    const uint32_t image = FindAniByName(PC_MENU_IMAGE_NAME);
    for (int i = 0; i < PC_MENU_ICONS; ++i) {
        m_icons[i] =
            MakeChildButton(kPcFunctionMenuIcons[i].name, this, image, kPcFunctionMenuIcons[i].motion);
        if (m_icons[i])
            m_icons[i]->SetToolTip(true,
                                   GetTableText(kPcFunctionMenuTipTable, kPcFunctionMenuIcons[i].tipRow),
                                   WINDOW_TOOLTIP_PARAM);
    }
    m_selected = -1;
    m_targetId = 0;
    m_openTime = 0;
    Hide();
    return true;
}

void CPCFunctionSelectWin::SetTarget(uint32_t charId, const char* name) {
    (void)name;
    // The name is not needed: RunIcon fetches it by id when an icon is clicked.
    SetTargetChar(charId);
}

bool CPCFunctionSelectWin::SetTargetChar(uint32_t id) {
    if (id == OwnId()) {
        Hide();
        return false;
    }
    if (id == m_targetId) return true;
    m_openTime = 0;
    m_open = false;
    m_targetId = id;
    // Lays the ring out for the new character at once instead of waiting for the next Update. The
    // coordinates matter only if the character cannot be found.
    SetPosition(m_x, m_y);
    return true;
}

bool CPCFunctionSelectWin::Hide() {
    // With the id cleared, picking the same character again passes the equality test in
    // SetTargetChar and opens the ring anew.
    m_targetId = 0;
    m_openTime = 0;
    m_open = false;
    return CBaseWindow::Hide();
}

// With a target, x and y are ignored and the window goes to the character's centre; they are used
// only when there is none.
bool CPCFunctionSelectWin::SetPosition(int32_t x, int32_t y) {
    CChar* target = FunctionMenuChar(m_targetId);
    if (!target) return CBaseWindow::SetPosition(x, y);
    // Every icon takes part, but joining the club only with a club name.
    int n = PC_MENU_ICONS;
    // All are shown first, since an earlier target without a club may have left the last icon
    // hidden.
    for (int i = 0; i < PC_MENU_ICONS; ++i)
        if (m_icons[i]) m_icons[i]->Show();
    if (!target->m_clubName[0]) {
        // Works because joining the club is the last icon: the loop below simply stops before it.
        // Five icons stand 72 degrees apart, six stand 60 apart.
        n = PC_MENU_ICONS - 1;
        if (m_icons[PC_ICON_JOIN_CLUB]) m_icons[PC_ICON_JOIN_CLUB]->Hide();
    }
    int32_t cx = 0, cy = 0;
    FunctionMenuCentre(target, &cx, &cy);
    CBaseWindow::SetPosition(cx, cy);
    const float p = FunctionMenuOpening(&m_openTime, PC_MENU_OPEN_MS);
    m_open = p >= 1.0f;
    // The ring turns as it grows: at p = 0.5 the radius is 25 and the first icon stands at 180
    // degrees, at p = 1 the radius is 50 and the turn is complete.
    double angle = double(p) * 360.0;
    for (int i = 0; i < n; ++i) {
        if (m_icons[i]) PlaceOnRing(m_icons[i], cx, cy, angle, PC_MENU_RADIUS * p);
        angle += 360.0 / n;
    }
    return true;
}

bool CPCFunctionSelectWin::Update() {
    // Repeated each frame so that the ring goes on opening and follows a character who walks.
    if (m_targetId) SetPosition(m_x, m_y);
    return CBaseWindow::Update();
}

bool CPCFunctionSelectWin::Draw() {
    if (!FunctionMenuChar(m_targetId)) {
        Hide();
        return true;
    }
    return CBaseWindow::Draw();
}

bool CPCFunctionSelectWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button != 0 || !control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (!IsClickOn(control, x, y) || !control->IsInputOn()) return true;
    for (int i = 0; i < PC_MENU_ICONS; ++i)
        if (control == m_icons[i]) {
            RunIcon(i);
            break;
        }
    return false;
}

void CPCFunctionSelectWin::RunIcon(int icon) {
    CChar* target = FunctionMenuChar(m_targetId);
    char name[CHAR_TEXT_SIZE] = {};
    // The name stays empty when the target is gone, which makes the talk icon do nothing.
    if (target) g_pCharMgr->GetCharName(m_targetId, name, sizeof name);
    CGameSession& session = GameSession();
    switch (icon) {
        case PC_ICON_TALK:
            if (name[0])
                if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(6, name);
            break;
        case PC_ICON_EXCHANGE:
            StartExchange(m_targetId);
            break;
        case PC_ICON_INVITE:
            if (target && g_pWindowMgr)
                if (auto* team = dynamic_cast<ITeamInvite*>(g_pWindowMgr->FindWindowByName(kTeamWindow)))
                    team->InviteCharacter(target);
            break;
        case PC_ICON_MESSENGER:
            if (target) session.SendMessengerAddBuddy(name, 0);
            break;
        case PC_ICON_GAMBAMBO:
            session.SendGambamboInvite(m_targetId);
            break;
        case PC_ICON_JOIN_CLUB:
            if (target) session.SendClubJoinRequest(1, target->m_clubName);
            break;
        default:
            break;
    }
}

bool CPCFunctionSelectWin::StartExchange(uint32_t targetId) {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    if (!player || !FunctionMenuChar(targetId) || !g_pWindowMgr) return false;
    // The window found by name may be absent or of another class; the cast then gives null and the
    // result is false.
    auto* exchange =
        dynamic_cast<CItemExchangeWindow*>(g_pWindowMgr->FindWindowByName(ITEM_EXCHANGE_WINDOW_NAME));
    return exchange && exchange->StartWith(player->GetCharId(), targetId);
}
