// When to try a failed FTP operation again: a bounded number of attempts with
// exponential back-off and jitter, and never for a failure that cannot pass by
// itself (a refused logon, a missing or refused file). The policy only says
// how long to wait; the caller waits, within its own deadline, and tries again.
#pragma once

#include <tarntools/Export.h>

#include <tarntools/ftp/Failure.h>

#include <cstdint>
#include <random>

namespace nsFTP {

// Whether the same operation, tried again later, may succeed.
enum class FailureKind { Transient, Permanent };

// A failure is classified before the policy sees it: by the server's reply
// (ClassifyReply), or, for a failure without a reply (a dropped connection,
// a time-out), by the client's cause of failure. The policy sees only the kind.
class TARNTOOLS_API CRetryPolicy
{
public:
    struct Settings {
        int attempts = 4;                    // tries in all, the first included; 1 never retries
        std::int64_t firstDelayMs = 500;     // the longest wait before the second try
        std::int64_t longestDelayMs = 30000; // no wait is longer
    };

    // Values out of range are brought into it: at least one attempt, no
    // negative delay, the longest delay no shorter than the first. The jitter
    // comes from a generator seeded with `seed`: the same seed gives the same
    // waits, so a test or a reproducible run can fix it.
    explicit CRetryPolicy(const Settings& settings, std::uint64_t seed);

    // 421, 425, 426, 450, 451 and the other 4xx replies are transient; 452
    // (insufficient storage) is not, as a full disk does not empty itself
    // within a back-off. Every 5xx reply (530 not logged in, 550 file
    // unavailable among them) and every code that is no negative reply is
    // permanent.
    static FailureKind ClassifyReply(int replyCode);

    // A failure without a reply, by the client's cause: a refused or broken
    // connection, a time-out and a size that came out wrong may pass by
    // themselves; every other cause is permanent, and a cancellation is
    // never tried again.
    static FailureKind ClassifyCause(FailureCause cause);

    // After try number `attempt` (1 for the first) failed with a failure of
    // `kind`: the milliseconds to wait before the next try, or -1 for no
    // further try (a permanent failure, or all attempts made). The wait lies
    // between half of CeilingMs(attempt) and all of it.
    std::int64_t DelayAfter(int attempt, FailureKind kind);

    // The back-off without jitter: the first delay doubled for every try
    // after the first, up to the longest delay.
    std::int64_t CeilingMs(int attempt) const;

    const Settings& Limits() const { return m_settings; }

private:
    Settings m_settings;
    std::mt19937_64 m_random;
};

} // namespace nsFTP
