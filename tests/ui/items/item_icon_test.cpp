// The item icon: templates, copies, the count label, the drop flight,
// wearing, and the amount questions it waits for.
#include "ui/items/item_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "tests/ui/items/item_fixture.h"
#include "tests/ui/test_windows.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/window_messages.h"

using namespace itemtest;

namespace {

TEST_F(ItemTest, TemplatesAreIconsAndCopiesHoldNoPopups) {
    // The cast succeeds only if the tables built their templates through the fixture's icon
    // factory.
    auto* sword = dynamic_cast<CItemIcon*>(g_pItemTableMgr->FindTemplateById(1001));
    ASSERT_NE(sword, nullptr);
    EXPECT_STREQ(sword->GetName(), "Sword");
    EXPECT_EQ(sword->GetItemRow(), kSword);

    // The source waits for an amount and gets an input below, so the copy can be seen to take over
    // the state but not the popup.
    CItemIcon* icon = Icon(kSword, ITEM_WAIT_DEPOSIT_AMOUNT, 4);
    icon->SetBonus(2, 9);
    icon->SetFlags(1);
    icon->Expiry().m_count = 3;
    icon->Record() = CItemRecord{1, 2, 3, 4, 5};
    icon->SetPosition(7, 8, 9);
    auto* input = m_driver.Add(new CNumberInputWindow);
    icon->SetNumberInput(input);
    // Asked for before the copy is made, so that the source has its own animation object and the
    // copy's sequence of -1 shows it was not carried over.
    icon->GetAniObject();
    // Clone hands ownership to the caller; unlike the icons from Icon(), the fixture does not
    // delete this one.
    std::unique_ptr<CItemIcon> copy(icon->Clone());
    EXPECT_STREQ(copy->GetName(), "Sword");
    EXPECT_EQ(copy->GetItemId(), 1001u);
    EXPECT_EQ(copy->GetState(), uint32_t(ITEM_WAIT_DEPOSIT_AMOUNT));
    EXPECT_EQ(copy->GetCount(), 4u);
    EXPECT_EQ(copy->GetBonus(2), 9u);
    EXPECT_EQ(copy->GetFlags(), 1u);
    EXPECT_EQ(copy->Expiry(), icon->Expiry());
    EXPECT_EQ(copy->Record().m_value2, 5u);
    EXPECT_EQ(copy->GetPositionZ(), 9);
    EXPECT_EQ(copy->GetNumberInput(), nullptr);
    EXPECT_EQ(copy->GetSequence(), -1);  // no sprite of its own yet
}

// The label depends on the state and on Ctrl at the moment of the call: a pile of 12 reads "(1)",
// then "(12)" while Ctrl is down or once the icon is a premium entry.
TEST_F(ItemTest, TheCountLabelShowsOneUnlessCtrlOrAPremiumEntry) {
    CItemIcon* icon = Icon(kPotion, ITEM_IN_INVENTORY, 12);
    EXPECT_EQ(icon->CountLabel(), "(1)");
    Ctrl(true);
    EXPECT_EQ(icon->CountLabel(), "(12)");
    Ctrl(false);
    icon->SetState(ITEM_PREMIUM_ENTRY);
    EXPECT_EQ(icon->CountLabel(), "(12)");
    EXPECT_EQ(Icon(kPotion, ITEM_IN_INVENTORY, 1)->CountLabel(), "(1)");
}

TEST_F(ItemTest, TheDropFlightLandsAt660MillisecondsOnItsCell) {
    CItemIcon* icon = Icon(kPotion, ITEM_IN_INVENTORY);
    // The last three arguments are where it lands: cell 10,20 and depth 3, checked at the end.
    icon->StartDropFlight(1, 1, 0, 10, 20, 3);
    EXPECT_EQ(icon->GetState(), uint32_t(ITEM_FLYING));
    EXPECT_EQ(icon->GetFlightPosition().z, 40.0);
    m_driver.Clock().Advance(330);
    icon->Update();
    // At 330 of 660 ms the height is 40 / 4 + 150 / 2 = 10 + 75 = 85.
    EXPECT_EQ(icon->GetFlightPosition().z, 85.0);  // half way: a quarter of 40 and half of 150
    m_driver.Clock().Advance(329);
    icon->Update();
    // The flight has 20 frames of 33 ms and counts whole ones: 659 / 33 gives 19, and one more
    // millisecond gives 20, which lands it.
    EXPECT_EQ(icon->GetState(), uint32_t(ITEM_FLYING)) << "659 ms is frame 19";
    m_driver.Clock().Advance(1);
    icon->Update();
    EXPECT_EQ(icon->GetState(), uint32_t(ITEM_ON_GROUND));
    EXPECT_EQ(icon->GetMapPoint(), (std::pair<int32_t, int32_t>{10, 20}));
    EXPECT_EQ(icon->GetPositionZ(), 3);
}

// The main interface as the fly-in asks it: where its inventory button is.
struct MainWindow : uitest::TestWindow, IMainInterfaceWindow {
    // The corner is at 3,2 and not at 0,0, so a flight that ignored the window's position would
    // end in the wrong place.
    MainWindow() : TestWindow("Z5MAINWIN", 3, 2) {}
    bool answers = true;
    void StartBlink() override {}
    void StopBlink() override {}
    void ShakeItemButton() override {}
    // The position is written even when the answer is false, so the icon has to go by the return
    // value and not by the outputs.
    bool GetInventoryButtonPosition(int32_t* x, int32_t* y) override {
        *x = 764;
        *y = 108;
        return answers;
    }
    void SetSkillIcon(int32_t) override {}
    void SetStyle(uint8_t) override {}
    uint8_t GetStyle() override { return 4; }
    void Minimize() override {}
    void Restore() override {}
};

// Both targets get the same offset of 5,10. The button at 764,108 gives 769,118; when the window
// does not answer, its corner at 3,2 gives 8,12.
TEST_F(ItemTest, AnItemFliesInToTheInventorysButtonOrElseTheWindowsCorner) {
    auto* main = m_driver.Add(new MainWindow);
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        main->answers = answers;
        CItemIcon* icon = Icon(kPotion, ITEM_IN_INVENTORY);
        icon->StartFieldMotion();
        ASSERT_NE(icon->GetAniObject(), nullptr);
        EXPECT_EQ(icon->GetAniObject()->m_layer, ITEM_FLY_IN_LAYER);
        // Short of its 30 frames it still flies; on the last it stands at the end.
        m_driver.Clock().Advance((ITEM_FLY_IN_FRAMES - 10) * 33);
        // 20 of the 30 frames have passed, 660 ms.
        EXPECT_FALSE(icon->FlyToMainWindow());
        EXPECT_NE(icon->GetPositionX(), answers ? 769 : 8);
        m_driver.Clock().Advance(10 * 33);
        // At 990 ms the last frame is reached and the result is still false, so arrival has to be
        // read from the position.
        EXPECT_FALSE(icon->FlyToMainWindow());
        EXPECT_EQ(icon->GetPositionX(), answers ? 769 : 8);
        EXPECT_EQ(icon->GetPositionY(), answers ? 118 : 12);
    }
}

