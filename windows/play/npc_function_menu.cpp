/*
 * Puts a ring of service icons around one character and starts the service whose icon is clicked.
 * SetTarget or SetTargetNpc aims the menu; a queued MSG_NPC_MENU message then brings the flag
 * word, which ApplyFunctions turns into an icon mask before it shows the window. While a target is
 * set, Update places the ring again around the character, and a click passes through
 * OnControlEvent to RunIcon, which acts and then hides the menu. The shared state is m_npcId: zero
 * means no target, and Hide clears it, so the menu has to be aimed again before it can serve
 * another click.
 */
#include "windows/play/npc_function_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "ui/button.h"
#include "ui/items/item_targets.h"
#include "ui/window_mgr.h"
#include "windows/play/healer_window.h"
#include "windows/play/trade_window.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/chars/hud_windows.h"

namespace {

constexpr int kNpcFunctionMenuTipTable = 14;
constexpr int kTalkTip = 97, kChatTalkTip = 98;
// Radians in one degree, taken from pi cut to 3.141592 and divided by 180.
constexpr double kNpcFunctionMenuDegrees = 0.01745328888888889;
// The merchants of the premium shop, by their character resource.
constexpr uint32_t kPremiumMerchants[] = {2200024, 2200069};

struct NpcFunctionMenuIconSpec {
    const char* name;
    uint8_t motion;
    int tipRow;
};
// Indexed by NpcMenuIcon, so the order here must match the enum: entry i supplies the picture and
// tip for mask bit i. The two club storage entries share a name and a motion and differ just in
// their tip row, 446 and 595.
constexpr NpcFunctionMenuIconSpec kNpcFunctionMenuIcons[NPC_MENU_ICONS] = {
    {"NPC_FUNC_ICON_TALK", 0, kTalkTip},     {"NPC_FUNC_ICON_STORE", 3, 99},
    {"NPC_FUNC_ICON_HEAL", 4, 100},          {"NPC_FUNC_ICON_CLUB_DEPOSIT", 5, 446},
    {"NPC_FUNC_ICON_MAGICROULLETE", 6, 457}, {"NPC_FUNC_ICON_FIGHTCLUB", 7, 472},
    {"NPC_FUNC_ICON_ATS", 8, 581},           {"NPC_FUNC_ICON_CLUB_DEPOSIT", 5, 595},
    {"NPC_FUNC_ICON_PREMIUM_SHOP", 9, 721},  {"NPC_FUNC_ICON_EQUIP_EQUIPMENT_ABILITY", 6, 732},
};

template <class Payload>
Payload* NpcFunctionMenuAs(CMsg* msg) {
    return ReadRecord<Payload>(msg->m_pPayload.get());
}

// Null until both the character manager and the player exist; ApplyFunctions then gives up before
// it has changed anything.
const char* OwnName() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->GetInfo(nullptr) : nullptr;
}

CBaseWindow* NpcFunctionMenuFindTopWindow(const char* name) {
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName(name) : nullptr;
}

}  // namespace

CChar* FunctionMenuChar(uint32_t id) {
    return g_pCharMgr && id ? g_pCharMgr->GetChar(id) : nullptr;
}

// Translates flag bits into icon bits, which have a different order. For example, flags 0x81 have
// bits 0 and 7 set, giving store and heal; with talk the mask is 7, and with hideTalk it is 6. The
// premium shop has no flag here: ApplyFunctions adds that icon itself.
uint32_t NpcMenuMaskFor(uint32_t flags, bool hideTalk) {
    auto bit = [flags](int n) { return (flags >> n) & 1u; };
    uint32_t mask = hideTalk ? 0 : 1u << NPC_ICON_TALK;
    if (flags & 0xFu) mask |= 1u << NPC_ICON_STORE;
    if (bit(7) || bit(8)) mask |= 1u << NPC_ICON_HEAL;
    if (bit(17)) mask |= 1u << NPC_ICON_CLUB_DEPOSIT;
    if (bit(26)) mask |= 1u << NPC_ICON_ROULETTE;
    if (bit(27)) mask |= 1u << NPC_ICON_FIGHT_CLUB;
    if (bit(10)) mask |= 1u << NPC_ICON_ATS;
    if (bit(18)) mask |= 1u << NPC_ICON_CLUB_DEPOSIT_OWN;
    if (bit(4)) mask |= 1u << NPC_ICON_EQUIPMENT_ABILITY;
    return mask;
}

// The character must not be null. With a picture at y 300 and a top extent of 80, the centre lies
// at y 260.
void FunctionMenuCentre(CChar* character, int32_t* x, int32_t* y) {
    *x = character->GetX();
    *y = character->GetY();
    if (CAniObject* ani = character->GetAniObject()) {
        *x = ani->GetX();
        *y = ani->GetY() - ani->GetAniTopExtent() / 2;
    }
}

