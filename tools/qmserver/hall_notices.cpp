/*
 * Greets each connected client once with a set of sample notices, then follows up on what the
 * player sends back. MapReady sends the set and enters the client in m_told; Tick walks that map
 * to end each countdown, and Closed drops the entry, so a later log-in is greeted again. Request
 * handles the premium items and the reply to the question, handing the items to the bags and the
 * reply to the pet names. Greetings are tracked by client id but taken items by character name,
 * which is why the latter outlast a connection.
 */
#include "tools/qmserver/hall_notices.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/hall_pets.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kMessageChat = 10;
constexpr uint8_t kMessageTimeOfDay = 32;
constexpr uint8_t kMessagePremium = 38;
constexpr uint8_t kMessageTimer = 78;
constexpr uint8_t kRequestChatToName = 25;
constexpr uint8_t kRequestPremium = 82;
constexpr uint8_t kChatHiding = 17, kChatReply = 22, kChatTicker = 24;
constexpr uint8_t kTickerYellowClickable = 6;
// The question carries this id and the echo text below, and Request names the pet only when both
// come back unchanged, so question and check must keep using the same constants.
constexpr uint32_t kReplyId = 7;
constexpr char kReplyEcho[] = "pet-name";
constexpr char kTimerName[] = "Harvest";
constexpr uint32_t kTimerSeconds = 90;
constexpr uint32_t kTimerEndAfterMs = 30000;

constexpr uint8_t kPremiumList = 0, kPremiumTake = 1, kPremiumShop = 2;

// The premium items waiting for every character: one in each list (the
// second with its two texts). The two values name the item when it is taken.
struct PremiumItem {
    uint32_t first, second, itemId;
    uint16_t count;
    uint8_t list;
    const char* name;
};
// The first value must differ between entries: it alone is recorded as taken, although a request
// has to match both values.
constexpr PremiumItem kPremiumItems[] = {
    {101, 1, 41006, 3, 0, "Red Potion"},
    {102, 2, 41004, 1, 1, "Copper Ring"},
};

// 38 form 0: the items not taken yet.
std::vector<uint8_t> PremiumItems(const std::set<uint32_t>& taken) {
    CMessageWriter m(kMessagePremium);
    // The count must equal the number of entries the loop writes. It does because only first
    // values from the table enter the set: with 101 taken, 2 - 1 = 1 is written and only item 102
    // follows.
    m.PutByte(0).PutByte(uint8_t(std::size(kPremiumItems) - taken.size()));
    for (const PremiumItem& item : kPremiumItems) {
        if (taken.count(item.first)) continue;
        m.PutDword(item.first).PutDword(item.second).PutText(std::to_string(item.itemId));
        m.PutWord(item.count).PutWord(0).PutByte(item.list);
        if (item.list) m.PutText("A present").PutText("From the sample shop");
    }
    return m.Take();
}

// Fits the chat kinds that consist of one extra byte and one text. The question also has an id and
// an echo, so MapReady builds that message itself.
std::vector<uint8_t> ChatText(uint8_t kind, uint8_t extra, const std::string& text) {
    CMessageWriter m(kMessageChat);
    m.PutByte(kind).PutByte(extra).PutText(text);
    return m.Take();
}

