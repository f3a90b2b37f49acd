/*
 * Turns the server's appearance messages into records for the game world, and writes the two
 * player-character ones back in the same byte layout. The parsers read a whole body before it is
 * judged, so the handlers act on complete records and drop a short message without side effects.
 * Both player-character forms share ReadLook and differ in where id, position, names and entry
 * list stand around it. WriteLook mirrors ReadLook field by field, so a change to one side has to
 * be made on the other.
 */
#include "net/handlers/appearance_messages.h"

#include <algorithm>

#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "net/game_session.h"
#include "net/handlers/handler_rules.h"
#include "net/packet_fields.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

// ReadLook hands the equipment array straight to ReadOptionalValues, which fills one element per
// optional value, so the two sizes have to agree.
static_assert(EQUIPMENT_SLOTS == OPTIONAL_VALUE_COUNT);

namespace {

// Equipment slots 1 to 12 of an object's appearance come from these mask
// bits (bit 7 brings a value that is not used); slot 13 is its first small field.
constexpr int OBJECT_SLOT_BITS[12] = {0, 1, 2, 3, 4, 6, 5, 8, 9, 10, 11, 12};

// The tail both player-character records share: the optional title with its
// value, a signed value, and the byte status 49 brings.
void ReadTitleAndExtra(CPacketReader& body, CCharCreateFields& fields) {
    fields.m_titleFlag = body.GetByte();
    // With a zero flag neither text nor value is on the wire, and the signed value follows at
    // once.
    if (fields.m_titleFlag != 0) {
        body.GetString(fields.m_title);
        fields.m_titleValue = body.GetByte();
    }
    // The cast restores the sign: byte 0xFF becomes -1.
    fields.m_signedValue = int8_t(body.GetByte());
    // The byte is present only when the status bit is set, so the status words must already have
    // been read into fields.
    if (IsStatusSet(fields.m_status, STATUS_EXTRA_BYTE)) fields.m_extraValue = body.GetByte();
}

// What both player-character records bring in one run: the resource id,
// the equipment, the small fields, the status set, the title tail and a byte
// that is not used.
void ReadLook(CPacketReader& body, CCharCreateFields& fields) {
    fields.m_resourceId = body.GetDword();
    ReadOptionalValues(body, fields.m_equipment);
    body.GetBytes(fields.m_smallFields, sizeof fields.m_smallFields);
    ReadStatusWords(body, fields.m_status);
    ReadTitleAndExtra(body, fields);
    // Consumed so that what follows the look, such as the tile position in ParseOwnChar, starts at
    // the right byte.
    body.GetByte();
}

void WriteTitleAndExtra(CMessageWriter& message, const CCharCreateFields& fields) {
    message.PutByte(fields.m_titleFlag);
    if (fields.m_titleFlag != 0) message.PutText(fields.m_title).PutByte(fields.m_titleValue);
    message.PutByte(uint8_t(fields.m_signedValue));
    if (IsStatusSet(fields.m_status, STATUS_EXTRA_BYTE)) message.PutByte(fields.m_extraValue);
}

void WriteLook(CMessageWriter& message, const CCharCreateFields& fields) {
    message.PutDword(fields.m_resourceId);
    WriteOptionalValues(message, fields.m_equipment);
    message.PutBytes(fields.m_smallFields, sizeof fields.m_smallFields);
    WriteStatusWords(message, fields.m_status);
    WriteTitleAndExtra(message, fields);
    // Fills the place of the byte ReadLook discards.
    message.PutByte(0);
}

// A text is a length byte and then that many bytes: length 5 moves the reader 6 bytes in all.
void SkipText(CPacketReader& body) {
    body.Skip(body.GetByte());
}

// The character is handed over (the record lives for the call) and its id
// entered in the register with kind 0.
void HandOver(const CCharCreateFields& fields) {
    CCharCreateMsg record;
    record.Set(fields);
    GameWorld().HandleCharRecord(record);
    if (g_pCharResourceMgr) g_pCharResourceMgr->SetIdFlag(fields.m_charId, ID_KIND_CHAR);
}

}  // namespace

std::optional<CCharCreateFields> ParseOwnChar(CPacketReader& body) {
    CCharCreateFields fields;
    // This message carries no own flag, so it is set here; ParseCharAppears reads it from the
    // body.
    fields.m_ownFlag = 1;
    fields.m_charId = body.GetDword();
    ReadLook(body, fields);
    fields.m_tileX = body.GetWord();
    fields.m_tileY = body.GetWord();
    // Directions are held at twice their wire value: 3 arrives and 6 is stored. The writers halve
    // it again.
    fields.m_direction = uint8_t(body.GetByte() * 2);
    body.GetString(fields.m_name);
    body.GetString(fields.m_secondName);
    return Parsed(body, std::move(fields));
}

