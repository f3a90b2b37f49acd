// The character manager's messages: records handed at once, its queue, the
// raw updates of four server codes and the appearance records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "core/config.h"
#include "core/drop_log.h"
#include "core/error_box.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "data/slot_object_mgr.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "net/handlers/login_records.h"
#include "net/handlers/map_records.h"
#include "net/packet_writer.h"
#include "platform/clock.h"
#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_events.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"
#include "world/chars/hud_windows.h"
#include "world/map/map.h"
#include "world/map/map_windows.h"

namespace {

constexpr uint32_t RING_EXTRA_ANI = 205;
// ShowCharAction plays ACTION_BASE_ANI under the other three: A for actions 1, 2 and 5, B for 3
// and 4, C for 100 to 102.
constexpr uint32_t ACTION_BASE_ANI = 198, ACTION_A_ANI = 264, ACTION_B_ANI = 199, ACTION_C_ANI = 216;
constexpr int32_t ACTION_BASE_LAYER = 4;
constexpr uint32_t EMOTE_ANI = 596;
// Table values meaning none: an emoticon row with animation 10000 plays no effect animation, and
// one with item 1000000 (or 0) needs or uses no item.
constexpr uint32_t NO_ANI = 10000, NO_ITEM = 1000000;
// How long an emoticon's picture or a value reaction stays up. An emoticon's effect animation
// takes its time from the table row instead.
constexpr uint32_t EMOTE_MS = 3000;
// The line kind of the message window's notices (kind 0 would show nothing).
constexpr uint32_t NOTICE_LINE_KIND = 3;
constexpr char kFightClubNotice[] = "FightClubNoticeWin";
constexpr uint32_t MINI_TEAM_REFILL_EVENT = 128;
constexpr uint32_t STATUS_LYING = 87;
constexpr uint32_t STATUS_NO_LIGHT = 9;

// Emoticon table columns.
enum : int {
    EMO_COL_ID = 0,
    EMO_COL_TEXT_FIRST = 1,
    EMO_COL_TEXT_LAST = 4,
    EMO_COL_PICTURE = 5,
    EMO_COL_ITEM = 6,
    EMO_COL_PERMISSIONS = 7,
    EMO_COL_ANIMATION = 8,
    EMO_COL_EFFECT_ITEM = 9,
    // Read once per effect and used twice: as the duration of the effect animation and as the
    // value handed on with the effect item.
    EMO_COL_VALUE = 10,
};

// Animation 596's (motion, frame) for the built-in emoticons, by kind × 8 + index.
constexpr uint8_t BUILTIN_EMOTES[24][2] = {
    {0, 6},  {3, 14}, {3, 12}, {3, 10}, {4, 2}, {0, 0},  {0, 0},  {0, 0},  {0, 0}, {4, 0}, {4, 14}, {4, 12},
    {4, 10}, {5, 2},  {5, 0},  {0, 0},  {0, 0}, {5, 14}, {5, 12}, {5, 10}, {6, 2}, {6, 0}, {6, 14}, {6, 12},
};

// One range of amounts with the sound and the emote picture shown for it. The frame is passed to
// SetDirection, the motion to ShowEmote.
struct Band {
    int32_t low, high;  // inclusive
    uint32_t sound;
    uint8_t motion, frame;
};
// Gains first, losses after them. The ranges do not overlap, so their order does not matter;
// amounts from -29 to 30, above 32000 or below -31999 fall in none and show nothing.
constexpr Band VALUE_BANDS[] = {
    {31, 100, 417, 10, 10},   {101, 240, 418, 3, 2},      {241, 500, 419, 2, 14},
    {501, 1000, 420, 2, 10},  {1001, 2000, 421, 11, 14},  {2001, 32000, 422, 13, 14},
    {-99, -30, 361, 2, 2},    {-239, -100, 362, 1, 10},   {-499, -240, 363, 13, 12},
    {-999, -500, 364, 1, 14}, {-1999, -1000, 365, 13, 0}, {-31999, -2000, 416, 12, 0},
};

// Wire values have the high byte first. The bytes are widened before the shift, because a byte of
// 128 or more shifted by 24 as a signed int would run into the sign bit.
uint32_t ReadBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// High byte first: the bytes 1 and 44 give 1 * 256 + 44 = 300. The caller checks that both bytes
// are there.
uint16_t ReadBE16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// Current energy in fiftieths of the maximum; a maximum of 0 gives 0.
uint32_t EnergyRatio(uint32_t current, uint32_t maximum) {
    // The product is taken in 64 bits, since 50 times a current value above 85899345 no longer
    // fits in 32. The division rounds down: 75 of 200 gives 3750 / 200 = 18.
    return maximum == 0 ? 0 : uint32_t(uint64_t(current) * 50 / maximum);
}

// A new NPC's, monster's or pet's speeds from its definition, in
// thousandths; a value the definition leaves 0 keeps the one the character
// was made with.
void TakeResourceSpeeds(CChar* c, uint32_t resourceId, uint8_t kind) {
    CCharData* data = c->GetData();
    if (!data || !g_pCharResourceMgr) return;
    auto take = [](float& speed, uint32_t thousandths) {
        // 1500 thousandths become a speed of 1.5; a 0 leaves the field alone, so a definition may
        // set one speed and not the others.
        if (thousandths != 0) speed = float(thousandths) * 0.001f;
    };
    take(data->m_speedFactor, g_pCharResourceMgr->GetSpeedFactorValue(resourceId, kind));
    take(data->m_runSpeed, g_pCharResourceMgr->GetRunSpeedValue(resourceId, kind));
    take(data->m_walkSpeed, g_pCharResourceMgr->GetWalkSpeedValue(resourceId, kind));
}

// The light a new NPC or monster carries when its definition gives one and
// it has none yet (a radius past the largest is the largest); none without
// a darkness overlay to light, or a sprite to follow.
void AddResourceLight(CChar* c, uint32_t resourceId, uint8_t kind) {
    // A character that already has a light id is left alone, so calling this again adds no second
    // light.
    if (!g_pDarknessOverlay || !g_pCharResourceMgr || c->m_lightId != NO_LIGHT) return;
    const uint32_t radius = g_pCharResourceMgr->GetLightRadius(resourceId, kind);
    const CAniObject* sprite = c->GetAniObject();
    if (radius == 0 || !sprite) return;
    // The radius is an index below DARK_RADIUS_COUNT, hence the cap at the count less one. The
    // light starts at the sprite's present screen position.
    c->m_lightId = g_pDarknessOverlay->AddLight(
        sprite->m_screenX, sprite->m_screenY, int32_t(std::min<uint32_t>(radius, DARK_RADIUS_COUNT - 1)), 0);
}

constexpr char kHitEffectAni[] = "SwordAttackEffect";
constexpr int32_t HIT_LAYER = 7;
constexpr int32_t HIT_LIGHT_RADIUS = 2;
// Hit results: the two skills that count their hits in a ring on the
// target (the ring overlays of two skill states), the one with another
// animation and the one without.
constexpr uint8_t HIT_SKILL_RING = 96, HIT_SKILL_CAST_RING = 46, HIT_SKILL_OWN_ANI = 24,
                  HIT_SKILL_NO_ANI = 87;
constexpr uint32_t RING_STATE_SKILL = 3001495, CAST_RING_STATE_SKILL = 3000991;
constexpr uint32_t HIT_OWN_ANI = 783;

// A hit animation played once on the target, at half its height; its play
// entry, null when nothing plays.
CAniPlayEntry* PlayHitAnimation(CChar* target, std::unique_ptr<CAniObject> object) {
    // The object is still owned by the unique_ptr here, so an early return frees it; it is given
    // up only in the call that hands it to the play manager.
    if (!g_pAniPlayMgr || !target || !object) return nullptr;
    object->m_layer = HIT_LAYER;
    object->Play(false);
    // Without a sprite, or with empty bounds, the height stays 0 and the animation plays with no
    // vertical offset.
    int32_t height = 0;
    if (CAniObject* sprite = target->GetAniObject()) {
        const AniRect r = sprite->GetBounds(false, false);
        height = r.bottom > r.top ? r.bottom - r.top : 0;
    }
    // The vertical offset is minus half the height: a sprite 80 high gives -40.
    return g_pAniPlayMgr->AddOnCharAtScreenOffset(object.release(), target, 0, -height / 2, 1, 1, 0, 0);
}

// The animation's motion facing 2; null when it does not load.
std::unique_ptr<CAniObject> HitAnimation(uint32_t animation, uint8_t motion) {
    // The animation is set up but not started; PlayHitAnimation starts it. An id of 0, as
    // AttackerHitAnimation passes without a play manager, gives null before any load is tried.
    auto object = std::make_unique<CAniObject>();
    if (animation == 0 || !object->SetAnimation(animation)) return nullptr;
    object->SetMotion(motion);
    object->SetDirection(2);
    return object;
}

// The attacker's own hit animation, else the plain one.
std::unique_ptr<CAniObject> AttackerHitAnimation(CChar* attacker, CChar* target) {
    // An attacker who is gone gives no own animation, because FindEquipEffect returns false for
    // null, so the hit falls through to the plain one looked up by name.
    if (std::unique_ptr<CAniObject> own = CreateEquipEffectAni(attacker, target)) return own;
    return HitAnimation(g_pAniPlayMgr ? g_pAniPlayMgr->FindAniByName(kHitEffectAni) : 0, 0);
}

}  // namespace

