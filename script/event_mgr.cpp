/*
 * Runs one scripted event at a time and ties it to the server, the player's controls and the
 * screen. A start reaches StartEvent from a queued server order, from a request stored by a
 * command, or from a direct call. Update takes the queue first, then the stored request, then one
 * step of the running function; a function that finishes goes to EndFunction, one that is lost
 * goes to StopEvent. The event value and function index of the last order are kept because the end
 * report sends them back, together with the pairs gathered by AddReport.
 */
#include "script/event_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/render_queue.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/input_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/data_file_read.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/event_records.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "script/event_commands.h"
#include "script/event_selection_window.h"
#include "script/event_services.h"
#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_events.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"
#include "world/map/speech_data.h"
#include "world/map/stage_data.h"

CEventMgr* g_pEventMgr = nullptr;

namespace {

// Orders and choice blocks that wait at most (one frame's worth of server
// traffic many times over).
constexpr size_t kMaxQueued = 256;

class SessionRequests : public IEventRequests {
public:
    bool IsConnected() override { return IsServerConnected(); }
    void SendEventState(uint8_t kind, uint32_t eventValue, uint32_t function,
                        const std::vector<uint8_t>& pairs) override {
        // The vector holds two bytes for each report and the session wants the number of pairs: 6
        // bytes are 3 pairs.
        GameSession().SendEventState(kind, eventValue, function, pairs.data(), pairs.size() / 2);
    }
    void SendEventSelection(uint32_t value1, uint32_t value2, const uint8_t* record, size_t length) override {
        GameSession().SendEventSelection(value1, value2, record, length);
    }
};

int32_t CurrentMapNumber() {
    // Without a map the number is -1. LoadEventSpeech takes that as no speech, and HandleOrder
    // raises it to 0 before casting to unsigned.
    return g_pMap ? g_pMap->GetStageNumber() : -1;
}

std::string EventPath(bool visual, const std::string& file) {
    return g_config.m_folders[visual ? FOLDER_VISUALEVENT : FOLDER_FIELDSCRIPT] + "\\" + file;
}

// The speech texts of the number; null (after (16, 18)) when there is no file.
std::unique_ptr<CSpeechData> LoadEventSpeech(int32_t number) {
    auto speech = std::make_unique<CSpeechData>();
    speech->Create();
    // These numbers have no speech file. The empty object lets the event start, whereas null would
    // make StartEvent refuse it.
    if (number == 10000 || number < 0) return speech;
    std::vector<uint8_t> bytes;
    const std::string path = SpeechFilePath(number);
    if (ReadDataFileIfPresent(path, bytes, SPEECH_MAX_FILE_BYTES) != DataFileRead::Read ||
        !speech->LoadBytes(bytes.data(), bytes.size(), path.c_str(), LoadSpeechSubstitutions())) {
        ReportEventError(18, {path});
        return nullptr;
    }
    return speech;
}

}  // namespace

IEventRequests& SessionEventRequests() {
    // Built on the first call and kept until the program ends, so the reference handed out by
    // Requests() stays valid.
    static SessionRequests requests;
    return requests;
}

std::string EventFileName(uint32_t number, bool visual) {
    char name[32];
    // The remainder keeps at most five digits, and shorter numbers are padded to four: 12 becomes
    // "  12" and then "0012", while 100012 also gives "0012".
    std::snprintf(name, sizeof name, "%4u", number % 100000);
    SpacesToZeros(name);
    return std::string(name) + (visual ? ".VET" : ".EVT");
}

bool LoadEventFile(uint32_t number, const char* function) {
    const int32_t current = CurrentMapNumber();
    // Compared in 64 bits, because as 32-bit values the number 4294967295 would equal the -1 of a
    // missing map. A mismatch is only reported.
    if (int64_t(number) != current) ReportEventError(22, {int(current), unsigned(number)});
    return g_pEventMgr && g_pEventMgr->StartFieldScript(EventFileName(number, false).c_str(), function);
}

bool LoadVetFile(uint32_t number, const char* function) {
    return g_pEventMgr && g_pEventMgr->StartVisualEvent(EventFileName(number, true).c_str(), function);
}

CEventMgr::CEventMgr() = default;

CEventMgr::~CEventMgr() {
    // A virtual call in a destructor reaches this class's own version; the qualified name says so.
    CEventMgr::Release();
}

