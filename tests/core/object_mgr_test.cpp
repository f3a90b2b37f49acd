/*
 * Checks how CObjectMgr orders its children, hands out their handles, finds them again and decides
 * who deletes them. A handle joins a slot with a serial number, so a freed slot can be issued
 * again while old handles to it stop matching. The test children count their destructor runs in a
 * counter outside the manager, which tells deleting from detaching. Children made with new are
 * left for the manager to delete, while those on the stack must be out of its list before it is
 * destroyed.
 */
#include "core/object_mgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A child that counts its destruction.
struct Child : CBaseObject {
    // Without a counter the destruction goes unrecorded, for tests that do not look at it. The
    // kind is assigned in the body because a constructor's initializer list cannot name a member
    // of the base class.
    Child(int* deaths = nullptr, uint32_t kind = KIND_NONE) : m_deaths(deaths) { m_kindId = kind; }
    ~Child() override {
        if (m_deaths) ++*m_deaths;
    }
    int* m_deaths;
};

std::vector<CMsgObject*> Order(CObjectMgr& mgr) {
    std::vector<CMsgObject*> out;
    for (CMsgObject* child : mgr.Children()) out.push_back(child);
    return out;
}

// The serial counter is static and so carries over from test to test. Resetting it on both sides
// keeps the handles of a test independent of what ran before and leaves no trace for other tests.
class ObjectMgrTest : public ::testing::Test {
protected:
    void SetUp() override { CIdAllocator::SetSerialCounterForTest(0); }
    void TearDown() override { CIdAllocator::SetSerialCounterForTest(0); }
    int m_deaths = 0;
};

TEST_F(ObjectMgrTest, ChildOrder) {
    CObjectMgr mgr;
    auto *a = new Child(&m_deaths), *b = new Child(&m_deaths), *c = new Child(&m_deaths),
         *d = new Child(&m_deaths);
    EXPECT_TRUE(mgr.AddChild(a));
    EXPECT_TRUE(mgr.AddChild(b));
    EXPECT_EQ(Order(mgr), (std::vector<CMsgObject*>{b, a}));  // newest first
    EXPECT_TRUE(mgr.AddChildBack(c));
    EXPECT_EQ(Order(mgr), (std::vector<CMsgObject*>{b, a, c}));
    // The place is named by the handle of an existing child, not by its pointer. Here d lands
    // directly in front of a.
    EXPECT_TRUE(mgr.InsertChildBefore(d, a->GetId()));
    EXPECT_EQ(Order(mgr), (std::vector<CMsgObject*>{b, d, a, c}));
    for (CMsgObject* o : {a, b, c, d}) EXPECT_NE(o->GetId(), 0u);
    EXPECT_FALSE(mgr.AddChild(nullptr));
}

TEST_F(ObjectMgrTest, InsertBeforeAbsentHandleLinksNothing) {
    CObjectMgr mgr;
    auto* a = new Child;
    mgr.AddChild(a);
    Child outsider;
    uint32_t absent = a->GetId() + 0x10000;  // same slot, other serial
    // The call returns true even though no child has that handle, so the result does not tell
    // whether anything was linked. The outsider lives on the stack and would be deleted by the
    // manager if it had been.
    EXPECT_TRUE(mgr.InsertChildBefore(&outsider, absent));
    EXPECT_TRUE(mgr.InsertChildBefore(&outsider, 0));
    EXPECT_EQ(outsider.GetId(), 0u);
    EXPECT_EQ(mgr.ChildCount(), 1);
}

TEST_F(ObjectMgrTest, Lookups) {
    CObjectMgr mgr;
    auto *a = new Child(nullptr, 3), *b = new Child(nullptr, 5), *c = new Child(nullptr, 3);
    mgr.AddChildBack(a);
    mgr.AddChildBack(b);
    mgr.AddChildBack(c);
    EXPECT_EQ(mgr.FindChild(b->GetId()), b);
    EXPECT_EQ(mgr.FindChild(0), nullptr);
    // Flipping this bit keeps the slot and changes only the serial, so a lookup that compared
    // slots alone would wrongly return b.
    EXPECT_EQ(mgr.FindChild(b->GetId() ^ 0x10000), nullptr);
    EXPECT_EQ(mgr.FindChildNode(c->GetId())->m_pData, c);
    EXPECT_EQ(mgr.FindNextChild(a->GetId()), b);
    EXPECT_EQ(mgr.FindNextChild(c->GetId()), nullptr);  // last
    EXPECT_EQ(mgr.FindNextChild(12345), nullptr);
    EXPECT_EQ(mgr.FindChildByKind(3), a);  // first from the front
    EXPECT_EQ(mgr.FindChildByKind(5), b);
    EXPECT_EQ(mgr.FindChildByKind(9), nullptr);
    // Children that are not CBaseObjects never match a kind.
    auto* plain = new CMsgObject;
    // AddChild puts the plain object at the front, so the search for kind 3 meets it first and has
    // to step over it to reach a.
    mgr.AddChild(plain);
    EXPECT_EQ(mgr.FindChildByKind(3), a);
    EXPECT_EQ(mgr.CreateObject(0), nullptr);
}

