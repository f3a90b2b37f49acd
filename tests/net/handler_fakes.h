// Recording receivers for the server-message handlers: the game world's
// hooks, the window services and the message boxes. Each keeps what it was
// given and can be switched between present and absent; Describe() gives a
// text of everything received, for comparing a state before and after.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "core/message.h"
#include "data/game_hooks.h"
#include "net/handlers/server_windows.h"

namespace nettest {

// Handler calls end up as entries in vectors, appended in the order they come, so a test can run a
// handler and then compare the lists or the Describe() text. In the world, records passed by
// unique_ptr go through Keep, which takes them over, while records passed by reference leave just
// their id and are shown to m_onHand during the call. Switching off m_receivers or m_hasMap makes
// the hooks that check them refuse before anything is logged. The windows class holds CMsgObjects
// by name, so posted messages wait in their ports to be read back, and the boxes class turns what
// is shown into prefixed strings.
class RecordingWorld : public IGameWorldHooks {
public:
    // The character manager, event manager and sound manager exist.
    bool m_receivers = true;
    bool m_hasMap = true;
    // Counts only while m_hasMap is also true; HandleMapMessage looks at m_hasMap alone.
    bool m_hasMapData = true;
    // TileToScreen: a tile's screen point is (x * m_tileScale, y * m_tileScale).
    int32_t m_tileScale = 1;

    struct Delivery {
        std::string how;  // "post", "port", "hand", "event", "map"
        uint32_t id;
        int32_t delay;
    };
    // Holds kept and handed-over records alike, so its indexes need not match those of m_records:
    // a post, a hand and a post give three deliveries but two records.
    std::vector<Delivery> m_deliveries;
    std::vector<std::unique_ptr<CMsgPayload>> m_records;  // posted ones, in order
    // An entry has at least the code byte, which Describe() relies on when it reads m[0] and
    // subtracts 1 from the size.
    std::vector<std::vector<uint8_t>> m_parsed;           // code first
    std::vector<std::string> m_sounds;
    std::vector<uint32_t> m_fieldValues;
    // Characters whose state events apply, and the events asked for
    // ("id/kind/value/extra", with "absent" appended when it was refused).
    std::set<uint32_t> m_presentChars;
    std::vector<std::string> m_stateEvents;
    // Sees each record handed over or given to the map, while it lives.
    std::function<void(const CMsgPayload&)> m_onHand;

    bool HasMap() override { return m_hasMap; }
    bool HasMapData() override { return m_hasMap && m_hasMapData; }
    // The reference is good only for the length of the call, so a test that wants more than the id
    // must look at the record from m_onHand.
    bool HandleMapMessage(const CMsgPayload& msg) override {
        if (!m_hasMap) return false;
        m_deliveries.push_back({"map", msg.m_id, 0});
        if (m_onHand) m_onHand(msg);
        return true;
    }
    void SetFieldValue(uint32_t value) override { m_fieldValues.push_back(value); }
    // At the default scale of 1 tile and screen points are equal; a test that must tell them apart
    // sets another scale, such as 32, where tile (3, 4) becomes (96, 128).
    std::pair<int32_t, int32_t> TileToScreen(int32_t x, int32_t y) override {
        return {x * m_tileScale, y * m_tileScale};
    }
    bool PostCharRecord(std::unique_ptr<CMsgPayload> record, int32_t delay) override {
        return Keep("post", std::move(record), delay);
    }
    bool PostCharPortRecord(std::unique_ptr<CMsgPayload> record) override {
        return Keep("port", std::move(record), 0);
    }
    bool HandleCharRecord(const CMsgPayload& record) override {
        if (!m_receivers) return false;
        m_deliveries.push_back({"hand", record.m_id, 0});
        if (m_onHand) m_onHand(record);
        return true;
    }
    // A null body leaves the code alone in the entry. Code 7 with the body {1, 2} is kept as {7,
    // 1, 2} and described as "parse:7+2".
    bool ParseCharMessage(uint8_t code, const uint8_t* body, size_t length) override {
        if (!m_receivers) return false;
        std::vector<uint8_t> message{code};
        if (body) message.insert(message.end(), body, body + length);
        m_parsed.push_back(message);
        return true;
    }
    bool PostEventRecord(std::unique_ptr<CMsgPayload> record, int32_t delay) override {
        return Keep("event", std::move(record), delay);
    }
    bool HasSoundMgr() override { return m_receivers; }
    // Logs whatever m_receivers says, so a sound played without heeding HasSoundMgr() still shows
    // up. Sound 5 at (10, 20) is kept as "5@10,20".
    void PlaySoundEffect(uint16_t id, int32_t x, int32_t y) override {
        m_sounds.push_back(std::to_string(id) + "@" + std::to_string(x) + "," + std::to_string(y));
    }

