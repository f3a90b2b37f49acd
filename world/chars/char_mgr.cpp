/*
 * Owns the characters of the world and keeps them in two places at once, the inherited child list
 * and a fixed table of slots with an active flag for each. CreateChar and AddCharObject fill both,
 * and DetachChild empties the slot as the child leaves the list. Lookups by id, resource and type
 * go through indexes that are made again when the change counters they were built at no longer
 * match. Update runs once a frame: it finishes delayed removals, then handles the message queue,
 * then steps the shared marks. The player is one of the characters, with a second pointer to it.
 */
#include "world/chars/char_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "anim/field_sound.h"
#include "anim/render_queue.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "core/key_file.h"
#include "data/game_hooks.h"
#include "data/slot_object_mgr.h"
#include "data/text_tables.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "platform/message_box.h"
#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_services.h"
#include "world/map/map.h"
#include "world/map/map_windows.h"
#include "world/map/speech_data.h"

CCharMgr* g_pCharMgr = nullptr;

void SetPlayerItemWindowLocks(bool on) {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    if (CCharController* controller = player ? player->GetController() : nullptr)
        controller->SetItemWindowLocks(on);
}

// True as soon as one lock byte of the player's controller is set. Without a player or a
// controller nothing counts as locked.
bool ArePlayerItemsLocked() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    const CCharController* controller = player ? player->GetController() : nullptr;
    if (!controller) return false;
    for (uint8_t lock : controller->m_itemWindowLocks)
        if (lock) return true;
    return false;
}

CChar* PlayerChar() {
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}

CCharData* PlayerData() {
    CChar* player = PlayerChar();
    return player ? player->GetData() : nullptr;
}

// Tells whether a message still waiting in the player's port names this item. The record holds a
// bag slot and not an item id, so the slot is looked up in the bag as it is now: a slot emptied in
// the meantime, or a player without a bag, gives no match.
bool IsPlayerItemLeaving(uint32_t itemId) {
    CChar* player = PlayerChar();
    CMsgPort* port = player ? player->GetPort() : nullptr;
    if (!port) return false;
    CCharData* data = player->GetData();
    CSlotObjectMgr* bag = data ? data->Container() : nullptr;
    CNodeList& queue = port->Messages();
    for (CListNode* node = queue.First(); node && node != queue.End(); node = node->Next()) {
        auto* msg = static_cast<CMsg*>(node);
        if (msg->m_eventId != MSG_ITEM_VALUE_48) continue;
        auto* record = dynamic_cast<CItemValueMsg*>(msg->m_pPayload.get());
        CItemObject* item = record && bag ? bag->GetSlot(record->m_value) : nullptr;
        if (item && item->GetItemId() == itemId) return true;
    }
    return false;
}

namespace {

constexpr uint32_t RING_ANI = 1867, STATUS_RING_MARK_ANI = 1419, STATUS_101_ANI = 3843;
constexpr char kEnergyBarName[] = "Char_Energy_Bar";
constexpr char kQuickSlotWindow[] = "QuickSlotWindow";
constexpr char kComboSetupWindow[] = "COMBO_SETUP_WINDOW";
constexpr char kGameOverMusic[] = "GAMEOVER_BGM";
constexpr int ENERGY_BAR_LAYER = 6;
constexpr int32_t WIDEN_BELOW = 40, WIDEN_BY = 20;

// Null when the animation cannot load, so an entry of m_marks may be empty and callers of Mark
// must check what they get.
std::unique_ptr<CAniObject> MakeLoopedMark(uint32_t animation, uint8_t motion) {
    auto mark = std::make_unique<CAniObject>();
    if (!mark->SetAnimation(animation)) return nullptr;
    mark->SetMotion(motion);
    mark->SetDirection(2);
    mark->Play(true);
    return mark;
}

CChar* AsChar(CMsgObject* object) {
    return dynamic_cast<CChar*>(object);
}

bool IsPartyMemberOn(CTeam& party, const char* name) {
    CTeamMember* member = party.FindMember(name);
    return member && member->m_state != 0;
}

}  // namespace

// Resource ids above the player base repeat in groups of 14: base + 3 and base + 17 both give 3.
// The test comes first because the subtraction is unsigned and would wrap round for a smaller id.
int32_t GetCharTypeIndex(uint32_t resourceId) {
    if (resourceId < CHAR_PLAYER_BASE) return -1;
    return int32_t((resourceId - CHAR_PLAYER_BASE) % 14);
}

// Only the row is checked here; the column must be one the table has.
uint32_t GetTableDword(const CDataTable* table, int column, int row) {
    if (!table || row < 0 || row >= table->GetRowCount()) return 0;
    return table->GetInt(column, row);
}

CCharMgr::CCharMgr() {
    CCharMgr::Create();
}

CCharMgr::~CCharMgr() {
    CCharMgr::Release();
}

