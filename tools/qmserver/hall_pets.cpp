#include "tools/qmserver/hall_pets.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/handlers/object_messages.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestPet = 69, kMessagePet = 34;
constexpr uint8_t kIncubator = 0, kPetWindow = 1;
constexpr uint32_t kPip = 2105400;
constexpr uint32_t kEgg = 1005400, kPetFood = 1005401;
constexpr uint32_t kEggSeconds = 65;
// The pets that stand beside their keepers in the field: the keeper's client
// number past this.
constexpr uint32_t kFirstPetId = 800000;
constexpr uint32_t kNuzzle = 3005400, kFetch = 3005401, kGuard = 3005402, kHowl = 3005404;

struct Pet {
    std::string name = "Pip";
    uint32_t kind = kPip, stage = 1, experience = 40, next = 100;
    uint16_t intimacy = 6500, value = 4, maximum = 9;
    uint32_t appearance = 0;
    std::vector<uint32_t> items{kPetFood}, learned{kNuzzle}, second{kHowl}, offered{kFetch, kGuard};
};

struct Incubator {
    uint32_t egg = 0, seconds = 0;
    uint16_t gauges[2] = {0, 5000};
    uint16_t third = 0;
};

struct Keeper {
    Pet pet;
    Incubator incubator;
};

void PutList(CMessageWriter& m, const std::vector<uint32_t>& ids) {
    const size_t n = std::min<size_t>(ids.size(), 255);
    m.PutByte(uint8_t(n));
    for (size_t i = 0; i < n; ++i) m.PutDword(ids[i]);
}

std::vector<uint8_t> PetRecord(const Pet& p) {
    CMessageWriter m(kMessagePet);
    m.PutByte(kPetWindow).PutByte(0).PutText(std::to_string(p.kind)).PutText(p.name);
    m.PutDword(p.stage).PutDword(p.experience).PutDword(p.next);
    m.PutWord(p.intimacy).PutWord(p.value).PutWord(p.maximum);
    m.PutByte(uint8_t(p.appearance >> 16)).PutByte(uint8_t(p.appearance >> 8)).PutByte(uint8_t(p.appearance));
    PutList(m, p.items);
    PutList(m, p.learned);
    PutList(m, p.second);
    return m.Take();
}

std::vector<uint8_t> PetGrowth(const Pet& p) {
    CMessageWriter m(kMessagePet);
    m.PutByte(kPetWindow).PutByte(1).PutDword(p.stage).PutDword(p.experience).PutDword(p.next);
    m.PutWord(p.intimacy).PutWord(p.value).PutWord(p.maximum);
    return m.Take();
}

std::vector<uint8_t> IncubatorRecord(const Incubator& i) {
    CMessageWriter m(kMessagePet);
    m.PutByte(kIncubator).PutByte(0);
    if (i.egg == 0) {
        m.PutText(std::string());
        return m.Take();
    }
    m.PutText(std::to_string(i.egg))
        .PutDword(i.seconds)
        .PutWord(i.gauges[0])
        .PutWord(i.gauges[1])
        .PutWord(i.third);
    m.PutByte(0).PutByte(0);
    return m.Take();
}

class PetsFeature : public CHallFeature {
public:
    explicit PetsFeature(IHallBags* bags) : m_bags(bags) {}
    std::vector<std::string> Keywords() const override { return {"pets", "pet-beside"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.args.empty()) return true;
        *reason = line.keyword + " (no words after it)";
        return false;
    }
    void Start(CServerHall& hall) override {
        m_on = !hall.World().LinesOf("pets").empty();
        m_beside = m_on && !hall.World().LinesOf("pet-beside").empty();
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        if (!m_on) return;
        // The pet stands on the tile south-east of its keeper each time the map is
        // ready: a map change leaves the keeper alone on the new map.
        if (m_beside) {
            CViewCharacter pet;
            pet.kind = CViewCharacter::KIND_PET;
            pet.id = kFirstPetId + uint32_t(c.id);
            pet.resourceId = m_keepers[c.name].pet.kind;
            pet.tileX = uint16_t(c.x + 1);
            pet.tileY = uint16_t(c.y + 1);
            pet.direction = c.direction;
            pet.name = m_keepers[c.name].pet.name;
            hall.Log(
                c, "the pet " + pet.name + " stands beside " + c.name + ": object " + std::to_string(pet.id));
            hall.Send(c, WriteObjectsInView({pet}, c.version));
        }
        // Told once a log-in: the first map ready after entering.
        if (!m_told.insert(c.id).second) return;
        hall.Send(c, PetRecord(m_keepers[c.name].pet));
    }
    void Deleted(const std::string& name) override { m_keepers.erase(name); }
    void Closed(CServerHall&, CHallClient& c) override { m_told.erase(c.id); }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (!m_on || code != kRequestPet) return Taken::No;
        const uint8_t window = body.GetByte(), sub = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        Keeper& k = m_keepers[c.name];
        const std::string name = "69/" + std::to_string(window) + "/" + std::to_string(sub);
        if (window == kPetWindow) return PetRequest(hall, c, k.pet, k.incubator, sub, name, body);
        if (window == kIncubator) return IncubatorRequest(hall, c, k.incubator, sub, name, body);
        return Taken::No;
    }