// The item in the effect slot goes before the weapon, and the weapon is tried just when the effect
// slot is empty. An effect item that yields no animation therefore does not fall back to the
// weapon.
bool CCharMgr::FindEquipEffect(CChar* character, uint16_t* animation, uint16_t* motion, uint8_t* direction) {
    CCharController* controller = character ? character->GetController() : nullptr;
    if (!controller) return false;
    CItemObject* item = controller->GetItemInSlot(EQUIP_EFFECT_SLOT);
    if (!item) item = controller->GetItemInSlot(EQUIP_WEAPON_SLOT);
    return GetItemEffectAni(item, animation, motion, direction);
}

// Returns an object that is already playing, without looping, or null when the animation does not
// load. The caller owns it until it is released to the play manager.
std::unique_ptr<CAniObject> MakePlayedAni(uint32_t animation, uint8_t motion, uint8_t direction) {
    auto object = std::make_unique<CAniObject>();
    if (!object->SetAnimation(animation)) return nullptr;
    object->SetMotion(motion);
    object->SetDirection(direction);
    object->Play(false);
    return object;
}

std::unique_ptr<CAniObject> CreateEquipEffectAni(CChar* attacker, CChar*) {
    uint16_t animation = 0, motion = 0;
    uint8_t direction = 0;
    if (!CCharMgr::FindEquipEffect(attacker, &animation, &motion, &direction)) return nullptr;
    return MakePlayedAni(animation, uint8_t(motion), direction);
}

// Makes a fresh object for each call and gives it to the play manager. ANI_OWN_LAYER keeps the
// layer that came with the animation; another value replaces it. With atMapPosition the place is
// worked out once from the character's cell: cell (10, 20) gives the map point (240, 240), as a
// cell is 24 wide and 12 high.
void PlayOnChar(CChar* c, uint32_t animation, uint8_t motion, int32_t layer, bool atMapPosition,
                uint8_t facing) {
    if (!g_pAniPlayMgr || !c) return;
    std::unique_ptr<CAniObject> object = MakePlayedAni(animation, motion, facing);
    if (!object) return;
    if (layer != ANI_OWN_LAYER) object->m_layer = layer;
    if (atMapPosition)
        g_pAniPlayMgr->AddAtMapPosition(object.release(), c->m_cellX * 24, c->m_cellY * 12, 0, 1, 1, 0, 0);
    else
        g_pAniPlayMgr->AddOnChar(object.release(), c, 0, 0, 1, 1, 0, 0);
}

// ---- Records handed at once ----

void CCharMgr::HandleMessage(const CMsgPayload& payload) {
    // While a visual event runs, monsters, NPCs and pets are not added or updated; characters made
    // by MSG_CHAR_CREATE still are.
    const bool event = IsVisualEventRunning();
    switch (payload.m_id) {
        case 26:
            // A character left the view. The user's own character stays while
            // the field lasts (its scene, windows and the map's change hold
            // it): its leaving is only noted, as its removal after dying is.
            if (auto* p = ReadRecord<CMapIdMsg>(payload)) {
                if (m_pPlayer && GetChar(p->m_objectId) == m_pPlayer)
                    m_playerRemoval = 1;
                else
                    RemoveCharacter(p->m_objectId);
            }
            break;
        case MSG_CHAR_ACTION:
            if (auto* p = ReadRecord<CCharActionMsg>(payload))
                ShowCharAction(p->m_charId, p->m_action, false);
            break;
        case MSG_SKILL_ACTION:
        case MSG_SKILL_HIT: {
            // The controller takes a copy (the caller keeps the record).
            uint32_t actor = 0;
            // Two record types lead to the same posting, so the copy is held by their common base.
            // Each is copied as its own type, which keeps the fields the base does not have.
            std::unique_ptr<CMsgPayload> copy;
            if (auto* p = ReadRecord<CSkillActionMsg>(payload)) {
                actor = p->m_actorId;
                copy = std::make_unique<CSkillActionMsg>(*p);
            } else if (auto* h = ReadRecord<CSkillHitMsg>(payload)) {
                actor = h->m_actorId;
                copy = std::make_unique<CSkillHitMsg>(*h);
            }
            if (copy) static_cast<CMsgPayload*>(copy.get())->m_read = 0;  // the controller reads the copy
            // The copy is released just when the actor is found; otherwise the unique_ptr frees it
            // and the action is dropped without asking the server about the actor.
            if (CChar* c = copy ? GetChar(actor) : nullptr)
                PostMessageTo(0, c, 0, payload.m_id, MsgDataPtr(copy.release()), nullptr);
            break;
        }
        case MSG_CANCEL_SKILL:
            if (auto* p = ReadRecord<CCancelSkillMsg>(payload))
                if (CChar* c = GetChar(p->m_charId); c && c->GetController())
                    c->GetController()->CancelPendingSkill();
            break;
        case MSG_CHAR_CREATE:
            if (auto* p = ReadRecord<CCharCreateMsg>(payload)) AddOrUpdateChar(*p);
            break;
        case MSG_CHAR_APPEAR:
            if (auto* p = ReadRecord<CCharAppearMsg>(payload); p && !event) AddOrUpdateMonster(*p);
            break;
        case MSG_OBJECT_APPEAR:
            if (auto* p = ReadRecord<CObjectAppearMsg>(payload); p && !event) AddOrUpdateNpc(*p);
            break;
        case MSG_OBJECT_INFO:
            if (auto* p = ReadRecord<CObjectInfoMsg>(payload); p && !event) AddOrUpdatePet(*p);
            break;
        default:
            break;
    }
}

// The record names the attacker alone; the target is the one the attacker's controller was aiming
// at. The target reacts and the hit animation plays, but no damage number is shown.
void CCharMgr::ShowMeleeHit(uint32_t attackerId) {
    CChar* attacker = GetChar(attackerId);
    CCharController* aims = attacker ? attacker->GetController() : nullptr;
    if (!aims) return;
    CChar* target = GetChar(aims->m_target);
    // The aim is used up before the target is checked, so a target that has left the view clears
    // it as well and it cannot be applied to a later hit.
    aims->m_target = 0;
    if (!target || !target->GetAction()) return;
    CCharData* data = target->GetData();
    // A target in motion 4 keeps its direction; otherwise it turns to the attacker before the hit
    // reaction starts.
    if (data && data->m_motion != 4) target->GetAction()->FaceToChar(attacker);
    target->GetAction()->TakeHit();
    PlayHitAnimation(target, AttackerHitAnimation(attacker, target));
}

