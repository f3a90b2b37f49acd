// The number input window over the text input manager, driven by scripted
// keys and clicks and a fake clock.
#include "ui/number_input_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_table_text.h"
#include "platform/keyboard.h"
#include "tests/support/box_typing.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/test_windows.h"
#include "tests/ui/text_entry_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"

using uitest::TestWindow;

namespace {

constexpr uint8_t kNumberScanEnter = 0x1C, kNumberScanEscape = 0x01;
constexpr uint32_t kParameter = 77, kKind = 9;

// The prompt with a frame of its picture's size (160 x 38) where it stands,
// as the game's picture gives it: the part of the prompt beside its box and
// buttons that a press may land on and that drags it.
class FramedPrompt : public CNumberInputWindow {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 160, m_y + 38};
        return true;
    }
};

// The window at (100, 100), its buttons given plain faces (the left arrow at
// (103, 111), the right at (210, 111), OK at (227, 111)), opened for the
// owner's port. Presses on it come with the window pinned under the cursor,
// as the game's cursor does (else a press hides it as any hide-on-click window).
class NumberInputTest : public TextEntryTest {
protected:
    NumberInputTest() {
        m_owner = m_driver.Add(new TestWindow("OWNER", 0, 0, 10, 10));
        m_window = m_driver.Add(new FramedPrompt);
        m_window->SetKindId(kKind);
        for (CButton* button : {m_window->GetLeftArrow(), m_window->GetRightArrow(), m_window->GetOkButton()})
            button->SetImage(12, 12, "");
        m_window->SetPosition(100, 100);
        m_window->SetNotify(1, m_owner->GetPort(), kParameter);
        m_window->SetActive(true, false);
        Box()->SetActive(true, false);
        m_driver.UseCursor();
    }
    void Press(int32_t x, int32_t y) {
        m_driver.Cursor().m_held.Assign(m_window);
        m_driver.Press(0, x, y);
    }
    void Click(int32_t x, int32_t y) {
        Press(x, y);
        m_driver.Release(0, x, y);
        m_driver.Frame();
    }
    CEditBox* Box() { return m_window->GetEditBox(); }
    std::string Native() { return plat::GetWindowText(Ime().GetWindow()); }
    // Types the digits over the box's text and presses Enter in the same frame.
    void Enter(const std::string& digits) {
        Ime().SetSelection(0, -1);
        m_driver.Chars(digits);
        m_driver.Key(kNumberScanEnter, plat::VK_RETURN);
        m_driver.Frame();
    }
    // The outcomes the owner received: their extra words.
    std::vector<uint32_t> Outcomes() {
        std::vector<uint32_t> extras;
        while (CMsg* msg = m_owner->GetPort()->Pop()) {
            EXPECT_EQ(msg->m_eventId, NUMBER_INPUT_OUTCOME);
            EXPECT_EQ(msg->m_senderId, kKind);
            EXPECT_EQ(msg->m_pPayload, nullptr);
            auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            EXPECT_TRUE(word && word->m_value == kParameter);
            extras.push_back(msg->m_extra);
            delete msg;
        }
        return extras;
    }

    TestWindow* m_owner = nullptr;
    CNumberInputWindow* m_window = nullptr;
};

