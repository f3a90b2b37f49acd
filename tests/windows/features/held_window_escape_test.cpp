// Escape on a window that stands for something the server holds the player
// in (a storage visit, a gambambo game): the key goes through the input
// queue as the field passes it on, and the window goes only with the
// requests that tell the server, as its own close does.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/held_escape.h"
#include "tests/windows/features/storage_fixture.h"
#include "windows/features/deposit_window.h"
#include "windows/features/gambambo_win.h"

namespace {

using storagetest::Bytes;

constexpr uint32_t kHeldStorageNpc = 9, kHeldRival = 77;

class HeldWindowEscapeTest : public storagetest::StorageFixture {};

TEST_F(HeldWindowEscapeTest, EscapeTellsTheServerAsTheWindowsOwnCloseDoes) {
    ASSERT_TRUE(MakeOtherPlayer(kHeldRival, "Rival", 12, 10));
    struct Case {
        const char* what;
        std::function<CBaseWindow*()> open;  // as the server's records open it
        std::vector<Bytes> sent;
    } cases[] = {
        {"a storage visit: the storage's close and the NPC's",
         [&]() -> CBaseWindow* {
             auto* storage = m_driver.Add(new CDepositWindow);
             storage->SetNpc(kHeldStorageNpc);
             storage->Show();
             storage->SetActive(true, false);
             return storage;
         },
         {Bytes{5, 0, 0, 0, uint8_t(kHeldStorageNpc), 6, 2},
          Bytes{5, 0, 0, 0, uint8_t(kHeldStorageNpc), 129}}},
        {"a gambambo game: the leave",
         [&]() -> CBaseWindow* {
             auto* game = m_driver.Add(new CGambamboWin);
             game->StartGame(kHeldRival);
             return game;
         },
         {Bytes{78, 1, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qmtest::ExpectEscapeTellsTheServer(m_driver, c.open(), c.sent);
    }
}

}  // namespace
