// The tick counter the stopwatch reads. Not part of the public interface: the
// library reads the platform's counter, and a test may put another source in its
// place (to show a duration measured across the counter's wrap).
#pragma once

#include <cstdint>

namespace tarntools::report {

using TickSource = std::uint32_t (*)();

// The current tick count of the source in use.
std::uint32_t ticks();

// Puts source in use (null: the platform's counter again) and returns the one
// used before. Not synchronised: change it only while no stopwatch is read.
TickSource setTickSource(TickSource source);

} // namespace tarntools::report
