/*
 * Carries messages between objects and keeps watch for records that were let go unread. A message
 * waits in a port, which owns it; DispatchMessages moves those that are due to their target's
 * port, found by id or given directly, and whoever pops a message owns it from then on. A
 * CMsgPayload record carries an m_read mark. Destroying a message whose record is unmarked leads
 * to ReportIfUnread, so code that drops a message on purpose marks the record first through
 * DropRecord.
 */
#include "core/message.h"

#include <algorithm>
#include <set>

#include "core/object_mgr.h"
#include "core/util.h"
#include "platform/console.h"

void CMsgPort::Append(CMsg* msg) {
    if (msg) m_messages.PushBack(msg);
}

// The message is queued in this port, not at the target; the id is looked up when the queue is
// dispatched.
bool CMsgPort::PostToHandle(uint32_t sender, uint32_t targetId, int32_t delay, uint32_t eventId,
                            MsgDataPtr payload, MsgDataPtr parameter) {
    Append(new CMsg(sender, targetId, nullptr, delay, eventId, std::move(payload), std::move(parameter)));
    return true;
}

bool CMsgPort::PostToPort(uint32_t sender, CMsgPort* target, int32_t delay, uint32_t eventId,
                          MsgDataPtr payload, MsgDataPtr parameter, uint32_t extra) {
    // The target id of 0 is what makes DispatchMessages go by the port.
    Append(new CMsg(sender, 0, target, delay, eventId, std::move(payload), std::move(parameter), extra));
    return true;
}

bool CMsgPort::PopFields(uint32_t* sender, uint32_t* eventId, MsgDataPtr* payload, MsgDataPtr* parameter) {
    // The message is destroyed when this function returns. Fields the caller asked for have been
    // moved out by then; a payload it passed null for is still inside, and its record is reported
    // if unread.
    std::unique_ptr<CMsg> msg(Pop());
    if (!msg) return false;
    if (sender) *sender = msg->m_senderId;
    if (eventId) *eventId = msg->m_eventId;
    if (payload) *payload = std::move(msg->m_pPayload);
    if (parameter) *parameter = std::move(msg->m_pParameter);
    return true;
}

CMsg* CMsgPort::Pop() {
    CMsg* msg = Peek();
    if (msg) m_messages.Unlink(msg);
    return msg;
}

CMsg* CMsgPort::Peek() const {
    return m_messages.IsEmpty() ? nullptr : static_cast<CMsg*>(m_messages.First());
}

void DropRecord(const CMsgData* data) {
    // The cast gives null for a null pointer and for data of another type, so both are ignored.
    if (auto* record = dynamic_cast<const CMsgPayload*>(data)) record->m_read = 1;
}

namespace {
// Marks a waiting message's record as let go on purpose.
void Discard(CListNode* n) {
    DropRecord(static_cast<CMsg*>(n)->m_pPayload.get());
}
// A message whose target is not there (gone, or never given): its record is
// let go with it, on purpose.
void DeleteUndeliverable(CMsg* msg) {
    DropRecord(msg->m_pPayload.get());
    delete msg;
}
}  // namespace

CMsg::~CMsg() {
    // A destructor's body runs before the members are destroyed, so the payload can still be
    // examined. If it was moved out, the pointer is null and nothing is reported.
    ReportIfUnread(m_pPayload.get(), "message queue");
}

CMsgPort::~CMsgPort() {
    Clear();
}

void CMsgPort::Clear() {
    // The records are marked before the deletion, since the message destructors would otherwise
    // report them.
    for (CListNode* n = m_messages.First(); n != m_messages.End(); n = n->Next()) Discard(n);
    m_messages.DeleteAll();
}

void CMsgPort::RemoveEvents(uint32_t eventId) {
    for (CListNode* n = m_messages.First(); n != m_messages.End();) {
        if (static_cast<CMsg*>(n)->m_eventId == eventId) {
            Discard(n);
            n = m_messages.Erase(n);
        } else
            n = n->Next();
    }
}

CLockedMsgObject::CLockedMsgObject() {
    CLockedMsgObject::Create();
}

CLockedMsgObject::~CLockedMsgObject() {
    CLockedMsgObject::Release();
}

bool CLockedMsgObject::Create() {
    m_queue.Clear();
    m_queue.SetRouter(nullptr);
    m_suspended = 0;
    return true;
}

bool CLockedMsgObject::Release() {
    m_queue.Clear();
    return true;
}

