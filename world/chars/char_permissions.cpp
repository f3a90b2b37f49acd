// The controller's yes/no questions: may the character act, attack, use a
// skill, chat; is it shown to the user; is a target near.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "anim/ani_services.h"
#include "core/config.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "data/text_tables.h"
#include "platform/clock.h"
#include "ui/items/item_info.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"
#include "world/chars/char_skills.h"
#include "world/map/map.h"

namespace {

constexpr uint32_t DEFAULT_THROTTLE_MS = 500;
// Counted from m_timerStart, the same timer that CanChat switches off.
constexpr uint32_t COMBO_WINDOW_MS = 500;
constexpr uint32_t STEP_GUARD_MS = 1000;
constexpr int32_t NEAR_TARGET_TILES = 8;
// Text-table rows of the skill costs, in the order they are compared.
constexpr int COST_TEXT_FIRST = 9;
constexpr int COST_COUNT = 6;

bool AnyStatus(const CCharData& data, std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        if (data.IsStatus(id)) return true;
    return false;
}

bool IsMotion(uint32_t motion, std::initializer_list<uint32_t> motions) {
    for (uint32_t m : motions)
        if (motion == m) return true;
    return false;
}

bool EventRunning() {
    IAniEvents* events = GetAniEvents();
    return events && events->IsVisualEventRunning();
}

bool FieldScriptRunning() {
    IAniEvents* events = GetAniEvents();
    return events && events->IsFieldScriptRunning();
}

// The lock counts only while a field script or a visual event is running. A lock left set with
// neither running blocks nothing.
bool InputBlocked() {
    IAniEvents* events = GetAniEvents();
    return events && (events->IsFieldScriptRunning() || events->IsVisualEventRunning()) &&
           events->IsInputLocked();
}

// The difference is unsigned, so a delay of 0 has always elapsed. The bound is inclusive: a delay
// of 800 started at 1000 is over at 1800.
bool Elapsed(const CCharData& data, int delay, uint32_t now) {
    return now - data.m_actionStart[delay] >= data.m_actionDelay[delay];
}

// Does nothing without a buffer, so callers may pass null when they want only the yes or no. The
// text goes through "%s" so that a percent sign in a table row is not read as a format, and a long
// row is cut to the capacity.
void SetMessage(char* message, size_t capacity, int row) {
    if (message && capacity > 0) std::snprintf(message, capacity, "%s", GetTableText(CHECK_TEXT_TABLE, row));
}

// The character type names: text table 0 from row 14, one per type.
constexpr int TYPE_NAME_TABLE = 0;
constexpr int TYPE_NAME_FIRST = 14;
constexpr int TYPE_COUNT = 14;
constexpr int EQUIP_REQUIREMENTS = 4;
// The texts of the equipment refusals (text table 1): the type, then one
// per requirement kind from 1 (level) to 8 (the sixth attribute).
constexpr int EQUIP_TEXT_TYPE = 15;
// The row follows from the kind: level (1) gives row 16, the first attribute (3) row 18, the last
// (8) row 23.
constexpr int EQUIP_TEXT_FIRST_REQUIREMENT = 16;
enum : uint8_t { REQUIRE_LEVEL = 1, REQUIRE_SKILL_LEVEL = 2, REQUIRE_FIRST_ATTRIBUTE = 3, REQUIRE_LAST = 8 };

// The cost compared with each of the six costs of a skill level, in order.
int64_t CostValue(const CCharData& data, int n) {
    // The gauges are read as signed, so a negative one falls short of a cost of 0. The sixth cost
    // is compared with a value of the map, not of the character, and counts as 0 when there is no
    // map.
    switch (n) {
        case 0:
            return int32_t(data.m_values[VALUE_SECOND_GAUGE]);
        case 1:
            return int32_t(data.m_values[VALUE_STAMINA]);
        case 2:
            return int32_t(data.m_values[VALUE_ENERGY]);
        case 3:
            return int32_t(data.m_values[VALUE_FOURTH_GAUGE]);
        case 4:
            return int32_t(data.m_values[VALUE_FIFTH_GAUGE]);
        default:
            return g_pMap ? int64_t(g_pMap->m_fieldValue) : 0;
    }
}

}  // namespace

// Looks at the motion alone; statuses, events and delays are left to the other questions.
bool CCharController::IsFreeToAct() const {
    return m_pData && !IsMotion(m_pData->m_motion, {MOTION_SKILL, MOTION_DEAD, MOTION_CAST, MOTION_HELD_DOWN,
                                                    MOTION_LYING, MOTION_PUSHED});
}

