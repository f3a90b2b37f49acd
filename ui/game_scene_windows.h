// The play windows the game scene drives, reached through these interfaces
// (the windows implement them) after the scene found them by identifier.
#pragma once
#include <cstddef>
#include <cstdint>

// The system window ("SYSTEM_WINDOW"): the player's choice, taken by the
// scene once the window has hidden itself: 0 the game-over request, 1 back to
// the character selection, 2 back to the title, 3 quit; -1 none.
class ISystemWindowChoice {
public:
    virtual ~ISystemWindowChoice() = default;
    virtual int32_t GetChoice() = 0;
    virtual void SetChoice(int32_t choice) = 0;
    virtual void SetGameOverMode(bool on) = 0;
    virtual bool IsGameOverMode() = 0;
};

// The chat message window's name-memo button: the markers an Alt-click sends
// fly to it and set it blinking.
class IChatMemoButton {
public:
    virtual ~IChatMemoButton() = default;
    // The button's centre on the screen.
    virtual void GetMemoButtonPosition(float* x, float* y) = 0;
    virtual void StartMemoBlink() = 0;
};

// The name memo window ("NAME_MEMO_WIN") takes the names Alt-clicked on the field.
class INameMemo {
public:
    virtual ~INameMemo() = default;
    virtual void AddName(const char* name, int32_t kind) = 0;
    // Every chat message shown, as it came: the memo keeps the addresses in it.
    virtual void ScanUrls(const char* text) = 0;
};

// The club window ("Club_BaseWindow") as the chat uses it: club chat is
// offered while the member may act (category 9, action 4), and its lines go
// out on the club's channel.
class IClubChat {
public:
    virtual ~IClubChat() = default;
    virtual bool IsActionAllowed(int32_t category, int32_t action) = 0;
    virtual void SendClubChat(const char* text) = 0;
};

// The team window ("TEAM_WINDOW") as the chat uses it: team chat is offered
// while its team state is 1 (the player is in a team).
class ITeamChatState {
public:
    virtual ~ITeamChatState() = default;
    virtual int32_t GetTeamState() = 0;
};

// The field's function menus, each aimed at one character: the player menu
// ("PC_FUNCTION_SELECT_WIN"), the NPC menu ("NPC_FUNCTION_SELECT_WIN") and
// the SINSU menu ("SINSU_FUNCTION_SELECT_WIN").
class IFunctionMenu {
public:
    virtual ~IFunctionMenu() = default;
    // The character the menu serves; 0 for none.
    virtual uint32_t GetTargetId() = 0;
    // Aims the menu at the character; name: the one it shows (a merchant's),
    // null for its own.
    virtual void SetTarget(uint32_t charId, const char* name) = 0;
    // The ring has opened: its icons stood at their full distance when last
    // placed. False while hidden and from its aiming until the opening ends.
    virtual bool IsOpen() = 0;
};

// The shop ("TRADE_WINDOW") opened for an NPC: a click on the NPC's sign.
class INpcTrade {
public:
    virtual ~INpcTrade() = default;
    virtual bool Open(uint32_t npcId) = 0;
};

// The item exchange ("ITEM_EXCHANGE_WINDOW") asked for from another
// player's sign or menu: centred, the two ids set, the confirmation cleared,
// then the request (unless one still waits for its answer).
class IItemExchange {
public:
    virtual ~IItemExchange() = default;
    virtual bool StartWith(uint32_t ownId, uint32_t partnerId) = 0;
};

class CChar;

// The team window ("TEAM_WINDOW") as the player menu and the stores use it:
// invites the character into the player's team (team request 46/1 with its
// name).
class ITeamInvite {
public:
    virtual ~ITeamInvite() = default;
    virtual void InviteCharacter(CChar* character) = 0;
};

// The game scene's one-to-one chat object: every way into a one-to-one chat
// (the messenger, the sign popup, the hot key, the player menus) and the
// server's one-to-one lines go through it.
class IOneToOneChat {
public:
    virtual ~IOneToOneChat() = default;
    // Opens or raises a chat window: code 1 an incoming conversation (a bar
    // sliding in), 2 opened by the player (with a partner or an empty name
    // box; name may be null), 6 opened for a name picked elsewhere.
    virtual bool OnCommand(int32_t code, const char* name) = 0;
    // A report of the server about a one-to-one conversation: kind 0 and 1
    // the partner cannot be reached, 2 the echo of an own line, 3 a line of
    // the partner.
    virtual bool OnServerChat(const char* name, uint8_t kind, const char* text) = 0;
};

// The game scene (the main manager's child of kind 0) holds the object.
class IOneToOneChatHost {
public:
    virtual ~IOneToOneChatHost() = default;
    virtual IOneToOneChat* GetOneToOneChat() = 0;
};

