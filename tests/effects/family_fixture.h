// The test bed of the effect families: every effect id has a skill row
// (kIdRow0 + id) whose use on any number of targets is one call, or a skill
// row whose effect id each case sets (kFamilyRow); the animations the
// families show exist with 20 short motions in eight directions (or a test
// writes its own, a few short motions each); and helpers to run the effects
// frame by frame.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "anim/ani_object.h"
#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "anim/render_queue.h"
#include "tests/effects/effects_fixture.h"

namespace fxtest {

// The animations of the families, each with motions 0-19 of kFamilyAniFrames frames in
// the eight directions.
inline constexpr uint16_t kFamilyAniFrames = 6;
inline constexpr uint32_t kFamilyAnis[] = {
    3220, 3195, 3218, 3219, 3241, 787, 3207, 2732, 968,  511,  1244, 590,  1689, 1693, 1859, 1872,
    2487, 517,  3227, 3208, 556,  327, 706,  1573, 960,  1170, 1198, 726,  2488, 3203, 3209, 3210,
    130,  333,  776,  773,  792,  782, 793,  1133, 1223, 1060, 3973, 4052, 4088, 4186, 4340, 4412};

// The sound manager's side as the effects use it: what was played and
// stopped.
struct RecordingFieldSound : IFieldSound {
    uint16_t FindEffectIdByName(const char*) override { return 0; }
    void PlaySoundEffect(uint32_t id, int32_t x, int32_t y, int32_t) override {
        m_played.push_back({id, x, y});
    }
    void ChangeMusicList(uint32_t) override {}
    bool AreSoundSpotsOn() override { return false; }
    void PlaySlotSound(uint32_t, uint32_t, int32_t, int32_t, bool, uint8_t) override {}
    void StopSlotSound(uint32_t) override {}
    void StopEffectInstances(uint32_t id) override { m_stopped.push_back(id); }
    // The ids played, in order.
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const Played& p : m_played) ids.push_back(p.id);
        return ids;
    }

    struct Played {
        uint32_t id;
        int32_t x, y;
    };
    std::vector<Played> m_played;
    std::vector<uint32_t> m_stopped;
};

class FamilyFixture : public EffectsFixture {
protected:
    // The skill row whose effect id each case sets (Begin).
    static constexpr int32_t kFamilyRow = kEffectRow0 + 20;

    void SetUp() override {
        SetUpBed();
        WriteFamilyAnis();
    }
    // The bed without the families' animations, for a test that writes its
    // own (WriteAnis).
    void SetUpBed() {
        EffectsFixture::SetUp();
        std::srand(7);
        g_pDarknessOverlay = &m_dark;
        m_oldQueue = g_pRenderQueue;
        g_pRenderQueue = &m_queue;
    }
    void TearDown() override {
        EffectsFixture::TearDown();
        g_pDarknessOverlay = nullptr;
        g_pRenderQueue = m_oldQueue;
    }

