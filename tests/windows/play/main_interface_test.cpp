// The main interface ("Z5MAINWIN"): the side bar's slide, order and links,
// the shake and blink, the number panels, minimising, the saved settings and
// the gauges' arithmetic.
#include "windows/play/main_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/play/chat_fixture.h"
#include "ui/button.h"
#include "ui/window_layout.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace {

// These sizes carry the tests' layout numbers: nine side buttons and a bottom button give 9 * 36 +
// 14 = 338 pixels, and on the 800 pixel wide screen the bar starts at x = 764.
constexpr int32_t kSide = 36, kBottom = 14;

// The fixture builds a player, the panel windows and then the main window, in that order, because
// the frame run in MakeMain is where the side buttons find their windows. Tests act through the
// driver's mouse and frames, then read the window's state. A test that removes the main window
// must store the result of a new MakeMain in m_main before going on.
class MainInterfaceTest : public chattest::ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        // The nine panel windows are the test's own: the character makes none.
        ClearWindowClasses();
        // Each name is registered with a factory that returns null, so asking for the class by its
        // name gives no window and the only panels are the ones added below.
        for (const char* name : SIDE_BUTTON_WINDOWS)
            RegisterWindowClass(name, [] { return static_cast<CBaseWindow*>(nullptr); });
        InstallPlayWindowClasses();
        m_player = MakePlayer(1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null player or main window.
        ASSERT_TRUE(m_player);
        // The nine panel windows, each hidden.
        for (const char* name : SIDE_BUTTON_WINDOWS) {
            // Panels are added in the order of SIDE_BUTTON_WINDOWS, so m_panels[i] is the window
            // that button i links to by default. The width of 80 comes back in the placement check
            // of the style test.
            auto* window = m_driver.Add(new uitest::TestWindow(name, 0, 0, 80, 80));
            window->Hide();
            m_panels.push_back(window);
        }
        // This comes last: the panels must exist by the time the new window runs its first frame
        // and links them.
        m_main = MakeMain();
    }
    // The window with plain faces: side buttons 36 x 36, the bar's bottom
    // buttons 36 x 14, the rest 16 x 14.
    CMainInterface* MakeMain() {
        auto* main = m_driver.Add(new CMainInterface);
        // Faces are set before the first frame because the stacking is worked out from their
        // sizes; button i is expected at y = 36 * i.
        for (int i = 0; i < SIDE_BUTTON_COUNT; ++i) main->SideButton(i)->SetImage(kSide, kSide, "");
        main->HideButton()->SetImage(kSide, kBottom, "");
        main->ShowButton()->SetImage(kSide, kBottom, "");
        for (const char* name :
             {"STATUS_DISABLED", "STATUS_ENALED", "EA_DISABLED", "EA_ENABLED", "NUMBER_DISABLED",
              "NUMBER_ENABLED", "MAINWIN_MINIMIZE_BTN", "MAINWIN_RUN_BTN", "MAINWIN_WALK_BTN"})
            main->Control(name)->SetImage(16, 14, "");
        // One frame lets the window read the saved layout, link its buttons and place its
        // controls, so callers get it ready for use.
        m_driver.Frame();
        return main;
    }
    void ClickOn(CBaseWindow* control) {
        // A null control ends only this helper; the calling test records the failure and runs on.
        ASSERT_TRUE(control);
        // The rectangle is refreshed before it is read, so the click lands where the control
        // stands now, even if it has just moved.
        control->UpdateRect();
        const WindowRect& r = control->GetRect();
        m_driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The click takes effect while the frame runs, so a caller can check the result at once.
        m_driver.Frame();
    }
    // The names of the windows of the side buttons, in the bar's order.
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (int i = 0; i < SIDE_BUTTON_COUNT; ++i) {
            CBaseWindow* linked = m_main->SideButton(i)->GetLinkedWindow();
            // An unlinked button is written as "-", which keeps the list at one entry per button
            // and the positions comparable.
            out.push_back(linked ? linked->GetName() : "-");
        }
        return out;
    }
    static std::vector<std::string> DefaultOrder() {
        return {std::begin(SIDE_BUTTON_WINDOWS), std::end(SIDE_BUTTON_WINDOWS)};
    }

    CChar* m_player = nullptr;
    std::vector<uitest::TestWindow*> m_panels;
    CMainInterface* m_main = nullptr;
};