// Shows one hit by its kind: the reaction alone when there is no value, a ring count for two
// skills, and otherwise an animation, a damage number and the reaction. The attacker may be
// unknown; the target must be there and have an action.
void CCharMgr::ShowHitResult(const CHitResultMsg& record) {
    CChar* target = GetChar(record.m_targetId);
    CCharAction* action = target ? target->GetAction() : nullptr;
    if (!action) return;
    CChar* attacker = GetChar(record.m_attackerId);
    const uint8_t kind = record.m_d;
    if (!record.m_c) {
        // No value: the hit reaction alone, its first or second motion by the kind.
        action->TakeHit();
        // Kind 0 picks the first motion and any other kind the second.
        action->m_secondHit = kind != 0;
        return;
    }
    // These two set the count of the ring their state shows on the target
    // (the second with the skill's cast animation); a target without that
    // state shows nothing.
    if (kind == HIT_SKILL_RING || kind == HIT_SKILL_CAST_RING) {
        // The count is unsigned in the record and signed in the ring, so it is capped at the
        // largest int32: 3000000000 becomes 2147483647 and not a negative number.
        if (CCharData* data = target->GetData())
            data->SetRingCountOf(kind == HIT_SKILL_RING ? RING_STATE_SKILL : CAST_RING_STATE_SKILL,
                                 int32_t(std::min<uint32_t>(record.m_b, INT32_MAX)),
                                 kind == HIT_SKILL_CAST_RING);
        return;
    }
    // The server's hit lights its animation up, as a skill's hit spark does.
    CAniPlayEntry* hit = nullptr;
    // HIT_SKILL_NO_ANI matches neither branch and leaves hit null: no animation and no light,
    // though the damage number and the reaction below still follow.
    if (kind == HIT_SKILL_OWN_ANI)
        hit = PlayHitAnimation(target, HitAnimation(HIT_OWN_ANI, 1));
    else if (kind != HIT_SKILL_NO_ANI)
        hit = PlayHitAnimation(target, AttackerHitAnimation(attacker, target));
    if (hit) hit->AttachLight(HIT_LIGHT_RADIUS);
    action->ShowDamageNumber(record.m_b, false, attacker);
    action->TakeHit();
}

// fromQueue tells whether the action came through HandleQueued or straight from HandleMessage;
// action 3 is the one that depends on it.
void CCharMgr::ShowCharAction(uint32_t charId, uint32_t subCode, bool fromQueue) {
    CChar* c = GetChar(charId);
    if (!c) return;
    // Action 6 opens a notice window and is not tied to a place on the map, so it is dealt with
    // before the visibility check. The character must still be known.
    if (subCode == 6) {
        CBaseWindow* notice = FindOrMakeWindow(kFightClubNotice);
        if (notice) {
            notice->Show();
            // The window is found by name and comes back as its base type; the notice is started
            // just when it really has that interface.
            if (auto* start = dynamic_cast<IFightClubNotice*>(notice)) start->Start();
        }
        return;
    }
    // Nothing shows over a character the player cannot see.
    if (CCharController* controller = c->GetController(); controller && !controller->IsCharVisible(m_pPlayer))
        return;
    // Each action's own animation over the common one (198 on layer 4); its
    // own keeps the layer its animation gives it.
    auto play = [c](uint32_t own, uint8_t motion, uint8_t facing, bool atMapPosition) {
        // The common animation is always put on the character, even when the action's own one goes
        // to a map position.
        PlayOnChar(c, ACTION_BASE_ANI, 0, ACTION_BASE_LAYER, false);
        PlayOnChar(c, own, motion, ANI_OWN_LAYER, atMapPosition, facing);
    };
    switch (subCode) {
        case 1:
            play(ACTION_A_ANI, 0, 0, false);
            break;
        case 2:
            play(ACTION_A_ANI, 0, 2, false);
            break;
        case 3:
            // The direct route ignores action 3. It is shown from the queue, where HandleQueued
            // can hold the player's back until the map is loaded.
            if (fromQueue) play(ACTION_B_ANI, 0, 2, false);
            break;
        case 4:
            // The same animation as action 3, but set at the character's cell on the map instead
            // of on the character.
            play(ACTION_B_ANI, 0, 2, true);
            break;
        case 5:
            play(ACTION_A_ANI, 1, 2, false);
            break;
        case 100:
        case 101:
        case 102:
            // 101 and 102 first play the character's own one-shot motion.
            if (CCharAction* action = c->GetAction(); action && subCode == 101)
                action->PlayMotion17(true);
            else if (action && subCode == 102)
                action->PlayMotion18(true);
            // Played for 100, 101 and 102 alike, also when the character has no action to play the
            // motion with.
            play(ACTION_C_ANI, 0, 2, false);
            break;
        default:
            break;
    }
}

// ---- The queue ----

void CCharMgr::Forward(CMsg* msg, CChar* character, uint32_t sender) {
    const uint32_t eventId = msg->m_eventId;
    // The manager may have read the record to find the character; the
    // character's controller has to read it again.
    if (auto* record = dynamic_cast<CMsgPayload*>(msg->m_pPayload.get())) record->m_read = 0;
    PostMessageTo(sender, character, 0, eventId, std::move(msg->m_pPayload), nullptr);
}

// For an unknown character the message is not kept: the server is asked about the character and
// the caller counts the message as dealt with.
void CCharMgr::ForwardOrAsk(CMsg* msg, uint32_t charId, uint32_t sender) {
    if (CChar* c = GetChar(charId))
        Forward(msg, c, sender);
    else
        CharRequests().SendCharInfoRequest(charId);
}

// One pass over the manager's queue. The callback returns true when a message is done and can go,
// and false to leave it for a later pass.
void CCharMgr::ProcessQueue() {
    if (IsVisualEventRunning()) {
        ProcessQueueDuringEvent();
        return;
    }
    // Without a player's character nothing is visited, so records stay queued and their delays
    // stand still.
    if (!m_pPlayer) return;
    VisitMessages(GetMsgQueue()->Queue().Messages(), [this](CMsg* msg) {
        // The delay counts passes, not milliseconds: a message with a delay of 2 is left on two
        // passes and handled on the third. It runs down even while the characters are not ready
        // yet.
        if (msg->m_delay > 0) {
            --msg->m_delay;
            return false;
        }
        // Until the player's character is ready only appearances are taken.
        if (!m_charsReady && msg->m_eventId != MSG_CHAR_CREATE) return false;
        // A message that has to wait is not reported, since its record is meant to be read on a
        // later pass.
        if (!HandleQueued(msg)) return false;
        ReportIfUnread(msg->m_pPayload.get(), "character manager");
        return true;
    });
}

// The pass used while a visual event runs. Unlike the normal pass it looks at neither the delay
// nor m_charsReady; it takes new characters and moves and drops the other messages for good.
void CCharMgr::ProcessQueueDuringEvent() {
    VisitMessages(GetMsgQueue()->Queue().Messages(), [this](CMsg* msg) {
        if (msg->m_eventId == MSG_CHAR_CREATE) {
            if (!g_pMap || !g_pMap->IsLoaded()) return false;  // waits for the map
            if (auto* p = ReadRecord<CCharCreateMsg>(msg->m_pPayload.get())) AddOrUpdateChar(*p);
        } else if (msg->m_eventId == CHAR_EVENT_MOVE) {
            if (auto* p = ReadRecord<CCharValueMsg>(msg->m_pPayload.get()))
                ForwardOrAsk(msg, p->m_charId, GetId());
        } else {
            DropRecord(msg->m_pPayload.get());  // the rest is not taken during the event
        }
        return true;
    });
}

// Takes ownership in every case: a record refused because the queue is full is freed on return,
// and false tells the caller so. Room is limited to MAX_QUEUED_RECORDS.
bool CCharMgr::PostRecord(std::unique_ptr<CMsgPayload> record, int32_t delay) {
    if (!record) return false;
    if (size_t(GetMsgQueue()->Queue().Count()) >= MAX_QUEUED_RECORDS) {
        NoteDropped("records waiting for the character manager", MAX_QUEUED_RECORDS);
        return false;
    }
    // Read before the call below, because the order in which arguments are evaluated is not fixed
    // and release() may empty the pointer first.
    const uint32_t eventId = record->m_id;
    // A negative delay counts as 0, which means the next pass may take the message.
    GetMsgQueue()->Queue().Append(
        new CMsg(0, GetId(), nullptr, std::max(0, delay), eventId, MsgDataPtr(record.release()), nullptr));
    return true;
}

