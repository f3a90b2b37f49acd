/*
 * Hands out shared animations by number from a slot table, loading a file on a miss and counting
 * references on a hit. Loading can re-enter CreateNewObjAni for nested animations, so a stack of
 * numbers in progress detects cycles. Each loaded object sits in both a slot and the child list,
 * and both must drop it when it is freed.
 */
#include "anim/ani_mgr.h"

#include <algorithm>
#include <cstdio>

#include "anim/obj_ani.h"
#include "core/draw_object.h"
#include "core/error_box.h"
#include "core/util.h"
#include "data/char_resource_mgr.h"

CAniMgr* g_pAniMgr = nullptr;

bool CreateAniMgr() {
    if (!g_pAniMgr) g_pAniMgr = new CAniMgr();
    return true;
}

void DestroyAniMgr() {
    delete g_pAniMgr;
    g_pAniMgr = nullptr;
}

CAniMgr::CAniMgr() {
    Init();
}

CAniMgr::~CAniMgr() {
    CAniMgr::Release();
}

bool CAniMgr::Init() {
    m_slots.fill(nullptr);
    m_failed.reset();
    m_ready = 1;
    return true;
}

bool CAniMgr::Release() {
    ReleaseAll();
    return CObjectMgr::Release();
}

bool CAniMgr::IsLoading(uint32_t number) const {
    return std::find(m_loading.begin(), m_loading.end(), number) != m_loading.end();
}

CObjAni* CAniMgr::CreateNewObjAni(uint32_t number, CAniObject* requester) {
    if (number >= MAX_OBJANI) {
        ReportError("CAniMgr::CreateNewObjAni() Error, dwIndex[%d]>=MAX_OBJANI[%d]", int(number),
                    int(MAX_OBJANI));
        return nullptr;
    }
    char name[16];
    snprintf(name, sizeof name, "%4u", number);
    SpacesToZeros(name);
    if (CObjAni* ani = m_slots[number]) {
        ++ani->m_refCount;
        return ani;
    }
    // An animation whose file failed was reported at its first request.
    if (m_failed[number]) return nullptr;
    if (IsLoading(number)) {
        // A child of an animation being loaded leads back to it: the chain is refused.
        if (!m_loopFound)
            ReportError("CAniMgr::CreateNewObjAni() Error, animation [%s] contains itself", name);
        m_loopFound = true;
        return nullptr;
    }
    auto* ani = new CObjAni();
    ani->m_number = number;
    ani->m_pOwner = requester;
    m_loading.push_back(number);
    // The flag is tested after the load because a nested request can raise it even if LoadAniFile
    // reports success. If 5 contains 7 and 7 contains 5, the inner request for 5 raises it, then 7
    // and 5 both fail; it is cleared once the stack is empty.
    const bool loaded = ani->LoadAniFile(number) && !m_loopFound;
    m_loading.pop_back();
    if (m_loading.empty()) m_loopFound = false;
    if (!loaded) {
        delete ani;
        m_failed[number] = true;
        return nullptr;
    }
    snprintf(ani->m_name, sizeof ani->m_name, "%s", name);
    AddChild(ani);
    m_slots[number] = ani;
    ani->m_refCount = 1;
    return ani;
}

bool CAniMgr::ReleaseObjAni(uint32_t id) {
    if (!m_ready) return true;
    auto* ani = dynamic_cast<CObjAni*>(FindChild(id));
    if (!ani) return true;
    if (ani->m_refCount > 0) --ani->m_refCount;
    if (ani->m_refCount == 0 && !ani->m_resident) {
        if (ani->m_number < MAX_OBJANI && m_slots[ani->m_number] == ani) m_slots[ani->m_number] = nullptr;
        DetachChild(ani);
        delete ani;
    }
    return true;
}

bool CAniMgr::ReleaseAll() {
    // While this is 0, ReleaseObjAni does nothing, so a release made from a destructor below
    // cannot free a child twice or change the list under the loop.
    m_ready = 0;
    while (ChildCount() > 0) {
        CMsgObject* child = Children().First()->m_pData;
        if (auto* ani = dynamic_cast<CObjAni*>(child)) ani->m_resident = 0;
        DetachChild(child);
        delete child;
    }
    m_slots.fill(nullptr);
    // Forgetting the failures lets later requests try those files again.
    m_failed.reset();
    m_ready = 1;
    return true;
}