TEST_F(MainInterfaceTest, TheArrivalLinksTheNineButtonsByIdAndStacksThemOnTheRight) {
    EXPECT_TRUE(m_main->IsOrderRead());
    EXPECT_EQ(Order(), DefaultOrder());
    EXPECT_EQ(m_main->GetX(), 3);
    EXPECT_EQ(m_main->GetY(), 2);
    for (int i = 0; i < SIDE_BUTTON_COUNT; ++i) {
        // 800 - 36 = 764 for each button, and the y values run from 0 to 36 * 8 = 288.
        EXPECT_EQ(m_main->SideButton(i)->GetX(), 800 - kSide);
        EXPECT_EQ(m_main->SideButton(i)->GetY(), kSide * i);
    }
    // The hide button sits right under the ninth side button, at y = 324, and its 14 pixels bring
    // the total height to 338.
    EXPECT_EQ(m_main->HideButton()->GetY(), kSide * 9);
    EXPECT_EQ(m_main->TotalHeight(), kSide * 9 + kBottom);
    // A new window set makes the window read the layout again.
    m_main->ResetPanelState();
    EXPECT_FALSE(m_main->IsOrderRead());
    m_driver.Frame();
    EXPECT_TRUE(m_main->IsOrderRead());
}

TEST_F(MainInterfaceTest, EveryFramePutsEachControlBackInItsOwnPlace) {
    struct Place {
        const char* name;
        int32_t x, y;
    };
    // The two buttons of a pair, such as run and walk, share one place because they stand for the
    // two states of one switch.
    const Place places[] = {
        {"STATUS_DISABLED", 66, 109},   {"STATUS_ENALED", 66, 109},   {"EA_DISABLED", 85, 103},
        {"EA_ENABLED", 85, 103},        {"NUMBER_DISABLED", 100, 91}, {"NUMBER_ENABLED", 100, 91},
        {"MAINWIN_MINIMIZE_BTN", 0, 0}, {"MAINWIN_RUN_BTN", 92, 73},  {"MAINWIN_WALK_BTN", 92, 73},
    };
    // Each control is moved to a spot that is no control's own place, so a right position
    // afterwards can only come from the frame.
    for (const Place& place : places) m_main->Control(place.name)->SetPosition(400, 300);
    m_driver.Frame();
    for (const Place& place : places) {
        EXPECT_EQ(m_main->Control(place.name)->GetX(), place.x) << place.name;
        EXPECT_EQ(m_main->Control(place.name)->GetY(), place.y) << place.name;
    }
    // Made again, the window places the controls it made then.
    m_main->Create();
    // Create makes new controls, so they need faces again, and the pointers must be looked up by
    // name again rather than kept from before.
    for (const Place& place : places) m_main->Control(place.name)->SetImage(16, 14, "");
    for (const Place& place : places) m_main->Control(place.name)->SetPosition(400, 300);
    m_driver.Frame();
    for (const Place& place : places) {
        EXPECT_EQ(m_main->Control(place.name)->GetX(), place.x) << place.name;
        EXPECT_EQ(m_main->Control(place.name)->GetY(), place.y) << place.name;
    }
}

