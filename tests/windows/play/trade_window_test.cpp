// The shop window and the NPC menu: the commits of each mode and their
// requests, the money, weight, 32-bit and request-size limits, the server's
// lists, the sort, and the buy through the input queue; the server's notices,
// the mix fee question and the deal; the NPC menu's icons for the server's
// function word, its ring, and its STORE and HEAL icons; the healer.
#include "windows/play/trade_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "core/main_mgr.h"
#include "graphics/display_settings.h"
#include "net/handlers/record_text.h"
#include "net/handlers/window_records.h"
#include "tests/support/player_clicks.h"
#include "tests/ui/test_chat.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/play/items_fixture.h"
#include "tests/windows/play/play_fixture.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "windows/play/healer_window.h"
#include "windows/play/npc_function_menu.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/chars/hud_windows.h"

namespace {

using Bytes = chattest::Bytes;
using namespace itemwin;

constexpr uint32_t kNpc = 7;

// [5][u32 npc][function][action][price kind][u16 n][n x (u16 key, u16 second)].
Bytes TradeRequest(uint8_t function, std::vector<std::pair<uint16_t, uint16_t>> lines) {
    Bytes out = {5, 0, 0, 0, uint8_t(kNpc), function, 1, 0, 0, uint8_t(lines.size())};
    for (auto [key, count] : lines)
        out.insert(out.end(), {uint8_t(key >> 8), uint8_t(key), uint8_t(count >> 8), uint8_t(count)});
    return out;
}
Bytes RepairRequest(std::vector<std::pair<uint16_t, uint8_t>> lines) {
    Bytes out = {5, 0, 0, 0, uint8_t(kNpc), 3, 1, 0, 0, uint8_t(lines.size())};
    for (auto [key, kind] : lines) out.insert(out.end(), {uint8_t(key >> 8), uint8_t(key), kind});
    return out;
}
std::string BoxText(CMessageBox* box) {
    const auto& runs = box->Text().Row(0);
    return runs.empty() ? std::string() : std::string(runs.front().text);
}
// Every row of the box's text (a wrapped text's rows are cut from it whole).
std::string WholeBoxText(CMessageBox* box) {
    std::string text;
    for (int32_t row = 0; row < CRichText::ROWS; ++row)
        for (const auto& run : box->Text().Row(row)) {
            text += run.text;
        }
    return text;
}
Bytes Open(uint8_t function) {
    return {5, 0, 0, 0, uint8_t(kNpc), function, 0};
}

class TradeTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        m_shop = m_driver.Add(new CTradeWindow);
        m_shop->Open(kNpc);
        m_shop->SetAvailableModes(true, true, true, false);
        Data()->m_values[VALUE_MONEY] = 1000;
        Data()->m_values[VALUE_LOAD] = 10;
        Data()->m_values[VALUE_LOAD_MAX] = 50;
        Sent();
    }
    // The refusal boxes shown since the start.
    int Boxes() {
        int n = 0;
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) ++n;
        return n;
    }
    // The server's mix fee question, handled in the next frame.
    void AskMixFee(uint32_t fee) {
        auto notice = std::make_unique<CTradeNoticeMsg>();
        notice->m_group = 4;
        notice->m_sub = 131;
        notice->m_b = fee;
        PostMessageTo(0, m_shop, 0, MSG_TRADE_NOTICE, std::move(notice), nullptr);
        m_driver.Frame();
    }

    CTradeWindow* m_shop = nullptr;
};

TEST_F(TradeTest, EachModeCommitsItsSelectionAndEmptiesIt) {
    // Buy: the goods stay offered; one request; the cart empties.
    ASSERT_EQ(m_shop->AddBuyEntry(4, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 3));
    EXPECT_EQ(m_shop->GetCount(TRADE_OFFERS), 1);
    EXPECT_EQ(m_shop->GetTotalPrice(), 30u);
    ASSERT_TRUE(m_shop->CommitTrade());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TradeRequest(1, {{4, 3}})}));
    EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), 0);
    EXPECT_EQ(m_shop->GetTotalPrice(), 0u);
    // Sell: chosen counts leave the offer; the sell and the list again.
    ASSERT_TRUE(m_shop->SelectSellTab());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Open(2)}));
    ASSERT_EQ(m_shop->AddSellEntry(9, kIds[kPotion], 3, "Potion", 1, 0, 5, 1, 4), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 2));
    EXPECT_EQ(m_shop->GetEntry(TRADE_OFFERS, 0)->GetCount(), 3u);
    ASSERT_TRUE(m_shop->CommitTrade());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TradeRequest(2, {{9, 2}}), Open(2)}));
    // Repair: the keys with their repair kinds, then the list again.
    ASSERT_TRUE(m_shop->SelectRepairTab());
    Sent();
    ASSERT_EQ(m_shop->AddRepairEntry(2, kIds[kSword], 1, "Sword", 1, 6, 100), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1));
    ASSERT_TRUE(m_shop->CommitTrade());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{RepairRequest({{2, 6}}), Open(3)}));
    // Selecting the current mode again sends nothing and keeps the list.
    // Offer indexes count on until the lists are cleared.
    ASSERT_EQ(m_shop->AddRepairEntry(3, kIds[kShield], 2, "Shield", 1, 1, 100), 1);
    EXPECT_FALSE(m_shop->SelectRepairTab());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_shop->GetCount(TRADE_OFFERS), 1);
}

TEST_F(TradeTest, MoneyWeightAndTotalsAreCheckedInSixtyFourBits) {
    struct Case {
        const char* what;
        uint32_t money, price;
        uint16_t weight;
        uint32_t quantity;
        bool taken;
    } cases[] = {
        {"price equal to the money", 1000, 500, 1, 2, true},
        {"one more than the money", 1000, 501, 1, 2, false},
        {"weight equal to the free load", 1000, 1, 20, 2, true},
        {"one more than the free load", 1000, 1, 41, 1, false},
        // 65,535 x 65,538 wraps to 65,534 in 32 bits: within the money there.
        {"a total past 32 bits", UINT32_MAX, 65538, 0, 65535, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_shop->ClearLists();
        Data()->m_values[VALUE_MONEY] = c.money;
        ASSERT_EQ(m_shop->AddBuyEntry(1, kIds[kHerb], "Herb", 1, c.price, 0, c.weight), 0);
        const int before = Boxes();
        EXPECT_EQ(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), c.quantity), c.taken);
        EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), c.taken ? 1 : 0);
        EXPECT_EQ(Boxes(), before + (c.taken ? 0 : 1));
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TradeTest, ACartHoldsWhatOneRequestCarriesAndARefusedCommitKeepsIt) {
    for (int i = 0; i < 61; ++i)
        ASSERT_EQ(m_shop->AddBuyEntry(uint16_t(i), kIds[kSword], "Sword", 1, 1, 0, 0), i);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, i), 1));
    EXPECT_FALSE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 60), 1));
    EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), 60);
    // Money gone meanwhile: nothing goes out and the cart stays.
    Data()->m_values[VALUE_MONEY] = 59;
    EXPECT_FALSE(m_shop->CommitTrade());
    EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), 60);
    Data()->m_values[VALUE_MONEY] = 60;
    ASSERT_TRUE(m_shop->CommitTrade());
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LE(sent[0].size(), 255u);
}

