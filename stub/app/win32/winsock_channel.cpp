#include "stub/app/win32/winsock_channel.h"

#include <cstring>

namespace wendlock::self {

winsock_channel::~winsock_channel() {
    if (socket_ != INVALID_SOCKET) {
        shutdown(socket_, 2);  // both directions
        closesocket(socket_);
    }
    if (started_)
        WSACleanup();
}

smtp::channel::connect_result winsock_channel::connect(const std::string& server, int port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return connect_result::no_socket;
    started_ = true;
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET)
        return connect_result::no_socket;
    // An empty name would resolve to this machine.
    const hostent* host = server.empty() ? nullptr : gethostbyname(server.c_str());
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0])
        return connect_result::not_found;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(port));
    memcpy(&address.sin_addr, host->h_addr_list[0], sizeof address.sin_addr);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return connect_result::refused;
    return connect_result::connected;
}

bool winsock_channel::send(const char* data, std::size_t size) {
    while (size > 0) {
        int sent = ::send(socket_, data, int(size), 0);
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool winsock_channel::wait_readable(int timeout_ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &limit) > 0;
}

int winsock_channel::receive(char* buffer, std::size_t size, int timeout_ms) {
    if (!wait_readable(timeout_ms))
        return -1;
    int received = recv(socket_, buffer, int(size), 0);
    return received < 0 ? 0 : received;
}

}  // namespace wendlock::self