bool CEventMgr::Release() {
    if (m_pEvent) {
        m_pEvent->StopFunction();
        m_pEvent.reset();
    }
    DeleteLeadChar();
    m_hide = 0;
    m_reports.clear();
    m_choices.clear();
    m_table1First.clear();
    m_table1Second.clear();
    m_table2First.clear();
    m_table2Second.clear();
    if (GetMsgQueue()) GetMsgQueue()->Queue().Clear();
    return true;
}

bool CEventMgr::IsVisualEventRunning() const {
    // An index of -1 means that no function runs, so an event that is loaded but idle counts
    // neither as a visual event nor as a field script.
    return m_pEvent && m_pEvent->RunningIndex() != -1 && m_pEvent->IsVisual();
}

bool CEventMgr::IsFieldScriptRunning() const {
    return m_pEvent && m_pEvent->RunningIndex() != -1 && !m_pEvent->IsVisual();
}

bool CEventMgr::IsScreenBusy() const {
    // An open movie is enough. Without an effects object there are no fades to wait for.
    if (OpenEventMovies() > 0) return true;
    IEventEffects* effects = GetEventEffects();
    return effects && (!effects->IsFinished(EVENT_FADE_1) || !effects->IsFinished(EVENT_FADE_2));
}

void CEventMgr::SetControlLock(bool on) {
    m_controlLock = on;
    // Only switching the lock on touches the windows. Switching it off does not make active again
    // those that were deactivated here.
    if (!on || !g_pWindowMgr) return;
    for (CObjectMgr::ChildNode* n = g_pWindowMgr->Children().First(); n != g_pWindowMgr->Children().End();
         n = n->m_pNext)
        if (auto* window = dynamic_cast<CBaseWindow*>(n->m_pData); window && window->IsActiveFlag())
            window->SetActive(false, false);
}

// There is a single slot shared with RequestVisualEvent: of several requests made before the next
// Update, the last one wins.
void CEventMgr::RequestFieldScript(uint32_t number, const char* function) {
    m_pending = true;
    m_pendingKind = EVENT_FIELD_SCRIPT;
    m_pendingFile = EventFileName(number, false);
    m_pendingFunction = function ? function : "";
}

void CEventMgr::RequestVisualEvent(uint32_t number, const char* function) {
    m_pending = true;
    m_pendingKind = EVENT_VISUAL;
    m_pendingFile = EventFileName(number, true);
    m_pendingFunction = function ? function : "";
}

bool CEventMgr::StartFieldScript(const char* file, const char* function) {
    return StartEvent(EVENT_FIELD_SCRIPT, file, function);
}

bool CEventMgr::StartVisualEvent(const char* file, const char* function) {
    return StartEvent(EVENT_VISUAL, file, function);
}

// Starts a function of the file, either by restarting the loaded event when kind and file match or
// by dropping the current event and loading anew. The old event goes before the new files are
// read, so a failed load leaves no event at all. True means the function is running.
bool CEventMgr::StartEvent(uint8_t kind, const char* file, const char* function) {
    m_musicVolume = 127;
    const bool visual = kind == EVENT_VISUAL;
    std::string name = function ? function : "";
    // Only a visual event gets the default name here. A field script without a name passes the
    // empty text on when it is loaded, and uses "StartEvent" when it is restarted.
    if (visual && name.empty()) name = "StartEvent";
    // A restart keeps the loaded files and the reports gathered so far. Server orders do not come
    // this way, because HandleOrder has already dropped the current event.
    if (m_pEvent && m_pEvent->GetKind() == kind && std::strcmp(m_pEvent->GetFileName(), file) == 0) {
        m_pEvent->StopFunction();
        m_pEvent->ResetForRestart();
        if (m_pEvent->StartFunction(name.empty() ? "StartEvent" : name)) return true;
        // Nothing of the event runs any more: it ends and frees the player.
        StopEvent(true);
        return false;
    }
    // Noted before DropEvent empties m_pEvent; the failure branch below needs it to decide whether
    // to free the player.
    const bool replacing = m_pEvent != nullptr;
    DropEvent(false, visual);
    // The answers of an event that was stopped or replaced are its own: its
    // pairs never go out with this one's end report, and a record of its
    // that came late answers none of this one's questions.
    m_reports.clear();
    m_choices.clear();
    auto event = std::make_unique<CEventScript>();
    std::unique_ptr<CStageData> stage;
    int32_t speechNumber = CurrentMapNumber();
    // The number comes from the first four characters of the file name: "0012.VET" gives 12.
    const int32_t number = std::atoi(std::string(file).substr(0, 4).c_str());
    if (visual) {
        stage = std::make_unique<CStageData>();
        stage->Create();
        // A missing stage is reported but does not stop the start. The event then gets a null
        // stage, and the speech number stays that of the current map.
        if (!LoadStageFile(*stage, number, true)) {
            ReportEventError(17, {file});
            stage.reset();
        } else {
            speechNumber = int32_t(stage->GetWord(0, 2, 0));
        }
    }
    std::unique_ptr<CSpeechData> speech = LoadEventSpeech(speechNumber);
    // Without speech the script file is not even read.
    if (!speech || !event->LoadFile(kind, file, EventPath(visual, file))) {
        ReportEventError(visual ? 20 : 21, {file});
        // The event this one was to replace is gone, and with it what held
        // the player; the lead it kept for this one has no stage to go to.
        if (replacing) m_eventActive = m_controlLock = 0;
        DeleteLeadChar();
        return false;
    }
    event->SetSpeech(std::move(speech));
    event->SetStage(std::move(stage), number);
    // The event becomes the current one before its function starts, because StopEvent works on
    // m_pEvent and must be able to tear it down if the start fails.
    m_pEvent = std::move(event);
    if (!m_pEvent->StartFunction(name)) {
        StopEvent(true);
        return false;
    }
    // Set only after a successful start, so a failed one does not leave the player locked.
    m_eventActive = 1;
    SetControlLock(true);
    return true;
}

