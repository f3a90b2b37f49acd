/*
 * Answers questions about skills from loaded data tables: cell values, values per skill level,
 * ranges, valid targets, cast positions and whether a character meets a skill's requirements.
 * Row-based calls take a row of the main table, which SkillIdToRow computes and FindRowById
 * searches for; level values come from a table nested in that row. Ranges and some other values
 * can come from the user's weapon instead, so they are asked of the game world at each call.
 * Running skill uses are child objects of the manager, and UpdateSkillUses advances them and
 * deletes the finished ones.
 */
#include "data/skill_table_mgr.h"

#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "data/game_hooks.h"
#include "data/item_object.h"

CSkillTableMgr* g_pSkillTableMgr = nullptr;

namespace {

// Degrees to radians as the cast-position search has always turned them.
constexpr double kRadiansPerDegree = 0.01745328888888889;
// Not the exact inverse of the constant above: an angle turned to degrees and back comes out
// smaller by about two parts in ten million.
constexpr double kDegreesPerRadian = 57.29577951308232;

bool IsAliveState(uint16_t state) {
    return state <= 2;
}

double Squared(double v) {
    return v * v;
}

}  // namespace

// Pure arithmetic, with no look at the table: the base id gives row 0, the next id row 1, and id 0
// also gives row 0. An id below the base gives a negative row.
int32_t SkillIdToRow(uint32_t skillId) {
    return skillId == 0 ? 0 : int32_t(skillId - SKILL_ID_BASE);
}

// Counts targets that are already closed too, unlike HasOpenTarget.
bool CSkillUse::HasTarget(uint32_t id) const {
    return std::any_of(m_targets.begin(), m_targets.end(), [id](const Target& t) { return t.m_id == id; });
}

bool CSkillUse::HasOpenTarget(uint32_t id) const {
    return std::any_of(m_targets.begin(), m_targets.end(),
                       [id](const Target& t) { return t.m_id == id && t.m_open; });
}

CSkillTableMgr::CSkillTableMgr() {
    // The result is dropped, so a table that failed to load shows only as a null pointer, which
    // the getters must allow for.
    CSkillTableMgr::Create();
}

CSkillTableMgr::~CSkillTableMgr() {
    CSkillTableMgr::Release();
}

namespace {

// The table of the file, or null when it does not load.
std::unique_ptr<CDataTable> LoadTable(int file) {
    auto table = std::make_unique<CDataTable>();
    if (!table->LoadDataTable(file)) table.reset();
    return table;
}

constexpr int SKILL_TABLE_13_FILE = 13;
constexpr int SKILL_TABLE_31_FILE = 31;
constexpr int SKILL_FACTOR_FILE = 24;
constexpr float DEFAULT_FACTORS[CSkillTableMgr::FACTOR_COUNT] = {6.0f, 7.0f, 5.0f, 5.0f};

}  // namespace

// The factor table is optional, as defaults stand in for it; only the three skill tables decide
// the result. A failed table does not stop the others from loading.
bool CSkillTableMgr::Create() {
    CObjectMgr::Create();
    m_table = LoadTable(SKILL_TABLE_FILE);
    m_table13 = LoadTable(SKILL_TABLE_13_FILE);
    m_table31 = LoadTable(SKILL_TABLE_31_FILE);
    if (std::unique_ptr<CDataTable> factors = LoadTable(SKILL_FACTOR_FILE)) {
        // Factor n is the number in column 1 of row n.
        for (int n = 0; n < FACTOR_COUNT; ++n) m_factors[n] = float(factors->GetInt(1, n));
    } else {
        std::copy(std::begin(DEFAULT_FACTORS), std::end(DEFAULT_FACTORS), m_factors);
    }
    return m_table && m_table13 && m_table31;
}

// Frees the tables but leaves the factors as they are. Nested level tables are reached through the
// main table, so pointers from Levels must not be kept past this call.
bool CSkillTableMgr::Release() {
    m_table.reset();
    m_table13.reset();
    m_table31.reset();
    return CObjectMgr::Release();
}

// ---------------------------------------------------------------------------
// Cells of the skill's row

