// 64-bit counts and sizes for the long forms of the interface, where long may
// have 32 bits (Windows).
#pragma once

#include <algorithm>
#include <climits>

namespace nsFTP {

// The value cut to the range of long as strtol cuts a number: never wrapped
// round to a small or negative value.
inline long saturatedLong(long long value)
{
    return static_cast<long>(std::clamp<long long>(value, LONG_MIN, LONG_MAX));
}

} // namespace nsFTP
