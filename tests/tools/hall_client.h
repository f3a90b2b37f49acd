// A client of a local server's hall in process: its frames and cipher on the
// client's side, requests made by the client's builders, the hall's time in
// the test's hands.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "net/game_session.h"
#include "net/wire_link.h"
#include "tests/support/server_bot.h"
#include "tools/qmserver/server_hall.h"

namespace qmtest {

// A client's side of one connection to a hall in process (as the fuzz target
// makes it), driven without sockets or threads: what it sent, and what came back.
class HallClient {
public:
    explicit HallClient(CServerHall& hall) : m_hall(hall), m_id(hall.Open(CServerHall::OwnAddress())) {
        CWireFrame greeting;
        Take();
        EXPECT_TRUE(m_link.Next(&greeting, true));
    }
    void Send(const std::vector<uint8_t>& request) {
        const std::vector<uint8_t> frame = m_link.Frame(request);
        m_sent.insert(m_sent.end(), frame.begin(), frame.end());
        m_hall.Receive(m_id, frame.data(), frame.size());
    }
    // The next message of the code.
    std::vector<uint8_t> Receive(uint8_t code) {
        Take();
        CWireFrame frame;
        while (m_link.Next(&frame))
            if (!frame.message.empty() && frame.message[0] == code) return frame.message;
        return {};
    }
    CWireLink& Link() { return m_link; }
    const std::vector<uint8_t>& SentBytes() const { return m_sent; }
    int Id() const { return m_id; }
    // Takes what the hall has for the client; returns how many bytes.
    size_t Pending() {
        const size_t size = m_hall.Output(m_id).size();
        Take();
        return size;
    }
    // The next frame taken (empty for an empty frame, counted in *empty);
    // HadFrame tells whether there was one.
    std::vector<uint8_t> Next(int* empty) {
        CWireFrame frame;
        m_hadFrame = m_link.Next(&frame);
        if (m_hadFrame && frame.message.empty()) ++*empty;
        return m_hadFrame ? frame.message : std::vector<uint8_t>();
    }
    bool HadFrame() const { return m_hadFrame; }

private:
    void Take() {
        const std::vector<uint8_t>& output = m_hall.Output(m_id);
        m_link.Feed(output.data(), output.size());
        m_hall.Sent(m_id, output.size());
    }

    CServerHall& m_hall;
    int m_id;
    CWireLink m_link{WireSide::Client};
    std::vector<uint8_t> m_sent;
    bool m_hadFrame = false;
};

// A game connection, before its log-in.
inline void ConnectGameOnHall(HallClient& client) {
    client.Send(ClientRequest([](CGameSession& s) {
        const uint8_t ticket[] = {7, 5, 'K', 'e', 'y', '4', '2'};
        std::copy(std::begin(ticket), std::end(ticket), s.m_ticket);
        s.m_ticketLength = sizeof ticket;
        s.SendKeyAcknowledgement();
    }));
    ASSERT_TRUE(client.Link().SetCipher(7, "Key42"));
}

// A game connection that logs in as "demo" and enters the field.
inline void EnterOnHall(HallClient& client) {
    ConnectGameOnHall(client);
    client.Send(ClientRequest([](CGameSession& s) {
        std::snprintf(s.m_account, sizeof s.m_account, "demo");
        s.SendLoginRequest(1);
    }));
    client.Send(ClientRequest([](CGameSession& s) { s.SendCharSelect("Ardent"); }));
    ASSERT_FALSE(client.Receive(103).empty());
    client.Send(ClientRequest([](CGameSession& s) { s.SendMapReady(); }));
}

}  // namespace qmtest
