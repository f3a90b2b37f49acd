// The private storage: the server's stored-item records and removals, the
// room and weight checks before a request, the fee question answered
// through its box, the money inputs' limits, the orders, the free-slot
// label, a row dragged out through the input queue, a bag item dropped on
// it, and the byte-exact storage requests (NPC function 6).
#include "windows/features/deposit_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_append.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/number_input_window.h"
#include "ui/scroll_bar.h"
#include "world/map/map_windows.h"

namespace {

using storagetest::Bytes;
using storagetest::Row;

constexpr uint32_t kDepositNpc = 9;

Bytes Storage(uint8_t action, Bytes rest = {}) {
    Bytes out = {5, 0, 0, 0, uint8_t(kDepositNpc), 6, action};
    qmtest::AppendBytes(out, rest.begin(), rest.end());
    return out;
}
const Bytes kDepositNpcClose = {5, 0, 0, 0, uint8_t(kDepositNpc), 129};

class DepositTest : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        m_deposit = m_driver.Add(new CDepositWindow);
        m_deposit->SetNpc(kDepositNpc);
    }
    void Store(uint8_t slot, Row row, uint16_t count = 3, const char* name = nullptr) {
        m_deposit->SetStoredItem(count, Make(row, name), slot, 0, 0);
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < m_deposit->CountEntries(); ++i)
            out.push_back(std::string(m_deposit->Entry(i).item->GetName()) + "@" +
                          std::to_string(m_deposit->Entry(i).item->GetSlotIndex()));
        return out;
    }
    void ShowWindow() {
        m_deposit->Show();
        m_deposit->SetActive(true, false);
        m_driver.Frame();
        Sent();
    }

    CDepositWindow* m_deposit = nullptr;
};

TEST_F(DepositTest, RecordsAddUpdateAndRemoveEntriesWithoutHoles) {
    Store(4, itemtest::kPotion);
    Store(7, itemtest::kScroll);
    Store(2, itemtest::kBomb);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Potion@4", "Scroll@7", "Bomb@2"}));
    EXPECT_EQ(m_deposit->Entry(0).item->GetState(), uint32_t(ITEM_IN_DEPOSIT));
    // The same slot and name: count and values; another name leaves the entry.
    m_deposit->SetStoredItem(9, Make(itemtest::kScroll), 7, 11, 12);
    m_deposit->SetStoredItem(5, Make(itemtest::kSword), 4, 0, 0);
    EXPECT_EQ(m_deposit->Entry(1).item->GetCount(), 9u);
    EXPECT_EQ(m_deposit->Entry(1).valueA, 11u);
    EXPECT_EQ(m_deposit->Entry(1).valueB, 12u);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Potion@4", "Scroll@7", "Bomb@2"}));
    EXPECT_EQ(m_deposit->Entry(0).item->GetCount(), 3u);
    // Slot 0 of a record is no slot.
    Store(0, itemtest::kFragile);
    EXPECT_EQ(m_deposit->CountEntries(), 3);
    // A slot no entry has changes nothing; a middle one closes the gap.
    m_deposit->RemoveStoredItem(30);
    EXPECT_EQ(m_deposit->CountEntries(), 3);
    m_deposit->RemoveStoredItem(7);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Potion@4", "Bomb@2"}));
    m_deposit->RemoveStoredItem(0);
    EXPECT_EQ(m_deposit->CountEntries(), 0);
}

TEST_F(DepositTest, AFullStorageRefusesNewRecordsAndDepositsWithoutAStackWithRoom) {
    for (int slot = 1; slot <= DEPOSIT_ENTRIES; ++slot)
        Store(uint8_t(slot), slot == 1 ? itemtest::kPotion : itemtest::kScroll, 7);
    ASSERT_EQ(m_deposit->CountEntries(), DEPOSIT_ENTRIES);
    EXPECT_EQ(m_deposit->GetScrollBar()->GetMaximum(), DEPOSIT_ENTRIES - DEPOSIT_ROWS);
    Store(65, itemtest::kBomb);
    EXPECT_EQ(m_deposit->CountEntries(), DEPOSIT_ENTRIES);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/378"}));
    // Potions stack to 10 and 7 are stored: 3 more fit, 4 do not; bombs have no stack.
    auto potion = Make(itemtest::kPotion);
    potion->SetSlotIndex(12);
    auto bomb = Make(itemtest::kBomb);
    bomb->SetSlotIndex(13);
    m_deposit->DepositItem(potion.get(), 3);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(3, {12, 0, 3})}));
    m_deposit->DepositItem(potion.get(), 4);
    m_deposit->DepositItem(bomb.get(), 1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/378", "14/387", "14/387"}));
}

