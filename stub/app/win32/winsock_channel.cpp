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
    // From here on no call blocks: a send that the server does not take
    // waits only as long as it is given (receive waits in select anyway).
    u_long non_blocking = 1;
    if (ioctlsocket(socket_, FIONBIO, &non_blocking) != 0)
        return connect_result::no_socket;
    return connect_result::connected;
}

bool winsock_channel::send(const char* data, std::size_t size, int timeout_ms) {
    const DWORD start = GetTickCount();
    while (size > 0) {
        const int sent = ::send(socket_, data, int(size), 0);
        if (sent > 0) {
            data += sent;
            size -= std::size_t(sent);
            continue;
        }
        // The server's window is full: wait for room, within what is left.
        const int left = timeout_ms - int(GetTickCount() - start);
        if (sent == 0 || WSAGetLastError() != WSAEWOULDBLOCK || left <= 0 || !wait(left, true))
            return false;
    }
    return true;
}

bool winsock_channel::wait(int timeout_ms, bool writable) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket_, &ready);
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(0, writable ? nullptr : &ready, writable ? &ready : nullptr, nullptr, &limit) > 0;
}

int winsock_channel::receive(char* buffer, std::size_t size, int timeout_ms) {
    if (!wait(timeout_ms, false))
        return -1;
    int received = recv(socket_, buffer, int(size), 0);
    return received < 0 ? 0 : received;
}

}  // namespace wendlock::self
