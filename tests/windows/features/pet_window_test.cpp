// The pet window: the pet's records, the evolve button's rule, the gauges'
// texts (a zero maximum never divides), the name and lists cut to what the
// window holds, the bar's pop-up, tabs and name box through the input
// queue, feeding by a drop with and without the question, learning an
// offered skill, the warning's blink and sound, and the evolution.
#include "windows/features/pet_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/handlers/window_records.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "tests/support/byte_append.h"
#include "tests/windows/features/pet_fixture.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "windows/features/pet_message_box.h"

namespace {

using pettest::Bytes;
using pettest::kPet;

Bytes PetRequest(uint8_t sub, Bytes rest = {}) {
    Bytes out = {69, 1, sub};
    qmtest::AppendBytes(out, rest.begin(), rest.end());
    return out;
}

struct Info {
    std::string kind = std::to_string(kPet), name = "Pip";
    uint32_t stage = 2, experience = 500, next = 500;
    uint16_t intimacy = 8000, value = 3, maximum = 9;
    std::vector<uint32_t> items, learned{3000001, 3000002}, second;
};

class PetWindowTest : public pettest::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        m_pet = m_driver.Add(new CPetWindow);
        Sent();
    }
    void Send(const Info& i) {
        auto record = std::make_unique<CPetInfoMsg>();
        std::snprintf(record->m_name, sizeof record->m_name, "%s", i.kind.c_str());
        std::snprintf(record->m_second, sizeof record->m_second, "%s", i.name.c_str());
        record->m_a = i.stage;
        record->m_b = i.experience;
        record->m_c = i.next;
        record->m_d = i.intimacy;
        record->m_e = i.value;
        record->m_f = i.maximum;
        record->m_lists[0] = i.items;
        record->m_lists[1] = i.learned;
        record->m_lists[2] = i.second;
        Post(m_pet, std::move(record));
    }
    void Offer(std::vector<uint32_t> ids) {
        auto record = std::make_unique<CPetListMsg>();
        record->m_values = std::move(ids);
        Post(m_pet, std::move(record));
    }
    // The server's evolution: the window turns to its page.
    void Evolve() {
        auto record = std::make_unique<CPetNameMsg>();
        std::snprintf(record->m_name, sizeof record->m_name, "%u", pettest::kOtherPet);
        Post(m_pet, std::move(record));
    }
    bool EvolveShown() { return m_pet->GetButton(CPetWindow::BUTTON_EVOLVE)->IsDrawOn(); }
    void ClickAt(int32_t dx, int32_t dy, int button = 0) {
        m_driver.Click(button, m_pet->GetX() + dx, m_pet->GetY() + dy);
        m_driver.Frame();
    }
    void ClickTab(int tab) { ClickAt(200 + 45 * tab, 40); }

    CPetWindow* m_pet = nullptr;
};

TEST_F(PetWindowTest, CreatedHiddenOnTheBarAndAsksForThePet) {
    auto* pet = m_driver.Add(new CPetWindow);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(0)}));
    EXPECT_FALSE(pet->IsDrawOn());
    EXPECT_EQ(pet->GetPage(), 0);
    // No pet known: Show leaves it hidden.
    pet->Show();
    EXPECT_FALSE(pet->IsDrawOn());
}

