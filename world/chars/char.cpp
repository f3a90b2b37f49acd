/*
 * Carries a character from clearing and set-up through its frame updates to its release. Setup
 * builds the animated object first and the controller last; data and action are reached through
 * that controller, so both look-ups give null while there is none. UpdateFrame runs the
 * controller, then the animation, and after them what depends on their result: speech, sign hover,
 * visibility, effects and emote. Signs and the countdown fade have drawing steps of their own,
 * DrawSign and StepFade. The static change counters tell the character manager when its indexes no
 * longer hold.
 */
#include "world/chars/char.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "core/message.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "platform/clock.h"
#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"
#include "world/chars/hud_windows.h"

namespace {

constexpr uint32_t STATUS_TRANSLUCENT = 1;

// A draw-offset component halves; below 1.0 in size it becomes 0.
float DecayOffset(float v) {
    if (v == 0.0f) return 0.0f;
    // An offset of 5 goes 2.5, 1.25, 0.625 and then 0. Without this cut, halving would leave tiny
    // remainders and UpdateFrame would go on placing the sprite for many more frames.
    if (std::fabs(v) < 1.0f) return 0.0f;
    return v * 0.5f;
}

// An event or a field script has the field to itself: no sign is shown, nor
// pointed at where it stood.
bool SignsAway() {
    IAniEvents* events = GetAniEvents();
    return events && (events->IsVisualEventRunning() || events->IsFieldScriptRunning());
}

}  // namespace

CChar::CChar() {
    // Made here and not in Create, so the list lasts until Release. It stays null without an
    // effects service, which its users test for.
    if (ICharEffects* effects = GetCharEffects()) m_pEffects = effects->MakeEffectList(this);
    CChar::Create();
}

CChar::~CChar() {
    CChar::Release();
    m_pEffects.reset();
    m_pController.reset();
}

bool CChar::Create() {
    CDrawObject::Create();
    ++s_idChanges;  // the id is cleared
    m_localPlayer = 0;
    m_x = m_y = m_z = 0;
    m_cellX = m_cellY = 0;
    m_direction = 4;
    m_drawOffset[0] = m_drawOffset[1] = m_drawOffset[2] = 0.0f;
    m_counter = 1;
    m_lightId = NO_LIGHT;
    m_bodySize = 1.5f;
    m_info[0] = m_info2[0] = m_signText[0] = 0;
    m_resourceValue = -1;
    m_signHover = m_alwaysVisible = m_lookOnly = m_reportFlag = m_attackable = 0;
    m_clubName[0] = m_clubTitle[0] = 0;
    m_emoteTimeLeft = 0;
    m_pEmote.reset();
    m_pAttached = nullptr;
    m_attachedFlag = 0;
    m_fadeOn = 0;
    m_fadeLength = CHAR_FADE_MS;
    m_lastSeconds = -1;
    return true;
}

bool CChar::Release() {
    LeaveStandingCell();
    // The action is reached through the controller, so it must be released before m_pController is
    // reset below.
    if (CCharAction* action = GetAction()) action->Release();
    if (m_lightId != NO_LIGHT && g_pDarknessOverlay) g_pDarknessOverlay->RemoveLight(&m_lightId);
    // Cleared even when no overlay exists, so a second Release, such as the destructor's, does not
    // remove the light again.
    m_lightId = NO_LIGHT;
    DestroyHudWindows();
    // Played animations may still name this character as their owner, so they are detached before
    // it goes.
    if (g_pAniPlayMgr) g_pAniPlayMgr->DetachOwner(this);
    m_pController.reset();
    m_pRing.reset();
    m_pEffects.reset();
    m_pEmote.reset();
    m_drawList.clear();
    return CDrawObject::Release();
}

void CChar::Reset() {
    CDrawObject::Reset();
    ++s_idChanges;  // the id is cleared
}

int32_t CChar::GetX() {
    return m_pAniObject ? m_pAniObject->GetX() : 0;
}

int32_t CChar::GetY() {
    return m_pAniObject ? m_pAniObject->GetY() - m_pAniObject->m_screenZ : 0;
}

CCharData* CChar::GetData() const {
    return m_pController ? m_pController->Data() : nullptr;
}

