// The account transfer window drawn on the demo data: Ardent's bag on the
// left, three stacks moved to the right in part or whole, a receiver's name
// and an amount typed, so that the transfer button is lit.
#include <gtest/gtest.h>

#include "tests/windows/features/item_golden.h"
#include "ui/edit_box.h"
#include "windows/features/ats_account_window.h"

namespace {

constexpr uint32_t kAtsGoldenCarrot = 57002, kAtsGoldenOnion = 57003, kAtsGoldenWorm = 57010,
                   kAtsGoldenSpinner = 57011, kAtsGoldenCarp = 57012;

class AtsGoldenTest : public featuregolden::ItemGoldenFixture {
protected:
    void SetUp() override {
        ItemGoldenFixture::SetUp();
        WriteAnimations({"3333", "5704", "5722"});
        for (const char* sheet : {"1576", "1570", "1575"}) WriteSheet(sheet);
    }
    CItemIcon* Find(CATSAccountWin& w, int pane, uint32_t itemId) {
        for (int32_t i = 0; i < w.Count(pane); ++i)
            if (w.ItemAt(pane, i)->GetItemId() == itemId) return w.ItemAt(pane, i);
        return nullptr;
    }
};

TEST_F(AtsGoldenTest, BothPanesFilledAndReadyToSend) {
    Put(kAtsGoldenCarrot, 1, 7);
    Put(kAtsGoldenOnion, 2, 5);
    Put(kAtsGoldenWorm, 3, 12);
    Put(kAtsGoldenSpinner, 4, 3);
    Put(kAtsGoldenCarp, 5, 2);
    CATSAccountWin window;
    window.SetPosition(140, 150);
    window.Show();
    const int32_t rightX = window.GetX() + 360, y = window.GetY() + 130;
    ASSERT_TRUE(window.DropItem(rightX, y, Find(window, ATS_LEFT, kAtsGoldenCarp), 2));
    ASSERT_TRUE(window.DropItem(rightX, y, Find(window, ATS_LEFT, kAtsGoldenWorm), 5));
    ASSERT_TRUE(window.DropItem(rightX, y, Find(window, ATS_LEFT, kAtsGoldenCarrot), 7));
    ASSERT_EQ(window.Count(ATS_RIGHT), 3);
    window.GetNameBox()->SetText("Bramble");
    window.GetAmountBox()->SetText("1500");
    window.Update();
    ASSERT_TRUE(window.CanTransfer());
    ASSERT_TRUE(window.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ats_account.png"));
}

}  // namespace
