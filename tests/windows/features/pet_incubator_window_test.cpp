// The pet incubator and the pet message box: the egg's state and the
// minutes shown by the time left, the count-down only within the egg's
// range, the largest step of the server's time reports, drops on the egg
// slot and the gauges (asked or not, through the dragged item's hover), the
// hatch that tells the server and shows the pet window; the message box's
// line breaking and its face made once the player exists.
#include "windows/features/pet_incubator_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/handlers/window_records.h"
#include "platform/codepage.h"
#include "tests/windows/features/pet_fixture.h"
#include "ui/message_box.h"
#include "windows/features/pet_message_box.h"

namespace {

using pettest::Bytes;

Bytes IncubatorItem(uint8_t slot, uint8_t action) {
    return {69, 0, 1, slot, action};
}

// The bed has no picture for the incubator: it takes its picture's size, so
// that the pointer finds it.
struct SizedIncubator : CPetIncubatorWindow {
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 299, m_y + 169};
        return true;
    }
};

class IncubatorTest : public pettest::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        m_incubator = m_driver.Add(new SizedIncubator);
        m_incubator->Show();
        m_incubator->SetPosition(100, 100);
        m_incubator->SetActive(true, false);
        m_driver.Frame();
        Sent();
    }
    void Egg(uint32_t seconds, uint16_t gauge2 = 5000) {
        m_incubator->SetIncubatorInfo(std::to_string(pettest::kEggId).c_str(), seconds, 1000, gauge2, 7, {},
                                      {});
    }
    // The item carried from the bag over the window's point and let go.
    void DragOnto(CItemIcon* icon, int32_t dx, int32_t dy) { DropAt(icon, 100 + dx, 100 + dy); }

    CPetIncubatorWindow* m_incubator = nullptr;
};

TEST_F(IncubatorTest, ShownItAsksForTheIncubator) {
    m_incubator->Hide();
    m_incubator->Show();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{69, 0, 0}}));
}

TEST_F(IncubatorTest, TheEggStateAndMinutesFollowTheTimeLeft) {
    struct Case {
        uint32_t seconds;
        int32_t state;
        const char* digits;
    } cases[] = {
        {7200, EGG_RESTING, "121"}, {3601, EGG_RESTING, "61"},      {3600, EGG_SHAKING, "61"},
        {1201, EGG_SHAKING, "21"},  {1200, EGG_SHAKING_HARD, "21"}, {59, EGG_SHAKING_HARD, "1"},
    };
    for (const Case& c : cases) {
        m_incubator->ClearEgg();
        Egg(c.seconds);
        EXPECT_EQ(m_incubator->GetEggState(), c.state) << c.seconds;
        EXPECT_EQ(m_incubator->GetMinutesText(), c.digits) << c.seconds;
        EXPECT_EQ(EggStateFor(c.seconds), c.state);
    }
    // The server's time report moves it on; the empty egg text empties it.
    m_incubator->SetTimeLeft(4000);
    EXPECT_EQ(m_incubator->GetEggState(), EGG_RESTING);
    m_incubator->SetIncubatorInfo("", 0, 0, 0, 0, {}, {});
    EXPECT_EQ(m_incubator->GetEggState(), EGG_EMPTY);
    EXPECT_EQ(m_incubator->GetEgg(), 0u);
}

TEST_F(IncubatorTest, TheCountDownRunsOnlyWithTheSecondGaugeInRange) {
    Egg(600, 0);  // gauge 2 at the range's low end: outside
    m_driver.SetFrameTime(1500);
    m_driver.Frame(4);
    EXPECT_EQ(m_incubator->GetSecondsLeft(), 600u);
    EXPECT_EQ(m_incubator->GetMinutesText(), "11");
    m_incubator->SetProgress(1000, 4000, 7);
    m_driver.Frame(4);
    EXPECT_EQ(m_incubator->GetSecondsLeft(), 594u);
    EXPECT_EQ(m_incubator->GetMinutesText(), "10");
    // Back outside: the time stands.
    m_incubator->SetProgress(1000, 10000, 7);
    m_driver.Frame(4);
    EXPECT_EQ(m_incubator->GetSecondsLeft(), 594u);
}

TEST_F(IncubatorTest, OnlyAReportFewerThanSixtySecondsAboveTheCountRaisesTheLargestStep) {
    Egg(600);
    struct Case {
        uint32_t reported, largest;
    } cases[] = {{630, 30}, {700, 30}, {690, 30}, {650, 30}, {700, 50}, {760, 50}};
    // 700 after 630: +70; 690 after 700: below; 650 after 690: below; 700 after 650: +50; 760: +60.
    for (const Case& c : cases) {
        m_incubator->SetTimeLeft(c.reported);
        EXPECT_EQ(m_incubator->GetLargestStep(), c.largest) << c.reported;
    }
}

