// Where a dropped item goes: by its location, the window under the mouse,
// Ctrl and its count; amount questions and ground-drop confirmations.
#include <gtest/gtest.h>

#include "core/config.h"
#include "tests/support/scoped_screen.h"
#include "tests/ui/items/item_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/window_mgr.h"

using namespace itemtest;

namespace {

class ItemDropTest : public ItemTest {
protected:
    ItemDropTest() : m_serverPlay(g_config.m_useServer) {
        g_config.m_useServer = true;
        m_driver.MoveTo(300, 400);
        m_driver.Frame();
    }
    ~ItemDropTest() override { g_config.m_useServer = m_serverPlay; }
    void Drop(CItemIcon* icon, uint32_t origin = ITEM_DRAG_FROM_INVENTORY) {
        ASSERT_TRUE(icon->BeginDrag(origin));
        icon->EndDrag();
    }
    // A stack of 12 let go, the pointer resting a frame first, over the
    // window that stands at (150, 150).
    CItemIcon* DropStack(Row row, uint32_t location, uint32_t origin) {
        CItemIcon* icon = Icon(row, location, 12);
        m_driver.MoveTo(150, 150);
        m_driver.Frame();
        Drop(icon, origin);
        m_driver.Frame();
        return icon;
    }
    std::vector<CMessageBox*> Boxes() {
        std::vector<CBaseWindow*> found;
        m_driver.Mgr().FindAllWindowsByName(MESSAGE_BOX_NAME, &found);
        std::vector<CMessageBox*> boxes;
        for (CBaseWindow* w : found) boxes.push_back(dynamic_cast<CMessageBox*>(w));
        return boxes;
    }
    bool m_serverPlay;
};

TEST_F(ItemDropTest, EachLocationAndWindowHasItsOperation) {
    struct Case {
        Row row;
        uint32_t location;
        const char* window;  // under the mouse (null: the field)
        bool ctrl;
        uint32_t count;
        uint32_t origin;
        std::vector<std::string> calls;
        const char* second = nullptr;  // a further window that exists below it
    } cases[] = {
        {kPotion, 2, DEPOSIT_WINDOW_NAME, true, 5, 0, {"DepositWindow: deposit Potion x5"}},
        {kPotion, 2, DEPOSIT_WINDOW_NAME, false, 1, 0, {"DepositWindow: deposit Potion x1"}},
        {kPotion, 2, QUICK_SLOT_WINDOW_NAME, false, 3, 0, {"QuickSlotWindow: icon Potion x1"}},
        {kPotion, 2, GAMBLE_WINDOW_NAME, false, 1, 0, {"GAMBAMBO_WIN: game Potion x1"}},
        {kPotion, 19, ACCOUNT_WINDOW_NAME, true, 4, 0, {"ATS_ACCOUNT_WIN: game Potion x4"}},
        {kSword, 2, ROULETTE_WINDOW_NAME, false, 1, 0, {"MAGIC_ROULLETE_WIN: icon Sword x1"}},
        {kPotion, 2, ROULETTE_WINDOW_NAME, false, 1, 0, {}},  // not a listed item
        {kFragile, 2, CLUB_DEPOSIT_WINDOW_NAME, false, 1, 0, {"CLUB_DEPOSIT_WINDOW: deposit Fragile x1"}},
        {kFragile, 2, USER_STORE_WINDOW_NAME, true, 2, 0, {"MyStoreWindow: store Fragile x2"}},
        {kPotion, 2, USER_STORE_WINDOW_NAME, false, 1, 0, {}},  // the store does not take it
        {kCursed, 2, USER_STORE_WINDOW_NAME, false, 1, 0, {}},
        {kPotion,
         9,
         INVENTORY_WINDOW_NAME,
         false,
         1,
         7,
         {"CLUB_DEPOSIT_WINDOW: withdraw slot 5 x1"},
         CLUB_DEPOSIT_WINDOW_NAME},
        {kPotion, 9, INVENTORY_WINDOW_NAME, false, 1, 6, {}, CLUB_DEPOSIT_WINDOW_NAME},  // dragged from
                                                                                         // elsewhere
        {kPotion,
         8,
         INVENTORY_WINDOW_NAME,
         true,
         6,
         6,
         {"DepositWindow: withdraw slot 5 x6"},
         DEPOSIT_WINDOW_NAME},
        {kPotion, 6, TRADE_WINDOW_NAME, false, 1, 0, {"TRADE_WINDOW: icon Potion x1"}},
        {kSword, 2, INVENTORY_WINDOW_NAME, false, 1, 0, {"ItemInventoryWindow: icon Sword x1"}},
        {kPotion, 2, INVENTORY_WINDOW_NAME, false, 5, 0, {"ItemInventoryWindow: icon Potion x1"}},  // a stack
        {kSword, 2, EQUIP_WINDOW_NAME, false, 1, 0, {"equip Sword (server)"}},
        {kPotion, 2, ITEM_EXCHANGE_WINDOW_NAME, false, 1, 0, {"ITEM_EXCHANGE_WINDOW: offer one Potion x1"}},
        {kPotion, 2, ITEM_EXCHANGE_WINDOW_NAME, true, 5, 0, {"ITEM_EXCHANGE_WINDOW: offer slot 5 x5"}},
        {kSword, 1, INVENTORY_WINDOW_NAME, false, 1, 1, {"unequip Sword (server)"}},
        {kSword, 1, INVENTORY_WINDOW_NAME, false, 1, 3, {}},  // from the quick slots
        {kPotion, 2, PET_WINDOW_NAME, false, 1, 0, {"Pet_Interface: icon Potion x1"}},
        {kPotion, 2, INCUBATOR_WINDOW_NAME, false, 1, 0, {"Pet_Incubator_Window: icon Potion x1"}},
        {kPotion, 2, nullptr, false, 1, 0, {"ground 30,40 slot 5 x1"}},
        {kPotion, 0, DEPOSIT_WINDOW_NAME, true, 5, 0, {}},  // on the ground already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window ? c.window : "field") + " location " + std::to_string(c.location));
        TargetWindow* second = c.second ? Target(c.second) : nullptr;
        TargetWindow* target = c.window ? Target(c.window) : nullptr;
        Ctrl(c.ctrl);
        CItemIcon* icon = Icon(c.row, c.location, c.count);
        if (c.location == ITEM_ON_GROUND) {
            EXPECT_FALSE(icon->BeginDrag(0));
            icon->SetDragState(1);
            icon->EndDrag();
        } else {
            Drop(icon, c.origin);
        }
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_FALSE(icon->IsDragging());
        for (TargetWindow* w : {target, second})
            if (w) m_driver.Mgr().RemoveWindow(w);
    }
    Ctrl(false);
}

// A player's drag onto each window that takes items: the pointer rests where
// the item is, presses, moves off, comes to rest over the window and lets go
// there; the pointer moves on before the frame ends (a quick hand, or a busy
// frame). The item goes to the window it was let go over.
TEST_F(ItemDropTest, AnItemGoesWhereTheButtonCameUpThoughThePointerMovedOnInTheFrame) {
    struct Case {
        Row row;
        uint32_t location;
        uint32_t origin;
        const char* window;
        std::vector<std::string> calls;
        const char* source = nullptr;  // the window the item came from, away from the pointer
    } cases[] = {
        {kPotion, 2, 0, ITEM_EXCHANGE_WINDOW_NAME, {"ITEM_EXCHANGE_WINDOW: offer one Potion x1"}},
        {kFragile, 2, 0, CLUB_DEPOSIT_WINDOW_NAME, {"CLUB_DEPOSIT_WINDOW: deposit Fragile x1"}},
        {kFragile, 2, 0, USER_STORE_WINDOW_NAME, {"MyStoreWindow: store Fragile x1"}},
        {kPotion, 2, 0, DEPOSIT_WINDOW_NAME, {"DepositWindow: deposit Potion x1"}},
        {kPotion, 2, 0, QUICK_SLOT_WINDOW_NAME, {"QuickSlotWindow: icon Potion x1"}},
        {kPotion, 2, 0, GAMBLE_WINDOW_NAME, {"GAMBAMBO_WIN: game Potion x1"}},
        {kPotion, 19, 0, ACCOUNT_WINDOW_NAME, {"ATS_ACCOUNT_WIN: game Potion x1"}},
        {kSword, 2, 0, ROULETTE_WINDOW_NAME, {"MAGIC_ROULLETE_WIN: icon Sword x1"}},
        {kPotion, 6, 0, TRADE_WINDOW_NAME, {"TRADE_WINDOW: icon Potion x1"}},
        {kSword, 2, 0, INVENTORY_WINDOW_NAME, {"ItemInventoryWindow: icon Sword x1"}},
        {kSword, 2, 0, EQUIP_WINDOW_NAME, {"equip Sword (server)"}},
        {kSword, 1, 1, INVENTORY_WINDOW_NAME, {"unequip Sword (server)"}},
        {kPotion, 2, 0, PET_WINDOW_NAME, {"Pet_Interface: icon Potion x1"}},
        {kPotion, 2, 0, INCUBATOR_WINDOW_NAME, {"Pet_Incubator_Window: icon Potion x1"}},
        {kPotion,
         9,
         7,
         INVENTORY_WINDOW_NAME,
         {"CLUB_DEPOSIT_WINDOW: withdraw slot 5 x1"},
         CLUB_DEPOSIT_WINDOW_NAME},
        {kPotion, 8, 6, INVENTORY_WINDOW_NAME, {"DepositWindow: withdraw slot 5 x1"}, DEPOSIT_WINDOW_NAME},
    };
    const int32_t fromX = 450, fromY = 420, overX = 150, overY = 150, onX = 760, onY = 560;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " location " + std::to_string(c.location));
        TargetWindow* source =
            c.source ? m_driver.Add(new TargetWindow(c.source, &m_calls, 400, 380, 150, 100)) : nullptr;
        TargetWindow* target = m_driver.Add(new TargetWindow(c.window, &m_calls, 100, 100, 200, 150));
        CItemIcon* icon = Icon(c.row, c.location);
        m_driver.Press(0, fromX, fromY);
        m_driver.Frame();
        // The move after the press picks the item up, as its window does.
        m_driver.MoveTo(fromX + 4, fromY + 4);
        ASSERT_TRUE(icon->BeginDrag(c.origin));
        m_driver.Frame();
        m_driver.MoveTo(overX, overY);
        m_driver.Frame();
        m_driver.Release(0, overX, overY);
        m_driver.MoveTo(onX, onY);
        m_driver.Frame();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_FALSE(icon->IsDragging());
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), nullptr);
        // The pointer is where it went.
        EXPECT_EQ(WindowMouseX(), onX);
        EXPECT_EQ(WindowMouseY(), onY);
        for (TargetWindow* w : {target, source})
            if (w) m_driver.Mgr().RemoveWindow(w);
    }
}