bool CCharController::CanStartAction() const {
    if (!m_pData) return false;
    // A visual event refuses here whether or not it locks the input. Past this line InputBlocked
    // can therefore be true only through a field script.
    if (AnyStatus(*m_pData, {4, 5, 6, 7, 8, 19}) || EventRunning()) return false;
    // A player's action comes here under a field script's lock only from a
    // window given its input back by the script's "interface during event"
    // command: without it the event holds the field windows' input and the
    // field's clicks are taken while the lock holds. No sample script gives
    // it back.
    if (FieldScriptRunning() && InputBlocked()) return false;
    const uint32_t motion = m_pData->m_motion;
    return motion == m_pData->m_restMotion || motion == MOTION_WALK || motion == MOTION_RUN;
}

// Looser than CanStartAction: no status is asked, a held-down character is accepted, and a script
// or visual event refuses only while it locks the input.
bool CCharController::CanAcceptCommand() const {
    if (!m_pData || InputBlocked()) return false;
    const uint32_t motion = m_pData->m_motion;
    return motion == m_pData->m_restMotion || IsMotion(motion, {MOTION_WALK, MOTION_RUN, MOTION_HELD_DOWN});
}

// Here a running field script refuses even without an input lock, while a visual event is not
// asked about at all.
bool CCharController::CanControl() const {
    if (!m_pData) return false;
    if (AnyStatus(*m_pData, {4, 5, 6, 7, 8, 19}) || FieldScriptRunning()) return false;
    return !IsMotion(m_pData->m_motion, {MOTION_CAST, MOTION_SKILL, MOTION_DEAD});
}

// Stricter on time than CanUseSkill: delays 0 to 3 must all be over, whichever kind of action set
// them, and no combo window shortens the wait. The clock is read once so that the four are judged
// at the same moment.
bool CCharController::CanActNow() const {
    if (!m_pData || IsMotion(m_pData->m_motion, {MOTION_SKILL, MOTION_CAST})) return false;
    const uint32_t now = plat::timeGetTime();
    for (int delay = 0; delay < 4; ++delay)
        if (!Elapsed(*m_pData, delay, now)) return false;
    return true;
}

bool CCharController::CanStandUp() const {
    if (!m_pData || AnyStatus(*m_pData, {4, 6, 7, 8, 23})) return false;
    return m_pData->m_motion == MOTION_STAND || m_pData->m_motion == MOTION_REST_POSE;
}

bool CCharController::IsNotStunned() const {
    return m_pData && !AnyStatus(*m_pData, {6, 7, 8});
}

// Answers no during a visual event even if the status is set. IsCharVisible reads the status
// directly because it treats events in its own way.
bool CCharController::IsStatus9Set() const {
    return m_pData && !EventRunning() && m_pData->IsStatus(9);
}

bool CCharController::IsStatus54Set() const {
    return m_pData && m_pData->IsStatus(54);
}

// Not a pure question: the first call after the timer runs out also switches it off. The bound is
// exclusive, so with a duration of 3000 the chat is refused at 3000 ms and allowed at 3001.
// CanUseSkill reads the same timer for its combo window, which closes once m_timerOn is cleared
// here.
bool CCharController::CanChat() {
    if (!m_pData) return false;
    if (!m_pData->m_timerOn) return true;
    if (plat::timeGetTime() - m_pData->m_timerStart <= m_pData->m_timerDuration) return false;
    m_pData->m_timerOn = 0;
    return true;
}

// A yes also records the time, so ask once per action: a second call straight after would be
// refused whenever the wait is above 0. A refusal records nothing and does not prolong the wait.
bool CCharController::ThrottleAction() {
    if (!m_pData || AnyStatus(*m_pData, {4, 5, 7, 8}) || m_pData->m_motion == MOTION_PUSHED) return false;
    // A map whose interval is no number, or a negative one, waits the default.
    const int32_t interval = g_pMap ? g_pMap->GetStageNumberText() : -1;
    // An interval of 0 is kept and means no wait; only a negative one, or no map, gives 500 ms.
    const uint32_t wait = interval < 0 ? DEFAULT_THROTTLE_MS : uint32_t(interval);
    const uint32_t now = plat::timeGetTime();
    // m_actedOnce lets the first action through whatever m_lastActionTime holds. With a wait of
    // 300 and a last action at 1000, 1299 is refused and 1300 passes.
    if (m_pData->m_actedOnce && now - m_pData->m_lastActionTime < wait) return false;
    m_pData->m_actedOnce = 1;
    m_pData->m_lastActionTime = now;
    return true;
}

