#include "effects/classes/effect_moves.h"

#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "core/util.h"
#include "effects/base/effect_player.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

// Player kinds (type index) that strike with their weapon raised.
constexpr int32_t WEAPON_STRIKE_TYPE_A = 3;
constexpr int32_t WEAPON_STRIKE_TYPE_B = 7;
constexpr uint8_t WEAPON_STRIKE_MOTION = 4;
constexpr uint8_t HAND_STRIKE_MOTION = 11;
constexpr int32_t OFF_SCREEN_LIGHT = -999;

}  // namespace

void FaceCharTo(CChar* caster, CChar* target) {
    if (CCharAction* action = caster ? caster->GetAction() : nullptr; action && target)
        action->FaceToChar(target);
}

void FaceCellOf(CChar* caster, int32_t cellX, int32_t cellY) {
    if (CCharAction* action = caster ? caster->GetAction() : nullptr) action->FaceTo(cellX, cellY);
}

void PlayAtMapPoint(std::unique_ptr<CAniObject> object, int32_t x, int32_t y, int32_t height) {
    if (object && g_pAniPlayMgr) g_pAniPlayMgr->AddAtMapPosition(object.release(), x, y, height, 1, 1, 1, 0);
}

void PlayOnCharacter(std::unique_ptr<CAniObject> object, CChar* character) {
    if (!object || !character || !g_pAniPlayMgr) return;
    AttachPlayEntryToChar(character, g_pAniPlayMgr->AddOnChar(object.release(), character, 0, 0, 1, 1, 1, 0));
}

void QueueForDrawing(CAniObject* object) {
    if (object && g_pRenderQueue) g_pRenderQueue->AddObject(object);
}

void DrawUnlessFinished(CAniObject* object) {
    if (object && !object->m_stopped) object->Draw();
}

int32_t AddEffectLight(int32_t radius) {
    return g_pDarknessOverlay ? g_pDarknessOverlay->AddLight(OFF_SCREEN_LIGHT, OFF_SCREEN_LIGHT, radius, 0)
                              : -1;
}

void MoveLightTo(int32_t light, const CAniObject* object) {
    if (g_pDarknessOverlay && object && light >= 0)
        g_pDarknessOverlay->SetLightPosition(light, object->m_screenX, object->m_screenY);
}

void RemoveEffectLight(int32_t& light) {
    if (g_pDarknessOverlay && light >= 0) g_pDarknessOverlay->RemoveLight(&light);
    light = -1;
}

bool CasterHitFrame(CEffectPlayer& effect, CChar* caster) {
    return effect.ConsumeHitFlag2(caster) || effect.ConsumeHitFlag(caster);
}

uint8_t RandomDirectionOf3() {
    static const uint8_t kDirections[3] = {2, 0, 14};
    return kDirections[std::rand() % 3];
}

uint8_t RandomDirectionOf5() {
    static const uint8_t kDirections[5] = {2, 0, 14, 12, 10};
    return kDirections[std::rand() % 5];
}

void PlayWeaponStrikeMotion(CChar* caster) {
    if (!caster) return;
    const int32_t type = GetCharTypeIndex(caster->m_resourceId);
    const bool weapon = type == WEAPON_STRIKE_TYPE_A || type == WEAPON_STRIKE_TYPE_B;
    if (weapon)
        if (CCharData* data = caster->GetData()) data->NotifyEquippedItem(1);
    PlayCasterMotion(caster, weapon ? WEAPON_STRIKE_MOTION : HAND_STRIKE_MOTION);
}

void EndWeaponStrike(CChar* caster) {
    if (CCharData* data = caster ? caster->GetData() : nullptr) data->NotifyEquippedItem(0);
}

uint32_t TakeSteps(uint32_t& stepTime) {
    const uint32_t now = plat::timeGetTime();
    const uint32_t elapsed = now - stepTime;
    stepTime = now - elapsed % 33;
    return uint32_t(float(elapsed) * 0.030303031f);
}

StepResult StepToward(float px, float py, float gx, float gy, float speed) {
    const double angle = double(GetAngle(px, py, gx, gy)) * 0.01745328888888889;
    StepResult r;
    r.x = px + float(std::cos(angle)) * speed;
    r.y = py + float(std::sin(angle)) * speed;
    r.arrived = GetDistance(px, py, gx, gy) < GetDistance(px, py, r.x, r.y);
    return r;
}
