#include "tools/qmserver/hall_field.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "net/handlers/char_handlers.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/object_messages.h"
#include "net/handlers/scene_messages.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t REQUEST_CHAT_LINE = 14;
constexpr uint8_t REQUEST_CHAT_TO_NAME = 25;
constexpr uint8_t REQUEST_RISE_AGAIN = 76;
constexpr uint8_t BOX_ANSWER = 21;
constexpr uint8_t KIND_NOTICE = 3;
constexpr uint32_t QUESTION_BOX_ID = 3601;
constexpr uint32_t STRIKE_INTERVAL_MS = 2000;
constexpr int STRIKE_REACH = 2;  // tiles, either way
constexpr uint32_t RETURN_MS = 5000;
constexpr uint32_t DAMAGE_LOW = 3, DAMAGE_HIGH = 12;
// The banner "+zone" plants: its key among the server's objects, its
// animation, and the other look "+zone-move" turns it to and back.
constexpr uint16_t BANNER_KEY = 1, BANNER_ANIMATION = 1960, BANNER_TURNED_ANIMATION = 1961;
// "+hush SECONDS": the longest a speaker can be hushed for.
constexpr uint32_t MAX_HUSH_SECONDS = 3600;
// "+slip": how far from the speaker the server comes to hold him.
constexpr int SLIP_TILES = 20;

// The seconds of a "+hush SECONDS" line, or false for any other line.
bool ReadHush(const std::string& line, uint32_t* seconds) {
    constexpr char kHush[] = "+hush ";
    if (line.rfind(kHush, 0) != 0) return false;
    const std::string number = line.substr(sizeof kHush - 1);
    if (number.empty() || number.size() > 4 ||
        !std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    *seconds = uint32_t(std::stoul(number));
    return *seconds <= MAX_HUSH_SECONDS;
}

// The first walker of the kind, or SIZE_MAX.
size_t FirstWalker(const CServerHall& hall, bool monster) {
    const std::vector<CServerWalker>& walkers = hall.World().walkers;
    for (size_t n = 0; n < walkers.size() && n < hall.WalkerCount(); ++n)
        if (walkers[n].monster == monster) return n;
    return SIZE_MAX;
}

class CFieldFeature : public CHallFeature {
public:
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == REQUEST_RISE_AGAIN) {
            // The system window's "rise again" after a game over: the player
            // comes back where he fell, as after a map change, which ends
            // the window's game-over mode.
            if (m_fallen.erase(c.id) == 0) {
                hall.Refuse(c, "76", CHallRule::OutOfOrder, c.name + "'s play is not over");
                return Taken::Yes;
            }
            hall.LogRequest(c, "76", "rises again at " + std::to_string(c.x) + "," + std::to_string(c.y));
            hall.MapChangeHere(c);
            return Taken::Yes;
        }
        if (code == REQUEST_CHAT_TO_NAME) {
            if (body.GetByte() != BOX_ANSWER) return Taken::No;
            const uint32_t box = body.GetDword();
            const std::string answer = ReadText(body);
            if (body.Failed()) return Taken::CutShort;
            hall.LogRequest(c, "25/21", std::to_string(box) + " " + answer);
            if (box == QUESTION_BOX_ID && answer == "yes")
                hall.Send(c, WriteChatLine(KIND_NOTICE, 0, "The keeper lights the lamps."));
            return Taken::Yes;
        }
        if (code != REQUEST_CHAT_LINE || body.GetByte() != 0) return Taken::No;
        const std::string line = ReadText(body);
        uint32_t hushSeconds = 0;
        const bool hush = !body.Failed() && ReadHush(line, &hushSeconds);
        if (body.Failed() || (!hush && line != "+hit" && line != "+leave" && line != "+ask" &&
                              line != "+drop" && line != "+marks" && line != "+move" && line != "+fall" &&
                              line != "+zone" && line != "+zone-move" && line != "+slip"))
            return Taken::No;
        hall.LogRequest(c, "14/0", line);
        if (!c.ready) return Taken::Yes;
        if (hush) {
            // The speaker's timer starts (43, form 0: his id and the
            // seconds): his chat lines are held back for the seconds, and
            // the first half second of it is the window in which his combo's
            // next step follows on.
            hall.Send(
                c,
                CMessageWriter(SERVER_CHAR_TIMER).PutByte(0).PutDword(c.charId).PutDword(hushSeconds).Take());
        } else if (line == "+hit") {
            const size_t monster = FirstWalker(hall, true);
            if (monster != SIZE_MAX && !hall.WalkerAway(monster)) Strike(hall, c, monster);
        } else if (line == "+leave") {
            const size_t npc = FirstWalker(hall, false);
            if (npc != SIZE_MAX && !hall.WalkerAway(npc)) {
                hall.WalkerLeaves(npc);
                m_away = npc;
                m_returnAt = m_now + RETURN_MS;
            }
        } else if (line == "+ask") {
            hall.Send(c,
                      WriteServerQuestion(QUESTION_BOX_ID, "Shall the keeper light the lamps?", "yes", "no"));
        } else if (line == "+marks") {
            hall.Send(c, WriteChatLine(KIND_NOTICE, 0, STRAY_MARKS_LINE));
        } else if (line == "+zone") {
            if (m_zoneIds[0] == 0)
                MarkZones(hall, c);
            else
                ClearZones(hall, c);
        } else if (line == "+zone-move") {
            if (m_zoneIds[0] != 0) MoveZones(hall, c);
        } else if (line == "+fall") {
            // The speaker's play is over, as when his life runs out.
            m_fallen.insert(c.id);
            hall.Send(c, CMessageWriter(SERVER_GAME_OVER).PutByte(0).Take());
        } else if (line == "+slip") {
            Slip(hall, c);
        } else if (line == "+move") {
            // A map change where the speaker stands, as a warp to his own
            // tile (which ends a game over as rising again does).
            m_fallen.erase(c.id);
            hall.MapChangeHere(c);
        } else {
            hall.Drop(c);
        }
        return Taken::Yes;
    }

    void Tick(CServerHall& hall, uint32_t nowMs) override {
        m_now = nowMs;
        if (m_away != SIZE_MAX && int32_t(nowMs - m_returnAt) >= 0) {
            hall.WalkerReturns(m_away);
            m_away = SIZE_MAX;
        }
        if (!m_ticked) {
            m_ticked = true;
            m_lastStrike = nowMs;
            return;
        }
        if (nowMs - m_lastStrike < STRIKE_INTERVAL_MS) return;
        m_lastStrike = nowMs;
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        for (size_t n = 0; n < walkers.size() && n < hall.WalkerCount(); ++n) {
            uint16_t x = 0, y = 0;
            // A monster that stands still (no round to walk) is a training
            // target and never strikes.
            if (!walkers[n].monster || walkers[n].loop.size() < 2 || !hall.WalkerAt(n, &x, &y)) continue;
            for (CHallClient* c : hall.ClientsInField())
                if (std::abs(int(c->x) - int(x)) <= STRIKE_REACH &&
                    std::abs(int(c->y) - int(y)) <= STRIKE_REACH)
                    Strike(hall, *c, n);
        }
    }

    void Closed(CServerHall&, CHallClient& c) override { m_fallen.erase(c.id); }

