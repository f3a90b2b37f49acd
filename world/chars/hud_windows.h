// The play-screen windows of the user's own character: character info,
// inventory, club, event log, quick slots, equipment, combos, skills, team,
// fishing and options. The character makes them through the window
// manager's table of window classes when it arrives (an identifier without a
// registered class makes no window) and closes them when it goes; its
// action object holds them.
#pragma once
#include <cstdint>
#include <memory>

#include "world/chars/char_controller.h"

class CBaseWindow;
class CCharData;
class CItemObject;

// The slots, in the order the set is made.
enum : int {
    HUD_CHAR_INFO = 0,
    HUD_INVENTORY,
    HUD_CLUB,
    HUD_EVENT_LOG,
    HUD_QUICK_SLOT,
    HUD_EQUIP,
    HUD_COMBO,
    HUD_COMBO_SETUP,
    HUD_SKILL,
    HUD_TEAM,
    HUD_MINI_TEAM,
    HUD_FISHING,
    HUD_OPTION,
};
static_assert(HUD_OPTION + 1 == HUD_WINDOW_COUNT);

// The identifier of each slot's window.
inline constexpr const char* HUD_WINDOW_NAMES[HUD_WINDOW_COUNT] = {
    "CharInfoWindow",   "ItemInventoryWindow", "Club_BaseWindow",    "EventLogWindow", "QuickSlotWindow",
    "ItemEquipWindow",  "COMBO_WINDOW",        "COMBO_SETUP_WINDOW", "SKILL_WINDOW",   "TEAM_WINDOW",
    "MINI_TEAM_WINDOW", "Fishing_Window",      "Z5_OPTION_WINDOW",
};
inline constexpr const char HUD_MAIN_WINDOW_NAME[] = "Z5MAINWIN";

// The fight club's start notice: the character manager starts its count
// when the server signals the match start (its still picture comes back
// through the window's Reset).
class IFightClubNotice {
public:
    virtual ~IFightClubNotice() = default;
    virtual void Start() = 0;
};

// The fight club's manager ("FightClub_Manager"): the arena NPC its requests
// name.
class IFightClubManager {
public:
    virtual ~IFightClubManager() = default;
    virtual void SetNpcId(uint32_t npcId) = 0;
};
inline constexpr const char FIGHT_CLUB_MANAGER_NAME[] = "FightClub_Manager";

// A window that belongs to one character: it is told the character's id and
// the data whose items it shows.
class IPlayWindowOwner {
public:
    virtual ~IPlayWindowOwner() = default;
    virtual void SetOwnerId(uint32_t charId) = 0;
    virtual void SetItemContainer(CCharData* items) = 0;
};

// A window of the set that shows the character's equipment (character
// info, equipment): told when the worn items or their set bonuses change.
class IEquipmentDisplay {
public:
    virtual ~IEquipmentDisplay() = default;
    virtual void RefreshEquipment() = 0;
};

inline constexpr const char STATUS_ICON_WINDOW_NAME[] = "ABNORMAL_STATUS_ICON_WIN";

// The status icon window ("ABNORMAL_STATUS_ICON_WIN"): a status came on the
// user's own character: the icon of the status (its skill id) under the
// caller's key, for the duration in milliseconds (0: no end).
class IStatusIconView {
public:
    virtual ~IStatusIconView() = default;
    virtual void AddStatusIcon(uint32_t key, uint32_t statusId, uint32_t durationMs) = 0;
    // The status left the character: every icon of it goes.
    virtual void RemoveStatusIcon(uint32_t statusId) = 0;
};

// The character info window lists the skill effects on the player: one
// started (the status's skill), or ended.
class ISkillEntryView {
public:
    virtual ~ISkillEntryView() = default;
    virtual void RefreshSkillEntry(uint32_t statusId) = 0;
    virtual void RemoveSkillEntry(uint32_t statusId) = 0;
};

// What the set asks of the main interface window ("Z5MAINWIN").
class IHudMainWindow {
public:
    virtual ~IHudMainWindow() = default;
    // A new set of windows: the main window forgets its panel state.
    virtual void ResetPanelState() = 0;
    // The window goes: the main window drops its link to it.
    virtual void UnlinkWindow(CBaseWindow* window) = 0;
};

