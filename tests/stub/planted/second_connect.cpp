// Planted into a test stub beside the real one: a second definition of a
// Winsock forwarder (stub/app/win32/winsock_library.cpp). The stub build
// must refuse it rather than keep either one quietly.
#define WINSOCK_API_LINKAGE
#include <winsock.h>

extern "C" int WINAPI connect(SOCKET, const sockaddr*, int) { return SOCKET_ERROR; }
