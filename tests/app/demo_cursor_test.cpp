// The program on the demo data set draws its own mouse cursor where the
// scripted mouse goes, without a message box; in the sample field its
// picture tells what lies under the pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "anim/ani_object.h"
#include "app/globals.h"
#include "core/application.h"
#include "platform/display.h"
#include "tests/app/demo_data.h"
#include "tests/app/field_program.h"
#include "tests/core/program_fixture.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/cursor.h"
#include "world/map/map.h"

namespace {

class DemoCursorTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        m_oldDisplay =
            plat::SetDisplay(std::unique_ptr<plat::Display>(m_display = new plat::RecordingDisplay));
    }
    void TearDown() override {
        plat::SetDisplay(std::move(m_oldDisplay));
        ProgramFixture::TearDown();
    }
    plat::RecordingDisplay* m_display = nullptr;
    std::unique_ptr<plat::Display> m_oldDisplay;
    // The program's time moves a frame's time at each frame, however fast the build runs.
    samplefield::FrameStepper m_stepper;
    plat::ScopedWindowSystem m_stepperScope{m_stepper};
    plat::ScopedClock m_clockScope{m_stepper.m_clock};
};

TEST_F(DemoCursorTest, TheCursorIsDrawnAtTheMouse) {
    ASSERT_TRUE(qmtest::MakeDemoData(m_dir.Path(), QM_TOOLS_DIR));
    InstallGlobalFactories();
    m_stepper.PostAtFrame(1, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(300, 200));
    plat::SetCommandLine("/USE_SERVER 1 /WINDOW");
    plat::CloseAfterFrames(5);
    EXPECT_EQ(RunApplication(), EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    const plat::raster::Surface* frame = m_display->LastFrame();
    ASSERT_TRUE(frame);
    // The arrow's tip at the mouse: its black edge, white inside, and
    // nothing of it beside.
    auto at = [frame](int x, int y) { return frame->At(x, y); };
    EXPECT_NE(at(301, 203), at(320, 230)) << "the arrow's white inside";
    EXPECT_EQ(at(301, 203), at(302, 205));
    EXPECT_EQ(at(300, 199), at(320, 230)) << "nothing above the tip";
}

class DemoCursorInTheFieldTest : public samplefield::FieldProgramTest {};

// The point of the field's view nearest to the user's character over ground
// that cannot be walked on (a wall of the start), with no window and no
// character there; (-1, -1) when the view shows none.
IsoPoint BlockedGroundOnScreen() {
    CChar* me = g_pCharMgr->GetPlayer();
    const IsoPoint mine = g_pMap->MapToScreen(me->m_x, me->m_y);
    IsoPoint best{-1, -1};
    int64_t bestDistance = INT64_MAX;
    for (int32_t y = 80; y < 380; y += 8)
        for (int32_t x = 80; x < 720; x += 8) {
            const IsoPoint cell = g_pMap->ScreenToBlock(x, y);
            if (cell.x < 0 || cell.y < 0 || cell.x >= g_pMap->GetWidth() || cell.y >= g_pMap->GetHeight())
                continue;
            float distance = 0;
            if (g_pMap->IsPassable(cell.x * 4, cell.y * 4) ||
                g_pMap->IsInAreaMarker(cell.x * 4, cell.y * 4) || g_pWindowMgr->GetWindowAt(x, y) ||
                g_pCharMgr->PickCharAt(x, y, false, &distance, true))
                continue;
            const int64_t away = int64_t(x - mine.x) * (x - mine.x) + int64_t(y - mine.y) * (y - mine.y);
            if (away < bestDistance) {
                bestDistance = away;
                best = {x, y};
            }
        }
    return best;
}

// The colour of a pixel, 0xRRGGBB.
uint32_t ColourAt(const qmtest::RgbImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
    const uint8_t* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Near the colour of the cursor's texture (the screen keeps fewer bits).
bool NearColour(uint32_t shown, uint32_t wanted) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((shown >> shift) & 0xFF) - int((wanted >> shift) & 0xFF)) > 24) return false;
    return true;
}