uint32_t CSkillTableMgr::GetSkillId(int32_t row) const {
    return Int(SKILL_COL_ID, row);
}
const char* CSkillTableMgr::GetName(int32_t row) const {
    return Text(SKILL_COL_NAME, row);
}
const char* CSkillTableMgr::GetText3(int32_t row) const {
    return Text(SKILL_COL_TEXT_3, row);
}
const char* CSkillTableMgr::GetText44(int32_t row) const {
    return Text(SKILL_COL_TEXT_44, row);
}
const char* CSkillTableMgr::GetText46(int32_t row) const {
    return Text(SKILL_COL_TEXT_46, row);
}
// The narrow getters keep only the low bits of a cell: 300 would read as 44 here.
uint8_t CSkillTableMgr::GetByte5(int32_t row) const {
    return uint8_t(Int(SKILL_COL_BYTE_5, row));
}
uint8_t CSkillTableMgr::GetByte16(int32_t row) const {
    return uint8_t(Int(SKILL_COL_BYTE_16, row));
}
// The signed variants turn a low byte above 127 negative, so a cell of 255 reads as -1.
int8_t CSkillTableMgr::GetByte15(int32_t row) const {
    return int8_t(Int(SKILL_COL_BYTE_15, row));
}
int8_t CSkillTableMgr::GetByte26(int32_t row) const {
    return int8_t(Int(SKILL_COL_BYTE_26, row));
}
int8_t CSkillTableMgr::GetByte54(int32_t row) const {
    return int8_t(Int(SKILL_COL_BYTE_54, row));
}
int8_t CSkillTableMgr::GetByte55(int32_t row) const {
    return int8_t(Int(SKILL_COL_BYTE_55, row));
}
// Tests the whole cell and not its low byte, so 256 counts as set.
bool CSkillTableMgr::HasByte6(int32_t row) const {
    return Int(SKILL_COL_BYTE_6, row) != 0;
}
bool CSkillTableMgr::HasByte8(int32_t row) const {
    return Int(SKILL_COL_BYTE_8, row) != 0;
}
uint32_t CSkillTableMgr::GetDword11(int32_t row) const {
    return Int(SKILL_COL_DWORD_11, row);
}
uint32_t CSkillTableMgr::GetDword48(int32_t row) const {
    return Int(SKILL_COL_DWORD_48, row);
}
uint16_t CSkillTableMgr::GetEffectId(int32_t row) const {
    return uint16_t(Int(SKILL_COL_EFFECT_ID, row));
}
uint16_t CSkillTableMgr::GetCastEffectId(int32_t row) const {
    return uint16_t(Int(SKILL_COL_CAST_EFFECT_ID, row));
}
uint16_t CSkillTableMgr::GetOverlayKind(int32_t row) const {
    return uint16_t(Int(SKILL_COL_OVERLAY_KIND, row));
}
uint32_t CSkillTableMgr::GetDword49(int32_t row) const {
    return Int(SKILL_COL_DWORD_49, row);
}
uint8_t CSkillTableMgr::GetTargetType(int32_t row) const {
    return uint8_t(Int(SKILL_COL_TARGET_TYPE, row));
}

// Without the main table the outputs are set to 0, so a caller never reads stale values; a null
// output is skipped in that case.
bool CSkillTableMgr::Ref(int column, int32_t row, uint16_t* first, uint16_t* second, uint8_t* third) const {
    if (m_table) return m_table->GetRef(column, row, first, second, third);
    if (first) *first = 0;
    if (second) *second = 0;
    if (third) *third = 0;
    return false;
}

// The result of Ref is not passed on: true comes back even without a table, and the outputs then
// hold 0. GetResourceRef5ById does pass it on.
bool CSkillTableMgr::GetResourceRef12(int32_t row, uint16_t* first, uint16_t* second, uint8_t* third) const {
    Ref(SKILL_COL_REF_12, row, first, second, third);
    return true;
}
bool CSkillTableMgr::GetResourceRef13(int32_t row, uint16_t* first, uint16_t* second, uint8_t* third) const {
    Ref(SKILL_COL_REF_13, row, first, second, third);
    return true;
}
bool CSkillTableMgr::GetResourceRef56(int32_t row, uint16_t* first, uint16_t* second, uint8_t* third) const {
    Ref(SKILL_COL_REF_56, row, first, second, third);
    return true;
}
bool CSkillTableMgr::GetResourceRef57(int32_t row, uint16_t* first, uint16_t* second, uint8_t* third) const {
    Ref(SKILL_COL_REF_57, row, first, second, third);
    return true;
}

