// The test bed of the feature windows that work on the player's own
// character and bag (fishing, cooking, the account transfer): the session
// over a scripted socket, the window driver with its cursor, the feature
// window classes installed, an item table of the test's own with the item
// icons' factory, and the player.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/item_table_mgr.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/table_builder.h"
#include "tests/support/window_driver.h"
#include "tests/windows/features/feature_fixture.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "windows/features/features_startup.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace featuretest {

class PlayerFeatureFixture : public chartest::CharFixture {
protected:
    explicit PlayerFeatureFixture(std::map<int, std::vector<std::string>> texts)
        : m_texts(std::move(texts)) {}

    // The session, the cursor and the window classes, then the item table
    // (made by the test), the test's further tables and the player.
    void SetUpWithItems(const qmtest::TableBuilder& items) {
        CharFixture::SetUp();
        ASSERT_TRUE(m_session.Open());
        m_driver.UseCursor();
        InstallFeatureWindowClasses();
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
        MoreTables();
        m_player = MakePlayer(1);
        ASSERT_TRUE(m_player);
    }
    // The tables a test needs besides the items, made before the player.
    virtual void MoreTables() {}
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        ClearWindowClasses();
        m_player = nullptr;
        m_mgr->RemoveAllChars(false);
        g_pItemTableMgr = nullptr;
        m_items.reset();
        m_session.Close();
        CharFixture::TearDown();
    }

    std::vector<Bytes> Sent() { return m_session.Sent(); }
    // The item put into the player's bag slot.
    CItemIcon* Put(uint32_t itemId, int32_t slot, uint32_t count = 1) {
        return dynamic_cast<CItemIcon*>(
            m_player->GetController()->GetOrCreateItem(itemId, count, slot, true));
    }
    void ClickControl(CBaseWindow* control) { featuretest::ClickControl(m_driver, control); }

    SessionBed m_session;
    qmtest::ScopedTextTables m_texts;
    qmtest::WindowDriver m_driver;
    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_factoryScope{m_factory};
    std::unique_ptr<CItemTableMgr> m_items;
    CChar* m_player = nullptr;
};

}  // namespace featuretest