TEST_F(ObjectMgrTest, DetachFreesTheHandleForReuse) {
    CObjectMgr mgr;
    // These live on the stack, so each is detached again before the end. One left in the list
    // would be deleted by the manager.
    Child a(&m_deaths), b(&m_deaths);
    mgr.AddChild(&a);
    mgr.AddChild(&b);
    uint32_t old = a.GetId();
    EXPECT_TRUE(mgr.DetachChild(&a));
    EXPECT_EQ(a.GetId(), 0u);
    EXPECT_EQ(mgr.FindChild(old), nullptr);
    EXPECT_TRUE(mgr.DetachChild(&a));  // absent: nothing, still true

    Child c(&m_deaths);
    mgr.AddChild(&c);
    // The new child takes over the slot that a gave up, but with another serial, so the old handle
    // still finds nothing.
    EXPECT_EQ(CIdAllocator::SlotOf(c.GetId()), CIdAllocator::SlotOf(old));
    EXPECT_NE(c.GetId(), old);
    EXPECT_EQ(mgr.FindChild(old), nullptr);

    EXPECT_TRUE(mgr.DetachChildById(b.GetId()));
    EXPECT_EQ(b.GetId(), 0u);
    EXPECT_TRUE(mgr.DetachChildById(0xDEAD));
    mgr.DetachChild(&c);
    EXPECT_EQ(mgr.ChildCount(), 0);
    EXPECT_EQ(m_deaths, 0);
}

TEST_F(ObjectMgrTest, DetachAllKeepsObjectsAndHandles) {
    Child a(&m_deaths), b(&m_deaths);
    {
        CObjectMgr mgr;
        mgr.AddChild(&a);
        mgr.AddChild(&b);
        uint32_t ha = a.GetId();
        // Unlike DetachChild, this leaves each object its handle and keeps the slot issued. The
        // next child therefore has to get a different slot.
        EXPECT_TRUE(mgr.DetachAllChildren());
        EXPECT_EQ(mgr.ChildCount(), 0);
        EXPECT_EQ(a.GetId(), ha);  // not returned to the allocator
        EXPECT_TRUE(mgr.IdAllocator().IsIssued(ha));
        auto* c = new Child(&m_deaths);
        mgr.AddChild(c);
        EXPECT_NE(CIdAllocator::SlotOf(c->GetId()), CIdAllocator::SlotOf(ha));
    }
    EXPECT_EQ(m_deaths, 1);  // only the child still in the list
}

TEST_F(ObjectMgrTest, DeleteChildAndReleaseHandle) {
    CObjectMgr mgr;
    auto *a = new Child(&m_deaths), *b = new Child(&m_deaths);
    mgr.AddChild(a);
    mgr.AddChild(b);
    uint32_t ha = a->GetId();
    EXPECT_TRUE(mgr.DeleteChild(ha));
    EXPECT_EQ(m_deaths, 1);
    EXPECT_EQ(mgr.FindChild(ha), nullptr);
    EXPECT_TRUE(mgr.DeleteChild(ha));  // gone: nothing
    EXPECT_EQ(m_deaths, 1);
    EXPECT_FALSE(mgr.IdAllocator().IsIssued(ha));

    uint32_t hb = b->GetId();
    uint32_t copy = hb;
    // ReleaseHandle gives the slot back and sets the variable it is passed to 0. It works on a
    // copy here, so hb still holds the value to ask the allocator about.
    mgr.ReleaseHandle(&copy);
    EXPECT_EQ(copy, 0u);
    EXPECT_FALSE(mgr.IdAllocator().IsIssued(hb));
}

// A child whose destructor deletes another child of the same manager.
struct Cascading : CBaseObject {
    Cascading(CObjectMgr* mgr, int* deaths) : m_pMgr(mgr), m_deaths(deaths) {}
    ~Cascading() override {
        ++*m_deaths;
        // The victim is named by handle, so if it has already gone, DeleteChild finds nothing and
        // does nothing. A stored pointer would be left dangling in that case.
        if (m_victim) m_pMgr->DeleteChild(m_victim);
    }
    CObjectMgr* m_pMgr;
    int* m_deaths;
    // Zero means that there is no victim.
    uint32_t m_victim = 0;
};

TEST_F(ObjectMgrTest, DeletingTheManagerDeletesEveryChild) {
    {
        CObjectMgr mgr;
        auto* victim = new Child(&m_deaths);
        mgr.AddChild(victim);
        auto* cascade = new Cascading(&mgr, &m_deaths);
        cascade->m_victim = victim->GetId();
        // The manager's destruction runs this child's destructor, which calls back into the
        // manager to delete another one while the children are being cleared. The victim must
        // still be counted once, giving 3 in all with the child added last.
        mgr.AddChild(cascade);
        mgr.AddChild(new Child(&m_deaths));
        // Leaves a message queued for a child that is about to be deleted, so the destruction has
        // to cope with that as well.
        mgr.GetMsgQueue()->PostMessageById(0, victim->GetId(), 3, 1, nullptr, nullptr);
    }
    EXPECT_EQ(m_deaths, 3);
}

