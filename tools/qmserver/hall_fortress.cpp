/*
 * Keeps the fortress boards and the lists of clubs at war on them. Start joins the world's club,
 * member, walker and fortress lines into maps, with each fortress stored under its walker's id.
 * Admit listens to the players' requests for services and remembers the fortress walker each asked
 * last, and Request uses that memory to pick the fortress it answers for. Board and List only read
 * a fortress, while Proclaim changes its war list. That list is shared by all players and lives in
 * memory, so a change shows in the next answer to anyone.
 */
#include "tools/qmserver/hall_fortress.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/club_messages.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestFortress = 72, kFortressRequestNpc = 5, kFortressAskServices = 0;
constexpr uint8_t kAskBoard = 0, kProclaim = 1, kAskList = 2;
// Message 35's forms and the board's kinds.
constexpr uint8_t kFormBoard = 0, kFormList = 2;
constexpr uint8_t kKindNameOnly = 0, kKindOneClub = 1;
// Caps both the war lines read at the start and the clubs that proclaim later. The refusal in
// Proclaim spells the number out in its text, so the two must change together.
constexpr size_t kMostProclaimed = 8;
constexpr uint8_t kMaster = 1;

struct Club {
    std::string name;
    uint32_t emblem = 0;
};

// The holder's line: the club, the item it keeps and its six figures.
struct Holder {
    uint32_t club = 0, item = 0;
    uint32_t members = 0, wins = 0, level = 0, points = 0, rank = 0, ranks = 0;
};

// A holder's line after its walker.
bool ReadHolder(const CWorldLine& line, Holder* out) {
    // Fields and limits pair up by position and follow the order of the words after the walker.
    // "fortress-holder Guard 3 2 40 5 7 1200 1 9" reads as club 3, item 2, 40 members, 5 wins,
    // level 7, 1200 points, rank 1 of 9.
    uint32_t* fields[] = {&out->club,  &out->item,   &out->members, &out->wins,
                          &out->level, &out->points, &out->rank,    &out->ranks};
    // The limits keep the figures within the bytes, and the one word for the points, that Board
    // narrows them to.
    const uint32_t limits[] = {255, 3, 255, 255, 255, 65535, 255, 255};
    if (line.args.size() != std::size(fields) + 1) return false;
    // A bad word stops the reading with the earlier fields already written, so the holder counts
    // only when the result is true.
    for (size_t n = 0; n < std::size(fields); ++n)
        if (!ReadServerNumber(line.args[n + 1], limits[n], fields[n])) return false;
    // The limits let 0 through, but no club has that number here, so it is turned down last.
    return out->club != 0;
}

struct Fortress {
    // Stays empty when only a holder or war line named the walker; Start removes such entries.
    std::string name;
    bool hasHolder = false;
    Holder holder;
    std::vector<uint32_t> proclaimed;  // club numbers, in the order they proclaimed
};

class CFortressFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override {
        return {"fortress", "fortress-holder", "fortress-war"};
    }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t number = 0;
        Holder holder;
        // Only the form of a line is checked. Whether its walker or club exists is not, so Start
        // has to cope with names and numbers it cannot find.
        if (line.keyword == "fortress" && line.args.size() >= 2) return true;
        if (line.keyword == "fortress-holder" && ReadHolder(line, &holder)) return true;
        if (line.keyword == "fortress-war" && line.args.size() == 2 &&
            ReadServerNumber(line.args[1], 255, &number) && number != 0)
            return true;
        *reason = line.keyword == "fortress" ? "fortress WALKER NAME..."
                  : line.keyword == "fortress-war"
                      ? "fortress-war WALKER NUMBER (a club, 1-255)"
                      : "fortress-holder WALKER NUMBER ITEM MEMBERS WINS LEVEL POINTS RANK RANKS (item 0-3, "
                        "points up to 65535, the rest up to 255)";
        return false;
    }
    void Start(CServerHall& hall) override {
        const CServerWorld& world = hall.World();
        // The club and member lines are not among this feature's keywords, so their word counts
        // are tested here before any word is picked out.
        for (const CWorldLine* line : world.LinesOf("club")) {
            uint32_t number = 0, emblem = 0;
            if (line->args.size() >= 5 && ReadServerNumber(line->args[0], 255, &number) &&
                ReadServerNumber(line->args[3], 0xFFFFFFFF, &emblem))
                m_clubs[number] = Club{RestAfter(line->rest, 4), emblem};
        }
        for (const CWorldLine* line : world.LinesOf("member")) {
            uint32_t number = 0;
            // The player's name is the sixth word of a member line. A later line for the same name
            // replaces the earlier club.
            if (line->args.size() >= 6 && ReadServerNumber(line->args[0], 255, &number))
                m_clubOf[line->args[5]] = number;
        }
        // Each fortress's walker by his id.
        std::map<std::string, uint32_t> walkerIds;
        // An id is the walker's place in the world's list added to FIRST_WALKER_ID, so the third
        // walker has FIRST_WALKER_ID + 2. When walkers share a name, emplace keeps the first.
        for (size_t n = 0; n < world.walkers.size(); ++n)
            walkerIds.emplace(world.walkers[n].name, CServerHall::FIRST_WALKER_ID + uint32_t(n));
        // Gives null for a walker the world does not have, and the line is then dropped. For a
        // known walker the entry is made on first use, whichever kind of line asks for it.
        auto fortressOf = [&](const CWorldLine& line) -> Fortress* {
            const auto walker = walkerIds.find(line.args[0]);
            return walker == walkerIds.end() ? nullptr : &m_fortresses[walker->second];
        };
        for (const CWorldLine* line : world.LinesOf("fortress"))
            if (Fortress* fortress = fortressOf(*line)) fortress->name = RestAfter(line->rest, 1);
        // When the reading fails the holder may be half filled, but hasHolder is then false and
        // both Board and Proclaim test it first.
        for (const CWorldLine* line : world.LinesOf("fortress-holder"))
            if (Fortress* fortress = fortressOf(*line))
                fortress->hasHolder = ReadHolder(*line, &fortress->holder);
        // War lines past the eighth for a fortress are passed over, and the first eight stay in
        // file order.
        for (const CWorldLine* line : world.LinesOf("fortress-war")) {
            uint32_t number = 0;
            Fortress* fortress = fortressOf(*line);
            if (fortress && ReadServerNumber(line->args[1], 255, &number) &&
                fortress->proclaimed.size() < kMostProclaimed)
                fortress->proclaimed.push_back(number);
        }
        // Has to follow all three loops, since a holder or war line may have made an entry no
        // fortress line named. Taking the iterator erase returns keeps the walk valid.
        for (auto it = m_fortresses.begin(); it != m_fortresses.end();)
            it = it->second.name.empty() ? m_fortresses.erase(it) : std::next(it);
    }
    // Only the client's choice of board goes; a war his club proclaimed stays listed.
    void Closed(CServerHall&, CHallClient& c) override { m_asked.erase(c.id); }

    // Whose services the player asks for (the menus answer it): the board is
    // then his fortress's.
    bool Admit(CServerHall&, CHallClient& c, uint8_t code, CPacketReader& body, const std::string&) override {
        // Returns true on every path: this only listens and holds no request back.
        if (code != kFortressRequestNpc) return true;
        const uint32_t npc = body.GetDword();
        const uint8_t function = body.GetByte();
        // Asking a walker who keeps no fortress leaves the earlier choice in place. The test also
        // ensures that a remembered id is a key of m_fortresses.
        if (!body.Failed() && function == kFortressAskServices && m_fortresses.count(npc))
            m_asked[c.id] = npc;
        return true;
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != kRequestFortress) return Taken::No;
        const uint8_t sub = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "72/" + std::to_string(sub);
        const auto asked = m_asked.find(c.id);
        // A client who has asked no fortress walker gets the one with the lowest id, the earliest
        // in the world's list of walkers. Fortresses are not removed after Start, so a remembered
        // id is still found and the end is reached only when there are none.
        const auto it = asked != m_asked.end() ? m_fortresses.find(asked->second) : m_fortresses.begin();
        if (it == m_fortresses.end()) {
            hall.Refuse(c, name, CHallRule::NotServed, "the world has no fortress");
            return Taken::Yes;
        }
        Fortress& fortress = it->second;
        switch (sub) {
            case kAskBoard:
                hall.LogRequest(c, name, "shows the board of " + fortress.name);
                hall.Send(c, Board(fortress));
                break;
            case kAskList:
                hall.LogRequest(c, name,
                                "shows " + std::to_string(fortress.proclaimed.size()) + " clubs at war on " +
                                    fortress.name);
                hall.Send(c, List(fortress));
                break;
            case kProclaim:
                Proclaim(hall, c, name, fortress);
                break;
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "the fortress board has no request " + name);
                break;
        }
        return Taken::Yes;
    }