std::optional<CCharCreateFields> ParseCharAppears(CPacketReader& body) {
    CCharCreateFields fields;
    fields.m_charId = body.GetDword();
    fields.m_tileX = body.GetWord();
    fields.m_tileY = body.GetWord();
    fields.m_direction = uint8_t(body.GetByte() * 2);
    fields.m_ownFlag = body.GetByte() != 0;
    body.GetString(fields.m_name);
    body.GetString(fields.m_secondName);
    fields.m_ringFlag = body.GetByte() != 0;
    fields.m_ringChoice = body.GetByte();
    const uint8_t entries = body.GetByte();
    // The count comes from the message, so the loop also ends as soon as a read has failed.
    for (uint8_t n = 0; n < entries && !body.Failed(); ++n) {
        // Entries beyond the record's two are read past.
        // Zeroed: the buffers go into the record whole, past their terminators.
        char text[CCharCreateFields::NAME_SIZE] = {}, second[CCharCreateFields::NAME_SIZE] = {};
        const uint8_t kind = body.GetByte();
        body.GetString(text);
        const uint8_t value = body.GetByte();
        const uint32_t number = body.GetDword();
        body.GetString(second);
        // Skipping comes after the reads, because the look that follows the list must start behind
        // the last entry. With 4 entries sent, n = 2 and 3 are read and dropped, and m_entryCount
        // stays 2.
        if (n >= CCharCreateFields::MAX_ENTRIES) continue;
        // A club entry fills the separate club fields as well as its place in the list; if both
        // kept entries are clubs, the second one's data stands.
        if (kind == CCharCreateFields::ENTRY_CLUB) {
            std::copy_n(text, sizeof text, fields.m_clubName);
            std::copy_n(second, sizeof second, fields.m_clubTitle);
            fields.m_clubValue = number;
        }
        fields.m_entryKinds[n] = kind;
        fields.m_entryValues[n] = value;
        fields.m_entryNumbers[n] = number;
        std::copy_n(text, sizeof text, fields.m_entryTexts[n]);
        std::copy_n(second, sizeof second, fields.m_entrySecondTexts[n]);
        fields.m_entryCount = uint8_t(n + 1);
    }
    ReadLook(body, fields);
    return Parsed(body, std::move(fields));
}

std::unique_ptr<CCharAppearance> ParseObjectAppears(CPacketReader& body) {
    const uint32_t charId = body.GetDword();
    SkipText(body);   // a name, not used
    body.GetDword();  // not used
    int32_t optional[OPTIONAL_VALUE_COUNT];
    ReadOptionalValues(body, optional);
    uint8_t small[7];
    body.GetBytes(small, sizeof small);
    uint32_t status[4];
    ReadStatusWords(body, status);
    uint32_t flagValue = 0;
    // As in the player records, a nonzero flag brings a text and a byte; here the text is passed
    // over and the byte kept, or 0 without the flag.
    if (body.GetByte() != 0) {
        SkipText(body);
        flagValue = body.GetByte();
    }
    const uint8_t lastValue = body.GetByte();
    const uint8_t extraValue = IsStatusSet(status, STATUS_EXTRA_BYTE) ? body.GetByte() : 0;
    // One test covers the reads above; the values are not used before it.
    if (body.Failed()) return nullptr;

    int32_t equipment[EQUIPMENT_SLOTS];
    // Slot indexes 0 to 4 take the same bits, 5 takes bit 6, 6 takes bit 5, and 7 to 11 take bits
    // 8 to 12, which leaves bit 7 out.
    for (int slot = 0; slot < 12; ++slot) equipment[slot] = optional[OBJECT_SLOT_BITS[slot]];
    equipment[12] = small[0];
    auto record = std::make_unique<CCharAppearance>();
    // The first small byte has gone to the equipment, so the record gets the six after it.
    record->Set(charId, status, equipment, small + 1, lastValue, extraValue, flagValue);
    return record;
}

void HandleOwnChar(CGameSession& session, uint8_t, CPacketReader& body) {
    std::optional<CCharCreateFields> fields = ParseOwnChar(body);
    // A short message ends here, so neither the record nor the option flags go out.
    if (!fields) return;
    HandOver(*fields);
    session.SendOptionFlags(1, nullptr, nullptr, 0);
}

void HandleCharAppears(CGameSession&, uint8_t, CPacketReader& body) {
    std::optional<CCharCreateFields> fields = ParseCharAppears(body);
    if (fields) HandOver(*fields);
}

void HandleObjectAppears(CGameSession&, uint8_t, CPacketReader& body) {
    std::unique_ptr<CCharAppearance> record = ParseObjectAppears(body);
    if (record) GameWorld().PostCharRecord(std::move(record), 0);
}

std::vector<uint8_t> WriteOwnChar(const CCharCreateFields& fields) {
    CMessageWriter message(SERVER_OWN_CHAR);
    message.PutDword(fields.m_charId);
    WriteLook(message, fields);
    message.PutWord(uint16_t(fields.m_tileX))
        .PutWord(uint16_t(fields.m_tileY))
        .PutByte(fields.m_direction / 2);
    return message.PutText(fields.m_name).PutText(fields.m_secondName).Take();
}

std::vector<uint8_t> WriteCharAppears(const CCharCreateFields& fields) {
    CMessageWriter message(SERVER_CHAR_APPEARS);
    message.PutDword(fields.m_charId).PutWord(uint16_t(fields.m_tileX)).PutWord(uint16_t(fields.m_tileY));
    message.PutByte(fields.m_direction / 2).PutByte(fields.m_ownFlag);
    message.PutText(fields.m_name)
        .PutText(fields.m_secondName)
        .PutByte(fields.m_ringFlag)
        .PutByte(fields.m_ringChoice);
    // Limits the count byte and the loop alike, so the arrays are not overrun and the reader finds
    // as many entries as announced: a count of 5 is written as 2.
    const uint8_t entries = std::min<uint8_t>(fields.m_entryCount, CCharCreateFields::MAX_ENTRIES);
    message.PutByte(entries);
    for (uint8_t n = 0; n < entries; ++n) {
        message.PutByte(fields.m_entryKinds[n])
            .PutText(fields.m_entryTexts[n])
            .PutByte(fields.m_entryValues[n]);
        message.PutDword(fields.m_entryNumbers[n]).PutText(fields.m_entrySecondTexts[n]);
    }
    WriteLook(message, fields);
    return message.Take();
}
