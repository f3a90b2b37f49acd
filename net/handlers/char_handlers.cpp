/*
 * Parses the character and event messages into records, passes them to the game world, and builds
 * the server's form of several of them. Parsers read without testing each step and check the
 * reader's failure state at the end, so a short message yields no record. Handlers then choose the
 * delivery: queued with a delay in frames, put into a port, or handled on the spot. Some first
 * require a server connection and some re-arm it after a complete message; a short one returns
 * before the re-arm. The writers have to keep the field order of the parsers.
 */
#include "net/handlers/char_handlers.h"

#include "data/game_hooks.h"
#include "net/connection.h"
#include "net/handlers/handler_rules.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "platform/clock.h"

namespace {

// Kind 16 values arrive offset by the skill id base.
constexpr uint8_t KIND_SKILL_OFFSET = 16;
// The message carries no group count; the parser expects exactly this many.
constexpr int STATUS_GROUPS = 3;

// Called after the last read, so one test covers the whole body. On failure the record is freed
// here and the caller gets null.
template <class Record>
std::unique_ptr<Record> ParsedRecord(const CPacketReader& body, std::unique_ptr<Record> record) {
    if (body.Failed()) return nullptr;
    return record;
}

// Takes ownership; the caller's pointer is null afterwards, so anything needed from the record
// must be read before the call.
void Post(std::unique_ptr<CMsgPayload> record, int32_t delay = 0) {
    GameWorld().PostCharRecord(std::move(record), delay);
}

// u16 count, then count (byte, byte) pairs; nothing is kept unless the
// message holds them all.
bool ReadBytePairs(CPacketReader& body, std::vector<uint8_t>& first, std::vector<uint8_t>& second) {
    const uint16_t count = body.GetWord();
    // Taken before Skip, which moves the reader past the pairs. Skip also proves that the bytes
    // are there, so the vectors are not resized for a count the message cannot fill.
    const uint8_t* pairs = body.Current();
    if (!body.Skip(size_t(count) * 2)) return false;
    first.resize(count);
    second.resize(count);
    for (uint16_t n = 0; n < count; ++n) {
        // The pairs are interleaved: for a count of 3, bytes 0, 2 and 4 go to first and bytes 1, 3
        // and 5 to second.
        first[n] = pairs[2 * n];
        second[n] = pairs[2 * n + 1];
    }
    return true;
}

}  // namespace

// The flag byte tells which groups follow, in ascending order of their bits, with nothing in place
// of an absent one. Flags 0x12 bring the 0x02 group and directly after it the 0x10 group. Bits
// 0x01 and 0x80 bring no data but stay in m_flags. The record's array sizes set how many values
// are read, so resizing one changes the message layout.
std::unique_ptr<CStatusBlockMsg> ParseStatusBlock(CPacketReader& body) {
    CStatusBlockFields block;
    block.m_flags = body.GetByte();
    if (block.m_flags & 0x02) {
        for (uint32_t& v : block.m_group02) v = body.GetDword();
        block.m_group02Word = body.GetWord();
    }
    if (block.m_flags & 0x04)
        for (uint32_t& v : block.m_group04) v = body.GetDword();
    if (block.m_flags & 0x08) {
        block.m_group08Byte = body.GetByte();
        for (uint32_t& v : block.m_group08) v = body.GetDword();
    }
    if (block.m_flags & 0x10) {
        for (uint16_t& v : block.m_group10Words) v = body.GetWord();
        block.m_group10Byte = body.GetByte();
        block.m_group10Value = body.GetDword();
    }
    if (block.m_flags & 0x20)
        for (uint16_t& v : block.m_group20Words) v = body.GetWord();
    if (block.m_flags & 0x40) {
        for (uint32_t& v : block.m_group40) v = body.GetDword();
        for (uint16_t& v : block.m_group40Words) v = body.GetWord();
    }
    auto record = std::make_unique<CStatusBlockMsg>();
    record->Set(block);
    return ParsedRecord(body, std::move(record));
}

