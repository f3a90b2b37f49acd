// Items: what a character carries into the field, and items dropped on the
// ground and picked up again.
//
// World file:
//   item SLOT ITEM_ID COUNT NAME...   every new character enters the field
//                                     with this item in its bag (slot 0-64);
//                                     one that entered before keeps its bag
//                                     as it was, while the server runs
//
// Requests taken:
//   8 [u8 slot][u16 count][u16 x][u16 y]: count of the bag's item in the
//     slot is dropped on tile (x, y): every client in the field sees it lie
//     there (message 7, an item on the ground), and the slot is sent again:
//     a part that stays with its new count (message 15), else empty (16);
//   7 [u32 object id]: the item lying there is picked up: for the picker it
//     moves off the ground into the field's slots (message 90, with its tile),
//     from where it flies into the bag, for everyone else it leaves the view
//     (message 14); it comes into the picker's bag (message 15), in the first
//     free slot, and the picker is told what it got (message 10, chat kind
//     18: the item notices at the screen's bottom left).
// A client entering the field sees the items lying on the ground.
#include "tools/qmserver/hall_items.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/handlers/chat_messages.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/item_messages.h"
#include "net/handlers/object_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/server_hall.h"

namespace {

constexpr uint8_t kRequestPickUp = 7, kRequestDrop = 8;
constexpr uint8_t kChatKindGotItem = 18;
constexpr uint32_t kBagSlots = HALL_BAG_SLOTS;

using Item = CHallBagItem;

struct GroundItem {
    Item item;
    uint16_t x = 0, y = 0;
};

bool Number(const std::string& word, uint32_t max, uint32_t* value) {
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long v = std::stoull(word);
    if (v > max) return false;
    *value = uint32_t(v);
    return true;
}

class CItemsFeature : public CHallFeature, public IHallBags {
public:
    std::vector<std::string> Keywords() const override { return {"item"}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t v = 0;
        if (line.args.size() < 4 || !Number(line.args[0], kBagSlots - 1, &v) ||
            !Number(line.args[1], UINT32_MAX, &v) || !Number(line.args[2], UINT16_MAX, &v) || v == 0) {
            *reason = "an item is 'item SLOT ITEM_ID COUNT NAME' (slot 0-64, count 1-65535)";
            return false;
        }
        return true;
    }

    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("item")) {
            uint32_t slot = 0, id = 0, count = 0;
            Number(line->args[0], kBagSlots - 1, &slot);
            Number(line->args[1], UINT32_MAX, &id);
            Number(line->args[2], UINT16_MAX, &count);
            const std::string& rest = line->rest;
            // The name is what follows the three numbers.
            size_t at = 0;
            for (int word = 0; word < 3; ++word) {
                at = rest.find_first_not_of(" \t", at);
                at = rest.find_first_of(" \t", at);
            }
            at = rest.find_first_not_of(" \t", at);
            m_start[slot] = Item{id, at == std::string::npos ? "" : rest.substr(at), uint16_t(count)};
        }
    }

    // A new character's bag holds the world's items from its first entry;
    // one that entered before keeps its bag as it left it, across map
    // changes and log-ins, as long as the server runs (a deleted one's bag
    // goes with it). Each map ready tells the bag as it stands.
    void EnterField(CServerHall&, CHallClient& c) override { m_bags.try_emplace(c.name, m_start); }
    void Deleted(const std::string& name) override { m_bags.erase(name); }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        for (const auto& [slot, item] : m_bags[c.name]) SendBagSlot(hall, c, slot, item);
        std::vector<CViewGroundItem> lying;
        for (const auto& [id, ground] : m_ground) lying.push_back(View(id, ground));
        if (!lying.empty()) hall.Send(c, WriteGroundItemsInView(lying));
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kRequestDrop) {
            const uint8_t slot = body.GetByte();
            const uint16_t count = body.GetWord();
            const uint16_t x = body.GetWord(), y = body.GetWord();
            if (body.Failed()) return Taken::CutShort;
            Drop(hall, c, slot, count, x, y);
            return Taken::Yes;
        }
        if (code == kRequestPickUp) {
            const uint32_t objectId = body.GetDword();
            if (body.Failed()) return Taken::CutShort;
            PickUp(hall, c, objectId);
            return Taken::Yes;
        }
        return Taken::No;
    }

    CHallBag& BagOf(const CHallClient& c) override { return m_bags[c.name]; }
    void SendSlot(CServerHall& hall, CHallClient& c, uint32_t slot) override {
        const Bag& bag = m_bags[c.name];
        auto it = bag.find(slot);
        if (it == bag.end())
            hall.Send(c, WriteItemValue(SERVER_ITEM_VALUE_16, uint8_t(slot)));
        else
            SendBagSlot(hall, c, slot, it->second);
    }
    int32_t FreeSlot(const CHallClient& c) override { return FreeBagSlot(m_bags[c.name]); }

