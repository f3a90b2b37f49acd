/*
 * Lets a player keep items and money with a storage keeper for a fee, and set up a personal store
 * by talking to other walkers. World-file lines say which walkers give which service and what a
 * new storage holds; they must pass CheckLine before Start reads them, since Start tests nothing
 * again. A storage moves through steps kept by client: talking opens it unpaid, the fee's answer
 * marks it paid, and only then do item and money actions run, until a close, a walk out of reach
 * or a disconnect ends it. The items are kept by character name, so they outlast the connection.
 */
#include "tools/qmserver/hall_storage.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/item_messages.h"
#include "net/handlers/play_messages.h"
#include "net/handlers/trade_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestNpc = 5, kRequestTalk = 20, kRequestStore = 52;
constexpr uint8_t kStorageFunction = 6, kNpcClose = 129;
constexpr uint32_t kFee = 100;
constexpr size_t kStorageEntries = 64;  // the most items a storage keeps, each in a slot of its own
constexpr uint16_t kTaxRate = 300;
constexpr size_t kMostLooks = 10, kStoreEntries = 10;
constexpr char kStorageService[] = "storage", kStoreService[] = "store";
constexpr char kHeading[] = "Your stall by the road";

// One stack in a storage. The zero count matters: PutIn adds to a newly made entry just as it adds
// to an old one, so a fresh slot starts at 0 + count.
struct Stored {
    uint32_t itemId = 0;
    std::string name;
    uint16_t count = 0;
};
using Storage = std::map<uint8_t, Stored>;  // by storage slot, 1-255

class CStorageFeature : public CHallFeature {
public:
    CStorageFeature(IHallBags* bags, IHallPurse* purse) : m_bags(bags), m_purse(purse) {}

