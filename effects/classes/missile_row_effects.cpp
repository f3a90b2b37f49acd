/*
 * Flies single missiles whose look and behaviour come from constant rows, while the flight itself
 * stays in the base class. The constructor copies a row into the base's settings, and the effect
 * keeps a reference to the row for the values needed later, when AttachLight makes the missile
 * object. Two classes replace the arrival step to play their own impact before hitting the
 * targets. Another hangs its missile in the caster's draw list and must take it out again before
 * the missile is destroyed. The registration function ties each class to its id in the factory.
 */
#include "effects/classes/missile_row_effects.h"

#include "anim/ani_object.h"
#include "effects/base/effect_player_mgr.h"
#include "world/chars/char.h"

namespace {

constexpr uint32_t LAYER_BEHIND = 4;
constexpr uint32_t LAYER_FRONT = 6;

// Designated initialisers must follow the field order of MissileRow, and a field left out takes
// its default from there: castingMotion 4, direction 2, layer 6, queued 1. In this row queued is 0
// because CEffect48 shows the missile through the caster's draw list, and layer 5 is only
// provisional: CEffect48::AttachLight overwrites it with 4 or 6.
constexpr MissileRow ROW_48{.speed = 10,
                            .acceleration = 1,
                            .lightRadius = 1,
                            .marksTiles = 1,
                            .particleTrail = 1,
                            .red = 255,
                            .green = 255,
                            .blue = 255,
                            .sampleInterval = 20,
                            .lifetime = 100,
                            .halfWidth = 8,
                            .endHalfWidth = 2,
                            .ani = 556,
                            .layer = 5,
                            .queued = 0};
// Green and blue are left at 0, so the ribbon colour is (192, 0, 0). The omitted lightRadius also
// stays 0, which turns the light off.
constexpr MissileRow ROW_61{.speed = 15,
                            .marksTiles = 1,
                            .particleTrail = 1,
                            .red = 192,
                            .sampleInterval = 50,
                            .lifetime = 100,
                            .halfWidth = 3,
                            .endHalfWidth = 2,
                            .ani = 327};
constexpr MissileRow ROW_62{.speed = 14,
                            .lightRadius = 2,
                            .marksTiles = 1,
                            .particleTrail = 1,
                            .red = 255,
                            .green = 255,
                            .blue = 255,
                            .sampleInterval = 10,
                            .lifetime = 100,
                            .halfWidth = 5,
                            .endHalfWidth = 4,
                            .ani = 706};
constexpr MissileRow ROW_65{.castingMotion = 5,
                            .speed = 20,
                            .marksTiles = 1,
                            .particleTrail = 1,
                            .red = 255,
                            .green = 255,
                            .blue = 255,
                            .sampleInterval = 25,
                            .jitter = 5,
                            .lifetime = 200,
                            .halfWidth = 4,
                            .endHalfWidth = 3,
                            .ani = 1573,
                            .motion = 12};
constexpr MissileRow ROW_66{.speed = 15,
                            .acceleration = 2,
                            .marksTiles = 1,
                            .particleTrail = 1,
                            .red = 128,
                            .green = 64,
                            .sampleInterval = 25,
                            .lifetime = 50,
                            .halfWidth = 4,
                            .endHalfWidth = 2,
                            .ani = 960};
constexpr MissileRow ROW_67{.speed = 25,
                            .lightRadius = 1,
                            .particleTrail = 1,
                            .red = 255,
                            .sampleInterval = 10,
                            .lifetime = 50,
                            .halfWidth = 3,
                            .endHalfWidth = 1,
                            .ani = 968};
// Rows 68, 70 and 71 leave trail pieces instead of a particle ribbon: a non-zero trailAni switches
// m_trailAndImpact on, while particleTrail stays 0. With queued at 0, Draw does not submit their
// missile.
constexpr MissileRow ROW_68{.speed = 18,
                            .acceleration = 1,
                            .trailAni = 1170,
                            .trailMotion = 5,
                            .trailDirection = 2,
                            .trailInterval = 100,
                            .ani = 1170,
                            .queued = 0};
constexpr MissileRow ROW_70{.castingMotion = 5,
                            .speed = 10,
                            .acceleration = 0.5f,
                            .trailAni = 1198,
                            .trailMotion = 6,
                            .trailDirection = 2,
                            .trailInterval = 75,
                            .ani = 1198,
                            .queued = 0};
constexpr MissileRow ROW_71{.castingMotion = 5,
                            .speed = 5,
                            .acceleration = 1,
                            .trailAni = 726,
                            .trailMotion = 0,
                            .trailDirection = 2,
                            .trailInterval = 80,
                            .ani = 726,
                            .motion = 1,
                            .queued = 0};
// The ribbon colour is (0, 0, 0), as no channel is set. trailAni stays 0, so m_trailAndImpact is
// off and CEffect72::OnArrive supplies the impact; row 67 works the same way.
constexpr MissileRow ROW_72{.speed = 10,
                            .acceleration = 2,
                            .lightRadius = 1,
                            .particleTrail = 1,
                            .sampleInterval = 80,
                            .jitter = 100,
                            .lifetime = 80,
                            .halfWidth = 10,
                            .endHalfWidth = 8,
                            .ani = 1244,
                            .motion = 7};
constexpr MissileRow ROW_84{.speed = 14,
                            .acceleration = 1,
                            .lightRadius = 2,
                            .marksTiles = 1,
                            .particleTrail = 1,
                            .red = 192,
                            .sampleInterval = 10,
                            .jitter = 5,
                            .lifetime = 50,
                            .halfWidth = 2,
                            .endHalfWidth = 1,
                            .ani = 2488,
                            .motion = 11};

// The layer of something between caster and target: behind when the
// caster's (x - y) is below the target's.
uint32_t LayerFor(const CChar* caster, const CChar* target) {
    // Equal differences give the front layer. A caster at (100, 40) and a target at (200, 50)
    // compare 60 with 150 and give layer 4; with the places swapped the result is 6.
    return caster->m_x - caster->m_y < target->m_x - target->m_y ? LAYER_BEHIND : LAYER_FRONT;
}

}  // namespace