// Zero in *openTime means the opening has not started, so callers restart it by writing 0. With a
// start at 1000, a clock at 1150 and openMs 300, the result is 0.5. The unsigned subtraction stays
// right when the millisecond clock wraps, and the clamp holds the share at 1 afterwards. openMs
// must not be 0, because it is divided by.
float FunctionMenuOpening(uint32_t* openTime, uint32_t openMs) {
    const uint32_t now = plat::timeGetTime();
    if (*openTime == 0) *openTime = now;
    const uint32_t t = std::min(now - *openTime, openMs);
    return float(t) * (1.0f / float(openMs));
}

// At 45 degrees and radius 20 both offsets are 14.14, cut to 14. Since y grows downwards, a
// growing angle moves the icon clockwise.
void PlaceOnRing(CBaseWindow* icon, int32_t x, int32_t y, double degrees, float radius) {
    icon->SetPosition(x + int32_t(std::cos(degrees * kNpcFunctionMenuDegrees) * radius),
                      y + int32_t(std::sin(degrees * kNpcFunctionMenuDegrees) * radius));
}

CNPCFunctionSelectWin::CNPCFunctionSelectWin() {
    CNPCFunctionSelectWin::Create();
}

CNPCFunctionSelectWin::~CNPCFunctionSelectWin() = default;

bool CNPCFunctionSelectWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, NPC_MENU_WINDOW_NAME, 0, true);
    SetKindId(0);
    const uint32_t image = FindAniByName(NPC_MENU_IMAGE_NAME);
    for (int i = 0; i < NPC_MENU_ICONS; ++i) {
        m_icons[i] =
            MakeChildButton(kNpcFunctionMenuIcons[i].name, this, image, kNpcFunctionMenuIcons[i].motion);
        // A button that could not be made leaves a null slot, which is why the loops over m_icons
        // test the pointer before using it.
        if (!m_icons[i]) continue;
        m_icons[i]->SetToolTip(true, GetTableText(kNpcFunctionMenuTipTable, kNpcFunctionMenuIcons[i].tipRow),
                               WINDOW_TOOLTIP_PARAM);
        m_icons[i]->Hide();
    }
    m_selected = -1;
    m_functionMask = 0;
    m_npcId = 0;
    m_openTime = 0;
    m_hasChatName = 0;
    m_chatName[0] = '\0';
    // This runs this class's own Hide, so a new menu starts without a target and waits for
    // SetTargetNpc.
    Hide();
    return true;
}

// Aims the menu without showing it; that is left to ApplyFunctions. Zeroing m_openTime makes the
// ring unfold from the start for the new target, and the talk tip is set back because SetChatName
// may have changed it for the previous one.
void CNPCFunctionSelectWin::SetTargetNpc(uint32_t npcId) {
    m_npcId = npcId;
    m_openTime = 0;
    m_open = false;
    m_hasChatName = 0;
    if (m_icons[NPC_ICON_TALK])
        m_icons[NPC_ICON_TALK]->SetToolTip(true, GetTableText(kNpcFunctionMenuTipTable, kTalkTip),
                                           WINDOW_TOOLTIP_PARAM);
}

void CNPCFunctionSelectWin::SetTarget(uint32_t charId, const char* name) {
    // This has to come before SetChatName, because it clears m_hasChatName and would otherwise
    // discard the name just given.
    SetTargetNpc(charId);
    if (name) SetChatName(name);
}

bool CNPCFunctionSelectWin::SetChatName(const char* name) {
    m_chatName[0] = '\0';
    if (!name) return false;
    if (!name[0]) {
        m_hasChatName = 0;
        return true;
    }
    // Cut between characters: half a double-byte character would end the name.
    const size_t n = plat::DbcsPrefixLength(name, NPC_CHAT_NAME_CHARS);
    // The buffer is one byte longer than NPC_CHAT_NAME_CHARS, which leaves room for the terminator
    // after a name cut at that limit.
    std::memcpy(m_chatName, name, n);
    m_chatName[n] = '\0';
    m_hasChatName = 1;
    if (m_icons[NPC_ICON_TALK])
        m_icons[NPC_ICON_TALK]->SetToolTip(true, GetTableText(kNpcFunctionMenuTipTable, kChatTalkTip),
                                           WINDOW_TOOLTIP_PARAM);
    return true;
}

