// The amount prompts of the personal store and the storage hide on a press
// elsewhere; clicks in place on their arrow (no move between them) step the
// amount and keep them up.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/player_clicks.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/number_input_window.h"
#include "windows/features/deposit_window.h"
#include "windows/features/user_store_window.h"

namespace {

constexpr uint32_t kInPlaceStorageNpc = 9;

class AmountInPlaceTest : public storagetest::StorageFixture {};

TEST_F(AmountInPlaceTest, ClicksInPlaceStepEachPromptAndKeepItUp) {
    Values()[VALUE_STORED_MONEY] = 250;
    struct Case {
        const char* prompt;
        // Opens the prompt as the player does; returns it.
        std::function<CNumberInputWindow*()> open;
    } cases[] = {
        {"the personal store's price",
         [&]() -> CNumberInputWindow* {
             auto* store = m_driver.Add(new CUserStoreWindow);
             const uint32_t looks[2] = {2200001, 2200002};
             store->BeginSetup(false, "Heading", 300, 2, looks);
             m_driver.Frame();
             CSlotObjectMgr* bag = g_pCharMgr->GetPlayer()->GetData()->Container();
             auto* potions =
                 dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemtest::kIds[itemtest::kPotion]));
             potions->SetCount(5);
             potions->SetSlotIndex(3);
             bag->AddChild(potions);
             bag->PutInSlot(potions, 3);
             store->AddItem(potions, 3);
             qmtest::PlayerClick(m_driver, 0, store->GetX() + 200,
                                 store->GetY() + 71 + 8);  // the row's price
             return store->GetPriceInput();
         }},
        {"the storage's money taken out",
         [&]() -> CNumberInputWindow* {
             auto* storage = m_driver.Add(new CDepositWindow);
             storage->SetNpc(kInPlaceStorageNpc);
             storage->Show();
             storage->SetActive(true, false);
             m_driver.Frame();
             PlayerPress(storage->GetControl("DEPOSIT_SEED02_BUTTON"));
             return storage->GetNumberInput();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        qmtest::ExpectClicksInPlaceStepTheAmount(m_driver, c.open());
    }
}

}  // namespace
