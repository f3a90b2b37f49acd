#include "tools/qmserver/server_hall.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "net/game_session.h"
#include "net/handlers/account_handlers.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/login_phase.h"
#include "net/handlers/login_records.h"
#include "net/handlers/object_messages.h"
#include "net/handlers/terms.h"
#include "net/handlers/trade_messages.h"
#include "net/packet_reader.h"
#include "net/wire_link.h"
#include "platform/socket.h"
#include "tools/qmserver/server_rules.h"
#include "world/chars/char_events.h"

namespace {

constexpr uint8_t RESULT_REFUSED = 1;
// A log-in reply that ends the play it reaches: the client shows its text and
// closes the connection.
constexpr uint8_t RESULT_LOGGED_IN_ELSEWHERE = 27;
constexpr size_t MAX_ACCOUNT = 16, MAX_PASSWORD = 8;  // what the account windows' boxes hold

// Letters and digits only, as the new-account window asks.
bool AccountNameUsable(const std::string& name) {
    if (name.empty() || name.size() > MAX_ACCOUNT) return false;
    for (unsigned char ch : name)
        if (!std::isalnum(ch)) return false;
    return true;
}
// A character's name: letters, digits and double-byte characters (whose
// bytes lie above 127); a space, a sign or a control byte is refused.
bool CharacterNameUsable(const std::string& name) {
    if (name.empty() || name.size() > CServerWorld::MAX_NAME) return false;
    for (unsigned char ch : name)
        if (ch < 0x80 && !std::isalnum(ch)) return false;
    return true;
}
constexpr size_t KEY_LENGTH = 12;
// The field's attributes in the map change: bit 0 lets characters fight
// monsters (bit 1, fights between players, stays clear).
constexpr uint8_t FIELD_ATTRIBUTES = 1;
// The chat kind the game screen shows as its notice line.
constexpr uint8_t NOTICE_KIND = 4;
constexpr uint8_t REQUEST_USE_SKILL = 19;

std::string CodeName(const std::vector<uint8_t>& message) {
    if (message.empty()) return "empty";
    std::string name = std::to_string(message[0]);
    if (message.size() >= 2 && (message[0] == 0 || message[0] == 15 || message[0] == 87 || message[0] == 96 ||
                                message[0] == 10 || message[0] == 65))
        name += "/" + std::to_string(message[1]);
    return name;
}

std::string Dotted(uint32_t addressNet) {
    uint8_t b[4];
    std::memcpy(b, &addressNet, 4);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

}  // namespace

std::string ReadText(CPacketReader& reader) {
    std::string text = reader.GetString();
    return text.substr(0, std::strlen(text.c_str()));
}

struct CServerHall::Connection : CHallClient {
    uint32_t dialled = 0;
    CWireLink link{WireSide::Server};
    std::vector<uint8_t> output;
    bool closing = false;
    bool game = false;
    int badInRow = 0;
    bool sequenceKnown = false;
    uint8_t nextSequence = 0;
    bool loggedIn = false;
    bool keyed = false;         // its first request set the key (the version, or the ticket)
    bool hostile = false;       // past the honest phase of hostile mode
    std::string held = "none";  // what the server holds the player in, as last logged
    std::string notice;         // why the map changed, told once it is ready again
};

uint32_t CServerHall::OwnAddress() {
    return plat::MakeIPv4(127, 0, 1, 2);
}

CServerHall::CServerHall(CServerWorld world, uint16_t port, uint32_t seed, LogSink log)
    : m_world(std::move(world)),
      m_features(MakeHallFeatures()),
      m_port(port),
      m_log(std::move(log)),
      m_seed(seed),
      m_random(seed) {
    for (const CServerWalker& walker : m_world.walkers) {
        Walker w;
        w.x = walker.loop.empty() ? m_world.startX : walker.loop[0].first;
        w.y = walker.loop.empty() ? m_world.startY : walker.loop[0].second;
        m_walkers.push_back(w);
    }
    for (const auto& feature : m_features) feature->Start(*this);
}

CServerHall::~CServerHall() = default;

CServerHall::Connection* CServerHall::Find(int id) const {
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

int CServerHall::Open(uint32_t addressNet) {
    auto c = std::make_unique<Connection>();
    c->id = m_nextId++;
    c->version = CLIENT_VERSION;
    c->dialled = addressNet;
    Connection& ref = *c;
    m_connections[c->id] = std::move(c);
    Log(ref, "connected to " + Dotted(addressNet));
    const std::vector<uint8_t> greeting = CWireLink::Greeting();
    ref.output.insert(ref.output.end(), greeting.begin(), greeting.end());
    Log(ref, "-> greeting");
    return ref.id;
}

void CServerHall::Close(int id) {
    Connection* c = Find(id);
    if (!c) return;
    Log(*c, "hung up");
    if (c->ready) ToOthers(c, WriteObjectLeaves(c->charId));
    if (c->entered) m_leftAt[c->name] = {c->x, c->y};
    for (const auto& feature : m_features) feature->Closed(*this, *c);
    if (id == m_hostileFirst && !m_hostileReport.ended) m_hostileReport.stayedConnected = false;
    m_connections.erase(id);
}

const std::vector<uint8_t>& CServerHall::Output(int id) const {
    static const std::vector<uint8_t> none;
    const Connection* c = Find(id);
    return c ? c->output : none;
}

void CServerHall::Sent(int id, size_t count) {
    Connection* c = Find(id);
    if (!c) return;
    c->output.erase(c->output.begin(), c->output.begin() + std::ptrdiff_t(std::min(count, c->output.size())));
}

bool CServerHall::Closing(int id) const {
    const Connection* c = Find(id);
    return !c || c->closing;
}

// A logged text on one line as it came: a control byte (a typed line break)
// and the backslash are written escaped, so that no text the player sends
// can end its line and forge another.
static std::string EscapedForLog(const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out += std::string("\\x") + HEX[byte >> 4] + HEX[byte & 15];
        else
            out += ch;
    }
    return out;
}

void CServerHall::Log(const CHallClient& c, const std::string& text) {
    if (m_log) m_log("c" + std::to_string(c.id) + " " + EscapedForLog(text));
}

void CServerHall::LogRequest(const CHallClient& c, const std::string& name, const std::string& note) {
    Log(c, "<- " + name + (note.empty() ? "" : " " + note));
}

std::vector<CHallClient*> CServerHall::ClientsInField() {
    std::vector<CHallClient*> clients;
    for (auto& [id, c] : m_connections)
        if (c->ready && !c->closing) clients.push_back(c.get());
    return clients;
}

CHallClient* CServerHall::FindClient(const std::string& name) {
    for (auto& [id, c] : m_connections)
        if (c->entered && c->name == name) return c.get();
    return nullptr;
}

CHallClient* CServerHall::FindClientByCharId(uint32_t charId) {
    for (auto& [id, c] : m_connections)
        if (c->entered && c->charId == charId) return c.get();
    return nullptr;
}

void CServerHall::Send(CHallClient& c, const std::vector<uint8_t>& message) {
    SendTo(static_cast<Connection&>(c), message);
}

void CServerHall::SendTo(Connection& c, const std::vector<uint8_t>& message) {
    if (c.closing || message.empty()) return;
    const std::vector<uint8_t> frame = c.link.Frame(message);
    if (c.output.size() + frame.size() > MAX_OUTPUT) {
        Log(c, "dropped: more than 1 MiB waits to be sent");
        c.closing = true;
        return;
    }
    c.output.insert(c.output.end(), frame.begin(), frame.end());
    Log(c, "-> " + CodeName(message));
}

void CServerHall::Tell(const CHallClient& c, const std::string& text) {
    constexpr uint8_t AUTO_HIDE_NOTICE = 17;
    if (Connection* connection = Find(c.id); connection && connection->ready)
        SendTo(*connection, WriteChatLine(AUTO_HIDE_NOTICE, 0, text));
}

void CServerHall::ToOthers(const CHallClient* c, const std::vector<uint8_t>& message) {
    for (auto& [id, other] : m_connections)
        if (other.get() != c && other->ready) SendTo(*other, message);
}

void CServerHall::Receive(int id, const uint8_t* data, size_t size) {
    Connection* c = Find(id);
    if (!c || c->closing) return;
    c->link.Feed(data, size);
    CWireFrame frame;
    while (!c->closing && c->link.Next(&frame)) {
        bool bad = false;
        if (frame.message.empty()) {
            Log(*c, "<- empty frame, skipped");
            bad = true;
        } else if (!frame.clear && c->sequenceKnown && frame.sequence != c->nextSequence) {
            Log(*c, "<- " + CodeName(frame.message) + " with sequence " + std::to_string(frame.sequence) +
                        " where " + std::to_string(c->nextSequence) + " was due, skipped");
            bad = true;
        } else {
            if (!frame.clear) {
                c->sequenceKnown = true;
                c->nextSequence = uint8_t(frame.sequence + 1);
            }
            bad = !Request(*c, frame.message);
            if (bad) Log(*c, "<- " + CodeName(frame.message) + " cut short, skipped");
            ReportHeld();
        }
        c->badInRow = bad ? c->badInRow + 1 : 0;
        if (c->badInRow >= MAX_BAD_FRAMES) {
            Log(*c, "closed: three bad frames in a row");
            c->closing = true;
        }
    }
    if (c->link.JunkRun() >= MAX_JUNK) {
        Log(*c, "closed: 64 KiB without a frame's start");
        c->closing = true;
    }
}

std::string CServerHall::NewKey() {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string key(KEY_LENGTH, 'A');
    for (char& ch : key) ch = LETTERS[m_random() % (sizeof LETTERS - 1)];
    return key;
}

const char* HallRuleWord(CHallRule rule) {
    switch (rule) {
        case CHallRule::NpcZero:
            return "npc-zero";
        case CHallRule::NpcNotOnMap:
            return "npc-not-on-map";
        case CHallRule::NpcOutOfReach:
            return "npc-out-of-reach";
        case CHallRule::NpcLacksFunction:
            return "npc-no-function";
        case CHallRule::SlotOutOfRange:
            return "slot-out-of-range";
        case CHallRule::SlotEmpty:
            return "slot-empty";
        case CHallRule::SlotHoldsOther:
            return "slot-holds-other";
        case CHallRule::AmountBelowOne:
            return "amount-below-one";
        case CHallRule::AmountAboveHeld:
            return "amount-above-held";
        case CHallRule::Dead:
            return "dead";
        case CHallRule::InTrade:
            return "in-trade";
        case CHallRule::NoClubRank:
            return "no-club-rank";
        case CHallRule::NotInField:
            return "not-in-field";
        case CHallRule::ClubName:
            return "club-name";
        case CHallRule::ClubLevels:
            return "club-levels";
        case CHallRule::InClub:
            return "in-club";
        case CHallRule::NoSuchClub:
            return "no-such-club";
        case CHallRule::NotInRoom:
            return "not-in-room";
        case CHallRule::NotRoomOwner:
            return "not-room-owner";
        case CHallRule::RoomNotReady:
            return "room-not-ready";
        case CHallRule::RoomTooFew:
            return "room-too-few";
        case CHallRule::CannotPay:
            return "cannot-pay";
        case CHallRule::NoPoints:
            return "no-points";
        case CHallRule::NoExperience:
            return "no-experience";
        case CHallRule::NoSuchSkill:
            return "no-such-skill";
        case CHallRule::SkillNotLearned:
            return "skill-not-learned";
        case CHallRule::NothingThere:
            return "nothing-there";
        case CHallRule::BagFull:
            return "bag-full";
        case CHallRule::NotConfirmed:
            return "not-confirmed";
        case CHallRule::Confirmed:
            return "confirmed";
        case CHallRule::InField:
            return "in-field";
        case CHallRule::OutOfOrder:
            return "out-of-order";
        case CHallRule::InEvent:
            return "in-event";
        case CHallRule::InRoom:
            return "in-room";
        case CHallRule::OutOfReach:
            return "out-of-reach";
        case CHallRule::SkillLearned:
            return "skill-learned";
        case CHallRule::Password:
            return "password";
        case CHallRule::AccountName:
            return "account-name";
        case CHallRule::TeamState:
            return "team-state";
        case CHallRule::ClubTeam:
            return "club-team";
        case CHallRule::WarList:
            return "war-list";
        case CHallRule::Facing:
            return "facing";
        case CHallRule::OffMap:
            return "off-map";
        case CHallRule::WalkStep:
            return "walk-step";
        case CHallRule::NotOpen:
            return "not-open";
        case CHallRule::NotInLevelRange:
            return "level-range";
        case CHallRule::NoStake:
            return "no-stake";
        case CHallRule::NotServed:
            return "not-served";
        case CHallRule::TooMuch:
            return "too-much";
        case CHallRule::NoUse:
            return "no-use";
        case CHallRule::NoPrize:
            return "no-prize";
        case CHallRule::NoLure:
            return "no-lure";
        case CHallRule::NoCommand:
            return "no-command";
        case CHallRule::NoGift:
            return "no-gift";
        case CHallRule::NoPosture:
            return "no-posture";
        case CHallRule::Recipe:
            return "recipe";
        case CHallRule::SlotNamedTwice:
            return "slot-twice";
        case CHallRule::NoGuardian:
            return "no-guardian";
        case CHallRule::InGame:
            return "in-game";
    }
    return "unknown";
}

bool CServerHall::Refuse(const CHallClient& c, const std::string& name, CHallRule rule,
                         const std::string& why) {
    Log(c, "<- " + name + " refused [" + HallRuleWord(rule) + "]: " + why);
    return false;
}

std::string CServerHall::WalkerName(uint32_t npcId) const {
    if (npcId < FIRST_WALKER_ID || npcId - FIRST_WALKER_ID >= m_world.walkers.size()) return std::string();
    return m_world.walkers[npcId - FIRST_WALKER_ID].name;
}

bool CServerHall::CheckNpc(const CHallClient& c, const std::string& name, uint32_t npcId, bool reach) {
    if (npcId == 0) return Refuse(c, name, CHallRule::NpcZero, "the NPC id is 0");
    const std::string walker = WalkerName(npcId);
    uint16_t x = 0, y = 0;
    if (walker.empty() || !WalkerAt(npcId - FIRST_WALKER_ID, &x, &y))
        return Refuse(c, name, CHallRule::NpcNotOnMap,
                      "no NPC " + std::to_string(npcId) + " stands on the map");
    const int dx = std::abs(int(x) - int(c.x)), dy = std::abs(int(y) - int(c.y));
    if (reach && std::max(dx, dy) > SIGHT_TILES) {
        Tell(c, walker + " is too far away.");
        return Refuse(c, name, CHallRule::NpcOutOfReach,
                      walker + " at " + std::to_string(x) + "," + std::to_string(y) + " is " +
                          std::to_string(std::max(dx, dy)) + " tiles from the player at " +
                          std::to_string(c.x) + "," + std::to_string(c.y));
    }
    return true;
}

bool CHallNpcWindows::Check(CServerHall& hall, const CHallClient& c, uint32_t npcId,
                            const std::string& name) const {
    if (const auto open = m_at.find(c.id); open != m_at.end() && open->second == npcId) return true;
    return hall.Refuse(c, name, CHallRule::NotOpen,
                       m_what + " of NPC " + std::to_string(npcId) + " is not open");
}

bool CServerHall::CheckReach(const CHallClient& c, const std::string& name, const std::string& what,
                             uint16_t x, uint16_t y) {
    const int distance = std::max(std::abs(int(x) - int(c.x)), std::abs(int(y) - int(c.y)));
    if (distance <= SIGHT_TILES) return true;
    return Refuse(c, name, CHallRule::OutOfReach,
                  what + " at " + std::to_string(x) + "," + std::to_string(y) + " is " +
                      std::to_string(distance) + " tiles from the player at " + std::to_string(c.x) + "," +
                      std::to_string(c.y));
}

bool CServerHall::OnScreen(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    const int dx = int(x2) - int(x1), dy = int(y2) - int(y1);
    return std::abs(dx + dy) <= SCREEN_HALF_ACROSS && std::abs(dy - dx) <= SCREEN_HALF_DOWN;
}

bool CServerHall::CheckDealReach(const CHallClient& c, const std::string& name, const std::string& who,
                                 uint16_t x, uint16_t y) {
    if (OnScreen(c.x, c.y, x, y)) return true;
    const int dx = int(x) - int(c.x), dy = int(y) - int(c.y);
    return Refuse(c, name, CHallRule::OutOfReach,
                  who + " at " + std::to_string(x) + "," + std::to_string(y) +
                      " is off the screen of the player at " + std::to_string(c.x) + "," +
                      std::to_string(c.y) + " (" + std::to_string(std::abs(dx + dy)) + " tiles across it, " +
                      std::to_string(std::abs(dy - dx)) + " down it; " + std::to_string(SCREEN_HALF_ACROSS) +
                      " and " + std::to_string(SCREEN_HALF_DOWN) + " at the most)");
}

bool CServerHall::NpcInReach(const CHallClient& c, uint32_t npcId) const {
    uint16_t x = 0, y = 0;
    if (npcId < FIRST_WALKER_ID || !WalkerAt(npcId - FIRST_WALKER_ID, &x, &y)) return false;
    return std::max(std::abs(int(x) - int(c.x)), std::abs(int(y) - int(c.y))) <= SIGHT_TILES;
}

void CServerHall::MapChangeHere(CHallClient& c, const std::string& notice) {
    c.ready = false;
    SendOwnCharAfterMapChange(c);
    if (Connection* connection = Find(c.id)) connection->notice = notice;
}

void CServerHall::WarpTo(CHallClient& c, uint16_t x, uint16_t y) {
    c.x = x;
    c.y = y;
    for (const auto& feature : m_features) feature->AskReach(*this, c);
    // A deal that ended on the way may have changed the map there already.
    if (c.ready) MapChangeHere(c);
}

bool CServerHall::CharacterAt(const CHallClient& c, uint32_t id, uint16_t* x, uint16_t* y) const {
    if (id == c.charId) {
        *x = c.x;
        *y = c.y;
        return true;
    }
    for (const auto& [n, other] : m_connections)
        if (other->ready && !other->closing && other->charId == id) {
            *x = other->x;
            *y = other->y;
            return true;
        }
    if (id >= FIRST_WALKER_ID && WalkerAt(id - FIRST_WALKER_ID, x, y)) return true;
    for (const auto& feature : m_features)
        if (feature->CharacterAt(id, x, y)) return true;
    return false;
}

bool CServerHall::CheckSkillTarget(const CHallClient& c, const std::vector<uint8_t>& message) {
    CPacketReader body(message.data() + 1, message.size() - 1);
    body.GetByte();  // the flag
    body.GetByte();  // the kind
    // A use on a character names it; one on a tile names no one.
    const uint32_t targetId = body.Remaining() == 4 ? body.GetDword() : 0;
    if (body.Failed() || targetId == 0) return true;
    uint16_t x = 0, y = 0;
    std::string why;
    CHallRule rule = CHallRule::OutOfReach;
    if (!CharacterAt(c, targetId, &x, &y)) {
        rule = CHallRule::NothingThere;
        why = "no character " + std::to_string(targetId) + " in the field";
    } else {
        const int distance = std::max(std::abs(int(x) - int(c.x)), std::abs(int(y) - int(c.y)));
        if (distance <= SKILL_REACH_TILES) return true;
        why = "character " + std::to_string(targetId) + " at " + std::to_string(x) + "," + std::to_string(y) +
              " is " + std::to_string(distance) + " tiles from the player at " + std::to_string(c.x) + "," +
              std::to_string(c.y) + " (" + std::to_string(SKILL_REACH_TILES) + " at the most)";
    }
    // A use refused is cancelled (72), so that the client that waits on its
    // answer is free to act again.
    if (c.ready) SendTo(*Find(c.id), CMessageWriter(SERVER_CANCEL_SKILL).PutDword(c.charId).Take());
    if (rule == CHallRule::OutOfReach) Tell(c, "The target is too far away.");
    return Refuse(c, "19", rule, why);
}

bool CServerHall::InClub(const CHallClient& c) const {
    for (const auto& feature : m_features)
        if (feature->InClub(c)) return true;
    return false;
}

std::vector<CHallClubMember> CServerHall::ClubMembersOf(const CHallClient& c) {
    for (const auto& feature : m_features) {
        std::vector<CHallClubMember> members = feature->ClubMembersOf(*this, c);
        if (!members.empty()) return members;
    }
    return {};
}

std::string CServerHall::ClubNameOf(const std::string& name) const {
    CHallClubMark mark;
    for (const auto& feature : m_features)
        if (feature->ClubMarkOf(name, &mark)) return mark.club;
    return {};
}

void CServerHall::AddClubEntry(const std::string& name, CCharCreateFields* fields) const {
    CHallClubMark mark;
    for (const auto& feature : m_features)
        if (feature->ClubMarkOf(name, &mark)) {
            const uint8_t n = fields->m_entryCount;
            if (n >= CCharCreateFields::MAX_ENTRIES) return;
            fields->m_entryKinds[n] = CCharCreateFields::ENTRY_CLUB;
            std::snprintf(fields->m_entryTexts[n], sizeof fields->m_entryTexts[n], "%s", mark.club.c_str());
            std::snprintf(fields->m_entrySecondTexts[n], sizeof fields->m_entrySecondTexts[n], "%s",
                          mark.title.c_str());
            fields->m_entryNumbers[n] = mark.mark;
            fields->m_entryCount = uint8_t(n + 1);
            return;
        }
}

void CServerHall::ShowClubChange(const std::string& name) {
    for (auto& [id, c] : m_connections)
        if (c->ready && c->name == name) {
            const std::vector<uint8_t> record = Appearance(*c);
            ToOthers(c.get(), record);
            Send(*c, record);
            return;
        }
}

void CServerHall::SetClubWaiting(const CHallClient& c, const std::vector<std::string>& names, bool waiting) {
    for (const auto& feature : m_features) feature->SetClubWaiting(*this, c, names, waiting);
}

bool CServerHall::Admit(Connection& c, const std::vector<uint8_t>& message) {
    uint32_t npcId = 0;
    const std::string name = RequestName(message, &npcId);
    const CRequestRule* rule = FindRequestRule(name);
    if (!rule)  // no feature sees a request the table lacks
        return Refuse(c, name, CHallRule::NotServed, "the server takes no request " + name);
    const uint16_t needs = rule->needs;
    if ((needs & NEED_FIRST) && c.keyed)
        return Refuse(c, name, CHallRule::OutOfOrder, "the connection's key is set already");
    if ((needs & NEED_LOGGED_OUT) && (!c.game || c.loggedIn))
        return Refuse(
            c, name, CHallRule::OutOfOrder,
            c.game ? "an account is logged in on this connection" : "no ticket opened a game connection");
    if ((needs & NEED_CHOOSING) && !c.loggedIn)
        return Refuse(c, name, CHallRule::OutOfOrder, "no account is logged in");
    if ((needs & NEED_CHOOSING) && c.entered)
        return Refuse(c, name, CHallRule::InField, c.name + " is in the field");
    if ((needs & NEED_LOADING) && !c.entered)
        return Refuse(c, name, CHallRule::NotInField, "no character has entered the field");
    if ((needs & NEED_LOADING) && c.ready)
        return Refuse(c, name, CHallRule::OutOfOrder, c.name + "'s map is ready already");
    if ((needs & NEED_ENTERED) && !c.entered)
        return Refuse(c, name, CHallRule::NotInField, "no character has entered the field");
    if ((needs & NEED_FIELD) && !c.ready)
        return Refuse(c, name, CHallRule::NotInField, c.name + "'s map is not ready");
    if ((needs & NEED_ALIVE) && c.dead) return Refuse(c, name, CHallRule::Dead, c.name + " is dead");
    if ((needs & NEED_FREE) && c.tradingWith != 0)
        return Refuse(c, name, CHallRule::InTrade, c.name + " has an exchange open");
    if (needs & NEED_FREE)
        for (const auto& feature : m_features) {
            CHallRule engaged = CHallRule::InEvent;
            std::string what;
            if (feature->Engaged(c, &engaged, &what)) return Refuse(c, name, engaged, c.name + " " + what);
        }
    if ((needs & NEED_STAGE) && !(needs & NEED_FREE))
        for (const auto& feature : m_features) {
            CHallRule engaged = CHallRule::InEvent;
            std::string what;
            if (feature->Engaged(c, &engaged, &what) && engaged == CHallRule::InEvent)
                return Refuse(c, name, engaged, c.name + " " + what);
        }
    if ((needs & NEED_CLUB) && !InClub(c))
        return Refuse(c, name, CHallRule::NoClubRank, c.name + " is in no club");
    if ((needs & (NEED_NPC | NEED_NPC_MAP)) && !CheckNpc(c, name, npcId, (needs & NEED_NPC) != 0))
        return false;
    // Then each feature's own rules: what the request names must be there.
    for (const auto& feature : m_features) {
        CPacketReader body(message.data() + 1, message.size() - 1);
        if (!feature->Admit(*this, c, message[0], body, name)) return false;
    }
    if (message[0] == REQUEST_USE_SKILL) return CheckSkillTarget(c, message);
    return true;
}

bool CServerHall::Request(Connection& c, const std::vector<uint8_t>& message) {
    const uint8_t code = message[0];
    if (!Admit(c, message)) return true;
    for (const auto& feature : m_features) {
        CPacketReader featureBody(message.data() + 1, message.size() - 1);
        const CHallFeature::Taken taken = feature->Request(*this, c, code, featureBody);
        if (taken == CHallFeature::Taken::Yes) return true;
        if (taken == CHallFeature::Taken::CutShort) return false;
    }
    if (c.entered && (code == 5 || code == 20)) {
        uint32_t npcId = 0;
        const std::string name = RequestName(message, &npcId);
        const CRequestRule* rule = FindRequestRule(name);
        if (npcId != 0 && rule && (rule->needs & NEED_NPC_MAP)) {
            // Any NPC's window may be closed; the feature that keeps it needs no word.
            LogRequest(c, name, "leaves NPC " + std::to_string(npcId));
            return true;
        }
        // Every NPC may be talked to (the player clicks any of them); one with
        // nothing to say gives no answer. A service it does not keep is refused.
        if (npcId != 0 && code == 20) {
            LogRequest(c, name, "talks to " + WalkerName(npcId) + ", who has nothing to say");
            return true;
        }
        // Likewise every NPC's menu may be asked for (a right click on any of
        // them): one that keeps no service offers the talk alone (word 0).
        if (npcId != 0 && name == "5/0" && !WalkerName(npcId).empty() &&
            !m_world.walkers[npcId - FIRST_WALKER_ID].monster) {
            LogRequest(c, name, "opens NPC " + std::to_string(npcId) + ", who keeps no service");
            Send(c, WriteNpcMenu("", 0, 0));
            return true;
        }
        if (npcId != 0) {
            Refuse(c, name, CHallRule::NpcLacksFunction, WalkerName(npcId) + " keeps no service " + name);
            return true;
        }
    }
    CPacketReader body(message.data() + 1, message.size() - 1);
    auto done = [&](const std::string& note = std::string()) {
        if (body.Failed()) return false;
        Log(c, "<- " + CodeName(message) + (note.empty() ? "" : " " + note));
        return true;
    };
    // A request of a service the world does not keep: refused, its body read.
    auto notServed = [&](const std::string& why) {
        if (body.Failed()) return false;
        body.Skip(body.Remaining());
        Refuse(c, CodeName(message), CHallRule::NotServed, why);
        return true;
    };
    switch (code) {
        case 0: {  // the first request: the client's version
            const uint16_t version = body.GetWord();
            body.GetByte();
            if (!done("version " + std::to_string(version))) return false;
            c.version = version;
            CCipherSetup setup;
            setup.m_maskFunction = uint32_t(m_random() % 21);
            setup.m_key = NewKey();
            Send(c, WriteKeySetup(setup));
            c.link.SetCipher(int(setup.m_maskFunction), setup.m_key);
            c.keyed = true;
            if (!m_hostile.fromField) ReachedPhase(c);
            return true;
        }
        case 87: {  // world list or world entry
            const uint8_t sub = body.GetByte();
            if (sub == 1) {
                if (!done()) return false;
                std::vector<CServerListEntry> entries;
                for (const auto& [number, name] : m_world.worlds) {
                    CServerListEntry entry;
                    entry.worldId = number;
                    entry.address = OwnAddress();
                    entry.port = m_port;
                    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
                    entries.push_back(entry);
                }
                Send(c, WriteServerList(entries));
                return true;
            }
            const uint8_t world = body.GetByte();
            if (sub != 0) return notServed("the world list has no request " + std::to_string(sub));
            if (!done("world " + std::to_string(world))) return false;
            CCipherSetup ticket;
            ticket.m_maskFunction = uint32_t(m_random() % 21);
            ticket.m_key = NewKey();
            m_tickets[ticket.m_key] = c.version;
            Send(c, WriteServerChange(OwnAddress(), m_port, ticket, ""));
            return true;
        }
        case 16: {  // the ticket of a game connection
            std::optional<CCipherSetup> ticket = ParseKeySetup(body);
            if (!ticket || !ticket->IsUsable()) return false;
            body.Skip(body.Remaining());
            auto known = m_tickets.find(ticket->m_key);
            if (!done(known == m_tickets.end() ? "unknown ticket" : "ticket")) return false;
            if (known != m_tickets.end()) {
                c.version = known->second;
                m_tickets.erase(known);
            }
            c.game = true;
            c.keyed = true;
            c.link.SetCipher(int(ticket->m_maskFunction), ticket->m_key);
            // A client that followed a hostile server change stays in the
            // hostile run, whatever the phase it would start from.
            if (!m_hostile.fromField || m_hostileTickets.erase(ticket->m_key) > 0) ReachedPhase(c);
            return true;
        }
        case 15: {
            const uint8_t sub = body.GetByte();
            if (sub != 0 && sub != 3)
                return notServed("the log-in's answers have no request " + std::to_string(sub));
            if (!done()) return false;
            if (sub == 3) Send(c, WriteTermsChecksum(TermsChecksum(m_world.terms)));
            return true;
        }
        case 75:
            if (!done()) return false;
            Send(c, WriteTermsText(m_world.terms));
            return true;
        case 3: {  // log-in: any account, and its password once it has one
            const std::string account = ReadText(body);
            const std::string password = ReadText(body);
            if (!done("account " + account)) return false;
            if (account.empty() || account.size() > CServerWorld::MAX_NAME) {
                Refuse(c, "3", CHallRule::AccountName, "the account name is empty or too long");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That account name cannot be used."));
                return true;
            }
            if (auto kept = m_world.passwords.find(account);
                kept != m_world.passwords.end() && kept->second != password) {
                Refuse(c, "3", CHallRule::Password, "the password of " + account + " does not match");
                Send(c, WriteLoginReply(RESULT_REFUSED, "The password does not match."));
                return true;
            }
            // One account plays on one log-in: the new one ends the play of
            // any other, which is told why and hung up on.
            for (auto& [id, other] : m_connections)
                if (other.get() != &c && other->loggedIn && !other->closing && other->account == account) {
                    Log(*other, "ends: " + account + " logged in again on c" + std::to_string(c.id));
                    Send(*other, WriteLoginReply(RESULT_LOGGED_IN_ELSEWHERE,
                                                 "Your account was logged in from another place."));
                    Drop(*other);
                }
            c.account = account;
            c.loggedIn = true;
            m_world.accounts[account];  // a new account starts without characters
            Send(c, WriteLoginReply(0, ""));
            SendCharList(c);
            return true;
        }
        case 4: {  // is an account name free (before the log-in)
            const std::string account = ReadText(body);
            if (!done("account " + account)) return false;
            if (!AccountNameUsable(account))
                Send(c, WriteLoginReply(RESULT_REFUSED, "That account name cannot be used."));
            else if (m_world.accounts.count(account))
                Send(c, WriteLoginReply(RESULT_REFUSED, "That account name is taken."));
            else
                Send(c, WriteLoginReply(0, ""));
            return true;
        }
        case 2: {  // a new account
            const std::string account = ReadText(body);
            const std::string password = ReadText(body);
            body.GetByte();
            ReadText(body);  // the mail address
            ReadText(body);
            body.GetByte();
            ReadText(body);
            body.GetByte();
            body.GetWord();  // the provider's code
            if (!done("account " + account)) return false;
            if (!AccountNameUsable(account) || password.empty() || password.size() > MAX_PASSWORD) {
                Refuse(c, "2", AccountNameUsable(account) ? CHallRule::Password : CHallRule::AccountName,
                       "the account name or password cannot be used");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That account name or password cannot be used."));
            } else if (m_world.accounts.count(account)) {
                Refuse(c, "2", CHallRule::AccountName, "the account name " + account + " is taken");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That account name is taken."));
            } else {
                m_world.accounts[account];
                m_world.passwords[account] = password;
                Send(c, WriteLoginReply(0, ""));
            }
            return true;
        }
        case 38: {  // a new password
            const std::string account = ReadText(body);
            const std::string password = ReadText(body);
            const std::string newPassword = ReadText(body);
            if (!done("account " + account)) return false;
            auto kept = m_world.passwords.find(account);
            if (!m_world.accounts.count(account)) {
                Refuse(c, "38", CHallRule::NothingThere, "no account " + account);
                Send(c, WriteLoginReply(RESULT_REFUSED, "There is no such account."));
            } else if (kept != m_world.passwords.end() && kept->second != password) {
                Refuse(c, "38", CHallRule::Password, "the password of " + account + " does not match");
                Send(c, WriteLoginReply(RESULT_REFUSED, "The password does not match."));
            } else if (newPassword.empty() || newPassword.size() > MAX_PASSWORD) {
                Refuse(c, "38", CHallRule::Password, "the new password is empty or too long");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That password cannot be used."));
            } else {
                m_world.passwords[account] = newPassword;
                Send(c, WriteLoginReply(0, ""));
            }
            return true;
        }
        case 65: {  // the new-account page
            const uint8_t sub = body.GetByte();
            if (sub != 1) return notServed("the sign-up page has no request " + std::to_string(sub));
            if (!done()) return false;
            if (sub == 1 && !m_world.signupPage.empty()) Send(c, WriteNewAccountPage(m_world.signupPage));
            return true;
        }
        case 44: {  // create a character
            const uint32_t resource = body.GetDword();
            const std::string name = ReadText(body);
            if (!done(name)) return false;
            if (!CharacterNameUsable(name)) {
                Refuse(c, "44", CHallRule::AccountName, "the character name \"" + name + "\" cannot be used");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That name cannot be used."));
                return true;
            }
            bool taken = false;
            for (const auto& [account, characters] : m_world.accounts)
                for (const CServerCharacter& character : characters) taken = taken || character.name == name;
            if (taken) {
                Refuse(c, "44", CHallRule::AccountName, "the character name " + name + " is taken");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That name is taken."));
                return true;
            }
            m_world.accounts[c.account].push_back({name, resource, 0, std::string()});
            Send(c, WriteLoginReply(0, ""));
            SendCharList(c);
            return true;
        }
        case 45: {  // delete a character
            const std::string name = ReadText(body);
            const std::string confirmation = ReadText(body);
            if (!done(name)) return false;
            std::vector<CServerCharacter>& characters = m_world.accounts[c.account];
            auto it = std::find_if(characters.begin(), characters.end(),
                                   [&](const CServerCharacter& ch) { return ch.name == name; });
            if (it == characters.end()) {
                Refuse(c, "45", CHallRule::NothingThere, c.account + " has no character " + name);
                Send(c, WriteLoginReply(RESULT_REFUSED, "There is no such character."));
                return true;
            }
            if (!it->confirmation.empty() && confirmation != it->confirmation) {
                Refuse(c, "45", CHallRule::Password, "the confirmation of " + name + " does not match");
                Send(c, WriteLoginReply(RESULT_REFUSED, "The confirmation does not match."));
                return true;
            }
            // A character playing on another log-in keeps its bag and purse.
            if (FindClient(name) || m_world.playingElsewhere.count(name)) {
                Refuse(c, "45", CHallRule::InField, name + " is in the field on another log-in");
                Send(c, WriteLoginReply(RESULT_REFUSED, "That character is in the game already."));
                return true;
            }
            m_leftAt.erase(it->name);
            for (const auto& feature : m_features) feature->Deleted(it->name);
            characters.erase(it);
            Send(c, WriteLoginReply(0, ""));
            SendCharList(c);
            return true;
        }
        case 43: {  // enter the field
            const std::string name = ReadText(body);
            if (!done(name)) return false;
            EnterField(c, name);
            return true;
        }
        case 57:
            if (!done()) return false;
            MapReady(c);
            return true;
        case 84: {  // where the player walks to: the others see him walk there
            body.GetByte();
            const uint8_t count = body.GetByte();
            uint16_t x = c.x, y = c.y;
            for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
                x = body.GetWord();
                y = body.GetWord();
                if (!body.Failed() && !CheckWalk(c, "84", x, y, SIGHT_TILES)) {
                    body.Skip(body.Remaining());
                    return true;
                }
            }
            if (!done(std::to_string(x) + " " + std::to_string(y))) return false;
            // The place kept is the one the walk's position reports name.
            if (count > 0) ShowWalk(c, x, y);
            return true;
        }
        case 51: {  // the player stands on a new tile
            const uint16_t x = body.GetWord();
            const uint16_t y = body.GetWord();
            const uint8_t facing = body.GetByte();
            body.GetByte();
            if (body.Failed()) return false;
            // While an event the server ordered plays, its script may walk the
            // player any distance: its reports are bound by the map alone, until
            // the event reports its end (108), and the one report after the end
            // that says where the script left him.
            const bool eventWalk = c.eventOrdered || c.eventLanding;
            c.eventLanding = false;
            if (!CheckWalk(c, "51", x, y, eventWalk ? UINT16_MAX : REPORT_STEP_TILES)) {
                // The player stands where the server holds him: the client is
                // told (message 4), so that both sides agree from its next frame.
                Send(c, WritePlayerPosition(c.x, c.y));
                return true;
            }
            if (!done(std::to_string(x) + " " + std::to_string(y))) return false;
            c.direction = uint8_t(facing & 7);
            Moved(c, x, y);
            return true;
        }
        case 17: {  // the player turns where he stands: the facing halved, 0-7
            const uint8_t facing = body.GetByte();
            if (body.Failed()) return false;
            if (facing > 7) {
                body.Skip(body.Remaining());
                Refuse(c, "17", CHallRule::Facing, "facing " + std::to_string(facing) + " is past 7");
                return true;
            }
            if (!done("faces " + std::to_string(facing))) return false;
            c.direction = facing;
            return true;
        }
        case 59: {  // a chat command; kind 2: the player rests the pointer on a character's sign
            const uint8_t kind = body.GetByte();
            // Kinds 0 and 1 are what the player typed after a command word
            // (with something after it, or alone): the world keeps no chat
            // commands, so each is the player's choice, refused by a rule of
            // its own. The chat bar sends no other kind but 2.
            if (kind == 0 || kind == 1) {
                const std::string argument = kind == 0 ? ReadText(body) : std::string();
                if (body.Failed()) return false;
                Refuse(c, "59", CHallRule::NoCommand,
                       kind == 0 ? "the world keeps no chat command for \"" + argument + "\""
                                 : "the world keeps no chat command for the word alone");
                return true;
            }
            if (kind != 2) return notServed("no chat command of kind " + std::to_string(kind));
            const uint32_t id = body.GetDword();
            return done("looks at the sign of " + std::to_string(id));
        }
        case 41: {  // an item of the bag dropped on a player character: a gift of one
            const uint8_t slot = body.GetByte();
            body.GetWord();
            const uint32_t to = body.GetDword();
            if (body.Failed()) return false;
            Refuse(c, "41", CHallRule::NoGift,
                   "bag slot " + std::to_string(slot) + " dropped on " + std::to_string(to) +
                       ": the world takes no gifts (the exchange trades)");
            return true;
        }
        case 50: {  // the Insert key: 1 takes the held-down posture, 0 leaves it
            const uint8_t value = body.GetByte();
            if (body.Failed()) return false;
            Refuse(c, "50", CHallRule::NoPosture,
                   std::string(value ? "held down" : "up again") + " asked for: the world keeps no postures");
            return true;
        }
        case 117:
            body.GetDword();
            body.GetDword();
            return done();
        case 118:
            return done();
        default:
            return notServed("no service of the world takes it");
    }
}