bool CNPCFunctionSelectWin::ApplyFunctions(uint32_t flags) {
    const char* own = OwnName();
    if (!own) return false;
    // When the chat name is the player's own, the talk icon is left out, so players are not
    // offered a chat with themselves.
    const bool hideTalk = m_hasChatName && std::strcmp(m_chatName, own) == 0;
    uint32_t mask = NpcMenuMaskFor(flags, hideTalk);
    // The answer names the services the ring offers; it is not the NPC's own
    // function word, which decides what a left click on him does, whatever
    // menu was open before.
    if (CChar* npc = FunctionMenuChar(m_npcId))
        for (uint32_t merchant : kPremiumMerchants)
            if (npc->GetResourceId() == merchant) mask |= 1u << NPC_ICON_PREMIUM_SHOP;
    // The mask must be stored before Show, which applies m_functionMask again after the base class
    // has made the children visible.
    SetFunctions(mask);
    // Shown, not activated: the answer comes frames after the click that
    // asked for it, and the window that click opened (the healer, the shop)
    // keeps the keyboard, its Escape with it.
    Show();
    // The shop icon stands for four flags, and here they are split again into the trade window's
    // modes. Flags 0x5, for instance, turn on the first and third modes. RunIcon opens that window
    // later, so the modes are in place by then.
    if (auto* trade = dynamic_cast<CTradeWindow*>(NpcFunctionMenuFindTopWindow(TRADE_WINDOW_NAME)))
        trade->SetAvailableModes(flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1);
    return true;
}

void CNPCFunctionSelectWin::SetFunctions(uint32_t mask) {
    m_functionMask = mask;
    // Showing the menu shows every child: the icons follow the mask after it.
    for (int i = 0; i < NPC_MENU_ICONS; ++i)
        if (m_icons[i]) {
            if ((mask >> i) & 1u)
                m_icons[i]->Show();
            else
                m_icons[i]->Hide();
        }
    // With a target the arguments are ignored and the ring is laid out afresh, so icons that have
    // just become visible get their places at once.
    SetPosition(m_x, m_y);
}

bool CNPCFunctionSelectWin::Show() {
    CBaseWindow::Show();
    SetFunctions(m_functionMask);
    return true;
}

// Drops the target and the chat flag but keeps m_functionMask, so a later Show without new flags
// would bring back the previous icons.
bool CNPCFunctionSelectWin::Hide() {
    m_hasChatName = 0;
    m_npcId = 0;
    m_openTime = 0;
    m_open = false;
    return CBaseWindow::Hide();
}

// Without a target this is an ordinary move. With one, the character decides the place and x and y
// are ignored.
bool CNPCFunctionSelectWin::SetPosition(int32_t x, int32_t y) {
    if (m_npcId == 0) return CBaseWindow::SetPosition(x, y);
    CChar* npc = FunctionMenuChar(m_npcId);
    // The character has gone: the window stays where it is, and Draw hides it.
    if (!npc) return true;
    int32_t cx = 0, cy = 0;
    FunctionMenuCentre(npc, &cx, &cy);
    CBaseWindow::SetPosition(cx, cy);
    const float p = FunctionMenuOpening(&m_openTime, NPC_MENU_OPEN_MS);
    m_open = p >= 1.0f;
    // While the radius grows from 0 to 20, the ring also makes one full turn. Halfway through, the
    // first icon is at 180 degrees and radius 10; at the end it is at 360 degrees, directly to the
    // right of the centre.
    double angle = double(p) * 360.0;
    for (int i = 0; i < NPC_MENU_ICONS; ++i) {
        // Icons outside the mask take up no place, so the visible ones sit side by side 45 degrees
        // apart. Eight steps make the full circle.
        if (!((m_functionMask >> i) & 1u) || !m_icons[i]) continue;
        PlaceOnRing(m_icons[i], cx, cy, angle, NPC_MENU_RADIUS * p);
        angle += 45.0;
    }
    return true;
}

bool CNPCFunctionSelectWin::Update() {
    // Keeps the ring on a moving character and advances its opening, since both are worked out
    // inside SetPosition.
    if (m_npcId) SetPosition(m_x, m_y);
    return CBaseWindow::Update();
}

bool CNPCFunctionSelectWin::Draw() {
    if (m_npcId && !FunctionMenuChar(m_npcId)) {
        Hide();
        return true;
    }
    return CBaseWindow::Draw();
}

bool CNPCFunctionSelectWin::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MSG_NPC_MENU) continue;
        if (auto* menu = NpcFunctionMenuAs<CNpcMenuMsg>(msg)) {
            // The name field may be filled to its last byte, so a terminator is forced in before
            // it is read as a string.
            menu->m_name[sizeof menu->m_name - 1] = '\0';
            // The name goes first because ApplyFunctions compares it with the player's own to
            // decide on the talk icon.
            SetChatName(menu->m_name);
            ApplyFunctions(menu->m_flags);
        }
    }
    return true;
}