// Each refusal of the cart names its own cause: a kind past the cart's
// room, a count past what one line carries, a total past 32 bits, the money,
// the load, and the merchant's answer awaited. The first three are rows the
// program added to text table 14; data without them still says why.
TEST_F(TradeTest, EachRefusalOfTheCartNamesItsCause) {
    std::map<int, std::vector<std::string>> withRows = chattest::ChatTexts();
    for (int row = int(withRows[14].size()); row <= 5762; ++row)
        withRows[14].push_back("14/" + std::to_string(row));
    const std::map<int, std::vector<std::string>> withoutRows = chattest::ChatTexts();
    // The text of the refusal box the last move raised ("" for none).
    auto refusal = [this](int before) {
        std::string text;
        int n = 0;
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn() && ++n > before)
                text = WholeBoxText(box);
        return text;
    };
    struct Case {
        const char* what;
        std::function<bool()> move;
        const char* text;
        const char* withoutRow;  // shown when the data lacks the row (null: the data's row)
    } cases[] = {
        {"a 61st kind of goods",
         [this] {
             for (int i = 0; i < 61; ++i) m_shop->AddBuyEntry(uint16_t(i), kIds[kSword], "Sword", 1, 1, 0, 0);
             for (int i = 0; i < 60; ++i) m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, i), 1);
             return m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 60), 1);
         },
         "14/5760", "The cart is full: settle what it holds first."},
        {"a line past 65,535",
         [this] {
             m_shop->AddBuyEntry(1, kIds[kHerb], "Herb", 1, 0, 0, 0);
             m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 65535);
             return m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1);
         },
         "14/5761", "No more than 65,535 of one kind in the cart."},
        {"a sale past 32 bits",
         [this] {
             m_shop->SelectSellTab();
             m_shop->AddSellEntry(9, kIds[kPotion], 3, "Potion", 1, 0, 65535, 1, 65538);
             return m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 65535);
         },
         "14/5762", "The total is too large for one trade."},
        {"the money",
         [this] {
             m_shop->AddBuyEntry(1, kIds[kHerb], "Herb", 1, 1001, 0, 0);
             return m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1);
         },
         "14/63", nullptr},
        {"the load",
         [this] {
             m_shop->AddBuyEntry(1, kIds[kHerb], "Herb", 1, 1, 0, 41);
             return m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1);
         },
         "14/64", nullptr},
        {"the merchant's answer awaited",
         [this] {
             m_shop->AddBuyEntry(1, kIds[kHerb], "Herb", 1, 1, 0, 0);
             m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1);
             m_shop->SetDealEnabled(true);
             m_shop->AskDeal();
             return m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1);
         },
         "14/50", nullptr},
    };
    for (bool rows : {true, false}) {
        qmtest::ScopedTextTables texts(rows ? withRows : withoutRows);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (rows ? "" : ", the data without the program's rows"));
            m_shop->SelectBuyTab();
            m_shop->ClearLists();
            const int before = Boxes();
            EXPECT_FALSE(c.move());
            EXPECT_EQ(Boxes(), before + 1) << "one box says why";
            EXPECT_EQ(refusal(before), rows || !c.withoutRow ? c.text : c.withoutRow);
            m_shop->Hide();
            m_shop->Open(kNpc);
            m_shop->SetAvailableModes(true, true, true, false);
        }
    }
}

// A shop that offers only buying and selling: the repair and mix tabs are
// hidden yet drawn dimmed, take no click, and carry the tooltip that says
// why (text table 14, row 49); the available tabs' tooltips stay off.
TEST_F(TradeTest, UnavailableTabsAreDrawnDimmedAndSayWhyUnderThePointer) {
    m_shop->SetAvailableModes(true, true, false, false);
    Sent();
    for (int mode : {TRADE_REPAIR, TRADE_MIX}) {
        SCOPED_TRACE(mode);
        CButton* tab = m_shop->GetModeButton(mode);
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(tab->IsDrawOn());
        EXPECT_FALSE(tab->IsInputOn());
        EXPECT_FALSE(tab->IsUpdateOn());
        tab->UpdateRect();
        const WindowRect r = tab->GetRect();
        EXPECT_TRUE(tab->IsToolTipOn());
        EXPECT_STREQ(tab->GetToolTip(), "14/49");
        playtest::ClickAsAPlayer(m_driver, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_EQ(m_shop->GetMode(), TRADE_BUY) << "no click taken";
        EXPECT_TRUE(Sent().empty());
    }
    CButton* sell = m_shop->GetModeButton(TRADE_SELL);
    EXPECT_FALSE(sell->IsToolTipOn());
    // With none available every tab is dimmed.
    m_shop->SetAvailableModes(false, false, false, false);
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_TRUE(m_shop->GetModeButton(mode)->IsDrawOn()) << mode;
        EXPECT_FALSE(m_shop->GetModeButton(mode)->IsInputOn()) << mode;
    }
}

TEST_F(TradeTest, TheServersListsFillTheOffersAndLaterListsAreSortedStably) {
    auto list = std::make_unique<CTradeListMsg>();
    list->m_list = 2;
    list->m_flag = true;
    // Herb (key 2) and Potion sort by their second key; two equal Herbs keep their order.
    const std::pair<Row, uint16_t> items[] = {{kPotion, 1}, {kHerb, 2}, {kHerb, 3}};
    for (auto [row, key] : items) {
        CTradeItem item;
        item.m_words[0] = key;
        item.m_values[0] = kIds[row];
        item.m_bytes[1] = 1;
        item.m_words[1] = 1;
        // The potion is time-limited: 2027-03-04 05:06.
        const uint8_t date[5] = {27, 3, 4, 5, 6};
        if (row == kPotion) std::copy_n(date, 5, item.m_expiry);
        list->m_items.push_back(item);
    }
    ASSERT_TRUE(m_shop->SelectSellTab());
    ASSERT_TRUE(PostMessageTo(0, m_shop, 0, MSG_TRADE_LIST, std::move(list), nullptr));
    m_driver.Frame();
    ASSERT_EQ(m_shop->GetCount(TRADE_OFFERS), 3);
    EXPECT_EQ(m_shop->OfferOf(TRADE_OFFERS, 0)->key, 2);
    EXPECT_EQ(m_shop->OfferOf(TRADE_OFFERS, 1)->key, 3);
    EXPECT_EQ(m_shop->OfferOf(TRADE_OFFERS, 2)->key, 1);
    // Each entry keeps the expiry its list line gives.
    EXPECT_FALSE(m_shop->GetEntry(TRADE_OFFERS, 0)->Expiry().HasDate());
    const CItemExpiry& potion = m_shop->GetEntry(TRADE_OFFERS, 2)->Expiry();
    EXPECT_EQ(potion.m_year, 27);
    EXPECT_EQ(potion.m_minute, 6);
    EXPECT_TRUE(m_shop->IsDealEnabled());
}

// The pointer rests on an entry, the button goes down and the hand moves
// on: the pressed entry leaves on the cursor, an offer as an offer-list drag
// and a chosen one as a selection drag, even when the hand reached the next
// row before the first move was seen.
TEST_F(TradeTest, ThePressedEntryDragsOutAfterThePointerRestedOnIt) {
    struct Case {
        int32_t list, row, dx, dy;
    };
    const Case cases[] = {
        {TRADE_OFFERS, 0, 4, 4},
        {TRADE_OFFERS, 0, 4, 30},     // into row 1 before the first move
        {TRADE_OFFERS, 1, 3, -27},    // back into row 0
        {TRADE_SELECTION, 0, 4, 28},  // into the second chosen row
    };
    m_shop->SetPosition(100, 100);
    ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
    ASSERT_EQ(m_shop->AddBuyEntry(6, kIds[kHerb], "Herb", 1, 10, 0, 1), 1);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1));
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 1), 1));
    ASSERT_EQ(m_shop->GetCount(TRADE_SELECTION), 2);
    for (const Case& c : cases) {
        const int32_t top = c.list == TRADE_OFFERS ? 100 + 30 : 100 + 235;
        const int32_t x = 200, y = top + 12 + 25 * c.row;
        CItemIcon* pressed = m_shop->GetEntry(c.list, c.row);
        ASSERT_TRUE(pressed);
        m_driver.MoveTo(x, y);
        m_driver.Frame(2);
        m_driver.Press(0, x, y);
        m_driver.Frame();
        m_driver.MoveTo(x + c.dx, y + c.dy);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), pressed) << c.list << " " << c.row << " " << c.dy;
        EXPECT_EQ(pressed->GetDragMode(), c.list == TRADE_OFFERS ? 4u : 5u) << c.list << " " << c.row;
        pressed->CancelDrag();
        m_driver.Cursor().m_held.Assign(nullptr);
        m_driver.Release(0, x + c.dx, y + c.dy);
        m_driver.Frame();
    }
}