void CServerHall::SendCharList(Connection& c) {
    std::vector<CCharListEntry> entries;
    for (const CServerCharacter& character : m_world.accounts[c.account]) {
        CCharListEntry entry;
        std::snprintf(entry.m_name, sizeof entry.m_name, "%s", character.name.c_str());
        entry.m_charId = 0;
        entry.m_value = character.resourceId;
        entry.m_kind = 1;
        entry.m_byte = character.listByte;
        entry.m_value2 = 0;  // no pet beside the character
        std::fill(std::begin(entry.m_optional), std::end(entry.m_optional), -1);
        entries.push_back(entry);
    }
    Send(c, WriteCharList(c.account.c_str(), entries));
}

std::vector<uint8_t> CServerHall::Appearance(const Connection& c) const {
    CCharCreateFields fields;
    fields.m_charId = c.charId;
    fields.m_resourceId = c.resourceId;
    fields.m_tileX = c.x;
    fields.m_tileY = c.y;
    fields.m_direction = uint8_t(c.direction * 2);
    std::snprintf(fields.m_name, sizeof fields.m_name, "%s", c.name.c_str());
    AddClubEntry(c.name, &fields);
    return WriteCharAppears(fields);
}

void CServerHall::EnterField(Connection& c, const std::string& name) {
    const std::vector<CServerCharacter>& characters = m_world.accounts[c.account];
    auto it = std::find_if(characters.begin(), characters.end(),
                           [&](const CServerCharacter& ch) { return ch.name == name; });
    if (it == characters.end()) {
        Send(c, WriteLoginReply(RESULT_REFUSED, "There is no such character."));
        return;
    }
    // One character, one log-in: the bag, purse and status are the
    // character's, and a second log-in would spend them behind the first's
    // back (money offered in an exchange, an item about to be used).
    bool elsewhere = m_world.playingElsewhere.count(it->name) != 0;
    for (const auto& [id, other] : m_connections)
        elsewhere = elsewhere || (other.get() != &c && other->entered && other->name == it->name);
    if (elsewhere) {
        Refuse(c, "43", CHallRule::InField, it->name + " is in the field already");
        Send(c, WriteLoginReply(RESULT_REFUSED, "That character is in the game already."));
        return;
    }
    c.entered = true;
    c.name = it->name;
    c.resourceId = it->resourceId;
    c.charId = m_nextCharId++;
    // A new character starts on the world's start tile, one that was in the
    // field before where it left it.
    const auto left = m_leftAt.find(c.name);
    c.x = left == m_leftAt.end() ? m_world.startX : left->second.first;
    c.y = left == m_leftAt.end() ? m_world.startY : left->second.second;
    c.direction = 0;
    SendOwnCharAfterMapChange(c);
    Send(c, WriteRequest118());
    for (const auto& feature : m_features) feature->EnterField(*this, c);
}

