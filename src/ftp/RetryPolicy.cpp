// The retry policy: a table of the reply codes that may pass by themselves,
// and the back-off with "equal jitter" (half the ceiling fixed, half drawn),
// which spreads the sessions of a parallel mirror apart yet never retries at once.
#include <tarntools/ftp/RetryPolicy.h>

#include <algorithm>

namespace nsFTP {
namespace {

// The negative replies of RFC 959 that are transient by their first digit
// but will not pass by waiting.
constexpr int kLastingTransientReplies[] = {
    452, // insufficient storage space
};

// The causes of a failure that may pass by themselves; every other one is
// permanent (a refused logon or file, a local file, a protocol error) or,
// as a cancellation, not to be tried again by definition.
constexpr FailureCause kTransientCauses[] = {
    FailureCause::ConnectionRefused,
    FailureCause::TimedOut,
    FailureCause::ConnectionClosed,
    FailureCause::SizeMismatch,
};

} // namespace

FailureKind CRetryPolicy::ClassifyCause(FailureCause cause)
{
    for (FailureCause transient : kTransientCauses)
        if (cause == transient)
            return FailureKind::Transient;
    return FailureKind::Permanent;
}

CRetryPolicy::CRetryPolicy(const Settings& settings, std::uint64_t seed) : m_settings(settings), m_random(seed)
{
    m_settings.attempts = std::max(m_settings.attempts, 1);
    m_settings.firstDelayMs = std::max<std::int64_t>(m_settings.firstDelayMs, 0);
    m_settings.longestDelayMs = std::max(m_settings.longestDelayMs, m_settings.firstDelayMs);
}

FailureKind CRetryPolicy::ClassifyReply(int replyCode)
{
    if (replyCode < 400 || replyCode > 499)
        return FailureKind::Permanent;
    for (int lasting : kLastingTransientReplies)
        if (replyCode == lasting)
            return FailureKind::Permanent;
    return FailureKind::Transient;
}

std::int64_t CRetryPolicy::CeilingMs(int attempt) const
{
    std::int64_t ceiling = m_settings.firstDelayMs;
    for (int i = 1; i < attempt && ceiling > 0 && ceiling < m_settings.longestDelayMs; ++i)
        ceiling = ceiling > m_settings.longestDelayMs / 2 ? m_settings.longestDelayMs : ceiling * 2;
    return ceiling;
}

std::int64_t CRetryPolicy::DelayAfter(int attempt, FailureKind kind)
{
    if (kind == FailureKind::Permanent || attempt < 1 || attempt >= m_settings.attempts)
        return -1;
    const std::int64_t ceiling = CeilingMs(attempt);
    std::uniform_int_distribution<std::int64_t> jitter(0, ceiling - ceiling / 2);
    return ceiling / 2 + jitter(m_random);
}

} // namespace nsFTP