CCharAction* CChar::GetAction() const {
    return m_pController ? m_pController->Action() : nullptr;
}

const CDataTable* CChar::ResourceTable() const {
    return g_pCharResourceMgr ? g_pCharResourceMgr->GetTable(m_typeCode) : nullptr;
}

// A result of 0 or more also proves that ResourceTable() is not null. ResourceInt, ResourceSigned
// and the actor kinds use the table on that ground without testing it again.
int32_t CChar::ValidRow() const {
    const CDataTable* table = ResourceTable();
    return table && m_resourceRow >= 0 && m_resourceRow < table->GetRowCount() ? m_resourceRow : -1;
}

uint32_t CChar::ResourceInt(int column, uint32_t defaultValue) const {
    const int32_t row = ValidRow();
    return row < 0 ? defaultValue : ResourceTable()->GetInt(column, row);
}

int32_t CChar::ResourceSigned(int column, int32_t defaultValue) const {
    const int32_t row = ValidRow();
    return row < 0 ? defaultValue : ResourceTable()->GetSignedInt(column, row);
}

bool CChar::CreateController() {
    m_pController = std::make_unique<CCharController>(this, true);
    return m_pController->Create();
}

const char* CChar::GetInfo(const void*) {
    return m_info;
}

bool CChar::SetupCommon(uint32_t resourceId, CMap* map, uint32_t objectId, uint32_t creationArg,
                        int32_t animationId, uint16_t kindIndex) {
    uint32_t animation = uint32_t(animationId);
    // -1 asks for the resource's own animation of the given kind, or 0 without a resource manager.
    // Any other value is used as it is.
    if (animationId == -1)
        animation = g_pCharResourceMgr ? g_pCharResourceMgr->GetResourceNumber(resourceId, kindIndex) : 0;
    m_pMap = map;
    SetResourceId(resourceId);
    // The type code is kept across CreateWithAni and put back, since GetKind and the table
    // look-ups depend on it.
    const uint16_t kind = m_typeCode;
    // On failure the rest is skipped, because the lines below use m_pAniObject without a test.
    if (!CreateWithAni(kind, resourceId, animation, false)) return false;
    m_typeCode = kind;
    m_pAniObject->SetMotion(0);
    m_localPlayer = 0;
    SetDirection(0);
    SetPosition(0, 0, 0);
    m_pAniObject->Stop();
    m_pAniObject->SetUnderlay(true);
    SetCharId(objectId);
    m_creationArg = creationArg;
    m_pAniObject->SetOwner(this);
    // Last, so the controller is made for a character that already has its animation, map,
    // position and id.
    return CreateController();
}

bool CChar::Setup(uint32_t resourceId, CMap* map, uint32_t objectId, uint32_t creationArg,
                  int32_t animationId) {
    if (!SetupCommon(resourceId, map, objectId, creationArg, animationId, CHAR_KIND_PLAYER)) return false;
    // Looked up from the resource even when the caller chose another animation, so the two numbers
    // can differ.
    m_resourceValue = g_pCharResourceMgr
                          ? int32_t(g_pCharResourceMgr->GetResourceNumber(resourceId, CHAR_KIND_PLAYER))
                          : -1;
    return true;
}