void CServerHall::SendOwnCharAfterMapChange(CHallClient& c) {
    Send(c, WriteMapChange(m_world.stage, FIELD_ATTRIBUTES, 0));
    CCharCreateFields own;
    own.m_charId = c.charId;
    own.m_resourceId = c.resourceId;
    own.m_tileX = c.x;
    own.m_tileY = c.y;
    std::snprintf(own.m_name, sizeof own.m_name, "%s", c.name.c_str());
    Send(c, WriteOwnChar(own));
    Send(c, WritePlayerPosition(c.x, c.y));
}

void CServerHall::FieldBack(CHallClient& c) {
    c.ready = false;
    SendOwnCharAfterMapChange(c);
    for (const auto& feature : m_features) feature->FieldBack(*this, c);
}

// Message 7 with the walkers in view (every one present, or only the one n).
std::vector<uint8_t> CServerHall::WalkersInView(uint16_t clientVersion, size_t only) const {
    std::vector<CViewCharacter> walkers;
    for (size_t n = 0; n < m_world.walkers.size(); ++n) {
        if (m_walkers[n].away || (only != SIZE_MAX && n != only)) continue;
        CViewCharacter object;
        object.kind = m_world.walkers[n].monster ? CViewCharacter::KIND_MONSTER : CViewCharacter::KIND_NPC;
        object.id = FIRST_WALKER_ID + uint32_t(n);
        object.resourceId = m_world.walkers[n].resourceId;
        object.tileX = m_walkers[n].x;
        object.tileY = m_walkers[n].y;
        object.name = m_world.walkers[n].name;
        walkers.push_back(object);
    }
    return walkers.empty() ? std::vector<uint8_t>() : WriteObjectsInView(walkers, clientVersion);
}