TEST_F(NumberInputTest, MadeWithItsControls) {
    EXPECT_STREQ(m_window->GetName(), "NUMBER_EDIT_CONTROL");
    EXPECT_STREQ(m_window->GetOkButton()->GetName(), "NUMBER_EDIT_CONTROL_OK_BTN");
    EXPECT_STREQ(m_window->GetLeftArrow()->GetName(), "CHAR_INFO_WND_LEFT_ARROW_BUTTON");
    EXPECT_STREQ(m_window->GetRightArrow()->GetName(), "CHAR_INFO_WND_RIGHT_ARROW_BUTTON");
    EXPECT_TRUE(m_window->GetLeftArrow()->IsToolTipOn());
    EXPECT_TRUE(m_window->m_draggable && m_window->m_hideOnClick && m_window->m_pickable &&
                m_window->m_fixedOrder);
    EXPECT_TRUE(Box()->IsNumeric());
    EXPECT_EQ(Box()->GetMaxLength(), NUMBER_INPUT_MAX_DIGITS);
    EXPECT_EQ(Box()->GetParent(), m_window);
    EXPECT_EQ(m_window->GetRightArrow()->GetX(), 210);
    Box()->UpdateRect();
    EXPECT_EQ(Box()->GetRect(), (WindowRect{117, 108, 208, 127}));
    EXPECT_EQ(m_window->GetMaximum(), 255u);
    m_window->SetPosition(-5, -9);  // never off the top left
    EXPECT_EQ(m_window->GetX(), 0);
    EXPECT_EQ(m_window->GetLeftArrow()->GetY(), 11);
}

TEST_F(NumberInputTest, EnterTakesAValueWithinTheRange) {
    m_window->SetRange(20, 1);
    struct Case {
        std::string typed;
        std::string shown;
        bool open;
    } cases[] = {{"25", "20", true}, {"0", "1", true}, {"7", "7", false}};
    for (const Case& c : cases) {
        Enter(c.typed);
        EXPECT_EQ(Native(), c.shown) << c.typed;
        EXPECT_EQ(m_window->IsDrawOn(), c.open) << c.typed;
    }
    EXPECT_EQ(m_window->GetValue(), 7u);
    EXPECT_EQ(m_window->GetResult(), 1);
    EXPECT_EQ(Outcomes(), std::vector<uint32_t>{1});
    EXPECT_FALSE(Box()->IsActiveFlag());
    EXPECT_FALSE(System().m_textInput);
}

