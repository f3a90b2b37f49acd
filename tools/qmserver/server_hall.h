// What the local server keeps of its clients and plays with them, without
// the sockets: a connection is opened with the address the client dialled,
// takes the bytes that came, and leaves the bytes to send in its output. The
// server's thread (CQmServer) moves the bytes; tests and the fuzz target drive
// a hall directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/qmserver/server_world.h"

class CPacketReader;
struct CCharCreateFields;

// A u8-length text of a request, cut at its first 0 byte.
std::string ReadText(CPacketReader& reader);

// Hostile mode: honest up to a phase (the log-in: the first request of a
// connection; the field: the map is ready), then for the time given a few
// hundred frames a second of what a broken or malicious server might send.
struct CHostilePlan {
    uint32_t seconds = 0;  // 0: never hostile
    bool fromField = true;
    uint32_t seed = 1;
};

struct CHostileReport {
    bool started = false, ended = false;
    uint32_t msRun = 0;
    uint64_t frames = 0, bytes = 0;
    bool stayedConnected = false;  // the first client reached is still connected at the end
    uint32_t comebacks = 0;        // times a client reached the phase again meanwhile
};

class CServerHall {
public:
    static constexpr uint32_t HOSTILE_FRAMES_PER_SECOND = 300;
    static constexpr size_t HOSTILE_OUTPUT_LIMIT = 256 * 1024;
    static constexpr size_t MAX_JUNK = 64 * 1024;
    static constexpr size_t MAX_OUTPUT = 1024 * 1024;
    static constexpr int MAX_BAD_FRAMES = 3;
    static constexpr uint32_t WALK_INTERVAL_MS = 1000;
    static constexpr uint32_t TIME_INTERVAL_MS = 60000;
    static constexpr uint8_t WALK_SPEED = 120;
    static constexpr uint32_t FIRST_CHAR_ID = 1000;
    static constexpr uint32_t FIRST_WALKER_ID = 500000;
    static constexpr uint32_t FIRST_OBJECT_ID = 600000;
    // The address the server names for itself, 127.0.1.2 in network order
    // (sent as a big-endian number of that value: the bytes 2, 1, 0, 127).
    static uint32_t OwnAddress();

    using LogSink = std::function<void(const std::string&)>;
    CServerHall(CServerWorld world, uint16_t port, uint32_t seed, LogSink log);
    ~CServerHall();
    CServerHall(const CServerHall&) = delete;
    CServerHall& operator=(const CServerHall&) = delete;

    // A new connection from a client that dialled addressNet; its greeting is
    // in its output at once. Returns its id.
    int Open(uint32_t addressNet);
    // Bytes the client sent.
    void Receive(int id, const uint8_t* data, size_t size);
    // The client hung up (or is dropped): the others see it leave.
    void Close(int id);
    // The bytes waiting to be sent; Sent drops the first count of them.
    const std::vector<uint8_t>& Output(int id) const;
    void Sent(int id, size_t count);
    // The connection is to be closed (bad frames, too much output).
    bool Closing(int id) const;
    // Walkers step and the time goes out when due (nowMs counts up from any start).
    void Tick(uint32_t nowMs);
    size_t Connections() const { return m_connections.size(); }
    // A notice line (message 10, kind 4) to every client in the field.
    void Announce(const std::string& text);