// Returns true when the message is finished, also when its record has the wrong type or its
// character is unknown. It returns false, to wait, in two cases: the player's action 3 before the
// map is loaded, and party marks that cannot be set yet.
bool CCharMgr::HandleQueued(CMsg* msg) {
    CMsgData* data = msg->m_pPayload.get();
    auto* payload = dynamic_cast<CMsgPayload*>(data);
    switch (msg->m_eventId) {
        case 18:
        case 21:
        case 35:
        case 54:
        case 55:
        case 73:
        case 75:
            // These ids go to the player's own controller with the original sender. The two groups
            // below differ from this one in the sender they pass: 0, and the manager's own id.
            if (m_pPlayer) Forward(msg, m_pPlayer, msg->m_senderId);
            return true;
        case 42:
        case 43:
            if (m_pPlayer) Forward(msg, m_pPlayer, 0);
            return true;
        case 47:
        case 48:
        case 52:
        case 53:
            if (m_pPlayer) Forward(msg, m_pPlayer, GetId());
            return true;
        case MSG_STATUS_GROUP:
            if (auto* p = ReadRecord<CStatusGroupMsg>(data)) SetSkillGroup(*p);
            return true;
        case MSG_VALUE_LIST:
            if (payload) {
                // The message gives the record up before m_pQuickSlotDrop takes it, so that it has
                // one owner. Both pointers name the same object; payload is merely its other type.
                // An earlier record kept there is freed by the reset.
                msg->m_pPayload.release();
                m_pQuickSlotDrop.reset(payload);
            }
            return true;
        case MSG_VALUE_REACTION:
            if (auto* p = ReadRecord<CValueReactionMsg>(data))
                ShowValueReaction(p->m_form == 1, p->m_a, int32_t(p->m_b), p->m_text);
            return true;
        case MSG_CHAR_TIMER:
            if (auto* p = ReadRecord<CCharTimerMsg>(data))
                if (CChar* c = GetChar(p->m_a); c && c->GetData()) {
                    // The timer starts at the local clock when the message is handled, not when it
                    // was sent. The record holds seconds: 90 becomes 90000 ms.
                    c->GetData()->m_timerOn = 1;
                    c->GetData()->m_timerStart = plat::timeGetTime();
                    c->GetData()->m_timerDuration = p->m_b * 1000u;
                }
            return true;
        case 26:
        case MSG_CHAR_CREATE:
        case 57:
        case 58:
        case 59:
            if (payload) HandleMessage(*payload);
            return true;
        case 27:
            if (auto* p = ReadRecord<CCharValueMsg>(data)) {
                CChar* first = GetChar(p->m_charId);
                CChar* second = GetChar(p->m_value);
                // This message needs both characters in view. If one is unknown the message is
                // dropped and that one is asked for; if both are, the request names the first.
                if (first && second)
                    Forward(msg, first, msg->m_senderId);
                else
                    CharRequests().SendCharInfoRequest(first ? p->m_value : p->m_charId);
            }
            return true;
        case MSG_CHAR_ACTION:
            // Through the queue, action 3 is the one shown; a record with another action is
            // finished here without showing anything.
            if (auto* p = ReadRecord<CCharActionMsg>(data); p && p->m_action == 3) {
                // The player's waits for the map.
                if (m_pPlayer && p->m_charId == m_pPlayer->GetCharId() && !(g_pMap && g_pMap->IsLoaded()))
                    return false;
                ShowCharAction(p->m_charId, 3, true);
            }
            return true;
        case MSG_EMOTICON:
            if (auto* p = ReadRecord<CEmoticonMsg>(data)) {
                // The picture is shown first and the effect of the same table row after it; for
                // the built-in kinds 0 to 2 the second call does nothing.
                ShowEmoticon(p->m_charId, p->m_kind, p->m_index);
                ApplyEmoticonEffect(p->m_charId, p->m_kind);
            }
            return true;
        case MSG_SKILL_ACTION:
            if (auto* p = ReadRecord<CSkillActionMsg>(data))
                if (CChar* c = GetChar(p->m_actorId)) Forward(msg, c, 0);
            return true;
        case MSG_SKILL_HIT:
            if (auto* p = ReadRecord<CSkillHitMsg>(data))
                if (CChar* c = GetChar(p->m_actorId)) Forward(msg, c, 0);
            return true;
        case MSG_CANCEL_SKILL:
            if (payload) HandleMessage(*payload);
            return true;
        case MSG_TARGET_TEXT:
            if (auto* p = ReadRecord<CTargetTextMsg>(data))
                if (CChar* c = GetChar(p->m_a)) Forward(msg, c, msg->m_senderId);
            return true;
        case MSG_THREE_VALUES:
            if (auto* p = ReadRecord<CThreeValuesMsg>(data))
                if (CChar* c = GetChar(p->m_a)) Forward(msg, c, msg->m_senderId);
            return true;
        case MSG_PLAYER_VALUES:
            if (auto* p = ReadRecord<CPlayerValuesMsg>(data)) SetPlayerValues3(p->m_a, p->m_b, p->m_c);
            return true;
        case MSG_PARTY_MARKS:
            // No server message is turned into this record, so in play the
            // party marks stay unset.
            if (auto* p = ReadRecord<CIdArrayMsg>(data)) return MarkPartyMembers(*p);
            return true;
        case MSG_COMBO_TARGET:
            if (auto* p = ReadRecord<CComboTargetMsg>(data))
                if (CChar* c = GetChar(p->m_charId)) Forward(msg, c, msg->m_senderId);
            return true;
        case 51:
        case CHAR_EVENT_DASH:
        case CHAR_EVENT_MOVE_ORDER:
        case CHAR_EVENT_SPEED: {
            // These ids arrive with one of two record types, so both are tried and the character's
            // id is taken from the one that fits. With neither, the message is finished unread.
            uint32_t id = 0;
            if (auto* v = ReadRecord<CCharValueMsg>(data))
                id = v->m_charId;
            else if (auto* o = ReadRecord<CCharMoveOrder>(data))
                id = o->m_charId;
            else
                return true;
            // Event 51 is forwarded with sender 0, the other three with the manager's own id.
            ForwardOrAsk(msg, id, msg->m_eventId == 51 ? 0 : GetId());
            return true;
        }
        case CHAR_EVENT_MOVE:
            if (auto* p = ReadRecord<CCharValueMsg>(data)) ForwardOrAsk(msg, p->m_charId, GetId());
            return true;
        case MSG_CHAR_APPEARANCE:
            if (auto* p = ReadRecord<CCharAppearance>(data)) {
                if (CChar* c = GetChar(p->m_charId))
                    ApplyAppearance(*p, c);
                else
                    CharRequests().SendCharInfoRequest(p->m_charId);
            }
            return true;
        case MSG_TIMED_PAIR:
            // The caster's open skill use marks the target hit (the use lets it
            // go when it ends); without one it goes after its dying motion now.
            if (auto* p = ReadRecord<CTimedPairMsg>(data))
                if (!GetChar(p->m_a) || !g_pSkillTableMgr ||
                    !g_pSkillTableMgr->MarkSkillTargetHit(p->m_a, p->m_b))
                    RemoveCharLater(p->m_b);
            return true;
        case 62:
            // None of its fields is used; it is read so that it counts as read when the queue is
            // checked afterwards.
            ReadRecord<CGameOverMsg>(data);
            OnGameOver();
            return true;
        case CHAR_EVENT_PLACE_PLAYER:
            if (auto* p = ReadRecord<CPlayerPositionMsg>(data); p && m_pPlayer) {
                // With an action the tile goes through it; without one the character is set there
                // directly, tile (10, 20) becoming the map point (240, 240).
                if (CCharAction* action = m_pPlayer->GetAction())
                    action->TakeServerTile(int32_t(p->m_tileX), int32_t(p->m_tileY));
                else
                    m_pPlayer->SetPosition(int32_t(p->m_tileX * 24), int32_t(p->m_tileY * 12), 0);
            }
            return true;
        case CHAR_EVENT_MELEE_HIT:
            // The server's hits come as skill hits (19) and hit results
            // (120); none of its messages is turned into this one.
            if (auto* p = ReadRecord<CCharValueMsg>(data)) ShowMeleeHit(p->m_charId);
            return true;
        case MSG_HIT_RESULT:
            if (auto* p = ReadRecord<CHitResultMsg>(data)) ShowHitResult(*p);
            return true;
        case MSG_COMBO_LIST:
            if (auto* p = ReadRecord<CComboListMsg>(data))
                if (CChar* c = GetChar(p->m_a)) Forward(msg, c, msg->m_senderId);
            return true;
        case MSG_ITEM_PAIR:
            if (auto* p = ReadRecord<CItemPairMsg>(data))
                if (CChar* c = GetChar(p->m_a)) Forward(msg, c, msg->m_senderId);
            return true;
        case MSG_CHAR_STATE_74:
            if (auto* p = ReadRecord<CCharStateMsg>(data)) {
                // An id of 0 stands for the player's own character. If no character is found, a
                // lookup is sent instead of the usual info request.
                CChar* c = p->m_charId == 0 ? m_pPlayer : GetChar(p->m_charId);
                if (c)
                    Forward(msg, c, msg->m_senderId);
                else
                    CharRequests().SendCharLookup(p->m_charId);
            }
            return true;
        case MSG_CHAR_TEXT:
            // The server's sign for a character (an empty text takes it down).
            if (auto* p = ReadRecord<CCharTextMsg>(data))
                if (CChar* c = GetChar(p->m_charId)) c->SetSignText(p->m_text);
            return true;
        case MSG_SKILL_UPDATE:
            // The attack flag and the flag byte, the skill id, its level and second value.
            if (auto* p = ReadRecord<CSkillUpdateMsg>(data); p && m_pPlayer && m_pPlayer->GetData())
                m_pPlayer->GetData()->AddOrUpdateSkill(p->m_value, p->m_bytes[2], p->m_bytes[3],
                                                       p->m_bytes[1]);
            return true;
        case MSG_SKILL_REMOVE:
            // A skill taken away is the server's own decision: no request of
            // ours asks for it, and our server never takes one.
            if (auto* p = ReadRecord<CSkillRemoveMsg>(data); p && m_pPlayer && m_pPlayer->GetData())
                m_pPlayer->GetData()->RemoveSkill(p->m_a != 0, p->m_b);
            return true;
        default:
            return true;  // deleted unread
    }
}