bool CCharController::IsPendingSkillAttack() const {
    return m_pendingUseFlag && g_pSkillTableMgr && g_pSkillTableMgr->HasByte6(m_pendingUseRow);
}

// Not the plain opposite of IsPendingSkillAttack: both answer no when no use is pending or the
// skill table is absent.
bool CCharController::IsPendingSkillOther() const {
    return m_pendingUseFlag && g_pSkillTableMgr && !g_pSkillTableMgr->HasByte6(m_pendingUseRow);
}

bool CCharController::CanAttack(CChar* target) const {
    if (!target || target == m_pOwner || !m_pData) return false;
    // Without a server anything but the character itself may be attacked; the map, the statuses
    // and the target's kind are not asked.
    if (!g_config.m_useServer) return true;
    if (!g_pMap || !g_pMap->IsBattleAllowed()) return false;
    if (AnyStatus(*m_pData, {4, 5, 6, 9, 8, 7})) return false;
    const uint16_t kind = target->GetKind();
    if (kind > CHAR_KIND_PET) return false;
    // A target without data is not taken for dead and goes on to the map's rules.
    if (CCharData* other = target->GetData(); other && other->m_motion == MOTION_DEAD) return false;
    const bool kind4 = g_pMap->IsMapKind4();
    switch (kind) {
        case CHAR_KIND_PLAYER:
            // On a map of kind 4 or 5 the target's own m_attackable decides between players;
            // elsewhere the map's player battle rule does, and the mark is ignored. For monsters
            // only kind 4 asks for the mark.
            if (!kind4 && !g_pMap->IsMapKind5()) return g_pMap->IsPlayerBattleAllowed();
            return target->m_attackable != 0;
        case CHAR_KIND_MONSTER:
            return !kind4 || target->m_attackable != 0;
        default:
            return false;
    }
}

// Only checks: no cost is taken and no delay is started. The tests run from state to delays to
// costs, and the first that fails decides. Many refusals leave the message empty, so the caller
// must go by the returned value and not by the text.
bool CCharController::CanUseSkill(bool attack, uint32_t skillId, bool force, char* message,
                                  size_t capacity) const {
    // Cleared before the first return, so that a refusal without a text does not show an earlier
    // one.
    if (message && capacity > 0) message[0] = '\0';
    if (!m_pData) return false;
    const CCharData& data = *m_pData;
    const bool server = g_config.m_useServer;
    if (IsMotion(data.m_motion, {MOTION_DEAD, MOTION_HELD_DOWN, MOTION_LYING, MOTION_PUSHED})) return false;
    if (server && data.m_skillCount == 0) return false;
    if (AnyStatus(data, {4, 5, 9, 8, 7})) {
        SetMessage(message, capacity, CHECK_TEXT_NOT_NOW);
        return false;
    }
    // The fight-club maps allow a few kinds of skill only; those allowed
    // still wait for their delays and pay their costs.
    if (skillId != 0 && g_pCharMgr && g_pCharMgr->m_fightClubMatch && g_pSkillTableMgr) {
        // Kinds 0, 1, 2 and 9 are refused outright, and kind 6 passes only with one of five
        // sub-kinds. A skill id of 0 skips this block, even though the costs below then use the
        // selected skill.
        const int32_t row = SkillIdToRow(skillId);
        const int8_t kind = g_pSkillTableMgr->GetByte15(row);
        if (kind == 0 || kind == 1 || kind == 2 || kind == 9) return false;
        if (kind == 6) {
            const uint8_t sub = g_pSkillTableMgr->GetByte16(row);
            if (sub != 2 && sub != 3 && sub != 6 && sub != 13 && sub != 14) return false;
        }
    }
    const bool pending = data.m_pendingTarget != -1;
    // Status 11 stops skills but leaves attacks possible.
    if (data.IsStatus(11) && !attack) {
        SetMessage(message, capacity, CHECK_TEXT_NOT_NOW);
        return false;
    }
    // An attack waits while a target is pending, unless it is forced. Skills are not held back by
    // a pending target.
    if (attack && !force && pending) return false;
    if (data.m_motion == MOTION_CAST) return false;
    // A running skill motion does not refuse by itself: once the current action reports ready, or
    // there is no action, the next one may follow.
    if (data.m_motion == MOTION_SKILL && !IsSkillObjectReady()) return false;

    const uint32_t now = plat::timeGetTime();
    if (!Elapsed(data, attack ? CCharData::DELAY_ATTACK_CAST : CCharData::DELAY_SKILL_CAST, now))
        return false;
    // The delay after an action can be waived by the combo window, the delay of the cast above
    // cannot. With the timer on since 10000, a call at 10500 passes with the after-delay still
    // running, and one at 10501 must wait for it.
    const bool afterDone =
        Elapsed(data, attack ? CCharData::DELAY_ATTACK_AFTER : CCharData::DELAY_SKILL_AFTER, now);
    if (!afterDone && !(data.m_timerOn && now - data.m_timerStart <= COMBO_WINDOW_MS)) return false;
    // Attacks end here, so they pay no costs and need no skill row.
    if (attack) return true;

    if (!server || !g_pSkillTableMgr) return true;
    const int32_t row = skillId != 0 ? SkillIdToRow(skillId) : SkillIdToRow(data.GetSelectedSkillId());
    const int32_t level = int32_t(data.GetSkillLevel(row));
    // The first cost not covered picks the text, and having exactly the cost is enough. With 25
    // energy against a cost of 30, n is 2 and the message comes from row 11.
    for (int n = 0; n < COST_COUNT; ++n) {
        const int64_t cost = g_pSkillTableMgr->GetLevelCost(row, level, n);
        if (CostValue(data, n) < cost) {
            SetMessage(message, capacity, COST_TEXT_FIRST + n);
            return false;
        }
    }
    return true;
}

