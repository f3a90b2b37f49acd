/*
 * Drives one character on the field: its party list, worn items, motion, queue of waiting steps,
 * and the messages that change them. UpdateController is the regular entry. It first lets
 * HandleEvent turn queued messages into data changes or new steps, then has the holder run the
 * front step and the motion update, and last counts down timed items. Motion changes go through
 * CCharData::SetMotion, which keeps the animation, the cast and the skill in use in step with
 * m_motion. The action, data and holder objects reach each other through the controller, so Create
 * must have run before messages are handled.
 */
#include "world/chars/char_controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/drop_log.h"
#include "data/game_hooks.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "net/handlers/login_records.h"
#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_events.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"
#include "world/chars/char_skills.h"
#include "world/chars/char_steps.h"
#include "world/chars/hud_windows.h"
#include "world/map/map.h"
#include "world/map/map_data.h"
#include "world/map/path_finder.h"

// Copied into the character's data by CCharData::Create, so a change here reaches an existing
// character at its next Reset.
float g_runVelocity = DEFAULT_RUN_VELOCITY;
float g_walkVelocity = DEFAULT_WALK_VELOCITY;

namespace {

constexpr char kSpeechWindow[] = "CHAR_MSGWIN";
constexpr char kSignWindow[] = "CHAR_SIGNWIN";
constexpr uint32_t MARKER_ANI = 665;
constexpr uint32_t DASH_DUST_ANI = 595;
// The distance a dash covers per call, in the units of SetPosition, where a cell is 24 wide and 12
// high.
constexpr float DASH_STEP = 20.0f;
// Pi over 180 with pi taken as 3.141592.
constexpr double DEGREES_TO_RADIANS = 0.01745328888888889;
constexpr uint16_t CELL_UNDER_ROOF = 0x0004;
// Worn items stand at positions 1 to 13; position 0 means none, so the loops over m_items start at
// 1.
constexpr int MAX_EQUIP_POSITION = 13;
// GetItemEffectAni treats this number like 0: the item has no effect to show.
constexpr uint16_t NO_ANIMATION = 10000;
// An item's effect turns with the character that wears it.
constexpr int32_t EQUIP_EFFECT_KIND = 4;

// Columns of the item set table.
enum : int {
    SET_COL_ITEM = 1,          // u32: the item id the set is found by
    SET_COL_FIRST_MEMBER = 3,  // 3-15: the member items, one for each mask bit
    SET_MEMBERS = 13,
    SET_COL_FIRST_BONUS = 16,  // 16-24: signed bonus values of the complete set
    SET_COL_FULL_MASK = 25,    // 16-bit mask of the members the complete set needs
};

bool WearsItem(const CCharData& data, uint32_t itemId) {
    for (int p = 1; p <= MAX_EQUIP_POSITION; ++p)
        if (data.m_items[p] && data.m_items[p]->GetItemId() == itemId) return true;
    return false;
}

// Whether the worn items complete the set of the row: every member its mask
// names (a column holding an item id) is worn; an empty mask completes nothing.
bool CompletesSet(const CDataTable& sets, int row, const CCharData& data) {
    // Only the low 16 bits count, so anything stored above them in the column cannot ask for a
    // member.
    const uint32_t mask = sets.GetInt(SET_COL_FULL_MASK, row) & 0xFFFFu;
    if (!mask) return false;
    for (int k = 0; k < SET_MEMBERS; ++k) {
        // Bit k stands for column 3 + k: a mask of 0x0005 needs the items of columns 3 and 5 and
        // ignores the other columns.
        if (!(mask & (1u << k))) continue;
        const uint32_t member = sets.GetInt(SET_COL_FIRST_MEMBER + k, row);
        // A needed column that holds 0 names no item and does not keep the set from being
        // complete.
        if (member && !WearsItem(data, member)) return false;
    }
    return true;
}

// The bonuses of every set a worn item belongs to and the worn items
// complete. A set may have a row for each of its members: a set (its member
// list) counts once however many of its rows the worn items reach.
// No data file is known for the set table, so nothing loads it in play: only
// the tests fill it, and worn items earn no set bonus.
void ComputeSetBonuses(CCharData& data) {
    // Cleared before the table is looked up, so without a table the character has no bonus instead
    // of keeping those of items it no longer wears.
    std::fill(std::begin(data.m_setBonus), std::end(data.m_setBonus), 0);
    const CDataTable* sets = g_pItemTableMgr ? g_pItemTableMgr->GetSetTable() : nullptr;
    if (!sets) return;
    using Members = std::array<uint32_t, SET_MEMBERS>;
    // The member lists already dealt with. With two worn items of one set, the second finds the
    // same list here and adds nothing.
    std::vector<Members> counted;
    for (int p = 1; p <= MAX_EQUIP_POSITION; ++p) {
        if (!data.m_items[p]) continue;
        const uint32_t itemId = data.m_items[p]->GetItemId();
        for (int row = 0; row < sets->GetRowCount(); ++row) {
            if (sets->GetInt(SET_COL_ITEM, row) != itemId) continue;
            Members members;
            for (int k = 0; k < SET_MEMBERS; ++k)
                members[size_t(k)] = sets->GetInt(SET_COL_FIRST_MEMBER + k, row);
            if (std::find(counted.begin(), counted.end(), members) == counted.end()) {
                // Noted before the check for completeness, so a list found incomplete is not
                // tested again through another worn member.
                counted.push_back(members);
                // Each bonus is cut to a signed byte before it is added, so a column can lower a
                // value as well as raise it. Several complete sets add up.
                if (CompletesSet(*sets, row, data))
                    for (int k = 0; k < SET_BONUS_COUNT; ++k)
                        data.m_setBonus[k] += int8_t(sets->GetSignedInt(SET_COL_FIRST_BONUS + k, row));
            }
            // The search ends at the item's first row; a later row with the same item id is not
            // read for this item.
            break;
        }
    }
}

// A missing name on either side matches nobody, so while the user's character is off the field no
// member is taken for it.
bool IsOwnName(const char* name, const char* ownName) {
    return ownName && name && std::strcmp(name, ownName) == 0;
}

// The user's own character's name, while it is on the field.
const char* PlayerOwnName() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->m_ownName : nullptr;
}

// Motions played once, and those that leave the animation alone.
bool PlaysOnce(uint32_t m) {
    switch (m) {
        case 4:
        case 5:
        case 6:
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
        case 17:
        case 18:
        case 100:
        case 101:
            return true;
        default:
            return false;
    }
}
// For these motions SetMotion changes m_motion and the related state but returns before it touches
// the animation object.
bool LeavesAnimation(uint32_t m) {
    switch (m) {
        case 2:
        case 3:
        case 102:
        case 103:
        case 105:
        case 106:
        case 107:
            return true;
        default:
            return false;
    }
}

// The equipment slot a timed item's position stands in.
int32_t TimedSlotOfPosition(uint8_t position) {
    // Position 11 gives slot 5 and position 12 slot 7, while position 3 stays 3.
    switch (position) {
        case 9:
            return 1;
        case 10:
            return 2;
        case 11:
            return 5;
        case 12:
            return 7;
        default:
            return position;
    }
}

}  // namespace

// ---- The party list ----

ITeamDisplay* CTeam::s_pDisplay = nullptr;

