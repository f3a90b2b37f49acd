/*
 * Checks how items read their cells from an item table, how the table manager builds and looks up
 * one template per row, and how slot containers own the items placed in them. Most tests follow
 * one path: a table is built in memory, written to a scoped database, loaded by the manager, and
 * then read through items that hold only a row and an id. The items reach the table through the
 * global g_pItemTableMgr when a getter is called, so the table has to be written before the
 * manager loads it, and the global has to be set while items are read. Other tests feed damaged
 * tables to the loader to pin its memory limits, or count deletions to pin who owns an item.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_table.h"
#include "data/game_hooks.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "platform/message_box.h"
#include "tests/support/table_builder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
// The feature test sits in its own nested #if because a preprocessor without __has_feature could
// not parse the call, even behind a defined() check on the same line. The heap measurement further
// down is compiled only when this is 1.
#define QM_HAS_ALLOCATOR_COUNT 1
#endif
#endif
#ifndef QM_HAS_ALLOCATOR_COUNT
#define QM_HAS_ALLOCATOR_COUNT 0
#endif

namespace {

// Item ids of the fixture's rows; row 2 has none (a free template).
constexpr uint32_t kSwordId = 1001, kPotionId = 1002;

// Three rows by 60 columns. A column is a byte column unless Text, U32, U16, Pair16 or Ref gives
// it another type, which is done before its cells are set. Cells left out read as 0, so row 2 ends
// up with item id 0. Many tests depend on these exact values, for example colour class 9 and sort
// value 5 on the potion row.
qmtest::TableBuilder ItemTable() {
    qmtest::TableBuilder t(3, 60);
    t.Text(ITEM_COL_NAME).Set(ITEM_COL_NAME, 0, "Sword").Set(ITEM_COL_NAME, 1, "Potion");
    t.U32(ITEM_COL_ITEM_ID).Set(ITEM_COL_ITEM_ID, 0, kSwordId).Set(ITEM_COL_ITEM_ID, 1, kPotionId);
    t.Set(ITEM_COL_COLOR_CLASS, 0, 7).Set(ITEM_COL_COLOR_CLASS, 1, 9);
    t.U32(ITEM_COL_SKILL_ID).Set(ITEM_COL_SKILL_ID, 0, 3000005);
    // A pair cell holds the minimum and then the maximum; the negative minimum shows that the
    // halves are read as signed.
    t.Pair16(ITEM_COL_RANGE).Set(ITEM_COL_RANGE, 0, {-2, 300});
    // 0xC8 has its top bit set, so the signed byte getter must give 200 - 256 = -56 for it.
    t.Set(ITEM_COL_USE_FLAGS, 0, 0xC8).Set(ITEM_COL_USE_FLAGS, 1, ITEM_USE_ON_PLACE);
    t.Text(ITEM_COL_DROP_CASH)
        .Set(ITEM_COL_DROP_CASH, 0, "qCanDropCash")
        .Set(ITEM_COL_DROP_CASH, 1, "qcandropcash");
    // The two rows differ only in letter case, as they do for the drop cash text, so that a
    // comparison ignoring case would fail on the potion.
    t.Text(ITEM_COL_TRUE_28).Set(ITEM_COL_TRUE_28, 0, "true").Set(ITEM_COL_TRUE_28, 1, "TRUE");
    t.Set(ITEM_COL_SORT_1, 0, 4).Set(ITEM_COL_SORT_1, 1, 5).Set(ITEM_COL_SORT_2, 0, 6);
    t.Ref(ITEM_COL_ANI_REF).Set(ITEM_COL_ANI_REF, 0, {11, 12, 13});
    // 65535 is the largest 16-bit value; a getter that went through a signed word would return -1
    // instead.
    t.U16(ITEM_COL_WORD_9).Set(ITEM_COL_WORD_9, 0, 500).U16(ITEM_COL_WORD_32).Set(ITEM_COL_WORD_32, 0, 65535);
    t.U32(ITEM_COL_LIST_SORT)
        .Set(ITEM_COL_LIST_SORT, 0, 77)
        .U32(ITEM_COL_DWORD_38)
        .Set(ITEM_COL_DWORD_38, 0, 38);
    t.U32(ITEM_COL_DWORD_45)
        .Set(ITEM_COL_DWORD_45, 0, 45)
        .U32(ITEM_COL_DWORD_46)
        .Set(ITEM_COL_DWORD_46, 0, 46);
    t.Set(ITEM_COL_HAND_1, 0, 1)
        .Set(ITEM_COL_HAND_2, 0, 2)
        .Set(ITEM_COL_FLAG_7, 0, 1)
        .Set(ITEM_COL_FLAG_7, 1, 2);
    t.Set(ITEM_COL_BYTE_30, 0, 3)
        .Set(ITEM_COL_BYTE_42, 1, 1)
        .Set(ITEM_COL_BYTE_43, 0, 43)
        .Set(ITEM_COL_BYTE_59, 0, 59);
    // Columns of another type than the accessors read give 0 and null.
    t.Text(ITEM_COL_BYTE_14).Set(ITEM_COL_BYTE_14, 0, "14");
    // No Text call comes first, so this stays a byte column although GetText37 reads it as text;
    // the getter has to notice the type and return null.
    t.Set(ITEM_COL_TEXT_37, 0, 37);
    return t;
}

// Gives each test a fresh database and a manager loaded from it. Tests that need another table
// write it over the same file and call BuildItemIcons to load it again.
class ItemTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The write comes first because the manager's constructor already loads the table: tests
        // find three templates without calling BuildItemIcons themselves.
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, ItemTable());
        g_pItemTableMgr = new CItemTableMgr;
    }
    void TearDown() override {
        delete g_pItemTableMgr;
        // Cleared so that no later test or item destructor reaches the deleted manager. A test may
        // delete the manager itself if it also nulls the pointer, since deleting null does
        // nothing.
        g_pItemTableMgr = nullptr;
    }
    // Makes an item outside the manager, owned by the caller. The row is not checked here, so
    // tests can pass -1 or a row past the end; the id does not have to match the row's id cell.
    static std::unique_ptr<CItemObject> Item(int32_t row, uint32_t id = 0) {
        auto item = std::make_unique<CItemObject>();
        item->Init(row, id);
        return item;
    }

    qmtest::ScopedDatabase m_db;
};

TEST_F(ItemTableTest, AccessorsReadTheItemsRow) {
    auto sword = Item(0, kSwordId);
    EXPECT_STREQ(sword->GetName(), "Sword");
    EXPECT_STREQ(sword->GetText3(), "Sword");
    EXPECT_EQ(sword->GetTypeCode(), ITEM_TYPE_CODE);
    EXPECT_EQ(sword->GetSkillId(), 3000005u);
    EXPECT_EQ(sword->GetColorClass(), 7);
    EXPECT_EQ(sword->GetMinRange(), -2);
    EXPECT_EQ(sword->GetMaxRange(), 300);
    // The cast turns 0xC8 into -56, the value the signed getter returns.
    EXPECT_EQ(sword->GetByte36(), int8_t(0xC8));
    // The getters' numbers are not the column constants' names: this one reads ITEM_COL_SORT_1,
    // GetByte6 reads ITEM_COL_SORT_2 and GetDword10 reads ITEM_COL_LIST_SORT.
    EXPECT_EQ(sword->GetByte41(), 4);
    EXPECT_EQ(sword->GetByte6(), 6);
    EXPECT_EQ(sword->GetByte43(), 43);
    EXPECT_EQ(sword->GetByte59(), 59);
    EXPECT_EQ(sword->GetWord9(), 500);
    EXPECT_EQ(sword->GetWord32(), 65535);
    EXPECT_EQ(sword->GetDword10(), 77u);
    EXPECT_EQ(sword->GetDword38(), 38u);
    EXPECT_EQ(sword->GetDword45(), 45u);
    EXPECT_EQ(sword->GetDword46(), 46u);
    EXPECT_EQ(sword->GetByteByHand(1), 1);
    EXPECT_EQ(sword->GetByteByHand(2), 2);
    // Hands 1 and 2 have a column each; another hand number gives 0 instead of reading a
    // neighbouring column.
    EXPECT_EQ(sword->GetByteByHand(3), 0);
    EXPECT_TRUE(sword->IsByte7One());
    EXPECT_TRUE(sword->HasByte30());
    EXPECT_TRUE(sword->HasByte41());
    EXPECT_FALSE(sword->HasByte42());
    EXPECT_TRUE(sword->IsCanDropCash());
    EXPECT_TRUE(sword->IsText28True());
    uint16_t a = 0, b = 0;
    uint8_t c = 0;
    EXPECT_TRUE(sword->GetResourceRef44(&a, &b, &c));
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 13);
    // Text where a byte is read, and a byte where a text is read.
    EXPECT_EQ(sword->GetByte14(), 0);
    EXPECT_EQ(sword->GetText37(), nullptr);

    auto potion = Item(1, kPotionId);
    EXPECT_FALSE(potion->IsCanDropCash());  // exact comparison
    EXPECT_FALSE(potion->IsText28True());
    // The potion's cell holds 2, so the getter must compare with 1 and not merely test for a
    // non-zero value.
    EXPECT_FALSE(potion->IsByte7One());
    EXPECT_TRUE(potion->HasByte42());
}

TEST_F(ItemTableTest, RowsOutsideTheTableGiveZero) {
    // The same expectations serve for a bad row and for a missing manager, since getters must fall
    // back the same way in both cases; what names the failing case in the output.
    auto check = [](const CItemObject& item, const char* what) {
        EXPECT_EQ(item.GetColorClass(), 0) << what;
        uint8_t color[4];
        item.GetNameColor(color);
        // The fallback name colour is white with a fourth byte of 0, the same colour that class 0
        // gives.
        EXPECT_EQ(std::vector<uint8_t>(color, color + 4), (std::vector<uint8_t>{255, 255, 255, 0})) << what;
        EXPECT_EQ(item.GetMinRange(), 0) << what;
        EXPECT_EQ(item.GetMaxRange(), 0) << what;
        EXPECT_EQ(item.GetSkillId(), 0u) << what;
        EXPECT_EQ(item.GetText3(), nullptr) << what;
        EXPECT_FALSE(item.IsCanDropCash()) << what;
        // The outputs start at 9 so that the sum of 0 below proves the failed call cleared them,
        // rather than leaving them untouched.
        uint16_t a = 9, b = 9;
        uint8_t c = 9;
        EXPECT_FALSE(item.GetResourceRef44(&a, &b, &c)) << what;
        EXPECT_EQ(a + b + c, 0) << what;
    };
    // The temporary unique_ptr lives until the end of the full expression, so the reference stays
    // valid throughout the check.
    check(*Item(-1), "row -1");
    check(*Item(3), "row past the end");
    auto sword = Item(0);
    CItemTableMgr* manager = g_pItemTableMgr;
    // The sword was made while the manager existed and its row is valid, so the zeros can only
    // come from the getters looking up the global anew on each call.
    g_pItemTableMgr = nullptr;
    check(*sword, "no item manager");
    // Put back before the test ends; otherwise TearDown would delete null and the manager would
    // leak.
    g_pItemTableMgr = manager;
}

TEST_F(ItemTableTest, NameColourByClass) {
    const std::vector<std::vector<uint8_t>> expected = {
        {255, 255, 255}, {166, 166, 255}, {255, 255, 0},   {249, 198, 213}, {0, 255, 0},    {210, 142, 99},
        {255, 255, 255}, {130, 250, 250}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
    // The class is the index into expected, so class 3 must give {249, 198, 213}. Each turn
    // overwrites the table file and reloads it, because a write alone does not change what the
    // manager has loaded.
    for (int colorClass = 0; colorClass <= 10; ++colorClass) {
        qmtest::TableBuilder t(1, 60);
        t.Set(ITEM_COL_COLOR_CLASS, 0, colorClass);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, t);
        g_pItemTableMgr->BuildItemIcons();
        uint8_t color[4];
        Item(0)->GetNameColor(color);
        EXPECT_EQ(std::vector<uint8_t>(color, color + 3), expected[size_t(colorClass)]) << colorClass;
        EXPECT_EQ(color[3], 0);
    }
}

TEST_F(ItemTableTest, KindTextColours) {
    // Red in the low byte.
    const std::pair<uint16_t, uint32_t> cases[] = {
        {0, 0xC8C8FF}, {1, 0xC8F0C8}, {2, 0xFFD2D2}, {3, 0}, {6, 0}};
    // With red in the low byte, 0xC8C8FF for type 0 means red 255, green 200 and blue 200. Types 3
    // and 6 have no colour of their own and give 0, as a null object does.
    for (const auto& [type, colour] : cases) {
        CDrawObject object;
        object.CreateNamed(type, "x");
        EXPECT_EQ(GetKindTextColor(&object), colour) << type;
    }
    EXPECT_EQ(GetKindTextColor(nullptr), 0u);
}

// Stands in for the game world with answers the test can set. Walkability depends on x alone, so x
// = 5 is a walkable place and x = -1 is not, and GetState never looks at the character it is
// handed.
struct FakeWorld : IGameWorldHooks {
    bool HasMap() override { return m_map; }
    bool IsWalkable(int32_t x, int32_t) override { return x >= 0; }
    uint16_t GetState(CChar*) override { return m_state; }
    bool m_map = true;
    uint16_t m_state = 0;
};

TEST_F(ItemTableTest, UseFlagsDecideWhereAndWhenAnItemIsUsable) {
    FakeWorld world;
    SetGameWorldHooks(&world);
    CChar* someone = reinterpret_cast<CChar*>(&world);  // only passed through
    struct Case {
        uint8_t flags;
        uint16_t state;
        bool withChar;
        int32_t x;
        bool usable;
    };
    // The cases fix the order of the checks. The place flag on a walkable spot decides first, even
    // against ITEM_USE_NEVER. Without it a character is needed, then ITEM_USE_NEVER refuses, then
    // the state must match its flag: ITEM_USE_STATE_0 allows state 0 and refuses state 6. States
    // 3, 4 and 7 are allowed with no flag set at all.
    const Case cases[] = {
        {ITEM_USE_ON_PLACE, 0, false, 5, true},  // the place flag wins over everything
        {ITEM_USE_ON_PLACE | ITEM_USE_NEVER, 3, true, 5, true},
        {ITEM_USE_ON_PLACE, 0, false, -1, false},  // not walkable, no character
        {ITEM_USE_STATE_0, 0, false, 5, false},
        {ITEM_USE_NEVER | ITEM_USE_STATE_0, 0, true, 5, false},
        {ITEM_USE_STATE_0, 0, true, 5, true},
        {ITEM_USE_STATE_1, 0, true, 5, false},
        {ITEM_USE_STATE_1, 1, true, 5, true},
        {ITEM_USE_STATE_2, 2, true, 5, true},
        {ITEM_USE_STATE_6, 6, true, 5, true},
        {ITEM_USE_STATE_0, 6, true, 5, false},
        {0, 3, true, 5, true},
        {0, 4, true, 5, true},
        {0, 7, true, 5, true},
    };
    for (const Case& c : cases) {
        qmtest::TableBuilder t(1, 60);
        t.Set(ITEM_COL_USE_FLAGS, 0, c.flags);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, t);
        // The flags come from the loaded table and not from the item, so each case has to reload
        // before its item is asked.
        g_pItemTableMgr->BuildItemIcons();
        world.m_state = c.state;
        EXPECT_EQ(Item(0)->CanUseAt(c.withChar ? someone : nullptr, c.x, 0), c.usable)
            << int(c.flags) << " state " << c.state;
    }
    world.m_map = false;  // without a map the place flag does not help
    qmtest::TableBuilder t(1, 60);
    t.Set(ITEM_COL_USE_FLAGS, 0, ITEM_USE_ON_PLACE);
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, t);
    g_pItemTableMgr->BuildItemIcons();
    EXPECT_FALSE(Item(0)->CanUseAt(nullptr, 5, 0));
    // The hooks point at the local world, so they have to be withdrawn before it goes out of
    // scope.
    SetGameWorldHooks(nullptr);
}

TEST_F(ItemTableTest, TemplatesOnePerRow) {
    CItemTableMgr& manager = *g_pItemTableMgr;
    // A template's index is its table row, and the row without an item id gets a template too,
    // which is why three are expected. The test stops here on a mismatch because the lines below
    // dereference the templates.
    ASSERT_EQ(manager.GetTemplateCount(), 3);
    EXPECT_EQ(manager.GetTemplate(0)->GetItemId(), kSwordId);
    EXPECT_STREQ(manager.GetTemplate(1)->GetName(), "Potion");
    EXPECT_EQ(manager.GetTemplate(3), nullptr);
    EXPECT_EQ(manager.GetTemplate(-1), nullptr);
    EXPECT_EQ(manager.FindTemplateById(kPotionId), manager.GetTemplate(1));
    EXPECT_EQ(manager.FindTemplateById(4242), nullptr);
    // The kind id is not taken from the table here; it is set on the template while running, and
    // the lookup by kind has to see the change.
    manager.GetTemplate(1)->SetKindId(21);
    EXPECT_EQ(manager.FindTemplateByKind(21), manager.GetTemplate(1));
    // Row 2 has a template but no item id, and that alone makes it count as free.
    EXPECT_EQ(manager.FindFreeEntry(), 2);

    // CreateItem hands a new item to the caller, separate from the template it was found by, and
    // not yet in a slot, hence the slot index of -1.
    std::unique_ptr<CItemObject> made(manager.CreateItem(kPotionId));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetItemRow(), 1);
    EXPECT_EQ(made->GetSlotIndex(), -1);
    EXPECT_EQ(made->GetColorClass(), 9);
    EXPECT_EQ(manager.CreateItem(4242), nullptr);

    // Without the table file the manager holds nothing.
    plat::ScopedMessageBoxRecorder boxes;
    // This second database takes the place of the fixture's while it is in scope and has no item
    // table. The failed load must also drop the templates built earlier, not keep the old set.
    qmtest::ScopedDatabase empty;
    EXPECT_FALSE(manager.BuildItemIcons());
    EXPECT_EQ(manager.GetTemplateCount(), 0);
    EXPECT_EQ(manager.FindTemplateById(kSwordId), nullptr);
    EXPECT_EQ(manager.FindFreeEntry(), -1);
    EXPECT_FALSE(boxes.Boxes().empty());
}

// Rows that share an item id: the first of them is the template found, and
// once it is deleted the next; a table loaded again finds only its own ids.
TEST_F(ItemTableTest, TheFirstTemplateOfAnIdIsFoundAfterEveryChange) {
    qmtest::TableBuilder t(4, 60);
    t.U32(ITEM_COL_ITEM_ID);
    // The potion comes first so that the sword's first row is 1, not 0; a lookup that fell back to
    // entry 0 would be noticed.
    for (const auto& [row, id] : {std::pair{0, kPotionId}, {1, kSwordId}, {2, kSwordId}, {3, kSwordId}})
        t.Set(ITEM_COL_ITEM_ID, row, id);
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, t);
    CItemTableMgr& manager = *g_pItemTableMgr;
    ASSERT_TRUE(manager.BuildItemIcons());
    // Each turn deletes the template just found, so the lookup has to move on from row 1 to 2 to
    // 3. The maximum is 0 throughout because no values were set on these templates.
    for (int expectedRow : {1, 2, 3}) {
        ASSERT_EQ(manager.FindTemplateById(kSwordId), manager.GetTemplate(expectedRow));
        EXPECT_EQ(manager.GetMaximumById(kSwordId), 0u);
        EXPECT_TRUE(manager.DeleteLookedUp(kSwordId));
        EXPECT_EQ(manager.GetTemplate(expectedRow), nullptr);
    }
    EXPECT_EQ(manager.FindTemplateById(kSwordId), nullptr);
    EXPECT_FALSE(manager.DeleteLookedUp(kSwordId));
    EXPECT_EQ(manager.FindTemplateById(kPotionId), manager.GetTemplate(0));

    // In this table the sword is in row 0 and the potion in row 1, while the earlier one had the
    // potion in row 0. Lookups left over from the first load would therefore give the wrong
    // entries.
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, ItemTable());
    ASSERT_TRUE(manager.BuildItemIcons());
    EXPECT_EQ(manager.FindTemplateById(kSwordId), manager.GetTemplate(0));
    EXPECT_EQ(manager.FindTemplateById(kPotionId), manager.GetTemplate(1));
    EXPECT_EQ(manager.FindTemplateById(0), manager.GetTemplate(2));  // the row without an id
}

TEST_F(ItemTableTest, ADamagedTableClaimingMoreRowsThanItsBytesBuildsNoTemplates) {
    // Ten bytes: one column carrying no data, 2^31 - 1 rows.
    const std::vector<uint8_t> damaged = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 5};
    qmtest::ScopedDatabase db;
    db.WriteBytes(CItemTableMgr::ITEM_TABLE_FILE, damaged);
    plat::ScopedMessageBoxRecorder boxes;
    CItemTableMgr& manager = *g_pItemTableMgr;
    // The result tells only whether the file could be opened, so callers must look at the template
    // count to learn whether any rows were accepted.
    EXPECT_TRUE(manager.BuildItemIcons());  // the file was opened
    EXPECT_EQ(manager.GetTemplateCount(), 0);
    EXPECT_EQ(manager.GetTemplate(0), nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 1u);  // the loose file's short-read box
}

// A table of rows of a 4-byte text and a nested table of no columns.
std::vector<uint8_t> NestedRows(uint32_t rows) {
    // Counts are stored low byte first: 1,398,101 is 0x155555 and is written as 55 55 15 00.
    const uint8_t count[] = {uint8_t(rows), uint8_t(rows >> 8), uint8_t(rows >> 16), uint8_t(rows >> 24)};
    std::vector<uint8_t> bytes = {2, 0, 0, 0};
    bytes.insert(bytes.end(), count, count + 4);
    // The column's type is followed by the text width, 4, as two bytes with the low one first.
    bytes.insert(bytes.end(), {kColText, 4, 0});
    bytes.resize(bytes.size() + size_t(rows) * 4, 'a');
    bytes.push_back(kColTable);
    // Each nested table is just its 8-byte header, a column count and a row count, both 0. A row
    // thus costs the file 4 + 8 = 12 bytes, and 1,398,101 rows come to about 16 MiB.
    bytes.resize(bytes.size() + size_t(rows) * 8, 0);
    return bytes;
}

// What an item template and a nested table really take on the heap (the
// allocator's own bytes aside) stays within what the tables charge for
// them: an object that comes to allocate more than its charge fails here.
TEST(ItemTableCharges, ObjectsTakeNoMoreThanTheirCharge) {
#if QM_HAS_ALLOCATOR_COUNT
    constexpr size_t kCount = 256;
    // Returns the average heap growth per object. held has to stay alive until the second reading,
    // or the objects would already be freed. The division rounds down, so a one-time overhead
    // below 256 bytes, such as the header of a shared array, disappears.
    const auto perObject = [](auto make) {
        const size_t before = __sanitizer_get_current_allocated_bytes();
        auto held = make();
        const size_t after = __sanitizer_get_current_allocated_bytes();
        return (after - before) / kCount;
    };
    // The object and its message port, nothing more (the count adds its
    // own 16-byte header to each allocation).
    constexpr size_t kHeader = 16;
    const size_t item = perObject([] {
        std::vector<std::unique_ptr<CItemObject>> items;
        // Reserving up front keeps the vector to a single allocation of one pointer per item; that
        // pointer is what the check below subtracts.
        items.reserve(kCount);
        for (size_t i = 0; i < kCount; ++i) items.emplace_back(CItemTableMgr::NewItemObject());
        return items;
    });
    // Two headers are allowed because an item makes two allocations, itself and its message port.
    EXPECT_LE(item - sizeof(void*), MsgObjectHeapBytes(sizeof(CItemObject)) + 2 * kHeader);
    // The tables share one array allocation, so there is no pointer per object to subtract here.
    const size_t table = perObject([] { return std::make_unique<CDataTable[]>(kCount); });
    EXPECT_LE(table, MsgObjectHeapBytes(sizeof(CDataTable)) + 2 * kHeader);
#else
    GTEST_SKIP() << "no allocator count in this build";
#endif
}

// Whole item tables that are damaged but whose rows the file's length can
// hold: the manager builds no templates when they would take more than the
// memory the bytes read from the file allow.
TEST_F(ItemTableTest, TemplatesStayWithinTheMemoryTheBytesReadAllow) {
    CItemTableMgr& manager = *g_pItemTableMgr;
    // A template is charged its object cost plus the pointer that holds it. The largest row count
    // that fits comes from setting the budget, base + perByte * (9 + rows), equal to the cost,
    // sizeof(CDataColumn) + rows * itemBytes. Solved for rows this gives the quotient below; it
    // rounds down, so one row more must be refused.
    const size_t itemBytes = MsgObjectMemoryCost(sizeof(CItemObject)) + sizeof(void*);
    // One column of a byte a row: rows is what the file's length allows.
    auto byteRows = [](uint32_t rows) {
        std::vector<uint8_t> bytes = {
            1, 0, 0, 0, uint8_t(rows), uint8_t(rows >> 8), uint8_t(rows >> 16), uint8_t(rows >> 24), 2};
        // The header takes 9 bytes: two 4-byte counts and the column type. With a byte per row the
        // file is rows + 9 bytes long, so (16 << 20) - 9 rows make exactly 16 MiB.
        bytes.resize(bytes.size() + rows, 0);
        return bytes;
    };
    // The reader's column record and the templates share the budget.
    const uint32_t fitting =
        uint32_t((DATA_TABLE_MEMORY_BASE + 9 * DATA_TABLE_MEMORY_PER_BYTE - sizeof(CDataColumn)) /
                 (itemBytes - DATA_TABLE_MEMORY_PER_BYTE));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t length;  // the file's length past its bytes: a sparse tail
        int templates;
    } cases[] = {
        // Ten bytes written and 2 GiB long: a column of no data, 2^31 - 1 rows.
        {"a sparse 2 GiB table", {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 5}, 2ull << 30, 0},
        {"a plain 16 MiB table of a byte a row", byteRows((16u << 20) - 9), 0, 0},
        {"a table of as many rows as its bytes pay for", byteRows(fitting), 0, int(fitting)},
        {"one row more", byteRows(fitting + 1), 0, 0},
        // 1,398,101 rows of a 4-byte text and an empty nested table: each
        // row's table and template would take far more than the ceiling.
        {"a 16 MiB table of a text column and nested tables", NestedRows(1398101), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qmtest::ScopedDatabase db;
        db.WriteBytes(CItemTableMgr::ITEM_TABLE_FILE, c.bytes);
        // resize_file lengthens an existing file with zeros and throws if the path is missing, so
        // this path must name the file that ITEM_TABLE_FILE was just written to. A length of 0 is
        // skipped because it would cut the file to nothing.
        if (c.length) std::filesystem::resize_file(db.Path() + "/DATABASE/0007.Z5D", c.length);
        plat::ScopedMessageBoxRecorder boxes;
        EXPECT_TRUE(manager.BuildItemIcons());  // the file was opened
        EXPECT_EQ(manager.GetTemplateCount(), c.templates);
        // A refused table is reported in exactly one box, not one per row, and an accepted table
        // shows none.
        EXPECT_EQ(boxes.Boxes().size(), c.templates ? 0u : 1u);
        if (c.templates == 0) {
            // On refusal the table is emptied along with the templates, so the two still agree on
            // the number of rows.
            EXPECT_EQ(manager.GetTable()->GetRowCount(), 0);
        }
    }
}

TEST_F(ItemTableTest, TemplateValuesByKindAndByItemIdAndDeletedTemplates) {
    CItemTableMgr& manager = *g_pItemTableMgr;
    ASSERT_EQ(manager.GetTemplateCount(), 3);
    manager.GetTemplate(0)->SetKindId(20);
    manager.GetTemplate(0)->SetValues(5, 50);
    manager.GetTemplate(1)->SetKindId(21);
    manager.GetTemplate(1)->SetValues(3, 30);
    // Shares kind 21 with template 1 on purpose: it is hidden behind the first match until that
    // template is deleted.
    manager.GetTemplate(2)->SetKindId(21);
    manager.GetTemplate(2)->SetValues(7, 70);
    enum By { kKind, kId };
    struct Case {
        const char* what;
        By by;
        uint32_t key, current, maximum;
    };
    // Current and maximum are looked up by separate calls, so both are checked for each key; by
    // chooses between the kind and the id versions.
    const auto check = [&manager](const Case& c) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.by == kKind ? manager.GetCurrentByKind(c.key) : manager.GetCurrentById(c.key), c.current);
        EXPECT_EQ(c.by == kKind ? manager.GetMaximumByKind(c.key) : manager.GetMaximumById(c.key), c.maximum);
    };
    for (const Case& c : {
             Case{"the sword's kind", kKind, 20, 5, 50},
             Case{"a kind two templates have: the first", kKind, 21, 3, 30},
             Case{"a kind no template has", kKind, 22, 0, 0},
             Case{"the sword's id", kId, kSwordId, 5, 50},
             Case{"the potion's id", kId, kPotionId, 3, 30},
             Case{"an id no template has (a kind one has)", kId, 21, 0, 0},
         })
        check(c);

    // A deleted template leaves an empty entry: the others keep their
    // indexes, lookups pass it by, and it is the first free entry.
    manager.SetCurrentItem(0, manager.GetTemplate(1));
    // The deletion also clears current item 0, which pointed at this template; a pointer left
    // there would dangle. The second call finds nothing and returns false.
    EXPECT_TRUE(manager.DeleteLookedUp(kPotionId));
    EXPECT_FALSE(manager.DeleteLookedUp(kPotionId));
    EXPECT_FALSE(manager.DeleteLookedUp(4242));
    EXPECT_EQ(manager.GetCurrentItem(0), nullptr);
    ASSERT_EQ(manager.GetTemplateCount(), 3);
    EXPECT_EQ(manager.GetTemplate(1), nullptr);
    EXPECT_EQ(manager.GetTemplate(0)->GetItemId(), kSwordId);
    EXPECT_EQ(manager.FindTemplateById(kPotionId), nullptr);
    EXPECT_EQ(manager.FindTemplateByKind(21), manager.GetTemplate(2));
    for (const Case& c : {
             Case{"the kind after its first template went", kKind, 21, 7, 70},
             Case{"the deleted template's id", kId, kPotionId, 0, 0},
         })
        check(c);
    EXPECT_EQ(manager.CreateItem(kPotionId), nullptr);
    EXPECT_EQ(manager.FindFreeEntry(), 1);
}

TEST_F(ItemTableTest, ReleasedItemLeavesTheCurrentItems) {
    auto item = Item(0, kSwordId);
    g_pItemTableMgr->SetCurrentItem(0, item.get());
    g_pItemTableMgr->SetCurrentItem(2, item.get());
    auto other = Item(1, kPotionId);
    g_pItemTableMgr->SetCurrentItem(1, other.get());
    // The item's destructor takes it out of each current entry it holds, here 0 and 2, and leaves
    // the other item in entry 1. The entries only borrow their items, which the unique_ptrs own.
    item.reset();
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(0), nullptr);
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(1), other.get());
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(2), nullptr);
}

// ---------------------------------------------------------------------------
// Containers

class CountedItem : public CItemObject {
public:
    explicit CountedItem(int* deleted, int32_t row = 0, uint32_t id = kSwordId) : m_deleted(deleted) {
        Init(row, id);
    }
    // Counting deletions lets the tests tell an item that was deleted from one that was only taken
    // out of its container.
    ~CountedItem() override { ++*m_deleted; }
    // The handle another manager gave it.
    void SetHandle(uint32_t id) { m_id = id; }
    int* m_deleted;
};

// Items from New are raw pointers without an owner: a successful PutInSlot or AddChild gives them
// to the container, and otherwise the test has to delete them.
class SlotContainerTest : public ItemTableTest {
protected:
    CountedItem* New(int32_t row = 0, uint32_t id = kSwordId) { return new CountedItem(&m_deleted, row, id); }
    // Destroyed after TearDown, so items still in it are deleted when g_pItemTableMgr is already
    // null.
    CSlotObjectMgr m_slots;
    int m_deleted = 0;
};

TEST_F(SlotContainerTest, PutInSlotKeepsOrReplaces) {
    CountedItem* a = New();
    ASSERT_TRUE(m_slots.PutInSlot(a, 3));
    EXPECT_EQ(m_slots.GetSlot(3), a);
    EXPECT_EQ(a->GetSlotIndex(), 3);
    EXPECT_EQ(m_slots.ChildCount(), 1);

    // Into the slot it already holds: the item stays.
    EXPECT_TRUE(m_slots.PutInSlot(a, 3));
    EXPECT_EQ(m_deleted, 0);
    EXPECT_EQ(m_slots.GetSlot(3), a);
    EXPECT_EQ(m_slots.ChildCount(), 1);

    // Moved to another slot: the old slot is emptied, the item not doubled.
    EXPECT_TRUE(m_slots.PutInSlot(a, 64));
    EXPECT_EQ(m_slots.GetSlot(3), nullptr);
    EXPECT_EQ(m_slots.GetSlot(64), a);
    EXPECT_EQ(m_slots.ChildCount(), 1);

    // Another item into an occupied slot: the occupant is deleted.
    CountedItem* b = New(1, kPotionId);
    EXPECT_TRUE(m_slots.PutInSlot(b, 64));
    EXPECT_EQ(m_deleted, 1);
    EXPECT_EQ(m_slots.GetSlot(64), b);
    EXPECT_EQ(m_slots.ChildCount(), 1);

    // Held by a unique_ptr because a refused PutInSlot does not take ownership, and the item would
    // otherwise leak.
    std::unique_ptr<CountedItem> c(New());
    EXPECT_FALSE(m_slots.PutInSlot(c.get(), 65));
    EXPECT_FALSE(m_slots.PutInSlot(c.get(), 255));
    EXPECT_FALSE(m_slots.PutInSlot(nullptr, 1));
    EXPECT_EQ(m_slots.GetSlot(65), nullptr);
    EXPECT_EQ(m_slots.GetSlot(-1), nullptr);
}

TEST_F(SlotContainerTest, RemoveRefusesIndexesOutsideTheSlots) {
    CountedItem* a = New();
    m_slots.PutInSlot(a, 0);
    // Index 1 is a valid slot but empty, and it gives false just like the indexes out of range.
    for (int index : {-1, 65, 66, 1000, 1}) EXPECT_FALSE(m_slots.RemoveBySlot(index)) << index;
    EXPECT_EQ(m_deleted, 0);
    EXPECT_TRUE(m_slots.RemoveBySlot(0));
    EXPECT_EQ(m_deleted, 1);
    EXPECT_EQ(m_slots.ChildCount(), 0);
}

TEST_F(SlotContainerTest, RemoveItemDeletesOnlyItsOwnChildren) {
    CountedItem* placed = New();
    CountedItem* loose = New();
    m_slots.PutInSlot(placed, 5);
    m_slots.AddChild(loose);  // a child without a slot
    std::unique_ptr<CountedItem> foreign(New());
    foreign->SetHandle(placed->GetId());  // another manager's item with the same handle

    // Returns true although nothing is removed, so the result does not tell whether an item was
    // deleted. The equal handle must not lead to the placed item being deleted in its stead.
    EXPECT_TRUE(m_slots.RemoveItem(foreign.get()));
    EXPECT_EQ(m_deleted, 0);
    EXPECT_EQ(m_slots.GetSlot(5), placed);
    EXPECT_TRUE(m_slots.RemoveItem(loose));
    EXPECT_EQ(m_deleted, 1);
    EXPECT_TRUE(m_slots.RemoveItem(placed));
    EXPECT_EQ(m_deleted, 2);
    EXPECT_EQ(m_slots.GetSlot(5), nullptr);
}

TEST_F(SlotContainerTest, FindsTakeOutsAndCounts) {
    CountedItem* sword = New(0, kSwordId);
    CountedItem* potion = New(1, kPotionId);
    CountedItem* unplaced = New(1, kPotionId);
    sword->SetSecondIds(7, 8);
    potion->SetState(1);
    unplaced->SetKindId(33);
    m_slots.PutInSlot(sword, 0);
    m_slots.PutInSlot(potion, 9);
    m_slots.AddChild(unplaced);  // first in list order

    // The unplaced potion was added last and is still found before the one in slot 9, so this
    // search covers children without a slot and follows the list, not the slot order.
    EXPECT_EQ(m_slots.FindByItemId(kPotionId), unplaced);
    EXPECT_EQ(m_slots.FindStateOneByItemId(kPotionId), potion);
    EXPECT_EQ(m_slots.FindBySecondIds(7, 8), sword);
    EXPECT_EQ(m_slots.FindBySecondIds(8, 7), nullptr);
    EXPECT_EQ(m_slots.FindByFirstSecondId(7), sword);
    EXPECT_EQ(m_slots.FindByFirstSecondId(8), nullptr);
    EXPECT_EQ(m_slots.FindByName("Sword"), sword);
    EXPECT_EQ(m_slots.FindByName("sword"), nullptr);
    // 5 is the potion row's ITEM_COL_SORT_1 cell. Both potions match, and the StateOne version
    // skips the unplaced one because only the other had its state set to 1.
    EXPECT_EQ(m_slots.FindByByte41(5), unplaced);
    EXPECT_EQ(m_slots.FindStateOneByByte41(5), potion);
    EXPECT_EQ(m_slots.CountItemsBeyondSlot0(), 1);  // slot 0 and the unplaced item do not count
    // Both potions have colour class 9, and unlike the count above this one includes the item
    // without a slot.
    EXPECT_EQ(m_slots.CountClass9(), 2);

    // Taking out passes ownership to the caller: the slot is emptied, the handle goes back to 0
    // and the item is not deleted.
    std::unique_ptr<CItemObject> taken(m_slots.TakeOutBySlotIndex(9));
    EXPECT_EQ(taken.get(), potion);
    EXPECT_EQ(taken->GetId(), 0u);
    EXPECT_EQ(m_slots.GetSlot(9), nullptr);
    std::unique_ptr<CItemObject> byKind(m_slots.TakeOutByKind(33));
    EXPECT_EQ(byKind.get(), unplaced);
    EXPECT_EQ(m_slots.TakeOutByName("Nothing"), nullptr);
    // The potion is still alive because taken holds it; the container refuses it since it is no
    // longer a child.
    EXPECT_EQ(m_slots.TakeOutItem(potion), nullptr);  // not ours any more
    std::unique_ptr<CItemObject> byName(m_slots.TakeOutByName("Sword"));
    EXPECT_EQ(byName.get(), sword);
    EXPECT_EQ(m_slots.GetSlot(0), nullptr);
    EXPECT_EQ(m_slots.ChildCount(), 0);
    EXPECT_EQ(m_deleted, 0);
}

TEST_F(SlotContainerTest, RemovalsByNameAndKindAndChildDeletionsEmptyTheSlots) {
    CountedItem* a = New(0, kSwordId);
    CountedItem* b = New(1, kPotionId);
    CountedItem* c = New(1, kPotionId);
    b->SetKindId(12);
    m_slots.PutInSlot(a, 1);
    m_slots.PutInSlot(b, 2);
    m_slots.PutInSlot(c, 3);

    // Removal by name gives true even when no item has the name, whereas removal by kind gives
    // false once nothing matches.
    EXPECT_TRUE(m_slots.RemoveByName("Missing"));
    EXPECT_TRUE(m_slots.RemoveByName("Sword"));
    EXPECT_EQ(m_slots.GetSlot(1), nullptr);
    EXPECT_TRUE(m_slots.RemoveByKind(12));
    EXPECT_FALSE(m_slots.RemoveByKind(12));
    EXPECT_EQ(m_slots.GetSlot(2), nullptr);
    EXPECT_EQ(m_deleted, 2);

    // Deleted through the manager base: the slot does not keep a stale pointer.
    m_slots.DeleteChild(c->GetId());
    EXPECT_EQ(m_slots.GetSlot(3), nullptr);
    CountedItem* d = New();
    m_slots.PutInSlot(d, 4);
    // Detaching empties the slot but leaves the item alive, so the test deletes it. The total of 4
    // is a and b removed above, c deleted by handle, and d here.
    m_slots.DetachChild(d);
    EXPECT_EQ(m_slots.GetSlot(4), nullptr);
    delete d;
    EXPECT_EQ(m_deleted, 4);
}

TEST_F(SlotContainerTest, TheManagerUpdatesAndOwnsItsContainers) {
    auto* container = new CSlotObjectMgr;
    container->PutInSlot(New(), 0);
    // The manager takes ownership of the container, so neither it nor its item is deleted by the
    // test.
    g_pItemTableMgr->SetContainer(1, container);
    EXPECT_EQ(g_pItemTableMgr->GetContainer(1), container);
    EXPECT_EQ(g_pItemTableMgr->GetContainer(3), nullptr);
    // Runs while container 3 is still null, so the update has to pass over unset entries.
    g_pItemTableMgr->UpdateContainers();
    // Deleting the manager deletes the container and, through it, the item, which gives the count
    // of 1. The pointer is nulled so that TearDown does not delete the manager again.
    delete g_pItemTableMgr;
    g_pItemTableMgr = nullptr;
    EXPECT_EQ(m_deleted, 1);
}

}  // namespace

namespace {

TEST(ItemTableColumnsTest, ClassAndNumberLimitColumns) {
    qmtest::ScopedDatabase db;
    // Column numbers start at 0, so the table needs one column more than the highest index used.
    qmtest::TableBuilder t(3, ITEM_COL_NUMBER_LIMIT + 1);
    t.Set(ITEM_COL_CLASS, 0, 10).Set(ITEM_COL_CLASS, 1, 11).Set(ITEM_COL_NUMBER_LIMIT, 0, 3);
    db.Write(CItemTableMgr::ITEM_TABLE_FILE, t);
    CItemTableMgr manager;
    // This test runs without the fixture, so it installs its own manager for the items to read
    // through. The previous pointer has to be restored at the end, before the local manager is
    // destroyed.
    CItemTableMgr* previous = std::exchange(g_pItemTableMgr, &manager);
    CItemObject recipe, book, plain;
    recipe.Init(0, 1);
    book.Init(1, 2);
    plain.Init(2, 3);
    EXPECT_TRUE(recipe.IsItemClass10() && !recipe.IsItemClass11());
    EXPECT_TRUE(book.IsItemClass11() && !book.IsItemClass10());
    EXPECT_EQ(recipe.GetItemColumn1157(), 3);
    // True only while the limit cell is not 0 and the item's flag 1 is unset: recipe loses it
    // through SetFlags(1), and plain never has it because its limit is 0.
    EXPECT_TRUE(recipe.HasColumn1157Flag());
    recipe.SetFlags(1);  // it has its numbers already
    EXPECT_FALSE(recipe.HasColumn1157Flag());
    EXPECT_FALSE(plain.HasColumn1157Flag());
    // The table's cells through the getters that take a missing table too.
    const CDataTable* table = manager.GetTable();
    EXPECT_EQ(GetTableByte(table, ITEM_COL_CLASS, 1), 11);
    EXPECT_EQ(GetTableBlockWord(table, ITEM_COL_NUMBER_LIMIT, 0), 3);
    EXPECT_EQ(GetTableBlockWord(table, ITEM_COL_NUMBER_LIMIT, 3), 0);  // past the last row
    EXPECT_EQ(GetTableBlockWord(nullptr, ITEM_COL_NUMBER_LIMIT, 0), 0);
    EXPECT_EQ(GetTableByte(nullptr, 0, 0), 0);
    // Asking for a record from a byte column gives null instead of reading the byte as something
    // else.
    EXPECT_EQ(GetTableRecord(table, ITEM_COL_CLASS, 0), nullptr);  // not a record column
    EXPECT_EQ(GetTableRecord(nullptr, 0, 0), nullptr);
    g_pItemTableMgr = previous;
}

}  // namespace
