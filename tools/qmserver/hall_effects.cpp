#include "tools/qmserver/hall_effects.h"

#include <map>
#include <set>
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
constexpr size_t MAX_SKILLS = 16;  // on one line
// The result code of each hit's target runs through 1 to 4, one a use.
constexpr uint8_t RESULT_CODES = 4;
constexpr uint8_t SKILL_LEVEL = 1;
// How long a use lasts, in the wire's tens of milliseconds, given with its
// hit: the swing and its effect play out within it (unless the skill names
// its own).
constexpr uint16_t USE_TIME = 120;
constexpr uint32_t MAX_CAST_MS = 60000;
// A skill whose effect plays longer (a rain of missiles) names its own time
// on a line "skill_time SKILL_ID TIME", in the same tens of milliseconds.
// The hits' values run through these, one a use.
constexpr uint16_t HIT_VALUES[] = {12, 7, 25, 9, 18};
// A skill whose effect lands several hits on its target (a volley, a swarm,
// a run of blows) names their count on a line "skill_hits SKILL_ID COUNT":
// its use carries that many entries for the target, one a hit.
constexpr uint32_t MAX_HITS = 16;

bool ReadSkills(const CWorldLine& line, std::vector<uint32_t>* out) {
    if (line.args.empty() || line.args.size() > MAX_SKILLS) return false;
    out->clear();
    for (const std::string& word : line.args) {
        uint32_t id = 0;
        if (!ReadServerNumber(word, UINT32_MAX, &id) || id == 0) return false;
        out->push_back(id);
    }
    return true;
}

bool ReadSkillTime(const CWorldLine& line, uint32_t* skillId, uint16_t* time) {
    uint32_t t = 0;
    if (line.args.size() != 2 || !ReadServerNumber(line.args[0], UINT32_MAX, skillId) || *skillId == 0 ||
        !ReadServerNumber(line.args[1], UINT16_MAX, &t) || t == 0)
        return false;
    *time = uint16_t(t);
    return true;
}

bool ReadSkillHits(const CWorldLine& line, uint32_t* skillId, uint32_t* count) {
    return line.args.size() == 2 && ReadServerNumber(line.args[0], UINT32_MAX, skillId) && *skillId != 0 &&
           ReadServerNumber(line.args[1], MAX_HITS, count) && *count != 0;
}

bool ReadCast(const CWorldLine& line, uint32_t* skillId, uint32_t* timeMs) {
    return line.args.size() == 2 && ReadServerNumber(line.args[0], UINT32_MAX, skillId) && *skillId != 0 &&
           ReadServerNumber(line.args[1], MAX_CAST_MS, timeMs) && *timeMs >= 10;
}

// 98: a skill learned (two bytes, the skill id, its level in use and its
// learned level, both the level given).
std::vector<uint8_t> WriteSkillLearned(uint8_t flag, uint32_t skillId, uint8_t level) {
    return CMessageWriter(SERVER_SKILL_UPDATE)
        .PutByte(0)
        .PutByte(flag)
        .PutDword(skillId)
        .PutByte(level)
        .PutByte(level)
        .Take();
}

