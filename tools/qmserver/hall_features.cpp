#include "tools/qmserver/hall_ability.h"
#include "tools/qmserver/hall_arena.h"
#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_chat.h"
#include "tools/qmserver/hall_clubs.h"
#include "tools/qmserver/hall_cooking.h"
#include "tools/qmserver/hall_effects.h"
#include "tools/qmserver/hall_events.h"
#include "tools/qmserver/hall_exchange.h"
#include "tools/qmserver/hall_feature.h"
#include "tools/qmserver/hall_field.h"
#include "tools/qmserver/hall_fishing.h"
#include "tools/qmserver/hall_fortress.h"
#include "tools/qmserver/hall_guardians.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/hall_journal.h"
#include "tools/qmserver/hall_lobbies.h"
#include "tools/qmserver/hall_luck.h"
#include "tools/qmserver/hall_messenger.h"
#include "tools/qmserver/hall_notices.h"
#include "tools/qmserver/hall_pets.h"
#include "tools/qmserver/hall_skills.h"
#include "tools/qmserver/hall_states.h"
#include "tools/qmserver/hall_storage.h"
#include "tools/qmserver/hall_team.h"
#include "tools/qmserver/hall_trade.h"
#include "tools/qmserver/hall_transfer.h"
#include "tools/qmserver/hall_weather.h"
#include "tools/qmserver/hall_welcome_skill.h"

std::vector<std::unique_ptr<CHallFeature>> MakeHallFeatures() {
    std::vector<std::unique_ptr<CHallFeature>> features;
    // One line a subject: features.push_back(MakeShopFeature());
    features.push_back(MakeWelcomeSkillFeature());
    features.push_back(MakeFieldFeature());
    features.push_back(MakeItemsFeature());
    IHallBags* bags = HallBagsOf(features.back().get());
    // Before the chat, which takes every chat line: "+weather" is the
    // weather's.
    features.push_back(MakeWeatherFeature());
    // Before the chat, which takes every chat line: "+team" is the team's.
    // Before the arena: the Marshal's talk proposes a team's event.
    features.push_back(MakeTeamFeature());
    features.push_back(MakeChatFeature());
    features.push_back(MakeMessengerFeature());
    features.push_back(MakeCharacterFeature(bags));
    IHallPurse* purse = HallPurseOf(features.back().get());
    features.push_back(MakeTradeFeature(bags, purse));
    IHallNpcMenus* menus = HallNpcMenusOf(features.back().get());
    features.push_back(MakeClubsFeature(bags, purse, menus));
    features.push_back(MakeEventsFeature());
    features.push_back(MakeJournalFeature());
    // The statuses' uses before the effects', which answer every other use;
    // the statuses know a use's skill by the flag it was learned under.
    std::unique_ptr<CHallFeature> learned = MakeSkillsFeature();
    features.push_back(MakeStatesFeature(HallSkillsOf(learned.get())));
    features.push_back(MakeEffectsFeature(HallSkillsOf(learned.get())));
    features.push_back(std::move(learned));
    features.push_back(MakeExchangeFeature(bags, purse));
    features.push_back(MakeArenaFeature());
    features.push_back(MakeLobbiesFeature(purse));
    features.push_back(MakeGuardiansFeature());
    // The notices' question names the pet.
    std::unique_ptr<CHallFeature> pets = MakePetsFeature(bags);
    features.push_back(MakeNoticesFeature(bags, HallPetNamesOf(pets.get())));
    features.push_back(MakeCookingFeature(bags));
    features.push_back(MakeFishingFeature(bags));
    features.push_back(MakeTransferFeature(bags, purse, menus));
    features.push_back(MakeStorageFeature(bags, purse));
    features.push_back(std::move(pets));
    features.push_back(MakeAbilityFeature(bags, purse));
    features.push_back(MakeLuckFeature(bags, purse, menus));
    features.push_back(MakeFortressFeature());
    return features;
}