bool CCharMgr::Create() {
    CObjectMgr::Create();
    CKeyFile config(CONFIG_FILE_NAME);
    g_runVelocity = config.ReadIniFloat("RUN_VELOCITY", DEFAULT_RUN_VELOCITY);
    g_walkVelocity = config.ReadIniFloat("WALK_VELOCITY", DEFAULT_WALK_VELOCITY);
    m_charsReady = 0;
    // The slots are only emptied, nothing in them is deleted, so a manager that still holds
    // characters has to go through Release before it is created again.
    std::fill(std::begin(m_slots), std::end(m_slots), nullptr);
    std::fill(std::begin(m_active), std::end(m_active), uint8_t(0));
    m_removals.clear();
    m_pPlayer = nullptr;
    m_playerRemoval = 0;
    m_emoticons.LoadDataTable(EMOTICON_TABLE_FILE);
    m_sounds.LoadDataTable(CHAR_SOUND_TABLE_FILE);
    m_pQuickSlotDrop.reset();
    m_ownStartKnown = 0;
    m_pSpeech = std::make_unique<CSpeechData>();
    m_marks[0] = MakeLoopedMark(RING_ANI, 1);
    m_marks[1] = MakeLoopedMark(RING_ANI, 0);
    m_marks[2] = MakeLoopedMark(STATUS_RING_MARK_ANI, 0);
    m_marks[3] = MakeLoopedMark(STATUS_RING_MARK_ANI, 1);
    m_marks[4] = MakeLoopedMark(STATUS_101_ANI, 0);
    m_ownStartX = m_ownStartY = 0;
    const uint32_t bar = FindAniByName(kEnergyBarName);
    for (int k = 0; k < 6; ++k) {
        auto object = std::make_unique<CAniObject>();
        // The six bars are one animation, each stopped on a motion of its own. If the animation is
        // missing, the object is dropped at the end of the turn and EnergyBar answers null for
        // that index, which the gauge drawing tests for.
        if (bar && object->SetAnimation(bar)) {
            object->SetMotion(uint8_t(k));
            object->SetDirection(2);
            object->Stop();
            object->m_layer = ENERGY_BAR_LAYER;
            m_energyBars[k] = std::move(object);
        }
    }
    m_fightClubMatch = 0;
    return true;
}

bool CCharMgr::Release() {
    m_sounds.Release();
    m_marks[4].reset();
    m_marks[0].reset();
    m_marks[1].reset();
    for (auto& bar : m_energyBars) bar.reset();
    m_marks[3].reset();
    m_marks[2].reset();
    m_pSpeech.reset();
    m_emoticons.Release();
    // Must come before the base's Release: the characters are detached and deleted here through
    // the slot table.
    RemoveAllChars(false);
    m_removals.clear();
    m_pQuickSlotDrop.reset();
    m_pWaitingParty.reset();
    return CObjectMgr::Release();
}

ICharRequests& CCharMgr::Requests() {
    return m_pRequests ? *m_pRequests : SessionCharRequests();
}

CAniObject* CCharMgr::Mark(int index) const {
    return index >= 0 && index < 5 ? m_marks[index].get() : nullptr;
}

CAniObject* CCharMgr::EnergyBar(int index) const {
    return index >= 0 && index < 6 ? m_energyBars[index].get() : nullptr;
}

// Gives the slot back but deletes nothing; the caller owns the object afterwards. The slot is
// cleared only if it really holds this character, so one that never got into the table, though it
// carries a slot number, cannot empty the place of another. m_pPlayer is left alone, and callers
// that delete the object must clear it themselves.
bool CCharMgr::DetachChild(CMsgObject* object) {
    if (CChar* c = AsChar(object); c && c->m_slot < uint32_t(CHAR_SLOT_COUNT) && m_slots[c->m_slot] == c) {
        m_slots[c->m_slot] = nullptr;
        m_active[c->m_slot] = 0;
    }
    return CObjectMgr::DetachChild(object);
}

// An id that is not found also answers true: the child is gone either way.
bool CCharMgr::DeleteChild(uint32_t id) {
    CMsgObject* child = FindChild(id);
    if (!child) return true;
    DetachChild(child);
    if (child == m_pPlayer) m_pPlayer = nullptr;
    delete child;
    return true;
}

bool CCharMgr::IsActive(const CChar* c) const {
    return c && c->m_slot < uint32_t(CHAR_SLOT_COUNT) && m_slots[c->m_slot] == c && m_active[c->m_slot];
}

// ---- Lookups ----

const std::vector<CChar*>& CCharMgr::Chars() {
    // The list is made again only after the children have changed. Callers get a reference to the
    // cached vector itself, so a later call may rewrite it under them; a loop whose body can add
    // or remove characters needs its own copy and ResumeAfter.
    if (m_charsChildren != Children().Changes()) {
        m_chars.clear();
        for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext)
            if (CChar* c = AsChar(n->m_pData)) m_chars.push_back(c);
        m_charsChildren = Children().Changes();
    }
    return m_chars;
}

