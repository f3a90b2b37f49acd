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
// How long an evolution plays before the pet stands a stage up.
constexpr uint32_t kEvolveMs = 3000;
constexpr size_t kPetNameBytes = 16;  // the pet window's name box holds 16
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
    // The egg's time runs on the server's clock from the first tick after it
    // went in; its end is told once (34/0/3 with 0).
    bool counting = false, ended = false;
    uint32_t endAt = 0;
    uint16_t gauges[2] = {0, 5000};
    uint16_t third = 0;
};

struct Keeper {
    // Without a pet until an egg hatches one (`pets egg SECONDS`).
    bool hasPet = true;
    Pet pet;
    Incubator incubator;
    // An evolution asked for: its end is set on the next tick, and told when
    // the server's clock reaches it (0: none runs).
    bool evolving = false;
    uint32_t evolveAt = 0;
};

void PutList(CMessageWriter& m, const std::vector<uint32_t>& ids) {
    const size_t n = std::min<size_t>(ids.size(), 255);
    m.PutByte(uint8_t(n));
    for (size_t i = 0; i < n; ++i) m.PutDword(ids[i]);
}

std::vector<uint8_t> PetRecord(const Keeper& k) {
    CMessageWriter m(kMessagePet);
    m.PutByte(kPetWindow).PutByte(0);
    // No pet: the kind's text is empty and nothing follows it.
    if (!k.hasPet) return m.PutText(std::string()).Take();
    const Pet& p = k.pet;
    m.PutText(std::to_string(p.kind)).PutText(p.name);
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
    // What feeds each gauge, as the incubator names it (the client shows the
    // names while its gauge is pointed at): pet food on either.
    PutList(m, {kPetFood});
    PutList(m, {kPetFood});
    return m.Take();
}