TEST_F(MainInterfaceTest, TheSideBarSlidesOutAndBackByItsButtons) {
    // The list collects the state at each stage: 0 shown, 2 sliding out, 3 hidden, 1 sliding in,
    // then 0 again.
    std::vector<int32_t> states = {m_main->SlideState()};
    ClickOn(m_main->HideButton());
    states.push_back(m_main->SlideState());
    // The buttons show without taking clicks while the bar goes.
    EXPECT_TRUE(m_main->SideButton(0)->IsDrawOn());
    EXPECT_FALSE(m_main->SideButton(0)->IsInputOn());
    // The loop stops after 20 frames, so a slide that never ends fails the checks below instead of
    // hanging the test.
    for (int frame = 0; frame < 20 && m_main->SlideState() == SIDE_BAR_SLIDING_OUT; ++frame) m_driver.Frame();
    states.push_back(m_main->SlideState());
    // Fully out, the bar is shifted up by its whole height, here -338.
    EXPECT_EQ(m_main->SlideOffset(), -m_main->TotalHeight());
    EXPECT_TRUE(m_main->ShowButton()->IsDrawOn());
    EXPECT_FALSE(m_main->HideButton()->IsDrawOn());
    // Hidden, an item flies to the show button.
    int32_t x = 0, y = 0;
    EXPECT_TRUE(m_main->GetInventoryButtonPosition(&x, &y));
    EXPECT_EQ(x, m_main->ShowButton()->GetX());
    EXPECT_EQ(y, m_main->ShowButton()->GetY());
    // The show button stands above the screen's top: its picture hangs
    // below its point (the demo's art), a plain face reaches the top row.
    EXPECT_EQ(m_main->ShowButton()->GetY(), -kBottom);
    // ClickOn would aim at the button's middle, about y = -7 and off the screen, so the click is
    // given by hand on row 0.
    m_driver.Click(0, m_main->ShowButton()->GetX() + 10, 0);
    m_driver.Frame();
    states.push_back(m_main->SlideState());
    for (int frame = 0; frame < 20 && m_main->SlideState() == SIDE_BAR_SLIDING_IN; ++frame) m_driver.Frame();
    states.push_back(m_main->SlideState());
    EXPECT_EQ(states, (std::vector<int32_t>{0, 2, 3, 1, 0}));
    EXPECT_EQ(m_main->SlideOffset(), 0);
    EXPECT_TRUE(m_main->SideButton(0)->IsInputOn());
    EXPECT_FALSE(m_main->ShowButton()->IsDrawOn());
    // Shown, it flies to the inventory's button.
    EXPECT_TRUE(m_main->GetInventoryButtonPosition(&x, &y));
    EXPECT_EQ(y, kSide * SIDE_INVENTORY_ID);
}

TEST_F(MainInterfaceTest, DraggingAButtonReordersTheBarAndTheOrderIsKept) {
    CButton* skills = m_main->SideButton(4);
    const int32_t x = skills->GetX() + 10, y = skills->GetY() + 10;
    m_driver.Press(0, x, y);
    m_driver.Frame();
    // The drag starts at y = 4 * 36 + 10 = 154 and goes up 10 pixels a frame to 4, crossing each
    // button above in turn. The release is at the same 4, so it adds no movement.
    for (int32_t to = y; to >= 0; to -= 10) {
        m_driver.MoveTo(x, to);
        m_driver.Frame();
    }
    m_driver.Release(0, x, 4);
    m_driver.Frame();
    // The dragged button takes the first slot and the four it passed each move down one; the slots
    // from TEAM_WINDOW on stay as they were.
    EXPECT_EQ(Order(), (std::vector<std::string>{"SKILL_WINDOW", "CharInfoWindow", "ItemEquipWindow",
                                                 "COMBO_WINDOW", "ItemInventoryWindow", "TEAM_WINDOW",
                                                 "Z5_OPTION_WINDOW", "Club_BaseWindow", "EventLogWindow"}));
    // On release the button snaps to its slot at y = 0 instead of staying where the mouse left it.
    EXPECT_EQ(skills->GetY(), 0);
    // Saved and read back by the next window.
    CLayoutWriter writer;
    m_main->SaveSettings(&writer);
    ASSERT_TRUE(writer.Commit(LAYOUT_FILE_NAME));
    // The old window goes first, so the order checked next comes from the committed file and not
    // from a window still in memory.
    m_driver.Mgr().RemoveWindow(m_main);
    m_main = MakeMain();
    EXPECT_EQ(Order()[0], "SKILL_WINDOW");
    EXPECT_EQ(Order()[4], "ItemInventoryWindow");
}