// Brings a walk over a copied list up to date after the visit at index visited changed the
// children, and returns where to go on. Take A B C D with B (index 1) just visited, C deleted and
// E added in front: rest is C D, the new list is E A B D, C is not found, D is, and the result is
// 3. Pointers of deleted characters are compared but never followed. With nobody left the result
// is the size, which ends the walk.
size_t CCharMgr::ResumeAfter(std::vector<CChar*>& chars, size_t visited) {
    const std::vector<CChar*> rest(chars.begin() + std::ptrdiff_t(visited) + 1, chars.end());
    chars = Chars();
    for (CChar* next : rest)
        if (auto at = std::find(chars.begin(), chars.end(), next); at != chars.end())
            return size_t(at - chars.begin());
    return chars.size();
}

// Two counters are needed because a character can change its id without the child list changing.
bool CCharMgr::IsIdIndexCurrent() {
    return m_byIdChildren == Children().Changes() && m_byIdIds == CChar::IdChanges();
}

void CCharMgr::IndexNewest(CChar* c, uint64_t childrenBefore) {
    // A new child stands first in the list: it is the first of its id. Any
    // other change of the children since leaves the index to be made again.
    if (Children().Changes() != childrenBefore + 1 || Children().First() == Children().End() ||
        Children().First()->m_pData != c)
        return;
    // Replaces an older character of the same id, just as a full rebuild would: FindChar walks
    // from the front and try_emplace keeps the first it meets. The caller must have found the
    // index current before the character was made, or the counters stored below would declare a
    // stale index good.
    m_byId.insert_or_assign(c->GetCharId(), c);
    m_byIdChildren = Children().Changes();
    m_byIdIds = CChar::IdChanges();
}

// With a null name the id alone decides, through the index; with a name the list is walked and
// both must match. Unlike GetChar it also finds children that hold no active slot.
CChar* CCharMgr::FindChar(const char* name, uint32_t id) {
    if (!name) {
        if (!IsIdIndexCurrent()) {
            m_byId.clear();
            for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext)
                if (CChar* c = AsChar(n->m_pData)) m_byId.try_emplace(c->GetCharId(), c);
            m_byIdChildren = Children().Changes();
            m_byIdIds = CChar::IdChanges();
        }
        const auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : found->second;
    }
    for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext) {
        CChar* c = AsChar(n->m_pData);
        if (!c || c->GetCharId() != id) continue;
        if (name && std::strcmp(c->GetName(), name) != 0) continue;
        return c;
    }
    return nullptr;
}

CChar* CCharMgr::GetChar(uint32_t id) {
    CChar* c = FindChar(nullptr, id);
    // The remainder keeps the subscript inside the table whatever m_slot says; the comparison with
    // the slot's holder then decides whether the character really stands there.
    return c && m_active[c->m_slot % uint32_t(CHAR_SLOT_COUNT)] &&
                   m_slots[c->m_slot % uint32_t(CHAR_SLOT_COUNT)] == c
               ? c
               : nullptr;
}

CChar* CCharMgr::GetCharInSlot(int32_t slot) {
    return slot >= 0 && slot < CHAR_SLOT_COUNT ? m_slots[slot] : nullptr;
}

// A negative kind accepts every kind. The name is compared exactly, case included, with the text
// GetInfo gives, not with GetName as in FindChar.
CChar* CCharMgr::FindCharByName(const char* name, int8_t kind) {
    if (!name) return nullptr;
    for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext) {
        CChar* c = AsChar(n->m_pData);
        if (!c || (kind >= 0 && c->GetKind() != uint16_t(kind))) continue;
        const char* shown = c->GetInfo(nullptr);
        if (shown && std::strcmp(shown, name) == 0) return c;
    }
    return nullptr;
}

namespace {

uint64_t IndexKey(uint16_t kind, uint32_t value) {
    // The kind goes in the upper half and the value in the lower: kind 2 with value 5 becomes
    // 0x200000005. The cast has to come before the shift, since a plain int is too narrow to be
    // shifted by 32.
    return uint64_t(kind) << 32 | value;
}

}  // namespace

bool CCharMgr::IsResourceIndexCurrent() {
    return m_byResourceChildren == Children().Changes() && m_byResourceIds == CChar::ResourceChanges();
}

void CCharMgr::AddToResourceIndex(CChar* c) {
    m_byResource[IndexKey(c->GetKind(), c->GetResourceId())].push_back(c);
    // A resource below the player base has no type index and is never found by type.
    if (const int32_t type = GetCharTypeIndex(c->GetResourceId()); type >= 0)
        m_byType[IndexKey(c->GetKind(), uint32_t(type))].push_back(c);
}