// The rows answer the pointer only while the shop is the active window (its
// hover, its help, its double click and its drags read the row under it):
// under a window laid over the shop that has the pointer, the row beneath is
// not hovered; the window gone, it is.
TEST_F(TradeTest, OnlyTheActiveShopsRowsAnswerThePointer) {
    m_shop->SetPosition(100, 100);
    ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
    const int32_t x = 200, y = 100 + 30 + 12;
    // A window over the row that reaches above the shop: the player clicks
    // it there, then rests the pointer on it over the row.
    auto* cover = m_driver.Add(new uitest::TestWindow("COVER", x - 40, 40, 80, 120));
    cover->Show();
    m_driver.Click(0, x, 60);
    m_driver.Frame();
    m_driver.MoveTo(x, y);
    m_driver.Frame(2);
    ASSERT_FALSE(m_shop->IsActiveFlag());
    EXPECT_EQ(m_shop->HoveredEntry(), nullptr);
    cover->Hide();
    m_driver.MoveTo(x + 1, y);
    m_driver.Frame(2);
    m_shop->SetActive(true, false);  // a press on it would make it active
    m_driver.Frame();
    EXPECT_EQ(m_shop->HoveredEntry(), m_shop->GetEntry(TRADE_OFFERS, 0));
}

// The open shop holds the player's items (its lists are copies of them);
// hidden, it lets them go, and a shop hidden while not shown leaves the
// locks another window holds.
TEST_F(TradeTest, TheOpenShopHoldsThePlayersItems) {
    EXPECT_TRUE(ArePlayerItemsLocked());
    m_shop->Hide();
    EXPECT_FALSE(ArePlayerItemsLocked());
    SetPlayerItemWindowLocks(true);  // the account transfer, say
    m_shop->Hide();
    EXPECT_TRUE(ArePlayerItemsLocked());
    SetPlayerItemWindowLocks(false);
}

TEST_F(TradeTest, ADoubleClickAsksHowManyAndTheConfirmButtonBuys) {
    m_shop->SetPosition(100, 100);
    m_shop->GetConfirmButton()->SetImage(40, 20, "");
    m_shop->SetPosition(100, 100);
    ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
    m_driver.DoubleClick(0, 200, 100 + 30 + 12);
    m_driver.Frame();
    CNumberInputWindow* input = m_shop->GetQuantityInput();
    ASSERT_TRUE(input->IsDrawOn());
    EXPECT_STREQ(input->GetName(), "TRADEWIN_NUMBER_EDIT");  // the shop's own, not the field's shared one
    m_driver.Type("4");
    m_driver.Frame();
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_FALSE(input->IsDrawOn());
    ASSERT_EQ(m_shop->GetCount(TRADE_SELECTION), 1);
    EXPECT_EQ(m_shop->GetEntry(TRADE_SELECTION, 0)->GetCount(), 4u);
    m_driver.Click(0, 100 + 332 + 5, 100 + 370 + 5);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{TradeRequest(1, {{5, 4}})}));
    // Hiding the window tells the NPC.
    m_shop->Hide();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 129}}));
}

// The amount asked opens at the pointer, over the row double-clicked: the
// pointer resting on the question's box shows no hint of the sword under it; the
// question answered, the row's hint comes back.
TEST_F(TradeTest, TheAmountAskedOverARowHidesTheRowsHint) {
    std::map<int, std::vector<std::string>> texts = chattest::ChatTexts();
    texts[14].resize(std::max<size_t>(texts[14].size(), 24));
    texts[14][23] = "Cannot wear";
    qmtest::ScopedTextTables scopedTexts(texts);
    m_shop->SetPosition(100, 100);
    ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kSword], "Sword", 1, 10, 0, 1), 0);
    const int32_t x = 200, y = 100 + 30 + 12;
    m_driver.MoveTo(x, y);
    m_driver.Frame();
    m_driver.DoubleClick(0, x, y);
    m_driver.Frame();
    CNumberInputWindow* input = m_shop->GetQuantityInput();
    ASSERT_TRUE(input->IsDrawOn());
    // Onto the amount's box, still over the sword's row.
    m_driver.Cursor().m_text.clear();
    m_driver.MoveTo(x + 30, y + 9);
    m_driver.Frame(2);
    EXPECT_EQ(m_driver.Cursor().m_text, "");
    m_driver.Key(0x01, plat::VK_ESCAPE);
    m_driver.Frame(2);
    ASSERT_FALSE(input->IsDrawOn());
    m_shop->SetActive(true, false);
    m_driver.MoveTo(x, y);
    m_driver.Frame(2);
    EXPECT_EQ(m_driver.Cursor().m_text, "Cannot wear");
}

// A double click on another entry while the shop asks how many of the first:
// the question goes, so that its answer cannot move the entry moved since.
TEST_F(TradeTest, ADoubleClickPutsAwayTheQuantityAskedForAnotherEntry) {
    m_shop->SetPosition(100, 100);
    ASSERT_TRUE(m_shop->SelectSellTab());
    ASSERT_EQ(m_shop->AddSellEntry(8, kIds[kHerb], 4, "Herb", 1, 0, 1, 1, 2), 0);
    ASSERT_EQ(m_shop->AddSellEntry(9, kIds[kPotion], 3, "Potion", 1, 0, 5, 1, 4), 1);
    CNumberInputWindow* input = m_shop->GetQuantityInput();
    m_driver.DoubleClick(0, 200, 100 + 30 + 25 + 12);  // the potions: how many?
    m_driver.Frame();
    ASSERT_TRUE(input->IsDrawOn());
    m_driver.DoubleClick(0, 200, 100 + 30 + 12);  // the single herb goes at once
    m_driver.Frame();
    ASSERT_EQ(m_shop->GetCount(TRADE_SELECTION), 1);
    EXPECT_STREQ(m_shop->GetEntry(TRADE_SELECTION, 0)->GetName(), "Herb");
    EXPECT_FALSE(input->IsDrawOn());
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    ASSERT_EQ(m_shop->GetCount(TRADE_SELECTION), 1);
    EXPECT_STREQ(m_shop->GetEntry(TRADE_SELECTION, 0)->GetName(), "Herb");
    EXPECT_EQ(m_shop->GetEntry(TRADE_OFFERS, 0)->GetCount(), 5u);
}

