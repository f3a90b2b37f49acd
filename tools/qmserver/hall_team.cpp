// Requests taken (46: [u8 sub-code], then per sub-code; names are u8-length
// texts):
//   46/1 [name]: an invitation; one of the server's players says yes at once
//     (58/2 with its name); anyone else is logged and left unanswered;
//   46/3 [invitee][team name][u8 sharing]: the team is made with the invitee
//     (one of the server's players): 58/4 name and sharing, 58/5 for the
//     player and the invitee (detail 3: gauge 100 and the tile), 58/9 the
//     player leads;
//   46/6 [name]: the member leaves (58/6); the player's own name ends the team;
//     another's is the leader's to send;
//   46/7 [name]: the member leads (58/9), asked by the leader;
//   46/10 [u8 mode]: the sharing mode changes (58/4), asked by the leader;
//   46/2 [inviter][u8 answer][own name]: the answer to an invitation of
//     one of the server's players ("+team" below): yes makes the team with
//     the inviter leading (58/4 the name "<inviter>'s band" and sharing 0,
//     58/5 for the inviter and the player, 58/9 the inviter leads); no, or
//     no such invitation, is logged;
//   46/4, 46/9: logged.
// The chat line "+team" (14/0) is the first server player's turn: with no
// team it invites the speaker (58/1 with its name), or takes back its
// invitation while that waits for an answer (58/3: the speaker's question
// goes); from a team the speaker leads it leaves (58/6 with its name); a
// team it leads it breaks up (58/8).
// The chat line "+team-away" (14/0) takes that partner, a member of the
// speaker's team, out of the speaker's sight: he walks off far beyond it
// along the map, so the speaker sees him leave the view (14) and the team
// hears his far tile (58/7, detail 3: still on the map); the line again and
// he comes back into sight (51 and his sign, 87) on the tile he left, and
// the team hears it. One out of sight whom the team loses comes back into
// sight first, to walk home as any does.
// A second after the team is made, the invitee comes to its leader's side:
// it walks to the free tile beside the player nearest its own (code 100 to
// everyone in the field; one it already stands on keeps it there) and the
// team hears its new tile (58/7, detail 3). A tile is free when no client,
// server player or walker stands on it. When the team ends it walks back to
// its own tile.
// 27 (the options) is logged with its sub-code and length.
#include "tools/qmserver/hall_team.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/play_messages.h"
#include "net/handlers/scene_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_exchange.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"
#include "world/chars/char_events.h"

