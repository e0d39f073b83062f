// The deadline every wait obeys: a limit, a cancellation and a grace.
#include <tarntools/sockets/Deadline.h>

#include <tarntools/sockets/BlockingSocket.h>

#include <algorithm>
#include <climits>

namespace nsSocket {
namespace {

// Stands for "no limit" in m_llLimit and "no grace" in m_llGraceEnd. As the largest value it also
// drops out of the std::min in MillisecondsLeft.
constexpr long long kNone = LLONG_MAX;
// Winsock's number for an interrupted call (WSAEINTR): a cancelled wait's code.
constexpr int kWsaInterrupted = 10004;

const char* const kCancelled = "Cancelled";

long long ticksOf(std::chrono::milliseconds ms)
{
    return std::chrono::duration_cast<CDeadline::Clock::duration>(ms).count();
}

long long millisecondsOf(long long ticks)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(CDeadline::Clock::duration(ticks));
    return std::max<long long>(ms.count(), 0);
}

} // namespace

CDeadline::CDeadline() : m_llLimit(kNone), m_llGraceEnd(kNone) {}

// Zero or a negative count sets the limit to the present moment, so the deadline has expired from
// the start. SetLimit differs: there the same values mean no limit.
CDeadline::CDeadline(long long nMilliseconds)
    : m_llLimit(Now() + ticksOf(std::chrono::milliseconds(std::max(nMilliseconds, 0LL)))), m_llGraceEnd(kNone)
{}

long long CDeadline::Now()
{
    return Clock::now().time_since_epoch().count();
}

void CDeadline::SetLimit(std::chrono::milliseconds limit)
{
    m_llLimit = limit.count() > 0 ? Now() + ticksOf(limit) : kNone;
}

void CDeadline::ClearLimit()
{
    m_llLimit = kNone;
}

bool CDeadline::HasLimit() const
{
    return m_llLimit != kNone;
}

bool CDeadline::HasExpired() const
{
    // Read once, so that the test for kNone and the comparison with the clock see the same value.
    const long long limit = m_llLimit;
    return limit != kNone && Now() >= limit;
}

void CDeadline::Cancel()
{
    m_fCancelled = true;
}

void CDeadline::ResetCancel()
{
    m_fCancelled = false;
    // The grace goes with the cancellation; otherwise a later Cancel would inherit its old end
    // instead of stopping waits at once.
    m_llGraceEnd = kNone;
}

void CDeadline::SetCancelCheck(bool (*pfnCancelRequested)())
{
    m_pfnCancelCheck = pfnCancelRequested;
}

bool CDeadline::IsCancelled() const
{
    if (m_fCancelled)
        return true;
    bool (*check)() = m_pfnCancelCheck;
    return check != nullptr && check();
}

void CDeadline::BeginGrace(long long nMilliseconds)
{
    m_llGraceEnd = Now() + ticksOf(std::chrono::milliseconds(std::max(nMilliseconds, 0LL)));
}

void CDeadline::EndGrace()
{
    m_llGraceEnd = kNone;
}

bool CDeadline::StopsWaits() const
{
    return MillisecondsLeft() == 0;
}

// Gives -1 when nothing bounds the wait and 0 when it must stop. Once cancelled, only a running
// grace leaves time, and the earlier of grace and limit counts, so a grace never extends the
// limit.
long long CDeadline::MillisecondsLeft() const
{
    const long long now = Now();
    long long end = m_llLimit;
    if (IsCancelled()) {
        const long long grace = m_llGraceEnd;
        if (grace == kNone)
            return 0;
        end = std::min(end, grace);
    }
    if (end == kNone)
        return -1;
    // The conversion cuts fractions, so 0.4 ms left would read as 0, which means stop; it is
    // raised to 1.
    return end > now ? std::max<long long>(millisecondsOf(end - now), 1) : 0;
}

// Rounds up to whole seconds, with nSecs as the cap: 1500 ms left gives (1500 + 999) / 1000 = 2,
// or 1 if nSecs is 1. Without an end, nSecs comes back unchanged.
int CDeadline::SecondsLeft(int nSecs) const
{
    const long long left = MillisecondsLeft();
    if (left < 0)
        return nSecs;
    return static_cast<int>(std::min<long long>((left + 999) / 1000, std::max(nSecs, 0)));
}

void CDeadline::ThrowIfStopped(const char* timeoutText) const
{
    if (!StopsWaits())
        return;
    // When the limit has passed as well, the time-out is reported rather than the cancellation.
    if (IsCancelled() && !HasExpired())
        throw CBlockingSocketException(kCancelled, CBlockingSocketException::kCancelled, kWsaInterrupted);
    throw CBlockingSocketException(timeoutText, CBlockingSocketException::kTimedOut);
}

} // namespace nsSocket
