// What each request asks of the player's state before the server takes it:
// one table for every request code (and the sub-codes that differ), applied
// by the hall before any feature sees the request. docs/local-server.md
// shows the same table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The states a request needs; a request lacking one is refused with the
// rule of the state (in brackets).
enum CRequestNeed : uint16_t {
    NEED_ENTERED = 1 << 0,  // the character entered the field (not-in-field)
    NEED_FIELD = 1 << 1,    // its map is ready: it stands in the field (not-in-field)
    NEED_ALIVE = 1 << 2,    // its life is above 0 (dead)
    NEED_FREE = 1 << 3,  // no exchange open (in-trade), no visual event (in-event), no waiting room (in-room)
    NEED_CLUB = 1 << 4,  // a member or applicant of a club (no-club-rank)
    NEED_NPC = 1 << 5,   // the NPC it names stands on the map within reach (npc-*)
    NEED_NPC_MAP = 1 << 6,  // the NPC it names stands on the map, at any distance (npc-*)
    // The steps of the log-in, each taken once and in its order:
    NEED_FIRST = 1 << 7,       // the connection's first request: no key set yet (out-of-order)
    NEED_LOGGED_OUT = 1 << 8,  // a game connection (its ticket given) not logged in (out-of-order)
    NEED_CHOOSING = 1 << 9,    // logged in (out-of-order), no character entered (in-field)
    NEED_LOADING = 1 << 10,    // entered (not-in-field), its map not ready yet (out-of-order)
    NEED_STAGE = 1 << 11,      // no visual event plays: the field stands (in-event)
};

struct CRequestRule {
    const char* name;  // the request as the log names it: "5", "5/9/2", "61/3"
    uint16_t needs;    // CRequestNeed bits
    const char* what;  // what the request is
};

// Every rule, in code order.
const std::vector<CRequestRule>& RequestRules();

// A request's name as the log gives it, with the sub-codes its code has
// ("48/8", "5/6/3", "78/3/0", "81/3/5"), and the NPC id it names (5 and 20;
// 0 when none).
std::string RequestName(const std::vector<uint8_t>& message, uint32_t* npcId = nullptr);

// The rule of a request: that of the longest name of the table the request's
// name begins with, part by part ("5/9/2", else "5/9", else "5"); null for a
// code the table does not have (the server serves it not: no feature sees it).
const CRequestRule* FindRequestRule(const std::string& name);

// The words of a rule's needs for the docs ("field, alive, free, npc").
std::string RequestNeedWords(uint16_t needs);
