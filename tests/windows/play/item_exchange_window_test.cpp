// The item exchange window: its requests (74/0-6) in their states, the
// server's records with sides and places checked, the end of an exchange,
// the request throttle, the money prompt and the money's colour bands.
#include "windows/play/item_exchange_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/handlers/item_records.h"
#include "net/handlers/record_text.h"
#include "net/handlers/window_records.h"
#include "tests/support/byte_append.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "windows/play/pc_function_menu.h"

namespace {

using Bytes = chattest::Bytes;
using namespace itemwin;

constexpr uint32_t kItemExchangeBram = 40;

Bytes ExchangeRequest(uint8_t sub, const Bytes& rest = {}) {
    Bytes out = {74, sub, 0, 0, 0, uint8_t(kItemExchangeBram)};
    qmtest::AppendBytes(out, rest.begin(), rest.end());
    return out;
}

TEST(ExchangeMoneyColourTest, EachBandStopsBelowItsUpperBound) {
    const struct {
        uint32_t amount, colour;
    } cases[] = {
        {0, 0xFFFFFF},          {9999, 0xFFFFFF},       {10000, 0xFFFF64},      {19998, 0xFFFF64},
        {19999, 0xFFFFFF},      {99999, 0xFFFFFF},      {100000, 0xFF6420},     {199998, 0xFF6420},
        {199999, 0xFFFFFF},     {1000000, 0xFF2020},    {10000000, 0xFF0064},   {100000000, 0xB464B4},
        {1000000000, 0x00B4FF}, {1999999998, 0x00B4FF}, {1999999999, 0xFFFFFF}, {4294967295u, 0xFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(ExchangeMoneyColour(c.amount), c.colour) << c.amount;
}

class ExchangeTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        m_window = m_driver.Add(new CItemExchangeWindow);
        ASSERT_TRUE(MakeOtherPlayer(kItemExchangeBram, "Bram"));
        Sent();
    }
    void Post(std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        ASSERT_TRUE(PostMessageTo(0, m_window, 0, id, std::move(record), nullptr));
        m_driver.Frame();
    }
    void Begin() {
        ASSERT_TRUE(m_window->StartWith(m_player->GetCharId(), kItemExchangeBram));
        auto begin = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_PAIR);
        begin->m_values[0] = m_player->GetCharId();
        begin->m_values[1] = kItemExchangeBram;
        Post(std::move(begin));
    }
    void Offered(uint8_t side, uint8_t index, Row row, uint16_t count) {
        auto item = std::make_unique<CExchangeItemMsg>();
        item->m_b1 = side;
        item->m_b2 = index;
        item->m_v1 = kIds[row];
        item->m_word = count;
        Post(std::move(item));
    }
    void Side(uint32_t id, uint8_t side, uint32_t value = 0) {
        auto record = std::make_unique<CExchangeValuesMsg>(id);
        record->m_byte = side;
        record->m_values[0] = value;
        Post(std::move(record));
    }
    void Finished(uint8_t result, uint8_t side) {
        auto end = std::make_unique<CExchangeTextMsg>();
        end->Set(result, side, "");
        Post(std::move(end));
    }
    // The player clicks the money field and types the amount into it.
    void TypeMoney(const std::string& amount) {
        m_driver.Click(0, m_window->GetX() + 350, m_window->GetY() + 58);
        m_driver.Frame();
        ASSERT_TRUE(m_window->GetMoneyInput()->IsDrawOn());
        m_driver.Type(amount);
        m_driver.Frame();
    }
    void ClickOn(CButton* button) {
        button->SetImage(20, 20, "");
        m_driver.Click(0, button->GetX() + 5, button->GetY() + 5);
        m_driver.Frame();
    }

    CItemExchangeWindow* m_window = nullptr;
};