bool CLockedMsgObject::AttachMessage(CMsg* msg) {
    m_queue.Append(msg);
    return true;
}

bool CLockedMsgObject::PostMessage(uint32_t sender, CMsgPort* target, int32_t delay, uint32_t eventId,
                                   MsgDataPtr payload, MsgDataPtr parameter) {
    return m_queue.PostToPort(sender, target, delay, eventId, std::move(payload), std::move(parameter));
}

bool CLockedMsgObject::PostMessageById(uint32_t sender, uint32_t targetId, int32_t delay, uint32_t eventId,
                                       MsgDataPtr payload, MsgDataPtr parameter) {
    return m_queue.PostToHandle(sender, targetId, delay, eventId, std::move(payload), std::move(parameter));
}

bool CLockedMsgObject::AttachMessageTo(CMsg* msg, CMsgObject* object) {
    return AttachMessageToPort(msg, object ? object->GetPort() : nullptr);
}

bool CLockedMsgObject::PostMessageTo(uint32_t sender, CMsgObject* object, int32_t delay, uint32_t eventId,
                                     MsgDataPtr payload, MsgDataPtr parameter) {
    return ::PostMessageTo(sender, object, delay, eventId, std::move(payload), std::move(parameter));
}

// Takes the message over whatever the result: with a port it is queued there, without one it is
// deleted, so the caller must not use it after a false.
bool CLockedMsgObject::AttachMessageToPort(CMsg* msg, CMsgPort* port) {
    if (!port) {
        DeleteUndeliverable(msg);
        return false;
    }
    port->Append(msg);
    return true;
}

bool CLockedMsgObject::PostMessageToPort(uint32_t sender, CMsgPort* port, int32_t delay, uint32_t eventId,
                                         MsgDataPtr payload, MsgDataPtr parameter) {
    return ::PostMessageToPort(sender, port, delay, eventId, std::move(payload), std::move(parameter));
}

bool CLockedMsgObject::CallPort(CMsg* msg) {
    CLockedMsgObject* router = m_queue.GetRouter();
    if (!router) {
        DeleteUndeliverable(msg);
        return false;
    }
    // The message now waits in the router's queue for the router's own dispatch.
    return router->AttachMessage(msg);
}

bool CLockedMsgObject::CallPort6(uint32_t sender, uint32_t targetId, int32_t delay, uint32_t eventId,
                                 MsgDataPtr payload, MsgDataPtr parameter) {
    CLockedMsgObject* router = m_queue.GetRouter();
    if (!router) return false;
    return router->PostMessageById(sender, targetId, delay, eventId, std::move(payload),
                                   std::move(parameter));
}

CMsg* CLockedMsgObject::PopMessage() {
    return m_queue.Pop();
}

bool CLockedMsgObject::GetMessageFields(uint32_t* sender, uint32_t* eventId, MsgDataPtr* payload,
                                        MsgDataPtr* parameter) {
    return m_queue.PopFields(sender, eventId, payload, parameter);
}

CMsg* CLockedMsgObject::PeekMessage() {
    return m_queue.Peek();
}

bool CLockedMsgObject::PeekMessageFields(uint32_t* sender, uint32_t* eventId, CMsgData** payload,
                                         CMsgData** parameter) {
    const CMsg* msg = m_queue.Peek();
    if (!msg) return false;
    if (sender) *sender = msg->m_senderId;
    if (eventId) *eventId = msg->m_eventId;
    // Lent, not given: these pointers hold while the message stays in the queue.
    if (payload) *payload = msg->m_pPayload.get();
    if (parameter) *parameter = msg->m_pParameter.get();
    return true;
}

bool CLockedMsgObject::DispatchMessages() {
    // A suspended queue also stops its countdown, so delays resume where they stood.
    if (m_suspended) return true;
    CNodeList& list = m_queue.Messages();
    // Only the messages queued now: one routed back into this queue waits for
    // the next dispatch.
    int32_t remaining = list.Count();
    for (CListNode* n = list.First(); remaining-- > 0 && n != list.End();) {
        auto* msg = static_cast<CMsg*>(n);
        // A delay counts dispatches, not time: with 2, the message is kept at the first and second
        // dispatch and leaves at the third.
        if (msg->m_delay >= 1) {
            --msg->m_delay;
            n = n->Next();
            continue;
        }
        n = list.Unlink(msg);
        // The id wins when both id and port are set. It is looked up at this moment, so a target
        // removed since posting is simply not found, while a port pointer is used as it stands and
        // must still be valid.
        if (msg->m_targetId != 0) {
            CMsgObject* target = m_pResolver ? m_pResolver->FindChild(msg->m_targetId) : nullptr;
            if (target)
                AttachMessageTo(msg, target);
            else
                DeleteUndeliverable(msg);
        } else if (msg->m_pTargetPort) {
            AttachMessageToPort(msg, msg->m_pTargetPort);
        } else {
            DeleteUndeliverable(msg);
        }
    }
    return true;
}

