// Platform layer: the millisecond tick count and sleeping.
#pragma once

#include <cstdint>

namespace tarntools::platform {

// Milliseconds of a monotonic clock, cut to 32 bits (it wraps after 49.7 days):
// GetTickCount on Windows, CLOCK_MONOTONIC on POSIX.
std::uint32_t tickCount();

// Suspends the calling thread for at least the given milliseconds.
void sleepMilliseconds(unsigned milliseconds);

} // namespace tarntools::platform