// The three pairs lie side by side, id first: ids come from firstColumn, +2 and +4, levels from
// +1, +3 and +5. An unused slot is still written, so callers must check the id themselves.
bool CSkillTableMgr::SkillPairs(int firstColumn, int32_t row, uint32_t ids[3], uint8_t levels[3]) const {
    for (int n = 0; n < 3; ++n) {
        ids[n] = Int(firstColumn + 2 * n, row);
        levels[n] = uint8_t(Int(firstColumn + 2 * n + 1, row));
    }
    return true;
}

bool CSkillTableMgr::GetRequiredSkills(int32_t row, uint32_t ids[3], uint8_t levels[3]) const {
    return SkillPairs(SKILL_COL_REQUIRED, row, ids, levels);
}

bool CSkillTableMgr::GetExcludingSkills(int32_t row, uint32_t ids[3], uint8_t levels[3]) const {
    return SkillPairs(SKILL_COL_EXCLUDING, row, ids, levels);
}

// ---------------------------------------------------------------------------
// The level table

const CDataTable* CSkillTableMgr::Levels(int32_t row) const {
    // Null means either no main table or no nested table in this row; the level readers treat both
    // as a skill without levels.
    return m_table ? m_table->GetNested(SKILL_COL_LEVELS, row) : nullptr;
}

uint32_t CSkillTableMgr::LevelInt(int32_t row, int32_t level, int column) const {
    const CDataTable* levels = Levels(row);
    // A negative level reads the first level's row. The upper end is not clamped here, unlike in
    // LevelIntOrMissing, which tells a missing level apart.
    return levels ? levels->GetInt(column, std::max(level, 0)) : 0;
}

// Tells "no such level" (-1) from an unknown row or a negative level (0). With 5 levels, level 4
// reads the last one and level 5 gives -1. The 64-bit result leaves room for large unsigned cells
// beside the -1.
int64_t CSkillTableMgr::LevelIntOrMissing(int32_t row, int32_t level, int column) const {
    if (!m_table || row < 0 || row >= m_table->GetRowCount()) return 0;
    // A row whose level column holds no nested table has no levels at all.
    const CDataTable* levels = Levels(row);
    // Tested before the null check below, so a row without levels gives -1 for level 0 and above,
    // but 0 for a negative level.
    if (level >= (levels ? levels->GetRowCount() : 0)) return -1;
    if (level < 0 || !levels) return 0;
    return levels->GetInt(column, level);
}

int32_t CSkillTableMgr::GetLevelByte3(int32_t row, int32_t level) const {
    return int32_t(LevelIntOrMissing(row, level, 3));
}
int32_t CSkillTableMgr::GetLevelByte4(int32_t row, int32_t level) const {
    return int32_t(LevelIntOrMissing(row, level, 4));
}
int64_t CSkillTableMgr::GetLevelDword5(int32_t row, int32_t level) const {
    return LevelIntOrMissing(row, level, 5);
}
uint8_t CSkillTableMgr::GetLevelByte12(int32_t row, int32_t level) const {
    return uint8_t(LevelInt(row, level, 12));
}
uint8_t CSkillTableMgr::GetLevelByte27(int32_t row, int32_t level) const {
    return uint8_t(LevelInt(row, level, 27));
}
uint8_t CSkillTableMgr::GetLevelByte30(int32_t row, int32_t level) const {
    return uint8_t(LevelInt(row, level, 30));
}
uint32_t CSkillTableMgr::GetLevelDword15(int32_t row, int32_t level) const {
    return LevelInt(row, level, 15);
}
uint32_t CSkillTableMgr::GetLevelDword25(int32_t row, int32_t level) const {
    return LevelInt(row, level, 25);
}
int32_t CSkillTableMgr::GetLevelTime31(int32_t row, int32_t level) const {
    // The cell is cut to a signed 16-bit number before scaling: 150 gives 1500 and 65535 gives
    // -10. GetLevelTime28 reads its cell as unsigned instead.
    return int16_t(LevelInt(row, level, 31)) * 10;
}
int32_t CSkillTableMgr::GetLevelTime32(int32_t row, int32_t level) const {
    return int16_t(LevelInt(row, level, 32)) * 10;
}
uint8_t CSkillTableMgr::GetLevelByte14(int32_t row, int32_t level) const {
    // Only mode 1 takes the skill's own level value; in the other modes the level table is not
    // read.
    return Int(SKILL_COL_MODE_15, row) == 1 ? uint8_t(LevelInt(row, level, 14)) : 0;
}
int32_t CSkillTableMgr::GetLevelCount(int32_t row) const {
    const CDataTable* levels = Levels(row);
    return levels ? levels->GetRowCount() : 0;
}