// The server's list comes while the shop asks how many of an entry: the
// entry went with the old list, and the question goes with it; Enter then
// moves nothing of the new list.
TEST_F(TradeTest, AQuantityAskedGoesWithTheListItsEntryWasIn) {
    m_shop->SetPosition(100, 100);
    ASSERT_TRUE(m_shop->SelectSellTab());
    ASSERT_EQ(m_shop->AddSellEntry(9, kIds[kPotion], 3, "Potion", 1, 0, 5, 1, 4), 0);
    CNumberInputWindow* input = m_shop->GetQuantityInput();
    m_driver.DoubleClick(0, 200, 100 + 30 + 12);  // the potions: how many?
    m_driver.Frame();
    ASSERT_TRUE(input->IsDrawOn());
    auto list = std::make_unique<CTradeListMsg>();
    list->m_list = 2;
    list->m_flag = true;
    CTradeItem potions;
    potions.m_words[0] = 9;
    potions.m_values[0] = kIds[kPotion];
    potions.m_bytes[1] = 1;
    potions.m_words[1] = 5;
    list->m_items.push_back(potions);
    ASSERT_TRUE(PostMessageTo(0, m_shop, 0, MSG_TRADE_LIST, std::move(list), nullptr));
    m_driver.Frame();
    ASSERT_EQ(m_shop->GetCount(TRADE_OFFERS), 1);
    EXPECT_FALSE(input->IsDrawOn());
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), 0);
    EXPECT_EQ(m_shop->GetEntry(TRADE_OFFERS, 0)->GetCount(), 5u);
}

TEST_F(TradeTest, TheServersNoticesShowInTheBoxAndTheMixFeeQuestionMixesWhenTheMoneyPays) {
    struct Case {
        uint8_t group, sub, a;
        uint32_t b;
        const char* text;
        uint32_t boxId;
        bool cancel;
    } cases[] = {
        {3, 1, 0, 0, "14/58", 30, false},    {4, 1, 45, 0, "14/69", 30, false},
        {4, 3, 0, 0, "14/74", 30, false},    {4, 129, 0, 0, "14/77", 30, false},
        {128, 0, 0, 1500, "14/59", 3, true}, {128, 2, 1, 0, "14/62", 5, false},
        {4, 131, 0, 250, "14/79", 7, true},
    };
    CMessageBox* box = m_shop->GetConfirmBox();
    ASSERT_TRUE(box);
    // A deal awaits its answer; the store's notice (row 58) ends the wait.
    m_shop->SetDealEnabled(true);
    ASSERT_TRUE(m_shop->AskDeal());
    ASSERT_TRUE(m_shop->IsDealPending());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto notice = std::make_unique<CTradeNoticeMsg>();
        notice->m_group = c.group;
        notice->m_sub = c.sub;
        notice->m_a = c.a;
        notice->m_b = c.b;
        ASSERT_TRUE(PostMessageTo(0, m_shop, 0, MSG_TRADE_NOTICE, std::move(notice), nullptr));
        m_driver.Frame();
        EXPECT_TRUE(box->IsDrawOn());
        EXPECT_EQ(BoxText(box), c.text);
        EXPECT_EQ(box->GetKindId(), c.boxId);
        EXPECT_EQ(box->GetCancelButton() && box->GetCancelButton()->IsDrawOn(), c.cancel);
        if (c.group == 3) {
            EXPECT_FALSE(m_shop->IsDealPending());
        }
    }
    EXPECT_EQ(m_shop->GetTypedAmount(), 1500u);
    EXPECT_TRUE(m_shop->IsDealEnabled());
    EXPECT_EQ(m_shop->GetMixFee(), 250u);
    // The fee question's OK mixes the selection: not while the money falls
    // short of the fee (the selection's own total is 0), then the mix and
    // the list again.
    m_shop->SetAvailableModes(false, false, false, true);
    Sent();
    ASSERT_EQ(m_shop->AddMixEntry(6, kIds[kHerb], 3, "Herb", 4), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 2));
    const auto feeQuestion = [&] {
        AskMixFee(250);
        box->SetActive(true, false);
        m_driver.Key(0x1C, plat::VK_RETURN);
        m_driver.Frame();
    };
    Data()->m_values[VALUE_MONEY] = 249;
    const int before = Boxes();
    feeQuestion();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Boxes(), before + 1);  // not enough money
    Data()->m_values[VALUE_MONEY] = 250;
    feeQuestion();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 4, 3, 1, 6, 0, 2}, Open(4)}));
    EXPECT_FALSE(box->IsDrawOn());
    EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), 1);  // kept until the server's list
    // ADVICE asks about the same selection.
    EXPECT_TRUE(m_shop->RequestMixAdvice());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 4, 1, 1, 6, 0, 2}}));
}

// The mix fee question holds the shop: the selection it priced cannot be
// taken back or added to under it, so OK mixes what the player was asked
// about. Left free, "take all" under the question emptied the selection and
// OK mixed nothing while the player had agreed to the fee.
TEST_F(TradeTest, TheMixFeeQuestionHoldsTheSelectionItPriced) {
    m_shop->SetAvailableModes(false, false, false, true);
    Data()->m_values[VALUE_MONEY] = 1000;
    ASSERT_EQ(m_shop->AddMixEntry(6, kIds[kHerb], 3, "Herb", 4), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 2));
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "take all" : "put all");
        Sent();
        AskMixFee(250);
        CMessageBox* box = m_shop->GetConfirmBox();
        ASSERT_TRUE(box->IsDrawOn());
        qmtest::PlayerClickButton(m_driver, m_shop->GetArrow(up));
        EXPECT_EQ(m_shop->GetCount(TRADE_SELECTION), 1);
        qmtest::PlayerClickButton(m_driver, box->GetOkButton());
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 4, 3, 1, 6, 0, 2}, Open(4)}));
    }
}

// The exit button works under the mix fee question: the shop closes and
// the question goes with it, nothing mixed. Held with the rest, it did nothing.
TEST_F(TradeTest, TheExitButtonClosesTheShopUnderTheMixFeeQuestion) {
    m_shop->SetAvailableModes(false, false, false, true);
    ASSERT_EQ(m_shop->AddMixEntry(6, kIds[kHerb], 3, "Herb", 4), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 2));
    AskMixFee(250);
    CMessageBox* box = m_shop->GetConfirmBox();
    ASSERT_TRUE(box->IsDrawOn());
    Sent();
    auto* exit = dynamic_cast<CButton*>(m_driver.Mgr().FindWindowByName("TRADE_WIN_EXIT_BTN", 0, false));
    ASSERT_NE(exit, nullptr);
    exit->SetImage(20, 14, "");
    qmtest::PlayerClickButton(m_driver, exit);
    m_driver.Frame();
    EXPECT_FALSE(m_shop->IsDrawOn());
    EXPECT_FALSE(box->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 129}}));
}

TEST_F(TradeTest, TheDealOffersTheSelectionAndSendsTheTypedPriceAndHidingCancelsIt) {
    m_shop->SetPosition(100, 100);
    m_shop->GetDealButton()->SetImage(40, 20, "");
    m_shop->SetPosition(100, 100);
    ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
    ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 2));
    // The DEAL button takes no click until the server enables it.
    m_driver.Click(0, 100 + 332 + 5, 100 + 346 + 5);
    m_driver.Frame();
    EXPECT_FALSE(m_shop->IsDealPending());
    m_shop->SetDealEnabled(true);
    m_driver.Click(0, 100 + 332 + 5, 100 + 346 + 5);
    m_driver.Frame();
    ASSERT_TRUE(m_shop->IsDealPending());
    CMessageBox* box = m_shop->GetConfirmBox();
    EXPECT_TRUE(box->IsDrawOn());
    EXPECT_EQ(BoxText(box), "14/55");
    // Nothing moves while the deal waits.
    const int before = Boxes();
    EXPECT_FALSE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 1));
    EXPECT_EQ(Boxes(), before + 1);
    // OK: the selection for its total, then the price prompt.
    box->SetActive(true, false);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 128, 0, 0, 0, 0, 20, 0, 1, 0, 5, 0, 2}}));
    EXPECT_EQ(BoxText(box), "14/57");
    CNumberInputWindow* input = m_shop->GetQuantityInput();
    ASSERT_TRUE(input->IsDrawOn());
    input->SetNumber(1234, true);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 128, 2, 0, 0, 0x04, 0xD2}}));
    EXPECT_EQ(m_shop->GetTypedAmount(), 1234u);
    EXPECT_FALSE(input->IsDrawOn());
    // The merchant's counter-offer accepted: the store price is used.
    auto offer = std::make_unique<CTradeNoticeMsg>();
    offer->m_group = 128;
    offer->m_b = 1100;
    ASSERT_TRUE(PostMessageTo(0, m_shop, 0, MSG_TRADE_NOTICE, std::move(offer), nullptr));
    m_driver.Frame();
    box->SetActive(true, false);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 128, 1}}));
    EXPECT_TRUE(m_shop->IsTypedAmountUsed());
    EXPECT_EQ(m_shop->GetTypedAmount(), 1100u);
    EXPECT_EQ(BoxText(box), "14/56");
    // Hidden while the deal waits: the cancel goes before the close.
    m_shop->Hide();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, uint8_t(kNpc), 128, 3},
                                          Bytes{5, 0, 0, 0, uint8_t(kNpc), 129}}));
    EXPECT_FALSE(m_shop->IsDealPending());
}

