// The fight club's start notice in the running program: the server's match
// start (action 6 on the player) opens it through the character manager; it
// counts through its segments, closes itself after the last one through the
// window manager, which lets it go, and no hold on the player's skills is
// left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "net/handlers/char_handlers.h"
#include "tests/app/field_program.h"
#include "ui/window_mgr.h"
#include "windows/community/fight_club_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

using namespace samplefield;

class FightNoticeTest : public FieldProgramTest {};

CFightClubNoticeWin* FindNotice() {
    return g_pWindowMgr ? dynamic_cast<CFightClubNoticeWin*>(
                              g_pWindowMgr->FindWindowByName(FIGHT_NOTICE_WINDOW_NAME, 0, true))
                        : nullptr;
}

TEST_F(FightNoticeTest, TheMatchStartCountsThroughItsSegmentsAndClosesItself) {
    bool sent = false, closed = false;
    int shownFrames = 0;
    // The notice's segments in the order they showed (each direction once
    // as it began), the last one's motion.
    std::vector<int> directions;
    int lastMotion = -1;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField()) return false;
                      // The entry's banner and fade are over.
                      if (!sent && !FieldNotAtRest().empty()) return false;
                      if (!sent) {
                          EXPECT_EQ(FindNotice(), nullptr) << "no match yet, no notice";
                          m_server->SendToField(WriteCharAction(g_pCharMgr->GetPlayer()->GetCharId(), 6));
                          sent = true;
                          return false;
                      }
                      CFightClubNoticeWin* notice = FindNotice();
                      if (notice && notice->IsVisibleInTree()) {
                          ++shownFrames;
                          if (CAniObject* ani = notice->Notice()) {
                              if (directions.empty() || directions.back() != ani->m_direction)
                                  directions.push_back(ani->m_direction);
                              lastMotion = ani->m_currentMotion;
                          }
                          return false;
                      }
                      if (shownFrames == 0) return false;  // on its way
                      // Shown and gone again: the window manager let it go.
                      closed = notice == nullptr && g_pCharMgr->m_fightClubMatch == 0;
                      return closed || shownFrames > 2000;
                  },
                  4000),
              EXIT_NORMAL);
    EXPECT_GT(shownFrames, 0) << "the match start showed the notice";
    EXPECT_EQ(directions, (std::vector<int>{10, 12, 14, 0, 2, 1})) << "the count's segments, then the close";
    EXPECT_EQ(lastMotion, 1) << "the last segment is the close";
    EXPECT_TRUE(closed) << "after its last segment the notice closes itself and the hold ends";
}

}  // namespace
