// The SMTP conversation's connection in the stub: a Winsock 1.1 TCP socket,
// non-blocking once connected, so that every wait has its limit.
// Winsock starts at the first connect and ends, with the socket shut down
// and closed, when the channel goes.
#pragma once

#include <winsock.h>

#include "stub/app/smtp.h"

namespace wendlock::self {

class winsock_channel : public smtp::channel {
public:
    winsock_channel() = default;
    ~winsock_channel() override;
    winsock_channel(const winsock_channel&) = delete;
    winsock_channel& operator=(const winsock_channel&) = delete;

    connect_result connect(const std::string& server, int port) override;
    bool send(const char* data, std::size_t size, int timeout_ms) override;
    int receive(char* buffer, std::size_t size, int timeout_ms) override;

private:
    // Until the socket can be read (or written), up to timeout_ms.
    bool wait(int timeout_ms, bool writable);

    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace wendlock::self
