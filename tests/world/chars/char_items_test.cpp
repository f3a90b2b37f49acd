// The server's items in a character: inventory items (event 47) in its
// item container, and a worn item (event 54) as the item handler makes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "net/handlers/item_records.h"
#include "tests/support/table_builder.h"
#include "tests/ui/test_windows.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/hud_windows.h"

namespace {

// Builds the payload of event 47 with values the tests can tell apart on the way out: 77 is read
// back as the item's second id 1, and 42 as m_value1 of its extra record. The slot, count, name
// and item id are the caller's.
std::unique_ptr<CInvenItemMsg> Record(uint8_t slot, uint32_t count, const std::string& name,
                                      uint32_t itemId = 900) {
    auto msg = std::make_unique<CInvenItemMsg>();
    CItemRecord extra;
    extra.m_value1 = 42;
    const uint8_t options[CInvenItemMsg::OPTIONS] = {};
    msg->Set(slot, 0, 0, itemId, 77, count, name.c_str(), nullptr, extra, options);
    return msg;
}

TEST(CharItemsTest, TheServersInventoryItemsFillTheContainer) {
    qmtest::ScopedDatabase db;
    qmtest::TableBuilder items(1, 42);
    // Column 19 holds the id that a record's 900 is looked up by, and column 41 the position where
    // the item is worn.
    items.U32(19).Set(19, 0, 900).Set(41, 0, 3);  // worn at position 3
    db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
    CItemTableMgr table;
    // The global points at a local, so it is cleared before the test ends. The inner block makes
    // the player and its items go first, while the table can still be reached.
    g_pItemTableMgr = &table;
    {
        CPlayerChar player;
        ASSERT_TRUE(player.CreateController());
        CCharController* controller = player.GetController();
        // Event 47 through the character's own queue; a slot outside the
        // container makes nothing.
        PostMessageTo(0, &player, 0, MSG_INVEN_ITEM,
                      MsgDataPtr(Record(6, 3, std::string(200, 'x')).release()), nullptr);
        PostMessageTo(0, &player, 0, MSG_INVEN_ITEM, MsgDataPtr(Record(200, 1, "far").release()), nullptr);
        // Posting only queues the two records; this update takes them and fills the container.
        controller->UpdateController(0);
        CSlotObjectMgr& container = *controller->Data()->Container();
        CItemObject* item = container.GetSlot(6);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetItemId(), 900u);
        EXPECT_EQ(item->GetSecondId(1), 77u);
        EXPECT_EQ(item->GetCount(), 3u);
        // The 200 letters are cut to the name buffer, with one place kept for the terminating
        // zero.
        EXPECT_EQ(std::string(item->GetName()), std::string(DRAW_NAME_SIZE - 1, 'x'));
        EXPECT_EQ(item->Record().m_value1, 42u);
        // One child shows that the record for slot 200 left nothing behind in the container.
        EXPECT_EQ(container.Children().Count(), 1);

        // 54: the handler's record, with its name, date and extra record.
        auto worn = std::make_unique<CCharItemMsg>();
        const uint8_t date[5] = {26, 12, 31, 23, 59};
        // 900 is the id looked up in the table, whose position 3 is where the item is found below.
        // 901 and 5 come back as its second ids 0 and 1.
        worn->Set(900, 901, 5, "Blade", date, CItemRecord(), nullptr);
        PostMessageTo(0, &player, 0, MSG_CHAR_ITEM, MsgDataPtr(worn.release()), nullptr);
        controller->UpdateController(0);
        CItemObject* blade = controller->GetItemInSlot(3);
        ASSERT_TRUE(blade);
        EXPECT_EQ(blade->GetSecondId(0), 901u);
        EXPECT_EQ(blade->GetSecondId(1), 5u);
    }
    g_pItemTableMgr = nullptr;
}

