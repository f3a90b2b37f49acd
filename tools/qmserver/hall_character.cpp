// The character: what it wears, its potions, its stats and points, its
// quick slots.
//
// On entering (once its map is ready) a character gets the items it wears
// (message 55 each), its whole status block (message 8: its stats and
// money) and the quick slots it set the last time (message 22): a new
// character those of the world's "wears" and "status" lines, one that
// entered before its own as it left them, kept while the server runs; a character's first entry has those of
// the world's "quick_slot SLOT ID" lines (SLOT 0-15, or 16 the current skill; ID an item id, or a skill id of
// 3,000,000 and up).
//
// Requests taken:
//   48 [u8 8][u16 from][u16 to][u16 count]: count of the bag's item in slot
//     `from` joins the same item in slot `to` (a merge), or, from a slot to
//     itself, leaves it for the first free slot (a split); the slots go out
//     again (message 15, or 16 for an emptied one);
//   28 [u8 slot]...: a bag item of a "gear" line is worn (the slot empties,
//     message 16; the place's former item comes back into the bag, message
//     15; the new one is worn, message 55); a "potion" is used: one fewer
//     (15 or 16) and the life it restores (message 8);
//   31 [u8 place]: the item worn there comes off (message 56) into the bag (15);
//   10 [u8 stat 1-7][u8 count]: a point on the stat (message 8);
//   54: the level goes up, with five points (message 8);
//   6 [u8 kind][u8 slot][u32 id]: the quick slot is kept for the next entry;
//   30 [u8 flags]: the pair items shown, noted.
//
// The load a character carries (the status block's 0x04 group) follows its
// bag: an item a "goods" line gives a weight weighs that much a piece, and
// whenever what the bag holds weighs more or less than before (bought, sold,
// dropped, picked up, stored, used, made) the load moves by the difference
// and the group goes out again (message 8), logged as "load L of M".
#include "tools/qmserver/hall_character.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/handlers/char_handlers.h"
#include "net/handlers/item_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestQuickSlot = 6, kRequestStatPoint = 10, kRequestUseItem = 28, kRequestShowFlags = 30,
                  kRequestTakeOff = 31, kRequestInventory = 48, kRequestLevelUp = 54;
constexpr uint8_t kInventoryMove = 8;
constexpr uint32_t kPlaces = 13, kStats = 7, kLevelUpPoints = 5;
// Quick slots 0-15, and 16 the current skill.
constexpr uint32_t kQuickSlots = 16;

struct Worn {
    uint32_t itemId = 0;
    std::string name;
};

class CCharacterFeature : public CHallFeature, public IHallPurse {
public:
    explicit CCharacterFeature(IHallBags* bags) : m_bags(bags) {}

    std::vector<std::string> Keywords() const override { return {"gear", "wears", "potion", "quick_slot"}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t v = 0;
        if (line.keyword == "quick_slot") {
            if (line.args.size() == 2 && ReadServerNumber(line.args[0], kQuickSlots, &v) &&
                ReadServerNumber(line.args[1], UINT32_MAX, &v) && v != 0)
                return true;
            *reason = "'quick_slot SLOT ID' (slot 0-16, a non-zero item or skill id)";
            return false;
        }
        const bool ok = line.args.size() >= 2 && ReadServerNumber(line.args[0], UINT32_MAX, &v) &&
                        (line.keyword == "wears" || ReadServerNumber(line.args[1], 0xFFFF, &v)) &&
                        (line.keyword != "gear" || (v >= 1 && v <= kPlaces));
        if (!ok) *reason = "'gear ITEM_ID PLACE' (1-13), 'wears ITEM_ID NAME' or 'potion ITEM_ID AMOUNT'";
        return ok;
    }

