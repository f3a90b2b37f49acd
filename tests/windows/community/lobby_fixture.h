// The room lobbies' test bed: the club windows' (the user's character "Me",
// the window driver, the session's queued requests), the two lobbies'
// numbers, the key state, the map names of the server's table, and posting
// the server's records to a window's port.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/message.h"
#include "data/meta_cache.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "tests/support/meta_fixtures.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/button.h"
#include "windows/community/lobby_parts.h"
#include "windows/community/tjs_room_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace lobbytest {

inline constexpr uint8_t kLobby = 5, kCtfLobby = 6;

class LobbyFixture : public clubtest::ClubFixture {
protected:
    void SetUp() override {
        ClubFixture::SetUp();
        GameSession().m_lobbies.m_tjsNumber = kLobby;
        GameSession().m_lobbies.m_ctfNumber = kCtfLobby;
        CTJSMapNames::Clear();
        plat::SetKeyState(&m_keys);
    }
    void TearDown() override {
        plat::SetKeyState(nullptr);
        CTJSMapNames::Clear();
        g_pMetaCache = m_oldCache;
        ClubFixture::TearDown();
    }
    template <class W>
    W* Add() {
        auto* window = m_driver.Add(new W);
        window->SetPosition(100, 60);
        return window;
    }
    void Post(CBaseWindow* window, std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        ASSERT_TRUE(PostMessageTo(0, window, 0, id, std::move(record), nullptr));
        m_driver.Frame();
    }
    void TjsRoom(CBaseWindow* list, uint8_t number, const std::string& title, uint32_t key, uint8_t map = 0) {
        auto room = std::make_unique<CTjsRoomMsg>();
        room->m_number = number;
        CopyRecordText(room->m_title, title.c_str());
        room->m_orderKey = key;
        room->m_minLevel = 1;
        room->m_maxLevel = 99;
        room->m_map = map;
        Post(list, std::move(room));
    }
    void Result(CBaseWindow* window, uint32_t id, uint8_t result) {
        auto record = std::make_unique<CWindowResultMsg>(id);
        record->m_result = result;
        Post(window, std::move(record));
    }
    void Member(CBaseWindow* room, const char* name, uint8_t owner, uint8_t ready = 0, uint8_t type = 0) {
        auto record = std::make_unique<CWaitRoomMemberMsg>(MSG_WAIT_ROOM_ADD_MEMBER);
        CopyRecordText(record->m_name, name);
        record->m_values[0] = owner;
        record->m_values[1] = ready;
        record->m_values[2] = type;
        Post(room, std::move(record));
    }
    void Chat(CBaseWindow* room, const char* name, const std::string& text) {
        auto record = std::make_unique<CWindowTwoTextsMsg>(MSG_WAIT_ROOM_CHAT);
        CopyRecordText(record->m_first, name);
        CopyRecordText(record->m_second, text.c_str());
        Post(room, std::move(record));
    }
    CBaseWindow* Child(CBaseWindow* window, const char* name, int index = 0) {
        for (CBaseWindow* child : *window->Children())
            if (std::strcmp(child->GetName(), name) == 0 && index-- == 0) return child;
        return nullptr;
    }
    void ClickChild(CBaseWindow* window, const char* name, int index = 0) {
        CBaseWindow* control = Child(window, name, index);
        ASSERT_NE(control, nullptr) << name;
        auto* button = dynamic_cast<CButton*>(control);
        if (button && !button->GetImage()) button->SetImage(14, 14, "");
        control->UpdateRect();
        const WindowRect r = control->GetRect();
        m_driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_driver.Frame();
    }
    // What the player or the server does while a request waits for its answer.
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // After each step the button is still drawn and a press on it sends nothing.
    void ExpectNothingSentThrough(CBaseWindow* window, const char* button, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            ASSERT_NE(Child(window, button), nullptr) << button;
            EXPECT_TRUE(Child(window, button)->IsDrawOn());
            ClickChild(window, button);
            EXPECT_TRUE(Sent().empty());
        }
    }
    // A new room form's controls: the list's CREATE, the form's OK and its cross.
    struct FormControls {
        const char* create;
        const char* ok;
        int okIndex;
        const char* cross;
        int crossIndex;
    };
    // OK sends the room once; the form closed and opened again from CREATE
    // sends nothing more until the answer, and sends again after a refusal;
    // the map let go ends the wait, and the form the list opens after it
    // sends again. fill types the form's title as the player does.
    void ExpectOkWaitsForTheAnswer(CBaseWindow* list, CBaseWindow* form, const FormControls& c,
                                   const std::function<void()>& fill) {
        const auto open = [&] {
            ClickChild(list, c.create);
            ASSERT_TRUE(form->IsVisibleInTree());
            fill();
        };
        const auto ok = [&] {
            ClickChild(form, c.ok, c.okIndex);
            return Sent().size();
        };
        open();
        Sent();
        ASSERT_EQ(ok(), 1u);
        ClickChild(form, c.cross, c.crossIndex);
        ASSERT_FALSE(form->IsVisibleInTree());
        open();
        EXPECT_EQ(ok(), 0u) << "closed and opened again";
        Result(form, MSG_NEW_ROOM_ANSWER, 0);  // refused
        EXPECT_EQ(ok(), 1u) << "after the refusal";
        m_driver.Mgr().PostToAllWindows(lobby::LOBBY_MAP_RELEASED_EVENT);
        m_driver.Frame(2);
        ASSERT_FALSE(form->IsVisibleInTree());
        list->Show();
        open();
        EXPECT_EQ(ok(), 1u) << "after the map was let go";
    }
    void Level(uint32_t level) {
        CChar* player = g_pCharMgr->GetPlayer();
        ASSERT_NE(player, nullptr);
        player->GetData()->m_values[VALUE_LEVEL] = level;
    }
    void Money(uint32_t money) {
        CChar* player = g_pCharMgr->GetPlayer();
        ASSERT_NE(player, nullptr);
        player->GetData()->m_values[VALUE_MONEY] = money;
    }
    void MapNames(int count, size_t length = 4) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "\"" + std::string(length, char('a' + i % 26)) + "\" ";
        m_cache = std::make_unique<CMetaCache>("");
        qmtest::PutMetaTable(*m_cache, "TeamWarp.meta", std::vector<uint8_t>(text.begin(), text.end()));
        g_pMetaCache = m_cache.get();
        CTJSMapNames::Clear();
        CTJSMapNames::LoadTeamWarpTable();
    }

    plat::FakeKeyState m_keys;
    std::unique_ptr<CMetaCache> m_cache;
    CMetaCache* m_oldCache = g_pMetaCache;
};

}  // namespace lobbytest
