// The shared rate limit: its chunk size, what a burst lets through, and that
// a deadline or cancellation ends a wait. Its accuracy over time is measured
// in bench/ftp_limit_rate.sh, not here.
#include <tarntools/ftp/RateLimit.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using nsFTP::CRateLimit;

namespace {

TEST(RateLimit, ChunksAreATenthOfASecondAndAtLeastOneKibibyte)
{
    const struct {
        std::int64_t rate;
        std::size_t chunk;
    } cases[] = {{1, 1024}, {1000, 1024}, {10240, 1024}, {20480, 2048}, {10 << 20, 1 << 20}};
    for (const auto& c : cases)
        EXPECT_EQ(CRateLimit(c.rate).ChunkBytes(), c.chunk) << c.rate;
    EXPECT_EQ(CRateLimit(0).BytesPerSecond(), 1);
}

TEST(RateLimit, StartsEmptySoThatTheFirstBytesWaitToo)
{
    // A deadline that stops every wait shows whether a take had to wait.
    CRateLimit limit(10000);
    nsSocket::CDeadline stopped;
    stopped.Cancel();
    EXPECT_FALSE(limit.Take(1, stopped));
    // Waited for (a tenth of a second here), the bytes go; the next ones owe
    // their time again.
    nsSocket::CDeadline bounded(10000);
    EXPECT_TRUE(limit.Take(1000, bounded));
    EXPECT_FALSE(bounded.HasExpired());
    EXPECT_FALSE(limit.Take(1000, stopped));
}

TEST(RateLimit, ADeadlineOrACancellationEndsAWaitOfMinutes)
{
    // A thousand bytes a second owe minutes for these; each wait ends with
    // its deadline instead (the test would hang if it did not).
    CRateLimit limit(1000);
    nsSocket::CDeadline soon(150);
    EXPECT_FALSE(limit.Take(200000, soon));
    EXPECT_TRUE(soon.HasExpired());

    nsSocket::CDeadline cancelled;
    std::thread canceller([&cancelled] {
        nsSocket::CDeadline pause(100);
        while (!pause.HasExpired())
            std::this_thread::yield();
        cancelled.Cancel();
    });
    EXPECT_FALSE(limit.Take(200000, cancelled));
    canceller.join();
    EXPECT_TRUE(cancelled.IsCancelled());
}

TEST(RateLimit, ThreadsShareOneLimit)
{
    // Four threads each take bytes while nothing is left: every one of them
    // is owed a wait, which their cancelled deadlines end at once.
    CRateLimit limit(10000);
    nsSocket::CDeadline stopped;
    stopped.Cancel();
    std::vector<int> waited(4, 0);
    std::vector<std::thread> threads;
    for (int& result : waited)
        threads.emplace_back([&limit, &stopped, &result] { result = limit.Take(500, stopped) ? 0 : 1; });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(waited, std::vector<int>(4, 1));
}

} // namespace
