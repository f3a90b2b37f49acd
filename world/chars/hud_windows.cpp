/*
 * Creates, finds and closes the windows that belong to a character's play, and points NPC windows
 * at their NPC. CreateHudWindows goes through the slots, prepares each window by its settings,
 * hands it to the window manager and records it in the character's action; DestroyHudWindows
 * undoes this in an order of its own. The other functions find a window by name and mostly make it
 * when missing. A window is deleted here only when the manager did not take it; after that it is
 * closed through the manager.
 */
#include "world/chars/hud_windows.h"

#include "graphics/display_settings.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// What the set does to a window before (and, for the item container of the
// fishing window, after) adding it.
enum : uint8_t {
    SET_OWNER = 1,
    SET_ITEMS = 2,
    SET_HIDDEN = 4,
    SET_ITEMS_AFTER = 8,
    LINKED = 16,  // linked to the main interface window
};

// Indexed by slot like HUD_WINDOW_NAMES, so the rows must keep the slots' order. A row left out at
// the end would compile as 0, no settings at all; DESTROY_ORDER needs each new slot as well.
constexpr uint8_t HUD_SETTINGS[HUD_WINDOW_COUNT] = {
    SET_OWNER | SET_HIDDEN | LINKED,              // character info
    SET_OWNER | SET_ITEMS | SET_HIDDEN | LINKED,  // inventory
    SET_HIDDEN | LINKED,                          // club
    SET_HIDDEN | LINKED,                          // event log
    SET_OWNER | SET_ITEMS | LINKED,               // quick slots
    SET_OWNER | SET_HIDDEN | SET_ITEMS | LINKED,  // equipment
    SET_OWNER | SET_HIDDEN | LINKED,              // combos
    SET_OWNER | SET_HIDDEN,                       // combo set-up
    SET_HIDDEN | LINKED,                          // skills
    SET_HIDDEN | LINKED,                          // team
    0,                                            // mini team
    SET_ITEMS_AFTER,                              // fishing
    SET_HIDDEN | LINKED,                          // options
};

// The order the set is taken down in.
constexpr int DESTROY_ORDER[HUD_WINDOW_COUNT] = {
    HUD_CHAR_INFO,   HUD_INVENTORY, HUD_CLUB, HUD_EVENT_LOG, HUD_QUICK_SLOT, HUD_EQUIP,   HUD_COMBO,
    HUD_COMBO_SETUP, HUD_SKILL,     HUD_TEAM, HUD_MINI_TEAM, HUD_OPTION,     HUD_FISHING,
};

IHudMainWindow* MainWindow() {
    return g_pWindowMgr ? dynamic_cast<IHudMainWindow*>(g_pWindowMgr->FindWindowByName(HUD_MAIN_WINDOW_NAME))
                        : nullptr;
}

}  // namespace

CBaseWindow* FindPlayerWindow(const char* identifier) {
    if (!g_pWindowMgr) return nullptr;
    // A window under owner id 0 wins; only when there is none is the player's own id tried.
    if (CBaseWindow* window = g_pWindowMgr->FindWindowByName(identifier, 0, true)) return window;
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? g_pWindowMgr->FindWindowByName(identifier, player->GetCharId(), true) : nullptr;
}

CBaseWindow* FindOrMakeWindow(const char* identifier) {
    if (!g_pWindowMgr) return nullptr;
    if (CBaseWindow* window = g_pWindowMgr->FindWindowByName(identifier)) return window;
    CBaseWindow* window = CreateRegisteredWindow(identifier);
    // A window the manager refuses still belongs to this function, so it is deleted and the caller
    // gets null.
    if (window && !g_pWindowMgr->AddChild(window)) {
        delete window;
        window = nullptr;
    }
    return window;
}

CBaseWindow* AimFightClubManager(uint32_t npcId) {
    // Has to be read before FindOrMakeWindow, after which the window exists in both cases. A
    // window made just now is hidden, so that aiming it does not open it.
    const bool made = g_pWindowMgr && !g_pWindowMgr->FindWindowByName(FIGHT_CLUB_MANAGER_NAME);
    CBaseWindow* window = FindOrMakeWindow(FIGHT_CLUB_MANAGER_NAME);
    if (!window) return nullptr;
    if (made) window->Hide();
    // A window already on screen keeps the NPC it was opened for.
    if (!window->IsDrawOn())
        if (auto* manager = dynamic_cast<IFightClubManager*>(window)) manager->SetNpcId(npcId);
    return window;
}

