// Platform layer, POSIX: CLOCK_MONOTONIC and nanosleep.
#include "platform/Time.h"

#include <cerrno>
#include <ctime>

namespace tarntools::platform {

std::uint32_t tickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before multiplying, so that only the final cast cuts the value: 5 s and
    // 250000000 ns give 5250.
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void sleepMilliseconds(unsigned milliseconds)
{
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the unslept time in left, so a signal resumes the wait instead of
    // restarting it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace tarntools::platform
