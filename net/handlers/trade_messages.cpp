/*
 * Turns the server's exchange messages (66) and NPC service messages (106) into typed records for
 * the windows concerned, and builds the same messages as a server sends them. The two Handle
 * functions read a sub-code and pass the rest of the body to a helper, which reads its fields,
 * checks the reader and only then posts, so a message cut short changes no window. Fields are read
 * strictly in message order, and the Write functions further down must keep to the same layouts.
 * Records go into a window's port, which it reads on its next frame, so a window can be filled
 * while still hidden.
 */
#include "net/handlers/trade_messages.h"

#include <memory>
#include <vector>

#include "net/connection.h"
#include "net/handlers/handler_rules.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/server_windows.h"
#include "net/handlers/window_names.h"
#include "net/handlers/window_records.h"
#include "net/packet_fields.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

// Treated as one group by FightClub: operation 1 does nothing while one of them is visible, and
// operation 3 hides all four.
constexpr const char* FIGHT_WINDOWS[] = {FIGHT_WAIT_WINDOW, FIGHT_MANAGER_WINDOW, FIGHT_CONFIG_WINDOW,
                                         CVC_WAIT_WINDOW};

constexpr int EXCHANGE_OPTIONS = 13;
// The option with this index is present in the message but not kept; its place in the array stays
// 0.
constexpr int EXCHANGE_OPTION_UNUSED = 10;

// CExchangeItemMsg::Set takes a CItemRecord, while ReadNumberList fills a CNumberList; this
// carries the limit, the kept count and the three numbers across.
void ToItemRecord(const CNumberList& numbers, CItemRecord& record) {
    record.m_byte0 = numbers.limit;
    record.m_byte1 = numbers.kept;
    record.m_value0 = numbers.numbers[0];
    record.m_value1 = numbers.numbers[1];
    record.m_value2 = numbers.numbers[2];
}

// ---- 66 ----

std::unique_ptr<CMsgPayload> ParseExchange(uint8_t subCode, CPacketReader& body) {
    switch (subCode) {
        // One record type for two layouts: sub-code 0 has two dwords, sub-code 3 a byte and one
        // dword. The event given to the constructor tells the window which fields were filled.
        case 0:
        case 3: {
            auto record =
                std::make_unique<CExchangeValuesMsg>(subCode == 0 ? MSG_EXCHANGE_PAIR : MSG_EXCHANGE_VALUE);
            if (subCode == 3) record->m_byte = body.GetByte();
            record->m_values[0] = body.GetDword();
            if (subCode == 0) record->m_values[1] = body.GetDword();
            return IfWhole(body, std::move(record));
        }
        case 2: {
            auto record = std::make_unique<CExchangeItemMsg>();
            ParseExchangeItem(body, *record);
            return IfWhole(body, std::move(record));
        }
        // The same layout for both; the second argument of Set, 0 for sub-code 4 and 1 for 6,
        // keeps them apart.
        case 4:
        case 6: {
            const uint8_t value = body.GetByte();
            char text[WINDOW_TEXT_SIZE];
            body.GetString(text);
            auto record = std::make_unique<CExchangeTextMsg>();
            record->Set(value, subCode == 4 ? 0 : 1, text);
            return IfWhole(body, std::move(record));
        }
        case 5: {
            auto record = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_BYTE);
            record->m_byte = body.GetByte();
            return IfWhole(body, std::move(record));
        }
        default:
            return nullptr;
    }
}

// ---- 106 ----

constexpr size_t FIRST_LIST_ITEM_MIN = 35;
// The minimums count the fixed fields plus 6 bytes for an empty name, a date and an empty number
// list (1 + 4 + 1). List 2 has 21 fixed bytes, which gives 27; list 3 has two bytes where list 2
// has two words, which gives 25. The further byte of an item with flag 0 is not counted. A change
// to an item layout needs a change here too.
constexpr size_t SECOND_LIST_ITEM_MIN = 27;
constexpr size_t THIRD_LIST_ITEM_MIN = 25;
constexpr size_t DEPOSIT_LIST_ITEM_MIN = 19;

// Name and expiry stand together in all the list layouts, in this order.
void GetItemTail(CPacketReader& body, CTradeItem& item) {
    body.GetString(item.m_name);
    PackDateTime(item.m_expiry, body);
}