    void WriteFamilyAnis() {
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 20; ++m) {
            std::vector<AniFileDirection> directions;
            for (uint8_t d = 0; d < 16; d += 2)
                directions.push_back(Direction(d, {Layer({Image(0), Hold(kFamilyAniFrames)})}));
            motions.push_back(Motion(m, directions));
        }
        for (uint32_t ani : kFamilyAnis) m_ani.Write(ani, File(14, motions));
    }
    // Animations of a family: each motion 0-15 plays frames of 100 ms in
    // direction 2.
    void WriteAnis(std::initializer_list<uint32_t> anis, uint16_t frames = 3) {
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 16; ++m)
            motions.push_back(Motion(m, {Direction(2, {Layer({Image(0), Hold(frames)})})}));
        for (uint32_t ani : anis) m_ani.Write(ani, File(14, motions));
    }

    // The use of effect id on count targets (ids 5, 6, ... standing in a row
    // east of the caster's tile, values 11, 12, ...) with its first frame run.
    CEffectPlayer* StartId(uint32_t id, int count = 1, uint8_t level = 1, uint32_t cellX = 14,
                           uint32_t cellY = 10) {
        std::vector<CSkillTarget> list;
        for (int k = 0; k < count; ++k) {
            if (!m_mgr->GetChar(5 + uint32_t(k))) Target(5 + uint32_t(k), 12 + k, 10);
            list.push_back({5 + uint32_t(k), 11 + uint32_t(k), 0, 0});
        }
        const int32_t row = kIdRow0 + int32_t(id);
        CEffectPlayer* effect = Use(row, list, level, cellX, cellY);
        if (list.empty() && Action()) {
            // A use that hit nobody still has its record.
            auto hit = std::make_unique<CSkillHitMsg>();
            hit->Set(SKILL_ID_BASE + uint32_t(row), level, m_caster->GetCharId(), 0, nullptr, 0, 0, 0, 0,
                     cellX, cellY, 0, 0);
            Action()->TakeHitRecord(std::move(hit));
            effect = static_cast<CEffectPlayer*>(Action()->Effect());
        }
        ClearShown();
        Frame();
        return effect;
    }
    // The caster's motion plays out.
    void MotionEnds() {
        Clock().Advance(uint32_t(kMotionFrames) * 100);
        m_caster->GetAniObject()->Update();
    }
    // Frames of 33 ms until the condition holds (at most limit frames);
    // the number of frames run.
    template <class Fn>
    int FramesUntil(Fn&& done, int limit = 200) {
        int n = 0;
        while (!done() && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }
    // What the effect queues for drawing this frame.
    size_t Queued(CEffectPlayer* effect) {
        m_queue.Clear();
        effect->Draw();
        return m_queue.GetCount();
    }
    bool InDrawList(CChar* c, const CAniObject* object) const {
        for (CAniObject* o : c->DrawList())
            if (o == object) return true;
        return false;
    }

    // The skill row plays the effect id (column 12 of its level gives
    // levelByte12), then the caster uses it on the targets (each made as a
    // monster at tile (10 + id, 10) when it is not there yet) and the first
    // frame runs.
    CEffectPlayer* Begin(uint32_t id, const std::vector<CSkillTarget>& targets, uint8_t level = 1,
                         uint32_t cellX = 12, uint32_t cellY = 10, int32_t levelByte12 = 2) {
        if (!SetEffectRow(kFamilyRow, id, levelByte12)) return nullptr;
        for (const CSkillTarget& target : targets)
            if (!m_mgr->GetChar(target.m_id)) Target(target.m_id, 10 + int32_t(target.m_id), 10);
        CEffectPlayer* effect = Use(kFamilyRow, targets, level, cellX, cellY);
        ClearShown();
        Frame();
        return effect;
    }
    // The skill row plays the effect id; column 12 of its level holds
    // levelByte12. False when the table could not be read back.
    bool SetEffectRow(int32_t row, uint32_t id, int32_t levelByte12) {
        qmtest::TableBuilder t = EffectSkillTable();
        qmtest::TableBuilder levels(1, 25);
        levels.Set(12, 0, levelByte12).Set(14, 0, 1);
        t.Set(SKILL_COL_EFFECT_ID, row, int32_t(id)).Set(SKILL_COL_LEVELS, row, levels.Layout());
        m_db.Write(SKILL_TABLE_FILE, t);
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        return m_skills->GetTable() != nullptr;
    }
    // Targets id0, id0 + 1, ... with values 11, 12, ...
    static std::vector<CSkillTarget> Targets(int count, uint32_t id0 = 5) {
        std::vector<CSkillTarget> list;
        for (int k = 0; k < count; ++k) list.push_back({id0 + uint32_t(k), 11 + uint32_t(k), 0, 0});
        return list;
    }
    // The use ends, its targets go and the caster's counters are cleared, so
    // that the next case starts afresh.
    void EndCase() {
        m_caster->GetAction()->EndSkillUse();
        for (uint32_t id = 2; id < 64; ++id) m_mgr->RemoveCharacter(id);
        m_caster->GetController()->m_firstHits = m_caster->GetController()->m_secondHits = 0;
        ClearShown();
    }
    // Frames of ms until the effect finishes; false when it does not within
    // the count.
    bool RunUntilFinished(CEffectPlayer* effect, int frames = 400, uint32_t ms = 33) {
        for (int i = 0; i < frames; ++i) {
            if (effect->IsFinished()) return true;
            Frame(ms);
        }
        return effect->IsFinished();
    }

    CDarknessOverlay m_dark;
    CRenderQueue m_queue;
    CRenderQueue* m_oldQueue = nullptr;
};

}  // namespace fxtest
