// The program on the demo data set against the local server, both in this
// process: five Enters (title, world, terms, log-in, character) take it from
// the title into the game scene, which receives map 1, the user's own
// character and the two walkers of the sample world and draws the field; on
// the way, the character select and create screens, and the title's offline
// choice.
#include "tests/app/sample_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/darkness_overlay.h"
#include "anim/obj_ani.h"
#include "anim/render_queue.h"
#include "app/globals.h"
#include "core/application.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "core/global_objects.h"
#include "core/main_mgr.h"
#include "data/char_resource_mgr.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "net/connection.h"
#include "net/handlers/inline_messages.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/draw_device.h"
#include "platform/frame_account.h"
#include "platform/keyboard.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "platform/window_scripted.h"
#include "scenes/game_scene.h"
#include "scenes/scene.h"
#include "script/script_mgr.h"
#include "script/script_runner.h"
#include "tests/app/demo_data.h"
#include "tests/app/field_program.h"
#include "tests/core/program_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_world.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/scene_windows.h"
#include "ui/window_mgr.h"
#include "windows/play/char_message_window.h"
#include "windows/play/char_select_window.h"
#include "windows/play/chat_window.h"
#include "windows/play/login_window.h"
#include "windows/play/main_interface.h"
#include "windows/play/quick_slot_window.h"
#include "windows/play/server_select_window.h"
#include "windows/play/terms_window.h"
#include "windows/play/title_screen.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

using namespace samplefield;

class SampleFieldTest : public FieldProgramTest {};

// Page Up's scan code; the key comes from the arrow block (extended).
constexpr uint8_t kScanPageUp = 0x49;

// The radius index of the light the character carries, -1 without one.
int32_t LightRadiusOf(uint32_t id) {
    CChar* c = g_pCharMgr ? g_pCharMgr->GetChar(id) : nullptr;
    const DarknessLight* light =
        c && g_pDarknessOverlay ? g_pDarknessOverlay->FindLight(c->m_lightId) : nullptr;
    return light ? light->m_radius : -1;
}