bool CCharController::IsCharVisible(CChar* viewer) const {
    // These marks come first, so they hide the character even from itself and even when
    // m_alwaysVisible is set.
    if (g_hideAllChars || !m_pData || m_pData->m_hiddenMark || m_pData->m_hideByte2) return false;
    // What follows hides only players and characters under status 9: the
    // others, most of a crowd, are shown without asking the events.
    const bool status9 = m_pData->IsStatus(9);
    if (!status9 && !(m_pOwner && m_pOwner->GetKind() == CHAR_KIND_PLAYER)) return true;
    IAniEvents* events = GetAniEvents();
    if (!viewer || viewer == m_pOwner || (m_pOwner && m_pOwner->m_alwaysVisible) || !g_pMap || !events)
        return true;
    if (events->IsFieldScriptRunning() && events->IsPlayerHideSet() && m_pOwner &&
        m_pOwner->GetKind() == CHAR_KIND_PLAYER)
        return false;
    // Status 9 hides the character from others, except during a visual event or while there is no
    // user's player. A player without the status reaches this line too and is shown.
    if (!events->IsVisualEventRunning() && g_pCharMgr && g_pCharMgr->GetPlayer() && status9) return false;
    return true;
}

// A yes is remembered for a second: while the guard is on, the answer is yes without looking up
// charId or measuring again. Only a measured yes starts the guard, so a no is measured afresh on
// the next call.
bool CCharController::NearTarget(uint32_t charId) {
    const uint32_t now = plat::timeGetTime();
    if (m_stepGuardOn && now - m_stepGuardTime > STEP_GUARD_MS) m_stepGuardOn = 0;
    if (m_stepGuardOn) return true;
    CChar* other = g_pCharMgr ? g_pCharMgr->GetChar(charId) : nullptr;
    if (!other || !m_pOwner) return false;
    // Each axis is measured on its own, so the near area is a square: 8 by 8 tiles away is near, 9
    // by 0 is not.
    const int32_t dx = std::abs(other->m_cellX - m_pOwner->m_cellX),
                  dy = std::abs(other->m_cellY - m_pOwner->m_cellY);
    if (dx > NEAR_TARGET_TILES || dy > NEAR_TARGET_TILES) return false;
    if (m_pData && m_pData->m_motion != 4) {
        m_stepGuardOn = 1;
        m_stepGuardTime = now;
    }
    return true;
}

bool CCharController::IsSkillObjectReady() const {
    const CCharAction* action = Action();
    return !action || action->m_skillReady != 0;
}