private:
    // The ground near the speaker marked for everyone in the field, down the
    // screen from him: a zone (48/0) two cells by two, an area (message 7,
    // kind 4) with its post in the middle, and a banner (message 7, kind 5).
    void MarkZones(CServerHall& hall, CHallClient& c) {
        const uint16_t x = std::max<uint16_t>(c.x, 8), y = std::max<uint16_t>(c.y, 12);
        for (uint32_t& id : m_zoneIds) id = hall.NewObjectId();
        m_zoneX = x;
        m_zoneY = y;
        m_zoneShift = 0;
        m_bannerTurned = false;
        SendZoneAndArea(hall, c, x, y);
        hall.Log(c, "marks the ground near " + std::to_string(x) + "," + std::to_string(y) + ": zone " +
                        std::to_string(m_zoneIds[0]) + ", area " + std::to_string(m_zoneIds[1]) +
                        ", banner " + std::to_string(m_zoneIds[2]));
    }

    // The zone and the area sent again under their ids, a cell further right
    // (up the screen to the right): each moves where it is told, as a zone or
    // an area the server widens or shifts. The banner stays where it stands
    // and turns to its other look: sent again under its id and key with the
    // other animation, as a server shows an object's new state.
    void MoveZones(CServerHall& hall, CHallClient& c) {
        m_zoneShift = uint16_t(m_zoneShift + 4);
        m_bannerTurned = !m_bannerTurned;
        const uint16_t x = uint16_t(m_zoneX + m_zoneShift), y = m_zoneY;
        SendZoneAndArea(hall, c, x, y);
        hall.Log(c, "moves the zone " + std::to_string(m_zoneIds[0]) + " and the area " +
                        std::to_string(m_zoneIds[1]) + " to " + std::to_string(x) + "," + std::to_string(y) +
                        ", turns the banner " + std::to_string(m_zoneIds[2]) + " to animation " +
                        std::to_string(BannerAnimation()));
    }

    uint16_t BannerAnimation() const { return m_bannerTurned ? BANNER_TURNED_ANIMATION : BANNER_ANIMATION; }

    // The zone and the area around (x, y); the banner where "+zone" planted
    // it, in its look of the moment.
    void SendZoneAndArea(CServerHall& hall, const CHallClient& c, uint16_t x, uint16_t y) {
        CMessageWriter zone(SERVER_SCENE_FORMS);
        zone.PutByte(0).PutDword(m_zoneIds[0]);
        // The zone's style from the client version that reads it on.
        if (c.version >= ZONE_BYTE_VERSION) zone.PutByte(1);
        zone.PutWord(uint16_t(x - 4))
            .PutWord(uint16_t(y + 4))
            .PutWord(uint16_t(x + 4))
            .PutWord(uint16_t(y + 12));
        hall.ToAll(zone.Take());
        CMessageWriter view(SERVER_OBJECTS_IN_VIEW);
        view.PutWord(2);
        view.PutByte(4).PutDword(m_zoneIds[1]);
        view.PutWord(uint16_t(x - 8))
            .PutWord(uint16_t(y + 20))
            .PutWord(uint16_t(x - 4))
            .PutWord(uint16_t(y + 24));
        // The banner: two values, its rectangle, its key and second word, its
        // animation, motion and direction, shown, two bytes and its name.
        view.PutByte(5).PutDword(m_zoneIds[2]);
        view.PutWord(0).PutWord(0);
        view.PutWord(uint16_t(m_zoneX + 2))
            .PutWord(uint16_t(m_zoneY + 14))
            .PutWord(uint16_t(m_zoneX + 6))
            .PutWord(uint16_t(m_zoneY + 18));
        view.PutWord(BANNER_KEY).PutWord(0).PutWord(BannerAnimation());
        view.PutByte(0).PutByte(2).PutByte(0).PutByte(0).PutByte(0).PutText("Banner");
        hall.ToAll(view.Take());
    }

    // The marks taken away again: the zone (48/1); the area and the banner
    // leave the view (message 14).
    void ClearZones(CServerHall& hall, CHallClient& c) {
        hall.ToAll(CMessageWriter(SERVER_SCENE_FORMS).PutByte(1).PutDword(m_zoneIds[0]).Take());
        for (int n = 1; n < 3; ++n)
            hall.ToAll(CMessageWriter(SERVER_OBJECT_LEAVES).PutDword(m_zoneIds[n]).Take());
        hall.Log(c, "clears the marks");
        for (uint32_t& id : m_zoneIds) id = 0;
    }

    // The monster's hit on the player, seen by everyone in the field.
    // "+slip": the server loses track of the speaker. It holds him on the
    // first walkable tile SLIP_TILES away (down, up, right, left) and tells
    // him nothing, so that the report he makes next is farther than a walk
    // carries him from there: refused, and answered with that tile.
    void Slip(CServerHall& hall, CHallClient& c) {
        const int offsets[4][2] = {{0, SLIP_TILES}, {0, -SLIP_TILES}, {SLIP_TILES, 0}, {-SLIP_TILES, 0}};
        for (const auto& offset : offsets) {
            const int x = int(c.x) + offset[0], y = int(c.y) + offset[1];
            if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF ||
                !hall.World().Walkable(uint16_t(x), uint16_t(y)))
                continue;
            c.x = uint16_t(x);
            c.y = uint16_t(y);
            hall.Log(c, "slips to " + std::to_string(x) + "," + std::to_string(y));
            return;
        }
        hall.Log(c, "slips nowhere: no walkable tile " + std::to_string(SLIP_TILES) + " tiles away");
    }

    void Strike(CServerHall& hall, CHallClient& c, size_t monster) {
        std::uniform_int_distribution<uint32_t> damage(DAMAGE_LOW, DAMAGE_HIGH);
        const uint32_t amount = damage(hall.Random());
        const uint32_t attacker = CServerHall::FIRST_WALKER_ID + uint32_t(monster);
        hall.ToAll(WriteHitResult(c.charId, amount, 1, 0, attacker));
        hall.Log(c, "struck by " + hall.World().walkers[monster].name + " for " + std::to_string(amount));
    }

    bool m_ticked = false;
    uint32_t m_now = 0, m_lastStrike = 0;
    size_t m_away = SIZE_MAX;
    // The clients whose play "+fall" ended, until they rise again.
    std::set<int> m_fallen;
    uint32_t m_returnAt = 0;
    // The zone, the area and the banner "+zone" placed (0: none).
    uint32_t m_zoneIds[3] = {};
    // Where "+zone" placed them, and how far "+zone-move" has moved them since.
    uint16_t m_zoneX = 0, m_zoneY = 0, m_zoneShift = 0;
    // The banner in its other look ("+zone-move" turns it each time).
    bool m_bannerTurned = false;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeFieldFeature() {
    return std::make_unique<CFieldFeature>();
}
