// tarntool: waits cut to the user's limits and to Ctrl-C.
#include "BoundedSocket.h"

#include "TransferWatch.h"

#include "platform/Console.h"

#include <algorithm>

namespace tarntool {
namespace {

using Clock = SocketLimits::Clock;
using std::chrono::milliseconds;

// How often a wait looks at Ctrl-C, and how long the server may take to
// answer the ABOR an interrupt sent.
constexpr milliseconds kSlice(100);
constexpr milliseconds kAbortGrace(900);

const char* const kInterrupted = "Interrupted";
const char* const kReceiveTimeout = "Receive timeout";
const char* const kSendTimeout = "Send timeout";

int millisecondsOf(Clock::duration d)
{
    const auto ms = std::chrono::duration_cast<milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

} // namespace

nsSocket::IBlockingSocket* BoundedSocket::CreateInstance() const
{
    return new BoundedSocket(limits_, true);
}

void BoundedSocket::checkLimits(Clock::time_point now) const
{
    if (tarntools::platform::interruptRequested() &&
        (!limits_->abortAsked || now - limits_->abortAskedAt >= kAbortGrace))
        throw nsSocket::CBlockingSocketException(kInterrupted);
    if (limits_->hasDeadline && now >= limits_->deadline) {
        limits_->deadlinePassed = true;
        throw nsSocket::CBlockingSocketException(kReceiveTimeout);
    }
}

void BoundedSocket::Connect(const sockaddr* psa) const
{
    const Clock::time_point now = Clock::now();
    checkLimits(now);
    int budget = limits_->connectMilliseconds;
    const bool deadlineFirst = limits_->hasDeadline && millisecondsOf(limits_->deadline - now) < budget;
    if (deadlineFirst)
        budget = millisecondsOf(limits_->deadline - now);
    try {
        ConnectWithin(psa, budget);
    } catch (nsSocket::CBlockingSocketException&) {
        if (deadlineFirst && Clock::now() >= limits_->deadline)
            limits_->deadlinePassed = true;
        throw;
    }
}

bool BoundedSocket::abortOnInterrupt() const
{
    if (!data_ || limits_->abortAsked || limits_->client == nullptr || !tarntools::platform::interruptRequested() ||
        !limits_->client->IsTransferringData())
        return false;
    limits_->abortAsked = true;
    limits_->abortAskedAt = Clock::now();
    limits_->client->Abort();
    return true;
}

bool BoundedSocket::await(bool writing, int nSecs) const
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(std::max(nSecs, 0));
    for (;;) {
        if (abortOnInterrupt())
            return false;
        const Clock::time_point now = Clock::now();
        checkLimits(now);
        Clock::time_point until = end;
        if (limits_->hasDeadline)
            until = std::min(until, limits_->deadline);
        if (limits_->abortAsked)
            until = std::min(until, limits_->abortAskedAt + kAbortGrace);
        if (now >= end)
            throw nsSocket::CBlockingSocketException(writing ? kSendTimeout : kReceiveTimeout);
        const int wait = millisecondsOf(std::min<Clock::duration>(until - now, kSlice));
        if (writing ? WaitWritable(wait) : WaitReadable(wait))
            return true;
    }
}

int BoundedSocket::Receive(char* pch, int nSize, int nSecs) const
{
    if (abortOnInterrupt())
        return 0;
    checkLimits(Clock::now());
    // Data that is there already is taken at once; only a wait goes through
    // the slices.
    for (;;) {
        const int n = ReceiveNow(pch, nSize);
        if (n >= 0)
            return n;
        if (!await(false, nSecs))
            return 0;
    }
}

int BoundedSocket::Write(const char* pch, int nSize, int nSecs) const
{
    // Sends first and waits only when the send buffer is full: a transfer
    // that keeps up costs one system call a piece, and the wait itself goes
    // through the slices that watch the limits and Ctrl-C.
    int sent = 0;
    while (sent < nSize) {
        if (abortOnInterrupt())
            return sent;
        checkLimits(Clock::now());
        const int n = SendNow(pch + sent, nSize - sent);
        sent += n;
        if (n == 0 && !await(true, nSecs))
            return sent;
    }
    return sent;
}

bool BoundedSocket::CheckReadability() const
{
    checkLimits(Clock::now());
    return CBlockingSocket::CheckReadability();
}

} // namespace tarntool
