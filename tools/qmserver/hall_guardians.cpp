/*
 * Keeps the clubs' guardians and lets a club's members move theirs between fixed posts. Start
 * reads them from the world's lines and numbers them, MapReady shows them all to a client whose
 * map is ready, and Request moves one and tells everyone in the field. The tile in m_guardians is
 * the shared state: a move writes it, so MapReady and CharacterAt give the new place from then on.
 */
#include "tools/qmserver/hall_guardians.h"

#include <string>
#include <utility>
#include <vector>

#include "net/handlers/object_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"
#include "world/chars/char_events.h"

namespace {

constexpr uint8_t kRequestGuardian = 77, kMoveSubCode = 0;
// A guardian's resource must lie from the first of these up to, but not including, the second.
constexpr uint32_t kFirstMonster = 2100000, kFirstNpc = 2200000;
constexpr size_t kPosts = 4;
constexpr char kKeyword[] = "club-guardian";

struct Guardian {
    uint32_t id = 0, resourceId = 0;
    std::string name, club;
    uint16_t x = 0, y = 0;
    // Players count the posts from 1 and this array from 0.
    std::pair<uint16_t, uint16_t> posts[kPosts];
};

// RESOURCE NAME X Y and the four posts' X Y, then the club; false when the
// line is not one.
bool ReadGuardian(const CWorldLine& line, Guardian* g) {
    // Twelve words come before the club: resource, name, the standing tile's two and the posts'
    // eight. A line therefore needs at least thirteen.
    constexpr size_t kWords = 2 + 2 + 2 * kPosts;
    if (line.args.size() <= kWords || line.args[1].size() > CServerWorld::MAX_NAME) return false;
    if (!ReadServerNumber(line.args[0], kFirstNpc - 1, &g->resourceId) || g->resourceId < kFirstMonster)
        return false;
    g->name = line.args[1];
    // The standing tile takes places 0 and 1, and post k takes 2 + 2k and 3 + 2k, so the last post
    // (k = 3) ends at 8 and 9.
    uint32_t tiles[2 + 2 * kPosts] = {};
    for (size_t n = 0; n < std::size(tiles); ++n)
        if (!ReadServerNumber(line.args[2 + n], 0xFFFF, &tiles[n])) return false;
    g->x = uint16_t(tiles[0]);
    g->y = uint16_t(tiles[1]);
    for (size_t k = 0; k < kPosts; ++k)
        g->posts[k] = {uint16_t(tiles[2 + 2 * k]), uint16_t(tiles[3 + 2 * k])};
    // The club is the rest of the line, so its name may have several words.
    g->club = RestAfter(line.rest, int(kWords));
    return !g->club.empty();
}

class CGuardiansFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {kKeyword}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        Guardian g;
        if (!ReadGuardian(line, &g))
            *reason =
                "a club's guardian is 'club-guardian RESOURCE NAME X Y X1 Y1 X2 Y2 X3 Y3 X4 Y4 CLUB' (a "
                "monster resource, 2100000-2199999)";
        // The result is read off the reason, so the caller must pass it in empty.
        return reason->empty();
    }

    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf(kKeyword)) {
            Guardian g;
            if (!ReadGuardian(*line, &g)) continue;
            // The count before the insertion makes the ids run without gaps: 800000, 800001 and so
            // on. A line that is skipped uses none up.
            g.id = HALL_FIRST_GUARDIAN_ID + uint32_t(m_guardians.size());
            m_guardians.push_back(std::move(g));
        }
    }

    void MapReady(CServerHall& hall, CHallClient& c) override {
        // With no guardians no message goes out at all.
        if (m_guardians.empty()) return;
        std::vector<CViewCharacter> shown;
        for (const Guardian& g : m_guardians) {
            CViewCharacter object;
            object.kind = CViewCharacter::KIND_MONSTER;
            object.id = g.id;
            object.resourceId = g.resourceId;
            object.tileX = g.x;
            object.tileY = g.y;
            object.name = g.name;
            object.club = g.club;
            shown.push_back(object);
        }
        hall.Send(c, WriteObjectsInView(shown, c.version));
    }

    // Gives the tile a guardian was last sent to, even if clients still show it walking. When the
    // id is not a guardian's, x and y are left untouched.
    bool CharacterAt(uint32_t id, uint16_t* x, uint16_t* y) const override {
        for (const Guardian& g : m_guardians)
            if (g.id == id) {
                *x = g.x;
                *y = g.y;
                return true;
            }
        return false;
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != kRequestGuardian) return Taken::No;
        const uint8_t sub = body.GetByte();
        // Read before the sub-code is judged, so a body without a post is cut short whatever its
        // sub-code.
        const uint8_t post = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = std::to_string(code) + "/" + std::to_string(sub);
        if (sub != kMoveSubCode) {
            hall.Refuse(c, name, CHallRule::NotServed,
                        "sub-code " + std::to_string(sub) + " of a guardian's move");
            return Taken::Yes;
        }
        const std::string club = hall.ClubNameOf(c.name);
        Guardian* g = nullptr;
        // The loop does not stop at a match, so of several guardians with one club the last in
        // file order is moved.
        for (Guardian& each : m_guardians)
            if (!club.empty() && each.club == club) g = &each;
        if (!g) {
            hall.Refuse(c, name, CHallRule::NoGuardian,
                        club.empty() ? c.name + " is of no club" : "the club " + club + " keeps no guardian");
            return Taken::Yes;
        }
        // Guards the index below: post 1 is posts[0] and post 4 is posts[3], while 0 would fall
        // before the array.
        if (post < 1 || post > kPosts) {
            hall.Refuse(
                c, name, CHallRule::NoGuardian,
                g->name + " has no post " + std::to_string(post) + " (1-" + std::to_string(kPosts) + ")");
            return Taken::Yes;
        }
        // The tile is set at once, not when the walk ends, so a client arriving meanwhile is shown
        // the guardian at its new post.
        g->x = g->posts[post - 1].first;
        g->y = g->posts[post - 1].second;
        hall.LogRequest(c, name,
                        "moves " + g->name + " to post " + std::to_string(post) + " at " +
                            std::to_string(g->x) + "," + std::to_string(g->y));
        CCharMoveOrder order;
        order.m_charId = g->id;
        order.m_speed = CServerHall::WALK_SPEED;
        order.m_tileX = g->x;
        order.m_tileY = g->y;
        const std::vector<uint8_t> message = WriteMoveOrder(order);
        // The same bytes go to each client in the field, so the order is written once.
        for (CHallClient* other : hall.ClientsInField()) hall.Send(*other, message);
        return Taken::Yes;
    }

private:
    std::vector<Guardian> m_guardians;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeGuardiansFeature() {
    return std::make_unique<CGuardiansFeature>();
}