void CEventMgr::DropEvent(bool report, bool keepLead) {
    if (!m_pEvent) return;
    // The event's hiding of the players goes with it, so that the next
    // field script starts with everyone shown.
    m_hide = 0;
    // Sent while the value and index still belong to this event. A stopped event is reported with
    // kind 1 and no pairs, one that ran to its end with kind 0 and its pairs.
    if (report && Requests().IsConnected()) Requests().SendEventState(1, m_eventValue, m_functionIndex, {});
    m_pEvent->StopFunction();
    // A lead standing in the character manager's slots leaves it before the
    // teardown removes every character: deleted, or kept for the visual
    // event that follows (the player is no longer on any field it could
    // take over afresh).
    if (CChar* lead = GetLeadChar(); lead && m_pEvent->IsVisual()) {
        if (!keepLead) {
            DeleteLeadChar();
        } else if (g_pCharMgr) {
            // A kept lead leaves the character manager as player and as child, but m_lead goes on
            // referring to it, so the next visual event can find it.
            if (g_pCharMgr->GetPlayer() == lead) g_pCharMgr->SetPlayerChar(nullptr);
            g_pCharMgr->DetachChild(lead);
        }
    }
    m_pEvent->Teardown();
    m_pEvent.reset();
}

void CEventMgr::StopEvent(bool report) {
    if (!m_pEvent) return;
    // With report false the two flags stay as they are, and the caller has to settle them.
    if (report) {
        m_eventActive = 0;
        m_controlLock = 0;
    }
    DropEvent(report);
}

// An event that is already running is left alone.
void CEventMgr::ForgetOrders() {
    m_pending = false;
    m_pendingFile.clear();
    m_pendingFunction.clear();
    m_choices.clear();
    if (GetMsgQueue()) GetMsgQueue()->Queue().Clear();
}

CChar* CEventMgr::GetLeadChar() const {
    return m_lead.GetAs<CChar>();
}

void CEventMgr::SetLeadChar(CChar* character, uint32_t playerId) {
    // Only the reference changes; deleting a lead is the work of DeleteLeadChar. Without a
    // character the id is set to 0, whatever was passed.
    m_lead.Assign(character);
    m_leadPlayerId = character ? playerId : 0;
}

void CEventMgr::DeleteLeadChar() {
    // The pointer is fetched before the reference is cleared, since afterwards GetLeadChar gives
    // null. The character manager must let go of the lead before the delete, or it would keep a
    // pointer to a freed character.
    CChar* lead = GetLeadChar();
    m_lead.Assign(nullptr);
    m_leadPlayerId = 0;
    if (!lead) return;
    if (g_pCharMgr) {
        if (g_pCharMgr->GetPlayer() == lead) g_pCharMgr->SetPlayerChar(nullptr);
        g_pCharMgr->DetachChild(lead);
    }
    lead->Release();
    delete lead;
}