// Follows ParseStatusBlock group by group. m_flags alone decides what is sent: a group filled in
// without its bit is left out.
std::vector<uint8_t> WriteStatusBlock(const CStatusBlockFields& block) {
    CMessageWriter out(SERVER_STATUS_BLOCK);
    out.PutByte(block.m_flags);
    if (block.m_flags & 0x02) {
        for (uint32_t v : block.m_group02) out.PutDword(v);
        out.PutWord(block.m_group02Word);
    }
    if (block.m_flags & 0x04)
        for (uint32_t v : block.m_group04) out.PutDword(v);
    if (block.m_flags & 0x08) {
        out.PutByte(block.m_group08Byte);
        for (uint32_t v : block.m_group08) out.PutDword(v);
    }
    if (block.m_flags & 0x10) {
        for (uint16_t v : block.m_group10Words) out.PutWord(v);
        out.PutByte(block.m_group10Byte);
        out.PutDword(block.m_group10Value);
    }
    if (block.m_flags & 0x20)
        for (uint16_t v : block.m_group20Words) out.PutWord(v);
    if (block.m_flags & 0x40) {
        for (uint32_t v : block.m_group40) out.PutDword(v);
        for (uint16_t v : block.m_group40Words) out.PutWord(v);
    }
    return out.Take();
}

std::vector<uint8_t> WriteValueList(const std::vector<std::pair<uint8_t, uint32_t>>& entries) {
    CMessageWriter out(SERVER_VALUE_LIST);
    // The count is a single byte, so the list is cut at 255 here and in the loop; 300 entries send
    // the first 255.
    out.PutByte(uint8_t(std::min<size_t>(entries.size(), 255)));
    for (size_t n = 0; n < entries.size() && n < 255; ++n)
        out.PutByte(entries[n].first).PutDword(entries[n].second);
    return out.Take();
}

std::optional<CMapChangeMsg> ParseMapChange(CPacketReader& body) {
    // Still has to be consumed, since the stage is the second word.
    body.GetWord();  // not used
    const uint16_t stage = body.GetWord();
    const uint8_t attributes = body.GetByte();
    const uint8_t event = body.GetByte();
    CMapChangeMsg record;
    record.Set(stage, 1, attributes, event);
    return Parsed(body, std::move(record));
}

std::unique_ptr<CValueListMsg> ParseValueList(CPacketReader& body) {
    uint8_t kinds[CValueListMsg::MAX_ENTRIES] = {};
    uint32_t values[CValueListMsg::MAX_ENTRIES] = {};
    const uint8_t count = body.GetByte();
    // Entries past the arrays are still read, so that a message cut off inside them counts as
    // short and is dropped.
    for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
        const uint8_t kind = body.GetByte();
        uint32_t value = body.GetDword();
        if (kind == KIND_SKILL_OFFSET) value -= SKILL_ID_BASE;
        if (n >= CValueListMsg::MAX_ENTRIES) continue;
        kinds[n] = kind;
        values[n] = value;
    }
    auto record = std::make_unique<CValueListMsg>();
    record->Set(count, kinds, values);
    return ParsedRecord(body, std::move(record));
}

// All or nothing: if the third group is cut off, the two already built are discarded as well and
// the handler posts none.
std::vector<std::unique_ptr<CStatusGroupMsg>> ParseStatusGroups(CPacketReader& body) {
    std::vector<std::unique_ptr<CStatusGroupMsg>> groups;
    for (int group = 0; group < STATUS_GROUPS; ++group) {
        uint32_t values[CStatusGroupMsg::MAX_ENTRIES] = {};
        uint8_t kinds[CStatusGroupMsg::MAX_ENTRIES] = {};
        const uint8_t number = body.GetByte();
        const uint8_t count = body.GetByte();
        for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
            const uint8_t kind = body.GetByte();
            const uint32_t value = body.GetDword();
            if (n >= CStatusGroupMsg::MAX_ENTRIES) continue;
            kinds[n] = kind;
            values[n] = value;
        }
        // Stands behind the last entry sent, so the entries beyond the arrays must have been read
        // for this to be the right value.
        const uint32_t trailing = body.GetDword();
        if (body.Failed()) return {};
        auto record = std::make_unique<CStatusGroupMsg>();
        record->Set(number, count, values, kinds, trailing);
        groups.push_back(std::move(record));
    }
    return groups;
}

