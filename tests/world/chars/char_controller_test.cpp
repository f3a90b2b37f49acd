/*
 * Drives a character's controller, action and data by posting events to its queue and processing
 * them, by stepping a dash, and by letting time pass for worn items. Results are read back from
 * the character's data, its item slots, the fixture's play count and a fake effect list that logs
 * additions and removals. The item tests write a small table first and point g_pItemTableMgr at a
 * manager for it; the pointer is cleared before that manager goes. The party tests run CTeam
 * alone, then through characters, through the server's list interface and against a logging
 * display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_table.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "tests/world/chars/char_fixture.h"

using namespace chartest;

namespace {

class CharControllerTest : public CharFixture {
protected:
    // Posts an event to the character's own queue.
    void Post(CChar* c, std::unique_ptr<CMsgPayload> payload) {
        // Read before the call: release() empties the pointer, and the order in which arguments
        // are evaluated is not fixed, so reading the id inside the call could go through null.
        const uint32_t id = payload->m_id;
        PostMessageTo(0, c, 0, id, MsgDataPtr(payload.release()), nullptr);
    }
    // An item table of items 900, 901, ... at these equipment positions.
    void WriteItems(std::initializer_list<uint8_t> positions) {
        // Column 19 takes the item id and column 41 the equipment position; 41 is the last index
        // of the 42 columns, so the width must grow with any higher column.
        qmtest::TableBuilder items(uint32_t(positions.size()), 42);
        items.U32(19);
        int r = 0;
        for (uint8_t p : positions) {
            items.Set(19, r, 900 + r).Set(41, r, p);
            ++r;
        }
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
    }
};

TEST_F(CharControllerTest, SetMotion) {
    CChar* player = MakePlayer();
    CChar* monster = Make(CHAR_KIND_MONSTER, 5);
    ASSERT_TRUE(player && monster);
    CAniObject* ani = monster->GetAniObject();
    CCharData* data = monster->GetData();
    struct Case {
        uint32_t motion;
        int32_t aniMotion;  // the animation's motion id after it
        bool loop;
    };
    // A new character already stands (motion 0): the table begins elsewhere.
    for (const Case& c : {Case{15, 15, false}, Case{0, 0, true}, Case{13, 13, false}, Case{14, 14, true},
                          Case{104, 15, true}, Case{108, 13, true}, Case{4, 4, false}}) {
        SCOPED_TRACE(c.motion);
        data->SetMotion(c.motion);
        EXPECT_EQ(data->m_motion, c.motion);
        EXPECT_EQ(ani->GetCurrentMotionId(), c.aniMotion);
        EXPECT_EQ(ani->m_loop != 0, c.loop);
    }
    // Walking leaves the animation as it is.
    data->SetMotion(2);
    // 4 is what the last row of the table left playing.
    EXPECT_EQ(ani->GetCurrentMotionId(), 4);
    // The same motion does not restart the animation.
    data->SetMotion(15);
    // Set by hand as a marker: starting the animation again would be expected to clear it, so
    // finding it still 1 shows that the second call left the animation alone.
    ani->m_stopped = 1;
    data->SetMotion(15);
    EXPECT_EQ(ani->m_stopped, 1);
    // A dead monster stays dead; the user's own dead character takes a new motion.
    data->SetMotion(MOTION_DEAD);
    data->SetMotion(MOTION_WALK);
    EXPECT_EQ(data->m_motion, MOTION_DEAD);
    player->GetData()->SetMotion(MOTION_DEAD);
    player->GetData()->SetMotion(MOTION_WALK);
    EXPECT_EQ(player->GetData()->m_motion, MOTION_WALK);
}

TEST_F(CharControllerTest, MovementEventsWaitForAReadyController) {
    CChar* c = Make(CHAR_KIND_MONSTER, 5);
    ASSERT_TRUE(c);
    CCharController* controller = c->GetController();
    // Closes the gate by hand. Seven events follow: a dash, a move, a move order, the three states
    // 73 to 75, and a speed. The first six must stay in the queue, while the speed passes them
    // although it was posted last.
    controller->m_ready = 0;
    Post(c, std::make_unique<CCharValueMsg>(CHAR_EVENT_DASH, 5, 0, 12, 10));
    Post(c, std::make_unique<CCharMoveMsg>(5, 12, 10));
    auto order = std::make_unique<CCharMoveOrder>();
    order->m_charId = 5;
    order->m_tileX = 12;
    order->m_tileY = 10;
    Post(c, std::move(order));
    for (uint32_t id : {73u, 74u, 75u}) Post(c, std::make_unique<CCharStateMsg>(id));
    Post(c, std::make_unique<CCharValueMsg>(CHAR_EVENT_SPEED, 5, 0x85));
    controller->ProcessMessages();
    EXPECT_EQ(c->GetPort()->Count(), 6);  // only the speed went
    // Once the gate opens, the same queue drains in one pass, and the dash that waited in it takes
    // effect.
    controller->m_ready = 1;
    controller->ProcessMessages();
    EXPECT_EQ(c->GetPort()->Count(), 0);
    EXPECT_TRUE(c->GetAction()->IsDashing());
}

TEST_F(CharControllerTest, Event66AndListA) {
    CChar* c = Make(CHAR_KIND_MONSTER, 5);
    ASSERT_TRUE(c);
    // 0x85 is 0x80 + 5: the high bit turns the run switch on, and the remaining 5 becomes a speed
    // of 5 / 1000 = 0.005.
    Post(c, std::make_unique<CCharValueMsg>(CHAR_EVENT_SPEED, 5, 0x85));
    c->GetController()->ProcessMessages();
    EXPECT_EQ(c->GetData()->m_runSwitch, 1);
    EXPECT_FLOAT_EQ(c->GetData()->m_curSpeed, 0.005f);

    // Returns a copy of the list, so the check for replacement below takes its address from the
    // character's own list and not from the returned value.
    auto list = [&](std::vector<uint32_t> ids, uint8_t count) {
        auto msg = std::make_unique<CIdArrayMsg>();
        msg->Set(ids.size(), ids.data());
        // Written after Set so that the count can disagree with the ids really held; the last call
        // uses this to claim 200 ids while holding three.
        msg->m_count = count;
        Post(c, std::move(msg));
        c->GetController()->ProcessMessages();
        return c->GetData()->m_listA;
    };
    EXPECT_EQ(list({1, 2, 3}, 3), (std::vector<uint32_t>{1, 2, 3}));
    const uint32_t* before = c->GetData()->m_listA.data();
    EXPECT_EQ(list({1, 2, 3}, 3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(c->GetData()->m_listA.data(), before);  // equal: not replaced
    EXPECT_EQ(list({1, 9, 3}, 3), (std::vector<uint32_t>{1, 9, 3}));
    EXPECT_EQ(list({4, 5, 6}, 200), (std::vector<uint32_t>{4, 5, 6}));  // a count past the ids holds the ids
}

TEST_F(CharControllerTest, DashArrivesInTime) {
    CChar* c = Make(CHAR_KIND_MONSTER, 5);
    ASSERT_TRUE(c);
    // A cell is 24 by 12 units, so the start is (240, 120) and the target cell (20, 11) is (480,
    // 132).
    c->SetPosition(10 * 24, 10 * 12, 0);
    CCharAction* action = c->GetAction();
    // The play count is taken before the dash, so that whatever was already playing is not counted
    // as dust.
    const size_t before = m_play.GetCount();
    action->Dash(20, 11);  // 240.3 map units away
    EXPECT_EQ(c->GetData()->m_motion, MOTION_PUSHED);
    // The dash covers 20 units a step: 240.3 / 20 is 12.02, rounded up to 13 steps, and one more
    // frame is allowed for the arrival, 14 in all.
    const int limit = int(std::ceil(std::hypot(240.0, 12.0) / 20.0)) + 1;
    int frames = 0;
    // The cap of 100 frames turns a dash that does not end into a failed check instead of a hang.
    while (action->IsDashing() && frames < 100) {
        c->GetController()->Holder()->Update();
        ++frames;
    }
    EXPECT_LE(frames, limit);
    EXPECT_EQ(c->m_x, 20 * 24);
    EXPECT_EQ(c->m_y, 11 * 12);
    EXPECT_EQ(c->GetController()->Holder()->m_arrived, 1);
    // Dust every fourth step: steps 0, 4, 8 and 12 of the thirteen.
    EXPECT_EQ(m_play.GetCount() - before, 4u);
    // A cell no map can have (the server's cells are 16-bit) starts nothing.
    for (int32_t far : {65536, 100000000}) {
        action->Dash(far, 11);
        EXPECT_FALSE(action->IsDashing()) << far;
    }
    // Held down, nothing starts.
    c->GetData()->SetMotion(MOTION_HELD_DOWN);
    // Cell (30, 10) is an ordinary one, so the refusal comes from the motion and not from the
    // bounds tested above.
    action->Dash(30, 10);
    EXPECT_FALSE(action->IsDashing());
}

TEST_F(CharControllerTest, TimedItemsAndTheirSlots) {
    const uint8_t positions[6] = {0, 3, 9, 10, 11, 12};
    WriteItems({0, 3, 9, 10, 11, 12});
    CItemTableMgr table;
    g_pItemTableMgr = &table;
    CChar* c = Make(CHAR_KIND_PLAYER, 5);
    ASSERT_TRUE(c);
    CCharController* controller = c->GetController();
    EXPECT_FALSE(controller->UseEffectItem(900, 500));  // no equipment position
    EXPECT_FALSE(controller->UseEffectItem(999, 500));  // no such item
    // The slot index an item reports is not its equipment position: positions 9, 10, 11 and 12
    // report 1, 2, 5 and 7, while position 3 reports 3. GetItemInSlot takes the position. Entry 0
    // is not checked, as item 900 is refused.
    const int32_t slots[6] = {0, 3, 1, 2, 5, 7};
    for (int r = 1; r < 6; ++r) {
        SCOPED_TRACE(r);
        // Each item gets one millisecond more than the one before, 500 for item 901 up to 504 for
        // item 905, so that they run out one at a time.
        ASSERT_TRUE(controller->UseEffectItem(900 + uint32_t(r), 499 + uint32_t(r)));
        CItemObject* item = controller->GetItemInSlot(positions[r]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetSlotIndex(), slots[r]);
        EXPECT_EQ(item->GetState(), 24u);
    }
    controller->UpdateController(499);
    EXPECT_TRUE(controller->GetItemInSlot(3));
    controller->UpdateController(1);  // item 901 had 500 ms: taken off when 500 have passed
    EXPECT_FALSE(controller->GetItemInSlot(3));
    EXPECT_TRUE(controller->GetItemInSlot(9));
    // After 500 ms item 902, given 501, still has 1 ms left, so four of the five timed items
    // remain.
    EXPECT_EQ(controller->m_timedItems.size(), 4u);
    // The manager is a local of this test, so the global pointer must not outlive it.
    g_pItemTableMgr = nullptr;
}

TEST_F(CharControllerTest, AnItemEquippedOverATimedOneKeepsTheOtherTimes) {
    WriteItems({3, 4, 3});
    CItemTableMgr table;
    g_pItemTableMgr = &table;
    CChar* c = Make(CHAR_KIND_PLAYER, 5);
    ASSERT_TRUE(c);
    CCharController* controller = c->GetController();
    ASSERT_TRUE(controller->UseEffectItem(900, 100));   // slot 3, 100 ms
    ASSERT_TRUE(controller->UseEffectItem(901, 5000));  // slot 4, 5 s
    // An ordinary item over slot 3.
    ASSERT_TRUE(controller->Equip(std::unique_ptr<CItemObject>(table.CreateItem(902))));
    // Items and their remaining times are two lists matched by index, so an item leaving one must
    // leave the other too. If the 100 ms of item 900 stayed behind, item 901 would take it over
    // and come off at the next update.
    EXPECT_EQ(controller->m_timedItems.size(), controller->m_timedLeft.size());
    controller->UpdateController(100);
    EXPECT_TRUE(controller->GetItemInSlot(4));  // still 4,900 ms left
    EXPECT_TRUE(controller->GetItemInSlot(3));  // the ordinary item is not timed
    controller->UpdateController(4900);
    EXPECT_FALSE(controller->GetItemInSlot(4));
    g_pItemTableMgr = nullptr;
}

// Items 900-903 at positions 1-4; 901 and 903 carry an effect animation.
class CharEquipmentTest : public CharControllerTest {
protected:
    // The number of the set table's data file; it has nothing to do with the item that has the
    // same id.
    static constexpr int kSetFile = 900;
    void SetUp() override {
        CharControllerTest::SetUp();
        qmtest::TableBuilder items(4, 45);
        items.U32(19).Ref(44);
        for (int r = 0; r < 4; ++r) items.Set(19, r, 900 + r).Set(41, r, r + 1);
        // Row 1 is item 901 with animation 700, and row 3 is item 903 with animation 10000, which
        // counts as having none. Rows 0 and 2 leave the column unset.
        items.Set(44, 1, {700, 1, 2}).Set(44, 3, {10000, 0, 0});
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        m_table = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_table.get();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: first the global pointer, then the manager it
        // points to, then the fixture beneath.
        g_pItemTableMgr = nullptr;
        m_table.reset();
        CharControllerTest::TearDown();
    }
    bool Wear(CCharController* controller, uint32_t itemId) {
        // CreateItem's result goes straight into a unique_ptr that is moved to the controller, so
        // the test keeps no pointer to the worn item.
        return controller->Equip(std::unique_ptr<CItemObject>(m_table->CreateItem(itemId)));
    }
    // Sets: 900 + 901 (a row for each member) give (+5, -2); 902 + 903 give +7.
    void WriteSets() {
        qmtest::TableBuilder sets(3, 26);
        sets.U32(1).U32(3).U32(4).U16(25);
        // Both rows describe the same set, one keyed by item 900 and one by 901, with equal
        // bonuses in columns 16 and 17. A sum over rows instead of sets would give (10, -4).
        for (int r = 0; r < 2; ++r)
            sets.Set(1, r, 900 + r)
                .Set(3, r, 900)
                .Set(4, r, 901)
                .Set(25, r, 0x7)
                .Set(16, r, 5)
                .Set(17, r, -2);
        // This set has a single row, keyed by 902 alone; it must count just the same once 903 is
        // worn as well.
        sets.Set(1, 2, 902).Set(3, 2, 902).Set(4, 2, 903).Set(25, 2, 0x3).Set(16, 2, 7);
        m_db.Write(kSetFile, sets);
        auto table = std::make_unique<CDataTable>();
        ASSERT_TRUE(table->LoadDataTable(kSetFile));
        m_table->SetSetTable(std::move(table));
    }
    std::unique_ptr<CItemTableMgr> m_table;
};

TEST_F(CharEquipmentTest, CompleteSetsGiveTheirBonusOnce) {
    WriteSets();
    CChar* c = Make(CHAR_KIND_PLAYER, 5);
    ASSERT_TRUE(c);
    CCharController* controller = c->GetController();
    // Points into the character's data, so each check below reads the totals as they stand after
    // the latest change.
    const int32_t* bonus = c->GetData()->m_setBonus;
    auto bonusIs = [&](int32_t first, int32_t second) {
        EXPECT_EQ(bonus[0], first);
        EXPECT_EQ(bonus[1], second);
        // The remaining entries must stay zero, which catches a bonus added under the wrong index.
        for (int k = 2; k < SET_BONUS_COUNT; ++k) EXPECT_EQ(bonus[k], 0) << k;
    };
    ASSERT_TRUE(Wear(controller, 900));
    bonusIs(0, 0);  // one member of two
    ASSERT_TRUE(Wear(controller, 901));
    bonusIs(5, -2);  // both members: the set's two rows count once
    ASSERT_TRUE(Wear(controller, 902));
    bonusIs(5, -2);
    ASSERT_TRUE(Wear(controller, 903));
    // Two complete sets add up: 5 + 7 = 12 in the first entry, while the second keeps the -2 of
    // the first set.
    bonusIs(12, -2);
    // Position 2 holds item 901, so the first set breaks and takes both its values back: 12 - 5 =
    // 7 and -2 + 2 = 0.
    controller->TakeOff(2);
    bonusIs(7, 0);
    // Without a set table there are no set bonuses.
    m_table->SetSetTable(nullptr);
    // The refresh builds the totals anew: the 7 goes although 902 and 903 are still worn.
    controller->RefreshEquipmentEffects();
    bonusIs(0, 0);
}

TEST_F(CharEquipmentTest, WornItemsCarryTheirEffects) {
    CChar* c = Make(CHAR_KIND_PLAYER, 5);
    ASSERT_TRUE(c);
    CCharController* controller = c->GetController();
    FakeEffectList* effects = Effects(c);
    ASSERT_TRUE(effects);
    ASSERT_TRUE(Wear(controller, 900));  // no effect animation
    ASSERT_TRUE(Wear(controller, 903));  // animation 10000: none
    EXPECT_TRUE(effects->effects.empty());
    ASSERT_TRUE(Wear(controller, 901));
    ASSERT_EQ(effects->effects.size(), 1u);
    // The key's first number is 1000000 plus the item id 901, and the value ends with the three
    // numbers of the item's column 44: 700, 1, 2.
    EXPECT_EQ(effects->effects.at({1000901, 2}), (std::vector<int32_t>{4, 700, 1, 2}));
    controller->RefreshEquipmentEffects();
    // The log still holds the one addition made when 901 was put on; a remove and add pair would
    // have made it three entries.
    EXPECT_EQ(effects->log.size(), 1u);  // kept, not made again
    controller->TakeOff(2);
    EXPECT_TRUE(effects->effects.empty());
    // A character made while no effects are installed has no effect list:
    // its items are worn all the same.
    SetCharEffects(nullptr);
    CChar* plain = Make(CHAR_KIND_PLAYER, 6);
    // Effects are installed again at once, so that only the character just made goes without a
    // list.
    SetCharEffects(&m_effects);
    ASSERT_TRUE(plain && !plain->GetEffects());
    ASSERT_TRUE(Wear(plain->GetController(), 901));
    EXPECT_TRUE(plain->GetController()->GetItemInSlot(2));
}

TEST_F(CharEquipmentTest, ANewLookKeepsTheWornItemsAndTheirTimes) {
    CChar* c = MakePlayer();
    ASSERT_TRUE(c);
    CCharController* controller = c->GetController();
    ASSERT_TRUE(controller->UseEffectItem(900, 5000));  // position 1, 5 s
    ASSERT_TRUE(Wear(controller, 901));                 // position 2, with an effect
    controller->UpdateController(2000);
    FakeEffectList* effects = Effects(c);
    // Drops the entry written when 901 was put on, leaving the log to show just what the change of
    // look does.
    effects->log.clear();
    CCharAppearance record;
    record.m_smallFields[0] = 3;  // another appearance kind
    m_mgr->ApplyAppearance(record, c);
    EXPECT_EQ(c->GetData()->m_appearanceKind, 3);
    // The effect is made again on the new look; both items are still worn.
    EXPECT_EQ(effects->log, (std::vector<std::string>{"remove 1000901", "add 1000901 700"}));
    ASSERT_TRUE(controller->GetItemInSlot(1) && controller->GetItemInSlot(2));
    // 5000 ms less the 2000 already passed. There is one entry because item 901 was worn without a
    // time.
    EXPECT_EQ(controller->m_timedLeft, (std::vector<uint32_t>{3000}));
    // The same kind again changes nothing.
    m_mgr->ApplyAppearance(record, c);
    EXPECT_EQ(effects->log.size(), 2u);
    // The timed item comes off when its remaining 3 s have passed.
    controller->UpdateController(2999);
    EXPECT_TRUE(controller->GetItemInSlot(1));
    controller->UpdateController(1);
    EXPECT_FALSE(controller->GetItemInSlot(1));
    EXPECT_TRUE(controller->GetItemInSlot(2));
}

TEST_F(CharControllerTest, ValueUpdatesAndCode11ReCheckTheRunStance) {
    CChar* c = MakePlayer();
    ASSERT_TRUE(c);
    CCharData* data = c->GetData();
    c->GetAction()->SetRunning(false);
    data->SetMotion(MOTION_STAND);
    // Posts one status update and processes it at once, so the data can be checked as soon as the
    // call returns. The stance byte is always filled in; the flags decide whether it is used.
    auto update = [&](uint8_t flags, uint8_t stance) {
        CStatusBlockFields fields;
        fields.m_flags = flags;
        fields.m_group08Byte = stance;
        auto msg = std::make_unique<CStatusBlockMsg>();
        msg->Set(fields);
        Post(c, std::move(msg));
        c->GetController()->ProcessMessages();
    };
    struct Case {
        uint8_t flags, stance;
        uint32_t motionBefore;
        uint8_t runFlag;
        uint32_t motionAfter;
    };
    // Flag 0x08 says that the update carries a stance, and 0x02 does not. The rows depend on their
    // order: the third expects run flag 0 because the second left it so, even though its own
    // stance byte is 1. The fourth leaves the character running with the flag set, which the code
    // 11 check below starts from.
    for (const Case& k : {
             Case{0x08, 1, MOTION_STAND, 1, MOTION_STAND},  // standing: only the flag
             Case{0x08, 0, MOTION_RUN, 0, MOTION_WALK},     // running: it walks on
             Case{0x02, 1, MOTION_WALK, 0, MOTION_WALK},    // no stance in the update: as it was
             Case{0x08, 1, MOTION_WALK, 1, MOTION_RUN},
         }) {
        SCOPED_TRACE(int(k.flags) * 10 + k.stance);
        data->SetMotion(k.motionBefore);
        update(k.flags, k.stance);
        EXPECT_EQ(data->m_runFlag, k.runFlag);
        EXPECT_EQ(data->m_motion, k.motionAfter);
    }
    // Code 11 re-checks it too.
    data->m_stance = 0;
    // The third byte, 90, lands in VALUE_HUNDRED_B. Nothing here carries a stance, so the re-check
    // goes by the stored one, just set to 0, and turns the run left by the last row into a walk.
    const uint8_t code11[3] = {0, 0, 90};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(11, code11, sizeof code11));
    EXPECT_EQ(data->m_values[VALUE_HUNDRED_B], 90u);
    EXPECT_EQ(data->m_runFlag, 0);
    EXPECT_EQ(data->m_motion, MOTION_WALK);
}

TEST_F(CharControllerTest, TheStatusListHoldsEachStatusOnceAndIsBounded) {
    CChar* c = MakePlayer();
    ASSERT_TRUE(c);
    // Only posts: the events pile up in the queue until ProcessMessages handles them in one pass.
    auto add = [&](uint32_t skillId) {
        auto msg = std::make_unique<CTargetTextMsg>();
        msg->Set(1, 1, 0, skillId, "", 0, 0);
        Post(c, std::move(msg));
    };
    add(3000005);
    add(3000005);
    // With the id sent twice above, these make 202 events for 201 different ids; the repeated one
    // must take a single place, and the list stops at MAX_BUFF_ENTRIES.
    for (uint32_t k = 0; k < 200; ++k) add(3001000 + k);
    c->GetController()->ProcessMessages();
    // A reference and not a copy, so the checks after the second pass see the changed list.
    const std::vector<uint32_t>& list = c->GetData()->m_buffs[0];
    ASSERT_EQ(list.size(), MAX_BUFF_ENTRIES);
    EXPECT_EQ(std::count(list.begin(), list.end(), 3000005u), 1);
    // A removed status leaves room for another.
    auto removed = std::make_unique<CThreeValuesMsg>();
    removed->Set(1, 3000005, 0);
    Post(c, std::move(removed));
    // Must be posted after the removal: the list is full, and events are taken in order, so an
    // addition handled first would find no room.
    add(3002000);
    c->GetController()->ProcessMessages();
    EXPECT_EQ(list.size(), MAX_BUFF_ENTRIES);
    EXPECT_EQ(list.back(), 3002000u);
}

TEST_F(CharControllerTest, PartyList) {
    CTeam team;
    auto member = [](const char* name, uint8_t state) {
        CTeamMember m;
        CopyRecordText(m.m_name, name);
        m.m_state = state;
        return m;
    };
    team.AddOrUpdateMember(member("Ann", 1), "Me");
    team.AddOrUpdateMember(member("Bob", 1), "Me");
    // A name already in the list is updated in place of being added, so the count stays at two and
    // Ann's state becomes 2.
    team.AddOrUpdateMember(member("Ann", 2), "Me");
    EXPECT_EQ(team.Count(), 2u);
    EXPECT_EQ(team.FindMember("Ann")->m_state, 2);
    // Unlike AddOrUpdateMember, UpdateMember does not add an unknown name; it returns false and
    // leaves the count alone.
    EXPECT_FALSE(team.UpdateMember(member("Cid", 3), "Me"));
    EXPECT_EQ(team.Count(), 2u);
    EXPECT_TRUE(team.UpdateMember(member("Bob", 3), "Me"));
    EXPECT_EQ(team.FindMember("Bob")->m_state, 3);
    // Promotion does two things: it moves Bob ahead of Ann, who was added first, and sets his
    // leader mark.
    team.PromoteMember("Bob");
    EXPECT_STREQ(team.Members().front().m_name, "Bob");
    EXPECT_EQ(team.Members().front().m_leader, 1);
    team.RemoveMember("Ann");
    EXPECT_FALSE(team.HasMember("Ann"));
    // Names are kept to 59 bytes.
    const std::string longName(80, 'x');
    team.AddOrUpdateMember(member(longName.c_str(), 1), "Me");
    EXPECT_TRUE(team.HasMember(std::string(59, 'x').c_str()));
    team.Clear();
    EXPECT_EQ(team.Count(), 0u);

    CChar* c = Make(CHAR_KIND_PLAYER, 5);
    auto party = std::make_unique<CTeam>();
    party->AddOrUpdateMember(member("Dee", 1), "Me");
    // The character takes the list over; from here it is reached through the controller, which
    // looks the name up in it.
    c->GetData()->SetParty(std::move(party));
    EXPECT_TRUE(c->GetController()->IsTeamMember("Dee"));
}

TEST_F(CharControllerTest, ACharactersOwnRecordInTheParties) {
    CChar* player = MakePlayer();
    CChar* ally = Make(CHAR_KIND_PLAYER, 5);
    ASSERT_TRUE(player && ally);
    // The character's own record is found by this text, so it must match the name used in the
    // records below.
    CChar::CopyText(ally->m_info, "Ann");
    auto record = [](const char* name, uint8_t leader, uint8_t state) {
        CTeamMember m;
        CopyRecordText(m.m_name, name);
        m.m_leader = leader;
        m.m_state = state;
        return m;
    };
    // Without records both answer 0.
    EXPECT_EQ(player->OwnLeaderMark(), 0);
    EXPECT_EQ(ally->OwnStateInUserParty(), 0);
    player->GetData()->Party().AddOrUpdateMember(record("Me", 1, 2), "Me");
    player->GetData()->Party().AddOrUpdateMember(record("Ann", 0, 3), "Me");
    // Ann's state is 4 in her own list and 3 in the user's, so the answers below show which of the
    // two lists was read.
    ally->GetData()->Party().AddOrUpdateMember(record("Ann", 1, 4), "Me");
    EXPECT_EQ(player->OwnLeaderMark(), 1);
    EXPECT_EQ(player->OwnStateInUserParty(), 2);
    EXPECT_EQ(ally->OwnLeaderMark(), 1);        // from its own list
    EXPECT_EQ(ally->OwnStateInUserParty(), 3);  // from the user's list
}

// The session fills the list through the server's members: the detail form
// is the state and says which fields came.
TEST_F(CharControllerTest, PartyListOfTheServersMembers) {
    CTeam team;
    // Changes go in through the interface the session uses and are read back from the CTeam behind
    // it; the interface's calls take no user name, unlike CTeam's own.
    IPartyList& list = team;
    // Fills the same details for each member whatever the form, so a field that stays empty in the
    // list was left out because of the form and not because the server sent nothing.
    auto member = [](const char* name, uint8_t kind, uint8_t form) {
        CPartyMember m;
        CopyRecordText(m.m_name, name);
        m.m_kind = kind;
        m.m_detailForm = form;
        m.m_value = CHAR_PLAYER_BASE + 4;
        m.m_level = 1;
        m.m_extraValue = 77;
        CopyRecordText(m.m_text, "town");
        m.m_byte = 140;
        m.m_words[0] = 11;
        m.m_words[1] = 12;
        m.m_words[2] = 13;
        return m;
    };
    // The team name has a larger limit than member names: 100 of these 120 characters are kept.
    list.SetTeam(std::string(120, 'L').c_str(), 1);
    EXPECT_EQ(std::strlen(team.TeamName()), 100u);
    EXPECT_EQ(team.ShareMode(), 1);
    list.AddOrUpdateMember(member("Ann", 1, 0));
    list.AddOrUpdateMember(member("Bob", 2, 3));
    list.AddOrUpdateMember(member("Cid", 0, 2));
    ASSERT_EQ(team.Count(), 3u);
    // Taken after the three additions. The pointer to Ann is read again after her promotion and
    // update, so it must still lead to her record then.
    const CTeamMember* ann = team.FindMember("Ann");
    const CTeamMember* bob = team.FindMember("Bob");
    const CTeamMember* cid = team.FindMember("Cid");
    EXPECT_EQ(ann->m_state, 0);
    // Form 0 brings the extra value as the time but no location, though the text was filled in;
    // for Bob, form 3 brings the gauge and the coordinates and leaves the time 0.
    EXPECT_EQ(ann->m_time, 77u);
    EXPECT_EQ(ann->m_flagA, 0);
    EXPECT_STREQ(ann->m_location, "");
    EXPECT_EQ(bob->m_state, 3);
    EXPECT_EQ(bob->m_flagA, 1);
    EXPECT_EQ(bob->m_flagB, 1);
    EXPECT_EQ(bob->m_resourceId, CHAR_PLAYER_BASE + 4);
    EXPECT_EQ(bob->m_gauge, 140);  // the window draws at most 100
    EXPECT_EQ(bob->m_x, 11);
    EXPECT_EQ(bob->m_y, 12);
    EXPECT_EQ(bob->m_time, 0u);
    EXPECT_STREQ(cid->m_location, "town");
    EXPECT_EQ(bob->m_leader, 0) << "the leader comes from the leader report only";

    list.UpdateMember(member("Dee", 3, 3));  // not in the list: nothing
    EXPECT_EQ(team.Count(), 3u);
    list.PromoteMember("Ann");
    // Set directly, since this choice belongs to the user and the server's record has no such
    // field.
    team.FindMember("Ann")->m_shown = 1;
    // Form 1 now brings the location that form 0 had left empty.
    list.UpdateMember(member("Ann", 1, 1));
    EXPECT_EQ(ann->m_state, 1);
    EXPECT_STREQ(ann->m_location, "town");
    EXPECT_EQ(ann->m_leader, 1) << "an update keeps the leader";
    EXPECT_EQ(ann->m_shown, 1) << "and the user's mini-window choice";
    EXPECT_STREQ(team.Members().front().m_name, "Ann");
    list.RemoveMember("Bob");
    EXPECT_FALSE(team.HasMember("Bob"));
    // Server names are cut to the list's 59 bytes.
    list.AddOrUpdateMember(member(std::string(200, 'z').c_str(), 1, 0));
    EXPECT_TRUE(team.HasMember(std::string(59, 'z').c_str()));
    team.Clear();
    // Clearing empties the team's name along with its members.
    EXPECT_STREQ(team.TeamName(), "");
}

// The list keeps the mini team window's rows: a followed member in state 3
// has a row, any other state takes it away; the user never has one.
TEST_F(CharControllerTest, PartyListDrivesTheMiniTeamRows) {
    // Stands in for the mini team window and writes down each call, so the test can compare both
    // the calls and their order.
    struct Display : ITeamDisplay {
        std::vector<std::string> log;
        void AddMember(const char* n) override { log.push_back(std::string("add ") + n); }
        void RemoveMember(const char* n) override { log.push_back(std::string("remove ") + n); }
        void RemoveAll() override { log.push_back("all"); }
        void AddAllMembers() override {}
    } display;
    CTeam::s_pDisplay = &display;
    CTeam team;
    auto record = [](const char* name, uint8_t state, uint8_t shown) {
        CTeamMember m;
        CopyRecordText(m.m_name, name);
        m.m_state = state;
        m.m_shown = shown;
        return m;
    };
    // Ann is followed and in state 3, so she gets a row. The next call gives the user's own name
    // the same values and must log nothing.
    team.AddOrUpdateMember(record("Ann", 3, 1), "Me");
    team.AddOrUpdateMember(record("Me", 3, 1), "Me");
    team.AddOrUpdateMember(record("Ann", 1, 0), "Me");  // the flag stays, the state leaves
    // The record says not followed, yet the row returns: the mark kept from the first call
    // decides, together with state 3.
    team.UpdateMember(record("Ann", 3, 0), "Me");
    team.RemoveMember("Ann");
    team.Clear();
    // The static pointer would otherwise lead to a local that is gone when the test ends, and
    // later lists would call it.
    CTeam::s_pDisplay = nullptr;
    EXPECT_EQ(display.log,
              (std::vector<std::string>{"add Ann", "remove Ann", "add Ann", "remove Ann", "all"}));
}

}  // namespace