class PetsFeature : public CHallFeature, public IHallPetNames {
public:
    explicit PetsFeature(IHallBags* bags) : m_bags(bags) {}
    bool NamePet(CServerHall& hall, CHallClient& c, const std::string& name) override {
        if (!m_on || name.empty() || name.size() > kPetNameBytes) return false;
        Keeper& k = KeeperOf(c);
        if (!k.hasPet) return false;
        k.pet.name = name;
        hall.Log(c, "the pet is named " + name);
        hall.Send(c, PetRecord(k));
        return true;
    }
    std::vector<std::string> Keywords() const override { return {"pets", "pet-beside"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t seconds = 0;
        if (line.keyword == "pet-beside") {
            if (line.args.empty()) return true;
            *reason = line.keyword + " (no words after it)";
            return false;
        }
        if (line.args.empty() || (line.args.size() == 2 && line.args[0] == "egg" &&
                                  ReadServerNumber(line.args[1], 3600, &seconds) && seconds > 0))
            return true;
        *reason = "pets [egg SECONDS] (an egg's time, 1-3600 seconds, for characters without a pet)";
        return false;
    }
    void Start(CServerHall& hall) override {
        const auto lines = hall.World().LinesOf("pets");
        m_on = !lines.empty();
        m_beside = m_on && !hall.World().LinesOf("pet-beside").empty();
        for (const CWorldLine* line : lines)
            if (line->args.size() == 2) {
                ReadServerNumber(line->args[1], 3600, &m_eggSeconds);
                m_startWithPet = false;
            }
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        if (!m_on) return;
        // The pet stands on the tile south-east of its keeper each time the map is
        // ready: a map change leaves the keeper alone on the new map.
        if (m_beside && KeeperOf(c).hasPet) {
            CViewCharacter pet;
            pet.kind = CViewCharacter::KIND_PET;
            pet.id = kFirstPetId + uint32_t(c.id);
            pet.resourceId = KeeperOf(c).pet.kind;
            pet.tileX = uint16_t(c.x + 1);
            pet.tileY = uint16_t(c.y + 1);
            pet.direction = c.direction;
            pet.name = KeeperOf(c).pet.name;
            hall.Log(
                c, "the pet " + pet.name + " stands beside " + c.name + ": object " + std::to_string(pet.id));
            hall.Send(c, WriteObjectsInView({pet}, c.version));
        }
        // Told once a log-in: the first map ready after entering.
        if (!m_told.insert(c.id).second) return;
        hall.Send(c, PetRecord(KeeperOf(c)));
    }
    void Tick(CServerHall& hall, uint32_t nowMs) override {
        for (auto& [name, keeper] : m_keepers) {
            if (keeper.evolving) {
                keeper.evolving = false;
                keeper.evolveAt = nowMs + kEvolveMs;
            } else if (keeper.evolveAt && int32_t(nowMs - keeper.evolveAt) >= 0) {
                // The evolution is over: the pet a stage up, its record told.
                keeper.evolveAt = 0;
                Pet& pet = keeper.pet;
                pet.stage += 1;
                pet.experience = 0;
                pet.next *= 2;
                if (CHallClient* c = hall.FindClient(name)) hall.Send(*c, PetRecord(keeper));
            }
            Incubator& i = keeper.incubator;
            if (i.egg == 0 || i.ended) continue;
            if (!i.counting) {
                i.counting = true;
                i.endAt = nowMs + i.seconds * 1000;
            }
            const int32_t left = int32_t(i.endAt - nowMs);
            i.seconds = left <= 0 ? 0 : (uint32_t(left) + 999) / 1000;
            if (i.seconds > 0) continue;
            // The egg's time is over: the client hatches it if its own count
            // has not (it counts only while the incubator is open).
            i.ended = true;
            if (CHallClient* c = hall.FindClient(name))
                hall.Send(*c, CMessageWriter(kMessagePet).PutByte(kIncubator).PutByte(3).PutDword(0).Take());
        }
    }
    void Deleted(const std::string& name) override { m_keepers.erase(name); }
    void Closed(CServerHall&, CHallClient& c) override { m_told.erase(c.id); }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != kRequestPet) return Taken::No;
        const uint8_t window = body.GetByte(), sub = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        // The client asks for the pet's record on every entry: in a world
        // without pets the answer is that there is none.
        if (!m_on && window == kPetWindow && sub == 0) {
            hall.LogRequest(c, "69/1/0", "pet record: no pet in this world");
            Keeper none;
            none.hasPet = false;
            hall.Send(c, PetRecord(none));
            return Taken::Yes;
        }
        if (!m_on) return Taken::No;
        Keeper& k = KeeperOf(c);
        const std::string name = "69/" + std::to_string(window) + "/" + std::to_string(sub);
        if (window == kPetWindow) return PetRequest(hall, c, k, sub, name, body);
        if (window == kIncubator) return IncubatorRequest(hall, c, k.incubator, sub, name, body);
        return Taken::No;
    }

