// NPC services of the walkers with a "shop" line.
//
// Requests taken (request 5: [u32 NPC id][u8 function], then per function):
//   5/0: the NPC's menu: message 106/0 with the walker's function word (its
//     shop lines' bits and those the other features add, IHallNpcMenus);
//   5/1 [u8 0]: the goods, message 106/1; [u8 1][u8 price kind][u16 n]
//     [n x (u16 key, u16 count)]: bought when the money covers the whole list
//     and the bag has room for every line: the items come into the bag
//     (message 15) and the money goes (message 8);
//   5/2 [u8 0]: the bag's items, message 106/2 (the key is the bag slot);
//     [u8 1]... as for buying: the items leave the bag (15 or 16) and their
//     price (half the shop's price of the same goods, else 10 a piece) is paid;
//   5/3 [u8 0]: the bag's items to mend, message 106/3 (the key is the bag
//     slot; nothing to repair, 106/3 kind 1, with an empty bag); [u8 1]
//     [u8 price kind][u16 n][n x (u16 key, u8 repair kind)]: each key a bag
//     slot holding an item, mended for the repair price a piece when the
//     money covers it (message 8);
//   5/4 [u8 0]: the bag's items as mix materials, 106/4/0 (the mix code is
//     the bag slot); [u8 1|2|3][u8 n][n x (u8 code, u16 count)]: the advice
//     (106/4/1), the fee question (106/4/131), the mix: the materials leave
//     the bag, the fee is paid and the "mix" line's item comes in (106/4/2),
//     or 106/4/128 without the money, 106/4/129 without a mix line, 106/4/130
//     with materials other than the "mix-material" lines name, in their
//     counts (the recipe: 'mix-material WALKER ITEM_ID COUNT' a material);
//   5/5 [u8 0]: the healer's options, 106/5/0 with the "heal" line's prices;
//     [u8 1][u8 option]: healed for the option's price (106/5/1 and message
//     8), or refused (106/5/1 with success 0) without the money;
//   5/129: the player left the NPC (logged): the shop's window or the
//     healer's closed.
// From a list opened (5/1/0 to 5/4/0) until the shop's window closes, and
// from the healer opened (5/5/0) until its window closes, the player stands
// at the keeper ("store"); each step of the shop (a purchase, a sale, a
// mend, a mix, a deal) and each heal is taken only while its window is open
// at that keeper (not-open). Walking out of the keeper's reach closes his
// shop (42/2 hides its window); the healer's window hides on no message of
// the server, so it stays open, and a heal asked from beyond the reach is
// refused as any request to a keeper out of reach is, the player told why.
// Everything taken is logged as 5/F or 5/F/A.
// A walker with "stock" lines keeps another player's stall: its goods of
// those items are listed with what is left (the buy list's stock) and are
// not sold beyond it (amount-above-held); the click on it (request 67) is
// logged as the visit, and the goods come as at any shop, on 5/1/0.
// A walker with a "haggle" line deals: its buy list comes with the deal flag,
// and the player may offer a price for the chosen goods (request 5/128):
//   5/128/0 [u32 total][u16 n][n x (u16 key, u16 count)]: the goods of the
//     deal (a mending deal's [u16 key, u8 kind] lines are refused: nothing is
//     mended here); nothing is answered, the player now types his price;
//   5/128/2 [u32 price]: the price asked: the keeper's counter-offer, between
//     his least price (the haggle line's share of the listed price) and the
//     listed price (106/128/0), or, below half his least, his refusal
//     (106/128/2, the deal button kept);
//   5/128/1: the counter-offer taken, the deal done (106/128/1); the purchase
//     of exactly those goods with price kind 1 (5/1/1) then pays the price
//     agreed, and a purchase at price kind 1 without it is refused;
//   5/128/3: the deal called off (the shop closed while it was open).
#include "tools/qmserver/hall_trade.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/handlers/play_messages.h"
#include "net/handlers/trade_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kTradeRequestNpc = 5, kRequestStoreVisit = 67;
constexpr uint8_t kOpen = 0, kBuy = 1, kSell = 2, kRepair = 3, kMix = 4, kHeal = 5, kDeal = 128, kClose = 129;
// The deal's actions (request 5/128/A) and the price kind of a purchase at
// the price agreed.
constexpr uint8_t kDealGoods = 0, kDealTaken = 1, kDealPrice = 2, kDealOff = 3, kAgreedPrice = 1;
constexpr uint32_t kSellPrice = 10, kRepairPrice = 5;
constexpr int kHealOptions = 5;
constexpr uint16_t kMaxListed = 200;

struct Goods {
    uint32_t itemId = 0;
    uint32_t price = 0;
    uint16_t weight = 0;
    std::string name;
    bool limited = false;  // a stall's goods: no more than are left
    uint16_t left = 0;
};

struct Shop {
    uint32_t flags = 0;
    std::vector<Goods> goods;
    bool heals = false;
    uint32_t healPrices[kHealOptions] = {};
    bool mixes = false;
    uint32_t mixFee = 0;
    Goods mixResult;
    std::map<uint32_t, uint32_t> recipe;  // the mix's materials: the count of each item id
    uint32_t haggle = 0;  // the least share of the listed price a deal takes, in percent; 0: no deals
};

