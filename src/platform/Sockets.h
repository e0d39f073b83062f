// Platform layer: IPv4 and IPv6 stream and datagram sockets with Winsock-style
// handles and error numbers.
#pragma once

#include <tarntools/sockets/SocketTypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarntools::platform {

// Winsock error numbers that callers test for by name.
constexpr int kWsaInterrupted = 10004; // WSAEINTR
constexpr int kWsaWouldBlock = 10035;  // WSAEWOULDBLOCK
constexpr int kWsaTimedOut = 10060;    // WSAETIMEDOUT

// The address families of the system.
constexpr int kFamilyIPv4 = AF_INET;
constexpr int kFamilyIPv6 = AF_INET6;

// The Winsock number of the last failure of a socket service on this thread
// (Winsock's own on Windows; on POSIX errno mapped to the Winsock numbers);
// left unchanged by a successful call.
int WSAGetLastError();

// A new socket of the given family, type and protocol, not inherited by
// programs the process starts (close-on-exec), never handle 0 (on POSIX never
// descriptor 0, 1 or 2); INVALID_SOCKET on failure. On Windows the program has
// started Winsock before (platform/SocketStartup.h).
SOCKET openSocket(int family, int type, int protocol);

// Each returns 0 on success, -1 on failure (the error then being recorded).
int closeSocket(SOCKET s);
int connectSocket(SOCKET s, const sockaddr* address, std::size_t length);
int bindSocket(SOCKET s, const sockaddr* address, std::size_t length);
int listenSocket(SOCKET s, int backlog);
int socketName(SOCKET s, sockaddr* address, std::size_t length);
int peerName(SOCKET s, sockaddr* address, std::size_t length);

// The accepted connection (not inherited, as openSocket's), or INVALID_SOCKET
// on failure.
SOCKET acceptSocket(SOCKET s, sockaddr* address, std::size_t length);

// Readiness within the given seconds (negative counts as 0): 1 ready, 0 the
// time ran out, -1 failure.
int waitReadable(SOCKET s, int seconds);
int waitWritable(SOCKET s, int seconds);
// The same in milliseconds, for callers that slice a wait finer than seconds.
int waitReadableMilliseconds(SOCKET s, int milliseconds);
int waitWritableMilliseconds(SOCKET s, int milliseconds);

// Keeps at most about the given bytes in the socket that the program has
// handed over and the system has not sent yet (TCP_NOTSENT_LOWAT): a bulk
// sender then writes as the connection drains rather than far ahead of it,
// while the data in flight stays unbounded. 0 on success, -1 where the system
// has no such limit (Windows: Winsock 10042, WSAENOPROTOOPT).
int limitUnsentData(SOCKET s, std::size_t bytes);

// Lets a connected socket take in at least about the given bytes before the
// program reads them, while the system's own growing of its buffer stays on
// (Linux: SO_RCVLOWAT raised and lowered again, which enlarges the buffer
// without fixing its size as SO_RCVBUF would). The sender then fills it from
// its own thread rather than from the receiver's acknowledgements. 0 on
// success, -1 where the system has no such means (Windows, whose buffer grows
// by itself: Winsock 10042, WSAENOPROTOOPT).
int widenReceiveRoom(SOCKET s, std::size_t bytes);

// connect that gives up after the given milliseconds: 0 connected, -1 failed
// (ETIMEDOUT, Winsock 10060, when the time ran out). The socket's blocking
// mode is as before afterwards.
int connectSocketWithin(SOCKET s, const sockaddr* address, std::size_t length, int milliseconds);

// One transfer call that never blocks and never raises SIGPIPE: the count moved,
// 0 for an orderly close on receiving, -1 on failure (kWsaWouldBlock when
// nothing could be moved now).
long sendSome(SOCKET s, const char* data, std::size_t n);
long receiveSome(SOCKET s, char* buffer, std::size_t n);
long sendSomeTo(SOCKET s, const char* data, std::size_t n, const sockaddr* to, std::size_t length);
long receiveSomeFrom(SOCKET s, char* buffer, std::size_t n, sockaddr* from, std::size_t length);

// Byte order between the host and the network.
std::uint16_t hostToNetwork16(std::uint16_t v);
std::uint32_t hostToNetwork32(std::uint32_t v);
std::uint16_t networkToHost16(std::uint16_t v);
std::uint32_t networkToHost32(std::uint32_t v);

// Dotted-decimal text to an address in network order; all ones when the text
// does not parse (the inet_addr rule).
std::uint32_t parseDottedDecimal(const char* text);
// An address in network order as dotted-decimal text.
std::string formatDottedDecimal(std::uint32_t networkOrder);

// The first IPv4 address of a host name, in network order; false when the
// name cannot be resolved.
bool resolveIPv4(const char* name, std::uint32_t& networkOrder);
// The host name of an IPv4 address, held in storage of the calling thread
// until its next look-up; null when the look-up fails.
const char* reverseLookupIPv4(std::uint32_t networkOrder);

// Every stream address of a host name (numeric IPv6 and IPv4 texts included)
// with the port (host byte order) set, in the order the resolver prefers;
// false, and nothing added, when the name cannot be resolved.
bool resolveAddresses(const char* name, std::uint16_t port, std::vector<sockaddr_storage>& addresses);
// The numeric host text of an IPv4 or IPv6 address ("127.0.0.1", "::1");
// empty for another family.
std::string formatNumericHost(const sockaddr_storage& address);

} // namespace tarntools::platform
