// The local server's equipment abilities: the ability table announced on
// entering and sent when asked, read back by the client's own table cache
// and row table; slots made on a bag item and an ability put into one
// (message 15 with the item's flags and its number list), its money taken;
// requests for an item without slots, an unknown ability or too little
// money change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/meta_cache.h"
#include "data/row_table_mgr.h"
#include "net/game_session.h"
#include "net/packet_reader.h"
#include "tests/support/request_bytes.h"
#include "tests/support/server_bot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_hall.h"

namespace {

using namespace qmreq;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr uint32_t kSmith = CServerHall::FIRST_WALKER_ID;

constexpr char kAbilityWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 41001 1 Oak Sword\n"
    "status money 2500\n"
    "walker npc 2205802 Smith 9 11\n"
    "shop Smith 16\n"
    "equip-ability 5801 0 1 2000 0 41006 1 Keen Edge\n"
    "equip-ability 5802 1 1 3000 7 Iron Skin\n"
    "equip-ability 5803 0 2 100 0 Swift Step\n";

// Message 15 of the sword in slot 0 with its slots made: flags 1, option
// form 1, thirteen option bytes and the abilities, the last one first.
Bytes SlottedSword(const std::vector<std::string>& lastFirst) {
    Bytes b = Bytes{15, 0} + U32(41001) + U32(0) + Bytes{1} + Text("Oak Sword") + U32(0) + Bytes{0, 1} +
              Bytes(13, 0) + Bytes{uint8_t(lastFirst.size())};
    for (const std::string& id : lastFirst) b = b + Text(id);
    return b;
}

class QmServerAbilityTest : public qmtest::QmServerFixture {
protected:
    QmServerAbilityTest() : QmServerFixture(kAbilityWorld) {}
    void SetUp() override {
        QmServerFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(EnterNew(m_ann, "Ann"));
    }
    template <class F>
    bool Ask(F request) {
        return m_ann.Send(ClientRequest([&](CGameSession& s) { request(s); }));
    }

    ServerBot m_ann;
};

TEST_F(QmServerAbilityTest, TheAbilityTableIsAnnouncedAndSentAsTheClientReadsIt) {
    const Bytes list = m_ann.ReceiveCode(24);
    ASSERT_GT(list.size(), 5u);
    CPacketReader announced(list.data() + 1, list.size() - 1);
    EXPECT_EQ(announced.GetByte(), 0);
    announced.GetByte();
    EXPECT_EQ(announced.GetWord(), 1);
    EXPECT_EQ(announced.GetString(), EQUIPMENT_ABILITY_TABLE);
    const uint32_t crc = announced.GetDword();
    ASSERT_TRUE(Ask([](CGameSession& s) { s.RequestMetaTable(EQUIPMENT_ABILITY_TABLE); }));
    const Bytes table = m_ann.ReceiveCode(24);
    CPacketReader body(table.data() + 1, table.size() - 1);
    EXPECT_EQ(body.GetByte(), 1);
    body.GetByte();
    EXPECT_EQ(body.GetString(), EQUIPMENT_ABILITY_TABLE);
    body.GetDword();
    const uint16_t length = body.GetWord();
    ASSERT_EQ(body.Remaining(), length);
    qmtest::TempDir dir;
    CMetaCache cache(dir.Path() + "/QM_MCache.DAT");
    ASSERT_TRUE(cache.StoreTable(EQUIPMENT_ABILITY_TABLE, length, body.Current()));
    EXPECT_EQ(cache.FindTableByName(EQUIPMENT_ABILITY_TABLE)->UpdateCrc(), crc);
    g_pMetaCache = &cache;
    {
        CRowTableMgr rows;
        ASSERT_EQ(rows.GetCount(), 3);
        const CRowHandle* keen = rows.FindEntry(5801);
        const CRowHandle* skin = rows.FindEntry(5802);
        ASSERT_TRUE(keen && skin);
        EXPECT_EQ(keen->GetText1(), "Keen Edge");
        EXPECT_EQ(rows.GetCellInt(5, keen->GetRow()), 41006);
        EXPECT_EQ(rows.GetCellInt(6, keen->GetRow()), 1);
        EXPECT_EQ(keen->GetNumber11(), 2000);
        EXPECT_EQ(skin->GetNumber3(), 1);
        EXPECT_EQ(skin->GetNumber12(), 7);
    }
    g_pMetaCache = nullptr;
}

TEST_F(QmServerAbilityTest, SlotsAreMadeAndAnAbilityGoesInForItsMoney) {
    ASSERT_FALSE(m_ann.ReceiveCode(15).empty());  // the sword as the bag holds it
    // Nothing before the window is opened at the NPC.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityMakeSlot(kSmith, 0); }));
    EXPECT_TRUE(WaitLogged("<- 5/11/1 refused [not-open]: the ability window of NPC " +
                           std::to_string(kSmith) + " is not open"));
    // No slots yet: nothing goes in.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityOpen(kSmith); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityEquip(kSmith, 0, 5801); }));
    EXPECT_TRUE(WaitLogged("<- 5/11/2 refused [slot-holds-other]: bag slot 0 holds an item without slots"));
    EXPECT_TRUE(m_server->Logged("<- 5/11/0 opens the ability window"));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityMakeSlot(kSmith, 0); }));
    EXPECT_EQ(m_ann.ReceiveCode(15), SlottedSword({}));
    // Slots twice, an empty bag slot, an unknown ability, too little money: refused.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityMakeSlot(kSmith, 0); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityMakeSlot(kSmith, 5); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityEquip(kSmith, 0, 9999); }));
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityEquip(kSmith, 0, 5802); }));
    EXPECT_TRUE(WaitLogged("<- 5/11/2 refused [cannot-pay]: a price of 3000 where the purse holds 2500"));
    EXPECT_TRUE(m_server->Logged(
        "<- 5/11/1 refused [slot-holds-other]: bag slot 0 holds an item with slots already"));
    EXPECT_TRUE(m_server->Logged("<- 5/11/1 refused [slot-empty]: bag slot 5 holds nothing"));
    EXPECT_TRUE(m_server->Logged("<- 5/11/2 refused [nothing-there]: the world has no ability 9999"));
    EXPECT_TRUE(m_ann.ReceiveCode(15, 200).empty());
    // Keen Edge: the sword lists it, the money goes from 2500 to 500.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityEquip(kSmith, 0, 5801); }));
    EXPECT_EQ(m_ann.ReceiveCode(15), SlottedSword({"5801"}));
    const Bytes money = m_ann.ReceiveCode(8);
    ASSERT_GE(money.size(), 10u);
    EXPECT_EQ(Bytes(money.begin() + 6, money.begin() + 10), U32(500));
    // Swift Step is of Keen Edge's kind: one of a kind an item.
    ASSERT_TRUE(Ask([](CGameSession& s) { s.SendEquipAbilityEquip(kSmith, 0, 5803); }));
    EXPECT_TRUE(WaitLogged(
        "<- 5/11/2 refused [slot-holds-other]: bag slot 0's item holds Keen Edge, of the same kind"));
    EXPECT_TRUE(m_ann.ReceiveCode(15, 200).empty());
}

}  // namespace
