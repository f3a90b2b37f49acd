/*
 * Runs two lobbies, TJS and CTF, whose rooms come from the world file and whose other members are
 * played by the server. A talk with a keeper walker sends the room list and notes that keeper for
 * the client, and request 81 then asks that he is still within reach. Making or joining a room
 * gives the client a seat, which a start, a leave, walking away or a closed connection ends. Start
 * has to run before the requests, as it fills the keepers, rooms, server members and the TJS map
 * table. Seats and visits are kept by client id, the rest is shared by all clients.
 */
#include "tools/qmserver/hall_lobbies.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/meta_tables.h"
#include "net/handlers/pastime_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_tables.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kLobbyRequestTalk = 20, kRequestRoom = 81, kRequestTables = 15;
// The TJS lobby's map names: a table of quoted names, 99 bytes at most each.
constexpr char kWarpTable[] = "TeamWarp.meta";
constexpr size_t kWarpNameBytes = 99;
// These values are the lobby byte of request 81 and also the keys of the keeper, room and visit
// maps, so they cannot be renumbered freely.
constexpr uint8_t kTjsLobby = 1, kCtfLobby = 2;
constexpr char kTjsService[] = "tjs-lobby";
constexpr char kCtfService[] = "ctf-lobby";
// The members the server plays in every waiting room unless the world names
// its own (room-member lines): both ready, one in each CTF team; a knight
// and a mystic, the two classes the sample data draws.
struct CRoomBot {
    std::string name;
    // The type runs 0-13, ready is 0 or 1, and the team is 0 or 1, since CheckStart counts by it.
    uint8_t type = 0, ready = 1, team = 0;
};
// The order matters: the first member owns the room when the player joins one instead of making
// it.
const CRoomBot kDefaultBots[2] = {{"Rook", 0, 1, 0}, {"Lark", 1, 1, 1}};
constexpr size_t kMaxBots = 15;  // a room holds 16 players

// room-member NAME TYPE READY
bool ReadBot(const CWorldLine& line, CRoomBot* bot) {
    // A refused line leaves the bot untouched. The team is not part of the line; Start gives it by
    // the bot's place in the list.
    uint32_t type = 0, ready = 0;
    if (line.args.size() != 3 || line.args[0].size() > 63 || !ReadServerNumber(line.args[1], 13, &type) ||
        !ReadServerNumber(line.args[2], 1, &ready))
        return false;
    bot->name = line.args[0];
    bot->type = uint8_t(type);
    bot->ready = uint8_t(ready);
    return true;
}

// room LOBBY NUMBER KEY MIN MAX MAP BET MODE STATE TITLE
constexpr size_t kRoomWords = 10;
// Limits of the eight numbers after the lobby word, in the line's order: number, key, levels from
// and to, map, bet, mode, state. They keep the narrowing casts in ReadRoom from losing bits.
const uint32_t kRoomLimits[8] = {255, 0xFFFFFFFF, 255, 255, 255, 0xFFFFFFFF, 1, 255};

// CheckLine and Start both read through here, so a line passes the check exactly when it gives a
// room. The outputs may be partly filled when the title fails at the end, so a caller must drop
// them on false.
bool ReadRoom(const CWorldLine& line, uint8_t* lobby, CLobbyRoom* room) {
    // Ten words at least: the lobby, eight numbers and one word of title. Further words belong to
    // the title.
    if (line.args.size() < kRoomWords || (line.args[0] != "tjs" && line.args[0] != "ctf")) return false;
    uint32_t v[8] = {};
    for (size_t i = 0; i < 8; ++i)
        if (!ReadServerNumber(line.args[1 + i], kRoomLimits[i], &v[i])) return false;
    *lobby = line.args[0] == "tjs" ? kTjsLobby : kCtfLobby;
    room->number = uint8_t(v[0]);
    room->orderKey = v[1];
    room->minLevel = uint8_t(v[2]);
    room->maxLevel = uint8_t(v[3]);
    room->map = uint8_t(v[4]);
    room->bet = v[5];
    room->mode = uint8_t(v[6]);
    // A TJS room gets state 1 whatever the line says, yet the line must still carry a number from
    // 0 to 255 in that place.
    room->state = *lobby == kTjsLobby ? 1 : uint8_t(v[7]);
    room->countA = 3;
    room->countC = 8;
    // Nine words stand before the title, the lobby and the eight numbers, so the title is taken
    // from the raw rest of the line and may hold spaces.
    room->title = RestAfter(line.rest, int(kRoomWords) - 1);
    return !room->title.empty() && room->title.size() <= 255;
}

