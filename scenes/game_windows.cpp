/*
 * Creates the game scene's set of windows, links them to each other, hands them to the window
 * manager and closes them again. The name lists at the top drive the work: one gives the order of
 * making, one the order of adding at the head of the manager's list, one the order of closing.
 * CreateGameWindows makes and links the windows first and adds most of them in a second pass, so
 * that links can be set by looking up windows already made. The set records each window under its
 * identifier, and the getters and Close read those records.
 */
#include "scenes/game_windows.h"

#include <cstdio>
#include <string>

#include "graphics/display_settings.h"
#include "scenes/scene_services.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/window_links.h"
#include "ui/window_mgr.h"

namespace {

// The format must hold exactly one int conversion. Names are cut at 63 characters, far above the
// lengths used here.
std::string Indexed(const char* format, int index) {
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

// The set's identifiers in the order the windows are made.
std::vector<std::string> MakeOrder() {
    // Order matters here: CreateGameWindows finds an edit box's owner with Get, so the owner must
    // come earlier. The chat input, headword and chat window must likewise precede
    // ABNORMAL_STATUS_ICON_WIN, whose turn links them.
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(Indexed("1V1ChatWin%d", i));
        order.push_back(Indexed("1V1IDEDIT%d", i));
        order.push_back(Indexed("1V1TALKEDIT%d", i));
    }
    for (const char* name :
         {"1V1OptionWin", "1V1OPTIONEDIT", gamewin::kMessenger, "QMMEditWin", "QMMEditBox",
          gamewin::kSignExtend, "Club_AutoRankWindow", "World_Map_Interface", "Pet_Incubator_Interface",
          "Pet_Interface", "Pet_Album_Edit_Window", "Pet_Album_View_Window", "Equip_Equipment_Ability_Window",
          "Telescope_View_Window", "TimerWindow", "MyStoreWindow", "ReplyWindow", "EmoticonWindow",
          gamewin::kChatMacro})
        order.push_back(name);
    for (int i = 0; i < 10; ++i) order.push_back(Indexed("CHATMACROEDITBOX%d", i));
    for (const char* name : {"WebWindow",
                             "WarpWindow",
                             "EventPanelWindow",
                             "EventTalkWindows",
                             "SelectionWin",
                             gamewin::kChatInput,
                             gamewin::kHeadword,
                             gamewin::kChatWindow,
                             gamewin::kToolTipStack,
                             "ABNORMAL_STATUS_ICON_WIN",
                             "ITEM_EXCHANGE_WINDOW",
                             gamewin::kMessageBox,
                             gamewin::kNumberInput,
                             "Premium_Item_Notification_Window",
                             gamewin::kComboTimer,
                             "TRADE_WINDOW",
                             gamewin::kSystemWindow,
                             gamewin::kNpcMenu,
                             gamewin::kPcMenu,
                             gamewin::kSinsuMenu,
                             gamewin::kNameMemo})
        order.push_back(name);
    return order;
}

// Made hidden.
bool StartsHidden(const std::string& name) {
    // The names are compared as text. Windows hidden for other reasons, such as the 1V1 chat
    // windows, 1V1OptionWin and the combo timer, are handled in CreateGameWindows and are not
    // listed.
    static const char* const hidden[] = {
        "EmoticonWindow",
        gamewin::kChatMacro,
        "WebWindow",
        "WarpWindow",
        "EventPanelWindow",
        "EventTalkWindows",
        "SelectionWin",
        "ITEM_EXCHANGE_WINDOW",
        gamewin::kMessageBox,
        gamewin::kNumberInput,
        "Premium_Item_Notification_Window",
        "TRADE_WINDOW",
        gamewin::kSystemWindow,
        gamewin::kNpcMenu,
        gamewin::kPcMenu,
        gamewin::kSinsuMenu,
        gamewin::kNameMemo,
    };
    for (const char* h : hidden)
        if (name == h) return true;
    return false;
}

// Added at the head of the manager's list after all are made, in this order
// (each goes below the ones before it).
std::vector<std::string> AddFrontOrder() {
    // Each name in MakeOrder except kNameMemo, which goes to the back list, must also appear here.
    // A window left out would be made but never given to the manager.
    std::vector<std::string> order = {gamewin::kComboTimer,
                                      gamewin::kNpcMenu,
                                      gamewin::kPcMenu,
                                      gamewin::kSinsuMenu,
                                      gamewin::kSystemWindow,
                                      "TRADE_WINDOW",
                                      "Premium_Item_Notification_Window",
                                      gamewin::kNumberInput,
                                      gamewin::kMessageBox,
                                      "ITEM_EXCHANGE_WINDOW",
                                      gamewin::kChatInput,
                                      gamewin::kHeadword,
                                      gamewin::kChatWindow,
                                      gamewin::kToolTipStack,
                                      "ABNORMAL_STATUS_ICON_WIN"};
    for (int i = 0; i < 5; ++i) {
        order.push_back(Indexed("1V1ChatWin%d", i));
        order.push_back(Indexed("1V1IDEDIT%d", i));
        order.push_back(Indexed("1V1TALKEDIT%d", i));
    }
    for (const char* name :
         {"1V1OptionWin", "1V1OPTIONEDIT", "QMMEditBox", "QMMEditWin", gamewin::kMessenger,
          "Club_AutoRankWindow", "World_Map_Interface", "Pet_Incubator_Interface", "Pet_Interface",
          "Equip_Equipment_Ability_Window", "Pet_Album_Edit_Window", "Pet_Album_View_Window",
          "Telescope_View_Window", gamewin::kSignExtend, "TimerWindow", "MyStoreWindow", "ReplyWindow",
          "EmoticonWindow", gamewin::kChatMacro})
        order.push_back(name);
    for (int i = 0; i < 10; ++i) order.push_back(Indexed("CHATMACROEDITBOX%d", i));
    for (const char* name :
         {"WebWindow", "WarpWindow", "EventPanelWindow", "EventTalkWindows", "SelectionWin"})
        order.push_back(name);
    return order;
}

// Links one way only: window is told about other. Two windows that need each other take two calls.
// A null on either side, or a window without IWindowLink, makes this do nothing, so callers can
// pass Get results unchecked.
void Link(CBaseWindow* window, CBaseWindow* other) {
    if (!window || !other) return;
    if (auto* link = dynamic_cast<IWindowLink*>(window)) link->LinkWindow(other);
}

}  // namespace

