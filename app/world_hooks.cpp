/*
 * Answers questions about the map, characters, events, windows and sounds for code that does not
 * reach those managers itself. Two objects without state of their own do this, one for the game
 * world and one for the sound manager's view of characters, and InstallGameWorldHooks registers
 * both. Calls read the global manager pointers afresh, so the hooks can be installed before the
 * managers exist and follow them as they come and go. When a manager, character or controller is
 * missing, the answer is a neutral one: false, zero, null or no action.
 */
#include "app/world_hooks.h"

#include "anim/ani_object.h"
#include "core/message.h"
#include "data/game_hooks.h"
#include "script/event_mgr.h"
#include "sound/sound_mgr.h"
#include "sound/sound_services.h"
#include "ui/window_mgr.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

class CProgramWorldHooks : public IGameWorldHooks {
public:
    // The map, while it exists.
    bool HasMap() override { return g_pMap != nullptr; }
    // Clicks over a window are not the field's.
    bool IsTargetFlagSet() override { return g_pWindowMgr && g_pWindowMgr->IsMouseOverWindow(); }
    bool IsWalkable(int32_t x, int32_t y) override { return g_pMap && g_pMap->IsPassable(x, y); }
    bool HandleMapMessage(const CMsgPayload& msg) override {
        if (!g_pMap) {
            // The message is accounted for here because no handler will see it; the false result
            // tells the caller that no map took it.
            DropRecord(&msg);  // no field to show it on
            return false;
        }
        g_pMap->HandleMessage(msg);
        // This must follow HandleMessage, since it checks what the handler has left unread.
        ReportIfUnread(&msg, "map");
        return true;
    }
    // Stricter than HasMap: a map object may exist while its data does not, and then this is
    // false.
    bool HasMapData() override { return g_pMap && g_pMap->GetMapData(); }
    void SetFieldValue(uint32_t value) override {
        if (g_pMap) g_pMap->m_fieldValue = value;
    }
    std::pair<int32_t, int32_t> TileToScreen(int32_t tileX, int32_t tileY) override {
        if (!g_pMap) return {0, 0};
        const IsoPoint p = g_pMap->TileToScreen(tileX, tileY);
        return {p.x, p.y};
    }
    std::pair<int32_t, int32_t> ScreenToTile(int32_t x, int32_t y) override {
        // Without a map the answer is -1, -1, not the 0, 0 of TileToScreen, so it cannot be
        // mistaken for tile 0, 0.
        if (!g_pMap) return {-1, -1};
        const IsoPoint p = g_pMap->ScreenToTile(x, y);
        return {p.x, p.y};
    }
    bool IsPassableAt(int32_t tileX, int32_t tileY) override {
        return g_pMap && g_pMap->IsPassableAt(tileX, tileY);
    }