TEST_F(ExchangeTest, AnExchangeGoesStepByStepAndOffersStopAtTheConfirm) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(0)}));
    EXPECT_TRUE(m_window->IsDrawOn());
    EXPECT_STREQ(m_window->GetPartnerName(), "Bram");
    // Offers: the count is one byte; nothing of none.
    m_window->OfferItem(3, 2);
    m_window->OfferItem(4, 300);
    m_window->OfferItem(5, 0);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(2, {3, 2}), ExchangeRequest(2, {4, 255})}));
    Offered(0, 0, kPotion, 2);
    Offered(1, 0, kHerb, 5);
    Side(MSG_EXCHANGE_VALUE, 1, 500);
    EXPECT_EQ(m_window->GetCount(0), 1);
    EXPECT_EQ(m_window->GetItemCount(1, 0), 5u);
    EXPECT_EQ(m_window->GetMoney(1), 500u);
    // EXCHANGE is out of use until both sides confirmed.
    ClickOn(m_window->GetExchangeButton());
    EXPECT_TRUE(Sent().empty());
    ClickOn(m_window->GetConfirmButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(5)}));
    m_window->OfferItem(3, 1);
    EXPECT_FALSE(m_window->OfferMoney(10));
    EXPECT_TRUE(Sent().empty());
    Side(MSG_EXCHANGE_BYTE, 0);
    EXPECT_TRUE(m_window->GetCancelButton()->IsDrawOn());
    EXPECT_FALSE(m_window->GetExchangeButton()->IsInputOn());
    Side(MSG_EXCHANGE_BYTE, 1);
    ClickOn(m_window->GetExchangeButton());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(6)}));
    // Both sides finished: the window goes, and hiding it again cancels nothing.
    Finished(1, 0);
    EXPECT_TRUE(m_window->IsOpen());
    Finished(1, 1);
    EXPECT_FALSE(m_window->IsOpen());
    EXPECT_FALSE(m_window->IsDrawOn());
    m_window->Hide();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ExchangeTest, TheServersSidesAndPlacesAreCheckedAndResultZeroEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Offered(2, 0, kPotion, 1);
    Offered(0, 65, kPotion, 1);
    Side(MSG_EXCHANGE_VALUE, 2, 7);
    Side(MSG_EXCHANGE_BYTE, 9);
    EXPECT_EQ(m_window->GetCount(0) + m_window->GetCount(1), 0);
    EXPECT_FALSE(m_window->IsConfirmed(0) || m_window->IsConfirmed(1));
    Offered(0, 64, kPotion, 1);
    EXPECT_EQ(m_window->GetCount(0), 65);
    Finished(1, 7);  // no such side
    EXPECT_TRUE(m_window->IsOpen());
    Finished(0, 1);  // result 0: over for both
    EXPECT_FALSE(m_window->IsOpen());
}

TEST_F(ExchangeTest, CancelGoesOnceAndARepeatedRequestWaitsASecond) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Sent();
    m_window->Hide();
    EXPECT_FALSE(m_window->Cancel());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(4)}));
    Finished(0, 0);
    // Within a second of the end a request that is out is not repeated.
    EXPECT_TRUE(m_window->RequestExchange());
    m_driver.Clock().Advance(500);
    EXPECT_FALSE(m_window->RequestExchange());
    m_driver.Clock().Advance(500);
    EXPECT_TRUE(m_window->RequestExchange());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(0), ExchangeRequest(0)}));
    // A begin naming a character that is not there cancels (the server asked).
    auto begin = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_PAIR);
    begin->m_values[0] = 999;
    begin->m_values[1] = m_player->GetCharId();
    CItemExchangeWindow accepting;
    ASSERT_TRUE(PostMessageTo(0, &accepting, 0, MSG_EXCHANGE_PAIR, std::move(begin), nullptr));
    accepting.ProcessMessages();
    EXPECT_FALSE(accepting.IsOpen());
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(ExchangeTest, TheMoneyFieldAsksOnceAndTheAmountIsKeptInItsRange) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Sent();
    CNumberInputWindow* input = m_window->GetMoneyInput();
    // Escape takes the field away without an offer: the money can still be offered.
    ASSERT_NO_FATAL_FAILURE(TypeMoney("55"));
    EXPECT_EQ(input->GetMaximum(), EXCHANGE_MONEY_MAX);
    m_driver.Key(1, plat::VK_ESCAPE);
    m_driver.Frame(2);
    EXPECT_FALSE(input->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    ASSERT_NO_FATAL_FAILURE(TypeMoney("1234"));
    m_driver.Key(28, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_FALSE(input->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(3, {0, 0, 4, 210})}));
    // A second time the box says the money was offered.
    int boxes = 0;
    m_driver.Click(0, m_window->GetX() + 350, m_window->GetY() + 58);
    m_driver.Frame();
    for (CMsgObject* w : m_driver.Mgr().Children())
        if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) ++boxes;
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(input->IsDrawOn());
}