TEST_F(PetWindowTest, TheEvolveRule) {
    struct Case {
        const char* what;
        uint32_t stage, experience, next;
        uint16_t intimacy;
        size_t learned;
        bool shown;
    } cases[] = {
        {"ready", 2, 500, 500, 8000, 2, true},
        {"intimacy below 8000", 2, 500, 500, 7999, 2, false},
        {"experience not full", 2, 499, 500, 9000, 2, false},
        {"no experience", 2, 0, 0, 9000, 2, false},
        {"a skill short", 2, 500, 500, 9000, 1, false},
        {"stage 4", 4, 500, 500, 9000, 4, false},
    };
    for (const Case& c : cases) {
        PetRecord pet;
        pet.stage = c.stage;
        pet.experience = c.experience;
        pet.next = c.next;
        pet.intimacy = c.intimacy;
        pet.learned.assign(c.learned, 3000001);
        EXPECT_EQ(PetCanEvolve(pet), c.shown) << c.what;
    }
    // In the window: shown on pages 1-6, never on the bar or the evolution page.
    Send(Info{});
    ASSERT_TRUE(m_pet->IsDrawOn());
    EXPECT_FALSE(EvolveShown());
    for (int32_t page = 1; page <= 6; ++page) {
        m_pet->SetPage(page);
        EXPECT_TRUE(EvolveShown()) << page;
    }
    m_pet->SetPage(7);
    EXPECT_FALSE(EvolveShown());
    m_pet->SetPage(1);
    Info low;
    low.intimacy = 7999;
    Send(low);
    EXPECT_FALSE(EvolveShown());
    m_pet->SetPetStats(2, 500, 500, 8000, 3, 9);
    EXPECT_TRUE(EvolveShown());
    Sent();
    Press(m_pet->GetButton(CPetWindow::BUTTON_EVOLVE));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(6)}));
}

TEST_F(PetWindowTest, GaugeTextsNeverDivideByZeroNorWrap) {
    struct Case {
        uint32_t experience, next;
        uint16_t intimacy, value, maximum;
        const char* texts[3];
        double ratios[3];
    } cases[] = {
        {250, 1000, 5050, 3, 9, {"25.0%", "50%", "3/9"}, {0.25, 0.505, 3.0 / 9}},
        // A maximum of 0 is kept as the value + 1: the gauge stays short of full.
        {7, 0, 10000, 5, 0, {"87.5%", "100%", "5/6"}, {7.0 / 8, 1, 5.0 / 6}},
        {0, 0, 0, 0, 0, {"0.0%", "0%", "0/1"}, {0, 0, 0}},
        // At the type's top + 1 would wrap: the 0 stays, an empty gauge.
        {0xFFFFFFFFu, 0, 0, 0xFFFF, 0, {"0.0%", "0%", "65535/0"}, {0, 0, 0}},
    };
    Send(Info{});
    for (const auto& c : cases) {
        // Both records: the growth report and the full record.
        for (bool full : {false, true}) {
            if (full) {
                Info i;
                i.experience = c.experience;
                i.next = c.next;
                i.intimacy = c.intimacy;
                i.value = c.value;
                i.maximum = c.maximum;
                Send(i);
            } else {
                m_pet->SetPetStats(1, c.experience, c.next, c.intimacy, c.value, c.maximum);
            }
            for (int i = 0; i < 3; ++i) EXPECT_EQ(m_pet->GaugeText(i), c.texts[i]) << full;
            const PetRecord& pet = m_pet->Pet();
            EXPECT_DOUBLE_EQ(PetGaugeRatio(pet.experience, pet.next), c.ratios[0]) << full;
            EXPECT_DOUBLE_EQ(PetGaugeRatio(pet.intimacy, 10000), c.ratios[1]) << full;
            EXPECT_DOUBLE_EQ(PetGaugeRatio(pet.value, pet.maximum), c.ratios[2]) << full;
        }
    }
    m_pet->SetPage(1);
    m_driver.DrawFrames(true);
    m_driver.Frame();
}

TEST_F(PetWindowTest, TheNameIsCutToSixteenBytesBetweenCharacters) {
    plat::ScopedCodePage japanese(plat::CP_SHIFT_JIS);
    EXPECT_EQ(CutPetName(std::string(255, 'a').c_str()), std::string(16, 'a'));
    // A double-byte character over the 16th byte goes whole.
    EXPECT_EQ(CutPetName((std::string(15, 'b') + "\x82\xa0" + "c").c_str()), std::string(15, 'b'));
    EXPECT_EQ(CutPetName(nullptr), "");
    Info long_name;
    long_name.name = std::string(200, 'x');
    Send(long_name);
    EXPECT_EQ(m_pet->Pet().name, std::string(16, 'x'));
}