void CCharMgr::MakeResourceIndex() {
    if (IsResourceIndexCurrent()) return;
    m_byResource.clear();
    m_byType.clear();
    // Walks from the back, so the child that stands first in the list ends up last in its vector.
    // FirstOf reads the vectors backwards and therefore still finds the first child first, while
    // CreateChar can add a newcomer with a cheap push_back.
    for (ChildNode* n = Children().Last(); n != Children().HeadSentinel(); n = n->m_pPrev)
        if (CChar* c = AsChar(n->m_pData)) AddToResourceIndex(c);
    m_byResourceChildren = Children().Changes();
    m_byResourceIds = CChar::ResourceChanges();
}

template <class Rule>
CChar* CCharMgr::FirstOf(const std::unordered_map<uint64_t, std::vector<CChar*>>& index, uint64_t key,
                         Rule&& rule) {
    const auto found = index.find(key);
    if (found == index.end()) return nullptr;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
        if (rule(*it)) return *it;
    return nullptr;
}

CChar* CCharMgr::FindCharByResourceId(uint16_t kind, uint32_t resourceId, bool onlyMembers) {
    CCharData* playerData = m_pPlayer ? m_pPlayer->GetData() : nullptr;
    MakeResourceIndex();
    return FirstOf(m_byResource, IndexKey(kind, resourceId), [&](CChar* c) {
        // When only members are wanted and the player has no data, nobody passes the rule and the
        // result is null. A member whose state is 0 does not count either.
        return !onlyMembers || (playerData && IsPartyMemberOn(playerData->Party(), c->GetInfo(nullptr)));
    });
}

CChar* CCharMgr::FindCharByType(uint16_t typeIndex, uint8_t kind, bool memberRule) {
    MakeResourceIndex();
    // A player type asked for with the member rule has its own order. During a visual event any
    // player character of the type will do. Otherwise, with a party, its members are tried in
    // party order, and those with state 0 or without a character here are passed over. Without a
    // party only the user's own character can match.
    if (kind == CHAR_KIND_PLAYER && memberRule) {
        if (IsVisualEventRunning())
            return FirstOf(m_byType, IndexKey(CHAR_KIND_PLAYER, typeIndex), [](CChar*) { return true; });
        if (!m_pPlayer || !m_pPlayer->GetData()) return nullptr;
        CTeam& party = m_pPlayer->GetData()->Party();
        if (party.Count() > 0) {
            for (const CTeamMember& m : party.Members())
                if (m.m_state != 0 && GetCharTypeIndex(m.m_resourceId) == typeIndex)
                    if (CChar* c = FindCharByName(m.m_name, -1)) return c;
            return nullptr;
        }
        return GetCharTypeIndex(m_pPlayer->GetResourceId()) == typeIndex &&
                       m_pPlayer->GetKind() == CHAR_KIND_PLAYER
                   ? m_pPlayer
                   : nullptr;
    }
    CTeam* party = m_pPlayer && m_pPlayer->GetData() ? &m_pPlayer->GetData()->Party() : nullptr;
    return FirstOf(m_byType, IndexKey(kind, typeIndex), [&](CChar* c) {
        // The rule works both ways: true wants party members, false wants those who are not.
        // Without party data nobody is a member, so false then accepts the first of the type and
        // true finds none.
        return (party && IsPartyMemberOn(*party, c->GetInfo(nullptr))) == memberRule;
    });
}