// Names are compared exactly, case included. The pointer leads into the list itself and holds
// until that member is removed or the list is cleared.
CTeamMember* CTeam::FindMember(const char* name) {
    if (!name) return nullptr;
    for (CTeamMember& m : m_members)
        if (std::strcmp(m.m_name, name) == 0) return &m;
    return nullptr;
}

// Brings the display in line with one member. The user's own character stays in the party list but
// is left out of the display.
void CTeam::ShowInDisplay(const CTeamMember& member, const char* ownName) {
    if (!s_pDisplay || IsOwnName(member.m_name, ownName)) return;
    // State 3 is the form for which FromServer fills in a gauge and a position. A member that
    // leaves this state, or whose m_shown is 0, is taken out of the display.
    if (member.m_state == 3 && member.m_shown)
        s_pDisplay->AddMember(member.m_name);
    else
        s_pDisplay->RemoveMember(member.m_name);
}

CTeamMember* CTeam::AddOrUpdateMember(const CTeamMember& fields, const char* ownName) {
    // The name goes through the same copy as the stored ones, so the lookup compares texts cut to
    // the same size.
    char name[PARTY_NAME_SIZE];
    CopyRecordText(name, fields.m_name);
    CTeamMember* member = FindMember(name);
    // A known name is updated before the size is checked, so a full party still takes news of its
    // members.
    if (member) return UpdateMember(fields, ownName) ? member : nullptr;
    // A new member beyond the limit is noted and dropped, and the caller gets null.
    if (m_members.size() >= MAX_PARTY_MEMBERS) {
        NoteDropped("party members", MAX_PARTY_MEMBERS);
        return nullptr;
    }
    // The element is copied whole, then its two texts are written again through CopyRecordText, as
    // UpdateMember does too.
    member = &m_members.emplace_back(fields);
    CopyRecordText(member->m_name, fields.m_name);
    CopyRecordText(member->m_location, fields.m_location);
    ShowInDisplay(*member, ownName);
    return member;
}

// Changes a member already in the list and answers false for an unknown name; it adds nobody.
bool CTeam::UpdateMember(const CTeamMember& fields, const char* ownName) {
    char name[PARTY_NAME_SIZE];
    CopyRecordText(name, fields.m_name);
    CTeamMember* member = FindMember(name);
    if (!member) return false;
    // These two marks belong to the list, not to the incoming fields: FromServer sets neither.
    // Without saving them, the whole copy below would wipe out the leader and the choice to show
    // the member.
    const uint8_t leader = member->m_leader, shown = member->m_shown;
    *member = fields;
    member->m_leader = leader;
    member->m_shown = shown;
    CopyRecordText(member->m_name, name);
    CopyRecordText(member->m_location, fields.m_location);
    ShowInDisplay(*member, ownName);
    return true;
}

void CTeam::SetTeam(const char* name, uint8_t shareMode) {
    CopyRecordText(m_teamName, name ? name : "");
    m_shareMode = shareMode;
}

// Turns a server record into list fields. The detail form becomes the state and decides which of
// the remaining record fields mean something; list fields not set here keep their defaults.
CTeamMember CTeam::FromServer(const CPartyMember& member) {
    CTeamMember fields;
    CopyRecordText(fields.m_name, member.m_name);
    fields.m_flagA = member.IsFlagged() ? 1 : 0;
    fields.m_state = member.m_detailForm;
    fields.m_resourceId = member.m_value;
    fields.m_flagB = member.m_level;
    switch (member.m_detailForm) {
        // Form 0 carries a time, forms 1 and 2 a location text, and the other forms a gauge with
        // two position words.
        case 0:
            fields.m_time = member.m_extraValue;
            break;
        case 1:
        case 2:
            CopyRecordText(fields.m_location, member.m_text);
            break;
        default:
            fields.m_gauge = member.m_byte;
            fields.m_x = member.m_words[0];
            fields.m_y = member.m_words[1];
            break;
    }
    return fields;
}

// Passes on the user's own name, so that ShowInDisplay can recognise the user's own entry.
void CTeam::AddOrUpdateMember(const CPartyMember& member) {
    AddOrUpdateMember(FromServer(member), PlayerOwnName());
}

void CTeam::UpdateMember(const CPartyMember& member) {
    UpdateMember(FromServer(member), PlayerOwnName());
}

void CTeam::RemoveMember(const char* name) {
    auto it = std::find_if(m_members.begin(), m_members.end(),
                           [&](const CTeamMember& m) { return name && std::strcmp(m.m_name, name) == 0; });
    // A null or unknown name ends here, and the display is left as it is.
    if (it == m_members.end()) return;
    m_members.erase(it);
    if (s_pDisplay) s_pDisplay->RemoveMember(name);
}

void CTeam::Clear() {
    m_members.clear();
    m_teamName[0] = 0;
    m_shareMode = 0;
    // The display is emptied along with the list; otherwise it would go on showing members of a
    // party that is gone.
    if (s_pDisplay) s_pDisplay->RemoveAll();
}

void CTeam::PromoteMember(const char* name) {
    auto it = std::find_if(m_members.begin(), m_members.end(),
                           [&](const CTeamMember& m) { return name && std::strcmp(m.m_name, name) == 0; });
    // An unknown name returns before the marks are cleared, so the present leader keeps the lead.
    if (it == m_members.end()) return;
    // The lead is handed on: the team has one leader, at the front.
    for (CTeamMember& member : m_members) member.m_leader = 0;
    it->m_leader = 1;
    // Splicing relinks the node without copying it, so pointers to members stay valid and the
    // others keep their order.
    m_members.splice(m_members.begin(), m_members, it);
}

// ---- The character data ----

bool CCharData::Create() {
    CBlockList::Create();
    // A new character stands: its first update is the rest handling, and it
    // may act at once. Only a reset leaves the motion unset.
    m_motion = MOTION_STAND;
    const uint8_t flags[5] = {1, 0, 0, 0, 0};
    std::memcpy(m_flags, flags, sizeof flags);
    m_runSpeed = g_runVelocity;
    m_walkSpeed = g_walkVelocity;
    // The character starts at walking speed; CHAR_EVENT_SPEED later replaces m_curSpeed.
    m_curSpeed = g_walkVelocity;
    m_speedFactor = 1.0f;
    m_eventSpeed = 0;
    m_stance = 1;
    m_followFlags[0] = m_followFlags[1] = 0;
    m_runSwitch = 0;
    std::fill(std::begin(m_status), std::end(m_status), 0u);
    std::fill(std::begin(m_values), std::end(m_values), 0u);
    // Must follow the fill above, which sets every value to 0; these two start at 100.
    m_values[VALUE_HUNDRED_A] = m_values[VALUE_HUNDRED_B] = 100;
    for (CSkillGroup& g : m_skillGroups) g = CSkillGroup{};
    // -1 means no channel, the same value CHAR_EVENT_CHANNEL puts back when a channel ends.
    m_channel = -1;
    m_channelValue = 0;
    m_restMotion = 0;
    m_moveMode = 2;
    m_timerOn = 0;
    // Made only when missing: on a Reset the party and the container carry over with their
    // contents.
    if (!m_pParty) m_pParty = std::make_unique<CTeam>();
    if (!m_pContainer) m_pContainer = std::make_unique<CSlotObjectMgr>();
    return true;
}

bool CCharData::Release() {
    for (auto& list : m_buffs) list.clear();
    m_listA.clear();
    m_listB.clear();
    m_listBValues.clear();
    for (auto& item : m_items) item.reset();
    // Both are owned here and go with their contents. A later Create makes new, empty ones.
    m_pContainer.reset();
    m_pParty.reset();
    return CBlockList::Release();
}