class CLobbiesFeature : public CHallFeature {
public:
    // The purse is borrowed and not freed here, so it must outlive the feature. It may be null;
    // then neither levels nor bets are checked.
    explicit CLobbiesFeature(IHallPurse* purse) : m_purse(purse) {}

    std::vector<std::string> Keywords() const override { return {"talk", "room", "tjs-map", "room-member"}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.keyword == "tjs-map") {
            // The whole rest of the line is the name, so a map name may contain spaces.
            if (IsWarpName(line.rest)) return true;
            *reason = "a TJS map is 'tjs-map NAME' (1 to 99 bytes, no quotes)";
            return false;
        }
        if (line.keyword == "room-member") {
            CRoomBot bot;
            if (ReadBot(line, &bot)) return true;
            *reason = "a room member is 'room-member NAME TYPE READY' (type 0-13, ready 0 or 1)";
            return false;
        }
        if (line.keyword == "talk") {
            // Only the service word is checked. A walker name that matches nobody passes here and
            // simply gives no keeper in Start.
            if (line.args.size() == 2 && (line.args[1] == kTjsService || line.args[1] == kCtfService))
                return true;
            *reason = "a talk is 'talk WALKER SERVICE'";
            return false;
        }
        // Of the four keywords only room is left at this point.
        uint8_t lobby = 0;
        CLobbyRoom room;
        if (ReadRoom(line, &lobby, &room)) return true;
        *reason = "a room is 'room tjs|ctf NUMBER KEY MIN MAX MAP BET MODE STATE TITLE'";
        return false;
    }

    void Start(CServerHall& hall) override {
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        // A walker's id is the first walker id plus its place in the world's list, so walkers[2]
        // is FIRST_WALKER_ID + 2. Every walker with the line's name becomes a keeper, and a later
        // line for the same walker replaces the earlier one.
        for (const CWorldLine* line : hall.World().LinesOf("talk"))
            for (size_t n = 0; n < walkers.size(); ++n)
                if (walkers[n].name == line->args[0] &&
                    (line->args[1] == kTjsService || line->args[1] == kCtfService))
                    m_keepers[CServerHall::FIRST_WALKER_ID + uint32_t(n)] =
                        line->args[1] == kTjsService ? kTjsLobby : kCtfLobby;
        for (const CWorldLine* line : hall.World().LinesOf("room")) {
            uint8_t lobby = 0;
            CLobbyRoom room;
            // Rooms keep the order of the file. Two lines with the same number are both listed,
            // but FindRoom takes the first.
            if (ReadRoom(*line, &lobby, &room)) m_rooms[lobby].push_back(room);
        }
        for (const CWorldLine* line : hall.World().LinesOf("room-member")) {
            CRoomBot bot;
            if (m_bots.size() < kMaxBots && ReadBot(*line, &bot)) {
                // Teams alternate by place: the first bot gets 0, the second 1, the third 0. With
                // two or more bots both CTF teams have a member. Lines past the fifteenth are
                // dropped, so that the player still fits as the sixteenth.
                bot.team = uint8_t(m_bots.size() % 2);
                m_bots.push_back(bot);
            }
        }
        // The defaults stand in only when the world has no room-member line at all; they are not
        // added to a shorter list.
        if (hall.World().LinesOf("room-member").empty())
            m_bots.assign(std::begin(kDefaultBots), std::end(kDefaultBots));
        // Each name is wrapped in quotes and followed by a space, so maps A and B give "A" "B" in
        // one run of bytes. A quote inside a name would split it, which is why IsWarpName refuses
        // one.
        std::string names;
        for (const CWorldLine* line : hall.World().LinesOf("tjs-map"))
            if (IsWarpName(line->rest)) names += "\"" + line->rest + "\" ";
        // Without tjs-map lines the table stays empty, and EnterField then announces nothing.
        if (!names.empty()) m_warpTable = PackServerBytes(std::vector<uint8_t>(names.begin(), names.end()));
    }

    void EnterField(CServerHall& hall, CHallClient& c) override {
        // Only the table's name and checksum go out here; a client that wants the table asks with
        // request 15, handled in Request.
        if (!m_warpTable.zlib.empty()) hall.Send(c, WriteMetaTableList({{kWarpTable, m_warpTable.crc}}));
    }

    // No leaves the request to others, CutShort reports a body that ended too early, and Yes means
    // it was dealt with, also when it was refused.
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kLobbyRequestTalk) {
            const uint32_t npcId = body.GetDword();
            auto keeper = m_keepers.find(npcId);
            // Talk is a request that other features take too, such as the journal, so a walker who
            // keeps no lobby must give No and not a refusal.
            if (body.Failed() || keeper == m_keepers.end()) return Taken::No;
            hall.LogRequest(c, "20", keeper->second == kTjsLobby ? "the TJS lobby" : "the CTF lobby");
            // The keeper's id is kept for each lobby, because later requests measure the reach to
            // this very walker. Talking to another keeper of the same lobby replaces him.
            m_visited[c.id][keeper->second] = npcId;
            SendList(hall, c, keeper->second);
            return Taken::Yes;
        }
        if (code == kRequestTables) return ServeServerTable(hall, c, body, kWarpTable, m_warpTable);
        if (code != kRequestRoom) return Taken::No;
        const uint8_t lobby = body.GetByte();
        const uint8_t sub = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        // Checked before the lobby is used as a key, so the maps hold entries for the two real
        // lobbies only.
        if (lobby != kTjsLobby && lobby != kCtfLobby) {
            hall.Refuse(c, "81/" + std::to_string(sub), CHallRule::NothingThere,
                        "no lobby " + std::to_string(lobby));
            return Taken::Yes;
        }
        // The lobby opens only through its keeper: each of its requests asks
        // that he was talked to and still stands within reach.
        // (A waiting room's request of a player in no room is refused as such.)
        const bool seated = m_members.count(c.id) && m_members[c.id].lobby == lobby;
        if ((sub != 3 || seated) && !KeeperInReach(hall, c, lobby, "81/" + std::to_string(sub))) {
            // A client that asked to make or join a room gets the answer 0 besides the refusal, as
            // it does when the room itself turns it down.
            if (sub == 1 || sub == 2) hall.Send(c, WriteRoomAnswer(sub, lobby, 0));
            // Getting here with sub-code 3 means the player is seated in this lobby, so losing the
            // keeper costs him the seat as well.
            if (sub == 3) LeaveRoom(hall, c, "the lobby's keeper is out of reach");
            return Taken::Yes;
        }
        switch (sub) {
            case 0:
                hall.LogRequest(c, "81/0", "the list");
                SendList(hall, c, lobby);
                return Taken::Yes;
            case 1: {
                // TJS: players, levels, mode and map; CTF: 16, levels, map, bet and mode.
                const std::string title = body.GetString();
                const std::string password = body.GetString();
                // The fields are found by position alone, so the bytes not needed here must still
                // be read to get to the levels and the bet.
                body.GetByte();
                const uint8_t minLevel = body.GetByte();
                const uint8_t maxLevel = body.GetByte();
                body.GetByte();
                // Only the CTF form carries a bet and the byte after it. Reading them for TJS
                // would run past the end and turn a good request into CutShort.
                const uint32_t bet = lobby == kCtfLobby ? body.GetDword() : 0;
                if (lobby == kCtfLobby) body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                if (!AdmitToOwnRoom(hall, c, minLevel, maxLevel, bet)) {
                    hall.Send(c, WriteRoomAnswer(1, lobby, 0));
                    return Taken::Yes;
                }
                hall.LogRequest(c, "81/1", title);
                hall.Send(c, WriteRoomAnswer(1, lobby, 1));
                // The new room exists only as its maker's seat: m_rooms is not changed, so the
                // list stays as the world file gave it.
                Enter(hall, c, lobby, true);
                return Taken::Yes;
            }
            case 2: {
                const uint8_t number = body.GetByte();
                const std::string password = body.GetString();
                if (body.Failed()) return Taken::CutShort;
                const CLobbyRoom* room = FindRoom(lobby, number);
                // The test for a missing room comes first, so AdmitToRoom gets a real one.
                // AdmitToRoom reports its own refusal, which leaves only the missing room to be
                // refused here.
                if (!room || !AdmitToRoom(hall, c, *room)) {
                    if (!room)
                        hall.Refuse(c, "81/2", CHallRule::NothingThere, "no room " + std::to_string(number));
                    hall.Send(c, WriteRoomAnswer(2, lobby, 0));
                    return Taken::Yes;
                }
                // The log tells that a password came, never its text.
                hall.LogRequest(c, "81/2",
                                std::to_string(number) + (password.empty() ? "" : " with a password"));
                hall.Send(c, WriteRoomAnswer(2, lobby, 1));
                Enter(hall, c, lobby, false);
                return Taken::Yes;
            }
            case 3:
                // The lobby and sub-code are consumed, so the reader stands at the waiting room's
                // command byte.
                return WaitRoom(hall, c, lobby, body);
            default:
                hall.Refuse(c, "81/" + std::to_string(sub), CHallRule::NotServed,
                            "the lobby has no request " + std::to_string(sub));
                return Taken::Yes;
        }
    }

    void Closed(CServerHall& hall, CHallClient& c) override {
        (void)hall;
        // Both entries go with the connection, so a later client under the same id would not
        // inherit a seat or an open lobby.
        m_members.erase(c.id);
        m_visited.erase(c.id);
    }
    // Walking out of the keeper's reach closes his lobby, and leaves a
    // waiting room as its leave does.
    void AskReach(CServerHall& hall, CHallClient& c) override {
        auto visited = m_visited.find(c.id);
        if (visited == m_visited.end()) return;
        // The iterator is moved by hand because entries are erased on the way. LeaveRoom touches
        // only m_members, so it stays valid. A player who talked to both keepers and walks away
        // from the TJS one loses that entry and a TJS seat, while the CTF side stays.
        for (auto it = visited->second.begin(); it != visited->second.end();) {
            if (hall.NpcInReach(c, it->second)) {
                ++it;
                continue;
            }
            auto seat = m_members.find(c.id);
            if (seat != m_members.end() && seat->second.lobby == it->first)
                LeaveRoom(hall, c, c.name + " walked out of " + hall.WalkerName(it->second) + "'s reach");
            // With the entry gone, the lobby's next list, make or join request is refused as not
            // open until he talks to a keeper again.
            it = visited->second.erase(it);
        }
    }
    // A room takes players of its levels who can pay its bet.
    bool AdmitToRoom(CServerHall& hall, const CHallClient& c, const CLobbyRoom& room) {
        if (!m_purse) return true;
        const uint8_t level = m_purse->LevelOf(c);
        // Both ends belong to the range: a room for 10-20 takes levels 10 and 20 and refuses 9 and
        // 21. Refuse gives false, so its result is returned directly.
        if (level < room.minLevel || level > room.maxLevel)
            return hall.Refuse(c, "81/2", CHallRule::NotInLevelRange,
                               "level " + std::to_string(level) + " where room " +
                                   std::to_string(room.number) + " takes " + std::to_string(room.minLevel) +
                                   "-" + std::to_string(room.maxLevel));
        return CheckPay(hall, c, "81/2", room.bet, m_purse->MoneyOf(c));
    }
    // A room is made by a player of its levels who can pay its bet.
    bool AdmitToOwnRoom(CServerHall& hall, const CHallClient& c, uint8_t minLevel, uint8_t maxLevel,
                        uint32_t bet) {
        if (!m_purse) return true;
        const uint8_t level = m_purse->LevelOf(c);
        // The levels come from the client and are not put in order. A range such as 30-20 admits
        // nobody, as each level is below 30 or above 20.
        if (level < minLevel || level > maxLevel)
            return hall.Refuse(c, "81/1", CHallRule::NotInLevelRange,
                               "level " + std::to_string(level) + " where the new room would take " +
                                   std::to_string(minLevel) + "-" + std::to_string(maxLevel));
        return CheckPay(hall, c, "81/1", bet, m_purse->MoneyOf(c));
    }
    // A player in a waiting room takes part in nothing else until it starts or he leaves.
    bool Engaged(const CHallClient& c, CHallRule* rule, std::string* what) const override {
        // The rule and the text are written only when the answer is true; a caller must not read
        // them otherwise.
        const auto found = m_members.find(c.id);
        if (found == m_members.end()) return false;
        *rule = CHallRule::InRoom;
        *what = std::string("sits in a ") + LobbyName(found->second.lobby) + " room";
        return true;
    }

