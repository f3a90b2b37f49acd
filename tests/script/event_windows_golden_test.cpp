// The event windows drawn on the demo data (their animations and texture
// sheets built with our tools from demo/pack, the animation names of table
// 2) and compared with the stored pictures; QM_REFRESH_GOLDEN=1 rewrites
// them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "data/char_resource_mgr.h"
#include "platform/keyboard.h"
#include "script/event_panel_window.h"
#include "script/event_selection_window.h"
#include "script/event_talk_window.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/demo_art_build.h"
#include "tests/ui/ui_picture_fixture.h"
#include "ui/button.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace {

class EventWindowsGoldenTest : public UiPictureFixture {
protected:
    void SetUp() override {
        UiPictureFixture::SetUp();
        BringUpAnimations(m_freetype);
        // The three windows' art and the shared icons of their buttons.
        demoart::LinkDemoArt(m_dir.Path(), {"5000", "5001", "5002", "2123", "1500", "1501", "1502", "1510",
                                            "1923", "2140", "1926", "2125", "2126", "1925"});
        StartPlay(demoart::DemoTable("0002.Z5D.txt"));
        // The demo's NPC rows, among them the Seer and her face animation,
        // and its player rows with the types' portraits and class icons.
        WriteTable(CCharResourceMgr::NPC_FILE, demoart::DemoTable("0010.Z5D.txt"));
        WriteTable(CCharResourceMgr::PLAYER_FILE, demoart::DemoTable("0011.Z5D.txt"));
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
    }
    void TearDown() override {
        g_pCharResourceMgr = nullptr;
        m_resources.reset();
        UiPictureFixture::TearDown();
    }
    qmtest::RgbImage Picture() { return qmtest::ToRgb(Frame()->Surface()->Pixels(), 800, 600); }

    plat::FreeTypeFontBackend m_freetype;
    std::unique_ptr<CCharResourceMgr> m_resources;
};

TEST_F(EventWindowsGoldenTest, TalkSelectionAndPanelOnTheDemoData) {
    CTeam team;
    CNpcChar seer;  // the demo's NPC row 4, whose face animation has two looks
    seer.SetRow(4);
    ASSERT_EQ(seer.GetFaceAniId(), 2140);
    struct Case {
        const char* golden;
        std::function<std::unique_ptr<CBaseWindow>()> make;
    };
    const Case cases[] = {
        {"event_talk",  // the dialogue box with a name, and a speech box
         [] {
             auto talk = std::make_unique<CEventTalkWindow>();
             talk->AddLine(0, 0, nullptr, "Elder",
                           "Welcome, traveller. The well has run dry since the last moon; will you help us?",
                           0, 0);
             talk->AddLine(0, 2, nullptr, nullptr, "Over here!", 0, 0);
             talk->OnKeyDown(plat::VK_RETURN, nullptr);  // every page shown whole
             return talk;
         }},
        {"event_talk_faces",  // the Seer's face, calm in the dialogue box and smiling in a speech box
         [&seer] {
             auto talk = std::make_unique<CEventTalkWindow>();
             EXPECT_TRUE(talk->AddLine(0, 0, &seer, "Seer",
                                       "The stars turned last night. Something walks the old road again.", 0,
                                       0));
             EXPECT_TRUE(talk->AddLine(0, 1, &seer, nullptr, "But you are ready.", 1, 0));
             EXPECT_EQ(talk->Line(1).mode, 1u) << "the speech box keeps its face";
             talk->OnKeyDown(plat::VK_RETURN, nullptr);
             return talk;
         }},
        {"event_notice",  // the notice banner fading in, 60 frames on (alpha 122)
         [this] {
             auto talk = std::make_unique<CEventTalkWindow>();
             talk->SetNotice("The well runs again.", 0, 1, 0);
             for (int frame = 0; frame < 60; ++frame) talk->Draw();
             Frame()->FillSurface(demoart::kBackground, nullptr);
             return talk;
         }},
        {"event_selection",  // the title and two answers, settled
         [] {
             auto selection = std::make_unique<CEventSelectionWindow>();
             selection->BeginSelection(0, "Will you help the village?", 1, 0, nullptr, 0);
             selection->AddAnswer("Yes, gladly.");
             selection->AddAnswer("Not now.");
             selection->OpenSelection();
             for (uint32_t frame = 0; frame <= EVENT_APPEAR_FRAMES; ++frame) selection->Draw();
             return selection;
         }},
        {"event_selection_team",  // a team of a knight and a mystic: the knight has chosen
         [] {
             auto selection = std::make_unique<CEventSelectionWindow>();
             selection->BeginSelection(0, "Shall we enter the crypt?", 0b11, 0, nullptr, 1);
             selection->AddAnswer("Onwards.");
             selection->AddAnswer("Turn back.");
             const int32_t votes[14] = {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
             selection->SetVotes(votes);
             selection->OpenSelection();
             for (uint32_t frame = 0; frame <= EVENT_APPEAR_FRAMES; ++frame) selection->Draw();
             EXPECT_EQ(selection->VoteCountText(), "(1/2)");
             return selection;
         }},
        {"event_panel",  // three members: the player ready, one waiting (on the map), one offline
         [&team] {
             for (const auto& [name, state] :
                  {std::pair{"Me", uint8_t(3)}, {"Ann", uint8_t(3)}, {"Bob", uint8_t(0)}}) {
                 CTeamMember fields;
                 CopyRecordText(fields.m_name, name);
                 fields.m_state = state;
                 team.AddOrUpdateMember(fields, "Me");
             }
             auto panel = std::make_unique<CEventPanelWindow>();
             const uint32_t ready = 1;
             panel->OpenForTeam(team, "Me", 31, 1, &ready, 0, nullptr);
             panel->SetHighlight(1);
             return panel;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Frame()->FillSurface(demoart::kBackground, nullptr);
        std::unique_ptr<CBaseWindow> window = c.make();
        ASSERT_TRUE(window->Draw());
        EXPECT_TRUE(
            qmtest::MatchesGolden(Picture(), std::string("tests/script/golden/") + c.golden + ".png"));
    }
}

}  // namespace