private:
    Taken PetRequest(CServerHall& hall, CHallClient& c, Pet& pet, Incubator& incubator, uint8_t sub,
                     const std::string& name, CPacketReader& body) {
        switch (sub) {
            case 0:
                hall.LogRequest(c, name, "pet record");
                hall.Send(c, PetRecord(pet));
                return Taken::Yes;
            case 1: {
                const uint8_t slot = body.GetByte();
                body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                // The food is one piece of the bag slot's stack.
                if (!m_bags) return Taken::Yes;
                CHallBag& bag = m_bags->BagOf(c);
                CHallBagItem* food = CheckBagSlot(hall, c, bag, name, slot);
                if (!food) return Taken::Yes;
                hall.LogRequest(c, name, "fed slot " + std::to_string(slot) + ", " + food->name);
                if (--food->count == 0) bag.erase(slot);
                m_bags->SendSlot(hall, c, slot);
                pet.intimacy = uint16_t(std::min<uint32_t>(pet.intimacy + 500u, 10000u));
                pet.experience = std::min(pet.experience + 100u, pet.next);
                hall.Send(c, PetGrowth(pet));
                return Taken::Yes;
            }
            case 2: {
                char text[256] = {};
                body.GetString(text);
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::string("named ") + text);
                pet.name = text;
                hall.Send(c, PetRecord(pet));
                return Taken::Yes;
            }
            case 3: {
                const uint32_t skill = body.GetDword();
                const uint8_t count = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, "learns " + std::to_string(skill) + " as " + std::to_string(count));
                auto offered = std::find(pet.offered.begin(), pet.offered.end(), skill);
                if (offered != pet.offered.end()) {
                    pet.learned.push_back(skill);
                    pet.offered.erase(offered);
                }
                hall.Send(c, PetRecord(pet));
                return Taken::Yes;
            }
            case 4:
                hall.LogRequest(c, name, "hatched");
                pet = Pet{};
                incubator = Incubator{};
                hall.Send(c, CMessageWriter(kMessagePet).PutByte(kIncubator).PutByte(1).Take());
                hall.Send(c, PetRecord(pet));
                return Taken::Yes;
            case 5: {
                hall.LogRequest(c, name, "skills to learn");
                CMessageWriter m(kMessagePet);
                m.PutByte(kPetWindow).PutByte(2);
                PutList(m, pet.offered);
                hall.Send(c, m.Take());
                return Taken::Yes;
            }
            case 6:
                hall.LogRequest(c, name, "evolves");
                pet.stage += 1;
                pet.experience = 0;
                pet.next *= 2;
                hall.Send(c, CMessageWriter(kMessagePet)
                                 .PutByte(kPetWindow)
                                 .PutByte(3)
                                 .PutText(std::to_string(pet.kind))
                                 .Take());
                hall.Send(c, PetRecord(pet));
                return Taken::Yes;
            default:
                hall.LogRequest(c, name);
                return Taken::Yes;
        }
    }

    Taken IncubatorRequest(CServerHall& hall, CHallClient& c, Incubator& incubator, uint8_t sub,
                           const std::string& name, CPacketReader& body) {
        if (sub == 0) {
            hall.LogRequest(c, name, "incubator");
            hall.Send(c, IncubatorRecord(incubator));
            return Taken::Yes;
        }
        if (sub != 1) {
            hall.LogRequest(c, name);
            return Taken::Yes;
        }
        const uint8_t slot = body.GetByte(), action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        // The incubator keeps what goes in: a piece of the bag slot's stack
        // (the egg, or what feeds a gauge) leaves the bag.
        uint32_t itemId = kEgg;
        if (m_bags) {
            CHallBag& bag = m_bags->BagOf(c);
            CHallBagItem* item = CheckBagSlot(hall, c, bag, name, slot);
            if (!item) return Taken::Yes;
            itemId = item->itemId;
            if (--item->count == 0) bag.erase(slot);
            m_bags->SendSlot(hall, c, slot);
        }
        hall.LogRequest(c, name, "slot " + std::to_string(slot) + " action " + std::to_string(action));
        if (incubator.egg == 0) {
            incubator.egg = itemId;
            incubator.seconds = kEggSeconds;
            hall.Send(c, IncubatorRecord(incubator));
            hall.Send(c, CMessageWriter(kMessagePet)
                             .PutByte(kIncubator)
                             .PutByte(3)
                             .PutDword(incubator.seconds)
                             .Take());
            return Taken::Yes;
        }
        uint16_t& gauge = incubator.gauges[action ? 1 : 0];
        gauge = uint16_t(std::min<uint32_t>(gauge + 1500u, 10000u));
        incubator.third = uint16_t(incubator.third + 1);
        hall.Send(c, CMessageWriter(kMessagePet)
                         .PutByte(kIncubator)
                         .PutByte(2)
                         .PutWord(incubator.gauges[0])
                         .PutWord(incubator.gauges[1])
                         .PutWord(incubator.third)
                         .Take());
        return Taken::Yes;
    }

    IHallBags* m_bags;
    bool m_on = false;
    bool m_beside = false;  // the pet stands beside its keeper in the field
    // The pet and the incubator of each character, kept across log-ins as
    // long as the server runs; the clients told of the pet on this log-in.
    std::map<std::string, Keeper> m_keepers;
    std::set<int> m_told;
};

}  // namespace

std::unique_ptr<CHallFeature> MakePetsFeature(IHallBags* bags) {
    return std::make_unique<PetsFeature>(bags);
}