TEST_F(DepositTest, AWithdrawalTooHeavyForThePlayerIsRefused) {
    Store(5, itemtest::kBomb);  // 5 a unit
    Store(6, itemtest::kPotion);
    Values()[VALUE_LOAD] = 80;
    Values()[VALUE_LOAD_MAX] = 100;
    m_deposit->WithdrawItem(5, 0);
    m_deposit->WithdrawItem(5, 4);
    m_deposit->WithdrawItem(5, 5);
    m_deposit->WithdrawItem(6, 300);  // weightless
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(4, {5, 0, 4}), Storage(4, {6, 1, 44})}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/388"}));
}

TEST_F(DepositTest, TheFeeQuestionIsAnsweredThroughItsBox) {
    struct Case {
        const char* what;
        uint32_t money;
        bool ok;
        std::vector<Bytes> sent;
        std::vector<std::string> boxes;
    } cases[] = {
        {"too poor: the visit closes", 99, true, {Storage(2), kDepositNpcClose}, {"14/384"}},
        {"OK", 100, true, {Storage(1, {1})}, {}},
        {"Cancel", 500, false, {Storage(1, {0}), Storage(2), kDepositNpcClose}, {}},
    };
    for (const Case& c : cases) {
        Values()[VALUE_MONEY] = c.money;
        m_deposit->AskFee(100);
        m_driver.Frame();
        if (c.boxes.empty()) {
            ASSERT_TRUE(m_deposit->IsAskingFee()) << c.what;
            std::vector<std::string> boxes = Boxes();
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0], "Pay 100 gold?");
            // Asked once while open.
            m_deposit->AskFee(100);
            EXPECT_EQ(Boxes().size(), 1u);
            CMessageBox* box = nullptr;
            for (CMsgObject* w : m_driver.Mgr().Children())
                if (auto* b = dynamic_cast<CMessageBox*>(w); b && b->IsDrawOn()) box = b;
            Press(c.ok ? static_cast<CBaseWindow*>(box->GetOkButton()) : box->GetCancelButton());
            m_driver.Frame();
            EXPECT_TRUE(Boxes().empty()) << c.what << ": the answered question stays";
        } else {
            EXPECT_EQ(Boxes(), c.boxes) << c.what;
        }
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_FALSE(m_deposit->IsAskingFee()) << c.what;
        m_driver.Mgr().CloseMessageBoxes();
        m_driver.Frame();
    }
    // Not asked while the window is shown.
    ShowWindow();
    m_deposit->AskFee(100);
    EXPECT_FALSE(m_deposit->IsAskingFee());
}

TEST_F(DepositTest, ARefusalIsPutAwayByItsOkButton) {
    Values()[VALUE_MONEY] = 99;
    m_deposit->AskFee(100);
    m_driver.Frame();
    ASSERT_EQ(Boxes(), (std::vector<std::string>{"14/384"}));
    CMessageBox* box = nullptr;
    for (CMsgObject* w : m_driver.Mgr().Children())
        if (auto* b = dynamic_cast<CMessageBox*>(w); b && b->IsDrawOn()) box = b;
    ASSERT_NE(box, nullptr);
    Press(box->GetOkButton());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DepositTest, MoneyInputsStopAtMoneyLessFeeAndAtTheStoredMoney) {
    EXPECT_EQ(DepositMoneyMaximum(1000, 100), 900u);
    EXPECT_EQ(DepositMoneyMaximum(50, 100), 0u);  // never a wrapped maximum
    Values()[VALUE_MONEY] = 60;
    m_deposit->AskFee(100);  // refused, but the fee stays 0
    Values()[VALUE_MONEY] = 1000;
    Values()[VALUE_STORED_MONEY] = 250;
    m_driver.Mgr().CloseMessageBoxes();
    ShowWindow();
    Press(m_deposit->GetControl("DEPOSIT_SEED02_BUTTON"));
    CNumberInputWindow* input = m_deposit->GetNumberInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetMaximum(), 250u);
    EXPECT_EQ(m_deposit->GetPendingMode(), DEPOSIT_PENDING_WITHDRAW_MONEY);
    // A second press only brings the same input back.
    Press(m_deposit->GetControl("DEPOSIT_SEED01_BUTTON"));
    EXPECT_EQ(m_deposit->GetNumberInput(), input);
    input->SetNumber(120, true);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(6, {0, 0, 0, 120})}));
    EXPECT_EQ(m_deposit->GetNumberInput(), nullptr);
    EXPECT_EQ(m_deposit->GetPendingMode(), DEPOSIT_PENDING_NONE);
    Press(m_deposit->GetControl("DEPOSIT_SEED01_BUTTON"));
    input = m_deposit->GetNumberInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetMaximum(), 1000u);
    input->SetNumber(1000, true);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(5, {0, 0, 3, 232})}));
}

