/*
 * Runs a fight club at the walkers that world lines name, without ever pairing opponents. Start
 * turns walker names into NPC ids, and requests for those ids get fixed figures or put the client
 * into a queue. Tick ends an entry once its time has come by sending the closing messages and a
 * score board of 0 to 0. Requests have no clock of their own and use the time the last tick
 * stored. Leaving the queue, a closing connection and the end of a wait also take back the waiting
 * mark that the club's members were shown.
 */
#include "tools/qmserver/hall_arena.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/handlers/char_handlers.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/trade_messages.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kArenaRequestNpc = 5, kArenaRequestTalk = 20;
constexpr uint8_t kFightClub = 9;
constexpr uint8_t kOpen = 1, kEnter = 2, kLeave = 3;
constexpr uint8_t kMatchAction = 6;
constexpr uint32_t kMatchDelayMs = 3000;
// One limit for two uses: the figures tell it to the client and AdmitTeam enforces it.
constexpr uint16_t kTeamLimit = 4;
constexpr uint8_t kClubMaster = 1, kClubApplicant = 4;
constexpr char kService[] = "fight-club";
// "fight-club-wait SECONDS": how long an entry waits for its match (a run
// that plays the waiting window sets it longer than the run).
constexpr char kWaitKeyword[] = "fight-club-wait";
// In milliseconds this is 3600000, which fits 32 bits and stays far below the half range that the
// signed comparison in Tick can tell apart.
constexpr uint32_t kLongestWait = 3600;

class CArenaFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {"talk", kWaitKeyword}; }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t seconds = 0;
        if (line.keyword == kWaitKeyword) {
            if (line.args.size() == 1 && ReadServerNumber(line.args[0], kLongestWait, &seconds) &&
                seconds != 0)
                return true;
            *reason = "a fight club's wait is 'fight-club-wait SECONDS' (1-3600)";
            return false;
        }
        // The walker's name isn't compared with the world's walkers here; one that matches none
        // simply adds no NPC in Start.
        if (line.args.size() == 2 && line.args[1] == kService) return true;
        *reason = "a talk is 'talk WALKER SERVICE'";
        return false;
    }

    void Start(CServerHall& hall) override {
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        // The id is the walker's index added to the first walker id, so it depends on the order of
        // the walkers. Several walkers of the same name all become marshals.
        for (const CWorldLine* line : hall.World().LinesOf("talk"))
            for (size_t n = 0; n < walkers.size(); ++n)
                if (line->args[1] == kService && walkers[n].name == line->args[0])
                    m_marshals.push_back(CServerHall::FIRST_WALKER_ID + uint32_t(n));
        for (const CWorldLine* line : hall.World().LinesOf(kWaitKeyword)) {
            uint32_t seconds = 0;
            // With several lines the last one sets the wait.
            if (ReadServerNumber(line->args[0], kLongestWait, &seconds)) m_delayMs = seconds * 1000;
        }
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kArenaRequestTalk) {
            const uint32_t npcId = body.GetDword();
            // A body too short for the NPC id is left unclaimed, as nothing shows yet that the
            // request is meant for the club. Once NPC and function match, a short body is reported
            // as cut short.
            if (body.Failed() || !IsMarshal(npcId)) return Taken::No;
            hall.LogRequest(c, "20", "the fight club");
            hall.Send(c, WriteFightClubFigures(Figures()));
            return Taken::Yes;
        }
        if (code != kArenaRequestNpc) return Taken::No;
        const uint32_t npcId = body.GetDword();
        const uint8_t function = body.GetByte();
        if (body.Failed() || function != kFightClub || !IsMarshal(npcId)) return Taken::No;
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "5/9/" + std::to_string(action);
        switch (action) {
            case kOpen:
                hall.LogRequest(c, name, "the figures");
                hall.Send(c, WriteFightClubFigures(Figures()));
                return Taken::Yes;
            case kEnter: {
                const uint8_t mode = body.GetByte();
                std::vector<std::string> names;
                std::string team;
                if (mode == 1) {
                    const uint16_t count = body.GetWord();
                    // The count comes from the client and can be as high as 65535, so the loop
                    // also ends at the first failed read. The team's size is judged later, in
                    // AdmitTeam.
                    for (uint16_t n = 0; n < count && !body.Failed(); ++n) names.push_back(body.GetString());
                }
                if (body.Failed()) return Taken::CutShort;
                // Only mode 1 reads names. Any other mode above 0 arrives with an empty team,
                // which AdmitTeam refuses.
                if (mode != 0 && !AdmitTeam(hall, c, name, names)) return Taken::Yes;
                for (const std::string& member : names) team += " " + member;
                hall.LogRequest(c, name,
                                (mode == 0 ? "single" : "club") + team + " at NPC " + std::to_string(npcId));
                // The time stored is when the wait ends: at 10000 with the default delay it is
                // 13000. The entry goes in before the answer is written, so the count sent
                // includes it and the first to enter gets 1. A club's team counts as one entry.
                m_waiting[c.id] = Wait{c.charId, m_now + m_delayMs, names};
                hall.Send(c, WriteFightClubWait(npcId, mode == 0 ? 0 : 1, 1, uint32_t(m_waiting.size())));
                // The club's members are told who of them waits.
                hall.SetClubWaiting(c, names, true);
                return Taken::Yes;
            }
            case kLeave: {
                const uint8_t value = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, "leaves the queue " + std::to_string(value));
                EndWait(hall, c.id);
                return Taken::Yes;
            }
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "the fight club has no action " + name);
                return Taken::Yes;
        }
    }

    void Tick(CServerHall& hall, uint32_t nowMs) override {
        m_now = nowMs;
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            CHallClient* client = hall.FindClientByCharId(it->second.charId);
            // The signed difference keeps working when the millisecond counter wraps. An entry
            // made at 4294967000 is due at 2704, and at 4294967200 the difference is -2800, so it
            // still waits; a plain comparison would end it at once. A character who can't be found
            // loses the entry without any message.
            if (!client || int32_t(nowMs - it->second.startMs) < 0) {
                it = client ? std::next(it) : m_waiting.erase(it);
                continue;
            }
            hall.Send(*client, WriteCharAction(client->charId, kMatchAction));
            hall.Send(*client, WriteFightClubClose());
            // The match's score board, 0 to 0 (35 form 3 sub 0).
            hall.Send(*client, CMessageWriter(SERVER_FORTRESS).PutByte(3).PutByte(0).Take());
            // The team is read from the entry, so this must come before the erase.
            hall.SetClubWaiting(*client, it->second.team, false);
            it = m_waiting.erase(it);
        }
    }

    void Closed(CServerHall& hall, CHallClient& c) override { EndWait(hall, c.id); }
    std::string HeldIn(const CHallClient& c) const override {
        return m_waiting.count(c.id) ? "fight-club-wait" : std::string();
    }