// ---------------------------------------------------------------------------
// By skill id

int32_t CSkillTableMgr::FindRowById(uint32_t skillId) const {
    if (!m_table) return -1;
    for (int32_t row = 0; row < m_table->GetRowCount(); ++row)
        if (m_table->GetInt(SKILL_COL_ID, row) == skillId) return row;
    return -1;
}

const char* CSkillTableMgr::GetTextById(uint32_t skillId) const {
    // The same column is read as a number where the mode is tested; here its cell is wanted as
    // text.
    return Text(SKILL_COL_MODE_15, FindRowById(skillId));
}

const char* CSkillTableMgr::GetNameById(uint32_t skillId) const {
    return Text(SKILL_COL_NAME, FindRowById(skillId));
}

bool CSkillTableMgr::GetResourceRef5ById(uint32_t skillId, uint16_t* first, uint16_t* second,
                                         uint8_t* third) const {
    // Reads as a reference the column that GetByte5 reads as a number. An unknown id arrives here
    // as row -1.
    return Ref(SKILL_COL_BYTE_5, FindRowById(skillId), first, second, third);
}

// ---------------------------------------------------------------------------
// Values that follow the weapon

CItemObject* CSkillTableMgr::Weapon(CChar* user) const {
    // The slot may be empty, so callers must test the result even when they pass a user.
    return user ? GameWorld().GetItemInSlot(user, WEAPON_SLOT) : nullptr;
}

// The mode cell picks the source: 1 is the skill's own cell, 2 the weapon's value, others 0.
// forceOwn reads the own cell whatever the mode is, so no weapon is needed then.
uint32_t CSkillTableMgr::GetDword9(int32_t row, CChar* user, bool forceOwn) const {
    uint32_t mode = Int(SKILL_COL_MODE_9, row);
    if (mode == 1 || forceOwn) return Int(SKILL_COL_VALUE_9, row);
    if (mode == 2) {
        CItemObject* weapon = Weapon(user);
        return weapon ? weapon->GetDword38() : 0;
    }
    return 0;
}

// Follows the same scheme as GetDword9, but the own value depends on the level. Mode 2 ignores the
// level and gives 0 without a weapon.
uint32_t CSkillTableMgr::GetLevelValue15ByMode(CChar* user, int32_t row, int32_t level) const {
    switch (Int(SKILL_COL_MODE_15, row)) {
        case 1:
            return LevelInt(row, level, 15);
        case 2: {
            CItemObject* weapon = Weapon(user);
            return weapon ? weapon->GetDword45() : 0;
        }
        default:
            return 0;
    }
}

// Element 0 is the minimum and 1 the maximum. Mode 1 reads both from one tuple cell of the skill,
// mode 2 asks the weapon. Without a usable source both ends are 0, and the point check then
// accepts only the user's own position.
int32_t CSkillTableMgr::Range(CChar* user, int32_t row, int element) const {
    switch (Int(SKILL_COL_RANGE_MODE, row)) {
        case 1:
            return m_table ? m_table->GetSignedTupleInt(SKILL_COL_RANGE, row, element) : 0;
        case 2: {
            CItemObject* weapon = Weapon(user);
            // Status 9 cancels the weapon's range even while the weapon is in its slot.
            if (!weapon || GameWorld().IsStatus9Set(user)) return 0;
            return element == 0 ? weapon->GetMinRange() : weapon->GetMaxRange();
        }
        default:
            return 0;
    }
}

int32_t CSkillTableMgr::GetMinRange(CChar* user, int32_t row) const {
    return Range(user, row, 0);
}

int32_t CSkillTableMgr::GetMaxRange(CChar* user, int32_t row) const {
    return Range(user, row, 1);
}

int32_t CSkillTableMgr::GetLevelTime28(CChar* user, int32_t row, int32_t level) const {
    CItemObject* weapon = Weapon(user);
    // The weapon selects the column: 26 when its byte 42 is set, and 28 otherwise, including when
    // there is no weapon.
    int column = weapon && weapon->HasByte42() ? 26 : 28;
    return int32_t(uint16_t(LevelInt(row, level, column))) * 10;
}