// Built once on the first call and shared afterwards. The edit boxes come before the windows they
// are linked to, the reverse of the making order, and the main interface is closed last. A new
// window in MakeOrder needs an entry here too, or in OnDemandWindowNames.
const std::vector<std::string>& GameWindowCloseOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> o = {GAME_REQUEST_BOX_NAME,
                                      gamewin::kClubDeposit,
                                      gamewin::kComboTimer,
                                      gamewin::kNpcMenu,
                                      gamewin::kPcMenu,
                                      gamewin::kSinsuMenu,
                                      gamewin::kSystemWindow,
                                      "TRADE_WINDOW",
                                      "Premium_Item_Notification_Window",
                                      gamewin::kNumberInput,
                                      gamewin::kMessageBox,
                                      "ITEM_EXCHANGE_WINDOW",
                                      gamewin::kChatInput,
                                      gamewin::kHeadword,
                                      gamewin::kChatWindow,
                                      gamewin::kToolTipStack,
                                      "ABNORMAL_STATUS_ICON_WIN"};
        for (int i = 0; i < 5; ++i) {
            o.push_back(Indexed("1V1IDEDIT%d", i));
            o.push_back(Indexed("1V1TALKEDIT%d", i));
            o.push_back(Indexed("1V1ChatWin%d", i));
        }
        o.push_back("1V1OPTIONEDIT");
        o.push_back("1V1OptionWin");
        for (int i = 0; i < 10; ++i) o.push_back(Indexed("CHATMACROEDITBOX%d", i));
        for (const char* name : {gamewin::kChatMacro,
                                 "QMMEditBox",
                                 "QMMEditWin",
                                 gamewin::kMessenger,
                                 "Club_AutoRankWindow",
                                 "World_Map_Interface",
                                 "Pet_Incubator_Interface",
                                 "Pet_Interface",
                                 "Equip_Equipment_Ability_Window",
                                 "Pet_Album_Edit_Window",
                                 "Pet_Album_View_Window",
                                 "Telescope_View_Window",
                                 gamewin::kSignExtend,
                                 "TimerWindow",
                                 "MyStoreWindow",
                                 "ReplyWindow",
                                 "EmoticonWindow",
                                 "WebWindow",
                                 "WarpWindow",
                                 "EventPanelWindow",
                                 "EventTalkWindows",
                                 "SelectionWin",
                                 gamewin::kMainInterface})
            o.push_back(name);
        return o;
    }();
    return order;
}