TEST_F(MainInterfaceTest, SavedOrdersNamingNoWindowChangeNothing) {
    CLayoutWriter writer;
    // The first entry has nothing after its prefix and the second names a window that does not
    // exist; both slots keep their default.
    writer.WriteLine(MAIN_INTERFACE_NAME, "SIDEBTN_SORT_0", "SBN_");
    writer.WriteLine(MAIN_INTERFACE_NAME, "SIDEBTN_SORT_1", "SBN_NoSuchWindow");
    writer.WriteLine(MAIN_INTERFACE_NAME, "SIDEBTN_SORT_2", "SBN_EventLogWindow");
    ASSERT_TRUE(writer.Commit(LAYOUT_FILE_NAME));
    m_driver.Mgr().RemoveWindow(m_main);
    m_main = MakeMain();
    std::vector<std::string> expected = DefaultOrder();
    // A saved order swaps rather than inserts: EventLogWindow moves from slot 8 to slot 2, and the
    // window that was in slot 2 goes to slot 8. The buttons between them do not shift, unlike in a
    // drag.
    std::swap(expected[2], expected[8]);
    EXPECT_EQ(Order(), expected);
}

TEST_F(MainInterfaceTest, LinkingTwiceChangesNothingAndUnlinkingFreesTheButton) {
    CBaseWindow* team = m_panels[5];
    m_main->LinkSideButton(true, team);
    EXPECT_EQ(Order(), DefaultOrder());
    m_main->UnlinkWindow(team);
    // Unlinking leaves a gap in slot 5 and the later buttons do not close up, so linking the
    // window again puts it back in the same slot.
    EXPECT_EQ(Order()[5], "-");
    EXPECT_FALSE(team->IsInputOn());
    m_main->LinkSideButton(true, team);
    m_main->LinkSideButton(true, team);
    EXPECT_EQ(Order(), DefaultOrder());
    EXPECT_TRUE(team->IsInputOn());
}

TEST_F(MainInterfaceTest, TheStyleSetsTheWindowsModes) {
    // The option is read when the window sets itself up again, so it is set before the reset and
    // the frame. The value 1 gives style 4.
    g_options.SetByte(OPTION_SIDE_STYLE, 1);
    m_main->ResetPanelState();
    m_driver.Frame();
    EXPECT_EQ(m_main->GetStyle(), 4);
    for (CBaseWindow* panel : m_panels) EXPECT_EQ(panel->GetStateValue(), WINDOW_STATE_FREE);
    // Style 4: a click opens the window beside its button.
    ClickOn(m_main->SideButton(SIDE_INVENTORY_ID));
    EXPECT_TRUE(m_panels[SIDE_INVENTORY_ID]->IsDrawOn());
    // The panel opens to the left of the bar, touching it: 800 - 36 - 80 = 684.
    EXPECT_EQ(m_panels[SIDE_INVENTORY_ID]->GetX(), 800 - kSide - 80);
    m_main->SetStyle(2);
    for (CBaseWindow* panel : m_panels) EXPECT_EQ(panel->GetStateValue(), WINDOW_STATE_DOCKED);
    // Style 2: a still click opens a panel window free.
    m_panels[0]->Hide();
    ClickOn(m_main->SideButton(0));
    // SetStyle(2) had just docked this panel, so the free state here comes from the click.
    EXPECT_EQ(m_panels[0]->GetStateValue(), WINDOW_STATE_FREE);
    EXPECT_TRUE(m_panels[0]->IsDrawOn());
    EXPECT_FALSE(m_main->IsMainPanelWindow(m_main));
}

