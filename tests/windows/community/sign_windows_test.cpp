// The characters' signs and the popup over another player's sign, on the
// driver's input queue with the user's character "Me".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/obj_ani.h"
#include "tests/anim/ani_test_util.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/sign_display.h"
#include "windows/community/char_sign_window.h"
#include "windows/community/sign_extend_window.h"
#include "world/chars/char_controller.h"

namespace {

// The portrait animation of type 3 (motion 1 facing 14); the other types have none.
constexpr uint32_t kPortraitAni = 2125;
constexpr int32_t kPortraitType = 3;

class SignWindowsTest : public clubtest::ClubFixture {
protected:
    void SetUp() override {
        // The board (one picture for every kind and both sizes), there before
        // the user's character makes its sign window.
        m_ani.Write(SIGN_BOARD_ANIMATION, anitest::OneLayer({anitest::Image(0)}));
        m_ani.Write(kPortraitAni, anitest::OneLayer({anitest::Image(0)}, ANI_LATEST_VERSION, 1, 14));
        ClubFixture::SetUp();
        m_other = Make(CHAR_KIND_PLAYER, 2);
        ASSERT_NE(m_other, nullptr);
        std::strcpy(m_other->m_info, "Mira");
        m_popup = m_driver.Add(new CStoreInterfaceWindowEXT);
        Sent();
    }
    void TearDown() override {
        SetSignDisplay(true, true);
        ClubFixture::TearDown();
    }
    qmtest::TableBuilder PlayerTable() override {
        qmtest::TableBuilder players = ClubFixture::PlayerTable();
        players.Set(6, kPortraitType, kPortraitAni);
        return players;
    }
    CCharSignWindow* SignOf(CChar* c) { return dynamic_cast<CCharSignWindow*>(c->GetAction()->SignWindow()); }
    // The sign placed over a point of the screen and one frame run.
    CCharSignWindow* PlacedSign(CChar* c, const char* text, int32_t x, int32_t y) {
        CCharSignWindow* sign = SignOf(c);
        if (!sign || !sign->GetBoard()) return nullptr;
        sign->GetBoard()->SetDrawable(new chartest::Box(130, 40));
        c->SetSignText(text);
        sign->SetPosition(x, y);
        // The board stands 32 to 58 pixels over the point.
        m_driver.MoveTo(x, y - 45);
        m_driver.Frame();
        c->UpdateFrame(33, false);
        return sign;
    }

    CChar* m_other = nullptr;
    CStoreInterfaceWindowEXT* m_popup = nullptr;
};

TEST_F(SignWindowsTest, TwentyBytesShowInTheSmallBoardAndTwentyOneExpandedInTheLargeOne) {
    CCharSignWindow* sign = SignOf(m_other);
    ASSERT_NE(sign, nullptr);
    const std::string twenty(20, 'a');
    sign->SetSign(0, twenty.c_str(), true);
    EXPECT_FALSE(sign->IsLarge());
    EXPECT_EQ(sign->GetShortText(), twenty);
    sign->SetSign(0, (twenty + "b").c_str(), true);
    EXPECT_TRUE(sign->IsLarge());
    EXPECT_EQ(sign->GetShortText(), twenty);
    sign->SetSign(0, (twenty + "b").c_str(), false);
    EXPECT_FALSE(sign->IsLarge());
    const std::string long_(150, 'x');
    sign->SetSign(0, long_.c_str(), true);
    EXPECT_EQ(std::string(sign->GetFullText()).size(), SIGN_TEXT_MAX);
    // Kinds 9 and 10 write white on their dark boards.
    sign->SetSignKind(9);
    EXPECT_EQ(sign->GetTextColour(), 0xFFFFFFu);
    sign->SetSignKind(3);
    EXPECT_EQ(sign->GetTextColour(), 0u);
    sign->SetSign(0, "", false);
    EXPECT_FALSE(sign->IsUpdateOn());
    EXPECT_EQ(sign->GetOwner(), nullptr);
}

TEST_F(SignWindowsTest, ARightClickOnAnotherPlayersSignOpensThePopupAndOnTheOwnNothing) {
    CCharSignWindow* sign = PlacedSign(m_other, "Selling potions", 300, 300);
    ASSERT_NE(sign, nullptr);
    ASSERT_TRUE(sign->IsHovered()) << "rect " << sign->GetRect().left << " " << sign->GetRect().top;
    EXPECT_EQ(m_requests.sent, std::vector<std::string>{"chat 2 2"});
    m_driver.Click(1, 300, 255);
    m_driver.Frame(2);
    EXPECT_TRUE(m_popup->IsVisibleInTree());
    EXPECT_EQ(m_popup->GetTargetName(), "Mira");
    m_popup->Hide();

    CChar* me = g_pCharMgr->GetPlayer();
    CCharSignWindow* own = PlacedSign(me, "My own", 500, 300);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsHovered());
    m_driver.Click(1, 500, 255);
    m_driver.Frame(2);
    EXPECT_FALSE(m_popup->IsVisibleInTree());
}

