/*
 * Turns the player's item messages into typed records, and builds such messages for the sending
 * side. HandleItemMessage picks a reader by code; the readers of whole items share one layout, a
 * name and date followed by option bytes, and gather it in local structs before filling a record.
 * Records go to the character manager's port, or to the club deposit window for the club forms of
 * 27 and 28. A body that ends early posts nothing, since each reader tests Failed() before handing
 * its record on. The writers put fields in the order the readers take them, so both sides must
 * change together.
 */
#include "net/handlers/item_messages.h"

#include <algorithm>
#include <memory>

#include "data/game_hooks.h"
#include "net/handlers/item_records.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/server_windows.h"
#include "net/handlers/window_names.h"
#include "net/handlers/window_records.h"
#include "net/packet_fields.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

constexpr int OPTION_BYTES = 13;
constexpr int OPTION_UNUSED = 9;  // the tenth is read and ignored

enum : uint8_t { OPTION_FORM_COUNT = 0, OPTION_FORM_OPTIONS = 1, OPTION_FORM_SINGLE = 2 };

// The item part every item message starts its name with.
struct ItemHead {
    char name[ITEM_NAME_SIZE] = {};
    uint8_t expiry[ITEM_EXPIRY_SIZE] = {};
};

void GetNameAndDate(CPacketReader& body, ItemHead& head) {
    body.GetString(head.name);
    PackDateTime(head.expiry, body);
}

// The option bytes and the item-extension block.
struct ItemOptions {
    uint8_t form = 0;
    // Only form 0 carries a count; under forms 1 and 2 this 1 stays, so such an item counts as a
    // single one.
    uint16_t count = 1;
    // Stays all zero under forms 0 and 2; under form 1 index 9 is still 0, as its wire byte is not
    // stored.
    uint8_t options[OPTION_BYTES] = {};
    CItemRecord record;
};

// Expects no form byte in front: message 55 has these bytes straight after the date, so CharItem
// calls this directly, while the other item readers come through GetOptionForm.
void GetOptionBytes(CPacketReader& body, uint32_t itemId, ItemOptions& out) {
    for (int n = 0; n < OPTION_BYTES; ++n) {
        // Read for the unused index too; skipping the read would shift the number list that
        // follows by one byte.
        const uint8_t option = body.GetByte();
        if (n != OPTION_UNUSED) out.options[n] = option;
    }
    CNumberList numbers;
    ReadNumberList(itemId, 1, &numbers, body);
    out.record.m_byte0 = numbers.limit;
    out.record.m_byte1 = numbers.kept;
    out.record.m_value0 = numbers.numbers[0];
    out.record.m_value1 = numbers.numbers[1];
    out.record.m_value2 = numbers.numbers[2];
}

// [u8 form]: 0 [u16 count]; 1 thirteen option bytes and the extension
// block; 2 nothing. False for any other form.
bool GetOptionForm(CPacketReader& body, uint32_t itemId, ItemOptions& out) {
    // A true result only means the form is known. The reads behind it may have run past the end,
    // so callers still have to test Failed().
    out.form = body.GetByte();
    switch (out.form) {
        case OPTION_FORM_COUNT:
            out.count = body.GetWord();
            return true;
        case OPTION_FORM_OPTIONS:
            GetOptionBytes(body, itemId, out);
            return true;
        case OPTION_FORM_SINGLE:
            return true;
        default:
            return false;
    }
}

// The twelve options a record keeps: the unused tenth left out.
void KeptOptions(const uint8_t (&all)[OPTION_BYTES], uint8_t (&kept)[OPTION_BYTES - 1]) {
    // Wire options 0-8 keep their index and 10-12 move down to 9-11, so wire option 11 ends up as
    // kept option 10.
    std::copy_n(all, OPTION_UNUSED, kept);
    std::copy(all + OPTION_UNUSED + 1, all + OPTION_BYTES, kept + OPTION_UNUSED);
}

// Takes ownership of the record; a caller that needs to set further fields, as ItemStored does
// with m_after, must do so before this call.
void Post(std::unique_ptr<CMsgPayload> record) {
    GameWorld().PostCharPortRecord(std::move(record));
}

void ItemAdded(CPacketReader& body) {
    const uint8_t slot = body.GetByte();
    const uint32_t firstId = body.GetDword();
    const uint32_t secondId = body.GetDword();
    const uint8_t value = body.GetByte();
    ItemHead head;
    GetNameAndDate(body, head);
    const uint8_t value2 = body.GetByte();
    ItemOptions options;
    // GetOptionForm has to run first because it reads the rest of the body; the Failed() test
    // after it then covers every field from the slot on.
    if (!GetOptionForm(body, firstId, options) || body.Failed()) return;
    auto record = std::make_unique<CInvenItemMsg>();
    // The count lands in the record's m_v3, and all thirteen option bytes are passed, not the
    // twelve that storage and character items keep.
    record->Set(slot, value, value2, firstId, secondId, options.count, head.name, head.expiry, options.record,
                options.options);
    Post(std::move(record));
}

