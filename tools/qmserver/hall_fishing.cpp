/*
 * Runs fishing over one pond that every client shares. Start fills the pond and the set of lures
 * from the world's lines, and Request then works by sub-code. A cast that passes CheckLure puts
 * the client's id into m_casting, and a strike needs that id and uses it up, so one cast brings at
 * most one fish. Strike puts the fish into the player's bag through IHallBags, shows the changed
 * slot and then sends the result. Giving up, ending and disconnecting drop the id as well.
 */
#include "tools/qmserver/hall_fishing.h"

#include <set>
#include <string>
#include <vector>

#include "net/handlers/pastime_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestPastime = 78, kCategoryFishing = 2;
// Tiles stop at 65535 because the cast's answer carries them as 16-bit numbers.
constexpr uint32_t kMaxId = 0xFFFFFFFEu, kMaxTile = 65535;

struct Pond {
    uint32_t seconds = 0, fish = 0, x = 0, y = 0;
    std::string name;
};

// Serves both as the check of a line and as its reader. The name is appended to, so the pond
// passed in must be a fresh one. A false return can leave it partly filled, which is why callers
// read into a local first.
bool ReadPond(const CWorldLine& line, Pond* pond) {
    const std::vector<std::string>& a = line.args;
    if (a.size() < 5 || !ReadServerNumber(a[0], 255, &pond->seconds) ||
        !ReadServerNumber(a[1], kMaxId, &pond->fish) || pond->fish == 0 ||
        !ReadServerNumber(a[2], kMaxTile, &pond->x) || !ReadServerNumber(a[3], kMaxTile, &pond->y))
        return false;
    // The words from the fifth on are joined with single spaces: "fishing 5 300 10 20 Big Carp"
    // gives the name "Big Carp". The length limit below counts the joined name, spaces included.
    for (size_t n = 4; n < a.size(); ++n) pond->name += (pond->name.empty() ? "" : " ") + a[n];
    return pond->name.size() <= CServerWorld::MAX_NAME;
}

class CFishingFeature : public CHallFeature {
public:
    explicit CFishingFeature(IHallBags* bags) : m_bags(bags) {}

    std::vector<std::string> Keywords() const override { return {"fishing", "lure"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.keyword == "lure") {
            uint32_t id = 0;
            if (line.args.size() == 1 && ReadServerNumber(line.args[0], kMaxId, &id) && id != 0) return true;
            *reason = "lure ITEM_ID (an item id of 1 or more)";
            return false;
        }
        Pond pond;
        if (ReadPond(line, &pond)) return true;
        *reason =
            "fishing SECONDS FISH_ITEM_ID TILE_X TILE_Y NAME (seconds 0-255, a name of at most 20 bytes)";
        return false;
    }
    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("fishing")) {
            Pond pond;
            // With several `fishing` lines the last one that reads well is the pond, since each
            // replaces the one before.
            if (ReadPond(*line, &pond)) m_pond = pond;
            m_stocked = true;
        }
        for (const CWorldLine* line : hall.World().LinesOf("lure")) {
            uint32_t id = 0;
            if (ReadServerNumber(line->args[0], kMaxId, &id)) m_lures.insert(id);
        }
    }
    // Without this a later client given the same id could strike without having cast.
    void Closed(CServerHall&, CHallClient& c) override { m_casting.erase(c.id); }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        // The category byte is read only once the code matches, so a request with another code
        // passes through with its body untouched.
        if (code != kRequestPastime || body.GetByte() != kCategoryFishing) return Taken::No;
        const uint8_t sub = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "78/2/" + std::to_string(sub);
        switch (sub) {
            case 0:
                hall.LogRequest(c, name, "starts fishing");
                hall.Send(c, WriteFishingShow(1));
                return Taken::Yes;
            case 1: {
                const uint8_t slot = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                if (!m_stocked) {
                    hall.Refuse(c, name, CHallRule::NothingThere,
                                "casts with slot " + std::to_string(slot) + ": no water here");
                    hall.Send(c, WriteFishingCast(false, 0, 0, 0));
                    return Taken::Yes;
                }
                // CheckLure has already made the refusal with its reason, so only the failed cast
                // is left to send to the client.
                if (!CheckLure(hall, c, name, slot)) {
                    hall.Send(c, WriteFishingCast(false, 0, 0, 0));
                    return Taken::Yes;
                }
                hall.LogRequest(c, name,
                                "casts with slot " + std::to_string(slot) + ": the float at " +
                                    std::to_string(m_pond.x) + "," + std::to_string(m_pond.y));
                // A set holds the id once, so casting again before a strike does not earn a second
                // fish.
                m_casting.insert(c.id);
                // The narrowing loses nothing: ReadPond keeps the seconds within 255 and the tiles
                // within 65535.
                hall.Send(c, WriteFishingCast(true, uint8_t(m_pond.seconds), uint16_t(m_pond.x),
                                              uint16_t(m_pond.y)));
                return Taken::Yes;
            }
            case 2: {
                const uint8_t value = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                // The cast is taken back before the value is looked at, so giving up and striking
                // both end it. A second strike after one cast finds no id and is refused.
                const bool cast = m_casting.erase(c.id) > 0;
                // Giving up is logged whether or not a line was out; only a strike needs the cast.
                // Any value other than 0 counts as a strike.
                if (value == 0) {
                    hall.LogRequest(c, name, "gives up");
                    return Taken::Yes;
                }
                if (!cast) {
                    hall.Refuse(c, name, CHallRule::NothingThere, "strikes with no line out");
                    return Taken::Yes;
                }
                Strike(hall, c, name);
                return Taken::Yes;
            }
            case 5:
                m_casting.erase(c.id);
                hall.LogRequest(c, name, "ends fishing");
                return Taken::Yes;
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "fishing has no request " + name);
                return Taken::Yes;
        }
    }

