// Platform layer, both systems: the thread's last socket error and the waits
// for a socket in seconds and milliseconds, over each system's waitForSocket.
#include "platform/Sockets.h"

#include "platform/SocketErrors.h"

namespace tarntools::platform {
namespace {

thread_local int lastError = 0;

} // namespace

int WSAGetLastError()
{
    return lastError;
}

void recordSocketError(int winsock)
{
    lastError = winsock;
}

int waitReadable(SOCKET s, int seconds)
{
    return waitForSocket(s, false, static_cast<long long>(seconds) * 1000);
}

int waitWritable(SOCKET s, int seconds)
{
    return waitForSocket(s, true, static_cast<long long>(seconds) * 1000);
}

int waitReadableMilliseconds(SOCKET s, int milliseconds)
{
    return waitForSocket(s, false, milliseconds);
}

int waitWritableMilliseconds(SOCKET s, int milliseconds)
{
    return waitForSocket(s, true, milliseconds);
}

} // namespace tarntools::platform