TEST_F(ItemDropTest, AStackAsksForItsAmountOneQuestionAtATime) {
    Target(DEPOSIT_WINDOW_NAME);
    CItemIcon* first = Icon(kPotion, ITEM_IN_INVENTORY, 5);
    Drop(first);
    CNumberInputWindow* input = first->GetNumberInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(first->GetState(), uint32_t(ITEM_WAIT_DEPOSIT_AMOUNT));
    EXPECT_EQ(input->GetMaximum(), 5u);
    EXPECT_EQ(input->GetMinimum(), 0);
    EXPECT_EQ(input->GetEditBox()->GetCurrentText(), std::string("1"));
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT), first);
    EXPECT_TRUE(Calls().empty());
    // A second stack while the first asks: the first question comes back with a notice.
    input->SetActive(false, false);
    CItemIcon* second = Icon(kFragile, ITEM_IN_INVENTORY, 3);
    Drop(second);
    EXPECT_EQ(second->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_EQ(second->GetNumberInput(), nullptr);
    EXPECT_TRUE(input->IsActiveFlag());
    EXPECT_EQ(Boxes().size(), 1u);
}

// No window updates the icons in these cases (a storage that shows its items
// but never updates them, a bag item carried from a quick slot while the bag
// is shut): the frame still reads the answer typed with Enter, and the next
// stack is asked its own amount rather than told a question is open. A
// question whose icon is put away (its window hides) closes unanswered.
TEST_F(ItemDropTest, AnAnswerIsReadWhoeverShowsTheIconAndGoesWithItsIcon) {
    struct Case {
        Row row;
        uint32_t location, origin;
        const char* window;  // let go over it
        const char* source;  // the window the item came from
        const char* typed;
        std::string call;
    } cases[] = {
        {kPotion, ITEM_IN_CLUB_DEPOSIT, ITEM_DRAG_FROM_CLUB_DEPOSIT, INVENTORY_WINDOW_NAME,
         CLUB_DEPOSIT_WINDOW_NAME, "5", "CLUB_DEPOSIT_WINDOW: withdraw slot 5 x5"},
        {kPotion, ITEM_IN_DEPOSIT, ITEM_DRAG_FROM_DEPOSIT, INVENTORY_WINDOW_NAME, DEPOSIT_WINDOW_NAME, "3",
         "DepositWindow: withdraw slot 5 x3"},
        {kPotion, ITEM_IN_INVENTORY, ITEM_DRAG_FROM_QUICK_SLOT, ITEM_EXCHANGE_WINDOW_NAME, nullptr, "2",
         "ITEM_EXCHANGE_WINDOW: offer slot 5 x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        TargetWindow* source =
            c.source ? m_driver.Add(new TargetWindow(c.source, &m_calls, 400, 380, 150, 100)) : nullptr;
        TargetWindow* target = m_driver.Add(new TargetWindow(c.window, &m_calls, 100, 100, 200, 150));
        CItemIcon* icon = DropStack(c.row, c.location, c.origin);
        CWeakRef asked(icon->GetNumberInput());
        ASSERT_TRUE(asked);
        m_driver.Key(0x0E, plat::VK_BACK);
        m_driver.Type(c.typed);
        m_driver.Key(0x1C, plat::VK_RETURN);
        m_driver.Frame();
        EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
        EXPECT_FALSE(asked) << "the answered input is closed";
        EXPECT_EQ(icon->GetState(), c.location);
        EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT), nullptr);

        // The next stack has its own question, no notice; put away, its icon
        // takes the question along and is back where it was.
        CItemIcon* next = DropStack(c.row, c.location, c.origin);
        EXPECT_NE(next->GetNumberInput(), nullptr);
        EXPECT_TRUE(Boxes().empty());
        CWeakRef second(next->GetNumberInput());
        next->ReleaseQuestions();
        m_driver.Frame();
        EXPECT_FALSE(second);
        EXPECT_EQ(next->GetState(), c.location);
        EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT), nullptr);
        EXPECT_TRUE(Calls().empty());
        for (TargetWindow* w : {target, source})
            if (w) m_driver.Mgr().RemoveWindow(w);
    }
}

