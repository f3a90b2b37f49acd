#include "tools/qmserver/hall_luck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "net/handlers/pastime_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_exchange.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/hall_trade.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kLuckRequestNpc = 5, kRouletteFunction = 8, kLuckRequestPastime = 78, kCategoryGambambo = 1;
constexpr uint8_t kSlots = 5, kWin = 0, kDraw = 1, kLoss = 2;
constexpr uint32_t kRouletteBit = 1u << 26;

struct Prize {
    uint32_t itemId = 0, price = 0;
    std::string prizeName;
};

struct Stake {
    uint32_t itemId = 0;
    uint16_t count = 0;
    uint32_t bet = 0;
    std::string name;
    std::string player;     // the server's player's name
    uint16_t x = 0, y = 0;  // where the server's player stands
};

// A bag item put up as a stake: the bag slot it came from and its count.
struct StakedItem {
    uint8_t bagSlot = 0;
    uint16_t count = 0;
    uint32_t itemId = 0;
    std::string name;
};

// One client's game against a server player. While staking, the stakes and
// the bet are only named; when both sides are ready the round starts: they
// leave the bag and the purse and are held here (the pot) until the round is
// decided. A draw keeps them for the next choice.
struct Game {
    size_t bot = 0;
    bool botStaked = false;
    uint32_t bet = 0;
    std::map<uint8_t, StakedItem> stakes;  // by stake slot
    bool started = false;                  // the stakes and bets are taken: a choice plays the round
};

class CLuckFeature : public CHallFeature {
public:
    CLuckFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus)
        : m_bags(bags), m_purse(purse), m_menus(menus) {}

    std::vector<std::string> Keywords() const override { return {"roulette", "gambambo"}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        const auto& a = line.args;
        uint32_t v = 0;
        if (line.keyword == "roulette") {
            if (a.size() >= 4 && ReadServerNumber(a[1], UINT32_MAX, &v) &&
                ReadServerNumber(a[2], UINT32_MAX, &v))
                return true;
            *reason = "a roulette is 'roulette WALKER ITEM_ID PRICE NEW_NAME'";
            return false;
        }
        if (a.size() >= 5 && ReadServerNumber(a[1], UINT32_MAX, &v) &&
            ReadServerNumber(a[2], UINT16_MAX, &v) && v > 0 && ReadServerNumber(a[3], UINT32_MAX, &v))
            return true;
        *reason = "a gambambo player is 'gambambo PLAYER ITEM_ID COUNT BET ITEM_NAME' (count 1-65535)";
        return false;
    }

    void Start(CServerHall& hall) override {
        m_draws.seed(hall.Seed());
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        for (const CWorldLine* line : hall.World().LinesOf("roulette"))
            for (size_t n = 0; n < walkers.size(); ++n) {
                if (walkers[n].name != line->args[0]) continue;
                Prize p;
                ReadServerNumber(line->args[1], UINT32_MAX, &p.itemId);
                ReadServerNumber(line->args[2], UINT32_MAX, &p.price);
                p.prizeName = RestAfter(line->rest, 3);
                const uint32_t walkerId = CServerHall::FIRST_WALKER_ID + uint32_t(n);
                m_roulettes[walkerId].push_back(p);
                if (m_menus) m_menus->AddFunctions(walkerId, kRouletteBit);
            }
        // The server's players in their lines' order, as the exchange numbers them.
        std::vector<const CWorldLine*> players = hall.World().LinesOf("player");
        for (const CWorldLine* line : hall.World().LinesOf("gambambo"))
            for (size_t n = 0; n < players.size(); ++n) {
                if (players[n]->args[0] != line->args[0]) continue;
                Stake s;
                uint32_t count = 0, x = 0, y = 0;
                ReadServerNumber(players[n]->args[2], UINT16_MAX, &x);
                ReadServerNumber(players[n]->args[3], UINT16_MAX, &y);
                s.x = uint16_t(x);
                s.y = uint16_t(y);
                ReadServerNumber(line->args[1], UINT32_MAX, &s.itemId);
                ReadServerNumber(line->args[2], UINT16_MAX, &count);
                ReadServerNumber(line->args[3], UINT32_MAX, &s.bet);
                s.count = uint16_t(count);
                s.name = RestAfter(line->rest, 4);
                s.player = line->args[0];
                m_players[n] = s;
            }
    }

    void Closed(CServerHall& hall, CHallClient& c) override {
        m_rouletteOpen.Forget(c);
        auto it = m_games.find(c.id);
        if (it != m_games.end()) End(hall, c, it->second, "the player hung up", false);
    }

    // A gambambo game stands in its window from the invitation taken until it ends.
    std::string HeldIn(const CHallClient& c) const override {
        return m_games.count(c.id) ? "gambambo" : std::string();
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kLuckRequestNpc) return RouletteRequest(hall, c, body);
        if (code != kLuckRequestPastime || body.GetByte() != kCategoryGambambo) return Taken::No;
        const uint8_t sub = body.GetByte();
        if (body.Failed()) return Taken::No;
        return GambamboRequest(hall, c, sub, body);
    }

