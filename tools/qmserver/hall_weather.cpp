#include "tools/qmserver/hall_weather.h"

#include "net/handlers/scene_messages.h"
#include "net/packet_writer.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint32_t MAX_KIND = 5, MAX_STRENGTH = 255;

bool ReadWeather(const CWorldLine& line, uint32_t* kind, uint32_t* strength) {
    return line.args.size() == 2 && ReadServerNumber(line.args[0], MAX_KIND, kind) &&
           ReadServerNumber(line.args[1], MAX_STRENGTH, strength);
}

class CWeatherFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {"weather"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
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
    }
    void MapReady(CServerHall& hall, CHallClient& c) override {
        if (m_set)
            hall.Send(c, CMessageWriter(SERVER_MAP_WEATHER).PutByte(m_kind).PutByte(m_strength).Take());
    }

private:
    bool m_set = false;
    uint8_t m_kind = 0, m_strength = 0;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeWeatherFeature() {
    return std::make_unique<CWeatherFeature>();
}