// A player's deal with a keeper, from the goods named to the purchase.
struct Deal {
    uint32_t npcId = 0;
    std::map<uint16_t, uint32_t> goods;  // the count of each goods key
    uint64_t listed = 0;                 // what the goods cost at the listed prices
    uint32_t offered = 0;                // the keeper's counter-offer (0: none yet)
    bool agreed = false;
};

class CTradeFeature : public CHallFeature, public IHallNpcMenus {
public:
    CTradeFeature(IHallBags* bags, IHallPurse* purse) : m_bags(bags), m_purse(purse) {}

    std::vector<std::string> Keywords() const override {
        return {"shop", "goods", "heal", "mix", "mix-material", "stock", "haggle"};
    }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t v = 0;
        if (line.keyword == "heal") {
            bool numbers = line.args.size() == 1 + kHealOptions;
            for (size_t n = 1; numbers && n < line.args.size(); ++n)
                numbers = ReadServerNumber(line.args[n], UINT32_MAX, &v);
            if (numbers) return true;
            *reason =
                "a healer is 'heal WALKER PRICE PRICE PRICE PRICE PRICE' (life, mana, spirit, all, ailments)";
            return false;
        }
        if (line.keyword == "mix") {
            if (line.args.size() >= 4 && ReadServerNumber(line.args[1], UINT32_MAX, &v) &&
                ReadServerNumber(line.args[2], UINT32_MAX, &v))
                return true;
            *reason = "a mix is 'mix WALKER FEE ITEM_ID NAME'";
            return false;
        }
        if (line.keyword == "mix-material") {
            if (line.args.size() == 3 && ReadServerNumber(line.args[1], UINT32_MAX, &v) &&
                ReadServerNumber(line.args[2], UINT16_MAX, &v) && v > 0)
                return true;
            *reason = "a mix's material is 'mix-material WALKER ITEM_ID COUNT' (count 1-65535)";
            return false;
        }
        if (line.keyword == "stock") {
            if (line.args.size() == 3 && ReadServerNumber(line.args[1], UINT32_MAX, &v) &&
                ReadServerNumber(line.args[2], UINT16_MAX, &v))
                return true;
            *reason = "a stall's stock is 'stock WALKER ITEM_ID COUNT' (count at most 65535)";
            return false;
        }
        if (line.keyword == "haggle") {
            if (line.args.size() == 2 && ReadServerNumber(line.args[1], 100, &v) && v > 0) return true;
            *reason = "a keeper's deals are 'haggle WALKER PERCENT' (the least share of the price, 1-100)";
            return false;
        }
        if (line.keyword == "shop") {
            if (line.args.size() == 2 && ReadServerNumber(line.args[1], UINT32_MAX, &v)) return true;
            *reason = "a shop is 'shop WALKER FLAGS'";
            return false;
        }
        if (line.args.size() >= 5 && ReadServerNumber(line.args[1], UINT32_MAX, &v) &&
            ReadServerNumber(line.args[2], UINT32_MAX, &v) && ReadServerNumber(line.args[3], UINT16_MAX, &v))
            return true;
        *reason = "goods are 'goods WALKER ITEM_ID PRICE WEIGHT NAME' (weight at most 65535)";
        return false;
    }

    void Start(CServerHall& hall) override {
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        auto idOf = [&walkers](const std::string& name) -> uint32_t {
            for (size_t n = 0; n < walkers.size(); ++n)
                if (walkers[n].name == name) return CServerHall::FIRST_WALKER_ID + uint32_t(n);
            return 0;
        };
        for (const CWorldLine* line : hall.World().LinesOf("shop")) {
            uint32_t flags = 0;
            ReadServerNumber(line->args[1], UINT32_MAX, &flags);
            // A walker's shop lines add their function bits together.
            if (uint32_t id = idOf(line->args[0])) AddFunctions(id, flags);
        }
        for (const CWorldLine* line : hall.World().LinesOf("goods")) {
            Goods g;
            uint32_t weight = 0;
            ReadServerNumber(line->args[1], UINT32_MAX, &g.itemId);
            ReadServerNumber(line->args[2], UINT32_MAX, &g.price);
            ReadServerNumber(line->args[3], UINT16_MAX, &weight);
            g.weight = uint16_t(weight);
            g.name = RestAfter(line->rest, 4);
            if (uint32_t id = idOf(line->args[0])) m_shops[id].goods.push_back(g);
        }
        for (const CWorldLine* line : hall.World().LinesOf("stock")) {
            uint32_t itemId = 0, count = 0;
            ReadServerNumber(line->args[1], UINT32_MAX, &itemId);
            ReadServerNumber(line->args[2], UINT16_MAX, &count);
            if (uint32_t id = idOf(line->args[0]))
                for (Goods& g : m_shops[id].goods)
                    if (g.itemId == itemId) {
                        g.limited = true;
                        g.left = uint16_t(count);
                    }
        }
        for (const CWorldLine* line : hall.World().LinesOf("haggle"))
            if (uint32_t id = idOf(line->args[0])) ReadServerNumber(line->args[1], 100, &m_shops[id].haggle);
        for (const CWorldLine* line : hall.World().LinesOf("heal"))
            if (uint32_t id = idOf(line->args[0])) {
                Shop& shop = m_shops[id];
                shop.heals = true;
                for (int k = 0; k < kHealOptions; ++k)
                    ReadServerNumber(line->args[size_t(1 + k)], UINT32_MAX, &shop.healPrices[k]);
            }
        for (const CWorldLine* line : hall.World().LinesOf("mix"))
            if (uint32_t id = idOf(line->args[0])) {
                Shop& shop = m_shops[id];
                shop.mixes = true;
                ReadServerNumber(line->args[1], UINT32_MAX, &shop.mixFee);
                ReadServerNumber(line->args[2], UINT32_MAX, &shop.mixResult.itemId);
                shop.mixResult.name = RestAfter(line->rest, 3);
            }
        for (const CWorldLine* line : hall.World().LinesOf("mix-material"))
            if (uint32_t id = idOf(line->args[0])) {
                uint32_t itemId = 0, count = 0;
                ReadServerNumber(line->args[1], UINT32_MAX, &itemId);
                ReadServerNumber(line->args[2], UINT16_MAX, &count);
                m_shops[id].recipe[itemId] += count;
            }
    }

    void AddFunctions(uint32_t walkerId, uint32_t bits) override { m_shops[walkerId].flags |= bits; }

    void Closed(CServerHall& hall, CHallClient& c) override {
        (void)hall;
        m_deals.erase(c.id);
        m_visits.erase(c.id);
    }

    std::string HeldIn(const CHallClient& c) const override {
        const auto visits = m_visits.find(c.id);
        if (visits != m_visits.end())
            for (const auto& [npcId, v] : visits->second)
                if (v.windows > 0 && (v.shop || v.healer)) return "store";
        return {};
    }

    // Walking out of the keeper's reach closes his shop as its close (5/129)
    // does, a deal on his goods with it: the shop's window hides (42/2) and
    // the player is told why. His healer stays open, as its window hides on
    // no message of the server: the player is told once that it heals no
    // one out of reach.
    void AskReach(CServerHall& hall, CHallClient& c) override {
        auto visits = m_visits.find(c.id);
        if (visits == m_visits.end()) return;
        for (auto& [npcId, v] : visits->second) {
            const bool inReach = hall.NpcInReach(c, npcId);
            if (v.healer && inReach == v.away) {
                v.away = !inReach;
                const std::string keeper = hall.WalkerName(npcId);
                hall.Log(c, (v.away ? "out of " : "back in ") + keeper + "'s reach with his healer open: " +
                                c.name + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
                if (v.away) hall.Tell(c, keeper + " is out of reach: come back to be healed.");
            }
            if (!v.shop || inReach) continue;
            const std::string keeper = hall.WalkerName(npcId);
            hall.Log(c, "leaves NPC " + std::to_string(npcId) + ": " + c.name + " at " + std::to_string(c.x) +
                            "," + std::to_string(c.y) + ", out of " + keeper + "'s reach");
            // The window counts on until the client's close of it comes.
            v.shop = false;
            if (auto deal = m_deals.find(c.id); deal != m_deals.end() && deal->second.npcId == npcId)
                m_deals.erase(deal);
            hall.Send(c, WriteTradeWindowsHidden());
            hall.Tell(c, keeper + " is out of reach: the shop closes.");
        }
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kRequestStoreVisit) return Visit(hall, c, body);
        if (code != kTradeRequestNpc) return Taken::No;
        const uint32_t npcId = body.GetDword();
        const uint8_t function = body.GetByte();
        if (body.Failed()) return Taken::No;
        auto shop = m_shops.find(npcId);
        if (shop == m_shops.end()) return Taken::No;
        const std::string name = "5/" + std::to_string(function);
        if (!Keeps(shop->second, function)) return Taken::No;  // another feature's, or refused by the hall
        switch (function) {
            case kOpen:
                hall.LogRequest(c, name, "opens NPC " + std::to_string(npcId));
                hall.Send(c, WriteNpcMenu("", shop->second.flags, 0));
                return Taken::Yes;
            case kClose:
                hall.LogRequest(c, name, "leaves NPC " + std::to_string(npcId));
                m_deals.erase(c.id);
                CloseAt(c, npcId);
                return Taken::Yes;
            case kDeal:
                return DealRequest(hall, c, npcId, shop->second, body);
            case kBuy:
            case kSell:
            case kRepair:
                return Trade(hall, c, npcId, shop->second, function, body);
            case kMix:
                return Mix(hall, c, npcId, shop->second, body);
            case kHeal:
                return Heal(hall, c, npcId, shop->second, body);
            default:
                return Taken::No;
        }
    }