TEST_F(DepositTest, TheSortButtonsOrderTheListAndThreeAndFourTakeTurns) {
    Store(1, itemtest::kPotion);
    Store(2, itemtest::kSword);
    Store(3, itemtest::kScroll);
    Store(4, itemtest::kBomb);
    Store(5, itemtest::kFragile);
    ShowWindow();
    EXPECT_EQ(m_deposit->GetSortMode(), DEPOSIT_DEFAULT_SORT);
    struct Case {
        int32_t button;
        std::vector<std::string> order;
    } cases[] = {
        // Mode 2 keeps the order of arrival.
        {2, {"Potion@1", "Sword@2", "Scroll@3", "Bomb@4", "Fragile@5"}},
        // Worn items first, then the second key, then the row (Potion before Fragile).
        {0, {"Sword@2", "Scroll@3", "Potion@1", "Fragile@5", "Bomb@4"}},
        {1, {"Scroll@3", "Potion@1", "Fragile@5", "Bomb@4", "Sword@2"}},
        // The list key down, then up.
        {3, {"Fragile@5", "Potion@1", "Bomb@4", "Scroll@3", "Sword@2"}},
        {4, {"Sword@2", "Scroll@3", "Bomb@4", "Potion@1", "Fragile@5"}},
    };
    for (const Case& c : cases) {
        Press(m_deposit->GetSortButton(c.button));
        EXPECT_EQ(Order(), c.order) << c.button;
        if (c.button == 3) {
            EXPECT_FALSE(m_deposit->GetSortButton(3)->IsDrawOn());
            EXPECT_TRUE(m_deposit->GetSortButton(4)->IsDrawOn());
        }
    }
    EXPECT_TRUE(m_deposit->GetSortButton(3)->IsDrawOn());
    EXPECT_FALSE(m_deposit->GetSortButton(4)->IsDrawOn());
}

TEST_F(DepositTest, TheFreeSlotLabelUsesTwoCharacterFields) {
    EXPECT_EQ(FormatDepositFreeSlots("Free", 10), "Free:54/64");
    EXPECT_EQ(FormatDepositFreeSlots("Free", 60), "Free: 4/64");
    EXPECT_EQ(FormatDepositFreeSlots("Free", 64), "Free: 0/64");
}

TEST_F(DepositTest, ARowDraggedOutCarriesTheStorageSourceAndRightClickDescribesIt) {
    Store(5, itemtest::kPotion);
    Store(6, itemtest::kScroll);
    ShowWindow();
    const int32_t x = m_deposit->GetX() + 100, y = m_deposit->GetY() + 36 + 25 + 10;  // row 1
    EXPECT_EQ(m_deposit->HitTestEntry(x, y), 1);
    EXPECT_EQ(m_deposit->HitTestEntry(x, m_deposit->GetY() + 36 + 25 * 2 + 10), -1);
    m_driver.MoveTo(x, y);
    m_driver.Press(0, x, y);
    m_driver.Frame();
    // Farther than the few pixels a pressed button ignores.
    m_driver.MoveTo(x + 8, y + 1);
    m_driver.Frame();
    CItemIcon* scroll = m_deposit->Entry(1).item.get();
    EXPECT_TRUE(scroll->IsDragging());
    EXPECT_EQ(scroll->GetDragMode(), uint32_t(ITEM_DRAG_FROM_DEPOSIT));
    scroll->CancelDrag();
    m_driver.Release(0, x + 8, y + 1);
    m_driver.Frame();
    m_driver.Click(1, x, y);
    m_driver.Frame();
    ASSERT_NE(m_deposit->GetInfoBox(), nullptr);
    EXPECT_TRUE(m_deposit->GetInfoBox()->IsDrawOn());
}