TEST_F(PetWindowTest, KindsThatAreNoPetHideTheWindow) {
    Send(Info{});
    ASSERT_TRUE(m_pet->IsDrawOn());
    for (const char* kind : {"", "2000005", "abc"}) {
        Info i;
        i.kind = kind;
        Send(i);
        EXPECT_FALSE(m_pet->IsDrawOn()) << kind;
        EXPECT_FALSE(m_pet->HasPet()) << kind;
        Send(Info{});
        EXPECT_TRUE(m_pet->IsDrawOn()) << kind;
    }
    // With the shown option off a record leaves it hidden.
    m_pet->Hide();
    g_options.SetByte(OPT_PET_WINDOW_SHOWN, 0);
    Info other;
    other.kind = std::to_string(pettest::kOtherPet);
    Send(other);
    EXPECT_TRUE(m_pet->HasPet());
    EXPECT_FALSE(m_pet->IsDrawOn());
}

// A pet from resource 2100654 on carries its twinkle: the look page places
// it at the pet and draws it behind and in front; every frame updates it.
// One below carries none.
TEST_F(PetWindowTest, TheLookPageDrawsThePetWithItsTwinkle) {
    Send(Info{});
    ASSERT_NE(m_pet->GetPreview(), nullptr);
    EXPECT_EQ(Effects(m_pet->GetPreview())->effects.size(), 0u);
    Info other;
    other.kind = std::to_string(pettest::kOtherPet);
    Send(other);
    CPetChar* preview = m_pet->GetPreview();
    ASSERT_NE(preview, nullptr);
    chartest::FakeEffectList* effects = Effects(preview);
    ASSERT_NE(effects, nullptr);
    ASSERT_TRUE(effects->HasEffect(PET_EFFECT_KEY, 0));
    const std::vector<int32_t>& twinkle = effects->effects[std::make_pair(PET_EFFECT_KEY, 0u)];
    ASSERT_EQ(twinkle.size(), 4u);
    EXPECT_EQ(twinkle[1], int32_t(PET_EFFECT_ANI));
    const int updates = effects->updates;
    m_driver.Frame();
    EXPECT_GT(effects->updates, updates);
    effects->log.clear();
    m_pet->SetPage(6);
    m_pet->Draw();
    EXPECT_EQ(effects->log, (std::vector<std::string>{"behind", "front"}));
    ASSERT_FALSE(effects->placed.empty());
    CAniObject* ani = preview->GetAniObject();
    EXPECT_EQ(effects->placed.back(),
              "screen " + std::to_string(ani->m_screenX) + " " + std::to_string(ani->m_screenY));
}

TEST_F(PetWindowTest, LongListsKeepIconsForTheFirstFiveAndSixteenAndAStaleIndexSendsNothing) {
    Info many;
    many.learned = {1, 2, 3, 4, 5, 6, 7};
    many.stage = 7;
    Send(many);
    std::vector<uint32_t> offered;
    for (uint32_t i = 0; i < 20; ++i) offered.push_back(3000100 + i);
    Offer(offered);
    EXPECT_EQ(m_pet->Offered().size(), 20u);
    EXPECT_EQ(m_pet->LearnedIcon(5), nullptr);
    EXPECT_EQ(m_pet->OfferedIcon(16), nullptr);
    // Stepping to the last offered skill (no icon past 16) and drawing each page.
    m_pet->SetPage(3);
    for (int i = 0; i < 25; ++i) Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
    EXPECT_EQ(m_pet->GetSelected(), 19);
    m_driver.DrawFrames(true);
    for (int32_t page = 1; page <= 7; ++page) {
        m_pet->SetPage(page == 4 ? 3 : page);
        m_driver.Frame();
    }
    m_pet->SetPage(3);
    Sent();
    // The question is asked, then the offered list empties before the answer.
    Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
    Offer({});
    Answer(m_pet->GetQuestion(), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(5)}));  // only page 2's list request
    EXPECT_EQ(m_pet->GetPage(), 2);
}

