// Platform layer, inside: the thread's last socket error as each system's
// socket file keeps it, for the code both systems share (SocketAddresses.cpp).
#pragma once

namespace tarntools::platform {

// Winsock's number for a name that resolves to nothing (WSAHOST_NOT_FOUND).
constexpr int kWsaHostNotFound = 11001;

// Records a Winsock number as the last failure of this thread.
void recordSocketError(int winsock);
// Records a failed getaddrinfo or getnameinfo by its result, as the Winsock
// number the system reports for the same cause.
void recordLookupFailure(int result);

} // namespace tarntools::platform