// ReadNumberList is given m_values[0], so that field must be read before this call; the item
// layouts all put it ahead of the name.
void GetNumbers(CPacketReader& body, CTradeItem& item) {
    ReadNumberList(item.m_values[0], 1, &item.m_numbers, body);
}

// List 1: [u16][u32][u8][name][expiry][u8][u8][u32][u16][u16], 12 bytes, numbers.
void GetFirstListItem(CPacketReader& body, CTradeItem& item) {
    item.m_words[0] = body.GetWord();
    item.m_values[0] = body.GetDword();
    item.m_bytes[0] = body.GetByte();
    GetItemTail(body, item);
    item.m_bytes[1] = body.GetByte();
    item.m_bytes[2] = body.GetByte();
    item.m_values[1] = body.GetDword();
    item.m_words[1] = body.GetWord();
    item.m_words[2] = body.GetWord();
    // The 12 bytes land in m_bytes[3] to m_bytes[14], after the three single bytes read above.
    for (int n = 3; n < 15; ++n) item.m_bytes[n] = body.GetByte();
    GetNumbers(body, item);
}

// Lists 2 and 3: [u16][u32][u32][u8][name][expiry][u8 flag] (flag 0: [u8]),
// then list 2: [u16][u16][u32][u8]; list 3: [u8][u8][u32][u8]; numbers.
void GetLaterListItem(CPacketReader& body, CTradeItem& item, bool second) {
    item.m_words[0] = body.GetWord();
    item.m_values[0] = body.GetDword();
    item.m_values[1] = body.GetDword();
    item.m_bytes[0] = body.GetByte();
    GetItemTail(body, item);
    item.m_bytes[1] = body.GetByte();
    // The byte is in the message only for flag 0. Reading it in other cases, or leaving it out
    // here, would shift every field that follows.
    if (item.m_bytes[1] == 0) item.m_bytes[2] = body.GetByte();
    // The two fields differ in width and in where they are stored: list 2 fills m_words[1] and
    // [2], list 3 m_bytes[3] and [4]. A reader of the record has to look at m_list first.
    if (second) {
        item.m_words[1] = body.GetWord();
        item.m_words[2] = body.GetWord();
    } else {
        item.m_bytes[3] = body.GetByte();
        item.m_bytes[4] = body.GetByte();
    }
    item.m_values[2] = body.GetDword();
    item.m_bytes[5] = body.GetByte();
    GetNumbers(body, item);
}

// The deposit list: [u8][u32][u32][u8][name][expiry][u16][u8], numbers.
void GetDepositListItem(CPacketReader& body, CTradeItem& item) {
    item.m_bytes[0] = body.GetByte();
    item.m_values[0] = body.GetDword();
    item.m_values[1] = body.GetDword();
    item.m_bytes[1] = body.GetByte();
    GetItemTail(body, item);
    item.m_words[0] = body.GetWord();
    item.m_bytes[2] = body.GetByte();
    GetNumbers(body, item);
}

// [u16 count] and count items, read whole; null when the message is short.
std::unique_ptr<CTradeListMsg> ParseTradeList(CPacketReader& body, uint8_t list, bool flag) {
    auto record = std::make_unique<CTradeListMsg>();
    record->m_list = list;
    record->m_flag = flag;
    // Only list 4 has these two fields between the sub-code and the count. It has no flag byte, so
    // its caller passes false.
    if (list == 4) {
        record->m_headerByte = body.GetByte();
        record->m_headerValue = body.GetDword();
    }
    const uint16_t count = body.GetWord();
    // Indexed by the list number, which must be 1 to 4; entry 0 is a filler.
    static constexpr size_t kMinimum[] = {0, FIRST_LIST_ITEM_MIN, SECOND_LIST_ITEM_MIN, THIRD_LIST_ITEM_MIN,
                                          DEPOSIT_LIST_ITEM_MIN};
    // Tested before the resize, so that a count the body cannot hold does not allocate items. For
    // list 3, a count of 1000 would need at least 25000 bytes.
    if (!CountFits(body, count, kMinimum[list])) return nullptr;
    record->m_items.resize(count);
    for (CTradeItem& item : record->m_items) {
        if (list == 1)
            GetFirstListItem(body, item);
        else if (list == 4)
            GetDepositListItem(body, item);
        else
            GetLaterListItem(body, item, list == 2);
        // Stops at the first item that is cut off, and the items read before it are dropped with
        // the record.
        if (body.Failed()) return nullptr;
    }
    return record;
}