TEST_F(PetWindowTest, LearningAnOfferedSkill) {
    Send(Info{});
    Offer({3000201, 3000202});
    m_pet->SetPage(2);
    Sent();
    // The slot after the two learned skills opens the first offered skill.
    m_driver.Click(0, m_pet->SkillSlotX() + 5, m_pet->SkillSlotY(2) + 5);
    m_driver.Frame();
    ASSERT_EQ(m_pet->GetPage(), 3);
    EXPECT_EQ(m_pet->GetSelected(), 0);
    Press(m_pet->GetButton(CPetWindow::BUTTON_LEFT));
    EXPECT_EQ(m_pet->GetSelected(), 0);
    Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
    Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
    EXPECT_EQ(m_pet->GetSelected(), 1);
    // CANCEL: nothing sent, back to page 2.
    Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
    EXPECT_EQ(storagetest::BoxText(m_pet->GetQuestion()), "14/531");
    Answer(m_pet->GetQuestion(), false);
    EXPECT_EQ(m_pet->GetPage(), 2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(5)}));
    EXPECT_EQ(m_pet->Offered().size(), 2u);
    m_pet->SetPage(3);
    Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
    Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
    Answer(m_pet->GetQuestion(), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(3, {0, 0x2D, 0xC7, 0x8A, 3}), PetRequest(5)}));
    EXPECT_TRUE(m_pet->Offered().empty());
    // A learned skill's slot opens page 4; its back button page 2.
    m_driver.Click(0, m_pet->SkillSlotX() + 5, m_pet->SkillSlotY(1) + 5);
    m_driver.Frame();
    EXPECT_EQ(m_pet->GetPage(), 4);
    EXPECT_EQ(m_pet->GetSelected(), 1);
    Press(m_pet->GetButton(CPetWindow::BUTTON_BACK));
    EXPECT_EQ(m_pet->GetPage(), 2);
}

// The question names the skill shown when it was asked; a list that comes
// while it is open moves the page to that skill, and OK learns it only
// while it is still offered.
TEST_F(PetWindowTest, TheSkillLearnedIsTheOneAskedAboutWhateverListCameMeanwhile) {
    struct Case {
        const char* what;
        std::vector<uint32_t> meanwhile;
        int32_t shownAfter;  // the index the page shows once the list came
        std::vector<Bytes> sent;
    } cases[] = {
        {"the same list", {3000201, 3000202}, 1, {PetRequest(3, {0, 0x2D, 0xC7, 0x8A, 3}), PetRequest(5)}},
        {"another order", {3000202, 3000203}, 0, {PetRequest(3, {0, 0x2D, 0xC7, 0x8A, 3}), PetRequest(5)}},
        {"without it", {3000203, 3000204}, 0, {PetRequest(5)}},
    };
    Send(Info{});
    for (const Case& c : cases) {
        Offer({3000201, 3000202});
        m_pet->SetPage(2);
        m_driver.Click(0, m_pet->SkillSlotX() + 5, m_pet->SkillSlotY(2) + 5);
        m_driver.Frame();
        ASSERT_EQ(m_pet->GetPage(), 3) << c.what;
        Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
        ASSERT_EQ(m_pet->GetSelected(), 1) << c.what;
        Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
        Offer(c.meanwhile);
        EXPECT_EQ(m_pet->GetSelected(), c.shownAfter) << c.what;
        Sent();
        Answer(m_pet->GetQuestion(), true);
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_EQ(m_pet->GetPage(), 2) << c.what;
    }
}

// Its tips show whichever window has the keyboard, but never through a window above it.
TEST_F(PetWindowTest, TipsShowWhileAnotherWindowIsActiveButNotUnderAWindowAbove) {
    Send(Info{});
    m_pet->SetPage(1);
    auto* other = m_driver.Add(new uitest::TestWindow("other", 700, 0, 80, 80));
    m_driver.Click(0, 720, 20);
    m_driver.Frame();
    ASSERT_TRUE(other->IsActive());
    ASSERT_FALSE(m_pet->IsActive());
    const int32_t x = m_pet->GetX() + 60, y = m_pet->GetY() + 100;
    m_driver.MoveTo(x, y);
    m_driver.Frame();
    EXPECT_EQ(m_driver.Cursor().m_text, "14/737");
    other->SetPosition(x - 10, y - 10);
    m_driver.MoveTo(x + 1, y);
    m_driver.Frame();
    EXPECT_EQ(m_driver.Cursor().m_text, "");
}