private:
    // What the player has open at one keeper: the shop's window (a list of
    // his shop) and his healer's. A close (5/129) names the keeper, not the
    // window: with both open, either closed, and steps of both are taken
    // until the last close.
    struct Opened {
        bool shop = false, healer = false;
        int windows = 0;    // the windows open of the two
        bool away = false;  // the player is out of the keeper's reach (told so)
    };

    // The client keeps one shop's window and one healer's: opened at this
    // keeper, the window leaves any other.
    void OpenAt(const CHallClient& c, uint32_t npcId, bool healer) {
        std::map<uint32_t, Opened>& visits = m_visits[c.id];
        for (auto other = visits.begin(); other != visits.end();) {
            Opened& o = other->second;
            if (other->first != npcId && (healer ? o.healer : o.shop)) {
                (healer ? o.healer : o.shop) = false;
                o.windows = std::min(o.windows, int(o.shop) + int(o.healer));
            }
            other = other->first != npcId && o.windows == 0 ? visits.erase(other) : std::next(other);
        }
        Opened& v = visits[npcId];
        bool& open = healer ? v.healer : v.shop;
        if (!open) {
            open = true;
            ++v.windows;
        } else {
            // With both open and one closed, this one may be the one opened again.
            v.windows = int(v.shop) + int(v.healer);
        }
    }

    void CloseAt(const CHallClient& c, uint32_t npcId) {
        auto visits = m_visits.find(c.id);
        if (visits == m_visits.end()) return;
        auto v = visits->second.find(npcId);
        if (v == visits->second.end() || --v->second.windows > 0) return;
        visits->second.erase(v);
        if (visits->second.empty()) m_visits.erase(visits);
    }

    // The shop's window (healer false) or the healer's is open at the
    // keeper; else refused (not-open).
    bool CheckOpen(CServerHall& hall, const CHallClient& c, uint32_t npcId, bool healer,
                   const std::string& name) {
        const auto visits = m_visits.find(c.id);
        if (visits != m_visits.end())
            if (const auto v = visits->second.find(npcId); v != visits->second.end())
                if (healer ? v->second.healer : v->second.shop) return true;
        return hall.Refuse(c, name, CHallRule::NotOpen,
                           std::string(healer ? "the healer" : "the shop") + " of NPC " +
                               std::to_string(npcId) + " is not open");
    }

    static bool IsStall(const Shop& shop) {
        for (const Goods& g : shop.goods)
            if (g.limited) return true;
        return false;
    }

    // 67 [u32 id]: a click on a walker that keeps a stall; another id is
    // left to the hall.
    Taken Visit(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint32_t npcId = body.GetDword();
        if (body.Failed()) return Taken::No;
        auto shop = m_shops.find(npcId);
        if (shop != m_shops.end() && IsStall(shop->second)) {
            hall.LogRequest(c, "67", "visits the stall of NPC " + std::to_string(npcId));
            return Taken::Yes;
        }
        // The client asks every NPC it clicks for a stall: one who keeps none
        // has nothing to show, and the click goes on to his talk or menu.
        if (!hall.WalkerName(npcId).empty()) {
            hall.LogRequest(c, "67", hall.WalkerName(npcId) + " keeps no stall");
            return Taken::Yes;
        }
        return Taken::No;
    }

    // Whether the shop's menu offers the function (buy, sell, repair, mix: bits
    // 0-3; heal: bit 7 or 8); opening and closing the menu always.
    static bool Keeps(const Shop& shop, uint8_t function) {
        switch (function) {
            case kBuy:
            case kSell:
            case kRepair:
            case kMix:
                return (shop.flags >> (function - kBuy)) & 1;
            case kHeal:
                return shop.heals && (shop.flags & ((1u << 7) | (1u << 8)));
            default:
                return true;
        }
    }

    struct Line {
        uint16_t key = 0, count = 0;
    };

    // What the lines take from each bag slot, a slot named twice giving the
    // sum of its lines (never more than it holds); empty when refused.
    static std::map<uint32_t, uint32_t> TakenBySlot(CServerHall& hall, CHallClient& c, CHallBag& bag,
                                                    const std::vector<Line>& lines, const std::string& name) {
        std::map<uint32_t, uint32_t> taken;
        for (const Line& line : lines) taken[line.key] += line.count;
        for (const auto& [slot, count] : taken)
            if (!CheckBagSlot(hall, c, bag, name, slot, count)) return {};
        return taken;
    }

    Taken Trade(CServerHall& hall, CHallClient& c, uint32_t npcId, Shop& shop, uint8_t function,
                CPacketReader& body) {
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "5/" + std::to_string(function) + "/" + std::to_string(action);
        if (action == 0) {
            hall.LogRequest(c, name, "opens the list");
            OpenAt(c, npcId, false);
            if (function == kBuy) hall.Send(c, WriteTradeList(1, shop.haggle != 0, GoodsList(shop)));
            if (function == kSell) hall.Send(c, WriteTradeList(2, false, BagList(c, shop, kSell)));
            if (function == kRepair) {
                const std::vector<CTradeGoods> items = BagList(c, shop, kRepair);
                hall.Send(c, items.empty() ? WriteNothingToRepair() : WriteTradeList(3, false, items));
            }
            return Taken::Yes;
        }
        if (action != 1) return Taken::No;
        if (!CheckOpen(hall, c, npcId, false, name)) return Taken::Yes;
        if (function == kRepair) return Repair(hall, c, body, name);
        const uint8_t priceKind = body.GetByte();
        const uint16_t n = body.GetWord();
        std::vector<Line> lines;
        for (uint16_t i = 0; i < n && !body.Failed(); ++i) {
            Line line;
            line.key = body.GetWord();
            line.count = body.GetWord();
            lines.push_back(line);
        }
        if (body.Failed()) return Taken::CutShort;
        if (lines.empty()) {
            hall.Refuse(c, name, CHallRule::AmountBelowOne, "no line named");
            return Taken::Yes;
        }
        if (function == kBuy)
            Buy(hall, c, npcId, shop, lines, priceKind == kAgreedPrice, name);
        else
            Sell(hall, c, shop, lines, name);
        return Taken::Yes;
    }

    std::vector<CTradeGoods> GoodsList(const Shop& shop) const {
        std::vector<CTradeGoods> list;
        for (size_t k = 0; k < shop.goods.size() && k < kMaxListed; ++k) {
            CTradeGoods g;
            g.key = uint16_t(k);
            g.itemId = shop.goods[k].itemId;
            g.name = shop.goods[k].name;
            g.price = shop.goods[k].price;
            g.weight = shop.goods[k].weight;
            if (shop.goods[k].limited) g.stock = shop.goods[k].left;
            list.push_back(g);
        }
        return list;
    }

    static uint32_t SellPrice(const Shop& shop, uint32_t itemId) {
        for (const Goods& g : shop.goods)
            if (g.itemId == itemId) return g.price / 2;
        return kSellPrice;
    }

    // The bag as the sell, repair or mix list: keyed by slot; sold at the
    // sell price, mended at the repair price a piece.
    std::vector<CTradeGoods> BagList(const CHallClient& c, const Shop& shop, uint8_t function) {
        std::vector<CTradeGoods> list;
        if (!m_bags) return list;
        for (const auto& [slot, item] : m_bags->BagOf(c)) {
            if (slot > UINT8_MAX) continue;
            CTradeGoods g;
            g.key = uint16_t(slot);
            g.slot = uint8_t(slot);
            g.itemId = item.itemId;
            g.name = item.name;
            g.count = item.count;
            g.price = function == kRepair ? kRepairPrice
                      : function == kSell ? SellPrice(shop, item.itemId)
                                          : 0;
            list.push_back(g);
        }
        return list;
    }

    Taken Repair(CServerHall& hall, CHallClient& c, CPacketReader& body, const std::string& name) {
        body.GetByte();  // the price kind
        const uint16_t n = body.GetWord();
        std::vector<uint16_t> keys;
        for (uint16_t i = 0; i < n && !body.Failed(); ++i) {
            keys.push_back(body.GetWord());
            body.GetByte();  // the repair kind
        }
        if (body.Failed()) return Taken::CutShort;
        if (keys.empty()) {
            hall.Refuse(c, name, CHallRule::AmountBelowOne, "no item named to mend");
            return Taken::Yes;
        }
        // Each key is a bag slot of the repair list: it holds what is mended.
        if (!m_bags) return Taken::Yes;
        std::set<uint16_t> named;
        for (uint16_t key : keys) {
            if (!CheckBagSlot(hall, c, m_bags->BagOf(c), name, key)) return Taken::Yes;
            // One item is mended once: a slot named twice would be paid twice.
            if (!named.insert(key).second) {
                hall.Refuse(c, name, CHallRule::SlotNamedTwice,
                            "bag slot " + std::to_string(key) + " is named twice");
                return Taken::Yes;
            }
        }
        const uint64_t price = uint64_t(kRepairPrice) * keys.size();
        const uint32_t money = m_purse ? m_purse->MoneyOf(c) : 0;
        if (!CheckPay(hall, c, name, price, money)) return Taken::Yes;
        hall.LogRequest(c, name, "mends " + std::to_string(keys.size()) + " for " + std::to_string(price));
        if (m_purse) m_purse->SetMoney(hall, c, uint32_t(money - price));
        return Taken::Yes;
    }

    Taken Mix(CServerHall& hall, CHallClient& c, uint32_t npcId, const Shop& shop, CPacketReader& body) {
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "5/4/" + std::to_string(action);
        if (action == 0) {
            hall.LogRequest(c, name, "opens the materials");
            OpenAt(c, npcId, false);
            hall.Send(c, WriteMixList(BagList(c, shop, kMix)));
            return Taken::Yes;
        }
        if (action > 3) return Taken::No;
        if (!CheckOpen(hall, c, npcId, false, name)) return Taken::Yes;
        const uint8_t n = body.GetByte();
        std::vector<Line> lines;
        for (uint8_t i = 0; i < n && !body.Failed(); ++i) {
            Line line;
            line.key = body.GetByte();
            line.count = body.GetWord();
            lines.push_back(line);
        }
        if (body.Failed()) return Taken::CutShort;
        if (!shop.mixes) {
            hall.Refuse(c, name, CHallRule::NpcLacksFunction, "nothing to mix: no mix line");
            hall.Send(c, WriteMixRefused(129));
            return Taken::Yes;
        }
        if (action == 1) {
            // Two or more materials: a fair chance.
            hall.LogRequest(c, name, "advice on " + std::to_string(lines.size()));
            hall.Send(c, WriteMixAdvice(lines.size() >= 2 ? 45 : 5));
        } else if (action == 2) {
            hall.LogRequest(c, name, "asks the fee " + std::to_string(shop.mixFee));
            hall.Send(c, WriteMixFee(shop.mixFee));
        } else {
            MixNow(hall, c, shop, lines, name);
        }
        return Taken::Yes;
    }

    void MixNow(CServerHall& hall, CHallClient& c, const Shop& shop, const std::vector<Line>& lines,
                const std::string& name) {
        const uint32_t money = m_purse ? m_purse->MoneyOf(c) : 0;
        if (!m_bags || !CheckPay(hall, c, name, shop.mixFee, money)) {
            hall.Send(c, WriteMixRefused(128));
            return;
        }
        CHallBag& bag = m_bags->BagOf(c);
        const std::map<uint32_t, uint32_t> taken = TakenBySlot(hall, c, bag, lines, name);
        if (taken.empty() || !FollowsRecipe(hall, c, shop, bag, taken, name)) {
            hall.Send(c, WriteMixRefused(130));
            return;
        }
        // The ingredients leave the bag and the result needs a slot of its
        // own: without one nothing is mixed.
        CHallBag after = bag;
        for (const auto& [slot, count] : taken) {
            auto it = after.find(slot);
            it->second.count = uint16_t(it->second.count - count);
            if (it->second.count == 0) after.erase(it);
        }
        const int32_t slot = FreeBagSlot(after);
        if (slot < 0) {
            hall.Refuse(c, name, CHallRule::BagFull, "no free bag slot for " + shop.mixResult.name);
            hall.Send(c, WriteMixRefused(130));
            return;
        }
        after[uint32_t(slot)] = CHallBagItem{shop.mixResult.itemId, shop.mixResult.name, 1};
        bag = std::move(after);
        for (const auto& [key, count] : taken) m_bags->SendSlot(hall, c, key);
        m_bags->SendSlot(hall, c, uint32_t(slot));
        hall.LogRequest(c, name, "mixes " + shop.mixResult.name + " for " + std::to_string(shop.mixFee));
        if (m_purse) m_purse->SetMoney(hall, c, money - shop.mixFee);
        hall.Send(c, WriteMixMade(shop.mixResult.itemId));
    }

    // A mix takes the materials its recipe names, each in its count, and
    // nothing else; false, refused with the rule recipe, otherwise.
    static bool FollowsRecipe(CServerHall& hall, const CHallClient& c, const Shop& shop, const CHallBag& bag,
                              const std::map<uint32_t, uint32_t>& taken, const std::string& name) {
        std::map<uint32_t, uint32_t> given;  // by item id
        for (const auto& [slot, count] : taken) {
            const CHallBagItem& item = bag.at(slot);
            if (!shop.recipe.count(item.itemId))
                return hall.Refuse(c, name, CHallRule::Recipe,
                                   item.name + " (bag slot " + std::to_string(slot) + ") is no material of " +
                                       shop.mixResult.name);
            given[item.itemId] += count;
        }
        for (const auto& [itemId, count] : shop.recipe)
            if (given[itemId] != count)
                return hall.Refuse(c, name, CHallRule::Recipe,
                                   std::to_string(given[itemId]) + " of item " + std::to_string(itemId) +
                                       " where " + shop.mixResult.name + " takes " + std::to_string(count));
        return true;
    }

    Taken Heal(CServerHall& hall, CHallClient& c, uint32_t npcId, const Shop& shop, CPacketReader& body) {
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        if (!shop.heals) return Taken::No;
        const std::string name = "5/5/" + std::to_string(action);
        if (action == 0) {
            hall.LogRequest(c, name, "opens the healer");
            OpenAt(c, npcId, true);
            const bool all[kHealOptions] = {true, true, true, true, true};
            hall.Send(c, WriteHealOptions(all, shop.healPrices));
            return Taken::Yes;
        }
        const uint8_t option = body.GetByte();
        if (action != 1 || body.Failed()) return body.Failed() ? Taken::CutShort : Taken::No;
        if (!CheckOpen(hall, c, npcId, true, name)) return Taken::Yes;
        if (option >= kHealOptions) {
            hall.Refuse(
                c, name, CHallRule::SlotOutOfRange,
                "heal option " + std::to_string(option) + " is not 0-" + std::to_string(kHealOptions - 1));
            return Taken::Yes;
        }
        const uint32_t price = shop.healPrices[option];
        const uint32_t money = m_purse ? m_purse->MoneyOf(c) : 0;
        if (!CheckPay(hall, c, name, price, money)) {
            hall.Send(c, WriteHealResult(option, false, "You cannot pay for that."));
            return Taken::Yes;
        }
        hall.LogRequest(c, name, "heals option " + std::to_string(option) + " for " + std::to_string(price));
        if (m_purse) m_purse->SetMoney(hall, c, money - price);
        hall.Send(c, WriteHealResult(option, true, "You feel better."));
        return Taken::Yes;
    }

    // 5/128: a deal on the goods of a keeper with a "haggle" line.
    Taken DealRequest(CServerHall& hall, CHallClient& c, uint32_t npcId, const Shop& shop,
                      CPacketReader& body) {
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "5/128/" + std::to_string(action);
        if (action > kDealOff) return Taken::No;
        if (shop.haggle == 0) {
            hall.Refuse(c, name, CHallRule::NpcLacksFunction,
                        "NPC " + std::to_string(npcId) + " makes no deals");
            return Taken::Yes;
        }
        // A deal is struck in the shop's window; calling it off is taken
        // whenever (the window's close calls off a deal it asked).
        if (action != kDealOff && !CheckOpen(hall, c, npcId, false, name)) return Taken::Yes;
        auto deal = m_deals.find(c.id);
        const bool open = deal != m_deals.end() && deal->second.npcId == npcId;
        switch (action) {
            case kDealGoods:
                return DealGoods(hall, c, npcId, shop, body, name);
            case kDealPrice: {
                const uint32_t asked = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                if (!open || deal->second.agreed) {
                    hall.Refuse(c, name, CHallRule::NothingThere, "a price asked with no goods offered");
                    return Taken::Yes;
                }
                hall.LogRequest(c, name, "asks " + std::to_string(asked));
                Deal& d = deal->second;
                const uint64_t least = (d.listed * shop.haggle + 99) / 100;
                if (uint64_t(asked) * 2 < least) {
                    // Far below what the keeper takes: no counter-offer, the
                    // deal may be tried again.
                    m_deals.erase(deal);
                    hall.Send(c, WriteDealRefused(1));
                    return Taken::Yes;
                }
                d.offered = uint32_t(std::clamp<uint64_t>(asked, least, d.listed));
                hall.Send(c, WriteDealOffer(d.offered));
                return Taken::Yes;
            }
            case kDealTaken:
                if (!open || deal->second.offered == 0 || deal->second.agreed) {
                    hall.Refuse(c, name, CHallRule::NothingThere, "a deal taken with no counter-offer made");
                    return Taken::Yes;
                }
                deal->second.agreed = true;
                hall.LogRequest(c, name, "takes the offer of " + std::to_string(deal->second.offered));
                hall.Send(c, WriteDealDone(1));
                return Taken::Yes;
            default:
                hall.LogRequest(c, name, "calls the deal off");
                if (open) m_deals.erase(deal);
                return Taken::Yes;
        }
    }

    // 5/128/0: the goods of the deal, each a listed goods key, none more than
    // a stall holds.
    Taken DealGoods(CServerHall& hall, CHallClient& c, uint32_t npcId, const Shop& shop, CPacketReader& body,
                    const std::string& name) {
        body.GetDword();  // the total the player saw; the keeper counts his own
        const uint16_t n = body.GetWord();
        if (body.Failed()) return Taken::CutShort;
        if (body.Remaining() != size_t(n) * 4) {
            if (body.Remaining() == size_t(n) * 3) {
                hall.Refuse(c, name, CHallRule::NpcLacksFunction, "a mending deal where nothing is mended");
                return Taken::Yes;
            }
            return Taken::CutShort;
        }
        Deal d;
        d.npcId = npcId;
        std::string named;
        for (uint16_t i = 0; i < n; ++i) {
            const uint16_t key = body.GetWord(), count = body.GetWord();
            if (key >= shop.goods.size()) {
                hall.Refuse(
                    c, name, CHallRule::SlotOutOfRange,
                    "goods " + std::to_string(key) + " past the last, " + std::to_string(shop.goods.size()));
                return Taken::Yes;
            }
            if (count == 0) {
                hall.Refuse(c, name, CHallRule::AmountBelowOne, "0 of goods " + std::to_string(key));
                return Taken::Yes;
            }
            d.goods[key] += count;
            d.listed += uint64_t(shop.goods[key].price) * count;
            named += " " + std::to_string(count) + " " + shop.goods[key].name;
        }
        if (d.goods.empty()) {
            hall.Refuse(c, name, CHallRule::AmountBelowOne, "no goods named");
            return Taken::Yes;
        }
        for (const auto& [key, count] : d.goods)
            if (shop.goods[key].limited && count > shop.goods[key].left) {
                hall.Refuse(c, name, CHallRule::AmountAboveHeld,
                            std::to_string(count) + " of goods " + std::to_string(key) +
                                " where the stall holds " + std::to_string(shop.goods[key].left));
                hall.Send(c, WriteDealOff());
                return Taken::Yes;
            }
        hall.LogRequest(c, name, "offers for" + named + " listed at " + std::to_string(d.listed));
        m_deals[c.id] = std::move(d);
        return Taken::Yes;
    }

    void Buy(CServerHall& hall, CHallClient& c, uint32_t npcId, Shop& shop, const std::vector<Line>& lines,
             bool agreed, const std::string& name) {
        uint64_t price = 0;
        std::map<uint16_t, uint32_t> wanted;  // by goods, a line named twice giving the sum
        for (const Line& line : lines) {
            if (line.key >= shop.goods.size()) {
                hall.Refuse(c, name, CHallRule::SlotOutOfRange,
                            "goods " + std::to_string(line.key) + " past the last, " +
                                std::to_string(shop.goods.size()));
                return;
            }
            if (line.count == 0) {
                hall.Refuse(c, name, CHallRule::AmountBelowOne, "0 of goods " + std::to_string(line.key));
                return;
            }
            price += uint64_t(shop.goods[line.key].price) * line.count;
            wanted[line.key] += line.count;
        }
        for (const auto& [key, count] : wanted)
            if (shop.goods[key].limited && count > shop.goods[key].left) {
                hall.Refuse(c, name, CHallRule::AmountAboveHeld,
                            std::to_string(count) + " of goods " + std::to_string(key) +
                                " where the stall holds " + std::to_string(shop.goods[key].left));
                return;
            }
        // At the price agreed: the deal's goods of the keeper it was agreed
        // with (goods are keyed by each shop's own list), no others; the deal
        // is spent by any purchase.
        auto deal = m_deals.find(c.id);
        const bool dealt = deal != m_deals.end() && deal->second.agreed && deal->second.goods == wanted;
        if (agreed && dealt && deal->second.npcId != npcId) {
            hall.Refuse(c, name, CHallRule::NothingThere,
                        "a purchase at NPC " + std::to_string(npcId) + " at the price agreed with NPC " +
                            std::to_string(deal->second.npcId));
            return;
        }
        if (agreed && !dealt) {
            hall.Refuse(c, name, CHallRule::NothingThere,
                        "a purchase at an agreed price with no deal on these goods");
            return;
        }
        if (agreed) price = deal->second.offered;
        if (deal != m_deals.end()) m_deals.erase(deal);
        const uint32_t money = m_purse ? m_purse->MoneyOf(c) : 0;
        if (!m_bags || !CheckPay(hall, c, name, price, money)) return;
        // Every line needs room (a stack of its goods with room, else a free
        // slot): without it nothing is bought.
        CHallBag after = m_bags->BagOf(c);
        std::set<uint32_t> changed;
        std::string bought;
        for (const Line& line : lines) {
            const Goods& g = shop.goods[line.key];
            const int32_t slot = PutIntoBag(after, g.itemId, g.name, line.count);
            if (slot < 0) {
                hall.Refuse(c, name, CHallRule::BagFull, "no room in the bag for " + g.name);
                return;
            }
            changed.insert(uint32_t(slot));
            bought += " " + std::to_string(line.count) + " " + g.name;
        }
        m_bags->BagOf(c) = std::move(after);
        for (const auto& [key, count] : wanted)
            if (shop.goods[key].limited) shop.goods[key].left = uint16_t(shop.goods[key].left - count);
        for (uint32_t slot : changed) m_bags->SendSlot(hall, c, slot);
        hall.LogRequest(c, name, "buys" + bought + " for " + std::to_string(price));
        if (m_purse) m_purse->SetMoney(hall, c, uint32_t(money - price));
    }

    void Sell(CServerHall& hall, CHallClient& c, const Shop& shop, const std::vector<Line>& lines,
              const std::string& name) {
        if (!m_bags) return;
        CHallBag& bag = m_bags->BagOf(c);
        const std::map<uint32_t, uint32_t> taken = TakenBySlot(hall, c, bag, lines, name);
        if (taken.empty()) return;
        uint64_t paid = 0;
        std::string sold;
        for (const auto& [slot, count] : taken) {
            auto it = bag.find(slot);
            paid += uint64_t(SellPrice(shop, it->second.itemId)) * count;
            sold += " " + std::to_string(count) + " " + it->second.name;
            it->second.count = uint16_t(it->second.count - count);
            if (it->second.count == 0) bag.erase(it);
            m_bags->SendSlot(hall, c, slot);
        }
        hall.LogRequest(c, name, "sells" + sold + " for " + std::to_string(paid));
        if (m_purse && paid) {
            const uint64_t money = uint64_t(m_purse->MoneyOf(c)) + paid;
            m_purse->SetMoney(hall, c, uint32_t(money > UINT32_MAX ? UINT32_MAX : money));
        }
    }

    IHallBags* m_bags;
    IHallPurse* m_purse;
    std::map<uint32_t, Shop> m_shops;                    // by NPC id
    std::map<int, Deal> m_deals;                         // by client: one deal at a time
    std::map<int, std::map<uint32_t, Opened>> m_visits;  // by client, then by keeper
};

}  // namespace

std::unique_ptr<CHallFeature> MakeTradeFeature(IHallBags* bags, IHallPurse* purse) {
    return std::make_unique<CTradeFeature>(bags, purse);
}

IHallNpcMenus* HallNpcMenusOf(CHallFeature* feature) {
    return dynamic_cast<CTradeFeature*>(feature);
}
