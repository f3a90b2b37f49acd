/*
 * Keeps a map from flag byte to skill for each character name and answers the requests that read
 * or change it. CheckLine vets the world file's lines, Start turns them into tables that later
 * calls only read, and EnterField copies those tables into a character's own map the first time
 * its name is seen. From then on Learn and Level change that map and send the changed skill back,
 * while SkillUnderFlag lets another feature look into it. Admit refuses a flag the character lacks
 * before a use or a level request is acted on. Start must run before the first EnterField, since a
 * map once made isn't seeded again.
 */
#include "tools/qmserver/hall_skills.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/combat_handlers.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/hall_effects.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestComboSet = 13, kRequestSkillLevel = 18, kRequestUseSkill = 19,
                  kRequestLearnSkill = 23, kRequestComboList = 34;
constexpr uint8_t kMessageIdLists = 40, kMessageSkillUpdate = 98, kMessageCombo = 114;
constexpr uint8_t kComboSlots = 5, kFinishes = 4;
// Lists the client keeps at most this long.
constexpr size_t kMaxList = 255;
// A skill's id is its learn key above this.
constexpr uint32_t kSkillIdBase = 3000000;

// The level is the one in use and learned is the highest that may be chosen. The flag byte isn't
// held here: it is the key of the maps that hold skills.
struct Skill {
    uint32_t id = 0;
    uint8_t level = 0, learned = 0;
    // EnterField compares whole skills with this, so a change of id, level or learned level under
    // a flag counts as a difference.
    bool operator==(const Skill&) const = default;
};

// Stops at the first word that is no number within the limit and returns false, leaving the
// numbers before it in the output, so callers use the list only on true. A line without words
// gives true and an empty list, which is why CheckLine tests for empty itself.
bool ReadNumbers(const CWorldLine& line, uint32_t limit, std::vector<uint32_t>* out) {
    out->clear();
    for (const std::string& word : line.args) {
        uint32_t v = 0;
        if (!ReadServerNumber(word, limit, &v)) return false;
        out->push_back(v);
    }
    return true;
}

// 98: the skill, its flag byte, its level in use and learned level.
std::vector<uint8_t> WriteSkill(uint8_t flag, const Skill& skill) {
    return CMessageWriter(kMessageSkillUpdate)
        .PutByte(0)
        .PutByte(flag)
        .PutDword(skill.id)
        .PutByte(skill.level)
        .PutByte(skill.learned)
        .Take();
}