// In the sample field, the pointer comes to rest over the slime, the keeper
// and ground that cannot be walked on in turn; each time the cursor takes
// the shape of what lies under it and the screen shows that shape's picture
// at the pointer: the red arrow over a monster the player may attack, the
// yellow one over someone to talk to, the red "no" sign (centred on the
// pointer) over blocked ground. The cursor has a picture for every other
// shape as well.
TEST_F(DemoCursorInTheFieldTest, ThePointerOverAMonsterAnNpcAndBlockedGroundShowsTheirShapes) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    struct Target {
        const char* what;
        int32_t shape;
        int dx, dy;       // a pixel of the shape's picture, from the pointer
        uint32_t colour;  // and its colour
        IsoPoint point{-1, -1};
        int32_t shapeSeen = -1;
        uint32_t colourSeen = 0;
        bool shown = false;
    };
    Target targets[] = {
        {"the slime", CURSOR_ATTACK, 2, 6, 0xFF2020},
        {"the keeper", CURSOR_TALK, 2, 6, 0xFFE020},
        {"blocked ground", CURSOR_BLOCKED, 0, 0, 0xFF2020},
    };
    constexpr int kWithin = 300;  // frames a shape has to show itself
    enum { SETTLE, MOVE, SHAPE, PICTURE } phase = SETTLE;
    size_t at = 0;
    int waited = 0;
    std::string missing;  // shape/direction
    EXPECT_EQ(Run([&] {
                  switch (phase) {
                      case SETTLE: {
                          if (!InField() || !samplefield::FieldNotSettled().empty()) return false;
                          // Every shape the field and its windows ask for has its
                          // picture, for a button up, a press and the pressed and
                          // released variants.
                          CAniObject* cursor = g_pCursor ? g_pCursor->GetSprite() : nullptr;
                          for (int32_t shape : {CURSOR_NORMAL, CURSOR_ATTACK, CURSOR_PICK_UP,
                                                CURSOR_CANNOT_ACT, CURSOR_BLOCKED, CURSOR_TALK, CURSOR_AREA,
                                                CURSOR_MODE, CURSOR_ALT, CURSOR_FISHING_FLOAT})
                              for (int32_t direction : {14, 2, 12, 0})
                                  if (!cursor || cursor->IsMotionMissing(uint8_t(shape), direction))
                                      missing +=
                                          std::to_string(shape) + "/" + std::to_string(direction) + " ";
                          auto over = [](uint32_t id) {
                              CChar* c = g_pCharMgr->GetChar(id);
                              const IsoPoint p = g_pMap->MapToScreen(c->m_x, c->m_y);
                              return IsoPoint{p.x, p.y - 12};
                          };
                          targets[0].point = over(samplefield::kSlimeId);
                          targets[1].point = over(samplefield::kKeeperId);
                          targets[2].point = BlockedGroundOnScreen();
                          phase = MOVE;
                          return false;
                      }
                      case MOVE:
                          if (at == std::size(targets)) return true;
                          plat::PostMessage(plat::WM_MOUSEMOVE, 0,
                                            plat::MakeLParam(targets[at].point.x, targets[at].point.y));
                          waited = 0;
                          phase = SHAPE;
                          return false;
                      case SHAPE: {
                          // The cursor stands at the pointer with the target's shape.
                          Target& t = targets[at];
                          CAniObject* sprite = g_pCursor ? g_pCursor->GetSprite() : nullptr;
                          t.shapeSeen = g_pCursor ? g_pCursor->GetShape() : -1;
                          const bool ready = sprite && t.shapeSeen == t.shape &&
                                             sprite->m_screenX == t.point.x && sprite->m_screenY == t.point.y;
                          if (ready) {
                              phase = PICTURE;
                              waited = 0;
                          } else if (++waited > kWithin) {
                              ++at;
                              phase = MOVE;
                          }
                          return false;
                      }
                      case PICTURE: {
                          // Then the screen shows the shape's picture there.
                          Target& t = targets[at];
                          t.colourSeen = ColourAt(Shown(), t.point.x + t.dx, t.point.y + t.dy);
                          t.shown = NearColour(t.colourSeen, t.colour);
                          if (t.shown || ++waited > kWithin) {
                              ++at;
                              phase = MOVE;
                          }
                          return false;
                      }
                  }
                  return true;
              }),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << samplefield::BoxTexts(m_boxes);
    ASSERT_EQ(at, std::size(targets)) << "the field was not reached";
    EXPECT_EQ(missing, "") << "the cursor's pictures lack these shapes and directions";
    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        ASSERT_NE(t.point.x, -1) << "not on the screen";
        EXPECT_EQ(t.shapeSeen, t.shape);
        EXPECT_TRUE(t.shown) << std::hex << "shown " << t.colourSeen << ", wanted " << t.colour;
    }
}

}  // namespace
