// The family test bed for one effect id at a time: the last row of the
// effects' skill table is rewritten to play the effect under test, its
// animations are written (motions 0-15 of a chosen length, each animation
// with a height of its own) and the use goes to targets 5, 6, 7, ...
// standing east of the caster.
#pragma once
#include <map>
#include <vector>

#include "tests/effects/family_fixture.h"

namespace fxtest {

class EffectRowFixture : public FamilyFixture {
protected:
    // The last row of the skill table plays the effect under test.
    static constexpr int32_t kRow = kSkillTableRows - 1;

    void SetUp() override { SetUpBed(); }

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
    // Starts the effect on the targets (made where missing, target n at tile
    // 10 + n, 10; entry k's value 11 + k) and runs its first frame. The hit
    // kind and the first target's result code go into the record.
    CEffectPlayer* Start(uint32_t id, const std::vector<uint32_t>& ids, int32_t levelByte12 = 2,
                         uint8_t hitKind = 0, uint8_t code = 0) {
        EXPECT_TRUE(SetEffectRow(kRow, id, levelByte12));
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
        EndCase();
        Frame();
    }

    std::map<uint32_t, int32_t> m_heights;
};

}  // namespace fxtest
