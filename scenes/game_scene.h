// CGameScene (kind 0): the scene that runs while the player is in the world.
// Each frame it relays the network's typed messages, routes input, advances
// the windows, the characters, the map, animations and events, and draws the
// field, its overlays, the windows and the version and clock lines. It makes
// the in-game window set on entry and closes it on leaving; leaving goes
// through a fade-out to the connect scene or the title.
#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "core/app_state.h"
#include "core/linked_list.h"
#include "graphics/text_renderer.h"
#include "scenes/game_overlays.h"
#include "scenes/game_scene_lines.h"
#include "scenes/game_windows.h"
#include "scenes/scene.h"
#include "ui/game_scene_windows.h"
#include "world/map/map.h"

class CAniObject;
class CBaseWindow;
class IFunctionMenu;
class CChar;
class CItemObject;
class CNpcChar;
class CMsg;
struct MapServerObject;

enum : int32_t {
    GAME_PLAYING = 0,
    GAME_WAITING_FOR_MAP = 1,
    GAME_MAP_READY = 2,
    GAME_LEAVING_TO_CONNECT = 3,
    GAME_LEAVING_TO_TITLE = 4,
};

inline constexpr uint32_t GAME_FIRST_ELAPSED_MS = 20;
// The album's frame: its size on entry, its limits, the blink of its mark.
inline constexpr int32_t GAME_ALBUM_FRAME_WIDTH = 374, GAME_ALBUM_FRAME_HEIGHT = 274;
inline constexpr int32_t GAME_ALBUM_FRAME_MIN = 50, GAME_ALBUM_FRAME_MAX_WIDTH = 615,
                         GAME_ALBUM_FRAME_MAX_HEIGHT = 434;
inline constexpr uint32_t GAME_ALBUM_BLINK_MS = 500;
inline constexpr int32_t GAME_ALBUM_MAX_PICTURES = 1000;
inline constexpr uint32_t GAME_FRAME_MS = 33;
inline constexpr uint32_t GAME_HOTKEY21_GUARD_MS = 1000;
inline constexpr uint32_t GAME_REPEAT_INTERVAL_MS = 500;
// Scene messages handled here.
inline constexpr uint32_t GAME_MSG_BOX_ANSWER = 9;
inline constexpr uint32_t GAME_MSG_CHAT_LINE = 87;
inline constexpr uint32_t GAME_CHAT_KIND_AUTO_GET = 18;

// The NPCs whose click opens the web page window: its page, its notice.
inline constexpr uint32_t NPC_WEB_PAGE = 2200138;
inline constexpr uint32_t NPC_WEB_NOTICE = 2200303;

// The pointed object's kinds besides the characters' 0-3.
inline constexpr int32_t POINTED_MAP_OBJECT = 6;