void CEventMgr::HandleSkipKey() {
    // Keys count only while a function runs and the script has skipping on.
    if (!m_pEvent || m_pEvent->RunningIndex() == -1 || !m_pEvent->IsSkipEnabled() || !g_pInputMgr) return;
    CInputEvent* event = g_pInputMgr->GetFirstEvent();
    for (int32_t n = g_pInputMgr->GetEventCount(); event && n > 0; --n) {
        // 27 is the code of the Escape key. The event is only asked to skip here; its commands see
        // the skip when they are next executed.
        if (event->m_kind == INPUT_KEY && event->m_code == 27) m_pEvent->RequestSkip();
        event = g_pInputMgr->GetNextEvent(event);
    }
}

// Takes the record over in any case: when false is returned, the record is freed with the
// parameter.
bool CEventMgr::PostRecord(std::unique_ptr<CMsgPayload> record, int32_t delay) {
    if (!record || !GetMsgQueue()) return false;
    if (size_t(GetMsgQueue()->Queue().Count()) >= kMaxQueued) return false;
    // Read before release() empties the pointer, because the order in which the constructor's
    // arguments are evaluated is not fixed.
    const uint32_t eventId = record->m_id;
    GetMsgQueue()->Queue().Append(
        new CMsg(0, GetId(), nullptr, std::max(0, delay), eventId, MsgDataPtr(record.release()), nullptr));
    return true;
}

// True means the order is done with, false that it must wait and be tried again. An order that
// cannot be read counts as done, so it does not block those behind it.
bool CEventMgr::HandleOrder(CMsg* msg) {
    auto* order = ReadRecord<CEventInputMsg>(msg->m_pPayload.get());
    if (!order) return true;
    if (order->m_kind == 1) {
        if (m_pEvent) {
            // The report goes out first, while the event it speaks of still exists.
            if (Requests().IsConnected()) Requests().SendEventState(1, m_eventValue, m_functionIndex, {});
            m_eventActive = m_controlLock = 0;
            DropEvent(false);
        }
        return true;
    }
    // A field script waits for its map.
    const bool visual = order->m_value == 0;
    // Tested before the running event is touched, so an order that has to wait leaves that event
    // going.
    if (!visual && (!g_pMap || !g_pMap->IsLoaded())) return false;
    if (m_pEvent) {
        // The old event must be reported before the lines below overwrite its value and function
        // index.
        if (Requests().IsConnected()) Requests().SendEventState(1, m_eventValue, m_functionIndex, {});
        m_eventActive = m_controlLock = 0;
        DropEvent(false, visual);
    }
    m_eventValue = order->m_a;
    m_functionIndex = order->m_b;
    m_table1First = order->m_list1.m_first;
    m_table1Second = order->m_list1.m_second;
    m_table2First = order->m_list2.m_first;
    m_table2Second = order->m_list2.m_second;
    // A visual event takes its number from the order's text, a field script from the current map.
    // The result is not looked at: an order whose event cannot start is still done with.
    if (visual)
        LoadVetFile(uint32_t(std::atol(order->m_text1)), order->m_text2);
    else
        LoadEventFile(uint32_t(std::max(0, CurrentMapNumber())), order->m_text2);
    return true;
}

void CEventMgr::ProcessQueuedMessages() {
    if (!GetMsgQueue()) return;
    // The server's orders are taken in the order they came: one held (a
    // field script waiting for its map) holds those after it, so that a
    // stop or another start that came later is not taken before it.
    bool held = false;
    VisitMessages(GetMsgQueue()->Queue().Messages(), [this, &held](CMsg* msg) {
        // The delay counts calls of this method: a message with delay 2 is passed over twice and
        // taken on the third call.
        if (msg->m_delay > 0) {
            --msg->m_delay;
            return false;
        }
        // Once an order is held, the test short-circuits and HandleOrder is not called for later
        // orders. Choice blocks behind it are still taken.
        if (msg->m_eventId == MSG_EVENT_INPUT && (held || !HandleOrder(msg))) {
            held = true;
            return false;
        }
        if (msg->m_eventId == MSG_EVENT_BLOCK) {
            auto* block = ReadRecord<CEventBlockMsg>(msg->m_pPayload.get());
            EventChoiceRecord record;
            // A block of another length than a choice record is dropped.
            if (block && EventChoiceRecord::Unpack(block->m_bytes.data(), block->m_bytes.size(), record))
                m_choices.push_back(record);
        }
        ReportIfUnread(msg->m_pPayload.get(), "event manager");
        return true;
    });
}