private:
    static bool IsWarpName(const std::string& name) {
        return !name.empty() && name.size() <= kWarpNameBytes && name.find('"') == std::string::npos;
    }

    // The waiting room a player sits in: his lobby, ownership, ready flag
    // and team, and the server's members still in it.
    struct Seat {
        uint8_t lobby = 0, owner = 0, ready = 0, team = 0;
        // A copy of m_bots, so removing a member changes this room alone and the next room starts
        // full again.
        std::vector<CRoomBot> bots;
    };

    void SendList(CServerHall& hall, CHallClient& c, uint8_t lobby) {
        // A lobby without room lines gets an empty entry on first use, and the client an empty
        // list.
        hall.Send(c, WriteRoomList(lobby, lobby == kTjsLobby, false, m_rooms[lobby]));
    }

    const CLobbyRoom* FindRoom(uint8_t lobby, uint8_t number) {
        // The pointer leads into m_rooms and stays good because only Start adds rooms.
        for (const CLobbyRoom& room : m_rooms[lobby])
            if (room.number == number) return &room;
        return nullptr;
    }

    // Seats the client and sends it the member list, itself first and the bots after it. An
    // earlier seat of the same client is replaced, with ready and team back at 0.
    void Enter(CServerHall& hall, CHallClient& c, uint8_t lobby, bool owner) {
        Seat seat;
        seat.lobby = lobby;
        seat.owner = owner ? 1 : 0;
        seat.bots = m_bots;
        std::vector<CLobbyMember> members;
        CLobbyMember own;
        own.name = c.name;
        own.owner = seat.owner;
        // Brings the character's resource id into the types 0-13: 2000017 gives 17 % 14 = 3, and
        // an id below 2000000 gives 0.
        own.type = uint8_t((c.resourceId >= 2000000 ? c.resourceId - 2000000 : 0) % 14);
        members.push_back(own);
        for (size_t n = 0; n < seat.bots.size(); ++n) {
            CLobbyMember bot;
            bot.name = seat.bots[n].name;
            // A room has one owner: the player who made it, or else the first bot. CheckStart
            // relies on this when it names bots[0] as the owner.
            bot.owner = !owner && n == 0 ? 1 : 0;
            bot.ready = seat.bots[n].ready;
            bot.type = seat.bots[n].type;
            bot.team = seat.bots[n].team;
            members.push_back(bot);
        }
        m_members[c.id] = seat;
        hall.Send(c, WriteWaitRoomMembers(lobby, lobby == kTjsLobby, members));
    }

    static const char* LobbyName(uint8_t lobby) { return lobby == kTjsLobby ? "TJS" : "CTF"; }

    // The lobby's keeper talked to and within reach; false when refused.
    bool KeeperInReach(CServerHall& hall, CHallClient& c, uint8_t lobby, const std::string& name) {
        auto visited = m_visited.find(c.id);
        // The count also guards the lookup below: visited->second[lobby] would otherwise add a
        // keeper with id 0.
        if (visited == m_visited.end() || !visited->second.count(lobby))
            return hall.Refuse(c, name, CHallRule::NotOpen,
                               std::string("no keeper of the ") + LobbyName(lobby) + " lobby was talked to");
        if (hall.CheckNpc(c, name, visited->second[lobby])) return true;
        // CheckNpc has refused by now. Forgetting the keeper means that walking back is not
        // enough; the player must talk to him again.
        visited->second.erase(lobby);
        return false;
    }

    // The player leaves his waiting room as its leave (81/3/3) does.
    void LeaveRoom(CServerHall& hall, CHallClient& c, const std::string& why) {
        auto found = m_members.find(c.id);
        // A player without a seat is passed over silently, so callers need not check first.
        if (found == m_members.end()) return;
        hall.Log(c, std::string("leaves the ") + LobbyName(found->second.lobby) + " room: " + why);
        hall.Send(c, WriteWaitRoomLeft(found->second.lobby, c.name));
        hall.Tell(c, "The lobby's keeper is out of reach: you leave the room.");
        // Erased last, because the log line and the message still read the lobby from the seat.
        m_members.erase(found);
    }

    // Why the room may not start yet, or empty: every member the server
    // plays ready; a TJS room of two players or more, a CTF room with a
    // player in each team.
    static bool CheckStart(CServerHall& hall, const CHallClient& c, const std::string& name,
                           const Seat& seat) {
        // The result is true when the room may start; each failed check has sent its refusal
        // already. The owner is checked first, so a player who joined a room can never start it.
        // His own ready flag is not asked for.
        if (!seat.owner)
            return hall.Refuse(c, name, CHallRule::NotRoomOwner,
                               seat.bots.empty() ? "the player does not own the room"
                                                 : seat.bots[0].name + " owns the room");
        for (const CRoomBot& bot : seat.bots)
            if (!bot.ready) return hall.Refuse(c, name, CHallRule::RoomNotReady, bot.name + " is not ready");
        if (seat.lobby == kTjsLobby) {
            // The player himself is one member, so a single bot left makes the two that are
            // needed.
            if (seat.bots.empty())
                return hall.Refuse(c, name, CHallRule::RoomTooFew,
                                   "the room holds 1 player, a start takes 2");
            return true;
        }
        // With the default bots and the player in team 0 the count is {2, 1} and the room starts.
        // Once Lark is removed it is {2, 0} and team 1 is refused as empty, until the player
        // changes sides and makes it {1, 1}.
        size_t teams[2] = {0, 0};
        teams[seat.team & 1]++;
        for (const CRoomBot& bot : seat.bots) teams[bot.team & 1]++;
        for (int t = 0; t < 2; ++t)
            if (teams[t] == 0)
                return hall.Refuse(c, name, CHallRule::RoomTooFew,
                                   "team " + std::to_string(t) + " holds no player");
        return true;
    }

    // The text is read before the seat is looked up, so a body cut short is reported as such even
    // for a player in no room.
    Taken WaitRoom(CServerHall& hall, CHallClient& c, uint8_t lobby, CPacketReader& body) {
        const uint8_t command = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "81/3/" + std::to_string(command);
        // The TJS start carries the owner's text; the CTF start nothing.
        std::string text;
        if (command == 0 && lobby == kTjsLobby) text = body.GetString();
        // For command 2 the text is the name of the member to remove, for 5 the chat line.
        if (command == 2 || command == 5) text = body.GetString();
        if (body.Failed()) return Taken::CutShort;
        auto found = m_members.find(c.id);
        if (found == m_members.end() || found->second.lobby != lobby) {
            hall.Refuse(c, name, CHallRule::NotInRoom,
                        std::string("the player sits in no ") + LobbyName(lobby) + " room");
            // A start waits for an answer, so the client gets 0 here too; the other commands are
            // only refused.
            if (command == 0) hall.Send(c, WriteWaitRoomStart(lobby, 0));
            return Taken::Yes;
        }
        // A reference into m_members: it must not be used after the seat is erased, as the start
        // and leave commands do.
        Seat& seat = found->second;
        switch (command) {
            case 0:
                if (!CheckStart(hall, c, name, seat)) {
                    hall.Send(c, WriteWaitRoomStart(lobby, 0));
                    return Taken::Yes;
                }
                hall.LogRequest(c, name, text.empty() ? "starts the room" : "starts the room: " + text);
                hall.Send(c, WriteWaitRoomStart(lobby, 1));
                // The start ends the seat, so Engaged no longer holds the player back.
                m_members.erase(found);
                return Taken::Yes;
            case 2: {
                if (!seat.owner) {
                    hall.Refuse(c, name, CHallRule::NotRoomOwner, "only the owner removes a member");
                    return Taken::Yes;
                }
                // Only the bots are searched, by exact name, so the owner cannot remove himself
                // this way; command 3 is his way out.
                auto bot = std::find_if(seat.bots.begin(), seat.bots.end(),
                                        [&](const CRoomBot& b) { return b.name == text; });
                if (bot == seat.bots.end()) {
                    hall.Refuse(c, name, CHallRule::NothingThere, "no " + text + " in the room");
                    return Taken::Yes;
                }
                seat.bots.erase(bot);
                hall.LogRequest(c, name, text + " leaves the room");
                hall.Send(c, WriteWaitRoomLeft(lobby, text));
                return Taken::Yes;
            }
            case 5:
                hall.LogRequest(c, name, text);
                // The line goes back to the sender alone, since the room's other members are
                // played by the server and have no client.
                hall.Send(c, WriteWaitRoomChat(lobby, c.name, text));
                return Taken::Yes;
            case 1:
                // Flips between 0 and 1. The client does not send the wanted value, so it is told
                // the new one, under the command's own number.
                seat.ready ^= 1;
                hall.LogRequest(c, name, seat.ready ? "ready" : "not ready");
                hall.Send(c, WriteWaitRoomMemberValue(1, lobby, c.name, seat.ready));
                return Taken::Yes;
            case 6:
                // Flips the team in the same way; CheckStart counts the player in the new one from
                // then on.
                seat.team ^= 1;
                hall.LogRequest(c, name, "team " + std::to_string(seat.team));
                hall.Send(c, WriteWaitRoomMemberValue(6, lobby, c.name, seat.team));
                return Taken::Yes;
            case 3:
                hall.LogRequest(c, name, "leaves");
                hall.Send(c, WriteWaitRoomLeft(lobby, c.name));
                // A leave by choice drops the seat but keeps the visit, so the player can go on
                // using the list while the keeper is in reach.
                m_members.erase(found);
                return Taken::Yes;
            default:
                // A command not known here is logged and taken, not refused, and the seat stays as
                // it is.
                hall.LogRequest(c, name);
                return Taken::Yes;
        }
    }

    // Filled by Start and only read afterwards.
    std::map<uint32_t, uint8_t> m_keepers;  // walker id: lobby
    std::map<uint8_t, std::vector<CLobbyRoom>> m_rooms;
    std::map<int, Seat> m_members;                         // by client
    std::map<int, std::map<uint8_t, uint32_t>> m_visited;  // by client: the keeper talked to of each lobby
    // Not owned, may be null; asked only for a client's level and money.
    IHallPurse* m_purse;
    std::vector<CRoomBot> m_bots;  // the server's members of every new room
    CServerTable m_warpTable;
};

}  // namespace

// A null purse is allowed and gives lobbies open to every level and bet.
std::unique_ptr<CHallFeature> MakeLobbiesFeature(IHallPurse* purse) {
    return std::make_unique<CLobbiesFeature>(purse);
}
