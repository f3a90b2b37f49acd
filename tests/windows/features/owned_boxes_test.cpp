// The boxes a store of one's own raises stand over it through a click on it
// and go when it closes: its refusal of a bag slot already listed, and its
// question before it closes.
#include <gtest/gtest.h>

#include <functional>

#include "data/slot_object_mgr.h"
#include "tests/ui/owned_box.h"
#include "tests/windows/features/storage_fixture.h"
#include "windows/features/user_store_window.h"

namespace {

class FeatureOwnedBoxesTest : public storagetest::StorageFixture {};

TEST_F(FeatureOwnedBoxesTest, TheStoresBoxesStayOverItAndGoWithIt) {
    UseTextInput();
    CSlotObjectMgr* bag = g_pCharMgr->GetPlayer()->GetData()->Container();
    auto* potion = dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemtest::kIds[itemtest::kPotion]));
    potion->SetSlotIndex(3);
    bag->AddChild(potion);
    bag->PutInSlot(potion, 3);
    struct Case {
        const char* what;
        std::function<void(CUserStoreWindow*)> raise;
    } cases[] = {
        {"a bag slot listed twice",
         [potion](CUserStoreWindow* store) {
             store->AddItem(potion, 1);
             store->AddItem(potion, 1);
         }},
        {"the question before it closes", [](CUserStoreWindow* store) { store->AskClose(); }},
    };
    const uint32_t looks[2] = {2200001, 2200002};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* store = m_driver.Add(new CUserStoreWindow);
        store->BeginSetup(false, "Heading", 300, 2, looks);
        m_driver.Frame();
        uitest::ExpectBoxGoesWithItsWindow(
            m_driver, store, [&] { c.raise(store); }, [store] { store->Hide(); });
        m_driver.Mgr().CloseMessageBoxes();
        m_driver.Frame();
    }
}

}  // namespace