private:
    // An unknown number gives an empty name, so List still writes one text per club and its count
    // stays right.
    std::string ClubName(uint32_t number) const {
        const auto club = m_clubs.find(number);
        return club == m_clubs.end() ? std::string() : club->second.name;
    }

    std::vector<uint8_t> Board(const Fortress& fortress) const {
        CMessageWriter m(SERVER_FORTRESS);
        m.PutByte(kFormBoard)
            .PutByte(fortress.hasHolder ? kKindOneClub : kKindNameOnly)
            .PutText(fortress.name);
        // The board of a fortress without a holder ends after its name.
        if (!fortress.hasHolder) return m.Take();
        const Holder& holder = fortress.holder;
        const auto club = m_clubs.find(holder.club);
        // A holder whose number has no club line is sent with an empty name, the byte 1 and emblem
        // 0. The figures follow all the same, so the record keeps its layout.
        const bool known = club != m_clubs.end();
        m.PutText(known ? club->second.name : std::string())
            .PutByte(known ? 0 : 1)  // 0: a club holds it
            .PutByte(uint8_t(holder.members))
            .PutByte(uint8_t(holder.wins))
            .PutDword(known ? club->second.emblem : 0)
            .PutByte(uint8_t(holder.level))
            .PutByte(uint8_t(holder.item))
            .PutWord(uint16_t(holder.points))
            .PutByte(uint8_t(holder.rank))
            .PutByte(uint8_t(holder.ranks));
        return m.Take();
    }

    std::vector<uint8_t> List(const Fortress& fortress) const {
        CMessageWriter m(SERVER_FORTRESS);
        m.PutByte(kFormList).PutByte(0).PutByte(uint8_t(fortress.proclaimed.size()));
        for (uint32_t number : fortress.proclaimed) m.PutText(ClubName(number));
        return m.Take();
    }

    // Works as a switch: the same request lists a club or takes it off. It sends neither board nor
    // list itself.
    void Proclaim(CServerHall& hall, CHallClient& c, const std::string& name, Fortress& fortress) {
        std::vector<uint32_t>& proclaimed = fortress.proclaimed;
        const std::string& where = fortress.name;
        // Stays 0, which is not the master's grade, when the hall's list of members lacks the
        // speaker.
        uint8_t grade = 0;
        for (const CHallClubMember& member : hall.ClubMembersOf(c))
            if (member.name == c.name) grade = member.grade;
        const auto own = m_clubOf.find(c.name);
        // The club comes from the world's member lines and the grade from the hall, and both must
        // pass. This test goes first so that the later messages can name the club.
        if (own == m_clubOf.end() || !m_clubs.count(own->second)) {
            hall.Refuse(c, name, CHallRule::NoSuchClub, c.name + "'s club is not one of the world's");
            return;
        }
        const uint32_t club = own->second;
        if (grade != kMaster) {
            hall.Refuse(c, name, CHallRule::NoClubRank, c.name + " is not the master of " + ClubName(club));
            return;
        }
        // Looked up before the holder and the full list are tested, so a listed club can withdraw
        // even when eight are listed. From 3, 5, 7 a request by club 5 leaves 3, 7, and another
        // gives 3, 7, 5: it loses its place.
        const auto listed = std::find(proclaimed.begin(), proclaimed.end(), club);
        if (listed != proclaimed.end()) {
            proclaimed.erase(listed);
            hall.LogRequest(c, name, ClubName(club) + " withdraws from the war on " + where);
            return;
        }
        if (fortress.hasHolder && fortress.holder.club == club) {
            hall.Refuse(c, name, CHallRule::WarList, ClubName(club) + " holds " + where);
            return;
        }
        // With seven listed the eighth still gets in; with eight the next club is refused until
        // one withdraws.
        if (proclaimed.size() >= kMostProclaimed) {
            hall.Refuse(c, name, CHallRule::WarList, "8 clubs have proclaimed war on " + where);
            return;
        }
        proclaimed.push_back(club);
        hall.LogRequest(c, name, ClubName(club) + " proclaims war on " + where);
    }

    std::map<uint32_t, Club> m_clubs;
    std::map<std::string, uint32_t> m_clubOf;   // a member's club, by his name
    std::map<uint32_t, Fortress> m_fortresses;  // by their walker's id
    std::map<int, uint32_t> m_asked;            // the fortress walker each client asked last
};

}  // namespace

std::unique_ptr<CHallFeature> MakeFortressFeature() {
    return std::make_unique<CFortressFeature>();
}
