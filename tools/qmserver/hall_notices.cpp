#include "tools/qmserver/hall_notices.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "net/packet_reader.h"
#include "net/packet_writer.h"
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
constexpr uint32_t kReplyId = 7;
constexpr char kTimerName[] = "Harvest";
constexpr uint32_t kTimerSeconds = 90;
constexpr uint32_t kTimerEndAfterMs = 30000;

// 38 form 0: one item in each list (the second with its two texts).
std::vector<uint8_t> PremiumItems() {
    CMessageWriter m(kMessagePremium);
    m.PutByte(0).PutByte(2);
    m.PutDword(101).PutDword(1).PutText("41006").PutWord(3).PutWord(0).PutByte(0);
    m.PutDword(102).PutDword(2).PutText("41004").PutWord(1).PutWord(0).PutByte(1);
    m.PutText("A present").PutText("From the sample shop");
    return m.Take();
}

std::vector<uint8_t> ChatText(uint8_t kind, uint8_t extra, const std::string& text) {
    CMessageWriter m(kMessageChat);
    m.PutByte(kind).PutByte(extra).PutText(text);
    return m.Take();
}

class NoticesFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {"server-notices"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t ms = 0, seconds = 0;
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
        for (const CWorldLine* line : hall.World().LinesOf("server-notices")) {
            m_on = true;
            if (!line->args.empty()) ReadServerNumber(line->args[0], 3600000, &m_endAfterMs);
            if (line->args.size() > 1) ReadServerNumber(line->args[1], 86400, &m_timerSeconds);
        }
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        if (!m_on || m_told.count(c.id)) return;
        m_told[c.id] = {c.name};
        hall.Send(c, CMessageWriter(kMessageTimeOfDay).PutByte(14).PutByte(25).PutByte(0).Take());
        hall.Send(c, PremiumItems());
        hall.Send(c, CMessageWriter(kMessagePremium).PutByte(2).Take());
        hall.Send(c, ChatText(kChatTicker, kTickerYellowClickable, "[Mira] opens her stall by the well"));
        hall.Send(c, CMessageWriter(kMessageChat)
                         .PutByte(kChatReply)
                         .PutByte(0)
                         .PutDword(kReplyId)
                         .PutText("What do you call your pet?")
                         .PutText("pet-name")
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
            if (sub != 2) return Taken::No;
            hall.LogRequest(c, "82/2", "premium shop");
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
        // The answer is thanked in a self-hiding notice.
        hall.Send(c, ChatText(kChatHiding, 0,
                              "The harvest festival starts at the well.</r>Thank you, " + answer + "!"));
        return Taken::Yes;
    }

private:
    struct Told {
        std::string name;
        bool counting = false;
        uint32_t endAt = 0;
        bool ended = false;
    };
    bool m_on = false;
    uint32_t m_endAfterMs = kTimerEndAfterMs;
    uint32_t m_timerSeconds = kTimerSeconds;
    std::map<int, Told> m_told;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeNoticesFeature() {
    return std::make_unique<NoticesFeature>();
}
