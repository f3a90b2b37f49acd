/*
 * Sells abilities for bag items at an NPC and keeps, per character and bag slot, what each item
 * carries. World lines become both a lookup by id and one packed table, which is announced when a
 * character enters the field and served on request. An item must first have its slots made and can
 * then be given abilities one by one. Both steps need the window opened at that NPC, and both
 * first look the item up in the bag, so that state left from another item is dropped. Each success
 * answers with the whole item and its full ability list.
 */
#include "tools/qmserver/hall_ability.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/row_table_mgr.h"
#include "net/handlers/meta_tables.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_tables.h"
#include "tools/qmserver/server_world.h"

namespace {

// The request names in the log spell out "5/11/" as a literal, so a change to these two codes has
// to be made there as well.
constexpr uint8_t kRequestNpc = 5, kAbilityFunction = 11, kRequestTables = 15;
constexpr uint8_t kItemAdded = 15, kOptionForm = 1, kOptionBytes = 13, kHasSlots = 1;
// kMaterials is tied to the row layout: three pairs fill cells 5 to 10 and the money follows in
// 11, so a fourth pair would run into it.
constexpr size_t kMaterials = 3, kSlots = 3;

struct Ability {
    uint32_t id = 0, kind = 0, order = 0, money = 0, second = 0;
    std::vector<std::pair<uint32_t, uint32_t>> materials;
    std::string name;
};

bool IsNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// Serves as both the check and the parser of a line. On false the ability may be half filled, so
// callers have to throw it away.
bool ReadAbility(const CWorldLine& line, Ability* a) {
    const std::vector<std::string>& w = line.args;
    if (w.size() < 6 || !ReadServerNumber(w[0], INT32_MAX, &a->id) || a->id == 0 ||
        !ReadServerNumber(w[1], 255, &a->kind) || !ReadServerNumber(w[2], 255, &a->order) ||
        !ReadServerNumber(w[3], INT32_MAX, &a->money) || !ReadServerNumber(w[4], INT32_MAX, &a->second))
        return false;
    // Pairs are taken as long as two number words follow each other, and the name is what remains.
    // For "7 1 0 500 0 101 2 Fire Edge" n goes from 5 to 7 and the name is "Fire Edge". A name
    // that itself starts with two numbers would be read as a pair, while a single number word at
    // the end counts as the name.
    size_t n = 5;
    for (; n + 1 < w.size() && IsNumber(w[n]) && IsNumber(w[n + 1]); n += 2) {
        uint32_t id = 0, count = 0;
        // A pair of numbers out of range rejects the line; it does not fall back to being part of
        // the name.
        if (!ReadServerNumber(w[n], INT32_MAX, &id) || id == 0 ||
            !ReadServerNumber(w[n + 1], 65535, &count) || count == 0)
            return false;
        a->materials.emplace_back(id, count);
    }
    // n reaches the end when the pairs use up all words, which leaves no name.
    if (a->materials.size() > kMaterials || n >= w.size()) return false;
    a->name = RestAfter(line.rest, int(n));
    return !a->name.empty() && a->name.size() <= CServerWorld::MAX_NAME;
}

// The table's row: id, name, a second text, kind, order key, three (item,
// count) pairs, the money and the second cost.
std::vector<std::string> AbilityRow(const Ability& a) {
    // Every cell starts as "0", so an ability with fewer than three materials leaves its unused
    // pairs at zero.
    std::vector<std::string> cells(CRowTableMgr::COLUMN_COUNT, "0");
    cells[0] = std::to_string(a.id);
    cells[1] = a.name;
    cells[2] = "";
    cells[3] = std::to_string(a.kind);
    cells[4] = std::to_string(a.order);
    // The pair m lies in cells 5 + 2m and 6 + 2m: the third one, m = 2, goes to 9 and 10.
    for (size_t m = 0; m < a.materials.size(); ++m) {
        cells[5 + 2 * m] = std::to_string(a.materials[m].first);
        cells[6 + 2 * m] = std::to_string(a.materials[m].second);
    }
    cells[11] = std::to_string(a.money);
    cells[12] = std::to_string(a.second);
    return cells;
}

// What an item carries: its slots are made, and the abilities in them.
struct Slotted {
    uint32_t itemId = 0;
    std::vector<uint32_t> abilities;
};

// Message 15 for an item with its ability slots: the flags byte 1 and the
// option form with its number list (the last ability first).
std::vector<uint8_t> WriteSlottedItem(uint8_t slot, const CHallBagItem& item, const Slotted& slotted) {
    // The order of the Put calls is the layout of the message, so a field can't be moved alone.
    // Slots without abilities give a count of 0 and no texts; abilities put in as 7, then 9 are
    // written as 2, "9", "7".
    CMessageWriter message(kItemAdded);
    message.PutByte(slot).PutDword(item.itemId).PutDword(0).PutByte(kHasSlots).PutText(item.name);
    message.PutDword(0).PutByte(0);  // no date, the second value
    message.PutByte(kOptionForm);
    for (uint8_t n = 0; n < kOptionBytes; ++n) message.PutByte(0);
    message.PutByte(uint8_t(slotted.abilities.size()));
    for (auto it = slotted.abilities.rbegin(); it != slotted.abilities.rend(); ++it)
        message.PutText(std::to_string(*it));
    return message.Take();
}

class CAbilityFeature : public CHallFeature {
public:
    CAbilityFeature(IHallBags* bags, IHallPurse* purse) : m_bags(bags), m_purse(purse) {}

