// The SMTP conversation's connection in the stub: a Winsock 1.1 TCP socket.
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
    bool send(const char* data, std::size_t size) override;
    int receive(char* buffer, std::size_t size, int timeout_ms) override;

private:
    bool wait_readable(int timeout_ms);

    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace wendlock::self
