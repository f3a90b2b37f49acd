// Every edit box of the room lobbies and the club's forms is chosen by a
// press on it and takes what is typed next, whichever box had the keys
// before: the typed letters never reach another box or the game's keys.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/message.h"
#include "tests/support/box_typing.h"
#include "tests/windows/community/lobby_fixture.h"
#include "windows/community/club_dialogs.h"
#include "windows/community/club_forms.h"
#include "windows/community/club_grade_input.h"
#include "windows/community/ctf_room_windows.h"
#include "windows/community/tjs_room_windows.h"

namespace {

class CommunityBoxPressTest : public lobbytest::LobbyFixture {};

TEST_F(CommunityBoxPressTest, EachBoxTakesAPressAndTheTyping) {
    Level(20);
    Money(1000);
    struct Case {
        const char* window;
        std::function<CBaseWindow*()> open;  // shows the window as the player's click or the server does
        size_t boxes;
    } cases[] = {
        {"TJS new room",
         [&]() -> CBaseWindow* {
             MapNames(3);
             auto* form = Add<CTJSNewRoomWindow>();
             form->Open();
             return form;
         },
         4},
        {"TJS waiting room, its owner",
         [&]() -> CBaseWindow* {
             auto* room = Add<CTJSWaitRoomWindow>();
             Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
             Member(room, "Me", 1);
             return room;
         },
         2},
        {"CTF list, its filter open",
         [&]() -> CBaseWindow* {
             auto* list = Add<CCTFRoomListWindow>();
             list->Show();
             ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
             EXPECT_TRUE(list->IsFilterOpen());
             return list;
         },
         4},
        {"CTF new room",
         [&]() -> CBaseWindow* {
             auto* form = Add<CCTFNewRoomWindow>();
             form->ResetForm();
             form->Show();
             return form;
         },
         4},
        {"CTF waiting room",
         [&]() -> CBaseWindow* {
             auto* room = Add<CCTFWaitRoomWindow>();
             Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
             return room;
         },
         1},
        {"club making",
         [&]() -> CBaseWindow* {
             auto* make = m_driver.Add(new CClubMakeWindow);
             make->Show();
             make->SetActive(true, false);
             return make;
         },
         CLUB_MAKE_FIELDS},
        {"club grade",
         [&]() -> CBaseWindow* {
             auto* grade = m_driver.Add(new CClubGradeInputWin);
             grade->SetPosition(200, 200);
             grade->Show();
             return grade;
         },
         1},
        {"club nickname",
         [&]() -> CBaseWindow* {
             auto* nick = m_driver.Add(new CClubEditNickWindow);
             nick->Show();
             return nick;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        CBaseWindow* window = c.open();
        m_driver.Frame();
        ASSERT_TRUE(window->IsDrawOn());
        const std::vector<CEditBox*> boxes = qmtest::ShownEditBoxes(window);
        ASSERT_EQ(boxes.size(), c.boxes);
        // From the last box back: a form that gives its first box the keys
        // loses them to each press.
        qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {boxes.rbegin(), boxes.rend()});
        window->Hide();
    }
}

}  // namespace
