// The shop's tabs for the modes it lacks, drawn on the demo art with the
// program's cursor: the pointer resting on one shows the reason beside it;
// on a tab the shop has, nothing is shown there.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/windows/play/settings_fixture.h"
#include "ui/button.h"
#include "windows/play/trade_window.h"
#include "world/cursor.h"

namespace {

class TradeTabsArtTest : public settingstest::SettingsFixture {
protected:
    // White pixels round (x, y) of the frame drawn, the shop and then the
    // cursor over it, with the pointer brought to rest at (px, py).
    int WhiteRound(CTradeWindow& shop, int32_t x, int32_t y, int32_t px, int32_t py) {
        m_driver->MoveTo(px, py);
        m_driver->Frame();
        m_cursor.Update();
        Frame()->FillSurface(demoart::kBackground, nullptr);
        shop.Draw();
        m_cursor.Draw();
        const plat::raster::Surface& frame = Frame()->Surface()->Pixels();
        int white = 0;
        for (int32_t row = std::max(0, y - 40); row < y + 40 && row < 600; ++row)
            for (int32_t col = std::max(0, x - 100); col < x + 100 && col < 800; ++col)
                white += frame.At(col, row) == 0xFFFF;
        return white;
    }

    CCursor m_cursor;
};

TEST_F(TradeTabsArtTest, TheReasonADimmedTabGivesIsDrawnBesideThePointer) {
    m_cursor.Create();
    m_driver->Mgr().SetCursorObject(&m_cursor);
    auto* shop = m_driver->Add(new CTradeWindow);
    shop->Open(7);
    shop->SetAvailableModes(true, true, false, false);
    m_driver->Frame();
    ASSERT_STRNE(GetTableText(14, 49), "");
    struct Case {
        int mode;
        bool reason;
    } cases[] = {{TRADE_REPAIR, true}, {TRADE_MIX, true}, {TRADE_SELL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CButton* tab = shop->GetModeButton(c.mode);
        ASSERT_NE(tab, nullptr);
        tab->UpdateRect();
        const WindowRect r = tab->GetRect();
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // The same place drawn with the pointer far off, then resting on the tab.
        const int away = WhiteRound(*shop, x, y, 5, 590);
        const int over = WhiteRound(*shop, x, y, x, y);
        if (c.reason)
            EXPECT_GT(over - away, 40) << "no text beside the pointer";
        else
            EXPECT_EQ(over, away) << "a tab the shop has says nothing";
    }
}

}  // namespace