TEST_F(TradeTest, ADealWithAnEmptySelectionStopsWithAReason) {
    m_shop->SetDealEnabled(true);
    ASSERT_TRUE(m_shop->AskDeal());
    const int before = Boxes();
    EXPECT_FALSE(m_shop->SendDeal());
    EXPECT_FALSE(m_shop->GetConfirmBox()->IsDrawOn());
    EXPECT_EQ(Boxes(), before + 1);  // the reason
    EXPECT_FALSE(m_shop->IsDealPending());
    EXPECT_TRUE(Sent().empty());
}

// Opening the shop at the next NPC asks for the buy list only, and only when
// the last NPC's modes had buying: a mode of the last NPC is never asked of
// this one before its own modes arrive.
TEST_F(TradeTest, OpeningAtTheNextNpcAsksOnlyForItsBuyList) {
    struct Case {
        bool last[4];
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {{true, true, false, false}, {Open(1)}},
        {{false, true, true, false}, {}},
        {{false, false, false, true}, {}},
    };
    for (const Case& c : cases) {
        m_shop->SetAvailableModes(c.last[0], c.last[1], c.last[2], c.last[3]);
        m_shop->Hide();
        Sent();
        m_shop->Open(kNpc);
        EXPECT_EQ(Sent(), c.sent) << c.last[0] << c.last[1] << c.last[2] << c.last[3];
        EXPECT_EQ(m_shop->GetMode(), c.last[0] ? TRADE_BUY : TRADE_NO_MODE);
    }
}

// The quantity asked for is capped by what is left: a limited-stock NPC's
// stock, and a personal store's goods (row 1 of the NPC table keeps one).
TEST_F(TradeTest, ALimitedStockCapsTheQuantityAndAnEmptyListsArrowIsOutOfUse) {
    struct Merchant {
        uint32_t npc, resource;
        bool arrows;  // a personal store has none
    } merchants[] = {{41, 2200170, true}, {42, chartest::kNpcRes + 1, false}};
    for (const auto& [npc, resource, arrows] : merchants) {
        SCOPED_TRACE(resource);
        ASSERT_TRUE(Make(CHAR_KIND_NPC, npc, resource));
        m_shop->Hide();
        m_shop->Open(npc);
        m_shop->SetAvailableModes(true, true, false, false);
        m_shop->SetPosition(100, 100);
        Sent();
        EXPECT_FALSE(m_shop->GetArrow(false)->IsInputOn());  // nothing offered yet
        ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 3, 1), 0);
        EXPECT_EQ(m_shop->GetArrow(false)->IsInputOn(), arrows);
        EXPECT_FALSE(m_shop->GetArrow(true)->IsInputOn());  // nothing chosen
        const auto askedMaximum = [&] {
            m_driver.MoveTo(200, 100 + 30 + 12);
            m_driver.Frame();
            m_driver.DoubleClick(0, 200, 100 + 30 + 12);
            m_driver.Frame();
            CNumberInputWindow* input = m_shop->GetQuantityInput();
            const uint32_t maximum = input->IsDrawOn() ? input->GetMaximum() : 9999;
            input->Hide();
            return maximum;
        };
        EXPECT_EQ(askedMaximum(), 3u);  // the stock, not 255
        ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_OFFERS, 0), 3));
        EXPECT_EQ(m_shop->GetArrow(true)->IsInputOn(), arrows);
        EXPECT_EQ(askedMaximum(), 0u);  // all of it chosen
        // A price the merchant agreed ends with the next change to the lists.
        auto done = std::make_unique<CTradeNoticeMsg>();
        done->m_group = 128;
        done->m_sub = 1;
        ASSERT_TRUE(PostMessageTo(0, m_shop, 0, MSG_TRADE_NOTICE, std::move(done), nullptr));
        m_driver.Frame();
        ASSERT_TRUE(m_shop->IsTypedAmountUsed());
        ASSERT_TRUE(m_shop->MoveEntry(m_shop->GetEntry(TRADE_SELECTION, 0), 1));
        EXPECT_FALSE(m_shop->IsTypedAmountUsed());
        EXPECT_EQ(BoxText(m_shop->GetConfirmBox()), "14/65");
        m_shop->GetConfirmBox()->Hide();
    }
}

// The player's own items in the lists carry what the bag's item carries:
// its wear (drawn "(30/100)" in repair mode), bonuses, grade and numbers.
TEST_F(TradeTest, ThePlayersItemsInTheListsKeepTheirWearAndBonuses) {
    CItemIcon* sword = Put(kSword, 4);
    ASSERT_TRUE(sword);
    sword->SetValues(30, 100);
    sword->SetBonus(2, 7);
    sword->SetGrade(3);
    sword->Record().m_value0 = 55;
    m_shop->SelectMode(TRADE_REPAIR);
    ASSERT_EQ(m_shop->AddRepairEntry(4, kIds[kSword], 4, "Sword", 1, 0, 20), 0);
    ASSERT_EQ(m_shop->AddSellEntry(4, kIds[kSword], 4, "Sword", 1, 0, 1, 3, 10), 1);
    ASSERT_EQ(m_shop->AddRepairEntry(5, kIds[kSword], 9, "Sword", 1, 0, 20), 2);  // an empty slot
    for (int position : {0, 1}) {
        CItemIcon* entry = m_shop->GetEntry(TRADE_OFFERS, position);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->GetCurrent(), 30u);
        EXPECT_EQ(entry->GetMaximum(), 100u);
        EXPECT_EQ(entry->GetBonus(2), 7u);
        EXPECT_EQ(entry->GetGrade(), 3);
        EXPECT_EQ(entry->Record().m_value0, 55u);
    }
    EXPECT_EQ(m_shop->GetEntry(TRADE_OFFERS, 2)->GetMaximum(), 0u);
}

TEST_F(TradeTest, AClickWithTheSecondButtonOnAnEntryShowsWhatTheItemIs) {
    m_shop->SetPosition(100, 100);
    ASSERT_EQ(m_shop->AddBuyEntry(5, kIds[kPotion], "Potion", 1, 10, 0, 1), 0);
    CMessageBox* info = m_shop->GetInfoBox();
    ASSERT_TRUE(info);
    m_shop->SetActive(true, false);
    m_driver.Click(1, 200, 100 + 30 + 12);
    m_driver.Frame();
    EXPECT_TRUE(info->IsDrawOn());
    EXPECT_GT(info->GetTextRows(), 0);
    // The first button puts it away.
    m_driver.Click(0, 200, 100 + 5);
    m_driver.Frame();
    EXPECT_FALSE(info->IsDrawOn());
}