void CServerHall::Drop(CHallClient& c) {
    auto* connection = static_cast<Connection*>(&c);
    if (connection->closing) return;
    Log(c, "dropped by the server");
    connection->closing = true;
}

bool CServerHall::IsWalkerNamed(uint32_t npcId, const std::string& name) const {
    const std::vector<CServerWalker>& walkers = m_world.walkers;
    for (size_t n = 0; n < walkers.size(); ++n)
        if (walkers[n].name == name && FIRST_WALKER_ID + uint32_t(n) == npcId) return true;
    return false;
}

bool CServerHall::WalkerAt(size_t n, uint16_t* x, uint16_t* y) const {
    if (n >= m_walkers.size() || m_walkers[n].away) return false;
    *x = m_walkers[n].x;
    *y = m_walkers[n].y;
    return true;
}

void CServerHall::WalkerLeaves(size_t n) {
    if (n >= m_walkers.size() || m_walkers[n].away) return;
    m_walkers[n].away = true;
    ToAll(WriteObjectLeaves(FIRST_WALKER_ID + uint32_t(n)));
    // A keeper gone from the field is out of everyone's reach.
    AskEveryReach();
}

void CServerHall::AskEveryReach() {
    for (auto& [id, c] : m_connections)
        if (c->ready && !c->closing)
            for (const auto& feature : m_features) feature->AskReach(*this, *c);
}