// The first number of an effect key is 1000000 plus the item's table row, the second is the
// effect's index. The sword is row 1, which gives 1000001/0 and 1000001/1.
TEST_F(ItemTest, WearingAddsEffectsAndPartsAndTakingOffRemovesThem) {
    CItemIcon* sword = Icon(kSword, ITEM_IN_INVENTORY);
    ASSERT_TRUE(sword->EquipOnChar(m_world.Player()));
    EXPECT_EQ(sword->GetState(), uint32_t(ITEM_WORN));
    // Effect 1 is ITEM_NO_EFFECT and is not added. The parts 31 and 32 come from the fake world's
    // entry for item 1001.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"effect+ 1000001/0 1 500 7 1", "part+ 31", "part+ 32"}));
    EXPECT_TRUE(sword->SetPartsHighlight(m_world.Player(), 1));
    // The call still reports success; what is saved is the second round of world calls.
    EXPECT_TRUE(sword->SetPartsHighlight(m_world.Player(), 1));  // unchanged: nothing again
    EXPECT_EQ(Calls(), (std::vector<std::string>{"light 31=1", "light 32=1"}));
    sword->UnequipFromChar(m_world.Player());
    EXPECT_EQ(sword->GetState(), uint32_t(ITEM_IN_INVENTORY));
    // Removal goes through both indexes without leaving out the empty effect, so 1000001/1 is
    // removed though it was not added.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"effect- 1000001/0", "effect- 1000001/1", "part- 31", "part- 32"}));
    // An item without a part entry still comes off; a disabled one is not worn.
    CItemIcon* potion = Icon(kPotion, ITEM_WORN);
    // The fake world has parts for item 1001 only and the potion has no effects, so nothing is
    // logged, yet the state must change.
    potion->UnequipFromChar(m_world.Player());
    EXPECT_EQ(potion->GetState(), uint32_t(ITEM_IN_INVENTORY));
    EXPECT_TRUE(Calls().empty());
    potion->Disable();
    EXPECT_FALSE(potion->EquipOnChar(m_world.Player()));
    EXPECT_FALSE(sword->EquipOnChar(nullptr));
}

