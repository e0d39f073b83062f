// Platform layer, POSIX: BSD sockets behind Winsock-style handles and errors.
#include "platform/Sockets.h"

#include "platform/SocketErrors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace tarntools::platform {
namespace {

// Gives Winsock-style sockets over BSD calls. Most operations first turn the handle into a
// descriptor, make one system call and pass a failure through recordErrno, which stores the
// Winsock number for the thread and yields -1. New descriptors from socket and accept4 go through
// handleOf, which keeps them clear of the standard streams. The timed connect builds on
// waitForSocket, the one place that polls against a deadline. Since errno carries the cause
// between these steps, it must be recorded, or saved, before another call can change it.
struct ErrorMapping {
    int posix;
    int winsock;
};

// errno values and the Winsock numbers that Windows reports for the same cause.
const ErrorMapping kErrorMap[] = {
    {EINTR, 10004},         {EBADF, 10009},        {EACCES, 10013},          {EFAULT, 10014},
    {EINVAL, 10022},        {EMFILE, 10024},       {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},
    {EALREADY, 10037},      {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},     {ENETRESET, 10052},
    {ECONNABORTED, 10053},  {ECONNRESET, 10054},   {EPIPE, 10054},           {ENOBUFS, 10055},
    {EISCONN, 10056},       {ENOTCONN, 10057},     {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061}, {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},        {ESTALE, 10070},       {EREMOTE, 10071},
};

// Winsock numbers of failed name look-ups.
constexpr int kWsaTryAgain = 11002;   // WSATRY_AGAIN
constexpr int kWsaNoRecovery = 11003; // WSANO_RECOVERY

// Returns -1 so that a failing caller can record and return in one expression. It reads errno, so
// it must directly follow the failed call.
int recordErrno()
{
    const int e = errno;
    // The raw errno goes in first and stays when the table has no entry for it; otherwise the loop
    // replaces it, as ECONNREFUSED becomes 10061.
    recordSocketError(e);
    for (const ErrorMapping& m : kErrorMap)
        if (m.posix == e) {
            recordSocketError(m.winsock);
            break;
        }
    return -1;
}

// The descriptor behind a handle; -1 (and EBADF recorded) for none.
int descriptor(SOCKET s)
{
    // The range is checked before the cast to int, since a larger value would be narrowed and
    // could name some other descriptor.
    if (s == 0 || s > static_cast<SOCKET>(INT_MAX)) {
        errno = EBADF;
        recordErrno();
        return -1;
    }
    return static_cast<int>(s);
}

// Descriptors 0 to 2 are moved up, so that a handle is never 0 ("no socket")
// and a socket never stands in for a standard stream.
SOCKET handleOf(int fd)
{
    if (fd < 0) {
        recordErrno();
        return INVALID_SOCKET;
    }
    if (fd < 3) {
        // Yields the lowest free descriptor from 3 up: with 3 and 4 in use, descriptor 1 becomes
        // 5. The duplicate needs close-on-exec set anew, as the flag is not inherited from the
        // original.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        // The close below may overwrite errno. The old descriptor is closed whether or not the
        // duplication worked, so a failure leaks nothing.
        const int saved = errno;
        ::close(fd);
        if (moved < 0) {
            errno = saved;
            recordErrno();
            return INVALID_SOCKET;
        }
        fd = moved;
    }
    return static_cast<SOCKET>(fd);
}

long long nowMilliseconds()
{
    // The monotonic clock keeps a deadline valid when the system's date is changed. 12 s and
    // 345678901 ns give 12345.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// poll for one event, resuming after signals until the deadline.
int waitForSocket(SOCKET s, bool forWriting, long long milliseconds)
{
    const short events = forWriting ? POLLOUT : POLLIN;
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    // The end is fixed once, so that signals arriving again and again cannot stretch the wait.
    const long long deadline = nowMilliseconds() + (milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        const long long left = deadline - nowMilliseconds();
        pollfd p{fd, events, 0};
        // With no time left poll still looks once without blocking, so a wait of 0 reports a ready
        // socket. A wait of 3000000000 ms exceeds INT_MAX and is split: 2147483647 ms first, the
        // rest on the next round.
        const int r = ::poll(&p, 1, left <= 0 ? 0 : static_cast<int>(left > INT_MAX ? INT_MAX : left));
        if (r > 0) {
            // poll reports a closed descriptor as an event, not as a failure, so it is turned into
            // EBADF here. Errors and hang-ups count as ready, and the next call on the socket
            // reports them.
            if (p.revents & POLLNVAL) {
                errno = EBADF;
                return recordErrno();
            }
            return 1;
        }
        if (r == 0) {
            // Only a poll made with nothing left ends the wait; one that returns after a shortened
            // slice goes round again.
            if (left <= 0)
                return 0;
            continue;
        }
        if (errno != EINTR)
            return recordErrno();
    }
}

namespace {

long transferResult(ssize_t n)
{
    return n < 0 ? recordErrno() : n;
}

} // namespace

void recordLookupFailure(int result)
{
    // EAI_SYSTEM means that the cause is in errno. Results other than the three tested here count
    // as a host not found.
    if (result == EAI_SYSTEM)
        recordErrno();
    else
        recordSocketError(result == EAI_AGAIN ? kWsaTryAgain : result == EAI_FAIL ? kWsaNoRecovery : kWsaHostNotFound);
}

SOCKET openSocket(int family, int type, int protocol)
{
    // Setting close-on-exec within the call leaves no moment in which another thread could start a
    // program that inherits the socket.
    return handleOf(::socket(family, type | SOCK_CLOEXEC, protocol));
}

int closeSocket(SOCKET s)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    // A failed close is not repeated: on Linux the descriptor is released even after EINTR, and
    // its number may already belong to another thread's file.
    return ::close(fd) == 0 ? 0 : recordErrno();
}

int connectSocket(SOCKET s, const sockaddr* address, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    return ::connect(fd, address, static_cast<socklen_t>(length)) == 0 ? 0 : recordErrno();
}

int bindSocket(SOCKET s, const sockaddr* address, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    return ::bind(fd, address, static_cast<socklen_t>(length)) == 0 ? 0 : recordErrno();
}

int listenSocket(SOCKET s, int backlog)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    return ::listen(fd, backlog) == 0 ? 0 : recordErrno();
}

