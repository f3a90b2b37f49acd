// Other players' buddy requests in the running program against the local
// server: the server's message asks the player with a box, the messenger's
// hot key pressed twice meanwhile, and OK answers that player; a box the map
// change closes leaves nothing behind, so the same player's next request
// asks again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/scene_messages.h"
#include "tests/app/field_program.h"
#include "ui/message_box.h"
#include "windows/community/messenger_window.h"

namespace {

using namespace samplefield;

constexpr uint8_t kScanH = 0x23;

// The buddy question shown for the player of the name, or null.
CMessageBox* QuestionAbout(const std::string& name) {
    if (!g_pWindowMgr) return nullptr;
    for (CMsgObject* w : g_pWindowMgr->Children()) {
        auto* box = dynamic_cast<CMessageBox*>(w);
        if (!box || !box->IsDrawOn() || box->GetKindId() != MESSENGER_BUDDY_BOX || box->Text().Row(0).empty())
            continue;
        if (std::string(box->Text().Row(0).front().text).rfind(name, 0) == 0) return box;
    }
    return nullptr;
}

// The pointer onto the middle of the control.
plat::LParam Middle(CBaseWindow* control) {
    control->UpdateRect();
    const WindowRect& r = control->GetRect();
    return plat::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class BuddyRequestTest : public FieldProgramTest {
protected:
    size_t Logged(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : m_server->LogLines()) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(BuddyRequestTest, EachBoxAnswersItsPlayerAndABoxClosedByTheMapChangeAsksAgain) {
    // What the player does, one step at a time; each step waits for what
    // it looks at and then acts.
    enum Step { SETTLE, ASKED, H_AGAIN, TOGGLED, ON_OK, PRESS_OK, ACCEPTED, ASKED_AGAIN, MAP_CHANGED, DONE };
    Step step = SETTLE;
    int frames = 0;
    std::string unsettled = "the field";
    WallLimit limit;
    plat::LParam okAt = 0;
    bool shownAfterFirstH = false, shownAfterSecondH = true, closedByMap = false, askedAgain = false;
    std::string acceptLine;
    const auto request = [this](const char* name, const char* member) {
        m_server->SendToField(WriteMessengerEntry(2, name, member, 2000003, 0));
    };
    const auto pressH = [] {
        plat::PostMessage(plat::WM_KEYDOWN, 'H', plat::MakeKeyLParam(kScanH, false, false, false));
        plat::PostMessage(plat::WM_KEYUP, 'H', plat::MakeKeyLParam(kScanH, false, false, true));
    };
    EXPECT_EQ(Run([&] {
                  ++frames;
                  CQMMessengerWindow* messenger = FindMessenger();
                  switch (step) {
                      case SETTLE:
                          // The map's fade, shatter and banner are over and the
                          // messenger stands, as a player who plays sees them.
                          if (!InField()) return false;
                          unsettled = FieldNotAtRest();
                          if (unsettled.empty() && !messenger) unsettled = "the messenger";
                          if (!unsettled.empty()) return false;
                          g_options.SetByte(14, 1);  // the messenger is switched on
                          request("Bo", "bo01");
                          step = ASKED;
                          limit.Restart();
                          return false;
                      case ASKED:
                          if (!QuestionAbout("Bo")) return limit.Passed();
                          pressH();
                          step = H_AGAIN;
                          frames = 0;
                          return false;
                      case H_AGAIN:
                          if (frames < 5) return false;
                          shownAfterFirstH = messenger && messenger->IsDrawOn();
                          pressH();
                          step = TOGGLED;
                          frames = 0;
                          return false;
                      case TOGGLED:
                          if (frames < 5) return false;
                          shownAfterSecondH = messenger && messenger->IsDrawOn();
                          if (CMessageBox* box = QuestionAbout("Bo")) {
                              // The pointer arrives on OK and rests a frame.
                              okAt = Middle(box->GetOkButton());
                              plat::PostMessage(plat::WM_MOUSEMOVE, 0, okAt);
                          }
                          step = PRESS_OK;
                          return false;
                      case PRESS_OK:
                          plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, okAt);
                          plat::PostMessage(plat::WM_LBUTTONUP, 0, okAt);
                          step = ACCEPTED;
                          limit.Restart();
                          return false;
                      case ACCEPTED:
                          if (!Logged("<- 55/3")) return limit.Passed();
                          for (const std::string& line : m_server->LogLines())
                              if (line.find("<- 55/3") != std::string::npos) acceptLine = line;
                          // Another player asks; the map changes before the answer.
                          request("Cy", "cy01");
                          step = ON_OK;
                          limit.Restart();
                          return false;
                      case ON_OK:
                          if (!QuestionAbout("Cy")) return limit.Passed();
                          // The same map again, as the server sends it on the way in.
                          m_server->SendToField(WriteMapChange(m_world.stage, 1, 0));
                          step = MAP_CHANGED;
                          limit.Restart();
                          frames = 0;
                          return false;
                      case MAP_CHANGED:
                          // The change's message, from the server's thread, closes
                          // the box; the field is back at rest on the map once the
                          // change has run its course, by the program's time.
                          if (QuestionAbout("Cy")) {
                              frames = 0;
                              return limit.Passed();
                          }
                          if (!g_pMap->IsReady() || !FieldNotAtRest().empty()) return frames > 600;
                          closedByMap = true;
                          request("Cy", "cy01");
                          step = ASKED_AGAIN;
                          limit.Restart();
                          return false;
                      case ASKED_AGAIN:
                          askedAgain = QuestionAbout("Cy") != nullptr;
                          if (!askedAgain && !limit.Passed()) return false;
                          step = DONE;
                          return true;
                      case DONE:
                          return true;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    ASSERT_NE(step, SETTLE) << "the field did not come to rest: " << unsettled;
    ASSERT_GE(step, ACCEPTED) << "the question was not shown";
    EXPECT_TRUE(shownAfterFirstH) << "H shows the messenger";
    EXPECT_FALSE(shownAfterSecondH) << "H again puts it away";
    EXPECT_NE(acceptLine.find("bo01"), std::string::npos) << acceptLine;
    EXPECT_TRUE(closedByMap) << "the map change closes the box";
    EXPECT_TRUE(askedAgain) << "the same player's next request asks again";
}

}  // namespace
