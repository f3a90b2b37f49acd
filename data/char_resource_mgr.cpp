/*
 * Answers questions about characters by id, row or name from seven definition tables, and keeps a
 * flag per id and the shadow sprite. The constructor loads everything through Create, and Release
 * drops it again. A kind selects the table (0 players, 1 NPCs, 2 and 3 monsters), and an id minus
 * the base of its kind is the row in it. The animation sets are nested tables, found in rows that
 * form blocks of fixed size. The shadow sprite comes from a factory that must be installed before
 * the manager is created.
 */
#include "data/char_resource_mgr.h"

#include <algorithm>
#include <cstring>

CCharResourceMgr* g_pCharResourceMgr = nullptr;

namespace {

// Not owned, and read only while a manager is created: a factory installed later does not give an
// existing manager a shadow.
IShadowSpriteFactory* g_shadowSprites = nullptr;

// Columns of the definition tables.
constexpr int COL_NAME = 2;
constexpr int COL_NPC_NAME = 0;
constexpr int COL_PLAYER_REF = 5;  // players and NPCs
constexpr int COL_PLAYER_PORTRAIT = 6;
constexpr int COL_MONSTER_REF = 3;
constexpr int COL_MONSTER_BYTE_14 = 14;
constexpr int COL_MONSTER_KIND = 15;
constexpr int COL_MONSTER_REF_85 = 85;
// The movement columns follow the last of each definition table's own:
// speed factor, run speed, walk speed, light.
constexpr int COL_MONSTER_MOVE_FIRST = 16;
constexpr int COL_NPC_MOVE_FIRST = 11;
// Offsets that MoveValue adds to the first movement column: the light is column 11 + 3 = 14 for
// NPCs and 16 + 3 = 19 for monsters.
enum : int { MOVE_SPEED_FACTOR, MOVE_RUN_SPEED, MOVE_WALK_SPEED, MOVE_LIGHT };
constexpr int COL_LEVEL_RANGE = 1;
constexpr int COL_LEVEL_COLOR = 2;
constexpr int COL_GROUP_FLAG = 2;
constexpr int COL_GROUP_IDS = 3;
constexpr int COL_FIRST_ANI_ID = 9;
constexpr int COL_LAST_ANI_ID = 12;

bool IsMonsterKind(uint16_t kind) {
    return kind == 2 || kind == 3;
}

}  // namespace

void SetShadowSpriteFactory(IShadowSpriteFactory* factory) {
    g_shadowSprites = factory;
}

IShadowSpriteFactory* GetShadowSpriteFactory() {
    return g_shadowSprites;
}

CCharResourceMgr::CCharResourceMgr() {
    CCharResourceMgr::Create();
}

CCharResourceMgr::~CCharResourceMgr() {
    CCharResourceMgr::Release();
}

bool CCharResourceMgr::Create() {
    CObjectMgr::Create();
    m_idFlags.clear();
    LoadTables();
    // Without a factory the manager still works; DrawShadow then returns false.
    m_shadow = g_shadowSprites ? g_shadowSprites->MakeShadowSprite(SHADOW_ANIMATION) : nullptr;
    return true;
}

std::unique_ptr<CDataTable> CCharResourceMgr::Load(int fileNumber) {
    auto table = std::make_unique<CDataTable>();
    // A table object is returned whatever the loading gave, so the table members are null only
    // before LoadTables and after Release. The null tests in the lookups cover those times.
    table->LoadDataTable(fileNumber);
    return table;
}

void CCharResourceMgr::LoadTables() {
    m_players = Load(PLAYER_FILE);
    m_monsters = Load(MONSTER_FILE);
    m_npcs = Load(NPC_FILE);
    m_classAni = Load(CLASS_ANI_FILE);
    m_idAni = Load(ID_ANI_FILE);
    m_levelColors = Load(LEVEL_COLOR_FILE);
    m_groups = Load(GROUP_FILE);
}

bool CCharResourceMgr::Release() {
    // Pointers handed out by GetTable end here.
    for (auto* table : {&m_players, &m_monsters, &m_npcs, &m_classAni, &m_idAni, &m_levelColors, &m_groups})
        table->reset();
    m_idFlags.clear();
    m_shadow.reset();
    return CObjectMgr::Release();
}

