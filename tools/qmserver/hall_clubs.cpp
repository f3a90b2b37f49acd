#include "tools/qmserver/hall_clubs.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/window_port_records.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/item_messages.h"
#include "net/handlers/trade_messages.h"
#include "net/handlers/window_records.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/hall_trade.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestClub = 61, kClubsRequestNpc = 5, kClubsRequestTalk = 20, kClubsRequestChat = 25;
// A line of request 25 on a chat channel: the club's channel is its number;
// the members hear it as a channel line of the same kind (message 113), the
// speaker's name before it.
constexpr uint8_t kChannelChat = 23, kChannelLine = 3;
// The club storage icon of an NPC's menu.
constexpr uint32_t kStorageBit = 1u << 17;
constexpr uint8_t kStorageFunction = 7, kOwnStorageFunction = 10;
constexpr uint32_t kAllActions = 0xFFFFFFFF;
constexpr uint32_t kEmblems = 75;
constexpr uint8_t kMaster = 1, kSubLeader = 2, kMember = 3, kApplicant = 4;
// The grade limit of a stored item that only the master may take out; any
// other (65535, or 1-254 by the members' order keys, which this server's
// members do not have) lets the sub-leaders take it too.
constexpr uint16_t kMasterOnly = 0;
constexpr size_t kStorageLogLines = 30;
constexpr char kStorageService[] = "club-storage";
// The walkers that offer a player of no club to found one, and that show one
// the club to join.
constexpr char kMakeService[] = "club-make";
constexpr char kJoinService[] = "club-join";
// What the player is told (a notice line, message 10) when a request is refused.
constexpr uint8_t kClubsNoticeKind = 4;
constexpr size_t kClubNameLimit = 30;
constexpr uint16_t kTopLevel = 255;
// Money put into the club's storage is a donation: every this much gold
// adds a point to the member's value and to the club's points.
constexpr uint32_t kGoldAPoint = 100;
// The option byte of the club's information: the dissolution vote runs
// (bit 1), the vote carried and the master may dissolve the club (bit 2).
constexpr uint8_t kVoteOption = 0x02, kDissolutionOption = 0x04;
// A member's flag word: flag 6 the vote asks for his yes, flag 7 the
// master asked to leave the club.
constexpr uint32_t kVoteFlag = 1u << 5, kLeavingFlag = 1u << 6;
// Flags 12-19: the rights the master grants on the power page.
constexpr uint32_t kRightFlags = 0xFFu << 11;
constexpr uint32_t kFirstRight = 12, kLastRight = 19;
// Flag 8: applicants came that the member has not looked at; it goes to
// those who handle applicants, the master and the sub-leaders granted flag
// 19, until each marks them read (61/14 with kind 8).
constexpr uint32_t kApplicantsFlag = 1u << 7, kApplicantsRight = 1u << 18;
constexpr uint8_t kApplicantsRead = 8;
// Flag 4: a notice was posted that the member has not read; it stands until
// he opens the notice page (61/14 with kind 4).
constexpr uint32_t kNoticeFlag = 1u << 3;
constexpr uint8_t kNoticesRead = 4;
// A member in the fight club's queue with the club's team: the club waiting
// window lists him while the flag is set.
constexpr uint32_t kWaitingFlag = 0x400;

struct Member {
    std::string name;
    std::string nickname;
    uint8_t grade = 3;
    uint32_t resourceId = 0;
    uint16_t level = 1;
    uint32_t points = 0;
    uint32_t applied = 0;
    uint8_t flag = 0;            // set by the master (61/9 with 1), cleared with 0
    bool leaving = false;        // the master's request to leave, until he calls it off
    bool voted = false;          // his yes to the dissolution vote
    bool newApplicants = false;  // applicants came since he last looked (flag 8, to those who handle them)
    bool newNotice = false;      // a notice came that he has not read (flag 4)
    bool waiting = false;        // in the fight club's queue with the club's team
};

// An item of the club's storage.
struct Stored {
    uint32_t itemId = 0;
    std::string name;
    uint16_t count = 1;
    std::string depositor;
    bool everyMember = false;
    uint16_t limit = kMasterOnly;
};

struct Club {
    uint8_t number = 0;
    std::string name;
    uint16_t level = 1;
    uint32_t points = 0;
    uint32_t emblem = 0;
    uint16_t minLevel = 1, maxLevel = 255;
    std::string homepage, introduction;
    std::vector<Member> members;
    std::vector<CDatedLine> notices, log;
    std::string texts[2];
    uint32_t money = 0;
    uint8_t options = 0;   // kVoteOption, kDissolutionOption
    uint32_t rights = 0;   // flags 12-19 the master grants the sub-leaders (61/22)
    uint8_t autoRank = 0;  // the master's auto-rank setting (61/9 naming the master): 4, 6, 8 or 10
    std::map<uint8_t, Stored> stored;  // by storage slot, 1-255
    std::vector<CDatedLine> storageLog;
};

// The line's first numbers, each within its limit, and a name after them
// unless the line is only numbers.
bool Numbers(const CWorldLine& line, const std::vector<uint32_t>& limits, std::vector<uint32_t>* values,
             bool named = true) {
    if (named ? line.args.size() < limits.size() + 1 : line.args.size() != limits.size()) return false;
    values->assign(limits.size(), 0);
    for (size_t i = 0; i < limits.size(); ++i)
        if (!ReadServerNumber(line.args[i], limits[i], &(*values)[i])) return false;
    return true;
}

const std::vector<uint32_t> kClubLimits = {255, 0xFFFF, 0xFFFFFFFF, kEmblems};
const std::vector<uint32_t> kMemberLimits = {255, 4, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF};
const std::vector<uint32_t> kMoneyLimits = {255, 0xFFFFFFFF};
// stored CLUB ITEM_ID COUNT (all|LIMIT) DEPOSITOR NAME...
const std::vector<uint32_t> kStoredLimits = {255, 0xFFFFFFFF, 0xFFFF};

// The limit word of a "stored" line: "all" (every member) or 0-65535.
bool ReadLimit(const std::string& word, bool* everyMember, uint16_t* limit) {
    uint32_t v = 0;
    *everyMember = word == "all";
    if (!*everyMember && !ReadServerNumber(word, 0xFFFF, &v)) return false;
    *limit = uint16_t(v);
    return true;
}

CDatedLine Dated(uint32_t date, const std::string& text) {
    CDatedLine line;
    line.m_date = date;
    CopyRecordText(line.m_text, text.c_str());
    return line;
}