// The row is kept by reference, not copied, so it must outlive the effect. The constants above do,
// having static storage; a temporary row passed here would leave m_row dangling.
CMissileRowEffect::CMissileRowEffect(const MissileRow& row) : m_row(row) {
    m_castingMotion = row.castingMotion;
    m_speed = row.speed;
    m_acceleration = row.acceleration;
    // A radius of 0 doubles as the off switch, so a row needs no separate flag for its light.
    m_usesLight = row.lightRadius != 0;
    m_lightRadius = row.lightRadius;
    m_marksTiles = row.marksTiles;
    m_particleTrail = row.particleTrail;
    m_particleRed = row.red;
    m_particleGreen = row.green;
    m_particleBlue = row.blue;
    m_particleSampleInterval = row.sampleInterval;
    m_particleJitter = row.jitter;
    m_particleLifetime = row.lifetime;
    m_particleHalfWidth = row.halfWidth;
    m_particleEndHalfWidth = row.endHalfWidth;
    // One value switches both the trail pieces and the impact: a row cannot have one without the
    // other through these settings.
    m_trailAndImpact = row.trailAni != 0;
    m_trailAni = row.trailAni;
    m_trailMotion = row.trailMotion;
    m_trailDirection = row.trailDirection;
    m_trailInterval = row.trailInterval;
}

bool CMissileRowEffect::Draw() {
    // For a row that is not queued, true is returned with nothing drawn, so the missile must be
    // shown some other way or not at all.
    return m_row.queued ? DrawMissile() : true;
}

bool CMissileRowEffect::AttachLight() {
    if (m_pMissile) return true;
    m_pMissile = CreateAniObject(m_row.ani, m_row.motion, m_row.direction, 1, 1, m_row.layer);
    // The base call comes after the missile is stored, so that m_pMissile is already set when the
    // base does its part.
    return CMissileEffect::AttachLight();
}

CEffect48::CEffect48() : CMissileRowEffect(ROW_48) {}

CEffect48::~CEffect48() {
    // The caster's list was given a raw pointer, so the missile has to leave it before m_pMissile
    // is destroyed along with the base part. The qualified name states which version runs: inside
    // a destructor, overrides in derived classes are no longer reached.
    CEffect48::DetachMissile();
}

void CEffect48::DetachMissile() {
    // The caster is looked up again by id because it may have gone since the missile was attached;
    // then there is no list left to clean. The missile stays owned by m_pMissile, so a later
    // AttachLight will not make a second one.
    if (CChar* caster = CasterById(); caster && m_pMissile) caster->RemoveDrawObject(m_pMissile.get());
}

