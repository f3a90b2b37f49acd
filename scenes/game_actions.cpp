/*
 * Keeps what the player has asked for but the character has not yet done, and carries out aimed
 * uses of items and skills. The Queue methods clear the earlier request before setting their own
 * marks, and RepeatHeldButtons replays the mouse handling at intervals while a mark stands. Aiming
 * is a separate mode: a Begin method clears pending marks and sets the mode for scene and cursor,
 * UseSkillOn tries the pointed target, and EndAiming returns both to normal.
 */
#include "scenes/game_actions.h"

#include "anim/field_sound.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "scenes/game_scene.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/cursor.h"

bool CanUseItemOnKind(uint8_t flags, int32_t targetKind, bool placeAccepted) {
    // An accepted place is tested first, so it wins even with ITEM_USE_NEVER set or with no target
    // (a negative kind).
    if ((flags & ITEM_USE_ON_PLACE) && placeAccepted) return true;
    if (targetKind < 0 || (flags & ITEM_USE_NEVER)) return false;
    switch (targetKind) {
        case 0:
            return (flags & ITEM_USE_ON_PLAYER) != 0;
        case 1:
            return (flags & ITEM_USE_ON_NPC) != 0;
        case 2:
            return (flags & ITEM_USE_ON_MONSTER) != 0;
        case 6:
            return (flags & ITEM_USE_ON_MAP_OBJECT) != 0;
        default:
            // Kinds without a flag of their own are accepted: kind 2 needs ITEM_USE_ON_MONSTER,
            // while kind 3 passes with no flag set.
            return true;
    }
}

bool CanUseItemOn(const CItemObject* item, int32_t targetKind, bool placeAccepted) {
    return CanUseItemOnKind(item ? uint8_t(item->GetByte36()) : 0, targetKind, placeAccepted);
}

uint32_t UiSoundEffect(int32_t kind) {
    switch (kind) {
        case 0:
        case 1:
            return 424;
        case 2:
        case 3:
            return 427;
        case 4:
            return 425;
        default:
            // 0 means no sound, and PlayUiSound skips it.
            return 0;
    }
}

void PlayUiSound(int32_t kind) {
    const uint32_t effect = UiSoundEffect(kind);
    if (IFieldSound* sound = GetFieldSound(); sound && effect) sound->PlaySoundEffect(effect, -1, -1, 1);
}

// ---- The queued-action block ----

void CGameScene::ClearHoldFlags() {
    m_leftHold = m_rightHold = 0;
}

// The player's control flag is lowered together with the attack marks, as QueueAttack raises it
// with them.
void CGameScene::ClearAttack() {
    m_attack[0] = m_attack[1] = 0;
    if (m_pPlayer)
        if (CCharData* data = m_pPlayer->GetData()) data->SetControlFlag(0);
}

void CGameScene::ClearQueuedActions() {
    ClearHoldFlags();
    ClearAttack();
    m_pickUp = m_pickUpAsked = m_actionA = m_actionB = m_skillOnChar = m_charAction = 0;
    // -1 stands for no id. m_pickUpId, m_queuedId and m_queuedKind keep their old values, so they
    // mean something only while a matching mark is set.
    m_actionAId = m_actionBId = m_skillOnCharValue = m_talkNpc = -1;
}

bool CGameScene::HasQueuedTarget() const {
    return m_attack[0] || m_attack[1] || m_skillOnChar || m_charAction;
}

// Held buttons are not counted, nor is m_pickUpAsked.
bool CGameScene::HasQueuedAction() const {
    return HasQueuedTarget() || m_pickUp || m_actionA || m_actionB;
}

void CGameScene::StartMoveHold(bool repeat) {
    // A replayed click must not clear the queue or restart the timer; the first press has done
    // both.
    if (repeat) return;
    ClearQueuedActions();
    m_leftHold = 1;
    m_lastRepeat = plat::timeGetTime();
}

void CGameScene::QueuePickUp(int32_t objectId) {
    ClearQueuedActions();
    m_pickUp = 1;
    m_pickUpId = objectId;
}

