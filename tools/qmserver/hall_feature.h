// What the local server serves beyond the log-in and the walk, one subject a
// file (shops, clubs, skills, ...): each subject is a CHallFeature that reads
// its own lines of the world file and takes the requests of its subject.
//
// Adding a subject: write `tools/qmserver/hall_<subject>.cpp` with a class
// derived from CHallFeature, and add one line for it to MakeHallFeatures()
// (hall_features.cpp). The hall asks every feature, in that order, for each
// request before its own log-in and walk handling, so a feature may also
// take over a request the hall answers plainly.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPacketReader;
class CServerHall;

// A line as a hostile player might write it: a stray lead byte (0x81, with
// no trail byte after it) before each of the five marks HTML escapes. The
// "+marks" chat line and the bot's answer to "+marks" send it.
inline constexpr char STRAY_MARKS_LINE[] = "\x81<b\x81>\x81&\x81\"\x81'";

// A line of the world file that a feature reads: its keyword, its words
// after the keyword and the rest of the line after the keyword.
struct CWorldLine {
    std::string keyword;
    std::vector<std::string> args;
    std::string rest;
    size_t number = 0;  // its line number in the file
};

// What a feature sees of one client.
struct CHallClient {
    int id = 0;
    uint16_t version = 0;
    std::string account;
    bool entered = false;  // the character entered the field
    bool ready = false;    // its map is loaded: it sees and is seen
    std::string name;
    uint32_t charId = 0, resourceId = 0;
    uint16_t x = 0, y = 0;
    uint8_t direction = 0;
    bool dead = false;         // its life is 0: it may not act until raised
    uint32_t tradingWith = 0;  // the partner of the exchange it has open (0: none)
    // An event the server ordered plays: its script may walk him any
    // distance, so his reports are bound by the map alone until the event
    // reports its end.
    bool eventOrdered = false;
    // The event has ended since his last report: a script that walked him
    // reports where it left him only after the end, so that one report is
    // bound by the map alone too; the one-step rule holds from the next.
    bool eventLanding = false;
};

// A member of a club as the other features see him: grade 1 the master, 2 a
// sub-leader, 3 a member, 4 an applicant; present when he stands in the
// field (a client whose map is ready, or a player the server plays).
struct CHallClubMember {
    std::string name;
    uint8_t grade = 0;
    bool present = false;
};

// The club shown over a player: the club's name, his title in it (empty for
// none) and the club's mark (its emblem, 0 for none).
struct CHallClubMark {
    std::string club, title;
    uint32_t mark = 0;
};