// Finds the character under a screen point. Normally the one with the greatest Y wins, and on a
// tie the first one visited stays. With snapping on and a distance given, an attackable character
// wins instead by being nearer than *distance, so the caller must set that to the farthest
// distance it accepts; it holds the winner's distance on return.
CChar* CCharMgr::PickCharAt(int32_t x, int32_t y, bool widen, float* distance, bool includePlayer) {
    IAniEvents* events = GetAniEvents();
    if ((events && (events->IsVisualEventRunning() || events->IsFieldScriptRunning())) || !m_pPlayer)
        return nullptr;
    CChar* winner = nullptr;
    bool winnerWidened = false;
    int32_t winnerY = 0;
    ForEachChar([&](CChar* c) {
        CAniObject* ani = c->GetAniObject();
        // A character the field does not draw is not pointed at either.
        if (!ani || ani->m_hidden || !c->IsDrawOn()) return;
        if (c == m_pPlayer && !includePlayer) return;
        CCharData* data = c->GetData();
        // Dead characters cannot be pointed at, except players.
        if (c->GetKind() != CHAR_KIND_PLAYER && data && data->m_motion == MOTION_DEAD) return;
        if (c->GetKind() == CHAR_KIND_PET && g_options.GetByte(OPT_HIDE_PETS)) return;
        AniRect r = ani->GetBounds(false, false);
        if (IsEmptyAniRect(r)) return;
        bool widened = false;
        float d = 0;
        bool measured = false;
        // Target snapping: the player may attack this one (the relation test).
        if (widen && g_options.GetByte(OPT_TARGET_SNAP) && GameWorld().CanAttack(m_pPlayer, c)) {
            const float cx = float(r.left + r.right) * 0.5f, cy = float(r.top + r.bottom) * 0.5f;
            d = std::hypot(float(x) - cx, float(y) - cy);
            measured = true;
            // Small targets are made easier to hit, each direction on its own. A sprite from 100
            // to 130 is 30 wide and is treated as 80 to 150; one that is 40 wide stays as it is.
            // Both sides grow alike, so the centre measured above still holds.
            if (r.right - r.left < WIDEN_BELOW) {
                r.left -= WIDEN_BY;
                r.right += WIDEN_BY;
                widened = true;
            }
            if (r.bottom - r.top < WIDEN_BELOW) {
                r.top -= WIDEN_BY;
                r.bottom += WIDEN_BY;
                widened = true;
            }
        }
        // The edges do not count: a point exactly on the left or top line misses.
        if (!(x > r.left && x < r.right && y > r.top && y < r.bottom)) return;
        if (measured && distance) {
            if (!(d < *distance)) return;
            *distance = d;
        } else if (winner && ani->GetY() <= winnerY) {
            return;
        }
        winner = c;
        winnerY = ani->GetY();
        winnerWidened = widened;
    });
    // The point may have hit only the added margin, so the mouse is moved onto the sprite, half
    // its top extent above its position: Y 300 with an extent of 80 gives 260. A dead player can
    // be picked but does not pull the mouse.
    if (winner && winnerWidened && g_pInputMgr) {
        CCharData* data = winner->GetData();
        if (!data || data->m_motion != MOTION_DEAD) {
            CAniObject* ani = winner->GetAniObject();
            g_pInputMgr->SetMousePos(ani->GetX(), ani->GetY() - ani->GetAniTopExtent() / 2);
        }
    }
    return winner;
}

// ---- Creation and removal ----

CChar* CCharMgr::CreateChar(uint32_t resourceId, uint32_t charId, uint8_t kind, int32_t slot,
                            int32_t creationParam) {
    // Slot -1 takes the lowest free slot and tells the user when the table is full. An explicit
    // slot that is taken or out of range fails without a message.
    if (slot == -1) {
        for (int32_t s = 0; s < CHAR_SLOT_COUNT; ++s)
            if (!m_slots[s]) {
                slot = s;
                break;
            }
        if (slot == -1) {
            plat::MessageBox(GetTableText(1, 4), GetTableText(1, 5));
            return nullptr;
        }
    } else if (slot < 0 || slot >= CHAR_SLOT_COUNT || m_slots[slot]) {
        return nullptr;  // an explicit slot must be free and inside the table
    }
    // A character that arrives keeps the index by id current, however many
    // arrive between two lookups.
    const bool indexed = IsIdIndexCurrent(), resourcesIndexed = IsResourceIndexCurrent();
    // Read before the character is made, because its set-up and AddChild move the counters. Only
    // the old values can show later that this arrival was the sole change, and so that the indexes
    // may be extended and not rebuilt.
    const uint64_t childrenBefore = Children().Changes();
    std::unique_ptr<CChar> c;
    switch (kind) {
        case CHAR_KIND_PLAYER:
            c = std::make_unique<CPlayerChar>();
            break;
        case CHAR_KIND_NPC:
            c = std::make_unique<CNpcChar>();
            break;
        case CHAR_KIND_MONSTER:
            c = std::make_unique<CMonsterChar>();
            break;
        case CHAR_KIND_PET:
            c = std::make_unique<CPetChar>();
            break;
        default:
            return nullptr;
    }
    // Set before Setup, so that it is in place while Setup runs, and again after it, so that
    // character and table agree whatever Setup stored. Until the table is written the unique_ptr
    // owns the character, and a failed Setup leaves no trace in table or list.
    c->m_slot = uint32_t(slot);
    if (!c->Setup(resourceId, g_pMap, charId, uint32_t(slot), creationParam)) return nullptr;
    c->m_slot = uint32_t(slot);
    c->SetRouter(this);
    m_slots[slot] = c.get();
    m_active[slot] = 1;
    AddChild(c.get());
    if (indexed) IndexNewest(c.get(), childrenBefore);
    // Likewise the index by resource: the new child stands first, so it goes
    // on the end of its lists, when its set-up and adding were all that changed.
    if (resourcesIndexed && Children().Changes() == childrenBefore + 1 &&
        m_byResourceIds + 1 == CChar::ResourceChanges() && Children().First()->m_pData == c.get()) {
        AddToResourceIndex(c.get());
        m_byResourceChildren = Children().Changes();
        m_byResourceIds = CChar::ResourceChanges();
    }
    // From here the manager owns the character; the pointer returned is for use, not for deleting.
    return c.release();
}

