#include "tools/qmserver/hall_luck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <set>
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
    // A game with another player: each side keeps its own Game, its stakes
    // and its part of the round, and names the other by his character id.
    uint32_t peer = 0;  // 0: the game is with a server's player
    bool ready = false;
    int choice = -1;  // this round's choice, -1 before it
};

// The result of a round for the side that chose mine where the other chose
// theirs: 0 beats 2, 1 beats 0, 2 beats 1.
uint8_t RoundResult(uint8_t mine, uint8_t theirs) {
    return theirs == mine ? kDraw : theirs == (mine + 2) % 3 ? kWin : kLoss;
}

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
        for (auto it = m_invites.begin(); it != m_invites.end();)
            it = it->first == c.charId || it->second == c.charId ? m_invites.erase(it) : std::next(it);
        auto it = m_games.find(c.id);
        if (it == m_games.end()) return;
        if (!it->second.peer)
            End(hall, c, it->second, "the player hung up", false);
        else if (CHallClient* other = Partner(hall, it->second))
            EndBoth(hall, c, *other, c.name + " left the game", false);
        else
            m_games.erase(it);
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
            if (invited < HALL_FIRST_BOT_ID) return Invite(hall, c, invited, name);
            const size_t bot = invited - HALL_FIRST_BOT_ID;
            if (!m_players.count(bot)) return Taken::No;
            auto playing = m_games.find(c.id);
            if (playing != m_games.end() && playing->second.peer) {
                hall.Refuse(c, name, CHallRule::InGame, c.name + " plays gambambo already");
                return Taken::Yes;
            }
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
        if (sub == 1) return Answer(hall, c, body, name);
        auto it = m_games.find(c.id);
        if (it != m_games.end() && it->second.peer) return PlayerStep(hall, c, it->second, sub, body, name);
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
            case 2:
            case 3:
            case 4: {
                bool changed = false;
                const Taken taken = Restake(hall, c, game, sub, body, name, nullptr, &changed);
                if (changed) BotStakes(hall, c, game);
                return taken;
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
                if (!ChoiceTaken(hall, c, game, choice, name)) return Taken::Yes;
                // The server's player chooses at random; the choices decide
                // the round as the window shows the other's choice from the
                // result: 0 beats 2, 1 beats 0, 2 beats 1.
                const uint8_t other = uint8_t(m_draws() % 3);
                const uint8_t result = RoundResult(choice, other);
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

    // ---- Gambambo between two players ----

    CHallClient* Partner(CServerHall& hall, const Game& game) {
        return game.peer ? hall.FindClientByCharId(game.peer) : nullptr;
    }

    // 78/1/0 naming another player in the field: he is asked (36/1/0 with
    // the inviter's id); the game begins when he accepts.
    Taken Invite(CServerHall& hall, CHallClient& c, uint32_t invited, const std::string& name) {
        CHallClient* other = hall.FindClientByCharId(invited);
        if (!other || other == &c || !other->ready) {
            hall.Refuse(c, name, CHallRule::NothingThere,
                        "no player " + std::to_string(invited) + " in the field to invite");
            return Taken::Yes;
        }
        if (!CanBegin(hall, c, *other, name)) return Taken::Yes;
        m_invites.insert({c.charId, other->charId});
        hall.LogRequest(c, name, "invites " + other->name);
        hall.Send(*other, WriteGambamboInvite(c.charId));
        return Taken::Yes;
    }

    // A game between the two may begin: each sees the other, neither plays
    // one already nor has an exchange open. False when refused.
    bool CanBegin(CServerHall& hall, CHallClient& c, CHallClient& other, const std::string& name) {
        if (!hall.CheckDealReach(c, name, other.name, other.x, other.y)) return false;
        for (const CHallClient* side : {&c, &other})
            if (m_games.count(side->id))
                return hall.Refuse(c, name, CHallRule::InGame, side->name + " plays gambambo already");
        if (other.tradingWith != 0)
            return hall.Refuse(c, name, CHallRule::InTrade, other.name + " has an exchange open");
        return true;
    }

    // 78/1/1 [u32 inviter][u8 answer]: the invited player's answer. A
    // refusal is told to the inviter (36/1/1 with flag 0); an acceptance
    // opens the game on both sides (36/1/1 with flag 1 and the other's id).
    Taken Answer(CServerHall& hall, CHallClient& c, CPacketReader& body, const std::string& name) {
        const uint32_t inviterId = body.GetDword();
        const uint8_t answer = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        if (!m_invites.erase({inviterId, c.charId})) {
            hall.Refuse(c, name, CHallRule::NothingThere,
                        "no invitation of player " + std::to_string(inviterId) + " to answer");
            return Taken::Yes;
        }
        CHallClient* inviter = hall.FindClientByCharId(inviterId);
        if (!inviter || !inviter->ready) {
            hall.Refuse(c, name, CHallRule::NothingThere,
                        "player " + std::to_string(inviterId) + " who invited is no longer in the field");
            return Taken::Yes;
        }
        if (answer == 0) {
            hall.LogRequest(c, name, "refuses " + inviter->name + "'s invitation");
            hall.Send(*inviter, WriteGambamboAnswer(c.charId, false));
            return Taken::Yes;
        }
        if (!CanBegin(hall, c, *inviter, name)) {
            // The inviter hears that no game came of it.
            hall.Send(*inviter, WriteGambamboAnswer(c.charId, false));
            return Taken::Yes;
        }
        hall.LogRequest(c, name, "accepts " + inviter->name + "'s invitation: the game begins");
        for (CHallClient* side : {&c, inviter}) {
            Game& game = m_games[side->id];
            game = Game{};
            game.peer = (side == &c ? inviter : &c)->charId;
        }
        hall.Send(*inviter, WriteGambamboAnswer(c.charId, true));
        hall.Send(c, WriteGambamboAnswer(inviter->charId, true));
        return Taken::Yes;
    }

    // A step of the game with another player: the player's own stakes show
    // on side 0 to him and on side 1 to his partner.
    Taken PlayerStep(CServerHall& hall, CHallClient& c, Game& game, uint8_t sub, CPacketReader& body,
                     const std::string& name) {
        CHallClient* other = Partner(hall, game);
        if (!other) {  // he left: the game went with him
            hall.Log(c, "the gambambo game ends: the partner is gone");
            hall.Send(c, WriteGambamboClosed());
            m_games.erase(c.id);
            return Taken::Yes;
        }
        Game& theirs = m_games[other->id];
        if (sub == 7) {
            hall.LogRequest(c, name, "leaves the game");
            EndBoth(hall, c, *other, c.name + " leaves", false);
            return Taken::Yes;
        }
        // Every step asks the partner's reach again: out of it, the game
        // ends for both as a leave does.
        if (!hall.CheckDealReach(c, name, other->name, other->x, other->y)) {
            EndBoth(hall, c, *other, c.name + " is out of " + other->name + "'s reach", true);
            return Taken::Yes;
        }
        if (sub >= 2 && sub <= 5 && game.started) {
            hall.Refuse(c, name, CHallRule::Confirmed, "the round is played: the stakes are taken");
            return Taken::Yes;
        }
        if (sub >= 2 && sub <= 5 && game.ready) {
            hall.Refuse(c, name, CHallRule::Confirmed, c.name + " is ready: the stakes stand");
            return Taken::Yes;
        }
        switch (sub) {
            case 2:
            case 3:
            case 4: {
                bool changed = false;
                const Taken taken = Restake(hall, c, game, sub, body, name, other, &changed);
                if (!changed) return taken;
                break;
            }
            case 5:
                Ready(hall, c, game, *other, theirs, name);
                return Taken::Yes;
            case 6:
                return Choose(hall, c, game, *other, theirs, body, name);
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "gambambo has no step " + std::to_string(sub));
                return Taken::Yes;
        }
        // The stakes changed: a partner who was ready for the old ones is no longer.
        if (theirs.ready) {
            theirs.ready = false;
            hall.Send(*other, WriteGambamboStep(8, 0));
            hall.Send(c, WriteGambamboStep(8, 1));
            hall.Log(c, other->name + " is no longer ready: the stakes changed");
        }
        return Taken::Yes;
    }

    // The player's stakes (78/1/2 an item, 78/1/3 one taken back, 78/1/4
    // the bet): shown to him on side 0 and to a partner who is a player on
    // side 1. changed: something changed.
    Taken Restake(CServerHall& hall, CHallClient& c, Game& game, uint8_t sub, CPacketReader& body,
                  const std::string& name, CHallClient* other, bool* changed) {
        std::vector<uint8_t> own, theirs;
        if (sub == 2) {
            const uint8_t bagSlot = body.GetByte();
            const uint8_t stake = body.GetByte();
            const uint16_t count = body.GetWord();
            if (body.Failed()) return Taken::CutShort;
            if (!CheckStake(hall, c, game, bagSlot, stake, count, name)) return Taken::Yes;
            const CHallBagItem& held = m_bags->BagOf(c).find(bagSlot)->second;
            hall.LogRequest(c, name,
                            "stakes bag slot " + std::to_string(bagSlot) + " x" + std::to_string(count));
            game.stakes[stake] = StakedItem{bagSlot, count, held.itemId, held.name};
            own = WriteGambamboItem(0, stake, held.itemId, held.name, count);
            theirs = WriteGambamboItem(1, stake, held.itemId, held.name, count);
        } else if (sub == 3) {
            const uint8_t stake = body.GetByte();
            if (body.Failed()) return Taken::CutShort;
            hall.LogRequest(c, name, "takes back stake " + std::to_string(stake));
            if (!game.stakes.erase(stake)) return Taken::Yes;
            own = WriteGambamboSlotCleared(0, stake);
            theirs = WriteGambamboSlotCleared(1, stake);
        } else {
            const uint32_t bet = body.GetDword();
            if (body.Failed()) return Taken::CutShort;
            if (!CheckPay(hall, c, name, bet, m_purse->MoneyOf(c))) return Taken::Yes;
            hall.LogRequest(c, name, "bets " + std::to_string(bet));
            game.bet = bet;
            own = WriteGambamboBet(0, bet);
            theirs = WriteGambamboBet(1, bet);
        }
        hall.Send(c, own);
        if (other) hall.Send(*other, theirs);
        *changed = true;
        return Taken::Yes;
    }

    // A stake named from a bag slot: a stake slot of the five, the item held
    // in the count named (a bag slot named in two stake slots counts once for
    // both). False when refused.
    bool CheckStake(CServerHall& hall, CHallClient& c, const Game& game, uint8_t bagSlot, uint8_t stake,
                    uint16_t count, const std::string& name) {
        if (stake >= kSlots)
            return hall.Refuse(
                c, name, CHallRule::SlotOutOfRange,
                "stake slot " + std::to_string(stake) + " past the last, " + std::to_string(kSlots - 1));
        uint32_t staked = count;
        for (const auto& [slot, item] : game.stakes)
            if (slot != stake && item.bagSlot == bagSlot) staked += item.count;
        return CheckBagSlot(hall, c, m_bags->BagOf(c), name, bagSlot, count == 0 ? 0 : staked);
    }

    static bool Staked(const Game& game) { return game.bet != 0 || !game.stakes.empty(); }

    // 78/1/5: ready once both sides have staked something. The second side
    // ready starts the round: both sides' stakes must stand in their bags
    // and the bets in the purses, and they leave them at once for the pot;
    // else the round does not start and both are no longer ready.
    void Ready(CServerHall& hall, CHallClient& c, Game& game, CHallClient& other, Game& theirs,
               const std::string& name) {
        if (!Staked(game) || !Staked(theirs)) {
            hall.Refuse(c, name, CHallRule::NoStake,
                        (Staked(game) ? other.name : c.name) + " has staked nothing and bet nothing");
            hall.Send(c, WriteGambamboStep(8, 0));
            return;
        }
        if (!theirs.ready) {
            game.ready = true;
            hall.LogRequest(c, name, "ready; " + other.name + " has yet to be");
            hall.Send(c, WriteGambamboStep(5, 0));
            hall.Send(other, WriteGambamboStep(5, 1));
            return;
        }
        std::string why;
        CHallRule rule = CHallRule::NothingThere;
        if (!StakesStand(c, game, &rule, &why) || !StakesStand(other, theirs, &rule, &why) ||
            !RoomToWin(c, theirs.stakes, &rule, &why) || !RoomToWin(other, game.stakes, &rule, &why)) {
            hall.Refuse(c, name, rule, why + ": the round does not start");
            theirs.ready = false;
            for (CHallClient* side : {&c, &other}) {
                hall.Send(*side, WriteGambamboStep(8, 0));
                hall.Send(*side, WriteGambamboStep(8, 1));
                hall.Tell(*side, why + ": the round does not start.");
            }
            return;
        }
        for (CHallClient* side : {&c, &other}) TakeFrom(hall, *side, side == &c ? game : theirs);
        game.ready = true;
        game.started = theirs.started = true;
        hall.LogRequest(c, name, "ready; " + other.name + " too: the stakes and bets are taken");
        hall.Send(c, WriteGambamboStep(5, 0));
        hall.Send(other, WriteGambamboStep(5, 1));
    }

    // Whether every stake of the side stands in its bag as it was named and
    // its bet in the purse; why not, when one does not.
    bool StakesStand(CHallClient& c, const Game& game, CHallRule* rule, std::string* why) {
        CHallBag& bag = m_bags->BagOf(c);
        std::map<uint8_t, uint32_t> named;  // by bag slot
        for (const auto& [slot, item] : game.stakes) named[item.bagSlot] += item.count;
        for (const auto& [slot, item] : game.stakes) {
            auto held = bag.find(item.bagSlot);
            if (held == bag.end() || held->second.itemId != item.itemId ||
                held->second.count < named[item.bagSlot]) {
                *rule = CHallRule::NothingThere;
                *why = c.name + "'s staked " + item.name + " is no longer in bag slot " +
                       std::to_string(item.bagSlot);
                return false;
            }
        }
        if (game.bet > m_purse->MoneyOf(c)) {
            *rule = CHallRule::CannotPay;
            *why = c.name + "'s purse holds less than the bet of " + std::to_string(game.bet);
            return false;
        }
        return true;
    }

    // Whether the player's bag, holding his own stakes again as a win gives
    // them back, has room for the items he could win; why not, when it has
    // none. A round is not started that could lose its winner's winnings.
    bool RoomToWin(CHallClient& c, const std::map<uint8_t, StakedItem>& incoming, CHallRule* rule,
                   std::string* why) {
        CHallBag bag = m_bags->BagOf(c);
        for (const auto& [slot, item] : incoming) {
            if (PutIntoBag(bag, item.itemId, item.name, item.count) >= 0) continue;
            *rule = CHallRule::BagFull;
            *why = c.name + "'s bag has no room for " + std::to_string(item.count) + " " + item.name +
                   " a win would bring";
            return false;
        }
        return true;
    }

    // The side's stakes leave its bag (15, 16) and its bet the purse (8).
    void TakeFrom(CServerHall& hall, CHallClient& c, const Game& game) {
        CHallBag& bag = m_bags->BagOf(c);
        std::map<uint8_t, uint32_t> named;  // by bag slot
        for (const auto& [slot, item] : game.stakes) named[item.bagSlot] += item.count;
        for (const auto& [bagSlot, count] : named) {
            auto held = bag.find(bagSlot);
            held->second.count = uint16_t(held->second.count - count);
            if (held->second.count == 0) bag.erase(held);
            m_bags->SendSlot(hall, c, bagSlot);
        }
        if (game.bet) m_purse->SetMoney(hall, c, m_purse->MoneyOf(c) - game.bet);
    }

    // Whether a choice (78/1/6) may play the round: its stakes taken and
    // the choice one of the three; refused with its rule otherwise.
    bool ChoiceTaken(CServerHall& hall, CHallClient& c, const Game& game, uint8_t choice,
                     const std::string& name) {
        if (!game.started)
            return hall.Refuse(c, name, CHallRule::NoStake, "a choice before the round is ready");
        if (choice > 2)
            return hall.Refuse(c, name, CHallRule::NotServed,
                               "choice " + std::to_string(choice) + " past the three, 0-2");
        return true;
    }

    // 78/1/6: a choice of the round. Once both sides chose, each is told
    // the round's result as it stands for him (36/1/6): a draw is chosen
    // again, else the winner takes both sides' stakes and bets.
    Taken Choose(CServerHall& hall, CHallClient& c, Game& game, CHallClient& other, Game& theirs,
                 CPacketReader& body, const std::string& name) {
        const uint8_t choice = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        if (!ChoiceTaken(hall, c, game, choice, name)) return Taken::Yes;
        if (game.choice >= 0) {
            hall.Refuse(c, name, CHallRule::Confirmed, c.name + " has chosen this round already");
            return Taken::Yes;
        }
        game.choice = choice;
        if (theirs.choice < 0) {
            hall.LogRequest(c, name, "chooses " + std::to_string(choice) + "; " + other.name + " has yet to");
            return Taken::Yes;
        }
        const uint8_t result = RoundResult(choice, uint8_t(theirs.choice));
        hall.LogRequest(c, name,
                        "chooses " + std::to_string(choice) + ", " + other.name + " " +
                            std::to_string(theirs.choice) +
                            (result == kDraw  ? ": a draw"
                             : result == kWin ? ": " + c.name + " wins"
                                              : ": " + other.name + " wins"));
        hall.Send(c, WriteGambamboStep(6, result));
        hall.Send(other, WriteGambamboStep(6, RoundResult(uint8_t(theirs.choice), choice)));
        game.choice = theirs.choice = -1;
        if (result == kDraw) return Taken::Yes;
        CHallClient& winner = result == kWin ? c : other;
        const Game& won = result == kWin ? game : theirs;
        const Game& lost = result == kWin ? theirs : game;
        for (const auto& [slot, item] : won.stakes)
            Give(hall, winner, item.itemId, item.name, item.count, item.bagSlot);
        for (const auto& [slot, item] : lost.stakes)
            Give(hall, winner, item.itemId, item.name, item.count, -1);
        GiveMoney(hall, winner, uint64_t(won.bet) + lost.bet);
        hall.Log(winner, winner.name + " wins the round against " + (result == kWin ? other : c).name +
                             ": both sides' stakes are his");
        // The next round's stakes are named anew.
        for (CHallClient* side : {&c, &other}) {
            Game& fresh = m_games[side->id];
            const uint32_t peer = fresh.peer;
            fresh = Game{};
            fresh.peer = peer;
        }
        return Taken::Yes;
    }

    // The game between two players ends for both: a round under way gives
    // each side its stakes back. The partner's window closes (36/1/7) with
    // a notice why, and the player's too when the server ends it (told).
    void EndBoth(CServerHall& hall, CHallClient& c, CHallClient& other, const std::string& why, bool told) {
        hall.Log(c, "the gambambo game with " + other.name + " ends: " + why);
        for (CHallClient* side : {&c, &other}) {
            auto it = m_games.find(side->id);
            if (it == m_games.end()) continue;
            if (it->second.started) {
                for (const auto& [slot, item] : it->second.stakes)
                    Give(hall, *side, item.itemId, item.name, item.count, item.bagSlot);
                GiveMoney(hall, *side, it->second.bet);
            }
            m_games.erase(it);
            if (side == &c && !told) continue;
            hall.Send(*side, WriteGambamboClosed());
            hall.Tell(*side, why + ": the game ends.");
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
        CHallRule rule = CHallRule::NothingThere;
        std::string why;
        if (!StakesStand(c, game, &rule, &why)) return hall.Refuse(c, name, rule, why);
        const Stake& s = m_players[game.bot];
        const std::map<uint8_t, StakedItem> theirs = {{0, StakedItem{0, s.count, s.itemId, s.name}}};
        if (!RoomToWin(c, theirs, &rule, &why)) return hall.Refuse(c, name, rule, why);
        TakeFrom(hall, c, game);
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
        if (it->second.peer) {
            CHallClient* other = Partner(hall, it->second);
            if (other && !CServerHall::OnScreen(c.x, c.y, other->x, other->y))
                EndBoth(hall, c, *other,
                        c.name + " walked to " + std::to_string(c.x) + "," + std::to_string(c.y) +
                            ", off the screen of " + other->name,
                        true);
            return;
        }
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
    std::map<size_t, Stake> m_players;                  // by server player (its number)
    std::map<int, Game> m_games;                        // by client
    std::set<std::pair<uint32_t, uint32_t>> m_invites;  // (inviter, invited) character ids
    std::mt19937 m_draws;  // the server's players' choices, from the server's seed
};

}  // namespace

std::unique_ptr<CHallFeature> MakeLuckFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus) {
    return std::make_unique<CLuckFeature>(bags, purse, menus);
}
