/*
 * Turns the item table file into a pool of template items, pool position n holding the template of
 * table row n, and answers look-ups by index, kind or item id from it. Id look-ups go through a
 * map of pool positions, so a change that adds, moves or empties pool entries has to be followed
 * by MakeIdIndex. The constructor already loads the table, so an item factory has to be installed
 * before that for the templates to come from it. Current-item references are plain pointers that
 * own nothing, whereas the pool and the containers own their objects.
 */
#include "data/item_table_mgr.h"

#include <algorithm>

#include "data/item_object.h"
#include "data/slot_object_mgr.h"

CItemTableMgr* g_pItemTableMgr = nullptr;

namespace {
IItemObjectFactory* g_itemFactory = nullptr;
}

void SetItemObjectFactory(IItemObjectFactory* factory) {
    g_itemFactory = factory;
}

IItemObjectFactory* GetItemObjectFactory() {
    return g_itemFactory;
}

CItemObject* CItemTableMgr::NewItemObject() {
    return g_itemFactory ? g_itemFactory->NewItemObject() : new CItemObject;
}

CItemTableMgr::CItemTableMgr() {
    // The qualified call runs this class's Create; a virtual call in a constructor could not reach
    // a derived override anyway, and the same holds for the BuildItemIcons call inside it.
    CItemTableMgr::Create();
}

CItemTableMgr::~CItemTableMgr() {
    CItemTableMgr::Release();
}

bool CItemTableMgr::Create() {
    CObjectMgr::Create();
    m_pool.clear();
    for (auto& c : m_containers) c.reset();
    for (CItemObject*& item : m_currentItems) item = nullptr;
    BuildItemIcons();
    return true;
}

bool CItemTableMgr::BuildItemIcons() {
    m_pool.clear();
    m_entryOfId.clear();
    m_table = std::make_unique<CDataTable>();
    if (!m_table->LoadDataTable(ITEM_TABLE_FILE)) return false;
    const int rows = m_table->GetRowCount();
    const size_t itemBytes = g_itemFactory ? g_itemFactory->ItemObjectBytes() : sizeof(CItemObject);
    // The memory is charged before a template is made; the cost handed over is that of one object
    // plus its pool slot. On refusal the loaded table gives way to a fresh, unloaded one, so
    // GetTable stays non-null while the pool is empty, and the result is still true.
    if (!m_table->ChargeRows(MsgObjectMemoryCost(itemBytes) + sizeof(m_pool[0]))) {
        m_table = std::make_unique<CDataTable>();
        return true;
    }
    m_pool.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        std::unique_ptr<CItemObject> item(NewItemObject());
        item->Init(row, m_table->GetInt(ITEM_COL_ITEM_ID, row));
        item->SetName(m_table->GetText(ITEM_COL_NAME, row));  // the global may not point here yet
        m_pool.push_back(std::move(item));
    }
    MakeIdIndex();
    return true;
}

void CItemTableMgr::MakeIdIndex() {
    m_entryOfId.clear();
    m_entryOfId.reserve(m_pool.size());
    // try_emplace leaves an id that is already present alone, so the lowest position wins: ids 5,
    // 7, 5 give 5 -> 0 and 7 -> 1. After the first 5 is deleted, the rebuild gives 5 -> 2.
    for (size_t n = 0; n < m_pool.size(); ++n)
        if (m_pool[n]) m_entryOfId.try_emplace(m_pool[n]->GetItemId(), n);
}

bool CItemTableMgr::Release() {
    // Items going away ask the manager to forget them; it forgets all first.
    for (CItemObject*& item : m_currentItems) item = nullptr;
    for (auto& c : m_containers) c.reset();
    m_pool.clear();
    m_entryOfId.clear();
    m_table.reset();
    m_setTable.reset();
    return CObjectMgr::Release();
}

CItemObject* CItemTableMgr::GetTemplate(int index) const {
    return index >= 0 && index < int(m_pool.size()) ? m_pool[size_t(index)].get() : nullptr;
}

CItemObject* CItemTableMgr::FindTemplateByKind(uint32_t kind) const {
    for (const auto& item : m_pool)
        if (item && item->GetKindId() == kind) return item.get();
    return nullptr;
}

CItemObject* CItemTableMgr::FindTemplateById(uint32_t itemId) const {
    const auto found = m_entryOfId.find(itemId);
    // The position needs no check of its own: the map holds positions of non-null entries and is
    // rebuilt when one is emptied.
    return found == m_entryOfId.end() ? nullptr : m_pool[found->second].get();
}

int CItemTableMgr::FindFreeEntry() const {
    const int count = std::min(int(m_pool.size()), MAX_POOL_SEARCH);
    for (int n = 0; n < count; ++n)
        if (!m_pool[size_t(n)] || m_pool[size_t(n)]->GetItemId() == 0) return n;
    return -1;
}

uint32_t CItemTableMgr::ValueOf(const CItemObject* found, uint32_t (CItemObject::*read)() const) {
    return found ? (found->*read)() : 0;
}

uint32_t CItemTableMgr::GetCurrentByKind(uint32_t kind) const {
    return ValueOf(FindTemplateByKind(kind), &CItemObject::GetCurrent);
}

uint32_t CItemTableMgr::GetMaximumByKind(uint32_t kind) const {
    return ValueOf(FindTemplateByKind(kind), &CItemObject::GetMaximum);
}

uint32_t CItemTableMgr::GetCurrentById(uint32_t itemId) const {
    return ValueOf(FindTemplateById(itemId), &CItemObject::GetCurrent);
}

uint32_t CItemTableMgr::GetMaximumById(uint32_t itemId) const {
    return ValueOf(FindTemplateById(itemId), &CItemObject::GetMaximum);
}

bool CItemTableMgr::DeleteLookedUp(uint32_t itemId) {
    const auto found = m_entryOfId.find(itemId);
    if (found == m_entryOfId.end()) return false;
    m_pool[found->second].reset();
    // A later template of the same id, when there is one, is the one found now.
    MakeIdIndex();
    return true;
}

CItemObject* CItemTableMgr::CreateItem(uint32_t itemId) const {
    const CItemObject* found = FindTemplateById(itemId);
    if (!found) return nullptr;
    CItemObject* item = NewItemObject();
    item->Init(found->GetItemRow(), itemId);
    return item;
}

void CItemTableMgr::UpdateContainers() {
    for (auto& c : m_containers)
        if (c) c->Update();
}

CSlotObjectMgr* CItemTableMgr::GetContainer(int index) const {
    return index >= 0 && index < CONTAINER_COUNT ? m_containers[index].get() : nullptr;
}

void CItemTableMgr::SetContainer(int index, CSlotObjectMgr* container) {
    // An index out of range leaves the container with the caller; otherwise the manager owns it
    // from here on.
    if (index >= 0 && index < CONTAINER_COUNT) m_containers[index].reset(container);
}

CItemObject* CItemTableMgr::GetCurrentItem(int index) const {
    return index >= 0 && index < CURRENT_ITEM_COUNT ? m_currentItems[index] : nullptr;
}

void CItemTableMgr::SetCurrentItem(int index, CItemObject* item) {
    if (index >= 0 && index < CURRENT_ITEM_COUNT) m_currentItems[index] = item;
}

void CItemTableMgr::ForgetItem(const CItemObject* item) {
    for (CItemObject*& current : m_currentItems)
        if (current == item) current = nullptr;
}