void CGameScene::QueueActionA(int32_t id) {
    ClearQueuedActions();
    m_actionA = 1;
    m_actionAId = id;
}

void CGameScene::QueueActionB(int32_t id) {
    ClearQueuedActions();
    m_actionB = 1;
    m_actionBId = id;
}

// The target is remembered by id and kind, not by pointer, so the queue holds nothing that dangles
// if the character goes away. No character gives -1 for both.
void CGameScene::TakeQueuedTarget(CChar* character) {
    m_queuedId = character ? int32_t(character->GetCharId()) : -1;
    m_queuedKind = character ? int32_t(character->GetKind()) : -1;
}

void CGameScene::QueueCharacterAction(CChar* character) {
    ClearQueuedActions();
    m_charAction = 1;
    TakeQueuedTarget(character);
}

void CGameScene::QueueSkillOnCharacter(CChar* character, int32_t value) {
    ClearQueuedActions();
    m_skillOnChar = 1;
    m_skillOnCharValue = value;
    TakeQueuedTarget(character);
}

void CGameScene::QueueAttack(CChar* character, bool first) {
    // Clearing must come first, since it also lowers the control flag that is raised below.
    ClearQueuedActions();
    m_attack[first ? 0 : 1] = 1;
    TakeQueuedTarget(character);
    if (m_pPlayer)
        if (CCharData* data = m_pPlayer->GetData()) data->SetControlFlag(1);
}

// Narrower than ClearQueuedActions: a queued skill or character action and its target stay as they
// are.
void CGameScene::ClearForAiming() {
    ClearHoldFlags();
    ClearAttack();
    m_pickUp = m_actionA = m_actionB = 0;
    m_actionAId = m_actionBId = -1;
}

void CGameScene::BeginSkillAiming(int32_t skillRow) {
    ClearForAiming();
    m_actionMode = 2;
    m_aimSkillRow = skillRow;
    if (g_pCursor) g_pCursor->SetMode(2);
}

void CGameScene::BeginItemAiming(uint32_t slot, uint32_t code, uint32_t word3, uint32_t word4) {
    ClearForAiming();
    m_aimWords[0] = slot;
    m_aimWords[1] = code;
    m_aimWords[2] = word3;
    // UseSkillOn decides by this word: 0 uses the bag item in the slot of word 0, any other value
    // is taken as a skill id.
    m_aimWords[3] = word4;
    m_actionMode = 1;
    if (g_pCursor) g_pCursor->SetMode(1);
}

void CGameScene::EndAiming() {
    m_actionMode = 0;
    if (g_pCursor) g_pCursor->SetMode(0);
}

void CGameScene::RepeatHeldButtons() {
    const uint32_t now = plat::timeGetTime();
    const int32_t x = g_pInputMgr ? g_pInputMgr->m_mouseX : 0, y = g_pInputMgr ? g_pInputMgr->m_mouseY : 0;
    // Both groups share m_lastRepeat, so replaying a right click also restarts the wait for the
    // left-click group. The unsigned difference stays right when the clock wraps.
    if ((m_skillOnChar || m_actionB) && now - m_lastRepeat > m_repeatInterval) {
        m_lastRepeat = now;
        HandleRightClick(x, y);
    }
    if ((m_leftHold || m_rightHold || m_attack[0] || m_attack[1] || m_pickUp || m_charAction || m_actionA) &&
        now - m_lastRepeat > m_repeatInterval) {
        m_lastRepeat = now;
        HandleGameInput(x, y, false);
    }
}

// ---- The aimed use ----

CItemObject* CGameScene::AimedItem(uint32_t slot) {
    // The slot comes from the aiming words: a slot outside the bag finds nothing.
    if (slot >= uint32_t(CSlotObjectMgr::SLOT_COUNT) || !g_pItemTableMgr) return nullptr;
    CSlotObjectMgr* bag = g_pItemTableMgr->GetContainer(0);
    return bag ? bag->GetSlot(int(slot)) : nullptr;
}

