#include "tools/qmserver/hall_messenger.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/handlers/char_handlers.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/scene_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t REQUEST_CHAT_TO_NAME = 25, REQUEST_ONE_CHAT = 26, REQUEST_EMOTICON = 35,
                  REQUEST_ONE_CHAT_LIST = 47, REQUEST_MESSENGER = 55;
constexpr uint8_t ONE_TO_ONE = 19;
// 113 kind 19's sub-kinds: not reachable, the own line's echo, the partner's line.
constexpr uint8_t NOT_REACHABLE = 0, ECHO = 2, PARTNER_LINE = 3;

struct Buddy {
    std::string name;
    uint32_t resourceId = 0;
    uint8_t group = 0;
    bool bot = false;
};

// One player's messenger.
struct Book {
    std::map<uint8_t, std::string> groups;
    std::vector<Buddy> buddies;
    std::vector<std::string> refusals;
    uint8_t refuseAll = 0;
    std::vector<Buddy> askers;      // who asked to be a buddy and waits for the answer
    std::vector<Buddy> confirmers;  // who asked to have the list confirmed and waits
};

class CMessengerFeature : public CHallFeature {
public:
    std::vector<std::string> Keywords() const override {
        return {"group", "buddy", "buddy-asks", "buddy-confirms", "buddy-says"};
    }

    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        uint32_t value = 0;
        if (line.keyword == "buddy-asks" || line.keyword == "buddy-confirms") {
            if (line.args.size() != 2 || line.args[0].empty() || line.args[0].size() > 14 ||
                !ReadServerNumber(line.args[1], 0xFFFFFFFF, &value))
                *reason = line.keyword + ": a name of up to 14 bytes and a resource id";
            return reason->empty();
        }
        if (line.keyword == "buddy-says") {
            if (line.args.size() < 2 || line.args[0].size() > 16)
                *reason = "buddy-says: a name of up to 16 bytes and a line";
            return reason->empty();
        }
        if (line.keyword == "group") {
            if (line.args.size() < 2 || !ReadServerNumber(line.args[0], 9, &value))
                *reason = "group: an id 0-9 and a name";
            return reason->empty();
        }
        if (line.args.size() != 4 || !ReadServerNumber(line.args[0], 9, &value) ||
            !ReadServerNumber(line.args[2], 0xFFFFFFFF, &value) || line.args[1].size() > 16 ||
            (line.args[3] != "bot" && line.args[3] != "player"))
            *reason = "buddy: a group 0-9, a name of up to 16 bytes, a resource id and bot or player";
        return reason->empty();
    }

    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("group")) {
            uint32_t id = 0;
            ReadServerNumber(line->args[0], 9, &id);
            const size_t at = line->rest.find(line->args[1]);
            m_start.groups[uint8_t(id)] = line->rest.substr(at == std::string::npos ? 0 : at);
        }
        m_start.groups.emplace(uint8_t(0), "Buddies");
        for (const CWorldLine* line : hall.World().LinesOf("buddy")) {
            Buddy b;
            uint32_t v = 0;
            ReadServerNumber(line->args[0], 9, &v);
            b.group = uint8_t(v);
            b.name = line->args[1];
            ReadServerNumber(line->args[2], 0xFFFFFFFF, &v);
            b.resourceId = v;
            b.bot = line->args[3] == "bot";
            m_start.buddies.push_back(b);
        }
        m_askers = Askers(hall, "buddy-asks");
        m_confirmers = Askers(hall, "buddy-confirms");
        for (const CWorldLine* line : hall.World().LinesOf("buddy-says"))
            m_sayers.emplace_back(line->args[0], RestAfter(line->rest, 1));
    }

    // Each "buddy-asks" player asks a player whose map is ready, once, to be
    // a buddy (47/2); the answer is 55/3 or 55/4. Each "buddy-confirms"
    // player asks, once, to have the list confirmed (47/8, the first group
    // as its byte); the answer is 55/10 or 55/11. Each "buddy-says" player
    // says his line one-to-one, once (113 kind 19, the partner's line).
    void MapReady(CServerHall& hall, CHallClient& c) override {
        Book& book = BookOf(c);
        for (const Buddy& asker : m_askers)
            if (FirstTime(c, asker.name)) {
                book.askers.push_back(asker);
                hall.Log(c, asker.name + " asks to be a buddy");
                hall.Send(c, WriteMessengerEntry(2, asker.name, asker.name, asker.resourceId, 0));
            }
        for (const Buddy& confirmer : m_confirmers)
            if (FirstTime(c, "confirms " + confirmer.name)) {
                book.confirmers.push_back(confirmer);
                hall.Log(c, confirmer.name + " asks to have the buddy list confirmed");
                hall.Send(c, WriteMessengerChange(8, 0, confirmer.name, confirmer.name));
            }
        for (const auto& [name, line] : m_sayers)
            if (FirstTime(c, "says " + name)) {
                hall.Log(c, name + " says one-to-one: " + line);
                hall.Send(c, WriteChannelLine(ONE_TO_ONE, PARTNER_LINE, name, line));
            }
    }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        switch (code) {
            case REQUEST_MESSENGER:
                return Messenger(hall, c, body);
            case REQUEST_CHAT_TO_NAME:
                return OneToOne(hall, c, body);
            case REQUEST_ONE_CHAT:
                return Refusals(hall, c, body);
            case REQUEST_ONE_CHAT_LIST:
                hall.LogRequest(c, "47");
                hall.Send(c, NameList(c));
                return Taken::Yes;
            case REQUEST_EMOTICON: {
                const uint8_t number = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                hall.LogRequest(c, "35", std::to_string(number));
                // Everyone in the field sees it over the sender, the sender too.
                if (c.ready) hall.ToAll(WriteEmoticon(c.charId, number, 0));
                return Taken::Yes;
            }
            default:
                return Taken::No;
        }
    }