std::unique_ptr<CCharActionMsg> ParseCharAction(CPacketReader& body) {
    auto record = std::make_unique<CCharActionMsg>();
    // Read into a local first: C++ does not fix the order in which arguments are evaluated, so two
    // reads inside one call could swap the fields. The parsers below do the same.
    const uint32_t charId = body.GetDword();
    record->Set(charId, body.GetByte());
    return ParsedRecord(body, std::move(record));
}

std::unique_ptr<CCharTimerMsg> ParseCharTimer(CPacketReader& body) {
    auto record = std::make_unique<CCharTimerMsg>();
    const uint8_t form = body.GetByte();
    const uint32_t a = body.GetDword();
    record->Set(form, a, body.GetDword());
    return ParsedRecord(body, std::move(record));
}

std::unique_ptr<CValueReactionMsg> ParseValueReaction(CPacketReader& body) {
    auto record = std::make_unique<CValueReactionMsg>();
    record->m_form = body.GetByte();
    record->m_a = body.GetDword();
    record->m_b = body.GetDword();
    // The text exists in form 1 alone; the two values before it are read for any form.
    if (record->m_form == 1) body.GetString(record->m_text);
    return ParsedRecord(body, std::move(record));
}

// Fills the two values from the message; the arrival time is added by HandleTimedPair.
std::unique_ptr<CTimedPairMsg> ParseTimedPair(CPacketReader& body) {
    auto record = std::make_unique<CTimedPairMsg>();
    record->m_a = body.GetDword();
    record->m_b = body.GetDword();
    return ParsedRecord(body, std::move(record));
}

std::unique_ptr<CEmoticonMsg> ParseEmoticon(CPacketReader& body) {
    auto record = std::make_unique<CEmoticonMsg>();
    const uint32_t charId = body.GetDword();
    const uint8_t kind = body.GetByte();
    record->Set(charId, kind, body.GetByte());
    return ParsedRecord(body, std::move(record));
}

// Has three outcomes: an empty optional for a short message, a null record for a complete one that
// brings nothing, and a record for forms 0 to 2. HandleCharState depends on the difference, since
// the second case still re-arms the connection.
std::optional<std::unique_ptr<CCharStateMsg>> ParseCharState(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    const uint32_t charId = body.GetDword();
    std::unique_ptr<CCharStateMsg> record;
    switch (form) {
        case 0: {
            // Ends a follow that form 1 or 2 began. A follow is the server's
            // doing alone: no request of ours asks for one or ends it, and a
            // server that makes no character follow (ours) never sends these.
            const uint16_t a = body.GetWord();
            const uint16_t b = body.GetWord();
            record = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_75);
            record->Set(charId, 0, a, b, body.GetByte());
            break;
        }
        // The form numbers run against the record ids: 0, 1 and 2 make 75, 74 and 73.
        case 1:
            record = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_74);
            record->Set(charId, body.GetDword());
            break;
        case 2:
            record = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_73);
            record->Set(charId, 0);
            break;
        case 3:
            // Reading it matters for the length test: form 3 without this byte counts as short.
            body.GetByte();  // not used
            break;
        default:
            break;
    }
    if (body.Failed()) return std::nullopt;
    return record;
}

std::optional<std::unique_ptr<CCharTextMsg>> ParseCharText(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    std::unique_ptr<CCharTextMsg> record;
    // Other forms are not read further and give a null record, which the handler does not post.
    if (form == 2) {
        record = std::make_unique<CCharTextMsg>();
        record->m_charId = body.GetDword();
        body.GetString(record->m_text);
    }
    if (body.Failed()) return std::nullopt;
    return record;
}

