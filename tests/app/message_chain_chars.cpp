// Server messages about characters: skills' hits and uses, value lists,
// signals, sounds, actions, worn items, through the running program (see
// message_chain.h).
#include <memory>
#include <utility>
#include <vector>

#include "net/handlers/char_handlers.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/item_messages.h"
#include "net/packet_writer.h"
#include "sound/sound_mgr.h"
#include "sound/sound_system.h"
#include "tests/app/message_chain.h"
#include "ui/window_mgr.h"
#include "windows/community/fight_club_windows.h"
#include "windows/play/quick_slot_window.h"
#include "world/chars/hud_windows.h"
#include "world/chars/skill_action.h"
#include "world/map/map.h"

namespace chain {

namespace {

// The sample character's first combo skill, and the length its hit gives
// the use (in the wire's tens of milliseconds).
constexpr uint32_t kCharsSlash = 3004503;
constexpr uint16_t kSlashLength = 100;
// An empty quick slot of the first page, and the item put there.
constexpr uint8_t kQuickSlot = 5;
constexpr uint32_t kPotion = 41006;
// A ring of the sample world and its equip position (the player wears none).
constexpr uint32_t kCopperRing = 41004;
constexpr uint8_t kRingPosition = 9;
// A sound effect of the demo data.
constexpr uint16_t kYell = 14;

// The player's slash at the slime from where the player stands: a cast of
// the time (in tens of milliseconds), or the use itself (0).
std::vector<uint8_t> SlashAction(uint16_t time) {
    const auto [x, y] = TileOf(PlayerId());
    return WriteSkillAction(kCharsSlash, 1, PlayerId(), uint16_t(x), uint16_t(y), 1, 0, kSlimeId, time);
}

CSkillAction* PlayerSkillUse() {
    return Player() && Player()->GetAction() ? Player()->GetAction()->m_pSkillAction : nullptr;
}

CQuickSlotWindow* QuickSlots() {
    return Player() && Player()->GetAction()
               ? dynamic_cast<CQuickSlotWindow*>(Player()->GetAction()->HudWindow(HUD_QUICK_SLOT))
               : nullptr;
}

CItemObject* WornAt(int position) {
    return Player() && Player()->GetController() ? Player()->GetController()->GetItemInSlot(position)
                                                 : nullptr;
}

CFightClubNoticeWin* FightNotice() {
    return g_pWindowMgr ? dynamic_cast<CFightClubNoticeWin*>(
                              g_pWindowMgr->FindWindowByName(FIGHT_NOTICE_WINDOW_NAME, 0, true))
                        : nullptr;
}

// A sample of the effect playing at the screen point.
bool SoundPlaysAt(uint16_t soundId, std::pair<int32_t, int32_t> point) {
    CSoundSystem* system = g_pSoundMgr ? g_pSoundMgr->GetSoundSystem() : nullptr;
    for (uint32_t i = 1; system && i < system->GetSlotCount(); ++i) {
        const CSoundObject* sound = system->GetSlot(i);
        if (sound && sound->m_soundId == soundId && sound->m_kind == SOUND_SAMPLE &&
            std::make_pair(sound->m_x, sound->m_y) == point)
            return true;
    }
    return false;
}

struct CharState {
    uint32_t slimeHits = 0;
    bool slashLanded = false;
    std::pair<int32_t, int32_t> yellAt{-1, -1};
};

}  // namespace

std::vector<ChainCase> CharacterChainCases(ChainState&) {
    auto my = std::make_shared<CharState>();
    return {
        // The player's slash at the slime, as the server answers a use:
        // its cast, its use, its hit.
        {63, "the player casts the slash at the slime (motion 103)", [] { return SlashAction(40); },
         [] { return PlayerData()->m_motion == MOTION_CAST; }},
        {63, "the use follows the cast: the slash runs (motion 102)", [] { return SlashAction(0); },
         [] { return PlayerData()->m_motion == MOTION_SKILL && PlayerSkillUse(); }},
        {19, "the slash's hit: the slime reels, and the use ends at the hit's length",
         [] {
             const auto [x, y] = TileOf(kSlimeId);
             return WriteSkillHit(kCharsSlash, PlayerId(), uint16_t(x), uint16_t(y), 1, 0,
                                  {{kSlimeId, 12, 0, 1}}, kSlashLength);
         },
         [my] {
             my->slashLanded = my->slashLanded || Hits(kSlimeId) > my->slimeHits;
             return my->slashLanded && !PlayerSkillUse() && PlayerData()->m_motion != MOTION_SKILL;
         },
         [my] { my->slimeHits = Hits(kSlimeId); }},
        // The player signal ends what the player followed.
        {23, "the player signal (record 35) clears the player's follow target",
         [] { return CMessageWriter(23).Take(); },
         [] { return Player()->GetController()->m_followSource == 0; },
         [] { Player()->GetController()->m_followSource = kSlimeId; }},
        {22, "a value list (record 20) puts a potion on the quick slot window",
         [] {
             return WriteValueList({{kQuickSlot, kPotion}});
         },
         [] {
             CQuickSlotWindow* slots = QuickSlots();
             return slots && slots->GetSlot(kQuickSlot).type == QUICK_SLOT_ITEM &&
                    slots->GetSlot(kQuickSlot).itemId == kPotion;
         }},
        {25, "a sound at the player's tile plays at the tile's screen point",
         [my] {
             const auto [x, y] = TileOf(PlayerId());
             const IsoPoint at = g_pMap->TileToScreen(x, y);
             my->yellAt = {at.x, at.y};
             return CMessageWriter(25)
                 .PutByte(0)
                 .PutWord(kYell)
                 .PutWord(uint16_t(x))
                 .PutWord(uint16_t(y))
                 .Take();
         },
         [my] { return SoundPlaysAt(kYell, my->yellAt); },
         [] {
             // The potion's quick slot is emptied again.
             if (CQuickSlotWindow* slots = QuickSlots()) slots->ClearSlot(kQuickSlot);
         }},
        // The notice would count for seconds before closing itself: the next
        // case closes it.
        {26, "the match starts: action 6 on the player opens the fight-club notice, counting",
         [] { return WriteCharAction(PlayerId(), 6); },
         [] {
             CFightClubNoticeWin* notice = FightNotice();
             return notice && notice->IsVisibleInTree() && notice->GetState() == 1;
         }},
        {55, "the player puts on a ring (record 54)",
         [] { return WriteCharItem(kCopperRing, kCopperRing, ""); },
         [] { return WornAt(kRingPosition) && WornAt(kRingPosition)->GetItemId() == kCopperRing; },
         [] {
             if (CFightClubNoticeWin* notice = FightNotice()) g_pWindowMgr->CloseWindow(notice);
         }},
        {56, "the ring comes off (record 55)", [] { return WriteItemValue(56, kRingPosition); },
         [] { return WornAt(kRingPosition) == nullptr; }},
    };
}

}  // namespace chain
