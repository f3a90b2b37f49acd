/*
 * Answers the map's and the animations' questions about characters by passing them on to the
 * character manager and to the characters themselves. The two adapters keep no state and read
 * g_pCharMgr on each call that needs it, so they can be handed out whether or not a manager
 * exists. Without a manager, character or controller, queries fall back to a default and commands
 * do nothing.
 */
#include "world/chars/char_world.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map_services.h"

namespace {

class ManagerMapCharacters : public IMapCharacters {
public:
    bool AreCharsReady() override { return g_pCharMgr && g_pCharMgr->AreCharsReady(); }
    // The cell of the player's last own appearance: none between a map
    // change and the player's appearance on the new map.
    bool GetPlayerTile(int32_t* tileX, int32_t* tileY) override {
        // The tile is written only when the answer is true; after false the caller's values are
        // unchanged.
        if (!g_pCharMgr || !g_pCharMgr->IsOwnStartKnown()) return false;
        *tileX = int32_t(g_pCharMgr->OwnStartX());
        *tileY = int32_t(g_pCharMgr->OwnStartY());
        return true;
    }
    CAniObject* GetPlayerAniObject() override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        return player ? player->GetAniObject() : nullptr;
    }
    void RemoveAllButPlayer() override {
        if (g_pCharMgr) g_pCharMgr->RemoveAllButPlayer();
    }
    void ResetPlayerMapState() override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        // The reset goes through the player's action, so without a player or an action there is
        // nothing to reset.
        if (CCharAction* action = player ? player->GetAction() : nullptr) action->ResetMapState();
    }
    void SetPlayersBattleZone(bool battle) override {
        if (g_pCharMgr) g_pCharMgr->SetPlayersRunMode(battle);
    }
    void DropLinkedObject(uint32_t) override {}
    CItemObject* FindObjectEntry(uint32_t) override { return nullptr; }
    bool GetCharPosition(CChar* character, int32_t* x, int32_t* y) override {
        // A null character leaves x and y untouched, unlike GetCharMapPosition below, which writes
        // zeros.
        if (!character) return false;
        *x = character->m_x;
        *y = character->m_y;
        return true;
    }
};

class ManagerAniCharacters : public IAniCharacters {
public:
    uint32_t GetCharId(CChar* c) override { return c ? c->GetCharId() : 0; }
    bool IsCharVisible(CChar* c) override {
        if (!c) return false;
        // A character without a controller counts as visible. Otherwise the controller decides in
        // relation to the player, which may be null.
        CCharController* controller = c->GetController();
        return !controller || controller->IsCharVisible(g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr);
    }
    bool IsPlayerStatus9Set() override {
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        return player && player->GetController() && player->GetController()->IsStatus9Set();
    }
    // Players 0, the others their kind.
    uint16_t GetFlagWord(CChar* c) override { return c ? c->GetKind() : 0; }
    void AddFirstHitCount(CChar* c) override {
        if (c && c->GetController()) ++c->GetController()->m_firstHits;
    }
    // Takes an id instead of a pointer, so the character is looked up at the time of the hit; if
    // it is not found, the hit is not counted.
    void AddSecondHitCountById(uint32_t charId) override {
        CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(charId) : nullptr;
        if (c && c->GetController()) ++c->GetController()->m_secondHits;
    }
    void SetRatio(CChar* c, float ratio) override {
        if (c && c->GetController()) c->GetController()->m_ratio = ratio;
    }
    CAniObject* GetCharAniObject(CChar* c) override { return c ? c->GetAniObject() : nullptr; }
    // Held within 0 to 4: a body size of 6 gives 4, and a null character gives 0.
    int32_t GetShadowSize(CChar* c) override { return c ? std::clamp(int32_t(c->m_bodySize), 0, 4) : 0; }
    CChar* FindChar(uint32_t id) override { return g_pCharMgr ? g_pCharMgr->FindChar(nullptr, id) : nullptr; }
    void GetCharMapPosition(CChar* c, int32_t* x, int32_t* y, int32_t* z) override {
        *x = c ? c->m_x : 0;
        *y = c ? c->m_y : 0;
        *z = c ? c->m_z : 0;
    }
    // Taken from the animation object, not from the character's map position. Without one the
    // result is (0, 0), which a caller cannot tell from a real position there.
    void GetCharScreenPosition(CChar* c, int32_t* x, int32_t* y) override {
        CAniObject* ani = c ? c->GetAniObject() : nullptr;
        *x = ani ? ani->GetX() : 0;
        *y = ani ? ani->GetY() : 0;
    }
    void AddDrawObject(CChar* c, CAniObject* object) override {
        if (c) c->AddDrawObject(object);
    }
    void RemoveDrawObject(CChar* c, CAniObject* object) override {
        if (c) c->RemoveDrawObject(object);
    }
};

}  // namespace

// The object is built on the first call and lives until the program ends, so the reference may be
// kept but must not be deleted. AniCharacters works the same way.
IMapCharacters& MapCharacters() {
    static ManagerMapCharacters characters;
    return characters;
}

IAniCharacters& AniCharacters() {
    static ManagerAniCharacters characters;
    return characters;
}
