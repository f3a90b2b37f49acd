// The boxes the feature windows raise stand over them through a click on
// the window and go when it closes: the store's question before it closes.
#include <gtest/gtest.h>

#include "tests/ui/owned_box.h"
#include "tests/windows/features/storage_fixture.h"
#include "windows/features/user_store_window.h"

namespace {

class FeatureOwnedBoxesTest : public storagetest::StorageFixture {};

TEST_F(FeatureOwnedBoxesTest, TheStoresCloseQuestionStaysOverItAndGoesWithIt) {
    UseTextInput();
    auto* store = m_driver.Add(new CUserStoreWindow);
    const uint32_t looks[2] = {2200001, 2200002};
    store->BeginSetup(false, "Heading", 300, 2, looks);
    m_driver.Frame();
    uitest::ExpectBoxGoesWithItsWindow(
        m_driver, store, [store] { store->AskClose(); }, [store] { store->Hide(); });
}

}  // namespace