TEST_F(IncubatorTest, DropsOnTheGaugesWithoutTheQuestionSendAtOnce) {
    g_options.SetByte(OPT_INCUBATOR_ASK, 0);
    Egg(600);
    auto food = Item(itemtest::kPotion, 9);
    DragOnto(food.get(), 150, 100);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{IncubatorItem(9, 0)}));
    DragOnto(food.get(), 175, 100);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{IncubatorItem(9, 1)}));
    // An egg is no gauge item; off the window nothing.
    auto egg = Item(pettest::kEggRow, 4);
    DragOnto(egg.get(), 150, 100);
    DragOnto(food.get(), 250, 190);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(food->IsDisabled());
}

TEST_F(IncubatorTest, AnEggOnTheSlotIsAskedAndCancelSendsNothing) {
    auto egg = Item(pettest::kEggRow, 4);
    auto food = Item(itemtest::kPotion, 9);
    // Not an egg: the empty slot takes nothing.
    DragOnto(food.get(), 60, 90);
    EXPECT_EQ(m_incubator->GetQuestion()->IsDrawOn(), false);
    DragOnto(egg.get(), 60, 90);
    EXPECT_TRUE(egg->IsDisabled());
    EXPECT_EQ(storagetest::BoxText(m_incubator->GetQuestion()), "14/496");
    EXPECT_TRUE(Sent().empty());
    Answer(m_incubator->GetQuestion(), false);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(egg->IsDisabled());
    EXPECT_EQ(m_incubator->GetHeldItem(), nullptr);
    DragOnto(egg.get(), 60, 90);
    Answer(m_incubator->GetQuestion(), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{IncubatorItem(4, 0)}));
    // With an egg, a gauge drop asks too (row 510, then 497).
    Egg(600);
    DragOnto(food.get(), 175, 100);
    EXPECT_EQ(storagetest::BoxText(m_incubator->GetQuestion()), "14/497");
    // The question holds the window: more food dropped on the other gauge
    // under it stays in the bag, and OK sends the food it asked about.
    auto more = Item(itemtest::kPotion, 10);
    DragOnto(more.get(), 150, 100);
    EXPECT_FALSE(more->IsDisabled());
    EXPECT_EQ(storagetest::BoxText(m_incubator->GetQuestion()), "14/497");
    Answer(m_incubator->GetQuestion(), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{IncubatorItem(9, 1)}));
}

// Closed with its question open, the dropped egg is given back and a later
// opening asks nothing.
TEST_F(IncubatorTest, ClosingWithTheQuestionOpenGivesTheItemBack) {
    auto egg = Item(pettest::kEggRow, 4);
    DragOnto(egg.get(), 60, 90);
    ASSERT_TRUE(egg->IsDisabled());
    ASSERT_TRUE(m_incubator->GetQuestion()->IsDrawOn());
    Press(m_incubator->GetCloseButton());
    EXPECT_FALSE(m_incubator->IsDrawOn());
    EXPECT_FALSE(egg->IsDisabled());
    EXPECT_EQ(m_incubator->GetHeldItem(), nullptr);
    m_incubator->Show();
    m_driver.Frame();
    EXPECT_FALSE(m_incubator->GetQuestion()->IsDrawOn());
    EXPECT_EQ(Sent().size(), 1u) << "only the open request, no item";
}

TEST_F(IncubatorTest, TheHatchTellsTheServerAndShowsThePetWindow) {
    auto* pets = m_driver.Add(new CPetWindow);
    pets->SetPetInfo(std::to_string(pettest::kPet).c_str(), "Pip", 0, 0, 10, 0, 0, 0, 0, {}, {}, {});
    pets->Hide();
    g_options.SetByte(OPT_PET_WINDOW_SHOWN, 0);
    Egg(2);
    Sent();
    m_driver.SetFrameTime(1100);
    m_driver.Frame(2);
    EXPECT_EQ(m_incubator->GetMinutesText(), "1");
    // At 0 the hatching animation plays to its end.
    m_driver.SetFrameTime(200);
    for (int i = 0; i < 50 && m_incubator->IsDrawOn(); ++i) m_driver.Frame();
    EXPECT_FALSE(m_incubator->IsDrawOn());
    EXPECT_EQ(m_incubator->GetEggState(), EGG_EMPTY);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{69, 1, 4}}));
    EXPECT_TRUE(pets->IsDrawOn());
    EXPECT_EQ(g_options.GetByte(OPT_PET_WINDOW_SHOWN), 1);
}