private:
    Keeper& KeeperOf(const CHallClient& c) {
        auto [it, made] = m_keepers.try_emplace(c.name);
        if (made) it->second.hasPet = m_startWithPet;
        return it->second;
    }

    Taken PetRequest(CServerHall& hall, CHallClient& c, Keeper& k, uint8_t sub, const std::string& name,
                     CPacketReader& body) {
        Pet& pet = k.pet;
        Incubator& incubator = k.incubator;
        // Only the record and the hatch ask nothing of a pet.
        if (!k.hasPet && sub != 0 && sub != 4) {
            hall.Refuse(c, name, CHallRule::NothingThere, "the character has no pet");
            return Taken::Yes;
        }
        switch (sub) {
            case 0:
                hall.LogRequest(c, name, "pet record");
                hall.Send(c, PetRecord(k));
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
                // Pip eats pet food only; anything else stays in the bag, and
                // the pet window says why.
                if (food->itemId != kPetFood) {
                    const std::string warning = pet.name + " does not eat that.";
                    hall.LogRequest(c, name,
                                    "slot " + std::to_string(slot) + ", " + food->name + ": " + warning);
                    hall.Send(
                        c,
                        CMessageWriter(kMessagePet).PutByte(kPetWindow).PutByte(4).PutText(warning).Take());
                    return Taken::Yes;
                }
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
                hall.Send(c, PetRecord(k));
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
                hall.Send(c, PetRecord(k));
                return Taken::Yes;
            }
            case 4:
                // The hatch follows the egg's time, on the client's own count
                // of whole seconds: a second's difference of the two clocks
                // is let pass.
                if (incubator.egg == 0) {
                    hall.Refuse(c, name, CHallRule::NothingThere, "no egg in the incubator");
                    return Taken::Yes;
                }
                if (incubator.seconds > 1) {
                    hall.Refuse(c, name, CHallRule::OutOfOrder,
                                "the egg has " + std::to_string(incubator.seconds) + " seconds left");
                    return Taken::Yes;
                }
                hall.LogRequest(c, name, "hatched");
                pet = Pet{};
                k.hasPet = true;
                incubator = Incubator{};
                hall.Send(c, CMessageWriter(kMessagePet).PutByte(kIncubator).PutByte(1).Take());
                hall.Send(c, PetRecord(k));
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
                // The rule under which the pet window offers the evolution.
                if (pet.experience == 0 || pet.experience != pet.next || pet.intimacy < 8000 ||
                    pet.learned.size() != pet.stage || pet.stage >= 4 || k.evolving || k.evolveAt) {
                    hall.Refuse(c, name, CHallRule::OutOfOrder, "Pip is not ready to evolve");
                    return Taken::Yes;
                }
                hall.LogRequest(c, name, "evolves");
                hall.Send(c, CMessageWriter(kMessagePet)
                                 .PutByte(kPetWindow)
                                 .PutByte(3)
                                 .PutText(std::to_string(pet.kind))
                                 .Take());
                // Over on the next tick's clock plus its time (Tick).
                k.evolving = true;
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
        const std::string what = "slot " + std::to_string(slot) + " action " + std::to_string(action);
        // The incubator keeps what goes in: a piece of the bag slot's stack
        // (the egg, or what feeds a gauge) leaves the bag. What it cannot
        // take stays there, and the incubator says why (34/0/4).
        uint32_t itemId = kEgg;
        CHallBagItem* item = nullptr;
        if (m_bags) {
            item = CheckBagSlot(hall, c, m_bags->BagOf(c), name, slot);
            if (!item) return Taken::Yes;
            itemId = item->itemId;
        }
        const bool egg = itemId == kEgg;
        const char* warning = nullptr;
        if (incubator.egg == 0 && !egg)
            warning = "Put an egg in the incubator first.";
        else if (incubator.egg != 0 && egg)
            warning = "The incubator holds an egg already.";
        else if (incubator.egg != 0 && incubator.gauges[action ? 1 : 0] >= 10000)
            warning = "That gauge is full.";
        if (warning) {
            hall.LogRequest(c, name, what + ": " + warning);
            hall.Send(c, CMessageWriter(kMessagePet).PutByte(kIncubator).PutByte(4).PutText(warning).Take());
            return Taken::Yes;
        }
        if (item) {
            CHallBag& bag = m_bags->BagOf(c);
            if (--item->count == 0) bag.erase(slot);
            m_bags->SendSlot(hall, c, slot);
        }
        hall.LogRequest(c, name, what);
        if (incubator.egg == 0) {
            incubator = Incubator{};
            incubator.egg = itemId;
            incubator.seconds = m_eggSeconds;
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
    bool m_startWithPet = true;
    uint32_t m_eggSeconds = kEggSeconds;
    // The pet and the incubator of each character, kept across log-ins as
    // long as the server runs; the clients told of the pet on this log-in.
    std::map<std::string, Keeper> m_keepers;
    std::set<int> m_told;
};

}  // namespace

std::unique_ptr<CHallFeature> MakePetsFeature(IHallBags* bags) {
    return std::make_unique<PetsFeature>(bags);
}

IHallPetNames* HallPetNamesOf(CHallFeature* feature) {
    return dynamic_cast<PetsFeature*>(feature);
}