class CSkillsFeature : public CHallFeature, public IHallSkills {
public:
    // The outputs are written only on true. The lookup uses find rather than operator[], so asking
    // about an unknown character adds no entry to the map.
    bool SkillUnderFlag(const CHallClient& c, uint8_t flag, uint32_t* skillId,
                        uint8_t* level) const override {
        const auto skills = m_skills.find(c.name);
        if (skills == m_skills.end()) return false;
        const auto skill = skills->second.find(flag);
        if (skill == skills->second.end()) return false;
        *skillId = skill->second.id;
        *level = skill->second.level;
        return true;
    }
    std::vector<std::string> Keywords() const override {
        return {"skill_sections", "skill_keys", "skill_learned", "combo_finishes"};
    }
    // Returns true only from inside a keyword's branch; a failed check sets that keyword's usage
    // text as the reason and falls through to the false at the end. The size limits here hold for
    // one line, and Start trims the sum of several.
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        std::vector<uint32_t> n;
        if (line.keyword == "skill_sections") {
            if (ReadNumbers(line, UINT32_MAX, &n) && !n.empty() && n.size() % 2 == 0 &&
                n.size() <= 2 * kMaxList && SectionValuesFit(n))
                return true;
            *reason = "skill_sections ID VALUE... (pairs, values up to 65535)";
        } else if (line.keyword == "skill_keys") {
            if (ReadNumbers(line, UINT32_MAX, &n) && !n.empty() && n.size() <= kMaxList) return true;
            *reason = "skill_keys KEY... (1 to 255 keys)";
        } else if (line.keyword == "skill_learned") {
            // The order is id, level, learned, flag. Each of the last three must fit a byte
            // because Start narrows them with casts that would drop the higher bits.
            if (ReadNumbers(line, UINT32_MAX, &n) && n.size() == 4 && n[0] != 0 && n[1] <= 255 &&
                n[2] <= 255 && n[3] >= 1 && n[3] <= 255)
                return true;
            *reason = "skill_learned SKILL_ID LEVEL LEARNED FLAG (levels 0-255, flag 1-255)";
        } else if (line.keyword == "combo_finishes") {
            if (ReadNumbers(line, kFinishes, &n) && !n.empty() &&
                std::none_of(n.begin(), n.end(), [](uint32_t f) { return f == 0; }))
                return true;
            *reason = "combo_finishes FINISH... (1-4)";
        }
        return false;
    }
    // Lines of one keyword add up, so two skill_keys lines of 200 keys make 400 before the trim
    // below.
    void Start(CServerHall& hall) override {
        const CServerWorld& world = hall.World();
        std::vector<uint32_t> n;
        for (const CWorldLine* line : world.LinesOf("skill_sections"))
            if (ReadNumbers(*line, UINT32_MAX, &n))
                for (size_t k = 0; k + 1 < n.size(); k += 2)
                    m_sections.emplace_back(n[k], uint16_t(n[k + 1]));
        for (const CWorldLine* line : world.LinesOf("skill_keys"))
            if (ReadNumbers(*line, UINT32_MAX, &n)) m_keys.insert(m_keys.end(), n.begin(), n.end());
        // The lists' messages carry their count in one byte, so both are cut to 255 entries; with
        // 256 the count would be written as 0.
        m_sections.resize(std::min(m_sections.size(), kMaxList));
        m_keys.resize(std::min(m_keys.size(), kMaxList));
        // The effects' attacks, as that feature teaches them: under the
        // flags from 1, at level 1 in use and learned.
        uint8_t flag = 1;
        // Flags are handed out by position across the lines: ids A, B and C get flags 1, 2 and 3.
        // The numbering has to match the one the effects feature uses, because EnterField doesn't
        // send skills that stand unchanged in m_known.
        for (const CWorldLine* line : world.LinesOf("skills"))
            if (ReadNumbers(*line, UINT32_MAX, &n))
                for (uint32_t id : n)
                    if (m_known.size() < EFFECTS_SKILLS_IN_ALL) m_known[flag++] = Skill{id, 1, 1};
        // Kept in file order and not merged into m_known, so that EnterField can tell which skills
        // differ from the effects' own.
        for (const CWorldLine* line : world.LinesOf("skill_learned"))
            if (ReadNumbers(*line, UINT32_MAX, &n) && n.size() == 4) {
                const Skill skill{n[0], uint8_t(n[1]), uint8_t(n[2])};
                m_learned.emplace_back(uint8_t(n[3]), skill);
            }
        // Finish f sets bit f, leaving bit 0 clear: finishes 1 and 3 give 2 + 8 = 10. A finish
        // named twice changes nothing.
        for (const CWorldLine* line : world.LinesOf("combo_finishes"))
            if (ReadNumbers(*line, kFinishes, &n))
                for (uint32_t f : n) m_finishFlags = uint8_t(m_finishFlags | (1u << f));
    }
    // A new character starts with the world's skills; one that entered
    // before has those it learned and levelled since, as long as the server runs.
    void EnterField(CServerHall& hall, CHallClient& c) override {
        // try_emplace copies m_known only if the name has no entry, so a character who returns
        // keeps what was learned and levelled in play. For a new one the skill_learned lines are
        // laid over the copy, and the last line for a flag wins.
        auto [it, isNew] = m_skills.try_emplace(c.name, m_known);
        if (isNew)
            for (const auto& [flag, skill] : m_learned) it->second[flag] = skill;
        SendLists(hall, c);
        // Skips a skill that is the same as in m_known, which the effects feature teaches. One
        // replaced or levelled under the same flag differs and is sent.
        for (const auto& [flag, skill] : it->second)
            if (!m_known.count(flag) || m_known.at(flag) != skill) hall.Send(c, WriteSkill(flag, skill));
    }
    // The client's character, and its lists and skills with it, went with
    // the stage: every skill as the player has it now, the effects'
    // attacks included, learned or levelled in play as they stand.
    void FieldBack(CServerHall& hall, CHallClient& c) override {
        // Unlike EnterField this sends the whole map with no comparison against m_known. It counts
        // on EnterField having filled the character's entry.
        SendLists(hall, c);
        for (const auto& [flag, skill] : m_skills[c.name]) hall.Send(c, WriteSkill(flag, skill));
    }
    // A skill is used (19) or levelled (18) by the flag it was learned under.
    bool Admit(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body,
               const std::string& name) override {
        // The two bodies differ at the start: a level request has one byte before the skill's
        // flag, a use begins with the flag. Other requests pass through unread.
        if (code == kRequestSkillLevel)
            body.GetByte();  // the attack flag
        else if (code != kRequestUseSkill)
            return true;
        const uint8_t flag = body.GetByte();
        if (body.Failed()) return true;  // cut short: the feature taking it says so
        auto skills = m_skills.find(c.name);
        if (skills != m_skills.end() && skills->second.count(flag)) return true;
        // A use refused is cancelled (72), so that the client that waits on
        // its answer is free to act again.
        if (code == kRequestUseSkill && c.ready)
            hall.Send(c, CMessageWriter(SERVER_CANCEL_SKILL).PutDword(c.charId).Take());
        return hall.Refuse(c, name, CHallRule::SkillNotLearned,
                           c.name + " has learned no skill under flag " + std::to_string(flag));
    }

    // The map is keyed by name, so without this a new character given the same name would start
    // with the deleted one's skills.
    void Deleted(const std::string& name) override { m_skills.erase(name); }
    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        switch (code) {
            case kRequestLearnSkill:
                return Learn(hall, c, body);
            case kRequestSkillLevel:
                return Level(hall, c, body);
            case kRequestComboSet: {
                // Five slots of an id and a flag follow the combo byte. The reader is checked once
                // after the loop, before anything is logged; the slots aren't stored or checked
                // against the learned skills.
                const uint8_t combo = body.GetByte();
                std::string slots;
                for (uint8_t k = 0; k < kComboSlots; ++k) {
                    const uint32_t id = body.GetDword();
                    const uint8_t flag = body.GetByte();
                    slots += " " + std::to_string(id) + "/" + std::to_string(flag);
                }
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, "13", "combo " + std::to_string(combo) + slots);
                return Taken::Yes;
            }
            case kRequestComboList: {
                const uint8_t sub = body.GetByte();
                if (sub == 0) {
                    if (body.Failed()) return Taken::CutShort;
                    hall.LogRequest(c, "34/0");
                    hall.Send(c, CMessageWriter(kMessageCombo).PutByte(0).PutByte(m_finishFlags).Take());
                    return Taken::Yes;
                }
                if (sub != 1) return Taken::No;
                const uint8_t combo = body.GetByte(), finish = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, "34/1",
                                "combo " + std::to_string(combo) + " finish " + std::to_string(finish));
                return Taken::Yes;
            }
            default:
                return Taken::No;
        }
    }