// A top-level window of the user's set: the one of the identifier with kind
// id 0, or, as the quick slots are, with the user's character's id; null
// when there is none.
CBaseWindow* FindPlayerWindow(const char* identifier);
// The top-level window with the identifier, made from its registered class
// and added to the window manager when there is none; null without a window
// manager or a class.
CBaseWindow* FindOrMakeWindow(const char* identifier);
// The fight club's manager, made hidden when there is none; unless it shows,
// it keeps the NPC, whose arena the server may open for it (through the
// NPC's fight-club icon or a talk). Null as above.
CBaseWindow* AimFightClubManager(uint32_t npcId);
// A talk to the NPC: the windows the server may open in answer (the fight
// club's manager, the private storage with its fee question) keep the NPC,
// unless they show already for another.
void AimTalkAnswerWindows(uint32_t npcId);
// The same window placed in the middle of the screen and shown (the NPC
// services' windows made on demand); null as above.
CBaseWindow* OpenCentredWindow(const char* identifier);
// Places the window's picture in the middle of the running display's screen.
void CentreOnScreen(CBaseWindow* window);

// The character's speech window ("CHAR_MSGWIN") shows a line said, with the
// speaker's name (empty: the line alone).
class ICharSpeechView {
public:
    virtual ~ICharSpeechView() = default;
    virtual void ShowSpeech(const char* name, const char* text) = 0;
};

// The inventory window as the item container's changes see it.
class IInventoryView {
public:
    virtual ~IInventoryView() = default;
    // The items changed: show them again, sorted.
    virtual void RefreshItems() = 0;
};

inline constexpr const char DEPOSIT_WINDOW_ID[] = "DepositWindow";

// The personal deposit ("DepositWindow") as the server's stored items reach it.
class IDepositView {
public:
    virtual ~IDepositView() = default;
    // A stored item (the window keeps it) with its slot, count and the two
    // values the server sends with it.
    virtual void AddStoredItem(std::unique_ptr<CItemObject> item, uint8_t slot, uint32_t count, uint32_t a,
                               uint32_t b) = 0;
    virtual void Refresh(uint32_t value) = 0;
};

inline constexpr const char ROULETTE_WINDOW_ID[] = "MAGIC_ROULLETE_WIN";

// The magic roulette as the player's items change: the item loaded from a
// bag slot is loaded again when that slot's item changed.
class IRouletteView {
public:
    virtual ~IRouletteView() = default;
    virtual void RefreshItem(int32_t slot) = 0;
};

// The magic roulette found or made, shown and opened for the NPC; false
// without the window.
bool OpenRouletteWindow(uint32_t npcId);

inline constexpr const char EQUIP_ABILITY_WINDOW_ID[] = "CEquipEquipmentAbilityWin";

// The equipment ability window as the player's items change: it lists them
// again while it is shown.
class IEquipAbilityView {
public:
    virtual ~IEquipAbilityView() = default;
    virtual void RefreshItems() = 0;
};

inline constexpr const char CHAR_SIGN_WINDOW_NAME[] = "CHAR_SIGNWIN";

class CChar;

// The character's sign window ("CHAR_SIGNWIN"): the board over its head
// with the sign text. The character hands it the text (an empty one hides
// it), itself as the owner and the layer, the manager the sign's kind (its
// board); each frame the character asks whether the pointer rests on it.
class ICharSignView {
public:
    virtual ~ICharSignView() = default;
    // The sign's id (an NPC's sign carries the NPC's resource id); expanded:
    // a text over 20 bytes shows whole in the large board.
    virtual void SetSign(uint32_t signId, const char* text, bool expanded) = 0;
    virtual void SetOwner(CChar* owner) = 0;
    virtual void SetLayer(int32_t layer) = 0;
    virtual void SetSignKind(int32_t kind) = 0;
    // Whether the pointer rests on the sign this frame.
    virtual bool UpdateHover() = 0;
    // The sign is not looked at this frame (an event has the field): it is
    // not under the pointer.
    virtual void ClearHover() = 0;
};
