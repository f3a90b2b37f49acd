// The speech bubble: four lines of 30 bytes, five seconds, the name apart.
#include "windows/play/char_message_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/window_driver.h"

namespace {

std::vector<std::string> Lines(const CCharMessageWindow& bubble) {
    std::vector<std::string> out;
    for (size_t i = 0; i < bubble.LineCount(); ++i) out.push_back(bubble.LineText(i));
    return out;
}

TEST(CharMessageWindowTest, TextFillsAtMostFourLinesOfThirtyBytes) {
    qmtest::WindowDriver driver;
    CCharMessageWindow bubble;
    EXPECT_FALSE(bubble.IsDrawOn());
    EXPECT_FALSE(bubble.IsUpdateOn());
    struct Case {
        const char* what;
        std::string name, text;
        std::vector<std::string> lines;
    };
    const std::string a30(30, 'a'), b30(30, 'b'), c30(30, 'c');
    const Case cases[] = {
        {"119 bytes", "", a30 + b30 + c30 + std::string(29, 'd'), {a30, b30, c30, std::string(29, 'd')}},
        {"longer is cut", "", a30 + b30 + c30 + std::string(40, 'd'), {a30, b30, c30, std::string(29, 'd')}},
        {"with a name", "Mira", "hi", {"Mira : hi"}},
        {"an empty name shows the text alone", "", "hi", {"hi"}},
        // A name is kept at 19 bytes, cut between characters.
        {"a long name", std::string(18, 'n') + "\x88\x9f", "x", {std::string(18, 'n') + " : x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bubble.ShowSpeech(c.name.c_str(), c.text.c_str());
        EXPECT_EQ(Lines(bubble), c.lines);
        EXPECT_TRUE(bubble.IsDrawOn());
    }
}

TEST(CharMessageWindowTest, TheBubbleGoesAfterFiveSecondsAndANewLineStartsThemAgain) {
    qmtest::WindowDriver driver;
    auto* bubble = driver.Add(new CCharMessageWindow);
    bubble->SetText("Mira", "first");
    // A crowd's bubbles are passed by in the input phase: they have nothing to press.
    EXPECT_FALSE(bubble->IsInputOn());
    driver.SetFrameTime(1000);
    driver.Frame(3);
    bubble->SetText("Mira", "second");
    driver.Frame(4);
    EXPECT_TRUE(bubble->IsDrawOn());
    EXPECT_EQ(Lines(*bubble), (std::vector<std::string>{"Mira : second"}));
    driver.Frame();
    EXPECT_FALSE(bubble->IsDrawOn());
    EXPECT_FALSE(bubble->IsUpdateOn());
    // It stands over the point it is given.
    bubble->SetPosition(200, 300);
    EXPECT_EQ(bubble->GetX(), 137);
    EXPECT_EQ(bubble->GetY(), 260);
}

// The bubble holds the box it draws: the pointer resting there (through the
// driver's input queue) has the bubble take the hover from the field below,
// and beside the box it takes nothing.
TEST(CharMessageWindowTest, TheBubbleTakesTheHoverOverItsBox) {
    qmtest::WindowDriver driver;
    driver.UseCursor();
    auto* bubble = driver.Add(new CCharMessageWindow);
    bubble->SetPosition(300, 300);
    bubble->SetText("Mira", "hello there");
    // "Mira : hello there" is 18 bytes on one line: the box runs from x
    // 300 - 54 - 2 to 300 + 54 + 11 and from y 260 - 14 + 31 to 260 + 49.
    struct Case {
        const char* what;
        int32_t x, y;
        bool over;
    };
    const Case cases[] = {
        {"the box's middle", 300, 292, true},
        {"its upper left corner", 244, 277, true},
        {"its lower right corner", 365, 309, true},
        {"left of it", 242, 292, false},
        {"under it", 300, 311, false},
        {"over the head point", 300, 330, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.Cursor().m_toolTip = "Guard";
        driver.MoveTo(c.x, c.y);
        driver.Frame();
        EXPECT_EQ(driver.Cursor().m_windowLayer >= SPEECH_HOVER_LEVEL, c.over);
        EXPECT_EQ(driver.Cursor().m_toolTip.empty(), c.over);
    }
    // Gone, it holds nothing.
    driver.SetFrameTime(SPEECH_SHOW_MS);
    driver.MoveTo(300, 292);
    driver.Frame(2);
    EXPECT_FALSE(bubble->IsDrawOn());
    EXPECT_EQ(driver.Cursor().m_windowLayer, -1);
}

}  // namespace