    // The party lists made for the session log what they are given here.
    std::vector<std::string> m_party;
    std::map<uint32_t, std::string> m_names;  // characters in view
    std::set<uint32_t> m_comboReady;          // characters that take a combo at once
    std::vector<std::string> m_calls;

    // The caller owns the list, but the list writes into m_party by reference, so this world must
    // outlive it. The log stays after the list is gone, and a second list adds to the same log.
    std::unique_ptr<IPartyList> MakePartyList() override {
        if (!m_receivers) return nullptr;
        m_calls.push_back("party made");
        return std::make_unique<Party>(m_party);
    }
    // When the name is not found, the caller's buffer is left untouched.
    bool GetCharName(uint32_t id, char* name, size_t capacity) override {
        auto it = m_names.find(id);
        if (!m_receivers || it == m_names.end()) return false;
        CopyRecordText(name, capacity, it->second.c_str());
        return true;
    }
    // A refused combo leaves no entry, so a test sees the refusal only through what the handler
    // does next.
    bool HandOverCombo(uint32_t id, uint16_t b, uint16_t c) override {
        if (!m_receivers || !m_comboReady.count(id)) return false;
        m_calls.push_back("combo " + std::to_string(id) + " " + std::to_string(b) + " " + std::to_string(c));
        return true;
    }
    void PlayTableSound(const char* text, uint8_t value) override {
        if (m_receivers) m_calls.push_back(std::string("table sound ") + text + " " + std::to_string(value));
    }

    // An event for a character not in m_presentChars is still logged: id 7, kind 2, value 30,
    // extra 0 gives "7/2/30/0 absent". Without receivers nothing is logged.
    bool CharStateEvent(uint32_t id, uint8_t kind, uint32_t value, uint16_t extra) override {
        if (!m_receivers) return false;
        const bool present = m_presentChars.count(id) != 0;
        m_stateEvents.push_back(std::to_string(id) + "/" + std::to_string(kind) + "/" +
                                std::to_string(value) + "/" + std::to_string(extra) +
                                (present ? "" : " absent"));
        return present;
    }

    // Entries are grouped by list, so the text shows the order within a list but not between two
    // lists. Of a kept record it gives the id and delay; differences in other fields must be
    // checked through m_records.
    std::string Describe() const {
        std::ostringstream out;
        for (const Delivery& d : m_deliveries) out << d.how << ":" << d.id << "/" << d.delay << " ";
        // The cast to int makes the code print as a number; a uint8_t would be streamed as a
        // character.
        for (const auto& m : m_parsed) out << "parse:" << int(m[0]) << "+" << m.size() - 1 << " ";
        for (const auto& s : m_sounds) out << "sound:" << s << " ";
        for (uint32_t v : m_fieldValues) out << "field:" << v << " ";
        for (const auto& e : m_stateEvents) out << "state:" << e << " ";
        for (const auto& c : m_calls) out << c << "; ";
        for (const auto& p : m_party) out << "party:" << p << "; ";
        return out.str();
    }

private:
    // Keeps no membership of its own: an update or removal of a name that was never added is
    // logged like any other.
    class Party : public IPartyList {
    public:
        explicit Party(std::vector<std::string>& log) : m_log(log) {}
        void SetTeam(const char* name, uint8_t mode) override {
            m_log.push_back(std::string("team ") + name + " " + std::to_string(mode));
        }
        void AddOrUpdateMember(const CPartyMember& m) override { m_log.push_back("add " + Member(m)); }
        void UpdateMember(const CPartyMember& m) override { m_log.push_back("update " + Member(m)); }
        void RemoveMember(const char* name) override { m_log.push_back(std::string("remove ") + name); }
        void PromoteMember(const char* name) override { m_log.push_back(std::string("promote ") + name); }

