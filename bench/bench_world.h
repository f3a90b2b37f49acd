// A crowd's world for the benchmarks: the character manager over a field
// whose view places sprites at map points, with the animations every
// manager and character makes, in a folder of its own; count characters
// made at first (a player in three, the rest monsters).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_mgr.h"
#include "anim/ani_object_hooks.h"
#include "anim/ani_services.h"
#include "anim/iso_view.h"
#include "anim/render_queue.h"
#include "bench/bench_animations.h"
#include "core/config.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace benchworld {

// The field the characters stand on: its view places sprites at map points.
struct Field : IAniField {
    CIsoView view;
    const CIsoView* GetIsoView() override { return &view; }
    bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
    IsoPoint GetScrollPosition() override { return {}; }
};

struct World {
    std::string folder = (std::filesystem::temp_directory_path() / "qm_bench_chars").string();
    plat::FakeClock clock{1000};
    plat::ScopedClock scoped{clock};
    plat::ScopedMessageBoxRecorder boxes;
    Field field;
    ScopedAniField scopedField{field};
    CAniMgr anis;
    CRenderQueue queue;
    std::unique_ptr<CCharMgr> mgr;
    std::vector<CChar*> chars;

    explicit World(int count) {
        plat::CreateDirectories(folder);
        // The character animation, and the marks and marker every manager and character makes.
        WriteBenchAnimations(folder, {0, 2, 3, 15}, 1, {"0001", "0665", "1867", "1419", "3843"});
        g_config.m_folders[FOLDER_ANIMATION] = folder;
        g_pAniMgr = &anis;
        g_pRenderQueue = &queue;
        SetAniObjectHooks(&AniObjectHooks());
        mgr = std::make_unique<CCharMgr>();
        g_pCharMgr = mgr.get();
        for (int i = 0; i < count; ++i) {
            const uint8_t kind = i % 3 == 0 ? CHAR_KIND_PLAYER : CHAR_KIND_MONSTER;
            CChar* c = mgr->CreateCharAt(kind == CHAR_KIND_PLAYER ? CHAR_PLAYER_BASE : CHAR_MONSTER_BASE,
                                         uint32_t(i + 1), -1, uint32_t(i % 50), uint32_t(i / 50), kind, 1);
            if (!c) continue;
            c->GetData()->SetMotion(i % 2 ? MOTION_STAND : MOTION_HIT);
            c->m_drawOffset[0] = 8.0f;
            clock.Advance(3);
            chars.push_back(c);
        }
        mgr->SetPlayerChar(chars.empty() ? nullptr : chars.front());
    }
    ~World() {
        mgr.reset();
        g_pCharMgr = nullptr;
        SetAniObjectHooks(nullptr);
        g_pRenderQueue = nullptr;
        g_pAniMgr = nullptr;
        std::filesystem::remove_all(folder);
    }
};

}  // namespace benchworld