int socketName(SOCKET s, sockaddr* address, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    socklen_t len = static_cast<socklen_t>(length);
    return ::getsockname(fd, address, &len) == 0 ? 0 : recordErrno();
}

int peerName(SOCKET s, sockaddr* address, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    socklen_t len = static_cast<socklen_t>(length);
    return ::getpeername(fd, address, &len) == 0 ? 0 : recordErrno();
}

SOCKET acceptSocket(SOCKET s, sockaddr* address, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return INVALID_SOCKET;
    socklen_t len = static_cast<socklen_t>(length);
    // accept4 needs a null length along with a null address, for callers that do not ask who
    // connected.
    return handleOf(::accept4(fd, address, address ? &len : nullptr, SOCK_CLOEXEC));
}

int limitUnsentData(SOCKET s, std::size_t bytes)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    // Capped because a size such as 3000000000 would turn negative as an int.
    const int value = bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &value, sizeof value) == 0 ? 0 : recordErrno();
}

int widenReceiveRoom(SOCKET s, std::size_t bytes)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    const int wide = bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &wide, sizeof wide) != 0)
        return recordErrno();
    // The low mark itself would hold back readiness until that much is in.
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one) == 0 ? 0 : recordErrno();
}

int connectSocketWithin(SOCKET s, const sockaddr* address, std::size_t length, int milliseconds)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode makes connect return at once with EINPROGRESS, so that the wait below can
    // set the limit.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return recordErrno();
    int result = 0;
    if (::connect(fd, address, static_cast<socklen_t>(length)) != 0) {
        if (errno != EINPROGRESS) {
            result = recordErrno();
        } else {
            // Writable means only that the attempt has ended; SO_ERROR then tells whether it
            // succeeded.
            const int ready = waitForSocket(s, true, milliseconds);
            int error = 0;
            socklen_t size = sizeof error;
            if (ready == 0) {
                // A wait that runs out leaves no error behind, so one is supplied and recorded as
                // 10060.
                errno = ETIMEDOUT;
                result = recordErrno();
            } else if (ready < 0) {
                // waitForSocket has already recorded its failure.
                result = -1;
            } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                result = recordErrno();
            } else if (error != 0) {
                errno = error;
                result = recordErrno();
            }
        }
    }
    // Restoring the flags may change errno. After a failure the socket stays open and is still the
    // caller's to close.
    const int saved = errno;
    ::fcntl(fd, F_SETFL, flags);
    errno = saved;
    return result;
}

long sendSome(SOCKET s, const char* data, std::size_t n)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    return transferResult(::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT));
}

long receiveSome(SOCKET s, char* buffer, std::size_t n)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    return transferResult(::recv(fd, buffer, n, MSG_DONTWAIT));
}

long sendSomeTo(SOCKET s, const char* data, std::size_t n, const sockaddr* to, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    return transferResult(::sendto(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT, to, static_cast<socklen_t>(length)));
}

long receiveSomeFrom(SOCKET s, char* buffer, std::size_t n, sockaddr* from, std::size_t length)
{
    const int fd = descriptor(s);
    if (fd < 0)
        return -1;
    socklen_t len = static_cast<socklen_t>(length);
    // A datagram longer than n is cut to n bytes and its rest is lost; an empty one gives 0, which
    // is no close here.
    return transferResult(::recvfrom(fd, buffer, n, MSG_DONTWAIT, from, from ? &len : nullptr));
}

} // namespace tarntools::platform