class CClubsFeature : public CHallFeature {
public:
    CClubsFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus)
        : m_bags(bags), m_purse(purse), m_menus(menus) {}

    std::vector<std::string> Keywords() const override {
        return {"club",        "member",       "club-money",        "club-vote",   "stored",     "talk",
                "club-rights", "club-applied", "club-introduction", "club-notice", "club-let-in"};
    }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        std::vector<uint32_t> v;
        bool everyMember = false;
        uint16_t limit = 0;
        if (line.keyword == "talk") {
            uint32_t number = 0;
            const bool plain =
                line.args.size() == 2 && (line.args[1] == kStorageService || line.args[1] == kMakeService);
            const bool join = line.args.size() == 3 && line.args[1] == kJoinService &&
                              ReadServerNumber(line.args[2], 255, &number) && number != 0;
            if (!plain && !join) *reason = "a talk is 'talk WALKER SERVICE' ('club-join NUMBER', 1-255)";
        } else if (line.keyword == "club-vote") {
            if (!Numbers(line, {255}, &v, false) || v[0] == 0)
                *reason = "a club's vote is 'club-vote NUMBER'";
        } else if (line.keyword == "club-rights") {
            uint32_t flag = 0;
            bool rights = line.args.size() >= 2 && ReadServerNumber(line.args[0], 255, &flag) && flag != 0;
            for (size_t n = 1; rights && n < line.args.size(); ++n)
                rights = ReadServerNumber(line.args[n], kLastRight, &flag) && flag >= kFirstRight;
            if (!rights) *reason = "a club's rights are 'club-rights NUMBER FLAG...' (flags 12-19)";
        } else if (line.keyword == "club-applied") {
            if (!Numbers(line, {255}, &v, false) || v[0] == 0)
                *reason = "a club's unseen applicants are 'club-applied NUMBER'";
        } else if (line.keyword == "club-let-in") {
            if (!Numbers(line, {255}, &v, false) || v[0] == 0)
                *reason = "a club that lets in its applicants at once is 'club-let-in NUMBER'";
        } else if (line.keyword == "club-notice") {
            uint32_t number = 0;
            if (line.args.size() < 3 || !ReadServerNumber(line.args[0], 255, &number) || number == 0)
                *reason = "a club's notice is 'club-notice NUMBER WRITER TEXT'";
        } else if (line.keyword == "club-introduction") {
            uint32_t number = 0;
            if (line.args.size() < 2 || !ReadServerNumber(line.args[0], 255, &number) || number == 0)
                *reason = "a line of a club's introduction is 'club-introduction NUMBER TEXT'";
        } else if (line.keyword == "club-money") {
            if (!Numbers(line, kMoneyLimits, &v, false))
                *reason = "a club's money is 'club-money NUMBER AMOUNT'";
        } else if (line.keyword == "stored") {
            if (!Numbers(line, kStoredLimits, &v) || line.args.size() < 6 || v[2] == 0 ||
                !ReadLimit(line.args[3], &everyMember, &limit) || line.args[4].size() > 16)
                *reason =
                    "a stored item is 'stored NUMBER ITEM_ID COUNT all|LIMIT DEPOSITOR NAME' (count 1-65535, "
                    "limit 0-65535)";
        } else if (line.keyword == "club") {
            if (!Numbers(line, kClubLimits, &v) || v[0] == 0)
                *reason = "a club is 'club NUMBER LEVEL POINTS EMBLEM NAME' (number 1-255, emblem 0-75)";
        } else if (!Numbers(line, kMemberLimits, &v) || v[0] == 0 || v[1] == 0 ||
                   RestAfter(line.rest, 5).size() > 16) {
            *reason =
                "a member is 'member NUMBER GRADE RESOURCE LEVEL POINTS NAME' (grade 1-4, a name of 16 "
                "bytes)";
        }
        return reason->empty();
    }

    void Start(CServerHall& hall) override {
        std::vector<uint32_t> v;
        for (const CWorldLine* line : hall.World().LinesOf("club")) {
            Numbers(*line, kClubLimits, &v);
            Club& club = m_clubs[uint8_t(v[0])];
            club.number = uint8_t(v[0]);
            club.level = uint16_t(v[1]);
            club.points = v[2];
            club.emblem = v[3];
            club.name = RestAfter(line->rest, 4);
            club.introduction = "Welcome to " + club.name + ".";
        }
        for (const CWorldLine* line : hall.World().LinesOf("member")) {
            Numbers(*line, kMemberLimits, &v);
            auto it = m_clubs.find(uint8_t(v[0]));
            if (it == m_clubs.end()) continue;
            Member m;
            m.grade = uint8_t(v[1]);
            m.resourceId = v[2];
            m.level = uint16_t(v[3]);
            m.points = v[4];
            m.name = RestAfter(line->rest, 5);
            m.applied = uint32_t(std::time(nullptr));
            it->second.members.push_back(m);
        }
        // The master asked the members to dissolve the club before the
        // server started: the vote runs, and no member has said yes yet.
        for (const CWorldLine* line : hall.World().LinesOf("club-vote")) {
            Numbers(*line, {255}, &v, false);
            if (auto it = m_clubs.find(uint8_t(v[0])); it != m_clubs.end()) it->second.options = kVoteOption;
        }
        // The rights the master granted the sub-leaders before the server started.
        for (const CWorldLine* line : hall.World().LinesOf("club-rights")) {
            uint32_t number = 0, flag = 0;
            ReadServerNumber(line->args[0], 255, &number);
            auto it = m_clubs.find(uint8_t(number));
            for (size_t n = 1; it != m_clubs.end() && n < line->args.size(); ++n)
                if (ReadServerNumber(line->args[n], kLastRight, &flag)) it->second.rights |= 1u << (flag - 1);
        }
        // Its applicants applied while those who handle them were away.
        for (const CWorldLine* line : hall.World().LinesOf("club-applied")) {
            Numbers(*line, {255}, &v, false);
            if (auto it = m_clubs.find(uint8_t(v[0])); it != m_clubs.end())
                for (Member& m : it->second.members) m.newApplicants = true;
        }
        for (const CWorldLine* line : hall.World().LinesOf("club-let-in")) {
            Numbers(*line, {255}, &v, false);
            m_letInAtOnce.insert(uint8_t(v[0]));
        }
        // A notice posted before the server started: new to every member but
        // its writer.
        for (const CWorldLine* line : hall.World().LinesOf("club-notice")) {
            uint32_t number = 0;
            ReadServerNumber(line->args[0], 255, &number);
            auto it = m_clubs.find(uint8_t(number));
            if (it == m_clubs.end()) continue;
            const std::string& writer = line->args[1];
            it->second.notices.push_back(
                Dated(uint32_t(std::time(nullptr)), writer + ": " + RestAfter(line->rest, 2)));
            for (Member& m : it->second.members)
                m.newNotice = m.newNotice || (m.name != writer && m.grade != kApplicant);
        }
        // An introduction written in the box of lines: one world line a
        // line, kept as typed (CR LF between the lines).
        std::map<uint8_t, bool> introduced;
        for (const CWorldLine* line : hall.World().LinesOf("club-introduction")) {
            uint32_t number = 0;
            ReadServerNumber(line->args[0], 255, &number);
            auto it = m_clubs.find(uint8_t(number));
            if (it == m_clubs.end()) continue;
            std::string& text = it->second.introduction;
            text = introduced[it->first] ? text + "\r\n" : std::string();
            text += RestAfter(line->rest, 1);
            introduced[it->first] = true;
        }
        for (const CWorldLine* line : hall.World().LinesOf("club-money")) {
            Numbers(*line, kMoneyLimits, &v, false);
            if (auto it = m_clubs.find(uint8_t(v[0])); it != m_clubs.end()) it->second.money = v[1];
        }
        for (const CWorldLine* line : hall.World().LinesOf("stored")) {
            Numbers(*line, kStoredLimits, &v);
            auto it = m_clubs.find(uint8_t(v[0]));
            const uint8_t slot = it == m_clubs.end() ? 0 : FreeStorageSlot(it->second);
            if (slot == 0) continue;
            Stored& item = it->second.stored[slot];
            item.itemId = v[1];
            item.count = uint16_t(v[2]);
            ReadLimit(line->args[3], &item.everyMember, &item.limit);
            item.depositor = line->args[4];
            item.name = RestAfter(line->rest, 5);
            StorageNote(it->second, item.depositor + " put in " + Named(item, item.count) + ".");
        }
        const std::vector<CServerWalker>& walkers = hall.World().walkers;
        for (const CWorldLine* line : hall.World().LinesOf("talk"))
            for (size_t n = 0; n < walkers.size(); ++n)
                if (line->args.size() >= 2 && walkers[n].name == line->args[0]) {
                    const uint32_t walkerId = CServerHall::FIRST_WALKER_ID + uint32_t(n);
                    if (line->args[1] == kMakeService) m_makeNpcs.push_back(walkerId);
                    uint32_t shown = 0;
                    if (line->args[1] == kJoinService && line->args.size() == 3 &&
                        ReadServerNumber(line->args[2], 255, &shown))
                        m_joinNpcs[walkerId] = uint8_t(shown);
                    if (line->args[1] != kStorageService) continue;
                    m_storageNpcs.push_back(walkerId);
                    // The storage opens through the icon of the walker's menu.
                    if (m_menus) m_menus->AddFunctions(walkerId, kStorageBit);
                }
    }

    void MapReady(CServerHall& hall, CHallClient& c) override {
        Club* club = ClubOf(c.name);
        if (!club) return;
        hall.Send(c, WriteClubInfo(Info(*club, FindMember(*club, c.name)->grade)));
        hall.Send(c, WriteClubMemberList(club->name, Records(hall, *club)));
    }

    bool InClub(const CHallClient& c) const override {
        for (const auto& [number, club] : m_clubs)
            for (const Member& m : club.members)
                if (m.name == c.name) return true;
        return false;
    }

    bool ClubMarkOf(const std::string& name, CHallClubMark* mark) const override {
        for (const auto& [number, club] : m_clubs)
            for (const Member& m : club.members)
                if (m.name == name && m.grade != kApplicant) {
                    *mark = CHallClubMark{club.name, m.nickname, club.emblem};
                    return true;
                }
        return false;
    }

    std::vector<CHallClubMember> ClubMembersOf(CServerHall& hall, const CHallClient& c) override {
        std::vector<CHallClubMember> members;
        if (const Club* club = ClubOf(c.name))
            for (const Member& m : club->members) members.push_back({m.name, m.grade, Online(hall, m.name)});
        return members;
    }

    void SetClubWaiting(CServerHall& hall, const CHallClient& c, const std::vector<std::string>& names,
                        bool waiting) override {
        Club* club = ClubOf(c.name);
        if (!club) return;
        for (const std::string& name : names) {
            Member* m = FindMember(*club, name);
            if (!m || m->waiting == waiting) continue;
            m->waiting = waiting;
            ToMembers(hall, *club, WriteClubMember(MemberMessage(hall, *club, *m)));
        }
    }

    // The club's storage holds a member from its opening until he closes it.
    std::string HeldIn(const CHallClient& c) const override {
        return m_storageOpen.count(c.id) ? "club-storage" : std::string();
    }

    void Closed(CServerHall& hall, CHallClient& c) override {
        (void)hall;
        m_storageOpen.erase(c.id);
    }

    // Walking out of the reach of the NPC it was opened at closes the club's
    // storage as its close does: its window closes with the map (the one
    // server message it closes on), and the player is told why.
    void AskReach(CServerHall& hall, CHallClient& c) override {
        auto open = m_storageOpen.find(c.id);
        if (open == m_storageOpen.end() || hall.NpcInReach(c, open->second)) return;
        const std::string keeper = hall.WalkerName(open->second);
        hall.Log(c, "closes the club storage: " + c.name + " at " + std::to_string(c.x) + "," +
                        std::to_string(c.y) + ", out of " + keeper + "'s reach");
        m_storageOpen.erase(open);
        hall.MapChangeHere(c, keeper + " is out of reach: the storage closes.");
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kClubsRequestNpc) return StorageRequest(hall, c, body);
        if (code == kClubsRequestTalk) return TalkRequest(hall, c, body);
        if (code == kClubsRequestChat) return ChatRequest(hall, c, body);
        if (code != kRequestClub) return Taken::No;
        const uint8_t sub = body.GetByte();
        const uint8_t number = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "61/" + std::to_string(sub);
        auto it = m_clubs.find(number);
        Club* club = it == m_clubs.end() ? nullptr : &it->second;
        Member* self = club ? FindMember(*club, c.name) : nullptr;
        switch (sub) {
            case 20: {
                const uint8_t kind = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::to_string(kind));
                if (!self || kind > 3) return Taken::Yes;
                if (kind <= 1)
                    hall.Send(c, WriteClubDatedLines(kind, kind == 0 ? club->log : club->notices));
                else
                    hall.Send(c, WriteClubText(kind, club->texts[kind - 2]));
                return Taken::Yes;
            }
            case 3: {
                const uint16_t low = body.GetWord(), high = body.GetWord();
                const std::string homepage = ReadText(body), introduction = ReadText(body);
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::to_string(low) + " " + std::to_string(high) + " " + homepage);
                if (!MayLead(hall, c, name, self, "change the settings")) return Taken::Yes;
                club->minLevel = low;
                club->maxLevel = high;
                club->homepage = homepage;
                club->introduction = introduction;
                Note(*club, c.name + " changed the settings.");
                SendInfoToMembers(hall, *club);
                return Taken::Yes;
            }
            case 4: {
                body.GetByte();
                const uint32_t emblem = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::to_string(emblem));
                if (!IsMaster(hall, c, name, self, "choose the emblem") || emblem > kEmblems)
                    return Taken::Yes;
                club->emblem = emblem;
                SendInfoToMembers(hall, *club);
                return Taken::Yes;
            }
            case 7:
            case 8: {
                const std::string who = ReadText(body);
                std::string nickname;
                uint8_t grade = 0;
                if (sub == 7)
                    nickname = ReadText(body);
                else
                    grade = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, who + " " + (sub == 7 ? nickname : std::to_string(grade)));
                if (!IsMaster(hall, c, name, self, sub == 7 ? "name members" : "set grades"))
                    return Taken::Yes;
                Member* target = FindMember(*club, who);
                if (!target || (sub == 8 && (grade < 2 || grade > 3))) return Taken::Yes;
                const bool accepted = sub == 8 && target->grade == kApplicant;
                if (sub == 7)
                    target->nickname = nickname.substr(0, 20);
                else
                    target->grade = grade;
                Note(*club, c.name + (sub == 7 ? " named " : " set the grade of ") + who + ".");
                ToMembers(hall, *club, WriteClubMember(MemberMessage(hall, *club, *target)));
                if (accepted) {
                    LetIn(hall, *club, *target);
                } else if (sub == 7) {
                    hall.ShowClubChange(who);  // his title over him
                }
                return Taken::Yes;
            }
            case 9: {
                // A member's flag (1 or 0), or the auto-rank setting when
                // the name is the master's (4 or 8, plus 2 when checked).
                const std::string who = ReadText(body);
                const uint8_t value = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, who + " " + std::to_string(value));
                if (!IsMaster(hall, c, name, self, "set a member's flag or the auto-rank")) return Taken::Yes;
                Member* target = FindMember(*club, who);
                if (!target || target->grade == kApplicant) return Taken::Yes;
                if (target->grade == kMaster) {
                    if (value != 4 && value != 6 && value != 8 && value != 10) return Taken::Yes;
                    club->autoRank = value;
                    Note(*club, c.name + " set the auto-rank to " + std::to_string(value) + ".");
                } else {
                    if (value > 1) return Taken::Yes;
                    target->flag = value;
                    Note(*club, c.name + (value ? " marked " : " unmarked ") + who + ".");
                }
                return Taken::Yes;
            }
            case 19: {
                body.GetByte();
                const std::string notice = ReadText(body);
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, notice);
                if (!MayLead(hall, c, name, self, "post notices") || notice.empty()) return Taken::Yes;
                club->notices.push_back(Dated(uint32_t(std::time(nullptr)), c.name + ": " + notice));
                ToMembers(hall, *club, WriteClubDatedLines(1, club->notices));
                // Every other member has it to read: his entry flags it,
                // and those in the field see the notice icon blink.
                for (Member& m : club->members) {
                    if (m.name == c.name || m.grade == kApplicant) continue;
                    m.newNotice = true;
                    if (CHallClient* h = hall.FindClient(m.name); h && h->ready)
                        hall.Send(*h, WriteClubMember(MemberMessage(hall, *club, m)));
                }
                return Taken::Yes;
            }
            case 6: {
                const std::string clubName = ReadText(body), who = ReadText(body);
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, clubName + " " + who);
                if (!self || !FindMember(*club, who)) return Taken::Yes;
                // Another's name expels a member or refuses an applicant: the
                // master's and the sub-leaders' matter, and never the master.
                if (who != c.name && (!MayLead(hall, c, name, self, "expel members or refuse applicants") ||
                                      FindMember(*club, who)->grade == kMaster))
                    return Taken::Yes;
                if (who == c.name && self->grade == kMaster) {
                    // The master leaves once another takes the club: his
                    // request stands until he calls it off (61/13 kind 3).
                    if (self->leaving) return Taken::Yes;
                    self->leaving = true;
                    Note(*club, c.name + " asked to leave the club.");
                    ToMembers(hall, *club, WriteClubMember(MemberMessage(hall, *club, *self)));
                    return Taken::Yes;
                }
                // The others take him off their lists; one who leaves is told
                // his club is gone, and one expelled or refused hears his own
                // name go, after which his club window shows a player of no club.
                if (who == c.name) {
                    hall.Send(c, WriteClubRemoved(0, club->name));
                    Remove(*club, who);
                    ToMembers(hall, *club, WriteClubMemberLeft(who));
                } else {
                    ToMembers(hall, *club, WriteClubMemberLeft(who));
                    Remove(*club, who);
                }
                Note(*club, who + " left the club.");
                hall.ShowClubChange(who);  // no club over him any more
                return Taken::Yes;
            }
            case 14: {
                // A notification marked read: 4 the notices, 5 the log, 8 the applicants.
                const uint8_t kind = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, "marks kind " + std::to_string(kind) + " read");
                if (!self) {
                    hall.Refuse(c, name, CHallRule::NoClubRank, "a notification of a club he is not in");
                    return Taken::Yes;
                }
                if (kind == kApplicantsRead && self->newApplicants) {
                    self->newApplicants = false;
                    hall.Send(c, WriteClubMember(MemberMessage(hall, *club, *self)));
                }
                if (kind == kNoticesRead && self->newNotice) {
                    self->newNotice = false;
                    hall.Send(c, WriteClubMember(MemberMessage(hall, *club, *self)));
                }
                return Taken::Yes;
            }
            case 22: {
                body.GetByte();
                const uint32_t rights = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::to_string(rights & kRightFlags));
                if (!IsMaster(hall, c, name, self, "grant rights")) return Taken::Yes;
                club->rights = rights & kRightFlags;
                Note(*club, c.name + " changed the sub-leaders' rights.");
                return Taken::Yes;
            }
            case 2:
            case 11:
            case 12:
            case 13:
                return Dissolution(hall, c, sub, club, self, body);
            case 1:
                return Found(hall, c, number, body);
            case 16: {
                // [u8][text club]: the club's information to join it.
                const std::string clubName = ReadText(body);
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, clubName);
                ShowToJoin(hall, c, name, FindClub(clubName), clubName);
                return Taken::Yes;
            }
            case 5: {
                const std::string clubName = ReadText(body), who = ReadText(body);
                body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, clubName + " " + who);
                Club* wanted = FindClub(clubName);
                if (!wanted) {
                    RefuseNoClub(hall, c, name, clubName);
                    return Taken::Yes;
                }
                if (RefuseMember(hall, c, name) || who != c.name) return Taken::Yes;
                Member m;
                m.name = c.name;
                m.grade = kApplicant;
                m.resourceId = c.resourceId;
                m.applied = uint32_t(std::time(nullptr));
                Note(*wanted, c.name + " asked to join.");
                ToMembers(hall, *wanted, WriteClubMember(MemberMessage(hall, *wanted, m)));
                // The applicant's own club window shows the application waiting.
                wanted->members.push_back(m);
                // Those who handle applicants are told of the new one.
                for (Member& handler : wanted->members) {
                    if (handler.grade == kApplicant) continue;
                    handler.newApplicants = true;
                    CHallClient* h = hall.FindClient(handler.name);
                    if (h && h->ready && (Flags(*wanted, handler) & kApplicantsFlag))
                        hall.Send(*h, WriteClubMember(MemberMessage(hall, *wanted, handler)));
                }
                hall.Send(c, WriteClubInfo(Info(*wanted, kApplicant)));
                hall.Send(c, WriteClubMemberList(wanted->name, Records(hall, *wanted)));
                // A club whose master lets in every applicant at once.
                if (m_letInAtOnce.count(wanted->number) != 0) {
                    Member* applicant = FindMember(*wanted, c.name);
                    applicant->grade = kMember;
                    Note(*wanted, c.name + " was let in.");
                    ToMembers(hall, *wanted, WriteClubMember(MemberMessage(hall, *wanted, *applicant)));
                    LetIn(hall, *wanted, *applicant);
                }
                return Taken::Yes;
            }
            default:
                hall.LogRequest(c, name);
                return Taken::Yes;
        }
    }

