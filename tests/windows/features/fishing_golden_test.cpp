// The fishing windows drawn on the demo data: the lure panel open on the
// player's two lures with the spinner selected, and the result box of a
// caught carp in the middle of the screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/features/item_golden.h"
#include "windows/features/fishing_window.h"

namespace {

constexpr uint32_t kFishingGoldenWorm = 57010, kFishingGoldenSpinner = 57011, kFishingGoldenCarp = 57012;

class FishingGoldenTest : public featuregolden::ItemGoldenFixture {
protected:
    void SetUp() override {
        ItemGoldenFixture::SetUp();
        WriteAnimations({"5720", "5721", "5722"});
        WriteSheet("1575");
    }
};

TEST_F(FishingGoldenTest, TheLureListAndACaughtCarp) {
    Put(kFishingGoldenWorm, 2, 12);
    Put(kFishingGoldenSpinner, 5, 3);
    CFishingWindow window;
    window.SetItemContainer(m_player->GetData());
    window.Show();
    CChangeLureWindow* lures = window.GetLureWindow();
    CBaseWindow* open = lures->GetOpenButton();
    open->UpdateRect();
    lures->OnControlEvent(0, open->GetRect().left + 2, open->GetRect().top + 2, open);
    ASSERT_FALSE(lures->IsFolded());
    ASSERT_EQ(lures->GetLureCount(), 2);
    lures->OnControlEvent(0, lures->GetX() + 40, lures->GetY() + 36 + 18 + 4, nullptr);
    ASSERT_EQ(lures->GetSelectedRow(), 1);
    window.ShowResult(0, kFishingGoldenCarp);
    ASSERT_TRUE(window.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fishing.png"));
}

}  // namespace
