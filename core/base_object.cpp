/*
 * Implements weak references and the basic behaviour of message and frame objects. An object and
 * its CWeakRefs share one counted record, made by the first Assign. The object's destructor marks
 * the record dead, and whoever drops the last share deletes it. The count is a plain integer, so
 * references to one object must not be changed from two threads at once.
 */
#include "core/base_object.h"

#include "core/message.h"
#include "core/object_mgr.h"

namespace {
void DropLiveness(CLiveness*& record) {
    if (record && --record->m_refCount == 0) delete record;
    record = nullptr;
}
}  // namespace

CRefTarget::~CRefTarget() {
    if (m_pLiveness) {
        // Marked before the drop, which may delete the record.
        m_pLiveness->m_dead = 1;
        DropLiveness(m_pLiveness);
    }
}

CWeakRef::CWeakRef(const CWeakRef& other) : m_pLiveness(other.m_pLiveness), m_pObject(other.m_pObject) {
    if (m_pLiveness) ++m_pLiveness->m_refCount;
}

CWeakRef& CWeakRef::operator=(const CWeakRef& other) {
    if (this != &other) {
        if (other.m_pLiveness) ++other.m_pLiveness->m_refCount;
        Drop();
        m_pLiveness = other.m_pLiveness;
        m_pObject = other.m_pObject;
    }
    return *this;
}

CWeakRef& CWeakRef::operator=(CWeakRef&& other) noexcept {
    if (this != &other) {
        Drop();
        m_pLiveness = other.m_pLiveness;
        m_pObject = other.m_pObject;
        // The source is emptied so that its destructor does not give up the share taken over here.
        other.m_pLiveness = nullptr;
        other.m_pObject = nullptr;
    }
    return *this;
}

CWeakRef::~CWeakRef() {
    Drop();
}

void CWeakRef::Drop() {
    DropLiveness(m_pLiveness);
    m_pObject = nullptr;
}

void CWeakRef::Assign(CRefTarget* object) {
    if (!object) {
        Drop();
        return;
    }
    if (!object->m_pLiveness) {
        object->m_pLiveness = new CLiveness;
        // With the share added below, a first Assign leaves the count at 2.
        object->m_pLiveness->m_refCount = 1;  // the object's own reference
    }
    CLiveness* record = object->m_pLiveness;
    ++record->m_refCount;  // taken before the old one is dropped: re-assigning is safe
    Drop();
    m_pLiveness = record;
    m_pObject = object;
}

uint64_t MsgObjectHeapBytes(uint64_t objectBytes) {
    return objectBytes + sizeof(CMsgPort);
}

uint64_t MsgObjectMemoryCost(uint64_t objectBytes) {
    // The two allocations are rounded separately; an object of 100 bytes, for example, costs 112.
    return HeapAllocationCost(objectBytes) + HeapAllocationCost(sizeof(CMsgPort));
}

CMsgObject::CMsgObject(CLockedMsgObject* router) : m_pPort(std::make_unique<CMsgPort>(router, this)) {}

CMsgObject::~CMsgObject() = default;

void CMsgObject::SetRouter(CObjectMgr* manager) {
    m_pPort->SetRouter(manager ? manager->GetMsgQueue() : nullptr);
}

CBaseObject::CBaseObject() = default;

CBaseObject::~CBaseObject() {
    // A destructor does not reach subclass overrides, so a subclass must release its own resources
    // in its own destructor.
    CBaseObject::Release();
    CBaseObject::Reset();
}

bool CBaseObject::Create() {
    m_kindId = KIND_NONE;
    return true;
}

bool CBaseObject::Release() {
    return true;
}

void CBaseObject::Reset() {
    SetAllFlags(true);
    m_kindId = KIND_NONE;
}

bool CBaseObject::Show() {
    SetAllFlags(true);
    return true;
}

bool CBaseObject::Hide() {
    SetAllFlags(false);
    return false;
}

bool CBaseObject::Execute() {
    // Each flag is read just before its phase, so a Hide during ProcessInput also stops this
    // call's Update and Draw.
    if (m_inputFlag) ProcessInput();
    if (m_updateFlag) Update();
    if (m_drawFlag) Draw();
    return true;
}
