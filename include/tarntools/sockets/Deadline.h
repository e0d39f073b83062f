// A deadline for a whole operation and its cancellation: the one bound every
// wait of the sockets and of the FTP client obeys, beside each wait's own
// time-out.
#pragma once

#include <tarntools/Export.h>

#include <atomic>
#include <chrono>

namespace nsSocket {

// A limit in time (none by default) and a cancellation. Cancel, IsCancelled,
// HasExpired and MillisecondsLeft may be called from any thread while another
// waits; the other operations belong to the thread that runs the operation.
//
// A wait bounded by a deadline ends when its own time-out runs out, when the
// limit passes, or soon (within kSliceMilliseconds) after a cancellation. A
// grace lets the waits that tidy up after a cancellation (the answer to an
// ABOR) go on for a short while.
class TARNTOOLS_API CDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    // How often a wait looks at the cancellation while nothing arrives.
    static constexpr int kSliceMilliseconds = 100;

    // No limit, not cancelled.
    CDeadline();
    // A limit nMilliseconds from now (a negative value counts as 0): a time
    // budget for one or several waits together.
    explicit CDeadline(long long nMilliseconds);
    CDeadline(const CDeadline&) = delete;
    CDeadline& operator=(const CDeadline&) = delete;

    // The limit, from now; a value of 0 or less removes it.
    void SetLimit(std::chrono::milliseconds limit);
    void ClearLimit();
    bool HasLimit() const;
    // The limit has passed.
    bool HasExpired() const;

    // Ends every wait soon, on any thread; stays until ResetCancel.
    void Cancel();
    void ResetCancel();
    // A function the waits ask whether to cancel (a flag a signal handler
    // sets, say); null for none. It must be safe to call from the waiting thread.
    void SetCancelCheck(bool (*pfnCancelRequested)());
    // Cancel was called, or the check says so.
    bool IsCancelled() const;

    // After a cancellation, waits may go on for nMilliseconds from now (the
    // limit still holds); EndGrace ends that.
    void BeginGrace(long long nMilliseconds);
    void EndGrace();

    // A wait must end now: the limit has passed, or a cancellation outside a grace.
    bool StopsWaits() const;
    // The milliseconds a wait may still take by this deadline (the limit and a
    // running grace); -1 when it sets no bound, 0 when the waits stop.
    long long MillisecondsLeft() const;
    // The same in whole seconds for a wait of at most nSecs: rounded up, and
    // nSecs when the deadline sets no nearer bound; 0 when the waits stop.
    int SecondsLeft(int nSecs) const;
    // The bound of a wait that has no time-out of its own (a connect), in
    // milliseconds; -1 for none.
    void SetWaitLimit(long long nMilliseconds) { m_llWaitLimit = nMilliseconds; }
    long long WaitLimit() const { return m_llWaitLimit; }

    // The exception a stopped wait ends with: "Cancelled" for a cancellation,
    // else timeoutText (kind "timed out"). Returns when the waits go on.
    void ThrowIfStopped(const char* timeoutText) const;

private:
    static long long Now();

    // Clock ticks since the clock's epoch; kNone when unset.
    std::atomic<long long> m_llLimit;
    std::atomic<long long> m_llGraceEnd;
    std::atomic<bool> m_fCancelled{false};
    std::atomic<bool (*)()> m_pfnCancelCheck{nullptr};
    long long m_llWaitLimit = -1;
};

} // namespace nsSocket
