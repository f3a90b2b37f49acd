// The server's own players: each stands on its tile from the world file and
// every character whose map is ready sees it (message 3), with its sign
// when a 'player-sign NAME TEXT' line gives it one (message 87, form 2).
//
// Requests taken (request 74: [u8 sub-code][u32 partner id], then per
// sub-code), with one of the server's players as the partner:
//   74/0: the exchange begins (66/0 with the player's id and the partner's);
//     the partner offers its items (66/2, side 1) and money (66/3, side 1);
//   74/2 [u8 bag slot][u8 count]: the player's offer, echoed as 66/2 side 0
//     (refused without the item, beyond the count held or past 65 offers);
//   74/3 [u32 amount]: the player's money, 66/3 side 0 (at most what it has);
//   74/4: the exchange is off (66/4 with result 0);
//   74/5: the player confirmed (66/5 side 0), and the partner after it (side 1);
//   74/6: both confirmed: the offers change bags (messages 15 and 16), the
//     money changes hands (message 8), and both sides finish (66/4, 66/6).
// With another player in the field as the partner, each side plays its own
// part and sees the other's as side 1:
//   74/0: the exchange begins for both (66/0 to each with the asker's id and
//     the partner's; the partner's window opens as one the server accepted);
//   74/2, 74/3: the offer goes to its maker as side 0 and to the partner as
//     side 1; 74/5 likewise (66/5);
//   74/6: once both confirmed, each side's EXCHANGE finishes its own side
//     (66/4 result 1, side 0 to it, side 1 to the partner); the second moves
//     both sides' offers and money at once, or, when an offer went or a bag
//     has no room, ends the exchange for both (66/4 result 0);
//   74/4, a walk out of the partner's reach, an offered item moved (48/8) or
//     either side leaving the game ends it for both (66/4 result 0; the walk
//     with a notice why to each, message 10 kind 17).
// Everything taken is logged as 74/N.
#include "tools/qmserver/hall_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/trade_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

// Ids of the server's own players, after the walkers' and the objects'.
constexpr uint32_t kFirstBotId = HALL_FIRST_BOT_ID;
constexpr uint8_t kRequestExchange = 74, kRequestInventory = 48, kInventoryMove = 8;
constexpr size_t kMaxOffers = 65;
constexpr size_t kMaxSign = 103;  // a sign's bytes on the wire

struct BotOffer {
    uint32_t itemId = 0;
    uint16_t count = 0;
    std::string name;
};

struct Bot {
    std::string name;
    uint32_t resourceId = 0;
    uint16_t x = 0, y = 0;
    std::vector<BotOffer> offers;
    uint32_t money = 0;
    std::string sign;  // empty: none
};

bool IsName(const std::string& word) {
    return !word.empty() && word.size() <= CServerWorld::MAX_NAME;
}

class CExchangeFeature : public CHallFeature {
public:
    CExchangeFeature(IHallBags* bags, IHallPurse* purse) : m_bags(bags), m_purse(purse) {}