int32_t CLockedMsgObject::GetMessageCount() {
    return m_queue.Count();
}

bool PostMessageToPort(uint32_t sender, CMsgPort* port, int32_t delay, uint32_t eventId, MsgDataPtr payload,
                       MsgDataPtr parameter) {
    return PostMessageToPortEx(sender, port, delay, eventId, std::move(payload), std::move(parameter), 0);
}

bool PostMessageToPortEx(uint32_t sender, CMsgPort* port, int32_t delay, uint32_t eventId, MsgDataPtr payload,
                         MsgDataPtr parameter, uint32_t extra) {
    if (!port) return false;  // the payload and parameter are deleted here
    return port->PostToPort(sender, port, delay, eventId, std::move(payload), std::move(parameter), extra);
}

bool PostMessageTo(uint32_t sender, CMsgObject* target, int32_t delay, uint32_t eventId, MsgDataPtr payload,
                   MsgDataPtr parameter) {
    if (!target || !target->GetPort()) return false;
    CMsgPort* port = target->GetPort();
    // Goes straight into the target's own queue, without waiting for a dispatch elsewhere.
    port->Append(
        new CMsg(sender, target->GetId(), port, delay, eventId, std::move(payload), std::move(parameter)));
    return true;
}

void CopyRecordText(char* out, size_t capacity, const char* text) {
    if (!out || capacity == 0) return;
    // One byte is kept back for the terminator: a capacity of 16 passes a limit of 15. A null text
    // is copied as an empty one.
    CopyDbcsPrefix(text ? text : "", capacity - 1, out, capacity);
}

namespace {

// Holds the kept history, the texts already put on the console, and the number of live
// ScopedUnreadRecordsExpected objects.
struct UnreadReports {
    std::vector<std::string> reports;
    std::set<std::string> written;
    int expected = 0;
};
UnreadReports& Unread() {
    // A local static is built at first use, so a message destroyed during start-up can already
    // report.
    static UnreadReports unread;
    return unread;
}

}  // namespace

void ReportIfUnread(const CMsgData* data, const char* receiver) {
    const auto* record = dynamic_cast<const CMsgPayload*>(data);
    if (!record || record->m_read) return;
    UnreadReports& unread = Unread();
    record->m_read = 1;  // reported once, by the first receiver that lets it go
    const std::string report = std::string(receiver ? receiver : "?") + " " + std::to_string(record->m_id);
    constexpr size_t KEPT_REPORTS = 1000;
    // Past 1000 entries the history stops growing, while new texts can still reach the console.
    if (unread.reports.size() < KEPT_REPORTS) unread.reports.push_back(report);
    // The count is tested first, so a report made while unread records are expected is not entered
    // in written, and the same text can still be printed once afterwards.
    if (unread.expected == 0 && unread.written.insert(report).second)
        plat::WriteConsoleLine("UNREAD RECORD: " + std::string(receiver ? receiver : "?") + " let record " +
                               std::to_string(record->m_id) + " go unread");
}

const std::vector<std::string>& UnreadRecordReports() {
    return Unread().reports;
}

ScopedUnreadRecordsExpected::ScopedUnreadRecordsExpected() : m_start(Unread().reports.size()) {
    // A count and not a flag, so scopes can nest: when the inner one ends, 2 becomes 1 and the
    // console stays quiet.
    ++Unread().expected;
}
std::vector<std::string> ScopedUnreadRecordsExpected::Reports() const {
    const std::vector<std::string>& reports = Unread().reports;
    // Begins at the size noted at construction: with 3 reports then and 5 now, the last two are
    // returned. Once the history is full, new reports no longer show up here.
    return {reports.begin() + std::ptrdiff_t(std::min(m_start, reports.size())), reports.end()};
}
ScopedUnreadRecordsExpected::~ScopedUnreadRecordsExpected() {
    --Unread().expected;
}