void AimTalkAnswerWindows(uint32_t npcId) {
    AimFightClubManager(npcId);
    const bool made = g_pWindowMgr && !g_pWindowMgr->FindWindowByName(DEPOSIT_WINDOW_NAME);
    CBaseWindow* storage = FindOrMakeWindow(DEPOSIT_WINDOW_NAME);
    if (!storage) return;
    if (made) storage->Hide();
    // The deposit window also keeps its NPC while it is asking for the fee, even when it is not
    // drawn.
    if (!storage->IsDrawOn())
        if (auto* deposit = dynamic_cast<IDepositWindow*>(storage); deposit && !deposit->IsAskingFee())
            deposit->SetNpc(npcId);
}

CBaseWindow* OpenCentredWindow(const char* identifier) {
    CBaseWindow* window = FindOrMakeWindow(identifier);
    if (!window) return nullptr;
    CentreOnScreen(window);
    window->Show();
    return window;
}

void CentreOnScreen(CBaseWindow* window) {
    // Half of each size is subtracted: a window 300 wide on a screen 800 wide lands at 400 - 150 =
    // 250. A window larger than the screen gets a negative position. The window must not be null.
    const CDisplaySettings& screen = GetDisplaySettings();
    window->SetPosition(screen.screenWidth / 2 - window->ImageWidth() / 2,
                        screen.screenHeight / 2 - window->ImageHeight() / 2);
}

bool OpenRouletteWindow(uint32_t npcId) {
    CBaseWindow* window = FindOrMakeWindow(ROULETTE_WINDOW_ID);
    auto* roulette = dynamic_cast<IRouletteWindow*>(window);
    // Also catches a null window, since the cast of null is null; Show below therefore has a real
    // window.
    if (!roulette) return false;
    window->Show();
    roulette->OpenAtNpc(npcId);
    return true;
}

// The stored window is put to the manager before it is handed out, and the manager's answer is
// what the caller gets. Null also covers a bad slot and a missing manager.
CBaseWindow* CCharAction::HudWindow(int slot) const {
    if (slot < 0 || slot >= HUD_WINDOW_COUNT || !g_pWindowMgr) return nullptr;
    auto* window = m_hudWindows[slot].GetAs<CBaseWindow>();
    return window ? g_pWindowMgr->HasWindow(window) : nullptr;
}

void CCharAction::SetHudWindow(int slot, CBaseWindow* window) {
    if (slot >= 0 && slot < HUD_WINDOW_COUNT) m_hudWindows[slot].Assign(window);
}

void CChar::CreateHudWindows() {
    // The old set goes first, so calling this twice leaves one set and not two.
    DestroyHudWindows();
    CCharAction* action = GetAction();
    if (!action || !g_pWindowMgr) return;
    CCharData* data = GetData();
    for (int slot = 0; slot < HUD_WINDOW_COUNT; ++slot) {
        CBaseWindow* window = CreateRegisteredWindow(HUD_WINDOW_NAMES[slot]);
        // A window that cannot be made leaves its slot empty, and the remaining slots are still
        // filled.
        if (!window) continue;
        const uint8_t settings = HUD_SETTINGS[slot];
        auto* owned = dynamic_cast<IPlayWindowOwner*>(window);
        if (owned && (settings & SET_OWNER)) owned->SetOwnerId(GetCharId());
        if (owned && (settings & SET_ITEMS)) owned->SetItemContainer(data);
        // Hidden before it is added, so the manager never holds it in its shown state.
        if (settings & SET_HIDDEN) window->Hide();
        if (!g_pWindowMgr->AddChild(window)) {
            delete window;
            continue;
        }
        if (owned && (settings & SET_ITEMS_AFTER)) owned->SetItemContainer(data);
        action->SetHudWindow(slot, window);
    }
    // Only the player's own set touches the main interface; another character's windows leave its
    // panels alone.
    if (g_pCharMgr && g_pCharMgr->GetPlayer() == this)
        if (IHudMainWindow* main = MainWindow()) main->ResetPanelState();
}

void CChar::DestroyHudWindows() {
    CCharAction* action = GetAction();
    if (!action) return;
    const bool own = g_pCharMgr && g_pCharMgr->GetPlayer() == this;
    for (int slot : DESTROY_ORDER) {
        if (CBaseWindow* window = action->HudWindow(slot)) {
            // The main interface lets go of the window before it is closed, while the pointer is
            // still valid.
            if (own && (HUD_SETTINGS[slot] & LINKED))
                if (IHudMainWindow* main = MainWindow()) main->UnlinkWindow(window);
            // HudWindow gives a window only when the manager exists, so g_pWindowMgr needs no
            // check here.
            g_pWindowMgr->CloseWindow(window);
        }
        // Cleared even when the window had already gone, so no slot keeps an old reference.
        action->SetHudWindow(slot, nullptr);
    }
}