// The form byte picks one of two record types, returned through their common base;
// HandleEventInput tells them apart by m_id. An unknown form gives a null record.
std::optional<std::unique_ptr<CMsgPayload>> ParseEventInput(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    std::unique_ptr<CMsgPayload> result;
    switch (form) {
        case 0: {
            auto record = std::make_unique<CEventInputMsg>();
            record->m_kind = 0;
            record->m_value = body.GetByte();
            body.GetString(record->m_text1);
            body.GetString(record->m_text2);
            record->m_a = body.GetDword();
            record->m_b = body.GetDword();
            body.GetByte();  // not used
            // Leaving the switch here drops the half-filled record, because result is set only
            // after both lists are complete.
            if (!ReadBytePairs(body, record->m_list1.m_first, record->m_list1.m_second)) break;
            if (!ReadBytePairs(body, record->m_list2.m_first, record->m_list2.m_second)) break;
            result = std::move(record);
            break;
        }
        case 1: {
            auto record = std::make_unique<CEventInputMsg>();
            // The stop order has no fields beyond its form.
            record->m_kind = 1;
            result = std::move(record);
            break;
        }
        case 2: {
            const uint32_t a = body.GetDword();
            const uint32_t b = body.GetDword();
            const uint16_t length = body.GetWord();
            // As in ReadBytePairs, the start is noted before Skip checks the length and moves on.
            const uint8_t* bytes = body.Current();
            if (!body.Skip(length)) break;
            auto record = std::make_unique<CEventBlockMsg>();
            record->Set(a, b, length, bytes);
            result = std::move(record);
            break;
        }
        default:
            break;
    }
    if (body.Failed()) return std::nullopt;
    return result;
}

void HandleStatusBlock(CGameSession&, uint8_t, CPacketReader& body) {
    // Tested before parsing, so without a connection the body is left unread.
    if (!IsServerConnected()) return;
    if (std::unique_ptr<CStatusBlockMsg> record = ParseStatusBlock(body)) Post(std::move(record));
}

void HandleMapChange(CGameSession&, uint8_t, CPacketReader& body) {
    std::optional<CMapChangeMsg> record = ParseMapChange(body);
    if (!record) return;
    // The record is a local object, so the map gets it by reference for the length of this call
    // and nothing is queued.
    GameWorld().HandleMapMessage(*record);
    RearmConnection();
}

void HandleValueList(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    if (std::unique_ptr<CValueListMsg> record = ParseValueList(body)) Post(std::move(record));
}

void HandleStatusGroups(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    // Posting in list order keeps the groups in the order the message had them.
    for (std::unique_ptr<CStatusGroupMsg>& record : ParseStatusGroups(body)) Post(std::move(record));
}

void HandleCharAction(CGameSession&, uint8_t, CPacketReader& body) {
    std::unique_ptr<CCharActionMsg> record = ParseCharAction(body);
    if (!record) return;
    // Action 3 waits in the queue (for the map); any other is shown at once.
    if (record->m_action == 3)
        Post(std::move(record));
    else
        GameWorld().HandleCharRecord(*record);
    RearmConnection();
}

void HandleCharTimer(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    std::unique_ptr<CCharTimerMsg> record = ParseCharTimer(body);
    // Other forms are parsed and then dropped.
    if (record && record->m_form == 0) GameWorld().PostCharPortRecord(std::move(record));
}

void HandleValueReaction(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    std::unique_ptr<CValueReactionMsg> record = ParseValueReaction(body);
    if (!record) return;
    // Forms above 1 are not posted, but a complete message still re-arms the connection.
    if (record->m_form <= 1) Post(std::move(record));
    RearmConnection();
}

void HandleTimedPair(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    std::unique_ptr<CTimedPairMsg> record = ParseTimedPair(body);
    if (!record) return;
    // Stamped on receipt and before the record is given away, so the time does not include the
    // frames it waits in the queue.
    record->m_arrival = plat::timeGetTime();
    Post(std::move(record), TIMED_PAIR_DELAY);
    RearmConnection();
}