class CGameScene : public CScene,
                   public IMapChangeListener,
                   public IOneToOneChatHost,
                   public IGameSceneActions,
                   public IAlbumScene,
                   public ITelescopeScene {
public:
    // The window set's one-to-one chat object.
    IOneToOneChat* GetOneToOneChat() override { return m_windows.GetOneToOneChat(); }

    CGameScene();
    ~CGameScene() override;

    // Entering: windows, marks, overlays, state 2 (the first drawn frame
    // starts the fade-in); the session is in the game from here on.
    bool Create() override;
    // Leaving: the overlays' objects, the layout saved, the characters, the
    // map and the effects reset, the window set closed.
    bool Release() override;
    bool Update() override;
    bool Draw() override;
    bool ProcessSceneInput() override;
    bool ProcessMessages() override;

    // ---- Transitions ----
    void SetTransitionState(int32_t state);
    int32_t GetTransitionState() const { return m_transition; }
    // The field's map is in and reported ready to the server (the map
    // change, a visual event's field coming back, the first entry are
    // over): only then does the field send the player's actions.
    bool IsFieldPlayable() const { return m_transition == GAME_PLAYING; }
    void StepTransition();
    void LeaveToConnectScene();
    void LeaveToTitleScene();
    // The map's change: phase 0 (state 1, fade-out, the cursor hidden);
    // leaving or entering a kind-3 map closes the fight-club notice.
    void OnMapChange(bool kind3) override;
    void OnMapChangePhase(int32_t phase);

    // ---- Hover ----
    void UpdatePointedTarget();
    // What the field holds at a point of the screen becomes the pointed
    // target (nothing when a window stands there). The frame's hover points
    // at the pointer; a press points anew where it lands, since the pointer
    // may have come there in the same frame, after the hover was taken.
    // False when the cursor carries an item and the target stays.
    bool PointAt(int32_t x, int32_t y, bool overWindow);
    // Hands the pointed object to the cursor for its label.
    void UpdateCursorTarget();
    // The mark over each party member on the field.
    void DrawTeamMarks();
    int32_t GetPointedId() const { return m_pointedId; }
    int32_t GetPointedKind() const { return m_pointedKind; }

    // ---- Overlays ----
    void ShowBanner(bool start, int32_t kind) { m_overlays.ShowBanner(start, kind); }
    void ShowTextBanner(const char* text, bool start, bool plain, int32_t kind) {
        m_overlays.ShowTextBanner(text, start, plain, kind);
    }
    void StartFightClubBoard() { m_overlays.StartFightClubBoard(); }
    void SetFightClubScoreLeft(uint16_t score) { m_overlays.SetFightClubScoreLeft(score); }
    void SetFightClubScoreRight(uint16_t score) { m_overlays.SetFightClubScoreRight(score); }
    void ShowFightClubResult(int32_t result) { m_overlays.ShowFightClubResult(result); }
    bool ShowGameRequest(uint32_t charId) { return m_overlays.ShowGameRequest(charId); }
    bool ShowFloatingText(const char* text) override { return m_overlays.ShowFloatingText(text, m_pPlayer); }
    // The telescope view of the id takes the screen and the input; nothing
    // happens without its window.
    void OpenTelescope(uint32_t viewId);
    // Leaves the telescope view with a 300 ms fade-in.
    void StartScreenFade() override;
    CGameOverlays& Overlays() { return m_overlays; }
    // ---- The album ----
    void SetAlbumMode(int32_t mode) override { m_albumMode = mode; }
    // Starts framing a picture (mode 1) with the mouse on the frame's
    // middle; false (a warning shown) when the album is full, or without
    // the album's pictures.
    bool StartAlbumCapture();
    void CreateAlbumObjects();
    // Mode 1: the frame follows the mouse, held on the screen; its mark blinks.
    void UpdateAlbumFraming();
    // The frame moved by the pointer's way to the point, held on the screen.
    void MoveAlbumFrameTo(int32_t mouseX, int32_t mouseY);
    // Mode 1: the field outside the frame blacked out, the lines under it.
    void DrawAlbumFraming();
    // Mode 2: the framed rectangle goes to the edit window; mode 3 follows.
    void CaptureAlbumPicture();
    // The input of modes 1 to 3.
    bool ProcessAlbumInput();
    // One step of the frame's size (Page Up and the wheel up grow it).
    void ResizeAlbumFrame(int32_t steps);
    // The frame: left, top, width, height.
    int32_t GetAlbumFrameLeft() const { return m_albumLeft; }
    int32_t GetAlbumFrameTop() const { return m_albumTop; }
    int32_t GetAlbumFrameWidth() const { return m_albumWidth; }
    int32_t GetAlbumFrameHeight() const { return m_albumHeight; }
    bool GetAlbumOption() const { return m_albumOption != 0; }
    // The web page window of the set, or null.
    IWebPageView* WebPageView();
    // The player's fishing window, or null.
    IFishingView* FishingView();
    // A rod skill used on water starts fishing while the window is idle.
    bool StartFishing(int32_t skillRow, int32_t x, int32_t y);
    CGameWindowSet& Windows() { return m_windows; }

    // ---- Drawing pieces ----
    // The version and clock lines, unless the dark-screen flag is set or the
    // web page window is shown; false when they were not drawn.
    bool DrawVersionAndClock();
    // During a visual event: the frame's centred 800 x 600 over the whole frame.
    void StretchEventStage();
    const char* GetFrameRateLine() const { return m_frameRateLine; }
    // The frame-rate line, as ProcessInput rebuilds it.
    void RebuildFrameRateLine();
    // The pointed character when the targeting mark is to be drawn over it.
    CChar* TargetMarkChar();

    // ---- The queued-action block: at most one action is queued; each
    // setter clears the others ("the rest": hold, attack, pick-up, A, B,
    // skill-on-character and character-action flags) first. ----
    void ClearHoldFlags();
    void ClearAttack();
    void ClearQueuedActions();
    void StartMoveHold(bool repeat);
    void QueuePickUp(int32_t objectId);
    void QueueActionA(int32_t id);
    void QueueActionB(int32_t id);
    void QueueCharacterAction(CChar* character);
    void QueueSkillOnCharacter(CChar* character, int32_t value);
    void QueueAttack(CChar* character, bool first);
    // Aiming keeps a queued skill-on-character or character action.
    void BeginSkillAiming(int32_t skillRow);
    void BeginItemAiming(uint32_t slot, uint32_t code, uint32_t word3, uint32_t word4);
    void EndAiming();
    // The click while aiming (mode 1): the aimed item on the target (a
    // character, a map object of kind 6 that may block, or none: the place
    // under the mouse), or the aimed skill. False when the aimed item is gone
    // or a blocking map object refuses it; the aim ends as the rules say. A
    // map object is named by objectId.
    bool UseSkillOn(CChar* target, int32_t targetKind, bool blockingObject = false, int32_t objectId = -1);
    void TurnPlayerTo(CChar* character);
    void HandleStoreMessage(CMsg* msg);
    // The private storage of the NPC: the requests and the window aimed at it.
    void OpenStorage(CNpcChar* npc);
    // The NPC's healer: unless the NPC menu serves the NPC already, its
    // services and its healer asked for and the healer window shown for it.
    void OpenHealer(CNpcChar* npc);
    // The NPC menu aimed at the NPC, hidden; one aimed at another NPC goes
    // first and this NPC's services are asked for.
    void AimNpcMenuAt(uint32_t npcId);
    // The pointer put out of reach for this frame: the click stays with the
    // window it opens.
    void PutPointerAway();
    // An attack, skill-on-character or character action: the targeting mark
    // follows its target.
    bool HasQueuedTarget() const;
    bool HasQueuedAction() const;
    int32_t GetActionMode() const { return m_actionMode; }

    // ---- Input ----
    // The first hot-key command bound to the combination, else -1.
    static int32_t FindKeyBinding(bool ctrl, bool alt, bool shift, uint32_t key);
    // A hot-key command; true when the key is taken.
    bool RunHotKey(int32_t command, bool ctrl);
    // A key no command takes; false leaves it queued.
    // The plain keys; the digits send an emoticon slot, with Alt a chat macro.
    bool RunPlainKey(uint32_t key, bool ctrl, bool alt);
    void UseDigitKey(int32_t digit, bool ctrl, bool alt);

    // ---- Field clicks ----
    // A left click or double-click (byUser false: the held button's
    // repeat); false only when there is nowhere to walk.
    bool HandleGameInput(int32_t x, int32_t y, bool byUser);
    // A right click; true when taken.
    bool HandleRightClick(int32_t x, int32_t y);
    bool AttackTarget(CChar* target);
    // Uses the selected skill (row -1) or the learned skill row on the
    // target (null: the point under the mouse): at once in range, else a walk
    // toward a cast position (not with Shift) with the skill queued on the
    // target. A refused use plays "NeedMP" and shows the reason in the
    // notice line. True when the skill started or a walk was ordered.
    bool TryUseSkill(CChar* target, int32_t skillRow) override;
    // For the windows that name a character: mode 1 uses the selected skill
    // on it (not a combo skill), mode 0 attacks it unless it is dead;
    // nothing while the player is busy.
    void ActOnTarget(int32_t mode, CChar* target) override;
    // A click while aiming an item (mode 1) or a skill (mode 2).
    bool ClickInItemAiming(int32_t x, int32_t y);
    bool ClickInSkillAiming(int32_t x, int32_t y);
    // The pointed character (kinds 0-2) while it is on the field.
    CChar* PointedChar();
    // Asks the character manager to walk the player to the tile (message 64).
    bool WalkTo(int32_t tileX, int32_t tileY);
    // The player's controller sends the use of the learned skill row on the
    // target (null: the place); false when the row is not learned or the
    // controller refuses.
    bool UseLearnedSkill(int32_t row, CChar* target);
    // To the character's approach point, as far short of it on the way from
    // the player as two characters walking up to each other keep apart; no
    // step when the player stands that near already.
    bool WalkToward(CChar* character);
    // Whether the player stands as near the character as a walk toward it
    // brings him.
    bool IsAtApproach(CChar* character) const;
    // A click by the user on an NPC: the request 67, the NPC turning to the
    // player, the first service it offers or its talk; but for the windows
    // that open where the player stands, beyond both radii and 12 pixels the
    // player walks to it.
    bool ClickNpc(CChar* npc);
    // Within both radii and 12 pixels of the NPC, or at the end of the walk
    // up to him.
    bool IsWithinTalkReach(CChar* npc) const;
    // The talk a click on a far NPC asked for goes to the server once the
    // walk has brought the player within reach, or once he no longer walks
    // (at once when no walk brings him nearer); an event that takes the
    // controls, or a new click, gives it up. The scene's frame calls it.
    void AskQueuedTalk(bool asNearAsHeComes = false);
    // The player's walk runs, or a step of his waits to run.
    bool IsPlayerWalking() const;

    // ---- Items on the ground ----
    // Hot key 8: the item nearest to the player, as a click on it (without
    // the Shift test); false when there is none.
    bool PickUpNearestItem();
    // A click on an item on the ground: within reach the pick-up goes to the
    // character manager at once; farther the player walks to its tile with
    // the pick-up queued (not with Shift held). The repeat of a queued
    // pick-up (repeat) keeps the walk going without asking again: the
    // pick-up went to the player's actor once, which asks on arrival.
    bool ClickGroundItem(CItemObject* item, bool testShift, bool repeat = false);

    // ---- Placed objects ----
    // The tile a placed object stands on (the middle of its rectangle).
    static IsoPoint PlacedObjectTile(const MapServerObject& object);
    // Flag A or B: once the player stands on the placed object's tile its
    // request goes out (67) and the flag ends; a gone object ends it too.
    // False while the player is still on the way.
    bool ReachPlacedObject(uint8_t& flag, int32_t& id);
    // The placed object of the kind under a screen point: its action is
    // queued (A or B) and the player walks to it. False when there is none.
    bool WalkOntoPlacedObject(int32_t x, int32_t y, uint8_t kind);

    // ---- Function menus ----
    // The menu of the set under the identifier, with its window.
    IFunctionMenu* FunctionMenu(const char* identifier, CBaseWindow** window);
    // The player menu aimed at the character and shown (Shift over a player,
    // Alt-click on one).
    void ShowPlayerMenu(CChar* character);
    // Shift and a click on a guardian of the player's own club: the move
    // ring over it, when it is not up already. False when it does not open.
    bool ShowSinsuMenu(CChar* monster);
    // The NPC menu aimed at the NPC at its screen position; a menu aimed at
    // another NPC is hidden and the new NPC's service opened, whose answer
    // shows the menu with the NPC's icons.
    void AimNpcMenu(CChar* npc);
    // Shift on a click: the player faces the tile (and tells the server)
    // while it is under control.
    void TurnPlayerToward(IsoPoint tile);
    // The NPC faces the player when its row lets it.
    void TurnNpcToPlayer(class CNpcChar* npc);

    // ---- Name-memo markers ----
    // The name goes to the name memo window; a marker starts at the mouse.
    void ShowNameMemoMark(int32_t id, int32_t kind);
    // Each marker flies 20 pixels toward the chat window's memo button; one
    // that would come no closer sets the button blinking and goes, as does
    // every marker while there is no chat window.
    void UpdateNameMemoMarks();
    void DrawNameMemoMarks();
    size_t GetMemoMarkerCount() const { return m_memoMarkers.size(); }

    // ---- State (the input and the tests read it) ----
    CChar* GetPlayer() const { return m_pPlayer; }
    uint32_t GetLastElapsed() const { return m_lastElapsed; }
    uint32_t GetFrameCounter() const { return g_fieldFrameCounter; }
    bool IsTelescopeOn() const { return m_telescope != 0; }
    int32_t GetAlbumMode() const override { return m_albumMode; }
    uint32_t GetAttacksStarted() const { return m_attacksStarted; }
    uint32_t GetSkillUsesStarted() const { return m_skillUsesStarted; }

    // The world's step while a visual event plays.
    void UpdateDuringEvent();

    uint8_t m_leftHold = 0, m_rightHold = 0;
    uint32_t m_repeatInterval = GAME_REPEAT_INTERVAL_MS;
    uint32_t m_lastRepeat = 0;
    uint32_t m_aimWords[4] = {};
    int32_t m_aimSkillRow = -1;
    uint8_t m_attack[2] = {};
    int32_t m_queuedId = -1, m_queuedKind = -1;
    uint8_t m_pickUp = 0;
    int32_t m_pickUpId = -1;
    uint8_t m_pickUpAsked = 0;  // the queued pick-up went to the player's actor
    uint8_t m_actionA = 0;
    int32_t m_actionAId = -1;
    uint8_t m_actionB = 0;
    int32_t m_actionBId = -1;
    uint8_t m_skillOnChar = 0;
    int32_t m_skillOnCharValue = -1;
    uint8_t m_charAction = 0;
    int32_t m_talkNpc = -1;     // the NPC whose talk waits for the walk
    uint32_t m_talkFrames = 0;  // the frames the talk has waited, up to the bound below
    // The frames a walk ordered takes to begin (its record handed on, its step run).
    static constexpr uint32_t kTalkWalkFrames = 3;
    int32_t m_actionMode = 0;

protected:
    // The world as the scene sees it: the map loaded and the characters
    // ready; the map ready after loading; the map's notice that the server
    // waits for request 57, taken (cleared) when set.
    virtual bool IsWorldReady();
    virtual bool IsMapReady();
    virtual bool TakeMapNotify();
    // The field under the clicks: the map loaded, the tile of a screen
    // point, a walkable tile.
    virtual bool IsMapLoaded();
    virtual IsoPoint ScreenToTile(int32_t x, int32_t y);
    virtual bool IsPassableAt(int32_t tileX, int32_t tileY);
    // The player's controller allows an attack on the target.
    virtual bool CanPlayerAttack(CChar* target);
    virtual bool IsSkillAllowedHere(uint32_t skillId);
    void RefuseSkill(const char* reason);
    // The item in the bag slot the aim names (null outside the bag).
    virtual CItemObject* AimedItem(uint32_t slot);
    // The items lying on the field: the one with the object id, and the one
    // nearest to the player that the player can reach.
    virtual CItemObject* FindGroundItem(int32_t objectId);
    virtual CItemObject* NearestGroundItem();
    // The item on the ground whose picture holds the screen point; of
    // several, the one whose centre is nearest (within 9,999).
    virtual CItemObject* PickGroundItem(int32_t x, int32_t y);
    // The map's placed objects: the one with the id, the one under a
    // screen point (nearest within 9,999).
    virtual MapServerObject* FindPlacedObject(int32_t id);
    virtual MapServerObject* PickPlacedObject(int32_t x, int32_t y);
    void ShowMapEntry();
    void ShowChatWindows();
    // Shows the chat windows when the chat is hidden and activates the chat
    // input (returned; null while there is none).
    CBaseWindow* OpenChatInput();
    // An event holds the player's input.
    static bool EventBlocksInput();
    void ClearForAiming();
    // A mouse button let go: the held buttons end (not while aiming or while
    // the cursor carries something), and the cursor puts down what it carries.
    void LetGoButton(int32_t x, int32_t y);
    void TakeQueuedTarget(CChar* character);
    void RepeatHeldButtons();
    void CloseFieldWindows();
    void HandleMessage(CMsg* msg);
    void HandlePanelMessage(CMsg* msg);
    void TakeSystemWindowChoice();
    // The windows, the elapsed time (20 ms the first time), the characters
    // and the map, the animations and the events.
    void StepWorld(ISceneEvents* events);
    // The pointed character or item on the ground stays pointed while the
    // mouse is on it (small ones widened); option byte 5 (7 for an item)
    // pulls the mouse to its centre.
    bool KeepPointedTarget(int32_t x, int32_t y);

    void DrawField();

    int32_t m_transition = GAME_MAP_READY;
    uint32_t m_lastDraw = 0;
    uint32_t m_updateDuration = 0;
    int32_t m_frameLag = 0;
    CChar* m_pPlayer = nullptr;
    uint32_t m_prevUpdate = 0;  // 0 until the first update
    uint32_t m_lastElapsed = 0;
    char m_frameRateLine[256] = {};
    CGameLines m_lines;                 // the version, clock and frame-rate lines as last made
    CTextRun m_versionRun, m_clockRun;  // and as last laid out
    char m_oneFrameLine[256] = {};

    std::unique_ptr<CAniObject> m_pTargetMark;
    CWeakRef m_fishingWindow;  // FishingView's window, once found
    // The manager and its top-level list's change count when FishingView
    // last looked for the window.
    const CWindowMgr* m_fishingSearchMgr = nullptr;
    uint64_t m_fishingSearchChanges = 0;
    std::unique_ptr<CAniObject> m_pSecondMark;
    std::unique_ptr<CAniObject> m_pMark865;
    int32_t m_pointedId = -1;
    int32_t m_pointedKind = -1;
    int32_t m_albumMode = 0;
    std::unique_ptr<CAniObject> m_albumMark, m_albumFrame, m_albumCaption;
    uint8_t m_albumOption = 0;
    bool m_albumMarkShown = true;
    int32_t m_albumLeft = 0, m_albumTop = 0, m_albumMouseX = 0, m_albumMouseY = 0;
    int32_t m_albumWidth = 374, m_albumHeight = 274;
    uint32_t m_albumBlink = 0;
    uint8_t m_telescope = 0;
    bool m_released = false;
    uint32_t m_attacksStarted = 0;    // attacks the checks allowed (each goes to the controller)
    uint32_t m_skillUsesStarted = 0;  // skill uses the checks allowed (each goes to the controller)
    uint32_t m_lastDrawStep = 0;      // hot key 21, at most once a second

    CGameOverlays m_overlays;
    CGameWindowSet m_windows;
    struct MemoMarker {
        float x = 0, y = 0;
        std::unique_ptr<CAniObject> object;
    };
    std::list<MemoMarker> m_memoMarkers;
};