    std::vector<std::string> Keywords() const override {
        return {"player", "player-offer", "player-money", "player-sign"};
    }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t v = 0;
        const auto& a = line.args;
        if (line.keyword == "player") {
            if (a.size() == 4 && IsName(a[0]) && ReadServerNumber(a[1], UINT32_MAX, &v) &&
                ReadServerNumber(a[2], UINT16_MAX, &v) && ReadServerNumber(a[3], UINT16_MAX, &v))
                return true;
            *reason = "a player is 'player NAME RESOURCE X Y'";
            return false;
        }
        if (line.keyword == "player-offer") {
            if (a.size() >= 4 && IsName(a[0]) && ReadServerNumber(a[1], UINT32_MAX, &v) &&
                ReadServerNumber(a[2], UINT16_MAX, &v) && v > 0)
                return true;
            *reason = "an offer is 'player-offer NAME ITEM_ID COUNT ITEM_NAME' (count 1-65535)";
            return false;
        }
        if (line.keyword == "player-sign") {
            if (a.size() >= 2 && IsName(a[0]) && RestAfter(line.rest, 1).size() <= kMaxSign) return true;
            *reason = "a sign is 'player-sign NAME TEXT' (at most 103 bytes)";
            return false;
        }
        if (a.size() == 2 && IsName(a[0]) && ReadServerNumber(a[1], UINT32_MAX, &v)) return true;
        *reason = "money is 'player-money NAME AMOUNT'";
        return false;
    }

    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("player")) {
            Bot bot;
            uint32_t x = 0, y = 0;
            bot.name = line->args[0];
            ReadServerNumber(line->args[1], UINT32_MAX, &bot.resourceId);
            ReadServerNumber(line->args[2], UINT16_MAX, &x);
            ReadServerNumber(line->args[3], UINT16_MAX, &y);
            bot.x = uint16_t(x);
            bot.y = uint16_t(y);
            m_bots.push_back(bot);
        }
        for (const CWorldLine* line : hall.World().LinesOf("player-offer"))
            if (Bot* bot = Named(line->args[0])) {
                BotOffer offer;
                uint32_t count = 0;
                ReadServerNumber(line->args[1], UINT32_MAX, &offer.itemId);
                ReadServerNumber(line->args[2], UINT16_MAX, &count);
                offer.count = uint16_t(count);
                offer.name = RestAfter(line->rest, 3);
                bot->offers.push_back(offer);
            }
        for (const CWorldLine* line : hall.World().LinesOf("player-money"))
            if (Bot* bot = Named(line->args[0])) ReadServerNumber(line->args[1], UINT32_MAX, &bot->money);
        for (const CWorldLine* line : hall.World().LinesOf("player-sign"))
            if (Bot* bot = Named(line->args[0])) bot->sign = RestAfter(line->rest, 1);
    }

    void MapReady(CServerHall& hall, CHallClient& c) override {
        for (size_t n = 0; n < m_bots.size(); ++n) {
            const Bot& bot = m_bots[n];
            CCharCreateFields fields;
            fields.m_charId = kFirstBotId + uint32_t(n);
            fields.m_resourceId = bot.resourceId;
            fields.m_tileX = bot.x;
            fields.m_tileY = bot.y;
            std::snprintf(fields.m_name, sizeof fields.m_name, "%s", bot.name.c_str());
            hall.AddClubEntry(bot.name, &fields);
            hall.Send(c, WriteCharAppears(fields));
            SendSign(hall, c, fields.m_charId, bot.sign);
        }
    }

    // A player's sign (message 87 form 2) follows its appearance.
    static void SendSign(CServerHall& hall, CHallClient& c, uint32_t charId, const std::string& sign) {
        if (!sign.empty()) hall.Send(c, WriteCharSign(charId, sign));
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != kRequestExchange) return Taken::No;
        const uint8_t sub = body.GetByte();
        const uint32_t partner = body.GetDword();
        if (body.Failed()) return Taken::No;
        const std::string name = "74/" + std::to_string(sub);
        if (partner < kFirstBotId || partner - kFirstBotId >= m_bots.size()) {
            CHallClient* other = hall.FindClientByCharId(partner);
            if (!other || other == &c || !other->ready) return Taken::No;
            return PlayerRequest(hall, c, *other, sub, body, name);
        }
        Deal& deal = m_deals[c.id];
        // Every step of an open exchange asks the partner's reach again: out
        // of it, the exchange ends for both as its cancel does.
        if (deal.open && sub != 0 && sub != 4) {
            const Bot& bot = m_bots[deal.bot];
            if (!hall.CheckDealReach(c, name, bot.name, bot.x, bot.y)) {
                End(hall, c, deal, c.name + " is out of " + bot.name + "'s reach");
                hall.Tell(c, bot.name + " is out of reach: the exchange ends.");
                return Taken::Yes;
            }
        }
        switch (sub) {
            case 0:
                Begin(hall, c, deal, partner, name);
                return Taken::Yes;
            case 2: {
                const uint8_t slot = body.GetByte();
                const uint8_t count = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                Offer(hall, c, deal, slot, count, name);
                return Taken::Yes;
            }
            case 3:
                return OfferMoney(hall, c, deal, body, name);
            case 4:
                hall.LogRequest(c, name, deal.open ? "calls it off" : "nothing open");
                if (deal.open) hall.Send(c, WriteExchangeFinished(0, 0, ""));
                deal = Deal();
                c.tradingWith = 0;
                return Taken::Yes;
            case 5:
                if (!Changeable(hall, c, deal, name)) return Taken::Yes;
                deal.confirmed = true;
                hall.LogRequest(c, name, "confirms; " + m_bots[deal.bot].name + " confirms too");
                hall.Send(c, WriteExchangeConfirmed(0));
                hall.Send(c, WriteExchangeConfirmed(1));
                return Taken::Yes;
            case 6:
                Execute(hall, c, deal, name);
                return Taken::Yes;
            default:
                return Taken::No;
        }
    }

    void Closed(CServerHall& hall, CHallClient& c) override {
        auto it = m_deals.find(c.id);
        if (it != m_deals.end() && it->second.open && it->second.peer)
            if (CHallClient* other = hall.FindClientByCharId(it->second.peer))
                EndBoth(hall, c, *other, c.name + " left the game");
        m_deals.erase(c.id);
    }

    // Walking out of the partner's reach ends the exchange as its cancel does.
    void AskReach(CServerHall& hall, CHallClient& c) override {
        auto it = m_deals.find(c.id);
        if (it == m_deals.end() || !it->second.open) return;
        if (it->second.peer) {
            CHallClient* other = hall.FindClientByCharId(it->second.peer);
            if (!other) return;
            if (CServerHall::OnScreen(c.x, c.y, other->x, other->y)) return;
            EndBoth(hall, c, *other,
                    c.name + " walked to " + std::to_string(c.x) + "," + std::to_string(c.y) +
                        ", off the screen of " + other->name);
            hall.Tell(c, other->name + " is out of reach: the exchange ends.");
            hall.Tell(*other, c.name + " is out of reach: the exchange ends.");
            return;
        }
        const Bot& bot = m_bots[it->second.bot];
        if (CServerHall::OnScreen(c.x, c.y, bot.x, bot.y)) return;
        End(hall, c, it->second,
            c.name + " walked to " + std::to_string(c.x) + "," + std::to_string(c.y) +
                ", off the screen of " + bot.name);
        hall.Tell(c, bot.name + " is out of reach: the exchange ends.");
    }

    bool CharacterAt(uint32_t id, uint16_t* x, uint16_t* y) const override {
        if (id < kFirstBotId || id - kFirstBotId >= m_bots.size()) return false;
        *x = m_bots[id - kFirstBotId].x;
        *y = m_bots[id - kFirstBotId].y;
        return true;
    }

    // Items moved out of an offered slot (48/8) end the exchange for both
    // sides: the offer no longer stands as the partner saw it. The move
    // itself is taken.
    bool Admit(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body,
               const std::string& name) override {
        auto it = m_deals.find(c.id);
        if (code != kRequestInventory || it == m_deals.end() || !it->second.open) return true;
        const uint8_t sub = body.GetByte();
        const uint16_t from = body.GetWord();
        if (body.Failed() || sub != kInventoryMove) return true;
        for (const Offered& offer : it->second.offers)
            if (offer.slot == from) {
                const std::string why = "the offered " + offer.name + " moved from slot " +
                                        std::to_string(from) + " (" + name + ")";
                CHallClient* other = it->second.peer ? hall.FindClientByCharId(it->second.peer) : nullptr;
                if (other)
                    EndBoth(hall, c, *other, why);
                else
                    End(hall, c, it->second, why);
                break;
            }
        return true;
    }

