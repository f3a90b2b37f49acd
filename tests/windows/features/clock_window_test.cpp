// The clock window with the player in the field: it stays while its item
// stays in the bag and closes itself once a removal of the item's slot
// (record 48) waits in the player's own queue.
#include "windows/features/clock_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/message.h"
#include "net/handlers/item_records.h"
#include "tests/anim/ani_test_util.h"
#include "tests/windows/features/player_feature_fixture.h"
#include "ui/items/item_targets.h"

namespace {

class ClockWindowTest : public featuretest::PlayerFeatureFixture {
protected:
    ClockWindowTest() : PlayerFeatureFixture({}) {}
    void SetUp() override {
        qmtest::TableBuilder items(2, ITEM_COL_ITEM_ID + 1);
        items.Text(ITEM_COL_NAME).U32(ITEM_COL_ITEM_ID);
        items.Set(ITEM_COL_NAME, 0, "Pocket Clock").Set(ITEM_COL_ITEM_ID, 0, CLOCK_ITEM_ID);
        items.Set(ITEM_COL_NAME, 1, "Herb").Set(ITEM_COL_ITEM_ID, 1, 3001);
        ASSERT_NO_FATAL_FAILURE(SetUpWithItems(items));
        // The clock's picture and its ten digits (motions 0-10).
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m <= 10; ++m)
            motions.push_back(Motion(m, {Direction(2, {Layer({Image(0)})}, 20)}));
        m_ani.Write(CLOCK_ANIMATION, File(14, motions));
    }
    CClockWindow* Open() {
        auto* clock = new CClockWindow;
        if (!clock->CreateFor(CLOCK_ITEM_ID)) {
            delete clock;
            return nullptr;
        }
        m_driver.Add(clock);
        clock->Show();
        return clock;
    }
    bool IsOpen() {
        return m_driver.Mgr().FindWindowByName(CLOCK_WINDOW_NAME, CLOCK_ITEM_ID, true) != nullptr;
    }
    void Remove(uint8_t slot) {
        auto msg = std::make_unique<CItemValueMsg>(MSG_ITEM_VALUE_48);
        msg->Set(slot);
        PostMessageTo(0, m_player, 0, MSG_ITEM_VALUE_48, MsgDataPtr(msg.release()), nullptr);
    }
};

TEST_F(ClockWindowTest, ItClosesOnceItsItemIsOnItsWayOutOfTheBag) {
    ASSERT_NE(Put(CLOCK_ITEM_ID, 3), nullptr);
    ASSERT_NE(Put(3001, 5), nullptr);
    ASSERT_NE(Open(), nullptr);
    m_driver.Frame(2);
    EXPECT_TRUE(IsOpen());
    // Another item leaving changes nothing; the clock's own closes it.
    Remove(5);
    m_driver.Frame();
    EXPECT_TRUE(IsOpen());
    Remove(3);
    m_driver.Frame();
    EXPECT_FALSE(IsOpen());
}

}  // namespace