namespace {

constexpr uint8_t kRequestTeam = 46, kRequestOptions = 27, kTeamRequestTalk = 20, kRequestEventPanel = 39,
                  kRequestChatLine = 14;
// How long after the team is made its invitee steps to the player.
constexpr uint32_t kStepDelayMs = 1000;
// How long after an event is proposed the partner answers yes.
constexpr uint32_t kAnswerDelayMs = 1000;

// A walker that proposes an event to a team ("team-event WALKER EVENT").
struct EventHost {
    std::string walker;
    uint32_t eventId = 0;
};

bool ReadEventHost(const CWorldLine& line, EventHost* out) {
    if (line.args.size() != 2 || line.args[0].empty() || line.args[0].size() > CServerWorld::MAX_NAME)
        return false;
    out->walker = line.args[0];
    return ReadServerNumber(line.args[1], UINT32_MAX, &out->eventId);
}

struct Partner {
    std::string name;
    uint32_t resourceId = 0;
    uint16_t x = 0, y = 0;  // its own tile (the world file's)
    bool stepped = false;   // it stands beside a team's player instead
    uint16_t stepX = 0, stepY = 0;
    std::string sign;   // its "player-sign" line's, empty: none
    bool away = false;  // out of its team's player's sight
};

// How far beyond the player's sight a partner walks off for "+team-away".
constexpr uint16_t kAwayBeyondSight = 4;

struct Team {
    std::string name;
    uint8_t mode = 0;
    std::vector<std::string> members;  // the player's name first
    uint32_t charId = 0;               // the player's character
    size_t partner = 0;                // the invitee among the server's players
    bool stepDue = false;              // the invitee has yet to step to the player
    bool madeTimed = false;            // madeMs is set (by the first tick after)
    uint32_t madeMs = 0;
    uint32_t eventId = 0;        // the event proposed, 0 none
    bool answerDue = false;      // the partner has yet to answer it
    bool proposedTimed = false;  // proposedMs is set
    uint32_t proposedMs = 0;
};

std::string ReadName(CPacketReader& body) {
    char text[256] = {};
    body.GetString(text);
    return text;
}

// Whether the delay has passed since the first tick that saw the thing due
// (that tick notes its time in since).
bool Due(bool& timed, uint32_t& since, uint32_t nowMs, uint32_t delayMs) {
    if (!timed) {
        timed = true;
        since = nowMs;
        return false;
    }
    return nowMs - since >= delayMs;
}

class CTeamFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override { return {"team-event"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        EventHost host;
        if (ReadEventHost(line, &host) && host.eventId != 0) return true;
        *reason = "team-event WALKER EVENT (an event number from 1)";
        return false;
    }

    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("team-event")) {
            EventHost host;
            if (ReadEventHost(*line, &host)) m_hosts.push_back(host);
        }
        // The server's players are read here as hall_exchange reads them.
        for (const CWorldLine* line : hall.World().LinesOf("player")) {
            if (line->args.size() != 4) continue;
            Partner p;
            uint32_t x = 0, y = 0;
            p.name = line->args[0];
            ReadServerNumber(line->args[1], UINT32_MAX, &p.resourceId);
            ReadServerNumber(line->args[2], UINT16_MAX, &x);
            ReadServerNumber(line->args[3], UINT16_MAX, &y);
            p.x = uint16_t(x);
            p.y = uint16_t(y);
            m_partners.push_back(p);
        }
        for (const CWorldLine* line : hall.World().LinesOf("player-sign"))
            for (Partner& p : m_partners)
                if (!line->args.empty() && p.name == line->args[0]) p.sign = RestAfter(line->rest, 1);
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kTeamRequestTalk) return Propose(hall, c, body);
        if (code == kRequestChatLine) return PartnersTurn(hall, c, body);
        if (code == kRequestEventPanel) return PanelAnswer(hall, c, body);
        if (code == kRequestOptions) {
            const uint8_t sub = body.GetByte();
            const size_t length = body.Remaining();
            body.Skip(length);
            if (body.Failed()) return Taken::CutShort;
            hall.LogRequest(c, "27/" + std::to_string(sub), std::to_string(length) + " bytes");
            return Taken::Yes;
        }
        if (code != kRequestTeam) return Taken::No;
        const uint8_t sub = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "46/" + std::to_string(sub);
        switch (sub) {
            case 1: {
                const std::string target = ReadName(body);
                if (body.Failed()) return Taken::CutShort;
                if (!Find(target)) {
                    hall.Refuse(c, name, CHallRule::NothingThere, "no player " + target + " is there to ask");
                    return Taken::Yes;
                }
                hall.LogRequest(c, name, target + " says yes");
                hall.Send(c, WritePartyText(2, target));
                return Taken::Yes;
            }
            case 3: {
                const std::string invitee = ReadName(body), teamName = ReadName(body);
                const uint8_t mode = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                Create(hall, c, invitee, teamName, mode, name);
                return Taken::Yes;
            }
            case 6: {
                const std::string who = ReadName(body);
                if (body.Failed()) return Taken::CutShort;
                Leave(hall, c, who, name);
                return Taken::Yes;
            }
            case 7: {
                const std::string who = ReadName(body);
                if (body.Failed()) return Taken::CutShort;
                Team* team = TeamOf(c);
                if (!team || !IsMember(*team, who)) {
                    hall.Refuse(c, name, CHallRule::NothingThere, who + " is not a member");
                    return Taken::Yes;
                }
                if (!Leads(*team, c, name, "hands the lead", hall)) return Taken::Yes;
                // The new leader stands first: "+team" and the event talk ask who leads.
                std::erase(team->members, who);
                team->members.insert(team->members.begin(), who);
                hall.LogRequest(c, name, who + " leads");
                hall.Send(c, WritePartyText(9, who));
                return Taken::Yes;
            }
            case 10: {
                const uint8_t mode = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                Team* team = TeamOf(c);
                if (!team) {
                    hall.Refuse(c, name, CHallRule::NothingThere, c.name + " is in no team");
                    return Taken::Yes;
                }
                if (!Leads(*team, c, name, "changes the sharing", hall)) return Taken::Yes;
                hall.LogRequest(c, name, "mode " + std::to_string(mode));
                team->mode = mode;
                hall.Send(c, WritePartyName(team->name, mode));
                return Taken::Yes;
            }
            case 2: {
                const std::string inviter = ReadName(body);
                const uint8_t answer = body.GetByte();
                const std::string own = ReadName(body);
                if (body.Failed()) return Taken::CutShort;
                Join(hall, c, inviter, answer, own, name);
                return Taken::Yes;
            }
            case 4:
            case 9: {
                body.Skip(body.Remaining());
                hall.LogRequest(c, name, "");
                return Taken::Yes;
            }
            default:
                return Taken::No;
        }
    }

    void Tick(CServerHall& hall, uint32_t nowMs) override {
        for (auto& [id, team] : m_teams) {
            if (team.answerDue) Answer(hall, team, nowMs);
            if (!team.stepDue || !Due(team.madeTimed, team.madeMs, nowMs, kStepDelayMs)) continue;
            team.stepDue = false;
            CHallClient* c = hall.FindClientByCharId(team.charId);
            if (c) StepToPlayer(hall, *c, team);
        }
    }

    void Closed(CServerHall& hall, CHallClient& c) override {
        m_invited.erase(c.id);
        auto it = m_teams.find(c.id);
        if (it == m_teams.end()) return;
        const size_t partner = it->second.partner;
        m_teams.erase(it);
        m_partners[partner].away = false;  // no one is left to tell
        WalkHome(hall, nullptr, partner);
    }

    // An event proposed to the team stands in the leader's event panel until
    // he starts or declines it.
    std::string HeldIn(const CHallClient& c) const override {
        const auto it = m_teams.find(c.id);
        return it != m_teams.end() && it->second.eventId != 0 ? "event-panel" : std::string();
    }