// The group is the sub-code of message 106 that brought the notice (3, 4 or 128) and sub the code
// below it. Fields the message did not carry are passed as 0.
void PostTradeNotice(uint8_t group, uint8_t sub, uint8_t a, uint32_t b, uint8_t c) {
    auto notice = std::make_unique<CTradeNoticeMsg>();
    notice->m_group = group;
    notice->m_sub = sub;
    notice->m_a = a;
    notice->m_b = b;
    notice->m_c = c;
    PostToWindow(TRADE_WINDOW, std::move(notice));
}

void NpcMenu(CPacketReader& body) {
    auto menu = std::make_unique<CNpcMenuMsg>();
    body.GetString(menu->m_name);
    // Read only to get past it; WriteNpcMenu puts a 0 here.
    body.GetByte();
    menu->m_flags = body.GetDword();
    menu->m_value = body.GetDword();
    if (body.Failed()) return;
    auto functions = std::make_unique<CTradeFunctionsMsg>();
    // The four lowest flag bits become the trade window's functions: flags 5 (binary 0101) switch
    // on 0 and 2. This has to happen before the menu record is moved into its post.
    for (int bit = 0; bit < 4; ++bit) functions->m_functions[bit] = (menu->m_flags >> bit) & 1;
    PostToWindow(NPC_MENU_WINDOW, std::move(menu));
    PostToWindow(TRADE_WINDOW, std::move(functions));
}

void TradeList(CPacketReader& body, uint8_t list) {
    const uint8_t kind = body.GetByte();
    // Only kind 0 is followed by a list. Kind 1 of list 3 has no further fields and becomes a
    // notice, the one WriteNothingToRepair causes; other kinds are dropped.
    if (body.Failed() || kind != 0) {
        if (list == 3 && kind == 1) PostTradeNotice(3, 1, 0, 0, 0);
        return;
    }
    const bool flag = body.GetByte() != 0;
    if (body.Failed()) return;
    if (std::unique_ptr<CTradeListMsg> record = ParseTradeList(body, list, flag))
        PostToWindow(TRADE_WINDOW, std::move(record));
}

// Sub-code 0 carries a whole list and returns by itself. The others fill some of a, b and c, leave
// the rest at 0 and share the single check and post at the end.
void TradeNotices(CPacketReader& body) {
    const uint8_t sub = body.GetByte();
    uint8_t a = 0, c = 0;
    uint32_t b = 0;
    switch (sub) {
        case 0:
            if (std::unique_ptr<CTradeListMsg> record = ParseTradeList(body, 4, false))
                PostToWindow(TRADE_WINDOW, std::move(record));
            return;
        case 1:
            a = body.GetByte();
            break;
        case 2:
            a = body.GetByte();
            b = body.GetDword();
            break;
        case 3:
            a = body.GetByte();
            b = body.GetDword();
            c = body.GetByte();
            break;
        // These three consist of the sub-code alone; WriteMixRefused can send them.
        case 128:
        case 129:
        case 130:
            break;
        case 131:
            b = body.GetDword();
            break;
        default:
            return;
    }
    if (!body.Failed()) PostTradeNotice(4, sub, a, b, c);
}

void Healer(CPacketReader& body) {
    const uint8_t operation = body.GetByte();
    if (operation == 0) {
        auto record = std::make_unique<CHealValuesMsg>();
        // Always five pairs, with no count in the message; WriteHealOptions writes the same
        // number.
        for (int n = 0; n < 5; ++n) {
            record->m_kinds[n] = body.GetByte();
            record->m_values[n] = body.GetDword();
        }
        if (!body.Failed()) PostToWindow(HEAL_WINDOW, std::move(record));
    } else if (operation == 1) {
        auto record = std::make_unique<CHealResultMsg>();
        record->m_kind = body.GetByte();
        record->m_success = body.GetByte();
        body.GetString(record->m_text);
        if (!body.Failed()) PostToWindow(HEAL_WINDOW, std::move(record));
    }
}

void Deposit(CPacketReader& body) {
    const uint8_t kind = body.GetByte();
    if (kind == 0) {
        auto fee = std::make_unique<CWindowValueMsg>(MSG_DEPOSIT_FEE);
        fee->m_value = body.GetDword();
        // The question needs the window: a storage opened by talking has
        // none yet (its stored records make it only on the next frame).
        if (!body.Failed() && FindOrCreateServerWindow(DEPOSIT_WINDOW, true))
            PostToWindow(DEPOSIT_WINDOW, std::move(fee));
    } else if (kind == 1 && !body.Failed()) {
        // Does nothing when the window does not exist: unlike the fee, this does not create it.
        ShowServerWindow(DEPOSIT_WINDOW);
    }
}