void CServerHall::WalkerReturns(size_t n) {
    if (n >= m_walkers.size() || !m_walkers[n].away) return;
    m_walkers[n].away = false;
    for (auto& [id, c] : m_connections)
        if (c->ready) Send(*c, WalkersInView(c->version, n));
}

void CServerHall::MapReady(Connection& c) {
    for (auto& [id, other] : m_connections)
        if (other.get() != &c && other->ready) Send(c, Appearance(*other));
    Send(c, WalkersInView(c.version, SIZE_MAX));
    c.ready = true;
    ToOthers(&c, Appearance(c));
    // His own club, which the same-club checks compare, comes in his own
    // record of message 51: message 5 carries none.
    CCharCreateFields own;
    AddClubEntry(c.name, &own);
    if (own.m_entryCount != 0) Send(c, Appearance(c));
    for (const auto& feature : m_features) feature->MapReady(*this, c);
    // The notice why the map changed shows in the field it changed to.
    if (!c.notice.empty()) Tell(c, c.notice);
    c.notice.clear();
    if (m_hostile.fromField) ReachedPhase(c);
}

void CServerHall::Moved(Connection& c, uint16_t x, uint16_t y) {
    c.x = x;
    c.y = y;
    ShowWalk(c, x, y);
    for (const auto& feature : m_features) feature->AskReach(*this, c);
}

