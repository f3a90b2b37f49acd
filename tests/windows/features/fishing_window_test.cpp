// The fishing windows through the input queue and the window's own queue
// (the records the server's messages become): the lure list, casting, the
// countdown to the bite, the float under the cursor, the strike, the result
// box, and the requests read byte for byte.
#include "windows/features/fishing_window.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/main_window.h"
#include "core/message.h"
#include "data/item_table_mgr.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/socket.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/player_clicks.h"
#include "tests/support/request_bytes.h"
#include "tests/support/table_builder.h"
#include "tests/support/window_driver.h"
#include "tests/windows/features/player_feature_fixture.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/scroll_bar.h"
#include "ui/window_mgr.h"
#include "windows/features/features_startup.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/map/map.h"

namespace {

using qmreq::Bytes;

struct FishingItemRow {
    uint32_t id;
    const char* name;
    uint8_t colourClass;
};
constexpr uint32_t kFishingWorm = 8101, kFly = 8102, kSpoon = 8103, kFishingHerb = 8104, kFishingCarp = 8105;
const FishingItemRow kFishingItems[] = {
    {kFishingWorm, "Worm", LURE_ITEM_CLASS},
    {kFly, "Feathered Fly Of The North", LURE_ITEM_CLASS},
    {kSpoon, "Spoon", LURE_ITEM_CLASS},
    {kFishingHerb, "Herb", 0},
    {kFishingCarp, "Carp", 0},
};

std::map<int, std::vector<std::string>> FishingTexts() {
    std::map<int, std::vector<std::string>> tables;
    tables[14].resize(700);
    tables[14][655] = "No lure";
    tables[14][670] = "You caught %s!";
    tables[14][671] = "It got away.";
    tables[14][672] = "Nothing bit.";
    return tables;
}

class FishingTest : public featuretest::PlayerFeatureFixture {
protected:
    FishingTest() : PlayerFeatureFixture(FishingTexts()) {}
    void SetUp() override {
        qmtest::TableBuilder items(int(std::size(kFishingItems)), ITEM_COL_ITEM_ID + 1);
        items.Text(ITEM_COL_NAME).U8(ITEM_COL_COLOR_CLASS).U32(ITEM_COL_ITEM_ID);
        for (int r = 0; r < int(std::size(kFishingItems)); ++r)
            items.Set(ITEM_COL_NAME, r, kFishingItems[r].name)
                .Set(ITEM_COL_COLOR_CLASS, r, kFishingItems[r].colourClass)
                .Set(ITEM_COL_ITEM_ID, r, kFishingItems[r].id);
        ASSERT_NO_FATAL_FAILURE(SetUpWithItems(items));

        // Made as the character's window set makes it, and given the bag.
        m_window = dynamic_cast<CFishingWindow*>(FindOrMakeWindow(FISHING_WINDOW_ID));
        ASSERT_NE(m_window, nullptr);
        m_window->SetItemContainer(m_player->GetData());
    }

    // A record of the server's message 36/2, as its handler posts it.
    void Post(uint32_t id, uint8_t a, uint32_t v0 = 0, uint32_t v1 = 0) {
        auto record = std::make_unique<CWindowValuesMsg>(id);
        record->m_a = a;
        record->m_values[0] = v0;
        record->m_values[1] = v1;
        PostMessageTo(0, m_window, 0, id, std::move(record), nullptr);
        m_driver.Frame();
    }
    // A screen point over the field tile (the map's own conversion).
    bool PointOnTile(int32_t tileX, int32_t tileY, int32_t* x, int32_t* y) {
        for (int32_t sy = 0; sy < 600; sy += 2)
            for (int32_t sx = 0; sx < 800; sx += 2) {
                const IsoPoint t = g_pMap->ScreenToTile(sx, sy);
                if (t.x == tileX && t.y == tileY) {
                    *x = sx;
                    *y = sy;
                    return true;
                }
            }
        return false;
    }
    // Shown by the server, cast, and the float placed at the tile.
    void CastTo(uint8_t seconds, uint16_t tileX, uint16_t tileY) {
        Post(MSG_FISHING_STATE, 0, 1);
        ClickControl(m_window->GetFishingButton());
        Post(MSG_FISHING_CATCH, seconds, tileX, tileY);
        Sent();
    }

    // Ready, with the worm in slot 3 and the spoon in slot 5, the lure list open.
    CChangeLureWindow* OpenWormAndSpoon() {
        Post(MSG_FISHING_STATE, 0, 1);
        Put(kFishingWorm, 3, 4);
        Put(kSpoon, 5, 1);
        CChangeLureWindow* lures = m_window->GetLureWindow();
        ClickControl(lures->GetOpenButton());
        return lures;
    }

