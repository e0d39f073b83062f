/*
 * Checks which failures the retry policy calls worth another try and how long it then waits. Reply
 * codes and causes are turned into a FailureKind, and DelayAfter takes that kind with the number
 * of the attempt that just failed. It answers with a wait in milliseconds, or -1 when no further
 * attempt is due. Each policy is built from its settings and a seed, so the random part of the
 * waits can be repeated.
 */
#include <tarntools/ftp/RetryPolicy.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

using nsFTP::CRetryPolicy;
using nsFTP::FailureCause;
using nsFTP::FailureKind;

TEST(RetryPolicyTest, RepliesClassified)
{
    // The 4xx codes here are transient, even 499, which has no entry of its own in the protocol,
    // with 452 as the exception. The neighbours 399 and 600, as well as 0 and -1, check that codes
    // outside that range come out permanent.
    const struct {
        int code;
        FailureKind kind;
    } cases[] = {
        {421, FailureKind::Transient}, {425, FailureKind::Transient}, {426, FailureKind::Transient},
        {450, FailureKind::Transient}, {451, FailureKind::Transient}, {499, FailureKind::Transient},
        {452, FailureKind::Permanent}, {530, FailureKind::Permanent}, {550, FailureKind::Permanent},
        {500, FailureKind::Permanent}, {501, FailureKind::Permanent}, {552, FailureKind::Permanent},
        {553, FailureKind::Permanent}, {226, FailureKind::Permanent}, {0, FailureKind::Permanent},
        {-1, FailureKind::Permanent},  {600, FailureKind::Permanent}, {399, FailureKind::Permanent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRetryPolicy::ClassifyReply(c.code), c.kind) << c.code;
}

// The waits double from the first delay up to the longest; each lies between
// half its ceiling and the ceiling, and after the last attempt none is left.
TEST(RetryPolicyTest, CausesClassified)
{
    const struct {
        FailureCause cause;
        FailureKind kind;
    } cases[] = {
        {FailureCause::ConnectionRefused, FailureKind::Transient},
        {FailureCause::TimedOut, FailureKind::Transient},
        {FailureCause::ConnectionClosed, FailureKind::Transient},
        {FailureCause::SizeMismatch, FailureKind::Transient},
        {FailureCause::None, FailureKind::Permanent},
        {FailureCause::LogonRefused, FailureKind::Permanent},
        {FailureCause::TlsRefused, FailureKind::Permanent},
        {FailureCause::TlsVerificationFailed, FailureKind::Permanent},
        {FailureCause::RemoteFileRefused, FailureKind::Permanent},
        {FailureCause::LocalFileError, FailureKind::Permanent},
        {FailureCause::Cancelled, FailureKind::Permanent},
        {FailureCause::ProtocolError, FailureKind::Permanent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRetryPolicy::ClassifyCause(c.cause), c.kind) << static_cast<int>(c.cause);
    // A cancelled run is never tried again, whatever the attempts left.
    CRetryPolicy policy(CRetryPolicy::Settings{5, 10, 100}, 1);
    // Four of the five attempts are still left here, so the -1 can come only from the kind of
    // failure.
    EXPECT_EQ(policy.DelayAfter(1, CRetryPolicy::ClassifyCause(FailureCause::Cancelled)), -1);
}

TEST(RetryPolicyTest, BackOffWithJitterWithinBounds)
{
    CRetryPolicy::Settings settings;
    settings.attempts = 8;
    settings.firstDelayMs = 100;
    settings.longestDelayMs = 1000;
    // Doubling from 100 would give 1600 for the fifth attempt, so the longest delay cuts it to
    // 1000. Eight attempts have seven waits between them, hence seven entries.
    const std::int64_t ceilings[] = {100, 200, 400, 800, 1000, 1000, 1000};
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        CRetryPolicy policy(settings, seed);
        for (int attempt = 1; attempt <= 7; ++attempt) {
            ASSERT_EQ(policy.CeilingMs(attempt), ceilings[attempt - 1]);
            const std::int64_t delay = policy.DelayAfter(attempt, FailureKind::Transient);
            // For attempt 3 the ceiling is 400, so any wait from 200 to 400 passes.
            EXPECT_GE(delay, ceilings[attempt - 1] / 2) << "attempt " << attempt;
            EXPECT_LE(delay, ceilings[attempt - 1]) << "attempt " << attempt;
        }
        EXPECT_EQ(policy.DelayAfter(8, FailureKind::Transient), -1);
        EXPECT_EQ(policy.DelayAfter(9, FailureKind::Transient), -1);
    }
}

TEST(RetryPolicyTest, PermanentFailuresNeverRetried)
{
    CRetryPolicy policy(CRetryPolicy::Settings(), 7);
    for (int code : {530, 550})
        EXPECT_EQ(policy.DelayAfter(1, CRetryPolicy::ClassifyReply(code)), -1) << code;
    EXPECT_EQ(policy.DelayAfter(1, FailureKind::Permanent), -1);
    // The same policy does wait after a transient reply, which shows that the refusals above are
    // not due to a lack of attempts.
    EXPECT_GE(policy.DelayAfter(1, CRetryPolicy::ClassifyReply(421)), 250);
}

// The same seed gives the same waits; different seeds spread them, so
// parallel sessions do not all come back at once.
TEST(RetryPolicyTest, JitterFollowsTheSeed)
{
    CRetryPolicy::Settings settings;
    settings.attempts = 2;
    settings.firstDelayMs = 10000;
    std::set<std::int64_t> delays;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // Two separate policies are needed: equal waits then follow from the equal seed and not
        // from shared state.
        CRetryPolicy a(settings, seed), b(settings, seed);
        const std::int64_t delay = a.DelayAfter(1, FailureKind::Transient);
        EXPECT_EQ(b.DelayAfter(1, FailureKind::Transient), delay);
        delays.insert(delay);
    }
    // Asking for 10 different waits out of 20 leaves room for seeds that happen to meet on the
    // same value.
    EXPECT_GE(delays.size(), 10u);
}

