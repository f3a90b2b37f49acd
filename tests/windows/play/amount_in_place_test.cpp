// The amount prompts of the bag, the shop and the exchange hide on a press
// elsewhere; clicks in place on their arrow (no move between them) step the
// amount and keep them up, whichever window opened them.
#include <gtest/gtest.h>

#include <functional>

#include "core/message.h"
#include "net/handlers/window_records.h"
#include "tests/support/player_clicks.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/number_input_window.h"
#include "windows/play/item_exchange_window.h"
#include "windows/play/item_inventory_window.h"
#include "windows/play/trade_window.h"
#include "world/chars/hud_windows.h"

namespace {

using namespace itemwin;

constexpr uint32_t kInPlacePartner = 40, kInPlaceShop = 7;

class AmountInPlaceTest : public ItemsFixture {};

TEST_F(AmountInPlaceTest, ClicksInPlaceStepEachPromptAndKeepItUp) {
    Data()->m_values[VALUE_MONEY] = 1000;
    ASSERT_TRUE(MakeOtherPlayer(kInPlacePartner, "Bram"));
    struct Case {
        const char* prompt;
        // Opens the prompt as the player does; returns it.
        std::function<CNumberInputWindow*()> open;
    } cases[] = {
        {"the bag's split of a stack",
         [&]() -> CNumberInputWindow* {
             auto* bag = Hud<CItemInventoryWindow>(HUD_INVENTORY);
             bag->Open();
             bag->SetPosition(100, 100);
             CItemIcon* sword = Put(kSword, 1);
             CItemIcon* potions = Put(kPotion, 2, 5);
             int32_t row = 0;
             while (row < INVENTORY_ENTRIES && bag->GetItemAt(row) != sword) ++row;
             m_driver.MoveTo(150, 100 + 35 + 25 * row + 12);
             m_driver.Frame();
             EXPECT_TRUE(bag->OnItemDropped(potions));  // five potions let go on the sword's row
             return bag->GetSplitInput();
         }},
        {"the shop's count",
         [&]() -> CNumberInputWindow* {
             auto* shop = m_driver.Add(new CTradeWindow);
             shop->Open(kInPlaceShop);
             shop->SetAvailableModes(true, true, true, false);
             shop->SetPosition(100, 100);
             EXPECT_EQ(shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
             m_driver.DoubleClick(0, 200, 100 + 30 + 12);  // the row asks how many
             m_driver.Frame();
             return shop->GetQuantityInput();
         }},
        {"the exchange's money",
         [&]() -> CNumberInputWindow* {
             auto* exchange = m_driver.Add(new CItemExchangeWindow);
             EXPECT_TRUE(exchange->StartWith(m_player->GetCharId(), kInPlacePartner));
             auto pair = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_PAIR);
             pair->m_values[0] = m_player->GetCharId();
             pair->m_values[1] = kInPlacePartner;
             EXPECT_TRUE(PostMessageTo(0, exchange, 0, MSG_EXCHANGE_PAIR, std::move(pair), nullptr));
             m_driver.Frame();
             m_driver.Click(0, exchange->GetX() + 350, exchange->GetY() + 58);  // the money field
             m_driver.Frame();
             return exchange->GetMoneyInput();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        qmtest::ExpectClicksInPlaceStepTheAmount(m_driver, c.open());
    }
}

}  // namespace
