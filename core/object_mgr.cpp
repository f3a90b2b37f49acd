/*
 * Keeps child objects in an ordered list, with maps beside it that lead from an object or a handle
 * to its list node. Register issues the handle and fills the maps when a child is linked; TakeNode
 * undoes both, and detaching or deleting a single child goes through it. Lookups try the maps and
 * walk the list where these cannot answer.
 */
#include "core/object_mgr.h"

CObjectMgr::CObjectMgr() {
    CObjectMgr::Create();
}

CObjectMgr::~CObjectMgr() {
    CObjectMgr::Release();
}

bool CObjectMgr::Create() {
    m_msgQueue.SetResolver(this);
    return true;
}

bool CObjectMgr::Release() {
    // Children go first, while the index and the allocator still hold their entries: TakeNode uses
    // both for each child. Only then are they cleared.
    DeleteAllChildren();
    m_children.ClearList();
    ClearIndex();
    m_idAllocator.Clear();
    m_msgQueue.Release();
    return true;
}

bool CObjectMgr::Register(CMsgObject* object, ChildNode* node) {
    if (!node) return false;
    m_idAllocator.AllocId(&object->m_id);
    // The map keeps one node per object, so emplace fails when the object is linked a second time.
    // From then on the flag sends lookups to the list, until ClearIndex sets it again.
    if (!m_nodeOf.emplace(object, node).second) m_objectIndexSure = false;
    m_nodeById[object->m_id] = node;
    m_idOfNode[node] = object->m_id;
    return true;
}

void CObjectMgr::ClearIndex() {
    m_nodeOf.clear();
    m_nodeById.clear();
    m_idOfNode.clear();
    m_objectIndexSure = true;
}

bool CObjectMgr::AddChild(CMsgObject* object) {
    if (!object) return false;
    return Register(object, m_children.AddHead(object));
}

bool CObjectMgr::AddChildBack(CMsgObject* object) {
    if (!object) return false;
    return Register(object, m_children.AddTail(object));
}

bool CObjectMgr::InsertChildBefore(CMsgObject* object, uint32_t beforeId) {
    if (!object) return false;
    ChildNode* before = FindChildNode(beforeId);
    if (before) Register(object, m_children.InsertBefore(object, before));
    return true;
}

CMsgObject* CObjectMgr::TakeNode(ChildNode* node) {
    CMsgObject* object = node->m_pData;
    // An entry is erased only if it names this very node. If an object is linked twice, its entry
    // keeps the first node, and taking the second must leave that entry in place.
    if (auto it = m_nodeOf.find(object); it != m_nodeOf.end() && it->second == node) m_nodeOf.erase(it);
    if (auto at = m_idOfNode.find(node); at != m_idOfNode.end()) {
        if (auto it = m_nodeById.find(at->second); it != m_nodeById.end() && it->second == node)
            m_nodeById.erase(it);
        m_idOfNode.erase(at);
    }
    m_children.FreeNode(node);
    if (object) {
        // The handle goes back to the allocator before the field is zeroed, as the field is the
        // only source of its value here.
        m_idAllocator.FreeId(object->m_id);
        object->m_id = 0;
    }
    return object;
}

bool CObjectMgr::DetachChild(CMsgObject* object) {
    if (ChildNode* node = FindChildNodeOf(object)) TakeNode(node);
    return true;
}

bool CObjectMgr::DetachChildById(uint32_t id) {
    if (ChildNode* node = FindChildNode(id)) TakeNode(node);
    return true;
}

bool CObjectMgr::DetachAllChildren() {
    m_children.ClearList();
    ClearIndex();
    return true;
}

CMsgObject* CObjectMgr::FindChild(uint32_t id) {
    ChildNode* node = FindChildNode(id);
    return node ? node->m_pData : nullptr;
}

CMsgObject* CObjectMgr::FindNextChild(uint32_t id) {
    ChildNode* node = FindChildNode(id);
    if (!node || node->m_pNext == m_children.End()) return nullptr;
    return node->m_pNext->m_pData;
}

CObjectMgr::ChildNode* CObjectMgr::FindChildNode(uint32_t id) {
    if (id == 0) return nullptr;
    // The child's present handle must still match the key, so a stale entry falls through to the
    // walk. A handle no child has also costs a full walk.
    if (auto it = m_nodeById.find(id); m_objectIndexSure && it != m_nodeById.end() && it->second->m_pData &&
                                       it->second->m_pData->GetId() == id)
        return it->second;
    for (ChildNode* n = m_children.First(); n != m_children.End(); n = n->m_pNext)
        if (n->m_pData && n->m_pData->GetId() == id) return n;
    return nullptr;
}

CObjectMgr::ChildNode* CObjectMgr::FindChildNodeOf(const CMsgObject* object) const {
    if (!m_objectIndexSure) return m_children.Find(object);
    const auto it = m_nodeOf.find(object);
    return it == m_nodeOf.end() ? nullptr : it->second;
}

// The child gets a new node, so the maps must follow it. For a child with handle 7 moved from node
// A to node B, the entry for A is dropped, B maps to 7, and 7 leads to B.
bool CObjectMgr::MoveChildToBack(CMsgObject* object) {
    ChildNode* node = FindChildNodeOf(object);
    if (!node) return false;
    m_children.FreeNode(node);
    ChildNode* back = m_children.AddTail(object);
    if (m_objectIndexSure) m_nodeOf[object] = back;
    if (auto at = m_idOfNode.find(node); at != m_idOfNode.end()) {
        const uint32_t id = at->second;
        m_idOfNode.erase(at);
        m_idOfNode[back] = id;
        if (auto it = m_nodeById.find(id); it != m_nodeById.end() && it->second == node) it->second = back;
    }
    return true;
}

CMsgObject* CObjectMgr::CreateObject(uint32_t) {
    return nullptr;
}

bool CObjectMgr::DeleteChild(uint32_t id) {
    // Unlinked before it is deleted, so its destructor may use the manager.
    if (ChildNode* node = FindChildNode(id)) delete TakeNode(node);
    return true;
}

bool CObjectMgr::DeleteAllChildren() {
    // One child at a time from the front: a destructor that removes other
    // children leaves the walk intact.
    while (!m_children.IsEmpty()) delete TakeNode(m_children.First());
    return true;
}

CBaseObject* CObjectMgr::FindChildByKind(uint32_t kind) {
    for (CMsgObject* child : m_children) {
        auto* object = dynamic_cast<CBaseObject*>(child);
        if (object && object->GetKindId() == kind) return object;
    }
    return nullptr;
}

void CObjectMgr::ReleaseHandle(uint32_t* id) {
    if (!id) return;
    m_idAllocator.FreeId(*id);
    *id = 0;
}