void CCharData::Reset() {
    Create();
    // Written directly instead of through SetMotion, so no animation starts. The next SetMotion
    // counts as a change even when it asks for standing, and so plays.
    m_motion = MOTION_NONE;
}

bool CCharData::SetControlFlag(uint8_t value) {
    if (m_controlFlag != value) m_controlFlag = value;
    return true;
}

// Takes ownership. A null party is replaced by an empty one, so the character is not left without
// a party object.
void CCharData::SetParty(std::unique_ptr<CTeam> party) {
    m_pParty = party ? std::move(party) : std::make_unique<CTeam>();
}

bool CCharData::IsStatus(int32_t status) const {
    return CheckCharStatus(m_status, status);
}

// The common way to change the motion. It settles the cast, the skill in use and the done mark
// first, and then picks the animation; each of the later parts is skipped when the owner, action,
// holder or animation is missing.
void CCharData::SetMotion(uint32_t motion) {
    // Asking for the present motion does nothing, so a repeated order does not start the animation
    // over.
    if (motion == m_motion) return;
    CChar* owner = m_pController ? m_pController->Owner() : nullptr;
    CAniObject* ani = owner ? owner->GetAniObject() : nullptr;
    const bool own = owner && g_pCharMgr && g_pCharMgr->GetPlayer() == owner;
    CCharAction* action = m_pController ? m_pController->Action() : nullptr;
    if (m_motion == MOTION_CAST) {
        // Changed before CancelCast is called, so code running in that call already finds the
        // character out of its cast.
        m_motion = motion;  // leaving the cast cancels it
        if (action) action->CancelCast();
    }
    // A monster or pet goes back to normal size with each change of motion.
    if (ani && owner && (owner->GetKind() == CHAR_KIND_MONSTER || owner->GetKind() == CHAR_KIND_PET))
        ani->SetScale(1.0f);
    // A dead character stays dead; only the user's own takes another motion.
    if (!own && m_motion == MOTION_DEAD) return;
    m_motion = motion;
    // The user's own character ends a skill in use when it falls.
    if (own && action && (motion == MOTION_DEAD || motion == MOTION_HELD_DOWN || motion == MOTION_LYING))
        action->EndSkillUse();

    // Standing and the rest pose end the current action. This comes before the animation is looked
    // at, so a character without one is marked done too.
    CCharActionHolder* holder = m_pController ? m_pController->Holder() : nullptr;
    if (motion == MOTION_STAND || motion == MOTION_REST_POSE)
        if (holder) holder->m_done = 1;
    if (!ani || LeavesAnimation(motion)) return;
    // A push is shown with the hit motion, repeated until another motion comes. m_motion itself
    // stays MOTION_PUSHED, which Dash and FinishDash test.
    if (motion == MOTION_PUSHED) {
        ani->SetMotion(MOTION_HIT);
        ani->Play(true);
        return;
    }
    // Lying borrows motion 13 and repeats it. PlaysOnce lists 13 as played once, so this case has
    // to return before the general path below.
    if (motion == MOTION_LYING) {
        ani->SetMotion(13);
        ani->Play(true);
        return;
    }
    ani->SetMotion(uint8_t(motion));
    ani->ResetLayers();
    // Play takes true for repeating, so the answer of PlaysOnce is turned round.
    ani->Play(!PlaysOnce(motion));
}

// ---- The action object ----

CCharAction::CCharAction(CCharController* controller) : m_pController(controller) {}

CCharAction::~CCharAction() {
    // A virtual call from a destructor does not reach a derived class; naming the class makes
    // plain which Release runs.
    CCharAction::Release();
}

// Null without a controller. The methods here test the result of Owner, Data and Holder before
// they use it.
CChar* CCharAction::Owner() const {
    return m_pController ? m_pController->Owner() : nullptr;
}

CCharData* CCharAction::Data() const {
    return m_pController ? m_pController->Data() : nullptr;
}

CCharActionHolder* CCharAction::Holder() const {
    return m_pController ? m_pController->Holder() : nullptr;
}

// Prepares the path finder, the speech and sign windows and the marker. The windows and the marker
// are optional: when one cannot be had its pointer stays null and Create still succeeds.
bool CCharAction::Create() {
    CBaseObject::Create();
    m_pPath = std::make_unique<CPathFinder>();
    if (g_pWindowMgr) {
        m_pSpeechWin = CreateRegisteredWindow(kSpeechWindow);
        // A window the manager does not take is still owned here and has to be deleted; once
        // added, it is the manager's.
        if (m_pSpeechWin && !g_pWindowMgr->AddChild(m_pSpeechWin)) {
            delete m_pSpeechWin;
            m_pSpeechWin = nullptr;
        }
        m_pSignWin = CreateRegisteredWindow(kSignWindow);
        if (m_pSignWin && !g_pWindowMgr->AddChild(m_pSignWin)) {
            delete m_pSignWin;
            m_pSignWin = nullptr;
        }
        // A second view of the sign window, not an object of its own. It is null when there is no
        // window or the window does not offer this interface, and Release clears it together with
        // the window.
        m_pSignView = dynamic_cast<ICharSignView*>(m_pSignWin);
    }
    auto marker = std::make_unique<CAniObject>();
    // The marker is kept only when its animation loads, so a marker that exists can be drawn.
    if (marker->SetAnimation(MARKER_ANI)) {
        marker->SetMotion(0);
        marker->SetDirection(0);
        marker->Play(true);
        m_pMarker = std::move(marker);
    }
    // -1 stands for no claimed cell.
    m_cellX = m_cellY = -1;
    return true;
}

bool CCharAction::Release() {
    // The skill, cast and script are ended first, while the path finder, windows and marker still
    // exist.
    DropSkillUse();
    CancelCast();
    EndSkillScript();
    RemoveCastEffect();
    m_pPath.reset();
    // The windows are the window manager's: closed while it still holds them.
    for (CBaseWindow** window : {&m_pSpeechWin, &m_pSignWin}) {
        // The manager may have closed the window on its own. It is asked by pointer whether it
        // still holds it, and if not the pointer is just forgotten.
        if (*window && g_pWindowMgr && g_pWindowMgr->HasWindow(*window)) g_pWindowMgr->CloseWindow(*window);
        *window = nullptr;
    }
    m_pSignView = nullptr;
    m_pMarker.reset();
    // The cell the character claimed goes back to the map before it is
    // forgotten: the others would walk round it until the map reloads.
    ReleaseClaimedCell();
    ResetMapState();
    return CBaseObject::Release();
}

void CCharAction::Reset() {
    RemoveCastEffect();
    // A dash cut short lands where the server sent the character: left in
    // its push, the character could never act again.
    if (m_dashing) FinishDash();
    m_pActiveFlag = nullptr;
    m_idleStarted = 0;
    m_timedFlag = 0;
    m_moving = 0;
}

// Forgets the claimed cell without giving it back to the map. Where the map lives on,
// ReleaseClaimedCell has to come first, as in Release.
void CCharAction::ResetMapState() {
    if (m_pPath) m_pPath->Reset();
    m_cellX = m_cellY = -1;
}

