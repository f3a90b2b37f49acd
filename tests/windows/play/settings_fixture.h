// The system, option, world map and minimap windows on the demo art, driven
// frame by frame through the input queue, with the program's session on a
// scripted connection (the requests they queue are read back) and a working
// folder for the options file.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/config.h"
#include "core/main_window.h"
#include "data/char_resource_mgr.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "platform/socket.h"
#include "tests/support/window_driver.h"
#include "tests/windows/play/demo_art_fixture.h"

namespace settingstest {

using Bytes = std::vector<uint8_t>;

class SettingsFixture : public demoart::DemoArtTest {
protected:
    void SetUp() override {
        DemoArtTest::SetUp();
        plat::WSAStartup(plat::MakeWord(2, 2), nullptr);
        g_config.m_useServer = true;
        GameSession().Reset();
        g_connection = new CConnection(nullptr, WM_SOCKET_NOTIFY);
        g_connection->Connect(plat::MakeIPv4(127, 0, 0, 1), 40000);
        ASSERT_TRUE(g_connection->IsConnected());
        m_driver = std::make_unique<qmtest::WindowDriver>();
        m_driver->UseCursor();
    }
    void TearDown() override {
        m_driver->Mgr().DeleteAllChildren();
        m_driver.reset();

        delete g_connection;
        g_connection = nullptr;
        GameSession().Reset();
        g_config.m_useServer = false;
        g_options = COptions{};
        plat::WSACleanup();
        DemoArtTest::TearDown();
    }
    // The requests queued since the last call.
    std::vector<Bytes> Sent() {
        std::vector<Bytes> out;
        for (size_t i = m_seen; i < GameSession().QueuedMessages(); ++i)
            out.push_back(GameSession().QueuedMessage(i));
        m_seen = GameSession().QueuedMessages();
        return out;
    }
    void ClickAt(int32_t x, int32_t y) {
        m_driver->Click(0, x, y);
        m_driver->Frame(2);
    }
    void ClickOn(CBaseWindow* control) { ClickAt(control->GetX() + 4, control->GetY() + 4); }
    void Key(uint8_t scan, uint8_t key) {
        m_driver->Key(scan, key);
        m_driver->Frame(2);
    }

    plat::ScriptedSockets m_sockets;
    plat::ScopedSockets m_socketScope{m_sockets};
    std::unique_ptr<qmtest::WindowDriver> m_driver;
    size_t m_seen = 0;
};

}  // namespace settingstest