class NoticesFeature : public CHallFeature {
public:
    NoticesFeature(IHallBags* bags, IHallPetNames* pets) : m_bags(bags), m_pets(pets) {}
    std::vector<std::string> Keywords() const override { return {"server-notices"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t ms = 0, seconds = 0;
        // Zero is a valid END_MS but not a valid SECONDS. With END_MS 0 the countdown ends on the
        // very tick that starts counting it, since the difference in Tick is then 0.
        if (line.args.empty() || (line.args.size() == 1 && ReadServerNumber(line.args[0], 3600000, &ms)) ||
            (line.args.size() == 2 && ReadServerNumber(line.args[0], 3600000, &ms) &&
             ReadServerNumber(line.args[1], 86400, &seconds) && seconds > 0))
            return true;
        *reason =
            "server-notices [END_MS [SECONDS]] (the countdown's end after 0-3600000 ms; its start, 1-86400 "
            "seconds)";
        return false;
    }
    void Start(CServerHall& hall) override {
        // Later lines override earlier ones value by value: "server-notices 5000 60" followed by
        // "server-notices 1000" leaves an end of 1000 ms and a start of 60 seconds. The limits
        // here repeat those in CheckLine, so change both together.
        for (const CWorldLine* line : hall.World().LinesOf("server-notices")) {
            m_on = true;
            if (!line->args.empty()) ReadServerNumber(line->args[0], 3600000, &m_endAfterMs);
            if (line->args.size() > 1) ReadServerNumber(line->args[1], 86400, &m_timerSeconds);
        }
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        // MapReady can come again for the same client, as after a map change; the entry in m_told
        // keeps the notices from being repeated.
        if (!m_on || m_told.count(c.id)) return;
        m_told[c.id] = {c.name};
        hall.Send(c, CMessageWriter(kMessageTimeOfDay).PutByte(14).PutByte(25).PutByte(0).Take());
        hall.Send(c, PremiumItems(m_taken[c.name]));
        hall.Send(c, CMessageWriter(kMessagePremium).PutByte(2).Take());
        hall.Send(c, ChatText(kChatTicker, kTickerYellowClickable, "[Mira] opens her stall by the well"));
        hall.Send(c, CMessageWriter(kMessageChat)
                         .PutByte(kChatReply)
                         .PutByte(0)
                         .PutDword(kReplyId)
                         .PutText("What do you call your pet?")
                         .PutText(kReplyEcho)
                         .Take());
        hall.Send(
            c, CMessageWriter(kMessageTimer).PutByte(0).PutText(kTimerName).PutDword(m_timerSeconds).Take());
    }
    void Tick(CServerHall& hall, uint32_t nowMs) override {
        for (auto& [id, told] : m_told) {
            // The countdown's end is counted from the first tick after the start.
            if (!told.counting) {
                told.counting = true;
                told.endAt = nowMs + m_endAfterMs;
            }
            // The signed difference keeps the comparison right when the millisecond clock wraps.
            // With endAt 16 and nowMs 4294967280 the difference is -32, so the end still lies
            // ahead, where a plain nowMs >= endAt would fire at once. The longest wait, 3600000
            // ms, is far below the 2^31 ms this can span.
            if (told.ended || int32_t(nowMs - told.endAt) < 0) continue;
            told.ended = true;
            if (CHallClient* c = hall.FindClient(told.name))
                hall.Send(*c, CMessageWriter(kMessageTimer).PutByte(1).PutText(kTimerName).PutByte(1).Take());
        }
    }
    void Closed(CServerHall&, CHallClient& c) override { m_told.erase(c.id); }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kRequestPremium) {
            const uint8_t sub = body.GetByte();
            if (body.Failed()) return Taken::CutShort;
            // Answered before m_on is tested, so the shop request is logged and accepted even in a
            // world without the notices line.
            if (sub == kPremiumShop) {
                hall.LogRequest(c, "82/2", "premium shop");
                return Taken::Yes;
            }
            if (!m_on) return Taken::No;
            if (sub == kPremiumList) {
                hall.LogRequest(c, "82/0", "premium list");
                hall.Send(c, PremiumItems(m_taken[c.name]));
                return Taken::Yes;
            }
            if (sub != kPremiumTake) return Taken::No;
            const uint32_t first = body.GetDword();
            const uint32_t second = body.GetDword();
            // One check after both reads is enough, and it must precede the taking, so that a
            // request cut short changes nothing.
            if (body.Failed()) return Taken::CutShort;
            TakePremiumItem(hall, c, first, second);
            return Taken::Yes;
        }
        if (code != kRequestChatToName || body.GetByte() != kChatReply) return Taken::No;
        const uint32_t id = body.GetDword();
        const std::string echo = ReadText(body);
        const std::string answer = ReadText(body);
        if (body.Failed()) return Taken::CutShort;
        // An empty answer is the player declining (Escape): nothing to thank.
        if (answer.empty()) {
            hall.LogRequest(c, "25/22", std::to_string(id) + " " + echo + " declined");
            return Taken::Yes;
        }
        hall.LogRequest(c, "25/22", std::to_string(id) + " " + echo + " " + answer);
        // The question asks what the pet is called: the answer is its name.
        if (id == kReplyId && echo == kReplyEcho && m_pets) m_pets->NamePet(hall, c, answer);
        // The answer is thanked in a self-hiding notice.
        hall.Send(c, ChatText(kChatHiding, 0,
                              "The harvest festival starts at the well.</r>Thank you, " + answer + "!"));
        return Taken::Yes;
    }

private:
    // A waiting item taken (82/1): into the bag, on a stack of its kind with
    // room or a free slot; an item not waiting (unknown, or taken before)
    // and a full bag are refused.
    void TakePremiumItem(CServerHall& hall, CHallClient& c, uint32_t first, uint32_t second) {
        const std::string name = "82/1";
        std::set<uint32_t>& taken = m_taken[c.name];
        const PremiumItem* item = nullptr;
        // Both values must match: 101/1 finds the potion, while 101/2 finds nothing and is refused
        // like an item already taken.
        for (const PremiumItem& waiting : kPremiumItems)
            if (waiting.first == first && waiting.second == second && !taken.count(first)) item = &waiting;
        if (!item) {
            hall.Refuse(
                c, name, CHallRule::NothingThere,
                "no premium item " + std::to_string(first) + "/" + std::to_string(second) + " waiting");
            return;
        }
        if (!m_bags) return;
        const int32_t slot = PutIntoBag(m_bags->BagOf(c), item->itemId, item->name, item->count);
        // A negative slot means nothing was put in. Returning before the insert below leaves the
        // item waiting, so the player can make room and ask again.
        if (slot < 0) {
            hall.Refuse(c, name, CHallRule::BagFull, "no room in the bag for " + std::string(item->name));
            return;
        }
        taken.insert(first);
        m_bags->SendSlot(hall, c, uint32_t(slot));
        hall.LogRequest(c, name,
                        "takes premium item " + std::to_string(first) + ", " + std::to_string(item->count) +
                            " " + item->name + " into slot " + std::to_string(slot));
    }

    // The countdown state of one greeted client. The name is kept so that Tick can look the client
    // up afresh instead of holding a pointer to it.
    struct Told {
        std::string name;
        bool counting = false;
        uint32_t endAt = 0;
        bool ended = false;
    };
    // Neither pointer is owned. Without pet names the reply is still logged and thanked, but names
    // no pet.
    IHallBags* m_bags;
    IHallPetNames* m_pets;
    bool m_on = false;
    // The premium items each character took, by name: taken, an item stays
    // taken over new log-ins while the server runs.
    std::map<std::string, std::set<uint32_t>> m_taken;
    uint32_t m_endAfterMs = kTimerEndAfterMs;
    uint32_t m_timerSeconds = kTimerSeconds;
    std::map<int, Told> m_told;
};

}  // namespace

// The caller owns the feature, while both arguments must outlive it, because requests use them
// long after this call.
std::unique_ptr<CHallFeature> MakeNoticesFeature(IHallBags* bags, IHallPetNames* pets) {
    return std::make_unique<NoticesFeature>(bags, pets);
}