// ---- Raw updates ----

bool CCharMgr::HandleServerUpdate(uint32_t code, const uint8_t* bytes, size_t length) {
    if (!bytes && length) return false;
    switch (code) {
        case 11: {
            if (length < 3) return false;
            // The length is checked before the player, so a short message is refused whether or
            // not the characters are ready.
            if (m_charsReady && m_pPlayer && m_pPlayer->GetData()) {
                // The value sits in bytes 1 and 2; byte 0 is not used. CheckStance runs after the
                // store because it is the new value that it should meet.
                m_pPlayer->GetData()->m_values[VALUE_HUNDRED_B] = ReadBE16(bytes + 1);
                if (CCharAction* action = m_pPlayer->GetAction()) action->CheckStance();
            }
            return true;
        }
        case 17: {
            if (length < 5) return false;
            // The wire counts directions in single steps and the character in twos: a 3 becomes
            // direction 6.
            if (CChar* c = GetChar(ReadBE32(bytes))) c->SetDirection(uint8_t(bytes[4] * 2));
            return true;
        }
        case 69: {
            if (length < 5) return false;
            if (CChar* c = GetChar(ReadBE32(bytes)); c && c->GetData()) {
                // One byte holds both values: the top bit is the run switch and the low seven bits
                // the speed in thousandths. 0x85 gives switch 1 and speed 0.005.
                c->GetData()->m_runSwitch = (bytes[4] & 0x80) ? 1 : 0;
                c->GetData()->m_curSpeed = float(bytes[4] & 0x7F) * 0.001f;
            }
            return true;
        }
        case 100: {
            // The fixed part is seven bytes: four for the id and one each for run, speed and mode.
            // WriteMoveOrder puts the same layout together.
            if (length < 7) return false;
            CCharMoveOrder order;
            order.m_charId = ReadBE32(bytes);
            order.m_run = bytes[4];
            order.m_speed = bytes[5];
            const uint8_t mode = bytes[6];
            // Mode 0 carries no target, so the speed and run bytes are not applied either.
            if (mode == 0) return true;
            if (mode > 2) return false;
            // Reading goes on behind the fixed part. Mode 1 has the target at offset 7 and needs
            // 11 bytes; mode 2 has another pair first, which moves the target to offset 11 and
            // needs 15.
            size_t at = 7;
            if (mode == 2) {
                if (length < at + 4) return false;
                order.m_a = ReadBE16(bytes + at);
                order.m_b = ReadBE16(bytes + at + 2);
                at += 4;
            }
            // Checked again because the offset depends on the mode. The whole message is parsed
            // before the character is looked up, so a short one is refused even for an unknown id.
            if (length < at + 4) return false;
            order.m_tileX = ReadBE16(bytes + at);
            order.m_tileY = ReadBE16(bytes + at + 2);
            CChar* c = GetChar(order.m_charId);
            CCharData* data = c ? c->GetData() : nullptr;
            if (!data) return true;
            // Just the value 1 means running; any other run byte is a walk.
            data->m_runSwitch = order.m_run == 1;
            data->m_curSpeed = float(order.m_speed) * 0.001f;
            // The speed is also kept for the gait it belongs to. With run 1 and speed 120, both
            // m_curSpeed and m_runSpeed become 0.12 and m_walkSpeed stays as it was.
            if (data->m_runSwitch)
                data->m_runSpeed = data->m_curSpeed;
            else
                data->m_walkSpeed = data->m_curSpeed;
            // The move target replaces the pending steps and the walk starts.
            if (CCharController* controller = c->GetController())
                controller->ApplyMoveOrder(int32_t(order.m_tileX), int32_t(order.m_tileY));
            return true;
        }
        default:
            return true;
    }
}

// ---- Appearance ----

