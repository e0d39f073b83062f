// Platform layer, Windows: Winsock 2 sockets; handles and error numbers are
// Winsock's own. The program starts Winsock (WSAStartup) before the first
// socket; the library never does.
//
// Winsock has no per-call MSG_DONTWAIT, so the layer's sockets are non-blocking
// for their whole life, and connect and accept wait for their socket
// themselves. Switching the mode around every transfer call would cost two
// more system calls per chunk: under Wine each is a round trip to the
// wineserver, and a 256 MiB listing in 2 KiB chunks took close to a minute.
#include "platform/Sockets.h"

#include "platform/SocketErrors.h"

#include "platform/WindowsApi.h"

#include <climits>

namespace tarntools::platform {
namespace {

int recordLastError()
{
    recordSocketError(::WSAGetLastError());
    return -1;
}

// A non-blocking handle no other process inherits, or INVALID_SOCKET with the
// error recorded.
SOCKET prepared(SOCKET s)
{
    if (s == INVALID_SOCKET) {
        recordLastError();
        return INVALID_SOCKET;
    }
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
        recordSocketError(static_cast<int>(GetLastError()));
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    u_long on = 1;
    if (::ioctlsocket(s, FIONBIO, &on) != 0) {
        recordLastError();
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

int length32(std::size_t length)
{
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

// One select for the socket, without a time limit when limit is null;
// failures (a refused connection among them) count as ready, so that the next
// call reports them.
int selectOnce(SOCKET s, bool forWriting, timeval* limit)
{
    fd_set wanted, failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(s, &wanted);
    FD_SET(s, &failed);
    const int r = ::select(0, forWriting ? nullptr : &wanted, forWriting ? &wanted : nullptr, &failed, limit);
    if (r < 0)
        return recordLastError();
    return r > 0 ? 1 : 0;
}

} // namespace

// select for one socket until the deadline.
int waitForSocket(SOCKET s, bool forWriting, long long milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG left = deadline > now ? deadline - now : 0;
        timeval limit{static_cast<long>(left / 1000u), static_cast<long>(left % 1000u) * 1000L};
        const int r = selectOnce(s, forWriting, &limit);
        if (r != 0)
            return r;
        if (left == 0)
            return 0;
    }
}

namespace {

// The count a transfer call moved, or -1 with the error recorded.
long counted(int n)
{
    return n == SOCKET_ERROR ? recordLastError() : n;
}

// Completes a connect the non-blocking socket has begun: waits until it is
// writable (without a time limit when milliseconds is negative) and takes its
// outcome. 0 connected, -1 failed.
int finishConnect(SOCKET s, int milliseconds)
{
    const int ready = milliseconds < 0 ? selectOnce(s, true, nullptr) : waitForSocket(s, true, milliseconds);
    if (ready < 0)
        return -1;
    if (ready == 0) {
        recordSocketError(WSAETIMEDOUT);
        return -1;
    }
    int failure = 0;
    int size = sizeof failure;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size) != 0)
        return recordLastError();
    if (failure != 0) {
        recordSocketError(failure);
        return -1;
    }
    return 0;
}

// connect on the non-blocking socket, waiting as finishConnect does.
int connectWaiting(SOCKET s, const sockaddr* address, std::size_t length, int milliseconds)
{
    if (::connect(s, address, length32(length)) == 0)
        return 0;
    const int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
        recordSocketError(error);
        return -1;
    }
    return finishConnect(s, milliseconds);
}

} // namespace

// getaddrinfo's and getnameinfo's results are Winsock numbers themselves.
void recordLookupFailure(int result)
{
    recordSocketError(result);
}

SOCKET openSocket(int family, int type, int protocol)
{
    return prepared(::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

int closeSocket(SOCKET s)
{
    return ::closesocket(s) == 0 ? 0 : recordLastError();
}

int connectSocket(SOCKET s, const sockaddr* address, std::size_t length)
{
    return connectWaiting(s, address, length, -1);
}

int bindSocket(SOCKET s, const sockaddr* address, std::size_t length)
{
    return ::bind(s, address, length32(length)) == 0 ? 0 : recordLastError();
}

int listenSocket(SOCKET s, int backlog)
{
    return ::listen(s, backlog) == 0 ? 0 : recordLastError();
}

int socketName(SOCKET s, sockaddr* address, std::size_t length)
{
    int len = length32(length);
    return ::getsockname(s, address, &len) == 0 ? 0 : recordLastError();
}

int peerName(SOCKET s, sockaddr* address, std::size_t length)
{
    int len = length32(length);
    return ::getpeername(s, address, &len) == 0 ? 0 : recordLastError();
}

SOCKET acceptSocket(SOCKET s, sockaddr* address, std::size_t length)
{
    for (;;) {
        int len = length32(length);
        const SOCKET accepted = ::accept(s, address, address ? &len : nullptr);
        if (accepted != INVALID_SOCKET || ::WSAGetLastError() != WSAEWOULDBLOCK)
            return prepared(accepted);
        if (selectOnce(s, false, nullptr) < 0)
            return INVALID_SOCKET;
    }
}

// Winsock has no limit on unsent data; it sizes a socket's send buffer to the
// connection itself (ideal send backlog).
int limitUnsentData(SOCKET, std::size_t)
{
    recordSocketError(WSAENOPROTOOPT);
    return -1;
}

int widenReceiveRoom(SOCKET, std::size_t)
{
    recordSocketError(WSAENOPROTOOPT);
    return -1;
}

int connectSocketWithin(SOCKET s, const sockaddr* address, std::size_t length, int milliseconds)
{
    return connectWaiting(s, address, length, milliseconds < 0 ? 0 : milliseconds);
}

long sendSome(SOCKET s, const char* data, std::size_t n)
{
    return counted(::send(s, data, length32(n), 0));
}

long receiveSome(SOCKET s, char* buffer, std::size_t n)
{
    return counted(::recv(s, buffer, length32(n), 0));
}

long sendSomeTo(SOCKET s, const char* data, std::size_t n, const sockaddr* to, std::size_t length)
{
    return counted(::sendto(s, data, length32(n), 0, to, length32(length)));
}

long receiveSomeFrom(SOCKET s, char* buffer, std::size_t n, sockaddr* from, std::size_t length)
{
    int len = length32(length);
    return counted(::recvfrom(s, buffer, length32(n), 0, from, from ? &len : nullptr));
}

} // namespace tarntools::platform