// The game scene's one-to-one chat object; null without a game scene or
// before its windows are made.
IOneToOneChat* FindOneToOneChat();

// The chat input ("CHATWIN") sends a line as if the player had typed it
// (slash commands, whispers, club and team routing).
class IChatLineSubmit {
public:
    virtual ~IChatLineSubmit() = default;
    virtual void SubmitLine(const char* text) = 0;
};

// The emoticon window ("EmoticonWindow") as the game keys use it: a digit
// sends the emoticon of a quick slot.
class IEmoticonSlots {
public:
    virtual ~IEmoticonSlots() = default;
    // Slot 0-9; false when the slot is empty or its emoticon has no text.
    virtual bool UseSlot(int32_t slot) = 0;
    // The slots from the character's file (the game's window set-up).
    virtual void LoadEmoticonSlots() = 0;
};

// The chat macro window ("CChatMacroWindow"): opened by a hot key, and Alt
// with a digit sends macro (digit - 1, 0 for 9) at most once a second.
class IChatMacros {
public:
    virtual ~IChatMacros() = default;
    virtual void Open() = 0;
    // True (and the time noted) when a second has passed since the last macro.
    virtual bool CanUseMacro() = 0;
    virtual const char* GetMacro(int32_t index) = 0;
    // The macros from the character's file (the game's window set-up).
    virtual void LoadChatMacros() = 0;
};

// A window that an event command opens in its own way (the chat macro
// window, the messenger with its sub-windows, the team window with its
// member refresh, the one-to-one chat); others are opened with Open.
class IEventShownWindow {
public:
    virtual ~IEventShownWindow() = default;
    virtual void OpenForEvent() = 0;
};

// The event panel ("EventPanelWindow") as the game scene drives it from the
// server's scene messages: 98 opens it with the ready ids and the values,
// 95 is a member's answer, 99 closes it and 100 sets the highlight.
class IEventPanel {
public:
    virtual ~IEventPanel() = default;
    virtual bool Open(uint32_t eventId, uint8_t readyCount, const uint32_t* readyIds, uint8_t valueCount,
                      const uint8_t* values) = 0;
    virtual bool Close() = 0;
    virtual bool SetMemberAnswer(uint32_t charId, uint8_t answer) = 0;
    virtual void SetHighlight(uint8_t flag) = 0;
};

// The quick slot window ("QuickSlotWindow"): the hot key that turns its page.
class IQuickSlotPages {
public:
    virtual ~IQuickSlotPages() = default;
    virtual void TogglePage() = 0;
};

// The web page window ("WebWindow") as the game scene drives it: the
// server's page address (record 14) and board (record 15), an address a
// server message names (record 132), the page NPCs and hot key 0.
class IWebPageView {
public:
    virtual ~IWebPageView() = default;
    // Each opening does nothing while a page is open or an event runs; false
    // when nothing opened.
    virtual bool OpenPage() = 0;
    virtual bool OpenNotice() = 0;
    virtual bool OpenUrl(const char* url) = 0;
    virtual void SetPageAddress(uint8_t length, const char* text) = 0;
    virtual void OpenBoard(uint8_t kind, uint8_t length1, const char* text1, uint8_t length2,
                           const char* text2) = 0;
    // A page is open (the window is shown with its page area).
    virtual bool IsPageOpen() const = 0;
    // Hides the window, closing the page.
    virtual void ClosePage() = 0;
};

// The warp window (made as "WarpWindow") opened by the server's record 16:
// one bit mask a group of 32 points, a set bit an open point.
class IWarpView {
public:
    virtual ~IWarpView() = default;
    virtual void Open(const uint32_t masks[6]) = 0;
};

// The telescope view ("Telescope_View_Window") the game scene opens for a
// telescope character: the view's picture from its id, the pointer held at
// the screen's centre.
class ITelescopeView {
public:
    virtual ~ITelescopeView() = default;
    virtual void WarpCursor(uint32_t viewId) = 0;
};

// The game scene leaving the telescope view: the cursor shows again and the
// field comes back with its 300 ms fade from black.
class ITelescopeScene {
public:
    virtual ~ITelescopeScene() = default;
    virtual void StartScreenFade() = 0;
};
ITelescopeScene* FindTelescopeScene();

// What the game scene does for the play windows. The running scene (the
// main manager's child of kind 0) implements it; null while there is none.
class IGameSceneActions {
public:
    virtual ~IGameSceneActions() = default;
    // Uses the learned skill row on the target (null: the point under the
    // mouse), or walks toward a place to cast it from; true when the use
    // started or a walk was ordered.
    virtual bool TryUseSkill(CChar* target, int32_t skillRow) = 0;
    // Mode 1 uses the selected skill on the target, mode 0 attacks it.
    virtual void ActOnTarget(int32_t mode, CChar* target) = 0;
    // The text floats up over the player's character; false without one.
    virtual bool ShowFloatingText(const char* text) = 0;
};
IGameSceneActions* FindGameSceneActions();