// A sign the pointer rested on when an event took the field is not drawn
// while the event runs, and a press where it stood is not the sign's.
TEST_F(SignWindowsTest, APressWhereASignStoodDuringAnEventIsNotTheSigns) {
    CCharSignWindow* sign = PlacedSign(m_other, "Selling potions", 300, 300);
    ASSERT_NE(sign, nullptr);
    ASSERT_TRUE(sign->IsHovered());
    for (bool visualEvent : {true, false}) {
        SCOPED_TRACE(visualEvent);
        m_events.visualEvent = visualEvent;
        m_events.fieldScript = !visualEvent;
        m_driver.Frame();
        m_other->UpdateFrame(33, false);
        EXPECT_FALSE(sign->IsHovered());
        m_driver.Click(1, 300, 255);
        m_driver.Frame(2);
        EXPECT_FALSE(m_popup->IsVisibleInTree());
    }
    // Once the field is the player's again the sign under the pointer is his.
    m_events.fieldScript = false;
    m_driver.Frame();
    m_other->UpdateFrame(33, false);
    EXPECT_TRUE(sign->IsHovered());
    m_driver.Click(1, 300, 255);
    m_driver.Frame(2);
    EXPECT_TRUE(m_popup->IsVisibleInTree());
}

// A window shown over a sign (a question box, the bag) keeps the pointer
// from it: the sign does not open up over its neighbours, the server hears
// of no look at it and a click there is the window's. Once the window hides
// the sign under the pointer is hovered again.
TEST_F(SignWindowsTest, ASignUnderAShownWindowIsNotHovered) {
    auto* cover = m_driver.Add(new uitest::TestWindow("COVER", 200, 200, 200, 150));
    CCharSignWindow* sign = PlacedSign(m_other, "Selling potions", 300, 300);
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->IsHovered());
    EXPECT_FALSE(m_other->IsSignHovered());
    EXPECT_TRUE(m_requests.sent.empty());
    m_driver.Click(1, 300, 255);
    m_driver.Frame(2);
    m_other->UpdateFrame(33, false);
    EXPECT_FALSE(m_popup->IsVisibleInTree());
    cover->Hide();
    m_driver.Frame();
    m_other->UpdateFrame(33, false);
    EXPECT_TRUE(sign->IsHovered());
    EXPECT_EQ(m_requests.sent, std::vector<std::string>{"chat 2 2"});
}

// A crowd's signs under the pointer ask whether a window stands there: the
// windows are walked once a frame, not once for each sign (a window away
// from the pointer counts the times it is tested).
TEST_F(SignWindowsTest, ACrowdsSignsUnderThePointerWalkTheWindowsOnceAFrame) {
    struct Probe : uitest::TestWindow {
        using TestWindow::TestWindow;
        bool HitTest(int32_t x, int32_t y) override {
            ++tests;
            return TestWindow::HitTest(x, y);
        }
        int tests = 0;
    };
    auto* probe = m_driver.Add(new Probe("PROBE", 700, 500, 50, 50));
    std::vector<CChar*> crowd{m_other};
    for (uint32_t id = 10; id < 40; ++id) crowd.push_back(Make(CHAR_KIND_PLAYER, id));
    std::vector<CCharSignWindow*> signs;
    for (CChar* c : crowd) {
        ASSERT_NE(c, nullptr);
        signs.push_back(PlacedSign(c, "Selling potions", 300, 300));
        ASSERT_NE(signs.back(), nullptr);
    }
    for (int frame = 0; frame < 3; ++frame) {
        m_driver.Frame();
        probe->tests = 0;
        for (CChar* c : crowd) c->UpdateFrame(33, false);
        EXPECT_LE(probe->tests, 1) << "frame " << frame;
        for (CCharSignWindow* sign : signs) EXPECT_TRUE(sign->IsHovered());
    }
    // A window shown over the crowd within the frame is seen once the frame is over.
    auto* cover = m_driver.Add(new uitest::TestWindow("COVER", 200, 200, 200, 150));
    m_driver.Frame();
    for (CChar* c : crowd) c->UpdateFrame(33, false);
    for (CCharSignWindow* sign : signs) EXPECT_FALSE(sign->IsHovered());
    cover->Hide();
    m_driver.Frame();
    for (CChar* c : crowd) c->UpdateFrame(33, false);
    for (CCharSignWindow* sign : signs) EXPECT_TRUE(sign->IsHovered());
}

