// Server messages to the community windows: event log, fortress, mini games,
// lobbies, event input, timers, through the running program (see
// message_chain.h).
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/main_mgr.h"
#include "graphics/display_settings.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/pastime_messages.h"
#include "net/handlers/play_messages.h"
#include "net/handlers/server_windows.h"
#include "net/packet_writer.h"
#include "platform/window.h"
#include "scenes/game_overlays.h"
#include "scenes/game_scene.h"
#include "script/event_mgr.h"
#include "script/event_script.h"
#include "script/event_talk_window.h"
#include "tests/app/message_chain.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "windows/community/fight_club_windows.h"
#include "windows/community/fortress_board_win.h"
#include "windows/community/tjs_room_windows.h"
#include "windows/features/cooking_windows.h"
#include "windows/features/event_log_window.h"
#include "windows/features/fishing_window.h"
#include "windows/features/gambambo_win.h"
#include "windows/features/timer_window.h"

namespace chain {

namespace {

// The TJS lobby as the local server numbers it.
constexpr uint8_t kTjsLobby = 1;
constexpr char kTimerName[] = "Harvest";
constexpr char kLogLine[] = "The chain reached the journal.";
constexpr char kNoticeText[] = "Lantern meets Birch";
// The sample bag's cookbook, and the dish of the sample recipe.
constexpr uint32_t kCookbook = 1003953, kStew = 57004;

// What the community cases note before their samples go out.
struct Community {
    uint32_t logLines = 0;
    size_t choices = 0;
    std::pair<int32_t, int32_t> tile{-1, -1};  // the player's, where the clicks must not walk it from
};

CGameScene* Scene() {
    return dynamic_cast<CGameScene*>(g_pMainMgr ? g_pMainMgr->FindChildByKind(SCENE_GAME) : nullptr);
}
CGameOverlays* Overlays() {
    return Scene() ? &Scene()->Overlays() : nullptr;
}

bool Shown(CBaseWindow* window) {
    return window && window->IsDrawOn();
}

CTimerWindow* Timer() {
    return FindWindow<CTimerWindow>(TIMER_WINDOW_NAME);
}
CEventLogWindow* EventLog() {
    return FindWindow<CEventLogWindow>(EVENT_LOG_WINDOW_NAME);
}
CFortressBoardWin* Board() {
    return FindWindow<CFortressBoardWin>(FORTRESS_BOARD_WINDOW_NAME);
}
CFightClubManager* FightManager() {
    return FindWindow<CFightClubManager>(FIGHT_MANAGER_WINDOW_NAME);
}

// The sample club's information as the local server sends it to Ardent, a
// member, with the master and the option byte given.
std::vector<uint8_t> LanternInfo(const char* master, uint8_t options) {
    CClubInfoMsg info;
    info.m_a = 1;
    info.m_mode = 3;
    CopyRecordText(info.m_text1, "Lantern");
    CopyRecordText(info.m_text2, master);
    info.m_value1 = 420;
    info.m_value4 = 4;
    info.m_value5 = 4;
    info.m_value6 = 3;
    info.m_value7 = 1;
    info.m_value8 = 255;
    CopyRecordText(info.m_text5, "Welcome to Lantern.");
    info.m_value9 = 0xFFFFFFFF;
    info.m_value11 = options;
    info.m_value12 = 7;
    return WriteClubInfo(info);
}

CGambamboWin* Gambambo() {
    return FindWindow<CGambamboWin>("GAMBAMBO_WIN");
}
CFishingWindow* Fishing() {
    return FindWindow<CFishingWindow>("Fishing_Window");
}
CTJSRoomListWindow* RoomList() {
    return FindWindow<CTJSRoomListWindow>("TJS_ROOMLIST");
}
CCookBookWindow* Cookbook() {
    return FindWindow<CCookBookWindow>(COOKBOOK_WINDOW_ID);
}
CMessageBox* RequestBox() {
    return Overlays() ? Overlays()->GetGameRequestBox() : nullptr;
}
CTJSWaitRoomWindow* WaitRoom() {
    return FindWindow<CTJSWaitRoomWindow>("TJS_WAITROOM");
}

// A category's values of the journal, in key order as the server keeps them.
std::vector<uint8_t> JournalValues(int category) {
    CEventLogWindow* log = EventLog();
    return log ? log->Values(category) : std::vector<uint8_t>{};
}
uint8_t JournalValue(int category, uint8_t key) {
    CEventLogWindow* log = EventLog();
    if (!log) return 0;
    const std::vector<uint8_t>& keys = log->Keys(category);
    const auto at = std::find(keys.begin(), keys.end(), key);
    return at == keys.end() ? 0 : log->Values(category)[size_t(at - keys.begin())];
}

// The player uses the bag's cookbook, as a double click on it does.
void OpenCookbook() {
    for (int slot = 0; slot < 64 && Bag(); ++slot)
        if (auto* item = dynamic_cast<CItemIcon*>(Bag()->GetSlot(slot));
            item && item->GetItemId() == kCookbook) {
            item->UseItem();
            return;
        }
}

// The journal's key/value pairs of a category: the whole table (form 1), or
// one value (form 2, whose detail byte 1 stands where the count would).
std::vector<uint8_t> JournalMessage(uint8_t form, uint8_t category,
                                    const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
    CMessageWriter m(SERVER_EVENT_LOG);
    m.PutByte(form).PutByte(category).PutByte(form == 1 ? uint8_t(pairs.size()) : 1);
    for (const auto& [key, value] : pairs) m.PutByte(key).PutByte(value);
    return m.Take();
}

// The board block of a club, as the fortress message carries it: its flag
// byte 0 (the board keeps it as 1), emblem 7.
void PutFortressClub(CMessageWriter& m, const std::string& name) {
    m.PutText(name).PutByte(0).PutByte(2).PutByte(3).PutDword(7).PutByte(4).PutByte(5).PutWord(420);
    m.PutByte(1).PutByte(0);
}

std::vector<uint8_t> FightNoticeStep(uint8_t sub, uint16_t p, uint16_t q) {
    CMessageWriter m(SERVER_FORTRESS);
    m.PutByte(3).PutByte(sub);
    if (sub >= 1 && sub <= 3) m.PutWord(p).PutWord(q);
    if (sub == 4) m.PutWord(p);
    if (sub == 5) m.PutWord(q);
    return m.Take();
}

// A choice of the Elder's question as another player's client sends it
// through the server; its function is not the Elder's, so no selection of
// this run takes it.
std::vector<uint8_t> ChoiceBlock() {
    EventChoiceRecord record;
    record.file = "0001.EVT";
    record.function = "ChainChoice";
    record.selection = 1;
    record.charId = kVisitorId;
    record.position = 1;
    const auto bytes = record.Pack();
    return WriteEventBlock(kVisitorId, 0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

std::vector<ChainCase> CommunityChainCases(ChainState& s) {
    auto c = std::make_shared<Community>();
    return {
        // Timers: the countdown window slides in with the value, and slides
        // back up when the server ends it.
        {78, "the timer window counts down the server's timer (record 117)",
         [] { return CMessageWriter(SERVER_TIMER).PutByte(0).PutText(kTimerName).PutDword(600).Take(); },
         [] {
             CTimerWindow* timer = Timer();
             // Slid in whole, ten minutes left.
             return Shown(timer) && timer->GetTimerName() &&
                    std::string(timer->GetTimerName()) == kTimerName && timer->GetValue() > 590 &&
                    timer->GetState() == CTimerWindow::kShown && timer->GetPanelY() == timer->GetFinalY();
         },
         [c] { c->tile = TileOf(PlayerId()); }},
        {78, "the timer ends (kind 0): the window slides up and hides",
         [] { return CMessageWriter(SERVER_TIMER).PutByte(1).PutText(kTimerName).PutByte(0).Take(); },
         [] {
             CTimerWindow* timer = Timer();
             return timer && !Shown(timer) && timer->GetState() == CTimerWindow::kIdle;
         }},
        // A gambambo invitation: the game screen asks the player, who takes
        // it with the box's OK (the answer goes to the server, below).
        {36, "the keeper's gambambo invitation in the game request box (group 1, sub-code 0)",
         [] { return CMessageWriter(SERVER_MINI_GAME).PutByte(1).PutByte(0).PutDword(kKeeperId).Take(); },
         [] { return Shown(RequestBox()) && Overlays()->GetPendingAnswerId() == kKeeperId; }},
        // The club information names the club's master and locks or frees
        // its entry to the fight club: the manager offers "With the club" to
        // the master of an unlocked club alone, whoever the member list puts
        // first (the server's names Tester; the player is Ardent).
        {67, "the club information names Ardent the master: the club entry is his (sub-code 16)",
         [] { return LanternInfo("Ardent", 0); },
         [] { return FightManager() && FightManager()->CvcAllowed(); },
         [] { ASSERT_NE(FightManager(), nullptr); }},
        {67, "the club information locks the fight club's club entry (option bit 0)",
         [] { return LanternInfo("Ardent", CLUB_OPTION_CVC_LOCKED); },
         [] { return FightManager() && FightManager()->IsCvcLocked() && !FightManager()->CvcAllowed(); }},
        {67, "the club information names Tester the master again, the entry unlocked",
         [] { return LanternInfo("Tester", 0); },
         [] {
             return FightManager() && FightManager()->GetClubMaster() == "Tester" &&
                    !FightManager()->IsCvcLocked();
         }},
        // The fight club's notice on the game screen: a text banner, then
        // the score board from its start to its end.
        {35, "the fight-club notice's text banner",
         [] {
             return CMessageWriter(SERVER_FORTRESS)
                 .PutByte(1)
                 .PutByte(1)
                 .PutText(kNoticeText)
                 .PutText("")
                 .Take();
         },
         [] {
             CGameOverlays* overlays = Overlays();
             return overlays && overlays->IsTextBannerActive() &&
                    std::string(overlays->GetBannerText()) == kNoticeText;
         },
         [] {
             if (RequestBox()) ClickMiddle(RequestBox()->GetOkButton());
         }},
        {35, "the fight-club score board starts", [] { return FightNoticeStep(0, 0, 0); },
         [] {
             CGameOverlays* overlays = Overlays();
             return overlays && overlays->IsBoardShown() && overlays->GetFightClubBoardMode() == 1;
         }},
        {35, "the board's left score", [] { return FightNoticeStep(4, 3, 0); },
         [] { return Overlays() && Overlays()->GetScore(0) == 3; }},
        {35, "the board ends without a result banner (phase 2)", [] { return FightNoticeStep(3, 3, 1); },
         [] {
             CGameOverlays* overlays = Overlays();
             return overlays && !overlays->IsBoardShown() && overlays->GetScore(1) == 1 &&
                    !overlays->HasBoardObjects();
         }},
        // Gambambo: the game with the keeper opens, the server closes it.
        {36, "the gambambo game opens against the keeper (group 1, sub-code 1)",
         [] { return WriteGambamboAnswer(kKeeperId, true); },
         [] { return Shown(Gambambo()) && std::string(Gambambo()->GetOpponentName()) == "Keeper"; }},
        {36, "the server closes the gambambo game (sub-code 7)", [] { return WriteGambamboClosed(); },
         [] { return Gambambo() && !Shown(Gambambo()); },
         // The cookbook opens (and asks the server for its dishes) for the
         // case after the next.
         [] { OpenCookbook(); }},
        // The journal (the event log window, hidden in the player's set):
        // a dated line, a value of a category, the category's table again.
        {33, "a dated line joins the journal's log (record 124)",
         [c] {
             return CMessageWriter(SERVER_EVENT_LOG)
                 .PutByte(3)
                 .PutByte(uint8_t(c->logLines + 1))
                 .PutByte(1)
                 .PutDword(1765454400u)
                 .PutText(kLogLine)
                 .Take();
         },
         [c] {
             CEventLogWindow* log = EventLog();
             return log && log->GetLineCount() == c->logLines + 1 &&
                    std::string(log->GetLine(c->logLines).text) == kLogLine;
         },
         [c] { c->logLines = EventLog() ? EventLog()->GetLineCount() : 0; }},
        // The cookbook, open with the server's answer (no dish learned yet).
        {36, "the cookbook lists the dish the server names (group 3, kind 1)",
         [] { return WriteCookbookList(1, {kStew}); },
         [] { return Shown(Cookbook()) && Cookbook()->GetRecipeCount() == 1; }},
        {33, "a journal value changes (record 126)",
         [] {
             return JournalMessage(2, 1, {{4, 9}});
         },
         [] { return JournalValue(1, 4) == 9; },
         [] {
             // The cookbook's close button.
             if (Cookbook()) ClickMiddle(Cookbook()->GetControl("COOKING_COOKBOOK_WINDOW_CLOSE_BUTTON"));
         }},
        // The fortress board, opened as a click on its keeper opens it.
        {35, "the fortress board shows the fortress and its club (form 0)",
         [] {
             CMessageWriter m(SERVER_FORTRESS);
             m.PutByte(0).PutByte(1).PutText("Quill Keep");
             PutFortressClub(m, "Lantern");
             return m.Take();
         },
         [] {
             CFortressBoardWin* board = Board();
             return Shown(board) && board->GetFortressName() == "Quill Keep" &&
                    board->GetState() == FORTRESS_STATE_ONE_CLUB && board->GetClub(0).name == "Lantern" &&
                    board->GetClub(0).present == 1 && board->GetClub(0).emblem == 7;
         },
         [] {
             // Centred and shown, as a click on a fortress keeper opens it.
             if (!FindOrCreateServerWindow(FORTRESS_BOARD_WINDOW_NAME, true) || !Board()) return;
             const CDisplaySettings& screen = GetDisplaySettings();
             Board()->SetPosition((screen.screenWidth - Board()->GetWidth()) / 2,
                                  (screen.screenHeight - Board()->GetHeight()) / 2);
             Board()->Show();
         }},
        {35, "the clubs that proclaimed war on the board (form 2)",
         [] {
             return CMessageWriter(SERVER_FORTRESS)
                 .PutByte(2)
                 .PutByte(0)
                 .PutByte(2)
                 .PutText("Birch")
                 .PutText("Wren")
                 .Take();
         },
         [] {
             return Board() && Board()->GetProclaimed() == std::vector<std::string>{"Birch", "Wren"};
         }},
        // Fishing: the panel opens ready to cast (the board closes by its
        // close button on the way), and closes by its End button.
        {36, "the fishing panel opens ready (group 2, sub-code 0)", [] { return WriteFishingShow(1); },
         [] { return Shown(Fishing()) && Fishing()->GetFishingState() == FISHING_READY; },
         [] {
             if (Board()) ClickMiddle(Board()->GetButton("FORTRESS_BOARD_WIN_CLOSE_BUTTON"));
         }},
        {33, "the category's table as the server keeps it (record 125)",
         [] {
             return JournalMessage(1, 1, {{1, 2}, {2, 1}, {3, 1}, {4, 3}, {5, 1}});
         },
         [] {
             return JournalValues(1) == std::vector<uint8_t>{2, 1, 1, 3, 1};
         },
         [] {
             if (Fishing()) ClickMiddle(Fishing()->GetEndButton());
         }},
        // The TJS lobby: its room list, then a waiting room with its chat.
        {37, "the TJS room list shows the server's room (sub-code 0)",
         [] {
             CLobbyRoom room;
             room.number = 3;
             room.title = "Chain duel";
             room.orderKey = 5;
             room.countA = 2;
             room.countC = 8;
             return WriteRoomList(kTjsLobby, true, false, {room});
         },
         [] {
             CTJSRoomListWindow* list = RoomList();
             return Shown(list) && list->Rooms().size() == 1 && list->Rooms()[0].title == "Chain duel" &&
                    list->Rooms()[0].number == 3;
         }},
        {37, "the waiting room opens with its members (sub-code 3, operation 4)",
         [] {
             CLobbyMember owner;
             owner.name = "Rook";
             owner.owner = 1;
             owner.type = 3;
             CLobbyMember guest;
             guest.name = "Lark";
             guest.type = 5;
             return WriteWaitRoomMembers(kTjsLobby, true, {owner, guest});
         },
         [] {
             CTJSWaitRoomWindow* room = WaitRoom();
             return Shown(room) && room->Members().size() == 2 && room->Members()[0].name == "Rook";
         }},
        {37, "a line in the waiting room's chat (operation 5)",
         [] { return WriteWaitRoomChat(kTjsLobby, "Rook", "Ready when you are."); },
         [] {
             CTJSWaitRoomWindow* room = WaitRoom();
             if (!room) return false;
             for (const std::string& line : room->ChatLines())
                 if (line.find("Ready") != std::string::npos) return true;
             return false;
         }},
        // The event manager: the Elder's talk starts as a server order, a
        // choice block joins the manager's records, and the server stops it.
        {68, "a field-script order starts the Elder's talk (record 101)",
         [] { return WriteEventOrder(1, "0001", "ElderTalk", 1, 0); },
         [] {
             return g_pEventMgr && g_pEventMgr->IsFieldScriptRunning() &&
                    Shown(FindWindow<CBaseWindow>(EVENT_TALK_WINDOW_NAME));
         },
         [] {
             // The lobby's windows close as their close buttons close them.
             if (CTJSWaitRoomWindow* room = WaitRoom()) room->Close();
             if (CTJSRoomListWindow* list = RoomList()) list->Close();
         }},
        {68, "a choice block joins the event manager's choice records (record 102)",
         [] { return ChoiceBlock(); },
         [c] { return g_pEventMgr && g_pEventMgr->ChoiceRecords().size() == c->choices + 1; },
         [c] { c->choices = g_pEventMgr ? g_pEventMgr->ChoiceRecords().size() : 0; }},
        // Last, the field as it was: no event, no window of these lists up,
        // the player where it stood (the clicks fell on the windows), and
        // the invitation's answer at the server.
        {68, "the server stops the talk: the event ends, its box and the community windows are gone",
         [] { return WriteEventStop(); },
         [&s, c] {
             return g_pEventMgr && !g_pEventMgr->GetEvent() && !g_pEventMgr->IsControlLocked() &&
                    !Shown(FindWindow<CBaseWindow>(EVENT_TALK_WINDOW_NAME)) && !Shown(Timer()) &&
                    !Shown(RequestBox()) && !Shown(Board()) && !Shown(Gambambo()) && !Shown(Cookbook()) &&
                    !Shown(Fishing()) && !Shown(RoomList()) && !Shown(WaitRoom()) &&
                    s.Logged("<- 78/1/1") > 0 && TileOf(PlayerId()) == c->tile;
         }},
    };
}

}  // namespace chain
