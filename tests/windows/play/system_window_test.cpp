// The system window on the demo art: its column of buttons in both modes (and
// their golden pictures), and its questions answered through the input queue:
// a cancel keeps the choice, a click while a question is open does nothing,
// and each button's outcome.
#include "windows/play/system_window.h"

#include <gtest/gtest.h>

#include "net/handlers/char_records.h"
#include "net/handlers/login_records.h"
#include "net/handlers/record_text.h"
#include "tests/windows/play/settings_fixture.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint8_t kSystemScanEnter = 0x1C, kSystemScanEscape = 0x01;

class SystemWindowTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        m_system = m_driver->Add(new CSystemWindow);
        m_system->SetPosition(300, 150);
        m_system->Show();
        m_system->SetActive(true, false);
    }
    void ClickButton(int index) {
        CButton* button = m_system->GetButton(index);
        m_driver->Click(0, button->GetX() + 10, button->GetY() + 8);
        m_driver->Frame(2);
    }
    CMessageBox* Box() {
        return dynamic_cast<CMessageBox*>(m_driver->Mgr().FindWindowByName(SYSTEM_CONFIRM_BOX_NAME));
    }

    CSystemWindow* m_system = nullptr;
};

TEST_F(SystemWindowTest, TheButtonsStandInAColumnThatGameOverModeTightens) {
    struct Case {
        bool gameOver;
        int margin;
        std::vector<int> order;
        const char* golden;
    } cases[] = {
        {false, 8, {6, 1, 2, 5, 3}, "demo_system_window"},
        {true, 6, {6, 1, 2, 5, 3, 0}, "demo_system_window_game_over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        m_system->SetGameOverMode(c.gameOver);
        const int n = int(c.order.size());
        const int32_t h = m_system->GetButton(1)->GetHeight(), w = m_system->GetButton(1)->GetWidth();
        ASSERT_GT(h, 0);
        const int32_t spacing = (m_system->ImageHeight() - 2 * c.margin - h) / (n - 1);
        for (int i = 0; i < n; ++i) {
            CButton* button = m_system->GetButton(c.order[size_t(i)]);
            EXPECT_TRUE(button->IsVisibleInTree()) << c.order[size_t(i)];
            EXPECT_EQ(button->GetX(), 300 + (m_system->ImageWidth() - w) / 2);
            EXPECT_EQ(button->GetY(), 150 + c.margin + i * spacing) << c.order[size_t(i)];
        }
        EXPECT_EQ(m_system->GetButton(0)->IsVisibleInTree(), c.gameOver);
        EXPECT_FALSE(m_system->GetButton(SYSTEM_HIDDEN_BUTTON)->IsVisibleInTree());
        Frame()->FillSurface(demoart::kBackground, nullptr);
        ASSERT_TRUE(m_system->Draw());
        EXPECT_GT(ShareDrawn(*m_system), 0.95);
        EXPECT_TRUE(
            qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + c.golden + ".png"));
    }
}

TEST_F(SystemWindowTest, QuestionsAreAnsweredThroughTheBoxAndOnlyOneIsOpen) {
    // Characters: the question opens, the menu stays behind it.
    ClickButton(1);
    ASSERT_TRUE(Box());
    EXPECT_TRUE(m_system->IsVisibleInTree());
    EXPECT_STREQ(Box()->Text().Row(0).front().text, GetTableText(14, 683));
    EXPECT_LT(Box()->GetY(), 300 - Box()->BackgroundHeight() / 2);
    // Another button while it is open does nothing.
    ClickButton(6);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_system->IsVisibleInTree());
    // Cancel: the choice stays unset and the menu goes.
    Key(kSystemScanEscape, plat::VK_ESCAPE);
    EXPECT_FALSE(Box());
    EXPECT_EQ(m_system->GetChoice(), -1);
    EXPECT_FALSE(m_system->IsVisibleInTree());

    // Title: the menu hides at once behind its question; OK takes it.
    m_system->Show();
    ClickButton(2);
    ASSERT_TRUE(Box());
    EXPECT_FALSE(m_system->IsVisibleInTree());
    Key(kSystemScanEnter, plat::VK_RETURN);
    EXPECT_FALSE(Box());
    EXPECT_EQ(m_system->GetChoice(), 2);
}

TEST_F(SystemWindowTest, EachButtonsOutcome) {
    struct Case {
        int button;
        bool gameOver;
        int32_t choice;
        size_t requests;
    } cases[] = {
        {0, true, 0, 0},    // the game-over choice, at once
        {6, false, -1, 1},  // the item shop: request 82/2
        {5, false, -1, 0},  // back to the game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        m_system->SetChoice(-1);
        m_system->SetGameOverMode(c.gameOver);
        m_system->Show();
        ClickButton(c.button);
        EXPECT_EQ(m_system->GetChoice(), c.choice);
        EXPECT_FALSE(m_system->IsVisibleInTree());
        EXPECT_FALSE(Box());
        const std::vector<settingstest::Bytes> sent = Sent();
        ASSERT_EQ(sent.size(), c.requests);
        if (c.requests) {
            EXPECT_EQ(sent[0], (settingstest::Bytes{82, 2}));
        }
    }
}

// The field finds the window by its identifier: the player's death puts it in
// game-over mode, the revival takes it out again.
TEST_F(SystemWindowTest, DeathAndRevivalReachTheWindowByItsIdentifier) {
    StartChars();
    ASSERT_EQ(m_driver->Mgr().FindWindowByName(SYSTEM_WINDOW_NAME), m_system);
    m_system->SetGameOverMode(false);
    const auto appearance = [&](bool dead) {
        CCharCreateFields f;
        f.m_charId = 1;
        f.m_ownFlag = 1;
        f.m_resourceId = CHAR_PLAYER_BASE;
        CopyRecordText(f.m_name, "Ardent");
        if (dead) f.m_status[1] = 1u << 16;  // status 49
        CCharCreateMsg msg;
        msg.Set(f);
        return g_pCharMgr->AddOrUpdateChar(msg) != nullptr;
    };
    ASSERT_TRUE(appearance(true));
    ASSERT_TRUE(g_pCharMgr->PostRecord(std::make_unique<CGameOverMsg>(), 0));
    g_pCharMgr->ProcessQueue();
    EXPECT_TRUE(m_system->IsGameOverMode());
    ASSERT_TRUE(appearance(false));
    EXPECT_FALSE(m_system->IsGameOverMode());
}

}  // namespace
