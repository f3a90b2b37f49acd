// The local server's notices: a character whose map is ready is told the
// time of day, the premium items and the shop's news, the ticker, the
// question and the countdown, which ends later; the answer is logged and
// thanked in a self-hiding notice, the premium shop request logged. Read back by the client's
// own readers where it has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/handlers/account_handlers.h"
#include "net/packet_reader.h"
#include "tests/support/byte_append.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"
#include "tools/qmserver/server_world.h"

namespace {

using qmtest::ClientRequest;
using qmtest::QmServerFixture;
using qmtest::ServerBot;

constexpr char kNoticesWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n"
    "server-notices 200\n";

class QmServerNoticesTest : public QmServerFixture {
protected:
    QmServerNoticesTest() : QmServerFixture(kNoticesWorld) {}
};

std::vector<uint8_t> Chat(uint8_t kind, uint8_t extra, const std::string& text) {
    std::vector<uint8_t> out = {10, kind, extra, uint8_t(text.size())};
    qmtest::AppendBytes(out, text.begin(), text.end());
    return out;
}

TEST_F(QmServerNoticesTest, ACharacterIsToldTheNoticesAndItsAnswersAreLogged) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    EXPECT_EQ(ann.ReceiveCode(32), (std::vector<uint8_t>{32, 14, 25, 0}));
    const std::vector<uint8_t> items = ann.ReceiveCode(38);
    ASSERT_FALSE(items.empty());
    CPacketReader body(items.data() + 1, items.size() - 1);
    std::optional<CPremiumNotice> notice = ParsePremiumNotice(body);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->m_form, 0);
    ASSERT_EQ(notice->m_items.size(), 2u);
    EXPECT_EQ(notice->m_items[0].m_itemId, 41006u);
    EXPECT_EQ(notice->m_items[0].m_list, 0);
    EXPECT_EQ(notice->m_items[1].m_list, 1);
    EXPECT_EQ(notice->m_items[1].m_text1, "A present");
    EXPECT_EQ(ann.ReceiveCode(38), (std::vector<uint8_t>{38, 2}));
    EXPECT_EQ(ann.ReceiveCode(10), Chat(24, 6, "[Mira] opens her stall by the well"));
    const std::vector<uint8_t> question = ann.ReceiveCode(10);
    ASSERT_GE(question.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(question.begin(), question.begin() + 7),
              (std::vector<uint8_t>{10, 22, 0, 0, 0, 0, 7}));
    const std::vector<uint8_t> start = {78, 0, 7, 'H', 'a', 'r', 'v', 'e', 's', 't', 0, 0, 0, 90};
    EXPECT_EQ(ann.ReceiveCode(78), start);
    const std::vector<uint8_t> end = {78, 1, 7, 'H', 'a', 'r', 'v', 'e', 's', 't', 1};
    EXPECT_EQ(ann.ReceiveCode(78, 3000), end);

    // Declined (an empty answer): logged so, and not thanked; the next notice
    // is the thanks for the answer after it.
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendReplyText(7, "pet-name", ""); })));
    EXPECT_TRUE(WaitLogged("25/22 7 pet-name declined"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendReplyText(7, "pet-name", "Pip"); })));
    EXPECT_TRUE(WaitLogged("25/22 7 pet-name Pip"));
    EXPECT_EQ(ann.ReceiveCode(10),
              Chat(17, 0, "The harvest festival starts at the well.</r>Thank you, Pip!"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPremiumShopOpen(); })));
    EXPECT_TRUE(WaitLogged("82/2 premium shop"));
}

// The potion taken from the premium items comes into the bag's first free
// slot and leaves the list asked for again; taken twice, or an item never
// offered, is refused.
TEST_F(QmServerNoticesTest, APremiumItemTakenComesIntoTheBagAndLeavesTheList) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_FALSE(ann.ReceiveCode(38).empty());
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPremiumItemTake(101, 1); })));
    const std::vector<uint8_t> slot = ann.ReceiveCode(15);
    ASSERT_GE(slot.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.begin() + 6),
              (std::vector<uint8_t>{15, 1, 0, 0, 0xA0, 0x2E}));
    EXPECT_TRUE(WaitLogged("82/1 takes premium item 101, 3 Red Potion into slot 1"));

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPremiumListRequest(); })));
    std::vector<uint8_t> list;
    for (int n = 0; n < 3 && list.size() < 3; ++n) {
        list = ann.ReceiveCode(38);
        if (list.size() >= 2 && list[1] != 0) list.clear();  // the shop's news (form 2), not the list
    }
    ASSERT_FALSE(list.empty());
    CPacketReader body(list.data() + 1, list.size() - 1);
    std::optional<CPremiumNotice> notice = ParsePremiumNotice(body);
    ASSERT_TRUE(notice);
    ASSERT_EQ(notice->m_items.size(), 1u);
    EXPECT_EQ(notice->m_items[0].m_itemId, 41004u);

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPremiumItemTake(101, 1); })));
    EXPECT_TRUE(WaitLogged("<- 82/1 refused [nothing-there]: no premium item 101/1 waiting"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendPremiumItemTake(102, 9); })));
    EXPECT_TRUE(WaitLogged("<- 82/1 refused [nothing-there]: no premium item 102/9 waiting"));
    EXPECT_TRUE(ann.ReceiveCode(15, 300).empty());
}

TEST(QmServerNoticesLines, AnEndTimeOrAStartOutOfRangeIsRefused) {
    for (const char* line : {"server-notices 3600001\n", "server-notices soon\n", "server-notices 1 0\n",
                             "server-notices 1 86401\n", "server-notices 1 2 3\n"}) {
        std::string error;
        EXPECT_FALSE(CServerWorld::Parse(std::string("world 1 Quill\n") + line, &error)) << line;
        EXPECT_NE(error.find("server-notices [END_MS [SECONDS]]"), std::string::npos) << error;
    }
}

// The countdown can start at another time than its 90 seconds.
class QmServerNoticesStartTest : public QmServerFixture {
protected:
    QmServerNoticesStartTest()
        : QmServerFixture("world 1 Quill\nmap 3 12 14\nterms Be kind.\nserver-notices 200 62\n") {}
};

TEST_F(QmServerNoticesStartTest, TheCountdownStartsAtTheLinesSeconds) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    const std::vector<uint8_t> start = {78, 0, 7, 'H', 'a', 'r', 'v', 'e', 's', 't', 0, 0, 0, 62};
    EXPECT_EQ(ann.ReceiveCode(78), start);
}

}  // namespace
