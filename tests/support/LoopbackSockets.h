// The loopback servers of the tests: sending all of a text with the library's
// socket services (src/platform/Sockets.h), and what they need beyond those
// services: a wait in milliseconds, closing only the sending half, and sending
// small pieces at once. Winsock and POSIX have the same calls for these; only
// their headers and a few constants differ.
#pragma once

#include "platform/Sockets.h"

#include <tarntools/sockets/SocketTypes.h>

#include <cstddef>
#include <string>

#ifndef _WIN32
#  include <netinet/tcp.h>
#  include <sys/select.h>
#  include <sys/socket.h>
#endif

namespace testsupport {

// True when the socket has something to read (or a failure to report) within
// the milliseconds.
inline bool readableWithin(SOCKET s, int milliseconds)
{
    fd_set readable;
    FD_ZERO(&readable);
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
#ifdef _WIN32
    FD_SET(s, &readable);
    return ::select(0, &readable, nullptr, nullptr, &limit) > 0;
#else
    const int fd = static_cast<int>(s);
    FD_SET(fd, &readable);
    return ::select(fd + 1, &readable, nullptr, nullptr, &limit) > 0;
#endif
}

// Ends the sending half: the peer reads the end of the stream, and can still send.
inline void shutdownSending(SOCKET s)
{
#ifdef _WIN32
    ::shutdown(s, SD_SEND);
#else
    ::shutdown(static_cast<int>(s), SHUT_WR);
#endif
}

// Each send leaves at once (no Nagle delay), so the peer sees the pieces as sent.
inline void sendWithoutDelay(SOCKET s)
{
    const int one = 1;
#ifdef _WIN32
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
#else
    ::setsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#endif
}

// Sends all the bytes, waiting at most seconds whenever the peer takes
// nothing; false when the connection failed or the wait ran out.
inline bool sendAll(SOCKET s, const char* data, std::size_t size, int seconds)
{
    namespace net = tarntools::platform;
    std::size_t sent = 0;
    while (sent < size) {
        const long n = net::sendSome(s, data + sent, size - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n == 0 || net::WSAGetLastError() != net::kWsaWouldBlock || net::waitWritable(s, seconds) <= 0)
            return false;
    }
    return true;
}

inline bool sendAll(SOCKET s, const std::string& bytes, int seconds)
{
    return sendAll(s, bytes.data(), bytes.size(), seconds);
}

} // namespace testsupport