// A stack let go on a window asks how many; the window the amount is for
// closes under the question (the storage walked away from, the exchange the
// other side cancelled): the question closes unanswered, the stack is back
// where it was, Enter sends nothing, and the next stack has its own question.
TEST_F(ItemDropTest, AnAmountQuestionGoesWithTheWindowItWasFor) {
    const struct Case {
        Row row;
        uint32_t location, origin;
        const char* window;  // let go over it
        const char* closes;  // the window the amount is for (null: that one)
        uint32_t waiting;
    } cases[] = {
        {kPotion, ITEM_IN_INVENTORY, 0, DEPOSIT_WINDOW_NAME, nullptr, ITEM_WAIT_DEPOSIT_AMOUNT},
        {kFragile, ITEM_IN_INVENTORY, 0, CLUB_DEPOSIT_WINDOW_NAME, nullptr, ITEM_WAIT_CLUB_DEPOSIT_AMOUNT},
        {kFragile, ITEM_IN_INVENTORY, 0, USER_STORE_WINDOW_NAME, nullptr, ITEM_WAIT_STORE_AMOUNT},
        {kPotion, ITEM_IN_INVENTORY, 0, ITEM_EXCHANGE_WINDOW_NAME, nullptr, ITEM_WAIT_OFFER_AMOUNT},
        {kPotion, ITEM_IN_INVENTORY, 0, GAMBLE_WINDOW_NAME, nullptr, ITEM_WAIT_GAMBLE_AMOUNT},
        {kPotion, ITEM_IN_ACCOUNT, 0, ACCOUNT_WINDOW_NAME, nullptr, ITEM_WAIT_ACCOUNT_AMOUNT},
        {kPotion, ITEM_IN_DEPOSIT, ITEM_DRAG_FROM_DEPOSIT, INVENTORY_WINDOW_NAME, DEPOSIT_WINDOW_NAME,
         ITEM_WAIT_WITHDRAW_AMOUNT},
        {kPotion, ITEM_IN_CLUB_DEPOSIT, ITEM_DRAG_FROM_CLUB_DEPOSIT, INVENTORY_WINDOW_NAME,
         CLUB_DEPOSIT_WINDOW_NAME, ITEM_WAIT_CLUB_WITHDRAW_AMOUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window + std::string(" ") + std::to_string(c.waiting));
        TargetWindow* over = m_driver.Add(new TargetWindow(c.window, &m_calls, 100, 100, 200, 150));
        TargetWindow* closes =
            c.closes ? m_driver.Add(new TargetWindow(c.closes, &m_calls, 400, 380, 150, 100)) : over;
        CItemIcon* icon = DropStack(c.row, c.location, c.origin);
        ASSERT_EQ(icon->GetState(), c.waiting);
        CWeakRef asked(icon->GetNumberInput());
        ASSERT_TRUE(asked);
        closes->Hide();
        m_driver.Frame();
        EXPECT_TRUE(!asked || !asked.GetAs<CNumberInputWindow>()->IsDrawOn()) << "the question still asks";
        EXPECT_EQ(icon->GetState(), c.location);
        EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT), nullptr);
        m_driver.Key(0x1C, plat::VK_RETURN);
        m_driver.Frame();
        EXPECT_TRUE(Calls().empty());
        // Open again, the window asks the next stack's amount, with no notice.
        closes->Show();
        CItemIcon* next = DropStack(c.row, c.location, c.origin);
        EXPECT_NE(next->GetNumberInput(), nullptr);
        EXPECT_TRUE(Boxes().empty());
        next->ReleaseQuestions();
        m_driver.Frame();
        EXPECT_TRUE(Calls().empty());
        if (closes != over) m_driver.Mgr().RemoveWindow(closes);
        m_driver.Mgr().RemoveWindow(over);
    }
}