CChar* CCharMgr::AddOrUpdateChar(const CCharCreateMsg& msg) {
    const bool own = msg.m_ownFlag != 0;
    if (own) {
        m_ownStartKnown = 1;
        m_ownStartX = msg.m_tileX;
        m_ownStartY = msg.m_tileY;
        if (m_pPlayer) {
            // The present player's character takes the new id before the lookup below, so the
            // lookup finds it and no second one is made for the user.
            m_pPlayer->SetCharId(msg.m_charId);
            if (m_pPlayer->GetController()) m_pPlayer->GetController()->ForgetPendingUse();
            if (m_pPlayer->GetAniObject()) m_pPlayer->GetAniObject()->SetOwner(m_pPlayer);
        }
    }
    CChar* c = GetChar(msg.m_charId);
    bool farJump = false;
    if (c && c == m_pPlayer) {
        // The subtraction is done in signed 64 bits, so that going from tile 10 to tile 3 gives -7
        // and does not wrap around.
        const double dx = double(int64_t(msg.m_tileX) - c->m_cellX),
                     dy = double(int64_t(msg.m_tileY) - c->m_cellY);
        // A straight distance in tiles: 3 across and 4 down count as 5. From OWN_JUMP_TILES on,
        // the player's position is not set from this record, while its other fields are still
        // taken.
        farJump = std::sqrt(dx * dx + dy * dy) >= double(OWN_JUMP_TILES);
    }
    const bool created = !c;
    if (created) {
        c = CreateCharAt(msg.m_resourceId, msg.m_charId, -1, msg.m_tileX, msg.m_tileY, CHAR_KIND_PLAYER,
                         msg.m_creationParam);
        if (!c) return nullptr;
    }
    // The row is the resource id counted from CHAR_PLAYER_BASE, so the first player resource is
    // row 0.
    c->SetRow(int32_t(msg.m_resourceId - CHAR_PLAYER_BASE));
    c->SetResourceId(msg.m_resourceId);
    c->m_ringChoice = msg.m_ringChoice;
    CChar::CopyText(c->m_info, msg.m_name);
    c->SetName(c->m_info);
    if (own) CChar::CopyText(c->m_ownName, msg.m_name);
    if (own) CChar::CopyText(c->m_secondName, msg.m_secondName);
    CChar::CopyText(c->m_title, msg.m_title);
    c->SetDirection(msg.m_direction);
    // Done once, when the user's character is made; later records for it skip this block and just
    // refresh the fields around it.
    if (own && created) {
        SetPlayerChar(c);
        // Must come before the test below: it may fill m_pWaitingParty from the session, replacing
        // a party that was already waiting there.
        TakeSessionParty();
        if (m_pWaitingParty && c->GetData()) {
            c->GetData()->SetParty(std::move(m_pWaitingParty));
            // The mini team window shows the list, or is told when it comes.
            if (CTeam::s_pDisplay)
                CTeam::s_pDisplay->AddAllMembers();
            else if (g_pWindowMgr)
                PostMessageToPort(0, g_pWindowMgr->GetPort(), 0, MINI_TEAM_REFILL_EVENT, nullptr, nullptr);
        }
        c->m_shown = 1;
        c->CreateHudWindows();
        // From here ProcessQueue takes the other messages too. It is set last, after the player,
        // the party and the windows are in place.
        m_charsReady = 1;
    }
    c->m_ringFlag = msg.m_ringFlag;
    // The ring is made once and kept. When its animation does not load, m_pRing stays empty and a
    // later record with the flag tries again.
    if (c->m_ringFlag && !c->m_pRing) {
        auto ring = std::make_unique<CAniObject>();
        if (ring->SetAnimation(RING_EXTRA_ANI)) {
            ring->SetMotion(0);
            ring->SetDirection(2);
            ring->Play(true);
            c->m_pRing = std::move(ring);
        }
    }
    if (CAniObject* ani = c->GetAniObject()) ani->SetAniFlag(1);
    if (!farJump) {
        c->SetPosition(int32_t(msg.m_tileX * 24), int32_t(msg.m_tileY * 12), 0);
        // The server placed the user's own character: no need to report that tile.
        if (own && c->GetAction())
            c->GetAction()->SetReportedTile(int32_t(msg.m_tileX), int32_t(msg.m_tileY));
    }
    CCharData* data = c->GetData();
    if (data) {
        // Taken when the character is new; a later record leaves the rest motion alone. A negative
        // rest value becomes 0, as the field is unsigned.
        if (created && c->GetController())
            data->m_restMotion = uint32_t(std::max(0, c->GetController()->m_restValue));
        data->m_dataValue1 = msg.m_titleValue;
        data->m_dataValue2 = msg.m_smallFields[1];
    }
    ApplyPlayerAppearance(msg, c);
    if (data) {
        const uint8_t posture = msg.m_smallFields[2];
        CCharAction* action = c->GetAction();
        // The lying status goes before the posture byte, so a character with both lies down.
        // Either one clears the rest pose.
        if (::CheckCharStatus(msg.m_status, STATUS_LYING)) {
            data->m_restPoseFlag = 0;
            data->SetMotion(MOTION_LYING);
        } else if (posture == 1) {
            data->m_restPoseFlag = 0;
            data->SetMotion(MOTION_HELD_DOWN);
        } else if (action) {
            // Characters run unless a map is there and says they walk.
            const bool wanted = !g_pMap || g_pMap->PlayersRun();
            // The action is touched just when the character must get up or change gait, so a
            // repeated record leaves its present motion alone.
            if (data->m_motion == MOTION_HELD_DOWN || data->m_motion == MOTION_LYING ||
                data->m_runFlag != wanted) {
                action->SetRunning(wanted);
                if (data->m_motion == MOTION_HELD_DOWN || data->m_motion == MOTION_LYING)
                    data->SetMotion(data->m_restMotion);
            }
        }
        // Called while m_status still holds the flags from before; the copy after it then stores
        // the new ones. Swapping the two lines would leave the call nothing old to compare with.
        ApplyStatusChange(msg.m_status, c, msg.m_extraValue);
        std::copy(std::begin(msg.m_status), std::end(msg.m_status), data->m_status);
    }
    // The club entry of message 51 names the player's club and mark (the
    // cursor's label shows them); message 5 carries none and leaves them.
    if (msg.m_name[0]) {
        CChar::CopyText(c->m_clubName, msg.m_clubName);
        CChar::CopyText(c->m_clubTitle, msg.m_clubTitle);
        c->m_clubValue = msg.m_clubValue;
    }
    return c;
}

// Puts the creation record's fields in the order ApplyAppearance reads them: appearance kind, sign
// kind, colour byte, light radius.
void CCharMgr::ApplyPlayerAppearance(const CCharCreateMsg& msg, CChar* character) {
    CCharAppearance record;
    uint8_t small[CCharAppearance::SMALL_FIELDS] = {msg.m_smallFields[0], msg.m_signKind,
                                                    msg.m_smallFields[3], msg.m_smallFields[4]};
    record.Set(msg.m_charId, msg.m_status, msg.m_equipment, small, 0, msg.m_extraValue, 0);
    ApplyAppearance(record, character);
}

// Brings looks, light and worn items in line with the record. The sign, light and colour parts
// apply to players alone; the user's own character keeps its worn items, which this record does
// not change.
void CCharMgr::ApplyAppearance(const CCharAppearance& record, CChar* c) {
    if (!c) return;
    CCharController* controller = c->GetController();
    CCharData* data = c->GetData();
    const uint8_t appearanceKind = record.m_smallFields[0];
    const uint8_t signKind = record.m_smallFields[1];
    const uint8_t colorByte = record.m_smallFields[2];
    const uint8_t lightRadius = record.m_smallFields[3];
    if (c->GetKind() == CHAR_KIND_PLAYER) {
        c->m_signKind = signKind;
        if (g_pDarknessOverlay) {
            // The light is added on the first record and found again by its id on later ones,
            // where just the radius changes.
            if (c->m_lightId == NO_LIGHT && c->GetAniObject())
                c->m_lightId = g_pDarknessOverlay->AddLight(c->GetAniObject()->GetX(),
                                                            c->GetAniObject()->GetY(), lightRadius, 0);
            // Under status 9 a character has no light of its own.
            if (DarknessLight* light = g_pDarknessOverlay->FindLight(c->m_lightId))
                light->m_radius = ::CheckCharStatus(record.m_status, STATUS_NO_LIGHT) ? 0 : lightRadius;
        }
        // A colour byte of 255 means no change.
        if (colorByte != 255) c->m_colorByte = colorByte;
    }
    // A new look: the worn items are put on it again.
    if (data && appearanceKind != data->m_appearanceKind) {
        data->m_appearanceKind = appearanceKind;
        // The kind is stored before the rebuild, so the items are made for the new look.
        if (controller) controller->RebuildTimedItems();
    }
    if (c == m_pPlayer || !controller) return;
    // Slots count from 1 and the record's array from 0, hence the slot - 1 below. Slot 7 is
    // handled before slot 6; the rest go upwards.
    static const int ORDER[EQUIPMENT_SLOTS] = {1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13};
    for (int slot : ORDER) {
        const int32_t itemId = record.m_equipment[slot - 1];
        CItemObject* worn = controller->GetItemInSlot(slot);
        if (itemId == NO_VALUE) {
            if (worn) controller->TakeOff(slot);
            continue;
        }
        // An item already worn is left alone, so a repeated record does not put it on anew.
        if (worn && worn->GetItemId() == uint32_t(itemId)) continue;
        CCharItemMsg item;
        item.Set(uint32_t(itemId), uint32_t(itemId), 0, "");
        PostMessageTo(0, c, 0, CHAR_EVENT_ITEM, std::make_unique<CCharItemMsg>(item), nullptr);
    }
    // The items were posted to the character as messages; handling them now puts them on before
    // this call returns.
    controller->ProcessMessages();
}