// The partner ends the exchange while the player types an amount: the money
// field goes with the window, and the next exchange asks for money afresh.
TEST_F(ExchangeTest, AnExchangeEndedWhileTheAmountIsTypedTakesTheMoneyFieldAlong) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    CNumberInputWindow* input = m_window->GetMoneyInput();
    ASSERT_NO_FATAL_FAILURE(TypeMoney("500"));
    Finished(0, 0);
    EXPECT_FALSE(m_window->IsDrawOn());
    EXPECT_FALSE(input->IsDrawOn());
    EXPECT_FALSE(input->GetEditBox()->IsFocused());
    m_driver.Clock().Advance(1000);
    ASSERT_NO_FATAL_FAILURE(Begin());
    Sent();
    EXPECT_FALSE(input->IsDrawOn());
    ASSERT_NO_FATAL_FAILURE(TypeMoney("700"));
    m_driver.Key(28, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(3, {0, 0, 2, 188})}));
}

TEST_F(ExchangeTest, ThePlayerMenusExchangeIconAsksThroughTheWindow) {
    auto* menu = m_driver.Add(new CPCFunctionSelectWin);
    ASSERT_TRUE(menu->SetTargetChar(kItemExchangeBram));
    EXPECT_TRUE(CPCFunctionSelectWin::StartExchange(kItemExchangeBram));
    EXPECT_EQ(m_window->GetPartnerId(), kItemExchangeBram);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(0)}));
    EXPECT_FALSE(m_window->IsDrawOn());  // until the server's begin
    EXPECT_FALSE(CPCFunctionSelectWin::StartExchange(999));
}

// The menu stays open beside the exchange: a double click on its icon, or a
// press on it while the exchange runs, asks once (the server holds the player
// in the exchange and refuses a second request), and the partner stays.
TEST_F(ExchangeTest, TheMenusExchangeIconAsksOnceUntilTheExchangeEnds) {
    auto* menu = m_driver.Add(new CPCFunctionSelectWin);
    CButton* icon = menu->GetIcon(PC_ICON_EXCHANGE);
    for (int i = 0; i < PC_MENU_ICONS; ++i) menu->GetIcon(i)->SetImage(20, 20, "");
    ASSERT_TRUE(menu->SetTargetChar(kItemExchangeBram));
    menu->Show();
    m_driver.Clock().Advance(400);
    m_driver.Frame();
    ASSERT_TRUE(menu->IsOpen());
    m_driver.DoubleClick(0, icon->GetX() + 5, icon->GetY() + 5);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(0)}));
    auto begin = std::make_unique<CExchangeValuesMsg>(MSG_EXCHANGE_PAIR);
    begin->m_values[0] = m_player->GetCharId();
    begin->m_values[1] = kItemExchangeBram;
    Post(std::move(begin));
    ASSERT_TRUE(m_window->IsOpen());
    ASSERT_TRUE(menu->IsDrawOn());
    m_driver.Clock().Advance(2000);
    ClickOn(icon);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_window->GetPartnerId(), kItemExchangeBram);
    // Ended, and a second later, the icon asks again.
    Finished(0, 0);
    m_driver.Clock().Advance(1000);
    ClickOn(icon);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{ExchangeRequest(0)}));
}

}  // namespace