// Forms 0, 1 and 2 share everything up to the option form; after it, form 0 has two values and the
// club forms a longer tail.
void ItemStored(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    if (form > 2) return;
    const uint8_t slot = body.GetByte();
    const uint32_t itemId = body.GetDword();
    const uint8_t value = body.GetByte();
    ItemHead head;
    GetNameAndDate(body, head);
    ItemOptions options;
    // An unknown option form has no known length, so the fields after it could not be found and
    // the message is dropped.
    if (!GetOptionForm(body, itemId, options)) return;
    if (form == 0) {
        const uint32_t a = body.GetDword();
        const uint32_t b = body.GetDword();
        if (body.Failed()) return;
        uint8_t kept[OPTION_BYTES - 1];
        KeptOptions(options.options, kept);
        auto record = std::make_unique<CStoredItemMsg>();
        // The option form itself goes into m_b2, so the receiver can tell an item with a count
        // from one with option bytes.
        record->Set(slot, value, options.form, itemId, options.count, head.name, head.expiry, options.record,
                    kept);
        record->m_after[0] = a;
        record->m_after[1] = b;
        Post(std::move(record));
        return;
    }
    // The club deposit: the depositor's name when flagged, the every-member
    // flag (1: every member may take it out), the grade limit, two values.
    const bool withOptions = options.form == OPTION_FORM_OPTIONS;
    // The record's id is fixed at construction, so the option form must be known by now.
    auto record = std::make_unique<CClubDepositItemMsg>(withOptions ? MSG_CLUB_DEPOSIT_ITEM_OPTIONS
                                                                    : MSG_CLUB_DEPOSIT_ITEM);
    record->m_form = form;
    record->m_slot = slot;
    record->m_itemId = itemId;
    record->m_value = value;
    record->SetItem(head.name, head.expiry, options.record);
    // Unlike the private storage record, this one takes all thirteen bytes, with index 9 left at
    // 0.
    std::copy_n(options.options, OPTION_BYTES, record->m_options);
    record->m_count = withOptions ? 1 : options.count;
    // The name is on the wire only when this flag is not 0; otherwise the next byte is already the
    // every-member flag.
    if (body.GetByte() != 0) body.GetString(record->m_depositor);
    const uint8_t everyMember = body.GetByte();
    // The limit is read even when every member may take the item, to stay in step with the wire.
    // As a signed word 65535 becomes -1, while 254 stays 254.
    record->m_gradeLimit = int16_t(body.GetWord());
    if (everyMember == 1) record->m_gradeLimit = CLUB_DEPOSIT_LIMIT_EVERY_MEMBER;
    record->m_a = body.GetDword();
    record->m_b = body.GetDword();
    // The only test for the club forms; until here a short body merely fills a record that is then
    // thrown away.
    if (!body.Failed()) PostToWindow(CLUB_DEPOSIT_WINDOW, std::move(record));
}

// Both bytes are read before the form is judged. Body 0,7 posts value 7 to the character manager;
// 1,7 removes slot 7 from the club window; 1,0 clears that window.
void StoreSlot(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    const uint8_t value = body.GetByte();
    if (body.Failed() || form > 2) return;
    if (form == 0) {
        auto record = std::make_unique<CItemValueMsg>(MSG_ITEM_VALUE_53);
        record->Set(value);
        Post(std::move(record));
    } else if (value == 0) {
        PostToWindow(CLUB_DEPOSIT_WINDOW, std::make_unique<CSignalMsg>(MSG_CLUB_DEPOSIT_CLEAR));
    } else {
        auto record = std::make_unique<CClubDepositRemoveMsg>();
        record->m_slot = value;
        PostToWindow(CLUB_DEPOSIT_WINDOW, std::move(record));
    }
}

void CharItem(CPacketReader& body) {
    const uint32_t itemId = body.GetDword();
    const uint32_t secondId = body.GetDword();
    const uint8_t value = body.GetByte();
    ItemHead head;
    GetNameAndDate(body, head);
    ItemOptions options;
    // No option form is read here: the options and number list are part of every message 55.
    GetOptionBytes(body, itemId, options);
    if (body.Failed()) return;
    uint8_t kept[OPTION_BYTES - 1];
    KeptOptions(options.options, kept);
    auto record = std::make_unique<CCharItemMsg>();
    record->Set(itemId, secondId, value, head.name, head.expiry, options.record, kept);
    Post(std::move(record));
}

// The id is the record's, not the wire code: 16 passes record id 48 and 56 passes 55.
void ItemValue(CPacketReader& body, uint32_t id) {
    const uint8_t value = body.GetByte();
    if (body.Failed()) return;
    auto record = std::make_unique<CItemValueMsg>(id);
    record->Set(value);
    Post(std::move(record));
}

}  // namespace