// A resource id with no monster definition is refused. The name, direction and speeds are set when
// the monster is made; status, energy, club name and equipment are taken from each record.
CChar* CCharMgr::AddOrUpdateMonster(const CCharAppearMsg& msg) {
    if (!g_pCharResourceMgr || g_pCharResourceMgr->FindRow(msg.m_resourceId, CHAR_KIND_MONSTER) < 0)
        return nullptr;
    CChar* c = GetChar(msg.m_charId);
    const bool created = !c;
    if (created) {
        c = CreateCharAt(msg.m_resourceId, msg.m_charId, -1, msg.m_tileX, msg.m_tileY, CHAR_KIND_MONSTER, -1);
        if (!c) return nullptr;
        c->SetDirection(msg.m_direction);
        if (const char* name = g_pCharResourceMgr->GetMonsterName(msg.m_resourceId))
            CChar::CopyText(c->m_info, name);
        if (c->GetAniObject()) c->GetAniObject()->SetAniFlag(1);
        TakeResourceSpeeds(c, msg.m_resourceId, CHAR_KIND_MONSTER);
    }
    CCharData* data = c->GetData();
    if (data) {
        // As with players, the change is applied before the new flags are stored.
        ApplyStatusChange(msg.m_status, c, 0);
        std::copy(std::begin(msg.m_status), std::end(msg.m_status), data->m_status);
        data->m_values[VALUE_ENERGY] = msg.m_value1;
        data->m_values[VALUE_ENERGY_MAX] = msg.m_value2;
        data->m_energyRatio = EnergyRatio(msg.m_value1, msg.m_value2);
        data->m_dataValue1 = msg.m_value3;
    }
    CChar::CopyText(c->m_clubName, msg.m_text);
    // 0 when the monster's club name equals the player's, 1 when it differs; two empty names count
    // as equal.
    if (m_pPlayer) c->m_ringChoice = std::strcmp(c->m_clubName, m_pPlayer->m_clubName) != 0;
    CCharAppearance record;
    // The fourth field, the light radius, is left to be 0. ApplyAppearance uses it for players
    // alone; a monster's light comes from its definition below.
    const uint8_t small[CCharAppearance::SMALL_FIELDS] = {msg.m_byte2, 0, msg.m_byte3};
    record.Set(msg.m_charId, msg.m_status, msg.m_equipment, small, 0, 0, 0);
    ApplyAppearance(record, c);
    if (created) AddResourceLight(c, msg.m_resourceId, CHAR_KIND_MONSTER);
    return c;
}

// An NPC already in view takes the three values and the new position and nothing else. Status,
// direction, sign, speeds and light are set once, when it is made.
CChar* CCharMgr::AddOrUpdateNpc(const CObjectAppearMsg& msg) {
    if (!g_pCharResourceMgr || g_pCharResourceMgr->FindRow(msg.m_resourceId, CHAR_KIND_NPC) < 0)
        return nullptr;
    CChar* c = GetChar(msg.m_charId);
    if (c) {
        if (CCharData* data = c->GetData()) {
            data->m_values[4] = msg.m_value1;
            data->m_values[5] = msg.m_value2;
            data->m_values[6] = msg.m_value3;
        }
        c->SetPosition(int32_t(msg.m_tileX * 24), int32_t(msg.m_tileY * 12), 0);
        return c;
    }
    c = CreateCharAt(msg.m_resourceId, msg.m_charId, -1, msg.m_tileX, msg.m_tileY, CHAR_KIND_NPC, -1);
    if (!c) return nullptr;
    if (CCharData* data = c->GetData())
        std::copy(std::begin(msg.m_status), std::end(msg.m_status), data->m_status);
    c->SetDirection(msg.m_direction);
    if (c->GetAniObject()) c->GetAniObject()->SetAniFlag(1);
    if (c->GetAction()) c->GetAction()->SetRunning(true);
    if (msg.m_name[0]) {
        c->SetSignText(msg.m_name);
        // The sign kind is at least 8: a byte of 3 becomes 8, while 12 stays 12. An NPC without a
        // name gets no sign.
        c->m_signKind = std::max<uint8_t>(msg.m_nameByte, 8);
    }
    TakeResourceSpeeds(c, msg.m_resourceId, CHAR_KIND_NPC);
    AddResourceLight(c, msg.m_resourceId, CHAR_KIND_NPC);
    return c;
}

// The first four values are the character id, the resource id and the tile. The tile is used when
// the pet is made; a later record changes its two texts and its direction.
CChar* CCharMgr::AddOrUpdatePet(const CObjectInfoMsg& msg) {
    const uint32_t charId = msg.m_values1[0], resourceId = msg.m_values1[1];
    if (!g_pCharResourceMgr || g_pCharResourceMgr->FindRow(resourceId, CHAR_KIND_PET) < 0) return nullptr;
    CChar* c = GetChar(charId);
    if (!c) {
        c = CreateCharAt(resourceId, charId, -1, msg.m_values1[2], msg.m_values1[3], CHAR_KIND_PET, -1);
        if (!c) return nullptr;
        TakeResourceSpeeds(c, resourceId, CHAR_KIND_PET);
    }
    CChar::CopyText(c->m_info, msg.m_text1);
    CChar::CopyText(c->m_info2, msg.m_text2);
    // The direction is in the low four bits; 0x36 gives 6.
    c->SetDirection(uint8_t(msg.m_byte & 0x0F));
    return c;
}

// The party goes straight to the player's data if there is any. Otherwise it is kept until
// AddOrUpdateChar makes the user's character, and a party set meanwhile replaces it.
void CCharMgr::SetWaitingParty(std::unique_ptr<CTeam> party) {
    if (m_pPlayer && m_pPlayer->GetData())
        m_pPlayer->GetData()->SetParty(std::move(party));
    else
        m_pWaitingParty = std::move(party);
}

void CCharMgr::TakeSessionParty() {
    std::unique_ptr<IPartyList>& kept = GameSession().m_party;
    // The session keeps the list under its interface type. It is taken over just when it really is
    // a CTeam; otherwise it stays with the session.
    if (auto* team = dynamic_cast<CTeam*>(kept.get())) {
        // Released before the reset below so that the team has a single owner.
        kept.release();
        m_pWaitingParty.reset(team);
    }
}

// Three bytes the server sets on the player's controller (the combo message's
// form 2). They are kept for the server's sake: no window, rule or drawing of
// the program reads them, so nothing a player sees changes with them.
void CCharMgr::SetPlayerValues3(uint8_t a, uint8_t b, uint8_t c) {
    CCharController* controller = m_pPlayer ? m_pPlayer->GetController() : nullptr;
    if (!controller) return;
    controller->m_flags[0] = a;
    controller->m_flags[1] = b;
    controller->m_flags[2] = c;
}

bool CCharMgr::MarkPartyMembers(const CIdArrayMsg& msg) {
    // False keeps the message in the queue until there is a player's character and the option is
    // on.
    if (!m_pPlayer || !g_options.GetByte(OPT_PARTY_MARKS)) return false;  // waits
    // The count from the record is held to the size of its array. Members not in view are passed
    // over, and marks set earlier are not cleared.
    const size_t count = std::min<size_t>(msg.m_count, msg.m_ids.size());
    for (size_t n = 0; n < count; ++n)
        if (CChar* c = GetChar(msg.m_ids[n]); c && c->GetController()) c->GetController()->m_partyMark = 1;
    return true;
}

// Returns false, with the buffer untouched, when the character is unknown or there is no room to
// write to.
bool CCharMgr::GetCharName(uint32_t id, char* name, size_t capacity) {
    CChar* c = GetChar(id);
    if (!c || !name || capacity == 0) return false;
    CopyRecordText(name, capacity, c->GetInfo(nullptr));
    return true;
}

// ---- Skill groups, reactions and emoticons ----

