// The system's IPv4 and IPv6 socket address types and the socket handle type
// of the networking classes. The one public header that brings in system
// headers.
#pragma once

#if defined(_WIN32)

// Winsock 2 defines SOCKET and INVALID_SOCKET. Its headers are read without
// the min and max macros of windows.h, which would break std::min and
// std::max in every file that includes this one.
#  if !defined(NOMINMAX)
#    define NOMINMAX
#    define TARNTOOLS_SOCKET_TYPES_NOMINMAX
#  endif
#  include <winsock2.h>
#  include <ws2tcpip.h>
#  if defined(TARNTOOLS_SOCKET_TYPES_NOMINMAX)
#    undef NOMINMAX
#    undef TARNTOOLS_SOCKET_TYPES_NOMINMAX
#  endif

#else

#  include <cstdint>
#  include <netinet/in.h>
#  include <sys/socket.h>

// A system socket handle: 0 means that no socket is held, all ones is the
// invalid handle that a failed socket creation yields.
typedef std::uint64_t SOCKET;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);

#endif