    // For the features (hall_feature.h): the world, the clients, sending and the log.
    const CServerWorld& World() const { return m_world; }
    std::mt19937& Random() { return m_random; }
    // The seed the hall was made with: a feature whose draws must repeat
    // from run to run, whatever else draws meanwhile, seeds its own with it.
    uint32_t Seed() const { return m_seed; }
    // A message to one client, to every client in the field but one (null:
    // all), or to every client in the field.
    void Send(CHallClient& c, const std::vector<uint8_t>& message);
    void ToOthers(const CHallClient* c, const std::vector<uint8_t>& message);
    void ToAll(const std::vector<uint8_t>& message) { ToOthers(nullptr, message); }
    // Why the server ended or refused what a player may do lawfully (walked
    // out of a deal's reach): a notice that hides by itself (message 10,
    // kind 17).
    void Tell(const CHallClient& c, const std::string& text);
    // A request taken, as "<- NAME note" in the log (NAME as "61/20").
    void LogRequest(const CHallClient& c, const std::string& name, const std::string& note = std::string());
    void Log(const CHallClient& c, const std::string& text);
    // A request refused by a rule: "<- NAME refused [RULE]: why" in the log.
    // Always false, so that a check may return it.
    bool Refuse(const CHallClient& c, const std::string& name, CHallRule rule, const std::string& why);
    // The NPC checks of a request naming an NPC: not 0, a walker standing on
    // the player's map (not away) and within SIGHT_TILES of the player's tile
    // unless reach is not asked (closing a window): an NPC the player sees on
    // the largest screen is within his reach, since a click on an NPC asks
    // for its service at once and walks up to him afterwards. False when
    // refused.
    bool CheckNpc(const CHallClient& c, const std::string& name, uint32_t npcId, bool reach = true);
    // A tile the request acts on (an item dropped there or picked up from
    // it) within SIGHT_TILES of the player's tile; what names it for the log.
    bool CheckReach(const CHallClient& c, const std::string& name, const std::string& what, uint16_t x,
                    uint16_t y);
    // Where a character in the player's field stands: the player himself,
    // another player whose map is ready, a walker or a player the server
    // plays; false when none has the id.
    bool CharacterAt(const CHallClient& c, uint32_t id, uint16_t* x, uint16_t* y) const;
    // Whether a feature counts the player a member or applicant of a club.
    bool InClub(const CHallClient& c) const;
    // The members of the player's club, none when he is in no club.
    std::vector<CHallClubMember> ClubMembersOf(const CHallClient& c);
    // The club's name of the named character, a member (not an applicant);
    // empty when a feature keeps him in none.
    std::string ClubNameOf(const std::string& name) const;
    // The club entry (message 51's entry of kind ENTRY_CLUB) of the named
    // character, when a feature keeps him in a club.
    void AddClubEntry(const std::string& name, CCharCreateFields* fields) const;
    // The named player's club changed (he joined or left one): everyone in
    // the field, he too, gets his record of message 51 again.
    void ShowClubChange(const std::string& name);
    // The named members of the player's club enter the fight club's queue or leave it.
    void SetClubWaiting(const CHallClient& c, const std::vector<std::string>& names, bool waiting);
    // The tiles (on either axis) within which a skill reaches its target.
    static constexpr uint16_t SKILL_REACH_TILES = 24;
    // The tiles (on either axis) of the field the player sees round him on
    // the larger screen, 1024 x 768: an item is dropped where the pointer
    // lets it go, anywhere in it (the screen's diagonals span the tiles'
    // axes: 512 / 12 + 384 / 6 halved).
    static constexpr uint16_t SIGHT_TILES = 56;
    // The screen of 1024 x 768 round the player, in tiles: its half width,
    // 512 pixels, is 42 tiles along x + y (a tile 12 pixels across), its half
    // height, 384 pixels, 64 tiles along y - x (6 pixels down).
    static constexpr int SCREEN_HALF_ACROSS = 42, SCREEN_HALF_DOWN = 64;
    // Whether two characters see each other on the larger screen, each
    // centred on his own: a deal between players (an exchange, a game) is
    // held between those who see each other.
    static bool OnScreen(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
    // The partner of a player's deal (who, for the log) on the player's
    // screen; false when refused (out-of-reach).
    bool CheckDealReach(const CHallClient& c, const std::string& name, const std::string& who, uint16_t x,
                        uint16_t y);
    // Whether the NPC stands on the map within the reach CheckNpc asks
    // (SIGHT_TILES), without a refusal: a window kept at him ends once the
    // player is no longer.
    bool NpcInReach(const CHallClient& c, uint32_t npcId) const;
    // The map change to the tile the player stands on (c.x, c.y): a warp,
    // rising again, or his own tile (the map let go and loaded again, and the
    // client's windows closed with it); the map is not ready until the client
    // says so. A notice (why the map changed) is told once it is ready.
    void MapChangeHere(CHallClient& c, const std::string& notice = std::string());
    // A warp: the player stands on the tile (what needs a partner or keeper
    // within his reach ends there, as on a walk), and the map changes to it.
    void WarpTo(CHallClient& c, uint16_t x, uint16_t y);
    // The tiles (on either axis) one position report may lie from the last:
    // the client reports once it has walked more than 4 tiles from the tile
    // it reported last, and one frame carries it at most 80 pixels (nearly 7
    // tiles down the screen, a tile being 12 pixels high), and stopping sets
    // it on a corner of its tile.
    static constexpr uint16_t REPORT_STEP_TILES = 12;
    // A walk to the tile (a position report, 51, or where the player walks
    // to, 84): one the map has and that is walked on, within step tiles of
    // the player's; false when refused (off-map, walk-step).
    bool CheckWalk(const CHallClient& c, const std::string& name, uint16_t x, uint16_t y, uint16_t step);
    // The map change (21) to the world's map, then the client's own character
    // on its tile (c.x, c.y) and its position.
    void SendOwnCharAfterMapChange(CHallClient& c);
    // The field back after a stage the client dropped its own character for
    // (a visual event): the map change and the own character as above, then
    // each feature's FieldBack; the map is not ready until the client says so.
    void FieldBack(CHallClient& c);
    // The clients in the field (map ready), and one by character name or id.
    std::vector<CHallClient*> ClientsInField();
    CHallClient* FindClient(const std::string& name);
    CHallClient* FindClientByCharId(uint32_t charId);
    // Ids the server hands to objects of its own (bots, NPCs of features).
    uint32_t NewObjectId() { return m_nextObjectId++; }
    // The server hangs up on the client (its connection is closed as soon as
    // the server's thread gets to it).
    void Drop(CHallClient& c);
    // The walkers of the world file (n from 0): where one stands, and one
    // leaving the view of everyone in the field (message 14; it no longer
    // walks and is not shown to those who come) or coming back (message 7).
    size_t WalkerCount() const { return m_walkers.size(); }
    bool WalkerAt(size_t n, uint16_t* x, uint16_t* y) const;
    // Whether the NPC id is that of the world file's walker of the name.
    bool IsWalkerNamed(uint32_t npcId, const std::string& name) const;
    // The walker's name of an NPC id, empty when no walker has the id.
    std::string WalkerName(uint32_t npcId) const;
    void WalkerLeaves(size_t n);
    void WalkerReturns(size_t n);
    bool WalkerAway(size_t n) const { return n < m_walkers.size() && m_walkers[n].away; }

    void SetHostile(const CHostilePlan& plan);
    const CHostileReport& HostileReport() const { return m_hostileReport; }

    struct Connection;

private:
    Connection* Find(int id) const;
    void SendTo(Connection& c, const std::vector<uint8_t>& message);
    // Handles one request; false when it was cut short.
    bool Request(Connection& c, const std::vector<uint8_t>& message);
    // The rules of every request (server_rules.h: the player's state, the
    // NPC it names), then each feature's own (CHallFeature::Admit), before
    // any feature sees it; false when it was refused.
    bool Admit(Connection& c, const std::vector<uint8_t>& message);
    // The character a skill's use (19) names, when it names one: in the
    // player's field and within SKILL_REACH_TILES of him. False when refused.
    bool CheckSkillTarget(const CHallClient& c, const std::vector<uint8_t>& message);
    void SendCharList(Connection& c);
    void EnterField(Connection& c, const std::string& name);
    void MapReady(Connection& c);
    // The player stands on a tile now: it is kept, and the others see him walk there.
    void Moved(Connection& c, uint16_t x, uint16_t y);
    // Each player in the field asks his reach again (CHallFeature::AskReach):
    // a walker stepped or left.
    void AskEveryReach();
    // The others see the player walk to the tile.
    void ShowWalk(const CHallClient& c, uint16_t x, uint16_t y);
    std::vector<uint8_t> Appearance(const Connection& c) const;
    std::string NewKey();
    void ReachedPhase(Connection& c);
    void HostileTick(uint32_t nowMs);
    // Logs "cN holds STATE" for each client whose state a window stands for
    // (an exchange, a waiting room, a visual event, the fight club's queue, a
    // gambambo game, an event proposed to the team:
    // "trade", "room", "event", "fight-club-wait", "gambambo", "event-panel",
    // "none") has changed.
    void ReportHeld();
    std::vector<uint8_t> HostileFrame(Connection& c);
    std::vector<uint8_t> HostileFieldValues();

    CServerWorld m_world;
    std::vector<std::unique_ptr<CHallFeature>> m_features;
    uint32_t m_nextObjectId = FIRST_OBJECT_ID;
    uint16_t m_port;
    LogSink m_log;
    uint32_t m_seed;
    std::mt19937 m_random;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    int m_nextId = 1;
    uint32_t m_nextCharId = FIRST_CHAR_ID;
    std::map<std::string, uint16_t> m_tickets;  // key handed out -> client version
    // Where each character left the field (by name): it enters there again.
    std::map<std::string, std::pair<uint16_t, uint16_t>> m_leftAt;
    std::set<std::string> m_hostileTickets;  // keys handed out by hostile server changes
    struct Walker {
        size_t at = 0;
        uint16_t x = 0, y = 0;
        bool away = false;
    };
    std::vector<uint8_t> WalkersInView(uint16_t clientVersion, size_t only) const;
    std::vector<Walker> m_walkers;
    CHostilePlan m_hostile;
    CHostileReport m_hostileReport;
    std::mt19937 m_hostileRandom;
    int m_hostileFirst = 0;
    std::vector<uint8_t> m_hostileCodes;  // the codes the client reads
    size_t m_hostileCodeAt = 0;           // the next of them to get a body of extreme values
    uint32_t m_hostileStart = 0, m_hostileLast = 0;
    bool m_ticked = false;
    uint32_t m_lastWalk = 0, m_lastTime = 0;
};