bool CCharController::CanEquipItem(CItemObject* item, char* message, size_t capacity) const {
    if (message && capacity > 0) message[0] = '\0';
    if (!item || !m_pData || !m_pOwner) return false;
    const uint8_t position = item->GetByte41();
    // Position 0 is no place to wear anything, and the upper bound keeps the position within
    // m_items.
    if (position == 0 || position >= std::size(m_pData->m_items)) return false;
    const CDataTable* table = g_pItemTableMgr ? g_pItemTableMgr->GetTable() : nullptr;
    const int32_t row = item->GetItemRow();
    const uint16_t mask = GetTableBlockWord(table, ITEM_COL_CLASS_MASK, row);
    // Bit 0 opens the item to every type and skips the names. Bits 1 to 14 stand for one type
    // each: bit 3 is compared with the name in row 16. A character whose type is not found has an
    // empty name and matches no bit.
    if (!(mask & 1)) {
        // The types go by name: two types of one name wear the same things.
        const int32_t type = GetCharTypeIndex(m_pOwner->GetResourceId());
        const char* own = type >= 0 ? GetTableText(TYPE_NAME_TABLE, TYPE_NAME_FIRST + type) : "";
        bool allowed = false;
        for (int k = 1; k <= TYPE_COUNT && !allowed; ++k)
            allowed = (mask & (1u << k)) && *own &&
                      std::strcmp(own, GetTableText(TYPE_NAME_TABLE, TYPE_NAME_FIRST + k - 1)) == 0;
        if (!allowed) {
            SetMessage(message, capacity, EQUIP_TEXT_TYPE);
            return false;
        }
    }
    // The count from the table is capped at four. The requirements lie in pairs of columns, the
    // kind and then the amount, so the third (k = 2) is read at offsets 4 and 5 from the first
    // column.
    const int count = std::min<int>(GetTableByte(table, ITEM_COL_REQUIREMENTS, row), EQUIP_REQUIREMENTS);
    for (int k = 0; k < count; ++k) {
        const uint8_t kind = GetTableByte(table, ITEM_COL_FIRST_REQUIREMENT + 2 * k, row);
        const int64_t needed = GetTableByte(table, ITEM_COL_FIRST_REQUIREMENT + 2 * k + 1, row);
        int64_t have = 0;
        if (kind == REQUIRE_LEVEL)
            have = int32_t(m_pData->m_values[VALUE_LEVEL]);
        else if (kind == REQUIRE_SKILL_LEVEL)
            have = m_pData->GetSkillLevel(SkillIdToRow(item->GetSkillId()));
        else if (kind >= REQUIRE_FIRST_ATTRIBUTE && kind <= REQUIRE_LAST)
            have = int32_t(m_pData->m_values[VALUE_ATTRIBUTES + kind - REQUIRE_FIRST_ATTRIBUTE]);
        else
            continue;  // a kind nothing here measures asks for nothing
        // Meeting the amount exactly is enough. The first requirement not met gives the text, so
        // the order in the table decides what the user reads when several fail.
        if (have < needed) {
            SetMessage(message, capacity, EQUIP_TEXT_FIRST_REQUIREMENT + kind - REQUIRE_LEVEL);
            return false;
        }
    }
    return true;
}

namespace {

// Without a rule or an item the class counts as usable. The value is set to 0 first, so the caller
// has a defined number in that case too.
bool ItemClassUsable(int itemClass, CItemObject* item, uint32_t& value) {
    IItemClassUseRule* rule = GetItemClassUseRule();
    value = 0;
    return !rule || !item || rule->CanUseItemClass(itemClass, item, value);
}

// The reason explains a no only in part: 1 is a skill not known, 2 a level too low. It stays 0
// both on a yes and when a manager, the data or the item is absent, so test the returned value
// first.
bool CanCookRecipe(const CCharData* data, CItemObject* item, uint8_t& reason) {
    reason = 0;
    if (!g_pCookRecipeMgr || !g_pSkillTableMgr || !data || !item) return false;
    const CCookRecipe* recipe = g_pCookRecipeMgr->FindRecipeByItemId(item->GetItemId());
    // An item with no recipe, or a recipe that names no skill, asks for nothing.
    if (!recipe || recipe->GetSkillId() == 0) return true;
    const int32_t row = SkillIdToRow(recipe->GetSkillId());
    if (!data->HasSkill(row)) {
        reason = 1;
        return false;
    }
    if (data->GetSkillLevel(row) < recipe->GetSkillLevel()) {
        reason = 2;
        return false;
    }
    return true;
}

}  // namespace

// Same check as CanLearnPreparationRecipe: the skill named by the recipe makes the difference, not
// the method called. Null data is handled inside.
bool CCharController::CanLearnCookingRecipe(CItemObject* item, uint8_t& reason) const {
    return CanCookRecipe(m_pData.get(), item, reason);
}

bool CCharController::CanLearnPreparationRecipe(CItemObject* item, uint8_t& reason) const {
    return CanCookRecipe(m_pData.get(), item, reason);
}

// Differs from CanUseItemClass11 only in the class number handed to the rule; nothing of this
// character is passed along.
bool CCharController::CanUseItemClass10(CItemObject* item, uint32_t& value) const {
    return ItemClassUsable(10, item, value);
}

bool CCharController::CanUseItemClass11(CItemObject* item, uint32_t& value) const {
    return ItemClassUsable(11, item, value);
}