private:
    // Request 20 on a walker of a team-event line by a player who leads a
    // team with one of the server's players: the event is proposed to the
    // team (48/2, the player ready), and a second later the partner says yes
    // (48/4) and the leader may start it (48/5). Anyone else's talk is left
    // to the walker's other lines.
    Taken Propose(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint32_t npcId = body.GetDword();
        if (body.Failed()) return Taken::CutShort;
        const EventHost* host = HostOf(hall, npcId);
        Team* team = TeamOf(c);
        if (!host || !team || team->members.empty() || team->members.front() != c.name ||
            !IsMember(*team, m_partners[team->partner].name))
            return Taken::No;
        team->eventId = host->eventId;
        team->answerDue = true;
        team->proposedTimed = false;
        hall.LogRequest(
            c, "20", host->walker + " proposes event " + std::to_string(host->eventId) + " to " + team->name);
        hall.Send(c, WriteEventProposal(host->eventId, {c.charId}, {}));
        return Taken::Yes;
    }

    void Answer(CServerHall& hall, Team& team, uint32_t nowMs) {
        if (!Due(team.proposedTimed, team.proposedMs, nowMs, kAnswerDelayMs)) return;
        team.answerDue = false;
        CHallClient* c = hall.FindClientByCharId(team.charId);
        if (!c) return;
        hall.Send(*c, WriteEventAnswer(HALL_FIRST_BOT_ID + uint32_t(team.partner), 1));
        hall.Send(*c, WriteEventHighlight(1));
        hall.Log(*c, m_partners[team.partner].name + " is ready for event " + std::to_string(team.eventId));
    }

    // Request 39 [u8]: 1 the leader starts the proposed event (the panel is
    // closed, 48/3), 0 the player declines it.
    Taken PanelAnswer(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint8_t answer = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        Team* team = TeamOf(c);
        if (!team || team->eventId == 0) {
            // Declining nothing is taken: the panel closes as it likes.
            if (answer == 0)
                hall.LogRequest(c, "39", "0 with no event proposed");
            else
                hall.Refuse(c, "39", CHallRule::NothingThere,
                            std::to_string(answer) + " with no event proposed");
            return Taken::Yes;
        }
        const std::string event = "event " + std::to_string(team->eventId);
        team->eventId = 0;
        team->answerDue = false;
        if (answer == 1) {
            hall.LogRequest(c, "39", "1 starts " + event);
            hall.Send(c, WriteEventPanelClose());
        } else {
            hall.LogRequest(c, "39", std::to_string(answer) + " declines " + event);
        }
        return Taken::Yes;
    }

    const EventHost* HostOf(CServerHall& hall, uint32_t npcId) const {
        for (const EventHost& h : m_hosts)
            if (hall.IsWalkerNamed(npcId, h.walker)) return &h;
        return nullptr;
    }

    const Partner* Find(const std::string& name) const {
        for (const Partner& p : m_partners)
            if (p.name == name) return &p;
        return nullptr;
    }
    Team* TeamOf(const CHallClient& c) {
        auto it = m_teams.find(c.id);
        return it == m_teams.end() ? nullptr : &it->second;
    }
    // Whether the player leads the team; a request only the leader may make
    // is refused otherwise.
    static bool Leads(const Team& team, const CHallClient& c, const std::string& name,
                      const std::string& what, CServerHall& hall) {
        if (!team.members.empty() && team.members.front() == c.name) return true;
        hall.Refuse(
            c, name, CHallRule::TeamState,
            "only the leader " + (team.members.empty() ? std::string() : team.members.front()) + " " + what);
        return false;
    }
    static bool IsMember(const Team& team, const std::string& name) {
        for (const std::string& m : team.members)
            if (m == name) return true;
        return false;
    }

    void Create(CServerHall& hall, CHallClient& c, const std::string& invitee, const std::string& teamName,
                uint8_t mode, const std::string& name) {
        const Partner* partner = Find(invitee);
        if (const Team* team = TeamOf(c)) {
            hall.Refuse(c, name, CHallRule::TeamState, c.name + " is in " + team->name + " already");
            return;
        }
        if (teamName.empty()) {
            hall.Refuse(c, name, CHallRule::TeamState, "the team's name is empty");
            return;
        }
        if (!partner) {
            hall.Refuse(c, name, CHallRule::NothingThere, "no player " + invitee + " is there to ask");
            return;
        }
        Team& team = m_teams[c.id];
        team.name = teamName;
        team.mode = mode;
        team.members = {c.name, partner->name};
        team.charId = c.charId;
        team.partner = size_t(partner - m_partners.data());
        team.stepDue = true;
        hall.LogRequest(c, name, teamName + " with " + invitee + " mode " + std::to_string(mode));
        hall.Send(c, WritePartyName(teamName, mode));
        hall.Send(c, WritePartyMember(5, MemberOf(c)));
        hall.Send(c, WritePartyMember(5, MemberOf(*partner)));
        hall.Send(c, WritePartyText(9, c.name));
    }

    // "+team": the first server player invites the speaker, leaves the team
    // the speaker leads or breaks up the one it leads. Other lines are the
    // chat's.
    Taken PartnersTurn(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint8_t kind = body.GetByte();
        const std::string line = ReadName(body);
        if (kind != 0 || (line != "+team" && line != "+team-away") || body.Failed() || m_partners.empty())
            return Taken::No;
        const std::string& partner = m_partners.front().name;
        Team* team = TeamOf(c);
        if (line == "+team-away") {
            GoAway(hall, c, team);
        } else if (!c.ready) {
            hall.LogRequest(c, "14/0", "+team before the field");
        } else if (!team && m_invited.count(c.id)) {
            // The invitation still waits for its answer: the inviter takes
            // it back, and the invited player's question goes.
            hall.LogRequest(c, "14/0",
                            "+team: " + m_invited[c.id] + " takes back the invitation to " + c.name);
            m_invited.erase(c.id);
            hall.Send(c, WritePartySignal(3));
        } else if (!team) {
            hall.LogRequest(c, "14/0", "+team: " + partner + " invites " + c.name);
            m_invited[c.id] = partner;
            hall.Send(c, WritePartyText(1, partner));
        } else if (!IsMember(*team, partner)) {
            hall.LogRequest(c, "14/0", "+team: " + partner + " is not in " + team->name);
        } else if (team->members.front() == c.name) {
            Leave(hall, c, partner, "14/0 +team:");
        } else {
            hall.LogRequest(c, "14/0", "+team: " + partner + " breaks up " + team->name);
            const size_t n = team->partner;
            m_teams.erase(c.id);
            hall.Send(c, WritePartySignal(8));
            WalkHome(hall, &c, n);
        }
        return Taken::Yes;
    }

    // "+team-away": the first partner, a member of the speaker's team, goes
    // out of the speaker's sight, or comes back into it.
    void GoAway(CServerHall& hall, CHallClient& c, Team* team) {
        Partner& p = m_partners.front();
        if (!c.ready) {
            hall.LogRequest(c, "14/0", "+team-away before the field");
            return;
        }
        if (!team || team->partner != 0 || !IsMember(*team, p.name)) {
            hall.LogRequest(c, "14/0", "+team-away: " + p.name + " is in no team of " + c.name);
            return;
        }
        const uint32_t id = HALL_FIRST_BOT_ID;
        CPartyMemberOnField member;
        member.name = p.name;
        member.resourceId = p.resourceId;
        if (p.away) {
            ComeBack(hall, c, 0);
            member.x = p.stepped ? p.stepX : p.x;
            member.y = p.stepped ? p.stepY : p.y;
            hall.LogRequest(c, "14/0", "+team-away: " + p.name + " comes back into " + c.name + "'s sight");
        } else {
            p.away = true;
            hall.Send(c, WriteObjectLeaves(id));
            const uint32_t far = uint32_t(c.x) + CServerHall::SIGHT_TILES + kAwayBeyondSight;
            member.x = uint16_t(std::min<uint32_t>(far, UINT16_MAX));
            member.y = c.y;
            hall.LogRequest(c, "14/0",
                            "+team-away: " + p.name + " goes out of " + c.name + "'s sight to " +
                                std::to_string(member.x) + "," + std::to_string(member.y));
        }
        hall.Send(c, WritePartyMember(7, member));
    }

    // Partner n, out of the player's sight, comes into it again where he
    // stood (51 and his sign).
    void ComeBack(CServerHall& hall, CHallClient& c, size_t n) {
        Partner& p = m_partners[n];
        p.away = false;
        CCharCreateFields fields;
        fields.m_charId = HALL_FIRST_BOT_ID + uint32_t(n);
        fields.m_resourceId = p.resourceId;
        fields.m_tileX = p.stepped ? p.stepX : p.x;
        fields.m_tileY = p.stepped ? p.stepY : p.y;
        std::snprintf(fields.m_name, sizeof fields.m_name, "%s", p.name.c_str());
        hall.AddClubEntry(p.name, &fields);
        hall.Send(c, WriteCharAppears(fields));
        if (!p.sign.empty()) hall.Send(c, WriteCharSign(fields.m_charId, p.sign));
    }

    // 46/2: yes to the server player's invitation makes its team, the
    // inviter leading.
    void Join(CServerHall& hall, CHallClient& c, const std::string& inviter, uint8_t answer,
              const std::string& own, const std::string& name) {
        auto invited = m_invited.find(c.id);
        const Partner* partner = Find(inviter);
        if (const Team* team = TeamOf(c)) {
            hall.Refuse(c, name, CHallRule::TeamState, c.name + " is in " + team->name + " already");
            return;
        }
        if (invited == m_invited.end() || invited->second != inviter || !partner || own != c.name) {
            hall.Refuse(c, name, CHallRule::NothingThere,
                        "no invitation of " + inviter + " to " + own + " waits for an answer");
            return;
        }
        m_invited.erase(invited);
        if (answer != 1) {
            hall.LogRequest(c, name, own + " declines " + inviter);
            return;
        }
        Team& team = m_teams[c.id];
        team.name = inviter + "'s band";
        team.members = {inviter, c.name};
        team.charId = c.charId;
        team.partner = size_t(partner - m_partners.data());
        hall.LogRequest(c, name, own + " joins " + team.name);
        hall.Send(c, WritePartyName(team.name, team.mode));
        hall.Send(c, WritePartyMember(5, MemberOf(*partner)));
        hall.Send(c, WritePartyMember(5, MemberOf(c)));
        hall.Send(c, WritePartyText(9, inviter));
    }

    static CPartyMemberOnField MemberOf(const CHallClient& c) {
        CPartyMemberOnField member;
        member.name = c.name;
        member.resourceId = c.resourceId;
        member.x = c.x;
        member.y = c.y;
        return member;
    }
    static CPartyMemberOnField MemberOf(const Partner& partner) {
        CPartyMemberOnField member;
        member.name = partner.name;
        member.resourceId = partner.resourceId;
        member.x = partner.stepped ? partner.stepX : partner.x;
        member.y = partner.stepped ? partner.stepY : partner.y;
        return member;
    }

    void Leave(CServerHall& hall, CHallClient& c, const std::string& who, const std::string& name) {
        Team* team = TeamOf(c);
        if (!team || !IsMember(*team, who)) {
            hall.Refuse(c, name, CHallRule::NothingThere, who + " is not a member");
            return;
        }
        // Anyone may leave; only the leader sends another member away.
        if (who != c.name && !Leads(*team, c, name, "sends a member away", hall)) return;
        hall.LogRequest(c, name, who + " leaves");
        hall.Send(c, WritePartyText(6, who));
        const size_t partner = team->partner;
        if (who == c.name) {
            m_teams.erase(c.id);
            WalkHome(hall, &c, partner);
            return;
        }
        std::erase(team->members, who);
        if (who == m_partners[partner].name) {
            team->stepDue = false;
            WalkHome(hall, &c, partner);
        }
    }

    // The server's player n walks to the tile (everyone in the field sees it).
    static void Walk(CServerHall& hall, size_t n, uint16_t x, uint16_t y) {
        CCharMoveOrder order;
        order.m_charId = HALL_FIRST_BOT_ID + uint32_t(n);
        order.m_speed = CServerHall::WALK_SPEED;
        order.m_tileX = x;
        order.m_tileY = y;
        hall.ToAll(WriteMoveOrder(order));
    }

    // Whether someone other than the server's player n stands on the tile.
    bool Taken(CServerHall& hall, size_t n, int x, int y) {
        for (const CHallClient* other : hall.ClientsInField())
            if (other->x == x && other->y == y) return true;
        for (size_t i = 0; i < m_partners.size(); ++i) {
            const Partner& p = m_partners[i];
            if (i != n && (p.stepped ? p.stepX : p.x) == x && (p.stepped ? p.stepY : p.y) == y) return true;
        }
        uint16_t wx = 0, wy = 0;
        for (size_t w = 0; w < hall.WalkerCount(); ++w)
            if (hall.WalkerAt(w, &wx, &wy) && wx == x && wy == y) return true;
        return false;
    }

    // To the free tile of the eight beside the player nearest the partner's
    // (the sides before the corners on a tie); nowhere when all are taken.
    void StepToPlayer(CServerHall& hall, CHallClient& c, Team& team) {
        Partner& p = m_partners[team.partner];
        // Out of the player's sight he keeps where he went.
        if (!IsMember(team, p.name) || p.away) return;
        static constexpr int kBeside[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                              {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        int best = -1, bestDistance = 0;
        for (int i = 0; i < 8; ++i) {
            const int x = c.x + kBeside[i][0], y = c.y + kBeside[i][1];
            if (x < 0 || y < 0 || x > UINT16_MAX || y > UINT16_MAX || Taken(hall, team.partner, x, y))
                continue;
            const int distance =
                std::abs(x - (p.stepped ? p.stepX : p.x)) + std::abs(y - (p.stepped ? p.stepY : p.y));
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best < 0) {
            hall.Log(c, p.name + " finds no free tile beside " + c.name);
            return;
        }
        const uint16_t x = uint16_t(c.x + kBeside[best][0]), y = uint16_t(c.y + kBeside[best][1]);
        p.stepped = true;
        p.stepX = x;
        p.stepY = y;
        Walk(hall, team.partner, x, y);
        CPartyMemberOnField member;
        member.name = p.name;
        member.resourceId = p.resourceId;
        member.x = x;
        member.y = y;
        hall.Send(c, WritePartyMember(7, member));
        hall.Log(c, p.name + " steps to " + std::to_string(x) + "," + std::to_string(y));
    }

    // A player that stepped out for a team goes back to its own tile; one
    // out of the team's player's sight comes back into it first.
    void WalkHome(CServerHall& hall, CHallClient* c, size_t n) {
        Partner& p = m_partners[n];
        if (p.away && c) ComeBack(hall, *c, n);
        if (!p.stepped) return;
        p.stepped = false;
        Walk(hall, n, p.x, p.y);
    }

    std::vector<Partner> m_partners;
    std::vector<EventHost> m_hosts;
    std::map<int, Team> m_teams;           // by client
    std::map<int, std::string> m_invited;  // by client: the server player who invited it
};

}  // namespace

std::unique_ptr<CHallFeature> MakeTeamFeature() {
    return std::make_unique<CTeamFeature>();
}
