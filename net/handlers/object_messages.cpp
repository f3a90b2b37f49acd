/*
 * Turns a batch of sub-records into typed records and delivers them to the character manager or
 * the map. Work runs in two passes: each sub-record is parsed into an Entry, and only when the
 * whole batch has been read are the entries delivered and their ids marked. The parsers share one
 * reader and read fields strictly in wire order, so a field added or left out shifts everything
 * after it. The two writers produce the same layout from the server's side and have to change
 * together with the parsers.
 */
#include "net/handlers/object_messages.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/config.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "net/handlers/char_records.h"
#include "net/handlers/handler_rules.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/map_records.h"
#include "net/packet_fields.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

// Kind 1's name part: two texts in fields of 64 and 69 bytes.
constexpr size_t NAME_PART_FIRST = 64;
constexpr size_t NAME_PART_SECOND = 69;
// ParseNpc copies both fields side by side into the record's name: 64 + 69 = 133 bytes, which must
// be its exact size.
static_assert(NAME_PART_FIRST + NAME_PART_SECOND == CObjectAppearFields::NAME_SIZE);
// A monster whose record ends in a text (its club) instead of its equipment.
constexpr uint8_t KIND_MONSTER_WITH_TEXT = 7;
// The smallest sub-record: a kind byte and an id.
constexpr size_t SUB_RECORD_MIN = 5;

// One parsed sub-record waiting for delivery. It owns its record until the batch is done; toMap
// picks the receiver, and id and flag go to the id register.
struct Entry {
    std::unique_ptr<CMsgPayload> record;
    bool toMap = false;
    uint32_t id = 0;
    uint8_t flag = 0;
};

// Reads kind 1. The two name texts and the byte after them are on the wire only when m_value3 is
// not 0; otherwise both texts stay empty.
std::unique_ptr<CMsgPayload> ParseNpc(CPacketReader& body) {
    CObjectAppearFields f;
    f.m_charId = body.GetDword();
    f.m_resourceId = body.GetDword();
    f.m_tileX = body.GetWord();
    f.m_tileY = body.GetWord();
    f.m_direction = body.GetByte();
    for (uint32_t& v : f.m_status) v = body.GetDword();
    f.m_value1 = body.GetDword();
    f.m_value2 = body.GetDword();
    f.m_value3 = body.GetByte();  // the name part follows when set
    char first[NAME_PART_FIRST] = {};
    char second[NAME_PART_SECOND] = {};
    if (f.m_value3 != 0) {
        body.GetString(first);
        body.GetString(second);
        f.m_nameByte = body.GetByte();
    }
    auto record = std::make_unique<CObjectAppearMsg>();
    // The name is not among the fields filled above; it is written straight into the record after
    // Set.
    record->Set(f);
    // The name part is two texts side by side.
    std::memcpy(record->m_name, first, NAME_PART_FIRST);
    // The second text starts at byte 64 however short the first one is, so a reader finds it at a
    // fixed place.
    std::memcpy(record->m_name + NAME_PART_FIRST, second, NAME_PART_SECOND);
    return record;
}

// Reads kinds 2 and 7, which differ only in their end: a text for 7, the optional equipment values
// for 2.
std::unique_ptr<CMsgPayload> ParseMonster(CPacketReader& body, bool withText) {
    CCharAppearFields f;
    f.m_charId = body.GetDword();
    f.m_resourceId = body.GetDword();
    f.m_tileX = body.GetWord();
    f.m_tileY = body.GetWord();
    f.m_direction = body.GetByte();
    // These 8 bytes exist only from version 231 on. With the wrong version set, m_byte1 and all
    // after it would be read from the wrong place.
    if (g_config.m_clientVersion >= APPEAR_VALUES_VERSION) {
        f.m_value1 = body.GetDword();
        f.m_value2 = body.GetDword();
    }
    f.m_byte1 = body.GetByte();
    for (uint32_t& v : f.m_status) v = body.GetDword();
    if (withText)
        body.GetString(f.m_text);
    else
        ReadOptionalValues(body, f.m_equipment);
    auto record = std::make_unique<CCharAppearMsg>();
    record->Set(f);
    return record;
}