TEST_F(MainInterfaceTest, TheShakeHalvesEverySecondStepAndTheBlinkLastsUntilStopped) {
    m_main->ShakeItemButton();
    CButton* bag = m_main->SideButton(SIDE_INVENTORY_ID);
    // The resting y is read before any frame has run, while the shake has not yet moved the
    // button.
    const int32_t rest = bag->GetY();
    std::vector<float> amplitudes;
    std::vector<int32_t> offsets;
    m_driver.SetFrameTime(40);
    for (int frame = 0; frame < 9; ++frame) {
        // The amplitude is read before the frame and the offset after it, so entry i of both lists
        // belongs to the same step.
        amplitudes.push_back(m_main->ShakeAmplitude());
        m_driver.Frame();
        offsets.push_back(bag->GetY() - rest);
    }
    EXPECT_EQ(amplitudes, (std::vector<float>{10.0f, 10.0f, 5.0f, 5.0f, 2.5f, 2.5f, 1.25f, 1.25f, 0.625f}));
    // The direction flips with each step and the fraction is dropped: 2.5 moves the button by 2,
    // 1.25 by 1 and 0.625 by 0, which brings it back to rest.
    EXPECT_EQ(offsets, (std::vector<int32_t>{10, -10, 5, -5, 2, -2, 1, -1, 0}));
    // At 70 ms a frame the blink changes its phase on each frame.
    m_driver.SetFrameTime(70);
    m_main->StartBlink();
    std::vector<int32_t> phases;
    for (int frame = 0; frame < 4; ++frame) {
        m_driver.Frame();
        phases.push_back(m_main->BlinkPhase());
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{1, 0, 1, 0}));
    m_main->StopBlink();
    m_driver.Frame(3);
    EXPECT_EQ(m_main->BlinkPhase(), 1);
    EXPECT_EQ(m_main->BlinkAmplitude(), 0.0f);
}

TEST_F(MainInterfaceTest, PanelsMinimiseAndWalkAndRun) {
    EXPECT_EQ(m_main->ShownPanel(), 0);
    // Clicking a panel's DISABLED button selects that panel and puts its ENABLED button in its
    // place; the other panels keep their DISABLED button.
    ClickOn(m_main->Control("NUMBER_DISABLED"));
    EXPECT_EQ(m_main->ShownPanel(), 2);
    EXPECT_TRUE(m_main->Control("NUMBER_ENABLED")->IsDrawOn());
    EXPECT_FALSE(m_main->Control("NUMBER_DISABLED")->IsDrawOn());
    EXPECT_TRUE(m_main->Control("STATUS_DISABLED")->IsDrawOn());
    ClickOn(m_main->Control("MAINWIN_MINIMIZE_BTN"));
    EXPECT_TRUE(m_main->IsMinimized());
    EXPECT_STREQ(m_main->Control("MAINWIN_MINIMIZE_BTN")->GetToolTip(), "14/4");
    // Minimising hides these controls but does not forget the chosen panel, so NUMBER_ENABLED is
    // back once the window is restored.
    for (const char* name : {"STATUS_DISABLED", "NUMBER_ENABLED", "MAINWIN_WALK_BTN", "MAINWIN_RUN_BTN"})
        EXPECT_FALSE(m_main->Control(name)->IsDrawOn()) << name;
    ClickOn(m_main->Control("MAINWIN_MINIMIZE_BTN"));
    EXPECT_FALSE(m_main->IsMinimized());
    EXPECT_TRUE(m_main->Control("NUMBER_ENABLED")->IsDrawOn());
    // With a server either button switches between walking and running;
    // the buttons follow.
    CCharData* data = m_player->GetData();
    const uint8_t before = data->m_runFlag;
    // The button on show matches the present state, run for a set flag and walk for a clear one,
    // so the test works from either start.
    CButton* shown = m_main->Control(before ? "MAINWIN_RUN_BTN" : "MAINWIN_WALK_BTN");
    ClickOn(shown);
    m_main->Draw();
    EXPECT_NE(data->m_runFlag, before);
    EXPECT_FALSE(shown->IsDrawOn());
    ClickOn(m_main->Control(data->m_runFlag ? "MAINWIN_RUN_BTN" : "MAINWIN_WALK_BTN"));
    m_main->Draw();
    EXPECT_EQ(data->m_runFlag, before);
    // Without one, walk walks and run runs.
    g_config.m_useServer = false;
    // This is the button for the state the player is already in. With a server the same click
    // would switch; here the flag stays as it was.
    ClickOn(m_main->Control(before ? "MAINWIN_RUN_BTN" : "MAINWIN_WALK_BTN"));
    EXPECT_EQ(data->m_runFlag, before);
}

