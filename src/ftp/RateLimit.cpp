// The shared limit of bytes per second: a token bucket under a lock, whose
// takers wait outside it for the time their bytes owe.
#include <tarntools/ftp/RateLimit.h>

#include "platform/Time.h"

#include <algorithm>

namespace nsFTP {
namespace {

constexpr double kBurstSeconds = 0.1;
constexpr std::size_t kSmallestChunk = 1024;

} // namespace

CRateLimit::CRateLimit(std::int64_t bytesPerSecond)
    : m_bytesPerSecond(std::max<std::int64_t>(bytesPerSecond, 1)),
      m_burst(static_cast<double>(m_bytesPerSecond) * kBurstSeconds),
      m_tokens(0),
      m_filled(Clock::now())
{}

std::size_t CRateLimit::ChunkBytes() const
{
    return std::max(kSmallestChunk, static_cast<std::size_t>(m_burst));
}

bool CRateLimit::Take(std::size_t bytes, const nsSocket::CDeadline& deadline)
{
    Clock::time_point until;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - m_filled).count();
        m_filled = now;
        m_tokens = std::min(m_burst, m_tokens + seconds * static_cast<double>(m_bytesPerSecond));
        m_tokens -= static_cast<double>(bytes);
        if (m_tokens >= 0)
            return true;
        // Later takers queue behind this one: the debt already includes the
        // bytes of those before it.
        const double owed = -m_tokens / static_cast<double>(m_bytesPerSecond);
        until = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(owed));
    }
    for (;;) {
        if (deadline.StopsWaits())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return true;
        tarntools::platform::sleepMilliseconds(
            static_cast<unsigned>(std::min<long long>(left, nsSocket::CDeadline::kSliceMilliseconds)));
    }
}

} // namespace nsFTP
