// The player menu: its ring of five or six icons, the user's own character
// hiding it, and each icon's request or window through the input queue; the
// SINSU ring of four move icons above a character.
#include "windows/play/pc_function_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "net/handlers/record_text.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "windows/play/sinsu_function_menu.h"

namespace {

using namespace itemwin;

using Bytes = chattest::Bytes;

constexpr uint32_t kPcFunctionMenuBram = 40;

class PcMenuTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        m_menu = m_driver.Add(new CPCFunctionSelectWin);
        m_bram = MakeOtherPlayer(kPcFunctionMenuBram, "Bram");
        ASSERT_TRUE(m_bram);
        for (int i = 0; i < PC_MENU_ICONS; ++i) m_menu->GetIcon(i)->SetImage(20, 20, "");
        Sent();
    }
    std::pair<int32_t, int32_t> Offset(int icon) { return RingOffset(m_menu, m_menu->GetIcon(icon)); }
    void Aim() {
        ASSERT_TRUE(m_menu->SetTargetChar(kPcFunctionMenuBram));
        m_menu->Show();
        m_driver.Clock().Advance(400);
        m_driver.Frame();
    }
    void ClickIcon(int icon) {
        CButton* b = m_menu->GetIcon(icon);
        m_driver.Click(0, b->GetX() + 5, b->GetY() + 5);
        m_driver.Frame();
    }

    CPCFunctionSelectWin* m_menu = nullptr;
    CChar* m_bram = nullptr;
};

TEST_F(PcMenuTest, FiveIconsTurnOutToFiftyPixelsAndAClubNameAddsTheSixth) {
    ASSERT_TRUE(m_menu->SetTargetChar(kPcFunctionMenuBram));
    m_menu->Show();
    m_menu->Update();
    m_menu->Update();
    for (int i = 0; i < PC_MENU_ICONS - 1; ++i) EXPECT_EQ(Offset(i), std::make_pair(0, 0)) << i;
    EXPECT_FALSE(m_menu->IsOpen()) << "its icons stand together: the opening has not begun";
    EXPECT_FALSE(m_menu->GetIcon(PC_ICON_JOIN_CLUB)->IsDrawOn());
    // At 150 ms: radius 25 from 180 degrees, 72 degrees apart.
    m_driver.Clock().Advance(150);
    m_menu->Update();
    for (int i = 0; i < PC_MENU_ICONS - 1; ++i) EXPECT_EQ(Offset(i), RingPoint(180 + 72.0 * i, 25)) << i;
    EXPECT_FALSE(m_menu->IsOpen());
    m_driver.Clock().Advance(1000);
    m_menu->Update();
    EXPECT_TRUE(m_menu->IsOpen());
    for (int i = 0; i < PC_MENU_ICONS - 1; ++i) EXPECT_EQ(Offset(i), RingPoint(360 + 72.0 * i, 50)) << i;
    // In a club: six icons, 60 degrees apart.
    CopyRecordText(m_bram->m_clubName, "Lantern");
    m_menu->Update();
    EXPECT_TRUE(m_menu->GetIcon(PC_ICON_JOIN_CLUB)->IsDrawOn());
    for (int i = 0; i < PC_MENU_ICONS; ++i) EXPECT_EQ(Offset(i), RingPoint(360 + 60.0 * i, 50)) << i;
    // The same character again keeps the ring open; the own character hides it.
    EXPECT_TRUE(m_menu->SetTargetChar(kPcFunctionMenuBram));
    m_menu->Update();
    EXPECT_EQ(Offset(0), RingPoint(360, 50));
    EXPECT_TRUE(m_menu->IsOpen());
    EXPECT_FALSE(m_menu->SetTargetChar(m_player->GetCharId()));
    EXPECT_FALSE(m_menu->IsDrawOn());
    EXPECT_FALSE(m_menu->IsOpen());
    EXPECT_EQ(m_menu->GetTargetId(), 0u);
}

TEST_F(PcMenuTest, EachIconSendsItsRequestOrInvitesThroughTheTeamWindow) {
    CopyRecordText(m_bram->m_clubName, "Lantern");
    ASSERT_NO_FATAL_FAILURE(Aim());
    const Bytes bram = {0, 0, 0, uint8_t(kPcFunctionMenuBram)};
    auto with = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    ClickIcon(PC_ICON_GAMBAMBO);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{with({78, 1, 0}, bram)}));
    ClickIcon(PC_ICON_JOIN_CLUB);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{61, 16, 1, 7, 'L', 'a', 'n', 't', 'e', 'r', 'n'}}));
    ClickIcon(PC_ICON_MESSENGER);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{55, 2, 4, 'B', 'r', 'a', 'm', 0}}));
    // The player's team window sends the invitation.
    ClickIcon(PC_ICON_INVITE);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{46, 1, 4, 'B', 'r', 'a', 'm'}}));
    // Without the one-to-one chat, talk opens nothing and sends nothing.
    ClickIcon(PC_ICON_TALK);
    EXPECT_TRUE(Sent().empty());
    // The menu stays after its actions, and goes with its character.
    EXPECT_TRUE(m_menu->IsDrawOn());
    m_mgr->RemoveAllButPlayer();
    m_bram = nullptr;
    m_menu->Draw();
    EXPECT_FALSE(m_menu->IsDrawOn());
}

TEST_F(PcMenuTest, TheSinsuRingOpensAboveItsCharacterAndEachIconAsksForItsMove) {
    auto* ring = m_driver.Add(new CSinsuFunctionSelectWin);
    for (int k = 0; k < SINSU_MENU_ICONS; ++k) ring->GetIcon(k)->SetImage(16, 16, "");
    const auto offset = [ring](int k) {
        std::pair<int32_t, int32_t> o = RingOffset(ring, ring->GetIcon(k));
        return std::make_pair(o.first, -o.second);  // up is positive
    };
    ring->SetTarget(kPcFunctionMenuBram, nullptr);
    ring->Show();
    ring->Update();
    ring->Update();
    for (int k = 0; k < SINSU_MENU_ICONS; ++k) EXPECT_EQ(offset(k), std::make_pair(0, 0)) << k;
    EXPECT_FALSE(ring->IsOpen());
    // The radius grows with the milliseconds up to 100: 130, 90, 50 and 10 degrees.
    m_driver.Clock().Advance(40);
    ring->Update();
    for (int k = 0; k < SINSU_MENU_ICONS; ++k) EXPECT_EQ(offset(k), RingPoint(130 - 40.0 * k, 40)) << k;
    EXPECT_FALSE(ring->IsOpen());
    m_driver.Clock().Advance(500);
    ring->Update();
    EXPECT_TRUE(ring->IsOpen());
    for (int k = 0; k < SINSU_MENU_ICONS; ++k) EXPECT_EQ(offset(k), RingPoint(130 - 40.0 * k, 100)) << k;
    // The second icon asks for move 2 and closes the ring.
    CButton* icon = ring->GetIcon(1);
    m_driver.Click(0, icon->GetX() + 4, icon->GetY() + 4);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{77, 0, 2}}));
    EXPECT_FALSE(ring->IsDrawOn());
    EXPECT_FALSE(ring->IsOpen());
    // Escape closes it while active; without its character it hides.
    ring->Show();
    ring->SetActive(true, false);
    m_driver.Key(0x01, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_FALSE(ring->IsDrawOn());
    EXPECT_TRUE(Sent().empty());
    ring->Show();
    m_mgr->RemoveAllButPlayer();
    m_bram = nullptr;
    m_driver.Frame();
    EXPECT_FALSE(ring->IsDrawOn());
}

}  // namespace