void ClubDeposit(CPacketReader& body, uint8_t subCode) {
    // Sub-code 7 has one more byte before the operation, and 11 does not. Without this read, the
    // operation of a sub-code 7 message would be taken from the wrong place.
    if (subCode == 7) body.GetByte();
    const uint8_t operation = body.GetByte();
    if (body.Failed()) return;
    if (operation == 0) {
        // The window is not created here; if it does not exist, the whole opening is skipped.
        if (!FindServerWindow(CLUB_DEPOSIT_WINDOW)) return;
        CenterServerWindow(CLUB_DEPOSIT_WINDOW);
        PostToWindow(CLUB_DEPOSIT_WINDOW, std::make_unique<CSignalMsg>(MSG_CLUB_DEPOSIT_CLEAR));
        OpenServerWindow(CLUB_DEPOSIT_WINDOW);
        auto mode = std::make_unique<CWindowValueMsg>(MSG_CLUB_DEPOSIT_MODE);
        // The mode is how the window learns which of the two sub-codes opened it: 1 for sub-code
        // 11, 0 for 7.
        mode->m_value = subCode == 11 ? 1 : 0;
        PostToWindow(CLUB_DEPOSIT_WINDOW, std::move(mode));
    } else if (operation == 2) {
        char text[WINDOW_TEXT_SIZE];
        body.GetString(text);
        // An empty text brings up no box.
        if (!body.Failed() && text[0]) ShowServerNotice(text);
    } else if (operation == 3) {
        auto value = std::make_unique<CWindowValueMsg>(MSG_CLUB_DEPOSIT_VALUE);
        value->m_value = body.GetDword();
        if (!body.Failed()) PostToWindow(CLUB_DEPOSIT_WINDOW, std::move(value));
    }
}

void ShowCentred(const char* window) {
    ShowServerWindow(window);
    CenterServerWindow(window);
}

void FightClub(CPacketReader& body) {
    const uint8_t operation = body.GetByte();
    if (operation == 1) {
        auto values = std::make_unique<CFightManagerValuesMsg>();
        values->m_a = body.GetDword();
        values->m_b = body.GetDword();
        values->m_c = body.GetWord();
        // Takes as many dwords as m_values has elements; the message itself carries no count.
        for (uint32_t& v : values->m_values) v = body.GetDword();
        if (body.Failed()) return;
        // With one of the four already visible the message is ignored, so its values do not reach
        // an open window.
        for (const char* window : FIGHT_WINDOWS)
            if (IsServerWindowVisible(window)) return;
        // Copied now, because the record is moved away in the first post and the config window
        // needs the value afterwards.
        const uint16_t configValue = values->m_c;
        if (FindOrCreateServerWindow(FIGHT_MANAGER_WINDOW, true)) {
            PostToWindow(FIGHT_MANAGER_WINDOW, std::move(values));
            ShowCentred(FIGHT_MANAGER_WINDOW);
        }
        // The config window only gets its value here; it is created hidden if need be and is not
        // shown.
        if (FindOrCreateServerWindow(FIGHT_CONFIG_WINDOW, true)) {
            auto config = std::make_unique<CWindowValueMsg>(MSG_FIGHT_CONFIG_VALUE);
            config->m_value = configValue;
            PostToWindow(FIGHT_CONFIG_WINDOW, std::move(config));
        }
    } else if (operation == 3) {
        if (body.Failed()) return;
        for (const char* window : FIGHT_WINDOWS) HideServerWindow(window);
    } else if (operation == 4) {
        auto values = std::make_unique<CWindowValuesMsg>(MSG_FIGHT_WAIT_VALUES);
        values->m_values[0] = body.GetDword();
        values->m_a = body.GetByte();
        values->m_values[1] = body.GetDword();
        values->m_values[2] = body.GetDword();
        if (body.Failed()) return;
        // The byte chooses the window: 0 for FIGHT_WAIT_WINDOW, anything else for CVC_WAIT_WINDOW.
        const char* window = values->m_a == 0 ? FIGHT_WAIT_WINDOW : CVC_WAIT_WINDOW;
        if (!FindOrCreateServerWindow(window, true)) return;
        // A second entry while the window shows only updates it in place.
        const bool shown = IsServerWindowVisible(window);
        PostToWindow(window, std::move(values));
        if (!shown) ShowCentred(window);
    }
}