// ---------------------------------------------------------------------------
// Targets and ranges

bool CSkillTableMgr::IsValidTarget(CChar* user, CChar* target, int32_t row) const {
    IGameWorldHooks& world = GameWorld();
    const bool serverMode = g_config.m_useServer;
    // The target type of the row selects the rule, and a type without a case accepts anything,
    // even a null target. The null tests come first in each condition so that the hooks are not
    // asked about a missing target.
    switch (GetTargetType(row)) {
        case TARGET_ENEMY:
            return target && world.CanAttack(user, target);
        case TARGET_OTHER:
            // Outside server mode this type accepts any target, null included; with a server it
            // must be a character that is neither a player nor attackable.
            return !serverMode || (target && !world.IsPlayerChar(target) && !world.CanAttack(user, target));
        case TARGET_SELF:
            return target == user;
        case TARGET_ALIVE:
        case TARGET_ALIVE_2:
            return target && IsAliveState(world.GetState(target));
        case TARGET_NO_FLAG:
            return !world.IsTargetFlagSet();
        case TARGET_STANDING:
            return target && world.GetState(target) == 0;
        case TARGET_ANY_GIVEN:
            return target != nullptr;
        case TARGET_POINT:
            // Like TARGET_OTHER, except that player characters are accepted in server mode too.
            return !serverMode || (target && !world.CanAttack(user, target));
        default:
            return true;
    }
}

bool CSkillTableMgr::IsPointInRange(CChar* user, int32_t row, int32_t, int32_t x, int32_t y) const {
    auto [ux, uy] = GameWorld().GetPosition(user);
    // Squared distances are compared, which saves the root, and both ends of the range count as
    // inside. With a range of 3 to 5, an offset of (3, 4) gives 25 and is just accepted.
    double d2 = Squared(double(x) - ux) + Squared(double(y) - uy);
    double minRange = GetMinRange(user, row), maxRange = GetMaxRange(user, row);
    return Squared(minRange) <= d2 && d2 <= Squared(maxRange);
}

bool CSkillTableMgr::IsTargetInRange(CChar* user, int32_t row, int32_t, CChar* target) const {
    // With no target, or with the user as target, there is no distance to check.
    if (!target || target == user) return true;
    IGameWorldHooks& world = GameWorld();
    auto [ux, uy] = world.GetPosition(user);
    auto [tx, ty] = world.GetMapPoint(target);
    double radius = world.GetRadius(target);
    double d2 = Squared(double(tx) - ux) + Squared(double(ty) - uy);
    // The target's radius moves both limits outward: a range of 2 to 5 and a radius of 1 accept
    // distances from 3 to 6.
    double minRange = GetMinRange(user, row) + radius, maxRange = GetMaxRange(user, row) + radius;
    return Squared(minRange) <= d2 && d2 <= Squared(maxRange);
}

// Walks once around the centre in steps of CAST_ANGLE_STEP degrees and returns the first walkable
// point. If none is walkable, the last candidate comes back all the same, so a result is no proof
// that the point can be walked on.
std::pair<int32_t, int32_t> CSkillTableMgr::ScanAround(double cx, double cy, double startDegrees, double r,
                                                       double minRange, double maxRange, Fit fit) const {
    IGameWorldHooks& world = GameWorld();
    std::pair<int32_t, int32_t> last{-1, -1};
    for (int k = 0; k < 360; k += CAST_ANGLE_STEP) {
        const double a = (startDegrees + k) * kRadiansPerDegree;
        const double dx = std::cos(a), dy = std::sin(a);
        // The candidate lies at distance radius from the centre.
        double radius = std::max(r, 0.0);
        // The radius is corrected in whole steps of 1. With a maximum of 10, a radius of 10
        // shrinks to 9 in the first mode but stays in the second. GrowToMin stops before a step
        // would pass the maximum, even if the minimum is not reached.
        switch (fit) {
            case Fit::ShrinkAtOrBeyondMax:
                while (radius > 0 && radius >= maxRange) radius = std::max(radius - 1, 0.0);
                break;
            case Fit::ShrinkBeyondMax:
                while (radius > 0 && radius > maxRange) radius = std::max(radius - 1, 0.0);
                break;
            case Fit::GrowToMin:
                while (radius < minRange && radius + 1 <= maxRange) radius += 1;
                break;
        }
        // The casts cut toward zero, so the point can lie up to almost one unit off the computed
        // circle on each axis.
        last = {int32_t(cx + radius * dx), int32_t(cy + radius * dy)};
        if (world.IsWalkable(last.first, last.second)) return last;
    }
    return last;
}

