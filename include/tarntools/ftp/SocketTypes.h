// The system's IPv4 socket address types and the socket handle type of the
// networking classes. The one public header that brings in system headers.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

// A system socket handle: 0 means that no socket is held, all ones is the
// invalid handle that a failed socket creation yields.
typedef std::uint64_t SOCKET;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
