#include "tools/qmserver/server_rules.h"

#include "net/packet_reader.h"

namespace {

constexpr uint16_t E = NEED_ENTERED, F = NEED_ENTERED | NEED_FIELD, A = NEED_ALIVE, T = NEED_FREE,
                   C = NEED_CLUB, N = NEED_NPC, M = NEED_NPC_MAP, FIRST = NEED_FIRST, OUT = NEED_LOGGED_OUT,
                   CHOOSE = NEED_CHOOSING, LOAD = NEED_LOADING, S = NEED_STAGE, NONE = 0;

// The log-in's requests come in their order, each at its step: the first
// request sets the key (the version on the log-in connection, the ticket on
// the game connection); the account's requests come before the log-in; a
// character is made, deleted or entered between the log-in and entering;
// the map is ready once after each map change. The world list, the terms,
// the sign-up page and the time echo may come at any step. Those of the
// character's own windows and of talk need it entered; what acts in the
// field needs its map ready, and what changes the character, its bag, its
// money or the world needs it alive; what moves items or money or opens
// another service needs no exchange open. Closing a window (an NPC's, the
// fishing, gambambo, the exchange itself) is taken in any state of an
// entered character.
const std::vector<CRequestRule> kRules = {
    {"0", FIRST, "the log-in connection's first request: the version"},
    {"2", OUT, "a new account"},
    {"3", OUT, "the log-in"},
    {"4", OUT, "whether an account name is free"},
    {"5", F | A | T | N, "an NPC's service (5/FUNCTION/ACTION)"},
    {"5/6/2", E | M, "closing the storage"},
    {"5/7", F | A | T | N, "the club storage (a player of no club is told so: no-club-rank)"},
    {"5/7/1", E | M, "closing the club storage"},
    {"5/9/3", E | M, "leaving the fight club's queue"},
    {"5/10", F | A | T | N, "the own club's storage (as 5/7)"},
    {"5/10/1", E | M, "closing the own club's storage"},
    {"5/128", F | A | T | N, "a deal on a keeper's goods"},
    {"5/129", E | M, "closing an NPC's window"},
    {"6", E, "a quick slot kept"},
    {"7", F | A | T, "picking up an item"},
    {"8", F | A | T, "dropping an item"},
    {"10", F | A, "a stat point spent"},
    {"12", E, "a character's information"},
    {"13", E, "a combo set"},
    {"14", E, "a chat line"},
    {"15", NONE, "the log-in's answers and the server tables"},
    {"16", FIRST, "the game connection's first request: the ticket"},
    {"17", E | A, "facing"},
    {"18", F | A, "a skill's level"},
    {"19", F | A | T, "using a skill"},
    {"20", F | A | T | N, "talking to an NPC"},
    {"23", F | A | S, "learning a skill"},
    {"25", E, "a whisper or a box's answer"},
    {"26", E, "the one-to-one chat"},
    {"27", E, "chat options"},
    {"28", F | A | T, "using or wearing an item"},
    {"30", E, "the pair items shown"},
    {"31", F | A | T, "taking off an item"},
    {"33", E, "a controlled character"},
    {"34", E, "the combos"},
    {"35", E, "an emoticon"},
    {"36", E, "the map"},
    {"38", OUT, "a new password"},
    {"39", F | A, "an event panel's answer"},
    {"41", F | A | T, "an item dropped on a player (a gift)"},
    {"43", CHOOSE, "entering the field with a character"},
    {"44", CHOOSE, "making a character"},
    {"45", CHOOSE, "deleting a character"},
    {"46", E, "the team"},
    {"46/1", F | A, "inviting to a team"},
    {"46/3", F | A, "making a team"},
    {"47", E, "the one-to-one chat list"},
    {"48", F | A, "moving items in the bag"},
    {"48/8", F | A | S, "moving an item to another bag slot"},
    {"49", E, "request 49"},
    {"50", E, "the held-down posture (the Insert key)"},
    {"51", F | A, "standing on a tile"},
    {"52", F | A | T, "the personal store"},
    {"54", F | A, "raising the level"},
    {"55", E, "the messenger"},
    {"57", LOAD, "the map ready"},
    {"59", E, "a chat command"},
    {"60", F | A | T, "a warp"},
    {"61", E | C, "a club's request"},
    {"61/1", E, "founding a club"},
    {"61/5", E, "joining a club"},
    {"61/16", E, "a club shown by name"},
    {"64", E, "the journal"},
    {"65", NONE, "the sign-up page"},
    {"67", F | A | T, "a player's store"},
    {"69", E, "the pets' and the incubator's windows"},
    {"69/0/1", F | A, "an incubator's choice"},
    {"69/1/1", F | A, "feeding the pet"},
    {"69/1/3", F | A, "teaching the pet"},
    {"69/1/4", F | A, "hatching"},
    {"69/1/6", F | A, "evolving the pet"},
    {"70", F | A | T, "the account transfer"},
    {"72", E, "the fortress board"},
    {"72/1", F | A | C, "proclaiming war on the fortress"},
    {"74", F | A, "the exchange"},
    {"74/0", F | A | T, "beginning an exchange"},
    {"74/4", E, "calling an exchange off"},
    {"75", NONE, "the terms"},
    {"76", E, "rising again after a game over"},
    {"77", F | A | C, "a club guardian's move"},
    {"78", F | A | T, "a pastime (gambambo, fishing, cooking)"},
    {"78/1/7", E, "ending gambambo"},
    {"78/2/5", E, "ending fishing"},
    {"81", F, "a room lobby"},
    {"81/1", F | A | T, "making a room"},
    {"81/2", F | A | T, "joining a room"},
    {"81/3/0", F | A, "starting a room"},
    {"82", E, "the premium shop"},
    {"82/1", F | A, "taking a premium item"},
    {"84", F | A | S, "a walk"},
    {"87", NONE, "the world list or a world's entry"},
    {"108", E, "an event's state"},
    {"114", E, "the web page window"},
    {"117", NONE, "the time echoed"},
    {"118", NONE, "request 118"},
};

// Codes whose first byte after the code is a sub-code, and those whose first
// two bytes are.
bool HasSub(uint8_t code) {
    switch (code) {
        case 14:
        case 15:
        case 25:
        case 26:
        case 27:
        case 34:
        case 46:
        case 48:
        case 52:
        case 55:
        case 60:
        case 61:
        case 64:
        case 72:
        case 74:
        case 82:
        case 87:
        case 108:
            return true;
        default:
            return false;
    }
}

}  // namespace