const CDataTable* CCharResourceMgr::GetTable(uint16_t kind) const {
    switch (kind) {
        case 0:
            return m_players.get();
        case 1:
            return m_npcs.get();
        case 2:
        case 3:
            return m_monsters.get();
        default:
            return nullptr;
    }
}

// The row is not checked against the table; RowOf does that. An id one below its base gives -1. An
// unknown kind gives row 0, which is harmless in RowOf because GetTable has no table for it.
int32_t CCharResourceMgr::IdToRow(uint32_t id, uint16_t kind) {
    switch (kind) {
        case 0:
            return int32_t(id - PLAYER_ID_BASE);
        case 1:
            return int32_t(id - NPC_ID_BASE);
        case 2:
        case 3:
            return int32_t(id - MONSTER_ID_BASE);
        default:
            return 0;
    }
}

int32_t CCharResourceMgr::RowOf(uint32_t id, uint16_t kind) const {
    const CDataTable* table = GetTable(kind);
    int32_t row = IdToRow(id, kind);
    // A result of 0 or more also means that the table exists, which MoveValue relies on.
    return table && row >= 0 && row < table->GetRowCount() ? row : -1;
}

uint16_t CCharResourceMgr::RefNumber(const CDataTable* table, int column, int32_t row) const {
    // Stays 0 when there is no table, so 0 stands for no resource.
    uint16_t number = 0;
    if (table) table->GetRef(column, row, &number, nullptr, nullptr);
    return number;
}

uint16_t CCharResourceMgr::GetResourceNumber(uint32_t id, uint16_t kind) const {
    return RefNumber(GetTable(kind), IsMonsterKind(kind) ? COL_MONSTER_REF : COL_PLAYER_REF,
                     IdToRow(id, kind));
}

uint32_t CCharResourceMgr::GetPortraitAni(int32_t type) const {
    const CDataTable* players = m_players.get();
    // The type is used directly as the row, without an id base, and must be below both the number
    // of player types and the rows loaded.
    if (!players || type < 0 || type >= PLAYER_TYPE_COUNT || type >= players->GetRowCount()) return 0;
    return players->GetInt(COL_PLAYER_PORTRAIT, type);
}

uint16_t CCharResourceMgr::FindResourceNumberByName(const char* name, uint16_t kind) const {
    const CDataTable* table = GetTable(kind);
    if (!table || !name) return 0;
    for (int32_t row = 0; row < table->GetRowCount(); ++row) {
        const char* cell = table->GetText(COL_NAME, row);
        // The match is exact, upper and lower case included, and the first matching row wins.
        if (cell && std::strcmp(cell, name) == 0)
            return RefNumber(table, IsMonsterKind(kind) ? COL_MONSTER_REF : COL_PLAYER_REF, row);
    }
    return 0;
}

int32_t CCharResourceMgr::FindRowByName(const char* name, uint16_t kind) {
    const CDataTable* table = GetTable(kind);
    if (!table || !name) return -1;
    // For NPCs this compares column 0, while GetName and FindResourceNumberByName read column 2
    // for every kind. A text from GetName is therefore not the one searched here when the kind is
    // 1.
    const int column = kind == 1 ? COL_NPC_NAME : COL_NAME;
    for (int32_t row = 0; row < table->GetRowCount(); ++row) {
        const char* cell = table->GetText(column, row);
        if (cell && std::strcmp(cell, name) == 0) return row;
    }
    return -1;
}

const char* CCharResourceMgr::GetName(uint32_t id, uint16_t kind) {
    const CDataTable* table = GetTable(kind);
    return table ? table->GetText(COL_NAME, IdToRow(id, kind)) : nullptr;
}

int32_t CCharResourceMgr::FindRow(uint32_t id, uint16_t kind) {
    return RowOf(id, kind);
}

const char* CCharResourceMgr::GetMonsterName(uint32_t id) const {
    return m_monsters ? m_monsters->GetText(COL_NAME, int32_t(id - MONSTER_ID_BASE)) : nullptr;
}

uint16_t CCharResourceMgr::GetMonsterRef85(uint32_t id) const {
    return RefNumber(m_monsters.get(), COL_MONSTER_REF_85, int32_t(id - MONSTER_ID_BASE));
}

