// A local server started on a free port for each test, from a world file's
// text, with bots that enter its field.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "net/game_session.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/combat_handlers.h"
#include "net/packet_reader.h"
#include "platform/socket.h"
#include "tests/support/server_bot.h"
#include "tools/qmserver/qm_server.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_world.h"

namespace qmtest {

// The record of a combat message the server sent (code first), read by the
// client's own reader; null when it is none of that kind.
template <class T>
std::unique_ptr<T> ReadCombatRecord(const std::vector<uint8_t>& message) {
    if (message.empty()) return nullptr;
    CPacketReader body(message.data() + 1, message.size() - 1);
    std::optional<CCombatMessage> read = ParseCombatMessage(message[0], body);
    if (!read || !dynamic_cast<T*>(read->m_record.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(read->m_record.release()));
}

// A club member entry's fields (message 67/5) after its name, up to its
// flag word, which it returns (flag 7 brings the club value after it).
inline uint32_t ReadClubMemberToFlags(CPacketReader& body) {
    body.GetString();
    body.GetByte();
    body.GetDword();
    body.GetWord();
    body.GetDword();
    body.GetWord();
    body.GetDword();
    return body.GetDword();
}

// World lines that fill the bag's slots from first to the last (64) with a
// stone each.
inline std::string StonesFrom(int first) {
    std::string lines;
    for (int slot = first; slot < 65; ++slot) lines += "item " + std::to_string(slot) + " 3002 1 Stone\n";
    return lines;
}

class QmServerFixture : public ::testing::Test {
protected:
    explicit QmServerFixture(const char* world) : m_worldText(world) {}

    void SetUp() override {
        g_config.m_clientVersion = CLIENT_VERSION;
        std::string error;
        std::optional<CServerWorld> world = CServerWorld::Parse(m_worldText, &error);
        ASSERT_TRUE(world) << error;
        m_server = std::make_unique<CQmServer>(*world, 7);
        ASSERT_TRUE(m_server->Start(0, &error)) << error;
    }
    void TearDown() override {
        if (!m_server) return;
        m_server->Stop();
        // A failed test shows what the server logged (its refusals above all).
        if (HasFailure())
            for (const std::string& line : m_server->LogLines())
                std::fprintf(stderr, "server: %s\n", line.c_str());
    }

    // A bot in the field as the account's character of the world file.
    void Enter(ServerBot& bot, const std::string& account, const std::string& name) {
        ASSERT_TRUE(bot.LogIn(plat::MakeIPv4(127, 0, 0, 1), m_server->Port(), account));
        ASSERT_TRUE(bot.Enter(name));
    }
    // A bot of a new account in the field with a new character of the name.
    void EnterNew(ServerBot& bot, const std::string& name) {
        ASSERT_TRUE(bot.LogIn(CServerHall::OwnAddress(), m_server->Port(), "account " + name));
        ASSERT_TRUE(
            bot.Send(ClientRequest([&](CGameSession& s) { s.RequestCharCreate(2000001, name.c_str()); })));
        ASSERT_FALSE(bot.ReceiveCode(107).empty());
        ASSERT_TRUE(bot.Enter(name));
    }

    // Waits until the server has shown the other bot's character to the
    // viewer (message 51): the other is in the field, and what the server
    // sends everyone in the field from then on reaches him too.
    static void WaitShown(ServerBot& viewer, const ServerBot& other) {
        for (;;) {
            const std::vector<uint8_t> appears = viewer.ReceiveCode(SERVER_CHAR_APPEARS);
            ASSERT_GE(appears.size(), 5u);
            if ((uint32_t(appears[1]) << 24 | uint32_t(appears[2]) << 16 | uint32_t(appears[3]) << 8 |
                 appears[4]) == other.CharId())
                return;
        }
    }

    // The bot walks from one tile to another as the client reports a walk: a
    // position report (51) each 5 tiles, each taken before the next.
    void WalkTo(ServerBot& bot, int fromX, int fromY, int toX, int toY) {
        constexpr int kStep = 5;
        uint8_t sequence = 0;
        for (int x = fromX, y = fromY; x != toX || y != toY; ++sequence) {
            x += std::clamp(toX - x, -kStep, kStep);
            y += std::clamp(toY - y, -kStep, kStep);
            const uint16_t tileX = uint16_t(x), tileY = uint16_t(y);
            // Counted: another bot's walk over the same tiles logged the
            // same line already, and must not stand for this step's.
            const std::string line = "<- 51 " + std::to_string(x) + " " + std::to_string(y);
            const long before = CountLogged(line);
            ASSERT_TRUE(bot.Send(
                ClientRequest([&](CGameSession& s) { s.SendPlayerPosition(tileX, tileY, 0, sequence); })));
            ASSERT_TRUE(WaitCountLogged(line, before + 1, kAnswerMs)) << line;
        }
    }

    // Whether the server logs a line holding text within the time: for a
    // request the server answers nothing, its log line is all there is.
    bool WaitLogged(const std::string& text, int waitMs = kAnswerMs) {
        for (int waited = 0; !m_server->Logged(text); waited += 10) {
            if (waited >= waitMs) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // How many lines of the log hold text, and waiting until at least that
    // many do (a line the log holds already, from an earlier step, is
    // counted apart from the one a new step writes).
    long CountLogged(const std::string& text) const {
        const std::vector<std::string> lines = m_server->LogLines();
        return long(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    bool WaitCountLogged(const std::string& text, long atLeast, int waitMs = 5000) const {
        for (int waited = 0; CountLogged(text) < atLeast && waited < waitMs; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CountLogged(text) >= atLeast;
    }

    const char* m_worldText;
    std::unique_ptr<CQmServer> m_server;
};

}  // namespace qmtest
