// The game's web page in the sample field: the Herald's click opens the page
// window and nothing more; only the player's own click on the page hands the
// address to the browser, and a page the server opens while a press is held
// on the field is not clicked by its release where the press was made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/handlers/login_records.h"
#include "net/handlers/server_windows.h"
#include "platform/url.h"
#include "platform/window.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "ui/window_mgr.h"
#include "windows/features/web_browser_host.h"
#include "windows/features/web_window.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

using namespace samplefield;

constexpr char kPage[] = "http://127.0.0.1:8080/page";

class FieldWebPageTest : public FieldProgramTest {
protected:
    static CWebWindow* Web() {
        return g_pWindowMgr
                   ? dynamic_cast<CWebWindow*>(g_pWindowMgr->FindWindowByName(WEB_WINDOW_NAME, 0, true))
                   : nullptr;
    }
    static void Post(uint32_t message, uint32_t keys, int32_t x, int32_t y) {
        plat::PostMessage(message, keys, plat::MakeLParam(x, y));
    }

    plat::ScopedUrlRecorder m_urls;
};

TEST_F(FieldWebPageTest, OnlyThePlayersClickOnThePageStartsTheBrowser) {
    const uint32_t heraldId = WalkerId(m_world, "Herald");
    ASSERT_NE(heraldId, 0u) << "the sample world has the Herald";
    int step = 0, wait = 0;
    WallLimit limit;  // the server's answer to the click on the Herald
    bool shownAfterNpc = false, shownByServer = false, releasedOnPage = false;
    int32_t pressX = 0, pressY = 0;  // the press held on the field; its release comes there
    std::vector<std::string> afterNpc, afterPage, afterServer;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pCharMgr->GetChar(heraldId)) return false;
                      if (step == 0 && !FieldQuiet()) return false;
                      CWebWindow* web = Web();
                      CChar* herald = g_pCharMgr->GetChar(heraldId);
                      const IsoPoint at = g_pMap->MapToScreen(herald->m_x, herald->m_y);
                      // A spot of open ground left of the player.
                      CChar* player = g_pCharMgr->GetPlayer();
                      const IsoPoint ground = g_pMap->MapToScreen(player->m_x, player->m_y);
                      const int32_t fieldX = ground.x - 60, fieldY = ground.y + 10;
                      switch (step) {
                          case 0:  // the pointer arrives on the Herald and rests a frame
                              Post(plat::WM_MOUSEMOVE, 0, at.x, at.y - 12);
                              ++step;
                              return false;
                          case 1:  // the press and release on him
                              Post(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at.x, at.y - 12);
                              Post(plat::WM_LBUTTONUP, 0, at.x, at.y - 12);
                              limit.Restart();
                              ++step;
                              return false;
                          case 2:  // the window shows (the server's answer); a few frames pass
                              if (!web || !web->IsDrawOn()) return limit.Passed();
                              if (++wait < 10) return false;
                              shownAfterNpc = true;
                              afterNpc = m_urls.m_urls;
                              wait = 0;
                              ++step;
                              return false;
                          case 3: {  // the pointer onto the page, a frame's rest
                              const WindowRect r = web->GetHost()->GetRect();
                              Post(plat::WM_MOUSEMOVE, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                              ++step;
                              return false;
                          }
                          case 4: {  // the player's click on the page
                              const WindowRect r = web->GetHost()->GetRect();
                              Post(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, (r.left + r.right) / 2,
                                   (r.top + r.bottom) / 2);
                              Post(plat::WM_LBUTTONUP, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                              ++step;
                              return false;
                          }
                          case 5:  // a few frames, then the page is closed
                              if (++wait < 5) return false;
                              afterPage = m_urls.m_urls;
                              m_urls.m_urls.clear();
                              web->ClosePage();
                              wait = 0;
                              ++step;
                              return false;
                          case 6:  // the pointer onto the open field
                              Post(plat::WM_MOUSEMOVE, 0, fieldX, fieldY);
                              ++step;
                              return false;
                          case 7: {  // a press held there while the server opens a page
                              pressX = fieldX;
                              pressY = fieldY;
                              Post(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, fieldX, fieldY);
                              ++step;
                              return false;
                          }
                          case 8: {
                              auto page = std::make_unique<COpenWebPageMsg>();
                              page->m_address = kPage;
                              PostToGameScene(std::move(page));
                              ++step;
                              return false;
                          }
                          case 9:  // the window shows; the press is let go where it was made, now the page
                              if (!web || !web->IsDrawOn()) return ++wait > 600;
                              shownByServer = true;
                              releasedOnPage = web->GetHost()->GetRect().Contains(pressX, pressY);
                              Post(plat::WM_LBUTTONUP, 0, pressX, pressY);
                              wait = 0;
                              ++step;
                              return false;
                          default:
                              if (++wait < 5) return false;
                              afterServer = m_urls.m_urls;
                              return true;
                      }
                  },
                  3000),
              EXIT_NORMAL);
    EXPECT_TRUE(shownAfterNpc) << "the Herald's click showed no page window";
    EXPECT_TRUE(afterNpc.empty()) << "the click that opened the window started the browser";
    EXPECT_EQ(afterPage, std::vector<std::string>{kPage});
    EXPECT_TRUE(shownByServer) << "the server's page showed no window";
    EXPECT_TRUE(releasedOnPage) << "the page does not cover the point of the field's press";
    EXPECT_TRUE(afterServer.empty()) << "a field press's release started the browser";
}

}  // namespace