// The three pointers must not be null: they are set to 0 before anything is tested, so an unknown
// id leaves zeros.
void CCharResourceMgr::GetMonsterAniRef(uint32_t id, uint16_t* animation, uint16_t* motion,
                                        uint8_t* direction) const {
    *animation = *motion = 0;
    *direction = 0;
    // Subtracted in 64 bits, so an id below the base gives a negative row instead of wrapping
    // round.
    const int64_t row = int64_t(id) - MONSTER_ID_BASE;
    if (!m_monsters || row < 0 || row >= m_monsters->GetRowCount()) return;
    m_monsters->GetRef(COL_MONSTER_REF, int32_t(row), animation, motion, direction);
}

uint8_t CCharResourceMgr::GetMonsterByte14(int32_t row) const {
    // Takes a row, not an id, and keeps the low 8 bits of the cell: 300 would give 44.
    return m_monsters ? uint8_t(m_monsters->GetInt(COL_MONSTER_BYTE_14, row)) : 0;
}

// Only kind 2 reads the table. Kind 3 gives -1 like NPCs, although it shares the monster table.
int32_t CCharResourceMgr::GetKindByte(int32_t row, uint16_t kind) const {
    if (kind == 0) return 1;
    if (kind == 2) return m_monsters ? uint8_t(m_monsters->GetInt(COL_MONSTER_KIND, row)) : 0;
    return -1;
}

uint32_t CCharResourceMgr::MoveValue(uint32_t id, uint16_t kind, int offset) const {
    const int32_t row = RowOf(id, kind);
    // Players have no movement columns here, so they get 0, the same answer as for an unknown id.
    if (row < 0 || kind == 0) return 0;
    const int first = kind == 1 ? COL_NPC_MOVE_FIRST : COL_MONSTER_MOVE_FIRST;
    return GetTable(kind)->GetInt(first + offset, row);
}

uint32_t CCharResourceMgr::GetSpeedFactorValue(uint32_t id, uint16_t kind) const {
    return MoveValue(id, kind, MOVE_SPEED_FACTOR);
}

uint32_t CCharResourceMgr::GetRunSpeedValue(uint32_t id, uint16_t kind) const {
    return MoveValue(id, kind, MOVE_RUN_SPEED);
}

uint32_t CCharResourceMgr::GetWalkSpeedValue(uint32_t id, uint16_t kind) const {
    return MoveValue(id, kind, MOVE_WALK_SPEED);
}

uint32_t CCharResourceMgr::GetLightRadius(uint32_t id, uint16_t kind) const {
    return MoveValue(id, kind, MOVE_LIGHT);
}

uint32_t CCharResourceMgr::GetLevelColor(int32_t a, int32_t b) const {
    if (!m_levelColors) return NO_LEVEL_COLOR;
    // In 64 bits, as the difference of two 32-bit values can overflow 32.
    const int64_t difference = int64_t(a) - b;
    for (int32_t row = 0; row < m_levelColors->GetRowCount(); ++row) {
        int32_t minimum = m_levelColors->GetSignedTupleInt(COL_LEVEL_RANGE, row, 0);
        int32_t maximum = m_levelColors->GetSignedTupleInt(COL_LEVEL_RANGE, row, 1);
        // Both ends of the range belong to it. The first row that fits decides, so the order of
        // rows matters where ranges overlap.
        if (difference < minimum || difference > maximum) continue;
        const uint8_t* rgb = m_levelColors->GetBytes3(COL_LEVEL_COLOR, row);
        // Red goes into the high byte, the reverse of SetColorByIndex: 255, 128, 0 gives 0xFF8000.
        // A fitting row without colour bytes gives 0 and ends the search.
        return rgb ? uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2] : 0;
    }
    return NO_LEVEL_COLOR;
}