// The page has room for five of the pet's items: a sixth is neither drawn
// nor named where it would stand.
TEST_F(PetWindowTest, OnlyTheItemsDrawnAreNamedUnderThePointer) {
    Info i;
    i.items = {1002, 1001, 1003, 1004, 1005, 1006};
    Send(i);
    m_pet->SetPage(1);
    const struct {
        int32_t item;
        const char* tip;
    } cases[] = {{0, "Potion"}, {4, "Fragile"}, {5, ""}};
    for (const auto& c : cases) {
        m_driver.MoveTo(m_pet->GetX() + 207 + 30 * c.item + 5, m_pet->GetY() + 206);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().m_text, c.tip) << c.item;
    }
}

// A question asked on a page goes when the window folds or hides: the
// item waiting for it is given back and nothing is fed.
TEST_F(PetWindowTest, ClosingWithTheFeedingQuestionOpenGivesTheItemBack) {
    Send(Info{});
    auto food = Item(itemtest::kPotion, 12);
    for (bool fold : {true, false}) {
        m_pet->SetPage(1);
        DropAt(food.get(), m_pet->GetX() + 60, m_pet->GetY() + 100);
        ASSERT_TRUE(food->IsDisabled()) << fold;
        ASSERT_TRUE(m_pet->GetQuestion()->IsDrawOn()) << fold;
        if (fold) {
            Press(m_pet->GetButton(CPetWindow::BUTTON_CLOSE));
            EXPECT_EQ(m_pet->GetPage(), 0);
        } else {
            // Hidden as the shortcut and the bar's menu hide it.
            m_pet->Hide();
        }
        EXPECT_FALSE(food->IsDisabled()) << fold;
        EXPECT_EQ(m_pet->GetHeldItem(), nullptr) << fold;
        EXPECT_FALSE(m_pet->GetQuestion()->IsDrawOn()) << fold;
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty()) << fold;
        m_pet->Show();
    }
}

