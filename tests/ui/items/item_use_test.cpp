// A double-click on an item: taken off, a window opened, worn or used.
#include <gtest/gtest.h>

#include "tests/ui/items/item_fixture.h"

using namespace itemtest;

namespace {

class ItemUseTest : public ItemTest {
protected:
    ItemUseTest() : m_useSound(m_sound) {}
    uitest::RecordingSound m_sound;
    ScopedUiSound m_useSound;
};

TEST_F(ItemUseTest, OrdinaryItemsAreUsedOrWorn) {
    struct Case {
        Row row;
        std::vector<std::string> calls;
    } cases[] = {
        {kPotion, {"use slot 5"}},
        {kScroll, {"skill 5"}},
        {kBomb, {"targeted Bomb"}},
        {kSword, {"equip Sword (local)"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Icon(c.row, ITEM_IN_INVENTORY)->UseItem());
        EXPECT_EQ(Calls(), c.calls);
    }
    EXPECT_EQ(m_sound.names, std::vector<std::string>{"EquipItem"});
    // Without a player nothing is used.
    m_world.m_hasPlayer = false;
    EXPECT_FALSE(Icon(kPotion, ITEM_IN_INVENTORY)->UseItem());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ItemUseTest, AWornItemComesOffUnlessThePlayerIsDead) {
    CItemIcon* sword = Icon(kSword, ITEM_WORN);
    m_world.m_dead = true;
    EXPECT_FALSE(sword->UseItem());
    EXPECT_TRUE(Calls().empty());
    m_world.m_dead = false;
    EXPECT_TRUE(sword->UseItem());
    EXPECT_EQ(Calls(), std::vector<std::string>{"unequip Sword (local)"});
    EXPECT_EQ(m_sound.names, std::vector<std::string>{"UnequipItem"});
    EXPECT_FALSE(Icon(kPotion, ITEM_ON_GROUND)->UseItem());
}

TEST_F(ItemUseTest, TheGuardedItemIsUsedOnceInTwoSeconds) {
    CItemIcon* guarded = Icon(kGuarded, ITEM_IN_INVENTORY);
    m_driver.Clock().Advance(5000);
    EXPECT_TRUE(guarded->UseItem());
    m_driver.Clock().Advance(1999);
    EXPECT_TRUE(guarded->UseItem());
    EXPECT_EQ(Calls(), std::vector<std::string>{"use slot 5"});
    m_driver.Clock().Advance(1);  // two seconds after the first use
    EXPECT_TRUE(guarded->UseItem());
    EXPECT_EQ(Calls(), std::vector<std::string>{"use slot 5"});
}

// Each map item opens the world map in its own mode, and only when there is
// a world map window.
TEST_F(ItemUseTest, EachMapItemOpensTheWorldMapInItsModeWhenThereIsOne) {
    CItemIcon* map = Icon(kMap, ITEM_IN_INVENTORY);
    EXPECT_FALSE(map->UseItem());
    EXPECT_TRUE(Calls().empty());
    Target(WORLD_MAP_WINDOW_NAME)->Hide();
    const struct {
        uint32_t itemId;
        const char* mode;
    } cases[] = {{1002901, "0"}, {1001784, "1"}, {1003376, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemId);
        map->Init(kMap, c.itemId);
        map->SetState(ITEM_IN_INVENTORY);
        EXPECT_TRUE(map->UseItem());
        EXPECT_EQ(Calls(),
                  (std::vector<std::string>{std::string("World_Map_Interface: map mode ") + c.mode,
                                            "World_Map_Interface: map item " + std::to_string(c.itemId)}));
    }
}

TEST_F(ItemUseTest, TheIncubatorItemShowsAHiddenIncubatorAndIsDroppedOnAShownOne) {
    CItemIcon* item = Icon(kPotion, ITEM_IN_INVENTORY);
    item->Init(kPotion, 1003035);
    item->SetState(ITEM_IN_INVENTORY);
    TargetWindow* incubator = Target(INCUBATOR_WINDOW_NAME);
    incubator->Hide();
    EXPECT_TRUE(item->UseItem());
    EXPECT_TRUE(incubator->IsDrawOn());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(item->UseItem());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Pet_Incubator_Window: icon Potion x1"}));
}

// The clock item closes any clock open and opens a new one of its own (made
// by the registered class for the item); a clock the class refuses to make
// is deleted.
struct ClockCounts {
    int made = 0, deleted = 0;
    bool refuse = false;
} g_clocks;
struct Clock : CBaseWindow, IClockWindow {
    Clock() { ++g_clocks.made; }
    ~Clock() override { ++g_clocks.deleted; }
    bool CreateFor(uint32_t itemId) override {
        CBaseWindow::Create();
        SetName(CLOCK_WINDOW_NAME);
        SetKindId(itemId);
        return !g_clocks.refuse;
    }
};

TEST_F(ItemUseTest, TheClockItemClosesAnyOpenClockAndMakesANewOne) {
    RegisterWindowClass(CLOCK_WINDOW_NAME, [] { return static_cast<CBaseWindow*>(new Clock); });
    CItemIcon* clock = Icon(kClock, ITEM_IN_INVENTORY);
    const auto clocks = [this] {
        std::vector<CBaseWindow*> open;
        m_driver.Mgr().FindAllWindowsByName(CLOCK_WINDOW_NAME, &open);
        return open;
    };
    EXPECT_TRUE(clock->UseItem());
    m_driver.Frame();
    ASSERT_EQ(clocks().size(), 1u);
    CWeakRef first(clocks()[0]);
    EXPECT_TRUE(clocks()[0]->IsDrawOn());
    EXPECT_EQ(clocks()[0]->GetKindId(), 1003906u);
    // Again: the first goes, a new one stands shown.
    EXPECT_TRUE(clock->UseItem());
    m_driver.Frame();
    EXPECT_EQ(first.GetAs<CBaseWindow>(), nullptr);
    ASSERT_EQ(clocks().size(), 1u);
    EXPECT_TRUE(clocks()[0]->IsDrawOn());
    EXPECT_EQ(g_clocks.made, 2);
    EXPECT_EQ(g_clocks.deleted, 1);
    // A clock the class refuses is deleted, and the open one is closed all the same.
    g_clocks.refuse = true;
    EXPECT_FALSE(clock->UseItem());
    m_driver.Frame();
    EXPECT_TRUE(clocks().empty());
    EXPECT_EQ(g_clocks.made, 3);
    EXPECT_EQ(g_clocks.deleted, 3);
    ClearWindowClasses();
}

}  // namespace