bool CServerHall::CheckWalk(const CHallClient& c, const std::string& name, uint16_t x, uint16_t y,
                            uint16_t step) {
    const std::string tile = std::to_string(x) + "," + std::to_string(y);
    if (!m_world.OnMap(x, y)) return Refuse(c, name, CHallRule::OffMap, "the map has no tile " + tile);
    if (!m_world.Walkable(x, y))
        return Refuse(c, name, CHallRule::OffMap, "no one walks on the tile " + tile);
    const int distance = std::max(std::abs(int(x) - int(c.x)), std::abs(int(y) - int(c.y)));
    if (distance <= step) return true;
    return Refuse(c, name, CHallRule::WalkStep,
                  "the tile " + tile + " is " + std::to_string(distance) + " tiles from the player at " +
                      std::to_string(c.x) + "," + std::to_string(c.y) + " (" + std::to_string(step) +
                      " at the most)");
}

void CServerHall::ShowWalk(const CHallClient& c, uint16_t x, uint16_t y) {
    CCharMoveOrder order;
    order.m_charId = c.charId;
    order.m_speed = WALK_SPEED;
    order.m_tileX = x;
    order.m_tileY = y;
    ToOthers(&c, WriteMoveOrder(order));
}

void CServerHall::Announce(const std::string& text) {
    const std::vector<uint8_t> message = WriteChatLine(NOTICE_KIND, 0, text);
    for (auto& [id, c] : m_connections)
        if (c->ready) Send(*c, message);
}

