// The controller's side of the user's item and skill actions: the requests
// a use sends (and what its payload carries), the send cooldown, and the
// character's item container (picking up, dropping, placing items).
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "net/handlers/item_records.h"
#include "platform/clock.h"
#include "ui/base_window.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"
#include "world/chars/hud_windows.h"
#include "world/map/map.h"
#include "world/map/map_data.h"

namespace {

constexpr int32_t NEAR_TILE_DISTANCE = 4;
constexpr uint32_t QUICK_SKILL_ID_FROM = 3000000;  // item ids above it are quick-slot skills
constexpr char kClubWindow[] = "Club_BaseWindow";
constexpr uint32_t STATE_EVENT_SPARK = 84;
constexpr uint32_t SPARK_ANI = 3194;
constexpr int32_t SPARK_LAYER = 6;
constexpr uint32_t STATE_EVENT_HIT_MARK = 96;
constexpr uint32_t HIT_MARK_OBJECT_ID = 3001495;  // the ring the hit marks go to

// Item use flags (item-table column 36) of the target kinds.
constexpr uint8_t USE_ON_PLAYER = 0x08;
constexpr uint8_t USE_ON_NPC = 0x04;
constexpr uint8_t USE_ON_MONSTER = 0x02;
constexpr uint8_t USE_ON_FIELD_OBJECT = 0x01;

// Appends the value most significant byte first: 0x01020304 becomes 01 02 03 04. PutU16 keeps the
// same order, so a payload's fields can be written one after another.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A tile as a wire word: negative coordinates are 0.
uint16_t WireTile(int32_t v) {
    // Both ends are clamped instead of wrapped: -5 gives 0 and 70000 gives 65535.
    return uint16_t(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// The map tile under the mouse; false without a map.
bool MouseTile(int32_t* x, int32_t* y) {
    // On failure x and y keep what they held, so a caller must test the result before it reads
    // them.
    if (!g_pMap) return false;
    const IsoPoint p = g_pMap->ScreenToTile(WindowMouseX(), WindowMouseY());
    *x = p.x;
    *y = p.y;
    return true;
}

bool IsPersonKind(const CChar* c) {
    return c && c->GetKind() <= CHAR_KIND_MONSTER;
}

// Gives the bit an item's use flags must contain for a target of this kind. One mask can admit
// several kinds: 0x0A takes players (0x08) and monsters (0x02). A kind not listed counts as a
// field object.
uint8_t UseFlagOfKind(uint16_t kind) {
    switch (kind) {
        case CHAR_KIND_PLAYER:
            return USE_ON_PLAYER;
        case CHAR_KIND_NPC:
            return USE_ON_NPC;
        case CHAR_KIND_MONSTER:
            return USE_ON_MONSTER;
        default:
            return USE_ON_FIELD_OBJECT;
    }
}

// An item of a server record: its ids, count, name (cut to its size) and
// extra record.
void FillItem(CItemObject& item, uint32_t firstId, uint32_t secondId, uint32_t count,
              const CItemRecordPart& part) {
    item.SetSecondIds(firstId, secondId);
    item.SetCount(count);
    item.SetName(part.m_name);
    CopyItemRecord(item.Record(), part.m_record);
}

// The location state of an item kept by the deposit.
constexpr uint32_t DEPOSIT_ITEM_STATE = 8;

CChar* OwnChar() {
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}

}  // namespace

// ---- Skills ----

bool CCharController::BuildSkillPayload(int32_t row, CChar* target, bool quickSlot,
                                        std::vector<uint8_t>& payload, bool* place) const {
    // Each case tests its target before it writes, so a false result leaves the payload empty. A
    // true result can have an empty payload too, which means that the skill sends no target data.
    payload.clear();
    if (place) *place = false;
    const bool server = g_config.m_useServer;
    const uint8_t kind = g_pSkillTableMgr ? g_pSkillTableMgr->GetTargetType(row) : 0;
    auto id = [&](CChar* c) {
        PutU32(payload, c->GetCharId());
        return true;
    };
    // Writes the tile under the mouse as two words, x then y. The place flag is set only here,
    // which is how UseSkill learns that the skill is aimed at a tile.
    auto mouse = [&] {
        int32_t x = 0, y = 0;
        if (!MouseTile(&x, &y)) return false;
        PutU16(payload, WireTile(x));
        PutU16(payload, WireTile(y));
        if (place) *place = true;
        return true;
    };
    switch (kind) {
        case 0:
            return true;
        case 1:
            return CanAttack(target) && id(target);
        case 2:
            if (!target) return false;
            // Without a server attackable targets are accepted as well, and the user's own
            // character is refused only from a quick slot. With one, both the own character and
            // anything attackable are refused.
            if (!server) return !(quickSlot && target == OwnChar()) && id(target);
            return target != OwnChar() && !CanAttack(target) && id(target);
        case 3:
            return m_pOwner && id(m_pOwner);
        case 4:
            return IsPersonKind(target) && id(target);
        case 5:
            return mouse();
        case 6:
            return target && target->GetKind() == CHAR_KIND_PLAYER && id(target);
        case 7:
            // Carries eight bytes, the tile before the id: tile (100, 50) and id 7 give 00 64 00
            // 32 00 00 00 07. The kind is tested first so that a refusal writes nothing.
            return IsPersonKind(target) && mouse() && id(target);
        case 8:
            return target && id(target);
        case 13:
            if (!target) return false;
            return (!server || !CanAttack(target)) && id(target);
        case 14:
            return target && target->GetKind() == CHAR_KIND_PLAYER &&
                   const_cast<CCharController*>(this)->IsTeamMember(target->GetName()) && id(target);
        default:
            return true;
    }
}

bool CCharController::UseSkill(int32_t learnedIndex, CChar* target) {
    m_comboReady = 0;
    if (!m_pData || learnedIndex < 0 || learnedIndex >= m_pData->m_skillCount) return false;
    const int32_t row = int32_t(m_pData->m_skillRows[learnedIndex]);
    std::vector<uint8_t> payload;
    bool place = false;
    if (!BuildSkillPayload(row, target, false, payload, &place)) return false;
    // The byte has two meanings. For a skill aimed at a tile it is the selected combo, with a
    // negative selection sent as 0. For the others it is 1 for an attack skill and 0 otherwise.
    const uint8_t kind = place ? uint8_t(m_pData->m_selectedCombo < 0 ? 0 : m_pData->m_selectedCombo)
                               : uint8_t(m_pData->IsAttackSkill(row) ? 1 : 0);
    CharRequests().SendUseSkill(m_pData->m_skillFlags[learnedIndex], kind, payload.data(), payload.size());
    // The pending use is noted only once the request is out, so a refused use leaves the earlier
    // one's flag, time and row as they were.
    m_pendingUseFlag = 1;
    m_pendingUseTime = plat::timeGetTime();
    m_pendingUseRow = row;
    if (target) m_pData->m_pendingTarget = int32_t(target->GetCharId());
    return true;
}

// Only a bag item whose row links a skill (the item table's skill column)
// comes here; a skill put on a quick slot is used by the game scene as the
// current skill. No item of the sample world links one.
bool CCharController::UseQuickSkill(uint8_t slot, int32_t skillRow, CChar* target) {
    std::vector<uint8_t> payload;
    if (!BuildSkillPayload(skillRow, target, true, payload, nullptr)) return false;
    CharRequests().SendUseQuickSkill(slot, payload.data(), payload.size());
    return true;
}

// ---- Items ----

bool CCharController::UseItem(CItemObject* item, CChar* target, int32_t x, int32_t y) {
    // The comparison is strict: id 3000000 is still used as an item, 3000001 as a skill.
    if (item && item->GetItemId() > QUICK_SKILL_ID_FROM)
        return UseQuickSkill(uint8_t(item->GetSlotIndex()), SkillIdToRow(item->GetItemId()), target);
    return target ? UseItemOn(item, int32_t(target->GetKind()), target->GetCharId(), x, y)
                  : UseItemOn(item, -1, 0, x, y);
}

bool CCharController::UseItemOn(CItemObject* item, int32_t targetKind, uint32_t targetId, int32_t x,
                                int32_t y) {
    if (!item) return false;
    const uint8_t slot = uint8_t(item->GetSlotIndex());
    // Only the id and kind of a target are known here, not the character, so a skill that needs a
    // target character is refused. UseItem branches earlier to keep its target.
    if (item->GetItemId() > QUICK_SKILL_ID_FROM)
        return UseQuickSkill(slot, SkillIdToRow(item->GetItemId()), nullptr);
    const uint8_t flags = uint8_t(item->GetByte36());
    std::vector<uint8_t> payload;
    // The place flag comes first: such an item carries the four tile bytes and its target is
    // ignored.
    if (flags & ITEM_USE_ON_PLACE) {
        PutU16(payload, WireTile(x));
        PutU16(payload, WireTile(y));
    } else if (targetKind >= 0 && !(flags & ITEM_USE_NEVER)) {
        // The target's bit must be in the item's flags, else nothing is sent. With 0x02 as the
        // only flag, a monster's id goes out and an NPC is refused.
        if (!(flags & UseFlagOfKind(uint16_t(targetKind)))) return false;
        PutU32(payload, targetId);
    }
    CharRequests().SendUseItem(slot, payload.data(), payload.size());
    return true;
}

void CCharController::UseItemBySlot(CItemObject* item) {
    if (item) CharRequests().SendUseItem(uint8_t(item->GetSlotIndex()), nullptr, 0);
}

void CCharController::SendItemKind(CItemObject* item) {
    if (item) CharRequests().SendItemKind(item->GetByte41());
}

void CCharController::SetSendCooldown(uint32_t ms) {
    m_cooldownLeft = ms;
    m_cooldownTime = plat::timeGetTime();
}

// A refused call still updates the countdown. Sending starts no new cooldown; that takes a call of
// SetSendCooldown.
bool CCharController::SendPointRequest(int32_t x, int32_t y, uint8_t kind, int32_t count) {
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
    const uint32_t passed = now - m_cooldownTime;
    // With 500 set, a call 200 ms later leaves 300 and is refused; one another 300 ms later finds
    // 0 and may send.
    m_cooldownLeft = m_cooldownLeft > passed ? m_cooldownLeft - passed : 0;
    m_cooldownTime = now;
    if (m_cooldownLeft > 0 || count < 1) return false;
    CharRequests().SendPointRequest(kind, uint16_t(count > 0xFFFF ? 0xFFFF : count), WireTile(x),
                                    WireTile(y));
    return true;
}

// Near means inside a circle, compared by squares to avoid a root: an offset of (2, 3) gives 13,
// within 16, while (3, 3) gives 18 and is too far.
bool CCharController::IsNearTile(int32_t x, int32_t y) const {
    if (!m_pOwner) return false;
    const int64_t dx = int64_t(x) - m_pOwner->m_cellX, dy = int64_t(y) - m_pOwner->m_cellY;
    return dx * dx + dy * dy <= int64_t(NEAR_TILE_DISTANCE) * NEAR_TILE_DISTANCE;
}

CItemObject* CCharController::PickUpAt(int32_t x, int32_t y) {
    CMapData* map = g_pMap ? g_pMap->GetMapData() : nullptr;
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    if (!map || !container || !m_pOwner) return nullptr;
    // An x of -1 stands for the character's own tile, and the y given is then ignored.
    if (x == -1) {
        x = m_pOwner->m_cellX;
        y = m_pOwner->m_cellY;
    }
    if (!IsNearTile(x, y)) return nullptr;
    CItemObject* found = nullptr;
    // The first item on the tile in the layer's order is taken. Objects that are no items, or have
    // no animation object to give a position, are passed over.
    for (CMsgObject* child : map->ObjectLayer().Children()) {
        auto* item = dynamic_cast<CItemObject*>(child);
        CAniObject* ani = item ? item->GetAniObject() : nullptr;
        // A tile is 24 by 12 map units, the scale DropItem uses to place: tile (2, 3) is (48, 36)
        // there, and the division leads back to (2, 3).
        if (ani && ani->m_mapX / 24 == x && ani->m_mapY / 12 == y) {
            found = item;
            break;
        }
    }
    if (!found) return nullptr;
    // A full container leaves the item where it lies.
    int slot = 0;
    while (slot < CSlotObjectMgr::SLOT_COUNT && container->GetSlot(slot)) ++slot;
    if (slot == CSlotObjectMgr::SLOT_COUNT) return nullptr;
    // From here until the container accepts it, the item has no other holder, so this method has
    // to delete it when the hand-over fails.
    CItemObject* item = map->ObjectLayer().TakeOutItem(found);
    if (!item || !container->AddChild(item)) {
        delete item;
        return nullptr;
    }
    // The container's slot table and the item's own index are set together, because the use
    // requests read the slot from the item.
    container->PutInSlot(item, uint8_t(slot));
    item->SetSlotIndex(slot);
    if (item->GetState() == ITEM_ON_GROUND) item->SetState(ITEM_IN_INVENTORY);
    item->Show();
    return item;
}

bool CCharController::DropItem(CItemObject* item, int32_t x, int32_t y) {
    CMapData* map = g_pMap ? g_pMap->GetMapData() : nullptr;
    if (!item || !map || !m_pOwner || !CanStandUp()) return false;
    if (x == -1) {
        x = m_pOwner->m_cellX;
        y = m_pOwner->m_cellY;
    }
    // The item leaves whatever held it for the map's object layer: a worn
    // (or timed) item comes off without being deleted, leaving the timed list.
    std::unique_ptr<CItemObject> held;
    if (CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr)
        held.reset(container->TakeOutItem(item));
    for (auto& worn : m_pData->m_items) {
        if (worn.get() != item) continue;
        // m_timedItems and m_timedLeft run in parallel, so the same index is erased from both;
        // erasing one alone would give the later items another's time.
        for (size_t i = 0; i < m_timedItems.size(); ++i)
            if (m_timedItems[i] == item) {
                m_timedItems.erase(m_timedItems.begin() + std::ptrdiff_t(i));
                m_timedLeft.erase(m_timedLeft.begin() + std::ptrdiff_t(i));
                break;
            }
        held.reset(worn.release());
        RefreshEquipmentEffects();
    }
    // False when neither the container nor the worn items held it; the item then stays the
    // caller's if placing fails.
    const bool owned = held != nullptr;
    CItemObject* placed = owned ? held.release() : item;
    // Tiles become map units here. If the map refuses an item that was taken out above, the item
    // is deleted, so the caller's pointer must not be used after a false result.
    if (!map->PlaceObject(placed, x * 24, y * 12, 0)) {
        if (owned) delete placed;  // nothing holds it any more
        return false;
    }
    return true;
}

bool CCharController::DropById(uint32_t itemId, int32_t x, int32_t y) {
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    CItemObject* item = container ? container->FindByItemId(itemId) : nullptr;
    return item && DropItem(item, x, y);
}

// Slots run from 0 to SLOT_COUNT - 1, and -1 asks for an item outside the slots. An item that is
// already there is returned with its own count; the count given is used only for a new one.
CItemObject* CCharController::GetOrCreateItem(uint32_t itemId, uint32_t count, int32_t slot, bool show) {
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    if (!container || slot >= CSlotObjectMgr::SLOT_COUNT || slot < -1) return nullptr;
    if (slot < 0) {
        if (CItemObject* item = container->FindByItemId(itemId); item && item->GetSlotIndex() < 0)
            return item;
    } else if (CItemObject* there = container->GetSlot(slot)) {
        // The same id in the slot is reused, so pointers to it stay valid. Another item is removed
        // to free the slot.
        if (there->GetItemId() == itemId) {
            there->SetSlotIndex(slot);
            return there;
        }
        container->RemoveBySlot(slot);
    }
    CItemObject* item = g_pItemTableMgr ? g_pItemTableMgr->CreateItem(itemId) : nullptr;
    if (!item) return nullptr;
    item->SetCount(count);
    // An item of a column-41 kind replaces the one of its kind.
    if (slot == -1 && item->HasByte41())
        if (CItemObject* same = container->FindByByte41(item->GetByte41())) container->RemoveItem(same);
    // PlaceItem fails only before the container has taken the item, so it is still this method's
    // to delete.
    if (!PlaceItem(item, slot, 0)) {
        delete item;
        return nullptr;
    }
    if (show) item->Show();
    return item;
}

// m_v1 is the item id, m_v2 the second id and m_v3 the count. A repeated record for the same slot
// and id updates the item it finds, since FillItem writes over the count, name and extra record.
CItemObject* CCharController::AddItemFromRecord(const CInvenItemMsg& record) {
    CItemObject* item = GetOrCreateItem(record.m_v1, record.m_v3, record.m_slot, true);
    if (!item) return nullptr;
    // Has to follow the placing: for a new item PlaceItem set the flags to 0 and refreshed the
    // window before the record's values were in, so both are done again below.
    FillItem(*item, record.m_v1, record.m_v2, record.m_v3, record);
    // The byte after the ids is the item's flags (bit 0: its ability slots are made).
    item->SetFlags(record.m_b1);
    // The window shows the record's count and name, also for an item it had.
    RefreshInventoryWindow();
    // The roulette loads its item again when its slot changed.
    if (auto* roulette = dynamic_cast<IRouletteView*>(
            g_pWindowMgr ? g_pWindowMgr->FindWindowByName(ROULETTE_WINDOW_ID) : nullptr))
        roulette->RefreshItem(record.m_slot);
    return item;
}

void CCharController::AddItemFromPayload(CMsgData* payload) {
    if (auto* record = ReadRecord<CInvenItemMsg>(payload)) AddItemFromRecord(*record);
}

bool CCharController::PutIntoDepositWindow(const CStoredItemMsg& record) {
    if (record.m_v2 == 0 || !g_pItemTableMgr || !g_pWindowMgr) return false;
    // The stored item is the deposit's own: the inventory slot of the same
    // number keeps what it holds.
    std::unique_ptr<CItemObject> item(g_pItemTableMgr->CreateItem(record.m_v1));
    if (!item) return false;
    FillItem(*item, record.m_v1, 0, record.m_v2, record);
    item->SetState(DEPOSIT_ITEM_STATE);
    // The item is still held by the local pointer, which frees it if no deposit view comes back.
    auto* deposit = dynamic_cast<IDepositView*>(FindOrMakeWindow(DEPOSIT_WINDOW_ID));
    if (!deposit) return false;
    deposit->AddStoredItem(std::move(item), record.m_slot, record.m_v2, record.m_after[0], record.m_after[1]);
    return true;
}

bool CCharController::RefreshDepositWindow(uint32_t value) {
    auto* deposit = dynamic_cast<IDepositView*>(
        g_pWindowMgr ? g_pWindowMgr->FindWindowByName(DEPOSIT_WINDOW_ID) : nullptr);
    if (!deposit) return false;
    deposit->Refresh(value);
    return true;
}

void CCharController::ShowSpeech(const char* name, const char* text) {
    CCharAction* action = Action();
    auto* speech = dynamic_cast<ICharSpeechView*>(action ? action->SpeechWindow() : nullptr);
    if (!speech) return;
    speech->ShowSpeech(name ? name : "", text ? text : "");
    if (m_pOwner) m_pOwner->PlaceSpeech();
}

// A negative slot is allowed and puts the item in the container without a slot. When the container
// does not take a new item, the result is false and the caller still owns it.
bool CCharController::PlaceItem(CItemObject* item, int32_t slot, uint8_t flag) {
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    if (!item || !container || slot >= CSlotObjectMgr::SLOT_COUNT) return false;
    item->SetFlags(flag);
    if (!container->FindChild(item->GetId()) && !container->AddChild(item)) return false;
    // Placed in the bag, a new item is in the inventory: it can be dragged
    // and used (made, its location reads "on the ground").
    if (item->GetState() == ITEM_ON_GROUND) item->SetState(ITEM_IN_INVENTORY);
    if (slot >= 0) {
        container->PutInSlot(item, uint8_t(slot));
        item->SetSlotIndex(slot);
    }
    RefreshInventoryWindow();
    return true;
}

void CCharController::RefreshInventoryWindow() const {
    CCharAction* action = Action();
    if (auto* inventory = dynamic_cast<IInventoryView*>(action ? action->HudWindow(HUD_INVENTORY) : nullptr))
        inventory->RefreshItems();
    // The equipment ability window lists the items again while it is shown.
    CBaseWindow* ability = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(EQUIP_ABILITY_WINDOW_ID) : nullptr;
    if (auto* view = dynamic_cast<IEquipAbilityView*>(ability); view && ability->IsDrawOn())
        view->RefreshItems();
}

bool CCharController::RemoveItem(uint32_t itemId) {
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    CItemObject* item = container ? container->FindByItemId(itemId) : nullptr;
    if (!item) return false;
    container->RemoveItem(item);
    RefreshInventoryWindow();
    return true;
}

namespace {

// Moves a container's item into the worn items; false when it cannot be worn.
bool WearFromContainer(CCharController& controller, CSlotObjectMgr* container, CItemObject* item) {
    if (!container || !item || !controller.Data()) return false;
    const uint8_t position = item->GetByte41();
    // Byte 41 is the index into the worn items, with 0 meaning not wearable and the array's size
    // as the upper bound. An item in state 1 is refused too. These tests come before the item is
    // taken out, so one they refuse stays in the container.
    if (position == 0 || position >= std::size(controller.Data()->m_items) || item->GetState() == 1)
        return false;
    std::unique_ptr<CItemObject> taken(container->TakeOutItem(item));
    return taken && controller.Equip(std::move(taken));
}

}  // namespace

bool CCharController::EquipFromList(uint32_t itemId) {
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    return WearFromContainer(*this, container, container ? container->FindByItemId(itemId) : nullptr);
}

bool CCharController::EquipFromSlot(int32_t slot) {
    CSlotObjectMgr* container = m_pData ? m_pData->Container() : nullptr;
    if (!container || slot < 0 || slot >= CSlotObjectMgr::SLOT_COUNT) return false;
    return WearFromContainer(*this, container, container->GetSlot(slot));
}

bool CCharController::MoveRequest(int32_t x, int32_t y) {
    if (!m_pData || !m_pOwner || m_pData->m_motion == MOTION_DEAD || m_pData->m_motion == MOTION_HELD_DOWN ||
        m_pData->m_motion == MOTION_LYING)
        return false;
    // Only the user's own character sends this request; the controller of another character gets
    // false. The position is not changed here.
    if (m_pOwner != OwnChar()) return false;
    CharRequests().SendDestination(uint8_t(m_pData->m_moveMode), WireTile(x), WireTile(y));
    return true;
}

void CCharController::SetEquipShowFlags(uint8_t value) {
    if (m_pData) m_pData->m_byte60 = value;
}

uint8_t CCharController::GetEquipShowFlags() const {
    return m_pData ? m_pData->m_byte60 : 0;
}

bool CCharController::IsSameClub(CChar* other) const {
    // The names are compared only while the club window is visible; otherwise the answer is false
    // even for two members of one club.
    CBaseWindow* club = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(kClubWindow) : nullptr;
    return club && club->IsVisibleInTree() && other && m_pOwner &&
           std::strcmp(m_pOwner->m_clubName, other->m_clubName) == 0;
}

bool CCharController::OnServerEvent(uint32_t code, uint32_t value, uint16_t extra) {
    if (code == STATE_EVENT_SPARK && m_pOwner) {
        PlayOnChar(m_pOwner, SPARK_ANI, 0, SPARK_LAYER, false);
        return true;
    }
    if (code == STATE_EVENT_HIT_MARK && m_pData) {
        // The mark needs a ring already attached to the character; without it the event counts as
        // not handled.
        CCharStatusObject* ring = m_pData->FindAttachedById(HIT_MARK_OBJECT_ID);
        if (!ring) return false;
        ring->AddHitMark(value, extra);
        return true;
    }
    return false;
}