// No server message asks for the alternative rest pose, so in play the rest
// motion stays 0.
void CCharAction::SetRestPose(bool on) {
    CCharData* data = Data();
    // A skill in progress is not broken off for a change of pose, and the rest motion stays as it
    // was.
    if (!data || data->m_motion == MOTION_SKILL) return;
    data->m_restPoseFlag = on;
    // m_restMotion is kept for later as well: FinishDash returns to it when a push ends.
    data->m_restMotion = on ? MOTION_REST_POSE : MOTION_STAND;
    data->SetMotion(data->m_restMotion);
}

// Chooses between running and walking. A character on the move changes its motion at once; one
// that stands or does something else only has m_runFlag set.
void CCharAction::SetRunning(bool on) {
    CCharData* data = Data();
    if (!data || data->m_runFlag == uint8_t(on)) return;
    data->m_runFlag = on;
    if (data->m_motion == MOTION_WALK || data->m_motion == MOTION_RUN)
        data->SetMotion(on ? MOTION_RUN : MOTION_WALK);
}

// The first call starts the death; a call on a character already dead checks whether its animation
// has ended and then sets m_hiddenMark.
void CCharAction::Die() {
    CCharData* data = Data();
    CChar* owner = Owner();
    if (!data || !owner) return;
    CAniObject* ani = owner->GetAniObject();
    if (data->m_motion == MOTION_DEAD) {
        if (ani && ani->IsFinished()) data->m_hiddenMark = 1;
        return;
    }
    CancelCast();
    data->SetMotion(MOTION_DEAD);
    // Data() gave a result above, so m_pController is known to be set here.
    if (m_pController->Holder()) m_pController->Holder()->m_done = 0;
    // An animation without frames for the dead motion is stopped instead of being left to play.
    if (ani && ani->IsMotionMissing(uint8_t(MOTION_DEAD), -1)) ani->Stop();
}

// Any stance but 0 means running. The status block handler calls this after it may have changed
// m_stance.
void CCharAction::CheckStance() {
    if (CCharData* data = Data()) SetRunning(data->m_stance != 0);
}

// A player already dead is left as it is: unlike the base version, this one does not set
// m_hiddenMark.
void CPlayerCharAction::Die() {
    CCharData* data = Data();
    if (!data || data->m_motion == MOTION_DEAD) return;
    // Any player falls out of its cast and its skill, not only the user's own.
    CancelCast();
    if (m_pSkillAction) EndSkillUse();
    data->SetMotion(MOTION_DEAD);
}

// The first call sets up the dash without moving. While m_dashing is set, each further call moves
// the character one step and pays no heed to the cell passed in, until the distance is covered and
// FinishDash ends it.
void CCharAction::Dash(int32_t tileX, int32_t tileY) {
    CCharData* data = Data();
    CChar* owner = Owner();
    CCharActionHolder* holder = m_pController ? m_pController->Holder() : nullptr;
    if (!data || !owner || !holder) return;
    if (data->m_motion == MOTION_DEAD || data->m_motion == MOTION_HELD_DOWN || data->m_motion == MOTION_LYING)
        return;
    // A dash whose push another motion took over (a fall, a death) is over
    // where it was cut: the next order starts a dash of its own.
    if (m_dashing && data->m_motion != MOTION_PUSHED) m_dashing = 0;
    // Cells are 16-bit on the wire; anything else names no cell.
    const bool cellGiven = tileX >= 0 && tileY >= 0 && tileX <= 0xFFFF && tileY <= 0xFFFF;
    if (!m_dashing) {
        // Waiting steps are dropped even when the cell then proves invalid and no dash begins.
        holder->ClearPending();
        if (!cellGiven) return;
        m_dashing = 1;
        data->SetMotion(MOTION_PUSHED);
        // The start is the corner of the character's cell, not its exact position: cell (10, 20)
        // gives (240, 240). The distance covered is measured from this corner, while the movement
        // itself begins at the exact position below.
        m_dashStartX = float(owner->m_cellX * 24);
        m_dashStartY = float(owner->m_cellY * 12);
        m_dashX = float(owner->m_x);
        m_dashY = float(owner->m_y);
        m_dashToX = float(tileX * 24);
        m_dashToY = float(tileY * 12);
        const double degrees =
            std::atan2(double(m_dashToY - m_dashY), double(m_dashToX - m_dashX)) * 180.0 / 3.14159265358979;
        const double radians = degrees * DEGREES_TO_RADIANS;
        // One step split along the direction to the target. With the target straight to the right
        // the angle is 0 and the step is (20, 0).
        m_dashStepX = float(std::cos(radians) * DASH_STEP);
        m_dashStepY = float(std::sin(radians) * DASH_STEP);
        m_dashSteps = 0;
        // Marks the character as under way; FinishDash sets it back to 1.
        holder->m_arrived = 0;
        return;
    }
    const float whole = std::hypot(m_dashToX - m_dashStartX, m_dashToY - m_dashStartY);
    const float done = std::hypot(m_dashX - m_dashStartX, m_dashY - m_dashStartY);
    // The dash ends when the distance covered is greater than the whole, not equal to it. From
    // (240, 240) to (360, 240) the whole is 120: seven calls move the character to 380, the eighth
    // sees 140 and lets FinishDash place it on 360.
    if (whole < done) {
        FinishDash();
        return;
    }
    m_dashX += m_dashStepX;
    m_dashY += m_dashStepY;
    // Dust appears on steps 1, 5, 9 and so on. It is placed before SetPosition, so it lies on the
    // cell the character had before this step.
    if (m_dashSteps % 4 == 0) {
        m_dashSteps = 0;
        PlayOnceAtTile(DASH_DUST_ANI, 2, owner->m_cellX, owner->m_cellY);
    }
    ++m_dashSteps;
    owner->SetPosition(int32_t(m_dashX), int32_t(m_dashY), 0);
}

void CCharAction::FinishDash() {
    CCharData* data = Data();
    CChar* owner = Owner();
    // Cleared before anything else, so the dash is over even when the owner or the data is
    // missing.
    m_dashing = 0;
    if (!data || !owner) return;
    Stop(false);
    // The steps of 20 seldom end exactly on the target, so the character is put on the cell asked
    // for.
    owner->SetPosition(int32_t(m_dashToX), int32_t(m_dashToY), 0);
    if (CCharActionHolder* holder = Holder()) holder->m_arrived = 1;
    // Only a character still pushed goes back to rest; one that died or fell meanwhile keeps that
    // motion.
    if (data->m_motion == MOTION_PUSHED) data->SetMotion(data->m_restMotion);
}

// ---- The action holder ----

CCharActionHolder::CCharActionHolder(CCharController* controller) : m_pController(controller) {}

CCharActionHolder::~CCharActionHolder() = default;

// Destroys the waiting steps at once, including the one being run when its own Update leads here.
// Update allows for that.
void CCharActionHolder::ClearPending() {
    m_pending.clear();
}

// Takes ownership; a null step is ignored. Steps run in the order they were added.
void CCharActionHolder::AppendStep(std::unique_ptr<CCharStep> step) {
    if (step) m_pending.push_back(std::move(step));
}

// Runs only the front step. When that arrives it is removed, and the next one gets its first turn
// on the following call.
bool CCharActionHolder::Update() {
    if (!m_pending.empty()) {
        CCharStep* step = m_pending.front().get();
        step->Update();
        // The step may have emptied the list (a new order replaced it).
        if (!m_pending.empty() && m_pending.front().get() == step && step->IsArrived())
            m_pending.erase(m_pending.begin());
    }
    // Called with or without waiting steps, so the motion goes on while the queue is empty.
    if (m_pAction) m_pAction->UpdateMotion(true);
    return true;
}

