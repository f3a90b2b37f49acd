// The edit boxes of the player's own deals are chosen by a press on them and
// take what is typed next: the gambambo game's bet, the personal store's
// name (its field opens the box under the press).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/box_typing.h"
#include "tests/support/player_clicks.h"
#include "tests/windows/features/storage_fixture.h"
#include "windows/features/gambambo_win.h"
#include "windows/features/user_store_window.h"

namespace {

constexpr uint32_t kBetRival = 77;

class DealBoxPressTest : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        UseTextInput();
    }
};

TEST_F(DealBoxPressTest, EachBoxTakesAPressAndTheTyping) {
    ASSERT_TRUE(MakeOtherPlayer(kBetRival, "Rival", 12, 10));
    struct Case {
        const char* window;
        std::function<CEditBox*()> open;  // the box, shown as the player or the server shows it
    } cases[] = {
        {"gambambo's bet",
         [&]() -> CEditBox* {
             auto* game = m_driver.Add(new CGambamboWin);
             game->StartGame(kBetRival);
             return game->GetBetBox();
         }},
        {"the personal store's name",
         [&]() -> CEditBox* {
             auto* store = m_driver.Add(new CUserStoreWindow);
             const uint32_t looks[2] = {2200001, 2200002};
             store->BeginSetup(false, "Heading", 300, 2, looks);
             m_driver.Frame();
             qmtest::PlayerClick(m_driver, 0, store->GetX() + 100, store->GetY() + 48);  // its name field
             return store->GetNameBox();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        CEditBox* box = c.open();
        m_driver.Frame();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsDrawOn());
        qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {box});
    }
}

}  // namespace