TEST_F(SignWindowsTest, WithPlayersSignsSwitchedOffTheyAreNeitherShownNorClickable) {
    SetSignDisplay(false, true);
    CCharSignWindow* sign = PlacedSign(m_other, "Selling potions", 300, 300);
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->IsVisibleInTree());
    EXPECT_FALSE(sign->IsHovered());
    EXPECT_FALSE(m_other->IsSignHovered());
    m_driver.Click(1, 300, 255);
    m_driver.Frame(2);
    EXPECT_FALSE(m_popup->IsVisibleInTree());
    // The own sign shows whatever the switches say.
    CCharSignWindow* own = PlacedSign(g_pCharMgr->GetPlayer(), "My own", 500, 300);
    EXPECT_TRUE(own->IsHovered());
}

TEST_F(SignWindowsTest, ThePopupsRowsAndItsTipFollowTheMouseAndTheTarget) {
    const std::string twenty(20, 's');
    m_popup->ShowSign(g_pCharMgr->GetPlayer(), "mine", "");
    EXPECT_FALSE(m_popup->IsVisibleInTree());  // never over the own sign
    m_popup->ShowSign(m_other, twenty.c_str(), twenty.c_str());
    ASSERT_TRUE(m_popup->IsVisibleInTree());
    EXPECT_EQ(m_popup->GetSignText(), "");  // 20 bytes: no tip
    m_popup->ShowSign(m_other, twenty.c_str(), (twenty + "!").c_str());
    EXPECT_EQ(m_popup->GetSignText(), twenty + "!");
    m_popup->SetPosition(100, 100);
    m_driver.MoveTo(150, 110);  // the title
    m_driver.Frame(2);
    EXPECT_EQ(std::string(m_popup->GetToolTipText()), twenty + "!");

    struct Case {
        int32_t x, y, row;
    };
    const Case cases[] = {{100 + 6, 100 + 59, 0},    {100 + 157, 100 + 75, 0}, {100 + 100, 100 + 77, -1},
                          {100 + 158, 100 + 62, -1}, {100 + 10, 100 + 119, 3}, {100 + 10, 100 + 140, -1}};
    for (const Case& c : cases) EXPECT_EQ(m_popup->HitTestLine(c.x, c.y), c.row) << c.x << "," << c.y;

    // Between two rows nothing happens, nor does a right click on the buddy
    // row; a left click there asks the server.
    m_driver.Click(0, 200, 100 + 77);
    m_driver.Frame(2);
    EXPECT_TRUE(m_popup->IsVisibleInTree());
    m_driver.Click(1, 200, 100 + 125);
    m_driver.Frame(2);
    EXPECT_TRUE(m_popup->IsVisibleInTree());
    EXPECT_TRUE(Sent().empty());
    m_driver.Click(0, 200, 100 + 125);
    m_driver.Frame(2);
    EXPECT_FALSE(m_popup->IsVisibleInTree());
    EXPECT_EQ(Sent(), std::vector<qmreq::Bytes>{
                          qmreq::Request(55, 2, qmreq::operator+(qmreq::Text("Mira"), qmreq::Bytes{0}))});

    // The target gone: the exchange and buddy rows do nothing and the popup stays.
    m_popup->ShowSign(m_other, "x", "x");
    ASSERT_TRUE(m_mgr->RemoveCharacter(2));
    EXPECT_FALSE(m_popup->DoRowAction(3));
    EXPECT_FALSE(m_popup->DoRowAction(1));
    EXPECT_TRUE(m_popup->IsVisibleInTree());
    EXPECT_TRUE(Sent().empty());
    // The team row closes it either way; without a team window nothing is sent.
    EXPECT_TRUE(m_popup->DoRowAction(2));
    EXPECT_FALSE(m_popup->IsVisibleInTree());
}