// Tries the aimed item or skill on what the cursor points at. It returns false in two cases, an
// item no longer in its slot and a blocking map object, and ends aiming in both. True does not
// mean that something was used: a refused target also gives true and leaves aiming on for another
// try.
bool CGameScene::UseSkillOn(CChar* target, int32_t targetKind, bool blockingObject, int32_t objectId) {
    const int32_t mouseX = g_pInputMgr ? g_pInputMgr->m_mouseX : 0;
    const int32_t mouseY = g_pInputMgr ? g_pInputMgr->m_mouseY : 0;
    if (m_aimWords[3] == 0) {
        CItemObject* item = AimedItem(m_aimWords[0]);
        if (!item) {
            EndAiming();
            return false;
        }
        const IsoPoint tile = ScreenToTile(mouseX, mouseY);
        const bool place = m_pPlayer && item->CanUseAt(m_pPlayer, tile.x, tile.y);
        if (CanUseItemOn(item, targetKind, place)) {
            if (targetKind == POINTED_MAP_OBJECT && blockingObject) {
                EndAiming();
                return false;
            }
            // A character is named by its id, an item on the field by its object id.
            CCharController* controller = m_pPlayer ? m_pPlayer->GetController() : nullptr;
            if (g_config.m_useServer && controller) {
                // With neither a character nor a map object, kind -1 and id 0 are sent, so the
                // tile alone says where the item is used.
                if (target)
                    controller->UseItem(item, target, tile.x, tile.y);
                else if (targetKind == POINTED_MAP_OBJECT && objectId >= 0)
                    controller->UseItemOn(item, targetKind, uint32_t(objectId), tile.x, tile.y);
                else
                    controller->UseItemOn(item, -1, 0, tile.x, tile.y);
            }
            EndAiming();
        }
        return true;
    }
    if (!g_pSkillTableMgr || !m_pPlayer) return true;
    CCharData* data = m_pPlayer->GetData();
    CCharController* controller = m_pPlayer->GetController();
    const int32_t row = SkillIdToRow(m_aimWords[3]);
    const int32_t level = data ? int32_t(data->GetSkillLevel(row)) : 0;
    // This target type is aimed at a tile and needs no character. Aiming ends even when the tile
    // is out of range.
    if (g_pSkillTableMgr->GetTargetType(row) == 5) {
        const IsoPoint tile = ScreenToTile(mouseX, mouseY);
        if (g_pSkillTableMgr->IsPointInRange(m_pPlayer, row, level, tile.x, tile.y)) {
            ++m_skillUsesStarted;
            if (g_config.m_useServer) UseLearnedSkill(row, nullptr);
        }
        EndAiming();
        return true;
    }
    // An unsuitable target leaves aiming on, so the player can point at another.
    if (!target || !g_pSkillTableMgr->IsValidTarget(m_pPlayer, target, row)) return true;
    // The top bit of the key state means the key is down. The state is a signed 16-bit value, so
    // the cast turns -32768 into 0x8000 before the test.
    const bool shift = (uint16_t(plat::GetAsyncKeyState(plat::VK_SHIFT)) & 0x8000) != 0;
    if (g_pSkillTableMgr->IsTargetInRange(m_pPlayer, row, level, target)) {
        char reason[256] = {};
        // If the controller refuses the skill, nothing is counted or sent and aiming stays on.
        if (controller && controller->CanUseSkill(g_pSkillTableMgr->HasByte6(row), m_aimWords[3], false,
                                                  reason, sizeof reason)) {
            ++m_skillUsesStarted;
            if (g_config.m_useServer) UseLearnedSkill(row, target);
            EndAiming();
        }
        return true;
    }
    // Out of range, the player walks to a spot from which the skill reaches, unless shift is held.
    // Aiming stays on, so the skill can be used after the walk.
    if (!shift && controller && controller->CanStartAction()) {
        const auto [x, y] = g_pSkillTableMgr->FindCastPosition(m_pPlayer, row, level, target);
        // A negative coordinate means no position was found, and the player stays put.
        if (x >= 0 && y >= 0) WalkTo(x, y);
    }
    return true;
}