    CFishingWindow* m_window = nullptr;
};

TEST_F(FishingTest, TheServerShowsTheWindowReadyAfterItsStateAndACastIsSentWithTheChosenLure) {
    EXPECT_FALSE(m_window->IsDrawOn());
    // Shown with the state record: the show comes after state 0, so the
    // window is ready, not idle.
    Post(MSG_FISHING_STATE, 0, 0);
    EXPECT_FALSE(m_window->IsDrawOn());
    Post(MSG_FISHING_STATE, 0, 1);
    EXPECT_TRUE(m_window->IsDrawOn());
    EXPECT_EQ(m_window->GetFishingState(), FISHING_READY);
    EXPECT_TRUE(m_window->GetEndButton()->IsDrawOn());

    Put(kFishingWorm, 3, 4);
    Put(kFishingHerb, 4, 1);
    Put(kFly, 7, 2);
    CChangeLureWindow* lures = m_window->GetLureWindow();
    ClickControl(lures->GetOpenButton());
    EXPECT_FALSE(lures->IsFolded());
    EXPECT_EQ(lures->GetLureCount(), 2);
    // The bag's own order, newest first: the fly, then the worm (the herb is no lure).
    lures->UpdateRect();
    m_driver.Click(0, lures->GetX() + 40, lures->GetY() + 36 + 18 + 5);
    m_driver.Frame();
    EXPECT_EQ(lures->GetSelectedRow(), 1);
    ClickControl(lures->GetChooseButton());
    EXPECT_TRUE(lures->IsFolded());
    EXPECT_EQ(lures->GetChosenLureSlot(), 3);

    ClickControl(m_window->GetFishingButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 1, 3}}));
    EXPECT_EQ(m_window->GetFishingState(), FISHING_WAITING_SERVER);
    // Refused: ready again.
    Post(MSG_FISHING_STATE, 1);
    EXPECT_EQ(m_window->GetFishingState(), FISHING_READY);

    // The end button ends fishing.
    ClickControl(m_window->GetEndButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 5}}));
    EXPECT_FALSE(m_window->IsDrawOn());
    EXPECT_EQ(m_window->GetFishingState(), FISHING_IDLE);
}

// The game's Escape on the fishing window ends the fishing as its end button
// does, ready or with the float out: hidden alone, the window left the
// server's fishing going with no button left to end it by.
TEST_F(FishingTest, TheGamesEscapeEndsTheFishingAsTheEndButtonDoes) {
    Put(kFishingWorm, 3, 4);
    const struct {
        const char* what;
        bool cast;
    } cases[] = {{"ready", false}, {"the float out", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cast)
            CastTo(20, 10, 10);
        else
            Post(MSG_FISHING_STATE, 0, 1);
        ASSERT_TRUE(m_window->IsDrawOn());
        Sent();
        qmtest::PlayerEscape(m_driver);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 5}}));
        EXPECT_FALSE(m_window->IsDrawOn());
        EXPECT_EQ(m_window->GetFishingState(), FISHING_IDLE);
    }
}

// A record of another type under a fishing id is let go unread, and reported.
TEST_F(FishingTest, ARecordOfAnotherTypeIsReportedUnread) {
    ScopedUnreadRecordsExpected expected;
    const size_t before = UnreadRecordReports().size();
    PostMessageTo(0, m_window, 0, MSG_FISHING_STATE, std::make_unique<CMsgPayload>(MSG_FISHING_STATE),
                  nullptr);
    m_driver.Frame();
    EXPECT_FALSE(m_window->IsDrawOn());
    ASSERT_EQ(UnreadRecordReports().size(), before + 1);
    EXPECT_EQ(UnreadRecordReports().back(), "Fishing_Window " + std::to_string(MSG_FISHING_STATE));
}

TEST_F(FishingTest, TheListShowsOnlyTheLuresThereAreAndForgetsTheChoiceOnOpening) {
    CChangeLureWindow* lures = OpenWormAndSpoon();
    // A click on the third row's band (below the last lure) selects nothing;
    // choosing without a selection keeps the panel open.
    m_driver.Click(0, lures->GetX() + 40, lures->GetY() + 36 + 2 * 18 + 5);
    m_driver.Frame();
    EXPECT_EQ(lures->GetSelectedRow(), -1);
    ClickControl(lures->GetChooseButton());
    EXPECT_FALSE(lures->IsFolded());
    m_driver.Click(0, lures->GetX() + 40, lures->GetY() + 36 + 5);
    m_driver.Frame();
    ClickControl(lures->GetChooseButton());
    EXPECT_EQ(lures->GetChosenLureSlot(), 5);
    // Opening again forgets it; with none chosen the cast carries slot 0.
    ClickControl(lures->GetOpenButton());
    EXPECT_EQ(lures->GetChosenLureSlot(), 0);
    ClickControl(lures->GetCloseButton());
    ClickControl(m_window->GetFishingButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 1, 0}}));

    // A chosen lure that leaves the bag is forgotten when the panel draws.
    Post(MSG_FISHING_STATE, 1);
    ClickControl(lures->GetOpenButton());
    m_driver.Click(0, lures->GetX() + 40, lures->GetY() + 36 + 5);
    m_driver.Frame();
    ClickControl(lures->GetChooseButton());
    ASSERT_NE(lures->GetChosenLure(), nullptr);
    m_player->GetData()->Container()->RemoveBySlot(5);
    lures->Draw();
    EXPECT_EQ(lures->GetChosenLureSlot(), 0);
}