// An open question holds the window: nothing the player presses under it
// (an arrow, a tab, Learn) changes what it asks about, and its OK acts for
// what the window still shows. Left free, the arrow showed "Guard 2/2" and
// OK learned "Fetch", for good.
TEST_F(PetWindowTest, NothingPressedUnderAnOpenQuestionChangesWhatItAsksAbout) {
    const Bytes fetch = PetRequest(3, {0, 0x2D, 0xC7, 0x89, 3}),
                guard = PetRequest(3, {0, 0x2D, 0xC7, 0x8A, 3});
    const Bytes feed = PetRequest(1, {12, 0});
    enum Under { kRight, kLeft, kTab, kLearn, kDrop };
    struct Case {
        const char* name;
        bool feed;      // the feeding question, else the learning one
        int32_t shown;  // the offered skill on the page when it is asked
        Under under;    // what the player presses under it
        std::vector<Bytes> sent;
    } const cases[] = {
        {"learn Fetch, the right arrow", false, 0, kRight, {fetch, PetRequest(5)}},
        {"learn Guard, the left arrow", false, 1, kLeft, {guard, PetRequest(5)}},
        {"learn Fetch, the first tab", false, 0, kTab, {fetch, PetRequest(5)}},
        {"feed, Learn", true, 0, kLearn, {feed}},
        {"feed, the right arrow", true, 0, kRight, {feed}},
        {"learn Fetch, food dropped on the pet", false, 0, kDrop, {fetch, PetRequest(5)}},
    };
    Send(Info{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offer({3000201, 3000202});
        m_pet->SetPage(2);
        m_driver.Click(0, m_pet->SkillSlotX() + 5, m_pet->SkillSlotY(2) + 5);
        m_driver.Frame();
        ASSERT_EQ(m_pet->GetPage(), 3);
        if (c.shown == 1) Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
        ASSERT_EQ(m_pet->GetSelected(), c.shown);
        auto food = Item(itemtest::kPotion, 12);
        if (c.feed) {
            DropAt(food.get(), m_pet->GetX() + 60, m_pet->GetY() + 100);
            ASSERT_EQ(storagetest::BoxText(m_pet->GetQuestion()), "14/526");
        } else {
            Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
            ASSERT_EQ(storagetest::BoxText(m_pet->GetQuestion()), "14/531");
        }
        Sent();
        switch (c.under) {
            case kRight:
                Press(m_pet->GetButton(CPetWindow::BUTTON_RIGHT));
                break;
            case kLeft:
                Press(m_pet->GetButton(CPetWindow::BUTTON_LEFT));
                break;
            case kTab:
                ClickTab(0);
                break;
            case kLearn:
                Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
                break;
            case kDrop: {
                // The window takes no item under the question: the food stays in the bag.
                auto other = Item(itemtest::kPotion, 13);
                DropAt(other.get(), m_pet->GetX() + 60, m_pet->GetY() + 100);
                EXPECT_FALSE(other->IsDisabled());
                break;
            }
        }
        EXPECT_EQ(m_pet->GetPage(), 3);
        EXPECT_EQ(m_pet->GetSelected(), c.shown);
        EXPECT_EQ(storagetest::BoxText(m_pet->GetQuestion()), c.feed ? "14/526" : "14/531");
        EXPECT_EQ(food->IsDisabled(), c.feed) << "the food waits for its answer";
        EXPECT_TRUE(Sent().empty());
        Answer(m_pet->GetQuestion(), true);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_FALSE(m_pet->GetQuestion()->IsDrawOn());
        EXPECT_FALSE(food->IsDisabled());
    }
}

TEST_F(PetWindowTest, TheBarsPopUpTabsAndNameThroughTheInputQueue) {
    Send(Info{});
    ASSERT_TRUE(m_pet->IsDrawOn());
    EXPECT_EQ(m_pet->GetX(), 0);
    EXPECT_EQ(m_pet->GetY(), 485);
    m_pet->SetActive(true, false);
    // Right click on the bar: the pop-up; its first entry opens page 1.
    ClickAt(40, 60, 1);
    ASSERT_TRUE(m_pet->IsPopupOpen());
    const int32_t px = m_pet->GetX() + 42, py = m_pet->GetY() + 60;
    m_driver.MoveTo(px + 4, py - 30);
    m_driver.Frame();
    EXPECT_EQ(m_pet->GetPopupEntry(), 1);
    m_driver.Click(0, px + 4, py - 30);
    m_driver.Frame();
    EXPECT_FALSE(m_pet->IsPopupOpen());
    ASSERT_EQ(m_pet->GetPage(), 1);
    // The page keeps the bar's bottom edge.
    EXPECT_EQ(m_pet->GetY() + 230, 485 + 115);
    ClickTab(1);
    EXPECT_EQ(m_pet->GetPage(), 2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(5)}));
    // No second skill list: a box instead of page 5.
    ClickTab(2);
    EXPECT_EQ(m_pet->GetPage(), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"14/744"}));
    ClickTab(3);
    EXPECT_EQ(m_pet->GetPage(), 6);
    ClickTab(0);
    EXPECT_EQ(m_pet->GetPage(), 1);
    // The name field opens the name box; Enter sends the name.
    ClickAt(250, 68);
    CEditBox* edit = m_pet->GetNameEdit();
    ASSERT_TRUE(edit->IsActiveFlag());
    EXPECT_STREQ(edit->GetCurrentText(), "Pip");
    edit->SetText("");
    m_driver.Type("Bo");
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_FALSE(edit->IsDrawOn());
    EXPECT_EQ(m_pet->Pet().name, "Bo");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(2, {2, 'B', 'o'})}));
    // The close button folds it to the bar; the pop-up's second entry hides it.
    Press(m_pet->GetButton(CPetWindow::BUTTON_CLOSE));
    EXPECT_EQ(m_pet->GetPage(), 0);
    ClickAt(40, 60, 1);
    ASSERT_TRUE(m_pet->IsPopupOpen());
    const int32_t qx = m_pet->GetX() + 42, qy = m_pet->GetY() + 60;
    m_driver.MoveTo(qx + 4, qy - 5);
    m_driver.Frame();
    EXPECT_EQ(m_pet->GetPopupEntry(), 2);
    m_driver.Click(0, qx + 4, qy - 5);
    m_driver.Frame();
    EXPECT_FALSE(m_pet->IsDrawOn());
    EXPECT_EQ(g_options.GetByte(OPT_PET_WINDOW_SHOWN), 0);
}