// A drag takes the row the button went down on, though the pointer has
// crossed into the next row, or onto a row from below the list, by the time
// it moves far enough to drag; the list may be scrolled.
TEST_F(DepositTest, ADragTakesTheRowPressedNotTheRowThePointerReached) {
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (int32_t i = 0; i < 8; ++i) Store(uint8_t(i + 1), itemtest::kScroll, 1, names[i]);
    ShowWindow();
    CScrollBar* bar = m_deposit->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* what;
        int32_t downs;          // presses of the scroll bar's down arrow
        int32_t pressY, moveY;  // from the window's top
        const char* dragged;    // nullptr: no stored item drags
    } const cases[] = {
        {"down into the next row", 0, 57, 65, "A"},
        {"up into the row above", 0, 87, 79, "C"},
        {"scrolled, down into the next row", 2, 57, 65, "C"},
        {"scrolled, the last row down past the list", 2, 182 - 8, 182, "H"},
        {"from the label below the list up onto a row", 0, 186, 178, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->SetScrollPos(0.0f);
        for (int32_t k = 0; k < c.downs; ++k) Press(bar->GetSecondArrow());
        ASSERT_EQ(m_deposit->GetTopRow(), c.downs);
        const int32_t x = m_deposit->GetX() + 100, y = m_deposit->GetY();
        m_driver.MoveTo(x, y + c.pressY);
        m_driver.Press(0, x, y + c.pressY);
        m_driver.Frame();
        m_driver.MoveTo(x, y + c.moveY);
        m_driver.Frame();
        std::string dragged;
        for (int32_t i = 0; i < m_deposit->CountEntries(); ++i)
            if (CItemIcon* item = m_deposit->Entry(i).item.get(); item->IsDragging()) {
                dragged += item->GetName();
                item->CancelDrag();
            }
        EXPECT_EQ(dragged, c.dragged ? c.dragged : "");
        m_driver.Release(0, x, y + c.moveY);
        m_driver.Frame();
        // The window may have been dragged by its body: put it back.
        m_deposit->Show();
        m_driver.Frame();
    }
}

TEST_F(DepositTest, ClosingSendsTheTwoCloseRequestsAndResetEmptiesTheList) {
    Store(5, itemtest::kPotion);
    m_deposit->Hide();  // not shown: nothing to close
    EXPECT_TRUE(Sent().empty());
    ShowWindow();
    Press(m_deposit->GetControl("DEPOSIT_CLOSE_BUTTON"));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(2), kDepositNpcClose}));
    EXPECT_FALSE(m_deposit->IsDrawOn());
    EXPECT_EQ(m_deposit->CountEntries(), 1);  // kept until the server removes it
    m_deposit->Reset();
    EXPECT_EQ(m_deposit->CountEntries(), 0);
}

// A map change (the map's message to every window) hides the shown window,
// which closes the visit as its close button does.
TEST_F(DepositTest, AMapChangeHidesTheWindowAndClosesTheVisit) {
    Store(5, itemtest::kPotion);
    ShowWindow();
    mapwin::PostToEveryWindow(mapwin::kMapReleasedEvent);
    m_driver.Frame();
    EXPECT_FALSE(m_deposit->IsDrawOn());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(2), kDepositNpcClose}));
}