// Reads kind 6. Its id is the first of m_values1, where ParseEntry picks it up; the two tile words
// go into the same array as the two 32-bit values.
std::unique_ptr<CMsgPayload> ParsePet(CPacketReader& body) {
    CObjectInfoFields f;
    f.m_values1[0] = body.GetDword();
    f.m_values1[1] = body.GetDword();
    f.m_values1[2] = body.GetWord();
    f.m_values1[3] = body.GetWord();
    f.m_byte = body.GetByte();
    for (uint32_t& v : f.m_values2) v = body.GetDword();
    f.m_word1 = body.GetByte();
    f.m_word2 = body.GetByte();
    f.m_value = body.GetTriple();
    // Names are cut to 63 bytes.
    if (body.GetByte() != 0) body.GetString(f.m_text1);
    // Each name has its own presence byte, so the second can come without the first.
    if (body.GetByte() != 0) body.GetString(f.m_text2);
    auto record = std::make_unique<CObjectInfoMsg>();
    record->Set(f);
    return record;
}

// Reads kind 3. The object id is the second value on the wire, not the first, and goes back to the
// caller through id for the register.
std::unique_ptr<CMsgPayload> ParseGroundItem(CPacketReader& body, uint32_t& id) {
    const uint32_t value1 = body.GetDword();
    id = body.GetDword();
    body.GetByte();  // not kept by the map's record
    char name[MAP_RECORD_TEXT_SIZE];
    body.GetString(name);
    uint8_t expiry[5];
    // The date stands between the name and the tile, so it has to be taken from the body here;
    // WriteGroundItemsInView sends a zero u32 in its place.
    PackDateTime(expiry, body);
    const int32_t x = body.GetWord();
    const int32_t y = body.GetWord();
    const uint32_t value2 = body.GetDword();
    const uint16_t count = body.GetWord();
    auto record = std::make_unique<CGroundItemMsg>();
    // The wire brings neither an item record nor a height, so an empty record and z = 0 are
    // passed.
    record->Set(id, value1, count, value2, name, expiry, CItemRecord(), x, y, 0);
    return record;
}

std::unique_ptr<CMsgPayload> ParseAreaMarker(CPacketReader& body, uint32_t id) {
    const int32_t x1 = body.GetWord();
    const int32_t y1 = body.GetWord();
    const int32_t x2 = body.GetWord();
    const int32_t y2 = body.GetWord();
    auto record = std::make_unique<CAreaMarkerMsg>();
    record->Set(id, x1, y1, x2, y2);
    return record;
}

// Reads kind 5 after its id. Words 0 and 1 are the two values, 2 to 5 the corners x1, y1, x2, y2,
// and 6 to 8 the key, second word and animation; the first six widen to 32 bits in the record.
std::unique_ptr<CMsgPayload> ParseFieldObject(CPacketReader& body, uint32_t id) {
    uint16_t words[9];
    for (uint16_t& w : words) w = body.GetWord();
    uint8_t bytes[5];
    for (uint8_t& b : bytes) b = body.GetByte();
    char name[MAP_RECORD_TEXT_SIZE];
    body.GetString(name);
    auto record = std::make_unique<CFieldObjectMsg>();
    record->Set(id, words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7], words[8],
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], name);
    return record;
}

// One sub-record; false for an unknown kind.
bool ParseEntry(CPacketReader& body, Entry& entry) {
    const uint8_t kind = body.GetByte();
    switch (kind) {
        case 1:
            entry.record = ParseNpc(body);
            entry.flag = ID_FLAG_NPC;
            break;
        case 2:
        case KIND_MONSTER_WITH_TEXT:
            entry.record = ParseMonster(body, kind == KIND_MONSTER_WITH_TEXT);
            entry.flag = ID_FLAG_MONSTER;
            break;
        case 6:
            entry.record = ParsePet(body);
            entry.flag = ID_FLAG_PET;
            break;
        case 3:
            entry.record = ParseGroundItem(body, entry.id);
            entry.toMap = true;
            entry.flag = ID_FLAG_GROUND_ITEM;
            // The id is already known here, so the search by record type below is skipped.
            return true;
        case 4:
        case 5:
            // Kinds 4 and 5 both begin with their id; it is read once here and handed to either
            // parser.
            entry.id = body.GetDword();
            entry.record = kind == 4 ? ParseAreaMarker(body, entry.id) : ParseFieldObject(body, entry.id);
            entry.toMap = true;
            entry.flag = kind == 4 ? ID_FLAG_AREA_MARKER : ID_FLAG_FIELD_OBJECT;
            return true;
        default:
            // A sub-record carries no length, so one of an unknown kind cannot be skipped to reach
            // the next.
            return false;
    }
    // The character records begin with their id.
    if (const auto* npc = dynamic_cast<const CObjectAppearMsg*>(entry.record.get())) entry.id = npc->m_charId;
    if (const auto* monster = dynamic_cast<const CCharAppearMsg*>(entry.record.get()))
        entry.id = monster->m_charId;
    // Pets keep their id in a value array instead of a named field.
    if (const auto* pet = dynamic_cast<const CObjectInfoMsg*>(entry.record.get()))
        entry.id = pet->m_values1[0];
    return true;
}

}  // namespace