// The rules by which the server refuses a request a real server would not
// take. Each refusal is logged "<- NAME refused [RULE]: what was wrong", RULE
// the rule's word (HallRuleWord), so that a run can tell an expected refusal
// from a fault of the client.
enum class CHallRule {
    NpcZero,           // npc-zero: the NPC id is 0
    NpcNotOnMap,       // npc-not-on-map: no NPC of that id stands on the player's map
    NpcOutOfReach,     // npc-out-of-reach: the NPC stands farther than the reach
    NpcLacksFunction,  // npc-no-function: the NPC keeps no such service
    SlotOutOfRange,    // slot-out-of-range: a bag, equipment, quick or storage slot past the last
    SlotEmpty,         // slot-empty: the slot holds nothing
    SlotHoldsOther,    // slot-holds-other: the slot holds another item than the one named
    AmountBelowOne,    // amount-below-one: a count or sum of 0
    AmountAboveHeld,   // amount-above-held: more than the player (or the storage) holds
    Dead,              // dead: the character's life is 0
    InTrade,           // in-trade: the player has an exchange open
    NoClubRank,        // no-club-rank: the player's club grade does not allow it
    NotInField,        // not-in-field: the character's map is not ready
    ClubName,          // club-name: a new club's name empty, too long or another club's
    ClubLevels,        // club-levels: a new club's levels out of order or past 255
    InClub,            // in-club: the player is a club's member or applicant already
    NoSuchClub,        // no-such-club: no club has the name or number asked for
    NotInRoom,         // not-in-room: a waiting room request of a player in no room of that lobby
    NotRoomOwner,      // not-room-owner: an owner's request (start, removing a member) of a member
    RoomNotReady,      // room-not-ready: a start while a member is not ready
    RoomTooFew,        // room-too-few: a start with too few players (or a CTF team empty)
    CannotPay,         // cannot-pay: a price or fee above the money the player holds
    NoPoints,          // no-points: a stat raised with fewer points left than asked
    NoExperience,      // no-experience: the level raised before the experience reaches the next
    NoSuchSkill,       // no-such-skill: a skill id the world does not have
    SkillNotLearned,   // skill-not-learned: a skill the character has not learned
    NothingThere,      // nothing-there: an object or offer that is not (or no longer) there
    BagFull,           // bag-full: no free bag slot (or stack room) for what comes in
    NotConfirmed,      // not-confirmed: an exchange completed before both sides confirmed
    Confirmed,         // confirmed: an exchange's offer changed after the player confirmed
    InField,           // in-field: a character entered again while in the field on another log-in
    OutOfOrder,        // out-of-order: a step of the log-in asked again or before its turn
    InEvent,           // in-event: the player plays a visual event the server ordered
    InRoom,            // in-room: the player sits in a waiting room
    OutOfReach,        // out-of-reach: a tile acted on (a drop, a pick-up) farther than the reach
    SkillLearned,      // skill-learned: a skill learned again
    Password,          // password: a password or confirmation that does not match, or a new one unusable
    AccountName,       // account-name: an account or character name unusable or taken
    TeamState,         // team-state: a team made or joined while in one, or made with no name
    ClubTeam,          // club-team: a fight club team of more players than the limit, or naming one
                       // twice, one not of the club or not in the field, or leaving out its master
    WarList,           // war-list: war on the fortress proclaimed by its holder, or by a ninth club
    Facing,            // facing: a facing (17) past the eight directions
    OffMap,            // off-map: a tile the map does not have, or one no one walks on
    WalkStep,          // walk-step: a position report farther than one report's walk from the last
    NotOpen,           // not-open: a window's service used without opening it (or paying its fee)
    NotInLevelRange,   // level-range: a room joined below or above its levels
    NoStake,           // no-stake: a game's choice or payout with nothing staked or no win ready
    NotServed,         // not-served: a request of a service the world does not keep
    TooMuch,           // too-much: a sum past what a purse or store can hold
    NoUse,             // no-use: an item used that has no use (a player may try any)
    NoPrize,           // no-prize: a roulette's item that no prize names (a player may try any)
    NoLure,            // no-lure: a cast's slot holds no lure (one with none chosen names slot 0)
    NoCommand,         // no-command: a chat command the world keeps none of (the player typed it)
    NoGift,            // no-gift: an item dropped on a player as a gift, which the world takes none of
    NoPosture,         // no-posture: the held-down posture (the Insert key), which the world keeps none of
    Recipe,            // recipe: a mix of materials other than its recipe's, or in other counts
    SlotNamedTwice,    // slot-twice: one bag slot named twice where each item counts once (a mend)
    NoGuardian,        // no-guardian: a club's guardian moved by a player whose club keeps none, or to a
                       // post past its fourth
    InGame,            // in-game: a game of gambambo asked of or by a player who plays one already
};
const char* HallRuleWord(CHallRule rule);

class CHallFeature {
public:
    enum class Taken { No, Yes, CutShort };