    void Start(CServerHall& hall) override {
        const CServerWorld& world = hall.World();
        for (const CWorldLine* line : world.LinesOf("gear")) {
            uint32_t id = 0, place = 0;
            ReadServerNumber(line->args[0], UINT32_MAX, &id);
            ReadServerNumber(line->args[1], kPlaces, &place);
            m_gear[id] = place;
        }
        for (const CWorldLine* line : world.LinesOf("potion")) {
            uint32_t id = 0, amount = 0;
            ReadServerNumber(line->args[0], UINT32_MAX, &id);
            ReadServerNumber(line->args[1], 0xFFFF, &amount);
            m_potions[id] = amount;
        }
        for (const CWorldLine* line : world.LinesOf("wears")) {
            uint32_t id = 0;
            ReadServerNumber(line->args[0], UINT32_MAX, &id);
            m_startWorn.push_back({id, RestAfter(line->rest, 1)});
        }
        for (const CWorldLine* line : world.LinesOf("quick_slot")) {
            uint32_t slot = 0, id = 0;
            ReadServerNumber(line->args[0], kQuickSlots, &slot);
            ReadServerNumber(line->args[1], UINT32_MAX, &id);
            m_startQuickSlots[uint8_t(slot)] = id;
        }
        // goods WALKER ITEM_ID PRICE WEIGHT NAME...: the first weight given counts.
        for (const CWorldLine* line : world.LinesOf("goods")) {
            uint32_t id = 0, weight = 0;
            if (line->args.size() >= 4 && ReadServerNumber(line->args[1], UINT32_MAX, &id) &&
                ReadServerNumber(line->args[3], 0xFFFF, &weight))
                m_weights.try_emplace(id, weight);
        }
        m_startStatus.m_flags = 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40;
        for (const CWorldLine* line : world.LinesOf("status")) {
            std::vector<uint32_t> values;
            for (size_t i = 1; i < line->args.size(); ++i) {
                uint32_t value = 0;
                ReadServerNumber(line->args[i], UINT32_MAX, &value);
                values.push_back(value);
            }
            ApplyStatusLine(m_startStatus, line->args[0], values);
            m_lifeGiven = m_lifeGiven || line->args[0] == "life";
        }
    }