// Finds a point from which the target is in range. (-1, -1) means there is nowhere to go: the user
// is already in range, there is no map, or the target is missing or not in an alive state. Callers
// cannot tell these cases apart by the result.
std::pair<int32_t, int32_t> CSkillTableMgr::FindCastPosition(CChar* user, int32_t row, int32_t,
                                                             CChar* target) const {
    IGameWorldHooks& world = GameWorld();
    if (!world.HasMap() || !target || !IsAliveState(world.GetState(target))) return {-1, -1};
    auto [tx, ty] = world.GetMapPoint(target);
    auto [ux, uy] = world.GetPosition(user);
    const double radius = world.GetRadius(target);
    const double ownMin = GetMinRange(user, row), ownMax = GetMaxRange(user, row);
    const double minRange = ownMin + radius, maxRange = ownMax + radius;
    const double d2 = Squared(double(tx) - ux) + Squared(double(ty) - uy);
    if (Squared(minRange) <= d2 && d2 <= Squared(maxRange)) return {-1, -1};
    // The angle points from the target to the user, so the search begins on the user's side and
    // turns away from there.
    const double start = std::atan2(double(uy) - ty, double(ux) - tx) * kDegreesPerRadian;
    // Too far aims at the middle of the range, too near at just past the minimum. With an own
    // range of 2 to 8 and a radius of 1, the limits are 3 and 9, and the search circle is 2 + 3 +
    // 1 + 0.5 = 6.5 or 3 + 0.5 = 3.5.
    if (d2 > Squared(maxRange))
        return ScanAround(tx, ty, start, ownMin + (ownMax - ownMin) * 0.5 + radius + 0.5, minRange, maxRange,
                          Fit::ShrinkAtOrBeyondMax);
    return ScanAround(tx, ty, start, minRange + 0.5, minRange, maxRange, Fit::GrowToMin);
}

std::pair<int32_t, int32_t> CSkillTableMgr::FindCastPositionForPoint(CChar* user, int32_t row, int32_t,
                                                                     int32_t x, int32_t y) const {
    IGameWorldHooks& world = GameWorld();
    if (!world.HasMap()) return {-1, -1};
    auto [ux, uy] = world.GetPosition(user);
    const double minRange = GetMinRange(user, row), maxRange = GetMaxRange(user, row);
    const double d2 = Squared(double(x) - ux) + Squared(double(y) - uy);
    // As in FindCastPosition, (-1, -1) also stands for "already in range".
    if (Squared(minRange) <= d2 && d2 <= Squared(maxRange)) return {-1, -1};
    const double start = std::atan2(double(uy) - y, double(ux) - x) * kDegreesPerRadian;
    // A point has no radius to add, and the circle lies at the full maximum range whether the user
    // is too near or too far.
    return ScanAround(x, y, start, maxRange, minRange, maxRange, Fit::ShrinkBeyondMax);
}

bool CSkillTableMgr::CanUseSkill(CChar* user, int32_t row, int32_t level) const {
    return MeetsSkillRules(user, row, level, false);
}

bool CSkillTableMgr::CanLearnNextLevel(CChar* user, int32_t row, int32_t learnedLevel) const {
    return MeetsSkillRules(user, row, learnedLevel, true);
}

