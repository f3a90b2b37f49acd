// The status icon row as the running program draws it: the local server's
// word that a status of no overlay of its own begins on the player (message
// 44) puts the status's icon at the top of the screen, the icon blinks in
// the status's last ten seconds, and the word that it ends (message 45)
// takes it away.
#include <gtest/gtest.h>

#include "net/packet_writer.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "tests/support/png_file.h"
#include "windows/play/status_icon_window.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

using samplefield::FieldProgramTest;
using samplefield::FindWindow;

// The demo's "Slowed": a status icon, no overlay.
constexpr uint32_t kSlowed = 3004524;

uint32_t PlayerId() {
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? player->GetCharId() : 0;
}

const CAbnormalStatusIconWin::Record* Icon(uint32_t statusId) {
    auto* row = FindWindow<CAbnormalStatusIconWin>("ABNORMAL_STATUS_ICON_WIN");
    if (!row) return nullptr;
    for (const auto& r : row->Records())
        if (r.statusId == statusId) return &r;
    return nullptr;
}

uint32_t PixelAt(const qmtest::RgbImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFFFFFFFFu;
    const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 3;
    return uint32_t(image.rgb[at]) << 16 | uint32_t(image.rgb[at + 1]) << 8 | image.rgb[at + 2];
}

class StatusIconRowTest : public FieldProgramTest {};

TEST_F(StatusIconRowTest, AStatusWithoutAnOverlayShowsItsIconBlinksAndGoes) {
    enum { kSettle, kShow, kBlink, kEnd, kDone } phase = kSettle;
    int frames = 0;
    std::string unsettled = "the field";
    samplefield::WallLimit limit;
    qmtest::RgbImage before, shown, blinkedOut, after;
    EXPECT_EQ(Run([&] {
                  if (!InField()) return false;
                  ++frames;
                  switch (phase) {
                      case kSettle:
                          // The map's fade and banner are over: the top of the
                          // screen shows what it shows at rest.
                          unsettled = samplefield::FieldNotAtRest();
                          if (!unsettled.empty()) return false;
                          before = Shown();
                          // The status begins on the player and lasts 11 seconds.
                          m_server->SendToField(CMessageWriter(44)
                                                    .PutDword(PlayerId())
                                                    .PutDword(1)
                                                    .PutByte(0)
                                                    .PutDword(kSlowed)
                                                    .PutText("")
                                                    .PutDword(11000)
                                                    .PutDword(0)
                                                    .Take());
                          phase = kShow;
                          frames = 0;
                          limit.Restart();
                          return false;
                      case kShow: {
                          const auto* icon = Icon(kSlowed);
                          // The message comes from the server's thread; the icon
                          // is drawn in the frames after the one that made it.
                          if (!icon || icon->blinking) {
                              frames = 0;
                              return limit.Passed();
                          }
                          if (frames < 5) return false;
                          shown = Shown();
                          phase = kBlink;
                          frames = 0;
                          return false;
                      }
                      case kBlink: {
                          const auto* icon = Icon(kSlowed);
                          if (!icon) return true;
                          // A frame drawn with the icon in its hidden phase.
                          if (icon->phase == 1 && icon->icon && icon->icon->m_hidden && frames > 2)
                              blinkedOut = Shown();
                          if (blinkedOut.rgb.empty() && frames < 900) return false;
                          m_server->SendToField(
                              CMessageWriter(45).PutDword(PlayerId()).PutDword(kSlowed).PutDword(0).Take());
                          phase = kEnd;
                          frames = 0;
                          limit.Restart();
                          return false;
                      }
                      case kEnd:
                          // The end comes from the server's thread too; the row is
                          // drawn without the icon in the frames after.
                          if (Icon(kSlowed)) {
                              frames = 0;
                              return limit.Passed();
                          }
                          if (frames < 5) return false;
                          after = Shown();
                          phase = kDone;
                          return true;
                      default:
                          return true;
                  }
              }),
              EXIT_NORMAL);
    ASSERT_NE(phase, kSettle) << "the field did not come to rest: " << unsettled;
    ASSERT_EQ(phase, kDone);
    // The icon's picture at the top of the screen, centred: its gold at
    // (384, 20) and its dark brown at (388, 8), over the black above the field.
    struct Shot {
        const char* what;
        const qmtest::RgbImage* image;
        bool icon;
    } shots[] = {
        {"before the status", &before, false},
        {"the status shown", &shown, true},
        {"its icon blinked out", &blinkedOut, false},
        {"after the status ended", &after, false},
    };
    for (const Shot& shot : shots) {
        EXPECT_EQ(PixelAt(*shot.image, 384, 20) == 0xDEAA42u, shot.icon) << shot.what;
        EXPECT_EQ(PixelAt(*shot.image, 388, 8) == 0x9C8A31u, shot.icon) << shot.what;
    }
}

}  // namespace