// ---- The NPC menu ----

TEST(NpcMenuMaskTest, TheFunctionWordChoosesTheIcons) {
    struct Case {
        uint32_t flags;
        bool hideTalk;
        uint32_t mask;
    } cases[] = {
        {0x1, false, 0x3},      // shop only: talk and store
        {0x8, true, 0x2},       // mix only, a chat name of the player's own
        {1u << 7, false, 0x5},  // heal
        {1u << 8, false, 0x5},  // heal too
        {(1u << 17) | (1u << 18), false, 0x89},
        {(1u << 26) | (1u << 27), false, 0x31},
        {(1u << 10) | (1u << 4), false, 0x241},
        {1u << 30, false, 0x1},  // other bits show nothing
    };
    for (const Case& c : cases) EXPECT_EQ(NpcMenuMaskFor(c.flags, c.hideTalk), c.mask) << std::hex << c.flags;
}

class NpcMenuTest : public TradeTest {
protected:
    void SetUp() override {
        TradeTest::SetUp();
        m_menu = m_driver.Add(new CNPCFunctionSelectWin);
        m_npc = Make(CHAR_KIND_NPC, 40);
        ASSERT_TRUE(m_npc);
        // The NPC stands on the screen, where the player can reach its ring.
        ASSERT_TRUE(m_npc->GetAniObject());
        m_npc->GetAniObject()->SetScreenPosition(300, 300, 0);
        m_shop->Hide();
        Sent();
    }
    std::pair<int32_t, int32_t> Offset(int icon) { return RingOffset(m_menu, m_menu->GetIcon(icon)); }
    // The menu's ring opened fully on the functions, the icon given a picture.
    CButton* OpenedIcon(uint32_t functions, int icon, const char* chatName = nullptr) {
        m_menu->SetTarget(40, chatName);
        if (!m_menu->ApplyFunctions(functions)) return nullptr;
        m_driver.Clock().Advance(400);
        m_menu->Update();
        CButton* button = m_menu->GetIcon(icon);
        button->SetImage(20, 20, "");
        m_menu->Update();
        return button;
    }
    // A player's press in the middle of the icon (the ring's neighbours
    // overlap its corners).
    void Press(CButton* icon) {
        const int32_t x = icon->GetX() + 10, y = icon->GetY() + 10;
        EXPECT_TRUE(x >= 0 && y >= 0 && x < GetDisplaySettings().screenWidth &&
                    y < GetDisplaySettings().screenHeight)
            << "the icon lies off the screen at " << x << "," << y;
        playtest::ClickAsAPlayer(m_driver, x, y);
    }

    CNPCFunctionSelectWin* m_menu = nullptr;
    CChar* m_npc = nullptr;
};

TEST_F(NpcMenuTest, TheRingOpensOverThreeHundredMillisecondsAndStoreOpensTheShop) {
    m_menu->SetTarget(40, nullptr);
    ASSERT_TRUE(m_menu->ApplyFunctions(0x1));  // talk and store
    EXPECT_TRUE(m_menu->IsDrawOn());
    EXPECT_TRUE(m_shop->IsModeAvailable(TRADE_BUY));
    EXPECT_FALSE(m_shop->IsModeAvailable(TRADE_SELL));
    m_menu->Update();
    m_menu->Update();
    EXPECT_EQ(Offset(NPC_ICON_TALK), std::make_pair(0, 0));
    EXPECT_EQ(Offset(NPC_ICON_STORE), std::make_pair(0, 0));
    EXPECT_FALSE(m_menu->IsOpen()) << "its icons stand together: the opening has not begun";
    // At 150 ms: radius 10, start angle 180 degrees; store 45 degrees on.
    m_driver.Clock().Advance(150);
    m_menu->Update();
    EXPECT_EQ(Offset(NPC_ICON_TALK), RingPoint(180, 10));
    EXPECT_EQ(Offset(NPC_ICON_STORE), RingPoint(225, 10));
    EXPECT_FALSE(m_menu->IsOpen());
    // From 300 ms on: radius 20, a full turn.
    m_driver.Clock().Advance(500);
    m_menu->Update();
    EXPECT_TRUE(m_menu->IsOpen());
    EXPECT_EQ(Offset(NPC_ICON_TALK), RingPoint(360, 20));
    EXPECT_EQ(Offset(NPC_ICON_STORE), RingPoint(405, 20));
    EXPECT_EQ(Offset(NPC_ICON_STORE), std::make_pair(14, 14));
    // A click on STORE opens the shop for the NPC and hides the menu.
    CButton* store = m_menu->GetIcon(NPC_ICON_STORE);
    store->SetImage(20, 20, "");
    m_menu->Update();
    Press(store);
    EXPECT_FALSE(m_menu->IsDrawOn());
    EXPECT_FALSE(m_menu->IsOpen());
    EXPECT_TRUE(m_shop->IsDrawOn());
    EXPECT_EQ(m_shop->GetNpcId(), 40u);
}

TEST_F(NpcMenuTest, TheServersAnswerShowsTheIconsAndAChatNameOfTheOwnHidesTalk) {
    m_menu->SetTarget(40, nullptr);
    auto answer = std::make_unique<CNpcMenuMsg>();
    CopyRecordText(answer->m_name, "Me");
    answer->m_flags = 0x83;
    ASSERT_TRUE(PostMessageTo(0, m_menu, 0, MSG_NPC_MENU, std::move(answer), nullptr));
    m_driver.Frame();
    EXPECT_TRUE(m_menu->IsDrawOn());
    EXPECT_TRUE(m_menu->HasChatName());
    EXPECT_EQ(m_menu->GetFunctionMask(), 0x6u);
    EXPECT_FALSE(m_menu->GetIcon(NPC_ICON_TALK)->IsDrawOn());
    EXPECT_TRUE(m_menu->GetIcon(NPC_ICON_HEAL)->IsDrawOn());
    // The NPC gone, the menu hides.
    m_mgr->RemoveAllChars(false);
    m_player = nullptr;
    m_menu->Draw();
    EXPECT_FALSE(m_menu->IsDrawOn());
}

// The answer to the menu's request shows the ring's icons for the NPC asked
// about; it leaves the NPC's own function word as it is (that word decides a
// left click on him, whatever menu was open before), and another NPC's too.
TEST_F(NpcMenuTest, TheServersAnswerShowsTheRingAndLeavesTheNpcsOwnFunctions) {
    CChar* other = Make(CHAR_KIND_NPC, 41);
    auto* npc = dynamic_cast<CNpcChar*>(m_npc);
    auto* otherNpc = dynamic_cast<CNpcChar*>(other);
    ASSERT_TRUE(npc && otherNpc);
    otherNpc->m_functionFlags = 1u << NPC_FUNCTION_ROULETTE;
    const auto answer = [&](uint32_t flags) {
        auto message = std::make_unique<CNpcMenuMsg>();
        message->m_flags = flags;
        ASSERT_TRUE(PostMessageTo(0, m_menu, 0, MSG_NPC_MENU, std::move(message), nullptr));
        m_driver.Frame();
    };
    m_menu->SetTarget(40, nullptr);
    answer(143);
    EXPECT_TRUE(m_menu->IsDrawOn());
    EXPECT_TRUE(m_menu->GetIcon(NPC_ICON_STORE)->IsDrawOn());
    EXPECT_TRUE(m_menu->GetIcon(NPC_ICON_HEAL)->IsDrawOn());
    EXPECT_EQ(npc->m_functionFlags, 0u);
    EXPECT_FALSE(npc->TestFlagBits0To3());
    EXPECT_EQ(otherNpc->m_functionFlags, 1u << NPC_FUNCTION_ROULETTE);
    m_menu->Hide();
    answer(1u << NPC_FUNCTION_STORAGE);
    EXPECT_EQ(npc->m_functionFlags, 0u);
    EXPECT_EQ(otherNpc->m_functionFlags, 1u << NPC_FUNCTION_ROULETTE);
}