// The session is not used. A code outside the cases is ignored with its body unread.
void HandleItemMessage(CGameSession&, uint8_t code, CPacketReader& body) {
    switch (code) {
        case SERVER_ITEM_ADDED:
            ItemAdded(body);
            break;
        case SERVER_ITEM_VALUE_16:
            ItemValue(body, MSG_ITEM_VALUE_48);
            break;
        case SERVER_ITEM_PAIR: {
            const uint32_t a = body.GetDword();
            const uint32_t b = body.GetDword();
            if (body.Failed()) return;
            auto record = std::make_unique<CItemPairMsg>();
            record->Set(a, b);
            Post(std::move(record));
            break;
        }
        case SERVER_ITEM_STORED:
            ItemStored(body);
            break;
        case SERVER_ITEM_STORE_SLOT:
            StoreSlot(body);
            break;
        case SERVER_CHAR_ITEM:
            CharItem(body);
            break;
        case SERVER_ITEM_VALUE_56:
            ItemValue(body, MSG_ITEM_VALUE_55);
            break;
        default:
            break;
    }
}

// Mirrors ItemAdded field by field. With a count of 20 the message ends in form byte 0 and the
// word 20, which GetOptionForm reads back as the count.
std::vector<uint8_t> WriteInventoryItem(uint8_t slot, uint32_t itemId, uint32_t secondId,
                                        const std::string& name, uint16_t count) {
    CMessageWriter message(SERVER_ITEM_ADDED);
    message.PutByte(slot).PutDword(itemId).PutDword(secondId).PutByte(0).PutText(name);
    message.PutDword(0).PutByte(0);  // no date, the second value
    message.PutByte(OPTION_FORM_COUNT).PutWord(count);
    return message.Take();
}

// Mirrors CharItem, so the option bytes follow the date with no form byte between them; all
// thirteen are written, the unused one included.
std::vector<uint8_t> WriteCharItem(uint32_t itemId, uint32_t secondId, const std::string& name) {
    CMessageWriter message(SERVER_CHAR_ITEM);
    message.PutDword(itemId).PutDword(secondId).PutByte(0).PutText(name);
    message.PutDword(0);  // no date
    for (int n = 0; n < OPTION_BYTES; ++n) message.PutByte(0);
    message.PutByte(0);  // no numbers
    return message.Take();
}

// Fits only codes whose body is a single byte. Message 28 needs a form byte before its value and
// has its own writers.
std::vector<uint8_t> WriteItemValue(uint8_t code, uint8_t value) {
    CMessageWriter message(code);
    message.PutByte(value);
    return message.Take();
}

// Writes form 1 of the message ItemStored reads. An empty depositor becomes flag 0 with no text
// after it, matching the reader's optional name.
std::vector<uint8_t> WriteClubStoredItem(const CClubStoredItem& item) {
    CMessageWriter message(SERVER_ITEM_STORED);
    message.PutByte(1).PutByte(item.slot).PutDword(item.itemId).PutByte(0).PutText(item.name);
    message.PutDword(0);  // no date
    message.PutByte(OPTION_FORM_COUNT).PutWord(item.count);
    message.PutByte(item.depositor.empty() ? 0 : 1);
    if (!item.depositor.empty()) message.PutText(item.depositor);
    // The grade limit is written even when everyMember is set; the reader then replaces it.
    message.PutByte(item.everyMember ? 1 : 0).PutWord(item.gradeLimit).PutDword(item.a).PutDword(item.b);
    return message.Take();
}

// Leading form byte 0 sends the item down ItemStored's private storage branch, where a and b come
// straight after the count and end up in m_after.
std::vector<uint8_t> WriteStoredItem(uint8_t slot, uint32_t itemId, const std::string& name, uint16_t count,
                                     uint32_t a, uint32_t b) {
    CMessageWriter message(SERVER_ITEM_STORED);
    message.PutByte(0).PutByte(slot).PutDword(itemId).PutByte(0).PutText(name);
    message.PutDword(0);  // no date
    message.PutByte(OPTION_FORM_COUNT).PutWord(count);
    message.PutDword(a).PutDword(b);
    return message.Take();
}

std::vector<uint8_t> WriteStorageSlotEmptied(uint8_t slot) {
    CMessageWriter message(SERVER_ITEM_STORE_SLOT);
    message.PutByte(0).PutByte(slot);
    return message.Take();
}

// Differs from the private storage version only in the form byte, which makes StoreSlot address
// the club window instead of the character manager.
std::vector<uint8_t> WriteClubStorageSlotEmptied(uint8_t slot) {
    CMessageWriter message(SERVER_ITEM_STORE_SLOT);
    message.PutByte(1).PutByte(slot);
    return message.Take();
}