bool CNPCFunctionSelectWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button != 0 || !control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    if (!IsClickOn(control, x, y) || !control->IsInputOn()) return true;
    // The character can disappear between the last drawing and the click, so it is looked up again
    // before a request names it.
    if (!FunctionMenuChar(m_npcId)) {
        Hide();
        return true;
    }
    for (int i = 0; i < NPC_MENU_ICONS; ++i)
        if (control == m_icons[i]) {
            RunIcon(i);
            break;
        }
    return false;
}

CHealerInterface* OpenHealer(uint32_t npcId) {
    if (!g_pWindowMgr) return nullptr;
    auto* healer = dynamic_cast<CHealerInterface*>(NpcFunctionMenuFindTopWindow(NPC_HEAL_WINDOW_NAME));
    if (!healer) {
        healer = new CHealerInterface;
        // If the manager refuses the window, it still belongs to this function and is deleted
        // here. Once added, it is found by name on the next call instead of being made again.
        if (!g_pWindowMgr->AddChild(healer)) {
            delete healer;
            return nullptr;
        }
    }
    healer->SetNpc(npcId);
    healer->Show();
    healer->SetActive(true, false);
    return healer;
}

bool CNPCFunctionSelectWin::SetHealerText(const char* text) {
    if (!text || std::strlen(text) > NPC_HEALER_TEXT_CHARS) return false;
    auto* npc = dynamic_cast<CNpcChar*>(FunctionMenuChar(m_npcId));
    if (!npc) return false;
    // The text is kept on the character, not in the window, and is stored before the healer is
    // aimed at that character again.
    std::snprintf(npc->m_healerText, sizeof npc->m_healerText, "%s", text);
    if (auto* healer = dynamic_cast<CHealerInterface*>(NpcFunctionMenuFindTopWindow(NPC_HEAL_WINDOW_NAME)))
        healer->SetNpc(m_npcId);
    return true;
}

void CNPCFunctionSelectWin::RunIcon(int icon) {
    // Work goes on with a copy, because Hide sets m_npcId to 0.
    const uint32_t npc = m_npcId;
    if (npc == 0) return;
    CGameSession& session = GameSession();
    switch (icon) {
        case NPC_ICON_TALK:
            // With a chat name the talk is the one-to-one chat with that
            // name: nothing goes to the NPC.
            if (!m_hasChatName) {
                AimTalkAnswerWindows(npc);
                session.SendNpcTalk(npc);
            } else if (IOneToOneChat* chat = FindOneToOneChat())
                chat->OnCommand(6, m_chatName);
            break;
        case NPC_ICON_STORE:
            if (auto* trade = dynamic_cast<CTradeWindow*>(NpcFunctionMenuFindTopWindow(TRADE_WINDOW_NAME));
                trade && !trade->IsDrawOn())
                trade->Open(npc);
            break;
        case NPC_ICON_HEAL:
            session.SendNpcHealOpen(npc);
            OpenHealer(npc);
            break;
        // Both storages share this path and differ in what they send: NPC_ICON_CLUB_DEPOSIT passes
        // 1 and false, NPC_ICON_CLUB_DEPOSIT_OWN passes 0 and true.
        case NPC_ICON_CLUB_DEPOSIT:
        case NPC_ICON_CLUB_DEPOSIT_OWN:
            // The storage's requests and its close name this NPC.
            session.SendClubDepositOpen(npc, icon == NPC_ICON_CLUB_DEPOSIT ? 1 : 0,
                                        icon == NPC_ICON_CLUB_DEPOSIT_OWN);
            if (auto* storage =
                    dynamic_cast<IClubDepositWindow*>(NpcFunctionMenuFindTopWindow(CLUB_DEPOSIT_WINDOW_NAME)))
                storage->SetNpcId(npc);
            break;
        case NPC_ICON_ROULETTE:
            OpenRouletteWindow(npc);
            break;
        case NPC_ICON_FIGHT_CLUB: {
            // Made hidden on first use: the server's answer fills and shows it;
            // its requests name this NPC.
            CBaseWindow* fight = AimFightClubManager(npc);
            // No second request is sent while the window is already on screen.
            if (!fight || !fight->IsDrawOn()) session.SendFightClubOpen(npc);
            break;
        }
        case NPC_ICON_ATS:
            OpenCentredWindow(ACCOUNT_WINDOW_NAME);
            break;
        case NPC_ICON_PREMIUM_SHOP:
            session.SendPremiumShopOpen();
            break;
        case NPC_ICON_EQUIPMENT_ABILITY:
            if (CBaseWindow* window = NpcFunctionMenuFindTopWindow("CEquipEquipmentAbilityWin");
                window && !window->IsDrawOn())
                if (auto* ability = dynamic_cast<IEquipAbilityWindow*>(window)) ability->Open(npc);
            break;
        default:
            break;
    }
    Hide();
}