TEST_F(ObjectMgrTest, ReleaseTwiceThenReuse) {
    CObjectMgr mgr;
    mgr.AddChild(new Child(&m_deaths));
    mgr.AddChild(new Child(&m_deaths));
    EXPECT_TRUE(mgr.Release());
    EXPECT_EQ(m_deaths, 2);
    EXPECT_EQ(mgr.ChildCount(), 0);
    EXPECT_TRUE(mgr.Release());
    EXPECT_EQ(m_deaths, 2);
    // Released managers stay usable; the destructor releases once more.
    auto* c = new Child(&m_deaths);
    EXPECT_TRUE(mgr.AddChild(c));
    EXPECT_EQ(mgr.FindChild(c->GetId()), c);
}

// Every lookup by object and by handle agrees with a walk of the list, for
// the children and for objects that have left (whose stale handles and
// addresses must find nothing).
void ExpectIndexMatchesList(CObjectMgr& mgr, const std::vector<CMsgObject*>& objects,
                            const std::vector<uint32_t>& staleIds) {
    for (CMsgObject* object : objects) {
        // The walk of the list is the reference. The node found by object must be the very same
        // link, or null when the object is not in the list.
        CObjectMgr::ChildNode* walked = mgr.Children().Find(object);
        EXPECT_EQ(mgr.FindChildNodeOf(object), walked);
        EXPECT_EQ(mgr.HasChild(object), walked != nullptr);
        if (walked) {
            // Checked only for linked objects, because one that has left may carry handle 0 or,
            // after DetachAllChildren, still its old handle.
            EXPECT_EQ(mgr.FindChildNode(object->GetId()), walked);
        }
    }
    for (uint32_t id : staleIds) EXPECT_EQ(mgr.FindChild(id), nullptr) << id;
}

TEST_F(ObjectMgrTest, LookupsFollowTheListThroughEveryChange) {
    CObjectMgr mgr, other;
    Child a, b, c, d;
    std::vector<CMsgObject*> all{&a, &b, &c, &d};
    mgr.AddChild(&a);
    mgr.AddChildBack(&b);
    mgr.InsertChildBefore(&c, b.GetId());
    ExpectIndexMatchesList(mgr, all, {});

    // The list was a, c, b before this, so moving a to the back gives c, b, a.
    EXPECT_TRUE(mgr.MoveChildToBack(&a));
    EXPECT_EQ(Order(mgr), (std::vector<CMsgObject*>{&c, &b, &a}));
    EXPECT_FALSE(mgr.MoveChildToBack(&d));
    ExpectIndexMatchesList(mgr, all, {});

    const uint32_t oldB = b.GetId();
    mgr.DetachChild(&b);
    mgr.AddChild(&d);
    ExpectIndexMatchesList(mgr, all, {oldB});

    // A child given a new handle by a second manager: the first finds it by
    // object and by the handle it carries now, not by the one it had, and
    // lets it go cleanly.
    const uint32_t oldC = c.GetId();
    other.AddChild(&c);
    EXPECT_EQ(mgr.FindChild(oldC), nullptr);
    EXPECT_EQ(mgr.FindChild(c.GetId()), &c);
    EXPECT_TRUE(mgr.HasChild(&c));
    // Detaching from the second manager sets the handle of c to 0, so the first manager has to
    // find its link by the object alone.
    other.DetachChild(&c);
    mgr.DetachChild(&c);
    EXPECT_FALSE(mgr.HasChild(&c));
    EXPECT_EQ(mgr.FindChild(oldC), nullptr);
    ExpectIndexMatchesList(mgr, all, {oldB, oldC});

    // The same object linked twice: each link is found until both are gone.
    mgr.AddChild(&b);
    mgr.AddChildBack(&b);
    // The four links are a, d and b twice.
    EXPECT_EQ(mgr.ChildCount(), 4);
    ExpectIndexMatchesList(mgr, all, {});
    mgr.DetachChild(&b);
    EXPECT_TRUE(mgr.HasChild(&b));
    mgr.DetachChild(&b);
    EXPECT_FALSE(mgr.HasChild(&b));
    ExpectIndexMatchesList(mgr, all, {});

    mgr.DetachAllChildren();
    // The objects still in the list keep their handles through DetachAllChildren, and no lookup by
    // object may find them any more.
    ExpectIndexMatchesList(mgr, all, {});
    mgr.AddChild(&c);
    ExpectIndexMatchesList(mgr, all, {});
    // The children are on the stack, so the list has to be empty before the manager's destructor
    // deletes what it holds.
    mgr.DetachAllChildren();
}

}  // namespace