private:
    // ---- The roulette ----

    Taken RouletteRequest(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint32_t npcId = body.GetDword();
        const uint8_t function = body.GetByte();
        if (m_rouletteOpen.Closes(c, npcId, function, !body.Failed())) return Taken::No;
        const uint8_t action = body.GetByte();
        if (body.Failed() || function != kRouletteFunction) return Taken::No;
        auto roulette = m_roulettes.find(npcId);
        if (roulette == m_roulettes.end()) return Taken::No;
        const std::string name = "5/8/" + std::to_string(action);
        if (action > 1) {
            hall.Refuse(c, name, CHallRule::NotServed,
                        "the roulette has no action " + std::to_string(action));
            return Taken::Yes;
        }
        if (action == 0) {
            hall.LogRequest(c, name, "opens the roulette");
            m_rouletteOpen.Open(c, npcId);
            return Taken::Yes;
        }
        // A turn goes through the roulette's window, opened at this NPC.
        if (!m_rouletteOpen.Check(hall, c, npcId, name)) return Taken::Yes;
        body.GetByte();
        const uint16_t slot = body.GetWord();
        body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        CHallBag& bag = m_bags->BagOf(c);
        if (!CheckBagSlot(hall, c, bag, name, slot)) return Taken::Yes;
        auto held = bag.find(slot);
        const Prize* prize = nullptr;
        for (const Prize& p : roulette->second)
            if (held != bag.end() && p.itemId == held->second.itemId) prize = &p;
        const uint32_t money = m_purse->MoneyOf(c);
        if (!prize) {
            hall.Refuse(c, name, CHallRule::NoPrize,
                        "bag slot " + std::to_string(slot) + " holds " + held->second.name +
                            ", no prize of the roulette");
            return Taken::Yes;
        }
        if (!CheckPay(hall, c, name, prize->price, money)) return Taken::Yes;
        hall.LogRequest(c, name, "turns slot " + std::to_string(slot) + " into a " + prize->prizeName);
        m_purse->SetMoney(hall, c, money - prize->price);
        held->second.name = prize->prizeName;
        m_bags->SendSlot(hall, c, slot);
        return Taken::Yes;
    }

    // ---- Gambambo ----

    Taken GambamboRequest(CServerHall& hall, CHallClient& c, uint8_t sub, CPacketReader& body) {
        const std::string name = "78/1/" + std::to_string(sub);
        if (sub == 0) {
            const uint32_t invited = body.GetDword();
            if (body.Failed()) return Taken::CutShort;
            const size_t bot = invited - HALL_FIRST_BOT_ID;
            if (invited < HALL_FIRST_BOT_ID || !m_players.count(bot)) return Taken::No;
            const Stake& partner = m_players[bot];
            if (!hall.CheckDealReach(c, name, "player " + std::to_string(invited), partner.x, partner.y))
                return Taken::Yes;
            hall.LogRequest(c, name, "invites player " + std::to_string(invited));
            auto old = m_games.find(c.id);
            if (old != m_games.end()) End(hall, c, old->second, "a new game begins", false);
            Game& game = m_games[c.id];
            game = Game{};
            game.bot = bot;
            hall.Send(c, WriteGambamboAnswer(invited, true));
            BotStakes(hall, c, game);
            return Taken::Yes;
        }
        auto it = m_games.find(c.id);
        if (it == m_games.end()) {
            // Ending no game is taken: the window closes as it likes.
            if (sub == 7)
                hall.LogRequest(c, name, "no game");
            else
                hall.Refuse(c, name, CHallRule::NothingThere, "no game is open");
            return Taken::Yes;
        }
        Game& game = it->second;
        if (sub == 7) {
            hall.LogRequest(c, name, "leaves the game");
            End(hall, c, game, "the player leaves", false);
            return Taken::Yes;
        }
        // Every step of the game asks the partner's reach again: out of it,
        // the game ends for both as a leave does.
        const Stake& partner = m_players[game.bot];
        if (!hall.CheckDealReach(c, name, partner.player, partner.x, partner.y)) {
            End(hall, c, game, "the player is out of reach", true);
            return Taken::Yes;
        }
        if (sub >= 2 && sub <= 5 && game.started) {
            hall.Refuse(c, name, CHallRule::Confirmed, "the round is played: the stakes are taken");
            return Taken::Yes;
        }
        switch (sub) {
            case 2: {
                const uint8_t bagSlot = body.GetByte();
                const uint8_t stake = body.GetByte();
                const uint16_t count = body.GetWord();
                if (body.Failed()) return Taken::CutShort;
                if (stake >= kSlots) {
                    hall.Refuse(c, name, CHallRule::SlotOutOfRange,
                                "stake slot " + std::to_string(stake) + " past the last, " +
                                    std::to_string(kSlots - 1));
                    return Taken::Yes;
                }
                // The same bag slot staked in two stake slots counts once for both.
                uint32_t staked = count;
                for (const auto& [slot, item] : game.stakes)
                    if (slot != stake && item.bagSlot == bagSlot) staked += item.count;
                CHallBag& bag = m_bags->BagOf(c);
                if (!CheckBagSlot(hall, c, bag, name, bagSlot, count == 0 ? 0 : staked)) return Taken::Yes;
                const CHallBagItem& held = bag.find(bagSlot)->second;
                hall.LogRequest(c, name,
                                "stakes bag slot " + std::to_string(bagSlot) + " x" + std::to_string(count));
                game.stakes[stake] = StakedItem{bagSlot, count, held.itemId, held.name};
                hall.Send(c, WriteGambamboItem(0, stake, held.itemId, held.name, count));
                BotStakes(hall, c, game);
                return Taken::Yes;
            }
            case 3: {
                const uint8_t stake = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, "takes back stake " + std::to_string(stake));
                if (game.stakes.erase(stake)) hall.Send(c, WriteGambamboSlotCleared(0, stake));
                return Taken::Yes;
            }
            case 4: {
                const uint32_t bet = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                if (!CheckPay(hall, c, name, bet, m_purse->MoneyOf(c))) return Taken::Yes;
                hall.LogRequest(c, name, "bets " + std::to_string(bet));
                game.bet = bet;
                hall.Send(c, WriteGambamboBet(0, bet));
                BotStakes(hall, c, game);
                return Taken::Yes;
            }
            case 5:
                if (game.stakes.empty() && game.bet == 0) {
                    hall.Refuse(c, name, CHallRule::NoStake, "ready with nothing staked and no bet");
                    return Taken::Yes;
                }
                if (!TakeStakes(hall, c, game, name)) return Taken::Yes;
                hall.Send(c, WriteGambamboStep(5, 0));
                hall.Send(c, WriteGambamboStep(5, 1));
                return Taken::Yes;
            case 6: {
                const uint8_t choice = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                if (!game.started) {
                    hall.Refuse(c, name, CHallRule::NoStake, "a choice before the round is ready");
                    return Taken::Yes;
                }
                if (choice > 2) {
                    hall.Refuse(c, name, CHallRule::NotServed,
                                "choice " + std::to_string(choice) + " past the three, 0-2");
                    return Taken::Yes;
                }
                // The server's player chooses at random; the choices decide
                // the round as the window shows the other's choice from the
                // result: 0 beats 2, 1 beats 0, 2 beats 1.
                const uint8_t other = uint8_t(m_draws() % 3);
                const uint8_t result = other == choice ? kDraw : other == (choice + 2) % 3 ? kWin : kLoss;
                hall.LogRequest(c, name,
                                "chooses " + std::to_string(choice) + ", " + partner.player + " " +
                                    std::to_string(other) +
                                    (result == kDraw  ? ": a draw"
                                     : result == kWin ? ": wins"
                                                      : ": loses"));
                hall.Send(c, WriteGambamboStep(6, result));
                if (result != kDraw) Decide(hall, c, game, result == kWin);
                return Taken::Yes;
            }
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "gambambo has no step " + std::to_string(sub));
                return Taken::Yes;
        }
    }

    // The server's player stakes its item and bet once a round.
    void BotStakes(CServerHall& hall, CHallClient& c, Game& game) {
        if (game.botStaked) return;
        const Stake& s = m_players[game.bot];
        hall.Send(c, WriteGambamboItem(1, 0, s.itemId, s.name, s.count));
        hall.Send(c, WriteGambamboBet(1, s.bet));
        game.botStaked = true;
    }

    // Both sides are ready: every stake must stand in the bag as it was
    // named and the bet in the purse; then they leave them for the pot.
    bool TakeStakes(CServerHall& hall, CHallClient& c, Game& game, const std::string& name) {
        CHallBag& bag = m_bags->BagOf(c);
        std::map<uint8_t, uint32_t> named;  // by bag slot
        for (const auto& [slot, item] : game.stakes) named[item.bagSlot] += item.count;
        for (const auto& [slot, item] : game.stakes) {
            auto held = bag.find(item.bagSlot);
            if (held == bag.end() || held->second.itemId != item.itemId ||
                held->second.count < named[item.bagSlot])
                return hall.Refuse(
                    c, name, CHallRule::NothingThere,
                    "the staked " + item.name + " is no longer in bag slot " + std::to_string(item.bagSlot));
        }
        if (!CheckPay(hall, c, name, game.bet, m_purse->MoneyOf(c))) return false;
        for (const auto& [bagSlot, count] : named) {
            auto held = bag.find(bagSlot);
            held->second.count = uint16_t(held->second.count - count);
            if (held->second.count == 0) bag.erase(held);
            m_bags->SendSlot(hall, c, bagSlot);
        }
        if (game.bet) m_purse->SetMoney(hall, c, m_purse->MoneyOf(c) - game.bet);
        game.started = true;
        hall.LogRequest(c, name, "ready; the other player too: the stakes and bets are taken");
        return true;
    }

    // Items and money into the player's bag and purse: a stake back where it
    // came from when it can go there, else where the bag has room.
    void Give(CServerHall& hall, CHallClient& c, uint32_t itemId, const std::string& name, uint16_t count,
              int32_t home) {
        CHallBag& bag = m_bags->BagOf(c);
        int32_t slot = -1;
        if (home >= 0 && !bag.count(uint32_t(home))) {
            bag[uint32_t(home)] = CHallBagItem{itemId, name, count};
            slot = home;
        } else {
            slot = PutIntoBag(bag, itemId, name, count);
        }
        if (slot >= 0)
            m_bags->SendSlot(hall, c, uint32_t(slot));
        else
            hall.Log(c, "no bag room for " + std::to_string(count) + " " + name + ": it is lost");
    }
    void GiveMoney(CServerHall& hall, CHallClient& c, uint64_t amount) {
        if (amount == 0) return;
        const uint64_t money = uint64_t(m_purse->MoneyOf(c)) + amount;
        m_purse->SetMoney(hall, c, uint32_t(std::min<uint64_t>(money, UINT32_MAX)));
    }

    // The round is decided: the winner takes what both sides staked.
    void Decide(CServerHall& hall, CHallClient& c, Game& game, bool won) {
        const Stake& s = m_players[game.bot];
        if (won) {
            for (const auto& [slot, item] : game.stakes)
                Give(hall, c, item.itemId, item.name, item.count, item.bagSlot);
            Give(hall, c, s.itemId, s.name, s.count, -1);
            GiveMoney(hall, c, uint64_t(game.bet) + s.bet);
        }
        hall.Log(c, std::string("the round ") +
                        (won ? "won: the stakes come to " : "lost: the stakes go to ") +
                        (won ? c.name : s.player));
        const size_t bot = game.bot;
        game = Game{};
        game.bot = bot;
    }

    // The game ends: a round under way gives each side its stakes back, as
    // before it started; the client's window is closed when the server ends
    // it (told: the partner walked away).
    void End(CServerHall& hall, CHallClient& c, Game& game, const std::string& why, bool tell) {
        if (game.started) {
            for (const auto& [slot, item] : game.stakes)
                Give(hall, c, item.itemId, item.name, item.count, item.bagSlot);
            GiveMoney(hall, c, game.bet);
        }
        hall.Log(c, "the gambambo game with " + m_players[game.bot].player + " ends: " + why);
        if (tell) {
            hall.Send(c, WriteGambamboClosed());
            hall.Tell(c, m_players[game.bot].player + " is out of reach: the game ends.");
        }
        m_games.erase(c.id);
    }

    void AskReach(CServerHall& hall, CHallClient& c) override {
        auto it = m_games.find(c.id);
        if (it == m_games.end()) return;
        const Stake& s = m_players[it->second.bot];
        if (!CServerHall::OnScreen(c.x, c.y, s.x, s.y))
            End(hall, c, it->second,
                "the player walked to " + std::to_string(c.x) + "," + std::to_string(c.y) +
                    ", off the screen of " + s.player,
                true);
    }

    IHallBags* m_bags;
    IHallPurse* m_purse;
    IHallNpcMenus* m_menus;
    std::map<uint32_t, std::vector<Prize>> m_roulettes;  // by walker id
    CHallNpcWindows m_rouletteOpen{"the roulette"};
    std::map<size_t, Stake> m_players;  // by server player (its number)
    std::map<int, Game> m_games;        // by client
    std::mt19937 m_draws;               // the server's players' choices, from the server's seed
};

}  // namespace

std::unique_ptr<CHallFeature> MakeLuckFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus) {
    return std::make_unique<CLuckFeature>(bags, purse, menus);
}
