// Platform layer, inside: what each system's socket file supplies to the code
// both systems share (SocketAddresses.cpp, SocketWaits.cpp): the recording of
// the thread's last socket error and the one wait for a socket's readiness.
#pragma once

#include "platform/Sockets.h"

namespace tarntools::platform {

// Winsock's number for a name that resolves to nothing (WSAHOST_NOT_FOUND).
constexpr int kWsaHostNotFound = 11001;

// Records a Winsock number as the last failure of this thread.
void recordSocketError(int winsock);
// Records a failed getaddrinfo or getnameinfo by its result, as the Winsock
// number the system reports for the same cause.
void recordLookupFailure(int result);

// Readiness for reading or writing within the milliseconds (negative counts
// as 0), resumed after signals: 1 ready, 0 the time ran out, -1 failure.
int waitForSocket(SOCKET s, bool forWriting, long long milliseconds);

} // namespace tarntools::platform