// A deposit window that writes down what it is told, as "item slot count a b" or "refresh value",
// in order of arrival. It takes over the items handed to it, so the test can still look into them
// after the records are gone.
struct DepositWindow : uitest::TestWindow, IDepositView {
    DepositWindow() : uitest::TestWindow(DEPOSIT_WINDOW_ID) {}
    std::vector<std::unique_ptr<CItemObject>> items;
    std::vector<std::string> told;
    void AddStoredItem(std::unique_ptr<CItemObject> item, uint8_t slot, uint32_t count, uint32_t a,
                       uint32_t b) override {
        told.push_back("item " + std::to_string(slot) + " " + std::to_string(count) + " " +
                       std::to_string(a) + " " + std::to_string(b));
        items.push_back(std::move(item));
    }
    void Refresh(uint32_t value) override { told.push_back("refresh " + std::to_string(value)); }
};

// Builds a stored item's record. The two m_after values, 11 and 12, reach the window as the last
// two arguments of AddStoredItem, and 9 is read back from the item's extra record.
std::unique_ptr<CStoredItemMsg> Stored(uint8_t slot, uint32_t count) {
    auto msg = std::make_unique<CStoredItemMsg>();
    const uint8_t options[CStoredItemMsg::OPTIONS] = {};
    CItemRecord extra;
    extra.m_value2 = 9;
    msg->Set(slot, 0, 0, 900, count, "Stored", nullptr, extra, options);
    msg->m_after[0] = 11;
    msg->m_after[1] = 12;
    return msg;
}

TEST(CharItemsTest, StoredItemsGoToTheDepositWindowAndNeverIntoTheInventory) {
    qmtest::ScopedDatabase db;
    qmtest::TableBuilder items(1, 42);
    items.U32(19).Set(19, 0, 900);
    db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
    CItemTableMgr table;
    g_pItemTableMgr = &table;
    CWindowMgr windows;
    windows.Create();
    g_pWindowMgr = &windows;
    {
        CPlayerChar player;
        ASSERT_TRUE(player.CreateController());
        CCharController* controller = player.GetController();
        // This item takes inventory slot 4, the number the stored item uses later, so a mix-up of
        // the two places would show.
        PostMessageTo(0, &player, 0, MSG_INVEN_ITEM, MsgDataPtr(Record(4, 1, "Kept").release()), nullptr);
        controller->UpdateController(0);
        CSlotObjectMgr& container = *controller->Data()->Container();
        CItemObject* kept = container.GetSlot(4);
        ASSERT_TRUE(kept);
        auto post = [&](std::unique_ptr<CMsgPayload> record) {
            // The id is read before the record is released: the order in which call arguments are
            // evaluated is not fixed, and a released pointer is null.
            const uint32_t id = record->m_id;
            PostMessageTo(0, &player, 0, id, MsgDataPtr(record.release()), nullptr);
            // Updating after each post has the records handled one at a time, so the window's
            // state between two of them can be checked.
            controller->UpdateController(0);
        };
        auto value = [](uint8_t v) {
            auto msg = std::make_unique<CItemValueMsg>(MSG_ITEM_VALUE_53);
            msg->Set(v);
            return msg;
        };
        // No deposit window class: no window, nothing kept, nothing left over.
        post(Stored(4, 2));
        post(value(3));
        EXPECT_EQ(windows.FindWindowByName(DEPOSIT_WINDOW_ID), nullptr);
        // From here on the manager can make the window by its id. The cast gives the lambda the
        // base pointer as its return type.
        RegisterWindowClass(DEPOSIT_WINDOW_ID, [] { return static_cast<CBaseWindow*>(new DepositWindow); });
        // The refresh alone makes no window; a stored item makes it once.
        post(value(3));
        EXPECT_EQ(windows.FindWindowByName(DEPOSIT_WINDOW_ID), nullptr);
        post(Stored(4, 2));
        post(Stored(5, 0));  // no count: nothing
        post(Stored(6, 1));
        post(value(3));
        std::vector<CBaseWindow*> found;
        // Two stored items with a count arrived since the class was registered, yet there is a
        // single window: the second item found the first one's.
        ASSERT_EQ(windows.FindAllWindowsByName(DEPOSIT_WINDOW_ID, &found), 1);
        auto* deposit = dynamic_cast<DepositWindow*>(found[0]);
        ASSERT_TRUE(deposit);
        // The first stored item and the first two refreshes are missing because no window was
        // there to hear them. Slot 5 is missing because its count was 0.
        EXPECT_EQ(deposit->told, (std::vector<std::string>{"item 4 2 11 12", "item 6 1 11 12", "refresh 3"}));
        ASSERT_EQ(deposit->items.size(), 2u);
        EXPECT_EQ(deposit->items[0]->GetCount(), 2u);
        EXPECT_EQ(deposit->items[0]->GetState(), 8u);
        EXPECT_STREQ(deposit->items[0]->GetName(), "Stored");
        EXPECT_EQ(deposit->items[0]->Record().m_value2, 9u);
        // The inventory slot of the same number keeps its own item.
        EXPECT_EQ(container.GetSlot(4), kept);
        EXPECT_EQ(container.Children().Count(), 1);
    }
    // The windows, which hold the stored items, are released while both globals still point at
    // living objects.
    windows.Release();
    g_pWindowMgr = nullptr;
    // The registration is not tied to this window manager, so it is taken back here rather than
    // left to later tests.
    ClearWindowClasses();
    g_pItemTableMgr = nullptr;
}