    // A new character gets the world's status, gear and quick slots on its
    // first entry; one that entered before keeps what it has, across map
    // changes and log-ins, as long as the server runs (a deleted one's go
    // with it). Each map ready tells them as they stand.
    void EnterField(CServerHall&, CHallClient& c) override {
        auto [it, isNew] = m_states.try_emplace(c.name);
        State& s = it->second;
        if (isNew) {
            s.status = m_startStatus;
            for (const Worn& worn : m_startWorn)
                if (auto place = m_gear.find(worn.itemId); place != m_gear.end())
                    s.worn[place->second] = worn;
        }
        m_quickSlots.try_emplace(c.name, m_startQuickSlots);
        // The world's load is what the bag it starts with weighs.
        if (isNew) s.bagWeight = BagWeight(c);
        // A character whose life is 0 (the world gives it so) enters dead.
        c.dead = m_lifeGiven && s.status.m_group02[0] == 0;
    }
    void Deleted(const std::string& name) override {
        m_states.erase(name);
        m_quickSlots.erase(name);
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        const State& s = m_states[c.name];
        for (const auto& [place, worn] : s.worn)
            hall.Send(c, WriteCharItem(worn.itemId, worn.itemId, worn.name));
        hall.Send(c, WriteStatusBlock(s.status));
        std::vector<std::pair<uint8_t, uint32_t>> entries;
        for (const auto& [slot, value] : m_quickSlots[c.name]) entries.emplace_back(slot, value);
        if (!entries.empty()) hall.Send(c, WriteValueList(entries));
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        switch (code) {
            case kRequestInventory: {
                if (body.GetByte() != kInventoryMove) return Taken::No;
                const uint16_t from = body.GetWord(), to = body.GetWord(), count = body.GetWord();
                if (body.Failed()) return Taken::CutShort;
                MoveItems(hall, c, from, to, count);
                return Taken::Yes;
            }
            case kRequestUseItem: {
                const uint8_t slot = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                UseItem(hall, c, slot);
                return Taken::Yes;
            }
            case kRequestTakeOff: {
                const uint8_t place = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                TakeOff(hall, c, place);
                return Taken::Yes;
            }
            case kRequestStatPoint: {
                const uint8_t stat = body.GetByte(), count = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                RaiseStat(hall, c, stat, count);
                return Taken::Yes;
            }
            case kRequestLevelUp: {
                CStatusBlockFields& status = m_states[c.name].status;
                // The experience (current, next) must reach the next level's.
                if (status.m_group08[0] < status.m_group08[1]) {
                    hall.Refuse(c, "54", CHallRule::NoExperience,
                                "experience " + std::to_string(status.m_group08[0]) + " of " +
                                    std::to_string(status.m_group08[1]) + " for the next level");
                    return Taken::Yes;
                }
                status.m_group08[0] -= status.m_group08[1];
                status.m_group10Byte = uint8_t(std::min(status.m_group10Byte + 1, 255));
                status.m_group10Words[kStats] = uint16_t(status.m_group10Words[kStats] + kLevelUpPoints);
                status.m_group40Words[0] = 0;
                hall.LogRequest(c, "54", "level " + std::to_string(status.m_group10Byte));
                hall.Send(c, WriteStatusBlock(status));
                return Taken::Yes;
            }
            case kRequestQuickSlot: {
                const uint8_t kind = body.GetByte(), slot = body.GetByte();
                const uint32_t id = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                if (slot > kQuickSlots) {
                    hall.Refuse(c, "6", CHallRule::SlotOutOfRange,
                                "quick slot " + std::to_string(slot) + " is past the last, " +
                                    std::to_string(kQuickSlots));
                    return Taken::Yes;
                }
                std::map<uint8_t, uint32_t>& slots = m_quickSlots[c.name];
                if (kind == 0)
                    slots.erase(slot);
                else
                    slots[slot] = id;
                hall.LogRequest(c, "6",
                                "quick slot " + std::to_string(slot) + " = " + std::to_string(kind ? id : 0));
                return Taken::Yes;
            }
            case kRequestShowFlags: {
                const uint8_t flags = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, "30", "shows pair items " + std::to_string(flags));
                return Taken::Yes;
            }
            default:
                return Taken::No;
        }
    }

    uint8_t LevelOf(const CHallClient& c) override {
        auto it = m_states.find(c.name);
        return it == m_states.end() ? 0 : it->second.status.m_group10Byte;
    }
    uint32_t MoneyOf(const CHallClient& c) override {
        auto it = m_states.find(c.name);
        return it == m_states.end() ? 0 : it->second.status.m_group40[1];
    }
    void SetMoney(CServerHall& hall, CHallClient& c, uint32_t money) override {
        m_states[c.name].status.m_group40[1] = money;
        SendMoneyGroup(hall, c);
    }
    uint32_t StoredMoneyOf(const CHallClient& c) override {
        auto it = m_states.find(c.name);
        return it == m_states.end() ? 0 : it->second.status.m_group40[0];
    }
    void SetStoredMoney(CServerHall& hall, CHallClient& c, uint32_t money) override {
        m_states[c.name].status.m_group40[0] = money;
        SendMoneyGroup(hall, c);
    }
    void SendMoneyGroup(CServerHall& hall, CHallClient& c) {
        CStatusBlockFields group = m_states[c.name].status;
        group.m_flags = 0x40;
        hall.Send(c, WriteStatusBlock(group));
    }

    void Tick(CServerHall& hall, uint32_t) override {
        for (CHallClient* c : hall.ClientsInField()) {
            auto it = m_states.find(c->name);
            if (it == m_states.end()) continue;
            State& s = it->second;
            const uint64_t weight = BagWeight(*c);
            if (weight == s.bagWeight) continue;
            uint32_t& load = s.status.m_group04[2];
            const int64_t moved = int64_t(load) + int64_t(weight) - int64_t(s.bagWeight);
            load = uint32_t(std::clamp<int64_t>(moved, 0, UINT32_MAX));
            s.bagWeight = weight;
            CStatusBlockFields group = s.status;
            group.m_flags = 0x04;
            hall.Log(*c, "load " + std::to_string(load) + " of " + std::to_string(s.status.m_group04[3]));
            hall.Send(*c, WriteStatusBlock(group));
        }
    }