CChar* CCharMgr::CreateCharAt(uint32_t resourceId, uint32_t charId, int32_t slot, uint32_t tileX,
                              uint32_t tileY, uint8_t kind, int32_t creationParam) {
    CChar* c = CreateChar(resourceId, charId, kind, slot, creationParam);
    if (!c) return nullptr;
    // A tile is 24 units wide and 12 high on the map, so tile (10, 20) becomes position (240,
    // 240).
    c->SetPosition(int32_t(tileX * 24), int32_t(tileY * 12), 0);
    if (CCharAction* action = c->GetAction()) action->ResetMapState();
    if (CCharData* data = c->GetData()) {
        data->m_speedFactor = 1.5f;
        data->m_walkSpeed = 0.01f;
        data->m_curSpeed = 0.01f;
    }
    return c;
}

// Takes over a character made elsewhere. On false, for a null pointer or a full table, nothing was
// stored and the caller still owns it.
bool CCharMgr::AddCharObject(CChar* character) {
    if (!character) return false;
    for (int32_t s = 0; s < CHAR_SLOT_COUNT; ++s)
        if (!m_slots[s]) {
            character->m_slot = uint32_t(s);
            character->SetRouter(this);
            m_slots[s] = character;
            m_active[s] = 1;
            AddChild(character);
            return true;
        }
    return false;
}

void CCharMgr::SetPlayerChar(CChar* character) {
    // The old player's flags go first, so naming the same character again still leaves them set,
    // and null simply leaves no player.
    if (m_pPlayer) m_pPlayer->m_isPlayer = m_pPlayer->m_reportFlag = m_pPlayer->m_localPlayer = 0;
    m_pPlayer = character;
    // The user's own character reports its position; the effects that show
    // only for the user's own casts look at its local flag.
    if (m_pPlayer) m_pPlayer->m_isPlayer = m_pPlayer->m_reportFlag = m_pPlayer->m_localPlayer = 1;
}

void CCharMgr::DeleteCharNode(ChildNode* node) {
    // Both pointers are read before the detach, after which the node must not be used. The player
    // pointer is cleared before the object is released, so nothing can reach a dying character
    // through GetPlayer.
    CChar* c = AsChar(node->m_pData);
    CMsgObject* object = node->m_pData;
    DetachChild(object);
    if (c == m_pPlayer) m_pPlayer = nullptr;
    if (c) c->Release();
    delete object;
}

bool CCharMgr::RemoveCharacter(uint32_t id) {
    for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext) {
        CChar* c = AsChar(n->m_pData);
        if (c && c->GetCharId() == id) {
            DeleteCharNode(n);
            // Returns at once because the node just visited is gone and the walk could not go on
            // from it. Only the first character with the id is removed.
            return true;
        }
    }
    return false;
}

void CCharMgr::RemoveCharLater(uint32_t id) {
    CChar* c = GetChar(id);
    // A character that is not active has no death to show and is removed at once. An active one is
    // marked, its pending orders are dropped, it starts to die, and ProcessRemovals deletes it
    // when that has played out. An id queued twice does no harm: the second entry finds nobody and
    // is struck off.
    if (!c) {
        RemoveCharacter(id);
        return;
    }
    c->m_beingRemoved = 1;
    if (CCharController* controller = c->GetController(); controller && controller->Holder())
        controller->Holder()->ClearPending();
    if (CCharAction* action = c->GetAction()) action->Die();
    m_removals.push_back(id);
}

void CCharMgr::ProcessRemovals() {
    for (auto it = m_removals.begin(); it != m_removals.end();) {
        CChar* c = FindChar(nullptr, *it);
        if (c && IsActive(c)) {
            CCharData* data = c->GetData();
            CAniObject* ani = c->GetAniObject();
            // An active character stays until it is in the dead motion and its sprite, if it has
            // one, has finished playing.
            if (!data || data->m_motion != MOTION_DEAD || (ani && !ani->IsFinished())) {
                ++it;
                continue;
            }
        }
        // The user's own character is never deleted here; the flag only reports that its removal
        // is due.
        if (c && c == m_pPlayer)
            m_playerRemoval = 1;
        else if (c)
            RemoveCharacter(c->GetCharId());
        it = m_removals.erase(it);
    }
}

void CCharMgr::RemoveAllChars(bool detachSprites) {
    if (m_pPlayer && m_pPlayer->GetController()) m_pPlayer->GetController()->ProcessMessages();
    std::vector<CMsgObject*> children;
    for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext)
        children.push_back(n->m_pData);
    for (CMsgObject* object : children) {
        CChar* c = AsChar(object);
        if (detachSprites && c && c->GetAniObject()) c->GetAniObject()->SetAniFlag(0);
        // The base version is called on purpose: the override would empty the slots, and the loop
        // below, which releases and deletes through the slot table, would find nothing. The
        // children were copied first because detaching changes the list.
        CObjectMgr::DetachChild(object);
    }
    for (int32_t s = 0; s < CHAR_SLOT_COUNT; ++s) {
        if (m_slots[s]) {
            m_slots[s]->Release();
            delete m_slots[s];
        }
        m_slots[s] = nullptr;
        m_active[s] = 0;
    }
    GetMsgQueue()->Queue().Clear();
    m_pPlayer = nullptr;
    m_charsReady = 0;
    ForgetOwnStart();
}