void HandleObjectsInView(CGameSession&, uint8_t, CPacketReader& body) {
    const uint16_t count = body.GetWord();
    // Tested before the count sizes the vector: 1,000 sub-records, for example, need at least
    // 5,000 bytes.
    if (!CountFits(body, count, SUB_RECORD_MIN)) return;
    std::vector<Entry> entries(count);
    // A return here drops the whole batch: nothing has been delivered or marked yet, and the
    // connection is not rearmed.
    for (Entry& entry : entries)
        if (!ParseEntry(body, entry) || body.Failed()) return;
    // Receivers get a reference; the entries keep the records and free them when the handler
    // returns.
    for (const Entry& entry : entries) {
        if (entry.toMap)
            GameWorld().HandleMapMessage(*entry.record);
        else
            GameWorld().HandleCharRecord(*entry.record);
        // Marked before the next object is delivered.
        if (g_pCharResourceMgr) g_pCharResourceMgr->SetIdFlag(entry.id, entry.flag);
    }
    RearmConnection();
}

std::vector<uint8_t> WriteObjectsInView(const std::vector<CViewCharacter>& objects, uint16_t clientVersion) {
    CMessageWriter message(SERVER_OBJECTS_IN_VIEW);
    message.PutWord(uint16_t(objects.size()));
    for (const CViewCharacter& object : objects) {
        const bool npc = object.kind == CViewCharacter::KIND_NPC;
        const bool pet = object.kind == CViewCharacter::KIND_PET;
        // A club counts only for a monster: with one it goes out as kind 7, with an empty one as
        // kind 2. On an NPC or pet it is ignored.
        const bool clubText = !npc && !pet && !object.club.empty();
        message.PutByte(npc || pet ? object.kind
                        : clubText ? KIND_MONSTER_WITH_TEXT
                                   : CViewCharacter::KIND_MONSTER);
        message.PutDword(object.id).PutDword(object.resourceId).PutWord(object.tileX).PutWord(object.tileY);
        message.PutByte(object.direction);
        if (npc) {
            for (int word = 0; word < 4; ++word) message.PutDword(0);  // the status set
            message.PutDword(0).PutDword(0).PutByte(1);                // two values, then the name part
            // Cut to 63 bytes so that the text and its terminator fit the 64-byte field in
            // ParseNpc. The empty second text and the zero byte must follow, because the 1 before
            // them announces the whole name part.
            message.PutText(object.name.substr(0, NAME_PART_FIRST - 1)).PutText("").PutByte(0);
        } else if (pet) {
            for (int word = 0; word < 4; ++word) message.PutDword(0);        // the pet's values
            message.PutByte(0).PutByte(0).PutByte(0).PutByte(0).PutByte(0);  // two bytes and a triple
            const std::string name = object.name.substr(0, CObjectInfoFields::TEXT_SIZE - 1);
            message.PutByte(name.empty() ? 0 : 1);
            // The text follows only a presence byte of 1, as ParsePet expects.
            if (!name.empty()) message.PutText(name);
            message.PutByte(0);  // no second name
        } else {
            // Uses the same version limit as ParseMonster; the two tests have to agree or the
            // client misreads the rest of the batch.
            if (clientVersion >= APPEAR_VALUES_VERSION) message.PutDword(0).PutDword(0);
            message.PutByte(0);
            for (int word = 0; word < 4; ++word) message.PutDword(0);  // the status set
            if (clubText)
                message.PutText(object.club.substr(0, CCharAppearFields::TEXT_SIZE - 1));
            else
                message.PutWord(0);  // no equipment
        }
    }
    return message.Take();
}

// Writes the fields in the order ParseGroundItem reads them: item id before object id, then the
// unused byte, name, date, tile, a second value and the count.
std::vector<uint8_t> WriteGroundItemsInView(const std::vector<CViewGroundItem>& items) {
    CMessageWriter message(SERVER_OBJECTS_IN_VIEW);
    message.PutWord(uint16_t(items.size()));
    for (const CViewGroundItem& item : items) {
        message.PutByte(3).PutDword(item.itemId).PutDword(item.objectId).PutByte(0).PutText(item.name);
        message.PutDword(0).PutWord(item.tileX).PutWord(item.tileY).PutDword(0).PutWord(item.count);
    }
    return message.Take();
}