TEST_F(ItemDropTest, AGroundDropThatAsksFirstGoesOnlyWhenConfirmed) {
    // Box A on the field: OK drops it, by amount.
    CItemIcon* fragile = Icon(kFragile, ITEM_IN_INVENTORY);
    Drop(fragile);
    CMessageBox* boxA = fragile->GetConfirmBox(0);
    ASSERT_NE(boxA, nullptr);
    EXPECT_EQ(fragile->GetState(), uint32_t(ITEM_WAIT_CONFIRM_A));
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_CONFIRM_A), fragile);
    EXPECT_TRUE(boxA->GetCancelButton()->IsDrawOn());
    fragile->Update();
    EXPECT_TRUE(Calls().empty()) << "waits while the box asks";
    boxA->SetResult(1);
    fragile->Update();
    EXPECT_EQ(Calls(), std::vector<std::string>{"ground 30,40 slot 5 x1"});
    fragile->Update();
    EXPECT_EQ(fragile->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_CONFIRM_A), nullptr);
    // CANCEL puts it back.
    Drop(fragile);
    fragile->GetConfirmBox(0)->SetResult(0);
    fragile->Update();
    EXPECT_EQ(fragile->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_TRUE(Calls().empty());

    // Box B on another player: OK sends one piece to that player.
    m_world.m_pickedType = 1;
    m_world.m_pickedId = 2000777;
    CItemIcon* gift = Icon(kFragile, ITEM_IN_INVENTORY, 4, 9);
    Drop(gift);
    CMessageBox* boxB = gift->GetConfirmBox(1);
    ASSERT_NE(boxB, nullptr);
    EXPECT_EQ(gift->GetState(), uint32_t(ITEM_WAIT_CONFIRM_B));
    boxB->SetResult(1);
    gift->Update();
    EXPECT_EQ(Calls(), std::vector<std::string>{"request 41 slot 9 x1 to 2000777"});
    // Some characters never take items this way.
    m_world.m_pickedId = 2200138;
    CItemIcon* refused = Icon(kFragile, ITEM_IN_INVENTORY);
    Drop(refused);
    EXPECT_EQ(refused->GetConfirmBox(1), nullptr);
    EXPECT_TRUE(Calls().empty());
    // A plain item on another player goes at once.
    m_world.m_pickedId = 2000778;
    Drop(Icon(kPotion, ITEM_IN_INVENTORY, 3, 2));
    EXPECT_EQ(Calls(), std::vector<std::string>{"request 41 slot 2 x1 to 2000778"});
}