bool CEventMgr::Update() {
    ProcessQueuedMessages();
    if (m_pending) {
        // The flag is cleared and the names are copied before the start, so that a request stored
        // while the event starts is neither lost nor able to change the texts in use.
        m_pending = false;
        const std::string file = m_pendingFile, function = m_pendingFunction;
        StartEvent(m_pendingKind, file.c_str(), function.c_str());
    }
    if (!m_pEvent || m_pEvent->RunningIndex() == -1) return true;
    const bool going = m_pEvent->Update();
    // A jump to a function the file lacks leaves nothing running: the event
    // is stopped as a start at a missing function is, and frees the player.
    if (m_pEvent && m_pEvent->RunningIndex() == -1) {
        StopEvent(true);
        return true;
    }
    // When a command has stored a request, the ending is left to the next Update, whose StartEvent
    // restarts or replaces this event. EndFunction here would free the player and report an end in
    // between.
    if (!going && !m_pending) EndFunction();
    return true;
}

void CEventMgr::AddReport(uint32_t selection, int32_t code) {
    // Both values are cut to a byte: selection 2 with code -1 is stored as 2, 255.
    m_reports.push_back(uint8_t(selection));
    m_reports.push_back(uint8_t(code));  // the low byte goes out
}

// The order matters: the pairs are sent before they are cleared, and the event is asked whether it
// is visual, and its lead deleted, before it is torn down itself.
void CEventMgr::EndFunction() {
    if (Requests().IsConnected()) Requests().SendEventState(0, m_eventValue, m_functionIndex, m_reports);
    m_reports.clear();
    m_eventActive = m_controlLock = m_hide = 0;
    m_choices.clear();
    if (m_pEvent && m_pEvent->IsVisual()) DeleteLeadChar();
    if (m_pEvent) {
        m_pEvent->StopFunction();
        m_pEvent->Teardown();
        m_pEvent.reset();
    }
    // With this setting on, the program asks to quit as soon as an event has ended.
    if (g_config.m_playVisualEvent) plat::PostQuitMessage(0);
}

bool CEventMgr::Draw() {
    IEventEffects* effects = GetEventEffects();
    // While a fade runs it is drawn alone: no bars, no movie under it.
    const bool fading = effects && (!effects->IsFinished(EVENT_FADE_1) || !effects->IsFinished(EVENT_FADE_2));
    if (m_pEvent && !fading) {
        m_pEvent->Draw();
        const float bar = m_pEvent->BarHeight();
        if (bar > 0 && g_pDirect3D) {
            const CDisplaySettings& screen = GetDisplaySettings();
            // At least 1, so that the division below cannot be by zero.
            const int32_t full = std::max(1, m_pEvent->FullBarHeight());
            // The bars darken as they grow: a height of 30 out of 60 gives 127.5, cut to 127, and
            // so the colour 0x7F000000, half-transparent black.
            const uint32_t alpha = uint32_t(std::clamp(255.0f * bar / float(full), 0.0f, 255.0f));
            const uint32_t colour = alpha << 24;
            const int32_t h = int32_t(bar);
            g_pDirect3D->FillRect(0, 0, screen.screenWidth, h, colour);
            g_pDirect3D->FillRect(0, screen.screenHeight - h, screen.screenWidth, screen.screenHeight,
                                  colour);
        }
    }
    // Drawn last, so effects lie over the event and its bars.
    if (effects) effects->Draw();
    return true;
}

void CEventMgr::QueueEventObjects() {
    // Nothing of the event is queued while a movie or a fade has the screen.
    if (!m_pEvent || IsScreenBusy()) return;
    // The queue is given plain pointers; the event goes on owning the objects.
    for (const EventCreatedObject& o : m_pEvent->CreatedObjects())
        if (o.object && !o.hidden && g_pRenderQueue) g_pRenderQueue->AddObject(o.object.get());
    for (const EventObject& o : m_pEvent->EventObjects())
        if (o.object && !o.hidden && g_pRenderQueue) g_pRenderQueue->AddObject(o.object.get());
}

CChar* FindEventChar(uint32_t id, uint16_t kind) {
    // The lead is tried first because it need not stand among the characters of the manager. Id
    // and kind must both match, as the same id under another kind is someone else.
    CChar* lead = g_pEventMgr ? g_pEventMgr->GetLeadChar() : nullptr;
    if (lead && lead->GetCharId() == id && lead->GetKind() == kind) return lead;
    CChar* character = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
    return character && character->GetKind() == kind ? character : nullptr;
}