// A storage the server shows before its fee is answered is held by the fee
// question: its sort buttons, its money buttons and its rows take nothing
// until the player has answered.
TEST_F(DepositTest, AStorageShownUnderItsFeeQuestionTakesNothingUntilAnswered) {
    Values()[VALUE_MONEY] = 500;
    Store(4, itemtest::kPotion);
    Store(5, itemtest::kSword);
    m_deposit->AskFee(100);
    m_driver.Frame();
    ASSERT_TRUE(m_deposit->IsAskingFee());
    ShowWindow();
    Press(m_deposit->GetSortButton(0));
    EXPECT_EQ(m_deposit->GetSortMode(), DEPOSIT_DEFAULT_SORT);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Potion@4", "Sword@5"}));
    EXPECT_FALSE(m_deposit->GetNumberInput() && m_deposit->GetNumberInput()->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(Boxes(), (std::vector<std::string>{"Pay 100 gold?"}));
}

// The fee question still open when the visit ends: a map change answers it
// no and closes the visit; the game's windows closing (the storage emptied
// first) puts it away without a word to the server. Either way it leaves the
// screen rather than wait with an OK that would open nothing.
TEST_F(DepositTest, TheFeeQuestionGoesWithTheVisit) {
    struct Case {
        const char* what;
        bool mapChange;
        std::vector<Bytes> sent;
    } const cases[] = {
        {"a map change", true, {Storage(1, {0}), Storage(2), kDepositNpcClose}},
        {"the game's windows closing", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values()[VALUE_MONEY] = 500;
        m_deposit->AskFee(100);
        m_driver.Frame();
        ASSERT_TRUE(m_deposit->IsAskingFee());
        ASSERT_EQ(Boxes(), (std::vector<std::string>{"Pay 100 gold?"}));
        if (c.mapChange) {
            mapwin::PostToEveryWindow(mapwin::kMapReleasedEvent);
        } else {
            m_deposit->Reset();
            m_deposit->Hide();
        }
        m_driver.Frame();
        EXPECT_FALSE(m_deposit->IsAskingFee());
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_FALSE(m_deposit->IsDrawOn());
    }
}

TEST_F(DepositTest, TheOpenAndMoneyRequestsAreByteExact) {
    GameSession().SendDepositOpen(kDepositNpc);
    GameSession().SendDepositMoney(kDepositNpc, 0x01020304);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(0), Storage(5, {1, 2, 3, 4})}));
}

// A bag item let go over the shown window is deposited: the window is the
// one the pointer finds there (it was passed over and the item fell to the
// ground's handling). A piece of one goes in without a question.
TEST_F(DepositTest, ABagItemLetGoOverTheWindowIsDeposited) {
    ShowWindow();
    auto potion = Make(itemtest::kPotion);
    potion->SetSlotIndex(12);
    potion->SetCount(1);
    potion->SetState(ITEM_IN_INVENTORY);
    const int32_t x = m_deposit->GetX() + 100, y = m_deposit->GetY() + 60;
    m_driver.MoveTo(x, y);
    m_driver.Frame();
    ASSERT_TRUE(potion->BeginDrag(ITEM_DRAG_FROM_INVENTORY));
    EXPECT_EQ(m_driver.Mgr().GetWindowAt(x, y), m_deposit);
    potion->EndDrag();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Storage(3, {12, 0, 1})}));
}

// The storage does nothing with a double click on it and leaves one beside
// it to the windows below (the bag refuses its items' use while the storage
// is open) and to the field.
TEST_F(DepositTest, ADoubleClickBesideTheWindowIsLeftToTheWindowsBelow) {
    auto* field = new uitest::FieldStandIn;
    m_driver.Mgr().AddChild(field);
    field->Show();
    Store(5, itemtest::kPotion);
    ShowWindow();
    const int32_t left = m_deposit->GetX(), top = m_deposit->GetY();
    struct Case {
        const char* what;
        int32_t x, y;
        int reaching;  // presses the field gets: the press and the double click's second
    } const cases[] = {
        {"beside the window", left - 100, top + 10, 2},
        {"on a stored row", left + 100, top + 36 + 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_deposit->SetActive(true, false);
        field->m_presses = 0;
        m_driver.DoubleClick(0, c.x, c.y);
        m_driver.Frame(2);
        EXPECT_EQ(field->m_presses, c.reaching);
        EXPECT_TRUE(m_deposit->IsDrawOn());
    }
    EXPECT_EQ(Sent(), std::vector<Bytes>{});
}

// A fee of 2^31 or more is asked as the amount it is, never a negative one.
TEST_F(DepositTest, AFeeOfTwoToTheThirtyFirstOrMoreIsAskedUnsigned) {
    Values()[VALUE_MONEY] = 4000000000u;
    m_deposit->AskFee(3000000000u);
    m_driver.Frame();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Pay 3000000000 gold?"}));
}

// A stack let go over the window asks how many; a count of 0 typed there
// deposits nothing.
TEST_F(DepositTest, ACountOfZeroTypedForABagStackDepositsNothing) {
    ShowWindow();
    EXPECT_TRUE(DropStackAndTypeZero(m_deposit->GetX() + 100, m_deposit->GetY() + 60));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
