// Skills whose missile flies from the caster to the first target and hits
// every target on arrival, each class its row of speed, light, ribbon and
// trail values.
#pragma once
#include <cstdint>

#include "effects/base/missile_effect.h"

class CEffectFactory;

// Rows 48, 61, 62, 65-68, 70-72, 82 and 84.
void RegisterMissileRowEffects(CEffectFactory& factory);

// The values of a missile class.
struct MissileRow {
    uint8_t castingMotion = 4;
    float speed = 0.0f;
    float acceleration = 0.0f;
    uint8_t lightRadius = 0;  // 0: no light
    uint8_t marksTiles = 0;
    uint8_t particleTrail = 0;
    uint8_t red = 0, green = 0, blue = 0;
    uint32_t sampleInterval = 0, jitter = 0, lifetime = 0;
    int32_t halfWidth = 0, endHalfWidth = 0;
    uint16_t trailAni = 0;  // 0: no trail pieces nor impact
    uint8_t trailMotion = 0, trailDirection = 0;
    uint16_t trailInterval = 0;
    uint16_t ani = 0;  // the missile
    uint8_t motion = 0, direction = 2, layer = 6;
    uint8_t queued = 1;  // drawn through the render queue while flying
};

class CMissileRowEffect : public CMissileEffect {
public:
    explicit CMissileRowEffect(const MissileRow& row);
    bool Draw() override;
    // Makes the missile of the row when there is none, then the light and
    // ribbon; nothing when the missile exists.
    bool AttachLight() override;

protected:
    const MissileRow& m_row;
};

// Id 48: the missile is drawn with the caster, behind or in front of it.
class CEffect48 : public CMissileRowEffect {
public:
    CEffect48();
    ~CEffect48() override;
    bool AttachLight() override;
    // Takes the missile out of the caster's draw list.
    virtual void DetachMissile();
};

class CEffect61 : public CMissileRowEffect {
public:
    CEffect61();
};
class CEffect62 : public CMissileRowEffect {
public:
    CEffect62();
};
class CEffect65 : public CMissileRowEffect {
public:
    CEffect65();
};
class CEffect66 : public CMissileRowEffect {
public:
    CEffect66();
};
// Id 67: its own impact at the target.
class CEffect67 : public CMissileRowEffect {
public:
    CEffect67();
    bool OnArrive() override;
};
class CEffect68 : public CMissileRowEffect {
public:
    CEffect68();
};
class CEffect70 : public CMissileRowEffect {
public:
    CEffect70();
};
class CEffect71 : public CMissileRowEffect {
public:
    CEffect71();
};
// Id 72: its impact at half the target's height, behind or in front.
class CEffect72 : public CMissileRowEffect {
public:
    CEffect72();
    bool OnArrive() override;
};
// Id 82: id 71 with casting motion 4.
class CEffect82 : public CEffect71 {
public:
    CEffect82();
};
class CEffect84 : public CMissileRowEffect {
public:
    CEffect84();
};