    // The character manager, while it exists.
    // The user's place in a range test is its tile, as the target's is: the
    // ranges, the cast positions and the walks that follow are all in tiles.
    std::pair<int32_t, int32_t> GetPosition(CChar* c) override {
        return c ? c->GetMapPoint() : std::pair<int32_t, int32_t>{0, 0};
    }
    std::pair<int32_t, int32_t> GetMapPoint(CChar* c) override {
        return c ? c->GetMapPoint() : std::pair<int32_t, int32_t>{0, 0};
    }
    float GetRadius(CChar* c) override { return c ? c->m_bodySize : 0.0f; }
    // The null test on c comes first, so a null character never matches a manager that has no
    // player set.
    bool IsPlayerChar(CChar* c) override { return c && g_pCharMgr && g_pCharMgr->GetPlayer() == c; }
    bool IsStatus9Set(CChar* c) override {
        return c && c->GetController() && c->GetController()->IsStatus9Set();
    }
    bool CanAttack(CChar* user, CChar* target) override {
        // Only the user is checked here; target goes on to the controller as it came, null
        // included.
        return user && user->GetController() && user->GetController()->CanAttack(target);
    }
    bool HasSkill(CChar* c, int32_t skillRow) override {
        return c && c->GetData() && c->GetData()->HasSkill(skillRow);
    }
    uint32_t GetSkillValue(CChar* c, int32_t skillRow) override {
        // Zero also stands for a character without data, so a caller that must tell the cases
        // apart needs HasSkill.
        return c && c->GetData() ? c->GetData()->GetSkillValue(skillRow) : 0;
    }
    // The level, and the two further values a skill level asks for.
    uint32_t GetRequirementValue(CChar* c, int which) override {
        CCharData* data = c ? c->GetData() : nullptr;
        if (!data) return 0;
        // The index picks the value: 0 gives the level, 1 the second requirement and 2 the third.
        // Any other index gives 0, the same as missing character data.
        switch (which) {
            case 0:
                return data->m_values[VALUE_LEVEL];
            case 1:
                return data->m_values[VALUE_REQUIRED_SECOND];
            case 2:
                return data->m_values[VALUE_REQUIRED_THIRD];
            default:
                return 0;
        }
    }
    bool CharStateEvent(uint32_t charId, uint8_t kind, uint32_t value, uint16_t extra) override {
        CChar* character = g_pCharMgr ? g_pCharMgr->GetChar(charId) : nullptr;
        if (!character || !character->GetController()) return false;
        // The result says that a controller received the event, not what it did with it.
        character->GetController()->OnServerEvent(kind, value, extra);
        return true;
    }
    bool HandOverCombo(uint32_t charId, uint16_t b, uint16_t c) override {
        CChar* character = g_pCharMgr ? g_pCharMgr->GetChar(charId) : nullptr;
        CCharController* controller = character ? character->GetController() : nullptr;
        // The tests run left to right, so the controller is known to exist before m_ready and
        // Data() are read. A controller that is not ready refuses the values, and they are not
        // kept for later.
        if (!controller || !controller->m_ready || !controller->Data()) return false;
        controller->Data()->SetComboValue(b, c);
        return true;
    }
    CItemObject* GetItemInSlot(CChar* c, int slot) override {
        return c && c->GetController() ? c->GetController()->GetItemInSlot(slot) : nullptr;
    }
    bool PostCharRecord(std::unique_ptr<CMsgPayload> record, int32_t delay) override {
        // The record belongs to this call from the start. If there is no manager it is destroyed
        // on return, so a caller cannot post it again after false.
        return g_pCharMgr && g_pCharMgr->PostRecord(std::move(record), delay);
    }
    bool PostEventRecord(std::unique_ptr<CMsgPayload> record, int32_t delay) override {
        return g_pEventMgr && g_pEventMgr->PostRecord(std::move(record), delay);
    }
    bool PostCharPortRecord(std::unique_ptr<CMsgPayload> record) override {
        // Goes to the same manager as PostCharRecord, with a delay of 0.
        return g_pCharMgr && g_pCharMgr->PostRecord(std::move(record), 0);
    }
    bool HandleCharRecord(const CMsgPayload& record) override {
        if (!g_pCharMgr) return false;
        g_pCharMgr->HandleMessage(record);
        ReportIfUnread(&record, "character manager");
        return true;
    }
    bool ParseCharMessage(uint8_t code, const uint8_t* body, size_t length) override {
        return g_pCharMgr && g_pCharMgr->HandleServerUpdate(code, body, length);
    }
    CChar* FindChar(uint32_t charId) override {
        return g_pCharMgr ? g_pCharMgr->FindChar(nullptr, charId) : nullptr;
    }
    CChar* PickCharAt(int32_t x, int32_t y, bool includePlayer) override {
        return g_pCharMgr ? g_pCharMgr->PickCharAt(x, y, false, nullptr, includePlayer) : nullptr;
    }
    // The session keeps a party list of the characters' kind; the player's own
    // appearance takes it over.
    std::unique_ptr<IPartyList> MakePartyList() override {
        // Each call makes a new list that the caller owns; the manager only decides whether there
        // is one.
        return g_pCharMgr ? std::make_unique<CTeam>() : nullptr;
    }
    bool GetCharName(uint32_t charId, char* name, size_t capacity) override {
        return g_pCharMgr && g_pCharMgr->GetCharName(charId, name, capacity);
    }
    // The value is the row of the sound table; the text names nothing the
    // manager looks up.
    void PlayTableSound(const char*, uint8_t value) override {
        if (g_pCharMgr) g_pCharMgr->PlayTableSound(value);
    }

    // The sound manager, while it exists.
    bool HasSoundMgr() override { return g_pSoundMgr != nullptr; }
    void PlaySoundEffect(uint16_t soundId, int32_t x, int32_t y) override {
        if (g_pSoundMgr) g_pSoundMgr->PlaySoundEffect(soundId, x, y, 1);
    }
};

CProgramWorldHooks g_programWorld;

// What the sound manager reads of the characters it is given (an impact's
// attacker and target).
class CProgramSoundCharacters : public ISoundCharacters {
public:
    // A null character counts as a player here, while its resource id is 0.
    uint16_t GetCharType(CChar* c) override { return c ? c->GetKind() : uint16_t(SOUND_CHAR_PLAYER); }
    uint32_t GetResourceId(CChar* c) override { return c ? c->GetResourceId() : 0; }
    std::pair<int32_t, int32_t> GetScreenPoint(CChar* c) override {
        // The point comes from the animated object's position, not from the map tile; a character
        // without one is placed at 0, 0.
        CAniObject* ani = c ? c->GetAniObject() : nullptr;
        return ani ? std::pair<int32_t, int32_t>{ani->GetX(), ani->GetY()}
                   : std::pair<int32_t, int32_t>{0, 0};
    }
};

CProgramSoundCharacters g_soundCharacters;

}  // namespace

// Passes on the addresses of file-level objects, which last until the program ends, so nothing has
// to be freed and a repeated call hands over the same pointers.
void InstallGameWorldHooks() {
    SetGameWorldHooks(&g_programWorld);
    SetSoundCharacters(&g_soundCharacters);
}
