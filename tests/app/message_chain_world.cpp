// Server messages about the world: objects, the map's weather, data tables,
// map objects, through the running program (see message_chain.h).
#include <memory>
#include <string>
#include <vector>

#include "anim/darkness_overlay.h"
#include "data/char_resource_mgr.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/meta_tables.h"
#include "net/handlers/object_messages.h"
#include "net/handlers/scene_messages.h"
#include "net/packet_writer.h"
#include "tests/app/message_chain.h"
#include "tools/qmserver/server_tables.h"
#include "world/map/map.h"
#include "world/map/map_services.h"
#include "world/map/speech_data.h"

namespace chain {

namespace {

// An object the program has never been told of, and an item the server
// lays on the ground for the map to take into a field slot.
constexpr uint32_t kStrangerId = kSlimeId + 70;
constexpr uint32_t kGroundObjectId = 0x00F00029;
constexpr uint32_t kHerbItem = 3001;
constexpr uint32_t kOakSword = 41001;

// Message 29 for a non-player object: no name, at most an item in equipment
// slot 2 (mask bit 1), the appearance kind in small field 2, an empty status
// set, no title.
std::vector<uint8_t> ObjectAppears(uint32_t id, uint8_t appearanceKind, int32_t slot2Item) {
    CMessageWriter m(SERVER_OBJECT_APPEARS);
    m.PutDword(id).PutText("").PutDword(0);
    m.PutWord(slot2Item >= 0 ? 0x0002 : 0x0000);  // mask bit 1: equipment slot 2
    if (slot2Item >= 0) m.PutDword(uint32_t(slot2Item));
    const uint8_t small[7] = {0, appearanceKind, 0, 0, 0, 0, 0};
    m.PutBytes(small, sizeof small);
    for (int word = 0; word < 4; ++word) m.PutDword(0);
    return m.PutByte(0).PutByte(0).Take();
}

// The item the slime wears, 0 for none.
uint32_t SlimeWears(uint32_t itemId) {
    CChar* slime = Slime();
    CCharController* controller = slime ? slime->GetController() : nullptr;
    if (!controller) return 0;
    for (int slot = 1; slot <= EQUIPMENT_SLOTS; ++slot)
        if (CItemObject* worn = controller->GetItemInSlot(slot);
            worn && (!itemId || worn->GetItemId() == itemId))
            return worn->GetItemId();
    return 0;
}

bool RainFalls() {
    IFieldEffect* rain = g_pMap ? g_pMap->GetWeatherEffect(1) : nullptr;
    return g_pMap && g_pMap->m_weatherKind == 1 && rain && rain->GetStrength() == 40 && g_pDarknessOverlay &&
           g_pDarknessOverlay->m_baseLevel > 0;
}

// What the cases note before they send, to compare after.
struct WorldState {
    uint8_t slimeLook = 0;
    size_t infoRequests = 0, tableRequests = 0;
};

}  // namespace

std::vector<ChainCase> WorldChainCases(ChainState& s) {
    auto w = std::make_shared<WorldState>();
    return {
        // The server's data tables: a wanted table announced with a CRC-32 the
        // cache does not hold is asked for; the table sent is what the map's
        // speech texts take their replacements from.
        {24, "an announced table the cache lacks is asked for (request 15/2)",
         [] {
             return WriteMetaTableList({{SPEECH_SUBSTITUTION_TABLE, 0x12345678}});
         },
         [&s, w] { return s.Logged("<- 15/2 refused [not-served]") > w->tableRequests; },
         [&s, w] { w->tableRequests = s.Logged("<- 15/2 refused [not-served]"); }},
        {24, "the table sent: the speech texts' marker <[hero]> becomes its replacement",
         [] {
             return WriteMetaTable(SPEECH_SUBSTITUTION_TABLE,
                                   PackServerTable({{"hero", "Ardent", ""}, {"town", "Quill", ""}}).zlib);
         },
         [] {
             return SubstituteSpeech("Hail, <[hero]> of <[town]>!", LoadSpeechSubstitutions()) ==
                    "Hail, Ardent of Quill!";
         }},
        // A non-player object's appearance (record 60): the slime takes up a
        // sword and lays it down again, its look kept; an object the program
        // does not know is asked for.
        {29, "the slime wears the sword of its appearance (record 60)",
         [w] { return ObjectAppears(kSlimeId, w->slimeLook, int32_t(kOakSword)); },
         [] { return SlimeWears(kOakSword) == kOakSword; },
         [w] {
             if (Slime() && Slime()->GetData()) w->slimeLook = Slime()->GetData()->m_appearanceKind;
         }},
        {29, "an appearance without the sword: the slime lays it down",
         [w] { return ObjectAppears(kSlimeId, w->slimeLook, -1); }, [] { return SlimeWears(0) == 0; }},
        {29, "an unknown object's appearance: the program asks the server for it (request 12)",
         [] { return ObjectAppears(kStrangerId, 0, -1); },
         [&s, w] { return s.Logged("<- 12 ") > w->infoRequests; },
         [&s, w] { w->infoRequests = s.Logged("<- 12 "); }},
        // The map's weather (record 83): rain comes and darkens the screen,
        // then the weather clears and the rain has gone.
        {31, "rain falls on the field and darkens it (record 83, kind 1)",
         [] { return CMessageWriter(SERVER_MAP_WEATHER).PutByte(1).PutByte(40).Take(); },
         [] { return RainFalls(); }},
        {31, "the weather clears: the rain fades out and the screen brightens (kind 0)",
         [] { return CMessageWriter(SERVER_MAP_WEATHER).PutByte(0).PutByte(0).Take(); },
         [] {
             return g_pMap && g_pMap->m_weatherKind == 0 && g_pDarknessOverlay &&
                    g_pDarknessOverlay->m_baseLevel == 0;
         }},
        // An item the server lays on the ground leaves it for a field slot
        // (record 44), and its id leaves the register.
        {90, "an item on the ground moves into a field slot (record 44)",
         [] {
             return CMessageWriter(SERVER_MAP_OBJECT_MOVES)
                 .PutDword(kGroundObjectId)
                 .PutWord(13)
                 .PutWord(13)
                 .Take();
         },
         [] {
             if (!g_pMap || g_pMap->FindFieldObject(kGroundObjectId)) return false;
             if (g_pCharResourceMgr && g_pCharResourceMgr->FindIdFlag(kGroundObjectId)) return false;
             for (int32_t n = 0; n < MAP_FIELD_SLOTS; ++n)
                 if (CItemObject* item = g_pMap->GetFieldSlot(n);
                     item && item->GetSecondId(0) == kGroundObjectId && item->GetItemId() == kHerbItem)
                     return true;
             return false;
         },
         [&s] {
             CViewGroundItem herb;
             herb.objectId = kGroundObjectId;
             herb.itemId = kHerbItem;
             herb.name = "Wild Herb";
             herb.tileX = 13;
             herb.tileY = 13;
             if (s.server && *s.server) (*s.server)->SendToField(WriteGroundItemsInView({herb}));
         }},
    };
}

}  // namespace chain