// An egg whose picture has its resting and shaking motions but no hatching
// one still hatches when its time runs out.
TEST_F(IncubatorTest, AnEggWhosePictureLacksTheHatchStillHatches) {
    using namespace anitest;
    constexpr uint16_t kShakingEggAni = 4998;
    std::vector<AniFileMotion> motions;
    for (uint32_t m : {0u, 1u, 3u}) motions.push_back(Motion(m, {Direction(2, {Layer({Image(0)})}, 80)}));
    m_ani.Write(kShakingEggAni, File(14, motions));
    qmtest::TableBuilder eggs(1, 3);
    eggs.U32(0).U16(2).Set(0, 0, pettest::kEggId).Set(2, 0, kShakingEggAni);
    m_db.Write(INCUBATOR_EGG_TABLE, eggs);
    auto* incubator = m_driver.Add(new SizedIncubator);
    incubator->Show();
    m_driver.Frame();
    incubator->SetIncubatorInfo(std::to_string(pettest::kEggId).c_str(), 2, 1000, 5000, 7, {}, {});
    ASSERT_EQ(incubator->GetEggState(), EGG_SHAKING_HARD);
    Sent();
    m_driver.SetFrameTime(200);
    for (int i = 0; i < 50 && incubator->GetEggState() != EGG_EMPTY; ++i) m_driver.Frame();
    EXPECT_EQ(incubator->GetEggState(), EGG_EMPTY);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{69, 1, 4}}));
}

TEST_F(IncubatorTest, TheRecordsThroughThePortAndTheJoinedNames) {
    auto info = std::make_unique<CEggInfoMsg>();
    std::snprintf(info->m_name, sizeof info->m_name, "%u", pettest::kEggId);
    info->m_a = 65;
    info->m_c = 5000;
    info->m_lists[0] = {itemtest::kIds[itemtest::kPotion], itemtest::kIds[itemtest::kScroll]};
    Post(m_incubator, std::move(info));
    EXPECT_EQ(m_incubator->GetEgg(), pettest::kEggId);
    EXPECT_EQ(m_incubator->GetNames(0), "Potion,Scroll");
    EXPECT_EQ(m_incubator->GetNames(1), "");
    auto progress = std::make_unique<CEggProgressMsg>();
    progress->m_values[0] = 300;
    progress->m_values[1] = 400;
    Post(m_incubator, std::move(progress));
    EXPECT_EQ(m_incubator->GetGauge(0), 300);
    auto time = std::make_unique<CWindowValueMsg>(MSG_EGG_TIME);
    time->m_value = 4000;
    Post(m_incubator, std::move(time));
    EXPECT_EQ(m_incubator->GetEggState(), EGG_RESTING);
    Sounds();
    Post(m_incubator, std::make_unique<CSignalMsg>(MSG_PET_WARNING));
    EXPECT_EQ(Sounds(), (std::vector<uint16_t>{INCUBATOR_WARNING_SOUND}));
    Post(m_incubator, std::make_unique<CSignalMsg>(MSG_EGG_CLEAR));
    EXPECT_EQ(m_incubator->GetEgg(), 0u);
    EXPECT_EQ(m_incubator->GetNames(0), "");
}

TEST(PetMessageBoxLines, BreakBetweenCharactersAndSkipTheSpaceAtABreak) {
    plat::ScopedCodePage japanese(plat::CP_SHIFT_JIS);
    const std::string a34(34, 'a'), a33(33, 'a');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {a34, {a34}},
        {a34 + "b", {a34, "b"}},
        // A double-byte character that would end at byte 35 goes to the next line whole.
        {a33 + "\x82\xa0" + "c",
         {a33,
          "\x82\xa0"
          "c"}},
        {a34 + " next", {a34, "next"}},
        // Only two lines have room.
        {std::string(100, 'z'), {std::string(34, 'z'), std::string(34, 'z')}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakPetText(c.text.c_str(), PET_FIRST_LINE_LIMIT, PET_FIRST_LINES), c.lines) << c.text;
    EXPECT_EQ(BreakPetText(std::string(31, 'y').c_str(), PET_SECOND_LINE_LIMIT, PET_SECOND_LINES),
              (std::vector<std::string>{std::string(30, 'y'), "y"}));
}

class PetMessageBoxTest : public pettest::PetFixture {};

TEST_F(PetMessageBoxTest, TheFaceIsMadeOnceThePlayerExists) {
    g_pCharMgr->RemoveAllChars(false);
    auto* box = m_driver.Add(new CPetMessageBox);
    EXPECT_FALSE(box->IsDrawOn());
    box->Show();
    EXPECT_EQ(box->GetFace(), nullptr);
    box->Hide();
    MakePlayer();
    box->Show();
    EXPECT_NE(box->GetFace(), nullptr);
    box->SetPetImage(PET_NO_ANIMATION);
    EXPECT_EQ(box->GetPetImage(), nullptr);
    box->SetPetImage(uint16_t(chartest::kCharAni));
    EXPECT_NE(box->GetPetImage(), nullptr);
    // Its close button hides it through the input queue.
    box->SetActive(true, false);
    Press(box->GetCloseButton());
    EXPECT_FALSE(box->IsDrawOn());
}

}  // namespace