void CCharMgr::ForgetOwnStart() {
    m_ownStartKnown = 0;
    m_ownStartX = m_ownStartY = 0;
}

void CCharMgr::RemoveAllButPlayer() {
    if (m_pPlayer && m_pPlayer->GetController()) m_pPlayer->GetController()->ProcessMessages();
    // The player's cell on the map being left is no start on the next one:
    // the next map waits for the player's new appearance.
    ForgetOwnStart();
    std::vector<CMsgObject*> children;
    for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext)
        if (n->m_pData != m_pPlayer) children.push_back(n->m_pData);
    // Again the base version, so that the slots still hold the characters to be deleted below. The
    // player stays in both the list and its slot.
    for (CMsgObject* object : children) CObjectMgr::DetachChild(object);
    for (int32_t s = 0; s < CHAR_SLOT_COUNT; ++s) {
        if (!m_slots[s] || m_slots[s] == m_pPlayer) continue;
        m_slots[s]->Release();
        delete m_slots[s];
        m_slots[s] = nullptr;
        m_active[s] = 0;
    }
    // Of the queue only what still concerns the player stays.
    CNodeList& queue = GetMsgQueue()->Queue().Messages();
    for (CListNode* node = queue.First(); node && node != queue.End();) {
        CMsg* msg = static_cast<CMsg*>(node);
        bool drop =
            msg->m_eventId == 57 || msg->m_eventId == 58 || msg->m_eventId == 59 || msg->m_eventId == 65;
        // Of the creation records only the one for the user's own character is kept. A record of
        // another class is dropped as well.
        if (msg->m_eventId == MSG_CHAR_CREATE) {
            auto* create = dynamic_cast<CCharCreateMsg*>(msg->m_pPayload.get());
            drop = !create || !create->m_ownFlag;
        }
        // DropRecord must see the payload while the message still holds it. Erase then gives the
        // node to go on from, so the erased one is not read again.
        if (drop) DropRecord(msg->m_pPayload.get());
        node = drop ? queue.Erase(node) : node->Next();
    }
    if (m_pPlayer) {
        if (CMsgPort* port = m_pPlayer->GetPort()) port->Clear();
        if (CCharController* controller = m_pPlayer->GetController()) {
            // The answer to a use in flight went with the port's messages.
            controller->ForgetPendingUse();
            if (controller->Holder()) controller->Holder()->ClearPending();
            if (controller->Action()) {
                controller->Action()->Reset();
                controller->Action()->ResetMapState();
            }
        }
    }
    if (g_pWindowMgr)
        if (CBaseWindow* combo = g_pWindowMgr->FindWindowByName(kComboSetupWindow)) combo->Hide();
}

// ---- Per frame ----

bool CCharMgr::Update() {
    // Removals go before the queue, so a character that a message condemns in this frame is first
    // looked at in the next one.
    ProcessRemovals();
    ProcessQueue();
    // A waiting drop is kept from frame to frame until the player's quick slot window exists.
    if (m_pQuickSlotDrop && m_pPlayer && g_pWindowMgr) {
        if (CBaseWindow* window = g_pWindowMgr->FindWindowByName(kQuickSlotWindow, m_pPlayer->GetCharId())) {
            // Read before the call below: the order in which arguments are evaluated is not fixed,
            // and after release() the pointer is null.
            const uint32_t eventId = m_pQuickSlotDrop->m_id;
            PostMessageTo(0, window, 0, eventId, MsgDataPtr(m_pQuickSlotDrop.release()), nullptr);
        }
    }
    // The marks are shared by all characters, and CChar::Draw moves the same object from one to
    // the next, so their animation is stepped here once a frame. The energy bars stand still and
    // need no step.
    for (int k = 0; k < 5; ++k)
        if (m_marks[k]) m_marks[k]->Update();
    return true;
}

void CCharMgr::RefreshCharDisplay() {
    ForEachChar([](CChar* c) {
        // An event may hide the field's characters; one made to lend a line
        // its look is never there.
        if (!c->IsDrawOn() || c->m_lookOnly) return;
        // The option first: with it off, as it mostly is, no character's kind is looked at.
        if (g_options.GetByte(OPT_HIDE_MERCHANTS))
            if (auto* npc = dynamic_cast<CNpcChar*>(c); npc && npc->IsUserShopMerchant()) return;
        if (c->GetKind() == CHAR_KIND_PET && g_options.GetByte(OPT_HIDE_PETS) == 1) return;
        if (CCharAction* action = c->GetAction()) action->DrawAttachedObjects();
        // The character is only queued here and drawn later from the queue. One that returned
        // above gets no attached objects and no sign either.
        if (g_pRenderQueue) g_pRenderQueue->AddObject(c);
        c->DrawSign();
    });
}

