// Items: what a character carries into the field (the world file's lines
//
//   item SLOT ITEM_ID COUNT NAME...     every new character enters the field
//                                       with the item in its bag (slot 0-64)
//
// ), items dropped on the ground (request 8) that every player sees lie there
// (message 7), and picked up again (request 7: message 14 to everyone, 15 to
// the picker). hall_items.cpp says more.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tools/qmserver/hall_feature.h"

// One bag slot's item.
struct CHallBagItem {
    uint32_t itemId = 0;
    std::string name;
    uint16_t count = 0;
};
using CHallBag = std::map<uint32_t, CHallBagItem>;  // by slot (0-64)
inline constexpr uint32_t HALL_BAG_SLOTS = 65;

// The bags, for the features that move items in and out of them.
class IHallBags {
public:
    virtual ~IHallBags() = default;
    // The client's bag (made empty when it has none).
    virtual CHallBag& BagOf(const CHallClient& c) = 0;
    // The slot as it is now goes to the client: message 15, or 16 when empty.
    virtual void SendSlot(CServerHall& hall, CHallClient& c, uint32_t slot) = 0;
    // The first free slot, or -1 when the bag is full.
    virtual int32_t FreeSlot(const CHallClient& c) = 0;
};

// The first free slot of the bag (1-64, then 0), or -1 when it is full.
int32_t FreeBagSlot(const CHallBag& bag);
// Puts count of an item into the bag: onto the last stack of its kind with
// room for them, else into the first free slot. The slot, or -1 when there is
// no room (the bag is left as it was).
int32_t PutIntoBag(CHallBag& bag, uint32_t itemId, const std::string& name, uint16_t count);

// The checks of a request naming a bag slot: the slot in range (0-64),
// holding an item, the item of itemId when one is named (not 0), and, when a
// count is named (not -1), a count of 1 up to the stack's. Null when refused
// (logged with the rule).
CHallBagItem* CheckBagSlot(CServerHall& hall, const CHallClient& c, CHallBag& bag, const std::string& name,
                           uint32_t slot, int64_t count = -1, uint32_t itemId = 0);
// An amount (a count or a sum of money) of 1 up to what is held of it (what:
// "the purse", "the stored stack", ...). False when refused.
bool CheckAmount(CServerHall& hall, const CHallClient& c, const std::string& name, uint64_t amount,
                 uint64_t held, const std::string& what);

std::unique_ptr<CHallFeature> MakeItemsFeature();
// The items feature's bags (null for another feature).
IHallBags* HallBagsOf(CHallFeature* feature);