class CEffectsFeature : public CHallFeature {
public:
    explicit CEffectsFeature(const IHallSkills* learned) : m_learned(learned) {}
    std::vector<std::string> Keywords() const override {
        return {"skills", "cast", "skill_time", "skill_hits", "skill_own"};
    }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        if (line.keyword == "skill_time") {
            uint32_t skillId = 0;
            uint16_t time = 0;
            if (ReadSkillTime(line, &skillId, &time)) return true;
            *reason = "skill_time SKILL_ID TIME (tens of milliseconds, 1-65535)";
            return false;
        }
        if (line.keyword == "skill_hits") {
            uint32_t skillId = 0, count = 0;
            if (ReadSkillHits(line, &skillId, &count)) return true;
            *reason = "skill_hits SKILL_ID COUNT (1 to " + std::to_string(MAX_HITS) + " hits)";
            return false;
        }
        if (line.keyword == "skill_own") {
            uint32_t skillId = 0;
            if (line.args.size() == 1 && ReadServerNumber(line.args[0], UINT32_MAX, &skillId) && skillId != 0)
                return true;
            *reason = "skill_own SKILL_ID";
            return false;
        }
        if (line.keyword == "cast") {
            uint32_t skillId = 0, timeMs = 0;
            if (ReadCast(line, &skillId, &timeMs)) return true;
            *reason = "cast SKILL_ID TIME_MS (10 to 60000 ms)";
            return false;
        }
        std::vector<uint32_t> skills;
        if (ReadSkills(line, &skills)) return true;
        *reason = "skills SKILL_ID... (1 to 16 skill ids)";
        return false;
    }
    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("skills")) {
            std::vector<uint32_t> skills;
            if (ReadSkills(*line, &skills)) m_skills.insert(m_skills.end(), skills.begin(), skills.end());
        }
        if (m_skills.size() > EFFECTS_SKILLS_IN_ALL) m_skills.resize(EFFECTS_SKILLS_IN_ALL);
        for (const CWorldLine* line : hall.World().LinesOf("cast")) {
            uint32_t skillId = 0, timeMs = 0;
            if (ReadCast(*line, &skillId, &timeMs)) m_castMs[skillId] = timeMs;
        }
        for (const CWorldLine* line : hall.World().LinesOf("skill_time")) {
            uint32_t skillId = 0;
            uint16_t time = 0;
            if (ReadSkillTime(*line, &skillId, &time)) m_times[skillId] = time;
        }
        for (const CWorldLine* line : hall.World().LinesOf("skill_hits")) {
            uint32_t skillId = 0, count = 0;
            if (ReadSkillHits(*line, &skillId, &count)) m_hits[skillId] = count;
        }
        for (const CWorldLine* line : hall.World().LinesOf("skill_own")) {
            uint32_t skillId = 0;
            if (ReadServerNumber(line->args[0], UINT32_MAX, &skillId)) m_own.insert(skillId);
        }
    }
    void Tick(CServerHall& hall, uint32_t nowMs) override {
        m_now = nowMs;
        for (auto it = m_casts.begin(); it != m_casts.end();) {
            if (int32_t(nowMs - it->dueMs) < 0) {
                ++it;
                continue;
            }
            SendUse(hall, *it);
            it = m_casts.erase(it);
        }
    }
    void EnterField(CServerHall& hall, CHallClient& c) override {
        for (size_t n = 0; n < m_skills.size(); ++n)
            hall.Send(c, WriteSkillLearned(uint8_t(n + 1), m_skills[n], SKILL_LEVEL));
    }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code != REQUEST_USE_SKILL || m_skills.empty()) return Taken::No;
        // The flag of the learned skill the client asked for (the answer
        // takes the next skill in turn whatever it asked for, but for a
        // skill answered as its own).
        const uint8_t flag = body.GetByte();
        body.GetByte();  // the kind
        // A use on a character names it; one on a tile names no one.
        const uint32_t targetId = body.Remaining() == 4 ? body.GetDword() : 0;
        if (body.Failed()) return Taken::CutShort;
        // The skill the player has under the flag, when it is one answered as itself.
        uint32_t learned = 0;
        uint8_t level = 0;
        const bool asOwn =
            m_learned && m_learned->SkillUnderFlag(c, flag, &learned, &level) && m_own.count(learned);
        const uint32_t skillId = asOwn ? learned : m_skills[m_turn % m_skills.size()];
        const uint16_t value = HIT_VALUES[m_turn % std::size(HIT_VALUES)];
        const uint8_t resultCode = uint8_t(1 + m_turn % RESULT_CODES);
        ++m_turn;
        hall.LogRequest(
            c, "19",
            std::to_string(skillId) + " on " + std::to_string(targetId) + " flag " + std::to_string(flag));
        if (!c.ready) return Taken::Yes;
        uint16_t x = c.x, y = c.y;
        if (targetId >= CServerHall::FIRST_WALKER_ID)
            hall.WalkerAt(targetId - CServerHall::FIRST_WALKER_ID, &x, &y);
        const auto own = m_times.find(skillId);
        const auto hits = m_hits.find(skillId);
        Use use{skillId,
                c.charId,
                c.x,
                c.y,
                targetId,
                x,
                y,
                value,
                resultCode,
                own == m_times.end() ? USE_TIME : own->second,
                hits == m_hits.end() ? 1 : hits->second,
                0};
        const auto cast = m_castMs.find(skillId);
        if (cast == m_castMs.end()) {
            SendUse(hall, use);
            return Taken::Yes;
        }
        // The cast first, shown to everyone; the use follows when it is over.
        const std::vector<uint8_t> message = WriteSkillAction(skillId, SKILL_LEVEL, c.charId, c.x, c.y, 1, 0,
                                                              targetId, uint16_t(cast->second / 10));
        for (CHallClient* other : hall.ClientsInField()) hall.Send(*other, message);
        use.dueMs = m_now + cast->second;
        m_casts.push_back(use);
        return Taken::Yes;
    }

private:
    // A use to answer: the caster and where it stands, the target and the
    // tile of the hit, the hit's value and result code.
    struct Use {
        uint32_t skillId, casterId;
        uint16_t casterX, casterY;
        uint32_t targetId;
        uint16_t x, y, value;
        uint8_t resultCode;
        uint16_t length;  // the use's, in the wire's tens of milliseconds
        uint32_t hits;    // entries for the target
        uint32_t dueMs;   // after a cast
    };

    // The use (without a time: its hit gives its length) and its hit.
    static void SendUse(CServerHall& hall, const Use& u) {
        std::vector<CSkillHitTarget> targets;
        if (u.targetId)
            for (uint32_t n = 0; n < u.hits; ++n) targets.push_back({u.targetId, u.value, 0, u.resultCode});
        const std::vector<uint8_t> use =
            WriteSkillAction(u.skillId, SKILL_LEVEL, u.casterId, u.casterX, u.casterY, 1, 0, u.targetId, 0);
        const std::vector<uint8_t> hit =
            WriteSkillHit(u.skillId, u.casterId, u.x, u.y, SKILL_LEVEL, 0, targets, u.length);
        for (CHallClient* other : hall.ClientsInField()) {
            hall.Send(*other, use);
            hall.Send(*other, hit);
        }
    }

    std::vector<uint32_t> m_skills;
    std::map<uint32_t, uint32_t> m_castMs;  // skill id → its cast time
    std::map<uint32_t, uint16_t> m_times;   // skill id → its use's own length
    std::map<uint32_t, uint32_t> m_hits;    // skill id → the hits on its target
    std::set<uint32_t> m_own;               // the skills answered as themselves
    const IHallSkills* m_learned;           // which skill a player has under a flag
    std::vector<Use> m_casts;               // cast, waiting for their use
    uint32_t m_now = 0;
    size_t m_turn = 0;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeEffectsFeature(const IHallSkills* learned) {
    return std::make_unique<CEffectsFeature>(learned);
}