private:
    static bool SectionValuesFit(const std::vector<uint32_t>& n) {
        for (size_t k = 1; k < n.size(); k += 2)
            if (n[k] > 0xFFFF) return false;
        return true;
    }

    void SendLists(CServerHall& hall, CHallClient& c) const {
        // A world without skill lines tells nothing.
        if (!m_sections.empty()) {
            CMessageWriter sections(kMessageIdLists);
            sections.PutByte(0).PutByte(uint8_t(m_sections.size()));
            for (const auto& [id, value] : m_sections) sections.PutDword(id).PutWord(value);
            hall.Send(c, sections.Take());
        }
        if (!m_keys.empty()) {
            CMessageWriter keys(kMessageIdLists);
            keys.PutByte(1).PutByte(uint8_t(m_keys.size()));
            for (uint32_t key : m_keys) keys.PutDword(key);
            hall.Send(c, keys.Take());
        }
    }

    // Checks that the skill exists, then that it isn't learned yet, then that a flag is free. A
    // refusal returns Yes, since the request has been dealt with.
    Taken Learn(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint32_t id = body.GetDword();
        if (body.Failed()) return Taken::CutShort;
        if (!Exists(id)) {
            hall.Refuse(c, "23", CHallRule::NoSuchSkill, "the world has no skill " + std::to_string(id));
            return Taken::Yes;
        }
        std::map<uint8_t, Skill>& skills = m_skills[c.name];
        for (const auto& [flag, skill] : skills)
            if (skill.id == id) {
                hall.Refuse(c, "23", CHallRule::SkillLearned,
                            c.name + " has learned skill " + std::to_string(id));
                return Taken::Yes;
            }
        // The next flag byte after those in use; none left: not learned.
        uint8_t flag = 1;
        while (skills.count(flag) && flag < 255) ++flag;
        // The loop takes the lowest free flag, so with 1, 2 and 4 in use it gives 3. It also stops
        // at 255 when that flag is taken, and this second look tells a full map from a free last
        // flag; without it the skill under 255 would be overwritten.
        if (skills.count(flag)) {
            hall.Refuse(c, "23", CHallRule::BagFull, "no flag is left for skill " + std::to_string(id));
            return Taken::Yes;
        }
        hall.LogRequest(c, "23", std::to_string(id));
        skills[flag] = Skill{id, 1, 1};
        hall.Send(c, WriteSkill(flag, skills[flag]));
        return Taken::Yes;
    }

    // The level in use (kind 0, up to the learned level), or the learned
    // level raised by one (kind 1; a level in use of 0 becomes 1).
    Taken Level(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        body.GetByte();  // the attack flag
        const uint8_t flag = body.GetByte(), level = body.GetByte(), kind = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        auto it = m_skills[c.name].find(flag);
        if (it == m_skills[c.name].end()) return Taken::Yes;  // refused by Admit
        Skill& skill = it->second;
        // With a learned level of 3, a request for level 2 is accepted, while 0 and 5 are refused.
        // The bound applies to kind 0 alone, as the other kinds ignore the level byte.
        if (kind == 0 && (level == 0 || level > skill.learned)) {
            hall.Refuse(c, "18", level == 0 ? CHallRule::AmountBelowOne : CHallRule::AmountAboveHeld,
                        "level " + std::to_string(level) + " in use where flag " + std::to_string(flag) +
                            " is learned to " + std::to_string(skill.learned));
            return Taken::Yes;
        }
        hall.LogRequest(c, "18",
                        "flag " + std::to_string(flag) + " level " + std::to_string(level) +
                            (kind ? " learned" : " in use"));
        // Any kind other than 0 raises the learned level. It stays at 255 there, because the byte
        // would wrap to 0, and the reply is sent even if nothing changed.
        if (kind == 0) {
            skill.level = level;
        } else {
            // One level more, whichever level the client names.
            if (skill.learned < 255) ++skill.learned;
            if (skill.level == 0) skill.level = 1;
        }
        hall.Send(c, WriteSkill(flag, skill));
        return Taken::Yes;
    }

    // A skill the world has: one of the effects' attacks, one learned on
    // entering, or one whose learn key the skill window lists.
    bool Exists(uint32_t id) const {
        for (const auto& [flag, skill] : m_known)
            if (skill.id == id) return true;
        for (const auto& [flag, skill] : m_learned)
            if (skill.id == id) return true;
        // The comparison comes first because the subtraction is unsigned: an id below the base
        // would wrap to a huge key. Id 3000012 is looked up as key 12.
        return id >= kSkillIdBase &&
               std::find(m_keys.begin(), m_keys.end(), id - kSkillIdBase) != m_keys.end();
    }

    std::vector<std::pair<uint32_t, uint16_t>> m_sections;
    std::vector<uint32_t> m_keys;
    std::map<uint8_t, Skill> m_known;
    std::vector<std::pair<uint8_t, Skill>> m_learned;
    uint8_t m_finishFlags = 0;
    // Entries outlast a connection and end in Deleted or with the feature itself.
    std::map<std::string, std::map<uint8_t, Skill>> m_skills;  // by character
};

}  // namespace

std::unique_ptr<CHallFeature> MakeSkillsFeature() {
    return std::make_unique<CSkillsFeature>();
}

// Casts sideways between the feature's two bases, which works because CSkillsFeature derives from
// both. The result points into the feature and owns nothing, so the feature must outlive its use.
IHallSkills* HallSkillsOf(CHallFeature* feature) {
    return dynamic_cast<IHallSkills*>(feature);
}