// A right click on the popup is not the popup's: it passes on to what lies
// below, here the player's sign, which opens the popup on its own text.
TEST_F(SignWindowsTest, ARightClickOnThePopupPassesOnToTheSignBelow) {
    const std::string longText = "Selling potions and much more besides";
    CCharSignWindow* sign = PlacedSign(m_other, longText.c_str(), 300, 300);
    ASSERT_NE(sign, nullptr);
    m_popup->ShowSign(m_other, "x", "");
    m_popup->SetPosition(300 - 10, 255 - 65);  // its first row over the sign's board
    ASSERT_EQ(m_popup->HitTestLine(300, 255), 0);
    EXPECT_EQ(m_popup->GetSignText(), "");
    m_driver.Click(1, 300, 255);
    m_driver.Frame(2);
    EXPECT_TRUE(m_popup->IsVisibleInTree());
    EXPECT_EQ(m_popup->GetSignText(), longText) << "the sign below never had the click";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SignWindowsTest, ThePopupShowsThePortraitOfTheOwnersTypeAndNoneForATypeWithout) {
    struct Case {
        uint32_t id;
        int32_t type;
        bool portrait;
    };
    // Type 5's row has no portrait animation.
    const Case cases[] = {{3, kPortraitType, true}, {4, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CChar* owner = Make(CHAR_KIND_PLAYER, c.id, CHAR_PLAYER_BASE + uint32_t(c.type));
        ASSERT_NE(owner, nullptr);
        std::strcpy(owner->m_info, "Rowan");
        ASSERT_NE(PlacedSign(owner, "Selling rope", 300, 300), nullptr);
        m_driver.Click(1, 300, 255);
        m_driver.Frame(2);
        ASSERT_TRUE(m_popup->IsVisibleInTree());
        EXPECT_EQ(m_popup->GetPortraitIndex(), c.type);
        CAniObject* portrait = m_popup->GetPortrait();
        ASSERT_EQ(portrait != nullptr, c.portrait);
        m_popup->SetPosition(100, 120);
        EXPECT_TRUE(m_popup->Draw());
        if (portrait) {
            ASSERT_NE(portrait->GetAni(), nullptr);
            EXPECT_EQ(portrait->GetAni()->m_number, kPortraitAni);
            EXPECT_EQ(portrait->GetCurrentMotionId(), 1);
            EXPECT_EQ(portrait->GetX(), 100 + 6);
            EXPECT_EQ(portrait->GetY(), 120 + 26);
        }
        m_popup->Hide();
        owner->SetSignText("");
    }
}

// Every window sees every press: a sign takes only those on it, whatever
// the switches, and leaves the others to what lies below.
TEST_F(SignWindowsTest, ASignTakesOnlyThePressesOnIt) {
    auto* below = new uitest::FieldStandIn;
    m_driver.Mgr().AddChild(below);
    below->Show();
    CCharSignWindow* sign = PlacedSign(m_other, "Selling potions", 300, 300);
    ASSERT_NE(sign, nullptr);
    struct Case {
        bool players, npcs;
        int button;
        int32_t x, y;
        int reaching;
    };
    const Case cases[] = {
        {true, true, 0, 600, 500, 1},  {true, true, 1, 600, 500, 1}, {false, true, 0, 600, 500, 1},
        {true, false, 1, 600, 500, 1}, {true, true, 0, 300, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << c.npcs << " button " << c.button << " at " << c.x);
        SetSignDisplay(c.players, c.npcs);
        below->m_presses = 0;
        m_driver.MoveTo(c.x, c.y);
        m_driver.Frame();
        m_other->UpdateFrame(33, false);
        m_driver.Click(c.button, c.x, c.y);
        m_driver.Frame(2);
        EXPECT_EQ(below->m_presses, c.reaching);
    }
}

// A window where a sign stands (a dialog, or the sign brought under one as
// the field scrolls) takes the pointer and the press there: the sign, a
// board in the field, lies under every window and is not hovered.
TEST_F(SignWindowsTest, AWindowOverASignTakesThePointerThere) {
    CCharSignWindow* sign = PlacedSign(m_other, "Selling potions", 300, 300);
    ASSERT_NE(sign, nullptr);
    auto* over = new uitest::FieldStandIn;
    over->SetAcceptsMouse(true);
    m_driver.Mgr().AddChild(over);
    over->Show();
    m_driver.MoveTo(300, 255);
    m_driver.Frame();
    m_other->UpdateFrame(33, false);
    EXPECT_FALSE(sign->IsHovered());
    m_driver.Click(0, 300, 255);
    m_driver.Frame(2);
    EXPECT_EQ(over->m_presses, 1);
    // Gone, the sign is the pointer's again.
    over->Hide();
    m_driver.Frame();
    m_other->UpdateFrame(33, false);
    EXPECT_TRUE(sign->IsHovered());
}

}  // namespace