// ---- The controller ----

CCharController::CCharController(CChar* owner, bool variant) : m_pOwner(owner), m_variant(variant) {}

CCharController::~CCharController() {
    // The list holds plain pointers to items that m_pData owns, so it is emptied before they are
    // destroyed.
    m_timedItems.clear();
    // The action goes first: its Release still reaches the owner, the data and the holder through
    // this controller.
    if (m_pHolder) m_pHolder->m_pAction.reset();
    m_pHolder.reset();
    m_pData.reset();
}

bool CCharController::Create() {
    CBaseObject::Create();
    m_pData = std::make_unique<CCharData>();
    // SetMotion needs this link to find the owner, the action and the holder.
    m_pData->m_pController = this;
    m_pHolder = std::make_unique<CCharActionHolder>(this);
    // The variant decides the kind of action, and with it how the character dies: see
    // CPlayerCharAction::Die.
    if (m_variant)
        m_pHolder->m_pAction = std::make_unique<CPlayerCharAction>(this);
    else
        m_pHolder->m_pAction = std::make_unique<CCharAction>(this);
    // Called after the action is stored in the holder, when the data and holder it may ask for
    // exist.
    m_pHolder->m_pAction->Create();
    m_partyMark = m_moving = 0;
    m_flags[0] = m_flags[1] = m_flags[2] = 0;
    m_ready = 1;
    m_restValue = -1;
    m_twoValues[0] = m_twoValues[1] = 0;
    return true;
}

void CCharController::Reset() {
    if (m_pHolder) {
        m_pHolder->ClearPending();
        // The action is reset before the data: FinishDash looks at the present motion, which the
        // data's Reset then clears.
        if (m_pHolder->m_pAction) m_pHolder->m_pAction->Reset();
    }
    if (m_pData) m_pData->Reset();
    m_partyMark = m_moving = 0;
    m_flags[0] = m_flags[1] = m_flags[2] = 0;
    m_ready = 1;
    m_restValue = -1;
}

bool CCharController::IsTeamMember(const char* name) {
    return m_pData && m_pData->Party().HasMember(name);
}

// The character keeps the item. The pointer holds until the item is taken off, replaced or runs
// out; positions outside 1 to 13 give null.
CItemObject* CCharController::GetItemInSlot(int slot) const {
    if (!m_pData || slot < 1 || slot > MAX_EQUIP_POSITION) return nullptr;
    return m_pData->m_items[slot].get();
}

// Takes the item over whatever the outcome: one that is refused is destroyed on return.
bool CCharController::Equip(std::unique_ptr<CItemObject> item) {
    if (!item || !m_pData) return false;
    // The item itself names the position it is worn at.
    const uint8_t position = item->GetByte41();
    // State 1 is what the next line gives an item as it is put on, so an item that already has it
    // is refused.
    if (position == 0 || position > MAX_EQUIP_POSITION || item->GetState() == 1) return false;
    item->SetState(1);
    // What the position held comes off first (with its time, when it was timed).
    if (m_pData->m_items[position]) TakeOff(position);
    m_pData->m_items[position] = std::move(item);
    RefreshEquipmentEffects();
    return true;
}

// Destroys the item at the position and does nothing when the position is empty or out of range.
// Its timer goes first, so that m_timedItems keeps no pointer to a destroyed item.
void CCharController::TakeOff(int position) {
    if (!m_pData || position < 1 || position > MAX_EQUIP_POSITION || !m_pData->m_items[position]) return;
    CItemObject* item = m_pData->m_items[position].get();
    // m_timedItems and m_timedLeft run side by side: entry i of one belongs to entry i of the
    // other, so both lose the same index.
    for (size_t i = 0; i < m_timedItems.size(); ++i)
        if (m_timedItems[i] == item) {
            m_timedItems.erase(m_timedItems.begin() + std::ptrdiff_t(i));
            m_timedLeft.erase(m_timedLeft.begin() + std::ptrdiff_t(i));
            break;
        }
    m_pData->m_items[position].reset();
    RefreshEquipmentEffects();
}

// The equip position of the first worn item the test accepts, 0 for none.
template <class Test>
int WornPosition(const CCharData* data, Test test) {
    if (data)
        for (int p = 1; p <= MAX_EQUIP_POSITION; ++p)
            if (data->m_items[p] && test(*data->m_items[p])) return p;
    // 0 is no valid position, so TakeOffByEquipSlot turns it into false for the callers below.
    return 0;
}

bool CCharController::TakeOffById(uint32_t itemId) {
    return TakeOffByEquipSlot(WornPosition(
        m_pData.get(), [itemId](const CItemObject& item) { return item.GetItemId() == itemId; }));
}

bool CCharController::TakeOffBySlot(int32_t slot) {
    return TakeOffByEquipSlot(
        WornPosition(m_pData.get(), [slot](const CItemObject& item) { return item.GetSlotIndex() == slot; }));
}

// Makes the same checks as TakeOff in order to tell the caller whether something came off.
bool CCharController::TakeOffByEquipSlot(int position) {
    if (!m_pData || position < 1 || position > MAX_EQUIP_POSITION || !m_pData->m_items[position])
        return false;
    TakeOff(position);
    return true;
}

bool CCharController::DropByRef(CItemObject* item, int32_t x, int32_t y) {
    if (!item || !m_pData) return false;
    CSlotObjectMgr* container = m_pData->Container();
    // The pointer has to be the very object the character holds; another item with the same id
    // does not count.
    bool held = container && container->FindByItemId(item->GetItemId()) == item;
    // The worn positions are searched only when the container does not hold the item.
    for (int p = 1; !held && p <= MAX_EQUIP_POSITION; ++p) held = m_pData->m_items[p].get() == item;
    return held && DropItem(item, x, y);
}

// Puts on an item that comes off by itself: UpdateController counts remainingMs down and removes
// it at the end. An unknown id or an item without a valid position changes nothing and gives
// false.
bool CCharController::UseEffectItem(uint32_t itemId, uint32_t remainingMs) {
    std::unique_ptr<CItemObject> item(g_pItemTableMgr ? g_pItemTableMgr->CreateItem(itemId) : nullptr);
    if (!item || !m_pData) return false;
    const uint8_t position = item->GetByte41();
    if (position == 0 || position > MAX_EQUIP_POSITION) return false;
    item->SetState(24);
    item->SetSlotIndex(TimedSlotOfPosition(position));
    item->SetAuxValue(2);
    // Clears the position, along with the timer of an earlier timed item there, so that no second
    // timer is left for the same position.
    TakeOff(position);
    // Noted before the move below empties item; the object itself stays at the same address.
    CItemObject* worn = item.get();
    m_pData->m_items[position] = std::move(item);
    m_timedLeft.push_back(remainingMs);
    m_timedItems.push_back(worn);
    RefreshEquipmentEffects();
    return true;
}

