#include "tools/qmserver/hall_weather.h"

#include <sstream>
#include <string>
#include <vector>

#include "net/handlers/scene_messages.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint32_t MAX_KIND = 5, MAX_STRENGTH = 255;
constexpr uint8_t REQUEST_CHAT_LINE = 14;

bool ReadWeather(const CWorldLine& line, uint32_t* kind, uint32_t* strength) {
    return line.args.size() == 2 && ReadServerNumber(line.args[0], MAX_KIND, kind) &&
           ReadServerNumber(line.args[1], MAX_STRENGTH, strength);
}

// The time of day: hour, minute, and day or night.
struct TimeOfDay {
    uint32_t hour = 0, minute = 0;
    bool night = false;
};

bool ReadTimeOfDay(const CWorldLine& line, TimeOfDay* out) {
    if (line.args.size() != 3 || (line.args[2] != "day" && line.args[2] != "night")) return false;
    out->night = line.args[2] == "night";
    return ReadServerNumber(line.args[0], 23, &out->hour) && ReadServerNumber(line.args[1], 59, &out->minute);
}

class CWeatherFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {"weather", "time-of-day"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.keyword == "time-of-day") {
            TimeOfDay t;
            if (ReadTimeOfDay(line, &t)) return true;
            *reason = "time-of-day HOUR MINUTE day|night (hour 0 to 23, minute 0 to 59)";
            return false;
        }
        uint32_t kind = 0, strength = 0;
        if (ReadWeather(line, &kind, &strength)) return true;
        *reason = "weather KIND STRENGTH (kind 0 to 5, strength 0 to 255)";
        return false;
    }
    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("weather")) {
            uint32_t kind = 0, strength = 0;
            if (ReadWeather(*line, &kind, &strength)) {
                m_kind = uint8_t(kind);
                m_strength = uint8_t(strength);
                m_set = true;
            }
        }
        for (const CWorldLine* line : hall.World().LinesOf("time-of-day"))
            m_timeSet = ReadTimeOfDay(*line, &m_time) || m_timeSet;
    }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != REQUEST_CHAT_LINE || body.GetByte() != 0) return Taken::No;
        const std::string text = ReadText(body);
        if (body.Failed()) return Taken::No;
        // "+weather KIND STRENGTH", the same two numbers as the world line's.
        std::istringstream words(text);
        CWorldLine line;
        std::string word;
        words >> line.keyword;
        while (words >> word) line.args.push_back(word);
        uint32_t kind = 0, strength = 0;
        if (line.keyword != "+weather" || !ReadWeather(line, &kind, &strength)) return Taken::No;
        hall.LogRequest(c, "14/0", text);
        m_kind = uint8_t(kind);
        m_strength = uint8_t(strength);
        m_set = true;
        for (CHallClient* each : hall.ClientsInField()) SendWeather(hall, *each);
        return Taken::Yes;
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        if (m_set) SendWeather(hall, c);
        if (m_timeSet)
            hall.Send(c, CMessageWriter(SERVER_MAP_TIME)
                             .PutByte(uint8_t(m_time.hour))
                             .PutByte(uint8_t(m_time.minute))
                             .PutByte(m_time.night ? 1 : 0)
                             .Take());
    }

private:
    void SendWeather(CServerHall& hall, CHallClient& c) const {
        hall.Send(c, CMessageWriter(SERVER_MAP_WEATHER).PutByte(m_kind).PutByte(m_strength).Take());
    }

    bool m_set = false;
    uint8_t m_kind = 0, m_strength = 0;
    bool m_timeSet = false;
    TimeOfDay m_time;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeWeatherFeature() {
    return std::make_unique<CWeatherFeature>();
}