private:
    // The cast's slot holds a lure: an item, and one of the world's lures
    // when it names any. A cast with no lure chosen names slot 0, whatever
    // it holds: an empty slot or another item is the player's doing, not a
    // fault of the client. False when refused.
    bool CheckLure(CServerHall& hall, const CHallClient& c, const std::string& name, uint8_t slot) {
        // Without bags there is nothing to look into, so any slot passes.
        if (!m_bags) return true;
        CHallBag& bag = m_bags->BagOf(c);
        const std::string where = "bag slot " + std::to_string(slot);
        auto held = bag.find(slot);
        // Must come before CheckBagSlot, so that an empty slot inside the bag is refused as a
        // missing lure. A slot number beyond the bag skips this test and is left to CheckBagSlot,
        // whose null ends the cast.
        if (slot < HALL_BAG_SLOTS && (held == bag.end() || held->second.count == 0))
            return hall.Refuse(c, name, CHallRule::NoLure, where + " holds nothing, no lure");
        const CHallBagItem* item = CheckBagSlot(hall, c, bag, name, slot);
        if (!item) return false;
        // An empty set means the world names no lures, and then any item held will do.
        if (m_lures.empty() || m_lures.count(item->itemId)) return true;
        return hall.Refuse(c, name, CHallRule::NoLure, where + " holds " + item->name + ", no lure");
    }

    void Strike(CServerHall& hall, CHallClient& c, const std::string& name) {
        // A negative slot means the fish was not stored. The feature without bags gives -1 too and
        // takes the same way out as a full bag.
        const int32_t slot = m_bags ? PutIntoBag(m_bags->BagOf(c), m_pond.fish, m_pond.name, 1) : -1;
        if (slot < 0) {
            hall.Refuse(c, name, CHallRule::BagFull, "no room in the bag for " + m_pond.name);
            hall.Send(c, WriteFishingResult(2, 0));
            return;
        }
        hall.LogRequest(c, name, "strikes: " + m_pond.name + " into slot " + std::to_string(slot));
        // m_bags cannot be null here, since the slot is only 0 or more when PutIntoBag was called.
        m_bags->SendSlot(hall, c, uint32_t(slot));
        hall.Send(c, WriteFishingResult(0, m_pond.fish));
    }

    // Not owned, and may be null; when set it must outlive this feature.
    IHallBags* m_bags;
    Pond m_pond;
    bool m_stocked = false;
    // Ids of the clients with a line out, from an accepted cast until a strike, giving up, ending
    // or disconnecting.
    std::set<int> m_casting;
    std::set<uint32_t> m_lures;  // the world's lure item ids
};

}  // namespace

std::unique_ptr<CHallFeature> MakeFishingFeature(IHallBags* bags) {
    return std::make_unique<CFishingFeature>(bags);
}
