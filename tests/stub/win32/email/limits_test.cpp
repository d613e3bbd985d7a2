// The stub's own connection (its Winsock socket and the system's TLS) in
// this process, against the loopback servers that stall
// (tests/support/smtp_peer.py), with limits of a few seconds where the SEA
// has a minute each (tests/stub/smtp_test.cpp pins those). Each server holds
// its connection for 30 s and then leaves a mark that it closed it: the
// conversation must have given up before, on its own limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "stub/app/smtp.h"
#include "stub/app/win32/tls_channel.h"
#include "stub/app/win32/winsock_channel.h"
#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace wendlock::self;

const smtp::timing short_limits{5000, 1000, 2000};  // reply, send, handshake

std::string closed_mark(int port) {
    return guidriver::windows_path(std::string(SMTP_PEER_LOG) + "/127.0.0.1." + std::to_string(port) + ".closed");
}

settings::email_settings message_of(std::size_t size) {
    settings::email_settings email;
    email.recipients = {{settings::to, "Pat Smith", "pat@example.com"}};
    email.subject = "Limits";
    email.message.assign(size, 'x');
    email.message.push_back(0);
    return email;
}

TEST(StubEmailLimits, AServerThatStopsGoingAlongIsGivenUpOn) {
    struct limit_case {
        const char* reason;
        const char* server;  // both are 127.0.0.1
        int port;
        std::size_t message_size;  // more than the two sockets' buffers hold, where the server stops reading
    } cases[] = {
        {"stops reading once DATA is answered: a send is not taken in time", "127.0.0.1", 2594, 32u << 20},
        {"trickles a handshake that never ends: its deadline passes", "localhost", 2595, 100},
    };
    for (const auto& c : cases) {
        DeleteFileA(closed_mark(c.port).c_str());
        smtp::envelope from;
        from.server = c.server;
        from.port = c.port;
        from.address = "robin@example.org";
        const settings::email_settings email = message_of(c.message_size);
        smtp::outcome result;
        {
            winsock_channel socket;
            tls_channel channel(socket);
            smtp::conversation talk(channel, short_limits);
            result = talk.send(from, email);
        }
        EXPECT_EQ(result, smtp::outcome::no_answer) << c.reason;
        EXPECT_FALSE(guidriver::exists(closed_mark(c.port))) << c.reason << ": the server gave up first";
    }
}

}  // namespace