// Takes the equipment effects away and builds them anew without losing the worn items or their
// remaining time.
void CCharController::RebuildTimedItems() {
    if (!m_pData || m_rebuilding) return;
    // While this is set, RefreshEquipmentEffects returns at once, so it never works on the
    // half-emptied positions, and a nested call of this method does nothing.
    m_rebuilding = 1;
    // The worn items come off the old look, the timed ones with what they had left...
    struct WornItem {
        int position;
        std::unique_ptr<CItemObject> item;
        bool timed;
        uint32_t left;
    };
    std::vector<WornItem> worn;
    for (int p = 1; p <= MAX_EQUIP_POSITION; ++p) {
        if (!m_pData->m_items[p]) continue;
        // The item is moved out, so the position is empty until the loop below puts it back.
        WornItem w{p, std::move(m_pData->m_items[p]), false, 0};
        for (size_t i = 0; i < m_timedItems.size(); ++i)
            if (m_timedItems[i] == w.item.get()) {
                w.timed = true;
                w.left = m_timedLeft[i];
            }
        worn.push_back(std::move(w));
    }
    m_timedItems.clear();
    m_timedLeft.clear();
    if (ICharEffectList* effects = m_pOwner ? m_pOwner->GetEffects() : nullptr)
        for (const auto& [key1, key2] : m_equipEffects) effects->RemoveEffect(key1, key2);
    // With the list empty and the effects gone, the refresh at the end adds every effect again
    // from the start.
    m_equipEffects.clear();
    // ...and go on again.
    for (WornItem& w : worn) {
        if (w.timed) {
            m_timedItems.push_back(w.item.get());
            m_timedLeft.push_back(w.left);
        }
        m_pData->m_items[w.position] = std::move(w.item);
    }
    // Has to come before the refresh, which would otherwise return without doing anything.
    m_rebuilding = 0;
    RefreshEquipmentEffects();
}

// The three results may be used only when this returns true; they can have been written even when
// it returns false.
bool GetItemEffectAni(const CItemObject* item, uint16_t* animation, uint16_t* motion, uint8_t* direction) {
    return item && item->GetResourceRef44(animation, motion, direction) && *animation != 0 &&
           *animation != NO_ANIMATION;
}

// Recomputes what follows from the worn items: set bonuses, effects on the character and the
// equipment windows. It compares the wanted effects with those in m_equipEffects and changes only
// the difference.
void CCharController::RefreshEquipmentEffects() {
    if (!m_pData || m_rebuilding) return;
    ComputeSetBonuses(*m_pData);

    if (ICharEffectList* effects = m_pOwner ? m_pOwner->GetEffects() : nullptr) {
        struct Wanted {
            std::pair<uint32_t, uint32_t> key;
            uint16_t animation, motion;
            uint8_t direction;
        };
        std::vector<Wanted> wanted;
        for (int p = 1; p <= MAX_EQUIP_POSITION; ++p) {
            const CItemObject* item = m_pData->m_items[p].get();
            Wanted w{};
            if (!GetItemEffectAni(item, &w.animation, &w.motion, &w.direction)) continue;
            // The position is part of the key, so the same item id worn at two positions has two
            // separate effects.
            w.key = {item->GetItemId() + EQUIP_EFFECT_KEY_BASE, uint32_t(p)};
            wanted.push_back(w);
        }
        // The effects of items no longer worn go; those of new ones come.
        for (const auto& key : m_equipEffects)
            if (std::none_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.key == key; }))
                effects->RemoveEffect(key.first, key.second);
        m_equipEffects.clear();
        for (const Wanted& w : wanted) {
            // An effect already present is left running; adding it again would be a second start.
            if (!effects->HasEffect(w.key.first, w.key.second))
                effects->AddEffect(w.key.first, w.key.second, EQUIP_EFFECT_KIND, w.animation, w.motion,
                                   w.direction);
            // Only effects the list really holds are remembered, so one it did not take is tried
            // again at the next refresh.
            if (effects->HasEffect(w.key.first, w.key.second)) m_equipEffects.push_back(w.key);
        }
    }

    // The user's own character's equipment windows, those there are.
    CCharAction* action = Action();
    if (action && m_pOwner && g_pCharMgr && g_pCharMgr->GetPlayer() == m_pOwner)
        for (int slot : {HUD_CHAR_INFO, HUD_EQUIP})
            if (auto* display = dynamic_cast<IEquipmentDisplay*>(action->HudWindow(slot)))
                display->RefreshEquipment();
}

void CCharController::UpdateController(uint32_t elapsedMs) {
    // Messages come first, so a step they add can run in this same update.
    ProcessMessages();
    if (m_pHolder) m_pHolder->Update();
    if (CAniObject* ani = m_pOwner ? m_pOwner->GetAniObject() : nullptr) {
        uint8_t roof = 0;
        // A map cell covers 96 by 48 units, which is four by four of the 24 by 12 cells: position
        // (250, 100) lies in map cell (2, 2). Without a map or a cell there the roof flag is 0.
        if (g_pMap && g_pMap->GetMapData())
            if (MapCell* cell = g_pMap->GetMapData()->GetCell(m_pOwner->m_x / 96, m_pOwner->m_y / 48))
                roof = (cell->m_attributes & CELL_UNDER_ROOF) ? 1 : 0;
        ani->SetFlag126(roof);
    }
    for (size_t i = 0; i < m_timedItems.size();) {
        // Tested before the subtraction, since the time is unsigned: with 30 left and 50 elapsed,
        // subtracting would wrap round to a huge number.
        if (m_timedLeft[i] <= elapsedMs) {
            CItemObject* item = m_timedItems[i];
            // The entry leaves both lists before the item is destroyed.
            m_timedItems.erase(m_timedItems.begin() + std::ptrdiff_t(i));
            m_timedLeft.erase(m_timedLeft.begin() + std::ptrdiff_t(i));
            for (auto& worn : m_pData->m_items)
                if (worn.get() == item) worn.reset();
            RefreshEquipmentEffects();
            // The next entry has moved to index i, so i must not be raised here.
            continue;
        }
        m_timedLeft[i] -= elapsedMs;
        ++i;
    }
}

// Passes the messages in the character's port to HandleEvent. A character without a port has
// nothing to do, which counts as success.
bool CCharController::ProcessMessages() {
    CMsgPort* port = m_pOwner ? m_pOwner->GetPort() : nullptr;
    if (!port) return true;
    VisitMessages(port->Messages(), [this](CMsg* msg) {
        // HandleEvent gives false for dash, move, move order and follow messages while m_ready is
        // 0; the answer is handed on to the visit, and the check for an unread payload is skipped.
        if (!HandleEvent(msg->m_senderId, msg->m_eventId, msg->m_pPayload.get())) return false;
        ReportIfUnread(msg->m_pPayload.get(), "character controller");
        return true;
    });
    return true;
}

