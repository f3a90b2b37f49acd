// The way into the sample field for programs run in process on the demo
// data set against the local server: the five Enters (title, world, terms,
// log-in, character), each pressed once its window is ready for it, and
// the look at the field once the game scene has it. Used by the app tests
// and the game frame benchmark.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/main_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "scenes/scene.h"
#include "tools/qmserver/server_hall.h"
#include "ui/scene_windows.h"
#include "ui/window_mgr.h"
#include "windows/play/char_select_window.h"
#include "windows/play/login_window.h"
#include "windows/play/server_select_window.h"
#include "windows/play/terms_window.h"
#include "windows/play/title_screen.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace samplefield {

inline constexpr uint8_t kScanEnter = 0x1C;
// The walkers' ids as the server numbers them, in the world file's order:
// the sample world's keeper, then its slime.
inline constexpr uint32_t kKeeperId = CServerHall::FIRST_WALKER_ID;
inline constexpr uint32_t kSlimeId = CServerHall::FIRST_WALKER_ID + 1;

// The sample world's skills whose effect shows itself on its target but
// lands no hit: the marking's marks, the beacon's pillar and the ring.
inline constexpr uint32_t kSkillsWithoutHits[] = {3004510, 3004602, 3004808};

inline void PressEnter() {
    plat::PostMessage(plat::WM_KEYDOWN, plat::VK_RETURN,
                      plat::MakeKeyLParam(kScanEnter, false, false, false));
    plat::PostMessage(plat::WM_KEYUP, plat::VK_RETURN, plat::MakeKeyLParam(kScanEnter, false, false, true));
}

template <class T>
inline T* FindWindow(const char* name) {
    return g_pWindowMgr ? dynamic_cast<T*>(g_pWindowMgr->FindWindowByName(name)) : nullptr;
}

inline uint32_t SceneKind() {
    if (!g_pMainMgr) return uint32_t(-1);
    for (CMsgObject* object : g_pMainMgr->Children())
        if (auto* child = dynamic_cast<CBaseObject*>(object)) return child->GetKindId();
    return uint32_t(-1);
}

// The Enters of the way in, each once its window is ready for it.
class WayIn {
public:
    // Presses the next Enter when its window waits for it; true once the
    // character has been chosen.
    bool Step() {
        if (m_enters >= 5) return true;
        auto* title = FindWindow<CTitleScreen>(TITLE_SCREEN_WINDOW_NAME);
        bool ready = false;
        switch (m_enters) {
            case 0:  // the title, once it is up
                ready = SceneKind() == SCENE_TITLE && title && title->IsActive();
                break;
            case 1:  // the world list, once the server has sent it
                ready = title && title->GetServerSelect() && !title->GetServerSelect()->IsWaitingForList();
                break;
            case 2: {  // the terms, once they can be agreed to
                CStipulationWindow* terms = title ? title->GetTermsWindow() : nullptr;
                ready = terms && terms->IsDrawOn() && terms->GetAgreeButton() &&
                        terms->GetAgreeButton()->IsInputOn();
                break;
            }
            case 3: {  // the log-in, the account of the command line in its box
                CInsertAccountWindow* login = title ? title->GetLoginWindow() : nullptr;
                ready = login && login->IsDrawOn() && login->IsActive();
                break;
            }
            default: {  // the character, once the list is there
                auto* select = FindWindow<CCharSelectWindow>(CHAR_SELECT_WINDOW_NAME);
                ready = SceneKind() == SCENE_CONNECT && select && select->IsListReady();
                break;
            }
        }
        // A window that has just become ready gets a few frames to settle.
        m_readyFrames = ready ? m_readyFrames + 1 : 0;
        if (m_readyFrames < 5) return false;
        PressEnter();
        m_readyFrames = 0;
        ++m_enters;
        return m_enters >= 5;
    }
    int Enters() const { return m_enters; }

private:
    int m_enters = 0;
    int m_readyFrames = 0;
};

// In the field: the game scene with map ready, the user's character and
// the walkers with ids from first to last (inclusive) on it.
inline bool InField(uint32_t firstWalker, uint32_t lastWalker) {
    if (SceneKind() != SCENE_GAME || !g_pMap || !g_pMap->IsReady() || !g_pCharMgr || !g_pCharMgr->GetPlayer())
        return false;
    for (uint32_t id = firstWalker; id <= lastWalker; ++id)
        if (!g_pCharMgr->GetChar(id)) return false;
    return true;
}

// The server's use of a skill by the caster on the target and its hit of the
// value (hits entries for the target, one a hit it lands), handed to the
// character manager as the network hands them; the hit gives the use its
// length (the local server's 1.2 s unless a skill names its own).
inline constexpr uint32_t kUseMs = 1200;
inline void UseSkillOn(CChar* caster, CChar* target, uint32_t skillId, uint32_t value, uint8_t resultCode = 0,
                       size_t hits = 1, uint32_t useMs = kUseMs) {
    if (!g_pCharMgr || !caster || !target) return;
    CSkillActionMsg use;
    use.Set(skillId, 1, caster->GetCharId(), 0, 0, 1, 0, target->GetCharId(), 0);
    g_pCharMgr->HandleMessage(use);
    hits = std::min(hits, CSkillHitMsg::MAX_TARGETS);
    const std::vector<CSkillTarget> entries(hits, CSkillTarget{target->GetCharId(), value, 0, resultCode});
    CSkillHitMsg record;
    record.Set(skillId, 1, caster->GetCharId(), entries.size(), entries.data(), 0, 0, 0, 0,
               uint32_t(target->m_x / ISO_TILE_W), uint32_t(target->m_y / ISO_TILE_H), useMs / 10, 0);
    for (size_t n = 0; n < hits; ++n) record.m_targetValues[n] = value;
    g_pCharMgr->HandleMessage(record);
}

}  // namespace samplefield