private:
    // A club's entry is its master's, with a team of at most the limit the
    // figures give, each of them a member of his club who stands in the
    // field, named once, the master among them: the member picker offers no
    // other. False when refused.
    static bool AdmitTeam(CServerHall& hall, const CHallClient& c, const std::string& name,
                          const std::vector<std::string>& names) {
        // The iterators that find returns point into this local copy, which therefore has to live
        // until the last check.
        const std::vector<CHallClubMember> members = hall.ClubMembersOf(c);
        auto find = [&](const std::string& who) {
            return std::find_if(members.begin(), members.end(),
                                [&](const CHallClubMember& m) { return m.name == who; });
        };
        const auto self = find(c.name);
        if (self == members.end())
            return hall.Refuse(c, name, CHallRule::NoClubRank, c.name + " is in no club to enter with");
        if (self->grade != kClubMaster)
            return hall.Refuse(c, name, CHallRule::NoClubRank, "only the club's master enters with the club");
        // Checked before the names are walked, so an oversized list costs no lookups.
        if (names.size() > kTeamLimit)
            return hall.Refuse(c, name, CHallRule::ClubTeam,
                               "a team of " + std::to_string(names.size()) + " where the limit is " +
                                   std::to_string(kTeamLimit));
        std::set<std::string> named;
        for (const std::string& who : names) {
            const auto member = find(who);
            std::string why;
            // The insert both tests and records the name, so it has to run for every name and
            // stands first. For "A B A" the third insert fails and A is reported as named twice.
            // The end() test guards the reads of grade and present after it.
            if (!named.insert(who).second)
                why = who + " is named twice";
            else if (member == members.end() || member->grade == kClubApplicant)
                why = who + " is no member of the club";
            else if (!member->present)
                why = who + " is not in the field";
            if (!why.empty()) return hall.Refuse(c, name, CHallRule::ClubTeam, why);
        }
        // This also catches an empty team, which passes the loop untouched.
        if (std::find(names.begin(), names.end(), c.name) == names.end())
            return hall.Refuse(c, name, CHallRule::ClubTeam, "the team leaves out its master, " + c.name);
        return true;
    }

    struct Wait {
        // The queue is keyed by client, but Tick and EndWait find the receiver through this
        // character id.
        uint32_t charId = 0;
        uint32_t startMs = 0;
        std::vector<std::string> team;  // a club's entry: the members who wait
    };

    // The entry of the client leaves the queue, its team no longer waiting.
    void EndWait(CServerHall& hall, int clientId) {
        auto it = m_waiting.find(clientId);
        // A client without an entry is normal here, since Closed calls this for every connection
        // that ends.
        if (it == m_waiting.end()) return;
        // If the character is already gone, the marks are left alone and only the entry is
        // removed.
        if (CHallClient* client = hall.FindClientByCharId(it->second.charId))
            hall.SetClubWaiting(*client, it->second.team, false);
        m_waiting.erase(it);
    }

    bool IsMarshal(uint32_t npcId) const {
        return std::find(m_marshals.begin(), m_marshals.end(), npcId) != m_marshals.end();
    }
    // The values are constants and don't follow the queue or any result; both the talk and the
    // open request send them.
    static CFightClubFigures Figures() {
        CFightClubFigures f;
        f.a = 10000;
        f.b = 250000;
        f.limit = kTeamLimit;
        const uint32_t sections[8] = {12, 5, 3, 1, 4, 2, 1, 0};
        std::copy(std::begin(sections), std::end(sections), f.sections);
        return f;
    }

    std::vector<uint32_t> m_marshals;
    std::map<int, Wait> m_waiting;  // by client
    // Set by Tick alone, so a wait is counted from the last tick and not from the moment the
    // request came in.
    uint32_t m_now = 0;
    uint32_t m_delayMs = kMatchDelayMs;
};

}  // namespace

std::unique_ptr<CHallFeature> MakeArenaFeature() {
    return std::make_unique<CArenaFeature>();
}
