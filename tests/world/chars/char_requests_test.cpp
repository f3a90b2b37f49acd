// The requests the controller sends for skills and items, the send
// cooldown, and the items it picks up, drops and places.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "tests/support/temp_dir.h"
#include "tests/world/chars/skill_fixture.h"
#include "ui/items/item_icon.h"
#include "world/map/map_data.h"
#include "world/map/map_text.h"

using namespace chartest;

namespace {

// Eight digits and the closing null fill the nine chars exactly. The digits are lower case and
// zero-padded, so 5 gives "00000005", the form in which the expected requests below spell
// character ids.
std::string Hex32(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// Items that show themselves (the field places items by their picture).
struct ShownItem : CItemObject {
    // The picture is attached on construction, so an item made through the factory below already
    // has an ani object when it is dropped. The drop tests read its m_mapX to see where the item
    // lies.
    ShownItem() { AttachAniObject(kCharAni, ITEM_TYPE_CODE); }
};
struct ShownItems : IItemObjectFactory {
    CItemObject* NewItemObject() override { return new ShownItem; }
    // Gives the size of the type made above, not of its CItemObject base, so the two overrides
    // have to change together.
    size_t ItemObjectBytes() const override { return sizeof(ShownItem); }
};

// Gives each test a standing player with one character of each sort a target rule can tell apart:
// monster, NPC, party member and stranger. The item table and the loaded map are left out, so a
// test that needs them calls MakeItems or MakeLoadedMap first.
class CharRequestsTest : public SkillFixture {
protected:
    void SetUp() override {
        SkillFixture::SetUp();
        m_player = MakePlayer();  // id 1 at tile (10, 10)
        m_monster = Make(CHAR_KIND_MONSTER, 5);
        m_npc = Make(CHAR_KIND_NPC, 6);
        m_friend = Arrives(7, "Friend");
        m_stranger = Arrives(8, "Stranger");
        ASSERT_TRUE(m_player && m_monster && m_npc && m_friend && m_stranger);
        CTeamMember member;
        // The party entry is tied to the character by name alone: this text has to match the one
        // given to Arrives for id 7. It is what lets target kind 14 accept m_friend and refuse
        // m_stranger.
        CopyRecordText(member.m_name, "Friend");
        m_player->GetData()->Party().AddOrUpdateMember(member, "Me");
        m_controller = m_player->GetController();
        m_data = m_player->GetData();
        // Standing is the state in which drops and move requests are accepted. Tests that need a
        // refusal change the motion themselves.
        m_data->SetMotion(MOTION_STAND);
        // Learned: rows 2-16 (target kinds 0-14) at indexes 0-14, flags 1-15.
        for (int32_t row = 2; row <= 16; ++row)
            m_data->AddOrUpdateSkill(SKILL_ID_BASE + uint32_t(row), 0, 1, uint8_t(row - 1));
    }
    // The global is cleared before the table it points to is destroyed, and both happen before the
    // base fixture takes down the characters.
    void TearDown() override {
        g_pItemTableMgr = nullptr;
        m_items.reset();
        SkillFixture::TearDown();
    }
    // Another player entering the view as the server brings it (message 56).
    CChar* Arrives(uint32_t id, const char* name) {
        CCharCreateFields f;
        f.m_charId = id;
        f.m_resourceId = kPlayerRes;
        f.m_tileX = f.m_tileY = 12;
        CopyRecordText(f.m_name, name);
        CCharCreateMsg msg;
        msg.Set(f);
        return m_mgr->AddOrUpdateChar(msg);
    }
    // The item table: rows of (id, use flags, column 41).
    void MakeItems(const std::vector<std::array<uint32_t, 3>>& rows) {
        // Columns count from 0, so 42 is the smallest width that holds column 41. The id goes to
        // column 19 and the use flags to column 36; the row {901, 0, 7} thus sets 901, 0 and 7 in
        // columns 19, 36 and 41.
        qmtest::TableBuilder items(uint32_t(rows.size()), 42);
        items.U32(19);
        for (size_t r = 0; r < rows.size(); ++r)
            items.Set(19, int(r), rows[r][0]).Set(36, int(r), rows[r][1]).Set(41, int(r), rows[r][2]);
        // The file is written before the manager exists, so the rows are in place whenever the
        // manager reads them.
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
    }
    // A loaded map of 40 x 40 passable tiles, with its stage's properties.
    void MakeLoadedMap(const std::string& properties) {
        // MakeMap comes first because it provides the m_map that the built bytes are loaded into.
        // A failed ASSERT in here marks the test as failed but returns only from this helper, not
        // from the test that called it.
        MakeMap(properties);
        maptext::MapFiles files;
        std::string error;
        ASSERT_TRUE(maptext::BuildMapFiles(
            "map 3\nsize 40 40\nlegend . ground 0\ncells\n" +
                [] {
                    // Builds 40 lines of 40 dots. Both counts must agree with "size 40 40" in the
                    // text, and the dot with its legend entry.
                    std::string rows;
                    for (int y = 0; y < 40; ++y) rows += std::string(40, '.') + "\n";
                    return rows;
                }() +
                "end\n",
            m_dir.Path(), files, &error))
            << error;
        ASSERT_TRUE(m_map->LoadMapBytes(files.map, "test"));
        ASSERT_TRUE(m_map->GetMapData());
    }
    // Spells the tile under screen point (0, 0) as a request does: x, then y, four hex digits
    // each, held to 0-65535. Tile (7, 12) gives "0007000c" and a tile x of -3 gives "0000". It
    // reads m_map, so a map must have been made before.
    std::string MousePlace() {
        const IsoPoint p = m_map->ScreenToTile(0, 0);
        char text[32];
        std::snprintf(text, sizeof text, "%04x%04x", unsigned(std::clamp(p.x, 0, 0xFFFF)),
                      unsigned(std::clamp(p.y, 0, 0xFFFF)));
        return text;
    }

    qmtest::TempDir m_dir;
    ShownItems m_shownItems;
    // Holds a reference to m_shownItems, so it has to be declared after it: members are built in
    // declaration order and destroyed in reverse.
    ScopedItemObjectFactory m_scopedItems{m_shownItems};
    std::unique_ptr<CItemTableMgr> m_items;
    CChar *m_player = nullptr, *m_monster = nullptr, *m_npc = nullptr, *m_friend = nullptr,
          *m_stranger = nullptr;
    CCharController* m_controller = nullptr;
    CCharData* m_data = nullptr;
};

// The skills were learned so that an entry's index equals its target kind and its flag is one
// more. Entry 7 on the monster is therefore expected as "19 8 2 ", the place and "00000005".
TEST_F(CharRequestsTest, EachTargetKindSendsItsBytesOrNothing) {
    g_config.m_useServer = true;
    MakeMap("  @16 text \"0001\"\n");  // monsters may be attacked, players not
    // The 2 chosen here comes back as the second number of the kind 5 request, "6 2 " followed by
    // the place.
    m_data->SetComboIndex(2);
    const std::string place = MousePlace();
    struct Case {
        uint8_t kind;
        CChar* target;
        std::string sent;  // "" for nothing; else "flag kind payload"
    };
    const Case cases[] = {
        {0, m_monster, "1 0 "},
        {1, m_monster, "2 1 " + Hex32(5)},
        {1, m_stranger, ""},  // a friendly player
        {1, nullptr, ""},
        {2, m_stranger, "3 0 " + Hex32(8)},
        {2, m_monster, ""},  // attackable
        {2, m_player, ""},
        {3, nullptr, "4 0 " + Hex32(1)},
        {4, m_npc, "5 0 " + Hex32(6)},
        {4, nullptr, ""},
        {5, nullptr, "6 2 " + place},  // a place: the selected combo
        {6, m_stranger, "7 0 " + Hex32(8)},
        {6, m_monster, ""},
        {7, m_monster, "8 2 " + place + Hex32(5)},
        {7, nullptr, ""},
        {8, m_npc, "9 0 " + Hex32(6)},
        {8, nullptr, ""},
        {9, nullptr, "10 0 "},
        {13, m_npc, "14 1 " + Hex32(6)},
        {13, m_monster, ""},
        {14, m_friend, "15 0 " + Hex32(7)},
        {14, m_stranger, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " on " +
                     (c.target ? std::to_string(c.target->GetCharId()) : "none"));
        m_requests.sent.clear();
        // A sent use leaves this at 1, which marks a use still waiting for its answer. Zeroing it
        // lets each case start with nothing pending, whatever the case before it sent.
        m_controller->m_pendingUseFlag = 0;
        EXPECT_EQ(m_controller->UseSkill(c.kind, c.target), !c.sent.empty());
        EXPECT_EQ(m_requests.sent,
                  c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{"19 " + c.sent});
        EXPECT_EQ(m_controller->m_pendingUseFlag, c.sent.empty() ? 0 : 1);
    }
    // The fixture fills indexes 0-14, so 15 is the first one past the end and -1 the one before
    // the start. The target is valid in both calls, which leaves the index as the reason for the
    // refusal.
    EXPECT_FALSE(m_controller->UseSkill(15, m_monster));  // no such entry
    EXPECT_FALSE(m_controller->UseSkill(-1, m_monster));
}

// A use waits for the server's answer: while it waits the player neither
// attacks again nor wears an item. Every answer ends the wait, and so do the
// player's own appearance and a map change, which drops an answer in flight.
TEST_F(CharRequestsTest, TheServersAnswerEndsTheWaitForAUse) {
    g_config.m_useServer = true;
    MakeMap("  @16 text \"0001\"\n");
    auto cancel = [&] {
        auto record = std::make_unique<CCancelSkillMsg>();
        record->Set(m_player->GetCharId());
        m_mgr->PostRecord(std::move(record), 0);
    };
    auto hit = [&] {
        auto record = std::make_unique<CSkillHitMsg>();
        // Names the skill that UseSkill(1) sends: index 0 holds row 2, so index 1 holds row 3,
        // SKILL_ID_BASE + 3.
        record->Set(SKILL_ID_BASE + 3, 1, m_player->GetCharId(), 0, nullptr, 0, 0, 0, 0, 10, 10, 0, 0);
        m_mgr->PostRecord(std::move(record), 0);
    };
    // Brings in id 1 a second time. The loop goes on using m_controller and m_data afterwards, so
    // it relies on the manager keeping the player's existing object.
    auto appears = [&] { MakePlayer(); };
    // This case has to stay last in the list: each pass begins with a use on m_monster, which this
    // call does not keep.
    auto mapChange = [&] { m_mgr->RemoveAllButPlayer(); };
    struct Case {
        const char* answer;
        std::function<void()> deliver;
    };
    for (const Case& c : {Case{"cancel", cancel}, Case{"hit", hit}, Case{"own appearance", appears},
                          Case{"map change", mapChange}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(m_controller->UseSkill(1, m_monster));
        EXPECT_TRUE(m_controller->IsPendingSkillAttack() || m_controller->IsPendingSkillOther());
        EXPECT_FALSE(m_controller->CanUseSkill(true, 0, false, nullptr, 0));
        c.deliver();
        // The cancel and hit cases only post a record, so the manager's update and one frame of
        // the player have to run before the wait can be checked.
        m_mgr->Update();
        CharFrame(m_player, 16);
        EXPECT_FALSE(m_controller->IsPendingSkillAttack() || m_controller->IsPendingSkillOther());
        EXPECT_EQ(m_data->m_pendingTarget, -1);
        EXPECT_TRUE(m_controller->CanUseSkill(true, 0, false, nullptr, 0));
    }
}

// Leaves m_useServer unset, and the target rules loosen: kinds 2 and 13 go out on the monster
// here, while the server test above refuses both. A kind 1 use without any target is still
// refused.
TEST_F(CharRequestsTest, WithoutAServerTheGivenTargetCounts) {
    struct Case {
        uint8_t kind;
        CChar* target;
        bool quickSlot;
        bool sent;
    };
    const Case cases[] = {
        {2, m_player, false, true}, {2, m_player, true, false},  // a quick slot does not aim at the user
        {2, m_monster, true, true}, {13, m_monster, false, true},
        {1, m_npc, false, true},    {1, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_requests.sent.clear();
        // UseQuickSkill takes the table row instead of the index. Rows start at 2, so target kind
        // 2 is row 4.
        const bool sent = c.quickSlot ? m_controller->UseQuickSkill(4, c.kind + 2, c.target)
                                      : m_controller->UseSkill(c.kind, c.target);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(m_requests.sent.size(), c.sent ? 1u : 0u);
    }
    m_requests.sent.clear();
    m_controller->UseQuickSkill(4, 2 + 4, m_npc);
    // A quick slot use goes out as 28, like an item use, and not as 19: slot 4, then 1, then the
    // NPC's id 6.
    EXPECT_EQ(m_requests.sent, (std::vector<std::string>{"28 4 1 " + Hex32(6)}));
}

TEST_F(CharRequestsTest, ItemUsesCarryThePlaceOrTheTarget) {
    // 900: on a place; 901: on players and monsters; 902: never on a target.
    MakeItems({{900, 0x20 | 0x10, 0}, {901, 0x08 | 0x02, 0}, {902, 0x10 | 0x0F, 0}});
    // CreateItem hands over a plain pointer, and the items never enter the container here, so the
    // test owns them and frees them at its end.
    std::unique_ptr<CItemObject> place(g_pItemTableMgr->CreateItem(900));
    std::unique_ptr<CItemObject> potion(g_pItemTableMgr->CreateItem(901));
    std::unique_ptr<CItemObject> plain(g_pItemTableMgr->CreateItem(902));
    ASSERT_TRUE(place && potion && plain);
    place->SetSlotIndex(3);
    potion->SetSlotIndex(4);
    plain->SetSlotIndex(5);
    struct Case {
        CItemObject* item;
        CChar* target;
        std::string sent;
    };
    // Every call passes tile (7, 12), but only item 900 sends it, as "0007000c". The number after
    // 28 is the slot set above. For 902 the 0x10 flag outweighs the target bits 0x0F, so the
    // monster's id stays out of "28 5 ".
    const Case cases[] = {
        {place.get(), m_monster, "28 3 0007000c"},  // the place, whatever the target
        {place.get(), nullptr, "28 3 0007000c"},
        {potion.get(), m_stranger, "28 4 " + Hex32(8)},
        {potion.get(), m_monster, "28 4 " + Hex32(5)},
        {potion.get(), m_npc, ""},  // not for NPCs
        {potion.get(), nullptr, "28 4 "},
        {plain.get(), m_monster, "28 5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        m_requests.sent.clear();
        EXPECT_EQ(m_controller->UseItem(c.item, c.target, 7, 12), !c.sent.empty());
        EXPECT_EQ(m_requests.sent,
                  c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
    }
    // An item id above 3,000,000 is a skill in a quick slot.
    CItemObject skill;
    // Row 5 is target kind 3 because rows start at 2. The user's own id 1 is therefore sent
    // although the target passed is null: "28 9 1 00000001".
    skill.Init(0, SKILL_ID_BASE + 2 + 3);  // target kind 3: the user
    skill.SetSlotIndex(9);
    m_requests.sent.clear();
    EXPECT_TRUE(m_controller->UseItem(&skill, nullptr, 0, 0));
    m_controller->UseItemBySlot(potion.get());
    m_controller->SendItemKind(potion.get());
    EXPECT_EQ(m_requests.sent, (std::vector<std::string>{"28 9 1 " + Hex32(1), "28 4 ", "31 0"}));
}

// The wait ends exactly at 2000: refused after 1999, accepted one step later. Neither the refused
// request for 0 nor the first one sent starts a new wait, since the calls after them go out at the
// same clock time.
TEST_F(CharRequestsTest, PointRequestsWaitForTheCooldown) {
    m_controller->SetSendCooldown(2000);
    Clock().Advance(1999);
    EXPECT_FALSE(m_controller->SendPointRequest(3, 4, 1, 2));
    Clock().Advance(1);
    EXPECT_FALSE(m_controller->SendPointRequest(3, 4, 1, 0));  // nothing to ask for
    EXPECT_TRUE(m_controller->SendPointRequest(3, 4, 1, 2));
    EXPECT_TRUE(m_controller->SendPointRequest(-3, 70000, 9, 1));
    // The last two arguments come first in the request and the point follows, each coordinate held
    // to 0-65535: -3 becomes 0 and 70000 becomes 65535.
    EXPECT_EQ(m_requests.sent, (std::vector<std::string>{"8 1 2 3 4", "8 9 1 0 65535"}));
}

TEST_F(CharRequestsTest, ItemsPickedUpDroppedAndPlaced) {
    // 901 and 902 share the value 7 in column 41, so either one replaces the other; 900 has 0
    // there.
    MakeItems({{900, 0, 0}, {901, 0, 7}, {902, 0, 7}});
    CSlotObjectMgr& container = *m_data->Container();
    // Placing: a slot outside the container makes nothing; a taken slot with
    // another item is cleared first; a column-41 kind replaces its kind.
    EXPECT_EQ(m_controller->GetOrCreateItem(900, 1, CSlotObjectMgr::SLOT_COUNT, true), nullptr);
    // Not every negative slot is refused: -1, used further down, leaves the choice of slot to the
    // container.
    EXPECT_EQ(m_controller->GetOrCreateItem(900, 1, -5, true), nullptr);
    CItemObject* first = m_controller->GetOrCreateItem(900, 2, 4, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(container.GetSlot(4), first);
    EXPECT_EQ(first->GetState(), uint32_t(ITEM_IN_INVENTORY)) << "in the bag, not on the ground";
    EXPECT_EQ(m_controller->GetOrCreateItem(900, 2, 4, false), first);
    // Puts 900 out of slot 4, so the pointer in first must not be used from here on.
    CItemObject* other = m_controller->GetOrCreateItem(901, 1, 4, false);
    ASSERT_TRUE(other);
    EXPECT_EQ(container.GetSlot(4), other);
    EXPECT_EQ(container.FindByItemId(900), nullptr);
    CItemObject* kind = m_controller->GetOrCreateItem(902, 1, -1, false);
    ASSERT_TRUE(kind);
    EXPECT_EQ(container.FindByItemId(901), nullptr);  // same column-41 kind
    EXPECT_EQ(m_controller->GetOrCreateItem(902, 1, -1, false), kind);
    EXPECT_TRUE(m_controller->RemoveItem(902));
    EXPECT_FALSE(m_controller->RemoveItem(902));

    // Dropping needs the map data and a character that can stand up; x = -1
    // is the character's own tile.
    CItemObject* potion = m_controller->GetOrCreateItem(900, 1, 2, false);
    ASSERT_TRUE(potion);
    g_pMap = nullptr;
    EXPECT_FALSE(m_controller->DropItem(potion, -1, -1));  // no map
    MakeLoadedMap("");
    m_data->SetMotion(MOTION_WALK);
    EXPECT_FALSE(m_controller->DropItem(potion, -1, -1));
    m_data->SetMotion(MOTION_STAND);
    // The two refused drops left the item in the container, so it can still be found by id. A drop
    // that succeeds moves the same object from the container to the map's object layer, which is
    // why potion stays valid below.
    ASSERT_TRUE(m_controller->DropById(900, -1, -1));
    EXPECT_EQ(container.FindByItemId(900), nullptr);
    ASSERT_TRUE(potion->GetAniObject()) << "no ani";
    // The player stands on tile 10 and a tile is 24 map units wide, so the item lies at 240.
    EXPECT_EQ(potion->GetAniObject()->m_mapX, 10 * 24);
    EXPECT_EQ(m_map->GetMapData()->ObjectLayer().FindByItemId(900), potion);

    // Picking up: near tiles only; a full container leaves the item there.
    EXPECT_EQ(m_controller->PickUpAt(20, 20), nullptr);
    // Each call has to name its slot. With -1 a repeated id returned the object already held, as
    // 902 did above, and the container would never fill up.
    for (int slot = 0; slot < CSlotObjectMgr::SLOT_COUNT; ++slot)
        ASSERT_TRUE(m_controller->GetOrCreateItem(901, 1, slot, false));
    // The item lies on the player's own tile, which -1 stands for, so only the full container can
    // be the reason for getting nothing.
    EXPECT_EQ(m_controller->PickUpAt(-1, -1), nullptr);
    EXPECT_EQ(m_map->GetMapData()->ObjectLayer().FindByItemId(900), potion);
    container.RemoveBySlot(0);
    EXPECT_EQ(m_controller->PickUpAt(10, 10), potion);
    EXPECT_EQ(container.GetSlot(0), potion);
    EXPECT_EQ(potion->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_EQ(m_map->GetMapData()->ObjectLayer().FindByItemId(900), nullptr);
}

TEST_F(CharRequestsTest, ATimedItemDroppedLeavesItsSlotAndLiesOnTheMap) {
    MakeItems({{900, 0, 3}, {901, 0, 5}});  // worn at positions 3 and 5
    MakeLoadedMap("");
    ASSERT_TRUE(m_controller->UseEffectItem(900, 5000));
    ASSERT_TRUE(m_controller->UseEffectItem(901, 7000));
    CItemObject* timed = m_controller->GetItemInSlot(3);
    ASSERT_TRUE(timed);
    ASSERT_TRUE(m_controller->DropItem(timed, -1, -1));
    EXPECT_EQ(m_controller->GetItemInSlot(3), nullptr);
    EXPECT_EQ(m_map->GetMapData()->ObjectLayer().FindByItemId(900), timed);
    EXPECT_EQ(timed->GetAniObject()->m_mapX, 10 * 24);
    // Only the dropped item left the timed list: the other runs out on time.
    EXPECT_EQ(m_controller->m_timedItems, std::vector<CItemObject*>{m_controller->GetItemInSlot(5)});
    // 7000 reaches the time of 901 and is also past the 5000 of 900. The dropped item still lies
    // on the map afterwards because it is no longer in the timed list.
    m_controller->UpdateController(7000);
    EXPECT_EQ(m_controller->GetItemInSlot(5), nullptr);
    EXPECT_EQ(m_map->GetMapData()->ObjectLayer().FindByItemId(900), timed);
}

TEST_F(CharRequestsTest, ContainerItemsAreWornFromTheListOrTheirSlot) {
    MakeItems({{900, 0, 3}, {901, 0, 0}, {902, 0, 5}});  // 901 is not worn
    CSlotObjectMgr& container = *m_data->Container();
    CItemObject* blade = m_controller->GetOrCreateItem(900, 1, 4, false);
    CItemObject* stone = m_controller->GetOrCreateItem(901, 1, 6, false);
    CItemObject* ring = m_controller->GetOrCreateItem(902, 1, 7, false);
    ASSERT_TRUE(blade && stone && ring);
    // Equipping moves the object itself: the pointer from slot 4 turns up at position 3 and the
    // slot is left empty, so a second try on slot 4 finds nothing to wear.
    EXPECT_TRUE(m_controller->EquipFromSlot(4));
    EXPECT_EQ(m_controller->GetItemInSlot(3), blade);
    EXPECT_EQ(container.GetSlot(4), nullptr);
    EXPECT_FALSE(m_controller->EquipFromSlot(4));
    EXPECT_FALSE(m_controller->EquipFromSlot(CSlotObjectMgr::SLOT_COUNT));
    EXPECT_FALSE(m_controller->EquipFromList(901));
    EXPECT_EQ(container.GetSlot(6), stone);  // not wearable: it stays
    EXPECT_TRUE(m_controller->EquipFromList(902));
    EXPECT_EQ(m_controller->GetItemInSlot(5), ring);
    EXPECT_FALSE(m_controller->EquipFromList(999));
}

// Worn items come off by their item id, by the slot they keep or at their
// position; an item is dropped by reference only when the character holds it.
TEST_F(CharRequestsTest, WornItemsComeOffByIdSlotOrPositionAndHeldItemsDropByReference) {
    MakeItems({{900, 0, 3}, {901, 0, 5}, {902, 0, 7}});
    MakeLoadedMap("");
    ASSERT_TRUE(m_controller->UseEffectItem(900, 5000));  // position 3 keeps slot 3
    ASSERT_TRUE(m_controller->UseEffectItem(901, 5000));  // position 5 keeps slot 5
    ASSERT_TRUE(m_controller->UseEffectItem(902, 5000));  // position 7 keeps slot 7
    EXPECT_FALSE(m_controller->TakeOffById(999));
    EXPECT_FALSE(m_controller->TakeOffBySlot(4));
    EXPECT_FALSE(m_controller->TakeOffByEquipSlot(14));
    EXPECT_TRUE(m_controller->TakeOffById(900));
    EXPECT_EQ(m_controller->GetItemInSlot(3), nullptr);
    EXPECT_TRUE(m_controller->TakeOffBySlot(5));
    EXPECT_EQ(m_controller->GetItemInSlot(5), nullptr);
    EXPECT_TRUE(m_controller->TakeOffByEquipSlot(7));
    EXPECT_FALSE(m_controller->TakeOffByEquipSlot(7));
    // Taking an item off also ends its timing: all three are gone from the list although no time
    // has passed.
    EXPECT_TRUE(m_controller->m_timedItems.empty());

    CItemObject* held = m_controller->GetOrCreateItem(901, 1, 6, false);
    ASSERT_TRUE(held);
    std::unique_ptr<CItemObject> stranger(g_pItemTableMgr->CreateItem(902));
    ASSERT_TRUE(stranger);
    // The item comes from the same table but is not held by the character. The refusal matters for
    // ownership too: the unique_ptr still frees this item, so the map must not take it.
    EXPECT_FALSE(m_controller->DropByRef(stranger.get(), -1, -1));
    EXPECT_FALSE(m_controller->DropByRef(nullptr, -1, -1));
    EXPECT_TRUE(m_controller->DropByRef(held, -1, -1));
    EXPECT_EQ(m_map->GetMapData()->ObjectLayer().FindByItemId(901), held);
}

TEST_F(CharRequestsTest, MoveRequestsOfTheUsersOwnCharacter) {
    struct Case {
        uint32_t motion;
        int32_t x, y;
        const char* sent;
    };
    for (const Case& c : {Case{MOTION_STAND, 12, 13, "84 12 13"}, Case{MOTION_WALK, -3, -1, "84 0 0"},
                          Case{MOTION_DEAD, 12, 13, ""}, Case{MOTION_HELD_DOWN, 12, 13, ""},
                          Case{MOTION_LYING, 12, 13, ""}}) {
        SCOPED_TRACE(c.motion);
        m_requests.sent.clear();
        // Writes the field directly instead of calling SetMotion, so the request is judged on
        // exactly the motion named in the row.
        m_data->m_motion = c.motion;
        EXPECT_EQ(m_controller->MoveRequest(c.x, c.y), *c.sent != 0);
        EXPECT_EQ(m_requests.sent, *c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
    }
    m_requests.sent.clear();
    // The monster was not put into any of the refused motions, so the refusal comes from it not
    // being the user's character.
    EXPECT_FALSE(m_monster->GetController()->MoveRequest(1, 1));  // not the user's
    EXPECT_TRUE(m_requests.sent.empty());
}

TEST_F(CharRequestsTest, TheServersSparkPlaysOverTheCharacter) {
    // Event 83 must add no play entry and event 84 exactly one, which is why a single entry is
    // expected after both calls.
    m_ani.Write(3194, anitest::OneLayer({anitest::Image(0)}));
    EXPECT_FALSE(m_monster->GetController()->OnServerEvent(83));
    EXPECT_TRUE(m_monster->GetController()->OnServerEvent(84));
    const std::vector<CAniPlayEntry*> entries = m_play.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_kind, PLAY_ON_CHAR);
    EXPECT_EQ(entries[0]->m_pObject->m_layer, 6);
}

TEST_F(CharRequestsTest, HitMarksGoToTheRingTheCharacterCarries) {
    // Stands in for a status object and writes down each mark as "target value", so the test can
    // see which ring was given it.
    struct Ring : CCharStatusObject {
        using CCharStatusObject::CCharStatusObject;
        std::vector<std::string> marks;
        void AddHitMark(uint32_t target, uint16_t value) override {
            marks.push_back(std::to_string(target) + " " + std::to_string(value));
        }
    };
    CCharController* monster = m_monster->GetController();
    EXPECT_FALSE(monster->OnServerEvent(96, 7, 300));  // no ring: nothing takes it
    auto other = std::make_unique<Ring>(3000991);
    auto ring = std::make_unique<Ring>(3001495);
    // The plain pointers are taken before the moves below, which leave the unique_ptrs empty. They
    // stay usable as long as the monster's data keeps the rings.
    Ring *otherRing = other.get(), *hitRing = ring.get();
    ASSERT_TRUE(m_monster->GetData()->AttachStatusObject(0, std::move(other)));
    // The ring that takes marks sits at 2, behind another one at 0, so handing the mark to the
    // first ring found would fail the checks below.
    ASSERT_TRUE(m_monster->GetData()->AttachStatusObject(2, std::move(ring)));
    EXPECT_TRUE(monster->OnServerEvent(96, 7, 300));
    EXPECT_EQ(hitRing->marks, std::vector<std::string>{"7 300"});
    EXPECT_TRUE(otherRing->marks.empty());
}

}  // namespace
