// Winsock from the system folder only. Winsock is not on every system's
// list of known DLLs (nor, under Wine, is anything), so a "ws2_32.dll" or
// "wsock32.dll" lying beside the SEA would be the one a static import binds.
// The stub therefore imports no Winsock library at all: stub_app compiles
// <winsock.h> with WINSOCK_API_LINKAGE empty (stub/CMakeLists.txt), so the
// channel's calls land on the plain functions below, which bind the system
// folder's ws2_32.dll (it speaks every Winsock 1.1 call the channel makes)
// at the first WSAStartup and forward to it. A Winsock call added to the
// channel without its forwarder here fails the link.
#include <winsock.h>

#include "ui/system_library.h"

namespace {

struct winsock_functions {
    decltype(&::WSAStartup) startup;
    decltype(&::WSACleanup) cleanup;
    decltype(&::socket) socket;
    decltype(&::gethostbyname) gethostbyname;
    decltype(&::connect) connect;
    decltype(&::send) send;
    decltype(&::recv) recv;
    decltype(&::select) select;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::WSAGetLastError) last_error;
    decltype(&::shutdown) shutdown;
    decltype(&::closesocket) closesocket;
};

// Filled whole or not at all; the library stays loaded for the process.
winsock_functions bound;
bool is_bound = false;

template <typename Function>
bool bind(HMODULE library, Function& function, const char* name) {
    function = LibraryFunction<Function>(library, name);
    return function != nullptr;
}

bool bind_winsock() {
    if (is_bound)
        return true;
    HMODULE library = LoadSystemLibrary(L"ws2_32.dll");
    if (!library)
        return false;
    winsock_functions f{};
    if (bind(library, f.startup, "WSAStartup") && bind(library, f.cleanup, "WSACleanup") &&
        bind(library, f.socket, "socket") && bind(library, f.gethostbyname, "gethostbyname") &&
        bind(library, f.connect, "connect") && bind(library, f.send, "send") && bind(library, f.recv, "recv") &&
        bind(library, f.select, "select") && bind(library, f.ioctlsocket, "ioctlsocket") &&
        bind(library, f.last_error, "WSAGetLastError") && bind(library, f.shutdown, "shutdown") &&
        bind(library, f.closesocket, "closesocket")) {
        bound = f;
        is_bound = true;
        return true;
    }
    FreeLibrary(library);
    return false;
}

}  // namespace

// Winsock's own rule holds: nothing but WSAStartup before a successful
// WSAStartup. The others still refuse rather than call nowhere.
extern "C" {

int WINAPI WSAStartup(WORD version, LPWSADATA data) {
    return bind_winsock() ? bound.startup(version, data) : WSASYSNOTREADY;
}
int WINAPI WSACleanup() { return is_bound ? bound.cleanup() : SOCKET_ERROR; }
SOCKET WINAPI socket(int family, int type, int protocol) {
    return is_bound ? bound.socket(family, type, protocol) : INVALID_SOCKET;
}
hostent* WINAPI gethostbyname(const char* name) { return is_bound ? bound.gethostbyname(name) : nullptr; }
// Network order is big-endian, the machine's little-endian: no call needed.
u_short WINAPI htons(u_short value) { return u_short((value << 8) | (value >> 8)); }
int WINAPI connect(SOCKET s, const sockaddr* address, int length) {
    return is_bound ? bound.connect(s, address, length) : SOCKET_ERROR;
}
int WINAPI send(SOCKET s, const char* data, int length, int flags) {
    return is_bound ? bound.send(s, data, length, flags) : SOCKET_ERROR;
}
int WINAPI recv(SOCKET s, char* buffer, int length, int flags) {
    return is_bound ? bound.recv(s, buffer, length, flags) : SOCKET_ERROR;
}
int WINAPI select(int count, fd_set* readable, fd_set* writable, fd_set* failed, const PTIMEVAL limit) {
    return is_bound ? bound.select(count, readable, writable, failed, limit) : SOCKET_ERROR;
}
int WINAPI ioctlsocket(SOCKET s, long command, u_long* argument) {
    return is_bound ? bound.ioctlsocket(s, command, argument) : SOCKET_ERROR;
}
int WINAPI WSAGetLastError() { return is_bound ? bound.last_error() : WSANOTINITIALISED; }
int WINAPI shutdown(SOCKET s, int how) { return is_bound ? bound.shutdown(s, how) : SOCKET_ERROR; }
int WINAPI closesocket(SOCKET s) { return is_bound ? bound.closesocket(s) : SOCKET_ERROR; }

}  // extern "C"
