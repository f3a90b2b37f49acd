#include "ui/base_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display_settings.h"
#include "platform/keyboard.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "ui/window_mgr.h"

using uitest::Log;
using uitest::TestWindow;

namespace {

TEST(BaseWindowTest, StartsWithTheValuesOfCreate) {
    CBaseWindow w;
    EXPECT_EQ(w.GetControlType(), CONTROL_WINDOW);
    EXPECT_EQ(w.GetStateValue(), WINDOW_STATE_FREE);
    EXPECT_EQ(w.GetLayer(), 5);
    EXPECT_EQ(w.GetPressedButton(), -1);
    EXPECT_EQ(w.GetToolTipParam(), WINDOW_TOOLTIP_PARAM);
    EXPECT_TRUE(w.AcceptsMouse());
    EXPECT_EQ(w.m_doubleClickAsClick, 1);
    EXPECT_TRUE(w.IsDrawOn() && w.IsUpdateOn() && w.IsInputOn());
    EXPECT_EQ(w.Children()->Count(), 0);
    w.SetStateValue(WINDOW_STATE_DETACHED);
    EXPECT_EQ(w.GetStateValue(), WINDOW_STATE_DETACHED);
}

// A double-click on a window with the default flag is a second press: down, up
// and the click a control acting per press steps on;
// with the flag clear it is a double-click.
TEST(BaseWindowTest, DoubleClickAsPressAndRelease) {
    struct Case {
        uint8_t asClick;
        Log expected;
        uint8_t doubleClicked;
    } cases[] = {
        {1, {"W:down 0", "W:up 0", "W:click 0", "W:down 0", "W:up 0", "W:click 0"}, 0},
        {0, {"W:down 0", "W:up 0", "W:click 0", "W:dblclick 0"}, 1},
    };
    for (const Case& c : cases) {
        qmtest::WindowDriver driver;
        Log log;
        auto* w = driver.Add(new TestWindow("W", 0, 0, 100, 100, &log));
        w->m_doubleClickAsClick = c.asClick;
        driver.DoubleClick(0, 20, 20);
        driver.Frame();
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(w->m_doubleClicked[0], c.doubleClicked);
        EXPECT_EQ(w->m_clicked[0], 1);
        EXPECT_EQ(w->m_pressed[0], 1);
    }
}

TEST(BaseWindowTest, AConsumedEventIsNotSeenBelow) {
    qmtest::WindowDriver driver;
    Log log;
    driver.Add(new TestWindow("LOW", 0, 0, 100, 100, &log));
    auto* high = driver.Add(new TestWindow("HIGH", 50, 50, 100, 100, &log));
    high->m_consumeKey = 'A';
    driver.Click(0, 60, 60);  // where both are
    driver.Key(30, 'A');
    driver.Key(48, 'B');
    driver.Frame();
    // The press and the click stop at the top window, the release (never
    // consumed) and the key it leaves go on down.
    EXPECT_EQ(log, (Log{"HIGH:down 0", "HIGH:up 0", "HIGH:click 0", "HIGH:key 65", "HIGH:key 66", "LOW:up 0",
                        "LOW:key 66"}));
}

TEST(BaseWindowTest, OneActiveWindowAfterAClick) {
    qmtest::WindowDriver driver;
    auto* a = driver.Add(new TestWindow("A", 0, 0));
    auto* b = driver.Add(new TestWindow("B", 200, 0));
    auto* c = driver.Add(new TestWindow("C", 400, 0));
    c->SetActive(true, false);
    b->SetAcceptsMouse(false);
    for (auto [x, expected] : {std::pair<int32_t, CBaseWindow*>{20, a}, {420, c}, {220, nullptr}}) {
        driver.Click(0, x, 20);
        driver.Frame();
        SCOPED_TRACE(x);
        for (CBaseWindow* w :
             {static_cast<CBaseWindow*>(a), static_cast<CBaseWindow*>(b), static_cast<CBaseWindow*>(c)})
            EXPECT_EQ(w->IsActiveFlag(), w == expected) << w->GetName();
    }
    EXPECT_EQ(driver.Mgr().TopLevelWindows().back(), c);  // the last one activated is on top
}

// A control that forwards its input: its parent's handler sees each event
// first, with the control named, and passes it on.
TEST(BaseWindowTest, ForwardedEventsReachTheParentFirst) {
    qmtest::WindowDriver driver;
    Log log;
    auto* parent = driver.Add(new TestWindow("PARENT", 0, 0, 200, 200, &log));
    auto* control = new TestWindow("CONTROL", 10, 10, 50, 20, &log);
    control->m_forwardToParent = 1;
    parent->AddChild(control);
    driver.Press(0, 20, 15);
    driver.Wheel(20, 15, -1);
    driver.Frame();
    // The wheel is not consumed, so the parent then sees it for itself.
    EXPECT_EQ(log, (Log{"PARENT:down 0 [CONTROL]", "CONTROL:down 0", "PARENT:wheel -1 [CONTROL]",
                        "CONTROL:wheel -1", "PARENT:wheel -1"}));
    EXPECT_EQ(control->m_pressed[0], 1);
    EXPECT_EQ(parent->m_pressed[0], 0);
    EXPECT_TRUE(parent->IsActive());
}

// A control that takes its window away at once, from a handler or from its
// own update or drawing (a scene change closing the message boxes, say): the
// window's phase ends there, and the windows below go on.
TEST(BaseWindowTest, AControlThatRemovesItsWindowEndsThatWindowsPhase) {
    enum class When { kPress, kUpdate, kDraw };
    struct Remover : TestWindow {
        explicit Remover(When when) : TestWindow("REMOVER", 10, 10, 50, 50), m_when(when) {}
        bool OnMouseDown(int32_t b, int32_t x, int32_t y, CBaseWindow* c) override {
            if (m_when != When::kPress) return TestWindow::OnMouseDown(b, x, y, c);
            g_pWindowMgr->RemoveWindow(GetParent());  // this control goes with it
            return true;
        }
        bool Update() override {
            if (m_when != When::kUpdate) return TestWindow::Update();
            g_pWindowMgr->RemoveWindow(GetParent());
            return true;
        }
        bool Draw() override {
            if (m_when != When::kDraw) return TestWindow::Draw();
            g_pWindowMgr->RemoveWindow(GetParent());
            return true;
        }
        When m_when;
    };
    for (When when : {When::kPress, When::kUpdate, When::kDraw}) {
        SCOPED_TRACE(int(when));
        qmtest::WindowDriver driver;
        driver.UseCursor();
        driver.DrawFrames(true);
        Log log;
        driver.Add(new TestWindow("BELOW", 0, 0, 200, 200, &log));
        auto* window = driver.Add(new TestWindow("WINDOW", 0, 0, 200, 200));
        window->AddChild(new Remover(when));
        CWeakRef ref(window);
        if (when == When::kPress) driver.Press(0, 20, 20);
        driver.Frame();
        EXPECT_FALSE(ref);
        EXPECT_EQ(driver.Mgr().ChildCount(), 1);
        // The press the control left goes on to the window below.
        EXPECT_EQ(log, when == When::kPress ? Log{"BELOW:down 0"} : Log{});
        driver.Frame();
    }
}

// A window takes a window of its own list away through the window manager at
// once, from its own handler in one of the walks: itself, the one the walk
// reaches after it, or the one it reached before. The walk goes on over the
// others and never reaches the one taken after it went; the next frame's walks
// see the list without it. The same for the controls of a window and for the
// manager's own windows.
TEST(BaseWindowTest, AWindowTakenAwayFromItsOwnHandlerDuringAWalkIsNotReachedAgain) {
    enum class Phase { kNone, kInput, kUpdate, kDraw };
    enum class Whom { kItself, kNext, kBefore };
    struct Walker : TestWindow {
        Walker(const char* name, int32_t x, Log* walks) : TestWindow(name, x, 0, 50, 50), m_walks(walks) {}
        bool ProcessInput() override {
            Note("input");
            return TestWindow::ProcessInput();
        }
        bool OnMouseDown(int32_t b, int32_t x, int32_t y, CBaseWindow* c) override {
            return Act(Phase::kInput) || TestWindow::OnMouseDown(b, x, y, c);
        }
        bool Update() override {
            Note("update");
            return Act(Phase::kUpdate) || TestWindow::Update();
        }
        bool Draw() override {
            Note("draw");
            return Act(Phase::kDraw) || TestWindow::Draw();
        }
        void Note(const char* phase) { m_walks->push_back(std::string(GetName()) + ":" + phase); }
        // True when this window went with it (nothing of it may be touched).
        bool Act(Phase phase) {
            if (phase != m_acts) return false;
            m_acts = Phase::kNone;
            CWeakRef self(this);
            EXPECT_TRUE(g_pWindowMgr->RemoveWindow(m_victim));
            return !self;
        }
        Log* m_walks;
        Phase m_acts = Phase::kNone;
        CBaseWindow* m_victim = nullptr;
    };
    const char* const kPhaseNames[] = {"", "input", "update", "draw"};
    for (bool controls : {true, false})
        for (Phase phase : {Phase::kInput, Phase::kUpdate, Phase::kDraw})
            for (Whom whom : {Whom::kItself, Whom::kNext, Whom::kBefore}) {
                SCOPED_TRACE(testing::Message() << (controls ? "controls" : "windows") << ", "
                                                << kPhaseNames[int(phase)] << ", whom " << int(whom));
                qmtest::WindowDriver driver;
                driver.DrawFrames(true);
                Log walks;
                TestWindow* parent =
                    controls ? driver.Add(new TestWindow("PARENT", 0, 0, 200, 100)) : nullptr;
                Walker* w[3];
                const char* const names[3] = {"A", "B", "C"};
                for (int i = 0; i < 3; ++i) {
                    w[i] = new Walker(names[i], 60 * i, &walks);
                    if (controls) {
                        // A control the manager knows, drawn and walked by its window.
                        w[i]->SetControlType(CONTROL_STATIC_TEXT);
                        driver.Mgr().AddChildBack(w[i]);
                        parent->AddChild(w[i]);
                    } else {
                        driver.Add(w[i]);
                    }
                }
                // Input walks the last added first; update and drawing the first.
                const std::vector<Walker*> order = phase == Phase::kInput
                                                       ? std::vector<Walker*>{w[2], w[1], w[0]}
                                                       : std::vector<Walker*>{w[0], w[1], w[2]};
                Walker* victim = whom == Whom::kItself ? w[1] : whom == Whom::kNext ? order[2] : order[0];
                driver.MoveTo(80, 20);
                driver.Frame();
                w[1]->m_acts = phase;
                w[1]->m_victim = victim;
                const std::string victimName = victim->GetName();
                Log orderNames;
                for (Walker* x : order) orderNames.push_back(x->GetName());
                CWeakRef victimRef(victim);
                if (phase == Phase::kInput) driver.Press(0, 80, 20);
                walks.clear();
                driver.Frame();
                EXPECT_FALSE(victimRef);
                const auto walked = [&](const char* name) {
                    Log out;
                    for (const std::string& line : walks)
                        if (line.ends_with(std::string(":") + name))
                            out.push_back(line.substr(0, line.find(':')));
                    return out;
                };
                Log expected;
                for (const std::string& name : orderNames)
                    if (!(whom == Whom::kNext && name == victimName)) expected.push_back(name);
                EXPECT_EQ(walked(kPhaseNames[int(phase)]), expected);
                // The next frame walks the two left, each once in every phase.
                walks.clear();
                driver.Frame();
                for (const char* name : {"input", "update", "draw"}) {
                    Log left = walked(name);
                    std::sort(left.begin(), left.end());
                    Log two;
                    for (const char* n : names)
                        if (n != victimName) two.push_back(n);
                    EXPECT_EQ(left, two) << name;
                }
                if (controls)
                    EXPECT_EQ(parent->Children()->Count(), 2);
                else
                    EXPECT_EQ(driver.Mgr().TopLevelWindows().size(), 2u);
            }
}

// A control made again lets go of its window, as it lets go of its own
// controls: the window's list no longer holds it, and deleting it later (at
// once, or through the manager that knows it) leaves nothing behind for the
// window's walks and its end.
TEST(BaseWindowTest, AControlMadeAgainLeavesItsWindowsList) {
    for (bool throughManager : {false, true}) {
        SCOPED_TRACE(throughManager ? "through the manager" : "deleted");
        qmtest::WindowDriver driver;
        driver.DrawFrames(true);
        auto* parent = driver.Add(new TestWindow("PARENT", 0, 0, 200, 200));
        auto* kept = new TestWindow("KEPT", 100, 10, 50, 20);
        auto* control = new TestWindow("CONTROL", 10, 10, 50, 20);
        control->SetControlType(CONTROL_STATIC_TEXT);
        driver.Mgr().AddChildBack(control);
        parent->AddChild(control);
        parent->AddChild(kept);
        driver.Frame();
        control->Create();
        EXPECT_EQ(control->GetParent(), nullptr);
        EXPECT_EQ(parent->Children()->Count(), 1);
        EXPECT_EQ(*parent->Children()->begin(), kept);
        if (throughManager)
            EXPECT_TRUE(driver.Mgr().RemoveWindow(control));
        else
            delete control;
        const int draws = kept->m_draws;
        driver.Frame();
        EXPECT_EQ(kept->m_draws, draws + 1);
    }
}

TEST(BaseWindowTest, ChildrenTakeInputLastAddedFirst) {
    qmtest::WindowDriver driver;
    Log log;
    auto* parent = driver.Add(new TestWindow("PARENT", 0, 0, 200, 200, &log));
    parent->AddChild(new TestWindow("FIRST", 0, 0, 50, 50, &log));
    parent->AddChild(new TestWindow("SECOND", 0, 0, 50, 50, &log));
    driver.Press(0, 10, 10);
    driver.Frame();
    EXPECT_EQ(log, (Log{"SECOND:down 0"}));
}

// A window's walks over its children (input, update and drawing) copy the
// list again only when it has changed since the last copy: every change made
// between two frames reaches the next frame's walks, a list made anew that has
// seen as many changes as the old one included.
TEST(BaseWindowTest, EveryChangeOfTheChildrenReachesTheNextFramesWalks) {
    struct Scene {
        TestWindow* parent;
        Log* log;
        std::vector<TestWindow*> shown;                  // the children, as the walks should see them
        std::vector<std::unique_ptr<TestWindow>> loose;  // let go of by the parent
        TestWindow* Add(const char* name) {
            auto* child = new TestWindow(name, 0, 0, 50, 50, log);
            parent->AddChild(child);
            shown.push_back(child);
            return child;
        }
        void LetGo(TestWindow* child) {
            std::erase(shown, child);
            loose.emplace_back(child);
        }
    };
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        Log pressed;
    } cases[] = {
        {"nothing", [](Scene&) {}, {"SECOND:down 0"}},
        {"the last child let go",
         [](Scene& s) {
             TestWindow* second = s.shown.back();
             s.parent->RemoveChild(second);
             s.LetGo(second);
         },
         {"FIRST:down 0"}},
        {"the last child deleted",
         [](Scene& s) {
             TestWindow* second = s.shown.back();
             s.shown.pop_back();
             delete second;
         },
         {"FIRST:down 0"}},
        {"a child added", [](Scene& s) { s.Add("THIRD"); }, {"THIRD:down 0"}},
        {"the last child let go and another added",
         [](Scene& s) {
             TestWindow* second = s.shown.back();
             s.parent->RemoveChild(second);
             s.LetGo(second);
             s.Add("THIRD");
         },
         {"THIRD:down 0"}},
        {"the window made again with two new children",
         [](Scene& s) {
             s.parent->Create();
             s.parent->CreateNamed(WINDOW_DRAG_TYPE, "PARENT");
             s.parent->SetSize(200, 200);
             for (TestWindow* child : std::vector<TestWindow*>(s.shown)) s.LetGo(child);
             s.Add("NEW1");
             s.Add("NEW2");
         },
         {"NEW2:down 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qmtest::WindowDriver driver;
        driver.DrawFrames(true);
        Log log;
        Scene scene{driver.Add(new TestWindow("PARENT", 0, 0, 200, 200)), &log, {}, {}};
        scene.Add("FIRST");
        scene.Add("SECOND");
        driver.MoveTo(10, 10);
        driver.Frame();
        c.change(scene);
        std::vector<TestWindow*> all(scene.shown);
        for (const auto& child : scene.loose) all.push_back(child.get());
        std::vector<int> before;
        for (TestWindow* w : all) before.push_back(w->m_inputs + w->m_updates + w->m_draws);
        driver.Press(0, 10, 10);
        driver.Frame();
        EXPECT_EQ(log, c.pressed);
        for (size_t i = 0; i < all.size(); ++i) {
            const bool walked =
                std::find(scene.shown.begin(), scene.shown.end(), all[i]) != scene.shown.end();
            EXPECT_EQ(all[i]->m_inputs + all[i]->m_updates + all[i]->m_draws - before[i], walked ? 3 : 0)
                << all[i]->GetName();
        }
    }
}

// While the cursor holds the window being dragged, the window accepts every
// point, so the drag goes on when the mouse leaves it; a locked axis stays.
TEST(BaseWindowTest, DragWithALockedAxisGoesOnOutsideTheWindow) {
    struct Case {
        uint8_t lockVertical, lockHorizontal;
        int32_t x2, y2, x3, y3;
    } cases[] = {
        {1, 0, 190, 100, 250, 100},
        {0, 1, 100, 290, 100, 390},
        {0, 0, 190, 290, 250, 390},
    };
    for (const Case& c : cases) {
        qmtest::WindowDriver driver;
        driver.UseCursor();
        auto* w = driver.Add(new TestWindow("W", 100, 100, 50, 50));
        w->m_draggable = 1;
        w->m_lockVertical = c.lockVertical;
        w->m_lockHorizontal = c.lockHorizontal;
        driver.Press(0, 110, 110);
        driver.Frame();
        driver.MoveTo(200, 300);
        driver.Frame();
        EXPECT_EQ(driver.Cursor().GetHeldObject(), w);
        EXPECT_EQ(w->GetX(), c.x2);
        EXPECT_EQ(w->GetY(), c.y2);
        driver.MoveTo(260, 400);  // outside the window's rectangle
        driver.Frame();
        EXPECT_EQ(w->GetX(), c.x3);
        EXPECT_EQ(w->GetY(), c.y3);
        // The release ends the drag; moving on moves nothing.
        driver.Release(0, 260, 400);
        driver.MoveTo(300, 450);
        driver.Frame();
        EXPECT_EQ(driver.Cursor().m_drops, 1);
        EXPECT_EQ(w->GetX(), c.x3);
        EXPECT_EQ(w->GetY(), c.y3);
    }
}

// Once the button is up, the window the cursor still points at takes only
// its own points: a press elsewhere, held over a few frames, is not its
// press, and the mouse away from it is not over a window. The same for a
// window hidden while pressed (it never sees the release) and shown again.
TEST(BaseWindowTest, AWindowLetGoTakesOnlyItsOwnPoints) {
    enum class Case { kClicked, kDragged, kHiddenWhilePressed };
    for (Case c : {Case::kClicked, Case::kDragged, Case::kHiddenWhilePressed}) {
        SCOPED_TRACE(int(c));
        qmtest::WindowDriver driver;
        driver.UseCursor();
        auto* w = driver.Add(new TestWindow("W", 100, 100, 50, 50));
        w->m_draggable = 1;
        driver.Press(0, 110, 110);
        driver.Frame();
        if (c == Case::kDragged) {
            driver.MoveTo(130, 130);
            driver.Frame();
            ASSERT_EQ(driver.Cursor().GetHeldObject(), w);
        }
        if (c == Case::kHiddenWhilePressed) w->Hide();
        driver.Release(0, 130, 130);
        driver.Frame();
        if (c == Case::kHiddenWhilePressed) {
            w->Show();
            w->SetActive(true, false);
            driver.MoveTo(120, 120);
            driver.Frame();
        }
        w->m_pressed[0] = w->m_clicked[0] = 0;
        driver.MoveTo(400, 400);
        driver.Frame();
        EXPECT_FALSE(driver.Mgr().IsMouseOverWindow());
        EXPECT_FALSE(driver.Cursor().m_overWindow);
        driver.Press(0, 500, 400);
        driver.Frame(2);
        driver.Release(0, 500, 400);
        driver.Frame();
        EXPECT_EQ(w->m_pressed[0], 0);
        EXPECT_EQ(w->m_clicked[0], 0);
        EXPECT_EQ(w->GetX(), c == Case::kDragged ? 120 : 100);
    }
}

TEST(BaseWindowTest, KeepOnScreenHoldsTheWindowInside) {
    GetDisplaySettings().screenWidth = 800;
    GetDisplaySettings().screenHeight = 600;
    struct Case {
        int32_t x, y, expectX, expectY;
    } cases[] = {
        {9, 300, 0, 300},     {10, 300, 10, 300}, {-40, 300, 0, 300},   {690, 300, 690, 300},
        {691, 300, 700, 300}, {300, 9, 300, 0},   {300, 491, 300, 500}, {300, 490, 300, 490},
    };
    TestWindow w("W", 0, 0, 100, 100);
    w.m_keepOnScreen = 1;
    for (const Case& c : cases) {
        w.SetPosition(c.x, c.y);
        EXPECT_EQ(w.GetX(), c.expectX) << c.x << "," << c.y;
        EXPECT_EQ(w.GetY(), c.expectY) << c.x << "," << c.y;
        EXPECT_EQ(w.GetRect().left, c.expectX);
    }
    w.m_keepOnScreen = 0;
    w.SetPosition(-40, 900);
    EXPECT_EQ(w.GetX(), -40);
}

// Open activates; a window that is not free, or is hidden, becomes free and
// is shown; an open window is not shown again.
TEST(BaseWindowTest, OpenShowsOnlyWhatIsNotOpen) {
    struct Case {
        int32_t state;
        bool hidden;
        int shows;
    } cases[] = {{WINDOW_STATE_FREE, false, 0},
                 {WINDOW_STATE_FREE, true, 1},
                 {WINDOW_STATE_DOCKED, false, 1},
                 {WINDOW_STATE_DETACHED, true, 1}};
    for (const Case& c : cases) {
        qmtest::WindowDriver driver;
        driver.Add(new TestWindow("OTHER"));
        auto* w = driver.Add(new TestWindow("W"));
        driver.Mgr().BringToFront(driver.Mgr().FindWindowByName("OTHER"));
        w->SetStateValue(c.state);
        if (c.hidden) w->Hide();
        w->m_shows = 0;
        w->Open();
        EXPECT_EQ(w->m_shows, c.shows) << c.state << c.hidden;
        EXPECT_EQ(w->GetStateValue(), WINDOW_STATE_FREE);
        EXPECT_TRUE(w->IsDrawOn());
        EXPECT_TRUE(w->IsActiveFlag());
        EXPECT_EQ(driver.Mgr().TopLevelWindows().back(), w);
    }
}

TEST(BaseWindowTest, ToolTipKeepsAtMost256BytesCutBetweenCharacters) {
    CBaseWindow w;
    std::string text(300, 'a');
    w.SetToolTip(true, text.c_str(), 7);
    EXPECT_EQ(std::string(w.GetToolTip()), std::string(256, 'a'));
    EXPECT_EQ(w.GetToolTipParam(), 7u);
    // A double-byte character across the limit is left out whole.
    std::string dbcs = std::string(255, 'b') + "\x82\xA0" + "c";
    w.SetToolTip(false, dbcs.c_str(), 9);
    EXPECT_EQ(std::string(w.GetToolTip()), std::string(255, 'b'));
    EXPECT_FALSE(w.IsToolTipOn());
    EXPECT_EQ(w.GetToolTipParam(), 7u);  // kept unless enabled
    w.SetToolTip(true, nullptr, 1);      // no text: nothing changes
    EXPECT_FALSE(w.IsToolTipOn());
}

TEST(BaseWindowTest, TreeFlagsAndActivationFollowTheParents) {
    qmtest::WindowDriver driver;
    auto* parent = driver.Add(new TestWindow("PARENT"));
    auto* child = new TestWindow("CHILD");
    auto* grandchild = new TestWindow("GRANDCHILD");
    parent->AddChild(child);
    child->AddChild(grandchild);
    EXPECT_TRUE(grandchild->IsChildOf(parent));
    EXPECT_FALSE(parent->IsChildOf(grandchild));
    EXPECT_FALSE(grandchild->IsChildOf(grandchild));
    // No loops in the parent chain.
    EXPECT_FALSE(grandchild->AddChild(parent));
    EXPECT_FALSE(grandchild->AddChild(grandchild));
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_TRUE(grandchild->IsVisibleInTree());
    child->SetUpdateOn(false);
    EXPECT_FALSE(grandchild->IsUpdatingInTree());
    EXPECT_TRUE(grandchild->IsInputEnabledInTree());
    parent->SetInputOn(false);
    EXPECT_FALSE(grandchild->IsInputEnabledInTree());

    driver.Add(new TestWindow("OTHER"));
    grandchild->SetActive(true, false);
    EXPECT_TRUE(child->IsActiveFlag());
    EXPECT_TRUE(parent->IsActiveFlag());
    EXPECT_EQ(driver.Mgr().TopLevelWindows().back(), parent);
    grandchild->SetInputOn(false);
    parent->SetActive(false, false);
    EXPECT_FALSE(child->IsActiveFlag());      // children that take input go inactive too
    EXPECT_TRUE(grandchild->IsActiveFlag());  // one that takes none is left alone
    child->RemoveChild(grandchild);
    EXPECT_EQ(grandchild->GetParent(), nullptr);
    delete grandchild;
}

}  // namespace