// The server's three skill groups (message 110) are kept in the player's data;
// no window, rule or drawing of the program reads them, so nothing a player
// sees changes with them.
void CCharMgr::SetSkillGroup(const CStatusGroupMsg& msg) {
    CCharData* data = m_pPlayer ? m_pPlayer->GetData() : nullptr;
    if (!data || msg.m_group > 2) return;  // groups 0-2 only
    // One field serves the three groups, so it holds the count of the last message, before the
    // limit below is applied.
    data->m_groupSize = msg.m_count;
    CSkillGroup& group = data->m_skillGroups[msg.m_group];
    const int n = std::min<int>(msg.m_count, CStatusGroupMsg::MAX_ENTRIES);
    // Ids are stored as rows counted from SKILL_ID_BASE: base + 12 is row 12. An id below the base
    // is skipped and its place keeps the row it had.
    for (int k = 0; k < n; ++k)
        if (msg.m_values[k] >= SKILL_ID_BASE) group.m_rows[k] = int32_t(msg.m_values[k] - SKILL_ID_BASE);
    group.m_time = msg.m_trailing * 10u;
}

// An amount of 150 falls in 101 to 240 and gives sound 418 with motion 3 and frame 2. When no band
// fits, the three outputs are not written.
bool CCharMgr::ValueReactionBand(int32_t amount, uint32_t* sound, uint8_t* motion, uint8_t* frame) {
    for (const Band& b : VALUE_BANDS)
        if (amount >= b.low && amount <= b.high) {
            *sound = b.sound;
            *motion = b.motion;
            *frame = b.frame;
            return true;
        }
    return false;
}

void CCharMgr::ShowValueReaction(bool withText, uint32_t id, int32_t amount, const char* text) {
    CChar* c = GetChar(id);
    if (!c) return;
    // A text takes the place of the sound and the emote. Form 1 with an empty text goes on to the
    // amount.
    if (withText && text && text[0]) {
        ShowMessageWinF(NOTICE_LINE_KIND, "%s", text);
        return;
    }
    uint32_t sound = 0;
    uint8_t motion = 0, frame = 0;
    if (!ValueReactionBand(amount, &sound, &motion, &frame)) return;
    if (IFieldSound* s = GetFieldSound()) s->PlaySoundEffect(sound, -1, -1, 1);
    c->ShowEmote(EMOTE_ANI, motion, EMOTE_MS);
    // Set after ShowEmote, which is what puts the emote in m_pEmote; the check covers the case
    // that none was made.
    if (c->m_pEmote) c->m_pEmote->SetDirection(frame);
}

bool CCharMgr::EmoticonPicture(uint8_t kind, uint8_t index, uint32_t charId, uint32_t* animation,
                               uint8_t* motion, uint8_t* frame) {
    // Kinds 0-2 are built-in faces a server may show of its own accord; a
    // player's emoticon (request 35) names a row of the emoticon table, whose
    // ids start above them, and the server shows it back by that id.
    if (kind <= 2) {
        // Keeps the lookup within the 24 entries: kind 2 with index 7 is the last, 2 * 8 + 7 = 23.
        // Kind 1 with index 2 is entry 10, motion 4 and frame 14.
        if (index > 7) return false;  // eight built-in emoticons a kind
        *animation = EMOTE_ANI;
        *motion = BUILTIN_EMOTES[kind * 8 + index][0];
        *frame = BUILTIN_EMOTES[kind * 8 + index][1];
        return true;
    }
    for (int row = 0; row < m_emoticons.GetRowCount(); ++row) {
        // Despite its name, charId is compared with the table's emoticon id here. The first row
        // with that id decides, even when its picture cannot be read.
        if (m_emoticons.GetInt(EMO_COL_ID, row) != charId) continue;
        uint16_t ani = 0, mot = 0;
        uint8_t fr = 0;
        if (!m_emoticons.GetRef(EMO_COL_PICTURE, row, &ani, &mot, &fr)) return false;
        *animation = ani;
        *motion = uint8_t(mot);
        *frame = fr;
        return true;
    }
    return false;
}

void CCharMgr::ShowEmoticon(uint32_t id, uint8_t kind, uint8_t index) {
    CChar* c = GetChar(id);
    if (!c) return;
    uint32_t animation = 0;
    uint8_t motion = 0, frame = 0;
    // The kind is passed a second time as the table id to look for; the index matters for the
    // built-in kinds alone.
    if (!EmoticonPicture(kind, index, kind, &animation, &motion, &frame)) return;
    c->ShowEmote(animation, motion, EMOTE_MS);
    if (c->m_pEmote) c->m_pEmote->SetDirection(frame);
}

// Looks up the same row as the picture did, and may show a further animation and use an item on
// the character. The built-in kinds have no row and so no effect.
void CCharMgr::ApplyEmoticonEffect(uint32_t id, uint8_t kind) {
    CChar* c = GetChar(id);
    if (!c || kind <= 2) return;
    for (int row = 0; row < m_emoticons.GetRowCount(); ++row) {
        if (m_emoticons.GetInt(EMO_COL_ID, row) != kind) continue;
        uint16_t ani = 0, mot = 0;
        uint8_t fr = 0;
        const uint32_t value = m_emoticons.GetInt(EMO_COL_VALUE, row);
        if (m_emoticons.GetRef(EMO_COL_ANIMATION, row, &ani, &mot, &fr) && ani != NO_ANI)
            c->ShowEmote(ani, uint8_t(mot), value);
        const uint32_t item = m_emoticons.GetInt(EMO_COL_EFFECT_ITEM, row);
        // Independent of the animation above: a row may have either, both or neither.
        if (item != 0 && item != NO_ITEM && c->GetController())
            c->GetController()->UseEffectItem(item, value);
        return;
    }
}

// Compares the whole text, including upper and lower case, with four columns of each row. The
// first match gives its emoticon id; -1 means the text is no emoticon.
int32_t CCharMgr::FindEmoticonByText(const char* text) const {
    if (!text || !text[0] || m_emoticons.GetRowCount() == 0) return -1;
    for (int row = 0; row < m_emoticons.GetRowCount(); ++row)
        for (int col = EMO_COL_TEXT_FIRST; col <= EMO_COL_TEXT_LAST; ++col) {
            const char* cell = m_emoticons.GetText(col, row);
            if (cell && std::strcmp(cell, text) == 0) return int32_t(m_emoticons.GetInt(EMO_COL_ID, row));
        }
    return -1;
}

// The first row with the id decides: its permission bits must admit the character's type and a
// needed item must be in the bag. An id not in the table is refused.
bool CCharMgr::CanUseEmoticon(CChar* character, uint32_t id) const {
    if (!character) return false;
    for (int row = 0; row < m_emoticons.GetRowCount(); ++row) {
        if (m_emoticons.GetInt(EMO_COL_ID, row) != id) continue;
        const uint32_t permissions = m_emoticons.GetInt(EMO_COL_PERMISSIONS, row);
        const int32_t type = GetCharTypeIndex(character->GetResourceId());
        // Bit 0 admits everyone and bit type + 1 a single type: type 2 needs bit 3, the value 8. A
        // character whose type index is negative passes through bit 0 alone.
        const bool allowed = (permissions & 1u) || (type >= 0 && ((permissions >> (type + 1)) & 1u));
        if (!allowed) return false;
        // The item it needs must be in the bag (worn ones do not count).
        const uint32_t item = m_emoticons.GetInt(EMO_COL_ITEM, row);
        if (item == 0 || item == NO_ITEM) return true;
        CCharData* data = character->GetData();
        // Without data or a container the item cannot be found, so the emoticon is refused.
        CSlotObjectMgr* bag = data ? data->Container() : nullptr;
        return bag && bag->FindByItemId(item);
    }
    return false;
}

// Writes the layout that HandleServerUpdate reads for code 100: 11 bytes with the target alone, 15
// with the other pair before it.
std::vector<uint8_t> WriteMoveOrder(const CCharMoveOrder& order) {
    CMessageWriter message(100);
    // A pair of (0, 0) counts as not given and is left out, so the message has mode 1; one value
    // other than 0 is enough for mode 2.
    const bool withStart = order.m_a != 0 || order.m_b != 0;
    message.PutDword(order.m_charId).PutByte(order.m_run).PutByte(order.m_speed).PutByte(withStart ? 2 : 1);
    if (withStart) message.PutWord(uint16_t(order.m_a)).PutWord(uint16_t(order.m_b));
    return message.PutWord(uint16_t(order.m_tileX)).PutWord(uint16_t(order.m_tileY)).Take();
}