// The choose button takes the lure the player picked, wherever the bag
// has moved it since.
TEST_F(FishingTest, TheLurePickedIsTheOneChosenAfterTheBagChanges) {
    CChangeLureWindow* lures = OpenWormAndSpoon();
    // The spoon above, the worm on the second row: the worm is picked.
    m_driver.Click(0, lures->GetX() + 40, lures->GetY() + 36 + 18 + 5);
    m_driver.Frame();
    ASSERT_EQ(lures->GetSelectedRow(), 1);
    // The spoon is used up: the worm moves up to the first row.
    m_player->GetData()->Container()->RemoveBySlot(5);
    m_driver.Frame();
    ClickControl(lures->GetChooseButton());
    EXPECT_TRUE(lures->IsFolded());
    EXPECT_EQ(lures->GetChosenLureSlot(), 3);
}

TEST_F(FishingTest, TheCountdownKeepsTheRestOfASecondAndTheBiteWaitsThreeSeconds) {
    CastTo(3, 6, 6);
    EXPECT_EQ(m_window->GetFishingState(), FISHING_WAITING_BITE);
    EXPECT_FALSE(m_window->GetEndButton()->IsDrawOn());
    EXPECT_FALSE(m_window->GetLureWindow()->GetOpenButton()->IsDrawOn());
    // 2,500 ms take two seconds off and keep 500 ms: 600 ms more end the third.
    m_driver.SetFrameTime(2500);
    m_driver.Frame();
    EXPECT_EQ(m_window->GetSecondsLeft(), 1);
    m_driver.SetFrameTime(600);
    m_driver.Frame();
    EXPECT_EQ(m_window->GetSecondsLeft(), 0);
    EXPECT_EQ(m_window->GetFishingState(), FISHING_BITE);
    // No strike within 3,000 ms: the window gives the strike up to the server.
    m_driver.SetFrameTime(1000);
    m_driver.Frame(3);
    EXPECT_TRUE(Sent().empty());
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 2, 1}}));
    EXPECT_EQ(m_window->GetFishingState(), FISHING_WAITING_SERVER);
}

TEST_F(FishingTest, AWaitOfNoSecondsNeverBitesByItselfAndTheFishingButtonGivesUp) {
    CastTo(0, 6, 6);
    m_driver.SetFrameTime(1000);
    m_driver.Frame(10);
    EXPECT_EQ(m_window->GetFishingState(), FISHING_WAITING_BITE);
    ClickControl(m_window->GetFishingButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 2, 0}}));
    EXPECT_EQ(m_window->GetFishingState(), FISHING_READY);
    EXPECT_TRUE(m_window->GetEndButton()->IsDrawOn());
}

TEST_F(FishingTest, TheFloatCountsTwoTilesAroundItAndAStrikeThereIsSent) {
    CastTo(5, 6, 6);
    struct Case {
        int32_t dx, dy;
        bool over;
    };
    for (const Case c :
         {Case{0, 0, true}, Case{2, 0, true}, Case{-2, 2, true}, Case{3, 0, false}, Case{0, -3, false}}) {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(PointOnTile(6 + c.dx, 6 + c.dy, &x, &y)) << c.dx << "," << c.dy;
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        EXPECT_EQ(m_window->IsOverFloat(), c.over) << c.dx << "," << c.dy;
        EXPECT_EQ(m_driver.Cursor().m_shape, c.over ? 11 : 4) << c.dx << "," << c.dy;
    }
    // Away from the float a field click does nothing, and no other handler
    // sees it (the click is the fishing's).
    int32_t x = 0, y = 0;
    ASSERT_TRUE(PointOnTile(10, 6, &x, &y));
    EXPECT_FALSE(m_window->OnControlEvent(0, x, y, nullptr));
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(PointOnTile(7, 5, &x, &y));
    m_driver.MoveTo(x, y);
    m_driver.Frame();
    m_driver.Click(0, x, y);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 2, 1}}));
    EXPECT_EQ(m_window->GetFishingState(), FISHING_WAITING_SERVER);
    EXPECT_TRUE(m_window->IsStriking());
    m_driver.SetFrameTime(1100);
    m_driver.Frame();
    EXPECT_FALSE(m_window->IsStriking());
}

TEST_F(FishingTest, TheResultBoxShowsTheCatchUntilTheNextCast) {
    CastTo(1, 6, 6);
    Post(MSG_FISHING_RESULT, 0, kFishingCarp);
    CFishingMessageBox* box = m_window->GetMessageBox();
    EXPECT_TRUE(box->IsDrawOn());
    EXPECT_EQ(box->GetItemId(), kFishingCarp);
    EXPECT_EQ(m_window->GetFishingState(), FISHING_READY);
    EXPECT_TRUE(m_window->GetEndButton()->IsDrawOn());
    // The next cast hides it.
    ClickControl(m_window->GetFishingButton());
    EXPECT_FALSE(box->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{78, 2, 1, 0}}));
    Post(MSG_FISHING_RESULT, 2);
    EXPECT_TRUE(box->IsDrawOn());
    EXPECT_EQ(box->GetResult(), 2);
}

}  // namespace