// Sub-code 0 has a dword, 1 and 2 a byte, and 3 nothing; others are dropped. They match
// WriteDealOffer, WriteDealDone, WriteDealRefused and WriteDealOff.
void ResultNotices(CPacketReader& body) {
    const uint8_t sub = body.GetByte();
    uint8_t a = 0;
    uint32_t b = 0;
    if (sub == 0)
        b = body.GetDword();
    else if (sub == 1 || sub == 2)
        a = body.GetByte();
    else if (sub != 3)
        return;
    if (!body.Failed()) PostTradeNotice(128, sub, a, b, 0);
}

}  // namespace

// Fills the item even when the body ends early, so the caller must check the reader afterwards, as
// ParseExchange does through IfWhole.
void ParseExchangeItem(CPacketReader& body, CExchangeItemMsg& item) {
    const uint8_t b1 = body.GetByte();
    const uint8_t b2 = body.GetByte();
    const uint32_t v1 = body.GetDword();
    const uint8_t v2 = body.GetByte();
    char name[ITEM_NAME_SIZE];
    body.GetString(name);
    uint8_t expiry[ITEM_EXPIRY_SIZE];
    PackDateTime(expiry, body);
    const uint8_t flag = body.GetByte();
    uint8_t options[EXCHANGE_OPTIONS] = {};
    CNumberList numbers;
    uint16_t word = 0;
    // A flag other than 0 brings 13 option bytes and a number list; flag 0 brings a single word
    // instead. Whatever the message lacks goes into the record as its initial value.
    if (flag != 0) {
        for (int n = 0; n < EXCHANGE_OPTIONS; ++n) {
            const uint8_t option = body.GetByte();
            // The byte is read in any case, so that the options after it keep their places.
            if (n != EXCHANGE_OPTION_UNUSED) options[n] = option;
        }
        ReadNumberList(v1, 1, &numbers, body);
    } else {
        word = body.GetWord();
    }
    CItemRecord record;
    ToItemRecord(numbers, record);
    item.Set(b1, b2, v1, v2, name, expiry, record, word, options);
}

void HandleExchangeMessage(CGameSession&, uint8_t, CPacketReader& body) {
    // Tested before anything is read: without the exchange window even the notice of sub-code 128
    // is not shown.
    if (!FindServerWindow(EXCHANGE_WINDOW)) return;
    const uint8_t subCode = body.GetByte();
    if (subCode == 128) {
        char text[WINDOW_TEXT_SIZE];
        body.GetString(text);
        if (body.Failed()) return;
        ShowServerNotice(text);
    } else if (subCode == 2 || subCode == 0 || (subCode >= 3 && subCode <= 6)) {
        std::unique_ptr<CMsgPayload> record = ParseExchange(subCode, body);
        if (!record) return;
        PostToWindow(EXCHANGE_WINDOW, std::move(record));
    } else if (body.Failed()) {
        return;
    }
    // Reached after a delivered message and also after an unknown sub-code; a missing window or a
    // body cut short returns earlier.
    RearmConnection();
}

void HandleNpcServiceMessage(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    const uint8_t subCode = body.GetByte();
    switch (subCode) {
        case 0:
            NpcMenu(body);
            break;
        case 1:
        case 2:
        case 3:
            // The sub-code is also the list number, which selects the item layout and its minimum
            // size.
            TradeList(body, subCode);
            break;
        case 4:
            TradeNotices(body);
            break;
        case 5:
            Healer(body);
            break;
        case 6:
            Deposit(body);
            break;
        case 7:
        case 11:
            ClubDeposit(body, subCode);
            break;
        case 9:
            FightClub(body);
            break;
        case 128:
            ResultNotices(body);
            break;
        default:
            break;
    }
}

std::vector<uint8_t> WriteNpcMenu(const std::string& name, uint32_t flags, uint32_t value) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(0).PutText(name).PutByte(0).PutDword(flags).PutDword(value);
    return message.Take();
}