private:
    using Bag = CHallBag;

    static CViewGroundItem View(uint32_t objectId, const GroundItem& ground) {
        return CViewGroundItem{objectId, ground.item.itemId, ground.item.name,
                               ground.x, ground.y,           ground.item.count};
    }

    static void SendBagSlot(CServerHall& hall, CHallClient& c, uint32_t slot, const Item& item) {
        hall.Send(c, WriteInventoryItem(uint8_t(slot), item.itemId, 0, item.name, item.count));
    }

    void Drop(CServerHall& hall, CHallClient& c, uint8_t slot, uint16_t count, uint16_t x, uint16_t y) {
        Bag& bag = m_bags[c.name];
        if (!CheckBagSlot(hall, c, bag, "8", slot, count) || !hall.CheckReach(c, "8", "the tile", x, y))
            return;
        auto it = bag.find(slot);
        GroundItem ground{it->second, x, y};
        ground.item.count = count;
        const uint32_t objectId = hall.NewObjectId();
        hall.LogRequest(c, "8",
                        "drops " + std::to_string(count) + " " + ground.item.name + " from slot " +
                            std::to_string(slot) + " at " + std::to_string(x) + "," + std::to_string(y) +
                            ": object " + std::to_string(objectId));
        it->second.count = uint16_t(it->second.count - count);
        if (it->second.count == 0) bag.erase(it);
        // The slot as it is now: the rest of the stack, or empty (message 16).
        SendSlot(hall, c, slot);
        hall.ToAll(WriteGroundItemsInView({View(objectId, ground)}));
        m_ground[objectId] = ground;
    }

    void PickUp(CServerHall& hall, CHallClient& c, uint32_t objectId) {
        auto it = m_ground.find(objectId);
        Bag& bag = m_bags[c.name];
        uint32_t slot = 0;
        while (slot < kBagSlots && bag.count(slot)) ++slot;
        if (it == m_ground.end()) {
            hall.Refuse(c, "7", CHallRule::NothingThere,
                        "nothing to pick up as object " + std::to_string(objectId));
            return;
        }
        if (!hall.CheckReach(c, "7", "object " + std::to_string(objectId), it->second.x, it->second.y))
            return;
        if (slot == kBagSlots) {
            hall.Refuse(c, "7", CHallRule::BagFull,
                        "no free bag slot for object " + std::to_string(objectId));
            return;
        }
        const Item item = it->second.item;
        const uint16_t x = it->second.x, y = it->second.y;
        m_ground.erase(it);
        hall.LogRequest(c, "7",
                        "picks up object " + std::to_string(objectId) + ", " + item.name + " into slot " +
                            std::to_string(slot));
        hall.Send(c, WriteMapObjectMoves(objectId, x, y));
        hall.ToOthers(&c, WriteObjectLeaves(objectId));
        bag[slot] = item;
        SendBagSlot(hall, c, slot, item);
        SendGotNotice(hall, c, item);
    }

    static void SendGotNotice(CServerHall& hall, CHallClient& c, const Item& item) {
        hall.Send(c, WriteChatLine(kChatKindGotItem, 0, item.name + " x " + std::to_string(item.count)));
    }

    Bag m_start;
    std::map<std::string, Bag> m_bags;  // by character
    std::map<uint32_t, GroundItem> m_ground;
};

}  // namespace

int32_t FreeBagSlot(const CHallBag& bag) {
    for (uint32_t slot = 1; slot < HALL_BAG_SLOTS; ++slot)
        if (!bag.count(slot)) return int32_t(slot);
    return bag.count(0) ? -1 : 0;
}

int32_t PutIntoBag(CHallBag& bag, uint32_t itemId, const std::string& name, uint16_t count) {
    int32_t slot = -1;
    for (const auto& [s, held] : bag)
        if (held.itemId == itemId && uint32_t(held.count) + count <= UINT16_MAX) slot = int32_t(s);
    if (slot < 0) slot = FreeBagSlot(bag);
    if (slot < 0) return -1;
    CHallBagItem& held = bag[uint32_t(slot)];
    if (held.count == 0) held = CHallBagItem{itemId, name, 0};
    held.count = uint16_t(held.count + count);
    return slot;
}

std::unique_ptr<CHallFeature> MakeItemsFeature() {
    return std::make_unique<CItemsFeature>();
}

CHallBagItem* CheckBagSlot(CServerHall& hall, const CHallClient& c, CHallBag& bag, const std::string& name,
                           uint32_t slot, int64_t count, uint32_t itemId) {
    const std::string where = "bag slot " + std::to_string(slot);
    if (slot >= HALL_BAG_SLOTS) {
        hall.Refuse(c, name, CHallRule::SlotOutOfRange,
                    where + " is past the last, " + std::to_string(HALL_BAG_SLOTS - 1));
        return nullptr;
    }
    auto it = bag.find(slot);
    if (it == bag.end() || it->second.count == 0) {
        hall.Refuse(c, name, CHallRule::SlotEmpty, where + " holds nothing");
        return nullptr;
    }
    if (itemId != 0 && it->second.itemId != itemId) {
        hall.Refuse(
            c, name, CHallRule::SlotHoldsOther,
            where + " holds " + std::to_string(it->second.itemId) + ", not " + std::to_string(itemId));
        return nullptr;
    }
    if (count >= 0 && !CheckAmount(hall, c, name, uint64_t(count), it->second.count, where)) return nullptr;
    return &it->second;
}

bool CheckAmount(CServerHall& hall, const CHallClient& c, const std::string& name, uint64_t amount,
                 uint64_t held, const std::string& what) {
    if (amount == 0) return hall.Refuse(c, name, CHallRule::AmountBelowOne, "an amount of 0 from " + what);
    if (amount > held)
        return hall.Refuse(c, name, CHallRule::AmountAboveHeld,
                           std::to_string(amount) + " where " + what + " holds " + std::to_string(held));
    return true;
}

IHallBags* HallBagsOf(CHallFeature* feature) {
    return dynamic_cast<IHallBags*>(feature);
}
