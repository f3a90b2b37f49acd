/*
 * Each lookup asks the main manager's child of kind 0 for one interface by dynamic_cast, so the
 * result is null without a manager, without that child or when the child lacks the interface.
 */
#include "ui/game_scene_windows.h"

#include "core/main_mgr.h"

IOneToOneChat* FindOneToOneChat() {
    if (!g_pMainMgr) return nullptr;
    auto* host = dynamic_cast<IOneToOneChatHost*>(g_pMainMgr->FindChildByKind(0));
    return host ? host->GetOneToOneChat() : nullptr;
}

IGameSceneActions* FindGameSceneActions() {
    return g_pMainMgr ? dynamic_cast<IGameSceneActions*>(g_pMainMgr->FindChildByKind(0)) : nullptr;
}

IAlbumScene* FindAlbumScene() {
    return g_pMainMgr ? dynamic_cast<IAlbumScene*>(g_pMainMgr->FindChildByKind(0)) : nullptr;
}

ITelescopeScene* FindTelescopeScene() {
    return g_pMainMgr ? dynamic_cast<ITelescopeScene*>(g_pMainMgr->FindChildByKind(0)) : nullptr;
}
