/*
 * Tests the object and message kernel from the bottom up: id handles, weak references, base
 * objects, linked lists, message ports, and the queue that dispatches to a manager's children. A
 * message is posted either straight into a port, where it can be read at once, or into a queue,
 * where dispatches count down its delay and then route it by handle or port. Ownership is the
 * common thread: payloads count their own destruction, so the tests can show that a message
 * deletes what nobody took over. Handle serials come from one counter shared by the process, so
 * the tests that read them reset it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "core/id_allocator.h"
#include "core/message.h"
#include "core/node_list.h"
#include "core/object_mgr.h"

namespace {

// A payload that counts its destructor calls.
struct Tracked : CMsgData {
    // The counter is held by pointer and written in the destructor, so it must outlive the
    // payload.
    Tracked(int* deaths, int value = 0) : m_deaths(deaths), m_value(value) {}
    ~Tracked() override { ++*m_deaths; }
    int* m_deaths;
    int m_value;
};

// Serials are process-wide: every test that looks at them starts from a known counter.
class SerialTest : public ::testing::Test {
protected:
    // With the counter at 0 the first handle issued gets serial 1.
    void SetUp() override { CIdAllocator::SetSerialCounterForTest(0); }
    void TearDown() override { CIdAllocator::SetSerialCounterForTest(0); }
};

using IdAllocatorTest = SerialTest;

TEST_F(IdAllocatorTest, HandlesCarrySlotAndSerial) {
    CIdAllocator ids;
    uint32_t stored = 0;
    // The serial sits in the upper 16 bits and the slot in the lower 16, so slot 1 with serial 2
    // reads 0x00020001. The handle is returned and also stored through the pointer, which may be
    // null.
    EXPECT_EQ(ids.AllocId(&stored), 0x00010000u);  // slot 0, serial 1
    EXPECT_EQ(stored, 0x00010000u);
    EXPECT_EQ(ids.AllocId(nullptr), 0x00020001u);
    // Another allocator shares the counter: its serials continue.
    CIdAllocator other;
    EXPECT_EQ(other.AllocId(nullptr), 0x00030000u);
}

TEST_F(IdAllocatorTest, SerialWrapsFrom65535ToOne) {
    CIdAllocator ids;
    CIdAllocator::SetSerialCounterForTest(65534);
    EXPECT_EQ(CIdAllocator::SerialOf(ids.AllocId(nullptr)), 65535u);
    // The serial skips 0 when it wraps. With serial 0, slot 0 would give the handle 0, which is
    // also the id of an object that has not been registered.
    uint32_t wrapped = ids.AllocId(nullptr);
    EXPECT_EQ(CIdAllocator::SerialOf(wrapped), 1u);
    EXPECT_EQ(CIdAllocator::SlotOf(wrapped), 1u);
}

TEST_F(IdAllocatorTest, MostRecentlyFreedSlotComesBackWithNewSerial) {
    CIdAllocator ids;
    uint32_t h0 = ids.AllocId(nullptr), h1 = ids.AllocId(nullptr), h2 = ids.AllocId(nullptr);
    // Freed slots form a stack: after freeing 0 and then 2, the next ids take slot 2, then slot 0,
    // and only then the new slot 3.
    ids.FreeId(h0);
    ids.FreeId(h2);
    uint32_t again = ids.AllocId(nullptr);
    EXPECT_EQ(CIdAllocator::SlotOf(again), 2u);  // freed last, reused first
    EXPECT_NE(again, h2);
    EXPECT_FALSE(ids.IsIssued(h2));
    EXPECT_TRUE(ids.IsIssued(again));
    EXPECT_EQ(CIdAllocator::SlotOf(ids.AllocId(nullptr)), 0u);
    EXPECT_EQ(CIdAllocator::SlotOf(ids.AllocId(nullptr)), 3u);  // stack empty: new slot
    EXPECT_TRUE(ids.IsIssued(h1));
}

TEST_F(IdAllocatorTest, FreeingTwiceOrAStaleHandleIsIgnored) {
    CIdAllocator ids;
    uint32_t h = ids.AllocId(nullptr);
    ids.FreeId(h);
    ids.FreeId(h);  // a second free must not put the slot on the stack twice
    ids.FreeId(0);
    uint32_t a = ids.AllocId(nullptr);
    ids.FreeId(h);  // stale: the slot belongs to a now
    EXPECT_TRUE(ids.IsIssued(a));
    // Had the double free stacked slot 0 twice, a and b would now share it.
    uint32_t b = ids.AllocId(nullptr);
    EXPECT_NE(CIdAllocator::SlotOf(a), CIdAllocator::SlotOf(b));
}

// More live slots than the 16-bit index holds: the extra slot shares its low
// bits with slot 0, and the serial still tells the two handles apart.
TEST_F(IdAllocatorTest, SlotsBeyond16BitsStayDistinct) {
    CIdAllocator ids;
    uint32_t first = ids.AllocId(nullptr);
    for (int i = 1; i < 0x10000; ++i) ids.AllocId(nullptr);
    // This is the 65,537th id. Serials ran from 1 to 65535, then 1 again for slot 65535, so this
    // one gets serial 2: the handle is 0x00020000, against 0x00010000 for the first.
    uint32_t extra = ids.AllocId(nullptr);
    EXPECT_EQ(CIdAllocator::SlotOf(extra), 0u);
    EXPECT_NE(extra, first);
    ids.FreeId(extra);
    EXPECT_FALSE(ids.IsIssued(extra));
    EXPECT_TRUE(ids.IsIssued(first));
    EXPECT_EQ(ids.AllocId(nullptr) & 0xFFFFu, 0u);  // the freed slot 65,536 again
    // 65,537 slots: the last allocation reused the freed one and did not add another.
    EXPECT_EQ(ids.SlotCount(), 0x10001u);
}

TEST(WeakRefTest, ReadsNullAfterTheObjectIsDestroyed) {
    // On the heap, so that the test can end the object's life while references to it remain.
    auto* object = new CMsgObject;
    CWeakRef ref(object);
    CWeakRef copy = ref;
    CWeakRef assigned;
    assigned = copy;
    EXPECT_EQ(ref.Get(), object);
    EXPECT_EQ(assigned.GetAs<CMsgObject>(), object);
    delete object;
    // The liveness record outlives the object until the last reference goes
    // (the sanitizer checks both the reads and that it is freed).
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_FALSE(assigned);
}

TEST(WeakRefTest, AssignMovesAndDrops) {
    CMsgObject a, b;
    CWeakRef ref(&a);
    ref.Assign(&a);  // re-assigning the same object keeps it
    EXPECT_EQ(ref.Get(), &a);
    ref.Assign(&b);
    EXPECT_EQ(ref.Get(), &b);
    ref.Assign(nullptr);
    EXPECT_EQ(ref.Get(), nullptr);
    { CWeakRef shortLived(&a); }
    // Dropping a reference does not touch the object, and a new reference to it works as before.
    CWeakRef still(&a);
    EXPECT_EQ(still.Get(), &a);
}

// Each phase logs its name and returns false, which shows that Execute neither stops at a false
// result nor passes it on.
struct PhaseRecorder : CBaseObject {
    bool Draw() override { return Note("draw"); }
    bool Update() override { return Note("update"); }
    bool ProcessInput() override { return Note("input"); }
    bool Note(const char* what) {
        m_calls.push_back(what);
        return false;
    }
    std::vector<std::string> m_calls;
};

TEST(BaseObjectTest, FlagsAndExecute) {
    PhaseRecorder obj;
    EXPECT_EQ(obj.GetKindId(), KIND_NONE);
    EXPECT_TRUE(obj.IsDrawOn() && obj.IsUpdateOn() && obj.IsInputOn());
    // The id stays 0 until a manager registers the object.
    EXPECT_EQ(obj.GetId(), 0u);

    EXPECT_TRUE(obj.Execute());
    EXPECT_EQ(obj.m_calls, (std::vector<std::string>{"input", "update", "draw"}));

    // Hide returns false and Show returns true: the result tells the new state, not success or
    // failure.
    EXPECT_FALSE(obj.Hide());
    EXPECT_FALSE(obj.IsDrawOn() || obj.IsUpdateOn() || obj.IsInputOn());
    obj.m_calls.clear();
    EXPECT_TRUE(obj.Execute());
    EXPECT_TRUE(obj.m_calls.empty());

    // The three flags are independent, so one phase can run while the other two stay off.
    obj.SetUpdateOn(true);
    obj.Execute();
    EXPECT_EQ(obj.m_calls, (std::vector<std::string>{"update"}));

    obj.SetKindId(7);
    // Only the update flag was on before this; Reset turns all three back on and clears the kind.
    obj.Reset();
    EXPECT_EQ(obj.GetKindId(), KIND_NONE);
    EXPECT_TRUE(obj.IsDrawOn() && obj.IsUpdateOn() && obj.IsInputOn());
    obj.Hide();
    EXPECT_TRUE(obj.Show());
    EXPECT_TRUE(obj.IsDrawOn() && obj.IsUpdateOn() && obj.IsInputOn());
}

TEST(DragObjectTest, DragStateAndMode) {
    CDragObject obj;
    EXPECT_EQ(obj.GetType(), -1);
    EXPECT_TRUE(obj.SetDragState(3));
    EXPECT_EQ(obj.GetDragState(), 3u);
    EXPECT_TRUE(obj.BeginDrag(5));
    EXPECT_EQ(obj.GetDragMode(), 5u);
}

// Counts destructor calls, which separates the list operations that delete a node from those that
// only unlink it.
struct Node : CListNode {
    Node(int v, int* deaths) : m_value(v), m_deaths(deaths) {}
    ~Node() override { ++*m_deaths; }
    int m_value;
    int* m_deaths;
};

TEST(NodeListTest, PushUnlinkEraseDetachDelete) {
    int deaths = 0;
    CNodeList list;
    Node* n[3];
    for (int i = 0; i < 3; ++i) {
        n[i] = new Node(i, &deaths);
        EXPECT_TRUE(list.PushBack(n[i]));
    }
    EXPECT_FALSE(list.PushBack(n[1]));  // already linked
    EXPECT_EQ(list.Count(), 3);
    // Unlink returns the following node and leaves the removed one alive, so the test can push it
    // again later.
    EXPECT_EQ(list.Unlink(n[1]), n[2]);
    EXPECT_FALSE(n[1]->IsLinked());
    // The end marker is not an element: unlinking it gives null and changes nothing. The cast is
    // needed because End returns a const pointer.
    EXPECT_EQ(list.Unlink(const_cast<CListNode*>(list.End())), nullptr);
    // Unlike Unlink, Erase also deletes the node, hence the first death.
    EXPECT_EQ(list.Erase(n[0]), n[2]);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.Count(), 1);

    list.PushBack(n[1]);
    // Detaching empties the list without deleting anything, so the test must keep its own pointers
    // to n[1] and n[2] or they would leak.
    list.DetachAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), list.End());
    EXPECT_FALSE(n[1]->IsLinked());
    EXPECT_EQ(deaths, 1);

    list.PushBack(n[1]);
    list.PushBack(n[2]);
    list.DeleteAll();
    // One node was erased earlier and DeleteAll destroyed the two that were pushed back: 1 + 2 =
    // 3.
    EXPECT_EQ(deaths, 3);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(MsgPortTest, PopFieldsHandsPayloadOver) {
    int deaths = 0;
    CMsgPort port;
    // Arbitrary starting values, which show that a failed pop writes nothing.
    uint32_t sender = 77, event = 88;
    MsgDataPtr payload, parameter;
    EXPECT_FALSE(port.PopFields(&sender, &event, &payload, &parameter));
    EXPECT_EQ(sender, 77u);  // untouched
    EXPECT_EQ(event, 88u);

    port.PostToHandle(1, 2, 0, 10, std::make_unique<Tracked>(&deaths, 5), std::make_unique<Tracked>(&deaths));
    port.PostToPort(3, &port, 0, 11, std::make_unique<Tracked>(&deaths), nullptr, 99);
    EXPECT_EQ(port.Count(), 2);
    ASSERT_TRUE(port.PopFields(&sender, &event, &payload, &parameter));
    EXPECT_EQ(sender, 1u);
    EXPECT_EQ(event, 10u);
    EXPECT_EQ(deaths, 0);  // the reader owns them now
    // The payload arrives as the base type, and the cast relies on the test knowing what it
    // posted.
    EXPECT_EQ(static_cast<Tracked*>(payload.get())->m_value, 5);
    payload.reset();
    parameter.reset();
    EXPECT_EQ(deaths, 2);

    // Outputs not asked for are deleted with the message.
    EXPECT_EQ(port.Peek()->m_extra, 99u);
    ASSERT_TRUE(port.PopFields(nullptr, &event, nullptr, nullptr));
    EXPECT_EQ(event, 11u);
    // The third payload had no output to go to, so it was destroyed inside the call.
    EXPECT_EQ(deaths, 3);
}

TEST(MsgPortTest, ObjectsDiscardTheirWaitingMessages) {
    int deaths = 0;
    {
        CMsgObject target;
        EXPECT_TRUE(PostMessageTo(1, &target, 5, 7, std::make_unique<Tracked>(&deaths), nullptr));
        EXPECT_TRUE(
            PostMessageToPort(1, target.GetPort(), 0, 8, nullptr, std::make_unique<Tracked>(&deaths)));
        EXPECT_TRUE(PostMessageToPortEx(1, target.GetPort(), 0, 9, nullptr, nullptr, 4));
        EXPECT_EQ(target.GetPort()->Count(), 3);  // delays do not hold direct posts back
        EXPECT_EQ(target.GetPort()->GetOwner(), &target);
        // Removes the one waiting message with event id 8 and deletes its parameter; events 7 and
        // 9 stay.
        target.GetPort()->RemoveEvents(8);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(target.GetPort()->Count(), 2);
    }
    // Destroying the target deletes the payload still waiting under event 7.
    EXPECT_EQ(deaths, 2);
    // A null target takes nothing and leaks nothing.
    EXPECT_FALSE(PostMessageTo(1, nullptr, 0, 1, std::make_unique<Tracked>(&deaths), nullptr));
    EXPECT_FALSE(PostMessageToPort(1, nullptr, 0, 1, std::make_unique<Tracked>(&deaths), nullptr));
    EXPECT_EQ(deaths, 4);
}

// A queue owned by a manager, with two registered children.
class DispatchTest : public SerialTest {
protected:
    void SetUp() override {
        // The base SetUp comes first, so that the children are registered with serials counted
        // from the reset.
        SerialTest::SetUp();
        m_a = new CBaseObject;
        m_b = new CBaseObject;
        m_mgr.AddChild(m_a);
        m_mgr.AddChild(m_b);
    }
    CLockedMsgObject& Queue() { return *m_mgr.GetMsgQueue(); }
    int Waiting(CMsgObject* o) { return o->GetPort()->Count(); }

    // Declared before the manager, so it outlives messages still queued there whose payloads count
    // into it.
    int m_deaths = 0;
    CObjectMgr m_mgr;
    CBaseObject* m_a = nullptr;
    CBaseObject* m_b = nullptr;
};

TEST_F(DispatchTest, DelayDArrivesOnDispatchDPlusOne) {
    struct Case {
        int32_t delay;
        int dispatches;
    };
    // A message leaves on the dispatch after its delay has run out: delay 2 arrives on the third
    // dispatch. A negative delay behaves like 0.
    for (Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 2}, Case{2, 3}, Case{5, 6}}) {
        SCOPED_TRACE(c.delay);
        Queue().PostMessageById(0, m_a->GetId(), c.delay, 1, nullptr, nullptr);
        for (int i = 1; i < c.dispatches; ++i) {
            Queue().DispatchMessages();
            EXPECT_EQ(Waiting(m_a), 0) << "early on dispatch " << i;
        }
        Queue().DispatchMessages();
        EXPECT_EQ(Waiting(m_a), 1);
        EXPECT_EQ(Queue().GetMessageCount(), 0);
        // Empties the child's port so that the next case starts counting from zero.
        m_a->GetPort()->Clear();
    }
}

TEST_F(DispatchTest, RoutesByHandleAndPortKeepingOrder) {
    CMsgPort loosePort;
    Queue().PostMessageById(10, m_a->GetId(), 0, 1, nullptr, nullptr);
    // A port can be addressed directly and need not belong to a registered object.
    Queue().PostMessage(11, &loosePort, 0, 2, nullptr, nullptr);
    Queue().PostMessageById(12, m_a->GetId(), 0, 3, nullptr, nullptr);
    // Its delay of 1 makes this the one message still queued after the first dispatch.
    Queue().PostMessageById(13, m_b->GetId(), 1, 4, nullptr, nullptr);
    EXPECT_EQ(Queue().GetMessageCount(), 4);
    Queue().DispatchMessages();
    EXPECT_EQ(Queue().GetMessageCount(), 1);
    uint32_t sender = 0, event = 0;
    ASSERT_TRUE(m_a->GetPort()->PopFields(&sender, &event, nullptr, nullptr));
    EXPECT_EQ(event, 1u);
    ASSERT_TRUE(m_a->GetPort()->PopFields(&sender, &event, nullptr, nullptr));
    EXPECT_EQ(event, 3u);
    EXPECT_EQ(loosePort.Count(), 1);
    EXPECT_EQ(Waiting(m_b), 0);
    Queue().DispatchMessages();
    EXPECT_EQ(Waiting(m_b), 1);
}

TEST_F(DispatchTest, MessagesForVanishedHandlesAreDeletedWithPayloads) {
    uint32_t gone = m_a->GetId();
    // From here on m_a dangles, so the test goes on with the saved handle only.
    m_mgr.DeleteChild(gone);
    // The slot is reused by a new child: the stale handle must not reach it.
    auto* newcomer = new CBaseObject;
    m_mgr.AddChild(newcomer);
    ASSERT_EQ(CIdAllocator::SlotOf(newcomer->GetId()), CIdAllocator::SlotOf(gone));
    ASSERT_NE(newcomer->GetId(), gone);

    CMsgPort port;
    // The delay of 1 holds this message over the first dispatch, so the two deletions can be
    // counted apart.
    Queue().PostMessageById(0, gone, 1, 1, std::make_unique<Tracked>(&m_deaths),
                            std::make_unique<Tracked>(&m_deaths));
    // Handle 0 and a null port: the message names no target at all.
    Queue().AttachMessage(new CMsg(0, 0, nullptr, 0, 2, std::make_unique<Tracked>(&m_deaths), nullptr));
    Queue().DispatchMessages();
    EXPECT_EQ(m_deaths, 1);  // the message naming no target
    Queue().DispatchMessages();
    EXPECT_EQ(m_deaths, 3);  // payload and parameter of the stale one
    EXPECT_EQ(Waiting(newcomer), 0);
    EXPECT_EQ(Queue().GetMessageCount(), 0);
}

TEST_F(DispatchTest, QueueWithoutResolverDeletesHandleMessages) {
    // This queue belongs to no manager, so it cannot turn a handle into an object, while a port
    // pointer needs no lookup.
    CLockedMsgObject global;
    CMsgPort port;
    global.PostMessageById(0, m_a->GetId(), 0, 1, std::make_unique<Tracked>(&m_deaths), nullptr);
    global.PostMessage(0, &port, 0, 2, std::make_unique<Tracked>(&m_deaths), nullptr);
    global.DispatchMessages();
    EXPECT_EQ(m_deaths, 1);
    EXPECT_EQ(port.Count(), 1);
    EXPECT_EQ(Waiting(m_a), 0);
}

TEST_F(DispatchTest, SuspendedQueueHoldsEverything) {
    Queue().PostMessageById(0, m_a->GetId(), 1, 1, nullptr, nullptr);
    Queue().SetSuspended(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Queue().DispatchMessages());
    // Dispatching while suspended does not even count the delay down, so two more dispatches are
    // needed after resuming.
    EXPECT_EQ(Queue().PeekMessage()->m_delay, 1);
    Queue().SetSuspended(false);
    Queue().DispatchMessages();
    Queue().DispatchMessages();
    EXPECT_EQ(Waiting(m_a), 1);
}

TEST_F(DispatchTest, MessageRoutedBackIntoTheQueueWaitsForTheNextDispatch) {
    // The target is the queue's own port. A dispatch that ran until the queue was empty would
    // never finish, because each delivery refills it.
    Queue().PostMessage(0, &Queue().Queue(), 0, 1, nullptr, nullptr);
    Queue().DispatchMessages();  // must end: the message lands back in the queue
    EXPECT_EQ(Queue().GetMessageCount(), 1);
}

TEST_F(DispatchTest, PeekPopAndRemoveEvents) {
    CMsgData* payload = nullptr;
    uint32_t sender = 0, event = 0;
    EXPECT_EQ(Queue().PeekMessage(), nullptr);
    EXPECT_FALSE(Queue().PeekMessageFields(&sender, &event, &payload, nullptr));
    EXPECT_EQ(Queue().PopMessage(), nullptr);

    Queue().PostMessageById(4, 5, 0, 6, std::make_unique<Tracked>(&m_deaths), nullptr);
    Queue().PostMessageById(4, 5, 0, 7, nullptr, nullptr);
    Queue().PostMessageById(4, 5, 0, 6, nullptr, nullptr);
    // Peeking gives a plain pointer to a payload that the queued message still owns, so it must
    // not be deleted here.
    ASSERT_TRUE(Queue().PeekMessageFields(&sender, &event, &payload, nullptr));
    EXPECT_EQ(sender, 4u);
    EXPECT_EQ(event, 6u);
    EXPECT_NE(payload, nullptr);
    EXPECT_EQ(Queue().GetMessageCount(), 3);

    // PopMessage hands the message to the caller, and the unique_ptr makes sure that it is freed
    // along with its payload.
    std::unique_ptr<CMsg> first(Queue().PopMessage());
    EXPECT_EQ(first->m_eventId, 6u);
    first.reset();
    EXPECT_EQ(m_deaths, 1);

    // Of the two messages left, events 7 and 6, only the first remains.
    Queue().RemoveEvents(6);
    EXPECT_EQ(Queue().GetMessageCount(), 1);
    MsgDataPtr out;
    ASSERT_TRUE(Queue().GetMessageFields(nullptr, &event, &out, nullptr));
    EXPECT_EQ(event, 7u);
    EXPECT_EQ(Queue().GetMessageCount(), 0);
}

TEST_F(DispatchTest, DirectPostsAndRouterCalls) {
    int deaths = 0;
    CMsgPort port;
    // Posts to an object or a port skip the queue and its countdown, so the delay of 3 holds
    // nothing back.
    EXPECT_TRUE(Queue().PostMessageTo(0, m_a, 3, 1, nullptr, nullptr));
    EXPECT_TRUE(Queue().PostMessageToPort(0, &port, 3, 1, nullptr, nullptr));
    EXPECT_TRUE(Queue().AttachMessageTo(new CMsg, m_b));
    EXPECT_TRUE(Queue().AttachMessageToPort(new CMsg, &port));
    EXPECT_FALSE(Queue().AttachMessageToPort(
        new CMsg(0, 0, nullptr, 0, 0, std::make_unique<Tracked>(&deaths), nullptr), nullptr));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Waiting(m_a), 1);
    EXPECT_EQ(Waiting(m_b), 1);
    EXPECT_EQ(port.Count(), 2);

    // The queue's own port has no router: router calls take nothing and leak nothing.
    EXPECT_FALSE(Queue().CallPort(new CMsg));
    EXPECT_FALSE(Queue().CallPort6(0, m_a->GetId(), 0, 1, std::make_unique<Tracked>(&deaths), nullptr));
    EXPECT_EQ(deaths, 2);

    CLockedMsgObject global;
    Queue().Queue().SetRouter(&global);
    // Once a router is set, both call forms put their message into the router's queue instead of
    // refusing it.
    EXPECT_TRUE(Queue().CallPort(new CMsg));
    EXPECT_TRUE(Queue().CallPort6(0, m_a->GetId(), 2, 1, nullptr, nullptr));
    EXPECT_EQ(global.GetMessageCount(), 2);
    // The local queue is destroyed before the manager's, so the pointer to it must be cleared or
    // it would dangle.
    Queue().Queue().SetRouter(nullptr);
}

TEST(ReleaseTwiceTest, EveryReleaseMayRunAgain) {
    int deaths = 0;
    {
        CLockedMsgObject queue;
        queue.PostMessageById(0, 1, 0, 1, std::make_unique<Tracked>(&deaths), nullptr);
        // Release deletes the waiting message and its payload; the second call finds an empty
        // queue and still reports success.
        EXPECT_TRUE(queue.Release());
        EXPECT_EQ(deaths, 1);
        EXPECT_TRUE(queue.Release());
        // Still usable after Release; the destructor releases once more.
        queue.PostMessageById(0, 1, 0, 1, std::make_unique<Tracked>(&deaths), nullptr);
    }
    EXPECT_EQ(deaths, 2);
    {
        CBaseObject obj;
        EXPECT_TRUE(obj.Release());
        EXPECT_TRUE(obj.Release());
    }
}

TEST(MsgObjectTest, SetRouterPointsThePortAtTheManagersQueue) {
    CObjectMgr mgr;
    CMsgObject obj;
    EXPECT_EQ(obj.GetPort()->GetRouter(), nullptr);
    // The caller passes the manager, but the port ends up pointing at that manager's message
    // queue.
    obj.SetRouter(&mgr);
    EXPECT_EQ(obj.GetPort()->GetRouter(), mgr.GetMsgQueue());
    obj.SetRouter(nullptr);
    EXPECT_EQ(obj.GetPort()->GetRouter(), nullptr);
}

// A message deleted with a record nobody read reports it once; a record read,
// dropped on purpose, waiting in a port that is cleared or in one that goes,
// or taken out by RemoveEvents does not.
TEST(UnreadRecordTest, AMessageDeletedWithAnUnreadRecordReportsIt) {
    ScopedUnreadRecordsExpected quiet;
    // The list of reports may already hold entries, so the test compares against its size at the
    // start.
    const size_t before = UnreadRecordReports().size();
    auto post = [](CMsgPort& port, uint32_t id) {
        port.PostToPort(0, &port, 0, id, std::make_unique<CMsgPayload>(id), nullptr);
    };
    CMsgPort port;
    post(port, 901);
    post(port, 902);
    post(port, 903);
    delete port.Pop();  // unread
    CMsg* read = port.Pop();
    // Reading marks the record, so deleting the message afterwards reports nothing.
    ReadRecord<CMsgPayload>(read->m_pPayload.get());
    delete read;
    CMsg* dropped = port.Pop();
    // Marks the record as dropped on purpose, which also keeps the deletion silent.
    DropRecord(dropped->m_pPayload.get());
    delete dropped;
    post(port, 904);
    port.Clear();
    {
        CMsgPort gone;
        post(gone, 905);
    }
    post(port, 906);
    post(port, 907);
    port.RemoveEvents(906);
    ASSERT_EQ(port.Count(), 1);
    port.Clear();
    // Seven messages were posted and only 901 was popped and deleted without its record being read
    // or dropped, so there is exactly one new report.
    ASSERT_EQ(UnreadRecordReports().size(), before + 1);
    EXPECT_EQ(UnreadRecordReports().back(), "message queue 901");
}

}  // namespace