// A drop that asks first, let go near the screen's right or bottom edge, at
// either screen size: the question stands on the screen and its OK can be
// pressed.
TEST_F(ItemDropTest, TheGroundDropsQuestionNearTheScreensEdgeStaysOnIt) {
    qmtest::ScopedScreen screen;
    struct Case {
        int32_t width, height, fromRight, fromBottom;
    } const cases[] = {
        {800, 600, 5, 300}, {800, 600, 400, 5}, {800, 600, 5, 5}, {1024, 768, 5, 5}, {1024, 768, 60, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.fromRight) + "," +
                     std::to_string(c.fromBottom));
        screen.Set(c.width, c.height);
        m_driver.MoveTo(c.width - c.fromRight, c.height - c.fromBottom);
        m_driver.Frame();
        CItemIcon* fragile = Icon(kFragile, ITEM_IN_INVENTORY);
        Drop(fragile);
        CMessageBox* box = fragile->GetConfirmBox(0);
        ASSERT_NE(box, nullptr);
        const WindowRect r = box->GetRect();
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, c.width);
        EXPECT_LE(r.bottom, c.height);
        CButton* ok = box->GetOkButton();
        ASSERT_NE(ok, nullptr);
        ok->SetImage(40, 14, "");  // a face to press, the size of the game's
        const int32_t x = ok->GetX() + ok->ImageWidth() / 2, y = ok->GetY() + ok->ImageHeight() / 2;
        ASSERT_LT(x, c.width) << "OK lies off the screen";
        ASSERT_LT(y, c.height) << "OK lies off the screen";
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        m_driver.Click(0, x, y);
        m_driver.Frame();
        fragile->Update();
        // Laid on the tile it was let go over.
        const std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].starts_with("ground ") && calls[0].ends_with(" slot 5 x1")) << calls[0];
        fragile->Update();
        EXPECT_EQ(fragile->GetState(), uint32_t(ITEM_IN_INVENTORY));
        m_driver.Mgr().CloseMessageBoxes();
    }
}