    std::vector<std::string> Keywords() const override { return {"equip-ability"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        Ability a;
        if (ReadAbility(line, &a)) return true;
        *reason =
            "equip-ability ID KIND ORDER MONEY SECOND [MATERIAL COUNT]... NAME (an id above 0, kind and "
            "order 0-255, up to three materials, a name of at most 20 bytes)";
        return false;
    }
    void Start(CServerHall& hall) override {
        std::vector<std::vector<std::string>> rows;
        for (const CWorldLine* line : hall.World().LinesOf("equip-ability")) {
            Ability a;
            if (!ReadAbility(*line, &a)) continue;
            // Equip finds kinds and prices here, while the client gets the same data through the
            // packed rows.
            m_abilities[a.id] = a;
            rows.push_back(AbilityRow(a));
        }
        // Without ability lines nothing is packed, and EnterField then finds no compressed data
        // and announces nothing.
        if (!rows.empty()) m_table = PackServerTable(rows);
    }
    void EnterField(CServerHall& hall, CHallClient& c) override {
        if (!m_table.zlib.empty()) hall.Send(c, WriteMetaTableList({{EQUIPMENT_ABILITY_TABLE, m_table.crc}}));
    }

    // The slots are kept by character name and outlive a connection, so without this a new
    // character of the same name would take them over.
    void Deleted(const std::string& name) override { m_slotted.erase(name); }
    void Closed(CServerHall& hall, CHallClient& c) override {
        (void)hall;
        m_open.Forget(c);
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kRequestTables) return ServeServerTable(hall, c, body, EQUIPMENT_ABILITY_TABLE, m_table);
        if (code != kRequestNpc) return Taken::No;
        const uint32_t npcId = body.GetDword();
        const uint8_t function = body.GetByte();
        // Closes comes first in the condition so that it is also called for requests to other
        // functions of an NPC; with the comparison in front it would never see them.
        if (m_open.Closes(c, npcId, function, !body.Failed()) || function != kAbilityFunction)
            return Taken::No;
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "5/11/" + std::to_string(action);
        // Slots and abilities go in through the window opened at this NPC.
        if ((action == 1 || action == 2) && !m_open.Check(hall, c, npcId, name)) return Taken::Yes;
        switch (action) {
            case 0:
                hall.LogRequest(c, name, "opens the ability window");
                m_open.Open(c, npcId);
                return Taken::Yes;
            case 1: {
                const uint8_t slot = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                MakeSlots(hall, c, name, slot);
                return Taken::Yes;
            }
            case 2: {
                const uint8_t slot = body.GetByte();
                const std::string id = body.GetString();
                if (body.Failed()) return Taken::CutShort;
                // At most nine digits are converted, so the value stays below 1000000000, fits 32
                // bits and can't make stoul throw. Anything else becomes 0, an id ReadAbility
                // never accepts, and Equip refuses it as unknown.
                Equip(hall, c, name, slot, IsNumber(id) && id.size() < 10 ? uint32_t(std::stoul(id)) : 0);
                return Taken::Yes;
            }
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "the equipment abilities has no request " + name);
                return Taken::Yes;
        }
    }

private:
    // The bag's item in the slot, or null; what it carries is forgotten when
    // another item lies there now.
    const CHallBagItem* ItemIn(CHallClient& c, uint8_t slot) {
        // Without a bag provider every slot counts as empty.
        CHallBag* bag = m_bags ? &m_bags->BagOf(c) : nullptr;
        auto item = bag ? bag->find(slot) : CHallBag::iterator();
        if (!bag || item == bag->end()) return nullptr;
        // The kept entry is compared with the bag only when a request asks for the slot, so
        // callers must come through here before they read m_slotted. An entry for item 50 is
        // dropped once item 51 lies in the slot.
        auto kept = m_slotted[c.name].find(slot);
        if (kept != m_slotted[c.name].end() && kept->second.itemId != item->second.itemId)
            m_slotted[c.name].erase(kept);
        return &item->second;
    }