private:
    // The settings and the notices are the master's and the sub-leaders';
    // the emblem, nicknames and grades the master's alone.
    static bool Leads(const Member* self) {
        return self && (self->grade == kMaster || self->grade == kSubLeader);
    }
    // The same, refusing with a log line a member whose grade may not.
    static bool MayLead(CServerHall& hall, const CHallClient& c, const std::string& name, const Member* self,
                        const char* what) {
        return Leads(self) || hall.Refuse(c, name, CHallRule::NoClubRank,
                                          std::string("only the master and sub-leaders ") + what);
    }
    static bool IsMaster(CServerHall& hall, const CHallClient& c, const std::string& name, const Member* self,
                         const char* what) {
        return (self && self->grade == kMaster) ||
               hall.Refuse(c, name, CHallRule::NoClubRank, std::string("only the master may ") + what);
    }

    // 61/2 (dissolve), 11 (the vote begins), 12 (a member's yes) and 13 (a
    // kind called off: 1 the vote, 2 the dissolution, 3 the master's request
    // to leave). The vote is the members' who are in the world: it carries
    // once each of them but the master said yes, at once when none is.
    Taken Dissolution(CServerHall& hall, CHallClient& c, uint8_t sub, Club* club, Member* self,
                      CPacketReader& body) {
        const std::string name = "61/" + std::to_string(sub);
        const uint8_t value = sub == 2 ? 0 : body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        hall.LogRequest(c, name, sub == 2 ? std::string() : std::to_string(value));
        if (!self || self->grade == kApplicant) {
            hall.Refuse(c, name, CHallRule::NoClubRank, c.name + " is no member of the club");
            return Taken::Yes;
        }
        if (sub == 12) {
            if (!(club->options & kVoteOption) || self->grade == kMaster || self->voted) return Taken::Yes;
            self->voted = true;
            Note(*club, c.name + " voted to dissolve the club.");
            CountVote(hall, *club);
            return Taken::Yes;
        }
        if (!IsMaster(hall, c, name, self, "dissolve the club or call off his requests")) return Taken::Yes;
        if (sub == 2) {
            if (!(club->options & kDissolutionOption)) {
                hall.Refuse(c, name, CHallRule::NoClubRank,
                            "the members have not voted to dissolve " + club->name);
                return Taken::Yes;
            }
            ToMembers(hall, *club, WriteClubRemoved(0, club->name));
            const uint8_t number = club->number;
            m_clubs.erase(number);
            return Taken::Yes;
        }
        if (sub == 11) {
            if (value != 1 || club->options != 0) return Taken::Yes;
            club->options = kVoteOption;
            for (Member& m : club->members) m.voted = false;
            Note(*club, c.name + " asked the members to dissolve the club.");
            CountVote(hall, *club);
            return Taken::Yes;
        }
        if (value == 3) {
            if (!self->leaving) return Taken::Yes;
            self->leaving = false;
            Note(*club, c.name + " stays in the club.");
            ToMembers(hall, *club, WriteClubMember(MemberMessage(hall, *club, *self)));
        } else if ((value == 1 && (club->options & kVoteOption)) ||
                   (value == 2 && (club->options & kDissolutionOption))) {
            club->options = 0;
            Note(*club, c.name + " called off the dissolution.");
            SendStanding(hall, *club);
        }
        return Taken::Yes;
    }
    void CountVote(CServerHall& hall, Club& club) {
        for (const Member& m : club.members)
            if (m.grade != kMaster && m.grade != kApplicant && Online(hall, m.name) && !m.voted) {
                SendStanding(hall, club);
                return;
            }
        club.options = kDissolutionOption;
        Note(club, "The members voted to dissolve the club.");
        SendStanding(hall, club);
    }
    // The club's information and its members, with the vote's marks, to each
    // member in the world.
    static void SendStanding(CServerHall& hall, const Club& club) {
        SendInfoToMembers(hall, club);
        ToMembers(hall, club, WriteClubMemberList(club.name, Records(hall, club)));
    }

    // 25/23 [u8 channel][text]: a line to the speaker's club, its channel its
    // number; another channel is refused.
    Taken ChatRequest(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        if (body.GetByte() != kChannelChat) return Taken::No;
        const uint8_t channel = body.GetByte();
        const std::string line = ReadText(body);
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "25/" + std::to_string(kChannelChat);
        hall.LogRequest(c, name, std::to_string(channel) + " " + line);
        auto it = m_clubs.find(channel);
        const Member* self = it == m_clubs.end() ? nullptr : FindMember(it->second, c.name);
        if (!self || self->grade == kApplicant) {
            hall.Refuse(c, name, CHallRule::NoClubRank,
                        c.name + " is no member of club " + std::to_string(channel));
            return Taken::Yes;
        }
        if (c.ready && !line.empty())
            ToMembers(hall, it->second, WriteChannelLine(kChannelChat, kChannelLine, c.name, line));
        return Taken::Yes;
    }

    // 61/1: [u8 b from version 191][text name][u16 min][u16 max][text
    // homepage][text introduction]; the founder of no club becomes the
    // master of a new club of a free number and a name no club has.
    Taken Found(CServerHall& hall, CHallClient& c, uint8_t option, CPacketReader& body) {
        if (c.version >= CLUB_MAKE_SECOND_BYTE_VERSION) body.GetByte();
        const std::string clubName = ReadText(body);
        const uint16_t low = body.GetWord(), high = body.GetWord();
        const std::string homepage = ReadText(body), introduction = ReadText(body);
        if (body.Failed()) return Taken::CutShort;
        const std::string levels = std::to_string(low) + "-" + std::to_string(high);
        hall.LogRequest(c, "61/1", std::to_string(option) + " " + clubName + " " + levels);
        if (RefuseMember(hall, c, "61/1")) return Taken::Yes;
        if (clubName.empty() || clubName.size() > kClubNameLimit) {
            hall.Refuse(c, "61/1", CHallRule::ClubName, "a club's name is 1-30 bytes");
            Tell(hall, c, "A club needs a name of 1 to 30 letters.");
            return Taken::Yes;
        }
        if (FindClub(clubName)) {
            hall.Refuse(c, "61/1", CHallRule::ClubName, clubName + " is another club's name");
            Tell(hall, c, "There is a club named " + clubName + " already.");
            return Taken::Yes;
        }
        if (low == 0 || low > high || high > kTopLevel) {
            hall.Refuse(c, "61/1", CHallRule::ClubLevels, "levels " + levels + " are not 1-255 in order");
            Tell(hall, c, "The levels of a club run from the lowest to the highest, 1 to 255.");
            return Taken::Yes;
        }
        uint8_t number = 1;
        while (number != 0 && m_clubs.count(number)) ++number;
        if (number == 0) {
            Tell(hall, c, "No more clubs can be founded.");
            return Taken::Yes;
        }
        Club& club = m_clubs[number];
        club.number = number;
        club.name = clubName;
        club.minLevel = low;
        club.maxLevel = high;
        club.homepage = homepage;
        club.introduction = introduction;
        Member master;
        master.name = c.name;
        master.grade = kMaster;
        master.resourceId = c.resourceId;
        master.applied = uint32_t(std::time(nullptr));
        club.members.push_back(master);
        Note(club, c.name + " founded the club.");
        hall.Send(c, WriteClubInfo(Info(club, kMaster)));
        hall.Send(c, WriteClubMemberList(club.name, Records(hall, club)));
        return Taken::Yes;
    }

    // Talking to a walker that founds or shows clubs: a player of no club is
    // offered the make window (67/1), or shown the walker's club to join
    // (67/16, mode 0).
    Taken TalkRequest(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint32_t npcId = body.GetDword();
        if (body.Failed()) return Taken::No;
        const bool makes = std::find(m_makeNpcs.begin(), m_makeNpcs.end(), npcId) != m_makeNpcs.end();
        const auto join = m_joinNpcs.find(npcId);
        if (!makes && join == m_joinNpcs.end()) return Taken::No;
        const std::string walker = hall.WalkerName(npcId);
        if (makes) {
            hall.LogRequest(c, "20", walker + " offers to found a club");
            if (!RefuseMember(hall, c, "20")) hall.Send(c, WriteClubMakeOffer(1, 0, c.version));
            return Taken::Yes;
        }
        const std::string number = std::to_string(join->second);
        hall.LogRequest(c, "20", walker + " shows club " + number);
        auto club = m_clubs.find(join->second);
        ShowToJoin(hall, c, "20", club == m_clubs.end() ? nullptr : &club->second, "number " + number);
        return Taken::Yes;
    }

    // The club's information in the join window, for a player of no club.
    void ShowToJoin(CServerHall& hall, CHallClient& c, const std::string& name, Club* club,
                    const std::string& asked) {
        if (!club) {
            RefuseNoClub(hall, c, name, asked);
            return;
        }
        if (!RefuseMember(hall, c, name)) hall.Send(c, WriteClubInfo(Info(*club, 0)));
    }

    // A member or applicant of a club founds and joins none: refused and told.
    bool RefuseMember(CServerHall& hall, CHallClient& c, const std::string& name) {
        const Club* own = ClubOf(c.name);
        if (!own) return false;
        hall.Refuse(c, name, CHallRule::InClub, c.name + " is in " + own->name + " already");
        Tell(hall, c, "You are in the club " + own->name + " already.");
        return true;
    }
    static void RefuseNoClub(CServerHall& hall, CHallClient& c, const std::string& name,
                             const std::string& asked) {
        hall.Refuse(c, name, CHallRule::NoSuchClub, "no club " + asked);
        Tell(hall, c, "There is no such club.");
    }
    static void Tell(CServerHall& hall, CHallClient& c, const std::string& text) {
        hall.Send(c, WriteChatLine(kClubsNoticeKind, 0, text));
    }

    bool IsStorageNpc(uint32_t npcId) const {
        return std::find(m_storageNpcs.begin(), m_storageNpcs.end(), npcId) != m_storageNpcs.end();
    }

    // The storage opens with its items, money and log; a player of no club
    // is told so.
    void OpenStorage(CServerHall& hall, CHallClient& c, Club* club, uint32_t npcId) {
        if (!club || FindMember(*club, c.name)->grade == kApplicant) {
            hall.Send(c, WriteClubStorageNotice("Only the members of a club keep things here."));
            return;
        }
        m_storageOpen[c.id] = npcId;
        hall.Send(c, WriteClubStorageOpen());
        for (const auto& [slot, item] : club->stored) hall.Send(c, StoredMessage(slot, item));
        hall.Send(c, WriteClubStorageMoney(club->money));
        hall.Send(c, WriteClubDatedLines(4, club->storageLog));
    }

    // 5 [u32 NPC][7][u8 kind] or [10], then the action: the storage of the
    // player's club through its storage NPC.
    Taken StorageRequest(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint32_t npcId = body.GetDword();
        const uint8_t function = body.GetByte();
        if (body.Failed() || (function != kStorageFunction && function != kOwnStorageFunction) ||
            !IsStorageNpc(npcId))
            return Taken::No;
        if (function == kStorageFunction) body.GetByte();
        const uint8_t action = body.GetByte();
        if (body.Failed()) return Taken::CutShort;
        // The request as a refusal names it, and as the log names it taken.
        const std::string request = "5/" + std::to_string(function) + "/" + std::to_string(action);
        const std::string name = request + " at NPC " + std::to_string(npcId);
        Club* club = ClubOf(c.name);
        Member* self = club ? FindMember(*club, c.name) : nullptr;
        if (action == 0 || action == 1) {
            hall.LogRequest(c, name, action == 0 ? "opens the storage" : "closes the storage");
            if (action == 0) OpenStorage(hall, c, club, npcId);
            if (action == 1) m_storageOpen.erase(c.id);
            return Taken::Yes;
        }
        if (!self || self->grade == kApplicant) {
            hall.Refuse(c, request, CHallRule::NoClubRank, c.name + " is no member of a club");
            hall.Send(c, WriteClubStorageNotice("Only the members of a club keep things here."));
            return Taken::Yes;
        }
        // Whatever moves in or out, or is set, goes through the storage its
        // window opened at this NPC, until it was closed.
        if (const auto open = m_storageOpen.find(c.id);
            open == m_storageOpen.end() || open->second != npcId) {
            hall.Refuse(c, request, CHallRule::NotOpen,
                        open == m_storageOpen.end()
                            ? "the club storage is not open"
                            : "the club storage is open at NPC " + std::to_string(open->second));
            return Taken::Yes;
        }
        switch (action) {
            case 4:
            case 5: {
                const uint8_t slot = body.GetByte();
                const uint16_t count = body.GetWord();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::to_string(slot) + " x" + std::to_string(count));
                if (action == 4)
                    PutIn(hall, c, *club, slot, count);
                else
                    TakeOut(hall, c, *club, *self, slot, count);
                return Taken::Yes;
            }
            case 6:
            case 7: {
                const uint32_t amount = body.GetDword();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, name, std::to_string(amount));
                MoveMoney(hall, c, *club, *self, action == 6, amount);
                return Taken::Yes;
            }
            case 8: {
                const uint8_t slot = body.GetByte(), everyMember = body.GetByte();
                const uint16_t limit = body.GetWord();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(
                    c, name,
                    std::to_string(slot) + " " + std::to_string(everyMember) + " " + std::to_string(limit));
                auto it = club->stored.find(slot);
                if (it == club->stored.end()) {
                    hall.Refuse(c, request, CHallRule::SlotEmpty,
                                "storage slot " + std::to_string(slot) + " holds nothing");
                    return Taken::Yes;
                }
                if (self->grade != kMaster && it->second.depositor != c.name) {
                    hall.Refuse(c, request, CHallRule::NoClubRank,
                                "only the master or the depositor sets who takes " + it->second.name);
                    return Taken::Yes;
                }
                it->second.everyMember = everyMember == 1;
                it->second.limit = it->second.everyMember ? kMasterOnly : limit;
                hall.Send(c, StoredMessage(slot, it->second));
                return Taken::Yes;
            }
            default:
                hall.LogRequest(c, name);
                return Taken::Yes;
        }
    }

    // A bag slot's items (all or some) into a free storage slot.
    void PutIn(CServerHall& hall, CHallClient& c, Club& club, uint8_t bagSlot, uint16_t count) {
        CHallBag& bag = m_bags->BagOf(c);
        if (!CheckBagSlot(hall, c, bag, "5/7/4", bagSlot, count)) {
            hall.Send(c, WriteClubStorageNotice("That cannot be put in."));
            return;
        }
        auto from = bag.find(bagSlot);
        const uint8_t slot = FreeStorageSlot(club);
        if (slot == 0) {
            hall.Send(c, WriteClubStorageNotice("That cannot be put in."));
            return;
        }
        Stored& item = club.stored[slot];
        item.itemId = from->second.itemId;
        item.name = from->second.name;
        item.count = count;
        item.depositor = c.name;
        from->second.count = uint16_t(from->second.count - count);
        if (from->second.count == 0) bag.erase(from);
        m_bags->SendSlot(hall, c, bagSlot);
        hall.Send(c, StoredMessage(slot, item));
        StorageNote(club, c.name + " put in " + Named(item, count) + ".");
        hall.Send(c, WriteClubDatedLines(4, club.storageLog));
    }

    // Some or all of a stored item into a free bag slot, for those its
    // grade limit lets take it.
    void TakeOut(CServerHall& hall, CHallClient& c, Club& club, const Member& self, uint8_t slot,
                 uint16_t count) {
        auto it = club.stored.find(slot);
        const int32_t bagSlot = m_bags->FreeSlot(c);
        const std::string where = "storage slot " + std::to_string(slot);
        const bool refused =
            it == club.stored.end()
                ? !hall.Refuse(c, "5/7/5", CHallRule::SlotEmpty, where + " holds nothing")
                : !CheckAmount(hall, c, "5/7/5", count, it->second.count, where) ||
                      (!MayTake(self, it->second) &&
                       !hall.Refuse(c, "5/7/5", CHallRule::NoClubRank,
                                    c.name + "'s grade may not take out " + it->second.name));
        if (refused || bagSlot < 0) {
            hall.Send(c, WriteClubStorageNotice("That cannot be taken out."));
            return;
        }
        Stored& item = it->second;
        m_bags->BagOf(c)[uint32_t(bagSlot)] = CHallBagItem{item.itemId, item.name, count};
        m_bags->SendSlot(hall, c, uint32_t(bagSlot));
        StorageNote(club, c.name + " took out " + Named(item, count) + ".");
        item.count = uint16_t(item.count - count);
        if (item.count == 0) {
            club.stored.erase(it);
            hall.Send(c, WriteClubStorageSlotEmptied(slot));
        } else {
            hall.Send(c, StoredMessage(slot, item));
        }
        hall.Send(c, WriteClubDatedLines(4, club.storageLog));
    }

    static bool MayTake(const Member& self, const Stored& item) {
        if (self.grade == kMaster || item.everyMember || item.depositor == self.name) return true;
        return item.limit != kMasterOnly && self.grade == kSubLeader;
    }

    // Money in (from the purse) or out (the master and sub-leaders only).
    void MoveMoney(CServerHall& hall, CHallClient& c, Club& club, Member& self, bool in, uint32_t amount) {
        const uint64_t purse = m_purse->MoneyOf(c);
        const uint64_t from = in ? purse : club.money, to = in ? club.money : purse;
        const std::string name = in ? "5/7/6" : "5/7/7";
        const bool refused = (!in && self.grade > kSubLeader &&
                              !hall.Refuse(c, name, CHallRule::NoClubRank,
                                           "only the master and sub-leaders take money out")) ||
                             !CheckAmount(hall, c, name, amount, from, in ? "the purse" : "the club's money");
        if (refused || to + amount > 0xFFFFFFFFu) {
            hall.Send(c, WriteClubStorageNotice("That sum cannot be moved."));
            return;
        }
        club.money = uint32_t(in ? club.money + amount : club.money - amount);
        m_purse->SetMoney(hall, c, uint32_t(in ? purse - amount : purse + amount));
        hall.Send(c, WriteClubStorageMoney(club.money));
        if (in && amount >= kGoldAPoint) Donate(hall, club, self, amount / kGoldAPoint);
        StorageNote(club, c.name + (in ? " put in " : " took out ") + std::to_string(amount) + " gold.");
        hall.Send(c, WriteClubDatedLines(4, club.storageLog));
    }

    // The donor's value and the club's points rise; every member online
    // sees both (the level stays: it is the club's own).
    static void Donate(CServerHall& hall, Club& club, Member& donor, uint32_t points) {
        donor.points = uint32_t(std::min<uint64_t>(uint64_t(donor.points) + points, 0xFFFFFFFFu));
        club.points = uint32_t(std::min<uint64_t>(uint64_t(club.points) + points, 0xFFFFFFFFu));
        ToMembers(hall, club, WriteClubMemberValues(donor.name, donor.points, club.points, club.level));
    }

    static std::vector<uint8_t> StoredMessage(uint8_t slot, const Stored& item) {
        CClubStoredItem m;
        m.slot = slot;
        m.itemId = item.itemId;
        m.name = item.name;
        m.count = item.count;
        m.depositor = item.depositor;
        m.everyMember = item.everyMember;
        m.gradeLimit = item.limit;
        m.b = slot;  // the order they came in
        return WriteClubStoredItem(m);
    }
    static uint8_t FreeStorageSlot(const Club& club) {
        for (unsigned slot = 1; slot <= 255; ++slot)
            if (!club.stored.count(uint8_t(slot))) return uint8_t(slot);
        return 0;
    }
    static std::string Named(const Stored& item, uint16_t count) {
        return item.name + " x" + std::to_string(count);
    }
    static void StorageNote(Club& club, const std::string& text) {
        club.storageLog.push_back(Dated(uint32_t(std::time(nullptr)), text));
        if (club.storageLog.size() > kStorageLogLines) club.storageLog.erase(club.storageLog.begin());
    }

    Club* FindClub(const std::string& name) {
        for (auto& [number, club] : m_clubs)
            if (club.name == name) return &club;
        return nullptr;
    }
    Club* ClubOf(const std::string& name) {
        for (auto& [number, club] : m_clubs)
            if (FindMember(club, name)) return &club;
        return nullptr;
    }
    static Member* FindMember(Club& club, const std::string& name) {
        for (Member& m : club.members)
            if (m.name == name) return &m;
        return nullptr;
    }
    static void Remove(Club& club, const std::string& name) {
        club.members.erase(std::remove_if(club.members.begin(), club.members.end(),
                                          [&](const Member& m) { return m.name == name; }),
                           club.members.end());
    }
    static void Note(Club& club, const std::string& text) {
        club.log.push_back(Dated(uint32_t(std::time(nullptr)), text));
        if (club.log.size() > 20) club.log.erase(club.log.begin());
    }

    static CClubInfoMsg Info(const Club& club, uint8_t grade) {
        CClubInfoMsg info;
        info.m_a = club.number;
        info.m_mode = grade;
        CopyRecordText(info.m_text1, club.name.c_str());
        // The second name is the master's: the fight club's manager offers
        // the club entry to him alone.
        for (const Member& m : club.members)
            if (m.grade == kMaster) {
                CopyRecordText(info.m_text2, m.name.c_str());
                break;
            }
        info.m_value1 = club.points;
        info.m_value4 = uint16_t(std::min<size_t>(club.members.size(), 0xFFFF));
        info.m_value5 = uint32_t(club.members.size());
        info.m_value6 = club.level;
        info.m_value7 = club.minLevel;
        info.m_value8 = club.maxLevel;
        CopyRecordText(info.m_text4, club.homepage.c_str());
        CopyRecordText(info.m_text5, club.introduction.c_str());
        info.m_value9 = kAllActions;
        info.m_value11 = club.options;
        info.m_value12 = club.emblem;
        return info;
    }

    // A member is online when his client stands in the field, or when he is
    // one of the players the server itself plays there.
    static bool Online(CServerHall& hall, const std::string& name) {
        const CHallClient* client = hall.FindClient(name);
        if (client && client->ready) return true;
        for (const CWorldLine* line : hall.World().LinesOf("player"))
            if (!line->args.empty() && line->args[0] == name) return true;
        return false;
    }

    static std::vector<CClubMemberRecord> Records(CServerHall& hall, const Club& club) {
        std::vector<CClubMemberRecord> records;
        for (const Member& m : club.members) {
            CClubMemberRecord r;
            CopyRecordText(r.m_firstName, m.name.c_str());
            CopyRecordText(r.m_secondName, m.nickname.c_str());
            r.m_a = m.grade;
            r.m_b = m.resourceId;
            r.m_k = m.level;
            r.m_d = m.applied;
            r.m_h = m.points;
            r.m_g = Flags(club, m);
            r.m_f = Online(hall, m.name) ? 1 : 0;
            // Where an online member stands: the world's one map.
            if (r.m_f) r.m_p = hall.World().stage;
            records.push_back(r);
        }
        return records;
    }

    static uint32_t Flags(const Club& club, const Member& m) {
        uint32_t flags = m.leaving ? kLeavingFlag : 0;
        if (m.grade == kMaster || m.grade == kSubLeader) flags |= club.rights;
        const bool handlesApplicants =
            m.grade == kMaster || (m.grade == kSubLeader && (club.rights & kApplicantsRight));
        if (m.newApplicants && handlesApplicants) flags |= kApplicantsFlag;
        if ((club.options & kVoteOption) && m.grade != kMaster && !m.voted) flags |= kVoteFlag;
        if (m.waiting) flags |= kWaitingFlag;
        if (m.newNotice) flags |= kNoticeFlag;
        return flags;
    }

    static CClubMemberMsg MemberMessage(CServerHall& hall, const Club& club, const Member& m) {
        CClubMemberMsg msg;
        CopyRecordText(msg.m_name, m.name.c_str());
        CopyRecordText(msg.m_secondName, m.nickname.c_str());
        msg.m_kind = m.grade;
        msg.m_a = m.resourceId;
        msg.m_b = m.level;
        msg.m_c = m.applied;
        msg.m_e = m.points;
        msg.m_flags = Flags(club, m);
        msg.m_g = Online(hall, m.name) ? 1 : 0;
        if (msg.m_g) msg.m_h = hall.World().stage;
        return msg;
    }

    // The applicant let in gets the club as a member does on entering: its
    // information (his grade, which ends his window's waiting) and its
    // members; the field sees his club over him.
    void LetIn(CServerHall& hall, const Club& club, const Member& m) {
        if (CHallClient* h = hall.FindClient(m.name); h && h->ready) {
            hall.Send(*h, WriteClubInfo(Info(club, m.grade)));
            hall.Send(*h, WriteClubMemberList(club.name, Records(hall, club)));
        }
        hall.ShowClubChange(m.name);
    }

    static void ToMembers(CServerHall& hall, const Club& club, const std::vector<uint8_t>& message) {
        for (const Member& m : club.members)
            if (CHallClient* client = hall.FindClient(m.name); client && client->ready)
                hall.Send(*client, message);
    }

    static void SendInfoToMembers(CServerHall& hall, const Club& club) {
        for (const Member& m : club.members)
            if (CHallClient* client = hall.FindClient(m.name); client && client->ready)
                hall.Send(*client, WriteClubInfo(Info(club, m.grade)));
    }

    IHallBags* m_bags;
    IHallPurse* m_purse;
    IHallNpcMenus* m_menus;
    std::map<uint8_t, Club> m_clubs;
    std::set<uint8_t> m_letInAtOnce;  // clubs of a "club-let-in" line
    std::vector<uint32_t> m_storageNpcs, m_makeNpcs;
    std::map<uint32_t, uint8_t> m_joinNpcs;  // the walker and the club it shows
    std::map<int, uint32_t> m_storageOpen;   // the NPC each client's open club storage was opened at
};

}  // namespace

std::unique_ptr<CHallFeature> MakeClubsFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus) {
    return std::make_unique<CClubsFeature>(bags, purse, menus);
}