// While the cursor is in mode 4, a drop on the ground that would ask first
// asks nothing and does nothing; a drop on another player still asks.
TEST_F(ItemDropTest, TheCursorsModeFourAsksNoGroundDrop) {
    m_world.m_cursorMode = 4;
    CItemIcon* fragile = Icon(kFragile, ITEM_IN_INVENTORY);
    Drop(fragile);
    EXPECT_EQ(fragile->GetConfirmBox(0), nullptr);
    EXPECT_EQ(fragile->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Calls().empty());
    m_world.m_pickedType = 1;
    m_world.m_pickedId = 2000777;
    Drop(fragile);
    ASSERT_NE(fragile->GetConfirmBox(1), nullptr);
    fragile->GetConfirmBox(1)->SetResult(0);
    fragile->Update();
    m_driver.Frame();
    m_world.m_cursorMode = 0;
    m_world.m_pickedType = 0;
    CItemIcon* other = Icon(kFragile, ITEM_IN_INVENTORY);
    Drop(other);
    EXPECT_NE(other->GetConfirmBox(0), nullptr) << "in other modes the ground drop asks";
}

TEST_F(ItemDropTest, ANewConfirmationCancelsTheOldAndAConfirmedStackAsksItsAmount) {
    CItemIcon* first = Icon(kFragile, ITEM_IN_INVENTORY, 1, 1);
    CItemIcon* stack = Icon(kFragile, ITEM_IN_INVENTORY, 3, 2);
    Drop(first);
    CMessageBox* firstBox = first->GetConfirmBox(0);
    ASSERT_NE(firstBox, nullptr);
    // Elsewhere on the field (the first box sits at the mouse).
    m_driver.MoveTo(50, 20);
    m_driver.Frame();
    Drop(stack);
    EXPECT_EQ(first->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_EQ(first->GetConfirmBox(0), nullptr);
    EXPECT_FALSE(firstBox->IsDrawOn());
    ASSERT_NE(stack->GetConfirmBox(0), nullptr);
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_CONFIRM_A), stack);
    // OK on a stack: the amount is asked next, then the drop goes with it.
    stack->GetConfirmBox(0)->SetResult(1);
    stack->Update();
    EXPECT_EQ(stack->GetState(), uint32_t(ITEM_WAIT_GROUND_AMOUNT));
    EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_CONFIRM_A), nullptr);
    CNumberInputWindow* input = stack->GetNumberInput();
    ASSERT_NE(input, nullptr);
    input->SetActive(true, false);
    input->SetNumber(2, false);
    input->OnKeyDown(plat::VK_RETURN, nullptr);
    stack->Update();
    EXPECT_EQ(Calls(), std::vector<std::string>{"ground 5,2 slot 2 x2"});
    EXPECT_EQ(stack->GetState(), uint32_t(ITEM_IN_INVENTORY));
}

TEST_F(ItemDropTest, PlayingAloneTheMapLaysItDownAndTheClubDepositRefusesWithAWord) {
    g_config.m_useServer = false;
    Drop(Icon(kFragile, ITEM_IN_INVENTORY, 3));  // no question playing alone
    EXPECT_EQ(Calls(), std::vector<std::string>{"map 49"});
    m_world.m_passable = false;
    Drop(Icon(kPotion, ITEM_IN_INVENTORY));
    EXPECT_TRUE(Calls().empty());

    Target(CLUB_DEPOSIT_WINDOW_NAME);
    Drop(Icon(kCursed, ITEM_IN_INVENTORY));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
