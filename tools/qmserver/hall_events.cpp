#include "tools/qmserver/hall_events.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/handlers/char_handlers.h"
#include "net/packet_reader.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestTalk = 20;
constexpr uint8_t kRequestEventState = 108;
// The kind byte of an event order.
constexpr uint8_t kVisualEvent = 0, kFieldScript = 1;
// The event value and function index every order carries.
constexpr uint32_t kEventValue = 1;
constexpr uint32_t kFunctionIndex = 0;
// The seconds an event plays at the most unless its line gives its own: then
// the server orders it stopped, should the client not have reported its end.
constexpr uint32_t kEventSeconds = 120, kMostEventSeconds = 3600;

struct Talk {
    std::string walker;
    std::string number;
    std::string function;
    uint8_t kind = kFieldScript;
    uint32_t seconds = kEventSeconds;  // how long it plays at the most
};

bool ReadTalk(const CWorldLine& line, Talk* out) {
    if (line.args.size() < 3 || line.args.size() > 4 || line.args[0].empty() ||
        line.args[0].size() > CServerWorld::MAX_NAME)
        return false;
    out->walker = line.args[0];
    out->number = line.args[1];
    out->function = line.args[2];
    if (line.args.size() == 4 &&
        (!ReadServerNumber(line.args[3], kMostEventSeconds, &out->seconds) || out->seconds == 0))
        return false;
    uint32_t number = 0;
    return out->number.size() == 4 && ReadServerNumber(out->number, 9999, &number) &&
           !out->function.empty() && out->function.size() < 64;
}

class EventsFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {"event-talk", "event-show"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        Talk t;
        if (ReadTalk(line, &t)) return true;
        *reason =
            line.keyword +
            " WALKER NUMBER FUNCTION [SECONDS] (a four-digit number, a name under 64 bytes, 1-3600 seconds)";
        return false;
    }
    void Start(CServerHall& hall) override {
        for (const char* keyword : {"event-talk", "event-show"})
            for (const CWorldLine* line : hall.World().LinesOf(keyword)) {
                Talk t;
                t.kind = line->keyword == "event-show" ? kVisualEvent : kFieldScript;
                if (ReadTalk(*line, &t)) m_talks.push_back(t);
            }
    }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kRequestTalk) {
            const uint32_t npcId = body.GetDword();
            if (body.Failed()) return Taken::CutShort;
            const Talk* talk = FindTalk(hall, npcId);
            if (!talk) return Taken::No;
            const bool visual = talk->kind == kVisualEvent;
            hall.LogRequest(c, "20",
                            talk->walker + " starts " + talk->number + " " + talk->function +
                                (visual ? " (a visual event)" : ""));
            hall.Send(c,
                      WriteEventOrder(talk->kind, talk->number, talk->function, kEventValue, kFunctionIndex));
            if (visual) m_showing.insert(c.id);
            c.eventOrdered = true;
            m_playing[c.charId] = Playing{0, talk->seconds, false};
            return Taken::Yes;
        }
        if (code != kRequestEventState) return Taken::No;
        const uint8_t kind = body.GetByte();
        const uint32_t a = body.GetDword(), b = body.GetDword();
        const uint16_t count = body.GetWord();
        if (body.Failed()) return Taken::CutShort;
        if (kind == 2) {
            std::vector<uint8_t> record(count);
            if (!body.GetBytes(record.data(), record.size())) return Taken::CutShort;
            hall.LogRequest(c, "108", "kind 2 " + std::to_string(count) + " bytes");
            hall.Send(c, WriteEventBlock(a, b, record));
            return Taken::Yes;
        }
        std::string pairs;
        for (uint16_t n = 0; n < count; ++n) {
            const uint8_t first = body.GetByte(), second = body.GetByte();
            if (body.Failed()) return Taken::CutShort;
            pairs += " " + std::to_string(first) + ":" + std::to_string(second);
        }
        hall.LogRequest(c, "108",
                        "kind " + std::to_string(kind) + " value " + std::to_string(a) + " function " +
                            std::to_string(b) + " pairs" + pairs);
        // The event's end (a function ended, or the event stopped): what it let
        // the player skip ends with it.
        if (kind == 0 || kind == 1) Ended(hall, c);
        return Taken::Yes;
    }
    // An event that outlasts its time is stopped as the client's stop does
    // (the stop order, 68 form 1, which the client reports): whatever it let
    // the player skip ends with it, whether or not the client reports.
    void Tick(CServerHall& hall, uint32_t nowMs) override {
        for (auto it = m_playing.begin(); it != m_playing.end();) {
            CHallClient* c = hall.FindClientByCharId(it->first);
            if (!c) {
                it = m_playing.erase(it);
                continue;
            }
            // Its time runs from the first tick after the order.
            if (!it->second.timed) {
                it->second.until = nowMs + it->second.seconds * 1000;
                it->second.timed = true;
            }
            if (int32_t(nowMs - it->second.until) < 0) {
                ++it;
                continue;
            }
            hall.Log(*c, "the event is stopped: it played its " + std::to_string(it->second.seconds) + " s");
            hall.Send(*c, WriteEventStop());
            ++it;
            Ended(hall, *c);
        }
    }
    void Closed(CServerHall& hall, CHallClient& c) override {
        (void)hall;
        m_showing.erase(c.id);
        m_playing.erase(c.charId);
    }
    // Its field is gone while the event plays: it acts on nothing until the end report.
    bool Engaged(const CHallClient& c, CHallRule* rule, std::string* what) const override {
        if (!m_showing.count(c.id)) return false;
        *rule = CHallRule::InEvent;
        *what = "plays a visual event";
        return true;
    }

private:
    // The event's end (a function ended, the event stopped, or its time
    // over): what it let the player skip ends with it; a visual event's stage
    // is gone with it, and the field comes back.
    void Ended(CServerHall& hall, CHallClient& c) {
        m_playing.erase(c.charId);
        if (c.eventOrdered) {
            c.eventOrdered = false;
            c.eventLanding = true;
        }
        if (m_showing.erase(c.id) != 0 && c.entered) {
            hall.Log(c, "the field comes back after the visual event");
            hall.FieldBack(c);
        }
    }

    const Talk* FindTalk(CServerHall& hall, uint32_t npcId) const {
        for (const Talk& t : m_talks)
            if (hall.IsWalkerNamed(npcId, t.walker)) return &t;
        return nullptr;
    }

    std::vector<Talk> m_talks;
    std::set<int> m_showing;  // the clients playing a visual event the server ordered
    struct Playing {
        uint32_t until = 0;  // the server's clock when its time is over
        uint32_t seconds = 0;
        bool timed = false;  // until is set (at the first tick after the order)
    };
    std::map<uint32_t, Playing> m_playing;  // the events the server ordered, by character id
};

}  // namespace

std::unique_ptr<CHallFeature> MakeEventsFeature() {
    return std::make_unique<EventsFeature>();
}
