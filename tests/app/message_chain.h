// The server messages' chain through the running program, shared by the
// lists of cases: what a case is, what the cases note on the way, and the
// look at the player, the slime, the bag and the chat window they share.
// The cases run one after another in one run of the program against the
// local server; each list leaves the field as it found it (a window it
// opened is closed again), so the lists after it meet the plain field.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/slot_object_mgr.h"
#include "net/handlers/play_messages.h"
#include "platform/window.h"
#include "tests/app/field_program.h"
#include "ui/base_window.h"
#include "windows/play/chat_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace chain {

using namespace samplefield;

inline CChar* Player() {
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}
inline uint32_t PlayerId() {
    return Player() ? Player()->GetCharId() : 0;
}
inline uint32_t Hits(uint32_t id) {
    CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
    return c && c->GetAction() ? c->GetAction()->m_hitReactions : 0;
}

// A party member block on the field (detail 3) at the tile (x, 14).
inline std::vector<uint8_t> PartyMember(uint8_t form, uint16_t x) {
    CPartyMemberOnField member;
    member.name = "Bram";
    member.resourceId = PARTY_VALUE_BASE + 1;
    member.x = x;
    member.y = 14;
    return WritePartyMember(form, member);
}
inline int MemberX(const char* name) {
    const CTeamMember* m = PlayerData()->Party().FindMember(name);
    return m ? m->m_x : -1;
}

struct ChainCase {
    uint8_t code;
    const char* effect;
    std::function<std::vector<uint8_t>()> body;
    std::function<bool()> seen;
    std::function<void()> prepare = nullptr;
};

// What a case notes before its sample goes out, to compare after.
struct ChainState {
    uint32_t playerHits = 0, slimeHits = 0;
    size_t chatLines = 0, echoes = 0;
    uint32_t itemId = 0;
    int bagSlot = -1;
    const std::unique_ptr<CQmServer>* server = nullptr;
    // The lines of the server's log that hold the text.
    size_t Logged(const std::string& text) const {
        if (!server || !*server) return 0;
        const std::vector<std::string> lines = (*server)->LogLines();
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
};

inline size_t ChatLines() {
    auto* chat = FindWindow<CChatWindow>(CHAT_WINDOW_NAME);
    return chat ? chat->LineCount() : 0;
}
inline std::string LastChatLine() {
    auto* chat = FindWindow<CChatWindow>(CHAT_WINDOW_NAME);
    return chat && chat->LineCount() > 0 ? std::string(chat->Line(chat->LineCount() - 1).text)
                                         : std::string();
}
inline CSlotObjectMgr* Bag() {
    return Player() && Player()->GetData() ? Player()->GetData()->Container() : nullptr;
}
// A character of the player's look that enters the view.
constexpr uint32_t kVisitorId = kSlimeId + 50;

inline CChar* Slime() {
    return g_pCharMgr ? g_pCharMgr->GetChar(kSlimeId) : nullptr;
}

// A left click on the middle of a control through the program's input
// queue (all in one frame).
inline void ClickMiddle(CBaseWindow* control) {
    if (!control) return;
    control->UpdateRect();
    const WindowRect& r = control->GetRect();
    const plat::LParam at = plat::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    plat::PostMessage(plat::WM_MOUSEMOVE, 0, at);
    plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    plat::PostMessage(plat::WM_LBUTTONUP, 0, at);
}

// The lists of cases beside the ones in message_chain_test.cpp, in the
// order they run.
std::vector<ChainCase> CharacterChainCases(ChainState& s);
std::vector<ChainCase> WorldChainCases(ChainState& s);
std::vector<ChainCase> ItemWindowChainCases(ChainState& s);
std::vector<ChainCase> CommunityChainCases(ChainState& s);
std::vector<ChainCase> SceneChainCases(ChainState& s);

}  // namespace chain