// Close looks these up in the manager by name, because apart from kNameMemo the set does not make
// them and has no record of them. kNameMemo is missing from GameWindowCloseOrder and is closed
// through this list.
const std::vector<std::string>& OnDemandWindowNames() {
    static const std::vector<std::string> names = {
        "MAGIC_ROULLETE_WIN", "FightClub_WaitWin",   "FightClub_Manager",
        "FightClub_Config",   "FightClubCVCWaitWin", gamewin::kFightClubNotice,
        gamewin::kNameMemo,   "TJS_ROOMLIST",        "TJS_NEWROOM",
        "TJS_WAITROOM",       "CTF_ROOMLIST",        "CTF_NEWROOM",
        "CTF_WAITROOM"};
    return names;
}

// Neither of these makes or closes windows: that is left to CreateGameWindows and Close, which
// need the manager.
CGameWindowSet::CGameWindowSet() = default;
CGameWindowSet::~CGameWindowSet() = default;

// Looks up the identifier given to Keep, which is the set's own key and not read from the window.
// Null and unknown identifiers give null.
CBaseWindow* CGameWindowSet::Get(const char* identifier) const {
    if (!identifier) return nullptr;
    auto it = m_windows.find(identifier);
    return it == m_windows.end() ? nullptr : it->second.GetAs<CBaseWindow>();
}

// Uses the separate reference that Keep sets, which saves the lookup by name; the web window has
// one as well.
CBaseWindow* CGameWindowSet::GetSystemWindow() const {
    return m_systemWindow.GetAs<CBaseWindow>();
}

CBaseWindow* CGameWindowSet::GetWebWindow() const {
    return m_webWindow.GetAs<CBaseWindow>();
}

// Set only once the manager has accepted the box in CreateGameWindows, and cleared by Close.
CMessageBox* CGameWindowSet::GetRequestBox() const {
    return m_requestBox.GetAs<CMessageBox>();
}

// Follows the order of making. The check with Get is needed because a window refused by the
// manager is erased from m_windows while its name stays in m_made.
std::vector<std::string> CGameWindowSet::Identifiers() const {
    std::vector<std::string> out;
    for (const std::string& name : m_made)
        if (Get(name.c_str())) out.push_back(name);
    return out;
}

// Records the window without adding it to the manager. m_made is not checked for repeats, so an
// identifier should be kept once per CreateGameWindows run.
void CGameWindowSet::Keep(const std::string& identifier, CBaseWindow* window) {
    m_windows[identifier].Assign(window);
    if (identifier == gamewin::kSystemWindow) m_systemWindow.Assign(window);
    if (identifier == gamewin::kWebWindow) m_webWindow.Assign(window);
    m_made.push_back(identifier);
}

// A null from the registry is returned without leaving a record. A window made here does not
// belong to the manager yet: the caller must add it, or erase the record and delete it.
CBaseWindow* CGameWindowSet::Make(const std::string& identifier) {
    CBaseWindow* window = CreateRegisteredWindow(identifier.c_str());
    if (window) Keep(identifier, window);
    return window;
}