// A damaged table may give an item as many effects as its bytes: its wearer
// takes the first 64 of them, and taking it off removes those.
TEST_F(ItemTest, AnItemPutsNoMoreThanItsLimitOfEffectsOnItsWearer) {
    // There are 640 effect rows, ten times the limit. Their cells are not set and come out as
    // zeros, and a kind of 0 still counts as an effect, unlike ITEM_NO_EFFECT.
    qmtest::TableBuilder table = ItemTable();
    const int limit = 64, rows = 10 * limit;
    qmtest::TableBuilder effects(rows, 4);
    effects.U16(1).U16(2);
    table.Set(ITEM_COL_EFFECTS, kBomb, effects.Layout());
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, table);
    // The tables in use were built from the old file, so a new manager is needed to see the new
    // one. The fixture's destructor deletes the replacement.
    delete std::exchange(g_pItemTableMgr, nullptr);
    g_pItemTableMgr = new CItemTableMgr;
    CItemIcon* bomb = Icon(kBomb, ITEM_IN_INVENTORY);
    ASSERT_TRUE(bomb->EquipOnChar(m_world.Player()));
    std::vector<std::string> calls = Calls();
    // The bomb has no parts in the fake world, so the log holds effects alone and its size is the
    // number of effects.
    ASSERT_EQ(calls.size(), size_t(limit));
    // The bomb is row 3 and indexes start at 0, so the 64th effect is 1000003/63.
    EXPECT_EQ(calls.back(), "effect+ 1000003/" + std::to_string(limit - 1) + " 0 0 0 0");
    bomb->UnequipFromChar(m_world.Player());
    calls = Calls();
    // Taking off must stop at the same limit as wearing; without it there would be 640 removals
    // here.
    ASSERT_EQ(calls.size(), size_t(limit));
    EXPECT_EQ(calls.back(), "effect- 1000003/" + std::to_string(limit - 1));
}