    private:
        static std::string Member(const CPartyMember& m) {
            return std::string(m.m_name) + " " + std::to_string(m.m_value) +
                   (m.IsFlagged() ? " flagged" : "");
        }
        std::vector<std::string>& m_log;
    };

    // Takes ownership even when it refuses: the record is then destroyed on return. The delivery
    // is written first because the id must be read before the move empties the pointer.
    bool Keep(const char* how, std::unique_ptr<CMsgPayload> record, int32_t delay) {
        if (!m_receivers || !record) return false;
        m_deliveries.push_back({how, record->m_id, delay});
        m_records.push_back(std::move(record));
        return true;
    }
};

// Windows are plain message objects: what the handlers post lands in their ports.
class RecordingWindows : public IServerWindows {
public:
    // Makes a window with the identifier; windows not made are not found.
    CMsgObject& Add(const std::string& name) {
        // The lookup creates an empty slot for a new name, which the next line fills. Adding a
        // name again returns the same object with its waiting messages, and references stay valid
        // as the map grows because the objects live on the heap.
        auto& slot = m_windows[name];
        if (!slot) slot = std::make_unique<CMsgObject>();
        return *slot;
    }
    // A null name is looked up as the empty name.
    CMsgObject* FindWindowByName(const char* name) override {
        auto it = m_windows.find(name ? name : "");
        return it == m_windows.end() ? nullptr : it->second.get();
    }
    CMsgPort* GetManagerPort() override { return &m_managerPort; }
    void PostToAllWindows(uint32_t eventId) override { m_toAll.push_back(eventId); }
    // A top-level window wins over a child of the same name. Children are found here alone, so
    // showing, hiding or centring one by name fails.
    CMsgObject* FindAnyWindowByName(const char* name) override {
        if (CMsgObject* window = FindWindowByName(name)) return window;
        auto it = m_children.find(name ? name : "");
        return it == m_children.end() ? nullptr : it->second.get();
    }
    // The window must exist as well; a name merely listed in m_visible does not count.
    bool IsWindowVisible(const char* name) override {
        return FindWindowByName(name) && m_visible.count(name);
    }
    // Did() must come first: for an unknown window it returns false and the && stops, leaving both
    // the log and m_visible unchanged.
    bool ShowWindow(const char* name) override { return Did("show", name) && Visible(name, true); }
    bool HideWindow(const char* name) override { return Did("hide", name) && Visible(name, false); }
    bool OpenWindow(const char* name) override { return Did("open", name) && Visible(name, true); }
    bool CenterWindow(const char* name) override { return Did("centre", name); }
    // Succeeds only for a name in m_classes that has no window yet, so a second creation of the
    // same name fails and logs nothing.
    bool CreateWindow(const char* name, bool hidden) override {
        if (!name || !m_classes.count(name) || FindWindowByName(name)) return false;
        Add(name);
        m_calls.push_back(std::string(hidden ? "make hidden " : "make ") + name);
        if (!hidden) m_visible.insert(name);
        return true;
    }

