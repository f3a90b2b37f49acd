// A question holds the window it asks about: under it the window takes none
// of the player's presses, keys or wheel (nor do they fall through to what
// lies below), its close button alone works, and the question closes,
// answered no, once its window is hidden or gone. Driven through the input
// queue in a player's order.
#include "ui/question_hold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display_settings.h"
#include "platform/keyboard.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "ui/button.h"

using uitest::FieldStandIn;
using uitest::GiveFaces;
using uitest::Log;
using uitest::TestWindow;

namespace {

class QuestionHoldTest : public ::testing::Test {
protected:
    QuestionHoldTest() {
        GetDisplaySettings() = CDisplaySettings{};
        m_field = m_driver.Add(new FieldStandIn);
        m_owner = m_driver.Add(new TestWindow("OWNER", 0, 0, 200, 200, &m_log));
        m_close = MakeChildButton("OWNER_CLOSE", m_owner, 0, 0);
        m_close->SetImage(20, 14, "");
        m_close->SetPosition(170, 5);
        m_driver.UseCursor();
    }
    // The question, inside its window or a window of its own beside it; the
    // close button kept live when asked.
    CMessageBox* Ask(bool inside, bool closeLive = false) {
        auto* box = new CMessageBox("Sure?", true, true, false, 0);
        GiveFaces(box);
        box->SetKindId(7);
        box->SetOkNotify(true, m_owner->GetPort(), 0);
        box->SetCancelNotify(true, m_owner->GetPort(), 0);
        box->SetHideOnAnswer(true);
        if (inside) {
            m_owner->AddChild(box);
            box->SetPosition(20, 100);
        } else {
            m_driver.Mgr().AddChild(box);
            box->SetPosition(300, 100);
        }
        box->Show();
        box->SetActive(true, false);
        HoldWhileAsking(m_owner, box, {closeLive ? m_close : nullptr});
        return box;
    }
    void ClickOn(CBaseWindow* control) {
        control->UpdateRect();
        m_driver.Click(0, control->GetRect().left + 2, control->GetRect().top + 2);
        m_driver.Frame();
    }
    // The answers that reached the window: 1 for OK, 0 for CANCEL.
    std::vector<uint32_t> Answers() {
        std::vector<uint32_t> out;
        while (CMsg* msg = m_owner->GetPort()->Pop()) {
            if (msg->m_eventId == MESSAGE_BOX_ANSWER) out.push_back(msg->m_extra);
            delete msg;
        }
        return out;
    }

    qmtest::WindowDriver m_driver;
    Log m_log;
    FieldStandIn* m_field = nullptr;
    TestWindow* m_owner = nullptr;
    CButton* m_close = nullptr;
};

TEST_F(QuestionHoldTest, TheWindowTakesNothingButTheAnswerWhileItIsAsked) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "the question inside its window" : "the question beside its window");
        m_owner->SetActive(true, false);
        CMessageBox* box = Ask(inside);
        ASSERT_EQ(GetHoldingQuestion(m_owner), box);
        m_owner->SetActive(true, false);
        m_log.clear();
        m_driver.Click(0, 60, 40);
        m_driver.Frame();
        m_driver.Wheel(60, 40, -1);
        m_driver.Frame();
        m_driver.Key(0x50, plat::VK_DOWN, true);
        m_driver.Frame();
        m_driver.Press(0, 60, 40);
        m_driver.MoveTo(90, 70);
        m_driver.Frame();
        m_driver.Release(0, 90, 70);
        m_driver.Frame();
        EXPECT_TRUE(m_log.empty()) << m_log.front();
        EXPECT_EQ(m_field->m_presses + m_field->m_clicks + m_field->m_wheels, 0) << "nothing falls through";
        EXPECT_TRUE(box->IsDrawOn());

        ClickOn(box->GetOkButton());
        EXPECT_EQ(Answers(), std::vector<uint32_t>{1});
        EXPECT_EQ(GetHoldingQuestion(m_owner), nullptr);
        m_driver.Click(0, 60, 40);
        m_driver.Frame();
        EXPECT_NE(std::find(m_log.begin(), m_log.end(), "OWNER:click 0"), m_log.end()) << "free again";
    }
}

// Its close button works under the question; the window hidden (by it or
// any other way) or gone takes the question with it, answered no.
TEST_F(QuestionHoldTest, TheQuestionGoesWithItsWindow) {
    struct Case {
        const char* name;
        bool inside, closeButton;
    } const cases[] = {
        {"the close button", false, true},
        {"hidden beside it", false, false},
        {"hidden around it", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_owner->Show();
        m_log.clear();
        CMessageBox* box = Ask(c.inside, true);
        if (c.closeButton) {
            ClickOn(m_close);
            EXPECT_NE(std::find(m_log.begin(), m_log.end(), "OWNER:click 0 [OWNER_CLOSE]"), m_log.end());
        }
        m_owner->Hide();
        m_driver.Frame();
        EXPECT_FALSE(box->IsDrawOn());
        EXPECT_EQ(Answers(), std::vector<uint32_t>{0});
        EXPECT_EQ(GetHoldingQuestion(m_owner), nullptr);
    }
    // A window that goes leaves its question no owner to answer for.
    m_owner->Show();
    CMessageBox* box = Ask(false);
    CWeakRef ref(box);
    m_driver.Mgr().RemoveWindow(m_owner);
    m_owner = nullptr;
    m_driver.Frame();
    ASSERT_TRUE(ref);
    EXPECT_FALSE(box->IsDrawOn());
}

// A click on the field leaves the question unfocused on top, where the game's
// Escape puts the top window away: the question goes answered no, as its
// own Escape would answer it, and the window is free. Hidden without an
// answer, it left its window waiting for one (a store that never asked to
// close again, a storage visit that never opened again). A notice is only
// put away.
TEST_F(QuestionHoldTest, EscapeOnTheTopWindowAnswersAQuestionNo) {
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question ? "a question" : "a notice");
        CMessageBox* box = Ask(false);
        if (!question) box->SetButtons(true, false, 0);
        m_driver.Click(0, 500, 500);  // on the field
        m_driver.Frame();
        ASSERT_FALSE(box->IsActive());
        ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
        m_driver.Frame();
        EXPECT_FALSE(box->IsDrawOn());
        EXPECT_EQ(Answers(), question ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
        EXPECT_EQ(GetHoldingQuestion(m_owner), nullptr);
        m_log.clear();
        m_driver.Click(0, 60, 40);
        m_driver.Frame();
        EXPECT_NE(std::find(m_log.begin(), m_log.end(), "OWNER:click 0"), m_log.end()) << "free again";
    }
}

}  // namespace
