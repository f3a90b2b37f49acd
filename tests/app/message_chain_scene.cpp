// Server messages to the game scene: its lists, forms, notice, name list and
// six values, through the running program (see message_chain.h).
#include <memory>
#include <string>
#include <vector>

#include "net/handlers/scene_messages.h"
#include "net/packet_writer.h"
#include "platform/window.h"
#include "script/event_panel_window.h"
#include "tests/app/message_chain.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/community/messenger_window.h"
#include "windows/community/one_to_one_option_window.h"
#include "windows/features/warp_window.h"
#include "windows/features/web_window.h"
#include "world/map/map.h"
#include "world/map/map_format.h"

namespace chain {

namespace {

// What the scene's cases note on the way.
struct SceneChain {
    // Set once the open window has passed its checks and its close button has been clicked; from
    // then on the case waits only for the window to be hidden.
    bool warpShown = false;
    // Set just before Cancel is clicked, so that later polls look for the outcome and do not click
    // a second time.
    bool inviteAnswered = false;
    size_t refusals = 0;  // the messenger requests the server had when the invitation was answered
};

// The message that adds the marker, the one that removes it and both lookups share this id, so the
// second case takes away just what the first one put there.
constexpr uint32_t kZoneId = 501;
// A messenger group the sample world's list does not have.
constexpr uint8_t kGroup = 2;
constexpr uint32_t kPanelEvent = 7;
constexpr char kPageAddress[] = "https://example.org/notice";

// The map's zone marker of the id, or null.
const MapZoneMarker* ZoneMarker(uint32_t id) {
    if (!g_pMap) return nullptr;
    // The result points into the map's own markers, so the cases look it up anew at each check and
    // do not keep it from one frame to the next.
    for (int32_t n = 0; n < MAP_ZONE_MARKERS; ++n)
        if (g_pMap->ZoneMarker(n).m_id == id) return &g_pMap->ZoneMarker(n);
    return nullptr;
}

// Closing hides the panel but must leave it findable: the closing case wants a panel that is
// there, not drawn and without values.
CEventPanelWindow* Panel() {
    return FindWindow<CEventPanelWindow>(EVENT_PANEL_WINDOW_NAME);
}
// The box is looked up by two names, the general message box name and the messenger's own. The
// result is null without a window manager or when the window found is not a CMessageBox.
CMessageBox* BuddyQuestion() {
    return g_pWindowMgr ? dynamic_cast<CMessageBox*>(
                              g_pWindowMgr->FindWindowByName(MESSAGE_BOX_NAME, MESSENGER_BUDDY_BOX))
                        : nullptr;
}
C1V1OptionWin* OneToOneOptions() {
    return FindWindow<C1V1OptionWin>("1V1OptionWin");
}

// A buddy the messenger lists, online, in the chain's group.
MessengerListEntry Ann() {
    // The member name is what ties the later messages to this entry: the refusal list and the
    // buddy's leaving both carry "ann01".
    MessengerListEntry ann;
    ann.state = 1;
    ann.memberName = "ann01";
    ann.charName = "Ann";
    ann.resourceId = 2000000;
    ann.group = kGroup;
    return ann;
}

// Slot 0 is enough because Ann is the one buddy sent. A missing messenger or an unused slot gives
// false for either flag, so the check for flag 0 cannot pass merely because the buddy is gone.
bool AnnFlagged(uint8_t flag) {
    CQMMessengerWindow* messenger = FindMessenger();
    return messenger && messenger->Buddy(0).Used() && messenger->Buddy(0).listFlag == flag;
}

}  // namespace

// The order matters, as a case builds on what earlier ones left: the marker is added before it is
// removed, and the group comes before its buddy. The runner calls each check once before sending
// the message and again on later frames; a check that is already true beforehand counts as a
// failure. The cases keep a reference to s, so it must outlive them.
std::vector<ChainCase> SceneChainCases(ChainState& s) {
    // The lambdas hold this by shared pointer because they run after this function has returned.
    auto w = std::make_shared<SceneChain>();
    return {
        // This client's version reads the marker without its style byte.
        {48, "a zone marker on the map (form 0, map record 94)",
         [] {
             return CMessageWriter(SERVER_SCENE_FORMS)
                 .PutByte(0)
                 .PutDword(kZoneId)
                 .PutWord(8)
                 .PutWord(8)
                 .PutWord(16)
                 .PutWord(12)
                 .Take();
         },
         [] {
             const MapZoneMarker* m = ZoneMarker(kZoneId);
             // The width and height are 2 and 1, numbers that are not among the four words sent
             // (8, 8, 16, 12), so they show that the values were converted on the way and not just
             // copied.
             return m && m->m_x == 2 * MAP_CELL_W && m->m_width == 2 && m->m_height == 1;
         }},
        {48, "the zone marker leaves the map (form 1, map record 97)",
         [] { return CMessageWriter(SERVER_SCENE_FORMS).PutByte(1).PutDword(kZoneId).Take(); },
         [] { return ZoneMarker(kZoneId) == nullptr; }},
        {48, "the event panel opens with the event's values (form 2, record 98)",
         [] {
             // The 2 after the player's id is the number of values that follow; the check finds
             // those, 3 and 4, at indexes 0 and 1.
             return CMessageWriter(SERVER_SCENE_FORMS)
                 .PutByte(2)
                 .PutDword(kPanelEvent)
                 .PutByte(1)
                 .PutDword(PlayerId())
                 .PutByte(2)
                 .PutByte(3)
                 .PutByte(4)
                 .Take();
         },
         [] {
             CEventPanelWindow* panel = Panel();
             return panel && panel->IsDrawOn() && panel->GetEventId() == kPanelEvent &&
                    panel->GetValueCount() == 2 && panel->GetValue(0) == 3 && panel->GetValue(1) == 4;
         }},
        {48, "the event panel closes (form 3, record 99)",
         [] { return CMessageWriter(SERVER_SCENE_FORMS).PutByte(3).Take(); },
         [] { return Panel() && !Panel()->IsDrawOn() && Panel()->GetValueCount() == 0; }},
        // The scene reads it and does nothing (the unread report stays quiet).
        {48, "a signal the scene lets go (form 6, record 96)",
         [] { return CMessageWriter(SERVER_SCENE_FORMS).PutByte(6).Take(); }, nullptr},
        // Points 0 and 2 of the first group and the first of the second are open.
        {116, "the warp window shows the open points (record 16); its close button hides it",
         [] {
             CMessageWriter m(SERVER_SIX_VALUES);
             // One bit stands for one point, 32 to a value. 0x5 is binary 101, so points 0 and 2
             // are open and 1 is locked; 0x1 in the second value opens point 32 and leaves 33
             // locked.
             m.PutDword(0x5).PutDword(0x1);
             // The message has six values in all, so the other four are sent as zeros.
             for (int n = 2; n < 6; ++n) m.PutDword(0);
             return m.Take();
         },
         [w] {
             auto* warp = FindWindow<CWarpWindow>(WARP_WINDOW_NAME);
             if (!warp) return false;
             // The check runs in two stages over several frames. Without the first, a window that
             // never opened would pass as closed.
             if (!w->warpShown) {
                 w->warpShown = warp->IsDrawOn() && !warp->IsLocked(0) && warp->IsLocked(1) &&
                                !warp->IsLocked(2) && !warp->IsLocked(32) && warp->IsLocked(33) &&
                                std::string(warp->GetSlotName(0)) == "Start Gate";
                 if (w->warpShown) ClickMiddle(warp->GetControl("WARP_WIN_CLOSE_BUTTON"));
                 return false;
             }
             return !warp->IsDrawOn();
         }},
        // This client's version reads the older notice: a byte and the address.
        {97, "the web window keeps the page address (record 14)",
         [] { return CMessageWriter(SERVER_SCENE_NOTICE).PutByte(0).PutText(kPageAddress).Take(); },
         [] {
             // Only the stored address is checked, not whether the window is drawn. The address
             // may be null, so it is tested before it is read.
             auto* web = FindWindow<CWebWindow>(WEB_WINDOW_NAME);
             return web && web->GetPageAddress() && *web->GetPageAddress() == kPageAddress;
         }},
        // The messenger: a group, a buddy in it, the buddy on the refusal list
        // of the 1:1 chat, then all taken away again.
        {47, "the messenger's group (form 1, record 106)",
         [] {
             return WriteMessengerGroups({{kGroup, "Chain"}});
         },
         [] {
             CQMMessengerWindow* messenger = FindMessenger();
             return messenger && messenger->Group(kGroup).inUse &&
                    std::string(messenger->Group(kGroup).name) == "Chain";
         }},
        {47, "the messenger's rows show the buddy under the group (form 0, record 105)",
         [] { return WriteMessengerBuddies({Ann()}); },
         [] {
             CQMMessengerWindow* messenger = FindMessenger();
             if (!messenger) return false;
             // The entry and its display are checked apart: buddy 0 holds the data, while row 2 of
             // the list must be of kind 1 and refer to index 0.
             const MessengerBuddy& ann = messenger->Buddy(0);
             return std::string(ann.memberName) == "ann01" && std::string(ann.charName) == "Ann" &&
                    ann.Online() && ann.group == kGroup && messenger->Group(kGroup).members == 1 &&
                    messenger->Row(2).kind == 1 && messenger->Row(2).index == 0;
         }},
        // The player is asked, and the Cancel clicked refuses (messenger request 55).
        {47, "a buddy's invitation asks the player (form 2, record 107); Cancel refuses it",
         [] { return WriteMessengerEntry(2, "Bea", "bea02", 2000001, kGroup); },
         [w, &s] {
             CMessageBox* box = BuddyQuestion();
             if (!w->inviteAnswered) {
                 // The row must have a part before front() may be called on it. The rfind from
                 // position 0 tests the start of the text only, so the inviter's name has to come
                 // first.
                 if (!box || !box->IsDrawOn() || box->Text().Row(0).empty() ||
                     std::string(box->Text().Row(0).front().text).rfind("Bea", 0) != 0)
                     return false;
                 // The count is taken before the click, so a request 55 logged earlier cannot pass
                 // for this refusal: with 2 in the log, a third is needed.
                 w->refusals = s.Logged("<- 55");
                 w->inviteAnswered = true;
                 ClickMiddle(box->GetCancelButton());
                 return false;
             }
             CQMMessengerWindow* messenger = FindMessenger();
             // The box closes in the program while the request reaches the log through the server,
             // so these may come true on different frames; the case passes once all hold together,
             // with the first waiting invitation cleared too.
             return box && !box->IsDrawOn() && s.Logged("<- 55") > w->refusals && messenger &&
                    !messenger->BuddyRequest(0).memberName[0];
         }},
        {111, "the 1:1 options window lists the refusal, and the messenger marks the buddy (record 88)",
         [] {
             return WriteNameList(1, {{"ann01", "Ann"}});
         },
         [] {
             C1V1OptionWin* options = OneToOneOptions();
             // The whole list is compared, so an extra or repeated name fails as well. The flag
             // shows that the same message also reached the messenger.
             return options && options->IsListReceived() &&
                    options->Refusals() == std::vector<std::string>{"ann01"} && AnnFlagged(1);
         }},
        {111, "an empty refusal list empties the window and unmarks the buddy",
         [] { return WriteNameList(0, {}); },
         [] { return OneToOneOptions() && OneToOneOptions()->Refusals().empty() && AnnFlagged(0); }},
        {47, "the buddy leaves the messenger (form 4, record 109)",
         [] { return WriteMessengerChange(4, 0, "ann01"); },
         [] { return FindMessenger() && !FindMessenger()->Buddy(0).Used(); }},
        {47, "the group is deleted (form 6, record 111)", [] { return WriteMessengerChange(6, kGroup, ""); },
         [] { return FindMessenger() && !FindMessenger()->Group(kGroup).inUse; }},
    };
}

}  // namespace chain