TEST_F(NpcMenuTest, HealOpensOneHealerWhoseOptionsFollowTheGaugesAndTheServer) {
    m_npc->SetName("Healer");
    const auto clickHeal = [&] {
        CButton* heal = OpenedIcon(1u << 7, NPC_ICON_HEAL);
        ASSERT_TRUE(heal);
        Press(heal);
    };
    clickHeal();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, 40, 5, 0}}));
    std::vector<CBaseWindow*> healers;
    ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName(NPC_HEAL_WINDOW_NAME, &healers), 1);
    auto* healer = dynamic_cast<CHealerInterface*>(healers[0]);
    ASSERT_TRUE(healer);
    EXPECT_TRUE(healer->IsDrawOn());
    EXPECT_EQ(healer->GetNpc(), 40u);
    EXPECT_STREQ(healer->GetNpcName(), "Healer");
    clickHeal();
    EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName(NPC_HEAL_WINDOW_NAME, &healers), 1);
    Sent();
    // The server's five options; every gauge full: only the cure follows it.
    auto values = std::make_unique<CHealValuesMsg>();
    for (int k = 0; k < HEALER_OPTIONS; ++k) {
        values->m_kinds[k] = 1;
        values->m_values[k] = uint32_t(10 * (k + 1));
    }
    ASSERT_TRUE(PostMessageTo(0, healer, 0, MSG_HEAL_VALUES, std::move(values), nullptr));
    const int gauges[3][2] = {{VALUE_ENERGY, VALUE_ENERGY_MAX},
                              {VALUE_SECOND_GAUGE, VALUE_SECOND_GAUGE_MAX},
                              {VALUE_FOURTH_GAUGE, VALUE_FIFTH_GAUGE}};
    for (auto [value, maximum] : gauges) Data()->m_values[value] = Data()->m_values[maximum] = 100;
    m_driver.Frame();
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(healer->GetOptionButton(k)->IsInputOn()) << k;
    EXPECT_TRUE(healer->GetOptionButton(4)->IsInputOn());
    EXPECT_EQ(healer->GetPrice(2), 30u);
    // Spirit short: its option and "everything" are offered.
    Data()->m_values[VALUE_FOURTH_GAUGE] = 40;
    m_driver.Frame();
    const bool expected[HEALER_OPTIONS] = {false, false, true, true, true};
    for (int k = 0; k < HEALER_OPTIONS; ++k) EXPECT_EQ(healer->IsOptionAvailable(k), expected[k]) << k;
    // A click on the option asks for the heal; the answer fills the gauge.
    CButton* option = healer->GetOptionButton(2);
    option->SetImage(16, 16, "");
    healer->SetPosition(healer->GetX(), healer->GetY());
    healer->SetActive(true, false);
    m_driver.Click(0, option->GetX() + 4, option->GetY() + 4);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, 40, 5, 1, 2}}));
    auto result = std::make_unique<CHealResultMsg>();
    result->m_kind = 2;
    result->m_success = 1;
    CopyRecordText(result->m_text, "You feel better.");
    const int before = Boxes();
    ASSERT_TRUE(PostMessageTo(0, healer, 0, MSG_HEAL_RESULT, std::move(result), nullptr));
    m_driver.Frame();
    EXPECT_EQ(Data()->m_values[VALUE_FOURTH_GAUGE], 100u);
    EXPECT_EQ(Boxes(), before + 1);
    // The answer's box stands over the healer, brought to the front or not:
    // the first Escape puts it away, the next closes the healer and tells the NPC.
    healer->SetActive(true, false);
    m_driver.Key(0x01, plat::VK_ESCAPE);
    m_driver.Frame(2);
    EXPECT_EQ(Boxes(), before);
    EXPECT_TRUE(healer->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    m_driver.Key(0x01, plat::VK_ESCAPE);
    m_driver.Frame(2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5, 0, 0, 0, 40, 129}}));
    EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName(NPC_HEAL_WINDOW_NAME, &healers), 0);
}

TEST(HealerPrice, PricesAreShownAsTheU32sTheServerSends) {
    const struct {
        uint32_t price;
        const char* shown;
    } cases[] = {{0, "      0 seed"},
                 {1500, "   1500 seed"},
                 {2147483648u, "2147483648 seed"},
                 {4294967295u, "4294967295 seed"}};
    for (const auto& c : cases) EXPECT_EQ(HealerPriceText(c.price), c.shown) << c.price;
}

TEST_F(NpcMenuTest, AHealerTextOfMoreThanAHundredCharactersIsRefused) {
    m_menu->SetTarget(40, nullptr);
    EXPECT_TRUE(m_menu->SetHealerText(std::string(100, 'a').c_str()));
    EXPECT_STREQ(static_cast<CNpcChar*>(m_npc)->m_healerText, std::string(100, 'a').c_str());
    EXPECT_FALSE(m_menu->SetHealerText(std::string(101, 'b').c_str()));
    EXPECT_STREQ(static_cast<CNpcChar*>(m_npc)->m_healerText, std::string(100, 'a').c_str());
}

// A roulette window that records its openings.
class RouletteWindow : public uitest::TestWindow, public IRouletteWindow {
public:
    RouletteWindow() : TestWindow("MAGIC_ROULLETE_WIN") {}
    void OpenAtNpc(uint32_t npcId) override { opened.push_back(npcId); }
    std::vector<uint32_t> opened;
};

TEST_F(NpcMenuTest, TheRouletteIconMakesShowsAndOpensTheRouletteAtTheNpc) {
    RegisterWindowClass("MAGIC_ROULLETE_WIN", [] { return static_cast<CBaseWindow*>(new RouletteWindow); });
    for (int visit = 0; visit < 2; ++visit) {
        CButton* icon = OpenedIcon(1u << 26, NPC_ICON_ROULETTE);
        ASSERT_TRUE(icon);
        EXPECT_EQ(m_menu->GetFunctionMask(), (1u << NPC_ICON_TALK) | (1u << NPC_ICON_ROULETTE));
        Press(icon);
        EXPECT_FALSE(m_menu->IsDrawOn());
    }
    std::vector<CBaseWindow*> found;
    ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName("MAGIC_ROULLETE_WIN", &found), 1);
    auto* roulette = dynamic_cast<RouletteWindow*>(found[0]);
    ASSERT_TRUE(roulette);
    EXPECT_TRUE(roulette->IsDrawOn());
    EXPECT_EQ(roulette->opened, (std::vector<uint32_t>{40, 40}));
}

// The fight club's manager as the menu finds it: the NPC it was given.
class ArenaManager : public uitest::TestWindow, public IFightClubManager {
public:
    ArenaManager() : TestWindow(FIGHT_CLUB_MANAGER_NAME) {}
    void SetNpcId(uint32_t npcId) override { npc = npcId; }
    uint32_t npc = 0;
};