TEST(RetryPolicyTest, SettingsBroughtIntoRange)
{
    // Attempts are raised to at least 1 and negative delays to 0. A longest delay below the first
    // is raised to it, so 500 and 100 become 500 and 500.
    const struct {
        CRetryPolicy::Settings given;
        int attempts;
        std::int64_t first, longest;
    } cases[] = {
        {{0, 100, 1000}, 1, 100, 1000},         {{-3, -5, -1}, 1, 0, 0},
        {{3, 500, 100}, 3, 500, 500},           {{40, 1, 1LL << 62}, 40, 1, 1LL << 62},
        {{40, 3, INT64_MAX}, 40, 3, INT64_MAX},
    };
    for (const auto& c : cases) {
        CRetryPolicy policy(c.given, 1);
        EXPECT_EQ(policy.Limits().attempts, c.attempts);
        EXPECT_EQ(policy.Limits().firstDelayMs, c.first);
        EXPECT_EQ(policy.Limits().longestDelayMs, c.longest);
    }
    CRetryPolicy once(cases[0].given, 1);
    // Zero attempts became one, so the first failure is already the last.
    EXPECT_EQ(once.DelayAfter(1, FailureKind::Transient), -1);
    CRetryPolicy huge(cases[3].given, 1);
    EXPECT_EQ(huge.CeilingMs(39), 1LL << 38); // no overflow on the way
    // Doubling 99999 times would overflow long before the end, so the ceiling has to stay at the
    // longest delay once it gets there.
    EXPECT_EQ(huge.CeilingMs(100000), 1LL << 62);
    CRetryPolicy longest(cases[4].given, 1);
    // Attempt 63 means 62 doublings of 3, and 3 * 2^62 is the first of these values above
    // INT64_MAX; the ceiling must stop there instead of wrapping round.
    EXPECT_EQ(longest.CeilingMs(63), INT64_MAX);
}