// An item is leaving the bag while a removal of its slot (record 48) waits
// in the player's own queue, and only then.
class ItemLeavingTest : public chartest::CharFixture {
protected:
    // SetUp calls this through the virtual, so the item table is in the database before the test
    // builds its CItemTableMgr. The base's tables come first, as the fixture's characters need
    // them.
    void WriteTables() override {
        CharFixture::WriteTables();
        qmtest::TableBuilder items(2, 42);
        items.U32(19).Set(19, 0, 900).Set(19, 1, 1003906);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
    }
};

// Follows one item through an empty queue, a removal of another slot, a removal of its own slot
// and the update that takes both removals.
TEST_F(ItemLeavingTest, OnlyAQueuedRemovalOfTheItemsSlotCounts) {
    CItemTableMgr table;
    g_pItemTableMgr = &table;
    EXPECT_FALSE(IsPlayerItemLeaving(1003906));  // no player
    CChar* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    CCharController* controller = player->GetController();
    PostMessageTo(0, player, 0, MSG_INVEN_ITEM, MsgDataPtr(Record(3, 1, "Clock", 1003906).release()),
                  nullptr);
    controller->UpdateController(0);
    CSlotObjectMgr& bag = *controller->Data()->Container();
    ASSERT_NE(bag.GetSlot(3), nullptr);
    // Posts without updating, so the removal stays in the player's queue, the very state being
    // asked about.
    auto remove = [&](uint8_t slot) {
        auto msg = std::make_unique<CItemValueMsg>(MSG_ITEM_VALUE_48);
        msg->Set(slot);
        PostMessageTo(0, player, 0, MSG_ITEM_VALUE_48, MsgDataPtr(msg.release()), nullptr);
    };
    EXPECT_FALSE(IsPlayerItemLeaving(1003906));  // an empty queue
    remove(5);                                   // another slot (empty)
    EXPECT_FALSE(IsPlayerItemLeaving(1003906));
    remove(3);
    EXPECT_TRUE(IsPlayerItemLeaving(1003906));
    // Item 900 has a table row but is not in the bag, so the waiting removal of slot 3 says
    // nothing about it.
    EXPECT_FALSE(IsPlayerItemLeaving(900));
    controller->UpdateController(0);  // taken: the slot is empty, the queue too
    EXPECT_EQ(bag.GetSlot(3), nullptr);
    EXPECT_FALSE(IsPlayerItemLeaving(1003906));
    // The fixture clears this global only when its own m_items is set, and this table is a local.
    g_pItemTableMgr = nullptr;
}

}  // namespace
