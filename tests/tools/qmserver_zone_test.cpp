// The local server's marks on the ground: "+zone" said in the field marks a
// zone (message 48 form 0), an area and a banner (message 7, kinds 4 and 5)
// near the speaker, each as the wire lays it out; said again, it takes them
// away (48 form 1, and message 14 for the area and the banner). "+zone-move"
// sends the zone and the area a cell further under their ids, and the banner
// where it stands under its id and key with its other animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_session.h"
#include "net/packet_reader.h"
#include "tests/support/server_bot.h"
#include "tests/tools/qmserver_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmtest::ClientRequest;
using qmtest::ServerBot;

constexpr char kZoneWorld[] =
    "world 1 Quill\n"
    "map 3 12 14\n"
    "terms Be kind.\n";

class QmServerZoneTest : public qmtest::QmServerFixture {
protected:
    QmServerZoneTest() : QmServerFixture(kZoneWorld) {}
};

TEST_F(QmServerZoneTest, ZoneMarksAndTakesAwayAZoneAnAreaAndABanner) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendChat(0, "+zone"); })));

    // The zone two cells by two below the speaker at 12,14; a client before
    // version 251 reads no style byte.
    const Bytes zone = ann.ReceiveCode(48);
    CPacketReader z(zone.data() + 1, zone.size() - 1);
    EXPECT_EQ(z.GetByte(), 0);
    const uint32_t zoneId = z.GetDword();
    EXPECT_EQ((std::vector<uint16_t>{z.GetWord(), z.GetWord(), z.GetWord(), z.GetWord()}),
              (std::vector<uint16_t>{8, 18, 16, 26}));
    EXPECT_TRUE(z.AtEnd() && !z.Failed());

    const Bytes view = ann.ReceiveCode(7);
    CPacketReader v(view.data() + 1, view.size() - 1);
    EXPECT_EQ(v.GetWord(), 2);
    EXPECT_EQ(v.GetByte(), 4);  // the area: its id and rectangle in tiles
    const uint32_t areaId = v.GetDword();
    EXPECT_EQ((std::vector<uint16_t>{v.GetWord(), v.GetWord(), v.GetWord(), v.GetWord()}),
              (std::vector<uint16_t>{4, 34, 8, 38}));
    EXPECT_EQ(v.GetByte(), 5);  // the banner
    const uint32_t bannerId = v.GetDword();
    std::vector<uint16_t> words(9);
    for (uint16_t& w : words) w = v.GetWord();
    // Two values, the rectangle, its key, a second word and its animation.
    EXPECT_EQ(words, (std::vector<uint16_t>{0, 0, 14, 28, 18, 32, 1, 0, 1960}));
    std::vector<uint8_t> bytes(5);
    for (uint8_t& b : bytes) b = v.GetByte();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 2, 0, 0, 0}));  // motion, direction, shown, two bytes
    EXPECT_EQ(v.GetString(), "Banner");
    EXPECT_TRUE(v.AtEnd() && !v.Failed());
    EXPECT_NE(zoneId, areaId);
    EXPECT_NE(areaId, bannerId);

    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendChat(0, "+zone"); })));
    const Bytes gone = ann.ReceiveCode(48);
    CPacketReader g(gone.data() + 1, gone.size() - 1);
    EXPECT_EQ(g.GetByte(), 1);
    EXPECT_EQ(g.GetDword(), zoneId);
    EXPECT_TRUE(g.AtEnd() && !g.Failed());
    for (uint32_t id : {areaId, bannerId}) {
        const Bytes leaves = ann.ReceiveCode(14);
        CPacketReader l(leaves.data() + 1, leaves.size() - 1);
        EXPECT_EQ(l.GetDword(), id);
    }
    EXPECT_TRUE(WaitLogged("clears the marks"));
}

TEST_F(QmServerZoneTest, ZoneMoveMovesTheZoneAndTheAreaAndTurnsTheBanner) {
    ServerBot ann;
    ASSERT_NO_FATAL_FAILURE(EnterNew(ann, "Ann"));
    ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendChat(0, "+zone"); })));
    ann.ReceiveCode(48);
    const Bytes placed = ann.ReceiveCode(7);
    CPacketReader p(placed.data() + 1, placed.size() - 1);
    p.GetWord();
    p.GetByte();
    const uint32_t areaId = p.GetDword();
    for (int n = 0; n < 4; ++n) p.GetWord();
    p.GetByte();
    const uint32_t bannerId = p.GetDword();
    ASSERT_FALSE(p.Failed());

    // Each move: the area a cell (four tiles) further right; the banner in
    // place, under its id and key, in its other look, then back in the first.
    for (const uint16_t animation : {uint16_t(1961), uint16_t(1960)}) {
        SCOPED_TRACE(animation);
        ASSERT_TRUE(ann.Send(ClientRequest([](CGameSession& s) { s.SendChat(0, "+zone-move"); })));
        const Bytes zone = ann.ReceiveCode(48);
        EXPECT_EQ(zone[1], 0);
        const Bytes view = ann.ReceiveCode(7);
        CPacketReader v(view.data() + 1, view.size() - 1);
        EXPECT_EQ(v.GetWord(), 2);
        EXPECT_EQ(v.GetByte(), 4);
        EXPECT_EQ(v.GetDword(), areaId);
        const uint16_t shift = animation == 1961 ? 4 : 8;
        EXPECT_EQ((std::vector<uint16_t>{v.GetWord(), v.GetWord(), v.GetWord(), v.GetWord()}),
                  (std::vector<uint16_t>{uint16_t(4 + shift), 34, uint16_t(8 + shift), 38}));
        EXPECT_EQ(v.GetByte(), 5);
        EXPECT_EQ(v.GetDword(), bannerId);
        std::vector<uint16_t> words(9);
        for (uint16_t& w : words) w = v.GetWord();
        EXPECT_EQ(words, (std::vector<uint16_t>{0, 0, 14, 28, 18, 32, 1, 0, animation}));
        for (int n = 0; n < 5; ++n) v.GetByte();
        EXPECT_EQ(v.GetString(), "Banner");
        EXPECT_TRUE(v.AtEnd() && !v.Failed());
        EXPECT_TRUE(WaitLogged("turns the banner " + std::to_string(bannerId) + " to animation " +
                               std::to_string(animation)));
    }
}

}  // namespace