void CChar::UpdateFrame(uint32_t elapsedMs, bool signSuppressed) {
    if (m_pController && m_pController->IsUpdateOn()) m_pController->UpdateController(elapsedMs);
    if (m_pAniObject) {
        m_pAniObject->Update();
        // Its afterimage trail: a capture while it is on, the old ones dropped.
        m_pAniObject->UpdateTrail();
    }
    // Directions run from 0 to 15, and anything above falls back to 0 before the emote below takes
    // it.
    if (m_direction > 15) m_direction = 0;

    // Placed after the controller and the animation have moved, so the bubble uses this frame's
    // position.
    PlaceSpeech();

    ICharSignView* sign = m_signText[0] && !signSuppressed && !SignsAway() ? SignView() : nullptr;
    if (sign && sign->UpdateHover()) {
        // m_signHover still holds the last frame's state here, so the request goes out once when
        // the hover begins and not on each frame it lasts.
        if (!m_signHover && GetType() == 0) CharRequests().SendChatCommand(2, m_kindId);
        m_signHover = 1;
    } else {
        // A sign left unlooked at keeps no hover from an earlier frame: a
        // press where it stood is not its own.
        if (!sign)
            if (ICharSignView* unlooked = SignView()) unlooked->ClearHover();
        m_signHover = 0;
    }

    if (m_attachedFlag && m_pAttached) m_pAttached->Update();

    // Status 1: translucent, or hidden from everyone but the detecting user.
    CCharData* data = GetData();
    bool translucent = false;
    if (data && m_pAniObject) {
        if (!CheckCharStatus(data->m_status, STATUS_TRANSLUCENT)) {
            m_pAniObject->m_hidden = 0;
        } else if (g_pCharMgr && g_pCharMgr->GetPlayer() == this) {
            translucent = true;
        } else {
            CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
            CCharData* playerData = player ? player->GetData() : nullptr;
            // With a detect distance of 5, a character 3 and 4 tiles away is at exactly 5 and is
            // seen; at 4 and 4 it is about 5.66 away and hidden. It also stays hidden when the
            // player has no data or m_attachedFlag is set.
            bool seen = false;
            if (playerData && !m_attachedFlag) {
                const double dx = double(player->m_cellX - m_cellX), dy = double(player->m_cellY - m_cellY);
                seen = std::sqrt(dx * dx + dy * dy) <= double(playerData->m_detectDistance);
            }
            m_pAniObject->m_hidden = seen ? 0 : 1;
            translucent = seen;
        }
        m_pAniObject->SetFadeFlags(translucent ? 1 : 0, 255);
    }

    // The sprite slides home as the draw offset halves.
    if (m_drawOffset[0] != 0.0f || m_drawOffset[1] != 0.0f || m_drawOffset[2] != 0.0f) {
        for (float& v : m_drawOffset) v = DecayOffset(v);
        PlaceSprite();
    }

    if (m_pEffects) {
        // The effects follow the sprite's translucency; without data or an animated object the
        // flag is still false.
        m_pEffects->SetTranslucent(translucent);
        m_pEffects->Update();
    }

    if (m_pEmote) {
        // Tested before subtracting because the time is unsigned: 10 ms left and 16 ms passed
        // would wrap to a huge number. The return below leaves the whole method, so a step added
        // after this block would be missed on that frame.
        if (m_emoteTimeLeft <= elapsedMs) {
            m_pEmote.reset();
            m_emoteTimeLeft = 0;
            return;
        }
        m_emoteTimeLeft -= elapsedMs;
        m_pEmote->SetDirection(m_direction);
        m_pEmote->Update();
    }
}

void CChar::PlaceSpeech() {
    CCharAction* action = GetAction();
    CBaseWindow* speech = action ? action->SpeechWindow() : nullptr;
    if (speech && speech->IsDrawOn() && m_pAniObject)
        speech->SetPosition(m_pAniObject->GetX(), m_pAniObject->GetY() - m_pAniObject->GetHeight());
}

void CChar::ShowEmote(uint32_t animationId, uint8_t motion, uint32_t durationMs) {
    auto emote = std::make_unique<CAniObject>();
    if (!emote->SetAnimation(animationId)) {
        // A new emote that cannot be loaded also ends the one now showing.
        m_pEmote.reset();
        m_emoteTimeLeft = 0;
        return;
    }
    emote->SetMotion(motion);
    emote->SetDirection(m_direction);
    emote->Play(false);
    m_pEmote = std::move(emote);
    m_emoteTimeLeft = durationMs;
}

void CChar::SetSignText(const char* text) {
    // A null text empties the sign, which stops both its drawing and its hover test. The view is
    // updated at once if it exists; otherwise DrawSign hands it the text later.
    CopyRecordText(m_signText, text ? text : "");
    if (ICharSignView* sign = SignView()) {
        sign->SetOwner(this);
        sign->SetSign(SignId(), m_signText, m_signHover != 0);
    }
}

ICharSignView* CChar::SignView() {
    CCharAction* action = GetAction();
    return action ? action->SignView() : nullptr;
}