// With the walkers held on the first tiles of their loops, the field the
// program draws is always the same picture: the walls, path, trees and
// rocks around the start, the user's mystic on the start tile, the keeper
// to the north-east and the slime to the south. Then the album's framing
// screen over it: the capture frame follows the mouse the window system
// reports and grows with Page Up, and nothing in the field walks meanwhile.
// The keeper carries the light its definition gives, which the day does not
// show. The pointer rests on the screen's top-left pixel, the main window's
// minimise button, whose tip shows there.
TEST_F(SampleFieldTest, TheFieldIsDrawnWithThePlayerTheKeeperAndTheSlimeAndTheAlbumFramesIt) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    enum { SETTLE, FRAMING, GROWING, DONE } phase = SETTLE;
    constexpr int kSettleWithin = 600;  // frames after the field is reached
    int frames = 0, moveX = 0, moveY = 0, grown = 0;
    std::string unsettled = "the field";
    int32_t keeperLight = 0, slimeLight = 0;
    std::pair<int32_t, int32_t> start{-1, -1}, after{-2, -2};
    qmtest::RgbImage field, framing;
    EXPECT_EQ(Run([&] {
                  CGameScene* scene = GameScene();
                  switch (phase) {
                      case SETTLE:
                          if (!InField()) return false;
                          // The map's banner and the screen's fade have ended, the
                          // ground is drawn whole.
                          unsettled = FieldNotAtRest();
                          if (!unsettled.empty()) return ++frames > kSettleWithin;
                          field = Shown();
                          keeperLight = LightRadiusOf(kKeeperId);
                          slimeLight = LightRadiusOf(kSlimeId);
                          if (!scene || !scene->StartAlbumCapture()) return true;
                          start = TileOf(g_pCharMgr->GetPlayer()->GetCharId());
                          moveX = scene->GetAlbumFrameLeft();
                          moveY = scene->GetAlbumFrameTop();
                          // The mouse goes 60 right of the frame's middle and 40 up.
                          plat::PostMessage(plat::WM_MOUSEMOVE, 0,
                                            plat::MakeLParam(moveX + scene->GetAlbumFrameWidth() / 2 + 60,
                                                             moveY + scene->GetAlbumFrameHeight() / 2 - 40));
                          phase = FRAMING;
                          frames = 0;
                          return false;
                      case FRAMING:
                          if (++frames < 3) return false;
                          framing = Shown();
                          moveX = scene->GetAlbumFrameLeft() - moveX;
                          moveY = scene->GetAlbumFrameTop() - moveY;
                          grown = scene->GetAlbumFrameWidth();
                          // Page Up (the key of the arrow block) grows the frame.
                          plat::PostMessage(plat::WM_KEYDOWN, plat::VK_PRIOR,
                                            plat::MakeKeyLParam(kScanPageUp, true, false, false));
                          phase = GROWING;
                          frames = 0;
                          return false;
                      case GROWING:
                          if (++frames < 3) return false;
                          grown = scene->GetAlbumFrameWidth() - grown;
                          after = TileOf(g_pCharMgr->GetPlayer()->GetCharId());
                          phase = DONE;
                          return true;
                      case DONE:
                          return true;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_EQ(m_way.Enters(), 5);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_FALSE(field.rgb.empty()) << "the field did not come to rest: " << unsettled;
    size_t lit = 0;
    for (size_t i = 0; i + 2 < field.rgb.size(); i += 3)
        if (field.rgb[i] || field.rgb[i + 1] || field.rgb[i + 2]) ++lit;
    // The start lies near the map's corner: beyond its walls the screen is black.
    EXPECT_GT(lit, field.rgb.size() / 3 / 4) << "the screen shows the field";
    EXPECT_TRUE(qmtest::MatchesGolden(field, "tests/app/golden/sample_field.png"));
    EXPECT_EQ(keeperLight, 6);
    EXPECT_EQ(slimeLight, -1);

    ASSERT_EQ(phase, DONE) << "the framing was not reached";
    EXPECT_EQ(moveX, 60);
    EXPECT_EQ(moveY, -40);
    EXPECT_GT(grown, 0) << "Page Up grows the frame";
    EXPECT_EQ(after, start) << "nothing walked";
    EXPECT_TRUE(qmtest::MatchesGolden(framing, "tests/app/golden/album_framing.png"));
}

// In the field the play screen's windows stand: the main interface, the chat
// with its two fields, the status icons, a bubble for each character; the
// character's arrival links the side buttons to its panel windows (the
// program's own, which take the club's and the event log's records as they
// come), the server's status block fills the panel's values and its welcome
// line the chat.
TEST_F(SampleFieldTest, ThePlayScreensWindowsStandAndTheArrivalLinksTheSideButtons) {
    WallLimit limit;
    std::vector<std::string> missing, links;
    std::string welcome;
    uint32_t life = 0;
    bool bubble = false, orderRead = false;
    EXPECT_EQ(Run([&] {
                  // The status block and the greeting come from the server's
                  // thread, as late as a busy machine makes them.
                  if (!InField()) return false;
                  CChar* player = g_pCharMgr->GetPlayer();
                  if ((player->GetData()->m_values[0] == 0 || !Greeted()) && !limit.Passed()) return false;
                  missing.clear();
                  links.clear();
                  for (const char* name :
                       {"Z5MAINWIN", "MSGWIN", "CHATWIN", "HEADWORDWIN", "ABNORMAL_STATUS_ICON_WIN"})
                      if (!g_pWindowMgr->FindWindowByName(name)) missing.push_back(name);
                  bubble = dynamic_cast<CCharMessageWindow*>(player->GetAction()->SpeechWindow()) != nullptr;
                  life = player->GetData()->m_values[0];
                  if (auto* main = FindWindow<CMainInterface>(MAIN_INTERFACE_NAME)) {
                      orderRead = main->IsOrderRead();
                      for (int i = 0; i < SIDE_BUTTON_COUNT; ++i) {
                          CButton* button = main->SideButton(i);
                          CBaseWindow* linked = button ? button->GetLinkedWindow() : nullptr;
                          links.push_back(std::to_string(button ? button->GetKindId() : 99) + " " +
                                          (linked ? linked->GetName() : "-"));
                      }
                  }
                  if (auto* chat = FindWindow<CChatWindow>(CHAT_WINDOW_NAME); chat && chat->LineCount() > 0)
                      welcome = chat->Line(0).text;
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_TRUE(bubble) << "the player's speech bubble";
    EXPECT_TRUE(orderRead);
    std::vector<std::string> expected;
    for (int i = 0; i < SIDE_BUTTON_COUNT; ++i)
        expected.push_back(std::to_string(i) + " " + SIDE_BUTTON_WINDOWS[i]);
    EXPECT_EQ(links, expected);
    EXPECT_EQ(life, 120u) << "the status block's life";
    EXPECT_EQ(welcome.rfind("Welcome to the sample world!", 0), 0u) << welcome;
}

// Standing in the field, the windows' draws are put back from the pictures
// they left the frame before; the test build draws some of them for real as
// well (the first after each change, then one in sixteen), and a picture that
// differs from its draw stops the program. The field's draws keep none.
TEST_F(SampleFieldTest, StandingInTheFieldTheDrawsArePutBackFromTheirPicturesAndMatchTheRealOnes) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    int frames = 0;
    CDrawPictures::Counts windows[2];
    EXPECT_EQ(Run([&] {
                  // Every frame drawn, none left out as the same as the last.
                  if (g_pDirectDraw && g_pDirectDraw->Device())
                      g_pDirectDraw->Device()->Frames().SetEnabled(false);
                  if (!InField() || ++frames < 100) return false;
                  windows[frames == 100 ? 0 : 1] = g_pDirect3D->Pictures().GetCounts();
                  return frames == 130;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(CDrawPictures().IsChecking()) << "the test build checks the pictures put back";
    // Thirty frames: the windows' draws matched their pictures, and some were
    // checked against a real draw.
    const auto matched = [](const CDrawPictures::Counts& c) { return c.checked + c.pasted; };
    EXPECT_GE(matched(windows[1]) - matched(windows[0]), 30u * 20);
    EXPECT_GT(windows[1].checked, windows[0].checked);
}

// Standing in the field, a frame whose writes onto the frame are all the same
// as the last frame's is not drawn again: the frame it left is shown again as
// it is. The test build draws such frames anyway and compares (the first ones
// after a drawn frame, then one in sixteen), and a difference stops the
// program.
TEST_F(SampleFieldTest, StandingInTheFieldAFrameTheSameAsTheLastIsShownAgainWithoutDrawing) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    int frames = 0;
    std::string unsettled = "the field";
    plat::FrameAccount::Counts counts[2];
    int repeats[2] = {};
    auto* display = dynamic_cast<plat::RecordingDisplay*>(&plat::GetDisplay());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Run([&] {
                  // The server's greeting and the Keeper's welcome change the
                  // frames; from then on the field stands still.
                  if (!InField()) return false;
                  if (frames == 0) unsettled = FieldNotSettled();
                  if (!unsettled.empty() || ++frames < 100) return false;
                  const int at = frames == 100 ? 0 : 1;
                  counts[at] = g_pDirectDraw->Device()->Frames().GetCounts();
                  repeats[at] = display->RepeatCount();
                  return frames == 160;
              }),
              EXIT_NORMAL);
    ASSERT_TRUE(unsettled.empty()) << "the field did not settle: " << unsettled;
    const uint64_t skipped = counts[1].framesSkipped - counts[0].framesSkipped;
    const uint64_t drawn = counts[1].framesDrawn - counts[0].framesDrawn;
    EXPECT_GT(skipped, 0u) << drawn << " drawn";
    const uint64_t checked = counts[1].framesChecked - counts[0].framesChecked;
    EXPECT_GT(checked, 0u) << "frames left out are checked";
    EXPECT_LE(checked, skipped);
    // Each frame left out reached the display as the frame shown before.
    EXPECT_GE(uint64_t(repeats[1] - repeats[0]), skipped);
}

// A panel window docked at its side button and opened by its hot key opens
// beside the button (level with its top, or with its bottom on the button's
// bottom where it would pass the screen's foot), however long it stood closed,
// and the key closes it again.
TEST_F(SampleFieldTest, ADockedWindowOpenedByItsKeyStandsBesideItsSideButton) {
    struct Case {
        int key;
        uint8_t scan;
        const char* window;
    };
    const Case cases[] = {
        {'I', 0x17, "ItemInventoryWindow"}, {'P', 0x19, "CharInfoWindow"}, {'E', 0x12, "ItemEquipWindow"},
        {'S', 0x1F, "SKILL_WINDOW"},        {'T', 0x14, "TEAM_WINDOW"},    {'O', 0x18, "Z5_OPTION_WINDOW"},
    };
    struct Seen {
        bool docked = false, shown = false, closed = false;
        int32_t x = -1, y = -1, expectedX = 0, expectedY = 0;
    };
    std::vector<Seen> seen(std::size(cases));
    size_t at = 0;
    int settled = 0, waited = 0;
    enum { PRESS, OPENED, CLOSING } phase = PRESS;
    auto press = [](const Case& c) {
        plat::PostMessage(plat::WM_KEYDOWN, plat::WParam(c.key),
                          plat::MakeKeyLParam(c.scan, false, false, false));
        plat::PostMessage(plat::WM_KEYUP, plat::WParam(c.key),
                          plat::MakeKeyLParam(c.scan, false, false, true));
    };
    EXPECT_EQ(Run([&] {
                  if (!InField() || ++settled < 60) return false;
                  if (at == std::size(cases)) return true;
                  auto* main = FindWindow<CMainInterface>(MAIN_INTERFACE_NAME);
                  CBaseWindow* window = g_pWindowMgr->FindWindowByName(cases[at].window);
                  CButton* button = nullptr;
                  for (int i = 0; main && i < SIDE_BUTTON_COUNT; ++i)
                      if (main->SideButton(i) && main->SideButton(i)->GetLinkedWindow() == window)
                          button = main->SideButton(i);
                  if (!window || !button) return true;
                  Seen& s = seen[at];
                  switch (phase) {
                      case PRESS:
                          s.docked = window->GetStateValue() == WINDOW_STATE_DOCKED && !window->IsDrawOn();
                          press(cases[at]);
                          phase = OPENED;
                          waited = 0;
                          return false;
                      case OPENED: {
                          if (!window->IsVisibleInTree()) return ++waited > 30;
                          s.shown = true;
                          s.x = window->GetX();
                          s.y = window->GetY();
                          const int32_t height = window->ImageHeight();
                          s.expectedX = button->GetX() - window->ImageWidth();
                          s.expectedY = button->GetY() + height >= GetDisplaySettings().screenHeight
                                            ? button->GetY() + button->GetHeight() - height
                                            : button->GetY();
                          press(cases[at]);
                          phase = CLOSING;
                          waited = 0;
                          return false;
                      }
                      case CLOSING:
                          if (window->IsVisibleInTree()) return ++waited > 30;
                          s.closed = true;
                          ++at;
                          phase = PRESS;
                          return false;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].window);
        const Seen& s = seen[n];
        EXPECT_TRUE(s.docked) << "closed at its side button before the key";
        EXPECT_TRUE(s.shown);
        EXPECT_EQ(std::make_pair(s.x, s.y), std::make_pair(s.expectedX, s.expectedY));
        EXPECT_TRUE(s.closed);
    }
}

// The keeper and the slime go round their loops: the move orders the server
// sends about once a second walk them to other tiles, frame by frame.
// The pointer names an NPC by his type's row: each NPC of the sample world
// has a type of his own name, as his name board says.
TEST_F(SampleFieldTest, TheSampleWorldsNpcsAreNamedAsTheirBoards) {
    std::string wrong = "not looked at";
    EXPECT_EQ(Run([&] {
                  if (!InField()) return false;
                  wrong.clear();
                  for (const CServerWalker& walker : m_world.walkers) {
                      if (walker.monster) continue;
                      const char* shown = g_pCharResourceMgr->GetName(walker.resourceId, CHAR_KIND_NPC);
                      if (!shown || walker.name != shown)
                          wrong += walker.name + " (" + std::to_string(walker.resourceId) + ") is named " +
                                   (shown ? shown : "nothing") + "; ";
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_EQ(wrong, "");
}

TEST_F(SampleFieldTest, TheWalkersMoveOverFrames) {
    std::pair<int32_t, int32_t> keeperStart{-1, -1}, slimeStart{-1, -1};
    std::vector<std::pair<int32_t, int32_t>> keeperTiles;
    bool keeperMoved = false, slimeMoved = false;
    std::string blocked = "not looked at";
    EXPECT_EQ(Run([&] {
                  if (!InField()) return false;
                  if (keeperStart.first < 0) {
                      keeperStart = TileOf(kKeeperId);
                      slimeStart = TileOf(kSlimeId);
                      // The start and every tile of the loops are open ground on map 1.
                      blocked.clear();
                      std::vector<std::pair<uint16_t, uint16_t>> tiles = {{m_world.startX, m_world.startY}};
                      for (const CServerWalker& walker : m_world.walkers)
                          tiles.insert(tiles.end(), walker.loop.begin(), walker.loop.end());
                      for (const auto& [x, y] : tiles)
                          if (!g_pMap->IsPassableAt(x, y))
                              blocked += std::to_string(x) + "," + std::to_string(y) + " ";
                  }
                  const auto keeper = TileOf(kKeeperId);
                  if (keeperTiles.empty() || keeperTiles.back() != keeper) keeperTiles.push_back(keeper);
                  keeperMoved = keeperMoved || keeper != keeperStart;
                  slimeMoved = slimeMoved || TileOf(kSlimeId) != slimeStart;
                  // Two tiles on the way: a walk over frames, not a jump.
                  return keeperMoved && slimeMoved && keeperTiles.size() >= 3;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_EQ(blocked, "");
    EXPECT_EQ(m_world.stage, 1);
    EXPECT_TRUE(keeperMoved);
    EXPECT_TRUE(slimeMoved);
    EXPECT_GE(keeperTiles.size(), 3u);
    // The keeper keeps to open ground near its loop (15-19, 10-12): its way
    // between two corners may pass through the middle of a cell.
    for (const auto& [x, y] : keeperTiles) {
        EXPECT_TRUE(x >= 13 && x <= 21 && y >= 8 && y <= 14) << x << "," << y;
    }
}

// The Keeper greets the player with its skill as the field opens: the skill
// has no effect, so its script "Sparkle" runs, owned by the Keeper's skill
// action; it places the sparkle on the start tile under the runner's serial,
// plays it once and removes it, and the action then stops the runner.
TEST_F(SampleFieldTest, TheKeepersSparkleRunsItsScriptAndGoes) {
    uint32_t serial = 0;
    bool ownedByKeeper = false, entrySeen = false, entryAtStart = false, allGone = false;
    int framesWithRunner = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pScriptMgr || !g_pAniPlayMgr) return false;
                      const auto& runners = g_pScriptMgr->Runners();
                      if (!runners.empty()) {
                          const CScriptRunner* runner = runners.front().get();
                          if (runner->GetScript()->GetName() != "Sparkle") return true;
                          serial = runner->GetSerial();
                          ownedByKeeper = runner->GetOwnerChar() == g_pCharMgr->GetChar(kKeeperId);
                          ++framesWithRunner;
                          for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
                              if (e->m_userValue == serial && e->m_aniIndex == 4900) {
                                  entrySeen = true;
                                  entryAtStart = e->m_pObject->m_mapX == 300 && e->m_pObject->m_mapY == 150;
                              }
                          return false;
                      }
                      if (serial == 0) return false;
                      // The runner has gone: so has every entry it made.
                      allGone = true;
                      for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
                          if (e->m_userValue == serial || e->m_aniIndex == 4900) allGone = false;
                      return true;
                  },
                  3000),
              EXIT_NORMAL);
    EXPECT_NE(serial, 0u) << "the script never ran";
    EXPECT_TRUE(ownedByKeeper);
    EXPECT_TRUE(entrySeen);
    EXPECT_TRUE(entryAtStart);
    EXPECT_GT(framesWithRunner, 5);  // it played over frames
    EXPECT_TRUE(allGone);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
}

// A left click at the screen point: the pointer moves there, presses and lets go.
void ClickAt(int x, int y) {
    const plat::LParam at = plat::MakeLParam(x, y);
    plat::PostMessage(plat::WM_MOUSEMOVE, 0, at);
    plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    plat::PostMessage(plat::WM_LBUTTONUP, 0, at);
}

// The character select screen shows the account's character, Ardent the
// mystic, on the first pedestal and large beside its name; Create leads to
// the create screen with the knight, the first of the two playable types.
TEST_F(SampleFieldTest, TheCharacterScreensShowTheAccountsCharacterAndTheTypes) {
    qmtest::RgbImage select, create;
    int settled = 0;
    EXPECT_EQ(Run([&] {
                  if (select.rgb.empty()) {
                      // Four Enters: the title, the world, the terms and the log-in.
                      if (m_way.Enters() < 4) {
                          m_way.Step();
                          return false;
                      }
                      auto* window = FindWindow<CCharSelectWindow>(CHAR_SELECT_WINDOW_NAME);
                      if (!window || !window->IsListReady() || ++settled < 60) return false;
                      select = Shown();
                      settled = 0;
                      ClickAt(563 + 60, 357 + 14);  // Create
                      return false;
                  }
                  if (SceneKind() != SCENE_CHAR_CREATE || ++settled < 60) return false;
                  create = Shown();
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_FALSE(select.rgb.empty()) << "the select screen was not reached";
    ASSERT_FALSE(create.rgb.empty()) << "the create screen was not reached";
    EXPECT_TRUE(qmtest::MatchesGolden(select, "tests/app/golden/char_select_screen.png"));
    EXPECT_TRUE(qmtest::MatchesGolden(create, "tests/app/golden/char_create_screen.png"));
}

// Offline on the title: the offline scene makes the local character from the
// demo's player table, plays the visual event 0379 on its stage (the player
// as its lead, the Keeper beside), which shows lit, to its end without a box
// and hands back to the title; server mode is back after it. Each frame draws what stands on
// the stage once: its draw queue holds each object once, not once more a
// frame.
TEST_F(SampleFieldTest, TheOfflineChoiceMakesTheLocalCharacterAndComesBackToTheTitle) {
    // The character file of "Cardane.INI": the mystic's animation on the
    // first type (the knight's is 1000).
    {
        FILE* ini = std::fopen((m_dir.Path() + "/Cardane.INI").c_str(), "a");
        ASSERT_TRUE(ini);
        std::fputs("CHAR_Z5A_FILE 1001\n", ini);
        std::fclose(ini);
    }
    std::vector<uint32_t> scenes;
    bool playerMade = false, serverOff = false;
    uint32_t playerAnimation = 0;
    int settled = 0, stageFrames = 0, mostQueued = 0;
    size_t mostNodes = 0, mostLit = 0, screenPixels = 0;
    EXPECT_EQ(Run([&] {
                  const uint32_t kind = SceneKind();
                  if (scenes.empty() || scenes.back() != kind) {
                      scenes.push_back(kind);
                      settled = 0;
                  }
                  if (kind == SCENE_OFFLINE) {
                      // The event's lead afterwards: the player only at first.
                      CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
                      playerMade = playerMade || player;
                      if (CAniObject* ani = player ? player->GetAniObject() : nullptr)
                          if (ani->GetAni()) playerAnimation = ani->GetAni()->m_number;
                      serverOff = !g_config.m_useServer;
                      // The last frame's draw queue: how often its most queued object stands in it.
                      // How much of the screen the event's stage lights.
                      if (const plat::raster::Surface* frame = m_display->LastFrame()) {
                          size_t lit = 0;
                          for (int32_t row = 0; row < int32_t(frame->Height()); ++row) {
                              const uint16_t* pixels = frame->Row(row);
                              for (int32_t col = 0; col < int32_t(frame->Width()); ++col) {
                                  const plat::raster::Argb c =
                                      plat::raster::Unpack(frame->Format(), pixels[col]);
                                  lit += c.r || c.g || c.b;
                              }
                          }
                          mostLit = std::max(mostLit, lit);
                          screenPixels = size_t(frame->Width()) * frame->Height();
                      }
                      if (g_pRenderQueue && g_pRenderQueue->GetCount() > 0) {
                          // Objects only: a still picture of the ground holds the
                          // image its block shares with its like, not an object.
                          std::map<const CRefTarget*, int> queued;
                          for (const RenderQueueNode& node : g_pRenderQueue->Nodes())
                              if (const CRefTarget* object =
                                      node.m_kind == QUEUE_NODE_OBJECT ? node.m_object.Get() : nullptr)
                                  mostQueued = std::max(mostQueued, ++queued[object]);
                          mostNodes = std::max(mostNodes, g_pRenderQueue->GetCount());
                          ++stageFrames;
                      }
                  }
                  auto* title = FindWindow<CTitleScreen>(TITLE_SCREEN_WINDOW_NAME);
                  if (kind != SCENE_TITLE || !title || !title->IsActive()) return false;
                  ++settled;
                  const auto titles = std::count(scenes.begin(), scenes.end(), uint32_t(SCENE_TITLE));
                  if (titles == 1 && settled == 5) ClickAt(400, 450);  // Offline
                  return titles == 2 && settled >= 5;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    const std::vector<uint32_t> expected{SCENE_TITLE, SCENE_OFFLINE, SCENE_TITLE};
    EXPECT_NE(std::search(scenes.begin(), scenes.end(), expected.begin(), expected.end()), scenes.end());
    EXPECT_TRUE(playerMade) << "the local character";
    EXPECT_EQ(playerAnimation, 1001u) << "drawn from the configured character file";
    EXPECT_TRUE(serverOff) << "no server while the offline scene runs";
    EXPECT_GT(stageFrames, 5) << "the event's stage was drawn";
    // The stage comes in out of black and holds the view once it shows whole
    // (the start near the map's corner: beyond its walls the screen stays
    // black); an event over before its fade-in has ended shows only a dark
    // flash.
    EXPECT_GT(mostLit, screenPixels / 3) << "the stage was shown lit";
    EXPECT_EQ(mostQueued, 1) << "an object queued more than once a frame; at most " << mostNodes << " nodes";
    EXPECT_TRUE(g_config.m_useServer) << "server mode is back";
}

// In the field the program answers the server and the player: a click walks
// the player, who reports the new tile (request 51); a notice the server
// sends shows on the notice line; leaving for the title closes the
// connection and brings the title back.
TEST_F(SampleFieldTest, AClickWalksANoticeShowsAndTheWayOutLeadsToTheTitle) {
    enum { WALK, REPORTED, NOTICED, LEAVING } phase = WALK;
    std::pair<int32_t, int32_t> start{-1, -1}, walked{-1, -1};
    std::string notice;
    bool titleWithoutServer = false;
    int settled = 0, waited = 0;
    EXPECT_EQ(Run([&] {
                  switch (phase) {
                      case WALK:
                          // Once the field has settled, a click on open ground
                          // north-east of the player.
                          if (!InField() || ++settled < 60) return false;
                          start = TileOf(g_pCharMgr->GetPlayer()->GetCharId());
                          ClickAt(500, 250);
                          phase = REPORTED;
                          return false;
                      case REPORTED:
                          if (!m_server->Logged("<- 51")) {
                              // The keeper walks its loop there: when it stood
                              // under the click, the click was its; again once
                              // it has gone on.
                              if (++waited % 180 == 0) ClickAt(500, 250);
                              return false;
                          }
                          walked = TileOf(g_pCharMgr->GetPlayer()->GetCharId());
                          m_server->Announce("The keeper waits by the well.");
                          phase = NOTICED;
                          return false;
                      case NOTICED: {
                          CGameScene* scene = GameScene();
                          if (!scene || !*scene->Overlays().GetNoticeText()) return false;
                          notice = scene->Overlays().GetNoticeText();
                          scene->LeaveToTitleScene();
                          phase = LEAVING;
                          return false;
                      }
                      case LEAVING:
                          titleWithoutServer =
                              samplefield::SceneKind() == SCENE_TITLE && !IsServerConnected();
                          return titleWithoutServer;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_EQ(phase, LEAVING);
    EXPECT_NE(start.first, -1);
    EXPECT_TRUE(m_server->Logged("<- 51")) << "the walk was reported";
    EXPECT_NE(walked, start) << "the player walked";
    EXPECT_EQ(notice, "The keeper waits by the well.");
    EXPECT_TRUE(titleWithoutServer) << "the title, the connection closed";
}

// A press as a quick hand makes it: the pointer comes to the point and the
// button goes down and up there, all before the next frame.
void FlickAt(int x, int y, bool right) {
    const plat::LParam at = plat::MakeLParam(x, y);
    plat::PostMessage(plat::WM_MOUSEMOVE, 0, at);
    plat::PostMessage(right ? plat::WM_RBUTTONDOWN : plat::WM_LBUTTONDOWN,
                      right ? plat::MK_RBUTTON : plat::MK_LBUTTON, at);
    plat::PostMessage(right ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP, 0, at);
}

// The pointer rests on open ground, then comes onto the Elder and presses
// in the same frame: the press is the Elder's, not the ground's the frame
// before pointed at. Left, he is talked to (20); right, his menu is asked
// for (5/0).
struct FieldPress {
    bool right;
    const char* request;
    int32_t width, height;
};
class FieldPressTest : public FieldProgramTest, public testing::WithParamInterface<FieldPress> {};

TEST_P(FieldPressTest, APressInTheFrameOfItsMoveActsOnWhatIsUnderItThere) {
    constexpr uint32_t kElderId = kSlimeId + 1;
    const FieldPress press = GetParam();
    SetScreenSize(press.width, press.height);
    enum { SETTLE, REST, FLICK, ANSWER } phase = SETTLE;
    int settled = 0;
    WallLimit limit;
    IsoPoint elder{}, ground{};
    EXPECT_EQ(Run([&] {
                  switch (phase) {
                      case SETTLE: {
                          if (!InField() || !g_pCharMgr->GetChar(kElderId) || !FieldQuiet() || ++settled < 30)
                              return false;
                          // Open ground right of and below the Elder.
                          CChar* c = g_pCharMgr->GetChar(kElderId);
                          elder = g_pMap->MapToScreen(c->m_x, c->m_y);
                          elder.y -= 12;
                          ground = {elder.x + 120, elder.y + 90};
                          plat::PostMessage(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(ground.x, ground.y));
                          phase = REST;
                          return false;
                      }
                      case REST:
                          // The frame's hover has taken the ground.
                          if (GameScene()->GetPointedId() != -1) return false;
                          FlickAt(elder.x, elder.y, press.right);
                          limit.Restart();
                          phase = FLICK;
                          return false;
                      case FLICK:
                      case ANSWER:
                          phase = ANSWER;
                          return m_server->Logged(press.request) || limit.Passed();
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_EQ(phase, ANSWER);
    EXPECT_TRUE(m_server->Logged(press.request)) << "the press was not the Elder's";
}

INSTANTIATE_TEST_SUITE_P(
    ButtonsAndScreens, FieldPressTest,
    testing::Values(FieldPress{false, "<- 20 ", 800, 600}, FieldPress{true, "<- 5/0 ", 800, 600},
                    FieldPress{false, "<- 20 ", 1024, 768}, FieldPress{true, "<- 5/0 ", 1024, 768}),
    [](const testing::TestParamInfo<FieldPress>& run) {
        return std::string(run.param.right ? "Right" : "Left") + std::to_string(run.param.width);
    });

// The field fades out to the title: a click on open ground then sets
// nobody walking (and no report goes out before the connection closes).
TEST_F(SampleFieldTest, AClickDuringTheFadeOutToTheTitleWalksNobody) {
    enum { SETTLE, FADING, TITLE } phase = SETTLE;
    int settled = 0, clicks = 0;
    bool walked = false;
    EXPECT_EQ(Run([&] {
                  switch (phase) {
                      case SETTLE:
                          if (!InField() || !FieldQuiet() || ++settled < 30) return false;
                          GameScene()->LeaveToTitleScene();
                          phase = FADING;
                          return false;
                      case FADING:
                          if (samplefield::SceneKind() == SCENE_GAME) {
                              if (CChar* me = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr)
                                  if (CCharData* data = me->GetData())
                                      walked |= data->m_motion == MOTION_WALK || data->m_motion == MOTION_RUN;
                              ClickAt(500 + clicks % 2 * 40, 250);
                              ++clicks;
                              return false;
                          }
                          phase = TITLE;
                          return false;
                      case TITLE:
                          return samplefield::SceneKind() == SCENE_TITLE;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_EQ(phase, TITLE);
    EXPECT_GT(clicks, 1) << "no click came during the fade";
    EXPECT_FALSE(walked) << "a click during the fade-out set the player walking";
    EXPECT_FALSE(m_server->Logged("<- 51 ")) << "a click during the fade-out walked the player";
}

// The server places the player (message 4) while he walks: the walk ends
// there, he stands on the tile the server holds, and the next walk sets off
// and reports from it, which the server takes.
TEST_F(SampleFieldTest, ThePlayerPlacedByTheServerStandsThereAndWalksOnFromIt) {
    enum { SETTLE, WALK, PLACE, STAND, AGAIN, REPORTED } phase = SETTLE;
    int settled = 0, stood = 0;
    std::pair<int32_t, int32_t> start{-1, -1}, after{-1, -1};
    WallLimit limit;
    auto pointAt = [](int32_t tileX, int32_t tileY) {
        const IsoPoint p = g_pMap->MapToScreen(tileX * 24, tileY * 12);
        return std::make_pair(p.x, p.y);
    };
    EXPECT_EQ(
        Run([&] {
            const uint32_t me =
                g_pCharMgr && g_pCharMgr->GetPlayer() ? g_pCharMgr->GetPlayer()->GetCharId() : 0;
            switch (phase) {
                case SETTLE:
                    if (!InField() || !FieldQuiet() || ++settled < 30) return false;
                    start = TileOf(me);
                    {
                        const auto [toX, toY] = pointAt(start.first + 8, start.second + 3);
                        ClickAt(toX, toY);
                    }
                    limit.Restart();
                    phase = WALK;
                    return false;
                case WALK:
                    // On his way, before his first report: the server
                    // still holds the start.
                    if (TileOf(me) == start) return limit.Passed();
                    if (m_server->Logged("<- 51 ")) return true;
                    m_server->SendToField(WritePlayerPosition(uint16_t(start.first), uint16_t(start.second)));
                    limit.Restart();
                    phase = PLACE;
                    return false;
                case PLACE:
                    if (TileOf(me) != start) return limit.Passed();
                    phase = STAND;
                    return false;
                case STAND:
                    // A second of the program's time: the old walk
                    // would have taken him on by several tiles.
                    if (TileOf(me) != start) return true;
                    if (++stood < 30) return false;
                    {
                        // Open ground south, clear of the walkers' rounds.
                        const auto [toX, toY] = pointAt(start.first + 3, start.second + 6);
                        ClickAt(toX, toY);
                    }
                    limit.Restart();
                    phase = AGAIN;
                    return false;
                case AGAIN:
                    if (!m_server->Logged("<- 51 ") && !limit.Passed()) return false;
                    after = TileOf(me);
                    phase = REPORTED;
                    return true;
                case REPORTED:
                    return true;
            }
            return true;
        }),
        EXIT_NORMAL);
    EXPECT_EQ(phase, REPORTED) << "the player stood at " << TileOf(0).first;
    EXPECT_EQ(stood, 30) << "the player walked on from the server's tile";
    EXPECT_TRUE(m_server->Logged("<- 51 ")) << "the walk from the server's tile was reported";
    EXPECT_FALSE(m_server->Logged("refused")) << "the server refused a report";
    EXPECT_NE(after, start);
}

// Every character's speech bubble stands made (and hidden) in the field, a
// hidden bubble's rectangle on the screen's top-left pixel. A press there,
// the pointer resting on it first, is not a bubble's: none becomes active.
// It is the main window's minimise button's, the one window drawn there.
TEST_F(SampleFieldTest, APressAtTheScreensTopLeftPixelMinimisesTheMainWindowAndNoHiddenBubbleTakesIt) {
    enum { SETTLE, REST, PRESSED, DONE } phase = SETTLE;
    int settled = 0, rested = 0, waited = 0;
    size_t made = 0;
    bool hidden = false, active = false, minimisedBefore = true, minimised = false;
    // The characters' bubbles under the window manager.
    auto bubbles = [] {
        std::vector<CCharMessageWindow*> out;
        for (CMsgObject* w : g_pWindowMgr->Children())
            if (auto* b = dynamic_cast<CCharMessageWindow*>(w)) out.push_back(b);
        return out;
    };
    EXPECT_EQ(Run([&] {
                  const plat::LParam corner = plat::MakeLParam(0, 0);
                  switch (phase) {
                      case SETTLE:
                          if (!InField() || ++settled < 60) return false;
                          made = bubbles().size();
                          hidden = true;
                          for (CCharMessageWindow* b : bubbles()) hidden = hidden && !b->IsDrawOn();
                          if (auto* main = FindWindow<CMainInterface>(MAIN_INTERFACE_NAME))
                              minimisedBefore = main->IsMinimized();
                          plat::PostMessage(plat::WM_MOUSEMOVE, 0, corner);
                          phase = REST;
                          return false;
                      case REST:
                          // The move lands in the next frame; the press comes a frame after that.
                          if (++rested < 2) return false;
                          plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, corner);
                          plat::PostMessage(plat::WM_LBUTTONUP, 0, corner);
                          phase = PRESSED;
                          return false;
                      case PRESSED:
                          for (CCharMessageWindow* b : bubbles()) active = active || b->IsActiveFlag();
                          if (++waited < 10) return false;
                          if (auto* main = FindWindow<CMainInterface>(MAIN_INTERFACE_NAME))
                              minimised = main->IsMinimized();
                          phase = DONE;
                          return true;
                      case DONE:
                          return true;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_EQ(phase, DONE);
    EXPECT_GE(made, 3u) << "the bubbles of the player and the two walkers";
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(active) << "a hidden bubble took the press";
    // The corner is the main window's minimise button: no window without a
    // picture of its own (the status icons' row, the notices' stack) holds it.
    EXPECT_FALSE(minimisedBefore);
    EXPECT_TRUE(minimised) << "the press did not reach the minimise button";
}

// A quick slot's key pressed while the player reels from a hit is not lost:
// the item is used (request 28) once the hit is over.
TEST_F(SampleFieldTest, AQuickSlotKeyPressedDuringAHitUsesTheItemWhenTheHitIsOver) {
    enum { SETTLING, REELING, USED } phase = SETTLING;
    bool sentWhileReeling = false;
    int waited = 0;
    WallLimit limit;
    EXPECT_EQ(Run([&] {
                  CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
                  switch (phase) {
                      case SETTLING: {
                          // The status block and the greeting come from the server's
                          // thread, as late as a busy machine makes them.
                          if (!InField()) return false;
                          if ((player->GetData()->m_values[0] == 0 || !Greeted()) && !limit.Passed())
                              return false;
                          // Slot 1 holds the red potions of the bag.
                          auto* slots = dynamic_cast<CQuickSlotWindow*>(
                              g_pWindowMgr->FindWindowByName(QUICK_SLOT_WINDOW_NAME, player->GetCharId()));
                          if (!slots) return true;
                          const uint8_t slot = 1;
                          const uint32_t potion = 41006;
                          slots->ApplyRecord(1, &slot, &potion);
                          player->GetAction()->TakeHit();
                          plat::PostMessage(plat::WM_KEYDOWN, plat::VK_F1 + 1,
                                            plat::MakeKeyLParam(0x3C, false, false, false));
                          plat::PostMessage(plat::WM_KEYUP, plat::VK_F1 + 1,
                                            plat::MakeKeyLParam(0x3C, false, false, true));
                          phase = REELING;
                          return false;
                      }
                      case REELING:
                          if (player->GetData()->m_motion == MOTION_HIT) {
                              sentWhileReeling = sentWhileReeling || m_server->Logged("<- 28");
                              return ++waited > 300;
                          }
                          phase = USED;
                          limit.Restart();
                          return false;
                      case USED:
                          // The request reaches the server's log on its thread.
                          return m_server->Logged("<- 28") || limit.Passed();
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_EQ(phase, USED) << "the hit ended";
    EXPECT_FALSE(sentWhileReeling) << "nothing is used while the player reels";
    EXPECT_TRUE(m_server->Logged("<- 28")) << "the item was used once the hit was over";
}

// A server that goes away in the field leaves a box that says so in words;
// a click on its OK ends the program, with the normal status.
TEST_F(SampleFieldTest, ALostConnectionInTheFieldShowsTheBoxWithItsWordsAndItsOkEndsTheProgram) {
    bool stopped = false, clicked = false;
    int framesAfterClick = 0;
    std::string words;
    EXPECT_EQ(Run([&] {
                  if (!stopped) {
                      if (!InField()) return false;
                      m_server->Stop();
                      stopped = true;
                      return false;
                  }
                  if (clicked) return ++framesAfterClick > 300;  // the program should have ended
                  auto* notice = dynamic_cast<CDisconnectNotice*>(GetDisconnectNotice());
                  CMessageBox* box = notice ? notice->GetBox() : nullptr;
                  if (!box || !box->IsDrawOn()) return false;
                  if (box->Text().Row(0).empty()) return true;
                  words = box->Text().Row(0).front().text;
                  CBaseWindow* ok = box->GetOkButton();
                  ok->UpdateRect();
                  ClickAt((ok->GetRect().left + ok->GetRect().right) / 2,
                          (ok->GetRect().top + ok->GetRect().bottom) / 2);
                  clicked = true;
                  return false;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(stopped) << "the field was reached";
    EXPECT_FALSE(words.empty()) << "the lost-connection box has its words on the demo data";
    EXPECT_TRUE(clicked);
    EXPECT_LE(framesAfterClick, 300) << "the OK ended the program";
}

}  // namespace
