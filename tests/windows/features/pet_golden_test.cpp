// The pet window (its status page and its picture page), the incubator with
// an egg, and the pet's message box drawn on the demo data (the pet Pip of
// the monster table, its skills, the egg table and the texts of table 14),
// compared with the stored pictures; QM_REFRESH_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "anim/ani_object.h"
#include "data/char_resource_mgr.h"
#include "data/skill_table_mgr.h"
#include "tests/support/window_driver.h"
#include "tests/windows/features/feature_golden.h"
#include "windows/features/pet_incubator_window.h"
#include "windows/features/pet_message_box.h"
#include "windows/features/pet_window.h"

namespace {

using featuregolden::DemoTable;

// Draws pet windows off fixed state and compares the frame surface with stored pictures. The
// fixture builds the art and tables first, then the resource and skill managers behind the global
// pointers, and only then does a test fill a window, place it and draw it. Surfaces are cleared
// between pictures, except where two windows are meant to share one.
constexpr uint32_t kPip = 2105400, kEgg = 1005400;

class PetGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        // A fatal failure inside a helper returns only from that helper; this wrapper makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(
            BuildArt({"5410", "5411", "5412", "5413", "5414", "4204"}, {"1542", "1543", "1423"}));
        for (int table : {9, 10, 11, 68, 113, 119, 138, 6, 13, 24, 31, 110, 111}) {
            char name[32];
            // Zero-padded to four digits: table 9 reads 0009.Z5D.txt, table 113 reads
            // 0113.Z5D.txt.
            std::snprintf(name, sizeof name, "%04d.Z5D.txt", table);
            WriteTable(table, DemoTable(name));
        }
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        m_shown = g_options.GetByte(OPT_PET_WINDOW_SHOWN);
        // With this option off, a pet record leaves the window hidden. The old value is kept
        // because g_options outlives the test.
        g_options.SetByte(OPT_PET_WINDOW_SHOWN, 1);
    }
    void TearDown() override {
        g_options.SetByte(OPT_PET_WINDOW_SHOWN, m_shown);
        // Each global is cleared before its manager is destroyed, so it never points at a freed
        // object.
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
        g_pCharResourceMgr = nullptr;
        m_resources.reset();
        FeatureGoldenFixture::TearDown();
    }
    std::unique_ptr<CCharResourceMgr> m_resources;
    std::unique_ptr<CSkillTableMgr> m_skills;
    uint8_t m_shown = 0;
};

TEST_F(PetGoldenTest, PetPagesOneAndSix) {
    CPetWindow pet;
    // The gauges read 30.0% (300 of 1000), 65% (6500 of 10000) and 4/9; intimacy below 8000 keeps
    // the evolve button away.
    pet.SetPetInfo(std::to_string(kPip).c_str(), "Pip", 2, 300, 1000, 6500, 4, 9, 0, {}, {3005400, 3005401},
                   {3005404});
    ASSERT_TRUE(pet.HasPet());
    pet.SetPage(1);
    // Placed after SetPage, since unfolding from the bar moves the window to keep its bottom edge.
    pet.SetPosition(200, 150);
    ASSERT_TRUE(pet.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_pet_status.png"));
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    pet.SetPage(6);
    pet.SetPosition(200, 150);
    ASSERT_TRUE(pet.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_pet_look.png"));
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    // Offered skills take the slots after the two learned ones, so they must be set before page 2
    // is drawn.
    pet.SetSkillChoices({3005402, 3005403});
    pet.SetPage(2);
    pet.SetPosition(200, 150);
    ASSERT_TRUE(pet.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_pet_skills.png"));
}

// The pointer rests on the first learned skill: its description runs in the
// name's place, the other skill keeps its name.
TEST_F(PetGoldenTest, TheSkillUnderThePointerShowsItsDescriptionInItsNamesPlace) {
    qmtest::WindowDriver driver;
    auto* pet = driver.Add(new CPetWindow);
    pet->SetPetInfo(std::to_string(kPip).c_str(), "Pip", 2, 300, 1000, 6500, 4, 9, 0, {}, {3005400, 3005401},
                    {});
    ASSERT_TRUE(pet->IsDrawOn());
    pet->SetPage(2);
    pet->SetPosition(200, 150);
    driver.MoveTo(pet->SkillSlotX() + 5, pet->SkillSlotY(0) + 5);
    // Stops at the first frame with a running description, so the text is caught at its start; 20
    // frames bound the wait.
    for (int i = 0; i < 20 && pet->Marquee().empty(); ++i) driver.Frame();
    ASSERT_FALSE(pet->Marquee().empty());
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    ASSERT_TRUE(pet->Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_pet_skill_marquee.png"));
}

TEST_F(PetGoldenTest, IncubatorWithAnEggAndThePetsMessageBox) {
    CPetIncubatorWindow incubator;
    incubator.Show();
    incubator.SetPosition(250, 200);
    // 65 seconds show as 2 minutes (65 / 60 + 1) and, being at most 1200, as the hard-shaking egg.
    incubator.SetIncubatorInfo(std::to_string(kEgg).c_str(), 65, 6200, 5000, 3, {}, {});
    ASSERT_TRUE(incubator.Draw());
    CPetMessageBox box;
    box.SetPetImage(5413);
    // The second text breaks at 30 bytes, after "And then"; the space at the break is dropped.
    box.SetText("Pip rolls over for you.", "Again! Do that again! And then we dig for seeds by the well.");
    box.Show();
    box.SetPosition(250, 400);
    ASSERT_TRUE(box.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_pet_incubator.png"));
}

}  // namespace
