// The local server's cooking: the recipe table announced on entering and
// sent when asked, read back by the client's own table cache and recipe
// manager; learning from the bag, the book's list, cooking that takes the
// ingredients and gives the dishes, a bag that lacks them, and forgetting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "data/cooking_recipe_mgr.h"
#include "data/meta_cache.h"
#include "net/game_session.h"
#include "net/packet_reader.h"
#include "tests/support/byte_append.h"
#include "tests/support/server_bot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kCookingWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "item 0 57001 1 Stew Recipe\n"
    "item 1 57002 7 Carrot\n"
    "item 2 57003 5 Onion\n"
    "recipe 1 57001 57004 150 1 57002 2 57003 1 Carrot Stew\n";

Bytes BagItem(uint8_t slot, uint32_t itemId, const std::string& name, uint16_t count) {
    Bytes b{15,
            slot,
            uint8_t(itemId >> 24),
            uint8_t(itemId >> 16),
            uint8_t(itemId >> 8),
            uint8_t(itemId),
            0,
            0,
            0,
            0,
            0,
            uint8_t(name.size())};
    qmtest::AppendBytes(b, name.begin(), name.end());
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, uint8_t(count >> 8), uint8_t(count)});
    return b;
}

class QmServerCookingTest : public qmtest::QmServerFixture {
protected:
    QmServerCookingTest() : QmServerFixture(kCookingWorld) {}
};

TEST_F(QmServerCookingTest, TheRecipeTableIsAnnouncedAndSentAsTheClientReadsIt) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const Bytes list = ann.ReceiveCode(24);
    ASSERT_GT(list.size(), 5u);
    CPacketReader announced(list.data() + 1, list.size() - 1);
    EXPECT_EQ(announced.GetByte(), 0);
    announced.GetByte();
    EXPECT_EQ(announced.GetWord(), 1);
    EXPECT_EQ(announced.GetString(), COOK_RECIPE_TABLE);
    const uint32_t crc = announced.GetDword();
    EXPECT_TRUE(announced.AtEnd() && !announced.Failed());

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.RequestMetaTable(COOK_RECIPE_TABLE); })));
    const Bytes table = ann.ReceiveCode(24);
    CPacketReader body(table.data() + 1, table.size() - 1);
    EXPECT_EQ(body.GetByte(), 1);
    body.GetByte();
    EXPECT_EQ(body.GetString(), COOK_RECIPE_TABLE);
    body.GetDword();
    const uint16_t length = body.GetWord();
    ASSERT_EQ(body.Remaining(), length);
    qmtest::TempDir dir;
    CMetaCache cache(dir.Path() + "/QM_MCache.DAT");
    ASSERT_TRUE(cache.StoreTable(COOK_RECIPE_TABLE, length, body.Current()));
    EXPECT_EQ(cache.FindTableByName(COOK_RECIPE_TABLE)->UpdateCrc(), crc);
    g_pMetaCache = &cache;
    {
        CCookRecipeMgr recipes;
        CCookRecipe* stew = recipes.FindRecipeByItemId(57001);
        ASSERT_NE(stew, nullptr);
        EXPECT_EQ(stew->GetKind(), 1);
        EXPECT_EQ(stew->GetKeyA(), 57004);
        EXPECT_EQ(stew->GetCost(), 150u);
        std::vector<uint32_t> ids;
        std::vector<uint16_t> amounts;
        stew->GetIngredients(ids, amounts);
        EXPECT_EQ(ids, (std::vector<uint32_t>{57002, 57003}));
        EXPECT_EQ(amounts, (std::vector<uint16_t>{2, 1}));
    }
    g_pMetaCache = nullptr;
}

TEST_F(QmServerCookingTest, LearningCookingAndForgetting) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    for (int n = 0; n < 3; ++n) ASSERT_FALSE(ann.ReceiveCode(15).empty());

    // The recipe item leaves the bag; the book holds the stew.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingMemorize(1, 0); })));
    EXPECT_EQ(ann.ReceiveCode(16), (Bytes{16, 0}));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 3, 1, 1, 0, 0, 0xDE, 0xAC}));
    EXPECT_TRUE(m_server->Logged("<- 78/3/0 learns dish 57004 from slot 0"));

    // Three batches: six carrots and three onions go, three stews come.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingBegin(1); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingCook(1, "57004", 3); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingEnd(1); })));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(1, 57002, "Carrot", 1));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(2, 57003, "Onion", 2));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(3, 57004, "Carrot Stew", 3));
    EXPECT_TRUE(WaitLogged("<- 78/3/5 ends cooking"));
    EXPECT_TRUE(m_server->Logged("<- 78/3/4 cooks 3 of dish 57004 into slot 3"));

    // One carrot is not enough for another.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingCook(1, "57004", 1); })));
    EXPECT_TRUE(WaitLogged(
        "<- 78/3/4 refused [amount-above-held]: 2 of item 57002 for dish 57004 where the bag holds 1"));

    // Forgotten, the book is empty and the dish cannot be cooked.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingForget(1, "57004"); })));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingRequest(1); })));
    EXPECT_EQ(ann.ReceiveCode(36), (Bytes{36, 3, 1, 0}));
    EXPECT_TRUE(m_server->Logged("<- 78/3/1 forgets dish 57004"));
}

// The stones fill the bag but slot 0, which the recipe frees when learned and
// a split stone takes again: a batch then has no room, and nothing is used.
const std::string kFullBagCookingWorld =
    std::string(kCookingWorld) + "item 3 3002 2 Stone\n" + qmtest::StonesFrom(4);

class QmServerFullBagCookingTest : public QmServerCookingTest {
protected:
    QmServerFullBagCookingTest() { m_worldText = kFullBagCookingWorld.c_str(); }
};

TEST_F(QmServerFullBagCookingTest, ADishWithNoRoomInTheBagIsNotCooked) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingMemorize(1, 0); })));
    EXPECT_EQ(ann.ReceiveCode(16), (Bytes{16, 0}));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendInventoryCommand8(3, 3, 1); })));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(3, 3002, "Stone", 1));
    EXPECT_EQ(ann.ReceiveCode(15), BagItem(0, 3002, "Stone", 1));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendCookingCook(1, "57004", 1); })));
    EXPECT_TRUE(WaitLogged("<- 78/3/4 refused [bag-full]: no room in the bag for dish 57004"));
    // The carrots and onions stay as they were.
    EXPECT_TRUE(ann.ReceiveCode(15, 300).empty());
    EXPECT_FALSE(m_server->Logged("cooks 1 of dish"));
}

TEST(QmServerCookingWorld, RecipeLinesAreChecked) {
    // A book out of range, an ingredient without its amount or of amount 0,
    // no name, a name of more than 20 bytes, a word for a number.
    for (const char* line : {"recipe 3 1 2 3 4 5 1 Pie", "recipe 1 1 2 3 4 5 Pie", "recipe 1 1 2 3 4 5 0 Pie",
                             "recipe 1 1 2 3 4 5 1", "recipe 1 1 2 3 4 5 1 A Name Longer Than Twenty",
                             "recipe 1 x 2 3 4 5 1 Pie", "recipe 0 1 2 3 4 5 1 Pie"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Q\nmap 3 1 1\n") + line + "\n", &error))
            << line;
        EXPECT_NE(error.find("recipe BOOK RECIPE_ITEM DISH"), std::string::npos) << error;
    }
}

}  // namespace