    std::vector<std::string> Keywords() const override { return {"talk", "storage-item"}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.keyword == "talk") {
            if (line.args.size() == 2 && line.args[1] == kStorageService) return true;
            // Three to twelve arguments: the walker, the service and one to ten looks.
            if (line.args.size() >= 3 && line.args.size() <= 2 + kMostLooks &&
                line.args[1] == kStoreService) {
                uint32_t look = 0;
                // True is returned only from the last look, once every look before it has been
                // read as a number; the first bad one breaks out to the reason below.
                for (size_t n = 2; n < line.args.size(); ++n)
                    if (!ReadServerNumber(line.args[n], UINT32_MAX, &look))
                        break;
                    else if (n + 1 == line.args.size())
                        return true;
            }
            *reason = "a talk is 'talk WALKER SERVICE' ('talk WALKER store LOOK...' with one to ten looks)";
            return false;
        }
        uint32_t id = 0, count = 0;
        // A count of 0 is turned away here because an entry in a storage stands for at least one
        // item; TakeOut erases a stack that reaches 0. The name may be several words, hence at
        // least three arguments and not exactly three.
        if (line.args.size() >= 3 && ReadServerNumber(line.args[0], UINT32_MAX, &id) &&
            ReadServerNumber(line.args[1], UINT16_MAX, &count) && count > 0)
            return true;
        *reason = "a stored item is 'storage-item ITEM_ID COUNT NAME' (count 1-65535)";
        return false;
    }

    void Start(CServerHall& hall) override {
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        for (const CWorldLine* line : hall.World().LinesOf("talk"))
            for (size_t n = 0; n < walkers.size(); ++n) {
                // The search goes on after a match, so walkers that share a name each get the
                // service. A walker's id is its index added to FIRST_WALKER_ID: the third walker
                // in the world's list has FIRST_WALKER_ID + 2.
                if (walkers[n].name != line->args[0]) continue;
                const uint32_t id = CServerHall::FIRST_WALKER_ID + uint32_t(n);
                if (line->args[1] == kStorageService) m_storageNpcs.push_back(id);
                if (line->args[1] == kStoreService) {
                    std::vector<uint32_t>& looks = m_storeNpcs[id];
                    for (size_t k = 2; k < line->args.size(); ++k) {
                        uint32_t look = 0;
                        ReadServerNumber(line->args[k], UINT32_MAX, &look);
                        looks.push_back(look);
                    }
                }
            }
        uint8_t slot = 1;
        for (const CWorldLine* line : hall.World().LinesOf("storage-item")) {
            Stored item;
            uint32_t count = 0;
            ReadServerNumber(line->args[0], UINT32_MAX, &item.itemId);
            ReadServerNumber(line->args[1], UINT16_MAX, &count);
            item.count = uint16_t(count);
            item.name = RestAfter(line->rest, 2);
            // Slots are given in file order from 1, and the slot number moves on only when an item
            // is kept. At most 64 lines are taken, so slot ends at 65 at the highest and cannot
            // wrap to 0, which means no slot.
            if (m_start.size() < kStorageEntries) m_start[slot++] = item;
        }
    }

    void Closed(CServerHall&, CHallClient& c) override {
        // Both maps are keyed by the client's id, so they are cleared with the connection.
        // m_storages is left alone: it is keyed by name, and the character finds its items there
        // when it comes back.
        m_stores.erase(c.id);
        m_open.erase(c.id);
    }
    // A later character of the same name then starts from a fresh copy of m_start instead of the
    // deleted one's items.
    void Deleted(const std::string& name) override { m_storages.erase(name); }

    // The storage's window stands for it once the fee is paid, until the
    // client closes it.
    std::string HeldIn(const CHallClient& c) const override {
        const auto open = m_open.find(c.id);
        return open != m_open.end() && open->second.paid ? "storage" : std::string();
    }

    // Walking out of the reach of the keeper it was opened at (its fee asked
    // or paid) closes the storage as its close does: its window closes with
    // the map, the one server message it closes on (a map change where the
    // player stands), and the player is told why.
    void AskReach(CServerHall& hall, CHallClient& c) override {
        auto open = m_open.find(c.id);
        if (open == m_open.end() || hall.NpcInReach(c, open->second.npcId)) return;
        // Taken before the erase below, which ends the iterator that npcId is read through.
        const std::string keeper = hall.WalkerName(open->second.npcId);
        hall.Log(c, "leaves the storage: " + c.name + " at " + std::to_string(c.x) + "," +
                        std::to_string(c.y) + ", out of " + keeper + "'s reach");
        m_open.erase(open);
        hall.MapChangeHere(c, keeper + " is out of reach: the storage closes.");
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        // Taken::No leaves a talk to a walker without either service to others. The storage is
        // asked first, so a walker given both services opens the storage.
        if (code == kRequestTalk) {
            const uint32_t npcId = body.GetDword();
            if (body.Failed()) return Taken::No;
            if (IsStorageNpc(npcId)) {
                hall.LogRequest(c, "20", "the storage");
                OpenStorage(hall, c, npcId);
                return Taken::Yes;
            }
            auto store = m_storeNpcs.find(npcId);
            if (store == m_storeNpcs.end()) return Taken::No;
            hall.LogRequest(c, "20", "a store of one's own");
            hall.Send(c, WriteStoreSetup(kHeading, kTaxRate, true, store->second));
            return Taken::Yes;
        }
        if (code == kRequestStore) return StoreRequest(hall, c, body);
        if (code != kRequestNpc) return Taken::No;
        const uint32_t npcId = body.GetDword();
        const uint8_t function = body.GetByte();
        // Function requests count only when they name a storage keeper; others are declined with
        // Taken::No before anything is logged or changed.
        if (body.Failed() || !IsStorageNpc(npcId)) return Taken::No;
        if (function == kNpcClose) {
            hall.LogRequest(c, "5/129", "leaves the storage");
            m_open.erase(c.id);
            return Taken::Yes;
        }
        if (function != kStorageFunction) return Taken::No;
        // From here the request is known to be the storage's, so a missing byte is reported as
        // CutShort and no longer passed on with No.
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        return StorageRequest(hall, c, npcId, action, body);
    }