const CDataTable* CCharResourceMgr::GetClassAniSet(int32_t group, int32_t index, int32_t part) const {
    // The upper bound on index matters: a larger one would land in the rows of the next group.
    if (!m_classAni || group < 0 || index < 0 || index >= CLASS_ANI_GROUP_ROWS || part < 0) return nullptr;
    // Each group takes CLASS_ANI_GROUP_ROWS rows in a run; the product is made in 64 bits so that
    // a large group fails the row test below instead of overflowing.
    const int64_t row = int64_t(group) * CLASS_ANI_GROUP_ROWS + index;
    if (row >= m_classAni->GetRowCount()) return nullptr;
    // Part 0 is column 1, so column 0 is never read as a set.
    return m_classAni->GetNested(part + 1, int32_t(row));
}

int32_t CCharResourceMgr::GetClassAniSetCount(int32_t group, int32_t index, int32_t part) const {
    const CDataTable* set = GetClassAniSet(group, index, part);
    return set ? set->GetRowCount() : 0;
}

const CDataTable* CCharResourceMgr::GetIdAniSet(uint32_t id, int32_t index, int32_t column) const {
    if (!m_idAni || index < 0 || index >= ID_ANI_GROUP_ROWS) return nullptr;
    const int32_t rows = m_idAni->GetRowCount();
    // Only the first row of each block is searched for the id, in columns 9 to 12. The index then
    // picks the row inside the block: a match in block 2 with index 1 reads row 2 *
    // ID_ANI_GROUP_ROWS + 1.
    for (int32_t first = 0, group = 0; first < rows; first += ID_ANI_GROUP_ROWS, ++group) {
        bool match = false;
        for (int c = COL_FIRST_ANI_ID; c <= COL_LAST_ANI_ID && !match; ++c)
            match = m_idAni->GetInt(c, first) == id;
        if (match) return m_idAni->GetNested(column, group * ID_ANI_GROUP_ROWS + index);
    }
    return nullptr;
}

int32_t CCharResourceMgr::GetIdAniSetCount(uint32_t id, int32_t index, int32_t column) const {
    const CDataTable* set = GetIdAniSet(id, index, column);
    return set ? set->GetRowCount() : 0;
}

// The first row that lists the id decides: if its flag is not 1 the answer is false, even when a
// later row with the flag lists the id too.
bool CCharResourceMgr::IsIdInFlaggedGroup(uint32_t id) const {
    if (!m_groups) return false;
    const CDataColumn* ids = m_groups->GetColumn(COL_GROUP_IDS);
    // A missing column, or one that is not a list, counts as having no ids, so the answer is
    // false.
    const int count = ids && ids->m_type == kColList ? ids->m_listLength : 0;
    for (int32_t row = 0; row < m_groups->GetRowCount(); ++row)
        for (int n = 0; n < count; ++n)
            if (m_groups->GetTupleInt(COL_GROUP_IDS, row, n) == id)
                return m_groups->GetInt(COL_GROUP_FLAG, row) == 1;
    return false;
}

// Changes the existing node if there is one, which keeps the list at one node per id.
void CCharResourceMgr::SetIdFlag(uint32_t id, uint8_t flag) {
    if (CIdFlag* node = FindIdFlag(id))
        node->m_flag = flag;
    else
        m_idFlags.push_back({id, flag});
}

CIdFlag* CCharResourceMgr::FindIdFlag(uint32_t id) {
    auto found =
        std::find_if(m_idFlags.begin(), m_idFlags.end(), [id](const CIdFlag& f) { return f.m_id == id; });
    // The pointer leads into the list and stays valid while other flags come and go, until this
    // one is removed or Create or Release clears the list.
    return found == m_idFlags.end() ? nullptr : &*found;
}

void CCharResourceMgr::RemoveIdFlag(uint32_t id) {
    m_idFlags.remove_if([id](const CIdFlag& f) { return f.m_id == id; });
}

bool CCharResourceMgr::DrawShadow(int32_t x, int32_t y, int32_t size) {
    if (!m_shadow) return false;
    m_shadow->SetScreenPosition(x, y, 0);
    m_shadow->SetDirection(2);
    // The size selects the sprite's motion, so it is held to 0 to MAX_SHADOW_SIZE; a larger shadow
    // is drawn at the largest size. The sprite is shared by all calls, so position and motion are
    // set anew before each Draw.
    m_shadow->SetMotion(std::clamp(size, 0, MAX_SHADOW_SIZE));
    m_shadow->Draw();
    return true;
}