// How a waiting amount question ends, by its input and its target window.
TEST_F(ItemTest, AnAmountQuestionEndsByItsInput) {
    struct Case {
        const char* name;
        uint32_t location;
        const char* window;  // the target window there is, or null
        // How it ends: answered, put away, deleted, or at once (the window
        // the amount is for is not there).
        enum { kConfirm, kHide, kDelete, kNoWindow } end;
        // Empty when the question ends without an amount, since nothing may then be handed over.
        std::vector<std::string> calls;
        // The state after the second Update. In most cases the item is back where it came from;
        // the gamble case keeps its waiting state even after the amount was delivered.
        uint32_t after;
    } cases[] = {
        {"confirmed",
         ITEM_WAIT_DEPOSIT_AMOUNT,
         DEPOSIT_WINDOW_NAME,
         Case::kConfirm,
         {"DepositWindow: deposit Potion x3"},
         ITEM_IN_INVENTORY},
        {"closed unanswered",
         ITEM_WAIT_DEPOSIT_AMOUNT,
         DEPOSIT_WINDOW_NAME,
         Case::kHide,
         {},
         ITEM_IN_INVENTORY},
        {"deleted", ITEM_WAIT_WITHDRAW_AMOUNT, DEPOSIT_WINDOW_NAME, Case::kDelete, {}, ITEM_IN_DEPOSIT},
        {"gamble keeps its place",
         ITEM_WAIT_GAMBLE_AMOUNT,
         GAMBLE_WINDOW_NAME,
         Case::kConfirm,
         {"GAMBAMBO_WIN: game Potion x3"},
         ITEM_WAIT_GAMBLE_AMOUNT},
        {"no target window", ITEM_WAIT_STORE_AMOUNT, nullptr, Case::kNoWindow, {}, ITEM_IN_INVENTORY},
        {"back in the account first",
         ITEM_WAIT_ACCOUNT_AMOUNT,
         ACCOUNT_WINDOW_NAME,
         Case::kConfirm,
         {"ATS_ACCOUNT_WIN: game Potion x3"},
         ITEM_IN_ACCOUNT},
        {"account closed", ITEM_WAIT_ACCOUNT_AMOUNT, ACCOUNT_WINDOW_NAME, Case::kHide, {}, ITEM_IN_ACCOUNT},
        {"withdrawn",
         ITEM_WAIT_CLUB_WITHDRAW_AMOUNT,
         CLUB_DEPOSIT_WINDOW_NAME,
         Case::kConfirm,
         {"CLUB_DEPOSIT_WINDOW: withdraw slot 5 x3"},
         ITEM_IN_CLUB_DEPOSIT},
        {"on the ground",
         ITEM_WAIT_GROUND_AMOUNT,
         nullptr,
         Case::kConfirm,
         {"ground 0,0 slot 5 x3"},
         ITEM_IN_INVENTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetWindow* target = c.window ? Target(c.window) : nullptr;
        // The pile holds 9 and the answer is 3, so an x3 in the log comes from the input and not
        // from the item's count.
        CItemIcon* icon = Icon(kPotion, c.location, 9);
        auto* input = m_driver.Add(new CNumberInputWindow);
        icon->SetNumberInput(input);
        // The manager also remembers which item is asking. Both links, this one and the icon's own
        // pointer, have to be cleared when the question ends.
        g_pItemTableMgr->SetCurrentItem(ITEM_CURRENT_NUMBER_INPUT, icon);
        // The first Update finds the question unanswered. The icon keeps waiting if the target
        // window exists, or if it needs none as for the ground; otherwise it gives up here.
        icon->Update();
        if (c.end == Case::kNoWindow) {
            EXPECT_EQ(icon->GetState(), c.after) << "nothing to ask for";
            EXPECT_FALSE(input->IsDrawOn());
        } else {
            EXPECT_EQ(icon->GetState(), c.location) << "waits while it asks";
        }
        if (c.end == Case::kConfirm) {
            // The input is made active and given its number before Return, which confirms the
            // number it holds at that moment.
            input->SetActive(true, false);
            input->SetNumber(3, false);
            input->OnKeyDown(plat::VK_RETURN, nullptr);
        } else if (c.end == Case::kHide) {
            input->Hide();
        } else if (c.end == Case::kDelete) {
            // The input is destroyed while the icon still waits for it, and must not be used by
            // this test afterwards.
            m_driver.Mgr().RemoveWindow(input);
        }
        // The icon acts on the outcome in its own Update, not inside the key press or the hiding.
        // With no target window this is a second pass over a finished question and must change
        // nothing.
        icon->Update();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(icon->GetState(), c.after);
        EXPECT_EQ(icon->GetNumberInput(), nullptr);
        EXPECT_EQ(g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT), nullptr);
        // A closed input stays registered until the next frame, so the search for leftovers has to
        // come after it.
        m_driver.Frame();  // the closed input goes
        std::vector<CBaseWindow*> inputs;
        EXPECT_EQ(m_driver.Mgr().FindAllWindowsByName("NUMBER_EDIT_CONTROL", &inputs), 0);
        // Several cases use the same window name, and the one without a target needs it absent, so
        // no target may survive into the next round.
        if (target) m_driver.Mgr().RemoveWindow(target);
    }
}

// Covers both orders of destruction: a popup that dies before its icon, and an icon released while
// its popup is open.
TEST_F(ItemTest, AReleasedIconClosesItsPopupsAndForgetsDeletedOnes) {
    CItemIcon* icon = Icon(kFragile, ITEM_WAIT_CONFIRM_A);
    auto* box = m_driver.Add(new CMessageBox("sure?", true, true, false, 1));
    icon->SetConfirmBox(0, box);
    auto* input = m_driver.Add(new CNumberInputWindow);
    icon->SetNumberInput(input);
    m_driver.Mgr().RemoveWindow(input);  // gone before the icon
    // Without this the icon would keep a pointer to a deleted window and use it in Release.
    EXPECT_EQ(icon->GetNumberInput(), nullptr);
    // Release ends the icon's use but not its memory; the fixture still deletes the object.
    icon->Release();
    // Release only hides the box. It exists until the next frame, so it can still be asked here.
    EXPECT_FALSE(box->IsDrawOn());
    m_driver.Frame();
    // The box is gone by now, so the test passes its address for the lookup and no longer calls
    // into it.
    EXPECT_EQ(m_driver.Mgr().HasWindow(box), nullptr);
}

}  // namespace