TEST_F(MainInterfaceTest, SettingsRoundTripAndTheOptionMinimises) {
    ClickOn(m_main->Control("EA_DISABLED"));
    ClickOn(m_main->HideButton());
    // Twenty frames let the slide finish, so the bar is saved as hidden and not in the middle of
    // its way.
    m_driver.Frame(20);
    CLayoutWriter writer;
    m_main->SaveSettings(&writer);
    ASSERT_TRUE(writer.Commit(LAYOUT_FILE_NAME));
    // The option changes after the save and before the new window is made, so the minimised state
    // comes from the option, while the panel and the hidden bar come from the file.
    g_options.SetByte(OPTION_PANEL_SHOWN, 0);
    m_driver.Mgr().RemoveWindow(m_main);
    m_main = MakeMain();
    EXPECT_EQ(m_main->ShownPanel(), 1);
    EXPECT_EQ(m_main->SlideState(), SIDE_BAR_HIDDEN);
    // The restored bar starts at its full offset and does not slide out again.
    EXPECT_EQ(m_main->SlideOffset(), -m_main->TotalHeight());
    EXPECT_TRUE(m_main->IsMinimized());
}

TEST_F(MainInterfaceTest, TheChosenSkillsIconAndTheServerIsTold) {
    // Skill 1 shows the characters' animation; skill 2 is one that never shows.
    qmtest::TableBuilder skills(3, 13);
    skills.U8(6).Ref(12);
    // Rows 1 and 2 get the same animation and differ only in column 6, so the value 1 there is
    // what keeps skill 2 from showing.
    skills.Set(12, 1, {chartest::kCharAni, 0, 2}).Set(6, 2, 1).Set(12, 2, {chartest::kCharAni, 0, 2});
    m_db.Write(SKILL_TABLE_FILE, skills);
    for (int file : {13, 31}) m_db.Write(file, qmtest::TableBuilder(0, 1));
    CSkillTableMgr table;
    g_pSkillTableMgr = &table;
    // What was sent during the setup is taken out here, so the checks below see only what choosing
    // a skill sends.
    Sent();
    m_main->SetSkillIcon(2);
    // A skill that never shows sets no icon and sends nothing, so the server is told only about a
    // choice that took effect.
    EXPECT_EQ(m_main->SkillIcon(), nullptr);
    EXPECT_TRUE(Sent().empty());
    m_main->SetSkillIcon(1);
    ASSERT_NE(m_main->SkillIcon(), nullptr);
    const uint32_t id = SKILL_ID_BASE + 1;
    // The last four bytes are the skill's id, the table row plus SKILL_ID_BASE, with the highest
    // byte first.
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{
                          {6, 1, 16, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)}}));
    // The global points at a local object, so it is cleared before that object is destroyed.
    g_pSkillTableMgr = nullptr;
}

// The server takes skills away (message 33: attack flag, flag byte): another
// one leaves the chosen skill's icon; the chosen one takes its icon along.
TEST_F(MainInterfaceTest, TheChosenSkillTakenAwayTakesItsIconAlong) {
    qmtest::TableBuilder skills(3, 13);
    skills.U8(6).Ref(12);
    skills.Set(12, 0, {chartest::kCharAni, 0, 2}).Set(12, 1, {chartest::kCharAni, 0, 2});
    m_db.Write(SKILL_TABLE_FILE, skills);
    for (int file : {13, 31}) m_db.Write(file, qmtest::TableBuilder(0, 1));
    CSkillTableMgr table;
    g_pSkillTableMgr = &table;
    CCharData* data = m_player->GetData();
    // The last argument is the flag byte by which the server's message finds the skill: 7 belongs
    // to row 0 and 8 to row 1, the chosen one.
    data->AddOrUpdateSkill(SKILL_ID_BASE + 0, 1, 1, 7);
    data->AddOrUpdateSkill(SKILL_ID_BASE + 1, 1, 1, 8);
    m_main->SetSkillIcon(1);
    data->SelectSkill(1, 1);
    Sent();
    auto takeAway = [&](uint8_t flag) {
        auto remove = std::make_unique<CSkillRemoveMsg>();
        remove->Set(0, flag);
        ASSERT_TRUE(g_pCharMgr->PostRecord(std::move(remove), 0));
        // The queue is worked off here, so the removal is complete when the lambda returns.
        g_pCharMgr->ProcessQueue();
    };
    // Flag 7 takes away the skill in row 0, while the icon belongs to row 1 and stays.
    takeAway(7);
    EXPECT_NE(m_main->SkillIcon(), nullptr);
    takeAway(8);
    EXPECT_EQ(m_main->SkillIcon(), nullptr);
    EXPECT_TRUE(Sent().empty()) << "the server knows";
    g_pSkillTableMgr = nullptr;
}

