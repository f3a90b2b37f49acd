// The player's pet and the pet incubator. With the world file's line `pets`,
// each character has the pet Pip (monster 2105400) and is told of it once its
// map is first ready (34/1/0); with `pets egg SECONDS` it has none (an empty
// kind) until an egg hatches, and an egg's time is SECONDS. Pet requests (69, window byte 1): 0 the record
// (34/1/0), 1 feeding a piece of a bag slot's stack (the slot as it is
// now, 15 or 16, then 34/1/1: intimacy + 500, experience + 100, neither past
// its end; an empty slot refused; an item that is no pet food stays in the bag
// with the pet window's warning, 34/1/4), 2 a new name and 3 a skill learned (34/1/0), 4 the hatch (the
// emptied incubator 34/0/1 and the new pet Pip 34/1/0; refused without an
// egg, or with more than a second of its time left), 5 the skills it may learn (34/1/2), 6 the
// evolution (34/1/3 with the new kind at once, and 34/1/0 a stage up once the
// evolution is over, three seconds later on the server's clock; refused
// unless the pet is ready: its experience full, its bond at 8,000 or more,
// as many skills learned as its stage, and below stage 4). Incubator
// requests (69, window byte 0): 0 opening (34/0/0), 1 an item dropped (a
// piece of the bag slot's stack goes into the incubator: the slot as it is
// now, 15 or 16; an empty slot refused; an egg makes the egg of its item,
// 65 seconds from hatching: 34/0/0 and 34/0/3; after it any other item
// raises the gauge of the action byte by 1,500: 34/0/2; an item before the
// egg, a second egg or an item for a full gauge stays in the bag, and the
// incubator tells why: 34/0/4). The egg's time runs on the server's
// clock, which tells its end (34/0/3 with 0). Without a pet, what asks for
// one (1-3, 5, 6) is refused. Every request is logged as "69/W/S".
// The pet and the incubator are each character's, kept across log-ins while
// the server runs, and go with a deleted character.
#pragma once
#include <memory>
#include <string>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
std::unique_ptr<CHallFeature> MakePetsFeature(IHallBags* bags);

// The pet's name, for a feature that asks the player for one (the server's
// question "What do you call your pet?").
class IHallPetNames {
public:
    virtual ~IHallPetNames() = default;
    // Names the client's pet (1-16 bytes) and sends its record (34/1/0);
    // false, and nothing changes, without a pet or for another length.
    virtual bool NamePet(CServerHall& hall, CHallClient& c, const std::string& name) = 0;
};
IHallPetNames* HallPetNamesOf(CHallFeature* feature);