uint32_t CChar::SignId() const {
    // An NPC's own sign carries its resource id; a player's none.
    return GetKind() == CHAR_KIND_NPC ? m_resourceId : 0;
}

void CChar::DrawSign() {
    ICharSignView* sign = m_signText[0] ? SignView() : nullptr;
    if (!sign || !m_pAniObject || SignsAway()) return;
    // GetAction() cannot be null here, because the sign view was reached through it.
    CBaseWindow* window = GetAction()->SignWindow();
    window->SetPosition(m_pAniObject->GetX(), m_pAniObject->GetY() - m_pAniObject->GetHeight());
    sign->SetOwner(this);
    // A sign under the pointer shows its whole text, above its neighbours.
    sign->SetSign(SignId(), m_signText, m_signHover != 0);
    sign->SetSignKind(m_signKind);
    sign->SetLayer(m_signHover ? 13 : 12);
    if (g_pRenderQueue) g_pRenderQueue->AddObject(window);
}

uint8_t CChar::OwnLeaderMark() {
    CCharData* data = GetData();
    // Party records are matched by the shown name, so a name absent from the list gives 0.
    const CTeamMember* record = data ? data->Party().FindMember(GetInfo(nullptr)) : nullptr;
    return record ? record->m_leader : 0;
}

uint8_t CChar::OwnStateInUserParty() {
    CChar* user = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    CCharData* data = user ? user->GetData() : nullptr;
    const CTeamMember* record = data ? data->Party().FindMember(GetInfo(nullptr)) : nullptr;
    return record ? record->m_state : 0;
}

void CChar::CopyText(char (&out)[CHAR_TEXT_SIZE], const char* text) {
    CopyRecordText(out, text ? text : "");
}

void CChar::StartFade(uint32_t seconds) {
    if (m_fadeOn) return;
    m_fadeOn = 1;
    // The start is set so that the fade ends after the given seconds. For 10 s it lies 50,000 ms
    // in the past, so the opacity begins near 0.17 and reaches 0 ten seconds later.
    m_fadeStart = plat::timeGetTime() + seconds * 1000u - m_fadeLength;
    // -1 equals no second of a running countdown, so the first StepFade reports its number.
    m_lastSeconds = -1;
}

void CChar::StopFade() {
    if (!m_fadeOn) return;
    m_fadeOn = 0;
    if (m_pAniObject) m_pAniObject->m_alpha = 255;
}

float CChar::GetFadeOpacity() const {
    if (!m_fadeOn) return 1.0f;
    // Subtracting unsigned and reading the result as signed survives a clock wrap. It also gives a
    // negative time for a start in the future, as with more than 60 s, which the clamp turns into
    // full opacity.
    const int64_t passed = int64_t(int32_t(plat::timeGetTime() - m_fadeStart));
    const float opacity = 1.0f - float(passed) / float(m_fadeLength);
    return std::clamp(opacity, 0.0f, 1.0f);
}

int32_t CChar::GetFadeSeconds() const {
    if (!m_fadeOn) return -1;
    const int64_t left = int64_t(int32_t(m_fadeStart + m_fadeLength - plat::timeGetTime()));
    // Whole seconds are cut, not rounded: 9,999 ms left gives 9. After the end it stays 0, while
    // -1 means no fade.
    return left < 0 ? 0 : int32_t(left / 1000);
}

void CChar::StepFade() {
    if (!m_pAniObject) return;
    if ((m_typeCode == CHAR_KIND_PLAYER || m_typeCode == CHAR_KIND_MONSTER) && m_fadeOn) {
        // The opacity becomes an alpha of 0 to 255, cut to a whole number: 0.5 gives 127.
        m_pAniObject->m_alpha = uint16_t(GetFadeOpacity() * 255.0f);
        const int32_t seconds = GetFadeSeconds();
        if (seconds != m_lastSeconds) {
            m_lastSeconds = seconds;
            if (CCharAction* action = GetAction()) action->Countdown(uint32_t(seconds));
        }
    } else if (m_pAniObject->m_alpha < 255) {
        // Without a running fade, or for NPCs and pets, a lowered alpha returns to full.
        m_pAniObject->m_alpha = 255;
    }
}
