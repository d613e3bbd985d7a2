// The stub's receive limit over real Winsock: a server that takes the
// connection and never says a word is given up on when the limit passes.
// The SEA's own limit, a minute, is pinned on the host
// (tests/stub/smtp_test.cpp); here a short one shows that the socket's wait
// keeps whatever limit the conversation asks for.
#include <gtest/gtest.h>

#include <winsock.h>

#include "stub/app/smtp.h"
#include "stub/app/win32/winsock_channel.h"
#include "ui/system_library.h"

namespace {

using namespace wendlock::self;

// A listening socket on 127.0.0.1 that never accepts: the system completes
// the connection and nothing is ever said on it. Its calls come straight
// from the system's library, apart from the stub's own Winsock forwarders.
class mute_listener {
public:
    mute_listener() {
        library_ = LoadLibraryW(L"ws2_32.dll");
        if (!library_)
            return;
        WSADATA data;
        if (call<int(WINAPI*)(WORD, WSADATA*)>("WSAStartup")(MAKEWORD(1, 1), &data) != 0)
            return;
        started_ = true;
        socket_ = call<SOCKET(WINAPI*)(int, int, int)>("socket")(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = 0x0100007F;  // 127.0.0.1, in network order
        int size = sizeof address;
        auto* where = reinterpret_cast<sockaddr*>(&address);
        if (socket_ == INVALID_SOCKET || call<int(WINAPI*)(SOCKET, const sockaddr*, int)>("bind")(socket_, where, size) ||
            call<int(WINAPI*)(SOCKET, int)>("listen")(socket_, 1) ||
            call<int(WINAPI*)(SOCKET, sockaddr*, int*)>("getsockname")(socket_, where, &size))
            return;
        port_ = (address.sin_port & 0xFF) << 8 | address.sin_port >> 8;
    }
    ~mute_listener() {
        if (socket_ != INVALID_SOCKET)
            call<int(WINAPI*)(SOCKET)>("closesocket")(socket_);
        if (started_)
            call<int(WINAPI*)()>("WSACleanup")();
        if (library_)
            FreeLibrary(library_);
    }
    mute_listener(const mute_listener&) = delete;
    mute_listener& operator=(const mute_listener&) = delete;

    int port() const { return port_; }  // 0 when listening failed

private:
    template <class Function>
    Function call(const char* name) {
        return LibraryFunction<Function>(library_, name);
    }

    HMODULE library_ = nullptr;
    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    int port_ = 0;
};

TEST(SmtpLimit, AMuteServerIsGivenUpOnWhenTheLimitPasses) {
    mute_listener server;
    ASSERT_NE(server.port(), 0);
    smtp::envelope from;
    from.server = "127.0.0.1";
    from.port = server.port();
    from.address = "robin@example.org";
    settings::email_settings email;
    email.recipients = {{settings::to, "Pat Smith", "pat@example.com"}};
    email.message = {'H', 'i', 0};

    constexpr int limit_ms = 1500;
    winsock_channel channel;
    smtp::conversation talk(channel, smtp::timing{limit_ms});
    const DWORD start = GetTickCount();
    EXPECT_EQ(talk.send(from, email), smtp::outcome::no_answer);
    const DWORD waited = GetTickCount() - start;
    // The tick count moves in steps of up to 16 ms; the upper bound only
    // tells the limit from the default minute.
    EXPECT_GE(waited, DWORD(limit_ms - 20));
    EXPECT_LT(waited, 30000u);
}

}  // namespace