// The bar's pop-up acts on the entry the click lands on, though the pointer
// rested on the other entry and came in the click's own frame.
TEST_F(PetWindowTest, ThePopUpsEntryIsTheOneTheClickLandsOn) {
    Send(Info{});
    ASSERT_TRUE(m_pet->IsDrawOn());
    m_pet->SetActive(true, false);
    ClickAt(40, 60, 1);
    ASSERT_TRUE(m_pet->IsPopupOpen());
    const int32_t px = m_pet->GetX() + 42 + 4, py = m_pet->GetY() + 60;
    m_driver.MoveTo(px, py - 5);  // on the entry that hides the window
    m_driver.Frame();
    ASSERT_EQ(m_pet->GetPopupEntry(), 2);
    m_driver.Flick(0, px, py - 30);  // onto the one that opens page 1, pressed at once
    m_driver.Frame();
    EXPECT_FALSE(m_pet->IsPopupOpen());
    EXPECT_TRUE(m_pet->IsDrawOn()) << "the entry rested on hid the window";
    EXPECT_EQ(m_pet->GetPage(), 1);
}

// The server takes page 1 away while its name box has the keyboard (a
// record naming no pet hides the window; an evolution turns to its page):
// the box goes with the page, and what the player types next does not
// vanish into it.
TEST_F(PetWindowTest, LeavingPageOneTakesTheKeyboardFromItsNameBox) {
    struct Case {
        const char* what;
        bool evolution;
    } const cases[] = {{"a record naming no pet", false}, {"an evolution", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(Info{});
        m_pet->SetActive(true, false);
        m_pet->SetPage(1);
        m_driver.Frame();
        ClickAt(250, 68);
        CEditBox* edit = m_pet->GetNameEdit();
        ASSERT_TRUE(edit->IsFocused());
        if (c.evolution) {
            Evolve();
            ASSERT_EQ(m_pet->GetPage(), 7);
        } else {
            Info gone;
            gone.kind = "5";
            Send(gone);
            ASSERT_FALSE(m_pet->IsDrawOn());
        }
        EXPECT_FALSE(edit->IsFocused());
        EXPECT_FALSE(edit->IsDrawOn());
        m_driver.Type("Zed");
        m_driver.Frame();
        EXPECT_STREQ(edit->GetCurrentText(), "Pip");
    }
}

TEST_F(PetWindowTest, FeedingByADrop) {
    Send(Info{});
    m_pet->SetPage(1);
    auto food = Item(itemtest::kPotion, 12);
    const int32_t x = m_pet->GetX() + 60, y = m_pet->GetY() + 100;
    // Off the picture, or on the evolution page: nothing.
    DropAt(food.get(), m_pet->GetX() + 200, y);
    EXPECT_EQ(m_pet->GetHeldItem(), nullptr);
    // Asked first (the food let go over the picture): CANCEL sends nothing
    // and gives the item back.
    DropAt(food.get(), x, y);
    EXPECT_TRUE(food->IsDisabled());
    EXPECT_EQ(storagetest::BoxText(m_pet->GetQuestion()), "14/526");
    Answer(m_pet->GetQuestion(), false);
    EXPECT_FALSE(food->IsDisabled());
    EXPECT_TRUE(Sent().empty());
    m_pet->DropIcon(food.get(), x, y);
    Answer(m_pet->GetQuestion(), true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(1, {12, 0})}));
    EXPECT_FALSE(food->IsDisabled());
    // Not asked: fed at once, with one of the pet's reaction sounds.
    g_options.SetByte(OPT_PET_ASK_FEED, 0);
    Sounds();
    m_pet->DropIcon(food.get(), x, y);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PetRequest(1, {12, 0})}));
    const std::vector<uint16_t> played = Sounds();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_GE(played[0], 104);
    EXPECT_LE(played[0], 107);
    m_pet->SetPage(7);
    m_pet->DropIcon(food.get(), x, y);
    EXPECT_TRUE(Sent().empty());
    // The ask-confirm button on page 6 switches the question back on.
    m_pet->SetPage(6);
    Press(m_pet->GetButton(CPetWindow::BUTTON_ASK));
    EXPECT_EQ(g_options.GetByte(OPT_PET_ASK_FEED), 1);
}