bool CEffect48::AttachLight() {
    if (m_pMissile) return true;
    CChar* caster = CasterById();
    CChar* target = TargetAt(0);
    // Both characters are needed, the caster for its draw list and the target for the layer.
    // Without either the effect ends before a missile is made.
    if (!caster || !target) {
        End();
        return true;
    }
    m_pMissile = CreateAniObject(m_row.ani, m_row.motion, m_row.direction, 1, 1, m_row.layer);
    // The layer is chosen once, from where the two stand at this moment, and is not updated here
    // if they move during the flight.
    m_pMissile->m_layer = int32_t(LayerFor(caster, target));
    // Only the bare pointer is handed over; ownership stays with the effect, which is why the
    // destructor detaches.
    caster->AddDrawObject(m_pMissile.get());
    return CMissileEffect::AttachLight();
}

CEffect67::CEffect67() : CMissileRowEffect(ROW_67) {}

bool CEffect67::OnArrive() {
    CChar* target = TargetAt(0);
    // Without a first target there is no place for the impact, so the effect ends without reaching
    // HitAllTargets.
    if (!target) {
        End();
        return true;
    }
    // The impact reuses animation 968 of the row and lies at the target's present position with
    // height 0, in the front layer wherever the caster stands.
    PlayAtMapPoint(CreateAniObject(968, 0, 0, 1, 0, LAYER_FRONT), target->m_x, target->m_y, 0);
    return HitAllTargets(true);
}

CEffect72::CEffect72() : CMissileRowEffect(ROW_72) {}

bool CEffect72::OnArrive() {
    CChar* caster = CasterById();
    CChar* target = TargetAt(0);
    // The caster is needed as well here, because the impact's layer is chosen by comparing the two
    // positions.
    if (!caster || !target) {
        End();
        return true;
    }
    // The target may have no animation object; the impact then plays at height 0. With a body 90
    // high it plays at 45.
    CAniObject* body = target->GetAniObject();
    PlayAtMapPoint(CreateAniObject(1244, 8, 2, 1, 0, LayerFor(caster, target)), target->m_x, target->m_y,
                   body ? body->GetHeight() / 2 : 0);
    return HitAllTargets(true);
}

CEffect61::CEffect61() : CMissileRowEffect(ROW_61) {}
CEffect62::CEffect62() : CMissileRowEffect(ROW_62) {}
CEffect65::CEffect65() : CMissileRowEffect(ROW_65) {}
CEffect66::CEffect66() : CMissileRowEffect(ROW_66) {}
CEffect68::CEffect68() : CMissileRowEffect(ROW_68) {}
CEffect70::CEffect70() : CMissileRowEffect(ROW_70) {}
CEffect71::CEffect71() : CMissileRowEffect(ROW_71) {}
CEffect84::CEffect84() : CMissileRowEffect(ROW_84) {}

CEffect82::CEffect82() {
    // This runs after the CEffect71 constructor and replaces the 5 it copied from ROW_71. The
    // shared row still says 5, so code that needs the casting motion of this class must read
    // m_castingMotion, not m_row.
    m_castingMotion = 4;
}

// An id without an entry here cannot be made from these classes through the factory, so a new row
// needs its class and its line below.
void RegisterMissileRowEffects(CEffectFactory& factory) {
    factory.Set(48, CEffectFactory::MakeOf<CEffect48>);
    factory.Set(61, CEffectFactory::MakeOf<CEffect61>);
    factory.Set(62, CEffectFactory::MakeOf<CEffect62>);
    factory.Set(65, CEffectFactory::MakeOf<CEffect65>);
    factory.Set(66, CEffectFactory::MakeOf<CEffect66>);
    factory.Set(67, CEffectFactory::MakeOf<CEffect67>);
    factory.Set(68, CEffectFactory::MakeOf<CEffect68>);
    factory.Set(70, CEffectFactory::MakeOf<CEffect70>);
    factory.Set(71, CEffectFactory::MakeOf<CEffect71>);
    factory.Set(72, CEffectFactory::MakeOf<CEffect72>);
    factory.Set(82, CEffectFactory::MakeOf<CEffect82>);
    factory.Set(84, CEffectFactory::MakeOf<CEffect84>);
}