void CServerHall::ReportHeld() {
    for (auto& [id, c] : m_connections) {
        std::string held = c->tradingWith != 0 ? "trade" : "";
        for (const auto& feature : m_features)
            if (std::string in = feature->HeldIn(*c); !in.empty()) held += (held.empty() ? "" : " ") + in;
        if (held.empty()) held = "none";
        if (held == c->held) continue;
        c->held = held;
        Log(*c, "holds " + held);
    }
}

void CServerHall::Tick(uint32_t nowMs) {
    HostileTick(nowMs);
    for (const auto& feature : m_features) feature->Tick(*this, nowMs);
    ReportHeld();
    if (!m_ticked) {
        m_ticked = true;
        m_lastWalk = m_lastTime = nowMs;
        return;
    }
    if (nowMs - m_lastWalk >= WALK_INTERVAL_MS) {
        m_lastWalk = nowMs;
        for (size_t n = 0; n < m_walkers.size(); ++n) {
            const std::vector<std::pair<uint16_t, uint16_t>>& loop = m_world.walkers[n].loop;
            Walker& w = m_walkers[n];
            if (loop.size() < 2 || w.away) continue;
            w.at = (w.at + 1) % loop.size();
            w.x = loop[w.at].first;
            w.y = loop[w.at].second;
            CCharMoveOrder order;
            order.m_charId = FIRST_WALKER_ID + uint32_t(n);
            order.m_speed = WALK_SPEED;
            order.m_tileX = w.x;
            order.m_tileY = w.y;
            const std::vector<uint8_t> message = WriteMoveOrder(order);
            for (auto& [id, c] : m_connections)
                if (c->ready) Send(*c, message);
        }
        // A keeper's walk may take him out of a player's reach as the
        // player's own does.
        AskEveryReach();
    }
    if (nowMs - m_lastTime >= TIME_INTERVAL_MS) {
        m_lastTime = nowMs;
        const std::vector<uint8_t> message = WriteTimeEcho(nowMs);
        for (auto& [id, c] : m_connections)
            if (c->ready) Send(*c, message);
    }
}

// ---- Hostile mode ----

void CServerHall::SetHostile(const CHostilePlan& plan) {
    m_hostile = plan;
    m_hostileRandom.seed(plan.seed);
    m_hostileReport = CHostileReport();
}

void CServerHall::ReachedPhase(Connection& c) {
    if (m_hostile.seconds == 0 || m_hostileReport.ended || c.hostile) return;
    c.hostile = true;
    if (!m_hostileReport.started) {
        m_hostileReport.started = true;
        m_hostileReport.stayedConnected = true;
        m_hostileFirst = c.id;
        m_hostileStart = m_hostileLast = 0;
        Log(c, "hostile from now on");
    } else if (!m_hostileReport.stayedConnected) {
        ++m_hostileReport.comebacks;
        Log(c, "came back");
    }
}