void CCharMgr::SetPlayersRunMode(bool run) {
    for (ChildNode* n = Children().First(); n != Children().End(); n = n->m_pNext)
        if (CChar* c = AsChar(n->m_pData); c && c->GetKind() == CHAR_KIND_PLAYER && c->GetAction())
            c->GetAction()->SetRunning(run);
}

void CCharMgr::PlayTableSound(int32_t row) {
    IFieldSound* sound = GetFieldSound();
    if (!sound || g_options.GetByte(OPT_NO_TABLE_SOUNDS) || g_options.GetByte(OPT_EFFECTS_OFF)) return;
    const uint32_t id =
        row >= 0 && row < m_sounds.GetRowCount() ? m_sounds.GetInt(CHAR_SOUND_COLUMN, row) : 0;
    sound->PlaySoundEffect(id, -1, -1, 1);  // once
}

void CCharMgr::OnGameOver() {
    if (m_pPlayer && m_pPlayer->GetAction()) m_pPlayer->GetAction()->Die();
    if (IFieldSound* sound = GetFieldSound()) sound->PlayMusicByName(kGameOverMusic);
    if (g_pWindowMgr)
        if (auto* system =
                dynamic_cast<IMapSystemWindow*>(g_pWindowMgr->FindWindowByName(mapwin::kSystemWindow)))
            system->SetGameOverMode(true);
}

// ---- Statuses ----

bool CCharMgr::CheckCharStatus(const uint32_t words[4], int32_t id) {
    // The :: is needed: without it the name would find this member again and call itself without
    // end.
    return ::CheckCharStatus(words, id);
}

// Compares the new words with those still in data->m_status and does not store them. The caller
// has to store them after this call, or a death or revival would look like no change.
void CCharMgr::ApplyStatusChange(const uint32_t words[4], CChar* character, uint32_t seconds) {
    CCharData* data = character ? character->GetData() : nullptr;
    if (!data) return;
    const bool deadNow = ::CheckCharStatus(words, 49), deadBefore = ::CheckCharStatus(data->m_status, 49);
    // Acts on the change only, so the same words sent again do not restart the fade or the death.
    if (deadNow && !deadBefore) {
        character->StartFade(seconds);
        if (character->GetAction()) character->GetAction()->Die();
    } else if (!deadNow && deadBefore) {
        character->StopFade();
        data->SetMotion(data->m_restMotion);
        if (character == m_pPlayer) {
            mapwin::ResetSystemWindow();
            if (g_pMap) g_pMap->UpdateMusic();
        }
    }
    // Tested after the death and revival above, so a character just brought back to its rest
    // motion gets its mark in the same call. While it lies dead the mark keeps its value.
    if (data->m_motion != MOTION_DEAD) data->m_translucentMark = ::CheckCharStatus(words, 1) ? 1 : 0;
    if (ICharEffectList* effects = character->GetEffects()) {
        // The effects follow the status bits, and HasEffect keeps a repeated call from adding one
        // twice. The order matters: status 103 first settles whether effect 255 exists, then 104
        // swaps an existing 255 for its own variant. With 104 alone, 255 is already gone and only
        // 254 is shown.
        if (::CheckCharStatus(words, 103)) {
            if (!effects->HasEffect(255, 0)) effects->AddEffect(255, 0, 1, 4120, 0, 2);
        } else {
            effects->RemoveEffect(255, 0);
        }
        if (::CheckCharStatus(words, 104)) {
            if (!effects->HasEffect(254, 0)) effects->AddEffect(254, 0, 2, 4448, 0, 2);
            if (effects->HasEffect(255, 0)) {
                effects->RemoveEffect(255, 0);
                effects->AddEffect(255, 0, 1, 4448, 1, 2);
            }
        } else {
            effects->RemoveEffect(254, 0);
        }
    }
    // Statuses 4, 6, 7, 8 and 19 stop a moving character.
    constexpr uint32_t STOPPING = (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 18);
    // Status n is bit n - 1 of the first word, so status 4 is bit 3, status 19 is bit 18 and the
    // whole mask is 0x400E8. The rest motion is set even when the character has no action to stop.
    if ((words[0] & STOPPING) && (data->m_motion == MOTION_WALK || data->m_motion == MOTION_RUN)) {
        if (CCharAction* action = character->GetAction()) {
            action->Stop(false);
            action->Reset();
        }
        data->SetMotion(data->m_restMotion);
    }
}