private:
    struct Offered {
        uint32_t slot = 0, itemId = 0;
        uint16_t count = 0;
        std::string name;
    };
    struct Deal {
        bool open = false, confirmed = false;
        bool exchanged = false;  // with a player: this side pressed EXCHANGE
        uint32_t peer = 0;       // the partner's character id when a player, else 0
        size_t bot = 0;
        std::vector<Offered> offers;
        uint32_t money = 0;
    };

    void Begin(CServerHall& hall, CHallClient& c, Deal& deal, uint32_t partner, const std::string& name) {
        const Bot& partnerBot = m_bots[partner - kFirstBotId];
        if (!hall.CheckDealReach(c, name, partnerBot.name, partnerBot.x, partnerBot.y)) return;
        deal = Deal();
        deal.open = true;
        deal.bot = partner - kFirstBotId;
        c.tradingWith = partner;
        const Bot& bot = m_bots[deal.bot];
        hall.LogRequest(c, name, "begins with " + bot.name);
        hall.Send(c, WriteExchangeBegin(c.charId, partner));
        for (size_t n = 0; n < bot.offers.size() && n < kMaxOffers; ++n)
            hall.Send(c, WriteExchangeItem(1, uint8_t(n), bot.offers[n].itemId, bot.offers[n].name,
                                           bot.offers[n].count));
        if (bot.money) hall.Send(c, WriteExchangeMoney(1, bot.money));
    }

    // The player's offer of count from the bag slot, shown to the player as
    // side 0 and to a partner who is a player as side 1.
    void Offer(CServerHall& hall, CHallClient& c, Deal& deal, uint8_t slot, uint8_t count,
               const std::string& name, CHallClient* other = nullptr) {
        if (!Changeable(hall, c, deal, name) || !m_bags) return;
        if (deal.offers.size() >= kMaxOffers) {
            hall.Refuse(c, name, CHallRule::SlotOutOfRange,
                        "the exchange holds " + std::to_string(kMaxOffers) + " offers already");
            return;
        }
        CHallBag& bag = m_bags->BagOf(c);
        uint32_t offered = count;
        for (const Offered& o : deal.offers)
            if (o.slot == slot) offered += o.count;
        if (!CheckBagSlot(hall, c, bag, name, slot, count == 0 ? 0 : offered)) return;
        auto it = bag.find(slot);
        const uint8_t index = uint8_t(deal.offers.size());
        hall.Send(c, WriteExchangeItem(0, index, it->second.itemId, it->second.name, count));
        if (other) hall.Send(*other, WriteExchangeItem(1, index, it->second.itemId, it->second.name, count));
        deal.offers.push_back(Offered{slot, it->second.itemId, count, it->second.name});
        hall.LogRequest(c, name, "offers " + std::to_string(count) + " " + it->second.name);
    }

    // The player's money offer (74/3: [u32 amount]), shown as Offer shows an item.
    Taken OfferMoney(CServerHall& hall, CHallClient& c, Deal& deal, CPacketReader& body,
                     const std::string& name, CHallClient* other = nullptr) {
        const uint32_t amount = body.GetDword();
        if (body.Failed()) return Taken::CutShort;
        if (!Changeable(hall, c, deal, name)) return Taken::Yes;
        // A sum of 0 takes the offer back.
        if (amount > 0 && m_purse && !CheckAmount(hall, c, name, amount, m_purse->MoneyOf(c), "the purse"))
            return Taken::Yes;
        deal.money = amount;
        hall.LogRequest(c, name, "offers " + std::to_string(amount));
        hall.Send(c, WriteExchangeMoney(0, amount));
        if (other) hall.Send(*other, WriteExchangeMoney(1, amount));
        return Taken::Yes;
    }

    // ---- An exchange between two players ----

    Taken PlayerRequest(CServerHall& hall, CHallClient& c, CHallClient& other, uint8_t sub,
                        CPacketReader& body, const std::string& name) {
        Deal& deal = m_deals[c.id];
        if (sub == 0) {
            PlayerBegin(hall, c, other, deal, name);
            return Taken::Yes;
        }
        if (!deal.open || deal.peer != other.charId) {
            if (sub == 4) {
                hall.LogRequest(c, name, "nothing open");
                return Taken::Yes;
            }
            hall.Refuse(c, name, CHallRule::NothingThere, "no exchange with " + other.name + " is open");
            return Taken::Yes;
        }
        Deal& theirs = m_deals[other.id];
        if (sub != 4 && !hall.CheckDealReach(c, name, other.name, other.x, other.y)) {
            EndBoth(hall, c, other, c.name + " is out of " + other.name + "'s reach");
            hall.Tell(c, other.name + " is out of reach: the exchange ends.");
            hall.Tell(other, c.name + " is out of reach: the exchange ends.");
            return Taken::Yes;
        }
        switch (sub) {
            case 2: {
                const uint8_t slot = body.GetByte();
                const uint8_t count = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                Offer(hall, c, deal, slot, count, name, &other);
                return Taken::Yes;
            }
            case 3:
                return OfferMoney(hall, c, deal, body, name, &other);
            case 4:
                hall.LogRequest(c, name, "calls it off");
                EndBoth(hall, c, other, c.name + " called it off");
                return Taken::Yes;
            case 5:
                if (!Changeable(hall, c, deal, name)) return Taken::Yes;
                deal.confirmed = true;
                hall.LogRequest(c, name, "confirms");
                hall.Send(c, WriteExchangeConfirmed(0));
                hall.Send(other, WriteExchangeConfirmed(1));
                return Taken::Yes;
            case 6:
                if (!deal.confirmed || !theirs.confirmed) {
                    hall.Refuse(c, name, CHallRule::NotConfirmed,
                                (deal.confirmed ? other.name : c.name) + " has not confirmed the exchange");
                    return Taken::Yes;
                }
                if (deal.exchanged) {
                    hall.Refuse(c, name, CHallRule::Confirmed, c.name + " has pressed EXCHANGE already");
                    return Taken::Yes;
                }
                deal.exchanged = true;
                if (!theirs.exchanged) {
                    hall.LogRequest(c, name, "exchanges; " + other.name + " has yet to");
                    hall.Send(c, WriteExchangeFinished(0, 1, ""));
                    hall.Send(other, WriteExchangeFinished(1, 1, ""));
                    return Taken::Yes;
                }
                PlayerExecute(hall, c, other, name);
                return Taken::Yes;
            default:
                return Taken::No;
        }
    }

    void PlayerBegin(CServerHall& hall, CHallClient& c, CHallClient& other, Deal& deal,
                     const std::string& name) {
        if (!hall.CheckDealReach(c, name, other.name, other.x, other.y)) return;
        const Deal& theirs = m_deals[other.id];
        if (theirs.open || other.tradingWith != 0) {
            hall.Refuse(c, name, CHallRule::InTrade, other.name + " has an exchange open");
            return;
        }
        deal = Deal();
        deal.open = true;
        deal.peer = other.charId;
        Deal& partner = m_deals[other.id];
        partner = Deal();
        partner.open = true;
        partner.peer = c.charId;
        c.tradingWith = other.charId;
        other.tradingWith = c.charId;
        hall.LogRequest(c, name, "begins with " + other.name);
        hall.Send(c, WriteExchangeBegin(c.charId, other.charId));
        hall.Send(other, WriteExchangeBegin(c.charId, other.charId));
    }

    // Both sides pressed EXCHANGE: every offer must stand as it was made and
    // each bag have room for what comes in; then all of it changes hands at
    // once, else nothing does and the exchange ends for both.
    void PlayerExecute(CServerHall& hall, CHallClient& c, CHallClient& other, const std::string& name) {
        CHallClient* sides[2] = {&c, &other};
        CHallBag after[2];
        std::vector<uint32_t> touched[2];
        std::string moved[2];
        for (int n = 0; n < 2; ++n) {
            const Deal& deal = m_deals[sides[n]->id];
            after[n] = m_bags->BagOf(*sides[n]);
            for (const Offered& o : deal.offers) {
                auto it = after[n].find(o.slot);
                if (it == after[n].end() || it->second.itemId != o.itemId || it->second.count < o.count) {
                    hall.Refuse(c, name, CHallRule::NothingThere,
                                sides[n]->name + "'s offered " + o.name + " is no longer in slot " +
                                    std::to_string(o.slot));
                    EndBoth(hall, c, other, "an offer went");
                    return;
                }
                it->second.count = uint16_t(it->second.count - o.count);
                if (it->second.count == 0) after[n].erase(it);
                touched[n].push_back(o.slot);
                moved[n] += " " + std::to_string(o.count) + " " + o.name;
            }
            if (m_purse && deal.money > m_purse->MoneyOf(*sides[n])) {
                hall.Refuse(c, name, CHallRule::CannotPay,
                            sides[n]->name + "'s purse holds less than the " + std::to_string(deal.money) +
                                " offered");
                EndBoth(hall, c, other, "an offer went");
                return;
            }
        }
        for (int n = 0; n < 2; ++n)
            for (const Offered& o : m_deals[sides[1 - n]->id].offers) {
                const int32_t slot = FreeBagSlot(after[n]);
                if (slot < 0) {
                    hall.Refuse(c, name, CHallRule::BagFull,
                                "no free bag slot in " + sides[n]->name + "'s bag for " + o.name);
                    EndBoth(hall, c, other, "no room for what was offered");
                    return;
                }
                after[n][uint32_t(slot)] = CHallBagItem{o.itemId, o.name, o.count};
                touched[n].push_back(uint32_t(slot));
            }
        const uint32_t money[2] = {m_deals[c.id].money, m_deals[other.id].money};
        for (int n = 0; n < 2; ++n) {
            m_bags->BagOf(*sides[n]) = std::move(after[n]);
            for (uint32_t slot : touched[n]) m_bags->SendSlot(hall, *sides[n], slot);
            if (m_purse && (money[0] || money[1])) {
                const uint64_t purse = uint64_t(m_purse->MoneyOf(*sides[n])) - money[n] + money[1 - n];
                m_purse->SetMoney(hall, *sides[n], uint32_t(std::min<uint64_t>(purse, UINT32_MAX)));
            }
        }
        hall.LogRequest(c, name,
                        "gives" + (moved[0].empty() ? std::string(" nothing") : moved[0]) + " and " +
                            std::to_string(money[0]) + ", takes" +
                            (moved[1].empty() ? std::string(" nothing") : moved[1]) + " and " +
                            std::to_string(money[1]) + " from " + other.name);
        hall.Send(c, WriteExchangeFinished(0, 1, ""));
        hall.Send(other, WriteExchangeFinished(1, 1, ""));
        for (CHallClient* side : sides) {
            m_deals[side->id] = Deal();
            side->tradingWith = 0;
        }
    }

    // The exchange between two players ends for both, as when one calls it off.
    void EndBoth(CServerHall& hall, CHallClient& c, CHallClient& other, const std::string& why) {
        hall.Log(c, "the exchange with " + other.name + " ends: " + why);
        for (CHallClient* side : {&c, &other}) {
            hall.Send(*side, WriteExchangeFinished(0, 0, ""));
            m_deals[side->id] = Deal();
            side->tradingWith = 0;
        }
    }

    void Execute(CServerHall& hall, CHallClient& c, Deal& deal, const std::string& name) {
        if (!deal.open) {
            hall.Refuse(c, name, CHallRule::NothingThere, "no exchange is open");
            return;
        }
        if (!deal.confirmed || !m_bags) {
            hall.Refuse(c, name, CHallRule::NotConfirmed, c.name + " has not confirmed the exchange");
            return;
        }
        const Bot& bot = m_bots[deal.bot];
        CHallBag& bag = m_bags->BagOf(c);
        // Every offer must stand as it was made, else the exchange ends for both.
        std::map<uint32_t, uint32_t> offered;  // by slot
        for (const Offered& o : deal.offers) offered[o.slot] += o.count;
        for (const Offered& o : deal.offers) {
            auto it = bag.find(o.slot);
            if (it == bag.end() || it->second.itemId != o.itemId || it->second.count < offered[o.slot]) {
                hall.Refuse(c, name, CHallRule::NothingThere,
                            "the offered " + o.name + " is no longer in slot " + std::to_string(o.slot));
                End(hall, c, deal, "an offer went");
                return;
            }
        }
        // The player's offers leave the bag, and the partner's come in, each
        // to a free slot: all of them, or nothing changes hands.
        CHallBag after = bag;
        std::string moved;
        for (const Offered& o : deal.offers) {
            auto it = after.find(o.slot);
            moved += " " + std::to_string(o.count) + " " + it->second.name;
            it->second.count = uint16_t(it->second.count - o.count);
            if (it->second.count == 0) after.erase(it);
        }
        std::vector<uint32_t> incoming;
        for (const BotOffer& offer : bot.offers) {
            const int32_t slot = FreeBagSlot(after);
            if (slot < 0) {
                hall.Refuse(c, name, CHallRule::BagFull,
                            "no free bag slot for the " + std::to_string(bot.offers.size()) + " offer" +
                                (bot.offers.size() == 1 ? "" : "s") + " of " + bot.name);
                End(hall, c, deal, "no room for what " + bot.name + " offered");
                return;
            }
            after[uint32_t(slot)] = CHallBagItem{offer.itemId, offer.name, offer.count};
            incoming.push_back(uint32_t(slot));
        }
        bag = std::move(after);
        for (const Offered& o : deal.offers) m_bags->SendSlot(hall, c, o.slot);
        for (uint32_t slot : incoming) m_bags->SendSlot(hall, c, slot);
        if (m_purse) {
            const uint64_t money =
                uint64_t(m_purse->MoneyOf(c)) - std::min(deal.money, m_purse->MoneyOf(c)) + bot.money;
            m_purse->SetMoney(hall, c, uint32_t(std::min<uint64_t>(money, UINT32_MAX)));
        }
        hall.LogRequest(c, name,
                        "gives" + (moved.empty() ? std::string(" nothing") : moved) + " and " +
                            std::to_string(deal.money) + ", takes what " + bot.name + " offered");
        hall.Send(c, WriteExchangeFinished(0, 1, ""));
        hall.Send(c, WriteExchangeFinished(1, 1, ""));
        deal = Deal();
        c.tradingWith = 0;
    }

    // Offers, money and the confirmation change only in an open exchange
    // that the player has not confirmed yet; false when refused.
    bool Changeable(CServerHall& hall, const CHallClient& c, const Deal& deal, const std::string& name) {
        if (!deal.open) return hall.Refuse(c, name, CHallRule::NothingThere, "no exchange is open");
        if (deal.confirmed)
            return hall.Refuse(c, name, CHallRule::Confirmed, c.name + " has confirmed the exchange already");
        return true;
    }

    // The exchange ends for both sides, as when the player calls it off.
    void End(CServerHall& hall, CHallClient& c, Deal& deal, const std::string& why) {
        hall.Log(c, "the exchange with " + m_bots[deal.bot].name + " ends: " + why);
        hall.Send(c, WriteExchangeFinished(0, 0, ""));
        deal = Deal();
        c.tradingWith = 0;
    }

    Bot* Named(const std::string& name) {
        for (Bot& bot : m_bots)
            if (bot.name == name) return &bot;
        return nullptr;
    }

    IHallBags* m_bags;
    IHallPurse* m_purse;
    std::vector<Bot> m_bots;
    std::map<int, Deal> m_deals;  // by client
};

}  // namespace

std::unique_ptr<CHallFeature> MakeExchangeFeature(IHallBags* bags, IHallPurse* purse) {
    return std::make_unique<CExchangeFeature>(bags, purse);
}