private:
    bool IsStorageNpc(uint32_t npcId) const {
        return std::find(m_storageNpcs.begin(), m_storageNpcs.end(), npcId) != m_storageNpcs.end();
    }

    // The storage is made on first use as a copy of m_start, so each character changes its own
    // items only. The reference stays good while other characters' storages are added, as a
    // std::map does not move its entries; only erasing this one ends it.
    Storage& StorageOf(const CHallClient& c) {
        auto it = m_storages.find(c.name);
        if (it == m_storages.end()) it = m_storages.emplace(c.name, m_start).first;
        return it->second;
    }

    // The lowest unused slot, or 0 when the storage is full: with 1, 2 and 4 taken it gives 3. The
    // counter is wider than a slot because a uint8_t would wrap from 255 to 0 and never reach 256.
    static uint8_t FreeSlot(const Storage& storage) {
        if (storage.size() >= kStorageEntries) return 0;
        for (uint32_t slot = 1; slot < 256; ++slot)
            if (!storage.count(uint8_t(slot))) return uint8_t(slot);
        return 0;
    }

    // The storage's window opens and asks its fee: nothing is put in or taken
    // out until the fee is paid.
    void OpenStorage(CServerHall& hall, CHallClient& c, uint32_t npcId) {
        // Opening anew replaces the entry, so a storage already paid for goes back to unpaid and
        // its fee is asked again.
        m_open[c.id] = Open{npcId, false};
        for (const auto& [slot, item] : StorageOf(c))
            hall.Send(c, WriteStoredItem(slot, item.itemId, item.name, item.count));
        hall.Send(c, WriteDepositFee(kFee));
    }

    Taken StorageRequest(CServerHall& hall, CHallClient& c, uint32_t npcId, uint8_t action,
                         CPacketReader& body) {
        const std::string name = "5/6/" + std::to_string(action);
        switch (action) {
            case 0:
                hall.LogRequest(c, name, "opens the storage");
                OpenStorage(hall, c, npcId);
                return Taken::Yes;
            case 1: {
                const uint8_t answer = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                const auto open = m_open.find(c.id);
                // An answer counts only while the fee is still owed. This keeps a repeated yes
                // from taking the fee twice.
                if (open == m_open.end() || open->second.paid) {
                    // The answer is named: a refusal of the fee reaches the log either way.
                    const std::string answered = answer ? "pays the fee" : "refuses the fee";
                    hall.Refuse(
                        c, name, CHallRule::NotOpen,
                        answered + (open == m_open.end() ? " with the storage not open" : " paid already"));
                    return Taken::Yes;
                }
                hall.LogRequest(c, name, answer ? "pays the fee" : "refuses the fee");
                const uint32_t money = m_purse->MoneyOf(c);
                // Only the answer 1 pays. Any other answer, or a failed CheckPay, leaves the entry
                // open and unpaid, so a later 1 can still pay. CheckPay has to come before the
                // subtraction, which is unsigned and would wrap with less than 100 in the purse;
                // 250 becomes 150.
                if (answer != 1 || !CheckPay(hall, c, name, kFee, money)) return Taken::Yes;
                m_purse->SetMoney(hall, c, money - kFee);
                open->second.paid = true;
                hall.Send(c, WriteDepositShow());
                return Taken::Yes;
            }
            case 3:
            case 4: {
                // The body is read whole before CheckOpen, so a short one is reported as cut short
                // whether or not the storage is open.
                const uint8_t slot = body.GetByte();
                const uint16_t count = body.GetWord();
                if (body.Failed()) return Taken::CutShort;
                if (!CheckOpen(hall, c, name)) return Taken::Yes;
                hall.LogRequest(c, name, std::to_string(slot) + " x" + std::to_string(count));
                if (action == 3)
                    PutIn(hall, c, slot, count);
                else
                    TakeOut(hall, c, slot, count);
                return Taken::Yes;
            }
            case 5:
            case 6: {
                const uint32_t amount = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                if (!CheckOpen(hall, c, name)) return Taken::Yes;
                hall.LogRequest(c, name, std::to_string(amount));
                MoveMoney(hall, c, action == 5, amount);
                return Taken::Yes;
            }
            case 2:
                hall.LogRequest(c, name);
                // Erasing a client with no entry does nothing, so a close needs no check that the
                // storage was open.
                m_open.erase(c.id);
                return Taken::Yes;
            default:
                hall.Refuse(c, name, CHallRule::NotServed,
                            "the storage has no action " + std::to_string(action));
                return Taken::Yes;
        }
    }

    // A bag slot's items (all or some) onto a stored stack of the same item, or into a free slot.
    void PutIn(CServerHall& hall, CHallClient& c, uint8_t bagSlot, uint16_t count) {
        CHallBag& bag = m_bags->BagOf(c);
        Storage& storage = StorageOf(c);
        if (!CheckBagSlot(hall, c, bag, "5/6/3", bagSlot, count)) return;
        // The iterator is used below without a test for the end, so this rests on CheckBagSlot
        // passing only a slot that is in the bag.
        auto from = bag.find(bagSlot);
        uint8_t slot = 0;
        // Looks for a stack of the same item with room for the whole count; the stacks are never
        // split over two slots. With several that fit, the highest slot wins, since the loop does
        // not stop at the first. Adding 600 to 65000 would make 65600, past 65535, so that stack
        // is passed over.
        for (const auto& [s, item] : storage)
            if (item.itemId == from->second.itemId && uint32_t(item.count) + count <= UINT16_MAX) slot = s;
        // A free slot is needed only when no stack fits, so a full storage still takes more of an
        // item it holds. The refusal comes before either side has changed.
        if (slot == 0 && (slot = FreeSlot(storage)) == 0)
            return (void)hall.Refuse(
                c, "5/6/3", CHallRule::BagFull,
                "the storage holds " + std::to_string(kStorageEntries) + " items already");
        // Makes an empty entry for a free slot or finds the stack chosen above; the same lines
        // then serve both.
        Stored& item = storage[slot];
        item.itemId = from->second.itemId;
        item.name = from->second.name;
        item.count = uint16_t(item.count + count);
        from->second.count = uint16_t(from->second.count - count);
        // The name and id were copied to the storage before this, as erasing ends the iterator.
        // The slot is sent afterwards, so the client is told of the bag as it now stands.
        if (from->second.count == 0) bag.erase(from);
        m_bags->SendSlot(hall, c, bagSlot);
        hall.Send(c, WriteStoredItem(slot, item.itemId, item.name, item.count));
    }

    // Some or all of a stored item into a free bag slot.
    void TakeOut(CServerHall& hall, CHallClient& c, uint8_t slot, uint16_t count) {
        Storage& storage = StorageOf(c);
        auto it = storage.find(slot);
        // Slot 0 is never a key of the map, so without this test it would be refused as an empty
        // slot and not as one out of range.
        if (slot == 0)
            return (void)hall.Refuse(c, "5/6/4", CHallRule::SlotOutOfRange, "storage slot 0 is none (1-255)");
        if (it == storage.end())
            return (void)hall.Refuse(c, "5/6/4", CHallRule::SlotEmpty,
                                     "storage slot " + std::to_string(slot) + " holds nothing");
        if (!CheckAmount(hall, c, "5/6/4", count, it->second.count, "storage slot " + std::to_string(slot)))
            return;
        // The items go to a free slot even when the bag has a stack of the same kind. Asking for
        // it before anything is moved means a full bag leaves the storage untouched.
        const int32_t bagSlot = m_bags->FreeSlot(c);
        if (bagSlot < 0) return (void)hall.Refuse(c, "5/6/4", CHallRule::BagFull, "the bag has no free slot");
        Stored& item = it->second;
        m_bags->BagOf(c)[uint32_t(bagSlot)] = CHallBagItem{item.itemId, item.name, count};
        m_bags->SendSlot(hall, c, uint32_t(bagSlot));
        item.count = uint16_t(item.count - count);
        // An emptied stack is erased so that it no longer counts towards the 64 and its slot can
        // be given out again. The item reference is not used after the erase.
        if (item.count == 0) {
            storage.erase(it);
            hall.Send(c, WriteStorageSlotEmptied(slot));
        } else {
            hall.Send(c, WriteStoredItem(slot, item.itemId, item.name, item.count));
        }
    }

    // The storage's window is open and its fee paid; else refused (not-open).
    bool CheckOpen(CServerHall& hall, CHallClient& c, const std::string& name) {
        const auto open = m_open.find(c.id);
        if (open != m_open.end() && open->second.paid) return true;
        // The callers go on only when this gives true, so it relies on Refuse returning false.
        return hall.Refuse(
            c, name, CHallRule::NotOpen,
            open == m_open.end() ? "the storage is not open" : "the storage's fee is not paid");
    }

    bool MoveMoney(CServerHall& hall, CHallClient& c, bool in, uint32_t amount) {
        const std::string name = in ? "5/6/5" : "5/6/6";
        // Held in 64 bits so that the sum tested below cannot wrap: 4294967000 + 500 is
        // 4294967500, which is past UINT32_MAX and refused. In 32 bits it would come out as 204
        // and pass.
        const uint64_t purse = m_purse->MoneyOf(c), stored = m_purse->StoredMoneyOf(c);
        const uint64_t from = in ? purse : stored, to = in ? stored : purse;
        if (!CheckAmount(hall, c, name, amount, from, in ? "the purse" : "the stored money")) return false;
        if (to + amount > UINT32_MAX)
            return hall.Refuse(c, name, CHallRule::TooMuch,
                               std::to_string(amount) + " more would take " +
                                   (in ? "the stored money" : "the purse") + " past 4294967295");
        // Both new sums come from the values read at the top, so the order of the two calls does
        // not change the result. Subtracting relies on CheckAmount having held the amount to what
        // the giving side has.
        m_purse->SetStoredMoney(hall, c, uint32_t(in ? stored + amount : stored - amount));
        m_purse->SetMoney(hall, c, uint32_t(in ? purse - amount : purse + amount));
        return true;
    }

    // 52 [0] name, look, sign, the entries; [1] cancelled; [2] closed.
    Taken StoreRequest(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::No;
        const std::string name = "52/" + std::to_string(action);
        // Any action but 0 ends the store; only 2 is answered with a message.
        if (action != 0) {
            hall.LogRequest(c, name, action == 1 ? "cancels the store" : "closes the store");
            m_stores.erase(c.id);
            if (action == 2) hall.Send(c, WriteStoreClosed());
            return Taken::Yes;
        }
        const std::string title = body.GetString();
        const uint32_t look = body.GetDword();
        const uint8_t sign = body.GetByte();
        const uint8_t n = body.GetByte();
        std::vector<CStoreListEntry> entries;
        // The count comes from the client and can be up to 255, so the loop also stops at the
        // first failed read. The entry that failed is in the list by then, but the check after the
        // loop returns before the list is used.
        for (uint8_t k = 0; k < n && !body.Failed(); ++k) {
            CStoreListEntry e;
            e.slot = body.GetWord();
            e.count = body.GetWord();
            e.price = body.GetDword();
            entries.push_back(e);
        }
        if (body.Failed()) return Taken::CutShort;
        std::string note = "\"" + title + "\" look " + std::to_string(look) + " sign " + std::to_string(sign);
        for (const CStoreListEntry& e : entries)
            note +=
                " " + std::to_string(e.slot) + "x" + std::to_string(e.count) + "@" + std::to_string(e.price);
        hall.LogRequest(c, name, note);
        // No entries, or more than ten, get a failed result, and a store the client already had
        // listed stays as it was.
        if (entries.empty() || entries.size() > kStoreEntries) {
            hall.Send(c, WriteStoreOpenResult(false, ""));
            return Taken::Yes;
        }
        m_stores[c.id] = entries;
        hall.Send(c, WriteStoreOpenResult(true, ""));
        hall.Send(c, WriteStoreList(entries));
        return Taken::Yes;
    }

    // Held but not owned: both must outlive this feature.
    IHallBags* m_bags;
    IHallPurse* m_purse;
    std::vector<uint32_t> m_storageNpcs;
    std::map<uint32_t, std::vector<uint32_t>> m_storeNpcs;  // the looks, by NPC
    // Filled in Start and then only copied from, once for each character's storage.
    Storage m_start;
    std::map<std::string, Storage> m_storages;             // by character
    std::map<int, std::vector<CStoreListEntry>> m_stores;  // open stores, by client
    struct Open {
        uint32_t npcId = 0;  // the keeper it was opened at
        bool paid = false;   // its fee paid: the window shows
    };
    // No entry means the storage is closed, an unpaid entry that the fee is owed, and a paid one
    // that items and money may move.
    std::map<int, Open> m_open;  // open storages, by client
};

}  // namespace

std::unique_ptr<CHallFeature> MakeStorageFeature(IHallBags* bags, IHallPurse* purse) {
    return std::make_unique<CStorageFeature>(bags, purse);
}
