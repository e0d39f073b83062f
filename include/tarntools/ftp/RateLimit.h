// A limit of bytes per second that the transfers of any number of clients,
// on any threads, share: one limit for a whole run of parallel sessions.
//
// What a caller may rely on:
//  - the limit starts empty: from the start, the bytes taken stay within the
//    rate; after a pause, a burst of at most a tenth of a second's bytes may
//    go at once;
//  - every wait ends when the deadline it is given stops waits (a
//    cancellation, its limit passing), within CDeadline::kSliceMilliseconds;
//  - the object may be shared by many clients (CFTPClient::SetRateLimit) and
//    must outlive their transfers.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/sockets/Deadline.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace nsFTP {

class TARNTOOLS_API CRateLimit
{
public:
    // bytesPerSecond of 1 or more.
    explicit CRateLimit(std::int64_t bytesPerSecond);
    CRateLimit(const CRateLimit&) = delete;
    CRateLimit& operator=(const CRateLimit&) = delete;

    std::int64_t BytesPerSecond() const { return m_bytesPerSecond; }
    // The most bytes one read or write should move at once, so that a slow
    // limit is kept smoothly rather than in bursts of a whole buffer: a tenth
    // of a second's bytes, at least 1 KiB.
    std::size_t ChunkBytes() const;

    // Takes bytes from the limit, waiting as long as it asks. False when the
    // deadline stopped the wait first (the bytes count as taken).
    bool Take(std::size_t bytes, const nsSocket::CDeadline& deadline);

private:
    using Clock = std::chrono::steady_clock;

    const std::int64_t m_bytesPerSecond;
    const double m_burst;
    std::mutex m_mutex;
    // Bytes that may go now; below 0, what the takers owe, each waiting for
    // the time its own share takes.
    double m_tokens;
    Clock::time_point m_filled;
};

} // namespace nsFTP
