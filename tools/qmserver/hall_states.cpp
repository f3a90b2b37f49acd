/*
 * Turns the use of certain skills into a status that lasts a set time on a character. Start maps
 * skill ids to lengths from the world file; Request looks up the used skill through IHallSkills,
 * tells all clients that the status begins and records its end; Tick announces the end once the
 * time has come. Request measures from the time Tick last stored. A use of a skill without a
 * length is answered with No, leaving it to the other features.
 */
#include "tools/qmserver/hall_states.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/combat_handlers.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/hall_skills.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t REQUEST_USE_SKILL = 19;
constexpr uint32_t MIN_STATE_MS = 10, MAX_STATE_MS = 600000;
// How long the use itself lasts, in the wire's tens of milliseconds.
constexpr uint16_t USE_TIME = 80;

// Takes exactly two words, a skill id other than 0 and a time within the limits. CheckLine and
// Start share it, so both accept the same lines.
bool ReadState(const CWorldLine& line, uint32_t* skillId, uint32_t* timeMs) {
    return line.args.size() == 2 && ReadServerNumber(line.args[0], UINT32_MAX, skillId) && *skillId != 0 &&
           ReadServerNumber(line.args[1], MAX_STATE_MS, timeMs) && *timeMs >= MIN_STATE_MS;
}

// 44: the status begins on the character: the value it carries (the level
// it was used at), the skill and its length in milliseconds.
std::vector<uint8_t> WriteStateBegins(uint32_t charId, uint32_t value, uint32_t skillId, uint32_t timeMs) {
    return CMessageWriter(SERVER_TARGET_TEXT)
        .PutDword(charId)
        .PutDword(value)
        .PutByte(0)
        .PutDword(skillId)
        .PutText("")
        .PutDword(timeMs)
        .PutDword(0)
        .Take();
}

// 45: the status of the skill has ended on the character.
std::vector<uint8_t> WriteStateEnds(uint32_t charId, uint32_t skillId) {
    return CMessageWriter(SERVER_THREE_VALUES).PutDword(charId).PutDword(skillId).PutDword(0).Take();
}

class CStatesFeature : public CHallFeature {
public:
    explicit CStatesFeature(const IHallSkills* skills) : m_skills(skills) {}

    std::vector<std::string> Keywords() const override { return {"state"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t skillId = 0, timeMs = 0;
        if (ReadState(line, &skillId, &timeMs)) return true;
        *reason = "state SKILL_ID TIME_MS (10 to 600000 ms)";
        return false;
    }
    void Start(CServerHall& hall) override {
        // A second line for the same skill replaces the first one's length.
        for (const CWorldLine* line : hall.World().LinesOf("state")) {
            uint32_t skillId = 0, timeMs = 0;
            if (ReadState(*line, &skillId, &timeMs)) m_timeMs[skillId] = timeMs;
        }
    }
    void Tick(CServerHall& hall, uint32_t nowMs) override {
        m_now = nowMs;
        for (auto it = m_running.begin(); it != m_running.end();) {
            // The signed difference keeps the order right when the millisecond counter wraps: with
            // an end at 0x10 and now at 0xFFFFFFF0 it is -32, so the status still runs. This holds
            // because the longest status, 600000 ms, is far below half the counter's range.
            if (int32_t(nowMs - it->endsMs) < 0) {
                ++it;
                continue;
            }
            hall.ToAll(WriteStateEnds(it->charId, it->skillId));
            it = m_running.erase(it);
        }
    }
    // A player who leaves takes his statuses with him.
    void Closed(CServerHall& hall, CHallClient& c) override {
        (void)hall;
        // Matches the character the status lies on, not the one who used the skill, and sends no
        // end message.
        std::erase_if(m_running, [&](const Running& r) { return r.charId == c.charId; });
    }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != REQUEST_USE_SKILL || !m_skills) return Taken::No;
        const uint8_t flag = body.GetByte();
        body.GetByte();  // the kind
        // A target is read only if exactly four bytes are left. With none named, or with 0, the
        // status falls on the user.
        const uint32_t named = body.Remaining() == 4 ? body.GetDword() : 0;
        if (body.Failed()) return Taken::No;  // the skill uses say it was cut short
        uint32_t skillId = 0;
        uint8_t level = 0;
        if (!m_skills->SkillUnderFlag(c, flag, &skillId, &level)) return Taken::No;
        const auto state = m_timeMs.find(skillId);
        if (state == m_timeMs.end()) return Taken::No;
        const uint32_t targetId = named ? named : c.charId;
        const std::string name = "19";
        uint16_t x = 0, y = 0;
        hall.CharacterAt(c, targetId, &x, &y);  // the hall admitted the target: it is there, within reach
        hall.LogRequest(c, name,
                        std::to_string(skillId) + " on " + std::to_string(targetId) + " flag " +
                            std::to_string(flag) + " begins its state for " + std::to_string(state->second) +
                            " ms");
        // The use is logged and taken even if the client isn't ready, but nothing is sent and no
        // status starts.
        if (!c.ready) return Taken::Yes;
        hall.ToAll(WriteSkillAction(skillId, level, c.charId, c.x, c.y, 1, 0, targetId, 0));
        hall.ToAll(WriteSkillHit(skillId, c.charId, x, y, level, 0, {}, USE_TIME));
        hall.ToAll(WriteStateBegins(targetId, level, skillId, state->second));
        // A repeated use restarts the time. If the older entry stayed, its earlier end would be
        // announced while the new status still runs.
        std::erase_if(m_running,
                      [&](const Running& r) { return r.charId == targetId && r.skillId == skillId; });
        // With m_now at 20000 and a length of 5000 the end is 25000, and the first Tick at or
        // after that ends it.
        m_running.push_back({targetId, skillId, m_now + state->second});
        return Taken::Yes;
    }

private:
    struct Running {
        uint32_t charId, skillId;
        uint32_t endsMs;
    };

    // Borrowed, so the skills feature must outlive this one. It may be null, and Request then
    // takes nothing.
    const IHallSkills* m_skills;
    std::map<uint32_t, uint32_t> m_timeMs;  // skill id → the length of its status
    std::vector<Running> m_running;         // statuses on characters, until they end
    uint32_t m_now = 0;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeStatesFeature(const IHallSkills* skills) {
    return std::make_unique<CStatesFeature>(skills);
}