// Writes lists 1 to 3 as TradeList reads them: the list number, kind 0, the flag, the count and
// the items. List 4 has another header and comes from WriteMixList.
std::vector<uint8_t> WriteTradeList(uint8_t list, bool dealFlag, const std::vector<CTradeGoods>& goods) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(list).PutByte(0).PutByte(dealFlag ? 1 : 0).PutWord(uint16_t(goods.size()));
    for (const CTradeGoods& g : goods) {
        if (list == 1) {
            message.PutWord(g.key).PutDword(g.itemId).PutByte(0).PutText(g.name).PutDword(0);
            message.PutByte(g.allowed).PutByte(0).PutDword(g.price).PutWord(g.stock).PutWord(g.weight);
            // Stands for the 12 single bytes that GetFirstListItem reads before the numbers.
            for (int n = 0; n < 12; ++n) message.PutByte(0);
        } else {
            message.PutWord(g.key).PutDword(g.itemId).PutDword(0).PutByte(g.slot).PutText(g.name).PutDword(0);
            // A locked item (flag 0) carries a further byte.
            message.PutByte(g.allowed);
            // Must follow the same condition as GetLaterListItem, or the reader loses its place in
            // the rest of the list.
            if (g.allowed == 0) message.PutByte(0);
            if (list == 3)
                message.PutByte(g.repairKind).PutByte(0);
            else
                message.PutWord(g.count).PutWord(g.weight);
            message.PutDword(g.price).PutByte(0);
        }
        message.PutByte(0);  // no numbers
    }
    return message.Take();
}

std::vector<uint8_t> WriteNothingToRepair() {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(3).PutByte(1);
    return message.Take();
}

namespace {

// 106/4 and 106/128: a sub-code and its answer's own sub-code.
CMessageWriter AnswerMessage(uint8_t sub, uint8_t answer) {
    // The second byte is what TradeNotices or ResultNotices switches on, so it fixes which fields
    // the caller has to add.
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(sub).PutByte(answer);
    return message;
}

CMessageWriter MixMessage(uint8_t sub) {
    return AnswerMessage(4, sub);
}

}  // namespace

// The byte and dword ahead of the count become m_headerByte and m_headerValue in ParseTradeList.
std::vector<uint8_t> WriteMixList(const std::vector<CTradeGoods>& materials) {
    CMessageWriter message = MixMessage(0);
    message.PutByte(0).PutDword(0).PutWord(uint16_t(materials.size()));
    for (const CTradeGoods& m : materials) {
        // This layout starts with a single byte, so only the low eight bits of the key are sent:
        // 258 would arrive as 2. The slot, by contrast, goes out as a full dword.
        message.PutByte(uint8_t(m.key)).PutDword(m.itemId).PutDword(m.slot).PutByte(0).PutText(m.name);
        message.PutDword(0).PutWord(m.count).PutByte(0).PutByte(0);  // no date, no numbers
    }
    return message.Take();
}

std::vector<uint8_t> WriteMixAdvice(uint8_t value) {
    CMessageWriter message = MixMessage(1);
    message.PutByte(value);
    return message.Take();
}

std::vector<uint8_t> WriteMixMade(uint32_t itemId) {
    CMessageWriter message = MixMessage(2);
    // Arrives in TradeNotices as a = 1 and b = the item id.
    message.PutByte(1).PutDword(itemId);
    return message.Take();
}

// Adds no fields, so it suits only the sub-codes read without any: 128, 129 and 130. With 1, 2, 3
// or 131 the reader would miss fields and post nothing.
std::vector<uint8_t> WriteMixRefused(uint8_t sub) {
    return MixMessage(sub).Take();
}

std::vector<uint8_t> WriteMixFee(uint32_t fee) {
    CMessageWriter message = MixMessage(131);
    message.PutDword(fee);
    return message.Take();
}

namespace {

// The sub-code that HandleNpcServiceMessage passes to ResultNotices.
constexpr uint8_t kDeal = 128;

}  // namespace

std::vector<uint8_t> WriteDealOffer(uint32_t price) {
    CMessageWriter message = AnswerMessage(kDeal, 0);
    message.PutDword(price);
    return message.Take();
}

// The result reaches the trade window as the notice's a, with b at 0. WriteDealRefused differs
// only in its sub-code.
std::vector<uint8_t> WriteDealDone(uint8_t result) {
    return AnswerMessage(kDeal, 1).PutByte(result).Take();
}

std::vector<uint8_t> WriteDealRefused(uint8_t result) {
    return AnswerMessage(kDeal, 2).PutByte(result).Take();
}

std::vector<uint8_t> WriteDealOff() {
    return AnswerMessage(kDeal, 3).Take();
}