// Carries out one message. Unknown events count as handled, so false is left to orders that come
// while the character is not ready. ReadRecord's result is tested, so a payload that is not of the
// expected type changes nothing.
bool CCharController::HandleEvent(uint32_t, uint32_t eventId, CMsgData* payload) {
    CCharData* data = m_pData.get();
    switch (eventId) {
        case MSG_STATUS_BLOCK:
            if (auto* block = ReadRecord<CStatusBlockMsg>(payload)) {
                uint32_t* v = data->m_values;
                // Bit 0 is a value in itself and is taken from each block; the other bits say
                // which groups the block carries. Flags of 0x06 fill v[0] to v[11], and the values
                // of absent groups stay as they were.
                data->m_flags[1] = block->m_flags & 0x01;
                if (block->m_flags & 0x02) {
                    for (int k = 0; k < 4; ++k) v[k] = block->m_group02[k];
                    v[4] = block->m_group02Word;
                }
                if (block->m_flags & 0x04)
                    for (int k = 0; k < 7; ++k) v[5 + k] = block->m_group04[k];
                if (block->m_flags & 0x08) {
                    data->m_stance = block->m_group08Byte;
                    for (int k = 0; k < 3; ++k) v[12 + k] = block->m_group08[k];
                }
                if (block->m_flags & 0x10) {
                    for (int k = 0; k < 8; ++k) v[15 + k] = block->m_group10Words[k];
                    if (v[23] != block->m_group10Byte) v[23] = block->m_group10Byte;
                    v[24] = block->m_group10Value;
                }
                if (block->m_flags & 0x20)
                    for (int k = 0; k < 7; ++k) v[25 + k] = block->m_group20Words[k];
                if (block->m_flags & 0x40) {
                    v[32] = block->m_group40[0];
                    v[33] = block->m_group40[1];
                    v[34] = block->m_group40Words[0];
                    v[35] = block->m_group40Words[1];
                }
                // Group 0x08 may have changed the stance, which decides between running and
                // walking.
                if (Action()) Action()->CheckStance();
            }
            return true;
        case CHAR_EVENT_CHANNEL:
            // Only a set flag ends the channel.
            if (auto* record = ReadRecord<CPlayerFlagMsg>(payload); record && record->m_flag) {
                data->m_channel = -1;
                data->m_channelValue = 0;
            }
            return true;
        case MSG_CANCEL_SKILL:
            // The content is not used, but ProcessMessages reports payloads left unread.
            ReadRecord<CCancelSkillMsg>(payload);
            CancelPendingSkill();
            return true;
        case CHAR_EVENT_FOLLOW_CLEAR:
            ReadRecord<CMsgPayload>(payload);
            m_followSource = 0;
            return true;
        case MSG_TARGET_TEXT:
            // A status begins: the character (a), its value (b), the status's
            // skill (d) and how long it lasts in ms (e, 0: no end).
            if (auto* status = ReadRecord<CTargetTextMsg>(payload)) {
                // One entry per status, in a list of bounded size. A full
                // list takes no new status: the status gets neither overlay
                // nor icon, so nothing shows that the list does not hold.
                std::vector<uint32_t>& list = data->m_buffs[0];
                if (std::find(list.begin(), list.end(), status->m_d) == list.end()) {
                    if (list.size() >= MAX_BUFF_ENTRIES) return true;
                    list.push_back(status->m_d);
                }
                // Its overlays on the character, and the user's icon.
                data->BeginSkillState(status->m_d, status->m_b);
                data->UpdateStatusIcon(status->m_b, status->m_d, status->m_e);
            }
            return true;
        case MSG_THREE_VALUES:
            if (auto* status = ReadRecord<CThreeValuesMsg>(payload)) {
                // The id is taken out of every list, although a beginning status is entered in the
                // first one only.
                for (auto& list : data->m_buffs) std::erase(list, status->m_b);
                data->EndSkillState(status->m_b);
                data->StatusRemoved(status->m_b);
            }
            return true;
        case MSG_ID_ARRAY:
            if (auto* ids = ReadRecord<CIdArrayMsg>(payload)) {
                // The count comes with the message, so it is held to the length of the array
                // before the ids are copied.
                const size_t n = std::min<size_t>(ids->m_count, ids->m_ids.size());
                std::vector<uint32_t> list(ids->m_ids.begin(), ids->m_ids.begin() + std::ptrdiff_t(n));
                // The window is rebuilt only when the list has changed, and only for the user's
                // own character.
                if (list != data->m_listA) {
                    data->m_listA = std::move(list);
                    if (m_pOwner && g_pCharMgr && g_pCharMgr->GetPlayer() == m_pOwner) RebuildSkillWindow();
                }
            }
            return true;
        case MSG_ID_VALUE_ARRAY:
            if (auto* pairs = ReadRecord<CIdValueArrayMsg>(payload)) {
                // The smallest of the three, so that each id copied has a value at the same index.
                const size_t n =
                    std::min({size_t(pairs->m_count), pairs->m_ids.size(), pairs->m_values.size()});
                std::vector<uint32_t> ids(pairs->m_ids.begin(), pairs->m_ids.begin() + std::ptrdiff_t(n));
                std::vector<uint16_t> values(pairs->m_values.begin(),
                                             pairs->m_values.begin() + std::ptrdiff_t(n));
                if (ids != data->m_listB || values != data->m_listBValues) {
                    data->m_listB = std::move(ids);
                    data->m_listBValues = std::move(values);
                    if (m_pOwner && g_pCharMgr && g_pCharMgr->GetPlayer() == m_pOwner) RebuildSkillWindow();
                }
            }
            return true;
        case CHAR_EVENT_ITEM:
            if (auto* record = ReadRecord<CCharItemMsg>(payload)) {
                std::unique_ptr<CItemObject> item(
                    g_pItemTableMgr ? g_pItemTableMgr->CreateItem(record->m_itemId) : nullptr);
                // An id the table does not know gives no item, and the message has no effect.
                if (item) {
                    item->SetSecondIds(record->m_secondId, record->m_value);
                    Equip(std::move(item));
                }
            }
            return true;
        case CHAR_EVENT_TAKE_OFF:
            // The equip position whose item comes off.
            if (auto* record = ReadRecord<CItemValueMsg>(payload)) TakeOff(int(record->m_value));
            return true;
        case CHAR_EVENT_DASH:
            // None of the server's messages is turned into a dash, so in play
            // none comes; the dash is kept for the record a server could send.
            if (!m_ready) return false;
            if (auto* record = ReadRecord<CCharValueMsg>(payload); record && Action())
                Action()->Dash(int32_t(record->m_x), int32_t(record->m_y));
            return true;
        case CHAR_EVENT_PICK_UP:
            // Added behind the steps already waiting, which are kept; the walking orders clear the
            // queue first.
            if (auto* record = ReadRecord<CCharValueMsg>(payload); record && m_pHolder)
                m_pHolder->AppendStep(std::make_unique<CPickUpStep>(m_pHolder.get(), record->m_value));
            return true;
        case CHAR_EVENT_MOVE:
            if (!m_ready) return false;
            m_moving = 0;
            if (auto* record = ReadRecord<CCharMoveMsg>(payload)) ApplyMove(*record);
            return true;
        case CHAR_EVENT_MOVE_ORDER:
            if (!m_ready) return false;
            if (auto* record = ReadRecord<CCharMoveOrder>(payload))
                ApplyMoveOrder(int32_t(record->m_tileX), int32_t(record->m_tileY));
            return true;
        case MSG_CHAR_STATE_73:
        case MSG_CHAR_STATE_74:
        case MSG_CHAR_STATE_75:
            if (!m_ready) return false;
            if (auto* record = ReadRecord<CCharStateMsg>(payload)) ApplyFollow(eventId, *record);
            return true;
        case CHAR_EVENT_SPEED:
            if (auto* record = ReadRecord<CCharValueMsg>(payload)) {
                // One byte holds both: bit 7 is the run switch, the low seven bits are the speed
                // in thousandths. 0x96 sets the switch and a speed of 0.022.
                data->m_runSwitch = (record->m_value & 0x80) ? 1 : 0;
                data->m_curSpeed = float(record->m_value & 0x7F) * 0.001f;
            }
            return true;
        case MSG_SKILL_ACTION:
            if (auto* record = ReadRecord<CSkillActionMsg>(payload); record && Action())
                Action()->BeginSkill(*record);
            return true;
        case MSG_SKILL_HIT:
            if (auto* record = ReadRecord<CSkillHitMsg>(payload); record && Action()) {
                // The hit has come, so the use that was waiting and the steps leading up to it are
                // dropped.
                ForgetPendingUse();
                if (m_pHolder) m_pHolder->ClearPending();
                // A caster far from where the server saw it moves there.
                if (m_pOwner && (std::abs(int64_t(record->m_x) - m_pOwner->m_cellX) > OWN_JUMP_TILES ||
                                 std::abs(int64_t(record->m_y) - m_pOwner->m_cellY) > OWN_JUMP_TILES)) {
                    // The user's own character walks on from there too.
                    if (g_pCharMgr && g_pCharMgr->GetPlayer() == m_pOwner)
                        Action()->TakeServerTile(int32_t(record->m_x), int32_t(record->m_y));
                    else
                        m_pOwner->SetPosition(int32_t(record->m_x * 24), int32_t(record->m_y * 12), 0);
                }
                // Targets that are not known here are asked for from the server. The count is held
                // to MAX_TARGETS, the size of the id array.
                for (size_t n = 0; n < record->m_targetCount && n < CSkillHitMsg::MAX_TARGETS; ++n)
                    if (g_pCharMgr && !g_pCharMgr->GetChar(record->m_targetIds[n]))
                        CharRequests().SendCharInfoRequest(record->m_targetIds[n]);
                // The action gets a copy of its own, since the record read here belongs to the
                // message.
                Action()->HandleHitRecord(std::make_unique<CSkillHitMsg>(*record));
            }
            return true;
        case 47:  // an inventory item
            AddItemFromPayload(payload);
            return true;
        case MSG_ITEM_VALUE_48:  // the bag slot's item went away (worn, used up, moved)
            if (auto* record = ReadRecord<CItemValueMsg>(payload)) {
                data->m_itemMode = record->m_value;
                if (CSlotObjectMgr* container = m_pData->Container();
                    container && container->GetSlot(record->m_value)) {
                    // The window is refreshed only when the slot really held something.
                    container->RemoveBySlot(int32_t(record->m_value));
                    RefreshInventoryWindow();
                }
            }
            return true;
        case MSG_STORED_ITEM:
            if (auto* record = ReadRecord<CStoredItemMsg>(payload)) PutIntoDepositWindow(*record);
            return true;
        case MSG_ITEM_VALUE_53:
            if (auto* record = ReadRecord<CItemValueMsg>(payload)) RefreshDepositWindow(record->m_value);
            return true;
        case MSG_COMBO_TARGET:
            if (auto* combo = ReadRecord<CComboTargetMsg>(payload))
                data->SetComboValue(int32_t(combo->m_b), combo->m_c);
            return true;
        case MSG_COMBO_LIST:
            // (combo, value) pairs.
            if (auto* list = ReadRecord<CComboListMsg>(payload))
                for (size_t n = 0; n < list->m_count && n < CComboListMsg::MAX_PAIRS; ++n)
                    data->SetComboValue(int32_t(list->m_first[n]), list->m_second[n]);
            return true;
        case MSG_ITEM_PAIR:
            if (auto* pair = ReadRecord<CItemPairMsg>(payload)) data->m_itemPairValue = pair->m_b;
            return true;
        default:
            // The rest (including those of the skill and item steps) are dropped unhandled.
            return true;
    }
}

