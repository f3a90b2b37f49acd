/*
 * Small helpers between the community windows and the global drawing, sound and character objects.
 * Those that use such an object first check that it exists, and then do nothing or return an empty
 * result. FindChildButton compares names through SameText.
 */
#include "windows/community/community_draw.h"

#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

void FillCommunityRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (g_pDirect3D) g_pDirect3D->FillRect(x1, y1, x2, y2, colour);
}

void PlayCommunityEffect(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 1);
}

void PlayCommunityEffect(const char* name) {
    if (IUiSound* sound = GetUiSound()) {
        const uint16_t id = sound->FindEffectIdByName(name);
        // An id of 0 means that no effect has this name, so nothing is played.
        if (id != 0) sound->PlaySoundEffect(id, -1, -1, 1);
    }
}

bool HasPlayerChar() {
    return g_pCharMgr && g_pCharMgr->GetPlayer();
}

const char* PlayerCharName() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->m_info : "";
}

const char* PlayerIdentityName() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->m_secondName : "";
}

// The 32-bit count wraps after about 49.7 days, so measure spans by unsigned subtraction.
uint32_t CommunityNow() {
    return plat::timeGetTime();
}

// Two null pointers do not count as equal.
bool SameText(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

CButton* FindChildButton(const CBaseWindow* window, const char* name, int index) {
    const CBaseWindow::ChildList* children = window ? window->Children() : nullptr;
    if (!children) return nullptr;
    for (auto* node = children->First(); node != children->End(); node = node->m_pNext) {
        auto* child = dynamic_cast<CButton*>(node->m_pData);
        // The index goes down only when the name matches, because && stops earlier otherwise.
        // Index 1 therefore gives the second button of that name.
        if (child && SameText(child->GetName(), name) && index-- == 0) return child;
    }
    return nullptr;
}