private:
    Book& BookOf(const CHallClient& c) { return m_books.try_emplace(c.account, m_start).first->second; }

    // A player buddy is online from his character's entry on, its map still
    // loading too: the client asks for the list as its field opens, and its
    // own entry is the character asking.
    bool IsOnline(CServerHall& hall, const Buddy& b) { return b.bot || hall.FindClient(b.name); }

    std::vector<uint8_t> BuddyList(CServerHall& hall, const CHallClient& c) {
        std::vector<MessengerListEntry> entries;
        for (const Buddy& b : BookOf(c).buddies) {
            MessengerListEntry e;
            e.state = IsOnline(hall, b) ? 1 : 0;
            e.memberName = b.name;
            e.charName = b.name;
            e.resourceId = b.resourceId;
            e.group = b.group;
            const auto& refusals = BookOf(c).refusals;
            e.listFlag = std::find(refusals.begin(), refusals.end(), b.name) != refusals.end();
            entries.push_back(e);
        }
        return WriteMessengerBuddies(entries);
    }

    std::vector<uint8_t> NameList(const CHallClient& c) {
        std::vector<std::pair<std::string, std::string>> names;
        for (const std::string& name : BookOf(c).refusals) names.emplace_back(name, name);
        return WriteNameList(BookOf(c).refuseAll, names);
    }

    Taken Messenger(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint8_t sub = body.GetByte();
        Book& book = BookOf(c);
        std::string name, charName;
        uint8_t byte = 0;
        switch (sub) {
            case 0:
            case 1:
                break;
            case 2:
            case 5:
            case 8:
            case 9:
                name = ReadText(body);
                byte = body.GetByte();
                break;
            case 6:
                byte = body.GetByte();
                name = ReadText(body);
                break;
            case 7:
                byte = body.GetByte();
                break;
            case 10:  // the answers to a confirmation request: member (and its byte)
                name = ReadText(body);
                byte = body.GetByte();
                break;
            case 11:
                name = ReadText(body);
                break;
            case 3:  // the answers to another player's buddy request: member, character
            case 4:
                name = ReadText(body);
                charName = ReadText(body);
                if (sub == 3) {
                    body.GetDword();
                    byte = body.GetByte();
                }
                break;
            default:
                return Taken::No;
        }
        if (body.Failed()) return Taken::CutShort;
        hall.LogRequest(c, "55/" + std::to_string(sub), charName.empty() ? name : name + " " + charName);
        switch (sub) {
            case 1: {
                std::vector<std::pair<uint8_t, std::string>> groups(book.groups.begin(), book.groups.end());
                hall.Send(c, WriteMessengerGroups(groups));
                hall.Send(c, BuddyList(hall, c));
                break;
            }
            case 0:
                hall.Send(c, BuddyList(hall, c));
                break;
            case 2: {
                CHallClient* other = hall.FindClient(name);
                const bool known = std::any_of(book.buddies.begin(), book.buddies.end(),
                                               [&](const Buddy& b) { return b.name == name; });
                if (!other || known || book.buddies.size() >= 100) break;
                book.buddies.push_back(Buddy{name, other->resourceId, 0, false});
                hall.Send(c, WriteMessengerEntry(3, name, name, other->resourceId, 0));
                break;
            }
            case 5: {
                auto it = std::find_if(book.buddies.begin(), book.buddies.end(),
                                       [&](const Buddy& b) { return b.name == name; });
                if (it == book.buddies.end()) break;
                book.buddies.erase(it);
                hall.Send(c, WriteMessengerChange(4, 0, name));
                break;
            }
            case 3:
            case 4: {
                // Only an asker's own request is answered, and once.
                auto it = std::find_if(book.askers.begin(), book.askers.end(),
                                       [&](const Buddy& b) { return b.name == name && b.name == charName; });
                if (it == book.askers.end()) break;
                const Buddy asker = *it;
                book.askers.erase(it);
                if (sub == 3) KeepAsBuddy(hall, c, asker, byte);
                break;
            }
            case 10:
            case 11: {
                // Likewise a confirmer's; an answer to no request is refused.
                auto it = std::find_if(book.confirmers.begin(), book.confirmers.end(),
                                       [&](const Buddy& b) { return b.name == name; });
                if (it == book.confirmers.end()) {
                    hall.Refuse(c, "55/" + std::to_string(sub), CHallRule::NothingThere,
                                name + " asked for no confirmation");
                    break;
                }
                const Buddy confirmer = *it;
                book.confirmers.erase(it);
                if (sub == 10) KeepAsBuddy(hall, c, confirmer, byte);
                break;
            }
            case 6:
                if (byte > 9 || name.empty()) break;
                book.groups[byte] = name;
                hall.Send(c, WriteMessengerChange(5, byte, name));
                break;
            case 7:
                if (byte == 0 || byte > 9 || !book.groups.erase(byte)) break;
                hall.Send(c, WriteMessengerChange(6, byte, ""));
                break;
            case 8:
                for (Buddy& b : book.buddies)
                    if (b.name == name && byte <= 9 && book.groups.count(byte)) {
                        b.group = byte;
                        hall.Send(c, WriteMessengerChange(7, byte, name));
                        break;
                    }
                break;
            default:
                break;
        }
        return Taken::Yes;
    }

    Taken OneToOne(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        if (body.GetByte() != ONE_TO_ONE) return Taken::No;
        const std::string name = ReadText(body);
        const std::string line = ReadText(body);
        if (body.Failed()) return Taken::CutShort;
        hall.LogRequest(c, "25/19", name + " " + line);
        if (!c.ready || line.empty()) return Taken::Yes;
        const Buddy* bot = nullptr;
        for (const Buddy& b : BookOf(c).buddies)
            if (b.bot && b.name == name) bot = &b;
        CHallClient* other = hall.FindClient(name);
        if (!bot && !(other && other->ready && other != &c)) {
            hall.Send(c, WriteChannelLine(ONE_TO_ONE, NOT_REACHABLE, name, ""));
            return Taken::Yes;
        }
        hall.Send(c, WriteChannelLine(ONE_TO_ONE, ECHO, name, line));
        if (bot)
            hall.Send(
                c, WriteChannelLine(ONE_TO_ONE, PARTNER_LINE, name,
                                    line == "+marks" ? std::string(STRAY_MARKS_LINE) : "You said: " + line));
        else
            hall.Send(*other, WriteChannelLine(ONE_TO_ONE, PARTNER_LINE, c.name, line));
        return Taken::Yes;
    }

    Taken Refusals(CServerHall& hall, CHallClient& c, CPacketReader& body) {
        const uint8_t sub = body.GetByte();
        Book& book = BookOf(c);
        std::string name;
        uint8_t byte = 0;
        if (sub == 0) {
            name = ReadText(body);
            byte = body.GetByte();
        } else if (sub == 1) {
            name = ReadText(body);
        } else if (sub == 2) {
            byte = body.GetByte();
        } else if (sub != 3) {
            return Taken::No;
        }
        if (body.Failed()) return Taken::CutShort;
        hall.LogRequest(c, "26/" + std::to_string(sub), name);
        if (sub == 0 && !name.empty() && book.refusals.size() < 100 &&
            std::find(book.refusals.begin(), book.refusals.end(), name) == book.refusals.end())
            book.refusals.push_back(name);
        if (sub == 1)
            book.refusals.erase(std::remove(book.refusals.begin(), book.refusals.end(), name),
                                book.refusals.end());
        if (sub == 2) book.refuseAll = byte != 0;
        if (sub == 3) book.refusals.clear();
        hall.Send(c, NameList(c));
        return Taken::Yes;
    }

    // The world's players of a keyword's lines (name, resource id), who ask.
    static std::vector<Buddy> Askers(CServerHall& hall, const char* keyword) {
        std::vector<Buddy> askers;
        for (const CWorldLine* line : hall.World().LinesOf(keyword)) {
            Buddy b;
            uint32_t v = 0;
            b.name = line->args[0];
            ReadServerNumber(line->args[1], 0xFFFFFFFF, &v);
            b.resourceId = v;
            b.bot = true;
            askers.push_back(b);
        }
        return askers;
    }

    // Whether the account has not been asked this yet (it is from now on).
    bool FirstTime(const CHallClient& c, const std::string& question) {
        std::vector<std::string>& asked = m_asked[c.account];
        if (std::find(asked.begin(), asked.end(), question) != asked.end()) return false;
        asked.push_back(question);
        return true;
    }

    // A yes puts the one who asked in the group (47/3), unless he is a buddy
    // already, the list is full or there is no such group.
    void KeepAsBuddy(CServerHall& hall, CHallClient& c, Buddy asker, uint8_t group) {
        Book& book = BookOf(c);
        const bool known = std::any_of(book.buddies.begin(), book.buddies.end(),
                                       [&](const Buddy& b) { return b.name == asker.name; });
        if (known || book.buddies.size() >= 100 || !book.groups.count(group)) return;
        asker.group = group;
        book.buddies.push_back(asker);
        hall.Send(c, WriteMessengerEntry(3, asker.name, asker.name, asker.resourceId, group));
    }

    Book m_start;
    std::vector<Buddy> m_askers;      // the world's "buddy-asks" players
    std::vector<Buddy> m_confirmers;  // the world's "buddy-confirms" players
    // The world's "buddy-says" players and their lines.
    std::vector<std::pair<std::string, std::string>> m_sayers;
    // The messenger is the account's (a buddy is named by its member name,
    // whichever character is on): kept across log-ins while the server runs.
    std::map<std::string, std::vector<std::string>> m_asked;  // by account: who has asked
    std::map<std::string, Book> m_books;                      // by account
};

}  // namespace

std::unique_ptr<CHallFeature> MakeMessengerFeature() {
    return std::make_unique<CMessengerFeature>();
}