void CServerHall::HostileTick(uint32_t nowMs) {
    if (!m_hostileReport.started || m_hostileReport.ended) return;
    if (m_hostileStart == 0 && m_hostileLast == 0) {
        m_hostileStart = m_hostileLast = nowMs == 0 ? 1 : nowMs;
        return;
    }
    const uint32_t run = nowMs - m_hostileStart;
    m_hostileReport.msRun = run;
    const uint64_t due = uint64_t(nowMs - m_hostileLast) * HOSTILE_FRAMES_PER_SECOND / 1000;
    if (due > 0) {
        m_hostileLast = nowMs;
        for (auto& [id, c] : m_connections) {
            if (!c->hostile || c->closing) continue;
            for (uint64_t n = 0; n < due && c->output.size() < HOSTILE_OUTPUT_LIMIT; ++n) {
                const std::vector<uint8_t> frame = HostileFrame(*c);
                c->output.insert(c->output.end(), frame.begin(), frame.end());
                ++m_hostileReport.frames;
                m_hostileReport.bytes += frame.size();
            }
        }
    }
    if (run >= m_hostile.seconds * 1000u) {
        m_hostileReport.ended = true;
        if (m_log)
            m_log("hostile mode ended after " + std::to_string(run / 1000) +
                  " s: " + std::to_string(m_hostileReport.frames) + " frames, " +
                  std::to_string(m_hostileReport.bytes) + " bytes");
    }
}

std::vector<uint8_t> CServerHall::HostileFrame(Connection& c) {
    std::mt19937& r = m_hostileRandom;
    auto randomBytes = [&](size_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& b : bytes) b = uint8_t(r());
        return bytes;
    };
    // A code the client reads, but never 104 (it opens web addresses) nor 3
    // (a server change, which names the server itself only below).
    auto code = [&]() {
        for (;;) {
            const uint8_t value = uint8_t(r() % 122);
            if (value != 104 && value != 3) return value;
        }
    };
    switch (r() % 11) {
        case 0:
        case 1:
        case 2: {  // a random body under the right cipher
            std::vector<uint8_t> message = randomBytes(1 + r() % 120);
            message[0] = code();
            return c.link.Frame(message);
        }
        case 3:
        case 4: {  // a real message, cut or lengthened
            std::vector<uint8_t> message;
            CCharCreateFields fields;
            fields.m_charId = uint32_t(r() % 4) + FIRST_CHAR_ID;
            fields.m_resourceId = 2000001;
            fields.m_tileX = uint16_t(r() % 64);
            fields.m_tileY = uint16_t(r() % 64);
            const bool strange = r() % 2;  // ids and tiles at their extremes, the frame whole
            if (strange) {
                const uint32_t extremes[] = {0,      1,          0x7FFF,     0x8000,
                                             0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
                auto extreme = [&]() {
                    return r() % 2 ? extremes[r() % std::size(extremes)] : uint32_t(r());
                };
                fields.m_charId = extreme();
                fields.m_resourceId = extreme();
                fields.m_tileX = uint16_t(extreme());
                fields.m_tileY = uint16_t(extreme());
            }
            switch (r() % 6) {
                case 0:
                    message = WriteCharAppears(fields);
                    break;
                case 1:
                    message = WriteOwnChar(fields);
                    break;
                case 2:
                    message = WriteChatLine(uint8_t(r() % 30), 0, "hostile line");
                    break;
                case 3: {
                    CCharMoveOrder order;
                    order.m_charId = fields.m_charId;
                    order.m_tileX = fields.m_tileX;
                    order.m_tileY = fields.m_tileY;
                    message = WriteMoveOrder(order);
                    break;
                }
                case 4:
                    message = WriteObjectsInView(
                        {CViewCharacter{CViewCharacter::KIND_MONSTER, FIRST_WALKER_ID, 2100001,
                                        uint16_t(fields.m_tileX), uint16_t(fields.m_tileY), 0, "x", ""}},
                        c.version);
                    break;
                default: {
                    CCipherSetup ticket;
                    ticket.m_maskFunction = uint32_t(r() % 21);
                    ticket.m_key = NewKey();
                    m_tickets[ticket.m_key] = c.version;
                    m_hostileTickets.insert(ticket.m_key);
                    message = WriteServerChange(OwnAddress(), m_port, ticket, "");
                    return c.link.Frame(message);
                }
            }
            if (!strange) {  // the real message cut short or lengthened
                if (r() % 2)
                    message.resize(1 + r() % message.size());
                else
                    for (uint8_t b : randomBytes(1 + r() % 40)) message.push_back(b);
            }
            return c.link.Frame(message);
        }
        case 5: {  // a frame announcing up to 65,535 bytes
            const size_t length = r() % 8 == 0 ? 0xFFFF : r() % 0x10000;
            std::vector<uint8_t> frame = {0xAA, uint8_t(length >> 8), uint8_t(length)};
            std::vector<uint8_t> body = randomBytes(length);
            if (!body.empty() && (body[0] == 104 || body[0] == 3)) body[0] = 1;
            frame.insert(frame.end(), body.begin(), body.end());
            return frame;
        }
        case 6:  // an empty frame
            return {0xAA, 0, 0};
        case 7: {  // junk before a frame's start
            std::vector<uint8_t> junk = randomBytes(1 + r() % 64);
            for (uint8_t& b : junk)
                if (b == 0xAA) b = 0x55;
            std::vector<uint8_t> message = randomBytes(1 + r() % 20);
            message[0] = code();
            const std::vector<uint8_t> frame = c.link.Frame(message);
            junk.insert(junk.end(), frame.begin(), frame.end());
            return junk;
        }
        case 8:
        case 9: {  // raw bytes, with no 0xAA to start a frame in them
            std::vector<uint8_t> raw = randomBytes(1 + r() % 200);
            for (uint8_t& b : raw)
                if (b == 0xAA) b = 0x55;
            return raw;
        }
        default:  // a whole body for a code the client reads, its fields at their extremes
            return c.link.Frame(HostileFieldValues());
    }
}

std::vector<uint8_t> CServerHall::HostileFieldValues() {
    std::mt19937& r = m_hostileRandom;
    if (m_hostileCodes.empty()) {
        // The codes the client has handlers for, save a web page (104) and a
        // server change (3): each gets its turn.
        CGameSession session;
        InstallPacketHandlers(session);
        for (int code = 0; code <= MAX_SERVER_CODE; ++code)
            if (code != 104 && code != 3 && session.HasPacketHandler(uint8_t(code)))
                m_hostileCodes.push_back(uint8_t(code));
    }
    const uint8_t code = m_hostileCodes[m_hostileCodeAt++ % m_hostileCodes.size()];
    // Counts, lengths, ids, tiles and sub-codes read from bytes like these:
    // empty, one, the signed edges and all ones, or any byte at all.
    static constexpr uint8_t EXTREMES[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    std::vector<uint8_t> message(1 + r() % (r() % 4 == 0 ? 1024 : 64));
    for (uint8_t& b : message) b = r() % 3 == 0 ? uint8_t(r()) : EXTREMES[r() % std::size(EXTREMES)];
    message[0] = code;
    // Most messages choose their form by the byte after the code.
    if (message.size() > 1 && r() % 2) message[1] = uint8_t(r() % 4 == 0 ? 128 + r() % 8 : r() % 16);
    return message;
}