// Starts by dropping the records of an earlier run. It does not close those windows, so Close has
// to run before a second call. The steps then run in a fixed order: the one-to-one chat object,
// the windows with their links, the additions at the head, and last the main interface, club
// deposit and request box.
void CGameWindowSet::CreateGameWindows(CWindowMgr& manager, CMsgPort* scenePort, bool noBattleZone) {
    m_windows.clear();
    m_systemWindow.Assign(nullptr);
    m_webWindow.Assign(nullptr);
    m_made.clear();
    m_oneToOne.reset();
    // Must exist before the loop, which links the chat windows to it as they are made. Without a
    // maker it stays empty, the cast below gives null and those links are skipped.
    if (IOneToOneChatMaker* maker = GetOneToOneChatMaker()) m_oneToOne = maker->MakeOneToOneChat();
    auto* oneToOneLink = dynamic_cast<IWindowLink*>(m_oneToOne.get());
    std::vector<CBaseWindow*> made;
    for (const std::string& name : MakeOrder()) {
        CBaseWindow* window = Make(name);
        // A name that yields no window is passed over with all the steps of its turn. Later
        // lookups of it give null, which Link and the casts accept.
        if (!window) continue;
        if (oneToOneLink && (name.rfind("1V1ChatWin", 0) == 0 || name == gamewin::kOneToOneOptions))
            oneToOneLink->LinkWindow(window);
        // rfind with position 0 can match only at the start, so this is a prefix test that covers
        // all five numbered windows.
        if (name.rfind("1V1ChatWin", 0) == 0) {
            window->Hide();
            window->SetName(name.c_str());
        } else if (name.rfind("1V1IDEDIT", 0) == 0 || name.rfind("1V1TALKEDIT", 0) == 0 ||
                   name == "1V1OPTIONEDIT" || name.rfind("CHATMACROEDITBOX", 0) == 0) {
            // An edit box of the window made just before it.
            const std::string owner = name == "1V1OPTIONEDIT" ? std::string("1V1OptionWin")
                                      : name.rfind("CHATMACROEDITBOX", 0) == 0
                                          ? std::string(gamewin::kChatMacro)
                                          : "1V1ChatWin" + name.substr(name.size() - 1);
            // The owner of a numbered edit box is found by its last character: "1V1TALKEDIT3"
            // gives "1V1ChatWin3". This holds for one-digit indexes only, and the loops in
            // MakeOrder stop at 4.
            Link(window, Get(owner.c_str()));
            window->SetActive(false, false);
            window->SetPosition(0, 0);
            // These are the last edit boxes linked to their owners. For 1V1OptionWin this is the
            // call that hides it; the chat windows were already hidden when made.
            if (name.rfind("1V1TALKEDIT", 0) == 0 || name == "1V1OPTIONEDIT")
                if (CBaseWindow* owned = Get(owner.c_str())) owned->Hide();
        } else if (name == gamewin::kNumberInput || name == gamewin::kComboTimer) {
            window->SetPosition(100, 100);
        }
        if (name == gamewin::kChatMacro) Link(Get(gamewin::kEmoticon), window);
        // The macros and the emoticon slots come from the character's files
        // once the ten boxes are linked to their window.
        if (name == "CHATMACROEDITBOX9") {
            if (auto* macros = dynamic_cast<IChatMacros*>(Get(gamewin::kChatMacro))) macros->LoadChatMacros();
            if (auto* slots = dynamic_cast<IEmoticonSlots*>(Get(gamewin::kEmoticon)))
                slots->LoadEmoticonSlots();
        }
        // Runs after the links and loads above, so those steps work on a window before it is
        // hidden by this list.
        if (StartsHidden(name)) window->Hide();
        if (name == gamewin::kComboTimer && noBattleZone) window->Hide();
        // This name only marks the moment when the three chat windows have been made. They are
        // linked both ways: input and headword learn of the chat window first, then it learns of
        // them.
        if (name == "ABNORMAL_STATUS_ICON_WIN") {
            CBaseWindow* chat = Get(gamewin::kChatWindow);
            CBaseWindow* input = Get(gamewin::kChatInput);
            CBaseWindow* headword = Get(gamewin::kHeadword);
            Link(input, chat);
            Link(headword, chat);
            if (input) {
                input->SetActive(false, false);
                input->SetPosition(164, 72);
            }
            if (headword) {
                headword->SetActive(false, false);
                headword->SetPosition(30, 72);
            }
            Link(chat, input);
            Link(chat, headword);
        }
        // The name memo is added at once to the back list and takes no part in the pass below.
        // When the manager refuses a window, it still belongs to this code, so the record is
        // erased first and the window then deleted.
        if (name == gamewin::kNameMemo && !manager.AddChildBack(window)) {
            m_windows.erase(name);
            delete window;
        }
    }
    // Adding happens after all windows are linked, since the order in the manager's list differs
    // from the order of making. Names without a window are skipped.
    for (const std::string& name : AddFrontOrder()) {
        CBaseWindow* window = Get(name.c_str());
        if (window && !manager.AddChild(window)) {
            m_windows.erase(name);
            delete window;
        }
    }
    // Every window made but not placed in either list would leak: none is.
    if (CBaseWindow* main = Make(gamewin::kMainInterface)) {
        main->SetPosition(3, 2);
        if (!manager.AddChild(main)) {
            m_windows.erase(gamewin::kMainInterface);
            delete main;
        }
    }
    // Goes to the back list and starts hidden.
    if (CBaseWindow* deposit = Make(gamewin::kClubDeposit)) {
        deposit->SetPosition(0, 0);
        deposit->Hide();
        if (!manager.AddChildBack(deposit)) {
            m_windows.erase(gamewin::kClubDeposit);
            delete deposit;
        }
    }
    // Created directly and not through Make, so nothing is recorded until the manager accepts it.
    // A refused box needs only the delete, with no record to erase.
    auto* box = new CMessageBox(nullptr, true, true, false, 1);
    box->SetName(GAME_REQUEST_BOX_NAME);
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centred across the screen by its background width, with its top 100 pixels above the middle
    // whatever its height. On a 1024 x 768 screen a box 300 wide lands at 362, 284.
    box->SetPosition(screen.screenWidth / 2 - box->BackgroundWidth() / 2, screen.screenHeight / 2 - 100);
    box->SetKept(true);
    box->SetKindId(GAME_REQUEST_BOX_KIND);
    box->SetOkNotify(true, scenePort, 0);
    box->SetCancelNotify(true, scenePort, 0);
    box->Hide();
    if (manager.AddChildBack(box)) {
        Keep(GAME_REQUEST_BOX_NAME, box);
        m_requestBox.Assign(box);
    } else {
        delete box;
    }
}

// With a null manager no window is closed and only the set's own records are dropped. Otherwise
// the windows are closed first, because the lookups by identifier need m_windows still filled.
void CGameWindowSet::Close(CWindowMgr* manager) {
    if (manager) {
        for (const std::string& name : GameWindowCloseOrder())
            if (CBaseWindow* window = Get(name.c_str())) manager->CloseWindow(window);
        for (const std::string& name : OnDemandWindowNames())
            if (CBaseWindow* window = manager->FindWindowByName(name.c_str(), 0, true))
                manager->CloseWindow(window);
        // The private storage stays with the manager: emptied, then hidden.
        if (CBaseWindow* deposit = manager->FindWindowByName(gamewin::kDeposit, 0, true)) {
            if (auto* storage = dynamic_cast<IDepositWindow*>(deposit)) storage->Reset();
            deposit->Hide();
        }
    }
    m_windows.clear();
    m_systemWindow.Assign(nullptr);
    m_webWindow.Assign(nullptr);
    m_made.clear();
    m_requestBox.Assign(nullptr);
    // Released last, after the chat windows linked to it have been closed.
    m_oneToOne.reset();
}