const std::vector<CRequestRule>& RequestRules() {
    return kRules;
}

std::string RequestName(const std::vector<uint8_t>& message, uint32_t* npcId) {
    if (npcId) *npcId = 0;
    if (message.empty()) return "empty";
    const uint8_t code = message[0];
    std::string name = std::to_string(code);
    CPacketReader body(message.data() + 1, message.size() - 1);
    auto add = [&](uint8_t value) { name += "/" + std::to_string(value); };
    if (code == 20) {
        const uint32_t id = body.GetDword();
        if (npcId && !body.Failed()) *npcId = id;
    } else if (code == 5) {
        constexpr uint8_t kServiceOpen = 0, kClubStorage = 7, kPersonalStore = 128, kServiceClose = 129;
        const uint32_t id = body.GetDword();
        const uint8_t function = body.GetByte();
        if (body.Failed()) return name;
        add(function);
        if (npcId) *npcId = id;
        if (function == kPersonalStore) {  // a deal with the keeper named
            const uint8_t action = body.GetByte();
            if (!body.Failed()) add(action);
            return name;
        }
        if (function == kServiceOpen || function == kServiceClose) return name;
        if (function == kClubStorage) body.GetByte();  // the kind
        const uint8_t action = body.GetByte();
        if (!body.Failed()) add(action);
    } else if (code == 69 || code == 78) {
        const uint8_t which = body.GetByte(), sub = body.GetByte();
        if (!body.Failed()) {
            add(which);
            add(sub);
        }
    } else if (code == 81) {
        body.GetByte();  // the lobby
        const uint8_t sub = body.GetByte();
        if (body.Failed()) return name;
        add(sub);
        const uint8_t command = body.GetByte();
        if (sub == 3 && !body.Failed()) add(command);
    } else if (HasSub(code)) {
        const uint8_t sub = body.GetByte();
        if (!body.Failed()) add(sub);
    }
    return name;
}

const CRequestRule* FindRequestRule(const std::string& name) {
    for (std::string prefix = name;;) {
        for (const CRequestRule& rule : kRules)
            if (prefix == rule.name) return &rule;
        const size_t slash = prefix.rfind('/');
        if (slash == std::string::npos) return nullptr;
        prefix.resize(slash);
    }
}

std::string RequestNeedWords(uint16_t needs) {
    static const std::pair<uint16_t, const char*> kWords[] = {
        {NEED_FIRST, "first"},       {NEED_LOGGED_OUT, "logged-out"},
        {NEED_CHOOSING, "choosing"}, {NEED_LOADING, "loading"},
        {NEED_FIELD, "field"},       {NEED_ALIVE, "alive"},
        {NEED_FREE, "free"},         {NEED_CLUB, "club"},
        {NEED_NPC, "npc"},           {NEED_NPC_MAP, "npc-on-map"},
        {NEED_STAGE, "stage"},
    };
    std::string words = (needs & NEED_ENTERED) && !(needs & NEED_FIELD) ? "entered" : "";
    for (const auto& [bit, word] : kWords)
        if (needs & bit) words += (words.empty() ? "" : ", ") + std::string(word);
    return words.empty() ? "none" : words;
}
