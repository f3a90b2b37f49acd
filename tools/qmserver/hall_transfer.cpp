/*
 * Serves the money and item transfer that a walker offers. At start, each `transfer` line of the
 * world file adds the transfer bit to the menu of the walkers it names. A later request 70 is read
 * whole, checked against the sender's bag and purse, and only then deducted and logged, so a
 * refused or cut-short request changes nothing.
 */
#include "tools/qmserver/hall_transfer.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/packet_reader.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/hall_trade.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestTransfer = 70;
constexpr uint32_t kAtsBit = 1u << 10;

class CTransferFeature : public CHallFeature {
public:
    CTransferFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus)
        : m_bags(bags), m_purse(purse), m_menus(menus) {}

    std::vector<std::string> Keywords() const override { return {"transfer"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.args.size() == 1) return true;
        *reason = "transfer WALKER";
        return false;
    }
    void Start(CServerHall& hall) override {
        // A walker's id is FIRST_WALKER_ID plus its index in this list, so the third walker gets
        // FIRST_WALKER_ID + 2. Walkers that share the name all get the bit; a name that matches
        // none adds nothing.
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        for (const CWorldLine* line : hall.World().LinesOf("transfer"))
            for (size_t n = 0; n < walkers.size(); ++n)
                if (walkers[n].name == line->args[0] && m_menus)
                    m_menus->AddFunctions(CServerHall::FIRST_WALKER_ID + uint32_t(n), kAtsBit);
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        return code == kRequestTransfer ? Transfer(hall, c, body) : Taken::No;
    }

private:
    Taken Transfer(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint8_t length = body.GetByte();
        std::string receiver(length, '\0');
        body.GetBytes(receiver.data(), length);
        const uint32_t amount = body.GetDword();
        const uint8_t count = body.GetByte();
        // Sums repeated slots so that each stack is checked once against its total: 5 and then 4
        // from slot 3 become 9, which a stack of 6 refuses, though either piece alone would pass.
        std::map<uint32_t, uint32_t> pieces;  // by bag slot
        for (uint8_t n = 0; n < count; ++n) {
            const uint8_t slot = body.GetByte();
            pieces[slot] += body.GetByte();
        }
        // One check covers all the reads above, and it must come before the bag or purse is
        // touched.
        if (body.Failed()) return Taken::CutShort;
        CHallBag* bag = m_bags ? &m_bags->BagOf(c) : nullptr;
        const uint32_t money = m_purse ? m_purse->MoneyOf(c) : 0;
        bool held = bag && amount <= money;
        for (const auto& [slot, taken] : pieces) {
            // Without a bag, `held` is already false, so the && below stops before it uses this
            // empty iterator or `bag`.
            auto item = bag ? bag->find(slot) : CHallBag::iterator();
            held = held && taken > 0 && item != bag->end() && item->second.count >= taken;
        }
        if (!held) {
            hall.Refuse(c, "70", CHallRule::AmountAboveHeld,
                        receiver + " cannot be sent that: more than " + c.name + " holds, or none");
            return Taken::Yes;
        }
        for (const auto& [slot, taken] : pieces) {
            auto item = bag->find(slot);
            // Cannot wrap, as the loop above proved count >= taken.
            item->second.count = uint16_t(item->second.count - taken);
            if (item->second.count == 0) bag->erase(item);
            m_bags->SendSlot(hall, c, slot);
        }
        // A null purse counts as 0 money, so an amount above 0 that got this far proves m_purse is
        // set.
        if (amount > 0) m_purse->SetMoney(hall, c, money - amount);
        hall.LogRequest(c, "70",
                        "sends " + std::to_string(amount) + " and " + std::to_string(pieces.size()) +
                            " items to " + receiver);
        return Taken::Yes;
    }

    IHallBags* m_bags;
    IHallPurse* m_purse;
    IHallNpcMenus* m_menus;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeTransferFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus) {
    return std::make_unique<CTransferFeature>(bags, purse, menus);
}