private:
    struct State {
        CStatusBlockFields status;
        std::map<uint32_t, Worn> worn;  // by place
        uint64_t bagWeight = 0;         // what the bag weighed when the load was last told
    };

    uint64_t BagWeight(const CHallClient& c) {
        uint64_t weight = 0;
        for (const auto& [slot, item] : m_bags->BagOf(c))
            if (auto w = m_weights.find(item.itemId); w != m_weights.end())
                weight += uint64_t(w->second) * item.count;
        return weight;
    }

    void MoveItems(CServerHall& hall, CHallClient& c, uint16_t from, uint16_t to, uint16_t count) {
        CHallBag& bag = m_bags->BagOf(c);
        // The split's amount box offers 0 to the whole stack: none splits
        // nothing off, and the slot is told again as it stands.
        if (from == to && count == 0 && CheckBagSlot(hall, c, bag, "48/8", from)) {
            hall.LogRequest(c, "48/8", "splits none of slot " + std::to_string(from));
            m_bags->SendSlot(hall, c, from);
            return;
        }
        if (!CheckBagSlot(hall, c, bag, "48/8", from, count)) return;
        if (to >= HALL_BAG_SLOTS) {
            hall.Refuse(c, "48/8", CHallRule::SlotOutOfRange,
                        "bag slot " + std::to_string(to) + " is past the last");
            return;
        }
        auto source = bag.find(from);
        uint32_t target = to;
        if (from == to) {
            // A split of the whole stack moves it to the first free slot.
            const int32_t free = m_bags->FreeSlot(c);
            if (free < 0) {
                hall.Refuse(c, "48/8", CHallRule::BagFull,
                            "no free bag slot to split slot " + std::to_string(from));
                return;
            }
            target = uint32_t(free);
            bag[target] = CHallBagItem{source->second.itemId, source->second.name, 0};
        }
        auto dest = bag.find(target);
        // An empty bag slot takes the items as a stack of its own (a store's split).
        if (dest == bag.end() && target < HALL_BAG_SLOTS)
            dest = bag.emplace(target, CHallBagItem{source->second.itemId, source->second.name, 0}).first;
        if (dest->second.itemId != source->second.itemId) {
            hall.Refuse(c, "48/8", CHallRule::SlotHoldsOther,
                        "bag slot " + std::to_string(to) + " holds " + dest->second.name + ", not " +
                            source->second.name);
            return;
        }
        if (uint32_t(dest->second.count) + count > 0xFFFF) {
            hall.Refuse(
                c, "48/8", CHallRule::BagFull,
                "bag slot " + std::to_string(to) + " has no room for " + std::to_string(count) + " more");
            return;
        }
        dest->second.count = uint16_t(dest->second.count + count);
        source->second.count = uint16_t(source->second.count - count);
        hall.LogRequest(c, "48/8",
                        "moves " + std::to_string(count) + " " + source->second.name + " from slot " +
                            std::to_string(from) + " to " + std::to_string(target));
        if (source->second.count == 0) bag.erase(source);
        m_bags->SendSlot(hall, c, from);
        m_bags->SendSlot(hall, c, target);
    }

    void UseItem(CServerHall& hall, CHallClient& c, uint8_t slot) {
        CHallBag& bag = m_bags->BagOf(c);
        if (!CheckBagSlot(hall, c, bag, "28", slot)) return;
        auto it = bag.find(slot);
        if (auto gear = m_gear.find(it->second.itemId); gear != m_gear.end()) {
            Wear(hall, c, slot, gear->second);
            return;
        }
        auto potion = m_potions.find(it->second.itemId);
        // A double click uses whatever the bag holds: one on an item the
        // world gives no use (a herb, a carrot) is the player's, not a fault.
        if (potion == m_potions.end()) {
            hall.Refuse(
                c, "28", CHallRule::NoUse,
                "bag slot " + std::to_string(slot) + " holds " + it->second.name + ", which has no use");
            return;
        }
        CStatusBlockFields& status = m_states[c.name].status;
        status.m_group02[0] = std::min(status.m_group02[0] + potion->second, status.m_group02[1]);
        hall.LogRequest(c, "28",
                        "uses " + it->second.name + " from slot " + std::to_string(slot) + ": life " +
                            std::to_string(status.m_group02[0]) + ", " +
                            std::to_string(it->second.count - 1) + " left");
        if (--it->second.count == 0) bag.erase(it);
        m_bags->SendSlot(hall, c, slot);
        hall.Send(c, WriteStatusBlock(status));
    }

    void Wear(CServerHall& hall, CHallClient& c, uint8_t slot, uint32_t place) {
        CHallBag& bag = m_bags->BagOf(c);
        State& s = m_states[c.name];
        const CHallBagItem item = bag[slot];
        bag.erase(slot);
        m_bags->SendSlot(hall, c, slot);
        hall.LogRequest(c, "28", "wears " + item.name + " at place " + std::to_string(place));
        if (auto old = s.worn.find(place); old != s.worn.end()) {
            bag[slot] = CHallBagItem{old->second.itemId, old->second.name, 1};
            m_bags->SendSlot(hall, c, slot);
        }
        s.worn[place] = Worn{item.itemId, item.name};
        hall.Send(c, WriteCharItem(item.itemId, item.itemId, item.name));
    }

    void TakeOff(CServerHall& hall, CHallClient& c, uint8_t place) {
        State& s = m_states[c.name];
        auto worn = s.worn.find(place);
        const int32_t free = m_bags->FreeSlot(c);
        if (place < 1 || place > kPlaces) {
            hall.Refuse(c, "31", CHallRule::SlotOutOfRange,
                        "equipment place " + std::to_string(place) + " is not 1-" + std::to_string(kPlaces));
            return;
        }
        if (worn == s.worn.end()) {
            hall.Refuse(c, "31", CHallRule::SlotEmpty, "nothing is worn at place " + std::to_string(place));
            return;
        }
        if (free < 0) {
            hall.Refuse(c, "31", CHallRule::BagFull, "no free bag slot for " + worn->second.name);
            return;
        }
        hall.LogRequest(c, "31", "takes off " + worn->second.name + " into slot " + std::to_string(free));
        m_bags->BagOf(c)[uint32_t(free)] = CHallBagItem{worn->second.itemId, worn->second.name, 1};
        s.worn.erase(worn);
        hall.Send(c, WriteItemValue(SERVER_ITEM_VALUE_56, place));
        m_bags->SendSlot(hall, c, uint32_t(free));
    }

    void RaiseStat(CServerHall& hall, CHallClient& c, uint8_t stat, uint8_t count) {
        CStatusBlockFields& status = m_states[c.name].status;
        uint16_t& points = status.m_group10Words[kStats];
        const std::string what = "stat " + std::to_string(stat);
        if (stat < 1 || stat > kStats) {
            hall.Refuse(c, "10", CHallRule::SlotOutOfRange, what + " is not 1-" + std::to_string(kStats));
            return;
        }
        if (count == 0) {
            hall.Refuse(c, "10", CHallRule::AmountBelowOne, "a raise of 0 for " + what);
            return;
        }
        if (points < count) {
            hall.Refuse(c, "10", CHallRule::NoPoints,
                        std::to_string(points) + " points left for a raise of " + std::to_string(count) +
                            " of " + what);
            return;
        }
        points = uint16_t(points - count);
        status.m_group10Words[stat - 1] = uint16_t(status.m_group10Words[stat - 1] + count);
        status.m_group20Words[stat - 1] = uint16_t(status.m_group20Words[stat - 1] + count);
        hall.LogRequest(
            c, "10",
            "stat " + std::to_string(stat) + " to " + std::to_string(status.m_group20Words[stat - 1]));
        hall.Send(c, WriteStatusBlock(status));
    }

    IHallBags* m_bags;
    std::map<uint32_t, uint32_t> m_gear;     // item id -> place
    std::map<uint32_t, uint32_t> m_potions;  // item id -> life restored
    std::map<uint32_t, uint32_t> m_weights;  // item id -> weight of one, from the goods lines
    std::vector<Worn> m_startWorn;
    std::map<uint8_t, uint32_t> m_startQuickSlots;  // the quick_slot lines
    CStatusBlockFields m_startStatus;
    bool m_lifeGiven = false;                                         // a status line gives the life
    std::map<std::string, State> m_states;                            // by character
    std::map<std::string, std::map<uint8_t, uint32_t>> m_quickSlots;  // by character, kept between entries
};

}  // namespace

std::unique_ptr<CHallFeature> MakeCharacterFeature(IHallBags* bags) {
    return std::make_unique<CCharacterFeature>(bags);
}

bool CheckPay(CServerHall& hall, const CHallClient& c, const std::string& name, uint64_t price,
              uint64_t money) {
    if (price <= money) return true;
    return hall.Refuse(
        c, name, CHallRule::CannotPay,
        "a price of " + std::to_string(price) + " where the purse holds " + std::to_string(money));
}

IHallPurse* HallPurseOf(CHallFeature* feature) {
    return dynamic_cast<IHallPurse*>(feature);
}
