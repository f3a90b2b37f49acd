// Escape on a window that stands for something the server holds the player
// in (an exchange, an NPC's shop or healer): the key goes through the input
// queue as the field passes it on, and the window goes only with the request
// that tells the server, as its own close does; a window hidden alone would
// leave the player held with nothing left to leave by.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/message.h"
#include "net/handlers/window_records.h"
#include "tests/support/held_escape.h"
#include "tests/windows/play/items_fixture.h"
#include "windows/play/healer_window.h"
#include "windows/play/item_exchange_window.h"
#include "windows/play/npc_function_menu.h"
#include "windows/play/trade_window.h"

namespace {

using Bytes = chattest::Bytes;

constexpr uint32_t kHeldPartner = 40, kHeldShopNpc = 7, kHeldHealerNpc = 9;

class HeldWindowEscapeTest : public itemwin::ItemsFixture {};

TEST_F(HeldWindowEscapeTest, EscapeTellsTheServerAsTheWindowsOwnCloseDoes) {
    ASSERT_TRUE(MakeOtherPlayer(kHeldPartner, "Bram"));
    struct Case {
        const char* what;
        // Opens the window as the server's records open it; returns it.
        std::function<CBaseWindow*()> open;
        std::vector<Bytes> sent;
    } cases[] = {
        {"an exchange under way: its cancel",
         [&]() -> CBaseWindow* {
             auto* window = m_driver.Add(new CItemExchangeWindow);
             EXPECT_TRUE(window->StartWith(m_player->GetCharId(), kHeldPartner));
             auto pair = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_PAIR);
             pair->m_values[0] = m_player->GetCharId();
             pair->m_values[1] = kHeldPartner;
             EXPECT_TRUE(PostMessageTo(0, window, 0, MSG_EXCHANGE_PAIR, std::move(pair), nullptr));
             return window;
         },
         {Bytes{74, 4, 0, 0, 0, uint8_t(kHeldPartner)}}},
        {"an NPC's shop: the NPC's close",
         [&]() -> CBaseWindow* {
             auto* shop = m_driver.Add(new CTradeWindow);
             shop->Open(kHeldShopNpc);
             shop->SetAvailableModes(true, true, true, false);
             return shop;
         },
         {Bytes{5, 0, 0, 0, uint8_t(kHeldShopNpc), 129}}},
        {"an NPC's healer: the NPC's close",
         [&]() -> CBaseWindow* { return OpenHealer(kHeldHealerNpc); },
         {Bytes{5, 0, 0, 0, uint8_t(kHeldHealerNpc), 129}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qmtest::ExpectEscapeTellsTheServer(m_driver, c.open(), c.sent);
    }
}

}  // namespace