TEST_F(PetWindowTest, TalkingToThePetFillsTheMessageBoxByIntimacy) {
    Info i;
    i.intimacy = 6000;
    Send(i);
    m_pet->SetPage(1);
    m_pet->SetActive(true, false);
    std::srand(7);
    // The counters start at 1: the first click plays a sound and talks.
    ClickAt(60, 100);
    CPetMessageBox* box = m_pet->GetMessageBox();
    ASSERT_TRUE(box->IsDrawOn());
    EXPECT_EQ(box->FirstLines(), (std::vector<std::string>{"first 2"}));
    EXPECT_EQ(box->SecondLines(), (std::vector<std::string>{"second 2"}));
    const std::vector<uint16_t> played = Sounds();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_LE(played[0], 103);  // above 5000: one of the first four
    // The next click is too early for either.
    box->Hide();
    ClickAt(60, 100);
    EXPECT_FALSE(box->IsDrawOn());
}

TEST_F(PetWindowTest, AWarningBlinksAndSoundsEachTime) {
    Send(Info{});
    m_pet->SetPage(2);
    Post(m_pet, std::make_unique<CSignalMsg>(MSG_PET_WARNING));
    Post(m_pet, std::make_unique<CSignalMsg>(MSG_PET_WARNING));
    EXPECT_TRUE(m_pet->IsBlinking());
    EXPECT_EQ(Sounds(), (std::vector<uint16_t>{PET_WARNING_SOUND, PET_WARNING_SOUND}));
    m_pet->SetPage(1);
    EXPECT_FALSE(m_pet->IsBlinking());
}

TEST_F(PetWindowTest, TheEvolutionPageGivesWayToPageOneWithTheNextRecord) {
    Send(Info{});
    m_pet->SetPage(1);
    Evolve();
    EXPECT_EQ(m_pet->GetPage(), 7);
    EXPECT_NE(m_pet->GetEvolution(), nullptr);
    EXPECT_EQ(m_pet->Pet().kind, 0u);
    Info next;
    next.kind = std::to_string(pettest::kOtherPet);
    Send(next);
    EXPECT_EQ(m_pet->GetEvolution(), nullptr);
    EXPECT_EQ(m_pet->GetPage(), 1);
    EXPECT_TRUE(m_pet->HasPet());
}

// A question goes with the page it was asked on: the server turning the
// window to the evolution takes either question (food waiting for it is
// given back). Nothing is sent, the window stays on the evolution, and an
// answer already on its way acts for nothing.
TEST_F(PetWindowTest, AQuestionGoesWithThePageItWasAskedOn) {
    for (const bool learn : {false, true}) {
        SCOPED_TRACE(learn ? "learn" : "feed");
        Send(Info{});
        Offer({3000201, 3000202});
        m_pet->SetPage(3);
        Sent();
        auto food = Item(itemtest::kPotion, 12);
        if (learn) {
            Press(m_pet->GetButton(CPetWindow::BUTTON_CONFIRM));
        } else {
            DropAt(food.get(), m_pet->GetX() + 60, m_pet->GetY() + 100);
            ASSERT_TRUE(food->IsDisabled());
        }
        CMessageBox* question = m_pet->GetQuestion();
        ASSERT_TRUE(question->IsDrawOn());
        Evolve();
        ASSERT_EQ(m_pet->GetPage(), 7);
        EXPECT_FALSE(question->IsDrawOn());
        EXPECT_FALSE(food->IsDisabled());
        EXPECT_EQ(m_pet->GetHeldItem(), nullptr);
        PostMessageToPortEx(0, m_pet->GetPort(), 0, MESSAGE_BOX_ANSWER, nullptr,
                            std::make_unique<CMsgWord>(question->GetKindId()), 1);
        m_driver.Frame();
        EXPECT_EQ(m_pet->GetPage(), 7);
        EXPECT_TRUE(Sent().empty());
        Info next;
        next.kind = std::to_string(pettest::kOtherPet);
        Send(next);
        ASSERT_EQ(m_pet->GetPage(), 1);
    }
}

}  // namespace