// Both arrays must have five elements. The availability goes where Healer reads m_kinds and the
// price where it reads m_values.
std::vector<uint8_t> WriteHealOptions(const bool available[5], const uint32_t price[5]) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(5).PutByte(0);
    for (int k = 0; k < 5; ++k) message.PutByte(available[k] ? 1 : 0).PutDword(price[k]);
    return message.Take();
}

std::vector<uint8_t> WriteHealResult(uint8_t kind, bool success, const std::string& text) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(5).PutByte(1).PutByte(kind).PutByte(success ? 1 : 0).PutText(text);
    return message.Take();
}

namespace {

CMessageWriter ClubStorageMessage(uint8_t action) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    // The 1 is the byte that ClubDeposit skips for sub-code 7. The window therefore opens in mode
    // 0, which belongs to this sub-code.
    message.PutByte(7).PutByte(1).PutByte(action);
    return message;
}

}  // namespace

// On arrival this creates the deposit window hidden if it does not exist yet; WriteDepositShow
// then has a window to show.
std::vector<uint8_t> WriteDepositFee(uint32_t fee) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(6).PutByte(0).PutDword(fee);
    return message.Take();
}

std::vector<uint8_t> WriteDepositShow() {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(6).PutByte(1);
    return message.Take();
}

std::vector<uint8_t> WriteClubStorageOpen() {
    return ClubStorageMessage(0).Take();
}

std::vector<uint8_t> WriteClubStorageNotice(const std::string& text) {
    CMessageWriter message = ClubStorageMessage(2);
    message.PutText(text);
    return message.Take();
}

std::vector<uint8_t> WriteClubStorageMoney(uint32_t money) {
    CMessageWriter message = ClubStorageMessage(3);
    message.PutDword(money);
    return message.Take();
}

// The limit is handed to both the manager and the config window. The sections must be as many as
// the elements of m_values in CFightManagerValuesMsg, since no count is sent.
std::vector<uint8_t> WriteFightClubFigures(const CFightClubFigures& figures) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(9).PutByte(1).PutDword(figures.a).PutDword(figures.b).PutWord(figures.limit);
    for (uint32_t v : figures.sections) message.PutDword(v);
    return message.Take();
}

// The mode picks the window in FightClub: 0 the fight wait window, any other value the CVC one.
std::vector<uint8_t> WriteFightClubWait(uint32_t npcId, uint8_t mode, uint32_t p, uint32_t q) {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(9).PutByte(4).PutDword(npcId).PutByte(mode).PutDword(p).PutDword(q);
    return message.Take();
}

std::vector<uint8_t> WriteFightClubClose() {
    CMessageWriter message(SERVER_NPC_SERVICE);
    message.PutByte(9).PutByte(3);
    return message.Take();
}

std::vector<uint8_t> WriteExchangeBegin(uint32_t firstId, uint32_t secondId) {
    CMessageWriter message(SERVER_EXCHANGE);
    message.PutByte(0).PutDword(firstId).PutDword(secondId);
    return message.Take();
}

std::vector<uint8_t> WriteExchangeItem(uint8_t side, uint8_t index, uint32_t itemId, const std::string& name,
                                       uint16_t count) {
    CMessageWriter message(SERVER_EXCHANGE);
    message.PutByte(2).PutByte(side).PutByte(index).PutDword(itemId).PutByte(0).PutText(name).PutDword(0);
    // Flag 0 selects the short form in ParseExchangeItem: the count follows directly, without
    // options or a number list.
    message.PutByte(0).PutWord(count);
    return message.Take();
}

std::vector<uint8_t> WriteExchangeMoney(uint8_t side, uint32_t amount) {
    CMessageWriter message(SERVER_EXCHANGE);
    message.PutByte(3).PutByte(side).PutDword(amount);
    return message.Take();
}

std::vector<uint8_t> WriteExchangeConfirmed(uint8_t side) {
    CMessageWriter message(SERVER_EXCHANGE);
    message.PutByte(5).PutByte(side);
    return message.Take();
}

// The side is not sent as a field but chosen through the sub-code: 4 for side 0, 6 for any other.
// ParseExchange turns it back into 0 or 1.
std::vector<uint8_t> WriteExchangeFinished(uint8_t side, uint8_t result, const std::string& text) {
    CMessageWriter message(SERVER_EXCHANGE);
    message.PutByte(side == 0 ? 4 : 6).PutByte(result).PutText(text);
    return message.Take();
}