    virtual ~CHallFeature() = default;
    // The world file's keywords this feature reads.
    virtual std::vector<std::string> Keywords() const { return {}; }
    // Checks one of its lines when the world file is read; false with the
    // reason (the file is then refused with the line's number).
    virtual bool CheckLine(const CWorldLine& line, std::string* reason) const {
        (void)line;
        (void)reason;
        return true;
    }
    // The hall is made: the feature reads its lines (hall.World().lines).
    virtual void Start(CServerHall& hall) { (void)hall; }
    // The character entered the field (after the map change and its own
    // character went out) and its map is ready (after the others went out).
    virtual void EnterField(CServerHall& hall, CHallClient& c) {
        (void)hall;
        (void)c;
    }
    virtual void MapReady(CServerHall& hall, CHallClient& c) {
        (void)hall;
        (void)c;
    }
    // The field came back after a stage the client dropped every character
    // for, its own included (a visual event): what the client kept in its
    // own character is told again, as it stands now. MapReady runs anew when
    // the client reports its map ready, so only what EnterField told belongs
    // here.
    virtual void FieldBack(CServerHall& hall, CHallClient& c) {
        (void)hall;
        (void)c;
    }
    // The feature's own rules of a request, checked for every request before
    // any feature takes it (after the state rules of server_rules.h): what
    // the request names must be there (a learned skill, points to spend).
    // False when refused (logged with hall.Refuse); name is the request's
    // log name ("5/6/3").
    virtual bool Admit(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body,
                       const std::string& name) {
        (void)hall;
        (void)c;
        (void)code;
        (void)body;
        (void)name;
        return true;
    }
    // Whether the player is taken up by what this feature keeps (a visual
    // event, a waiting room): then the rule that refuses what needs the
    // player free, and what the player does ("plays a visual event").
    virtual bool Engaged(const CHallClient& c, CHallRule* rule, std::string* what) const {
        (void)c;
        (void)rule;
        (void)what;
        return false;
    }
    // What this feature holds the player in that a window of the client
    // stands for ("room", "event", "fight-club-wait"), empty for nothing: the
    // hall logs each change ("c2 holds room").
    virtual std::string HeldIn(const CHallClient& c) const {
        CHallRule rule = CHallRule::InEvent;
        std::string what;
        if (!Engaged(c, &rule, &what)) return {};
        return rule == CHallRule::InRoom ? "room" : rule == CHallRule::InEvent ? "event" : HallRuleWord(rule);
    }
    // Whether the player is a member or applicant of a club this feature keeps.
    virtual bool InClub(const CHallClient& c) const {
        (void)c;
        return false;
    }
    // The members of the player's club (the player among them), none when
    // this feature keeps no club of his.
    virtual std::vector<CHallClubMember> ClubMembersOf(CServerHall& hall, const CHallClient& c) {
        (void)hall;
        (void)c;
        return {};
    }
    // The club others see over the named character (a member, not an
    // applicant): its name, his title in it and its mark; false when this
    // feature keeps no club of his.
    virtual bool ClubMarkOf(const std::string& name, CHallClubMark* mark) const {
        (void)name;
        (void)mark;
        return false;
    }
    // The named members of the player's club enter the fight club's queue
    // (waiting) or leave it: the members online are told each one's change.
    virtual void SetClubWaiting(CServerHall& hall, const CHallClient& c,
                                const std::vector<std::string>& names, bool waiting) {
        (void)hall;
        (void)c;
        (void)names;
        (void)waiting;
    }
    // A request; body starts after the code. Yes: taken (the feature logged
    // it with hall.LogRequest); No: not this feature's (the body is read
    // again from its start by the next); CutShort: the request was too short.
    virtual Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) {
        (void)hall;
        (void)c;
        (void)code;
        (void)body;
        return Taken::No;
    }
    // Something that decides the player's reach moved: his walk report was
    // taken or a warp set him down (he stands on c.x, c.y now), or a walker
    // stepped on his loop or left the field. A deal or window that needs its
    // partner or keeper within reach ends here, as its cancel does, once he
    // is out of it.
    virtual void AskReach(CServerHall& hall, CHallClient& c) {
        (void)hall;
        (void)c;
    }
    // Where a character this feature plays itself stands (a server's
    // player): false when it plays none of the id.
    virtual bool CharacterAt(uint32_t id, uint16_t* x, uint16_t* y) const {
        (void)id;
        (void)x;
        (void)y;
        return false;
    }
    // Every tick of the server's clock (milliseconds from any start).
    virtual void Tick(CServerHall& hall, uint32_t nowMs) {
        (void)hall;
        (void)nowMs;
    }
    // The character of the name was deleted: what the feature keeps of it
    // goes with it, and a new character of that name starts afresh.
    virtual void Deleted(const std::string& name) { (void)name; }
    // The client hung up.
    virtual void Closed(CServerHall& hall, CHallClient& c) {
        (void)hall;
        (void)c;
    }
};

// The NPC at which each client has a service's window open (the roulette's,
// the equipment abilities'): from the service's opening until the NPC's
// close (5/129, which the hall logs: the feature only watches it) or the
// client's leaving. A step of the service is taken only while it is open
// at the NPC it names.
class CHallNpcWindows {
public:
    explicit CHallNpcWindows(std::string what) : m_what(std::move(what)) {}
    void Open(const CHallClient& c, uint32_t npcId) { m_at[c.id] = npcId; }
    void Forget(const CHallClient& c) { m_at.erase(c.id); }
    // Whether the request (after its code: the NPC id and the function) is
    // the NPC's close; the window open at that NPC closes with it.
    bool Closes(const CHallClient& c, uint32_t npcId, uint8_t function, bool read) {
        constexpr uint8_t kNpcClose = 129;
        if (!read || function != kNpcClose) return false;
        if (auto open = m_at.find(c.id); open != m_at.end() && open->second == npcId) m_at.erase(open);
        return true;
    }
    // The window is open at the NPC; else refused (not-open).
    bool Check(CServerHall& hall, const CHallClient& c, uint32_t npcId, const std::string& name) const;

private:
    std::string m_what;  // "the roulette", for the log
    std::map<int, uint32_t> m_at;
};

// Every feature the server serves, in the order the hall asks them.
std::vector<std::unique_ptr<CHallFeature>> MakeHallFeatures();
