// A test bed for one effect id at a time: the last row of the effects' skill
// table is rewritten to play the effect under test, its animations are
// written (motions 0-15, in direction 2, of a chosen length), and the use
// goes to targets 5, 6, 7, ... standing east of the caster.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "anim/darkness_overlay.h"
#include "anim/field_sound.h"
#include "tests/effects/effects_fixture.h"

namespace fxtest {

// The sound effects played, by id.
class RecordingSound : public IFieldSound {
public:
    uint16_t FindEffectIdByName(const char*) override { return 0; }
    void PlaySoundEffect(uint32_t id, int32_t, int32_t, int32_t) override { ids.push_back(id); }
    void ChangeMusicList(uint32_t) override {}
    bool AreSoundSpotsOn() override { return true; }
    void PlaySlotSound(uint32_t, uint32_t, int32_t, int32_t, bool, uint8_t) override {}
    void StopSlotSound(uint32_t) override {}
    std::vector<uint32_t> ids;
};

class EffectRowFixture : public EffectsFixture {
protected:
    // The last row of the skill table plays the effect under test.
    static constexpr int32_t kRow = kSkillTableRows - 1;

    void SetUp() override {
        EffectsFixture::SetUp();
        g_pDarknessOverlay = &m_dark;
    }
    void TearDown() override {
        EffectsFixture::TearDown();
        g_pDarknessOverlay = nullptr;
    }

    // The animations, each motion holding one picture for the frames. Each
    // animation has a height of its own, which tells which one an object
    // shows (HeightOf, its top extent).
    void WriteAnis(const std::vector<uint32_t>& indices, uint16_t frames = 3,
                   const std::vector<uint8_t>& directions = {2}) {
        using namespace anitest;
        for (uint32_t ani : indices) {
            if (!m_heights.count(ani)) m_heights[ani] = 20 + 2 * int32_t(m_heights.size());
            std::vector<AniFileMotion> motions;
            for (uint32_t m = 0; m < 16; ++m) {
                std::vector<AniFileDirection> ds;
                for (uint8_t d : directions)
                    ds.push_back(Direction(d, {Layer({Image(0), Hold(frames)})}, uint16_t(m_heights[ani])));
                motions.push_back(Motion(m, ds));
            }
            m_ani.Write(ani, File(14, motions));
        }
    }
    int32_t HeightOf(uint32_t ani) const {
        auto it = m_heights.find(ani);
        return it == m_heights.end() ? -1 : it->second;
    }
    // The row plays the effect; its level's column 12 holds the byte.
    void SetRow(uint32_t id, int32_t levelByte12 = 2) {
        qmtest::TableBuilder levels(1, 25);
        levels.Set(12, 0, levelByte12).Set(14, 0, 1);
        qmtest::TableBuilder t = EffectSkillTable();
        t.Set(SKILL_COL_EFFECT_ID, kRow, int32_t(id)).Set(SKILL_COL_LEVELS, kRow, levels.Layout());
        m_db.Write(SKILL_TABLE_FILE, t);
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        ASSERT_TRUE(m_skills->GetTable());
    }
    // Starts the effect on the targets (made where missing, target n at tile
    // 10 + n, 10; entry k's value 11 + k) and runs its first frame. The hit
    // kind and the first target's result code go into the record.
    CEffectPlayer* Start(uint32_t id, const std::vector<uint32_t>& ids, int32_t levelByte12 = 2,
                         uint8_t hitKind = 0, uint8_t code = 0) {
        SetRow(id, levelByte12);
        std::vector<CSkillTarget> list;
        for (size_t k = 0; k < ids.size(); ++k) {
            if (!m_mgr->GetChar(ids[k])) Target(ids[k], 10 + int32_t(ids[k]), 10);
            list.push_back({ids[k], 11 + uint32_t(k), 0, 0});
        }
        CEffectPlayer* effect = Use(kRow, list);
        if (Record()) {
            Record()->m_f = hitKind;
            Record()->m_targetBytes2[0] = code;
        }
        ClearShown();
        Frame();
        return effect;
    }
    // On targets 5, 6, ... (as many as asked).
    CEffectPlayer* Start(uint32_t id, int targets = 3) {
        std::vector<uint32_t> ids;
        for (int k = 0; k < targets; ++k) ids.push_back(5 + uint32_t(k));
        return Start(id, ids);
    }
    // Ends the use and takes its targets away, for the next case.
    void Finish() {
        m_caster->GetAction()->EndSkillUse();
        for (uint32_t id = 5; id < 20; ++id) m_mgr->RemoveCharacter(id);
        m_caster->GetController()->m_firstHits = m_caster->GetController()->m_secondHits = 0;
        Frame();
    }
    // The caster's motion plays out.
    void PlayOutCasterMotion() {
        Clock().Advance(uint32_t(kMotionFrames) * 100);
        m_caster->GetAniObject()->Update();
    }
    // Frames until the effect ends (at most the given number); how many ran.
    int RunUntilFinished(CEffectPlayer* effect, int most = 60) {
        int n = 0;
        while (!effect->IsFinished() && n < most) {
            Frame();
            ++n;
        }
        return n;
    }

    CDarknessOverlay m_dark;
    std::map<uint32_t, int32_t> m_heights;
};

}  // namespace fxtest