    // The record ids waiting in a window's port (oldest first).
    std::vector<uint32_t> Waiting(const std::string& name) {
        std::vector<uint32_t> ids;
        // Walks the port without removing anything, so it can be called repeatedly. An unknown
        // window gives an empty list, just like an empty port. The cast requires every node in the
        // port to be a CMsg.
        if (CMsgObject* window = FindWindowByName(name.c_str()))
            for (CListNode* n = window->GetPort()->Messages().First();
                 n != window->GetPort()->Messages().End(); n = n->Next())
                ids.push_back(static_cast<CMsg*>(n)->m_eventId);
        return ids;
    }
    // Windows come out sorted by name, whatever order they were made in. Child windows are not
    // included.
    std::string Describe() {
        std::ostringstream out;
        for (const auto& [name, window] : m_windows) {
            out << name << ":";
            for (uint32_t id : Waiting(name)) out << id << ",";
            out << " ";
        }
        // Only the number of the manager's messages appears here; WaitingAtManager() gives their
        // ids.
        out << "manager:" << m_managerPort.Count() << " all:";
        for (uint32_t id : m_toAll) out << id << ",";
        for (const std::string& call : m_calls) out << " " << call << ";";
        out << " visible:";
        for (const std::string& name : m_visible) out << name << ",";
        return out.str();
    }
    // The record ids waiting in the window manager's port (oldest first).
    std::vector<uint32_t> WaitingAtManager() {
        std::vector<uint32_t> ids;
        for (CListNode* n = m_managerPort.Messages().First(); n != m_managerPort.Messages().End();
             n = n->Next())
            ids.push_back(static_cast<CMsg*>(n)->m_eventId);
        return ids;
    }

    std::map<std::string, std::unique_ptr<CMsgObject>> m_windows;
    // Child windows (found only among all windows).
    std::map<std::string, std::unique_ptr<CMsgObject>> m_children;
    std::set<std::string> m_visible;
    // Identifiers with a registered window class.
    std::set<std::string> m_classes;
    std::vector<std::string> m_calls;
    // Handed out by address through GetManagerPort(), so this object must outlive whoever keeps
    // that pointer.
    CMsgPort m_managerPort;
    std::vector<uint32_t> m_toAll;

private:
    // Returns true in both cases so that it can end the && chains above, whose result then says
    // whether the window was found.
    bool Visible(const char* name, bool visible) {
        if (visible)
            m_visible.insert(name);
        else
            m_visible.erase(name);
        return true;
    }
    bool Did(const char* what, const char* name) {
        if (!FindWindowByName(name)) return false;
        m_calls.push_back(std::string(what) + " " + name);
        return true;
    }
};

// No answer is ever given back to the handler, since the calls return nothing; a test that needs
// the user's reply has to supply it by other means.
class RecordingBoxes : public IServerMessageBoxes {
public:
    void ShowNotice(const char* text) override { m_shown.push_back(std::string("notice:") + text); }
    // The bar stays even when the address is empty, so a question "Run?" without a page is kept as
    // "ask:Run?|".
    void AskToOpenPage(const char* text, const char* address) override {
        m_shown.push_back(std::string("ask:") + text + "|" + address);
    }
    void ShowKeptNotice(const char* text) override { m_shown.push_back(std::string("kept:") + text); }
    void ShowAutoHideNotice(const char* text) override { m_shown.push_back(std::string("hiding:") + text); }
    void AskServer(uint32_t id, const char* text, const char* ok, const char* cancel) override {
        m_shown.push_back("server:" + std::to_string(id) + "|" + text + "|" + ok + "|" + cancel);
    }
    // While the name is in m_open, a further notice is dropped even if its text differs. Nothing
    // in this class removes a name, so a test erases it from m_open to act out the box being
    // closed.
    void ShowNamedNotice(const char* name, const char* text) override {
        if (m_open.count(name)) return;
        m_open.insert(name);
        m_shown.push_back(std::string("named:") + name + "|" + text);
    }
    // Boxes of a name that are open.
    std::set<std::string> m_open;
    // A space follows each entry, the last one included, so an expected text must end in a space
    // unless nothing was shown.
    std::string Describe() const {
        std::string out;
        for (const auto& s : m_shown) out += s + " ";
        return out;
    }
    std::vector<std::string> m_shown;
};

}  // namespace nettest