// Checks the level's three requirement values first, then the lists of required and excluding
// skills. The flag only changes which list entries count as empty.
bool CSkillTableMgr::MeetsSkillRules(CChar* user, int32_t row, int32_t level, bool bareBaseIsNone) const {
    IGameWorldHooks& world = GameWorld();
    const int32_t required = GetLevelByte3(row, level);
    // -1 marks a level that does not exist and must be refused here, since as a plain number it
    // would pass the comparison.
    if (required == -1 || int64_t(required) > int64_t(world.GetRequirementValue(user, 0))) return false;
    if (GetLevelDword5(row, level) > int64_t(world.GetRequirementValue(user, 1))) return false;
    if (int64_t(GetLevelByte4(row, level)) > int64_t(world.GetRequirementValue(user, 2))) return false;
    // Above level 0 the two skill lists are not consulted; only the row's byte 8 decides.
    if (level > 0) return HasByte8(row);

    // An id equal to the base is an empty slot when learning, but means row 0 when using a skill.
    const auto none = [bareBaseIsNone](uint32_t id) {
        return id == 0 || (bareBaseIsNone && id == SKILL_ID_BASE);
    };
    uint32_t ids[3];
    uint8_t levels[3];
    GetRequiredSkills(row, ids, levels);
    for (int n = 0; n < 3; ++n) {
        if (none(ids[n])) continue;
        const int32_t skill = SkillIdToRow(ids[n]);
        // The stored value is one above the level compared: for a required level of 2, a value of
        // 3 passes and 2 fails. The 64-bit subtraction keeps a value of 0 at -1.
        if (!world.HasSkill(user, skill) || int64_t(world.GetSkillValue(user, skill)) - 1 < levels[n])
            return false;
    }
    GetExcludingSkills(row, ids, levels);
    for (int n = 0; n < 3; ++n) {
        if (none(ids[n])) continue;
        const int32_t skill = SkillIdToRow(ids[n]);
        // The reverse test: owning the skill below the listed level does no harm, reaching that
        // level blocks.
        if (world.HasSkill(user, skill) && int64_t(world.GetSkillValue(user, skill)) - 1 >= levels[n])
            return false;
    }
    return true;
}

// No file of the game's data holds a table of the skill sections (their
// icons, names and help texts), so every section is one the table does not
// know: the skill window draws no section icon, keeps its own title and shows
// no section help box.
bool CSkillTableMgr::GetSectionIcon(uint32_t, uint16_t* animation, uint16_t* motion,
                                    uint8_t* direction) const {
    if (animation) *animation = 0;
    if (motion) *motion = 0;
    if (direction) *direction = 0;
    return false;
}

// Null, not an empty text, marks an unknown section, so callers must test it before reading.
const char* CSkillTableMgr::GetSectionName(uint32_t) const {
    return nullptr;
}

const char* CSkillTableMgr::GetSectionHelp(uint32_t) const {
    return nullptr;
}

// ---------------------------------------------------------------------------
// Running skill uses

CSkillUse* CSkillTableMgr::FindActiveSkillUse(uint32_t ownerId, uint32_t targetId) {
    // The children may be other objects as well, so each is cast and skipped if it is no skill
    // use. The first match in child order wins.
    for (CMsgObject* child : Children()) {
        auto* use = dynamic_cast<CSkillUse*>(child);
        if (use && !use->m_finished && use->m_ownerId == ownerId && use->HasOpenTarget(targetId)) return use;
    }
    return nullptr;
}

bool CSkillTableMgr::MarkSkillTargetHit(uint32_t ownerId, uint32_t targetId) {
    CSkillUse* use = FindActiveSkillUse(ownerId, targetId);
    if (!use) return false;
    // Searches from the back, so a target listed several times is used up from its last open entry
    // to its first. With two open entries, two calls succeed, and a third finds this use no longer
    // active for the target.
    for (auto it = use->m_targets.rbegin(); it != use->m_targets.rend(); ++it)
        if (it->m_id == targetId && it->m_open) {
            it->m_open = false;
            it->m_hit = true;
            return true;
        }
    return false;
}

// Wider than FindActiveSkillUse: any owner matches, and finished uses and closed targets count
// too.
CSkillUse* CSkillTableMgr::FindSkillUseByTarget(uint32_t targetId) {
    for (CMsgObject* child : Children()) {
        auto* use = dynamic_cast<CSkillUse*>(child);
        if (use && use->HasTarget(targetId)) return use;
    }
    return nullptr;
}

bool CSkillTableMgr::UpdateSkillUses() {
    for (CMsgObject* child : Children())
        if (auto* use = dynamic_cast<CSkillUse*>(child)) use->Update();
    // Ids are gathered first and deleted afterwards, so that the child list is not changed while
    // it is being walked. A use that finishes in the update above is removed in the same call, and
    // pointers to it must not be kept beyond that.
    std::vector<uint32_t> finished;
    for (CMsgObject* child : Children()) {
        auto* use = dynamic_cast<CSkillUse*>(child);
        if (use && use->m_finished) finished.push_back(use->GetId());
    }
    for (uint32_t id : finished) DeleteChild(id);
    return true;
}