TEST_F(MainInterfaceTest, AnItemComingInFromTheFieldShakesTheBag) {
    m_main->RefreshFieldItems();
    // The amplitude is the same starting 10 that ShakeItemButton gives. The window's own x does
    // not change, as only the bag's button shakes.
    EXPECT_EQ(m_main->ShakeAmplitude(), 10.0f);
    EXPECT_EQ(m_main->GetX(), MAIN_INTERFACE_X);
}

TEST(MainGaugeTest, PoolPipsNeverDivideByZeroOrOverflow) {
    struct Case {
        uint32_t current, maximum;
        int32_t pips;
    };
    // The result is ten times the fill, rounded down: 99 of 100 gives 9. Anything above zero shows
    // at least one pip, so 1 of 100 gives 1, and 500 of 100 stops at 10. A maximum of 0 gives 0.
    // The last two rows would overflow if the product by ten were kept in 32 bits.
    const Case cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 100, 0},
        {1, 100, 1},
        {50, 100, 5},
        {99, 100, 9},
        {100, 100, 10},
        {500, 100, 10},
        {0xFFFFFFFF, 0xFFFFFFFF, 10},
        {0x80000000, 0xFFFFFFFF, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PoolPips(c.current, c.maximum), c.pips) << c.current << "/" << c.maximum;
}

TEST(MainGaugeTest, RingsFillHoldAndDrain) {
    struct Case {
        const char* what;
        RingGauge ring;
        uint32_t now;
        int32_t pips;
        bool drainingAfter;
    };
    // The flags are filling, full and draining; the pairs hold the periods and start times for
    // filling and draining. Filling gives 5 * 500 / 1000 = 2, rounded down. Draining counts down
    // from six and shows at most five: after 400 of 1000 it is 6 - 2 = 4. After 1100 it is 6 - 6 =
    // 0 and still draining; after 1200 it is 6 - 7, below zero, so the ring shows 0 and the
    // draining flag is cleared.
    const Case cases[] = {
        {"nothing", {}, 1000, 0, false},
        {"filling halfway", {{1, 0, 0}, {1000, 0}, {500, 0}}, 1000, 2, false},
        {"filling without a period", {{1, 0, 0}, {0, 0}, {0, 0}}, 1000, 5, false},
        {"filled past its period", {{1, 0, 0}, {100, 0}, {0, 0}}, 1000, 5, false},
        {"full", {{0, 1, 0}, {0, 0}, {0, 0}}, 1000, 5, false},
        {"draining from six", {{0, 0, 1}, {0, 1000}, {0, 1000}}, 1000, 5, true},
        {"draining halfway", {{0, 0, 1}, {0, 1000}, {0, 500}}, 1000, 3, true},
        {"draining, less than a pip left", {{0, 0, 1}, {0, 1000}, {0, 0}}, 1100, 0, true},
        {"drained", {{0, 0, 1}, {0, 1000}, {0, 0}}, 1200, 0, false},
        {"draining without a period", {{0, 0, 1}, {0, 0}, {0, 0}}, 1000, 0, false},
        {"draining overrides filling", {{1, 1, 1}, {0, 1000}, {0, 600}}, 1000, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // RingPips can clear the draining flag in the ring it is given, so it works on a copy and
        // the table stays constant.
        RingGauge ring = c.ring;
        EXPECT_EQ(RingPips(ring, c.now), c.pips);
        EXPECT_EQ(ring.flags[2] != 0, c.drainingAfter);
    }
}

}  // namespace
