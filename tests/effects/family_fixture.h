// The test bed of the effect families: every effect id has a skill row
// (kIdRow0 + id), the animations the families show exist with 20 short
// motions, and a use of any id on any number of targets is one call.
#pragma once
#include <cstdint>
#include <vector>

#include "anim/ani_object.h"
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

class FamilyFixture : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 20; ++m) {
            std::vector<AniFileDirection> directions;
            for (uint8_t d = 0; d < 16; d += 2)
                directions.push_back(Direction(d, {Layer({Image(0), Hold(kFamilyAniFrames)})}));
            motions.push_back(Motion(m, directions));
        }
        for (uint32_t ani : kFamilyAnis) m_ani.Write(ani, File(14, motions));
        m_oldQueue = g_pRenderQueue;
        g_pRenderQueue = &m_queue;
    }
    void TearDown() override {
        g_pRenderQueue = m_oldQueue;
        EffectsFixture::TearDown();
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
    // The record's entries applied so far, in order.
    std::vector<int> Applied() const {
        std::vector<int> out;
        for (size_t k = 0; k < Record()->m_targetCount; ++k) out.push_back(Record()->m_appliedBytes[k]);
        return out;
    }
    int AppliedCount() const {
        int n = 0;
        for (int a : Applied()) n += a;
        return n;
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

    CRenderQueue m_queue;
    CRenderQueue* m_oldQueue = nullptr;
};

}  // namespace fxtest
