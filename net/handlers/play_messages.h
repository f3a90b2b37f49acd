// The party (58), the personal store (42), timers (78), combos (114) and the
// event log (33).
//
// | code | what                                                            |
// |------|-----------------------------------------------------------------|
// | 58   | "TEAM_WINDOW" (among all windows) or, while it is closed, the   |
// |      | session's party list (made on first need); form 10 a sound      |
// | 42   | the game scene's personal store, notice boxes, form 2 hides the |
// |      | trade windows                                                   |
// | 78   | 117 for "TimerWindow" through the window manager                |
// | 114  | "COMBO_SETUP_WINDOW"; combos to the character manager           |
// | 33   | 124-126 for "EventLogWindow" through the window manager         |
//
// All but 33 do nothing while the connection is closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGameSession;
class CPacketReader;

enum : uint8_t {
    SERVER_EVENT_LOG = 33,
    SERVER_STORE = 42,
    SERVER_PARTY = 58,
    SERVER_TIMER = 78,
    SERVER_COMBO = 114,
};

// Party member values arrive less this base.
inline constexpr uint32_t PARTY_VALUE_BASE = 2000000;
// The party list keeps this much of the team's name.
inline constexpr size_t PARTY_TEAM_NAME_MAX = 100;
// Combos wait this many frames for the character manager.
inline constexpr int32_t COMBO_DELAY = 10;

void HandlePartyMessage(CGameSession& session, uint8_t code, CPacketReader& body);
void HandleStoreMessage(CGameSession& session, uint8_t code, CPacketReader& body);
void HandleTimerMessage(CGameSession& session, uint8_t code, CPacketReader& body);
void HandleComboMessage(CGameSession& session, uint8_t code, CPacketReader& body);
void HandleEventLogMessage(CGameSession& session, uint8_t code, CPacketReader& body);

// ---- What a server writes (the local server and the tests) ----

// 42 the personal store: 0 the set-up (the heading, the tax rate, the
// signboard flag and the NPC looks), 1 the open result, 5 the list as the
// server holds it (slot, count, price each), 6 closed.
struct CStoreListEntry {
    uint16_t slot = 0, count = 0;
    uint32_t price = 0;
};
std::vector<uint8_t> WriteStoreSetup(const std::string& heading, uint16_t taxRate, bool signboard,
                                     const std::vector<uint32_t>& looks);
std::vector<uint8_t> WriteStoreOpenResult(bool success, const std::string& text);
std::vector<uint8_t> WriteStoreList(const std::vector<CStoreListEntry>& entries);
std::vector<uint8_t> WriteStoreClosed();
// 42 form 2: the NPC's shop window and his menu hide (a shop the server
// ended: the player walked out of its keeper's reach).
std::vector<uint8_t> WriteTradeWindowsHidden();

// 58 with a form that carries one text (1 invitation, 2 accepted, 6 left,
// 9 leader) or nothing (3 close the boxes, 8 broken up).
std::vector<uint8_t> WritePartyText(uint8_t form, const std::string& text);
std::vector<uint8_t> WritePartySignal(uint8_t form);
// 58/4: the team's name and sharing mode.
std::vector<uint8_t> WritePartyName(const std::string& name, uint8_t mode);
// 58/5 (add) or 58/7 (update) of a member in detail form 3: its gauge
// percent and tile. The resource id goes out less PARTY_VALUE_BASE.
struct CPartyMemberOnField {
    std::string name;
    uint8_t kind = 0;
    uint32_t resourceId = PARTY_VALUE_BASE;
    uint8_t level = 0;
    uint8_t gauge = 100;
    uint16_t x = 0, y = 0;
};
std::vector<uint8_t> WritePartyMember(uint8_t form, const CPartyMemberOnField& member);