void HandleEmoticon(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    if (std::unique_ptr<CEmoticonMsg> record = ParseEmoticon(body)) Post(std::move(record));
}

void HandleCharState(CGameSession&, uint8_t, CPacketReader& body) {
    std::optional<std::unique_ptr<CCharStateMsg>> record = ParseCharState(body);
    if (!record) return;
    // The outer optional was tested above; this tests the record inside, which is null for form 3
    // and unknown forms.
    if (*record) Post(std::move(*record));
    RearmConnection();
}

void HandleCharText(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    std::optional<std::unique_ptr<CCharTextMsg>> record = ParseCharText(body);
    if (record && *record) Post(std::move(*record));
}

void HandleEventInput(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    std::optional<std::unique_ptr<CMsgPayload>> record = ParseEventInput(body);
    if (!record || !*record) return;
    // Worked out before the move below empties the pointer. Raw blocks get a delay of 0 frames,
    // start and stop orders 2.
    const int32_t delay = (*record)->m_id == MSG_EVENT_BLOCK ? EVENT_BLOCK_DELAY : EVENT_INPUT_DELAY;
    GameWorld().PostEventRecord(std::move(*record), delay);
}

// Writes form 0 for ParseEventInput, where the arguments land under other names: kind becomes
// m_value, number and function the two texts, value m_a and index m_b. The record's own m_kind is
// 0, taken from the form. The last zeros are the unused byte and the counts of two empty pair
// lists.
std::vector<uint8_t> WriteEventOrder(uint8_t kind, const std::string& number, const std::string& function,
                                     uint32_t value, uint32_t index) {
    return CMessageWriter(SERVER_EVENT_INPUT)
        .PutByte(0)
        .PutByte(kind)
        .PutText(number)
        .PutText(function)
        .PutDword(value)
        .PutDword(index)
        .PutByte(0)
        .PutWord(0)
        .PutWord(0)
        .Take();
}

std::vector<uint8_t> WriteEventStop() {
    return CMessageWriter(SERVER_EVENT_INPUT).PutByte(1).Take();
}

// The length goes ahead of the bytes, so the parser can check it before using them. Three bytes
// make a body of 14: form 1, two values 8, length 2, data 3.
std::vector<uint8_t> WriteEventBlock(uint32_t a, uint32_t b, const std::vector<uint8_t>& bytes) {
    return CMessageWriter(SERVER_EVENT_INPUT)
        .PutByte(2)
        .PutDword(a)
        .PutDword(b)
        .PutWord(uint16_t(bytes.size()))
        .PutBytes(bytes.data(), bytes.size())
        .Take();
}

std::vector<uint8_t> WriteCharAction(uint32_t charId, uint8_t action) {
    return CMessageWriter(SERVER_CHAR_ACTION).PutDword(charId).PutByte(action).Take();
}

std::vector<uint8_t> WriteEmoticon(uint32_t charId, uint8_t kind, uint8_t index) {
    return CMessageWriter(SERVER_EMOTICON).PutDword(charId).PutByte(kind).PutByte(index).Take();
}

// Form 2 is the one ParseCharText builds a record from. A text of 120 bytes is cut to its first
// 103, a shorter one goes out whole.
std::vector<uint8_t> WriteCharSign(uint32_t charId, const std::string& text) {
    return CMessageWriter(SERVER_CHAR_TEXT).PutByte(2).PutDword(charId).PutText(text.substr(0, 103)).Take();
}

// The leading zero word fills the place ParseMapChange skips; without it the stage would be read
// from the wrong bytes.
std::vector<uint8_t> WriteMapChange(uint16_t stage, uint8_t attributes, uint8_t event) {
    return CMessageWriter(SERVER_MAP_CHANGE)
        .PutWord(0)
        .PutWord(stage)
        .PutByte(attributes)
        .PutByte(event)
        .Take();
}