// The album edit window ("Pet_Album_Edit_Window") as the game scene drives
// it: a capture hands it the framed rectangle of the screen.
namespace plat::raster {
class Surface;
}
class IAlbumEditView {
public:
    virtual ~IAlbumEditView() = default;
    // The rectangle of the surface becomes the picture being edited (a new one).
    virtual void OpenCapturedPicture(const plat::raster::Surface& surface, int32_t x, int32_t y,
                                     int32_t width, int32_t height) = 0;
    // A stored picture is being edited (it is saved under its own name).
    virtual bool HasPictureName() = 0;
    // No text, frame or stamp is being placed (the edit mode is 0).
    virtual bool IsIdle() = 0;
};

// The album view window ("Pet_Album_View_Window"): how full the player's album is.
class IAlbumView {
public:
    virtual ~IAlbumView() = default;
    virtual int32_t GetPictureCount() = 0;
};

// The game scene's album: 0 off, 1 framing, 2 capturing this frame, 3
// editing (only the edit window runs).
class IAlbumScene {
public:
    virtual ~IAlbumScene() = default;
    virtual void SetAlbumMode(int32_t mode) = 0;
    virtual int32_t GetAlbumMode() const = 0;
};
IAlbumScene* FindAlbumScene();

// The private storage ("DepositWindow") as the game scene drives it: the
// NPC it serves, and emptied (entries, pending input, question) when the
// scene closes its windows.
class IDepositWindow {
public:
    virtual ~IDepositWindow() = default;
    virtual void SetNpc(uint32_t npcId) = 0;
    virtual void Reset() = 0;
    // While its fee question waits for the player, the storage stays the NPC's it asked for.
    virtual bool IsAskingFee() const { return false; }
    // The open fee question answered no, as its Cancel button would, and closed.
    virtual void RefuseFee() {}
};

// The club storage ("CLUB_DEPOSIT_WINDOW"): the storage NPC its requests
// name, kept when the NPC's menu asks the server to open it.
class IClubDepositWindow {
public:
    virtual ~IClubDepositWindow() = default;
    virtual void SetNpcId(uint32_t npcId) = 0;
};

// The NPC healer ("NPCHEALWIN"): the NPC whose healing it offers.
class IHealerWindow {
public:
    virtual ~IHealerWindow() = default;
    virtual void SetNpc(uint32_t npcId) = 0;
};

// The equipment ability window (made as "Equip_Equipment_Ability_Window"):
// opened for an NPC by its menu icon or a click on it; ignored while open.
class IEquipAbilityWindow {
public:
    virtual ~IEquipAbilityWindow() = default;
    virtual void Open(uint32_t npcId) = 0;
};

// The magic roulette ("MAGIC_ROULLETE_WIN") opened for an NPC (by its menu
// icon or a click on the NPC): the window keeps the NPC, empties its slot,
// centres itself, opens the bag beside it and asks the server to open.
class IRouletteWindow {
public:
    virtual ~IRouletteWindow() = default;
    virtual void OpenAtNpc(uint32_t npcId) = 0;
};

// One entry of the personal store as the server lists it.
struct UserStoreRecord {
    uint16_t slot = 0;
    uint16_t count = 0;
    uint32_t price = 0;
};

// The personal store ("MyStoreWindow") as the game scene hands it the
// server's store records.
class IUserStoreView {
public:
    virtual ~IUserStoreView() = default;
    // The set-up: the signboard variant, the heading, the tax rate (hundredths
    // of a percent) and the NPC looks offered.
    virtual void BeginSetup(bool signboard, const char* heading, uint16_t taxRate, uint8_t lookCount,
                            const uint32_t* looks) = 0;
    virtual bool OnOpenResult(bool success, const char* text) = 0;
    // The list as the server holds it; false when it was refused.
    virtual bool SetItems(const UserStoreRecord* records, size_t count) = 0;
    virtual void Reset() = 0;
};

class CBaseObject;

inline constexpr char FISHING_WINDOW_NAME[] = "Fishing_Window";

// The fishing window ("Fishing_Window") as the field uses it: a rod skill
// used on water starts fishing while the state is 0 (idle) by setting state
// 3 (waiting for the server); in states 2 (bite) and 4 (waiting for the bite)
// the float is drawn on the field with the other objects.
class IFishingView {
public:
    virtual ~IFishingView() = default;
    virtual int32_t GetFishingState() = 0;
    virtual void SetFishingState(int32_t state) = 0;
    // The float on the water, or null.
    virtual CBaseObject* GetLureObject() = 0;
};