    void MakeSlots(CServerHall& hall, CHallClient& c, const std::string& name, uint8_t slot) {
        const CHallBagItem* item = ItemIn(c, slot);
        if (!item) {
            hall.Refuse(c, name, CHallRule::SlotEmpty, "bag slot " + std::to_string(slot) + " holds nothing");
            return;
        }
        if (m_slotted[c.name].count(slot)) {
            hall.Refuse(c, name, CHallRule::SlotHoldsOther,
                        "bag slot " + std::to_string(slot) + " holds an item with slots already");
            return;
        }
        // The entry itself marks an item as having slots, even with no ability in them. The item
        // id stored with it is what ItemIn compares later.
        Slotted& slotted = m_slotted[c.name][slot];
        slotted.itemId = item->itemId;
        hall.LogRequest(c, name, "makes the slots of item " + std::to_string(item->itemId));
        hall.Send(c, WriteSlottedItem(slot, *item, slotted));
    }

    void Equip(CServerHall& hall, CHallClient& c, const std::string& name, uint8_t slot, uint32_t id) {
        const CHallBagItem* item = ItemIn(c, slot);
        // This lookup has to follow ItemIn, which may erase the entry the iterator would point to.
        // An empty bag slot and an item without slots both end at end(), and item tells the two
        // refusals apart.
        auto slotted = item ? m_slotted[c.name].find(slot) : m_slotted[c.name].end();
        auto ability = m_abilities.find(id);
        const std::string where = "bag slot " + std::to_string(slot);
        if (slotted == m_slotted[c.name].end()) {
            hall.Refuse(c, name, item ? CHallRule::SlotHoldsOther : CHallRule::SlotEmpty,
                        where + (item ? " holds an item without slots" : " holds nothing"));
            return;
        }
        if (ability == m_abilities.end()) {
            hall.Refuse(c, name, CHallRule::NothingThere, "the world has no ability " + std::to_string(id));
            return;
        }
        if (slotted->second.abilities.size() >= kSlots) {
            hall.Refuse(c, name, CHallRule::BagFull, where + "'s item has its slots full");
            return;
        }
        // One ability of a kind an item.
        for (uint32_t held : slotted->second.abilities) {
            auto other = m_abilities.find(held);
            if (other != m_abilities.end() && other->second.kind == ability->second.kind) {
                hall.Refuse(c, name, CHallRule::SlotHoldsOther,
                            where + "'s item holds " + other->second.name + ", of the same kind");
                return;
            }
        }
        const uint32_t money = m_purse ? m_purse->MoneyOf(c) : 0;
        // The subtraction below is unsigned and relies on this check to turn away a price above
        // the money held. With 500 held and a price of 200, 300 is set.
        if (!CheckPay(hall, c, name, ability->second.money, money)) return;
        slotted->second.abilities.push_back(id);
        hall.LogRequest(c, name,
                        "puts ability " + std::to_string(id) + " into item " + std::to_string(item->itemId));
        hall.Send(c, WriteSlottedItem(slot, *item, slotted->second));
        if (m_purse) m_purse->SetMoney(hall, c, money - ability->second.money);
    }

    // Both pointers may be null, and the feature doesn't own them, so they must outlive it.
    IHallBags* m_bags;
    IHallPurse* m_purse;
    std::map<uint32_t, Ability> m_abilities;
    CServerTable m_table;
    std::map<std::string, std::map<uint8_t, Slotted>> m_slotted;  // by character, by bag slot
    CHallNpcWindows m_open{"the ability window"};
};

}  // namespace

std::unique_ptr<CHallFeature> MakeAbilityFeature(IHallBags* bags, IHallPurse* purse) {
    return std::make_unique<CAbilityFeature>(bags, purse);
}
