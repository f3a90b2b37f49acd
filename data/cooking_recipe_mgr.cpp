/*
 * Turns the rows of the cooking table into recipe objects and finds them by either of two keys.
 * Loading appends the table to m_rows, makes one CCookRecipe per row and maps keys A and B to row
 * numbers; a lookup goes from key to row to object. A recipe holds only its manager, row and kind,
 * so its getters read the manager's cells at each call and need the manager alive with its rows
 * loaded.
 */
#include "data/cooking_recipe_mgr.h"

#include "data/item_table_mgr.h"
#include "data/meta_cache.h"

CCookRecipeMgr* g_pCookRecipeMgr = nullptr;

int32_t CCookRecipe::GetKeyA() const {
    return m_manager ? m_manager->GetCellInt(CCookRecipeMgr::COLUMN_KEY_A, m_row) : 0;
}

int32_t CCookRecipe::GetKeyB() const {
    return m_manager ? m_manager->GetCellInt(CCookRecipeMgr::COLUMN_KEY_B, m_row) : 0;
}

namespace {

CItemObject* TemplateOf(int32_t itemId) {
    // The sign is tested before the cast, since -1 would otherwise be looked up as id 4294967295.
    return g_pItemTableMgr && itemId > 0 ? g_pItemTableMgr->FindTemplateById(uint32_t(itemId)) : nullptr;
}

}  // namespace

CItemObject* CCookRecipe::GetItem() const {
    return TemplateOf(GetKeyB());
}

CItemObject* CCookRecipe::GetResultItem() const {
    return TemplateOf(GetKeyA());
}

int32_t CCookRecipe::GetSortKey() const {
    return m_manager ? m_manager->GetCellInt(CCookRecipeMgr::COLUMN_SORT_KEY, m_row) : 0;
}

uint32_t CCookRecipe::GetCost() const {
    return m_manager ? uint32_t(m_manager->GetCellInt(CCookRecipeMgr::COLUMN_COST, m_row)) : 0;
}

uint32_t CCookRecipe::GetSkillId() const {
    return m_manager ? uint32_t(m_manager->GetCellInt(CCookRecipeMgr::COLUMN_SKILL, m_row)) : 0;
}

uint8_t CCookRecipe::GetSkillLevel() const {
    return m_manager ? uint8_t(m_manager->GetCellInt(CCookRecipeMgr::COLUMN_SKILL_LEVEL, m_row)) : 0;
}

void CCookRecipe::GetIngredients(std::vector<uint32_t>& ids, std::vector<uint16_t>& amounts) const {
    ids.clear();
    amounts.clear();
    if (!m_manager) return;
    for (int n = 0; n < CCookRecipeMgr::INGREDIENT_COUNT; ++n) {
        const int column = CCookRecipeMgr::COLUMN_FIRST_INGREDIENT + 2 * n;
        const int32_t id = m_manager->GetCellInt(column, m_row);
        // The first id of 0 or less ends the list, so pairs after a gap are not read; the last
        // pair, n = 9, is in columns 23 and 24.
        if (id <= 0) break;
        ids.push_back(uint32_t(id));
        amounts.push_back(uint16_t(m_manager->GetCellInt(column + 1, m_row)));
    }
}

CCookRecipeMgr::CCookRecipeMgr() {
    ResetRecipes();
    LoadCookRecipes();
}

CCookRecipeMgr::~CCookRecipeMgr() {
    CCookRecipeMgr::Release();
}

void CCookRecipeMgr::ResetRecipes() {
    m_recipeCount = 0;
    m_recipes.clear();
    m_extra.reset();
}

void CCookRecipeMgr::LoadCookRecipes() {
    if (m_extra || m_rows.GetRowCount() > 0 || !g_pMetaCache) return;
    const CMetaRecord* table = g_pMetaCache->FindTableByName(COOK_RECIPE_TABLE);
    if (!table) return;
    m_rows.Append(*table);
    m_recipes.clear();
    m_recipes.reserve(m_rows.GetRowCount());
    for (int row = 0; row < int(m_rows.GetRowCount()); ++row) {
        uint8_t kind = uint8_t(GetCellInt(COLUMN_KIND, row));
        if (kind != 1 && kind != 2) {
            // A row of another kind still takes a place in m_recipes, because the indexes store
            // row numbers and GetRecipe uses them as positions: without it, the recipe of row 5
            // would sit at 4 after one skipped row.
            m_recipes.emplace_back(this, row, 0);
            continue;
        }
        const CCookRecipe& recipe = m_recipes.emplace_back(this, row, kind);
        // When two rows share a key, the later row replaces the earlier one in that index.
        m_indexA[recipe.GetKeyA()] = row;
        m_indexB[recipe.GetKeyB()] = row;
        ++m_recipeCount;
    }
}

// Pointers from GetRecipe and the finders dangle after this. With the rows and m_extra gone,
// LoadCookRecipes can load again.
bool CCookRecipeMgr::Release() {
    m_indexA.clear();
    m_indexB.clear();
    m_recipes.clear();
    m_extra.reset();
    m_rows.Clear();
    m_recipeCount = 0;
    return CObjectMgr::Release();
}

CCookRecipe* CCookRecipeMgr::GetRecipe(int index) {
    if (index < 0 || size_t(index) >= m_recipes.size()) return nullptr;
    return &m_recipes[size_t(index)];
}

CCookRecipe* CCookRecipeMgr::FindByKeyA(int32_t key) {
    auto found = m_indexA.find(key);
    return found == m_indexA.end() ? nullptr : GetRecipe(found->second);
}

CCookRecipe* CCookRecipeMgr::FindByKeyB(int32_t key) {
    auto found = m_indexB.find(key);
    return found == m_indexB.end() ? nullptr : GetRecipe(found->second);
}

CCookRecipe* CCookRecipeMgr::FindRecipeByItemId(uint32_t itemId) {
    LoadCookRecipes();
    return FindByKeyB(int32_t(itemId));
}

CCookRecipe* CCookRecipeMgr::FindRecipeByResultId(uint32_t dishId) {
    LoadCookRecipes();
    return FindByKeyA(int32_t(dishId));
}