// The fight-club icon and the talk keep the NPC in the manager (made hidden
// when missing), so that its entries name the arena's NPC.
TEST_F(NpcMenuTest, TheFightClubIconAndTheTalkKeepTheNpcInTheManager) {
    RegisterWindowClass(FIGHT_CLUB_MANAGER_NAME, [] { return static_cast<CBaseWindow*>(new ArenaManager); });
    for (int icon : {NPC_ICON_FIGHT_CLUB, NPC_ICON_TALK}) {
        SCOPED_TRACE(icon);
        if (auto* made =
                dynamic_cast<ArenaManager*>(m_driver.Mgr().FindWindowByName(FIGHT_CLUB_MANAGER_NAME)))
            made->npc = 0;
        CButton* button = OpenedIcon(1u << 27, icon);
        ASSERT_NE(button, nullptr);
        Press(button);
        auto* manager = dynamic_cast<ArenaManager*>(m_driver.Mgr().FindWindowByName(FIGHT_CLUB_MANAGER_NAME));
        ASSERT_NE(manager, nullptr);
        EXPECT_FALSE(manager->IsDrawOn());
        EXPECT_EQ(manager->npc, 40u);
    }
}

TEST_F(NpcMenuTest, TheShopAndTheHealerOpenInTheMiddleOfTheScreen) {
    const CDisplaySettings saved = GetDisplaySettings();
    struct Case {
        int icon;
        uint32_t functions;
        const char* window;
    } const cases[] = {{NPC_ICON_STORE, 0x1, TRADE_WINDOW_NAME},
                       {NPC_ICON_HEAL, 1u << 7, NPC_HEAL_WINDOW_NAME}};
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
        GetDisplaySettings().screenWidth = width;
        GetDisplaySettings().screenHeight = height;
        for (const Case& c : cases) {
            CButton* icon = OpenedIcon(c.functions, c.icon);
            ASSERT_TRUE(icon);
            Press(icon);
            std::vector<CBaseWindow*> found;
            ASSERT_EQ(m_driver.Mgr().FindAllWindowsByName(c.window, &found), 1) << c.window;
            CBaseWindow* window = found[0];
            EXPECT_TRUE(window->IsDrawOn()) << c.window;
            EXPECT_EQ(window->GetX(), width / 2 - window->ImageWidth() / 2) << c.window << " " << width;
            EXPECT_EQ(window->GetY(), height / 2 - window->ImageHeight() / 2) << c.window << " " << width;
            window->Hide();
            if (window != m_shop) m_driver.Mgr().CloseWindow(window);  // the healer is made anew
            m_driver.Frame();
        }
    }
    GetDisplaySettings() = saved;
}

TEST_F(NpcMenuTest, TheFightClubIconMakesTheHiddenManagerOnceAndAsksTheServer) {
    static int made;
    made = 0;
    RegisterWindowClass("FightClub_Manager", [] {
        ++made;
        return static_cast<CBaseWindow*>(new uitest::TestWindow("FightClub_Manager"));
    });
    for (int visit = 0; visit < 2; ++visit) {
        CButton* icon = OpenedIcon(1u << 27, NPC_ICON_FIGHT_CLUB);
        ASSERT_TRUE(icon);
        Press(icon);
        EXPECT_FALSE(m_menu->IsDrawOn());
        CBaseWindow* manager = m_driver.Mgr().FindWindowByName("FightClub_Manager");
        ASSERT_TRUE(manager);
        EXPECT_FALSE(manager->IsDrawOn());
        EXPECT_EQ(made, 1);
        const std::vector<Bytes> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << visit;
    }
    // Shown by the server's answer, the icon asks nothing more.
    m_driver.Mgr().FindWindowByName("FightClub_Manager")->Show();
    Press(OpenedIcon(1u << 27, NPC_ICON_FIGHT_CLUB));
    EXPECT_TRUE(Sent().empty());
}

class ClubStorageWindow : public uitest::TestWindow, public IClubDepositWindow {
public:
    ClubStorageWindow() : TestWindow(CLUB_DEPOSIT_WINDOW_NAME) {}
    void SetNpcId(uint32_t npcId) override { npcs.push_back(npcId); }
    std::vector<uint32_t> npcs;
};

// Either club storage icon asks the server to open the storage and leaves
// the NPC with the storage window, whose requests name it.
TEST_F(NpcMenuTest, TheClubStorageIconsLeaveTheNpcWithTheStorage) {
    auto* storage = m_driver.Add(new ClubStorageWindow);
    for (int icon : {NPC_ICON_CLUB_DEPOSIT, NPC_ICON_CLUB_DEPOSIT_OWN}) {
        SCOPED_TRACE(icon);
        CButton* button = OpenedIcon((1u << 17) | (1u << 18), icon);
        ASSERT_TRUE(button);
        Press(button);
        EXPECT_FALSE(m_menu->IsDrawOn());
        EXPECT_EQ(Sent().size(), 1u);
    }
    EXPECT_EQ(storage->npcs, (std::vector<uint32_t>{40, 40}));
}

class AbilityWindow : public uitest::TestWindow, public IEquipAbilityWindow {
public:
    AbilityWindow() : TestWindow(EQUIP_ABILITY_WINDOW_ID) {}
    void Open(uint32_t npcId) override { opened.push_back(npcId); }
    std::vector<uint32_t> opened;
};

// The icons without a window of their own in the tests above: each acts for
// the NPC aimed at and the menu goes; a talk with a chat name opens the
// one-to-one chat instead of talking to the NPC.
TEST_F(NpcMenuTest, TalkPremiumShopAccountAndAbilityIconsActForTheNpc) {
    uitest::ChatScene scene;
    CMainMgr main;
    main.AddChild(&scene);
    g_pMainMgr = &main;
    struct Detach {
        CMainMgr& main;
        uitest::ChatScene& scene;
        ~Detach() {
            main.DetachChild(&scene);
            g_pMainMgr = nullptr;
        }
    } detach{main, scene};
    RegisterWindowClass(ACCOUNT_WINDOW_NAME, [] {
        return static_cast<CBaseWindow*>(new uitest::TestWindow(ACCOUNT_WINDOW_NAME));
    });
    auto* ability = m_driver.Add(new AbilityWindow);
    ability->Hide();
    m_npc->SetResourceId(2200024);  // a premium merchant
    struct Case {
        int icon;
        uint32_t functions;
        std::vector<Bytes> sent;
    } const cases[] = {
        {NPC_ICON_TALK, 0, {Bytes{20, 0, 0, 0, 40}}},
        {NPC_ICON_PREMIUM_SHOP, 0, {Bytes{82, 2}}},
        {NPC_ICON_ATS, 1u << 10, {}},
        {NPC_ICON_EQUIPMENT_ABILITY, 1u << 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        CButton* icon = OpenedIcon(c.functions, c.icon);
        ASSERT_TRUE(icon);
        ASSERT_TRUE(icon->IsDrawOn());
        Press(icon);
        EXPECT_FALSE(m_menu->IsDrawOn());
        EXPECT_EQ(Sent(), c.sent);
    }
    CBaseWindow* account = m_driver.Mgr().FindWindowByName(ACCOUNT_WINDOW_NAME);
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->IsDrawOn());
    EXPECT_EQ(ability->opened, (std::vector<uint32_t>{40}));
    // With a chat partner's name TALK opens the chat with it: a name longer
    // than the menu keeps is cut between characters, never inside a
    // double-byte one.
    const std::string ni = "\x93\xFA";  // one double-byte character
    struct Named {
        std::string given, opened;
    } const names[] = {{"Bram", "Bram"},
                       {std::string(12, 'A') + ni + "B", std::string(12, 'A') + ni},
                       {std::string(13, 'A') + ni, std::string(13, 'A')}};
    for (const Named& n : names) {
        scene.chat.calls.clear();
        CButton* talk = OpenedIcon(0, NPC_ICON_TALK, n.given.c_str());
        ASSERT_TRUE(talk);
        Press(talk);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(scene.chat.calls, (std::vector<std::pair<int32_t, std::string>>{{6, n.opened}})) << n.given;
    }
}

}  // namespace