TEST_F(NumberInputTest, EscapeCancels) {
    m_driver.Chars("12");
    m_driver.Key(kNumberScanEscape, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_FALSE(m_window->IsDrawOn());
    EXPECT_EQ(m_window->GetResult(), 0);
    EXPECT_EQ(Outcomes(), std::vector<uint32_t>{0});
    // Shown again, the box takes the keyboard again.
    m_window->Show();
    EXPECT_TRUE(Box()->IsActiveFlag());
    EXPECT_TRUE(System().m_textInput);
    m_window->SetNotify(0, m_owner->GetPort(), kParameter);  // no notice asked for
    m_driver.Key(kNumberScanEscape, plat::VK_ESCAPE);
    m_driver.Frame();
    EXPECT_TRUE(Outcomes().empty());
}

TEST_F(NumberInputTest, OpenedAndActivatedItTakesTheTypingFromAnotherBoxIntoItsOwn) {
    // As an owner opens it: shown, then made active, over another window's
    // box that had the typing.
    auto* other = static_cast<CEditBox*>(m_driver.Mgr().CreateControl("OTHER_EDIT", 3, 0));
    ASSERT_TRUE(other);
    m_window->Hide();
    other->Show();
    other->SetActive(true, false);
    ASSERT_EQ(m_driver.Mgr().GetFocusedEditBox(), other);
    m_window->Show();
    m_window->SetActive(true, false);
    m_window->SetNumber(1, true);
    EXPECT_FALSE(other->IsActiveFlag());
    EXPECT_TRUE(Box()->IsActiveFlag());
    m_driver.Chars("4");
    m_driver.Key(kNumberScanEnter, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(m_window->GetValue(), 4u);
    EXPECT_EQ(Outcomes(), std::vector<uint32_t>{1});
}

TEST_F(NumberInputTest, ArrowsStepWithinTheRange) {
    m_window->SetRange(5, 0);
    struct Case {
        uint32_t start;
        int32_t arrowX;
        const char* shown;
    } cases[] = {{1, 105, ""},  // 0 reads as an empty box; below it the value does not wrap round
                 {0, 105, ""},
                 {3, 105, "2"},
                 {3, 212, "4"},
                 {5, 212, "5"}};
    for (const Case& c : cases) {
        m_window->SetNumber(c.start, false);
        Click(c.arrowX, 115);
        EXPECT_STREQ(Box()->GetCurrentText(), c.shown) << c.start << " " << c.arrowX;
        EXPECT_EQ(m_edit.GetCaret(), int32_t(std::string(c.shown).size()));  // at the end
    }
    // OK takes the value.
    Click(229, 115);
    EXPECT_FALSE(m_window->IsDrawOn());
    EXPECT_EQ(m_window->GetValue(), 5u);
    EXPECT_EQ(Outcomes(), std::vector<uint32_t>{1});
}

// As a hand clicks the right arrow: the pointer comes and rests once, then
// clicks there again and again without moving. Each release let go of the
// cursor's hold, and the next press, finding no window under the cursor,
// hid the prompt as a click outside it (the click then went on to the field).
TEST_F(NumberInputTest, ClicksInPlaceStepTheAmount) {
    m_window->SetRange(9, 0);
    m_window->SetNumber(1, false);
    for (const char* shown : {"2", "3", "4"}) {
        m_driver.Click(0, 212, 115);
        m_driver.Frame();
        ASSERT_TRUE(m_window->IsDrawOn()) << shown;
        EXPECT_STREQ(Box()->GetCurrentText(), shown);
    }
    // A press off the prompt still puts it away.
    m_driver.Click(0, 600, 500);
    m_driver.Frame();
    EXPECT_FALSE(m_window->IsDrawOn());
}

// A press on the box after a click on an arrow: the typing goes into the
// box, and the prompt stays up.
TEST_F(NumberInputTest, APressOnTheBoxAfterAnArrowTakesTheTyping) {
    m_window->SetRange(99, 0);
    m_window->SetNumber(4, false);
    m_driver.Click(0, 212, 115);
    m_driver.Frame();
    qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {Box()});
    EXPECT_TRUE(m_window->IsDrawOn());
}

// A press on the prompt's frame, beside its box, and a drag of the prompt by
// its frame: the typing stays in the box, and what is typed then is the
// amount Enter takes.
TEST_F(NumberInputTest, APressOrADragByTheFrameLeavesTheTypingInTheBox) {
    struct Case {
        const char* what;
        int32_t toX, toY;  // where the press on the frame is let go
    } cases[] = {{"a click on the frame", 120, 103}, {"a drag by the frame", 170, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->Show();
        m_window->SetActive(true, false);
        m_window->SetRange(99, 1);
        m_window->SetNumber(1, false);
        m_driver.Click(0, 212, 115);
        m_driver.Frame();
        m_driver.Click(0, 212, 115);
        m_driver.Frame();
        ASSERT_STREQ(Box()->GetCurrentText(), "3");
        Press(120, 103);
        m_driver.Frame();
        m_driver.MoveTo(c.toX, c.toY);
        m_driver.Frame();
        m_driver.Release(0, c.toX, c.toY);
        m_driver.Frame();
        EXPECT_TRUE(Box()->IsFocused()) << "the typing left the box";
        Enter("1");
        EXPECT_EQ(Outcomes(), std::vector<uint32_t>{1});
        EXPECT_EQ(m_window->GetValue(), 1u);
    }
}

// Two clicks on an arrow within the double-click time: the system sends the
// second press as a double click, and the arrow steps on it as on a press.
TEST_F(NumberInputTest, ADoubleClickOnAnArrowStepsTwice) {
    m_window->SetRange(9, 0);
    struct Case {
        int32_t arrowX;
        const char* shown;
    } cases[] = {{212, "7"}, {105, "3"}};
    for (const Case& c : cases) {
        m_window->SetNumber(5, false);
        m_driver.Cursor().m_held.Assign(m_window);
        m_driver.DoubleClick(0, c.arrowX, 115);
        m_driver.Frame();
        ASSERT_TRUE(m_window->IsDrawOn()) << c.arrowX;
        EXPECT_STREQ(Box()->GetCurrentText(), c.shown) << c.arrowX;
    }
}

TEST_F(NumberInputTest, RepeatIntervalsShortenWhileHeld) {
    struct Case {
        uint32_t held;
        int32_t interval;
    } cases[] = {{0, 700},    {1999, 700}, {2000, 500}, {2999, 500}, {3000, 300},
                 {3999, 300}, {4000, 10},  {5000, 10},  {60000, 10}, {4294967295u, 10}};
    for (const Case& c : cases) EXPECT_EQ(CNumberInputWindow::RepeatInterval(c.held), c.interval) << c.held;
}

// Held on the right arrow with the mouse moving over it, frame by frame of 10 ms.
TEST_F(NumberInputTest, AHeldArrowRepeatsFasterAndFaster) {
    m_window->SetRange(100000, 0);
    m_window->SetNumber(0, false);
    m_driver.SetFrameTime(10);
    Press(212, 115);
    m_driver.Frame();
    std::vector<uint32_t> stepTimes;
    uint32_t last = 0;
    const uint32_t start = plat::timeGetTime();
    for (int frame = 0; frame < 500; ++frame) {
        m_driver.MoveTo(212 + frame % 2, 115);
        m_driver.Frame();
        const uint32_t value = uint32_t(Box()->GetNumber());
        if (value != last) stepTimes.push_back(plat::timeGetTime() - start);
        last = value;
    }
    ASSERT_GE(stepTimes.size(), 6u);
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < stepTimes.size(); ++i) gaps.push_back(stepTimes[i] - stepTimes[i - 1]);
    // 700 ms apart in the first two seconds, 500 in the third, 300 in the
    // fourth (each passed by one frame), then every other frame.
    EXPECT_EQ(stepTimes.front(), 710u);
    EXPECT_EQ(gaps[0], 710u);
    for (size_t i = 0; i < gaps.size(); ++i) {
        const uint32_t at = stepTimes[i];
        const uint32_t next = stepTimes[i + 1];
        if (at < 2000 && next >= 2000) continue;  // a step across a change of pace
        if (at / 1000 != next / 1000 && next <= 4000) continue;
        const uint32_t expected = at < 2000 ? 710 : at < 3000 ? 510 : at < 4000 ? 310 : 20;
        EXPECT_EQ(gaps[i], expected) << "after the step at " << at;
    }
    EXPECT_GE(stepTimes.back(), 4900u);  // still stepping at the end
    // Let go: no more steps.
    m_driver.Release(0, 212, 115);
    m_driver.Frame();
    const int32_t held = Box()->GetNumber();
    m_driver.MoveTo(213, 115);
    m_driver.Frame(5);
    EXPECT_EQ(Box()->GetNumber(), held);
}

// The sample world's text table 14 gives the arrows their tooltips.
class NumberInputSampleTextsTest : public TextEntryTest {};

TEST_F(NumberInputSampleTextsTest, TheArrowsTooltipsComeFromTheSampleWorld) {
    const std::string path = qmtest::SourceDir() + "/demo/pack/DATABASE/0092.Z5D.txt";
    std::vector<TableRowsText> parts;
    TablePlan plan;
    std::string error;
    ASSERT_TRUE(ReadTableSource(path, parts, &error) &&
                ParseTableText(qmtest::ReadTextFile(path), parts, plan, &error))
        << error;
    ASSERT_FALSE(plan.columns.empty());
    qmtest::ScopedTextTables texts({{14, plan.columns[0].texts}});
    auto* window = m_driver.Add(new CNumberInputWindow);
    EXPECT_TRUE(window->GetLeftArrow()->IsToolTipOn());
    EXPECT_STREQ(window->GetLeftArrow()->GetToolTip(), "Less");
    EXPECT_STREQ(window->GetRightArrow()->GetToolTip(), "More");
}

}  // namespace
