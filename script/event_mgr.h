// CEventMgr (g_pEventMgr): holds at most one current event, starts events
// when the server orders it (message 101), a command asks for it or a scene
// does, runs the current event's function each frame, locks the player's
// controls while it runs and tells the server how it ended (request 108).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object_mgr.h"
#include "script/event_script.h"

class CChar;

// What the manager sends to the server; the running program's goes through
// the game session. A setting of the manager, not a seam.
class IEventRequests {
public:
    virtual ~IEventRequests() = default;
    virtual bool IsConnected() = 0;
    virtual void SendEventState(uint8_t kind, uint32_t eventValue, uint32_t function,
                                const std::vector<uint8_t>& pairs) = 0;
    virtual void SendEventSelection(uint32_t value1, uint32_t value2, const uint8_t* record,
                                    size_t length) = 0;
};

// The game session's requests.
IEventRequests& SessionEventRequests();

class CEventMgr : public CObjectMgr {
public:
    CEventMgr();
    ~CEventMgr() override;

    // Deletes the current event without report and empties the lists.
    bool Release() override;

    void SetRequests(IEventRequests* requests) { m_pRequests = requests; }
    IEventRequests& Requests() { return m_pRequests ? *m_pRequests : SessionEventRequests(); }

    // ---- Queries ----
    bool IsVisualEventRunning() const;
    bool IsFieldScriptRunning() const;
    bool IsScreenBusy() const;
    bool IsEventActive() const { return m_eventActive != 0; }
    bool IsControlLocked() const { return m_controlLock != 0; }
    bool IsHideSet() const { return m_hide != 0; }
    CEventScript* GetEvent() const { return m_pEvent.get(); }

    // ---- Control ----
    void SetEventActive(bool on) { m_eventActive = on; }
    void SetControlLock(bool on);
    void SetHide(bool on) { m_hide = on; }
    void RequestFieldScript(uint32_t number, const char* function);
    void RequestVisualEvent(uint32_t number, const char* function);
    bool StartFieldScript(const char* file, const char* function);
    bool StartVisualEvent(const char* file, const char* function);
    void StopEvent(bool report);
    // Drops what was asked for and has not started yet: the pending start
    // request, the server's queued orders and choice records. The game
    // screen left, they belong to a field that is gone.
    void ForgetOrders();
    void HandleSkipKey();

    // Queues a server record (101 order, 102 choice block); false when the
    // queue is full.
    bool PostRecord(std::unique_ptr<CMsgPayload> record, int32_t delay);
    void ProcessQueuedMessages();

    // ---- Per frame ----
    bool Update();
    bool Draw();
    void QueueEventObjects();

    // ---- Reports and choices ----
    void AddReport(uint32_t selection, int32_t code);
    std::vector<EventChoiceRecord>& ChoiceRecords() { return m_choices; }
    uint32_t EventValue() const { return m_eventValue; }
    uint32_t FunctionIndex() const { return m_functionIndex; }
    // The function has ended: report, flags, lead character, event deleted.
    void EndFunction();

    // ---- The visual-event lead character (owned) ----
    // Null once it has gone: a lead standing among the field's characters
    // goes with them when the field lets them all go (a map change, the game
    // screen left) while the event runs.
    CChar* GetLeadChar() const;
    // The lead and the id the player had before the event took him over.
    void SetLeadChar(CChar* character, uint32_t playerId = 0);
    uint32_t GetLeadPlayerId() const { return m_leadPlayerId; }
    void DeleteLeadChar();

    // The music volume the event commands set (0-127); every event starts
    // at full volume, whatever the one before it left.
    int32_t GetMusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(int32_t volume) { m_musicVolume = volume; }

private:
    bool StartEvent(uint8_t kind, const char* file, const char* function);
    bool HandleOrder(CMsg* msg);
    // Stops and deletes the current event. A visual event's lead is
    // deleted with it, unless the next event is a visual event that plays
    // on with it (keepLead): then it only leaves the stage.
    void DropEvent(bool report, bool keepLead = false);

    IEventRequests* m_pRequests = nullptr;
    std::unique_ptr<CEventScript> m_pEvent;
    bool m_pending = false;
    uint8_t m_pendingKind = 0;
    std::string m_pendingFile, m_pendingFunction;
    std::vector<uint8_t> m_table1First, m_table1Second, m_table2First, m_table2Second;
    uint32_t m_eventValue = 0, m_functionIndex = 0;
    std::vector<uint8_t> m_reports;  // byte pairs
    std::vector<EventChoiceRecord> m_choices;
    uint8_t m_eventActive = 0, m_controlLock = 0, m_hide = 0;
    CWeakRef m_lead;
    uint32_t m_leadPlayerId = 0;
    int32_t m_musicVolume = 127;
};

extern CEventMgr* g_pEventMgr;

// LoadEventFile: "%4d.EVT" of the number (a number other than the current
// map's shows (16, 22) and starts anyway); LoadVetFile: "%4d.VET".
bool LoadEventFile(uint32_t number, const char* function);
bool LoadVetFile(uint32_t number, const char* function);
// "0012.EVT" for 12.
std::string EventFileName(uint32_t number, bool visual);

// The character of the id and kind an event met: the visual event's lead or
// one on the field; null once it has gone.
CChar* FindEventChar(uint32_t id, uint16_t kind);