// Drops the use that is waiting but leaves the steps in the queue; callers that want those gone
// clear them too. 0 stands for no skill and -1 for no target.
void CCharController::ForgetPendingUse() {
    m_pendingSkill = 0;
    m_pendingUseFlag = 0;
    if (m_pData) m_pData->m_pendingTarget = -1;
}

void CCharController::CancelPendingSkill() {
    ForgetPendingUse();
    // A skill already being carried out goes on. In any other motion the steps go and the action
    // is reset, which also lands a dash in progress.
    if (m_pData && m_pData->m_motion != MOTION_SKILL && m_pHolder) {
        m_pHolder->ClearPending();
        if (Action()) Action()->Reset();
    }
}

// ---- Walking orders ----

void CCharController::ApplyMove(const CCharMoveMsg& msg) {
    if (!m_pHolder) return;
    if (msg.m_direct) {
        if (Action()) Action()->MoveTo(int32_t(msg.m_x), int32_t(msg.m_y));
        return;
    }
    m_pHolder->ClearPending();
    if (msg.m_follow)
        m_pHolder->AppendStep(
            std::make_unique<CWalkStep>(m_pHolder.get(), msg.m_targetId, 0, msg.m_distance, 0, false));
    else
        m_pHolder->AppendStep(
            std::make_unique<CWalkStep>(m_pHolder.get(), int32_t(msg.m_x), int32_t(msg.m_y), 0));
}

// The newest order holds: the walk to the cell replaces whatever was waiting.
void CCharController::ApplyMoveOrder(int32_t tileX, int32_t tileY) {
    if (!m_pHolder) return;
    m_pHolder->ClearPending();
    m_pHolder->AppendStep(std::make_unique<CWalkStep>(m_pHolder.get(), tileX, tileY, 0));
}

// Changes the character the message names, which need not be the one this controller belongs to.
// If character 5 gets event 74 with value 9, it is character 9 that receives a step to follow 5.
void CCharController::ApplyFollow(uint32_t eventId, const CCharStateMsg& msg) {
    // 73 and 75 name a character that starts keeping away from the player or
    // stops following; 74 names one that follows this character.
    const uint32_t namedId = eventId == MSG_CHAR_STATE_74 ? msg.m_value : msg.m_charId;
    CChar* named = g_pCharMgr ? g_pCharMgr->GetChar(namedId) : nullptr;
    CCharController* controller = named ? named->GetController() : nullptr;
    // A character not known here is looked up at the server, and this order is not carried out.
    if (!controller || !controller->m_pHolder) {
        CharRequests().SendCharLookup(namedId);
        return;
    }
    CCharData* data = controller->m_pData.get();
    // All three events end what the named character was about to do; for 75 that and clearing both
    // marks is all.
    controller->m_pHolder->ClearPending();
    if (eventId == MSG_CHAR_STATE_75) {
        data->m_followFlags[0] = data->m_followFlags[1] = 0;
        return;
    }
    const bool follows = eventId == MSG_CHAR_STATE_74;
    // g_pCharMgr needs no test here, since the named character was found through it.
    CChar* player = g_pCharMgr->GetPlayer();
    const uint32_t leader =
        follows ? (m_pOwner ? m_pOwner->GetCharId() : 0) : (player ? player->GetCharId() : 0);
    // The later order holds: following and keeping away exclude each other.
    data->m_followFlags[0] = follows ? 1 : 0;
    data->m_followFlags[1] = follows ? 0 : 1;
    // The character followed or avoided; CHAR_EVENT_FOLLOW_CLEAR sets it back to 0.
    controller->m_followSource = leader;
    // The last argument is true for keeping away and false for following.
    auto step = std::make_unique<CWalkStep>(controller->m_pHolder.get(), leader, 0, 0, 0, !follows);
    step->SetPeriod(STEP_PERIOD_MS);
    controller->m_pHolder->AppendStep(std::move(step));
}
