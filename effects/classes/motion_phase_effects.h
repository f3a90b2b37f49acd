// Effects run by the caster's motion with at most one animation of their
// own: a motion whose hit frames land the hits one after another, a count
// of hits shown on the first target, and small phase machines (a slash by
// the skill level, rounds of three hits, a two-stage strike, a random
// flurry, a charge and release, a barrage on a cell).
#pragma once
#include <cstdint>
#include <memory>

#include "effects/base/caster_hit_ani_effect.h"
#include "effects/base/effect_player.h"
#include "effects/classes/char_attached_effects.h"

class CAniObject;
class CEffectFactory;

// Rows 18, 55-57, 91-93, 107, 155, 158 and 160-162.
void RegisterMotionPhaseEffects(CEffectFactory& factory);

// Animations these effects show.
inline constexpr uint32_t HIT_COUNT_ANI = 729;
inline constexpr uint32_t LEVEL_SLASH_ANI = 3196;
inline constexpr uint32_t TRIPLE_ROUND_ANI = 3789;
inline constexpr uint32_t MULTI_HIT_ANI = 789;
inline constexpr uint32_t TWO_STAGE_ANI = 1138;
inline constexpr uint32_t RANDOM_FLURRY_ANI = 1224;
inline constexpr uint32_t CHARGE_RELEASE_ANI = 1226;
inline constexpr uint32_t CELL_BARRAGE_ANI = 1222;
// The charge's release sounds: one for hit kind 3, one for the others.
inline constexpr uint32_t CHARGE_SOUND_KIND3 = 504;
inline constexpr uint32_t CHARGE_SOUND = 505;

// Ids 55, 56, 57, 91 and 92: one motion; each of its hit frames lands the
// next entry of the hit list.
class CCasterMotionEffect4 : public CCasterMotionEffect {
public:
    CCasterMotionEffect4() { SetCasterMotion(4); }
};
class CCasterMotionEffect5 : public CCasterMotionEffect4 {
public:
    CCasterMotionEffect5() { SetCasterMotion(5); }
};
class CCasterMotionEffect6 : public CCasterMotionEffect4 {
public:
    CCasterMotionEffect6() { SetCasterMotion(6); }
};
class CCasterMotionEffect5B : public CCasterMotionEffect4 {
public:
    CCasterMotionEffect5B() { SetCasterMotion(5); }
};
class CCasterMotionEffect6B : public CCasterMotionEffect5B {
public:
    CCasterMotionEffect6B() { SetCasterMotion(6); }
};

// Id 107: motion 11 with its hits all on the first target, and a mark on
// that target whose variant tells how many hits come.
class CHitCountEffect : public CEffectPlayer {
public:
    bool Process() override;
    CAniObject* Ani() const { return m_placed ? m_shown.Get() : m_pAni.get(); }

protected:
    int32_t m_hitCount = 0;
    uint8_t m_placed = 0;
    int32_t m_nextHit = 0;
    uint8_t m_motion = 11;
    std::unique_ptr<CAniObject> m_pAni;  // until placed
    CAttachedAni m_shown;                // in the first target's draw list
};

// The effects below keep one animation of their own, drawn through the
// render queue while their phase shows it.
class CPhaseAniEffect : public CSingleAniEffect {
public:
    int32_t Phase() const { return m_phase; }

protected:
    bool AniFinished() const;
    int32_t m_phase = 0;
};

// Id 18: a slash on the caster whose direction and caster motion come from
// the skill level; every target is hit when it has played.
class CLevelSlashEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;
};

// Id 93: the hit list in groups of three entries (one target, three
// values); one round of hits on every group at each of three hit frames.
class CTripleRoundEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;

protected:
    int32_t m_hitPass = 0;
};

// Id 155: a mark on the first target at the first hit frame; each later
// hit frame lands the next value on it.
class CMultiHitEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;

protected:
    uint8_t m_placed = 0;
    uint8_t m_nextHit = 0;
};

// Id 158: two strikes on the first target, each with its own caster motion
// and animation motion.
class CTwoStageHitEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;

protected:
    // The second counter, or else the first.
    bool HitSignal(CChar* caster);
};

// Id 160: four random attack motions in a row around an aura on the
// caster; every target is hit when the aura has played.
class CRandomFlurryEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;
    uint8_t Pass() const { return m_pass; }
    uint8_t ChosenMotion() const { return m_chosenMotion; }

protected:
    uint8_t m_pass = 0;
    uint8_t m_chosenMotion = 0;
};

// Id 161: a charge on the first target whose release (motion and sound)
// follows the hit kind; every target is hit at the release's hit frame.
class CChargeReleaseEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;
};

// Id 162: an animation on the target cell; each hit frame lands the next
// target with a burst on it.
class CCellBarrageEffect : public CPhaseAniEffect {
public:
    bool Draw() override;
    bool Process() override;

protected:
    uint8_t m_nextTarget = 0;
    uint8_t m_startMotion = 0;
};
