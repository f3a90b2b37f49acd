// The box a community window raises stands over it through a click on the
// window and goes when it closes: the club form's missing name.
#include <gtest/gtest.h>

#include "tests/ui/owned_box.h"
#include "tests/windows/community/lobby_fixture.h"
#include "windows/community/club_forms.h"

namespace {

class CommunityOwnedBoxesTest : public lobbytest::LobbyFixture {};

TEST_F(CommunityOwnedBoxesTest, TheClubFormsBoxStaysOverItAndGoesWithIt) {
    auto* make = m_driver.Add(new CClubMakeWindow);
    make->Show();
    make->SetActive(true, false);
    m_driver.Frame();
    uitest::ExpectBoxGoesWithItsWindow(
        m_driver, make, [make] { make->Submit(); }, [make] { make->Hide(); });
}

}  // namespace
