// The telescope view: the pan rule on one axis (the viewfinder comes home
// before the picture moves, the picture never uncovers the screen's border),
// and the view on the demo data (animations 5490 and 5491 over texture 1549,
// table 134) as drawn, panned by the mouse and closed by Escape through the
// input queue once its fade from black is over.
#include "windows/features/telescope_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/input_mgr.h"
#include "core/main_mgr.h"
#include "platform/keyboard.h"
#include "tests/support/window_driver.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/window_fade.h"

namespace {

TEST(TelescopePanTest, TheViewfinderComesHomeFirstAndThePictureKeepsToTheScreen) {
    // An 800-pixel screen, a 1024-pixel picture and a 320-pixel viewfinder
    // (at rest -160); a move is positive when the mouse went left.
    struct Case {
        const char* what;
        TelescopeAxis before;
        int32_t move, pictureSize;
        TelescopeAxis after;
    } cases[] = {
        {"the picture pans", {-112, -160}, 10, 1024, {-102, -160}},
        {"past the left edge the viewfinder slides", {-10, -160}, 40, 1024, {0, -190}},
        {"at most half the screen", {0, -160}, 500, 1024, {0, -400}},
        {"back: the viewfinder first", {0, -190}, -20, 1024, {0, -170}},
        {"back past its rest: then the picture", {0, -190}, -50, 1024, {-20, -160}},
        {"past the right edge", {-224, -160}, -10, 1024, {-224, -150}},
        {"up to the screen's middle", {-224, -160}, -900, 1024, {-224, 80}},
        {"back from the right", {-224, -150}, 25, 1024, {-209, -160}},
        // A picture narrower than the screen is pinned to its right edge.
        {"a narrow picture", {100, -160}, 0, 600, {200, -60}},
        {"a narrow picture stays; the viewfinder moves", {200, -60}, 30, 600, {200, -90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanTelescopeAxis(c.before, c.move, c.pictureSize, 320, 800), c.after) << c.what;
}

// A fade that ends 300 ms of the test's clock after it starts.
class ClockFade : public IWindowFade {
public:
    explicit ClockFade(plat::FakeClock& clock) : m_clock(clock) {}
    void Start(int32_t direction, uint32_t colour, uint32_t durationMs) override {
        m_direction = direction;
        m_colour = colour;
        m_end = m_clock.Milliseconds() + durationMs;
    }
    void Update() override {}
    bool IsFinished() override { return m_clock.Milliseconds() >= m_end; }

    int32_t m_direction = -1;
    uint32_t m_colour = 1;

private:
    plat::FakeClock& m_clock;
    uint32_t m_end = 0;
};

class ClockFadeMaker : public IWindowFadeMaker {
public:
    explicit ClockFadeMaker(plat::FakeClock& clock) : m_clock(clock) {}
    std::unique_ptr<IWindowFade> MakeWindowFade() override {
        auto fade = std::make_unique<ClockFade>(m_clock);
        m_made = fade.get();
        return fade;
    }
    ClockFade* m_made = nullptr;

private:
    plat::FakeClock& m_clock;
};

// The game scene as the view finds it: the main manager's child of kind 0.
struct Scene : CBaseObject, ITelescopeScene {
    int fades = 0;
    void StartScreenFade() override { ++fades; }
};

class TelescopeGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BuildArt({"5490", "5491"}, {"1549"}));
        WriteTable(TELESCOPE_TABLE, featuregolden::DemoTable("0134.Z5D.txt"));
    }
    bool Golden(const char* name) {
        return qmtest::MatchesGolden(Picture(),
                                     std::string("tests/windows/golden/telescope_") + name + ".png");
    }
    void Draw(CTelescopeWindow* view) {
        Frame()->FillSurface(featuregolden::kBackground, nullptr);
        view->Draw();
    }
};

TEST_F(TelescopeGoldenTest, TheViewPansWithTheMouseAndClosesOnceItsFadeIsOver) {
    qmtest::WindowDriver driver;
    driver.SetFrameTime(10);  // the frames below stay well inside the fade's 300 ms
    ClockFadeMaker fades(driver.Clock());
    ScopedWindowFadeMaker fadeScope(fades);
    Scene scene;
    scene.SetKindId(0);
    CMainMgr main;
    main.AddChild(&scene);
    g_pMainMgr = &main;

    auto* view = driver.Add(new CTelescopeWindow);
    EXPECT_STREQ(view->GetName(), TELESCOPE_WINDOW_NAME);
    EXPECT_FALSE(view->IsDrawOn());
    ASSERT_NE(fades.m_made, nullptr);
    view->WarpCursor(5490);
    EXPECT_TRUE(view->IsDrawOn());
    ASSERT_TRUE(view->HasPicture());
    // Centred: the picture, the viewfinder and the pointer; the fade from black starts.
    EXPECT_EQ(view->GetPictureX(), 400 - 512);
    EXPECT_EQ(view->GetPictureY(), 300 - 384);
    EXPECT_EQ(view->GetFinderDx(), -160);
    EXPECT_EQ(view->GetFinderDy(), -120);
    ASSERT_FALSE(driver.System().m_cursorWarps.empty());
    EXPECT_EQ(driver.System().m_cursorWarps.back(), (std::pair<int, int>{400, 300}));
    EXPECT_EQ(fades.m_made->m_direction, 1);
    EXPECT_EQ(fades.m_made->m_colour, 0u);
    Draw(view);
    EXPECT_TRUE(Golden("view"));

    // The mouse goes 30 pixels right and 20 down: the picture follows it the
    // other way and the pointer is back in the middle.
    driver.MoveTo(430, 320);
    driver.Frame();
    EXPECT_EQ(view->GetPictureX(), -112 - 30);
    EXPECT_EQ(view->GetPictureY(), -84 - 20);
    EXPECT_EQ(driver.System().m_cursorWarps.back(), (std::pair<int, int>{400, 300}));
    // Far to the left: the picture stops at the edge and the viewfinder slides.
    driver.MoveTo(100, 300);
    driver.Frame();
    EXPECT_EQ(view->GetPictureX(), 0);
    EXPECT_EQ(view->GetFinderDx(), -160 - (300 - 142));
    Draw(view);
    EXPECT_TRUE(Golden("slid"));

    // Escape while the fade runs is ignored; after 300 ms it closes the view.
    driver.Key(0x01, plat::VK_ESCAPE);
    driver.Frame();
    EXPECT_TRUE(view->IsDrawOn());
    EXPECT_EQ(scene.fades, 0);
    driver.Clock().Advance(300);
    driver.Key(0x01, plat::VK_ESCAPE);
    driver.Frame();
    EXPECT_FALSE(view->IsDrawOn());
    EXPECT_FALSE(view->HasPicture());
    EXPECT_EQ(scene.fades, 1);

    // A view the table lacks: the black and the viewfinder only; a left
    // press closes it at once (its fade is long over). The Escape that closed
    // the view went on to the other windows and has expired meanwhile.
    driver.Clock().Advance(CInputMgr::EVENT_LIFETIME_MS);
    view->WarpCursor(77);
    EXPECT_FALSE(view->HasPicture());
    EXPECT_EQ(view->GetFinderDx(), -160);
    Draw(view);
    EXPECT_TRUE(Golden("unknown"));
    driver.Click(0, 400, 300);
    driver.Frame();
    EXPECT_FALSE(view->IsDrawOn());
    EXPECT_EQ(scene.fades, 2);

    main.DetachChild(&scene);
    g_pMainMgr = nullptr;
}

}  // namespace
