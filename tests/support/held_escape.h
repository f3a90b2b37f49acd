// Escape on a window that stands for something the server holds the player
// in (an exchange, a storage visit, a game with another player): the key goes
// through the input queue as the field passes it on (PlayerEscape), and the
// window may go only with the requests that tell the server, as its own close
// sends them.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "net/game_session.h"
#include "tests/support/player_clicks.h"
#include "tests/support/request_bytes.h"
#include "ui/base_window.h"

namespace qmtest {

// The shown window put away by Escape queues `sent`, and goes; a second
// Escape queues nothing more. The requests queued before are passed over.
inline void ExpectEscapeTellsTheServer(WindowDriver& driver, CBaseWindow* window,
                                       const std::vector<qmreq::Bytes>& sent) {
    driver.Frame();
    ASSERT_TRUE(window->IsDrawOn());
    const size_t before = GameSession().QueuedMessages();
    const auto queuedSince = [&](size_t from) {
        std::vector<qmreq::Bytes> out;
        for (size_t i = from; i < GameSession().QueuedMessages(); ++i)
            out.push_back(GameSession().QueuedMessage(i));
        return out;
    };
    CWeakRef ref(window);
    PlayerEscape(driver);
    driver.Frame();
    EXPECT_EQ(queuedSince(before), sent);
    auto* left = ref.GetAs<CBaseWindow>();
    EXPECT_TRUE(!left || !left->IsDrawOn()) << "still shown";
    const size_t after = GameSession().QueuedMessages();
    PlayerEscape(driver);
    EXPECT_TRUE(queuedSince(after).empty()) << "a second Escape";
}

}  // namespace qmtest
