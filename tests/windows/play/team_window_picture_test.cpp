// The team window on the demo art: the name form for an invitee and the
// team's page with its members (their states, marks and gauges), and the
// mini team window's rows, each a golden picture.
#include <gtest/gtest.h>

#include "net/handlers/record_text.h"
#include "tests/windows/play/settings_fixture.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "windows/play/mini_team_window.h"
#include "windows/play/team_window.h"
#include "world/chars/char_controller.h"

namespace {

class TeamPictureTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        StartChars();
        m_bram = MakeChar(40, "Bram", false);
        ASSERT_TRUE(m_bram);
        m_team = m_driver->Add(new CTeamWindow);
        m_team->SetPosition(200, 120);
        m_team->Show();
        m_team->SetActive(true, false);
    }
    void TearDown() override {
        m_driver->Mgr().DeleteAllChildren();
        SettingsFixture::TearDown();
    }
    // A member of the type (0 the knight, 1 the mystic: their class icons).
    void Member(const char* name, uint8_t state, uint8_t gauge, uint8_t flagA, uint8_t flagB, uint8_t shown,
                uint32_t type = 0) {
        CTeamMember m;
        CopyRecordText(m.m_name, name);
        m.m_state = state;
        m.m_gauge = gauge;
        m.m_flagA = flagA;
        m.m_flagB = flagB;
        m.m_shown = shown;
        m.m_resourceId = CHAR_PLAYER_BASE + type;
        m_player->GetData()->Party().AddOrUpdateMember(m, "Ardent");
    }
    void Snap(CBaseWindow& window, const char* golden) {
        Frame()->FillSurface(demoart::kBackground, nullptr);
        ASSERT_TRUE(window.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + golden + ".png"));
    }

    CTeamWindow* m_team = nullptr;
    CChar* m_bram = nullptr;
};

TEST_F(TeamPictureTest, TheFormAndTheTeamsPage) {
    m_team->OnInviteAccepted("Bram");
    m_team->GetInfoBox()->Hide();
    ASSERT_TRUE(m_team->GetNameBox()->IsVisibleInTree());
    Snap(*m_team, "demo_team_window_form");
    EXPECT_GT(ShareDrawn(*m_team), 0.95);

    m_team->SetTeam("Crew");
    m_team->SetShareMode(1);
    Member("Ardent", 3, 80, 0, 1, 0, 1);
    Member("Bram", 3, 140, 1, 0, 1);
    Member("Cid", 1, 0, 0, 0, 0, 1);
    Member("Dee", 0, 0, 0, 0, 0);
    m_team->SetLeader("Ardent");
    m_driver->Click(0, 200 + 100, 120 + 22 + 30 + 5);
    m_driver->Frame(2);
    EXPECT_STREQ(m_team->SelectedName(), "Bram");
    Snap(*m_team, "demo_team_window");

    auto* mini = m_driver->Add(new CMiniTeamWindow);
    mini->AddMember("Bram");
    mini->AddMember("Gone");  // no member: no gauge
    Snap(*mini, "demo_mini_team_window");
}

}  // namespace
